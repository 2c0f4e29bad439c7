#pragma once
// The audio-track part of a video player: routes each decoded audio track to
// an engine audio source through a `VideoAudioData` sink. The player that
// owns it sets the tracks' sources and flags; the back end calls the rest.
// Threads: set-up on the main thread; QueueAudioSourceSamples and
// ClearAudioSourceQueues on the back end's audio tap thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

class AudioSource;
class VideoAudioData;

class VideoPlayback
{
public:
    struct AudioTrack
    {
        PPtr<AudioSource> audioSource;
        // Null until set up; the record holds a reference to it.
        VideoAudioData* audioData = nullptr;
        uint16_t channelCount = 0;
        bool enabled = false;
        // Set by the player: without it the tap's samples are refused.
        bool queueing = false;
    };

    VideoPlayback();
    // Drops the records' references to their sinks.
    ~VideoPlayback();
    VideoPlayback(const VideoPlayback&) = delete;
    VideoPlayback& operator=(const VideoPlayback&) = delete;

    bool HasAudioSource(uint32_t track) const;
    bool IsAudioTrackEnabled(uint32_t track) const;
    // Makes the track's sink; true without change for 0 channels or rate 0,
    // true when the source is gone, false when the source makes no sink.
    bool SetupAudioSourceOutput(uint32_t track, uint32_t channels, uint32_t sampleRate);
    // Queues `frames` interleaved frames of the track's channel count; false
    // when the track has no live sink or is not queueing. A full ring drops
    // the excess with a warning.
    bool QueueAudioSourceSamples(uint32_t track, const float* samples, uint32_t frames);
    // Everything queued in every sink is skipped (faded out) by its next read.
    void ClearAudioSourceQueues();

    dynamic_array<AudioTrack>& GetAudioTracks() { return m_AudioTracks; }
    const dynamic_array<AudioTrack>& GetAudioTracks() const { return m_AudioTracks; }
    uint32_t GetAudioTrackCount() const { return static_cast<uint32_t>(m_AudioTracks.size()); }

private:
    dynamic_array<AudioTrack> m_AudioTracks{kMemVideo};
};
