/*
 * Turns ranges of an archive's uncompressed data into bytes, decoding blocks on demand. Initialize
 * opens the file, parses its tables and builds running offsets; a read then finds the block by
 * binary search and either copies stored bytes or goes through a cache of decoded blocks. Whole
 * blocks are decoded once and shared by readers, while streamed blocks are decoded forward through
 * a sliding window owned by one reader at a time. The storage mutex guards the file, mapping and
 * late directory parsing, the cache mutex guards the block list, and blocks are filled with the
 * cache mutex released.
 */
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/CompressionLzma.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ArchiveStorageHeader;

namespace
{
// Bounds both the decoded window and each piece of compressed input of a streamed block.
constexpr uint32_t kStreamWindowSize = 65536;
constexpr size_t kStackHeaderBufferSize = 1999;

// Whether [offset, offset + size) lies inside the first length bytes.
bool RangeFits(uint64_t offset, uint64_t size, uint64_t length)
{
    // Subtracting avoids a sum that could wrap: offset 10 with size 2^64 - 5 would add up to 5 and
    // seem to fit in 100 bytes, whereas 100 - 10 = 90 rejects it.
    return offset <= length && size <= length - offset;
}

CompressionType BlockType(const StorageBlock& block)
{
    return static_cast<CompressionType>(block.flags & kStorageBlockCompressionTypeMask);
}

bool IsStreamed(const StorageBlock& block)
{
    return (block.flags & kStorageBlockStreamed) != 0;
}
}

ArchiveStorageReader::ArchiveStorageReader(MemLabelId label)
    : ThreadSharedObject<ArchiveStorageReader>(label), m_UncompressedOffsets(label), m_CompressedOffsets(label),
      m_DirectoryRead(false), m_DirectoryAccumulation(nullptr), m_Mapping(nullptr), m_MappingSize(0), m_FileBacked(true),
      m_DataOffset(0), m_UseCount(0),
      m_KeyPrefix(label), m_FolderPath(label), m_SkipLength(false), m_CachedBlocks(label), m_NextStamp(0),
      m_Decompressors{}, m_BlockDecodeCount(0)
{
}

ArchiveStorageReader::~ArchiveStorageReader()
{
    if (m_DirectoryAccumulation)
        VORLA_DELETE(m_DirectoryAccumulation, kMemFile);
    // Must come before the decompressors go, since a cached block's stream state is released by
    // the decompressor that made it.
    DestroyAllCachedBlocks();
    for (IDecompressor*& decompressor : m_Decompressors)
        if (decompressor)
            VORLA_DELETE(decompressor, kMemFile);
    UnmapArchiveFile();
    m_File.Close();
}

// Block flags can hold types up to 63, so anything outside 1 to 4 gives null, which callers treat
// as a decode failure. Decompressors are created on first use and kept until the destructor, so
// the pointer may be used after the lock is gone.
IDecompressor* ArchiveStorageReader::GetDecompressor(CompressionType type)
{
    if (type <= kCompressionNone || type > 4)
        return nullptr;
    Mutex::AutoLock lock(m_DecompressorMutex);
    if (m_Decompressors[type] == nullptr)
        m_Decompressors[type] = CreateDecompressor(type, kMemFile);
    return m_Decompressors[type];
}

// ---- opening ----

int ArchiveStorageReader::Initialize(const char* path, uint64_t baseOffset)
{
    FileSystemEntry entry(path);
    return Initialize(entry, baseOffset, true);
}

int ArchiveStorageReader::Initialize(const FileEntryData& entry, uint64_t baseOffset, bool fileBacked)
{
    static_cast<FileEntryData&>(m_ArchiveEntry) = entry;
    m_FileBacked = fileBacked;
    if (!MakeStorageUsed())
        return -1;
    int result = ReadHeader(baseOffset);
    if (result != 0)
    {
        // Only -1, refused content, sets the error string here; a result of 1 for data that ends
        // early is returned without it.
        if (result == -1)
            ErrorString(Format("Unable to read header from archive file: %s", m_ArchiveEntry.m_Path).c_str());
        MakeStorageUnused();
        return result;
    }
    const size_t count = m_BlocksInfo.blocks.size();
    // One entry more than there are blocks, so the last one is the total size. Blocks of 100 and
    // 150 bytes give 0, 100, 250, the table Read searches. The sums are taken after ReadHeader,
    // which may have shortened the first block.
    m_UncompressedOffsets.resize_uninitialized(count + 1);
    m_CompressedOffsets.resize_uninitialized(count + 1);
    m_UncompressedOffsets[0] = 0;
    m_CompressedOffsets[0] = 0;
    for (size_t i = 0; i < count; ++i)
    {
        m_UncompressedOffsets[i + 1] = m_UncompressedOffsets[i] + m_BlocksInfo.blocks[i].uncompressedSize;
        m_CompressedOffsets[i + 1] = m_CompressedOffsets[i] + m_BlocksInfo.blocks[i].compressedSize;
    }
    return 0;
}

