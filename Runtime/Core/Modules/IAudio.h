#pragma once
// The audio module interface, registered with SetIAudio (ModuleInterfaces.h)
// by the audio module; GetIAudio answers null while none is registered, and
// the director's audio-locked clock then stands still. Main thread.

#include <cstdint>

class AudioCustomFilter;
class MonoBehaviour;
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
};
