// Bytes as a region of a file, opened by the video loader through the data
// provider and the custom scheme's resource loader until the clip is ready or
// fails; a ready clip hands out frames at a few times, each a whole BGRA image.
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Platform/UIKit/RunLoop.h"
#include "Tests/Fuzz/FuzzMovieSeeds.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdlib>
#include <fstream>
#include <memory>

using namespace avfoundation;
using namespace corevideo;

namespace
{
// Other bytes before and after the region, as in a packed data file.
const size_t kLead = 13;
const size_t kTail = 7;

struct Outcome
{
    bool failed = false;
    static void Error(void* target, const core::string&) { static_cast<Outcome*>(target)->failed = true; }
};

void TouchFrame(CVPixelBufferRef image)
{
    if (CVPixelBufferGetPixelFormatType(image) != kCVPixelFormatType_32BGRA ||
        CVPixelBufferGetBytesPerRow(image) < CVPixelBufferGetWidth(image) * 4)
        std::abort();
    fuzzmovieseeds::TouchWholeImage(image);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    const std::string path = FuzzScratchFolder() + "/packed";
    {
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file << std::string(kLead, '\x11');
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        file << std::string(kTail, '\x22');
    }
    uikit::RunLoop& loop = uikit::RunLoop::Main();
    loop.Reset();
    Outcome outcome;
    {
        auto owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
        AVFoundationMediaLoader& loader = owner->GetLoader();
        loader.SetErrorCallback(&Outcome::Error, &outcome);
        // A region of size 0 would run to the end: the tail would be read too.
        if (size == 0)
        {
            if (loader.OpenWithFile(path.c_str(), kLead, 0) && !loader.IsReady())
                loop.RunPostedWork();
            return 0;
        }
        if (!loader.OpenWithFile(path.c_str(), kLead, size))
            std::abort();
        for (int turn = 0; turn < 600 && !loader.IsReady() && !outcome.failed && loader.GetStatus() != 2; ++turn)
            loop.RunOnce();
        // A video track without a size can still be ready (its audio plays);
        // it reports 0 × 0 and hands out nothing.
        if (loader.IsReady())
        {
            const double duration = loader.GetDuration();
            for (double at : {0.0, duration / 2, duration})
            {
                CMTime time = CMTimeMakeWithSeconds(at, 600);
                if (CVPixelBufferRef image = loader.copyPixelBufferForItemTime(&time))
                {
                    TouchFrame(image);
                    CFRelease(image);
                }
            }
        }
        loader.StopOutput();
    }
    loop.RunPostedWork();
    loop.Reset();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using fuzzmovieseeds::MovieSeeds;
    const fuzzmovieseeds::Damage damage{89, 0x3c, 1, 2};
    return MovieSeeds(folder, "h264.mp4", "-f lavfi -i testsrc2=size=32x24:rate=10 -frames:v 4 -c:v libx264 -bf 2 -pix_fmt yuv420p", damage) &&
           MovieSeeds(folder, "tone.mp4", "-f lavfi -i testsrc2=size=32x24:rate=10 -f lavfi -i sine=duration=0.3 -frames:v 3 -c:v mpeg4 -c:a aac -shortest", damage) &&
           MovieSeeds(folder, "audio.m4a", "-f lavfi -i sine=duration=0.2 -c:a aac", damage) &&
           SaveFuzzSeed(folder, "seed-text", FuzzBytes("not a clip\n")) && SaveFuzzSeed(folder, "seed-empty", std::string());
}
