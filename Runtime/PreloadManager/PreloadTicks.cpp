/*
 * Ticks are nanoseconds of the monotonic clock, so changes to the wall clock do not disturb
 * budgets.
 */
#include "Runtime/PreloadManager/PreloadTicks.h"

#include "Runtime/Utilities/TimeConversion.h"

#include <time.h>

uint64_t GetPreloadTicks()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 2 s and 5 ns give 2000000005.
    return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

int64_t ElapsedWholeMilliseconds(uint64_t startTicks)
{
    // 1999999 ns counts as 1 ms.
    return static_cast<int64_t>(TimeToNanoseconds(GetPreloadTicks() - startTicks) / 1000000ull);
}

double TicksToMilliseconds(uint64_t ticks)
{
    return static_cast<double>(TimeToNanoseconds(ticks)) * 1e-9 * 1000.0;
}
