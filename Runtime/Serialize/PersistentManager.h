#pragma once
// The one owner of the serialized object files the player has opened and of
// the mapping between their objects and instance IDs. Files are numbered by
// path (case ignored) in first-use order; every address {file index, local
// identifier} gets a positive even instance ID on first use.
//
// Locks, taken in this order: the manager lock, the integration lock, the
// object-creation lock. All are recursive. A thread holding the integration
// lock may take the manager lock again only when it holds it already; asking
// for it afresh there logs an assertion (two loaders would wait on each other).

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Containers/vector_map.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/Mutex.h"

#include <cstdint>
#include <set>

struct LoadProgress;

// A persistent object's address: serialized file index (-1 none) and local
// identifier in that file.
struct SerializedObjectIdentifier
{
    int32_t serializedFileIndex = -1;
    int64_t localIdentifierInFile = 0;

    bool operator==(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex == o.serializedFileIndex && localIdentifierInFile == o.localIdentifierInFile;
    }
    bool operator<(const SerializedObjectIdentifier& o) const
    {
        return serializedFileIndex != o.serializedFileIndex ? serializedFileIndex < o.serializedFileIndex
                                                            : localIdentifierInFile < o.localIdentifierInFile;
    }
};

struct SerializedObjectIdentifierHash
{
    uint32_t operator()(const SerializedObjectIdentifier& id) const;
};

// Addresses to instance IDs and back. New IDs count up by 2 from 2. While a
// block is set for a file, local identifier n of that file (1 <= n <= the
// block's largest identifier) has the ID first + 2n with no map entries.
class Remapper
{
public:
    Remapper();

    // 0 for file index -1.
    int32_t GetOrGenerateInstanceID(const SerializedObjectIdentifier& identifier);
    // False (and {-1, 0}) for an ID without an address.
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier) const;
    bool IsSetup(int32_t instanceID) const;
    void Remove(int32_t instanceID);

    // Reserves first = highest + 2 up to first + 2 x largest for the file's
    // identifiers 1..largest. False, with no block, when the block would run
    // past the largest instance ID: the file's objects then take ordinary IDs.
    bool SetPreallocatedBlock(int32_t fileIndex, int64_t largestLocalIdentifier);
    void ClearPreallocatedBlock();
    int32_t GetPreallocatedBlockFirst() const { return m_BlockFirst; }
    int32_t GetPreallocatedBlockFile() const { return m_BlockFile; }

    int32_t GetHighestInstanceID() const { return m_HighestInstanceID; }
    // IDs known through the maps (not those of a block).
    size_t GetMappedCount() const { return m_IdentifierToInstanceID.size(); }

private:
    core::hash_map<SerializedObjectIdentifier, int32_t, SerializedObjectIdentifierHash> m_IdentifierToInstanceID;
    core::hash_map<int32_t, SerializedObjectIdentifier> m_InstanceIDToIdentifier;
    int32_t m_HighestInstanceID;
    int32_t m_BlockFirst;
    int32_t m_BlockLast;
    int32_t m_BlockFile;
    int64_t m_BlockLargestLocalIdentifier;
};

// Result of opening a stream's file.
enum StreamLoadResult
{
    kStreamOpen = 0,
    kStreamFailed = -1,
    kStreamVersionTooNew = 1,
    kStreamTooLarge = 2,
};

class SerializedFile;
class TypeTree;
class AwakeFromLoadQueue;

struct StreamNameSpace
{
    SerializedFile* stream = nullptr;
    int64_t highestID = 0;
    dynamic_array<int64_t>* destroyedObjects = nullptr;
    int32_t loadResult = kStreamOpen;
};

class PersistentManager
{
public:
    PersistentManager();
    virtual ~PersistentManager();

    PersistentManager(const PersistentManager&) = delete;
    PersistentManager& operator=(const PersistentManager&) = delete;

