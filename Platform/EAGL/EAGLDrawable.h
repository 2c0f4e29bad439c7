#pragma once
// What a context needs of a drawable (a layer) to give a renderbuffer the
// drawable's storage and present it: its pixel size, its drawable properties
// and the native window it shows in. The context keeps the drawable's
// presentation surface on it; the surface goes with the drawable. Main
// thread only.

#include <cstdint>
#include <string>

namespace eagl
{
// The values of the colour-format drawable property.
extern const char* const kEAGLColorFormatRGBA8;
extern const char* const kEAGLColorFormatRGB565;

struct EAGLDrawableProperties
{
    // Whether the contents survive a present; without it they are undefined afterwards.
    bool retainedBacking = false;
    std::string colorFormat = kEAGLColorFormatRGBA8;
};

class EAGLDrawable
{
public:
    EAGLDrawable() = default;
    virtual ~EAGLDrawable();
    EAGLDrawable(const EAGLDrawable&) = delete;
    EAGLDrawable& operator=(const EAGLDrawable&) = delete;

    // Pixels; 0 x 0 gives no storage.
    virtual int drawablePixelWidth() const = 0;
    virtual int drawablePixelHeight() const = 0;
    virtual EAGLDrawableProperties drawableProperties() const = 0;
    // The X11 window presents go to, 0 for none (headless: the presented
    // frame is kept for read-back instead).
    virtual unsigned long nativeWindow() const = 0;

    // The context's record of the drawable's storage and surface (opaque).
    struct Presentation;

private:
    friend class EAGLContext;
    Presentation* m_Presentation = nullptr;
};
} // namespace eagl