bool ArchiveStorageReader::MakeStorageUsed()
{
    Mutex::AutoLock lock(m_StorageMutex);
    // The call that raises the count from 0 opens and maps the file; calls made while it is in use
    // just add to the count.
    if (m_UseCount++ == 0)
    {
        if (!m_File.Open(m_ArchiveEntry, kFilePermissionRead))
        {
            ErrorString(Format("Unable to open archive file: %s", m_ArchiveEntry.m_Path).c_str());
            return false;
        }
        MapArchiveFile();
    }
    return true;
}

void ArchiveStorageReader::MakeStorageUnused()
{
    // Storage that is not file-backed stays open until the destructor.
    if (!m_FileBacked)
        return;
    Mutex::AutoLock lock(m_StorageMutex);
    if (m_UseCount > 0 && --m_UseCount == 0)
    {
        UnmapArchiveFile();
        m_File.Close();
        // Cached blocks go with the last user, so the next one starts with an empty cache. This
        // takes the cache mutex while holding the storage mutex; code that holds the cache mutex
        // must therefore not wait for the storage mutex.
        DestroyAllCachedBlocks();
    }
}

// Only files the local file system opened are mapped (the entry's handler may
// be a chain in front of it); any other handler (memory files, archives inside
// archives) is read through the accessor, as is a file that cannot be mapped.
void ArchiveStorageReader::MapArchiveFile()
{
    const FileEntryData& opened = m_File.Entry();
    if (m_Mapping != nullptr || dynamic_cast<LocalFileSystemHandler*>(opened.m_AccessorHandler) == nullptr)
        return;
    int fd;
    // A signal can interrupt open before it completes, in which case it is simply tried again.
    do
        fd = ::open(opened.m_Path, O_RDONLY | O_CLOEXEC);
    while (fd == -1 && errno == EINTR);
    if (fd == -1)
        return;
    struct stat info;
    // An empty file cannot be mapped, as mmap rejects length 0. Failure here is not an error: the
    // mapping stays null and reads use the accessor.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0)
    {
        // The mapping outlives the descriptor, which is why the descriptor can be closed right
        // after.
        void* mapping = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (mapping != MAP_FAILED)
        {
            m_Mapping = static_cast<const uint8_t*>(mapping);
            m_MappingSize = uint64_t(info.st_size);
        }
    }
    ::close(fd);
}

void ArchiveStorageReader::UnmapArchiveFile()
{
    if (m_Mapping == nullptr)
        return;
    ::munmap(const_cast<uint8_t*>(m_Mapping), size_t(m_MappingSize));
    m_Mapping = nullptr;
    m_MappingSize = 0;
}

// Gives a direct view of stored bytes to spare a copy, or null when the caller must use
// ReadFromStorage. The view is used without the storage mutex, so the storage has to remain in use
// until the caller is done with it.
const uint8_t* ArchiveStorageReader::MappedStoredBytes(uint64_t offset, uint64_t size) const
{
    // With the skipped length the stored bytes are not one run of the file:
    // ReadFromStorage puts them together.
    if (m_Mapping == nullptr || m_SkipLength)
        return nullptr;
    uint64_t position = m_DataOffset + offset;
    return RangeFits(position, size, m_MappingSize) ? m_Mapping + position : nullptr;
}