    // The manager lock, checked against the lock order.
    void Lock();
    void Unlock() { m_Mutex.Unlock(); }
    Mutex& GetIntegrationMutex() { return m_IntegrationMutex; }

    // -1 when the path is unknown and create is clear.
    virtual int32_t InsertPathNameInternal(const core::string& path, bool create) = 0;
    virtual core::string PathIDToPathNameInternal(int32_t fileIndex) const = 0;

    int32_t GetInstanceIDFromPathAndFileID(const core::string& path, int64_t localIdentifier);
    // 0 for a null reference or a local file index the file does not have.
    int32_t LocalSerializedObjectIdentifierToInstanceIDInternal(int32_t fileIndex,
                                                                const LocalSerializedObjectIdentifier& local);
    // Uses the file whose object is being read.
    int32_t LocalSerializedObjectIdentifierToInstanceIDInternal(const LocalSerializedObjectIdentifier& local);
    bool InstanceIDToSerializedObjectIdentifier(int32_t instanceID, SerializedObjectIdentifier& identifier);

    // Fills the stream's maps once its file is open: local n <-> the global
    // index of its n-th external file, local 0 <-> the file itself.
    void PostLoadStreamNameSpace(int32_t fileIndex, int64_t highestLocalIdentifier,
                                 const dynamic_array<core::string>& externalPaths);
    // Opens the file on first need; a missing file is tried again next time.
    StreamNameSpace& GetStreamNameSpaceInternal(int32_t fileIndex);
    int GetStreamCount() const { return static_cast<int>(m_Streams.size()); }
    void SetStreamLoadResult(int32_t fileIndex, int32_t result) { m_Streams[fileIndex].loadResult = result; }

    core::string GetLoadErrorMessageFromPath(const core::string& path);

    // An empty target removes the remap.
    void SetPathRemap(const core::string& from, const core::string& to);
    core::string RemapToAbsolutePath(const core::string& path);

    // Mode 1 (destroy) adds the local identifier to its file's destroyed list.
    void MakeObjectUnpersistent(int32_t instanceID, int mode);
    bool IsLocalIdentifierDestroyed(int32_t fileIndex, int64_t localIdentifier) const;

    // The file whose object is being read right now; -1 when none.
    int32_t GetActiveFileIndex() const { return m_ActiveFileIndex; }
    void SetActiveFileIndex(int32_t fileIndex) { m_ActiveFileIndex = fileIndex; }
    // Main thread: the object of the ID, loaded and woken. A dereference
    // while an object is read is refused with an error and null.
    Object* ReadObject(int32_t instanceID);
    // Main thread: reads every object of the file and wakes them; non-zero
    // when the file does not open.
    int LoadFileCompletely(const core::string& path);
    bool IsObjectAvailable(int32_t instanceID);
    // The type its file records for the object, whether or not it is in
    // memory; null without an address, an open file or a listed object.
    const Vorla::Type* GetSerializedType(int32_t instanceID);
    // Both for each ID, in order, under one lock; an ID without an address
    // gets a null type and {-1, 0}.
    void GetSerializedTypesAndIdentifiers(const int32_t* instanceIDs, size_t count,
                                          dynamic_array<const Vorla::Type*>& types,
                                          dynamic_array<SerializedObjectIdentifier>& identifiers);
    // Re-reads a loaded object's data from its file into the same object.
    bool ReloadFromDisk(Object* object);
    void GetAllFileIDs(const core::string& path, dynamic_array<int64_t>& localIdentifiers);
    // The same with each object's stored type (null when the type is unknown).
    void GetAllFileIDsAndTypesFromPath(const core::string& path, dynamic_array<int64_t>& localIdentifiers,
                                       dynamic_array<const Vorla::Type*>& types);
    // The open file of the path, or null; does not open it.
    SerializedFile* GetSerializedFileInternal(const core::string& path);

