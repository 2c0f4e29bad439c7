#pragma once
// The audio module: what other subsystems reach of audio and video textures,
// through IAudio. Holds no state of its own. The manager-bound operations need
// the audio manager (loaded with the global managers); the output-driver and
// device queries, and IsAudioDisabled, answer as if audio were off without
// one. Main thread.

#include "Runtime/Core/Modules/IAudio.h"

class AudioModule : public IAudio
{
public:
    void SetListenerPause(bool pause) override;
    void SetApplicationPause(bool pause) override;
    void FixedUpdate() override;
    void Update() override;
    uint64_t GetDSPClock() override;
    uint32_t GetDSPSampleRate() override;
    uint32_t GetDSPBlockSize() override;
    void StopVideoTextures() override;
    void UpdateVideoTextures() override;
    void PauseVideoTextures() override;
    void SuspendVideoTextures() override;
    void ResumeVideoTextures() override;
    AudioClip* CreateAudioClipFromWWW(IWWWStream* stream, const char* url, bool streamed, bool compressed,
                                      int type) override;
    bool IsFormatSupportedByPlatform(const char* extension) override;
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) override;
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) override;
    void DeleteAudioCustomFilter(AudioCustomFilter* filter) override;
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) override;
    void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) override;
    void AudioManagerAwakeFromLoad(AwakeFromLoadMode mode) override;
    bool SetActiveOutputDriver(void* identity) override;
    void SetDefaultMicrophoneDriver(void* identity) override;
    int GetNumDevices() override;
    bool IsAudioDisabled() override;
};

// Names the module on its classes' type records and puts its internal-call
// registration, initialisation and clean-up into the module manager's lists.
// The audio classes belong to the module "Audio", so that their objects are
// wrapped by the classes of "VorlaEngine.AudioModule.dll". Registering a
// class resets its module: call after the audio classes are registered.
void SetAudioClassesModuleName();
void RegisterModule_Audio();
// Registers nothing: the audio internal calls go with the engine's others.
void RegisterModuleICalls_Audio();
// Creates the module, registers it with SetIAudio and fills its three
// player-loop slots; the clean-up undoes all three.
void InitializeModule_Audio();
void CleanupModule_Audio();
void CleanupAudioModule();
