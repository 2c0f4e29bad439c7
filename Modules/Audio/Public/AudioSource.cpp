/*
 * Plays a clip, a script filter, one-shots and video sound for a game object, and sends their
 * parameters to the kit. Sounds go into the dry group, which feeds the wet group with the filters,
 * which feeds a mixer group or one of the manager's groups. Play and PlayOneShot build the groups,
 * get a channel, apply a first pass and hand the source to the audio manager, whose Update and
 * FixedUpdate calls then drive DoUpdate. Stop lets channels go and leaves the manager once nothing
 * plays; Cleanup also frees the groups and effects.
 */
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Audio/Public/AudioSourceSpatial.h"

#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioListener.h"
#include "Modules/Audio/Public/mixer/AudioMixer.h"
#include "Modules/Video/Public/VideoAudioData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Core/Modules/IPhysics.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

// The mixer group has no stored class: its reference keeps the stored type name.
template<>
const char* PPtrTypeString<AudioMixerGroup>()
{
    return "PPtr<AudioMixerGroup>";
}

namespace
{
const char* const kSourceFile = "Modules/Audio/Public/AudioSource";

// A filter component added later joins the chain.
void OnDidAddComponent(void* receiver, int, MessageData&)
{
    // Lays the whole chain on the wet group again, creating the new component's effect if it has
    // none; before the groups exist it does nothing.
    static_cast<AudioSource*>(receiver)->ApplyFilters();
}

Transform* TransformOf(const Vorla::Component& component)
{
    // Null for a component without a game object or without a transform, so callers test the
    // result.
    GameObject* gameObject = component.GetGameObjectPtr();
    return gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
}

// Only numbers out of the range are corrected; a NaN passes (the stored
// form's NaNs are replaced before, see NaNTo).
template<class T>
T Clamp(T value, T lo, T hi)
{
    return value < lo ? lo : (value > hi ? hi : value);
}

// A NaN read from a stored record would go on into every pass and the kit.
void NaNTo(float& value, float replacement)
{
    if (std::isnan(value))
        value = replacement;
}

void ClampSingleKey(AnimationCurve& curve, float lo, float hi, float replacingNaN)
{
    // Curves with two or more keys are left as authored; a lone key is a constant, so its value is
    // the whole curve. The key is changed in place, so the curve's cache has to be dropped
    // afterwards.
    if (curve.GetKeyCount() == 1)
    {
        NaNTo(curve.GetKey(0).value, replacingNaN);
        curve.GetKey(0).value = Clamp(curve.GetKey(0).value, lo, hi);
        curve.InvalidateCache();
    }
}

void SetSingleKey(AnimationCurve& curve, float value)
{
    curve.AddKey(AnimationCurve::Keyframe(0.0f, value));
}

void EmptyCurve(AnimationCurve& curve)
{
    curve.RemoveKeys(0, curve.GetKeyCount());
}
} // namespace

AudioSource::AudioParameters::AudioParameters(MemLabelId label)
    : panLevelCustomCurve(label), reverbZoneMixCustomCurve(label), spreadCustomCurve(label), rolloffCustomCurve(label)
{
}

AudioSource::AmbisonicData::AmbisonicData()
{
    std::memset(&record, 0, sizeof(record));
    // Index i * 5 walks the diagonal of a 4x4 matrix (0, 5, 10, 15), so both matrices start as the
    // identity.
    for (int i = 0; i < 4; ++i)
        record.listenermatrix[i * 5] = record.sourcematrix[i * 5] = 1.0f;
}

AudioSource::AudioSource(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode),
      m_Priority(128),
      m_DopplerLevel(1.0f),
      m_MinDistance(1.0f),
      m_MaxDistance(500.0f),
      m_Pan2D(0.0f),
      m_Pitch(1.0f),
      m_Volume(1.0f),
      m_RolloffMode(kRolloffLogarithmic),
      m_Loop(false),
      m_Mute(false),
      m_Spatialize(false),
      m_SpatializePostEffects(false),
      m_BypassEffects(false),
      m_BypassListenerEffects(false),
      m_BypassReverbZones(false),
      m_PlayOnAwake(true),
      m_AudioParameters(label)
{
    std::memset(&m_Cache, 0, sizeof(m_Cache));
    m_ListenerMatrixSerial = 0;
    // The rolloff curve gets no key here; CheckConsistency adds its two default keys when it finds
    // the curve empty.
    SetSingleKey(m_AudioParameters.panLevelCustomCurve, 1.0f);
    SetSingleKey(m_AudioParameters.spreadCustomCurve, 0.0f);
    SetSingleKey(m_AudioParameters.reverbZoneMixCustomCurve, 1.0f);
}

AudioSource::~AudioSource()
{
    // The one-shot records are gone with Stop(true) when the source left its
    // manager; a source that never joined one has none.
    m_OneShots.clear();
    // A dead source must not stay reachable from the manager's scheduled list.
    m_ScheduledNode.RemoveFromList();
    m_Channel.Release();
    // Left only by a source that never left its manager through Cleanup.
    if (m_AmbisonicData != nullptr)
        VORLA_DELETE(m_AmbisonicData, kMemAudio);
}

AudioClip* AudioSource::GetAudioClip() const
{
    // The clip is looked up by its instance ID on each call, so an ID without an object, or with
    // one of another type, reads as null. Callers test the result each time.
    Object* object = InstanceIDToObject(m_AudioClip.GetInstanceID());
    return object != nullptr && object->Is<AudioClip>() ? static_cast<AudioClip*>(object) : nullptr;
}

