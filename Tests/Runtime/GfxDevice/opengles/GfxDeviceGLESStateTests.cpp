// Render state of the OpenGL ES device on llvmpipe: interned state objects,
// what reaches GL (read back with glGet) and what is not sent again, the
// front-face rule, the depth-bias conversion, draw statistics and the
// offsets and instance counts the draws hand to GL.

#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/opengles/BufferGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"
#include "Tests/Support/GLESDeviceHarness.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Reads one integer through the device's own function table. It suits names with a single value: a
// query such as GL_COLOR_WRITEMASK returns four, would write past the local, and needs an array at
// the call site. The zero start is what a failed query returns.
GLint GetInt(ApiGLES& api, GLenum name)
{
    GLint value = 0;
    api.glGetIntegerv(name, &value);
    return value;
}

float GetFloat(ApiGLES& api, GLenum name)
{
    GLfloat value = 0;
    api.glGetFloatv(name, &value);
    return value;
}

// Shared by the four counting wrappers below, so a test counts one GL entry at a time and sets
// this back to zero before each new measurement.
int s_Calls = 0;
// The real entry points, saved before a wrapper takes their place in the function table. The
// wrappers forward to them so the driver still gets the call and glGet reads back true state; a
// wrapper installed before the save would call through null.
decltype(ApiGLES::glBlendFuncSeparate) s_BlendFunc = nullptr;
decltype(ApiGLES::glDepthFunc) s_DepthFunc = nullptr;
decltype(ApiGLES::glPolygonOffset) s_PolygonOffset = nullptr;
decltype(ApiGLES::glStencilFuncSeparate) s_StencilFunc = nullptr;
void GL_APIENTRY CountBlendFunc(GLenum a, GLenum b, GLenum c, GLenum d) { ++s_Calls; s_BlendFunc(a, b, c, d); }
void GL_APIENTRY CountDepthFunc(GLenum f) { ++s_Calls; s_DepthFunc(f); }
void GL_APIENTRY CountPolygonOffset(GLfloat f, GLfloat u) { ++s_Calls; s_PolygonOffset(f, u); }
void GL_APIENTRY CountStencilFunc(GLenum face, GLenum f, GLint r, GLuint m) { ++s_Calls; s_StencilFunc(face, f, r, m); }

// One entry per draw that reached GL. The plain array draw is recorded as one instance, so a test
// can check the instance count without caring which of the two entries the device picked.
std::vector<GLsizei> s_Instances;
std::vector<uintptr_t> s_IndexOffsets;
decltype(ApiGLES::glDrawArraysInstanced) s_DrawArraysInstanced = nullptr;
decltype(ApiGLES::glDrawArrays) s_DrawArrays = nullptr;
decltype(ApiGLES::glDrawElements) s_DrawElements = nullptr;
void GL_APIENTRY RecordDrawArraysInstanced(GLenum mode, GLint first, GLsizei count, GLsizei instances)
{
    s_Instances.push_back(instances);
    s_DrawArraysInstanced(mode, first, count, instances);
}
void GL_APIENTRY RecordDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    s_Instances.push_back(1);
    s_DrawArrays(mode, first, count);
}
void GL_APIENTRY RecordDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices)
{
    // With an index buffer bound, GL takes this pointer argument as a byte offset into that
    // buffer, so the number itself is what the test wants.
    s_IndexOffsets.push_back(reinterpret_cast<uintptr_t>(indices));
    s_DrawElements(mode, count, type, indices);
}

class GfxDeviceGLESStateTest : public ::testing::Test
{
protected:
    // Starts a device with a 16 by 16 target for each test, so state objects and cached GL state
    // do not carry over. The call counter is static and has to be cleared by hand.
    void SetUp() override
    {
        m_Harness.Start(16, 16);
        s_Calls = 0;
    }
    void TearDown() override { m_Harness.Stop(); }

    // Returns ordinary alpha blending on each render target, built from zeroed memory so that two
    // calls give equal descriptions. Tests change one field of the copy to get a description that
    // differs in exactly that field.
    GfxBlendState AlphaBlend() const
    {
        GfxBlendState state = {};
        for (GfxBlendState::RenderTarget& target : state.renderTargets)
        {
            target.writeMask = 15;
            target.srcBlend = 5;  // source alpha
            target.dstBlend = 10; // one minus source alpha
            target.srcBlendAlpha = 1;
            target.dstBlendAlpha = 10;
        }
        return state;
    }

