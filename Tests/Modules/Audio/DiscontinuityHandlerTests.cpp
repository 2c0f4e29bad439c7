/*
 * Checks the 64-frame fades of DiscontinuityHandler against a float32 model of the same arithmetic
 * in numpy. Each case sends one generated buffer both through the handler and, by way of files and
 * a Python process, through the model, then compares the two sample by sample. The remaining tests
 * pin down the curve itself, the end points of a full fade and the inputs that amount to zero
 * frames. Lengths passed to the handler count samples, not frames.
 */
#include "Modules/Audio/Public/sound/DiscontinuityHandler.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// numpy's float32 view of the two fades: reads the input samples, writes the
// faded frames (fade-in: the whole buffer; fade-out: the last n frames).
const char* const kReference = R"PY(
import sys
import numpy as np
f32 = np.float32
mode, channels, path_in, path_out = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
x = np.fromfile(path_in, dtype=np.float32)
i = np.arange(64, dtype=np.float32)
curve = (f32(0.5) - f32(0.5) * np.cos(i * f32(0.049087387))).astype(np.float32)
frames = len(x) // channels if channels else 0
n = min(frames, 64)
if n == 0:
    out = x.copy() if mode == 'in' else np.zeros(0, dtype=np.float32)
else:
    step = f32(64) / f32(n)
    pos = np.arange(n, dtype=np.float32) * step
    fl = np.floor(pos)
    nxt = np.minimum(63, np.floor(fl + step)).astype(int)
    idx = fl.astype(int)
    if mode == 'in':
        a, b = curve[idx], curve[nxt]
    else:
        a, b = curve[63 - idx], curve[63 - nxt]
    gain = (a + (pos - fl) * (b - a)).astype(np.float32)
    frames_x = x[:frames * channels].reshape(frames, channels)
    if mode == 'in':
        out = x.copy()
        head = (frames_x[:n] * gain[:, None]).astype(np.float32)
        out[:n * channels] = head.reshape(-1)
    else:
        out = (frames_x[frames - n:] * gain[:, None]).astype(np.float32).reshape(-1)
out.astype(np.float32).tofile(path_out)
)PY";

// Values run from about -0.45 to 0.95 and differ from one sample to the next, so a gain applied to
// the wrong channel or frame shows up in the comparison.
std::vector<float> Samples(uint32_t count)
{
    std::vector<float> samples(count);
    for (uint32_t k = 0; k < count; ++k)
        samples[k] = 0.25f + 0.7f * std::sin(0.37f * static_cast<float>(k));
    return samples;
}

// Runs the model on the input and returns what it wrote. The script and data files have fixed
// names in the folder and are overwritten by each call, so calls must not overlap.
std::vector<float> NumpyFade(const std::string& folder, const char* mode, uint16_t channels, const std::vector<float>& input)
{
    const std::string script = folder + "/fade.py", in = folder + "/in.f32", out = folder + "/out.f32";
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // the command reads them.
    std::ofstream(script) << kReference;
    std::ofstream(in, std::ios::binary).write(reinterpret_cast<const char*>(input.data()), input.size() * sizeof(float));
    // Starts as a failure, so a command that never reports a status is not taken for a success.
    int status = -1;
    RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + script + " " + mode + " " + std::to_string(channels) + " " + in +
                   " " + out,
               &status);
    EXPECT_EQ(status, 0);
    const std::string bytes = FileBytes(out);
    std::vector<float> result(bytes.size() / sizeof(float));
    std::memcpy(result.data(), bytes.data(), result.size() * sizeof(float));
    return result;
}

// The tolerance is a little over three float steps just below 1.0. A failed assertion leaves only
// this helper; the calling test goes on with its next check.
void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, const std::string& what)
{
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t k = 0; k < actual.size(); ++k)
        ASSERT_NEAR(actual[k], expected[k], 2e-7f) << what << " sample " << k;
}

struct FadeCase
{
    uint16_t channels;
    uint32_t frames;
};
// Full fades, longer buffers, stretched fades down to one frame.
const FadeCase kCases[] = {{1, 64}, {2, 64}, {2, 200}, {6, 100}, {1, 10}, {2, 3}, {6, 1}, {1, 63}};
} // namespace

TEST(DiscontinuityHandler, TheCurveRisesFromZeroByTheHalfCosine)
{
    const float* curve = DiscontinuityHandler::GetFadeInCurve();
    EXPECT_EQ(curve[0], 0.0f);
    // The last entry, at i = 63, is about 0.9994: the curve stops one step short of 1.
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(curve[i], 0.5 - 0.5 * std::cos(i * M_PI / 64.0), 1e-6) << i;
    // The count is in samples: 6 channels times 64 frames.
    EXPECT_EQ(DiscontinuityHandler(6, false).FadeSampleCount(), 384u);
}

