// A source's spatializer and ambisonic decoders, made from native plug-in
// definitions the test offers through the plug-in registry.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"
#include "Runtime/PluginInterface/AudioPluginInterface.h"
#include "Runtime/Transform/Transform.h"
#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Value 4, the flag OfferPlugins puts on the "Decoder" definition; it shares no bit with the 8
// that the "Attenuating" spatializer adds to its own flags.
constexpr uint64_t kDecoderFlag = 1u << 2;

// Expected when the settings name a spatializer that no definition offers, such as "Missing". The
// tests count the exact text in the captured log, so a reworded warning has to be changed here
// too, or the checks that expect zero occurrences would pass without proving anything.
const char* const kNotFound = "Audio source failed to initialize audio spatializer. An audio spatializer is specified "
                              "in the audio project settings, but the associated plugin was not found or initialized "
                              "properly. Please make sure that the selected spatializer is compatible with the target.";
// Expected when the named definition exists but its create callback returns non-zero, which
// CreateSpatializer does while `failSpatializer` is set.
const char* const kNotMade = "Audio source failed to initialize audio spatializer. Please check that the project audio "
                             "settings and make sure that the selected spatializer is compatible with the target.";
// Expected once for each channel that starts an ambisonic clip while no decoder can be made: a
// Play and a PlayOneShot give two.
const char* const kNoDecoder = "Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be "
                               "created successfully. Make sure an ambisonic decoder is selected in the audio settings.";

// What the plug-ins saw and do; reset by each test.
struct PluginLog
{
    // Counts create calls, including those that then report failure, because CreateSpatializer
    // increments before it returns its result.
    int spatializerCreates = 0;
    int spatializerReleases = 0;
    // Borrowed from the effect state of the latest create call. The tests compare the pointer with
    // GetSpatializerData() or with null and never read through it, since the record goes away with
    // its effect.
    VorlaAudioSpatializerData* spatializerData = nullptr;
    bool failSpatializer = false;
    // Set: the spatializer attenuates by itself, to this gain.
    float ownAttenuation = -1.0f;
    // Stays at -1 until Attenuate runs, so a real distance here also proves that the callback was
    // called.
    float attenuatedDistance = -1.0f;

    int decoderCreates = 0;
    int decoderReleases = 0;
    // One entry per decoder, in order of creation, so index 1 belongs to the second channel. The
    // tests compare these addresses with the source's own record to show that its decoders share
    // it.
    std::vector<void*> ambisonicData;
    // What a decoder answers when asked for parameter 0 or 1. The array length has to match
    // `numparameters` in the "Decoder" definition, because GetDecoderParameter indexes it
    // directly.
    float decoderValues[2] = {0.5f, 2.0f};
    // Index and value of each parameter the host pushes into a decoder, in call order. An empty
    // list means that values were not set on any decoder so far.
    std::vector<std::pair<int, float>> decoderSets;
    // Set: the decoder's record gets an attenuation callback answering this
    // gain, or declining when `decoderDeclines`.
    float decoderAttenuation = -1.0f;
    // Makes AttenuateDecoded return non-zero. It has an effect only when `decoderAttenuation` is 0
    // or more, since otherwise the callback is not installed.
    bool decoderDeclines = false;
    float decoderSawDistance = -1.0f;
    float decoderSawAttenuation = -1.0f;
};
// Global because the plug-in callbacks are free functions that receive no pointer to the test. The
// create callbacks read their switches at the moment an effect is made, so a test has to set them
// before SetSpatialize or Play.
PluginLog s_Log;
// Decides whether OfferPlugins reports its definitions. The registration itself lasts as long as
// the process, so this flag is what keeps the plug-ins out of other tests.
bool s_Offered = false;

// Answers with a fixed gain and ignores the attenuation passed in, so a result of 0.25 cannot come
// from the source's own rolloff at the distances used here.
int Attenuate(VorlaAudioEffectState*, float distance, float, float* out)
{
    s_Log.attenuatedDistance = distance;
    *out = s_Log.ownAttenuation;
    return 0;
}

