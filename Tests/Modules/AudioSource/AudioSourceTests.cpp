/*
 * Exercises an audio source against a kit that renders only as far as the test moves the clock.
 * AudioSourceTest adds sources to the shared scene and hands out their instance IDs; the tests act
 * through Source(id) and call Frame() to let the manager run its passes. A first Play leaves the
 * main channel paused until the scheduled pass, while one-shots are kept in a list of their own.
 * Checks therefore compare what the source reports with what the kit plays, usually with a frame
 * in between.
 */
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Dynamics/Rigidbody.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The shared scene with sources added as code adds them.
class AudioSourceTest : public AudioSourceSceneTest
{
protected:
    // A source added as code adds one (reset, attached, awoken) to a new
    // active game object, which gets a body first when asked.
    int NewSource(const char* name, bool playOnAwake, bool withBody = false)
    {
        GameObject* go = NewPhysicsTestGameObject(name);
        // Listed at once, so that teardown destroys the object even if the test stops at a failed
        // assertion later.
        m_Objects.push_back(go->GetInstanceID());
        if (withBody)
        {
            Rigidbody* body = AddPhysicsTestComponent<Rigidbody>(*go);
            // With gravity off, a velocity given by a test is not changed by falling.
            body->SetUseGravity(false);
        }
        // Play-on-awake happens as the component joins; the clip must be there first.
        const bool wasPlaying = IsWorldPlaying();
        // The world counts as stopped only while the component is set up; the caller's state is
        // back before the toggle below, which is what decides whether play-on-awake may start.
        SetIsWorldPlaying(false);
        AudioSource* source = AddPhysicsTestComponent<AudioSource>(*go);
        source->SetAudioClip(&Clip());
        source->m_PlayOnAwake = playOnAwake;
        SetIsWorldPlaying(wasPlaying);
        if (playOnAwake)
        {
            // Joining happened without clip or flag, so the source is switched off and on to go
            // through enabling again with both in place. Sources without play-on-awake skip this.
            source->SetEnabled(false);
            source->SetEnabled(true);
        }
        return source->GetInstanceID();
    }
};

// Asks the kit rather than the source. The checks run left to right: an empty handle or an
// instance without a kit channel gives false before isPlaying is called, and the flag counts only
// when that call succeeded.
bool KitPlaying(const SoundChannel& channel)
{
    bool playing = false;
    SoundChannelInstance* instance = channel.GetInstance();
    return instance != nullptr && instance->GetFMODChannel() != nullptr &&
           instance->GetFMODChannel()->isPlaying(&playing) == FMOD_OK && playing;
}

// A null group gives an empty name, so a missing group shows up as a failed comparison instead of
// a crash. The zeroed buffer keeps the result terminated if the kit writes nothing.
std::string GroupName(FMOD::ChannelGroup* group)
{
    char name[64] = {};
    if (group != nullptr)
        group->getName(name, sizeof(name));
    return name;
}

// Passes null through, so GroupName(Parent(group)) can be written without checking each step.
FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    if (group != nullptr)
        group->getParentGroup(&parent);
    return parent;
}
} // namespace

TEST_F(AudioSourceTest, ADisabledSourceWarnsAndMakesNoChannelAndDisabledAudioIsSilent)
{
    const int id = NewSource("Disabled", false);
    Source(id).SetEnabled(false);
    {
        LogCapture log;
        Source(id).PlayOneShot(Clip(), 1.0f);
        Source(id).Play();
        // One warning from PlayOneShot and one from Play make two; a count of one would mean that
        // one of them refused silently.
        EXPECT_EQ(log.Count("Can not play a disabled audio source"), 2u) << log.Text();
    }
    EXPECT_EQ(Source(id).GetOneShotCount(), 0);
    EXPECT_FALSE(Source(id).GetMainChannel());
    EXPECT_FALSE(Source(id).IsPlaying());

    Source(id).SetEnabled(true);
    // The source is enabled again first, so the refusal now comes from the manager's switch alone,
    // and that one must leave the log empty.
    Manager().SetDisableAudio(true);
    {
        LogCapture log;
        Source(id).PlayOneShot(Clip(), 1.0f);
        Source(id).Play();
        EXPECT_EQ(log.Text(), "");
    }
    EXPECT_EQ(Source(id).GetOneShotCount(), 0);
    EXPECT_FALSE(Source(id).GetMainChannel());
    Manager().SetDisableAudio(false);
}

