/*
 * Two movie players that share one life: initAndPlay pauses the engine and queues the start,
 * actuallyStartTheMovie builds the platform player on the next pass, and every end (played out,
 * error, touch, dismissal, destruction) leads to finish. finish tears the platform objects down,
 * clears the player's slot and only then tries to resume the engine, because the resume test reads
 * both slots. Handlers and queued work hold weak references, so a player lives only as long as its
 * slot or another owner holds it. RootView and its neighbours return null or a zero size when no
 * view handling exists.
 */
#include "Classes/FullScreenVideoPlayer.h"

#include "Classes/EngineEntryPoints.h"
#include "Classes/UI/VorlaAppController+ViewHandling.h"
#include "Classes/VorlaAppController.h"
#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"
#include "Platform/UIKit/UIView.h"
#include "Platform/UIKit/UIViewController.h"

using namespace uikit;
using namespace mediaplayer;

// The slot is what keeps a player alive, since the queued start and the handlers hold only weak
// references. A caller that does not store the result of initAndPlay loses the movie before it
// starts.
std::shared_ptr<MPVideoPlayback> _MPVideoPlayback;
std::shared_ptr<AVKitVideoPlayback> _AVKitVideoPlayback;

namespace
{
UIView* RootView()
{
    VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
    return views != nullptr ? views->rootView() : nullptr;
}

CGSize RootViewSize()
{
    UIView* root = RootView();
    return root != nullptr ? root->bounds().size : CGSize();
}

UIViewController* RootViewController()
{
    VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
    return views != nullptr ? views->rootViewController() : nullptr;
}

// The controller a movie is presented on. finish compares it with the movie's own controller to
// see whether there is anything to dismiss.
UIViewController* TopMostController()
{
    VorlaAppControllerViewHandling* views = GetAppControllerViewHandling();
    return views != nullptr ? views->topMostController() : nullptr;
}

// Events of a dropped object may still be running below the caller: it is
// released on the next pass.
template <typename T>
void ReleaseOnNextPass(std::shared_ptr<T>& object)
{
    // An empty pointer queues nothing, so a second finish costs no further pass.
    if (!object)
        return;
    // The move empties the caller's member at once, which is what makes a repeated finish skip its
    // teardown. The queued closure then holds the shell's reference until the next turn.
    std::shared_ptr<T> dropped = std::move(object);
    RunLoop::Main().PerformNextTurn([dropped] {});
}

// A slot holds a newer player once another was stored over it; the older
// one's end leaves the newer one in place.
template <typename T>
void ClearSlot(std::shared_ptr<T>& slot, const T* player)
{
    // With player A finishing while the slot already holds B, the pointers differ and B stays.
    // Only when A is still in the slot is it emptied.
    if (slot.get() == player)
        slot.reset();
}

// The engine stays paused while another movie is still on (one stored over
// the finishing one).
void ResumeEngineIfPaused()
{
    // Must run after ClearSlot: a finishing player still in its slot would count as playing and
    // leave the engine paused.
    if (VorlaIsPaused() && !VorlaIsFullScreenPlaying())
        VorlaPause(0);
}
} // namespace

// Ends the gesture at touch-down without calling the tap recognizer's own handling, so no lift of
// the finger is awaited. Ended is the state for which both handleTap methods call finish.
void UICancelGestureRecognizer::touchesBegan(const UITouchSet&, const UIEvent&)
{
    setState(UIGestureRecognizerStateEnded);
}

// MediaPlayer kind.

std::shared_ptr<MPVideoPlayback> MPVideoPlayback::initAndPlay(const std::string& url, const UIColor& bgColor, int controls,
                                                              int scaling, bool cancelOnTouch)
{
    // The constructor is private, so make_shared cannot be used. The shared owner must exist
    // before weak references to the player are taken.
    std::shared_ptr<MPVideoPlayback> self(new MPVideoPlayback);
    VorlaPause(1);
    self->bgColor = bgColor;
    self->controlMode = controls;
    self->scalingMode = scaling;
    self->cancelOnTouch = cancelOnTouch;
    // Registered from the start, before there is a movie, so viewDidLayoutSubviews must cope with
    // a null moviePlayer. The listener is a raw pointer that finish takes back.
    VorlaRegisterViewControllerListener(self.get());
    // If the player is dropped before the next pass, lock returns null and no movie starts. The
    // destructor's finish has then already let the engine run.
    std::weak_ptr<MPVideoPlayback> weak = self;
    RunLoop::Main().PerformNextTurn([weak, url] {
        if (std::shared_ptr<MPVideoPlayback> player = weak.lock())
            player->actuallyStartTheMovie(url);
    });
    return self;
}

