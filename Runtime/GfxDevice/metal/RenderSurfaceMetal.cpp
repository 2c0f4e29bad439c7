/*
 * Builds, describes and releases the Metal textures behind colour and depth render surfaces. The
 * create functions go through InitRenderSurfaceMetal, which makes the main texture only when the
 * record has none and returns its descriptor; the companion textures are derived from that
 * descriptor and made anew. Records with the dummy flag keep a size and a kind but are given no
 * textures by the create functions. Texture ids tie a surface to the TexturesMetal registry, so
 * DestroyRenderSurface unregisters the id before releasing, while DestroyRenderSurfaceDesc only
 * releases.
 */
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/TextureFormatsMetal.h"
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include "Runtime/Graphics/Image.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLTexture.h"

#include <algorithm>
#include <cstring>
#include <string>

using namespace mtl;

namespace metal
{
ColorRenderSurfaceMetal g_BackBufferColorSurface = {};
DepthRenderSurfaceMetal g_BackBufferDepthSurface = {};

namespace
{
// Both conditions count: on a device without memoryless support the surface flag is ignored and
// the texture keeps the descriptor's default storage.
bool MemorylessAllowed(const RenderSurfaceBase* surface)
{
    return GetGraphicsCaps().hasMemorylessRenderTextures && (surface->flags & kSurfaceCreateMemoryless) != 0;
}

// Takes the pointer by reference so the record's own field becomes null. InitRenderSurfaceMetal
// treats a non-null texture as usable, so a released pointer must not stay behind.
void Drop(MTLTexture*& texture)
{
    Release(texture);
    texture = nullptr;
}

// Copies the main texture's label onto a companion texture, as given or with
// the suffix.
void CopyLabel(MTLTexture* from, MTLTexture* to, const char* suffix)
{
    if (from == nullptr || to == nullptr || from->label()[0] == '\0')
        return;
    std::string label = from->label();
    if (suffix)
        label += suffix;
    to->setLabel(label.c_str());
}

// Works on a copy of the depth texture's descriptor: size, sample count and storage mode stay
// equal to the depth texture's, as attachments of one pass need, and the caller's descriptor keeps
// its depth format.
MTLTexture* NewStencilTexture(MTLDevice* device, const MTLTextureDescriptor* descriptor)
{
    MTLTextureDescriptor* copy = descriptor->copy();
    copy->setPixelFormat(MTLPixelFormatStencil8);
    MTLTexture* texture = device->newTextureWithDescriptor(copy);
    copy->release();
    return texture;
}

MTLTexture* NewSingleSampled(MTLDevice* device, const MTLTextureDescriptor* descriptor, MTLPixelFormat format)
{
    MTLTextureDescriptor* copy = descriptor->copy();
    copy->setPixelFormat(format);
    copy->setSampleCount(1);
    // The type has to change with the count, since Metal accepts the multisample type only with
    // more than one sample.
    copy->setTextureType(MTLTextureType2D);
    // Memoryless contents last only as long as the render pass, while a resolved copy is there to
    // be read after it.
    if (copy->storageMode() == MTLStorageModeMemoryless)
        copy->setStorageMode(MTLStorageModePrivate);
    MTLTexture* texture = device->newTextureWithDescriptor(copy);
    copy->release();
    return texture;
}

// The count is the one the descriptor really got, not the one requested. A surface with
// kUseResolvedBuffer arrives with 1 and gets no resolve texture; a request for 3 that was raised
// to 4 does get one.
bool WantsResolve(const RenderSurfaceMetal* surface, int samples)
{
    return samples > 1 && (surface->flags & kSurfaceNeverResolve) == 0;
}
} // namespace

// MakePlaceholder clears a record by this size, so it must follow the kind the record was
// allocated as; the two structs have different fields after the shared base.
size_t RenderSurfaceStructMemorySize(bool colorSurface)
{
    return colorSurface ? sizeof(ColorRenderSurfaceMetal) : sizeof(DepthRenderSurfaceMetal);
}

// Examples: 0 gives 1, 8 is cut to 4, and 3 is offered to the device and becomes 4 when refused.
// Metal devices all support 4, which makes it a valid fallback.
int ClampedSampleCount(MTLDevice* device, int samples)
{
    const int n = samples <= 0 ? 1 : std::min(samples, 4);
    return device->supportsTextureSampleCount(uint64_t(n)) ? n : 4;
}

MTLTextureDescriptor* InitRenderSurfaceMetal(MTLDevice* device, RenderSurfaceMetal* surface, MTLPixelFormat format)
{
    // Depth cannot be a volume: it is drawn one slice at a time.
    if (!surface->colorSurface && surface->dim == kTexDim3D)
        surface->dim = kTexDim2D;
    const int samples = (surface->renderSurfaceFlags & kUseResolvedBuffer) ? 1 : surface->samples;
    const int clamped = ClampedSampleCount(device, samples);

    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::New();
    descriptor->setArrayLength(1);
    descriptor->setDepth(1);
    // The surface's depth means texels for a volume and layers for an array. Both are raised to at
    // least 1, as are width and height below, because Metal rejects a zero extent.
    switch (surface->dim)
    {
        case kTexDim3D:
            descriptor->setTextureType(MTLTextureType3D);
            descriptor->setDepth(uint64_t(std::max(surface->depth, 1)));
            break;
        case kTexDimCUBE:
            descriptor->setTextureType(MTLTextureTypeCube);
            break;
        case kTexDim2DArray:
            descriptor->setTextureType(MTLTextureType2DArray);
            descriptor->setArrayLength(uint64_t(std::max(surface->depth, 1)));
            break;
        default:
            descriptor->setTextureType(clamped > 1 ? MTLTextureType2DMultisample : MTLTextureType2D);
            break;
    }
    descriptor->setWidth(uint64_t(std::max(surface->width, 1)));
    descriptor->setHeight(uint64_t(std::max(surface->height, 1)));
    descriptor->setPixelFormat(format);
    // Only a volume passes its depth to the level count; an array's depth is its number of layers,
    // which does not shrink from one mip level to the next.
    if (surface->flags & kSurfaceCreateMipmap)
        descriptor->setMipmapLevelCount(uint64_t(CalculateMipMapCount3D(surface->width, surface->height,
            surface->dim == kTexDim3D ? surface->depth : 1)));
    else
        descriptor->setMipmapLevelCount(1);
    descriptor->setSampleCount(uint64_t(clamped));

    uint32_t usage = MTLTextureUsageShaderRead | MTLTextureUsageRenderTarget;
    if (surface->flags & kSurfaceRandomWrite)
        usage |= MTLTextureUsageShaderWrite;
    descriptor->setUsage(MTLTextureUsage(usage));
    if (MemorylessAllowed(surface))
        descriptor->setStorageMode(MTLStorageModeMemoryless);

    // An existing texture is kept even if the descriptor now differs from it, so a new size or
    // format takes effect only after the old texture was dropped. If the device returns null,
    // nothing is registered, and id 0 means the surface has no id to register under.
    if (surface->texture == nullptr)
    {
        surface->texture = device->newTextureWithDescriptor(descriptor);
        if (surface->texture != nullptr && surface->textureID.m_ID != 0)
            TexturesMetal::AddCreatedTexture(surface->textureID, surface->texture, false);
    }
    return descriptor;
}

// The main texture should exist before this call, because its label is the source of the new one.
// The caller owns the returned reference; when the device returns null, that null is passed on and
// nothing is registered.
MTLTexture* CreateResolveTexture(MTLDevice* device, RenderSurfaceMetal* surface, const MTLTextureDescriptor* descriptor)
{
    MTLTexture* texture = NewSingleSampled(device, descriptor, descriptor->pixelFormat());
    CopyLabel(surface->texture, texture, " resolved");
    if (texture != nullptr && surface->textureID.m_ID != 0)
        TexturesMetal::AddCreatedTextureResolved(surface->textureID, texture);
    return texture;
}

void CreateColorRenderSurface(MTLDevice* device, ColorRenderSurfaceMetal* surface, RenderTextureFormat format)
{
    if (surface == nullptr || IsDummySurface(surface))
        return;
    const MTLPixelFormat pixelFormat = PixelFormat(format, (surface->flags & kSurfaceCreateSRGB) != 0);
    MTLTextureDescriptor* descriptor = InitRenderSurfaceMetal(device, surface, pixelFormat);
    // The resolve texture is rebuilt on each call even when the main texture was kept. Dropping it
    // first also leaves the field null when the surface no longer wants a resolve.
    Drop(surface->resolveTexture);
    if (WantsResolve(surface, int(descriptor->sampleCount())))
        surface->resolveTexture = CreateResolveTexture(device, surface, descriptor);
    descriptor->release();
}

void CreateDepthRenderSurface(MTLDevice* device, DepthRenderSurfaceMetal* surface, DepthBufferFormat format)
{
    if (surface == nullptr)
        return;
    // Selects one of two ways to get single-sampled depth. When the pass itself can resolve depth,
    // the copies are made in the block below; otherwise CreateResolvedDepthRenderSurface makes
    // them, and only for surfaces with kUseResolvedBuffer.
    const bool resolveInPass = GetGraphicsCaps().metal.hasDepthResolve;
    if (!IsDummySurface(surface))
    {
        MTLTextureDescriptor* descriptor = InitRenderSurfaceMetal(device, surface,
            format != kDepthFormatNone ? MTLPixelFormatDepth32Float : MTLPixelFormatInvalid);
        Drop(surface->stencilTexture);
        Drop(surface->resolvedDepthTexture);
        Drop(surface->resolvedStencilTexture);
        const bool resolve = WantsResolve(surface, int(descriptor->sampleCount())) && resolveInPass;
        if (resolve)
            surface->resolvedDepthTexture = NewSingleSampled(device, descriptor, MTLPixelFormatDepth32Float);
        if (format == kDepthFormatMin24bits_Stencil)
        {
            // Depth is always Depth32Float here, which has no stencil bits, so stencil needs a
            // texture of its own and, when resolving, a resolved copy of its own.
            surface->stencilTexture = NewStencilTexture(device, descriptor);
            if (resolve)
                surface->resolvedStencilTexture = NewSingleSampled(device, descriptor, MTLPixelFormatStencil8);
        }
        descriptor->release();
    }
    if ((surface->flags & kSurfaceNeverResolve) == 0 && !resolveInPass)
        CreateResolvedDepthRenderSurface(device, surface, format);
}

// After CreateDepthRenderSurface has made the main texture, the InitRenderSurfaceMetal call here
// only rebuilds the descriptor. A surface that has no texture yet gets its main texture from it.
void CreateResolvedDepthRenderSurface(MTLDevice* device, DepthRenderSurfaceMetal* surface, DepthBufferFormat format)
{
    // Recorded before the early return, so that dummies and surfaces without the flag know their
    // format too.
    surface->depthFormat = format;
    if (IsDummySurface(surface) || (surface->renderSurfaceFlags & kUseResolvedBuffer) == 0)
        return;
    // Single-sampled because of the flag.
    MTLTextureDescriptor* descriptor = InitRenderSurfaceMetal(device, surface, MTLPixelFormatDepth32Float);
    Drop(surface->resolvedDepthTexture);
    surface->resolvedDepthTexture = NewSingleSampled(device, descriptor, MTLPixelFormatDepth32Float);
    CopyLabel(surface->texture, surface->resolvedDepthTexture, nullptr);
    if (format == kDepthFormatMin24bits_Stencil)
    {
        Drop(surface->resolvedStencilTexture);
        surface->resolvedStencilTexture = NewSingleSampled(device, descriptor, MTLPixelFormatStencil8);
        CopyLabel(surface->stencilTexture, surface->resolvedStencilTexture, nullptr);
    }
    descriptor->release();
}

// The id is unregistered while the texture is still held, so the registry does not go on naming a
// texture this record has let go.
void DestroyRenderSurface(RenderSurfaceMetal* surface)
{
    if (surface == nullptr)
        return;
    if (surface->textureID.m_ID != 0)
        TexturesMetal::RemoveCreatedTexture(surface->textureID);
    DestroyRenderSurfaceDesc(surface);
}

// The record itself is not freed and can be filled again, since each texture field ends up null.
// colorSurface decides the cast, so it must match the kind the record was allocated as.
void DestroyRenderSurfaceDesc(RenderSurfaceMetal* surface)
{
    if (surface == nullptr)
        return;
    Drop(surface->texture);
    if (surface->colorSurface)
    {
        Drop(static_cast<ColorRenderSurfaceMetal*>(surface)->resolveTexture);
        return;
    }
    DepthRenderSurfaceMetal* depth = static_cast<DepthRenderSurfaceMetal*>(surface);
    Drop(depth->stencilTexture);
    Drop(depth->resolvedDepthTexture);
    Drop(depth->resolvedStencilTexture);
}

// Replaces the whole flag word; a caller that wants to keep other flags has to pass them again.
void SetRenderSurfaceFlags(RenderSurfaceMetal* surface, uint32_t flags)
{
    if (surface)
        surface->renderSurfaceFlags = flags;
}

// Null counts as not a dummy, so callers that go on to use the surface test for null separately.
bool IsDummySurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceDummy) != 0;
}

