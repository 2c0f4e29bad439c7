// The whole player on the built engine folder: "Left" holds a source of the
// tone that plays on awake, fully 2D, heard by the listener on "Main". After
// frame 2 what the source says of itself goes to a file the test reads.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Tests/Support/PlayerFrames.h"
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
std::string& ReportFile()
{
    static std::string file;
    return file;
}

class SourceController : public CountingController
{
protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame != 2)
            return;
        FILE* file = std::fopen(ReportFile().c_str(), "w");
        if (file == nullptr)
            return;
        GameObject* left = Named("Left");
        AudioSource* source = left != nullptr ? left->QueryComponent<AudioSource>() : nullptr;
        AudioManager* manager = GetAudioManagerPtr();
        AudioListener* listener = manager != nullptr ? manager->GetAudioListener() : nullptr;
        if (source == nullptr)
            std::fprintf(file, "no source\n");
        else
        {
            AudioClip* clip = source->GetAudioClip();
            std::fprintf(file, "%s %d %d %d %g %s\n", clip != nullptr ? clip->GetName() : "-",
                         source->m_PlayOnAwake ? 1 : 0, source->IsPlaying() ? 1 : 0,
                         source->GetMainChannel() ? 1 : 0,
                         source->GetAudioParameters().panLevelCustomCurve.GetKey(0).value,
                         listener != nullptr ? listener->GetGameObject().GetName() : "-");
        }
        std::fclose(file);
    }
};
} // namespace

TEST(PlayerAudioSourceDeathTest, TheEngineScenesSourcePlaysTheToneOnAwakeIn2D)
{
    ReportFile() = MakeTestFolder("player-source") + "/report.txt";
    EXPECT_EXIT(std::exit(RunPlayerHere("Left", shellprocesstest::BuiltBundle(), *new SourceController(), 4)),
                ::testing::ExitedWithCode(0), "");
    std::ifstream in(ReportFile());
    std::stringstream text;
    text << in.rdbuf();
    // Clip, play on awake, playing, main channel, spatial blend, the listener's object.
    EXPECT_EQ(text.str(), "Tone 1 1 1 0 Main\n");
}
