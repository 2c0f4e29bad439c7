#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

#include <memory>
#include <string>

namespace
{
const uint32_t kMiB = 1024 * 1024;

class MetalScratchBufferTest : public MetalDeviceTest
{
protected:
    // The device's own pool: 4 MiB buffers, at most 16, 4 kept.
    MetalScratchBuffer* MakeDevicePool()
    {
        return new MetalScratchBuffer(device, &orphans, kMetalScratchBufferDevice, 4 * kMiB, 16, 4);
    }
    MetalScratchBufferManager orphans;
};

TEST_F(MetalScratchBufferTest, ReservationsOfOneFrameShareABufferAtAlignedOffsets)
{
    std::unique_ptr<MetalScratchBuffer> scratch(MakeDevicePool());
    MetalScratchBufferArea first, second;
    uint8_t* a = static_cast<uint8_t*>(scratch->Reserve(37, &first, 0));
    uint8_t* b = static_cast<uint8_t*>(scratch->Reserve(8, &second, 12));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(first.offset, 0u);
    EXPECT_EQ(second.offset, 48u);
    EXPECT_EQ(first.buffer.get(), second.buffer.get());
    EXPECT_EQ(b, static_cast<uint8_t*>(second.buffer->contents()) + 48);
    EXPECT_EQ(second.frame, 1u);
    EXPECT_STREQ(first.buffer->label(), "ScratchBuffer0_0");
}

TEST_F(MetalScratchBufferTest, NewFrameStartsAFreshEntryEvenWithRoomLeft)
{
    std::unique_ptr<MetalScratchBuffer> scratch(MakeDevicePool());
    MetalScratchBufferArea last, inFlight, reused;
    scratch->Reserve(37, &last, 0);

    // The GPU still runs frame 1: another buffer.
    NextFrame(0);
    scratch->Reserve(16, &inFlight, 0);
    EXPECT_NE(inFlight.buffer.get(), last.buffer.get());
    EXPECT_EQ(inFlight.offset, 0u);

    // Frame 1 is done: its buffer comes back, from its start.
    NextFrame(2);
    scratch->Reserve(16, &reused, 0);
    EXPECT_EQ(reused.buffer.get(), last.buffer.get());
    EXPECT_EQ(reused.offset, 0u);
    EXPECT_EQ(reused.frame, 3u);
}

TEST_F(MetalScratchBufferTest, BufferLengthIsTheMinimumOrTheNextPowerOfTwo)
{
    struct Case
    {
        uint32_t request;
        uint64_t length;
    };
    const Case cases[] = {{1, 4 * kMiB}, {4 * kMiB, 4 * kMiB}, {4 * kMiB + 1, 8 * kMiB}, {5 * kMiB, 8 * kMiB},
                          {9 * kMiB, 16 * kMiB}};
    for (const Case& c : cases)
    {
        std::unique_ptr<MetalScratchBuffer> scratch(MakeDevicePool());
        MetalScratchBufferArea area;
        ASSERT_NE(scratch->Reserve(c.request, &area, 0), nullptr) << c.request;
        EXPECT_EQ(area.buffer->length(), c.length) << c.request;
    }
}

TEST_F(MetalScratchBufferTest, FullPoolReplacesItsOldestBuffer)
{
    std::unique_ptr<MetalScratchBuffer> scratch(MakeDevicePool());
    MetalScratchBufferArea oldest;
    {
        mtl::MTLAutoreleasePool framePool;
        scratch->Reserve(64, &oldest, 0);
        // Nothing ever completes: 16 entries, then the oldest gets a new buffer.
        for (int frame = 2; frame <= 17; ++frame)
        {
            NextFrame(0);
            MetalScratchBufferArea area;
            scratch->Reserve(64, &area, 0);
            EXPECT_EQ(scratch->GetPoolSize(), frame <= 16 ? size_t(frame - 1) : 15u) << frame;
        }
    }
    const MetalScratchBuffer::PoolEntry* current = scratch->GetCurrentEntry();
    ASSERT_NE(current, nullptr);
    EXPECT_STREQ(current->buffer->label(), "ScratchBuffer0_16");
    EXPECT_NE(current->buffer.get(), oldest.buffer.get());
    // The replaced buffer lives on for whoever still holds it.
    EXPECT_EQ(oldest.buffer->retainCount(), 1u);
}

TEST_F(MetalScratchBufferTest, SpareBuffersShrinkByAThirdEverySixtyFrames)
{
    std::unique_ptr<MetalScratchBuffer> scratch(MakeDevicePool());
    // 16 busy frames of one switch each, then the GPU catches up.
    for (int i = 0; i < 60; ++i)
    {
        NextFrame(i < 16 ? 0 : 1000);
        scratch->SwapBuffers();
        if (i < 16)
            scratch->Reserve(64, nullptr, 0);
        if (i < 59)
        {
            EXPECT_EQ(scratch->GetPoolSize(), size_t(i < 16 ? i : 15)) << i;
        }
    }
    // 15 spare: (15 - 1) / 3 = 4 destroyed; demand (3 x 1 switch) keeps more.
    EXPECT_EQ(scratch->GetWantedPoolSize(), 3u);
    EXPECT_EQ(scratch->GetPoolSize(), 11u);
    EXPECT_EQ(scratch->GetFreeBuffersNum(), 11);
}

TEST_F(MetalScratchBufferTest, PoolGrowsToThreeTimesTheSwitchesBeforeReusing)
{
    std::unique_ptr<MetalScratchBuffer> scratch(MakeDevicePool());
    // Two switches in frame 1: 3 MiB twice does not fit one 4 MiB buffer.
    scratch->Reserve(3 * kMiB, nullptr, 0);
    scratch->Reserve(3 * kMiB, nullptr, 0);

    // The GPU is done with everything from here on.
    struct Step
    {
        uint32_t wanted;
        const char* current;
        size_t pooled;
    };
    // Frame 2: an average of 2 wants 6 entries, so a new buffer although the
    // oldest is free. Frame 3: the average falls to 3 / 2 = 1, 3 entries are
    // enough and the oldest comes back.
    const Step steps[] = {{6, "ScratchBuffer0_2", 2}, {3, "ScratchBuffer0_0", 2}};
    for (const Step& step : steps)
    {
        NextFrame(1000);
        scratch->SwapBuffers();
        scratch->Reserve(64, nullptr, 0);
        EXPECT_EQ(scratch->GetWantedPoolSize(), step.wanted);
        ASSERT_NE(scratch->GetCurrentEntry(), nullptr);
        EXPECT_STREQ(scratch->GetCurrentEntry()->buffer->label(), step.current);
        EXPECT_EQ(scratch->GetPoolSize(), step.pooled);
    }
}

TEST_F(MetalScratchBufferTest, ClearedEntryInUseWaitsInTheManager)
{
    MetalScratchBufferArea area;
    {
        mtl::MTLAutoreleasePool framePool;
        std::unique_ptr<MetalScratchBuffer> scratch(MakeDevicePool());
        scratch->Reserve(64, &area, 0);
    }
    ASSERT_EQ(orphans.GetOrphanCount(), 1u);
    metal::g_FrameCounter = 9;
    metal::g_SafeFrame = 5;
    orphans.PruneFreeBuffers(false);
    EXPECT_EQ(orphans.GetOrphanCount(), 1u) << "only every 10th frame";
    metal::g_FrameCounter = 10;
    metal::g_SafeFrame = 1;
    orphans.PruneFreeBuffers(false);
    EXPECT_EQ(orphans.GetOrphanCount(), 1u) << "frame 1 still on the GPU";
    metal::g_SafeFrame = 2;
    orphans.PruneFreeBuffers(false);
    EXPECT_EQ(orphans.GetOrphanCount(), 0u);
    EXPECT_EQ(area.buffer->retainCount(), 1u);
}
} // namespace
