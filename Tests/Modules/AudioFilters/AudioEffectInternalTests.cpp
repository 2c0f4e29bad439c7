/*
 * Drives the plug-in effect layer from both ends: a hand-made plug-in definition goes in, and the
 * DSP that comes out is exercised through FMOD or by calling its callbacks directly. The fake
 * plug-in callbacks are plain functions, so they report through one file-wide log, which the
 * fixture renews before a test. Later tests gather definitions from two fake plug-ins in the
 * registry, and compare the memory layout of the plug-in records with what Python's ctypes
 * computes. The registry and the master tick record are shared by the process, so the tests switch
 * off or put back what they change there.
 */
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// A real FMOD system without an audio device. Tests declare it first, so it is destroyed last, and
// they release their DSPs before it goes.
struct Kit
{
    FMOD::System* system = nullptr;
    FMOD::ChannelGroup* master = nullptr;
    Kit()
    {
        // The checks are EXPECT because gtest's ASSERT macros return from the function, which a
        // constructor does not allow. The output type has to be chosen before init, which opens
        // the output.
        EXPECT_EQ(FMOD_OK, FMOD_System_Create(&system));
        EXPECT_EQ(FMOD_OK, system->setOutput(FMOD_OUTPUTTYPE_NOSOUND));
        EXPECT_EQ(FMOD_OK, system->init(8, FMOD_INIT_NORMAL, nullptr));
        EXPECT_EQ(FMOD_OK, system->getMasterChannelGroup(&master));
    }
    ~Kit() { system->release(); }
};

// What the plug-in callbacks saw, and what process answers.
struct PluginLog
{
    // Returned by Process as it stands; any value but 0 tells the host that processing failed.
    int processResult = 0;
    int creates = 0;
    int releases = 0;
    uint64_t tickSeen = 0;
    uint64_t previousSeen = 0;
    // Starts at -1, which no test puts in a side-chain buffer, so a plug-in that saw no buffer
    // differs from one that saw a cleared buffer (0).
    float sideChainSeen = -1;
    // Borrowed from the host in Create. It must not be read once the DSP that owns it has been
    // released.
    VorlaAudioEffectState* state = nullptr;
    std::vector<std::string> calls;
};
// Global because the plug-in callbacks are bare function pointers with no place for a test's own
// data.
PluginLog s_Log;

int Create(VorlaAudioEffectState* state)
{
    ++s_Log.creates;
    s_Log.state = state;
    return 0;
}
int Release(VorlaAudioEffectState*)
{
    ++s_Log.releases;
    return 0;
}
// Notes the ticks and the first side-chain sample at the moment of the call, because the host
// changes them again afterwards. It halves the input even when it is about to report failure, and
// sizes the loop by the input channels: 64 frames of 2 channels are 128 samples.
int Process(VorlaAudioEffectState* state, float* in, float* out, unsigned int length, int inchannels, int)
{
    s_Log.tickSeen = state->currdsptick;
    s_Log.previousSeen = state->prevdsptick;
    if (state->sidechainbuffer != nullptr)
        s_Log.sideChainSeen = state->sidechainbuffer[0];
    for (unsigned int i = 0; i < length * static_cast<unsigned int>(inchannels); ++i)
        out[i] = in[i] * 0.5f;
    return s_Log.processResult;
}
// Parameter 0 is the one that gets refused. The call is logged before the answer, so a refused set
// still shows up in the log.
int SetFloat(VorlaAudioEffectState*, int index, float value)
{
    s_Log.calls.push_back("set " + std::to_string(index) + " " + std::to_string(value));
    return index == 0 ? 1 : 0;
}
// The value depends on the index, so a wrong index shows: parameter 1 reads as 11. The text buffer
// is left untouched.
int GetFloat(VorlaAudioEffectState*, int index, float* value, char*)
{
    *value = 10.0f + index;
    return 0;
}