void AudioSource::Reset()
{
    Super::Reset();
    m_Volume = 1.0f;
    m_Pitch = 1.0f;
    m_Priority = 128;
    m_DopplerLevel = 1.0f;
    m_MinDistance = 1.0f;
    m_MaxDistance = 500.0f;
    m_Pan2D = 0.0f;
    m_RolloffMode = kRolloffLogarithmic;
    m_Loop = m_Mute = m_Spatialize = m_SpatializePostEffects = false;
    m_BypassEffects = m_BypassListenerEffects = m_BypassReverbZones = false;
    m_IgnoreListenerPause = false;
    m_PlayOnAwake = true;
    // The emptied curves are just a step: CheckConsistency below fills them, so it has to run
    // last. The defaults are a rolloff from 1 down to 0, a pan level and spread of 0 and a reverb
    // zone mix of 1.
    EmptyCurve(m_AudioParameters.panLevelCustomCurve);
    EmptyCurve(m_AudioParameters.spreadCustomCurve);
    EmptyCurve(m_AudioParameters.reverbZoneMixCustomCurve);
    EmptyCurve(m_AudioParameters.rolloffCustomCurve);
    std::memset(&m_Cache, 0, sizeof(m_Cache));
    m_ListenerMatrixSerial = 0;
    m_ExtensionProperties.clear();
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    // NaNs take the constructed values.
    NaNTo(m_Volume, 1.0f);
    NaNTo(m_Pitch, 1.0f);
    NaNTo(m_DopplerLevel, 1.0f);
    NaNTo(m_MinDistance, 1.0f);
    NaNTo(m_MaxDistance, 500.0f);
    NaNTo(m_Pan2D, 0.0f);
    // The range checks come after the NaN replacement because Clamp lets a NaN through.
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = Clamp(m_Priority, 0, 256);
    m_Pitch = Clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = Clamp(m_DopplerLevel, 0.0f, 5.0f);
    if (m_MinDistance < 0.0f)
        m_MinDistance = 0.0f;
    // Uses the corrected minimum, so the order matters: a minimum of 1 with a maximum of 0 gives a
    // maximum of 1.000001.
    if (m_MaxDistance < m_MinDistance + 0.000001f)
        m_MaxDistance = m_MinDistance + 0.000001f;

    AnimationCurve& rolloff = m_AudioParameters.rolloffCustomCurve;
    // Missing curves are filled before the single-key clamping below, which needs a key to work
    // on.
    if (rolloff.GetKeyCount() == 0)
    {
        rolloff.m_Curve.reserve(2);
        rolloff.AddKey(AnimationCurve::Keyframe(0.0f, 1.0f));
        rolloff.AddKey(AnimationCurve::Keyframe(1.0f, 0.0f));
    }
    if (m_AudioParameters.panLevelCustomCurve.GetKeyCount() == 0)
        SetSingleKey(m_AudioParameters.panLevelCustomCurve, 0.0f);
    if (m_AudioParameters.spreadCustomCurve.GetKeyCount() == 0)
        SetSingleKey(m_AudioParameters.spreadCustomCurve, 0.0f);
    if (m_AudioParameters.reverbZoneMixCustomCurve.GetKeyCount() == 0)
        SetSingleKey(m_AudioParameters.reverbZoneMixCustomCurve, 1.0f);
    // A lone NaN key takes the constructed key (the rolloff, constructed
    // without keys, its first default key).
    ClampSingleKey(rolloff, 0.0f, 1.0f, 1.0f);
    ClampSingleKey(m_AudioParameters.panLevelCustomCurve, 0.0f, 1.0f, 1.0f);
    ClampSingleKey(m_AudioParameters.spreadCustomCurve, 0.0f, 1.0f, 0.0f);
    ClampSingleKey(m_AudioParameters.reverbZoneMixCustomCurve, 0.0f, 1.1f, 1.0f);

    // Older sources with a 2D clip played 2D whatever their pan level said.
    AudioClip* clip = m_UpgradedFromOldVersion ? GetAudioClip() : nullptr;
    // For a source read from an older record, the clip's own 2D mark wins over a constant pan
    // level: the pan level and the reverb zone mix both become 0. A pan curve with several keys is
    // taken as authored.
    if (clip != nullptr && !clip->m_Legacy3D && m_AudioParameters.panLevelCustomCurve.GetKeyCount() == 1)
    {
        m_AudioParameters.panLevelCustomCurve.GetKey(0).value = 0.0f;
        m_AudioParameters.panLevelCustomCurve.InvalidateCache();
        m_AudioParameters.reverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
        m_AudioParameters.reverbZoneMixCustomCurve.InvalidateCache();
    }
}

// Rebuilds the rolloff curve from the three numbers of a first-version record. The gain at
// distance x is volume / (1 + factor * (x - 1)), held between the two limits: with volume 1,
// factor 1 and limits 0 and 1, distance 2 gives 0.5 and distance 4 gives 0.25.
void AudioSource::CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    auto g = [=](float x) {
        const float denominator = (x - 1.0f) * rolloffFactor + 1.0f;
        // Close to the source the denominator can reach 0 or less, as at distance 0 with a factor
        // of 1; the gain is then the plain volume instead of a division by zero or a negative
        // number.
        const float k = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        return std::max(minVolume, std::min(maxVolume, volume * k));
    };
    AnimationCurve& curve = m_AudioParameters.rolloffCustomCurve;
    EmptyCurve(curve);
    curve.AddKey(AnimationCurve::Keyframe(0.0f, g(0.0f), 0.0f, 0.0f));
    // Distances double from 0.1, so the keys are dense near the source. For a maximum of 500 the
    // loop adds 13 keys, the last at 409.6, between the end keys at 0 and 500.
    for (float t = 0.1f; t < m_MaxDistance; t *= 2.0f)
    {
        // The tangents are slopes to points a tenth of the distance before and after the key: at
        // 1.6 they look at 1.44 and 1.76. Two separate slopes let a key sit on the bend where a
        // limit takes over.
        const float h = t / 10.0f;
        const float value = g(t);
        curve.AddKey(AnimationCurve::Keyframe(t, value, (value - g(t - h)) / h, (g(t + h) - value) / h));
    }
    curve.AddKey(AnimationCurve::Keyframe(m_MaxDistance, g(m_MaxDistance), 0.0f, 0.0f));
}

template<class TransferFunction>
void AudioSource::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The version tells a reader which older branch applies; changing the stored fields or their
    // meaning calls for a new number and a branch for the records before it.
    transfer.SetVersion(4);
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // CheckConsistency reads this flag to let a 2D clip override the pan level.
        if (!transfer.IsCurrentVersion())
            m_UpgradedFromOldVersion = true;
        // First-version records are read by their own field list and leave here, so the other
        // fields keep the values the source had.
        if (transfer.IsOldVersion(1))
        {
            // What a record of the first version that lacks them meant: no
            // attenuation beyond the full range of volumes.
            float minVolume = 0.0f;
            float maxVolume = 1.0f;
            float rolloffFactor = 1.0f;
            transfer.Transfer(m_AudioClip, "m_audioClip");
            transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
            transfer.Transfer(m_Volume, "m_Volume");
            transfer.Transfer(m_Pitch, "m_Pitch");
            transfer.Transfer(minVolume, "m_MinVolume");
            transfer.Transfer(maxVolume, "m_MaxVolume");
            transfer.Transfer(rolloffFactor, "m_RolloffFactor");
            transfer.Transfer(m_Loop, "Loop");
            // The curve depends on m_Volume, which was just read, and on m_MaxDistance, which this
            // record does not hold and so is the one the source already had.
            CreateOpenALRolloff(rolloffFactor, minVolume, maxVolume);
            m_RolloffMode = kRolloffCustom;
            return;
        }
    }
    // The order of these calls is the stored order, with an Align after each run of flags; a flag
    // added to a run belongs before its Align.
    transfer.Transfer(m_OutputAudioMixerGroup, "OutputAudioMixerGroup");
    transfer.Transfer(m_AudioClip, "m_audioClip");
    transfer.Transfer(m_PlayOnAwake, "m_PlayOnAwake");
    transfer.Align();
    transfer.Transfer(m_Volume, "m_Volume");
    transfer.Transfer(m_Pitch, "m_Pitch");
    transfer.Transfer(m_Loop, "Loop");
    transfer.Transfer(m_Mute, "Mute");
    transfer.Transfer(m_Spatialize, "Spatialize");
    transfer.Transfer(m_SpatializePostEffects, "SpatializePostEffects");
    transfer.Align();
    transfer.Transfer(m_Priority, "Priority");
    transfer.Transfer(m_DopplerLevel, "DopplerLevel");
    transfer.Transfer(m_MinDistance, "MinDistance");
    transfer.Transfer(m_MaxDistance, "MaxDistance");
    transfer.Transfer(m_Pan2D, "Pan2D");
    transfer.Transfer(m_RolloffMode, "rolloffMode");
    transfer.Transfer(m_BypassEffects, "BypassEffects");
    transfer.Transfer(m_BypassListenerEffects, "BypassListenerEffects");
    transfer.Transfer(m_BypassReverbZones, "BypassReverbZones");
    transfer.Align();
    transfer.Transfer(m_AudioParameters.rolloffCustomCurve, "rolloffCustomCurve");
    transfer.Transfer(m_AudioParameters.panLevelCustomCurve, "panLevelCustomCurve");
    transfer.Transfer(m_AudioParameters.spreadCustomCurve, "spreadCustomCurve");
    transfer.Transfer(m_AudioParameters.reverbZoneMixCustomCurve, "reverbZoneMixCustomCurve");
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        // The second version kept key times in distance units. A range that
        // is not above 0 has no fraction to map to, so its keys stay as read.
        if (transfer.IsOldVersion(2) && m_MaxDistance > 0.0f && std::isfinite(m_MaxDistance))
        {
            // A key at 250 with a maximum distance of 500 moves to 0.5, so the maximum has to be
            // read before this point.
            const float scale = 1.0f / m_MaxDistance;
            ScaleCurveTime(m_AudioParameters.rolloffCustomCurve, scale);
            ScaleCurveTime(m_AudioParameters.panLevelCustomCurve, scale);
            ScaleCurveTime(m_AudioParameters.spreadCustomCurve, scale);
        }
    }
}