// Notes the call and the record first, then installs Attenuate if a gain was asked for, and
// reports the result last. With the default gain of -1 the record's callback is left as the host
// set it.
int CreateSpatializer(VorlaAudioEffectState* state)
{
    ++s_Log.spatializerCreates;
    s_Log.spatializerData = state->spatializerdata;
    if (s_Log.ownAttenuation >= 0.0f && state->spatializerdata != nullptr)
        state->spatializerdata->distanceattenuationcallback = &Attenuate;
    // Non-zero tells the host that the effect could not be created, which leads to the `kNotMade`
    // warning.
    return s_Log.failSpatializer ? 1 : 0;
}
int ReleaseSpatializer(VorlaAudioEffectState*)
{
    ++s_Log.spatializerReleases;
    return 0;
}
// Notes what the host passes in, then answers the configured gain. The gain is written even when
// the callback declines: with 0.1 configured and 0.25 from the rolloff, a host that overlooked the
// return code would end up with 0.1 where the test expects 0.25.
int AttenuateDecoded(VorlaAudioEffectState*, float distance, float attenuation, float* out)
{
    s_Log.decoderSawDistance = distance;
    s_Log.decoderSawAttenuation = attenuation;
    *out = s_Log.decoderAttenuation;
    return s_Log.decoderDeclines ? 1 : 0;
}
// Keeps the address of the record this decoder was given and, when a gain of 0 or more is
// configured, hooks AttenuateDecoded into that record. The record is shared by the source's
// decoders, so the hook set by one of them is there for the source as a whole.
int CreateDecoder(VorlaAudioEffectState* state)
{
    ++s_Log.decoderCreates;
    s_Log.ambisonicData.push_back(state->ambisonicdata);
    if (s_Log.decoderAttenuation >= 0.0f && state->ambisonicdata != nullptr)
        static_cast<VorlaAudioAmbisonicData*>(state->ambisonicdata)->distanceattenuationcallback = &AttenuateDecoded;
    return 0;
}
int ReleaseDecoder(VorlaAudioEffectState*)
{
    ++s_Log.decoderReleases;
    return 0;
}
// There is no range check: the index has to be 0 or 1, which holds as long as the definition
// declares two parameters.
int GetDecoderParameter(VorlaAudioEffectState*, int index, float* value, char*)
{
    *value = s_Log.decoderValues[index];
    return 0;
}
int SetDecoderParameter(VorlaAudioEffectState*, int index, float value)
{
    s_Log.decoderSets.emplace_back(index, value);
    return 0;
}
// Copies the input unchanged, so the effects do not colour the signal. The size is frames times
// input channels: 1024 stereo frames are 2048 floats. The output channel count is ignored, so the
// output buffer has to hold at least as many samples as the input.
int PassThrough(VorlaAudioEffectState*, float* in, float* out, unsigned int length, int inchannels, int)
{
    std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(inchannels));
    return 0;
}

// Builds the part the three definitions have in common. Starting from a zeroed struct leaves unset
// callbacks null, and copying at most one byte less than the name field holds keeps the name
// terminated.
VorlaAudioEffectDefinition Definition(const char* name, uint64_t flags)
{
    VorlaAudioEffectDefinition d = {};
    d.structsize = sizeof(VorlaAudioEffectDefinition);
    d.apiversion = kVorlaAudioPluginHostAPIVersion;
    d.flags = flags;
    std::strncpy(d.name, name, sizeof(d.name) - 1);
    d.process = &PassThrough;
    return d;
}

// Offered only while a test here runs: the registry is shared by the process.
int OfferPlugins(VorlaAudioEffectDefinition*** definitions)
{
    // The definitions and the list are static because the caller receives pointers to them that
    // have to stay valid after the return. The parameters come first, since the initializer of
    // `decoder` fills them and stores their address.
    static VorlaAudioParameterDefinition parameters[2] = {};
    static VorlaAudioEffectDefinition space = [] {
        VorlaAudioEffectDefinition d = Definition("Space", kVorlaAudioEffectDefinitionFlagIsSpatializer);
        d.create = &CreateSpatializer;
        d.release = &ReleaseSpatializer;
        return d;
    }();
    static VorlaAudioEffectDefinition decoder = [] {
        // The range 0 to 10 holds every value the tests use: 0.5 and 2 as the first answers, and 9
        // as the later one that must not be picked up.
        for (VorlaAudioParameterDefinition& p : parameters)
        {
            p.min = 0.0f;
            p.max = 10.0f;
            p.displayscale = 1.0f;
            p.displayexponent = 1.0f;
        }
        VorlaAudioEffectDefinition d = Definition("Decoder", kDecoderFlag);
        d.create = &CreateDecoder;
        d.release = &ReleaseDecoder;
        d.numparameters = 2;
        d.paramdefs = parameters;
        d.getfloatparameter = &GetDecoderParameter;
        d.setfloatparameter = &SetDecoderParameter;
        return d;
    }();
    // One that applies the distance attenuation itself.
    static VorlaAudioEffectDefinition attenuating = [] {
        // The extra flag 8 is the one difference from "Space" besides the name. With it the host
        // is expected to put the gain neither into the volume nor into the input mix, even though
        // Attenuate still answers 0.25.
        VorlaAudioEffectDefinition d = Definition("Attenuating", kVorlaAudioEffectDefinitionFlagIsSpatializer | 8);
        d.create = &CreateSpatializer;
        d.release = &ReleaseSpatializer;
        return d;
    }();
    // The number of entries has to agree with the 3 returned below; a new definition needs both
    // changed.
    static VorlaAudioEffectDefinition* list[] = {&space, &decoder, &attenuating};
    *definitions = list;
    // A count of 0 hides the plug-ins while no test of this fixture runs, although the list
    // pointer is filled in either way.
    return s_Offered ? 3 : 0;
}

// Gives null for a missing group. Output gives null for an effect without an output, so comparing
// the two could succeed with nothing there at all; check that the group exists when that matters.
FMOD::DSP* Head(FMOD::ChannelGroup* group)
{
    FMOD::DSP* head = nullptr;
    if (group != nullptr)
        group->getDSPHead(&head);
    return head;
}

