#pragma once
// The private part of a video player on the back end: it holds the player's
// `VideoPlayback` (the audio tracks' sinks) and the loader, and owns the
// audio tap callbacks through which tapped tracks reach their audio sources.
// Main thread, except the tap callbacks (the platform's audio processing
// thread), which touch only their storage and the playback's queues.

#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Platform/AVFoundation/MTAudioProcessingTap.h"

#include <atomic>
#include <memory>

class AVFoundationVideoPlayback::PlayerPriv
{
public:
    explicit PlayerPriv(bool hasSplitAlpha);
    // Stops the output, then closes the loader.
    ~PlayerPriv();
    PlayerPriv(const PlayerPriv&) = delete;
    PlayerPriv& operator=(const PlayerPriv&) = delete;

    VideoPlayback& GetVideoPlayback() { return m_Playback; }
    AVFoundationMediaLoader& GetLoader() { return *m_Loader; }

    // One per tap, 16-byte aligned, under the video label.
    struct AudioTapStorage
    {
        PlayerPriv* owner;
        // Interleaved samples of one processing step.
        dynamic_array<float> samples;
        uint16_t trackIndex;
        std::atomic<bool> stopped;
    };

    static void InitializeAudioTap(avfoundation::MTAudioProcessingTapRef tap, void* clientInfo, void** tapStorageOut);
    static void PrepareAudioTap(avfoundation::MTAudioProcessingTapRef tap, avfoundation::CMItemCount maxFrames,
                                const avfoundation::AudioStreamBasicDescription* processingFormat);
    static void ProcessAudioTap(avfoundation::MTAudioProcessingTapRef tap, avfoundation::CMItemCount numberFrames,
                                avfoundation::MTAudioProcessingTapFlags flags, avfoundation::AudioBufferList* bufferListInOut,
                                avfoundation::CMItemCount* numberFramesOut, avfoundation::MTAudioProcessingTapFlags* flagsOut);
    static void FinalizeAudioTap(avfoundation::MTAudioProcessingTapRef tap);

    static void SetAudioTapTrackIndex(avfoundation::MTAudioProcessingTapRef tap, uint16_t trackIndex);
    // The tap stops queueing; its audio still goes nowhere else.
    static void StopAudioTap(avfoundation::MTAudioProcessingTapRef tap);

private:
    VideoPlayback m_Playback;
    std::shared_ptr<AVFoundationMediaLoader> m_Loader;
};
