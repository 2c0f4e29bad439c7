/*
 * Compares the 128-bit hash with a table of known results, for inputs from 0 to 1000 bytes. Input
 * turns a row into bytes, and the row's seeds go into the two variables that Hash128 overwrites
 * with the result. The last row is hashed once more from an odd address, which must not change the
 * outcome.
 */
#include "Runtime/Utilities/SpookyV2.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Values made with the algorithm's published reference code. A null text
// means N bytes b[i] = (i * 7 + 3) mod 256.
struct Vector
{
    // When this is set, the bytes are the characters up to the terminating zero, which is not
    // hashed itself.
    const char* text;
    // Read only for rows without a text. The -1 in the text rows is never used, because their
    // length comes from strlen.
    int length;
    uint64_t seed1, seed2, hash1, hash2;
};

// SpookyHash V2 has a short path for less than 192 bytes and works in 96-byte blocks from there
// on, so the lengths sit on and beside such limits: 95 and 96, 191, 192 and 193, 383 and 384. Rows
// without a text come in pairs, first with zero seeds and then with non-zero ones, so a seed that
// is ignored or swapped shows up. The unaligned test takes whichever row is last, so a row added
// at the end becomes its input.
const Vector kReferenceVectors[] = {
    {"", -1, 0x0ULL, 0x0ULL, 0x232706fc6bf50919ULL, 0x8b72ee65b4e851c7ULL},
    {"a", -1, 0x0ULL, 0x0ULL, 0x1a108191a0bbc9bdULL, 0x754258f061412a92ULL},
    {"abc", -1, 0x0ULL, 0x0ULL, 0x8aab15f77537c967ULL, 0xc61367f8ca7811b0ULL},
    {"message digest", -1, 0x0ULL, 0x0ULL, 0xa087095ca5c23096ULL, 0x92a1679d4f4344dbULL},
    {"The quick brown fox jumps over the lazy dog", -1, 0x0ULL, 0x0ULL, 0x2b12e846aa0693c7ULL, 0x1d367e742407341bULL},
    {nullptr, 1, 0x0ULL, 0x0ULL, 0x4b87fa4c899cff30ULL, 0x81b68b651a1176a5ULL},
    {nullptr, 1, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x6ade68f26e400c16ULL, 0x457ddd82c25dc1aaULL},
    {nullptr, 15, 0x0ULL, 0x0ULL, 0x80ff2557a5f3fce9ULL, 0x9f9124303074ed55ULL},
    {nullptr, 15, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x360014c17ab22875ULL, 0xd95ceaf8ff2bde85ULL},
    {nullptr, 16, 0x0ULL, 0x0ULL, 0x996b234d7cd0c4edULL, 0x8a808f0f205dfad7ULL},
    {nullptr, 16, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x2791c3e8eb1cee78ULL, 0xb0f05056d78e2769ULL},
    {nullptr, 31, 0x0ULL, 0x0ULL, 0xb8cc43d889b92e0cULL, 0x833b8c390ccc43c5ULL},
    {nullptr, 31, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x3704407225c88fbfULL, 0x6767d93025c3fd92ULL},
    {nullptr, 32, 0x0ULL, 0x0ULL, 0xe10b9985690e40f4ULL, 0x28554cf193842d36ULL},
    {nullptr, 32, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0xf9464044804c82e2ULL, 0x3c5cef32d10607aeULL},
    {nullptr, 63, 0x0ULL, 0x0ULL, 0xca1cae9c64df1f4dULL, 0x50085c8ff26e412dULL},
    {nullptr, 63, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x67850c3799caff49ULL, 0xf0ab24ce6e010b2fULL},
    {nullptr, 64, 0x0ULL, 0x0ULL, 0x5345591ecf7c6e35ULL, 0x9a9760e466b05a95ULL},
    {nullptr, 64, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x40388f4e857ce83fULL, 0x0606acd6fc083354ULL},
    {nullptr, 95, 0x0ULL, 0x0ULL, 0x0a04c3f05543399dULL, 0xbbb50efe8502cfffULL},
    {nullptr, 95, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0xc8d22aa45aae11edULL, 0xa2d73bb64f524a50ULL},
    {nullptr, 96, 0x0ULL, 0x0ULL, 0x1f928ec4e1b51a12ULL, 0x5a481a7089a84595ULL},
    {nullptr, 96, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0xdbee5a9a02748d45ULL, 0xf41bb2bfd4bb57c2ULL},
    {nullptr, 127, 0x0ULL, 0x0ULL, 0x794bd49c618f8e6dULL, 0xa87552e00cf23885ULL},
    {nullptr, 127, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x3b553c3522c23395ULL, 0x87d660f88eb02e25ULL},
    {nullptr, 128, 0x0ULL, 0x0ULL, 0x80be0338cec34d0eULL, 0x597e4c15aa2d825aULL},
    {nullptr, 128, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x2d85d72f46691e48ULL, 0x6785ff57550a1030ULL},
    {nullptr, 191, 0x0ULL, 0x0ULL, 0x5a8b556721e70004ULL, 0xbfbe8ba61a7acb43ULL},
    {nullptr, 191, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x2b384eaed405d0ccULL, 0x5448a02b3b5169ebULL},
    {nullptr, 192, 0x0ULL, 0x0ULL, 0x4bd5231fc1b3b9cfULL, 0xf70d440762d6f476ULL},
    {nullptr, 192, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x1ab0f7a71b553f7dULL, 0x7a88093acaba1f8eULL},
    {nullptr, 193, 0x0ULL, 0x0ULL, 0x898f9ebe5674b3c2ULL, 0xe9529fbaf0941aa2ULL},
    {nullptr, 193, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0xb6622d3b8739037eULL, 0xd5d457611858f34bULL},
    {nullptr, 255, 0x0ULL, 0x0ULL, 0x8ace67f7151eb52dULL, 0x42f7769c487702d4ULL},
    {nullptr, 255, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x163917beae6abee8ULL, 0xa1520aeef5997f63ULL},
    {nullptr, 256, 0x0ULL, 0x0ULL, 0xb32400a476d054afULL, 0xdf1c76b4f3514605ULL},
    {nullptr, 256, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0xe2285b12b3782f45ULL, 0xa2dd16cf0b764247ULL},
    {nullptr, 383, 0x0ULL, 0x0ULL, 0x47ee214bcee6a16dULL, 0xe779095b19912d2eULL},
    {nullptr, 383, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x371ae866a80991f0ULL, 0xc713df5c86665a10ULL},
    {nullptr, 384, 0x0ULL, 0x0ULL, 0x6ae62d3d99a56f77ULL, 0xff469e686f266026ULL},
    {nullptr, 384, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x3e83eeb4dc29e639ULL, 0x69a097e803bed4aeULL},
    {nullptr, 1000, 0x0ULL, 0x0ULL, 0x85072d3218a51b05ULL, 0x2412672ca9b5bf48ULL},
    {nullptr, 1000, 0x0123456789abcdefULL, 0xfedcba9876543210ULL, 0x068bfbf73929f31dULL, 0xa62e6c179a74bc2cULL},
};

