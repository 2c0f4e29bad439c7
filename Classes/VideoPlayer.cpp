#include "Classes/VideoPlayer.h"

#include "Platform/AVFoundation/AVAudioSession.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UIKit/RunLoop.h"
#include "Runtime/Logging/LogAssert.h"

#include <cmath>

using namespace avfoundation;

bool AudioRouteWasChanged = false;

namespace
{
void* const kStatusContext = reinterpret_cast<void*>(1);
void* const kCurrentItemContext = reinterpret_cast<void*>(2);
const int kObservingOptions = NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial;
} // namespace

VideoPlayer::VideoPlayer()
    : m_Duration(kCMTimeZero), m_CurTime(kCMTimeZero), m_CurFrameTimestamp(kCMTimeZero), m_LastFrameTimestamp(kCMTimeZero),
      m_Alive(std::make_shared<VideoPlayer*>(this))
{
}

VideoPlayer::~VideoPlayer()
{
    *m_Alive = nullptr;
    unloadPlayer();
}

bool VideoPlayer::CanPlayToTexture(const std::string& url) { return url.compare(0, 7, "file://") == 0; }

bool VideoPlayer::CheckScalingModeAspectFill(uikit::CGSize videoSize, uikit::CGSize screenSize)
{
    const float vw = static_cast<float>(videoSize.width), vh = static_cast<float>(videoSize.height);
    const float sw = static_cast<float>(screenSize.width), sh = static_cast<float>(screenSize.height);
    const float r = (vw / vh) / (sw / sh);
    return std::ceil(vw * r) == vw && std::ceil(vh * r) == vh;
}

float VideoPlayer::durationSeconds() const
{
    return CMTIME_IS_VALID(m_Duration) ? static_cast<float>(CMTimeGetSeconds(m_Duration)) : 0.0f;
}

bool VideoPlayer::loadVideo(const std::string& url)
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(url);
    if (!asset)
        return false;
    const std::vector<std::string> keys = {"tracks", "playable"};
    std::weak_ptr<VideoPlayer*> alive = m_Alive;
    asset->loadValuesAsynchronouslyForKeys(keys, [alive, asset, keys] {
        uikit::RunLoop::Main().PostMainQueue([alive, asset, keys] {
            std::shared_ptr<VideoPlayer*> self = alive.lock();
            if (self && *self)
                (*self)->prepareAsset(asset, keys);
        });
    });
    return true;
}

void VideoPlayer::prepareAsset(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys)
{
    for (const std::string& key : keys)
    {
        AVErrorRef error;
        if (asset->statusOfValueForKey(key, &error) == AVKeyValueStatusFailed)
        {
            reportError(error, "prepareAsset");
            return;
        }
    }
    if (!asset->isPlayable())
    {
        reportErrorWithString("Item cannot be played", "prepareAsset");
        return;
    }
    if (m_PlayerItem)
    {
        m_PlayerItem->removeObserver(this, "status");
        foundation::NotificationCenter::Default().RemoveObserver(this, AVPlayerItemDidPlayToEndTimeNotification);
        m_PlayerItem.reset();
    }
    m_PlayerItem = AVPlayerItem::playerItemWithAsset(asset);
    m_PlayerItem->addObserver(this, "status", kObservingOptions, kStatusContext,
                              [this](const std::string&, const void* object, const KeyValueChange& change, void* context) {
                                  observeValue(object, change, context);
                              });
    foundation::NotificationCenter::Default().AddObserver(this, AVPlayerItemDidPlayToEndTimeNotification, m_PlayerItem.get(),
                                                          [this](const foundation::Notification&) { playerItemDidReachEnd(); });
    if (!m_Player)
    {
        m_Player = AVPlayer::playerWithPlayerItem(m_PlayerItem);
        m_Player->addObserver(this, "currentItem", kObservingOptions, kCurrentItemContext,
                              [this](const std::string&, const void* object, const KeyValueChange& change, void* context) {
                                  observeValue(object, change, context);
                              });
        m_Player->setAllowsExternalPlayback(false);
        AVAudioSession::sharedInstance().setActive(true, nullptr);
        foundation::NotificationCenter::Default().AddObserver(this, AVAudioSessionRouteChangeNotification, nullptr,
                                                              [this](const foundation::Notification&) { audioRouteChanged(); });
    }
    if (m_Player->currentItem() == m_PlayerItem)
        m_Player->seekToTime(kCMTimeZero);
    else
        m_Player->replaceCurrentItemWithPlayerItem(m_PlayerItem);
}

