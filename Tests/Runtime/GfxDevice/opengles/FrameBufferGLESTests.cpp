// Framebuffers and render surfaces of the GL device on llvmpipe: the device
// is made as the player makes it, the shell's default framebuffer is a
// framebuffer object of its own (surfaceless EGL has no window), and the GL
// effects are read back as pixels or seen as the GL calls the wrapper makes.

#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

namespace
{
// At file scope because the hook lambdas in SetUp capture nothing and still have to reach the
// context.
std::unique_ptr<eagl::EAGLContext> s_ShellContext;

// What the wrapper sent to GL, recorded through its entry-point slots.
struct ClearCall
{
    GLbitfield mask;
    // Colour, depth and stencil are GL state, not arguments of glClear. They are copied from the
    // last values set, so a record shows what this clear wrote even if the state changes
    // afterwards.
    std::array<float, 4> color;
    float depth;
    GLint stencil;
};
std::vector<ClearCall> s_Clears;
// One inner vector per call, with the attachments in the order they were passed; the tests compare
// both the grouping and the order.
std::vector<std::vector<GLenum>> s_Invalidates;
int s_Viewports = 0;
// Clear values as last set through the wrapper's slots. A test that calls glClearColor directly
// goes past the recorders and leaves these as they were.
std::array<float, 4> s_ClearColor;
float s_ClearDepth = 0.0f;
GLint s_ClearStencil = 0;
// The real entry points, saved before the slots are overwritten. Taking the type from the slot
// keeps signature and calling convention the same.
decltype(ApiGLES::glClear) s_Clear = nullptr;
decltype(ApiGLES::glClearColor) s_SetClearColor = nullptr;
decltype(ApiGLES::glClearDepthf) s_SetClearDepth = nullptr;
decltype(ApiGLES::glClearStencil) s_SetClearStencil = nullptr;
decltype(ApiGLES::glInvalidateFramebuffer) s_Invalidate = nullptr;
decltype(ApiGLES::glViewport) s_Viewport = nullptr;

// Records and then forwards, as the other recorders do. The forward matters: the tests also read
// pixels back, which need the real clear.
void GL_APIENTRY RecordClear(GLbitfield mask)
{
    s_Clears.push_back(ClearCall{ mask, s_ClearColor, s_ClearDepth, s_ClearStencil });
    s_Clear(mask);
}
void GL_APIENTRY RecordClearColor(GLfloat r, GLfloat g, GLfloat b, GLfloat a)
{
    s_ClearColor = { r, g, b, a };
    s_SetClearColor(r, g, b, a);
}
void GL_APIENTRY RecordClearDepth(GLfloat depth)
{
    s_ClearDepth = depth;
    s_SetClearDepth(depth);
}
void GL_APIENTRY RecordClearStencil(GLint stencil)
{
    s_ClearStencil = stencil;
    s_SetClearStencil(stencil);
}
// Copies the attachment list, because the caller's array need not outlive the call.
void GL_APIENTRY RecordInvalidate(GLenum target, GLsizei count, const GLenum* attachments)
{
    s_Invalidates.emplace_back(attachments, attachments + count);
    s_Invalidate(target, count, attachments);
}
void GL_APIENTRY RecordViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    ++s_Viewports;
    s_Viewport(x, y, width, height);
}

GLint Get(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Creates the GL device through its normal factory on a surfaceless context and puts recorders
// into the wrapper's slots. Framebuffer changes are lazy in this device: Activate notes the
// target, Prepare or a clear binds it. Tests must therefore bind before they read pixels or GL
// state.
class FrameBufferGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_ShellContext.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(s_ShellContext, nullptr) << "EGL with Mesa's llvmpipe is required";
        GfxDeviceShellHooks shell = {};
        shell.getSelectedRenderingAPI = [] { return 4; };
        SetGfxDeviceShellHooks(shell);
        // The hooks and the texture id map are in place before the device is created, and the
        // device gets its context through them.
        ContextGLESHooks hooks = {};
        hooks.create = [](int) { return eagl::EAGLContext::SetCurrentContext(s_ShellContext.get()); };
        hooks.acquire = [] { eagl::EAGLContext::SetCurrentContext(s_ShellContext.get()); };
        hooks.release = [] { eagl::EAGLContext::SetCurrentContext(nullptr); };
        SetContextGLESHooks(hooks);
        TextureIdMap::Initialize();
        m_Device = static_cast<GfxDeviceGLES*>(CreateGLESGfxDevice(kGfxRendererOpenGLES3x));
        ASSERT_NE(m_Device, nullptr);
        SetRealGfxDevice(m_Device);
        ApiGLES& api = m_Device->GetApi();
        // The records are emptied and the slots replaced after the device exists, so GL calls made
        // during its creation are not counted.
        s_Clears.clear();
        s_Invalidates.clear();
        s_Viewports = 0;
        // Save first, replace second, for each slot. In the opposite order the saved pointer would
        // be the recorder itself, and its forward would call itself without end.
        s_Clear = api.glClear;
        api.glClear = &RecordClear;
        s_SetClearColor = api.glClearColor;
        api.glClearColor = &RecordClearColor;
        s_SetClearDepth = api.glClearDepthf;
        api.glClearDepthf = &RecordClearDepth;
        s_SetClearStencil = api.glClearStencil;
        api.glClearStencil = &RecordClearStencil;
        s_Invalidate = api.glInvalidateFramebuffer;
        api.glInvalidateFramebuffer = &RecordInvalidate;
        s_Viewport = api.glViewport;
        api.glViewport = &RecordViewport;
    }
    void TearDown() override
    {
        // SetUp may have stopped at a failed assertion before there was a device, and TearDown
        // runs even then.
        if (m_Device != nullptr)
        {
            // Catches a GL error that any step of the test left behind. It has to be asked while
            // the context is still current, before the device goes.
            EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            // These renderbuffers were made with plain GL calls and not by the device, so the
            // fixture deletes them itself.
            for (GLuint name : m_ShellObjects)
                glDeleteRenderbuffers(1, &name);
            // Unregistered before it is deleted, so the global pointer does not refer to a dead
            // device.
            SetRealGfxDevice(nullptr);
            VORLA_DELETE(m_Device, kMemGfxDevice);
        }
        // Undoes the process-wide state for the next test: id map, hooks and caps. The context is
        // first made non-current and then destroyed.
        TextureIdMap::Cleanup();
        SetContextGLESHooks(ContextGLESHooks{});
        SetGfxDeviceShellHooks(GfxDeviceShellHooks{});
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
        s_ShellContext.reset();
    }

    // Looks the object up on each call, because it belongs to the device's active context: after
    // SetActiveContext the same call returns another framebuffer object. A test that switches
    // contexts keeps its own reference.
    GfxFramebufferGLES& Framebuffer() { return *m_Device->GetContext()->GetFramebuffer(); }
    ApiGLES& Api() { return m_Device->GetApi(); }

    // The shell's part: a framebuffer object with RGBA8 colour and D24S8
    // depth-stencil renderbuffers becomes the default framebuffer.
    void MakeShellBackBuffer(int width, int height)
    {
        GLuint color = 0, depth = 0, framebuffer = 0;
        glGenRenderbuffers(1, &color);
        glBindRenderbuffer(GL_RENDERBUFFER, color);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glGenRenderbuffers(1, &depth);
        glBindRenderbuffer(GL_RENDERBUFFER, depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        m_ShellObjects.push_back(color);
        m_ShellObjects.push_back(depth);
        // Created and bound through the wrapper, not with raw GL, since the tests compare this
        // handle with what GetFramebufferBinding reports.
        const gl::Handle handle = Api().CreateFramebuffer();
        framebuffer = handle.name;
        Api().BindFramebuffer(gl::kDrawFramebuffer, handle);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth);
        ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        const RenderSurfaceDesc desc = { width, height, 1, 1, 1 };
        RenderSurfaceGLES shellColor = {};
        RenderSurfaceGLES shellDepth = {};
        // Wraps the existing renderbuffers in surface structs: no texture id, the GL name passed
        // in, and the bool telling colour (true) from depth (false).
        gles::CreateUpdateRenderSurface(Api(), &shellColor, true, kTexDim2D, TextureID(), color, kFormatRGBA8_UNorm, 0, desc);
        gles::CreateUpdateRenderSurface(Api(), &shellDepth, false, kTexDim2D, TextureID(), depth,
                                        kFormatD24_UInt_S8_UInt, 0, desc);
        Framebuffer().UpdateDefaultFramebuffer(shellColor, shellDepth, handle);
        // The two structs live on the stack, but their reference counts are separate allocations,
        // which have to be freed here because the structs never pass through DestroyRenderSurface.
        VORLA_DELETE(shellColor.refCount, kMemGfxDevice);
        VORLA_DELETE(shellDepth.refCount, kMemGfxDevice);
        m_ShellFramebuffer = handle;
        (void)framebuffer;
    }

    // Passing a fresh texture id is what makes the surface a texture. Tests that want a
    // renderbuffer call the device with an empty TextureID instead.
    RenderSurfaceBase* MakeColorTexture(int width, int height, RenderTextureFormat format = kRTFormatARGB32,
                                        uint32_t flags = 0, TextureDimension dim = kTexDim2D, int depth = 1)
    {
        const TextureID id = m_Device->CreateTextureID();
        return m_Device->CreateRenderColorSurface(id, width, height, 1, depth, dim, format, flags).object;
    }
    // The empty TextureID makes this a renderbuffer, which can be attached but not sampled. It
    // holds 24-bit depth and stencil in one buffer.
    RenderSurfaceBase* MakeDepthBuffer(int width, int height, int samples = 1)
    {
        return m_Device->CreateRenderDepthSurface(TextureID(), width, height, samples, 1, kTexDim2D,
                                                  kDepthFormatMin24bits_Stencil, 0).object;
    }
    // Takes the pointer by reference and clears it, so a test cannot go on using the surface by
    // accident. Copy out what is needed from it, such as its texture id, beforehand.
    void Destroy(RenderSurfaceBase*& surface)
    {
        RenderSurfaceHandle handle(surface);
        m_Device->DestroyRenderSurface(handle);
        surface = nullptr;
    }

    // The pixel (x, y) of the bound draw framebuffer, as RGBA bytes.
    std::array<uint8_t, 4> ReadPixel(int x, int y)
    {
        // glReadPixels reads the read framebuffer, so the draw framebuffer is bound there for the
        // moment and the old binding is put back, leaving later binding checks undisturbed. It
        // does not bind a pending target: call Prepare or clear first, or the pixel comes from the
        // previous one.
        const gl::Handle read = Api().GetFramebufferBinding(gl::kReadFramebuffer);
        Api().BindFramebuffer(gl::kReadFramebuffer, Api().GetFramebufferBinding(gl::kDrawFramebuffer));
        std::array<uint8_t, 4> pixel = {};
        glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
        Api().BindFramebuffer(gl::kReadFramebuffer, read);
        return pixel;
    }

    GfxDeviceGLES* m_Device = nullptr;
    gl::Handle m_ShellFramebuffer;
    std::vector<GLuint> m_ShellObjects;
};

