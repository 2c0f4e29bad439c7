// The built product's second wave of screens, as a user reaches them: the
// saved files from home over reports a Python writer left (a row's name and
// its detail read off the captures by tesseract; rows and detail rows below
// the views dragged into them; a search ended on the keyboard; the masked
// list on OpenGL ES 2 and 3), and the BLE test screen from the about screen
// naming a button after each simulated meter.
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace playerscene;

namespace
{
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

// A finger put down at (x, fromY) and moved straight to (x, toY) over 16
// frames, lifted on the next; points from the screen's centre, y up.
std::string DragAt(int frame, float x, float fromY, float toY)
{
    std::string records;
    const int steps = 16;
    for (int i = 0; i <= steps + 1; ++i)
    {
        const float y = fromY + (toY - fromY) * static_cast<float>(std::min(i, steps)) / steps;
        const char* phase = i == 0 ? "began" : i <= steps ? "moved" : "ended";
        records += std::to_string(frame + i) + " 0 " + phase + " " + std::to_string(static_cast<int>(187.5f + x)) + " " +
                   std::to_string(static_cast<int>(406.0f - y)) + "\n";
    }
    return records;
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
// The box of points (centre x, y; w by h) holds one colour only.
::testing::AssertionResult Blank(const std::string& png, float x, float y, float w, float h)
{
    int status = -1;
    const std::string out = Reference("blank '" + png + "' " + std::to_string(x * 3) + " " + std::to_string(y * 3) + " " +
                                          std::to_string(w * 3) + " " + std::to_string(h * 3),
                                      &status);
    if (status == 0)
        return ::testing::AssertionSuccess() << png << " is blank there";
    return ::testing::AssertionFailure() << png << ": " << out;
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
                                TapAt(480, 60, 275) +     // row 0
                                TapAt(540, 0, -333) + TapAt(560, 0, -333) +   // back to the list, home
                                TapAt(580, 150, 370) + TapAt(600, 0, -285);   // about, its BLE test
    const std::string frames = MakeTestFolder("product-files-frames");
    const std::string home = MakeTestFolder("product-files-home");
    const std::string touchesFile = touchesfiletest::WriteTouchesFile("product-files-touches", touches);
    const std::string bundle = shellprocesstest::ProductBundle();
    const std::string output =
        RunCommand("HOME='" + home + "' '" + bundle + "/vorla-player' --bundle '" + bundle + "' --headless --meters '" VORLA_SOURCE_DIR
                   "/Data/Meters/two-meters.txt' --persistent '" + persistent + "' --touches '" + touchesFile +
                   "' --frames 660 --screenshot '" + frames + "' --screenshot-every 20 2>&1",
                   &status);
    unlink(touchesFile.c_str());
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    // Three reports: the first row (110 points at the top of the list's
    // view) is the folder's first report; its detail shows the title and the
    // first detail row at the top of its view.
    EXPECT_TRUE(Reads(Capture(frames, 460), 0, 275, 340, 110, first));
    // The empty search field shows its placeholder.
    EXPECT_TRUE(Reads(Capture(frames, 460), 0, 350, 340, 30, "Search"));
    EXPECT_TRUE(Reads(Capture(frames, 520), 0, 385, 340, 34, "File: " + first));
    EXPECT_TRUE(Reads(Capture(frames, 520), 0, 240, 320, 150, "Date: 2026/3/7"));
    EXPECT_TRUE(Reads(Capture(frames, 660), 0, 240, 300, 40, "0000D431"));
    EXPECT_TRUE(Reads(Capture(frames, 660), 0, 190, 300, 40, "0001E240"));
    // The preferences the run wrote sit in the library, not among the reports.
    EXPECT_NE(access((persistent + "/Preferences.defaults").c_str(), F_OK), 0);
    EXPECT_EQ(access((persistent + "/Library/Preferences/Preferences.defaults").c_str(), F_OK), 0);
}

// Seven reports: three rows fit the list's view. Two drags up bring the
// last row to the view's bottom, a tap there opens it, and a drag in its
// detail brings its sixth detail row, masked below the view before, into
// it. Left and opened again, the list starts at its top; a search typed on
// the keyboard and ended with its Done lists the three reports holding the
// text, no button pressed, and the next detail opens at its top.
TEST(PlayerAppProductScreensTests, DraggedRowsAndDetailRowsComeIntoViewAndDoneRunsTheSearch)
{
    const std::string persistent = MakeTestFolder("product-scroll-persistent");
    int status = -1;
    const std::string listed = Reference("write-many-reports '" + persistent + "'", &status);
    ASSERT_EQ(status, 0) << listed;
    std::vector<std::string> order;
    std::istringstream lines(listed);
    for (std::string name; std::getline(lines, name);)
        order.push_back(name);
    ASSERT_EQ(order.size(), 7u) << listed;
    const std::string touches = TapAt(420, -150, 370) +                                  // home's saved files
                                DragAt(480, 0, -140, 300) + DragAt(520, 0, -140, 300) +   // the list to its end
                                TapAt(600, 60, -115) +                                     // the last row
                                DragAt(660, 0, -250, 300) +                                // its detail to its end
                                TapAt(740, 0, -333) + TapAt(760, 0, -333) +                // back to the list, home
                                TapAt(780, -150, 370) +                                    // the saved files again
                                TapAt(840, 0, 350) + "846 text 54321\n850 done\n" +     // search
                                TapAt(890, 60, 275);                                       // its first row
    const std::string frames = MakeTestFolder("product-scroll-frames");
    const std::string home = MakeTestFolder("product-scroll-home");
    const std::string touchesFile = touchesfiletest::WriteTouchesFile("product-scroll-touches", touches);
    const std::string bundle = shellprocesstest::ProductBundle();
    const std::string output =
        RunCommand("HOME='" + home + "' '" + bundle + "/vorla-player' --bundle '" + bundle + "' --headless --persistent '" + persistent +
                       "' --touches '" + touchesFile + "' --frames 940 --screenshot '" + frames + "' --screenshot-every 20 2>&1",
                   &status);
    unlink(touchesFile.c_str());
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    // The list's view (340 x 500 from 330 down) holds rows of 110 every 150
    // points: the first three, then the top of the fourth at its bottom.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Reads(Capture(frames, 460), 0, 275.0f - 150 * i, 340, 110, order[size_t(i)])) << i;
    EXPECT_FALSE(Blank(Capture(frames, 460), 0, -145, 340, 50));
    // Dragged to its end: the last three rows fill the view's bottom.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Reads(Capture(frames, 580), 0, -115.0f + 150 * i, 340, 110, order[size_t(6 - i)])) << i;
    // Its detail: the title and detail rows of 150 every 187.8 points from
    // 315 down, the fourth cut at the view's bottom, the sixth not drawn.
    EXPECT_TRUE(Reads(Capture(frames, 640), 0, 385, 340, 34, "File: " + order[6]));
    // The writer's report i (54321-00i, then 777-00(i - 3)) has 3 + i points.
    const std::string& last = order[6];
    const int index = (last.rfind("777-", 0) == 0 ? 3 : 0) + (last[last.find('-') + 3] - '0');
    EXPECT_TRUE(Reads(Capture(frames, 640), 0, 240, 320, 150, "Date: 2026/3/" + std::to_string(7 + index)));
    EXPECT_TRUE(Reads(Capture(frames, 640), 0, 52.2f, 320, 150, "Points: " + std::to_string(3 + index)));
    // Dragged to its end: the fifth and sixth detail rows at the view's bottom.
    EXPECT_TRUE(Reads(Capture(frames, 720), 0, 0, 320, 150, "Temperature average: 2" + std::to_string(index) + ".5 C"));
    EXPECT_TRUE(Reads(Capture(frames, 720), 0, -188, 320, 150, "Last row of " + order[6]));
    // Left dragged to its end, the list opens again at its top.
    EXPECT_TRUE(Reads(Capture(frames, 820), 0, 275, 340, 110, order[0]));
    // The search ended on the keyboard lists the three 54321 reports in the
    // folder's order and nothing below them.
    std::vector<std::string> matching;
    std::copy_if(order.begin(), order.end(), std::back_inserter(matching), [](const std::string& n) { return n.rfind("54321-", 0) == 0; });
    ASSERT_EQ(matching.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Reads(Capture(frames, 880), 0, 275.0f - 150 * i, 340, 110, matching[size_t(i)])) << i;
    EXPECT_TRUE(Blank(Capture(frames, 880), 0, -145, 340, 50));
    // Its first row's detail starts at its top, not where the last one was dragged to.
    EXPECT_TRUE(Reads(Capture(frames, 920), 0, 385, 340, 34, "File: " + matching[0]));
    const int first = matching[0][8] - '0';   // 54321-00i
    EXPECT_TRUE(Reads(Capture(frames, 920), 0, 240, 320, 150, "Date: 2026/3/" + std::to_string(7 + first)));
}

// The saved files' list is a scroll view under a stencil mask. On OpenGL ES 2
// (Mesa held to 2.0) the player draws it with the GLSL ES 1.00 programs and
// the packed depth-stencil buffer, and every capture of a walk that opens the
// list and drags it is the ES 3 run's, byte for byte; the row cut by the
// view's bottom edge draws nothing below it. The quality level is pinned to
// one without multisampling, which only the ES 3 surface has here.
TEST(PlayerAppProductScreensTests, MaskedListClipsTheSameOnOpenGLES2AndES3)
{
    const std::string touches = TapAt(420, -150, 370) +      // home's saved files
                                DragAt(480, 0, -140, 10);      // the list up by a row
    const std::string touchesFile = touchesfiletest::WriteTouchesFile("product-levels-touches", touches);
    const std::string bundle = shellprocesstest::ProductBundle();
    struct Run
    {
        const char* name;
        const char* environment;
        const char* device;
        std::string frames;
    };
    Run runs[] = {{"es3", "", "OPENGL LOG: Creating OpenGL ES 3.", ""},
                  {"es2", "MESA_GLES_VERSION_OVERRIDE=2.0 ", "OPENGL LOG: Creating OpenGL ES 2.0 graphics device", ""}};
    for (Run& run : runs)
    {
        const std::string prefix = std::string("product-levels-") + run.name;
        const std::string persistent = MakeTestFolder((prefix + "-persistent").c_str());
        int status = -1;
        const std::string listed = Reference("write-many-reports '" + persistent + "'", &status);
        ASSERT_EQ(status, 0) << listed;
        ASSERT_EQ(mkdir((persistent + "/Library").c_str(), 0700), 0);
        ASSERT_EQ(mkdir((persistent + "/Library/Preferences").c_str(), 0700), 0);
        std::ofstream(persistent + "/Library/Preferences/Preferences.defaults") << "i\tVorlaGraphicsQuality\t2\n";
        run.frames = MakeTestFolder((prefix + "-frames").c_str());
        const std::string output =
            RunCommand(std::string(run.environment) + "HOME='" + MakeTestFolder((prefix + "-home").c_str()) + "' '" + bundle +
                           "/vorla-player' --bundle '" + bundle + "' --headless --persistent '" + persistent + "' --touches '" +
                           touchesFile + "' --frames 540 --screenshot '" + run.frames + "' --screenshot-every 20 2>&1",
                       &status);
        ASSERT_EQ(status, 0) << output;
        EXPECT_NE(output.find(run.device), std::string::npos) << output;
        EXPECT_EQ(output.find("is not available in shader blob"), std::string::npos) << output;
        EXPECT_EQ(output.find("Exception"), std::string::npos) << output;
    }
    unlink(touchesFile.c_str());
    // The view (340 x 500 from 330 down) cuts a row at its bottom, -170;
    // below it lies the background.
    for (int frame : {460, 540})
    {
        EXPECT_FALSE(Blank(Capture(runs[1].frames, frame), 0, -150, 340, 30)) << frame;
        EXPECT_TRUE(Blank(Capture(runs[1].frames, frame), 60, -200, 200, 40)) << frame;
    }
    const std::vector<std::string> names = FilesEndingWith(runs[0].frames, ".png");
    ASSERT_EQ(names.size(), 27u);
    ASSERT_EQ(names, FilesEndingWith(runs[1].frames, ".png"));
    for (const std::string& name : names)
        EXPECT_TRUE(FileBytes(runs[0].frames + "/" + name) == FileBytes(runs[1].frames + "/" + name)) << name << " differs";
}
