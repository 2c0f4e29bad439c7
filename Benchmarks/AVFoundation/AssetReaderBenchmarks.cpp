// The asset reader's BGRA samples beside FFmpeg decoding and converting the
// same 1080p movie straight, with the same decoder threads and scaler.
#include "Platform/AVFoundation/AVAssetReader.h"
#include "Platform/UIKit/RunLoop.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <string>
#include <unistd.h>

using namespace avfoundation;
using namespace corevideo;

namespace
{
const int kFrames = 48;

const std::string& Movie1080p()
{
    static std::string path;
    if (path.empty())
    {
        char folder[] = "/tmp/asset-reader-bench-XXXXXX";
        if (!mkdtemp(folder))
            std::abort();
        path = std::string(folder) + "/1080p.mp4";
        const std::string command = "ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -frames:v " +
                                    std::to_string(kFrames) + " -c:v libx264 -preset veryfast -pix_fmt yuv420p '" + path + "'";
        if (std::system(command.c_str()) != 0)
            std::abort();
    }
    return path;
}

struct Reading
{
    std::shared_ptr<AVAssetReader> reader;
    std::shared_ptr<AVAssetReaderTrackOutput> output;
};

Reading StartReading(const std::shared_ptr<AVURLAsset>& asset)
{
    Reading reading;
    reading.reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    reading.output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracksWithMediaType(AVMediaTypeVideo).at(0),
                                                                               kCVPixelFormatType_32BGRA);
    reading.output->setAlwaysCopiesSampleData(false);
    reading.reader->addOutput(reading.output);
    if (!reading.reader->startReading())
        std::abort();
    return reading;
}
} // namespace

static void BM_AssetReader_NextSample_1080p(benchmark::State& state)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(Movie1080p()));
    asset->loadValuesAsynchronouslyForKeys({"tracks"}, nullptr);
    uikit::RunLoop::Main().RunPostedWork();
    Reading reading = StartReading(asset);
    for (auto _ : state)
    {
        CMSampleBufferRef sample = reading.output->copyNextSampleBuffer();
        if (!sample)
        {
            state.PauseTiming();
            reading = StartReading(asset);
            state.ResumeTiming();
            sample = reading.output->copyNextSampleBuffer();
        }
        benchmark::DoNotOptimize(CMSampleBufferGetImageBuffer(sample));
        CFRelease(sample);
    }
}
BENCHMARK(BM_AssetReader_NextSample_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

namespace
{
struct Straight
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
    // False at the end.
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
} // namespace

static void BM_FFmpeg_DecodeScale_1080p(benchmark::State& state)
{
    Straight straight;
    straight.Open(Movie1080p());
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scale = nullptr;
    const int stride = 1920 * 4;
    uint8_t* pixels = static_cast<uint8_t*>(std::aligned_alloc(64, size_t(stride) * 1080));
    for (auto _ : state)
    {
        if (!straight.Receive(frame, packet))
        {
            state.PauseTiming();
            straight.Close();
            straight.Open(Movie1080p());
            state.ResumeTiming();
            if (!straight.Receive(frame, packet))
                std::abort();
        }
        scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), frame->width,
                                     frame->height, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
        int strides[4] = {stride, 0, 0, 0};
        sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
        benchmark::DoNotOptimize(pixels);
        av_frame_unref(frame);
    }
    std::free(pixels);
    sws_freeContext(scale);
    av_packet_free(&packet);
    av_frame_free(&frame);
    straight.Close();
}
BENCHMARK(BM_FFmpeg_DecodeScale_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
