// The built player's `--audio-out FILE`: a headless run writes the final mix
// of the engine test folder, which plays nothing, as 48000 Hz stereo float
// silence, read back by scipy.
#include "Tests/Classes/ShellProcessTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(PlayerAudioOut, AHeadlessRunWritesTheSilentMixUpToTheLastFramesClock)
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

    const std::string script = "import scipy.io.wavfile as w, numpy as n; r, d = w.read('" + path +
                               "'); print(r, d.shape[1], d.dtype, float(n.abs(d).max())); print(d.shape[0])";
    const std::string read = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
    ASSERT_EQ(status, 0) << read;
    const size_t line = read.find('\n');
    ASSERT_NE(line, std::string::npos) << read;
    EXPECT_EQ(read.substr(0, line), "48000 2 float32 0.0");
    // The last frame's step runs at 119/60 s on the frame clock (95200
    // samples) and renders whole blocks of 1024 due by then.
    const long frames = std::strtol(read.c_str() + line + 1, nullptr, 10);
    EXPECT_EQ(frames, 95200 / 1024 * 1024);
}
