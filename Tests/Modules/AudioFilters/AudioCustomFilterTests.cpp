/*
 * Runs script audio filters against an FMOD system with no sound output and checks the samples,
 * calls and log entries that result. C++ functions serve as the scripts' OnAudioFilterRead and
 * note their calls in file-wide variables, which the tests read once the mixing call has ended.
 * The fixture starts an audio manager, attaches script components, plays a tone, and destroys the
 * objects before the manager they depend on. Later tests cover the shared script sample arrays,
 * switching a filter through the audio module, bypass across a restart, and the lookup of plug-in
 * effect definitions, where a flag per plug-in decides whether it offers anything.
 */
#include "Modules/Audio/AudioModule.h"
#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Tests/Modules/AudioFilters/ScriptFilterTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
// The player's own start-up registration may have come first.
void RegisterAudioClasses()
{
    RegisterClassUnlessThere(11, &RegisterClass_AudioManager);
    RegisterClassUnlessThere(180, &RegisterClass_AudioBehaviour);
}
// Static initialisation makes the call; the comma operator drops its result and gives the bool
// true. RegisterAudioClasses itself is just handed over here as a callback.
const bool s_ClassesAdded = (ScriptingTests::AddClassRegistration(&RegisterAudioClasses), true);

// The base part comes first, so the script's own data would follow it. The class table below
// passes sizeof(FilterScript) as the instance size, so a field added here is counted there without
// further change.
struct FilterScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
};

// Shared by the whole process and raised once per script call. The fixture's SetUp sets it back to
// zero, and a test that runs several cases must reset it for each one.
std::atomic<int> s_Calls{0};
std::atomic<int> s_Channels{0};
// A plain value, unlike its atomic neighbours. Read it after the mixing thread is joined, or after
// mixing on the reading thread itself; the join is what makes the other thread's write visible.
std::thread::id s_CallingThread;
std::atomic<bool> s_CallerAttached{false};

// Scales the array in place, which is how a filter hands its result back. The length counts
// samples over all channels: a stereo block of 1024 frames arrives as 2048 floats, so the loop
// needs no channel arithmetic.
void Halve(FilterScript*, DravikArray* data, int32_t channels)
{
    ++s_Calls;
    s_Channels = channels;
    s_CallingThread = std::this_thread::get_id();
    s_CallerAttached = scripting_thread_is_attached();
    float* samples = ScriptFilterSamples(data);
    for (uint32_t i = 0; i < data->length; ++i)
        samples[i] *= 0.5f;
}

// The samples are already halved when the exception is raised. A caller that copied the array out
// regardless would therefore show 0.25 for an input of 0.5, which lets a test tell a discarded
// result from an untouched one.
void HalveThenThrow(FilterScript* self, DravikArray* data, int32_t channels)
{
    Halve(self, data, channels);
    dravik_raise_exception(dravik_get_exception_invalid_operation("filter failed"));
}

constexpr uint32_t kInstance = kDravikMethodPublic;
// The name and the parameter list must match what the engine looks for in a filter method, and the
// thunk must wrap a function whose arguments follow that same list after the instance.
const DravikMethodDefinition kHalverMethods[] = {
    {"OnAudioFilterRead", "System.Void", "System.Single[],System.Int32", kInstance, DravikInstanceThunkFor<&Halve>},
};
const DravikMethodDefinition kThrowerMethods[] = {
    {"OnAudioFilterRead", "System.Void", "System.Single[],System.Int32", kInstance, DravikInstanceThunkFor<&HalveThenThrow>},
};
// Quiet has no method table, which makes it the script without a filter method. Halver and Thrower
// differ just in the function behind OnAudioFilterRead.
const DravikClassDefinition kClasses[] = {
    {"AudioFilterTests", "Halver", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(FilterScript), {}, kHalverMethods},
    {"AudioFilterTests", "Thrower", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(FilterScript), {}, kThrowerMethods},
    {"AudioFilterTests", "Quiet", "VorlaEngine.MonoBehaviour", kDravikClassPublic, sizeof(FilterScript)},
};

