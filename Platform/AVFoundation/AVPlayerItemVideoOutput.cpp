/*
 * Finds the picture an item shows at a given time and hands it out as a retained pixel buffer.
 * Both public queries take the mutex and go through FrameForItemTime, which picks the track, maps
 * the item time to a source and a time in it, and asks the OutputDecoder for the frame there. The
 * decoder moves with each request, so small steps forward decode on while jumps seek. Only
 * copyPixelBufferForItemTime records a frame as handed out; hasNewPixelBufferForItemTime compares
 * against that record.
 */
#include "Platform/AVFoundation/AVPlayerItemVideoOutput.h"
#include "Platform/AVFoundation/AVComposition.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/MovieFile.h"

#include <cmath>

namespace avfoundation
{
namespace
{
// Frames further ahead than this are reached by a seek rather than decoding on.
const double kSeekAheadSeconds = 1.0;
// Slack in seconds for times held as doubles, so rounding neither triggers a seek back nor makes
// one frame look like two.
const double kEpsilon = 1e-6;
} // namespace

// The frames of one source's video track around the asked time: the one
// showing and the next one, decoded forward, seeking when the time jumps.
class OutputDecoder
{
public:
    ~OutputDecoder()
    {
        ReleaseFrames();
    }

    // The frame showing at the source time (not retained); null when none.
    CVPixelBufferRef FrameAt(const std::shared_ptr<AVURLAsset>& source, int trackID, double seconds, double* frameSeconds, bool* readFailed)
    {
        *readFailed = false;
        if (source != m_Source || trackID != m_TrackID)
        {
            ReleaseFrames();
            m_Decoder.reset();
            // Remembered before the open, so after a failed one the same request returns null
            // below without another try.
            m_Source = source;
            m_TrackID = trackID;
            int stream = -1;
            for (const AVAssetTrack& track : source->tracks())
                if (track.trackID == trackID)
                    stream = track.streamIndex;
            std::unique_ptr<MovieVideoDecoder> decoder(new MovieVideoDecoder);
            AVErrorRef error;
            if (stream < 0 || !decoder->Open(*source, stream, &error))
            {
                *readFailed = decoder->ReadFailed();
                return nullptr;
            }
            m_Decoder = std::move(decoder);
        }
        if (!m_Decoder)
            return nullptr;
        // With the current frame at 2.0 s, a request for 1.9 or 3.1 seeks, while 2.5 decodes on.
        // Having started but holding no frame also seeks, which is how a new source gets to the
        // asked time.
        const bool behind = m_Current && seconds + kEpsilon < m_CurrentSeconds;
        const bool farAhead = m_Current && seconds > m_CurrentSeconds + kSeekAheadSeconds;
        if (behind || farAhead || (!m_Current && m_Started))
        {
            ReleaseFrames();
            // Without this, Peek would refuse to decode after an earlier end or failure.
            m_Ended = false;
            if (!m_Decoder->SeekBefore(seconds))
                return nullptr;
        }
        m_Started = true;
        if (!m_Current && !Advance(readFailed))
            return nullptr;
        // Decode on while the next frame is already due.
        while (!m_Ended)
        {
            if (!m_Next && !Peek(readFailed))
                break;
            if (m_NextSeconds > seconds + kEpsilon)
                break;
            CFRelease(m_Current);
            m_Current = m_Next;
            m_CurrentSeconds = m_NextSeconds;
            m_Next = nullptr;
        }
        // Before the first frame the first one shows.
        *frameSeconds = m_CurrentSeconds;
        return m_Current;
    }

private:
    bool Advance(bool* readFailed)
    {
        if (!Peek(readFailed))
            return false;
        m_Current = m_Next;
        m_CurrentSeconds = m_NextSeconds;
        m_Next = nullptr;
        return true;
    }

    // Fills m_Next unless it already holds a frame. The end and a failure both set m_Ended, so the
    // current frame goes on showing until FrameAt seeks.
    bool Peek(bool* readFailed)
    {
        if (m_Next)
            return true;
        if (m_Ended)
            return false;
        CMTime time;
        AVErrorRef error;
        switch (m_Decoder->Next(&m_Next, &time, &error))
        {
            case MovieVideoDecoder::kFrame:
                m_NextSeconds = CMTimeGetSeconds(time);
                return true;
            case MovieVideoDecoder::kFailed:
                *readFailed = m_Decoder->ReadFailed();
                m_Next = nullptr;
                m_Ended = true;
                return false;
            case MovieVideoDecoder::kEnd:
                m_Next = nullptr;
                m_Ended = true;
                return false;
        }
        return false;
    }