// Covers a player dropped without an end event. Here weak_from_this has expired, so keep in finish
// is null and nothing tries to revive the object.
MPVideoPlayback::~MPVideoPlayback()
{
    finish();
}

void MPVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    moviePlayer = MPMoviePlayerController::initWithContentURL(url);
    if (!moviePlayer)
    {
        // Nothing will ever end it: the engine must not stay paused.
        finish();
        return;
    }
    moviePlayer->backgroundView()->setBackgroundColor(bgColor);
    moviePlayer->prepareToPlay();
    moviePlayer->setControlStyle(controlMode);
    moviePlayer->setScalingMode(scalingMode);

    foundation::NotificationCenter& center = foundation::NotificationCenter::Default();
    std::weak_ptr<MPVideoPlayback> weak = weak_from_this();
    // Turns a member function into a notification handler. The handler locks the weak reference
    // for the length of the call, so finish may clear the slot without destroying the player under
    // its own method.
    auto on = [weak](void (MPVideoPlayback::*method)()) {
        return [weak, method](const foundation::Notification&) {
            if (std::shared_ptr<MPVideoPlayback> self = weak.lock())
                (self.get()->*method)();
        };
    };
    // Naming the sender keeps out the notifications of another movie player, such as one stored
    // over this one. The route change comes from the audio session instead, so that observer names
    // no sender.
    const MPMoviePlayerController* sender = moviePlayer.get();
    center.AddObserver(this, MPMoviePlayerPlaybackDidFinishNotification, sender, on(&MPVideoPlayback::moviePlayBackDidFinish));
    // Leaving full screen ends the movie just as playing out does. Whichever comes first removes
    // the observers in finish.
    center.AddObserver(this, MPMoviePlayerDidExitFullscreenNotification, sender, on(&MPVideoPlayback::moviePlayBackDidFinish));
    center.AddObserver(this, MPMovieSourceTypeAvailableNotification, sender,
                       on(&MPVideoPlayback::moviePlayBackSourceTypeAvailable));
    center.AddObserver(this, MPMovieMediaTypesAvailableNotification, sender,
                       on(&MPVideoPlayback::moviePlayBackMediaTypesAvailable));
    center.AddObserver(this, MPMovieNaturalSizeAvailableNotification, sender,
                       on(&MPVideoPlayback::moviePlayBackNaturalSizeAvailable));
    center.AddObserver(this, avfoundation::AVAudioSessionRouteChangeNotification, nullptr,
                       on(&MPVideoPlayback::audioRouteChanged));

    UIView* root = RootView();
    if (root != nullptr)
        moviePlayer->view()->setFrame(root->bounds());
    if (cancelOnTouch)
    {
        m_CancelRecognizer = std::make_unique<UICancelGestureRecognizer>([weak](UIGestureRecognizer* recognizer) {
            if (std::shared_ptr<MPVideoPlayback> self = weak.lock())
                self->handleTap(recognizer);
        });
        m_CancelRecognizer->setDelegate(this);
        moviePlayer->view()->addGestureRecognizer(m_CancelRecognizer.get());
    }
    // Added last, so the view appears with its frame, colours and touch recognizer already in
    // place.
    if (root != nullptr)
        root->addSubview(moviePlayer->view());
}

void MPVideoPlayback::moviePlayBackDidFinish()
{
    finish();
}

// A source whose type is still unknown when the type is announced cannot be played, so the movie
// ends and the engine goes on. The media types are checked the same way for an empty mask.
void MPVideoPlayback::moviePlayBackSourceTypeAvailable()
{
    if (moviePlayer && moviePlayer->movieSourceType() == MPMovieSourceTypeUnknown)
        finish();
}