// Follows the first output only. The tests compare it with a group's head unit: when they match,
// the effect feeds straight into that head, which is how its place in the dry or wet chain is
// recognised.
FMOD::DSP* Output(FMOD::DSP* dsp)
{
    FMOD::DSP* output = nullptr;
    if (dsp != nullptr)
        dsp->getOutput(0, &output, nullptr);
    return output;
}

// Runs each test in the shared audio scene with the plug-ins offered, a fresh log, and the
// manager's settings naming "Space" and "Decoder". Tests that need other plug-ins overwrite those
// settings before they make a source.
class AudioSourcePluginTest : public AudioSourceSceneTest
{
protected:
    void SetUp() override
    {
        // A function-local static is initialized once per process, so the registration happens for
        // the first test alone. The comma expression discards what Register gives back and
        // supplies the bool to store.
        static const bool registered =
            (VorlaPluginRegistry::Get().Register({"SourcePluginTests", &OfferPlugins, nullptr, false, nullptr, nullptr}),
             true);
        (void)registered;
        // The log and the flag are set before the base set-up, so whatever runs in it already
        // finds the plug-ins offered and an empty log.
        s_Log = PluginLog();
        s_Offered = true;
        AudioSourceSceneTest::SetUp();
        // A failed ASSERT leaves only the function it stands in, so a failure in the base set-up
        // returns here normally. Without this check the lines below would use a manager that may
        // not be usable.
        if (HasFatalFailure())
            return;
        // These names have to equal the ones given to Definition, since that is how the settings
        // select a plug-in.
        Manager().m_SpatializerPlugin = "Space";
        Manager().m_AmbisonicDecoderPlugin = "Decoder";
    }
    void TearDown() override
    {
        // The base tear-down runs while the plug-ins are still offered; only afterwards are they
        // withdrawn from the rest of the process.
        AudioSourceSceneTest::TearDown();
        s_Offered = false;
    }
    // A source on a new active game object at `position`, playing the
    // scene's clip, fully 3D; not on awake.
    int NewSource(const char* name, const Vector3f& position = Vector3f(0, 0, 0))
    {
        // Returns the instance ID instead of a pointer, and the tests look the source up again
        // through Source(id). The object's ID goes into `m_Objects`, the list kept by the base
        // fixture.
        GameObject* go = NewPhysicsTestGameObject(name);
        m_Objects.push_back(go->GetInstanceID());
        go->QueryComponent<Transform>()->SetPosition(position);
        AudioSource* source = AddPhysicsTestComponent<AudioSource>(*go);
        source->SetAudioClip(&Clip());
        source->m_PlayOnAwake = false;
        source->GetAudioParameters().panLevelCustomCurve.GetKey(0).value = 1.0f;
        return source->GetInstanceID();
    }
    // The new listener keeps its default position, so a source at (0, 0, 3) is heard from distance
    // 3. Tests that check distances or listener matrices have to call this first.
    void NewListener()
    {
        GameObject* ears = NewPhysicsTestGameObject("Ears");
        m_Objects.push_back(ears->GetInstanceID());
        AddPhysicsTestComponent<AudioListener>(*ears);
        ASSERT_NE(Manager().GetAudioListener(), nullptr);
    }
};
} // namespace

TEST_F(AudioSourcePluginTest, TheSpatializerTheSettingsNameSitsOnTheDryGroupOrAfterTheFiltersOnTheWetOne)
{
    struct Case
    {
        bool postEffects;
        bool bypassEffects;
        bool onWet;
    };
    // The effect belongs on the wet group only when it is wanted after the effects and the effects
    // are not bypassed. With both flags set there is no filtered path to follow, so the third case
    // expects the dry group.
    const Case cases[] = {{false, false, false}, {true, false, true}, {true, true, false}, {false, true, false}};
    for (const Case& c : cases)
    {
        const int id = NewSource("Spatial");
        Source(id).m_SpatializePostEffects = c.postEffects;
        Source(id).m_BypassEffects = c.bypassEffects;
        LogCapture log;
        // The log runs on through all four cases, so the counts are compared with a value taken at
        // the start of the case and not with fixed numbers.
        const int creates = s_Log.spatializerCreates;
        Source(id).SetSpatialize(true);
        FMOD::DSP* dsp = Source(id).GetSpatializerDSP();
        ASSERT_NE(dsp, nullptr);
        EXPECT_EQ(s_Log.spatializerCreates, creates + 1);
        EXPECT_EQ(Source(id).GetSpatializerData(), s_Log.spatializerData) << "the effect's record";
        EXPECT_NE(s_Log.spatializerData, nullptr);
        EXPECT_EQ(Output(dsp), Head(c.onWet ? Source(id).GetWetGroup() : Source(id).GetDryGroup()))
            << c.postEffects << c.bypassEffects;
        bool active = false;
        dsp->getActive(&active);
        EXPECT_TRUE(active);
        // Playing keeps the one effect where it is.
        Source(id).Play();
        EXPECT_EQ(Source(id).GetSpatializerDSP(), dsp);
        EXPECT_EQ(s_Log.spatializerCreates, creates + 1);
        EXPECT_EQ(Output(dsp), Head(c.onWet ? Source(id).GetWetGroup() : Source(id).GetDryGroup()));
        EXPECT_EQ(log.Text(), "");

        // Off: the effect goes, and with it its record.
        const int releases = s_Log.spatializerReleases;
        Source(id).SetSpatialize(false);
        EXPECT_EQ(Source(id).GetSpatializerDSP(), nullptr);
        EXPECT_EQ(Source(id).GetSpatializerData(), nullptr);
        EXPECT_EQ(s_Log.spatializerReleases, releases + 1);
        Frame();
        // On again, then disabled: the clean-up releases it too.
        Source(id).SetSpatialize(true);
        ASSERT_NE(Source(id).GetSpatializerDSP(), nullptr);
        Source(id).SetEnabled(false);
        EXPECT_EQ(Source(id).GetSpatializerDSP(), nullptr);
        EXPECT_EQ(Source(id).GetSpatializerData(), nullptr);
        EXPECT_EQ(s_Log.spatializerReleases, releases + 2);
    }
}

