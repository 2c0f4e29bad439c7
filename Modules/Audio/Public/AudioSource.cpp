#include "Modules/Audio/Public/AudioSource.h"

#include "Modules/Audio/Public/AudioClip.h"

#include "Runtime/BaseClasses/ObjectDefines.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"

#include <cmath>
#include <cstring>

// The mixer group class comes with the mixers; until then a source only
// carries its reference under the stored type name.
template<>
const char* PPtrTypeString<AudioMixerGroup>()
{
    return "PPtr<AudioMixerGroup>";
}

namespace
{
// NaN passes through: nothing downstream reads the stored value unchecked.
template<class T>
T Clamp(T value, T lo, T hi)
{
    return value < lo ? lo : (value > hi ? hi : value);
}

void ClampSingleKey(AnimationCurve& curve, float lo, float hi)
{
    if (curve.GetKeyCount() == 1)
    {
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
    SetSingleKey(m_AudioParameters.panLevelCustomCurve, 1.0f);
    SetSingleKey(m_AudioParameters.spreadCustomCurve, 0.0f);
    SetSingleKey(m_AudioParameters.reverbZoneMixCustomCurve, 1.0f);
}

AudioSource::~AudioSource() = default;

AudioClip* AudioSource::GetAudioClip() const
{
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
    m_PlayOnAwake = true;
    EmptyCurve(m_AudioParameters.panLevelCustomCurve);
    EmptyCurve(m_AudioParameters.spreadCustomCurve);
    EmptyCurve(m_AudioParameters.reverbZoneMixCustomCurve);
    EmptyCurve(m_AudioParameters.rolloffCustomCurve);
    std::memset(&m_Cache, 0, sizeof(m_Cache));
    CheckConsistency();
}

void AudioSource::CheckConsistency()
{
    Super::CheckConsistency();
    m_Volume = Clamp(m_Volume, 0.0f, 1.0f);
    m_Priority = Clamp(m_Priority, 0, 256);
    m_Pitch = Clamp(m_Pitch, -3.0f, 3.0f);
    m_DopplerLevel = Clamp(m_DopplerLevel, 0.0f, 5.0f);
    if (m_MinDistance < 0.0f)
        m_MinDistance = 0.0f;
    if (m_MaxDistance < m_MinDistance + 0.000001f)
        m_MaxDistance = m_MinDistance + 0.000001f;

    AnimationCurve& rolloff = m_AudioParameters.rolloffCustomCurve;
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
    ClampSingleKey(rolloff, 0.0f, 1.0f);
    ClampSingleKey(m_AudioParameters.panLevelCustomCurve, 0.0f, 1.0f);
    ClampSingleKey(m_AudioParameters.spreadCustomCurve, 0.0f, 1.0f);
    ClampSingleKey(m_AudioParameters.reverbZoneMixCustomCurve, 0.0f, 1.1f);

    // Older sources with a 2D clip played 2D whatever their pan level said.
    AudioClip* clip = m_UpgradedFromOldVersion ? GetAudioClip() : nullptr;
    if (clip != nullptr && !clip->m_Legacy3D && m_AudioParameters.panLevelCustomCurve.GetKeyCount() == 1)
    {
        m_AudioParameters.panLevelCustomCurve.GetKey(0).value = 0.0f;
        m_AudioParameters.panLevelCustomCurve.InvalidateCache();
        m_AudioParameters.reverbZoneMixCustomCurve.GetKey(0).value = 0.0f;
        m_AudioParameters.reverbZoneMixCustomCurve.InvalidateCache();
    }
}

void AudioSource::CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume)
{
    const float volume = m_Volume;
    auto g = [=](float x) {
        const float denominator = (x - 1.0f) * rolloffFactor + 1.0f;
        const float k = denominator > 0.0f ? 1.0f / denominator : 1.0f;
        return std::max(minVolume, std::min(maxVolume, volume * k));
    };
    AnimationCurve& curve = m_AudioParameters.rolloffCustomCurve;
    EmptyCurve(curve);
    curve.AddKey(AnimationCurve::Keyframe(0.0f, g(0.0f), 0.0f, 0.0f));
    for (float t = 0.1f; t < m_MaxDistance; t *= 2.0f)
    {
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
    transfer.SetVersion(4);
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (!transfer.IsCurrentVersion())
            m_UpgradedFromOldVersion = true;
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
            CreateOpenALRolloff(rolloffFactor, minVolume, maxVolume);
            m_RolloffMode = kRolloffCustom;
            return;
        }
    }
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
            const float scale = 1.0f / m_MaxDistance;
            ScaleCurveTime(m_AudioParameters.rolloffCustomCurve, scale);
            ScaleCurveTime(m_AudioParameters.panLevelCustomCurve, scale);
            ScaleCurveTime(m_AudioParameters.spreadCustomCurve, scale);
        }
    }
}

void AudioSource::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
}

void AudioSource::Update()
{
}

void AudioSource::FixedUpdate()
{
}

void AudioSource::AddToManager()
{
}

void AudioSource::RemoveFromManager()
{
}

void AudioSource::SetScheduledStartTick(unsigned int, unsigned int)
{
}

void AudioSource::UpdatePauseState()
{
}

float AudioSource::EvaluateAttenuationCurve(float) const
{
    return 1.0f;
}

void AudioSource::CacheFrameParameters()
{
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(AudioSource)
VORLA_IMPLEMENT_REGISTER_CLASS(AudioSource, 82, "", kNoClassCallbacks)
