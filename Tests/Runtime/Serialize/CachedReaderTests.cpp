/*
 * Checks the block-wise readers and writers against memory buffers and real temporary files. The
 * bytes come from one deterministic pattern, pass through a back end cut into small blocks, and
 * are compared with what CachedReader or CachedWriter delivers. Block sizes and positions are
 * picked so that values straddle block borders, bulk reads go past the cache, or ranges run out.
 * The file-backed tests need the async read manager, which their fixture starts before the test
 * body and stops after it.
 */
#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Serialize/CachedReader.h"
#include "Runtime/Serialize/CachedWriter.h"
#include "Runtime/Serialize/FileCacherRead.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
// The i / 251 term breaks the 256-byte period that i * 7 alone would have: bytes[0] is 0 but
// bytes[256] is 1. Data taken from a wrong block 256 bytes away therefore does not compare equal.
std::vector<uint8_t> Pattern(size_t size)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return bytes;
}

// Counts direct reads and records which blocks are locked.
class CountingReader : public MemoryCacheReader
{
public:
    using MemoryCacheReader::MemoryCacheReader;
    // The request is noted before it is forwarded, so a read that fails is recorded as well.
    bool DirectRead(void* destination, size_t position, size_t size) override
    {
        directReads.push_back({position, size});
        return MemoryCacheReader::DirectRead(destination, position, size);
    }
    void LockCacheBlock(size_t block, uint8_t** begin, uint8_t** end) override
    {
        locked = static_cast<long>(block);
        MemoryCacheReader::LockCacheBlock(block, begin, end);
    }
    // The argument is ignored, as the tests expect one block to be held at a time; -1 marks that
    // none is.
    void UnlockCacheBlock(size_t) override { locked = -1; }
    std::vector<std::pair<size_t, size_t>> directReads;
    long locked = -1;
};

// The process ID in the folder name keeps test processes that run side by side from overwriting
// each other's files. The folder is created on each call, so a caller can write to the returned
// path straight away.
std::string TempPath(const char* name)
{
    // An unset variable and an empty one both fall back to /tmp.
    const char* base = std::getenv("VORLA_TEST_TMP");
    std::string dir = std::string(base && *base ? base : "/tmp") + "/serialize-" + std::to_string(getpid());
    CreateDirectoryRecursive(core::string(dir.c_str()));
    return dir + "/" + name;
}

// Mode "wb" cuts an existing file to zero length first, and closing flushes the data, so a reader
// opened afterwards sees exactly these bytes.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}
} // namespace

// Blocks are 100 bytes long, so the four bytes at 98 to 101 come half from block 0 and half from
// block 1. The reader has to join them and keep block 1 locked, and End reports the position after
// them, 102.
TEST(CachedReader, ValueAcrossBlockBoundaryLeavesNextBlockLocked)
{
    std::vector<uint8_t> bytes = Pattern(256);
    CountingReader backEnd(bytes.data(), bytes.size(), 100);
    CachedReader reader;
    reader.InitRead(backEnd, 98, 100);
    uint32_t value;
    reader.Read(value);
    uint32_t expected;
    // Copied with memcpy because offset 98 is not a multiple of four, so the bytes cannot be read
    // through a uint32_t pointer.
    std::memcpy(&expected, &bytes[98], 4);
    EXPECT_EQ(expected, value);
    EXPECT_EQ(1, backEnd.locked);
    EXPECT_EQ(102u, reader.End());
}

// The read covers 100 to 21614. The first 7068 bytes finish block 0, blocks 1 and 2 are whole and
// go in one direct read of 14336 bytes at 7168, and the last 110 bytes come from block 3, which
// stays locked.
TEST(CachedReader, BulkReadGoesDirectForWholeBlocks)
{
    const size_t block = 7168;
    std::vector<uint8_t> bytes = Pattern(block * 5);
    CountingReader backEnd(bytes.data(), bytes.size(), block);
    CachedReader reader;
    reader.InitRead(backEnd, 0, bytes.size());
    reader.SetPosition(100);
    std::vector<uint8_t> out(3 * block + 10);
    reader.Read(out.data(), out.size());
    EXPECT_EQ(0, std::memcmp(out.data(), &bytes[100], out.size()));
    ASSERT_EQ(1u, backEnd.directReads.size());
    EXPECT_EQ(block, backEnd.directReads[0].first);
    EXPECT_EQ(2 * block, backEnd.directReads[0].second);
    EXPECT_EQ(100 + out.size(), reader.GetPosition());
    EXPECT_EQ(3, backEnd.locked);
}

