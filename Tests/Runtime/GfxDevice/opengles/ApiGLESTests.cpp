/*
 * Drives the GL wrapper on a real OpenGL ES 3 context and checks which calls reach the driver and
 * which its state cache holds back. Setup makes a context current, initialises a wrapper, then
 * replaces six of its function-pointer slots with functions that record a call in file-level state
 * and forward it to the saved pointer. A test calls the wrapper and compares the records, the log
 * and GL's own answers, which it gets by calling GL directly. General state caching starts with
 * Invalidate, so the tests that depend on it call that first and then clear the records. The
 * records and the capabilities are global, so setup and teardown reset them around each test.
 */
#include "Runtime/GfxDevice/opengles/ApiGLES.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Support/LogCapture.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace
{
// Counting stand-ins swapped into the wrapper's slots; each forwards to GL.
struct Calls
{
    std::vector<GLenum> enables, disables;
    // Names are kept without their targets, so an unbind appears as a 0 and the order of entries
    // is the order of the calls.
    std::vector<GLuint> framebuffers, buffers, programs;
    int errorsToReport = 0;
};
Calls s_Calls;
ApiGLES* s_Api = nullptr;
// What the slots held before the swap. Taking the type from the member keeps the calling
// convention identical, and the recorders may run only after Start has filled these.
decltype(ApiGLES::glEnable) s_Enable;
decltype(ApiGLES::glDisable) s_Disable;
decltype(ApiGLES::glBindFramebuffer) s_BindFramebuffer;
decltype(ApiGLES::glBindBuffer) s_BindBuffer;
decltype(ApiGLES::glUseProgram) s_UseProgram;
decltype(ApiGLES::glDrawElements) s_DrawElements;
// Lives outside Calls, so Reset() leaves it alone and only Start sets it back to 0.
int s_Draws = 0;

// The slots are plain function pointers and carry no object, which is why the recorders are free
// functions working on file-level state.
void GL_APIENTRY CountEnable(GLenum cap) { s_Calls.enables.push_back(cap); s_Enable(cap); }
void GL_APIENTRY CountDisable(GLenum cap) { s_Calls.disables.push_back(cap); s_Disable(cap); }
void GL_APIENTRY CountBindFramebuffer(GLenum target, GLuint name) { s_Calls.framebuffers.push_back(name); s_BindFramebuffer(target, name); }
void GL_APIENTRY CountBindBuffer(GLenum target, GLuint name) { s_Calls.buffers.push_back(name); s_BindBuffer(target, name); }
void GL_APIENTRY CountUseProgram(GLuint name) { s_Calls.programs.push_back(name); s_UseProgram(name); }
void GL_APIENTRY CountDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) { ++s_Draws; s_DrawElements(mode, count, type, indices); }
// The post-decrement hands out exactly the queued number: with 2 queued, two calls return
// GL_INVALID_ENUM and the third GL_NO_ERROR. Further calls go on counting below zero and still
// report no error.
GLenum GL_APIENTRY StormError() { return s_Calls.errorsToReport-- > 0 ? GL_INVALID_ENUM : GL_NO_ERROR; }
const GLubyte* GL_APIENTRY ES2Extensions(GLenum name)
{
    // GL_EXT_sRGB occurs here only as the beginning of a longer name, which is the case the prefix
    // query needs.
    if (name == GL_EXTENSIONS)
        return reinterpret_cast<const GLubyte*>("GL_OES_depth24 GL_EXT_sRGB_write_control GL_OES_rgb8_rgba8");
    return reinterpret_cast<const GLubyte*>("");
}

class ApiGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Context.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        // A fatal failure here makes gtest skip the test body but still run TearDown, so TearDown
        // has to cope with a null wrapper.
        ASSERT_NE(m_Context, nullptr) << "EGL with Mesa's llvmpipe is required";
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Context.get()));
        Start(kGfxLevelES3);
    }
    // Creates the wrapper for the level and puts the counting stand-ins in.
    void Start(int requested)
    {
        m_Api = std::make_unique<ApiGLES>();
        // Init gets a variable of its own, so that a level differing from the requested one
        // afterwards stops the setup.
        int level = requested;
        m_Api->Init(GetCurrentContextGLES(), level);
        ASSERT_EQ(level, requested);
        s_Api = m_Api.get();
        s_Calls = Calls{};
        s_Draws = 0;
        // The swap has to follow Init, which sets up the slots. Calls made during Init therefore
        // go unrecorded.
        s_Enable = Swap(m_Api->glEnable, &CountEnable);
        s_Disable = Swap(m_Api->glDisable, &CountDisable);
        s_BindFramebuffer = Swap(m_Api->glBindFramebuffer, &CountBindFramebuffer);
        s_BindBuffer = Swap(m_Api->glBindBuffer, &CountBindBuffer);
        s_UseProgram = Swap(m_Api->glUseProgram, &CountUseProgram);
        s_DrawElements = Swap(m_Api->glDrawElements, &CountDrawElements);
    }
    void TearDown() override
    {
        // Empties GL's error flags through the slot. The slot is tested as well because the error
        // test leaves it null.
        while (m_Api != nullptr && m_Api->glGetError != nullptr && m_Api->glGetError() != GL_NO_ERROR)
            ;
        m_Api.reset();
        // Tests edit these global capabilities, for example the feature level, and the edits would
        // otherwise carry over into the next test.
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
    // Both arguments must deduce the same T, so a replacement whose signature differs from the
    // slot's does not compile.
    template<typename T>
    static T Swap(T& slot, T replacement)
    {
        T previous = slot;
        slot = replacement;
        return previous;
    }
    void Reset() { s_Calls = Calls{}; }

    // Declared before the wrapper and so destroyed after it.
    std::unique_ptr<eagl::EAGLContext> m_Context;
    std::unique_ptr<ApiGLES> m_Api;
};

TEST_F(ApiGLESTest, EntryPointsComeFromTheImageOrACoveredResolverAnswer)
{
    // Major version times ten plus minor: 3.2 gives 32, even though level 3 was requested.
    EXPECT_EQ(m_Api->GetContextVersion(), 32);
    // glvnd's resolver stubs any name; llvmpipe has no multisampled
    // render-to-texture, so the slot stays null and replaces nothing.
    EXPECT_NE(eagl::GetProcAddress("glRenderbufferStorageMultisampleEXT"), nullptr);
    EXPECT_EQ(m_Api->glRenderbufferStorageMultisampleEXT, nullptr);
    // An address equal to dlsym's shows that the function was taken from the loaded image and not
    // from a resolver stub.
    EXPECT_EQ(reinterpret_cast<void*>(m_Api->glRenderbufferStorageMultisample), dlsym(RTLD_DEFAULT, "glRenderbufferStorageMultisample"));
    // Desktop functions are never there on OpenGL ES.
    EXPECT_EQ(m_Api->glPolygonMode, nullptr);
    EXPECT_EQ(m_Api->glClearDepth, nullptr);
    EXPECT_EQ(m_Api->glDrawBuffer, nullptr);
    // Texture buffers only from level 3 on.
    EXPECT_EQ(m_Api->glTexBuffer, nullptr);
    EXPECT_NE(m_Api->glDrawBuffers, nullptr);
    EXPECT_NE(m_Api->glDrawElementsBaseVertex, nullptr);
    // KHR_debug is core in 3.2 and exported by name.
    EXPECT_NE(m_Api->glObjectLabel, nullptr);
    EXPECT_EQ(gGL, m_Api.get());
}

TEST_F(ApiGLESTest, CacheIsOffUntilTheFirstInvalidate)
{
    EXPECT_FALSE(m_Api->IsCacheOn());
    m_Api->Enable(gl::kBlend);
    m_Api->Enable(gl::kBlend);
    m_Api->BindProgram(0);
    m_Api->BindProgram(0);
    // With the cache off, the repeated calls go through too, hence two of each.
    EXPECT_EQ(s_Calls.enables.size(), 2u);
    EXPECT_EQ(s_Calls.programs.size(), 2u);

    m_Api->Invalidate(GetCurrentContextGLES());
    EXPECT_TRUE(m_Api->IsCacheOn());
    // Drops the earlier records together with whatever Invalidate itself sent through the slots.
    Reset();
    m_Api->Enable(gl::kBlend);
    m_Api->Enable(gl::kBlend);
    m_Api->Disable(gl::kBlend);
    m_Api->Disable(gl::kBlend);
    m_Api->Disable(gl::kScissorTest);
    m_Api->BindProgram(0);
    // Four blend calls shrink to one enable and one disable. The scissor Disable and the bind of
    // program 0 send nothing, because Invalidate has already established both states.
    EXPECT_EQ(s_Calls.enables, std::vector<GLenum>{ GL_BLEND });
    EXPECT_EQ(s_Calls.disables, std::vector<GLenum>{ GL_BLEND });
    EXPECT_TRUE(s_Calls.programs.empty());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
    EXPECT_TRUE(glIsEnabled(GL_DITHER));

    // A new Invalidate forgets: the first Enable of each cap issues a call.
    m_Api->Invalidate(GetCurrentContextGLES());
    Reset();
    m_Api->Enable(gl::kBlend);
    EXPECT_EQ(s_Calls.enables, std::vector<GLenum>{ GL_BLEND });
}

