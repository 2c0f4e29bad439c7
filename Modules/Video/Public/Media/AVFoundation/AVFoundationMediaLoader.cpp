#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Modules/Video/Public/VideoBufferManager.h"
#include "Modules/Video/Public/VideoDataFileProvider.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetResourceLoader.h"
#include "Platform/AVFoundation/AVComposition.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/AVFoundation/AVPlayerItemVideoOutput.h"
#include "Platform/AVFoundation/MTAudioProcessingTap.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

#include <cmath>
#include <cstdarg>
#include <cstring>

using namespace avfoundation;

namespace
{
const char* const kCustomScheme = "vorlavideo";

// Tell the two observations apart.
int g_StatusObservationToken;
int g_PlayerItemObservationToken;
void* const g_StatusObservationContext = &g_StatusObservationToken;
void* const g_PlayerItemObservationContext = &g_PlayerItemObservationToken;

// The pitch-keeping algorithm the item runs at rates other than 1.
const char* const g_TimePitchAlgorithm = AVAudioTimePitchAlgorithmTimeDomain;

CMTimeRange WholeRange(const CMTime& duration) { return CMTimeRange{kCMTimeZero, duration}; }

// The text "%@://%@" of the scheme and path, percent-escaped as UTF-8 (the
// characters a URL keeps as they are stay).
std::string CustomSchemeURL(const core::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    const std::string text = std::string(kCustomScheme) + "://" + path.c_str();
    std::string url;
    for (unsigned char c : text)
    {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("/:-_.~!$&'()*+,;=@", c);
        if (plain && c != 0)
            url += static_cast<char>(c);
        else
        {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}
} // namespace

std::shared_ptr<AVFoundationMediaLoader> AVFoundationMediaLoader::InitWithPlayerPriv(AVFoundationVideoPlayback::PlayerPriv* owner, bool hasSplitAlpha)
{
    return std::shared_ptr<AVFoundationMediaLoader>(new AVFoundationMediaLoader(owner, hasSplitAlpha));
}

AVFoundationMediaLoader::AVFoundationMediaLoader(AVFoundationVideoPlayback::PlayerPriv* owner, bool hasSplitAlpha)
    : m_HasSplitAlpha(hasSplitAlpha), m_PlayerPriv(owner)
{
}

AVFoundationMediaLoader::~AVFoundationMediaLoader() { Close(); }

void AVFoundationMediaLoader::DispatchToMain(std::function<void()> work)
{
    std::shared_ptr<AVFoundationMediaLoader> self = shared_from_this();
    dispatch::Async(dispatch::GetMainQueue(), [self, work = std::move(work)] {
        if (!self->IsTerminated())
            work();
    });
}

// Close clears the status, so the failure is marked after it.
void AVFoundationMediaLoader::Fail()
{
    Close();
    m_Status = 2;
}

bool AVFoundationMediaLoader::OpenWithURL(const core::string& text)
{
    const AVFoundationUtilities::VideoURLText url = AVFoundationUtilities::ReadVideoURLText(text);
    if (url.replacedBackslashes)
        WarningString(Format("URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'.\n%s\n",
                             text.c_str()).c_str());
    bool opened = false;
    if (url.kind == AVFoundationUtilities::VideoURLText::kNetwork)
        opened = Open(url.text.c_str());
    else if (url.kind == AVFoundationUtilities::VideoURLText::kFile)
        opened = Open(FileURLWithPath(url.text.c_str()));
    if (!opened)
        Fail();
    return opened;
}

bool AVFoundationMediaLoader::OpenWithFile(const core::string& path, uint64_t offset, uint64_t size)
{
    if (m_DataProvider != nullptr || path.empty())
    {
        Fail();
        return false;
    }
    m_DataProvider = VORLA_NEW(VideoDataFileProvider, kMemVideo)();
    if (!m_DataProvider->Init(path, offset, size) || !Open(CustomSchemeURL(path)))
    {
        Fail();
        return false;
    }
    return true;
}

bool AVFoundationMediaLoader::Open(const std::string& url)
{
    if (m_Asset)
        return false;
    AVURLAssetOptions options;
    options.preferPreciseDurationAndTiming = true;
    std::shared_ptr<AVURLAsset> asset;
    if (dispatch::IsMainThread())
        asset = AVURLAsset::URLAssetWithURL(url, options);
    else
        dispatch::Sync(dispatch::GetMainQueue(), [&] {
            if (!IsTerminated())
                asset = AVURLAsset::URLAssetWithURL(url, options);
        });
    if (!asset)
        return false;
    m_Asset = asset;
    if (m_DataProvider)
        asset->resourceLoader().setDelegate(this, dispatch::GetGlobalQueue(dispatch::kQueuePriorityHigh));

    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_ReadChunkSize = 0;
    m_TrackWidth = 0.0;
    m_TrackHeight = 0.0;
    m_Duration = 0.0;
    m_FrameRate = 0.0;
    m_SourceHasAlpha = false;
    m_Initialized = true;

    const std::vector<std::string> keys = AVFoundationUtilities::KeysToLoad(url.c_str());
    std::weak_ptr<AVFoundationMediaLoader> weak = shared_from_this();
    asset->loadValuesAsynchronouslyForKeys(keys, [weak, asset, keys] {
        std::shared_ptr<AVFoundationMediaLoader> self = weak.lock();
        if (!self)
            return;
        self->DispatchToMain([self, asset, keys] { self->Prepare(asset, keys); });
    });
    return true;
}

void AVFoundationMediaLoader::Prepare(const std::shared_ptr<AVURLAsset>& asset, const std::vector<std::string>& keys)
{
    // A load that a reopening or Close overtook.
    if (asset != m_Asset)
        return;
    for (const std::string& key : keys)
    {
        if (asset->statusOfValueForKey(key, nullptr) == AVKeyValueStatusLoaded)
            continue;
        if (key == "tracks" && ++m_FailedLoadTracksAttempts <= 4)
        {
            const std::string url = asset->URL();
            asset->resourceLoader().setDelegate(nullptr, nullptr);
            m_Asset.reset();
            if (Open(url))
                return;
        }
        m_Status = 2;
        ReportError("Player failed to load \"%s\"", asset->URL().c_str());
        return;
    }
    m_FailedLoadTracksAttempts = 0;

    if (!asset->isPlayable())
        WarningString("Video may not be playable.");

    m_Composition = AVMutableComposition::composition();
    m_Composition->insertTimeRange(WholeRange(asset->duration()), asset, kCMTimeZero, nullptr);
    // Half speed until the tracks are read: the status observation sets it back.
    m_Composition->scaleTimeRange(WholeRange(m_Composition->duration()), DivideCMTime(asset->duration(), 2));

    m_PlayerItem = AVPlayerItem::playerItemWithAsset(m_Composition);
    if (!m_PlayerItem)
    {
        ReportError("Player failed to create playback item for [%s]", asset->URL().c_str());
        return;
    }
    m_PlayerItem->setAudioTimePitchAlgorithm(g_TimePitchAlgorithm);
    m_PlayerItem->addObserver(this, "status", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, g_StatusObservationContext,
                              [this](const std::string& keyPath, const void* object, const KeyValueChange& change, void* context) {
                                  ObserveValueForKeyPath(keyPath, object, change.integerValue, change.isNull, context);
                              });
    foundation::NotificationCenter::Default().AddObserver(this, AVPlayerItemDidPlayToEndTimeNotification, m_PlayerItem.get(),
                                                          [this](const foundation::Notification&) { PlayerReachedEnd(); });
    foundation::NotificationCenter::Default().AddObserver(this, AVPlayerItemPlaybackStalledNotification, m_PlayerItem.get(),
                                                          [this](const foundation::Notification&) { HandleStallNotification(); });

    m_Player = AVPlayer::playerWithPlayerItem(m_PlayerItem);
    if (!m_Player)
    {
        ReportError("Player failed to initialize with [%s]", asset->URL().c_str());
        return;
    }
    m_Player->addObserver(this, "currentItem", NSKeyValueObservingOptionNew | NSKeyValueObservingOptionInitial, g_PlayerItemObservationContext,
                          [this](const std::string& keyPath, const void* object, const KeyValueChange& change, void* context) {
                              ObserveValueForKeyPath(keyPath, object, change.integerValue, change.isNull, context);
                          });
    m_Player->replaceCurrentItemWithPlayerItem(m_PlayerItem);
}

void AVFoundationMediaLoader::ObserveValueForKeyPath(const std::string& keyPath, const void* object, int64_t newValue, bool newValueIsNull,
                                                     void* context)
{
    const bool wasReady = m_PlayerItemReady && m_AssetTracksReady;
    if (context == g_StatusObservationContext)
    {
        if (object == m_PlayerItem.get() && keyPath == "status" && m_PlayerItem)
        {
            if (newValue == AVPlayerItemStatusFailed)
            {
                const AVErrorRef error = m_PlayerItem->error();
                ReportError("Error decoding %s\n%s", m_Asset ? m_Asset->URL().c_str() : "", error ? error->localizedDescription.c_str() : "");
            }
            else if (newValue == AVPlayerItemStatusReadyToPlay && !m_AssetTracksReady && m_Asset)
            {
                const std::vector<AVAssetTrack> videoTracks = m_Asset->tracksWithMediaType(AVMediaTypeVideo);
                if (videoTracks.empty())
                    ReportError("No video tracks found in %s", m_Asset->URL().c_str());
                else
                {
                    const AVAssetTrack& track = videoTracks[0];
                    CGSizeF size = track.naturalSize;
                    if (!track.formatDescriptions.empty())
                        size = CMVideoFormatDescriptionGetPresentationDimensions(track.formatDescriptions[0], false, false);
                    m_TrackWidth = size.width;
                    m_TrackHeight = size.height;
                    m_TimeScale = track.naturalTimeScale;
                    m_Duration = SecondsOr(track.timeRange.duration, 0.0);
                    m_FrameRate = track.nominalFrameRate;
                    m_SourceHasAlpha = AVFoundationUtilities::VideoTrackHasAlpha(track);
                    m_ReadChunkSize = AVFoundationUtilities::ReadChunkSizeFor(track.estimatedDataRate, m_FrameRate);
                    m_AssetTracksReady = true;
                    m_CompositionRateMultiplier = 1;
                    if (m_Composition)
                        m_Composition->scaleTimeRange(WholeRange(m_Composition->duration()), DivideCMTime(track.timeRange.duration, 1));
                    m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmVarispeed);
                    m_PlayerItem->setAudioTimePitchAlgorithm(g_TimePitchAlgorithm);
                }
            }
        }
    }
    else if (context == g_PlayerItemObservationContext)
    {
        if (!newValueIsNull)
            m_PlayerItemReady = true;
    }
    if (m_PlayerItemReady && m_AssetTracksReady && !wasReady)
        DispatchToMain([this] { ConfigureOutput(); });
}

void AVFoundationMediaLoader::ConfigureOutput()
{
    if (m_VideoOutput || !m_PlayerItem)
        return;
    corevideo::CVPixelBufferAttributes attributes;
    attributes.pixelFormatType = kCVPixelFormatType_32BGRA;
    attributes.openGLESCompatibility = true;
    attributes.ioSurfaceProperties = true;
    attributes.metalCompatibility = true;
    m_VideoOutput = AVPlayerItemVideoOutput::withPixelBufferAttributes(attributes);
    if (!m_VideoOutput)
    {
        ReportError("Player failed to create video output.");
        return;
    }
    m_PlayerItem->addOutput(m_VideoOutput);
    ConfigureAudioOutput();

    bool first = true;
    for (const std::shared_ptr<AVPlayerItemTrack>& track : m_PlayerItem->tracks())
        if (track->assetTrack().mediaType == AVMediaTypeVideo)
        {
            track->setEnabled(first);
            first = false;
        }

    m_PlayerReady = true;
    if (m_ReadyCallback)
        m_ReadyCallback(m_ReadyCallbackTarget);
    if (m_ShouldStartPlaying)
        Play();
}

bool AVFoundationMediaLoader::ConfigureAudioOutput()
{
    const std::vector<AVAssetTrack> audioTracks = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio);
    if (audioTracks.empty())
        return true;
    AVFoundationVideoPlayback::PlayerPriv* owner = m_PlayerPriv.load();
    if (owner == nullptr)
        return false;
    VideoPlayback& playback = owner->GetVideoPlayback();
    m_AudioTaps.resize_initialized(audioTracks.size(), nullptr);
    AVAudioMix mix;
    bool anyDirect = false;
    for (uint32_t index = 0; index < audioTracks.size(); ++index)
    {
        const AVAssetTrack& track = audioTracks[index];
        const bool enabled = playback.IsAudioTrackEnabled(index);
        for (const std::shared_ptr<AVPlayerItemTrack>& itemTrack : m_PlayerItem->tracks())
            if (itemTrack->assetTrack().trackID == track.trackID && itemTrack->assetTrack().mediaType == AVMediaTypeAudio)
            {
                itemTrack->setEnabled(enabled);
                break;
            }
        if (!enabled)
            continue;
        if (!playback.HasAudioSource(index))
        {
            anyDirect = true;
            continue;
        }
        uint32_t channels = 0, sampleRate = 0;
        if (!track.formatDescriptions.empty())
            if (const AudioFormatListItem* format = CMAudioFormatDescriptionGetRichestDecodableFormat(track.formatDescriptions[0]))
            {
                channels = format->mASBD.mChannelsPerFrame;
                sampleRate = static_cast<uint32_t>(format->mASBD.mSampleRate);
            }
        // A refusal ends the routing early: the item keeps its default audio.
        if (!playback.SetupAudioSourceOutput(index, channels, sampleRate))
            return false;
        MTAudioProcessingTapCallbacks callbacks;
        callbacks.version = kMTAudioProcessingTapCallbacksVersion_0;
        callbacks.clientInfo = owner;
        callbacks.init = &AVFoundationVideoPlayback::PlayerPriv::InitializeAudioTap;
        callbacks.prepare = &AVFoundationVideoPlayback::PlayerPriv::PrepareAudioTap;
        callbacks.process = &AVFoundationVideoPlayback::PlayerPriv::ProcessAudioTap;
        callbacks.finalize = &AVFoundationVideoPlayback::PlayerPriv::FinalizeAudioTap;
        callbacks.unprepare = nullptr;
        MTAudioProcessingTapRef tap = nullptr;
        if (MTAudioProcessingTapCreate(nullptr, &callbacks, kMTAudioProcessingTapCreationFlag_PreEffects, &tap) != noErr || tap == nullptr)
            return false;
        m_AudioTaps[index] = tap;
        AVFoundationVideoPlayback::PlayerPriv::SetAudioTapTrackIndex(tap, static_cast<uint16_t>(index));
        AVAudioMixInputParameters parameters = AVAudioMixInputParameters::audioMixInputParametersWithTrack(track);
        parameters.audioTapProcessor = tap;
        mix.inputParameters.push_back(parameters);
    }
    if (anyDirect)
        m_DirectAudioInfos.resize_initialized(audioTracks.size(), DirectAudioInfo());
    m_PlayerItem->setAudioMix(mix);
    return true;
}

