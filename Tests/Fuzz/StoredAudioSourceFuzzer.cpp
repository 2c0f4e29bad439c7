// A stored audio source read through the safe binary reader: the first byte
// picks the type tree (bit 0 set: a tree blob taken from the input, as older
// or foreign files bring, any of the four stored versions; clear: the
// class's own tree), the rest is the record. After the consistency rules the
// settings must lie in their ranges (a NaN is out of every range) and every
// curve have a key; the spatial pass runs without a listener and hands the
// channels numbers, and the source stores itself again, and a second read of
// that gives the same bytes.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Tests/Fuzz/FuzzObjectModel.h"
#include "Tests/Fuzz/FuzzStoredRecord.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace
{
// Turns each input into an audio source, lets the class repair it and aborts when a repaired
// value, a cached value or the stored form breaks a rule. A record the reader refuses is only
// destroyed. The seeds come from the current class through SaveSeeds and from two small structs
// with older layouts through SaveOlderSeed. Both end in SaveBytes, which writes the selector, tree
// and record in the order the fuzz entry takes them apart. Prepare has to run before either entry
// point makes a source, as it registers the classes and creates the clip that s_Clip names.
enum : uint8_t
{
    kTreeFromInput = 1 << 0,
};

// A clip the records may name, 2D so that an upgraded record turns 2D.
int s_Clip = 0;

void RegisterAudioClasses()
{
    RegisterAllClasses();
    RegisterClass_SampleClip();
    RegisterClass_AudioClip();
    RegisterClass_AudioBehaviour();
    RegisterClass_AudioSource();
}

void Prepare()
{
    // The static local runs this once per process, however many inputs follow. The classes are
    // registered first because producing the clip needs its type.
    static const bool ready = [] {
        StartFuzzRecordClasses(&RegisterAudioClasses);
        InitializeStdConverters();
        AudioClip* clip = ProduceFuzzObject<AudioClip>();
        clip->Reset();
        // Only the id is kept, and the clip is not destroyed here, so references built from the id
        // later can still find it.
        s_Clip = clip->GetInstanceID();
        return true;
    }();
    (void)ready;
}

// Both ends are included. Comparisons with NaN are false, so NaN fails without a test of its own.
bool InRange(float value, float lo, float hi)
{
    return value >= lo && value <= hi;
}

void CheckCurve(const AnimationCurve& curve, float hi)
{
    if (curve.GetKeyCount() < 1)
        std::abort();
    // Only a lone key has its value checked; a curve with two or more keys passes whatever their
    // values. The count test above also makes GetKey(0) valid.
    if (curve.GetKeyCount() == 1 && !InRange(curve.GetKey(0).value, 0.0f, hi))
        std::abort();
}

void CheckSettings(const AudioSource& s)
{
    // The distances have no upper limit, so infinity passes, while NaN fails the comparisons. The
    // small gap matters only near zero: with a minimum of 0 the maximum must be at least 0.000001,
    // but at 100 a float cannot hold the addition and equal distances pass. The pan is only kept
    // from being NaN.
    const bool inRange = InRange(s.m_Volume, 0, 1) && s.m_Priority >= 0 && s.m_Priority <= 256 &&
                         InRange(s.m_Pitch, -3, 3) && InRange(s.m_DopplerLevel, 0, 5) &&
                         s.m_MinDistance >= 0 && s.m_MaxDistance >= s.m_MinDistance + 0.000001f &&
                         !std::isnan(s.m_Pan2D);
    if (!inRange)
        std::abort();
    const AudioSource::AudioParameters& p = s.GetAudioParameters();
    CheckCurve(p.rolloffCustomCurve, 1.0f);
    CheckCurve(p.panLevelCustomCurve, 1.0f);
    CheckCurve(p.spreadCustomCurve, 1.0f);
    CheckCurve(p.reverbZoneMixCustomCurve, 1.1f);
}

void FuzzSource(const uint8_t* data, size_t size, bool typed)
{
    AudioSource* source = ProduceFuzzObject<AudioSource>();
    if (ReadFuzzObject(*source, data, size, typed))
    {
        // The checks below hold only after this call, since a record may bring any value.
        source->CheckConsistency();
        CheckSettings(*source);
        source->CacheFrameParameters();
        const AudioSource::ParameterCache& cache = source->GetParameterCache();
        // The distances are tested for NaN alone because CheckSettings lets them be infinite; the
        // other cached values must be finite.
        if (!std::isfinite(cache.volume) || !std::isfinite(cache.dopplerPitch) ||
            !std::isfinite(cache.spatialBlendLevel) || !std::isfinite(cache.spread) ||
            !std::isfinite(cache.reverbZoneMix) || std::isnan(cache.minDistance) || std::isnan(cache.maxDistance))
            std::abort();
        CheckFuzzStoredAgain(*source, &ProduceFuzzObject<AudioSource>);
    }
    // Reached after a refused read too, so no input leaves its source behind.
    DestroySingleObject(source);
}

// The older stored versions, as files of their time wrote them.
struct FirstVersionSource
{
    PPtr<AudioClip> clip;
    bool playOnAwake = true;
    float volume = 0.7f;
    float pitch = 1.5f;
    float minVolume = 0.05f;
    float maxVolume = 0.9f;
    float rolloffFactor = 3.0f;
    bool loop = true;
    // Names the real class, so the tree made from this struct carries the type name AudioSource.
    static const char* GetTypeString() { return "AudioSource"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The same function describes the tree and writes the bytes, so the two cannot disagree.
        // The names and their order are the old layout; changing them makes the seed a different
        // format.
        transfer.SetVersion(1);
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(playOnAwake, "m_PlayOnAwake");
        transfer.Align();
        transfer.Transfer(volume, "m_Volume");
        transfer.Transfer(pitch, "m_Pitch");
        transfer.Transfer(minVolume, "m_MinVolume");
        transfer.Transfer(maxVolume, "m_MaxVolume");
        transfer.Transfer(rolloffFactor, "m_RolloffFactor");
        transfer.Transfer(loop, "Loop");
        transfer.Align();
    }
};

struct CurvesSource
{
    // Not stored as a field, only passed to SetVersion, so one struct serves versions 2 and 3.
    int version = 2;
    PPtr<AudioClip> clip;
    float maxDistance = 100.0f;
    AnimationCurve rolloff, panLevel, reverbZoneMix;
    static const char* GetTypeString() { return "AudioSource"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(clip, "m_audioClip");
        transfer.Transfer(maxDistance, "MaxDistance");
        transfer.Transfer(rolloff, "rolloffCustomCurve");
        transfer.Transfer(panLevel, "panLevelCustomCurve");
        transfer.Transfer(reverbZoneMix, "reverbZoneMixCustomCurve");
    }
};

// The selector and the tree have to agree: kTreeFromInput with a tree, 0 with null. Otherwise the
// reader would take tree bytes for the record, or the record for a tree.
bool SaveBytes(const std::string& folder, const std::string& name, uint8_t selector, const TypeTree* tree,
               const dynamic_array<uint8_t>& stored)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.push_back(selector);
    if (tree != nullptr)
        tree->BlobWrite(bytes, false);
    bytes.insert(bytes.end(), stored.begin(), stored.end());
    return SaveFuzzSeed(folder, name, bytes.data(), bytes.size());
}

