/*
 * Opens media through FFmpeg and turns one video stream into BGRA pixel buffers. A file or HTTP
 * URL goes straight to FFmpeg under a protocol whitelist; an asset with another scheme and a
 * delegate is read through a ResourceLoaderReader plugged in as custom I/O. Both routes end in
 * OpenInput, which hangs a cancel check on the context, so an input from here has to be closed
 * with CloseMovieInput to release that check and the reader. MovieVideoDecoder owns such an input:
 * it is opened once, then Next is called repeatedly, with SeekBefore to move or to leave the ended
 * state.
 */
#include "Platform/AVFoundation/MovieFile.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetResourceLoader.h"

#include "Platform/Foundation/URLConnection.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace avfoundation
{
namespace
{
const int kMaxSide = 16384;
// Side and area are both tested: 16384 × 4096 is exactly this many pixels and passes, while 16384
// × 16384 passes the side test and is refused by the area.
const int64_t kMaxPixels = 8192 * 8192;

// A text shorter than the prefix compares unequal, so no length test is needed first.
bool HasPrefix(const std::string& text, const char* prefix) { return text.compare(0, std::strlen(prefix), prefix) == 0; }

std::string FFmpegReason(int code)
{
    // av_strerror writes a generic text even for a code it does not know, so its result need not
    // be checked.
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof(text));
    return text;
}
} // namespace

// An asset's bytes through its resource loader's delegate, for FFmpeg's
// custom I/O: a window of the last bytes delivered, refilled by a request
// at the read position.
class ResourceLoaderReader
{
public:
    // Keeps only a reference to the loader, which therefore has to outlive the reader and the
    // input that reads through it.
    ResourceLoaderReader(AVAssetResourceLoader& loader, const std::string& url) : m_Loader(loader), m_URL(url) {}

    // The content information and the first bytes.
    bool Start()
    {
        // One request brings both: its content information gives the length, and its bytes are
        // already the window that a first Read at position 0 copies from.
        std::shared_ptr<AVAssetResourceLoadingRequest> request = m_Loader.MakeRequest(m_URL, true, 0, kReadAhead);
        if (!Fetch(request))
            return false;
        std::lock_guard<std::mutex> lock(request->m_Mutex);
        m_Length = request->m_ContentInformation.contentLength;
        return m_Length > 0;
    }

    // FFmpeg's read callback. It copies from the window and refills it whenever the position lies
    // outside, until the buffer is full, the content ends or a fetch fails.
    int Read(uint8_t* out, int size)
    {
        if (m_Position >= m_Length)
            return AVERROR_EOF;
        int done = 0;
        while (done < size && m_Position < m_Length)
        {
            // The window is half open: starting at 0 with 262144 bytes, it still covers position
            // 262143, and 262144 causes a fetch. An empty window covers nothing.
            if (m_Position < m_WindowStart || m_Position >= m_WindowStart + static_cast<int64_t>(m_Window.size()))
            {
                // A small read is widened to the read-ahead, then cut at the end of the content:
                // 32768 bytes wanted with 1000000 left asks for 262144, with 100000 left for
                // 100000.
                const int64_t length = std::min<int64_t>(std::max<int64_t>(size - done, kReadAhead), m_Length - m_Position);
                // A fetch that succeeds without bytes counts as a failure too; otherwise the loop
                // would ask for the same position again and again.
                if (!Fetch(m_Loader.MakeRequest(m_URL, false, m_Position, length)) || m_Window.empty())
                {
                    m_Failed = true;
                    break;
                }
            }
            // With 262144 bytes from offset 262144 and the position at 300000, 224288 bytes
            // remain; a read of 32768 copies that many from window offset 37856.
            const int64_t inWindow = m_WindowStart + static_cast<int64_t>(m_Window.size()) - m_Position;
            const int take = static_cast<int>(std::min<int64_t>(inWindow, size - done));
            std::memcpy(out + done, m_Window.data() + (m_Position - m_WindowStart), static_cast<size_t>(take));
            done += take;
            m_Position += take;
        }
        // Bytes copied before a failure are still delivered. The next call then tries the fetch
        // again from the new position.
        if (done > 0)
            return done;
        return m_Position >= m_Length ? AVERROR_EOF : AVERROR(EIO);
    }