// The local static adds the classes on the first call and keeps the image, so later calls do the
// lookup alone. The first call has to come from a running test, not from static initialisation, as
// the scripting side must be up by then.
ScriptingClassPtr FilterClass(const char* name)
{
    static DravikImage* image = AddTestScriptClasses(kClasses);
    return dravik_class_from_name(image, "AudioFilterTests", name);
}

// A 440 Hz sine at 48000 frames a second, peaking at 0.8. With 48000 frames it holds 440 whole
// cycles, so its end meets its start when looped.
std::vector<float> Tone(size_t frames)
{
    std::vector<float> tone(frames);
    for (size_t i = 0; i < frames; ++i)
        tone[i] = 0.8f * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * static_cast<double>(i) / 48000.0));
    return tone;
}

// A manager in slot 3 with the kit on the no-sound output, and script
// components to filter with.
class AudioCustomFilterTest : public ::testing::Test
{
protected:
    // Batch deletion is set up before the manager and cleaned up last in TearDown, so it covers
    // the whole life of the objects made in between.
    void SetUp() override
    {
        InitializeBatchDelete();
        s_Calls = 0;
        m_Manager = StartTestAudioManager();
        ASSERT_NE(nullptr, m_Manager->GetFMODSystem());
    }
    void TearDown() override
    {
        // By ID: an object a test destroyed is gone, not to be read.
        for (int32_t id : m_Objects)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go);
        // The script buffers and the gathered definitions go while the manager still exists, since
        // the definition list is reached through it. The context slot is cleared after the manager
        // is destroyed, so that later lookups do not find a dead pointer.
        DestroyScriptBufferManager();
        DestroyAudioEffectDefinitions(m_Manager->GetAudioEffectInternalDefinitions());
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        CleanupBatchDelete();
    }
    // Makes a new object for the script and records its ID for TearDown. A failed add is reported
    // here but still returns whatever pointer came back, so callers check for null themselves.
    MonoBehaviour* AddFilterScript(const char* className)
    {
        GameObject& go = MonoCreateGameObject(className);
        // Stored before the component is added, so the object is destroyed in TearDown even if
        // adding the script fails.
        m_Objects.push_back(go.GetInstanceID());
        core::string error;
        Vorla::Component* component = AddScriptComponent(go, FilterClass(className), &error);
        EXPECT_TRUE(error.empty()) << error.c_str();
        return static_cast<MonoBehaviour*>(component);
    }
    // A mono tone playing into "FX_IgnoreVol".
    void PlayTone(const std::vector<float>& tone)
    {
        FMOD::System* system = m_Manager->GetFMODSystem();
        FMOD_CREATESOUNDEXINFO info = {};
        // Raw memory has no header to describe it, so the channel count, rate and format have to
        // be given here. The length is in bytes: 48000 mono floats make 192000.
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(tone.size() * sizeof(float));
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::Sound* sound = nullptr;
        ASSERT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(tone.data()),
                                               FMOD_LOOP_NORMAL | FMOD_2D | FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE, &info, &sound));
        FMOD::Channel* channel = nullptr;
        // Started paused, so that nothing can be mixed before the channel sits in the group that
        // carries the filter. Unpausing comes last for the same reason.
        ASSERT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, sound, true, &channel));
        ASSERT_EQ(FMOD_OK, channel->setChannelGroup(m_Manager->GetChannelGroup_FX_IgnoreVolume()));
        ASSERT_EQ(FMOD_OK, channel->setPaused(false));
    }
    // One block mixed on a thread of its own, as the device's mixer does.
    std::vector<float> MixOnMixerThread(unsigned int frames)
    {
        std::vector<float> out(static_cast<size_t>(frames) * 2);
        FMOD::System* system = m_Manager->GetFMODSystem();
        std::thread mixer([&] { EXPECT_EQ(FMOD_OK, system->mixInto(out.data(), frames)); });
        mixer.join();
        return out;
    }
    AudioManager* m_Manager = nullptr;
    std::vector<int32_t> m_Objects;
};
} // namespace

