// The whole player on the built product folder, whose first scene the data
// builder wrote as the app from its sources: simulated meters advertise;
// captures, OCR by tesseract, and the reports the runs leave in the
// persistent folder (read by a numpy checker) show what a user would see.
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <algorithm>
#include <fstream>

using namespace playerscene;

namespace
{
struct AppRun
{
    int status = -1;
    std::string output;
    std::string frames;
    std::string persistent;
};

AppRun RunApp(const std::string& name, const std::string& meters, int frameCount, int every,
              const std::string& touchLines = std::string())
{
    const std::string bundle = shellprocesstest::ProductBundle();
    AppRun run;
    run.frames = MakeTestFolder((name + "-frames").c_str());
    run.persistent = MakeTestFolder((name + "-persistent").c_str());
    const std::string touches = touchLines.empty() ? std::string() : touchesfiletest::WriteTouchesFile(name + "-touches", touchLines);
    run.output = RunCommand("HOME='" + MakeTestFolder((name + "-home").c_str()) + "' '" + bundle +
                                "/vorla-player' --bundle '" + bundle + "' --headless --meters '" + meters + "' --persistent '" +
                                run.persistent + "'" + (touches.empty() ? std::string() : " --touches '" + touches + "'") +
                                " --frames " + std::to_string(frameCount) + " --screenshot '" + run.frames + "' --screenshot-every " +
                                std::to_string(every) + " 2>&1",
                            &run.status);
    if (!touches.empty())
        unlink(touches.c_str());
    return run;
}

std::string Script(const char* name)
{
    return std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/" + name + "'";
}
} // namespace

TEST(PlayerAppScreensTests, TheSplashCoversTheStartThenBothMetersCardsShowTheirNumbersAndVelocities)
{
    // After the cards, card 0 and the hub's readings open the meter's readings screen.
    const std::string taps = "425 0 began 187 176\n426 0 ended 187 176\n440 0 began 187 156\n441 0 ended 187 156\n";
    const AppRun run = RunApp("app-cards", VORLA_SOURCE_DIR "/Data/Meters/two-meters.txt", 480, 60, taps);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("is not in the device list"), std::string::npos);
    int status = -1;
    for (int frame = 60; frame < 300; frame += 60)
    {
        const std::string out = RunCommand(Script("app_screens_reference.py") + " splash '" + Capture(run.frames, frame) + "' 2>&1", &status);
        EXPECT_EQ(status, 0) << frame << "\n" << out;
    }
    const std::string out =
        RunCommand(Script("app_screens_reference.py") + " cards '" + Capture(run.frames, 420) + "' 54321:5.25 123456:3.40 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    // Both meters measure humidity: every row shows its label beside its value.
    const std::string readings = RunCommand(Script("app_screens_reference.py") + " rows '" + Capture(run.frames, 480) +
                                                "' 340 30 240:Velocity '205:Volume flow' 170:Temperature 135:Humidity "
                                                "'100:Wet bulb' '65:Dew point' 2>&1",
                                            &status);
    EXPECT_EQ(status, 0) << readings;
}

TEST(PlayerAppScreensTests, TapsRecordThreePointsAndATimedRecordIntoReportsNamedByDeviceNumber)
{
    // Names from outside: a comma and markup, and a path.
    const std::string meters = MakeTestFolder("app-meters") + "/meters.txt";
    std::ofstream(meters) << "meter anemometer\n  number 0000D431\n  label A,<b>B\n  model 3\n  flags 00\n"
                             "  reading 0 velocity 5.25 flow 120.5 temp 25 rh 50 co2 400\n"
                             "meter anemometer\n  number 0001E240\n  label ../x/y\n  model 3\n  flags 00\n"
                             "  reading 0 velocity 3.40 flow 80.0 temp 24 rh 40 co2 650\n";
    // Points, y from the top, at the centres of the scene's buttons.
    struct Tap
    {
        int frame;
        int x, y;
    };
    const Tap taps[] = {
        {400, 187, 176},   // card 0
        {410, 187, 306},   // the hub's point averaging
        {420, 87, 639},    {430, 87, 639}, {440, 87, 639},   // Record x 3
        {450, 287, 639},   // Save
        {460, 187, 739},   // back to the hub
        {470, 187, 506},   // the hub's time averaging
        {480, 87, 639},    // Start
        {1080, 287, 639},  // Stop, 600 frames later
    };
    std::string lines;
    for (const Tap& tap : taps)
        lines += std::to_string(tap.frame) + " 0 began " + std::to_string(tap.x) + " " + std::to_string(tap.y) + "\n" +
                 std::to_string(tap.frame + 1) + " 0 ended " + std::to_string(tap.x) + " " + std::to_string(tap.y) + "\n";
    const AppRun run = RunApp("app-reports", meters, 1110, 111, lines);
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // The report files (the folder also holds the player's preferences).
    const std::vector<std::string> files = FilesEndingWith(run.persistent, ".txt");
    ASSERT_EQ(files.size(), 4u) << run.output;
    int status = -1;
    const std::string out = RunCommand(Script("app_screens_reference.py") + " reports '" + run.persistent + "' 600 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    const std::string count = RunCommand(Script("app_screens_reference.py") + " count '" + Capture(run.frames, 444) + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << count;
    // The CO2 model's seven rows, each its label with its unit and statistics.
    const std::string rows = RunCommand(Script("app_screens_reference.py") + " rows '" + Capture(run.frames, 444) +
                                            "' 366 40 200:Velocity '157:Volume flow' 114:Temperature 71:Humidity 28:CO2 "
                                            "'-15:Wet bulb' '-58:Dew point' 2>&1",
                                        &status);
    EXPECT_EQ(status, 0) << rows;
}
