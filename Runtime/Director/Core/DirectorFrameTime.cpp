/*
 * Two sample positions advance by the frame time: an expected one, set back to the audio clock
 * when it strays by more than two blocks, and the DSP position, which is also nudged toward that
 * clock. Whole samples and fractions are kept apart, so that partial samples are not lost between
 * frames.
 */
#include "Runtime/Director/Core/DirectorFrameTime.h"

#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"

#include <cmath>

namespace
{
// Whole samples go to the position, the fraction accumulates with a carry.
void AddSamples(uint64_t& position, double& fraction, double samples)
{
    // Adding 800.5 to a fraction of 0.7 moves the position by 800; the sum 1.2 then carries one
    // more sample and leaves 0.2.
    double whole = std::floor(samples);
    position += (uint64_t)whole;
    fraction += samples - whole;
    if (fraction > 1.0)
    {
        position += 1;
        fraction -= std::floor(fraction);
    }
}
}

void DirectorFrameTime::ResetDSPFields()
{
    dspDeltaTime = 0.0f;
    dspPosition = 0;
    dspPositionFraction = 0.0;
    drift = 0.0;
    expectedPosition = 0;
    expectedFraction = 0.0;
    sampleRate = 0;
    blockSize = 0;
    lastAudioClock = 0;
}

void DirectorFrameTime::CalculateDSPDeltaTime()
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
    {
        ResetDSPFields();
        return;
    }
    if (sampleRate == 0)
        sampleRate = audio->GetDSPSampleRate();
    if (blockSize == 0)
        blockSize = audio->GetDSPBlockSize();
    uint64_t clock = audio->GetDSPClock();
    if (lastAudioClock == 0)
        lastAudioClock = clock;

    double advance = (double)sampleRate * (double)unscaledDeltaTime;
    AddSamples(expectedPosition, expectedFraction, advance);

    uint64_t offExpected = clock > expectedPosition ? clock - expectedPosition : expectedPosition - clock;
    if (offExpected > 2ull * blockSize)
    {
        expectedPosition = clock;
        expectedFraction = 0.0;
    }

    uint64_t previous = dspPosition;
    // Position 0 means not started: it takes the audio clock, and this sampling gives a step of 0.
    if (dspPosition == 0)
    {
        dspPosition = clock;
        dspPositionFraction = 0.0;
        drift = 0.0;
        advance = 0.0;
        previous = clock;
    }

    if (clock != lastAudioClock)
        drift = 0.5 * drift + 0.5 * (double)((int32_t)(uint32_t)clock - (int32_t)(uint32_t)previous);

    // A drift of up to half a block is left alone. With blocks of 1024, a drift of 800 over 0.02 s
    // adds 800 * 0.02 * 0.5 = 8 samples.
    double correction = std::fabs(drift) > (double)(blockSize / 2) ? drift * unscaledDeltaTime * 0.5 : 0.0;
    double step = advance + correction;
    if (step < 0.0)
        step = 0.0;
    AddSamples(dspPosition, dspPositionFraction, step);

    dspDeltaTime = sampleRate != 0 ? (float)(step / sampleRate) : 0.0f;
    lastAudioClock = clock;
}
