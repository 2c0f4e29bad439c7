#pragma once
// The media types the players and readers share with the video stand-in
// (times, pixel and sample buffers), named in this namespace, and the time
// arithmetic the players need.

#include "Platform/CoreVideo/CMSampleBuffer.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"

namespace avfoundation
{
using corevideo::CFRelease;
using corevideo::CFRetain;
using corevideo::CMSampleBufferGetImageBuffer;
using corevideo::CMSampleBufferGetPresentationTimeStamp;
using corevideo::CMSampleBufferRef;
using corevideo::CMTime;
using corevideo::CMTIME_IS_NUMERIC;
using corevideo::CMTIME_IS_VALID;
using corevideo::CMTimeCompare;
using corevideo::CMTimeGetSeconds;
using corevideo::CMTimeMake;
using corevideo::CMTimeMakeWithSeconds;
using corevideo::CVPixelBufferRef;
using corevideo::kCMTimeInvalid;
using corevideo::kCMTimeZero;
using corevideo::kCVPixelFormatType_32BGRA;

struct CMTimeRange
{
    CMTime start;
    CMTime duration;
};

// Exact while the product of the timescales fits; else in nanoseconds.
CMTime CMTimeAdd(const CMTime& a, const CMTime& b);
// Seconds of a numeric time; the fallback for any other.
double SecondsOr(const CMTime& time, double fallback);
} // namespace avfoundation
