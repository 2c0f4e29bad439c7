#pragma once
// The video player's back end over the platform's media framework: opens a
// clip (a URL, a local path, or a region of a local file served through the
// "vorlavideo" scheme), builds a player over a composition that can be sped
// up by powers of two, hands out decoded BGRA frames, plays, seeks, loops and
// changes rate, and routes each audio track to the platform or through a tap
// into an engine audio source. Readiness, errors, the end of the clip and
// completed seeks come back through the owner's callbacks.
// Threads: the owner calls from the main thread; work that finishes elsewhere
// comes back on the main queue and does nothing once the loader is
// terminated (StopOutput). The resource loader runs on the high-priority
// global queue, the taps on the audio processing thread.

#include "Modules/Video/Public/Media/AVFoundation/AVFoundationUtilities.h"
#include "Platform/AVFoundation/AVAssetResourceLoader.h"
#include "Platform/AVFoundation/AVTime.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/Threads/SimpleLock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace avfoundation
{
class AVURLAsset;
class AVPlayerItem;
class AVPlayer;
class AVMutableComposition;
class AVPlayerItemVideoOutput;
class MTAudioProcessingTap;
typedef MTAudioProcessingTap* MTAudioProcessingTapRef;
} // namespace avfoundation

class VideoDataFileProvider;

class AVFoundationVideoPlayback
{
public:
    class PlayerPriv;
};

class AVFoundationMediaLoader : public avfoundation::AVAssetResourceLoaderDelegate, public std::enable_shared_from_this<AVFoundationMediaLoader>
{
public:
    typedef void (*ErrorCallback)(void* target, const core::string& message);
    typedef void (*ReadyCallback)(void* target);
    typedef void (*ReachedEndCallback)(void* target);
    typedef void (*SeekCompletedCallback)(void* target);

    struct DirectAudioInfo
    {
        float volume = 1.0f;
        float mute = 0.0f;
    };

    // Blocks queued for later hold the loader as the owner does.
    static std::shared_ptr<AVFoundationMediaLoader> InitWithPlayerPriv(AVFoundationVideoPlayback::PlayerPriv* owner, bool hasSplitAlpha);
    // Close.
    ~AVFoundationMediaLoader();
    AVFoundationMediaLoader(const AVFoundationMediaLoader&) = delete;
    AVFoundationMediaLoader& operator=(const AVFoundationMediaLoader&) = delete;

    // False (status 2, everything closed) for an empty text or when nothing
    // can be opened.
    bool OpenWithURL(const core::string& url);
    // size 0 runs to the end of the file.
    bool OpenWithFile(const core::string& path, uint64_t offset, uint64_t size);
    bool Open(const std::string& url);
    void Close();
    // Detaches the owner (terminated) and stops every tap.
    void StopOutput();

    bool IsReady() const;
    bool IsPlaying() const;
    bool IsTerminated() const { return m_PlayerPriv == nullptr; }
    void Play();
    void Pause();
    void Stop();
    // Exact, without callbacks.
    void SeekTo(const avfoundation::CMTime& time);
    // Times are times of the source clip; a null callback clears the stored one.
    void SeekTo(const avfoundation::CMTime& time, bool doCallbacks, SeekCompletedCallback completion, void* completionTarget,
                const avfoundation::CMTime& toleranceBefore, const avfoundation::CMTime& toleranceAfter);
    bool CanStep() const;
    void StepForwards();
    void SetPlaybackRate(float rate);
    float GetPlaybackRate() const { return m_PlaybackRate; }
    void SetEffectivePlayerRate(float rate);

    double GetFrameRate() const;
    double GetDuration() const;
    int32_t GetTimeScale() const;
    uint32_t GetWidth() const;
    uint32_t GetHeight() const;
    int32_t GetPixelFormat() const;
    bool HasSplitAlpha() const { return m_HasSplitAlpha; }
    avfoundation::CMTime GetCurrentTime() const;
    bool GetLoop() const { return m_Looping; }
    void SetLoop(bool loop);
    int32_t GetStatus() const { return m_Status; }
    void SetStatus(int32_t status) { m_Status = status; }

    uint16_t GetNumAudioTracks() const { return static_cast<uint16_t>(m_AudioTaps.size()); }
    core::string GetAudioLanguageCode(uint32_t track) const;
    uint16_t GetNumAudioChannels(uint32_t track) const;
    float GetDirectAudioVolume(uint32_t track) const;
    bool GetDirectAudioMute(uint32_t track) const;
    void SetDirectAudioVolume(float volume, uint32_t track);
    void SetDirectAudioMute(bool mute, uint32_t track);

    void SetErrorCallback(ErrorCallback callback, void* target);
    void SetReadyCallback(ReadyCallback callback, void* target);
    void SetReachedEndCallback(ReachedEndCallback callback, void* target);

