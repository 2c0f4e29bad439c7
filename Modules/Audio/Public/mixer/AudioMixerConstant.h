#pragma once
// The compiled description of a mixer: one relocatable read-only block.
// Every array is reached through a byte offset from the start of the
// constant, so the block can be copied or mapped anywhere as a whole.

#include <cstdint>

namespace audio
{
namespace mixer
{
// Effect types below 1 are the mixer's own; 1..999 the kit's built-in effect
// of that type; 1000 and above a native plug-in named by entry (type - 1000)
// of the packed effect names.
enum AudioMixerEffectType : int32_t
{
    kAudioMixerEffectDucking = -5,
    kAudioMixerEffectReceive = -4,
    kAudioMixerEffectSend = -3,
    kAudioMixerEffectEmbeddedFader = -2,
    kAudioMixerEffectFirstPlugin = 1000,
};

struct GroupConstant
{
    int32_t parentIndex; // -1 for the master group (group 0)
    uint32_t volumeIndex;
    uint32_t pitchIndex;
    uint8_t mute;
    uint8_t solo;
    uint8_t bypassEffects;
};

struct EffectConstant
{
    int32_t type;
    uint32_t groupIndex;
    int32_t sendTargetEffectIndex; // -1 none
    int32_t mixLevelIndex;         // -1 none
    int32_t prevEffectIndex;       // dry-path reference, -1 none
    uint8_t bypass;
    uint32_t parameterCount;
    uint32_t parameterIndicesOffset; // uint32_t[parameterCount]
};

struct SnapshotOverride
{
    uint32_t parameterIndex;
    uint32_t interpolationType;
};

struct SnapshotConstant
{
    uint32_t valuesOffset; // float[parameterCount]
    uint32_t interpolationType;
    uint32_t overrideCount;
    uint32_t overridesOffset; // SnapshotOverride[overrideCount]
};

struct AudioMixerConstant
{
    uint32_t groupCount;
    uint32_t groupsOffset;     // GroupConstant[groupCount]
    uint32_t groupGUIDsOffset; // uint32_t[4 * groupCount]
    uint32_t groupNamesOffset; // zero-terminated names, in group order

    uint32_t effectCount;
    uint32_t effectsOffset;      // EffectConstant[effectCount]
    uint32_t effectNamesOffset;  // zero-terminated plug-in names
    uint32_t effectNameCount;
    uint32_t numSideChainBuffers;

    uint32_t snapshotCount;
    uint32_t snapshotsOffset; // SnapshotConstant[snapshotCount]

    uint32_t exposedParameterCount;
    uint32_t exposedParameterIndicesOffset; // uint32_t[exposedParameterCount]

    uint32_t parameterCount;

    template<class T>
    const T* At(uint32_t offset) const
    {
        return reinterpret_cast<const T*>(reinterpret_cast<const uint8_t*>(this) + offset);
    }

    const GroupConstant& Group(uint32_t i) const { return At<GroupConstant>(groupsOffset)[i]; }
    const uint32_t* GroupGUID(uint32_t i) const { return At<uint32_t>(groupGUIDsOffset) + 4 * i; }
    const EffectConstant& Effect(uint32_t i) const { return At<EffectConstant>(effectsOffset)[i]; }
    const uint32_t* EffectParameters(const EffectConstant& effect) const
    {
        return At<uint32_t>(effect.parameterIndicesOffset);
    }
    const SnapshotConstant& Snapshot(uint32_t i) const { return At<SnapshotConstant>(snapshotsOffset)[i]; }
    const float* SnapshotValues(const SnapshotConstant& snapshot) const { return At<float>(snapshot.valuesOffset); }
    const SnapshotOverride* SnapshotOverrides(const SnapshotConstant& snapshot) const
    {
        return At<SnapshotOverride>(snapshot.overridesOffset);
    }
    uint32_t ExposedParameterIndex(uint32_t i) const { return At<uint32_t>(exposedParameterIndicesOffset)[i]; }

    // The name of entry `index` of a packed list, or null past its end.
    static const char* PackedName(const char* names, uint32_t count, uint32_t index);
    const char* GroupName(uint32_t i) const;
    const char* EffectName(uint32_t i) const;
};
} // namespace mixer
} // namespace audio