int ArchiveStorageReader::ReadHeader(uint64_t baseOffset)
{
    if (!m_File.Seek(static_cast<int64_t>(baseOffset), kFileOriginBegin))
        return -1;
    // Any signature failure becomes -1, so even a file too short to hold a signature is reported
    // as an unreadable header.
    if (ReadHeaderSignature(m_File, m_Header) != 0)
        return -1;

    // Asked first because the raw form also passes the next test, which would leave its directory
    // unread.
    if (CanReadAll(m_Header))
    {
        int result = ReadAll(m_File, m_Header, m_BlocksInfo, m_Directory);
        if (result != 0)
            return result;
        m_DirectoryRead = true;
    }
    else if (CanReadHeaderAndBlocksInfo(m_Header))
    {
        int result = ReadHeaderAndBlocksInfo(m_File, m_Header, m_BlocksInfo);
        if (result != 0)
            return result;
    }
    else
    {
        int result = ArchiveStorageHeader::ReadHeader(m_File, m_Header);
        if (result != 0)
            return result;
        // The offset counts from the archive's start, so it is checked against the archive's
        // length and not the file's, then moved by baseOffset for the seek.
        uint64_t blocksInfoOffset = GetBlocksInfoOffset(m_Header);
        if (blocksInfoOffset == ~uint64_t(0) ||
            !RangeFits(blocksInfoOffset, m_Header.compressedBlocksInfoSize, ArchiveLength(baseOffset)) ||
            !m_File.Seek(static_cast<int64_t>(baseOffset + blocksInfoOffset), kFileOriginBegin))
            return 1;
        CompressionType type = static_cast<CompressionType>(m_Header.flags & kArchiveCompressionTypeMask);
        // Checked before any buffer is allocated, because the claimed size decides how much memory
        // is requested below.
        if (type != kCompressionNone &&
            m_Header.uncompressedBlocksInfoSize > MaxDecodedSize(m_Header.compressedBlocksInfoSize))
            return -1;
        if (type == kCompressionNone)
        {
            result = ReadBlocksAndDirectory(m_File);
        }
        else
        {
            IDecompressor* decompressor = CreateDecompressor(type, kMemTempAlloc);
            if (decompressor == nullptr)
                return -1;
            const size_t compressedSize = m_Header.compressedBlocksInfoSize;
            const size_t uncompressedSize = m_Header.uncompressedBlocksInfoSize;
            uint8_t stackBuffer[2 * kStackHeaderBufferSize];
            // Both sizes must fit in half of the stack buffer: 1999 and 1999 do, while 2000 in
            // either one sends both buffers to the heap.
            const bool onStack = compressedSize <= kStackHeaderBufferSize && uncompressedSize <= kStackHeaderBufferSize;
            uint8_t* compressed = onStack ? stackBuffer : static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, compressedSize + 1));
            uint8_t* uncompressed = onStack ? stackBuffer + kStackHeaderBufferSize
                                            : static_cast<uint8_t*>(VORLA_MALLOC(kMemTempAlloc, uncompressedSize + 1));
            uint64_t read = 0;
            // Passed by address, so they can come back changed. A decoded size other than the
            // claimed one fails, since the tables would then be incomplete.
            size_t sourceSize = compressedSize;
            size_t destinationSize = uncompressedSize;
            if (!m_File.Read(compressedSize, compressed, &read) || read != compressedSize ||
                !decompressor->DecompressMemory(compressed, &sourceSize, uncompressed, &destinationSize) ||
                destinationSize != uncompressedSize)
            {
                result = 1;
            }
            else
            {
                FileEntryData memoryEntry =
                    MemoryFile::CreateFileSystemEntry(kMemTempAlloc, kFilePermissionRead, uncompressed, uncompressedSize, false);
                FileAccessor memory;
                memory.Open(memoryEntry, kFilePermissionRead);
                result = ReadBlocksAndDirectory(memory);
                // The memory file reads from the uncompressed buffer, so it is closed before that
                // buffer is freed.
                memory.Close();
            }
            if (!onStack)
            {
                VORLA_FREE(kMemTempAlloc, compressed);
                VORLA_FREE(kMemTempAlloc, uncompressed);
            }
            VORLA_DELETE(decompressor, kMemTempAlloc);
        }
        if (result != 0)
            return result;
    }

    m_DataOffset = baseOffset + GetDataOffset(m_Header);
    if (!m_File.Seek(static_cast<int64_t>(m_DataOffset), kFileOriginBegin))
        return 1;
    // The web form's stored stream has 5 property bytes, then 8 length bytes, then the payload.
    // The length bytes are hidden from the decoder, so a block of 1000 stored bytes counts as 992
    // and ReadFromStorage skips the gap.
    if (m_Header.signature == kSignatureWeb && !m_BlocksInfo.blocks.empty() && m_BlocksInfo.blocks[0].compressedSize > 8)
    {
        m_SkipLength = true;
        m_BlocksInfo.blocks[0].compressedSize -= 8;
    }
    return CheckBlocks();
}

// A base at or past the end gives 0 instead of wrapping: file size 1000 gives 700 for base 300 and
// 0 for base 1200.
uint64_t ArchiveStorageReader::ArchiveLength(uint64_t baseOffset)
{
    uint64_t size = m_File.Size();
    return size > baseOffset ? size - baseOffset : 0;
}

