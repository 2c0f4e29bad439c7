/*
 * Opens a serialized file, parses its metadata into tables of types, objects, script references
 * and external files, and reads single objects on request. Both initializers take a cacher and end
 * in ReadHeader, which finds the metadata, runs ReadMetadata in the file's byte order and then
 * remaps outdated class IDs. ReadObject looks an object up by path ID, compares the stored type
 * tree with the current layout once per type, and picks the streamed or the tolerant reader.
 * Objects refer to types by index into m_Types, so entries may be appended but must not be
 * reordered.
 */
#include "Runtime/Serialize/SerializedFile.h"

#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Utilities/VorlaVersion.h"
#include "Runtime/Utilities/Word.h"

#include <cstring>

namespace
{
const char* const kAssetBundleVersionNumber = "2";
const int32_t kMonoBehaviourPersistentTypeID = 114;

// A cursor over the metadata in its byte order; any short read marks it failed.
template<bool kSwap>
struct MetadataReader
{
    // begin is kept for alignment, which counts from the start of the metadata and not of the
    // file. begin <= cursor <= end holds throughout.
    const uint8_t* begin;
    const uint8_t* cursor;
    const uint8_t* end;
    bool ok = true;

    template<class T>
    T Read()
    {
        T value{};
        // Compares sizes instead of forming cursor + sizeof(T), which could point outside the
        // buffer. A failed read returns zero and parks the cursor at the end. ok is not set back
        // to true, so callers can do several reads and test it once.
        if (static_cast<size_t>(end - cursor) < sizeof(T))
        {
            ok = false;
            cursor = end;
            return value;
        }
        std::memcpy(&value, cursor, sizeof(T));
        cursor += sizeof(T);
        if constexpr (kSwap)
            SwapEndianBytes(value);
        return value;
    }
    void Skip(size_t n)
    {
        if (static_cast<size_t>(end - cursor) < n)
        {
            ok = false;
            cursor = end;
            return;
        }
        cursor += n;
    }
    void Align4()
    {
        size_t offset = static_cast<size_t>(cursor - begin);
        // At offset 13 this skips 3 bytes to reach 16; at 16 it skips none.
        Skip(((offset + 3) & ~static_cast<size_t>(3)) - offset);
    }
    // Strings end at their NUL; one without ends at the metadata's end.
    const char* ReadString(size_t& length)
    {
        // The result points into the metadata buffer and is not copied, so it has to be assigned
        // to a string before the buffer goes away. length leaves out the NUL, and the cursor moves
        // past it.
        const char* text = reinterpret_cast<const char*>(cursor);
        const uint8_t* at = cursor;
        while (at < end && *at != 0)
            ++at;
        length = static_cast<size_t>(at - cursor);
        if (at == end)
        {
            ok = false;
            cursor = end;
        }
        else
            cursor = at + 1;
        return text;
    }
    size_t Remaining() const { return static_cast<size_t>(end - cursor); }
    void ReadWords(uint32_t (&words)[4])
    {
        for (uint32_t& w : words)
            w = Read<uint32_t>();
    }
};

uint32_t ReadBigEndian32(const uint8_t* p)
{
    // Header words are big-endian whatever the byte order of the metadata, so they are built byte
    // by byte: 00 00 00 11 (hexadecimal) gives 17.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

bool IsZeroHash(const uint32_t (&hash)[4])
{
    return hash[0] == 0 && hash[1] == 0 && hash[2] == 0 && hash[3] == 0;
}

// A stored count whose records cannot fit in what remains of the metadata.
template<bool kSwap>
bool CountFits(MetadataReader<kSwap>& reader, int32_t count, size_t minimumRecordSize, const core::string& path)
{
    // The product is taken in 64 bits so it cannot wrap. A count of 1000 with records of at least
    // 20 bytes needs 20,000 bytes left. Zero and negative counts pass, since the loops that use
    // them run no rounds. Callers turn a refused count into 0 before they reserve memory.
    if (count <= 0 || static_cast<uint64_t>(count) * minimumRecordSize <= reader.Remaining())
        return true;
    core::string message = "The file '" + path + "' is corrupted! Remove it and launch vorla again!\n[Position out of bounds!]";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, 0x8011);
    return false;
}
} // namespace

int32_t SerializedType::GetPersistentTypeID() const
{
    return m_Type != nullptr ? m_Type->GetPersistentTypeID() : -1;
}

SerializedFile::SerializedFile(MemLabelId label)
    : m_Label(label), m_RefCount(1), m_Path(label), m_Cacher(nullptr), m_Types(label), m_ScriptTypes(label), m_Externals(label),
      m_EngineVersion(label), m_TargetPlatform(-2), m_HasTypeTrees(false), m_BigEndian(false), m_FormatVersion(0), m_Options(0),
      m_ReadOffset(0), m_ReadEndOffset(0)
{
}

SerializedFile::~SerializedFile()
{
    // Each entry in m_Types owns its own tree. Two entries sharing one pointer would delete it
    // twice, which is why FindOrCreateSerializedTypeForVorlaType copies the tree.
    for (SerializedType& type : m_Types)
        if (type.m_OldType != nullptr)
            VORLA_DELETE(type.m_OldType, m_Label);
    // The cacher is owned however it arrived, including one handed to InitializeReadFromCacher,
    // and even when initialization failed.
    if (m_Cacher != nullptr)
        VORLA_DELETE(m_Cacher, m_Label);
    m_ResourceImages.Clear();
}

void SerializedFile::Release()
{
    // fetch_sub returns the count before the decrement, so 1 means this was the last reference.
    // The constructor starts the count at 1, which is the creator's own reference.
    if (m_RefCount.fetch_sub(1) == 1)
    {
        // Copied out first because m_Label is part of the object being destroyed.
        MemLabelId label = m_Label;
        SerializedFile* self = this;
        VORLA_DELETE(self, label);
    }
}