// Either surface may be null: without depth the setup has colour alone, and with a null colour it
// describes a depth-only target.
GfxRenderTargetSetup ColorSetup(RenderSurfaceBase* color, RenderSurfaceBase* depth = nullptr)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(setup, color, depth);
    return setup;
}

using RGBA = std::array<uint8_t, 4>;

TEST(RenderSurfaceGLESFormats, RenderTextureAndDepthFormatsTakeTheirGraphicsFormats)
{
    struct Case
    {
        RenderTextureFormat format;
        bool sRGB;
        int expected;
    };
    // The sRGB flag selects a different format where there is a twin: ARGB32 goes from 8 to 4 and
    // BGRA32 from 66 to 64.
    const Case cases[] = {
        { kRTFormatARGB32, false, 8 },  { kRTFormatARGB32, true, 4 },   { kRTFormatARGBHalf, true, 48 },
        { kRTFormatBGRA32, false, 66 }, { kRTFormatBGRA32, true, 64 },  { kRTFormatRG16, true, 2 },
        { kRTFormatR8, false, 5 },      { kRTFormatDefault, false, 141 }, { kRTFormatBGR101010_XR, true, 80 },
        { kRTFormatRGBAUShort, true, 32 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(gles::GetColorSurfaceFormat(c.format, c.sRGB), c.expected) << c.format << " " << c.sRGB;
    EXPECT_EQ(gles::GetDepthSurfaceFormat(kDepthFormatNone), kFormatNone);
    EXPECT_EQ(gles::GetDepthSurfaceFormat(kDepthFormatMin16bits_NoStencil), kFormatD16_UInt);
    EXPECT_EQ(gles::GetDepthSurfaceFormat(kDepthFormatMin24bits_Stencil), kFormatD24_UInt_S8_UInt);
}

// Framebuffers are cached under a key made from the attachments. This checks what belongs to the
// key, what does not, and that the keys can be ordered.
TEST_F(FrameBufferGLESTest, EqualAttachmentsShareOneFramebufferAndADummyColourKeysAsDepthOnly)
{
    RenderSurfaceBase* color = MakeColorTexture(16, 16);
    RenderSurfaceBase* depth = MakeDepthBuffer(16, 16);
    GfxRenderTargetSetup a = ColorSetup(color, depth);
    GfxRenderTargetSetup b = a;
    b.colorLoadAction[0] = kGfxRTLoadActionDontCare;
    b.flags = 0x40;
    EXPECT_TRUE(GLESRenderTargetSetup(a) == GLESRenderTargetSetup(b)) << "actions and flags are not part of the key";
    // Counted relative to the current size, since the cache may already hold framebuffers of the
    // device's own. Two lookups with setups that differ in load action and flags must add one
    // entry together.
    const size_t before = Framebuffer().GetCachedFramebufferCount();
    const gl::Handle first = Framebuffer().GetFramebufferName(a);
    EXPECT_EQ(Framebuffer().GetFramebufferName(b), first);
    EXPECT_EQ(Framebuffer().GetCachedFramebufferCount(), before + 1);
    EXPECT_TRUE(glIsFramebuffer(first.name));

    // Keys differ by mip, face and slice, and order strictly.
    GfxRenderTargetSetup mip = a;
    mip.mipLevel = 1;
    GfxRenderTargetSetup face = a;
    face.cubemapFace = 2;
    const GLESRenderTargetSetup keys[] = { GLESRenderTargetSetup(a), GLESRenderTargetSetup(mip), GLESRenderTargetSetup(face),
                                           GLESRenderTargetSetup(ColorSetup(color)), GLESRenderTargetSetup(ColorSetup(nullptr, depth)) };
    for (const GLESRenderTargetSetup& x : keys)
        for (const GLESRenderTargetSetup& y : keys)
        {
            // The five keys differ from one another, so two of them may be equal just when they
            // are the same array element; comparing addresses tells that.
            const bool same = &x == &y;
            EXPECT_EQ(x == y, same);
            // With x and y the same element this demands that x < x is false; with different ones,
            // that at most one direction holds. The check below adds that one of them must hold,
            // so no two different keys count as equivalent in an ordered lookup.
            EXPECT_FALSE(x < y && y < x);
            if (!same)
            {
                EXPECT_TRUE(x < y || y < x);
            }
        }

    const RenderSurfaceDesc desc = { 16, 16, 1, 1, 0 };
    // A dummy is a surface without a GL object. As a colour target it must drop out of the key, so
    // that it shares the framebuffer of a setup with no colour at all.
    RenderSurfaceGLES* dummy = gles::CreateDummySurface(true, desc);
    const GLESRenderTargetSetup dummyKey(ColorSetup(dummy, depth));
    EXPECT_EQ(dummyKey.colorCount, 0u);
    EXPECT_TRUE(dummyKey == GLESRenderTargetSetup(ColorSetup(nullptr, depth)));
    // A depth-only framebuffer draws into no colour buffer.
    const gl::Handle depthOnly = Framebuffer().GetFramebufferName(ColorSetup(dummy, depth));
    Api().BindFramebuffer(gl::kDrawFramebuffer, depthOnly);
    // Without a colour attachment the draw buffer is set to none; some GL versions otherwise
    // report the framebuffer as incomplete.
    EXPECT_EQ(Get(GL_DRAW_BUFFER0), GL_NONE);
    EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    // The count is freed first, because its pointer is inside the struct that the next call
    // releases.
    VORLA_DELETE(dummy->refCount, kMemGfxDevice);
    m_Device->DeallocRenderSurface(dummy);
    Destroy(color);
    Destroy(depth);
}

// Follows the don't-care load action from activation to bind: activation marks it, the bind turns
// it into a clear, and afterwards the surface is back to load.
TEST_F(FrameBufferGLESTest, TheBackBufferIsClearedAtItsFirstBindOfTheFrameNotLoaded)
{
    MakeShellBackBuffer(8, 8);
    GfxFramebufferGLES& fb = Framebuffer();
    // The true asks for don't-care loading, the opposite of the false used where tests merely
    // switch back. Nothing is sent to GL yet.
    fb.Activate(GfxFramebufferGLES::kBackBuffer, true);
    EXPECT_EQ(fb.GetBackBufferSetup().colorLoadAction[0], kGfxRTLoadActionDontCare);
    EXPECT_EQ(fb.GetBackBufferSetup().depthLoadAction, kGfxRTLoadActionDontCare);
    EXPECT_EQ(fb.GetBackBufferColorSurface()->loadAction, kGfxRTLoadActionDontCare);
    EXPECT_EQ(fb.GetBackBufferDepthSurface()->loadAction, kGfxRTLoadActionDontCare);
    EXPECT_TRUE(s_Clears.empty()) << "activation binds nothing";

    // The bind happens here. Old contents are not wanted, so one clear covers colour, depth and
    // stencil with opaque black, 1 and 0.
    fb.Prepare();
    ASSERT_EQ(s_Clears.size(), 1u);
    EXPECT_EQ(s_Clears[0].mask, static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT));
    EXPECT_EQ(s_Clears[0].color, (std::array<float, 4>{ 0.0f, 0.0f, 0.0f, 1.0f }));
    EXPECT_EQ(s_Clears[0].depth, 1.0f);
    EXPECT_EQ(s_Clears[0].stencil, 0);
    EXPECT_EQ(Api().GetFramebufferBinding(gl::kDrawFramebuffer), m_ShellFramebuffer);
    EXPECT_EQ(ReadPixel(3, 3), (RGBA{ 0, 0, 0, 255 }));
    EXPECT_EQ(fb.GetBackBufferColorSurface()->loadAction, kGfxRTLoadActionLoad) << "consumed by the bind";

    // A second bind without a change clears nothing.
    fb.Prepare();
    // The load action was used up by the first bind. If it stayed at don't-care, a second Prepare
    // in mid-frame would erase what had been drawn.
    EXPECT_EQ(s_Clears.size(), 1u);
}

// A target with don't-care loading is due a clear when it is bound. If the caller's own clear
// covers the whole target, that one can take its place; otherwise both are needed.
TEST_F(FrameBufferGLESTest, AFullTargetClearRightAfterActivationClearsOnce)
{
    RenderSurfaceBase* color = MakeColorTexture(32, 16);
    RenderSurfaceBase* depth = MakeDepthBuffer(32, 16);
    GfxFramebufferGLES& fb = Framebuffer();
    struct Case
    {
        RectT<int> viewport;
        GfxClearFlags flags;
        size_t clears;
    };
    // The target is 32 x 16. A viewport of 32 x 16 with a full clear needs one glClear. With 16 x
    // 16 the right half would stay undefined, so the load clear comes first and the explicit one
    // second, which makes two.
    const Case cases[] = {
        { RectT<int>(0, 0, 32, 16), kGfxClearAll, 1 },
        { RectT<int>(0, 0, 16, 16), kGfxClearAll, 2 },
        // A stencil-only clear of the whole target keeps the don't-care clear
        // of the colour and depth.
        { RectT<int>(0, 0, 32, 16), kGfxClearStencil, 2 },
    };
    for (const Case& c : cases)
    {
        // Set again in each round, because the bind of the previous round consumed both actions.
        color->loadAction = kGfxRTLoadActionDontCare;
        depth->loadAction = kGfxRTLoadActionDontCare;
        fb.Activate(ColorSetup(color, depth));
        fb.SetViewport(c.viewport);
        // Reset after activation and viewport, so the count covers what Clear itself causes,
        // including the bind it triggers.
        s_Clears.clear();
        m_Device->Clear(c.flags, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
        EXPECT_EQ(s_Clears.size(), c.clears) << c.viewport.width;
        ASSERT_FALSE(s_Clears.empty());
        // Here the first clear has to carry colour and depth, and the second the stencil alone.
        // The pixel must not be red: the colour passed along with a stencil-only clear has no
        // effect on the load clear.
        if (c.flags == kGfxClearStencil)
        {
            EXPECT_NE(s_Clears.front().mask & GL_COLOR_BUFFER_BIT, 0u);
            EXPECT_NE(s_Clears.front().mask & GL_DEPTH_BUFFER_BIT, 0u);
            EXPECT_EQ(s_Clears.back().mask, GLbitfield(GL_STENCIL_BUFFER_BIT));
            EXPECT_NE(ReadPixel(3, 3), (RGBA{ 255, 0, 0, 255 }));
            fb.Activate(GfxFramebufferGLES::kBackBuffer, false);
            continue;
        }
        // The caller's colour has to be in the last clear, whether or not a load clear came before
        // it.
        EXPECT_EQ(s_Clears.back().color, (std::array<float, 4>{ 1.0f, 0.0f, 0.0f, 1.0f }));
        EXPECT_EQ(ReadPixel(3, 3), (RGBA{ 255, 0, 0, 255 }));
        // Back to the back buffer so the next round activates afresh.
        fb.Activate(GfxFramebufferGLES::kBackBuffer, false);
    }
    Destroy(color);
    Destroy(depth);
}

// A don't-care store action takes effect when the target is left: activating the next one issues
// the invalidate while the old framebuffer can still be addressed.
TEST_F(FrameBufferGLESTest, ADontCareStoreInvalidatesWhenTheNextTargetIsActivated)
{
    RenderSurfaceBase* first = MakeColorTexture(8, 8);
    RenderSurfaceBase* depth = MakeDepthBuffer(8, 8);
    RenderSurfaceBase* second = MakeColorTexture(8, 8);
    GfxFramebufferGLES& fb = Framebuffer();
    fb.Activate(ColorSetup(first, depth));
    fb.Prepare();

    // Not part of the pending setup: kept.
    RenderSurfaceHandle other(second);
    // The second surface is not an attachment of the current setup, so discarding it must not
    // change its store action. The empty handle after it has to be accepted quietly.
    m_Device->DiscardContents(other);
    EXPECT_EQ(second->storeAction, kGfxRTStoreActionStore);
    RenderSurfaceHandle none;
    m_Device->DiscardContents(none);

    RenderSurfaceHandle handle(first);
    // Marks the store action alone. The load action stays at load, so binding the surface again
    // would not clear it.
    m_Device->DiscardContents(handle);
    EXPECT_EQ(first->storeAction, kGfxRTStoreActionDontCare);
    EXPECT_EQ(first->loadAction, kGfxRTLoadActionLoad);
    depth->storeAction = kGfxRTStoreActionDontCare;
    s_Invalidates.clear();
    fb.Activate(ColorSetup(second));
    ASSERT_EQ(s_Invalidates.size(), 1u);
    // One call names all three attachments. The depth buffer is one packed renderbuffer, but depth
    // and stencil are listed separately.
    EXPECT_EQ(s_Invalidates[0], (std::vector<GLenum>{ GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT }));
    EXPECT_EQ(first->storeAction, kGfxRTStoreActionStore) << "a store action is used once";
    EXPECT_EQ(depth->storeAction, kGfxRTStoreActionStore);

    // Nothing marked: nothing invalidated.
    fb.Prepare();
    s_Invalidates.clear();
    // Leaves a target whose store action was not touched; the marks on the first target were
    // already used up, so no invalidate may follow.
    fb.Activate(ColorSetup(first));
    EXPECT_TRUE(s_Invalidates.empty());
    fb.Activate(GfxFramebufferGLES::kBackBuffer, false);
    Destroy(first);
    Destroy(second);
    Destroy(depth);
}

TEST_F(FrameBufferGLESTest, DepthAndStencilOfTheBackBufferAreDiscardedOnlyWhileItIsBound)
{
    MakeShellBackBuffer(8, 8);
    GfxFramebufferGLES& fb = Framebuffer();
    fb.Activate(GfxFramebufferGLES::kBackBuffer, true);
    fb.Prepare();
    s_Invalidates.clear();
    // The first argument limits the call to the time the back buffer is bound, the second splits
    // it in two. With (true, false) there is one invalidate for depth and stencil together; with
    // (true, true) there are two, stencil before depth.
    fb.TryInvalidateDepthStencilBuffer(true, false);
    ASSERT_EQ(s_Invalidates.size(), 1u);
    EXPECT_EQ(s_Invalidates[0], (std::vector<GLenum>{ GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT }));
    s_Invalidates.clear();
    fb.TryInvalidateDepthStencilBuffer(true, true);
    EXPECT_EQ(s_Invalidates, (std::vector<std::vector<GLenum>>{ { GL_STENCIL_ATTACHMENT }, { GL_DEPTH_ATTACHMENT } }))
        << "stencil separately goes first";

    RenderSurfaceBase* color = MakeColorTexture(8, 8);
    fb.Activate(ColorSetup(color));
    fb.Prepare();
    s_Invalidates.clear();
    fb.TryInvalidateDepthStencilBuffer(true, false);
    EXPECT_TRUE(s_Invalidates.empty()) << "a render texture is bound";
    // With the limit off, the same bound render texture is now invalidated, where the call before
    // it did nothing.
    fb.TryInvalidateDepthStencilBuffer(false, false);
    EXPECT_EQ(s_Invalidates.size(), 1u) << "after a stereo eye any bound target";
    Destroy(color);
}

// Destroying a surface that is still the render target must leave neither a GL framebuffer nor a
// pointer that refers to it.
TEST_F(FrameBufferGLESTest, DestroyingTheActiveRenderTextureFallsBackToTheBackBuffer)
{
    MakeShellBackBuffer(8, 8);
    GfxFramebufferGLES& fb = Framebuffer();
    RenderSurfaceBase* color = MakeColorTexture(8, 8);
    RenderSurfaceBase* depth = MakeDepthBuffer(8, 8);
    fb.Activate(ColorSetup(color, depth));
    fb.Prepare();
    // Two framebuffers contain the texture: the bound one with depth, and a colour-only one from
    // the next lookup. Both have to disappear, hence the cached count minus 2 below.
    const gl::Handle used = fb.GetCurrentFramebufferName();
    // Another framebuffer that uses the texture goes as well.
    const gl::Handle alone = fb.GetFramebufferNameFromColorAttachment(color);
    ASSERT_TRUE(glIsFramebuffer(used.name));
    ASSERT_TRUE(glIsFramebuffer(alone.name));
    const size_t cached = fb.GetCachedFramebufferCount();

    LogCapture log;
    Destroy(color);
    EXPECT_EQ(log.Count("RenderTexture warning: Destroying active render texture. Switching to main context."), 1u)
        << log.Text();
    EXPECT_FALSE(glIsFramebuffer(used.name));
    EXPECT_FALSE(glIsFramebuffer(alone.name));
    EXPECT_EQ(fb.GetCachedFramebufferCount(), cached - 2);
    EXPECT_EQ(fb.GetPendingSetup().color[0], fb.GetBackBufferColorSurface());
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0).object, fb.GetBackBufferColorSurface());
    // The back buffer is bound by the destruction itself, without a Prepare, so GL is not left
    // with a deleted framebuffer as its target.
    EXPECT_EQ(Api().GetFramebufferBinding(gl::kDrawFramebuffer), m_ShellFramebuffer);

    // Destroying a surface that is not bound says nothing.
    log.Clear();
    // The depth buffer was part of the same setup, but the fallback has already replaced that
    // setup, so this time there is nothing to warn about.
    Destroy(depth);
    EXPECT_FALSE(log.Contains("Destroying active render texture"));
}

