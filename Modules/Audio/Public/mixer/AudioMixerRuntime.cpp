/*
 * Turns a mixer constant into a live graph of FMOD channel groups and DSPs, feeds it parameter
 * values on each update and processes its audio in callbacks. Creation allocates the run-time
 * record, wires the graph and runs a first update. Updates blend snapshot values into
 * currentValues, let exposed values override them, and pass what changed on to the kit. Volumes
 * and mix levels reach the callbacks through the group and effect records, whose addresses the
 * DSPs hold as effect data. Those arrays must therefore stay in place until destruction has
 * released the DSPs.
 */
#include "Modules/Audio/Public/mixer/AudioMixerRuntime.h"

#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/mixer/AudioMixerFastMath.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/jorvel/memory/Allocator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace audio
{
namespace mixer
{
namespace
{
const char* const kSourceFile = "Modules/Audio/Public/mixer/audiomixerruntime";
// Marks "no value yet" in two arrays: in previousValues it makes the first update see each finite
// value as changed, in exposedValues it means that the blended value stands.
constexpr float kMinusInfinity = -std::numeric_limits<float>::infinity();
// Set in an effect's state while its group is muted.
constexpr uint32_t kEffectStateFlagMuted = 1 << 2;
// When setParameter answers with this code the update passes over it without a log line; its other
// failures are still printed.
constexpr FMOD_RESULT kInvalidFloat = static_cast<FMOD_RESULT>(35);
constexpr float kLog10Of2 = 0.30103f;
constexpr float kLog2Of10 = 3.3219281f;

// Kit failures inside the runtime go to the console, and the step goes on.
FMOD_RESULT Check(FMOD_RESULT result, int line)
{
    if (result != FMOD_OK)
        printf_console("FMOD error in %s line %d: code=%s (%d)\n", kSourceFile, line, FMOD_ErrorString(result),
                       static_cast<int>(result));
    return result;
}
// Has to be a macro so that __LINE__ expands at the failing call and not inside Check. The result
// comes back unchanged, so a caller can log and branch in one step.
#define MIXER_CHECK(call) Check((call), __LINE__)

// The zero fill is something creation relies on: pointers in the records start null, flags clear,
// send levels and countdowns at 0. No constructor runs, so T must be a type for which zero bytes
// are a valid start.
template<class T>
T* AllocateZeroed(jorvel::memory::Allocator& allocator, size_t count)
{
    // A null result therefore means either "nothing asked for" or "out of memory"; callers tell
    // the two apart by the count.
    if (count == 0)
        return nullptr;
    void* block = allocator.Allocate(sizeof(T) * count, alignof(T) < 16 ? 16 : alignof(T));
    if (block != nullptr)
        std::memset(block, 0, sizeof(T) * count);
    return static_cast<T*>(block);
}

// Takes the pointer by reference and nulls it, so a half-filled record can be released and a
// second call does nothing.
template<class T>
void Free(jorvel::memory::Allocator& allocator, T*& pointer)
{
    if (pointer != nullptr)
        allocator.Deallocate(pointer);
    pointer = nullptr;
}

// An internal effect definition in the plug-in format; the instance's state
// is handed in as its effect data (or made by a create callback).
struct InternalEffect
{
    const char* name;
    uint64_t flags;
    VorlaAudioEffect_ProcessCallback process;
    VorlaAudioEffect_CreateCallback create = nullptr;
    VorlaAudioEffect_ReleaseCallback release = nullptr;
    VorlaAudioEffect_SetFloatParameterCallback setParameter = nullptr;
    VorlaAudioEffect_GetFloatBufferCallback getFloatBuffer = nullptr;
    const VorlaAudioParameterDefinition* parameters = nullptr;
    uint32_t parameterCount = 0;
};

FMOD::DSP* CreateInternalDSP(FMOD::System* system, const InternalEffect& effect, void* effectData, float* sideChain)
{
    VorlaAudioEffectDefinition definition;
    std::memset(&definition, 0, sizeof(definition));
    definition.structsize = sizeof(VorlaAudioEffectDefinition);
    definition.paramstructsize = sizeof(VorlaAudioParameterDefinition);
    definition.apiversion = kVorlaAudioPluginHostAPIVersion;
    definition.numparameters = effect.parameterCount;
    definition.flags = effect.flags;
    // The cleared definition and the limit of one less than the field size together keep the name
    // zero-terminated; a longer name is cut.
    std::strncpy(definition.name, effect.name, sizeof(definition.name) - 1);
    definition.create = effect.create;
    definition.release = effect.release;
    definition.process = effect.process;
    // The table is passed on by pointer, so it needs static lifetime, as kDuckingParameters has.
    definition.paramdefs = const_cast<VorlaAudioParameterDefinition*>(effect.parameters);
    definition.setfloatparameter = effect.setParameter;
    definition.getfloatbuffer = effect.getFloatBuffer;
    // The description outlives the definition: every effect holds it.
    AudioEffectInternalDefinition internal(&definition, true);
    return internal.CreateDSP(system, effectData, sideChain, nullptr);
}

// The state stays owned by the caller and becomes the effect data that the fader callback casts
// back to ChannelGroupData. It must not move or be freed while the DSP exists.
FMOD::DSP* CreateFader(FMOD::System* system, const char* name, ChannelGroupData& state)
{
    return CreateInternalDSP(system, {name, 0, &AudioMixerFaderProcessCallback}, &state, nullptr);
}

// The state record an internal or plug-in effect keeps as its user data.
AudioEffectInternalState* InternalState(FMOD::DSP* dsp)
{
    void* userData = nullptr;
    if (dsp == nullptr || dsp->getUserData(&userData) != FMOD_OK)
        return nullptr;
    return static_cast<AudioEffectInternalState*>(userData);
}

bool IsPluginType(int32_t type)
{
    return type >= kAudioMixerEffectFirstPlugin;
}

bool IsKitType(int32_t type)
{
    return type >= 1 && type < kAudioMixerEffectFirstPlugin;
}

// Kit and plug-in effects may be bypassed by a zero mix, by their group or by their own flag. A
// send is bypassed at zero mix and otherwise keeps running whatever the flags say. Ducking,
// receive and the embedded fader are never bypassed here, since the group's signal or volume
// depends on them.
bool ShouldBypass(const AudioMixerConstant& constant, const EffectConstant& effect, float mix)
{
    const bool mayBypass = effect.type >= 0 || (effect.type == kAudioMixerEffectSend && mix == 0.0f);
    if (!mayBypass)
        return false;
    return mix == 0.0f || constant.Group(effect.groupIndex).bypassEffects != 0 || effect.bypass != 0;
}

void WriteBypass(FMOD::DSP* dsp, bool bypass)
{
    // Reads before writing so that an unchanged state costs no write; if the read fails, the
    // wanted state is written anyway.
    bool current = false;
    if (MIXER_CHECK(dsp->getBypass(&current)) == FMOD_OK && current == bypass)
        return;
    MIXER_CHECK(dsp->setBypass(bypass));
}

// Searches the group's own channels first, then its child groups recursively, and stops at the
// first channel playing. A query that fails counts as nothing playing, so an error here can let a
// mixer go to sleep.
bool AnyChannelPlaying(FMOD::ChannelGroup* group)
{
    if (group == nullptr)
        return false;
    int channels = 0;
    if (group->getNumChannels(&channels) == FMOD_OK)
        for (int i = 0; i < channels; ++i)
        {
            FMOD::Channel* channel = nullptr;
            bool playing = false;
            if (group->getChannel(i, &channel) == FMOD_OK && channel != nullptr &&
                channel->isPlaying(&playing) == FMOD_OK && playing)
                return true;
        }
    int groups = 0;
    if (group->getNumGroups(&groups) == FMOD_OK)
        for (int i = 0; i < groups; ++i)
        {
            FMOD::ChannelGroup* child = nullptr;
            if (group->getGroup(i, &child) == FMOD_OK && AnyChannelPlaying(child))
                return true;
        }
    return false;
}

// A value the constant points at only when it is inside the parameter space.
bool ValidParameter(const AudioMixerConstant& constant, int64_t index)
{
    // The wide signed index serves both kinds of field: a signed -1 fails the first test, and an
    // unsigned 0xFFFFFFFF stays 4294967295 and fails the second.
    return index >= 0 && index < static_cast<int64_t>(constant.parameterCount);
}

// The hold of a meter: a new high restarts the counter, else the hold
// decays once the counter has run out.
void Hold(float value, float& hold, int32_t& counter, const ChannelGroupData& state)
{
    if (value > hold)
    {
        // A value equal to the hold does not restart it; it has to be exceeded.
        hold = value;
        counter = state.holdLength;
        return;
    }
    // Tested before the decrement, so a counter loaded with 96000 holds for 96000 further frames
    // before the decay begins.
    const bool expired = counter <= 0;
    --counter;
    if (expired)
        hold = hold * state.holdDecay + 1e-16f;
}
} // namespace

const char* AudioMixerConstant::PackedName(const char* names, uint32_t count, uint32_t index)
{
    if (index >= count)
        return nullptr;
    // Entries have no index table, so each lookup walks the names before it. In "Music", "SFX"
    // entry 1 lies 6 bytes in: five letters and the terminator. An empty name still takes one byte
    // and counts as an entry.
    for (uint32_t i = 0; i < index; ++i)
        names += std::strlen(names) + 1;
    return names;
}

const char* AudioMixerConstant::GroupName(uint32_t i) const
{
    return PackedName(At<char>(groupNamesOffset), groupCount, i);
}

const char* AudioMixerConstant::EffectName(uint32_t i) const
{
    return PackedName(At<char>(effectNamesOffset), effectNameCount, i);
}

// The row order is the parameter index: the set callback stores a value by that index and the
// process callback reads it through the kDucking constants, so rows and constants have to be
// changed together.
const VorlaAudioParameterDefinition kDuckingParameters[kDuckingParameterCount] = {
    {"Threshold", "dB", "Sidechain threshold above which ducking is applied", -80.0f, 0.0f, -10.0f, 1.0f, 1.0f},
    {"Ratio", "%", "Ducking ratio", 0.2f, 10.0f, 2.0f, 1.0f, 1.0f},
    {"Attack Time", "s", "Attack time for sidechain level detector", 0.0f, 10.0f, 0.1f, 1.0f, 3.0f},
    {"Release Time", "s", "Release time for sidechain level detector", 0.0f, 10.0f, 0.3f, 1.0f, 3.0f},
    {"Make-up Gain", "dB", "Make-up gain", -80.0f, 40.0f, 0.0f, 1.0f, 1.0f},
    {"Knee", "dB", "Sharpness of compression curve knee", 0.0f, 50.0f, 10.0f, 1.0f, 1.0f},
    {"Sidechain Mix", "%",
     "Sidechain/source mix. If set to 100% the compressor detects level entirely from sidechain signal.", 0.0f, 1.0f,
     1.0f, 100.0f, 1.0f},
};

// Derives the per-frame meter constants from the sample rate. Needed before a fader meters or
// detects suspension: with the zeros left by allocation the smoothed levels would hardly move.
void SetupChannelGroupData(ChannelGroupData& state, float sampleRate)
{
    // Covers 99% of a step in 0.3 s, which is 14400 frames at 48000 Hz.
    state.smoothing = AudioMeasurement_GetTimeConstant(0.99f, 0.3f * sampleRate);
    // A retention factor, not a coefficient: a peak falls to a tenth in 1.7 s, or 81600 frames at
    // 48000 Hz.
    state.peakRelease = 1.0f - AudioMeasurement_GetTimeConstant(0.9f, 1.7f * sampleRate);
    // Applied once per frame after the hold has expired, this brings a held value down to roughly
    // a third in one second.
    state.holdDecay = FastExp2(3.322996f * (-0.5f / sampleRate));
    // Two seconds in frames, 96000 at 48000 Hz.
    state.holdLength = static_cast<int32_t>(2.0f * sampleRate);
}

// Blends one parameter from a to b along the curve chosen by type. From -80 to 0 at progress 0.25,
// type 0 gives -60, type 1 gives -67.5, type 2 gives -75 and type 3 gives -40. Types 4 and 5
// switch at the start and at the end. Types 0 to 5 arrive at b when progress is 1.
float InterpolateParameter(uint32_t type, float a, float b, float progress)
{
    // Equal ends skip the curve, so a settled value comes back exactly and does not show up as
    // changed through rounding. It also holds for an unknown type, which otherwise yields 0.
    if (a == b)
        return b;
    const float u = std::clamp(progress, 0.0f, 1.0f);
    switch (type)
    {
    case 0:
        return a + progress * (b - a);
    case 1:
        return a + (3.0f * u * u - 2.0f * u * u * u) * (b - a);
    case 2:
        return a + progress * progress * (b - a);
    case 3:
        return a + std::sqrt(progress) * (b - a);
    case 4:
        return progress > 1e-9f ? b : a;
    case 5:
        return progress < 1.0f ? a : b;
    default:
        return 0.0f;
    }
}

// Compares all four words and returns the first match, so of two groups with the same GUID the
// lower index wins; -1 means not found.
int FindGroupIndex(const AudioMixerConstant& constant, const VorlaGUID& guid)
{
    for (uint32_t i = 0; i < constant.groupCount; ++i)
    {
        const uint32_t* words = constant.GroupGUID(i);
        if (words[0] == guid.data[0] && words[1] == guid.data[1] && words[2] == guid.data[2] &&
            words[3] == guid.data[3])
            return static_cast<int>(i);
    }
    return -1;
}

FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory,
                                     const VorlaGUID& guid)
{
    const int index = FindGroupIndex(constant, guid);
    if (index < 0 || static_cast<uint32_t>(index) >= memory.groupCount)
        return nullptr;
    const GroupMemory& group = memory.groups[index];
    // While the group is muted, callers get the mixer's silent group instead, so what they start
    // there is not heard. The answer depends on the moment: it has to be asked for again after a
    // mute change.
    return group.resultingMute ? memory.muteGroup : group.group;
}

void AssignOutputGroup(const AudioMixerConstant&, AudioMixerMemory& memory, FMOD::ChannelGroup* output)
{
    // With no output the master group stays under its present parent, which after creation is the
    // mute group.
    if (output == nullptr || memory.groupCount == 0 || memory.groups[0].group == nullptr)
        return;
    MIXER_CHECK(output->addGroup(memory.groups[0].group));
}

// Applies the bypass rule again to each effect that has a DSP, with the mix level of the last
// update. Needed after a change of bypass flags alone, because an update rewrites the bypass state
// just when a mix level changes.
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory)
{
    for (uint32_t i = 0; i < memory.effectCount; ++i)
    {
        EffectMemory& record = memory.effects[i];
        if (record.dsp != nullptr)
            WriteBypass(record.dsp, ShouldBypass(constant, constant.Effect(i), record.mixLevel));
    }
}

