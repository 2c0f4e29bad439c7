// 300 frames of a 640 × 480 clip as BGRA pixel buffers through the video
// loader (asked for at each frame's time, as a player's clock would), beside
// FFmpeg decoding and converting the same clip straight.
#include "Benchmarks/Support/BenchmarkMovie.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Platform/UIKit/RunLoop.h"

#include <benchmark/benchmark.h>

extern "C" {
#include <libswscale/swscale.h>
}

#include <cstdlib>
#include <memory>
#include <string>

using namespace avfoundation;

namespace
{
const int kFrames = 300;
const int kWidth = 640;
const int kHeight = 480;

// The function-local static makes the clip on the first call, and both benchmarks then read the
// same file, so neither pays for encoding inside its loop.
const std::string& Clip()
{
    static const std::string path = MakeBenchmarkMovie("video-loader-bench", "clip.mp4", kWidth, kHeight, kFrames, "-g 30 ");
    return path;
}
} // namespace

static void BM_VideoLoader_Decode300(benchmark::State& state)
{
    const std::string& path = Clip();
    for (auto _ : state)
    {
        state.PauseTiming();
        // Resetting the shared main run loop is untimed, whereas creating the player, opening the
        // clip and tearing it down all count.
        uikit::RunLoop::Main().Reset();
        state.ResumeTiming();
        auto owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
        AVFoundationMediaLoader& loader = owner->GetLoader();
        if (!loader.OpenWithURL(path.c_str()))
            std::abort();
        // Readiness arrives through the run loop, so it is pumped here. IsReady is asked again
        // after RunOnce because that call may have completed the load; the process aborts only
        // when nothing ran, the loader is still not ready and its status is 2.
        while (!loader.IsReady())
            if (!uikit::RunLoop::Main().RunOnce() && !loader.IsReady() && loader.GetStatus() == 2)
                std::abort();
        int frames = 0;
        for (int i = 0; i < kFrames; ++i)
        {
            // Frame i is asked for at i/30 s: i = 45 gives 1.5 s, and the last, i = 299, about
            // 9.97 s.
            CMTime time = CMTimeMake(i, 30);
            // A copied buffer belongs to the caller, so each is released before the next request.
            // A null result is not retried; it leaves the count below 300 and the run is reported
            // as an error.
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
    // 2560 bytes a row times 480 rows is 1,228,800, a multiple of 64 as aligned_alloc requires.
    // Every iteration overwrites this one buffer.
    uint8_t* pixels = static_cast<uint8_t*>(std::aligned_alloc(64, size_t(stride) * kHeight));
    for (auto _ : state)
    {
        StraightDecoder straight;
        straight.Open(path);
        AVFrame* frame = av_frame_alloc();
        AVPacket* packet = av_packet_alloc();
        SwsContext* scale = nullptr;
        int frames = 0;
        while (frames < kFrames && straight.Receive(frame, packet))
        {
            // Returns the same context while size and format stay unchanged and otherwise replaces
            // it, so the result must be stored back each time.
            scale = sws_getCachedContext(scale, frame->width, frame->height, static_cast<AVPixelFormat>(frame->format), kWidth, kHeight,
                                         AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            uint8_t* planes[4] = {pixels, nullptr, nullptr, nullptr};
            int strides[4] = {stride, 0, 0, 0};
            sws_scale(scale, frame->data, frame->linesize, 0, frame->height, planes, strides);
            benchmark::DoNotOptimize(pixels[0]);
            ++frames;
        }
        if (frames != kFrames)
            state.SkipWithError("frames missing");
        // Still null if no frame was decoded, which sws_freeContext accepts.
        sws_freeContext(scale);
        av_packet_free(&packet);
        av_frame_free(&frame);
        straight.Close();
    }
    std::free(pixels);
    state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_FFmpeg_Decode300)->Unit(benchmark::kMillisecond)->UseRealTime();
