#pragma once
// Copying a texture into the current framebuffer by drawing one triangle
// that covers the viewport: used by grabs into render textures (the
// framebuffer's quad) and by the shell's blit to the back buffer (its own
// quad). The GL context's owner thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <GLES3/gl32.h>

class GfxDevice;

enum BlitFramebufferAlphaMode
{
    // Alpha 1 whatever the texture holds.
    kBlitFramebufferAlphaOpaque = 0,
    kBlitFramebufferAlphaFromTexture = 1,
};

enum BlitFramebufferColorSpaceConversion
{
    kBlitFramebufferColorSpaceNone = 0,
    kBlitFramebufferLinearToSRGB = 1,
};

// All zero until initialised; the program doubles as the initialised mark.
struct BlitFramebufferDrawQuad
{
    GLuint program = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    GLint texLocation = 0;
    GLint uvOffsetAndScaleLocation = 0;
    const DeviceDepthState* depthState = nullptr;
    const DeviceStencilState* stencilState = nullptr;
    const DeviceBlendState* blendState = nullptr;
    const DeviceRasterState* rasterState = nullptr;
};

namespace gles
{
// Builds the program, the buffers and the state objects once; true when the
// quad has a program.
bool InitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad, BlitFramebufferAlphaMode alphaMode,
                               BlitFramebufferColorSpaceConversion conversion);
// Deletes what exists and clears every field.
void UninitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad);
// The whole texture over the current viewport.
void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDevice& device, TextureID texture);
// The source rectangle of a texture of the given size into the destination
// rectangle of the current framebuffer; the device's viewport and scissor are
// put back afterwards.
void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDevice& device, int textureWidth, int textureHeight,
                     TextureID texture, int sourceX, int sourceY, int sourceWidth, int sourceHeight, int destinationX,
                     int destinationY, int destinationWidth, int destinationHeight);
} // namespace gles