// Framebuffer objects are not shared between GL contexts, unlike textures and renderbuffers. Those
// of another context must wait until that context is current before they can be deleted.
TEST_F(FrameBufferGLESTest, AnotherContextsFramebuffersForADestroyedSurfaceGoWhenItIsNextCurrent)
{
    // Joining the shell context's share group makes the device's textures usable in both contexts;
    // each keeps its own framebuffer names.
    std::unique_ptr<eagl::EAGLContext> other(
        eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3, s_ShellContext->GetSharegroup()));
    ASSERT_NE(other, nullptr);
    RenderSurfaceBase* color = MakeColorTexture(8, 8);
    GfxFramebufferGLES& engine = Framebuffer();
    engine.Activate(ColorSetup(color));
    engine.Prepare();
    const gl::Handle engineFramebuffer = engine.GetCurrentFramebufferName();

    // GL is switched first and the device told second. The device does its GL work for the new
    // context inside SetActiveContext, so the context has to be current by then.
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(other.get()));
    m_Device->SetActiveContext(other.get());
    GfxFramebufferGLES& plugin = Framebuffer();
    ASSERT_NE(&plugin, &engine);
    EXPECT_EQ(m_Device->GetBackBufferColorSurface(), plugin.GetBackBufferColorSurface());
    // Destroyed while the engine's context is not current. Its cached framebuffer cannot be
    // deleted from here, so its pending setup is merely marked invalid and its surface pointer
    // cleared.
    Destroy(color);
    EXPECT_FALSE(engine.IsPendingValid());
    EXPECT_EQ(engine.GetPendingSetup().color[0], nullptr) << "no pointer to the dead surface is kept";

    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(s_ShellContext.get()));
    EXPECT_TRUE(glIsFramebuffer(engineFramebuffer.name)) << "deleted only once its context is current";
    // Coming back is when the postponed deletion runs and the invalid pending setup is replaced by
    // the back buffer. The lines before it show that the framebuffer was still there until this
    // call.
    m_Device->SetActiveContext(reinterpret_cast<void*>(GfxContextGLES::kEngineContext));
    EXPECT_FALSE(glIsFramebuffer(engineFramebuffer.name));
    EXPECT_EQ(&Framebuffer(), &engine);
    EXPECT_TRUE(engine.IsPendingValid());
    EXPECT_EQ(engine.GetPendingSetup().color[0], engine.GetBackBufferColorSurface());
    EXPECT_EQ(m_Device->GetBackBufferColorSurface(), engine.GetBackBufferColorSurface());
}

