#pragma once
// The project's audio settings and the owner of the audio kit: starts the kit
// from the stored settings, builds the group tree every sound plays into,
// counts paused time on the audio clock and starts scheduled sources at a
// tick. A global manager in context slot 3. Main thread, except the hooks the
// kit calls from its own threads (memory, the clock effect).

#include "Platform/Audio/AudioKit.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Serialize/SerializeObject.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class AudioClip;
class GameObject;
class AudioListener;
class IWWWStream;
class SampleClip;
class SoundHandleInstance;
class AudioReverbZone;
class AudioMixer;
class SoundManager;
struct AudioEffectInternalDefinition;

// Shared with every effect instance; the mixer thread alone writes the tick,
// the main thread alone the rest.
struct AudioMasterDSPInternal
{
    uint64_t currentTick;
    uint32_t flags;
    int32_t sampleRate;
    uint32_t blockLength;
};
enum : uint32_t
{
    kAudioMasterDSPUpdated = 1 << 0,
    kAudioMasterDSPPlayerPaused = 1 << 1,
};
extern AudioMasterDSPInternal g_AudioMasterDSPInternal;

struct VorlaAudioEffectState;

enum FMODOutputType
{
    kFMODOutputNoSound = 0,
    kFMODOutputNormal = 1,
};

// What the manager holds of a live source: a link for the source list, one
// for the scheduled list (a source may be in both) and the scheduled time.
// Sources embed it and answer the two calls a scheduled start makes.
class AudioSourceEntry
{
public:
    virtual ~AudioSourceEntry();
    // The start tick of its channel (a start-at-clock delay), split in words.
    virtual void SetScheduledStartTick(unsigned int hi, unsigned int lo) = 0;
    virtual void UpdatePauseState() = 0;
    // The manager's per-frame and per-fixed-step passes.
    virtual void Update() {}
    virtual void FixedUpdate() {}

    ListNode<AudioSourceEntry> m_SourceNode{this};
    ListNode<AudioSourceEntry> m_ScheduledNode{this};
    double m_ScheduledTime = 0.0;
};

class AudioManager : public GlobalGameManager
{
    VORLA_DECLARE_OBJECT(AudioManager, GlobalGameManager)
    VORLA_DECLARE_SERIALIZE_OBJECT(AudioManager)
public:
    struct Configuration
    {
        int speakerMode;
        int sampleRate;
        int dspBufferSize;
        int virtualVoiceCount;
        int realVoiceCount;
        bool operator==(const Configuration&) const = default;
    };

    void Reset() override;
    // Clamps the stored settings into their ranges.
    void CheckConsistency() override;
    // Starts the kit (or restarts it when the configuration changed) and
    // applies the mix settings.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    bool InitFMOD(FMODOutputType type);
    bool InitNormal(FMODOutputType type);
    void CloseFMOD();
    void ShutdownReinitializeAndReload(FMODOutputType type);

    // The frame's and the fixed step's work.
    void Update();
    void FixedUpdate();

    void SetApplicationPause(bool pause);
    void SetListenerPause(bool pause);
    bool GetApplicationPause() const { return m_ApplicationPause; }
    bool GetListenerPause() const { return m_ListenerPause; }
    // True when the asking source must pause; the argument says whether it
    // ignores the listener's pause.
    bool ShouldSourcePause(bool ignoresListenerPause) const;
    void UpdatePauseState();
    uint64_t GetPauseStartTicks() const { return m_PauseStartTicks; }
    uint64_t GetAccumulatedPauseTicks() const { return m_AccumulatedPauseTicks; }

    // Each 0 while the kit is not running.
    uint64_t GetDSPClock() const;
    int GetDSPSampleRate() const;
    int GetDSPBlockSize() const;
    int GetNumDevices() const;
    // 1, 2, 4, 5, 6 or 8 by the active speaker mode; 2 otherwise.
    int GetSpeakerCount() const;

    void AddAudioSource(AudioSourceEntry* source);
    void RemoveAudioSource(AudioSourceEntry* source);
    void ScheduleSource(AudioSourceEntry* source, double time);
    void ProcessScheduledSources();
    // The tick a source scheduled at `time` starts at: above 0 a time on the
    // audio clock, below 0 a delay from the clock read at the frame's top.
    static uint64_t ScheduledStartTick(double time, int rate, uint64_t clockAtTop, uint64_t pausedTicks);

    // Listeners in the order they were enabled; the first is the one sources hear by.
    void AddAudioListener(AudioListener* listener);
    void RemoveAudioListener(AudioListener* listener);
    AudioListener* GetAudioListener() const;

