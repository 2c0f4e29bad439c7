#pragma once
// What the player asks of the graphics device: frames, presentation, display
// targets and the few state switches frame rendering makes. The graphics
// device core's adapter implements it over the real device. Main thread only.

#include "Runtime/Core/String.h"

class PlayerGfxDevice
{
public:
    enum PresentMode
    {
        kPresentBeforeUpdate = 0,
        kPresentAfterDraw = 1,
    };

    virtual ~PlayerGfxDevice() {}

    virtual PresentMode GetPresentMode() = 0;
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    // A frame is open between BeginFrame and EndFrame.
    virtual bool IsInsideFrame() = 0;
    virtual void PresentFrame(int argument) = 0;
    virtual bool IsValidState() = 0;
    // True when the device could recover.
    virtual bool HandleInvalidState() = 0;
    virtual void SetDisplayTarget(int display) = 0;
    virtual void SetBackBufferActive() = 0;
    virtual void EndGeometryJobFrame() = 0;
    virtual bool ShouldJobsSyncAtEndOfFrame() = 0;
    // Advances the dynamic vertex buffers, swaps them and drops completed GPU fences.
    virtual void SyncFrameResources() = 0;
    virtual void ResetFrameStats() = 0;
    // Starts counting a frame's statistics afresh.
    virtual void BeginFrameStats() = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual void SetInvertProjectionMatrix(bool invert) = 0;
    virtual void FinishRendering() = 0;
    // Waits for every outstanding asynchronous render job.
    virtual void WaitForAllRenderJobsToComplete() = 0;
    // Forgets the render state the device keeps, so the next draw sets it afresh.
    virtual void InvalidateState() = 0;
    // Empty when the GPU is supported, else the reason.
    virtual core::string CheckGPUSupported() = 0;
};

bool IsGfxDevice();
// Requires IsGfxDevice().
PlayerGfxDevice& GetPlayerGfxDevice();
// Installs the device graphics start-up made (or a test's); the caller keeps
// owning it. Null removes it.
void SetPlayerGfxDevice(PlayerGfxDevice* device);

// The device threading mode the command line asks for, read before the
// runtime starts: the first of "force-gfx-direct" (0), "force-gfx-st" (1)
// and "force-gfx-mt" (2) that is present; without any of them 6, which
// leaves the choice to device creation.
void ParseGfxDeviceArgs();
int GetRequestedGfxThreadingMode();