    // FFmpeg's seek callback. It only moves the position; nothing is fetched until the next Read,
    // and a window that still covers the new place is reused.
    int64_t Seek(int64_t offset, int whence)
    {
        // AVSEEK_FORCE is a flag mixed into whence, so it is taken off before the comparisons.
        whence &= ~AVSEEK_FORCE;
        if (whence == AVSEEK_SIZE)
            return m_Length;
        int64_t target = offset;
        if (whence == SEEK_CUR)
            target += m_Position;
        else if (whence == SEEK_END)
            target += m_Length;
        else if (whence != SEEK_SET)
            return AVERROR(EINVAL);
        if (target < 0)
            return AVERROR(EINVAL);
        // A target beyond the end is accepted here; Read then answers with the end of file.
        m_Position = target;
        return target;
    }

    // Stays set once a fetch has failed, even if later reads succeed.
    bool Failed() const { return m_Failed; }

private:
    static constexpr int64_t kReadAhead = 256 * 1024;

    // Issues the request and waits until it is done or has delivered all it
    // asked for; what came becomes the window.
    bool Fetch(const std::shared_ptr<AVAssetResourceLoadingRequest>& request)
    {
        if (!m_Loader.Issue(request))
            return false;
        std::vector<std::shared_ptr<Data>> responses;
        bool failed;
        {
            // The request is shared with whoever answers it, so its state is read and its
            // responses are taken under its mutex. Copying them into the window can wait until
            // after the unlock.
            std::unique_lock<std::mutex> lock(request->m_Mutex);
            const int64_t wanted = request->m_HasData ? request->m_DataRequest.m_RequestedLength : 0;
            // The wait ends when the request is over, when the wanted bytes have arrived even
            // though nobody finished it, or, for a request without a data part, when a content
            // length is known.
            request->m_Changed.wait(lock, [&] {
                return request->m_Finished || request->m_Cancelled || request->m_Refused ||
                       (wanted > 0 && request->m_RespondedBytes >= wanted) ||
                       (!request->m_HasData && request->m_ContentInformation.contentLength > 0);
            });
            responses.swap(request->m_Responses);
            // A refusal counts as a failure only while the request is not also finished; an error
            // or a cancellation counts either way.
            failed = request->m_Error || request->m_Cancelled || (request->m_Refused && !request->m_Finished);
        }
        m_Window.clear();
        // The responses are joined in their order and taken to run on without gaps from the
        // requested offset.
        m_WindowStart = request->m_DataRequest.m_RequestedOffset;
        for (const std::shared_ptr<Data>& data : responses)
        {
            const uint8_t* bytes = static_cast<const uint8_t*>(data->bytes());
            m_Window.insert(m_Window.end(), bytes, bytes + data->length());
        }
        // A delegate that answers more than asked gives only what was asked.
        if (request->m_HasData && static_cast<int64_t>(m_Window.size()) > request->m_DataRequest.m_RequestedLength)
            m_Window.resize(static_cast<size_t>(request->m_DataRequest.m_RequestedLength));
        // A failed request that delivered something first still counts as a success: those bytes
        // are used, and the next fetch starts behind them.
        return !failed || !m_Window.empty();
    }

    AVAssetResourceLoader& m_Loader;
    std::string m_URL;
    int64_t m_Length = 0;
    // Absolute offset of the next byte to give. After a seek it may lie outside the window.
    int64_t m_Position = 0;
    int64_t m_WindowStart = 0;
    std::vector<uint8_t> m_Window;
    bool m_Failed = false;
};

