#pragma once
// The component that plays sound at its game object's position: one main
// channel, any number of one-shots, all into the source's own pair of kit
// groups (dry below wet). Once per frame, or per fixed step when the object
// moves by physics, the source computes its spatial parameters into a cache
// and pushes them into every live channel. Main thread only.

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

#include <cstdint>

class AudioClip;
class AudioMixerGroup;

class AudioSource : public AudioBehaviour, public AudioSourceEntry
{
    VORLA_DECLARE_OBJECT(AudioSource, AudioBehaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(AudioSource)
public:
    enum RolloffMode : int32_t
    {
        kRolloffLogarithmic = 0,
        kRolloffLinear = 1,
        kRolloffCustom = 2,
    };

    // The four stored curves, each read at distance / MaxDistance.
    struct AudioParameters
    {
        explicit AudioParameters(MemLabelId label);
        AnimationCurve panLevelCustomCurve;
        AnimationCurve reverbZoneMixCustomCurve;
        AnimationCurve spreadCustomCurve;
        AnimationCurve rolloffCustomCurve;
    };

    // One pass of spatial parameters, pushed into every live channel.
    struct ParameterCache
    {
        Vector3f position;
        Vector3f velocity;
        float distance;
        Vector3f relativeVelocity;
        Vector3f listenerOffset;
        float spatialBlendLevel;
        float spread;
        float stereoPan;
        float minDistance;
        float maxDistance;
        float reverbZoneMix;
        int32_t reverbRoomLevel;
        float dopplerPitch;
        float dopplerLevel;
        Matrix4x4f sourceMatrix;
        Matrix4x4f listenerMatrix;
        int32_t speakerCount;
        float distanceAttenuation;
        int32_t rolloffEvaluationID;
        float volume;
        bool mute;
        int32_t priority;
    };

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // The stored settings back to their defaults; the clip and the mixer
    // group are kept.
    void Reset() override;
    // Clamps the settings, gives empty curves their default keys and turns
    // an upgraded source with a 2D clip fully 2D.
    void CheckConsistency() override;

    void Update() override;
    void FixedUpdate() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    // The manager's scheduled start: the main channel's start tick.
    void SetScheduledStartTick(unsigned int hi, unsigned int lo) override;
    void UpdatePauseState() override;

    // The custom rolloff curve from the settings of the first stored
    // version; keys at distances, not fractions of MaxDistance.
    void CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume);

    // The gain of the rolloff mode at a distance, 0 to 1.
    float EvaluateAttenuationCurve(float distance) const;
    void CacheFrameParameters();
    const ParameterCache& GetParameterCache() const { return m_Cache; }

    // Null when the reference names no live clip.
    AudioClip* GetAudioClip() const;
    const PPtr<AudioClip>& GetAudioClipReference() const { return m_AudioClip; }
    void SetAudioClip(PPtr<AudioClip> clip) { m_AudioClip = clip; }
    const AudioParameters& GetAudioParameters() const { return m_AudioParameters; }
    AudioParameters& GetAudioParameters() { return m_AudioParameters; }
    bool GetUpgradedFromOldVersion() const { return m_UpgradedFromOldVersion; }

    // Stored settings.
    int32_t m_Priority;
    float m_DopplerLevel;
    float m_MinDistance;
    float m_MaxDistance;
    float m_Pan2D;
    float m_Pitch;
    float m_Volume;
    int32_t m_RolloffMode;
    bool m_Loop;
    bool m_Mute;
    bool m_Spatialize;
    bool m_SpatializePostEffects;
    bool m_BypassEffects;
    bool m_BypassListenerEffects;
    bool m_BypassReverbZones;
    bool m_PlayOnAwake;

private:
    float EvaluateCurveAtDistance(const AnimationCurve& curve) const;

    AudioParameters m_AudioParameters;
    PPtr<AudioClip> m_AudioClip;
    PPtr<AudioMixerGroup> m_OutputAudioMixerGroup;

    ParameterCache m_Cache;
    bool m_UpgradedFromOldVersion = false;
};

void RegisterClass_AudioSource();
