/*
 * Plays an item by arithmetic on the main run loop's clock: the current time is a base position
 * plus the clock time since then multiplied by the rate. A change of rate, time or item sets a new
 * base, schedules a new end check and tells the audio side, in that order. The player shares
 * ownership of its item, while the item points back with a raw pointer that is cleared when they
 * part. Items become ready or failed in a posted main-queue task, and work posted by the player
 * carries a generation number so that outdated tasks do nothing.
 */
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVComposition.h"
#include "Platform/AVFoundation/AVPlayerItemVideoOutput.h"
#include "Platform/AVFoundation/PlayerAudio.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace avfoundation
{
const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const AVPlayerItemPlaybackStalledNotification = "AVPlayerItemPlaybackStalledNotification";
const char* const AVAudioTimePitchAlgorithmLowQualityZeroLatency = "LowQualityZeroLatency";
const char* const AVAudioTimePitchAlgorithmTimeDomain = "TimeDomain";
const char* const AVAudioTimePitchAlgorithmSpectral = "Spectral";
const char* const AVAudioTimePitchAlgorithmVarispeed = "Varispeed";
const char* const AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

namespace
{
// How often a playing player tells its audio thread where it stands.
const double kAudioTickSeconds = 0.01;
// Zero means AudioChanged does not wait for the audio thread.
double s_AudioProcessingLead = 0.0;
} // namespace

// Negative, NaN and infinite leads all become zero, which turns the waiting off.
void SetAudioProcessingLead(double seconds) { s_AudioProcessingLead = std::isfinite(seconds) ? std::max(seconds, 0.0) : 0.0; }

// Shared with the readers of the item's media, which may run on other threads.
struct ItemStallState
{
    std::atomic<bool> stalled{false};
    // Weak, so a reader still holding this state does not keep the item alive.
    std::weak_ptr<AVPlayerItem> item;
};

AVAudioMixInputParameters AVAudioMixInputParameters::audioMixInputParametersWithTrack(const AVAssetTrack& track)
{
    AVAudioMixInputParameters parameters;
    parameters.trackID = track.trackID;
    return parameters;
}

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(const std::shared_ptr<AVAsset>& asset)
{
    if (!asset)
        return nullptr;
    std::shared_ptr<AVPlayerItem> item(new AVPlayerItem(asset));
    item->m_TimePitchAlgorithm = AVAudioTimePitchAlgorithmLowQualityZeroLatency;
    item->m_Stall = std::make_shared<ItemStallState>();
    // Set here because the constructor runs before a shared_ptr owns the item, when no weak
    // reference can be made.
    item->m_Stall->item = item;
    return item;
}

AVPlayerItem::~AVPlayerItem()
{
    // Outputs are shared and may outlive the item, so each must drop its pointer to it.
    for (const std::shared_ptr<AVPlayerItemVideoOutput>& output : m_Outputs)
        output->Attach(nullptr);
    // Balances the retains taken by setAudioMix for the mix still in place.
    for (const AVAudioMixInputParameters& parameters : m_AudioMix.inputParameters)
        if (parameters.audioTapProcessor)
            CFRelease(parameters.audioTapProcessor);
}

CMTime AVPlayerItem::duration() const { return m_Status == AVPlayerItemStatusReadyToPlay ? m_Asset->duration() : kCMTimeInvalid; }

// An item without a player answers with the position it was left at, by
// replaceCurrentItemWithPlayerItem or by stepping.
CMTime AVPlayerItem::currentTime() const { return m_Player ? m_Player->currentTime() : m_StoodAt; }

void AVPlayerItem::setAudioMix(const AVAudioMix& mix)
{
    // The new taps are retained before the old ones are released, so a tap present in both mixes
    // never loses its last reference in between. The old ones are released only after the player
    // has been told of the new mix.
    for (const AVAudioMixInputParameters& parameters : mix.inputParameters)
        if (parameters.audioTapProcessor)
            CFRetain(parameters.audioTapProcessor);
    AVAudioMix old = m_AudioMix;
    m_AudioMix = mix;
    m_HasAudioMix = true;
    if (m_Player)
        m_Player->AudioChanged(false);
    for (const AVAudioMixInputParameters& parameters : old.inputParameters)
        if (parameters.audioTapProcessor)
            CFRelease(parameters.audioTapProcessor);
}

void AVPlayerItem::setAudioTimePitchAlgorithm(const std::string& algorithm)
{
    m_TimePitchAlgorithm = algorithm;
    if (m_Player)
        m_Player->AudioChanged(true);
}

void AVPlayerItem::addOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    // A repeated output is ignored, so it is listed and attached once.
    if (!output || std::find(m_Outputs.begin(), m_Outputs.end(), output) != m_Outputs.end())
        return;
    m_Outputs.push_back(output);
    output->Attach(this);
}

