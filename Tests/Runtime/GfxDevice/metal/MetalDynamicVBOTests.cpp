/*
 * Checks how dynamic vertex chunks, carved out of a shared scratch buffer, reach the device and
 * when they are let go. A test gets a chunk, releases it with the counts used, then draws it, and
 * CapturingDevice keeps the ranges and buffers each draw received. Since a chunk rarely starts at
 * the buffer's beginning, vertex and index positions relative to the chunk must be shifted by its
 * place in the buffer. The last test checks that a swap invalidates the handles and drops buffer
 * references.
 */
#include "Runtime/GfxDevice/metal/MetalDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/metal/BufferMetal.h"
#include "Tests/Runtime/GfxDevice/metal/MetalTestDevice.h"

#include <memory>
#include <vector>

namespace
{
// Keeps what each draw was handed: the ranges and where the wrappers point.
class CapturingDevice : public GfxDeviceRecording
{
public:
    CapturingDevice() : GfxDeviceRecording(kGfxRendererMetal) {}
    using GfxDeviceRecording::DrawBuffers;
    // Records the draw, then forwards it so that the base recorder still sees it. The first stream
    // is read unconditionally, so a draw needs at least one stream, and its buffer must be a
    // BufferMetal.
    void DrawBuffers(GfxBuffer* indexBuffer, int indexStride, const VertexStreamSource* streams, int streamCount,
        const DrawBuffersRange* ranges, int rangeCount, VertexDeclaration* declaration, ShaderChannelMask channels) override
    {
        Draw draw;
        // The ranges are copied because the pointer belongs to the caller.
        draw.ranges.assign(ranges, ranges + rangeCount);
        draw.vertexBuffer = static_cast<BufferMetal*>(streams[0].buffer)->GetMTLBuffer();
        draw.indexBuffer = indexBuffer ? static_cast<BufferMetal*>(indexBuffer)->GetMTLBuffer() : nullptr;
        draw.indexStride = indexStride;
        draws.push_back(draw);
        GfxDeviceRecording::DrawBuffers(indexBuffer, indexStride, streams, streamCount, ranges, rangeCount, declaration,
            channels);
    }
    struct Draw
    {
        std::vector<DrawBuffersRange> ranges;
        mtl::MTLBuffer* vertexBuffer;
        mtl::MTLBuffer* indexBuffer;
        int indexStride;
    };
    std::vector<Draw> draws;
};

class MetalDynamicVBOTest : public MetalDeviceTest
{
protected:
    void SetUp() override
    {
        MetalDeviceTest::SetUp();
        // The scratch buffer takes the device, so the base SetUp has to run first, and the VBO
        // takes a reference to the scratch buffer, so it is made second.
        scratch.reset(new MetalScratchBuffer(device, &orphans, kMetalScratchBufferDevice, 4 * 1024 * 1024, 16, 4));
        vbo.reset(new MetalDynamicVBO(gfx, *scratch));
        // Something else reserved first: chunks start mid-buffer.
        scratch->Reserve(37, nullptr, 0);
    }
    void TearDown() override
    {
        // Torn down in reverse: the VBO refers to the scratch buffer, and both must be gone before
        // the base class takes down the device.
        vbo.reset();
        scratch.reset();
        MetalDeviceTest::TearDown();
    }

    CapturingDevice gfx;
    MetalScratchBufferManager orphans;
    std::unique_ptr<MetalScratchBuffer> scratch;
    std::unique_ptr<MetalDynamicVBO> vbo;
};

TEST_F(MetalDynamicVBOTest, RangesAreShiftedByTheChunksPlaceInWholeVertices)
{
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo->GetChunk(12, 8, 0, 0, kPrimitiveTriangles, &handle));
    const MetalDynamicVBO::MetalDynamicVBOChunk* chunk = vbo->FindChunk(handle);
    ASSERT_NE(chunk, nullptr);
    // 37 rounded up to the stride: 48 bytes, 4 vertices in.
    EXPECT_EQ(chunk->vertexArea.offset, 48u);
    EXPECT_EQ(static_cast<uint8_t*>(handle.vbPtr), chunk->vertexArea.contents + 48);
    vbo->ReleaseChunk(handle, 8, 0);