    GLESDeviceHarness m_Harness;
};

TEST_F(GfxDeviceGLESStateTest, EqualDescriptionsShareOneObjectAndTheSameObjectIsNotSentTwice)
{
    GfxDeviceGLES& device = m_Harness.Device();
    ApiGLES& api = m_Harness.Api();
    DeviceBlendState* blend = device.CreateBlendState(AlphaBlend());
    // Interning is checked by pointer: an equal description has to give back the same object, and
    // one changed factor on one target has to give another. The skip of a repeated set further
    // down relies on this identity.
    EXPECT_EQ(device.CreateBlendState(AlphaBlend()), blend);
    GfxBlendState other = AlphaBlend();
    other.renderTargets[0].dstBlend = 0;
    EXPECT_NE(device.CreateBlendState(other), blend);

    // The hook goes in after the objects are created, so the count covers just the two
    // SetBlendState calls. The table entry is put back before the next section.
    s_BlendFunc = api.glBlendFuncSeparate;
    api.glBlendFuncSeparate = &CountBlendFunc;
    device.SetBlendState(blend);
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    EXPECT_EQ(GetInt(api, GL_BLEND_SRC_RGB), GL_SRC_ALPHA);
    EXPECT_EQ(GetInt(api, GL_BLEND_DST_RGB), GL_ONE_MINUS_SRC_ALPHA);
    // The alpha factors are set apart from the colour ones, which is why the destination alpha is
    // read back as well as the two RGB factors.
    EXPECT_EQ(GetInt(api, GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(s_Calls, 1);
    device.SetBlendState(blend);
    EXPECT_EQ(s_Calls, 1) << "the current object is not sent again";
    api.glBlendFuncSeparate = s_BlendFunc;

    // This pair reads back below as GL_LESS with depth writing on.
    GfxDepthState lessWrite = { 1, 2 };
    DeviceDepthState* depth = device.CreateDepthState(lessWrite);
    s_DepthFunc = api.glDepthFunc;
    api.glDepthFunc = &CountDepthFunc;
    s_Calls = 0;
    device.SetDepthState(depth);
    device.SetDepthState(depth);
    EXPECT_EQ(s_Calls, 1);
    EXPECT_EQ(GetInt(api, GL_DEPTH_FUNC), GL_LESS);
    // Starts as the opposite of the expected value, so a query that wrote nothing would fail the
    // check.
    GLboolean mask = GL_FALSE;
    api.glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
    // The compare function "disabled" reaches GL as always passing.
    device.SetDepthState(device.CreateDepthState(GfxDepthState{ 0, 0 }));
    EXPECT_EQ(GetInt(api, GL_DEPTH_FUNC), GL_ALWAYS);
    api.glDepthFunc = s_DepthFunc;

    GfxStencilState stencil = {};
    stencil.stencilEnable = 1;
    stencil.readMask = stencil.writeMask = 255;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 3; // equal
    DeviceStencilState* stencilState = device.CreateStencilState(stencil);
    s_StencilFunc = api.glStencilFuncSeparate;
    api.glStencilFuncSeparate = &CountStencilFunc;
    s_Calls = 0;
    // The reference value is passed beside the state object and is part of what counts as current.
    // The same object with reference 3 twice gives two calls, one for each face; reference 7 on
    // that same object gives two more, four in total. Comparing the object pointer alone would
    // lose the new reference.
    device.SetStencilState(stencilState, 3);
    device.SetStencilState(stencilState, 3);
    EXPECT_EQ(s_Calls, 2) << "front and back, once";
    device.SetStencilState(stencilState, 7);
    EXPECT_EQ(s_Calls, 4) << "a new reference is applied again";
    // GL_STENCIL_FUNC reports the front face; the back face is covered here by the call count.
    EXPECT_EQ(GetInt(api, GL_STENCIL_FUNC), GL_EQUAL);
    EXPECT_TRUE(glIsEnabled(GL_STENCIL_TEST));
    api.glStencilFuncSeparate = s_StencilFunc;
}

// Clearing the mask of target 0 is enough, even though the other targets keep mask 15 and the
// description still has blending factors. The device then makes the shared no-colour object
// current instead of a new one.
TEST_F(GfxDeviceGLESStateTest, ABlendStateWritingNoColourOnItsFirstTargetBecomesTheNoColourState)
{
    GfxDeviceGLES& device = m_Harness.Device();
    ApiGLES& api = m_Harness.Api();
    GfxBlendState silent = AlphaBlend();
    silent.renderTargets[0].writeMask = 0;
    device.SetBlendState(device.CreateBlendState(silent));
    EXPECT_EQ(g_DeviceStateGLES->blendState, g_DeviceStateGLES->noColorBlendState);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the no-colour state does not blend";
    // Starts all true so that the false values must come from GL. The OR of the four is zero
    // exactly when no channel is written; the later AND is one exactly when all four are.
    GLboolean mask[4] = { GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE };
    api.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] | mask[1] | mask[2] | mask[3], GL_FALSE);

    // The derived variants of the clears are interned too.
    const DeviceBlendStateGLES* all = gles::UpdateColorMask(*g_DeviceStateGLES, nullptr, 15);
    // A null starting state with mask 15 yields an object that writes colour, so it must differ
    // from the shared no-colour one. Asking again for a mask the object already has returns the
    // same pointer, which lets callers compare pointers to see whether anything changed.
    EXPECT_NE(all, g_DeviceStateGLES->noColorBlendState);
    EXPECT_EQ(gles::UpdateColorMask(*g_DeviceStateGLES, all, 15), all) << "nothing to change: the same object";
    gles::ApplyBlendState(*g_DeviceStateGLES, all, 1);
    api.glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    EXPECT_EQ(mask[0] & mask[1] & mask[2] & mask[3], GL_TRUE);
}

