/*
 * Drives AsyncUploadRingBuffer through scripted takes and gives, comparing the returned pointer
 * and the ring's positions with a table after every step. Each case starts on a fresh ring, and
 * its steps run in order because every expected position builds on the one before. Memory comes
 * back oldest first, by size alone, so a give repeats the size of the oldest region still held.
 */
#include "Runtime/Graphics/AsyncUploadRingBuffer.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// One step on a ring: take `size` bytes (expecting the region at `offset`,
// or -1 for a refusal) or give back `size` bytes; then the positions.
struct Step
{
    bool acquire;
    uint32_t size;
    // Checked on a take only; a give carries 0 here as filler.
    int offset;
    uint32_t read;
    uint32_t write;
    // Tells full from empty when read equals write: 6, 6 with count 1 is a full ring, 6, 6 with
    // count 0 an empty one.
    uint32_t wrapCount;
};

struct Case
{
    const char* name;
    uint32_t capacity;
    std::vector<Step> steps;
};

const bool kTake = true;
const bool kGive = false;

TEST(AsyncUploadRingBuffer, CapacityIsTheNextPowerOfTwo)
{
    EXPECT_EQ(128u, AsyncUploadRingBuffer(100, kMemTempAlloc).GetCapacity());
    EXPECT_EQ(128u, AsyncUploadRingBuffer(128, kMemTempAlloc).GetCapacity());
    EXPECT_EQ(256u, AsyncUploadRingBuffer(129, kMemTempAlloc).GetCapacity());
    EXPECT_EQ(2097152u, AsyncUploadRingBuffer(1572868, kMemTempAlloc).GetCapacity());
}

TEST(AsyncUploadRingBuffer, RegionsWrapWithoutSplittingAndComeBackInOrder)
{
    // A region never straddles the end. With capacity 16, read 6 and write 12, a take of 6 doesn't
    // fit the 4 tail bytes, so it starts at 0 and raises the wrap count. When that region is given
    // back, read jumps from 12 past the same tail to 6 and the count falls to 0.
    const Case cases[] = {
        {"fills to the end, then refuses", 16,
         {{kTake, 8, 0, 0, 8, 0}, {kTake, 8, 8, 0, 16, 0}, {kTake, 1, -1, 0, 16, 0}}},
        {"too large for the ring", 16, {{kTake, 17, -1, 0, 0, 0}}},
        {"tail holds it exactly: no wrap", 16,
         {{kTake, 10, 0, 0, 10, 0}, {kGive, 10, 0, 10, 10, 0}, {kTake, 6, 10, 10, 16, 0}}},
        {"empty ring with a short tail starts again at 0", 16,
         {{kTake, 12, 0, 0, 12, 0}, {kGive, 12, 0, 12, 12, 0}, {kTake, 8, 0, 12, 8, 1}, {kGive, 8, 0, 8, 8, 0}}},
        {"wraps in front of a held region and fills up", 16,
         {{kTake, 6, 0, 0, 6, 0}, {kTake, 6, 6, 0, 12, 0}, {kGive, 6, 0, 6, 12, 0},
          {kTake, 6, 0, 6, 6, 1}, {kTake, 1, -1, 6, 6, 1},
          {kGive, 6, 0, 12, 6, 1}, {kGive, 6, 0, 6, 6, 0}}},
        {"wrapped room keeps one byte between write and read", 32,
         {{kTake, 16, 0, 0, 16, 0}, {kTake, 8, 16, 0, 24, 0}, {kGive, 16, 0, 16, 24, 0},
          {kTake, 12, 0, 16, 12, 1}, {kTake, 4, -1, 16, 12, 1}, {kTake, 3, 12, 16, 15, 1}}},
        {"head too small and tail too short: refused", 16,
         {{kTake, 4, 0, 0, 4, 0}, {kTake, 8, 4, 0, 12, 0}, {kGive, 4, 0, 4, 12, 0}, {kTake, 5, -1, 4, 12, 0}}},
        {"after the wrap is given back, the head before the read position is used", 16,
         {{kTake, 12, 0, 0, 12, 0}, {kGive, 12, 0, 12, 12, 0}, {kTake, 8, 0, 12, 8, 1},
          {kGive, 8, 0, 8, 8, 0}, {kTake, 8, 8, 8, 16, 0}, {kTake, 8, 0, 8, 8, 1}, {kTake, 1, -1, 8, 8, 1}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        AsyncUploadRingBuffer ring(c.capacity, kMemTempAlloc);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            SCOPED_TRACE("step " + std::to_string(i));
            const Step& step = c.steps[i];
            if (step.acquire)
            {
                uint8_t* region = ring.AcquireWritePtr(step.size);
                if (step.offset < 0)
                    EXPECT_EQ(nullptr, region);
                else
                    EXPECT_EQ(ring.GetData() + step.offset, region);
            }
            else
                ring.ReleaseReadPtr(step.size);
            // Also runs after a refusal, so a refused take must leave the positions as they were.
            EXPECT_EQ(step.read, ring.GetReadPosition());
            EXPECT_EQ(step.write, ring.GetWritePosition());
            EXPECT_EQ(step.wrapCount, ring.GetWrapCount());
        }
    }
}
} // namespace
