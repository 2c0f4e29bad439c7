/*
 * Tests the buffers behind geometry that is rebuilt from frame to frame. A caller asks for a
 * chunk, fills it through the handle's pointers, releases it with the counts really used, and then
 * draws it. The handle carries this state and goes stale when the frame changes. On devices
 * without native quads, releasing a quad chunk turns it into triangle indices.
 */
#include "Runtime/GfxDevice/DynamicVBO.h"

#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// GraphicsCaps is global and one test turns on native quads, so it is reset before and after a
// test.
class DynamicVBOTest : public ::testing::Test
{
protected:
    void SetUp() override { GetGraphicsCaps() = GraphicsCaps(); }
    void TearDown() override { GetGraphicsCaps() = GraphicsCaps(); }

    std::vector<std::string> Draws() const
    {
        std::vector<std::string> draws;
        for (const core::string& e : device.RecordOf("DrawBuffers"))
            draws.push_back(e.c_str());
        return draws;
    }

    GfxDeviceRecording device{ kGfxRendererOpenGLES3x };
};

TEST_F(DynamicVBOTest, EmulatedQuadsWithoutIndicesDrawAsTriangleIndices)
{
    GenericDynamicVBO vbo(device, kGfxBufferModeCircular, 1024, 1024);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(12, 8, 0, kPrimitiveQuads, &handle));
    ASSERT_NE(nullptr, handle.vbPtr);
    vbo.ReleaseChunk(handle, 8, 0);
    // The index pointer is checked after the release: no indices were asked for, and they are made
    // from the vertex count given there. Quad 0 1 2 3 becomes 0 1 2 and 0 2 3.
    ASSERT_NE(nullptr, handle.ibPtr);
    const std::vector<uint16_t> indices(handle.ibPtr, handle.ibPtr + 12);
    EXPECT_EQ((std::vector<uint16_t>{ 0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7 }), indices);
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    // Index stride 2, triangles, 12 indices, 8 vertices.
    EXPECT_EQ((std::vector<std::string>{ "DrawBuffers(2,0,0,12,0,0,8,1,12,1)" }), Draws());
}

TEST_F(DynamicVBOTest, IndexedQuadsTranslateTheirOwnIndices)
{
    GenericDynamicVBO vbo(device, kGfxBufferModeCircular, 1024, 1024);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(4, 6, 8, kPrimitiveQuads, &handle));
    const uint16_t quads[8] = { 5, 4, 3, 2, 1, 0, 9, 9 };
    memcpy(handle.ibPtr, quads, sizeof(quads));
    vbo.ReleaseChunk(handle, 6, 8);
    // The eight indices grow to twelve behind the handle's pointer, so a quad chunk needs room for
    // more than was asked. Values are rearranged but not compared with the vertex count: 9 passes
    // through although the chunk has six vertices.
    EXPECT_EQ((std::vector<uint16_t>{ 5, 4, 3, 5, 3, 2, 1, 0, 9, 1, 9, 9 }),
              std::vector<uint16_t>(handle.ibPtr, handle.ibPtr + 12));
}

TEST_F(DynamicVBOTest, QuadsBelowOneQuadOrWithWideIndicesDrawNothingOrFail)
{
    GenericDynamicVBO vbo(device, kGfxBufferModeCircular, 1024, 1024);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(12, 8, 0, kPrimitiveQuads, &handle));
    // Three of the eight vertices are used, less than one quad, so the draw is skipped.
    vbo.ReleaseChunk(handle, 3, 0);
    vbo.DrawChunk(handle, 1, 1, nullptr, nullptr, 0);
    EXPECT_TRUE(Draws().empty());

    DynamicVBOChunkHandle wide;
    // Indices of 4 bytes are refused here, as emulated quads are translated to 16-bit ones. A
    // failed request leaves both pointers null and is remembered by GetLastChunkResult.
    EXPECT_FALSE(vbo.GetChunk(12, 8, 4, 8, kPrimitiveQuads, &wide));
    EXPECT_EQ(nullptr, wide.vbPtr);
    EXPECT_EQ(nullptr, wide.ibPtr);
    EXPECT_FALSE(vbo.GetLastChunkResult());

    // A device with native quads takes them as they are.
    GetGraphicsCaps().hasNativeQuad = true;
    DynamicVBOChunkHandle native;
    ASSERT_TRUE(vbo.GetChunk(12, 8, 4, 8, kPrimitiveQuads, &native));
    vbo.ReleaseChunk(native, 8, 8);
    vbo.DrawChunk(native, 1, 1, nullptr, nullptr, 0);
    ASSERT_EQ(1u, Draws().size());
    // Index stride 4 and topology 2: the wide indices were kept and no triangles made.
    EXPECT_EQ(0u, Draws()[0].find("DrawBuffers(4,2,"));
}