// Not const, because a test changes an entry to prove that the host holds a copy. The second entry
// has no description, which covers the null case.
VorlaAudioParameterDefinition s_Parameters[2] = {
    {"Gain", "dB", "How loud", -80.0f, 10.0f, 0.0f, 1.0f, 1.0f},
    {"Width", "%", nullptr, 0.0f, 100.0f, 50.0f, 1.0f, 1.0f},
};

// Starts from an all-zero record, so the callbacks not set here (reset, setposition,
// getfloatbuffer) stay null and stand for a plug-in that does not offer them. The parameter table
// is shared, not copied, so a change to it reaches all definitions built here.
VorlaAudioEffectDefinition MakeDefinition(const char* name, uint64_t flags = 0)
{
    VorlaAudioEffectDefinition d = {};
    d.structsize = sizeof(VorlaAudioEffectDefinition);
    d.paramstructsize = sizeof(VorlaAudioParameterDefinition);
    d.apiversion = kVorlaAudioPluginHostAPIVersion;
    d.flags = flags;
    // Plug-in names need no terminator when they fill all 32 characters.
    std::memcpy(d.name, name, std::min(std::strlen(name), sizeof(d.name)));
    d.create = &Create;
    d.release = &Release;
    d.process = &Process;
    d.setfloatparameter = &SetFloat;
    d.getfloatparameter = &GetFloat;
    d.numparameters = 2;
    d.paramdefs = s_Parameters;
    return d;
}

// The least a callback needs to do its work: it gets from the instance to the DSP, and from the
// DSP's user data to the plug-in state. This lets a test call a callback without running the
// mixer.
FMOD_DSP_STATE StateOf(FMOD::DSP* dsp)
{
    FMOD_DSP_STATE state = {};
    state.instance = dsp;
    return state;
}

// Gives a test an empty log and restores the master tick record afterwards, since tests write
// ticks and flags straight into that global.
class AudioEffectInternal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        s_Log = PluginLog();
        m_SavedMaster = g_AudioMasterDSPInternal;
    }
    void TearDown() override { g_AudioMasterDSPInternal = m_SavedMaster; }
    AudioMasterDSPInternal m_SavedMaster;
};
} // namespace

TEST_F(AudioEffectInternal, DescriptionCopiesTheDefinitionAndItsParameters)
{
    // The name has 33 characters, one more than the field. The first 32 are copied without a
    // terminator, and the FMOD description, which needs one, is expected to keep 31: the text up
    // to "All".
    VorlaAudioEffectDefinition source = MakeDefinition("EchoOfAVeryLongNameThatFillsAll32");
    AudioEffectInternalDefinition definition(&source, false);
    // The plug-in's own table may go; the description keeps its copy.
    VorlaAudioParameterDefinition saved = s_Parameters[0];
    // Changed only after the definition was built; the minimum checked below must still be -80,
    // not 999.
    s_Parameters[0].min = 999;
    const AudioEffectInternalDescription& d = *definition.m_Description.Get();
    // One reference: the definition's own. A created DSP adds another.
    EXPECT_EQ(1, d.m_RefCount);
    EXPECT_EQ(std::string("EchoOfAVeryLongNameThatFillsAll"), d.m_Description.name);
    ASSERT_EQ(2, d.m_Description.numparameters);
    EXPECT_EQ(d.m_ParameterDefinitions, d.m_Definition.paramdefs);
    EXPECT_NE(s_Parameters, d.m_Definition.paramdefs);
    EXPECT_FLOAT_EQ(-80.0f, d.m_Description.paramdesc[0].min);
    EXPECT_FLOAT_EQ(10.0f, d.m_Description.paramdesc[0].max);
    EXPECT_FLOAT_EQ(50.0f, d.m_Description.paramdesc[1].defaultval);
    EXPECT_STREQ("Gain", d.m_Description.paramdesc[0].name);
    EXPECT_STREQ("dB", d.m_Description.paramdesc[0].label);
    EXPECT_STREQ("How loud", d.m_Description.paramdesc[0].description);
    // Different addresses with equal text show that the description string was copied too, not
    // just the pointer to it.
    EXPECT_NE(s_Parameters[0].description, d.m_Description.paramdesc[0].description);
    EXPECT_EQ(nullptr, d.m_Description.paramdesc[1].description);
    EXPECT_EQ(&VorlaAudioEffect_InternalReadCallback, d.m_Description.read);
    EXPECT_EQ(&VorlaAudioEffect_InternalGetFloatParameterCallback, d.m_Description.getparameter);
    // The table is shared with the other tests, so the old entry goes back.
    s_Parameters[0] = saved;
}

