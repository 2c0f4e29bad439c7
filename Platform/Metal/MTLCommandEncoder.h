#pragma once
// Render, parallel render, blit and compute encoders of a command buffer.
// A render encoder is one dynamic-rendering pass: its attachments' load
// actions apply when it is made, store and resolve actions at endEncoding.
// Bindings are Metal slots (31 buffers, 31 textures, 16 samplers per
// stage); draws read the pipeline state, depth-stencil state, raster state,
// viewport and scissor last set. Same thread as the command buffer's maker.

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
class MTLBuffer;
class MTLCommandBuffer;
class MTLComputePipelineState;
class MTLDepthStencilState;
class MTLRenderPipelineState;
class MTLSamplerState;
class MTLTexture;
struct EncoderNative;
struct EncoderFactory;

class MTLCommandEncoder : public MTLObject
{
public:
    void endEncoding();
    MTLCommandBuffer* commandBuffer() const { return m_CommandBuffer; }
    EncoderNative* native() const { return m_Native; }

protected:
    explicit MTLCommandEncoder(MTLClass* cls);
    ~MTLCommandEncoder() override;
    friend class MTLCommandBuffer;
    friend struct EncoderFactory;
    MTLCommandBuffer* m_CommandBuffer = nullptr;
    EncoderNative* m_Native = nullptr;
};

class MTLRenderCommandEncoder : public MTLCommandEncoder
{
public:
    void setRenderPipelineState(MTLRenderPipelineState* state);
    void setDepthStencilState(MTLDepthStencilState* state);
    void setStencilReferenceValue(uint32_t value);
    void setViewport(const MTLViewport& viewport);
    void setScissorRect(const MTLScissorRect& rect);
    void setCullMode(MTLCullMode mode);
    void setFrontFacingWinding(MTLWinding winding);
    void setDepthBias(float depthBias, float slopeScale, float clamp);
    // Optional selector "setDepthClipMode:".
    void setDepthClipMode(MTLDepthClipMode mode);
    void setTriangleFillMode(MTLTriangleFillMode mode);

    void setVertexBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index);
    // Optional selector "setVertexBufferOffset:atIndex:".
    void setVertexBufferOffset(uint64_t offset, uint64_t index);
    void setVertexBytes(const void* bytes, uint64_t length, uint64_t index);
    void setFragmentBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index);
    void setFragmentBufferOffset(uint64_t offset, uint64_t index);
    void setFragmentBytes(const void* bytes, uint64_t length, uint64_t index);
    void setVertexTexture(MTLTexture* texture, uint64_t index);
    void setFragmentTexture(MTLTexture* texture, uint64_t index);
    void setVertexSamplerState(MTLSamplerState* sampler, uint64_t index);
    void setFragmentSamplerState(MTLSamplerState* sampler, uint64_t index);

    void drawPrimitives(MTLPrimitiveType type, uint64_t vertexStart, uint64_t vertexCount, uint64_t instanceCount = 1);
    void drawIndexedPrimitives(MTLPrimitiveType type, uint64_t indexCount, MTLIndexType indexType,
        MTLBuffer* indexBuffer, uint64_t indexBufferOffset, uint64_t instanceCount = 1);
    // drawPrimitives:indirectBuffer:... and the indexed twin: the arguments
    // are read from the buffer when the GPU runs the draw:
    // {vertex count, instance count, vertex start, base instance} and
    // {index count, instance count, index start, base vertex, base instance}.
    void drawPrimitivesIndirect(MTLPrimitiveType type, MTLBuffer* indirectBuffer, uint64_t indirectBufferOffset);
    void drawIndexedPrimitivesIndirect(MTLPrimitiveType type, MTLIndexType indexType, MTLBuffer* indexBuffer,
        uint64_t indexBufferOffset, MTLBuffer* indirectBuffer, uint64_t indirectBufferOffset);

    static MTLClass* Class();

private:
    friend class MTLCommandBuffer;
    friend struct EncoderFactory;
    friend class MTLParallelRenderCommandEncoder;
    MTLRenderCommandEncoder();
};

// One pass shared by sub-encoders that record in turn (this stand-in
// records them in the order they are made).
class MTLParallelRenderCommandEncoder : public MTLCommandEncoder
{
public:
    // Autoreleased.
    MTLRenderCommandEncoder* renderCommandEncoder();
    static MTLClass* Class();

private:
    friend class MTLCommandBuffer;
    friend struct EncoderFactory;
    MTLParallelRenderCommandEncoder();
};

class MTLBlitCommandEncoder : public MTLCommandEncoder
{
public:
    void copyFromTexture(MTLTexture* source, uint64_t sourceSlice, uint64_t sourceLevel, MTLOrigin sourceOrigin,
        MTLSize sourceSize, MTLTexture* destination, uint64_t destinationSlice, uint64_t destinationLevel,
        MTLOrigin destinationOrigin);
    void copyFromBuffer(MTLBuffer* source, uint64_t sourceOffset, MTLBuffer* destination, uint64_t destinationOffset,
        uint64_t size);
    void copyFromBuffer(MTLBuffer* source, uint64_t sourceOffset, uint64_t sourceBytesPerRow,
        uint64_t sourceBytesPerImage, MTLSize sourceSize, MTLTexture* destination, uint64_t destinationSlice,
        uint64_t destinationLevel, MTLOrigin destinationOrigin);
    void generateMipmapsForTexture(MTLTexture* texture);
    void fillBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t length, uint8_t value);
    static MTLClass* Class();

private:
    friend class MTLCommandBuffer;
    friend struct EncoderFactory;
    MTLBlitCommandEncoder();
};

class MTLComputeCommandEncoder : public MTLCommandEncoder
{
public:
    void setComputePipelineState(MTLComputePipelineState* state);
    void setBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index);
    void setBufferOffset(uint64_t offset, uint64_t index);
    void setTexture(MTLTexture* texture, uint64_t index);
    void setSamplerState(MTLSamplerState* sampler, uint64_t index);
    void dispatchThreadgroups(MTLSize threadgroups, MTLSize threadsPerThreadgroup);
    void dispatchThreadgroupsWithIndirectBuffer(MTLBuffer* indirectBuffer, uint64_t indirectBufferOffset,
        MTLSize threadsPerThreadgroup);
    static MTLClass* Class();

private:
    friend class MTLCommandBuffer;
    friend struct EncoderFactory;
    MTLComputeCommandEncoder();
};
} // namespace mtl