    void ReleaseFrames()
    {
        if (m_Current)
            CFRelease(m_Current);
        if (m_Next)
            CFRelease(m_Next);
        m_Current = m_Next = nullptr;
    }

    std::shared_ptr<AVURLAsset> m_Source;
    int m_TrackID = 0;
    std::unique_ptr<MovieVideoDecoder> m_Decoder;
    CVPixelBufferRef m_Current = nullptr;
    double m_CurrentSeconds = 0;
    CVPixelBufferRef m_Next = nullptr;
    double m_NextSeconds = 0;
    bool m_Ended = false;
    // Stays set when the source changes, which makes the next decoder seek before its first frame.
    bool m_Started = false;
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

// Keeps a bare pointer, so the item must outlive the attachment. Dropping the record makes the
// first frame after attaching count as new.
void AVPlayerItemVideoOutput::Attach(AVPlayerItem* item)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Item = item;
    m_Decoder.reset();
    m_HasHandedOut = false;
}

// Called with m_Mutex held, which it must not take again. The frame still belongs to the decoder,
// and a later request may release it. Item time 10 s at source time 4.0 s and rate 2, with the
// frame at 3.9 s, gives a frame item time of 10 - 0.1 / 2 = 9.95 s.
CVPixelBufferRef AVPlayerItemVideoOutput::FrameForItemTime(const CMTime& itemTime, double* frameItemSeconds)
{
    if (!m_Item || m_Item->status() != AVPlayerItemStatusReadyToPlay || !CMTIME_IS_NUMERIC(itemTime))
        return nullptr;
    int trackID = 0;
    for (const std::shared_ptr<AVPlayerItemTrack>& track : m_Item->tracks())
        if (track->isEnabled() && track->assetTrack().mediaType == AVMediaTypeVideo)
        {
            trackID = track->assetTrack().trackID;
            break;
        }
    const double seconds = CMTimeGetSeconds(itemTime);
    SourcePosition position;
    if (trackID == 0 || !MapToSource(*m_Item->asset(), seconds, &position) || !position.source)
        return nullptr;
    if (!m_Decoder)
        m_Decoder.reset(new OutputDecoder);
    double frameSeconds = 0;
    bool readFailed = false;
    CVPixelBufferRef frame = m_Decoder->FrameAt(position.source, trackID, position.seconds, &frameSeconds, &readFailed);
    // The lock is still held, so what the item does on these notices must not call back into this
    // output.
    if (readFailed)
        m_Item->NoteReadFailure();
    else if (frame)
        m_Item->NoteReadSuccess();
    if (!frame)
        return nullptr;
    // Back on the item's timeline.
    *frameItemSeconds = position.rate > 0 ? seconds - (position.seconds - frameSeconds) / position.rate : seconds;
    // The source time identifies the frame, since at a rate of 0 its item time follows the request
    // while the picture stays the same.
    m_FrameSourceSeconds = frameSeconds;
    m_FrameSource = position.source.get();
    return frame;
}

bool AVPlayerItemVideoOutput::hasNewPixelBufferForItemTime(const CMTime& itemTime)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    double frameItemSeconds = 0;
    if (!FrameForItemTime(itemTime, &frameItemSeconds))
        return false;
    return !m_HasHandedOut || m_FrameSource != m_HandedOutSource || std::fabs(m_FrameSourceSeconds - m_HandedOutSeconds) > kEpsilon;
}

CVPixelBufferRef AVPlayerItemVideoOutput::copyPixelBufferForItemTime(const CMTime& itemTime, CMTime* itemTimeForDisplay)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    double frameItemSeconds = 0;
    CVPixelBufferRef frame = FrameForItemTime(itemTime, &frameItemSeconds);
    // A frame that began before the item's start is reported at 0 rather than at a negative time.
    if (itemTimeForDisplay)
        *itemTimeForDisplay = frame ? CMTimeMakeWithSeconds(std::max(frameItemSeconds, 0.0), 1000000000) : kCMTimeInvalid;
    if (!frame)
        return nullptr;
    m_HasHandedOut = true;
    m_HandedOutSource = m_FrameSource;
    m_HandedOutSeconds = m_FrameSourceSeconds;
    CFRetain(frame);
    return frame;
}
} // namespace avfoundation
