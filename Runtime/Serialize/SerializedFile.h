#pragma once
// An open serialized object file: header and metadata parsed into tables
// (types, objects, script types, external references), and reading of one
// object's data with the fast or the tolerant reader. Read by one thread at a
// time; Release may be called from any thread.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/CacheReaderBase.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/TypeTree.h"

#include <atomic>
#include <set>

namespace Vorla { class Type; }

struct SerializedType
{
    const Vorla::Type* m_Type = nullptr;
    uint32_t m_ScriptID[4] = {0, 0, 0, 0};
    uint32_t m_TypeHash[4] = {0, 0, 0, 0};
    bool m_IsStrippedType = false;
    // Cleared where the entry stands for objects of another class than it was stored for.
    bool m_MayCompareLayout = true;
    int16_t m_ScriptTypeIndex = -1;
    TypeTree* m_OldType = nullptr; // owned
    // -1 not compared yet, 0 the stored layout equals the current one, 1 it differs.
    int32_t m_EqualState = -1;

    int32_t GetPersistentTypeID() const;
};

struct ObjectInfo
{
    uint32_t byteStart = 0; // includes the data offset
    uint32_t byteSize = 0;
    uint32_t typeID = 0; // index into the type table
};

struct FileIdentifier
{
    core::string pathName;
    int32_t type = 0;
    uint32_t guid[4] = {0, 0, 0, 0};
};

class SerializedFile
{
public:
    enum { kCurrentFormatVersion = 17, kTargetPlatform = 9 };
    static const uint64_t kMaxFileSize = 0xFFFFFFFFull;

    explicit SerializedFile(MemLabelId label);
    SerializedFile(const SerializedFile&) = delete;
    SerializedFile& operator=(const SerializedFile&) = delete;

    // 0 success, -1 invalid, 1 version too new, 2 file too large.
    int InitializeRead(const core::string& path, const ResourceImageGroup& resourceImages, size_t cacheSize, bool readAhead,
                       uint32_t options, size_t readOffset = 0, int64_t readEndOffset = -1);
    // The same over a back end the file takes ownership of (memory or a file).
    int InitializeReadFromCacher(CacheReaderBase* cacher, uint32_t options, size_t readOffset = 0, int64_t readEndOffset = -1);
    void Release();

    bool IsAvailable(int64_t pathID) const;
    const Vorla::Type* GetType(int64_t pathID) const;
    const Vorla::Type* GetTypeIfExists(int64_t pathID) const;
    void GetAllFileIDs(dynamic_array<int64_t>& ids) const;
    int64_t GetHighestID() const;
    bool GetProduceData(int64_t pathID, const Vorla::Type*& type, LocalSerializedObjectIdentifier& script, MemLabelId& label) const;
    // The script reference in the stored data of the object, freshly produced
    // from this file, whose type record names no script; false when its layout
    // puts none among its leading fixed-size fields.
    bool ReadStoredScriptReference(int64_t pathID, Object& object, LocalSerializedObjectIdentifier& script);
    void ReadObject(int64_t pathID, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldTypeTree, bool* safeLoaded,
                    Object& object);
    void AddExternalRef(const FileIdentifier& identifier);

    static void GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options);

    const dynamic_array<SerializedType>& GetTypes() const { return m_Types; }
    const vector_map<int64_t, ObjectInfo>& GetObjects() const { return m_Object; }
    const dynamic_array<LocalSerializedObjectIdentifier>& GetScriptTypes() const { return m_ScriptTypes; }
    const dynamic_array<FileIdentifier>& GetExternals() const { return m_Externals; }
    const core::string& GetEngineVersion() const { return m_EngineVersion; }
    int32_t GetTargetPlatform() const { return m_TargetPlatform; }
    bool HasTypeTrees() const { return m_HasTypeTrees; }
    bool IsBigEndian() const { return m_BigEndian; }
    uint32_t GetFormatVersion() const { return m_FormatVersion; }
    uint32_t GetOptions() const { return m_Options; }
    const core::string& GetPath() const { return m_Path; }
    // The scene whose objects are read from this file (0 none).
    void SetSceneHandle(int32_t handle) { m_SceneHandle = handle; }
    int32_t GetSceneHandle() const { return m_SceneHandle; }

    // Use Release; public only for the labelled deletion.
    ~SerializedFile();

private:

    int ReadHeader();
    template<bool kSwap>
    bool ReadMetadata(const uint8_t* begin, const uint8_t* end, size_t dataOffset, size_t dataEnd);
    bool ReadScriptReference(const SerializedType& type, uint32_t storedByteStart, size_t dataOffset,
                             LocalSerializedObjectIdentifier& script);
    void PatchRemapDeprecatedClasses();
    int FindOrCreateSerializedTypeForVorlaType(const Vorla::Type* type, bool stripped, int16_t scriptIndex, int sourceIndex);
    void ReportMismatch(Object& object, const Vorla::Type* type, size_t expected, size_t read);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
    core::string m_Path;
    CacheReaderBase* m_Cacher;
    ResourceImageGroup m_ResourceImages;
    dynamic_array<SerializedType> m_Types;
    vector_map<int64_t, ObjectInfo> m_Object;
    dynamic_array<LocalSerializedObjectIdentifier> m_ScriptTypes;
    dynamic_array<FileIdentifier> m_Externals;
    core::string m_EngineVersion;
    int32_t m_TargetPlatform;
    bool m_HasTypeTrees;
    bool m_BigEndian;
    uint32_t m_FormatVersion;
    uint32_t m_Options;
    int32_t m_SceneHandle = 0;
    size_t m_ReadOffset;
    size_t m_ReadEndOffset;
};

// Inserts the object's ID and, following references flagged 0x40 to live objects, theirs.
void CollectPPtrs(Object& object, std::set<int32_t>& collected);