TEST_F(ApiGLESTest, InvalidateLeavesTheDocumentedGLState)
{
    m_Api->Invalidate(GetCurrentContextGLES());
    // GL leaves the variable untouched when a query fails. Successive expected values differ, so a
    // leftover from the query before cannot pass as the answer.
    GLint value = -1;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &value);
    EXPECT_EQ(value, GL_TEXTURE0);
    glGetIntegerv(GL_DEPTH_FUNC, &value);
    EXPECT_EQ(value, GL_ALWAYS);
    glGetIntegerv(GL_FRONT_FACE, &value);
    EXPECT_EQ(value, GL_CW);
    glGetIntegerv(GL_CULL_FACE_MODE, &value);
    EXPECT_EQ(value, GL_BACK);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    EXPECT_EQ(value, 1);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_EQ(value, 0) << "vertex array objects are used from level 3 on";
    GLboolean depthMask = GL_TRUE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask);
    EXPECT_EQ(depthMask, GL_FALSE);
    EXPECT_TRUE(CheckErrorGLES(m_Api.get(), "after invalidate", __FILE__, __LINE__));
}

TEST_F(ApiGLESTest, FramebufferBindsCompareEvenWithTheCacheOff)
{
    // Invalidate has not run yet, so the general cache is still off when the second, equal bind is
    // dropped.
    const gl::Handle framebuffer = m_Api->CreateFramebuffer();
    m_Api->BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    m_Api->BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    EXPECT_EQ(s_Calls.framebuffers, std::vector<GLuint>{ framebuffer.name });

    // Name 0 over a cached name 0 issues nothing, whatever context it names.
    m_Api->Invalidate(GetCurrentContextGLES());
    Reset();
    m_Api->BindFramebuffer(gl::kDrawFramebuffer, gl::Handle{ 0, 1234 });
    EXPECT_TRUE(s_Calls.framebuffers.empty());
    // DeleteFramebuffer overwrites the handle it is given, so it gets a copy of the const one.
    gl::Handle owned = framebuffer;
    m_Api->DeleteFramebuffer(owned, gl::Handle{ 0, m_Api->GetContext() });
    EXPECT_EQ(owned.name, gl::kInvalidName);
}

TEST_F(ApiGLESTest, DeletingABufferUnbindsItEverywhere)
{
    m_Api->Invalidate(GetCurrentContextGLES());
    GLuint buffer = m_Api->CreateBuffer(gl::kArrayBuffer, 64, nullptr, GL_STATIC_DRAW);
    m_Api->BindElementArrayBuffer(buffer);
    m_Api->BindUniformBuffer(3, buffer);
    m_Api->BindTransformFeedbackBuffer(1, buffer);
    // DeleteBuffer replaces its argument with the invalid name; the number is kept for the
    // rebinding below.
    const GLuint deletedName = buffer;
    // No device here: the wrapper flags the state it is pointed at.
    DeviceStateGLES state;
    g_DeviceStateGLES = &state;
    state.vertexInputChanged = false;
    Reset();
    m_Api->DeleteBuffer(buffer);
    // Cleared before the local state goes out of scope, or the global would dangle.
    g_DeviceStateGLES = nullptr;
    EXPECT_EQ(buffer, gl::kInvalidName);
    EXPECT_TRUE(state.vertexInputChanged);
    // Element-array and upload points were unbound through GL.
    EXPECT_EQ(s_Calls.buffers, (std::vector<GLuint>{ 0, 0 }));
    GLint bound = -1;
    // The indexed binding points do not show in the recorded glBindBuffer calls, so GL is asked
    // about them.
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(bound, 0);

    // The cache holds no stale name: binding that name again reaches GL.
    Reset();
    // OpenGL ES creates an object when an unused name is bound, which makes binding the deleted
    // name legal.
    m_Api->BindElementArrayBuffer(deletedName);
    m_Api->BindUniformBuffer(3, deletedName);
    m_Api->BindElementArrayBuffer(0);
    m_Api->BindElementArrayBuffer(0);
    // Of the three element-array binds the repeated 0 is dropped; the uniform bind is indexed and
    // not recorded.
    EXPECT_EQ(s_Calls.buffers, (std::vector<GLuint>{ deletedName, 0 }));
    glGetIntegeri_v(GL_UNIFORM_BUFFER_BINDING, 3, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), deletedName);
    GLuint again = deletedName;
    m_Api->DeleteBuffer(again);

    // Names that mean none are left alone.
    GLuint none = 0;
    Reset();
    m_Api->DeleteBuffer(none);
    EXPECT_EQ(none, 0u);
    EXPECT_TRUE(s_Calls.buffers.empty());
}