uint64_t ArchiveStorageReader::MaxDecodedSize(uint64_t compressedSize)
{
    // The fixed minimum keeps very small inputs from getting a tiny limit. Callers widen 32-bit
    // sizes to 64 bits before the product is taken.
    return std::max<uint64_t>(compressedSize * kMaxDecodeExpansion, kMinDecodeCap);
}

int ArchiveStorageReader::CheckBlocks()
{
    // Every stored byte must lie in the file, and no whole block may claim more
    // decoded bytes than its stored bytes can yield: both are allocated as claimed.
    uint64_t stored = m_SkipLength ? 8 : 0;
    for (const StorageBlock& block : m_BlocksInfo.blocks)
    {
        stored += block.compressedSize;
        // Streamed blocks are exempt, as they are decoded one window at a time and never allocated
        // at their full size.
        if (BlockType(block) != kCompressionNone && !IsStreamed(block) &&
            block.uncompressedSize > MaxDecodedSize(block.compressedSize))
            return -1;
    }
    return RangeFits(m_DataOffset, stored, m_File.Size()) ? 0 : 1;
}

int ArchiveStorageReader::ReadBlocksAndDirectory(FileAccessor& file)
{
    int result = ReadBlocksInfo(file, m_Header, m_BlocksInfo);
    // The directory follows the block records in the same buffer, so it must be read next from the
    // same position.
    if (result == 0 && (m_Header.flags & kArchiveBlocksAndDirectoryInfoCombined))
        result = ReadDirectoryInfo(file, m_Header, m_Directory);
    if (result == 0)
        m_DirectoryRead = true;
    return result;
}

// ---- legacy directory from decoded data ----

bool ArchiveStorageReader::TryReadDirectoryInfoFromFile(IFile* file)
{
    // Parses into a local directory first, so an attempt on incomplete data leaves the member as
    // it was.
    FileEntryData entry = IFileAdapter::CreateFileSystemEntry(kMemTempAlloc, file, false);
    FileAccessor accessor;
    accessor.Open(entry, kFilePermissionRead);
    accessor.Seek(0, kFileOriginBegin);
    DirectoryInfo directory;
    bool ok = ReadDirectoryInfo(accessor, m_Header, directory) == 0;
    accessor.Close();
    if (ok)
        m_Directory = directory;
    return ok;
}

// A web archive's directory lies at the start of its decoded data, so it is picked up from what
// callers happen to read. Each call retries until parsing succeeds. Parsing works on memory alone
// and so does not ask for the storage mutex again.
void ArchiveStorageReader::TryToReadDirectoryFromBlockData(uint64_t offset, const void* data, uint64_t size)
{
    // Readers on several threads may all arrive here; one parses at a time.
    Mutex::AutoLock lock(m_StorageMutex);
    if (m_DirectoryRead)
        return;
    bool ok = false;
    // The first read from offset 0 often needs no copy: the caller's own buffer is tried before
    // anything is accumulated.
    if (offset == 0 && m_DirectoryAccumulation == nullptr)
    {
        SingleBlockMemoryFileData* view =
            VORLA_NEW(SingleBlockMemoryFileData, kMemTempAlloc)(kMemTempAlloc, const_cast<void*>(data), size, false);
        MemoryFile file(kMemTempAlloc, view, kFilePermissionRead);
        view->Release();
        ok = TryReadDirectoryInfoFromFile(&file);
    }
    if (!ok)
    {
        if (m_DirectoryAccumulation == nullptr)
            m_DirectoryAccumulation = VORLA_NEW(MemoryFile, kMemFile)(kMemFile, nullptr, kFilePermissionReadWrite);
        // With 100 bytes accumulated, a read at 100 extends the run, one at 50 is ignored, and one
        // at 500 is not appended since it would leave a gap.
        if (offset >= m_DirectoryAccumulation->Size())
        {
            // Only bytes that continue the accumulated run keep it contiguous.
            if (offset == m_DirectoryAccumulation->Size())
            {
                uint64_t written = 0;
                m_DirectoryAccumulation->Write(offset, size, data, &written);
            }
            ok = TryReadDirectoryInfoFromFile(m_DirectoryAccumulation);
        }
    }
    if (ok)
    {
        m_DirectoryRead = true;
        if (m_DirectoryAccumulation)
            VORLA_DELETE(m_DirectoryAccumulation, kMemFile);
    }
}

// ---- reading ----

