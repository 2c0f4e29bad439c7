#pragma once
// The audio module interface, registered with SetIAudio (ModuleInterfaces.h)
// by the audio module; GetIAudio answers null while none is registered, and
// the director's audio-locked clock then stands still. Main thread.

#include "Runtime/BaseClasses/ObjectDefines.h"

#include <cstdint>

class AudioClip;
class AudioCustomFilter;
class IWWWStream;
class MonoBehaviour;
struct AudioStats;
namespace FMOD
{
class DSP;
}

class IAudio
{
public:
    virtual ~IAudio() {}

    // The output's DSP clock in samples.
    virtual uint64_t GetDSPClock() = 0;
    // Samples per second of the output.
    virtual uint32_t GetDSPSampleRate() = 0;
    // Length of one DSP block in samples.
    virtual uint32_t GetDSPBlockSize() = 0;

    // Script filters (OnAudioFilterRead) and their kit effects; a filter is
    // made and deleted only through these.
    virtual FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter* filter) = 0;
    virtual AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour* behaviour) = 0;
    // Null is ignored.
    virtual void DeleteAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter* filter) = 0;
    virtual void SetBypassOnDSP(FMOD::DSP* dsp, bool bypass) = 0;

    // What the player and scene loading ask of the module; an implementation
    // overrides what it serves and the rest answer nothing.
    virtual void SetListenerPause(bool) {}
    virtual void SetApplicationPause(bool) {}
    virtual void FixedUpdate() {}
    virtual void Update() {}
    virtual void StopVideoTextures() {}
    virtual void UpdateVideoTextures() {}
    virtual void PauseVideoTextures() {}
    virtual void SuspendVideoTextures() {}
    virtual void ResumeVideoTextures() {}
    // A legacy clip read from a download; null on failure.
    virtual AudioClip* CreateAudioClipFromWWW(IWWWStream*, const char* /*url*/, bool /*stream*/, bool /*compressed*/,
                                              int /*type*/)
    {
        return nullptr;
    }
    virtual bool IsFormatSupportedByPlatform(const char*) { return false; }
    virtual void GetProfilerStats(AudioStats&) {}
    virtual void SetProfilerCaptureFlags(int) {}
    virtual void AudioManagerAwakeFromLoad(AwakeFromLoadMode) {}
    // The identities are the kit's driver GUIDs.
    virtual bool SetActiveOutputDriver(void*) { return false; }
    virtual void SetDefaultMicrophoneDriver(void*) {}
    virtual int GetNumDevices() { return 0; }
    virtual bool IsAudioDisabled() { return true; }
};