TEST_F(DynamicVBOTest, SharedBuffersMoveToTheNextBufferWhenAChunkWouldReachTheEnd)
{
    GenericDynamicVBO vbo(device, kGfxBufferModeCircular, 1024, 1024);
    DynamicVBOChunkHandle first;
    ASSERT_TRUE(vbo.GetChunk(24, 2, 0, kPrimitiveTriangles, &first));
    vbo.ReleaseChunk(first, 2, 0);
    // A chunk of 2 * 24 = 48 bytes from 1000 on would end past the buffer's 1024.
    vbo.SetVertexCursorForTests(1000, 0);
    DynamicVBOChunkHandle second;
    device.ClearRecord();
    ASSERT_TRUE(vbo.GetChunk(24, 2, 0, kPrimitiveTriangles, &second));
    ASSERT_EQ(2u, vbo.GetVertexBuffers().size());
    EXPECT_EQ(1u, device.RecordOf("BeginBufferWrite(0,48)").size());
    vbo.ReleaseChunk(second, 2, 0);
    // Drawn from the second buffer's start: first vertex 0.
    vbo.DrawChunk(second, 1, 1, nullptr, nullptr, 0);
    EXPECT_EQ((std::vector<std::string>{ "DrawBuffers(0,0,0,0,0,0,2,1,24,1)" }), Draws());
}

TEST_F(DynamicVBOTest, ChunksLaterInABufferDrawFromTheirOwnVertices)
{
    GenericDynamicVBO vbo(device, kGfxBufferModeCircular, 1024, 1024);
    DynamicVBOChunkHandle a, b;
    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, kPrimitiveTriangles, &a));
    vbo.ReleaseChunk(a, 3, 0);
    ASSERT_TRUE(vbo.GetChunk(16, 3, 0, kPrimitiveTriangles, &b));
    vbo.ReleaseChunk(b, 3, 0);
    // Stride 16, first vertex 1, two vertices; the first vertex counts from the start of the chunk
    // and not of the buffer.
    const DynamicVBO::DrawParams params = { 16, 1, 2, 0, 0, 0 };
    vbo.DrawChunk(b, 1, 1, nullptr, &params, 1);
    // The chunk starts at byte 48 (vertex 3); its own vertex 1 is vertex 4.
    EXPECT_EQ((std::vector<std::string>{ "DrawBuffers(0,0,0,0,0,4,2,1,16,1)" }), Draws());
}

TEST_F(DynamicVBOTest, BufferSizesArePowersOfTwoExceptInTheExactMode)
{
    GenericDynamicVBO pooled(device, kGfxBufferModeImmutable, 0, 0);
    dynamic_array<GfxBuffer*> buffers(kMemTempAlloc);
    EXPECT_TRUE(pooled.EnsureBuffer(0, 1000, kGfxBufferTargetVertex, buffers));
    EXPECT_EQ(1024u, buffers[0]->GetBufferSize());
    GenericDynamicVBO exact(device, kGfxBufferModeDynamic, 0, 0);
    dynamic_array<GfxBuffer*> exactBuffers(kMemTempAlloc);
    EXPECT_TRUE(exact.EnsureBuffer(0, 1000, kGfxBufferTargetVertex, exactBuffers));
    EXPECT_EQ(1000u, exactBuffers[0]->GetBufferSize());
    // Exact mode replaces a buffer of any other size; the others only a smaller one.
    EXPECT_TRUE(exact.EnsureBuffer(0, 900, kGfxBufferTargetVertex, exactBuffers));
    EXPECT_EQ(900u, exactBuffers[0]->GetBufferSize());
    GfxBuffer* kept = buffers[0];
    // 900 fits in the 1024 already there, so the same buffer is kept.
    EXPECT_TRUE(pooled.EnsureBuffer(0, 900, kGfxBufferTargetVertex, buffers));
    EXPECT_EQ(kept, buffers[0]);
    // The arrays belong to the test, not to the two GenericDynamicVBO objects, so their buffers
    // are deleted here.
    device.DeleteBuffer(buffers[0]);
    device.DeleteBuffer(exactBuffers[0]);
}

TEST_F(DynamicVBOTest, AHandleFromTheLastFrameIsStaleAndGetsAFreshId)
{
    GenericDynamicVBO vbo(device, kGfxBufferModeCircular, 1024, 1024);
    DynamicVBOChunkHandle handle;
    ASSERT_TRUE(vbo.GetChunk(4, 4, 0, kPrimitiveTriangles, &handle));
    vbo.ReleaseChunk(handle, 4, 0);
    EXPECT_TRUE(vbo.IsHandleValid(handle));
    const uint32_t frame = handle.frameId;
    vbo.SwapBuffers(DynamicVBO::NextFrame());
    EXPECT_FALSE(vbo.IsHandleValid(handle));
    // The frame ID moves on by one and chunk numbers start again at 0, so a chunk number means
    // nothing without its frame.
    ASSERT_TRUE(vbo.GetChunk(4, 4, 0, kPrimitiveTriangles, &handle));
    EXPECT_EQ(frame + 1, handle.frameId);
    EXPECT_EQ(0u, handle.chunkId);
    EXPECT_EQ(0u, vbo.GetVertexCursor() % 4);
}

TEST(DynamicVBOQuads, TranslationRoundsDownToWholeQuads)
{
    uint16_t out[12] = {};
    const uint16_t source[6] = { 10, 11, 12, 13, 14, 15 };
    // The result points past the last index written, six for the one whole quad; 14 and 15 are
    // dropped.
    EXPECT_EQ(out + 6, TranslateQuadIndexBufferToTriangleList(out, source, 6));
    EXPECT_EQ((std::vector<uint16_t>{ 10, 11, 12, 10, 12, 13 }), std::vector<uint16_t>(out, out + 6));
    // Three indices make no whole quad: nothing is read, which is why a null source works, and the
    // returned end equals the start.
    EXPECT_EQ(out, TranslateQuadIndexBufferToTriangleList(out, nullptr, 3));
}
} // namespace
