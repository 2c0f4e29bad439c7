/*
 * Runs a cached file stream over real temporary files and follows its cache window, position and
 * failure flag. Reads are checked against a byte pattern that a helper writes and a second helper
 * recomputes, so a block loaded from the wrong offset shows up as a wrong value. Small requests go
 * through one 4096-byte block, while larger ones go straight to the file. Written data is complete
 * on disk only after the cache is flushed.
 */
#include "Runtime/GI/Enlighten/VorlaGeoStream.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <vector>

namespace
{
// The term i / 256 is needed because i * 7 alone repeats in its low byte every 256 bytes. With it
// byte 0 is 0 and byte 256 is 1, so neighbouring pages differ.
std::string WritePattern(size_t size)
{
    const std::string path = MakeTestFolder("geostream") + "/data.bin";
    std::ofstream out(path, std::ios::binary);
    for (size_t i = 0; i < size; ++i)
        out.put(char(i * 7 + i / 256));
    return path;
}

// Must stay the same formula as in WritePattern, truncated to a byte in the same way.
uint8_t PatternAt(size_t i)
{
    return uint8_t(i * 7 + i / 256);
}
} // namespace

TEST(VorlaGeoStream, SmallReadsGoThroughTheAlignedBlock)
{
    const std::string path = WritePattern(10000);
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kFilePermissionRead));
    VorlaGeoStream stream(&file);
    uint32_t words[3];
    ASSERT_EQ(3u, stream.Read(words, 4, 3));
    EXPECT_EQ(0u, stream.GetCacheStart());
    EXPECT_EQ(4096u, stream.GetCacheLength());
    // A read inside another block loads that block.
    stream.SetPosition(5000);
    uint8_t byte = 0;
    ASSERT_EQ(1u, stream.Read(&byte, 1, 1));
    EXPECT_EQ(PatternAt(5000), byte);
    // Position 5000 is rounded down to a multiple of 4096.
    EXPECT_EQ(4096u, stream.GetCacheStart());
    // The last, short block.
    stream.SetPosition(9000);
    ASSERT_EQ(1u, stream.Read(&byte, 1, 1));
    EXPECT_EQ(8192u, stream.GetCacheStart());
    EXPECT_EQ(10000u - 8192u, stream.GetCacheLength());
    EXPECT_TRUE(stream.IsOk());
}

TEST(VorlaGeoStream, LargeReadAcrossABlockBoundaryBypassesTheCache)
{
    const std::string path = WritePattern(10000);
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kFilePermissionRead));
    VorlaGeoStream stream(&file);
    uint8_t first = 0;
    ASSERT_EQ(1u, stream.Read(&first, 1, 1));
    stream.SetPosition(4000);
    std::vector<uint8_t> big(5000);
    // Bytes 4000 to 8999 touch three blocks, yet the cache still describes the block loaded by the
    // one-byte read before.
    ASSERT_EQ(1u, stream.Read(big.data(), 5000, 1));
    for (size_t i = 0; i < big.size(); ++i)
        ASSERT_EQ(PatternAt(4000 + i), big[i]) << i;
    EXPECT_EQ(0u, stream.GetCacheStart());
    EXPECT_EQ(4096u, stream.GetCacheLength());
    EXPECT_EQ(9000u, stream.GetPosition());
    EXPECT_EQ(1000u, stream.GetBytesLeft());
}

TEST(VorlaGeoStream, ReadingPastTheEndFailsTheStream)
{
    const std::string path = WritePattern(100);
    FileAccessor file;
    ASSERT_TRUE(file.Open(path.c_str(), kFilePermissionRead));
    VorlaGeoStream stream(&file);
    std::vector<uint8_t> buffer(200);
    // Read returns whole elements, so one element of 200 bytes from a 100-byte file counts as 0,
    // not as a partial read.
    EXPECT_EQ(0u, stream.Read(buffer.data(), 200, 1));
    EXPECT_FALSE(stream.IsOk());
    EXPECT_EQ(0u, stream.Read(buffer.data(), 4, 0));
}

TEST(VorlaGeoStream, WritesAreCachedUntilFlushed)
{
    const std::string path = MakeTestFolder("geostream") + "/out.bin";
    std::vector<uint8_t> big(6000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = PatternAt(i);
    {
        // The inner scope ends the stream and the file before the path is opened again for
        // reading.
        FileAccessor file;
        ASSERT_TRUE(file.Open(path.c_str(), kFilePermissionWrite));
        VorlaGeoStream stream(&file);
        const uint32_t word = 0x11223344u;
        // The result is in elements, the cache length in bytes: two elements of two bytes give 2
        // and 4.
        EXPECT_EQ(2u, stream.Write(&word, 2, 2));
        EXPECT_EQ(4u, stream.GetCacheLength());
        // Larger than the cache: the cache goes out first, then the request directly.
        EXPECT_EQ(1u, stream.Write(big.data(), big.size(), 1));
        EXPECT_EQ(0u, stream.GetCacheLength());
        EXPECT_EQ(1u, stream.Write(&word, 4, 1));
        EXPECT_TRUE(stream.FlushWriteCache());
        EXPECT_TRUE(stream.IsOk());
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> back((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(4u + 6000u + 4u, back.size());
    // The word is stored low byte first, so the file starts with 0x44 and its last byte, 4 + 6000
    // + 3 = 6007, is 0x11.
    EXPECT_EQ(0x44, back[0]);
    EXPECT_EQ(PatternAt(0), back[4]);
    EXPECT_EQ(PatternAt(5999), back[6003]);
    EXPECT_EQ(0x11, back[6007]);
}
