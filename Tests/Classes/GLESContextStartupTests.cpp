// The shell's OpenGL ES context as the running player has it: current
// during the engine's part of each frame, and made on the display the player
// shows on (surfaceless headless, SDL's X11 display with a window).

#include "Classes/VorlaAppController.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/VirtualDisplay.h"
#include "Tests/Support/RunCommand.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

using namespace playerscene;

namespace
{
// Runs inside VorlaRepaint, as a step of the player loop.
void ReportTheCurrentContext()
{
    auto getString = reinterpret_cast<PFNGLGETSTRINGPROC>(eagl::GetProcAddress("glGetString"));
    const eagl::EAGLContext* current = eagl::EAGLContext::GetCurrentContext();
    const char* version = current != nullptr ? reinterpret_cast<const char*>(getString(GL_VERSION)) : nullptr;
    std::fprintf(stderr, "in the frame: main display context current=%d surfaceless=%d version=%s\n",
                 current != nullptr && current == VorlaGetMainScreenContextGLES() &&
                         current->GetSharegroup() == VorlaGetDataContextEAGL()->GetSharegroup()
                     ? 1
                     : 0,
                 eagl::IsSurfacelessDisplay() ? 1 : 0, version ? version : "none");
    gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate = nullptr;
}

class ContextReportingController : public VorlaAppController
{
public:
    void repaintDisplayLink() override
    {
        if (++ticks == 5)
        {
            if (gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate != nullptr)
                std::fprintf(stderr, "the test's player-loop slot is taken\n");
            gPlayerLoopCallbacks.EarlyUpdate.PerformanceAnalyticsUpdate = &ReportTheCurrentContext;
        }
        VorlaAppController::repaintDisplayLink();
    }
    int ticks = 0;
};

// The engine renders with the main display's context, which shares the
// data context's objects.
TEST(GLESContextStartupDeathTest, TheMainDisplaysContextIsCurrentInsideTheFrameAndSpeaksOpenGLES32)
{
    EXPECT_EXIT(std::exit(RunBuiltPlayerHere(*new ContextReportingController(), 10)), ::testing::ExitedWithCode(0),
                "in the frame: main display context current=1 surfaceless=1 version=OpenGL ES 3\\.2 [^\n]*\n");
}

struct PlayerRun
{
    std::string output;
    int status = -1;
};

PlayerRun RunPlayer(const std::string& environment, const std::string& options)
{
    const std::string command = environment + " HOME='" + MakeTestFolder("home") + "' '" +
                                shellprocesstest::BuiltBundle() + "/vorla-player' " + options + " 2>&1";
    PlayerRun run;
    run.output = RunCommand(command, &run.status);
    return run;
}

TEST(GLESContextStartup, HeadlessPlayerMakesItsDataContextOnTheSurfacelessDisplay)
{
    const PlayerRun run = RunPlayer("env -u DISPLAY -u WAYLAND_DISPLAY", "--headless --frames 10");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("EAGL: EGL 1.5 display on the surfaceless platform\n"), std::string::npos) << run.output;
    // The OpenGL ES device starts on it: the built project asks for OpenGL
    // ES 3 first, which the driver has.
    EXPECT_NE(run.output.find("Renderer: llvmpipe"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("OPENGL LOG: Creating OpenGL ES 3.2 graphics device ; Context level  <OpenGL ES 3.0> ; Context handle "),
              std::string::npos) << run.output;
}

// Under a virtual X display (skipped without Xvfb, as the window's tests are).
TEST(GLESContextStartup, WindowedPlayerMakesItsDataContextOnTheWindowsX11Display)
{
    if (!vorlatest::OnPath("Xvfb"))
        GTEST_SKIP() << "Xvfb is not installed";
    vorlatest::VirtualDisplay display;
    if (!display.Start())
        GTEST_SKIP() << "Xvfb did not start";
    const PlayerRun run = RunPlayer("env -u WAYLAND_DISPLAY DISPLAY='" + display.Name() + "'", "--window --frames 10");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(run.output.find("EAGL: EGL 1.5 display on the X11 platform\n"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("on the surfaceless platform"), std::string::npos) << run.output;
}
} // namespace
