// The running player's GL framebuffers: the device's back-buffer surfaces are
// the current context's default surfaces and the engine's targets are the
// back buffer.

#include "Classes/VorlaAppController.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Tests/Classes/ShellProcessTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace
{
// Lets the player repaint normally and, on the twentieth repaint, prints one line comparing the
// device's back-buffer surface with the framebuffer of its GL context. The boot function passes
// this controller to the application runner and exits with its status, and the death test matches
// the printed line.
class FramebufferReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        // The base repaint goes first, so the report describes the state after a finished repaint.
        VorlaAppController::repaintDisplayLink();
        // Testing for exactly 20 prints the line once, not on every later repaint.
        if (++ticks != 20)
            return;
        GfxDeviceGLES& device = static_cast<GfxDeviceGLES&>(GetRealGfxDevice());
        GfxFramebufferGLES& framebuffer = *device.GetContext()->GetFramebuffer();
        // Pointers and the cache count are reduced to 1 or 0, so the expected text holds no
        // addresses or exact count. The size is printed as it is, so a change in the surface
        // structure's size breaks the match on 56.
        std::fprintf(stderr, "own=%d pendingBack=%d valid=%d cached=%d size=%d\n",
                     device.GetBackBufferColorSurface() == framebuffer.GetBackBufferColorSurface() ? 1 : 0,
                     framebuffer.GetPendingSetup().color[0] == framebuffer.GetBackBufferColorSurface() ? 1 : 0,
                     framebuffer.IsPendingValid() && framebuffer.IsCurrentValid() ? 1 : 0,
                     framebuffer.GetCachedFramebufferCount() > 0 ? 1 : 0,
                     static_cast<int>(device.RenderSurfaceStructMemorySize(true)));
    }
    int ticks = 0;
};

void BootRunAndReportTheFramebuffer()
{
    shellprocesstest::PrepareProcess();
    FramebufferReportingController* controller = new FramebufferReportingController();
    exit(shellprocesstest::RunApplication(*controller, 30));
}

TEST(FramebufferStartupDeathTest, ThePlayersDeviceRendersIntoItsContextsDefaultFramebuffer)
{
    EXPECT_EXIT(BootRunAndReportTheFramebuffer(), ::testing::ExitedWithCode(0),
                "own=1 pendingBack=1 valid=1 cached=1 size=56\n");
}
} // namespace
