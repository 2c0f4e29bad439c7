/*
 * Checks how an AudioSource is written, read back, upgraded from older layouts, clamped and reset.
 * Settings go through a real source, and the outcome is compared either with literal numbers or
 * with what RunAudioSourceReference prints, so the expected bytes and curve keys come from outside
 * the code under test. Older layouts are imitated by small structs whose Transfer methods name the
 * old fields; SafeReadOlderForm carries such a struct into a fresh source. The consistency tests
 * change fields directly and then call CheckConsistency, since the clamping shows after that call
 * and not on assignment. Table-driven tests build a new source per row, so rows can't affect one
 * another.
 */
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// Gives two lowercase digits per byte, so 0x0a becomes "0a" and not "a". Comparing records as text
// also lets a failed expectation print both in readable form.
std::string Hex(const std::vector<uint8_t>& bytes)
{
    std::string hex;
    for (uint8_t b : bytes)
    {
        // Two digits and the terminating zero that snprintf writes.
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    return hex;
}

// Inverse of Hex: "0aff" gives the bytes 10 and 255. A leftover odd digit is dropped, and a pair
// that doesn't start with a hex digit makes stoi throw, which fails the test.
std::vector<uint8_t> FromHex(const std::string& hex)
{
    std::vector<uint8_t> bytes;
    // The bound is written as i + 1 < size because size() - 1 would wrap round to a huge number
    // for an empty string.
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

// Replaces the whole key list. Braced keys read as time, value, inSlope, outSlope, so {0.5f, 1, 2,
// -2} enters at slope 2 and leaves at slope -2. An empty list passes an empty range, which is how
// a test clears a curve.
void SetKeys(AnimationCurve& curve, std::vector<AnimationCurve::Keyframe> keys)
{
    curve.Assign(keys.data(), keys.data() + keys.size());
}

// A source destroyed when the test ends; no scene holds it.
struct BareSource
{
    BareSource() : source(NewBareAudioSource()) {}
    // Runs on every exit from the test's scope, including the early return of a failed ASSERT, so
    // the source doesn't outlive its test.
    ~BareSource() { DestroySingleObject(source); }
    AudioSource* operator->() const { return source; }
    AudioSource* source;
};

// The settings the reference script packs.
void SetPackedSettings(AudioSource& s)
{
    // 1234 is just an instance ID with no clip made for it here. Tests therefore check it through
    // GetAudioClipReference, which hands back the ID, and not through GetAudioClip.
    s.SetAudioClip(PPtr<AudioClip>(1234));
    // The values from here on differ from those Reset gives (volume 1, pitch 1, priority 128,
    // distances 1 and 500), so a field that was skipped in writing, reading or resetting shows up.
    // Mute, SpatializePostEffects and BypassListenerEffects are left alone.
    s.m_PlayOnAwake = false;
    s.m_Volume = 0.25f;
    s.m_Pitch = -0.5f;
    s.m_Loop = true;
    s.m_Spatialize = true;
    s.m_Priority = 200;
    s.m_DopplerLevel = 0.5f;
    s.m_MinDistance = 2.0f;
    s.m_MaxDistance = 40.0f;
    s.m_Pan2D = -0.75f;
    s.m_RolloffMode = AudioSource::kRolloffLinear;
    s.m_BypassEffects = true;
    s.m_BypassReverbZones = true;
    AudioSource::AudioParameters& p = s.GetAudioParameters();
    SetKeys(p.rolloffCustomCurve, {{0, 1}, {1, 0}});
    SetKeys(p.panLevelCustomCurve, {{0, 0.5f}});
    // The second key has unequal slopes, so swapping the incoming and outgoing slope would change
    // the record.
    SetKeys(p.spreadCustomCurve, {{0, 0.25f}, {0.5f, 1, 2, -2}});
    SetKeys(p.reverbZoneMixCustomCurve, {{0, 1.1f}});
}
} // namespace

// Tests writing and reading separately against the same reference bytes. A plain write-then-read
// round trip would pass even if both sides shared the same wrong field order.
TEST(AudioSourceStoredForm, StreamedFormMatchesAnIndependentPackerAndReadsBack)
{
    BareSource written;
    SetPackedSettings(*written.source);
    // The argument has to match the clip ID set in SetPackedSettings.
    const std::string expected = RunAudioSourceReference("pack 1234");
    EXPECT_EQ(Hex(WriteStreamed(*written.source)), expected);

    BareSource read;
    const std::vector<uint8_t> bytes = FromHex(expected);
    // The count of consumed bytes must equal the record's length: a smaller count would mean that
    // trailing fields were not read.
    EXPECT_EQ(ReadStreamed(*read.source, bytes), bytes.size());
    EXPECT_EQ(read->GetAudioClipReference().GetInstanceID(), 1234);
    EXPECT_FALSE(read->m_PlayOnAwake);
    EXPECT_EQ(read->m_Priority, 200);
    EXPECT_EQ(read->m_Pan2D, -0.75f);
    // The stored number of kRolloffLinear, spelled out because the record holds the integer and
    // renumbering the enum would change what old data means.
    EXPECT_EQ(read->m_RolloffMode, 1);
    EXPECT_TRUE(read->m_BypassReverbZones);
    // This flag lies between two true ones in the record, so reading the flags one place off would
    // turn it true.
    EXPECT_FALSE(read->m_BypassListenerEffects);
    ASSERT_EQ(read->GetAudioParameters().spreadCustomCurve.GetKeyCount(), 2);
    EXPECT_EQ(read->GetAudioParameters().spreadCustomCurve.GetKey(1).inSlope, 2.0f);
    // Writing the read source again covers the fields that have no expectation of their own above.
    EXPECT_EQ(Hex(WriteStreamed(*read.source)), expected);
}

TEST(AudioSourceStoredForm, TypeTreeNamesTheFieldsInOrderUnderVersion4)
{
    BareSource source;
    TypeTree tree;
    GenerateTypeTreeTransfer transfer(tree, 0, source.source, sizeof(AudioSource));
    // Runs the source's own transfer code with a transfer that records names and types in the
    // tree, so the layout checked is the one the class really declares.
    source->VirtualRedirectTransfer(transfer);
    EXPECT_STREQ(tree.Root().Type(), "AudioSource");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 4);
    std::vector<std::string> fields;
    // Walks the root's direct children. A curve counts as one field here, and its inner nodes are
    // not listed.
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        fields.push_back(std::string(child.Name()) + " " + child.Type());
    // Compared as an ordered list, so moving, renaming or retyping a field fails as surely as
    // dropping one. m_IgnoreListenerPause has no entry: it is a setting of the source that isn't
    // part of the stored form.
    const std::vector<std::string> expected = {
        "m_GameObject PPtr<GameObject>",
        "m_Enabled UInt8",
        "OutputAudioMixerGroup PPtr<AudioMixerGroup>",
        "m_audioClip PPtr<AudioClip>",
        "m_PlayOnAwake bool",
        "m_Volume float",
        "m_Pitch float",
        "Loop bool",
        "Mute bool",
        "Spatialize bool",
        "SpatializePostEffects bool",
        "Priority int",
        "DopplerLevel float",
        "MinDistance float",
        "MaxDistance float",
        "Pan2D float",
        "rolloffMode int",
        "BypassEffects bool",
        "BypassListenerEffects bool",
        "BypassReverbZones bool",
        "rolloffCustomCurve AnimationCurve",
        "panLevelCustomCurve AnimationCurve",
        "spreadCustomCurve AnimationCurve",
        "reverbZoneMixCustomCurve AnimationCurve",
    };
    EXPECT_EQ(fields, expected);
}