    // Called for every object the manager produces, before its data is read;
    // for an object without a script reference a non-null result becomes its
    // cached script object. Null: none is called.
    typedef ScriptingObjectPtr (*ScriptObjectCallback)(void* userData, int32_t instanceID, const Vorla::Type* type,
                                                       Object* object);
    void SetScriptObjectCallback(ScriptObjectCallback callback, void* userData)
    {
        m_ScriptObjectCallback = callback;
        m_ScriptObjectCallbackData = userData;
    }

    // Paths served from memory or a cache keep their streams open after a scene load.
    void AddMemoryOrCachedSerializedFile(const core::string& path);
    void RemoveMemoryOrCachedSerializedFile(const core::string& path);
    bool HasMemoryOrCachedSerializedFile(const core::string& path);

    // Loading thread. Each object is counted in the progress before it is
    // read and, once read, handed to the progress's callbacks; the progress
    // may be null.
    void LoadObjectsThreaded(const int32_t* instanceIDs, int count, LoadProgress* progress, bool sort);
    void LoadObjectsThreaded(const int32_t* instanceIDs, int count, bool sort)
    {
        LoadObjectsThreaded(instanceIDs, count, nullptr, sort);
    }
    // Count -1 reads all objects of the file and adds their number to the
    // progress total. As a block, instance ID i is first + 2 x local
    // identifier i and the objects are not persistent. True when the file
    // does not open.
    bool LoadFileCompletelyThreaded(const core::string& path, int64_t* localIdentifiers, int32_t* instanceIDs, int count,
                                    bool asBlock, LoadProgress* progress = nullptr);
    Object* ReadObjectThreaded(int32_t instanceID);
    Object* PreallocateObjectThreaded(int32_t instanceID);
    // Only objects whose read completed.
    Object* GetPartiallyLoadedObject(int32_t instanceID);
    Object* GetFromActivationQueue(int32_t instanceID);

    // Main thread.
    // Moves every queued object into the awake queue and empties the activation queue.
    void ExtractAwakeFromLoadQueue(AwakeFromLoadQueue& queue);
    // Only the listed IDs; entries without an object are just removed.
    void ExtractAwakeFromLoadQueue(const int32_t* instanceIDs, int count, AwakeFromLoadQueue& queue);
    // Releases an open file and empties its maps; the path keeps its index.
    void UnloadStream(const core::string& path, bool forgetDestroyedObjects);
    // Releases every open file without destroyed-object records.
    void UnloadNonDirtyStreams();
    void IntegrateAllThreadedObjects();
    void LoadAndIntegrateAllPreallocatedObjects();
    // Any thread: hands the instance ID of every queued object, in waking
    // order, to `addSyncCommand`; the entries stay queued.
    void ExtractTimeSliceAwakeFromLoadQueue(void (*addSyncCommand)(int32_t instanceID, void* queue), void* queue);
    // Main thread, with the integration mutex held: takes a completed object
    // out of the activation queue, registers it, releases the mutex and wakes
    // it. An ID that is not queued (or not read yet) only releases the mutex.
    void IntegrateObjectAndUnlockIntegrationMutexInternal(int32_t instanceID);
    size_t GetActivationQueueSize();

    // Block IDs for a file read as one scene; see Remapper.
    bool PreallocateBlock(int32_t fileIndex, int64_t largestLocalIdentifier);
    void DissolveBlock();
    Remapper& GetRemapper() { return m_Remapper; }

    void SetPreallocateReferencedObjects(bool preallocate) { m_PreallocateReferences = preallocate; }
    // Stops threaded loading loops between objects.
    void SetAbort(bool abort) { m_Abort = abort; }

protected:
    int32_t AddStream();

private:
    struct ThreadedAwakeData
    {
        int32_t instanceID = 0;
        const TypeTree* oldType = nullptr;
        Object* object = nullptr;
        bool safeLoaded = false;
        bool completed = false;
        bool requested = false;
    };
    struct ObjectLoadData
    {
        SerializedObjectIdentifier identifier;
        int32_t instanceID = 0;
    };

