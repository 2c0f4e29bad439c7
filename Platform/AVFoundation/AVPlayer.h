#pragma once
// A player of one item at a time. Its time runs on the main run loop's
// clock (the frame clock when headless, a test's virtual clock in tests),
// scaled by the rate. An item becomes ready to play on the main queue's turn
// after a player first takes it. At the end of the item the player pauses
// and posts AVPlayerItemDidPlayToEndTimeNotification with the item as the
// sender. Main thread only.

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/KeyValueObserving.h"

#include <memory>
#include <vector>

namespace avfoundation
{
extern const char* const AVPlayerItemDidPlayToEndTimeNotification;

enum AVPlayerItemStatus
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

struct AVAudioMixInputParameters
{
    int trackID = 0;
    float volume = 1.0f;
    CMTime atTime = kCMTimeZero;
};

struct AVAudioMix
{
    std::vector<AVAudioMixInputParameters> inputParameters;
};

class AVPlayerItem : public KeyValueObservable, public std::enable_shared_from_this<AVPlayerItem>
{
public:
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset);
    virtual ~AVPlayerItem() = default;

    const std::shared_ptr<AVURLAsset>& asset() const { return m_Asset; }
    // "status" is observable.
    AVPlayerItemStatus status() const { return m_Status; }
    AVErrorRef error() const { return m_Error; }
    // Invalid until ready.
    CMTime duration() const { return m_Duration; }
    void setAudioMix(const AVAudioMix& mix) { m_AudioMix = mix; m_HasAudioMix = true; }
    const AVAudioMix* audioMix() const { return m_HasAudioMix ? &m_AudioMix : nullptr; }

private:
    friend class AVPlayer;
    explicit AVPlayerItem(const std::shared_ptr<AVURLAsset>& asset) : m_Asset(asset) {}
    KeyValueChange valueForKeyPath(const std::string& keyPath) const override;
    void Prepare();

    std::shared_ptr<AVURLAsset> m_Asset;
    AVPlayerItemStatus m_Status = AVPlayerItemStatusUnknown;
    bool m_Preparing = false;
    AVErrorRef m_Error;
    CMTime m_Duration = kCMTimeInvalid;
    AVAudioMix m_AudioMix;
    bool m_HasAudioMix = false;
};

class AVPlayer : public KeyValueObservable, public std::enable_shared_from_this<AVPlayer>
{
public:
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    virtual ~AVPlayer() = default;

    // "currentItem" is observable; null is NSNull.
    const std::shared_ptr<AVPlayerItem>& currentItem() const { return m_Item; }
    void replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);

    void play() { setRate(1.0f); }
    void pause() { setRate(0.0f); }
    float rate() const { return m_Rate; }
    void setRate(float rate);
    // Within the item's duration once it is ready; zero without an item.
    CMTime currentTime() const;
    // Exact: the time becomes the target, clamped to the item.
    void seekToTime(const CMTime& time);

    void setAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }
    bool allowsExternalPlayback() const { return m_AllowsExternalPlayback; }

private:
    AVPlayer() = default;
    KeyValueChange valueForKeyPath(const std::string& keyPath) const override;
    double SecondsNow() const;
    double ItemSeconds() const;
    void Rebase(double seconds);
    void ScheduleEnd();

    std::shared_ptr<AVPlayerItem> m_Item;
    float m_Rate = 0.0f;
    double m_BaseSeconds = 0.0;
    double m_BaseClock = 0.0;
    uint64_t m_EndGeneration = 0;
    bool m_AllowsExternalPlayback = true;
};

// How a layer fits the movie into its bounds.
extern const char* const AVLayerVideoGravityResizeAspect;
extern const char* const AVLayerVideoGravityResizeAspectFill;
extern const char* const AVLayerVideoGravityResize;

// What shows a player in a view: the layer of a player view.
class AVPlayerLayer
{
public:
    const std::shared_ptr<AVPlayer>& player() const { return m_Player; }
    void setPlayer(const std::shared_ptr<AVPlayer>& player) { m_Player = player; }

private:
    std::shared_ptr<AVPlayer> m_Player;
};
} // namespace avfoundation