bool AVFoundationMediaLoader::IsReady() const { return m_Player && m_PlayerReady; }

bool AVFoundationMediaLoader::IsPlaying() const { return IsReady() && m_Player->rate() != 0.0f && m_ShouldStartPlaying; }

void AVFoundationMediaLoader::Play()
{
    if (IsReady())
    {
        if (m_PlaybackRate == 0.0f)
            m_PlaybackRate = 1.0f;
        SetEffectivePlayerRate(m_PlaybackRate);
    }
    m_ShouldStartPlaying = true;
}

void AVFoundationMediaLoader::Pause()
{
    if (m_Player)
        m_Player->pause();
    m_ShouldStartPlaying = false;
}

void AVFoundationMediaLoader::Stop()
{
    if (IsReady())
    {
        m_Player->pause();
        SeekTo(kCMTimeZero, true, nullptr, nullptr, kCMTimeZero, kCMTimeZero);
    }
    m_ShouldStartPlaying = false;
}

void AVFoundationMediaLoader::SeekTo(const CMTime& time) { SeekTo(time, false, nullptr, nullptr, kCMTimeZero, kCMTimeZero); }

void AVFoundationMediaLoader::SeekTo(const CMTime& time, bool doCallbacks, SeekCompletedCallback completion, void* completionTarget,
                                     const CMTime& toleranceBefore, const CMTime& toleranceAfter)
{
    if (doCallbacks)
    {
        m_SeekCompletedCallback = completion;
        m_SeekCompletedCallbackTarget = completion ? completionTarget : nullptr;
    }
    m_PendingSeekTime = time;
    if (!m_Player)
        return;
    // Before the tracks are read there is no multiplier yet: the time is the
    // item's own (0 would send the seek to the end).
    const int32_t multiplier = m_CompositionRateMultiplier != 0 ? m_CompositionRateMultiplier : 1;
    std::weak_ptr<AVFoundationMediaLoader> weak = shared_from_this();
    m_Player->seekToTime(DivideCMTime(time, multiplier), toleranceBefore, toleranceAfter, [weak, doCallbacks](bool finished) {
        std::shared_ptr<AVFoundationMediaLoader> self = weak.lock();
        if (!finished || !self)
            return;
        self->DispatchToMain([self, doCallbacks] {
            self->m_PendingSeekTime = kCMTimeInvalid;
            if (self->m_ChangingCompositionRateMultiplier)
            {
                self->m_ChangingCompositionRateMultiplier = false;
                self->SetEffectivePlayerRate(self->m_PlaybackRate);
            }
            if (doCallbacks && self->m_SeekCompletedCallback)
                self->m_SeekCompletedCallback(self->m_SeekCompletedCallbackTarget);
        });
    });
}

