// Both full-screen movie kinds inside the running player, headless, on the
// frame clock: the engine pauses while a movie is on and runs again when it
// ends, by its end, a failure, a touch-down when asked for, or finish.
#include "Classes/FullScreenVideoPlayer.h"

#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/AVFoundation/AVPlayerViewController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/UIApplication.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Support/PlayerFrames.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

using namespace playerscene;

namespace
{
enum Kind
{
    kMediaPlayer,
    kAVKit,
};

const char* KindName(Kind kind)
{
    return kind == kMediaPlayer ? "MediaPlayer" : "AVKit";
}

struct Movies
{
    std::string fourSeconds;   // 160 x 96
    std::string short_;        // a sixth of a second
    std::string screenShaped;  // the screen's aspect, to the pixel
    std::string wordsOnly;     // neither video nor sound
    std::string missing;
    std::string unmakeable;    // empty: no movie player or asset can be made of it
};

const Movies& TestMovies()
{
    static const Movies movies = [] {
        Movies m;
        const std::string folder = MakeTestFolder("full-screen");
        const std::string x264 = " -c:v libx264 -preset ultrafast -pix_fmt yuv420p";
        m.fourSeconds = MakeTestMovie(folder, "four.mp4", "-f lavfi -i testsrc2=size=160x96:rate=10 -frames:v 40" + x264);
        m.short_ = MakeTestMovie(folder, "short.mp4", "-f lavfi -i testsrc2=size=160x96:rate=30 -frames:v 5" + x264);
        // The fixed phone's screen is 375 x 812 points.
        m.screenShaped = MakeTestMovie(folder, "screen.mp4", "-f lavfi -i testsrc2=size=750x1624:rate=10 -frames:v 40" + x264);
        std::ofstream(folder + "/words.srt") << "1\n00:00:00,000 --> 00:00:01,000\nhello\n";
        m.wordsOnly = MakeTestMovie(folder, "words.mkv", "-i '" + folder + "/words.srt'");
        m.missing = folder + "/missing.mp4";
        return m;
    }();
    return movies;
}

uikit::UIView* RootView()
{
    return GetAppControllerViewHandling()->rootView();
}

// Starts the movie of that kind at frame 2 and stores it in its slot.
class FullScreenController : public CountingController
{
public:
    FullScreenController(Kind kind, std::string path, bool cancelOnTouch, bool showControls = true)
        : m_Kind(kind), m_Path(std::move(path)), m_CancelOnTouch(cancelOnTouch), m_ShowControls(showControls)
    {
    }

    // What a frame found.
    struct Seen
    {
        bool paused = false;
        bool playing = false;
        bool shown = false;
    };
    Seen Look() const
    {
        Seen seen;
        seen.paused = VorlaIsPaused() != 0;
        seen.playing = VorlaIsFullScreenPlaying();
        if (_MPVideoPlayback && _MPVideoPlayback->GetMoviePlayer() != nullptr)
            seen.shown = _MPVideoPlayback->GetMoviePlayer()->view()->superview() == RootView();
        if (_AVKitVideoPlayback && _AVKitVideoPlayback->GetVideoViewController() != nullptr)
        {
            avkit::AVPlayerViewController* controller = _AVKitVideoPlayback->GetVideoViewController();
            seen.shown = GetAppControllerViewHandling()->topMostController() == controller &&
                         controller->view()->superview() != nullptr;
        }
        return seen;
    }

protected:
    void Start()
    {
        const std::string url = m_Path.empty() ? std::string() : avfoundation::FileURLWithPath(m_Path);
        if (m_Kind == kMediaPlayer)
            _MPVideoPlayback = MPVideoPlayback::initAndPlay(url, bgColor, mediaplayer::MPMovieControlStyleNone, scaling,
                                                            m_CancelOnTouch);
        else
            _AVKitVideoPlayback = AVKitVideoPlayback::initAndPlay(url, bgColor, m_ShowControls, gravity, m_CancelOnTouch);
    }

public:
    // What the movie starts with.
    uikit::UIColor bgColor = uikit::UIColor::blackColor();
    int scaling = mediaplayer::MPMovieScalingModeAspectFit;
    std::string gravity = avfoundation::AVLayerVideoGravityResizeAspect;

protected:
    Kind m_Kind;
    std::string m_Path;
    bool m_CancelOnTouch;
    bool m_ShowControls;
};

// Frame 2 starts, frame 20 looks, a touch-down lands at frame 30 and slides
// away, so no tap ever completes (and the user may leave full screen
// there), frame 40 looks again, frame 50
// finishes what is left, twice, and frame 51 looks.
class EndingController : public FullScreenController
{
public:
    EndingController(Kind kind, std::string path, bool cancelOnTouch, bool leaveAt30)
        : FullScreenController(kind, std::move(path), cancelOnTouch), m_LeaveAt30(leaveAt30)
    {
    }
    Seen atStart, at20, at40, at51;

protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 2)
        {
            Start();
            atStart = Look();
        }
        else if (frame == 20)
            at20 = Look();
        else if (frame == 30 && m_LeaveAt30)
        {
            // MediaPlayer's Done button, AVKit's dismissal.
            if (_MPVideoPlayback)
                _MPVideoPlayback->GetMoviePlayer()->ExitFullscreen();
            if (_AVKitVideoPlayback)
                _AVKitVideoPlayback->GetVideoViewController()->Done();
        }
        else if (frame == 40)
            at40 = Look();
        else if (frame == 50)
        {
            if (_MPVideoPlayback)
            {
                std::shared_ptr<MPVideoPlayback> player = _MPVideoPlayback;
                player->finish();
                player->finish();
            }
            if (_AVKitVideoPlayback)
            {
                std::shared_ptr<AVKitVideoPlayback> player = _AVKitVideoPlayback;
                player->finish();
                player->finish();
            }
        }
        else if (frame == 51)
            at51 = Look();
    }

