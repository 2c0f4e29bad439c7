// The built player's `--audio-out FILE`: a headless run writes the final mix
// of the engine test folder as 48000 Hz stereo float, read back by scipy:
// from its start tick the 2D source on "Left" plays the tone on both sides
// as numpy's sine, silence elsewhere. The headless kit renders every block whose
// start the frame clock has passed, so the file ends with the clock read in
// the last frame, within a block of the run's 120 frames at 60 Hz (96000
// samples). A folder whose stored audio manager is disabled writes nothing.
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/TimeManager.h"
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
constexpr int kFrames = 120;
constexpr long kRunSamples = 48000L * kFrames / 60;
constexpr long kBlock = 1024;

// "RATE CHANNELS DTYPE PEAK" and the frame count on a second line.
std::string ReadMix(const std::string& path, long& frames)
{
    const std::string script = "import scipy.io.wavfile as w, numpy as n; r, d = w.read('" + path +
                               "'); print(r, d.shape[1], d.dtype, float(n.abs(d).max())); print(d.shape[0])";
    int status = -1;
    const std::string read = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
    const size_t line = read.find('\n');
    if (status != 0 || line == std::string::npos)
        return read;
    frames = std::strtol(read.c_str() + line + 1, nullptr, 10);
    return read.substr(0, line);
}

// "ERROR OUTSIDE": how far both channels stray from numpy's half second of a
// 1 kHz sine at volume 1 from the tick the tone starts (the sample before its
// first non-zero one), and the largest sample before and after it.
std::string ToneMismatch(const std::string& path)
{
    const std::string script =
        "import scipy.io.wavfile as w, numpy as n\n"
        "r, d = w.read('" + path + "')\n"
        "loud = n.nonzero(n.abs(d).max(axis=1) > 0)[0]\n"
        "s = max(int(loud[0]) - 1, 0) if len(loud) else 0\n"
        "ref = n.sin(2 * n.pi * 1000 * n.arange(24000) / 48000)[:, None]\n"
        "part = d[s:s + 24000]\n"
        "err = float(n.abs(part - ref[:len(part)]).max()) if len(part) == 24000 else 1.0\n"
        "rest = max(float(n.abs(d[:s]).max()) if s else 0.0, float(n.abs(d[s + 24000:]).max()) if len(d) > s + 24000 else 0.0)\n"
        "print('%.3g %.3g' % (err, rest))\n";
    int status = -1;
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
}

void ExpectTone(const std::string& path)
{
    double error = 1, outside = 1;
    const std::string result = ToneMismatch(path);
    ASSERT_EQ(std::sscanf(result.c_str(), "%lf %lf", &error, &outside), 2) << result;
    EXPECT_LE(error, 1e-4) << result;
    EXPECT_EQ(outside, 0.0) << result;
}

// Keeps the audio clock the last frame reads.
class LastFrameClockController : public playerscene::CountingController
{
public:
    uint64_t clock = 0;
    bool disabled = false;

protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != static_cast<uint64_t>(kFrames))
            return;
        IAudio* audio = GetIAudio();
        clock = audio != nullptr ? audio->GetDSPClock() : 0;
        disabled = audio == nullptr || audio->IsAudioDisabled();
    }
};

// The death test's body: the player in this process on the frame clock with
// the mix going to `path`; the last frame's clock and whether audio was off
// go into `record`.
int RunWithAudioOut(const std::string& dataFolder, const std::string& path, const std::string& record)
{
    setenv("HOME", MakeTestFolder("audio-out-home").c_str(), 1);
    playerscene::UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&playerscene::ClockSeconds);
    SetAudioOutputFile(path.c_str());
    LastFrameClockController* controller = new LastFrameClockController();
    const std::string bundle = dataFolder.substr(0, dataFolder.rfind('/'));
    const int status = playerscene::RunPlayerHere("", bundle, *controller, kFrames);
    CloseAudioOutputFile();
    std::ofstream(record) << controller->clock << ' ' << (controller->disabled ? 1 : 0) << '\n';
    return status;
}

void ReadRecord(const std::string& record, uint64_t& clock, int& disabled)
{
    std::ifstream in(record);
    in >> clock >> disabled;
}
} // namespace

TEST(PlayerAudioOut, AHeadlessRunWritesTheToneUpToTheLastFramesClock)
{
    const std::string folder = MakeTestFolder("player-audio-out");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/mix.wav";
    int status = -1;
    const std::string output =
        RunCommand("env -u DISPLAY -u WAYLAND_DISPLAY HOME='" + MakeTestFolder("home") + "' '" +
                       shellprocesstest::BuiltBundle() + "/vorla-player' --headless --frames 120 --audio-out '" + path +
                       "' 2>&1",
                   &status);
    ASSERT_EQ(status, 0) << output;
    EXPECT_EQ(output.find("FMOD"), std::string::npos) << output;

    long frames = -1;
    EXPECT_EQ(ReadMix(path, frames).substr(0, 16), "48000 2 float32 ");
    ExpectTone(path);
    // The entry's last frame runs at 119/60 s (95200 samples): the blocks
    // started by then end at 93 × 1024.
    EXPECT_EQ(frames, (95200 + kBlock - 1) / kBlock * kBlock);
    EXPECT_LE(std::labs(frames - kRunSamples), kBlock) << frames;
}

// In this process the last frame's clock is read through the audio module;
// the file holds exactly that many frames.
TEST(PlayerAudioOutDeathTest, TheFileHoldsTheClockReadInTheLastFrame)
{
    const std::string folder = MakeTestFolder("player-audio-out-here");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/mix.wav";
    const std::string record = folder + "/clock.txt";
    EXPECT_EXIT(std::exit(RunWithAudioOut(VORLA_BUILT_PLAYER_DATA, path, record)), ::testing::ExitedWithCode(0), "");

    uint64_t clock = 0;
    int disabled = -1;
    ReadRecord(record, clock, disabled);
    EXPECT_EQ(disabled, 0);
    long frames = -1;
    EXPECT_EQ(ReadMix(path, frames).substr(0, 16), "48000 2 float32 ");
    ExpectTone(path);
    EXPECT_EQ(static_cast<uint64_t>(frames), clock);
    EXPECT_LE(std::labs(frames - kRunSamples), kBlock) << frames;
}

TEST(PlayerAudioOutDeathTest, DisabledAudioWritesNoFile)
{
    const std::string folder = MakeTestFolder("player-audio-out-disabled");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/mix.wav";
    const std::string record = folder + "/clock.txt";
    EXPECT_EXIT(std::exit(RunWithAudioOut(VORLA_BUILT_PLAYER_DATA_WITHOUT_AUDIO, path, record)),
                ::testing::ExitedWithCode(0), "");

    uint64_t clock = 1;
    int disabled = -1;
    ReadRecord(record, clock, disabled);
    EXPECT_EQ(disabled, 1);
    EXPECT_EQ(clock, 0u);
    EXPECT_FALSE(std::ifstream(path).good()) << "disabled audio writes no file";
}