    // Holds the manager lock for a scope, through Lock().
    class ManagerLock
    {
    public:
        explicit ManagerLock(PersistentManager& manager) : m_Manager(manager) { m_Manager.Lock(); }
        ~ManagerLock() { m_Manager.Unlock(); }
        ManagerLock(const ManagerLock&) = delete;
        ManagerLock& operator=(const ManagerLock&) = delete;

    private:
        PersistentManager& m_Manager;
    };

    enum QueuedActivationState
    {
        kQueuedAtAll,
        kQueuedAndRead,
        kQueuedReadAndRequested,
    };
    // The object queued for activation under the ID once its entry is in
    // `state`, else null. Takes the integration lock itself (the caller may
    // hold it already); a caller wanting the manager lock too takes that first.
    Object* FindInActivationQueue(int32_t instanceID, QueuedActivationState state);

    SerializedFile* GetSerializedFileInternalIfObjectAvailable(const SerializedObjectIdentifier& identifier);
    // Under the manager lock; the identifier is {-1, 0} without an address.
    const Vorla::Type* GetSerializedTypeInternal(int32_t instanceID, SerializedObjectIdentifier& identifier);
    Object* ProduceObjectInternal(SerializedFile& file, const SerializedObjectIdentifier& identifier, int32_t instanceID);
    Object* ReadAndActivateObjectThreaded(int32_t instanceID, const SerializedObjectIdentifier& identifier,
                                          SerializedFile* file, bool persistent);
    void PrepareLoadObjects(const dynamic_array<int32_t>& instanceIDs, dynamic_array<ObjectLoadData>& records, bool sort);
    void LoadRemainingPreallocatedObjectsInternal();
    void CheckInstanceIDsLoaded(int32_t* instanceIDs, int count);

    struct StreamMaps
    {
        vector_map<int32_t, int32_t> globalToLocal;
        vector_map<int32_t, int32_t> localToGlobal;
    };
    struct CaseInsensitiveLess
    {
        bool operator()(const core::string& a, const core::string& b) const;
    };

    Mutex m_Mutex;
    Mutex m_IntegrationMutex;
    dynamic_array<StreamNameSpace> m_Streams;
    dynamic_array<StreamMaps*> m_StreamMaps;
    Remapper m_Remapper;
    vector_map<core::string, core::string, CaseInsensitiveLess> m_PathRemaps;
    core::hash_map<int32_t, ThreadedAwakeData> m_ThreadedObjectActivationQueue;
    int32_t m_ActiveFileIndex;
    bool m_PreallocateReferences;
    bool m_Abort;
    ScriptObjectCallback m_ScriptObjectCallback = nullptr;
    void* m_ScriptObjectCallbackData = nullptr;
    Mutex m_MemoryPathsMutex;
    std::set<core::string> m_MemoryOrCachedPaths;
};

// Files numbered by their path names.
class PathNamePersistentManager : public PersistentManager
{
public:
    PathNamePersistentManager();
    ~PathNamePersistentManager() override;

    int32_t InsertPathNameInternal(const core::string& path, bool create) override;
    core::string PathIDToPathNameInternal(int32_t fileIndex) const override;

private:
    core::hash_map<core::string, int32_t> m_LowerCasePathToIndex;
    dynamic_array<core::string> m_PathNames;
};

// An object produced with a stored script reference, handed to the scripting
// layer with the script's instance ID and the script asset when it is in
// memory or being loaded (else null), before its fields are read. Any
// loading thread, under the integration lock. Null: the reference waits
// for the object's own read.
typedef void (*ProducedScriptedObjectFunction)(Object& object, int32_t scriptInstanceID, Object* script);
void SetProducedScriptedObjectFunction(ProducedScriptedObjectFunction function);

// Creates the global instance and connects it to the object base.
void InitPathNamePersistentManager();
void CleanupPersistentManager();
PersistentManager& GetPersistentManager();
PersistentManager* GetPersistentManagerPtr();
