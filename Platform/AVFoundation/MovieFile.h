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
// Opens the media at an asset's URL: "file://" URLs as local files only,
// "http://" and "https://" over the network protocols only; anything else
// fails. Null with the error on failure.
AVFormatContext* OpenMovieInput(const std::string& url, AVErrorRef* error);
void CloseMovieInput(AVFormatContext* input);

class MovieVideoDecoder
{
public:
    MovieVideoDecoder() = default;
    ~MovieVideoDecoder();
    MovieVideoDecoder(const MovieVideoDecoder&) = delete;
    MovieVideoDecoder& operator=(const MovieVideoDecoder&) = delete;

    bool Open(const std::string& url, int streamIndex, AVErrorRef* error);
    enum Result
    {
        kFrame,
        kEnd,
        kFailed,
    };
    // The next frame in presentation order as a new BGRA buffer (its storage
    // reused once every holder released an earlier one) and its presentation time.
    Result Next(CVPixelBufferRef* image, CMTime* presentationTime, AVErrorRef* error);

private:
    CVPixelBufferRef NewBuffer(size_t width, size_t height);

    AVFormatContext* m_Input = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVFrame* m_Frame = nullptr;
    AVPacket* m_Packet = nullptr;
    SwsContext* m_Scale = nullptr;
    int m_Stream = -1;
    bool m_Flushing = false;
    bool m_Ended = false;
    corevideo::CVPixelBufferPoolRef m_Pool = nullptr;
    size_t m_PoolWidth = 0;
    size_t m_PoolHeight = 0;
};
} // namespace avfoundation
