#pragma once
// Movies the video benchmarks decode, made by ffmpeg, and FFmpeg decoding a
// movie straight (the anchor they stand beside).

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <cstdlib>
#include <string>
#include <unistd.h>

// An H.264 test pattern of `frames` frames at 30 a second, `extraArguments`
// added to the encoder's, in a new folder "/tmp/<folderPrefix>-XXXXXX".
// Aborts when it cannot be made: the figures would mean nothing.
inline std::string MakeBenchmarkMovie(const char* folderPrefix, const char* name, int width, int height, int frames,
                                      const char* extraArguments = "")
{
    std::string folder = std::string("/tmp/") + folderPrefix + "-XXXXXX";
    if (!mkdtemp(folder.data()))
        std::abort();
    const std::string path = folder + "/" + name;
    const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=" + std::to_string(width) + "x" +
                                std::to_string(height) + ":rate=30 -frames:v " + std::to_string(frames) + " -c:v libx264 -preset veryfast " +
                                extraArguments + "-pix_fmt yuv420p '" + path + "'";
    if (std::system(command.c_str()) != 0)
        std::abort();
    return path;
}

// The best video stream of a file through FFmpeg's decoder, with its own
// decoder threads.
struct StraightDecoder
{
    AVFormatContext* input = nullptr;
    AVCodecContext* codec = nullptr;
    int stream = -1;
    bool flushing = false;

    void Open(const std::string& path)
    {
        if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(input, nullptr) < 0)
            std::abort();
        stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* decoder = avcodec_find_decoder(input->streams[stream]->codecpar->codec_id);
        codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, input->streams[stream]->codecpar);
        codec->thread_count = 0;
        if (avcodec_open2(codec, decoder, nullptr) < 0)
            std::abort();
        flushing = false;
    }
    void Close()
    {
        avcodec_free_context(&codec);
        avformat_close_input(&input);
    }
    // The next frame; false at the end.
    bool Receive(AVFrame* frame, AVPacket* packet)
    {
        for (;;)
        {
            const int result = avcodec_receive_frame(codec, frame);
            if (result == 0)
                return true;
            if (result != AVERROR(EAGAIN) || flushing)
                return false;
            if (av_read_frame(input, packet) < 0)
            {
                flushing = true;
                avcodec_send_packet(codec, nullptr);
                continue;
            }
            if (packet->stream_index == stream)
                avcodec_send_packet(codec, packet);
            av_packet_unref(packet);
        }
    }
};