    void AddReverbZone(AudioReverbZone* zone);
    void RemoveReverbZone(AudioReverbZone* zone);

    // Mixers evaluated each frame, in the order they joined.
    void AddAudioMixer(AudioMixer* mixer);
    void RemoveAudioMixer(AudioMixer* mixer);
    // Null: every source regroups and every mixer reroutes its output; a
    // mixer: only the sources and mixers that play into one of its groups.
    void RebindAudioSourcesAndSubMixersToMixer(AudioMixer* mixer);

    bool SetActiveOutputDriver(const FMOD_GUID* identity);
    void SetDefaultMicrophoneDriver(const FMOD_GUID* identity);
    const FMOD_GUID& GetActiveOutputDriverIdentity() const { return m_ActiveOutputDriver; }
    const FMOD_GUID& GetDefaultMicrophoneDriverIdentity() const { return m_DefaultMicrophoneDriver; }

    // Marks a configuration change for the next notification.
    void MarkConfigurationChanged(bool deviceWasChanged);
    void HandlePendingAudioConfigurationCallback();

    // Moves the kit's global reverb below the master group's head.
    void FixMasterGroupRouting();

    // Logs the message followed by the kit's text and keeps the error when
    // the result is not FMOD_OK.
    bool ValidateFMODResult(FMOD_RESULT result, const char* message);

    // Kit sounds of legacy clips, over a download's file callbacks or a
    // movie's sample reader; null (the kit's error kept) when the kit is not
    // running or refuses.
    SoundHandleInstance* CreateFMODSoundFromWWW(IWWWStream* stream, int soundType, int format, int frequency,
                                                int channels, bool streamed, bool compressed, SampleClip* clip);
    SoundHandleInstance* CreateFMODSoundFromMovie(AudioClip* clip);

    bool RequiresCustomSpatializer() const { return !m_SpatializerPlugin.empty(); }
    // The gathered plug-in definition named exactly as the setting, or null
    // (also for an empty setting); the spatializer's carries the spatializer
    // flag, the decoder's one of the caller's flags.
    AudioEffectInternalDefinition* GetCurrentSpatializerDefinition();
    AudioEffectInternalDefinition* GetCurrentAmbisonicDefinition(uint64_t flags);
    // The name of that definition, "" when there is none; the last name
    // found is kept so a repeated query gathers nothing.
    core::string GetCurrentSpatializerDefinitionName();
    core::string GetCurrentAmbisonicDefinitionName(uint64_t flags);
    dynamic_array<AudioEffectInternalDefinition*>& GetAudioEffectInternalDefinitions();

