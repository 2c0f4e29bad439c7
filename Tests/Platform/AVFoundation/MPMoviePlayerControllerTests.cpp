/*
 * Runs movie player controllers on a virtual clock and compares the notices they post with an
 * expected log. Listener writes each notice as a line of text with the value the controller
 * reports at that moment, so one vector comparison covers order, number and values. Loading and
 * playback go on when a test runs the clock, which lets it look at the state between two steps.
 * The first test follows several sources from loading to the finish notice, the second covers
 * controllers that are stopped, told to wait or dropped.
 */
#include "Platform/AVFoundation/MPMoviePlayerController.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace mediaplayer;

namespace
{
// What the controller posted, in order, with its values at the time.
class Listener
{
public:
    // Registers without naming a sender, so it can be set up before the controller exists and
    // hears every controller of the test.
    explicit Listener(std::vector<std::string>& log) : m_Log(log)
    {
        const char* names[] = {MPMovieSourceTypeAvailableNotification, MPMovieMediaTypesAvailableNotification,
                               MPMovieNaturalSizeAvailableNotification, MPMoviePlayerPlaybackDidFinishNotification,
                               MPMoviePlayerDidExitFullscreenNotification};
        for (const char* name : names)
            foundation::NotificationCenter::Default().AddObserver(this, name, nullptr, [this](const foundation::Notification& n) {
                // The cast is unchecked and relies on the sender posting itself as the notice's
                // object.
                const MPMoviePlayerController* player = static_cast<const MPMoviePlayerController*>(n.object);
                std::string line = n.name;
                if (n.name == MPMovieSourceTypeAvailableNotification)
                    line += " " + std::to_string(player->movieSourceType());
                if (n.name == MPMovieMediaTypesAvailableNotification)
                    line += " " + std::to_string(player->movieMediaTypes());
                // Cut to whole numbers, so the size reads "64x48" without decimals.
                if (n.name == MPMovieNaturalSizeAvailableNotification)
                    line += " " + std::to_string(int(player->naturalSize().width)) + "x" +
                            std::to_string(int(player->naturalSize().height));
                m_Log.push_back(line);
            });
    }
    // The callbacks hold this object's pointer, so all of them must go with it.
    ~Listener() { foundation::NotificationCenter::Default().RemoveObserver(this); }

private:
    // Owned by the test, which must declare it before the listener.
    std::vector<std::string>& m_Log;
};

// Must build the same text as Listener does, name, space, number, or the comparison fails.
std::string Source(int type)
{
    return std::string(MPMovieSourceTypeAvailableNotification) + " " + std::to_string(type);
}
// The mask is printed as one number, so video with audio is a single line holding both bits.
std::string Media(int mask)
{
    return std::string(MPMovieMediaTypesAvailableNotification) + " " + std::to_string(mask);
}
} // namespace

