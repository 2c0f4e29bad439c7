/*
 * Plays a short generated movie through AVPlayer on a virtual clock and checks what observers and
 * the notification center hear, and in which order. The fixture builds the movie, loads assets and
 * owns the clock. Posted work runs when a test calls RunPosted or Advance, so assertions placed
 * before such a call see the state still pending. The audio session test needs neither movie nor
 * clock and uses the shared session directly.
 */
#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

using namespace avfoundation;
using namespace corevideo;

namespace
{
// One delivered change. Both observers in a test append to the same vector, so an index gives the
// order across the item and the player.
struct Heard
{
    std::string keyPath;
    KeyValueChange change;
};

class PlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder("player");
        // Ten frames at 10 per second make exactly one second, the length that the duration and
        // end-of-item checks count on.
        movie = MakeTestMovie(folder, "one-second.mp4", "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 10 -c:v libx264 -pix_fmt yuv420p");
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // movie.
        ASSERT_FALSE(movie.empty());
    }
    // Returns an item whose asset has finished loading, well or badly: a missing file still gives
    // an item, and its failure shows up later through status and error.
    std::shared_ptr<AVPlayerItem> LoadedItem(const std::string& path)
    {
        std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(path));
        asset->loadValuesAsynchronouslyForKeys({"tracks", "playable"}, nullptr);
        // Runs the posted load before the item is made from the asset.
        clock.RunPosted();
        return AVPlayerItem::playerItemWithAsset(asset);
    }
    VirtualClock clock;
    std::string folder;
    std::string movie;
};
} // namespace

// Both observations with initial values: NSNull-free "currentItem" at once,
// "status" unknown at once and ready on the turn after the player took the
// item; a replaced item is announced and becomes ready in turn.
TEST_F(PlayerTest, ItemBecomesReadyOnTheNextTurnAndReplacementsAreObserved)
{
    std::shared_ptr<AVPlayerItem> item = LoadedItem(movie);
    std::vector<Heard> heard;
    // Only the addresses matter, as context pointers; the values are not read.
    int context1 = 1, context2 = 2;
    // Registered before the player exists, so the initial delivery, heard[0], still reads unknown.
    item->addObserver(this, "status", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, &context1,
                      [&](const std::string& keyPath, const void* object, const KeyValueChange& change, void* context) {
                          EXPECT_EQ(object, item.get());
                          EXPECT_EQ(context, &context1);
                          heard.push_back({keyPath, change});
                      });
    std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
    player->addObserver(this, "currentItem", 5, &context2,
                        [&](const std::string& keyPath, const void*, const KeyValueChange& change, void*) { heard.push_back({keyPath, change}); });
    // Both entries arrived inside the addObserver calls, with no posted work run yet. The size is
    // asserted first because the lines below index the vector.
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].change.integerValue, AVPlayerItemStatusUnknown);
    EXPECT_EQ(heard[1].keyPath, "currentItem");
    EXPECT_FALSE(heard[1].change.isNull);
    EXPECT_EQ(heard[1].change.objectValue, item.get());
    clock.RunPosted();
    ASSERT_EQ(heard.size(), 3u);
    EXPECT_EQ(heard[2].keyPath, "status");
    EXPECT_EQ(heard[2].change.integerValue, AVPlayerItemStatusReadyToPlay);
    EXPECT_NEAR(CMTimeGetSeconds(item->duration()), 1.0, 1e-6);

    std::shared_ptr<AVPlayerItem> second = LoadedItem(movie);
    player->replaceCurrentItemWithPlayerItem(second);
    // The replacement is heard before replaceCurrentItemWithPlayerItem returns. The second item
    // has no status observer, so its status is read directly and adds nothing to heard.
    ASSERT_EQ(heard.size(), 4u);
    EXPECT_EQ(heard[3].change.objectValue, second.get());
    EXPECT_EQ(second->status(), AVPlayerItemStatusUnknown);
    clock.RunPosted();
    EXPECT_EQ(second->status(), AVPlayerItemStatusReadyToPlay);
    player->replaceCurrentItemWithPlayerItem(nullptr);
    ASSERT_EQ(heard.size(), 5u);
    EXPECT_TRUE(heard[4].change.isNull);
    // The callbacks capture locals by reference, so both observations end before the test returns.
    item->removeObserver(this, "status");
    player->removeObserver(this, "currentItem");
    EXPECT_EQ(item->observationCount("status"), 0u);
}

