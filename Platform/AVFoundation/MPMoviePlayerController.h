#pragma once
// MediaPlayer's movie player over the AVFoundation stand-in: a view that
// shows the movie over a background view, and notifications, with the
// controller as the sender, as the movie becomes known and ends.
// prepareToPlay loads the movie on the main queue; once loaded the player
// posts, in this order, the source type, the media types and (for a movie
// with video) the natural size, then starts on its own unless told not to.
// A movie that cannot be loaded posts the unknown source type and then the
// end of playback, as does one without media. Main thread only.

#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/UIKit/UIView.h"

#include <memory>
#include <string>

namespace mediaplayer
{
extern const char* const MPMoviePlayerPlaybackDidFinishNotification;
extern const char* const MPMoviePlayerDidExitFullscreenNotification;
extern const char* const MPMovieSourceTypeAvailableNotification;
extern const char* const MPMovieMediaTypesAvailableNotification;
extern const char* const MPMovieNaturalSizeAvailableNotification;

// Numerically the platform's values.
enum MPMovieControlStyle : int
{
    MPMovieControlStyleNone = 0,
    MPMovieControlStyleEmbedded = 1,
    MPMovieControlStyleFullscreen = 2,
    MPMovieControlStyleDefault = MPMovieControlStyleEmbedded,
};

enum MPMovieScalingMode : int
{
    MPMovieScalingModeNone = 0,
    MPMovieScalingModeAspectFit = 1,
    MPMovieScalingModeAspectFill = 2,
    MPMovieScalingModeFill = 3,
};

enum MPMovieSourceType : int
{
    MPMovieSourceTypeUnknown = 0,
    MPMovieSourceTypeFile = 1,
    MPMovieSourceTypeStreaming = 2,
};

typedef int MPMovieMediaTypeMask;
enum : MPMovieMediaTypeMask
{
    MPMovieMediaTypeMaskNone = 0,
    MPMovieMediaTypeMaskVideo = 1 << 0,
    MPMovieMediaTypeMaskAudio = 1 << 1,
};

enum MPMoviePlaybackState : int
{
    MPMoviePlaybackStateStopped = 0,
    MPMoviePlaybackStatePlaying = 1,
    MPMoviePlaybackStatePaused = 2,
};

class MPMoviePlayerController : public std::enable_shared_from_this<MPMoviePlayerController>
{
public:
    // Null for an empty URL.
    static std::shared_ptr<MPMoviePlayerController> initWithContentURL(const std::string& url);
    // Stops observing; its views leave their superviews.
    ~MPMoviePlayerController();
    MPMoviePlayerController(const MPMoviePlayerController&) = delete;
    MPMoviePlayerController& operator=(const MPMoviePlayerController&) = delete;

    const std::string& contentURL() const { return m_URL; }
    // Owned by the controller; the background view is the first subview of view.
    uikit::UIView* view() const { return m_View.get(); }
    uikit::UIView* backgroundView() const { return m_BackgroundView.get(); }

    void prepareToPlay();
    bool isPreparedToPlay() const { return m_Player != nullptr; }
    // Before the movie is loaded, play starts it once it is.
    void play();
    void pause();
    // Back to the start; a stopped player no longer starts on its own.
    void stop();
    MPMoviePlaybackState playbackState() const { return m_State; }
    double currentPlaybackTime() const;

    // True until set: the movie starts once loaded.
    bool shouldAutoplay() const { return m_ShouldAutoplay; }
    void setShouldAutoplay(bool autoplay) { m_ShouldAutoplay = autoplay; }
    int controlStyle() const { return m_ControlStyle; }
    void setControlStyle(int style) { m_ControlStyle = style; }
    int scalingMode() const { return m_ScalingMode; }
    void setScalingMode(int mode) { m_ScalingMode = mode; }

    // Unknown, none and zero until the notifications say otherwise.
    MPMovieSourceType movieSourceType() const { return m_SourceType; }
    MPMovieMediaTypeMask movieMediaTypes() const { return m_MediaTypes; }
    uikit::CGSize naturalSize() const { return m_NaturalSize; }

    // The user leaves full screen with the Done button.
    void ExitFullscreen();

private:
    explicit MPMoviePlayerController(const std::string& url);
    void Loaded();
    void Post(const char* name);
    void ReachedEnd();

    std::string m_URL;
    std::unique_ptr<uikit::UIView> m_View;
    std::unique_ptr<uikit::UIView> m_BackgroundView;
    std::shared_ptr<avfoundation::AVURLAsset> m_Asset;
    std::shared_ptr<avfoundation::AVPlayerItem> m_Item;
    std::shared_ptr<avfoundation::AVPlayer> m_Player;
    MPMoviePlaybackState m_State = MPMoviePlaybackStateStopped;
    MPMovieSourceType m_SourceType = MPMovieSourceTypeUnknown;
    MPMovieMediaTypeMask m_MediaTypes = MPMovieMediaTypeMaskNone;
    uikit::CGSize m_NaturalSize;
    int m_ControlStyle = MPMovieControlStyleDefault;
    int m_ScalingMode = MPMovieScalingModeAspectFit;
    bool m_ShouldAutoplay = true;
    bool m_Preparing = false;
    bool m_PlayWhenLoaded = false;
    bool m_Stopped = false;
};
} // namespace mediaplayer