// ---- life cycle ----

void AudioSource::InitializeClass()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<AudioSource>(), kDidAddComponent, &OnDidAddComponent,
                                                  TypeOf<Vorla::Component>());
}

void AudioSource::CleanupClass()
{
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // A source in use takes the loaded values at once through AssignProps, which sends routing,
    // pitch and loop on to live channels. One outside its manager just has its cache refreshed,
    // and that only when a transform and a listener exist.
    if (IsAddedToManager())
    {
        // The first velocity estimate starts from where the source was loaded.
        Transform* transform = TransformOf(*this);
        if ((mode & 0xD) != 0 && transform != nullptr)
            m_Cache.position = transform->GetPosition();
        AssignProps();
    }
    else if (TransformOf(*this) != nullptr && GetAudioManagerPtr() != nullptr &&
             GetAudioManagerPtr()->GetAudioListener() != nullptr)
        CacheFrameParameters();
    Super::AwakeFromLoad(mode);
}

void AudioSource::MainThreadCleanup()
{
    // The sinks are cut loose while the source is still whole, because other holders may keep them
    // after it is gone.
    KillActiveVideoSinks();
    Super::MainThreadCleanup();
}

void AudioSource::AddToManager()
{
    if (m_PlayOnAwake && IsWorldPlaying())
        PlayOnAwake();
    // Video sinks outlive RemoveFromManager, which mutes them; coming back restores their sound.
    UnmuteActiveVideoSinks();
}

void AudioSource::PlayOnAwake()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager != nullptr && manager->GetAudioListener() != nullptr)
    {
        m_DeferredPlayOnAwake = false;
        Play(0.0);
        return;
    }
    // Without a listener yet, the first update plays it.
    m_DeferredPlayOnAwake = true;
    // Loading starts now, so the data has a chance to be ready when the deferred play comes.
    if (AudioClip* clip = GetAudioClip())
        clip->LoadAudioData();
    // Joining the manager is what gets Update called; without it the deferred play would not
    // happen.
    if (manager != nullptr)
        manager->AddAudioSource(this);
}

void AudioSource::RemoveFromManager()
{
    // Video sinks are muted rather than released, so AddToManager can bring them back. The muting
    // comes last, as it also forces the source out of the manager's lists.
    Stop(true);
    Cleanup();
    MuteActiveVideoSinks();
}

void AudioSource::Cleanup()
{
    // Stops everything itself, so it does not depend on an earlier Stop; after the one in
    // RemoveFromManager nothing is left to do. Channels have to go before the groups and the
    // ambisonic record they use.
    Stop(true);
    if (GameObject* gameObject = GetGameObjectPtr())
    {
        for (int i = 0; i < gameObject->GetComponentCount(); ++i)
        {
            MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject->GetComponentPtrAtIndex(i));
            if (behaviour != nullptr && behaviour->GetAudioCustomFilter() != nullptr)
                behaviour->GetAudioCustomFilter()->Cleanup();
        }
    }
    // The effect owns its record and frees it with itself.
    m_SpatializerData = nullptr;
    if (m_SpatializerDSP != nullptr)
    {
        VORLA_FMOD_CHECK(m_SpatializerDSP->release());
        m_SpatializerDSP = nullptr;
    }
    // The channels' decoders went with their channels in Stop.
    if (m_AmbisonicData != nullptr)
    {
        VORLA_DELETE(m_AmbisonicData, kMemAudio);
        m_AmbisonicData = nullptr;
    }
    if (m_dryGroup != nullptr)
    {
        VORLA_FMOD_CHECK(m_dryGroup->release());
        // Null tells CreateFMODGroups to make the group anew at the next play.
        m_dryGroup = nullptr;
    }
    if (m_wetGroup != nullptr)
    {
        VORLA_FMOD_CHECK(m_wetGroup->release());
        m_wetGroup = nullptr;
    }
    m_LocalChannels.clear();
}

// Takes the source out of the manager once it has nothing to play. A live channel or a one-shot
// keeps it in whatever force says; a video sink keeps it in unless force is set.
void AudioSource::CleanAudioSource(bool force)
{
    if (m_Channel || !m_OneShots.empty() || (!force && !m_VideoSinks.empty()))
        return;
    std::vector<FMOD::DSP*> filters;
    // Asks for existing effects only, since there is no point in creating one just to detach it.
    // ApplyFilters hangs them in again at the next play.
    GetFilterComponents(filters, false);
    for (FMOD::DSP* dsp : filters)
        VORLA_FMOD_CHECK(dsp->remove());
    if (AudioManager* manager = GetAudioManagerPtr())
        manager->RemoveAudioSource(this);
    else
    {
        // With no manager to do it, the source unlinks itself from both lists.
        m_SourceNode.RemoveFromList();
        m_ScheduledNode.RemoveFromList();
    }
}

// ---- groups and filters ----

namespace
{
AudioMixerGroup* OutputGroupOf(const PPtr<AudioMixerGroup>& group)
{
    // Null when the reference does not resolve to a mixer group; the routing then falls back to
    // the manager's own groups.
    return dynamic_instanceID_cast<AudioMixerGroup>(group.GetInstanceID());
}

AudioMixer* OutputMixerOf(const PPtr<AudioMixerGroup>& group)
{
    AudioMixerGroup* mixerGroup = OutputGroupOf(group);
    return mixerGroup != nullptr ? mixerGroup->GetAudioMixer() : nullptr;
}
} // namespace