bool ArchiveStorageReader::Read(uint64_t offset, uint64_t size, void* buffer, uint64_t* read)
{
    if (read)
        *read = 0;
    // Empty until Initialize has succeeded, so a reader that is not ready fails here.
    if (m_UncompressedOffsets.empty())
        return false;
    const uint32_t blockCount = static_cast<uint32_t>(m_BlocksInfo.blocks.size());
    // Finds the first block start beyond offset and steps back one. With starts 0, 100, 250,
    // offset 100 gives block 1; offset 250 gives 2, which equals the block count, so a read
    // starting exactly at the end fails rather than returning 0 bytes.
    auto it = std::upper_bound(m_UncompressedOffsets.begin(), m_UncompressedOffsets.end(), offset);
    uint32_t block = static_cast<uint32_t>(it - m_UncompressedOffsets.begin()) - 1;
    if (it == m_UncompressedOffsets.begin() || block >= blockCount)
        return false;

    // One call delivers less than 4 GiB, so larger requests come back short and the caller must
    // look at the count.
    uint32_t wanted = static_cast<uint32_t>(std::min<uint64_t>(size, 0xFFFFFFFFu));
    uint32_t total = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t offsetInBlock = offset - m_UncompressedOffsets[block];
    while (total < wanted && block < blockCount)
    {
        uint64_t left = Block(block).uncompressedSize - offsetInBlock;
        uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(wanted - total, left));
        uint32_t count = 0;
        if (!ReadBlock(block, static_cast<uint32_t>(offsetInBlock), length, out + total, &count))
            return false;
        // A block that yields nothing ends the read, and what was gathered before it is still
        // reported as success.
        if (count == 0)
            break;
        total += count;
        ++block;
        offsetInBlock = 0;
    }
    if (total > 0 && !m_DirectoryRead)
        TryToReadDirectoryFromBlockData(offset, buffer, total);
    if (read)
        *read = total;
    return true;
}

// Reads from a single block. Uncompressed blocks bypass the cache; for the others a cached copy is
// looked up first and one is filled if none fits.
bool ArchiveStorageReader::ReadBlock(uint32_t block, uint32_t offsetInBlock, uint32_t length, uint8_t* buffer,
                                     uint32_t* count)
{
    *count = 0;
    const StorageBlock& info = Block(block);
    if (BlockType(info) == kCompressionNone)
    {
        uint64_t read = 0;
        bool ok = ReadFromStorage(m_CompressedOffsets[block] + offsetInBlock, length, buffer, &read);
        *count = static_cast<uint32_t>(read);
        return ok;
    }

    CachedBlock* cached = nullptr;
    int result = kCacheBlockFilled;
    // Between the failed lookup and the fill, another thread may have added the same whole block.
    // The fill then reports a race and the lookup is tried again, so a whole block is not decoded
    // twice side by side.
    for (;;)
    {
        cached = AcquireCachedBlock(block, offsetInBlock);
        if (cached)
            break;
        bool raced = false;
        cached = AcquireAndPrefillUnusedBlock(block, &result, &raced);
        if (cached || !raced)
            break;
    }
    if (cached == nullptr)
        return result >= 0;

    const bool streamed = IsStreamed(info);
    uint32_t position = offsetInBlock;
    uint32_t copied = 0;
    while (copied < length)
    {
        // The end is computed anew on each pass, because a refill below moves the window.
        uint32_t windowEnd = cached->windowStart + static_cast<uint32_t>(cached->data.size());
        if (position >= cached->windowStart && position < windowEnd)
        {
            uint32_t piece = std::min(length - copied, windowEnd - position);
            std::memcpy(buffer + copied, cached->data.data() + (position - cached->windowStart), piece);
            copied += piece;
            position += piece;
            continue;
        }
        // A whole block has no further window, and a stream cannot run backwards or continue after
        // a failed fill, so copying stops here.
        if (!streamed || position < cached->windowStart || result != kCacheBlockFilled)
            break;
        // Windows that end before the requested position are decoded and dropped. Starting at
        // 200000 in a fresh streamed block decodes three full windows, 196608 bytes, before the
        // fourth one serves the request.
        result = FillStreamCachedBlock(*cached);
        if (cached->data.empty())
            break;
    }
    ReleaseCachedBlock(*cached);
    *count = copied;
    return result >= 0;
}

