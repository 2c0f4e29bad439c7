/*
 * Forwards the player's frame, present, statistics and state calls to the GfxDevice it was built
 * with, converting enum and integer types on the way. The adapter holds a reference and no state
 * of its own, so the device must outlive it. Activating the back buffer, waiting for render jobs
 * and the GPU support check do not go through that reference.
 */
#include "Runtime/GfxDevice/PlayerGfxDeviceAdapter.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

PlayerGfxDevice::PresentMode PlayerGfxDeviceAdapter::GetPresentMode()
{
    // Two modes are enough here: whatever the device reports other than present-after-draw counts
    // as present-before-update.
    return m_Device.GetPresentMode() == GfxDevice::kPresentAfterDraw ? kPresentAfterDraw : kPresentBeforeUpdate;
}

void PlayerGfxDeviceAdapter::BeginFrame() { m_Device.BeginFrame(); }
void PlayerGfxDeviceAdapter::EndFrame() { m_Device.EndFrame(); }
bool PlayerGfxDeviceAdapter::IsInsideFrame() { return m_Device.IsInsideFrame(); }
void PlayerGfxDeviceAdapter::PresentFrame(int argument) { m_Device.PresentFrame(static_cast<ShaderChannelMask>(argument)); }
bool PlayerGfxDeviceAdapter::IsValidState() { return m_Device.IsValidState(); }
bool PlayerGfxDeviceAdapter::HandleInvalidState() { return m_Device.HandleInvalidState(); }
// The cast wraps negative numbers: a display of -1 would reach the device as 4294967295.
void PlayerGfxDeviceAdapter::SetDisplayTarget(int display) { m_Device.SetDisplayTarget(static_cast<uint32_t>(display)); }

void PlayerGfxDeviceAdapter::SetBackBufferActive()
{
    SetActiveRenderTexture(nullptr, 0, -1, 0, 0);
}

void PlayerGfxDeviceAdapter::EndGeometryJobFrame() { m_Device.EndGeometryJobFrame(); }
bool PlayerGfxDeviceAdapter::ShouldJobsSyncAtEndOfFrame() { return m_Device.ShouldJobsSyncAtEndOfFrame(); }

void PlayerGfxDeviceAdapter::SyncFrameResources()
{
    // The previous frame index, as the late end-of-frame step passes it.
    m_Device.SwapDynamicVBOBuffers(DynamicVBO::NextFrame());
    // The fence hooks are used only when a pool exists; without one the step ends after the buffer
    // swap.
    if (GPUFencePoolExists())
        GetGPUFencePoolHooks().clearCompletedFences();
}

void PlayerGfxDeviceAdapter::ResetFrameStats() { m_Device.ResetFrameStats(); }
void PlayerGfxDeviceAdapter::BeginFrameStats() { m_Device.BeginFrameStats(); }
bool PlayerGfxDeviceAdapter::GetSRGBWrite() { return m_Device.GetSRGBWrite(); }
void PlayerGfxDeviceAdapter::SetSRGBWrite(bool enable) { m_Device.SetSRGBWrite(enable); }
void PlayerGfxDeviceAdapter::SetInvertProjectionMatrix(bool invert) { m_Device.SetInvertProjectionMatrix(invert); }
void PlayerGfxDeviceAdapter::FinishRendering() { m_Device.FinishRendering(); }
void PlayerGfxDeviceAdapter::InvalidateState() { m_Device.InvalidateState(); }
void PlayerGfxDeviceAdapter::WaitForAllRenderJobsToComplete() { GfxDeviceWaitForAllRenderJobsToComplete(); }

core::string PlayerGfxDeviceAdapter::CheckGPUSupported()
{
    return GetGraphicsCaps().CheckGPUSupported();
}
