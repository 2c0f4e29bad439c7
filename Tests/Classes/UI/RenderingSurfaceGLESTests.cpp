// The main display's OpenGL ES buffers on the real device (Mesa's llvmpipe):
// the shell's contexts made as the player makes them, the GL device created
// through the shell's context glue, and the buffers read back with GL's own
// queries.

#include "Classes/UI/RenderingSurfaceGLES.h"

#include "Classes/ShellContextGLES.h"
#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/UI/VorlaView.h"
#include "Classes/VorlaAppController.h"
#include "Classes/VorlaForwarding.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/UIKit/UIScreen.h"
#include "Runtime/Core/Modules/ICaptureScreenshot.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"

#include "Tests/Classes/ShellGLESDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Holds the texts of failed shell assertions for the running test. It sits at namespace scope
// because the handler that fills it captures nothing, so a test compares the whole vector to prove
// which assertions fired, or that none did.
std::vector<std::string> s_Assertions;

// Gives each test a complete shell with a GL device and takes it down again afterwards. The
// helpers query GL directly instead of trusting the display's record, so a test can compare the
// names and sizes the record claims with what the driver holds. They leave their own bindings
// behind: a test that cares about the current framebuffer has to bind it after calling them.
class ShellGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Cleared before the handler goes in, and the handler goes in before the shell is created,
        // so assertions raised during creation are recorded while those of an earlier test are
        // not.
        s_Assertions.clear();
        m_PreviousHandler = foundation::SetAssertionFailureHandler([](const char* text) { s_Assertions.push_back(text); });
        // A fatal failure inside Create returns from Create alone. The macro makes SetUp return as
        // well, so the device is not fetched from a half-built shell; TearDown still runs in that
        // case.
        ASSERT_NO_FATAL_FAILURE(m_Shell.Create());
        m_Device = m_Shell.Device();
    }
    void TearDown() override
    {
        // Tests register a capture object that lives on the test body's stack, and it is already
        // gone by now. The pointer is cleared before the shell is destroyed so that nothing on
        // that path can call through it.
        SetICaptureScreenshot(nullptr);
        // The player's order: the engine's display buffers, then the device while
        // the main display's context it renders with still exists, then the displays.
        m_Shell.Destroy();
        // Put back last, so an assertion raised while the shell is being destroyed still reaches
        // the recorder and not the previous handler.
        foundation::SetAssertionFailureHandler(m_PreviousHandler);
    }

    DisplayConnection& Main() { return *DisplayManager::Instance().mainDisplay(); }
    // Dereferences without a check, so it needs a main display that has its GLES surface. Tests
    // keep the returned reference across recreateSurface calls and expect the same record to show
    // the new names.
    VorlaDisplaySurfaceGLES& Record() { return *Main().surfaceGLES(); }
    ApiGLES& GL() { return *gGL; }

    // Binds the framebuffer for drawing, since the query is made on GL_DRAW_FRAMEBUFFER, and
    // leaves it bound. The initial -1 survives when GL rejects the query, and it equals neither an
    // object name nor GL_NONE, so a failed query cannot pass for a result.
    GLint Attachment(uint32_t framebuffer, GLenum attachment, GLenum what)
    {
        GLint value = -1;
        VorlaBindFramebuffer(0, framebuffer);
        GL().glGetFramebufferAttachmentParameteriv(GL_DRAW_FRAMEBUFFER, attachment, what, &value);
        return value;
    }
    // Leaves renderbuffer 0 bound instead of restoring the earlier binding. As in Attachment, -1
    // means that the query wrote nothing.
    GLint Renderbuffer(uint32_t name, GLenum what)
    {
        GLint value = -1;
        GL().glBindRenderbuffer(GL_RENDERBUFFER, name);
        GL().glGetRenderbufferParameteriv(GL_RENDERBUFFER, what, &value);
        GL().glBindRenderbuffer(GL_RENDERBUFFER, 0);
        return value;
    }
    GLenum Status(uint32_t framebuffer)
    {
        VorlaBindFramebuffer(0, framebuffer);
        return GL().glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER);
    }
    // Gives a buffer a known solid colour. Tests clear two buffers to different colours and then
    // look at which colour arrives, which tells whether a resolve or a blit really took place.
    void ClearFramebuffer(uint32_t framebuffer, float r, float g, float b, float a)
    {
        VorlaBindFramebuffer(0, framebuffer);
        GL().glViewport(0, 0, 4096, 4096);
        GL().glClearColor(r, g, b, a);
        GL().glClear(GL_COLOR_BUFFER_BIT);
    }
    // Target 1 is the read binding and target 0 the draw binding, so reading a pixel back leaves
    // the draw framebuffer alone. glReadPixels counts y from the bottom row.
    std::vector<uint8_t> Pixel(uint32_t framebuffer, int x, int y)
    {
        std::vector<uint8_t> rgba(4, 0);
        VorlaBindFramebuffer(1, framebuffer);
        GL().glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return rgba;
    }
    // The fields are filled by position, so a change in their order in RenderingSurfaceParams has
    // to be followed here. Width and height of -1 ask for the screen's own size, and depthDisabled
    // is the seventh field.
    static RenderingSurfaceParams Params(int samples, int width, int height, int depthDisabled = 0)
    {
        return RenderingSurfaceParams{ samples, width, height, 0, 0, 0, depthDisabled, 0 };
    }

    ShellGLESDevice m_Shell;
    GfxDevice* m_Device = nullptr;
    foundation::AssertionFailureHandler m_PreviousHandler = nullptr;
};

