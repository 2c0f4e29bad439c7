/*
 * Serializes a set of engine objects into one file image: a 20-byte header, the metadata, then the
 * object data. Objects, externals and references must be added before WriteToMemory runs, because
 * it turns references into file and local identifiers through a temporary hook that reads two
 * file-level tables. Types are gathered first, then data with its offsets, then the metadata that
 * quotes both, and the header once the sizes are known. WriteToFile stores that image on disk.
 */
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/VorlaVersion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace
{
// Point at local arrays of WriteToMemory while its hook is in place, entry i of one belonging to
// entry i of the other. Being shared, they serve one write at a time.
const dynamic_array<LocalSerializedObjectIdentifier>* gIdentifiers = nullptr;
const dynamic_array<int32_t>* gInstanceIDs = nullptr;

// Instance ID 0 and unregistered IDs keep the default identifier. The loop does not stop at a
// match, so for an ID registered twice the later registration wins.
void ToLocal(int32_t instanceID, LocalSerializedObjectIdentifier& identifier)
{
    identifier = LocalSerializedObjectIdentifier();
    for (size_t i = 0; i < gInstanceIDs->size(); ++i)
        if ((*gInstanceIDs)[i] == instanceID && instanceID != 0)
            identifier = (*gIdentifiers)[i];
}

// Collects the metadata, swapping multi-byte values on request. Strings and raw blocks go in as
// they are, so a type tree blob must already have the file's byte order.
class Bytes
{
public:
    explicit Bytes(bool swap) : m_Swap(swap), m_Data(kMemTempAlloc) {}
    template<class T>
    void Put(T value)
    {
        if (m_Swap)
            SwapEndianBytes(value);
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&value);
        m_Data.insert(m_Data.end(), p, p + sizeof(T));
    }
    void PutString(const char* text) { m_Data.insert(m_Data.end(), text, text + std::strlen(text) + 1); }
    void PutRaw(const uint8_t* p, size_t n) { m_Data.insert(m_Data.end(), p, p + n); }
    void Align4()
    {
        while (m_Data.size() % 4 != 0)
            m_Data.push_back(0);
    }
    dynamic_array<uint8_t>& Data() { return m_Data; }

private:
    bool m_Swap;
    dynamic_array<uint8_t> m_Data;
};

void PutBigEndian32(dynamic_array<uint8_t>& out, size_t at, uint32_t value)
{
    out[at] = static_cast<uint8_t>(value >> 24);
    out[at + 1] = static_cast<uint8_t>(value >> 16);
    out[at + 2] = static_cast<uint8_t>(value >> 8);
    out[at + 3] = static_cast<uint8_t>(value);
}
} // namespace

SerializedFileWriter::SerializedFileWriter(bool typeTrees, bool bigEndian)
    : m_TypeTrees(typeTrees), m_BigEndian(bigEndian), m_EngineVersion(VORLA_VERSION_TEXT), m_Objects(kMemTempAlloc),
      m_References(kMemTempAlloc), m_Externals(kMemTempAlloc)
{
}

// File index 0 means this file, so references between added objects resolve inside it. Only the
// pointer is kept: the object must live until the write.
void SerializedFileWriter::AddObject(Object& object, int64_t pathID)
{
    m_Objects.push_back(Entry{&object, pathID});
    LocalSerializedObjectIdentifier local;
    local.localSerializedFileIndex = 0;
    local.localIdentifierInFile = pathID;
    m_References.push_back(Reference{object.GetInstanceID(), local});
}

void SerializedFileWriter::AddExternalReference(int32_t instanceID, int32_t fileIndex, int64_t localIdentifier)
{
    LocalSerializedObjectIdentifier local;
    local.localSerializedFileIndex = fileIndex;
    local.localIdentifierInFile = localIdentifier;
    m_References.push_back(Reference{instanceID, local});
}

// The index is taken after the push, so the first external is 1 and 0 stays for this file. Equal
// paths are not merged; a caller keeps the index to reuse it.
int32_t SerializedFileWriter::AddExternal(const FileIdentifier& identifier)
{
    m_Externals.push_back(identifier);
    return static_cast<int32_t>(m_Externals.size());
}

