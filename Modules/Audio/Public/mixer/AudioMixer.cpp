/*
 * Runs a mixer on the audio kit: builds its channel groups, routes them to an output, applies
 * mute, solo and bypass, and captures the audio of groups into sinks. EnsureValidRuntime creates
 * m_Memory on first need, and m_Constant is valid only together with it. SetupGroups attaches the
 * output and then has the manager rebind the sources and sub-mixers that feed this mixer. Sinks
 * lie by value in m_GroupSinks while their DSPs point at them, so whatever moves them must call
 * RebindSinkStates. MainThreadCleanup takes everything down again.
 */
#include "Modules/Audio/Public/mixer/AudioMixer.h"

#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/mixer/AudioMixerFastMath.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cstring>

namespace
{
const char* const kSourceFile = "Modules/Audio/Public/AudioMixer";
const char* const kNotInitialized = "Mixer is not initialized";

AudioMixerGroup* ResolveGroup(const PPtr<AudioMixerGroup>& group)
{
    return dynamic_instanceID_cast<AudioMixerGroup>(group.GetInstanceID());
}
} // namespace

AudioMixerGroup::AudioMixerGroup(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

AudioMixerGroup::~AudioMixerGroup()
{
}

AudioMixer* AudioMixerGroup::GetAudioMixer() const
{
    return dynamic_instanceID_cast<AudioMixer>(m_AudioMixer.GetInstanceID());
}

AudioMixer::AudioMixer(MemLabelId label, ObjectCreationMode mode) : Super(label, mode), m_Allocator(kMemAudio)
{
}

// Only unlinks the mixer. The runtime memory and the sink DSPs are given back by
// MainThreadCleanup, which must have run before.
AudioMixer::~AudioMixer()
{
    m_MixerNode.RemoveFromList();
}

void AudioMixer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->AddAudioMixer(this);
}

void AudioMixer::MainThreadCleanup()
{
    CleanupMemory();
    m_MixerNode.RemoveFromList();
    Super::MainThreadCleanup();
}

// Operations that find audio unavailable return silently; the "not initialized" error is kept for
// a runtime that could not be built while audio is on.
bool AudioMixer::IsAudioAvailable() const
{
    AudioManager* manager = GetAudioManagerPtr();
    return manager != nullptr && !manager->IsAudioDisabled();
}

// Null when no group is set, when the group cannot be resolved or when it has no mixer. For
// ResumeProcessing that is the end of the chain.
AudioMixer* AudioMixer::GetOutputMixer() const
{
    AudioMixerGroup* group = ResolveGroup(m_OutputGroup);
    return group != nullptr ? group->GetAudioMixer() : nullptr;
}

bool AudioMixer::EnsureValidRuntime()
{
    if (m_Memory != nullptr)
        return true;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return false;
    const audio::mixer::AudioMixerConstant* constant = GetAudioMixerConstant();
    if (constant == nullptr)
        return false;
    m_Memory = audio::mixer::CreateAudioMixerMemory(*constant, manager->GetFMODSystem(), m_Allocator,
                                                     GetStartSnapshotIndex(), m_EnableSuspend);
    if (m_Memory == nullptr)
        return false;
    // m_Memory and m_Constant must both be set before the calls below. Those calls come back into
    // EnsureValidRuntime, and the non-null m_Memory is what ends the recursion.
    m_Constant = constant;
    EnsureMixerGroupSinksAreCreated();
    OnAudioMixerMemoryCreated();
    UpdateMuteSolo();
    UpdateBypass();
    return true;
}

void AudioMixer::Update(float deltaTime)
{
    if (!IsAudioAvailable())
        return;
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    // The setting is in decibels while the update compares power, hence the conversion. With
    // suspending off the threshold passed is 0.
    const float threshold = m_EnableSuspend ? audio::mixer::DecibelToPower(m_SuspendThreshold) : 0.0f;
    audio::mixer::UpdateAudioMixerMemory(*m_Constant, *m_Memory, deltaTime, GetAudioManager().GetFMODSystem(),
                                         threshold);
}

void AudioMixer::SetupGroups()
{
    if (!IsAudioAvailable())
        return;
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    // This mixer gets its own output before the sources and sub-mixers are attached to it.
    RebindOutput();
    GetAudioManager().RebindAudioSourcesAndSubMixersToMixer(this);
}

