/*
 * Checks the mixer at two levels. Plain tests call the math helpers and the effect callbacks
 * directly on hand-made state, some against a Python script that each test writes, runs and reads
 * back as rows of numbers. Fixture tests build whole mixers from a TestMixerDesc on a live
 * AudioManager, change AudioMixerMemory directly and then call Update or Frame to see the effect.
 * Time in the fixture comes from s_Now, which Frame moves on by a sixtieth of a second. Objects
 * are passed around as instance IDs and looked up again at each use.
 */
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerFastMath.h"
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"
#include "Tests/Modules/Audio/AudioMixerTestSupport.h"
#include "Tests/Modules/Audio/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

VORLA_AUDIO_MIXER_TEST_CLASSES()

namespace
{
using namespace audio::mixer;

// Hands over the registration function during static initialization, before a fixture's SetUp
// calls EnsureAudioTestClasses.
const AudioTestClassRegistration s_MixerClasses(&RegisterAudioMixerTestClasses);

// Seconds on the clock that TestClock reports. It is shared by all fixture tests in the binary,
// moved on by Frame and wound back by SetUp.
double s_Now = 0.0;
double TestClock(void*)
{
    return s_Now;
}

// Floats as one comma-separated argument, to 9 digits: read back, each is the same float.
std::string JoinFloats(const std::vector<float>& values)
{
    std::ostringstream text;
    text.precision(9);
    for (size_t i = 0; i < values.size(); ++i)
        text << (i ? "," : "") << values[i];
    return text.str();
}

// What a numpy reference printed: a row of comma-separated numbers a line.
struct ReferenceOutput
{
    // Tests assert on this first and print text when it is not 0, so a failing script shows its
    // own message.
    int status = 0;
    std::string text;
    std::vector<std::vector<double>> rows;
};

// Runs "reference.py" of `folder` with `arguments`.
ReferenceOutput RunReference(const std::string& folder, const std::string& arguments)
{
    ReferenceOutput output;
    // The arguments come already separated by spaces; each one reaches the script as the next
    // sys.argv entry, starting at 1.
    output.text = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + folder + "/reference.py " + arguments, &output.status);
    std::istringstream lines(output.text);
    for (std::string line; std::getline(lines, line);)
    {
        // The row is added before its cells are read, so rows[i] matches the i-th printed line. A
        // line "0.5,1" becomes the row {0.5, 1.0}.
        output.rows.emplace_back();
        std::istringstream cells(line);
        for (std::string cell; std::getline(cells, cell, ',');)
            output.rows.back().push_back(std::stod(cell));
    }
    return output;
}

// Parameters: 0 master volume, 1 master pitch, then per further group its
// volume and pitch, then spare parameters the test drives.
TestMixerDesc::Group GroupWithParameters(const char* name, int32_t parent, uint32_t index)
{
    // Group index 2 therefore owns parameters 4 and 5, and a description of n groups has its first
    // spare parameter at 2n.
    return TestMixerDesc::Group{name, parent, 2 * index, 2 * index + 1};
}

// Master and "Music" below it; parameter 4 is free; snapshot 1 moves the
// free parameter from 0 to 1 and the music volume to -20 dB.
TestMixerDesc TwoGroups()
{
    TestMixerDesc desc;
    desc.groups = {GroupWithParameters("Master", -1, 0), GroupWithParameters("Music", 0, 1)};
    desc.parameterCount = 5;
    // Values are laid out as master volume, master pitch, music volume, music pitch, free. Volumes
    // are in decibels, so 0 is full level, while a pitch of 1 is unchanged.
    desc.snapshots = {{{0, 1, 0, 1, 0}}, {{0, 1, -20, 1, 1}}};
    return desc;
}

// Audio rendered into a group: a sine from the kit's oscillator on a channel.
FMOD::Channel* PlayToneInto(FMOD::System* system, FMOD::ChannelGroup* group, FMOD::DSP** oscillator)
{
    // The channel starts paused, so it joins the group before any of the tone is rendered;
    // otherwise the first samples could go elsewhere. The caller owns the oscillator and releases
    // it after stopping the channel.
    EXPECT_EQ(system->createDSPByType(FMOD_DSP_TYPE_OSCILLATOR, oscillator), FMOD_OK);
    FMOD::Channel* channel = nullptr;
    EXPECT_EQ(system->playDSP(FMOD_CHANNEL_FREE, *oscillator, true, &channel), FMOD_OK);
    EXPECT_EQ(channel->setChannelGroup(group), FMOD_OK);
    EXPECT_EQ(channel->setPaused(false), FMOD_OK);
    return channel;
}

// Gives each test its own AudioManager and destroys what the test made. Objects made through
// NewObject are recorded in m_Objects by instance ID, so one that is already gone at the end is
// simply skipped.
class AudioMixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioTestClasses();
        // The clock value outlives a single fixture, so it goes back to 0 before the manager wakes
        // and starts reading it.
        s_Now = 0.0;
        SetAudioHeadlessClock(&TestClock, nullptr);
        AudioManager* manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        manager->Reset();
        SetManagerPtrInContext(kAudioManager, manager);
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        m_Manager = manager->GetInstanceID();
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
    }
    // Walks the objects from newest to oldest and destroys the manager after them. An object that
    // must outlive the mixers therefore belongs at the front of m_Objects.
    void TearDown() override
    {
        // Mixers let go of their kit groups while the kit still runs.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = InstanceIDToObject(*it))
                DestroySingleObject(object);
        m_Objects.clear();
        if (Object* manager = InstanceIDToObject(m_Manager))
            DestroySingleObject(manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetAudioHeadlessClock(nullptr, nullptr);
    }

    // Looks the manager up on each call instead of caching a pointer. It dereferences the result
    // unchecked, so it is for use between SetUp and TearDown.
    AudioManager& Manager() const { return *static_cast<AudioManager*>(InstanceIDToObject(m_Manager)); }
    FMOD::System* System() const { return Manager().GetFMODSystem(); }

    template<class T>
    T* NewObject()
    {
        T* object = static_cast<T*>(Object::Produce(TypeOf<T>(), TypeOf<T>(), 0, kMemBaseObject, kCreateObjectDefault));
        // Recording the ID here is what gets the object destroyed in TearDown; a test that calls
        // Object::Produce itself has to add its object by hand.
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }
    // A mixer from the description, joined to the manager.
    int NewMixer(const TestMixerDesc& desc, const char* name = "Mixer", bool suspend = false)
    {
        // Name, description and suspend switch are set before AwakeFromLoad, so the mixer wakes
        // with its constant in place. The result is an ID that Mixer and Memory turn back into the
        // object.
        TestAudioMixer* mixer = NewObject<TestAudioMixer>();
        mixer->SetName(name);
        mixer->SetDesc(desc);
        mixer->m_EnableSuspend = suspend;
        mixer->AwakeFromLoad(kDefaultAwakeFromLoad);
        return mixer->GetInstanceID();
    }
    int NewGroup(int mixer, uint32_t index)
    {
        AudioMixerGroup* group = NewObject<AudioMixerGroup>();
        // Ties the asset to one group of the mixer by identity: TestMixerGroupGUID(index) is the
        // same value the packed block holds for that index.
        group->m_AudioMixer = PPtr<AudioMixer>(mixer);
        group->m_GroupID = TestMixerGroupGUID(index);
        return group->GetInstanceID();
    }
    TestAudioMixer& Mixer(int id) const { return *static_cast<TestAudioMixer*>(InstanceIDToObject(id)); }
    AudioMixerMemory& Memory(int id)
    {
        // Builds the runtime if there is none yet, then dereferences it. The returned reference is
        // good while that runtime lives; a kit restart drops it and GetMemory then answers null.
        EXPECT_TRUE(Mixer(id).EnsureValidRuntime());
        return *Mixer(id).GetMemory();
    }
    // One headless frame: the clock moves on and the manager's frame runs.
    void Frame()
    {
        // Sixty frames make up one second on the test clock, whatever the real time taken.
        s_Now += 1.0 / 60.0;
        Manager().Update();
    }

    int m_Manager = 0;
    std::vector<int> m_Objects;
};

FMOD::ChannelGroup* ParentOf(FMOD::ChannelGroup* group)
{
    // Starts as null, so a group with no parent answers null and a walk up the groups can end
    // there.
    FMOD::ChannelGroup* parent = nullptr;
    group->getParentGroup(&parent);
    return parent;
}
} // namespace