TEST_F(FrameBufferGLESTest, ViewportAndScissorReachGLAtTheBindAndOnlyWhenTheyChange)
{
    RenderSurfaceBase* color = MakeColorTexture(20, 10);
    GfxFramebufferGLES& fb = Framebuffer();
    fb.Activate(ColorSetup(color));
    s_Viewports = 0;
    // With a target change pending, the rectangle is stored and sent by Prepare, so it takes
    // effect together with the target it was meant for.
    fb.SetViewport(RectT<int>(1, 1, 5, 5));
    EXPECT_EQ(s_Viewports, 0) << "a change is pending";
    fb.Prepare();
    EXPECT_EQ(s_Viewports, 1);
    EXPECT_EQ(Get(GL_VIEWPORT), 1);
    // The same rectangle again causes no GL call. The next one differs and no change is pending,
    // so it goes out at once and the count becomes 2.
    fb.SetViewport(RectT<int>(1, 1, 5, 5));
    EXPECT_EQ(s_Viewports, 1);
    fb.SetViewport(RectT<int>(0, 0, 20, 10));
    EXPECT_EQ(s_Viewports, 2);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], 20);

    // Switching away and back without drawing binds nothing new.
    const gl::Handle bound = Api().GetFramebufferBinding(gl::kDrawFramebuffer);
    // Two activations without a bind between them cancel out: the GL binding does not move.
    fb.Activate(GfxFramebufferGLES::kBackBuffer, false);
    fb.Activate(ColorSetup(color));
    EXPECT_EQ(Api().GetFramebufferBinding(gl::kDrawFramebuffer), bound);
    fb.Activate(GfxFramebufferGLES::kBackBuffer, false);
    Destroy(color);
}

