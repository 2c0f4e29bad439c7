/*
 * Adds rational media times and reads them as seconds for the players; a time that is not numeric
 * makes the sum invalid and the reading the caller's fallback.
 */
#include "Platform/AVFoundation/AVTime.h"

#include <cstdint>

namespace avfoundation
{
CMTime CMTimeAdd(const CMTime& a, const CMTime& b)
{
    if (!CMTIME_IS_NUMERIC(a) || !CMTIME_IS_NUMERIC(b))
        return kCMTimeInvalid;
    if (a.timescale == b.timescale)
        return CMTimeMake(a.value + b.value, a.timescale);
    // Widened before multiplying so the product cannot overflow: 1/600 + 1/1000 gives scale 600000
    // and value 1000 + 600, which is 1600/600000.
    const int64_t scale = static_cast<int64_t>(a.timescale) * b.timescale;
    if (scale <= INT32_MAX)
        return CMTimeMake(a.value * b.timescale + b.value * a.timescale, static_cast<int32_t>(scale));
    return CMTimeMakeWithSeconds(CMTimeGetSeconds(a) + CMTimeGetSeconds(b), 1000000000);
}

double SecondsOr(const CMTime& time, double fallback) { return CMTIME_IS_NUMERIC(time) ? CMTimeGetSeconds(time) : fallback; }
} // namespace avfoundation
