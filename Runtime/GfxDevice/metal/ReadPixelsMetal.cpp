/*
 * Reads render-target pixels back to the CPU and copies them into other textures, with the encoder
 * and command buffer kept in a shared MetalFrameState. A read ends the encoder, commits the buffer
 * and blocks until the GPU is done, because only then does the texture hold the drawn pixels. That
 * leaves the frame without a command buffer, so CaptureScreenshot, ReadbackImage and
 * GrabIntoRenderTexture call PrepareCommandBuffer after reading. One ReadPixelsToImage yields rows
 * top-first in the texture's own format; the one taking an ImageReference flips them and blits
 * them into the destination.
 */
#include "Runtime/GfxDevice/metal/ReadPixelsMetal.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"
#include "Runtime/GfxDevice/metal/TextureFormatsMetal.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Logging/LogAssert.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLTexture.h"

#include <algorithm>
#include <cstring>

using namespace mtl;

// Both are owned references. Nothing is ended or committed here, so work still recorded in the
// buffer is dropped.
MetalFrameState::~MetalFrameState()
{
    Release(encoder);
    Release(commandBuffer);
}

namespace metal
{
void EndCurrentEncoder(MetalFrameState& frame)
{
    if (frame.encoder != nullptr)
    {
        frame.encoder->endEncoding();
        Release(frame.encoder);
        frame.encoder = nullptr;
    }
    frame.renderEncoderOpen = false;
}

void CommitAndWait(MetalFrameState& frame)
{
    // Metal does not accept a commit while an encoder on the buffer is still open.
    EndCurrentEncoder(frame);
    if (frame.commandBuffer == nullptr)
        return;
    frame.commandBuffer->commit();
    frame.commandBuffer->waitUntilCompleted();
    // A committed buffer takes no more work.
    Release(frame.commandBuffer);
    frame.commandBuffer = nullptr;
}

// The queue returns an autoreleased buffer, hence the Retain. An uncommitted buffer is released
// together with its work, so callers commit first or have none; without a queue the new buffer is
// null.
void PrepareCommandBuffer(MetalFrameState& frame)
{
    EndCurrentEncoder(frame);
    Release(frame.commandBuffer);
    frame.commandBuffer = frame.queue ? Retain(frame.queue->commandBuffer()) : nullptr;
}

namespace
{
MTLTexture* ReadableTexture(RenderSurfaceMetal* surface)
{
    if (surface == nullptr)
        return nullptr;
    // getBytes cannot read a multisampled texture, so the resolve texture is preferred where there
    // is one.
    if (surface->colorSurface)
        if (MTLTexture* resolved = static_cast<ColorRenderSurfaceMetal*>(surface)->resolveTexture)
            return resolved;
    return surface->texture;
}

bool IsMemoryless(const RenderSurfaceMetal* surface)
{
    const MTLTexture* texture = surface ? surface->texture : nullptr;
    return texture != nullptr && texture->storageMode() == MTLStorageModeMemoryless;
}
} // namespace

void ReadPixelsToImage(RenderSurfaceMetal* surface, int x, int y, int width, int height, MetalFrameState& frame,
    Image& result)
{
    frame.renderTargetStateValid = false;
    MTLTexture* texture = ReadableTexture(surface);
    CommitAndWait(frame);
    if (texture == nullptr || width <= 0 || height <= 0)
    {
        result.SetImage(0, 0, kTexFormatNone, true);
        return;
    }
    // Without an inverted projection y counts from the bottom, while Metal counts from the top: in
    // a texture 100 high, y 10 with height 20 becomes 70.
    if (!frame.invertProjection)
        y = int(texture->height()) - y - height;

    result.SetImage(width, height, VorlaTextureFormat(texture->pixelFormat()), true);
    if (!result.IsValid())
        return;
    // Whatever is not read (a refused texture, a rectangle off the texture)
    // reaches the caller as zeros, never as stale memory.
    memset(result.GetImageData(), 0, size_t(result.GetRowBytes()) * size_t(height));
    if (texture->isFramebufferOnly())
    {
        LogString("Metal: Cannot read pixels from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings.");
        return;
    }
    // Tested after the flip, which can make y negative: 100 - 90 - 20 gives -10. The 64-bit sums
    // cannot wrap, and a rejected rectangle leaves a zeroed image of the full size.
    if (x < 0 || y < 0 || uint64_t(x) + uint64_t(width) > texture->width() ||
        uint64_t(y) + uint64_t(height) > texture->height())
        return;
    const MTLRegion region = MTLRegionMake2D(uint64_t(x), uint64_t(y), uint64_t(width), uint64_t(height));
    const int face = frame.activeCubemapFace;
    // The face selects the slice, and this overload also wants the bytes per image; a face outside
    // 0 to 5 reads slice 0.
    if (surface->dim == kTexDimCUBE && face >= 0 && face < 6)
        texture->getBytes(result.GetImageData(), uint64_t(result.GetRowBytes()),
            uint64_t(result.GetRowBytes()) * uint64_t(height), region, 0, uint64_t(face));
    else
        texture->getBytes(result.GetImageData(), uint64_t(result.GetRowBytes()), region, 0);
}

void ReadPixelsToImage(ImageReference& destination, RenderSurfaceMetal* surface, int x, int y, int width,
    int height, MetalFrameState& frame)
{
    Image read;
    ReadPixelsToImage(surface, x, y, width, height, frame, read);
    // Engine images keep their bottom row first.
    read.FlipImageY();
    destination.BlitImage(read);
}

bool CaptureScreenshot(MetalFrameState& frame, int x, int y, int width, int height, uint8_t* rgba32)
{
    if (frame.prepareScreenshot)
        frame.prepareScreenshot();
    // Wraps the caller's memory, so rgba32 must hold 4 * width * height bytes: 1,228,800 for 640
    // by 480.
    ImageReference destination(width, height, 4 * width, kTexFormatRGBA32, rgba32);
    ReadPixelsToImage(destination, &g_BackBufferColorSurface, x, y, width, height, frame);
    PrepareCommandBuffer(frame);
    return true;
}

bool ReadbackImage(MetalFrameState& frame, ImageReference& image, int x, int y, int width, int height, int destX,
    int destY)
{
    RenderSurfaceMetal* target = frame.activeColor ? frame.activeColor : &g_BackBufferColorSurface;
    // On a target 256 wide, x 200 with width 56 passes and 57 fails; widening to 64 bits keeps the
    // sum from overflowing.
    if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t(x) + width > target->width ||
        int64_t(y) + height > target->height)
    {
        ErrorString("Reading pixels out of bounds of the current active render texture");
        return false;
    }
    // Memoryless contents exist only during a pass, so there is nothing to read; returning here
    // leaves the frame's encoder open.
    if (IsMemoryless(target))
        return false;
    ImageReference part = image.ClipImage(destX, destY, width, height);
    ReadPixelsToImage(part, target, x, y, width, height, frame);
    PrepareCommandBuffer(frame);
    frame.renderTargetActive = false;
    return true;
}