TEST_F(AudioSourceTest, TwoOneShotsPlayTogetherStopKeepsThemAndStopAllFreesThem)
{
    const int id = NewSource("Shots", false);
    LogCapture log;
    Source(id).PlayOneShot(Clip(), 1.0f);
    EXPECT_TRUE(Source(id).IsPlaying());
    Source(id).PlayOneShot(Clip(), 0.5f);
    EXPECT_EQ(Source(id).GetOneShotCount(), 2);
    Frame();
    EXPECT_EQ(Source(id).GetOneShotCount(), 2);
    // The argument tells whether one-shots end too: false spares them, true frees them. The count
    // is read both at once and after a frame, so a delayed release would be noticed as well. Only
    // two frames pass, about 0.03 s of a 0.5 s tone, so the shots cannot have run out by
    // themselves.
    Source(id).Stop(false);
    EXPECT_EQ(Source(id).GetOneShotCount(), 2);
    EXPECT_TRUE(Source(id).IsPlaying());
    Frame();
    EXPECT_EQ(Source(id).GetOneShotCount(), 2);
    Source(id).Stop(true);
    EXPECT_EQ(Source(id).GetOneShotCount(), 0);
    EXPECT_FALSE(Source(id).IsPlaying());
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AudioSourceTest, OneShotsPlayInTheKitAndEndedOnesAreFreedByTheNextUpdate)
{
    const int id = NewSource("Ends", false);
    Source(id).PlayOneShot(Clip(), 1.0f);
    Source(id).PlayOneShot(Clip(), 1.0f);
    Frame();
    // The kit's own count is read beside the source's: two shots must be two channels there, not
    // one channel started twice.
    int playing = 0;
    Manager().GetFMODSystem()->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 2);
    // The tone lasts half a second: a second later both are over and gone.
    for (int frame = 0; frame < 60; ++frame)
        Frame();
    Manager().GetFMODSystem()->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
    // No Stop was called, so the list can only have been emptied by the updates in the loop.
    EXPECT_EQ(Source(id).GetOneShotCount(), 0);
    EXPECT_FALSE(Source(id).IsPlaying());
}

TEST_F(AudioSourceTest, PlayIsPlayingAtOnceAndStartsAtTheScheduledPass)
{
    const int id = NewSource("Main", false);
    // IsPlaying is true although the channel is still paused: a source waiting for its scheduled
    // start already counts as playing.
    Source(id).Play();
    EXPECT_TRUE(Source(id).IsPlaying());
    ASSERT_TRUE(Source(id).GetMainChannel());
    // Waiting for the manager's scheduled pass.
    EXPECT_TRUE(Source(id).GetMainChannel()->m_Paused);
    Frame();
    EXPECT_FALSE(Source(id).GetMainChannel()->m_Paused);
    EXPECT_TRUE(KitPlaying(Source(id).GetMainChannel()));
    EXPECT_TRUE(Source(id).IsPlaying());

    // Played again while playing: a fresh channel.
    SoundChannel first = Source(id).GetMainChannel();
    Source(id).Play();
    EXPECT_FALSE(first);
    ASSERT_TRUE(Source(id).GetMainChannel());
    // A second play in the same frame finds it paused and resumes it at once.
    Source(id).Play();
    // No frame has run since the Play before, so the manager's pass cannot have resumed the
    // channel; the repeated call did.
    EXPECT_FALSE(Source(id).GetMainChannel()->m_Paused);
    Source(id).Stop(true);
    EXPECT_FALSE(Source(id).IsPlaying());
    EXPECT_FALSE(Source(id).GetMainChannel());
}

TEST_F(AudioSourceTest, StopOfTheMainChannelLeavesOneShotsPlaying)
{
    const int id = NewSource("Both", false);
    Source(id).Play();
    Source(id).PlayOneShot(Clip(), 1.0f);
    Frame();
    Source(id).Stop(false);
    EXPECT_FALSE(Source(id).GetMainChannel());
    EXPECT_EQ(Source(id).GetOneShotCount(), 1);
    // The main channel is gone, so this answer rests on the remaining one-shot alone.
    EXPECT_TRUE(Source(id).IsPlaying());
}