// The main context is separate from the data context but shares its objects. The test checks that
// EAGL's current context and the device's state cache agree on it, then walks it through a release
// and an acquire of the thread.
TEST_F(ShellGLESTest, TheDeviceRendersWithTheMainDisplaysContextInTheDataContextsShareGroup)
{
    eagl::EAGLContext* main = VorlaGetMainScreenContextGLES();
    ASSERT_NE(main, nullptr);
    EXPECT_NE(main, VorlaGetDataContextEAGL());
    EXPECT_EQ(main->GetSharegroup(), VorlaGetDataContextEAGL()->GetSharegroup());
    EXPECT_EQ(main->GetAPI(), eagl::kEAGLRenderingAPIOpenGLES3);
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), main);
    EXPECT_EQ(GL().GetContext(), reinterpret_cast<gl::ContextHandle>(main));
    // The device's thread hand-over goes through the same context.
    m_Device->ReleaseThreadOwnership();
    // Releasing ownership has to leave this thread with no current context at all, because a
    // context should be current on one thread at a time and another thread may be about to take
    // it.
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), nullptr);
    m_Device->AcquireThreadOwnership();
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), main);
    // Starts as true so that the later EXPECT_FALSE proves HandleInvalidState wrote the flag: with
    // a valid context it reports success and no recreation.
    bool recreated = true;
    EXPECT_TRUE(ContextGLES::IsValid());
    EXPECT_TRUE(ContextGLES::HandleInvalidState(&recreated));
    EXPECT_FALSE(recreated);
}

TEST_F(ShellGLESTest, OpenGLES3SupportsEverythingAndTheDriverNamesItsExtensions)
{
    EXPECT_TRUE(_supportsMSAA);
    EXPECT_TRUE(_supportsDiscard);
    EXPECT_TRUE(_supportsPackedStencil);
    EXPECT_TRUE(VorlaHasRenderingAPIExtension("GL_EXT_discard_framebuffer"));
    EXPECT_TRUE(VorlaHasRenderingAPIExtension("GL_OES_packed_depth_stencil"));
    // This string is a prefix of GL_EXT_discard_framebuffer, which was found just before. A plain
    // substring search would accept it, so the check holds the lookup to whole extension names.
    EXPECT_FALSE(VorlaHasRenderingAPIExtension("GL_EXT_discard"));
    EXPECT_FALSE(VorlaHasRenderingAPIExtension("GL_APPLE_framebuffer_multisample"));

    // Zero is neither of the two accepted APIs. The recorder lets execution continue after the
    // assertion, so the test can compare its text and see that it fired exactly once.
    _renderingAPI = 0;
    InitRenderingGLES();
    EXPECT_EQ(s_Assertions, std::vector<std::string>{ "api == apiOpenGLES2 || api == apiOpenGLES3" });
}

