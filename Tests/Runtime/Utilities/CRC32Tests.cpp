/*
 * Runs the begin, feed, done sequence of the checksum against the standard CRC-32 check value and
 * against zlib, with the running value handed from one feed to the next.
 */
#include "Runtime/Utilities/CRC32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

TEST(CRC32, CheckValueOfDigits)
{
    EXPECT_EQ(0xCBF43926u, CRCDone(CRCFeed(CRCBegin(), "123456789", 9)));
}

TEST(CRC32, EmptyFeedKeepsRunningValueAndEmptyChecksumIsZero)
{
    EXPECT_EQ(0x12345678u, CRCFeed(0x12345678u, "x", 0));
    EXPECT_EQ(0u, CRCDone(CRCBegin()));
}

TEST(CRC32, MatchesZlibFedInPieces)
{
    std::vector<unsigned char> data(10007);
    uint32_t seed = 1;
    for (unsigned char& b : data)
    {
        seed = seed * 1664525u + 1013904223u;
        b = static_cast<unsigned char>(seed >> 24);
    }
    const uLong expected = crc32(crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(data.size()));

    uint32_t crc = CRCBegin();
    size_t offset = 0;
    // Pieces grow as 1, 4, 13, 40 and so on, and std::min trims the last one to what remains.
    for (size_t piece = 1; offset < data.size(); piece = piece * 3 + 1)
    {
        size_t n = std::min(piece, data.size() - offset);
        crc = CRCFeed(crc, data.data() + offset, n);
        offset += n;
    }
    EXPECT_EQ(expected, CRCDone(crc));
}