int SerializedFile::InitializeRead(const core::string& path, const ResourceImageGroup& resourceImages, size_t cacheSize,
                                   bool readAhead, uint32_t options, size_t readOffset, int64_t readEndOffset)
{
    FileCacherRead* cacher = VORLA_NEW(FileCacherRead, m_Label)(m_Label, path, cacheSize, readAhead);
    const uint64_t length = cacher->GetFileLength();
    // Stored before the size check, so that the destructor frees the cacher on the error path too.
    m_Cacher = cacher;
    m_Path = cacher->GetPathName();
    // Object positions are kept as 32-bit values, so a file of 4,294,967,296 bytes or more is
    // refused with result 2 before its header is read.
    if (length >= (1ull << 32))
    {
        core::string message = Format(
            "Serialized file size of %s (%llu bytes) exceeds maximum. File name: %s.  Serialized files over %s (%llu bytes) "
            "cannot be loaded by the player.  Some likely ways to reduce this are utilizing asset bundles, re-balancing asset "
            "locations, or limiting their serialized size e.g. limiting the maximum texture sizes.",
            FormatBytes(static_cast<int64_t>(length)).c_str(), static_cast<unsigned long long>(length), path.c_str(),
            FormatBytes(static_cast<int64_t>(kMaxFileSize)).c_str(), static_cast<unsigned long long>(kMaxFileSize));
        ErrorString(message.c_str());
        return 2;
    }
    for (int i = 0; i < kResourceImageCount; ++i)
        m_ResourceImages.resourceImages[i] = resourceImages.resourceImages[i];
    m_ReadOffset = readOffset;
    // A negative end offset means that the readable range runs to the end of the file.
    m_ReadEndOffset = readEndOffset < 0 ? static_cast<size_t>(length) : static_cast<size_t>(readEndOffset);
    m_Options = options | kLoadDefaultOptions;
    m_BigEndian = (options & kSwapEndianess) != 0;
    return ReadHeader();
}

int SerializedFile::InitializeReadFromCacher(CacheReaderBase* cacher, uint32_t options, size_t readOffset, int64_t readEndOffset)
{
    // Ownership passes here, before anything can fail, so the caller must not delete the cacher
    // after an error result.
    m_Cacher = cacher;
    m_Path = cacher->GetPathName();
    m_ReadOffset = readOffset;
    m_ReadEndOffset = readEndOffset < 0 ? cacher->GetFileLength() : static_cast<size_t>(readEndOffset);
    m_Options = options | kLoadDefaultOptions;
    m_BigEndian = (options & kSwapEndianess) != 0;
    return ReadHeader();
}

// Returns 0 on success, -1 for a malformed or unsuitable file and 1 for a format version above the
// supported one. The tables can be partly filled after a failure.
int SerializedFile::ReadHeader()
{
    // The order matters: the first test keeps the unsigned subtraction in the second from
    // wrapping. At least 20 bytes have to be present because the header is read in one piece for
    // all versions.
    if (m_ReadEndOffset < m_ReadOffset || m_ReadEndOffset - m_ReadOffset < 20 || m_Cacher->GetFileLength() < m_ReadOffset + 20)
        return -1;
    uint8_t header[20];
    ReadFileCache(*m_Cacher, header, m_ReadOffset, 20);
    const uint32_t metadataSize = ReadBigEndian32(header);
    const uint32_t fileSize = ReadBigEndian32(header + 4);
    const uint32_t version = ReadBigEndian32(header + 8);
    const uint32_t dataOffsetWord = ReadBigEndian32(header + 12);
    if (metadataSize == 0xFFFFFFFFu || version == 1 || version == 0)
        return -1;
    if (version > kCurrentFormatVersion)
        return 1;
    m_FormatVersion = version;

    uint8_t endianness;
    size_t metadataStart, metadataLength, dataOffset, dataEnd;
    // From version 9 the metadata follows the 20-byte header, the byte order flag is byte 16 of
    // that header, and object data starts at its own offset. Before that the metadata stands at
    // the end of the file, led by its flag byte.
    if (version >= 9)
    {
        if (dataOffsetWord > fileSize || m_ReadOffset + fileSize > m_ReadEndOffset || fileSize == 0 || fileSize == 0xFFFFFFFFu)
            return -1;
        endianness = header[16];
        metadataStart = 20;
        metadataLength = metadataSize;
        dataOffset = dataOffsetWord;
        dataEnd = fileSize;
        if (metadataStart + metadataLength > fileSize)
            return -1;
    }
    else
    {
        // A metadata size of 0 has to be refused here because the flag byte is subtracted from it
        // below, and the unsigned result would wrap to a huge length.
        if (metadataSize == 0 || fileSize < metadataSize || m_ReadOffset + fileSize > m_ReadEndOffset)
            return -1;
        // With a file size of 1000 and a metadata size of 200, the flag byte is at 800, the
        // metadata covers 801 to 999, and object data must end by 800.
        const size_t at = fileSize - metadataSize;
        ReadFileCache(*m_Cacher, &endianness, m_ReadOffset + at, 1);
        metadataStart = at + 1;
        metadataLength = metadataSize - 1;
        dataOffset = 0;
        dataEnd = at;
    }
    if (endianness > 1)
        return -1;
    // The sizes tested so far are claims from the header and the caller's range; this one compares
    // them with the length of the file itself.
    if (m_ReadOffset + metadataStart + metadataLength > m_Cacher->GetFileLength())
        return -1;
    m_BigEndian = endianness != 0;

    dynamic_array<uint8_t> metadata(kMemTempAlloc);
    metadata.resize_uninitialized(metadataLength);
    ReadFileCache(*m_Cacher, metadata.data(), m_ReadOffset + metadataStart, metadataLength);
    // The byte order is a template argument, so the choice is made once here and not again for
    // each value.
    const bool ok = m_BigEndian ? ReadMetadata<true>(metadata.data(), metadata.data() + metadataLength, dataOffset, dataEnd)
                                : ReadMetadata<false>(metadata.data(), metadata.data() + metadataLength, dataOffset, dataEnd);
    if (!ok)
        return -1;
    // Has to wait until everything is parsed, because the remapping looks at the types, the script
    // references and the external files together.
    PatchRemapDeprecatedClasses();
    return 0;
}

