#pragma once
// A player of one item at a time. Its time runs on the main run loop's
// clock (the frame clock when headless, a test's virtual clock in tests),
// scaled by the rate. An item becomes ready to play on the main queue's turn
// after a player first takes it. At the end of the item the player does what
// its action at the end says (pause by default) and posts
// AVPlayerItemDidPlayToEndTimeNotification with the item as the sender.
// While it plays, its audio processing thread decodes the item's enabled
// audio tracks up to the player's time, runs them through the audio mix's
// taps and hands what is left, at the mix's volume, to the audio output
// (an observer in tests; headless has no device). Main thread only, except
// where a call says otherwise.

#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/KeyValueObserving.h"
#include "Platform/AVFoundation/MTAudioProcessingTap.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace avfoundation
{
extern const char* const AVPlayerItemDidPlayToEndTimeNotification;
// Posted on the main queue when the item's media could not be read in time
// (a read of its source failed before the end); once per stall.
extern const char* const AVPlayerItemPlaybackStalledNotification;

// How audio follows a rate other than 1: varispeed plays it faster or slower
// with its pitch; the others keep the pitch.
extern const char* const AVAudioTimePitchAlgorithmLowQualityZeroLatency;
extern const char* const AVAudioTimePitchAlgorithmTimeDomain;
extern const char* const AVAudioTimePitchAlgorithmSpectral;
extern const char* const AVAudioTimePitchAlgorithmVarispeed;

class AVPlayer;
class AVPlayerItemVideoOutput;

enum AVPlayerItemStatus
{
    AVPlayerItemStatusUnknown = 0,
    AVPlayerItemStatusReadyToPlay = 1,
    AVPlayerItemStatusFailed = 2,
};

enum AVPlayerActionAtItemEnd
{
    AVPlayerActionAtItemEndAdvance = 0,
    AVPlayerActionAtItemEndPause = 1,
    AVPlayerActionAtItemEndNone = 2,
};

// One track's part of an audio mix. A mix holds a reference to its taps.
struct AVAudioMixInputParameters
{
    int trackID = 0;
    float volume = 1.0f;
    CMTime atTime = kCMTimeZero;
    MTAudioProcessingTapRef audioTapProcessor = nullptr;

    static AVAudioMixInputParameters audioMixInputParametersWithTrack(const AVAssetTrack& track);
    void setVolume(float value, const CMTime& time)
    {
        volume = value;
        atTime = time;
    }
};

struct AVAudioMix
{
    std::vector<AVAudioMixInputParameters> inputParameters;
};

// A track of an item as it plays: the asset's track and whether it plays.
class AVPlayerItemTrack
{
public:
    explicit AVPlayerItemTrack(const AVAssetTrack& track) : m_AssetTrack(track) {}
    const AVAssetTrack& assetTrack() const { return m_AssetTrack; }
    bool isEnabled() const { return m_Enabled; }
    void setEnabled(bool enabled) { m_Enabled = enabled; }

private:
    AVAssetTrack m_AssetTrack;
    bool m_Enabled = true;
};

class AVPlayerItem : public KeyValueObservable, public std::enable_shared_from_this<AVPlayerItem>
{
public:
    static std::shared_ptr<AVPlayerItem> playerItemWithAsset(const std::shared_ptr<AVAsset>& asset);
    virtual ~AVPlayerItem();

    const std::shared_ptr<AVAsset>& asset() const { return m_Asset; }
    // "status" is observable.
    AVPlayerItemStatus status() const { return m_Status; }
    AVErrorRef error() const { return m_Error; }
    // The asset's duration once ready (a composition's follows its edits);
    // invalid before.
    CMTime duration() const;
    // Its player's time while a player holds it; else where it stood.
    CMTime currentTime() const;

    // The taps of the new mix are retained, those of the old one released.
    void setAudioMix(const AVAudioMix& mix);
    const AVAudioMix* audioMix() const { return m_HasAudioMix ? &m_AudioMix : nullptr; }
    void setAudioTimePitchAlgorithm(const std::string& algorithm);
    const std::string& audioTimePitchAlgorithm() const { return m_TimePitchAlgorithm; }

    // One per asset track, all enabled, once ready; empty before.
    const std::vector<std::shared_ptr<AVPlayerItemTrack>>& tracks() const { return m_Tracks; }

    void addOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output);
    void removeOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output);
    const std::vector<std::shared_ptr<AVPlayerItemVideoOutput>>& outputs() const { return m_Outputs; }

    // Stepping moves by whole frames of the first enabled video track.
    bool canStepForward() const;
    bool canStepBackward() const;
    void stepByCount(int count);

    // The source read failed while playing: post the stall notice once until
    // a read succeeds again.
    void NoteReadFailure();
    void NoteReadSuccess();
    // The same for readers on other threads, which may outlive the item:
    // called with true for a failed read, false for a good one.
    std::function<void(bool failed)> ReadReporter() const;