bool AVFoundationMediaLoader::CanStep() const { return m_PlayerItem && m_PlayerItem->canStepForward(); }

void AVFoundationMediaLoader::StepForwards()
{
    if (CanStep())
        m_PlayerItem->stepByCount(1);
}

void AVFoundationMediaLoader::SetPlaybackRate(float rate)
{
    m_PlaybackRate = rate;
    if (IsReady() && m_ShouldStartPlaying)
        SetEffectivePlayerRate(rate);
}

void AVFoundationMediaLoader::SetEffectivePlayerRate(float rate)
{
    if (!m_Player)
        return;
    if (!m_Composition)
    {
        m_Player->setRate(rate);
        return;
    }
    const int32_t current = m_CompositionRateMultiplier;
    const int32_t multiplier = AVFoundationUtilities::ChooseCompositionRateMultiplier(current, rate, m_ChangingCompositionRateMultiplier);
    const float playerRate = rate / static_cast<float>(multiplier);
    if (multiplier == current && m_Player->rate() == playerRate)
        return;

    m_Player->pause();
    if (!CMTIME_IS_VALID(m_PendingSeekTime) && m_PlayerItem)
        m_PendingSeekTime = MultiplyCMTime(m_PlayerItem->currentTime(), current);
    if (multiplier != current)
    {
        m_CompositionRateMultiplier = multiplier;
        m_ChangingCompositionRateMultiplier = true;
        if (m_Asset)
            m_Composition->scaleTimeRange(WholeRange(m_Composition->duration()), DivideCMTime(m_Asset->duration(), multiplier));
        if (m_PlayerItem)
        {
            m_PlayerItem->setAudioTimePitchAlgorithm(AVAudioTimePitchAlgorithmVarispeed);
            m_PlayerItem->setAudioTimePitchAlgorithm(g_TimePitchAlgorithm);
        }
    }
    const CMTime tolerance = CMTimeMakeWithSeconds(std::fabs(rate) * 0.5 / multiplier, GetTimeScale());
    SeekTo(m_PendingSeekTime, false, nullptr, nullptr, rate > 0.0f ? kCMTimeZero : tolerance, rate < 0.0f ? kCMTimeZero : tolerance);
    m_Player->setRate(playerRate);
}