namespace
{
// The opaque pointer is the reader handed to avio_alloc_context; the casts here and in SeekPacket
// depend on that.
int ReadPacket(void* opaque, uint8_t* buffer, int size) { return static_cast<ResourceLoaderReader*>(opaque)->Read(buffer, size); }
int64_t SeekPacket(void* opaque, int64_t offset, int whence) { return static_cast<ResourceLoaderReader*>(opaque)->Seek(offset, whence); }

AVErrorRef CannotOpen(const std::string& reason) { return MakeError(-11829, "Cannot Open", reason); }

// A network peer that stops answering gives up a read or a connection after this long.
const char* const kNetworkTimeoutMicroseconds = "10000000";

// What an open's interrupt callback polls: the asset's cancel flag, when the
// open belongs to one. Lives as long as the input (its opaque pointer).
struct MovieInterrupt
{
    // Null for an open by plain URL, which has no cancel flag.
    std::shared_ptr<const std::atomic<bool>> cancelled;
};

// FFmpeg polls this while it blocks, and a nonzero result makes it give up. The flag is atomic, so
// another thread can set it in the middle of an open.
int IsInterrupted(void* opaque)
{
    const MovieInterrupt* interrupt = static_cast<const MovieInterrupt*>(opaque);
    return interrupt && interrupt->cancelled && interrupt->cancelled->load() ? 1 : 0;
}

// Opens the location on the given context, or on a new one, and reads the stream information. On
// success the context carries the interrupt object in its opaque field. On failure both are gone
// and null comes back, but a custom AVIOContext is left for the caller to free.
AVFormatContext* OpenInput(AVFormatContext* input, const char* location, const char* protocols, bool network,
                           std::shared_ptr<const std::atomic<bool>> cancelled, AVErrorRef* error)
{
    if (!input)
        input = avformat_alloc_context();
    if (!input)
    {
        if (error)
            *error = CannotOpen("Out of memory.");
        return nullptr;
    }
    MovieInterrupt* interrupt = new MovieInterrupt{std::move(cancelled)};
    // Set before the open, because the open itself may be what has to be interrupted.
    input->interrupt_callback.callback = &IsInterrupted;
    input->interrupt_callback.opaque = interrupt;
    input->opaque = interrupt;
    AVDictionary* options = nullptr;
    // Nested opens (playlists, references in a container) keep to the same protocols.
    av_dict_set(&options, "protocol_whitelist", protocols, 0);
    if (network)
        av_dict_set(&options, "rw_timeout", kNetworkTimeoutMicroseconds, 0);
    // A failed open frees the context, not what hangs on it.
    int result = avformat_open_input(&input, location, nullptr, &options);
    // FFmpeg leaves the options it did not use in the dictionary, so it is freed whether or not
    // the open worked.
    av_dict_free(&options);
    if (result >= 0)
    {
        result = avformat_find_stream_info(input, nullptr);
        // A custom reader stays the caller's to free.
        if (result < 0)
            avformat_close_input(&input);
    }
    if (result < 0)
    {
        // Asked before the delete, since it reads the interrupt object. A cancelled load gets its
        // own reason in place of FFmpeg's.
        const bool interrupted = IsInterrupted(interrupt) != 0;
        delete interrupt;
        if (error)
            *error = CannotOpen(interrupted ? "The load was cancelled." : FFmpegReason(result));
        return nullptr;
    }
    return input;
}

// Everything but the file and network protocols reads through the asset's resource loader.
bool OpensDirectly(const std::string& scheme) { return scheme == "file" || scheme == "http" || scheme == "https"; }

AVFormatContext* OpenURL(const std::string& url, std::shared_ptr<const std::atomic<bool>> cancelled, AVErrorRef* error)
{
    // The level is global to FFmpeg in the whole process, not a setting of this input.
    av_log_set_level(AV_LOG_QUIET);
    std::string location;
    const char* protocols = nullptr;
    const std::string scheme = URLScheme(url);
    if (scheme == "file" && HasPrefix(url, "file://"))
    {
        location = foundation::FileURLPath(url).value_or(std::string());
        protocols = "file";
    }
    else if ((scheme == "http" || scheme == "https") && url.compare(scheme.size(), 3, "://") == 0)
    {
        // FFmpeg knows its protocols by lower-case names only.
        location = scheme + url.substr(scheme.size());
        protocols = "http,https,tcp,tls";
    }
    if (location.empty())
    {
        if (error)
            *error = MakeError(-11828, "Cannot Open", "This media format is not supported.");
        return nullptr;
    }
    return OpenInput(nullptr, location.c_str(), protocols, scheme != "file", std::move(cancelled), error);
}
} // namespace