TEST_F(AudioCustomFilterTest, FilterStartsBypassedThenHalvesAToneOnTheMixerThread)
{
    MonoBehaviour* behaviour = AddFilterScript("Halver");
    ASSERT_NE(nullptr, behaviour);
    // Built directly on the behaviour instead of through the audio module. As a local it is
    // destroyed at the end of the test body, before TearDown takes the manager and its FMOD system
    // away.
    AudioCustomFilter filter(behaviour);
    FMOD::DSP* dsp = filter.GetDSP();
    ASSERT_NE(nullptr, dsp);
    EXPECT_EQ(dsp, filter.GetOrCreateDSP());
    bool bypass = false;
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
    // The effect's user data points back to its filter; the restart test further down clears it to
    // break that link.
    void* owner = nullptr;
    dsp->getUserData(&owner);
    EXPECT_EQ(&filter, owner);
    ASSERT_EQ(FMOD_OK, m_Manager->GetChannelGroup_FX_IgnoreVolume()->addDSP(dsp, nullptr));

    const std::vector<float> tone = Tone(48000);
    PlayTone(tone);
    const unsigned int block = 1024;
    std::vector<float> out = MixOnMixerThread(block);
    // While the effect is bypassed the script is not called and the tone passes unchanged, but the
    // channel still advances by 1024 frames. That is why the next block is compared from
    // tone[1024] on.
    EXPECT_EQ(0, s_Calls.load());
    for (unsigned int i = 0; i < block; i += 97)
        EXPECT_NEAR(tone[i], out[i * 2], 1e-6) << i;

    dsp->setBypass(false);
    out = MixOnMixerThread(block);
    // One call covers the whole block, with both channels interleaved in a single array.
    ASSERT_EQ(1, s_Calls.load());
    EXPECT_EQ(2, s_Channels.load());
    // Proves that the script ran on the mixing thread, and the next check that this thread was
    // attached to the scripting runtime during the call.
    EXPECT_NE(std::this_thread::get_id(), s_CallingThread);
    EXPECT_TRUE(s_CallerAttached.load());
    for (unsigned int i = 0; i < block; i += 97)
    {
        EXPECT_NEAR(0.5f * tone[block + i], out[i * 2], 1e-6) << i;
        EXPECT_NEAR(0.5f * tone[block + i], out[i * 2 + 1], 1e-6) << i;
    }
    EXPECT_FALSE(filter.IsBusy());

    // Headless, the kit mixes on the main thread, which stays attached.
    std::vector<float> onMain(block * 2);
    ASSERT_EQ(FMOD_OK, m_Manager->GetFMODSystem()->mixInto(onMain.data(), block));
    EXPECT_EQ(2, s_Calls.load());
    EXPECT_EQ(std::this_thread::get_id(), s_CallingThread);
    EXPECT_TRUE(scripting_thread_is_attached());
    // Third block of the tone: frame 300 of it is tone[2 * 1024 + 300], that is tone[2348].
    EXPECT_NEAR(0.5f * tone[2 * block + 300], onMain[300 * 2], 1e-6);
}