double AVFoundationMediaLoader::GetFrameRate() const { return m_AssetTracksReady ? m_FrameRate : 0.0; }

double AVFoundationMediaLoader::GetDuration() const { return m_AssetTracksReady ? m_Duration : 0.0; }

int32_t AVFoundationMediaLoader::GetTimeScale() const { return m_AssetTracksReady ? m_TimeScale : 1000000000; }

uint32_t AVFoundationMediaLoader::GetWidth() const { return m_AssetTracksReady ? AVFoundationUtilities::ReportedWidth(m_TrackWidth, m_HasSplitAlpha) : 0; }

uint32_t AVFoundationMediaLoader::GetHeight() const { return m_AssetTracksReady ? AVFoundationUtilities::TrackDimension(m_TrackHeight) : 0; }

int32_t AVFoundationMediaLoader::GetPixelFormat() const
{
    return AVFoundationUtilities::ReportedPixelFormat(m_AssetTracksReady, m_SourceHasAlpha, m_HasSplitAlpha);
}

CMTime AVFoundationMediaLoader::GetCurrentTime() const
{
    if (!IsReady())
        return kCMTimeZero;
    if (m_ChangingCompositionRateMultiplier)
        return m_PendingSeekTime;
    return MultiplyCMTime(m_PlayerItem->currentTime(), m_CompositionRateMultiplier);
}

