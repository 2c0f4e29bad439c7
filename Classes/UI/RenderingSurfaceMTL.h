#pragma once
// The Metal tail of a display's surface record and the operations that
// build, rebuild and drop its buffers, bracket a frame, acquire the layer's
// drawable and present it. The rendering thread runs them all; the proxies
// are replaced under the layer's lock.

#include "Classes/UI/DisplaySurface.h"

#include <cstdint>
#include <vector>

namespace mtl
{
class CAMetalDrawable;
class CAMetalLayer;
class MTLCommandBuffer;
class MTLCommandQueue;
class MTLDevice;
class MTLTexture;
} // namespace mtl

// Every Metal object here holds one reference of the record's.
struct VorlaDisplaySurfaceMTL : VorlaDisplaySurfaceBase
{
    mtl::CAMetalLayer* layer = nullptr;
    mtl::MTLDevice* device = nullptr;
    mtl::MTLCommandQueue* commandQueue = nullptr;
    mtl::MTLCommandQueue* drawableCommandQueue = nullptr;
    mtl::CAMetalDrawable* drawable = nullptr;
    mtl::MTLTexture* proxyTextures[3] = {};
    int32_t proxyIndex = 0;
    mtl::MTLTexture* systemColorTexture = nullptr;
    mtl::MTLTexture* targetColorTexture = nullptr;
    mtl::MTLTexture* targetMsaaTexture = nullptr;
    mtl::MTLTexture* depthTexture = nullptr;
    mtl::MTLTexture* stencilTexture = nullptr;
    uint32_t colorPixelFormat = 0;
    int32_t framebufferOnly = 0;
};

// The layer's colour format from the record's sRGB and wide-colour flags.
uint32_t VorlaColorPixelFormatMTL(bool wideColor, bool srgb);

void InitRenderingMTL();
void CreateSystemRenderingSurfaceMTL(VorlaDisplaySurfaceMTL* surface);
void DestroySystemRenderingSurfaceMTL(VorlaDisplaySurfaceMTL* surface);
void CreateRenderingSurfaceMTL(VorlaDisplaySurfaceMTL* surface);
void DestroyRenderingSurfaceMTL(VorlaDisplaySurfaceMTL* surface);
void CreateSharedDepthbufferMTL(VorlaDisplaySurfaceMTL* surface);
void DestroySharedDepthbufferMTL(VorlaDisplaySurfaceMTL* surface);
void CreateVorlaRenderBuffersMTL(VorlaDisplaySurfaceMTL* surface);
void DestroyVorlaRenderBuffersMTL(VorlaDisplaySurfaceMTL* surface);
void StartFrameRenderingMTL(VorlaDisplaySurfaceMTL* surface);
void EndFrameRenderingMTL(VorlaDisplaySurfaceMTL* surface);
void PreparePresentMTL(VorlaDisplaySurfaceMTL* surface);
// Presents on the command buffer the engine is recording; nothing when the
// frame never acquired a drawable or there is no command buffer.
void PresentMTL(VorlaDisplaySurfaceMTL* surface);
// The same on a given command buffer.
void PresentDrawableMTL(VorlaDisplaySurfaceMTL* surface, mtl::MTLCommandBuffer* commandBuffer);
// Releases what the record still holds (the connection frees it after).
void ReleaseSurfaceObjectsMTL(VorlaDisplaySurfaceMTL* surface);

// The main display's frame as RGBA8 rows, bottom row first: through the
// Metal device for a Metal display, else from the bound GL framebuffer.
bool VorlaReadFramePixels(std::vector<uint8_t>& rgba, int& width, int& height);

extern "C" {
// The current drawable's texture (autoreleased); nil for a null record or
// when the layer has no drawable to give.
mtl::MTLTexture* AcquireDrawableMTL(VorlaDisplaySurfaceMTL* surface);
// Shims for an older runtime: the sample-count question and the texture
// descriptor's usage.
void VorlaAddNewMetalAPIImplIfNeeded(mtl::MTLDevice* device);
}