void VideoPlayer::observeValue(const void*, const KeyValueChange& change, void* context)
{
    if (context == kCurrentItemContext)
    {
        if (!change.isNull)
        {
            m_ItemReady = true;
            if (m_AssetReady)
            {
                m_PlayerReady = true;
                if (delegate)
                    delegate->onPlayerReady();
            }
        }
    }
    else if (context == kStatusContext)
    {
        if (change.integerValue == AVPlayerItemStatusReadyToPlay)
        {
            const std::vector<AVAssetTrack> video = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeVideo);
            if (!video.empty())
                m_VideoSize = uikit::CGSize{video[0].naturalSize.width, video[0].naturalSize.height};
            m_Duration = m_PlayerItem->duration();
            m_AssetReady = true;
            if (m_ItemReady)
            {
                m_PlayerReady = true;
                if (delegate)
                    delegate->onPlayerReady();
            }
        }
        else if (change.integerValue == AVPlayerItemStatusFailed)
            reportError(m_PlayerItem->error(), "prepareAsset");
    }
}

void VideoPlayer::reportError(const AVErrorRef& error, const char* category)
{
    printf_console("[%s]Error: %s\n", category, error ? error->localizedDescription.c_str() : "");
    if (error && !error->localizedFailureReason.empty())
        printf_console("%s\n", error->localizedFailureReason.c_str());
    if (delegate)
        delegate->onPlayerError(error);
}

void VideoPlayer::reportErrorWithString(const char* text, const char* category)
{
    printf_console("[%s]Error: %s\n", category, text);
    if (delegate)
        delegate->onPlayerError(nullptr);
}

template<typename Prepare>
bool VideoPlayer::playWithPrepareBlock(Prepare prepare)
{
    if (!m_PlayerReady || !prepare())
        return false;
    m_LastFrameTimestamp = m_CurFrameTimestamp = kCMTimeZero;
    m_Player->play();
    return true;
}

bool VideoPlayer::playToView(VideoPlayerView* view)
{
    // Without a view the movie still plays, only unseen.
    return playWithPrepareBlock([this, view] {
        if (view)
            view->setPlayer(m_Player);
        return true;
    });
}

bool VideoPlayer::playToTexture()
{
    return playWithPrepareBlock([this] { return prepareReader(); });
}

bool VideoPlayer::playVideoPlayer()
{
    return playWithPrepareBlock([] { return true; });
}

bool VideoPlayer::isPlaying() const { return m_PlayerReady && m_Player->rate() != 0.0f; }

void VideoPlayer::pause()
{
    if (m_PlayerReady && m_Player->rate() != 0.0f)
        m_Player->pause();
}

void VideoPlayer::resume()
{
    if (m_PlayerReady && m_Player->rate() == 0.0f)
        m_Player->play();
}

void VideoPlayer::rewind() { seekToTimestamp(kCMTimeZero); }

void VideoPlayer::seekTo(float seconds) { seekToTimestamp(CMTimeMakeWithSeconds(seconds, 1)); }

void VideoPlayer::seekToTimestamp(const CMTime& time)
{
    if (m_Player)
        m_Player->seekToTime(time);
    m_LastFrameTimestamp = m_CurFrameTimestamp = time;
}

bool VideoPlayer::prepareReader()
{
    if (!m_PlayerReady)
        return false;
    cleanupAssetReader();
    std::shared_ptr<AVURLAsset> asset = std::dynamic_pointer_cast<AVURLAsset>(m_PlayerItem->asset());
    if (!asset || !asset->isFileURL())
    {
        reportErrorWithString("non-file url. no video to texture.", "prepareReader");
        return false;
    }
    AVErrorRef error;
    m_Reader = AVAssetReader::assetReaderWithAsset(asset, &error);
    if (error)
        reportError(error, "prepareReader");
    m_Reader->setTimeRange(CMTimeRange{kCMTimeZero, m_Duration});
    const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
    if (!video.empty())
    {
        m_VideoOut = AVAssetReaderTrackOutput::assetReaderTrackOutputWithTrack(video[0], kCVPixelFormatType_32BGRA);
        m_VideoOut->setAlwaysCopiesSampleData(false);
    }
    if (!m_Reader->canAddOutput(m_VideoOut))
    {
        reportErrorWithString("canAddOutput returned false", "prepareReader");
        return false;
    }
    m_Reader->addOutput(m_VideoOut);
    if (!m_Reader->startReading())
    {
        reportError(m_Reader->error(), "prepareReader");
        return false;
    }
    cleanupCVTextureCache();
    CMVideoSampling_Initialize(&m_VideoSampling);
    return true;
}