// Meant to be called at each play: groups and a spatializer that exist are kept, missing ones are
// made, and a spatializer no longer wanted is released. With no running kit it does nothing, so
// the groups can still be null afterwards.
void AudioSource::CreateFMODGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->GetFMODSystem() == nullptr)
        return;
    if (m_dryGroup == nullptr)
        VORLA_FMOD_CHECK(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcDryGroup", &m_dryGroup));
    if (m_wetGroup == nullptr)
        VORLA_FMOD_CHECK(GetAudioManager().GetFMODSystem()->createChannelGroup("ASrcWetGroup", &m_wetGroup));
    if (!m_Spatialize)
    {
        // The effect owns its record and frees it with itself.
        m_SpatializerData = nullptr;
        if (m_SpatializerDSP != nullptr)
        {
            VORLA_FMOD_CHECK(m_SpatializerDSP->release());
            m_SpatializerDSP = nullptr;
        }
    }
    else if (m_SpatializerDSP == nullptr && manager->RequiresCustomSpatializer())
    {
        // A failed spatializer leaves Spatialize set: the next call tries again.
        if (AudioEffectInternalDefinition* definition = manager->GetCurrentSpatializerDefinition())
        {
            // Also fills m_SpatializerData, which belongs to the effect, so the two pointers have
            // to be cleared together.
            m_SpatializerDSP = definition->CreateDSP(manager->GetFMODSystem(), nullptr, nullptr, nullptr, &m_SpatializerData);
            if (m_SpatializerDSP != nullptr)
                ApplyFilters();
            else
                WarningStringObject("Audio source failed to initialize audio spatializer. Please check that the project "
                                    "audio settings and make sure that the selected spatializer is compatible with the "
                                    "target.",
                                    GetInstanceID());
        }
        else
            WarningStringObject("Audio source failed to initialize audio spatializer. An audio spatializer is specified "
                                "in the audio project settings, but the associated plugin was not found or initialized "
                                "properly. Please make sure that the selected spatializer is compatible with the target.",
                                GetInstanceID());
    }
    // Runs also when nothing new was made, because the output group or a bypass flag may have
    // changed since the last call.
    ConfigureFMODGroups();
    if (AudioMixer* mixer = OutputMixerOf(m_OutputAudioMixerGroup))
        mixer->ResumeProcessing();
}

// Wires the sound path: normally dry group into wet group into parent, and with m_BypassEffects
// dry group straight into the parent, past the filters on the wet group. The parent is the chosen
// mixer group, else one of four manager groups picked by the listener-effect and listener-volume
// flags.
void AudioSource::ConfigureFMODGroups()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (m_dryGroup == nullptr || m_wetGroup == nullptr || manager == nullptr)
        return;
    FMOD::ChannelGroup* newParentGroup = nullptr;
    if (AudioMixerGroup* group = OutputGroupOf(m_OutputAudioMixerGroup))
        if (AudioMixer* mixer = group->GetAudioMixer())
            newParentGroup = mixer->GetFMODChannelGroup(group->GetGroupID());
    // Without a mixer group, or one its mixer has no kit group for.
    if (newParentGroup == nullptr && m_BypassListenerEffects)
        newParentGroup = m_IgnoreListenerVolume ? manager->GetChannelGroup_NoFX_IgnoreVolume()
                                                : manager->GetChannelGroup_NoFX_UseVolume();
    else if (newParentGroup == nullptr)
        newParentGroup = m_IgnoreListenerVolume ? manager->GetChannelGroup_FX_IgnoreVolume()
                                                : manager->GetChannelGroup_FX_UseVolume();
    if (newParentGroup == nullptr)
        return;
    FMOD::ChannelGroup* parentGroup = nullptr;
    if (m_BypassEffects)
    {
        VORLA_FMOD_CHECK(m_dryGroup->getParentGroup(&parentGroup));
        // The group is moved only when its parent differs, so a repeated call leaves the
        // connection alone.
        if (parentGroup != newParentGroup)
            VORLA_FMOD_CHECK(newParentGroup->addGroup(m_dryGroup));
    }
    else
    {
        VORLA_FMOD_CHECK(m_dryGroup->getParentGroup(&parentGroup));
        if (parentGroup != m_wetGroup)
            VORLA_FMOD_CHECK(m_wetGroup->addGroup(m_dryGroup));
    }
    parentGroup = nullptr;
    VORLA_FMOD_CHECK(m_wetGroup->getParentGroup(&parentGroup));
    if (parentGroup != newParentGroup)
        VORLA_FMOD_CHECK(newParentGroup->addGroup(m_wetGroup));
    // A changed bypass flag can change which group the spatializer belongs on, so the chain is
    // laid again.
    ApplyFilters();
}

// Appends the script filters' effects in component order and answers whether it added one; entries
// already in the list don't count. With create, a filter is asked to make a missing effect;
// otherwise one without an effect is passed over.
bool AudioSource::GetFilterComponents(std::vector<FMOD::DSP*>& out, bool create) const
{
    GameObject* gameObject = GetGameObjectPtr();
    if (gameObject == nullptr)
        return false;
    const size_t before = out.size();
    // The built-in filter components come with their own classes; script
    // filters are the ones this system has.
    for (int i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject->GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        FMOD::DSP* dsp = create ? behaviour->GetOrCreateDSP() : behaviour->GetDSP();
        if (dsp != nullptr)
            out.push_back(dsp);
    }
    return out.size() > before;
}

// Takes each effect out and adds it again instead of patching the chain, so it can be called
// whenever groups or components may have changed. Component order decides the order of the
// filters.
void AudioSource::ApplyFilters()
{
    if (m_wetGroup == nullptr)
        return;
    std::vector<FMOD::DSP*> filters;
    GetFilterComponents(filters, true);
    for (FMOD::DSP* dsp : filters)
    {
        // A filter that PlayScriptFilter plays is the sound itself; hung on the wet group as well,
        // it would sit in the path of its own output.
        if (dsp == m_PlayingDSP)
            continue;
        VORLA_FMOD_CHECK(dsp->remove());
        VORLA_FMOD_CHECK(m_wetGroup->addDSP(dsp, 0));
    }
    if (m_SpatializerDSP != nullptr)
    {
        VORLA_FMOD_CHECK(m_SpatializerDSP->remove());
        // The dry group feeds the wet one, so there the spatializer works before the filters; on
        // the wet group, added after them, it works behind them. With m_BypassEffects the dry
        // group's sound skips the wet group, so the dry group is the right place whatever the
        // other flag says.
        if (m_BypassEffects || !m_SpatializePostEffects)
            VORLA_FMOD_CHECK(m_dryGroup->addDSP(m_SpatializerDSP, NULL));
        else
            VORLA_FMOD_CHECK(m_wetGroup->addDSP(m_SpatializerDSP, NULL));
    }
    // An effect hung in again has to take the state DoUpdate last chose, or it would run although
    // all channels are virtual.
    SetEffectActiveState(!m_EffectsInactive);
}

void AudioSource::SetEffectActiveState(bool active)
{
    if (m_SpatializerDSP != nullptr)
        VORLA_FMOD_CHECK(m_SpatializerDSP->setActive(active));
    // Script filters are left alone; the built-in ones come with their classes.
}

// ---- playing ----

void AudioSource::TellScriptsOfPlay()
{
    if (!AudioScriptsListen())
        return;
    AudioScriptingClasses::InvokeOnAudioSourcePlay(Scripting::ScriptingWrapperFor(this), nullptr);
}