void AVPlayerItem::removeOutput(const std::shared_ptr<AVPlayerItemVideoOutput>& output)
{
    auto it = std::find(m_Outputs.begin(), m_Outputs.end(), output);
    if (it == m_Outputs.end())
        return;
    output->Attach(nullptr);
    m_Outputs.erase(it);
}

// The length of one video frame in item seconds, taken from the first enabled video track with a
// known frame rate; zero when there is none or the item is not ready, which also disables
// stepping.
double AVPlayerItem::FrameDuration() const
{
    if (m_Status != AVPlayerItemStatusReadyToPlay)
        return 0.0;
    for (const std::shared_ptr<AVPlayerItemTrack>& track : m_Tracks)
        if (track->isEnabled() && track->assetTrack().mediaType == AVMediaTypeVideo && track->assetTrack().nominalFrameRate > 0.0f)
        {
            SourcePosition position;
            // In a composition the rate comes from the segment at the current time. A 30 fps track
            // played at rate 2 passes 60 frames per item second, so a frame lasts 1/60 s.
            const double rate = MapToSource(*m_Asset, SecondsOr(currentTime(), 0.0), &position) ? position.rate : 1.0;
            return 1.0 / (track->assetTrack().nominalFrameRate * (rate > 0.0 ? rate : 1.0));
        }
    return 0.0;
}

bool AVPlayerItem::canStepForward() const
{
    return FrameDuration() > 0.0 && SecondsOr(currentTime(), 0.0) < SecondsOr(duration(), 0.0) - 1e-9;
}

bool AVPlayerItem::canStepBackward() const { return FrameDuration() > 0.0 && SecondsOr(currentTime(), 0.0) > 1e-9; }

void AVPlayerItem::stepByCount(int count)
{
    const double frame = FrameDuration();
    if (frame <= 0.0 || count == 0)
        return;
    const double now = SecondsOr(currentTime(), 0.0);
    // The small addition keeps a time on a frame boundary from rounding down to the frame before.
    // At 0.1 s with 1/30 s frames the quotient may come out just under 3; a step of 1 must still
    // lead to frame 4, not back to 3.
    const double index = std::floor(now / frame + 1e-6) + count;
    const double target = std::clamp(index * frame, 0.0, SecondsOr(duration(), 0.0));
    const CMTime time = CMTimeMakeWithSeconds(target, 1000000000);
    if (m_Player)
    {
        // Stepping pauses a playing player first, otherwise the time would run on from the target.
        if (m_Player->rate() != 0.0f)
            m_Player->setRate(0.0f);
        m_Player->seekToTime(time);
    }
    else
        m_StoodAt = time;
}

namespace
{
// May be called from any thread: it touches only the atomic flag and posts the notification to the
// main queue.
void NoteRead(const std::shared_ptr<ItemStallState>& stall, bool failed)
{
    if (!failed)
    {
        stall->stalled.store(false);
        return;
    }
    // Only the first failure of a run posts; a success ends the run. Failure, failure, success,
    // failure therefore gives two notifications.
    if (stall->stalled.exchange(true))
        return;
    uikit::RunLoop::Main().PostMainQueue([stall] {
        if (std::shared_ptr<AVPlayerItem> item = stall->item.lock())
            foundation::NotificationCenter::Default().Post(AVPlayerItemPlaybackStalledNotification, item.get());
    });
}
} // namespace

void AVPlayerItem::NoteReadFailure() { NoteRead(m_Stall, true); }

void AVPlayerItem::NoteReadSuccess() { NoteRead(m_Stall, false); }

std::function<void(bool failed)> AVPlayerItem::ReadReporter() const
{
    // The reporter captures the shared state and not the item, so a reader may keep calling it
    // after the item is gone; a notification is then dropped.
    std::shared_ptr<ItemStallState> stall = m_Stall;
    return [stall](bool failed) { NoteRead(stall, failed); };
}

KeyValueChange AVPlayerItem::valueForKeyPath(const std::string& keyPath) const
{
    KeyValueChange change;
    if (keyPath == "status")
        change.integerValue = m_Status;
    else
        change.isNull = true;
    return change;
}