TEST_F(AudioEffectInternal, CreatedEffectCarriesTheHostStateAndOutlivesItsDefinition)
{
    Kit kit;
    // In order: tick, flags, sample rate, block length. The four values differ, so a mix-up would
    // show in the state. Bit 0x80 is there to be filtered out before the plug-in sees the flags.
    g_AudioMasterDSPInternal = {4096, kAudioMasterDSPUpdated | kAudioMasterDSPPlayerPaused | 0x80, 48000, 1024};
    int effectData = 0;
    // Only the address matters in this test, as no block is processed.
    float sideChain[16] = {};
    int ambisonic = 0;
    VorlaAudioEffectDefinition source = MakeDefinition("Duck", kVorlaAudioEffectDefinitionFlagIsSideChainTarget);
    // On the heap so that it can be deleted while the DSP is still alive.
    auto* definition = new AudioEffectInternalDefinition(&source, false);
    FMOD::DSP* dsp = definition->CreateDSP(kit.system, &effectData, sideChain, &ambisonic);
    ASSERT_NE(nullptr, dsp);
    ASSERT_EQ(1, s_Log.creates);
    const VorlaAudioEffectState& state = *s_Log.state;
    // With 8-byte pointers: two 32-bit fields (8), two ticks (24), two pointers (40), flags with 4
    // bytes of padding (48), two pointers (64), two 32-bit fields (72) and one last pointer make
    // 80.
    EXPECT_EQ(80u, state.structsize);
    EXPECT_EQ(48000u, state.samplerate);
    EXPECT_EQ(1024u, state.dspbuffersize);
    EXPECT_EQ(4096u, state.currdsptick);
    EXPECT_EQ(0x10400u, state.hostapiversion);
    EXPECT_EQ(&g_AudioMasterDSPInternal, state.internal);
    EXPECT_EQ(&effectData, state.effectdata);
    EXPECT_EQ(sideChain, state.sidechainbuffer);
    EXPECT_EQ(&ambisonic, state.ambisonicdata);
    // Bits 0 and 1 from the host, bit 3 for a side-chain target; no others.
    EXPECT_EQ(0x0Bu, state.flags);
    EXPECT_EQ(nullptr, state.spatializerdata);
    // One reference for the definition and one for the living DSP.
    EXPECT_EQ(2, definition->m_Description->m_RefCount);

    // Parameters reach the plug-in; its non-zero answer is the kit's unsupported.
    EXPECT_EQ(FMOD_OK, dsp->setParameter(1, 0.25f));
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, dsp->setParameter(0, 1.0f));
    float value = 0;
    char text[16] = {};
    EXPECT_EQ(FMOD_OK, dsp->getParameter(1, &value, text, sizeof(text)));
    EXPECT_FLOAT_EQ(11.0f, value);
    // Two calls: the refused set of parameter 0 was also delivered.
    ASSERT_EQ(2u, s_Log.calls.size());
    EXPECT_EQ("set 1 0.250000", s_Log.calls[0]);
    // No reset or set-position callbacks: success.
    FMOD_DSP_STATE kitState = StateOf(dsp);
    EXPECT_EQ(FMOD_OK, VorlaAudioEffect_InternalResetCallback(&kitState));
    EXPECT_EQ(FMOD_OK, VorlaAudioEffect_InternalSetPositionCallback(&kitState, 7));

    // The DSP's own reference keeps the description, with its callbacks and parameter table, alive
    // past the definition. The plug-in's release must therefore wait for the DSP's, and then run
    // once.
    delete definition;
    EXPECT_EQ(0, s_Log.releases);
    ASSERT_EQ(FMOD_OK, dsp->release());
    EXPECT_EQ(1, s_Log.releases);
}

