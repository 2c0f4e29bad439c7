// The shell's video player on a virtual clock, without a screen: loading,
// its failures as printed and passed on, view playback of a movie served
// over loopback HTTP, the end of the movie, the volume and the aspect test.
#include "Classes/VideoPlayer.h"
#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace avfoundation;

namespace
{
struct Delegate : VideoPlayerDelegate
{
    void onPlayerReady() override { ++ready; }
    void onPlayerDidFinishPlayingVideo() override { ++finished; }
    void onPlayerError(const AVErrorRef& error) override { errors.push_back(error); }
    int ready = 0, finished = 0;
    std::vector<AVErrorRef> errors;
};

class VideoPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = MakeTestFolder("video-player");
        movie = MakeTestMovie(folder, "with-sound.mp4",
                              "-f lavfi -i testsrc2=size=64x48:rate=10 -f lavfi -i sine=frequency=440:duration=1 -frames:v 10 "
                              "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest");
        ASSERT_FALSE(movie.empty());
        player.delegate = delegate;
    }
    // Loading, its main-queue hop and the item's readiness.
    void Settle()
    {
        for (int i = 0; i < 4; ++i)
            clock.RunPosted();
    }
    VirtualClock clock;
    std::string folder, movie;
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
    VideoPlayer player;
};
} // namespace

// Ready once both the item is held and the asset is ready; plays to the end,
// which the delegate hears once; volume only on a ready player, one mix
// entry per audio track.
TEST_F(VideoPlayerTest, ReadyPlaysToTheEndAndSetsTheVolume)
{
    EXPECT_FALSE(player.setAudioVolume(0.5f));
    ASSERT_TRUE(player.loadVideo(FileURLWithPath(movie)));
    EXPECT_FALSE(player.readyToPlay());
    Settle();
    ASSERT_TRUE(player.readyToPlay());
    EXPECT_EQ(delegate->ready, 1);
    EXPECT_EQ(player.videoSize().width, 64);
    EXPECT_EQ(player.videoSize().height, 48);
    EXPECT_NEAR(player.durationSeconds(), std::strtod(ProbeEntry(movie, "format=duration").c_str(), nullptr), 1e-4);
    EXPECT_FALSE(player.player()->allowsExternalPlayback());
    EXPECT_TRUE(AVAudioSession::sharedInstance().isActive());

    ASSERT_TRUE(player.setAudioVolume(0.25f));
    const AVAudioMix* mix = player.player()->currentItem()->audioMix();
    ASSERT_NE(mix, nullptr);
    ASSERT_EQ(mix->inputParameters.size(), 1u);
    EXPECT_EQ(mix->inputParameters[0].volume, 0.25f);
    EXPECT_EQ(mix->inputParameters[0].trackID, player.player()->currentItem()->asset()->tracksWithMediaType(AVMediaTypeAudio)[0].trackID);

    ASSERT_TRUE(player.playVideoPlayer());
    EXPECT_TRUE(player.isPlaying());
    clock.Advance(0.5);
    player.pause();
    EXPECT_FALSE(player.isPlaying());
    player.resume();
    clock.Advance(1.0);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(delegate->errors.empty());

    std::shared_ptr<AVPlayerItem> item = player.player()->currentItem();
    player.unloadPlayer();
    EXPECT_FALSE(player.readyToPlay());
    EXPECT_EQ(player.durationSeconds(), 0.0f);
    EXPECT_EQ(item->observationCount("status"), 0u);
    EXPECT_EQ(foundation::NotificationCenter::Default().ObserverCount(&player), 0u);
}