AVFormatContext* OpenMovieInput(const std::string& url, AVErrorRef* error) { return OpenURL(url, nullptr, error); }

AVFormatContext* OpenMovieInput(const AVURLAsset& asset, AVErrorRef* error)
{
    const std::string scheme = URLScheme(asset.URL());
    // Without a delegate even a custom scheme goes to OpenURL, which refuses it with its
    // unsupported-format error.
    if (OpensDirectly(scheme) || !asset.resourceLoader().delegate())
        return OpenURL(asset.URL(), asset.m_CancelFlag, error);
    av_log_set_level(AV_LOG_QUIET);
    std::unique_ptr<ResourceLoaderReader> reader(new ResourceLoaderReader(asset.resourceLoader(), asset.URL()));
    if (!reader->Start())
    {
        if (error)
            *error = CannotOpen("The resource loader gave no content.");
        return nullptr;
    }
    const int kBufferSize = 32768;
    // Has to come from av_malloc, because FFmpeg may replace the buffer while it probes. For the
    // same reason the cleanup frees io->buffer and not this pointer.
    uint8_t* buffer = static_cast<uint8_t*>(av_malloc(kBufferSize));
    AVIOContext* io = buffer ? avio_alloc_context(buffer, kBufferSize, 0, reader.get(), ReadPacket, nullptr, SeekPacket) : nullptr;
    AVFormatContext* input = io ? avformat_alloc_context() : nullptr;
    if (!input)
    {
        // avio_context_free does not free the buffer, so that goes first. Without an AVIOContext
        // the local pointer is still its only holder.
        if (io)
            av_freep(&io->buffer);
        else
            av_free(buffer);
        avio_context_free(&io);
        if (error)
            *error = CannotOpen("Out of memory.");
        return nullptr;
    }
    input->pb = io;
    input->flags |= AVFMT_FLAG_CUSTOM_IO;
    // No protocol at all: every byte comes through the delegate.
    input = OpenInput(input, "", "none", false, asset.m_CancelFlag, error);
    if (!input)
    {
        // The failed open left the custom I/O alone, so it is taken apart here; the reader goes
        // with its unique_ptr.
        av_freep(&io->buffer);
        avio_context_free(&io);
        return nullptr;
    }
    // From here on the input owns the reader through io->opaque, and CloseMovieInput deletes it.
    reader.release();
    return input;
}

// For a URL input this is FFmpeg's own I/O error, with the end of file left out; for a loader
// input it is the reader's flag. A null input has not failed.
bool MovieInputReadFailed(AVFormatContext* input)
{
    if (!input || !(input->flags & AVFMT_FLAG_CUSTOM_IO) || !input->pb)
        return input && input->pb && input->pb->error < 0 && input->pb->error != AVERROR_EOF;
    return static_cast<ResourceLoaderReader*>(input->pb->opaque)->Failed();
}