    // The output's frame for a time of the source (written back as the item
    // time it asked for), or null when it has no new one; the caller releases it.
    avfoundation::CVPixelBufferRef copyPixelBufferForItemTime(avfoundation::CMTime* time);

    static bool schemeSupported(const std::string& scheme);
    // The resource loader's delegate for "vorlavideo" requests (high-priority
    // global queue): answers from the data provider in pooled blocks.
    bool resourceLoaderShouldWaitForLoadingOfRequestedResource(avfoundation::AVAssetResourceLoader& loader,
                                                               const std::shared_ptr<avfoundation::AVAssetResourceLoadingRequest>& request) override;

    // Formats the message and hands it to the error callback on the main thread.
    void ReportError(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // What a test or diagnostic may read of the state.
    int32_t GetCompositionRateMultiplier() const { return m_CompositionRateMultiplier; }
    bool IsChangingCompositionRateMultiplier() const { return m_ChangingCompositionRateMultiplier; }
    uint64_t GetReadChunkSize() const { return m_ReadChunkSize; }
    const std::shared_ptr<avfoundation::AVPlayer>& GetPlayer() const { return m_Player; }
    const std::shared_ptr<avfoundation::AVPlayerItem>& GetPlayerItem() const { return m_PlayerItem; }
    const dynamic_array<avfoundation::MTAudioProcessingTapRef>& GetAudioTaps() const { return m_AudioTaps; }
    const std::shared_ptr<avfoundation::AVURLAsset>& GetAsset() const { return m_Asset; }
    const VideoDataFileProvider* GetDataProvider() const { return m_DataProvider; }

private:
    AVFoundationMediaLoader(AVFoundationVideoPlayback::PlayerPriv* owner, bool hasSplitAlpha);

    // A failed open: everything closed, status 2.
    void Fail();
    void Prepare(const std::shared_ptr<avfoundation::AVURLAsset>& asset, const std::vector<std::string>& keys);
    void ObserveValueForKeyPath(const std::string& keyPath, const void* object, int64_t newValue, bool newValueIsNull, void* context);
    void ConfigureOutput();
    bool ConfigureAudioOutput();
    void PlayerReachedEnd();
    void HandleStallNotification();
    // Runs the work on the main queue unless the loader is terminated by then.
    void DispatchToMain(std::function<void()> work);
    void ReplaceAudioMixWithTrack(uint32_t track);

    std::shared_ptr<avfoundation::AVURLAsset> m_Asset;
    std::shared_ptr<avfoundation::AVPlayerItem> m_PlayerItem;
    std::shared_ptr<avfoundation::AVMutableComposition> m_Composition;
    int32_t m_CompositionRateMultiplier = 0;
    avfoundation::CMTime m_PendingSeekTime = avfoundation::kCMTimeInvalid;
    bool m_ChangingCompositionRateMultiplier = false;
    std::shared_ptr<avfoundation::AVPlayer> m_Player;
    std::shared_ptr<avfoundation::AVPlayerItemVideoOutput> m_VideoOutput;
    VideoDataFileProvider* m_DataProvider = nullptr;
    SimpleLock m_DataProviderLock;
    dynamic_array<avfoundation::MTAudioProcessingTapRef> m_AudioTaps{kMemVideo};
    dynamic_array<DirectAudioInfo> m_DirectAudioInfos{kMemVideo};
    bool m_Initialized = false;
    bool m_PlayerReady = false;
    bool m_PlayerItemReady = false;
    bool m_AssetTracksReady = false;
    // Set on the main thread, read by the resource loader's queue.
    std::atomic<uint64_t> m_ReadChunkSize{0};
    uint32_t m_FailedLoadTracksAttempts = 0;
    bool m_ShouldStartPlaying = false;
    double m_TrackWidth = 0.0;
    double m_TrackHeight = 0.0;
    int32_t m_TimeScale = 0;
    double m_Duration = 0.0;
    float m_PlaybackRate = 0.0f;
    double m_FrameRate = 0.0;
    bool m_SourceHasAlpha = false;
    bool m_HasSplitAlpha = false;
    int32_t m_Status = 0;
    ErrorCallback m_ErrorCallback = nullptr;
    ReadyCallback m_ReadyCallback = nullptr;
    ReachedEndCallback m_ReachedEndCallback = nullptr;
    SeekCompletedCallback m_SeekCompletedCallback = nullptr;
    void* m_ErrorCallbackTarget = nullptr;
    void* m_ReadyCallbackTarget = nullptr;
    void* m_ReachedEndCallbackTarget = nullptr;
    void* m_SeekCompletedCallbackTarget = nullptr;
    bool m_Looping = false;
    // Read off the main thread by taps and queued blocks; cleared once.
    std::atomic<AVFoundationVideoPlayback::PlayerPriv*> m_PlayerPriv;
};
