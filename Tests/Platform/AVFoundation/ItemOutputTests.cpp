/*
 * Checks the pictures a video output hands out by comparing them byte for byte with ffmpeg's own
 * decode of the same clip. The fixture makes a short clip and its BGRA reference, then each test
 * loads an asset, gives it or a composition of it to Play, and asks for frames by item time.
 * FrameShownAt turns the buffer into a reference frame index, so a test names the picture it
 * expects and not its pixels. An asset's keys must be loaded before Play, which runs the posted
 * work once and then expects a ready item.
 */
#include "Platform/AVFoundation/AVComposition.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItemVideoOutput.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Platform/AVFoundation/ResourceLoaderTestKit.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace avfoundation;
using namespace corevideo;

namespace
{
// Size and frame count must agree with the ffmpeg arguments in SetUp. One frame is 64 * 4 * 48 =
// 12288 bytes, the whole reference 245760.
const int kWidth = 64, kHeight = 48, kFrames = 20, kRate = 10;

// The pixel format has to match the reference's bgra layout, or no row would compare equal. The
// three compatibility flags are read back from a buffer in the first test.
corevideo::CVPixelBufferAttributes BGRAAttributes()
{
    corevideo::CVPixelBufferAttributes attributes;
    attributes.pixelFormatType = kCVPixelFormatType_32BGRA;
    attributes.openGLESCompatibility = true;
    attributes.metalCompatibility = true;
    attributes.ioSurfaceProperties = true;
    return attributes;
}

// The buffer's rows against frame `index` of ffmpeg's tightly packed decode.
bool SameAsReference(CVPixelBufferRef buffer, const std::string& reference, int index)
{
    const size_t rowBytes = kWidth * 4;
    // A reference that is too short gives false before any row is read past its end. Index 19
    // needs 20 * 12288 bytes, exactly the full reference.
    if (!buffer || reference.size() < (index + 1) * rowBytes * kHeight)
        return false;
    // The base address may be used only between lock and unlock, and both calls must carry the
    // same read-only flag.
    CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    const uint8_t* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    bool same = CVPixelBufferGetWidth(buffer) == size_t(kWidth) && CVPixelBufferGetHeight(buffer) == size_t(kHeight);
    // The buffer may pad its rows, so it steps by its own bytes per row while the reference steps
    // by 256. Row 5 of frame 2 starts at (2 * 48 + 5) * 256 = 25856. A wrong size leaves same
    // false, and no row is compared.
    for (int y = 0; same && y < kHeight; ++y)
        same = std::memcmp(base + y * CVPixelBufferGetBytesPerRow(buffer), reference.data() + (index * kHeight + y) * rowBytes, rowBytes) == 0;
    CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    return same;
}

class ItemOutputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder("item-output");
        // A key frame at least every 5 frames and up to 2 B-frames in a row make seeking and
        // reordering part of each lookup.
        movie = MakeTestMovie(folder, "clip.mp4",
                              "-f lavfi -i testsrc=size=64x48:rate=10 -frames:v 20 -c:v libx264 -g 5 -bf 2 -pix_fmt yuv420p -movflags +faststart");
        ASSERT_FALSE(movie.empty());
        reference = DecodeBGRAFrames(movie);
        // An exact size proves that all 20 frames were decoded, so an index can stand for a time.
        ASSERT_EQ(reference.size(), size_t(kWidth * kHeight * 4 * kFrames));
    }
    // An item over the asset, its player, and its output once ready.
    void Play(const std::shared_ptr<AVAsset>& asset)
    {
        item = AVPlayerItem::playerItemWithAsset(asset);
        player = AVPlayer::playerWithPlayerItem(item);
        output = AVPlayerItemVideoOutput::withPixelBufferAttributes(BGRAAttributes());
        // The output is attached before the posted work runs, so it is already there when the item
        // becomes ready.
        item->addOutput(output);
        clock.RunPosted();
        ASSERT_EQ(item->status(), AVPlayerItemStatusReadyToPlay);
    }
    // Which reference frame the output shows at the item time, -1 for none.
    int FrameShownAt(double seconds)
    {
        CMTime shown;
        // The fine timescale keeps the decimals of the asked time: 0.39 becomes 390000 / 1000000.
        // The copied buffer belongs to this method, which releases it below.
        CVPixelBufferRef buffer = output->copyPixelBufferForItemTime(CMTimeMakeWithSeconds(seconds, 1000000), &shown);
        int found = -1;
        // The first equal frame wins. A buffer equal to none gives -1, just as no buffer does.
        for (int i = 0; buffer && i < kFrames && found < 0; ++i)
            if (SameAsReference(buffer, reference, i))
                found = i;
        if (buffer)
            CFRelease(buffer);
        return found;
    }
    // Declared before the player objects, so it is destroyed after them.
    VirtualClock clock;
    std::string folder, movie, reference;
    std::shared_ptr<AVPlayerItem> item;
    std::shared_ptr<AVPlayer> player;
    std::shared_ptr<AVPlayerItemVideoOutput> output;
};
} // namespace

