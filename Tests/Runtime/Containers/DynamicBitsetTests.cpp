/*
 * Checks the bitset both bit by bit and through its raw 32-bit words. The recurring rule is that
 * bits past the size in the last word stay zero, whatever the fill value or direction of a resize.
 * Whole-word comparisons can then be used to check the results.
 */
#include "Runtime/Containers/dynamic_bitset.h"

#include <gtest/gtest.h>

TEST(DynamicBitset, GrowingFillsNewBitsAndKeepsTheTailOfTheLastWordClear)
{
    dynamic_bitset bits(kMemTempAlloc);
    bits.resize(30, false);
    bits.set(0);
    bits.set(29);
    // The fill value reaches only bits 30 to 39, so growth starts in the middle of word 0. Bits 0,
    // 29, 30 and 31 make 0xE0000001, and bits 32 to 39 make 0xFF in word 1.
    bits.resize(40, true);
    ASSERT_EQ(bits.size(), 40u);
    ASSERT_EQ(bits.word_count(), 2u);
    EXPECT_TRUE(bits.test(0));
    for (size_t i = 1; i < 29; ++i)
        EXPECT_FALSE(bits.test(i)) << i;
    for (size_t i = 29; i < 40; ++i)
        EXPECT_TRUE(bits.test(i)) << i;
    EXPECT_EQ(bits.words()[0], 0xE0000001u);
    EXPECT_EQ(bits.words()[1], 0x000000FFu) << "bits 40-63 stay clear";
}

TEST(DynamicBitset, ShrinkingAndClearing)
{
    struct Case
    {
        size_t from;
        bool fill;
        size_t to;
        bool grow;
        uint32_t lastWord;
        size_t words;
    };
    // Sizes sit on either side of a word boundary. Going from 64 to 33 set bits must leave just
    // bit 32 in the second word, while 64 to 32 drops that word and keeps the first one full.
    const Case cases[] = {
        {64, true, 33, false, 0x1u, 2},
        {64, true, 32, false, 0xFFFFFFFFu, 1},
        {5, false, 64, false, 0x0u, 2},
        {32, true, 33, true, 0x1u, 2},
        {31, true, 32, true, 0xFFFFFFFFu, 1},
    };
    for (const Case& c : cases)
    {
        dynamic_bitset bits(c.from, c.fill, kMemTempAlloc);
        bits.resize(c.to, c.grow);
        EXPECT_EQ(bits.word_count(), c.words) << c.from << " -> " << c.to;
        EXPECT_EQ(bits.words()[bits.word_count() - 1], c.lastWord) << c.from << " -> " << c.to;
    }
    dynamic_bitset bits(10, true, kMemTempAlloc);
    dynamic_bitset copy(bits);
    // Resizing to zero releases the words, and the copy must be unaffected because it has its own.
    bits.resize(0);
    EXPECT_EQ(bits.words(), nullptr);
    EXPECT_EQ(bits.word_count(), 0u);
    EXPECT_TRUE(copy.test(9));
    copy.reset(9);
    EXPECT_FALSE(copy.test(9));
    // Ten set bits are 0x3FF, and clearing bit 9 leaves 0x1FF.
    EXPECT_EQ(copy.words()[0], 0x1FFu);
}

TEST(DynamicBitset, ResetClearsEveryBitAndKeepsTheCount)
{
    // Covers no words, a partial word, one full word, and 21 words of which the last uses 30 bits.
    for (size_t count : {size_t(0), size_t(1), size_t(32), size_t(670)})
    {
        dynamic_bitset bits(count, true, kMemTempAlloc);
        bits.reset();
        ASSERT_EQ(bits.size(), count);
        for (size_t w = 0; w < bits.word_count(); ++w)
            EXPECT_EQ(bits.words()[w], 0u) << count << " bits, word " << w;
    }
}

TEST(DynamicBitset, NoneSeesABitInAnyWord)
{
    dynamic_bitset empty(kMemTempAlloc);
    EXPECT_TRUE(empty.none());
    // The first and last bits of word 0, the first of word 1, and the last valid bit, which lies
    // in word 20.
    for (size_t bit : {size_t(0), size_t(31), size_t(32), size_t(669)})
    {
        dynamic_bitset bits(670, false, kMemTempAlloc);
        EXPECT_TRUE(bits.none());
        bits.set(bit);
        EXPECT_FALSE(bits.none()) << bit;
        bits.reset(bit);
        EXPECT_TRUE(bits.none()) << bit;
    }
}