// Builds the bytes a row stands for. The pattern depends on the position alone, so a shorter
// generated input is a prefix of each longer one.
std::vector<uint8_t> Input(const Vector& v)
{
    // The empty text gives an empty vector, so Hash128 is also called with length 0 and a pointer
    // that may be null.
    if (v.text != nullptr)
        return std::vector<uint8_t>(v.text, v.text + std::strlen(v.text));
    std::vector<uint8_t> bytes(v.length);
    // Position 0 gives 3, position 1 gives 10 and position 36 gives 255; position 37 wraps, as 262
    // mod 256 is 6.
    for (int i = 0; i < v.length; ++i)
        bytes[i] = (uint8_t)((i * 7 + 3) % 256);
    return bytes;
}
} // namespace

TEST(SpookyHash, MatchesReferenceVectors)
{
    for (const Vector& v : kReferenceVectors)
    {
        const std::vector<uint8_t> input = Input(v);
        // These carry the seeds in and the hash out, so every row needs fresh copies; reusing them
        // would seed a row with the hash of the one before.
        uint64_t h1 = v.seed1, h2 = v.seed2;
        SpookyHash::Hash128(input.data(), input.size(), &h1, &h2);
        // Length and first seed identify the failing row, except for length 1 with seed 0, which
        // fits both the text "a" and a generated row.
        EXPECT_EQ(v.hash1, h1) << "length " << input.size() << " seed " << v.seed1;
        EXPECT_EQ(v.hash2, h2) << "length " << input.size() << " seed " << v.seed1;
    }
}

TEST(SpookyHash, UnalignedInputGivesSameHash)
{
    // The array's size divided by the size of one row is the number of rows, so this picks the
    // last: 1000 bytes with non-zero seeds, long enough for the block path.
    const Vector& v = kReferenceVectors[sizeof(kReferenceVectors) / sizeof(kReferenceVectors[0]) - 1];
    const std::vector<uint8_t> input = Input(v);
    // The three extra bytes in front move the input off the alignment that the vector's storage
    // has. The start is then an odd address, on no 2-, 4- or 8-byte boundary.
    std::vector<uint8_t> shifted(input.size() + 3);
    std::memcpy(shifted.data() + 3, input.data(), input.size());
    uint64_t h1 = v.seed1, h2 = v.seed2;
    SpookyHash::Hash128(shifted.data() + 3, input.size(), &h1, &h2);
    // The expected values are those of the aligned row, since the position in memory must not
    // enter the hash.
    EXPECT_EQ(v.hash1, h1);
    EXPECT_EQ(v.hash2, h2);
}