std::vector<Object*> SerializedFileWriter::Objects() const
{
    std::vector<Object*> objects;
    for (const Entry& entry : m_Objects)
        objects.push_back(entry.object);
    return objects;
}

bool SerializedFileWriter::WriteToMemory(dynamic_array<uint8_t>& out)
{
    // Objects in ascending path ID, as readers search the table.
    std::stable_sort(m_Objects.begin(), m_Objects.end(), [](const Entry& a, const Entry& b) { return a.pathID < b.pathID; });

    dynamic_array<LocalSerializedObjectIdentifier> identifiers(kMemTempAlloc);
    dynamic_array<int32_t> instanceIDs(kMemTempAlloc);
    for (const Reference& r : m_References)
    {
        instanceIDs.push_back(r.instanceID);
        identifiers.push_back(r.identifier);
    }
    // The hooks in force are put back after the last object is written. Nothing in between may
    // return early, or ToLocal would stay installed with pointers to arrays that are gone.
    const PersistentManagerHooks previous = GetPersistentManagerHooks();
    PersistentManagerHooks hooks = previous;
    hooks.instanceIDToLocalIdentifier = &ToLocal;
    gIdentifiers = &identifiers;
    gInstanceIDs = &instanceIDs;
    SetPersistentManagerHooks(hooks);

    // Types: one per class, in order of first use. With type trees, objects
    // whose layout is their own (script components of different classes)
    // share an entry only when their trees are the same.
    dynamic_array<const Vorla::Type*> types(kMemTempAlloc);
    std::vector<std::vector<uint8_t>> trees;
    dynamic_array<uint32_t> typeOfObject(kMemTempAlloc);
    for (const Entry& e : m_Objects)
    {
        const Vorla::Type* type = e.object->GetType();
        std::vector<uint8_t> tree;
        if (m_TypeTrees)
        {
            TypeTree generated(kMemTempAlloc);
            SerializedFile::GenerateTypeTree(*e.object, generated, 0);
            dynamic_array<uint8_t> blob(kMemTempAlloc);
            generated.BlobWrite(blob, m_BigEndian);
            tree.assign(blob.begin(), blob.end());
        }
        // Without trees the class alone decides: classes A, B, A give types A, B and indices 0, 1,
        // 0. With no match, index ends at types.size(), the place the new entry takes.
        size_t index = 0;
        while (index < types.size() &&
               !(types[index] == type && (!m_TypeTrees || !e.object->GetNeedsPerObjectTypeTree() || trees[index] == tree)))
            ++index;
        typeOfObject.push_back(static_cast<uint32_t>(index));
        if (index == types.size())
        {
            types.push_back(type);
            trees.push_back(std::move(tree));
        }
    }

    // Object data, each object at a multiple of 8.
    dynamic_array<uint8_t> data(kMemTempAlloc);
    dynamic_array<uint32_t> starts(kMemTempAlloc);
    dynamic_array<uint32_t> sizes(kMemTempAlloc);
    for (const Entry& e : m_Objects)
    {
        // Padding goes before an object and is not part of its size: a first object of 13 bytes
        // has start 0 and size 13, and the next starts at 16. Starts count from the beginning of
        // the data, not of the file.
        while (data.size() % 8 != 0)
            data.push_back(0);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        MemoryCacheWriter writer(bytes);
        if (m_BigEndian)
        {
            StreamedBinaryWrite<true> transfer;
            transfer.Init(kReadWriteFromSerializedFile).InitWrite(writer);
            e.object->VirtualRedirectTransfer(transfer);
            transfer.GetCachedWriter().CompleteWriting();
        }
        else
        {
            StreamedBinaryWrite<false> transfer;
            transfer.Init(kReadWriteFromSerializedFile).InitWrite(writer);
            e.object->VirtualRedirectTransfer(transfer);
            transfer.GetCachedWriter().CompleteWriting();
        }
        starts.push_back(static_cast<uint32_t>(data.size()));
        sizes.push_back(static_cast<uint32_t>(bytes.size()));
        data.insert(data.end(), bytes.begin(), bytes.end());
    }
    SetPersistentManagerHooks(previous);

    Bytes meta(m_BigEndian);
    meta.PutString(m_EngineVersion.c_str());
    meta.Put<int32_t>(SerializedFile::kTargetPlatform);
    meta.Put<uint8_t>(m_TypeTrees ? 1 : 0);
    meta.Put<int32_t>(static_cast<int32_t>(types.size()));
    for (size_t t = 0; t < types.size(); ++t)
    {
        const int32_t classID = types[t] != nullptr ? types[t]->GetPersistentTypeID() : -1;
        meta.Put<int32_t>(classID);
        meta.Put<uint8_t>(0);
        meta.Put<int16_t>(-1);
        // These entries are four words longer, 39 bytes before the tree against 23, so the type
        // table has no fixed stride.
        if (classID == 114 || classID == -1)
            for (int i = 0; i < 4; ++i)
                meta.Put<uint32_t>(0);
        for (int i = 0; i < 4; ++i)
            meta.Put<uint32_t>(0);
        if (m_TypeTrees)
            meta.PutRaw(trees[t].data(), trees[t].size());
    }
    meta.Put<int32_t>(static_cast<int32_t>(m_Objects.size()));
    for (size_t i = 0; i < m_Objects.size(); ++i)
    {
        // What comes before has no fixed alignment, so the first entry may need padding; at 20
        // bytes each, the rest stay aligned.
        meta.Align4();
        meta.Put<int64_t>(m_Objects[i].pathID);
        meta.Put<uint32_t>(starts[i]);
        meta.Put<uint32_t>(sizes[i]);
        meta.Put<uint32_t>(typeOfObject[i]);
    }
    meta.Put<int32_t>(0); // script types
    meta.Put<int32_t>(static_cast<int32_t>(m_Externals.size()));
    for (const FileIdentifier& external : m_Externals)
    {
        meta.PutString("");
        for (uint32_t word : external.guid)
            meta.Put<uint32_t>(word);
        meta.Put<int32_t>(external.type);
        meta.PutString(external.pathName.c_str());
    }
    meta.PutString(""); // user information

    const size_t metadataSize = meta.Data().size();
    // Rounding up to 16 keeps the objects at multiples of 8 in the file too. Metadata of 101 bytes
    // gives 121, then 136 with the 15 added, then 128.
    size_t dataOffset = 20 + metadataSize;
    dataOffset = (dataOffset + 15) & ~static_cast<size_t>(15);
    const size_t fileSize = dataOffset + data.size();
    // Offsets and sizes are stored in 32 bits, and the casts above would have lost bits past that.
    // The caller's buffer is still untouched here.
    if (fileSize > 0xFFFFFFFFull)
        return false;
    out.clear();
    out.resize_initialized(fileSize, 0);
    // The header is big-endian in either case; byte 16 tells the order of the rest. The resize has
    // already zeroed the gaps between the parts.
    PutBigEndian32(out, 0, static_cast<uint32_t>(metadataSize));
    PutBigEndian32(out, 4, static_cast<uint32_t>(fileSize));
    PutBigEndian32(out, 8, SerializedFile::kCurrentFormatVersion);
    PutBigEndian32(out, 12, static_cast<uint32_t>(dataOffset));
    out[16] = m_BigEndian ? 1 : 0;
    std::memcpy(out.data() + 20, meta.Data().data(), metadataSize);
    if (!data.empty())
        std::memcpy(out.data() + dataOffset, data.data(), data.size());
    return true;
}

bool SerializedFileWriter::WriteToFile(const core::string& path)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    if (!WriteToMemory(bytes))
        return false;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose comes first in the test, so the file is closed after a short write too, and a failed
    // flush on closing also gives false.
    return std::fclose(file) == 0 && ok;
}
