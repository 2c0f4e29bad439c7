#pragma once
// The component that plays sound at its game object's position: one main
// channel, any number of one-shots, all into the source's own pair of kit
// groups (dry below wet). Once per frame, or per fixed step when the object
// moves by physics, the source computes its spatial parameters into a cache
// and pushes them into every live channel. Main thread only.

#include "Modules/Audio/Public/AudioBehaviour.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/PluginInterface/AudioPluginInterface.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>
#include <vector>

class AudioClip;
class AudioListener;
class AudioMixerGroup;
class VideoAudioData;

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

    // A value the script-side extension layer reads and clears; names are
    // 32-bit property-name ids.
    struct ExtensionPropertyValue
    {
        int32_t extensionName;
        int32_t propertyName;
        float value;
    };

    // An extra channel of its own clip and volume scale; freed when its
    // channel is found gone in an update, or by Stop(true).
    struct OneShot
    {
        ListNode<OneShot> node{this};
        SoundChannel channel;
    };

    // The decoders' record and the decoder's parameter values, +infinity for
    // one not yet read from a decoder. Owned by the source.
    struct AmbisonicData
    {
        AmbisonicData();
        VorlaAudioAmbisonicData record;
        dynamic_array<float> parameters{kMemAudio};
    };

    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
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
    // Pauses or resumes every channel by the manager's pause and the
    // source's own; a scheduled start or stop moves by the time paused.
    void UpdatePauseState() override;
    void CorrectScheduledTimeAfterUnpause(uint64_t ticks);

    // Time 0 starts at the manager's next scheduled pass, a positive time at
    // that time of the audio clock (seconds), a negative one that many
    // seconds after the pass.
    void Play(double time = 0.0);
    // Another channel for the clip at the source's volume times `volumeScale`.
    void PlayOneShot(AudioClip& clip, float volumeScale);
    void Stop(bool stopOneShots);
    bool IsPlaying() const;
    bool IsPlayingScripting() const { return IsPlaying(); }
    bool IsPaused() const { return m_Paused; }

    void SetPitch(float pitch);
    void SetLoop(bool loop);
    void SetSpatialize(bool spatialize);
    bool GetSpatialize() const { return m_Spatialize; }

    // The source's dry group below its wet group (or both below the output
    // with BypassEffects), under the manager's group its flags choose.
    void CreateFMODGroups();
    void ConfigureFMODGroups();
    // The mixer group the source plays into (null: one of the manager's
    // groups); setting it does not regroup the source by itself.
    PPtr<AudioMixerGroup> GetOutputAudioMixerGroup() const { return m_OutputAudioMixerGroup; }
    void SetOutputAudioMixerGroup(PPtr<AudioMixerGroup> group) { m_OutputAudioMixerGroup = group; }
    FMOD::ChannelGroup* GetDryGroup() const { return m_dryGroup; }
    FMOD::ChannelGroup* GetWetGroup() const { return m_wetGroup; }
    // The game object's filter effects in component order onto the wet group.
    void ApplyFilters();
    bool GetFilterComponents(std::vector<FMOD::DSP*>& out, bool create) const;
    void SetEffectActiveState(bool active);

    // Leaves the manager's lists once nothing of the source plays; `force`
    // leaves them even while video sinks remain.
    void CleanAudioSource(bool force);
    // Stops everything and releases the kit objects (also when the kit closes).
    void Cleanup();

    // A sink for a video's audio track, playing on its own channel in the dry
    // group; null while audio is disabled or when the kit refuses. The source
    // keeps it until KillActiveVideoSinks.
    VideoAudioData* CreateSharedVideoAudioData(unsigned channels, unsigned sampleRate);
    void MuteActiveVideoSinks();
    void UnmuteActiveVideoSinks();
    // Releases every sink's kit side and marks it released, so the video
    // stops feeding it.
    void KillActiveVideoSinks();
    List<ListNode<VideoAudioData>>& GetVideoSinks() { return m_VideoSinks; }

    // The custom rolloff curve from the settings of the first stored
    // version; keys at distances, not fractions of MaxDistance.
    void CreateOpenALRolloff(float rolloffFactor, float minVolume, float maxVolume);

    // Validates the settings, pushes pitch, loop and spatialize, then fills
    // the cache.
    void AssignProps();
    // The pass's spatial parameters; the channels get them from
    // ApplyCachedParameters.
    void CacheFrameParameters();
    // True when the channel is virtual or gone.
    bool ApplyCachedParameters(const SoundChannel& channel);
    const ParameterCache& GetParameterCache() const { return m_Cache; }
    // The rolloff's gain at `distance`, 0 to 1.
    float EvaluateAttenuationCurve(float distance) const;
    // The pass's matrices into the spatializer's record.
    void ApplySpatializerData(const ParameterCache& cache);
    // The pass's matrices and speaker count into the decoders' record.
    void ApplyAmbisonicData(const ParameterCache& cache);
    // A starting channel gets the pass's parameters, then the plug-ins'
    // records the pass's matrices.
    void ApplyPassToChannel(const SoundChannel& channel);
    void ApplyPluginRecords();
    // Gives a channel of an ambisonic clip the decoder the settings name,
    // with the parameter values earlier decoders had.
    void AddAmbisonicDSP(const SoundChannel& channel);
    FMOD::DSP* GetSpatializerDSP() const { return m_SpatializerDSP; }
    VorlaAudioSpatializerData* GetSpatializerData() const { return m_SpatializerData; }
    const AmbisonicData* GetAmbisonicData() const { return m_AmbisonicData; }
    // Drives a low-pass filter component of the game object by its level curve.
    void ApplyLowpassFilter(const ParameterCache& cache);
    // The kit's 3D rolloff: the attenuation the channel's source computed in
    // its last pass; the kit's distance is not used.
    static float rolloffCallback(FMOD::Channel* channel, float distance);

    const SoundChannel& GetMainChannel() const { return m_Channel; }
    int GetOneShotCount() const { return m_OneShots.size(); }
    // In start order; records of ended ones stay until the next update.
    List<ListNode<OneShot>>& GetOneShots() { return m_OneShots; }
    bool GetEffectsInactive() const { return m_EffectsInactive; }
    int GetUpdateMode() const { return m_UpdateMode; }
    bool HasScheduledStartDelay() const { return m_HasScheduledStartDelay; }

    int GetNumExtensionProperties() const { return static_cast<int>(m_ExtensionProperties.size()); }
    // 0 (or 0.0) outside 0 to count - 1.
    int32_t ReadExtensionName(int index) const;
    int32_t ReadExtensionPropertyName(int index) const;
    float ReadExtensionPropertyValue(int index) const;
    // Removes every record of the extension; the others' order is not kept.
    void ClearExtensionProperties(int32_t extensionName);
    dynamic_array<ExtensionPropertyValue>& GetExtensionProperties() { return m_ExtensionProperties; }

    // Null when the reference names no live clip.
    AudioClip* GetAudioClip() const;
    const PPtr<AudioClip>& GetAudioClipReference() const { return m_AudioClip; }
    void SetAudioClip(PPtr<AudioClip> clip) { m_AudioClip = clip; }
    void SetAudioClip(AudioClip* clip);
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

    // Nothing in this system sets them.
    bool m_IgnoreListenerPause = false;
    bool m_IgnoreListenerVolume = false;