void MPVideoPlayback::moviePlayBackMediaTypesAvailable()
{
    if (moviePlayer && moviePlayer->movieMediaTypes() == MPMovieMediaTypeMaskNone)
        finish();
}

void MPVideoPlayback::moviePlayBackNaturalSizeAvailable()
{
    if (!moviePlayer)
        return;
    // Only aspect fit is changed to aspect fill; another mode chosen by the caller stays. The
    // field is updated along with the player, so GetScalingMode reports the mode in use.
    if (VideoPlayer::CheckScalingModeAspectFill(moviePlayer->naturalSize(), RootViewSize()) &&
        scalingMode == MPMovieScalingModeAspectFit)
    {
        scalingMode = MPMovieScalingModeAspectFill;
        moviePlayer->setScalingMode(scalingMode);
    }
}

// The system can pause playback when the audio output changes, for instance when headphones are
// unplugged; this plays on through the new output.
void MPVideoPlayback::audioRouteChanged()
{
    if (moviePlayer)
        moviePlayer->play();
}

// The movie view is a plain subview with a fixed frame, so it is fitted again whenever the root
// view is laid out, as after a rotation.
void MPVideoPlayback::viewDidLayoutSubviews(const foundation::Notification&)
{
    UIView* root = RootView();
    if (moviePlayer && root != nullptr)
        moviePlayer->view()->setFrame(root->bounds());
}

void MPVideoPlayback::handleTap(UIGestureRecognizer* recognizer)
{
    if (recognizer->state() == UIGestureRecognizerStateEnded)
        finish();
}

void MPVideoPlayback::finish()
{
    // Clearing the slot may drop the last reference mid-way.
    std::shared_ptr<MPVideoPlayback> keep = weak_from_this().lock();
    // Declared after keep, so it is destroyed first: the mutex is unlocked before the last
    // reference, and the mutex with it, can go. It is recursive because an end event may come back
    // into finish on the same thread.
    std::lock_guard<std::recursive_mutex> lock(m_Monitor);
    if (moviePlayer)
    {
        // The observers go before stop, so a finish notification caused by the teardown no longer
        // reaches this player.
        foundation::NotificationCenter::Default().RemoveObserver(this);
        moviePlayer->view()->removeFromSuperview();
        moviePlayer->pause();
        moviePlayer->stop();
        ReleaseOnNextPass(moviePlayer);
    }
    // Outside the check above because registration happens in initAndPlay: a player whose movie
    // never started is registered too.
    VorlaUnregisterViewControllerListener(this);
    ClearSlot(_MPVideoPlayback, this);
    ResumeEngineIfPaused();
}

// AVKit kind.

namespace
{
// Stays null when AVKit or its controller class cannot be loaded, which is how IsSupported answers
// false.
avkit::AVPlayerViewControllerClass* s_PlayerViewControllerClass = nullptr;
bool s_Initialized = false;

// An empty stand-by for systems whose controller lacks this setter, so actuallyStartTheMovie can
// call it without asking first.
void AVPlayerViewController_SetAllowsPictureInPicturePlayback_OldIOSImpl(avkit::AVPlayerViewController*, bool) {}

// Lets the movie turn only the way the application's root controller allows, or every way when
// there is none.
UIInterfaceOrientationMask supportedInterfaceOrientations_DefaultImpl(avkit::AVPlayerViewController*)
{
    UIViewController* root = RootViewController();
    return root != nullptr ? root->supportedInterfaceOrientations() : UIInterfaceOrientationMaskAll;
}

// During a movie the status bar shows only together with the playback controls; otherwise the root
// controller decides.
bool prefersStatusBarHidden_DefaultImpl(avkit::AVPlayerViewController*)
{
    // A player not started yet has no controls to show.
    if (_AVKitVideoPlayback)
    {
        const avkit::AVPlayerViewController* controller = _AVKitVideoPlayback->GetVideoViewController();
        return controller == nullptr || !controller->showsPlaybackControls();
    }
    UIViewController* root = RootViewController();
    return root != nullptr && root->prefersStatusBarHidden();
}
} // namespace

