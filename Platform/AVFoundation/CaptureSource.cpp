/*
 * Turns a camera entry into BGRA frames. Film takes an image by frame index or a movie sample by
 * time and hands it to Fit, which returns a reference the caller owns; with no picture it paints
 * the card or black into a pool buffer. Images are decoded on the first Film call, while a movie's
 * tracks are requested in the constructor and their status is polled at each frame. MovieFrameAt
 * moves a window of two samples forward through the reader, and RestartMovie rebuilds that window
 * when the loop wraps. Pictures from images and movies stay owned by the object until Fit retains
 * or copies them.
 */
#include "Platform/AVFoundation/CaptureSource.h"

#include "Platform/AVFoundation/MovieFile.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>

namespace avfoundation
{
namespace
{
// The first video stream of the file; -1 with the reason when none.
int FindVideoStream(const std::string& url, std::string& reason)
{
    AVErrorRef error;
    AVFormatContext* input = OpenMovieInput(url, &error);
    if (input == nullptr)
    {
        reason = "cannot open: " + (error ? error->localizedFailureReason : std::string("unknown"));
        return -1;
    }
    // The two -1 arguments ask for no particular stream and no related one. Failure is a negative
    // error code, not necessarily -1, so callers test for below zero.
    const int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    // The stream index is a plain number that outlives the context, so the input is closed before
    // the result is tested and both outcomes release it.
    CloseMovieInput(input);
    if (stream < 0)
        reason = "no picture in it";
    return stream;
}

// Opens the file twice: once to find the stream, once to decode it. On success the caller must
// release the buffer; on failure the result is null and the reason is set.
CVPixelBufferRef DecodeFirstFrame(const std::string& path, std::string& reason)
{
    const std::string url = FileURLWithPath(path);
    const int stream = FindVideoStream(url, reason);
    if (stream < 0)
        return nullptr;
    MovieVideoDecoder decoder;
    AVErrorRef error;
    CVPixelBufferRef image = nullptr;
    CMTime time;
    // Next runs only after Open has succeeded. Any result but a frame counts as failure, and the
    // error may then be empty, hence the fallback text.
    if (!decoder.Open(url, stream, &error) || decoder.Next(&image, &time, &error) != MovieVideoDecoder::kFrame)
    {
        reason = "cannot decode: " + (error ? error->localizedFailureReason : std::string("no frame"));
        return nullptr;
    }
    return image;
}

// Holds a buffer's base address lock for one scope. Unlocking has to use the same flags as
// locking, so they are kept. The buffer is not retained and must outlive this object, and the
// pixel pointer must not be used after it.
struct Locked
{
    Locked(CVPixelBufferRef buffer, corevideo::CVOptionFlags flags) : buffer(buffer), flags(flags)
    {
        corevideo::CVPixelBufferLockBaseAddress(buffer, flags);
        base = static_cast<uint8_t*>(corevideo::CVPixelBufferGetBaseAddress(buffer));
        // Rows may be padded, so code steps from row to row by this value and not by width times
        // 4.
        rowBytes = corevideo::CVPixelBufferGetBytesPerRow(buffer);
    }
    ~Locked() { corevideo::CVPixelBufferUnlockBaseAddress(buffer, flags); }
    CVPixelBufferRef buffer;
    corevideo::CVOptionFlags flags;
    uint8_t* base;
    size_t rowBytes;
};
} // namespace

bool CheckCaptureImage(const std::string& path, std::string& reason)
{
    CVPixelBufferRef image = DecodeFirstFrame(path, reason);
    if (image == nullptr)
    {
        reason = "image " + reason;
        return false;
    }
    CFRelease(image);
    return true;
}

bool CheckCaptureMovie(const std::string& path, std::string& reason)
{
    // Looks for a stream without decoding a frame, so a movie that passes here can still fail
    // later in RestartMovie.
    if (FindVideoStream(FileURLWithPath(path), reason) < 0)
    {
        reason = "movie " + reason;
        return false;
    }
    return true;
}

CaptureSource::CaptureSource(const CameraEntry& entry) : m_Entry(entry)
{
    // The movie's tracks load on the main queue's next turn, before a session
    // made now can run.
    if (m_Entry.source == CameraSource::kMovie)
    {
        m_Asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(m_Entry.movie));
        if (m_Asset)
            m_Asset->loadValuesAsynchronouslyForKeys({"tracks", "duration"}, [] {});
    }
}

CaptureSource::~CaptureSource()
{
    // These references were taken over from DecodeFirstFrame and the reader's copy calls, so they
    // are given back here.
    for (CVPixelBufferRef image : m_Images)
        CFRelease(image);
    if (m_Current)
        CFRelease(m_Current);
    if (m_Next)
        CFRelease(m_Next);
    sws_freeContext(m_Scale);
}

