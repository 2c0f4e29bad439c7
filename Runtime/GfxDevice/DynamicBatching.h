#pragma once
// CPU batching of small meshes into one dynamic-vertex-buffer chunk: index
// copying with a vertex offset (strips joined by repeated indices), vertex
// transformation into one interleaved stream, and the device's per-mesh
// batch (BeginDynamicBatching, DynamicBatchMesh, EndDynamicBatching). The
// free functions only write through the pointers they are given and may run
// on job threads.

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/VertexBufferData.h"

#include <cstddef>
#include <cstdint>

class Matrix4x4f;
class VertexDeclaration;

// Copies count 16-bit indices from src + srcByteOffset, each moved by
// dstBaseVertex - srcFirstVertex. A strip after the first (dstBaseVertex not
// 0) first repeats dst[-1] and the first new index; a strip of odd length
// repeats its last index once more. Returns the number written.
size_t TransformIndices(uint16_t* dst, const void* src, size_t srcByteOffset, size_t count, size_t srcFirstVertex,
                        size_t dstBaseVertex, bool isStrip);

// Writes vertexCount vertices from firstVertex: the position as a point, the
// normal and tangent (when in channels and present) as directions, and the
// present channels among colour and UV0-UV3 copied as one block. The output
// is position, normal, the copied block, tangent. Returns vertexCount.
size_t TransformVertices(uint8_t* dst, const Matrix4x4f& matrix, const VertexBufferData& data, size_t firstVertex,
                         size_t vertexCount, ShaderChannelMask channels, GfxTransformVerticesFlags flags,
                         uint32_t extra);

// The strided kernel under TransformVertices; offsets of -1 mean absent.
void TransformVerticesStrided(uint8_t* dst, const Matrix4x4f& matrix, size_t count, const uint8_t* src,
                              int normalOffset, int tangentOffset, uint32_t stride, const uint8_t* copySrc,
                              uint32_t copySize, uint32_t copyStride, uint32_t flags);

// The strided routine TransformVertices runs: destination, matrix, count,
// source, normal and tangent offsets (-1 absent), source stride, copy source,
// copy stride, copy bytes per vertex, flags, colour. The mesh layer installs
// its routines at start-up; null runs TransformVerticesStrided above, which
// writes no defaults and no colour.
typedef void (*TransformVerticesStridedFunction)(uint8_t* dst, const Matrix4x4f& matrix, uint32_t count,
                                                 const uint8_t* src, int normalOffset, int tangentOffset, int stride,
                                                 const uint8_t* copySrc, int copyStride, int copySize, uint32_t flags,
                                                 uint32_t colour);
struct VertexTransformHooks
{
    TransformVerticesStridedFunction transformVerticesStrided;
};
void SetVertexTransformHooks(const VertexTransformHooks& hooks);
const VertexTransformHooks& GetVertexTransformHooks();

// Bytes of one output vertex of TransformVertices for these channels.
uint32_t GetTransformedVertexStride(const VertexBufferData& data, ShaderChannelMask channels);

// Primitives a batch of count indices (or vertices) of the type draws.
uint32_t GetBatchPrimitiveCount(GfxPrimitiveType primitive, uint32_t count);

// The device's current per-mesh batch.
struct DynamicBatchingState
{
    uint64_t startTicks;
    ShaderChannelMask channels;
    ShaderChannelMask availableChannels;
    uint32_t maxVertices;
    uint32_t maxIndices;
    uint32_t vertices;
    uint32_t indices;
    uint32_t meshes;
    GfxPrimitiveType primitive;
    uint32_t stride;
    VertexDeclaration* declaration;
    DynamicVBOChunkHandle chunk;
    uint8_t* vertexWrite;
    uint16_t* indexWrite;
    bool active;
};

// A monotonic clock in nanosecond ticks.
uint64_t GetBatchingTicks();