uintptr_t VideoPlayer::curFrameTexture()
{
    if (!m_Reader)
        return 0;
    const uintptr_t last = CMVideoSampling_LastSampledTexture(&m_VideoSampling);
    const CMTime now = m_Player ? m_Player->currentTime() : kCMTimeZero;
    // Playback resumes after an audio route change.
    if (AudioRouteWasChanged && m_Player && m_Player->rate() == 0.0f)
        m_Player->setRate(1.0f);
    if (CMTimeCompare(now, m_CurTime) == 0 || m_Reader->status() != AVAssetReaderStatusReading)
        return last;
    m_CurTime = now;
    while (m_Reader->status() == AVAssetReaderStatusReading)
    {
        if (CMTimeCompare(m_CurFrameTimestamp, m_CurTime) > 0)
            break;
        if (m_CMSampleBuffer)
            CFRelease(m_CMSampleBuffer);
        m_CMSampleBuffer = m_VideoOut->copyNextSampleBuffer();
        if (!m_CMSampleBuffer)
        {
            cleanupCVTextureCache();
            return 0;
        }
        m_CurFrameTimestamp = CMSampleBufferGetPresentationTimeStamp(m_CMSampleBuffer);
    }
    if (CMTimeCompare(m_LastFrameTimestamp, m_CurFrameTimestamp) >= 0)
        return last;
    m_LastFrameTimestamp = m_CurFrameTimestamp;
    size_t width = 0, height = 0;
    const uintptr_t texture = CMVideoSampling_SampleBuffer(&m_VideoSampling, m_CMSampleBuffer, &width, &height);
    m_VideoSize = uikit::CGSize{static_cast<double>(width), static_cast<double>(height)};
    return texture;
}

bool VideoPlayer::setAudioVolume(float volume)
{
    if (!m_PlayerReady)
        return false;
    AVAudioMix mix;
    for (const AVAssetTrack& track : m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio))
    {
        AVAudioMixInputParameters parameters;
        parameters.volume = volume;
        parameters.atTime = kCMTimeZero;
        parameters.trackID = track.trackID;
        mix.inputParameters.push_back(parameters);
    }
    m_PlayerItem->setAudioMix(mix);
    return true;
}

void VideoPlayer::playerItemDidReachEnd()
{
    if (delegate)
        delegate->onPlayerDidFinishPlayingVideo();
}

void VideoPlayer::audioRouteChanged() { AudioRouteWasChanged = true; }

void VideoPlayer::cleanupCVTextureCache()
{
    if (m_CMSampleBuffer)
        CFRelease(m_CMSampleBuffer);
    m_CMSampleBuffer = nullptr;
    CMVideoSampling_Uninitialize(&m_VideoSampling);
}

void VideoPlayer::cleanupAssetReader()
{
    if (m_Reader)
        m_Reader->cancelReading();
    m_Reader.reset();
    m_VideoOut.reset();
}

void VideoPlayer::cleanupPlayer()
{
    if (m_Player)
    {
        foundation::NotificationCenter::Default().RemoveObserver(this, AVAudioSessionRouteChangeNotification);
        if (m_Player->currentItem())
            m_Player->currentItem()->removeObserver(this, "status");
        m_Player->removeObserver(this, "currentItem");
        m_Player->pause();
        m_Player.reset();
    }
    if (m_PlayerItem)
    {
        foundation::NotificationCenter::Default().RemoveObserver(this, AVPlayerItemDidPlayToEndTimeNotification);
        // The item the player no longer held is still observed.
        m_PlayerItem->removeObserver(this, "status");
        m_PlayerItem.reset();
    }
}

void VideoPlayer::unloadPlayer()
{
    cleanupCVTextureCache();
    cleanupAssetReader();
    cleanupPlayer();
    m_VideoSize = uikit::CGSize{0.0, 0.0};
    m_Duration = m_CurTime = m_CurFrameTimestamp = m_LastFrameTimestamp = kCMTimeZero;
    m_PlayerReady = m_AssetReady = m_ItemReady = false;
}