TEST_F(AudioSourceTest, PlayingAgainRestartsTheMainChannelAndLeavesTheOneShotsPlaying)
{
    const int id = NewSource("Again", false);
    Source(id).Play();
    Source(id).PlayOneShot(Clip(), 1.0f);
    Source(id).PlayOneShot(Clip(), 0.5f);
    Frame();
    const SoundChannel first = Source(id).GetMainChannel();
    ASSERT_TRUE(KitPlaying(first));
    // The shots' handles are taken before the second Play. Counting two afterwards would not tell
    // the old shots from new ones; these handles do, since they turn false if their channels end.
    std::vector<SoundChannel> shots;
    for (ListNode<AudioSource::OneShot>& shot : Source(id).GetOneShots())
        shots.push_back(shot->channel);
    ASSERT_EQ(shots.size(), 2u);

    Source(id).Play();
    EXPECT_FALSE(first) << "the playing main channel ended";
    ASSERT_TRUE(Source(id).GetMainChannel());
    EXPECT_EQ(Source(id).GetOneShotCount(), 2);
    // The new main channel starts out paused, so the kit reports it as playing only after the
    // manager's pass.
    Frame();
    EXPECT_TRUE(KitPlaying(Source(id).GetMainChannel()));
    for (const SoundChannel& shot : shots)
    {
        EXPECT_TRUE(KitPlaying(shot));
        EXPECT_FALSE(shot->m_Paused);
    }
}

