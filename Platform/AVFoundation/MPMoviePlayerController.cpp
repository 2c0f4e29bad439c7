/*
 * Drives a movie from loading to its end and reports progress as notifications. prepareToPlay
 * starts an asynchronous load, Loaded publishes what was found and creates the player, and
 * ReachedEnd reports the finish. Requests made before the player exists are held in
 * m_PlayWhenLoaded and m_Stopped, which Loaded consults. Since an observer may call stop from any
 * notification, Loaded tests m_Stopped again between its steps.
 */
#include "Platform/AVFoundation/MPMoviePlayerController.h"

#include "Platform/Foundation/NotificationCenter.h"

namespace mediaplayer
{
const char* const MPMoviePlayerPlaybackDidFinishNotification = "MPMoviePlayerPlaybackDidFinishNotification";
const char* const MPMoviePlayerDidExitFullscreenNotification = "MPMoviePlayerDidExitFullscreenNotification";
const char* const MPMovieSourceTypeAvailableNotification = "MPMovieSourceTypeAvailableNotification";
const char* const MPMovieMediaTypesAvailableNotification = "MPMovieMediaTypesAvailableNotification";
const char* const MPMovieNaturalSizeAvailableNotification = "MPMovieNaturalSizeAvailableNotification";

using namespace avfoundation;

std::shared_ptr<MPMoviePlayerController> MPMoviePlayerController::initWithContentURL(const std::string& url)
{
    if (url.empty())
        return nullptr;
    // The constructor is private, so std::make_shared cannot reach it.
    return std::shared_ptr<MPMoviePlayerController>(new MPMoviePlayerController(url));
}

MPMoviePlayerController::MPMoviePlayerController(const std::string& url)
    : m_URL(url), m_View(std::make_unique<uikit::UIView>()), m_BackgroundView(std::make_unique<uikit::UIView>())
{
    m_View->addSubview(m_BackgroundView.get());
    m_BackgroundView->setBackgroundColor(uikit::UIColor::blackColor());
}

MPMoviePlayerController::~MPMoviePlayerController()
{
    // Removed first, so no end notification is delivered to a controller that is being destroyed.
    foundation::NotificationCenter::Default().RemoveObserver(this);
    if (m_Player)
        m_Player->pause();
}

void MPMoviePlayerController::prepareToPlay()
{
    // Does nothing while a load is running, once a player exists, or after stop. After a failed
    // load none of these need hold, so another call loads again.
    if (m_Preparing || m_Player || m_Stopped)
        return;
    m_Preparing = true;
    m_Asset = AVURLAsset::URLAssetWithURL(m_URL);
    // A weak reference, so that a pending load does not keep a dropped controller alive.
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    m_Asset->loadValuesAsynchronouslyForKeys({"tracks", "playable", "duration"}, [weak] {
        // Observers may drop the controller at any notification: keep it
        // until the loading is told.
        if (std::shared_ptr<MPMoviePlayerController> self = weak.lock())
            self->Loaded();
    });
}

void MPMoviePlayerController::Post(const char* name)
{
    foundation::NotificationCenter::Default().Post(name, this);
}

void MPMoviePlayerController::Loaded()
{
    m_Preparing = false;
    // A stop during loading ends here with no player and no notification. A later play then starts
    // a new load.
    if (m_Stopped)
        return;
    AVErrorRef error;
    if (m_Asset->statusOfValueForKey("tracks", &error) != AVKeyValueStatusLoaded)
    {
        // m_SourceType has not been set by this load, so observers of a first failed load read the
        // unknown type before the finish arrives.
        Post(MPMovieSourceTypeAvailableNotification);
        if (!m_Stopped)
            Post(MPMoviePlayerPlaybackDidFinishNotification);
        return;
    }
    m_SourceType = m_Asset->isFileURL() ? MPMovieSourceTypeFile : MPMovieSourceTypeStreaming;
    const std::vector<AVAssetTrack> video = m_Asset->tracksWithMediaType(AVMediaTypeVideo);
    // The two bits combine: 1 for video alone, 2 for audio alone, 3 for both and 0 for neither.
    m_MediaTypes = (video.empty() ? 0 : MPMovieMediaTypeMaskVideo) |
                   (m_Asset->tracksWithMediaType(AVMediaTypeAudio).empty() ? 0 : MPMovieMediaTypeMaskAudio);
    Post(MPMovieSourceTypeAvailableNotification);
    if (m_Stopped)
        return;
    Post(MPMovieMediaTypesAvailableNotification);
    if (m_Stopped)
        return;
    if (!video.empty())
    {
        m_NaturalSize = uikit::CGSize{video.front().naturalSize.width, video.front().naturalSize.height};
        Post(MPMovieNaturalSizeAvailableNotification);
        if (m_Stopped)
            return;
    }
    // Media that has neither kind of track or is not playable finishes without a player, so
    // isPreparedToPlay stays false.
    if (m_MediaTypes == MPMovieMediaTypeMaskNone || !m_Asset->isPlayable())
    {
        Post(MPMoviePlayerPlaybackDidFinishNotification);
        return;
    }
    m_Item = AVPlayerItem::playerItemWithAsset(m_Asset);
    m_Player = AVPlayer::playerWithPlayerItem(m_Item);
    std::weak_ptr<MPMoviePlayerController> weak = weak_from_this();
    // Registered for this item as the sender, so the end of another player's item is not taken for
    // this one. The lock in the callback keeps the controller alive if an observer drops it during
    // ReachedEnd.
    foundation::NotificationCenter::Default().AddObserver(this, AVPlayerItemDidPlayToEndTimeNotification, m_Item.get(),
                                                          [weak](const foundation::Notification&) {
                                                              if (std::shared_ptr<MPMoviePlayerController> self = weak.lock())
                                                                  self->ReachedEnd();
                                                          });
    if (m_ShouldAutoplay || m_PlayWhenLoaded)
        play();
}

void MPMoviePlayerController::ReachedEnd()
{
    // Set before posting, so that observers already see the stopped state.
    m_State = MPMoviePlaybackStateStopped;
    Post(MPMoviePlayerPlaybackDidFinishNotification);
}

void MPMoviePlayerController::play()
{
    // Cleared first, because prepareToPlay refuses to load while it is set. After a stop in
    // mid-load, this also lets the load already running go on to start the movie.
    m_Stopped = false;
    if (!m_Player)
    {
        m_PlayWhenLoaded = true;
        prepareToPlay();
        return;
    }
    m_Player->play();
    m_State = MPMoviePlaybackStatePlaying;
}

void MPMoviePlayerController::pause()
{
    m_PlayWhenLoaded = false;
    if (!m_Player)
        return;
    m_Player->pause();
    m_State = MPMoviePlaybackStatePaused;
}

void MPMoviePlayerController::stop()
{
    // Also makes a load in progress, or a run of notifications, end early. Stopping posts no
    // finish notification of its own.
    m_Stopped = true;
    m_PlayWhenLoaded = false;
    if (m_Player)
    {
        m_Player->pause();
        m_Player->seekToTime(kCMTimeZero);
    }
    m_State = MPMoviePlaybackStateStopped;
}

double MPMoviePlayerController::currentPlaybackTime() const
{
    return m_Player ? CMTimeGetSeconds(m_Player->currentTime()) : 0.0;
}

void MPMoviePlayerController::ExitFullscreen()
{
    Post(MPMoviePlayerDidExitFullscreenNotification);
}
} // namespace mediaplayer