private:
    friend class AVPlayer;
    explicit AVPlayerItem(const std::shared_ptr<AVAsset>& asset) : m_Asset(asset) {}
    KeyValueChange valueForKeyPath(const std::string& keyPath) const override;
    void Prepare();
    double FrameDuration() const;

    std::shared_ptr<AVAsset> m_Asset;
    AVPlayerItemStatus m_Status = AVPlayerItemStatusUnknown;
    bool m_Preparing = false;
    AVErrorRef m_Error;
    AVAudioMix m_AudioMix;
    bool m_HasAudioMix = false;
    std::string m_TimePitchAlgorithm;
    std::vector<std::shared_ptr<AVPlayerItemTrack>> m_Tracks;
    std::vector<std::shared_ptr<AVPlayerItemVideoOutput>> m_Outputs;
    AVPlayer* m_Player = nullptr;
    CMTime m_StoodAt = kCMTimeZero;
    std::shared_ptr<struct ItemStallState> m_Stall;
};

class PlayerAudio;

// For runs on a frame clock (headless), where the audio mix renders every
// block the clock has reached the start of: each change of a player and each
// of its ticks has its audio thread process the item's audio this many clock
// seconds past the player's time, and returns once it has (as a device's
// buffer has the taps run ahead of what plays). The mix then never finds a
// tap's queue short, however slow the thread. 0, the default, lets the
// thread follow the time on its own. Main thread.
void SetAudioProcessingLead(double seconds);

// What the audio output hears of one track: planar float, as processed.
typedef std::function<void(int trackID, const AudioStreamBasicDescription& format, const AudioBufferList& buffers, CMItemCount frames)>
    AVAudioOutputObserver;

class AVPlayer : public KeyValueObservable, public std::enable_shared_from_this<AVPlayer>
{
public:
    static std::shared_ptr<AVPlayer> playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item);
    virtual ~AVPlayer();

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
    // Called on the main queue: true when the seek finished, false when a
    // later seek interrupted it first.
    typedef std::function<void(bool finished)> SeekCompletionHandler;
    // The time lands on the video track's sync frame nearest the target
    // within [time - before, time + after] when one lies there, else on the
    // target; zero tolerances seek exactly.
    void seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter, SeekCompletionHandler completion);

    void setActionAtItemEnd(AVPlayerActionAtItemEnd action) { m_ActionAtItemEnd = action; }
    AVPlayerActionAtItemEnd actionAtItemEnd() const { return m_ActionAtItemEnd; }

    void setAllowsExternalPlayback(bool allows) { m_AllowsExternalPlayback = allows; }
    bool allowsExternalPlayback() const { return m_AllowsExternalPlayback; }

    // The audio output (called on the audio processing thread); null stops it.
    void setAudioOutputObserver(AVAudioOutputObserver observer);
    // Returns once the audio processing thread has processed the audio up to
    // the player's time as of this call (tests, and before a clean shutdown).
    void waitForAudioProcessing();

private:
    friend class AVPlayerItem;
    AVPlayer();
    KeyValueChange valueForKeyPath(const std::string& keyPath) const override;
    double SecondsNow() const;
    double ItemSeconds() const;
    void Rebase(double seconds);
    void ScheduleEnd();
    void AudioChanged(bool discontinuity);

    std::shared_ptr<AVPlayerItem> m_Item;
    float m_Rate = 0.0f;
    double m_BaseSeconds = 0.0;
    double m_BaseClock = 0.0;
    uint64_t m_EndGeneration = 0;
    uint64_t m_SeekGeneration = 0;
    SeekCompletionHandler m_PendingSeek;
    AVPlayerActionAtItemEnd m_ActionAtItemEnd = AVPlayerActionAtItemEndPause;
    bool m_AllowsExternalPlayback = true;
    std::unique_ptr<PlayerAudio> m_Audio;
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
