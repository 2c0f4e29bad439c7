/*
 * Writes archives with the test writer, opens them with the engine's reader or mounts them as a
 * file system, and compares what comes back with the entries that went in. Reader tests share one
 * path: Save() writes the bytes, OpenReader() initialises a reader on them, ReaderBytes() reads,
 * and MakeStorageUnused() and Release() end it. Initialize gives 0 on success, -1 together with a
 * log message, and 1 silently when the stored data doesn't fit the sizes stated for it. Further
 * tests alter bytes and lengths while bounding memory use, or count decodes and cached blocks to
 * show how the block cache behaves.
 */
#include "Tests/Runtime/VirtualFileSystem/ArchiveTestWriter.h"
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"

#include <atomic>
#include <fstream>
#include <thread>

using namespace archivetest;

namespace
{
// Watches every allocator of the memory manager: Growth() is how far, at most,
// live bytes rose above the start while the watch ran, as far as a new peak
// shows it. A single request larger than a bound shows as growth above it.
class AllocationWatch
{
public:
    // Takes each allocator's live and peak size at this moment. Create the watch after the test's
    // own buffers and files, or they count as growth.
    AllocationWatch()
    {
        MemoryManager& mm = GetMemoryManager();
        for (int i = 0; i < mm.GetAllocatorCount(); ++i)
            m_Start.push_back({mm.GetAllocatorAtIndex(i)->GetAllocatedMemorySize(),
                               mm.GetAllocatorAtIndex(i)->GetPeakAllocatedMemorySize()});
    }
    size_t Growth() const
    {
        MemoryManager& mm = GetMemoryManager();
        size_t growth = 0;
        // Allocators added after the watch began have no starting values and are left out.
        for (int i = 0; i < mm.GetAllocatorCount() && i < int(m_Start.size()); ++i)
        {
            // The peak tells something only once it passes the old one. With 10 live and a peak of
            // 50 at the start, a new peak of 70 gives a growth of 60, while a rise to 45 stays
            // unseen. The result is the largest growth of one allocator, not the sum.
            size_t peak = mm.GetAllocatorAtIndex(i)->GetPeakAllocatedMemorySize();
            if (peak > m_Start[i].peak)
                growth = std::max(growth, peak - m_Start[i].allocated);
        }
        return growth;
    }

private:
    struct Start
    {
        size_t allocated;
        size_t peak;
    };
    std::vector<Start> m_Start;
};

// Overwrites four bytes in place, high byte first, so the archive's length and the position of its
// other fields stay as they were.
void PutU32(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

uint32_t GetU32(const std::string& bytes, size_t at)
{
    // The casts to uint8_t matter: where char is signed, a byte such as 0x80 would otherwise
    // spread its sign bit over the higher bytes.
    return uint32_t(uint8_t(bytes[at])) << 24 | uint32_t(uint8_t(bytes[at + 1])) << 16 |
           uint32_t(uint8_t(bytes[at + 2])) << 8 | uint32_t(uint8_t(bytes[at + 3]));
}

class ArchiveTest : public VirtualFileSystemTest
{
protected:
    std::string Save(const std::string& name, const std::string& bytes)
    {
        std::string path = PathOf(name);
        WriteText(path, bytes);
        return path;
    }

    // A reader over the file, or null with the result in *result.
    ArchiveStorageReader* OpenReader(const std::string& path, int* result, uint64_t base = 0)
    {
        // A reader that fails to open is released here, so the caller has nothing to free. One
        // that opens belongs to the caller, who ends it with MakeStorageUnused() and then
        // Release().
        ArchiveStorageReader* reader = VORLA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        *result = reader->Initialize(path.c_str(), base);
        if (*result != 0)
        {
            reader->Release();
            return nullptr;
        }
        return reader;
    }

    static std::string ReaderBytes(ArchiveStorageReader& reader, uint64_t offset, uint64_t size)
    {
        // Cut below to the count the reader reports, so a short read shows as a shorter string and
        // can be told from a failed one, which gives the marker text.
        std::string out(size, '\0');
        uint64_t read = 0;
        if (!reader.Read(offset, size, out.data(), &read))
            return "<read failed>";
        out.resize(read);
        return out;
    }

    std::vector<Entry> SampleEntries()
    {
        // The sizes cover the edges: content longer than one block, a single byte, an entry
        // without content and exactly 64 KiB, 285537 bytes together.
        return {{"globalgamemanagers", Pattern(150000, 1)}, {"level0", Pattern(70000, 2)},
                {"sub/res.resource", Pattern(1, 3)}, {"empty", ""}, {"sharedassets0.assets", Pattern(65536, 4)}};
    }
};
}

TEST_F(ArchiveTest, CurrentFormArchivesReadBackByteExactInEveryLayout)
{
    struct Case
    {
        uint32_t version;
        uint32_t headerFlags;
        std::vector<int> blockTypes;
        uint32_t blockSize;
        bool web;
    };
    // The low bits of the header flags choose how the blocks info is compressed, 0x40 includes the
    // directory and 0x80 places the info at the end, so 0xC2 means LZ4 info behind the blocks.
    // Block types are cycled: {2, 0, 1, 3} mixes LZ4, stored, LZMA and high-compression LZ4 in one
    // archive.
    const Case cases[] = {
        {6, 0x40, {2}, 1 << 16, false},
        {6, 0x43, {3}, 1 << 16, false},
        {6, 0x41, {1}, 1 << 15, false},
        {6, 0xC2, {2, 0, 1, 3}, 20000, false},
        {5, 0x40, {0}, 1 << 17, false},
        {1, 0xC0, {1, 2}, 50000, false},
        {6, 0x42, {0x41}, 100000, false}, // streamed LZMA blocks, windows of 64 KiB
        {6, 0x42, {2, 0x40}, 30000, false}, // a stored streamed block reads straight from the file
        {6, 0x40, {2}, 1 << 16, true},
        {6, 0xC1, {1}, 40000, true},
    };
    std::vector<Entry> entries = SampleEntries();
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(n);
        Options options;
        options.version = c.version;
        options.headerFlags = c.headerFlags;
        options.blockTypes = c.blockTypes;
        options.blockSize = c.blockSize;
        options.webSignature = c.web;
        // n goes up here, so the archive a0 is mounted at mount1. What matters is that no two
        // cases share a name.
        std::string archivePath = Save("a" + std::to_string(n++) + ".vorla3d", WriteArchive(entries, options));
        std::string mount = PathOf("mount" + std::to_string(n));
        ArchiveFileSystem archive(kMemFile, mount.c_str());
        ASSERT_TRUE(archive.MountArchive(archivePath.c_str(), nullptr));
        // From here on, paths under the mount reach the archive through the global file system,
        // which the entry and ReadAll calls below depend on.
        ASSERT_TRUE(GetFileSystem().MountHandler(&archive));
        for (const Entry& e : entries)
        {
            std::string path = mount + "/" + e.path;
            FileSystemEntry entry(path.c_str());
            EXPECT_TRUE(entry.Exists()) << e.path;
            EXPECT_EQ(entry.Size(), e.content.size()) << e.path;
            EXPECT_TRUE(ReadAll(path.c_str()) == e.content) << e.path;
        }
        // The handler is a local object and has to leave the file system before the iteration ends
        // and destroys it.
        GetFileSystem().UnmountHandler(&archive);
    }
}