private:
    bool m_LeaveAt30;
};

struct EndingCase
{
    Kind kind;
    const std::string* path;
    bool cancelOnTouch;
    bool leaveAt30;
    // Still on at frame 40.
    bool onAt40;
    // Shown at frame 20.
    bool shownAt20;
};

bool Same(const FullScreenController::Seen& a, bool paused, bool playing, bool shown)
{
    return a.paused == paused && a.playing == playing && a.shown == shown;
}

void RunEnding(const EndingCase& c)
{
    UseHeadlessClock(true);
    const std::string touches = OpenTouchesFile("full-screen", "30 0 began 180 400\n31 0 moved 300 700\n32 0 ended 300 700\n");
    if (touches.empty())
        std::exit(2);
    UseHeadlessClock(true);
    shellprocesstest::PrepareProcess();
    EndingController* controller = new EndingController(c.kind, *c.path, c.cancelOnTouch, c.leaveAt30);
    const int status = shellprocesstest::RunApplication(*controller, 55);
    std::fprintf(stderr, "status %d start %d%d%d 20 %d%d%d 40 %d%d%d 51 %d%d%d\n", status, controller->atStart.paused,
                 controller->atStart.playing, controller->atStart.shown, controller->at20.paused, controller->at20.playing,
                 controller->at20.shown, controller->at40.paused, controller->at40.playing, controller->at40.shown,
                 controller->at51.paused, controller->at51.playing, controller->at51.shown);
    const bool ok = status == 0 && Same(controller->atStart, true, true, false) &&
                    Same(controller->at20, c.shownAt20, c.shownAt20, c.shownAt20) &&
                    Same(controller->at40, c.onAt40, c.onAt40, c.onAt40) && Same(controller->at51, false, false, false);
    std::exit(ok ? 0 : 1);
}
} // namespace

TEST(FullScreenVideoPlayerDeathTest, EachEndLetsTheEngineRunAndTouchesEndOnlyWhenAskedTo)
{
    const Movies& movies = TestMovies();
    ASSERT_FALSE(movies.fourSeconds.empty());
    ASSERT_FALSE(movies.short_.empty());
    ASSERT_FALSE(movies.wordsOnly.empty());
    const EndingCase cases[] = {
        // A touch-down ends the movie only with cancel-on-touch; finish ends the rest.
        {kMediaPlayer, &movies.fourSeconds, false, false, true, true},
        {kMediaPlayer, &movies.fourSeconds, true, false, false, true},
        {kAVKit, &movies.fourSeconds, false, false, true, true},
        {kAVKit, &movies.fourSeconds, true, false, false, true},
        // Leaving full screen ends it.
        {kMediaPlayer, &movies.fourSeconds, false, true, false, true},
        {kAVKit, &movies.fourSeconds, false, true, false, true},
        // Played to its end before frame 20; a movie that cannot be loaded
        // or has no media ends at once.
        {kMediaPlayer, &movies.short_, false, false, false, false},
        {kAVKit, &movies.short_, false, false, false, false},
        {kMediaPlayer, &movies.missing, true, false, false, false},
        {kAVKit, &movies.missing, true, false, false, false},
        {kMediaPlayer, &movies.wordsOnly, false, false, false, false},
        {kAVKit, &movies.wordsOnly, false, false, false, false},
        // Neither a movie player nor an asset can be made: nothing would
        // ever end it.
        {kMediaPlayer, &movies.unmakeable, false, false, false, false},
        {kAVKit, &movies.unmakeable, false, false, false, false},
    };
    for (const EndingCase& c : cases)
        EXPECT_EXIT(RunEnding(c), ::testing::ExitedWithCode(0), "")
            << KindName(c.kind) << " " << *c.path << (c.cancelOnTouch ? " cancel on touch" : "");
}

