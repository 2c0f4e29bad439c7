#pragma once
// A textured full-target quad drawn on an encoder and pipeline of its own,
// outside materials: the shell's final copy of a lower-resolution frame onto
// the screen, and texture copies between formats that cannot share bits.
// Thread that owns the real device.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstddef>

class GfxDeviceMetal;
namespace mtl
{
class MTLBuffer;
class MTLFunction;
class MTLRenderPipelineState;
class MTLTexture;
class MTLVertexDescriptor;
} // namespace mtl

namespace metal
{
// One per user (the final blit, the texture copy): made on first use, its
// references dropped when it goes.
struct BlitFramebufferDrawQuad
{
    mtl::MTLFunction* vertexFunction = nullptr;
    mtl::MTLFunction* fragmentFunction = nullptr;
    mtl::MTLBuffer* vertexBuffer = nullptr;
    mtl::MTLBuffer* indexBuffer = nullptr;
    // For the target's pixel format; null when its creation failed.
    mtl::MTLRenderPipelineState* pipelineState = nullptr;
    mtl::MTLVertexDescriptor* vertexDescriptor = nullptr;
    // What the next blit draws into (retained).
    mtl::MTLTexture* targetTexture = nullptr;

    BlitFramebufferDrawQuad() = default;
    ~BlitFramebufferDrawQuad();
    BlitFramebufferDrawQuad(const BlitFramebufferDrawQuad&) = delete;
    BlitFramebufferDrawQuad& operator=(const BlitFramebufferDrawQuad&) = delete;
};

// Compiles the functions and makes the quad once; a target of another pixel
// format than the last one gets a new pipeline state ("Final Blit"). True
// when the vertex function exists.
bool InitializeBlitFramebuffer(BlitFramebufferDrawQuad& quad, mtl::MTLTexture* target);
// The registered texture of the id (its resolved copy when it has one),
// level and slice 0 to the target's, fitted.
void BlitFramebuffer(BlitFramebufferDrawQuad& quad, GfxDeviceMetal& device, TextureID id);
// Ends the device's open render encoder and draws the source's level and
// slice over the target's. With fit the source keeps its aspect ratio,
// centred on opaque black; without it the whole target is drawn. A slice or
// level other than 0 (or a source that is not plain 2D) needs texture views.
void BlitFramebufferAtSliceAndLevel(BlitFramebufferDrawQuad& quad, GfxDeviceMetal& device, mtl::MTLTexture* source,
                                    int sourceSlice, int sourceLevel, int destinationSlice, int destinationLevel,
                                    bool fit);

// Ends the device's open render encoder before an encoder of one's own; the
// target's pass, begun again, loads what it drew.
void EndPassForOwnEncoder(GfxDeviceMetal& device);

// The blit's library source (exposed for checks of the text).
extern const char kBlitShaderSource[];
extern const size_t kBlitShaderSourceLength;
} // namespace metal