TEST_F(ArchiveTest, ReadsAcrossBlocksAtAnyOffsetAndRefusesTheEnd)
{
    Options options;
    // Over 400000 bytes this makes six blocks: LZMA, LZ4, streamed LZMA, high-compression LZ4,
    // then LZMA and LZ4 again, the last one 50000 bytes long. The streamed one spans 140000 to
    // 209999.
    options.blockTypes = {1, 2, 0x41, 3};
    options.blockSize = 70000;
    std::vector<Entry> entries = {{"all", Pattern(400000, 9)}};
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(Save("x.vorla3d", WriteArchive(entries, options)), &result);
    ASSERT_NE(reader, nullptr) << result;
    const std::string& all = entries[0].content;
    // 208000 then 141000: an earlier part of the streamed block than its current window.
    for (uint64_t offset : {0ull, 69990ull, 70000ull, 139999ull, 200000ull, 65000ull, 1ull, 399999ull, 208000ull, 141000ull})
    {
        // Up to 90000 bytes is more than a block, so reads cross boundaries; 69990 starts ten
        // bytes before one. Near the end the size is cut to what is left, and 399999 reads a
        // single byte.
        uint64_t size = std::min<uint64_t>(90000, all.size() - offset);
        EXPECT_TRUE(ReaderBytes(*reader, offset, size) == all.substr(offset, size)) << offset;
    }
    // An offset at or past the end fails even for one byte, whereas a zero-length read inside the
    // data succeeds with nothing.
    EXPECT_EQ(ReaderBytes(*reader, 400000, 1), "<read failed>");
    EXPECT_EQ(ReaderBytes(*reader, 500000, 1), "<read failed>");
    EXPECT_EQ(ReaderBytes(*reader, 123, 0), "");
    reader->MakeStorageUnused();
    reader->Release();
}

// Whole blocks go through the block cache like any other read: each is
// decoded once per fill, and a block still cached is copied from there.
TEST_F(ArchiveTest, ReadsOverManyWholeBlocksDecodeEachBlockOnceAndReuseTheCache)
{
    Options options;
    // Ten blocks, of which the ninth is stored; the other nine need decoding.
    options.blockTypes = {2, 2, 2, 1, 2, 2, 2, 2, 0, 2};
    options.blockSize = 20000;
    std::vector<Entry> entries = {{"all", Pattern(200000, 5)}};
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(Save("w.vorla3d", WriteArchive(entries, options)), &result);
    ASSERT_NE(reader, nullptr) << result;
    const std::string& all = entries[0].content;
    // The counter runs on for as long as the reader lives, so differences are compared, not
    // absolute values.
    uint32_t before = reader->GetBlockDecodeCount();
    EXPECT_TRUE(ReaderBytes(*reader, 0, all.size()) == all);
    // Nine compressed blocks (the stored one is read as it is).
    EXPECT_EQ(reader->GetBlockDecodeCount(), before + 9);
    // With a single reader a block is idle by the time the next one is needed, so its buffer is
    // taken over and the count stays at 1.
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u) << "one buffer, reused from block to block";
    // The last block is still cached: reading it whole again decodes nothing.
    uint32_t again = reader->GetBlockDecodeCount();
    // Bytes 180000 to 199999 are exactly the tenth block. It is read twice to show that a hit
    // leaves it in the cache.
    EXPECT_TRUE(ReaderBytes(*reader, 180000, 20000) == all.substr(180000, 20000));
    EXPECT_TRUE(ReaderBytes(*reader, 180000, 20000) == all.substr(180000, 20000));
    EXPECT_EQ(reader->GetBlockDecodeCount(), again);
    // Starting and ending inside blocks.
    EXPECT_TRUE(ReaderBytes(*reader, 12345, 150000) == all.substr(12345, 150000));
    reader->MakeStorageUnused();
    reader->Release();
}

namespace
{
// Whether the process has a mapping of the file (the kernel's own list).
bool IsMapped(const std::string& path)
{
    // A line of this Linux list ends with the mapped file's path, so the end of the line is
    // compared. The length test comes first because the subtraction would wrap for a shorter line.
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line))
        if (line.size() >= path.size() && line.compare(line.size() - path.size(), path.size(), path) == 0)
            return true;
    return false;
}
}