// Each failure prints "[category]Error: text" (and the reason as its own
// line) and reaches the delegate: with the error, or null for a text.
TEST_F(VideoPlayerTest, FailuresArePrintedAndPassedToTheDelegate)
{
    {
        std::ofstream(folder + "/subtitles.srt") << "1\n00:00:00,000 --> 00:00:01,000\nhello\n";
    }
    const std::string subtitles = MakeTestMovie(folder, "subtitles-only.mkv", "-i '" + folder + "/subtitles.srt'");
    ASSERT_FALSE(subtitles.empty());
    struct Case
    {
        std::string url;
        const char* printed;
        bool withError;
    };
    const Case cases[] = {
        {FileURLWithPath(folder + "/missing.mp4"), "[prepareAsset]Error: Cannot Open\n", true},
        {FileURLWithPath(subtitles), "[prepareAsset]Error: Item cannot be played\n", false},
    };
    for (const Case& c : cases)
    {
        VideoPlayer failing;
        std::shared_ptr<Delegate> heard = std::make_shared<Delegate>();
        failing.delegate = heard;
        LogCapture log;
        ASSERT_TRUE(failing.loadVideo(c.url));
        Settle();
        EXPECT_EQ(log.Text().substr(0, std::string(c.printed).size()), c.printed) << c.url;
        ASSERT_EQ(heard->errors.size(), 1u) << c.url;
        EXPECT_EQ(bool(heard->errors[0]), c.withError) << c.url;
        EXPECT_FALSE(failing.readyToPlay());
        EXPECT_FALSE(failing.playToTexture());
        EXPECT_EQ(failing.curFrameTexture(), 0u);
    }
}

// A movie over HTTP (served on loopback) plays to a view; texture playback
// refuses it with the text, and the player is left playable.
TEST_F(VideoPlayerTest, RemoteMoviePlaysToAViewButNotToATexture)
{
    const LoopbackProcess server("Tests/Support/folder_server.py", {folder});
    ASSERT_NE(server.port(), 0);
    const std::string url = server.URL("/with-sound.mp4");
    EXPECT_FALSE(VideoPlayer::CanPlayToTexture(url));
    EXPECT_TRUE(VideoPlayer::CanPlayToTexture(FileURLWithPath(movie)));
    ASSERT_TRUE(player.loadVideo(url));
    // A network asset loads on a global queue: turn the run loop until it is ready.
    for (int i = 0; i < 2000 && !player.readyToPlay(); ++i)
    {
        clock.RunPosted();
        usleep(5000);
    }
    ASSERT_TRUE(player.readyToPlay());
    {
        LogCapture log;
        EXPECT_FALSE(player.playToTexture());
        EXPECT_EQ(log.Text(), "[prepareReader]Error: non-file url. no video to texture.\n");
    }
    ASSERT_EQ(delegate->errors.size(), 1u);
    EXPECT_FALSE(delegate->errors[0]);
    VideoPlayerView view;
    EXPECT_TRUE(player.playToView(&view));
    EXPECT_EQ(view.player(), player.player());
    EXPECT_TRUE(player.isPlaying());
}