// The constant bias is the state's integer plus the global units, cut toward zero; the slope is a
// plain sum that keeps its fraction. In the second case -2 + 0.5 = -1.5 becomes -1, where rounding
// down would give -2, while 1.0 + 0.25 stays 1.25.
TEST_F(GfxDeviceGLESStateTest, TheGlobalDepthBiasIsAddedAndTruncatedTowardZero)
{
    GfxDeviceGLES& device = m_Harness.Device();
    ApiGLES& api = m_Harness.Api();
    // The first four fields are the inputs, from the state object and the global setting in turn;
    // the last two are the units and factor GL should hold afterwards.
    struct Case
    {
        int bias;
        float globalUnits;
        float slope;
        float globalSlope;
        float units;
        float factor;
    };
    const Case cases[] = {
        { 2, -0.5f, 0.0f, 0.0f, 1.0f, 0.0f },   // 1.5 becomes 1
        { -2, 0.5f, 1.0f, 0.25f, -1.0f, 1.25f }, // -1.5 becomes -1
        { 3, 0.0f, 0.0f, 2.0f, 3.0f, 2.0f },
        { 0, 0.75f, 0.0f, 0.0f, 0.0f, 0.0f },   // 0.75 becomes 0: no offset at all
    };
    int index = 0;
    for (const Case& c : cases)
    {
        GfxRasterState raster = {};
        raster.cullMode = kCullBack;
        raster.depthBias = c.bias;
        raster.slopeScaledDepthBias = c.slope;
        raster.depthClip = 1;
        // A distinct cull mode per case keeps every case a new object.
        raster.cullMode = index++ % 2 == 0 ? kCullBack : kCullFront;
        // The global bias is in place before the state is set, so the apply that follows has both
        // parts of the sum.
        device.SetGlobalDepthBias(c.globalSlope, c.globalUnits);
        device.SetRasterState(device.CreateRasterState(raster));
        // Exact comparison of floats is sound here, since the inputs and sums are multiples of a
        // quarter and have exact binary forms.
        EXPECT_EQ(GetFloat(api, GL_POLYGON_OFFSET_UNITS), c.units) << c.bias << " + " << c.globalUnits;
        EXPECT_EQ(GetFloat(api, GL_POLYGON_OFFSET_FACTOR), c.factor) << c.slope << " + " << c.globalSlope;
        // The offset is enabled when either value is non-zero. The third case has both, while the
        // last has neither after truncation, so GL_POLYGON_OFFSET_FILL has to be turned off again.
        EXPECT_EQ(glIsEnabled(GL_POLYGON_OFFSET_FILL) != GL_FALSE, c.units != 0.0f || c.factor != 0.0f);
    }
    // Back to zero, or the units read at the end of the test would not be the state's own 4.
    device.SetGlobalDepthBias(0.0f, 0.0f);

    // The same state object twice reaches GL once.
    GfxRasterState plain = {};
    plain.cullMode = kCullOff;
    plain.depthBias = 4;
    const DeviceRasterState* state = device.CreateRasterState(plain);
    s_PolygonOffset = api.glPolygonOffset;
    api.glPolygonOffset = &CountPolygonOffset;
    s_Calls = 0;
    device.SetRasterState(state);
    device.SetRasterState(state);
    EXPECT_EQ(s_Calls, 1);
    api.glPolygonOffset = s_PolygonOffset;
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE));

    // A forced cull mode overrides the state's and is applied at once.
    device.SetForceCullMode(kCullFront);
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_EQ(GetInt(api, GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(GetFloat(api, GL_POLYGON_OFFSET_UNITS), 4.0f) << "the other fields stay";
}

// A forced cull mode and a repeated apply start from the state the engine
// asked for: the global bias is added once, and lifting the forced mode
// brings the state's own cull mode back.
TEST_F(GfxDeviceGLESStateTest, ReapplyingTheRasterStateAddsTheGlobalBiasOnceAndLiftsAForcedCullMode)
{
    GfxDeviceGLES& device = m_Harness.Device();
    ApiGLES& api = m_Harness.Api();
    GfxRasterState plain = {};
    plain.cullMode = kCullOff;
    plain.depthBias = 2;
    plain.depthClip = 1;
    // With a state bias of 2 and global units of 1 the sum is 3. Adding the global part to an
    // already adjusted state would show up as 4 after the next apply, which is what the repeated
    // checks for 3 look for.
    device.SetGlobalDepthBias(0.0f, 1.0f);
    device.SetRasterState(device.CreateRasterState(plain));
    EXPECT_EQ(GetFloat(api, GL_POLYGON_OFFSET_UNITS), 3.0f);

    device.SetForceCullMode(kCullFront);
    EXPECT_EQ(GetInt(api, GL_CULL_FACE_MODE), GL_FRONT);
    EXPECT_EQ(GetFloat(api, GL_POLYGON_OFFSET_UNITS), 3.0f);
    // Passing null does not drop the bias of the state set before: the units stay at 3.
    device.SetRasterState(nullptr);
    EXPECT_EQ(GetFloat(api, GL_POLYGON_OFFSET_UNITS), 3.0f);

    // kCullUnknown means no forced mode. The state asked for had culling off, so GL_CULL_FACE has
    // to be disabled again.
    device.SetForceCullMode(kCullUnknown);
    EXPECT_FALSE(glIsEnabled(GL_CULL_FACE)) << "the state's own mode is back";
    EXPECT_EQ(GetFloat(api, GL_POLYGON_OFFSET_UNITS), 3.0f);
    device.SetGlobalDepthBias(0.0f, 0.0f);
}

// The front face is GL_CW when the two flags are equal and GL_CCW when they differ. The table
// covers the four combinations and ends on the first one again, so the switch back from GL_CCW is
// tested too.
TEST_F(GfxDeviceGLESStateTest, FrontFaceIsClockwiseWhenBothBackFaceFlagsAgree)
{
    GfxDeviceGLES& device = m_Harness.Device();
    ApiGLES& api = m_Harness.Api();
    struct Case
    {
        bool invert;
        bool user;
        GLenum front;
    };
    const Case cases[] = {
        { false, false, GL_CW }, { true, false, GL_CCW }, { true, true, GL_CW }, { false, true, GL_CCW }, { false, false, GL_CW },
    };
    for (const Case& c : cases)
    {
        // The flags are set one after the other and may pass through a third combination in
        // between, so GL is read after both calls.
        device.SetBackfaceMode(c.invert);
        device.SetUserBackfaceMode(c.user);
        EXPECT_EQ(GetInt(api, GL_FRONT_FACE), static_cast<GLint>(c.front)) << c.invert << " " << c.user;
    }
    // InvalidateState sends the same choice again (the base clears the user flag).
    device.SetBackfaceMode(true);
    // The last case left the user flag clear and the line above sets the other one, so the flags
    // differ and the expected order is counter-clockwise.
    device.InvalidateState();
    EXPECT_FALSE(device.GetUserBackfaceMode());
    EXPECT_EQ(GetInt(api, GL_FRONT_FACE), GL_CCW);
}

// Checks two separate numbers for a draw: what the statistics count and how many instances GL is
// asked for. Stereo doubles the second but not the first, and an instance count of 0 is treated as
// 1 in both.
TEST_F(GfxDeviceGLESStateTest, DrawStatisticsCountPrimitivesByTopologyAndInstances)
{
    GfxDeviceGLES& device = m_Harness.Device();
    ApiGLES& api = m_Harness.Api();
    GlslGpuProgramGLES* program = m_Harness.MakeProgram(GLESDeviceHarness::ColorProgramText());
    ASSERT_NE(program, nullptr);
    m_Harness.UseProgram(program);
    // Twelve vertices are the largest count drawn below. They are all the same point, since this
    // test looks at counters and call arguments and not at pixels.
    std::vector<GLESDeviceHarness::Vertex> vertices(12, GLESDeviceHarness::Vertex{ 0, 0, 0, 1, 1, 1, 1 });
    GfxBufferDesc desc = { static_cast<uint32_t>(vertices.size() * sizeof(vertices[0])), kGfxBufferTargetVertex,
                           kGfxBufferModeImmutable, sizeof(vertices[0]) };
    GfxBuffer* buffer = device.CreateBuffer(desc, vertices.data(), 0);
    VertexChannelsInfo channels = {};
    channels.channels[0] = ChannelInfo{ 0, 0, kVertexFormatFloat, 3 };
    // The colour follows three position floats, hence byte offset 12.
    channels.channels[2] = ChannelInfo{ 0, 12, kVertexFormatFloat, 4 };
    VertexDeclaration* declaration = device.GetVertexDeclaration(channels);
    EXPECT_EQ(device.GetVertexDeclaration(channels), declaration);
    const VertexStreamSource stream = { buffer, sizeof(vertices[0]) };

    // The ranges below are drawn without the draw call's own preparation.
    device.GetFramebuffer().Prepare();
    // Both entries are hooked because a draw of one instance may go through either; each pushes
    // one record.
    s_DrawArraysInstanced = api.glDrawArraysInstanced;
    s_DrawArrays = api.glDrawArrays;
    api.glDrawArraysInstanced = &RecordDrawArraysInstanced;
    api.glDrawArrays = &RecordDrawArrays;
    struct Case
    {
        GfxPrimitiveType topology;
        uint32_t vertexCount;
        uint32_t instances;
        bool stereo;
        // Primitives follow the topology, times the instances: 12 vertices are 4 triangles, a
        // strip of 6 is 6 - 2 = 4, 12 line vertices with 2 instances are 6 * 2 = 12, and a line
        // strip of 5 is 5 - 1 = 4.
        uint64_t primitives;
        GLsizei drawnInstances;
    };
    const Case cases[] = {
        { kPrimitiveTriangles, 12, 0, false, 4, 1 },    { kPrimitiveTriangleStrip, 6, 1, false, 4, 1 },
        { kPrimitiveLines, 12, 2, false, 12, 2 },       { kPrimitiveLineStrip, 5, 1, false, 4, 1 },
        { kPrimitivePoints, 7, 0, false, 7, 1 },        { kPrimitiveTriangles, 6, 0, true, 2, 2 },
        { kPrimitiveTriangles, 6, 3, true, 6, 6 },
    };
    for (const Case& c : cases)
    {
        // Both the counters and the record are cleared per case, so the numbers checked below
        // belong to one draw.
        device.GetFrameStats().ResetFrame();
        s_Instances.clear();
        DrawBuffersRange range = {};
        range.topology = c.topology;
        range.vertexCount = c.vertexCount;
        range.instanceCount = c.instances;
        device.DrawBufferRanges(nullptr, 2, &stream, 1, &range, 1, declaration, program->GetChannelMask(), c.vertexCount, c.stereo);
        const GfxDeviceStats::Draws& draws = device.GetFrameStats().m_Draws;
        const uint64_t m = c.instances == 0 ? 1 : c.instances;
        EXPECT_EQ(draws.primitives, c.primitives) << c.topology << " x" << c.instances;
        // The triangle counter takes the same value as the primitive counter, for lines and points
        // too.
        EXPECT_EQ(draws.triangles, c.primitives);
        EXPECT_EQ(draws.vertices, c.vertexCount * m);
        EXPECT_EQ(draws.ranges, 1u);
        EXPECT_EQ(draws.calls, 1u);
        ASSERT_EQ(s_Instances.size(), 1u);
        // In the last case 3 instances in stereo reach GL as 3 * 2 = 6, while the statistics above
        // still count 2 * 3 = 6 primitives and 6 * 3 = 18 vertices without the second eye.
        EXPECT_EQ(s_Instances[0], c.drawnInstances) << c.topology << " x" << c.instances << " stereo " << c.stereo;
    }
    // Quads have no GL primitive; six indices still count two quads' worth.
    device.GetFrameStats().ResetFrame();
    DrawBuffersRange quads = {};
    quads.topology = kPrimitiveQuads;
    quads.vertexCount = 6;
    device.DrawBufferRanges(nullptr, 2, &stream, 1, &quads, 1, declaration, program->GetChannelMask(), 6, false);
    EXPECT_EQ(device.GetFrameStats().m_Draws.primitives, 2u);

    // Two ranges in one call: two draw ranges, one call.
    device.GetFrameStats().ResetFrame();
    DrawBuffersRange two[2] = {};
    two[0].topology = two[1].topology = kPrimitiveTriangles;
    two[0].vertexCount = two[1].vertexCount = 3;
    // The second range starts where the first ends, so the two cover vertices 0 to 5 without
    // overlap.
    two[1].firstVertex = 3;
    device.DrawBuffers(nullptr, 2, &stream, 1, two, 2, declaration, program->GetChannelMask());
    EXPECT_EQ(device.GetFrameStats().m_Draws.ranges, 2u);
    EXPECT_EQ(device.GetFrameStats().m_Draws.calls, 1u);
    // Without a declaration nothing is drawn or counted.
    device.DrawBuffers(nullptr, 2, &stream, 1, two, 2, nullptr, program->GetChannelMask());
    // The counters were not reset after the previous draw, so a value still at 2 shows that the
    // call without a declaration added nothing.
    EXPECT_EQ(device.GetFrameStats().m_Draws.ranges, 2u);
    api.glDrawArraysInstanced = s_DrawArraysInstanced;
    api.glDrawArrays = s_DrawArrays;
    EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    device.DeleteBuffer(buffer);
}

// The byte offset given to GL is the first index times the buffer's stride: 10 * 2 = 20 and 10 * 4
// = 40. A first index passed on unscaled would read from the wrong place in the buffer.
TEST_F(GfxDeviceGLESStateTest, IndexedNullGeometryStartsAtTheFirstIndexTimesTheIndexSize)
{
    GfxDeviceGLES& device = m_Harness.Device();
    ApiGLES& api = m_Harness.Api();
    GlslGpuProgramGLES* program = m_Harness.MakeProgram(GLESDeviceHarness::ColorProgramText());
    ASSERT_NE(program, nullptr);
    m_Harness.UseProgram(program);
    s_DrawElements = api.glDrawElements;
    api.glDrawElements = &RecordDrawElements;
    s_IndexOffsets.clear();
    // Sixteen 32-bit zeros are 64 bytes, enough for indices 10 to 12 at either index size.
    const uint32_t indices[16] = {};
    for (uint32_t stride : { 2u, 4u })
    {
        GfxBufferDesc desc = { sizeof(indices), kGfxBufferTargetIndex, kGfxBufferModeImmutable, stride };
        GfxBuffer* buffer = device.CreateBuffer(desc, indices, 0);
        device.DrawIndexedNullGeometry(kPrimitiveTriangles, buffer, 3, 1, 10);
        device.DeleteBuffer(buffer);
    }
    // A missing index buffer must not reach glDrawElements, where offset 40 would be taken as a
    // client memory address. The expected vector having just two entries proves that the call was
    // dropped.
    device.DrawIndexedNullGeometry(kPrimitiveTriangles, nullptr, 3, 1, 10);
    api.glDrawElements = s_DrawElements;
    EXPECT_EQ(s_IndexOffsets, (std::vector<uintptr_t>{ 20, 40 })) << "and nothing without an index buffer";
}
} // namespace
