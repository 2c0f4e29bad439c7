// The asset reader's BGRA samples beside FFmpeg decoding and converting the
// same 1080p movie straight, with the same decoder threads and scaler.
#include "Benchmarks/Support/BenchmarkMovie.h"
#include "Platform/AVFoundation/AVAssetReader.h"
#include "Platform/UIKit/RunLoop.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <string>

using namespace avfoundation;
using namespace corevideo;

namespace
{
// Times two ways of getting BGRA pixels out of one 48-frame 1080p movie: pulling samples from an
// asset reader, and decoding with StraightDecoder, then converting with swscale. Both take their
// path from Movie1080p, so they work on the same movie. One iteration yields one frame; when the
// frames run out, the loop reopens its source with the timer paused and carries on. Real time is
// reported, because work done on decoder threads would not show in the calling thread's CPU time.
const int kFrames = 48;

const std::string& Movie1080p()
{
    // A function-local static is initialised on the first call alone, so later calls return the
    // path without making the movie again.
    static const std::string path = MakeBenchmarkMovie("asset-reader-bench", "1080p.mp4", 1920, 1080, kFrames);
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
    // With copying off the output may hand out buffers it shares, so a sample must only be read,
    // as the loop does.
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
    // Runs what the asynchronous load has posted to the main loop, since StartReading needs the
    // tracks.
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
        // The copy call gives the caller ownership, so each sample is released once.
        CFRelease(sample);
    }
}
BENCHMARK(BM_AssetReader_NextSample_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_FFmpeg_DecodeScale_1080p(benchmark::State& state)
{
    StraightDecoder straight;
    straight.Open(Movie1080p());
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* scale = nullptr;
    const int stride = 1920 * 4;
    // The stride is 1920 * 4 = 7680 bytes and the size 7680 * 1080 = 8294400, a multiple of 64 as
    // aligned_alloc requires.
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
        // Returns the same context while size and format stay the same, so the scaler is set up
        // once and then reused.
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
