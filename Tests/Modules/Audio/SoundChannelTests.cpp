/*
 * Tests SoundChannel, a shared handle to an instance that may exist before, during and after its
 * kit channel. A typical test creates the handle, sets values, attaches a paused kit channel with
 * SetFMODChannel and then reads the kit's own state to see what arrived. Before attachment,
 * settings collect in a parameter buffer; afterwards they go straight to the kit as well. An
 * attached instance is destroyed only when the kit reports its end during update, so tests stop
 * the channel and then update the system, in that order.
 */
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/AudioKitInternal.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Modules/Audio/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Shared by all tests in this file and put back to zero by each SetUp. No test advances it: sounds
// move forward only through Mix.
double s_ChannelClockNow = 0.0;
double ChannelTestClock(void*)
{
    return s_ChannelClockNow;
}

// A started audio manager (and with it the sound manager) over the no-sound
// output; channels are made on the kit's own PCM sounds.
class SoundChannelTest : public ::testing::Test
{
protected:
    // The order matters: classes are registered before the manager is produced, and the clock and
    // the manager slot are set before AwakeFromLoad starts the kit system. Only after that is
    // there a system to fetch.
    void SetUp() override
    {
        EnsureAudioTestClasses();
        s_ChannelClockNow = 0.0;
        SetAudioHeadlessClock(&ChannelTestClock, nullptr);
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_System = m_Manager->GetFMODSystem();
        ASSERT_NE(m_System, nullptr);
        ASSERT_NE(GetSoundManagerPtr(), nullptr);
    }
    // Sounds are released first, while the system that created them still exists; it goes with the
    // manager. The clock is cleared last.
    void TearDown() override
    {
        for (FMOD::Sound* sound : m_Sounds)
            sound->release();
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetAudioHeadlessClock(nullptr, nullptr);
    }

    // A mono float sound of `frames` frames, every sample `value`.
    FMOD::Sound* Constant(unsigned int frames, float value, int frequency = 48000)
    {
        // The fixture keeps the samples until it is destroyed, so the memory handed to the kit
        // outlives the sound. Growing the outer vector moves the inner ones without relocating
        // their buffers, so earlier pointers stay good.
        m_Samples.emplace_back(frames, value);
        const std::vector<float>& samples = m_Samples.back();
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        // The length is in bytes: 64 mono frames give 256. The data has no header, so the kit
        // knows its layout only from this structure.
        info.length = static_cast<unsigned int>(samples.size() * sizeof(float));
        info.numchannels = 1;
        info.defaultfrequency = frequency;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(FMOD_OK, m_System->createSound(reinterpret_cast<const char*>(samples.data()),
                                                 FMOD_LOOP_OFF | FMOD_2D | FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE,
                                                 &info, &sound));
        m_Sounds.push_back(sound);
        return sound;
    }
    // Started paused, as the sound manager starts every kit channel.
    FMOD::Channel* StartPaused(FMOD::Sound* sound)
    {
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, m_System->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
        return channel;
    }
    // Pulls frames through the mixer by hand and returns them as interleaved stereo, so 1024
    // frames give 2048 floats. This is what makes a playing sound progress and run out.
    std::vector<float> Mix(unsigned int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        EXPECT_EQ(FMOD_OK, m_System->mixInto(out.data(), frames));
        return out;
    }
    // Counts the sound manager's instances, not the kit's channels. An instance that has been
    // stopped but not yet notified is still included.
    static int LiveChannels() { return GetSoundManager().m_Channels.size(); }

    // Owned by the fixture as a raw pointer; TearDown destroys it.
    AudioManager* m_Manager = nullptr;
    FMOD::System* m_System = nullptr;
    std::vector<std::vector<float>> m_Samples;
    std::vector<FMOD::Sound*> m_Sounds;
};

// Exact comparison is right here, since the vectors are expected to pass through unchanged.
bool SameVector(const FMOD_VECTOR& a, const FMOD_VECTOR& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}
} // namespace

