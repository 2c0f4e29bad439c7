// The photo screen end to end: the built player on the product folder with a
// humidity meter and a back camera filming a still picture of four coloured
// quarters. Taps open the meter's card, its screen, the photo screen, and
// capture twice in a row. The photo library's files are read by PIL (the
// camera picture fitted and turned as the screen shows it, also where the
// hidden buttons were) and tesseract (the readings lines), the mix by numpy
// against sox's decode of the shutter (photo_end_to_end.py).
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerSceneBuilder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <unistd.h>

using namespace playerscene;

namespace
{
const char* const kShutterSource = "/usr/share/sounds/freedesktop/stereo/camera-shutter.oga";
const char* const kAlbum = "/Photos/Meter Photos";
// Taps at the centres of the buttons, y from the top in points: card 0, the
// meter screen's photo button, then the capture button twice.
constexpr int kCardFrame = 400, kPhotoFrame = 410, kCaptureFrames[2] = {440, 443}, kFrames = 470;
// The camera's only preset, and the angle the stand-in reports for the back
// camera in portrait.
constexpr int kFrameWidth = 1920, kFrameHeight = 1080, kBackCameraAngle = 90;
// The mixer's rate: headless, frame N starts at (N - 1) / 60 s.
constexpr int kMixRate = 48000;

std::string Checker()
{
    return std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR "/Tests/Classes/photo_end_to_end.py'";
}

struct PhotoRun
{
    int status = -1;
    std::string output;
    std::string persistent;
    std::string mix;
};

// The run, its photo library answering as `library` says ("" for the
// default), under a German locale: the photo's name keeps the fixed culture.
PhotoRun RunPhotoScreen(const std::string& folder, const std::string& library = std::string())
{
    PhotoRun run;
    run.persistent = MakeTestFolder("photo-persistent");
    run.mix = folder + "/mix.wav";
    const std::string frames = MakeTestFolder("photo-frames");
    std::string taps;
    const auto tap = [&](int frame, int x, int y) {
        taps += std::to_string(frame) + " 0 began " + std::to_string(x) + " " + std::to_string(y) + "\n" + std::to_string(frame + 1) +
                " 0 ended " + std::to_string(x) + " " + std::to_string(y) + "\n";
    };
    tap(kCardFrame, 187, 176);
    tap(kPhotoFrame, 187, 571);
    for (int frame : kCaptureFrames)
        tap(frame, 187, 706);
    const std::string touches = touchesfiletest::WriteTouchesFile("photo-touches", taps);
    run.output = RunCommand("HOME='" + MakeTestFolder("photo-home") + "' LANG=de_DE.UTF-8 LC_ALL=de_DE.UTF-8 timeout --kill-after=10 600 '" + shellprocesstest::ProductBundle() +
                                "/vorla-player' --bundle '" + shellprocesstest::ProductBundle() + "' --headless --meters '" + folder +
                                "/meters.txt' --cameras '" + folder + "/cameras.txt' --touches '" + touches + "' --persistent '" +
                                run.persistent + "' --audio-out '" + run.mix + "' --frames " + std::to_string(kFrames) +
                                " --screenshot '" + frames + "' --screenshot-every 235" +
                                (library.empty() ? std::string() : " --photo-library " + library) + " 2>&1",
                            &run.status);
    unlink(touches.c_str());
    return run;
}

// The last reading line the plug-in logged.
std::string LastReadingLine(const std::string& output)
{
    const std::string marker = "Meter reading: ";
    const size_t at = output.rfind(marker);
    if (at == std::string::npos)
        return std::string();
    const size_t end = output.find('\n', at);
    return output.substr(at + marker.size(), end == std::string::npos ? std::string::npos : end - at - marker.size());
}

// The mix's ticks at the start of each capture's frame: a tap ends in the
// frame after its began record, and frame N starts at (N - 1) / 60 s.
std::string CaptureTicks()
{
    std::string ticks;
    for (int frame : kCaptureFrames)
        ticks += " " + std::to_string(frame * kMixRate / 60);
    return ticks;
}

void WriteInputs(const std::string& folder)
{
    int status = -1;
    // Four quarters (red, green / blue, yellow) with a blue ramp across.
    const std::string made = RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                                            " -c \"import sys, numpy as n; from PIL import Image; a = n.zeros((480, 640, 3), n.uint8); "
                                            "a[:240, :320] = (220, 40, 40); a[:240, 320:] = (40, 200, 60); a[240:, :320] = (40, 60, 220); "
                                            "a[240:, 320:] = (230, 210, 40); a[:, :, 2] = n.clip(a[:, :, 2].astype(int) + n.arange(640)[None, :] * 30 // 640, 0, 255); "
                                            "Image.fromarray(a).save(sys.argv[1])\" '" + folder + "/still.png' 2>&1",
                                        &status);
    ASSERT_EQ(status, 0) << made;
    std::ofstream(folder + "/cameras.txt") << "camera Back Camera\n  position back\n  size " << kFrameWidth << " " << kFrameHeight
                                           << "\n  presets " << kFrameWidth << "x" << kFrameHeight << "\n  rates 1-30\n  image still.png\n"
                                           << "permission video authorized\n";
    std::ofstream(folder + "/meters.txt") << "meter anemometer\n  number 0000D431\n  label AN-200\n  model 2\n  flags 00\n"
                                             "  reading 0 velocity 5.25 flow 120.5 temp 25 rh 50\n";
}
} // namespace

