/*
 * Parses an archive's on-disk tables into the header, block and directory structures. The
 * signature comes first, because it picks the route: the current form goes through the header,
 * then the blocks info and directory at a computed offset; "VorlaArchive" and "VorlaRaw" are read
 * in one pass; "VorlaWeb" yields its header and one block, and its directory has to come from
 * decoded data. The routines share no state beyond the accessor's position, so the order of the
 * reads is the file format. Legacy forms fill the same structures, which lets the offset functions
 * serve them too.
 */
#include "Runtime/VirtualFileSystem/ArchiveStorageHeader.h"

#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <cstring>

namespace ArchiveStorageHeader
{
const char* const kSignature = "VorlaFS";
const char* const kSignatureWeb = "VorlaWeb";
const char* const kSignatureRaw = "VorlaRaw";
const char* const kSignatureArchive = "VorlaArchive";

namespace
{
// Builds the value byte by byte, so the host's byte order does not matter: bytes 00 00 01 02 give
// 258. A short read fails and leaves value untouched.
bool ReadU32(FileAccessor& file, uint32_t& value)
{
    uint8_t bytes[4];
    uint64_t read = 0;
    if (!file.Read(4, bytes, &read) || read != 4)
        return false;
    value = (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
    return true;
}

bool ReadU16(FileAccessor& file, uint16_t& value)
{
    uint8_t bytes[2];
    uint64_t read = 0;
    if (!file.Read(2, bytes, &read) || read != 2)
        return false;
    value = static_cast<uint16_t>((bytes[0] << 8) | bytes[1]);
    return true;
}

bool ReadU64(FileAccessor& file, uint64_t& value)
{
    uint8_t bytes[8];
    uint64_t read = 0;
    if (!file.Read(8, bytes, &read) || read != 8)
        return false;
    value = 0;
    for (int i = 0; i < 8; ++i)
        value = (value << 8) | bytes[i];
    return true;
}

bool ReadBytes(FileAccessor& file, void* buffer, uint64_t size)
{
    uint64_t read = 0;
    return file.Read(size, buffer, &read) && read == size;
}

// Strings carry no length, so reading goes one byte at a time and stops just behind the zero,
// where the next field begins. Data that ends before the zero fails, with the bytes so far left in
// out.
bool ReadString(FileAccessor& file, core::string& out)
{
    out.clear();
    out.reserve(64);
    for (;;)
    {
        char c;
        uint64_t read = 0;
        if (!file.Read(1, &c, &read) || read != 1)
            return false;
        if (c == 0)
            return true;
        out.push_back(c);
    }
}

bool IsLegacyStreamed(const Header& header)
{
    return header.signature == kSignatureWeb || header.signature == kSignatureRaw;
}

// Legacy directories store no flags, so they are derived from the extension: "level0" and
// "a.assets" become serialized files, "a.bin" gets 0.
uint32_t LegacyNodeFlags(const core::string& path)
{
    core::string extension = GetPathNameExtension(path);
    return extension.empty() || extension == "assets" || extension == "sharedAssets" ? uint32_t(kNodeSerializedFile) : 0u;
}

// Legacy entries put the path first and use 32-bit offsets and sizes, unlike the 64-bit entries
// ReadNodes expects.
int ReadLegacyDirectory(FileAccessor& file, DirectoryInfo& directory)
{
    uint32_t count;
    if (!ReadU32(file, count))
        return 1;
    directory.nodes.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        Node node;
        uint32_t offset, size;
        if (!ReadString(file, node.path) || !ReadU32(file, offset) || !ReadU32(file, size))
            return 1;
        node.offset = offset;
        node.size = size;
        node.flags = LegacyNodeFlags(node.path);
        directory.nodes.push_back(node);
    }
    return 0;
}

int ReadNodes(FileAccessor& file, DirectoryInfo& directory)
{
    uint32_t count;
    if (!ReadU32(file, count))
        return 1;
    // Old entries go before the new ones arrive. A failure partway leaves the nodes read so far,
    // so the directory is meaningful only when 0 is returned.
    directory.nodes.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        Node node;
        if (!ReadU64(file, node.offset) || !ReadU64(file, node.size) || !ReadU32(file, node.flags) ||
            !ReadString(file, node.path))
            return 1;
        directory.nodes.push_back(node);
    }
    return 0;
}

// Here the header sits at a stored offset instead of following the signature, and the tables sit
// at a second offset counted from that header. The node list and the block tables come from there,
// so no separate blocks info or directory read follows.
int ReadArchiveForm(FileAccessor& file, Header& header, BlocksInfo& blocks, DirectoryInfo& directory)
{
    uint64_t headerOffset;
    // The signature was read at the archive's start; offsets are relative to it.
    uint64_t base = file.Position() - std::strlen(kSignatureArchive) - 1;
    if (!ReadU64(file, headerOffset) || !file.Seek(static_cast<int64_t>(base + headerOffset), kFileOriginBegin))
        return 1;
    if (!ReadU32(file, header.version))
        return 1;
    if (header.version != 5)
        return -1;
    uint8_t hash[16];
    uint32_t ignored, tableOffset;
    if (!ReadString(file, header.engineVersion) || !ReadString(file, header.engineRevision) ||
        !ReadBytes(file, hash, 16) || !ReadU32(file, ignored) || !ReadU32(file, ignored) || !ReadU32(file, tableOffset))
        return 1;
    if (!file.Seek(static_cast<int64_t>(base + headerOffset + tableOffset), kFileOriginBegin))
        return 1;
    uint32_t dataOffset;
    if (!ReadU32(file, dataOffset))
        return 1;
    int result = ReadNodes(file, directory);
    if (result != 0)
        return result;
    uint32_t blockCount;
    if (!ReadU32(file, blockCount))
        return 1;
    std::memcpy(blocks.hash, hash, 16);
    blocks.blocks.clear();
    if (blockCount > 0)
    {
        // The table stores running offsets, with one more entry than there are blocks, so each
        // size is the difference of two neighbours. Uncompressed offsets 0, 100, 250 with stored
        // offsets 0, 60, 130 give blocks of 100 bytes from 60 and 150 bytes from 70.
        dynamic_array<uint64_t> uncompressed(kMemTempAlloc);
        for (uint32_t i = 0; i <= blockCount; ++i)
        {
            uint64_t value;
            if (!ReadU64(file, value))
                return 1;
            uncompressed.push_back(value);
        }
        uint64_t previousOffset = 0;
        uint32_t previousCompression = 0, previousStreamed = 0;
        for (uint32_t i = 0; i <= blockCount; ++i)
        {
            uint64_t offset;
            uint32_t compression, streamed;
            if (!ReadU64(file, offset) || !ReadU32(file, compression) || !ReadU32(file, streamed))
                return 1;
            if (i > 0)
            {
                StorageBlock block;
                block.uncompressedSize = static_cast<uint32_t>(uncompressed[i] - uncompressed[i - 1]);
                block.compressedSize = static_cast<uint32_t>(offset - previousOffset);
                // An entry's compression and streamed values belong to the block that starts
                // there, hence the previous entry's values; the last entry merely closes the final
                // block.
                block.flags = static_cast<uint16_t>((previousCompression & kStorageBlockCompressionTypeMask) |
                                                    ((previousStreamed & 1) ? kStorageBlockStreamed : 0));
                blocks.blocks.push_back(block);
            }
            previousOffset = offset;
            previousCompression = compression;
            previousStreamed = streamed;
        }
    }
    // GetDataOffset returns this field for the legacy forms, so it carries the data offset here
    // and not the size of a table.
    header.compressedBlocksInfoSize = dataOffset;
    header.uncompressedBlocksInfoSize = dataOffset;
    header.flags = kArchiveBlocksAndDirectoryInfoCombined;
    return 0;
}
}

