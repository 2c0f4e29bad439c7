#pragma once
// The stand-in's device for the Metal back end's tests, an autorelease pool
// around each test and the frame numbering reset to its start-up values.

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/metal/ScratchBufferMetal.h"

#include <gtest/gtest.h>

class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        device = mtl::MTLCreateSystemDefaultDevice();
        ASSERT_NE(device, nullptr) << "no Vulkan 1.3 device for the Metal stand-in";
        pool = mtl::AutoreleasePoolPush();
        metal::g_FrameCounter = 1;
        metal::g_SafeFrame = 0;
    }
    void TearDown() override
    {
        if (pool != nullptr)
            mtl::AutoreleasePoolPop(pool);
        mtl::Release(device);
        metal::g_FrameCounter = 1;
        metal::g_SafeFrame = 0;
    }
    // The frame the device starts next; the GPU has finished `done` frames.
    static void NextFrame(uint32_t done = 0)
    {
        ++metal::g_FrameCounter;
        metal::g_SafeFrame = done;
    }

    mtl::MTLDevice* device = nullptr;
    void* pool = nullptr;
};