// Starts the main sound, resumes it when its channel is paused, or restarts it when it is not;
// one-shots go on in each case. The time goes to ScheduleSource, where above 0 means a point on
// the audio clock and below 0 a delay. A resume ignores it.
void AudioSource::Play(double time)
{
    if (IsAudioDisabledForClips())
        return;
    if (!IsAddedToManager())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    AudioClip* clip = GetAudioClip();
    if (clip != nullptr && clip->m_Ambisonic && m_Spatialize)
        WarningStringObject("Playing an ambisonic audio clip on a spatialized audio source is not expected. "
                            "Spatialization, distance attenuation, and SetSpatializerFloat script calls may not work "
                            "as expected.",
                            GetInstanceID());
    // The groups come first, as the channel is put into the dry group below.
    CreateFMODGroups();
    if (clip != nullptr && clip->GetLoadState() == 0)
        clip->LoadAudioData();

    if (m_Channel)
    {
        m_Channel->setChannelGroup(m_dryGroup);
        if (m_Channel->m_Paused)
        {
            // Brings the paused channel up to date before it is let go. UpdatePauseState can still
            // hold it back when the manager asks for a pause. Scripts are not told of a resume.
            AssignProps();
            ApplyPassToChannel(m_Channel);
            m_Paused = false;
            UpdatePauseState();
            return;
        }
        // Ends the old channel but leaves one-shots. With nothing else to play, the source also
        // drops out of the manager and its filters are detached, which ApplyFilters and
        // ScheduleSource below make good.
        Stop(false);
    }

    // Without a clip the first script filter is the sound. A false answer ends the play here; true
    // without a channel still goes on to tell the scripts.
    if (clip != nullptr)
        m_Channel = clip->AllocateChannel(true, 0);
    else if (!PlayScriptFilter())
        return;
    if (m_Channel)
    {
        m_Channel->setChannelGroup(m_dryGroup);
        if (clip != nullptr && clip->m_Ambisonic)
            AddAmbisonicDSP(m_Channel);
        ApplyFilters();
        // Settings and position are in place before the source is scheduled, so the channel does
        // not start with the kit's defaults.
        AssignProps();
        ApplyPassToChannel(m_Channel);
        m_Paused = false;
        // A played filter has no sound to seek in.
        if (m_PlayingDSP == nullptr)
            m_Channel->SetPositionPCM(m_StartSamplePosition);
        GetAudioManager().ScheduleSource(this, time);
    }
    TellScriptsOfPlay();
}

// Plays the first script filter on a kit channel of its own, wrapped in a SoundChannel made with
// an empty sound handle. It answers true also when there was nothing to play: no kit, no filter,
// or an effect that is not a script filter. False means a filter was found but is in use by a
// listener or could not be started.
bool AudioSource::PlayScriptFilter()
{
    std::vector<FMOD::DSP*> filters;
    if (GetAudioManager().GetFMODSystem() == nullptr || !GetFilterComponents(filters, true))
        return true;
    AudioCustomFilter* filter = nullptr;
    filters[0]->getUserData(reinterpret_cast<void**>(&filter));
    if (filter == nullptr)
    {
        GameObject* gameObject = GetGameObjectPtr();
        const core::string message = Format("Only custom filters can be played. Please add a custom filter or an "
                                            "audioclip to the audiosource (%s).",
                                            gameObject != nullptr ? gameObject->GetName() : "");
        WarningString(message.c_str());
        return true;
    }
    if (filter->m_Listener != nullptr)
    {
        WarningStringObject("GameObject has both an AudioSource and an AudioListener attached. While built-in filters "
                            "like lowpass are instantiated separately, the custom script DSP filter components may "
                            "only be used by either the AudioSource or AudioListener at a time. In this case it was "
                            "attached to the AudioListener first, so it remains connected to this.",
                            GetInstanceID());
        return false;
    }
    // Filter and source now point at each other, and ApplyFilters leaves the effect alone; Stop
    // clears both links.
    filter->m_PlayingSource = this;
    m_PlayingDSP = filters[0];
    // The effect may hang on the wet group as an ordinary filter from an earlier ApplyFilters, so
    // it is taken out before it is played.
    VORLA_FMOD_CHECK(m_PlayingDSP->remove());
    FMOD::Channel* fmodChannel = nullptr;
    // Started paused (the third argument), so mode and frequency are set before anything is heard.
    const FMOD_RESULT result = GetAudioManager().GetFMODSystem()->playDSP(FMOD_CHANNEL_FREE, m_PlayingDSP, true, &fmodChannel);
    if (result == FMOD_ERR_CHANNEL_ALLOC)
    {
        WarningStringObject("Ran out of virtual channels. Sound will not be played.", GetInstanceID());
        return false;
    }
    if (result != FMOD_OK)
    {
        const core::string message = Format("Sound could not be played. FMOD Error: %s", FMOD_ErrorString(result));
        ErrorStringObject(message.c_str(), GetInstanceID());
        return false;
    }
    const FMOD_MODE mode = 0x52;
    VORLA_FMOD_CHECK(fmodChannel->setMode(mode));
    int samplerate = 0;
    VORLA_FMOD_CHECK(GetAudioManager().GetFMODSystem()->getSoftwareFormat(&samplerate, NULL, NULL, NULL, NULL, NULL));
    // A filter has no sample rate of its own, so the channel runs at the mixer's output rate.
    VORLA_FMOD_CHECK(fmodChannel->setFrequency(static_cast<float>(samplerate)));
    m_Channel = SoundChannel::Create(SoundHandle(), true);
    if (m_Channel)
        m_Channel->SetFMODChannel(fmodChannel);
    return true;
}

// Plays the clip next to the main sound, on a channel with its own record in m_OneShots, so
// several can overlap. The record is freed by UpdateLocalChannels once the channel has ended, or
// by Stop(true).
void AudioSource::PlayOneShot(AudioClip& clip, float volumeScale)
{
    if (IsAudioDisabledForClips())
        return;
    if (!IsAddedToManager())
    {
        WarningStringObject("Can not play a disabled audio source", GetInstanceID());
        return;
    }
    if (clip.m_Ambisonic && m_Spatialize)
        WarningStringObject("Playing an ambisonic audio clip on a spatialized audio source is not expected. "
                            "Spatialization, distance attenuation, and SetSpatializerFloat script calls will not work "
                            "as expected.",
                            GetInstanceID());
    CreateFMODGroups();
    if (clip.GetLoadState() == 0)
        clip.LoadAudioData();
    OneShot* shot = VORLA_NEW(OneShot, kMemAudio);
    shot->channel = clip.AllocateChannel(true, 0);
    // Without a channel the record goes before it has joined the list, and scripts are not told.
    if (!shot->channel)
    {
        VORLA_DELETE(shot, kMemAudio);
        return;
    }
    SoundChannelInstance& instance = *shot->channel.GetInstance();
    // The flag and the scale are set before UpdateVolume, so that the volume is worked out with
    // them.
    instance.m_Flags |= SoundChannelInstance::kFlagOneShot;
    instance.m_OneShotVolumeScale = volumeScale;
    instance.UpdateVolume();
    instance.SetLoop(false);
    if (clip.m_Ambisonic)
        AddAmbisonicDSP(shot->channel);
    ApplyFilters();
    if (m_dryGroup != nullptr)
        instance.setChannelGroup(m_dryGroup);
    // The channel gets a position before its first pass; without a transform that is the origin.
    Transform* transform = TransformOf(*this);
    const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f::zero;
    const FMOD_VECTOR kitPosition{position.x, position.y, position.z};
    instance.set3DAttributes(&kitPosition, nullptr);
    // Joins the list before AssignProps, because SetPitch and SetLoop there reach one-shots by
    // walking it.
    m_OneShots.push_back(shot->node);
    AssignProps();
    ApplyPassToChannel(shot->channel);
    // A one-shot skips the scheduled start, so the source joins the manager directly.
    GetAudioManager().AddAudioSource(this);
    // Lifts the pause for the whole source: a main channel paused with it goes on as well.
    m_Paused = false;
    UpdatePauseState();
    TellScriptsOfPlay();
}

