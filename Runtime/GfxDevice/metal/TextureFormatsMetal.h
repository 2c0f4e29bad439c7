#pragma once
// The engine's texture, render-texture and depth formats as Metal pixel
// formats, and the format questions the Metal device asks. Any thread.

#include "Runtime/Graphics/TextureFormat.h"
#include "Platform/Metal/MTLTypes.h"

namespace metal
{
// Invalid for formats Metal cannot store (they are decompressed first).
// convertedLayout (optional) receives the layout the data must be in, the
// format itself unless it must be converted (3, 5, 8 to 4; 2 to 13).
mtl::MTLPixelFormat PixelFormat(TextureFormat format, bool sRGB, TextureFormat* convertedLayout);
mtl::MTLPixelFormat PixelFormat(RenderTextureFormat format, bool sRGB);
// Depth and stencil always live in two textures.
mtl::MTLPixelFormat DepthPixelFormat(DepthBufferFormat format);
mtl::MTLPixelFormat StencilPixelFormat(DepthBufferFormat format);
// The layout pixels read back from a texture of the format arrive in.
TextureFormat VorlaTextureFormat(mtl::MTLPixelFormat format);
// Texels along a block edge (PVRTC: its smallest level).
int TextureFormatBlockSize(mtl::MTLPixelFormat format);
bool IsColorRenderable(mtl::MTLPixelFormat format);
bool SupportsBlending(mtl::MTLPixelFormat format);
} // namespace metal
