#include "Platform/AVFoundation/MovieFile.h"
#include "Platform/AVFoundation/AVAsset.h"

#include "Platform/Foundation/URLConnection.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <cstring>

namespace avfoundation
{
namespace
{
const int kMaxSide = 16384;
const int64_t kMaxPixels = 8192 * 8192;

bool HasPrefix(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

std::string FFmpegReason(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}
} // namespace

AVFormatContext* OpenMovieInput(const std::string& url, AVErrorRef* error)
{
    av_log_set_level(AV_LOG_QUIET);
    std::string location;
    const char* protocols = nullptr;
    if (HasPrefix(url, "file://"))
    {
        location = foundation::FileURLPath(url).value_or(std::string());
        protocols = "file";
    }
    else if (HasPrefix(url, "http://") || HasPrefix(url, "https://"))
    {
        location = url;
        protocols = "http,https,tcp,tls";
    }
    if (location.empty())
    {
        if (error)
            *error = MakeError(-11828, "Cannot Open", "This media format is not supported.");
        return nullptr;
    }
    AVDictionary* options = nullptr;
    // Nested opens (playlists, references in a container) keep to the same protocols.
    av_dict_set(&options, "protocol_whitelist", protocols, 0);
    AVFormatContext* input = nullptr;
    int result = avformat_open_input(&input, location.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (result >= 0)
    {
        result = avformat_find_stream_info(input, nullptr);
        if (result < 0)
            avformat_close_input(&input);
    }
    if (result < 0)
    {
        if (error)
            *error = MakeError(-11829, "Cannot Open", FFmpegReason(result));
        return nullptr;
    }
    return input;
}

AVFormatContext* OpenMovieInput(const AVURLAsset& asset, AVErrorRef* error) { return OpenMovieInput(asset.URL(), error); }

void CloseMovieInput(AVFormatContext* input)
{
    if (input)
        avformat_close_input(&input);
}

MovieVideoDecoder::~MovieVideoDecoder()
{
    sws_freeContext(m_Scale);
    av_packet_free(&m_Packet);
    av_frame_free(&m_Frame);
    avcodec_free_context(&m_Codec);
    CloseMovieInput(m_Input);
}

bool MovieVideoDecoder::Open(const std::string& url, int streamIndex, AVErrorRef* error)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(url);
    if (!asset)
    {
        if (error)
            *error = MakeError(-11828, "Cannot Open", "This media format is not supported.");
        return false;
    }
    return Open(*asset, streamIndex, error);
}

bool MovieVideoDecoder::Open(const AVURLAsset& asset, int streamIndex, AVErrorRef* error)
{
    m_Input = OpenMovieInput(asset, error);
    if (!m_Input)
        return false;
    if (streamIndex < 0 || static_cast<unsigned>(streamIndex) >= m_Input->nb_streams ||
        m_Input->streams[streamIndex]->codecpar->codec_type != AVMEDIA_TYPE_VIDEO)
    {
        if (error)
            *error = MakeError(-11821, "Cannot Decode", "The track is not a video track.");
        return false;
    }
    m_Stream = streamIndex;
    const AVCodecParameters* parameters = m_Input->streams[streamIndex]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    m_Codec = codec ? avcodec_alloc_context3(codec) : nullptr;
    int result = m_Codec ? avcodec_parameters_to_context(m_Codec, parameters) : AVERROR_DECODER_NOT_FOUND;
    if (result >= 0)
    {
        m_Codec->thread_count = 0;
        result = avcodec_open2(m_Codec, codec, nullptr);
    }
    if (result < 0)
    {
        if (error)
            *error = MakeError(-11821, "Cannot Decode", FFmpegReason(result));
        return false;
    }
    for (unsigned i = 0; i < m_Input->nb_streams; ++i)
        m_Input->streams[i]->discard = static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
    m_Frame = av_frame_alloc();
    m_Packet = av_packet_alloc();
    return m_Frame && m_Packet;
}

FramePool::~FramePool()
{
    if (m_Pool)
        CFRelease(m_Pool);
}

CVPixelBufferRef FramePool::NewBuffer(size_t width, size_t height)
{
    if (m_Pool && (m_Width != width || m_Height != height))
    {
        CFRelease(m_Pool);
        m_Pool = nullptr;
    }
    if (!m_Pool)
    {
        corevideo::CVPixelBufferAttributes attributes;
        attributes.pixelFormatType = kCVPixelFormatType_32BGRA;
        attributes.width = width;
        attributes.height = height;
        attributes.ioSurfaceProperties = true;
        attributes.openGLESCompatibility = true;
        attributes.metalCompatibility = true;
        if (corevideo::CVPixelBufferPoolCreate(nullptr, &attributes, &m_Pool) != corevideo::kCVReturnSuccess)
            return nullptr;
        m_Width = width;
        m_Height = height;
    }
    CVPixelBufferRef buffer = nullptr;
    if (corevideo::CVPixelBufferPoolCreatePixelBuffer(nullptr, m_Pool, &buffer) != corevideo::kCVReturnSuccess)
        return nullptr;
    return buffer;
}

MovieVideoDecoder::Result MovieVideoDecoder::Next(CVPixelBufferRef* image, CMTime* presentationTime, AVErrorRef* error)
{
    if (!m_Codec || m_Ended)
        return kEnd;
    for (;;)
    {
        int result = avcodec_receive_frame(m_Codec, m_Frame);
        if (result == 0)
        {
            if (m_Frame->width <= 0 || m_Frame->height <= 0)
            {
                av_frame_unref(m_Frame);
                continue;
            }
            // A damaged header may claim any size; a texture could never hold more.
            if (m_Frame->width > kMaxSide || m_Frame->height > kMaxSide || int64_t(m_Frame->width) * m_Frame->height > kMaxPixels)
            {
                av_frame_unref(m_Frame);
                m_Ended = true;
                if (error)
                    *error = MakeError(-11821, "Cannot Decode", "The frame is too large.");
                return kFailed;
            }
            const size_t width = static_cast<size_t>(m_Frame->width), height = static_cast<size_t>(m_Frame->height);
            m_Scale = sws_getCachedContext(m_Scale, m_Frame->width, m_Frame->height, static_cast<AVPixelFormat>(m_Frame->format),
                                           m_Frame->width, m_Frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            CVPixelBufferRef buffer = m_Scale ? m_Pool.NewBuffer(width, height) : nullptr;
            if (!buffer)
            {
                av_frame_unref(m_Frame);
                if (error)
                    *error = MakeError(-11821, "Cannot Decode", "The frame cannot be converted.");
                return kFailed;
            }
            corevideo::CVPixelBufferLockBaseAddress(buffer, 0);
            uint8_t* planes[4] = {static_cast<uint8_t*>(corevideo::CVPixelBufferGetBaseAddress(buffer)), nullptr, nullptr, nullptr};
            int strides[4] = {static_cast<int>(corevideo::CVPixelBufferGetBytesPerRow(buffer)), 0, 0, 0};
            sws_scale(m_Scale, m_Frame->data, m_Frame->linesize, 0, m_Frame->height, planes, strides);
            corevideo::CVPixelBufferUnlockBaseAddress(buffer, 0);
            const AVRational base = m_Input->streams[m_Stream]->time_base;
            int64_t pts = m_Frame->best_effort_timestamp;
            if (pts == AV_NOPTS_VALUE)
                pts = 0;
            const int64_t start = m_Input->streams[m_Stream]->start_time;
            if (start != AV_NOPTS_VALUE && start > 0)
                pts -= start;
            if (base.num == 1 && base.den > 0)
                *presentationTime = CMTimeMake(pts, base.den);
            else
                *presentationTime = CMTimeMakeWithSeconds(pts * av_q2d(base), 90000);
            *image = buffer;
            av_frame_unref(m_Frame);
            return kFrame;
        }
        if (result == AVERROR_EOF)
        {
            m_Ended = true;
            return kEnd;
        }
        if (result != AVERROR(EAGAIN))
        {
            if (error)
                *error = MakeError(-11821, "Cannot Decode", FFmpegReason(result));
            m_Ended = true;
            return kFailed;
        }
        if (m_Flushing)
        {
            m_Ended = true;
            return kEnd;
        }
        result = av_read_frame(m_Input, m_Packet);
        if (result < 0)
        {
            m_Flushing = true;
            avcodec_send_packet(m_Codec, nullptr);
            continue;
        }
        if (m_Packet->stream_index == m_Stream)
        {
            // A damaged packet is skipped as a player would; the stream goes on.
            avcodec_send_packet(m_Codec, m_Packet);
        }
        av_packet_unref(m_Packet);
    }
}
} // namespace avfoundation