// Ends the main sound and, when asked, the one-shots, then leaves the manager if nothing else
// keeps the source there. It also cancels a deferred play on awake. Video sinks are not touched.
void AudioSource::Stop(bool stopOneShots)
{
    m_DeferredPlayOnAwake = false;
    m_HasScheduledStartDelay = false;
    m_HasScheduledEndDelay = false;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->Stop();
    m_Channel.ClearInstance();
    m_Channel.Release();
    if (stopOneShots)
    {
        // Takes the front record until the list is empty, as each one is unlinked before it is
        // deleted.
        while (!m_OneShots.empty())
        {
            OneShot* shot = m_OneShots.front()->GetData();
            if (SoundChannelInstance* instance = shot->channel.GetInstance())
                instance->Stop();
            shot->node.RemoveFromList();
            shot->channel.Release();
            VORLA_DELETE(shot, kMemAudio);
        }
    }
    if (m_PlayingDSP != nullptr)
    {
        // Detaching the effect and clearing both links lets ApplyFilters treat it as an ordinary
        // filter again.
        VORLA_FMOD_CHECK(m_PlayingDSP->remove());
        AudioCustomFilter* filter = nullptr;
        VORLA_FMOD_CHECK(m_PlayingDSP->getUserData((void**)&filter));
        if (filter != nullptr)
            filter->m_PlayingSource = nullptr;
        m_PlayingDSP = nullptr;
    }
    // Has to be last, as it looks at the channel and the list emptied above.
    CleanAudioSource(false);
}

// A scheduled source counts as playing before its start, and so does one with a one-shot left in
// the list. The source's own pause switches both off; a pause from the manager shows only through
// the main channel's flag.
bool AudioSource::IsPlaying() const
{
    if (m_ScheduledNode.IsInList() && !m_Paused)
        return true;
    if (!m_OneShots.empty() && !m_Paused)
        return true;
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr || instance->m_Paused)
        return false;
    bool playing = false;
    if (instance->isPlaying(&playing) == FMOD_OK && playing)
        return true;
    // A channel the kit does not report as playing still counts while it is pending.
    return instance->IsPending();
}

// ---- pause and scheduling ----

void AudioSource::SetScheduledStartTick(unsigned int hi, unsigned int lo)
{
    if (!m_Channel)
        return;
    m_Channel->setDelay(FMOD_DELAYTYPE_DSPCLOCK_START, hi, lo);
    // Marks the delay so that UpdatePauseState moves it by the length of a pause.
    m_HasScheduledStartDelay = true;
}

// Asks the manager whether this source must pause, notes the clock when that begins, and joins the
// answer with the source's own pause on the main channel and the one-shots. Only the manager's
// pause is timed; m_Paused alone moves no schedule.
void AudioSource::UpdatePauseState()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr)
        return;
    // A pause that begins while the clock still reads 0 counts too, so the
    // pause is marked apart from the clock it began at.
    const bool pause = manager->ShouldSourcePause(m_IgnoreListenerPause);
    if (pause && !m_PauseStarted)
    {
        m_PauseStartDSPClock = manager->GetDSPClock();
        m_PauseStarted = true;
    }
    else if (!pause && m_PauseStarted)
    {
        // The delays are ticks of the audio clock, so they move by the ticks the pause took: a
        // pause from 48000 to 96000 turns a start at 100000 into one at 148000.
        if (m_HasScheduledStartDelay || m_HasScheduledEndDelay)
            CorrectScheduledTimeAfterUnpause(manager->GetDSPClock() - m_PauseStartDSPClock);
        m_PauseStartDSPClock = 0;
        m_PauseStarted = false;
    }
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->m_Paused = pause || m_Paused;
        instance->UpdatePauseState();
    }
    for (ListNode<OneShot>& shot : m_OneShots)
    {
        if (SoundChannelInstance* instance = shot->channel.GetInstance())
        {
            instance->m_Paused = pause || m_Paused;
            instance->UpdatePauseState();
        }
    }
}

void AudioSource::CorrectScheduledTimeAfterUnpause(uint64_t ticks)
{
    SoundChannelInstance* instance = m_Channel.GetInstance();
    if (instance == nullptr)
        return;
    const auto correct = [&](FMOD_DELAYTYPE type) {
        unsigned int hi = 0;
        unsigned int lo = 0;
        instance->getDelay(type, &hi, &lo);
        // The kit takes a tick as two 32-bit words; they are joined so that the sum carries: low
        // word 0xFFFFFFF0 plus 0x20 gives high word 1 and low word 0x10.
        const uint64_t moved = ((static_cast<uint64_t>(hi) << 32) | lo) + ticks;
        instance->setDelay(type, static_cast<unsigned int>(moved >> 32), static_cast<unsigned int>(moved));
    };
    if (m_HasScheduledStartDelay)
        correct(FMOD_DELAYTYPE_DSPCLOCK_START);
    if (m_HasScheduledEndDelay)
        correct(FMOD_DELAYTYPE_DSPCLOCK_END);
}

// ---- updates ----

void AudioSource::Update()
{
    if (m_DeferredPlayOnAwake)
    {
        // The flag goes first, so a play that fails is not tried again each frame.
        m_DeferredPlayOnAwake = false;
        CacheFrameParameters();
        Play(0.0);
        if (!IsPlaying())
        {
            // The deferral put the source into the manager; if the play did not start, nothing
            // else would take it out here.
            if (AudioManager* manager = GetAudioManagerPtr())
                manager->RemoveAudioSource(this);
            return;
        }
    }
    // 0 means not decided yet. The answer is kept: 2 works in this pass, and 1, for an object
    // under a rigid body, in FixedUpdate, so a source is not updated by both.
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == 2)
        DoUpdate();
}

void AudioSource::FixedUpdate()
{
    if (m_UpdateMode == 0)
        m_UpdateMode = AudioManager::GetAutomaticUpdateMode(GetGameObjectPtr());
    if (m_UpdateMode == 1)
        DoUpdate();
}