namespace
{
// Frame 2 starts; frame 20 reads the fitting and the status bar; frame 22
// lays the MediaPlayer movie out again, changes the audio route under it
// and finishes it; frame 25 stops the
// AVKit movie as the system does when the application goes away, and the
// application resigns and becomes active again; frame 27 finishes it and
// asks an idle player controller.
class DetailsController : public FullScreenController
{
public:
    using FullScreenController::FullScreenController;
    int scalingAt20 = -1;
    std::string gravityAt20;
    bool statusBarHidden = false, statusBarHiddenWithOtherControls = false;
    bool stoppedBeforeReturn = false, playsAfterReturn = false, stillOn = false;
    bool followsLayout = false, listensUntilFinished = false, playsOnRouteChange = false;
    bool answersAsRoot = false;
    // Colour, controls, picture in picture and the player as asked for.
    bool dressed = false;

protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 2)
            Start();
        else if (frame == 20 && _MPVideoPlayback)
        {
            mediaplayer::MPMoviePlayerController* movie = _MPVideoPlayback->GetMoviePlayer();
            const int mode = _MPVideoPlayback->GetScalingMode();
            scalingAt20 = movie->scalingMode() == mode ? mode : -1;
            dressed = movie->backgroundView()->backgroundColor() == bgColor &&
                      movie->controlStyle() == mediaplayer::MPMovieControlStyleNone;
        }
        else if (frame == 20 && _AVKitVideoPlayback)
        {
            avkit::AVPlayerViewController* controller = _AVKitVideoPlayback->GetVideoViewController();
            gravityAt20 = controller->videoGravity();
            dressed = controller->view()->backgroundColor() == bgColor &&
                      controller->showsPlaybackControls() == m_ShowControls && !controller->allowsPictureInPicturePlayback() &&
                      controller->player() == _AVKitVideoPlayback->GetVideoPlayer()->player() &&
                      controller->transitioningDelegate() == _AVKitVideoPlayback.get();
            statusBarHidden = controller->prefersStatusBarHidden();
            controller->setShowsPlaybackControls(!m_ShowControls);
            statusBarHiddenWithOtherControls = controller->prefersStatusBarHidden();
            controller->setShowsPlaybackControls(m_ShowControls);
        }
        else if (frame == 22 && _MPVideoPlayback)
        {
            // The root controller lays out again: the movie fills the root view again.
            uikit::UIView* movie = _MPVideoPlayback->GetMoviePlayer()->view();
            movie->setFrame(uikit::CGRect{{10, 10}, {20, 20}});
            GetAppControllerViewHandling()->rootViewController()->viewDidLayoutSubviews();
            const uikit::CGRect bounds = RootView()->bounds();
            followsLayout = movie->frame().size == bounds.size && movie->frame().origin.x == bounds.origin.x &&
                            movie->frame().origin.y == bounds.origin.y;
            // Headphones out: the paused movie plays again.
            _MPVideoPlayback->GetMoviePlayer()->pause();
            avfoundation::AVAudioSession::sharedInstance().ChangeRoute(avfoundation::AVAudioSessionRouteChangeReasonOldDeviceUnavailable);
            playsOnRouteChange = _MPVideoPlayback->GetMoviePlayer()->playbackState() == mediaplayer::MPMoviePlaybackStatePlaying;
            const size_t listeners = foundation::NotificationCenter::Default().ObserverCountForName(kVorlaViewDidLayoutSubviews);
            _MPVideoPlayback->finish();
            listensUntilFinished =
                foundation::NotificationCenter::Default().ObserverCountForName(kVorlaViewDidLayoutSubviews) == listeners - 1;
        }
        else if (frame == 25 && _AVKitVideoPlayback)
        {
            VideoPlayer* player = _AVKitVideoPlayback->GetVideoPlayer();
            player->pause();
            stoppedBeforeReturn = !player->isPlaying();
            uikit::UIApplication::Shared().ResignActive();
            uikit::UIApplication::Shared().BecomeActive();
            playsAfterReturn = player->isPlaying();
            stillOn = VorlaIsFullScreenPlaying() && VorlaIsPaused();
        }
        else if (frame == 27 && _AVKitVideoPlayback)
        {
            // Without a current player, a player controller answers as the
            // root controller does.
            _AVKitVideoPlayback->finish();
            uikit::UIViewController* root = GetAppControllerViewHandling()->rootViewController();
            avkit::AVPlayerViewController idle;
            idle.setShowsPlaybackControls(false);
            answersAsRoot = !VorlaIsFullScreenPlaying() && idle.prefersStatusBarHidden() == root->prefersStatusBarHidden() &&
                            idle.supportedInterfaceOrientations() == root->supportedInterfaceOrientations();
        }
    }
};