// Records the final mute decision for one group and mirrors it into the state flags of that
// group's effects. Child groups are not touched, so the caller has to work out and set the result
// for each group itself.
void SetResultingMuteState(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t groupIndex,
                           bool mute)
{
    if (groupIndex >= memory.groupCount)
        return;
    memory.groups[groupIndex].resultingMute = mute ? 1 : 0;
    for (uint32_t i = 0; i < memory.effectCount; ++i)
    {
        const EffectConstant& effect = constant.Effect(i);
        // Negative types are the mixer's own effects and do not get the flag.
        if (effect.groupIndex != groupIndex || effect.type < 0)
            continue;
        if (AudioEffectInternalState* state = InternalState(memory.effects[i].dsp))
        {
            if (mute)
                state->state.flags |= kEffectStateFlagMuted;
            else
                state->state.flags &= ~kEffectStateFlagMuted;
        }
    }
}

// Puts the whole mixer to sleep or wakes it by switching the head DSP of the master group, under
// which the other groups hang.
void SetSuspended(AudioMixerMemory& memory, bool suspend)
{
    if (memory.groupCount == 0 || memory.groups[0].group == nullptr)
        return;
    FMOD::DSP* head = nullptr;
    if (MIXER_CHECK(memory.groups[0].group->getDSPHead(&head)) != FMOD_OK || head == nullptr)
        return;
    bool active = false;
    MIXER_CHECK(head->getActive(&active));
    // Reloads the hold on each call that finds the head already running: at 48000 Hz that is 48000
    // frames, so one second without a playing channel must pass before sleep is possible. The call
    // that wakes a sleeping head leaves the countdown alone; the next one loads it.
    if (active && !suspend)
        memory.groups[0].headFaderState.suspendHoldCountdown = memory.outputRate;
    MIXER_CHECK(head->setActive(!suspend));
}