// Walks the metadata strictly front to back. Each version test mirrors a field that exists only in
// some formats, so a wrong bound on one of them shifts everything that follows; the final check
// for an exactly consumed buffer catches such a shift.
template<bool kSwap>
bool SerializedFile::ReadMetadata(const uint8_t* begin, const uint8_t* end, size_t dataOffset, size_t dataEnd)
{
    MetadataReader<kSwap> r{begin, begin, end};
    const uint32_t v = m_FormatVersion;

    if (v >= 7)
    {
        size_t length;
        const char* text = r.ReadString(length);
        m_EngineVersion.assign(text, length);
    }
    if (v >= 8)
    {
        m_TargetPlatform = r.template Read<int32_t>();
        if (!r.ok)
            return false;
        // Checked before the types and objects are parsed, so a file for another platform costs
        // little and gives a specific message.
        if (m_TargetPlatform != kTargetPlatform)
        {
            core::string message = Format(
                "The file can not be loaded because it was created for another build target that is not compatible with this "
                "platform.\nPlease make sure to build AssetBundles using the build target platform that it is used by.\nFile's "
                "Build target is: %d\n",
                m_TargetPlatform);
            ErrorString(message.c_str());
            return false;
        }
    }
    // Files before version 13 have no flag for this and are treated as having type trees.
    m_HasTypeTrees = v >= 13 ? r.template Read<uint8_t>() != 0 : true;

    int32_t typeCount = r.template Read<int32_t>();
    if (!r.ok)
        return false;
    // A lower bound for one type record: version 17 with trees gives 4 + 1 + 2 + 16 + 8 = 31. The
    // extra 16 bytes of a script ID are left out because just some types carry them.
    size_t minimumTypeRecord = 4 + (v >= 16 ? 1 : 0) + (v >= 17 ? 2 : 0) + (v >= 13 ? 16 : 0) + (m_HasTypeTrees ? 8 : 0);
    if (!CountFits(r, typeCount, minimumTypeRecord, m_Path))
        typeCount = 0;
    // Up to version 15 objects find their type through identifiers in this table, so an empty one
    // is an error. Later versions may have no types as long as no object refers to one.
    if (v <= 15 && typeCount <= 0)
    {
        ErrorString("Unable to load type information from this file.");
        return false;
    }
    // Before version 16 objects name their type by the stored class identifier.
    vector_map<int32_t, int32_t> typeIndexByIdentifier;
    m_Types.reserve(typeCount > 0 ? typeCount : 0);
    for (int32_t i = 0; i < typeCount && r.ok; ++i)
    {
        SerializedType type;
        int32_t classID = r.template Read<int32_t>();
        // The raw identifier is recorded before negative values are folded into -1 below. Entries
        // stored as -1 and -2 thus stay separately addressable by objects, although both load as
        // type -1.
        if (v < 16)
            typeIndexByIdentifier.push_unsorted(classID, i);
        if (classID < 0)
            classID = -1;
        type.m_Type = FindTypeOrGetStubForPersistentTypeID(classID);
        if (v >= 16)
            type.m_IsStrippedType = r.template Read<uint8_t>() != 0;
        if (v >= 17)
            type.m_ScriptTypeIndex = r.template Read<int16_t>();
        if (v >= 13)
        {
            // These two kinds alone have a script ID in front of the type hash; reading it for
            // others would misplace the rest of the record.
            if (classID == kMonoBehaviourPersistentTypeID || classID == -1)
                r.ReadWords(type.m_ScriptID);
            r.ReadWords(type.m_TypeHash);
        }
        if (m_HasTypeTrees && r.ok)
        {
            type.m_OldType = VORLA_NEW(TypeTree, m_Label)(kMemTypeTree);
            // Pushed before the tree is read, so that m_Types already owns the tree and the
            // destructor frees it if reading fails.
            m_Types.push_back(type);
            // Version 10 and versions from 12 on store the tree as a blob; version 11 and those
            // before 10 use the other form. Both readers are given the cursor itself so that
            // parsing can continue behind the tree.
            const bool blob = v == 10 || v >= 12;
            bool read = blob ? m_Types.back().m_OldType->BlobRead(r.cursor, r.end, v, kSwap)
                             : ReadTypeTree(*m_Types.back().m_OldType, r.cursor, r.end, v, kSwap);
            if (!read)
                return false;
        }
        else
            m_Types.push_back(type);
    }
    if (!r.ok)
        return false;
    // Entries were pushed unsorted, so this has to run before the first find in the object loop.
    typeIndexByIdentifier.sort_clear_duplicates();

    if (v >= 7 && v <= 13)
        r.Skip(4);

    int32_t objectCount = r.template Read<int32_t>();
    // Again a lower bound, without alignment padding: version 17 gives 8 + 12 = 20, and version 15
    // gives 8 + 12 + 2 + 2 + 1 = 25.
    size_t minimumObjectRecord = (v >= 14 ? 8 : 4) + 12 + (v <= 15 ? 2 : 0) + (v <= 10 ? 2 : 0) + (v >= 11 && v <= 16 ? 2 : 0) +
                                 (v == 15 || v == 16 ? 1 : 0);
    if (!CountFits(r, objectCount, minimumObjectRecord, m_Path))
        objectCount = 0;
    // One flag per type, set once an object has given the type its stripped flag and script index.
    // It has to grow whenever m_Types does, since it is indexed by the same number.
    dynamic_array<uint8_t> typeSeen(kMemTempAlloc);
    typeSeen.resize_initialized(m_Types.size(), 0);
    // Entries are appended to the underlying vector in stored order and are not sorted afterwards,
    // so lookups and GetHighestID rely on path IDs being stored in ascending order.
    m_Object.get_vector().reserve(objectCount > 0 ? objectCount : 0);
    for (int32_t i = 0; i < objectCount && r.ok; ++i)
    {
        int64_t pathID;
        if (v >= 14)
        {
            // 64-bit path IDs start on a 4-byte boundary of the metadata. The records before them
            // can have odd lengths, 25 bytes in version 15 for example.
            r.Align4();
            pathID = r.template Read<int64_t>();
        }
        else
            pathID = r.template Read<int32_t>();
        ObjectInfo info;
        info.byteStart = r.template Read<uint32_t>();
        info.byteSize = r.template Read<uint32_t>();
        uint32_t typeField = r.template Read<uint32_t>();
        int32_t objectClassID = -1;
        if (v <= 15)
            objectClassID = r.template Read<int16_t>();
        if (v <= 10)
            r.Skip(2);
        int16_t scriptTypeIndex = -1;
        if (v >= 11 && v <= 16)
            scriptTypeIndex = r.template Read<int16_t>();
        bool stripped = false;
        if (v == 15 || v == 16)
            stripped = r.template Read<uint8_t>() != 0;
        if (!r.ok)
            return false;

        int typeIndex;
        if (v < 16)
        {
            auto found = typeIndexByIdentifier.find(static_cast<int32_t>(typeField));
            // An unknown identifier falls back to the first type, and the comparison with the
            // object's own class ID below then corrects the choice where they differ. The table
            // must not be empty for that, hence the next check.
            typeIndex = found != typeIndexByIdentifier.end() ? found->second : 0;
            if (m_Types.empty())
                return false;
            const Vorla::Type* objectType = FindTypeOrGetStubForPersistentTypeID(objectClassID < 0 ? -1 : objectClassID);
            SerializedType& entry = m_Types[typeIndex];
            // A type entry without a usable class takes the class the object names. As its tree
            // was stored under another identity, m_MayCompareLayout is cleared and ReadObject
            // skips the layout comparison.
            if (entry.m_Type == nullptr || entry.m_Type->GetPersistentTypeID() == -1)
            {
                entry.m_Type = objectType;
                entry.m_MayCompareLayout = false;
            }
            else if (entry.m_Type != objectType)
            {
                // This call may append to m_Types and move its storage, so entry must not be used
                // after it; the code goes back to indexing.
                typeIndex = FindOrCreateSerializedTypeForVorlaType(objectType, stripped, scriptTypeIndex, -1);
                m_Types[typeIndex].m_MayCompareLayout = false;
                typeSeen.resize_initialized(m_Types.size(), 0);
            }
        }
        else
        {
            // From version 16 the field is a direct index into m_Types, so it is checked against
            // the table before use.
            if (typeField >= m_Types.size())
                return false;
            typeIndex = static_cast<int>(typeField);
        }

        if (v <= 16)
        {
            // Up to version 10 the script reference is not in the metadata and has to be fetched
            // from the object's own data. Equal references share one slot in m_ScriptTypes, so
            // objects with the same script get the same index.
            if (v <= 10 && m_Types[typeIndex].GetPersistentTypeID() == kMonoBehaviourPersistentTypeID)
            {
                LocalSerializedObjectIdentifier script;
                if (!ReadScriptReference(m_Types[typeIndex], info.byteStart, dataOffset, script))
                {
                    ErrorString("Script extraction failure");
                    return false;
                }
                size_t at = 0;
                while (at < m_ScriptTypes.size() && (m_ScriptTypes[at].localSerializedFileIndex != script.localSerializedFileIndex ||
                                                     m_ScriptTypes[at].localIdentifierInFile != script.localIdentifierInFile))
                    ++at;
                if (at == m_ScriptTypes.size())
                    m_ScriptTypes.push_back(script);
                scriptTypeIndex = static_cast<int16_t>(at);
            }
            // The first object of a type settles its stripped flag and script index. A later
            // object with another flag makes the file invalid, while one with another script index
            // moves to an entry of its own. If two objects name type 3 with scripts 0 and 1, type
            // 3 keeps 0 and the second object gets an entry with 1.
            if (!typeSeen[typeIndex])
            {
                typeSeen[typeIndex] = 1;
                m_Types[typeIndex].m_IsStrippedType = stripped;
                m_Types[typeIndex].m_ScriptTypeIndex = scriptTypeIndex;
            }
            else if (m_Types[typeIndex].m_IsStrippedType != stripped)
            {
                core::string message = Format("Invalid serialized file. File: \"%s\"", m_Path.c_str());
                ErrorString(message.c_str());
                return false;
            }
            else if (m_Types[typeIndex].m_ScriptTypeIndex != scriptTypeIndex)
            {
                typeIndex = FindOrCreateSerializedTypeForVorlaType(m_Types[typeIndex].m_Type, stripped, scriptTypeIndex, -1);
                typeSeen.resize_initialized(m_Types.size(), 0);
                typeSeen[typeIndex] = 1;
            }
        }

        // Added in 64 bits, because two 32-bit offsets can exceed 32 bits: 0xFFFFFFF0 + 0x100
        // would wrap to 0xF0 and pass as a small offset. The whole object has to end within the
        // data area.
        uint64_t start = static_cast<uint64_t>(info.byteStart) + dataOffset;
        if (start + info.byteSize > 0xFFFFFFFFull || start + info.byteSize > dataEnd)
            return false;
        // From here on byteStart includes the data offset and is relative to m_ReadOffset, which
        // is what ReadObject and ReadStoredScriptReference expect.
        info.byteStart = static_cast<uint32_t>(start);
        info.typeID = static_cast<uint32_t>(typeIndex);
        m_Object.get_vector().push_back(std::make_pair(pathID, info));
    }
    if (!r.ok)
        return false;

    // Without type trees a changed layout cannot be detected or adapted to, so the engine version
    // has to match. If the version text has a line break, the part after it is compared with
    // kAssetBundleVersionNumber instead. Files without objects and built-in resource files skip
    // the check.
    if (!m_Object.empty() && !m_HasTypeTrees && (m_Options & kBuiltinResourcesFile) == 0)
    {
        const char* lineBreak = std::strchr(m_EngineVersion.c_str(), '\n');
        bool matches = lineBreak != nullptr ? std::strcmp(lineBreak + 1, kAssetBundleVersionNumber) == 0
                                            : std::strcmp(m_EngineVersion.c_str(), VORLA_VERSION_TEXT) == 0;
        if (!matches)
        {
            core::string message = Format("Invalid serialized file version. File: \"%s\". Expected version: ", m_Path.c_str()) +
                                   VORLA_VERSION_TEXT + Format(". Actual version: %s.", m_EngineVersion.c_str());
            ErrorString(message.c_str());
            return false;
        }
    }

    if (v >= 11)
    {
        int32_t scriptCount = r.template Read<int32_t>();
        if (!CountFits(r, scriptCount, v >= 14 ? 12 : 8, m_Path))
            scriptCount = 0;
        for (int32_t i = 0; i < scriptCount && r.ok; ++i)
        {
            LocalSerializedObjectIdentifier id;
            id.localSerializedFileIndex = r.template Read<int32_t>();
            if (v >= 14)
            {
                r.Align4();
                id.localIdentifierInFile = r.template Read<int64_t>();
            }
            else
                id.localIdentifierInFile = r.template Read<int32_t>();
            // The order is kept, since the script index of a type counts into this list.
            m_ScriptTypes.push_back(id);
        }
    }

    int32_t externalCount = r.template Read<int32_t>();
    // For version 6 and later this is 1 + 1 + 20 = 22: two empty strings with their NULs, 16 bytes
    // of identifier and a 4-byte type.
    if (!CountFits(r, externalCount, 1 + (v >= 6 ? 1 : 0) + (v >= 5 ? 20 : 0), m_Path))
        externalCount = 0;
    m_Externals.reserve(externalCount > 0 ? externalCount : 0);
    for (int32_t i = 0; i < externalCount && r.ok; ++i)
    {
        FileIdentifier id;
        size_t length;
        // This string is read only to move past it; the path kept below is the second one.
        if (v >= 6)
            r.ReadString(length);
        if (v >= 5)
        {
            r.ReadWords(id.guid);
            id.type = r.template Read<int32_t>();
        }
        const char* path = r.ReadString(length);
        if (!r.ok)
            return false;
        id.pathName.assign(path, length);
        m_Externals.push_back(id);
    }
    // The closing string is not kept, but it has to be consumed for the end check to succeed.
    if (v >= 5)
    {
        size_t length;
        r.ReadString(length);
    }
    // Leftover bytes count as failure too, because they show that the parser and the stored layout
    // disagree somewhere.
    return r.ok && r.cursor == r.end;
}

