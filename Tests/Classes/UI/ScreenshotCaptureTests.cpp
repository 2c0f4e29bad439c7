/*
 * Checks the PNG writer, the choice of frames to capture and the reading of the two command-line
 * options. A hand-set frame counter and a fixed two-by-two picture take the place of the display
 * link and the screen; both are plain functions over file-level variables that the tests share.
 * Written files are decoded by a Python script, so these tests need python3.
 */
#include "Classes/UI/ScreenshotCapture.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

namespace
{
// A non-zero status puts "failed: " before the output, so a comparison with the expected text
// fails and shows why.
std::string Run(const std::string& command)
{
    int status = -1;
    const std::string out = RunCommand(command, &status);
    return status == 0 ? out : "failed: " + out;
}

std::string ReadWithPython(const std::string& path)
{
    return Run("python3 '" VORLA_SOURCE_DIR "/Tests/Classes/UI/read_png.py' '" + path + "'");
}

uint64_t s_Frame = 0;
int s_Reads = 0;
uint64_t Frame() { return s_Frame; }
// Two rows, bottom row first: the bottom row red and green, the top row
// blue and half-transparent white (written opaque, as the screen shows it).
bool Pixels(std::vector<uint8_t>& rgba, int& width, int& height)
{
    ++s_Reads;
    rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    width = 2;
    height = 2;
    return true;
}
} // namespace

TEST(ScreenshotCapture, PngIsEightBitRgbaWithTheScreensTopFirst)
{
    const std::string folder = MakeTestFolder("screenshot");
    std::string error;
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    Pixels(rgba, w, h);
    ASSERT_TRUE(WriteScreenshotPNG(folder + "/two.png", rgba.data(), w, h, error)) << error;
    // The first line is width, height, 8 bits and colour type 6 (RGBA). The rows follow, flipped:
    // the source's last eight bytes give blue and white first, and the alpha of 128 comes out as
    // ff.
    EXPECT_EQ(ReadWithPython(folder + "/two.png"), "2 2 8 6\n0000ffffffffffff\nff0000ff00ff00ff\n");
    // pngfix is optional: this stricter check is skipped where the tool is not installed.
    if (system("command -v pngfix >/dev/null 2>&1") == 0)
    {
        EXPECT_EQ(system(("pngfix -q '" + folder + "/two.png'").c_str()), 0);
    }

    EXPECT_FALSE(WriteScreenshotPNG(folder + "/missing/x.png", rgba.data(), w, h, error));
    EXPECT_NE(error.find("missing/x.png"), std::string::npos) << error;
}

TEST(ScreenshotCapture, PendingOnceOnEveryNthDisplayLinkFrame)
{
    const std::string folder = MakeTestFolder("screenshot");
    ScreenshotCapture capture(folder, 5, &Frame, &Pixels);
    // Pixels also counts the calls made by other tests.
    s_Reads = 0;
    std::vector<uint64_t> captured;
    // Frame 0 is the delegate's own draw before the link starts; each frame
    // is presented twice to show that a frame is taken once.
    for (s_Frame = 0; s_Frame <= 12; ++s_Frame)
        for (int present = 0; present < 2; ++present)
            if (capture.IsCaptureScreenshotRequested())
            {
                capture.CaptureScreenshot();
                captured.push_back(s_Frame);
            }
    // With an interval of 5, frames 5 and 10 match; 0 divides by 5 too but is left out.
    EXPECT_EQ(captured, (std::vector<uint64_t>{5, 10}));
    EXPECT_EQ(s_Reads, 2);
    struct stat info;
    EXPECT_EQ(stat((folder + "/frame-00005.png").c_str(), &info), 0);
    EXPECT_EQ(stat((folder + "/frame-00010.png").c_str(), &info), 0);
    EXPECT_EQ(ReadWithPython(folder + "/frame-00010.png").substr(0, 8), "2 2 8 6\n");
}

TEST(ScreenshotCapture, OptionsRegisterTheCaptureOrNameTheirFault)
{
    const std::string folder = MakeTestFolder("screenshot");
    std::string error;
    // No folder means the option was not given: success, with nothing registered.
    ASSERT_TRUE(ConfigureScreenshotOptions(nullptr, nullptr, &Frame, &Pixels, error));
    EXPECT_EQ(GetICaptureScreenshot(), nullptr) << "registered only with the option";

    struct Case
    {
        std::string folder;
        const char* every;
        std::string message;
    } cases[] = {
        {folder + "/a", "0", "--screenshot-every 0: the interval must be a whole number of frames, 1 or more"},
        {folder + "/a", "-3", "--screenshot-every -3: the interval must be a whole number of frames, 1 or more"},
        {folder + "/a", "5x", "--screenshot-every 5x: the interval must be a whole number of frames, 1 or more"},
        {folder + "/no/such", "5", "--screenshot " + folder + "/no/such: No such file or directory"},
        {folder + "/file", "5", "--screenshot " + folder + "/file: not a writable folder"},
    };
    // The last case needs a plain file where a folder is expected; the temporary stream closes at
    // the end of the statement, before the loop looks.
    std::ofstream(folder + "/file") << "x";
    for (const Case& c : cases)
    {
        EXPECT_FALSE(ConfigureScreenshotOptions(c.folder.c_str(), c.every, &Frame, &Pixels, error));
        EXPECT_EQ(error, c.message);
        EXPECT_EQ(GetICaptureScreenshot(), nullptr);
    }
    // Just the last part of this path is missing, so it can be made; /no/such above also lacks its
    // parent and fails.
    ASSERT_TRUE(ConfigureScreenshotOptions((folder + "/made").c_str(), "5", &Frame, &Pixels, error)) << error;
    EXPECT_NE(GetICaptureScreenshot(), nullptr);
    struct stat info;
    EXPECT_EQ(stat((folder + "/made").c_str(), &info), 0) << "the folder is made when missing";
    // The registration is process-wide and would outlast this test.
    SetICaptureScreenshot(nullptr);
}