struct DetailsCase
{
    Kind kind;
    const std::string* path;
    bool showControls;
    // The MediaPlayer kind's scaling mode, before and once the size is known.
    int scaling, scalingAt20;
    // The AVKit kind's gravity, before and once the player is ready.
    const char* gravity;
    const char* gravityAt20;
};

void RunDetails(const DetailsCase& c)
{
    UseHeadlessClock(false);
    shellprocesstest::PrepareProcess();
    const VorlaAppControllerHooks& hooks = GetVorlaAppControllerHooks();
    if (hooks.isFullScreenPlaying != &VorlaIsFullScreenPlaying || hooks.tryResumeFullScreenVideo != &TryResumeFullScreenVideo)
        std::exit(3);
    DetailsController* controller = new DetailsController(c.kind, *c.path, false, c.showControls);
    controller->scaling = c.scaling;
    controller->gravity = c.gravity;
    controller->bgColor = uikit::UIColor{0.25, 0.5, 0.75, 1.0};
    const int status = shellprocesstest::RunApplication(*controller, 30);
    std::fprintf(stderr, "status %d dressed %d scaling %d gravity %s bar %d %d return %d %d %d %d layout %d %d route %d\n",
                 status, controller->dressed, controller->scalingAt20, controller->gravityAt20.c_str(),
                 controller->statusBarHidden, controller->statusBarHiddenWithOtherControls, controller->stoppedBeforeReturn,
                 controller->playsAfterReturn, controller->stillOn, controller->answersAsRoot, controller->followsLayout,
                 controller->listensUntilFinished, controller->playsOnRouteChange);
    bool ok = status == 0 && controller->dressed;
    if (c.kind == kMediaPlayer)
        ok = ok && controller->scalingAt20 == c.scalingAt20 && controller->followsLayout && controller->listensUntilFinished &&
             controller->playsOnRouteChange;
    if (c.kind == kAVKit)
        ok = ok && controller->gravityAt20 == c.gravityAt20 && controller->statusBarHidden == !c.showControls &&
             controller->statusBarHiddenWithOtherControls == c.showControls && controller->stoppedBeforeReturn &&
             controller->playsAfterReturn && controller->stillOn && controller->answersAsRoot;
    std::exit(ok ? 0 : 1);
}
} // namespace

TEST(FullScreenVideoPlayerDeathTest, ScreenShapedMoviesFillAndPlayersFollowLayoutRouteStatusBarAndReturn)
{
    const Movies& movies = TestMovies();
    ASSERT_FALSE(movies.screenShaped.empty());
    using namespace mediaplayer;
    const char* const fit = avfoundation::AVLayerVideoGravityResizeAspect;
    const char* const fill = avfoundation::AVLayerVideoGravityResizeAspectFill;
    const char* const stretch = avfoundation::AVLayerVideoGravityResize;
    // Only aspect fit becomes aspect fill, and only for the screen's shape.
    const DetailsCase cases[] = {
        {kMediaPlayer, &movies.screenShaped, true, MPMovieScalingModeAspectFit, MPMovieScalingModeAspectFill, fit, fit},
        {kMediaPlayer, &movies.screenShaped, true, MPMovieScalingModeNone, MPMovieScalingModeNone, fit, fit},
        {kMediaPlayer, &movies.screenShaped, true, MPMovieScalingModeFill, MPMovieScalingModeFill, fit, fit},
        {kMediaPlayer, &movies.fourSeconds, true, MPMovieScalingModeAspectFit, MPMovieScalingModeAspectFit, fit, fit},
        {kAVKit, &movies.screenShaped, true, MPMovieScalingModeAspectFit, MPMovieScalingModeAspectFit, fit, fill},
        {kAVKit, &movies.screenShaped, true, MPMovieScalingModeAspectFit, MPMovieScalingModeAspectFit, stretch, stretch},
        {kAVKit, &movies.fourSeconds, false, MPMovieScalingModeAspectFit, MPMovieScalingModeAspectFit, fit, fit},
    };
    for (const DetailsCase& c : cases)
        EXPECT_EXIT(RunDetails(c), ::testing::ExitedWithCode(0), "") << KindName(c.kind) << " " << *c.path;
}

