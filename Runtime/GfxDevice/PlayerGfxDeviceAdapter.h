#pragma once
// What the player asks of the device, answered by the main graphics device.
// Device creation installs one while the device exists. Main thread.

#include "Runtime/Misc/PlayerGfxDevice.h"

class GfxDevice;

class PlayerGfxDeviceAdapter : public PlayerGfxDevice
{
public:
    explicit PlayerGfxDeviceAdapter(GfxDevice& device) : m_Device(device) {}

    PresentMode GetPresentMode() override;
    void BeginFrame() override;
    void EndFrame() override;
    bool IsInsideFrame() override;
    void PresentFrame(int argument) override;
    bool IsValidState() override;
    bool HandleInvalidState() override;
    void SetDisplayTarget(int display) override;
    void SetBackBufferActive() override;
    void EndGeometryJobFrame() override;
    bool ShouldJobsSyncAtEndOfFrame() override;
    void SyncFrameResources() override;
    void ResetFrameStats() override;
    void BeginFrameStats() override;
    bool GetSRGBWrite() override;
    void SetSRGBWrite(bool enable) override;
    void SetInvertProjectionMatrix(bool invert) override;
    void FinishRendering() override;
    void InvalidateState() override;
    void WaitForAllRenderJobsToComplete() override;
    core::string CheckGPUSupported() override;

private:
    GfxDevice& m_Device;
};