TEST_F(SoundChannelTest, SettingsMadeBeforeTheKitChannelExistsAreAllInEffectWhenItStarts)
{
    LogCapture log;
    // The second argument is the paused state. The handle is empty, and the instance has no kit
    // channel until SetFMODChannel.
    SoundChannel channel = SoundChannel::Create(SoundHandle(), false);
    ASSERT_TRUE(channel.IsValid());
    SoundChannelInstance& instance = *channel.GetInstance();
    EXPECT_EQ(LiveChannels(), 1);

    const FMOD_VECTOR position = {1, 2, 3}, velocity = {-4, 5, 0.5f};
    FMOD_REVERB_CHANNELPROPERTIES reverb = {-100, -2000, 0, nullptr};
    // Volume and pitch are plain fields, so a change takes effect only through the matching update
    // call. The setters below buffer their values themselves.
    instance.m_SourceVolume = 0.8f;
    instance.m_Pitch = 1.5f;
    instance.UpdateVolume();
    instance.UpdatePitch();
    EXPECT_EQ(instance.set3DAttributes(&position, &velocity), FMOD_OK);
    EXPECT_EQ(instance.setChannelGroup(m_Manager->GetChannelGroup_FX_UseVolume()), FMOD_OK);
    EXPECT_EQ(instance.setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 1, 4096), FMOD_OK);
    EXPECT_EQ(instance.setPan(-0.25f), FMOD_OK);
    EXPECT_EQ(instance.setPriority(7), FMOD_OK);
    EXPECT_EQ(instance.setMute(true), FMOD_OK);
    EXPECT_EQ(instance.SetLoop(true), FMOD_OK);
    EXPECT_EQ(instance.set3DPanLevel(0.3f), FMOD_OK);
    EXPECT_EQ(instance.set3DSpread(90.0f), FMOD_OK);
    EXPECT_EQ(instance.set3DMinMaxDistance(2.0f, 50.0f), FMOD_OK);
    EXPECT_EQ(instance.setReverbProperties(&reverb), FMOD_OK);
    EXPECT_EQ(instance.SetPositionPCM(100), FMOD_OK);
    // Both start at the opposite of the expected answer, so a query that writes nothing fails.
    // Without a kit channel the instance counts as virtual and not playing.
    bool playing = true, isVirtual = false;
    instance.isPlaying(&playing);
    instance.isVirtual(&isVirtual);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(isVirtual);

    // The rate differs from the helper's default of 48000, which shows that the base frequency is
    // taken from the attached sound. Pitch 1.5 then gives 66150 Hz.
    FMOD::Channel* kit = StartPaused(Constant(48000, 0.5f, 44100));
    instance.SetFMODChannel(kit);
    // Zero means that every buffered setting has been sent and none is left waiting.
    EXPECT_EQ(instance.GetParameterBuffer().pending, 0u);
    EXPECT_EQ(instance.m_BaseFrequency, 44100.0f);

    const FMOD::kit::ChannelState& state = *kit->state;
    EXPECT_EQ(state.volume, 0.8f);
    EXPECT_EQ(state.frequency, 1.5f * 44100.0f);
    EXPECT_FALSE(state.paused) << "the pause update resumes the channel the kit started paused";
    EXPECT_TRUE(SameVector(state.position3D, position));
    EXPECT_TRUE(SameVector(state.velocity3D, velocity));
    FMOD::ChannelGroup* group = nullptr;
    kit->getChannelGroup(&group);
    EXPECT_EQ(group, m_Manager->GetChannelGroup_FX_UseVolume());
    unsigned int high = 0, low = 0;
    // The two halves form one 64-bit sample clock, here 2^32 + 4096, so a lost high word would be
    // noticed.
    kit->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ(high, 1u);
    EXPECT_EQ(low, 4096u);
    EXPECT_EQ(state.pan, -0.25f);
    EXPECT_EQ(state.priority, 7);
    EXPECT_TRUE(state.mute);
    // The sound was created with looping off, so this bit can only come from the buffered SetLoop.
    EXPECT_NE(state.mode & FMOD_LOOP_NORMAL, 0u);
    EXPECT_EQ(state.panLevel, 0.3f);
    EXPECT_EQ(state.spread, 90.0f);
    EXPECT_EQ(state.minDistance, 2.0f);
    EXPECT_EQ(state.maxDistance, 50.0f);
    EXPECT_EQ(state.reverb.Room, -2000);
    unsigned int pcm = 0;
    kit->getPosition(&pcm, FMOD_TIMEUNIT_PCM);
    // Nothing has been mixed since the attachment, so the position is still exactly the buffered
    // one.
    EXPECT_EQ(pcm, 100u);
    instance.isPlaying(&playing);
    EXPECT_TRUE(playing);
    EXPECT_EQ(log.Text(), "");

    instance.Stop();
    // Stop alone leaves an attached instance alive; the update delivers the end notification that
    // destroys it.
    m_System->update();
    EXPECT_FALSE(channel.IsValid());
}

