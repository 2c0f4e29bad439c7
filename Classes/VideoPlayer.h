#pragma once
// The shell's movie player: loads a movie from a URL, tells its delegate
// when it is ready, failed or finished, and plays into a view or into
// textures that follow the player's time. Main thread only: loading
// completes on the main queue, observations and notifications arrive there.

#include "Classes/CVTextureCache.h"
#include "Platform/AVFoundation/AVAssetReader.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/UIKit/UIView.h"

#include <cstdint>
#include <memory>
#include <string>

// Sent without checking that the delegate answers them.
class VideoPlayerDelegate
{
public:
    virtual ~VideoPlayerDelegate() = default;
    virtual void onPlayerReady() = 0;
    virtual void onPlayerDidFinishPlayingVideo() = 0;
    // Null for errors given as text.
    virtual void onPlayerError(const avfoundation::AVErrorRef& error) = 0;
};

// A view whose layer shows a player; its player is dropped with it.
class VideoPlayerView : public uikit::UIView
{
public:
    explicit VideoPlayerView(const uikit::CGRect& frame = uikit::CGRect()) : uikit::UIView(frame) {}
    ~VideoPlayerView() override { setPlayer(nullptr); }
    const avfoundation::AVPlayerLayer& layer() const { return m_Layer; }
    const std::shared_ptr<avfoundation::AVPlayer>& player() const { return m_Layer.player(); }
    void setPlayer(const std::shared_ptr<avfoundation::AVPlayer>& player) { m_Layer.setPlayer(player); }

private:
    avfoundation::AVPlayerLayer m_Layer;
};

// Set by any player when the audio route changes; never cleared.
extern bool AudioRouteWasChanged;

class VideoPlayer
{
public:
    VideoPlayer();
    // Stops observing what it observes: the objects may outlive it.
    ~VideoPlayer();
    VideoPlayer(const VideoPlayer&) = delete;
    VideoPlayer& operator=(const VideoPlayer&) = delete;

    std::shared_ptr<VideoPlayerDelegate> delegate;

    static bool CanPlayToTexture(const std::string& url);
    static bool CheckScalingModeAspectFill(uikit::CGSize videoSize, uikit::CGSize screenSize);

    bool loadVideo(const std::string& url);
    bool readyToPlay() const { return m_PlayerReady; }
    uikit::CGSize videoSize() const { return m_VideoSize; }
    avfoundation::CMTime duration() const { return m_Duration; }
    float durationSeconds() const;

    bool playToView(VideoPlayerView* view);
    bool playToTexture();
    bool playVideoPlayer();

    bool isPlaying() const;
    void pause();
    void resume();
    void rewind();
    void seekTo(float seconds);
    void seekToTimestamp(const avfoundation::CMTime& time);

    // Once per rendered frame: the texture of the first sample after the
    // player's time, the last one while that is unchanged, 0 without one.
    uintptr_t curFrameTexture();
    bool setAudioVolume(float volume);

    void unloadPlayer();
    const std::shared_ptr<avfoundation::AVPlayer>& player() const { return m_Player; }
    // What the last texture was made from (its pixel buffer stays here).
    const CMVideoSampling& videoSampling() const { return m_VideoSampling; }

private:
    void prepareAsset(const std::shared_ptr<avfoundation::AVURLAsset>& asset, const std::vector<std::string>& keys);
    void observeValue(const void* object, const avfoundation::KeyValueChange& change, void* context);
    void reportError(const avfoundation::AVErrorRef& error, const char* category);
    void reportErrorWithString(const char* text, const char* category);
    template<typename Prepare>
    bool playWithPrepareBlock(Prepare prepare);
    bool prepareReader();
    void playerItemDidReachEnd();
    void audioRouteChanged();
    void cleanupCVTextureCache();
    void cleanupAssetReader();
    void cleanupPlayer();

    std::shared_ptr<avfoundation::AVPlayerItem> m_PlayerItem;
    std::shared_ptr<avfoundation::AVPlayer> m_Player;
    std::shared_ptr<avfoundation::AVAssetReader> m_Reader;
    std::shared_ptr<avfoundation::AVAssetReaderTrackOutput> m_VideoOut;
    avfoundation::CMSampleBufferRef m_CMSampleBuffer = nullptr;
    CMVideoSampling m_VideoSampling = {};
    avfoundation::CMTime m_Duration;
    avfoundation::CMTime m_CurTime;
    avfoundation::CMTime m_CurFrameTimestamp;
    avfoundation::CMTime m_LastFrameTimestamp;
    uikit::CGSize m_VideoSize;
    bool m_PlayerReady = false;
    bool m_AssetReady = false;
    bool m_ItemReady = false;
    // Completions still queued for this player find it gone.
    std::shared_ptr<VideoPlayer*> m_Alive;
};
