#include "Modules/Audio/Public/AudioEffectInternal.h"

#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"
#include "Runtime/PluginInterface/PluginInterface.h"

#include <cstring>

namespace
{
const char* const kSourceFile = "Modules/Audio/Public/AudioEffectInternal";

char* CopyText(const char* text)
{
    if (text == nullptr)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(VORLA_MALLOC(kMemAudio, size));
    std::memcpy(copy, text, size);
    return copy;
}

// Copies a fixed-size name, always terminated.
template<size_t N, size_t M>
void CopyName(char (&to)[N], const char (&from)[M])
{
    constexpr size_t kCount = (N < M ? N : M) - 1;
    std::memcpy(to, from, kCount);
    to[kCount] = '\0';
}

// The state record of an effect from the kit's user data: the kit's own
// result when it cannot be read, invalid handle when there is none.
FMOD_RESULT ReadState(FMOD_DSP_STATE* dspState, AudioEffectInternalState** out)
{
    *out = nullptr;
    if (dspState == nullptr || dspState->instance == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    void* userData = nullptr;
    const FMOD_RESULT result = dspState->instance->getUserData(&userData);
    if (result != FMOD_OK)
        return result;
    if (userData == nullptr)
        return FMOD_ERR_INVALID_HANDLE;
    *out = static_cast<AudioEffectInternalState*>(userData);
    return FMOD_OK;
}

const VorlaAudioEffectDefinition& DefinitionOf(const AudioEffectInternalState& state)
{
    return state.description->m_Definition;
}

void RefreshFromMaster(VorlaAudioEffectState& state)
{
    const AudioMasterDSPInternal& master = *static_cast<const AudioMasterDSPInternal*>(state.internal);
    state.currdsptick = master.currentTick;
    state.flags = (state.flags & ~uint32_t(kVorlaAudioEffectStateFlagIsPlaying | kVorlaAudioEffectStateFlagIsPaused)) |
                  (master.flags & (kVorlaAudioEffectStateFlagIsPlaying | kVorlaAudioEffectStateFlagIsPaused));
    state.samplerate = static_cast<uint32_t>(master.sampleRate);
    state.dspbuffersize = master.blockLength;
}

bool IsSpatializer(const VorlaAudioEffectDefinition& definition)
{
    return (definition.flags & kVorlaAudioEffectDefinitionFlagIsSpatializer) != 0;
}

bool IsSideChainTarget(const VorlaAudioEffectDefinition& definition)
{
    return (definition.flags & kVorlaAudioEffectDefinitionFlagIsSideChainTarget) != 0;
}

void SetIdentity(float (&matrix)[16])
{
    for (int i = 0; i < 16; ++i)
        matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

// Runs `call` with an effect's state record and its definition, which
// every internal callback needs first.
template<class Call>
FMOD_RESULT WithState(FMOD_DSP_STATE* dspState, Call call)
{
    AudioEffectInternalState* record = nullptr;
    const FMOD_RESULT read = ReadState(dspState, &record);
    if (read != FMOD_OK)
        return read;
    return call(*record, DefinitionOf(*record));
}

// A plug-in callback's answer in the kit's terms: any non-zero result is
// unsupported, a missing callback succeeds.
template<class Callback, class... Arguments>
FMOD_RESULT CallPlugin(Callback callback, Arguments... arguments)
{
    if (callback == nullptr)
        return FMOD_OK;
    return callback(arguments...) == 0 ? FMOD_OK : FMOD_ERR_UNSUPPORTED;
}
} // namespace

AudioEffectInternalDescription::AudioEffectInternalDescription(VorlaAudioEffectDefinition* definition)
    : m_Description()
    , m_Definition(*definition)
    , m_KitParameters(nullptr)
    , m_ParameterDefinitions(nullptr)
    , m_RefCount(0)
{
    CopyName(m_Description.name, m_Definition.name);
    const uint32_t count = m_Definition.numparameters;
    m_Description.numparameters = static_cast<int>(count);
    if (count > 0)
    {
        m_KitParameters = static_cast<FMOD_DSP_PARAMETERDESC*>(VORLA_MALLOC(kMemAudio, sizeof(FMOD_DSP_PARAMETERDESC) * count));
        std::memset(m_KitParameters, 0, sizeof(FMOD_DSP_PARAMETERDESC) * count);
        m_ParameterDefinitions = static_cast<VorlaAudioParameterDefinition*>(VORLA_MALLOC(kMemAudio, sizeof(VorlaAudioParameterDefinition) * count));
        if (definition->paramdefs != nullptr)
            std::memcpy(m_ParameterDefinitions, definition->paramdefs, sizeof(VorlaAudioParameterDefinition) * count);
        else
            std::memset(m_ParameterDefinitions, 0, sizeof(VorlaAudioParameterDefinition) * count);
    }
    m_Definition.paramdefs = m_ParameterDefinitions;
    m_Description.paramdesc = m_KitParameters;
    for (uint32_t i = 0; i < count; ++i)
    {
        const VorlaAudioParameterDefinition& from = m_ParameterDefinitions[i];
        FMOD_DSP_PARAMETERDESC& to = m_KitParameters[i];
        to.min = from.min;
        to.max = from.max;
        to.defaultval = from.defaultval;
        CopyName(to.name, from.name);
        CopyName(to.label, from.unit);
        to.description = CopyText(from.description);
    }
    m_Description.create = &VorlaAudioEffect_InternalCreateCallback;
    m_Description.release = &VorlaAudioEffect_InternalReleaseCallback;
    m_Description.reset = &VorlaAudioEffect_InternalResetCallback;
    m_Description.read = &VorlaAudioEffect_InternalReadCallback;
    m_Description.setposition = &VorlaAudioEffect_InternalSetPositionCallback;
    m_Description.setparameter = &VorlaAudioEffect_InternalSetFloatParameterCallback;
    m_Description.getparameter = &VorlaAudioEffect_InternalGetFloatParameterCallback;
}

AudioEffectInternalDescription::~AudioEffectInternalDescription()
{
    for (int i = 0; i < m_Description.numparameters; ++i)
        VORLA_FREE(kMemAudio, const_cast<char*>(m_KitParameters[i].description));
    VORLA_FREE(kMemAudio, m_KitParameters);
    VORLA_FREE(kMemAudio, m_ParameterDefinitions);
}

void AudioEffectInternalDescription::Release()
{
    if (--m_RefCount == 0)
    {
        AudioEffectInternalDescription* self = this;
        VORLA_DELETE(self, kMemAudio);
    }
}

AudioEffectInternalDescriptionPtr& AudioEffectInternalDescriptionPtr::operator=(AudioEffectInternalDescription* description)
{
    if (description != nullptr)
        description->Retain();
    if (m_Description != nullptr)
        m_Description->Release();
    m_Description = description;
    return *this;
}

AudioEffectInternalDefinition::AudioEffectInternalDefinition(VorlaAudioEffectDefinition* definition, bool)
    : m_Description(VORLA_NEW(AudioEffectInternalDescription, kMemAudio)(definition))
    , m_StillRegistered(true)
{
}

AudioEffectInternalDefinition::~AudioEffectInternalDefinition() = default;

FMOD::DSP* AudioEffectInternalDefinition::CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer,
                                                    void* ambisonicData, VorlaAudioSpatializerData** spatializerData)
{
    AudioEffectInternalState* record = VORLA_NEW(AudioEffectInternalState, kMemAudio)();
    std::memset(&record->state, 0, sizeof(record->state));
    record->dsp = nullptr;
    VorlaAudioEffectState& state = record->state;
    state.structsize = sizeof(VorlaAudioEffectState);
    state.effectdata = effectData;
    state.sidechainbuffer = sideChainBuffer;
    state.ambisonicdata = ambisonicData;
    state.internal = &g_AudioMasterDSPInternal;
    state.hostapiversion = kVorlaAudioPluginHostAPIVersion;
    record->description = m_Description;
    if (IsSideChainTarget(m_Description->m_Definition))
        state.flags |= kVorlaAudioEffectStateFlagIsSideChainTarget;

    m_Description->m_Description.userdata = record;
    FMOD::DSP* dsp = nullptr;
    FMOD_RESULT result = FMOD_ERR_INVALID_PARAM;
    if (system != nullptr)
        result = VORLA_FMOD_CHECK(system->createDSP(&m_Description->m_Description, &dsp));
    m_Description->m_Description.userdata = nullptr;
    if (result != FMOD_OK || dsp == nullptr)
    {
        // A refused create gets no release call: its spatializer data goes here.
        if (state.spatializerdata != nullptr)
            VORLA_DELETE(state.spatializerdata, kMemAudio);
        record->description = nullptr;
        VORLA_DELETE(record, kMemAudio);
        return nullptr;
    }
    record->dsp = dsp;
    if (spatializerData != nullptr && state.spatializerdata != nullptr)
        *spatializerData = state.spatializerdata;
    return dsp;
}

FMOD_RESULT VorlaAudioEffect_InternalCreateCallback(FMOD_DSP_STATE* dspState)
{
    return WithState(dspState, [dspState](AudioEffectInternalState& record, const VorlaAudioEffectDefinition& definition) {
        VorlaAudioEffectState& state = record.state;
        RefreshFromMaster(state);
        if (IsSpatializer(definition))
        {
            VorlaAudioSpatializerData* data = VORLA_NEW(VorlaAudioSpatializerData, kMemAudio)();
            std::memset(data, 0, sizeof(*data));
            SetIdentity(data->listenermatrix);
            SetIdentity(data->sourcematrix);
            state.spatializerdata = data;
        }
        const FMOD_RESULT result = CallPlugin(definition.create, &state);
        dspState->plugindata = &state;
        return result;
    });
}

FMOD_RESULT VorlaAudioEffect_InternalReleaseCallback(FMOD_DSP_STATE* dspState)
{
    return WithState(dspState, [dspState](AudioEffectInternalState& record, const VorlaAudioEffectDefinition& definition) {
        dspState->instance->setUserData(nullptr);
        const FMOD_RESULT result = CallPlugin(definition.release, &record.state);
        if (IsSpatializer(definition) && record.state.spatializerdata != nullptr)
            VORLA_DELETE(record.state.spatializerdata, kMemAudio);
        // The definition may go with the last reference: nothing reads it after.
        record.description = nullptr;
        AudioEffectInternalState* freed = &record;
        VORLA_DELETE(freed, kMemAudio);
        return result;
    });
}

FMOD_RESULT VorlaAudioEffect_InternalResetCallback(FMOD_DSP_STATE* dspState)
{
    return WithState(dspState, [](AudioEffectInternalState& record, const VorlaAudioEffectDefinition& definition) {
        return CallPlugin(definition.reset, &record.state);
    });
}

FMOD_RESULT VorlaAudioEffect_InternalReadCallback(FMOD_DSP_STATE* dspState, float* inbuffer, float* outbuffer,
                                                  unsigned int length, int inchannels, int outchannels)
{
    return WithState(dspState, [&](AudioEffectInternalState& record, const VorlaAudioEffectDefinition& definition) {
        VorlaAudioEffectState& state = record.state;
        RefreshFromMaster(state);
        float* sideChain = IsSideChainTarget(definition) ? state.sidechainbuffer : nullptr;
        const size_t sideChainBytes = sizeof(float) * length * static_cast<size_t>(inchannels > 0 ? inchannels : 0);
        // A side-chain buffer left from before a gap would feed stale samples.
        const bool clearBefore = sideChain != nullptr && state.currdsptick - state.prevdsptick > length;
        if (clearBefore)
            std::memset(sideChain, 0, sideChainBytes);
        const FMOD_RESULT result = CallPlugin(definition.process, &state, inbuffer, outbuffer, length, inchannels, outchannels);
        if (sideChain != nullptr && !clearBefore)
            std::memset(sideChain, 0, sideChainBytes);
        state.prevdsptick = state.currdsptick;
        return result;
    });
}

FMOD_RESULT VorlaAudioEffect_InternalSetPositionCallback(FMOD_DSP_STATE* dspState, unsigned int pos)
{
    return WithState(dspState, [pos](AudioEffectInternalState& record, const VorlaAudioEffectDefinition& definition) {
        return CallPlugin(definition.setposition, &record.state, pos);
    });
}

FMOD_RESULT VorlaAudioEffect_InternalSetFloatParameterCallback(FMOD_DSP_STATE* dspState, int index, float value)
{
    return WithState(dspState, [index, value](AudioEffectInternalState& record, const VorlaAudioEffectDefinition& definition) {
        return CallPlugin(definition.setfloatparameter, &record.state, index, value);
    });
}

FMOD_RESULT VorlaAudioEffect_InternalGetFloatParameterCallback(FMOD_DSP_STATE* dspState, int index, float* value,
                                                               char* valuestr)
{
    return WithState(dspState, [&](AudioEffectInternalState& record, const VorlaAudioEffectDefinition& definition) {
        return CallPlugin(definition.getfloatparameter, &record.state, index, value, valuestr);
    });
}

AudioEffectInternalDefinition** GatherAudioEffectDefinitions(dynamic_array<AudioEffectInternalDefinition*>& known,
                                                             int* count)
{
    for (AudioEffectInternalDefinition* definition : known)
        definition->m_StillRegistered = false;
    const size_t pluginCount = PluginsGetCount();
    for (size_t plugin = 0; plugin < pluginCount; ++plugin)
    {
        VorlaAudioEffectDefinition** offered = nullptr;
        const int offeredCount = GetAudioEffectDefinitions(static_cast<unsigned long>(plugin), &offered);
        for (int i = 0; i < offeredCount && offered != nullptr; ++i)
        {
            VorlaAudioEffectDefinition* candidate = offered[i];
            if (candidate == nullptr)
                continue;
            AudioEffectInternalDefinition* match = nullptr;
            for (AudioEffectInternalDefinition* definition : known)
                if (std::strncmp(definition->m_Description->m_Definition.name, candidate->name, sizeof(candidate->name)) == 0)
                {
                    match = definition;
                    break;
                }
            if (match != nullptr)
                match->m_StillRegistered = true;
            else
                known.push_back(VORLA_NEW(AudioEffectInternalDefinition, kMemAudio)(candidate, false));
        }
    }
    for (size_t i = 0; i < known.size();)
    {
        if (known[i]->m_StillRegistered)
        {
            ++i;
            continue;
        }
        VORLA_DELETE(known[i], kMemAudio);
        known[i] = known.back();
        known.pop_back();
    }
    *count = static_cast<int>(known.size());
    return known.empty() ? nullptr : known.data();
}

void DestroyAudioEffectDefinitions(dynamic_array<AudioEffectInternalDefinition*>& definitions)
{
    for (AudioEffectInternalDefinition*& definition : definitions)
        VORLA_DELETE(definition, kMemAudio);
    definitions.clear();
}

void AppendAudioDefinitionsWithFlags(const dynamic_array<AudioEffectInternalDefinition*>& gathered, uint64_t flags,
                                     dynamic_array<AudioEffectInternalDefinition*>& out)
{
    for (AudioEffectInternalDefinition* definition : gathered)
        if ((definition->m_Description->m_Definition.flags & flags) != 0)
            out.push_back(definition);
}

AudioEffectInternalDefinition** GetAudioEffectDefinitions(int* count)
{
    *count = 0;
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    return GatherAudioEffectDefinitions(manager->GetAudioEffectInternalDefinitions(), count);
}

void GetAudioSpatializerDefinitions(dynamic_array<AudioEffectInternalDefinition*>& out, uint64_t flags)
{
    int count = 0;
    if (GetAudioEffectDefinitions(&count) == nullptr)
        return;
    AppendAudioDefinitionsWithFlags(GetAudioManager().GetAudioEffectInternalDefinitions(), flags, out);
}
