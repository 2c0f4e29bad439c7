// The player asked for threaded rendering: the OpenGL ES renderers always run
// direct, so no client device is announced and the run with the switch
// captures the direct device's frames again, those of the run without it.

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace
{
struct PlayerRun
{
    std::string output;
    int status = -1;
};

PlayerRun RunPlayer(const std::string& options)
{
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + MakeTestFolder("home") + "' '" +
                                shellprocesstest::BuiltBundle() + "/vorla-player' " + options + " 2>&1";
    PlayerRun run;
    run.output = RunCommand(command, &run.status);
    return run;
}

TEST(ThreadedRenderingSwitch, OnOpenGLESTheMtSwitchGivesTheDirectDevicesFramesAgain)
{
    const std::string plain = MakeTestFolder("plain");
    const std::string threaded = MakeTestFolder("threaded");
    const PlayerRun first = RunPlayer("--headless --frames 10 --screenshot '" + plain + "' --screenshot-every 5");
    const PlayerRun second = RunPlayer("--headless --frames 10 -force-gfx-mt --screenshot '" + threaded + "' --screenshot-every 5");
    ASSERT_EQ(first.status, 0) << first.output;
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.output.find("GfxDevice: creating device client"), std::string::npos) << second.output;
    for (const char* frame : {"/frame-00005.png", "/frame-00010.png"})
    {
        const std::string expected = FileBytes(plain + frame);
        EXPECT_FALSE(expected.empty()) << frame;
        EXPECT_EQ(expected, FileBytes(threaded + frame)) << frame;
    }
}
} // namespace
