/*
 * Scales Unix seconds to ticks and shifts them by the epoch, so 0 gives kUnixEpochTicks and -1
 * gives 10000000 ticks less.
 */
#include "Runtime/Utilities/DateTime.h"

void UnixTimeToVorlaTime(int64_t unixSeconds, DateTime& out)
{
    out.ticks = unixSeconds * INT64_C(10000000) + kUnixEpochTicks;
}