// Reads the format from the texture itself, not from what was requested, so a surface has no
// format until its texture is made.
MTLPixelFormat PixelFormat(const RenderSurfaceMetal* surface)
{
    if (surface == nullptr || IsDummySurface(surface) || surface->texture == nullptr)
        return MTLPixelFormatInvalid;
    return surface->texture->pixelFormat();
}

// The kind is tested before the cast because a colour record has no stencilTexture field. Depth
// surfaces without stencil also give Invalid.
MTLPixelFormat StencilPixelFormat(const RenderSurfaceMetal* surface)
{
    if (surface == nullptr || surface->colorSurface || IsDummySurface(surface))
        return MTLPixelFormatInvalid;
    const MTLTexture* stencil = static_cast<const DepthRenderSurfaceMetal*>(surface)->stencilTexture;
    return stencil ? stencil->pixelFormat() : MTLPixelFormatInvalid;
}

// A newly created id is only returned and not written to the surface, so the caller has to keep
// it. Without a texture the surface's present id comes back and nothing is registered.
TextureID TextureIDFromSurface(RenderSurfaceMetal* surface, MTLTexture* texture)
{
    TextureID id = surface ? surface->textureID : TextureID();
    if (id.m_ID == 0 && texture != nullptr)
        id = CreateTextureID();
    if (id.m_ID != 0 && texture != nullptr)
        TexturesMetal::AddCreatedTexture(id, texture, false);
    return id;
}

