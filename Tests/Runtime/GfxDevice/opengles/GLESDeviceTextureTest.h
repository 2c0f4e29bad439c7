/*
 * Tests drive a texture through m_Device and then check the result with plain GL calls that bypass
 * the device's own read paths. SetUp brings things up in dependency order (context, hooks, ID map,
 * device) and TearDown takes them down with the device first and the context last. ReadRGBA8 and
 * FetchTexels both go through AttachColor and Release, so each call leaves no framebuffer of its
 * own behind. TargetWith and DestroyTarget are a pair that the test itself has to balance.
 */
#pragma once
// The OpenGL ES device made on llvmpipe through the shell's context hooks,
// with the texture-ID map up and the device registered as the real one, and
// independent ways to look at texture contents: a framebuffer attachment
// read with glReadPixels, or a texelFetch draw into a float target.

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

class GLESDeviceTextureTest : public ::testing::Test
{
protected:
    // The hook lambdas in SetUp capture nothing, so they find the current test's context through
    // this static slot.
    static eagl::EAGLContext*& ShellContext()
    {
        static eagl::EAGLContext* context = nullptr;
        return context;
    }

    void SetUp() override
    {
        m_Shell.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(m_Shell, nullptr) << "EGL with Mesa's llvmpipe is required";
        ShellContext() = m_Shell.get();
        ContextGLESHooks hooks = {};
        hooks.create = [](int) { return eagl::EAGLContext::SetCurrentContext(ShellContext()); };
        hooks.acquire = [] { eagl::EAGLContext::SetCurrentContext(ShellContext()); };
        hooks.release = [] { eagl::EAGLContext::SetCurrentContext(nullptr); };
        // The hooks go in before the device is created, so that code running during creation can
        // already make the shell's context current.
        SetContextGLESHooks(hooks);
        TextureIdMap::Initialize();
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(Renderer()));
        ASSERT_NE(m_Device, nullptr);
        // Remembered before the swap, so TearDown can put back whatever device was registered
        // earlier.
        m_Saved = GetUncheckedRealGfxDevice();
        SetRealGfxDevice(m_Device);
    }

    void TearDown() override
    {
        // GoogleTest runs TearDown even after a fatal failure in SetUp, so the device may still be
        // null here.
        if (m_Device != nullptr)
        {
            ApiGLES& api = m_Device->GetApi();
            // glGetError hands back one recorded error per call, so it takes a loop to drain those
            // a test provoked on purpose.
            while (api.glGetError() != GL_NO_ERROR)
                ;
            for (TextureID id : m_Ids)
                m_Device->DeleteTexture(id);
            // The registration is restored before the delete, so the global never points at a
            // destroyed device.
            SetRealGfxDevice(m_Saved);
            VORLA_DELETE(m_Device, kMemGfxDevice);
        }
        TextureIdMap::Cleanup();
        SetContextGLESHooks(ContextGLESHooks{});
        // Capabilities are global state; resetting them keeps one test's renderer from colouring
        // the next, which may run at another ES level.
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
        m_Shell.reset();
    }

    // 8 makes an OpenGL ES 2.0 device on the same context.
    virtual GfxDeviceRenderer Renderer() const { return kGfxRendererOpenGLES3x; }

    ApiGLES& Api() { return m_Device->GetApi(); }

    // Deleted at the end of the test.
    TextureID NewTextureID()
    {
        m_Ids.push_back(m_Device->CreateTextureID());
        return m_Ids.back();
    }

    // A framebuffer with one attachment, bound for drawing and reading
    // through the wrapper; deleted by Release.
    gl::Handle AttachColor(GLuint texture, GLenum target, int level, int layer)
    {
        ApiGLES& api = Api();
        gl::Handle framebuffer = api.CreateFramebuffer();
        api.BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
        api.BindFramebuffer(gl::kReadFramebuffer, framebuffer);
        // For array and 3D targets the layer is passed as is; in a cube array it counts faces, so
        // layer 8 is face 2 of cube 1. For a plain cube map it is the offset from +X, so layer 3
        // is -Y. A 2D texture ignores it.
        if (target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_3D || target == GL_TEXTURE_CUBE_MAP_ARRAY)
            api.glFramebufferTextureLayer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, texture, level, layer);
        else
            api.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                       target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + layer : target,
                                       texture, level);
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_EQ(api.glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        return framebuffer;
    }

    void Release(gl::Handle& framebuffer)
    {
        Api().DeleteFramebuffer(framebuffer, gl::Handle{ 0, Api().GetContext() });
    }

    // RGBA8 texels of one level (and layer or face) of a colour-renderable texture.
    std::vector<uint8_t> ReadRGBA8(GLuint texture, GLenum target, int level, int layer, int width, int height)
    {
        gl::Handle framebuffer = AttachColor(texture, target, level, layer);
        // Four bytes per texel, so rows are packed without padding: texel (x, y) starts at (y *
        // width + x) * 4.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        Api().glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        Release(framebuffer);
        return pixels;
    }

    // Texels of a 2D texture's level as GL samples them (texelFetch), as
    // floats: works for compressed textures that cannot be attached.
    std::vector<float> FetchTexels(GLuint texture, int level, int width, int height)
    {
        ApiGLES& api = Api();
        // Vertex IDs 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3): one triangle that covers the
        // whole viewport without any vertex buffer.
        static const char* kVertex = "#version 300 es\nvoid main() {\n"
                                     "    vec2 p = vec2(float((gl_VertexID & 1) << 2) - 1.0, float((gl_VertexID & 2) << 1) - 1.0);\n"
                                     "    gl_Position = vec4(p, 0.0, 1.0);\n}\n";
        // Fragment centres lie at half coordinates and ivec2 truncates, so the pixel at 2.5
        // fetches texel 2, one to one.
        static const char* kFragment = "#version 300 es\nprecision highp float;\nuniform highp sampler2D tex;\n"
                                       "uniform int level;\nout vec4 color;\nvoid main() {\n"
                                       "    color = texelFetch(tex, ivec2(gl_FragCoord.xy), level);\n}\n";
        GLuint vertex = api.CreateShader(gl::kVertexShaderStage, kVertex);
        GLuint fragment = api.CreateShader(gl::kFragmentShaderStage, kFragment);
        EXPECT_TRUE(api.CheckShader(vertex, true, 0));
        EXPECT_TRUE(api.CheckShader(fragment, true, 0));
        GLuint program = api.CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
        api.LinkProgram(program);
        EXPECT_TRUE(api.CheckProgram(program));
        // The linked program keeps its executable, so the shader objects are no longer needed.
        api.DeleteShader(vertex);
        api.DeleteShader(fragment);

        GLuint target = api.GenTexture();
        api.BindTexture(7, target, GL_TEXTURE_2D);
        // A float target keeps negative values and values above 1, which an 8-bit one would clamp.
        // The call acts on the active unit, so it relies on BindTexture leaving unit 7 active.
        api.glTexStorage2D(GL_TEXTURE_2D, 1, GL_RGBA32F, width, height);
        gl::Handle framebuffer = AttachColor(target, GL_TEXTURE_2D, 0, 0);
        // texelFetch needs a complete texture: sampling state is not the upload's.
        api.BindTexture(7, texture, GL_TEXTURE_2D);
        // Under ES 3.0 a 32-bit float texture with linear filtering counts as incomplete, hence
        // the nearest filters. They stay set on the caller's texture afterwards.
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST_MIPMAP_NEAREST);
        api.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Checked apart from the later test, so a setup error is not blamed on the draw or the
        // readback.
        EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR)) << "before the draw";
        api.BindProgram(program);
        // glUniform1i writes to the program in use, so BindProgram has to come first.
        api.glUniform1i(api.glGetUniformLocation(program, "tex"), 7);
        api.glUniform1i(api.glGetUniformLocation(program, "level"), level);
        api.glViewport(0, 0, width, height);
        api.SetCullMode(0);
        api.glDrawArrays(GL_TRIANGLES, 0, 3);
        std::vector<float> texels(static_cast<size_t>(width) * height * 4);
        // Reads from the framebuffer AttachColor left bound, so it must come before Release.
        api.glReadPixels(0, 0, width, height, GL_RGBA, GL_FLOAT, texels.data());
        EXPECT_EQ(api.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        Release(framebuffer);
        api.BindTexture(7, 0, GL_TEXTURE_2D);
        api.DeleteTexture(target);
        api.DeleteProgram(program);
        return texels;
    }

    // An 8 x 8 RGBA8 render texture holding the texels, made the device's
    // target; destroy it with DestroyTarget.
    RenderSurfaceBase* TargetWith(const std::vector<uint8_t>& texels)
    {
        // This ID is not added to m_Ids, so TearDown's loop does not delete it.
        const TextureID id = m_Device->CreateTextureID();
        RenderSurfaceBase* surface = m_Device->CreateRenderColorSurface(id, 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0).object;
        // The upload covers the full 8 x 8 area, so texels must hold 8 * 8 * 4 = 256 bytes.
        m_Device->UploadTextureSubData2D(id, texels.data(), static_cast<int>(texels.size()), 0, 0, 0, 8, 8, kFormatRGBA8_UNorm);
        GfxRenderTargetSetup setup;
        gles::FillRenderTargetSetup(setup, surface, nullptr);
        m_Device->GetContext()->GetFramebuffer()->Activate(setup);
        return surface;
    }
    void DestroyTarget(RenderSurfaceBase* surface)
    {
        // Switches to the back buffer first, so the surface is not the active target when it is
        // destroyed.
        m_Device->GetContext()->GetFramebuffer()->Activate(GfxFramebufferGLES::kBackBuffer, false);
        RenderSurfaceHandle handle(surface);
        m_Device->DestroyRenderSurface(handle);
    }

    std::unique_ptr<eagl::EAGLContext> m_Shell;
    // Owned by the fixture despite being a raw pointer; TearDown deletes it while m_Shell is still
    // alive.
    GfxDeviceGLES* m_Device = nullptr;
    GfxDevice* m_Saved = nullptr;
    std::vector<TextureID> m_Ids;
};