TEST_F(AudioSourceTest, PitchRefusesNaNInfinityAndNegativeOnCompressedClipsNotDecodedOnLoad)
{
    // One pitch on one kind of clip. A null warning means the value is accepted and the log must
    // stay empty; otherwise expected is the earlier pitch of 0.5. As the labels show, format 0 is
    // PCM and 1 compressed; load type 0 decodes on load, 1 stays compressed in memory and 2
    // streams.
    struct Case
    {
        const char* what;
        int format;
        int loadType;
        float pitch;
        float expected;
        const char* warning;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const char* negative = "Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is only "
                           "supported for AudioClips which are stored in an uncompressed format or will be "
                           "decompressed at load time.";
    const Case cases[] = {
        {"NaN", 0, 0, nan, 0.5f, "Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!"},
        {"+inf", 0, 0, inf, 0.5f, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {"-inf", 0, 0, -inf, 0.5f, "Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!"},
        {"-1 on compressed in memory", 1, 1, -1, 0.5f, negative},
        {"-1 on compressed streamed", 1, 2, -1, 0.5f, negative},
        {"-1 on compressed decoded on load", 1, 0, -1, -1, nullptr},
        {"-1 on PCM", 0, 1, -1, -1, nullptr},
        {"2 on compressed", 1, 1, 2, 2, nullptr},
    };
    const int id = NewSource("Pitch", false);
    for (const Case& c : cases)
    {
        Clip().m_CompressionFormat = c.format;
        Clip().m_LoadType = c.loadType;
        // Each case starts from 0.5, so a refusal is visible as an unchanged value. For example,
        // -1 with format 1 and load type 1 leaves 0.5 and one warning, while load type 0 stores
        // -1. The log opens after this call and so holds only the tested one.
        Source(id).SetPitch(0.5f);
        LogCapture log;
        Source(id).SetPitch(c.pitch);
        EXPECT_EQ(Source(id).m_Pitch, c.expected) << c.what;
        if (c.warning != nullptr)
            EXPECT_EQ(log.Count(c.warning), 1u) << c.what << ": " << log.Text();
        else
            EXPECT_EQ(log.Text(), "") << c.what;
    }
}

TEST_F(AudioSourceTest, PlayOnAwakeWithoutAListenerPlaysAtTheFirstUpdate)
{
    // Set before NewSource, which restores this state ahead of its off-and-on toggle. With no
    // listener in the scene, the source is then only put on the manager's list, and the first
    // update plays it.
    SetIsWorldPlaying(true);
    const int id = NewSource("Awake", true);
    EXPECT_FALSE(Source(id).IsPlaying());
    EXPECT_TRUE(Source(id).m_SourceNode.IsInList());
    Frame();
    EXPECT_TRUE(Source(id).IsPlaying());
    ASSERT_TRUE(Source(id).GetMainChannel());
    Frame();
    EXPECT_TRUE(KitPlaying(Source(id).GetMainChannel()));

    // One that cannot play then leaves the list.
    const int silent = NewSource("Silent", true);
    EXPECT_TRUE(Source(silent).m_SourceNode.IsInList());
    // The clip is taken away while the source is waiting, so the update has nothing to play and
    // must drop the source instead of trying again each frame.
    Source(silent).SetAudioClip(PPtr<AudioClip>());
    Frame();
    EXPECT_FALSE(Source(silent).IsPlaying());
    EXPECT_FALSE(Source(silent).m_SourceNode.IsInList());
}

TEST_F(AudioSourceTest, PlayOnAwakeWithAListenerPlaysAtOnceAndOutsidePlayModeNot)
{
    GameObject* ears = NewPhysicsTestGameObject("Ears");
    m_Objects.push_back(ears->GetInstanceID());
    // The listener has to exist before the sources are enabled, since its presence decides between
    // playing at once and waiting in the list.
    AddPhysicsTestComponent<AudioListener>(*ears);
    ASSERT_NE(Manager().GetAudioListener(), nullptr);
    // SetUp left the world stopped, so enabling this source neither plays it nor queues it.
    const int idle = NewSource("Idle", true);
    EXPECT_FALSE(Source(idle).IsPlaying());
    EXPECT_FALSE(Source(idle).m_SourceNode.IsInList());
    SetIsWorldPlaying(true);
    const int id = NewSource("Heard", true);
    // No frame has run since NewSource: the channel was made during enabling.
    EXPECT_TRUE(Source(id).IsPlaying());
    EXPECT_TRUE(Source(id).GetMainChannel());
}

TEST_F(AudioSourceTest, UnpausingDelaysAScheduledStartByExactlyThePausedTicks)
{
    // The first case schedules and pauses before the kit has rendered a
    // block (clock 0): only the manager's scheduled pass runs.
    for (int framesBefore : {0, 10})
    {
        const int id = NewSource("Later", false);
        for (int frame = 0; frame < framesBefore; ++frame)
            Frame();
        // This call leaves a start that lies ahead on the DSP clock, so the pause below falls
        // between scheduling and sounding.
        Source(id).Play(-1.0);
        // Frame() would move the clock off zero, so the pass is called directly here.
        if (framesBefore == 0)
            Manager().ProcessScheduledSources();
        else
            Frame();
        ASSERT_TRUE(Source(id).HasScheduledStartDelay());
        unsigned int hi = 0;
        unsigned int lo = 0;
        Source(id).GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        // The kit hands out the 64-bit clock in two 32-bit halves. The cast must come before the
        // shift, as shifting a 32-bit value by 32 is undefined; hi 1 and lo 0 give 4294967296.
        const uint64_t scheduled = (uint64_t(hi) << 32) | lo;
        EXPECT_GE(scheduled, 48000u);

        Manager().SetListenerPause(true);
        const uint64_t pausedAt = Manager().GetDSPClock();
        // Makes sure the two cases really differ: one pause begins at clock 0, which must still
        // count as a proper pause time, the other at a later tick.
        EXPECT_EQ(pausedAt == 0, framesBefore == 0);
        for (int frame = 0; frame < 7; ++frame)
            Frame();
        const uint64_t resumedAt = Manager().GetDSPClock();
        // The clock has to run on during the listener's pause; with no ticks between, the check of
        // the shifted start would prove nothing.
        ASSERT_GT(resumedAt, pausedAt);
        Manager().SetListenerPause(false);
        Source(id).GetMainChannel()->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &hi, &lo);
        // If the start was at 50000 and the pause lasted from 8000 to 13600, the new start is
        // 55600. The comparison is exact, so even a shift rounded to whole blocks or frames would
        // fail.
        EXPECT_EQ((uint64_t(hi) << 32) | lo, scheduled + (resumedAt - pausedAt)) << framesBefore;
        EXPECT_FALSE(Source(id).GetMainChannel()->m_Paused);
        Source(id).Stop(true);
    }
}

TEST_F(AudioSourceTest, ASourceUnderABodyUpdatesInTheFixedStepWithTheBodysVelocity)
{
    const int moving = NewSource("Moving", false, true);
    const int still = NewSource("Still", false);
    GameObject& body = Source(moving).GetGameObject();
    body.QueryComponent<Rigidbody>()->SetVelocity(Vector3f(3, -2, 5));
    Source(moving).PlayOneShot(Clip(), 1.0f);
    Source(still).PlayOneShot(Clip(), 1.0f);
    // Moved after the shots began, so the new positions can reach the caches only through a later
    // update.
    Source(moving).GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1, 2, 3));
    Source(still).GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(4, 5, 6));

    Frame();
    // Mode 1 is updated by the manager's FixedUpdate, mode 2 by its frame pass; the body on the
    // game object makes the difference.
    EXPECT_EQ(Source(moving).GetUpdateMode(), 1);
    EXPECT_EQ(Source(still).GetUpdateMode(), 2);
    // The frame pass moved only the source without a body.
    EXPECT_EQ(Source(still).GetParameterCache().position.x, 4.0f);
    EXPECT_NE(Source(moving).GetParameterCache().position.x, 1.0f);

    const Vector3f stillBefore = Source(still).GetParameterCache().position;
    // Moved again so that a fixed step that wrongly touched this source would change its cached x
    // from 4 to 9.
    Source(still).GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(9, 9, 9));
    Manager().FixedUpdate();
    EXPECT_EQ(Source(still).GetParameterCache().position.x, stillBefore.x);
    const AudioSource::ParameterCache& cache = Source(moving).GetParameterCache();
    EXPECT_EQ(cache.position.x, 1.0f);
    // Read back from the body because physics may round what was set: the body is allowed 1e-5
    // around 3, while the cache must match the body's own value exactly.
    const Vector3f velocity = body.QueryComponent<Rigidbody>()->GetVelocity();
    EXPECT_NEAR(velocity.x, 3.0f, 1e-5f);
    EXPECT_EQ(cache.velocity.x, velocity.x);
    EXPECT_EQ(cache.velocity.y, velocity.y);
    EXPECT_EQ(cache.velocity.z, velocity.z);
}