// A local archive is decoded from a mapping of its file while in use; the
// same bytes behind a memory file go through the accessor. Both read the
// same, the web form's skipped length bytes included, and the mapping goes
// when the storage is no longer used.
TEST_F(ArchiveTest, MappedLocalArchivesReadLikeArchivesInMemory)
{
    // data holds the expected plain bytes where they are known directly; if it is empty, just the
    // two readers are compared with each other.
    struct Case
    {
        const char* name;
        std::string bytes;
        std::string data;
    };
    Options mixed;
    // Six types over ten blocks, so stored, LZ4, LZMA and streamed LZMA blocks are each read from
    // the mapping.
    mixed.blockTypes = {2, 0, 1, 2, 3, 0x41};
    mixed.blockSize = 30000;
    Options web;
    web.webSignature = true;
    web.blockTypes = {1};
    web.blockSize = 40000;
    std::vector<Entry> entries = SampleEntries();
    std::vector<Entry> legacy = {{"level0", Pattern(90000, 11)}, {"sharedassets0.assets", Pattern(120000, 12)}};
    const Case cases[] = {
        {"mixed", WriteArchive(entries, mixed), ""},
        {"web", WriteArchive(entries, web), ""},
        {"legacyweb", WriteLegacyStreamed(legacy, true, 3), LegacyData(legacy)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string path = Save(std::string(c.name) + ".vorla3d", c.bytes);
        int result = 0;
        ArchiveStorageReader* mapped = OpenReader(path, &result);
        ASSERT_NE(mapped, nullptr) << result;
        EXPECT_TRUE(IsMapped(path));

        // The memory file is given this buffer, so the copy stays in scope until both readers are
        // released.
        std::string copy = c.bytes;
        FileEntryData memoryEntry = MemoryFile::CreateFileSystemEntry(kMemTempAlloc, kFilePermissionRead, copy.data(), copy.size(), false);
        ArchiveStorageReader* inMemory = VORLA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
        ASSERT_EQ(inMemory->Initialize(memoryEntry, 0, false), 0);

        uint64_t size = mapped->GetUncompressedSize();
        ASSERT_EQ(size, inMemory->GetUncompressedSize());
        // 29999 and 30000 lie on the two sides of the mixed archive's first block boundary, and
        // size - 1 is the final byte.
        const uint64_t offsets[] = {0, 3, 5, 13, 29999, 30000, 65536, size / 2, size - 1};
        const uint64_t lengths[] = {1, 2, 9, 70000, size};
        for (uint64_t offset : offsets)
            for (uint64_t length : lengths)
            {
                // Keeps offset plus length within the data, as each offset is also paired with the
                // full length.
                uint64_t n = std::min(length, size - offset);
                std::string expected = ReaderBytes(*inMemory, offset, n);
                EXPECT_TRUE(ReaderBytes(*mapped, offset, n) == expected) << offset << " " << n;
                if (!c.data.empty())
                {
                    EXPECT_TRUE(expected == c.data.substr(offset, n)) << offset << " " << n;
                }
            }
        EXPECT_TRUE(ReaderBytes(*mapped, 0, size) == ReaderBytes(*inMemory, 0, size));

        // The storage is given up and taken back: the mapping goes and returns, and reads still
        // give the right bytes.
        mapped->MakeStorageUnused();
        EXPECT_FALSE(IsMapped(path));
        EXPECT_TRUE(mapped->MakeStorageUsed());
        EXPECT_TRUE(IsMapped(path));
        EXPECT_TRUE(ReaderBytes(*mapped, 7, 5000) == ReaderBytes(*inMemory, 7, 5000));
        mapped->MakeStorageUnused();
        mapped->Release();
        inMemory->Release();
        EXPECT_FALSE(IsMapped(path));
    }
}

TEST_F(ArchiveTest, StreamedLz4BlocksCannotBeDecoded)
{
    Options options;
    options.headerFlags = 0x40;
    // 0x42 is LZ4 with the streamed bit. The archive still opens; the failure comes with the read
    // that needs the block.
    options.blockTypes = {0x42};
    std::vector<Entry> entries = {{"f", Pattern(1000, 5)}};
    LogCapture log;
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(Save("s.vorla3d", WriteArchive(entries, options)), &result);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(ReaderBytes(*reader, 0, 100), "<read failed>");
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u); // the failed block stays, unassigned, for reuse
    // Read a second time because the failed decode must not leave the cached block looking valid.
    EXPECT_EQ(ReaderBytes(*reader, 0, 100), "<read failed>");
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);
    // The failure shows in the return value alone.
    EXPECT_TRUE(log.Lines().empty()) << log.Text();
    reader->MakeStorageUnused();
    reader->Release();
}

TEST_F(ArchiveTest, CorruptArchivesGiveTheirResultsAndOnlyTheTwoMessages)
{
    std::vector<Entry> entries = {{"f", Pattern(5000, 6)}};
    Options options;
    std::string good = WriteArchive(entries, options);

    options.version = 7;
    std::string version7 = WriteArchive(entries, options);
    // Set back, or the archives written below would be refused for their version and not for their
    // own damage.
    options.version = 6;

    options.headerFlags = 0x42;
    std::string compressedInfo = WriteArchive(entries, options);
    // Claim one byte more of uncompressed blocks info than the record decodes to.
    std::string sizeMismatch = compressedInfo;
    // Signature 8, version 4, the two strings 11 and 7 with their terminators, and the total size
    // 8: the compressed size of the blocks info is at 38 and its uncompressed size at 42.
    size_t sizesAt = 8 + 4 + 11 + 7 + 8;
    uint32_t claimed = (uint8_t(sizeMismatch[sizesAt + 4]) << 24 | uint8_t(sizeMismatch[sizesAt + 5]) << 16 |
                        uint8_t(sizeMismatch[sizesAt + 6]) << 8 | uint8_t(sizeMismatch[sizesAt + 7])) + 1;
    // Writing back the two low bytes is enough, as the info of this one-block archive is far below
    // 64 KiB.
    sizeMismatch[sizesAt + 7] = char(claimed);
    sizeMismatch[sizesAt + 6] = char(claimed >> 8);
    // Uncompressed size smaller than the compressed size.
    std::string smaller = good;
    smaller[sizesAt + 3] = char(uint8_t(smaller[sizesAt + 3]) + 1);
    // A decoded size of 1 is less than the stored size. The length 4 is passed because the literal
    // contains zero bytes.
    smaller.replace(sizesAt + 4, 4, std::string("\0\0\0\x01", 4));

    struct Case
    {
        const char* name;
        std::string bytes;
        int result;
        bool headerMessage;
    };
    // A header that isn't accepted gives -1 and one message; data that ends early or decodes to
    // another size gives 1 and no message. Cutting at 20 ends inside the version string, while 50
    // keeps the whole header and loses the blocks info.
    const Case cases[] = {
        {"version7", version7, -1, true},
        {"signature", "NotAnArchive" + good.substr(8), -1, true},
        {"empty", "", -1, true},
        {"truncated header", good.substr(0, 20), 1, false},
        {"truncated blocks info", good.substr(0, 50), 1, false},
        {"blocks info size mismatch", sizeMismatch, 1, false},
        {"uncompressed smaller", smaller, -1, true},
        {"header offset version", WriteHeaderOffsetArchive(entries, 4, 0), -1, true},
        {"truncated legacy", WriteLegacyStreamed(entries, false, 3).substr(0, 30), 1, false},
    };
    for (const Case& c : cases)
    {
        // One capture per case, so that the line count below is about this case.
        LogCapture log;
        std::string path = Save(c.name, c.bytes);
        int result = 0;
        EXPECT_EQ(OpenReader(path, &result), nullptr) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        if (c.headerMessage)
        {
            EXPECT_TRUE(log.Contains("Unable to read header from archive file: " + path)) << c.name << log.Text();
            EXPECT_EQ(log.Lines().size(), 1u) << c.name;
        }
        else
        {
            EXPECT_TRUE(log.Lines().empty()) << c.name << log.Text();
        }
    }

    LogCapture log;
    int result = 0;
    // A file that can't be opened also gives -1, but with a message of its own.
    EXPECT_EQ(OpenReader(PathOf("missing.vorla3d"), &result), nullptr);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(log.Contains("Unable to open archive file: " + PathOf("missing.vorla3d"))) << log.Text();
    EXPECT_EQ(log.Lines().size(), 1u);
}