namespace
{
// Whether the asset can play; the error when not.
bool AssetReady(const AVAsset& asset, AVErrorRef* error)
{
    // The error pointer must not be null, as it is read and written here.
    if (const AVURLAsset* url = dynamic_cast<const AVURLAsset*>(&asset))
    {
        if (url->statusOfValueForKey("tracks", error) != AVKeyValueStatusLoaded)
        {
            // A key that is merely not loaded may come without an error, so one is supplied; an
            // error the asset gave is kept.
            if (!*error)
                *error = MakeError(-11800, "The operation could not be completed", "The asset is not loaded.");
            return false;
        }
    }
    else if (const AVMutableComposition* composition = dynamic_cast<const AVMutableComposition*>(&asset))
    {
        for (const AVMutableComposition::Segment& segment : composition->segments())
            if (!segment.source || segment.source->statusOfValueForKey("tracks", error) != AVKeyValueStatusLoaded)
            {
                if (!*error)
                    *error = MakeError(-11800, "The operation could not be completed", "The asset is not loaded.");
                return false;
            }
    }
    // An empty composition passes the loop above and is refused here.
    if (!asset.isPlayable())
    {
        *error = MakeError(-11828, "Cannot Open", "This media format is not supported.");
        return false;
    }
    return true;
}
} // namespace

void AVPlayerItem::Prepare()
{
    // Runs once per item: a ready or failed item is not prepared again, nor is one whose task is
    // still waiting.
    if (m_Status != AVPlayerItemStatusUnknown || m_Preparing)
        return;
    m_Preparing = true;
    // The strong reference keeps the item alive until the task has run.
    std::shared_ptr<AVPlayerItem> self = shared_from_this();
    uikit::RunLoop::Main().PostMainQueue([self] {
        self->m_Preparing = false;
        AVErrorRef error;
        if (!AssetReady(*self->m_Asset, &error))
        {
            self->m_Error = error;
            self->m_Status = AVPlayerItemStatusFailed;
        }
        else
        {
            // The tracks are filled in before the status changes, so an observer that sees the
            // item ready also finds its tracks.
            for (const AVAssetTrack& track : self->m_Asset->tracks())
                self->m_Tracks.push_back(std::make_shared<AVPlayerItemTrack>(track));
            self->m_Status = AVPlayerItemStatusReadyToPlay;
        }
        self->didChangeValueForKey("status");
        // Looks up the player when the task runs, since the item may have changed hands after
        // Prepare was called.
        if (self->m_Player)
            self->m_Player->AudioChanged(true);
    });
}

AVPlayer::AVPlayer() : m_Audio(new PlayerAudio) {}

AVPlayer::~AVPlayer()
{
    // The audio side goes first, while the item is still held and linked.
    m_Audio.reset();
    // Another player may have taken the item over since; its link must stay.
    if (m_Item && m_Item->m_Player == this)
        m_Item->m_Player = nullptr;
}

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    std::shared_ptr<AVPlayer> player(new AVPlayer);
    player->m_BaseClock = player->SecondsNow();
    player->m_Item = item;
    if (item)
    {
        item->m_Player = player.get();
        item->Prepare();
    }
    return player;
}

KeyValueChange AVPlayer::valueForKeyPath(const std::string& keyPath) const
{
    KeyValueChange change;
    if (keyPath == "currentItem" && m_Item)
        change.objectValue = m_Item.get();
    else
        change.isNull = true;
    return change;
}

double AVPlayer::SecondsNow() const { return uikit::RunLoop::Main().Now(); }

double AVPlayer::ItemSeconds() const
{
    // A negative result means the end is not known yet, or there is no item. Callers test for it
    // before clipping to the end.
    if (!m_Item || m_Item->status() != AVPlayerItemStatusReadyToPlay)
        return -1.0;
    return SecondsOr(m_Item->duration(), 0.0);
}

CMTime AVPlayer::currentTime() const
{
    if (!m_Item)
        return kCMTimeZero;
    // From a base of 5 s set at clock 100, rate 2 at clock 103 gives 5 + 3 * 2 = 11 s. The result
    // is then held between zero and the item's end, when that is known.
    double seconds = m_BaseSeconds + (SecondsNow() - m_BaseClock) * m_Rate;
    const double end = ItemSeconds();
    if (end >= 0.0)
        seconds = std::min(seconds, end);
    return CMTimeMakeWithSeconds(std::max(seconds, 0.0), 1000000000);
}