TEST_F(AudioSourcePluginTest, TheSpatializersRecordGetsEachPassAndItsAttenuationTakesTheRolloffsPlace)
{
    NewListener();
    // Has to come before SetSpatialize, because CreateSpatializer decides at creation whether to
    // install the callback.
    s_Log.ownAttenuation = 0.25f;
    const int id = NewSource("Spatial", Vector3f(0, 0, 3));
    Source(id).m_Volume = 0.8f;
    Source(id).SetSpatialize(true);
    ASSERT_NE(Source(id).GetSpatializerData(), nullptr);
    Source(id).PlayOneShot(Clip(), 1.0f);
    Frame();
    Frame();
    const VorlaAudioSpatializerData& record = *Source(id).GetSpatializerData();
    const AudioSource::ParameterCache& cache = Source(id).GetParameterCache();
    EXPECT_EQ(record.spatialblend, 1.0f);
    // A byte comparison shows that the record holds a copy of the cached matrix, with no
    // recomputation that might differ in the last bit.
    EXPECT_EQ(std::memcmp(record.sourcematrix, cache.sourceMatrix.m_Data, sizeof(record.sourcematrix)), 0);
    // The matrix is stored column by column, so its translation sits at indices 12, 13 and 14;
    // index 14 is z, which is 3 here.
    EXPECT_EQ(record.sourcematrix[14], 3.0f) << "the source's position in its matrix";
    EXPECT_EQ(std::memcmp(record.listenermatrix, Manager().GetAudioListener()->GetWorldToLocalMatrix().m_Data,
                          sizeof(record.listenermatrix)),
              0);
    EXPECT_FLOAT_EQ(s_Log.attenuatedDistance, 3.0f);
    // The logarithmic rolloff with minimum distance 1 would give 1/3 at distance 3, so 0.25 can
    // only be the callback's answer.
    EXPECT_EQ(cache.distanceAttenuation, 0.25f);

    SoundChannelInstance* channel = Source(id).GetOneShots().front()->GetData()->channel.GetInstance();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->m_DistanceAttenuation, 1.0f) << "the kit's rolloff stays flat";
    EXPECT_NE(channel->m_Flags & SoundChannelInstance::kFlagSpatialized, 0u);
    // A pan level of 0 leaves the positioning to the spatializer. If the kit panned as well, the
    // position would be applied twice.
    EXPECT_EQ(channel->GetParameterBuffer().panLevel, 0.0f);
    // Before the effects: the attenuation goes into the volume.
    EXPECT_FLOAT_EQ(channel->m_SourceVolume, 0.8f * 0.25f);
}