void AVKitVideoPlayback::initialize()
{
    if (s_Initialized)
        return;
    // Set before the attempt, so a failed load is not tried again on later calls.
    s_Initialized = true;
    avkit::AVKitBundle* bundle = avkit::AVKitBundle::bundleWithPath("/System/Library/Frameworks/AVKit.framework");
    if (bundle == nullptr || !bundle->load())
        return;
    s_PlayerViewControllerClass = bundle->classNamed("AVPlayerViewController");
    if (s_PlayerViewControllerClass == nullptr)
        return;
    if (!s_PlayerViewControllerClass->instancesRespondToSelector("setAllowsPictureInPicturePlayback:"))
        s_PlayerViewControllerClass->addSetAllowsPictureInPicturePlayback(
            &AVPlayerViewController_SetAllowsPictureInPicturePlayback_OldIOSImpl, "v20@0:8B16");
    // The replacement is made on the class, so it holds for every AVKit player controller in the
    // process, not just those made here. The strings are Objective-C type encodings and must match
    // the functions' signatures.
    s_PlayerViewControllerClass->replaceSupportedInterfaceOrientations(&supportedInterfaceOrientations_DefaultImpl, "Q16@0:8");
    s_PlayerViewControllerClass->replacePrefersStatusBarHidden(&prefersStatusBarHidden_DefaultImpl, "B16@0:8");
}

bool AVKitVideoPlayback::IsSupported()
{
    initialize();
    return s_PlayerViewControllerClass != nullptr;
}

std::shared_ptr<AVKitVideoPlayback> AVKitVideoPlayback::initAndPlay(const std::string& url, const UIColor& bgColor,
                                                                    bool showControls, const std::string& videoGravity,
                                                                    bool cancelOnTouch)
{
    // The class must be fitted before the first controller is made, even if the caller never asked
    // IsSupported.
    initialize();
    std::shared_ptr<AVKitVideoPlayback> self(new AVKitVideoPlayback);
    VorlaPause(1);
    self->bgColor = bgColor;
    self->showControls = showControls;
    self->videoGravity = videoGravity;
    self->cancelOnTouch = cancelOnTouch;
    std::weak_ptr<AVKitVideoPlayback> weak = self;
    RunLoop::Main().PerformNextTurn([weak, url] {
        if (std::shared_ptr<AVKitVideoPlayback> player = weak.lock())
            player->actuallyStartTheMovie(url);
    });
    return self;
}

AVKitVideoPlayback::~AVKitVideoPlayback()
{
    finish();
}

void AVKitVideoPlayback::actuallyStartTheMovie(const std::string& url)
{
    videoViewController = std::make_shared<avkit::AVPlayerViewController>();
    videoViewController->setShowsPlaybackControls(showControls);
    videoViewController->view()->setBackgroundColor(bgColor);
    videoViewController->setVideoGravity(videoGravity);
    videoViewController->setTransitioningDelegate(this);
    videoViewController->setAllowsPictureInPicturePlayback(false);

    std::weak_ptr<AVKitVideoPlayback> weak = weak_from_this();
    if (cancelOnTouch)
    {
        m_CancelRecognizer = std::make_unique<UICancelGestureRecognizer>([weak](UIGestureRecognizer* recognizer) {
            if (std::shared_ptr<AVKitVideoPlayback> self = weak.lock())
                self->handleTap(recognizer);
        });
        m_CancelRecognizer->setDelegate(this);
        videoViewController->view()->addGestureRecognizer(m_CancelRecognizer.get());
    }

    // Loading starts here, but the controller gets its player and goes on screen only in
    // onPlayerReady. Until then nothing is presented, and an error just ends in finish.
    videoPlayer = std::make_shared<VideoPlayer>();
    // The player does not own its delegate: this object outlives it.
    videoPlayer->delegate = std::shared_ptr<VideoPlayerDelegate>(std::shared_ptr<void>(), this);
    // No asset means no error from the player either: end here.
    if (!videoPlayer->loadVideo(url))
        finish();
}

