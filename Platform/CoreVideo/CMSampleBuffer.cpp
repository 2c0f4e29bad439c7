/*
 * Implements rational time stamps, a count of 1/timescale second steps plus flags, and a
 * reference-counted sample that pairs an image buffer with one. The invalid and infinite times
 * have a timescale of 0 and carry their meaning in the flags, so conversion and comparison look at
 * the flags before the numbers.
 */
#include "Platform/CoreVideo/CMSampleBuffer.h"

#include <cmath>
#include <limits>

namespace corevideo
{
// Holds one reference to the image from construction to destruction, so the image outlives the
// creator's own release of it.
class CMSampleBuffer : public CFObject
{
public:
    CMSampleBuffer(CVImageBufferRef image, CMTime time) : imageBuffer(image), presentationTime(time)
    {
        CFRetain(imageBuffer);
    }
    ~CMSampleBuffer() override { CFRelease(imageBuffer); }

    CVImageBufferRef imageBuffer;
    CMTime presentationTime;
};

const CMTime kCMTimeZero = {0, 1, kCMTimeFlags_Valid, 0};
const CMTime kCMTimeInvalid = {0, 0, 0, 0};
const CMTime kCMTimePositiveInfinity = {0, 0, kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity, 0};

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale)
{
    // Keeps the timescale of a numeric time positive, which the division and the
    // cross-multiplication below rely on.
    if (timescale <= 0)
        return kCMTimeInvalid;
    return CMTime{value, timescale, kCMTimeFlags_Valid, 0};
}

CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale)
{
    if (preferredTimescale <= 0 || std::isnan(seconds))
        return kCMTimeInvalid;
    if (std::isinf(seconds))
        return seconds > 0 ? kCMTimePositiveInfinity
                           : CMTime{0, 0, kCMTimeFlags_Valid | kCMTimeFlags_NegativeInfinity, 0};
    // Halves round away from zero: 0.5 s at timescale 25 is 12.5 steps, stored as 13 with the
    // rounded flag, and reads back as 0.52 s.
    const double scaled = std::round(seconds * preferredTimescale);
    // Beyond what a value holds (a damaged file's length): the infinities.
    if (scaled >= 9.2e18 || scaled <= -9.2e18)
        return CMTimeMakeWithSeconds(scaled > 0 ? INFINITY : -INFINITY, preferredTimescale);
    // The cast is defined because the range check came first: int64_t ends near 9.22e18. Values
    // beyond the limit went through the infinity branch above instead.
    CMTime time = CMTimeMake(static_cast<CMTimeValue>(scaled), preferredTimescale);
    if (scaled != seconds * preferredTimescale)
        time.flags |= kCMTimeFlags_HasBeenRounded;
    return time;
}

double CMTimeGetSeconds(CMTime time)
{
    if (!CMTIME_IS_VALID(time) || (time.flags & kCMTimeFlags_Indefinite) != 0)
        return std::numeric_limits<double>::quiet_NaN();
    if ((time.flags & kCMTimeFlags_PositiveInfinity) != 0)
        return std::numeric_limits<double>::infinity();
    if ((time.flags & kCMTimeFlags_NegativeInfinity) != 0)
        return -std::numeric_limits<double>::infinity();
    return static_cast<double>(time.value) / time.timescale;
}

int32_t CMTimeCompare(CMTime a, CMTime b)
{
    // Invalid below everything, then negative infinity, numbers, indefinite,
    // positive infinity.
    auto rank = [](CMTime t) {
        if (!CMTIME_IS_VALID(t))
            return 0;
        if ((t.flags & kCMTimeFlags_NegativeInfinity) != 0)
            return 1;
        if ((t.flags & kCMTimeFlags_PositiveInfinity) != 0)
            return 4;
        if ((t.flags & kCMTimeFlags_Indefinite) != 0)
            return 3;
        return 2;
    };
    const int ra = rank(a), rb = rank(b);
    // Only two numeric times go on to the arithmetic; two times of the same special kind compare
    // equal.
    if (ra != rb || ra != 2)
        return ra < rb ? -1 : ra > rb ? 1 : 0;
    // a.value / a.timescale against b.value / b.timescale without overflow.
    const __int128 left = static_cast<__int128>(a.value) * b.timescale;
    // A 64-bit by 32-bit product fits easily in 128 bits. For 1/2 against 2/4 both sides are 4, so
    // the times are equal despite their different scales.
    const __int128 right = static_cast<__int128>(b.value) * a.timescale;
    return left < right ? -1 : left > right ? 1 : 0;
}

CVReturn CMSampleBufferCreateForImageBuffer(const void*, CVImageBufferRef imageBuffer, CMTime presentationTimeStamp,
    CMSampleBufferRef* sampleBufferOut)
{
    if (sampleBufferOut == nullptr)
        return kCVReturnInvalidArgument;
    *sampleBufferOut = nullptr;
    // The output is already null here, so a refused image leaves no stale pointer with the caller.
    if (imageBuffer == nullptr)
        return kCVReturnInvalidArgument;
    *sampleBufferOut = new CMSampleBuffer(imageBuffer, presentationTimeStamp);
    return kCVReturnSuccess;
}

CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef sample)
{
    return sample != nullptr ? sample->imageBuffer : nullptr;
}

CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef sample)
{
    return sample != nullptr ? sample->presentationTime : kCMTimeInvalid;
}
} // namespace corevideo
