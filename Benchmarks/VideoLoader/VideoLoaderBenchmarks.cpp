// 300 frames of a 640 × 480 clip as BGRA pixel buffers through the video
// loader (asked for at each frame's time, as a player's clock would), beside
// FFmpeg decoding and converting the same clip straight.
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Platform/UIKit/RunLoop.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

using namespace avfoundation;

namespace
{
const int kFrames = 300;
const int kWidth = 640;
const int kHeight = 480;

const std::string& Clip()
{
    static std::string path;
    if (path.empty())
    {
        char folder[] = "/tmp/video-loader-bench-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        path = std::string(folder) + "/clip.mp4";
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=640x480:rate=30 -frames:v " +
                                    std::to_string(kFrames) + " -c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p '" + path + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    return path;
}
} // namespace

static void BM_VideoLoader_Decode300(benchmark::State& state)
{
    const std::string& path = Clip();
    for (auto _ : state)
    {
        state.PauseTiming();
        uikit::RunLoop::Main().Reset();
        state.ResumeTiming();
        auto owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
        AVFoundationMediaLoader& loader = owner->GetLoader();
        if (!loader.OpenWithURL(path.c_str()))
            std::abort();
        while (!loader.IsReady())
            if (!uikit::RunLoop::Main().RunOnce() && !loader.IsReady() && loader.GetStatus() == 2)
                std::abort();
        int frames = 0;
        for (int i = 0; i < kFrames; ++i)
        {
            CMTime time = CMTimeMake(i, 30);
            if (CVPixelBufferRef buffer = loader.copyPixelBufferForItemTime(&time))
            {
                benchmark::DoNotOptimize(buffer);
                CFRelease(buffer);
                ++frames;
            }
        }
        if (frames != kFrames)
            state.SkipWithError("frames missing");
        owner.reset();
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_VideoLoader_Decode300)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_FFmpeg_Decode300(benchmark::State& state)
{
    const std::string& path = Clip();
    const int stride = kWidth * 4;
    uint8_t* pixels = static_cast<uint8_t*>(std::aligned_alloc(64, size_t(stride) * kHeight));
    for (auto _ : state)
    {
        AVFormatContext* input = nullptr;
        if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0 || avformat_find_stream_info(input, nullptr) < 0)
            std::abort();
        const int stream = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        const AVCodec* decoder = avcodec_find_decoder(input->streams[stream]->codecpar->codec_id);
        AVCodecContext* codec = avcodec_alloc_context3(decoder);
        avcodec_parameters_to_context(codec, input->streams[stream]->codecpar);
        codec->thread_count = 0;
        if (avcodec_open2(codec, decoder, nullptr) < 0)
            std::abort();
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        SwsContext* scale = nullptr;
        int frames = 0;
        bool flushing = false;
        while (frames < kFrames)
        {
            const int result = avcodec_receive_frame(codec, frame);
            if (result == 0)
            {
                scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), kWidth, kHeight,
                                             AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
                uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
                int strides[4] = {stride, 0, 0, 0};
                sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
                benchmark::DoNotOptimize(pixels[0]);
                ++frames;
                continue;
            }
            if (result != AVERROR(EAGAIN) || flushing)
                break;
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
        if (frames != kFrames)
            state.SkipWithError("frames missing");
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        avformat_close_input(&input);
    }
    std::free(pixels);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FFmpeg_Decode300)->Unit(benchmark::kMillisecond)->UseRealTime();
