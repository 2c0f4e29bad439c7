#include "Runtime/GfxDevice/metal/DrawMetal.h"

#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

#include <algorithm>
#include <cstring>

using namespace mtl;

namespace metal
{
MTLBuffer* NewDefaultAttributeBuffer(MTLDevice* device)
{
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    return device->newBufferWithBytes(ones, sizeof(ones), MTLResourceStorageModeShared);
}

void DepthAttachments(const RenderSurfaceMetal* depth, bool& hasDepth, bool& hasStencil)
{
    const bool real = depth && !IsDummySurface(depth);
    hasDepth = real && PixelFormat(depth) != MTLPixelFormatInvalid;
    hasStencil = real && StencilPixelFormat(depth) != MTLPixelFormatInvalid;
}

MTLRenderPipelineState* PrepareDrawPipeline(PipelineStateCache& cache, const MetalDrawState& state,
                                            VertexDeclarationMetal* declaration, const uint32_t* strides,
                                            int streamCount, uint32_t channelMask, PipeKey& key)
{
    key = MakePipeKey(state.vertexProgram, state.fragmentProgram, declaration, state.blend, state.remap, strides,
                      streamCount, channelMask, state.formatIndex, state.firstSlot);
    return cache.GetPipeline(key, state.attributeOfChannel);
}

PipeKeyPrepareResult ApplyDrawState(MTLRenderCommandEncoder* encoder, PipelineStateCache& cache,
                                    MetalDrawState& state, const PipeKey& key, MTLRenderPipelineState* pipeline)
{
    PipeKeyPrepareResult result;
    memcpy(result.key, &key, sizeof(result.key));
    result.success = pipeline != nullptr;
    if (!pipeline)
        return result;
    if (pipeline != state.currentPipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        state.currentPipeline = pipeline;
    }
    if (state.depthStencilDirty)
    {
        state.depthStencilDirty = false;
        DepthStencilKey dsKey;
        memset(&dsKey, 0, sizeof(dsKey));
        dsKey.depthState = state.depth;
        dsKey.stencilState = state.stencil;
        dsKey.invertProjection = state.invertProjection;
        dsKey.hasDepth = state.hasDepth;
        dsKey.hasStencil = state.hasStencil;
        MTLDepthStencilState* depthStencil = cache.GetDepthStencil(dsKey, state.swapStencilFaces);
        if (state.hasDepth)
            encoder->setDepthStencilState(depthStencil);
        encoder->setStencilReferenceValue(state.stencilRef);
    }
    if (state.rasterDirty && state.raster)
    {
        state.rasterDirty = false;
        ApplyRasterValues(encoder, ComputeRasterValues(state.raster->sourceState, state.forcedCullMode,
                                                       state.backfaceMode, state.userBackface, state.invertProjection,
                                                       state.globalDepthBias, state.globalSlopeBias, state.wireframe));
    }
    return result;
}

uint32_t PrimitiveCount(GfxPrimitiveType topology, uint32_t n)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n >= 2 ? n - 2 : 0;
    case kPrimitiveQuads: return (n / 4) * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n >= 1 ? n - 1 : 0;
    case kPrimitivePoints: return n;
    default: return 0;
    }
}

void DrawBufferRanges(MTLRenderCommandEncoder* encoder, const PipeKey& key, BufferMetal* indexBuffer,
                      uint32_t indexStride, const MetalDrawStream* streams, int streamCount,
                      const DrawBuffersRange* ranges, int rangeCount, MTLBuffer* defaultAttributes,
                      bool stereoInstancing, MetalDrawStatistics& statistics)
{
    const int firstSlot = key.FirstSlot();
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
        {
            for (int s = 0; s < streamCount; ++s)
            {
                BufferMetal* buffer = streams[s].buffer;
                if (!buffer)
                    continue;
                encoder->setVertexBuffer(buffer->GetMTLBuffer(),
                                         buffer->GetArea().offset + uint64_t(range.baseVertex) * streams[s].stride,
                                         uint64_t(firstSlot + s));
                buffer->Touch();
            }
        }
        if (key.NeedsDefaultAttributes() && defaultAttributes)
            encoder->setVertexBuffer(defaultAttributes, 0, uint64_t(firstSlot + kDefaultAttributeStream));

        uint32_t instances = std::max(range.instanceCount, 1u);
        if (stereoInstancing)
            instances <<= 1;
        const MTLPrimitiveType type = PrimitiveType(range.topology);
        uint32_t n;
        if (indexBuffer)
        {
            encoder->drawIndexedPrimitives(type, range.indexCount,
                                           indexStride == 4 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16,
                                           indexBuffer->GetMTLBuffer(),
                                           indexBuffer->GetArea().offset + range.firstIndexByte, instances);
            indexBuffer->Touch();
            n = range.indexCount;
        }
        else
        {
            encoder->drawPrimitives(type, range.firstVertex, range.vertexCount, instances);
            n = range.vertexCount;
        }
        statistics.drawCalls += 1;
        statistics.primitives += uint64_t(PrimitiveCount(range.topology, n)) * instances;
        statistics.vertices += uint64_t(range.vertexCount) * instances;
        if (r == 0)
            statistics.batches += 1;
    }
}
} // namespace metal