TEST(AudioMixerMath, FastExponentLogarithmAndTimeConstantMatchNumpy)
{
    // Covers exponents from -140 to 22, so that some lie below the -127 clamp, and logarithm
    // inputs from 1e-30 to 1e30 in even steps of the exponent.
    std::vector<float> xs, ys;
    for (int i = 0; i <= 600; ++i)
        xs.push_back(-140.0f + i * 0.27f);
    for (int i = 0; i <= 400; ++i)
        ys.push_back(std::pow(10.0f, -30.0f + i * 0.15f));
    const std::string folder = MakeTestFolder("audio-mixer-math");
    std::ofstream script(folder + "/reference.py");
    // Prints eight rows: the polynomial and the exact exponent, the polynomial and the exact
    // logarithm, then one row for each of four time constants. For an exponent of 0.5 the
    // polynomial gives 1 + 0.3411 + 0.0794 = 1.4206 against an exact 1.4142. For the logarithm of
    // 3 it gives 1.5852 against 1.5850.
    script << "import numpy as np, sys\n"
              "xs = np.array([float(v) for v in sys.argv[1].split(',')], dtype=np.float32)\n"
              "ys = np.array([float(v) for v in sys.argv[2].split(',')], dtype=np.float32)\n"
              "c = np.maximum(xs, np.float32(-127)); w = np.floor(c); f = c - w\n"
              "poly = np.ldexp(1.0, w.astype(int)) * (1 + 0.6822701 * f + 0.31772992 * f * f)\n"
              "m, e = np.frexp(ys.astype(np.float64)); m = m * 2 - 1; e = e - 1\n"
              "logpoly = e + m * 1.4379071 + m * m * (0.19438113 * m - 0.6322882)\n"
              "for a in (poly, np.exp2(c), logpoly, np.log2(ys)):\n"
              "    print(','.join(repr(float(v)) for v in a))\n"
              "def fexp(x):\n"
              "    x = max(x, -127.0); w = np.floor(x); f = x - w\n"
              "    return 2.0 ** w * (1 + 0.6822701 * f + 0.31772992 * f * f)\n"
              "def flog(y):\n"
              "    m, e = np.frexp(y); m = m * 2 - 1\n"
              "    return (e - 1) + m * 1.4379071 + m * m * (0.19438113 * m - 0.6322882)\n"
              "for p, n in ((0.99, 14400.0), (0.9, 81600.0), (0.5, 10.0), (0.01, 1.0)):\n"
              "    print(repr(1 - fexp(flog(np.float32(1 - p)) / n)) + ',' + repr(1 - (1 - p) ** (1 / n)))\n";
    script.close();
    const ReferenceOutput reference = RunReference(folder, JoinFloats(xs) + " " + JoinFloats(ys));
    ASSERT_EQ(reference.status, 0) << reference.text;
    const std::vector<std::vector<double>>& rows = reference.rows;
    ASSERT_EQ(rows.size(), 8u);
    for (size_t i = 0; i < xs.size(); ++i)
    {
        // Two bounds check different things: the tight one that the code evaluates this very
        // polynomial, the loose one that the polynomial stays within 0.56 % of the true power of
        // two.
        const double ours = FastExp2(xs[i]);
        EXPECT_NEAR(ours, rows[0][i], std::abs(rows[0][i]) * 1e-5 + 1e-45) << xs[i];
        EXPECT_NEAR(ours, rows[1][i], std::abs(rows[1][i]) * 0.0056 + 1e-45) << xs[i];
    }
    for (size_t i = 0; i < ys.size(); ++i)
    {
        const double ours = FastLog2(ys[i]);
        EXPECT_NEAR(ours, rows[2][i], 1e-4) << ys[i];
        EXPECT_NEAR(ours, rows[3][i], 0.003) << ys[i];
    }
    // Each pair is the share of a step to be covered and the number of samples to cover it in. The
    // exact coefficient is 1 - (1 - p)^(1/n): for 0.5 within 10 samples that is 0.067, and for
    // 0.01 within 1 sample it is 0.01. The same order is used in the script, so case i is row 4 +
    // i.
    const float cases[][2] = {{0.99f, 14400.0f}, {0.9f, 81600.0f}, {0.5f, 10.0f}, {0.01f, 1.0f}};
    for (size_t i = 0; i < 4; ++i)
    {
        // The cheap exponent's slope at 0 is 1.6 % off, so the coefficient is a few percent off the
        // exact one; 1 - 2^x near 1 keeps only a few float digits.
        const double ours = AudioMeasurement_GetTimeConstant(cases[i][0], cases[i][1]);
        EXPECT_NEAR(ours, rows[4 + i][0], rows[4 + i][0] * 5e-3) << cases[i][0] << " within " << cases[i][1];
        EXPECT_NEAR(ours, rows[4 + i][1], rows[4 + i][1] * 0.06) << cases[i][0] << " within " << cases[i][1];
    }
    // A length of zero or less gives the coefficient 1, which makes a smoother take on its input
    // at once and avoids dividing by the length.
    EXPECT_EQ(AudioMeasurement_GetTimeConstant(0.5f, 0.0f), 1.0f);
    EXPECT_EQ(AudioMeasurement_GetTimeConstant(0.5f, -3.0f), 1.0f);
}

TEST(AudioMixerMath, DecibelsBecomeAmplitudesWithSilenceAtMinus80)
{
    // The cut at -80 is a step, not a fade: -79.9 still gives about 0.0001, while -80 and below
    // must be exactly 0, hence their tolerance of 0. The value -6.0206 is half amplitude and
    // 12.0412 is four times.
    const struct
    {
        float decibels;
        float amplitude;
        float tolerance;
    } cases[] = {{-80.0f, 0.0f, 0.0f},   {-80.5f, 0.0f, 0.0f},  {-200.0f, 0.0f, 0.0f},
                 {0.0f, 1.0f, 0.0f},     {-6.0206f, 0.5f, 0.003f}, {-79.9f, 1.0116e-4f, 1e-6f},
                 {12.0412f, 4.0f, 0.02f}};
    for (const auto& c : cases)
        EXPECT_NEAR(DecibelToAmplitude(c.decibels), c.amplitude, c.tolerance) << c.decibels;
    // Power uses a tenth of the decibels where amplitude uses a twentieth: -40 dB is 0.0001 in
    // power but 0.01 in amplitude.
    EXPECT_NEAR(DecibelToPower(-40.0f), 1e-4f, 1e-6f);
}