// The player's time is the clock's, scaled by the rate: it stands while
// paused, jumps exactly on a seek, and stops at the end, where the player
// pauses and posts the end of the item once.
TEST_F(PlayerTest, TimeFollowsTheClockAndTheEndIsPostedOnce)
{
    std::shared_ptr<AVPlayerItem> item = LoadedItem(movie);
    std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
    clock.RunPosted();
    int ends = 0;
    // Only notifications sent by this item count. The center outlives the test and the callback
    // refers to the local counter, hence the removal at the end.
    foundation::NotificationCenter::Default().AddObserver(this, AVPlayerItemDidPlayToEndTimeNotification, item.get(),
                                                          [&](const foundation::Notification&) { ++ends; });
    EXPECT_EQ(CMTimeGetSeconds(player->currentTime()), 0.0);
    player->play();
    clock.Advance(0.25);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.25, 1e-6);
    player->pause();
    clock.Advance(0.5);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.25, 1e-6);
    player->seekToTime(CMTimeMake(7, 10));
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.7, 1e-6);
    // A nonzero rate starts the paused player without play(): 0.7 + 2 x 0.1 = 0.9.
    player->setRate(2.0f);
    clock.Advance(0.1);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.9, 1e-6);
    EXPECT_EQ(ends, 0);
    // At rate 2 this would reach 1.9, but time is held at the item's end, 1.0.
    clock.Advance(0.5);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 1.0, 1e-6);
    clock.Advance(1.0);
    EXPECT_EQ(ends, 1);
    // Played again from the start, it ends again.
    player->seekToTime(kCMTimeZero);
    player->play();
    clock.Advance(1.1);
    EXPECT_EQ(ends, 2);
    foundation::NotificationCenter::Default().RemoveObserver(this);
}

// An item of an asset that did not load fails with the asset's error.
TEST_F(PlayerTest, ItemOfAMissingFileFails)
{
    std::shared_ptr<AVPlayerItem> item = LoadedItem(folder + "/missing.mp4");
    std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
    // Asked to play before the failure has been seen; afterwards no timer may be left on the main
    // run loop.
    player->play();
    clock.Advance(0.5);
    EXPECT_EQ(item->status(), AVPlayerItemStatusFailed);
    ASSERT_TRUE(item->error());
    EXPECT_EQ(item->error()->localizedDescription, "Cannot Open");
    EXPECT_EQ(uikit::RunLoop::Main().GetTimerCount(), 0u);
}

TEST(AudioSession, RouteChangeIsPostedWithTheSessionAsSender)
{
    AVAudioSession& session = AVAudioSession::sharedInstance();
    int heard = 0;
    // A null sender accepts any, so the callback checks the sender itself.
    foundation::NotificationCenter::Default().AddObserver(&heard, AVAudioSessionRouteChangeNotification, nullptr,
                                                          [&](const foundation::Notification& n) {
                                                              EXPECT_EQ(n.object, &session);
                                                              ++heard;
                                                          });
    EXPECT_TRUE(session.setActive(true, nullptr));
    EXPECT_TRUE(session.isActive());
    session.ChangeRoute(AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
    // Counted straight after ChangeRoute, so the post must happen within that call.
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(session.lastRouteChangeReason(), AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
    foundation::NotificationCenter::Default().RemoveObserver(&heard);
    // The session is shared by the whole process, so it is set inactive again for whatever runs
    // next.
    session.setActive(false, nullptr);
}

// A movie's file URL reads as the URL loader reads it: "localhost" and a query
// or fragment name the same file; a zero byte names none.
TEST_F(PlayerTest, FileURLsNameTheFileAsTheURLLoaderReadsThem)
{
    const std::string url = FileURLWithPath(movie);
    const struct
    {
        std::string url;
        bool playable;
    } cases[] = {
        {url, true},
        {"file://localhost" + url.substr(7), true},
        {url + "?t=1#frame", true},
        {url + "%00.txt", false},
        {"file://elsewhere" + url.substr(7), false},
    };
    for (const auto& c : cases)
    {
        // A new asset per case, so no load result carries over from the URL before.
        std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(c.url);
        asset->loadValuesAsynchronouslyForKeys({"tracks", "playable"}, nullptr);
        clock.RunPosted();
        EXPECT_EQ(asset->isPlayable(), c.playable) << c.url;
    }
}
