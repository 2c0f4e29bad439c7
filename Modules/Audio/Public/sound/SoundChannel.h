#pragma once
// One playing (or about to play) instance of a sound. Until the sound
// manager gives it a kit channel it buffers every parameter its user sets,
// and applies them all, in a fixed order, the moment the kit channel exists.
// Users hold it through `SoundChannel`, a counted weak reference that may
// outlive it. Main thread only, like everything of the sound manager.

#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Utilities/LinkedList.h"
#include "Runtime/Utilities/WeakPtr.h"

#include <cstdint>

class SoundChannelInstance
{
public:
    // Shared by every `SoundChannel` to the instance; the instance clears it
    // when it goes, the last reference frees it.
    typedef WeakPtr<SoundChannelInstance>::SharedData SharedData;

    // What was set before the kit channel existed; every value marks itself
    // pending, and `Apply` sends the pending ones in a fixed order.
    struct ParameterBuffer
    {
        enum : uint32_t
        {
            kPosition = 1u << 0,
            kVelocity = 1u << 1,
            kMinDistance = 1u << 2,
            kMaxDistance = 1u << 3,
            kPanLevel = 1u << 4,
            kSpread = 1u << 5,
            kChannelGroup = 1u << 6,
            kDelayHighFirst = 1u << 7,  // four bits, one per delay type
            kDelayLowFirst = 1u << 11,  // four bits, one per delay type
            kPan = 1u << 15,
            kPositionPCM = 1u << 16,
            kPriority = 1u << 17,
            kReverbProperties = 1u << 18,
            kMute = 1u << 19,
            kLoop = 1u << 20,
            kSomethingPending = 1u << 31,
        };
        static constexpr uint32_t DelayHighMark(int type) { return kDelayHighFirst << type; }
        static constexpr uint32_t DelayLowMark(int type) { return kDelayLowFirst << type; }

        // The values a source's pass compares first, side by side.
        FMOD_VECTOR position;
        FMOD_VECTOR velocity;
        float minDistance;
        float maxDistance;
        float panLevel;
        float spread;
        float pan;
        int32_t priority;
        bool mute;
        bool loop;
        uint32_t pending;
        FMOD_REVERB_CHANNELPROPERTIES reverbProperties;
        FMOD::ChannelGroup* channelGroup;
        uint32_t delayHigh[FMOD_DELAYTYPE_MAX];
        uint32_t delayLow[FMOD_DELAYTYPE_MAX];
        uint32_t positionPCM;

        bool IsPending(uint32_t marks) const { return (pending & marks) != 0; }
        void Mark(uint32_t marks) { pending |= marks | kSomethingPending; }
        void Clear(uint32_t marks) { pending &= ~marks; }
        // Sends the pending values to `channel`, logging failures.
        void Apply(FMOD::Channel* channel);
    };

    enum : uint32_t
    {
        kFlagOneShot = 1u << 0,
        // Set while the source spatializes through a plug-in.
        kFlagSpatialized = 1u << 1,
    };

    SoundChannelInstance(const SoundHandle& handle, bool paused);
    virtual ~SoundChannelInstance();
    SoundChannelInstance(const SoundChannelInstance&) = delete;
    SoundChannelInstance& operator=(const SoundChannelInstance&) = delete;

    // Attaches the kit channel the sound manager started (paused) and applies
    // everything buffered, then volume, pitch and pause; null only forgets
    // the kit channel.
    void SetFMODChannel(FMOD::Channel* channel);
    FMOD::Channel* GetFMODChannel() const { return m_FMODChannel; }
    void ApplyBufferedParameters();
    // Retries a position change the kit was not ready for.
    void Update();
    // Ends the channel: at once when never attached (the instance is gone on
    // return), else on the kit's end notification.
    void Stop();

