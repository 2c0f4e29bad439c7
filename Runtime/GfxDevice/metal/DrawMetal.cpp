/*
 * Turns a snapshot of device state into render encoder calls. PrepareDrawPipeline builds the key
 * and looks up the pipeline, ApplyDrawState sends only what changed, and one of the draw functions
 * then issues the work. The key from the first step is needed again later, as it carries the first
 * vertex stream slot and whether default attributes are wanted. Buffers used by a draw are touched
 * for the current frame. Statistics are added to the caller's structure, except for indirect
 * draws, which report none.
 */
#include "Runtime/GfxDevice/metal/DrawMetal.h"

#include "Platform/Metal/MTLBuffer.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLDevice.h"
#include "Runtime/GfxDevice/SinglePassStereoSupport.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Runtime/GfxDevice/metal/ConstantBuffersMetal.h"
#include "Runtime/GfxDevice/metal/RenderSurfaceMetal.h"

#include <algorithm>
#include <cstring>

using namespace mtl;

namespace metal
{
// Metal copies the bytes into the new buffer, so the local array may go out of scope. The caller
// owns the returned reference and releases it.
MTLBuffer* NewDefaultAttributeBuffer(MTLDevice* device)
{
    const float ones[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    return device->newBufferWithBytes(ones, sizeof(ones), MTLResourceStorageModeShared);
}

uint64_t BindOffset(const BufferMetal* buffer)
{
    return buffer->HasStorage() ? buffer->GetArea().offset : 0;
}

void DepthAttachments(const RenderSurfaceMetal* depth, bool& hasDepth, bool& hasStencil)
{
    // Tested first, so that neither format query is made for a null or placeholder surface.
    const bool real = depth && !IsDummySurface(depth);
    hasDepth = real && PixelFormat(depth) != MTLPixelFormatInvalid;
    hasStencil = real && StencilPixelFormat(depth) != MTLPixelFormatInvalid;
}

MTLRenderPipelineState* PrepareDrawPipeline(PipelineStateCache& cache, const MetalDrawState& state,
                                            VertexDeclarationMetal* declaration, const uint32_t* strides,
                                            int streamCount, uint32_t channelMask, PipeKey& key)
{
    if (!PipelineStateCache::IsDrawableFormatIndex(state.formatIndex))
    {
        // The key is an output, so it gets defined bytes even when no pipeline can be looked up.
        memset(static_cast<void*>(&key), 0, sizeof(key));
        return nullptr;
    }
    key = MakePipeKey(state.vertexProgram, state.fragmentProgram, declaration, state.blend, state.remap, strides,
                      streamCount, channelMask, state.formatIndex, state.firstSlot);
    return cache.GetPipeline(key, state.attributeOfChannel);
}

PipeKeyPrepareResult ApplyDrawState(MTLRenderCommandEncoder* encoder, PipelineStateCache& cache,
                                    MetalDrawState& state, const PipeKey& key, MTLRenderPipelineState* pipeline)
{
    // The result carries a copy of the key bytes whether or not there is a pipeline. Without one,
    // the function leaves before touching the encoder and the dirty flags stay set for the next
    // draw.
    PipeKeyPrepareResult result;
    memcpy(result.key, &key, sizeof(result.key));
    result.success = pipeline != nullptr;
    if (!pipeline)
        return result;
    // The device resets the current pipeline to null for a new encoder, so the first draw there
    // sets it even if it is the one used before.
    if (pipeline != state.currentPipeline)
    {
        encoder->setRenderPipelineState(pipeline);
        state.currentPipeline = pipeline;
    }
    if (state.depthStencilDirty)
    {
        state.depthStencilDirty = false;
        DepthStencilKey dsKey;
        // Clears padding bytes along with the fields, so equal states give byte-equal keys.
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
    // The flag stays set while no raster state is bound, so the first one that arrives is still
    // sent.
    if (state.rasterDirty && state.raster)
    {
        state.rasterDirty = false;
        ApplyRasterValues(encoder, ComputeRasterValues(state.raster->sourceState, state.forcedCullMode,
                                                       state.backfaceMode, state.userBackface, state.invertProjection,
                                                       state.globalDepthBias, state.globalSlopeBias, state.wireframe));
    }
    return result;
}

void UpdateDrawCallInfoBuffer(ConstantBuffersMetal& constants, MTLRenderCommandEncoder* encoder,
                              uint32_t drawCallInfo, uint32_t instanceCount)
{
    const int binding = constants.FindCbIndex(DrawCallInfoConstantBuffer::kCbKey);
    if (binding >= 0)
    {
        // Sixteen bytes in all: info 5 with no instances becomes {5, 1, 0, 0}.
        const uint32_t words[4] = {drawCallInfo, std::max(instanceCount, 1u), 0, 0};
        constants.WriteConstant(binding, 0, words, sizeof(words));
    }
    // Binding has to follow the write, because writing to a block the encoder has already seen
    // moves it to a fresh place.
    constants.BindPerDrawBuffer(encoder);
}

void DrawBufferRanges(MTLRenderCommandEncoder* encoder, const PipeKey& key, BufferMetal* indexBuffer,
                      uint32_t indexStride, const MetalDrawStream* streams, int streamCount,
                      const DrawBuffersRange* ranges, int rangeCount, MTLBuffer* defaultAttributes,
                      bool stereoInstancing, MetalDrawStatistics& statistics, ConstantBuffersMetal* constants)
{
    const int firstSlot = key.FirstSlot();
    for (int r = 0; r < rangeCount; ++r)
    {
        const DrawBuffersRange& range = ranges[r];
        if (constants)
            UpdateDrawCallInfoBuffer(*constants, encoder, range.drawCallInfo, range.instanceCount);
        // With stride 32 and base vertices 0, 0, 100, the first range binds at 0, the second keeps
        // that, and the third rebinds at byte 3200. The first range binds regardless, since an
        // earlier draw may have left other buffers in the slots.
        if (r == 0 || range.baseVertex != ranges[r - 1].baseVertex)
        {
            for (int s = 0; s < streamCount; ++s)
            {
                BufferMetal* buffer = streams[s].buffer;
                if (!buffer)
                    continue;
                encoder->setVertexBuffer(buffer->GetMTLBuffer(),
                                         BindOffset(buffer) + uint64_t(range.baseVertex) * streams[s].stride,
                                         uint64_t(firstSlot + s));
                buffer->Touch();
            }
        }
        if (key.NeedsDefaultAttributes() && defaultAttributes)
            encoder->setVertexBuffer(defaultAttributes, 0, uint64_t(firstSlot + kDefaultAttributeStream));

        // A count of 0 still draws once. Stereo doubles the result, so 0 becomes 2 and 3 becomes
        // 6.
        uint32_t instances = std::max(range.instanceCount, 1u);
        if (stereoInstancing)
            instances <<= 1;
        const MTLPrimitiveType type = PrimitiveType(range.topology);
        uint32_t n;
        if (indexBuffer)
        {
            // The range's first index is already a byte offset, so it is added without scaling by
            // the index size.
            encoder->drawIndexedPrimitives(type, range.indexCount,
                                           indexStride == 4 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16,
                                           indexBuffer->GetMTLBuffer(),
                                           BindOffset(indexBuffer) + range.firstIndexByte, instances);
            indexBuffer->Touch();
            n = range.indexCount;
        }
        else
        {
            encoder->drawPrimitives(type, range.firstVertex, range.vertexCount, instances);
            n = range.vertexCount;
        }
        statistics.drawCalls += 1;
        // Primitives come from the index count for indexed draws, while vertices use the range's
        // vertex count either way. A triangle list of 36 indices over 24 vertices with 2 instances
        // adds 24 primitives and 48 vertices. The leading :: picks the global helper.
        statistics.primitives += ::PrimitiveCount(range.topology, n) * instances;
        statistics.vertices += uint64_t(range.vertexCount) * instances;
        // One batch per call however many ranges it holds; the draw-call count above grows with
        // each range.
        if (r == 0)
            statistics.batches += 1;
    }
}

static MTLIndexType IndexType(const BufferMetal* indexBuffer)
{
    return indexBuffer->desc.stride == 4 ? MTLIndexTypeUInt32 : MTLIndexTypeUInt16;
}

void DrawIndirect(MTLRenderCommandEncoder* encoder, GfxPrimitiveType topology, BufferMetal* indexBuffer,
                  BufferMetal* arguments, uint32_t byteOffset, bool indirectSupported)
{
    if (!arguments || !arguments->GetMTLBuffer())
        return;
    const MTLPrimitiveType type = PrimitiveType(topology);
    // Three parts add up: where the buffer sits in its MTLBuffer, where its data starts within
    // that, and the caller's own offset.
    const uint64_t offset = BindOffset(arguments) + arguments->GetDataOffset() + byteOffset;
    arguments->Touch();
    if (indexBuffer)
        indexBuffer->Touch();
    if (indirectSupported)
    {
        if (indexBuffer)
            encoder->drawIndexedPrimitivesIndirect(type, IndexType(indexBuffer), indexBuffer->GetMTLBuffer(),
                                                   BindOffset(indexBuffer), arguments->GetMTLBuffer(), offset);
        else
            encoder->drawPrimitivesIndirect(type, arguments->GetMTLBuffer(), offset);
        return;
    }
    // The offset comes from scripts: read only words that lie in the buffer.
    const uint64_t words = indexBuffer ? 2 : 3;
    // Indexed arguments need 8 bytes and direct ones 12. In a 16-byte buffer, offset 8 passes for
    // an indexed draw (8 + 8 = 16) but not for a direct one (8 + 12 = 20).
    if (offset + words * 4 > arguments->GetMTLBuffer()->length())
        return;
    uint32_t values[3] = {};
    // Reads through the CPU pointer, so GPU writes to the arguments must have finished earlier;
    // the device syncs the buffer before it opens the pass.
    memcpy(values, static_cast<const uint8_t*>(arguments->GetMTLBuffer()->contents()) + offset, words * 4);
    if (indexBuffer)
        encoder->drawIndexedPrimitives(type, values[0], IndexType(indexBuffer), indexBuffer->GetMTLBuffer(),
                                       BindOffset(indexBuffer), values[1]);
    else
        encoder->drawPrimitives(type, values[2], values[0], values[1]);
}

// Expects the instance count already raised to one and doubled for stereo, so it must not be
// adjusted again here.
static void CountNullGeometry(GfxPrimitiveType topology, uint32_t n, uint32_t instances,
                              MetalDrawStatistics& statistics)
{
    statistics.drawCalls += 1;
    statistics.batches += 1;
    statistics.primitives += ::PrimitiveCount(topology, n) * instances;
    statistics.vertices += uint64_t(n) * instances;
}

void DrawNullGeometry(MTLRenderCommandEncoder* encoder, GfxPrimitiveType topology, uint32_t vertexCount,
                      uint32_t instanceCount, bool stereoInstancing, MetalDrawStatistics& statistics)
{
    uint32_t instances = std::max(instanceCount, 1u);
    if (stereoInstancing)
        instances <<= 1;
    encoder->drawPrimitives(PrimitiveType(topology), 0, vertexCount, instances);
    CountNullGeometry(topology, vertexCount, instances, statistics);
}

void DrawIndexedNullGeometry(MTLRenderCommandEncoder* encoder, GfxPrimitiveType topology, BufferMetal* indexBuffer,
                             uint32_t indexCount, uint32_t instanceCount, uint32_t firstIndex, bool stereoInstancing,
                             MetalDrawStatistics& statistics)
{
    if (!indexBuffer)
        return;
    uint32_t instances = std::max(instanceCount, 1u);
    if (stereoInstancing)
        instances <<= 1;
    const MTLIndexType indexType = IndexType(indexBuffer);
    // First index 6 starts at byte 12 with 16-bit indices and at byte 24 with 32-bit ones.
    const uint64_t offset =
        BindOffset(indexBuffer) + uint64_t(firstIndex) * (indexType == MTLIndexTypeUInt32 ? 4 : 2);
    encoder->drawIndexedPrimitives(PrimitiveType(topology), indexCount, indexType, indexBuffer->GetMTLBuffer(),
                                   offset, instances);
    indexBuffer->Touch();
    CountNullGeometry(topology, indexCount, instances, statistics);
}
} // namespace metal