// The spatializer's attenuation, blended by the record's spatial blend,
// goes into the volume when the spatializer sits before the effects, into
// the spatializer's output gain when it sits after them, and nowhere when
// the spatializer applies it itself.
TEST_F(AudioSourcePluginTest, TheSpatializersAttenuationGoesToTheVolumeOrAfterTheEffects)
{
    struct Case
    {
        const char* plugin;
        bool postEffects;
        bool bypassEffects;
        float blend;
        float volume;
        float postGain;
    };
    const float b = 0.25f;
    // The blend moves the gain from 1 towards the callback's answer: (0.25 - 1) * 0.5 + 1 = 0.625.
    // A half-blended source at volume 0.8 therefore plays at 0.5 when the gain goes into the
    // volume.
    const float half = (b - 1.0f) * 0.5f + 1.0f;
    // In each "Space" row the gain shows up in exactly one of the last two columns. The third row
    // asks for post effects but bypasses them, so the spatializer sits on the dry group and the
    // gain goes into the volume: 0.8 * 0.25 = 0.2.
    const Case cases[] = {
        {"Space", false, false, 1, 0.8f * b, 1},
        {"Space", true, false, 1, 0.8f, b},
        {"Space", true, true, 1, 0.8f * b, 1},
        {"Space", false, false, 0.5f, 0.8f * half, 1},
        {"Space", true, false, 0.5f, 0.8f, half},
        {"Attenuating", false, false, 1, 0.8f, 1},
        {"Attenuating", true, false, 1, 0.8f, 1},
    };
    NewListener();
    s_Log.ownAttenuation = b;
    for (const Case& c : cases)
    {
        // The setting is read when the effect is made, so it has to be in place before
        // SetSpatialize.
        Manager().m_SpatializerPlugin = c.plugin;
        const int id = NewSource("Shared", Vector3f(0, 0, 3));
        Source(id).m_Volume = 0.8f;
        Source(id).m_SpatializePostEffects = c.postEffects;
        Source(id).m_BypassEffects = c.bypassEffects;
        Source(id).GetAudioParameters().panLevelCustomCurve.GetKey(0).value = c.blend;
        Source(id).SetSpatialize(true);
        Source(id).PlayOneShot(Clip(), 1.0f);
        // The share uses the blend the record got in the pass before.
        Frame();
        Frame();
        SoundChannelInstance* channel = Source(id).GetOneShots().front()->GetData()->channel.GetInstance();
        ASSERT_NE(channel, nullptr);
        EXPECT_FLOAT_EQ(channel->m_SourceVolume, c.volume) << c.plugin << c.postEffects << c.bypassEffects << c.blend;
        // The gain after the effects is carried by the mix of the effect's first input connection,
        // so that is where it is read back. The one-shot has to be playing, since an idle effect
        // on the dry group has no input to ask.
        FMOD::DSPConnection* input = nullptr;
        ASSERT_EQ(Source(id).GetSpatializerDSP()->getInput(0, nullptr, &input), FMOD_OK);
        ASSERT_NE(input, nullptr);
        float mix = 0.0f;
        input->getMix(&mix);
        EXPECT_FLOAT_EQ(mix, c.postGain) << c.plugin << c.postEffects << c.bypassEffects << c.blend;
        Source(id).SetEnabled(false);
    }
}

TEST_F(AudioSourcePluginTest, TheSpatializerGoesInactiveWhileNothingAudiblePlaysAndTheManagerVirtualizes)
{
    Manager().m_VirtualizeEffects = true;
    const int id = NewSource("Idle");
    Source(id).SetSpatialize(true);
    FMOD::DSP* dsp = Source(id).GetSpatializerDSP();
    ASSERT_NE(dsp, nullptr);
    // Nothing is played in this test, so the source is handed to the manager directly for its
    // frame update to reach it.
    Manager().AddAudioSource(&Source(id));
    Frame();
    ASSERT_TRUE(Source(id).GetEffectsInactive());
    // Starts at the opposite of the expected value, so a getActive call that failed and wrote
    // nothing could not make the check pass.
    bool active = true;
    dsp->getActive(&active);
    EXPECT_FALSE(active);
    // A filter chain rebuilt meanwhile keeps it off.
    Source(id).ApplyFilters();
    dsp->getActive(&active);
    EXPECT_FALSE(active);
    Manager().m_VirtualizeEffects = false;
    Frame();
    dsp->getActive(&active);
    EXPECT_TRUE(active);
}