// The range is 10 bytes. The first value takes 8, so the next four would end at 12 and fail. The
// single byte after that would still fit at position 8, yet it is zero too: a failed reader stays
// failed, does not move on and logs no second time.
TEST(CachedReader, ReadPastRangeLogsOnceThenGivesZeros)
{
    std::vector<uint8_t> bytes = Pattern(64);
    MemoryCacheReader backEnd(bytes.data(), bytes.size(), 16);
    LogCapture log;
    CachedReader reader;
    reader.InitRead(backEnd, 0, 10);
    uint64_t a;
    reader.Read(a);
    // Filled with ones so that the zero checked below must have been stored by the reader.
    uint32_t b = 0xFFFFFFFF;
    reader.Read(b);
    EXPECT_EQ(0u, b);
    uint8_t c = 0xFF;
    reader.Read(c);
    EXPECT_EQ(0u, c);
    EXPECT_EQ(8u, reader.End());
    EXPECT_EQ(1u, log.Count("The file 'none' is corrupted! Remove it and launch vorla again!\n[Position out of bounds!]"));
}

TEST(CachedReader, Align4ReadAndWrite)
{
    std::vector<uint8_t> bytes = Pattern(64);
    MemoryCacheReader backEnd(bytes.data(), bytes.size(), 32);
    CachedReader reader;
    reader.InitRead(backEnd, 0, 64);
    reader.SetPosition(5);
    reader.Align4Read();
    // Position 5 rounds up to 8; a position already on a multiple of four does not move, as the
    // second call shows.
    EXPECT_EQ(8u, reader.GetPosition());
    reader.Align4Read();
    EXPECT_EQ(8u, reader.GetPosition());
    reader.End();

    dynamic_array<uint8_t> out(kMemTempAlloc);
    MemoryCacheWriter writerBackEnd(out, 16);
    CachedWriter writer;
    writer.InitWrite(writerBackEnd);
    const uint8_t six[6] = {1, 2, 3, 4, 5, 6};
    writer.Write(six, 6);
    writer.Align4Write();
    writer.CompleteWriting();
    // Six bytes are padded with two zeros. Completing leaves the array at the written length of 8,
    // not at the 16 bytes of its block.
    ASSERT_EQ(8u, out.size());
    EXPECT_EQ(0, out[6]);
    EXPECT_EQ(0, out[7]);
}

// The bulk write crosses the border at 100 and the single-byte writes cross the one at 200, so
// both write paths have to change blocks.
TEST(CachedWriter, WritesAcrossBlocksAndReadsBackThroughBlocks)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc, 100);
    CachedWriter writer;
    writer.InitWrite(blocks);
    std::vector<uint8_t> bytes = Pattern(250);
    writer.Write(bytes.data(), 150);
    for (size_t i = 150; i < 250; ++i)
        writer.Write(bytes[i]);
    writer.CompleteWriting();
    EXPECT_EQ(250u, blocks.GetFileLength());

    MemoryCacherReadBlocks reader(blocks.GetBlocks(), 250, 100);
    uint8_t* begin;
    uint8_t* end;
    reader.LockCacheBlock(2, &begin, &end);
    // The last block ends where the data does: 250 - 200 leaves 50 bytes, although the block size
    // is 100.
    EXPECT_EQ(50, end - begin);
    std::vector<uint8_t> back(250);
    reader.DirectRead(back.data(), 0, 250);
    EXPECT_EQ(bytes, back);
}

// The cloning writer names itself a memory stream and, once complete, keeps
// the blocks its length covers plus one, whatever it visited beyond.
TEST(CachedWriter, BlockMemoryWriterKeepsTheBlocksOfItsLength)
{
    BlockMemoryCacheWriter blocks(kMemTempAlloc, 100);
    EXPECT_EQ(blocks.GetPathName(), core::string("MemoryStream"));
    CachedWriter writer;
    writer.InitWrite(blocks);
    std::vector<uint8_t> bytes = Pattern(150);
    writer.Write(bytes.data(), 150);
    // Jumping to 450 and writing one byte reaches block 4, which makes five blocks. Moving back to
    // 150 before completing sets the length, so 150 / 100 + 1 = 2 blocks remain.
    writer.SetPosition(450);
    writer.Write(bytes[0]);
    EXPECT_EQ(blocks.GetBlockCount(), 5u);
    writer.SetPosition(150);
    writer.CompleteWriting();
    EXPECT_EQ(blocks.GetFileLength(), 150u);
    EXPECT_EQ(blocks.GetBlockCount(), 2u);
    std::vector<uint8_t> back(150);
    MemoryCacherReadBlocks reader(blocks.GetBlocks(), 150, 100);
    reader.DirectRead(back.data(), 0, 150);
    EXPECT_EQ(bytes, back);
}