// One pass: the cache is worked out once, sent to each live channel, and then to the effects. A
// source outside its manager is skipped.
void AudioSource::DoUpdate()
{
    if (!IsAddedToManager())
        return;
    CacheFrameParameters();
    UpdateLocalChannels(m_LocalChannels);
    // Every channel gets the pass, also those after an audible one.
    bool allVirtual = true;
    for (SoundChannel& channel : m_LocalChannels)
        allVirtual = ApplyCachedParameters(channel) && allVirtual;
    // The references go, the storage stays for the next pass.
    m_LocalChannels.clear_dealloc_none();
    AudioManager* manager = GetAudioManagerPtr();
    allVirtual = allVirtual && manager != nullptr && manager->m_VirtualizeEffects;
    // With m_VirtualizeEffects on, the effects rest while no channel is audible, which includes
    // having no channel. The state is kept so the effect is told only about a change.
    if (allVirtual != m_EffectsInactive)
    {
        SetEffectActiveState(!allVirtual);
        m_EffectsInactive = allVirtual;
    }
    ApplyPluginRecords();
    ApplyLowpassFilter(m_Cache);
}

// Collects the live channels for a pass and clears up after those that ended: a finished main
// channel drops its scheduling, a finished one-shot its record. It appends, so the caller passes
// an empty list.
void AudioSource::UpdateLocalChannels(dynamic_array<SoundChannel>& channels)
{
    if (m_Channel)
        channels.push_back(m_Channel);
    else
    {
        m_HasScheduledStartDelay = false;
        m_HasScheduledEndDelay = false;
        m_ScheduledNode.RemoveFromList();
    }
    // Records are deleted during the walk, so a plain iterator would step on from a freed node.
    for (SafeIterator<ListNode<OneShot>> walk(m_OneShots); ListNode<OneShot>* node = walk.Next();)
    {
        OneShot* shot = node->GetData();
        if (shot->channel)
            channels.push_back(shot->channel);
        else
        {
            shot->node.RemoveFromList();
            shot->channel.Release();
            VORLA_DELETE(shot, kMemAudio);
        }
    }
    for (ListNode<VideoAudioData>& sink : m_VideoSinks)
        if (sink->GetChannel())
            channels.push_back(sink->GetChannel());
}

// ---- video sinks ----

VideoAudioData* AudioSource::CreateSharedVideoAudioData(unsigned channels, unsigned sampleRate)
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return nullptr;
    CreateFMODGroups();
    VideoAudioData* sink = VORLA_NEW(VideoAudioData, kMemVideo)(channels, sampleRate);
    // On failure the reference is dropped before the sink has joined the list, so the source keeps
    // nothing of it.
    if (!sink->InitFMOD(this))
    {
        VideoAudioData::DropReference(sink);
        return nullptr;
    }
    // From here the source holds the sink until KillActiveVideoSinks unlinks it and drops the
    // reference.
    m_VideoSinks.push_back(sink->m_Node);
    const SoundChannel& channel = sink->GetChannel();
    if (channel)
        channel->setChannelGroup(m_dryGroup);
    ApplyFilters();
    AssignProps();
    ApplyPassToChannel(channel);
    // In the manager the source gets its regular passes, which reach the sink's channel through
    // UpdateLocalChannels.
    manager->AddAudioSource(this);
    return sink;
}

void AudioSource::MuteActiveVideoSinks()
{
    for (ListNode<VideoAudioData>& sink : m_VideoSinks)
        if (sink->GetChannel())
            sink->GetChannel()->setMute(true);
    // Forced, because the sinks still in the list would otherwise keep the source in the manager.
    CleanAudioSource(true);
}

void AudioSource::UnmuteActiveVideoSinks()
{
    if (m_VideoSinks.empty())
        return;
    // Cleanup released the groups when the source left its manager, so they are made again before
    // the channels are put into one.
    CreateFMODGroups();
    for (ListNode<VideoAudioData>& sink : m_VideoSinks)
    {
        const SoundChannel& channel = sink->GetChannel();
        if (!channel)
            continue;
        channel->setChannelGroup(m_dryGroup);
        ApplyCachedParameters(channel);
        // Gives back the source's own mute setting, so a muted source stays silent.
        channel->setMute(m_Mute);
    }
    ApplyFilters();
    AssignProps();
    ApplyPluginRecords();
}

void AudioSource::KillActiveVideoSinks()
{
    if (m_VideoSinks.empty())
        return;
    for (SafeIterator<ListNode<VideoAudioData>> walk(m_VideoSinks); ListNode<VideoAudioData>* node = walk.Next();)
    {
        VideoAudioData* sink = node->GetData();
        // Released, unlinked and marked before the reference is dropped, since the drop may free
        // the sink.
        sink->ReleaseFMOD();
        sink->m_Node.RemoveFromList();
        sink->SetReleased();
        // The video's track record may still hold the sink; it checks the flag.
        VideoAudioData::DropReference(sink);
    }
    // The sink list is empty now, so the source leaves the manager unless a channel or a one-shot
    // remains.
    CleanAudioSource(false);
}

// ---- setters ----

