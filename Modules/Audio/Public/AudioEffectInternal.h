#pragma once
// Effect definitions in the native plug-in format (from plug-ins, or built by
// the engine for its own master and mixer effects) turned into kit effect
// descriptions. Definitions are gathered and their effects created on the
// main thread; the internal callbacks run on the kit's mixer thread.

#include "Platform/Audio/AudioKit.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/PluginInterface/AudioPluginInterface.h"

#include <cstdint>


// Shared by a definition and the state of every effect made from it. The
// count is plain: definitions and effects are made and released on the main
// thread.
class AudioEffectInternalDescription
{
public:
    explicit AudioEffectInternalDescription(VorlaAudioEffectDefinition* definition);
    // Only Release destroys a description.
    ~AudioEffectInternalDescription();
    // Frees the description when the last reference goes.
    void Release();
    void Retain() { ++m_RefCount; }

    FMOD_DSP_DESCRIPTION m_Description;
    // A copy of the plug-in's definition pointing at m_ParameterDefinitions.
    VorlaAudioEffectDefinition m_Definition;
    FMOD_DSP_PARAMETERDESC* m_KitParameters;
    VorlaAudioParameterDefinition* m_ParameterDefinitions;
    int m_RefCount;
};

class AudioEffectInternalDescriptionPtr
{
public:
    AudioEffectInternalDescriptionPtr() = default;
    explicit AudioEffectInternalDescriptionPtr(AudioEffectInternalDescription* description) { *this = description; }
    AudioEffectInternalDescriptionPtr(const AudioEffectInternalDescriptionPtr& other) { *this = other.m_Description; }
    ~AudioEffectInternalDescriptionPtr() { *this = nullptr; }
    AudioEffectInternalDescriptionPtr& operator=(const AudioEffectInternalDescriptionPtr& other) { return *this = other.m_Description; }
    AudioEffectInternalDescriptionPtr& operator=(AudioEffectInternalDescription* description);

    AudioEffectInternalDescription* Get() const { return m_Description; }
    AudioEffectInternalDescription* operator->() const { return m_Description; }

private:
    AudioEffectInternalDescription* m_Description = nullptr;
};

// The host's record of one effect: the plug-in's state first (plug-ins get
// a pointer to it), then what the host keeps beside it.
struct AudioEffectInternalState
{
    VorlaAudioEffectState state;
    AudioEffectInternalDescriptionPtr description;
    FMOD::DSP* dsp;
};

struct AudioEffectInternalDefinition
{
    // The flag is not used.
    AudioEffectInternalDefinition(VorlaAudioEffectDefinition* definition, bool isBuiltIn);
    ~AudioEffectInternalDefinition();

    // A kit effect from the definition, or null. With `spatializerData`, a
    // spatializer's data made by its create callback is handed out there.
    FMOD::DSP* CreateDSP(FMOD::System* system, void* effectData, float* sideChainBuffer, void* ambisonicData,
                         VorlaAudioSpatializerData** spatializerData = nullptr);

    AudioEffectInternalDescriptionPtr m_Description;
    bool m_StillRegistered;
};

// The kit callbacks of every described effect.
FMOD_RESULT VorlaAudioEffect_InternalCreateCallback(FMOD_DSP_STATE* dspState);
FMOD_RESULT VorlaAudioEffect_InternalReleaseCallback(FMOD_DSP_STATE* dspState);
FMOD_RESULT VorlaAudioEffect_InternalResetCallback(FMOD_DSP_STATE* dspState);
FMOD_RESULT VorlaAudioEffect_InternalReadCallback(FMOD_DSP_STATE* dspState, float* inbuffer, float* outbuffer,
                                                  unsigned int length, int inchannels, int outchannels);
FMOD_RESULT VorlaAudioEffect_InternalSetPositionCallback(FMOD_DSP_STATE* dspState, unsigned int pos);
FMOD_RESULT VorlaAudioEffect_InternalSetFloatParameterCallback(FMOD_DSP_STATE* dspState, int index, float value);
FMOD_RESULT VorlaAudioEffect_InternalGetFloatParameterCallback(FMOD_DSP_STATE* dspState, int index, float* value,
                                                               char* valuestr);

// The definitions of all native plug-ins, gathered into the audio manager's
// list: null and 0 while audio is disabled or there is no manager.
AudioEffectInternalDefinition** GetAudioEffectDefinitions(int* count);
// Appends the gathered definitions whose flags share a bit with `flags`.
void GetAudioSpatializerDefinitions(dynamic_array<AudioEffectInternalDefinition*>& out, uint64_t flags);

// Brings `known` in line with the definitions the native plug-ins offer now:
// one per name, new ones appended, vanished ones destroyed (order not kept).
// Answers the list (null when empty) and its length.
AudioEffectInternalDefinition** GatherAudioEffectDefinitions(dynamic_array<AudioEffectInternalDefinition*>& known,
                                                             int* count);
// Destroys every definition of the list and empties it; effects made from
// them keep their descriptions until released.
void DestroyAudioEffectDefinitions(dynamic_array<AudioEffectInternalDefinition*>& definitions);
// Appends every definition of `gathered` whose flags share a bit with `flags`.
void AppendAudioDefinitionsWithFlags(const dynamic_array<AudioEffectInternalDefinition*>& gathered, uint64_t flags,
                                     dynamic_array<AudioEffectInternalDefinition*>& out);