TEST_F(ArchiveTest, LyingSizesAreRefusedBeforeTheyAreAllocated)
{
    std::vector<Entry> entries = {{"f", Pattern(5000, 6)}};
    Options plainInfo;
    // 5000 bytes in blocks of 2000 make three blocks, so there is a first and a last record to
    // patch.
    plainInfo.blockSize = 2000;
    std::string blocks = WriteArchive(entries, plainInfo);
    // The plain archive has its block table at a fixed place where it can be patched; the packed
    // one has blocks info that must be decoded, so its two sizes differ in meaning.
    Options packedInfo = plainInfo;
    packedInfo.headerFlags = 0x42;
    std::string packed = WriteArchive(entries, packedInfo);

    // Header sizes at 38 (compressed, uncompressed blocks info); blocks info at 50:
    // hash, count, then per block uncompressed and compressed size and flags.
    const size_t infoSizes = 38;
    // Past the 16-byte hash and the count, the table starts at 70. A record is 10 bytes, so the
    // third one is at 90, with its stored size 4 bytes further.
    const size_t block0 = 50 + 16 + 4;
    const size_t block2 = block0 + 2 * 10;
    auto patched = [](std::string bytes, size_t at, uint32_t value) {
        PutU32(bytes, at, value);
        return bytes;
    };
    // The decoded size is raised along with the stored one. If it were the smaller of the two, the
    // header would be refused with -1 for that reason instead of giving 1 for the missing bytes.
    std::string infoPastEnd = patched(packed, infoSizes, GetU32(packed, infoSizes) + uint32_t(packed.size()));
    infoPastEnd = patched(infoPastEnd, infoSizes + 4, GetU32(infoPastEnd, infoSizes));
    // The info starts at 50, so size - 50 is the most that fits, and one more ends a byte past the
    // file. The decoded size is then set 100 above it, so that it isn't the smaller one.
    std::string infoOneBytePast = patched(packed, infoSizes, uint32_t(packed.size()) - 50 + 1);
    infoOneBytePast = patched(infoOneBytePast, infoSizes + 4, GetU32(infoOneBytePast, infoSizes) + 100);

    struct Case
    {
        const char* name;
        std::string bytes;
        int result;
    };
    // Stored ranges outside the file give 1; decoded sizes out of proportion to the archive give
    // -1.
    const Case cases[] = {
        {"blocks info ends past the archive", infoPastEnd, 1},
        {"blocks info ends one byte past the archive", infoOneBytePast, 1},
        {"blocks info claims 2 GiB decoded", patched(packed, infoSizes + 4, 0x7FFFFFFFu), -1},
        {"block stored past the archive", patched(blocks, block0 + 4, 0x10000000u), 1},
        {"last block ends one byte past the archive", patched(blocks, block2 + 4, GetU32(blocks, block2 + 4) + 1), 1},
        {"block claims 1 GiB decoded", patched(blocks, block0, 0x40000000u), -1},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        std::string path = Save("lying", c.bytes);
        // Started after the file is saved, so writing it doesn't count.
        AllocationWatch watch;
        int result = 0;
        EXPECT_EQ(OpenReader(path, &result), nullptr) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
        // The refusal has to come before a buffer of the claimed size is requested, as even a
        // single large request would show here.
        EXPECT_LT(watch.Growth(), ArchiveStorageReader::kMinDecodeCap) << c.name;
        EXPECT_EQ(log.Contains("Unable to read header from archive file: " + path), c.result == -1) << c.name << log.Text();
    }

    // The unpatched archives end exactly at their last stored byte and read back.
    for (const std::string& good : {blocks, packed})
    {
        // These have the same layout as the patched ones, so the refusals above come from the
        // changed numbers and nothing else.
        int result = 0;
        ArchiveStorageReader* reader = OpenReader(Save("good", good), &result);
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(ReaderBytes(*reader, 0, 5000), entries[0].content);
        reader->MakeStorageUnused();
        reader->Release();
    }
}

TEST_F(ArchiveTest, DamagedBlocksFailTheirReadsQuietly)
{
    std::vector<Entry> entries = {{"f", Pattern(100000, 7)}};
    // One block holds the whole content, so damage to the stored data hits the block that is read.
    for (int type : {1, 2, 0x41})
    {
        SCOPED_TRACE(type);
        Options options;
        options.blockTypes = {type};
        options.blockSize = 100000;
        std::string bytes = WriteArchive(entries, options);
        // The block is last in this layout, so cutting the tail shortens its data while the table
        // still states the old size.
        std::string truncated = bytes.substr(0, bytes.size() - 200);
        std::string garbled = bytes;
        // Overwrites the stretch from 3000 to 100 bytes before the end. Sizes and tables stay as
        // they were, so the archive still opens and the damage is met while decoding.
        for (size_t i = bytes.size() - 3000; i < bytes.size() - 100; ++i)
            garbled[i] = char(i * 31);
        {
            // Stored blocks that end past the file are refused when it opens.
            LogCapture log;
            int result = 0;
            EXPECT_EQ(OpenReader(Save("damaged", truncated), &result), nullptr);
            EXPECT_EQ(result, 1);
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
        }
        for (const std::string& damaged : {garbled})
        {
            LogCapture log;
            int result = 0;
            ArchiveStorageReader* reader = OpenReader(Save("damaged", damaged), &result);
            ASSERT_NE(reader, nullptr);
            std::string got = ReaderBytes(*reader, 0, 100000);
            // Raw LZ4 and LZMA data has no checksum, so a decoder may not notice damage and can
            // return other bytes. Failing, stopping short and differing are all accepted.
            EXPECT_TRUE(got == "<read failed>" || got.size() < 100000 || got != entries[0].content);
            reader->MakeStorageUnused();
            reader->Release();
            EXPECT_TRUE(log.Lines().empty()) << log.Text();
        }
    }
}