// A disabled behaviour and a script that throws both leave the output as it
// was: the kit's buffer is written only after a successful script call.
TEST_F(AudioCustomFilterTest, DisabledOrThrowingScriptWritesNothing)
{
    struct Case
    {
        const char* className;
        bool enabled;
        int calls;
    };
    // The disabled Halver must not be called at all, the Thrower is called once and its result
    // dropped, and the enabled Halver shows that the same set-up does write when nothing stands in
    // the way.
    const Case cases[] = {{"Halver", false, 0}, {"Thrower", true, 1}, {"Halver", true, 1}};
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = AddFilterScript(c.className);
        ASSERT_NE(nullptr, behaviour);
        behaviour->SetEnabled(c.enabled);
        AudioCustomFilter filter(behaviour);
        ASSERT_NE(nullptr, filter.GetDSP());
        s_Calls = 0;
        // Only the instance is filled in, so the callback has to find its filter by way of the
        // effect. Calling it directly also passes by the bypass flag, which leaves the behaviour's
        // enabled state to decide.
        FMOD_DSP_STATE state = {};
        state.instance = filter.GetDSP();
        // 64 stereo frames. The 9.0 in the output is a marker that halving 0.5 cannot produce, so
        // an untouched buffer is told apart from a written one.
        std::vector<float> in(64 * 2, 0.5f), out(64 * 2, 9.0f);
        ScriptingTests::LogEntries logs;
        std::thread mixer([&] { EXPECT_EQ(FMOD_OK, AudioCustomFilter::readCallback(&state, in.data(), out.data(), 64, 2, 2)); });
        mixer.join();
        EXPECT_EQ(c.calls, s_Calls.load()) << c.className;
        const bool written = c.enabled && std::string(c.className) == "Halver";
        // Sample 77 is the right channel of frame 38, well inside the 128 samples.
        EXPECT_FLOAT_EQ(written ? 0.25f : 9.0f, out[77]) << c.className << " " << c.enabled;
        bool loggedForBehaviour = false;
        for (const ScriptingTests::LogEntries::Entry& entry : logs.entries)
            loggedForBehaviour = loggedForBehaviour || entry.instanceID == behaviour->GetInstanceID();
        // The script's exception must not escape the callback, which still returns FMOD_OK, but it
        // has to be logged against the behaviour that threw it. The other two cases log nothing
        // for theirs.
        EXPECT_EQ(std::string(c.className) == "Thrower", loggedForBehaviour) << c.className;
    }
}

TEST_F(AudioCustomFilterTest, CleanupReleasesTheEffect)
{
    AudioCustomFilter filter(AddFilterScript("Halver"));
    ASSERT_NE(nullptr, filter.GetDSP());
    // Cleanup drops the effect while the filter object lives on, and GetDSP reports null without
    // making a new one. GetOrCreateDSP is the call that makes one.
    filter.Cleanup();
    EXPECT_EQ(nullptr, filter.GetDSP());
    // Made again, bypassed, on demand.
    FMOD::DSP* dsp = filter.GetOrCreateDSP();
    ASSERT_NE(nullptr, dsp);
    bool bypass = false;
    dsp->getBypass(&bypass);
    EXPECT_TRUE(bypass);
}

TEST_F(AudioCustomFilterTest, DisabledAudioMakesNoEffect)
{
    // The system is closed before audio is marked disabled, so the filter is built with neither
    // available. Asking for an effect then gives null instead of failing.
    m_Manager->CloseFMOD();
    m_Manager->m_DisableAudio = true;
    AudioCustomFilter filter(AddFilterScript("Halver"));
    EXPECT_EQ(nullptr, filter.GetOrCreateDSP());
}