TEST(CacheReaderBase, AddressOfMemoryUnsupportedIsLogged)
{
    std::vector<uint8_t> bytes = Pattern(10);
    struct NoMemory : MemoryCacheReader
    {
        using MemoryCacheReader::MemoryCacheReader;
        // The qualified call goes past the override in MemoryCacheReader and reaches the base
        // class version, which logs and returns null.
        void* GetAddressOfMemory() override { return CacheReaderBase::GetAddressOfMemory(); }
    } backEnd(bytes.data(), bytes.size());
    LogCapture log;
    EXPECT_EQ(nullptr, backEnd.GetAddressOfMemory());
    EXPECT_TRUE(log.Contains("GetAddressOfMemory called on CacheReaderBase which does not support it"));
}

// Test-local cachers are destroyed at the end of the test body, before TearDown stops the manager
// they read through.
class FileCacherReadTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeAsyncReadManager(); }
    void TearDown() override { CleanupAsyncReadManager(); }
};

// The 1000 bytes make seven full blocks of 128 and a last one of 104. Reads of 10 bytes regularly
// straddle a border, the first one at 120 to 130.
TEST_F(FileCacherReadTest, ReadsFileThroughTwoSlotsWithReadAhead)
{
    std::vector<uint8_t> bytes = Pattern(1000);
    std::string path = TempPath("cacher.bin");
    WriteFile(path, bytes);
    for (bool readAhead : {false, true})
    {
        FileCacherRead cacher(kMemTempAlloc, core::string(path.c_str()), 128, readAhead);
        EXPECT_EQ(1000u, cacher.GetFileLength());
        CachedReader reader;
        reader.InitRead(cacher, 0, 1000);
        std::vector<uint8_t> out(1000);
        for (size_t i = 0; i < 1000; i += 10)
            reader.Read(&out[i], 10);
        EXPECT_EQ(bytes, out);
        // Going back to block 0 after reaching the end makes the cacher load again a block it has
        // already passed.
        reader.SetPosition(5);
        uint32_t value;
        reader.Read(value);
        uint32_t expected;
        std::memcpy(&expected, &bytes[5], 4);
        EXPECT_EQ(expected, value);
        std::vector<uint8_t> bulk(600);
        // From 300 to 900: 84 bytes finish block 2, blocks 3 to 6 are whole (512 bytes), and 4
        // bytes come from block 7.
        reader.SetPosition(300);
        reader.Read(bulk.data(), bulk.size());
        EXPECT_EQ(0, std::memcmp(bulk.data(), &bytes[300], 600));
        reader.End();
    }
}

// A look-up in the middle of a read (the loader reading a component's script
// reference) locks and releases the block the reader holds, then reads two
// other blocks: the reader's block must stay where it is.
TEST_F(FileCacherReadTest, ALookUpOfTheReadersOwnBlockLeavesItHeld)
{
    std::vector<uint8_t> bytes = Pattern(1000);
    std::string path = TempPath("lookup.bin");
    WriteFile(path, bytes);
    for (bool readAhead : {false, true})
    {
        FileCacherRead cacher(kMemTempAlloc, core::string(path.c_str()), 128, readAhead);
        CachedReader reader;
        reader.InitRead(cacher, 0, 1000);
        std::vector<uint8_t> out(1000);
        reader.Read(out.data(), 10);
        uint8_t looked[4];
        // Offset 20 lies in block 0, which the reader holds; 300 and 700 lie in blocks 2 and 5 and
        // compete for the slots.
        ReadFileCache(cacher, looked, 20, 4);
        ReadFileCache(cacher, looked, 300, 4);
        ReadFileCache(cacher, looked, 700, 4);
        EXPECT_EQ(0, std::memcmp(looked, &bytes[700], 4));
        // Continues inside block 0. Had the look-ups reused its slot, these 100 bytes would come
        // from another block.
        reader.Read(&out[10], 100);
        EXPECT_EQ(0, std::memcmp(out.data(), bytes.data(), 110)) << readAhead;
        reader.End();
    }
}

