/*
 * Checks GraphicsHelper's quad chunks, clears and render-target binding through a recording
 * device, and the starting state of the global matrix stacks. The clear tests steer the choice
 * between a device clear and a drawn quad by changing the viewport and the global clear caps,
 * which the fixture saves and restores around each test. The binding test leaves load and store
 * actions pending on surfaces and follows them into the device's active setup. The matrix-stack
 * test stands apart from the fixture and reads only globals.
 */
#include "Runtime/Graphics/GraphicsHelper.h"

#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/IntShader.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace graphicstests;

namespace
{
class GraphicsHelperTest : public meshtests::RecordingDeviceTest
{
protected:
    void SetUp() override
    {
        EnsureGraphicsObjectClasses();
        meshtests::RecordingDeviceTest::SetUp();
        // Taken after the base set-up, so it also holds anything that set-up wrote. GetClearCaps
        // returns a reference, which is why TearDown can restore by assigning to it.
        m_SavedCaps = GraphicsHelper::GetClearCaps();
    }
    void TearDown() override
    {
        GraphicsHelper::GetClearCaps() = m_SavedCaps;
        meshtests::RecordingDeviceTest::TearDown();
    }
    // A 100 by 50 area starting at (10, 20): being off the origin, it cannot cover the whole
    // target.
    void SetPartialViewport() { GetGfxDevice().SetViewport(RectT<int>(10, 20, 100, 50)); }
    // Counts clears since the record was last emptied, so successive checks in one test add up.
    int ClearCalls() const { return int(const_cast<GraphicsHelperTest*>(this)->Device().RecordOf("Clear(").size()); }

    // Built while the device takes the test shaders' program type.
    static Shader* BuiltShader(const char* name, int passes)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        const int count = caps.supportedGLProgramTypeCount;
        // Added only when missing and when the fixed array has room, so building several shaders
        // does not repeat the entry.
        if (!caps.SupportsGLProgramType(4) && count < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        Shader* shader = NewBuiltShader(name, passes);
        // EXPECT, because gtest's ASSERT cannot be used in a function that returns a value. The
        // caller has to destroy the shader.
        EXPECT_NE(shader->GetIntShader(), nullptr);
        return shader;
    }

    GraphicsHelper::ClearCaps m_SavedCaps;
    ShaderPassContext m_Context{kMemTempAlloc};
};
} // namespace

TEST_F(GraphicsHelperTest, AQuadChunkCarriesTheRectanglesTextureCoordinates)
{
    GfxDevice& device = GetGfxDevice();
    for (bool flip : {false, true})
    {
        DynamicVBOChunkHandle chunk;
        // The rectangle is x, y, width, height: U runs from 0.25 to 0.25 + 0.5 = 0.75 and V from
        // 0.5 to 0.5 + 0.25 = 0.75.
        ASSERT_TRUE(GraphicsHelper::CreateQuadChunk(device, flip, RectT<float>(0.25f, 0.5f, 0.5f, 0.25f), &chunk));
        Device().ClearRecord();
        GraphicsHelper::RenderQuadChunk(device, ShaderChannelMask((1u << 0) | (1u << 3)), chunk);
        ASSERT_EQ(Device().GetDrawnRanges().size(), 1u);
        const DrawBuffersRange& range = Device().GetDrawnRanges()[0];
        const VertexStreamSource& stream = Device().GetLastDrawStreams()[0];
        // Three position floats and two UV floats make 5 * 4 = 20 bytes, which the v[4][5] array
        // below relies on.
        ASSERT_EQ(stream.stride, 20u);
        float v[4][5];
        std::memcpy(v, GfxDeviceRecording::BufferBytes(stream.buffer) + size_t(range.baseVertex + range.firstVertex) * 20,
                    sizeof(v));
        // Flipping swaps the two V ends and leaves U alone; it does not mirror V about 1, which
        // would give 0.5 and 0.25.
        const float low = flip ? 0.75f : 0.5f, high = flip ? 0.5f : 0.75f;
        // Corners go round the quad from (0, 0) through (0, 1), (1, 1) and (1, 0), all at z 0.1.
        const float expected[4][5] = {{0, 0, 0.1f, 0.25f, low},
                                      {0, 1, 0.1f, 0.25f, high},
                                      {1, 1, 0.1f, 0.75f, high},
                                      {1, 0, 0.1f, 0.75f, low}};
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 5; ++j)
                EXPECT_FLOAT_EQ(v[i][j], expected[i][j]) << flip << " " << i << " " << j;
    }
}