TEST_F(FrameBufferGLESTest, CubeFacesAndMipLevelsAreAttachedAsAsked)
{
    RenderSurfaceBase* cube = MakeColorTexture(8, 8, kRTFormatARGB32, kSurfaceCreateMipmap, kTexDimCUBE);
    RenderSurfaceBase* flat = MakeColorTexture(8, 8, kRTFormatARGB32, kSurfaceCreateMipmap);
    // The record behind the texture id holds the level count that the attachment code goes by. The
    // test lowers it to make a requested level too high without changing the GL texture.
    GLESTexture* record = gles::QueryTexture(flat->textureID);
    ASSERT_NE(record, nullptr);
    // Two levels known to the record: level 3 asks too much.
    record->mipCount = 2;
    struct Case
    {
        RenderSurfaceBase* surface;
        int face;
        int mip;
        GLint expectedFace;
        GLint expectedLevel;
    };
    // Out-of-range requests are clamped. Face 7 becomes 5, the negative Z face, and -3 becomes 0,
    // positive X; level 3 of a record with 2 levels becomes 1. Valid values such as face 2 at
    // level 1 go through unchanged. The face of the flat texture is not compared.
    const Case cases[] = {
        { cube, 7, 0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Z, 0 },
        { cube, 2, 1, GL_TEXTURE_CUBE_MAP_POSITIVE_Y, 1 },
        { cube, -3, 0, GL_TEXTURE_CUBE_MAP_POSITIVE_X, 0 },
        { flat, -1, 3, 0, 1 },
    };
    for (const Case& c : cases)
    {
        GfxRenderTargetSetup setup = ColorSetup(c.surface);
        setup.cubemapFace = c.face;
        setup.mipLevel = c.mip;
        Api().BindFramebuffer(gl::kDrawFramebuffer, Framebuffer().GetFramebufferName(setup));
        // Starts at -1, so a query that writes nothing cannot pass for level 0.
        GLint level = -1;
        glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                              GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
        EXPECT_EQ(level, c.expectedLevel) << c.face << " " << c.mip;
        if (c.surface == cube)
        {
            GLint face = 0;
            glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0,
                                                  GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
            EXPECT_EQ(face, c.expectedFace) << c.face;
        }
        EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    }
    // Slice -1 attaches the whole cube, layered.
    GfxRenderTargetSetup layered = ColorSetup(cube);
    layered.depthSlice = -1;
    Api().BindFramebuffer(gl::kDrawFramebuffer, Framebuffer().GetFramebufferName(layered));
    GLint isLayered = GL_FALSE;
    glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_LAYERED,
                                          &isLayered);
    EXPECT_EQ(isLayered, GL_TRUE);
    // Binds the default framebuffer before the cube is destroyed, so that the framebuffer in use
    // is not one that goes with it.
    Api().BindFramebuffer(gl::kDrawFramebuffer, Framebuffer().GetDefaultFBO());
    Destroy(cube);
    Destroy(flat);
}

TEST_F(FrameBufferGLESTest, AMultisampledBufferResolvesIntoATextureAndBadResolvesAreRefused)
{
    // Four samples and an empty TextureID: the surface is a multisampled renderbuffer, which
    // shaders cannot sample, so its contents have to be resolved into a texture.
    RenderSurfaceBase* msaa =
        m_Device->CreateRenderColorSurface(TextureID(), 16, 16, 4, 1, kTexDim2D, kRTFormatARGB32, 0).object;
    RenderSurfaceBase* resolved = MakeColorTexture(16, 16);
    RenderSurfaceBase* depth = MakeDepthBuffer(16, 16, 4);
    const RenderSurfaceGLES* buffer = static_cast<RenderSurfaceGLES*>(msaa);
    ASSERT_NE(buffer->buffer, 0u);
    EXPECT_EQ(buffer->samples, 4);
    GLint samples = 0;
    // Asks GL itself for the sample count, as the struct could record 4 while the storage was made
    // without multisampling.
    glBindRenderbuffer(GL_RENDERBUFFER, buffer->buffer);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    EXPECT_EQ(samples, 4);

    GfxFramebufferGLES& fb = Framebuffer();
    fb.Activate(ColorSetup(msaa, depth));
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    m_Device->ResolveColorSurface(RenderSurfaceHandle(msaa), RenderSurfaceHandle(resolved));
    // A multisampled framebuffer cannot be read with glReadPixels, so the resolved texture is made
    // the target and the green is read from there.
    fb.Activate(ColorSetup(resolved));
    fb.Prepare();
    EXPECT_EQ(ReadPixel(5, 9), (RGBA{ 0, 255, 0, 255 }));

    LogCapture log;
    // A depth surface as destination is refused with its own message. The two calls after it, one
    // with source and destination swapped and one with an empty destination, are refused with the
    // other message, which therefore counts 2.
    m_Device->ResolveColorSurface(RenderSurfaceHandle(msaa), RenderSurfaceHandle(depth));
    EXPECT_EQ(log.Count("RenderTexture: Resolving non-color surfaces."), 1u) << log.Text();
    m_Device->ResolveColorSurface(RenderSurfaceHandle(resolved), RenderSurfaceHandle(msaa));
    m_Device->ResolveColorSurface(RenderSurfaceHandle(msaa), RenderSurfaceHandle());
    EXPECT_EQ(log.Count("RenderTexture: Resolving NULL buffers."), 2u) << log.Text();
    EXPECT_EQ(ReadPixel(5, 9), (RGBA{ 0, 255, 0, 255 })) << "refused resolves change nothing";
    fb.Activate(GfxFramebufferGLES::kBackBuffer, false);
    Destroy(msaa);
    Destroy(resolved);
    Destroy(depth);
}

TEST_F(FrameBufferGLESTest, RenderTexturesGetTheirStorageAndSamplingAndDepthBuffersTheirRenderbuffer)
{
    RenderSurfaceBase* color = MakeColorTexture(12, 6, kRTFormatARGBHalf, kSurfaceCreateMipmap);
    const GLESTexture* record = gles::QueryTexture(color->textureID);
    ASSERT_NE(record, nullptr);
    EXPECT_NE(record->texture, 0u);
    EXPECT_EQ(record->format, kFormatRGBA16_SFloat);
    EXPECT_EQ(record->internalFormat, static_cast<GLenum>(GL_RGBA16F));
    EXPECT_EQ(record->width, 12);
    EXPECT_EQ(record->height, 6);
    // The full chain for 12 x 6 has the levels 12 x 6, 6 x 3, 3 x 1 and 1 x 1, which makes 4.
    EXPECT_EQ(record->mipCount, 4);
    Api().BindTexture(record->texture, GL_TEXTURE_2D);
    GLint wrap = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &wrap);
    // Render textures start out clamped to the edge, whereas GL's own default is to repeat.
    EXPECT_EQ(wrap, GL_CLAMP_TO_EDGE);

    RenderSurfaceBase* depth = MakeDepthBuffer(12, 6);
    const RenderSurfaceGLES* gles = static_cast<RenderSurfaceGLES*>(depth);
    EXPECT_EQ(gles->format, kFormatD24_UInt_S8_UInt);
    EXPECT_NE(gles->buffer, 0u);
    EXPECT_EQ(gles->stencilBuffer, 0u) << "packed depth-stencil needs no second buffer";
    EXPECT_TRUE(glIsRenderbuffer(gles->buffer));
    EXPECT_EQ(m_Device->RenderSurfaceStructMemorySize(true), 56u);

    // A shadow map compares.
    RenderSurfaceBase* shadow = m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D,
                                                                   kDepthFormatMin24bits_Stencil, kSurfaceCreateShadowmap).object;
    const GLESTexture* shadowRecord = gles::QueryTexture(shadow->textureID);
    ASSERT_NE(shadowRecord, nullptr);
    Api().BindTexture(shadowRecord->texture, GL_TEXTURE_2D);
    GLint compare = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, &compare);
    // In this mode sampling returns the result of a comparison with a reference value, not the
    // stored depth, which is what shadow samplers need.
    EXPECT_EQ(compare, GL_COMPARE_REF_TO_TEXTURE);
    // The shadow map has to work as an attachment too: half-float colour and the depth texture
    // together must form a complete framebuffer.
    Framebuffer().Activate(ColorSetup(color, shadow));
    Framebuffer().Prepare();
    EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
    Destroy(color);
    Destroy(depth);
    Destroy(shadow);
}