namespace
{
// The byte offset and size of the "m_Script" field among the root's leading
// fixed-size fields; false when a variable-size field comes first or there is none.
bool FindScriptReferenceOffset(const TypeTree& tree, size_t& offset, size_t* size = nullptr)
{
    offset = 0;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
    {
        const TypeTreeNode& node = child.GetNode();
        // A negative size marks a field of variable length. Nothing behind it has a fixed offset,
        // so the search gives up.
        if (node.m_ByteSize < 0)
            return false;
        if (std::strcmp(child.Name(), "m_Script") == 0)
        {
            if (size != nullptr)
                *size = static_cast<size_t>(node.m_ByteSize);
            return true;
        }
        offset += static_cast<size_t>(node.m_ByteSize);
        // Alignment counts from the start of the object: a 4-byte field and an aligned 1-byte
        // field end at 5, and the next field starts at 8.
        if (node.m_MetaFlag & kAlignAfterField)
            offset = (offset + 3) & ~static_cast<size_t>(3);
    }
    return false;
}
} // namespace

bool SerializedFile::ReadScriptReference(const SerializedType& type, uint32_t storedByteStart, size_t dataOffset,
                                         LocalSerializedObjectIdentifier& script)
{
    size_t offset = 0;
    if (type.m_OldType == nullptr || !FindScriptReferenceOffset(*type.m_OldType, offset))
        return false;
    // Called while the object table is still being parsed, when the stored start does not yet
    // include the data offset; it is therefore added here.
    const size_t at = m_ReadOffset + dataOffset + storedByteStart + offset;
    // The second test catches an addition that wrapped around, which the first would let through.
    if (at + 8 > m_Cacher->GetFileLength() || at + 8 < at)
        return false;
    // Both parts are 32 bits wide in the versions that get here, so the reference takes 8 bytes.
    int32_t words[2];
    ReadFileCache(*m_Cacher, words, at, 8);
    if (m_BigEndian)
    {
        SwapEndianBytes(words[0]);
        SwapEndianBytes(words[1]);
    }
    script.localSerializedFileIndex = words[0];
    script.localIdentifierInFile = words[1];
    return true;
}