TEST_F(AudioSourcePluginTest, ASpatializerThatCannotBeMadeWarnsLeavesSpatializeSetAndIsTriedAgain)
{
    struct Case
    {
        const char* setting;
        bool failCreate;
        const char* warning;
    };
    // The first case fails at the lookup of the name, the second in the create callback of a
    // definition that was found. Each has its own warning.
    const Case cases[] = {{"Missing", false, kNotFound}, {"Space", true, kNotMade}};
    for (const Case& c : cases)
    {
        Manager().m_SpatializerPlugin = c.setting;
        s_Log.failSpatializer = c.failCreate;
        const int id = NewSource("Unspatialized");
        {
            LogCapture log;
            Source(id).SetSpatialize(true);
            EXPECT_EQ(log.Count(c.warning), 1u) << c.setting << ": " << log.Text();
            EXPECT_TRUE(Source(id).GetSpatialize());
            EXPECT_EQ(Source(id).GetSpatializerDSP(), nullptr);
            EXPECT_EQ(Source(id).GetSpatializerData(), nullptr);
            Source(id).Play();
            // Tried again by the play request (and by its settings pass).
            EXPECT_GE(log.Count(c.warning), 2u);
            EXPECT_TRUE(Source(id).GetMainChannel()) << "plays unspatialized";
        }
        // Once the plug-in can make it, the next request does.
        Manager().m_SpatializerPlugin = "Space";
        s_Log.failSpatializer = false;
        LogCapture log;
        Source(id).Play();
        EXPECT_NE(Source(id).GetSpatializerDSP(), nullptr) << c.setting;
        EXPECT_EQ(log.Text(), "");
        Source(id).Stop(true);
    }
    // No spatializer named: nothing to make, nothing to say.
    Manager().m_SpatializerPlugin = "";
    const int plain = NewSource("Plain");
    LogCapture log;
    Source(plain).SetSpatialize(true);
    EXPECT_EQ(Source(plain).GetSpatializerDSP(), nullptr);
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AudioSourcePluginTest, EveryChannelOfAnAmbisonicClipGetsADecoderOnTheSourcesRecord)
{
    NewListener();
    Clip().m_Ambisonic = true;
    const int id = NewSource("Ambisonic", Vector3f(2, 0, 0));
    LogCapture log;
    Source(id).Play();
    // The pointer is kept across the next play on purpose: the second decoder must be attached to
    // this same record, not to a new one.
    const AudioSource::AmbisonicData* data = Source(id).GetAmbisonicData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(s_Log.decoderCreates, 1);
    EXPECT_EQ(s_Log.ambisonicData[0], &data->record);
    ASSERT_TRUE(Source(id).GetMainChannel());
    EXPECT_NE(Source(id).GetMainChannel()->m_AmbisonicDSP, nullptr);
    // Unknown values are read from the first decoder ...
    ASSERT_EQ(data->parameters.size(), 2u);
    EXPECT_EQ(data->parameters[0], 0.5f);
    EXPECT_EQ(data->parameters[1], 2.0f);
    EXPECT_TRUE(s_Log.decoderSets.empty());

    // ... and handed to the later ones, which are not asked.
    s_Log.decoderValues[0] = s_Log.decoderValues[1] = 9.0f;
    Source(id).PlayOneShot(Clip(), 1.0f);
    ASSERT_EQ(s_Log.decoderCreates, 2);
    EXPECT_EQ(s_Log.ambisonicData[1], &data->record);
    // The expected pushes are the values read from the first decoder, in index order. Had the
    // second decoder been asked instead, the 9.0 set above would appear in the stored parameters.
    const std::vector<std::pair<int, float>> sets = {{0, 0.5f}, {1, 2.0f}};
    EXPECT_EQ(s_Log.decoderSets, sets);
    EXPECT_EQ(data->parameters[0], 0.5f);
    EXPECT_EQ(log.Text(), "");
    // Index 12 is the x translation, and it already holds the source's position right after the
    // plays, before any frame has run.
    EXPECT_EQ(data->record.sourcematrix[12], 2.0f);

    // Each update hands the decoders where the source is now.
    Source(id).GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(5, 0, 0));
    Frame();
    const VorlaAudioAmbisonicData& record = data->record;
    const AudioSource::ParameterCache& cache = Source(id).GetParameterCache();
    EXPECT_EQ(record.ambisonicOutChannels, Manager().GetSpeakerCount());
    EXPECT_EQ(std::memcmp(record.sourcematrix, cache.sourceMatrix.m_Data, sizeof(record.sourcematrix)), 0);
    EXPECT_EQ(record.sourcematrix[12], 5.0f);
    EXPECT_EQ(std::memcmp(record.listenermatrix, Manager().GetAudioListener()->GetWorldToLocalMatrix().m_Data,
                          sizeof(record.listenermatrix)),
              0);
    // Decoded channels are not panned by the kit.
    EXPECT_EQ(Source(id).GetMainChannel()->GetParameterBuffer().panLevel, 0.0f);

    // Disabling stops the channels (their decoders go) and frees the record.
    Source(id).SetEnabled(false);
    // `data` and `record` point into what has just been freed, so nothing below this point may
    // read through them.
    EXPECT_EQ(Source(id).GetAmbisonicData(), nullptr);
    EXPECT_EQ(s_Log.decoderReleases, 2);
}

