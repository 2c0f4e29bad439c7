/*
 * Moves decoded audio from the tap into per-track sinks that the audio sources create.
 * SetupAudioSourceOutput must have given a track its channel count and sink before
 * QueueAudioSourceSamples accepts anything for it, and the player must have set the track's
 * queueing flag as well. The track records are the state these methods share, and each record owns
 * one reference to its sink until it is replaced or the player is destroyed.
 */
#include "Modules/Video/Public/VideoPlayback.h"

#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/VideoAudioData.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

VideoPlayback::VideoPlayback() = default;
VideoPlayback::~VideoPlayback()
{
    for (AudioTrack& record : m_AudioTracks)
        VideoAudioData::DropReference(record.audioData);
}

namespace
{
// The reference is checked for its class: an ID naming another object is no source.
AudioSource* ResolveSource(const PPtr<AudioSource>& source)
{
    return dynamic_pptr_cast<AudioSource>(InstanceIDToObject(source.GetInstanceID()));
}
} // namespace

bool VideoPlayback::HasAudioSource(uint32_t track) const
{
    // The source is looked up again on each call, so a track whose source no longer resolves
    // counts as having none.
    return track < m_AudioTracks.size() && ResolveSource(m_AudioTracks[track].audioSource) != nullptr;
}

bool VideoPlayback::IsAudioTrackEnabled(uint32_t track) const
{
    return track < m_AudioTracks.size() && m_AudioTracks[track].enabled;
}

bool VideoPlayback::SetupAudioSourceOutput(uint32_t track, uint32_t channels, uint32_t sampleRate)
{
    if (channels == 0 || sampleRate == 0)
        return true;
    if (track >= m_AudioTracks.size())
        return false;
    AudioTrack& record = m_AudioTracks[track];
    record.channelCount = static_cast<uint16_t>(channels);
    AudioSource* source = ResolveSource(record.audioSource);
    if (source == nullptr)
        return true;
    VideoAudioData* sink = source->CreateSharedVideoAudioData(channels, sampleRate);
    if (sink == nullptr)
        return false;
    // The new reference is taken before the old one is dropped. Should the source hand back the
    // sink the record already holds, the other order could destroy it in between.
    sink->AddReference();
    VideoAudioData::DropReference(record.audioData);
    record.audioData = sink;
    return true;
}

bool VideoPlayback::QueueAudioSourceSamples(uint32_t track, const float* samples, uint32_t frames)
{
    if (track >= m_AudioTracks.size())
        return false;
    AudioTrack& record = m_AudioTracks[track];
    if (!record.queueing || record.audioData == nullptr || record.audioData->IsReleased())
        return false;
    // Dividing and multiplying by the channel count caps the size at whole frames: with 6 channels
    // the limit is 4294967292 values, not 4294967295, so no frame is split.
    const uint32_t channels = record.channelCount;
    if (channels == 0 || frames == 0)
        return true;
    // One call moves at most 2^32 − 1 values.
    const uint64_t count = std::min<uint64_t>(uint64_t(frames) * channels, UINT32_MAX / channels * channels);
    const uint32_t written = RingbufferTemplates::WriteValuesToRingBuffer<float>(
        record.audioData->GetRing(), samples, static_cast<uint32_t>(count), channels);
    if (written < count)
    {
        // The tap thread: no allocation for the message.
        char message[96];
        // If 1024 stereo frames (2048 values) arrive and 1500 values fit, (2048 - 1500) / 2 = 274
        // frames are reported.
        std::snprintf(message, sizeof(message), "VideoPlayback audio buffer overflow.  %u sample frames discarded.",
                      static_cast<unsigned>((count - written) / channels));
        WarningString(message);
    }
    // An overflow still returns true; false is kept for a track that cannot take samples at all.
    return true;
}

void VideoPlayback::ClearAudioSourceQueues()
{
    for (AudioTrack& record : m_AudioTracks)
        if (record.audioData != nullptr && record.channelCount != 0)
            record.audioData->SkipQueuedSampleFrames();
}