TEST(AudioScriptBufferManager, ArraysOfOtherLengthsAreNewAndStartWithTheHeldOnes)
{
    FMOD::System* system = nullptr;
    ASSERT_EQ(FMOD_OK, FMOD_System_Create(&system));
    system->setOutput(FMOD_OUTPUTTYPE_NOSOUND);
    // Buffer size and format are set before init, as FMOD requires. 1024 frames of two channels
    // give the 2048 samples that the manager takes as its array length below.
    system->setDSPBufferSize(1024, 4);
    system->setSoftwareFormat(48000, FMOD_SOUND_FORMAT_PCMFLOAT, 2, 2, FMOD_DSP_RESAMPLER_LINEAR);
    ASSERT_EQ(FMOD_OK, system->init(8, FMOD_INIT_NORMAL, nullptr));
    {
        // The inner scope ends the buffer manager before the system it was built on is released.
        AudioScriptBufferManager buffers(system);
        buffers.Init();
        ASSERT_EQ(2048u, buffers.GetDSPFilterArrayLength());
        ScriptingArrayPtr held = nullptr;
        buffers.GetDSPFilterArray(2048, held);
        ASSERT_NE(nullptr, held);
        ASSERT_EQ(2048u, scripting_array_length(held));
        float* heldSamples = static_cast<float*>(scripting_array_element_ptr(held, 0, sizeof(float)));
        // Each sample holds its own index, so a copied element shows which position it came from.
        for (uint32_t i = 0; i < 2048; ++i)
            heldSamples[i] = static_cast<float>(i);
        ScriptingArrayPtr again = nullptr;
        buffers.GetDSPFilterArray(2048, again);
        EXPECT_EQ(held, again);

        ScriptingArrayPtr larger = nullptr;
        // Longer than the held array: the first 2048 samples are copied, so index 2047 reads 2047,
        // and the rest from 2048 to 8191 is zero.
        buffers.GetDSPFilterArray(8192, larger);
        ASSERT_NE(held, larger);
        ASSERT_EQ(8192u, scripting_array_length(larger));
        const float* samples = static_cast<const float*>(scripting_array_element_ptr(larger, 0, sizeof(float)));
        EXPECT_FLOAT_EQ(0.0f, samples[0]);
        EXPECT_FLOAT_EQ(2047.0f, samples[2047]);
        EXPECT_FLOAT_EQ(0.0f, samples[2048]);
        EXPECT_FLOAT_EQ(0.0f, samples[8191]);
        // The held one is still what a same-length request gets.
        buffers.GetDSPFilterArray(2048, again);
        EXPECT_EQ(held, again);

        ScriptingArrayPtr smaller = nullptr;
        // Shorter than the held array: it takes the first 100 samples, so the last one, at index
        // 99, reads 99.
        buffers.GetDSPFilterArray(100, smaller);
        ASSERT_EQ(100u, scripting_array_length(smaller));
        EXPECT_FLOAT_EQ(99.0f, static_cast<const float*>(scripting_array_element_ptr(smaller, 0, sizeof(float)))[99]);

        ScriptingArrayPtr reader = nullptr;
        buffers.GetPCMReadArray(AudioScriptBufferManager::kPCMReadArrayLength, reader);
        ASSERT_NE(nullptr, reader);
        EXPECT_EQ(4096u, scripting_array_length(reader));

        // A reload makes fresh arrays.
        buffers.DidReloadDomain();
        buffers.GetDSPFilterArray(2048, again);
        // The old pointer is compared, not read, as its array belongs to the state before the
        // reload.
        EXPECT_NE(held, again);
    }
    system->release();
}

TEST(AudioScriptBufferManager, WithoutAKitNothingIsMade)
{
    // A null system is accepted: Init does nothing harmful and the array length stays 0.
    AudioScriptBufferManager buffers(nullptr);
    buffers.Init();
    EXPECT_EQ(0u, buffers.GetDSPFilterArrayLength());
}

namespace
{
// The audio module, counting the filters it makes and deletes for script
// components.
class FilterRowsAudio : public AudioModule
{
public:
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override
    {
        ++created;
        // Counts, then lets the real module do the work, so the tests see true behaviour along
        // with the totals.
        return AudioModule::CreateAudioCustomFilter(behaviour);
    }
    void DeleteAudioCustomFilter(AudioCustomFilter* filter) override
    {
        ++deleted;
        AudioModule::DeleteAudioCustomFilter(filter);
    }
    int created = 0;
    int deleted = 0;
};

bool Bypassed(FMOD::DSP* dsp)
{
    bool bypass = false;
    dsp->getBypass(&bypass);
    return bypass;
}
} // namespace

// Enabling runs the effect, disabling bypasses it, destroying deletes the
// filter; a script without OnAudioFilterRead never gets one.
TEST_F(AudioCustomFilterTest, ScriptComponentSwitchesItsFilterThroughTheAudioModule)
{
    FilterRowsAudio audio;
    SetIAudio(&audio);
    MonoBehaviour* behaviour = AddFilterScript("Halver");
    ASSERT_NE(nullptr, behaviour);
    // Adding the component is enough to create the filter; no one has asked for its effect yet.
    ASSERT_EQ(1, audio.created);
    FMOD::DSP* dsp = behaviour->GetDSP();
    ASSERT_NE(nullptr, dsp);
    EXPECT_EQ(dsp, behaviour->GetOrCreateDSP());
    // Unlike a filter built by hand, which starts bypassed, one that belongs to an enabled
    // component is already running.
    EXPECT_FALSE(Bypassed(dsp));
    behaviour->SetEnabled(false);
    EXPECT_TRUE(Bypassed(dsp));
    behaviour->SetEnabled(true);
    EXPECT_FALSE(Bypassed(dsp));

    MonoBehaviour* quiet = AddFilterScript("Quiet");
    ASSERT_NE(nullptr, quiet);
    // Even the call that creates on demand gives null here, and the count of created filters stays
    // at 1.
    EXPECT_EQ(nullptr, quiet->GetOrCreateDSP());
    EXPECT_EQ(nullptr, quiet->GetDSP());
    EXPECT_EQ(1, audio.created);

    // The count is checked while the counting module is still installed. It must be taken out
    // before the test returns, because it is a local.
    DestroyObjectHighLevel(behaviour->GetGameObjectPtr());
    EXPECT_EQ(1, audio.deleted);
    SetIAudio(nullptr);
}