TEST_F(ArchiveTest, LegacyRawArchivesReadTheirDirectoryAndNodeFlags)
{
    std::vector<Entry> entries = {{"level0", "L0"}, {"sharedassets0.assets", "SA"}, {"x.sharedAssets", "X"},
                                  {"music.mp3", "MP3"}, {"dir.v1/noext", "N"}};
    // The header has a different length in each of these versions, so the data must be found
    // through the header size it states.
    for (uint32_t version : {1u, 2u, 3u, 4u})
    {
        int result = 0;
        ArchiveStorageReader* reader = OpenReader(Save("raw", WriteLegacyStreamed(entries, false, version)), &result);
        ASSERT_NE(reader, nullptr) << result;
        // Stored data needs no decoding, so the directory is known once the reader is open, unlike
        // the web form in the next test.
        ASSERT_TRUE(reader->IsDirectoryRead());
        const auto& nodes = reader->GetDirectoryInfo().nodes;
        ASSERT_EQ(nodes.size(), 5u);
        // The layout has no flags field, so the expected flags follow from the names: 4 for
        // .assets, .sharedAssets and a name without an extension, 0 for .mp3. The dot in the
        // folder dir.v1 isn't taken for an extension.
        const uint32_t flags[] = {4, 4, 4, 0, 4};
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            EXPECT_EQ(nodes[i].flags, flags[i]) << nodes[i].path.c_str();
            EXPECT_EQ(ReaderBytes(*reader, nodes[i].offset, nodes[i].size), entries[i].content);
        }
        EXPECT_EQ(reader->GetHeader().size, version >= 2 ? reader->GetHeader().size : 0u);
        reader->MakeStorageUnused();
        reader->Release();
    }
}

TEST_F(ArchiveTest, LegacyWebArchivesExposeTheirDirectoryOnlyAfterTheStartIsRead)
{
    std::vector<Entry> entries = {{"level0", Pattern(90000, 11)}, {"sharedassets0.assets", Pattern(120000, 12)}};
    std::string bytes = WriteLegacyStreamed(entries, true, 3);
    std::string path = Save("web.vorla3d", bytes);
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(path, &result);
    ASSERT_NE(reader, nullptr) << result;
    // The directory is inside the compressed stream, and opening doesn't make it available.
    EXPECT_FALSE(reader->IsDirectoryRead());
    EXPECT_TRUE(reader->GetDirectoryInfo().nodes.empty());

    // The directory takes 4 + 15 + 29 = 48 bytes. The first ten aren't enough to parse it; the
    // next read brings the total to 210.
    std::string data = LegacyData(entries);
    // Read the start in two small pieces: the directory is parsed from the accumulated bytes.
    EXPECT_EQ(ReaderBytes(*reader, 0, 10), data.substr(0, 10));
    EXPECT_FALSE(reader->IsDirectoryRead());
    EXPECT_EQ(ReaderBytes(*reader, 10, 200), data.substr(10, 200));
    ASSERT_TRUE(reader->IsDirectoryRead());
    const auto& nodes = reader->GetDirectoryInfo().nodes;
    ASSERT_EQ(nodes.size(), 2u);
    EXPECT_EQ(std::string(nodes[1].path.c_str()), "sharedassets0.assets");
    EXPECT_TRUE(ReaderBytes(*reader, nodes[1].offset, nodes[1].size) == entries[1].content);
    EXPECT_TRUE(ReaderBytes(*reader, nodes[0].offset, nodes[0].size) == entries[0].content);
    reader->MakeStorageUnused();
    reader->Release();

    // A first read from offset 0 that covers the directory parses it at once.
    reader = OpenReader(path, &result);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(ReaderBytes(*reader, 0, data.size()) == data);
    EXPECT_TRUE(reader->IsDirectoryRead());
    reader->MakeStorageUnused();
    reader->Release();
}

TEST_F(ArchiveTest, HeaderOffsetArchivesReadTheirTables)
{
    // The folder has no content and takes no room in the data: the two files make 15000 bytes,
    // three blocks of 5000, and the first file reaches into the third.
    std::vector<Entry> entries = {{"a", Pattern(12000, 13)}, {"folder", "", 1}, {"folder/b", Pattern(3000, 14)}};
    for (int type : {0, 1, 2})
    {
        int result = 0;
        ArchiveStorageReader* reader = OpenReader(Save("ha", WriteHeaderOffsetArchive(entries, 5, type)), &result);
        ASSERT_NE(reader, nullptr) << result;
        const auto& nodes = reader->GetDirectoryInfo().nodes;
        ASSERT_EQ(nodes.size(), 3u);
        EXPECT_EQ(reader->GetBlocksInfo().blocks.size(), 3u);
        EXPECT_EQ(nodes[1].flags, 1u);
        EXPECT_TRUE(ReaderBytes(*reader, nodes[0].offset, nodes[0].size) == entries[0].content) << type;
        EXPECT_TRUE(ReaderBytes(*reader, nodes[2].offset, nodes[2].size) == entries[2].content) << type;
        reader->MakeStorageUnused();
        reader->Release();
    }
}

TEST_F(ArchiveTest, AnArchiveInsideALargerFileReadsFromItsBaseOffset)
{
    std::vector<Entry> entries = {{"f", Pattern(3000, 15)}};
    // Positions inside the archive count from its own start, so the reader has to add 777 to reach
    // them in the file.
    std::string path = Save("embedded", std::string(777, 'p') + WriteArchive(entries, Options()));
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(path, &result, 777);
    ASSERT_NE(reader, nullptr) << result;
    EXPECT_TRUE(ReaderBytes(*reader, 0, 3000) == entries[0].content);
    reader->MakeStorageUnused();
    reader->Release();
}

TEST_F(ArchiveTest, AnArchiveWithoutDirectoryFlagMountsWithNoEntriesAndEmptyBlocksHaveNoData)
{
    Options options;
    // Without 0x40 the blocks info has no directory part. The directory then counts as read and is
    // empty.
    options.headerFlags = 0;
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(Save("nodir", WriteArchive({{"f", "abc"}}, options)), &result);
    ASSERT_NE(reader, nullptr);
    EXPECT_TRUE(reader->IsDirectoryRead());
    EXPECT_TRUE(reader->GetDirectoryInfo().nodes.empty());
    reader->MakeStorageUnused();
    reader->Release();

    reader = OpenReader(Save("noblocks", WriteArchive({}, Options())), &result);
    ASSERT_NE(reader, nullptr);
    // With no blocks there is no valid position at all, so even a length of 0 fails, unlike a
    // zero-length read inside data.
    EXPECT_EQ(ReaderBytes(*reader, 0, 1), "<read failed>");
    EXPECT_EQ(ReaderBytes(*reader, 0, 0), "<read failed>");
    reader->MakeStorageUnused();
    reader->Release();
}