// Runs once the asset is loaded and its size is known. A finish in between has emptied both
// members, and the late event is ignored.
void AVKitVideoPlayback::onPlayerReady()
{
    if (!videoViewController || !videoPlayer)
        return;
    videoViewController->setPlayer(videoPlayer->player());
    if (VideoPlayer::CheckScalingModeAspectFill(videoPlayer->videoSize(), RootViewSize()) &&
        videoViewController->videoGravity() == avfoundation::AVLayerVideoGravityResizeAspect)
        videoViewController->setVideoGravity(avfoundation::AVLayerVideoGravityResizeAspectFill);
    videoPlayer->playVideoPlayer();
    UIViewController* top = TopMostController();
    // A repeated ready event must not present the controller again, either when it is already on
    // top or while its presentation is still running.
    if (top != nullptr && top != videoViewController.get() && !videoViewController->isBeingPresented())
        top->presentViewController(videoViewController.get());
}

void AVKitVideoPlayback::onPlayerDidFinishPlayingVideo()
{
    finish();
}

void AVKitVideoPlayback::onPlayerError(const avfoundation::AVErrorRef&)
{
    finish();
}

void AVKitVideoPlayback::onPlayerTryResume()
{
    if (videoPlayer && !videoPlayer->isPlaying())
        videoPlayer->resume();
}

void AVKitVideoPlayback::handleTap(UIGestureRecognizer* recognizer)
{
    if (cancelOnTouch && recognizer->state() == UIGestureRecognizerStateEnded)
        finish();
}

// Asked by UIKit when a presented controller is dismissed, which makes it the signal that the user
// closed the movie. Null keeps the standard animation. keep holds the player until the return,
// since finish may clear its slot.
UIViewControllerAnimatedTransitioning* AVKitVideoPlayback::animationControllerForDismissedController(UIViewController* dismissed)
{
    std::shared_ptr<AVKitVideoPlayback> keep = weak_from_this().lock();
    if (videoViewController && dismissed == videoViewController.get())
        finish();
    return nullptr;
}

void AVKitVideoPlayback::finish()
{
    std::shared_ptr<AVKitVideoPlayback> keep = weak_from_this().lock();
    std::lock_guard<std::recursive_mutex> lock(m_Monitor);
    // Dismisses only a controller that is on top and not already leaving, so a finish that comes
    // from a dismissal does not start a second one. If dismissing re-enters finish, the inner call
    // empties the members and the checks below skip them.
    if (videoViewController && TopMostController() == videoViewController.get() && !videoViewController->isBeingDismissed())
    {
        if (UIViewController* presenter = videoViewController->presentingViewController())
            presenter->dismissViewController();
    }
    if (videoPlayer)
    {
        videoPlayer->unloadPlayer();
        videoPlayer->delegate.reset();
        ReleaseOnNextPass(videoPlayer);
    }
    if (videoViewController)
    {
        // The controller outlives this call until at least the next pass, while this object may
        // not, so its raw pointer back is cut first.
        videoViewController->setTransitioningDelegate(nullptr);
        ReleaseOnNextPass(videoViewController);
    }
    ClearSlot(_AVKitVideoPlayback, this);
    ResumeEngineIfPaused();
}

// A player counts from the moment it is stored in its slot, before its movie has started, until
// finish clears it.
bool VorlaIsFullScreenPlaying()
{
    return _MPVideoPlayback != nullptr || _AVKitVideoPlayback != nullptr;
}

void TryResumeFullScreenVideo()
{
    if (_AVKitVideoPlayback)
        _AVKitVideoPlayback->onPlayerTryResume();
}

void InstallFullScreenVideo()
{
    // Reads the installed hooks, changes two and writes the set back, so members installed by
    // others are kept.
    VorlaAppControllerHooks hooks = GetVorlaAppControllerHooks();
    hooks.isFullScreenPlaying = &VorlaIsFullScreenPlaying;
    hooks.tryResumeFullScreenVideo = &TryResumeFullScreenVideo;
    SetVorlaAppControllerHooks(hooks);
}
