#pragma once
// Forwarders from the shell's views into the engine: touches into touch
// processing, and the rendering view's size, safe area and back buffers into
// the view information. Main thread only.

#include "Platform/UIKit/UIView.h"
#include "Runtime/Graphics/ScreenManager.h"

namespace uikit
{
class UIEvent;
}
struct RenderSurfaceBase;

// All four hand the touches and the event's allTouches to touch
// processing; the phase comes from the touches themselves.
void VorlaSendTouchesBegin(const uikit::UITouchSet& touches, const uikit::UIEvent& event);
void VorlaSendTouchesMoved(const uikit::UITouchSet& touches, const uikit::UIEvent& event);
void VorlaSendTouchesEnded(const uikit::UITouchSet& touches, const uikit::UIEvent& event);
void VorlaSendTouchesCancelled(const uikit::UITouchSet& touches, const uikit::UIEvent& event);
// 0 ignores the view's touches, 1 measures them in the main view.
void VorlaSetViewTouchProcessing(const uikit::UIView* view, int policy);

extern "C" {
// Sizes in pixels; answers the orientation the engine settled on.
ScreenOrientation VorlaReportResizeView(unsigned width, unsigned height, ScreenOrientation orientation);
// Pixels, origin bottom-left.
void VorlaReportSafeAreaChange(float x, float y, float width, float height);
// The main display's new engine colour and depth surfaces: the GL device
// makes them its default framebuffer and binds them, and the view
// information takes their size.
void VorlaReportBackbufferChange(RenderSurfaceBase* colorBuffer, RenderSurfaceBase* depthBuffer);
}