// Resolves a plug-in by name against the definitions registered at the moment of the call; null if
// the type is no plug-in, the name entry is out of range or no definition carries that name.
AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& constant, int32_t type)
{
    if (!IsPluginType(type))
        return nullptr;
    // Type 1002, for example, asks for entry 2 of the packed names.
    const char* name = constant.EffectName(static_cast<uint32_t>(type - kAudioMixerEffectFirstPlugin));
    if (name == nullptr)
        return nullptr;
    int count = 0;
    AudioEffectInternalDefinition** definitions = GetAudioEffectDefinitions(&count);
    for (int i = 0; i < count && definitions != nullptr; ++i)
        if (std::strcmp(definitions[i]->m_Description->m_Definition.name, name) == 0)
            return definitions[i];
    return nullptr;
}

namespace
{
// Frees the arrays but not the record itself, which still holds the allocator and is freed by the
// caller afterwards.
void ReleaseMemoryArrays(AudioMixerMemory& memory)
{
    jorvel::memory::Allocator& allocator = *memory.allocator;
    Free(allocator, memory.groups);
    Free(allocator, memory.effects);
    Free(allocator, memory.sourceValues);
    Free(allocator, memory.currentValues);
    Free(allocator, memory.previousValues);
    Free(allocator, memory.changed);
    Free(allocator, memory.targetValues);
    Free(allocator, memory.exposedValues);
    Free(allocator, memory.sideChainBuffers);
}

void LogEffectNotFound(const char* name)
{
    const core::string message = Format("Audio effect %s could not be found. Check that the project contains the "
                                        "correct native audio plugin libraries and that the importer settings are set "
                                        "up correctly.",
                                        name);
    ErrorString(message.c_str());
}

void LogInstantiationFailed(int kitType)
{
    const core::string message = Format("AudioMixer: Instantiation of DSP effect of type %d failed. The target "
                                        "platform does not seem to support it.\n",
                                        kitType);
    ErrorString(message.c_str());
}

// Makes the DSP for one effect and adds it to its group. Kit and plug-in effects are added inside
// the default branch and return there; the mixer's own effects share the tail. On failure
// record.dsp stays null and the later steps skip the effect, so one bad effect does not stop the
// mixer.
void CreateEffect(const AudioMixerConstant& constant, AudioMixerMemory& memory, FMOD::System* system, uint32_t index)
{
    const EffectConstant& effect = constant.Effect(index);
    EffectMemory& record = memory.effects[index];
    if (effect.groupIndex >= memory.groupCount)
        return;
    GroupMemory& group = memory.groups[effect.groupIndex];
    FMOD::ChannelGroup* channelGroup = group.group;
    int kitType = 1;
    switch (effect.type)
    {
    case kAudioMixerEffectDucking:
    {
        // Ducking gets no effect data from here, because its create callback allocates a state of
        // its own and its destroy callback frees it.
        const InternalEffect ducking{"Duck Volume",
                                     kVorlaAudioEffectDefinitionFlagIsSideChainTarget,
                                     &AudioMixerDuckingProcessCallback,
                                     &AudioMixerDuckingCreateCallback,
                                     &AudioMixerDuckingDestroyCallback,
                                     &AudioMixerDuckingSetParameterCallback,
                                     &AudioMixerDuckingGetFloatBufferCallback,
                                     kDuckingParameters,
                                     kDuckingParameterCount};
        record.dsp = CreateInternalDSP(system, ducking, nullptr, record.sideChainBuffer);
        break;
    }
    case kAudioMixerEffectReceive:
        record.dsp = CreateInternalDSP(
            system, {"Receive", kVorlaAudioEffectDefinitionFlagIsSideChainTarget, &AudioMixerReceiveProcessCallback},
            nullptr, record.sideChainBuffer);
        break;
    case kAudioMixerEffectSend:
    {
        // A send without a target that takes side-chain input is left out, silently.
        const int32_t target = effect.sendTargetEffectIndex;
        if (target < 0 || static_cast<uint32_t>(target) >= memory.effectCount ||
            memory.effects[target].sideChainBuffer == nullptr)
            return;
        // Borrows the target's slice; several sends may share one. The record itself is the effect
        // data, through which the callback sees new mix levels.
        record.sideChainBuffer = memory.effects[target].sideChainBuffer;
        record.dsp = CreateInternalDSP(system, {"Send", 0, &AudioMixerSendProcessCallback}, &record, nullptr);
        break;
    }
    case kAudioMixerEffectEmbeddedFader:
        // The embedded fader takes over the group's volume at its own place in the chain. The flag
        // is moved from the head fader to this one so that the gain is not applied twice, and this
        // has to happen before the head faders are made.
        SetupChannelGroupData(group.embeddedFaderState, static_cast<float>(memory.outputRate));
        group.embeddedFaderState.flags |= kChannelGroupApplyVolume;
        group.headFaderState.flags &= ~kChannelGroupApplyVolume;
        record.dsp = CreateFader(system, "EmbeddedFader", group.embeddedFaderState);
        break;
    default:
        if (IsKitType(effect.type))
        {
            kitType = effect.type;
            if (system->createDSPByType(static_cast<FMOD_DSP_TYPE>(effect.type), &record.dsp) != FMOD_OK ||
                record.dsp == nullptr)
            {
                // Cleared in case the failed call left something in the handle; later code takes a
                // non-null DSP as usable.
                record.dsp = nullptr;
                ErrorString("Could not initialise internal audio effect");
            }
            else
                MIXER_CHECK(channelGroup->addDSP(record.dsp, nullptr));
        }
        else if (IsPluginType(effect.type))
        {
            kitType = 0;
            AudioEffectInternalDefinition* definition = FindAudioEffectDefinition(constant, effect.type);
            if (definition == nullptr)
            {
                const char* name = constant.EffectName(static_cast<uint32_t>(effect.type - kAudioMixerEffectFirstPlugin));
                LogEffectNotFound(name != nullptr ? name : "");
                return;
            }
            record.dsp = definition->CreateDSP(system, nullptr, record.sideChainBuffer, nullptr);
            if (record.dsp == nullptr)
                LogEffectNotFound(definition->m_Description->m_Definition.name);
            else
                MIXER_CHECK(channelGroup->addDSP(record.dsp, nullptr));
        }
        // A type of 0 is neither kit nor plug-in and also arrives here without a DSP; it is logged
        // as type 1. Plug-ins are logged as type 0.
        if (record.dsp == nullptr)
            LogInstantiationFailed(kitType);
        return;
    }
    if (record.dsp == nullptr)
    {
        LogInstantiationFailed(kitType);
        return;
    }
    // Joins the graph bypassed and stays so until creation has wired the dry paths and loaded the
    // start values.
    MIXER_CHECK(record.dsp->setBypass(true));
    MIXER_CHECK(channelGroup->addDSP(record.dsp, nullptr));
}
} // namespace

