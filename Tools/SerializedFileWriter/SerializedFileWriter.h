#pragma once
// Writes serialized object files (format version 17, target platform 9) from
// objects' Transfer functions, with or without type trees, in either byte
// order. References to objects added to the writer are stored file-local
// (file index 0, their path ID); others as the null reference unless an
// external is registered for them. Single-threaded; it installs its own
// reference conversion while writing.

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializedFile.h"

#include <vector>

class SerializedFileWriter
{
public:
    SerializedFileWriter(bool typeTrees, bool bigEndian = false);

    void AddObject(Object& object, int64_t pathID);
    // References to the instance ID are stored as (external index, local identifier).
    void AddExternalReference(int32_t instanceID, int32_t fileIndex, int64_t localIdentifier);
    // Returns the external's local file index (1-based).
    int32_t AddExternal(const FileIdentifier& identifier);
    void SetEngineVersion(const char* text) { m_EngineVersion = text; }
    // The objects added (in path ID order once written).
    std::vector<Object*> Objects() const;

    bool WriteToMemory(dynamic_array<uint8_t>& out);
    bool WriteToFile(const core::string& path);

private:
    struct Entry
    {
        Object* object;
        int64_t pathID;
    };
    struct Reference
    {
        int32_t instanceID;
        LocalSerializedObjectIdentifier identifier;
    };

    bool m_TypeTrees;
    bool m_BigEndian;
    core::string m_EngineVersion;
    dynamic_array<Entry> m_Objects;
    dynamic_array<Reference> m_References;
    dynamic_array<FileIdentifier> m_Externals;
};
