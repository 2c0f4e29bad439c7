/*
 * Pins the text forms and bit layouts of the 128-bit hash and the GUID, and the values of
 * CityHash64. The two text forms differ in nibble order: the hash prints the high nibble of each
 * byte first, the GUID the low one. CityHash64 is checked against fixed values for short inputs,
 * then for distinct results, independence from alignment and sensitivity to single bits over
 * longer ones.
 */
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/Hash128.h"
#include "Runtime/Utilities/SpookyV2.h"
#include "Runtime/Utilities/VorlaGUID.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

TEST(Hash128, TextIsBytesInStorageOrder)
{
    Hash128 h;
    for (int i = 0; i < 16; ++i)
        h.hashData.bytes[i] = (uint8_t)i;
    EXPECT_STREQ("000102030405060708090a0b0c0d0e0f", Hash128ToString(h).c_str());
    h.hashData.bytes[15] = 0xAB;
    EXPECT_STREQ("000102030405060708090a0b0c0d0eab", Hash128ToString(h).c_str());
}

TEST(Hash128, PackResetAndCompare)
{
    Hash128 h;
    for (int i = 0; i < 4; ++i)
        h.hashData.u32[i] = 0x12345678;
    // Four equal words cancel to 0, and one that differs in its lowest bit leaves 1, as an XOR of
    // the words does.
    EXPECT_EQ(0u, h.PackToUInt32());
    h.hashData.u32[2] = 0x12345679;
    EXPECT_EQ(1u, h.PackToUInt32());
    EXPECT_TRUE(h.IsValid());
    h.Reset();
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(Hash128(), h);
    EXPECT_LT(Hash128(1, 0), Hash128(2, 0));
}

TEST(Hash128, CombiningFeedsHalvesAsSeeds)
{
    // A hash of "ab" seeded by the hash of "cd" is what combining gives.
    uint64_t a1 = 0, a2 = 0;
    SpookyHash::Hash128("cd", 2, &a1, &a2);
    Hash128 combined(a1, a2);
    // SpookyHash reads the last two arguments as seeds and then overwrites them with the result,
    // so combined is both input and output.
    SpookyHash::Hash128("ab", 2, &combined.hashData.u64[0], &combined.hashData.u64[1]);
    uint64_t b1 = 0, b2 = 0;
    SpookyHash::Hash128("ab", 2, &b1, &b2);
    // Shows that the seeds affect the result; no fixed value is compared.
    EXPECT_NE(Hash128(b1, b2), combined);
}

TEST(VorlaGUID, TextIsLowNibbleFirstPerByte)
{
    VorlaGUID g;
    uint8_t bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = (uint8_t)i;
    std::memcpy(g.data, bytes, 16);
    EXPECT_STREQ("00102030405060708090a0b0c0d0e0f0", GUIDToString(g).c_str());

    char raw[33];
    std::memset(raw, '#', sizeof(raw));
    // The value is written from its lowest nibble up, so 0x89ABCDEF gives "fedcba98" and a final
    // word of 1 gives "10000000".
    GUIDToString(VorlaGUID(0x89ABCDEF, 0, 0, 0x1), raw);
    EXPECT_EQ(0, std::memcmp("fedcba98000000000000000010000000", raw, 32));
    EXPECT_EQ('#', raw[32]); // no terminator written
}

TEST(VorlaGUID, InitGivesDistinctVersion4Uuids)
{
    std::set<core::string> seen;
    for (int i = 0; i < 64; ++i)
    {
        VorlaGUID g;
        g.Init();
        EXPECT_TRUE(g.IsValid());
        uint8_t bytes[16];
        std::memcpy(bytes, g.data, 16);
        // The high nibble of byte 6 is the UUID version, 4; the top two bits of byte 8 are the
        // variant, binary 10.
        EXPECT_EQ(0x40, bytes[6] & 0xF0);
        EXPECT_EQ(0x80, bytes[8] & 0xC0);
        seen.insert(GUIDToString(g));
    }
    EXPECT_EQ(64u, seen.size());
}

TEST(CityHash64, ShortInputsMatchIndependentValues)
{
    // Inputs up to 32 bytes take paths that a related published hash shares
    // with this one; these values were confirmed with an independent
    // implementation of it. Input: b[i] = (i * 7 + 3) mod 256.
    struct Case
    {
        int length;
        uint64_t hash;
    };
    const Case cases[] = {
        {0, 0x9ae16a3b2f90404fULL},
        {1, 13745158429558087051ULL},
        {2, 1655114877597445365ULL},
        {3, 4662423180930907492ULL},
        {4, 17566270577251613586ULL},
        {7, 5759834791111993764ULL},
        {8, 907454142650066470ULL},
        {9, 16509338067675758591ULL},
        {15, 3216519055487487771ULL},
        {16, 9140634717936656744ULL},
        {17, 14506534093795057959ULL},
        {24, 3530932784303194834ULL},
        {31, 13644964512845808587ULL},
        {32, 11907377154618496232ULL},
    };
    // One buffer serves all cases, each hashing a prefix of it.
    uint8_t data[32];
    for (int i = 0; i < 32; ++i)
        data[i] = (uint8_t)(i * 7 + 3);
    for (const Case& c : cases)
        EXPECT_EQ(c.hash, CityHash64(data, c.length)) << c.length;
}

TEST(CityHash64, EveryLengthPath)
{

    // Lengths across every branch (0-16, 17-32, 33-64, and the 64-byte loop)
    // hash to distinct values, and the start address does not matter.
    std::vector<uint8_t> data(400), shifted(401);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 131 + 7);
    // The copy starts one byte later, so the same content is read from a differently aligned
    // address.
    std::memcpy(shifted.data() + 1, data.data(), data.size());
    std::set<uint64_t> seen;
    for (size_t len = 0; len <= data.size(); ++len)
    {
        const uint64_t h = CityHash64(data.data(), len);
        EXPECT_EQ(h, CityHash64(shifted.data() + 1, len)) << len;
        seen.insert(h);
    }
    // Lengths 0 to 400 inclusive make 401 hashes, and a single collision would shrink the set.
    EXPECT_EQ(data.size() + 1, seen.size());

    // Every byte of a long input counts.
    const uint64_t full = CityHash64(data.data(), 300);
    // Samples nine positions, 0 to 296, spread over the 64-byte blocks and the tail; flipping one
    // bit at each must change the hash.
    for (size_t i = 0; i < 300; i += 37)
    {
        std::vector<uint8_t> changed(data.begin(), data.begin() + 300);
        changed[i] ^= 1;
        EXPECT_NE(full, CityHash64(changed.data(), 300)) << i;
    }
}
