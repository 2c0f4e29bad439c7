#pragma once
// The time by which graphs of one time domain advance, sampled once per frame
// (or per fixed step), with a sample clock locked to the audio output.
// Main thread.

#include <cstdint>

struct DirectorFrameTime
{
    float timeScale = 1.0f;
    float deltaTime = 0.0f;
    float unscaledDeltaTime = 0.0f;
    // From here to the end: the audio-locked clock.
    float dspDeltaTime = 0.0f;
    uint64_t dspPosition = 0;
    double dspPositionFraction = 0.0;
    // Running average of (audio clock - DSP position), samples.
    double drift = 0.0;
    uint64_t expectedPosition = 0;
    double expectedFraction = 0.0;
    uint32_t sampleRate = 0;
    uint32_t blockSize = 0;
    uint64_t lastAudioClock = 0;

    // Advances the audio-locked clock by unscaledDeltaTime, pulled toward the
    // audio clock; without an audio module every clock field becomes 0.
    void CalculateDSPDeltaTime();
    // So that the clock restarts from the audio clock at the next sampling.
    void ResetDSPFields();
};
