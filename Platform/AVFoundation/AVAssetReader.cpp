/*
 * Hands out an asset's decoded video frames one at a time. The reader accepts one output,
 * startReading gives that output a decoder, and each copyNextSampleBuffer call decodes until a
 * frame falls within the time range, moving the reader's status at the end or on failure. The
 * reader owns the output, which points back with a raw pointer. Outputs must therefore be added
 * before reading starts.
 */
#include "Platform/AVFoundation/AVAssetReader.h"
#include "Platform/AVFoundation/MovieFile.h"

namespace avfoundation
{
std::shared_ptr<AVAssetReaderTrackOutput> AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(const AVAssetTrack& track,
                                                                                                   uint32_t pixelFormat)
{
    std::shared_ptr<AVAssetReaderTrackOutput> output(new AVAssetReaderTrackOutput);
    output->m_Track = track;
    output->m_PixelFormat = pixelFormat;
    return output;
}

AVAssetReaderTrackOutput::~AVAssetReaderTrackOutput() = default;

CMSampleBufferRef AVAssetReaderTrackOutput::copyNextSampleBuffer()
{
    AVAssetReader* reader = m_Reader;
    // The decoder is missing before startReading and after cancelReading; the status is left alone
    // in these cases.
    if (!reader || reader->m_Status != AVAssetReaderStatusReading || !m_Decoder)
        return nullptr;
    const CMTimeRange range = reader->m_TimeRange;
    for (;;)
    {
        CVPixelBufferRef image = nullptr;
        CMTime time;
        AVErrorRef error;
        const MovieVideoDecoder::Result result = m_Decoder->Next(&image, &time, &error);
        if (result == MovieVideoDecoder::kEnd)
        {
            reader->m_Status = AVAssetReaderStatusCompleted;
            return nullptr;
        }
        if (result == MovieVideoDecoder::kFailed)
        {
            reader->m_Status = AVAssetReaderStatusFailed;
            reader->m_Error = error;
            return nullptr;
        }
        // Frames before the start are decoded and dropped, as the decoder is opened without the
        // range. At 30 frames per second, a start of 2 seconds costs about 60 frames in the first
        // call.
        if (CMTimeCompare(time, range.start) < 0)
        {
            CFRelease(image);
            continue;
        }
        // The default range has an invalid duration, which means reading to the end of the track.
        if (CMTIME_IS_NUMERIC(range.duration))
        {
            const CMTime end = CMTimeAdd(range.start, range.duration);
            // The end is exclusive: with a start of 1 second and a duration of 2, a frame at 3
            // seconds completes the reading. Frames come in presentation order, so no later one
            // could fit.
            if (CMTimeCompare(time, end) >= 0)
            {
                CFRelease(image);
                reader->m_Status = AVAssetReaderStatusCompleted;
                return nullptr;
            }
        }
        CMSampleBufferRef sample = nullptr;
        corevideo::CMSampleBufferCreateForImageBuffer(nullptr, image, time, &sample);
        // Gives up the reference that Next handed over, as the paths that drop a frame do.
        CFRelease(image);
        return sample;
    }
}

std::shared_ptr<AVAssetReader> AVAssetReader::assetReaderWithAsset(const std::shared_ptr<AVURLAsset>& asset, AVErrorRef* error)
{
    std::shared_ptr<AVAssetReader> reader(new AVAssetReader);
    reader->m_Asset = asset;
    AVErrorRef loadError;
    // The reader is returned even then, and startReading turns the stored error into the failed
    // status.
    if (!asset || asset->statusOfValueForKey("tracks", &loadError) != AVKeyValueStatusLoaded)
    {
        reader->m_Error = loadError ? loadError : MakeError(-11800, "The operation could not be completed", "The asset is not loaded.");
        if (error)
            *error = reader->m_Error;
    }
    return reader;
}

AVAssetReader::~AVAssetReader()
{
    // The caller may hold the output longer than the reader; with the pointer cleared, its next
    // copy returns null.
    if (m_Output)
        m_Output->m_Reader = nullptr;
}

bool AVAssetReader::canAddOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output) const
{
    if (!output || m_Output || m_Status != AVAssetReaderStatusUnknown || output->m_Reader || !m_Asset ||
        output->pixelFormat() != kCVPixelFormatType_32BGRA || output->track().mediaType != AVMediaTypeVideo)
        return false;
    // Tracks are passed around as copies, so the match goes by stream index.
    for (const AVAssetTrack& track : m_Asset->tracks())
        if (track.streamIndex == output->track().streamIndex && track.mediaType == AVMediaTypeVideo)
            return true;
    return false;
}

void AVAssetReader::addOutput(const std::shared_ptr<AVAssetReaderTrackOutput>& output)
{
    if (!canAddOutput(output))
        return;
    m_Output = output;
    output->m_Reader = this;
}

bool AVAssetReader::startReading()
{
    if (m_Status != AVAssetReaderStatusUnknown)
        return false;
    if (m_Error || !m_Output)
    {
        // An earlier load error is kept, as it says more than the missing output.
        if (!m_Error)
            m_Error = MakeError(-11800, "The operation could not be completed", "The reader has no output.");
        m_Status = AVAssetReaderStatusFailed;
        return false;
    }
    std::unique_ptr<MovieVideoDecoder> decoder(new MovieVideoDecoder);
    AVErrorRef error;
    if (!decoder->Open(m_Asset->URL(), m_Output->track().streamIndex, &error))
    {
        m_Error = error;
        m_Status = AVAssetReaderStatusFailed;
        return false;
    }
    // Handed over only after a successful open, so a failed start leaves the output without a
    // decoder.
    m_Output->m_Decoder = std::move(decoder);
    m_Status = AVAssetReaderStatusReading;
    return true;
}

void AVAssetReader::cancelReading()
{
    // A completed or failed reader keeps its status, but the decoder is released in every case.
    if (m_Status == AVAssetReaderStatusUnknown || m_Status == AVAssetReaderStatusReading)
        m_Status = AVAssetReaderStatusCancelled;
    if (m_Output)
        m_Output->m_Decoder.reset();
}
} // namespace avfoundation