TEST_F(AudioSourceTest, TheSourcesGroupsHangBelowTheOutputItsFlagsChoose)
{
    struct Case
    {
        bool bypassEffects;
        bool bypassListenerEffects;
        const char* output;
    };
    // The two flags act apart: bypassListenerEffects picks the output group, bypassEffects decides
    // whether the dry group hangs below the wet group or directly below that output.
    const Case cases[] = {
        {false, false, "FX_UseVol"},
        {true, false, "FX_UseVol"},
        {false, true, "NoFX_UseVol"},
        {true, true, "NoFX_UseVol"},
    };
    for (const Case& c : cases)
    {
        const int id = NewSource("Groups", false);
        // The flags are set before the first sound, so the groups are already arranged by them
        // when they are looked at.
        Source(id).m_BypassEffects = c.bypassEffects;
        Source(id).m_BypassListenerEffects = c.bypassListenerEffects;
        Source(id).PlayOneShot(Clip(), 1.0f);
        FMOD::ChannelGroup* dry = Source(id).GetDryGroup();
        FMOD::ChannelGroup* wet = Source(id).GetWetGroup();
        EXPECT_EQ(GroupName(dry), "ASrcDryGroup");
        EXPECT_EQ(GroupName(wet), "ASrcWetGroup");
        EXPECT_EQ(GroupName(Parent(wet)), c.output);
        // With {true, false} both groups sit side by side under FX_UseVol; with {false, false} the
        // chain is dry, wet, FX_UseVol.
        EXPECT_EQ(GroupName(Parent(dry)), c.bypassEffects ? c.output : "ASrcWetGroup");
        // Disabling stops everything and releases the groups.
        Source(id).SetEnabled(false);
        EXPECT_EQ(Source(id).GetDryGroup(), nullptr);
        EXPECT_EQ(Source(id).GetOneShotCount(), 0);
        EXPECT_FALSE(Source(id).m_SourceNode.IsInList());
    }
}