bool ArchiveStorageReader::ReadFromStorage(uint64_t offset, uint64_t size, void* buffer, uint64_t* count)
{
    // The accessor and the mapping are shared by readers and torn down under this mutex, so the
    // copy has to happen inside it.
    Mutex::AutoLock lock(m_StorageMutex);
    *count = 0;
    uint8_t* out = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < size)
    {
        // Offsets count from the start of the block data as the decoder sees it; filePosition is
        // the matching place in the file.
        uint64_t at = offset + done;
        uint64_t piece = size - done;
        uint64_t filePosition = at;
        if (m_SkipLength)
        {
            // The 8 length bytes after the 5 property bytes never appear.
            if (at < 5)
                piece = std::min<uint64_t>(piece, 5 - at);
            else
                filePosition += 8;
        }
        uint64_t read = 0;
        bool ok;
        if (m_Mapping != nullptr)
        {
            // The end of the file ends the read, as the accessor's would.
            uint64_t position = m_DataOffset + filePosition;
            // A position past the end must give 0 here, because the subtraction would wrap.
            read = position < m_MappingSize ? std::min(piece, m_MappingSize - position) : 0;
            std::memcpy(out + done, m_Mapping + position, size_t(read));
            ok = read != 0;
        }
        else
        {
            ok = m_File.Read(m_DataOffset + filePosition, piece, out + done, &read);
        }
        // Running out of data after some bytes is success with a short count; failing before the
        // first byte is failure.
        if (!ok || read == 0)
        {
            *count = done;
            return done != 0;
        }
        done += read;
    }
    *count = done;
    return true;
}

// ---- block cache ----

size_t ArchiveStorageReader::GetCachedBlockCount()
{
    Mutex::AutoLock lock(m_CacheMutex);
    return m_CachedBlocks.size();
}

// Returns a block already marked as used, or null when there is none to share. The two kinds
// differ: a whole block can serve many readers at once, while a streamed one must be claimed
// exclusively because reading moves its window.
ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireCachedBlock(uint32_t block, uint32_t offsetInBlock)
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (size_t i = 0; i < m_CachedBlocks.size(); ++i)
    {
        CachedBlock* cached = m_CachedBlocks[i];
        if (cached->blockIndex != block)
            continue;
        if (!IsStreamed(Block(block)))
        {
            // Counted as a user before the mutex is released, so the block cannot be picked for
            // other contents during the wait.
            cached->users.fetch_add(1);
            m_CacheMutex.Unlock();
            // Another thread may still be filling the block. The mutex is released meanwhile,
            // since a failed fill needs it to report itself.
            while (cached->busy.load() != 0)
                Thread::Sleep(0.01);
            m_CacheMutex.Lock();
            // A failed fill clears the index, so the waiter gives up its claim and the caller
            // starts over.
            if (cached->blockIndex != block)
            {
                cached->users.fetch_sub(1);
                return nullptr;
            }
            cached->stamp = ++m_NextStamp;
            return cached;
        }
        uint32_t windowEnd = cached->windowStart + static_cast<uint32_t>(cached->data.size());
        // A position equal to the window's end is accepted, as the next fill continues exactly
        // there. Anything further ahead or behind needs another cached copy.
        if (offsetInBlock < cached->windowStart || offsetInBlock > windowEnd)
            continue;
        uint32_t expected = 0;
        // If another reader holds this stream, the search goes on; several copies of one streamed
        // block may exist at different positions.
        if (!cached->busy.compare_exchange_strong(expected, 1))
            continue;
        cached->users.fetch_add(1);
        cached->stamp = ++m_NextStamp;
        return cached;
    }
    return nullptr;
}

ArchiveStorageReader::CachedBlock* ArchiveStorageReader::AcquireAndPrefillUnusedBlock(uint32_t block, int* result,
                                                                                     bool* raced)
{
    const bool streamed = IsStreamed(Block(block));
    CachedBlock* chosen = nullptr;
    {
        Mutex::AutoLock lock(m_CacheMutex);
        // Repeats the lookup under the mutex that also covers the insertion below, which closes
        // the gap since AcquireCachedBlock. Streamed blocks skip it because duplicates are
        // allowed.
        if (!streamed)
        {
            for (size_t i = 0; i < m_CachedBlocks.size(); ++i)
                if (m_CachedBlocks[i]->blockIndex == block)
                {
                    *raced = true;
                    return nullptr;
                }
        }
        for (size_t i = 0; i < m_CachedBlocks.size(); ++i)
        {
            CachedBlock* cached = m_CachedBlocks[i];
            if (cached->busy.load() != 0 || cached->users.load() != 0)
                continue;
            // The lowest stamp marks the block least recently acquired, and that one is reused.
            if (chosen == nullptr || cached->stamp < chosen->stamp)
                chosen = cached;
        }
        // With each block in use the cache grows by one instead of waiting.
        if (chosen == nullptr)
        {
            chosen = VORLA_NEW(CachedBlock, kMemFile)();
            m_CachedBlocks.push_back(chosen);
        }
        // Set before the mutex is released, so a thread that finds the new index waits for the
        // data. The fill itself runs without the cache mutex, which keeps other blocks available
        // and avoids taking the storage mutex while holding it.
        chosen->busy.store(1);
        ReinitCachedBlock(*chosen, block);
        chosen->users.store(1);
    }

    *result = streamed ? FillStreamCachedBlock(*chosen) : FillChunkCachedBlock(*chosen);
    // A stream that ran short is still handed out, since the bytes it did produce can be copied; a
    // whole block is usable only when complete.
    if (*result == kCacheBlockFilled || (streamed && *result == kCacheBlockNoMoreData))
    {
        // Clearing busy releases the waiters. A streamed block stays busy until its reader lets go
        // of it.
        if (!streamed)
            chosen->busy.store(0);
        return chosen;
    }
    Mutex::AutoLock lock(m_CacheMutex);
    // The index is invalidated before busy is cleared, so that waiters see the failure when they
    // wake.
    chosen->blockIndex = ~0u;
    // Subtracts one instead of storing 0, because waiters may have added themselves in the
    // meantime.
    chosen->users.fetch_sub(1);
    chosen->busy.store(0);
    return nullptr;
}