void AudioMixer::RebindOutput()
{
    if (!IsAudioAvailable())
        return;
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    AudioManager& manager = GetAudioManager();
    FMOD::ChannelGroup* output = manager.GetChannelGroup_FX_UseVolume();
    // No output group set is a normal case and goes to the manager's group without a message. A
    // group that is set but leads nowhere falls back to the same place and logs an error.
    if (!m_OutputGroup.IsNull())
    {
        AudioMixerGroup* group = ResolveGroup(m_OutputGroup);
        AudioMixer* mixer = group != nullptr ? group->GetAudioMixer() : nullptr;
        // A mixer feeding itself would hang its master group below its own group.
        FMOD::ChannelGroup* target =
            mixer != nullptr && mixer != this ? mixer->GetFMODChannelGroup(group->GetGroupID()) : nullptr;
        if (target != nullptr)
            output = target;
        else
        {
            const core::string message = Format(
                "Invalid AudioMixerGroup output for mixer: %s, routing directly to device output.", GetName());
            ErrorString(message.c_str());
        }
    }
    audio::mixer::AssignOutputGroup(*m_Constant, *m_Memory, output);
}

// May build this mixer's runtime as a side effect, so a mixer that outputs into another one brings
// that one up just by asking for its group.
FMOD::ChannelGroup* AudioMixer::GetFMODChannelGroup(const VorlaGUID& guid)
{
    if (!IsAudioAvailable())
        return nullptr;
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return nullptr;
    }
    return audio::mixer::FindChannelGroup(*m_Constant, *m_Memory, guid);
}

void AudioMixer::ResumeProcessing()
{
    if (!IsAudioAvailable())
        return;
    // Each mixer once, so a loop of outputs ends.
    dynamic_array<AudioMixer*> visited(kMemTempAlloc);
    for (AudioMixer* mixer = this; mixer != nullptr; mixer = mixer->GetOutputMixer())
    {
        if (std::find(visited.begin(), visited.end(), mixer) != visited.end())
            break;
        visited.push_back(mixer);
        // A mixer that cannot be built ends the walk; those already visited stay resumed.
        if (!mixer->EnsureValidRuntime())
        {
            ErrorString(kNotInitialized);
            return;
        }
        audio::mixer::SetSuspended(*mixer->m_Memory, false);
    }
}

// Any solo overrides all mute flags. Take groups 1 and 3 below group 0, and group 2 below group 1.
// With solo on 1, groups 1 and 2 get false even if 2 has its mute flag set, and 3 gets true.
// Without a solo, a group is muted when it or a group above it has the flag.
void AudioMixer::UpdateMuteSolo()
{
    if (!IsAudioAvailable() || m_Memory == nullptr)
        return;
    const audio::mixer::AudioMixerConstant& constant = *m_Constant;
    bool anySolo = false;
    for (uint32_t i = 0; i < constant.groupCount; ++i)
        anySolo = anySolo || constant.Group(i).solo != 0;
    for (uint32_t i = 0; i < constant.groupCount; ++i)
    {
        bool soloed = false, muted = false;
        // Up the parent chain, never more steps than there are groups.
        int32_t g = static_cast<int32_t>(i);
        for (uint32_t steps = 0; g >= 0 && static_cast<uint32_t>(g) < constant.groupCount && steps < constant.groupCount;
             ++steps, g = constant.Group(g).parentIndex)
        {
            soloed = soloed || constant.Group(g).solo != 0;
            muted = muted || constant.Group(g).mute != 0;
        }
        audio::mixer::SetResultingMuteState(constant, *m_Memory, i, anySolo ? !soloed : muted);
    }
    AudioMixer* output = GetOutputMixer();
    // A mixer that outputs to itself is skipped here, since its own SetupGroups follows anyway.
    if (output != nullptr && output != this)
        output->SetupGroups();
    SetupGroups();
}

void AudioMixer::UpdateBypass()
{
    if (!IsAudioAvailable() || m_Memory == nullptr)
        return;
    audio::mixer::UpdateBypass(*m_Constant, *m_Memory);
}

// Each sink's DSP reaches its sink through effectdata, a pointer into m_GroupSinks. After elements
// move, the old pointer would make ProcessCallback write into another sink or past the end. Sinks
// without a DSP have nothing to correct.
void AudioMixer::RebindSinkStates()
{
    for (MixerGroupSink& sink : m_GroupSinks)
    {
        void* userData = nullptr;
        if (sink.m_DSP != nullptr && sink.m_DSP->getUserData(&userData) == FMOD_OK && userData != nullptr)
            static_cast<AudioEffectInternalState*>(userData)->state.effectdata = &sink;
    }
}

