/*
 * Builds error values and the reference-counted samples that carry a decoded image with its time.
 * A sample starts with one reference, owned by its creator, and owns one reference to its image
 * until the last release.
 */
#include "Platform/AVFoundation/CMSampleBuffer.h"
#include "Platform/AVFoundation/AVError.h"

namespace avfoundation
{
AVErrorRef MakeError(int code, const std::string& description, const std::string& reason)
{
    std::shared_ptr<AVError> error = std::make_shared<AVError>();
    error->code = code;
    error->localizedDescription = description;
    error->localizedFailureReason = reason;
    return error;
}

CMSampleBufferRef CMSampleBufferCreateForImage(CVPixelBufferRef image, const CMTime& presentationTime)
{
    CMSampleBuffer* sample = new CMSampleBuffer;
    // Stored without a retain: the caller's reference moves into the sample, so the caller must
    // not release it as well.
    sample->imageBuffer = image;
    sample->presentationTimeStamp = presentationTime;
    return sample;
}

CMSampleBufferRef CMSampleBufferRetain(CMSampleBufferRef sample)
{
    if (sample)
        sample->refCount.fetch_add(1, std::memory_order_relaxed);
    return sample;
}

void CMSampleBufferRelease(CMSampleBufferRef sample)
{
    // fetch_sub returns the count before the decrement, so 1 marks the last owner; acquire-release
    // ordering makes the other owners' writes visible before the delete.
    if (sample && sample->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        CVPixelBufferRelease(sample->imageBuffer);
        delete sample;
    }
}

CVPixelBufferRef CMSampleBufferGetImageBuffer(CMSampleBufferRef sample) { return sample ? sample->imageBuffer : nullptr; }
CMTime CMSampleBufferGetPresentationTimeStamp(CMSampleBufferRef sample) { return sample ? sample->presentationTimeStamp : kCMTimeInvalid; }
} // namespace avfoundation
