#include "Runtime/Misc/PlayerRender.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerDisplayManager.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Misc/PlayerLoop.h"

namespace
{
const FrameStats s_FrameStats = {};
}

const FrameStats& GetFrameStats()
{
    return s_FrameStats;
}

void PlayerRender(bool presentNow)
{
    if (!IsGfxDevice())
        return;
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    // One recovery attempt per frame: a device that claims recovery but stays
    // invalid would otherwise hold the main thread here.
    if (!device.IsValidState() && (!device.HandleInvalidState() || !device.IsValidState()))
    {
        DebugStringToFile("Skipped rendering frame because GfxDevice is in invalid state (device lost)", 0, "", 805,
                          kLogMessageFlagLog);
        return;
    }

    const PlayerEngineHooks& hooks = GetPlayerEngineHooks();
    if (hooks.renderOffscreenCameras != nullptr)
        hooks.renderOffscreenCameras();
    device.SetBackBufferActive();
    if (!device.IsInsideFrame())
        device.BeginFrame();

    PlayerDisplayManager& displays = GetPlayerDisplayManager();
    const int displayCount = displays.DisplayCount();
    for (int display = 0; display < displayCount; ++display)
    {
        if (!displays.DisplayActiveAt(display))
            continue;
        displays.SetupDisplay(display);
        device.SetDisplayTarget(display);
        if (hooks.renderDisplayCameras != nullptr)
            hooks.renderDisplayCameras(display);
        if (gPlayerLoopCallbacks.UIEvents.CanvasManagerRenderOverlays != nullptr)
            gPlayerLoopCallbacks.UIEvents.CanvasManagerRenderOverlays(display);
        RenderOverlays(display);
    }

    device.EndGeometryJobFrame();
    if (device.ShouldJobsSyncAtEndOfFrame())
        device.SyncFrameResources();

    device.SetBackBufferActive();
    SetHasFrameToPresent(true);

    if (presentNow)
    {
        device.EndFrame();
        PresentFrame();
    }
    displays.SetupDisplay(0);
}

void RenderOverlays(int display)
{
    // Without a device there is nothing to draw into.
    if (!IsGfxDevice())
        return;
    PlayerGfxDevice& device = GetPlayerGfxDevice();
    const bool sRGBWrite = device.GetSRGBWrite();
    device.SetSRGBWrite(false);
    if (gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays != nullptr)
        gPlayerLoopCallbacks.UIEvents.IMGUIRenderOverlays(display);
    const PlayerEngineHooks& hooks = GetPlayerEngineHooks();
    if (hooks.drawSplashFrame != nullptr)
        hooks.drawSplashFrame();
    device.SetSRGBWrite(sRGBWrite);
}

void PresentAfterDraw(PlayerGfxDevice::PresentMode mode)
{
    if (mode == PlayerGfxDevice::kPresentAfterDraw || (mode == PlayerGfxDevice::kPresentBeforeUpdate && GetIsFirstFrame()))
        PresentAndSync();
    SetIsFirstFrame(false);
}

void PresentAndSync()
{
    PresentFrame();
}

void PresentFrame()
{
    if (IsGfxDevice())
    {
        PlayerGfxDevice& device = GetPlayerGfxDevice();
        device.SetInvertProjectionMatrix(false);
        device.PresentFrame(-1);
    }
    SetHasFrameToPresent(false);
}
