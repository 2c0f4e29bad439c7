#pragma once
// Issuing prepared draws on a Metal render encoder: the streams after the
// vertex program's own buffers, the default attributes, indexed or direct
// draws and their statistics. Render thread, inside a pass.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/metal/PipelineStatesMetal.h"

class BufferMetal;
namespace mtl
{
class MTLBuffer;
class MTLDevice;
class MTLRenderCommandEncoder;
} // namespace mtl

namespace metal
{
// A new buffer holding the float4 (1, 1, 1, 1) that absent channels read.
mtl::MTLBuffer* NewDefaultAttributeBuffer(mtl::MTLDevice* device);

// Primitives of n indices (or vertices) drawn with the topology.
uint32_t PrimitiveCount(GfxPrimitiveType topology, uint32_t n);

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

// Draws the ranges in order with the key's first slot and default-attribute
// bit. Metal's indexed draw has no base vertex: a range whose base vertex
// differs from the one before rebinds the streams at base × stride. Index
// stride 4 draws 32-bit indices, any other 16-bit. Bound buffers are touched
// for the current frame.
void DrawBufferRanges(mtl::MTLRenderCommandEncoder* encoder, const PipeKey& key, BufferMetal* indexBuffer,
                      uint32_t indexStride, const MetalDrawStream* streams, int streamCount,
                      const DrawBuffersRange* ranges, int rangeCount, mtl::MTLBuffer* defaultAttributes,
                      bool stereoInstancing, MetalDrawStatistics& statistics);
} // namespace metal
