#pragma once
// The audio module interface, registered with SetIAudio (ModuleInterfaces.h)
// by the audio module; GetIAudio answers null while none is registered, and
// the director's audio-locked clock then stands still. Main thread.

#include <cstdint>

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
};