// Two blocks are pushed through the read callback by hand, the first with a plug-in that reports
// failure. The tick is set in the global record before a block, and the callback passes it on to
// the state.
TEST_F(AudioEffectInternal, FailingProcessIsUnsupportedAndStillMovesTheTick)
{
    Kit kit;
    VorlaAudioEffectDefinition source = MakeDefinition("Broken");
    AudioEffectInternalDefinition definition(&source, false);
    FMOD::DSP* dsp = definition.CreateDSP(kit.system, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, dsp);
    FMOD_DSP_STATE kitState = StateOf(dsp);
    std::vector<float> in(64 * 2, 1.0f), out(64 * 2, 0.0f);
    s_Log.processResult = 1;
    g_AudioMasterDSPInternal.currentTick = 1000;
    EXPECT_EQ(FMOD_ERR_UNSUPPORTED, VorlaAudioEffect_InternalReadCallback(&kitState, in.data(), out.data(), 64, 2, 2));
    EXPECT_EQ(1000u, s_Log.tickSeen);
    // The previous tick moves on despite the failure. Otherwise the next block would look like one
    // after a gap, and a side-chain buffer would be cleared too early.
    EXPECT_EQ(1000u, s_Log.state->prevdsptick);
    g_AudioMasterDSPInternal.currentTick = 1064;
    s_Log.processResult = 0;
    EXPECT_EQ(FMOD_OK, VorlaAudioEffect_InternalReadCallback(&kitState, in.data(), out.data(), 64, 2, 2));
    // At tick 1064 the plug-in still sees 1000 as the previous tick, 64 frames back; only after
    // the call does it become 1064.
    EXPECT_EQ(1000u, s_Log.previousSeen);
    EXPECT_EQ(1064u, s_Log.state->prevdsptick);
    EXPECT_FLOAT_EQ(0.5f, out[3]);

    // Without the state record: invalid handle, the plug-in is not called.
    dsp->setUserData(nullptr);
    // Zeroed so that a call to the plug-in would show, as it would write 1064 here.
    s_Log.tickSeen = 0;
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, VorlaAudioEffect_InternalReadCallback(&kitState, in.data(), out.data(), 64, 2, 2));
    EXPECT_EQ(0u, s_Log.tickSeen);
    // No DSP at all, one step earlier in the lookup than a DSP without user data; the answer is
    // the same.
    FMOD_DSP_STATE none = {};
    EXPECT_EQ(FMOD_ERR_INVALID_HANDLE, VorlaAudioEffect_InternalResetCallback(&none));
    // The state goes back before the release, so that the DSP is complete again when it is torn
    // down.
    dsp->setUserData(s_Log.state);
    EXPECT_EQ(FMOD_OK, dsp->release());
}