TEST(AudioMixerMath, InterpolationTypes)
{
    // All cases run from 0 to 10. Type 0 is linear; type 1 fits 3t^2 - 2t^3, which at 0.25 is
    // 0.15625; type 2 squares the progress and type 3 takes its root. Type 4 jumps to the end just
    // after the start, somewhere between 1e-10 and 2e-9, and type 5 jumps at progress 1. Types 6
    // and 1000 give 0 here.
    const struct
    {
        uint32_t type;
        float progress;
        float expected;
    } cases[] = {
        {0, 0.25f, 2.5f},   {0, 1.0f, 10.0f},     {1, 0.25f, 1.5625f}, {1, 0.5f, 5.0f},   {2, 0.5f, 2.5f},
        {3, 0.25f, 5.0f},   {4, 0.0f, 0.0f},      {4, 1e-10f, 0.0f},   {4, 2e-9f, 10.0f}, {5, 0.999f, 0.0f},
        {5, 1.0f, 10.0f},   {6, 0.5f, 0.0f},      {6, 1.0f, 0.0f},     {1000, 0.5f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(InterpolateParameter(c.type, 0.0f, 10.0f, c.progress), c.expected)
            << "type " << c.type << " at " << c.progress;
    // Equal ends give the end whatever the type.
    EXPECT_EQ(InterpolateParameter(7, 3.0f, 3.0f, 0.5f), 3.0f);
}

TEST_F(AudioMixerTest, SnapshotTransitionsAdvanceByFrameTimeOverTheirLength)
{
    // Each update adds the frame time divided by the transition time: 0.5 s of 2 s is 0.25 a step,
    // held at 1 once reached. A time of zero or less finishes in the first update instead of
    // dividing by it.
    const struct
    {
        float time;
        std::vector<float> expected;
    } cases[] = {{0.0f, {1.0f, 1.0f}}, {2.0f, {0.25f, 0.5f, 0.75f, 1.0f, 1.0f}}, {-1.0f, {1.0f}}};
    for (const auto& c : cases)
    {
        const int mixer = NewMixer(TwoGroups());
        AudioMixerMemory& memory = Memory(mixer);
        // A fresh mixer rests with progress 1, that is, with no transition running. A test starts
        // one by setting the target, progress 0 and a length.
        EXPECT_EQ(memory.progress, 1.0f);
        EXPECT_EQ(memory.currentValues[4], 0.0f);
        memory.targetSnapshot = 1;
        memory.progress = 0.0f;
        memory.transitionTime = c.time;
        // The free parameter goes linearly from 0 to 1, so its value equals the progress and one
        // expected number serves for both.
        for (float expected : c.expected)
        {
            Mixer(mixer).Update(0.5f);
            EXPECT_FLOAT_EQ(memory.progress, expected) << "time " << c.time;
            EXPECT_FLOAT_EQ(memory.currentValues[4], expected) << "time " << c.time;
        }
        // The music volume ends at -20 dB, which is an amplitude of 0.1.
        EXPECT_NEAR(memory.groups[1].headFaderState.targetVolume, 0.1f, 0.001f);
    }
}

TEST_F(AudioMixerTest, SnapshotOverridesUseTheirOwnInterpolation)
{
    TestMixerDesc desc = TwoGroups();
    desc.parameterCount = 6;
    // The second snapshot uses type 5 throughout, except that its override gives parameter 5 type
    // 4. After 1 s of 4 the progress is 0.25, where type 5 still holds the start and type 4 has
    // already reached the end.
    desc.snapshots = {{{0, 1, 0, 1, 0, 0}}, {{0, 1, 0, 1, 1, 1}, 5, {{5, 4}}}};
    const int mixer = NewMixer(desc);
    AudioMixerMemory& memory = Memory(mixer);
    memory.targetSnapshot = 1;
    memory.progress = 0.0f;
    memory.transitionTime = 4.0f;
    Mixer(mixer).Update(1.0f);
    EXPECT_EQ(memory.currentValues[4], 0.0f) << "jump at the end waits for progress 1";
    EXPECT_EQ(memory.currentValues[5], 1.0f) << "the override jumps at the start";

    // Explicit targets blend linearly from the source values.
    memory.explicitTargetMode = true;
    // At progress 0.25 the way from 0 to 8 gives 2. Parameter 5 stood at 1 a moment ago and still
    // comes out as 0, so the blend starts from the source snapshot and not from the current value.
    memory.targetValues[4] = 8.0f;
    memory.targetValues[5] = 0.0f;
    memory.progress = 0.0f;
    Mixer(mixer).Update(1.0f);
    EXPECT_FLOAT_EQ(memory.currentValues[4], 2.0f);
    EXPECT_FLOAT_EQ(memory.currentValues[5], 0.0f);
}

TEST_F(AudioMixerTest, GroupVolumesDriveTheFaderThatAppliesThem)
{
    // Group 1 carries its fader in its effect chain: its head fader no longer applies volume.
    TestMixerDesc desc = TwoGroups();
    desc.groups.push_back(GroupWithParameters("Voice", 0, 2));
    desc.parameterCount = 6;
    desc.snapshots = {{{0, 1, 0, 1, 0, 1}}};
    desc.effects = {{kAudioMixerEffectEmbeddedFader, 1}};
    // Exposed slot 0 drives parameter 2, the music volume, and slot 1 drives parameter 4, the
    // volume of the third group.
    desc.exposed = {2, 4};
    const int mixer = NewMixer(desc);
    AudioMixerMemory& memory = Memory(mixer);
    // The apply-volume flag must sit on one of a group's two faders. If both had it, the volume
    // would be applied twice.
    EXPECT_EQ(memory.groups[1].headFaderState.flags & kChannelGroupApplyVolume, 0u);
    EXPECT_NE(memory.groups[1].embeddedFaderState.flags & kChannelGroupApplyVolume, 0u);
    EXPECT_NE(memory.groups[0].headFaderState.flags & kChannelGroupMetering, 0u);
    EXPECT_EQ(memory.groups[1].headFader, nullptr) << "it neither applies volume nor meters";
    EXPECT_NE(memory.groups[2].headFader, nullptr);

    const struct
    {
        float decibels;
        float amplitude;
    } cases[] = {{-80.0f, 0.0f}, {-120.0f, 0.0f}, {-6.0206f, 0.5f}, {0.0f, 1.0f}};
    for (const auto& c : cases)
    {
        memory.exposedValues[0] = c.decibels;
        memory.exposedValues[1] = c.decibels;
        // An update of zero seconds applies the exposed values without moving any transition.
        Mixer(mixer).Update(0.0f);
        EXPECT_NEAR(memory.groups[1].embeddedFaderState.targetVolume, c.amplitude, 0.003f) << c.decibels;
        EXPECT_EQ(memory.groups[1].headFaderState.targetVolume, 0.0f) << "never written";
        EXPECT_NEAR(memory.groups[2].headFaderState.targetVolume, c.amplitude, 0.003f) << c.decibels;
    }
    // An exposed parameter let go falls back to the snapshot.
    memory.exposedValues[1] = -std::numeric_limits<float>::infinity();
    Mixer(mixer).Update(0.0f);
    EXPECT_EQ(memory.groups[2].headFaderState.targetVolume, 1.0f);
}

TEST_F(AudioMixerTest, ASendWithoutATargetTakingSideChainInputIsSilentlyAbsent)
{
    TestMixerDesc desc = TwoGroups();
    desc.numSideChainBuffers = 1;
    // The sends aim at a receive (kept), at nothing, at index 99 past the end, and at a low-pass
    // that reads no side chain. The last three get no DSP, yet each keeps its place in the effects
    // array, so later indices still match the description.
    desc.effects = {{kAudioMixerEffectReceive, 1},
                    {kAudioMixerEffectSend, 1, 0},
                    {kAudioMixerEffectSend, 1, -1},
                    {kAudioMixerEffectSend, 1, 99},
                    {FMOD_DSP_TYPE_LOWPASS, 1},
                    {kAudioMixerEffectSend, 1, 4}};
    LogCapture log;
    const int mixer = NewMixer(desc);
    AudioMixerMemory& memory = Memory(mixer);
    const bool present[] = {true, true, false, false, true, false};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_EQ(memory.effects[i].dsp != nullptr, present[i]) << "effect " << i;
    EXPECT_NE(memory.effects[0].sideChainBuffer, nullptr);
    // Sender and receiver must share one buffer, since the audio passes between them through that
    // memory.
    EXPECT_EQ(memory.effects[1].sideChainBuffer, memory.effects[0].sideChainBuffer);
    // A send without a usable target counts as an ordinary setup, so nothing may be logged for it.
    EXPECT_EQ(log.Text(), "");
}

TEST_F(AudioMixerTest, EffectsTheSystemCannotMakeAreLoggedAndLeftOut)
{
    TestMixerDesc desc = TwoGroups();
    desc.effectNames = {"No Such Plugin"};
    // Type 999 is no type the kit knows, and the first plug-in type looks up effectNames[0], which
    // nobody registered. The low-pass behind them must still be built, so one failure does not end
    // the build of the chain.
    desc.effects = {{999, 1}, {kAudioMixerEffectFirstPlugin, 1}, {FMOD_DSP_TYPE_LOWPASS, 1}};
    LogCapture log;
    const int mixer = NewMixer(desc);
    AudioMixerMemory& memory = Memory(mixer);
    EXPECT_EQ(memory.effects[0].dsp, nullptr);
    EXPECT_EQ(memory.effects[1].dsp, nullptr);
    EXPECT_NE(memory.effects[2].dsp, nullptr);
    EXPECT_TRUE(log.Contains("Could not initialise internal audio effect"));
    EXPECT_TRUE(log.Contains("AudioMixer: Instantiation of DSP effect of type 999 failed. The target platform does "
                             "not seem to support it."));
    EXPECT_TRUE(log.Contains("Audio effect No Such Plugin could not be found. Check that the project contains the "
                             "correct native audio plugin libraries and that the importer settings are set up "
                             "correctly."));
    EXPECT_EQ(log.Count("Instantiation of DSP effect"), 1u) << "a missing plug-in ends before that message";
}

TEST_F(AudioMixerTest, SoloAndMuteDecideWhichGroupsSourcesReach)
{
    // 0 master; 1 A and 4 B below it; 2 A1 and 3 A2 below A.
    const struct
    {
        const char* name;
        std::vector<int> muted;
        std::vector<int> soloed;
        std::vector<int> expected;
    } cases[] = {
        {"nothing", {}, {}, {0, 0, 0, 0, 0}},
        {"solo a child", {}, {2}, {1, 1, 0, 1, 1}},
        {"solo a parent", {}, {1}, {1, 0, 0, 0, 1}},
        {"mute a parent", {1}, {}, {0, 1, 1, 1, 0}},
        {"solo wins over mute", {2}, {2}, {1, 1, 0, 1, 1}},
        {"two solos", {}, {3, 4}, {1, 1, 1, 0, 0}},
    };
    for (const auto& c : cases)
    {
        TestMixerDesc desc;
        desc.groups = {GroupWithParameters("Master", -1, 0), GroupWithParameters("A", 0, 1),
                       GroupWithParameters("A1", 1, 2), GroupWithParameters("A2", 1, 3),
                       GroupWithParameters("B", 0, 4)};
        for (int g : c.muted)
            desc.groups[g].mute = true;
        for (int g : c.soloed)
            desc.groups[g].solo = true;
        // Five groups with two parameters each; the snapshot sets every volume to 0 dB and every
        // pitch to 1.
        desc.parameterCount = 10;
        desc.snapshots = {{{0, 1, 0, 1, 0, 1, 0, 1, 0, 1}}};
        const int mixer = NewMixer(desc, c.name);
        AudioMixerMemory& memory = Memory(mixer);
        for (uint32_t g = 0; g < 5; ++g)
        {
            FMOD::ChannelGroup* answered = Mixer(mixer).GetFMODChannelGroup(TestMixerGroupGUID(g));
            EXPECT_EQ(answered == memory.muteGroup, c.expected[g] == 1) << c.name << ", group " << g;
            if (c.expected[g] == 0)
            {
                EXPECT_EQ(answered, memory.groups[g].group) << c.name << ", group " << g;
            }
        }
        // The kit groups themselves stay unmuted: a soloed child is heard through its parents.
        for (FMOD::ChannelGroup* g = memory.groups[2].group; g != nullptr && g != Manager().GetChannelGroup_FX_UseVolume();
             g = ParentOf(g))
        {
            // Starts as true so that a failed read shows up as a failure instead of passing
            // unnoticed.
            bool mute = true;
            g->getMute(&mute);
            EXPECT_FALSE(mute) << c.name;
        }
        // An identity that belongs to none of the mixer's groups is answered with null, not with
        // the master or the mute group.
        EXPECT_EQ(Mixer(mixer).GetFMODChannelGroup(VorlaGUID(1, 2, 3, 4)), nullptr);
    }
}

TEST_F(AudioMixerTest, TheMasterGroupPlaysIntoTheOutputGroupOrTheManager)
{
    const int main = NewMixer(TwoGroups(), "Main");
    AudioMixerMemory& mainMemory = Memory(main);
    EXPECT_EQ(ParentOf(mainMemory.groups[0].group), Manager().GetChannelGroup_FX_UseVolume());
    // Groups nest in the kit as they do in the description, so music plays into the master and
    // only the master is attached outside.
    EXPECT_EQ(ParentOf(mainMemory.groups[1].group), mainMemory.groups[0].group);

    const int sub = NewMixer(TwoGroups(), "Sub");
    // Assigning the output group changes no routing by itself; the SetupGroups call that follows
    // attaches the master below the other mixer's music group.
    Mixer(sub).m_OutputGroup = PPtr<AudioMixerGroup>(NewGroup(main, 1));
    Mixer(sub).SetupGroups();
    EXPECT_EQ(ParentOf(Memory(sub).groups[0].group), mainMemory.groups[1].group);

    // An output group no mixer answers for: straight to the manager, with an error.
    const int lost = NewMixer(TwoGroups(), "Lost");
    AudioMixerGroup* orphan = NewObject<AudioMixerGroup>();
    // The identity matches a real group of other mixers, but m_AudioMixer is left unset. The
    // lookup has to fail for want of a mixer and must not search others for the same identity.
    orphan->m_GroupID = TestMixerGroupGUID(1);
    Mixer(lost).m_OutputGroup = orphan;
    LogCapture log;
    Mixer(lost).RebindOutput();
    EXPECT_TRUE(log.Contains("Invalid AudioMixerGroup output for mixer: Lost, routing directly to device output."));
    EXPECT_EQ(ParentOf(Memory(lost).groups[0].group), Manager().GetChannelGroup_FX_UseVolume());

    // A mixer fed into one of its own groups would hang below itself: the same error and route.
    log.Clear();
    Mixer(main).m_OutputGroup = PPtr<AudioMixerGroup>(NewGroup(main, 1));
    Mixer(main).RebindOutput();
    EXPECT_TRUE(log.Contains("Invalid AudioMixerGroup output for mixer: Main, routing directly to device output."));
    EXPECT_EQ(ParentOf(mainMemory.groups[0].group), Manager().GetChannelGroup_FX_UseVolume());
}

TEST_F(AudioMixerTest, EveryOperationOfAMixerWithoutItsDescriptionLogsThatItIsNotInitialized)
{
    // A plain AudioMixer is used because it was never given a constant block, so no runtime can be
    // built for it.
    AudioMixer* bare = NewObject<AudioMixer>();
    bare->AwakeFromLoad(kDefaultAwakeFromLoad);
    const int id = bare->GetInstanceID();
    auto mixer = [id] { return static_cast<AudioMixer*>(InstanceIDToObject(id)); };
    // Each entry is a lambda without captures, so it converts to a plain function pointer. The
    // mixer is looked up by ID before every call.
    const std::vector<void (*)(AudioMixer&)> operations = {
        [](AudioMixer& m) { m.Update(0.1f); },
        [](AudioMixer& m) { m.SetupGroups(); },
        [](AudioMixer& m) { m.RebindOutput(); },
        [](AudioMixer& m) { EXPECT_EQ(m.GetFMODChannelGroup(VorlaGUID(1, 2, 3, 4)), nullptr); },
        [](AudioMixer& m) { m.ResumeProcessing(); },
        [](AudioMixer& m) { m.EnsureMixerGroupSinksAreCreated(); },
    };
    for (size_t i = 0; i < operations.size(); ++i)
    {
        LogCapture log;
        operations[i](*mixer());
        // Exactly one message is expected for each call, so an operation that relies on another
        // must not report the problem a second time.
        EXPECT_EQ(log.Count("Mixer is not initialized"), 1u) << "operation " << i;
    }
    {
        // The manager's frame reaches it too.
        LogCapture log;
        Frame();
        EXPECT_EQ(log.Count("Mixer is not initialized"), 1u);
    }
    // With audio disabled a missing runtime is expected, so the same operations have to stay
    // silent.
    Manager().SetDisableAudio(true);
    LogCapture log;
    for (auto operation : operations)
        operation(*mixer());
    EXPECT_EQ(log.Text(), "");
    Manager().SetDisableAudio(false);
}

TEST_F(AudioMixerTest, MixLevelsSplitWetAndDryAndBypassSilentEffects)
{
    TestMixerDesc desc = TwoGroups();
    // The effect's mix level is parameter 4, which is also exposed, so the test can change it
    // without a transition.
    desc.effects = {{FMOD_DSP_TYPE_LOWPASS, 1, -1, 4}};
    desc.exposed = {4};
    const int mixer = NewMixer(desc);
    AudioMixerMemory& memory = Memory(mixer);
    ASSERT_NE(memory.effects[0].wetConnection, nullptr);
    ASSERT_NE(memory.effects[0].dryConnection, nullptr);
    const struct
    {
        float decibels;
        float wet;
        bool bypass;
    } cases[] = {{0.0f, 1.0f, false}, {-6.0206f, 0.5f, false}, {-80.0f, 0.0f, true}, {0.0f, 1.0f, false}};
    for (const auto& c : cases)
    {
        memory.exposedValues[0] = c.decibels;
        Mixer(mixer).Update(0.0f);
        // A value of -1 cannot come from a valid mix, so a getMix that fails is caught by the
        // comparisons.
        float wet = -1, dry = -1;
        bool bypass = false;
        memory.effects[0].wetConnection->getMix(&wet);
        memory.effects[0].dryConnection->getMix(&dry);
        memory.effects[0].dsp->getBypass(&bypass);
        EXPECT_NEAR(wet, c.wet, 0.003f) << c.decibels;
        EXPECT_NEAR(dry, 1.0f - c.wet, 0.003f) << c.decibels;
        EXPECT_EQ(bypass, c.bypass) << c.decibels;
    }
    // The group's bypass switch bypasses it at full mix as well.
    desc.groups[1].bypassEffects = true;
    const int bypassed = NewMixer(desc, "Bypassed");
    // Parameter 4 is 0 dB in the snapshot here, so the level alone would not bypass the effect.
    bool bypass = false;
    Memory(bypassed).effects[0].dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
}

TEST_F(AudioMixerTest, DuckingTakesItsParametersFromTheSnapshot)
{
    TestMixerDesc desc = TwoGroups();
    desc.parameterCount = 12;
    desc.snapshots = {{{0, 1, 0, 1, 0, -20, 1, 0.5f, 0.25f, 6, 3, 0.75f}}};
    desc.numSideChainBuffers = 1;
    // The list maps the effect's own parameters to mixer parameters: effect parameter 0 reads
    // value 5, which is -20, and so on up to parameter 6, which reads value 11, 0.75.
    desc.effects = {{kAudioMixerEffectDucking, 1, -1, -1, -1, false, {5, 6, 7, 8, 9, 10, 11}}};
    const int mixer = NewMixer(desc);
    AudioMixerMemory& memory = Memory(mixer);
    AudioEffectInternalState* state = nullptr;
    // The kit's user data for the DSP is the AudioEffectInternalState, and its effectdata is the
    // ducking effect's own state. Both casts depend on effect 0 being the ducking effect.
    ASSERT_EQ(memory.effects[0].dsp->getUserData(reinterpret_cast<void**>(&state)), FMOD_OK);
    ASSERT_NE(state, nullptr);
    const DuckingState& ducking = *static_cast<const DuckingState*>(state->state.effectdata);
    const float expected[] = {-20, 1, 0.5f, 0.25f, 6, 3, 0.75f};
    for (int i = 0; i < kDuckingParameterCount; ++i)
        EXPECT_EQ(ducking.parameters[i], expected[i]) << kDuckingParameters[i].name;
    EXPECT_EQ(state->state.sidechainbuffer, memory.effects[0].sideChainBuffer);
}

TEST(AudioMixerDucking, GainFollowsTheSideChainThroughTheCurve)
{
    // Threshold -10 dB: a side chain at amplitude 1 is 10 dB over it, the top of a 10 dB knee.
    const struct
    {
        const char* name;
        float ratio;
        float sideChain;
        float gain; // times the make-up gain
    } cases[] = {
        {"ratio 1 above the knee", 1.0f, 1.0f, 1.0f},
        {"ratio 2 above the knee", 2.0f, 1.0f, std::pow(10.0f, -0.25f)},
        {"below the knee", 2.0f, 0.01f, 1.0f},
        // 0.09 in power is 0.9 over the threshold: x = 10 log10(0.9) + 10 dB into the knee.
        {"inside the knee", 2.0f, 0.3f,
         std::pow(10.0f, std::pow(10.0f * std::log10(0.9f) + 10.0f, 2.0f) * -0.25f * 0.025f / 10.0f)},
    };
    for (const auto& c : cases)
    {
        DuckingState ducking{};
        // The order is threshold, ratio, attack, release, make-up gain, knee, side-chain mix. A
        // mix of 1 means the detector hears the side chain and not the input.
        const float parameters[] = {-10.0f, c.ratio, 0.0f, 0.0f, 6.0f, 10.0f, 1.0f};
        VorlaAudioEffectState state{};
        state.effectdata = &ducking;
        state.samplerate = 48000;
        for (int i = 0; i < kDuckingParameterCount; ++i)
            AudioMixerDuckingSetParameterCallback(&state, i, parameters[i]);
        // Index 7 lies past the seven values set above; the checks that follow must hold in spite
        // of this call.
        AudioMixerDuckingSetParameterCallback(&state, 7, 123.0f);
        constexpr unsigned kFrames = 16;
        std::vector<float> in(kFrames * 2, 0.5f), out(kFrames * 2, 0.0f), side(kFrames * 2, c.sideChain);
        state.sidechainbuffer = side.data();
        AudioMixerDuckingProcessCallback(&state, in.data(), out.data(), kFrames, 2, 2);
        const float makeUp = std::pow(10.0f, 6.0f / 20.0f);
        // Attack 0 follows the level at once; the gain ramps over eight frames.
        EXPECT_NEAR(ducking.level, c.sideChain * c.sideChain, 1e-6f) << c.name;
        // The curve runs on the cheap exponent and logarithm: within 0.6 %.
        const float full = 0.5f * makeUp * c.gain;
        // The gain of a zeroed state starts at 0 and takes eight equal steps, so the first frame
        // carries an eighth of the final gain and frame 7 is the first with all of it.
        EXPECT_NEAR(out[0], full / 8.0f, full / 8.0f * 0.006f) << c.name;
        for (unsigned f = 7; f < kFrames; ++f)
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_NEAR(out[f * 2 + ch], full, full * 0.006f) << c.name << " frame " << f;
        // Sample 14 is the left one of frame 7 and sample 31 the right one of frame 15, so this
        // compares both ends of the settled part.
        EXPECT_FLOAT_EQ(out[14], out[31]) << "the gain holds once reached";
        float meters[2] = {};
        // The name plays no part in the answer. The first float is the detector level in decibels,
        // the second the gain with the 6 dB of make-up included.
        AudioMixerDuckingGetFloatBufferCallback(&state, "anything", meters, 2);
        EXPECT_NEAR(meters[0], 20.0f * std::log10(c.sideChain), 0.01f) << c.name;
        EXPECT_NEAR(meters[1], 6.0f + 20.0f * std::log10(c.gain), 0.05f) << c.name;
    }
}

TEST(AudioMixerFader, VolumeRampsOverTheBlockUnlessTheTargetIsOne)
{
    // Going from 1 to 0.5 over four samples is a step of -0.125. The first sample still has the
    // old gain and the last has 0.625; 0.5 is reached at the end of the block and kept as the
    // start of the next.
    ChannelGroupData fader{};
    fader.flags = kChannelGroupApplyVolume;
    fader.currentVolume = 1.0f;
    fader.targetVolume = 0.5f;
    VorlaAudioEffectState state{};
    state.effectdata = &fader;
    float in[4] = {1, 1, 1, 1}, out[4] = {};
    AudioMixerFaderProcessCallback(&state, in, out, 4, 1, 1);
    const float ramp[] = {1.0f, 0.875f, 0.75f, 0.625f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(out[i], ramp[i]);
    EXPECT_FLOAT_EQ(fader.currentVolume, 0.5f);

    fader.targetVolume = 1.0f;
    AudioMixerFaderProcessCallback(&state, in, out, 4, 1, 1);
    for (float v : out)
        EXPECT_EQ(v, 1.0f) << "a target of exactly 1 applies at once";
    // The next ramp starts from the gain of 1 just applied, not from 0.5.
    fader.targetVolume = 0.9f;
    AudioMixerFaderProcessCallback(&state, in, out, 4, 1, 1);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    // The step from 1 to 0.9 is -0.025, and after three of them the gain is 0.925.
    EXPECT_FLOAT_EQ(out[3], 0.925f);

    // Meters: attack at once, hold the highest value.
    ChannelGroupData meter{};
    // SetupChannelGroupData fills in the coefficients and the hold length for the sample rate; the
    // zeroed struct alone would have none.
    SetupChannelGroupData(meter, 48000.0f);
    meter.flags = kChannelGroupMetering;
    state.effectdata = &meter;
    float stereo[6] = {0.5f, -0.25f, -1.0f, 0.0f, 0.1f, 0.1f}, copy[6] = {};
    AudioMixerFaderProcessCallback(&state, stereo, copy, 3, 2, 2);
    EXPECT_FLOAT_EQ(meter.maxPeakHold, 1.0f);
    EXPECT_FLOAT_EQ(meter.channels[1].peakHold, 0.25f);
    // The left channel peaks in the second of three frames. That loads the counter with
    // holdLength, and the quieter third frame takes one off.
    EXPECT_EQ(meter.channels[0].peakHoldCounter, meter.holdLength - 1);
    EXPECT_GT(meter.maxMeanSquare, 0.0f);
    // Metering without the volume flag must copy the input through unchanged.
    EXPECT_EQ(copy[2], -1.0f);
}

TEST(AudioMixerSend, SendLevelRampsIntoTheSharedBufferAndTheReceiveAddsIt)
{
    float shared[4] = {};
    EffectMemory record{};
    record.sideChainBuffer = shared;
    record.mixLevel = 1.0f;
    VorlaAudioEffectState send{};
    send.effectdata = &record;
    float in[4] = {1, 1, 1, 1}, out[4] = {};
    // The level goes from 0 to 1 over the four interleaved samples, a step of 0.25 for each sample
    // and not for each frame. The send only adds to the shared buffer and passes its own input on
    // at full level.
    AudioMixerSendProcessCallback(&send, in, out, 2, 2, 2);
    const float ramp[] = {0.0f, 0.25f, 0.5f, 0.75f};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(shared[i], ramp[i]);
        EXPECT_EQ(out[i], 1.0f);
    }
    EXPECT_EQ(record.sendLevel, 1.0f);
    VorlaAudioEffectState receive{};
    receive.sidechainbuffer = shared;
    float mixed[4] = {};
    // The receive gives its input plus the shared buffer, so the samples come out as 1, 1.25, 1.5
    // and 1.75.
    AudioMixerReceiveProcessCallback(&receive, in, mixed, 2, 2, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(mixed[i], 1.0f + ramp[i]);
}

TEST_F(AudioMixerTest, GroupSinksCaptureUpToTheirCapacityAndSurviveRemovals)
{
    const int mixer = NewMixer(TwoGroups());
    const int music = NewGroup(mixer, 1);
    std::vector<float> first(64, 0.0f), second(4096, 0.0f);
    dynamic_array<AudioMixer::MixerGroupSink>& sinks = Mixer(mixer).GetMixerGroupSinks();
    // The fields are group, buffer, capacity in samples, samples written, DSP and mute. The first
    // sink passes its audio on, the second silences it after capturing.
    sinks.push_back({PPtr<AudioMixerGroup>(music), first.data(), 64, 0, nullptr, false});
    sinks.push_back({PPtr<AudioMixerGroup>(music), second.data(), 4096, 0, nullptr, true});
    Mixer(mixer).EnsureMixerGroupSinksAreCreated();
    ASSERT_NE(sinks[0].m_DSP, nullptr);
    ASSERT_NE(sinks[1].m_DSP, nullptr);

    FMOD::DSP* oscillator = nullptr;
    FMOD::Channel* channel = PlayToneInto(System(), Memory(mixer).groups[1].group, &oscillator);
    // Six frames are a tenth of a second on the test clock, enough to fill both buffers.
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_EQ(sinks[0].written, 64u) << "a full sink stops appending";
    EXPECT_EQ(sinks[1].written, 4096u);
    float loudest = 0.0f;
    for (float v : first)
        loudest = std::max(loudest, std::fabs(v));
    EXPECT_GT(loudest, 0.1f);

    // The first goes; the second moves into its slot and goes on capturing there.
    std::vector<float> third(1 << 15, 0.0f);
    // A null buffer marks a sink as finished; the next EnsureMixerGroupSinksAreCreated removes it
    // from the array.
    sinks[0].buffer = nullptr;
    sinks[1].buffer = third.data();
    sinks[1].capacity = static_cast<uint32_t>(third.size());
    // The count has to start again with the new buffer, or the sink would write from position
    // 4096.
    sinks[1].written = 0;
    Mixer(mixer).EnsureMixerGroupSinksAreCreated();
    ASSERT_EQ(sinks.size(), 1u);
    for (int i = 0; i < 6; ++i)
        Frame();
    EXPECT_GT(sinks[0].written, 0u);
    loudest = 0.0f;
    for (uint32_t i = 0; i < sinks[0].written; ++i)
        loudest = std::max(loudest, std::fabs(third[i]));
    EXPECT_GT(loudest, 0.1f);
    // The channel is stopped before the oscillator it plays is released.
    channel->stop();
    oscillator->release();
    Mixer(mixer).EnsureMixerGroupSinksAreDestroyed();
    EXPECT_TRUE(sinks.empty());
}

TEST_F(AudioMixerTest, AQuietMixerSuspendsOnlyAfterItsHoldSecond)
{
    const int mixer = NewMixer(TwoGroups(), "Quiet", true);
    // Audio below -40 dB counts as silence for this mixer.
    Mixer(mixer).m_SuspendThreshold = -40.0f;
    AudioMixerMemory& memory = Memory(mixer);
    FMOD::DSP* head = nullptr;
    memory.groups[0].group->getDSPHead(&head);
    // Whether the master group's head DSP is active stands for whether the mixer is processing or
    // suspended.
    auto active = [head] {
        bool value = false;
        head->getActive(&value);
        return value;
    };
    EXPECT_FALSE(active()) << "nothing plays when it is built";
    Mixer(mixer).ResumeProcessing();
    EXPECT_TRUE(active());

    FMOD::DSP* oscillator = nullptr;
    FMOD::Channel* channel = PlayToneInto(System(), memory.groups[1].group, &oscillator);
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_TRUE(active());
    channel->stop();
    int frames = 0;
    // The limit of 600 frames, ten seconds on the test clock, turns a mixer that never suspends
    // into a failed check rather than an endless loop.
    while (active() && frames < 600)
    {
        Frame();
        ++frames;
    }
    // A second of silence at 60 frames a second, give or take a kit block.
    EXPECT_GE(frames, 58);
    EXPECT_LE(frames, 66);
    oscillator->release();
}

TEST_F(AudioMixerTest, ResumingWakesEveryMixerDownTheOutputChain)
{
    const int main = NewMixer(TwoGroups(), "Main", true);
    const int sub = NewMixer(TwoGroups(), "Sub", true);
    Mixer(sub).m_OutputGroup = PPtr<AudioMixerGroup>(NewGroup(main, 1));
    Mixer(sub).SetupGroups();
    auto active = [this](int id) {
        FMOD::DSP* head = nullptr;
        Memory(id).groups[0].group->getDSPHead(&head);
        bool value = false;
        head->getActive(&value);
        return value;
    };
    EXPECT_FALSE(active(main));
    EXPECT_FALSE(active(sub));
    // Waking follows the output from a mixer to the one it plays into. The mixer that feeds this
    // one is left asleep.
    Mixer(main).ResumeProcessing();
    EXPECT_TRUE(active(main));
    EXPECT_FALSE(active(sub)) << "the output's own output only";
    // The main mixer is put to sleep again, so that its waking in the next step can only come from
    // resuming the other one.
    audio::mixer::SetSuspended(Memory(main), true);
    Mixer(sub).ResumeProcessing();
    EXPECT_TRUE(active(main));
    EXPECT_TRUE(active(sub));

    // Two mixers feeding each other end the walk.
    Mixer(main).m_OutputGroup = PPtr<AudioMixerGroup>(NewGroup(sub, 1));
    // There is no value to check here: returning at all shows that the walk does not follow the
    // loop forever.
    Mixer(sub).ResumeProcessing();
}

TEST_F(AudioMixerTest, AKitRestartDropsTheRuntimeAndTheNextFrameRebuildsIt)
{
    const int mixer = NewMixer(TwoGroups());
    EXPECT_TRUE(Mixer(mixer).EnsureValidRuntime());
    EXPECT_EQ(Mixer(mixer).m_MemoryCreations, 1);
    // Runtime pointers taken before this call must not be used after it, which is why the test
    // asks the mixer for its memory again each time.
    Manager().ShutdownReinitializeAndReload(kFMODOutputNormal);
    EXPECT_EQ(Mixer(mixer).GetMemory(), nullptr);
    Frame();
    ASSERT_NE(Mixer(mixer).GetMemory(), nullptr);
    // The second build is counted through OnAudioMixerMemoryCreated, so the runtime was made anew
    // and not brought back.
    EXPECT_EQ(Mixer(mixer).m_MemoryCreations, 2);
    EXPECT_EQ(ParentOf(Mixer(mixer).GetMemory()->groups[0].group), Manager().GetChannelGroup_FX_UseVolume());
}

TEST_F(AudioMixerTest, TheManagersFrameGivesEachMixerTheTimeOfItsUpdateMode)
{
    TimeManager* time = static_cast<TimeManager*>(
        Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Goes to the front because TearDown destroys from the back: the time manager is then the last
    // of these objects to go.
    m_Objects.insert(m_Objects.begin(), time->GetInstanceID());
    time->Reset();
    SetManagerPtrInContext(kTimeManager, time);
    // The two clocks get different steps so that the progress tells which one was used. With a
    // transition of 1 s the progress equals the step: 0.25 for the default mode and 0.5 for mode
    // 1. The sixtieth of a second from Frame does not enter into it.
    time->activeClock.deltaTime = 0.25f;
    time->frameClock.unscaledDeltaTime = 0.5f;
    const int scaled = NewMixer(TwoGroups(), "Scaled");
    const int unscaled = NewMixer(TwoGroups(), "Unscaled");
    Mixer(unscaled).m_UpdateMode = 1;
    for (int id : {scaled, unscaled})
    {
        AudioMixerMemory& memory = Memory(id);
        memory.targetSnapshot = 1;
        memory.progress = 0.0f;
        memory.transitionTime = 1.0f;
    }
    Frame();
    EXPECT_FLOAT_EQ(Memory(scaled).progress, 0.25f);
    EXPECT_FLOAT_EQ(Memory(unscaled).progress, 0.5f);
    // Cleared before TearDown destroys the object, so that the context is not left with a dangling
    // pointer.
    SetManagerPtrInContext(kTimeManager, nullptr);
}

namespace
{
// Two native plug-in effects: one takes side-chain input, one has a gain parameter.
float s_PluginGain = 0.0f;
int StorePluginGain(VorlaAudioEffectState*, int index, float value)
{
    if (index == 0)
        s_PluginGain = value;
    return 0;
}
VorlaAudioParameterDefinition s_GainParameter = {"Gain", "", "", 0.0f, 4.0f, 1.0f, 1.0f, 1.0f};
// A third whose instances cannot be made.
int RefuseInstance(VorlaAudioEffectState*)
{
    // A result other than 0 from the create callback means that the instance could not be made.
    return 1;
}
VorlaAudioEffectDefinition s_SidePlugin, s_GainPlugin, s_BrokenPlugin;
// Hands out the definitions and returns their count. The list is static because the caller uses
// the pointer after this function has returned.
int MixerTestPlugins(VorlaAudioEffectDefinition*** definitions)
{
    static VorlaAudioEffectDefinition* list[] = {&s_SidePlugin, &s_GainPlugin, &s_BrokenPlugin};
    *definitions = list;
    return 3;
}
} // namespace

TEST_F(AudioMixerTest, PluginEffectsAreFoundByExactNameAndGetSideChainAndParameters)
{
    // A static initializer runs once in the process, so repeating the test does not register the
    // plug-ins a second time.
    static const bool registered = [] {
        for (VorlaAudioEffectDefinition* d : {&s_SidePlugin, &s_GainPlugin, &s_BrokenPlugin})
        {
            *d = {};
            d->structsize = sizeof(VorlaAudioEffectDefinition);
            d->paramstructsize = sizeof(VorlaAudioParameterDefinition);
        }
        std::strcpy(s_SidePlugin.name, "Mixer Side Plug");
        s_SidePlugin.flags = kVorlaAudioEffectDefinitionFlagIsSideChainTarget;
        std::strcpy(s_GainPlugin.name, "Mixer Gain Plug");
        s_GainPlugin.numparameters = 1;
        s_GainPlugin.paramdefs = &s_GainParameter;
        s_GainPlugin.setfloatparameter = &StorePluginGain;
        std::strcpy(s_BrokenPlugin.name, "Mixer Broken Plug");
        s_BrokenPlugin.create = &RefuseInstance;
        VorlaPluginRegistry::Get().Register({"MixerTestPlugins", &MixerTestPlugins, nullptr, false, nullptr, nullptr});
        return true;
    }();
    (void)registered;
    TestMixerDesc desc = TwoGroups();
    desc.groups[1].mute = true;
    desc.effectNames = {"Mixer Side Plug", "Mixer Gain Plug", "mixer gain plug", "Mixer Broken Plug"};
    desc.numSideChainBuffers = 1;
    // The number added to the first plug-in type is the position in effectNames. The third entry
    // differs from the second only in case, and the fourth names the plug-in that refuses to
    // start.
    desc.effects = {{kAudioMixerEffectFirstPlugin, 1},
                    {kAudioMixerEffectFirstPlugin + 1, 1, -1, -1, -1, false, {4}},
                    {kAudioMixerEffectFirstPlugin + 2, 0},
                    {kAudioMixerEffectFirstPlugin + 3, 1}};
    desc.snapshots = {{{0, 1, 0, 1, 2.5f}}};
    s_PluginGain = 0.0f;
    LogCapture log;
    const int mixer = NewMixer(desc);
    AudioMixerMemory& memory = Memory(mixer);
    ASSERT_NE(memory.effects[0].dsp, nullptr);
    ASSERT_NE(memory.effects[1].dsp, nullptr);
    EXPECT_EQ(memory.effects[2].dsp, nullptr) << "names compare exactly";
    EXPECT_TRUE(log.Contains("Audio effect mixer gain plug could not be found."));
    // Found but refused: the definition's name, then the instantiation error for plug-in type 0;
    // a plug-in not found ends before that error.
    EXPECT_EQ(memory.effects[3].dsp, nullptr);
    EXPECT_TRUE(log.Contains("Audio effect Mixer Broken Plug could not be found. Check that the project contains the "
                             "correct native audio plugin libraries and that the importer settings are set up "
                             "correctly."));
    EXPECT_EQ(log.Count("AudioMixer: Instantiation of DSP effect of type 0 failed. The target platform does not "
                        "seem to support it.\n"),
              1u);
    EXPECT_EQ(log.Count("Instantiation of DSP effect"), 1u);
    EXPECT_NE(memory.effects[0].sideChainBuffer, nullptr);
    EXPECT_EQ(memory.effects[1].sideChainBuffer, nullptr);
    // Plug-in parameter 0 is tied to mixer parameter 4, and the snapshot's 2.5 must reach it while
    // the mixer is built, without an update.
    EXPECT_EQ(s_PluginGain, 2.5f);
    // Effects of a muted group carry the muted flag in their state.
    for (int i = 0; i < 2; ++i)
    {
        AudioEffectInternalState* state = nullptr;
        memory.effects[i].dsp->getUserData(reinterpret_cast<void**>(&state));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->state.flags & 4u, 4u) << "effect " << i;
        EXPECT_EQ(state->state.sidechainbuffer, memory.effects[i].sideChainBuffer);
    }
}

TEST(AudioMixerFader, TwoBlocksMatchAReferenceOfTheRampMetersHoldsAndSuspendLevel)
{
    // A low rate and a short hold make the release, the hold decay and the
    // counters show within two small blocks.
    constexpr unsigned kFrames = 12;
    constexpr int kChannels = 2;
    ChannelGroupData fader{};
    SetupChannelGroupData(fader, 100.0f);
    // Replaces the length computed for the sample rate, so that a peak is held for just three
    // frames.
    fader.holdLength = 3;
    fader.flags = kChannelGroupApplyVolume | kChannelGroupMetering | kChannelGroupSuspendDetection;
    fader.currentVolume = 1.0f;
    fader.targetVolume = 0.5f;
    // Counts frames: 20 - 12 = 8 after the first block, and the second block would go below 0 but
    // stops there.
    fader.suspendHoldCountdown = 20;
    std::vector<float> in(2 * kFrames * kChannels);
    // The first six samples, three stereo frames, are loud and the rest quiet, which sends the
    // meters from attack into release and hold decay.
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = (i < 6 ? 0.9f : 0.2f) * std::sin(0.7f * static_cast<float>(i) + (i % 2 ? 1.0f : 0.0f));
    std::vector<float> out(in.size(), 0.0f);
    // The script is given the fader's own coefficients, so the comparison tests the processing and
    // not how the coefficients were computed.
    const float smoothing = fader.smoothing, release = fader.peakRelease, decay = fader.holdDecay;
    VorlaAudioEffectState state{};
    state.effectdata = &fader;
    // The first block ramps from 1 to 0.5 and the second stays at 0.5. State carried from one
    // block to the next is part of what is checked.
    for (unsigned block = 0; block < 2; ++block)
        AudioMixerFaderProcessCallback(&state, in.data() + block * kFrames * kChannels,
                                       out.data() + block * kFrames * kChannels, kFrames, kChannels, kChannels);

    const std::string folder = MakeTestFolder("audio-mixer-fader");
    std::ofstream script(folder + "/reference.py");
    // Meters read the output after the gain, not the input. In hold, a new highest value loads the
    // counter with 3; otherwise the value stays while the counter is above 0, then shrinks on each
    // frame while the counter goes on below 0. The maxima across channels are overwritten on each
    // frame, so at the end they describe the last one.
    script << "import numpy as np, sys\n"
              "f = np.float32\n"
              "x = np.array([float(v) for v in sys.argv[1].split(',')], dtype=f).reshape(-1, 2)\n"
              "sm, rel, dec = (f(float(v)) for v in sys.argv[2:5])\n"
              "eps = f(1e-16); hold_len = 3\n"
              "cur, tgt, level, countdown = f(1), f(0.5), f(0), 20\n"
              "peak = [f(0)] * 2; ph = [f(0)] * 2; ms = [f(0)] * 2; msh = [f(0)] * 2; pc = [0, 0]; mc = [0, 0]\n"
              "mx = [f(0)] * 4\n"
              "def hold(v, h, c):\n"
              "    if v > h: return v, hold_len\n"
              "    return (f(h * dec + eps) if c <= 0 else h), c - 1\n"
              "out = []\n"
              "for block in (x[:12], x[12:]):\n"
              "    g = cur; step = f((tgt - cur) / f(12)); y = np.zeros_like(block)\n"
              "    for i in range(12):\n"
              "        y[i] = block[i] * g; g = f(g + step)\n"
              "    cur = g\n"
              "    for i in range(12):\n"
              "        for c in range(2):\n"
              "            ms[c] = f(ms[c] + f(f(y[i, c] * y[i, c]) - ms[c]) * sm + eps)\n"
              "            msh[c], mc[c] = hold(ms[c], msh[c], mc[c])\n"
              "        mx[2] = max(ms); mx[3] = max(msh)\n"
              "    for i in range(12):\n"
              "        for c in range(2):\n"
              "            a = f(abs(y[i, c]))\n"
              "            peak[c] = a if a >= peak[c] else f(peak[c] * rel + eps)\n"
              "            ph[c], pc[c] = hold(peak[c], ph[c], pc[c])\n"
              "        mx[0] = max(peak); mx[1] = max(ph)\n"
              "    for i in range(12):\n"
              "        m = f(np.max(np.abs(y[i]))); level = f(level + f(m * m - level) * sm + eps)\n"
              "    countdown = max(0, countdown - 12)\n"
              "    out.extend(y.ravel())\n"
              "print(','.join(repr(float(v)) for v in out))\n"
              "print(','.join(repr(float(v)) for v in [cur, level, countdown] + mx))\n"
              "for c in range(2):\n"
              "    print(','.join(repr(float(v)) for v in (peak[c], ph[c], ms[c], msh[c], pc[c], mc[c])))\n";
    script.close();
    std::ostringstream args;
    args.precision(9);
    args << JoinFloats(in) << " " << smoothing << " " << release << " " << decay;
    const ReferenceOutput reference = RunReference(folder, args.str());
    ASSERT_EQ(reference.status, 0) << reference.text;
    const std::vector<std::vector<double>>& rows = reference.rows;
    // The rows are the output samples, the fader's shared values, and one row of meters and
    // counters for each of the two channels.
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].size(), out.size());
    // Allows a small relative error plus a fixed 1e-9, so that values near zero are not held to an
    // impossible limit.
    auto near = [](double ours, double theirs, const char* what) {
        EXPECT_NEAR(ours, theirs, std::abs(theirs) * 1e-5 + 1e-9) << what;
    };
    for (size_t i = 0; i < out.size(); ++i)
        near(out[i], rows[0][i], "output sample");
    near(fader.currentVolume, rows[1][0], "current volume");
    near(fader.suspendLevel, rows[1][1], "suspend level");
    EXPECT_EQ(fader.suspendHoldCountdown, static_cast<int32_t>(rows[1][2])) << "counts down to 0, not below";
    near(fader.maxPeak, rows[1][3], "max peak");
    near(fader.maxPeakHold, rows[1][4], "max peak hold");
    near(fader.maxMeanSquare, rows[1][5], "max mean square");
    near(fader.maxMeanSquareHold, rows[1][6], "max mean-square hold");
    for (int c = 0; c < kChannels; ++c)
    {
        const ChannelGroupData::Channel& meter = fader.channels[c];
        near(meter.peak, rows[2 + c][0], "peak");
        near(meter.peakHold, rows[2 + c][1], "peak hold");
        near(meter.meanSquare, rows[2 + c][2], "mean square");
        near(meter.meanSquareHold, rows[2 + c][3], "mean-square hold");
        EXPECT_EQ(meter.peakHoldCounter, static_cast<int32_t>(rows[2 + c][4])) << "channel " << c;
        EXPECT_EQ(meter.meanSquareHoldCounter, static_cast<int32_t>(rows[2 + c][5])) << "channel " << c;
    }
    // The loud start has decayed through the short hold.
    float loudest = 0.0f;
    for (size_t i = 0; i < 6; ++i)
        loudest = std::max(loudest, std::fabs(out[i]));
    // Without the shortened hold and the decay, the held peak would still equal the loudest output
    // sample.
    EXPECT_LT(fader.maxPeakHold, 0.95f * loudest);
}

TEST(AudioMixerDucking, MetersNeverWritePastTheCallersBuffer)
{
    DuckingState ducking{};
    ducking.level = 0.01f;
    ducking.gain = 0.5f;
    VorlaAudioEffectState state{};
    state.effectdata = &ducking;
    // The last argument is the caller's room in floats. Room 0 writes nothing, room 1 just the
    // level, and room 3 still gets only two floats. The 7s show which places were left alone.
    for (int room = 0; room <= 3; ++room)
    {
        float buffer[4] = {7.0f, 7.0f, 7.0f, 7.0f};
        AudioMixerDuckingGetFloatBufferCallback(&state, "Level", buffer, room);
        // The level is stored as power, so 0.01 is 10 log10(0.01) = -20 dB; the gain is an
        // amplitude, so 0.5 is about -6 dB.
        const float expected[] = {-20.0f, 20.0f * std::log10(0.5f)};
        for (int i = 0; i < 4; ++i)
        {
            if (i < std::min(room, 2))
                EXPECT_NEAR(buffer[i], expected[i], 1e-4f) << "room " << room << ", float " << i;
            else
                EXPECT_EQ(buffer[i], 7.0f) << "room " << room << ", float " << i;
        }
    }
}

TEST(AudioMixerSink, ASinkAppendsWhatFitsAndPassesOrSilencesItsInput)
{
    const struct
    {
        uint32_t capacity;
        uint32_t written;
        bool mute;
        uint32_t appended;
    } cases[] = {{16, 0, false, 6}, {16, 13, false, 3}, {16, 16, false, 0}, {16, 16, true, 0}, {4, 1, true, 3}};
    for (const auto& c : cases)
    {
        // Two floats beyond the capacity serve as a guard; they must still hold -9 afterwards.
        std::vector<float> capture(c.capacity + 2, -9.0f);
        AudioMixer::MixerGroupSink sink{PPtr<AudioMixerGroup>(), capture.data(), c.capacity, c.written, nullptr, c.mute};
        VorlaAudioEffectState state{};
        state.effectdata = &sink;
        const float in[6] = {1, 2, 3, 4, 5, 6};
        float out[6] = {-1, -1, -1, -1, -1, -1};
        AudioMixer::MixerGroupSink::ProcessCallback(&state, const_cast<float*>(in), out, 3, 2, 2);
        EXPECT_EQ(sink.written, c.written + c.appended) << c.capacity << "/" << c.written;
        for (uint32_t i = 0; i < capture.size(); ++i)
        {
            const bool fresh = i >= c.written && i < c.written + c.appended;
            EXPECT_EQ(capture[i], fresh ? in[i - c.written] : -9.0f) << "sample " << i;
        }
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(out[i], c.mute ? 0.0f : in[i]) << "a full sink keeps passing audio unless muted";
    }
}

TEST_F(AudioMixerTest, ADryPathNamingAReferenceEffectIsScaledByThatEffectsMixAsDecibels)
{
    // Effect 1 names effect 0 as its reference; effect 2 names effect 3,
    // which has no mix level and so no dry path: its factor is 1.
    TestMixerDesc desc = TwoGroups();
    desc.parameterCount = 8;
    desc.snapshots = {{{0, 1, 0, 1, 0, 0, 0, 0}}};
    // Effects 0 to 2 take their mix levels from parameters 5, 6 and 7, which are the exposed slots
    // 0, 1 and 2. The fifth field is the reference effect, and the fourth effect has neither a mix
    // level nor a reference.
    desc.effects = {{FMOD_DSP_TYPE_LOWPASS, 1, -1, 5},
                    {FMOD_DSP_TYPE_LOWPASS, 1, -1, 6, 0},
                    {FMOD_DSP_TYPE_LOWPASS, 1, -1, 7, 3},
                    {FMOD_DSP_TYPE_LOWPASS, 1}};
    desc.exposed = {5, 6, 7};
    const int mixer = NewMixer(desc);
    AudioMixerMemory& memory = Memory(mixer);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(memory.effects[i].dryConnection, nullptr) << "effect " << i;
    EXPECT_EQ(memory.effects[3].dryConnection, nullptr);
    const struct
    {
        float reference;
        float own;
    } cases[] = {{0.0f, -6.0206f}, {-80.0f, -12.0412f}, {-6.0206f, -3.0f}, {-3.0f, 0.0f}};
    // A dry level is worked out when its own mix level changes: each case moves both.
    for (const auto& c : cases)
    {
        memory.exposedValues[0] = c.reference;
        memory.exposedValues[1] = c.own;
        memory.exposedValues[2] = c.own;
        Mixer(mixer).Update(0.0f);
        const double referenceMix = c.reference <= -80.0f ? 0.0 : std::pow(10.0, c.reference / 20.0);
        const double ownMix = std::pow(10.0, c.own / 20.0);
        // The reference's stored amplitude goes through the decibel conversion once more.
        const double expected[] = {1.0 - referenceMix, (1.0 - ownMix) * std::pow(10.0, referenceMix / 20.0),
                                   1.0 - ownMix};
        for (int i = 0; i < 3; ++i)
        {
            float dry = -1.0f;
            memory.effects[i].dryConnection->getMix(&dry);
            EXPECT_NEAR(dry, expected[i], 0.006 * std::max(1.0, expected[i]) + 1e-6)
                << "effect " << i << " at " << c.reference << " / " << c.own << " dB";
        }
    }
}

TEST_F(AudioMixerTest, KitFailuresInsideTheRuntimeArePrintedToTheConsoleAndTheBuildGoesOn)
{
    // The kit's low-pass has two parameters: the third is refused.
    TestMixerDesc desc = TwoGroups();
    desc.snapshots = {{{0, 1, 0, 1, 800}}};
    // All three entries read mixer parameter 4, so the first sets the cutoff to 800 and the third
    // has no kit parameter to go to.
    desc.effects = {{FMOD_DSP_TYPE_LOWPASS, 1, -1, -1, -1, false, {4, 4, 4}}};
    LogCapture log;
    const int mixer = NewMixer(desc);
    AudioMixerMemory& memory = Memory(mixer);
    ASSERT_NE(memory.effects[0].dsp, nullptr);
    float cutoff = 0.0f;
    memory.effects[0].dsp->getParameter(0, &cutoff, nullptr, 0);
    EXPECT_EQ(cutoff, 800.0f);
    const std::string expectedEnd =
        std::string(": code=") + FMOD_ErrorString(FMOD_ERR_INVALID_PARAM) + " (37)\n";
    const std::string prefix = "FMOD error in Modules/Audio/Public/mixer/audiomixerruntime line ";
    size_t printed = 0;
    for (const LogCapture::Line& line : log.Lines())
    {
        // A refused parameter is reported for debugging only and must not appear as an error.
        EXPECT_NE(line.channel, LogType_Error) << line.text;
        // Searching backwards from position 0 can only match at the start of the text, so this
        // tests for the prefix.
        if (line.text.rfind(prefix, 0) != 0)
            continue;
        ++printed;
        EXPECT_EQ(line.channel, LogType_Debug);
        const std::string rest = line.text.substr(prefix.size());
        // At least one digit must follow the prefix. The number itself is not compared, so edits
        // that move the call do not break the test.
        EXPECT_GT(rest.find_first_not_of("0123456789"), 0u) << line.text;
        EXPECT_EQ(rest.substr(rest.find_first_not_of("0123456789")), expectedEnd) << line.text;
    }
    EXPECT_EQ(printed, 1u) << log.Text();
}

TEST(AudioMixerDucking, TwoBlocksMatchAReferenceOfTheDetectorCurveAndRamp)
{
    // Attack and release over 20 and 100 samples at 1 kHz in stereo; a side
    // chain burst mixed 70 % with the input drives the level through the knee.
    constexpr unsigned kFrames = 32;
    constexpr int kChannels = 2;
    // At 1 kHz in stereo an attack of 0.01 s is 2 * 0.01 * 1000 = 20 samples and a release of 0.05
    // s is 100. The values after them are make-up gain, knee and side-chain mix.
    const float parameters[] = {-20.0f, 4.0f, 0.01f, 0.05f, 3.0f, 6.0f, 0.7f};
    DuckingState ducking{};
    VorlaAudioEffectState state{};
    state.effectdata = &ducking;
    state.samplerate = 1000;
    for (int i = 0; i < kDuckingParameterCount; ++i)
        AudioMixerDuckingSetParameterCallback(&state, i, parameters[i]);
    std::vector<float> in(2 * kFrames * kChannels), side(in.size()), out(in.size(), 0.0f);
    for (size_t i = 0; i < in.size(); ++i)
    {
        const size_t frame = i / kChannels;
        in[i] = 0.3f * std::sin(0.37f * static_cast<float>(i));
        // The burst covers frames 8 to 29 and so ends just before the first block does. The right
        // channel has the opposite sign, and the louder of the two mixed channels sets the level.
        side[i] = (frame >= 8 && frame < 30 ? 0.8f : 0.05f) * (i % 2 ? -1.0f : 1.0f);
    }
    std::vector<float> gains, levels;
    for (unsigned block = 0; block < 2; ++block)
    {
        const size_t at = block * kFrames * kChannels;
        // The side-chain pointer is moved along with the input; otherwise the second block would
        // hear the first block's burst again.
        state.sidechainbuffer = side.data() + at;
        AudioMixerDuckingProcessCallback(&state, in.data() + at, out.data() + at, kFrames, kChannels, kChannels);
        gains.push_back(ducking.gain);
        levels.push_back(ducking.level);
    }

    const std::string folder = MakeTestFolder("audio-mixer-ducking");
    std::ofstream script(folder + "/reference.py");
    // Level and gain step on once per frame. The coefficients cover 99 % of a step in the given
    // time: 1 - 0.01^(1/20) = 0.206 for attack and 0.045 for release. Counting down from 8, the
    // target is worked out anew on every eighth frame and the gain moves there in eight equal
    // steps. Below the knee the target is the make-up gain, 1.41.
    script << "import numpy as np, sys\n"
              "x = np.array([float(v) for v in sys.argv[1].split(',')]).reshape(-1, 2)\n"
              "s = np.array([float(v) for v in sys.argv[2].split(',')]).reshape(-1, 2)\n"
              "thr, ratio, att, rel, mk, knee, mix = -20.0, 4.0, 0.01, 0.05, 3.0, 6.0, 0.7\n"
              "r, c = 1000.0, 2\n"
              "a = 1 - 0.01 ** (1 / (c * att * r)); b = 1 - 0.01 ** (1 / (c * rel * r))\n"
              "g = 10 ** (mk / 20); k = 10 ** (-knee / 10); t = 10 ** (-thr / 10)\n"
              "e = (1 / ratio - 1) / 2; w = knee if knee > 0 else 1.0\n"
              "level = gain = step = 0.0; countdown = 0; out = []; ends = []\n"
              "for i in range(len(x)):\n"
              "    d = max(1e-11, float(np.max((x[i] + (s[i] - x[i]) * mix) ** 2)))\n"
              "    level += (d - level) * (a if d > level else b) + 1e-16\n"
              "    if countdown <= 1:\n"
              "        L = level * t\n"
              "        if L < k: target = g\n"
              "        elif L >= 1 / k: target = g * L ** e\n"
              "        else:\n"
              "            v = 10 * np.log10(L) + knee; target = g * 10 ** (v * v * e * 0.025 / w)\n"
              "        step = (target - gain) / 8; countdown = 8\n"
              "    else: countdown -= 1\n"
              "    gain += step\n"
              "    out.extend(x[i] * gain)\n"
              "    if i % 32 == 31: ends.extend((gain, level))\n"
              "print(','.join(repr(float(v)) for v in out))\n"
              "print(','.join(repr(float(v)) for v in ends))\n";
    script.close();
    const ReferenceOutput reference = RunReference(folder, JoinFloats(in) + " " + JoinFloats(side));
    ASSERT_EQ(reference.status, 0) << reference.text;
    const std::vector<std::vector<double>>& rows = reference.rows;
    ASSERT_EQ(rows.size(), 2u);
    ASSERT_EQ(rows[0].size(), out.size());
    // Gain and level at the end of each of the two blocks, in that order.
    ASSERT_EQ(rows[1].size(), 4u);
    // The curve runs on the cheap exponent and logarithm: gains within 1 %.
    for (size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], rows[0][i], std::abs(rows[0][i]) * 0.01 + 1e-6) << "sample " << i;
    for (unsigned block = 0; block < 2; ++block)
    {
        EXPECT_NEAR(gains[block], rows[1][2 * block], rows[1][2 * block] * 0.01) << "block " << block;
        EXPECT_NEAR(levels[block], rows[1][2 * block + 1], rows[1][2 * block + 1] * 1e-4) << "block " << block;
    }
    // The burst ducks: the gain at its end is well under the make-up gain.
    EXPECT_LT(gains[0], 0.8f * std::pow(10.0f, 3.0f / 20.0f));
}
