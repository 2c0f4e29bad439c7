#pragma once
// Reading pixels of a context's framebuffer into CPU images and copying
// them into render textures. The GL context's owner thread only.

#include "Runtime/Graphics/GraphicsFormat.h"

class ApiGLES;
struct BlitFramebufferDrawQuad;
class GfxDevice;
class GfxFramebufferGLES;
class ImageReference;
struct RenderSurfaceGLES;

namespace gles
{
// The width x height rectangle at (x, y) of the read framebuffer, whose
// colour format is sourceFormat (0 counts as RGBA8), into the image at
// (destX, destY), converted to the image's format. The part of the rectangle
// that falls outside the image is not read.
void ReadPixelsIntoImage(ApiGLES& api, GraphicsFormat sourceFormat, ImageReference& image, int x, int y, int width,
                         int height, int destX, int destY);

// The rectangle of the framebuffer's current first colour target into the
// image, resolved first when it is multisampled; the read binding is kept.
void ReadbackImage(GfxFramebufferGLES& framebuffer, ApiGLES& api, GfxDevice& device, ImageReference& image, int x, int y,
                   int width, int height, int destX, int destY);
// The rectangle of the current first colour target into level 0 of the
// destination's texture at (0, 0), by the cheapest way the two formats allow:
// a direct resolve, a draw, glCopyTexSubImage2D, a framebuffer blit, or a
// read through the CPU. Both bindings are kept. The quad draws texture
// sources (initialised here on first use, texture alpha written).
void GrabIntoRenderTexture(GfxFramebufferGLES& framebuffer, BlitFramebufferDrawQuad& quad, ApiGLES& api, GfxDevice& device,
                           RenderSurfaceGLES* destination, int x, int y, int width, int height);
} // namespace gles