// The side-chain buffer is cleared before processing after a gap, so the
// plug-in never sees stale samples, and after processing otherwise.
TEST_F(AudioEffectInternal, SideChainBufferIsClearedAroundProcessing)
{
    Kit kit;
    float sideChain[64 * 2];
    VorlaAudioEffectDefinition source = MakeDefinition("Duck", kVorlaAudioEffectDefinitionFlagIsSideChainTarget);
    AudioEffectInternalDefinition definition(&source, false);
    FMOD::DSP* dsp = definition.CreateDSP(kit.system, nullptr, sideChain, nullptr);
    ASSERT_NE(nullptr, dsp);
    FMOD_DSP_STATE kitState = StateOf(dsp);
    std::vector<float> in(64 * 2, 1.0f), out(64 * 2, 0.0f);
    struct Case
    {
        uint64_t tick;
        float seen;
        float after;
    };
    // One block since the previous process: the plug-in reads the samples,
    // cleared after. A longer gap: cleared first.
    const Case cases[] = {{64, 7.0f, 0.0f}, {128, 7.0f, 0.0f}, {400, 0.0f, 0.0f}};
    for (const Case& c : cases)
    {
        // Refilled for each case, since the callback leaves the buffer cleared.
        std::fill(std::begin(sideChain), std::end(sideChain), 7.0f);
        g_AudioMasterDSPInternal.currentTick = c.tick;
        EXPECT_EQ(FMOD_OK, VorlaAudioEffect_InternalReadCallback(&kitState, in.data(), out.data(), 64, 2, 2));
        EXPECT_FLOAT_EQ(c.seen, s_Log.sideChainSeen) << c.tick;
        // Sample 127 is the last of 64 * 2, so a clear that forgot the channel count would be
        // caught.
        EXPECT_FLOAT_EQ(c.after, sideChain[127]) << c.tick;
    }
    dsp->release();
}

TEST_F(AudioEffectInternal, SpatializerGetsIdentityMatricesHandedOut)
{
    Kit kit;
    VorlaAudioEffectDefinition source = MakeDefinition("Space", kVorlaAudioEffectDefinitionFlagIsSpatializer);
    AudioEffectInternalDefinition definition(&source, false);
    VorlaAudioSpatializerData* data = nullptr;
    // The last argument receives the address of the state's own spatializer data, not a copy, so a
    // caller can write matrices that the plug-in will read.
    FMOD::DSP* dsp = definition.CreateDSP(kit.system, nullptr, nullptr, nullptr, &data);
    ASSERT_NE(nullptr, dsp);
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(data, s_Log.state->spatializerdata);
    for (int i = 0; i < 16; ++i)
    {
        // Indices 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix, which reads the same in row
        // or column order.
        EXPECT_FLOAT_EQ(i % 5 == 0 ? 1.0f : 0.0f, data->listenermatrix[i]);
        EXPECT_FLOAT_EQ(i % 5 == 0 ? 1.0f : 0.0f, data->sourcematrix[i]);
    }
    dsp->release();
}

TEST_F(AudioEffectInternal, FailedCreateGivesNullAndDropsTheReference)
{
    Kit kit;
    VorlaAudioEffectDefinition source = MakeDefinition("Refuses");
    // A lambda without captures converts to the plain function pointer the record holds. Any
    // answer but 0 is a refusal; FMOD then fails createDSP.
    source.create = [](VorlaAudioEffectState*) { return 3; };
    AudioEffectInternalDefinition definition(&source, false);
    LogCapture log;
    EXPECT_EQ(nullptr, definition.CreateDSP(kit.system, nullptr, nullptr, nullptr));
    // Back to the definition's own reference. If the failed path kept the one taken for the DSP,
    // the description would never be freed.
    EXPECT_EQ(1, definition.m_Description->m_RefCount);
    // The kit's refusal is logged as a failed kit call, with the kit's text.
    EXPECT_EQ(1u, log.Count("Error executing system->createDSP(&m_Description->m_Description, &dsp) (" +
                            std::string(FMOD_ErrorString(FMOD_ERR_UNSUPPORTED)) + ")"))
        << log.Text();
}