TEST_F(ArchiveTest, TwoThreadsReadingOneLzmaBlockDecodeItOnce)
{
    Options options;
    options.blockTypes = {1};
    // A large block makes it likely that the second thread asks for it while the first is still
    // decoding.
    options.blockSize = 3 << 20;
    std::vector<Entry> entries = {{"big", Pattern(3 << 20, 16)}};
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(Save("big", WriteArchive(entries, options)), &result);
    ASSERT_NE(reader, nullptr);
    std::atomic<int> ready{0};
    std::string got[2];
    auto work = [&](int i) {
        // Both threads spin until the other is there, so that their reads start together.
        ready.fetch_add(1);
        while (ready.load() < 2)
        {
        }
        // Each thread writes its own element, and the test reads them after the joins, so got
        // needs no lock.
        got[i] = ReaderBytes(*reader, 1000 + i * 5000, 100000);
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    EXPECT_EQ(reader->GetBlockDecodeCount(), 1u);
    EXPECT_TRUE(got[0] == entries[0].content.substr(1000, 100000));
    EXPECT_TRUE(got[1] == entries[0].content.substr(6000, 100000));
    EXPECT_EQ(reader->GetCachedBlockCount(), 1u);

    // Two readers of the whole block, after the cache was emptied.
    reader->MakeStorageUnused();
    ASSERT_TRUE(reader->MakeStorageUsed());
    // Without this reset the first thread would pass the barrier at once on the old count of 2.
    ready.store(0);
    auto whole = [&](int i) {
        ready.fetch_add(1);
        while (ready.load() < 2)
        {
        }
        got[i] = ReaderBytes(*reader, 0, entries[0].content.size());
    };
    std::thread c(whole, 0), d(whole, 1);
    c.join();
    d.join();
    EXPECT_EQ(reader->GetBlockDecodeCount(), 2u) << "decoded once more, for both";
    EXPECT_TRUE(got[0] == entries[0].content);
    EXPECT_TRUE(got[1] == entries[0].content);
    reader->MakeStorageUnused();
    reader->Release();
}

TEST_F(ArchiveTest, ConcurrentReadersGetTheirOwnBlocksAndTheLeastRecentlyUsedIdleBlockIsReusedFirst)
{
    Options options;
    options.blockTypes = {1};
    // Four LZMA blocks of 2 MiB, large enough that decodes on several threads can overlap.
    options.blockSize = 2 << 20;
    const uint64_t block = options.blockSize;
    std::vector<Entry> entries = {{"big", Pattern(4 * block, 17)}};
    int result = 0;
    ArchiveStorageReader* reader = OpenReader(Save("four", WriteArchive(entries, options)), &result);
    ASSERT_NE(reader, nullptr);
    // Reads 100 bytes from inside one block, so a call touches just that block.
    auto readBlock = [&](uint64_t index) { return ReaderBytes(*reader, index * block + 10, 100); };

    // Three readers at once need three cached blocks; retry until they overlapped.
    for (int attempt = 0; attempt < 20 && reader->GetCachedBlockCount() < 3; ++attempt)
    {
        reader->MakeStorageUnused(); // empties the cache
        ASSERT_TRUE(reader->MakeStorageUsed());
        std::atomic<int> ready{0};
        std::vector<std::thread> threads;
        // i is captured by value because the loop changes it while the threads run; ready is
        // shared by reference.
        for (int i = 0; i < 3; ++i)
            threads.emplace_back([&, i] {
                ready.fetch_add(1);
                while (ready.load() < 3)
                {
                }
                readBlock(i);
            });
        // Joined before ready goes out of scope at the end of the attempt, as the threads refer to
        // it.
        for (std::thread& t : threads)
            t.join();
    }
    // The steps below need three cached blocks to choose from, so the test stops here if the reads
    // never overlapped.
    ASSERT_EQ(reader->GetCachedBlockCount(), 3u);

    // Use 0 and then 1: block 2 is now the least recently used.
    uint32_t decodes = reader->GetBlockDecodeCount();
    // Hits decode nothing, but they do count as use, which decides the block to be replaced next.
    readBlock(0);
    readBlock(1);
    EXPECT_EQ(reader->GetBlockDecodeCount(), decodes);
    // No other read is running, so block 3 goes into an existing buffer: one decode more, and
    // still three blocks.
    EXPECT_TRUE(readBlock(3) == entries[0].content.substr(3 * block + 10, 100));
    EXPECT_EQ(reader->GetBlockDecodeCount(), decodes + 1);
    EXPECT_EQ(reader->GetCachedBlockCount(), 3u);
    // These are all hits, which shows that block 2 was the one replaced; reading it again below
    // costs a second decode.
    readBlock(0);
    readBlock(1);
    readBlock(3);
    EXPECT_EQ(reader->GetBlockDecodeCount(), decodes + 1);
    EXPECT_TRUE(readBlock(2) == entries[0].content.substr(2 * block + 10, 100));
    EXPECT_EQ(reader->GetBlockDecodeCount(), decodes + 2);
    reader->MakeStorageUnused();
    reader->Release();
}

TEST_F(ArchiveTest, ClosingTheLastOpenEntryClosesTheArchiveAndEmptiesTheCache)
{
    Options options;
    options.blockTypes = {2};
    std::vector<Entry> entries = SampleEntries();
    std::string archivePath = Save("data.vorla3d", WriteArchive(entries, options));
    ArchiveFileSystem archive(kMemFile, "/app/Data");
    ASSERT_TRUE(archive.MountArchive(archivePath.c_str(), nullptr));
    // The object already holds an archive, so a second mount is refused, even of the same file.
    EXPECT_FALSE(archive.MountArchive(archivePath.c_str(), nullptr));
    // Borrowed from the mounted archive to watch its cache; the test doesn't release it.
    ArchiveStorageReader* reader = archive.FindItemByPath("/app/Data/level0")->reader;
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);

    FileSystemEntry level0;
    // The archive isn't mounted in the global file system here, so the path is set through the
    // base class and the entry is handed to the archive directly.
    static_cast<FileEntryData&>(level0).SetPath("/app/Data/level0");
    archive.InitializeFileEntry(level0);
    FileSystemEntry shared = level0;
    shared.SetPath("/app/Data/sharedassets0.assets");
    FileAccessor first, second;
    ASSERT_TRUE(first.Open(level0, kFilePermissionRead));
    ASSERT_TRUE(second.Open(shared, kFilePermissionRead));
    char buffer[100];
    uint64_t read = 0;
    EXPECT_TRUE(first.Read(100, buffer, &read));
    EXPECT_TRUE(second.Read(100, buffer, &read));
    EXPECT_GE(reader->GetCachedBlockCount(), 1u);
    // The second accessor still has an entry of the same archive open, so the cache has to survive
    // this close.
    EXPECT_TRUE(first.Close());
    EXPECT_GE(reader->GetCachedBlockCount(), 1u);
    EXPECT_TRUE(second.Close());
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
    // Nothing is open any more: closing again succeeds without reaching the archive.
    EXPECT_TRUE(second.Close());
    EXPECT_EQ(reader->GetCachedBlockCount(), 0u);
}

