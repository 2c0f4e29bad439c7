#pragma once
// Pixels back from Metal surfaces: screenshots of the back buffer, read-backs
// into images, and grabs of the current target into a render texture. Each
// ends the current pass and, where the CPU reads, waits for the GPU; the next
// draw sets the render target again. Thread that owns the real device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

namespace mtl
{
class MTLCommandBuffer;
class MTLCommandEncoder;
class MTLCommandQueue;
class MTLDevice;
class MTLRenderCommandEncoder;
} // namespace mtl

class GfxDevice;
class Image;
class ImageReference;
struct ColorRenderSurfaceMetal;
struct RenderSurfaceMetal;

// What the read-back paths use of the device's frame; the device holds it.
struct MetalFrameState
{
    mtl::MTLDevice* device = nullptr;
    mtl::MTLCommandQueue* queue = nullptr;
    // Retained; null until the frame's first buffer.
    mtl::MTLCommandBuffer* commandBuffer = nullptr;
    // Retained; the open encoder of the command buffer, if any.
    mtl::MTLCommandEncoder* encoder = nullptr;
    // The open encoder is the current target's render pass.
    bool renderEncoderOpen = false;
    // Cleared: the cached render-target state no longer matches the encoder.
    bool renderTargetStateValid = false;
    // Cleared: the next draw opens the target's pass again.
    bool renderTargetActive = false;
    // SetInvertProjectionMatrix: rows are already top-first.
    bool invertProjection = false;
    RenderSurfaceMetal* activeColor = nullptr;
    RenderSurfaceMetal* activeDepth = nullptr;
    int activeCubemapFace = -1;
    // The current target's colour store action when store actions are
    // decided late.
    uint8_t pendingColorStoreAction = 0;
    // The shell's step that makes the main display's back buffers current
    // before a screenshot; none without a shell.
    void (*prepareScreenshot)() = nullptr;

    ~MetalFrameState();
};

namespace metal
{
void EndCurrentEncoder(MetalFrameState& frame);
// Ends the encoder, commits and waits until the GPU has completed.
void CommitAndWait(MetalFrameState& frame);
// A fresh command buffer for what follows.
void PrepareCommandBuffer(MetalFrameState& frame);

// The rectangle (rows counted from the bottom unless the projection is
// inverted) in the layout the texture's pixels arrive in, top row first.
// A surface the CPU cannot read gives a block of zeros and the message.
void ReadPixelsToImage(RenderSurfaceMetal* surface, int x, int y, int width, int height, MetalFrameState& frame,
    Image& result);
// As above, then rows bottom-first and converted into the destination.
void ReadPixelsToImage(ImageReference& destination, RenderSurfaceMetal* surface, int x, int y, int width,
    int height, MetalFrameState& frame);

// The back buffer's rectangle as RGBA8 rows, bottom row first.
bool CaptureScreenshot(MetalFrameState& frame, int x, int y, int width, int height, uint8_t* rgba32);
// The current target's rectangle into the image at (destX, destY); false
// outside the target and for memoryless targets.
bool ReadbackImage(MetalFrameState& frame, ImageReference& image, int x, int y, int width, int height, int destX,
    int destY);
// The current target's colour into the destination: on the GPU when the
// formats match, else through the CPU (at the destination's origin, or the
// device's texture copy when the sizes match).
void GrabIntoRenderTexture(GfxDevice& gfx, MetalFrameState& frame, ColorRenderSurfaceMetal* destination,
    RenderSurfaceMetal* destinationDepth, int x, int y, int width, int height);
} // namespace metal
