// The built player's `--cameras FILE`: a file it cannot use stops it before
// launch with the file's line and reason and exit 1; a good one plays.
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace
{
// Starts the built player as a separate process through the shell, once for each cameras file, and
// judges it by its exit status and its combined output. Whether it got as far as launching is read
// from a log line that must be absent after a rejected file and present after a good one.
struct PlayerRun
{
    std::string output;
    int status = -1;
};

PlayerRun RunWithCameras(const std::string& cameras)
{
    PlayerRun run;
    // The display variables are removed and HOME points to a test folder, so the run does not
    // depend on the user's session; three frames bound a run that does launch.
    run.output = RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + MakeTestFolder("home") + "' '" +
                                shellprocesstest::BuiltBundle() + "/vorla-player' --headless --frames 3 --cameras '" + cameras +
                                "' 2>&1",
                            &run.status);
    return run;
}

const char* const kLaunched = "-> applicationDidFinishLaunching()";
} // namespace

TEST(PlayerCamerasOption, AFileItCannotUseStopsThePlayerBeforeLaunch)
{
    const std::string folder = MakeTestFolder("player-cameras");
    struct Case
    {
        const char* file;
        const char* text;   // null: no such file
        const char* error;  // after "PATH: "
    };
    const Case cases[] = {
        {"no-rates.txt", "camera Back\n  presets 640x480\n", "line 1: camera 'Back' has no frame-rate ranges\n"},
        {"no-presets.txt", "# one\ncamera Back\n  rates 1-30\n", "line 2: camera 'Back' has no presets\n"},
        {"bad-record.txt", "camera Back\n  presets 640x480\n  rates 1-30\n  zoom 2\n", "line 4: unknown record 'zoom'\n"},
        {"missing-image.txt", "camera Back\n  presets 640x480\n  rates 1-30\n  image gone.png\n", "line 1: image cannot open"},
    };
    for (const Case& c : cases)
    {
        const std::string path = folder + "/" + c.file;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the player reads it.
        std::ofstream(path) << c.text;
        const PlayerRun run = RunWithCameras(path);
        EXPECT_EQ(run.status, 1) << c.file << ":\n" << run.output;
        EXPECT_NE(run.output.find(path + ": " + c.error), std::string::npos) << c.file << ":\n" << run.output;
        EXPECT_EQ(run.output.find(kLaunched), std::string::npos) << c.file << ":\n" << run.output;
    }
    // This file is never written, and the message expected for it has no line number.
    const PlayerRun unreadable = RunWithCameras(folder + "/none.txt");
    EXPECT_EQ(unreadable.status, 1) << unreadable.output;
    EXPECT_NE(unreadable.output.find("cannot read the cameras file " + folder + "/none.txt: "), std::string::npos) << unreadable.output;
    EXPECT_EQ(unreadable.output.find(kLaunched), std::string::npos) << unreadable.output;

    std::ofstream(folder + "/good.txt") << "camera Back\n  presets 640x480\n  rates 1-30\ncamera Front\n  position front\n"
                                           "  presets 640x480\n  rates 1-30\npermission video denied\n";
    const PlayerRun good = RunWithCameras(folder + "/good.txt");
    EXPECT_EQ(good.status, 0) << good.output;
    EXPECT_NE(good.output.find(kLaunched), std::string::npos) << good.output;
}
