// Bytes as a movie served through a resource loader's delegate, played: the
// asset loads, the item's output gives whole BGRA frames at times forwards
// and backwards, and a tap hears the audio at rate 1, through a scaled
// composition, varispeed and pitch-kept, until the processing thread caught up.
#include "Platform/AVFoundation/AVAssetResourceLoader.h"
#include "Platform/AVFoundation/AVComposition.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItemVideoOutput.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UIKit/RunLoop.h"
#include "Tests/Fuzz/FuzzMovieSeeds.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <future>
#include <string>
#include <thread>

using namespace avfoundation;
using namespace corevideo;

namespace
{
// The input is served from memory by a delegate while an asset loads, and then played under a
// clock that the test moves by hand. An asset that loads and is playable is wrapped in a
// composition where possible and put into a player item with an audio tap and a video output.
// Frames are pulled first, then audio is played once for each of two pitch algorithms. The
// delegate and the clock both refer to locals of the fuzz entry, so they are detached before it
// returns.
class BytesDelegate : public AVAssetResourceLoaderDelegate
{
public:
    // Keeps the pointer and does not copy, so the input must outlive every request served.
    BytesDelegate(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader&,
                                                               const std::shared_ptr<AVAssetResourceLoadingRequest>& request) override
    {
        // One request may ask for content information, for data or for both, so the two parts are
        // handled independently. The content type is the same whatever the bytes are, while the
        // length is the true one.
        if (AVAssetResourceLoadingContentInformationRequest* info = request->contentInformationRequest())
        {
            info->contentType = "public.mpeg-4";
            info->contentLength = static_cast<int64_t>(m_Size);
            info->byteRangeAccessSupported = true;
        }
        if (AVAssetResourceLoadingDataRequest* data = request->dataRequest())
        {
            const int64_t offset = data->requestedOffset();
            // An offset at or past the end is refused without finishing the request. With an empty
            // input this already applies to offset 0.
            if (offset < 0 || offset >= static_cast<int64_t>(m_Size))
                return false;
            // Cuts the answer at the end of the input: with 100 bytes, a request for 20 at offset
            // 90 gets 10.
            const size_t n = static_cast<size_t>(std::min<int64_t>(data->requestedLength(), static_cast<int64_t>(m_Size) - offset));
            data->respondWithData(Data::dataWithBytes(m_Data + offset, n));
        }
        request->finishLoading();
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
};

void CountingProcess(MTAudioProcessingTapRef tap, CMItemCount frames, MTAudioProcessingTapFlags, AudioBufferList* buffers,
                     CMItemCount* framesOut, MTAudioProcessingTapFlags* flagsOut)
{
    CMTimeRange range;
    // The source call fills the caller's flags and frame count directly, so the check below sees
    // the very count that the tap reports.
    if (MTAudioProcessingTapGetSourceAudio(tap, frames, buffers, flagsOut, &range, framesOut) != noErr)
        std::abort();
    if (*framesOut < 0 || *framesOut > frames)
        std::abort();
    // Every sample handed over is readable.
    volatile float sum = 0;
    // Two bounds hold the loop: the frames reported and the floats that fit the buffer, 256 for
    // 1024 bytes. The volatile sum keeps the compiler from dropping the reads.
    for (uint32_t c = 0; c < buffers->mNumberBuffers; ++c)
        for (CMItemCount i = 0; i < *framesOut && size_t(i) < buffers->mBuffers[c].mDataByteSize / sizeof(float); ++i)
            sum = sum + static_cast<const float*>(buffers->mBuffers[c].mData)[i];
    (void)sum;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    double now = 0;
    uikit::RunLoop::Main().Reset();
    // The lambda refers to the local "now", while the run loop lives on after this function, which
    // is why the clock is taken away again at the end.
    uikit::RunLoop::Main().SetClock([&now] { return now; });
    BytesDelegate delegate(data, size);
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL("vorlavideo:///movie");
    asset->resourceLoader().setDelegate(&delegate, dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh));
    // A promise cannot be copied, but the shared pointer to it can be captured. It also keeps the
    // promise alive until the handler is done with it, even if the wait has already returned.
    std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
    std::future<void> loaded = done->get_future();
    asset->loadValuesAsynchronouslyForKeys({"tracks", "playable", "duration"}, [done] { done->set_value(); });
    // Blocks this thread without running the main loop, so loading has to complete without help
    // from work posted there. The delegate is given a global queue for its calls.
    loaded.wait();
    if (asset->statusOfValueForKey("tracks", nullptr) == AVKeyValueStatusLoaded && asset->isPlayable())
    {
        std::shared_ptr<AVMutableComposition> composition = AVMutableComposition::composition();
        const CMTime duration = asset->duration();
        const bool composed = composition->insertTimeRange(CMTimeRange{kCMTimeZero, duration}, asset, kCMTimeZero, nullptr);
        // Squeezes the composition into half the asset's duration: 0.6 seconds of media play in
        // 0.3, so the audio has to be rescaled as well.
        if (composed)
            composition->scaleTimeRange(CMTimeRange{kCMTimeZero, composition->duration()}, CMTimeMakeWithSeconds(SecondsOr(duration, 0) / 2, 1000000));
        // If the insertion failed, the plain asset is played instead. The cast gives both arms of
        // the conditional a common type.
        std::shared_ptr<AVPlayerItem> item = AVPlayerItem::playerItemWithAsset(composed ? std::shared_ptr<AVAsset>(composition) : asset);
        MTAudioProcessingTapCallbacks callbacks;
        callbacks.process = CountingProcess;
        MTAudioProcessingTapRef tap = nullptr;
        MTAudioProcessingTapCreate(nullptr, &callbacks, kMTAudioProcessingTapCreationFlag_PreEffects, &tap);
        AVAudioMix mix;
        // All audio tracks share the one tap; an asset without audio leaves the mix empty.
        for (const AVAssetTrack& track : asset->tracksWithMediaType(AVMediaTypeAudio))
        {
            AVAudioMixInputParameters parameters = AVAudioMixInputParameters::audioMixInputParametersWithTrack(track);
            parameters.audioTapProcessor = tap;
            mix.inputParameters.push_back(parameters);
        }
        item->setAudioMix(mix);
        // Gives up the reference received from the create call, and only after the mix that names
        // the tap has been handed to the item.
        CFRelease(tap);
        std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
        corevideo::CVPixelBufferAttributes attributes;
        attributes.pixelFormatType = kCVPixelFormatType_32BGRA;
        std::shared_ptr<AVPlayerItemVideoOutput> output = AVPlayerItemVideoOutput::withPixelBufferAttributes(attributes);
        item->addOutput(output);
        uikit::RunLoop::Main().RunPostedWork();
        if (item->status() == AVPlayerItemStatusReadyToPlay)
        {
            // The times jump back twice, and 1.0 lies beyond the 0.6 seconds of the seeds. No
            // image for a time is an accepted answer.
            for (double t : {0.0, 0.3, 0.1, 1.0, 0.5})
            {
                CMTime shown;
                if (CVPixelBufferRef image = output->copyPixelBufferForItemTime(CMTimeMakeWithSeconds(t, 1000), &shown))
                {
                    fuzzmovieseeds::TouchWholeImage(image);
                    CFRelease(image);
                }
            }
            // Each algorithm starts from time zero, so both process the same stretch. Time moves
            // only through the 0.25 step, independent of the machine's speed, and the wait comes
            // before the pause so that the processing is done by then.
            for (const char* algorithm : {AVAudioTimePitchAlgorithmTimeDomain, AVAudioTimePitchAlgorithmVarispeed})
            {
                item->setAudioTimePitchAlgorithm(algorithm);
                player->seekToTime(kCMTimeZero);
                player->play();
                now += 0.25;
                uikit::RunLoop::Main().RunPostedWork();
                player->waitForAudioProcessing();
                player->pause();
            }
        }
        // The player goes before its item, and both before the delegate that serves their bytes is
        // detached.
        player.reset();
        item.reset();
    }
    asset->resourceLoader().setDelegate(nullptr, nullptr);
    uikit::RunLoop::Main().Reset();
    uikit::RunLoop::Main().SetClock(nullptr);
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using fuzzmovieseeds::MovieSeeds;
    const fuzzmovieseeds::Damage damage{89, 0x33, 2, 3};
    // Both movies last 0.6 seconds: six frames at 10 a second, and three at 5. One has compressed
    // audio and the other plain PCM, so the tap is fed from two kinds of source.
    return MovieSeeds(folder, "tone.mp4",
                      "-f lavfi -i testsrc2=size=32x24:rate=10 -f lavfi -i sine=frequency=1000:sample_rate=8000:duration=0.6 -frames:v 6 "
                      "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest", damage) &&
           MovieSeeds(folder, "pcm.mov", "-f lavfi -i testsrc2=size=16x16:rate=5 -f lavfi -i sine=sample_rate=8000:duration=0.6 -frames:v 3 "
                                         "-c:v mjpeg -c:a pcm_s16le -shortest", damage) &&
           SaveFuzzSeed(folder, "seed-text", FuzzBytes("not a movie\n"));
}
