/*
 * Drives immediate-mode drawing through a recording device: Begin opens a run, attribute calls
 * change a current vertex, a vertex call appends it with a position, and End draws and closes. The
 * tests compare the recorded draw calls and the bytes left in the dynamic vertex buffer. Drawing
 * normally needs an active vertex stage, which the fixture sets. The fixture also resets the
 * graphics capabilities, a global that outlives the device.
 */
#include "Runtime/GfxDevice/DrawImmediate.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> Draws(const GfxDeviceRecording& device)
{
    std::vector<std::string> draws;
    for (const core::string& e : device.RecordOf("DrawBuffers"))
        draws.push_back(e.c_str());
    return draws;
}

// Vertex i of the dynamic buffer's first vertex buffer, where every chunk of a frame lands.
ImmediateVertex WrittenVertex(GfxDeviceRecording& device, size_t i)
{
    const GenericDynamicVBO& vbo = static_cast<GenericDynamicVBO&>(device.GetDynamicVBO());
    ImmediateVertex v;
    // A vertex is 22 floats, 88 bytes: position 3, normal 3, colour 4 and four texture coordinates
    // of 3. This is the stride 88 in the records.
    memcpy(&v, GfxDeviceRecording::BufferBytes(vbo.GetVertexBuffers()[0]) + i * sizeof(ImmediateVertex), sizeof(v));
    return v;
}

class DrawImmediateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GetGraphicsCaps() = GraphicsCaps();
        device.reset(new GfxDeviceRecording(kGfxRendererOpenGLES3x));
        device->SetActiveShaderStages(1u << kShaderVertex);
    }
    void TearDown() override
    {
        device.reset();
        GetGraphicsCaps() = GraphicsCaps();
    }

    std::unique_ptr<GfxDeviceRecording> device;
};

// Record: index stride, topology, first index byte, index count, base vertex,
// first vertex, vertex count, streams, stride, channels.
TEST_F(DrawImmediateTest, LongRunsDrawIn768VertexChunksAndStripsCarryTheirLastTwoVertices)
{
    struct Case
    {
        GfxPrimitiveType primitive;
        std::vector<std::string> draws;
    };
    // 768 divides by 2, 3 and 4, so a full chunk ends on a whole line, triangle or quad. 1000 line
    // vertices give 768 + 232. A strip has to repeat two vertices to go on, so its second chunk
    // holds 232 + 2 = 234.
    const Case cases[] = {
        { kPrimitiveLines, { "DrawBuffers(0,3,0,0,0,0,768,1,88,127)", "DrawBuffers(0,3,0,0,0,768,232,1,88,127)" } },
        { kPrimitiveTriangleStrip,
          { "DrawBuffers(0,1,0,0,0,0,768,1,88,127)", "DrawBuffers(0,1,0,0,0,768,234,1,88,127)" } },
    };
    for (const Case& c : cases)
    {
        // Gives the case a new device, as the draws and vertices of the case before would
        // otherwise be counted in.
        SetUp();
        // All bits are asked for, yet the draw reports 127: the mask is cut to the seven channels
        // a vertex has.
        device->ImmediateBegin(c.primitive, ShaderChannelMask(-1));
        for (int i = 0; i < 1000; ++i)
            device->ImmediateVertex(float(i), 0.0f, 0.0f);
        device->ImmediateEnd();
        EXPECT_EQ(c.draws, Draws(*device));
        if (c.primitive == kPrimitiveTriangleStrip)
        {
            // The second chunk restarts with the 767th and 768th vertices, then goes on.
            EXPECT_EQ(766.0f, WrittenVertex(*device, 768).position[0]);
            EXPECT_EQ(767.0f, WrittenVertex(*device, 769).position[0]);
            EXPECT_EQ(768.0f, WrittenVertex(*device, 770).position[0]);
        }
        else
            EXPECT_EQ(768.0f, WrittenVertex(*device, 768).position[0]);
        EXPECT_FALSE(device->GetImmediate()->IsOpen());
    }
}

