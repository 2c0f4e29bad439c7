#pragma once
// An item's video output: the picture of the item's first enabled video
// track at an item time, decoded on the calling thread into BGRA pixel
// buffers of the kind its attributes ask for (surface-backed, GL ES and
// Metal compatible). Through a composition the item time is mapped to the
// source's. One thread at a time.

#include "Platform/AVFoundation/AVTime.h"

#include <memory>
#include <mutex>

namespace avfoundation
{
class AVPlayerItem;
class OutputDecoder;

class AVPlayerItemVideoOutput
{
public:
    // Only the BGRA pixel format is offered; null for any other.
    static std::shared_ptr<AVPlayerItemVideoOutput> withPixelBufferAttributes(const corevideo::CVPixelBufferAttributes& attributes);
    ~AVPlayerItemVideoOutput();

    const corevideo::CVPixelBufferAttributes& pixelBufferAttributes() const { return m_Attributes; }
    // True when the frame shown at that time is not the one handed out last.
    bool hasNewPixelBufferForItemTime(const CMTime& itemTime);
    // The frame shown at that time (owned by the caller) and its item time;
    // null without an item, before it is ready or where nothing shows.
    CVPixelBufferRef copyPixelBufferForItemTime(const CMTime& itemTime, CMTime* itemTimeForDisplay);

private:
    friend class AVPlayerItem;
    AVPlayerItemVideoOutput() = default;
    void Attach(AVPlayerItem* item);
    // The frame showing at the item time (not retained) and its item time.
    CVPixelBufferRef FrameForItemTime(const CMTime& itemTime, double* frameItemSeconds);

    corevideo::CVPixelBufferAttributes m_Attributes;
    std::mutex m_Mutex;
    AVPlayerItem* m_Item = nullptr;
    std::unique_ptr<OutputDecoder> m_Decoder;
    const void* m_FrameSource = nullptr;
    double m_FrameSourceSeconds = 0;
    bool m_HasHandedOut = false;
    const void* m_HandedOutSource = nullptr;
    double m_HandedOutSeconds = 0;
};
} // namespace avfoundation