// Eight bars over three quarters of the height, white to black, then a grey
// strip with a white block that crosses it every two seconds, and a white
// square at the top left so that a flip or a turn shows.
void CaptureSource::DrawCard(CVPixelBufferRef buffer, double seconds)
{
    static const uint8_t kBars[8][3] = {{255, 255, 255}, {0, 255, 255}, {255, 255, 0}, {0, 255, 0},
                                        {255, 0, 255}, {0, 0, 255}, {255, 0, 0}, {0, 0, 0}};   // B, G, R
    const Locked pixels(buffer, 0);
    const int width = static_cast<int>(corevideo::CVPixelBufferGetWidth(buffer));
    const int height = static_cast<int>(corevideo::CVPixelBufferGetHeight(buffer));
    // At 640x480 the bars end at row 360, the block is 40 wide and the marker is 60 square. The
    // lower limit of 1 keeps block and marker visible in tiny pictures.
    const int barsEnd = height * 3 / 4;
    const int block = std::max(1, width / 16);
    // The phase runs from 0 up to but not including 1. At 3 seconds it is 0.5, which puts a 40
    // wide block in a 640 wide picture at x 300. Negative times count as 0, because fmod would
    // keep their sign.
    const double phase = std::fmod(std::max(seconds, 0.0), 2.0) / 2.0;
    const int blockX = static_cast<int>(phase * (width - block));
    const int marker = std::max(1, std::min(width, height) / 8);
    for (int y = 0; y < height; ++y)
    {
        uint8_t* row = pixels.base + static_cast<size_t>(y) * pixels.rowBytes;
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            const uint8_t* colour;
            static const uint8_t kGrey[3] = {64, 64, 64};
            static const uint8_t kWhite[3] = {255, 255, 255};
            // The marker is tested first so that it covers the bars. Below them, bar index x * 8 /
            // width gives 1 for x 80 at width 640.
            if (x < marker && y < marker)
                colour = kWhite;
            else if (y < barsEnd)
                colour = kBars[std::min(7, x * 8 / width)];
            else
                colour = x >= blockX && x < blockX + block ? kWhite : kGrey;
            p[0] = colour[0];
            p[1] = colour[1];
            p[2] = colour[2];
            p[3] = 255;
        }
    }
}