// An alias has its own struct and texture id but shares the GL texture and the reference count, so
// the texture lives until the last of them is destroyed.
TEST_F(FrameBufferGLESTest, AnAliasSharesTheTextureAndTheLastReferenceFreesIt)
{
    RenderSurfaceBase* color = MakeColorTexture(8, 8);
    RenderSurfaceBase* alias = m_Device->AliasRenderSurface(m_Device->CreateTextureID(), color);
    const RenderSurfaceGLES* original = static_cast<RenderSurfaceGLES*>(color);
    const RenderSurfaceGLES* copy = static_cast<RenderSurfaceGLES*>(alias);
    // Compares the pointers: both surfaces must point to the same counter, not to two that happen
    // to hold equal values.
    EXPECT_EQ(copy->refCount, original->refCount);
    EXPECT_EQ(original->refCount->load(), 2);
    const GLESTexture* record = gles::QueryTexture(alias->textureID);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture, gles::QueryTexture(color->textureID)->texture);
    // Kept because Destroy clears the alias pointer, and the lookup afterwards needs the id.
    const TextureID aliasID = alias->textureID;
    Destroy(alias);
    // The alias's record is gone although the texture lives on. The count is down to 1, and the
    // original id still finds its own record.
    EXPECT_EQ(gles::QueryTexture(aliasID), nullptr);
    EXPECT_EQ(original->refCount->load(), 1);
    EXPECT_NE(gles::QueryTexture(color->textureID), nullptr);
    Destroy(color);
}

TEST_F(FrameBufferGLESTest, SettingTheSameTargetsAgainDoesNothingUnlessBoundAtOnce)
{
    RenderSurfaceBase* color = MakeColorTexture(8, 8);
    GfxRenderTargetSetup setup = ColorSetup(color);
    // The counter runs over the device's lifetime, so the checks are relative to its value here.
    const uint64_t before = m_Device->GetFrameStats().m_Client.renderTextureChanges;
    m_Device->SetRenderTargets(setup);
    // The same setup again is dropped before it is counted. The change is still pending at this
    // point, so the comparison is with the requested target, not with the one bound in GL.
    m_Device->SetRenderTargets(setup);
    EXPECT_EQ(m_Device->GetFrameStats().m_Client.renderTextureChanges, before + 1);
    EXPECT_TRUE(Framebuffer().IsChangePending());
    EXPECT_EQ(m_Device->GetActiveRenderTargetCount(), 1);
    EXPECT_EQ(m_Device->GetActiveRenderColorSurface(0).object, color);

    // This flag asks for an immediate bind. The call is then carried out although the targets are
    // the same: it counts as a second change and leaves nothing pending.
    setup.flags = 0x10;
    m_Device->SetRenderTargets(setup);
    EXPECT_EQ(m_Device->GetFrameStats().m_Client.renderTextureChanges, before + 2);
    EXPECT_FALSE(Framebuffer().IsChangePending()) << "bind now";
    EXPECT_EQ(Api().GetFramebufferBinding(gl::kDrawFramebuffer), Framebuffer().GetFramebufferNameFromColorAttachment(color));
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
    Destroy(color);
}
} // namespace

namespace
{
TEST_F(FrameBufferGLESTest, BackBufferSurfacesGetTheirOwnFramebufferObject)
{
    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(TextureID(), 8, 4, 1, 1, kTexDim2D, kRTFormatARGB32, 0).object;
    RenderSurfaceBase* depth = MakeDepthBuffer(8, 4);
    // Given plain renderbuffer surfaces instead of a ready framebuffer, the device has to build a
    // framebuffer object around them and use it as the default. Surfaceless EGL offers no
    // framebuffer 0 to draw into.
    m_Device->SetBackBufferColorDepthSurface(color, depth);
    GfxFramebufferGLES& fb = Framebuffer();
    const gl::Handle framebuffer = fb.GetDefaultFBO();
    EXPECT_NE(framebuffer.name, 0u);
    EXPECT_TRUE(glIsFramebuffer(framebuffer.name));
    EXPECT_EQ(fb.GetBackBufferColorSurface()->buffer, static_cast<RenderSurfaceGLES*>(color)->buffer);
    EXPECT_EQ(m_Device->GetBackBufferColorSurface(), fb.GetBackBufferColorSurface());
    EXPECT_TRUE(m_Device->GetBackBufferColorSurface()->backBuffer);
    EXPECT_EQ(m_Device->GetBackBufferColorSurface()->width, 8);

    fb.Activate(GfxFramebufferGLES::kBackBuffer, true);
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(Api().GetFramebufferBinding(gl::kDrawFramebuffer), framebuffer);
    EXPECT_EQ(ReadPixel(7, 3), (RGBA{ 0, 0, 255, 255 }));
    // The back buffer was activated with don't-care loading, so a load clear was due. The colour
    // clear covers the whole 8 x 4 target and takes its place, and its mask holds colour alone:
    // depth and stencil are not cleared along with it.
    EXPECT_EQ(s_Clears.size(), 1u) << "the full clear replaced the load clear";
    EXPECT_EQ(s_Clears.back().mask, static_cast<GLbitfield>(GL_COLOR_BUFFER_BIT));
}

TEST_F(FrameBufferGLESTest, ATextureMadeOutsideTheEngineGetsATextureID)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // Zero is no texture name in GL, so the result is an invalid id rather than a record for
    // nothing.
    const TextureID none = gles::TextureIDFromSurface(nullptr, 0);
    EXPECT_FALSE(none.IsValid());
    // With no surface to describe the texture, the new record gets defaults: a 2D target, RGBA8
    // and a width of 1.
    const TextureID id = gles::TextureIDFromSurface(nullptr, texture);
    ASSERT_TRUE(id.IsValid());
    const GLESTexture* record = gles::QueryTexture(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->texture, texture);
    EXPECT_EQ(record->target, static_cast<GLenum>(GL_TEXTURE_2D));
    EXPECT_EQ(record->format, kFormatRGBA8_UNorm);
    EXPECT_EQ(record->width, 1);

    // The shell made the surface's texture again: same id, new name and size.
    GLuint remade = 0;
    glGenTextures(1, &remade);
    // Describes the remade texture under the id from before, which the call has to keep and not
    // replace by a new one.
    RenderSurfaceGLES surface = {};
    surface.textureID = id;
    surface.width = 64;
    surface.height = 32;
    surface.format = kFormatBGRA8_UNorm;
    EXPECT_EQ(gles::TextureIDFromSurface(&surface, remade), id) << "a surface keeps its own";
    // The record is updated in place: the pointer fetched earlier stays valid and shows the new
    // name, size and format through the checks below.
    EXPECT_EQ(gles::QueryTexture(id), record);
    EXPECT_EQ(record->texture, remade);
    EXPECT_EQ(record->width, 64);
    EXPECT_EQ(record->height, 32);
    EXPECT_EQ(record->format, kFormatBGRA8_UNorm);
    // Removes the record for the id. The GL names were generated by the test, so it deletes them
    // itself; glDeleteTextures ignores names that no longer exist.
    gles::EraseTexture(id);
    glDeleteTextures(1, &texture);
    glDeleteTextures(1, &remade);
}

TEST_F(FrameBufferGLESTest, ABackBufferActivatedBeforeTheShellsNewFramebufferBindsTheNewOne)
{
    GfxFramebufferGLES& fb = Framebuffer();
    fb.Activate(GfxFramebufferGLES::kBackBuffer, false);
    // Binds the old default framebuffer, so the device considers the back buffer current before
    // the shell replaces it.
    fb.Prepare();
    MakeShellBackBuffer(4, 4);
    // Nothing was activated again, yet the pending name has moved on to the new framebuffer and a
    // change is noted. Otherwise the next Prepare would see the back buffer as already bound and
    // keep drawing into the old one.
    EXPECT_EQ(fb.GetPendingFramebufferName(), m_ShellFramebuffer);
    EXPECT_TRUE(fb.IsChangePending());
    fb.Prepare();
    EXPECT_EQ(Api().GetFramebufferBinding(gl::kDrawFramebuffer), m_ShellFramebuffer);
    EXPECT_EQ(fb.GetCurrentFramebufferName(), m_ShellFramebuffer);
}

