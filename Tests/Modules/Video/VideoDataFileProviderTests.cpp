// The file region the video back end reads through: its size, positions and
// reads clipped to the region's end, over a real file.
#include "Modules/Video/Public/VideoDataFileProvider.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
constexpr uint64_t kFileLength = 1000;

class VideoDataFileProviderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::string folder = MakeTestFolder("video-provider");
        ASSERT_FALSE(folder.empty());
        m_Path = folder + "/clip.bin";
        for (uint64_t i = 0; i < kFileLength; ++i)
            m_Bytes.push_back(static_cast<char>((i * 7 + 3) & 0xff));
        std::ofstream(m_Path, std::ios::binary).write(m_Bytes.data(), m_Bytes.size());
    }

    // What a read of `size` bytes at `at` into the region [start, start + regionSize) gives.
    std::string Expected(uint64_t start, uint64_t regionSize, uint64_t at, uint64_t size) const
    {
        if (at >= regionSize)
            return {};
        const uint64_t from = start + at;
        const uint64_t to = std::min(from + std::min(size, regionSize - at), kFileLength);
        return from < to ? std::string(m_Bytes.data() + from, to - from) : std::string();
    }

    std::string m_Path;
    std::vector<char> m_Bytes;
};

std::string ReadAt(VideoDataFileProvider& provider, uint64_t offset, size_t size)
{
    std::string buffer(size + 16, '\xee');
    const size_t got = provider.Read(offset, size, buffer.data());
    EXPECT_LE(got, size);
    // Nothing is written past what was reported.
    for (size_t k = got; k < buffer.size(); ++k)
        if (buffer[k] != '\xee')
        {
            ADD_FAILURE() << "byte " << k << " written past the " << got << " reported";
            break;
        }
    return buffer.substr(0, got);
}
} // namespace

TEST_F(VideoDataFileProviderTest, TheRegionSizeAndStartPosition)
{
    struct Case
    {
        uint64_t offset;
        uint64_t size;
        uint64_t expectedSize;
    };
    const Case cases[] = {
        {0, 0, kFileLength},      // size 0: the whole file
        {100, 0, 900},            // size 0: from the offset to the end
        {100, 50, 50},            // an explicit region
        {990, 100, 100},          // a region longer than the file keeps its size; reads stop at the file's end
        {kFileLength, 0, 0},      // offset at the end: empty
        {kFileLength + 5, 0, 0},  // offset past the end: empty, not a wrapped huge size
    };
    for (const Case& c : cases)
    {
        VideoDataFileProvider provider;
        ASSERT_TRUE(provider.Init(m_Path.c_str(), c.offset, c.size)) << c.offset;
        EXPECT_EQ(provider.GetSize(), c.expectedSize) << c.offset << "+" << c.size;
        EXPECT_EQ(provider.GetPosition(), 0u) << c.offset << "+" << c.size;
    }
}

TEST_F(VideoDataFileProviderTest, ReadsStopAtTheRegionEnd)
{
    VideoDataFileProvider provider;
    ASSERT_TRUE(provider.Init(m_Path.c_str(), 100, 50));
    EXPECT_EQ(ReadAt(provider, 0, 10), Expected(100, 50, 0, 10));
    EXPECT_EQ(ReadAt(provider, 40, 30), Expected(100, 50, 40, 30)) << "offset + size past the end";
    EXPECT_EQ(ReadAt(provider, 40, 30).size(), 10u);
    EXPECT_EQ(ReadAt(provider, 50, 10), "") << "offset at the end";
    EXPECT_EQ(ReadAt(provider, 51, 10), "") << "offset = size + 1";
    EXPECT_EQ(ReadAt(provider, std::numeric_limits<uint64_t>::max(), 10), "");

    // Sequential reads from the current position end at the region's end.
    ASSERT_TRUE(provider.Seek(0));
    std::string all;
    for (int i = 0; i < 10; ++i)
    {
        char buffer[16];
        const size_t got = provider.Read(sizeof(buffer), buffer);
        all.append(buffer, got);
        EXPECT_EQ(provider.GetPosition(), all.size());
    }
    EXPECT_EQ(all, Expected(100, 50, 0, 50));

    // A position past the end reads nothing rather than beyond the region.
    ASSERT_TRUE(provider.Seek(51));
    char buffer[64];
    EXPECT_EQ(provider.Read(sizeof(buffer), buffer), 0u);
    ASSERT_TRUE(provider.Seek(20));
    EXPECT_EQ(provider.GetPosition(), 20u);
    EXPECT_EQ(provider.Read(5, buffer), 5u);
    EXPECT_EQ(std::string(buffer, 5), Expected(100, 50, 20, 5));
}

TEST_F(VideoDataFileProviderTest, WithoutAFileEverythingAnswersNothing)
{
    VideoDataFileProvider provider;
    char buffer[8];
    EXPECT_EQ(provider.Read(sizeof(buffer), buffer), 0u);
    EXPECT_FALSE(provider.Seek(0));
    EXPECT_EQ(provider.GetPosition(), 0u);

    ASSERT_TRUE(provider.Init(m_Path.c_str(), 10, 20));
    EXPECT_FALSE(provider.Init((m_Path + ".missing").c_str(), 0, 0));
    EXPECT_EQ(provider.GetSize(), 0u) << "a failed open leaves no region";
    EXPECT_EQ(provider.Read(0, sizeof(buffer), buffer), 0u);
    EXPECT_EQ(provider.Read(sizeof(buffer), buffer), 0u);
    EXPECT_FALSE(provider.Seek(0));
    EXPECT_EQ(provider.GetPosition(), 0u);

    // The same object opens again.
    ASSERT_TRUE(provider.Init(m_Path.c_str(), 10, 20));
    EXPECT_EQ(ReadAt(provider, 0, 4), Expected(10, 20, 0, 4));
}

// Odd offsets and sizes, up to the largest 64-bit values: every read gives
// exactly the region's bytes that exist and nothing beyond.
TEST_F(VideoDataFileProviderTest, OddOffsetsAndSizesNeverReadOutsideTheRegion)
{
    const uint64_t big = std::numeric_limits<uint64_t>::max();
    const uint64_t starts[] = {0, 1, 499, 999, kFileLength, kFileLength + 1, big / 2, big - 1};
    const uint64_t sizes[] = {0, 1, 7, 500, kFileLength, kFileLength + 1, big - 10, big};
    const uint64_t ats[] = {0, 1, 6, 7, 8, 499, 999, kFileLength, kFileLength + 1, big - 1, big};
    const size_t counts[] = {0, 1, 3, 64, 2000};
    for (uint64_t start : starts)
        for (uint64_t size : sizes)
        {
            VideoDataFileProvider provider;
            ASSERT_TRUE(provider.Init(m_Path.c_str(), start, size));
            const uint64_t region = provider.GetSize();
            EXPECT_LE(region, big - start) << "the region's end is a 64-bit offset";
            for (uint64_t at : ats)
                for (size_t count : counts)
                {
                    ASSERT_EQ(ReadAt(provider, at, count), Expected(start, region, at, count))
                        << "region " << start << "+" << size << " read " << count << " at " << at;
                    provider.Seek(at);
                    std::string buffer(count + 1, '\0');
                    const size_t got = provider.Read(count, buffer.data());
                    ASSERT_EQ(buffer.substr(0, got), Expected(start, region, at, count))
                        << "region " << start << "+" << size << " read " << count << " from position " << at;
                }
        }
}
