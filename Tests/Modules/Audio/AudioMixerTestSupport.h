/*
 * Builds the input that mixer tests feed to the runtime. A TestMixerDesc is filled in by hand,
 * BuildTestMixerConstant flattens it into one block of bytes that starts with the header, and
 * TestAudioMixer keeps that block and answers GetAudioMixerConstant with a pointer to its start.
 * Groups, effects and parameters refer to each other by index into the description's arrays, so
 * their order there matters. SetDesc has to run before the mixer is asked for its constant,
 * because until then the answer is null.
 */
#pragma once
// Mixers for tests: a description written as plain tables and packed into
// the relocatable constant block the runtime reads (every array after the
// header, 8-byte aligned, reached by its byte offset), and a mixer class
// that hands that block to the runtime. Header only, shared by the audio
// and the audio source test binaries; each registers the classes once with
// RegisterAudioMixerTestClasses.

#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Audio/Public/mixer/AudioMixerConstant.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

#include <cstring>
#include <string>
#include <vector>

// Nothing here is validated when it is packed: indices go into the block as given, which lets a
// test describe targets that do not exist. Group volume and pitch are positions in a snapshot's
// values, not the values themselves.
struct TestMixerDesc
{
    struct Group
    {
        std::string name;
        int32_t parent;
        uint32_t volume;
        uint32_t pitch;
        bool mute = false;
        bool solo = false;
        bool bypassEffects = false;
    };
    struct Effect
    {
        int32_t type;
        uint32_t group;
        // Here -1 means none. Both sendTarget and prevEffect index the effects array, while
        // mixLevel indexes the parameters.
        int32_t sendTarget = -1;
        int32_t mixLevel = -1;
        int32_t prevEffect = -1;
        bool bypass = false;
        std::vector<uint32_t> parameters = {};
    };
    struct Snapshot
    {
        // May be shorter than parameterCount; the missing tail is packed as zeros.
        std::vector<float> values;
        uint32_t interpolation = 0;
        std::vector<audio::mixer::SnapshotOverride> overrides = {};
    };

    std::vector<Group> groups;
    std::vector<Effect> effects;
    std::vector<std::string> effectNames;
    uint32_t numSideChainBuffers = 0;
    std::vector<Snapshot> snapshots;
    // Position i in this list is the slot a test drives through exposedValues[i]; the entry is the
    // parameter it overrides.
    std::vector<uint32_t> exposed;
    uint32_t parameterCount = 0;
};

// The identity of group i in test constants.
inline VorlaGUID TestMixerGroupGUID(uint32_t i)
{
    // Two of the four words vary with the index, so group 2 gets 0x1002, 0x2000, 0x3002, 0x4000
    // and no two indices share an identity.
    return VorlaGUID(0x1000u + i, 0x2000u, 0x3000u + i, 0x4000u);
}