// Builds everything in a fixed order: arrays, groups, hierarchy, side-chain slices, input units,
// effects, head faders, dry paths, start values, first update. Returns null without a system,
// without groups or when an array cannot be allocated. Failed kit calls are logged and leave that
// part out. The allocator must outlive the result, which keeps its address.
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system,
                                         jorvel::memory::Allocator& allocator, int startSnapshot, bool suspend)
{
    if (system == nullptr)
        return nullptr;
    AudioMixerMemory* memory = AllocateZeroed<AudioMixerMemory>(allocator, 1);
    if (memory == nullptr)
        return nullptr;
    memory->allocator = &allocator;
    memory->groupCount = constant.groupCount;
    memory->effectCount = constant.effectCount;
    memory->parameterCount = constant.parameterCount;
    memory->exposedParameterCount = constant.exposedParameterCount;
    memory->groups = AllocateZeroed<GroupMemory>(allocator, constant.groupCount);
    memory->effects = AllocateZeroed<EffectMemory>(allocator, constant.effectCount);
    memory->sourceValues = AllocateZeroed<float>(allocator, constant.parameterCount);
    memory->currentValues = AllocateZeroed<float>(allocator, constant.parameterCount);
    memory->previousValues = AllocateZeroed<float>(allocator, constant.parameterCount);
    memory->changed = AllocateZeroed<uint8_t>(allocator, constant.parameterCount);
    memory->targetValues = AllocateZeroed<float>(allocator, constant.parameterCount);
    memory->exposedValues = AllocateZeroed<float>(allocator, constant.exposedParameterCount);
    // A null array is an error only when its count is above zero.
    const bool arraysMissing = (constant.groupCount > 0 && memory->groups == nullptr) ||
                               (constant.effectCount > 0 && memory->effects == nullptr) ||
                               (constant.parameterCount > 0 &&
                                (memory->sourceValues == nullptr || memory->currentValues == nullptr ||
                                 memory->previousValues == nullptr || memory->changed == nullptr ||
                                 memory->targetValues == nullptr)) ||
                               (constant.exposedParameterCount > 0 && memory->exposedValues == nullptr);
    // The code below uses group 0 unconditionally, so a constant without groups is refused. No kit
    // object exists yet at this point, so freeing the memory is enough.
    if (arraysMissing || constant.groupCount == 0)
    {
        ReleaseMemoryArrays(*memory);
        allocator.Deallocate(memory);
        return nullptr;
    }

    if (MIXER_CHECK(system->createChannelGroup("MuteGroup", &memory->muteGroup)) == FMOD_OK)
        MIXER_CHECK(memory->muteGroup->setMute(true));

    int rate = 48000, channels = 8;
    if (system->getSoftwareFormat(&rate, nullptr, &channels, nullptr, nullptr, nullptr) != FMOD_OK)
    {
        // Both are set again because a failed call may have written one of them.
        rate = 48000;
        channels = 8;
    }
    if (channels <= 0)
        channels = 8;
    unsigned int blockLength = 0;
    MIXER_CHECK(system->getDSPBufferSize(&blockLength, nullptr));
    memory->outputRate = rate;
    memory->outputChannels = channels;
    memory->blockLength = blockLength;

    for (uint32_t i = 0; i < constant.groupCount; ++i)
    {
        GroupMemory& group = memory->groups[i];
        group.headFaderState.flags |= kChannelGroupApplyVolume;
        // Just the master meters and can detect suspension, so it alone needs the level constants
        // here; an embedded fader gets its own when it is made.
        if (i == 0)
        {
            SetupChannelGroupData(group.headFaderState, static_cast<float>(rate));
            group.headFaderState.flags |= kChannelGroupMetering;
        }
        const char* name = constant.GroupName(i);
        MIXER_CHECK(system->createChannelGroup(name != nullptr ? name : "", &group.group));
    }
    // Keeps the mixer silent until AssignOutputGroup moves the master group under a real output.
    if (memory->muteGroup != nullptr && memory->groups[0].group != nullptr)
        MIXER_CHECK(memory->muteGroup->addGroup(memory->groups[0].group));
    // Runs after the groups exist, so a parent may have a higher index than its child. A group
    // with an invalid parent is left where the kit put it.
    for (uint32_t i = 1; i < constant.groupCount; ++i)
    {
        const int32_t parent = constant.Group(i).parentIndex;
        if (parent < 0 || static_cast<uint32_t>(parent) >= constant.groupCount || memory->groups[i].group == nullptr ||
            memory->groups[parent].group == nullptr)
            continue;
        MIXER_CHECK(memory->groups[parent].group->addGroup(memory->groups[i].group));
    }

    // Side-chain slices, never more than the constant counted.
    const size_t slice = static_cast<size_t>(blockLength) * static_cast<size_t>(channels);
    memory->sideChainBufferCount = constant.numSideChainBuffers;
    // Each slice holds one block of interleaved samples: 1024 frames of 2 channels make 2048
    // floats. The callbacks index it by frames times input channels, which must not exceed that.
    // If the allocation fails or the block length is unknown, the mixer is still built, but its
    // sends are left out.
    memory->sideChainBuffers = AllocateZeroed<float>(allocator, slice * constant.numSideChainBuffers);
    uint32_t slicesGiven = 0;
    // Slices are handed out before any effect is made, because a send copies its target's pointer
    // and the target may come later in the list.
    for (uint32_t i = 0; i < constant.effectCount && memory->sideChainBuffers != nullptr; ++i)
    {
        const int32_t type = constant.Effect(i).type;
        bool wantsSideChain = type == kAudioMixerEffectDucking || type == kAudioMixerEffectReceive;
        if (IsPluginType(type))
        {
            AudioEffectInternalDefinition* definition = FindAudioEffectDefinition(constant, type);
            wantsSideChain = definition != nullptr && (definition->m_Description->m_Definition.flags &
                                                       kVorlaAudioEffectDefinitionFlagIsSideChainTarget) != 0;
        }
        // The first target starts at float 0 and, with slices of 2048, the second at 2048. Targets
        // beyond the counted number get none and run without side-chain input.
        if (wantsSideChain && slicesGiven < constant.numSideChainBuffers)
            memory->effects[i].sideChainBuffer = memory->sideChainBuffers + slice * slicesGiven++;
    }

    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const EffectConstant& effect = constant.Effect(i);
        // Selects effects that will get a dry path: the embedded fader, kit effects and plug-ins.
        // Ducking, receive and send lie below that range.
        if (effect.mixLevelIndex < 0 || effect.type < kAudioMixerEffectEmbeddedFader ||
            effect.groupIndex >= constant.groupCount)
            continue;
        GroupMemory& group = memory->groups[effect.groupIndex];
        // One input unit per group is enough. It is added before the effects so that the first of
        // them also has an input from which its dry signal can be taken.
        if (group.inputUnit != nullptr || group.group == nullptr)
            continue;
        if (MIXER_CHECK(system->createDSPByType(FMOD_DSP_TYPE_MIXER, &group.inputUnit)) == FMOD_OK)
            MIXER_CHECK(group.group->addDSP(group.inputUnit, nullptr));
        else
            group.inputUnit = nullptr;
    }
    for (uint32_t i = 0; i < constant.effectCount; ++i)
        CreateEffect(constant, *memory, system, i);

    for (uint32_t i = 0; i < constant.groupCount; ++i)
    {
        GroupMemory& group = memory->groups[i];
        // A group whose embedded fader took over the volume has lost the flag and gets no head
        // fader, except the master, which still needs one for its meters.
        if ((group.headFaderState.flags & (kChannelGroupApplyVolume | kChannelGroupMetering)) == 0 ||
            group.group == nullptr)
            continue;
        group.headFader = CreateFader(system, "VUFader", group.headFaderState);
        if (group.headFader == nullptr)
            continue;
        MIXER_CHECK(group.headFader->setBypass(true));
        MIXER_CHECK(group.group->addDSP(group.headFader, nullptr));
    }

    // Has to follow the building of all chains, since adding a DSP changes its neighbours'
    // connections. The effect's own output becomes the wet path; a second connection from its
    // input to its output neighbour becomes the dry path around it.
    for (uint32_t i = 0; i < constant.effectCount; ++i)
    {
        const EffectConstant& effect = constant.Effect(i);
        EffectMemory& record = memory->effects[i];
        // An effect without a mix level parameter keeps this 1, full wet or full send; one that
        // could not be made reads as 0.
        record.mixLevel = record.dsp != nullptr ? 1.0f : 0.0f;
        if (effect.type < kAudioMixerEffectEmbeddedFader || record.dsp == nullptr || effect.mixLevelIndex < 0)
            continue;
        FMOD::DSP* input = nullptr;
        FMOD::DSP* output = nullptr;
        MIXER_CHECK(record.dsp->getInput(0, &input, nullptr));
        MIXER_CHECK(record.dsp->getOutput(0, &output, &record.wetConnection));
        if (input != nullptr && output != nullptr)
            MIXER_CHECK(output->addInput(input, &record.dryConnection));
    }

    for (uint32_t i = 0; i < constant.parameterCount; ++i)
        memory->previousValues[i] = kMinusInfinity;
    for (uint32_t i = 0; i < constant.exposedParameterCount; ++i)
        memory->exposedValues[i] = kMinusInfinity;
    memory->progress = 1.0f;
    memory->transitionTime = 0.0f;
    memory->explicitTargetMode = false;
    // Source and target are the same snapshot and progress is complete, so the first update takes
    // the start values as they are. With an index out of range nothing is blended and the values
    // stay 0.
    memory->targetSnapshot = startSnapshot;
    if (startSnapshot >= 0 && static_cast<uint32_t>(startSnapshot) < constant.snapshotCount)
        std::memcpy(memory->sourceValues, constant.SnapshotValues(constant.Snapshot(startSnapshot)),
                    sizeof(float) * constant.parameterCount);

    // Lifted before the first update, not after, so that the bypass states chosen there are not
    // overwritten.
    for (uint32_t i = 0; i < constant.effectCount; ++i)
        if (memory->effects[i].dsp != nullptr)
            MIXER_CHECK(memory->effects[i].dsp->setBypass(false));
    for (uint32_t i = 0; i < constant.groupCount; ++i)
        if (memory->groups[i].headFader != nullptr)
            MIXER_CHECK(memory->groups[i].headFader->setBypass(false));

    // Set before the update below so that a mixer may start out asleep.
    if (suspend)
        memory->groups[0].headFaderState.flags |= kChannelGroupSuspendDetection;

    // With the suspend level still 0 and the countdown at 0, a threshold of 10000 lets a mixer
    // with suspend detection and no playing channel go to sleep at once.
    UpdateAudioMixerMemory(constant, *memory, 0.0f, system, 10000.0f);
    return memory;
}

