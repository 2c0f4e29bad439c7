/*
 * Plays a tone through audio sources routed into a small two-group mixer, then checks both where
 * FMOD parents each source's wet group and what is heard. The fixture builds a "Master" group with
 * "Music" beneath it and taps the sound twice: a sink captures Music's output and an observer
 * collects the final mix. Tests advance audio with Frame(), then compare level and frequency at
 * the two taps. Mute tests look only at parenting, covering a mute set while a source plays and
 * one present when the mixer is built.
 */
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Tests/Modules/Audio/AudioMixerTestSupport.h"
#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

VORLA_AUDIO_MIXER_TEST_CLASSES()

namespace
{
using audio::mixer::AudioMixerMemory;

void (*s_PreviousClasses)() = nullptr;
void RegisterMixerClasses()
{
    // The hook is a single function pointer, so whatever was installed before has to be called
    // from here or its classes would never be registered.
    if (s_PreviousClasses != nullptr)
        s_PreviousClasses();
    RegisterAudioMixerTestClasses();
}
// The initializer runs during static initialization, so the hook is in place before any test body
// starts. The previous pointer must be saved before it is overwritten.
const bool s_MixerClassesHooked = [] {
    s_PreviousClasses = g_RegisterMorePlayerTestClasses;
    g_RegisterMorePlayerTestClasses = &RegisterMixerClasses;
    return true;
}();

// What the kit hands its output: the final mix, frame after frame.
struct FinalMix
{
    // Held by both Observe and TakeFinalMix, so a block is either wholly in the taken samples or
    // left for the next take.
    std::mutex lock;
    std::vector<float> samples;
    int channels = 0;
    static void Observe(const float* samples, unsigned int frames, int channels, void* self)
    {
        FinalMix& mix = *static_cast<FinalMix*>(self);
        std::lock_guard<std::mutex> guard(mix.lock);
        mix.channels = channels;
        // Samples are interleaved, so a block holds frames * channels floats. Widening frames
        // first keeps the product out of 32-bit arithmetic.
        mix.samples.insert(mix.samples.end(), samples, samples + static_cast<size_t>(frames) * channels);
    }
};

struct ToneMeasure
{
    float rms;
    double hz;
};

// RMS and the frequency from the zero crossings of the first channel.
ToneMeasure Measure(const std::vector<float>& samples, int channels, int rate)
{
    double energy = 0;
    int crossings = 0;
    const size_t frames = samples.size() / channels;
    for (size_t f = 0; f < frames; ++f)
    {
        const float v = samples[f * channels];
        energy += v * v;
        // Zero counts as positive, so a silent signal yields no crossings.
        if (f > 0 && (samples[(f - 1) * channels] < 0) != (v < 0))
            ++crossings;
    }
    // A sine crosses zero twice per cycle, hence the 0.5: 200 crossings in 4800 frames at 48000 Hz
    // give 200 * 0.5 * 48000 / 4800 = 1000 Hz. Empty input returns zeros instead of dividing by
    // zero.
    return {frames ? static_cast<float>(std::sqrt(energy / frames)) : 0.0f,
            frames ? crossings * 0.5 * rate / frames : 0.0};
}

class AudioSourceMixerTest : public AudioSourceSceneTest
{
protected:
    void SetUp() override
    {
        AudioSourceSceneTest::SetUp();
        TestMixerDesc desc;
        // The second field is the parent's index, -1 for the root. Music's first parameter is
        // index 2, the one exposed below, which is why writing exposedValues[0] later moves
        // Music's fader.
        desc.groups = {{"Master", -1, 0, 1}, {"Music", 0, 2, 3}};
        desc.parameterCount = 4;
        desc.snapshots = {{{0, 1, 0, 1}}};
        desc.exposed = {2};
        TestAudioMixer* mixer = NewPlayerTestObject<TestAudioMixer>();
        mixer->SetName("Scene");
        mixer->SetDesc(desc);
        mixer->m_EnableSuspend = true;
        mixer->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Mixer = mixer->GetInstanceID();
        AudioMixerGroup* music = NewPlayerTestObject<AudioMixerGroup>();
        music->m_AudioMixer = PPtr<AudioMixer>(mixer);
        music->m_GroupID = TestMixerGroupGUID(1);
        m_Music = music->GetInstanceID();
        // Room for 96000 floats, one second of stereo at 48 kHz. The sink keeps a raw pointer into
        // this vector, so it must not be resized while the sink is in use.
        m_Capture.assign(48000 * 2, 0.0f);
        mixer->GetMixerGroupSinks().push_back(
            {PPtr<AudioMixerGroup>(m_Music), m_Capture.data(), static_cast<uint32_t>(m_Capture.size()), 0, nullptr,
             false});
        ASSERT_TRUE(mixer->EnsureValidRuntime());
        Manager().GetFMODSystem()->setMixObserver(&FinalMix::Observe, &m_Final);
    }
    void TearDown() override
    {
        // The observer holds a pointer to m_Final, a member of this fixture, so it is detached
        // before the fixture goes away.
        Manager().GetFMODSystem()->setMixObserver(nullptr, nullptr);
        for (int id : {m_Music, m_Mixer})
            if (Object* object = InstanceIDToObject(id))
                DestroySingleObject(object);
        AudioSourceSceneTest::TearDown();
    }
    TestAudioMixer& Mixer() const { return *static_cast<TestAudioMixer*>(InstanceIDToObject(m_Mixer)); }
    bool MasterActive() const
    {
        FMOD::DSP* head = nullptr;
        Mixer().GetMemory()->groups[0].group->getDSPHead(&head);
        bool active = false;
        head->getActive(&active);
        return active;
    }
    int NewSourceIntoMusic()
    {
        GameObject* go = NewPhysicsTestGameObject("Into music");
        m_Objects.push_back(go->GetInstanceID());
        AudioSource* source = AddPhysicsTestComponent<AudioSource>(*go);
        source->SetAudioClip(&Clip());
        source->SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>(m_Music));
        return source->GetInstanceID();
    }
    // Swapping empties the collector, so each call returns only what was mixed since the previous
    // one.
    std::vector<float> TakeFinalMix()
    {
        std::lock_guard<std::mutex> guard(m_Final.lock);
        std::vector<float> taken;
        taken.swap(m_Final.samples);
        return taken;
    }