TEST_F(AudioSourceTest, TheChannelsGetTheSourcesSettingsAndOneShotsTheirScale)
{
    const int id = NewSource("Settings", false);
    Source(id).m_Volume = 0.8f;
    Source(id).m_Pan2D = -0.5f;
    Source(id).m_Priority = 40;
    Source(id).m_Pitch = 1.5f;
    Source(id).PlayOneShot(Clip(), 0.5f);
    Source(id).Play();
    Frame();
    // Holds the handle, so the same two channels can be looked at again after the source is muted.
    struct Expected
    {
        SoundChannel channel;
        float volume;
    };
    // The one-shot's scale multiplies the source's volume, 0.8 * 0.5 = 0.4; the main channel has
    // no scale and keeps 0.8.
    const Expected channels[] = {
        {Source(id).GetOneShots().front()->GetData()->channel, 0.4f},
        {Source(id).GetMainChannel(), 0.8f},
    };
    for (const Expected& e : channels)
    {
        ASSERT_TRUE(e.channel);
        FMOD::Channel* kit = e.channel->GetFMODChannel();
        ASSERT_NE(kit, nullptr);
        // The start values differ from the expected ones, and mute starts as true, so a getter
        // that fails and writes nothing cannot pass for a right answer.
        float volume = 0, pan = 0, frequency = 0;
        int priority = 0;
        bool mute = true;
        kit->getVolume(&volume);
        kit->getPan(&pan);
        kit->getPriority(&priority);
        kit->getMute(&mute);
        kit->getFrequency(&frequency);
        EXPECT_FLOAT_EQ(volume, e.volume);
        EXPECT_FLOAT_EQ(pan, -0.5f);
        EXPECT_EQ(priority, 40);
        EXPECT_FALSE(mute);
        // The clip's 48 kHz at the source's pitch.
        EXPECT_FLOAT_EQ(frequency, 72000.0f);
        EXPECT_EQ(e.channel->GetParameterBuffer().panLevel, 0.0f);
    }
    // Each update reaches every channel, also those after an audible one.
    Source(id).m_Mute = true;
    Frame();
    for (const Expected& e : channels)
    {
        // Starts as false this time, because true is now the expected answer.
        bool mute = false;
        e.channel->GetFMODChannel()->getMute(&mute);
        EXPECT_TRUE(mute);
    }
}

TEST_F(AudioSourceTest, EffectsGoInactiveWhileNothingAudiblePlaysAndTheManagerVirtualizes)
{
    // Effects are only switched off for idle sources while this flag is set; the end of the test
    // clears it to show the way back.
    Manager().m_VirtualizeEffects = true;
    const int id = NewSource("Virtual", false);
    Source(id).PlayOneShot(Clip(), 1.0f);
    Frame();
    EXPECT_FALSE(Source(id).GetEffectsInactive());
    // One second of frames, twice the tone's length, so the shot has ended and been freed.
    for (int frame = 0; frame < 60; ++frame)
        Frame();
    // Over: the last update found no live channel.
    EXPECT_EQ(Source(id).GetOneShotCount(), 0);
    Source(id).PlayOneShot(Clip(), 1.0f);
    // Updated directly, without the manager's pass, so that the new shot alone is what keeps the
    // effects active.
    Source(id).Update();
    EXPECT_FALSE(Source(id).GetEffectsInactive());
    Source(id).Stop(true);
    // The stopped source is put on the manager's list by hand so that the next frame updates it;
    // that update finds nothing audible and turns the effects off.
    Manager().AddAudioSource(&Source(id));
    Frame();
    EXPECT_TRUE(Source(id).GetEffectsInactive());
    Manager().m_VirtualizeEffects = false;
    Frame();
    // Still nothing is playing, so the cleared flag alone brought the effects back.
    EXPECT_FALSE(Source(id).GetEffectsInactive());
}

TEST_F(AudioSourceTest, AKitRestartCleansTheSourcesAndTheyPlayAgainAfterwards)
{
    const int id = NewSource("Restart", false);
    // One sound of each kind is running, so the restart has to clean up both the one-shot list and
    // the main channel.
    Source(id).PlayOneShot(Clip(), 1.0f);
    Source(id).Play();
    Frame();
    ASSERT_NE(Source(id).GetDryGroup(), nullptr);
    // Opened before the restart, so messages from the shutdown itself are caught along with those
    // from playing afterwards.
    LogCapture log;
    Manager().ShutdownReinitializeAndReload(kFMODOutputNormal);
    // Groups and channels belong to the kit system that was shut down; a pointer kept here would
    // refer to something that is gone.
    EXPECT_EQ(Source(id).GetDryGroup(), nullptr);
    EXPECT_EQ(Source(id).GetOneShotCount(), 0);
    EXPECT_FALSE(Source(id).GetMainChannel());
    Source(id).PlayOneShot(Clip(), 1.0f);
    Frame();
    EXPECT_NE(Source(id).GetDryGroup(), nullptr);
    int playing = 0;
    Manager().GetFMODSystem()->getChannelsPlaying(&playing);
    // Exactly one: the new shot plays, and neither of the two sounds from before the restart came
    // back.
    EXPECT_EQ(playing, 1);
    // Nothing of the source's own kit calls failed (stale groups or channels).
    EXPECT_FALSE(log.Contains("Modules/Audio/Public/AudioSource")) << log.Text();
}
