// The app's shutter sound end to end: the whole player on the product folder,
// its mix written as with `--audio-out`; at frame 10 script code plays
// "Shutter" once on a new source, as the photo screen does. From the tick it
// starts the mix is sox's float decode of the sound's source file, brought
// from its rate to the mixer's 48 kHz by numpy with the mixer's own linear
// interpolation (32.32 fixed-point steps), and silence before and after.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

using namespace playerscene;

namespace
{
const char* const kShutterSource = "/usr/share/sounds/freedesktop/stereo/camera-shutter.oga";
constexpr uint64_t kShotFrame = 10;

std::string& ReportFile()
{
    static std::string file;
    return file;
}

DravikMethod* SourceMethod(const char* name, int parameters)
{
    DravikClass* klass = dravik_class_from_name(dravik_image_loaded("VorlaEngine.AudioModule.dll"), "VorlaEngine", "AudioSource");
    return klass != nullptr ? dravik_class_get_method_from_name(klass, name, parameters) : nullptr;
}

// After frame 10: a new game object with a source, and the script call
// `PlayOneShot(clip)` with "Shutter"; the audio clock just before the call
// and the one-shots the source then holds go to the report.
class ShutterController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != kShotFrame)
            return;
        FILE* file = std::fopen(ReportFile().c_str(), "w");
        if (file == nullptr)
            return;
        AudioClip* clip = ObjectNamed<AudioClip>("Shutter");
        GameObject& object = CreateGameObject("Shutter Sound", "Transform", "AudioSource", nullptr);
        AudioSource* source = object.QueryComponent<AudioSource>();
        DravikMethod* playOneShot = SourceMethod("PlayOneShot", 1);
        IAudio* audio = GetIAudio();
        if (clip == nullptr || source == nullptr || playOneShot == nullptr || audio == nullptr)
        {
            std::fprintf(file, "no clip, source or script call\n");
            std::fclose(file);
            return;
        }
        const uint64_t clock = audio->GetDSPClock();
        void* arguments[] = {Scripting::ScriptingWrapperFor(clip)};
        DravikObject* exception = nullptr;
        dravik_runtime_invoke(playOneShot, reinterpret_cast<DravikObject*>(Scripting::ScriptingWrapperFor(source)), arguments,
                              &exception);
        std::fprintf(file, "%llu %d %d\n", static_cast<unsigned long long>(clock), source->GetOneShotCount(),
                     exception != nullptr ? 1 : 0);
        std::fclose(file);
    }
};

// The death test's body: the product folder on the frame clock for that many
// frames, the mix to `path`; the kit errors logged up to the end of the
// engine's clean-up are counted into `errors`.
int RunShutter(const std::string& path, int frames, const std::string& errors)
{
    setenv("HOME", MakeTestFolder("audio-shutter-home").c_str(), 1);
    UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&ClockSeconds);
    SetAudioOutputFile(path.c_str());
    LogCapture log;
    log.passThrough = true;
    const int status = RunPlayerHere("", shellprocesstest::ProductBundle(), *new ShutterController(), frames);
    CloseAudioOutputFile();
    std::ofstream(errors) << log.Count("Error executing") + log.Count("FMOD") << '\n';
    return status;
}

// "START ERROR BEFORE AFTER HEARD WHOLE": the mix's first non-zero frame less
// the reference's silent lead, how far the mix strays from the reference
// from there, the largest sample before and after it, and how many of the
// reference's frames the mix holds of the whole.
std::string Mismatch(const std::string& mix, const std::string& decoded)
{
    const std::string script = "import numpy as n, scipy.io.wavfile as w, subprocess\n"
                               "rate, d = w.read('" + mix + "')\n"
                               "src_rate = int(subprocess.check_output(['soxi', '-r', '" + kShutterSource + "']))\n"
                               "src = n.fromfile('" + decoded + "', dtype=n.float32).reshape(-1, 2)\n"
                               // The mixer's step and positions in 32.32 fixed point, read as it reads them.
                               "step = int(round(src_rate / rate * 2 ** 32))\n"
                               "count = (len(src) * 2 ** 32 + step - 1) // step\n"
                               "pos = n.arange(count, dtype=n.uint64) * n.uint64(step)\n"
                               "idx = (pos >> n.uint64(32)).astype(n.int64)\n"
                               "frac = ((pos & n.uint64(0xFFFFFFFF)).astype(n.float32) * n.float32(1 / 2 ** 32))[:, None]\n"
                               "padded = n.vstack([src, n.zeros((1, 2), n.float32)])\n"
                               "a, b = padded[idx], padded[idx + 1]\n"
                               "ref = a + (b - a) * frac\n"
                               "loud = n.nonzero(n.abs(d).max(axis=1) > 0)[0]\n"
                               "first = n.nonzero(n.abs(ref).max(axis=1) > 0)[0]\n"
                               "if len(loud) == 0 or len(first) == 0:\n"
                               "    print('-1 1 1 1 0 0'); raise SystemExit\n"
                               "s = int(loud[0]) - int(first[0])\n"
                               "part = d[s:s + count]\n"
                               "err = float(n.abs(part - ref[:len(part)]).max()) if len(part) else 1.0\n"
                               "before = float(n.abs(d[:s]).max()) if s > 0 else 0.0\n"
                               "after = float(n.abs(d[s + count:]).max()) if len(d) > s + count else 0.0\n"
                               "print('%d %.3g %.3g %.3g %d %d' % (s, err, before, after, len(part), count))\n";
    int status = -1;
    return RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\" 2>&1", &status);
}

