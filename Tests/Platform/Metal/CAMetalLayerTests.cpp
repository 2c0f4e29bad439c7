/*
 * Takes a 24 x 16 BGRA layer through handing out, presenting and reusing drawables, and checks the
 * results on the CPU. The fixture builds a layer for each test on the base fixture's device, and
 * Frame turns a drawable into a committed clear-and-present buffer. The tests wait on that buffer
 * before they look at the presented count or pixels, since presenting takes effect with its
 * completion.
 */
#include "Tests/Platform/Metal/MetalTestKit.h"

namespace metaltest
{
struct Layer : MetalFixture
{
    CAMetalLayer* layer = nullptr;
    void SetUp() override
    {
        MetalFixture::SetUp();
        layer = CAMetalLayer::New();
        layer->setDevice(device);
        layer->setPixelFormat(MTLPixelFormatBGRA8Unorm);
        layer->setDrawableSize(MTLSize{24, 16, 1});
        // With no wait allowed, a request made while the drawables are all out gives nil at once
        // instead of blocking.
        layer->setNextDrawableTimeout(0);
    }
    void TearDown() override
    {
        Release(layer);
        MetalFixture::TearDown();
    }

    // One frame: clear the drawable, present it, commit.
    MTLCommandBuffer* Frame(CAMetalDrawable* drawable, MTLClearColor clear)
    {
        MTLCommandBuffer* cb = queue->commandBuffer();
        cb->renderCommandEncoderWithDescriptor(ColorPass(drawable->texture(), MTLLoadActionClear, clear))->endEncoding();
        cb->presentDrawable(drawable);
        cb->commit();
        return cb;
    }
};

TEST_F(Layer, ThreeDrawablesAreOutAtMostAndComeBackOncePresented)
{
    MTLAutoreleasePool pool;
    CAMetalDrawable* held[3];
    for (CAMetalDrawable*& drawable : held)
    {
        // The inner pool drains on each pass, so the explicit retain is what keeps the drawable
        // held by the test.
        MTLAutoreleasePool inner;
        drawable = Retain(layer->nextDrawable());
        ASSERT_NE(nullptr, drawable);
        EXPECT_EQ(24u, drawable->texture()->width());
        EXPECT_TRUE(drawable->texture()->isFramebufferOnly());
    }
    EXPECT_NE(held[0]->texture(), held[1]->texture());
    EXPECT_EQ(nullptr, layer->nextDrawable());

    MTLCommandBuffer* cb = Retain(Frame(held[1], {1, 0, 0, 1}));
    // Taken before the release, since held[1] is not to be touched afterwards; the pointer serves
    // only for the comparison below.
    MTLTexture* presentedTexture = held[1]->texture();
    held[1]->release();
    // Still out until the presenting buffer has completed.
    cb->waitUntilCompleted();
    EXPECT_EQ(1, layer->presentedCount());
    CAMetalDrawable* again = layer->nextDrawable();
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(presentedTexture, again->texture());
    cb->release();
    held[0]->release();
    held[2]->release();
}

TEST_F(Layer, ThePresentedFrameReadsBackInRGBAOrderAndFramebufferOnlyRefusesReads)
{
    CAMetalDrawable* drawable = layer->nextDrawable();
    ASSERT_NE(nullptr, drawable);
    // The engine's own reads of a framebuffer-only drawable get nothing.
    std::vector<uint8_t> probe(24 * 16 * 4, 0xAB);
    drawable->texture()->getBytes(probe.data(), 24 * 4, MTLRegionMake2D(0, 0, 24, 16), 0);
    EXPECT_EQ(0xAB, probe[0]);

    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
    EXPECT_FALSE(layer->ReadPresentedPixels(rgba, width, height));
    MTLCommandBuffer* cb = Frame(drawable, {1.0, 0.5, 0.0, 1.0});
    cb->waitUntilCompleted();
    ASSERT_TRUE(layer->ReadPresentedPixels(rgba, width, height));
    EXPECT_EQ(24, width);
    EXPECT_EQ(16, height);
    // The layer stores BGRA, but the read gives red first. Green was cleared to 0.5, or 127.5 of
    // 255, which may round either way, hence the tolerance of 1.
    EXPECT_EQ(255, rgba[0]);
    EXPECT_NEAR(128, rgba[1], 1);
    EXPECT_EQ(0, rgba[2]);
    EXPECT_EQ(255, rgba[3]);
}

TEST_F(Layer, WithheldDrawablesGiveNilAndFramesStayFlatInLiveObjects)
{
    layer->setWithholdDrawables(true);
    EXPECT_EQ(nullptr, layer->nextDrawable());
    layer->setWithholdDrawables(false);
    // All three in flight: the next one is waited for.
    layer->setNextDrawableTimeout(1.0);

    int64_t afterWarmUp = 0;
    MTLCommandBuffer* last = nullptr;
    for (int frame = 0; frame < 600; ++frame)
    {
        // Both counts are taken with the last buffer finished and the previous frame's pool
        // drained, so they compare like with like: a baseline after 100 frames, then a check 499
        // frames later.
        if (frame == 100 || frame == 599)
        {
            last->waitUntilCompleted();
            if (frame == 100)
                afterWarmUp = LiveObjectCount();
            else
                EXPECT_EQ(afterWarmUp, LiveObjectCount());
        }
        MTLAutoreleasePool pool;
        CAMetalDrawable* drawable = layer->nextDrawable();
        ASSERT_NE(nullptr, drawable) << frame;
        Release(last);
        last = Retain(Frame(drawable, {frame / 600.0, 0, 0, 1}));
    }
    last->waitUntilCompleted();
    last->release();
}
} // namespace metaltest