    int m_Mixer = 0;
    int m_Music = 0;
    std::vector<float> m_Capture;
    FinalMix m_Final;
};

FMOD::ChannelGroup* Parent(FMOD::ChannelGroup* group)
{
    FMOD::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}
} // namespace

TEST_F(AudioSourceMixerTest, ASourceRoutedIntoAMixerGroupIsHeardThroughItAndItsFader)
{
    EXPECT_FALSE(MasterActive()) << "a mixer with nothing playing starts suspended";
    const int id = NewSourceIntoMusic();
    Source(id).Play();
    EXPECT_TRUE(MasterActive()) << "a source starting into one of its groups wakes it";
    FMOD::ChannelGroup* music = Mixer().GetMemory()->groups[1].group;
    EXPECT_EQ(Parent(Source(id).GetWetGroup()), music);
    EXPECT_EQ(Parent(Mixer().GetMemory()->groups[0].group), Manager().GetChannelGroup_FX_UseVolume());

    for (int i = 0; i < 12; ++i)
        Frame();
    AudioMixer::MixerGroupSink& sink = Mixer().GetMixerGroupSinks()[0];
    const int rate = Manager().GetDSPSampleRate();
    const int channels = Mixer().GetMemory()->outputChannels;
    // Written counts floats, not frames: at 48000 Hz stereo the threshold is 9600, a tenth of a
    // second.
    ASSERT_GT(sink.written, static_cast<uint32_t>(rate / 10 * channels));
    // The start waits for the scheduled pass; measure past it.
    std::vector<float> heard(m_Capture.begin() + sink.written / 2, m_Capture.begin() + sink.written);
    const ToneMeasure group = Measure(heard, channels, rate);
    EXPECT_GT(group.rms, 0.05f);
    EXPECT_NEAR(group.hz, 1000.0, 20.0);
    std::vector<float> final = TakeFinalMix();
    final.erase(final.begin(), final.begin() + final.size() / 2);
    const ToneMeasure device = Measure(final, channels, rate);
    EXPECT_NEAR(device.rms, group.rms, group.rms * 0.1f) << "the master passes the group on unchanged";
    EXPECT_NEAR(device.hz, 1000.0, 20.0);

    // The group's fader at -80 dB: silence after the block that ramps down.
    Mixer().GetMemory()->exposedValues[0] = -80.0f;
    Frame();
    Frame();
    // The result is dropped on purpose: it discards the loud and ramping blocks, so the next take
    // holds only the frame that follows.
    TakeFinalMix();
    Frame();
    const std::vector<float> quiet = TakeFinalMix();
    // Measure returns an rms of 0 for empty input, so without this check the silence test would
    // pass with nothing mixed.
    ASSERT_FALSE(quiet.empty());
    // As a plain gain, -80 dB is 0.0001 and would leave a small residue. Comparing with exactly
    // zero requires the fader's bottom to be true silence.
    EXPECT_EQ(Measure(quiet, channels, rate).rms, 0.0f);
    Source(id).Stop(true);
}