void AudioMixer::EnsureMixerGroupSinksAreCreated()
{
    if (!IsAudioAvailable())
        return;
    if (!EnsureValidRuntime())
    {
        ErrorString(kNotInitialized);
        return;
    }
    FMOD::System* system = GetAudioManager().GetFMODSystem();
    for (size_t i = 0; i < m_GroupSinks.size();)
    {
        MixerGroupSink* sink = &m_GroupSinks[i];
        // A null buffer marks a sink that is no longer wanted. The last sink takes its slot and
        // the index stays put, so that one is checked too: in A, B, C with B dropped, C moves to
        // slot 1 and is looked at next.
        if (sink->buffer == nullptr)
        {
            if (sink->m_DSP != nullptr)
                VORLA_FMOD_CHECK(sink->m_DSP->release());
            m_GroupSinks[i] = m_GroupSinks.back();
            m_GroupSinks.pop_back();
            continue;
        }
        ++i;
    }
    // Removals moved sinks: their effects must read their new slots.
    RebindSinkStates();
    for (size_t i = 0; i < m_GroupSinks.size(); ++i)
    {
        MixerGroupSink* sink = &m_GroupSinks[i];
        if (sink->m_DSP != nullptr)
            continue;
        // The group's own channel group, muted or not: a sink hears what passes through it.
        AudioMixerGroup* group = ResolveGroup(sink->group);
        const int index = group != nullptr ? audio::mixer::FindGroupIndex(*m_Constant, group->GetGroupID()) : -1;
        FMOD::ChannelGroup* outputGroup =
            index >= 0 && static_cast<uint32_t>(index) < m_Memory->groupCount ? m_Memory->groups[index].group : nullptr;
        // m_DSP stays null for a sink whose group has no channel group yet, so the next call tries
        // it again.
        if (outputGroup == nullptr)
            continue;
        VorlaAudioEffectDefinition definition;
        // Zeroing leaves the callbacks that are not set below null, and it also keeps the name
        // terminated, since strncpy copies at most one character less than the field holds.
        std::memset(&definition, 0, sizeof(definition));
        definition.structsize = sizeof(VorlaAudioEffectDefinition);
        definition.paramstructsize = sizeof(VorlaAudioParameterDefinition);
        definition.apiversion = kVorlaAudioPluginHostAPIVersion;
        std::strncpy(definition.name, "Mixer", sizeof(definition.name) - 1);
        definition.process = &MixerGroupSink::ProcessCallback;
        AudioEffectInternalDefinition internal(&definition, true);
        sink->m_DSP = internal.CreateDSP(system, sink, nullptr, nullptr);
        if (sink->m_DSP != nullptr)
            VORLA_FMOD_CHECK(outputGroup->addDSP(sink->m_DSP, NULL));
    }
}

void AudioMixer::EnsureMixerGroupSinksAreDestroyed()
{
    for (size_t i = 0; i < m_GroupSinks.size(); ++i)
    {
        MixerGroupSink* sink = &m_GroupSinks[i];
        if (sink->m_DSP != nullptr)
            VORLA_FMOD_CHECK(sink->m_DSP->release());
    }
    m_GroupSinks.clear();
}

// The sink DSPs hang on channel groups owned by m_Memory, so they are released before it is
// destroyed. With both pointers null again, a later EnsureValidRuntime can build a new runtime.
void AudioMixer::CleanupMemory()
{
    EnsureMixerGroupSinksAreDestroyed();
    if (m_Memory == nullptr)
        return;
    AudioManager* manager = GetAudioManagerPtr();
    audio::mixer::DestroyAudioMixerMemory(m_Memory, manager != nullptr ? manager->GetFMODSystem() : nullptr);
    m_Memory = nullptr;
    m_Constant = nullptr;
}

int AudioMixer::MixerGroupSink::ProcessCallback(VorlaAudioEffectState* state, float* in, float* out,
                                                unsigned int frames, int inChannels, int)
{
    MixerGroupSink& sink = *static_cast<MixerGroupSink*>(state->effectdata);
    // A channel count of zero or below gives 0 samples; cast directly, a negative count would
    // become a huge size.
    const size_t samples = static_cast<size_t>(frames) * static_cast<size_t>(inChannels > 0 ? inChannels : 0);
    // Capturing comes before the output is written, because `in` and `out` can be the same buffer
    // and muting would wipe the samples first. 1024 frames of 2 channels are 2048 samples; with
    // capacity 4096 and 3000 written, 1096 are copied and the rest is dropped.
    if (sink.buffer != nullptr && sink.written < sink.capacity)
    {
        const size_t count = std::min<size_t>(samples, sink.capacity - sink.written);
        std::memcpy(sink.buffer + sink.written, in, sizeof(float) * count);
        sink.written += static_cast<uint32_t>(count);
    }
    if (sink.muteOutput)
        std::memset(out, 0, sizeof(float) * samples);
    else if (out != in)
        std::memcpy(out, in, sizeof(float) * samples);
    return 0;
}
