#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"

#include <algorithm>

namespace avfoundation
{
const char* const AVPlayerItemDidPlayToEndTimeNotification = "AVPlayerItemDidPlayToEndTimeNotification";
const char* const AVLayerVideoGravityResizeAspect = "AVLayerVideoGravityResizeAspect";
const char* const AVLayerVideoGravityResizeAspectFill = "AVLayerVideoGravityResizeAspectFill";
const char* const AVLayerVideoGravityResize = "AVLayerVideoGravityResize";

std::shared_ptr<AVPlayerItem> AVPlayerItem::playerItemWithAsset(const std::shared_ptr<AVURLAsset>& asset)
{
    if (!asset)
        return nullptr;
    return std::shared_ptr<AVPlayerItem>(new AVPlayerItem(asset));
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

void AVPlayerItem::Prepare()
{
    if (m_Status != AVPlayerItemStatusUnknown || m_Preparing)
        return;
    m_Preparing = true;
    std::shared_ptr<AVPlayerItem> self = shared_from_this();
    uikit::RunLoop::Main().PostMainQueue([self] {
        self->m_Preparing = false;
        AVErrorRef error;
        if (self->m_Asset->statusOfValueForKey("tracks", &error) != AVKeyValueStatusLoaded)
        {
            self->m_Error = error ? error : MakeError(-11800, "The operation could not be completed", "The asset is not loaded.");
            self->m_Status = AVPlayerItemStatusFailed;
        }
        else if (!self->m_Asset->isPlayable())
        {
            self->m_Error = MakeError(-11828, "Cannot Open", "This media format is not supported.");
            self->m_Status = AVPlayerItemStatusFailed;
        }
        else
        {
            self->m_Duration = self->m_Asset->duration();
            self->m_Status = AVPlayerItemStatusReadyToPlay;
        }
        self->didChangeValueForKey("status");
    });
}

std::shared_ptr<AVPlayer> AVPlayer::playerWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    std::shared_ptr<AVPlayer> player(new AVPlayer);
    player->m_BaseClock = player->SecondsNow();
    player->m_Item = item;
    if (item)
        item->Prepare();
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
    if (!m_Item || m_Item->status() != AVPlayerItemStatusReadyToPlay)
        return -1.0;
    return CMTimeGetSeconds(m_Item->duration());
}

CMTime AVPlayer::currentTime() const
{
    if (!m_Item)
        return kCMTimeZero;
    double seconds = m_BaseSeconds + (SecondsNow() - m_BaseClock) * m_Rate;
    const double end = ItemSeconds();
    if (end >= 0.0)
        seconds = std::min(seconds, end);
    return CMTimeMakeWithSeconds(std::max(seconds, 0.0), 1000000000);
}

void AVPlayer::Rebase(double seconds)
{
    m_BaseSeconds = seconds;
    m_BaseClock = SecondsNow();
}

void AVPlayer::setRate(float rate)
{
    Rebase(CMTimeGetSeconds(currentTime()));
    m_Rate = rate;
    ScheduleEnd();
}

void AVPlayer::seekToTime(const CMTime& time)
{
    double seconds = std::max(SecondsOr(time, 0.0), 0.0);
    const double end = ItemSeconds();
    if (end >= 0.0)
        seconds = std::min(seconds, end);
    Rebase(seconds);
    ScheduleEnd();
}

void AVPlayer::replaceCurrentItemWithPlayerItem(const std::shared_ptr<AVPlayerItem>& item)
{
    if (item == m_Item)
        return;
    m_Item = item;
    Rebase(0.0);
    if (item)
        item->Prepare();
    ScheduleEnd();
    didChangeValueForKey("currentItem");
}

// The end is checked when the clock reaches it; any change of rate, time or
// item makes a new check and voids the old one.
void AVPlayer::ScheduleEnd()
{
    const uint64_t generation = ++m_EndGeneration;
    if (!m_Item || m_Rate <= 0.0f)
        return;
    const double end = ItemSeconds();
    double delay = 0.0;
    if (end >= 0.0)
        delay = std::max((end - CMTimeGetSeconds(currentTime())) / m_Rate, 0.0);
    std::weak_ptr<AVPlayer> weak = shared_from_this();
    uikit::RunLoop::Main().PostMainQueueAfter(delay, [weak, generation] {
        std::shared_ptr<AVPlayer> self = weak.lock();
        if (!self || self->m_EndGeneration != generation || !self->m_Item)
            return;
        const double end = self->ItemSeconds();
        if (end < 0.0)
        {
            // Not ready yet: look again on the next turn; a failed item never ends.
            if (self->m_Item->status() == AVPlayerItemStatusUnknown)
                self->ScheduleEnd();
            return;
        }
        if (CMTimeGetSeconds(self->currentTime()) < end - 1e-9)
        {
            self->ScheduleEnd();
            return;
        }
        std::shared_ptr<AVPlayerItem> item = self->m_Item;
        self->Rebase(end);
        self->m_Rate = 0.0f;
        ++self->m_EndGeneration;
        foundation::NotificationCenter::Default().Post(AVPlayerItemDidPlayToEndTimeNotification, item.get());
    });
}
} // namespace avfoundation