// With no multisampling and no smaller render size the engine needs neither an MSAA nor a target
// framebuffer, so both stay 0 and the depth buffer hangs directly on the system framebuffer.
TEST_F(ShellGLESTest, ScreenSizedSurfaceIsTheLayersRenderbufferWithThePackedDepthBuffer)
{
    const SurfaceRebuild first = Main().recreateSurface(Params(0, -1, -1));
    EXPECT_TRUE(first.system && first.rendering && first.depth && first.engineBuffers);
    VorlaDisplaySurfaceGLES& s = Record();
    ASSERT_NE(s.systemFramebuffer, 0u);
    EXPECT_EQ(s.targetFramebuffer, 0u);
    EXPECT_EQ(s.targetColorTexture, 0u);
    EXPECT_EQ(s.msaaFramebuffer, 0u);
    EXPECT_EQ(s.colorFormat, static_cast<uint32_t>(GL_RGBA8));
    EXPECT_EQ(s.depthFormat, static_cast<uint32_t>(GL_DEPTH24_STENCIL8));
    EXPECT_TRUE(s.layer->isOpaque());
    EXPECT_FALSE(s.layer->drawableProperties().retainedBacking);

    EXPECT_EQ(Status(s.systemFramebuffer), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(Renderbuffer(s.systemColorRenderbuffer, GL_RENDERBUFFER_WIDTH), 1125);
    EXPECT_EQ(Renderbuffer(s.systemColorRenderbuffer, GL_RENDERBUFFER_HEIGHT), 2436);
    EXPECT_EQ(Renderbuffer(s.systemColorRenderbuffer, GL_RENDERBUFFER_INTERNAL_FORMAT), GL_RGBA8);
    EXPECT_EQ(Attachment(s.systemFramebuffer, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(s.systemColorRenderbuffer));
    // A packed depth and stencil buffer is one renderbuffer attached at two points, so the depth
    // and the stencil query must both return the same name.
    EXPECT_EQ(Attachment(s.systemFramebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(s.depthRenderbuffer));
    EXPECT_EQ(Attachment(s.systemFramebuffer, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(s.depthRenderbuffer));
    EXPECT_EQ(Renderbuffer(s.depthRenderbuffer, GL_RENDERBUFFER_WIDTH), 1125);

    // The same request again rebuilds nothing.
    const uint32_t framebuffer = s.systemFramebuffer, depth = s.depthRenderbuffer;
    // Identical parameters must leave all four rebuild flags false. Comparing the GL names as well
    // catches a rebuild that happened without being reported.
    const SurfaceRebuild second = Main().recreateSurface(Params(0, -1, -1));
    EXPECT_FALSE(second.system || second.rendering || second.depth || second.engineBuffers);
    EXPECT_EQ(s.systemFramebuffer, framebuffer);
    EXPECT_EQ(s.depthRenderbuffer, depth);
}

TEST_F(ShellGLESTest, DepthLessOrWithoutPackedStencil)
{
    // The fourth argument disables depth. GL then reports the attachment's type as GL_NONE; the
    // object type is asked for here because there is no object whose name could be compared.
    Main().recreateSurface(Params(0, -1, -1, 1));
    EXPECT_EQ(Record().depthRenderbuffer, 0u);
    EXPECT_EQ(Attachment(Record().systemFramebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);

    // Turning the capability off after the first build makes the next rebuild choose a depth-only
    // format. Only the depth part may change: the system and rendering surfaces are unaffected by
    // it and keep their objects.
    _supportsPackedStencil = false;
    const SurfaceRebuild rebuild = Main().recreateSurface(Params(0, -1, -1, 0));
    EXPECT_TRUE(rebuild.depth);
    EXPECT_FALSE(rebuild.system || rebuild.rendering);
    VorlaDisplaySurfaceGLES& s = Record();
    EXPECT_EQ(s.depthFormat, static_cast<uint32_t>(GL_DEPTH_COMPONENT24));
    EXPECT_EQ(Attachment(s.systemFramebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(s.depthRenderbuffer));
    // GL_DEPTH_COMPONENT24 has no stencil bits, so nothing may be attached at the stencil point,
    // and the framebuffer must still be complete without it.
    EXPECT_EQ(Attachment(s.systemFramebuffer, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE), GL_NONE);
    EXPECT_EQ(Status(s.systemFramebuffer), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
}

// What the capture reads at prepare-present: the frame bound for reading.
class RecordingCapture : public ICaptureScreenshot
{
public:
    bool IsCaptureScreenshotRequested() override { return pending; }
    void CaptureScreenshot() override
    {
        // Counted before the read, so a test can tell a capture that never ran (captures is 0)
        // from one that ran and failed to read (read is false).
        ++captures;
        read = VorlaReadBoundFramebuffer(rgba, width, height);
    }
    bool pending = true;
    int captures = 0;
    bool read = false;
    std::vector<uint8_t> rgba;
    int width = 0, height = 0;
};

// Three framebuffers are in play: the engine draws into the multisampled one, it resolves into the
// 375 x 812 target, and the system one keeps the screen's size. Depth belongs to the multisampled
// framebuffer and must have its 4 samples, or that framebuffer would be incomplete.
TEST_F(ShellGLESTest, MultisampledSmallerTargetResolvesIntoTheTargetTexture)
{
    Main().recreateSurface(Params(4, 375, 812));
    VorlaDisplaySurfaceGLES& s = Record();
    ASSERT_NE(s.msaaFramebuffer, 0u);
    ASSERT_NE(s.targetFramebuffer, 0u);
    EXPECT_EQ(Renderbuffer(s.msaaColorRenderbuffer, GL_RENDERBUFFER_SAMPLES), 4);
    EXPECT_EQ(Renderbuffer(s.msaaColorRenderbuffer, GL_RENDERBUFFER_WIDTH), 375);
    EXPECT_EQ(Renderbuffer(s.depthRenderbuffer, GL_RENDERBUFFER_SAMPLES), 4);
    EXPECT_EQ(Attachment(s.msaaFramebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(s.depthRenderbuffer));
    EXPECT_EQ(Attachment(s.targetFramebuffer, GL_COLOR_ATTACHMENT0, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(s.targetColorTexture));
    for (uint32_t fb : { s.msaaFramebuffer, s.targetFramebuffer, s.systemFramebuffer })
        EXPECT_EQ(Status(fb), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << fb;

    // The capture at prepare-present reads the resolved target, at its size.
    RecordingCapture capture;
    SetICaptureScreenshot(&capture);
    s.screenshotAllowed = 1;
    // The target starts blue and the multisampled buffer red. The capture can find red in the
    // target only if the resolve has run before it, so the final colour checks the order of the
    // two steps.
    ClearFramebuffer(s.targetFramebuffer, 0.0f, 0.0f, 1.0f, 1.0f);
    ClearFramebuffer(s.msaaFramebuffer, 1.0f, 0.0f, 0.0f, 1.0f);
    PreparePresentGLES(&s);
    ASSERT_TRUE(capture.read);
    EXPECT_EQ(capture.width, 375);
    EXPECT_EQ(capture.height, 812);
    // The last four bytes are the last pixel read, so the resolve must have reached the far end of
    // the image and not just its first rows.
    EXPECT_EQ(std::vector<uint8_t>(capture.rgba.end() - 4, capture.rgba.end()), (std::vector<uint8_t>{ 255, 0, 0, 255 }));
}

// With the render size equal to the screen's there is no target in between, and the multisampled
// buffer resolves into the system framebuffer. That one starts blue and must come out green.
TEST_F(ShellGLESTest, MultisampledScreenSizedResolvesStraightIntoTheSystemFramebuffer)
{
    Main().recreateSurface(Params(4, -1, -1));
    VorlaDisplaySurfaceGLES& s = Record();
    ASSERT_NE(s.msaaFramebuffer, 0u);
    EXPECT_EQ(s.targetFramebuffer, 0u);
    ClearFramebuffer(s.systemFramebuffer, 0.0f, 0.0f, 1.0f, 1.0f);
    ClearFramebuffer(s.msaaFramebuffer, 0.0f, 1.0f, 0.0f, 1.0f);
    PreparePresentGLES(&s);
    // The system framebuffer keeps its colour (only depth and stencil are discarded).
    EXPECT_EQ(Pixel(s.systemFramebuffer, 1124, 2435), (std::vector<uint8_t>{ 0, 255, 0, 255 }));
}

TEST_F(ShellGLESTest, ScreenshotReadsTheFrameAtPreparePresentAndThePresentShowsIt)
{
    RecordingCapture capture;
    SetICaptureScreenshot(&capture);
    Main().recreateSurface(Params(0, -1, -1));
    VorlaDisplaySurfaceGLES& s = Record();
    ClearFramebuffer(s.systemFramebuffer, 0.0f, 1.0f, 0.0f, 1.0f);
    // Only a display that allows it is captured.
    Main().present();
    EXPECT_EQ(capture.captures, 0);

    s.screenshotAllowed = 1;
    ClearFramebuffer(s.systemFramebuffer, 1.0f, 0.0f, 1.0f, 1.0f);
    // The engine left another framebuffer bound for reading.
    VorlaBindFramebuffer(1, 0);
    Main().present();
    ASSERT_EQ(capture.captures, 1);
    ASSERT_TRUE(capture.read);
    EXPECT_EQ(capture.width, 1125);
    EXPECT_EQ(capture.height, 2436);
    // Four bytes for each pixel with no row padding: 1125 * 2436 * 4 = 10,962,000 bytes. It is an
    // ASSERT because the next check takes iterators from the end of the buffer.
    ASSERT_EQ(capture.rgba.size(), 1125u * 2436u * 4u);
    EXPECT_EQ(std::vector<uint8_t>(capture.rgba.end() - 4, capture.rgba.end()), (std::vector<uint8_t>{ 255, 0, 255, 255 }));

    // The layer shows the frame the capture read.
    std::vector<uint8_t> presented;
    int width = 0, height = 0;
    ASSERT_TRUE(s.context->ReadPresentedPixels(s.layer, presented, width, height));
    EXPECT_EQ(width, 1125);
    EXPECT_EQ(height, 2436);
    // The first presented pixel is compared here and the last captured one above. The frame is one
    // solid colour, so the checks hold whichever row either image starts with.
    EXPECT_EQ(std::vector<uint8_t>(presented.begin(), presented.begin() + 4), (std::vector<uint8_t>{ 255, 0, 255, 255 }));
}

// Counts the framebuffer binds that reach GL.
int s_Binds = 0;
// Keeps the driver's entry while CountingBind is installed in the API table. The state is at
// namespace scope because a plain GL function pointer has no place to carry any.
decltype(ApiGLES::glBindFramebuffer) s_RealBind = nullptr;
// GL_APIENTRY gives the function the calling convention of the table entry it replaces. It
// forwards to the real function, so GL's binding still changes while calls are counted.
void GL_APIENTRY CountingBind(GLenum target, GLuint framebuffer)
{
    ++s_Binds;
    s_RealBind(target, framebuffer);
}

TEST_F(ShellGLESTest, RepeatedFramebufferBindIssuesNoGLCall)
{
    Main().recreateSurface(Params(0, -1, -1));
    const uint32_t framebuffer = Record().systemFramebuffer;
    // Puts the draw binding in a known state that differs from the framebuffer under test, and
    // does so before the counter is installed. Otherwise the first counted bind could already be a
    // repeat and be skipped.
    VorlaBindFramebuffer(0, 0);
    s_RealBind = GL().glBindFramebuffer;
    GL().glBindFramebuffer = &CountingBind;
    s_Binds = 0;
    VorlaBindFramebuffer(0, framebuffer);
    VorlaBindFramebuffer(0, framebuffer);
    VorlaBindFramebuffer(1, framebuffer);
    VorlaBindFramebuffer(1, framebuffer);
    GL().glBindFramebuffer = s_RealBind;
    // Of the four binds, the first for drawing and the first for reading reach GL and each repeat
    // is dropped, which gives 2. Draw and read are therefore remembered separately.
    EXPECT_EQ(s_Binds, 2);
    GLint bound = 0;
    GL().glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &bound);
    // Asks GL itself, to show that the skipped calls left the requested framebuffer bound and not
    // merely cached as bound.
    EXPECT_EQ(bound, static_cast<GLint>(framebuffer));
}

TEST_F(ShellGLESTest, ContextGuardSwitchesAndRestoresTheStateCachesContext)
{
    eagl::EAGLContext* main = VorlaGetMainScreenContextGLES();
    // Created from the data context, with the calling test as its owner. It is declared outside
    // the guard's scope, so the guard has made the main context current again before this one is
    // deleted.
    std::unique_ptr<eagl::EAGLContext> other(VorlaCreateContextEAGL(VorlaGetDataContextEAGL(), 0));
    ASSERT_NE(other, nullptr);
    {
        EAGLContextSetCurrentAutoRestore guard(other.get());
        EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), other.get());
        // The device keeps its own note of the context for its state cache. The guard has to move
        // that along with EAGL's current context, or GL state cached for one context would be
        // applied to the other.
        EXPECT_EQ(GL().GetContext(), reinterpret_cast<gl::ContextHandle>(other.get()));
        {
            // A null context and the current one switch nothing.
            EAGLContextSetCurrentAutoRestore none(static_cast<eagl::EAGLContext*>(nullptr));
            EAGLContextSetCurrentAutoRestore same(other.get());
            EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), other.get());
        }
        // The two inner guards have been destroyed by now. A guard that switched nothing must also
        // restore nothing, so the outer guard's context is still the current one.
        EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), other.get());
    }
    EXPECT_EQ(eagl::EAGLContext::GetCurrentContext(), main);
    EXPECT_EQ(GL().GetContext(), reinterpret_cast<gl::ContextHandle>(main));
}
} // namespace

namespace
{
// A requested resolution is held until a present has finished, so buffers are not replaced in the
// middle of a frame. 750 x 1624 is two thirds of 1125 x 2436 on both axes.
TEST_F(ShellGLESTest, ResolutionRequestBuildsTheTargetOnceAfterTheNextPresent)
{
    Main().recreateSurface(Params(0, -1, -1));
    Main().requestRenderingResolution(uikit::CGSize{ 750, 1624 });
    EXPECT_EQ(Record().targetFramebuffer, 0u) << "not before the present";
    Main().present();
    VorlaDisplaySurfaceGLES& s = Record();
    ASSERT_NE(s.targetFramebuffer, 0u);
    EXPECT_EQ(s.renderWidth, 750u);
    // The depth buffer has to follow the render size: after the change it is 750 wide, no longer
    // the screen's 1125, and it is attached to the new target.
    EXPECT_EQ(Renderbuffer(s.depthRenderbuffer, GL_RENDERBUFFER_WIDTH), 750);
    EXPECT_EQ(Attachment(s.targetFramebuffer, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME),
              static_cast<GLint>(s.depthRenderbuffer));
    // Level queries are OpenGL ES 3.1; llvmpipe gives 3.2.
    auto levelParameter = reinterpret_cast<PFNGLGETTEXLEVELPARAMETERIVPROC>(eagl::GetProcAddress("glGetTexLevelParameteriv"));
    ASSERT_NE(levelParameter, nullptr);
    GLint width = 0;
    GL().glBindTexture(GL_TEXTURE_2D, s.targetColorTexture);
    levelParameter(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    GL().glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(width, 750);
    // Applied once: the next present keeps the target.
    const uint32_t target = s.targetFramebuffer;
    // A request left pending would rebuild the target at every present. An unchanged framebuffer
    // name and needRecreateSurface being false show that it was consumed the first time.
    Main().present();
    EXPECT_EQ(s.targetFramebuffer, target);
    EXPECT_FALSE(Main().needRecreateSurface());
}
} // namespace

namespace
{
GfxFramebufferGLES& Framebuffer()
{
    return *VorlaCurrentFramebufferGLES();
}

// Looks up the framebuffer name that the engine's cache has for a colour and depth pair, by
// filling the setup the device would use. Comparing it with Named shows whether the engine draws
// into the shell's framebuffer or into one of its own.
gl::Handle FramebufferOf(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(setup, color, depth);
    return Framebuffer().GetFramebufferName(setup);
}

// Framebuffer objects are not shared between contexts, even within one sharegroup, so a name means
// something only together with its context. The handle pairs it with the context the device is on
// now.
gl::Handle Named(uint32_t framebuffer)
{
    return gl::Handle{ framebuffer, gGL->GetContext() };
}

// An unchecked downcast and a dereference: the surface must be non-null and made for the GLES
// device. Tests assert non-null first where the pointer may legitimately be null.
RenderSurfaceGLES& GLES(RenderSurfaceBase* surface)
{
    return *static_cast<RenderSurfaceGLES*>(surface);
}

TEST_F(ShellGLESTest, ScreenSizedEngineBuffersAreTheSystemFramebuffersOwn)
{
    Main().recreateSurface(Params(0, -1, -1));
    VorlaDisplaySurfaceGLES& s = Record();
    ASSERT_NE(s.engineColorBuffer, nullptr);
    ASSERT_NE(s.engineDepthBuffer, nullptr);
    const RenderSurfaceGLES& color = GLES(s.engineColorBuffer);
    EXPECT_TRUE(color.colorSurface);
    EXPECT_TRUE(color.backBuffer);
    // The handle wraps a renderbuffer, so it carries a buffer name and no texture ID. A smaller
    // target without multisampling has it the other way round: a valid texture ID and buffer 0.
    EXPECT_EQ(color.buffer, s.systemColorRenderbuffer);
    EXPECT_FALSE(color.textureID.IsValid());
    EXPECT_EQ(color.width, 1125);
    EXPECT_EQ(color.height, 2436);
    EXPECT_EQ(GLES(s.engineDepthBuffer).buffer, s.depthRenderbuffer);
    EXPECT_FALSE(GLES(s.engineDepthBuffer).colorSurface);
    // No system handles: the engine renders into the screen's buffer.
    EXPECT_EQ(s.systemColorBuffer, nullptr);
    EXPECT_EQ(s.systemDepthBuffer, nullptr);
    EXPECT_EQ(s.resolvedColorBuffer, nullptr);
    // The pair's framebuffer in the current context's cache is the shell's.
    EXPECT_EQ(FramebufferOf(s.engineColorBuffer, s.engineDepthBuffer), Named(s.systemFramebuffer));

    // Rebuilt in place: the handles keep their identity.
    RenderSurfaceBase* handle = s.engineColorBuffer;
    Main().recreateSurface(Params(0, -1, -1, 1));
    EXPECT_EQ(s.engineColorBuffer, handle);
    EXPECT_TRUE(gles::IsDummySurface(s.engineDepthBuffer)) << "no depth buffer: a dummy depth";
    EXPECT_EQ(FramebufferOf(s.engineColorBuffer, s.engineDepthBuffer), Named(s.systemFramebuffer));
}

// Walks one record through a smaller target, the same with multisampling, the screen's size and
// final destruction, checking at each step which handles exist and which framebuffer serves each
// pair.
TEST_F(ShellGLESTest, SmallerTargetHasSystemHandlesAndMultisamplingAResolvedOne)
{
    Main().recreateSurface(Params(0, 375, 812));
    VorlaDisplaySurfaceGLES& s = Record();
    const RenderSurfaceGLES& color = GLES(s.engineColorBuffer);
    ASSERT_TRUE(color.textureID.IsValid());
    EXPECT_EQ(color.buffer, 0u);
    EXPECT_EQ(color.width, 375);
    EXPECT_EQ(FramebufferOf(s.engineColorBuffer, s.engineDepthBuffer), Named(s.targetFramebuffer));
    // The engine now draws into the 375-wide target, so the screen needs a colour and depth pair
    // of its own. Nothing on the screen side uses depth, hence a dummy that has the screen's
    // width.
    ASSERT_NE(s.systemColorBuffer, nullptr);
    EXPECT_EQ(GLES(s.systemColorBuffer).buffer, s.systemColorRenderbuffer);
    EXPECT_EQ(s.systemColorBuffer->width, 1125);
    ASSERT_NE(s.systemDepthBuffer, nullptr);
    EXPECT_TRUE(gles::IsDummySurface(s.systemDepthBuffer));
    EXPECT_EQ(s.systemDepthBuffer->width, 1125);
    EXPECT_EQ(FramebufferOf(s.systemColorBuffer, s.systemDepthBuffer), Named(s.systemFramebuffer));
    EXPECT_EQ(s.resolvedColorBuffer, nullptr);

    Main().recreateSurface(Params(4, 375, 812));
    // With 4 samples the engine's colour handle switches from the target's texture to the
    // multisampled renderbuffer. The texture stays reachable through resolvedColorBuffer, which
    // has a valid texture ID.
    EXPECT_EQ(GLES(s.engineColorBuffer).buffer, s.msaaColorRenderbuffer);
    EXPECT_EQ(FramebufferOf(s.engineColorBuffer, s.engineDepthBuffer), Named(s.msaaFramebuffer));
    ASSERT_NE(s.resolvedColorBuffer, nullptr);
    EXPECT_TRUE(s.resolvedColorBuffer->textureID.IsValid());

    // Back to the screen's size: the system handles go.
    Main().recreateSurface(Params(0, -1, -1));
    EXPECT_EQ(s.systemColorBuffer, nullptr);
    EXPECT_EQ(s.systemDepthBuffer, nullptr);
    EXPECT_EQ(s.resolvedColorBuffer, nullptr);

    VorlaDestroyVorlaRenderSurfaces();
    // The record's pointers must be cleared along with the surfaces, because the record outlives
    // them and a later rebuild takes a non-null pointer as a handle to reuse.
    EXPECT_EQ(s.engineColorBuffer, nullptr);
    EXPECT_EQ(s.engineDepthBuffer, nullptr);
}

// Passing null as the first argument makes a new handle and passing an existing one resets it in
// place. The test takes one handle from wrapping a texture, through a new size, to being a dummy.
TEST_F(ShellGLESTest, ExternalAndDummySurfaces)
{
    const RenderSurfaceDesc desc{ 64, 32, 1, 1, 1 };
    RenderSurfaceBase* dummy = VorlaCreateDummySurface(nullptr, false, desc);
    ASSERT_NE(dummy, nullptr);
    EXPECT_TRUE(gles::IsDummySurface(dummy));
    EXPECT_EQ(dummy->flags, 64u);
    EXPECT_FALSE(dummy->textureID.IsValid());
    EXPECT_EQ(dummy->samples, 1);
    EXPECT_EQ(dummy->dim, kTexDim2D);
    EXPECT_EQ(dummy->width, 64);
    EXPECT_EQ(dummy->height, 32);
    EXPECT_FALSE(dummy->colorSurface);
    EXPECT_TRUE(dummy->backBuffer);
    VorlaDestroyExternalSurface(dummy);
    // Destroying null must be harmless.
    VorlaDestroyExternalSurface(nullptr);

    // A texture of the shell's, wrapped: the handle names it by a texture ID.
    GLuint texture = 0;
    GL().glGenTextures(1, &texture);
    RenderSurfaceBase* color = VorlaCreateExternalSurfaceGLES(nullptr, true, texture, 0, GL_RGBA8, desc);
    ASSERT_NE(color, nullptr);
    // Copied before the handle is updated or reset. After the reset the handle no longer has this
    // ID, and the copy is what shows that its registry entry has gone.
    const TextureID id = color->textureID;
    ASSERT_TRUE(id.IsValid());
    ASSERT_NE(gles::QueryTexture(id), nullptr);
    EXPECT_EQ(gles::QueryTexture(id)->texture, texture);
    EXPECT_EQ(GLES(color).format, gl::GetGraphicsFormatFromGL(GL_RGBA8));
    EXPECT_TRUE(color->colorSurface);
    // Updated in place: same handle, same ID.
    EXPECT_EQ(VorlaCreateExternalSurfaceGLES(color, true, texture, 0, GL_RGBA8, RenderSurfaceDesc{ 128, 64, 1, 1, 1 }), color);
    EXPECT_EQ(color->textureID, id);
    EXPECT_EQ(color->width, 128);

    // Reset as a dummy: its texture goes first, the handle stays.
    EXPECT_EQ(VorlaCreateDummySurface(color, true, desc), color);
    EXPECT_EQ(gles::QueryTexture(id), nullptr);
    EXPECT_FALSE(color->textureID.IsValid());
    EXPECT_TRUE(gles::IsDummySurface(color));
    EXPECT_TRUE(color->colorSurface);
    EXPECT_EQ(color->width, 64);
    VorlaDestroyExternalSurface(color);
}

TEST_F(ShellGLESTest, RegisteredFramebufferServesThePairInTheCurrentContext)
{
    const RenderSurfaceDesc desc{ 16, 16, 1, 1, 0 };
    GLuint renderbuffer = 0;
    GL().glGenRenderbuffers(1, &renderbuffer);
    RenderSurfaceBase* color = VorlaCreateExternalSurfaceGLES(nullptr, true, 0, renderbuffer, GL_RGBA8, desc);
    RenderSurfaceBase* depth = VorlaCreateDummySurface(nullptr, false, desc);
    // 4242 is an arbitrary name that the test never creates in GL. The lookup must hand back
    // exactly this registered number, which proves that it does not build a framebuffer of its own
    // for the pair.
    VorlaRegisterFBO(color, depth, 4242);
    EXPECT_EQ(FramebufferOf(color, depth), Named(4242));
    VorlaDestroyExternalSurface(color);
    VorlaDestroyExternalSurface(depth);
    // The test generated this renderbuffer itself, so it deletes it itself, after the handle that
    // wraps it is gone.
    GL().glDeleteRenderbuffers(1, &renderbuffer);
}

TEST_F(ShellGLESTest, ScreenshotAndRenderTargetBindTheirSurfaces)
{
    Main().recreateSurface(Params(0, -1, -1));
    VorlaDisplaySurfaceGLES& s = Record();
    VorlaPrepareScreenshot();
    const GfxRenderTargetSetup& pending = Framebuffer().GetPendingSetup();
    EXPECT_EQ(pending.colorCount, 1u);
    EXPECT_EQ(pending.color[0], s.engineColorBuffer);
    EXPECT_EQ(pending.depth, s.engineDepthBuffer);
    // The setup is still pending here. Its framebuffer name already resolves to the shell's system
    // framebuffer, so a screenshot would read the screen's buffer.
    EXPECT_EQ(Framebuffer().GetPendingFramebufferName(), Named(s.systemFramebuffer));

    // A null colour gives a setup with depth alone: the colour count drops to 0 while the depth
    // surface stays.
    VorlaSetRenderTarget(nullptr, s.engineDepthBuffer);
    EXPECT_EQ(Framebuffer().GetPendingSetup().colorCount, 0u);
    EXPECT_EQ(Framebuffer().GetPendingSetup().depth, s.engineDepthBuffer);
}

TEST_F(ShellGLESTest, BackbufferChangeMakesTheSystemFramebufferTheDefaultOne)
{
    // g_ViewInfo is a global, so it is emptied before the test, to show that the report filled it,
    // and again at the end so that later tests do not inherit this size.
    g_ViewInfo = ViewInfo();
    Main().recreateSurface(Params(0, -1, -1));
    VorlaDisplaySurfaceGLES& s = Record();
    VorlaReportBackbufferChange(s.engineColorBuffer, s.engineDepthBuffer);
    EXPECT_EQ(g_ViewInfo.width, 1125);
    EXPECT_EQ(g_ViewInfo.height, 2436);
    EXPECT_EQ(Framebuffer().GetDefaultFBO(), Named(s.systemFramebuffer));
    EXPECT_EQ(Framebuffer().GetBackBufferColorSurface()->width, 1125);
    EXPECT_EQ(Framebuffer().GetBackBufferColorSurface()->buffer, s.systemColorRenderbuffer);
    // A frame's start binds the shell's framebuffer.
    Framebuffer().Activate(GfxFramebufferGLES::kBackBuffer, true);
    Framebuffer().Prepare();
    GLint bound = 0;
    GL().glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(s.systemFramebuffer));
    g_ViewInfo = ViewInfo();
}
// A render size smaller than the screen: the target is drawn over the
// whole system framebuffer at present, read back against numpy's bilinear
// sampling of the same texels.
TEST_F(ShellGLESTest, SmallerTargetIsBlittedOverTheWholeScreen)
{
    Main().recreateSurface(Params(0, 375, 812));
    VorlaDisplaySurfaceGLES& s = Record();
    ASSERT_NE(s.targetColorTexture, 0u);
    const int32_t size[4] = { 375, 812, 1125, 2436 };
    // The script's input begins with a 16-byte header, four int32 values for source width, source
    // height, screen width and screen height, followed by the 375 * 812 * 4 = 1,218,000 texel
    // bytes.
    std::vector<uint8_t> input(sizeof(size));
    memcpy(input.data(), size, sizeof(size));
    uint32_t seed = 12345;
    for (size_t i = 0; i < size_t(size[0]) * size[1] * 4; ++i)
    {
        // A fixed-seed generator gives the same texels on each run. The top byte is used because
        // the low bits of such a sequence repeat quickly. The first step leaves 87,628,868 after
        // wrapping at 32 bits, and shifting that by 24 gives a first byte of 5.
        seed = seed * 1664525u + 1013904223u;
        input.push_back(static_cast<uint8_t>(seed >> 24));
    }
    GLint previous = 0;
    // The upload goes behind the device's back, so the earlier texture binding is saved and
    // restored to keep its cached state true.
    GL().glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    GL().glBindTexture(GL_TEXTURE_2D, s.targetColorTexture);
    GL().glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, size[0], size[1], GL_RGBA, GL_UNSIGNED_BYTE, input.data() + sizeof(size));
    GL().glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    // Blue with zero alpha marks the screen before the draw, so pixels that the blit fails to
    // cover stand out against the random reference.
    ClearFramebuffer(s.systemFramebuffer, 0.0f, 0.0f, 1.0f, 0.0f);

    PreparePresentGLES(&s);
    EXPECT_EQ(s_Assertions, std::vector<std::string>{});
    EXPECT_EQ(GL().glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    std::vector<uint8_t> screen(size_t(size[2]) * size[3] * 4);
    VorlaBindFramebuffer(1, s.systemFramebuffer);
    GL().glReadPixels(0, 0, size[2], size[3], GL_RGBA, GL_UNSIGNED_BYTE, screen.data());

    std::ifstream script(VORLA_SOURCE_DIR "/Tests/Scripts/GfxDevice/blit_bilinear.py");
    std::stringstream program;
    program << script.rdbuf();
    const std::vector<uint8_t> reference = imagetests::RunPython(program.str(), input);
    // Must be fatal: if the script fails or returns too little, the loop below would read past the
    // end of the reference.
    ASSERT_EQ(reference.size(), screen.size());
    // The filter's weights are rounded to the rasteriser's fixed point.
    size_t off = 0, first = screen.size();
    for (size_t i = 0; i < screen.size(); ++i)
        if (std::abs(int(screen[i]) - int(reference[i])) > 2)
        {
            ++off;
            first = std::min(first, i);
        }
    // The text is evaluated only on failure, when first holds a real index. Byte 4504, for
    // example, is pixel 1126, which lies at x 1 and y 1 on a screen 1125 wide.
    EXPECT_EQ(off, 0u) << "first at pixel " << first / 4 << " (x " << first / 4 % size[2] << ", y "
                       << first / 4 / size[2] << "): " << int(screen[first]) << " against " << int(reference[first]);
}

} // namespace