void CloseMovieInput(AVFormatContext* input)
{
    if (!input)
        return;
    // Both pointers are taken before avformat_close_input frees the context they hang on. With
    // custom I/O that call leaves pb alone, so the reader, the buffer and the AVIOContext are
    // released here.
    AVIOContext* io = (input->flags & AVFMT_FLAG_CUSTOM_IO) ? input->pb : nullptr;
    MovieInterrupt* interrupt = static_cast<MovieInterrupt*>(input->opaque);
    avformat_close_input(&input);
    // Deleted after the close, as the context's interrupt callback points at it until then.
    delete interrupt;
    if (io)
    {
        delete static_cast<ResourceLoaderReader*>(io->opaque);
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
}

MovieVideoDecoder::~MovieVideoDecoder()
{
    // Each of these calls accepts null, so a decoder that never opened, or stopped halfway, is
    // cleaned up in the same way.
    sws_freeContext(m_Scale);
    av_packet_free(&m_Packet);
    av_frame_free(&m_Frame);
    avcodec_free_context(&m_Codec);
    CloseMovieInput(m_Input);
}

bool MovieVideoDecoder::Open(const std::string& url, int streamIndex, AVErrorRef* error)
{
    return OpenStream(OpenMovieInput(url, error), streamIndex, error);
}

bool MovieVideoDecoder::Open(const AVURLAsset& asset, int streamIndex, AVErrorRef* error)
{
    return OpenStream(OpenMovieInput(asset, error), streamIndex, error);
}

bool MovieVideoDecoder::OpenStream(AVFormatContext* input, int streamIndex, AVErrorRef* error)
{
    // Stored before the first check, so that a failure further on leaves the input to the
    // destructor. One decoder takes one input in its life.
    m_Input = input;
    if (!m_Input)
        return false;
    // The range tests come first, as the type test indexes the stream array.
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
        // Zero lets FFmpeg choose the number of threads; it only has an effect when set before
        // avcodec_open2.
        m_Codec->thread_count = 0;
        result = avcodec_open2(m_Codec, codec, nullptr);
    }
    if (result < 0)
    {
        if (error)
            *error = MakeError(-11821, "Cannot Decode", FFmpegReason(result));
        return false;
    }
    // Tells the demuxer to drop the other streams' packets. Next still compares the stream index
    // of each packet it reads.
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
    // Two 1920 × 1080 frames in a row share a pool; a 1280 × 720 frame after them replaces it.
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

bool MovieVideoDecoder::SeekBefore(double seconds)
{
    if (!m_Codec)
        return false;
    // The time counts from the first frame, so a positive start time is added, the reverse of what
    // Next subtracts. With a time base of 1/90000 and a start of 9000, 2.5 s becomes 225000 + 9000
    // = 234000.
    const AVStream* stream = m_Input->streams[m_Stream];
    int64_t target = static_cast<int64_t>(std::floor(std::max(seconds, 0.0) / av_q2d(stream->time_base)));
    if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
        target += stream->start_time;
    // If the wanted place cannot be reached the stream's tick 0 is tried; if that fails too, the
    // flags stay as they were.
    if (av_seek_frame(m_Input, m_Stream, target, AVSEEK_FLAG_BACKWARD) < 0 && av_seek_frame(m_Input, m_Stream, 0, AVSEEK_FLAG_BACKWARD) < 0)
        return false;
    // Frames and references from the old place must leave the codec. Clearing both flags lets Next
    // work again after an end or a failure.
    avcodec_flush_buffers(m_Codec);
    m_Flushing = false;
    m_Ended = false;
    return true;
}

MovieVideoDecoder::Result MovieVideoDecoder::Next(CVPixelBufferRef* image, CMTime* presentationTime, AVErrorRef* error)
{
    // The end, an oversized frame and a decoder error set m_Ended, and calls then give kEnd until
    // SeekBefore succeeds. A frame that cannot be converted does not, so the next call goes on
    // behind it.
    if (!m_Codec || m_Ended)
        return kEnd;
    for (;;)
    {
        // The codec is asked for a frame before it is fed, because one packet may give several
        // frames or none.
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
            // The converter is reused while size and format stay the same. Source and target sizes
            // are equal, so it changes the pixel format only.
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
            // BGRA is a single plane, so the other entries stay empty. The stride is the buffer's
            // own and may be more than width × 4.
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
            // A time base of 1/n gives an exact time: pts 45 at 1/30 is 45/30, or 1.5 s. Others go
            // through seconds at 90000 ticks: pts 1 at 1001/30000 is about 3003 ticks.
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
        // A draining codec that asks for more input cannot get any, so this is the end.
        if (m_Flushing)
        {
            m_Ended = true;
            return kEnd;
        }
        result = av_read_frame(m_Input, m_Packet);
        // The end of the file and a failed read are treated alike: the null packet starts
        // draining, so that frames the codec held back still come out. ReadFailed tells the two
        // apart afterwards.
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
