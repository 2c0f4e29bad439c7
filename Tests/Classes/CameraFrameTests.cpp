// The player's frames as its user sees them: the first scene's camera clears
// to its background and draws the quad in front of it in the material's
// colour; numpy draws the same frame from the camera's matrices.
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <string>

namespace
{
struct CommandRun
{
    std::string output;
    int status = -1;
};

CommandRun Shell(const std::string& command)
{
    CommandRun run;
    run.output = RunCommand(("bash -c 'set -o pipefail; " + command + "' 2>&1"), &run.status);
    return run;
}

TEST(CameraFrame, ScreenshotsShowTheClearColourAndTheFrontQuadAsNumpyDrawsThem)
{
    const std::string folder = MakeTestFolder("camera-frames");
    const CommandRun run = Shell("env -u DISPLAY -u WAYLAND_DISPLAY HOME=\"" + MakeTestFolder("home") + "\" \"" +
                                 shellprocesstest::BuiltBundle() + "/vorla-player\" --headless --frames 10 " +
                                 "--screenshot \"" + folder + "\" --screenshot-every 5 >/dev/null");
    ASSERT_EQ(run.status, 0) << run.output.substr(0, 2000);
    for (const char* file : { "/frame-00005.png", "/frame-00010.png" })
    {
        const CommandRun compared = Shell(std::string(VORLA_NUMPY_PYTHON) + " \"" VORLA_SOURCE_DIR
                                          "/Tests/Classes/camera_frame_reference.py\" \"" + folder + file + "\"");
        EXPECT_EQ(compared.status, 0) << file << ": " << compared.output;
        // The front quad covers pixels; the one behind the camera adds none.
        EXPECT_NE(compared.output.find(" quad 177662"), std::string::npos) << compared.output;
    }
}
} // namespace
