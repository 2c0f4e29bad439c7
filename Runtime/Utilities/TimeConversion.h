#pragma once
// Conversion of monotonic clock ticks to nanoseconds.

#include <cstdint>

struct TimeConversionRatio
{
    uint64_t numerator;
    uint64_t denominator;
};

// Read once at static initialisation from the platform's timebase. On Linux the
// monotonic tick source counts nanoseconds, so the ratio is 1/1.
extern const TimeConversionRatio s_TimeToNanosecondsConversionRatio;

// ticks * numerator / denominator in unsigned 64-bit arithmetic, multiplying
// first; 0 when the denominator is 0.
uint64_t TimeToNanoseconds(uint64_t ticks, const TimeConversionRatio& ratio);
inline uint64_t TimeToNanoseconds(uint64_t ticks)
{
    return TimeToNanoseconds(ticks, s_TimeToNanosecondsConversionRatio);
}