// Packs the description; 64-bit words keep the block aligned for every record.
inline std::vector<uint64_t> BuildTestMixerConstant(const TestMixerDesc& desc)
{
    using namespace audio::mixer;
    std::vector<uint8_t> bytes(sizeof(AudioMixerConstant), 0);
    auto append = [&bytes](const void* data, size_t size) {
        // Rounds the end up to the next multiple of 8 before the data goes in: after 13 bytes the
        // next array starts at 16. Callers keep the returned offset rather than a pointer, since a
        // later resize may move the storage.
        bytes.resize((bytes.size() + 7) & ~size_t(7), 0);
        const uint32_t offset = static_cast<uint32_t>(bytes.size());
        bytes.resize(bytes.size() + size, 0);
        // An empty vector may hand over a null pointer, which memcpy must not be given; an empty
        // array still gets a valid offset.
        if (size > 0)
            std::memcpy(bytes.data() + offset, data, size);
        return offset;
    };
    AudioMixerConstant header{};
    header.groupCount = static_cast<uint32_t>(desc.groups.size());
    std::vector<GroupConstant> groups;
    std::vector<uint32_t> guids;
    std::string names;
    for (size_t i = 0; i < desc.groups.size(); ++i)
    {
        const TestMixerDesc::Group& g = desc.groups[i];
        GroupConstant record{};
        record.parentIndex = g.parent;
        record.volumeIndex = g.volume;
        record.pitchIndex = g.pitch;
        record.mute = g.mute;
        record.solo = g.solo;
        record.bypassEffects = g.bypassEffects;
        groups.push_back(record);
        const VorlaGUID guid = TestMixerGroupGUID(static_cast<uint32_t>(i));
        guids.insert(guids.end(), guid.data, guid.data + 4);
        // Copies the terminator too, so names lie back to back and are told apart by their zero
        // bytes: "Master" and "Music" take 7 + 6 = 13 bytes.
        names.append(g.name.c_str(), g.name.size() + 1);
    }
    header.groupsOffset = append(groups.data(), groups.size() * sizeof(GroupConstant));
    header.groupGUIDsOffset = append(guids.data(), guids.size() * sizeof(uint32_t));
    header.groupNamesOffset = append(names.data(), names.size());

    std::vector<EffectConstant> effects;
    for (const TestMixerDesc::Effect& e : desc.effects)
    {
        EffectConstant record{};
        record.type = e.type;
        record.groupIndex = e.group;
        record.sendTargetEffectIndex = e.sendTarget;
        record.mixLevelIndex = e.mixLevel;
        record.prevEffectIndex = e.prevEffect;
        record.bypass = e.bypass;
        record.parameterCount = static_cast<uint32_t>(e.parameters.size());
        // The index array goes in before the effect records, because each record must already hold
        // its array's offset when the records are copied. Snapshots below follow the same order.
        record.parameterIndicesOffset = append(e.parameters.data(), e.parameters.size() * sizeof(uint32_t));
        effects.push_back(record);
    }
    header.effectCount = static_cast<uint32_t>(effects.size());
    header.effectsOffset = append(effects.data(), effects.size() * sizeof(EffectConstant));
    std::string effectNames;
    for (const std::string& name : desc.effectNames)
        effectNames.append(name.c_str(), name.size() + 1);
    header.effectNameCount = static_cast<uint32_t>(desc.effectNames.size());
    header.effectNamesOffset = append(effectNames.data(), effectNames.size());
    header.numSideChainBuffers = desc.numSideChainBuffers;

    std::vector<SnapshotConstant> snapshots;
    for (const TestMixerDesc::Snapshot& s : desc.snapshots)
    {
        std::vector<float> values = s.values;
        // Gives each snapshot exactly parameterCount values: short lists are padded with 0, longer
        // ones cut.
        values.resize(desc.parameterCount, 0.0f);
        SnapshotConstant record{};
        record.valuesOffset = append(values.data(), values.size() * sizeof(float));
        record.interpolationType = s.interpolation;
        record.overrideCount = static_cast<uint32_t>(s.overrides.size());
        record.overridesOffset = append(s.overrides.data(), s.overrides.size() * sizeof(SnapshotOverride));
        snapshots.push_back(record);
    }
    header.snapshotCount = static_cast<uint32_t>(snapshots.size());
    header.snapshotsOffset = append(snapshots.data(), snapshots.size() * sizeof(SnapshotConstant));
    header.exposedParameterCount = static_cast<uint32_t>(desc.exposed.size());
    header.exposedParameterIndicesOffset = append(desc.exposed.data(), desc.exposed.size() * sizeof(uint32_t));
    header.parameterCount = desc.parameterCount;
    // The header's place was reserved at the start and is filled last, once all offsets are known.
    std::memcpy(bytes.data(), &header, sizeof(header));

    // Rounds up to whole words, so 13 bytes would take 2 words; the spare bytes stay zero.
    std::vector<uint64_t> block((bytes.size() + 7) / 8, 0);
    std::memcpy(block.data(), bytes.data(), bytes.size());
    return block;
}

// A mixer whose constant is a packed test description.
class TestAudioMixer : public AudioMixer
{
    VORLA_DECLARE_OBJECT(TestAudioMixer, AudioMixer)
public:
    // Replaces the whole block, so a pointer obtained earlier from GetAudioMixerConstant must not
    // be used afterwards.
    void SetDesc(const TestMixerDesc& desc) { m_Block = BuildTestMixerConstant(desc); }
    const audio::mixer::AudioMixerConstant* GetAudioMixerConstant() override
    {
        return m_Block.empty() ? nullptr : reinterpret_cast<const audio::mixer::AudioMixerConstant*>(m_Block.data());
    }
    int GetStartSnapshotIndex() const override { return m_StartSnapshot; }
    // Counts runtime builds, which lets a test tell a rebuilt runtime from one that was kept.
    void OnAudioMixerMemoryCreated() override { ++m_MemoryCreations; }

    int m_StartSnapshot = 0;
    int m_MemoryCreations = 0;

private:
    std::vector<uint64_t> m_Block;
};

inline TestAudioMixer::TestAudioMixer(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

inline TestAudioMixer::~TestAudioMixer()
{
}

// Test-only class records (the mixer classes have no stored class), the
// bases first. Defined by VORLA_AUDIO_MIXER_TEST_CLASSES in one file of a
// binary.
void RegisterAudioMixerTestClasses();

#define VORLA_AUDIO_MIXER_TEST_CLASSES()                                              \
    VORLA_IMPLEMENT_REGISTER_CLASS(AudioMixer, 90801, "", kNoClassCallbacks)          \
    VORLA_IMPLEMENT_REGISTER_CLASS(AudioMixerGroup, 90802, "", kNoClassCallbacks)     \
    VORLA_IMPLEMENT_REGISTER_CLASS(TestAudioMixer, 90803, "", kNoClassCallbacks)      \
    void RegisterAudioMixerTestClasses()                                              \
    {                                                                                 \
        RegisterClass_AudioMixer();                                                   \
        RegisterClass_AudioMixerGroup();                                              \
        RegisterClass_TestAudioMixer();                                               \
    }