namespace
{
VorlaAudioEffectDefinition s_ManagedEffect;
// Offered only while its test runs: the registry is shared by the process.
bool s_ManagedEffectOffered = false;
// A plug-in's entry point: it points the caller at a static list, which outlives the call, and
// returns how many entries to read. Returning 0 hides the effect although the plug-in remains
// registered.
int OneEffect(VorlaAudioEffectDefinition*** definitions)
{
    static VorlaAudioEffectDefinition* list[] = {&s_ManagedEffect};
    *definitions = list;
    return s_ManagedEffectOffered ? 1 : 0;
}
} // namespace

// The manager keeps the gathered list; with audio disabled nothing is gathered.
TEST_F(AudioCustomFilterTest, DefinitionsAreGatheredIntoTheManagersList)
{
    // Registered once per process, so repeating the test does not add a second copy, which would
    // spoil the count of 1.
    static const bool registered = [] {
        s_ManagedEffect = {};
        s_ManagedEffect.structsize = sizeof(VorlaAudioEffectDefinition);
        // Six letters without the terminator; the zeroed struct supplies it.
        std::memcpy(s_ManagedEffect.name, "Spread", 6);
        s_ManagedEffect.flags = kVorlaAudioEffectDefinitionFlagIsSpatializer;
        VorlaPluginRegistry::Get().Register({"Spreader", &OneEffect, nullptr, false, nullptr, nullptr});
        return true;
    }();
    (void)registered;
    s_ManagedEffectOffered = true;
    int count = 0;
    AudioEffectInternalDefinition** list = GetAudioEffectDefinitions(&count);
    ASSERT_EQ(1, count);
    EXPECT_EQ(m_Manager->GetAudioEffectInternalDefinitions().data(), list);
    EXPECT_STREQ("Spread", list[0]->m_Description->m_Description.name);
    // Asking again must not append to the list: the count stays at 1.
    GetAudioEffectDefinitions(&count);
    EXPECT_EQ(1, count);

    dynamic_array<AudioEffectInternalDefinition*> found(kMemAudio);
    GetAudioSpatializerDefinitions(found, kVorlaAudioEffectDefinitionFlagIsSpatializer);
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(list[0], found[0]);
    found.clear();
    GetAudioSpatializerDefinitions(found, kVorlaAudioEffectDefinitionFlagIsSideChainTarget);
    EXPECT_TRUE(found.empty());

    m_Manager->m_DisableAudio = true;
    // Set to a value that cannot be a count, so the 0 seen afterwards must have been written by
    // the call.
    count = -1;
    EXPECT_EQ(nullptr, GetAudioEffectDefinitions(&count));
    EXPECT_EQ(0, count);
    s_ManagedEffectOffered = false;
}

TEST(AudioBehaviour, IsAnAbstractBehaviourWithTypeID180)
{
    const Vorla::Type* type = TypeOf<AudioBehaviour>();
    ASSERT_NE(nullptr, type);
    EXPECT_EQ(180, type->GetPersistentTypeID());
    EXPECT_TRUE(type->IsAbstract());
    EXPECT_TRUE(type->IsDerivedFrom(TypeOf<Behaviour>()));
    EXPECT_EQ(type, TypeManager::Get().FindTypeByPersistentTypeID(180));
}