TEST(DiscontinuityHandler, FadesMatchNumpyFloat32)
{
    const std::string folder = MakeTestFolder("fades");
    ASSERT_FALSE(folder.empty());
    for (const FadeCase& c : kCases)
    {
        const std::string what = std::to_string(c.channels) + " channels, " + std::to_string(c.frames) + " frames";
        const std::vector<float> input = Samples(c.channels * c.frames);

        DiscontinuityHandler fadeIn(c.channels, true);
        std::vector<float> faded = input;
        fadeIn.ApplyFadeIn(faded.data(), static_cast<uint32_t>(faded.size()));
        EXPECT_FALSE(fadeIn.IsFadeOutApplied()) << what;
        ExpectNear(faded, NumpyFade(folder, "in", c.channels, input), "fade-in, " + what);

        DiscontinuityHandler fadeOut(c.channels, false);
        // The fade-out writes only the frames it fades, at most 64, so the output is sized for
        // those and not for the whole input.
        const uint32_t n = std::min<uint32_t>(c.frames, 64);
        // The filler is outside the range of any faded sample, so one left unwritten fails the
        // comparison.
        std::vector<float> out(n * c.channels, -9.0f);
        fadeOut.ApplyFadeOut(input.data(), static_cast<uint32_t>(input.size()), out.data());
        EXPECT_TRUE(fadeOut.IsFadeOutApplied()) << what;
        const std::vector<float> expected = NumpyFade(folder, "out", c.channels, input);
        ExpectNear(out, expected, "fade-out, " + what);

        // Written over the faded frames themselves, the result is the same.
        std::vector<float> inPlace = input;
        // With 200 stereo frames the tail starts at sample (200 - 64) * 2 = 272. Source and
        // destination are then the same memory, so each sample must be read before it is
        // overwritten.
        float* tail = inPlace.data() + (c.frames - n) * c.channels;
        DiscontinuityHandler(c.channels, false).ApplyFadeOut(inPlace.data(), static_cast<uint32_t>(inPlace.size()), tail);
        ExpectNear(std::vector<float>(tail, tail + n * c.channels), expected, "in-place fade-out, " + what);
    }
}

TEST(DiscontinuityHandler, AFullFadeOutEndsNearSilenceAndAFullFadeInStartsAtIt)
{
    std::vector<float> ones(2 * 64, 1.0f);
    DiscontinuityHandler handler(2, false);
    handler.ApplyFadeIn(ones.data(), static_cast<uint32_t>(ones.size()));
    // Both channels of frame 0 get the gain curve[0], which is zero.
    EXPECT_EQ(ones[0], 0.0f);
    EXPECT_EQ(ones[1], 0.0f);
    std::vector<float> out(2 * 64);
    std::vector<float> flat(2 * 64, 1.0f);
    handler.ApplyFadeOut(flat.data(), static_cast<uint32_t>(flat.size()), out.data());
    // The fade-out runs the curve backwards: from its top to its first rise.
    EXPECT_FLOAT_EQ(out[0], DiscontinuityHandler::GetFadeInCurve()[63]);
    // Sample 126 is the left channel of frame 63, the last one, where the reversed index 63 - 63
    // reaches the start of the curve.
    EXPECT_FLOAT_EQ(out[126], DiscontinuityHandler::GetFadeInCurve()[0]);
}

TEST(DiscontinuityHandler, NoChannelsOrNoFramesLeaveTheBufferAlone)
{
    std::vector<float> samples = {0.5f, -0.5f, 0.25f};
    const std::vector<float> before = samples;
    // Zero channels must not end up as a divisor when the frame count is worked out. The output is
    // a single float, so even one written sample would show.
    DiscontinuityHandler none(0, false);
    EXPECT_EQ(none.FadeSampleCount(), 0u);
    none.ApplyFadeIn(samples.data(), static_cast<uint32_t>(samples.size()));
    EXPECT_EQ(samples, before);
    float sentinel = 7.0f;
    none.ApplyFadeOut(samples.data(), static_cast<uint32_t>(samples.size()), &sentinel);
    EXPECT_EQ(sentinel, 7.0f);
    // Fewer samples than one frame of six channels: zero frames.
    DiscontinuityHandler six(6, false);
    six.ApplyFadeIn(samples.data(), static_cast<uint32_t>(samples.size()));
    EXPECT_EQ(samples, before);
}
