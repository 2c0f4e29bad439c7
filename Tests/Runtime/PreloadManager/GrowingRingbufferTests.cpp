/*
 * Checks a byte ring that grows by linking further blocks, using typed helpers that write, peek
 * and consume one value at a time. The single-threaded tests pin capacity, block count and used
 * bytes after growth, draining and wrap-around. The last test lets one writer thread run against
 * the reading test thread. Reading takes two steps: peek returns a pointer, or null when nothing
 * is ready, and consume then moves past that value, so each test checks the value before consuming
 * it.
 */
#include "Runtime/PreloadManager/GrowingRingbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

namespace
{
struct Record24
{
    uint64_t a;
    uint64_t b;
    int32_t id;
};
// The fields take 8 + 8 + 4 = 20 bytes and alignment pads them to 24. The block arithmetic below
// relies on that size.
static_assert(sizeof(Record24) == 24, "test record");

using RingbufferTemplates::ConsumeValueFromRingBuffer;
using RingbufferTemplates::PeekValueFromRingBuffer;
using RingbufferTemplates::WriteValueToRingBuffer;
}

TEST(GrowingRingbuffer, FullFirstBlockLinksSecondAndReadingFreesFirst)
{
    GrowingRingbuffer ring(kMemSerialization, 4096);
    // 4096 / 4 = 1024 values fill the first block exactly, so the write of i = 1024 is the one
    // that needs a second block.
    for (int32_t i = 0; i < 1025; ++i)
        ASSERT_TRUE(WriteValueToRingBuffer(ring, i));
    EXPECT_EQ(8192u, ring.GetCapacity());
    EXPECT_EQ(2, ring.GetBlockCount());
    EXPECT_EQ(1025u * 4u, ring.GetUsedBytes());

    for (int32_t i = 0; i < 1025; ++i)
    {
        int32_t* value = PeekValueFromRingBuffer<int32_t>(ring);
        ASSERT_NE(nullptr, value);
        EXPECT_EQ(i, *value);
        ConsumeValueFromRingBuffer<int32_t>(ring);
    }
    EXPECT_EQ(nullptr, PeekValueFromRingBuffer<int32_t>(ring));
    // Draining brings the capacity back from 8192 to 4096: the block that was read out no longer
    // counts.
    EXPECT_EQ(4096u, ring.GetCapacity());
    EXPECT_EQ(1, ring.GetBlockCount());
    EXPECT_TRUE(ring.IsEmpty());
}

TEST(GrowingRingbuffer, RecordsThatCannotFitBeforeBlockEndAreSkippedOnBothSides)
{
    // 64-byte blocks hold two 24-byte records; the last 16 bytes are skipped.
    GrowingRingbuffer ring(kMemSerialization, 64);
    for (int32_t i = 0; i < 7; ++i)
        ASSERT_TRUE(WriteValueToRingBuffer(ring, Record24{uint64_t(i), uint64_t(i) * 3, i}));
    EXPECT_GE(ring.GetBlockCount(), 2);
    for (int32_t i = 0; i < 7; ++i)
    {
        Record24* r = PeekValueFromRingBuffer<Record24>(ring);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(i, r->id);
        EXPECT_EQ(uint64_t(i) * 3, r->b);
        ConsumeValueFromRingBuffer<Record24>(ring);
    }
    EXPECT_EQ(nullptr, PeekValueFromRingBuffer<Record24>(ring));
    // Zero used bytes shows that the skipped block ends do not stay counted as used.
    EXPECT_EQ(0u, ring.GetUsedBytes());
    EXPECT_EQ(1, ring.GetBlockCount());
}

TEST(GrowingRingbuffer, WrapsInsideOneBlockWhileReaderKeepsUp)
{
    GrowingRingbuffer ring(kMemSerialization, 64);
    // In total 100 * 24 = 2400 bytes pass through a 64-byte block. Each record is consumed before
    // the next write, so no growth is needed.
    for (int32_t i = 0; i < 100; ++i)
    {
        ASSERT_TRUE(WriteValueToRingBuffer(ring, Record24{0, 0, i}));
        Record24* r = PeekValueFromRingBuffer<Record24>(ring);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(i, r->id);
        ConsumeValueFromRingBuffer<Record24>(ring);
    }
    EXPECT_EQ(64u, ring.GetCapacity());
}

TEST(GrowingRingbuffer, MaximumSizeRefusesWrite)
{
    // The third argument caps the size: four 4-byte values fill the 16 bytes, and the fifth write
    // returns false instead of adding a block.
    GrowingRingbuffer ring(kMemSerialization, 16, 16);
    for (int32_t i = 0; i < 4; ++i)
        ASSERT_TRUE(WriteValueToRingBuffer(ring, i));
    EXPECT_FALSE(WriteValueToRingBuffer(ring, 4));
    EXPECT_EQ(16u, ring.GetCapacity());
}

TEST(GrowingRingbuffer, OneWriterOneReaderSeeEveryRecordInOrder)
{
    GrowingRingbuffer ring(kMemSerialization, 64);
    constexpr int32_t kCount = 200000;
    std::thread writer([&] {
        for (int32_t i = 0; i < kCount; ++i)
            WriteValueToRingBuffer(ring, Record24{uint64_t(i), ~uint64_t(i), i});
    });
    int32_t expected = 0;
    while (expected < kCount)
    {
        Record24* r = PeekValueFromRingBuffer<Record24>(ring);
        // Null here means that the writer has not delivered the next record yet, so the reader
        // tries again.
        if (r == nullptr)
            continue;
        ASSERT_EQ(expected, r->id);
        // b is the bitwise complement of the index, so a record seen before it was completely
        // written would fail here even if its id matched.
        ASSERT_EQ(~uint64_t(expected), r->b);
        ConsumeValueFromRingBuffer<Record24>(ring);
        ++expected;
    }
    writer.join();
    EXPECT_EQ(nullptr, PeekValueFromRingBuffer<Record24>(ring));
    EXPECT_EQ(1, ring.GetBlockCount());
}
