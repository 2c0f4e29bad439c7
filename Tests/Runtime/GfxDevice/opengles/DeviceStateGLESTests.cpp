// The device-state resets and the program bind of the context layer, on a
// real context (llvmpipe).

#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// The counter and the saved pointer are globals because the replacement sits in a plain function
// pointer, which cannot carry any state of the fixture.
int s_UsePrograms = 0;
decltype(ApiGLES::glUseProgram) s_UseProgram = nullptr;
void GL_APIENTRY CountUseProgram(GLuint program)
{
    ++s_UsePrograms;
    s_UseProgram(program);
}

// Reads from GL directly, so a test sees the driver's value and not one cached by the wrapper. It
// stays 0 if the query fails.
GLint Get(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

class DeviceStateGLESTest : public ::testing::Test
{
protected:
    // The order matters: a context must be current before Init queries it, and the wrapper must be
    // initialised before its state is reset by MakeCurrent. The counting hook goes in last, so
    // binds made during setup are not counted.
    void SetUp() override
    {
        m_Context.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(m_Context, nullptr) << "EGL with Mesa's llvmpipe is required";
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Context.get()));
        m_Api = std::make_unique<ApiGLES>();
        // Passed in as the wanted level and compared afterwards, so a context that supports less
        // stops the test here.
        int level = kGfxLevelES31AEP;
        m_Api->Init(GetCurrentContextGLES(), level);
        ASSERT_EQ(level, kGfxLevelES31AEP);
        m_State.api = m_Api.get();
        m_Contexts.MakeCurrent(*m_Api, GfxContextGLES::kEngineContext);
        s_UsePrograms = 0;
        s_UseProgram = m_Api->glUseProgram;
        m_Api->glUseProgram = &CountUseProgram;
    }
    // The render states are cleared while the wrapper they were made through is still alive. The
    // capabilities are global and are put back to their defaults so that they do not carry over to
    // the next test. The context is released last and destroyed with the fixture.
    void TearDown() override
    {
        gles::ClearRenderStates(m_State);
        m_Api->glUseProgram = s_UseProgram;
        m_Api.reset();
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
    GLuint LinkedProgram()
    {
        GLuint vertex = m_Api->CreateShader(gl::kVertexShaderStage, "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n");
        GLuint fragment = m_Api->CreateShader(gl::kFragmentShaderStage,
            "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
        // The three zeros are stages this program does without. The shader objects can be deleted
        // after linking, since the program keeps its own executable.
        GLuint program = m_Api->CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
        m_Api->LinkProgram(program);
        EXPECT_TRUE(m_Api->CheckProgram(program));
        m_Api->DeleteShader(vertex);
        m_Api->DeleteShader(fragment);
        return program;
    }

    std::unique_ptr<eagl::EAGLContext> m_Context;
    std::unique_ptr<ApiGLES> m_Api;
    GfxContextGLES m_Contexts;
    DeviceStateGLES m_State;
};

TEST_F(DeviceStateGLESTest, UsingAProgramBindsItOnceAndFlagsTheVertexInput)
{
    GLuint program = LinkedProgram();
    // Building the program may have bound something, so counting starts again here.
    s_UsePrograms = 0;
    gles::UseGLSLProgram(m_State, program, false, 0, 0);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_CURRENT_PROGRAM)), program);
    EXPECT_TRUE(m_State.vertexInputChanged);
    // Cleared by hand so that the second call has to set it again. Two calls with the same program
    // must still give a single GL bind.
    m_State.vertexInputChanged = false;
    gles::UseGLSLProgram(m_State, program, false, 0, 0);
    EXPECT_EQ(s_UsePrograms, 1);
    EXPECT_TRUE(m_State.vertexInputChanged) << "flagged even when the program stays";

    // A tessellated program sets its patch size on a device with tessellation.
    ASSERT_NE(GetGraphicsCapsGLES().shaderCaps & (3u << 16), 0u) << "llvmpipe tessellates at ES 3.2";
    gles::UseGLSLProgram(m_State, program, true, 4, 0);
    EXPECT_EQ(Get(GL_PATCH_VERTICES), 4);
    ASSERT_TRUE(GetGraphicsCapsGLES().hasClipDistance) << "llvmpipe has GL_EXT_clip_cull_distance";
    // 0x5 is binary 101, so clip distances 0 and 2 are switched on and 1 stays off.
    gles::UseGLSLProgram(m_State, program, false, 0, 0x5);
    EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE0_EXT));
    EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0_EXT + 1));
    EXPECT_TRUE(glIsEnabled(GL_CLIP_DISTANCE0_EXT + 2));
    // The cache reset turns them off again.
    m_Contexts.MakeCurrent(*m_Api, GfxContextGLES::kEngineContext);
    EXPECT_FALSE(glIsEnabled(GL_CLIP_DISTANCE0_EXT));
    m_Api->DeleteProgram(program);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(DeviceStateGLESTest, InvalidatingForgetsTheTextureUnitsThenResetsTheCacheAndThePipelineStates)
{
    // These fields all get values other than the ones expected after the reset, so any that is
    // left untouched shows up below.
    m_State.textures[0] = TextureUnitStateGLES{ 5, 3, GL_TEXTURE_2D };
    m_State.textures[63] = TextureUnitStateGLES{ 9, 7, GL_TEXTURE_3D };
    m_State.unitsInUse = 12;
    m_State.activeUnit = 4;
    m_State.stencilReference = 3;
    m_State.vertexInputChanged = false;
    GfxDepthState lessWrite = { 1, 2 };
    // The object is made current in the record only; nothing has been applied, so GL does not yet
    // have these settings.
    m_State.depthState = gles::CreateDepthState(m_State, lessWrite);
    // This goes around the wrapper, whose cache still has blending off. The reset therefore has to
    // send the disable regardless of what the cache says.
    glEnable(GL_BLEND);

    gles::Invalidate(m_Contexts, m_State);
    for (const TextureUnitStateGLES& unit : m_State.textures)
    {
        EXPECT_EQ(unit.texture, gl::kInvalidName);
        EXPECT_EQ(unit.samplerKey, 0xFFFFFFFFu);
        EXPECT_EQ(unit.target, 0u);
    }
    EXPECT_EQ(m_State.unitsInUse, 0u);
    EXPECT_EQ(m_State.activeUnit, -1);
    EXPECT_FALSE(glIsEnabled(GL_BLEND)) << "the wrapper's cache was reset";
    EXPECT_EQ(m_State.stencilReference, -1);
    EXPECT_TRUE(m_State.vertexInputChanged);

    // The current objects now describe what the wrapper left in GL.
    ASSERT_NE(m_State.blendState, nullptr);
    EXPECT_FALSE(m_State.blendState->blendEnabled);
    for (const GfxBlendState::RenderTarget& target : m_State.blendState->sourceState.renderTargets)
        EXPECT_EQ(target.writeMask, 15);
    ASSERT_NE(m_State.stencilState, nullptr);
    EXPECT_EQ(m_State.stencilState->sourceState.stencilEnable, 0);
    EXPECT_EQ(m_State.stencilState->sourceState.stencilFuncFront, 8);
    EXPECT_EQ(m_State.stencilState->sourceState.writeMask, 255);
    ASSERT_NE(m_State.rasterState, nullptr);
    EXPECT_EQ(m_State.rasterState->sourceState.cullMode, kCullBack);
    EXPECT_EQ(m_State.rasterState->sourceState.depthClip, 1);
    ASSERT_NE(m_State.depthState, nullptr);
    EXPECT_EQ(m_State.depthState->sourceState.depthWrite, 0);
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_ALWAYS);
    // The depth state made before the reset is sent again.
    gles::ApplyDepthState(m_State, gles::CreateDepthState(m_State, lessWrite));
    EXPECT_EQ(Get(GL_DEPTH_FUNC), GL_LESS);
    GLboolean mask = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &mask);
    EXPECT_EQ(mask, GL_TRUE);
}
} // namespace
