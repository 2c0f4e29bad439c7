#include "Runtime/Utilities/TimeConversion.h"

namespace
{
TimeConversionRatio ReadPlatformTimebase()
{
    return TimeConversionRatio{1, 1};
}
}

const TimeConversionRatio s_TimeToNanosecondsConversionRatio = ReadPlatformTimebase();

uint64_t TimeToNanoseconds(uint64_t ticks, const TimeConversionRatio& ratio)
{
    if (ratio.denominator == 0)
        return 0;
    return ticks * ratio.numerator / ratio.denominator;
}
