#pragma once
// Movies over the whole application while the engine is paused, in two
// kinds: MediaPlayer's movie player, and AVKit's player controller showing
// the shell's VideoPlayer. Each pauses the engine when made, starts on the
// next run-loop pass, may end at the first touch-down, and lets the engine
// run again when it finishes. The current player of each kind is held in
// its slot, which finish clears; nothing in the shell starts a movie itself.
// Main thread only; finish runs under the player's own lock, so end events
// that overlap run one at a time.

#include "Classes/VideoPlayer.h"
#include "Platform/AVFoundation/AVPlayerViewController.h"
#include "Platform/AVFoundation/MPMoviePlayerController.h"
#include "Platform/UIKit/UIGestureRecognizer.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"

#include <memory>
#include <mutex>
#include <string>

// A tap recognizer for which the touch-down already is the whole tap.
class UICancelGestureRecognizer : public uikit::UITapGestureRecognizer
{
public:
    using uikit::UITapGestureRecognizer::UITapGestureRecognizer;
    void touchesBegan(const uikit::UITouchSet& touches, const uikit::UIEvent& event) override;
};

class MPVideoPlayback : public VorlaViewControllerListener,
                        public uikit::UIGestureRecognizerDelegate,
                        public std::enable_shared_from_this<MPVideoPlayback>
{
public:
    // Pauses the engine and starts the movie on the next pass. The caller
    // keeps the player in _MPVideoPlayback.
    static std::shared_ptr<MPVideoPlayback> initAndPlay(const std::string& url, const uikit::UIColor& bgColor,
                                                        int controls, int scaling, bool cancelOnTouch);
    ~MPVideoPlayback() override;

    // Takes the movie off the screen, clears the slot and lets a paused
    // engine run; harmless when repeated.
    void finish();
    void handleTap(uikit::UIGestureRecognizer* recognizer);

    // Null before the start and after finish.
    mediaplayer::MPMoviePlayerController* GetMoviePlayer() const { return moviePlayer.get(); }
    int GetScalingMode() const { return scalingMode; }

    uint32_t ImplementedViewControllerMethods() const override { return kViewDidLayoutSubviews; }
    void viewDidLayoutSubviews(const foundation::Notification&) override;

private:
    MPVideoPlayback() = default;
    void actuallyStartTheMovie(const std::string& url);
    void moviePlayBackDidFinish();
    void moviePlayBackSourceTypeAvailable();
    void moviePlayBackMediaTypesAvailable();
    void moviePlayBackNaturalSizeAvailable();
    void audioRouteChanged();

    std::recursive_mutex m_Monitor;
    std::shared_ptr<mediaplayer::MPMoviePlayerController> moviePlayer;
    std::unique_ptr<UICancelGestureRecognizer> m_CancelRecognizer;
    uikit::UIColor bgColor;
    int controlMode = 0;
    int scalingMode = 0;
    bool cancelOnTouch = false;
};

class AVKitVideoPlayback : public VideoPlayerDelegate,
                           public uikit::UIViewControllerTransitioningDelegate,
                           public uikit::UIGestureRecognizerDelegate,
                           public std::enable_shared_from_this<AVKitVideoPlayback>
{
public:
    // The class's one-time set-up: finds AVKit's controller class and fits
    // its methods to the application. Runs once; later calls do nothing.
    static void initialize();
    // AVKit's player controller class was found.
    static bool IsSupported();

    // Pauses the engine and starts the movie on the next pass. The caller
    // keeps the player in _AVKitVideoPlayback.
    static std::shared_ptr<AVKitVideoPlayback> initAndPlay(const std::string& url, const uikit::UIColor& bgColor,
                                                           bool showControls, const std::string& videoGravity,
                                                           bool cancelOnTouch);
    ~AVKitVideoPlayback() override;

    // Dismisses the controller, unloads the player, clears the slot and lets
    // a paused engine run; harmless when repeated.
    void finish();
    void handleTap(uikit::UIGestureRecognizer* recognizer);

    void onPlayerReady() override;
    void onPlayerDidFinishPlayingVideo() override;
    void onPlayerError(const avfoundation::AVErrorRef& error) override;
    // Plays on when the player stopped while the application was away.
    void onPlayerTryResume();
    uikit::UIViewControllerAnimatedTransitioning* animationControllerForDismissedController(
        uikit::UIViewController* dismissed) override;

    // Null before the start and after finish.
    avkit::AVPlayerViewController* GetVideoViewController() const { return videoViewController.get(); }
    VideoPlayer* GetVideoPlayer() const { return videoPlayer.get(); }

private:
    AVKitVideoPlayback() = default;
    void actuallyStartTheMovie(const std::string& url);

    std::recursive_mutex m_Monitor;
    std::shared_ptr<avkit::AVPlayerViewController> videoViewController;
    std::shared_ptr<VideoPlayer> videoPlayer;
    std::unique_ptr<UICancelGestureRecognizer> m_CancelRecognizer;
    uikit::UIColor bgColor;
    std::string videoGravity;
    bool showControls = false;
    bool cancelOnTouch = false;
};

// The current player of each kind, or null.
extern std::shared_ptr<MPVideoPlayback> _MPVideoPlayback;
extern std::shared_ptr<AVKitVideoPlayback> _AVKitVideoPlayback;

extern "C" {
// Either slot holds a player.
bool VorlaIsFullScreenPlaying();
// The current AVKit player plays on if it stopped; nothing without one.
void TryResumeFullScreenVideo();
}

// The application delegate asks these when it becomes active again; once at
// start-up.
void InstallFullScreenVideo();