// One evaluation step: advance the transition, compute the values, find the changes, push them to
// groups and effects, then decide on sleep. The threshold is compared with a smoothed square of
// the signal, so it is a power and not decibels.
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime,
                            FMOD::System*, float threshold)
{
    // With a transition time of 2 s a step of 0.5 s adds 0.25. A time of zero means complete and
    // avoids the division.
    if (memory.transitionTime > 0.0f)
        memory.progress += deltaTime / memory.transitionTime;
    else
        memory.progress = 1.0f;
    memory.progress = std::min(memory.progress, 1.0f);
    const float progress = memory.progress;
    const uint32_t count = memory.parameterCount;

    // Free targets blend linearly whatever the snapshots specify. If neither this mode nor a valid
    // snapshot applies, the values of the last update remain.
    if (memory.explicitTargetMode)
    {
        for (uint32_t i = 0; i < count; ++i)
        {
            const float a = memory.sourceValues[i], b = memory.targetValues[i];
            memory.currentValues[i] = a == b ? b : a + progress * (b - a);
        }
    }
    else if (memory.targetSnapshot >= 0 && static_cast<uint32_t>(memory.targetSnapshot) < constant.snapshotCount)
    {
        const SnapshotConstant& snapshot = constant.Snapshot(memory.targetSnapshot);
        const float* target = constant.SnapshotValues(snapshot);
        for (uint32_t i = 0; i < count; ++i)
            memory.currentValues[i] =
                InterpolateParameter(snapshot.interpolationType, memory.sourceValues[i], target[i], progress);
        // Overrides recompute their parameter from the untouched source value with another curve,
        // so they replace the result of the pass above and do not add to it.
        const SnapshotOverride* overrides = constant.SnapshotOverrides(snapshot);
        for (uint32_t k = 0; k < snapshot.overrideCount; ++k)
        {
            const uint32_t i = overrides[k].parameterIndex;
            if (i < count)
                memory.currentValues[i] =
                    InterpolateParameter(overrides[k].interpolationType, memory.sourceValues[i], target[i], progress);
        }
    }

    // Runs after the blend so that a value set from outside wins over a snapshot, even in
    // mid-transition.
    for (uint32_t e = 0; e < memory.exposedParameterCount; ++e)
    {
        const uint32_t i = constant.ExposedParameterIndex(e);
        if (memory.exposedValues[e] != kMinusInfinity && i < count)
            memory.currentValues[i] = memory.exposedValues[e];
    }

    // Kit calls below are made for changed values only; the first update passes them all because
    // previousValues starts at minus infinity.
    for (uint32_t i = 0; i < count; ++i)
        memory.changed[i] = memory.currentValues[i] != memory.previousValues[i] ? 1 : 0;

    for (uint32_t g = 0; g < memory.groupCount; ++g)
    {
        const GroupConstant& groupConstant = constant.Group(g);
        GroupMemory& group = memory.groups[g];
        if (ValidParameter(constant, groupConstant.volumeIndex) && memory.changed[groupConstant.volumeIndex])
        {
            const float amplitude = DecibelToAmplitude(memory.currentValues[groupConstant.volumeIndex]);
            // Whichever fader of the group holds the volume flag takes the new target; its
            // callback ramps to it. A level of -6 dB becomes about 0.5, and -80 dB or less becomes
            // 0.
            for (ChannelGroupData* fader : {&group.headFaderState, &group.embeddedFaderState})
                if (fader->flags & kChannelGroupApplyVolume)
                {
                    fader->targetVolume = amplitude;
                    if (group.group != nullptr)
                        MIXER_CHECK(group.group->setAudibilityFactor(amplitude));
                }
        }
        if (ValidParameter(constant, groupConstant.pitchIndex) && memory.changed[groupConstant.pitchIndex] &&
            group.group != nullptr)
            MIXER_CHECK(group.group->setPitch(memory.currentValues[groupConstant.pitchIndex]));
    }

    for (uint32_t e = 0; e < memory.effectCount; ++e)
    {
        const EffectConstant& effect = constant.Effect(e);
        EffectMemory& record = memory.effects[e];
        if (record.dsp == nullptr)
            continue;
        if (ValidParameter(constant, effect.mixLevelIndex) && memory.changed[effect.mixLevelIndex])
        {
            // For a send this is the level its callback ramps to; for effects with a dry path it
            // is the wet share.
            record.mixLevel = DecibelToAmplitude(memory.currentValues[effect.mixLevelIndex]);
            if (record.wetConnection != nullptr)
                MIXER_CHECK(record.wetConnection->setMix(record.mixLevel));
            if (record.dryConnection != nullptr)
            {
                float reference = 1.0f;
                const int32_t ref = effect.prevEffectIndex;
                if (ref >= 0 && static_cast<uint32_t>(ref) < memory.effectCount &&
                    memory.effects[ref].dryConnection != nullptr)
                    reference = DecibelToAmplitude(memory.effects[ref].mixLevel);
                MIXER_CHECK(record.dryConnection->setMix((1.0f - record.mixLevel) * reference));
            }
            // A mix that reaches 0 switches the effect off, and one that leaves 0 switches it on
            // again unless a bypass flag is set.
            WriteBypass(record.dsp, ShouldBypass(constant, effect, record.mixLevel));
        }
        const uint32_t* parameters = constant.EffectParameters(effect);
        // k is the effect's own parameter number and i the position among the mixer's values. With
        // indices {7, 9}, a change of value 9 calls setParameter(1, ...).
        for (uint32_t k = 0; k < effect.parameterCount; ++k)
        {
            const uint32_t i = parameters[k];
            if (i >= count || !memory.changed[i])
                continue;
            const FMOD_RESULT result = record.dsp->setParameter(static_cast<int>(k), memory.currentValues[i]);
            if (result != kInvalidFloat)
                MIXER_CHECK(result);
        }
    }

    // Must come after the comparison above. A value counts as delivered from here on, even if its
    // kit call failed; it is sent again when it next changes.
    if (count > 0)
        std::memcpy(memory.previousValues, memory.currentValues, sizeof(float) * count);

    if (memory.groupCount == 0)
        return;
    ChannelGroupData& master = memory.groups[0].headFaderState;
    // Any playing channel below the master keeps the mixer awake. Without one, sleep needs the
    // detection flag, a level below the threshold and a hold that has run down to exactly 0.
    if (AnyChannelPlaying(memory.groups[0].group))
        SetSuspended(memory, false);
    else if ((master.flags & kChannelGroupSuspendDetection) && threshold > master.suspendLevel &&
             master.suspendHoldCountdown == 0)
    {
        // Minus one stands for "already asleep": this test wants 0 and the fader's countdown wants
        // more than 0, so neither acts again until SetSuspended reloads it.
        master.suspendHoldCountdown = -1;
        SetSuspended(memory, true);
    }
}

