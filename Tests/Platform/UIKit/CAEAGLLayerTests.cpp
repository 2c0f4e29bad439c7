// The OpenGL ES layer: its drawable size from bounds and scale, and its
// window, into which a context presents under a virtual X display.

#include "Platform/UIKit/CAEAGLLayer.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Platform/UIKit/EventSource.h"
#include "Platform/UIKit/UIScreen.h"
#include "Tests/Support/VirtualDisplay.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace
{
using uikit::CAEAGLLayer;

TEST(CAEAGLLayer, DrawableIsTheBoundsAtTheContentsScaleAndHasNoWindowHeadless)
{
    CAEAGLLayer layer;
    // Until bounds are set the drawable is 0 pixels wide, while the drawable properties already
    // hold their defaults: RGBA8 colour and no retained backing.
    EXPECT_EQ(layer.drawablePixelWidth(), 0);
    EXPECT_EQ(layer.drawableProperties().colorFormat, eagl::kEAGLColorFormatRGBA8);
    EXPECT_FALSE(layer.drawableProperties().retainedBacking);
    layer.setBounds(uikit::UIScreen::mainScreen().bounds());
    layer.setContentsScale(uikit::UIScreen::mainScreen().scale());
    EXPECT_EQ(layer.drawablePixelWidth(), 1125);
    EXPECT_EQ(layer.drawablePixelHeight(), 2436);
    // Fractional pixels are cut off.
    layer.setContentsScale(2.5);
    layer.setBounds(uikit::CGRectMake(0, 0, 3.3, 1.0));
    // 3.3 points at 2.5 is 8.25 pixels and gives 8. The height is the stricter case: 1.0 at 2.5 is
    // exactly 2.5, where rounding half up would give 3 instead of 2.
    EXPECT_EQ(layer.drawablePixelWidth(), 8);
    EXPECT_EQ(layer.drawablePixelHeight(), 2);
    EXPECT_EQ(layer.nativeWindow(), 0u);
    EXPECT_EQ(uikit::GetWindowX11Display(), nullptr);
}

// In a child: the EGL display is chosen once per process.
void PresentIntoTheWindow()
{
    // The order matters here. The X display comes from the opened event source, and it has to be
    // selected before InitWithAPI brings EGL up. Exit codes 1 and 2 tell a failed window from a
    // failed context.
    uikit::EventSourceOptions options;
    options.window = true;
    std::string error;
    if (!uikit::OpenEventSource(options, error))
    {
        std::fprintf(stderr, "no window: %s\n", error.c_str());
        exit(1);
    }
    CAEAGLLayer layer;
    layer.setBounds(uikit::CGRectMake(0, 0, 100, 200));
    layer.setContentsScale(2);
    void* display = uikit::GetWindowX11Display();
    // A null display skips SelectDisplay and shows up as selected=0 in the printed line, rather
    // than ending the child here.
    const bool selected = display != nullptr && eagl::SelectDisplay(display);
    std::unique_ptr<eagl::EAGLContext> context(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
    if (context == nullptr || !eagl::EAGLContext::SetCurrentContext(context.get()))
        exit(2);
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // Needs the context made current above and the renderbuffer bound. The layer asks for 200 by
    // 400 pixels, 100 by 200 points at scale 2.
    const bool storage = context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer);
    int presents = 0;
    for (int i = 0; i < 3; ++i)
        presents += context->PresentRenderbuffer(GL_RENDERBUFFER) ? 1 : 0;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    std::fprintf(stderr, "selected=%d surfaceless=%d window=%d storage=%d presents=%d readBack=%d error=%d\n",
                 selected ? 1 : 0, eagl::IsSurfacelessDisplay() ? 1 : 0, layer.nativeWindow() != 0 ? 1 : 0,
                 storage ? 1 : 0, presents, context->ReadPresentedPixels(&layer, pixels, width, height) ? 1 : 0,
                 static_cast<int>(glGetError()));
    // Teardown runs backwards: the renderbuffer goes while its context is still current, then the
    // context, and the window it presented into last.
    glDeleteRenderbuffers(1, &renderbuffer);
    eagl::EAGLContext::SetCurrentContext(nullptr);
    context.reset();
    uikit::CloseEventSource();
    // EXPECT_EXIT needs the statement to end the process; a plain return would count as a failure.
    exit(0);
}

TEST(CAEAGLLayerDeathTest, PresentsGoIntoTheOpenWindowOnItsX11Display)
{
    if (!vorlatest::OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    vorlatest::VirtualDisplay x;
    if (!x.Start())
        GTEST_SKIP() << "Xvfb did not start";
    // The child inherits this environment, so it has to be set before EXPECT_EXIT starts it.
    setenv("DISPLAY", x.Name().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    // Both the exit code and this stderr line must match. readBack=0 is expected: frames that went
    // into a window are not available to ReadPresentedPixels.
    EXPECT_EXIT(PresentIntoTheWindow(), ::testing::ExitedWithCode(0),
                "selected=1 surfaceless=0 window=1 storage=1 presents=3 readBack=0 error=0\n");
}
} // namespace