private:
    void DoUpdate();
    // With a listener now, else deferred to the first update.
    void PlayOnAwake();
    void UpdateLocalChannels(dynamic_array<SoundChannel>& channels);
    // What every step of one pass reads of the manager, its listener and
    // the clock, looked up once per pass.
    struct PassInputs
    {
        AudioManager* manager;
        const AudioListener* listener;
        float rolloffScale;
        float dopplerFactor;
        int32_t speakerCount;
        // 1 when the delta time is not above 0.00001.
        float inverseDeltaTime;
        const Vorla::Type* bodyType;
    };
    void CachePositional(const PassInputs& inputs);
    void Cache3DPanParameters();
    void CacheReverbZoneMix();
    void CacheDoppler(const PassInputs& inputs);
    void CacheSpatializerData(const PassInputs& inputs);
    void CacheDistanceAttenuation(const PassInputs& inputs);
    void CacheVolume();
    float EvaluateAttenuationCurve(float distance, float rolloffScale) const;
    void TellScriptsOfPlay();
    // Without a clip the first script filter is the source's sound; false
    // when Play must end without telling scripts.
    bool PlayScriptFilter();

    AudioParameters m_AudioParameters;
    PPtr<AudioClip> m_AudioClip;
    PPtr<AudioMixerGroup> m_OutputAudioMixerGroup;

    ParameterCache m_Cache;
    // What the pass reads besides the cache, right behind it.
    FMOD::DSP* m_SpatializerDSP = nullptr;
    // The spatializer's record, owned by its effect.
    VorlaAudioSpatializerData* m_SpatializerData = nullptr;
    AmbisonicData* m_AmbisonicData = nullptr;
    FMOD::ChannelGroup* m_dryGroup = nullptr;
    // The audibility factor last given to the dry group.
    float m_DryAudibilityFactorSent = 1.0f;
    // The listener matrix serial the cache's listener matrix was copied at;
    // 0 when it holds anything else.
    uint64_t m_ListenerMatrixSerial = 0;
    SoundChannel m_Channel;
    dynamic_array<SoundChannel> m_LocalChannels{kMemAudio};
    List<ListNode<OneShot>> m_OneShots;
    List<ListNode<VideoAudioData>> m_VideoSinks;
    FMOD::ChannelGroup* m_wetGroup = nullptr;
    dynamic_array<ExtensionPropertyValue> m_ExtensionProperties{kMemAudio};
    bool m_DeferredPlayOnAwake = false;
    bool m_HasScheduledStartDelay = false;
    bool m_HasScheduledEndDelay = false;
    int32_t m_UpdateMode = 0;
    uint64_t m_PauseStartDSPClock = 0;
    bool m_PauseStarted = false;
    uint32_t m_StartSamplePosition = 0;
    bool m_Paused = true;
    bool m_EffectsInactive = false;
    FMOD::DSP* m_PlayingDSP = nullptr;
    bool m_UpgradedFromOldVersion = false;
};

void RegisterClass_AudioSource();