TEST_F(SoundChannelTest, TheKitStartsChannelsPausedAndAttachmentResumesOnlyUnpausedOnes)
{
    FMOD::Sound* sound = Constant(48000, 0.1f);
    for (bool paused : {false, true})
    {
        SoundChannel channel = SoundChannel::Create(SoundHandle(), paused);
        // The kit channel is paused in both rounds, so a running channel after attachment shows
        // that the instance resumed it.
        FMOD::Channel* kit = StartPaused(sound);
        channel->SetFMODChannel(kit);
        EXPECT_EQ(kit->state->paused, paused);
        // The source flips the field and asks for the update.
        channel->m_Paused = !paused;
        channel->UpdatePauseState();
        EXPECT_EQ(kit->state->paused, !paused);
        channel->Stop();
        m_System->update();
        EXPECT_FALSE(channel.IsValid());
    }
}

TEST_F(SoundChannelTest, AOneShotPlaysAtItsScaleTimesTheSourceVolume)
{
    // Two channels on one constant: a plain one at volume 1, then a one-shot
    // with scale 0.5 on a source at 0.8; the mixes differ by exactly 0.4.
    FMOD::Sound* sound = Constant(4800, 0.5f);
    std::vector<float> mixes[2];
    for (int oneShot = 0; oneShot < 2; ++oneShot)
    {
        // Each round needs its own channel, and the first must be stopped and updated away before
        // the second mixes, or its signal would be added to the second sum.
        SoundChannel channel = SoundChannel::Create(SoundHandle(), false);
        SoundChannelInstance& instance = *channel.GetInstance();
        if (oneShot)
        {
            instance.m_Flags |= SoundChannelInstance::kFlagOneShot;
            instance.m_OneShotVolumeScale = 0.5f;
            instance.m_SourceVolume = 0.8f;
        }
        FMOD::Channel* kit = StartPaused(sound);
        instance.SetFMODChannel(kit);
        float volume = 0;
        kit->getVolume(&volume);
        EXPECT_FLOAT_EQ(volume, oneShot ? 0.4f : 1.0f);
        // The sound has 4800 frames, so it does not run out within these 1024.
        mixes[oneShot] = Mix(1024);
        instance.Stop();
        m_System->update();
    }
    double plain = 0, scaled = 0;
    for (size_t k = 0; k < mixes[0].size(); ++k)
    {
        plain += std::fabs(mixes[0][k]);
        scaled += std::fabs(mixes[1][k]);
    }
    // Rules out a silent mix, which would make the ratio below meaningless.
    ASSERT_GT(plain, 0.0);
    EXPECT_NEAR(scaled / plain, 0.4, 1e-6);

    // Without the one-shot flag the scale is not applied.
    SoundChannel channel = SoundChannel::Create(SoundHandle(), false);
    // The scale is set but the flag is not, so the expected volume is 0.8 and not 0.4.
    channel->m_OneShotVolumeScale = 0.5f;
    channel->m_SourceVolume = 0.8f;
    FMOD::Channel* kit = StartPaused(sound);
    channel->SetFMODChannel(kit);
    EXPECT_EQ(kit->state->volume, 0.8f);
    channel->Stop();
    m_System->update();
}

