#pragma once
// The stand-in's device and queue for the Metal back end's tests (the
// stand-in's own test kit), with the frame numbering reset to its start-up
// values around each test.

#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Tests/Platform/Metal/MetalTestKit.h"

class MetalDeviceTest : public metaltest::MetalFixture
{
protected:
    void SetUp() override
    {
        metaltest::MetalFixture::SetUp();
        metal::g_FrameCounter = 1;
        metal::g_SafeFrame = 0;
    }
    void TearDown() override
    {
        metaltest::MetalFixture::TearDown();
        metal::g_FrameCounter = 1;
        metal::g_SafeFrame = 0;
    }
    // The frame the device starts next; the GPU has finished `done` frames.
    static void NextFrame(uint32_t done = 0)
    {
        ++metal::g_FrameCounter;
        metal::g_SafeFrame = done;
    }
};
