#pragma once
// A display's surface record (the common head and the OpenGL ES tail) and
// the request it is rebuilt from.

#include <cstdint>

struct RenderSurfaceBase;

// One display's buffers (the part common to every rendering API).
struct VorlaDisplaySurfaceBase
{
    RenderSurfaceBase* engineColorBuffer = nullptr;
    RenderSurfaceBase* engineDepthBuffer = nullptr;
    RenderSurfaceBase* systemColorBuffer = nullptr;
    RenderSurfaceBase* systemDepthBuffer = nullptr;
    void* videoTextureCache = nullptr;
    void* readableTexture = nullptr;
    void* readablePixelBuffer = nullptr;
    uint32_t renderWidth = 0;
    uint32_t renderHeight = 0;
    uint32_t systemWidth = 0;
    uint32_t systemHeight = 0;
    int32_t sampleCount = 0;
    int32_t useVideoTextureCache = 0;
    int32_t srgbRequested = 0;
    int32_t wideColorRequested = 0;
    int32_t depthStencilDisabled = 0;
    int32_t screenshotAllowed = 0;
    int32_t api = 0;
};

// The request a surface is rebuilt from; a render size of 0 or less means
// the screen's size.
struct RenderingSurfaceParams
{
    int32_t sampleCount;
    int32_t renderWidth;
    int32_t renderHeight;
    int32_t srgbRequested;
    int32_t wideColorRequested;
    int32_t framebufferOnly;
    int32_t depthStencilDisabled;
    int32_t useVideoTextureCache;
};

namespace eagl
{
class EAGLContext;
}
namespace uikit
{
class CAEAGLLayer;
}

// The OpenGL ES tail: the display's context and the framebuffers drawn
// through it. GL names are 0 while absent.
struct VorlaDisplaySurfaceGLES : VorlaDisplaySurfaceBase
{
    uikit::CAEAGLLayer* layer = nullptr;
    eagl::EAGLContext* context = nullptr;
    uint32_t systemFramebuffer = 0;
    uint32_t systemColorRenderbuffer = 0;
    uint32_t targetFramebuffer = 0;
    uint32_t targetColorTexture = 0;
    uint32_t msaaFramebuffer = 0;
    uint32_t msaaColorRenderbuffer = 0;
    RenderSurfaceBase* resolvedColorBuffer = nullptr;
    uint32_t depthRenderbuffer = 0;
    uint32_t colorFormat = 0;
    uint32_t depthFormat = 0;
};