// The output gives ffmpeg's own BGRA frame for each time, forwards, backwards
// and across sync frames; a time already shown is no new buffer.
TEST_F(ItemOutputTest, FramesAtItemTimesAreFFmpegsFrames)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(movie));
    ASSERT_TRUE(LoadAssetKeys(asset, {"tracks", "playable", "duration"}));
    Play(asset);
    // The frame is the last one starting at or before the time: 0.39 falls in frame 3, which lasts
    // from 0.3 to 0.4. 0.05 asks for frame 0 a second time and must still get it, 0.7 and 0.2 go
    // backwards, and 5.0 lies past the end and holds the last frame.
    const struct
    {
        double seconds;
        int frame;
    } cases[] = {{0.0, 0}, {0.05, 0}, {0.1, 1}, {0.39, 3}, {1.0, 10}, {1.95, 19}, {0.7, 7}, {0.2, 2}, {1.23, 12}, {5.0, 19}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameShownAt(c.seconds), c.frame) << c.seconds;

    CMTime shown;
    CVPixelBufferRef buffer = output->copyPixelBufferForItemTime(CMTimeMakeWithSeconds(0.45, 1000), &shown);
    ASSERT_TRUE(buffer);
    // The time handed back is the frame's own start, 0.4, not the 0.45 asked for.
    EXPECT_NEAR(CMTimeGetSeconds(shown), 0.4, 1e-6);
    EXPECT_TRUE(CVPixelBufferIsSurfaceBacked(buffer) && CVPixelBufferIsOpenGLESCompatible(buffer) && CVPixelBufferIsMetalCompatible(buffer));
    CFRelease(buffer);
    // 0.48 still lies in frame 4, which was just copied; 0.5 begins frame 5.
    EXPECT_FALSE(output->hasNewPixelBufferForItemTime(CMTimeMakeWithSeconds(0.48, 1000)));
    EXPECT_TRUE(output->hasNewPixelBufferForItemTime(CMTimeMakeWithSeconds(0.5, 1000)));

    // Without the item nothing shows.
    item->removeOutput(output);
    // A new buffer was on offer for 0.5 just above, so the null comes from the removal. The shown
    // time is still written, as an invalid one.
    EXPECT_EQ(output->copyPixelBufferForItemTime(CMTimeMakeWithSeconds(0.5, 1000), &shown), nullptr);
    EXPECT_FALSE(CMTIME_IS_VALID(shown));
    EXPECT_EQ(AVPlayerItemVideoOutput::withPixelBufferAttributes(CVPixelBufferAttributes()), nullptr);
}

// A composition of the whole clip scaled to half its length shows the
// source at twice the item time; scaled back, at the item time again.
TEST_F(ItemOutputTest, ScaledCompositionMapsItemTimesToTheSource)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(movie));
    ASSERT_TRUE(LoadAssetKeys(asset, {"tracks", "playable", "duration"}));
    std::shared_ptr<AVMutableComposition> composition = AVMutableComposition::composition();
    AVErrorRef error;
    ASSERT_TRUE(composition->insertTimeRange(CMTimeRange{kCMTimeZero, asset->duration()}, asset, kCMTimeZero, &error));
    // Taken before scaling, because the range to scale is given in the composition's present time.
    const CMTimeRange whole{kCMTimeZero, composition->duration()};
    composition->scaleTimeRange(whole, CMTimeMakeWithSeconds(1.0, 1000));
    EXPECT_NEAR(CMTimeGetSeconds(composition->duration()), 1.0, 1e-6);
    Play(composition);
    EXPECT_NEAR(CMTimeGetSeconds(item->duration()), 1.0, 1e-6);
    // Two source seconds now pass in one item second: 0.5 maps to 1.0, frame 10, and 0.26 to 0.52,
    // frame 5.
    EXPECT_EQ(FrameShownAt(0.5), 10);
    EXPECT_EQ(FrameShownAt(0.26), 5);
    // The item and output are kept, so they must follow a composition that changes after Play.
    composition->scaleTimeRange(CMTimeRange{kCMTimeZero, composition->duration()}, asset->duration());
    EXPECT_EQ(FrameShownAt(0.5), 5);
    EXPECT_EQ(FrameShownAt(1.5), 15);
}

