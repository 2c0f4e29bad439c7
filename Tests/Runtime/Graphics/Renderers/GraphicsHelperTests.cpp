#include "Runtime/Graphics/GraphicsHelper.h"

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/IntShader.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Graphics/Mesh/MeshTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>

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
        m_SavedCaps = GraphicsHelper::GetClearCaps();
    }
    void TearDown() override
    {
        GraphicsHelper::GetClearCaps() = m_SavedCaps;
        meshtests::RecordingDeviceTest::TearDown();
    }
    void SetPartialViewport() { GetGfxDevice().SetViewport(RectT<int>(10, 20, 100, 50)); }
    int ClearCalls() const { return int(const_cast<GraphicsHelperTest*>(this)->Device().RecordOf("Clear(").size()); }

    // Built while the device takes the test shaders' program type.
    static Shader* BuiltShader(const char* name, int passes)
    {
        GraphicsCaps& caps = GetGraphicsCaps();
        const int count = caps.supportedGLProgramTypeCount;
        if (!caps.SupportsGLProgramType(4) && count < kMaxSupportedGLProgramTypes)
            caps.supportedGLProgramTypes[caps.supportedGLProgramTypeCount++] = 4;
        Shader* shader = NewBuiltShader(name, passes);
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
        ASSERT_TRUE(GraphicsHelper::CreateQuadChunk(device, flip, RectT<float>(0.25f, 0.5f, 0.5f, 0.25f), &chunk));
        Device().ClearRecord();
        GraphicsHelper::RenderQuadChunk(device, ShaderChannelMask((1u << 0) | (1u << 3)), chunk);
        ASSERT_EQ(Device().GetDrawnRanges().size(), 1u);
        const DrawBuffersRange& range = Device().GetDrawnRanges()[0];
        const VertexStreamSource& stream = Device().GetLastDrawStreams()[0];
        ASSERT_EQ(stream.stride, 20u);
        float v[4][5];
        std::memcpy(v, GfxDeviceRecording::BufferBytes(stream.buffer) + size_t(range.baseVertex + range.firstVertex) * 20,
                    sizeof(v));
        const float low = flip ? 0.75f : 0.5f, high = flip ? 0.5f : 0.75f;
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
    SetPartialViewport();
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context);
    EXPECT_EQ(ClearCalls(), 2);
    GraphicsHelper::GetClearCaps().forceQuad = true;
    GraphicsHelper::Clear(kGfxClearColor, ColorRGBAf(1, 0, 0, 1), 1.0f, 0, m_Context);
    EXPECT_EQ(ClearCalls(), 2);
}

TEST_F(GraphicsHelperTest, APartialViewportClearTheDeviceCannotDoDrawsTheClearShadersPassOfTheFlags)
{
    Shader* clear = BuiltShader("Hidden/Test-Clear", 8);
    GraphicsHelper::GetClearCaps().partialViewport = false;
    SetPartialViewport();
    Device().SetActiveShaderStages(1u << kShaderVertex); // the test passes bind no real program
    for (int flags : {1, 5, 6})
    {
        Device().ClearRecord();
        GraphicsHelper::ClearByDrawingQuadWithShader(clear, GfxClearFlags(flags), ColorRGBAf(0, 1, 0, 1), m_Context);
        EXPECT_EQ(ClearCalls(), 0);
        const auto blends = Device().RecordOf("SetBlendState(");
        ASSERT_FALSE(blends.empty()) << flags;
        EXPECT_EQ(std::string(blends.back().c_str()).substr(0, 16), std::string("SetBlendState(") + char('0' + flags) + ",") << flags;
        EXPECT_EQ(Device().GetDrawnRanges().size(), 1u) << flags;
    }
    // A shader without its eight passes draws nothing.
    Shader* wrong = BuiltShader("Hidden/Test-NotClear", 3);
    Device().ClearRecord();
    GraphicsHelper::ClearByDrawingQuadWithShader(wrong, kGfxClearColor, ColorRGBAf(0, 1, 0, 1), m_Context);
    GraphicsHelper::ClearByDrawingQuadWithShader(nullptr, kGfxClearColor, ColorRGBAf(0, 1, 0, 1), m_Context);
    EXPECT_TRUE(Device().GetDrawnRanges().empty());
    DestroySingleObject(wrong);
    DestroySingleObject(clear);
}