TEST_F(ApiGLESTest, UploadsBindTheCopyWriteTargetWhateverWasAsked)
{
    m_Api->Invalidate(GetCurrentContextGLES());
    GLuint buffer = m_Api->CreateBuffer(gl::kElementArrayBuffer, 16, nullptr, GL_DYNAMIC_DRAW);
    const unsigned char bytes[4] = { 1, 2, 3, 4 };
    // The returned target is the one really bound, and a caller has to use it for further GL calls
    // on the buffer.
    EXPECT_EQ(m_Api->BindMemoryBuffer(buffer, gl::kElementArrayBuffer), static_cast<GLenum>(GL_COPY_WRITE_BUFFER));
    m_Api->UploadBufferSubData(buffer, gl::kElementArrayBuffer, 4, 4, bytes);
    GLint bound = 0;
    glGetIntegerv(GL_COPY_WRITE_BUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), buffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    // Binding to the element-array target would have changed the index buffer used by draws.
    EXPECT_EQ(bound, 0);
    const void* mapped = glMapBufferRange(GL_COPY_WRITE_BUFFER, 4, 4, GL_MAP_READ_BIT);
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(std::memcmp(mapped, bytes, 4), 0);
    glUnmapBuffer(GL_COPY_WRITE_BUFFER);
    m_Api->DeleteBuffer(buffer);
}

TEST_F(ApiGLESTest, ErrorsAreLoggedWithTheirTextsAndTheStormStopsAfterTen)
{
    {
        LogCapture log;
        glEnable(0x1234);
        // Reading GL's error flag also clears it, so the same check succeeds two lines further
        // down.
        EXPECT_FALSE(CheckErrorGLES(m_Api.get(), "Enabling", __FILE__, __LINE__));
        EXPECT_TRUE(log.Contains("Enabling: GL_INVALID_ENUM: enum argument out of range"));
        EXPECT_TRUE(CheckErrorGLES(m_Api.get(), "Enabling", __FILE__, __LINE__));
    }
    {
        LogCapture log;
        m_Api->glGetError = &StormError;
        // Far above the limit but finite, so a loop that ignored the limit would still end.
        s_Calls.errorsToReport = 50;
        EXPECT_FALSE(CheckErrorGLES(m_Api.get(), nullptr, __FILE__, __LINE__));
        // The error that takes the count past 10 is still logged, which makes 11; the stop message
        // follows and the rest of the 50 stay out of the log.
        EXPECT_EQ(log.Count("GL_INVALID_ENUM: enum argument out of range"), 11u);
        EXPECT_EQ(log.Count(": GL_INVALID_ENUM"), 0u) << "no message, only the error text";
        EXPECT_TRUE(log.Contains("GLES: error count exceeds 10, stop reporting errors\n"));
        m_Api->glGetError = nullptr;
        EXPECT_TRUE(CheckErrorGLES(m_Api.get(), "no entry point", __FILE__, __LINE__));
    }
}