TEST_F(FileCacherReadTest, DirectReadPastEndIsLogged)
{
    std::vector<uint8_t> bytes = Pattern(100);
    std::string path = TempPath("short.bin");
    WriteFile(path, bytes);
    FileCacherRead cacher(kMemTempAlloc, core::string(path.c_str()), 64, false);
    LogCapture log;
    std::vector<uint8_t> out(200);
    // Just 50 bytes follow position 50, fewer than the 100 asked for; the log carries the text of
    // the failed condition.
    cacher.DirectRead(out.data(), 50, 100);
    EXPECT_TRUE(log.Contains("m_FileSize - position < size"));
}

TEST_F(FileCacherReadTest, AFileTruncatedAfterInitReadGivesZerosAndTheCorruptionMessage)
{
    std::vector<uint8_t> bytes = Pattern(1000);
    std::string path = TempPath("shrinks.bin");
    WriteFile(path, bytes);
    FileCacherRead cacher(kMemTempAlloc, core::string(path.c_str()), 128, false);
    CachedReader reader;
    reader.InitRead(cacher, 0, 1000);
    // The reader's range was set to 1000 bytes before the file shrank, so its own bounds check
    // passes and the failure has to come from the back end.
    ASSERT_EQ(0, truncate(path.c_str(), 200));

    LogCapture log;
    std::vector<uint8_t> out(3 * 128, 0xEE);
    reader.SetPosition(128);
    reader.Read(out.data(), out.size()); // three whole blocks, read directly
    // Bytes 128 to 199 still exist in the file, but a failed read clears the whole destination and
    // hands out no partial data.
    EXPECT_EQ(out, std::vector<uint8_t>(out.size(), 0));
    const std::string corrupted = "The file '" + std::string(cacher.GetPathName().c_str()) +
                                  "' is corrupted! Remove it and launch vorla again!\n[Position out of bounds!]";
    EXPECT_EQ(log.Count(corrupted), 1u) << log.Text();
    // Later reads stay zero and say nothing more.
    uint32_t value = 0xFFFFFFFF;
    reader.Read(value);
    EXPECT_EQ(value, 0u);
    reader.End();
    EXPECT_EQ(log.Count(corrupted), 1u) << log.Text();

    // Memory back ends answer the same way for a range past their end.
    MemoryCacheReader memory(bytes.data(), 100, 64);
    std::vector<uint8_t> tail(64, 0xEE);
    // 50 + 64 passes the end at 100, so the read fails and clears the buffer; 36 + 64 ends exactly
    // there and succeeds.
    EXPECT_FALSE(memory.DirectRead(tail.data(), 50, 64));
    EXPECT_EQ(tail, std::vector<uint8_t>(64, 0));
    EXPECT_TRUE(memory.DirectRead(tail.data(), 36, 64));
    EXPECT_EQ(0, std::memcmp(tail.data(), &bytes[36], 64));
}

TEST(ResourceImage, ReadsWholeFileAndReportsShortRead)
{
    std::vector<uint8_t> bytes = Pattern(300);
    std::string path = TempPath("image.resS");
    WriteFile(path, bytes);
    {
        LogCapture log;
        ResourceImage image(core::string(path.c_str()));
        ASSERT_EQ(300u, image.GetSize());
        EXPECT_EQ(0, std::memcmp(image.GetData(), bytes.data(), 300));
        EXPECT_FALSE(log.Contains("Resource image"));
    }
    {
        // A folder has a length but cannot be read.
        std::string dir = TempPath("folder.res");
        CreateDirectoryRecursive(core::string(dir.c_str()));
        LogCapture log;
        ResourceImageGroup group;
        group.AddResourceImage(kResourceImageData, core::string(dir.c_str()));
        group.Clear();
        // What length a folder reports depends on the file system. With a length of 0 there is
        // nothing to read short, so the message is expected just for a positive one.
        if (GetFileLength(core::string(dir.c_str())) > 0)
        {
            EXPECT_TRUE(log.Contains("Resource image couldn't be loaded completely"));
        }
    }
}