namespace
{
// Exits 0 when the class set-up found (or missed) the controller class and
// fitted its methods as the system needs.
void SetUpTheClass(bool frameworkMissing, bool olderSystem)
{
    avkit::SetFrameworkMissing(frameworkMissing);
    avkit::SetOlderSystem(olderSystem);
    const bool supported = AVKitVideoPlayback::IsSupported();
    if (frameworkMissing)
        std::exit(supported ? 1 : 0);
    avkit::AVKitBundle* bundle = avkit::AVKitBundle::bundleWithPath(avkit::kAVKitBundlePath);
    avkit::AVPlayerViewControllerClass* cls = bundle != nullptr ? bundle->classNamed("AVPlayerViewController") : nullptr;
    if (!supported || cls == nullptr)
        std::exit(2);
    if (!cls->instancesRespondToSelector("setAllowsPictureInPicturePlayback:") ||
        cls->typesOfMethod("setAllowsPictureInPicturePlayback:") != (olderSystem ? "v20@0:8B16" : ""))
        std::exit(3);
    if (cls->typesOfMethod("supportedInterfaceOrientations") != "Q16@0:8" || cls->typesOfMethod("prefersStatusBarHidden") != "B16@0:8")
        std::exit(4);
    std::exit(0);
}
} // namespace

TEST(FullScreenVideoPlayerDeathTest, TheAVKitKindIsSupportedWhereItsControllerClassIsFound)
{
    EXPECT_EXIT(SetUpTheClass(false, false), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(SetUpTheClass(false, true), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(SetUpTheClass(true, false), ::testing::ExitedWithCode(0), "");
}

namespace
{
// Frame 2 starts a movie, frame 10 stores a second one of the same kind over
// it (the first is released and finishes), frame 20 looks, frame 30
// finishes the second and frame 31 looks again.
class ReplacingController : public FullScreenController
{
public:
    using FullScreenController::FullScreenController;
    Seen at20, at31;
    bool firstGone = false;

protected:
    void AfterFrame(uint64_t frame) override
    {
        if (frame == 2)
        {
            Start();
            m_First = m_Kind == kMediaPlayer ? static_cast<const void*>(_MPVideoPlayback.get())
                                              : static_cast<const void*>(_AVKitVideoPlayback.get());
        }
        else if (frame == 10)
            Start();
        else if (frame == 20)
        {
            at20 = Look();
            firstGone = (m_Kind == kMediaPlayer ? static_cast<const void*>(_MPVideoPlayback.get())
                                                : static_cast<const void*>(_AVKitVideoPlayback.get())) != m_First;
        }
        else if (frame == 30)
        {
            if (_MPVideoPlayback)
                _MPVideoPlayback->finish();
            if (_AVKitVideoPlayback)
                _AVKitVideoPlayback->finish();
        }
        else if (frame == 31)
            at31 = Look();
    }

private:
    const void* m_First = nullptr;
};

void RunReplacing(Kind kind)
{
    UseHeadlessClock(false);
    shellprocesstest::PrepareProcess();
    ReplacingController* controller = new ReplacingController(kind, TestMovies().fourSeconds, false);
    const int status = shellprocesstest::RunApplication(*controller, 33);
    std::fprintf(stderr, "status %d 20 %d%d%d replaced %d 31 %d%d%d\n", status, controller->at20.paused, controller->at20.playing,
                 controller->at20.shown, controller->firstGone, controller->at31.paused, controller->at31.playing,
                 controller->at31.shown);
    const bool ok = status == 0 && Same(controller->at20, true, true, true) && controller->firstGone &&
                    Same(controller->at31, false, false, false);
    std::exit(ok ? 0 : 1);
}
} // namespace

// The released first movie's end neither empties the slot under the second
// nor lets the engine run beneath it.
TEST(FullScreenVideoPlayerDeathTest, AMovieStoredOverAnotherKeepsItsSlotAndTheEnginePaused)
{
    ASSERT_FALSE(TestMovies().fourSeconds.empty());
    for (Kind kind : {kMediaPlayer, kAVKit})
        EXPECT_EXIT(RunReplacing(kind), ::testing::ExitedWithCode(0), "") << KindName(kind);
}
