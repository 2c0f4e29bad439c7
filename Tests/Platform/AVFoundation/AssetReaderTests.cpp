/*
 * Reads movies through an asset reader and compares the samples with what ffprobe and ffmpeg give
 * for the same file. The order is fixed: load the asset's keys, make a reader, set its time range
 * if one is wanted, add the output, start, then copy samples until null comes back. Null ends a
 * good reading as well as a failed one, so the tests look at the reader's status afterwards.
 * Samples are owned by the caller and released in the tests.
 */
#include "Platform/AVFoundation/AVAssetReader.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Support/TempFolder.h"
#include "Platform/UIKit/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

using namespace avfoundation;
using namespace corevideo;

namespace
{
// Returns the asset whether or not its keys could be loaded: the test with unreadable files uses
// it too and looks at the status itself.
std::shared_ptr<AVURLAsset> LoadedAsset(const std::string& url)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(url);
    EXPECT_TRUE(LoadAssetKeys(asset, {"tracks", "playable"}));
    return asset;
}

// Sets up a reader for the whole duration with one BGRA output and starts it. The reader goes back
// through the parameter because callers need its status and error as well as the output. An asset
// without a video track makes at(0) throw.
std::shared_ptr<AVAssetReaderTrackOutput> StartVideoReader(const std::shared_ptr<AVURLAsset>& asset, std::shared_ptr<AVAssetReader>& reader)
{
    reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    reader->setTimeRange(CMTimeRange{kCMTimeZero, asset->duration()});
    std::shared_ptr<AVAssetReaderTrackOutput> output =
        AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracksWithMediaType(AVMediaTypeVideo).at(0), kCVPixelFormatType_32BGRA);
    EXPECT_TRUE(reader->canAddOutput(output));
    reader->addOutput(output);
    EXPECT_TRUE(reader->startReading());
    return output;
}
} // namespace

// B-frames come out of the decoder out of order: the samples must still be
// in presentation order, at ffprobe's times, with ffmpeg's pixels.
TEST(AssetReader, SamplesAreTheMovieFramesAtProbedTimesInBGRA)
{
    const std::string folder = MakeTestFolder("asset-reader");
    const std::string movie = MakeTestMovie(folder, "frames.mp4",
                                            "-f lavfi -i testsrc2=size=160x96:rate=24 -frames:v 12 -c:v libx264 -bf 2 -pix_fmt yuv420p");
    ASSERT_FALSE(movie.empty());
    const std::vector<double> times = ProbeFrameTimes(movie);
    const std::string pixels = DecodeBGRAFrames(movie);
    ASSERT_EQ(times.size(), 12u);
    // 12 frames of 160 x 96 pixels at 4 bytes, 737280 bytes in all. This makes the frame offsets
    // used below valid.
    ASSERT_EQ(pixels.size(), 12u * 160 * 96 * 4);

    std::shared_ptr<AVURLAsset> asset = LoadedAsset(FileURLWithPath(movie));
    EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded);
    EXPECT_TRUE(asset->isPlayable());
    ASSERT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo).size(), 1u);
    EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo)[0].naturalSize.width, 160);
    EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo)[0].naturalSize.height, 96);
    EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), std::strtod(ProbeEntry(movie, "format=duration").c_str(), nullptr), 1e-6);

    std::shared_ptr<AVAssetReader> reader;
    std::shared_ptr<AVAssetReaderTrackOutput> output = StartVideoReader(asset, reader);
    for (size_t i = 0; i < times.size(); ++i)
    {
        CMSampleBufferRef sample = output->copyNextSampleBuffer();
        ASSERT_NE(sample, nullptr) << "sample " << i;
        EXPECT_NEAR(CMTimeGetSeconds(CMSampleBufferGetPresentationTimeStamp(sample)), times[i], 1e-5) << "sample " << i;
        // The image is obtained from the sample without a copy of its own, so it is used before
        // the sample is released and is not released itself.
        CVPixelBufferRef image = CMSampleBufferGetImageBuffer(sample);
        ASSERT_EQ(CVPixelBufferGetWidth(image), 160u);
        ASSERT_EQ(CVPixelBufferGetHeight(image), 96u);
        EXPECT_EQ(CVPixelBufferGetPixelFormatType(image), kCVPixelFormatType_32BGRA);
        // Rows may be padded, so their length can exceed the 640 bytes of pixels.
        ASSERT_GE(CVPixelBufferGetBytesPerRow(image), 160u * 4);
        EXPECT_TRUE(CVPixelBufferIsSurfaceBacked(image) && CVPixelBufferIsOpenGLESCompatible(image) && CVPixelBufferIsMetalCompatible(image));
        // The base address is read only while the buffer is locked, here for reading.
        ASSERT_EQ(CVPixelBufferLockBaseAddress(image, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
        const uint8_t* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(image));
        // The reference frames are packed without padding, so frame i starts at i x 61440 bytes.
        const uint8_t* expected = reinterpret_cast<const uint8_t*>(pixels.data()) + i * 160 * 96 * 4;
        long total = 0;
        int worst = 0;
        for (size_t y = 0; y < 96; ++y)
            for (size_t x = 0; x < 160 * 4; ++x)
            {
                // The two sides step differently: the image by its own bytes per row, the
                // reference by 640. Only the 640 pixel bytes are compared, never the padding.
                const int d = std::abs(int(base[y * CVPixelBufferGetBytesPerRow(image) + x]) - int(expected[(y * 160) * 4 + x]));
                total += d;
                worst = std::max(worst, d);
            }
        CVPixelBufferUnlockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
        // Chroma upsampling may differ by a step or two between scalers.
        EXPECT_LT(double(total) / (160 * 96 * 4), 1.5) << "sample " << i;
        EXPECT_LE(worst, 40) << "sample " << i;
        CFRelease(sample);
    }
    // After the last frame the output returns null, and the status shows that this was the regular
    // end.
    EXPECT_EQ(output->copyNextSampleBuffer(), nullptr);
    EXPECT_EQ(reader->status(), AVAssetReaderStatusCompleted);
}