// Starting flags at 0 matters, because ReadHeaderSignature changes some bits and keeps the rest.
Header::Header()
    : signature(kSignature), version(6), engineVersion("0.0.0"), engineRevision("0"), size(0),
      compressedBlocksInfoSize(0), uncompressedBlocksInfoSize(0), flags(0)
{
}

uint64_t Header::GetHeaderSize() const
{
    if (flags & kArchiveOldWebPluginCompatibility)
        return engineVersion.size() + engineRevision.size() + 36;
    // The 27 covers three string terminators, the 4-byte version, the 8-byte size and three 4-byte
    // fields. "VorlaFS" with engine version "1.2.3" and revision "0" gives 7 + 5 + 1 + 27 = 40.
    return signature.size() + engineVersion.size() + engineRevision.size() + 27;
}

int ReadHeaderSignature(FileAccessor& file, Header& header)
{
    if (!ReadString(file, header.signature))
        return 1;
    if (header.signature == kSignature)
        return 0;
    if (header.signature == kSignatureArchive || header.signature == kSignatureRaw)
    {
        header.flags = (header.flags & ~0x7Fu) | kArchiveBlocksAndDirectoryInfoCombined;
        return 0;
    }
    if (header.signature == kSignatureWeb)
    {
        // The version is peeked at and the position restored, because the routine that reads the
        // rest of the header starts with the version again.
        uint64_t position = file.Position();
        if (!ReadU32(file, header.version) || !file.Seek(static_cast<int64_t>(position), kFileOriginBegin))
            return 1;
        if (header.version == 6)
        {
            // Version 6 under the web signature means the current layout, so the signature is
            // rewritten and the later checks take the current route.
            header.signature = kSignature;
            header.flags |= kArchiveOldWebPluginCompatibility;
        }
        header.flags &= ~0x7Fu;
        return 0;
    }
    return -1;
}