// A custom scheme's bytes come only through the delegate on its queue; the
// asset loads there, on a global queue, and plays the same frames.
TEST_F(ItemOutputTest, CustomSchemeReadsThroughTheDelegate)
{
    FileBytesDelegate delegate(movie);
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL("vorlavideo://" + movie);
    asset->resourceLoader().setDelegate(&delegate, dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh));
    ASSERT_TRUE(LoadAssetKeys(asset, {"tracks", "playable", "duration"}));
    // LoadAssetKeys only says that the completion ran, so success has to be read from the key's
    // status.
    ASSERT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded);
    EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo).size(), 1u);
    EXPECT_NEAR(CMTimeGetSeconds(asset->duration()), 2.0, 1e-3);
    EXPECT_GT(delegate.requests.load(), 0);
    Play(asset);
    EXPECT_EQ(FrameShownAt(1.0), 10);
    EXPECT_EQ(FrameShownAt(0.3), 3);
    // The fixture's item outlives this local delegate, so the loader must let go of the pointer
    // first.
    asset->resourceLoader().setDelegate(nullptr, nullptr);
}

// A delegate that refuses fails the load; one that fails later reads makes
// a playing item post one stall notice.
TEST_F(ItemOutputTest, RefusedReadsFailTheLoadOrStallThePlayback)
{
    {
        FileBytesDelegate refusing(movie);
        refusing.refuse = true;
        std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL("vorlavideo://" + movie);
        asset->resourceLoader().setDelegate(&refusing, dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh));
        // True even though the load fails: the completion runs either way, and the failure shows
        // in the status and error.
        ASSERT_TRUE(LoadAssetKeys(asset, {"tracks"}));
        AVErrorRef error;
        EXPECT_EQ(asset->statusOfValueForKey("tracks", &error), AVKeyValueStatusFailed);
        EXPECT_TRUE(error);
        asset->resourceLoader().setDelegate(nullptr, nullptr);
    }
    // Large enough that playing reads beyond the first bytes.
    const std::string large = MakeTestMovie(folder, "large.mp4",
                                            "-f lavfi -i testsrc=size=320x240:rate=10,noise=alls=100:allf=t -frames:v 20 -c:v libx264 -qp 0 -g 5 -movflags +faststart");
    ASSERT_FALSE(large.empty());
    FileBytesDelegate failing(large);
    // Noise and lossless coding keep the file big, so its second half lies far beyond what the
    // first frame needs.
    ASSERT_GT(failing.bytes.size(), 1000000u);
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL("vorlavideo://" + large);
    asset->resourceLoader().setDelegate(&failing, dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh));
    ASSERT_TRUE(LoadAssetKeys(asset, {"tracks"}));
    Play(asset);
    int stalls = 0;
    // The callback counts into a local by reference, so it has to be removed before the test
    // returns.
    foundation::NotificationCenter::Default().AddObserver(this, AVPlayerItemPlaybackStalledNotification, item.get(),
                                                          [&](const foundation::Notification&) { ++stalls; });
    CMTime shown;
    CVPixelBufferRef first = output->copyPixelBufferForItemTime(kCMTimeZero, &shown);
    ASSERT_TRUE(first);
    CFRelease(first);
    // Set only after the load and the first frame have succeeded, so the failures meet an item
    // that is already playing.
    failing.failFrom = static_cast<int64_t>(failing.bytes.size() / 2);
    player->play();
    for (double t = 0.1; t < 2.0; t += 0.1)
    {
        // The clock moves first, so the player has reached the time that is then asked for. The
        // frame found is ignored; the call is there to make the output read on.
        clock.Advance(0.1);
        FrameShownAt(t);
    }
    clock.RunPosted();
    EXPECT_GT(failing.failures.load(), 0);
    // Many of the later frames may fail to read, yet they add up to a single notice.
    EXPECT_EQ(stalls, 1);
    foundation::NotificationCenter::Default().RemoveObserver(this, AVPlayerItemPlaybackStalledNotification);
    asset->resourceLoader().setDelegate(nullptr, nullptr);
}