// Each row breaks one limit and names the value CheckConsistency must leave: priority 0 to 256,
// pitch -3 to 3, volume 0 to 1, Doppler level at most 5, minimum distance at least 0.
TEST(AudioSourceConsistency, OutOfRangeSettingsAreClampedSilently)
{
    struct Case
    {
        const char* what;
        // Lambdas without captures convert to plain function pointers, which lets each row carry
        // its own setter and getter.
        void (*set)(AudioSource&);
        // Returns float for all settings so that one comparison serves the table; the integer
        // priorities used here convert exactly.
        float (*get)(const AudioSource&);
        float expected;
    };
    const Case cases[] = {
        {"priority 300", [](AudioSource& s) { s.m_Priority = 300; }, [](const AudioSource& s) { return float(s.m_Priority); }, 256},
        {"priority -4", [](AudioSource& s) { s.m_Priority = -4; }, [](const AudioSource& s) { return float(s.m_Priority); }, 0},
        {"pitch 5", [](AudioSource& s) { s.m_Pitch = 5; }, [](const AudioSource& s) { return s.m_Pitch; }, 3},
        {"pitch -7", [](AudioSource& s) { s.m_Pitch = -7; }, [](const AudioSource& s) { return s.m_Pitch; }, -3},
        {"volume -1", [](AudioSource& s) { s.m_Volume = -1; }, [](const AudioSource& s) { return s.m_Volume; }, 0},
        {"volume 2", [](AudioSource& s) { s.m_Volume = 2; }, [](const AudioSource& s) { return s.m_Volume; }, 1},
        {"doppler 9", [](AudioSource& s) { s.m_DopplerLevel = 9; }, [](const AudioSource& s) { return s.m_DopplerLevel; }, 5},
        {"min distance -2", [](AudioSource& s) { s.m_MinDistance = -2; }, [](const AudioSource& s) { return s.m_MinDistance; }, 0},
        {"max distance 0 under min 1", [](AudioSource& s) { s.m_MaxDistance = 0; },
         [](const AudioSource& s) { return s.m_MaxDistance; }, 1.000001f},
        {"max distance 3 under min 5",
         [](AudioSource& s) {
             // Both distances are set so that the result must follow the source's own minimum. The
             // maximum is lifted to 0.000001 above it: 5 gives 5.000001, as the constructed
             // minimum of 1 gives 1.000001 in the row before.
             s.m_MinDistance = 5;
             s.m_MaxDistance = 3;
         },
         [](const AudioSource& s) { return s.m_MaxDistance; }, 5.000001f},
        {"pan 2D is left for the parameter pass", [](AudioSource& s) { s.m_Pan2D = 4; },
         [](const AudioSource& s) { return s.m_Pan2D; }, 4},
    };
    for (const Case& c : cases)
    {
        BareSource source;
        c.set(*source.source);
        source->CheckConsistency();
        EXPECT_EQ(c.get(*source.source), c.expected) << c.what;
    }
}