// A kit restart keeps every script filter's effect with the bypass it had;
// one whose filter cannot be read from the effect follows its behaviour.
TEST_F(AudioCustomFilterTest, FiltersKeepTheirBypassAcrossAKitRestart)
{
    FilterRowsAudio audio;
    SetIAudio(&audio);
    struct Case
    {
        bool enabled;
        bool bypassBefore;
        bool readable;
        bool bypassAfter;
    };
    // With a readable filter, the bypass afterwards equals the bypass before, whatever the enabled
    // state. The last two rows cut the link: the enabled behaviour ends up running although it was
    // bypassed, and the disabled one ends up bypassed although it was running.
    const Case cases[] = {
        {true, false, true, false},
        {true, true, true, true},
        {false, true, true, true},
        {false, false, true, false},
        {true, true, false, false},
        {false, false, false, true},
    };
    std::vector<FMOD::DSP*> effects;
    std::vector<AudioCustomFilter*> filters;
    for (const Case& c : cases)
    {
        MonoBehaviour* behaviour = AddFilterScript("Halver");
        ASSERT_NE(nullptr, behaviour);
        behaviour->SetEnabled(c.enabled);
        FMOD::DSP* dsp = behaviour->GetDSP();
        ASSERT_NE(nullptr, dsp);
        // Must follow SetEnabled, which sets the bypass itself and would overwrite this value.
        dsp->setBypass(c.bypassBefore);
        if (!c.readable)
            dsp->setUserData(nullptr);
        effects.push_back(dsp);
        filters.push_back(behaviour->GetAudioCustomFilter());
    }
    FMOD::System* system = m_Manager->GetFMODSystem();
    ScriptingTests::LogEntries logs;
    // The changed sample rate makes AwakeFromLoad restart FMOD. The checks after it make sure that
    // the same system object is in use and now runs at 32000.
    m_Manager->m_SampleRate = 32000;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(system, m_Manager->GetFMODSystem());
    ASSERT_EQ(32000, m_Manager->GetDSPSampleRate());
    for (size_t i = 0; i < effects.size(); ++i)
    {
        EXPECT_EQ(cases[i].bypassAfter, Bypassed(effects[i])) << i;
        // What the closing kit had, kept in the filter (it starts out true).
        if (cases[i].readable)
        {
            EXPECT_EQ(cases[i].bypassBefore, filters[i]->m_SavedBypassState) << i;
        }
    }
    for (const ScriptingTests::LogEntries::Entry& entry : logs.entries)
        ADD_FAILURE() << entry.message;
    // The filters go through the module while it is there.
    for (int32_t id : m_Objects)
        if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
            DestroyObjectHighLevel(go);
    // One filter per case, including the two whose effects had lost their link. The objects had to
    // go before the local module is taken out, so TearDown will find their IDs already empty.
    EXPECT_EQ(6, audio.deleted);
    SetIAudio(nullptr);
}

namespace
{
VorlaAudioEffectDefinition s_Spatial;
VorlaAudioEffectDefinition s_Decoder;
VorlaAudioEffectDefinition s_PlainEffect;
// Offered only while its test runs: the registry is shared by the process.
bool s_SpatialOffered = false;
// The plain effect comes first and has no flags, so a lookup that ignored flags or simply took the
// first entry would be caught.
int SpatialEffects(VorlaAudioEffectDefinition*** definitions)
{
    static VorlaAudioEffectDefinition* list[] = {&s_PlainEffect, &s_Spatial, &s_Decoder};
    *definitions = list;
    return s_SpatialOffered ? 3 : 0;
}

VorlaAudioEffectDefinition NamedEffect(const char* name, uint64_t flags)
{
    VorlaAudioEffectDefinition d = {};
    d.structsize = sizeof(VorlaAudioEffectDefinition);
    // Copies at most the size of the name field. A shorter name ends in zeros from the cleared
    // struct, while one that fills the field has no terminator, so readers must stop at the
    // field's end.
    std::memcpy(d.name, name, std::min(std::strlen(name), sizeof(d.name)));
    d.flags = flags;
    return d;
}
} // namespace

