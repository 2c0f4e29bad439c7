#pragma once
// CMTime and CMSampleBuffer: a decoded video frame (its pixel buffer,
// retained) with its presentation time, as a reader or a capture output
// hands it out.

#include <cstdint>

#include "Platform/CoreVideo/CVBase.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"

namespace corevideo
{
typedef int64_t CMTimeValue;
typedef int32_t CMTimeScale;
typedef uint32_t CMTimeFlags;
enum : CMTimeFlags
{
    kCMTimeFlags_Valid = 1,
    kCMTimeFlags_HasBeenRounded = 2,
    kCMTimeFlags_PositiveInfinity = 4,
    kCMTimeFlags_NegativeInfinity = 8,
    kCMTimeFlags_Indefinite = 16,
};

// value / timescale seconds when valid and numeric.
struct CMTime
{
    CMTimeValue value = 0;
    CMTimeScale timescale = 0;
    CMTimeFlags flags = 0;
    int64_t epoch = 0;
};

extern const CMTime kCMTimeZero;
extern const CMTime kCMTimeInvalid;
extern const CMTime kCMTimePositiveInfinity;

CMTime CMTimeMake(CMTimeValue value, CMTimeScale timescale);
// Rounded to the nearest step of the timescale; a scale of 0 or below gives
// the invalid time, seconds beyond what a value holds the infinity of their sign.
CMTime CMTimeMakeWithSeconds(double seconds, CMTimeScale preferredTimescale);
// NaN for an invalid or indefinite time, ±infinity for the infinities.
double CMTimeGetSeconds(CMTime time);
// -1, 0, 1; invalid times sort equal to each other and below all others.
int32_t CMTimeCompare(CMTime a, CMTime b);
inline bool CMTIME_IS_VALID(CMTime time) { return (time.flags & kCMTimeFlags_Valid) != 0; }
inline bool CMTIME_IS_NUMERIC(CMTime time)
{
    return (time.flags & (kCMTimeFlags_Valid | kCMTimeFlags_PositiveInfinity | kCMTimeFlags_NegativeInfinity |
                             kCMTimeFlags_Indefinite)) == kCMTimeFlags_Valid;
}

class CMSampleBuffer;
typedef CMSampleBuffer* CMSampleBufferRef;

// The sample retains the image buffer; null image: kCVReturnInvalidArgument.
CVReturn CMSampleBufferCreateForImageBuffer(const void* allocator, CVImageBufferRef imageBuffer,
    CMTime presentationTimeStamp, CMSampleBufferRef* sampleBufferOut);
// Not retained for the caller (a "Get" call).
CVImageBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef sample);
CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef sample);
} // namespace corevideo
