/*
 * Derives the drawable's pixel size from bounds and scale, so 320.25 points at scale 2 give 640,
 * and looks the window up afresh on each call.
 */
#include "Platform/UIKit/CAEAGLLayer.h"

#include "Platform/UIKit/EventSource.h"

namespace uikit
{
int CAEAGLLayer::drawablePixelWidth() const
{
    return static_cast<int>(m_Bounds.size.width * m_ContentsScale);
}

int CAEAGLLayer::drawablePixelHeight() const
{
    return static_cast<int>(m_Bounds.size.height * m_ContentsScale);
}

unsigned long CAEAGLLayer::nativeWindow() const
{
    return GetWindowX11Window();
}
} // namespace uikit
