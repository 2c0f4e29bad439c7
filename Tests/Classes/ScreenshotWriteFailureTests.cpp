// The player asked for captures it cannot write: into a tmpfs that is full
// from the start, and into one remounted read-only once the run has written
// its first frames. Both runs play every frame and then end with exit 1 and
// the failed frame named; no partial frame file is left. Each run gets its
// own user and mount namespace, so the mounts need no privileges and vanish
// with the run.

#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace
{
struct PlayerRun
{
    std::string output;
    int status = -1;
};

bool CanMountPrivately()
{
    int status = -1;
    RunCommand("unshare -rm true 2>/dev/null", &status);
    return status == 0;
}

std::string Quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// The script runs in the run's namespaces with $dir the capture folder, a
// fresh tmpfs, and PLAYER standing for the player capturing every `every`
// frames into it for that many frames.
PlayerRun RunInMountNamespace(const std::string& dir, std::string script, int frames, int every)
{
    const std::string player = "env -u DISPLAY -u WAYLAND_DISPLAY HOME=" + Quoted(MakeTestFolder("home")) + " " +
                               Quoted(shellprocesstest::BuiltBundle() + "/vorla-player") + " --headless --frames " +
                               std::to_string(frames) + " --screenshot \"$dir\" --screenshot-every " + std::to_string(every);
    script.replace(script.find("PLAYER"), 6, player);
    const std::string body = "dir=" + Quoted(dir) + "; mount -t tmpfs -o size=16m tmpfs \"$dir\" || exit 9; " + script;
    PlayerRun run;
    run.output = RunCommand("unshare -rm sh -c " + Quoted(body) + " 2>&1", &run.status);
    return run;
}
} // namespace

TEST(ScreenshotWriteFailure, ACaptureIntoAFullFileSystemEndsTheRunWithItsFrame)
{
    if (!CanMountPrivately())
        GTEST_SKIP() << "no unprivileged user and mount namespaces here";
    const std::string dir = MakeTestFolder("full");
    // The filler takes every block; the player then runs all its frames.
    const PlayerRun run = RunInMountNamespace(dir,
                                              "dd if=/dev/zero of=\"$dir/filler\" bs=64k 2>/dev/null; "
                                              "PLAYER; echo \"status $?\"; ls -A \"$dir\"",
                                              10, 5);
    EXPECT_NE(run.output.find("Screenshot of frame 5: " + dir + "/frame-00005.png: No space left on device\n"), std::string::npos)
        << run.output;
    // Once at the capture, once more as the run's last word; nothing but the
    // filler is left in the folder.
    EXPECT_NE(run.output.find("Screenshot of frame 5: " + dir + "/frame-00005.png: No space left on device (and 1 later captures)\n"),
              std::string::npos)
        << run.output;
    const std::string tail = "status 1\nfiller\n";
    EXPECT_EQ(run.output.rfind(tail), run.output.size() - tail.size()) << run.output;
}

TEST(ScreenshotWriteFailure, ACaptureIntoAFolderMadeReadOnlyDuringTheRunEndsItWithTheFirstFailedFrame)
{
    if (!CanMountPrivately())
        GTEST_SKIP() << "no unprivileged user and mount namespaces here";
    const std::string dir = MakeTestFolder("readonly");
    // Waits for the player's second frame file, then takes the folder's
    // writing away under the running player.
    const PlayerRun run = RunInMountNamespace(dir,
                                              "PLAYER > \"$dir.log\" 2>&1 & pid=$!; "
                                              "while [ ! -e \"$dir/frame-00002.png\" ] && kill -0 $pid 2>/dev/null; do sleep 0.01; done; "
                                              "mount -o remount,ro \"$dir\"; wait $pid; echo \"status $?\"; cat \"$dir.log\"; ls -A \"$dir\"",
                                              60, 1);
    ASSERT_EQ(run.output.rfind("status 1\n", 0), 0u) << run.output;
    // The run's last word: the first failure, with the count of the later ones.
    const size_t end = run.output.rfind(" later captures)\n");
    ASSERT_NE(end, std::string::npos) << run.output;
    const size_t start = run.output.rfind("Screenshot of frame ", end);
    const std::string report = run.output.substr(start, end + 17 - start);
    std::smatch found;
    const std::regex form("Screenshot of frame ([0-9]+): " + dir +
                          "/frame-([0-9]+)\\.png: Read-only file system \\(and ([0-9]+) later captures\\)\n");
    ASSERT_TRUE(std::regex_match(report, found, form)) << report;
    const int frame = std::stoi(found[1]);
    EXPECT_EQ(std::stoi(found[2]), frame);
    EXPECT_GT(frame, 2);
    EXPECT_EQ(frame + std::stoi(found[3]), 60) << "every later frame was still tried";
    // The frames before it were written whole, the failed one left nothing.
    char name[32];
    for (int f = 1; f <= 60; ++f)
    {
        std::snprintf(name, sizeof(name), "frame-%05d.png\n", f);
        EXPECT_EQ(run.output.find(name) != std::string::npos, f < frame) << name;
    }
    EXPECT_EQ(run.output.find(".tmp"), std::string::npos) << run.output;
}