TEST_F(GraphicsHelperTest, AFullViewportOrAPartialOneTheDeviceCanClearGoesToTheDevice)
{
    Device().ClearRecord();
    GraphicsHelper::Clear(kGfxClearAll, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context);
    EXPECT_EQ(ClearCalls(), 1);
    // The test leaves the partialViewport cap untouched, so the second device clear counts on it
    // being on already.
    SetPartialViewport();
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context);
    EXPECT_EQ(ClearCalls(), 2);
    // forceQuad wins over the device's own ability: the same clear no longer reaches it and the
    // count stays at 2.
    GraphicsHelper::GetClearCaps().forceQuad = true;
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context);
    EXPECT_EQ(ClearCalls(), 2);
}

TEST_F(GraphicsHelperTest, APartialViewportClearTheDeviceCannotDoDrawsTheClearShadersPassOfTheFlags)
{
    // Eight passes cover the flag values 0 to 7, so the flags serve directly as the pass number.
    Shader* clear = BuiltShader("Hidden/Test-Clear", 8);
    GraphicsHelper::GetClearCaps().partialViewport = false;
    SetPartialViewport();
    Device().SetActiveShaderStages(1u << kShaderVertex); // the test passes bind no real program
    // One flag alone, then two combinations: 5 = 4 + 1 and 6 = 4 + 2.
    for (int flags : {1, 5, 6})
    {
        Device().ClearRecord();
        GraphicsHelper::ClearByDrawingQuadWithShader(clear, GfxClearFlags(flags), ColorRGBAf(0, 1, 0, 1), m_Context);
        EXPECT_EQ(ClearCalls(), 0);
        const auto blends = Device().RecordOf("SetBlendState(");
        ASSERT_FALSE(blends.empty()) << flags;
        // "SetBlendState(" has 14 characters, and the digit and comma make 16. The first argument
        // identifies the pass, and building it from '0' works for single digits only.
        EXPECT_EQ(std::string(blends.back().c_str()).substr(0, 16), std::string("SetBlendState(") + char('0' + flags) + ",") << flags;
        EXPECT_EQ(Device().GetDrawnRanges().size(), 1u) << flags;
    }
    // A shader without its eight passes draws nothing.
    Shader* wrong = BuiltShader("Hidden/Test-NotClear", 3);
    Device().ClearRecord();
    GraphicsHelper::ClearByDrawingQuadWithShader(wrong, kGfxClearColor, ColorRGBAf(0, 1, 0, 1), m_Context);
    // A null shader is accepted as well; the one empty record below covers both calls.
    GraphicsHelper::ClearByDrawingQuadWithShader(nullptr, kGfxClearColor, ColorRGBAf(0, 1, 0, 1), m_Context);
    EXPECT_TRUE(Device().GetDrawnRanges().empty());
    DestroySingleObject(wrong);
    DestroySingleObject(clear);
}