struct ShutterRun
{
    unsigned long long clock = 0; // the audio clock before the call
    int oneShots = -1, exception = -1, kitErrors = -1;
    long start = -1, heard = 0, whole = -1;
    double error = 1, before = 1, after = 1;
    std::string result;
};

// Plays the shutter at frame 10 in a run of that many frames.
void RunAndCompare(int frames, ShutterRun& run)
{
    const std::string folder = MakeTestFolder("player-audio-shutter");
    ASSERT_FALSE(folder.empty());
    const std::string mix = folder + "/mix.wav";
    const std::string decoded = folder + "/sox.f32";
    int status = -1;
    const std::string sox = RunCommand(std::string("sox '") + kShutterSource + "' -t f32 '" + decoded + "' 2>&1", &status);
    ASSERT_EQ(status, 0) << sox;
    ReportFile() = folder + "/report.txt";
    const std::string errors = folder + "/errors.txt";
    EXPECT_EXIT(std::exit(RunShutter(mix, frames, errors)), ::testing::ExitedWithCode(0), "");
    std::ifstream(errors) >> run.kitErrors;

    std::ifstream in(ReportFile());
    in >> run.clock >> run.oneShots >> run.exception;
    ASSERT_TRUE(in) << "no report";
    run.result = Mismatch(mix, decoded);
    ASSERT_EQ(std::sscanf(run.result.c_str(), "%ld %lf %lf %lf %ld %ld", &run.start, &run.error, &run.before, &run.after,
                          &run.heard, &run.whole),
              6)
        << run.result;
}
} // namespace

TEST(PlayerAudioShutterDeathTest, TheShutterPlayedAtFrameTenIsSoxsDecodeResampledByTheMixersInterpolation)
{
    ShutterRun run;
    RunAndCompare(90, run);
    EXPECT_EQ(run.kitErrors, 0);
    EXPECT_EQ(run.oneShots, 1);
    EXPECT_EQ(run.exception, 0);
    // The one-shot starts in the first block the mixer renders after the call.
    EXPECT_EQ(static_cast<unsigned long long>(run.start), run.clock) << run.result;
    // The step is exactly two source frames: what is left is how far the two
    // decoders of the same stream differ.
    EXPECT_LE(run.error, 2e-5) << run.result;
    EXPECT_EQ(run.before, 0.0) << run.result;
    EXPECT_EQ(run.after, 0.0) << run.result;
    EXPECT_EQ(run.heard, run.whole) << run.result;
}

// Quitting at frame 30, with the shutter's one-shot still playing: what was
// mixed is the sound so far, and neither the source's stop at quit nor its
// clip's leaves the kit anything to complain of.
TEST(PlayerAudioShutterDeathTest, QuittingWhileTheShutterPlaysLogsNoKitError)
{
    ShutterRun run;
    RunAndCompare(30, run);
    EXPECT_EQ(run.kitErrors, 0);
    EXPECT_EQ(run.oneShots, 1);
    EXPECT_EQ(static_cast<unsigned long long>(run.start), run.clock) << run.result;
    EXPECT_LE(run.error, 2e-5) << run.result;
    EXPECT_EQ(run.before, 0.0) << run.result;
    EXPECT_GT(run.heard, 0) << run.result;
    EXPECT_LT(run.heard, run.whole) << "the run ends before the sound would";
}