bool SerializedFile::ReadStoredScriptReference(int64_t pathID, Object& object, LocalSerializedObjectIdentifier& script)
{
    auto found = m_Object.find(pathID);
    if (found == m_Object.end())
        return false;
    const ObjectInfo& info = found->second;
    const SerializedType& type = m_Types[info.typeID];
    // Without a stored tree the stored layout is the current one.
    TypeTree current(kMemTempAlloc);
    // The tree is generated only when needed, and from the object passed in, so that object has to
    // be of the stored object's class for the offset to be right.
    if (type.m_OldType == nullptr)
        GenerateTypeTree(object, current, m_Options);
    // Local identifiers are 64-bit from version 14.
    const size_t size = m_FormatVersion >= 14 ? 12 : 8;
    size_t offset = 0;
    size_t stored = 0;
    // The field's stored size has to equal the expected one, 12 bytes from version 14 and 8
    // before; otherwise the bytes would be split in the wrong place.
    if (!FindScriptReferenceOffset(type.m_OldType != nullptr ? *type.m_OldType : current, offset, &stored) || stored != size)
        return false;
    // The offset is tested first so that the unsigned subtraction cannot wrap. The reference must
    // lie inside this object, not merely inside the file.
    if (offset > info.byteSize || info.byteSize - offset < size)
        return false;
    // byteStart already includes the data offset here, unlike in ReadScriptReference.
    const size_t at = m_ReadOffset + info.byteStart + offset;
    if (at + size > m_Cacher->GetFileLength() || at + size < at)
        return false;
    uint8_t bytes[12];
    ReadFileCache(*m_Cacher, bytes, at, size);
    int32_t file;
    std::memcpy(&file, bytes, 4);
    int64_t identifier = 0;
    // The 32-bit form is read into its own variable, because swapping a 64-bit one that holds just
    // four bytes would move them to the wrong half. It is widened after the swap, which keeps the
    // sign: -5 stays -5.
    int32_t narrow = 0;
    if (size == 12)
        std::memcpy(&identifier, bytes + 4, 8);
    else
        std::memcpy(&narrow, bytes + 4, 4);
    if (m_BigEndian)
    {
        SwapEndianBytes(file);
        SwapEndianBytes(identifier);
        SwapEndianBytes(narrow);
    }
    if (size == 8)
        identifier = narrow;
    script.localSerializedFileIndex = file;
    script.localIdentifierInFile = identifier;
    return true;
}