void AudioSource::SetPitch(float pitch)
{
    // A refused pitch returns before m_Pitch is written, so the earlier value stays in force for
    // the source and its channels.
    if (std::isnan(pitch))
    {
        WarningStringObject("Attempt to set pitch to NaN value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (std::isinf(pitch))
    {
        WarningStringObject("Attempt to set pitch to infinite value in AudioSource::SetPitch ignored!", GetInstanceID());
        return;
    }
    if (AudioClip* clip = GetAudioClip())
    {
        if (pitch < 0.0f && clip->GetCompressionFormat() != 0 && clip->m_LoadType != SampleClip::kDecompressOnLoad)
        {
            WarningStringObject("Attempt to set pitch to a negative value in AudioSource::SetPitch ignored! This is "
                                "only supported for AudioClips which are stored in an uncompressed format or will be "
                                "decompressed at load time.",
                                GetInstanceID());
            return;
        }
        // For a movie clip -1 becomes 0 and 5 becomes 3; for other clips this method sets no such
        // limits.
        if (clip->GetMovie() != nullptr)
            pitch = Clamp(pitch, 0.0f, 3.0f);
    }
    m_Pitch = pitch;
    // Channels hold their own pitch, so live ones are told now. AssignProps relies on this to pass
    // m_Pitch to a new channel.
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
    {
        instance->m_Pitch = pitch;
        instance->UpdatePitch();
    }
    for (ListNode<OneShot>& shot : m_OneShots)
    {
        if (SoundChannelInstance* instance = shot->channel.GetInstance())
        {
            instance->m_Pitch = pitch;
            instance->UpdatePitch();
        }
    }
}

void AudioSource::SetLoop(bool loop)
{
    m_Loop = loop;
    if (SoundChannelInstance* instance = m_Channel.GetInstance())
        instance->SetLoop(loop);
    // A one-shot must not loop whatever the source does: it would not end, and its record would
    // stay in the list.
    for (ListNode<OneShot>& shot : m_OneShots)
        if (SoundChannelInstance* instance = shot->channel.GetInstance())
            instance->SetLoop(false);
}

void AudioSource::SetSpatialize(bool spatialize)
{
    const bool changed = m_Spatialize != spatialize;
    m_Spatialize = spatialize;
    // Compares the wish with the effect that exists, not just with the old flag, so a call with an
    // unchanged value still tries again after a spatializer failed.
    if (spatialize != (m_SpatializerDSP != nullptr))
    {
        CreateFMODGroups();
        ++m_Cache.rolloffEvaluationID;
    }
    else if (changed)
        ++m_Cache.rolloffEvaluationID;
}

void AudioSource::SetAudioClip(AudioClip* clip)
{
    // Only the reference changes: a sound in play goes on, and the new clip is used when a play
    // next allocates a channel.
    m_AudioClip = PPtr<AudioClip>(clip != nullptr ? clip->GetInstanceID() : 0);
}

// ---- ambisonic decoders ----

void AudioSource::AddAmbisonicDSP(const SoundChannel& channel)
{
    // The flag that marks an ambisonic decoder's definition.
    const uint64_t kDecoderFlag = 4;
    if (m_AmbisonicData == nullptr)
        m_AmbisonicData = VORLA_NEW(AmbisonicData, kMemAudio)();
    AudioManager* manager = GetAudioManagerPtr();
    AudioEffectInternalDefinition* definition =
        manager != nullptr ? manager->GetCurrentAmbisonicDefinition(kDecoderFlag) : nullptr;
    dynamic_array<float>& parameters = m_AmbisonicData->parameters;
    // Infinity marks a parameter whose value is not known yet. The list is rebuilt only when the
    // parameter count differs, so known values survive from one channel to the next.
    if (definition != nullptr && definition->m_Description->m_Definition.numparameters != parameters.size())
    {
        parameters.clear();
        parameters.resize_initialized(definition->m_Description->m_Definition.numparameters,
                                      std::numeric_limits<float>::infinity());
    }
    SoundChannelInstance* instance = channel.GetInstance();
    // A channel has at most one decoder, so one that already has it is left as it is.
    if (instance == nullptr || instance->m_AmbisonicDSP != nullptr)
        return;
    // Each channel's decoder is handed the address of the same record, which is why Cleanup
    // deletes the record only after Stop.
    FMOD::DSP* dsp = instance->AddAmbisonicDSP(static_cast<uint32_t>(kDecoderFlag), &m_AmbisonicData->record);
    if (dsp == nullptr)
    {
        WarningStringObject("Audio source is playing an ambisonic audio clip, but an ambisonic decoder could not be "
                            "created successfully. Make sure an ambisonic decoder is selected in the audio settings.",
                            GetInstanceID());
        return;
    }
    // Values set on an earlier decoder carry over; unknown ones are read
    // from this one.
    for (size_t i = 0; i < parameters.size(); ++i)
    {
        const int index = static_cast<int>(i);
        if (std::isfinite(parameters[i]))
            dsp->setParameter(index, parameters[i]);
        else
        {
            float value = 0.0f;
            if (dsp->getParameter(index, &value, nullptr, 0) == FMOD_OK)
                parameters[i] = value;
        }
    }
}

void AudioSource::ApplyPassToChannel(const SoundChannel& channel)
{
    // Serves a single new channel, so it need not wait for the next DoUpdate. The values come from
    // the cache, which callers refresh first through AssignProps.
    ApplyCachedParameters(channel);
    ApplyPluginRecords();
}

void AudioSource::ApplyPluginRecords()
{
    ApplySpatializerData(m_Cache);
    ApplyAmbisonicData(m_Cache);
}

// ---- extension properties ----

int32_t AudioSource::ReadExtensionName(int index) const
{
    // An index out of range reads as 0, which a stored 0 also does, so callers that must tell them
    // apart check the count first.
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[index].extensionName : 0;
}

int32_t AudioSource::ReadExtensionPropertyName(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[index].propertyName : 0;
}

float AudioSource::ReadExtensionPropertyValue(int index) const
{
    return index >= 0 && index < GetNumExtensionProperties() ? m_ExtensionProperties[index].value : 0.0f;
}

void AudioSource::ClearExtensionProperties(int32_t extensionName)
{
    // Walks from the back, so the entry moved into a gap has already been checked. Order is not
    // kept: removing A from A, B, A, C gives C, B.
    for (int i = GetNumExtensionProperties() - 1; i >= 0; --i)
    {
        if (m_ExtensionProperties[i].extensionName != extensionName)
            continue;
        m_ExtensionProperties[i] = m_ExtensionProperties.back();
        m_ExtensionProperties.pop_back();
    }
}

// ---- the parameter pass ----

void AudioSource::AssignProps()
{
    // Brings the fields back into range and pushes on those with state in the kit: routing, pitch,
    // loop and spatializer. It runs after a load and before a new channel's first pass.
    ConfigureFMODGroups();
    m_DopplerLevel = Clamp(m_DopplerLevel, 0.0f, 5.0f);
    SetPitch(m_Pitch);
    m_Priority = Clamp(m_Priority, 0, 256);
    if (m_MinDistance < 0.0f)
        m_MinDistance = 0.0f;
    if (m_MaxDistance < m_MinDistance)
        m_MaxDistance = m_MinDistance;
    m_Pan2D = Clamp(m_Pan2D, -1.0f, 1.0f);
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    SetLoop(m_Loop);
    SetSpatialize(m_Spatialize);
    // Last, so the cache is worked out from the corrected fields.
    CacheFrameParameters();
}

// Fills the positional part of the cache: where the source is, how fast it moves, and both
// relative to the listener. The velocity estimate needs the position of the pass before, so
// m_Cache.position is replaced only at the end.
void AudioSource::CachePositional(const PassInputs& inputs)
{
    GameObject* gameObject = GetGameObjectPtr();
    const SourceComponents components = gameObject != nullptr ? FindSourceComponents(*gameObject, inputs.bodyType) : SourceComponents();
    // The world matrix is built once per pass, here, as the position comes
    // with it; CacheSpatializerData hands it on.
    Vector3f position = m_Cache.position;
    if (components.transform != nullptr)
        WorldMatrixAndPosition(*components.transform, m_Cache.sourceMatrix, position);
    else
        m_Cache.sourceMatrix = Matrix4x4f::identity;
    Vector3f velocity;
    Vorla::Component* body = components.body;
    // The body's class lives in the physics library, which the audio library
    // does not link; a body is a component by its only base, so the
    // component is the body the interface asks for.
    if (body != nullptr && GetIPhysics() != nullptr)
        velocity = GetIPhysics()->GetRigidBodyVelocity(*reinterpret_cast<const Rigidbody*>(body));
    else
    {
        // Estimates the velocity from the movement since the last pass: 2 units at an inverse
        // delta time of 50 give 100 units per second. Without a transform the position is the
        // cached one, so the estimate is 0.
        velocity = (position - m_Cache.position) * inputs.inverseDeltaTime;
    }
    const AudioListener* listener = inputs.listener;
    if (listener != nullptr)
    {
        m_Cache.listenerOffset = position - listener->GetLastPosition();
        m_Cache.relativeVelocity = velocity - listener->GetVelocity();
        m_Cache.distance = Magnitude(m_Cache.listenerOffset);
    }
    else
    {
        // With no listener the source counts as being at distance 0 with no relative speed. The
        // offset still has length 1, so it gives a direction.
        m_Cache.listenerOffset = Vector3f(0, 0, 1);
        m_Cache.relativeVelocity = Vector3f::zero;
        m_Cache.distance = 0.0f;
    }
    m_Cache.position = position;
    m_Cache.velocity = velocity;
}

// CacheFrameParameters and ApplyCachedParameters: AudioSourceSpatial.cpp.

VORLA_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)
VORLA_IMPLEMENT_REGISTER_CLASS(AudioSource, 82, "", kHasInitializeAndCleanupClass)
