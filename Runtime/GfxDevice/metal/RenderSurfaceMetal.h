#pragma once
// The Metal device's render surfaces: a colour surface is one texture plus a
// single-sampled resolve texture when multisampled; a depth surface is a
// depth texture, a separate stencil texture for formats with stencil, and
// single-sampled resolved copies of both. Surfaces registered under a
// texture id can be sampled. Records are plain memory (the device allocates
// and zeroes them); the textures they point at hold one reference each.
// Thread that owns the real device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Platform/Metal/MTLTypes.h"

#include <cstddef>
#include <cstdint>

namespace mtl
{
class MTLDevice;
class MTLTexture;
class MTLTextureDescriptor;
} // namespace mtl

class GfxDevice;
struct VorlaDisplaySurfaceMTL;

struct RenderSurfaceMetal : RenderSurfaceBase
{
    mtl::MTLTexture* texture;
    // kUseResolvedBuffer: single-sampled storage that carries resolved depth.
    uint32_t renderSurfaceFlags;
};

struct ColorRenderSurfaceMetal : RenderSurfaceMetal
{
    mtl::MTLTexture* resolveTexture;
    // The shell surface whose drawable is still to be acquired (none once
    // acquired); the device's back buffer only.
    VorlaDisplaySurfaceMTL* pendingDrawableSurface;
};

struct DepthRenderSurfaceMetal : RenderSurfaceMetal
{
    mtl::MTLTexture* stencilTexture;
    mtl::MTLTexture* resolvedDepthTexture;
    mtl::MTLTexture* resolvedStencilTexture;
    DepthBufferFormat depthFormat;
};

// The size of a surface as the shell or a native plug-in describes it.
struct RenderSurfaceDescMetal
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t depth = 1;
    int32_t samples = 1;
    bool backBuffer = false;
};

namespace metal
{
// Render-surface flags (SetRenderSurfaceFlags).
enum : uint32_t
{
    kUseResolvedBuffer = 0x4,
};

// Surface flags the Metal surfaces read beside those of SurfaceCreateFlags.
enum : uint32_t
{
    kSurfaceRandomWrite = 0x10,
    kSurfaceDummy = kSurfaceCreateNeverUsed,
    kSurfaceNeverResolve = 0x4000,
};

// The back buffer's surfaces: texture id 0, no textures until the shell
// hands its drawable over.
extern ColorRenderSurfaceMetal g_BackBufferColorSurface;
extern DepthRenderSurfaceMetal g_BackBufferDepthSurface;

size_t RenderSurfaceStructMemorySize(bool colorSurface);

// 1 for 0 samples, else at most 4; 4 when the device refuses the count.
int ClampedSampleCount(mtl::MTLDevice* device, int samples);

// The descriptor the surface's main texture is (or would be) made from; the
// texture is made when the surface has none. The caller releases the result.
mtl::MTLTextureDescriptor* InitRenderSurfaceMetal(mtl::MTLDevice* device, RenderSurfaceMetal* surface,
    mtl::MTLPixelFormat format);
// A single-sampled 2D texture like the descriptor's (memoryless storage
// becomes private), registered as the id's resolved texture.
mtl::MTLTexture* CreateResolveTexture(mtl::MTLDevice* device, RenderSurfaceMetal* surface,
    const mtl::MTLTextureDescriptor* descriptor);

void CreateColorRenderSurface(mtl::MTLDevice* device, ColorRenderSurfaceMetal* surface, RenderTextureFormat format);
void CreateDepthRenderSurface(mtl::MTLDevice* device, DepthRenderSurfaceMetal* surface, DepthBufferFormat format);
void CreateResolvedDepthRenderSurface(mtl::MTLDevice* device, DepthRenderSurfaceMetal* surface,
    DepthBufferFormat format);

// Unregisters the surface's texture id, then DestroyRenderSurfaceDesc.
void DestroyRenderSurface(RenderSurfaceMetal* surface);
// Releases every texture of the record.
void DestroyRenderSurfaceDesc(RenderSurfaceMetal* surface);

void SetRenderSurfaceFlags(RenderSurfaceMetal* surface, uint32_t flags);
bool IsDummySurface(const RenderSurfaceBase* surface);
// Invalid for none, a dummy, or no texture.
mtl::MTLPixelFormat PixelFormat(const RenderSurfaceMetal* surface);
// Invalid for colour surfaces and dummies.
mtl::MTLPixelFormat StencilPixelFormat(const RenderSurfaceMetal* surface);

// The surface's id; a new one when it has none and a texture is given. The
// texture is registered under the id.
TextureID TextureIDFromSurface(RenderSurfaceMetal* surface, mtl::MTLTexture* texture);

// A surface over textures made outside the engine (the shell's), allocated
// through the device when null. With the dummy flag it becomes a placeholder.
RenderSurfaceMetal* CreateUpdateRenderSurface(GfxDevice& gfx, mtl::MTLDevice* device, RenderSurfaceMetal* surface,
    bool colorSurface, TextureDimension dimension, TextureID textureID, uint32_t flags,
    const RenderSurfaceDescMetal& desc);
RenderSurfaceMetal* CreateDummySurface(GfxDevice& gfx, bool colorSurface, const RenderSurfaceDescMetal& desc);

// Multisampled surfaces that enter a pass (every one when forced) drop the
// resolved-buffer flag.
void ResetSurfaceUseResolvedBuffer(const GfxRenderTargetSetup& newSetup, const GfxRenderTargetSetup& oldSetup,
    bool force);
} // namespace metal
