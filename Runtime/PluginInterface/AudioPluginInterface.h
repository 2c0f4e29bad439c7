/*
 * Lays out the records and function pointer types shared by an audio host and its plug-ins, with
 * no code of its own. An effect definition carries the callbacks and points to an array of
 * parameter definitions. Callbacks take a state record first, and that record leads on to the
 * spatializer and ambisonic data. The asserts at the end pin sizes and key offsets, so a field
 * that shifts them stops the build.
 */
#pragma once
// The native audio plug-in format: effect definitions that native plug-ins
// hand the host (VorlaPluginRegistry's audio effect getter), and the state
// the host hands back to every plug-in callback. The layouts are the plug-in
// ABI: the sizes below are checked, fields keep their order.

#include <cstddef>
#include <cstdint>

constexpr uint32_t kVorlaAudioPluginHostAPIVersion = 0x10400;

enum VorlaAudioEffectDefinitionFlags : uint64_t
{
    kVorlaAudioEffectDefinitionFlagIsSideChainTarget = 1 << 0,
    kVorlaAudioEffectDefinitionFlagIsSpatializer = 1 << 1,
};

enum VorlaAudioEffectStateFlags : uint32_t
{
    kVorlaAudioEffectStateFlagIsPlaying = 1 << 0,
    kVorlaAudioEffectStateFlagIsPaused = 1 << 1,
    // Bit 2 has no name here, so this value is 8. The similarly named definition flag is bit 0, so
    // flags can't be copied from one set to the other.
    kVorlaAudioEffectStateFlagIsSideChainTarget = 1 << 3,
};

// Declared ahead because the callback types below take a pointer to it before its fields are
// known.
struct VorlaAudioEffectState;

typedef int (*VorlaAudioEffect_CreateCallback)(VorlaAudioEffectState* state);
typedef int (*VorlaAudioEffect_ReleaseCallback)(VorlaAudioEffectState* state);
typedef int (*VorlaAudioEffect_ResetCallback)(VorlaAudioEffectState* state);
typedef int (*VorlaAudioEffect_ProcessCallback)(VorlaAudioEffectState* state, float* inbuffer, float* outbuffer,
                                                unsigned int length, int inchannels, int outchannels);
typedef int (*VorlaAudioEffect_SetPositionCallback)(VorlaAudioEffectState* state, unsigned int pos);
typedef int (*VorlaAudioEffect_SetFloatParameterCallback)(VorlaAudioEffectState* state, int index, float value);
typedef int (*VorlaAudioEffect_GetFloatParameterCallback)(VorlaAudioEffectState* state, int index, float* value,
                                                          char* valuestr);
typedef int (*VorlaAudioEffect_GetFloatBufferCallback)(VorlaAudioEffectState* state, const char* name, float* buffer,
                                                       int numsamples);
// Not a slot of the effect definition: it is reached through the spatializer and ambisonic
// records, and its result comes back through attenuationOut.
typedef int (*VorlaAudioEffect_DistanceAttenuationCallback)(VorlaAudioEffectState* state, float distanceIn,
                                                            float attenuationIn, float* attenuationOut);

struct VorlaAudioParameterDefinition
{
    // Stored inline, so a terminated string has room for 15 characters.
    char name[16];
    char unit[16];
    const char* description;
    float min;
    float max;
    float defaultval;
    float displayscale;
    // The fields end at 32 + 8 + 5 * 4 = 60 bytes; the pointer's alignment pads the record to 64,
    // which is the stride of the paramdefs array.
    float displayexponent;
};

struct VorlaAudioEffectDefinition
{
    uint32_t structsize;
    uint32_t paramstructsize;
    uint32_t apiversion;
    uint32_t pluginversion;
    uint32_t channels;
    uint32_t numparameters;
    // Six 32-bit fields put this at offset 24, already aligned, so name starts at 32 and create at
    // 64 without padding.
    uint64_t flags;
    char name[32];
    VorlaAudioEffect_CreateCallback create;
    VorlaAudioEffect_ReleaseCallback release;
    VorlaAudioEffect_ResetCallback reset;
    VorlaAudioEffect_ProcessCallback process;
    VorlaAudioEffect_SetPositionCallback setposition;
    // Sits among the callbacks as the sixth of nine pointers, which gives 64 + 9 * 8 = 136 bytes.
    VorlaAudioParameterDefinition* paramdefs;
    VorlaAudioEffect_SetFloatParameterCallback setfloatparameter;
    VorlaAudioEffect_GetFloatParameterCallback getfloatparameter;
    VorlaAudioEffect_GetFloatBufferCallback getfloatbuffer;
};

struct VorlaAudioSpatializerData
{
    float listenermatrix[16];
    float sourcematrix[16];
    float spatialblend;
    float reverbzonemix;
    float spread;
    float stereopan;
    VorlaAudioEffect_DistanceAttenuationCallback distanceattenuationcallback;
};

// A decoder's record: the spatializer's fields, then the number of output
// channels the decoder renders to.
struct VorlaAudioAmbisonicData
{
    float listenermatrix[16];
    float sourcematrix[16];
    float spatialblend;
    float reverbzonemix;
    float spread;
    float stereopan;
    VorlaAudioEffect_DistanceAttenuationCallback distanceattenuationcallback;
    // Follows the 152 bytes laid out as in the spatializer record; four bytes of tail padding then
    // make 160.
    int32_t ambisonicOutChannels;
};

struct VorlaAudioEffectState
{
    uint32_t structsize;
    uint32_t samplerate;
    uint64_t currdsptick;
    uint64_t prevdsptick;
    float* sidechainbuffer;
    void* effectdata;
    // Occupies offsets 40 to 43; four bytes of padding follow so that internal lands on 48.
    uint32_t flags;
    void* internal;
    VorlaAudioSpatializerData* spatializerdata;
    uint32_t dspbuffersize;
    uint32_t hostapiversion;
    // Untyped, unlike spatializerdata, so code must cast it before use.
    void* ambisonicdata;
};

// These numbers hold for 8-byte pointers; a target with 4-byte pointers fails to compile here.
static_assert(sizeof(VorlaAudioParameterDefinition) == 64);
static_assert(sizeof(VorlaAudioEffectDefinition) == 136);
static_assert(offsetof(VorlaAudioEffectDefinition, create) == 64);
static_assert(sizeof(VorlaAudioSpatializerData) == 152);
static_assert(sizeof(VorlaAudioAmbisonicData) == 160);
static_assert(offsetof(VorlaAudioAmbisonicData, ambisonicOutChannels) == 152);
static_assert(sizeof(VorlaAudioEffectState) == 80);
static_assert(offsetof(VorlaAudioEffectState, internal) == 48);
static_assert(offsetof(VorlaAudioEffectState, ambisonicdata) == 72);