// A decoded channel leaves the distance attenuation and the reverb to its
// decoder: the kit's rolloff stays flat, the room level is off, and the
// volume carries the decoder's attenuation blended by the record's blend.
// Beside it a plain source with the same settings keeps the kit's path.
TEST_F(AudioSourcePluginTest, ADecodedChannelTakesItsAttenuationFromTheDecoderAndLeavesTheReverbToIt)
{
    struct Case
    {
        float blend;
        float decoderGain; // < 0: no callback
        bool declines;
        float ambisonicAttenuation;
    };
    // Logarithmic rolloff, min 1, at distance 4: 0.25.
    const Case cases[] = {
        {1.0f, -1.0f, false, 0.25f},
        {0.5f, -1.0f, false, 0.625f},
        {1.0f, 0.1f, false, 0.1f},
        {0.5f, 0.1f, false, 0.55f},
        {0.0f, 0.1f, false, 1.0f},
        {1.0f, 0.1f, true, 0.25f},
    };
    NewListener();
    for (const Case& c : cases)
    {
        // Set before the sources play, because CreateDecoder looks at the gain once, when it is
        // called. The noted distance and attenuation go back to -1 so that values from the
        // previous case cannot satisfy the checks.
        s_Log.decoderAttenuation = c.decoderGain;
        s_Log.decoderDeclines = c.declines;
        s_Log.decoderSawDistance = s_Log.decoderSawAttenuation = -1.0f;
        int ids[2] = {0, 0};
        for (int decoded = 0; decoded < 2; ++decoded)
        {
            // Both sources share one clip, so its flag is switched between the two plays. The
            // choice is made when a channel starts: the decoded channel keeps its decoder after
            // the flag is cleared below.
            Clip().m_Ambisonic = decoded == 1;
            const int id = ids[decoded] = NewSource(decoded ? "Decoded" : "Plain", Vector3f(0, 0, 4));
            Source(id).m_Volume = 0.8f;
            Source(id).m_Pan2D = 0.3f;
            AudioSource::AudioParameters& curves = Source(id).GetAudioParameters();
            curves.panLevelCustomCurve.GetKey(0).value = c.blend;
            // A spread key of 0.25 is a quarter of 360 degrees, hence the 90 expected in the
            // record. The reverb mix of 0.5 gives the plain source its room level of -602.
            curves.spreadCustomCurve.GetKey(0).value = 0.25f;
            curves.reverbZoneMixCustomCurve.GetKey(0).value = 0.5f;
            Source(id).Play();
        }
        Clip().m_Ambisonic = false;
        // The attenuation uses the blend the record got in the pass before.
        Frame();
        Frame();
        for (int decoded = 0; decoded < 2; ++decoded)
        {
            const int id = ids[decoded];
            ASSERT_TRUE(Source(id).GetMainChannel());
            const SoundChannelInstance& channel = *Source(id).GetMainChannel().GetInstance();
            ASSERT_EQ(channel.m_AmbisonicDSP != nullptr, decoded == 1);
            // The source's own rolloff has to be 1/4 for both sources. It is the common starting
            // point of the figures in the table, so the rest of the case would mean little without
            // it.
            ASSERT_FLOAT_EQ(Source(id).GetParameterCache().distanceAttenuation, 0.25f);
            const float ambisonic = decoded ? c.ambisonicAttenuation : 1.0f;
            const auto where = [&] {
                return ::testing::Message() << (decoded ? "decoded" : "plain") << " blend " << c.blend << " gain "
                                            << c.decoderGain << (c.declines ? " declined" : "");
            };
            EXPECT_FLOAT_EQ(channel.m_DistanceAttenuation, decoded ? 1.0f : 0.25f) << where();
            EXPECT_FLOAT_EQ(channel.m_AmbisonicAttenuation, ambisonic) << where();
            // With blend 0.5 and a decoder gain of 0.1 the decoded share is (0.1 - 1) * 0.5 + 1 =
            // 0.55, so the volume is 0.8 * 0.55 = 0.44. The plain source stays at 0.8, because the
            // kit's rolloff attenuates it.
            EXPECT_FLOAT_EQ(channel.m_SourceVolume, 0.8f * ambisonic) << where();
            EXPECT_EQ(channel.GetParameterBuffer().reverbProperties.Room, decoded ? -10000 : -602) << where();
            EXPECT_EQ(channel.GetParameterBuffer().panLevel, decoded ? 0.0f : c.blend) << where();
            if (!decoded)
            {
                EXPECT_EQ(Source(id).GetAmbisonicData(), nullptr);
                continue;
            }
            const VorlaAudioAmbisonicData& record = Source(id).GetAmbisonicData()->record;
            EXPECT_EQ(record.spatialblend, c.blend) << where();
            EXPECT_EQ(record.spread, 90.0f) << where();
            EXPECT_FLOAT_EQ(record.stereopan, 0.3f) << where();
            EXPECT_FLOAT_EQ(record.reverbzonemix, 0.5f) << where();
            // Without an installed callback both values are still at -1, so they are checked only
            // in the cases that configure a gain. That includes the declining one, which is asked
            // as well.
            if (c.decoderGain >= 0.0f)
            {
                EXPECT_FLOAT_EQ(s_Log.decoderSawDistance, 4.0f) << where();
                EXPECT_FLOAT_EQ(s_Log.decoderSawAttenuation, 0.25f) << where();
            }
        }
        for (const int id : ids)
            Source(id).SetEnabled(false);
    }
}

TEST_F(AudioSourcePluginTest, AnAmbisonicClipWithoutADecoderWarnsEachChannelAndPlaysOn)
{
    Manager().m_AmbisonicDecoderPlugin = "";
    Clip().m_Ambisonic = true;
    const int id = NewSource("Undecoded");
    LogCapture log;
    Source(id).Play();
    Source(id).PlayOneShot(Clip(), 1.0f);
    EXPECT_EQ(log.Count(kNoDecoder), 2u) << log.Text();
    ASSERT_TRUE(Source(id).GetMainChannel());
    EXPECT_EQ(Source(id).GetMainChannel()->m_AmbisonicDSP, nullptr);
    EXPECT_EQ(Source(id).GetOneShotCount(), 1);
    // The record exists even though no decoder could be made. Its parameter list stays empty
    // because the values are read from the first decoder.
    ASSERT_NE(Source(id).GetAmbisonicData(), nullptr);
    EXPECT_TRUE(Source(id).GetAmbisonicData()->parameters.empty());
    // The record starts as identity matrices.
    EXPECT_EQ(Source(id).GetAmbisonicData()->record.listenermatrix[0], 1.0f);
    EXPECT_EQ(Source(id).GetAmbisonicData()->record.listenermatrix[1], 0.0f);
    EXPECT_EQ(Source(id).GetAmbisonicData()->record.sourcematrix[15], 1.0f);

    // A plain clip gets no decoder and no warning.
    Clip().m_Ambisonic = false;
    LogCapture plain;
    Source(id).PlayOneShot(Clip(), 1.0f);
    EXPECT_EQ(plain.Text(), "");
}