void AVFoundationMediaLoader::SetLoop(bool loop)
{
    if (!IsReady())
        return;
    m_Looping = loop;
    m_Player->setActionAtItemEnd(loop ? AVPlayerActionAtItemEndNone : AVPlayerActionAtItemEndPause);
}

core::string AVFoundationMediaLoader::GetAudioLanguageCode(uint32_t track) const
{
    if (!m_PlayerItem)
        return core::string();
    const std::vector<AVAssetTrack> audioTracks = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio);
    if (track >= audioTracks.size())
        return core::string();
    return core::string(audioTracks[track].languageCode.c_str());
}

uint16_t AVFoundationMediaLoader::GetNumAudioChannels(uint32_t track) const
{
    if (!m_PlayerItem)
        return 0;
    const std::vector<AVAssetTrack> audioTracks = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio);
    if (track >= audioTracks.size() || audioTracks[track].formatDescriptions.empty())
        return 0;
    const AudioFormatListItem* format = CMAudioFormatDescriptionGetRichestDecodableFormat(audioTracks[track].formatDescriptions[0]);
    return format ? static_cast<uint16_t>(format->mASBD.mChannelsPerFrame) : 0;
}

float AVFoundationMediaLoader::GetDirectAudioVolume(uint32_t track) const
{
    return track < m_DirectAudioInfos.size() ? m_DirectAudioInfos[track].volume : 0.0f;
}

