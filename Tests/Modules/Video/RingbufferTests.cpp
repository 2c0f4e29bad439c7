// The single-producer, single-consumer float ring: whole frames only, two
// pieces across the wrap, positions that keep growing past 2^32.
#include "Modules/Video/Public/Ringbuffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

using RingbufferTemplates::ReadValuesFromRingBuffer;
using RingbufferTemplates::WriteValuesToRingBuffer;

namespace
{
// Each value equals its index in the stream, so a lost, repeated or swapped float shows up as a
// wrong number. Floats hold integers exactly up to 2^24, far above the 200000 reached here.
std::vector<float> Counting(uint32_t from, uint32_t count)
{
    std::vector<float> values(count);
    for (uint32_t k = 0; k < count; ++k)
        values[k] = static_cast<float>(from + k);
    return values;
}
} // namespace

// For every frame size, including those that do not divide the capacity,
// a stream written and read in uneven pieces comes out whole and in order,
// and each transfer moves whole frames only.
TEST(Ringbuffer, UnevenTransfersKeepWholeFramesInOrderAcrossTheWrap)
{
    for (uint32_t frame : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u})
    {
        Ringbuffer ring(kMemAudio, 256); // 64 floats
        uint32_t written = 0, read = 0;
        const uint32_t writes[] = {5, 17, 40, 3, 64, 29, 11, 50};
        const uint32_t reads[] = {9, 30, 1, 64, 22, 8, 45, 13};
        for (int round = 0; round < 40; ++round)
        {
            const uint32_t ask = writes[round % 8];
            // Values restart at written, which grows only by what the ring took, so refused floats
            // are offered again and the stream has no gaps.
            const std::vector<float> values = Counting(written, ask);
            const uint32_t free = ring.GetFreeBytes() / 4;
            const uint32_t w = WriteValuesToRingBuffer<float>(ring, values.data(), ask, frame);
            ASSERT_EQ(w % frame, 0u) << "frame " << frame;
            // The limit is the smaller of request and free space, rounded down to whole frames: in
            // round 0 with frame 3, an ask of 5 moves 3.
            ASSERT_EQ(w, std::min(ask, free) / frame * frame) << "frame " << frame << " round " << round;
            written += w;

            const uint32_t want = reads[round % 8];
            const uint32_t filled = ring.GetFilledBytes() / 4;
            // -1 cannot occur in the stream, which starts at 0 and rises, so it marks slots the
            // read must leave untouched.
            std::vector<float> out(want, -1.0f);
            const uint32_t r = ReadValuesFromRingBuffer<float>(ring, out.data(), want, frame);
            ASSERT_EQ(r, std::min(want, filled) / frame * frame) << "frame " << frame << " round " << round;
            for (uint32_t k = 0; k < r; ++k)
                ASSERT_EQ(out[k], static_cast<float>(read + k)) << "frame " << frame << " round " << round;
            for (uint32_t k = r; k < want; ++k)
                ASSERT_EQ(out[k], -1.0f) << "nothing past the frames read";
            read += r;
        }
        EXPECT_GT(read, 256u) << "the stream wrapped several times";
        EXPECT_EQ(ring.GetFilledBytes(), (written - read) * 4);
    }
}

TEST(Ringbuffer, PositionsWrapAt32Bits)
{
    Ringbuffer ring(kMemAudio, 64);
    // Equal positions mean an empty ring. This start is 16 bytes below 2^32 and 48 bytes into the
    // 64-byte ring, so one 48-byte write crosses both the counter's wrap and the ring's end.
    ring.m_ReadPosition = 0xfffffff0u;
    ring.m_WritePosition = 0xfffffff0u;
    const std::vector<float> values = Counting(0, 12);
    EXPECT_EQ(WriteValuesToRingBuffer<float>(ring, values.data(), 12, 2), 12u) << "only 16 bytes were free";
    // The unsigned sum wraps to 32, and 32 - 0xfffffff0 in 32 bits is still 48, the filled count
    // checked next.
    EXPECT_EQ(ring.m_WritePosition.load(), 0xfffffff0u + 48u);
    EXPECT_EQ(ring.GetFilledBytes(), 48u);
    std::vector<float> out(12);
    EXPECT_EQ(ReadValuesFromRingBuffer<float>(ring, out.data(), 12, 2), 12u);
    EXPECT_EQ(out, values);
    EXPECT_TRUE(ring.IsEmpty());
}

TEST(Ringbuffer, AFullRingTakesNothingAndAnEmptyOneGivesNothing)
{
    Ringbuffer ring(kMemAudio, 32);
    const std::vector<float> values = Counting(0, 10);
    EXPECT_EQ(WriteValuesToRingBuffer<float>(ring, values.data(), 10, 2), 8u);
    EXPECT_EQ(WriteValuesToRingBuffer<float>(ring, values.data(), 10, 2), 0u);
    float out[10];
    EXPECT_EQ(ReadValuesFromRingBuffer<float>(ring, out, 3, 2), 2u) << "whole frames only";
    EXPECT_EQ(ReadValuesFromRingBuffer<float>(ring, out, 1, 2), 0u) << "less than a frame asked";
    EXPECT_EQ(ReadValuesFromRingBuffer<float>(ring, out, 10, 2), 6u);
    EXPECT_EQ(ReadValuesFromRingBuffer<float>(ring, out, 10, 2), 0u);
    // The ring is empty again by now, so the 0 comes from the frame size and not from a lack of
    // space.
    EXPECT_EQ(WriteValuesToRingBuffer<float>(ring, values.data(), 10, 0), 0u) << "a frame of nothing moves nothing";
}

// One writer thread and one reader thread without a lock: the reader sees the
// writer's stream whole and in order.
TEST(Ringbuffer, OneWriterAndOneReaderNeedNoLock)
{
    Ringbuffer ring(kMemAudio, 1024);
    const uint32_t total = 200000;
    std::thread writer([&] {
        uint32_t next = 0;
        while (next < total)
        {
            const uint32_t ask = std::min<uint32_t>(37, total - next) / 2 * 2;
            const std::vector<float> values = Counting(next, ask);
            // A full ring takes 0, next stays put and the loop offers the same values again.
            next += WriteValuesToRingBuffer<float>(ring, values.data(), ask, 2);
            // An odd total would leave one float, which rounds to an ask of 0 and would keep this
            // loop running forever.
            if (ask == 0)
                break;
        }
    });
    uint32_t seen = 0;
    // Failures collect in a flag because an ASSERT would return from the test while the writer is
    // still joinable, and destroying such a std::thread terminates the program.
    bool inOrder = true;
    std::vector<float> out(50);
    while (seen < total / 2 * 2)
    {
        const uint32_t r = ReadValuesFromRingBuffer<float>(ring, out.data(), 50, 2);
        for (uint32_t k = 0; k < r; ++k)
            inOrder = inOrder && out[k] == static_cast<float>(seen + k);
        seen += r;
    }
    writer.join();
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(ring.IsEmpty());
}