TEST_F(SoundChannelTest, AnAttachedChannelGetsClampedValuesAndTheBufferKeepsWhatWasSet)
{
    struct Case
    {
        float spread, panLevel, minDistance, maxDistance;
        float sentSpread, sentPanLevel, sentMin, sentMax;
    };
    // Spread is held to 0 to 360 and pan level to 0 to 1. A negative minimum distance becomes 0,
    // and the maximum is then raised to at least the minimum: 5 and 2 are sent as 5 and 5, and -3
    // and -7 as 0 and 0.
    const Case cases[] = {
        {400, 0.5f, -1, 5, 360, 0.5f, 0, 5},
        {-20, 1.5f, 5, 2, 0, 1, 5, 5},
        {180, -0.5f, -3, -7, 180, 0, 0, 0},
    };
    FMOD::Sound* sound = Constant(48000, 0.1f);
    for (const Case& c : cases)
    {
        // Captures the log from before the channel exists, so a complaint about any of the
        // out-of-range values would fail the check at the end of the round.
        LogCapture log;
        SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
        FMOD::Channel* kit = StartPaused(sound);
        channel->SetFMODChannel(kit);
        EXPECT_EQ(channel->set3DSpread(c.spread), FMOD_OK);
        EXPECT_EQ(channel->set3DPanLevel(c.panLevel), FMOD_OK);
        EXPECT_EQ(channel->set3DMinMaxDistance(c.minDistance, c.maxDistance), FMOD_OK);
        EXPECT_EQ(kit->state->spread, c.sentSpread) << c.spread;
        EXPECT_EQ(kit->state->panLevel, c.sentPanLevel) << c.panLevel;
        EXPECT_EQ(kit->state->minDistance, c.sentMin) << c.minDistance;
        EXPECT_EQ(kit->state->maxDistance, c.sentMax) << c.maxDistance;
        // The buffer holds the caller's values before clamping, so 400 stays 400 here while the
        // kit has 360.
        const SoundChannelInstance::ParameterBuffer& buffer = channel->GetParameterBuffer();
        EXPECT_EQ(buffer.spread, c.spread);
        EXPECT_EQ(buffer.panLevel, c.panLevel);
        EXPECT_EQ(buffer.minDistance, c.minDistance);
        EXPECT_EQ(buffer.maxDistance, c.maxDistance);
        EXPECT_EQ(log.Text(), "");
        channel->Stop();
        m_System->update();
    }
}

TEST_F(SoundChannelTest, DistancesBufferedOutOfRangeStillReachTheKitAtAttachment)
{
    // The kit refuses a negative minimum; at attachment the buffered pair is
    // sent as a direct call would send it, so neither value is lost.
    LogCapture log;
    SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
    // No kit channel exists yet, so these calls only fill the buffer. The clamping seen below must
    // therefore happen when the buffer is sent.
    channel->set3DMinMaxDistance(-1.0f, 30.0f);
    channel->set3DSpread(400.0f);
    FMOD::Channel* kit = StartPaused(Constant(48000, 0.1f));
    channel->SetFMODChannel(kit);
    EXPECT_EQ(kit->state->minDistance, 0.0f);
    EXPECT_EQ(kit->state->maxDistance, 30.0f);
    EXPECT_EQ(kit->state->spread, 360.0f);
    EXPECT_EQ(log.Text(), "");
    channel->Stop();
    m_System->update();
}

TEST_F(SoundChannelTest, AnEarlyStartDelayAppliesAtAttachmentAndIsReadBackFromTheBuffer)
{
    SoundChannel channel = SoundChannel::Create(SoundHandle(), false);
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 96000);
    // Type 0 is only kept.
    channel->setDelay(FMOD_DELAYTYPE_END_MS, 0, 250);
    FMOD::Channel* kit = StartPaused(Constant(48000, 0.1f));
    channel->SetFMODChannel(kit);
    EXPECT_TRUE(kit->state->delaySet[FMOD_DELAYTYPE_DSPCLOCK_START]);
    EXPECT_EQ(kit->state->delay[FMOD_DELAYTYPE_DSPCLOCK_START], 96000u);
    EXPECT_FALSE(kit->state->delaySet[FMOD_DELAYTYPE_END_MS]);

    // The kit's own value changes behind the channel's back; getDelay does not see it.
    kit->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 3, 7);
    // The filler values make sure that getDelay really writes both halves.
    unsigned int high = 99, low = 99;
    EXPECT_EQ(channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low), FMOD_OK);
    EXPECT_EQ(high, 0u);
    EXPECT_EQ(low, 96000u);
    // The end delay never reached the kit, yet it can still be read back, because getDelay answers
    // from the buffer for both types.
    channel->getDelay(FMOD_DELAYTYPE_END_MS, &high, &low);
    EXPECT_EQ(low, 250u);

    // Once attached, a new delay goes to the kit at once and into the buffer.
    channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, 0, 120000);
    EXPECT_EQ(kit->state->delay[FMOD_DELAYTYPE_DSPCLOCK_START], 120000u);
    channel->getDelay(FMOD_DELAYTYPE_DSPCLOCK_START, &high, &low);
    EXPECT_EQ(low, 120000u);
    channel->Stop();
    m_System->update();
}