// Stretches the picture to the requested size without keeping its aspect ratio. Whichever way it
// returns a buffer, the caller has one reference to release.
CVPixelBufferRef CaptureSource::Fit(CVPixelBufferRef picture, int width, int height)
{
    const int fromWidth = static_cast<int>(corevideo::CVPixelBufferGetWidth(picture));
    const int fromHeight = static_cast<int>(corevideo::CVPixelBufferGetHeight(picture));
    // Equal size is not enough to share the picture: it must also suit both the OpenGL ES and
    // Metal texture caches, or its pixels are copied into a pool buffer.
    if (fromWidth == width && fromHeight == height && corevideo::CVPixelBufferIsOpenGLESCompatible(picture) &&
        corevideo::CVPixelBufferIsMetalCompatible(picture))
    {
        CFRetain(picture);
        return picture;
    }
    CVPixelBufferRef buffer = m_Pool.NewBuffer(static_cast<size_t>(width), static_cast<size_t>(height));
    if (buffer == nullptr)
        return nullptr;
    // Reuses the context while sizes and formats stay the same; otherwise it frees the old one and
    // makes another. The result must therefore replace m_Scale, as the old pointer may be gone.
    m_Scale = sws_getCachedContext(m_Scale, fromWidth, fromHeight, AV_PIX_FMT_BGRA, width, height, AV_PIX_FMT_BGRA,
                                   SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (m_Scale == nullptr)
        return buffer;
    const Locked from(picture, corevideo::kCVPixelBufferLock_ReadOnly);
    const Locked to(buffer, 0);
    // BGRA is a packed format, so just the first of the four plane slots is filled.
    const uint8_t* source[4] = {from.base, nullptr, nullptr, nullptr};
    const int sourceStride[4] = {static_cast<int>(from.rowBytes), 0, 0, 0};
    uint8_t* destination[4] = {to.base, nullptr, nullptr, nullptr};
    const int destinationStride[4] = {static_cast<int>(to.rowBytes), 0, 0, 0};
    sws_scale(m_Scale, source, sourceStride, 0, fromHeight, destination, destinationStride);
    return buffer;
}

// Drops the window and starts a new reader at the beginning, since samples are read forward. False
// means no video track, a reader that would not start, or no first sample.
bool CaptureSource::RestartMovie()
{
    if (m_Current)
        CFRelease(m_Current);
    if (m_Next)
        CFRelease(m_Next);
    // Cleared before the early returns below, so that neither the destructor nor the next restart
    // releases these samples again.
    m_Current = m_Next = nullptr;
    m_Reader.reset();
    m_ReaderOutput.reset();
    const std::vector<AVAssetTrack> tracks = m_Asset->tracksWithMediaType(AVMediaTypeVideo);
    if (tracks.empty())
        return false;
    m_Reader = AVAssetReader::assetReaderWithAsset(m_Asset, nullptr);
    m_ReaderOutput = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(tracks[0], kCVPixelFormatType_32BGRA);
    m_Reader->addOutput(m_ReaderOutput);
    if (!m_Reader->startReading())
        return false;
    // Both samples are owned here. A null m_Next means the end of the movie, and the current
    // sample then stays up until the loop wraps.
    m_Current = m_ReaderOutput->copyNextSampleBuffer();
    m_Next = m_Current ? m_ReaderOutput->copyNextSampleBuffer() : nullptr;
    // Prevents a restart at each call when the first frame is stamped later than the time asked
    // for, such as a frame at 0.5 when the time is 0.2.
    m_AtFirstFrame = true;
    return m_Current != nullptr;
}

// The movie plays looped on the clock from time 0: the picture at a time is
// the last frame presented at or before that time within the loop.
CVPixelBufferRef CaptureSource::MovieFrameAt(double seconds)
{
    if (!m_Asset)
        return nullptr;
    // An unknown status asks for loading again, but this call still returns null, as it does while
    // loading or after failure, and Film paints black.
    const AVKeyValueStatus status = m_Asset->statusOfValueForKey("tracks", nullptr);
    if (status == AVKeyValueStatusUnknown)
        m_Asset->loadValuesAsynchronouslyForKeys({"tracks", "duration"}, [] {});
    if (status != AVKeyValueStatusLoaded)
        return nullptr;
    const double duration = SecondsOr(m_Asset->duration(), 0.0);
    // With a duration of 10, second 23.5 becomes 3.5. When no positive duration is known the time
    // is not wrapped, so the last frame stays.
    const double movieTime = duration > 0.0 ? std::fmod(std::max(seconds, 0.0), duration) : std::max(seconds, 0.0);
    // Back past the frame shown means the loop went round; before the
    // movie's first frame that first frame is shown.
    if (!m_Current || (!m_AtFirstFrame && movieTime < SecondsOr(CMSampleBufferGetPresentationTimeStamp(m_Current), 0.0)))
    {
        // A movie that cannot be read films black from then on, said once.
        if (m_MovieFailed || !RestartMovie())
        {
            if (!m_MovieFailed)
                std::fprintf(stderr, "camera '%s': its movie cannot be read\n", m_Entry.name.c_str());
            m_MovieFailed = true;
            return nullptr;
        }
    }
    // Steps over as many samples as the clock has passed, releasing those left behind. With frames
    // at 0, 0.04 and 0.08 and a time of 0.05, it stops with 0.04 current and 0.08 next.
    while (m_Next && SecondsOr(CMSampleBufferGetPresentationTimeStamp(m_Next), 0.0) <= movieTime)
    {
        CFRelease(m_Current);
        m_Current = m_Next;
        m_Next = m_ReaderOutput->copyNextSampleBuffer();
        m_AtFirstFrame = false;
    }
    // Borrowed from m_Current, so it must be used or retained before the next call moves the
    // window.
    return CMSampleBufferGetImageBuffer(m_Current);
}

CVPixelBufferRef CaptureSource::Film(double seconds, uint64_t frameIndex, int width, int height)
{
    // Rejected before the casts to size_t below, where a negative size would become huge.
    if (width < 1 || height < 1)
        return nullptr;
    CVPixelBufferRef picture = nullptr;
    if (m_Entry.source == CameraSource::kImages)
    {
        if (!m_ImagesLoaded)
        {
            // Set before decoding, so files that fail are reported once and not tried again at
            // each frame.
            m_ImagesLoaded = true;
            for (const std::string& path : m_Entry.images)
            {
                std::string reason;
                if (CVPixelBufferRef image = DecodeFirstFrame(path, reason))
                    m_Images.push_back(image);
                else
                    std::fprintf(stderr, "camera '%s': image %s\n", m_Entry.name.c_str(), reason.c_str());
            }
        }
        // Frame 7 of three pictures shows index 1. Files that failed are not in the list, so the
        // cycle is shorter; with none loaded the frame is black.
        if (!m_Images.empty())
            picture = m_Images[frameIndex % m_Images.size()];
    }
    else if (m_Entry.source == CameraSource::kMovie)
        picture = MovieFrameAt(seconds);
    if (picture != nullptr)
        return Fit(picture, width, height);
    // The card, or black while a picture is not there (yet).
    CVPixelBufferRef buffer = m_Pool.NewBuffer(static_cast<size_t>(width), static_cast<size_t>(height));
    if (buffer == nullptr)
        return nullptr;
    if (m_Entry.source == CameraSource::kCard)
        DrawCard(buffer, seconds);
    else
    {
        const Locked pixels(buffer, 0);
        for (int y = 0; y < height; ++y)
        {
            uint8_t* row = pixels.base + static_cast<size_t>(y) * pixels.rowBytes;
            for (int x = 0; x < width; ++x)
            {
                row[x * 4 + 0] = row[x * 4 + 1] = row[x * 4 + 2] = 0;
                row[x * 4 + 3] = 255;
            }
        }
    }
    return buffer;
}
} // namespace avfoundation
