#pragma once
// Frame rendering and presentation at the end of the player loop. The
// device's present mode decides when a drawn frame is shown: right after
// drawing (1) or at the start of the next frame (0), the first frame always
// at once. Main thread only.

#include "Runtime/Misc/PlayerGfxDevice.h"

// Renders every active display; presents at once when asked. A lost device
// skips the frame with a log line and leaves the present flag alone.
void PlayerRender(bool presentNow);
void RenderOverlays(int display);
void PresentAfterDraw(PlayerGfxDevice::PresentMode mode);
void PresentAndSync();
// Presents the device frame and clears the has-frame-to-present flag.
void PresentFrame();