bool AVFoundationMediaLoader::GetDirectAudioMute(uint32_t track) const
{
    return track < m_DirectAudioInfos.size() && m_DirectAudioInfos[track].mute != 0.0f;
}

void AVFoundationMediaLoader::SetDirectAudioVolume(float volume, uint32_t track)
{
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].volume == volume)
        return;
    m_DirectAudioInfos[track].volume = volume;
    if (m_DirectAudioInfos[track].mute == 0.0f)
        ReplaceAudioMixWithTrack(track);
}

void AVFoundationMediaLoader::SetDirectAudioMute(bool mute, uint32_t track)
{
    const float value = mute ? 1.0f : 0.0f;
    if (track >= m_DirectAudioInfos.size() || m_DirectAudioInfos[track].mute == value)
        return;
    m_DirectAudioInfos[track].mute = value;
    ReplaceAudioMixWithTrack(track);
}

// The new mix keeps every other track's parameters (taps and earlier volumes):
// a track that drops out of the mix would leave its tap and play at full volume.
void AVFoundationMediaLoader::ReplaceAudioMixWithTrack(uint32_t track)
{
    if (!m_PlayerItem)
        return;
    const std::vector<AVAssetTrack> audioTracks = m_PlayerItem->asset()->tracksWithMediaType(AVMediaTypeAudio);
    if (track >= audioTracks.size())
        return;
    const DirectAudioInfo& info = m_DirectAudioInfos[track];
    const float volume = info.mute != 0.0f ? 0.0f : info.volume;
    AVAudioMix mix;
    if (const AVAudioMix* current = m_PlayerItem->audioMix())
        mix = *current;
    bool found = false;
    for (AVAudioMixInputParameters& parameters : mix.inputParameters)
        if (parameters.trackID == audioTracks[track].trackID)
        {
            parameters.setVolume(volume, kCMTimeZero);
            found = true;
        }
    if (!found)
    {
        AVAudioMixInputParameters parameters = AVAudioMixInputParameters::audioMixInputParametersWithTrack(audioTracks[track]);
        parameters.setVolume(volume, kCMTimeZero);
        mix.inputParameters.push_back(parameters);
    }
    m_PlayerItem->setAudioMix(mix);
}