// A ready movie whose reader cannot start: no video track (the text, a null
// error) or the file gone since loading (the reader's error and its reason
// line). Texture playback stays off and hands out no texture; the player
// still plays, even to no view.
TEST_F(VideoPlayerTest, TextureReaderFailuresLeaveTexturesOff)
{
    const std::string sound = MakeTestMovie(folder, "sound-only.m4a", "-f lavfi -i sine=frequency=440:duration=1 -c:a aac");
    const std::string doomed =
        MakeTestMovie(folder, "doomed.mp4", "-f lavfi -i testsrc2=size=64x48:rate=10 -frames:v 5 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(sound.empty());
    ASSERT_FALSE(doomed.empty());
    struct Case
    {
        std::string path;
        bool removeAfterLoading;
        const char* printed;
        bool withError;
    };
    const Case cases[] = {
        {sound, false, "[prepareReader]Error: canAddOutput returned false\n", false},
        {doomed, true, "[prepareReader]Error: Cannot Open\n", true},
    };
    for (const Case& c : cases)
    {
        VideoPlayer failing;
        std::shared_ptr<Delegate> heard = std::make_shared<Delegate>();
        failing.delegate = heard;
        ASSERT_TRUE(failing.loadVideo(FileURLWithPath(c.path)));
        Settle();
        ASSERT_TRUE(failing.readyToPlay()) << c.path;
        if (c.removeAfterLoading)
        {
            ASSERT_EQ(std::remove(c.path.c_str()), 0);
        }
        std::string printed;
        {
            LogCapture log;
            EXPECT_FALSE(failing.playToTexture()) << c.path;
            printed = log.Text();
        }
        ASSERT_GE(printed.size(), std::string(c.printed).size()) << printed;
        EXPECT_EQ(printed.substr(0, std::string(c.printed).size()), c.printed);
        // The reason, when the error has one, is a line of its own.
        const std::string reason = printed.substr(std::string(c.printed).size());
        EXPECT_EQ(reason.empty(), !c.withError) << printed;
        if (!reason.empty())
        {
            EXPECT_EQ(std::count(reason.begin(), reason.end(), '\n'), 1) << printed;
        }
        ASSERT_EQ(heard->errors.size(), 1u) << c.path;
        EXPECT_EQ(bool(heard->errors[0]), c.withError) << c.path;
        EXPECT_FALSE(failing.isPlaying());
        EXPECT_EQ(failing.curFrameTexture(), 0u);
        clock.Advance(0.2);
        EXPECT_EQ(failing.curFrameTexture(), 0u);
        EXPECT_TRUE(failing.playToView(nullptr));
        EXPECT_TRUE(failing.isPlaying());
    }
}

// Without a screen no texture is made, but the samples still follow the
// player's time: one is held while the movie plays, and the movie's end
// releases it, after which every request answers 0.
TEST_F(VideoPlayerTest, TextureReaderReleasesItsSampleAtTheEnd)
{
    ASSERT_TRUE(player.loadVideo(FileURLWithPath(movie)));
    Settle();
    ASSERT_TRUE(player.playToTexture());
    clock.Advance(0.45);
    EXPECT_EQ(player.curFrameTexture(), 0u);
    EXPECT_NE(player.videoSampling().cvImageBuffer, nullptr);
    EXPECT_EQ(player.videoSize().width, 64);
    EXPECT_EQ(player.videoSize().height, 48);
    clock.Advance(1.0);
    EXPECT_EQ(delegate->finished, 1);
    EXPECT_EQ(player.curFrameTexture(), 0u);
    EXPECT_EQ(player.videoSampling().cvImageBuffer, nullptr);
    clock.Advance(0.1);
    player.rewind();
    EXPECT_EQ(player.curFrameTexture(), 0u);
    EXPECT_EQ(player.videoSampling().cvImageBuffer, nullptr);
}

// A player dropped while its movie loads hears nothing later.
TEST_F(VideoPlayerTest, PlayerDroppedWhileLoadingIsLeftAlone)
{
    std::shared_ptr<Delegate> heard = std::make_shared<Delegate>();
    {
        VideoPlayer dropped;
        dropped.delegate = heard;
        ASSERT_TRUE(dropped.loadVideo(FileURLWithPath(movie)));
    }
    Settle();
    EXPECT_EQ(heard->ready, 0);
    EXPECT_TRUE(heard->errors.empty());
}

// The aspect test in single precision, against numpy's float32 arithmetic.
TEST(VideoPlayerAspect, AspectFillMatchesSinglePrecisionReference)
{
    struct Case
    {
        double vw, vh, sw, sh;
    };
    const Case cases[] = {{1920, 1080, 1920, 1080}, {1280, 720, 1920, 1080}, {640, 480, 1920, 1080}, {1920, 1080, 1080, 1920},
                          {1125, 2436, 375, 812},   {640, 480, 1024, 768},   {1000, 3, 333, 1},    {720, 1280, 1125, 2436}};
    std::string script = "import numpy as np\nf=np.float32\nfor vw,vh,sw,sh in [";
    for (const Case& c : cases)
        script += "(" + std::to_string(c.vw) + "," + std::to_string(c.vh) + "," + std::to_string(c.sw) + "," + std::to_string(c.sh) + "),";
    script += "]:\n    r=(f(vw)/f(vh))/(f(sw)/f(sh))\n    print(int(np.ceil(f(vw)*r)==f(vw) and np.ceil(f(vh)*r)==f(vh)))\n";
    const std::string path = MakeTestFolder("aspect") + "/aspect.py";
    std::ofstream(path) << script;
    int status = -1;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" + path + "'", &status);
    ASSERT_EQ(status, 0) << out;
    ASSERT_EQ(out.size(), 2 * (sizeof(cases) / sizeof(cases[0]))) << out;
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i)
    {
        const Case& c = cases[i];
        EXPECT_EQ(VideoPlayer::CheckScalingModeAspectFill(uikit::CGSize{c.vw, c.vh}, uikit::CGSize{c.sw, c.sh}), out[2 * i] == '1')
            << c.vw << "x" << c.vh << " on " << c.sw << "x" << c.sh;
    }
}