void ArchiveStorageReader::ReinitCachedBlock(CachedBlock& cached, uint32_t block)
{
    const bool valid = block != ~0u;
    const bool streamed = valid && IsStreamed(Block(block));
    const CompressionType type = valid ? BlockType(Block(block)) : kCompressionNone;
    // Stream state belongs to one compression type. It is released through the old type's
    // decompressor before the type is overwritten, and kept when the new block is streamed with
    // the same type.
    if (cached.streamState && (!streamed || type != cached.streamType))
    {
        if (IDecompressor* decompressor = GetDecompressor(cached.streamType))
            decompressor->DecompressStreamDeinit(cached.streamState);
        cached.streamState = nullptr;
        cached.streamType = kCompressionNone;
    }
    cached.blockIndex = block;
    cached.windowStart = 0;
    // Empties the arrays but keeps their memory for the next block.
    cached.data.clear_dealloc_none();
    cached.input.clear_dealloc_none();
    cached.inputPosition = 0;
    cached.inputEnd = 0;
    if (streamed && type != kCompressionNone)
    {
        // Without a decompressor the state stays null, and FillStreamCachedBlock reports that as a
        // decode failure.
        if (IDecompressor* decompressor = GetDecompressor(type))
        {
            decompressor->DecompressStreamInit(&cached.streamState);
            cached.streamType = type;
        }
    }
    cached.stamp = ++m_NextStamp;
}

int ArchiveStorageReader::FillChunkCachedBlock(CachedBlock& cached)
{
    const StorageBlock& info = Block(cached.blockIndex);
    cached.data.resize_uninitialized(info.uncompressedSize);
    uint64_t read = 0;
    // Equal sizes mean the block was stored as it is, whatever its type says, so the bytes are
    // read straight into place.
    if (info.compressedSize == info.uncompressedSize)
    {
        if (!ReadFromStorage(m_CompressedOffsets[cached.blockIndex], info.uncompressedSize, cached.data.data(), &read))
            return kCacheBlockReadFailed;
        if (read != info.uncompressedSize)
            return kCacheBlockNoMoreData;
    }
    else
    {
        // Decodes directly from the mapping when possible; otherwise the stored bytes are first
        // copied into the block's input buffer.
        const uint8_t* source = MappedStoredBytes(m_CompressedOffsets[cached.blockIndex], info.compressedSize);
        if (source == nullptr)
        {
            cached.input.resize_uninitialized(info.compressedSize);
            if (!ReadFromStorage(m_CompressedOffsets[cached.blockIndex], info.compressedSize, cached.input.data(), &read))
                return kCacheBlockReadFailed;
            if (read != info.compressedSize)
                return kCacheBlockNoMoreData;
            source = cached.input.data();
        }
        IDecompressor* decompressor = GetDecompressor(BlockType(info));
        size_t sourceSize = info.compressedSize;
        size_t destinationSize = info.uncompressedSize;
        m_BlockDecodeCount.fetch_add(1);
        // The decoded size must match exactly, because the offset table was built from the claimed
        // sizes.
        if (decompressor == nullptr ||
            !decompressor->DecompressMemory(source, &sourceSize, cached.data.data(), &destinationSize) ||
            destinationSize != info.uncompressedSize)
            return kCacheBlockDecodeFailed;
    }
    cached.windowStart = 0;
    return kCacheBlockFilled;
}