    // Buffered setters: the kit's result, 0 when the value was only buffered.
    FMOD_RESULT set3DAttributes(const FMOD_VECTOR* position, const FMOD_VECTOR* velocity);
    FMOD_RESULT set3DMinMaxDistance(float minDistance, float maxDistance);
    FMOD_RESULT set3DPanLevel(float level);
    FMOD_RESULT set3DSpread(float angle);
    FMOD_RESULT setChannelGroup(FMOD::ChannelGroup* group);
    FMOD_RESULT setDelay(FMOD_DELAYTYPE type, unsigned int high, unsigned int low);
    FMOD_RESULT setMute(bool mute);
    FMOD_RESULT setPan(float pan);
    FMOD_RESULT setPriority(int priority);
    FMOD_RESULT setReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT SetPositionPCM(uint32_t position);
    FMOD_RESULT SetLoop(bool loop);

    // The buffered words; never asks the kit.
    FMOD_RESULT getDelay(FMOD_DELAYTYPE type, unsigned int* high, unsigned int* low) const;
    FMOD_RESULT getReverbProperties(FMOD_REVERB_CHANNELPROPERTIES* properties);
    FMOD_RESULT isPlaying(bool* playing);
    FMOD_RESULT isVirtual(bool* isVirtual);

    // Send the direct values below to an attached kit channel.
    void UpdateVolume();
    void UpdatePitch();
    void UpdatePauseState();

    void UpdateRolloffEvaluationID(int id);
    // The ambisonic decoder effect of this channel, created when the audio
    // manager has a decoder for `flags`; null when none.
    FMOD::DSP* AddAmbisonicDSP(uint32_t flags, void* ambisonicData);

    static FMOD_RESULT FMODChannelCallback(FMOD::Channel* channel, FMOD_CHANNEL_CALLBACKTYPE type, void* data1, void* data2);

    const ParameterBuffer& GetParameterBuffer() const { return m_Buffer; }
    const SoundHandle& GetHandle() const { return m_Handle; }
    SharedData* GetSharedData() const { return m_SharedData; }
    // Waiting for its sound to finish loading.
    bool IsPending() const { return m_PendingNode.IsInList(); }

    // Written by the audio source before the matching update.
    float m_SourceVolume = 1.0f;
    float m_OneShotVolumeScale = 1.0f;
    float m_Pitch = 1.0f;
    float m_DopplerPitch = 1.0f;
    float m_BaseFrequency = 0.0f;
    float m_DistanceAttenuation = 1.0f;
    int32_t m_RolloffEvaluationID = 0;
    bool m_Paused;
    FMOD::DSP* m_AmbisonicDSP = nullptr;
    float m_AmbisonicAttenuation = 1.0f;
    uint32_t m_Flags = 0;

private:
    // With the fields above, what a source's pass reads and writes: kept
    // together ahead of the lists.
    FMOD::Channel* m_FMODChannel = nullptr;
    ParameterBuffer m_Buffer;

public:
    // The sound instance's pending and channel lists, the manager's live list.
    ListNode<SoundChannelInstance> m_PendingNode{this};
    ListNode<SoundChannelInstance> m_ChannelNode{this};
    ListNode<SoundChannelInstance> m_LiveNode{this};

    SoundUserDataGeneric m_UserData;

private:
    void ReleaseAmbisonicDSP();

    SoundHandle m_Handle;
    SharedData* m_SharedData;
};

// A counted weak reference to a channel instance; refers to nothing once the
// instance is gone. Copies share one record (atomic counts).
class SoundChannel
{
public:
    SoundChannel() = default;
    explicit SoundChannel(SoundChannelInstance* instance);
    SoundChannel(const SoundChannel& other);
    SoundChannel(SoundChannel&& other) noexcept;
    SoundChannel& operator=(const SoundChannel& other);
    SoundChannel& operator=(SoundChannel&& other) noexcept;
    ~SoundChannel();

    // A new channel instance for the sound.
    static SoundChannel Create(const SoundHandle& handle, bool paused);

    SoundChannelInstance* GetInstance() const { return m_Data != nullptr ? m_Data->Get() : nullptr; }
    bool IsValid() const { return GetInstance() != nullptr; }
    explicit operator bool() const { return IsValid(); }
    // Main thread only.
    SoundChannelInstance* operator->() const;
    bool operator==(const SoundChannel& other) const { return GetInstance() == other.GetInstance(); }
    // Makes every reference to the instance read as gone from now on.
    void ClearInstance();
    // Drops this reference; it then refers to nothing.
    void Release();

private:
    SoundChannelInstance::SharedData* m_Data = nullptr;
};