// Accepts null. Releases the DSPs first, then the groups that held them, and frees the memory
// last, because the fader and send callbacks work directly on records inside it.
void DestroyAudioMixerMemory(AudioMixerMemory* memory, FMOD::System* system)
{
    if (memory == nullptr)
        return;
    for (uint32_t i = 0; i < memory->effectCount; ++i)
        if (memory->effects[i].dsp != nullptr)
        {
            MIXER_CHECK(memory->effects[i].dsp->release());
            memory->effects[i].dsp = nullptr;
        }
    for (uint32_t i = 0; i < memory->groupCount; ++i)
    {
        GroupMemory& group = memory->groups[i];
        if (group.headFader != nullptr)
            MIXER_CHECK(group.headFader->release());
        if (group.inputUnit != nullptr)
            MIXER_CHECK(group.inputUnit->release());
        group.inputUnit = nullptr;
        if (group.group != nullptr)
            MIXER_CHECK(group.group->release());
        group.headFader = nullptr;
        group.group = nullptr;
    }
    if (memory->muteGroup != nullptr)
        MIXER_CHECK(memory->muteGroup->release());
    memory->muteGroup = nullptr;
    // Gives the kit a chance to carry out the releases before the callbacks' state is freed.
    if (system != nullptr)
        MIXER_CHECK(system->update());
    // Fetched first, because the record that holds this pointer is itself freed below.
    jorvel::memory::Allocator& allocator = *memory->allocator;
    ReleaseMemoryArrays(*memory);
    allocator.Deallocate(memory);
}

