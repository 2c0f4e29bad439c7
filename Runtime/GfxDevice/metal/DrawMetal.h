#pragma once
// Issuing prepared draws on a Metal render encoder: the streams after the
// vertex program's own buffers, the default attributes, indexed or direct
// draws and their statistics. Render thread, inside a pass.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/PipelineStatesMetal.h"

class BufferMetal;
class ConstantBuffersMetal;
struct RenderSurfaceMetal;
namespace mtl
{
class MTLBuffer;
class MTLDevice;
class MTLRenderCommandEncoder;
class MTLRenderPipelineState;
} // namespace mtl

namespace metal
{
// A new buffer holding the float4 (1, 1, 1, 1) that absent channels read.
mtl::MTLBuffer* NewDefaultAttributeBuffer(mtl::MTLDevice* device);

// The device state a draw is prepared from. The dirty flags and the current
// pipeline are the device's: ApplyDrawState clears and updates them.
struct MetalDrawState
{
    GpuProgramMetal* vertexProgram = nullptr;
    GpuProgramMetal* fragmentProgram = nullptr;
    // The vertex program's buffer parameters plus its constant buffers.
    int firstSlot = 0;
    // Attribute index per channel (-1: not read).
    const int8_t* attributeOfChannel = nullptr;
    const DeviceBlendState* blend = nullptr;
    const DeviceRasterState* raster = nullptr;
    const DeviceDepthState* depth = nullptr;
    const DeviceStencilState* stencil = nullptr;
    uint32_t stencilRef = 0;
    MetalIORemapState remap;
    int formatIndex = 0;
    bool hasDepth = false;
    bool hasStencil = false;
    int forcedCullMode = -1;
    bool backfaceMode = false;
    bool userBackface = false;
    bool invertProjection = false;
    bool wireframe = false;
    float globalDepthBias = 0.0f;
    float globalSlopeBias = 0.0f;
    // The capability to swap stencil faces under an inverted projection.
    bool swapStencilFaces = false;
    bool rasterDirty = true;
    bool depthStencilDirty = true;
    mtl::MTLRenderPipelineState* currentPipeline = nullptr;
};

// Whether the active depth surface gives the pass a depth and a stencil
// attachment (a placeholder gives neither).
void DepthAttachments(const RenderSurfaceMetal* depth, bool& hasDepth, bool& hasStencil);

// The draw's pipeline (steps before the device's BeforeDrawCall): null when
// it has none or the target's format index does not fit the key, and the
// draw is skipped. The topology is not part of it.
mtl::MTLRenderPipelineState* PrepareDrawPipeline(PipelineStateCache& cache, const MetalDrawState& state,
                                                 VertexDeclarationMetal* declaration, const uint32_t* strides,
                                                 int streamCount, uint32_t channelMask, PipeKey& key);
// After BeforeDrawCall: the pipeline when it changed, the depth-stencil
// state and reference when marked dirty (the state only with a depth
// attachment), the raster state when marked dirty and one is bound.
PipeKeyPrepareResult ApplyDrawState(mtl::MTLRenderCommandEncoder* encoder, PipelineStateCache& cache,
                                    MetalDrawState& state, const PipeKey& key, mtl::MTLRenderPipelineState* pipeline);

// Where a buffer's data starts in its MTLBuffer. A view over a dynamic
// vertex buffer's area starts at 0: its draw ranges carry the area's place.
uint64_t BindOffset(const BufferMetal* buffer);

struct MetalDrawStream
{
    BufferMetal* buffer;
    uint32_t stride;
};

struct MetalDrawStatistics
{
    uint32_t drawCalls = 0;
    uint32_t batches = 0;
    uint64_t primitives = 0;
    uint64_t vertices = 0;
};

// {draw-call info, max(instances, 1), 0, 0} into the draw-call-info buffer
// when a program registered it; the per-draw block is bound either way.
void UpdateDrawCallInfoBuffer(ConstantBuffersMetal& constants, mtl::MTLRenderCommandEncoder* encoder,
                              uint32_t drawCallInfo, uint32_t instanceCount);

// Draws the ranges in order with the key's first slot and default-attribute
// bit. Metal's indexed draw has no base vertex: a range whose base vertex
// differs from the one before rebinds the streams at base × stride. Index
// stride 4 draws 32-bit indices, any other 16-bit. Bound buffers are touched
// for the current frame. With constants, each range writes its draw-call info.
void DrawBufferRanges(mtl::MTLRenderCommandEncoder* encoder, const PipeKey& key, BufferMetal* indexBuffer,
                      uint32_t indexStride, const MetalDrawStream* streams, int streamCount,
                      const DrawBuffersRange* ranges, int rangeCount, mtl::MTLBuffer* defaultAttributes,
                      bool stereoInstancing, MetalDrawStatistics& statistics,
                      ConstantBuffersMetal* constants = nullptr);

// Draws whose arguments a buffer holds: {vertex count, instance count,
// first vertex, first instance} or, indexed, {index count, instance count,
// first index, base vertex, first instance}. Without the device's indirect
// support they are read on the CPU (index count or vertex count, instance
// count, first vertex) and drawn directly; arguments that do not fit in the
// buffer draw nothing. 32-bit indices when the index buffer's stride is 4.
void DrawIndirect(mtl::MTLRenderCommandEncoder* encoder, GfxPrimitiveType topology, BufferMetal* indexBuffer,
                  BufferMetal* arguments, uint32_t byteOffset, bool indirectSupported);

// Draws without vertex streams: vertices from 0, or indices from first index
// × index size. Instances at least one, doubled for stereo instancing.
void DrawNullGeometry(mtl::MTLRenderCommandEncoder* encoder, GfxPrimitiveType topology, uint32_t vertexCount,
                      uint32_t instanceCount, bool stereoInstancing, MetalDrawStatistics& statistics);
void DrawIndexedNullGeometry(mtl::MTLRenderCommandEncoder* encoder, GfxPrimitiveType topology,
                             BufferMetal* indexBuffer, uint32_t indexCount, uint32_t instanceCount,
                             uint32_t firstIndex, bool stereoInstancing, MetalDrawStatistics& statistics);
} // namespace metal