// A held sample keeps its pixels while later ones are read into the pool.
TEST(AssetReader, HeldSampleKeepsItsPixelsAndTheRangeEndsTheReading)
{
    const std::string folder = MakeTestFolder("asset-reader-range");
    const std::string movie = MakeTestMovie(folder, "range.mp4", "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 10 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(movie.empty());
    std::shared_ptr<AVURLAsset> asset = LoadedAsset(FileURLWithPath(movie));
    std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    // A start of 0.2 s and a length of 0.3 s cover [0.2, 0.5). At 10 frames per second these are
    // the frames at 0.2, 0.3 and 0.4; the one at 0.5 is outside.
    reader->setTimeRange(CMTimeRange{CMTimeMake(2, 10), CMTimeMake(3, 10)});
    std::shared_ptr<AVAssetReaderTrackOutput> output =
        AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracks()[0], kCVPixelFormatType_32BGRA);
    reader->addOutput(output);
    ASSERT_TRUE(reader->startReading());
    // Not released until the end, so that its pixels can be compared after the other samples have
    // been read.
    CMSampleBufferRef first = output->copyNextSampleBuffer();
    ASSERT_NE(first, nullptr);
    EXPECT_NEAR(CMTimeGetSeconds(CMSampleBufferGetPresentationTimeStamp(first)), 0.2, 1e-6);
    CVPixelBufferRef image = CMSampleBufferGetImageBuffer(first);
    const size_t size = CVPixelBufferGetBytesPerRow(image) * CVPixelBufferGetHeight(image);
    ASSERT_EQ(CVPixelBufferLockBaseAddress(image, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
    // Copies the bytes, row padding included, while the buffer is locked. A pointer would see any
    // later overwriting and prove nothing.
    const std::string kept(static_cast<const char*>(CVPixelBufferGetBaseAddress(image)), size);
    CVPixelBufferUnlockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
    std::vector<double> later;
    // Each sample is released at once, which lets its buffer be used again while the first one is
    // held.
    while (CMSampleBufferRef sample = output->copyNextSampleBuffer())
    {
        later.push_back(CMTimeGetSeconds(CMSampleBufferGetPresentationTimeStamp(sample)));
        CFRelease(sample);
    }
    ASSERT_EQ(CVPixelBufferLockBaseAddress(image, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
    // If a later frame had been written into the held buffer, the bytes would differ here.
    EXPECT_EQ(std::string(static_cast<const char*>(CVPixelBufferGetBaseAddress(image)), size), kept);
    CVPixelBufferUnlockBaseAddress(image, kCVPixelBufferLock_ReadOnly);
    CFRelease(first);
    // The first sample was taken before the loop, so two of the three remain.
    ASSERT_EQ(later.size(), 2u);
    EXPECT_NEAR(later[0], 0.3, 1e-6);
    EXPECT_NEAR(later[1], 0.4, 1e-6);
    EXPECT_EQ(reader->status(), AVAssetReaderStatusCompleted);
}

// Whatever the URL names, loading fails with an error that never quotes it,
// and a reader on the asset refuses to start.
TEST(AssetReader, UnreadableAssetsFailWithoutQuotingTheURL)
{
    const std::string folder = MakeTestFolder("asset-reader-bad");
    {
        // The inner scope closes the file, so its contents are written out before an asset opens
        // it.
        std::ofstream garbage(folder + "/garbage.mp4", std::ios::binary);
        garbage << std::string(4096, '\x5a');
    }
    std::ofstream(folder + "/empty.mp4").close();
    struct Case
    {
        const char* what;
        std::string url;
    };
    // The word searched for in the error texts appears in the ftp and the relative URL, so those
    // two cases test that a URL is not quoted. The others test the failure itself.
    const Case cases[] = {
        {"missing file", FileURLWithPath(folder + "/missing.mp4")},
        {"garbage", FileURLWithPath(folder + "/garbage.mp4")},
        {"empty file", FileURLWithPath(folder + "/empty.mp4")},
        {"other scheme", "ftp://127.0.0.1/secret-name.mp4"},
        {"protocol in the path", "file://concat:" + folder + "/garbage.mp4"},
        {"relative file URL", "file://secret-name.mp4"},
    };
    for (const Case& c : cases)
    {
        std::shared_ptr<AVURLAsset> asset = LoadedAsset(c.url);
        AVErrorRef error;
        EXPECT_EQ(asset->statusOfValueForKey("tracks", &error), AVKeyValueStatusFailed) << c.what;
        ASSERT_TRUE(error) << c.what;
        EXPECT_FALSE(error->localizedDescription.empty()) << c.what;
        for (const std::string& text : {error->localizedDescription, error->localizedFailureReason})
            EXPECT_EQ(text.find("secret-name"), std::string::npos) << c.what << ": " << text;
        EXPECT_FALSE(asset->isPlayable()) << c.what;
        AVErrorRef readerError;
        std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, &readerError);
        // A reader object comes back along with the error, so it is the error that shows the
        // problem, not a null pointer.
        EXPECT_TRUE(readerError) << c.what;
        // Refusing to start leaves the reader in the failed state.
        EXPECT_FALSE(reader->startReading()) << c.what;
        EXPECT_EQ(reader->status(), AVAssetReaderStatusFailed) << c.what;
    }
}

// An audio track is no output for BGRA samples; a second output is refused.
TEST(AssetReader, OnlyOneBGRAOutputOfAVideoTrack)
{
    const std::string folder = MakeTestFolder("asset-reader-outputs");
    // The video is limited to 5 frames, which is the number of samples counted below.
    const std::string movie = MakeTestMovie(folder, "av.mp4",
                                            "-f lavfi -i testsrc2=size=64x48:rate=10 -f lavfi -i sine=frequency=440:duration=1 -frames:v 5 "
                                            "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
    ASSERT_FALSE(movie.empty());
    std::shared_ptr<AVURLAsset> asset = LoadedAsset(FileURLWithPath(movie));
    ASSERT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo).size(), 1u);
    ASSERT_EQ(asset->tracksWithMediaType(AVMediaTypeAudio).size(), 1u);
    std::shared_ptr<AVAssetReader> reader = AVAssetReader::assetReaderWithAsset(asset, nullptr);
    const AVAssetTrack video = asset->tracksWithMediaType(AVMediaTypeVideo)[0];
    EXPECT_FALSE(reader->canAddOutput(
        AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(asset->tracksWithMediaType(AVMediaTypeAudio)[0], kCVPixelFormatType_32BGRA)));
    // The track is suitable here and the pixel format is not: anything but BGRA is refused for
    // this output.
    EXPECT_FALSE(reader->canAddOutput(AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video, 875704438)));
    std::shared_ptr<AVAssetReaderTrackOutput> output = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video, kCVPixelFormatType_32BGRA);
    reader->addOutput(output);
    // Same track and format as the output just added, so the refusal comes from the reader already
    // having one.
    EXPECT_FALSE(reader->canAddOutput(AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video, kCVPixelFormatType_32BGRA)));
    ASSERT_TRUE(reader->startReading());
    int samples = 0;
    // No time range was set, so the whole track is read.
    while (CMSampleBufferRef sample = output->copyNextSampleBuffer())
    {
        ++samples;
        CFRelease(sample);
    }
    EXPECT_EQ(samples, 5);
    reader->cancelReading();
    // Cancelling after the end does not turn a completed reading into a cancelled one, and further
    // copies still return null.
    EXPECT_EQ(reader->status(), AVAssetReaderStatusCompleted);
    EXPECT_EQ(output->copyNextSampleBuffer(), nullptr);
}

// A frame wider than any texture is refused rather than converted: the
// reader fails with the reason and hands out nothing.
TEST(AssetReader, FrameWiderThanATextureFailsTheReader)
{
    const std::string folder = MakeTestFolder("asset-reader-wide");
    const std::string movie = MakeTestMovie(folder, "wide.avi", "-f lavfi -i color=c=red:size=16392x8:rate=10 -frames:v 2 -c:v mjpeg -pix_fmt yuvj420p");
    ASSERT_FALSE(movie.empty());
    std::shared_ptr<AVURLAsset> asset = LoadedAsset(FileURLWithPath(movie));
    std::shared_ptr<AVAssetReader> reader;
    // Starting succeeds, as the helper expects; the size is refused when the first sample is asked
    // for.
    std::shared_ptr<AVAssetReaderTrackOutput> output = StartVideoReader(asset, reader);
    EXPECT_EQ(output->copyNextSampleBuffer(), nullptr);
    // Null alone would look like the end of the movie. The status and the error tell the refusal
    // from it.
    EXPECT_EQ(reader->status(), AVAssetReaderStatusFailed);
    ASSERT_TRUE(reader->error());
    EXPECT_EQ(reader->error()->localizedFailureReason, "The frame is too large.");
}
