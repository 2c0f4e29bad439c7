// An item's video output handing out the frames of the same 1080p movie in
// play order (a new-buffer check and a copy per frame, as a video player
// polls it), beside BM_FFmpeg_DecodeScale_1080p.
#include "Benchmarks/Support/BenchmarkMovie.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItemVideoOutput.h"
#include "Platform/UIKit/RunLoop.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

using namespace avfoundation;
using namespace corevideo;

namespace
{
// Times handing out one BGRA frame of a 48-frame 1080p movie through a player item's video output:
// a new-buffer check, then a copy. StartPlaying builds the item, player and output and takes the
// frame at time zero outside the timer, so the loop asks for frames 1 to 47 in order and then
// starts again on the same asset. Item times are worked out from the frame number, not read from a
// clock, so the speed of the loop does not change which frames are asked for.
const int kFrames = 48;
const double kFrameSeconds = 1.0 / 30.0;

const std::string& OutputMovie1080p()
{
    static const std::string path = MakeBenchmarkMovie("item-output-bench", "1080p.mp4", 1920, 1080, kFrames);
    return path;
}

struct Playing
{
    std::shared_ptr<AVPlayerItem> item;
    std::shared_ptr<AVPlayer> player;
    std::shared_ptr<AVPlayerItemVideoOutput> output;
};

Playing StartPlaying(const std::shared_ptr<AVURLAsset>& asset)
{
    Playing playing;
    playing.item = AVPlayerItem::playerItemWithAsset(asset);
    playing.player = AVPlayer::playerWithPlayerItem(playing.item);
    CVPixelBufferAttributes attributes;
    attributes.pixelFormatType = kCVPixelFormatType_32BGRA;
    attributes.ioSurfaceProperties = attributes.openGLESCompatibility = attributes.metalCompatibility = true;
    playing.output = AVPlayerItemVideoOutput::withPixelBufferAttributes(attributes);
    playing.item->addOutput(playing.output);
    // The status check comes straight after this, so work waiting on the main loop has to run
    // first.
    uikit::RunLoop::Main().RunPostedWork();
    if (playing.item->status() != AVPlayerItemStatusReadyToPlay)
        std::abort();
    // The first frame opens the decoder, as the reader's start does.
    CMTime shown;
    CVPixelBufferRef first = playing.output->copyPixelBufferForItemTime(kCMTimeZero, &shown);
    if (!first)
        std::abort();
    CFRelease(first);
    return playing;
}
} // namespace

static void BM_ItemOutput_CopyPixelBuffer_1080p(benchmark::State& state)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(OutputMovie1080p()));
    asset->loadValuesAsynchronouslyForKeys({"tracks", "duration"}, nullptr);
    uikit::RunLoop::Main().RunPostedWork();
    Playing playing = StartPlaying(asset);
    int frame = 1;
    for (auto _ : state)
    {
        if (frame == kFrames)
        {
            state.PauseTiming();
            // Drops the old player's references before a new one is built; a single assignment
            // would hold the old set until the new one was complete.
            playing = Playing();
            playing = StartPlaying(asset);
            frame = 1;
            state.ResumeTiming();
        }
        // The half frame aims at the middle of a frame's interval, away from rounding at its
        // edges: frame 1 gives 1.5 / 30 = 0.05 s, or 4500 ticks, between 3000 and 6000.
        const CMTime time = CMTimeMakeWithSeconds((frame + 0.5) * kFrameSeconds, 90000);
        ++frame;
        if (!playing.output->hasNewPixelBufferForItemTime(time))
            std::abort();
        CMTime shown;
        CVPixelBufferRef buffer = playing.output->copyPixelBufferForItemTime(time, &shown);
        benchmark::DoNotOptimize(buffer);
        CFRelease(buffer);
    }
}
BENCHMARK(BM_ItemOutput_CopyPixelBuffer_1080p)->Unit(benchmark::kMillisecond)->UseRealTime();
