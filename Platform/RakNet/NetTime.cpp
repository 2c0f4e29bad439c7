/*
 * Turns the monotonic clock into whole milliseconds, and sleeps a full span by resuming with the
 * time left after a signal.
 */
#include "NetTime.h"

#include <time.h>

namespace RakNet
{
Time GetTimeMS()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return Time(ts.tv_sec) * 1000u + Time(ts.tv_nsec) / 1000000u;
}

void SleepMS(unsigned milliseconds)
{
    timespec ts{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0)
    {
    }
}
}