    // Both draws use three vertices of the 12-byte stride, starting at vertices 0 and 2 of the
    // chunk. The chunk lies 48 / 12 = 4 vertices into the buffer, which gives first vertices 4 and
    // 6.
    const DynamicVBO::DrawParams params[2] = {{12, 0, 3, 0, 0, 0}, {12, 2, 3, 0, 0, 0}};
    vbo->DrawChunk(handle, 1, 1, nullptr, params, 2);
    ASSERT_EQ(gfx.draws.size(), 1u);
    const CapturingDevice::Draw& draw = gfx.draws[0];
    ASSERT_EQ(draw.ranges.size(), 2u);
    EXPECT_EQ(draw.ranges[0].firstVertex, 4u);
    EXPECT_EQ(draw.ranges[1].firstVertex, 6u) << "vertex 2 of the chunk, not byte 2";
    EXPECT_EQ(draw.vertexBuffer, chunk->vertexArea.buffer.get());
    EXPECT_EQ(draw.indexBuffer, nullptr);
}

TEST_F(MetalDynamicVBOTest, IndexedChunkMovesItsIndicesAndBaseVertex)
{
    DynamicVBOChunkHandle handle;
    // Four vertices of 16 bytes take 64 bytes and six 2-byte indices take 12, the sizes the index
    // offset and the upload counters are checked against below.
    ASSERT_TRUE(vbo->GetChunk(16, 4, 2, 6, kPrimitiveTriangles, &handle));
    const MetalDynamicVBO::MetalDynamicVBOChunk* chunk = vbo->FindChunk(handle);
    ASSERT_NE(chunk, nullptr);
    const uint32_t vertexOffset = chunk->vertexArea.offset;
    const uint32_t indexOffset = chunk->indexArea.offset;
    EXPECT_EQ(vertexOffset % 16, 0u);
    EXPECT_EQ(indexOffset, vertexOffset + 64) << "indices follow the vertices in the same buffer";
    vbo->ReleaseChunk(handle, 4, 6);

    // The draw starts at base vertex 1 and at byte 4 of the chunk's indices; that 4 is added
    // unscaled. If the vertices start at 48, the base vertex is 48 / 16 + 1 = 4 and the first
    // index byte 48 + 64 + 4 = 116.
    const DynamicVBO::DrawParams params = {16, 1, 3, 2, 4, 3};
    vbo->DrawChunk(handle, 1, 1, nullptr, &params, 1);
    ASSERT_EQ(gfx.draws.size(), 1u);
    const DrawBuffersRange& range = gfx.draws[0].ranges[0];
    EXPECT_EQ(range.firstIndexByte, indexOffset + 4);
    EXPECT_EQ(range.baseVertex, vertexOffset / 16 + 1);
    EXPECT_EQ(range.indexCount, 3u);
    EXPECT_EQ(gfx.draws[0].indexBuffer, chunk->indexArea.buffer.get());
    EXPECT_EQ(gfx.draws[0].indexStride, 2);
    EXPECT_EQ(gfx.GetFrameStats().m_Uploads.vertexBufferBytes, 64u);
    EXPECT_EQ(gfx.GetFrameStats().m_Uploads.indexBufferBytes, 12u);
}

TEST_F(MetalDynamicVBOTest, SwapDropsTheChunksAndTheirBuffers)
{
    mtl::MTLBuffer* buffer = nullptr;
    uint32_t references = 0;
    {
        // References given up through autorelease only go away when the pool drains, so the count
        // is compared after this scope closes.
        mtl::MTLAutoreleasePool framePool;
        DynamicVBOChunkHandle handle;
        ASSERT_TRUE(vbo->GetChunk(16, 4, 0, 0, kPrimitiveTriangles, &handle));
        buffer = vbo->FindChunk(handle)->vertexArea.buffer.get();
        references = buffer->retainCount();
        vbo->ReleaseChunk(handle, 4, 0);
        vbo->SwapBuffers(DynamicVBO::s_RenderThreadFrameIndex.load());
        EXPECT_EQ(vbo->FindChunk(handle), nullptr);
    }
    // Only a drop is required, not an exact count, since the scratch buffer may keep its own
    // references.
    EXPECT_LT(buffer->retainCount(), references);
}
} // namespace
