#pragma once
// Media time as a rational number of seconds (value / timescale) with the
// valid flag; comparisons work across timescales.

#include <cstdint>

namespace avfoundation
{
enum : uint32_t
{
    kCMTimeFlags_Valid = 1,
};

struct CMTime
{
    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;
};

extern const CMTime kCMTimeZero;
extern const CMTime kCMTimeInvalid;

inline bool CMTimeIsValid(const CMTime& t) { return (t.flags & kCMTimeFlags_Valid) != 0; }
CMTime CMTimeMake(int64_t value, int32_t timescale);
// Rounds to the nearest multiple of 1 / timescale.
CMTime CMTimeMakeWithSeconds(double seconds, int32_t timescale);
// 0 for an invalid time.
double CMTimeGetSeconds(const CMTime& t);
// -1, 0 or 1; an invalid time is less than any valid one.
int32_t CMTimeCompare(const CMTime& a, const CMTime& b);
// Exact while the product of the timescales fits; else in nanoseconds.
CMTime CMTimeAdd(const CMTime& a, const CMTime& b);
inline bool operator==(const CMTime& a, const CMTime& b) { return CMTimeCompare(a, b) == 0; }

struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};
} // namespace avfoundation
