#include "Platform/AVFoundation/AVPlayerItemVideoOutput.h"
#include "Platform/AVFoundation/AVPlayer.h"

namespace avfoundation
{
class OutputDecoder
{
};

std::shared_ptr<AVPlayerItemVideoOutput> AVPlayerItemVideoOutput::withPixelBufferAttributes(const corevideo::CVPixelBufferAttributes& attributes)
{
    if (attributes.pixelFormatType != kCVPixelFormatType_32BGRA)
        return nullptr;
    std::shared_ptr<AVPlayerItemVideoOutput> output(new AVPlayerItemVideoOutput);
    output->m_Attributes = attributes;
    return output;
}

AVPlayerItemVideoOutput::~AVPlayerItemVideoOutput() = default;

void AVPlayerItemVideoOutput::Attach(AVPlayerItem* item)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Item = item;
    m_Decoder.reset();
}

bool AVPlayerItemVideoOutput::hasNewPixelBufferForItemTime(const CMTime&) { return false; }

CVPixelBufferRef AVPlayerItemVideoOutput::copyPixelBufferForItemTime(const CMTime&, CMTime* itemTimeForDisplay)
{
    if (itemTimeForDisplay)
        *itemTimeForDisplay = kCMTimeInvalid;
    return nullptr;
}
} // namespace avfoundation
