#pragma once
// The GL device's render surfaces: colour and depth targets backed by a
// texture (when the surface has a TextureID) or by renderbuffers, aliases
// that share one reference count, and dummy surfaces that stand in for a
// missing attachment and are never attached. The GL context's owner thread
// only; reference counts are atomic.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <GLES3/gl32.h>

#include <atomic>
#include <cstddef>
#include <cstdint>

class ApiGLES;
struct GLESTexture;

struct RenderSurfaceGLES : RenderSurfaceBase
{
    // Shared by a surface and its aliases; the last one out frees it.
    std::atomic<int32_t>* refCount;
    // Renderbuffer name; 0 when the surface is a texture.
    GLuint buffer;
    GraphicsFormat format;
    // Separate stencil renderbuffer; 0 when none.
    GLuint stencilBuffer;
};
static_assert(sizeof(RenderSurfaceGLES) == 56, "render surfaces are 56 bytes");
static_assert(sizeof(RenderSurfaceBase) == 32, "the GL fields follow the base record at offset 32");

// The size of a surface the shell asks for: width, height, depth (1), sample
// count and whether it belongs to the default framebuffer.
struct RenderSurfaceDesc
{
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    int32_t backBuffer;
};

namespace gles
{
// Flag 0x40; false for null.
bool IsDummySurface(const RenderSurfaceBase* surface);

// The GraphicsFormat of a colour surface's RenderTextureFormat (the sRGB
// column where the format has one) and of a depth surface's DepthBufferFormat.
GraphicsFormat GetColorSurfaceFormat(RenderTextureFormat format, bool sRGB);
GraphicsFormat GetDepthSurfaceFormat(DepthBufferFormat format);

// Store the format, make the reference cell, clamp the samples, make the
// texture record and, unless the surface is a dummy, its GL storage. A depth
// texture with the shadow-map flag gets its compare mode.
void CreateColorRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, GraphicsFormat format);
void CreateDepthRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, GraphicsFormat format);
void CreateRenderSurfaceCommon(ApiGLES& api, RenderSurfaceGLES* surface);
void InitRenderSurfaceGLES(ApiGLES& api, RenderSurfaceGLES* surface, TextureColorSpace colorSpace);
// The texture record of a texture surface, with a GL name for its target;
// the existing record (or null) for a surface without TextureID or with a
// renderbuffer.
GLESTexture* EnsureTextureCreated(ApiGLES& api, RenderSurfaceGLES* surface);

// Drops one reference: the last deletes the texture (through the device),
// the renderbuffers and the cell; an alias only erases its own record.
void DestroyRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface);
// One more reference on the source's cell (already copied into the surface);
// the surface's own TextureID gets a copy of the record of `source`.
void AliasRenderSurface(RenderSurfaceGLES* surface, TextureID source);

void RenderSurfaceGLES_InitDummy(RenderSurfaceGLES& surface, bool isColor, const RenderSurfaceDesc& desc);
// Allocated through the device.
RenderSurfaceGLES* CreateDummySurface(bool isColor, const RenderSurfaceDesc& desc);
// A surface over GL objects made outside the engine (the shell's), allocated
// through the device when null. With the dummy flag it becomes a dummy.
RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, bool isColor, TextureDimension dim,
                                             TextureID textureID, GLuint renderbuffer, GraphicsFormat format,
                                             uint32_t flags, const RenderSurfaceDesc& desc);
RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, bool isColor, TextureDimension dim,
                                             TextureID textureID, GLuint renderbuffer, GLenum internalFormat,
                                             uint32_t flags, const RenderSurfaceDesc& desc);
// The surface's TextureID; a new one when it has none and a GL texture is
// given (its record then names that texture); 0 when neither.
TextureID TextureIDFromSurface(RenderSurfaceGLES* surface, GLuint texture);
// Clears the setup: one colour target (none without a colour surface), the
// depth, mip 0, face -1, slice 0, no flags.
void FillRenderTargetSetup(GfxRenderTargetSetup& setup, RenderSurfaceBase* color, RenderSurfaceBase* depth);

// The format a surface counts with for resolves and grabs: a back-buffer
// surface has the capabilities' default render-texture format.
GraphicsFormat GetSurfaceFormat(const RenderSurfaceGLES& surface);
// Whether reading `source` into a target of `destinationFormat` must resolve
// it first (multisampled, or float into non-float and back, where resolves
// are blits). The back buffer's samples are read from the bound framebuffer.
bool NeedsResolve(ApiGLES& api, const RenderSurfaceGLES& source, GraphicsFormat destinationFormat);
} // namespace gles
