#pragma once
// A kit effect whose processing is a script component's OnAudioFilterRead.
// Made, queried and deleted on the main thread through the audio module;
// the read callback runs on the kit's mixer thread. The effect starts
// bypassed: the owner switches the bypass with its enabled state.

#include "Platform/Audio/AudioKit.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <atomic>

class AudioBehaviour;
class AudioListener;
class MonoBehaviour;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(MonoBehaviour* behaviour);
    virtual ~AudioCustomFilter();

    // Makes the bypassed effect unless it exists (nothing while audio is
    // disabled) and remembers the current script domain.
    void Init();
    // Releases the effect.
    void Cleanup();
    FMOD::DSP* GetOrCreateDSP();
    FMOD::DSP* GetDSP() const { return m_DSP; }
    bool IsBusy() const { return m_Busy.load(); }

    // The behaviour's script gets the input as a float array with the input
    // channel count; its array becomes the output only when it raised
    // nothing, else the output is left unwritten. Always succeeds.
    static FMOD_RESULT readCallback(FMOD_DSP_STATE* state, float* inbuffer, float* outbuffer, unsigned int length,
                                    int inchannels, int outchannels);

    // The bypass kept over a kit restart.
    bool m_SavedBypassState = true;
    // The audio source whose channels play the effect, and the listener that
    // routed it into the mix; null when none.
    AudioBehaviour* m_PlayingSource = nullptr;
    AudioListener* m_Listener = nullptr;

private:
    ScriptingDomainPtr m_Domain;
    FMOD::DSP* m_DSP;
    MonoBehaviour* m_Behaviour;
    std::atomic<bool> m_Busy;
};