TEST_F(AudioSourceMixerTest, MutingAGroupRebindsTheSourcesPlayingIntoIt)
{
    const int into = NewSourceIntoMusic();
    Source(into).Play();
    GameObject* go = NewPhysicsTestGameObject("Elsewhere");
    m_Objects.push_back(go->GetInstanceID());
    AudioSource* other = AddPhysicsTestComponent<AudioSource>(*go);
    other->SetAudioClip(&Clip());
    other->Play();
    const int elsewhere = other->GetInstanceID();
    AudioMixerMemory& memory = *Mixer().GetMemory();
    EXPECT_EQ(Parent(Source(into).GetWetGroup()), memory.groups[1].group);

    audio::mixer::SetResultingMuteState(*Mixer().GetAudioMixerConstant(), memory, 1, true);
    // The source is not restarted between the two parent checks, so this call has to move an
    // already playing source over to the mute group.
    Mixer().SetupGroups();
    EXPECT_EQ(Parent(Source(into).GetWetGroup()), memory.muteGroup);
    // The second source never entered the mixer and acts as the control: rebinding must leave it
    // alone.
    EXPECT_EQ(Parent(Source(elsewhere).GetWetGroup()), Manager().GetChannelGroup_FX_UseVolume());

    // Without a mixer group the source goes back to the manager's groups.
    Source(into).SetOutputAudioMixerGroup(PPtr<AudioMixerGroup>());
    Source(into).ConfigureFMODGroups();
    EXPECT_EQ(Parent(Source(into).GetWetGroup()), Manager().GetChannelGroup_FX_UseVolume());
    Source(into).Stop(true);
    Source(elsewhere).Stop(true);
}

TEST_F(AudioSourceMixerTest, AMixerBuiltWithAMutedGroupSendsItsSourcesToTheMutedGroup)
{
    TestMixerDesc desc;
    desc.groups = {{"Master", -1, 0, 1}, {"Music", 0, 2, 3}};
    desc.groups[1].mute = true;
    desc.parameterCount = 4;
    desc.snapshots = {{{0, 1, 0, 1}}};
    // Drops the runtime that SetUp built from the unmuted description, so that the muted one is
    // used for the next build.
    Mixer().CleanupMemory();
    Mixer().SetDesc(desc);
    ASSERT_TRUE(Mixer().EnsureValidRuntime());
    const int id = NewSourceIntoMusic();
    Source(id).Play();
    EXPECT_EQ(Parent(Source(id).GetWetGroup()), Mixer().GetMemory()->muteGroup);
    bool muted = false;
    Mixer().GetMemory()->muteGroup->getMute(&muted);
    // Being parented here silences a source only because the mute group is itself muted, so that
    // is checked as well.
    EXPECT_TRUE(muted);
    Source(id).Stop(true);
}