// Returns the index of a type with this class, stripped flag and script index, adding one if there
// is none. References into m_Types may be invalid afterwards. sourceIndex names an entry to copy
// the stored layout from, or is negative for none.
int SerializedFile::FindOrCreateSerializedTypeForVorlaType(const Vorla::Type* type, bool stripped, int16_t scriptIndex, int sourceIndex)
{
    const int32_t classID = type != nullptr ? type->GetPersistentTypeID() : -1;
    for (size_t i = 0; i < m_Types.size(); ++i)
    {
        const SerializedType& t = m_Types[i];
        if (t.GetPersistentTypeID() != classID || t.m_IsStrippedType != stripped || t.m_ScriptTypeIndex != scriptIndex)
            continue;
        // With a source given, an existing entry is reused only if the source has the same class;
        // otherwise a new entry is made that can carry the source's layout.
        if (sourceIndex >= 0 && m_Types[sourceIndex].GetPersistentTypeID() != classID)
            continue;
        return static_cast<int>(i);
    }
    SerializedType created;
    created.m_Type = type;
    created.m_IsStrippedType = stripped;
    created.m_ScriptTypeIndex = scriptIndex;
    // The tree and the hash are copied together, and only from a source with a nonzero hash. The
    // tree is a deep copy because each entry deletes its own. Both copies are done before
    // push_back, which can invalidate the source reference.
    if (sourceIndex >= 0 && !IsZeroHash(m_Types[sourceIndex].m_TypeHash))
    {
        const SerializedType& source = m_Types[sourceIndex];
        if (source.m_OldType != nullptr)
            created.m_OldType = VORLA_NEW(TypeTree, m_Label)(*source.m_OldType);
        std::memcpy(created.m_TypeHash, source.m_TypeHash, sizeof(created.m_TypeHash));
    }
    m_Types.push_back(created);
    return static_cast<int>(m_Types.size() - 1);
}

namespace
{
int32_t RemapDeprecatedClassID(int32_t id)
{
    switch (id)
    {
        case 241: return 240;
        case 243: return 273;
        case 245: return 272;
        case 1011:
        case 1012: return 319;
        case 1046:
        case 1052:
        case 1053:
        case 1054: return 1055;
        // An ID without a replacement is returned as it is, so the caller can tell by comparison
        // that nothing changed. Values below -1 become -1.
        default: return id < -1 ? -1 : id;
    }
}
} // namespace