TEST_F(AudioSourcePluginTest, AnAmbisonicClipOnASpatializedSourceWarnsForPlayAndOneShot)
{
    Clip().m_Ambisonic = true;
    const int id = NewSource("Both");
    Source(id).SetSpatialize(true);
    LogCapture log;
    Source(id).Play();
    // The Play text says "may not work" and the one-shot text further down says "will not work".
    // Each is counted once, so the test also shows which of the two calls wrote which warning.
    EXPECT_EQ(log.Count("Playing an ambisonic audio clip on a spatialized audio source is not expected. "
                        "Spatialization, distance attenuation, and SetSpatializerFloat script calls may not work as "
                        "expected."),
              1u)
        << log.Text();
    Source(id).PlayOneShot(Clip(), 1.0f);
    EXPECT_EQ(log.Count("Playing an ambisonic audio clip on a spatialized audio source is not expected. "
                        "Spatialization, distance attenuation, and SetSpatializerFloat script calls will not work as "
                        "expected."),
              1u)
        << log.Text();
    // Both still play, with their decoders.
    EXPECT_EQ(s_Log.decoderCreates, 2);
    EXPECT_EQ(Source(id).GetOneShotCount(), 1);
}

// A kit restart lets go of the effects and the record with the old kit; the
// settings pass after it makes the spatializer again in the new groups, and
// the next play a new record for the decoders.
TEST_F(AudioSourcePluginTest, AKitRestartRemakesTheSpatializerAndTheNextPlayTheDecodersRecord)
{
    Clip().m_Ambisonic = true;
    const int id = NewSource("Restarted", Vector3f(4, 0, 0));
    Source(id).SetSpatialize(true);
    Source(id).Play();
    Frame();
    ASSERT_NE(Source(id).GetSpatializerDSP(), nullptr);
    ASSERT_NE(Source(id).GetAmbisonicData(), nullptr);
    ASSERT_EQ(s_Log.decoderCreates, 1);
    // Taken before the restart, so the check below shows exactly one further creation, with no
    // second attempt in the new kit.
    const int creates = s_Log.spatializerCreates;

    LogCapture log;
    Manager().ShutdownReinitializeAndReload(kFMODOutputNormal);
    EXPECT_EQ(s_Log.spatializerReleases, 1);
    EXPECT_EQ(s_Log.decoderReleases, 1);
    EXPECT_EQ(Source(id).GetAmbisonicData(), nullptr);
    // Asked for again instead of kept from before, because the effect made in the old kit has been
    // released.
    FMOD::DSP* dsp = Source(id).GetSpatializerDSP();
    ASSERT_NE(dsp, nullptr) << "made again by the settings pass";
    EXPECT_EQ(s_Log.spatializerCreates, creates + 1);
    EXPECT_EQ(Source(id).GetSpatializerData(), s_Log.spatializerData) << "the new effect's record";
    // Head gives null for a missing group and Output may give null too, so without this check the
    // comparison below could hold between two nulls.
    ASSERT_NE(Source(id).GetDryGroup(), nullptr);
    EXPECT_EQ(Output(dsp), Head(Source(id).GetDryGroup()));

    Source(id).Play();
    Frame();
    const AudioSource::AmbisonicData* data = Source(id).GetAmbisonicData();
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(s_Log.decoderCreates, 2);
    EXPECT_EQ(s_Log.ambisonicData[1], &data->record);
    ASSERT_TRUE(Source(id).GetMainChannel());
    EXPECT_NE(Source(id).GetMainChannel()->m_AmbisonicDSP, nullptr);
    EXPECT_EQ(data->record.sourcematrix[12], 4.0f);
    EXPECT_EQ(Source(id).GetSpatializerData()->sourcematrix[12], 4.0f);
    EXPECT_EQ(log.Count(kNotFound) + log.Count(kNotMade) + log.Count(kNoDecoder), 0u) << log.Text();
    // The new groups and channel took every call.
    for (const char* call : {"createChannelGroup", "addGroup", "addDSP", "setChannelGroup", "release"})
        EXPECT_EQ(log.Count(call), 0u) << call << ": " << log.Text();
}

// A spatializer on an idle dry group has no input to set a gain on, at a
// settings pass and at every update once the last channel ended.
TEST_F(AudioSourcePluginTest, ASpatializerOnAnIdleSourceLogsNoFailedKitCalls)
{
    NewListener();
    const int id = NewSource("Idle", Vector3f(4, 0, 0));
    Source(id).SetSpatialize(true);
    LogCapture log;
    // Runs a settings pass while nothing plays, the first of the two idle situations; the frames
    // after the one-shot has ended are the second.
    Source(id).AwakeFromLoad(kDefaultAwakeFromLoad);
    Source(id).PlayOneShot(Clip(), 1.0f);
    // The loop ends as soon as the one-shot is gone; the limit of 200 frames turns a one-shot that
    // never ends into a failed check instead of a hang.
    for (int i = 0; i < 200 && Source(id).GetOneShotCount() > 0; ++i)
        Frame();
    ASSERT_EQ(Source(id).GetOneShotCount(), 0);
    Frame();
    Frame();
    EXPECT_FALSE(log.Contains("Error executing")) << log.Text();
}