TEST(PlayerPhotoScreenTests, ACaptureSavesTheTurnedCameraPictureWithTheReadingsAndPlaysTheShutterOnce)
{
    const std::string folder = MakeTestFolder("photo-inputs");
    ASSERT_NO_FATAL_FAILURE(WriteInputs(folder));
    int status = -1;

    // The two captures' names come from the wall clock: a pair that
    // straddles a second is run again, up to three times. On a machine too
    // slow for both captures to fall in one second (a sanitizer build under
    // load), the pair keeps two names of different seconds; two files either
    // way, so the gallery never writes one over the other.
    PhotoRun run;
    std::vector<std::string> photos;
    bool sameSecond = false;
    for (int attempt = 0; attempt < 3 && !sameSecond; ++attempt)
    {
        run = RunPhotoScreen(folder);
        ASSERT_EQ(run.status, 0) << run.output;
        photos = FilesEndingWith(run.persistent + kAlbum, ".png");
        ASSERT_EQ(photos.size(), 2u) << run.output;
        sameSecond = photos[0].find(" (2).png") != std::string::npos || photos[1].find(" (2).png") != std::string::npos;
    }
    EXPECT_EQ(run.output.find("Exception"), std::string::npos) << run.output;
    // "NAME.png" and "NAME (2).png", both logged.
    const std::string first = photos[0].find(" (2)") == std::string::npos ? photos[0] : photos[1];
    const std::string second = sameSecond ? first.substr(0, first.size() - 4) + " (2).png" : (first == photos[0] ? photos[1] : photos[0]);
    if (sameSecond)
        EXPECT_TRUE(photos[0] == second || photos[1] == second) << photos[0] << " " << photos[1];
    else
        std::printf("every run's two captures straddled a second: %s, %s\n", first.c_str(), second.c_str());
    // Year, month, day and the long time of the fixed culture, whatever the locale.
    for (const std::string& name : {first, sameSecond ? first : second})
        EXPECT_TRUE(std::regex_match(name, std::regex("20[0-9]{2}-[0-9]{1,2}-[0-9]{1,2}-[0-9]{1,2}:[0-9]{2}:[0-9]{2} [AP]M\\.png"))) << name;
    for (const std::string& name : {first, second})
        EXPECT_NE(run.output.find("PhotoGallery: saved " + run.persistent + kAlbum + "/" + name), std::string::npos) << name;

    const std::string photo = run.persistent + kAlbum + "/" + first;
    std::string out = RunCommand(Checker() + " camera '" + photo + "' '" + folder + "/still.png' " + std::to_string(kFrameWidth) + " " +
                                     std::to_string(kFrameHeight) + " " + std::to_string(kBackCameraAngle) + " 2>&1",
                                 &status);
    EXPECT_EQ(status, 0) << out;
    const std::string line = LastReadingLine(run.output);
    ASSERT_FALSE(line.empty()) << run.output;
    out = RunCommand(Checker() + " overlay '" + photo + "' '" + line + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    // One shutter per capture, each from the start tick of its capture's frame.
    const std::string ticks = CaptureTicks();
    out = RunCommand(Checker() + " audio '" + run.mix + "' '" + kShutterSource + "'" + ticks + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
}

TEST(PlayerPhotoScreenTests, ARefusedPhotoLibrarySavesNothingAndLogsNoSave)
{
    const std::string folder = MakeTestFolder("photo-refused");
    ASSERT_NO_FATAL_FAILURE(WriteInputs(folder));
    const PhotoRun run = RunPhotoScreen(folder, "denied");
    ASSERT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output.find("PhotoGallery"), std::string::npos) << run.output;
    EXPECT_EQ(access((run.persistent + "/Photos").c_str(), F_OK), -1);
    // Both shutters played all the same.
    int status = -1;
    const std::string ticks = CaptureTicks();
    const std::string out = RunCommand(Checker() + " audio '" + run.mix + "' '" + kShutterSource + "'" + ticks + " 2>&1", &status);
    EXPECT_EQ(status, 0) << out;
    // An answer of neither kind stops the player before launch.
    const std::string refused = RunCommand("'" + shellprocesstest::ProductBundle() + "/vorla-player' --headless --frames 1 --photo-library maybe 2>&1",
                                           &status);
    EXPECT_EQ(status, 1);
    EXPECT_NE(refused.find("--photo-library takes denied or granted, not maybe"), std::string::npos) << refused;
}
