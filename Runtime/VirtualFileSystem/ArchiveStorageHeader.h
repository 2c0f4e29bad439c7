#pragma once
// The on-disk records of an archive: header, blocks info and directory, in
// the current "VorlaFS" form and the legacy "VorlaWeb", "VorlaRaw" and
// "VorlaArchive" forms. All integers are big-endian. Every routine reads
// through an accessor positioned by the caller and returns 0 on success,
// 1 when the data ends early or a read fails, -1 when the content is refused.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"

#include <cstdint>

class FileAccessor;

namespace ArchiveStorageHeader
{
    enum HeaderFlags : uint32_t
    {
        kArchiveCompressionTypeMask = 0x3F,
        kArchiveBlocksAndDirectoryInfoCombined = 0x40,
        kArchiveBlocksInfoAtTheEnd = 0x80,
        kArchiveOldWebPluginCompatibility = 0x100,
    };
    enum StorageBlockFlags : uint16_t
    {
        kStorageBlockCompressionTypeMask = 0x3F,
        kStorageBlockStreamed = 0x40,
    };
    enum NodeFlags : uint32_t
    {
        kNodeDirectory = 1,
        kNodeSerializedFile = 4,
    };

    extern const char* const kSignature;        // "VorlaFS"
    extern const char* const kSignatureWeb;     // "VorlaWeb"
    extern const char* const kSignatureRaw;     // "VorlaRaw"
    extern const char* const kSignatureArchive; // "VorlaArchive"

    struct Header
    {
        core::string signature;
        uint32_t version;
        core::string engineVersion;
        core::string engineRevision;
        uint64_t size;
        uint32_t compressedBlocksInfoSize;
        uint32_t uncompressedBlocksInfoSize;
        uint32_t flags;

        Header();
        // Bytes from the archive's start to the end of the current-form header.
        uint64_t GetHeaderSize() const;
    };

    struct StorageBlock
    {
        uint32_t uncompressedSize;
        uint32_t compressedSize;
        uint16_t flags;
    };

    struct BlocksInfo
    {
        uint8_t hash[16];
        dynamic_array<StorageBlock> blocks;
    };

    struct Node
    {
        uint64_t offset;
        uint64_t size;
        uint32_t flags;
        core::string path;
    };

    struct DirectoryInfo
    {
        dynamic_array<Node> nodes;
    };

    int ReadHeaderSignature(FileAccessor& file, Header& header);
    int ReadHeader(FileAccessor& file, Header& header);
    int ReadBlocksInfo(FileAccessor& file, const Header& header, BlocksInfo& blocks);
    int ReadDirectoryInfo(FileAccessor& file, const Header& header, DirectoryInfo& directory);
    bool CanReadAll(const Header& header);
    int ReadAll(FileAccessor& file, Header& header, BlocksInfo& blocks, DirectoryInfo& directory);
    bool CanReadHeaderAndBlocksInfo(const Header& header);
    // The legacy streamed header ("VorlaWeb", "VorlaRaw"): fills the header and one block.
    int ReadHeaderAndBlocksInfo(FileAccessor& file, Header& header, BlocksInfo& blocks);
    // -1 (all bits) when it cannot be located.
    uint64_t GetBlocksInfoOffset(const Header& header);
    uint64_t GetDataOffset(const Header& header);
}