// Takes one of three routes. Equal pixel formats use a GPU blit; a differing format goes through
// the CPU to be converted, unless the grab starts at 0, 0, matches the destination's size and the
// destination is renderable, when the device's CopyTexture does it.
void GrabIntoRenderTexture(GfxDevice& gfx, MetalFrameState& frame, ColorRenderSurfaceMetal* destination,
    RenderSurfaceMetal* /*destinationDepth*/, int x, int y, int width, int height)
{
    RenderSurfaceMetal* source = frame.activeColor;
    if (!frame.renderEncoderOpen || source == nullptr || destination == nullptr || destination->texture == nullptr)
        return;
    if (IsMemoryless(source))
    {
        LogString("Metal: Cannot grab pixels into RenderTexture from memoryless texture. Remove memoryless flag from Texture.");
        return;
    }
    MTLTexture* sourceTexture = ReadableTexture(source);
    if (sourceTexture == nullptr)
        return;
    if (sourceTexture->isFramebufferOnly() || (source->texture && source->texture->isFramebufferOnly()))
    {
        LogString("Metal: Cannot grab pixels into RenderTexture from restricted buffer. Uncheck 'Metal Restricted backbuffer Use' in PlayerSettings.");
        return;
    }
    frame.renderTargetStateValid = false;
    if (source->samples > 1 && GetGraphicsCaps().metal.hasDeferredStoreActions && frame.pendingColorStoreAction == 3)
        frame.pendingColorStoreAction = 0;

    MTLTexture* target = destination->texture;
    if (sourceTexture->pixelFormat() == target->pixelFormat())
    {
        // A blit encoder cannot open beside another encoder. The buffer is not committed: the blit
        // is recorded behind the draws it copies, so the CPU need not wait.
        EndCurrentEncoder(frame);
        if (frame.commandBuffer == nullptr)
            PrepareCommandBuffer(frame);
        if (frame.commandBuffer == nullptr)
            return;
        // The rectangle's top row: a source 720 high with y 0 and height 180 gives 540.
        const int64_t top = int64_t(sourceTexture->height()) - y - height;
        if (x < 0 || top < 0 || width <= 0 || height <= 0 || uint64_t(x) + uint64_t(width) > sourceTexture->width() ||
            uint64_t(width) > target->width() || uint64_t(height) > target->height())
            return;
        MTLBlitCommandEncoder* blit = frame.commandBuffer->blitCommandEncoder();
        if (blit == nullptr)
            return;
        blit->copyFromTexture(sourceTexture, 0, 0, MTLOrigin{uint64_t(x), uint64_t(top), 0},
            MTLSize{uint64_t(width), uint64_t(height), 1}, target, 0, 0, MTLOrigin{});
        blit->endEncoding();
        return;
    }

    const bool sameSize = uint64_t(width) == target->width() && uint64_t(height) == target->height();
    if (x != 0 || y != 0 || !IsColorRenderable(target->pixelFormat()) || !sameSize)
    {
        Image read;
        ReadPixelsToImage(source, x, y, width, height, frame, read);
        // Converted into the destination's own layout, rows top-first as
        // the texture stores them.
        Image staging(width, height, VorlaTextureFormat(target->pixelFormat()));
        staging.BlitImage(read);
        if (staging.IsValid())
        {
            // Clamped to the destination: a 512 by 512 grab into a 256 by 256 texture uploads the
            // first 256 rows and columns.
            const uint64_t w = std::min<uint64_t>(uint64_t(width), target->width());
            const uint64_t h = std::min<uint64_t>(uint64_t(height), target->height());
            target->replaceRegion(MTLRegionMake2D(0, 0, w, h), 0, staging.GetImageData(),
                uint64_t(staging.GetRowBytes()));
        }
        PrepareCommandBuffer(frame);
        frame.renderTargetActive = false;
        return;
    }
    gfx.CopyTexture(source->textureID, destination->textureID);
}
} // namespace metal