// Takes each curve through three states: no keys, one key out of range, and two keys out of range.
// The first is filled with a default, the second clamped, the third left alone.
TEST(AudioSourceConsistency, EmptyCurvesGetTheirDefaultKeysAndSingleKeysAreClamped)
{
    struct Case
    {
        const char* curve;
        // A pointer to member, so the same steps run on whichever curve the row picks.
        AnimationCurve AudioSource::AudioParameters::*member;
        // Value of the key at time 0 that CheckConsistency adds when the curve has none.
        float emptyValue;
        float singleKey;
        // What singleKey must become. The upper limit is not the same everywhere: reverb zone mix
        // goes up to 1.1, while pan level and rolloff stop at 1.
        float clamped;
    };
    const Case cases[] = {
        {"pan level", &AudioSource::AudioParameters::panLevelCustomCurve, 0, 1.5f, 1},
        {"spread", &AudioSource::AudioParameters::spreadCustomCurve, 0, -1, 0},
        {"reverb zone mix", &AudioSource::AudioParameters::reverbZoneMixCustomCurve, 1, 2, 1.1f},
        {"rolloff", &AudioSource::AudioParameters::rolloffCustomCurve, 1, 3, 1},
    };
    for (const Case& c : cases)
    {
        BareSource source;
        AnimationCurve& curve = source->GetAudioParameters().*c.member;
        SetKeys(curve, {});
        source->CheckConsistency();
        ASSERT_GE(curve.GetKeyCount(), 1) << c.curve;
        EXPECT_EQ(curve.GetKey(0).time, 0.0f) << c.curve;
        EXPECT_EQ(curve.GetKey(0).value, c.emptyValue) << c.curve;
        // Rolloff is the one curve here whose default has two keys, falling from 1 at time 0 to 0
        // at time 1.
        if (c.member == &AudioSource::AudioParameters::rolloffCustomCurve)
        {
            ASSERT_EQ(curve.GetKeyCount(), 2);
            EXPECT_EQ(curve.GetKey(1).time, 1.0f);
            EXPECT_EQ(curve.GetKey(1).value, 0.0f);
        }
        else
            EXPECT_EQ(curve.GetKeyCount(), 1) << c.curve;

        // The key sits at 0.5 and not 0 to show that clamping changes the value in place.
        // Replacing the curve by its default would move the key to time 0.
        SetKeys(curve, {{0.5f, c.singleKey}});
        source->CheckConsistency();
        ASSERT_EQ(curve.GetKeyCount(), 1) << c.curve;
        EXPECT_EQ(curve.GetKey(0).value, c.clamped) << c.curve;
        EXPECT_EQ(curve.GetKey(0).time, 0.5f) << c.curve;

        // With two keys the values are kept even far out of range, so 7 and -7 must both survive.
        SetKeys(curve, {{0, 7}, {1, -7}});
        source->CheckConsistency();
        ASSERT_EQ(curve.GetKeyCount(), 2) << c.curve;
        EXPECT_EQ(curve.GetKey(0).value, 7.0f) << c.curve;
        EXPECT_EQ(curve.GetKey(1).value, -7.0f) << c.curve;
    }
}

