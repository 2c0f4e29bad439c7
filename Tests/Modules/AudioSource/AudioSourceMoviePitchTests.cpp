// A source whose clip is fed by a movie keeps its pitch within what the
// movie's audio can follow.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

namespace
{
class AudioSourceMoviePitchTest : public AudioSourceSceneTest
{
protected:
    int NewSource()
    {
        GameObject* go = NewPhysicsTestGameObject("Movie");
        m_Objects.push_back(go->GetInstanceID());
        AudioSource* source = AddPhysicsTestComponent<AudioSource>(*go);
        source->SetAudioClip(&Clip());
        return source->GetInstanceID();
    }
};
} // namespace

TEST_F(AudioSourceMoviePitchTest, AMovieClipClampsThePitchToZeroToThree)
{
    const int id = NewSource();
    struct Case
    {
        bool movie;
        float pitch;
        float expected;
    };
    const Case cases[] = {
        {true, -1.0f, 0.0f}, {true, 5.0f, 3.0f}, {true, 3.0f, 3.0f}, {true, 0.0f, 0.0f}, {true, 1.5f, 1.5f},
        // Without the movie the clip's own rules hold.
        {false, 5.0f, 5.0f}, {false, -1.0f, -1.0f},
    };
    int movieStandIn = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pitch << (c.movie ? " with a movie" : ""));
        Clip().SetMoviePlayback(c.movie ? reinterpret_cast<MoviePlayback*>(&movieStandIn) : nullptr);
        LogCapture log;
        Source(id).SetPitch(c.pitch);
        EXPECT_EQ(Source(id).m_Pitch, c.expected);
        EXPECT_EQ(log.Text(), "");
    }

    // What the channel plays with is the clamped value too.
    Clip().SetMoviePlayback(reinterpret_cast<MoviePlayback*>(&movieStandIn));
    Source(id).Play();
    Source(id).SetPitch(5.0f);
    SoundChannelInstance* channel = Source(id).GetMainChannel().GetInstance();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->m_Pitch, 3.0f);
    Source(id).Stop(true);
    Clip().SetMoviePlayback(nullptr);
}