TEST_F(DrawImmediateTest, EndWithoutAVertexProgramReportsAndDrawsNothingUnlessTheFlagsAllowIt)
{
    device->SetActiveShaderStages(0);
    LogCapture log;
    device->ImmediateBegin(kPrimitiveTriangles, 1);
    for (int i = 0; i < 3; ++i)
        device->ImmediateVertex(0.0f, 0.0f, 0.0f);
    device->ImmediateEnd();
    EXPECT_EQ(1u, log.Count("GL.End requires material.SetPass before!"));
    EXPECT_TRUE(Draws(*device).empty());
    // The run is closed even though nothing was drawn. Were it left open, the next Begin would be
    // ignored.
    EXPECT_FALSE(device->GetImmediate()->IsOpen());

    device->GetImmediate()->Begin(kPrimitiveTriangles, 1, DrawImmediate::kDrawFlagsAllowWithoutProgram);
    for (int i = 0; i < 3; ++i)
        device->ImmediateVertex(0.0f, 0.0f, 0.0f);
    device->GetImmediate()->End();
    EXPECT_EQ(1u, Draws(*device).size());
    // Still the one message from the first End: the log and the draw list both add up over the
    // test.
    EXPECT_EQ(1u, log.Count("GL.End requires material.SetPass before!"));

    // With a program, too few vertices for one primitive draw nothing and say nothing.
    device->SetActiveShaderStages(1u << kShaderVertex);
    device->ImmediateBegin(kPrimitiveLines, 1);
    device->ImmediateVertex(0.0f, 0.0f, 0.0f);
    device->ImmediateEnd();
    EXPECT_EQ(1u, Draws(*device).size());
    EXPECT_EQ(1u, log.Count("GL.End"));
    // Vertices outside Begin/End go nowhere.
    device->ImmediateVertex(1.0f, 1.0f, 1.0f);
    device->ImmediateEnd();
    EXPECT_EQ(1u, Draws(*device).size());
}

TEST_F(DrawImmediateTest, VerticesCarryTheCurrentAttributesUntilStateIsInvalidated)
{
    device->ImmediateBegin(kPrimitiveQuads, 0x7F);
    // A second Begin while the buffer is open is ignored: the quads stay.
    device->ImmediateBegin(kPrimitiveLines, 1);
    device->ImmediateColor(0.5f, 0.25f, 0.0f, 0.75f);
    device->ImmediateNormal(0.0f, 1.0f, 0.0f);
    device->ImmediateTexCoordAll(1.0f, 2.0f, 3.0f);
    device->ImmediateTexCoord(2, 7.0f, 8.0f, 9.0f);
    // The sets are numbered 0 to 3; set 4 is ignored and none of its fives appear in the expected
    // vertex.
    device->ImmediateTexCoord(4, 5.0f, 5.0f, 5.0f);
    for (int i = 0; i < 4; ++i)
        device->ImmediateVertex(float(i), 2.0f, 3.0f);
    device->ImmediateEnd();
    // Emulated quads: one quad as six triangle indices over four vertices.
    EXPECT_EQ((std::vector<std::string>{ "DrawBuffers(2,0,0,6,0,0,4,1,88,127)" }), Draws(*device));

    const ImmediateVertex expected = { { 3.0f, 2.0f, 3.0f },
                                       { 0.0f, 1.0f, 0.0f },
                                       { 0.5f, 0.25f, 0.0f, 0.75f },
                                       { { 1.0f, 2.0f, 3.0f }, { 1.0f, 2.0f, 3.0f }, { 7.0f, 8.0f, 9.0f }, { 1.0f, 2.0f, 3.0f } } };
    const ImmediateVertex written = WrittenVertex(*device, 3);
    // A byte comparison works because the vertex is made of floats without padding.
    EXPECT_EQ(0, memcmp(&expected, &written, sizeof(expected)));

    device->InvalidateState();
    // The reset state is zero except for the colour, which is white, so vertices drawn without a
    // colour call are not black.
    const ImmediateVertex reset = { { 0, 0, 0 }, { 0, 0, 0 }, { 1, 1, 1, 1 }, {} };
    const ImmediateVertex current = device->GetImmediate()->GetCurrentVertex();
    EXPECT_EQ(0, memcmp(&reset, &current, sizeof(reset)));
}
} // namespace