namespace
{
// A record keeps the kind it was allocated as: its memory is that kind's
// size, whatever kind the caller names.
void MakePlaceholder(RenderSurfaceMetal* surface, const RenderSurfaceDescMetal& desc)
{
    // The textures must go before the memset, which would otherwise wipe the only pointers to them
    // and leak their references. The kind is saved for the same reason and put back afterwards.
    DestroyRenderSurfaceDesc(surface);
    const bool colorSurface = surface->colorSurface;
    memset(static_cast<void*>(surface), 0, RenderSurfaceStructMemorySize(colorSurface));
    surface->dim = kTexDim2D;
    surface->colorSurface = colorSurface;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->backBuffer = desc.backBuffer;
    surface->samples = 1;
    surface->flags = kSurfaceDummy;
}
} // namespace

// MakePlaceholder reads the kind and the texture pointers from the fresh record, so the record has
// to arrive zeroed and with colorSurface set.
RenderSurfaceMetal* CreateDummySurface(GfxDevice& gfx, bool colorSurface, const RenderSurfaceDescMetal& desc)
{
    RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(gfx.AllocRenderSurface(colorSurface));
    MakePlaceholder(surface, desc);
    return surface;
}

// Fills in the description only and makes no texture; on an update, textures already in the record
// stay as they are. The dummy path is the exception, as it releases them and clears the record.
RenderSurfaceMetal* CreateUpdateRenderSurface(GfxDevice& gfx, MTLDevice* device, RenderSurfaceMetal* surface,
    bool colorSurface, TextureDimension dimension, TextureID textureID, uint32_t flags,
    const RenderSurfaceDescMetal& desc)
{
    if (flags & kSurfaceDummy)
    {
        if (surface == nullptr)
            return CreateDummySurface(gfx, colorSurface, desc);
        MakePlaceholder(surface, desc);
        return surface;
    }
    if (surface == nullptr)
    {
        surface = static_cast<RenderSurfaceMetal*>(gfx.AllocRenderSurface(colorSurface));
        // Makes the allocation visible to the render thread.
        gfx.AcquireThreadOwnership();
        gfx.ReleaseThreadOwnership();
    }
    surface->textureID = textureID;
    surface->flags = flags;
    surface->dim = dimension;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = desc.depth;
    surface->backBuffer = desc.backBuffer;
    // Flags must be stored before this test, because MemorylessAllowed reads them from the
    // surface.
    if (MemorylessAllowed(surface))
    {
        surface->loadAction = 2;
        surface->storeAction = 3;
    }
    // Stores the count the device will really use, so later tests such as samples > 1 agree with
    // the texture: a request for 8 is kept as 4.
    surface->samples = ClampedSampleCount(device, desc.samples);
    return surface;
}

// Surfaces are compared slot by slot, so one that moves from colour slot 0 to slot 1 counts as
// entering the pass. The whole flag word is set to 0, and single-sampled surfaces keep theirs.
void ResetSurfaceUseResolvedBuffer(const GfxRenderTargetSetup& newSetup, const GfxRenderTargetSetup& oldSetup,
    bool force)
{
    const uint32_t count = std::min<uint32_t>(newSetup.colorCount, kMaxSupportedRenderTargets);
    for (uint32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* color = newSetup.color[i];
        if (color != nullptr && color->samples > 1 && (force || color != oldSetup.color[i]))
            static_cast<RenderSurfaceMetal*>(color)->renderSurfaceFlags = 0;
    }
    RenderSurfaceBase* depth = newSetup.depth;
    if (depth != nullptr && depth->samples > 1 && (force || depth != oldSetup.depth))
        static_cast<RenderSurfaceMetal*>(depth)->renderSurfaceFlags = 0;
}
} // namespace metal