// Expects the accessor right behind the signature, and the signature already normalised by
// ReadHeaderSignature.
int ReadHeader(FileAccessor& file, Header& header)
{
    if (header.signature != kSignature)
        return -1;
    if (!ReadU32(file, header.version))
        return 1;
    if (header.version > 6)
        return -1;
    if (!ReadString(file, header.engineVersion) || !ReadString(file, header.engineRevision) ||
        !ReadU64(file, header.size) || !ReadU32(file, header.compressedBlocksInfoSize) ||
        !ReadU32(file, header.uncompressedBlocksInfoSize) || !ReadU32(file, header.flags))
        return 1;
    // Blocks info that would shrink on decoding is refused; equal sizes pass, as uncompressed info
    // has them.
    if (header.uncompressedBlocksInfoSize < header.compressedBlocksInfoSize)
        return -1;
    return 0;
}

// Leaves the accessor just behind the last block record, which is where a combined directory
// starts.
int ReadBlocksInfo(FileAccessor& file, const Header&, BlocksInfo& blocks)
{
    uint32_t count;
    if (!ReadBytes(file, blocks.hash, 16) || !ReadU32(file, count))
        return 1;
    blocks.blocks.clear();
    for (uint32_t i = 0; i < count; ++i)
    {
        StorageBlock block;
        if (!ReadU32(file, block.uncompressedSize) || !ReadU32(file, block.compressedSize) || !ReadU16(file, block.flags))
            return 1;
        blocks.blocks.push_back(block);
    }
    return 0;
}

int ReadDirectoryInfo(FileAccessor& file, const Header& header, DirectoryInfo& directory)
{
    if (IsLegacyStreamed(header))
        return ReadLegacyDirectory(file, directory);
    // This form's directory was already read together with its header tables, so there is nothing
    // to parse separately.
    if (header.signature == kSignatureArchive)
        return -1;
    return ReadNodes(file, directory);
}

bool CanReadAll(const Header& header)
{
    return header.signature == kSignatureArchive || header.signature == kSignatureRaw;
}

// "VorlaRaw" satisfies this and CanReadAll alike, so a caller that wants the directory at once has
// to ask CanReadAll first.
bool CanReadHeaderAndBlocksInfo(const Header& header)
{
    return IsLegacyStreamed(header);
}

