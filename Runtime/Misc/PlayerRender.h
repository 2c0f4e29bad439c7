#pragma once
// Frame rendering and presentation at the end of the player loop. The
// device's present mode decides when a drawn frame is shown: right after
// drawing (1) or at the start of the next frame (0), the first frame always
// at once. Main thread only.

#include "Runtime/Misc/PlayerGfxDevice.h"

#include <cstdint>

// The player's frame statistics, which the graphics back ends copy into the
// present information they hand to the shell's rendering plug-ins. Nothing
// in the player fills them, so they stay zero.
struct FrameStats
{
    uint64_t frameCount;
    double frameStartTime;
    float clientFrameTime;
    float renderFrameTime;
};
const FrameStats& GetFrameStats();

// Renders every active display; presents at once when asked. A lost device
// skips the frame with a log line and leaves the present flag alone.
void PlayerRender(bool presentNow);
void RenderOverlays(int display);
void PresentAfterDraw(PlayerGfxDevice::PresentMode mode);
void PresentAndSync();
// Presents the device frame and clears the has-frame-to-present flag.
void PresentFrame();
