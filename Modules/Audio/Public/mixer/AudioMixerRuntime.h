#pragma once
// A mixer's run-time state built from its constant: one kit channel group
// per mixer group with faders, effects, sends, receives and ducking, driven
// by snapshot blending, exposed parameters and mute, solo and bypass.
// Building, evaluation and switching run on the main thread; the process
// callbacks on the kit's mixer thread, touching only their own state, the
// shared side-chain buffers and capture buffers.

#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/PluginInterface/AudioPluginInterface.h"
#include "Runtime/Utilities/VorlaGUID.h"

#include <cstdint>

namespace jorvel
{
namespace memory
{
class Allocator;
}
} // namespace jorvel
struct AudioEffectInternalDefinition;

namespace audio
{
namespace mixer
{
enum ChannelGroupDataFlags : uint32_t
{
    kChannelGroupApplyVolume = 1 << 0,
    kChannelGroupMetering = 1 << 1,
    kChannelGroupSuspendDetection = 1 << 2,
};

// A fader's state: volume ramp, meters and the suspend detector.
struct ChannelGroupData
{
    float targetVolume;
    float currentVolume;
    float smoothing;
    float peakRelease;
    float holdDecay;
    float suspendLevel; // power
    int32_t holdLength; // samples
    uint32_t flags;
    int32_t suspendHoldCountdown; // samples; -1 once suspended
    struct Channel
    {
        float peak;
        float peakHold;
        float meanSquare;
        float meanSquareHold;
        int32_t peakHoldCounter;
        int32_t meanSquareHoldCounter;
    } channels[8];
    float maxPeak;
    float maxPeakHold;
    float maxMeanSquare;
    float maxMeanSquareHold;
};
static_assert(sizeof(ChannelGroupData) == 61 * 4, "61 float-sized fields");

void SetupChannelGroupData(ChannelGroupData& state, float sampleRate);

enum DuckingParameter
{
    kDuckingThreshold,
    kDuckingRatio,
    kDuckingAttackTime,
    kDuckingReleaseTime,
    kDuckingMakeUpGain,
    kDuckingKnee,
    kDuckingSidechainMix,
    kDuckingParameterCount
};

struct DuckingState
{
    float level; // power
    float gain;
    float gainStep;
    float parameters[kDuckingParameterCount];
    int32_t countdown;
};
static_assert(sizeof(DuckingState) == 11 * 4, "11 float-sized fields");

struct SendState
{
    float targetLevel;
    float currentLevel;
};

struct EffectMemory
{
    FMOD::DSP* dsp;
    FMOD::DSPConnection* wetConnection;
    FMOD::DSPConnection* dryConnection;
    // An amplitude; a send's target level as well.
    float mixLevel;
    // A send's level at the end of its last block.
    float sendLevel;
    float* sideChainBuffer;
};

struct GroupMemory
{
    FMOD::ChannelGroup* group;
    FMOD::DSP* headFader;
    // The kit joins a group's channels and children at the bottom of its
    // chain: a summing unit there gives every effect an input to split a
    // dry path from. Only in groups with effects that have a mix level.
    FMOD::DSP* inputUnit;
    ChannelGroupData headFaderState;
    ChannelGroupData embeddedFaderState;
    uint8_t resultingMute;
};

struct AudioMixerMemory
{
    jorvel::memory::Allocator* allocator;
    uint32_t groupCount;
    uint32_t effectCount;
    uint32_t parameterCount;
    uint32_t exposedParameterCount;

    GroupMemory* groups;
    EffectMemory* effects;
    FMOD::ChannelGroup* muteGroup;

    float* sourceValues;
    float* currentValues;
    float* previousValues;
    uint8_t* changed;
    float* targetValues;
    float* exposedValues; // -infinity: not set

    float progress;
    float transitionTime; // seconds
    bool explicitTargetMode;
    int32_t targetSnapshot;

    float* sideChainBuffers;
    uint32_t sideChainBufferCount;
    int outputRate;
    int outputChannels;
    unsigned int blockLength;
};

// One parameter's blend from `a` towards `b` at `progress` by interpolation
// type 0..5 (linear, smooth, square, square root, jump at start, jump at
// end); equal values give `b`, other types 0.
float InterpolateParameter(uint32_t type, float a, float b, float progress);

// Null when the kit refuses the mixer's own group or memory runs out.
AudioMixerMemory* CreateAudioMixerMemory(const AudioMixerConstant& constant, FMOD::System* system,
                                         jorvel::memory::Allocator& allocator, int startSnapshot, bool suspend);
void UpdateAudioMixerMemory(const AudioMixerConstant& constant, AudioMixerMemory& memory, float deltaTime,
                            FMOD::System* system, float threshold);
void DestroyAudioMixerMemory(AudioMixerMemory* memory, FMOD::System* system);

// The group with this identity, -1 when none.
int FindGroupIndex(const AudioMixerConstant& constant, const VorlaGUID& guid);
// The group's kit channel group; "MuteGroup" for a muted one; null when none.
FMOD::ChannelGroup* FindChannelGroup(const AudioMixerConstant& constant, const AudioMixerMemory& memory,
                                     const VorlaGUID& guid);
// Hangs the mixer's master group below `output`.
void AssignOutputGroup(const AudioMixerConstant& constant, AudioMixerMemory& memory, FMOD::ChannelGroup* output);
void UpdateBypass(const AudioMixerConstant& constant, AudioMixerMemory& memory);
void SetResultingMuteState(const AudioMixerConstant& constant, AudioMixerMemory& memory, uint32_t groupIndex,
                           bool mute);
void SetSuspended(AudioMixerMemory& memory, bool suspend);
// The gathered native plug-in whose name is the effect type's entry of the
// packed effect names, compared exactly; null when none.
AudioEffectInternalDefinition* FindAudioEffectDefinition(const AudioMixerConstant& constant, int32_t type);

// The parameter table of the ducking effect.
extern const VorlaAudioParameterDefinition kDuckingParameters[kDuckingParameterCount];

int AudioMixerFaderProcessCallback(VorlaAudioEffectState* state, float* in, float* out, unsigned int frames,
                                   int inChannels, int outChannels);
int AudioMixerDuckingCreateCallback(VorlaAudioEffectState* state);
int AudioMixerDuckingDestroyCallback(VorlaAudioEffectState* state);
int AudioMixerDuckingSetParameterCallback(VorlaAudioEffectState* state, int index, float value);
int AudioMixerDuckingGetFloatBufferCallback(VorlaAudioEffectState* state, const char* name, float* buffer,
                                            int numSamples);
int AudioMixerDuckingProcessCallback(VorlaAudioEffectState* state, float* in, float* out, unsigned int frames,
                                     int inChannels, int outChannels);
int AudioMixerSendProcessCallback(VorlaAudioEffectState* state, float* in, float* out, unsigned int frames,
                                  int inChannels, int outChannels);
int AudioMixerReceiveProcessCallback(VorlaAudioEffectState* state, float* in, float* out, unsigned int frames,
                                     int inChannels, int outChannels);
} // namespace mixer
} // namespace audio