void AVFoundationMediaLoader::SetErrorCallback(ErrorCallback callback, void* target)
{
    m_ErrorCallback = callback;
    m_ErrorCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReadyCallback(ReadyCallback callback, void* target)
{
    m_ReadyCallback = callback;
    m_ReadyCallbackTarget = target;
}

void AVFoundationMediaLoader::SetReachedEndCallback(ReachedEndCallback callback, void* target)
{
    m_ReachedEndCallback = callback;
    m_ReachedEndCallbackTarget = target;
}

CVPixelBufferRef AVFoundationMediaLoader::copyPixelBufferForItemTime(CMTime* time)
{
    if (!m_VideoOutput || time == nullptr)
        return nullptr;
    *time = DivideCMTime(*time, m_CompositionRateMultiplier);
    if (!m_VideoOutput->hasNewPixelBufferForItemTime(*time))
        return nullptr;
    return m_VideoOutput->copyPixelBufferForItemTime(*time, nullptr);
}

bool AVFoundationMediaLoader::schemeSupported(const std::string& scheme) { return scheme == kCustomScheme; }

void AVFoundationMediaLoader::ReportError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const core::string message = VFormat(format, args);
    va_end(args);
    if (dispatch::IsMainThread())
    {
        if (m_ErrorCallback)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
        return;
    }
    DispatchToMain([this, message] {
        if (m_ErrorCallback)
            m_ErrorCallback(m_ErrorCallbackTarget, message);
    });
}

void AVFoundationMediaLoader::PlayerReachedEnd()
{
    if (m_ChangingCompositionRateMultiplier)
        return;
    if (m_Looping)
        SeekTo(kCMTimeZero);
    DispatchToMain([this] {
        if (m_ReachedEndCallback)
            m_ReachedEndCallback(m_ReachedEndCallbackTarget);
    });
}

void AVFoundationMediaLoader::HandleStallNotification()
{
    const CMTime now = GetCurrentTime();
    WarningString(Format("Video playback stalled at %.2fs. Forcing resume.\n\nUnable to maintain real-time playback of clip.", SecondsOr(now, 0.0)).c_str());
    SeekTo(now);
}

bool AVFoundationMediaLoader::resourceLoaderShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader&,
                                                                                    const std::shared_ptr<AVAssetResourceLoadingRequest>& loadingRequest)
{
    AVAssetResourceLoadingRequest& request = *loadingRequest;
    if (URLScheme(request.URL()) != kCustomScheme)
        return false;
    {
        SimpleLock::AutoLock lock(m_DataProviderLock);
        if (m_DataProvider == nullptr)
            return false;
        if (AVAssetResourceLoadingContentInformationRequest* information = request.contentInformationRequest())
        {
            information->contentType = "public.mpeg-4";
            information->contentLength = static_cast<int64_t>(m_DataProvider->GetSize());
            information->byteRangeAccessSupported = true;
        }
    }
    AVAssetResourceLoadingDataRequest* data = request.dataRequest();
    if (data == nullptr)
        return true;

    uint64_t remaining = static_cast<uint64_t>(data->requestedLength());
    uint64_t offset = static_cast<uint64_t>(data->requestedOffset());
    const uint64_t readChunkSize = m_ReadChunkSize.load();
    const uint64_t chunkSize = readChunkSize != 0 ? readChunkSize : AVFoundationUtilities::kDefaultReadChunkSize;
    const uint64_t limit = readChunkSize != 0 ? readChunkSize * 8 : AVFoundationUtilities::kDefaultReadLimit;
    uint64_t delivered = 0;
    while (remaining > 0)
    {
        const uint32_t wanted = static_cast<uint32_t>(std::min(chunkSize, remaining));
        void* block = VideoBufferManager::Checkout(wanted);
        size_t got = 0;
        {
            SimpleLock::AutoLock lock(m_DataProviderLock);
            if (m_DataProvider != nullptr)
                got = m_DataProvider->Read(offset, wanted, block);
        }
        std::shared_ptr<Data> bytes = Data::dataWithBytesNoCopy(block, got, [wanted](void* bytes, size_t) { VideoBufferManager::Checkin(bytes, wanted); });
        if (got == 0)
            return false;
        data->respondWithData(bytes);
        bytes.reset();
        if (got == remaining || request.isCancelled())
            break;
        remaining -= got;
        offset += got;
        delivered += got;
        if (delivered >= limit)
            break;
    }
    request.finishLoading();
    return true;
}