// ---- mixer-thread processing ----

int AudioMixerFaderProcessCallback(VorlaAudioEffectState* effectState, float* in, float* out, unsigned int frames,
                                   int inChannels, int)
{
    ChannelGroupData& state = *static_cast<ChannelGroupData*>(effectState->effectdata);
    const int channels = inChannels > 0 ? inChannels : 0;
    const size_t samples = static_cast<size_t>(frames) * channels;
    // A target within 0.001 of 1 counts as unity and the block is copied. A settled volume such as
    // 0.5 still takes the ramp path, with a step of 0. The frame test keeps the step's division
    // valid.
    const bool ramp = (state.flags & kChannelGroupApplyVolume) && std::fabs(state.targetVolume - 1.0f) >= 0.001f && frames > 0;
    const bool metering = (state.flags & kChannelGroupMetering) != 0;
    const bool suspendDetection = (state.flags & kChannelGroupSuspendDetection) != 0;
    if (!ramp)
    {
        // The copy has to come before the walk below, because the meters read the output block and
        // so measure the signal after the fader.
        if (out != in)
            std::memcpy(out, in, sizeof(float) * samples);
        // A gain of 1 was applied: the next ramp starts there, not at a
        // volume left from before (which would dip on a small change).
        if (state.flags & kChannelGroupApplyVolume)
            state.currentVolume = 1.0f;
    }

    // One walk over the block: the ramp, then each frame's meters and suspend level.
    const int metered = std::min(channels, 8);
    // Gain moves a little on each frame, which avoids a jump at the block edge: from 0.5 to 0.25
    // over 1000 frames the step is -0.00025. The samples of one frame share the same gain.
    float gain = state.currentVolume;
    const float step = ramp ? (state.targetVolume - state.currentVolume) / static_cast<float>(frames) : 0.0f;
    if (ramp || metering || suspendDetection)
        for (unsigned int f = 0; f < frames; ++f)
        {
            float* frame = out + static_cast<size_t>(f) * channels;
            if (ramp)
            {
                const float* source = in + static_cast<size_t>(f) * channels;
                for (int c = 0; c < channels; ++c)
                    frame[c] = source[c] * gain;
                gain += step;
            }
            if (metering)
                for (int c = 0; c < metered; ++c)
                {
                    ChannelGroupData::Channel& meter = state.channels[c];
                    const float x = frame[c];
                    // The tiny constant keeps a decaying value from sinking into denormal numbers,
                    // which are slow to compute; the other followers add it for the same reason.
                    meter.meanSquare += (x * x - meter.meanSquare) * state.smoothing + 1e-16f;
                    Hold(meter.meanSquare, meter.meanSquareHold, meter.meanSquareHoldCounter, state);
                    const float magnitude = std::fabs(x);
                    // Peaks rise at once and fall by the release factor.
                    meter.peak = magnitude >= meter.peak ? magnitude : meter.peak * state.peakRelease + 1e-16f;
                    Hold(meter.peak, meter.peakHold, meter.peakHoldCounter, state);
                }
            if (suspendDetection)
            {
                // Uses the loudest of the frame's channels, including those past the eight that
                // are metered, so a sound in one channel alone keeps the level up.
                float m = 0.0f;
                for (int c = 0; c < channels; ++c)
                    m = std::max(m, std::fabs(frame[c]));
                state.suspendLevel += (m * m - state.suspendLevel) * state.smoothing + 1e-16f;
            }
        }
    if (ramp)
        state.currentVolume = gain;

    // The group's meters are the loudest channel's after the block's last frame.
    if (metering && frames > 0)
    {
        // Collected in locals and stored at the end, so a reader never finds a maximum that has
        // just been reset to 0.
        float maxMeanSquare = 0.0f, maxMeanSquareHold = 0.0f, maxPeak = 0.0f, maxPeakHold = 0.0f;
        for (int c = 0; c < metered; ++c)
        {
            const ChannelGroupData::Channel& meter = state.channels[c];
            maxMeanSquare = std::max(maxMeanSquare, meter.meanSquare);
            maxMeanSquareHold = std::max(maxMeanSquareHold, meter.meanSquareHold);
            maxPeak = std::max(maxPeak, meter.peak);
            maxPeakHold = std::max(maxPeakHold, meter.peakHold);
        }
        state.maxMeanSquare = maxMeanSquare;
        state.maxMeanSquareHold = maxMeanSquareHold;
        state.maxPeak = maxPeak;
        state.maxPeakHold = maxPeakHold;
    }

    // Counts down in frames while the head is running and stops at 0. The test leaves the -1 of a
    // sleeping mixer as it is.
    if (suspendDetection && state.suspendHoldCountdown > 0)
        state.suspendHoldCountdown = std::max<int32_t>(0, state.suspendHoldCountdown - static_cast<int32_t>(frames));
    return 0;
}

int AudioMixerDuckingCreateCallback(VorlaAudioEffectState* state)
{
    DuckingState* ducking = VORLA_NEW(DuckingState, kMemAudio)();
    // Gain starts at 0, so the first block fades in, and the countdown at 0 makes the first frame
    // compute a gain target at once.
    std::memset(ducking, 0, sizeof(*ducking));
    state->effectdata = ducking;
    return 0;
}

int AudioMixerDuckingDestroyCallback(VorlaAudioEffectState* state)
{
    DuckingState* ducking = static_cast<DuckingState*>(state->effectdata);
    if (ducking != nullptr)
        VORLA_DELETE(ducking, kMemAudio);
    state->effectdata = nullptr;
    return 0;
}

int AudioMixerDuckingSetParameterCallback(VorlaAudioEffectState* state, int index, float value)
{
    DuckingState* ducking = static_cast<DuckingState*>(state->effectdata);
    // An index outside the table is ignored and still answered with 0. The value is stored as
    // given, without clamping to the table's range.
    if (ducking != nullptr && index >= 0 && index < kDuckingParameterCount)
        ducking->parameters[index] = value;
    return 0;
}