// The stored plug-in names pick definitions by exact name among those with
// the asked flag; a name found once is answered again without gathering.
TEST_F(AudioCustomFilterTest, SpatializerAndDecoderAreFoundByTheirStoredNames)
{
    constexpr uint64_t kAmbisonicFlag = 1 << 2;
    static const bool registered = [] {
        s_Spatial = NamedEffect("Binaural", kVorlaAudioEffectDefinitionFlagIsSpatializer);
        // A name that fills all 32 characters, unterminated.
        s_Decoder = NamedEffect("DecoderWithANameOfThirtyTwoChars", kAmbisonicFlag);
        s_PlainEffect = NamedEffect("Plain", 0);
        VorlaPluginRegistry::Get().Register({"Spatial", &SpatialEffects, nullptr, false, nullptr, nullptr});
        return true;
    }();
    (void)registered;
    s_SpatialOffered = true;

    struct Case
    {
        const char* spatializer;
        const char* decoder;
        uint64_t decoderFlags;
        const char* spatializerFound;
        const char* decoderFound;
    };
    // Rows in order: nothing stored, both found, near misses by letter case and by one missing
    // final character, and names that exist under the wrong flag. In the last row the caller asks
    // for the spatializer flag, so the decoder lookup finds Binaural.
    const Case cases[] = {
        {"", "", kAmbisonicFlag, nullptr, nullptr},
        {"Binaural", "DecoderWithANameOfThirtyTwoChars", kAmbisonicFlag, "Binaural", "DecoderWithANameOfThirtyTwoChars"},
        {"binaural", "DecoderWithANameOfThirtyTwoChar", kAmbisonicFlag, nullptr, nullptr},
        // Only spatializers count for the spatializer; the decoder by the caller's flags.
        {"Plain", "Binaural", kAmbisonicFlag, nullptr, nullptr},
        {"DecoderWithANameOfThirtyTwoChars", "Binaural", kVorlaAudioEffectDefinitionFlagIsSpatializer, nullptr, "Binaural"},
    };
    for (const Case& c : cases)
    {
        m_Manager->m_SpatializerPlugin = c.spatializer;
        m_Manager->m_AmbisonicDecoderPlugin = c.decoder;
        // Depends on whether a name is stored, not on whether it can be found: "binaural" matches
        // no plug-in and still gives true.
        EXPECT_EQ(*c.spatializer != 0, m_Manager->RequiresCustomSpatializer());
        AudioEffectInternalDefinition* spatializer = m_Manager->GetCurrentSpatializerDefinition();
        AudioEffectInternalDefinition* decoder = m_Manager->GetCurrentAmbisonicDefinition(c.decoderFlags);
        EXPECT_EQ(c.spatializerFound != nullptr, spatializer != nullptr) << c.spatializer;
        EXPECT_EQ(c.decoderFound != nullptr, decoder != nullptr) << c.decoder;
        EXPECT_EQ(std::string(c.spatializerFound != nullptr ? c.spatializerFound : ""),
                  m_Manager->GetCurrentSpatializerDefinitionName().c_str())
            << c.spatializer;
        EXPECT_EQ(std::string(c.decoderFound != nullptr ? c.decoderFound : ""),
                  m_Manager->GetCurrentAmbisonicDefinitionName(c.decoderFlags).c_str())
            << c.decoder;
    }

    // Found once, a name is answered from the cache even after its plug-in
    // went; the definition itself is looked up afresh.
    m_Manager->m_SpatializerPlugin = "Binaural";
    // This call fills the cache that the next checks rely on; the loop's last row had left a
    // spatializer name that was not found.
    EXPECT_EQ(std::string("Binaural"), m_Manager->GetCurrentSpatializerDefinitionName().c_str());
    s_SpatialOffered = false;
    EXPECT_EQ(nullptr, m_Manager->GetCurrentSpatializerDefinition());
    EXPECT_EQ(std::string("Binaural"), m_Manager->GetCurrentSpatializerDefinitionName().c_str());
    m_Manager->m_SpatializerPlugin = "Other";
    // A cached name answers for the same stored name alone. With "Other" stored, the old result is
    // not reused, and the lookup finds nothing.
    EXPECT_EQ(std::string(""), m_Manager->GetCurrentSpatializerDefinitionName().c_str());
}