// A NaN in a stored record would go on into every pass (pitch warning each
// time, NaN volume and distances to the kit): it takes the constructed value.
TEST(AudioSourceConsistency, StoredNaNSettingsAndLoneKeysTakeTheConstructedValues)
{
    BareSource written;
    written->m_Volume = written->m_Pitch = written->m_DopplerLevel = NAN;
    written->m_MinDistance = written->m_MaxDistance = written->m_Pan2D = NAN;
    AudioSource::AudioParameters& w = written->GetAudioParameters();
    // A newly made source has no rolloff keys, so one is added before the loop below writes
    // through GetKey(0).
    SetKeys(w.rolloffCustomCurve, {{0, 0.5f}});
    for (AnimationCurve* curve : {&w.rolloffCustomCurve, &w.panLevelCustomCurve, &w.spreadCustomCurve,
                                  &w.reverbZoneMixCustomCurve})
        curve->GetKey(0).value = NAN;
    BareSource read;
    const std::vector<uint8_t> bytes = WriteStreamed(*written.source);
    // Sending the NaNs through the stored form shows that neither writing nor reading filters
    // them, which leaves the repair to CheckConsistency.
    ASSERT_EQ(ReadStreamed(*read.source, bytes), bytes.size());
    ASSERT_TRUE(std::isnan(read->m_Volume)) << "the record carries the NaNs";
    read->CheckConsistency();

    struct Case
    {
        const char* what;
        float value;
        float expected;
    };
    const AudioSource::AudioParameters& p = read->GetAudioParameters();
    // The rows copy the values as they are now, so this table has to be built after
    // CheckConsistency has run.
    const Case cases[] = {
        {"volume", read->m_Volume, 1},
        {"pitch", read->m_Pitch, 1},
        {"doppler level", read->m_DopplerLevel, 1},
        {"min distance", read->m_MinDistance, 1},
        {"max distance", read->m_MaxDistance, 500},
        // Else the pass would pan it fully left.
        {"stereo pan", read->m_Pan2D, 0},
        {"rolloff key", p.rolloffCustomCurve.GetKey(0).value, 1},
        {"pan level key", p.panLevelCustomCurve.GetKey(0).value, 1},
        {"spread key", p.spreadCustomCurve.GetKey(0).value, 0},
        {"reverb zone mix key", p.reverbZoneMixCustomCurve.GetKey(0).value, 1},
    };
    // NaN is unequal to everything, itself included, so a setting that was not replaced fails here
    // whatever is expected.
    for (const Case& c : cases)
        EXPECT_EQ(c.value, c.expected) << c.what;
    // A lone NaN key is repaired in place. For rolloff this means one key of value 1, not the
    // two-key default that an empty curve receives.
    for (const AnimationCurve* curve : {&p.rolloffCustomCurve, &p.panLevelCustomCurve, &p.spreadCustomCurve,
                                        &p.reverbZoneMixCustomCurve})
        EXPECT_EQ(curve->GetKeyCount(), 1);

    // A NaN of one field leaves the others as stored.
    BareSource one;
    // Tests the order inside CheckConsistency. The minimum must become 1 before the maximum of 0.5
    // is held against it, because comparing with NaN is false and could let 0.5 through.
    one->m_MinDistance = NAN;
    one->m_MaxDistance = 0.5f;
    one->m_Volume = 0.25f;
    one->CheckConsistency();
    EXPECT_EQ(one->m_MinDistance, 1.0f);
    EXPECT_EQ(one->m_MaxDistance, 1.000001f) << "then clamped above the replaced minimum";
    EXPECT_EQ(one->m_Volume, 0.25f);
}

