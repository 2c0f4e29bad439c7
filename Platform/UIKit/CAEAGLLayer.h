#pragma once
// The drawing layer of a view that renders with OpenGL ES: its bounds in
// points and its contents scale make the drawable's pixel size, its drawable
// properties say what storage a context gives a renderbuffer on it, and it
// shows in the player's window while one is open. Main thread only.

#include "Platform/EAGL/EAGLDrawable.h"
#include "Platform/UIKit/UIGeometry.h"

namespace uikit
{
class CAEAGLLayer : public eagl::EAGLDrawable
{
public:
    CGRect bounds() const { return m_Bounds; }
    void setBounds(const CGRect& bounds) { m_Bounds = bounds; }
    // Pixels per point; 1 until set.
    double contentsScale() const { return m_ContentsScale; }
    void setContentsScale(double scale) { m_ContentsScale = scale; }
    bool isOpaque() const { return m_Opaque; }
    void setOpaque(bool opaque) { m_Opaque = opaque; }

    eagl::EAGLDrawableProperties drawableProperties() const override { return m_Properties; }
    void setDrawableProperties(const eagl::EAGLDrawableProperties& properties) { m_Properties = properties; }

    // The bounds at the contents scale, truncated.
    int drawablePixelWidth() const override;
    int drawablePixelHeight() const override;
    // The open window's X11 window; 0 headless.
    unsigned long nativeWindow() const override;

private:
    CGRect m_Bounds;
    double m_ContentsScale = 1.0;
    bool m_Opaque = false;
    eagl::EAGLDrawableProperties m_Properties;
};
} // namespace uikit
