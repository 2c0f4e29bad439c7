#pragma once
// The sink behind an audio source for one decoded video audio track: a ring
// of 32-bit float samples filled by the back end's audio tap and drained by a
// kit processing unit that plays on a channel of the source. Fades at every
// seam (start, underrun, skip) keep the output free of clicks.
// Threads: the tap is the only writer of the ring and of frames to skip, the
// kit's mixer thread (the read callback) the only reader; the kit side
// (InitFMOD, ReleaseFMOD) is made and dropped on the main thread.

#include "Modules/Audio/Public/sound/DiscontinuityHandler.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Video/Public/Ringbuffer.h"
#include "Platform/Audio/AudioKit.h"
#include "Runtime/Utilities/LinkedList.h"

#include <atomic>
#include <cstdint>

class AudioSource;

// Shared by the audio source that plays it and the video's track record: each
// holds a reference, and the sink goes with the last one (main thread).
class VideoAudioData
{
public:
    // The caller holds the first reference.
    VideoAudioData(uint32_t channels, uint32_t sampleRate);
    ~VideoAudioData();
    VideoAudioData(const VideoAudioData&) = delete;
    VideoAudioData& operator=(const VideoAudioData&) = delete;

    // The largest power of two below channels × rate × 8 bytes: one to two
    // seconds of samples.
    static uint32_t RingCapacityFor(uint32_t channels, uint32_t sampleRate);

    void AddReference() { m_References.fetch_add(1); }
    // Frees the sink when this was the last reference.
    static void DropReference(VideoAudioData* data);

    // Creates the processing unit and plays it on a free kit channel; false
    // (nothing kept) when the kit refuses. The source is not used.
    bool InitFMOD(AudioSource* source);
    // Stops the channel and releases the unit.
    void ReleaseFMOD();

    // Everything queued now is dropped by the next read, after a fade-out of
    // its first frames. Safe on the tap thread while the mixer reads.
    void SkipQueuedSampleFrames();
    // Fills `output` (`samples` interleaved values) from the ring.
    void GetSampleFrames(float* output, uint32_t samples);

    static FMOD_RESULT PCMReadCallback(FMOD_DSP_STATE* state, float* input, float* output, unsigned int length,
                                       int inputChannels, int outputChannels);

    uint32_t GetChannelCount() const { return m_Channels; }
    uint32_t GetSampleRate() const { return m_SampleRate; }
    Ringbuffer& GetRing() { return m_Ring; }
    const Ringbuffer& GetRing() const { return m_Ring; }
    FMOD::DSP* GetDSP() const { return m_Dsp; }
    const SoundChannel& GetChannel() const { return m_Channel; }
    int64_t GetFramesToSkip() const { return m_FramesToSkip.load(); }
    bool IsFadeInPending() const { return m_Discontinuity.IsFadeOutApplied(); }

    // Set by the audio source when it drops the sink: the tap's samples are
    // refused from then on.
    bool IsReleased() const { return m_Released.load(); }
    void SetReleased() { m_Released.store(true); }

    // Membership of the source's list of video sinks.
    ListNode<VideoAudioData> m_Node{this};

private:
    uint32_t m_Channels;
    Ringbuffer m_Ring;
    std::atomic<bool> m_Released{false};
    FMOD::DSP* m_Dsp = nullptr;
    SoundChannel m_Channel;
    uint32_t m_SampleRate;
    std::atomic<int64_t> m_FramesToSkip{0};
    DiscontinuityHandler m_Discontinuity;
    // Samples of the silence before a pending fade-in not yet given out.
    uint32_t m_SilenceOwed;
    std::atomic<int> m_References{1};
};