TEST(MPMoviePlayerController, PostsWhatItLearnsInOrderThenPlaysToTheEnd)
{
    const std::string folder = MakeTestFolder("movie-player");
    // The unnamed stream closes at the end of the statement, so the subtitles are on disk before
    // ffmpeg reads them below.
    std::ofstream(folder + "/words.srt") << "1\n00:00:00,000 --> 00:00:01,000\nhello\n";
    struct Case
    {
        std::string path;
        // The full log up to the end of the case, with the finish notice last.
        std::vector<std::string> posted;
        bool plays;
    };
    const std::string finished = MPMoviePlayerPlaybackDidFinishNotification;
    const std::string sized = std::string(MPMovieNaturalSizeAvailableNotification) + " 64x48";
    // Sound alone has no size to post. Subtitles alone are a known file with no playable media, so
    // they finish without playing. The last path is never created: its source type stays unknown,
    // and it finishes at once.
    const Case cases[] = {
        {MakeTestMovie(folder, "both.mp4",
                       "-f lavfi -i testsrc2=size=64x48:rate=10 -f lavfi -i sine=frequency=440:duration=1 -frames:v 10 -c:v "
                       "libx264 -c:a aac -pix_fmt yuv420p -shortest"),
         {Source(MPMovieSourceTypeFile), Media(MPMovieMediaTypeMaskVideo | MPMovieMediaTypeMaskAudio), sized, finished},
         true},
        {MakeTestMovie(folder, "sound.m4a", "-f lavfi -i sine=frequency=440:duration=1 -c:a aac"),
         {Source(MPMovieSourceTypeFile), Media(MPMovieMediaTypeMaskAudio), finished},
         true},
        {MakeTestMovie(folder, "words.mkv", "-i '" + folder + "/words.srt'"),
         {Source(MPMovieSourceTypeFile), Media(MPMovieMediaTypeMaskNone), finished},
         false},
        {folder + "/gone.mp4", {Source(MPMovieSourceTypeUnknown), finished}, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_FALSE(c.path.empty());
        // Made anew for each case. Destruction runs backwards: the player goes first, then the
        // listener, then the log it writes to, and the clock last.
        VirtualClock clock;
        std::vector<std::string> posted;
        Listener listener(posted);
        std::shared_ptr<MPMoviePlayerController> player =
            MPMoviePlayerController::initWithContentURL(avfoundation::FileURLWithPath(c.path));
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->view()->subviews(), std::vector<uikit::UIView*>{player->backgroundView()});
        player->prepareToPlay();
        // Preparing posts nothing by itself; the notices come once the clock runs the posted work.
        EXPECT_TRUE(posted.empty());
        clock.RunPosted();
        EXPECT_EQ(player->playbackState(), c.plays ? MPMoviePlaybackStatePlaying : MPMoviePlaybackStateStopped) << c.path;
        if (c.plays)
        {
            // Everything but the finish notice is there by now: 3 of 4 lines for the clip with
            // sound, 2 of 3 for sound alone.
            EXPECT_EQ(posted.size(), c.posted.size() - 1) << c.path;
            clock.Advance(0.5);
            EXPECT_NEAR(player->currentPlaybackTime(), 0.5, 0.02);
            // 0.5 + 1.0 seconds passes the end of the one-second movie, which brings the finish
            // notice and the stopped state.
            clock.Advance(1.0);
        }
        EXPECT_EQ(posted, c.posted) << c.path;
        EXPECT_EQ(player->playbackState(), MPMoviePlaybackStateStopped);
    }
}

TEST(MPMoviePlayerController, StoppedOrNotAutoplayingItWaitsAndTheDoneButtonPostsTheExit)
{
    const std::string folder = MakeTestFolder("movie-player-stop");
    const std::string movie =
        MakeTestMovie(folder, "clip.mp4", "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 10 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(movie.empty());
    EXPECT_EQ(MPMoviePlayerController::initWithContentURL(""), nullptr);
    VirtualClock clock;
    std::vector<std::string> posted;
    Listener listener(posted);

    std::shared_ptr<MPMoviePlayerController> stopped =
        MPMoviePlayerController::initWithContentURL(avfoundation::FileURLWithPath(movie));
    stopped->prepareToPlay();
    // Stopped before the clock has run, so the load must come to nothing. Two seconds would be
    // enough to play the whole clip, yet not even a finish notice may appear.
    stopped->stop();
    clock.Advance(2.0);
    EXPECT_TRUE(posted.empty());

    std::shared_ptr<MPMoviePlayerController> waiting =
        MPMoviePlayerController::initWithContentURL(avfoundation::FileURLWithPath(movie));
    // Set before preparing, since loading would otherwise go straight on to playing.
    waiting->setShouldAutoplay(false);
    waiting->prepareToPlay();
    clock.Advance(2.0);
    EXPECT_TRUE(waiting->isPreparedToPlay());
    EXPECT_EQ(waiting->playbackState(), MPMoviePlaybackStateStopped);
    waiting->play();
    clock.Advance(0.5);
    // Time counts from play: the 2.0 seconds spent waiting are not in it, or this would read 2.5.
    EXPECT_NEAR(waiting->currentPlaybackTime(), 0.5, 0.02);
    // Drops the notices of loading, so only the exit is left to compare.
    posted.clear();
    waiting->ExitFullscreen();
    // The clock is not run in between, so the notice must be posted within the call itself.
    EXPECT_EQ(posted, std::vector<std::string>{MPMoviePlayerDidExitFullscreenNotification});

    // Dropped while loading: nothing is posted for it.
    posted.clear();
    // Nothing keeps the returned pointer, so it is let go at the end of this statement, before the
    // posted work runs.
    MPMoviePlayerController::initWithContentURL(avfoundation::FileURLWithPath(movie))->prepareToPlay();
    // Runs posted work without moving time: the waiting player is halfway through its clip, and an
    // advance could add its finish notice to the same log.
    clock.RunPosted();
    EXPECT_TRUE(posted.empty());
}
