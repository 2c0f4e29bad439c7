#pragma once
// Reads byte ranges of an archive's uncompressed data, decoding the blocks a
// range touches. Decoded blocks stay in a per-archive cache while the storage
// is in use, so neighbouring and concurrent reads of one block decode it once.
// Any thread: the storage mutex serialises file access, the cache mutex the
// block list; whole blocks are shared, a streamed block has one reader at a time.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ThreadSharedObject.h"
#include "Runtime/Utilities/Compression.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageHeader.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/IFile.h"

#include <atomic>

class MemoryFile;

class ArchiveStorageReader : public ThreadSharedObject<ArchiveStorageReader>
{
public:
    enum CacheResult
    {
        kCacheBlockFilled = 0,
        kCacheBlockNoMoreData = 1,
        kCacheBlockDecodeFailed = -1,
        kCacheBlockReadFailed = -2,
    };

    struct CachedBlock
    {
        uint32_t blockIndex = ~0u; // all bits: unassigned
        uint32_t windowStart = 0;
        dynamic_array<uint8_t> data{kMemFile};
        std::atomic<uint32_t> users{0};
        std::atomic<uint32_t> busy{0};
        uint32_t stamp = 0;
        void* streamState = nullptr;
        CompressionType streamType = kCompressionNone;
        dynamic_array<uint8_t> input{kMemFile};
        uint32_t inputPosition = 0;
        uint32_t inputEnd = 0;
    };

    // A compressed block or blocks-info record may decode to at most this many
    // times its stored size, or kMinDecodeCap bytes when that is more.
    static constexpr uint64_t kMaxDecodeExpansion = 256;
    static constexpr uint64_t kMinDecodeCap = 1 << 20;
    static uint64_t MaxDecodedSize(uint64_t compressedSize);

    explicit ArchiveStorageReader(MemLabelId label);
    ~ArchiveStorageReader() override;

    // 0 on success; -1 when the file cannot be opened; else the header result (1 or -1).
    // On success the file stays open until the caller's MakeStorageUnused.
    int Initialize(const char* path, uint64_t baseOffset);
    int Initialize(const FileEntryData& entry, uint64_t baseOffset, bool fileBacked);

    // Uncompressed bytes; fails for an offset at or past the end of the data.
    bool Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* read);

    bool MakeStorageUsed();
    void MakeStorageUnused();

    const ArchiveStorageHeader::Header& GetHeader() const { return m_Header; }
    const ArchiveStorageHeader::BlocksInfo& GetBlocksInfo() const { return m_BlocksInfo; }
    const ArchiveStorageHeader::DirectoryInfo& GetDirectoryInfo() const { return m_Directory; }
    bool IsDirectoryRead() const { return m_DirectoryRead.load(); }
    const core::string& GetKeyPrefix() const { return m_KeyPrefix; }
    void SetKeyPrefix(const char* prefix) { m_KeyPrefix = prefix ? prefix : ""; }
    const core::string& GetFolderPath() const { return m_FolderPath; }
    void SetFolderPath(const core::string& path) { m_FolderPath = path; }
    const char* GetArchivePath() const { return m_ArchiveEntry.m_Path; }
    uint64_t GetUncompressedSize() const { return m_UncompressedOffsets.empty() ? 0 : m_UncompressedOffsets.back(); }

    // For tests and profiling: cached blocks now held, whole blocks decoded so far.
    size_t GetCachedBlockCount();
    uint32_t GetBlockDecodeCount() const { return m_BlockDecodeCount.load(); }

private:
    int ReadHeader(uint64_t baseOffset);
    // Bytes of the file from the archive's start.
    uint64_t ArchiveLength(uint64_t baseOffset);
    // 1 when stored blocks end past the file, -1 when a block claims too many decoded bytes.
    int CheckBlocks();
    int ReadBlocksAndDirectory(FileAccessor& file);
    bool TryReadDirectoryInfoFromFile(IFile* file);
    void TryToReadDirectoryFromBlockData(uint64_t offset, const void* data, uint64_t size);
    bool ReadBlock(uint32_t block, uint32_t offsetInBlock, uint32_t length, uint8_t* buffer, uint32_t* count);
    bool ReadFromStorage(uint64_t offset, uint64_t size, void* buffer, uint64_t* count);
    // A local archive file is mapped read-only while the storage is in use, so
    // that stored bytes are decoded where they lie instead of being read first.
    void MapArchiveFile();
    void UnmapArchiveFile();
    // Stored bytes [offset, offset + size) of the data area in the mapping;
    // null when the file is not mapped or the range is not whole there.
    const uint8_t* MappedStoredBytes(uint64_t offset, uint64_t size) const;
    CachedBlock* AcquireCachedBlock(uint32_t block, uint32_t offsetInBlock);
    // Null with *raced set when another reader already holds the whole block: ask again.
    CachedBlock* AcquireAndPrefillUnusedBlock(uint32_t block, int* result, bool* raced);
    int FillChunkCachedBlock(CachedBlock& cached);
    int FillStreamCachedBlock(CachedBlock& cached);
    void ReinitCachedBlock(CachedBlock& cached, uint32_t block);
    void ReleaseCachedBlock(CachedBlock& cached);
    void DestroyCachedBlock(CachedBlock* cached);
    void DestroyAllCachedBlocks();
    IDecompressor* GetDecompressor(CompressionType type);
    const ArchiveStorageHeader::StorageBlock& Block(uint32_t index) const { return m_BlocksInfo.blocks[index]; }

    ArchiveStorageHeader::Header m_Header;
    ArchiveStorageHeader::BlocksInfo m_BlocksInfo;
    ArchiveStorageHeader::DirectoryInfo m_Directory;
    dynamic_array<uint64_t> m_UncompressedOffsets;
    dynamic_array<uint64_t> m_CompressedOffsets;
    std::atomic<bool> m_DirectoryRead;
    MemoryFile* m_DirectoryAccumulation;
    FileSystemEntry m_ArchiveEntry;
    FileAccessor m_File;
    const uint8_t* m_Mapping;
    uint64_t m_MappingSize;
    bool m_FileBacked;
    uint64_t m_DataOffset;
    int m_UseCount;
    Mutex m_StorageMutex;
    core::string m_KeyPrefix;
    core::string m_FolderPath;
    bool m_SkipLength;
    dynamic_array<CachedBlock*> m_CachedBlocks;
    Mutex m_CacheMutex;
    uint32_t m_NextStamp;
    IDecompressor* m_Decompressors[5];
    Mutex m_DecompressorMutex;
    std::atomic<uint32_t> m_BlockDecodeCount;
};
