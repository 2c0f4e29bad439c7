/*
 * Makes, converts, adds and compares media times held as value / timescale. Invalid times pass
 * through: a sum with one is invalid, its seconds are 0, and it sorts below valid times. The epoch
 * takes no part in sums or comparisons.
 */
#include "Platform/AVFoundation/CMTime.h"

#include <cmath>
#include <cstdint>

namespace avfoundation
{
const CMTime kCMTimeZero = {0, 1, kCMTimeFlags_Valid, 0};
const CMTime kCMTimeInvalid = {0, 0, 0, 0};

CMTime CMTimeMake(int64_t value, int32_t timescale)
{
    // Positive timescales matter to CMTimeCompare: multiplying by a negative one would reverse the
    // order.
    if (timescale <= 0)
        return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale)
{
    if (timescale <= 0 || !std::isfinite(seconds))
        return kCMTimeInvalid;
    // 0.001 s at timescale 600 is 0.6 units and is stored as 1.
    return CMTime{static_cast<int64_t>(std::llround(seconds * timescale)), timescale, kCMTimeFlags_Valid, 0};
}

double CMTimeGetSeconds(const CMTime& t)
{
    if (!CMTimeIsValid(t) || t.timescale <= 0)
        return 0.0;
    return static_cast<double>(t.value) / t.timescale;
}

CMTime CMTimeAdd(const CMTime& a, const CMTime& b)
{
    if (!CMTimeIsValid(a) || !CMTimeIsValid(b))
        return kCMTimeInvalid;
    if (a.timescale == b.timescale)
        return CMTimeMake(a.value + b.value, a.timescale);
    const int64_t scale = static_cast<int64_t>(a.timescale) * b.timescale;
    // 90000 and 48000 multiply to 4320000000, past the 32-bit timescale, so that pair goes through
    // seconds and is rounded to nanoseconds.
    if (scale <= INT32_MAX)
        return CMTimeMake(a.value * b.timescale + b.value * a.timescale, static_cast<int32_t>(scale));
    return CMTimeMakeWithSeconds(CMTimeGetSeconds(a) + CMTimeGetSeconds(b), 1000000000);
}

int32_t CMTimeCompare(const CMTime& a, const CMTime& b)
{
    const bool va = CMTimeIsValid(a), vb = CMTimeIsValid(b);
    if (!va || !vb)
        return va == vb ? 0 : (va ? 1 : -1);
    // Cross-multiplied in 128 bits so no timescale pair overflows.
    const __int128 l = static_cast<__int128>(a.value) * b.timescale;
    // 1/2 against 300/600 compares 1 * 600 with 300 * 2, so equal times match whatever their
    // timescales.
    const __int128 r = static_cast<__int128>(b.value) * a.timescale;
    return l < r ? -1 : (l > r ? 1 : 0);
}
} // namespace avfoundation