namespace
{
// Two separate records share the name "Echo", one for each fake plug-in, to show that the name
// decides what counts as the same effect.
VorlaAudioEffectDefinition s_Echo = MakeDefinition("Echo");
VorlaAudioEffectDefinition s_EchoAgain = MakeDefinition("Echo");
VorlaAudioEffectDefinition s_Gain = MakeDefinition("Gain");
VorlaAudioEffectDefinition s_Space = MakeDefinition("Space", kVorlaAudioEffectDefinitionFlagIsSpatializer);
bool s_GainOffered = true;
// Offered only while the gathering test runs: the registry is shared by the process.
bool s_Offered = false;
// Index of the first fake plug-in in the registry, or -1 while they are not registered.
int s_FirstPlugin = -1;

// The list is static because the caller reads it after the return. It is refilled on each call:
// without Gain it holds Echo and Space, the count is 2 and the third slot is not to be read.
int FirstPluginEffects(VorlaAudioEffectDefinition*** definitions)
{
    static VorlaAudioEffectDefinition* list[3];
    int count = 0;
    list[count++] = &s_Echo;
    if (s_GainOffered)
        list[count++] = &s_Gain;
    list[count++] = &s_Space;
    *definitions = list;
    return s_Offered ? count : 0;
}
int SecondPluginEffects(VorlaAudioEffectDefinition*** definitions)
{
    static VorlaAudioEffectDefinition* list[] = {&s_EchoAgain};
    *definitions = list;
    return s_Offered ? 1 : 0;
}

// Registers once per process, so a repeated run of the test does not add the plug-ins a second
// time.
void RegisterTestPlugins()
{
    if (s_FirstPlugin >= 0)
        return;
    VorlaPluginRegistry& registry = VorlaPluginRegistry::Get();
    s_FirstPlugin = static_cast<int>(registry.GetPluginCount());
    registry.Register({"EffectsA", &FirstPluginEffects, nullptr, false, nullptr, nullptr});
    registry.Register({"EffectsB", &SecondPluginEffects, nullptr, false, nullptr, nullptr});
}

std::vector<std::string> Names(AudioEffectInternalDefinition** list, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(list[i]->m_Description->m_Description.name);
    return names;
}
} // namespace

TEST_F(AudioEffectInternal, GatheringKeepsOneDefinitionPerNameAndDropsVanishedOnes)
{
    RegisterTestPlugins();
    dynamic_array<AudioEffectInternalDefinition*> known(kMemAudio);
    s_GainOffered = true;
    s_Offered = true;
    int count = 0;
    // Four effects are offered but three are kept, as the second plug-in's "Echo" matches a known
    // name.
    AudioEffectInternalDefinition** list = GatherAudioEffectDefinitions(known, &count);
    ASSERT_EQ(3, count);
    EXPECT_EQ((std::vector<std::string>{"Echo", "Gain", "Space"}), Names(list, count));
    AudioEffectInternalDefinition* echo = list[0];

    // The same array is passed again: gathering compares what is offered now with what the array
    // already holds. Removing entry 1 of Echo, Gain, Space moves Space into its place.
    s_GainOffered = false;
    list = GatherAudioEffectDefinitions(known, &count);
    ASSERT_EQ(2, count);
    // The last moved into the removed one's place; the survivor is the same object.
    EXPECT_EQ((std::vector<std::string>{"Echo", "Space"}), Names(list, count));
    EXPECT_EQ(echo, list[0]);
    EXPECT_TRUE(list[0]->m_StillRegistered && list[1]->m_StillRegistered);

    dynamic_array<AudioEffectInternalDefinition*> spatializers(kMemAudio);
    // The result borrows its pointers from the known list, so only that list is destroyed below.
    AppendAudioDefinitionsWithFlags(known, kVorlaAudioEffectDefinitionFlagIsSpatializer, spatializers);
    ASSERT_EQ(1u, spatializers.size());
    EXPECT_EQ(list[1], spatializers[0]);

    // From here on, other code in the process that gathers effects finds nothing from the fake
    // plug-ins.
    s_Offered = false;
    DestroyAudioEffectDefinitions(known);
    EXPECT_TRUE(known.empty());
}