TEST_F(GraphicsHelperTest, BindingTargetsMovesEachSurfacesPendingActionsIntoTheBindingOnce)
{
    GfxDeviceRecording& device = Device();
    // One more than the eight that can be bound, so the last surface shows that unbound ones are
    // left alone.
    RenderSurfaceHandle colors[9];
    for (RenderSurfaceHandle& color : colors)
        color = device.CreateRenderColorSurface(device.CreateTextureID(), 16, 16, 1, 1, kTexDim2D, kRTFormatARGB32, 0);
    RenderSurfaceHandle depth = device.CreateRenderDepthSurface(device.CreateTextureID(), 16, 16, 1, 1, kTexDim2D,
                                                                kDepthFormatMin24bits_Stencil, 0);
    // Gives each surface non-zero actions, so a zero afterwards means they were taken. Surface 4,
    // for instance, gets load 1 + 0 = 1 and store 1 + 1 = 2.
    auto pend = [&] {
        for (int i = 0; i < 9; ++i)
        {
            colors[i].object->loadAction = uint8_t(1 + i % 2);
            colors[i].object->storeAction = uint8_t(1 + i % 3);
        }
        depth.object->loadAction = kGfxRTLoadActionClear;
        depth.object->storeAction = kGfxRTStoreActionDontCare;
    };
    struct Case
    {
        int count;
        bool withDepth;
        int bound;
    };
    // The count is clamped: 12 becomes 8 and -2 becomes 0, while depth is bound or left out
    // independently of it.
    for (const Case& c : {Case{3, true, 3}, Case{12, false, 8}, Case{-2, true, 0}})
    {
        SCOPED_TRACE(c.count);
        pend();
        GraphicsHelper::SetRenderTargets(device, c.count, colors, c.withDepth ? depth : RenderSurfaceHandle(), 2, 4, 5,
                                         0x11u);
        const GfxRenderTargetSetup& setup = device.GetActiveTargets();
        EXPECT_EQ(int(setup.colorCount), c.bound);
        EXPECT_EQ(setup.mipLevel, 2);
        EXPECT_EQ(setup.cubemapFace, 4);
        EXPECT_EQ(setup.depthSlice, 5);
        EXPECT_EQ(setup.flags, 0x11u);
        for (int i = 0; i < 9; ++i)
        {
            const bool used = i < c.bound;
            // Slots past the bound count must be null with zero actions, so nothing from the
            // previous case lingers.
            if (i < kMaxSupportedRenderTargets)
            {
                EXPECT_EQ(setup.color[i], used ? colors[i].object : nullptr) << i;
                EXPECT_EQ(int(setup.colorLoadAction[i]), used ? 1 + i % 2 : 0) << i;
                EXPECT_EQ(int(setup.colorStoreAction[i]), used ? 1 + i % 3 : 0) << i;
            }
            // Binding zeroes the actions of the surfaces it used; the others keep theirs pending
            // for a later bind.
            EXPECT_EQ(int(colors[i].object->loadAction), used ? 0 : 1 + i % 2) << i;
            EXPECT_EQ(int(colors[i].object->storeAction), used ? 0 : 1 + i % 3) << i;
        }
        EXPECT_EQ(setup.depth, c.withDepth ? depth.object : nullptr);
        EXPECT_EQ(int(setup.depthLoadAction), c.withDepth ? int(kGfxRTLoadActionClear) : 0);
        EXPECT_EQ(int(setup.depthStoreAction), c.withDepth ? int(kGfxRTStoreActionDontCare) : 0);
        EXPECT_EQ(int(depth.object->loadAction), c.withDepth ? 0 : int(kGfxRTLoadActionClear));
    }
    // Taken once: binding the same surfaces again carries no actions.
    pend();
    GraphicsHelper::SetRenderTargets(device, 2, colors, depth, 0, -1, 0, 0);
    GraphicsHelper::SetRenderTargets(device, 2, colors, depth, 0, -1, 0, 0);
    const GfxRenderTargetSetup& again = device.GetActiveTargets();
    // The OR is zero only if all four actions are zero, so one check covers them.
    EXPECT_EQ(again.colorLoadAction[0] | again.colorStoreAction[1] | again.depthLoadAction | again.depthStoreAction, 0);
    for (RenderSurfaceHandle& color : colors)
        device.DestroyRenderSurface(color);
    device.DestroyRenderSurface(depth);
}

TEST(MatrixStacks, AllNineStartAtDepthOneWithTheIdentity)
{
    std::vector<MatrixStack*> stacks = {&g_WorldMatrixStack, &g_ViewMatrixStack, &g_ProjectionMatrixStack};
    // Three named stacks plus the stereo array's six make the nine.
    for (MatrixStack& stereo : g_MatrixStackStereo)
        stacks.push_back(&stereo);
    ASSERT_EQ(stacks.size(), 9u);
    for (MatrixStack* stack : stacks)
    {
        EXPECT_EQ(stack->GetDepth(), 1);
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 by 4 matrix.
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(stack->GetMatrix().m_Data[i], (i % 5 == 0) ? 1.0f : 0.0f) << i;
    }
    // Sixteen matrices of 64 bytes and a 4-byte depth give 1028 bytes; an extra member or padding
    // stops the build.
    static_assert(sizeof(MatrixStack) == 16 * sizeof(Matrix4x4f) + 4);
}
