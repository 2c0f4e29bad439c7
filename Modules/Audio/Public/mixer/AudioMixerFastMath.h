#pragma once
// Cheap base-2 exponent and logarithm for the mixer's per-frame and
// per-sample paths (fader smoothing, decibel conversions), good to a few
// tenths of a percent; the library functions cost too much there.

#include <cmath>
#include <cstdint>
#include <cstring>

namespace audio
{
namespace mixer
{
// 2^x; x is clamped below at -127 so the exponent field never underflows.
inline float FastExp2(float x)
{
    if (x < -127.0f)
        x = -127.0f;
    const float whole = std::floor(x);
    const float f = x - whole;
    const int32_t exponent = static_cast<int32_t>(whole) + 127;
    float scale = 0.0f;
    if (exponent > 0 && exponent < 255)
    {
        const uint32_t bits = static_cast<uint32_t>(exponent) << 23;
        std::memcpy(&scale, &bits, sizeof(scale));
    }
    else if (exponent >= 255)
        return INFINITY;
    else
        scale = std::ldexp(1.0f, exponent - 127);
    return scale * (1.0f + 0.6822701f * f + 0.31772992f * f * f);
}

// log2(y) for positive y from its exponent field and mantissa fraction.
inline float FastLog2(float y)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &y, sizeof(bits));
    const float e = static_cast<float>(static_cast<int32_t>((bits >> 23) & 0xFF) - 127);
    const float m = static_cast<float>(bits & 0x7FFFFF) * (1.0f / 8388608.0f);
    return e + m * 1.4379071f + m * m * (0.19438113f * m - 0.6322882f);
}

// Decibels to amplitude; silence at -80 dB and below.
inline float DecibelToAmplitude(float decibels)
{
    if (decibels <= -80.0f)
        return 0.0f;
    return FastExp2(3.3229968f * 0.05f * decibels);
}

// Decibels to a power ratio.
inline float DecibelToPower(float decibels)
{
    return FastExp2(3.322996f * 0.1f * decibels);
}
} // namespace mixer
} // namespace audio

// The per-sample coefficient of a one-pole smoother that covers the fraction
// `p` of a step within `n` samples; 1 (follow at once) when n is not positive.
inline float AudioMeasurement_GetTimeConstant(float p, float n)
{
    if (n <= 0.0f)
        return 1.0f;
    return 1.0f - audio::mixer::FastExp2(audio::mixer::FastLog2(1.0f - p) / n);
}