void SerializedFile::PatchRemapDeprecatedClasses()
{
    for (auto& entry : m_Object.get_vector())
    {
        ObjectInfo& info = entry.second;
        const SerializedType& type = m_Types[info.typeID];
        const int32_t stored = type.m_Type != nullptr ? type.m_Type->GetPersistentTypeID() : -1;
        int32_t remapped = RemapDeprecatedClassID(stored);
        if (stored == kMonoBehaviourPersistentTypeID && type.m_ScriptTypeIndex >= 0 &&
            static_cast<size_t>(type.m_ScriptTypeIndex) < m_ScriptTypes.size())
        {
            const LocalSerializedObjectIdentifier& script = m_ScriptTypes[type.m_ScriptTypeIndex];
            const int32_t file = script.localSerializedFileIndex;
            // File indices into the externals count from 1, so index 1 means m_Externals[0]. Zero
            // and negative values name no external file and are passed over.
            if (file > 0 && static_cast<size_t>(file) <= m_Externals.size() && script.localIdentifierInFile == 12000)
            {
                const FileIdentifier& external = m_Externals[file - 1];
                // Either the path or the identifier is enough to recognize the built-in file.
                const bool builtin = std::strcmp(external.pathName.c_str(), "library/vorla default resources") == 0 ||
                                     (external.guid[0] == 0 && external.guid[1] == 0 && external.guid[2] == 14 && external.guid[3] == 0);
                if (builtin)
                    remapped = 218;
            }
        }
        if (remapped == stored)
            continue;
        // Copied before the call below, which may append to m_Types and leave the type reference
        // dangling. The new entry gets script index -1, as the remapped object is no longer tied
        // to a script.
        const bool stripped = type.m_IsStrippedType;
        info.typeID = static_cast<uint32_t>(
            FindOrCreateSerializedTypeForVorlaType(FindTypeOrGetStubForPersistentTypeID(remapped), stripped, -1, static_cast<int>(info.typeID)));
    }
}

bool SerializedFile::IsAvailable(int64_t pathID) const
{
    return m_Object.find(pathID) != m_Object.end();
}

const Vorla::Type* SerializedFile::GetType(int64_t pathID) const
{
    // The path ID has to exist, because the result of find is used without a check.
    // GetTypeIfExists is the form for IDs that may be missing.
    return m_Types[m_Object.find(pathID)->second.typeID].m_Type;
}

const Vorla::Type* SerializedFile::GetTypeIfExists(int64_t pathID) const
{
    auto found = m_Object.find(pathID);
    return found != m_Object.end() ? m_Types[found->second.typeID].m_Type : nullptr;
}

void SerializedFile::GetAllFileIDs(dynamic_array<int64_t>& ids) const
{
    for (const auto& entry : m_Object)
    {
        const Vorla::Type* type = m_Types[entry.second.typeID].m_Type;
        // Lists objects whose class can be created; those with no type or no factory are left out.
        // IDs are appended, so what the caller's array already holds stays.
        if (type != nullptr && type->factory != nullptr)
            ids.push_back(entry.first);
    }
}

int64_t SerializedFile::GetHighestID() const
{
    // The last entry has the highest ID because the table is in ascending order. An empty file
    // gives 0.
    return m_Object.empty() ? 0 : m_Object.get_vector().back().first;
}

bool SerializedFile::GetProduceData(int64_t pathID, const Vorla::Type*& type, LocalSerializedObjectIdentifier& script,
                                    MemLabelId& label) const
{
    auto found = m_Object.find(pathID);
    if (found == m_Object.end())
        return false;
    const SerializedType& t = m_Types[found->second.typeID];
    type = t.m_Type;
    // A type without a script, or with an index outside the list, yields file index -1 and
    // identifier 0. For an unknown path ID the method returns false before it sets an output.
    if (t.m_ScriptTypeIndex >= 0 && static_cast<size_t>(t.m_ScriptTypeIndex) < m_ScriptTypes.size())
        script = m_ScriptTypes[t.m_ScriptTypeIndex];
    else
    {
        script.localSerializedFileIndex = -1;
        script.localIdentifierInFile = 0;
    }
    label = m_Label;
    return true;
}

void SerializedFile::AddExternalRef(const FileIdentifier& identifier)
{
    // Appending keeps existing references valid: the new file is reached by the index equal to the
    // list's new size.
    m_Externals.push_back(identifier);
}

void SerializedFile::GenerateTypeTree(Object& object, TypeTree& tree, uint32_t options)
{
    // Replaces whatever the tree held with an empty one under the same memory label, so a tree can
    // be passed in again.
    tree = TypeTree(tree.GetMemoryLabel());
    const Vorla::Type* type = object.GetType();
    GenerateTypeTreeTransfer transfer(tree, options, &object, type != nullptr ? static_cast<size_t>(type->GetSize()) : 0);
    const void* scriptObject = nullptr;
    size_t scriptSize = 0;
    const ObjectScriptingHooks& hooks = GetObjectScriptingHooks();
    // The hook is optional. Where it supplies a script object, that has to be set before the
    // redirect below starts the walk over the fields.
    if (hooks.getScriptObjectForTypeTree != nullptr && hooks.getScriptObjectForTypeTree(object, &scriptObject, &scriptSize))
        transfer.SetScriptingObject(scriptObject, scriptSize);
    object.VirtualRedirectTransfer(transfer);
}

void SerializedFile::ReportMismatch(Object& object, const Vorla::Type* type, size_t expected, size_t read)
{
    core::string message;
    char script[512];
    const ObjectScriptingHooks& hooks = GetObjectScriptingHooks();
    // The script description comes first because it names the user's own class, which the builtin
    // class name would not. The null test has to precede the use of type->factory. The method only
    // logs; what was read stays in the object.
    if (hooks.describeScriptBehaviourForMismatch != nullptr && hooks.describeScriptBehaviourForMismatch(object, script, sizeof(script)))
        message = Format("A script behaviour (%s) has a different serialization layout when loading. (Read %d bytes but expected %d "
                         "bytes)\nDid you #ifdef VORLA_EDITOR a section of your serialized properties in any of your scripts?",
                         script, static_cast<int>(read), static_cast<int>(expected));
    else if (type == nullptr)
        message = Format("Mismatched serialization in an unknown class. (Read %d bytes but expected %d bytes)", static_cast<int>(read),
                         static_cast<int>(expected));
    else if (type->factory != nullptr)
        message = Format("Mismatched serialization in the builtin class '%s'. (Read %d bytes but expected %d bytes)", type->GetName(),
                         static_cast<int>(read), static_cast<int>(expected));
    else
        message = Format("Mismatched serialization in the unknown class with type id '%d'. (Read %d bytes but expected %d bytes)",
                         type->GetPersistentTypeID(), static_cast<int>(read), static_cast<int>(expected));
    ErrorString(message.c_str());
}

