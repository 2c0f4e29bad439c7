#pragma once
// The main display's surface as the rendering view sees it: the record it
// reads, the request it rebuilds from, and the display manager's two
// operations it calls. The display manager installs the operations; until it
// exists there is no surface and a rebuild does nothing.

#include <cstdint>

// One display's buffers (the part common to every rendering API).
struct VorlaDisplaySurfaceBase
{
    void* engineColorBuffer = nullptr;
    void* engineDepthBuffer = nullptr;
    void* systemColorBuffer = nullptr;
    void* systemDepthBuffer = nullptr;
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

struct MainDisplayHooks
{
    // Null while rendering is not set up.
    const VorlaDisplaySurfaceBase* (*surface)();
    void (*recreateSurface)(RenderingSurfaceParams params);
};
// Null members fall back to the defaults above.
void SetMainDisplayHooks(const MainDisplayHooks& hooks);
const VorlaDisplaySurfaceBase* MainDisplaySurface();
void MainDisplayRecreateSurface(RenderingSurfaceParams params);