TEST_F(FrameBufferGLESTest, ARenderbufferSurfaceDestroyedInAnotherContextLeavesNoFramebufferBehind)
{
    std::unique_ptr<eagl::EAGLContext> other(
        eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3, s_ShellContext->GetSharegroup()));
    ASSERT_NE(other, nullptr);
    RenderSurfaceBase* color =
        m_Device->CreateRenderColorSurface(TextureID(), 8, 8, 1, 1, kTexDim2D, kRTFormatARGB32, 0).object;
    RenderSurfaceBase* depth = MakeDepthBuffer(8, 8);
    GfxFramebufferGLES& engine = Framebuffer();
    // Three cached framebuffers of the engine's context: two contain the depth buffer, one does
    // not. The surfaces are renderbuffers without a texture id, so they cannot be matched by
    // texture.
    const gl::Handle withBoth = engine.GetFramebufferName(ColorSetup(color, depth));
    const gl::Handle depthOnly = engine.GetFramebufferNameFromDepthAttachment(depth);
    const gl::Handle colorOnly = engine.GetFramebufferNameFromColorAttachment(color);

    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(other.get()));
    m_Device->SetActiveContext(other.get());
    // Destroyed while the other context is current, so the engine's two framebuffers with this
    // buffer can go at the earliest when its context is active again.
    Destroy(depth);
    ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(s_ShellContext.get()));
    m_Device->SetActiveContext(reinterpret_cast<void*>(GfxContextGLES::kEngineContext));
    EXPECT_FALSE(glIsFramebuffer(withBoth.name));
    EXPECT_FALSE(glIsFramebuffer(depthOnly.name));
    EXPECT_TRUE(glIsFramebuffer(colorOnly.name)) << "framebuffers without the surface stay";
    // The untouched framebuffer must still be in the cache too: the lookup returns the same handle
    // instead of making another.
    EXPECT_EQ(engine.GetFramebufferNameFromColorAttachment(color), colorOnly);
    Destroy(color);
}
} // namespace

namespace
{
// These recorders are installed by the single tests that need them, not by SetUp. The slots belong
// to the device, which TearDown deletes, so they need not be put back.
std::vector<GLbitfield> s_Barriers;
decltype(ApiGLES::glMemoryBarrier) s_MemoryBarrier = nullptr;
void GL_APIENTRY RecordMemoryBarrier(GLbitfield bits)
{
    s_Barriers.push_back(bits);
    s_MemoryBarrier(bits);
}
std::vector<GLbitfield> s_Blits;
decltype(ApiGLES::glBlitFramebuffer) s_BlitFramebuffer = nullptr;
// Keeps the mask alone, since the test asks which buffers were copied and not where.
void GL_APIENTRY RecordBlit(GLint x0, GLint y0, GLint x1, GLint y1, GLint u0, GLint v0, GLint u1, GLint v1, GLbitfield mask,
                            GLenum filter)
{
    s_Blits.push_back(mask);
    s_BlitFramebuffer(x0, y0, x1, y1, u0, v0, u1, v1, mask, filter);
}

// Shader writes to a texture are not ordered against later framebuffer work unless a memory
// barrier stands between them. The resolve must issue one when it is needed, and none otherwise.
TEST_F(FrameBufferGLESTest, AResolveIntoATextureShadersWroteWaitsForTheirWrites)
{
    ComputeGLES* compute = GetComputeGLES();
    ASSERT_NE(compute, nullptr);
    s_Barriers.clear();
    s_MemoryBarrier = Api().glMemoryBarrier;
    Api().glMemoryBarrier = &RecordMemoryBarrier;
    RenderSurfaceBase* msaa =
        m_Device->CreateRenderColorSurface(TextureID(), 8, 8, 4, 1, kTexDim2D, kRTFormatARGB32, 0).object;
    RenderSurfaceBase* resolved = MakeColorTexture(8, 8);
    Framebuffer().Activate(ColorSetup(msaa));
    m_Device->ResolveColorSurface(RenderSurfaceHandle(msaa), RenderSurfaceHandle(resolved));
    EXPECT_TRUE(s_Barriers.empty()) << "no shader wrote the texture";
    // Marks the texture as written by a shader at the current compute time, without running one.
    // The resolve finds the mark in the texture's record.
    gles::QueryTexture(resolved->textureID)->writeTime = compute->WriteTime();
    m_Device->ResolveColorSurface(RenderSurfaceHandle(msaa), RenderSurfaceHandle(resolved));
    // The barrier bit names the access that follows: the resolve reaches the texture through a
    // framebuffer, not by sampling it.
    EXPECT_EQ(s_Barriers, std::vector<GLbitfield>{ GL_FRAMEBUFFER_BARRIER_BIT });
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
    Destroy(msaa);
    Destroy(resolved);
}

TEST_F(FrameBufferGLESTest, DepthIsBlittedIntoADepthTextureAndTheTargetStaysBound)
{
    s_Blits.clear();
    s_BlitFramebuffer = Api().glBlitFramebuffer;
    Api().glBlitFramebuffer = &RecordBlit;
    RenderSurfaceBase* color = MakeColorTexture(8, 8);
    RenderSurfaceBase* depth = MakeDepthBuffer(8, 8);
    RenderSurfaceBase* texture = m_Device->CreateRenderDepthSurface(m_Device->CreateTextureID(), 8, 8, 1, 1, kTexDim2D,
                                                                    kDepthFormatMin24bits_Stencil, 0).object;
    Framebuffer().Activate(ColorSetup(color, depth));
    m_Device->ResolveDepthIntoTexture(RenderSurfaceHandle(depth), RenderSurfaceHandle(texture));
    // Both surfaces have stencil as well, but depth alone is copied.
    EXPECT_EQ(s_Blits, std::vector<GLbitfield>{ GL_DEPTH_BUFFER_BIT });
    // The blit binds framebuffers of its own, so the previous target has to be bound again, or the
    // next draw would land in the depth texture.
    EXPECT_EQ(Api().GetFramebufferBinding(gl::kDrawFramebuffer), Framebuffer().GetCurrentFramebufferName());
    EXPECT_EQ(Framebuffer().GetCurrentSetup().depth, depth);
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
    Destroy(color);
    Destroy(depth);
    Destroy(texture);
}

TEST_F(FrameBufferGLESTest, TheBlitQuadIsMadeOnceAndDroppedWithTheCache)
{
    GfxFramebufferGLES& fb = Framebuffer();
    // Made at the first request and kept; the second request below must return the same program.
    const GLuint program = fb.BlitQuad().program;
    EXPECT_NE(program, 0u);
    EXPECT_TRUE(glIsProgram(program));
    EXPECT_EQ(fb.BlitQuad().program, program);
    // Drops the whole cache, and the quad's GL objects with it, so the program name is no longer
    // valid afterwards.
    fb.Invalidate();
    EXPECT_EQ(fb.GetCachedFramebufferCount(), 0u);
    EXPECT_FALSE(glIsProgram(program));
}
// The lower levels can be generated only after drawing into level 0 has ended, so the surface
// waits in a list from its bind until another target is bound.
TEST_F(FrameBufferGLESTest, AutomaticMipmapsAreMadeWhenTheTargetIsLeftUnlessItDiesFirst)
{
    RenderSurfaceBase* color =
        MakeColorTexture(8, 8, kRTFormatARGB32, kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips);
    GfxFramebufferGLES& fb = Framebuffer();
    fb.Activate(ColorSetup(color));
    // The clear binds the pending target, which puts the surface on the list, and gives level 0
    // the colour looked for further down.
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    EXPECT_EQ(m_Device->GetPendingMipGenCount(), 1u) << "queued while it is bound";
    fb.Activate(GfxFramebufferGLES::kBackBuffer, false);
    fb.Prepare();
    EXPECT_EQ(m_Device->GetPendingMipGenCount(), 0u);
    // Level 2 (2 x 2) holds what level 0 was cleared to.
    GfxRenderTargetSetup level2 = ColorSetup(color);
    // Binding level 2 as a target is how its contents can be read: the sizes go 8, 4, 2, so (1, 1)
    // is the far corner of that level.
    level2.mipLevel = 2;
    fb.Activate(level2);
    fb.Prepare();
    EXPECT_EQ(ReadPixel(1, 1), (RGBA{ 0, 255, 0, 255 }));

    // Queued again by that bind; destroying it takes it off the list.
    EXPECT_EQ(m_Device->GetPendingMipGenCount(), 1u);
    fb.Activate(GfxFramebufferGLES::kBackBuffer, false);
    // Destroyed while still on the list. The Prepare at the end would generate mipmaps for a dead
    // surface if the entry stayed.
    Destroy(color);
    EXPECT_EQ(m_Device->GetPendingMipGenCount(), 0u);
    fb.Prepare();
}

// glClear obeys the colour, depth and stencil write masks, so the device has to open them for a
// clear. The test makes sure that the caller's closed masks come back when the same state objects
// are set afterwards.
TEST_F(FrameBufferGLESTest, AClearLeavesItsWriteMasksInTheStateObjectsSoTheNextStatesCloseThem)
{
    MakeShellBackBuffer(8, 8);
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
    GfxBlendState blend = {};
    for (GfxBlendState::RenderTarget& target : blend.renderTargets)
    {
        target.writeMask = 8; // red only
        target.srcBlend = target.srcBlendAlpha = 1;
    }
    const DeviceBlendState* redOnly = m_Device->CreateBlendState(blend);
    const DeviceDepthState* noDepthWrite = m_Device->CreateDepthState(GfxDepthState{ 0, 4 });
    GfxStencilState stencil = {};
    // The write mask keeps the zero of the initialiser, which is what closes stencil writes; the
    // functions are set so that the state is otherwise valid.
    stencil.readMask = 255;
    stencil.stencilFuncFront = stencil.stencilFuncBack = 8;
    const DeviceStencilState* noStencilWrite = m_Device->CreateStencilState(stencil);
    auto setStates = [&] {
        m_Device->SetBlendState(redOnly);
        m_Device->SetDepthState(noDepthWrite);
        m_Device->SetStencilState(noStencilWrite, 3);
    };
    auto expectClosed = [](const char* when) {
        GLboolean color[4] = {};
        glGetBooleanv(GL_COLOR_WRITEMASK, color);
        EXPECT_EQ(std::vector<GLboolean>(color, color + 4), (std::vector<GLboolean>{ GL_TRUE, GL_FALSE, GL_FALSE, GL_FALSE }))
            << when;
        GLboolean depth = GL_TRUE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &depth);
        EXPECT_EQ(depth, GL_FALSE) << when;
        // GL may report mask bits beyond the 8 that the buffer has, so the low byte alone is
        // compared.
        EXPECT_EQ(Get(GL_STENCIL_WRITEMASK) & 0xFF, 0) << when;
    };
    setStates();
    expectClosed("before the clear");

