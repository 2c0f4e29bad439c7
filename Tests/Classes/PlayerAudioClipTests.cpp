// The whole player on the built folders: each scene's clip is read with the
// scene and its sound made from its bank in "level0.resource" before the
// first frames; after frame 2 its load state and the frames and channels of
// its kit sound go to a file the test compares with the tone it was made of
// and with soxi's account of the shutter sound's source. In the engine
// scene the source on "Left" then plays the tone's sound, heard by the
// listener on "Main".
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/Misc/TimeManager.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"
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
std::string& ClipName()
{
    static std::string name;
    return name;
}
std::string& ReportFile()
{
    static std::string file;
    return file;
}

class ClipController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 2)
            return;
        FILE* file = std::fopen(ReportFile().c_str(), "w");
        if (file == nullptr)
            return;
        AudioClip* clip = ObjectNamed<AudioClip>(ClipName().c_str());
        FMOD::Sound* sound = clip != nullptr ? clip->GetSoundHandle()->GetSound() : nullptr;
        unsigned int frames = 0;
        int channels = 0;
        if (sound != nullptr)
        {
            sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
            sound->getFormat(nullptr, &channels, nullptr);
        }
        std::fprintf(file, "%d %u %d %s\n", clip != nullptr ? clip->GetLoadState() : -1, frames, channels,
                     clip != nullptr ? clip->GetResource().m_Source.c_str() : "-");
        // Which source plays the clip's sound, and whether a listener hears it.
        GameObject* left = Named("Left");
        GameObject* main = Named("Main");
        AudioSource* source = left != nullptr ? left->QueryComponent<AudioSource>() : nullptr;
        if (source != nullptr)
        {
            const SoundChannel& channel = source->GetMainChannel();
            std::fprintf(file, "Left playing %d same sound %d listener %d\n", source->IsPlaying() ? 1 : 0,
                         channel.IsValid() && channel->GetHandle() == clip->GetSoundHandle() ? 1 : 0,
                         main != nullptr && main->QueryComponent<AudioListener>() != nullptr ? 1 : 0);
        }
        std::fclose(file);
    }
};

// On the frame clock, as headless runs go, so that the half-second tone is
// still playing at frame 2 however slowly the frames come.
int RunHere(const std::string& bundle, const char* clip)
{
    UseHeadlessClock(false);
    SetTimeSinceStartupFunction(&ClockSeconds);
    return RunPlayerHere(clip, bundle, *new ClipController(), 4);
}

std::string RunAndReport(const std::string& bundle, const char* clip)
{
    ClipName() = clip;
    ReportFile() = MakeTestFolder("player-clip") + "/report.txt";
    EXPECT_EXIT(std::exit(RunHere(bundle, clip)), ::testing::ExitedWithCode(0), "");
    std::ifstream in(ReportFile());
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}
} // namespace

TEST(PlayerAudioClipDeathTest, TheEngineScenesToneIsLoadedFromItsBankAndPlayedOnLeft)
{
    EXPECT_EQ(RunAndReport(shellprocesstest::BuiltBundle(), "Tone"),
              "3 24000 1 level0.resource\nLeft playing 1 same sound 1 listener 1\n");
}

TEST(PlayerAudioClipDeathTest, TheProductsShutterSoundIsLoadedFromItsBank)
{
    int status = 0;
    const std::string frames =
        RunCommand("soxi -s /usr/share/sounds/freedesktop/stereo/camera-shutter.oga", &status);
    ASSERT_EQ(status, 0) << frames;
    const std::string channels =
        RunCommand("soxi -c /usr/share/sounds/freedesktop/stereo/camera-shutter.oga", &status);
    ASSERT_EQ(status, 0) << channels;
    const std::string expected = "3 " + frames.substr(0, frames.find('\n')) + " " +
                                 channels.substr(0, channels.find('\n')) + " level0.resource\n";
    EXPECT_EQ(RunAndReport(shellprocesstest::ProductBundle(), "Shutter"), expected);
}