    FMOD::System* GetFMODSystem() const { return m_FMODSystem; }
    FMOD::ChannelGroup* GetChannelGroup_FMODMaster() const { return m_ChannelGroup_FMODMaster; }
    FMOD::ChannelGroup* GetChannelGroup_FX_IgnoreVolume() const { return m_ChannelGroup_FX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_FX_UseVolume() const { return m_ChannelGroup_FX_UseVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_IgnoreVolume() const { return m_ChannelGroup_NoFX_IgnoreVolume; }
    FMOD::ChannelGroup* GetChannelGroup_NoFX_UseVolume() const { return m_ChannelGroup_NoFX_UseVolume; }
    FMOD::DSP* GetMasterDSP() const { return m_MasterDSP; }
    // Null while the kit is not running.
    SoundManager* GetSoundManager() const { return m_SoundManager; }
    const Configuration& GetActiveConfiguration() const { return m_ActiveConfiguration; }
    Configuration GetStoredConfiguration() const;
    const core::string& GetLastErrorString() const { return m_LastErrorString; }
    FMOD_RESULT GetLastFMODErrorResult() const { return m_LastFMODErrorResult; }

    bool IsAudioDisabled() const { return m_DisableAudio; }
    void SetDisableAudio(bool disable) { m_DisableAudio = disable; }

    // The kit's system callback: driver-list changes and the sound-creation
    // memory scope.
    static FMOD_RESULT systemCallback(FMOD::System* system, FMOD_SYSTEM_CALLBACKTYPE type, void* data1, void* data2);
    // 1 (fixed step) when the object or an ancestor has a rigid body, else 2.
    static int GetAutomaticUpdateMode(GameObject* gameObject);

    // Kit hooks.
    static void* FMODMemoryAlloc(unsigned int size, FMOD_MEMORY_TYPE type, const char* source);
    static void* FMODMemoryRealloc(void* pointer, unsigned int size, FMOD_MEMORY_TYPE type, const char* source);
    static void FMODMemoryFree(void* pointer, FMOD_MEMORY_TYPE type, const char* source);
    static FMOD_RESULT FMOD_FILE_Open(const char* name, int unicode, unsigned int* size, void** handle, void** userData);
    static FMOD_RESULT FMOD_FILE_Close(void* handle, void* userData);
    static FMOD_RESULT FMOD_FILE_Read(void* handle, void* buffer, unsigned int size, unsigned int* read, void* userData);
    static FMOD_RESULT FMOD_FILE_Seek(void* handle, unsigned int position, void* userData);
    // The master effect's process: counts the frames on the audio clock and
    // passes the block through.
    static int AudioMasterDSPProcessCallback(VorlaAudioEffectState* state, float* in, float* out, unsigned int frames,
                                             int inChannels, int outChannels);

    // Stored settings.
    float m_Volume;
    float m_RolloffScale;
    float m_DopplerFactor;
    int m_DefaultSpeakerMode;
    int m_SampleRate;
    int m_DSPBufferSize;
    int m_VirtualVoiceCount;
    int m_RealVoiceCount;
    core::string m_SpatializerPlugin;
    core::string m_AmbisonicDecoderPlugin;
    bool m_DisableAudio;
    bool m_VirtualizeEffects;

private:
    void ApplyMixSettings();
    // The legacy clips' common end: the sound from the kit, or null with the
    // kit's error kept (not logged: the clip reports its own failure).
    SoundHandleInstance* LoadLegacySound(const char* name, FMOD_MODE mode, SampleClip* clip, FMOD_CREATESOUNDEXINFO& info);
    // Hands the final mix to the output file, when one was asked for.
    void AttachOutputFile();
    void ReleaseGroups();
    void NotifyConfigurationChanged(bool deviceWasChanged);

    FMOD::System* m_FMODSystem = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FMODMaster = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_FX_UseVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_IgnoreVolume = nullptr;
    FMOD::ChannelGroup* m_ChannelGroup_NoFX_UseVolume = nullptr;
    FMOD::DSP* m_MasterDSP = nullptr;
    SoundManager* m_SoundManager = nullptr;

    FMOD_CAPS m_DriverCaps = FMOD_CAPS_NONE;
    int m_DriverSpeakerMode = 2;
    Configuration m_ActiveConfiguration{2, 0, 0, 512, 32};
    float m_AppliedVolume = 1.0f;
    core::string m_LastErrorString;
    FMOD_RESULT m_LastFMODErrorResult = FMOD_OK;

    uint64_t m_PauseStartTicks = 0;
    uint64_t m_AccumulatedPauseTicks = 0;
    unsigned int m_DefaultDSPBlockLength = 0;

    bool m_ListenerPause = false;
    bool m_ApplicationPause = false;
    bool m_ConfigurationChangePending = false;
    bool m_DeviceWasChanged = false;
    bool m_RequestReset = false;
    int m_ConfigurationCallbackDepth = 0;

    List<ListNode<AudioSourceEntry>> m_Sources;
    List<ListNode<AudioSourceEntry>> m_ScheduledSources;
    List<ListNode<AudioReverbZone>> m_ReverbZones;
    List<ListNode<AudioListener>> m_Listeners;
    List<ListNode<AudioMixer>> m_Mixers;

    dynamic_array<AudioEffectInternalDefinition*> m_EffectDefinitions;
    core::string m_CurrentSpatializerDefinitionName;
    core::string m_CurrentAmbisonicDefinitionName;

    FMOD_GUID m_ActiveOutputDriver{};
    FMOD_GUID m_DefaultMicrophoneDriver{};

    unsigned int m_RendererOutputHandle = 0;
    FMOD_OUTPUTTYPE m_RendererOutputType = FMOD_OUTPUTTYPE_AUTODETECT;
};

// The manager in slot 3; the second may answer null.
AudioManager& GetAudioManager();
AudioManager* GetAudioManagerPtr();

// Headless runs render the no-sound output by the caller's clock (the shell's
// frame clock) and never open a device; null restores device output.
void SetAudioHeadlessClock(FMOD_CLOCK_CALLBACK clock, void* userData);

// Every kit started from now on writes its final mix into this float WAV
// file (null: none), the same file across restarts; the manager's clean-up
// closes it.
void SetAudioOutputFile(const char* path);
// Closes the output file; the manager's clean-up calls it.
void CloseAudioOutputFile();

void RegisterClass_AudioManager();

// Whether loaded scripts hold the whole audio script record (its classes and
// methods come with the audio assembly); until then nobody listens to the
// manager's frame or to plays, and filling the record would log each missing
// entry. Asked once per domain.
bool AudioScriptsListen();