    // The red-only mask would let through just the red channel, which is 0 in this blue; reading
    // back blue shows that the other channels were open during the clear.
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 0.5f, 7);
    EXPECT_EQ(ReadPixel(3, 3), (RGBA{ 0, 0, 255, 255 })) << "every channel cleared";
    EXPECT_EQ(Get(GL_STENCIL_REF), 3) << "the reference stays";
    // The same objects again must reach GL: the clear's variants are current.
    setStates();
    // If the device compared the state objects with the last ones the caller set, it would skip
    // this call as redundant and the masks would stay open.
    expectClosed("after the clear");
}

TEST_F(FrameBufferGLESTest, AFrameThatDrawsNothingClearsItsBackBufferBeforeItEnds)
{
    MakeShellBackBuffer(8, 8);
    // What an earlier frame left behind.
    Api().BindFramebuffer(gl::kDrawFramebuffer, m_ShellFramebuffer);
    // Plain GL calls, so neither the clear nor its colour enters the records. Red with zero alpha
    // differs from the expected opaque black in two channels.
    glClearColor(1.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    m_Device->BeginFrame();
    // The player makes the back buffer active again before the frame ends:
    // the activation moves the surface's don't-care load into the binding.
    SetActiveRenderTexture(nullptr, 0, -1, 0, 0);
    EXPECT_EQ(Framebuffer().GetBackBufferColorSurface()->loadAction, kGfxRTLoadActionDontCare);
    s_Clears.clear();
    s_Invalidates.clear();
    // Nothing was drawn, so the pending back buffer is bound and cleared here; otherwise the red
    // would be shown again. Depth and stencil are invalidated after that, as they are not needed
    // past the frame.
    m_Device->EndFrame();
    ASSERT_EQ(s_Clears.size(), 1u);
    EXPECT_EQ(s_Clears[0].color, (std::array<float, 4>{ 0.0f, 0.0f, 0.0f, 1.0f }));
    EXPECT_EQ(s_Invalidates, (std::vector<std::vector<GLenum>>{ { GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT } }));
    EXPECT_EQ(ReadPixel(3, 3), (RGBA{ 0, 0, 0, 255 }));

    // A frame that cleared its back buffer itself gets nothing more.
    m_Device->BeginFrame();
    m_Device->Clear(kGfxClearAll, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    // Emptied after the test's own clear, so what counts is whether EndFrame adds another.
    s_Clears.clear();
    m_Device->EndFrame();
    EXPECT_TRUE(s_Clears.empty());
    EXPECT_EQ(ReadPixel(3, 3), (RGBA{ 0, 255, 0, 255 }));

    // Nor does one that ends on a render texture it never bound.
    RenderSurfaceBase* color = MakeColorTexture(8, 8);
    color->loadAction = kGfxRTLoadActionDontCare;
    m_Device->BeginFrame();
    // Activated but not bound. EndFrame must not bind it just to carry out its don't-care load.
    Framebuffer().Activate(ColorSetup(color));
    s_Clears.clear();
    m_Device->EndFrame();
    EXPECT_TRUE(s_Clears.empty());
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, false);
    Destroy(color);
}

TEST_F(FrameBufferGLESTest, NamedSurfacesLabelTheirTextureOrRenderbufferAndThenTheirFramebuffer)
{
    ASSERT_TRUE(GetGraphicsCapsGLES().hasDebugLabel) << "llvmpipe has GL_EXT_debug_label";
    RenderSurfaceBase* color = MakeColorTexture(8, 8);
    RenderSurfaceBase* depth = MakeDepthBuffer(8, 8);
    m_Device->SetRenderSurfaceName(color, "Shadow pass");
    m_Device->SetRenderSurfaceName(depth, "Shadow pass");
    // Reads a label back from GL. The buffer is zeroed first, so an object without a label gives
    // an empty string.
    auto label = [&](GLenum kind, GLuint name) {
        char text[64] = {};
        Api().glGetObjectLabelEXT(kind, name, sizeof(text), nullptr, text);
        return std::string(text);
    };
    EXPECT_EQ(label(GL_TEXTURE, gles::QueryTexture(color->textureID)->texture), "Shadow pass");
    EXPECT_EQ(label(GL_RENDERBUFFER, static_cast<RenderSurfaceGLES*>(depth)->buffer), "Shadow pass");
    // Attachments that agree name the framebuffer made for them.
    EXPECT_EQ(label(GL_FRAMEBUFFER, Framebuffer().GetFramebufferName(ColorSetup(color, depth)).name), "Shadow pass");

    RenderSurfaceDesc desc = { 8, 8, 1, 1, 0 };
    RenderSurfaceGLES* dummy = gles::CreateDummySurface(true, desc);
    // A dummy has no GL object to label and the null surface has no name to keep; neither may
    // raise a GL error, which is checked right after.
    m_Device->SetRenderSurfaceName(dummy, "Never attached");
    m_Device->SetRenderSurfaceName(nullptr, "Nothing");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    // Destroy takes a reference to a base-class pointer, which a pointer of the derived type
    // cannot bind to, hence this variable.
    RenderSurfaceBase* dummyBase = dummy;
    Destroy(dummyBase);
    Destroy(color);
    Destroy(depth);
}

} // namespace