// A null vector means "not given". The three cases are velocity alone, position alone and both; a
// kit vector that was not sent keeps its zero default.
TEST_F(SoundChannelTest, AVelocityWithoutAPositionIsNotSentAtAttachment)
{
    struct Case
    {
        bool position, velocity;
    };
    const FMOD_VECTOR position = {3, 0, -1}, velocity = {0, 10, 0}, zero = {0, 0, 0};
    FMOD::Sound* sound = Constant(48000, 0.1f);
    for (const Case c : {Case{false, true}, Case{true, false}, Case{true, true}})
    {
        SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
        channel->set3DAttributes(c.position ? &position : nullptr, c.velocity ? &velocity : nullptr);
        FMOD::Channel* kit = StartPaused(sound);
        channel->SetFMODChannel(kit);
        EXPECT_TRUE(SameVector(kit->state->position3D, c.position ? position : zero)) << c.position << c.velocity;
        // The velocity goes along with a position, and only then.
        EXPECT_TRUE(SameVector(kit->state->velocity3D, c.position && c.velocity ? velocity : zero)) << c.position << c.velocity;
        // A velocity without a position stays marked as pending after the attachment. The general
        // kSomethingPending bit is masked out, so this check says nothing about it.
        EXPECT_EQ(channel->GetParameterBuffer().pending & ~SoundChannelInstance::ParameterBuffer::kSomethingPending,
                  c.position ? 0u : SoundChannelInstance::ParameterBuffer::kVelocity);
        channel->Stop();
        m_System->update();
    }
}

TEST_F(SoundChannelTest, StoppingAChannelThatNeverGotAKitChannelDestroysItAtOnce)
{
    SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannel copy = channel;
    SoundChannel moved = SoundChannel(copy);
    ASSERT_TRUE(moved.IsValid());
    // Three of the references are the handles above; the fourth is not held by any handle in this
    // test.
    EXPECT_EQ(channel.GetInstance()->GetSharedData()->GetRefCount(), 4);
    EXPECT_EQ(LiveChannels(), 1);
    // With no kit channel there is no end notification to wait for, so the instance goes during
    // the call, without an update.
    channel->Stop();
    EXPECT_EQ(LiveChannels(), 0);
    // All handles share the same data, so destroying the instance empties every one of them and
    // none is left with a dangling pointer.
    for (const SoundChannel* reference : {&channel, &copy, &moved})
    {
        EXPECT_FALSE(reference->IsValid());
        EXPECT_EQ(reference->GetInstance(), nullptr);
    }
}

TEST_F(SoundChannelTest, TheKitsEndNotificationDestroysTheInstance)
{
    // One ends by itself, one is stopped; both go with the kit's next update.
    FMOD::Sound* shortSound = Constant(64, 0.2f);
    // Its 64 frames are used up within the 1024 mixed below, while the other sound has 48000 and
    // could end only by being stopped.
    SoundChannel ended = SoundChannel::Create(SoundHandle(), false);
    ended->SetFMODChannel(StartPaused(shortSound));
    SoundChannel stopped = SoundChannel::Create(SoundHandle(), false);
    stopped->SetFMODChannel(StartPaused(Constant(48000, 0.2f)));
    stopped->Stop();
    EXPECT_TRUE(stopped.IsValid()) << "a stop waits for the kit's notification";
    Mix(1024);
    m_System->update();
    EXPECT_FALSE(ended.IsValid());
    EXPECT_FALSE(stopped.IsValid());
    EXPECT_EQ(LiveChannels(), 0);
}