void AVFoundationMediaLoader::StopOutput()
{
    m_PlayerPriv.store(nullptr);
    if (!m_PlayerItem)
        return;
    if (const AVAudioMix* mix = m_PlayerItem->audioMix())
        for (const AVAudioMixInputParameters& parameters : mix->inputParameters)
            if (parameters.audioTapProcessor)
                AVFoundationVideoPlayback::PlayerPriv::StopAudioTap(parameters.audioTapProcessor);
}

void AVFoundationMediaLoader::Close()
{
    if (m_Player)
    {
        m_Player->pause();
        if (const std::shared_ptr<AVPlayerItem>& current = m_Player->currentItem())
            current->removeObserver(this, "status");
        m_Player->removeObserver(this, "currentItem");
    }
    if (m_PlayerItem)
    {
        // An item that never reached the player is still observed.
        m_PlayerItem->removeObserver(this, "status");
        if (m_VideoOutput)
            m_PlayerItem->removeOutput(m_VideoOutput);
    }
    foundation::NotificationCenter::Default().RemoveObserver(this, AVPlayerItemDidPlayToEndTimeNotification);
    foundation::NotificationCenter::Default().RemoveObserver(this, AVPlayerItemPlaybackStalledNotification);
    if (m_Asset)
    {
        // A load still waiting on a stalled peer or the delegate ends now
        // instead of holding a worker and the asset.
        m_Asset->cancelLoading();
        m_Asset->resourceLoader().setDelegate(nullptr, nullptr);
    }
    if (m_Player)
        m_Player->replaceCurrentItemWithPlayerItem(nullptr);

    for (MTAudioProcessingTapRef tap : m_AudioTaps)
        if (tap)
            CFRelease(tap);
    m_AudioTaps.clear();
    // A reopened clip starts from its own direct tracks' defaults.
    m_DirectAudioInfos.clear();

    m_VideoOutput.reset();
    m_Asset.reset();
    m_PlayerItem.reset();
    m_Composition.reset();
    m_CompositionRateMultiplier = 0;
    m_PendingSeekTime = kCMTimeInvalid;
    m_ChangingCompositionRateMultiplier = false;
    m_Player.reset();

    {
        SimpleLock::AutoLock lock(m_DataProviderLock);
        if (m_DataProvider)
            VORLA_DELETE(m_DataProvider, kMemVideo);
    }

    m_TrackWidth = 0.0;
    m_TrackHeight = 0.0;
    m_Duration = 0.0;
    m_SourceHasAlpha = false;
    m_PlayerReady = false;
    m_PlayerItemReady = false;
    m_AssetTracksReady = false;
    m_FailedLoadTracksAttempts = 0;
    m_ShouldStartPlaying = false;
    m_Status = 0;
    m_Looping = false;
    m_ErrorCallback = nullptr;
    m_ReadyCallback = nullptr;
    m_ReachedEndCallback = nullptr;
    m_SeekCompletedCallback = nullptr;
    m_ErrorCallbackTarget = nullptr;
    m_ReadyCallbackTarget = nullptr;
    m_ReachedEndCallbackTarget = nullptr;
    m_SeekCompletedCallbackTarget = nullptr;
    m_Initialized = false;
}
