// Bytes as a movie file through the asset reader to its last sample: every
// sample is a whole BGRA image, and the reader ends completed or failed.
#include "Platform/AVFoundation/AVAssetReader.h"
#include "Platform/UIKit/RunLoop.h"
#include "Tests/Fuzz/FuzzMovieSeeds.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace avfoundation;
using namespace corevideo;

// The input goes to a scratch file, is loaded as an asset, and its first video track is read
// sample by sample until none is left. Files that do not load or have no video end early as normal
// results. From there on, the reader must accept the output, explain a failed start with an error
// and finish in a final state.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = FuzzScratchFolder() + "/movie";
    {
        // The inner scope closes the stream, so all bytes are written before the asset opens the
        // path. Truncation matters because each input reuses that path, and a longer earlier one
        // would leave its tail behind.
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(path));
    asset->loadValuesAsynchronouslyForKeys({"tracks", "playable"}, nullptr);
    // No completion handler is given; the posted work is run here before the status is read.
    uikit::RunLoop::Main().RunPostedWork();
    if (asset->statusOfValueForKey("tracks", nullptr) != AVKeyValueStatusLoaded)
        return 0;
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    if (video.empty())
        return 0;
    std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    std::shared_ptr<AVAssetReaderTrackOutput> output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
    if (!reader->canAddOutput(output))
        std::abort();
    reader->addOutput(output);
    // The comma expression gives the abort arm an int value, which the conditional needs to match
    // its other arm.
    if (!reader->startReading())
        return reader->error() ? 0 : (std::abort(), 0);
    // Each copied sample is owned by this loop. The image is only borrowed from it, so the release
    // must come after the last use of the image.
    while (CMSampleBufferRef sample = output->copyNextSampleBuffer())
    {
        CVPixelBufferRef image = CMSampleBufferGetImageBuffer(sample);
        // Rows may be padded but not short: 32 pixels need at least 128 bytes.
        if (CVPixelBufferGetBytesPerRow(image) < CVPixelBufferGetWidth(image) * 4 || !CMTIME_IS_VALID(CMSampleBufferGetPresentationTimeStamp(sample)))
            std::abort();
        fuzzmovieseeds::TouchWholeImage(image);
        CFRelease(sample);
    }
    if (reader->status() != AVAssetReaderStatusCompleted && reader->status() != AVAssetReaderStatusFailed)
        std::abort();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    using fuzzmovieseeds::MovieSeeds;
    const fuzzmovieseeds::Damage damage{97, 0x5a, 1, 2};
    return MovieSeeds(folder, "h264.mp4", "-f lavfi -i testsrc2=size=32x24:rate=10 -frames:v 4 -c:v libx264 -bf 2 -pix_fmt yuv420p", damage) &&
           MovieSeeds(folder, "mjpeg.avi", "-f lavfi -i testsrc2=size=32x24:rate=10 -frames:v 3 -c:v mjpeg", damage) &&
           MovieSeeds(folder, "mpeg4.mkv", "-f lavfi -i testsrc2=size=32x24:rate=10 -f lavfi -i sine=duration=0.3 -frames:v 3 -c:v mpeg4 -c:a aac -shortest", damage) &&
           SaveFuzzSeed(folder, "seed-text", FuzzBytes("not a movie\n"));
}