// Replaces the window with the next one and keeps the decoder state, so successive calls walk the
// block from start to end.
int ArchiveStorageReader::FillStreamCachedBlock(CachedBlock& cached)
{
    const StorageBlock& info = Block(cached.blockIndex);
    IDecompressor* decompressor = GetDecompressor(BlockType(info));
    cached.windowStart += static_cast<uint32_t>(cached.data.size());
    // The last window is shortened to the block: 150000 bytes decode as 65536, 65536 and 18928.
    const uint32_t windowLength = std::min(kStreamWindowSize, info.uncompressedSize - cached.windowStart);
    const bool windowEndsBlock = cached.windowStart + windowLength == info.uncompressedSize;
    cached.data.resize_uninitialized(windowLength);
    if (windowLength == 0)
        return kCacheBlockNoMoreData;

    int result = kCacheBlockFilled;
    uint32_t produced = 0;
    while (produced < windowLength)
    {
        // New input is fetched only after the old piece is used up. Leftover input stays for the
        // next window, as the decoder stops when the output is full.
        if (cached.inputPosition == cached.input.size() && cached.inputEnd < info.compressedSize)
        {
            uint32_t piece = std::min(kStreamWindowSize, info.compressedSize - cached.inputEnd);
            cached.input.resize_uninitialized(piece);
            uint64_t read = 0;
            if (!ReadFromStorage(m_CompressedOffsets[cached.blockIndex] + cached.inputEnd, piece, cached.input.data(), &read))
            {
                result = kCacheBlockReadFailed;
                cached.input.clear_dealloc_none();
                break;
            }
            // The read may be short, so the buffer is cut to what arrived and inputEnd advances by
            // that amount.
            cached.input.resize_uninitialized(static_cast<size_t>(read));
            // Applies to the block's first piece alone, since that one holds the 5 property bytes,
            // which must all be present. It works on the input copy, as the mapping is read-only.
            if (cached.inputEnd == 0 && BlockType(info) == kCompressionLzma && read >= 5)
                LimitLzmaStreamDictionary(cached.input.data(), info.uncompressedSize);
            cached.inputEnd += static_cast<uint32_t>(read);
            cached.inputPosition = 0;
        }
        const uint32_t unconsumed = static_cast<uint32_t>(cached.input.size()) - cached.inputPosition;
        // True once the stored bytes are fully fetched and this window reaches the block's end.
        // The decoder may then be called with no input left, to hand out what it still holds.
        const bool last = cached.inputEnd == info.compressedSize && windowEndsBlock;
        if (unconsumed == 0 && !last)
        {
            result = kCacheBlockNoMoreData;
            break;
        }
        size_t sourceSize = unconsumed;
        size_t destinationSize = windowLength - produced;
        if (decompressor == nullptr || cached.streamState == nullptr ||
            !decompressor->DecompressStream(cached.streamState, cached.input.data() + cached.inputPosition, &sourceSize,
                                            cached.data.data() + produced, &destinationSize, last))
        {
            result = kCacheBlockDecodeFailed;
            break;
        }
        // No progress on either side would repeat forever, so it ends the fill.
        if (sourceSize == 0 && destinationSize == 0)
        {
            result = kCacheBlockNoMoreData;
            break;
        }
        cached.inputPosition += static_cast<uint32_t>(sourceSize);
        produced += static_cast<uint32_t>(destinationSize);
    }
    // Keeps just the bytes that were produced, also after a failure. The next fill advances
    // windowStart by this size, so positions stay correct after a short window.
    cached.data.resize_uninitialized(produced);
    return produced == windowLength ? kCacheBlockFilled : result;
}

void ArchiveStorageReader::ReleaseCachedBlock(CachedBlock& cached)
{
    cached.users.fetch_sub(1);
    if (cached.blockIndex != ~0u && IsStreamed(Block(cached.blockIndex)))
        cached.busy.store(0);
}

void ArchiveStorageReader::DestroyCachedBlock(CachedBlock* cached)
{
    // Whole blocks have no stream state; for streamed ones it must be released before the block
    // that points to it is deleted.
    if (cached->streamState)
        if (IDecompressor* decompressor = GetDecompressor(cached->streamType))
            decompressor->DecompressStreamDeinit(cached->streamState);
    VORLA_DELETE(cached, kMemFile);
}

// Deletes blocks without looking at their user counts, so no read may be in progress when it is
// called.
void ArchiveStorageReader::DestroyAllCachedBlocks()
{
    Mutex::AutoLock lock(m_CacheMutex);
    for (size_t i = 0; i < m_CachedBlocks.size(); ++i)
        DestroyCachedBlock(m_CachedBlocks[i]);
    m_CachedBlocks.clear();
}