TEST_F(ApiGLESTest, ExtensionQueriesOfBothLevels)
{
    EXPECT_TRUE(m_Api->QueryExtension("GL_KHR_debug"));
    EXPECT_FALSE(m_Api->QueryExtension("GL_KHR"));
    const core::string all = m_Api->GetExtensionString();
    // The spaced search starts one position earlier when a blank stands directly before the name.
    EXPECT_EQ(all.find(" GL_KHR_debug"), all.find("GL_KHR_debug") - 1);

    // ES 2.0 searches one string: the first occurrence counts alone.
    GetGraphicsCapsGLES().featureLevel = kGfxLevelES2;
    m_Api->glGetString = &ES2Extensions;
    // The first match lies inside GL_EXT_sRGB_write_control and is not a whole name, so the answer
    // is no.
    EXPECT_FALSE(m_Api->QueryExtension("GL_EXT_sRGB"));
    EXPECT_TRUE(m_Api->QueryExtension("GL_EXT_sRGB_write_control"));
    EXPECT_TRUE(m_Api->QueryExtension("GL_OES_rgb8_rgba8"));
    EXPECT_EQ(m_Api->GetExtensionString(), "GL_OES_depth24 GL_EXT_sRGB_write_control GL_OES_rgb8_rgba8");

    // The switches keep the array: it must outlive the test.
    static const char* argv[] = { "player", "-no-extensions" };
    SetupArgv(2, argv);
    // The switch hides extensions on both query paths, including two names that were found above.
    EXPECT_FALSE(m_Api->QueryExtension("GL_OES_rgb8_rgba8"));
    GetGraphicsCapsGLES().featureLevel = kGfxLevelES3;
    EXPECT_FALSE(m_Api->QueryExtension("GL_KHR_debug"));
    // A count of 1 drops the switch again, so it does not affect later tests.
    SetupArgv(1, argv);
}

TEST_F(ApiGLESTest, ThirtyTwoBitIndicesWithoutSupportSkipTheDraw)
{
    m_Api->Invalidate(GetCurrentContextGLES());
    GetGraphicsCapsGLES().has32BitIndexBuffer = false;
    LogCapture log;
    const unsigned indices[3] = { 0, 1, 2 };
    m_Api->DrawElements(0, indices, 3, 0, 1, 4);
    // The draw is given up before it reaches glDrawElements, so the counter keeps the 0 from
    // Start.
    EXPECT_EQ(s_Draws, 0);
    EXPECT_TRUE(log.Contains("OpenGL: GPU does not support 32 bit mesh index buffers; skipped draw call"));
}

TEST_F(ApiGLESTest, ShadersCompiledByTheDriverAndTheirFailuresReported)
{
    m_Api->Invalidate(GetCurrentContextGLES());
    GLuint vertex = m_Api->CreateShader(gl::kVertexShaderStage,
        "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n");
    GLuint fragment = m_Api->CreateShader(gl::kFragmentShaderStage,
        "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    ASSERT_TRUE(m_Api->CheckShader(vertex, true, 0));
    ASSERT_TRUE(m_Api->CheckShader(fragment, true, 0));
    GLuint program = m_Api->CreateGraphicsProgram(vertex, 0, 0, 0, fragment);
    m_Api->LinkProgram(program);
    ASSERT_TRUE(m_Api->CheckProgram(program));
    m_Api->BindProgram(program);
    m_Api->DeleteProgram(program);
    EXPECT_EQ(program, gl::kInvalidName);
    // GL merely flags a program for deletion while it is current, so without the unbind it would
    // stay in use.
    EXPECT_EQ(m_Api->GetBoundProgram(), 0u) << "deleting the bound program unbinds it first";

    // Capturing starts after the successful build, so the texts checked below come from the
    // failures.
    LogCapture log;
    GLuint broken = m_Api->CreateShader(gl::kFragmentShaderStage, "#version 300 es\nvoid main() { undeclared = 1; }\n");
    EXPECT_FALSE(m_Api->CheckShader(broken, true, 0));
    // A failed check already gives up the shader and resets its name, which is why it is missing
    // from the deletions at the end.
    EXPECT_EQ(broken, gl::kInvalidName);
    EXPECT_TRUE(log.Contains("undeclared")) << log.Text();

    // A fragment shader without its vertex stage does not link.
    GLuint lone = m_Api->CreateShader(gl::kFragmentShaderStage,
        "#version 300 es\nprecision mediump float;\nout vec4 c;\nvoid main() { c = vec4(1.0); }\n");
    // A 0 stands for a stage that is not there; here the vertex stage is left out too.
    GLuint half = m_Api->CreateGraphicsProgram(0, 0, 0, 0, lone);
    m_Api->LinkProgram(half);
    EXPECT_FALSE(m_Api->CheckProgram(half));
    EXPECT_EQ(half, gl::kInvalidName);
    EXPECT_TRUE(log.Contains("-------- GLSL link")) << log.Text();
    m_Api->DeleteShader(vertex);
    m_Api->DeleteShader(fragment);
    m_Api->DeleteShader(lone);
}
} // namespace