TEST(AudioSourceConsistency, ResetRestoresTheDefaultsKeepsTheClipAndGoes2D)
{
    BareSource source;
    // A reference to the source's own parameters, so the same name shows the curves before and
    // after Reset.
    const AudioSource::AudioParameters& p = source->GetAudioParameters();
    // As made: fully 3D, no rolloff keys yet.
    ASSERT_EQ(p.panLevelCustomCurve.GetKeyCount(), 1);
    EXPECT_EQ(p.panLevelCustomCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(p.rolloffCustomCurve.GetKeyCount(), 0);
    EXPECT_EQ(p.panLevelCustomCurve.GetPreInfinity(), 2);
    EXPECT_EQ(p.panLevelCustomCurve.GetPostInfinity(), 2);
    EXPECT_EQ(p.panLevelCustomCurve.m_RotationOrder, 4);

    SetPackedSettings(*source.source);
    // Adds the flags that SetPackedSettings leaves alone. Now all eight flags in the combined
    // check below are true, and Reset has to clear each of them.
    source->m_Mute = true;
    source->m_SpatializePostEffects = true;
    source->m_BypassListenerEffects = true;
    source->m_IgnoreListenerPause = true;
    source->Reset();
    // Reset keeps the clip reference, unlike the settings checked after it.
    EXPECT_EQ(source->GetAudioClipReference().GetInstanceID(), 1234);
    EXPECT_EQ(source->m_Volume, 1.0f);
    EXPECT_EQ(source->m_Pitch, 1.0f);
    EXPECT_EQ(source->m_Priority, 128);
    EXPECT_EQ(source->m_DopplerLevel, 1.0f);
    EXPECT_EQ(source->m_MinDistance, 1.0f);
    EXPECT_EQ(source->m_MaxDistance, 500.0f);
    EXPECT_EQ(source->m_Pan2D, 0.0f);
    EXPECT_EQ(source->m_RolloffMode, 0);
    EXPECT_TRUE(source->m_PlayOnAwake);
    EXPECT_FALSE(source->m_Loop || source->m_Mute || source->m_Spatialize || source->m_SpatializePostEffects ||
                 source->m_BypassEffects || source->m_BypassListenerEffects || source->m_BypassReverbZones ||
                 source->m_IgnoreListenerPause);
    ASSERT_EQ(p.rolloffCustomCurve.GetKeyCount(), 2);
    EXPECT_EQ(p.rolloffCustomCurve.GetKey(0).time, 0.0f);
    EXPECT_EQ(p.rolloffCustomCurve.GetKey(0).value, 1.0f);
    EXPECT_EQ(p.rolloffCustomCurve.GetKey(1).time, 1.0f);
    EXPECT_EQ(p.rolloffCustomCurve.GetKey(1).value, 0.0f);
    ASSERT_EQ(p.panLevelCustomCurve.GetKeyCount(), 1);
    // Reset and construction differ here: a new source has pan level 1, while a reset one has 0.
    // The packed 0.5 in between shows that Reset really wrote the value.
    EXPECT_EQ(p.panLevelCustomCurve.GetKey(0).value, 0.0f);
    ASSERT_EQ(p.spreadCustomCurve.GetKeyCount(), 1);
    EXPECT_EQ(p.spreadCustomCurve.GetKey(0).value, 0.0f);
    ASSERT_EQ(p.reverbZoneMixCustomCurve.GetKeyCount(), 1);
    EXPECT_EQ(p.reverbZoneMixCustomCurve.GetKey(0).value, 1.0f);
}

namespace
{
// The first stored version, with or without its three rolloff settings.
struct FirstVersionSource
{
    // Not stored itself; it decides whether the record has the three fields at all, which is
    // different from storing them with default values.
    bool withRolloffSettings = true;
    bool playOnAwake = false;
    float volume = 1.0f;
    float pitch = 1.0f;
    float minVolume = 0.0f;
    float maxVolume = 1.0f;
    float rolloffFactor = 1.0f;
    bool loop = true;
    // The record must carry the real class's type name, since it stands for an AudioSource written
    // in an old layout.
    static const char* GetTypeString() { return "AudioSource"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(1);
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        // A bool takes one byte, so the record is padded here to put the following floats on a
        // four-byte boundary.
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        if (withRolloffSettings)
        {
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        }
        transfer.Transfer(loop, "Loop");
        transfer.Align();
    }
};
} // namespace

// Upgrades a first-version record and compares the rolloff curve built from it, key by key, with
// the one the reference computes from the same factor, volumes and a maximum distance of 500.
TEST(AudioSourceStoredForm, FirstVersionBuildsTheRolloffCurveAtDistancesAsNumpy)
{
    struct Case
    {
        bool withRolloffSettings;
        float rolloffFactor, minVolume, maxVolume, volume;
    };
    const Case cases[] = {
        {true, 1, 0, 1, 1},
        {false, 1, 0, 1, 1}, // lacking the three reads as factor 1, volumes 0 and 1
        {true, 2, 0.1f, 0.9f, 0.5f},
        {true, 0.25f, 0, 1, 0.8f},
    };
    for (const Case& c : cases)
    {
        FirstVersionSource stored;
        stored.withRolloffSettings = c.withRolloffSettings;
        // When the record lacks the three settings, the struct holds 7 while the reference is
        // given 1. The 7 is never transferred, so a match shows that the upgrade used its own
        // default.
        stored.rolloffFactor = c.withRolloffSettings ? c.rolloffFactor : 7.0f;
        stored.minVolume = c.minVolume;
        stored.maxVolume = c.maxVolume;
        stored.volume = c.volume;
        BareSource source;
        SafeReadOlderForm(stored, *source.source);
        EXPECT_TRUE(source->GetUpgradedFromOldVersion());
        EXPECT_EQ(source->m_RolloffMode, AudioSource::kRolloffCustom);
        EXPECT_TRUE(source->m_Loop);
        EXPECT_FALSE(source->m_PlayOnAwake);
        EXPECT_EQ(source->m_Volume, c.volume);

        char arguments[160];
        // Nine significant digits are enough to bring any float back unchanged, so the reference
        // computes with the same inputs as the source.
        std::snprintf(arguments, sizeof(arguments), "openal %.9g %.9g %.9g %.9g 500", c.rolloffFactor, c.minVolume,
                      c.maxVolume, c.volume);
        std::istringstream lines(RunAudioSourceReference(arguments));
        std::vector<AnimationCurve::Keyframe> expected;
        AnimationCurve::Keyframe key;
        // Takes four numbers per key and stops when no full set is left. The count check below
        // catches output that ends early.
        while (lines >> key.time >> key.value >> key.inSlope >> key.outSlope)
            expected.push_back(key);
        const AnimationCurve& curve = source->GetAudioParameters().rolloffCustomCurve;
        ASSERT_EQ(curve.GetKeyCount(), int(expected.size())) << arguments;
        for (size_t i = 0; i < expected.size(); ++i)
        {
            const AnimationCurve::Keyframe& k = curve.GetKey(int(i));
            EXPECT_EQ(k.time, expected[i].time) << arguments << " key " << i;
            EXPECT_NEAR(k.value, expected[i].value, 1e-6f) << arguments << " key " << i;
            // The slope tolerance grows with the slope: for an expected -10 it is 0.0001 * 11 =
            // 0.0011. Key times, by contrast, must match exactly.
            EXPECT_NEAR(k.inSlope, expected[i].inSlope, 1e-4f * (1 + std::fabs(expected[i].inSlope))) << arguments << " key " << i;
            EXPECT_NEAR(k.outSlope, expected[i].outSlope, 1e-4f * (1 + std::fabs(expected[i].outSlope))) << arguments << " key " << i;
        }
    }
    // The plain case in numbers: keys 0, 0.1 ... 409.6, 500 and g(500) = 1/500.
    FirstVersionSource plain;
    BareSource source;
    SafeReadOlderForm(plain, *source.source);
    const AnimationCurve& curve = source->GetAudioParameters().rolloffCustomCurve;
    // The 15 keys are one at 0, thirteen from 0.1 doubling up to 0.1 * 4096 = 409.6, and one at
    // the maximum distance of 500.
    ASSERT_EQ(curve.GetKeyCount(), 15);
    EXPECT_EQ(curve.GetKey(0).value, 1.0f);
    EXPECT_EQ(curve.GetKey(1).time, 0.1f);
    // A plain 1 / distance would give 10 at 0.1; the value is held to the maximum volume of 1.
    EXPECT_EQ(curve.GetKey(1).value, 1.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(13).time, 409.6f);
    EXPECT_EQ(curve.GetKey(14).time, 500.0f);
    EXPECT_FLOAT_EQ(curve.GetKey(14).value, 0.002f);
}

namespace
{
// The second and third stored versions: curves in distance units (second)
// or fractions (third).
struct CurvesSource
{
    int version = 2;
    float maxDistance = 100.0f;
    AnimationCurve rolloff, panLevel, spread, reverbZoneMix;
    static const char* GetTypeString() { return "AudioSource"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The version is a field so that one layout can pose as version 2, 3 or 4, and the rows
        // below then differ in nothing but how the version is treated.
        transfer.SetVersion(version);
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(spread, "spreadCustomCurve");
        transfer.Transfer(reverbZoneMix, "reverbZoneMixCustomCurve");
    }
};
} // namespace

// Version 2 key times are distances, and the upgrade divides them by the maximum distance. A slope
// is value per unit of time, so it has to be multiplied by the same amount to keep the curve's
// shape: with range 100, a key at 50 with slopes 2 and -3 moves to 0.5 with slopes 200 and -300.
TEST(AudioSourceStoredForm, SecondVersionCurvesAreRescaledToFractionsOfTheRange)
{
    struct Case
    {
        int version;
        float maxDistance;
        float timeScale; // what the key times are multiplied by
    };
    const Case cases[] = {
        {2, 100, 0.01f},
        {2, 0, 1},   // no range to map to: kept as read
        {2, -5, 1},
        {3, 100, 1}, // already fractions
        {4, 100, 1},
    };
    for (const Case& c : cases)
    {
        CurvesSource stored;
        stored.version = c.version;
        stored.maxDistance = c.maxDistance;
        SetKeys(stored.rolloff, {{0, 1, 0, -1}, {50, 0.5f, 2, -3}});
        SetKeys(stored.panLevel, {{0, 1}, {50, 0.25f, 4, 5}});
        SetKeys(stored.spread, {{10, 0.5f, 6, 7}});
        SetKeys(stored.reverbZoneMix, {{0, 1}, {50, 0.3f, 8, 9}});
        BareSource source;
        SafeReadOlderForm(stored, *source.source);
        // Version 3 also counts as upgraded, although its key times stay as they are. The flag
        // tells that the record was old, not that its curves were rescaled.
        EXPECT_EQ(source->GetUpgradedFromOldVersion(), c.version != 4);
        const AudioSource::AudioParameters& p = source->GetAudioParameters();
        const std::string at = "version " + std::to_string(c.version) + " max " + std::to_string(c.maxDistance);
        ASSERT_EQ(p.rolloffCustomCurve.GetKeyCount(), 2) << at;
        EXPECT_FLOAT_EQ(p.rolloffCustomCurve.GetKey(1).time, 50 * c.timeScale) << at;
        EXPECT_FLOAT_EQ(p.rolloffCustomCurve.GetKey(1).inSlope, 2 / c.timeScale) << at;
        EXPECT_FLOAT_EQ(p.rolloffCustomCurve.GetKey(1).outSlope, -3 / c.timeScale) << at;
        EXPECT_EQ(p.rolloffCustomCurve.GetKey(1).value, 0.5f) << at;
        EXPECT_FLOAT_EQ(p.panLevelCustomCurve.GetKey(1).time, 50 * c.timeScale) << at;
        EXPECT_FLOAT_EQ(p.panLevelCustomCurve.GetKey(1).outSlope, 5 / c.timeScale) << at;
        // Spread has a single key away from 0, so rescaling must also reach curves with one key:
        // 10 becomes 0.1 at range 100, and slope 6 becomes 600.
        EXPECT_FLOAT_EQ(p.spreadCustomCurve.GetKey(0).time, 10 * c.timeScale) << at;
        EXPECT_FLOAT_EQ(p.spreadCustomCurve.GetKey(0).inSlope, 6 / c.timeScale) << at;
        // The reverb zone mix was always read by fraction.
        EXPECT_EQ(p.reverbZoneMixCustomCurve.GetKey(1).time, 50.0f) << at;
        EXPECT_EQ(p.reverbZoneMixCustomCurve.GetKey(1).inSlope, 8.0f) << at;
    }
}

namespace
{
// A record that names its clip and carries one-key pan-level and reverb
// curves, under the given stored version.
struct ClipAndPanSource
{
    int version = 3;
    PPtr<AudioClip> clip;
    AnimationCurve panLevel, reverbZoneMix;
    static const char* GetTypeString() { return "AudioSource"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    // True here, unlike in the other two record structs, because this one holds a clip reference.
    static constexpr bool MightContainPPtr() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(reverbZoneMix, "reverbZoneMixCustomCurve");
    }
};
} // namespace

// A source read from an older version gets pan level 0 and reverb zone mix 0 when its clip is 2D
// and its pan curve is a single key. The rows change one of these conditions at a time to show
// that each is needed.
TEST(AudioSourceConsistency, AnUpgradedSourceWithA2DClipPlaysFully2D)
{
    struct Case
    {
        int version;
        bool clip3D;
        int panKeys;
        bool becomes2D;
    };
    const Case cases[] = {
        {3, false, 1, true},
        {2, false, 1, true},
        {3, true, 1, false},  // a 3D clip keeps its pan level
        {3, false, 2, false}, // a shaped pan curve is kept
        {4, false, 1, false}, // the current form is never changed this way
    };
    EnsureAudioSourceTestClasses();
    for (const Case& c : cases)
    {
        AudioClip* clip = NewPlayerTestObject<AudioClip>();
        // This flag of the clip decides whether the source's old pan level is kept.
        clip->m_Legacy3D = c.clip3D;
        ClipAndPanSource stored;
        stored.version = c.version;
        // The clip is named by the instance ID of a live object, so the source can look it up and
        // read its flag.
        stored.clip = PPtr<AudioClip>(clip->GetInstanceID());
        if (c.panKeys == 1)
            SetKeys(stored.panLevel, {{0, 0.8f}});
        else
            SetKeys(stored.panLevel, {{0, 0.8f}, {1, 0.2f}});
        SetKeys(stored.reverbZoneMix, {{0, 0.9f}});
        BareSource source;
        SafeReadOlderForm(stored, *source.source);
        // The curves are checked after both steps, the read and the consistency pass, so the test
        // fixes their joint result and not which of them makes the change.
        source->CheckConsistency();
        const AudioSource::AudioParameters& p = source->GetAudioParameters();
        const std::string at = "version " + std::to_string(c.version) + (c.clip3D ? " 3D" : " 2D") + " keys " +
                               std::to_string(c.panKeys);
        EXPECT_EQ(source->GetAudioClip(), clip) << at;
        // 0.8 and 0.9 lie inside the clamping ranges, so a change to 0 can't come from ordinary
        // clamping.
        EXPECT_EQ(p.panLevelCustomCurve.GetKey(0).value, c.becomes2D ? 0.0f : 0.8f) << at;
        EXPECT_EQ(p.reverbZoneMixCustomCurve.GetKey(0).value, c.becomes2D ? 0.0f : 0.9f) << at;
        DestroySingleObject(clip);
    }
    // A reference to something that is no clip is no clip.
    BareSource other;
    BareSource source;
    // The ID belongs to a live object of another type. GetAudioClip must check the type and give
    // null, not treat an AudioSource as a clip.
    source->SetAudioClip(PPtr<AudioClip>(other->GetInstanceID()));
    EXPECT_EQ(source->GetAudioClip(), nullptr);
}

TEST(AudioSourceExtensionProperties, ReadsOutsideTheRangeGiveZeroAndClearingKeepsTheOthers)
{
    BareSource source;
    dynamic_array<AudioSource::ExtensionPropertyValue>& records = source->GetExtensionProperties();
    // Each record is extension name, property name, value. Extension 7 appears twice, with another
    // record in between, so clearing it must remove more than one neighbouring run.
    records.push_back({7, 1, 0.5f});
    records.push_back({9, 2, 1.5f});
    records.push_back({7, 3, 2.5f});
    records.push_back({8, 4, 3.5f});
    // With four records the valid indices are 0 to 3, so these are the nearest ones outside on
    // either side.
    for (int index : {-1, 4})
    {
        EXPECT_EQ(source->ReadExtensionName(index), 0);
        EXPECT_EQ(source->ReadExtensionPropertyName(index), 0);
        EXPECT_EQ(source->ReadExtensionPropertyValue(index), 0.0f);
    }
    EXPECT_EQ(source->ReadExtensionPropertyValue(1), 1.5f);
    // Traced by property name, the list is 1, 2, 3, 4. At index 2 the match 3 is overwritten by
    // the last record, giving 1, 2, 4; at index 0 the match 1 is overwritten by 4, giving 4, 2.
    // The survivors are kept but their order is not, so an index held from before the call may
    // name another record.
    source->ClearExtensionProperties(7);
    // From the last record down, each match takes the then-last record's place.
    ASSERT_EQ(source->GetNumExtensionProperties(), 2);
    EXPECT_EQ(source->ReadExtensionPropertyName(0), 4);
    EXPECT_EQ(source->ReadExtensionPropertyName(1), 2);
    source->Reset();
    EXPECT_EQ(source->GetNumExtensionProperties(), 0);
}