int ReadHeaderAndBlocksInfo(FileAccessor& file, Header& header, BlocksInfo& blocks)
{
    uint8_t hash[16];
    uint32_t ignored, headerSize, firstCount, levelCount;
    if (!ReadU32(file, header.version) || !ReadString(file, header.engineVersion) ||
        !ReadString(file, header.engineRevision))
        return 1;
    // Fields were added with later versions: the hash from 4 on, the complete size from 2 on and
    // one more value from 3 on. Reading one the version lacks would shift everything behind it.
    if (header.version >= 4 && (!ReadBytes(file, hash, 16) || !ReadU32(file, ignored)))
        return 1;
    if (!ReadU32(file, ignored) || !ReadU32(file, headerSize) || !ReadU32(file, firstCount) ||
        !ReadU32(file, levelCount) || firstCount > levelCount)
        return 1;
    uint32_t compressed = 0, uncompressed = 0;
    // Each pass overwrites the two sizes, so the last pair describes the single block; with no
    // pairs both stay 0.
    for (uint32_t i = 0; i < levelCount; ++i)
        if (!ReadU32(file, compressed) || !ReadU32(file, uncompressed))
            return 1;
    uint32_t completeSize = 0;
    if (header.version >= 2 && !ReadU32(file, completeSize))
        return 1;
    if (header.version >= 3 && !ReadU32(file, ignored))
        return 1;
    // Size 0 stands for "not recorded", the case for versions below 2.
    header.size = header.version >= 2 ? completeSize : 0;
    header.compressedBlocksInfoSize = headerSize;
    header.uncompressedBlocksInfoSize = headerSize;
    header.flags = 0;
    std::memset(blocks.hash, 0, sizeof(blocks.hash));
    blocks.blocks.clear();
    StorageBlock block;
    block.uncompressedSize = uncompressed;
    block.compressedSize = compressed;
    // 0x41 is compression type 1 plus the streamed bit; 0x40 is the streamed bit with no
    // compression.
    block.flags = header.signature == kSignatureWeb ? 0x41 : 0x40;
    blocks.blocks.push_back(block);
    return 0;
}

int ReadAll(FileAccessor& file, Header& header, BlocksInfo& blocks, DirectoryInfo& directory)
{
    if (header.signature == kSignatureArchive)
        return ReadArchiveForm(file, header, blocks, directory);
    if (header.signature != kSignatureRaw)
        return -1;
    // Steps back over the signature and its terminator to the archive's start, since the data
    // offset counts from there.
    uint64_t base = file.Position() - std::strlen(kSignatureRaw) - 1;
    int result = ReadHeaderAndBlocksInfo(file, header, blocks);
    if (result != 0)
        return result;
    if (!file.Seek(static_cast<int64_t>(base + GetDataOffset(header)), kFileOriginBegin))
        return 1;
    // Raw data is stored uncompressed and begins with the directory, so it can be parsed straight
    // from the file.
    return ReadLegacyDirectory(file, directory);
}

uint64_t GetBlocksInfoOffset(const Header& header)
{
    if (header.flags & kArchiveBlocksInfoAtTheEnd)
    {
        // Without a recorded size the end is unknown. Otherwise size 1000 with 200 bytes of blocks
        // info puts the info at 800.
        if (header.size == 0)
            return ~uint64_t(0);
        return header.size - header.compressedBlocksInfoSize;
    }
    if (IsLegacyStreamed(header))
        return 9;
    return header.GetHeaderSize();
}

uint64_t GetDataOffset(const Header& header)
{
    if (header.signature == kSignatureArchive || IsLegacyStreamed(header))
        return header.compressedBlocksInfoSize;
    // The data follows the header, or the blocks info when that comes first: a 40-byte header and
    // 200 bytes of info give 240, but 40 if the info is at the end.
    uint64_t offset = header.GetHeaderSize();
    if (!(header.flags & kArchiveBlocksInfoAtTheEnd))
        offset += header.compressedBlocksInfoSize;
    return offset;
}
}
