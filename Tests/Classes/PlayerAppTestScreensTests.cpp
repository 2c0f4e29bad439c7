// The built product's camera, share and text-file test screens, opened as a
// user reaches them: home, about, the BLE test screen, then each test
// screen's button. The capture's PNG and its photo-library copy against the
// frame before (PIL and numpy), the picture loaded back as the shown sprite,
// the files and outbox the share test leaves, and the log lines of all three.
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <ctime>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace playerscene;

namespace
{
// A tap at (x, y) points from the screen's centre, y up.
std::string TapAt(int frame, float x, float y)
{
    const std::string at = " " + std::to_string(static_cast<int>(187.5f + x)) + " " + std::to_string(static_cast<int>(406.0f - y)) + "\n";
    return std::to_string(frame) + " 0 began" + at + std::to_string(frame + 1) + " 0 ended" + at;
}

::testing::AssertionResult Check(const std::string& arguments)
{
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/app_test_screens_reference.py' " +
                                           arguments + " 2>&1",
                                       &status);
    if (status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << arguments << ": " << out;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProductRun
{
    int status = -1;
    std::string output;
    std::string persistent;
    std::string frames;
};

ProductRun RunProduct(const std::string& name, const std::string& touches, int frameCount)
{
    ProductRun run;
    run.persistent = MakeTestFolder((name + "-persistent").c_str());
    run.frames = MakeTestFolder((name + "-frames").c_str());
    const std::string home = MakeTestFolder((name + "-home").c_str());
    const std::string touchesFile = touchesfiletest::WriteTouchesFile(name + "-touches", touches);
    const std::string bundle = shellprocesstest::ProductBundle();
    run.output = RunCommand("HOME='" + home + "' '" + bundle + "/vorla-player' --bundle '" + bundle + "' --headless --meters '" VORLA_SOURCE_DIR
                            "/Data/Meters/two-meters.txt' --persistent '" + run.persistent + "' --touches '" + touchesFile + "' --frames " +
                                std::to_string(frameCount) + " --screenshot '" + run.frames + "' --screenshot-every 10 2>&1",
                            &run.status);
    unlink(touchesFile.c_str());
    return run;
}

// Home's about, its BLE test, then the camera test.
const std::string kToCameraTest = TapAt(420, 150, 370) + TapAt(440, 0, -285) + TapAt(460, -120, -250);

// True when the lines appear whole in the output in this order.
::testing::AssertionResult LogsInOrder(const std::string& output, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const std::string& line : lines)
    {
        at = ("\n" + output).find("\n" + line + "\n", at);
        if (at == std::string::npos)
            return ::testing::AssertionFailure() << "no line \"" << line << "\" in order";
        at += line.size();
    }
    return ::testing::AssertionSuccess();
}
} // namespace

TEST(PlayerAppTestScreensTests, TheBleTestScreensButtonsOpenTheCameraShareAndTextFileTests)
{
    const std::string touches = kToCameraTest + TapAt(480, -120, -260) + TapAt(500, 0, -260) +   // capture, load
                                TapAt(530, 0, -333) + TapAt(540, 0, -250) +      // back, the share test
                                TapAt(560, -130, -230) + TapAt(580, -43, -230) + TapAt(600, 43, -230) +   // create, share, search
                                TapAt(620, 130, -230) + TapAt(630, 130, -230) +   // two added buttons
                                TapAt(660, 0, -333) + TapAt(680, 120, -250);      // back, the text-file test
    const ProductRun run = RunProduct("test-screens", touches, 700);
    const std::string& output = run.output;
    const std::string& persistent = run.persistent;
    const std::string& frames = run.frames;
    ASSERT_EQ(run.status, 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;

    // The capture: the frame drawn without its two buttons, as PNG in the
    // app's folder and in the photo library's test album.
    const std::string picture = persistent + "/CamTest.png";
    const std::string copy = persistent + "/Photos/Vorla Test/CamTest.png";
    EXPECT_TRUE(Check("capture '" + picture + "' '" + Capture(frames, 470) + "' -120 -260 100 44 0 -260 100 44"));
    EXPECT_TRUE(Check("same '" + picture + "' '" + copy + "'"));
    EXPECT_TRUE(LogsInOrder(output, {"PhotoGallery: saved " + copy, "CamTest: download done"}));
    // Loaded back: the picture at a third of its size in the loaded image.
    EXPECT_TRUE(Check("loaded '" + picture + "' '" + Capture(frames, 520) + "' 0 -40 125 270.6667"));
    EXPECT_FALSE(Check("loaded '" + picture + "' '" + Capture(frames, 490) + "' 0 -40 125 270.6667"));
    // Loading turned the preview off and hid the two buttons and the title.
    EXPECT_TRUE(Check("cleared '" + Capture(frames, 490) + "' '" + Capture(frames, 520) + "' -120 -260 100 44 0 -260 100 44 0 370 340 40"));

    // The share test logs today's report date stamp on opening.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string year = std::to_string(local.tm_year + 1900);
    EXPECT_TRUE(LogsInOrder(output, {year, year.substr(2), year.substr(2) + std::to_string(local.tm_mon + 1) + std::to_string(local.tm_mday)}));
    // Its twenty files, three shared with the text, twenty read back.
    for (const char* prefix : {"ShareTestA", "ShareTestB"})
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(Read(persistent + "/" + prefix + std::to_string(i) + ".txt"), "Share test file") << prefix << i;
    EXPECT_EQ(Read(persistent + "/Outbox/1/.text"), "Shared from the share test");
    for (const char* name : {"ShareTestA0.txt", "ShareTestA1.txt", "ShareTestB0.txt"})
        EXPECT_EQ(Read(persistent + "/Outbox/1/" + name), "Share test file") << name;
    EXPECT_EQ(access((persistent + "/Outbox/2").c_str(), F_OK), -1);
    EXPECT_TRUE(LogsInOrder(output, {"ShareSheet: shared 3 file(s) to " + persistent + "/Outbox/1", "Share test file",
                                     "ShareTest read B: " + persistent + "/ShareTestB0.txt", "20"}));
    // The text-file test logs the built resource's four values.
    EXPECT_TRUE(LogsInOrder(output, {"Anemometer", "AN-200", "1.0.3", "m/s"}));
}