// A second stop before the kit's update (a source's stop, then its clip's
// at quit), or a stop of a channel whose sound ran out, asks nothing of the
// spent kit channel: nothing is logged and the update still destroys it.
TEST_F(SoundChannelTest, AnEndedChannelIsNotStoppedAgain)
{
    struct Case
    {
        const char* name;
        bool runsOut;
    } const cases[] = {{"stopped twice", false}, {"ran out, then stopped", true}};
    for (const Case& c : cases)
    {
        SoundChannel channel = SoundChannel::Create(SoundHandle(), false);
        // The sound is short only where it has to run out. In the other case 48000 frames leave
        // the first Stop as the only reason for the end.
        channel->SetFMODChannel(StartPaused(Constant(c.runsOut ? 64 : 48000, 0.2f)));
        if (c.runsOut)
            Mix(1024);
        else
            channel->Stop();
        ASSERT_TRUE(channel.IsValid()) << c.name << ": the kit's notification is still due";
        // The capture starts after the first end, so it sees only what the second stop logs.
        LogCapture log;
        channel->Stop();
        EXPECT_EQ(log.Text(), "") << c.name;
        EXPECT_TRUE(channel.IsValid()) << c.name;
        m_System->update();
        EXPECT_FALSE(channel.IsValid()) << c.name;
        EXPECT_EQ(LiveChannels(), 0) << c.name;
    }
}

TEST_F(SoundChannelTest, TheEndCallbackIgnoresForeignUserDataAndOtherCallbacks)
{
    SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
    FMOD::Channel* kit = StartPaused(Constant(48000, 0.1f));
    channel->SetFMODChannel(kit);
    // A callback type other than END must return without destroying the instance, even though the
    // kit channel carries valid user data.
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(kit, static_cast<FMOD_CHANNEL_CALLBACKTYPE>(1), nullptr, nullptr), FMOD_OK);
    EXPECT_TRUE(channel.IsValid());
    // The owner is a real instance and only the type tag is wrong, so the tag alone has to make
    // the callback ignore it.
    SoundUserDataGeneric foreign;
    foreign.m_Type = 0x12345678;
    foreign.m_Owner = channel.GetInstance();
    kit->setUserData(&foreign);
    EXPECT_EQ(SoundChannelInstance::FMODChannelCallback(kit, FMOD_CHANNEL_CALLBACKTYPE_END, nullptr, nullptr), FMOD_OK);
    EXPECT_TRUE(channel.IsValid());
    // The right user data must be back before the stop, or the end notification would not find the
    // instance. It also keeps the kit from holding a pointer to a local variable.
    kit->setUserData(&channel->m_UserData);
    channel->Stop();
    m_System->update();
    EXPECT_FALSE(channel.IsValid());
}

TEST_F(SoundChannelTest, AChangedRolloffIDTouchesTheConeOnlyWhenAttached)
{
    SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
    // Without a kit channel only the stored ID changes.
    channel->UpdateRolloffEvaluationID(3);
    EXPECT_EQ(channel->m_RolloffEvaluationID, 3);
    FMOD::Channel* kit = StartPaused(Constant(48000, 0.1f));
    channel->SetFMODChannel(kit);
    FMOD_VECTOR orientation = {0, 1, 0};
    // Set directly on the kit and different from zero, so a reset by the ID change would be seen.
    // The orientation must come through unchanged and without a log entry.
    kit->set3DConeOrientation(&orientation);
    LogCapture log;
    channel->UpdateRolloffEvaluationID(4);
    EXPECT_EQ(channel->m_RolloffEvaluationID, 4);
    EXPECT_TRUE(SameVector(kit->state->coneOrientation, orientation));
    EXPECT_EQ(log.Text(), "");
    channel->Stop();
    m_System->update();
}

using SoundChannelDeathTest = SoundChannelTest;

// GoogleTest runs suites whose names end in DeathTest before the others, which is why the fixture
// has a second name here.
TEST_F(SoundChannelDeathTest, AChannelCallFromAnotherThreadStopsTheProcess)
{
    // In this style the child process starts the test program afresh and runs this test up to the
    // death statement, which is more dependable than a bare fork once threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
    SoundChannelInstance* instance = channel.GetInstance();
    // The statement runs in the child, so the redirected output and the abort do not touch this
    // process. Flushing first keeps text buffered earlier out of the output that is matched.
    EXPECT_DEATH(
        {
            // The log writes to standard output; the death test reads standard error.
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            std::thread other([instance] { instance->setPan(0.5f); });
            other.join();
        },
        "Function setPan may only be called from main thread!");
    // The parent's channel is still alive and was never attached, so this destroys it at once.
    channel->Stop();
}
