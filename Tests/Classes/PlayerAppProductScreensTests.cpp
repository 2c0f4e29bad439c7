// The built product's second wave of screens, as a user reaches them: the
// saved files from home over reports a Python writer left (a row's name and
// its detail read off the captures by tesseract), and the BLE test screen
// from the about screen naming a button after each simulated meter.
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace playerscene;

namespace
{
std::string ProductBundle()
{
    const std::string data = VORLA_PRODUCT_PLAYER_DATA;
    return data.substr(0, data.rfind('/'));
}

std::string Reference(const std::string& arguments, int* status)
{
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/app_settings_reference.py' " + arguments + " 2>&1",
                      status);
}

// A tap at (x, y) points from the screen's centre, y up.
std::string TapAt(int frame, float x, float y)
{
    const std::string at = " " + std::to_string(static_cast<int>(187.5f + x)) + " " + std::to_string(static_cast<int>(406.0f - y)) + "\n";
    return std::to_string(frame) + " 0 began" + at + std::to_string(frame + 1) + " 0 ended" + at;
}

// tesseract reads the text in the box of points (centre x, y; w by h).
::testing::AssertionResult Reads(const std::string& png, float x, float y, float w, float h, const std::string& text)
{
    int status = -1;
    const std::string out = Reference("read '" + png + "' " + std::to_string(x * 3) + " " + std::to_string(y * 3) + " " +
                                          std::to_string(w * 3) + " " + std::to_string(h * 3) + " '" + text + "'",
                                      &status);
    if (status == 0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << out;
}
} // namespace

TEST(PlayerAppProductScreensTests, HomeOpensTheSavedFilesAndAboutTheTestScreen)
{
    const std::string persistent = MakeTestFolder("product-files-persistent");
    int status = -1;
    const std::string listed = Reference("write-reports '" + persistent + "'", &status);
    ASSERT_EQ(status, 0) << listed;
    std::istringstream lines(listed);
    std::string first;
    std::getline(lines, first);
    const std::string touches = TapAt(420, -150, 370) +   // home's saved files
                                TapAt(480, 60, 245) +     // row 0
                                TapAt(540, 0, -333) + TapAt(560, 0, -333) +   // back to the list, home
                                TapAt(580, 150, 370) + TapAt(600, 0, -285);   // about, its BLE test
    const std::string frames = MakeTestFolder("product-files-frames");
    const std::string home = MakeTestFolder("product-files-home");
    const std::string touchesFile = touchesfiletest::WriteTouchesFile("product-files-touches", touches);
    const std::string bundle = ProductBundle();
    const std::string output =
        RunCommand("HOME='" + home + "' '" + bundle + "/vorla-player' --bundle '" + bundle + "' --headless --meters '" VORLA_SOURCE_DIR
                   "/Data/Meters/two-meters.txt' --persistent '" + persistent + "' --touches '" + touchesFile +
                   "' --frames 660 --screenshot '" + frames + "' --screenshot-every 20 2>&1",
                   &status);
    unlink(touchesFile.c_str());
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    // Three reports: the first row (of 140 points under the search) is the
    // folder's first report; its detail shows the title and the first row.
    EXPECT_TRUE(Reads(Capture(frames, 460), 0, 245, 340, 130, first));
    EXPECT_TRUE(Reads(Capture(frames, 520), 0, 385, 340, 34, "File: " + first));
    EXPECT_TRUE(Reads(Capture(frames, 520), 0, 108, 320, 70, "Date: 2026/3/7"));
    EXPECT_TRUE(Reads(Capture(frames, 660), 0, 240, 300, 40, "0000D431"));
    EXPECT_TRUE(Reads(Capture(frames, 660), 0, 190, 300, 40, "0001E240"));
}