void SerializedFile::ReadObject(int64_t pathID, ObjectCreationMode mode, bool isPersistent, const TypeTree** oldTypeTree,
                                bool* safeLoaded, Object& object)
{
    if (safeLoaded != nullptr)
        *safeLoaded = false;
    auto found = m_Object.find(pathID);
    if (found == m_Object.end())
        return;
    const ObjectInfo& info = found->second;
    SerializedType& type = m_Types[info.typeID];

    // m_EqualState caches the answer per type: -1 not yet compared, 0 same layout, 1 different.
    // The comparison builds a whole type tree, so it is done for the first object of a type and
    // reused for the rest.
    if (m_HasTypeTrees && type.m_MayCompareLayout && type.m_EqualState == -1)
    {
        if (type.m_OldType == nullptr)
            type.m_EqualState = 1;
        else
        {
            TypeTree current(kMemTempAlloc);
            GenerateTypeTree(object, current, m_Options | kGenerateTypeTreeForComparison);
            type.m_EqualState = IsStreamedBinaryCompatible(type.m_OldType->Root(), current.Root()) ? 0 : 1;
        }
    }

    object.SetIsPersistent(isPersistent);
    // This flag makes references convert from file-local identifiers to instance IDs. The byte
    // order is added from what the file's header said.
    uint32_t options = m_Options | kReadWriteFromSerializedFile;
    if (m_BigEndian)
        options |= kSwapEndianess;
    if (mode == kCreateObjectFromNonMainThread)
        options |= kThreadedLoad;
    const size_t position = m_ReadOffset + info.byteStart;
    const size_t length = info.byteSize;

    // The tolerant reader is chosen whenever a stored tree exists and is not known to match. A
    // type without a tree takes the streamed reader, since there is nothing to look fields up in.
    if (type.m_OldType != nullptr && type.m_EqualState != 0)
    {
        SafeBinaryRead transfer;
        CachedReader& cache = transfer.Init(type.m_OldType->Root(), position, length, options, object.GetMemoryLabel());
        cache.InitRead(*m_Cacher, position, length);
        cache.InitResourceImages(m_ResourceImages);
        // Fields absent from the stored data are left alone by this reader, so the object is reset
        // first to keep them from holding leftovers.
        object.Reset();
        object.VirtualRedirectTransfer(transfer);
        size_t end = cache.End();
        // Reading less than the stored length is normal here, because stored fields the class no
        // longer has are not read; just an overrun is reported. The streamed readers below demand
        // equality. With 120 stored bytes, an end at 116 is reported there but not here.
        if (end - position > length)
            ReportMismatch(object, type.m_Type, length, end - position);
        if (safeLoaded != nullptr)
            *safeLoaded = true;
    }
    else if (!m_BigEndian)
    {
        StreamedBinaryRead<false> transfer;
        CachedReader& cache = transfer.Init(options);
        cache.InitRead(*m_Cacher, position, length);
        cache.InitResourceImages(m_ResourceImages);
        object.VirtualRedirectTransfer(transfer);
        size_t end = cache.End();
        if (end - position != length)
            ReportMismatch(object, type.m_Type, length, end - position);
    }
    else
    {
        // Layouts that match are read with the streamed reader in the file's byte order.
        StreamedBinaryRead<true> transfer;
        CachedReader& cache = transfer.Init(options);
        cache.InitRead(*m_Cacher, position, length);
        cache.InitResourceImages(m_ResourceImages);
        object.VirtualRedirectTransfer(transfer);
        size_t end = cache.End();
        if (end - position != length)
            ReportMismatch(object, type.m_Type, length, end - position);
    }
    if (oldTypeTree != nullptr)
        *oldTypeTree = type.m_OldType;
    if (m_Options & kBuiltinResourcesFile)
        object.SetHideFlags(static_cast<Object::HideFlags>(0x3F));
}

namespace
{
class CollectPPtrsFunctor : public GenerateIDFunctor
{
public:
    CollectPPtrsFunctor(std::set<int32_t>& collected) : m_Collected(collected) {}
    int32_t GenerateInstanceID(int32_t instanceID, uint32_t metaFlags) override
    {
        // Weak and empty references are not followed. The ID is returned unchanged in all cases,
        // so the walk visits references without altering the objects.
        if ((metaFlags & kStrongReference) == 0 || instanceID == 0)
            return instanceID;
        Object* object = InstanceIDToObject(instanceID);
        // insert reports whether the ID is new, so an object is queued once at most and reference
        // cycles come to an end. IDs that resolve to no object are not collected.
        if (object != nullptr && m_Collected.insert(instanceID).second)
            m_Pending.push_back(object);
        return instanceID;
    }
    std::set<int32_t>& m_Collected;
    dynamic_array<Object*> m_Pending{kMemTempAlloc};
};
} // namespace

void CollectPPtrs(Object& object, std::set<int32_t>& collected)
{
    // The starting object goes in first, so a reference back to it is not queued again. IDs
    // already in the set on entry are treated as visited and are not walked.
    collected.insert(object.GetInstanceID());
    CollectPPtrsFunctor functor(collected);
    RemapPPtrTransfer transfer(0, false);
    transfer.SetGenerateIDFunctor(&functor);
    object.VirtualRedirectTransfer(transfer);
    // A pending list takes the place of recursion, so long chains of references do not use up the
    // call stack. The object is popped before its walk, because the walk pushes new entries onto
    // the same list.
    while (!functor.m_Pending.empty())
    {
        Object* next = functor.m_Pending.back();
        functor.m_Pending.pop_back();
        next->VirtualRedirectTransfer(transfer);
    }
}