int AudioMixerDuckingGetFloatBufferCallback(VorlaAudioEffectState* state, const char*, float* buffer, int numSamples)
{
    const DuckingState* ducking = static_cast<const DuckingState*>(state->effectdata);
    if (ducking == nullptr || buffer == nullptr)
        return 0;
    // Level and gain, whatever is asked for, but never past the caller's buffer.
    if (numSamples > 0)
        buffer[0] = 10.0f * std::log10(ducking->level);
    if (numSamples > 1)
        buffer[1] = 20.0f * std::log10(ducking->gain);
    return 0;
}

// Follows the louder of the mixed channels, compares that level with the threshold and scales the
// block by the resulting gain. The level moves on each frame; the gain target is worked out every
// eighth frame and approached in equal steps between.
int AudioMixerDuckingProcessCallback(VorlaAudioEffectState* state, float* in, float* out, unsigned int frames,
                                     int inChannels, int)
{
    DuckingState& d = *static_cast<DuckingState*>(state->effectdata);
    const int channels = inChannels > 0 ? inChannels : 0;
    const float rate = static_cast<float>(state->samplerate);
    const float* p = d.parameters;
    const float attackSamples = static_cast<float>(channels) * p[kDuckingAttackTime] * rate;
    const float releaseSamples = static_cast<float>(channels) * p[kDuckingReleaseTime] * rate;
    // Covers 99% of a step in attackSamples updates. A time of 0 gives 1, so the level follows at
    // once; release works the same way.
    const float attack = attackSamples > 0.0f ? 1.0f - std::pow(0.01f, 1.0f / attackSamples) : 1.0f;
    const float release = releaseSamples > 0.0f ? 1.0f - std::pow(0.01f, 1.0f / releaseSamples) : 1.0f;
    const float makeUp = std::pow(10.0f, p[kDuckingMakeUpGain] / 20.0f);
    const float knee = p[kDuckingKnee];
    // With a knee of 10 dB this is 0.1, so the soft range runs from 0.1 to 10 times the threshold
    // power.
    const float lowerKnee = std::pow(10.0f, -knee / 10.0f);
    // Scales the level so that 1 means "at the threshold": -10 dB gives 10, and a mean square of
    // 0.1 becomes 1.
    const float thresholdFactor = std::pow(10.0f, -p[kDuckingThreshold] / 10.0f);
    // Zero, the state before a ratio has been set, counts as 1, which means no reduction and
    // avoids a division by zero.
    const float ratio = p[kDuckingRatio] != 0.0f ? p[kDuckingRatio] : 1.0f;
    // Halved because the level is a power and the gain an amplitude. A ratio of 2 gives -0.25: at
    // 100 times the threshold power, 20 dB over, the gain is about 0.316, or -10 dB.
    const float slope = (1.0f / ratio - 1.0f) * 0.5f;
    // A knee of 0 makes both limits 1, so the soft branch is not needed; the 1 just keeps its
    // divisor valid.
    const float kneeWidth = knee > 0.0f ? knee : 1.0f;
    const float sidechainMix = p[kDuckingSidechainMix];
    const float* sideChain = state->sidechainbuffer;

    for (unsigned int f = 0; f < frames; ++f)
    {
        // The floor keeps the level above zero, so the logarithms have a finite result even in
        // silence.
        float detected = 1e-11f;
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = static_cast<size_t>(f) * channels + c;
            const float x = in[i];
            const float s = sideChain != nullptr ? sideChain[i] : 0.0f;
            // Blends the group's own signal with the side chain: 0 listens to the input alone, 1
            // to the side chain alone. Without a side-chain buffer the second part is silence.
            const float v = x + (s - x) * sidechainMix;
            detected = std::max(detected, v * v);
        }
        d.level += (detected - d.level) * (detected > d.level ? attack : release) + 1e-16f;
        if (d.countdown <= 1)
        {
            const float level = d.level * thresholdFactor;
            float target;
            // The cheap exponent and logarithm: this runs every eighth frame.
            if (level < lowerKnee)
                target = makeUp;
            else if (level >= 1.0f / lowerKnee)
                target = makeUp * FastExp2(slope * FastLog2(level));
            else
            {
                // x is the distance in dB above the lower knee limit. At the upper limit with a
                // knee of 10 it is 20, and a slope of -0.25 gives an exponent of -0.25, the same
                // -5 dB as the straight branch, so the two meet without a jump.
                const float x = 10.0f * kLog10Of2 * FastLog2(level) + knee;
                target = makeUp * FastExp2(kLog2Of10 * x * x * slope * 0.025f / kneeWidth);
            }
            // The step is added on this frame and the next seven, which lands on the target just
            // as the next one is computed.
            d.gainStep = (target - d.gain) / 8.0f;
            d.countdown = 8;
        }
        else
            --d.countdown;
        d.gain += d.gainStep;
        for (int c = 0; c < channels; ++c)
        {
            const size_t i = static_cast<size_t>(f) * channels + c;
            // Written after detection has read the whole frame, so the callback also works when in
            // and out are the same buffer.
            out[i] = in[i] * d.gain;
        }
    }
    return 0;
}

int AudioMixerSendProcessCallback(VorlaAudioEffectState* state, float* in, float* out, unsigned int frames,
                                  int inChannels, int)
{
    EffectMemory& record = *static_cast<EffectMemory*>(state->effectdata);
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(inChannels > 0 ? inChannels : 0);
    if (out != in)
        std::memcpy(out, in, sizeof(float) * samples);
    float* buffer = record.sideChainBuffer;
    float level = record.sendLevel;
    // Read once, so the end of the ramp and the level stored for the next block agree even if an
    // update changes mixLevel meanwhile.
    const float target = record.mixLevel;
    if (buffer != nullptr && samples > 0)
    {
        const float step = (target - level) / static_cast<float>(samples);
        for (size_t i = 0; i < samples; ++i)
        {
            // Adds instead of storing, so several sends can feed one target. The group's own
            // signal passes through unchanged.
            buffer[i] += level * in[i];
            // Ramps per sample from the last block's level: 0 to 0.5 over 2048 samples moves by
            // about 0.00024 each. A new send starts at 0 and so fades in over its first block.
            level += step;
        }
    }
    record.sendLevel = target;
    return 0;
}

int AudioMixerReceiveProcessCallback(VorlaAudioEffectState* state, float* in, float* out, unsigned int frames,
                                     int inChannels, int)
{
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(inChannels > 0 ? inChannels : 0);
    const float* buffer = state->sidechainbuffer;
    // Mixes the side chain in at full level, since the sends have already scaled it. Without a
    // slice the input passes through unchanged.
    for (size_t i = 0; i < samples; ++i)
        out[i] = in[i] + (buffer != nullptr ? buffer[i] : 0.0f);
    return 0;
}
} // namespace mixer
} // namespace audio