// The plug-in records are an ABI: every field's offset and each record's
// size against ctypes' layout of the same fields, in the documented order.
TEST(AudioPluginRecords, FieldOffsetsMatchTheCLayoutOfTheDocumentedOrder)
{
    std::string ours;
    // One line of text per entry, such as "VorlaAudioEffectState.flags 40". The format must match
    // the script's print format byte for byte, as the two texts are compared whole.
    auto field = [&ours](const char* name, size_t offset) { ours += std::string(name) + " " + std::to_string(offset) + "\n"; };
// The macro turns the record and member into both the printed name and the offsetof arguments, so
// the two cannot drift apart. The order of the lines below must follow the script's.
#define VORLA_FIELD(record, member) field(#record "." #member, offsetof(record, member))
    VORLA_FIELD(VorlaAudioParameterDefinition, name);
    VORLA_FIELD(VorlaAudioParameterDefinition, unit);
    VORLA_FIELD(VorlaAudioParameterDefinition, description);
    VORLA_FIELD(VorlaAudioParameterDefinition, min);
    VORLA_FIELD(VorlaAudioParameterDefinition, max);
    VORLA_FIELD(VorlaAudioParameterDefinition, defaultval);
    VORLA_FIELD(VorlaAudioParameterDefinition, displayscale);
    VORLA_FIELD(VorlaAudioParameterDefinition, displayexponent);
    // With 8-byte pointers the five floats end at byte 60, and the size is rounded up to 64 for
    // the pointer's alignment. A record's size needs its own line because such padding shows in no
    // offset.
    field("VorlaAudioParameterDefinition", sizeof(VorlaAudioParameterDefinition));
    VORLA_FIELD(VorlaAudioEffectDefinition, structsize);
    VORLA_FIELD(VorlaAudioEffectDefinition, paramstructsize);
    VORLA_FIELD(VorlaAudioEffectDefinition, apiversion);
    VORLA_FIELD(VorlaAudioEffectDefinition, pluginversion);
    VORLA_FIELD(VorlaAudioEffectDefinition, channels);
    VORLA_FIELD(VorlaAudioEffectDefinition, numparameters);
    VORLA_FIELD(VorlaAudioEffectDefinition, flags);
    VORLA_FIELD(VorlaAudioEffectDefinition, name);
    VORLA_FIELD(VorlaAudioEffectDefinition, create);
    VORLA_FIELD(VorlaAudioEffectDefinition, release);
    VORLA_FIELD(VorlaAudioEffectDefinition, reset);
    VORLA_FIELD(VorlaAudioEffectDefinition, process);
    VORLA_FIELD(VorlaAudioEffectDefinition, setposition);
    VORLA_FIELD(VorlaAudioEffectDefinition, paramdefs);
    VORLA_FIELD(VorlaAudioEffectDefinition, setfloatparameter);
    VORLA_FIELD(VorlaAudioEffectDefinition, getfloatparameter);
    VORLA_FIELD(VorlaAudioEffectDefinition, getfloatbuffer);
    // 24 bytes of 32-bit fields, 8 of flags and 32 of name put the first pointer at 64; nine
    // pointers bring the size to 136.
    field("VorlaAudioEffectDefinition", sizeof(VorlaAudioEffectDefinition));
    VORLA_FIELD(VorlaAudioEffectState, structsize);
    VORLA_FIELD(VorlaAudioEffectState, samplerate);
    VORLA_FIELD(VorlaAudioEffectState, currdsptick);
    VORLA_FIELD(VorlaAudioEffectState, prevdsptick);
    VORLA_FIELD(VorlaAudioEffectState, sidechainbuffer);
    VORLA_FIELD(VorlaAudioEffectState, effectdata);
    VORLA_FIELD(VorlaAudioEffectState, flags);
    VORLA_FIELD(VorlaAudioEffectState, internal);
    VORLA_FIELD(VorlaAudioEffectState, spatializerdata);
    VORLA_FIELD(VorlaAudioEffectState, dspbuffersize);
    VORLA_FIELD(VorlaAudioEffectState, hostapiversion);
    VORLA_FIELD(VorlaAudioEffectState, ambisonicdata);
    field("VorlaAudioEffectState", sizeof(VorlaAudioEffectState));
    VORLA_FIELD(VorlaAudioSpatializerData, listenermatrix);
    VORLA_FIELD(VorlaAudioSpatializerData, sourcematrix);
    VORLA_FIELD(VorlaAudioSpatializerData, spatialblend);
    VORLA_FIELD(VorlaAudioSpatializerData, reverbzonemix);
    VORLA_FIELD(VorlaAudioSpatializerData, spread);
    VORLA_FIELD(VorlaAudioSpatializerData, stereopan);
    VORLA_FIELD(VorlaAudioSpatializerData, distanceattenuationcallback);
    field("VorlaAudioSpatializerData", sizeof(VorlaAudioSpatializerData));
    VORLA_FIELD(AudioMasterDSPInternal, currentTick);
    VORLA_FIELD(AudioMasterDSPInternal, flags);
    VORLA_FIELD(AudioMasterDSPInternal, sampleRate);
    VORLA_FIELD(AudioMasterDSPInternal, blockLength);
    // The fields take 20 bytes, and the 64-bit tick rounds the record up to 24.
    field("AudioMasterDSPInternal", sizeof(AudioMasterDSPInternal));
#undef VORLA_FIELD

    // ctypes applies the C layout rules of the platform its Python runs on, so the interpreter
    // needs the same pointer size as the test. A new field in a record has to be added both here
    // and in the list above.
    const std::string script = R"(
from ctypes import *
P = c_void_p
records = [
    ('VorlaAudioParameterDefinition', [('name', c_char * 16), ('unit', c_char * 16), ('description', P),
        ('min', c_float), ('max', c_float), ('defaultval', c_float), ('displayscale', c_float),
        ('displayexponent', c_float)]),
    ('VorlaAudioEffectDefinition', [(n, c_uint32) for n in
        ('structsize', 'paramstructsize', 'apiversion', 'pluginversion', 'channels', 'numparameters')] +
        [('flags', c_uint64), ('name', c_char * 32)] +
        [(n, P) for n in ('create', 'release', 'reset', 'process', 'setposition', 'paramdefs',
                          'setfloatparameter', 'getfloatparameter', 'getfloatbuffer')]),
    ('VorlaAudioEffectState', [('structsize', c_uint32), ('samplerate', c_uint32), ('currdsptick', c_uint64),
        ('prevdsptick', c_uint64), ('sidechainbuffer', P), ('effectdata', P), ('flags', c_uint32),
        ('internal', P), ('spatializerdata', P), ('dspbuffersize', c_uint32), ('hostapiversion', c_uint32),
        ('ambisonicdata', P)]),
    ('VorlaAudioSpatializerData', [('listenermatrix', c_float * 16), ('sourcematrix', c_float * 16),
        ('spatialblend', c_float), ('reverbzonemix', c_float), ('spread', c_float), ('stereopan', c_float),
        ('distanceattenuationcallback', P)]),
    ('AudioMasterDSPInternal', [('currentTick', c_uint64), ('flags', c_uint32), ('sampleRate', c_int32),
        ('blockLength', c_uint32)]),
]
out = ''
for name, fields in records:
    record = type(name, (Structure,), {'_fields_': fields})
    for field, _ in fields:
        out += '%s.%s %d\n' % (name, field, getattr(record, field).offset)
    out += '%s %d\n' % (name, sizeof(record))
print(out, end='')
)";
    int status = 0;
    // The quoted heredoc marker keeps the shell from expanding anything in the script. The script
    // ends in a newline, so the closing marker stands on its own line, as the shell requires.
    const std::string expected = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " - <<'PYTHON'\n" + script + "PYTHON\n", &status);
    // Checked first, so that a failing interpreter is reported as such and not as a layout
    // difference.
    ASSERT_EQ(0, status);
    EXPECT_EQ(expected, ours);
}