// Starts counting afresh from the given position. A caller that wants to carry on from the present
// time must read currentTime() before this overwrites the base.
void AVPlayer::Rebase(double seconds)
{
    m_BaseSeconds = seconds;
    m_BaseClock = SecondsNow();
}

// The flag is true for a jump in time, a new item, a new pitch algorithm or an item whose
// preparation has finished, and false for rate and mix changes and the regular ticks.
void AVPlayer::AudioChanged(bool discontinuity)
{
    // The destructor empties m_Audio before the rest of the player goes.
    if (!m_Audio)
        return;
    const double lead = s_AudioProcessingLead;
    m_Audio->Update(m_Item, SecondsOr(currentTime(), 0.0), m_Rate, discontinuity, lead);
    // The thread only decodes and hands to the taps, which never wait on
    // this thread: the wait ends, also paused, at the end or with no tap.
    if (lead > 0.0)
        m_Audio->Wait();
}

void AVPlayer::setRate(float rate)
{
    // The time played so far is fixed at the old rate before the new one is stored. Otherwise
    // going from rate 1 to 2 after 4 s would jump to 8 s.
    Rebase(SecondsOr(currentTime(), 0.0));
    m_Rate = rate;
    ScheduleEnd();
    AudioChanged(false);
}

// Zero tolerances make the seek exact, without snapping to a sync frame. It still interrupts a
// seek whose handler is waiting.
void AVPlayer::seekToTime(const CMTime& time) { seekToTime(time, kCMTimeZero, kCMTimeZero, nullptr); }

namespace
{
// The item time of the sync frame nearest the target within the window; the
// target when none lies there.
double SnapToSyncFrame(const AVAsset& asset, double target, double before, double after)
{
    std::vector<double> candidates;
    if (const AVURLAsset* url = dynamic_cast<const AVURLAsset*>(&asset))
    {
        for (const AVAssetTrack& track : url->tracksWithMediaType(AVMediaTypeVideo))
        {
            // Only the first video track's sync frames count.
            candidates = url->syncSampleTimes(track.trackID);
            break;
        }
    }
    else if (const AVMutableComposition* composition = dynamic_cast<const AVMutableComposition*>(&asset))
    {
        for (const AVMutableComposition::Segment& s : composition->segments())
        {
            if (!s.source || s.sourceDuration <= 0.0)
                continue;
            for (const AVAssetTrack& track : s.source->tracksWithMediaType(AVMediaTypeVideo))
            {
                // Source times are carried over to the composition's timeline. For a segment [2,
                // 3) showing source [10, 12), a sync frame at 11 lands at 2.5.
                for (double sync : s.source->syncSampleTimes(track.trackID))
                    if (sync >= s.sourceStart - 1e-9 && sync < s.sourceStart + s.sourceDuration)
                        candidates.push_back(s.start + (sync - s.sourceStart) * s.duration / s.sourceDuration);
                break;
            }
        }
    }
    // For target 3 with 1 s allowed before and none after, candidates 2.2, 2.8 and 3.1 give 2.8.
    // Of two equally near, the first listed wins.
    double best = target, distance = INFINITY;
    for (double t : candidates)
        if (t >= target - before - 1e-9 && t <= target + after + 1e-9 && std::fabs(t - target) < distance)
        {
            distance = std::fabs(t - target);
            best = t;
        }
    return best;
}
} // namespace

void AVPlayer::seekToTime(const CMTime& time, const CMTime& toleranceBefore, const CMTime& toleranceAfter, SeekCompletionHandler completion)
{
    // An invalid or negative time seeks to the start.
    double seconds = std::max(SecondsOr(time, 0.0), 0.0);
    const double before = std::max(SecondsOr(toleranceBefore, 0.0), 0.0), after = std::max(SecondsOr(toleranceAfter, 0.0), 0.0);
    const double end = ItemSeconds();
    // Snapping needs a ready item. Before that the time is stored as asked, and currentTime clips
    // it once the end is known.
    if (m_Item && end >= 0.0 && (before > 0.0 || after > 0.0))
        seconds = SnapToSyncFrame(*m_Item->asset(), seconds, before, after);
    if (end >= 0.0)
        seconds = std::min(seconds, end);
    Rebase(seconds);
    ScheduleEnd();
    AudioChanged(true);
    if (m_PendingSeek)
    {
        // Posted and not called here, so the interrupted handler does not run in the middle of
        // this seek.
        SeekCompletionHandler interrupted = std::move(m_PendingSeek);
        m_PendingSeek = nullptr;
        uikit::RunLoop::Main().PostMainQueue([interrupted] { interrupted(false); });
    }
    // Voids the completion task of an earlier seek. If B follows A before the queue runs, A's
    // handler gets false, A's task sees a newer generation and returns, and B's handler gets true.
    const uint64_t generation = ++m_SeekGeneration;
    if (!completion)
        return;
    m_PendingSeek = std::move(completion);
    // Weak, so a waiting completion does not keep the player alive; if the player has gone, the
    // task does nothing.
    std::weak_ptr<AVPlayer> weak = shared_from_this();
    uikit::RunLoop::Main().PostMainQueue([weak, generation] {
        std::shared_ptr<AVPlayer> self = weak.lock();
        if (!self || self->m_SeekGeneration != generation || !self->m_PendingSeek)
            return;
        // Taken out before the call because the handler may seek again and store a new pending
        // handler.
        SeekCompletionHandler done = std::move(self->m_PendingSeek);
        self->m_PendingSeek = nullptr;
        done(true);
    });
}

