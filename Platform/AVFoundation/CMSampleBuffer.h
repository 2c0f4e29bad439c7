#pragma once
// A decoded video sample: its image and presentation time. Reference counted;
// the reader's caller owns what copyNextSampleBuffer returns.

#include "Platform/AVFoundation/CMTime.h"
#include "Platform/AVFoundation/CVPixelBufferLocal.h"

#include <atomic>

namespace avfoundation
{
struct CMSampleBuffer
{
    std::atomic<int> refCount{1};
    CVPixelBufferRef imageBuffer = nullptr;
    CMTime presentationTimeStamp;
};
typedef CMSampleBuffer* CMSampleBufferRef;

// Takes over one reference to the image.
CMSampleBufferRef CMSampleBufferCreateForImage(CVPixelBufferRef image, const CMTime& presentationTime);
CMSampleBufferRef CMSampleBufferRetain(CMSampleBufferRef sample);
void CMSampleBufferRelease(CMSampleBufferRef sample);
// Not retained: valid while the sample is.
CVPixelBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef sample);
CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef sample);
} // namespace avfoundation