bool SaveSeeds(const std::string& folder, const std::string& name, AudioSource& source)
{
    dynamic_array<uint8_t> stored(kMemTempAlloc);
    StoreFuzzObject(source, stored);
    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(source, tree, 0);
    dynamic_array<uint8_t> half(kMemTempAlloc);
    // Cuts the record in the middle, rounding down: 101 bytes leave 50.
    half.insert(half.end(), stored.begin(), stored.begin() + stored.size() / 2);
    return SaveBytes(folder, name + "-own-tree", 0, nullptr, stored) &&
           SaveBytes(folder, name + "-typed", kTreeFromInput, &tree, stored) &&
           SaveBytes(folder, name + "-truncated", 0, nullptr, half);
}

// An older layout under its own tree.
template<class Stored>
bool SaveOlderSeed(const std::string& folder, const std::string& name, Stored& stored)
{
    TypeTree tree(kMemTempAlloc);
    GenerateTypeTreeTransfer generate(tree, 0, &stored, sizeof(Stored));
    // Runs Transfer once to build the tree; the second run below writes the values that tree
    // describes.
    generate.TransferWithTypeString(stored, "Base", Stored::GetTypeString(), 0);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter writer(bytes, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    cache.InitWrite(writer);
    stored.Transfer(transfer);
    // Finishes the cached writing before the bytes are used, or the end of the record could be
    // missing.
    cache.CompleteWriting();
    return SaveBytes(folder, name, kTreeFromInput, &tree, bytes);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    // An empty input has no selector byte; an input of one byte goes on with an empty record.
    if (size < 1)
        return 0;
    // Only bit 0 counts, so 0x02 acts as 0x00 and 0x03 as 0x01.
    FuzzSource(data + 1, size - 1, (data[0] & kTreeFromInput) != 0);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    Prepare();
    // One source passes through all four states and each builds on the one before, so the order of
    // edits and saves matters. This first save has to come before Reset to show the constructed
    // values.
    AudioSource* source = ProduceFuzzObject<AudioSource>();
    bool ok = SaveSeeds(folder, "constructed", *source);
    source->Reset();
    ok = ok && SaveSeeds(folder, "reset", *source);
    // Every setting out of range, curves empty or with one wild key.
    source->SetAudioClip(PPtr<AudioClip>(s_Clip));
    source->m_Priority = 300;
    source->m_Pitch = 5.0f;
    source->m_Volume = -1.0f;
    source->m_DopplerLevel = NAN;
    source->m_MinDistance = -3.0f;
    source->m_MaxDistance = 0.0f;
    source->m_RolloffMode = 9;
    AudioSource::AudioParameters& p = source->GetAudioParameters();
    // Leaves the curve with no keys, the case CheckCurve rejects unless the consistency rules add
    // one.
    p.rolloffCustomCurve.RemoveKeys(0, p.rolloffCustomCurve.GetKeyCount());
    p.panLevelCustomCurve.GetKey(0).value = 7.0f;
    p.reverbZoneMixCustomCurve.GetKey(0).value = -7.0f;
    ok = ok && SaveSeeds(folder, "out-of-range", *source);
    // NaN settings and lone keys.
    source->m_Volume = source->m_Pitch = source->m_MinDistance = source->m_MaxDistance = source->m_Pan2D = NAN;
    // The curve was emptied above, so this NaN becomes its only key. Settings not touched again,
    // such as the priority of 300, stay wild in this seed too.
    p.rolloffCustomCurve.AddKey(AnimationCurve::Keyframe(0.0f, NAN));
    p.panLevelCustomCurve.GetKey(0).value = NAN;
    p.spreadCustomCurve.GetKey(0).value = NAN;
    p.reverbZoneMixCustomCurve.GetKey(0).value = NAN;
    ok = ok && SaveSeeds(folder, "nan", *source);
    DestroySingleObject(source);

    FirstVersionSource first;
    first.clip = PPtr<AudioClip>(s_Clip);
    ok = ok && SaveOlderSeed(folder, "version-1", first);
    CurvesSource curves;
    curves.clip = PPtr<AudioClip>(s_Clip);
    // The keys run from 0 to 100, the same span as the default maxDistance, with values falling
    // from 1 through 0.5 to 0.
    const AnimationCurve::Keyframe rolloff[] = {{0, 1, 0, -1}, {50, 0.5f, 2, -3}, {100, 0, 0, 0}};
    curves.rolloff.Assign(rolloff, rolloff + 3);
    const AnimationCurve::Keyframe pan[] = {{0, 0.8f}};
    curves.panLevel.Assign(pan, pan + 1);
    curves.reverbZoneMix.Assign(pan, pan + 1);
    ok = ok && SaveOlderSeed(folder, "version-2", curves);
    // The curve keys still reach 100 while the range is now zero, so the reader meets a distance
    // it cannot divide by.
    curves.maxDistance = 0.0f;
    ok = ok && SaveOlderSeed(folder, "version-2-no-range", curves);
    curves.version = 3;
    // Puts the range back, so this seed differs from version-2 only in its version number.
    curves.maxDistance = 100.0f;
    ok = ok && SaveOlderSeed(folder, "version-3", curves);
    return ok;
}