void AVPlayer::replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    // Setting the same item again neither rewinds it nor notifies observers.
    if (item == m_Item)
        return;
    if (m_Item && m_Item->m_Player == this)
    {
        // Must come before m_Item and the base change, as currentTime() works from both.
        m_Item->m_StoodAt = currentTime();
        m_Item->m_Player = nullptr;
    }
    m_Item = item;
    // The new item starts at zero whatever position it was left at, and the rate is kept, so a
    // playing player plays on.
    Rebase(0.0);
    if (item)
    {
        item->m_Player = this;
        item->Prepare();
    }
    ScheduleEnd();
    AudioChanged(true);
    // Observers are told last, when item, time and audio already agree.
    didChangeValueForKey("currentItem");
}

void AVPlayer::setAudioOutputObserver(AVAudioOutputObserver observer) { m_Audio->SetObserver(std::move(observer)); }

void AVPlayer::waitForAudioProcessing()
{
    // Passes on the present time first, so the wait covers it; unlike AudioChanged, this waits
    // with a zero lead too.
    AudioChanged(false);
    m_Audio->Wait();
}

// The end is checked when the clock reaches it; any change of rate, time or
// item makes a new check and voids the old one.
void AVPlayer::ScheduleEnd()
{
    // Raised even when nothing gets scheduled, so pausing or removing the item cancels a check
    // already posted.
    const uint64_t generation = ++m_EndGeneration;
    if (!m_Item || m_Rate <= 0.0f)
        return;
    const double end = ItemSeconds();
    double delay = 0.0;
    // With 10 s left at rate 2 the end is 5 s away, but the tick limit below shortens the wait to
    // 0.01 s and the task then schedules the next one.
    if (end >= 0.0)
        delay = std::max((end - SecondsOr(currentTime(), 0.0)) / m_Rate, 0.0);
    // The audio thread hears of the time in small steps while playing.
    delay = std::min(delay, kAudioTickSeconds);
    std::weak_ptr<AVPlayer> weak = shared_from_this();
    uikit::RunLoop::Main().PostMainQueueAfter(delay, [weak, generation] {
        std::shared_ptr<AVPlayer> self = weak.lock();
        if (!self || self->m_EndGeneration != generation || !self->m_Item)
            return;
        self->AudioChanged(false);
        const double end = self->ItemSeconds();
        if (end < 0.0)
        {
            // Not ready yet: look again on the next turn; a failed item never ends.
            if (self->m_Item->status() == AVPlayerItemStatusUnknown)
                self->ScheduleEnd();
            return;
        }
        // The tolerance is one nanosecond, the step currentTime() is rounded to.
        if (SecondsOr(self->currentTime(), 0.0) < end - 1e-9)
        {
            self->ScheduleEnd();
            return;
        }
        // Holds the item through the notification, as an observer may replace it.
        std::shared_ptr<AVPlayerItem> item = self->m_Item;
        self->Rebase(end);
        // With the action None the rate stays, yet currentTime() remains clipped at the end. No
        // new check is scheduled here, so the end is reported once until the rate, time or item
        // changes.
        if (self->m_ActionAtItemEnd != AVPlayerActionAtItemEndNone)
            self->m_Rate = 0.0f;
        ++self->m_EndGeneration;
        self->AudioChanged(false);
        // Posted last, so an observer that seeks or restarts playback is not overwritten by the
        // steps above.
        foundation::NotificationCenter::Default().Post(AVPlayerItemDidPlayToEndTimeNotification, item.get());
    });
}
} // namespace avfoundation
