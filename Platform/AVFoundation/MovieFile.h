#pragma once
// FFmpeg behind the assets and the reader: opening a location with only the
// protocols its URL scheme allows, and decoding one video stream into BGRA
// pixel buffers. Any one thread at a time.

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/AVTime.h"

#include <string>

struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;

namespace avfoundation
{
class AVURLAsset;

// Opens the media at an asset's URL: "file://" URLs as local files only,
// "http://" and "https://" (any case) over the network protocols only, where
// a peer that stops answering ends the open or a read after a timeout;
// anything else fails. Null with the error on failure.
AVFormatContext* OpenMovieInput(const std::string& url, AVErrorRef* error);
// The same for an asset; other schemes read through its resource loader's
// delegate. The asset's cancelLoading, or its release, interrupts the open
// and later reads of the input.
AVFormatContext* OpenMovieInput(const AVURLAsset& asset, AVErrorRef* error);
void CloseMovieInput(AVFormatContext* input);
// Whether a read of the input's source failed (not its end): the item stalls.
bool MovieInputReadFailed(AVFormatContext* input);

// Surface-backed BGRA buffers both texture caches take, from one pool that
// follows the frame size: a source that changes size gets a pool of the new size.
class FramePool
{
public:
    FramePool() = default;
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;
    ~FramePool();
    // A new buffer, owned by the caller (its storage reused once every holder
    // released an earlier one); null when none can be made.
    CVPixelBufferRef NewBuffer(size_t width, size_t height);

private:
    corevideo::CVPixelBufferPoolRef m_Pool = nullptr;
    size_t m_Width = 0;
    size_t m_Height = 0;
};

class MovieVideoDecoder
{
public:
    MovieVideoDecoder() = default;
    ~MovieVideoDecoder();
    MovieVideoDecoder(const MovieVideoDecoder&) = delete;
    MovieVideoDecoder& operator=(const MovieVideoDecoder&) = delete;

    bool Open(const std::string& url, int streamIndex, AVErrorRef* error);
    bool Open(const AVURLAsset& asset, int streamIndex, AVErrorRef* error);
    enum Result
    {
        kFrame,
        kEnd,
        kFailed,
    };
    // The next frame in presentation order as a new BGRA buffer (its storage
    // reused once every holder released an earlier one) and its presentation time.
    Result Next(CVPixelBufferRef* image, CMTime* presentationTime, AVErrorRef* error);
    // Goes back to the sync frame at or before the time (seconds from the
    // first frame); Next then gives the frames from there.
    bool SeekBefore(double seconds);
    // Whether the last failure was a read of the source, not the data.
    bool ReadFailed() const { return MovieInputReadFailed(m_Input); }

private:
    // Takes the input (null when its open failed).
    bool OpenStream(AVFormatContext* input, int streamIndex, AVErrorRef* error);

    AVFormatContext* m_Input = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVFrame* m_Frame = nullptr;
    AVPacket* m_Packet = nullptr;
    SwsContext* m_Scale = nullptr;
    int m_Stream = -1;
    bool m_Flushing = false;
    bool m_Ended = false;
    FramePool m_Pool;
};
} // namespace avfoundation