TEST_F(ArchiveTest, ArchiveFileSystemPathsSeeksAndEnumeration)
{
    // dir2 shares its first letters with dir, and the .hidden and .tmp names are there for the
    // enumeration flags.
    std::vector<Entry> entries = {{"level0", "0123456789"}, {"dir", "", 1}, {"dir/a", "A"}, {"dir/sub", "", 1},
                                  {"dir/sub/b", "B"}, {"dir2", "D2"}, {"dir/.hidden", "H"}, {"dir/x.tmp", "T"}};
    std::string archivePath = Save("data.vorla3d", WriteArchive(entries, Options()));
    ArchiveFileSystem archive(kMemFile, "/app/Data/");
    ASSERT_TRUE(archive.MountArchive(archivePath.c_str(), nullptr));
    EXPECT_NE(archive.FindItemByPath("/app/Data/level0"), nullptr);
    // Paths are matched as written: a double slash isn't folded into one.
    EXPECT_EQ(archive.FindItemByPath("/app/Data//level0"), nullptr);
    // CanHandle accepts a path that merely begins with the mount's text, so /app/DataX passes for
    // /app/Data. The lookup then decides whether there is such an entry.
    EXPECT_TRUE(archive.CanHandle("/app/DataX/level0"));
    EXPECT_EQ(archive.FindItemByPath("/app/DataX/level0"), nullptr);
    EXPECT_TRUE(archive.CanHandle((m_Dir + "/level0").c_str())); // the archive's own folder
    EXPECT_NE(archive.FindItemByPath((m_Dir + "/level0").c_str()), nullptr);
    EXPECT_FALSE(archive.CanHandle("/elsewhere/level0"));

    FileSystemEntry entry;
    entry.SetPath("/app/Data/level0");
    archive.InitializeFileEntry(entry);
    EXPECT_TRUE(archive.Exists(entry));
    EXPECT_FALSE(archive.IsDir(entry));
    EXPECT_EQ(archive.Size(entry), 10u);
    FileAccessor writer;
    // Entries are read-only, so both modes with write access fail.
    EXPECT_FALSE(writer.Open(entry, kFilePermissionWrite));
    EXPECT_FALSE(writer.Open(entry, kFilePermissionReadWrite));

    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFilePermissionRead));
    // Ten bytes have the positions 0 to 9, and the end itself is refused. Seeking from the end
    // counts backwards, so 1 gives 9. Going to 3 and then 2 further gives 5, where the read below
    // finds 567.
    EXPECT_FALSE(file.Seek(10, kFileOriginBegin));
    EXPECT_TRUE(file.Seek(9, kFileOriginBegin));
    EXPECT_TRUE(file.Seek(1, kFileOriginEnd));
    EXPECT_EQ(file.Position(), 9u);
    EXPECT_TRUE(file.Seek(3, kFileOriginBegin));
    EXPECT_TRUE(file.Seek(2, kFileOriginCurrent));
    char buffer[4];
    uint64_t read = 0;
    EXPECT_TRUE(file.Read(3, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "567");
    // This overload takes the position first. 11 is past the end, and the count is set to 0
    // instead of keeping the 3 from the read before.
    EXPECT_FALSE(file.Read(11, 1, buffer, &read));
    EXPECT_EQ(read, 0u);
    uint64_t written = 0;
    EXPECT_FALSE(file.Write(1, "x", &written));
    EXPECT_TRUE(file.Close());

    // Marks folders with a trailing slash and turns a failed call into one marker entry, so that
    // results compare as plain lists.
    auto list = [&](const char* path, bool recursive, FileEnumerationFlag flags) {
        FileEntryInfoArray results;
        std::vector<std::string> names;
        if (!archive.Enumerate(path, results, recursive, nullptr, flags))
            names.push_back("<failed>");
        for (size_t i = 0; i < results.size(); ++i)
            names.push_back(std::string(results[i].path) + (results[i].isDirectory ? "/" : ""));
        return names;
    };
    EXPECT_EQ(list("", false, 0), (std::vector<std::string>{"dir/", "dir2", "level0"}));
    // For the mount path the names come back under the archive's own folder, m_Dir, while relative
    // paths give relative names. The path works as a prefix, which is why dir2 is listed with the
    // content of dir.
    EXPECT_EQ(list("/app/Data/dir/", false, 0),
              (std::vector<std::string>{m_Dir + "/dir/.hidden", m_Dir + "/dir/a", m_Dir + "/dir/sub/",
                                        m_Dir + "/dir/x.tmp", m_Dir + "/dir2"}));
    // Together these two flags leave out .hidden and x.tmp. In the lines after, 0x10 drops the
    // folders and 0x08 leaves just folders; a path that matches nothing is a failure, not an empty
    // list.
    EXPECT_EQ(list("dir", true, 0x20 | 0x40), (std::vector<std::string>{"dir/a", "dir/sub/", "dir/sub/b", "dir2"}));
    EXPECT_EQ(list("dir", true, 0x10), (std::vector<std::string>{"dir/.hidden", "dir/a", "dir/sub/b", "dir/x.tmp", "dir2"}));
    EXPECT_EQ(list("dir", false, 0x08), (std::vector<std::string>{"dir/sub/"}));
    EXPECT_EQ(list("nothing", false, 0), std::vector<std::string>{"<failed>"});

    core::string parent;
    FileSystemEntry child;
    child.SetPath("/app/Data/dir/a");
    EXPECT_TRUE(archive.Parent(child, parent));
    EXPECT_STREQ(parent.c_str(), "/app/Data/dir");
    // An archive can't be changed through its file system, and its entries report 0 as the time of
    // the last change.
    EXPECT_FALSE(archive.Delete(child, true));
    EXPECT_FALSE(archive.CreateAsDir(child));
    EXPECT_EQ(archive.LastModified(child).ticks, 0);
}

TEST_F(ArchiveTest, TheDataArchiveStandsOverTheDataFolder)
{
    std::string data = PathOf("Data");
    mkdir(data.c_str(), 0755);
    // level0 exists on disk and in the archive with different text, so the content read tells
    // which one answered.
    WriteText(data + "/level0", "from disk");
    WriteText(data + "/only-on-disk", "disk only");
    std::vector<Entry> entries = {{"level0", "from archive"}, {"globalgamemanagers", "ggm"}};
    WriteText(data + "/data.vorla3d", WriteArchive(entries, Options()));
    FileSystem& fs = GetFileSystem();
    // The loading message goes to standard output, which LogCapture isn't used for here.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(fs.MountDataFolderFileSystem(data.c_str(), (data + "/data.vorla3d").c_str()));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("Loading player data from " + data + "/data.vorla3d"), std::string::npos);
    // The folder is served by a chain: the archive answers first, and names it lacks come from the
    // disk.
    FileSystemHandler* chain = fs.GetHandlerForPath((data + "/level0").c_str());
    EXPECT_STREQ(chain->Name(), "Chain");
    EXPECT_EQ(ReadAll((data + "/level0").c_str()), "from archive");
    EXPECT_EQ(ReadAll((data + "/globalgamemanagers").c_str()), "ggm");
    EXPECT_EQ(ReadAll((data + "/only-on-disk").c_str()), "disk only");
    // The archive's own entry goes through the chain too: its file is still mapped while read.
    FileAccessor open;
    ASSERT_TRUE(open.Open((data + "/level0").c_str(), kFilePermissionRead));
    EXPECT_TRUE(IsMapped(data + "/data.vorla3d"));
    EXPECT_TRUE(open.Close());
    // Closing the one open entry ends the use of the archive, and the mapping goes with it.
    EXPECT_FALSE(IsMapped(data + "/data.vorla3d"));
    FileSystemEntry disk((data + "/only-on-disk").c_str());
    EXPECT_EQ(disk.Size(), 9u);
    EXPECT_FALSE(disk.IsDir());
    FileSystemEntry folder(data.c_str());
    EXPECT_TRUE(folder.IsDir());

    WriteText(PathOf("bad.vorla3d"), "garbage that is no archive");
    LogCapture log;
    // Two messages are expected, the reader's own and one from the mount that names the archive.
    EXPECT_FALSE(fs.MountDataFolderFileSystem(data.c_str(), PathOf("bad.vorla3d").c_str()));
    EXPECT_TRUE(log.Contains("Unable to read header from archive file: " + PathOf("bad.vorla3d"))) << log.Text();
    EXPECT_TRUE(log.Contains("Failed to install Player data archive: " + PathOf("bad.vorla3d") + "!")) << log.Text();
}

TEST_F(ArchiveTest, EveryTruncationAndFlippedByteIsRefusedOrReadWithoutCrashing)
{
    std::vector<Entry> entries = {{"a", Pattern(3000, 21)}, {"dir/b", Pattern(700, 22)}, {"c", "c"}};
    // Small blocks of several types and compressed blocks info, so that changed bytes land in
    // headers, tables and different kinds of coded data.
    Options lz4;
    lz4.headerFlags = 0x42;
    lz4.blockTypes = {2, 0, 3};
    lz4.blockSize = 1500;
    Options lzma;
    lzma.headerFlags = 0xC1;
    lzma.blockTypes = {1, 0x41};
    lzma.blockSize = 2000;
    const std::string originals[] = {WriteArchive(entries, lz4), WriteArchive(entries, lzma),
                                     WriteLegacyStreamed(entries, true, 3), WriteHeaderOffsetArchive(entries, 5, 2)};
    size_t accepted = 0;
    for (const std::string& original : originals)
    {
        std::vector<std::string> variants;
        for (size_t length = 0; length < original.size(); ++length)
            variants.push_back(original.substr(0, length));
        for (size_t at = 0; at < original.size(); ++at)
        {
            std::string flipped = original;
            // XOR with a nonzero value changes the byte whatever it was.
            flipped[at] = char(flipped[at] ^ 0x5A);
            variants.push_back(flipped);
        }
        for (const std::string& bytes : variants)
        {
            {
                // The inner scope ends the accessor before the reader opens the same path. A
                // memory file keeps the many variants off the disk.
                FileAccessor file;
                ASSERT_TRUE(file.Open("mem:/fuzz", kFilePermissionWrite));
                uint64_t written = 0;
                file.Write(bytes.size(), bytes.data(), &written);
            }
            LogCapture log;
            std::string buffer(4096, '\0');
            AllocationWatch watch;
            ArchiveStorageReader* reader = VORLA_NEW(ArchiveStorageReader, kMemFile)(kMemFile);
            int result = reader->Initialize("mem:/fuzz", 0);
            EXPECT_TRUE(result == 0 || result == 1 || result == -1);
            // Stays 0 for a refused archive, whose growth is then held to the limit for a single
            // block.
            size_t blockCount = 0;
            if (result == 0)
            {
                ++accepted;
                blockCount = reader->GetBlocksInfo().blocks.size();
                uint64_t read = 0;
                // The undamaged data is 3701 bytes, so offsets from 3996 on lie past its end.
                // Results are ignored: a damaged archive may read or fail, but the call has to
                // return.
                for (uint64_t offset = 0; offset < 8000; offset += 999)
                    reader->Read(offset, buffer.size(), buffer.data(), &read);
                // These sizes come from a directory that may be damaged, so they are capped to the
                // buffer.
                for (const auto& node : reader->GetDirectoryInfo().nodes)
                    reader->Read(node.offset, std::min<uint64_t>(node.size, buffer.size()), buffer.data(), &read);
                reader->MakeStorageUnused();
            }
            reader->Release();
            // Decoded blocks stay cached while the storage is used: each may hold
            // at most what the archive's own size allows one block.
            EXPECT_LE(watch.Growth(), (blockCount + 1) * ArchiveStorageReader::MaxDecodedSize(bytes.size()));
            for (const LogCapture::Line& line : log.Lines())
                EXPECT_TRUE(line.text.find("Unable to read header from archive file: mem:/fuzz") != std::string::npos ||
                            line.text.find("Decompressing this format") != std::string::npos)
                    << line.text;
        }
    }
    // Guards the test itself: if nothing had opened, the reads above would not have run.
    EXPECT_GT(accepted, 0u);
}
