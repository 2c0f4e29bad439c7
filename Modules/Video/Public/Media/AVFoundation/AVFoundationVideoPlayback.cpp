/*
 * Diverts the sound of tapped tracks from the platform's output to the playback's source queues. A
 * tap's storage is built by the initialize callback, sized by prepare, used in each process step
 * and destroyed by finalize. The setters at the end reach a tap through that same storage: one
 * picks the queue its samples go to, the other raises an atomic flag that the next step reads.
 */
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"

#include <new>

using namespace avfoundation;

typedef AVFoundationVideoPlayback::PlayerPriv PlayerPriv;

// The loader receives a pointer to an object still under construction; m_Playback is declared
// before m_Loader, so it already exists by then.
PlayerPriv::PlayerPriv(bool hasSplitAlpha) : m_Loader(AVFoundationMediaLoader::InitWithPlayerPriv(this, hasSplitAlpha)) {}

PlayerPriv::~PlayerPriv()
{
    // Both calls run before any member is destroyed, so the playback still exists while the loader
    // shuts down.
    m_Loader->StopOutput();
    m_Loader->Close();
}

namespace
{
PlayerPriv::AudioTapStorage* Storage(MTAudioProcessingTapRef tap)
{
    return static_cast<PlayerPriv::AudioTapStorage*>(MTAudioProcessingTapGetStorage(tap));
}
} // namespace

void PlayerPriv::InitializeAudioTap(MTAudioProcessingTapRef, void* clientInfo, void** tapStorageOut)
{
    // Raw aligned memory plus placement new: FinalizeAudioTap must run the destructor by hand and
    // free under the same label.
    void* memory = VORLA_MALLOC_ALIGNED(kMemVideo, sizeof(AudioTapStorage), 16);
    AudioTapStorage* storage = new (memory) AudioTapStorage{static_cast<PlayerPriv*>(clientInfo), dynamic_array<float>(kMemVideo), 0, {false}};
    *tapStorageOut = storage;
}

void PlayerPriv::PrepareAudioTap(MTAudioProcessingTapRef tap, CMItemCount maxFrames, const AudioStreamBasicDescription* processingFormat)
{
    AudioTapStorage* storage = Storage(tap);
    if (storage == nullptr || processingFormat == nullptr || maxFrames <= 0)
        return;
    // Sized for the largest step, so processing need not allocate: 4096 frames of 2 channels take
    // 8192 floats.
    storage->samples.resize_uninitialized(static_cast<size_t>(maxFrames) * processingFormat->mChannelsPerFrame);
}

void PlayerPriv::ProcessAudioTap(MTAudioProcessingTapRef tap, CMItemCount numberFrames, MTAudioProcessingTapFlags, AudioBufferList* bufferList,
                                 CMItemCount* numberFramesOut, MTAudioProcessingTapFlags* flagsOut)
{
    CMTimeRange timeRange{kCMTimeInvalid, kCMTimeInvalid};
    if (MTAudioProcessingTapGetSourceAudio(tap, numberFrames, bufferList, flagsOut, &timeRange, numberFramesOut) != 0)
    {
        *numberFramesOut = 0;
        return;
    }
    AudioTapStorage* storage = Storage(tap);
    // Read once, so the flush and the queueing below act on the same answer within a step.
    const bool stopped = storage->stopped.load();
    // A range of no length marks a discontinuity (a seek): what is queued is stale.
    if (!stopped && CMTIME_IS_VALID(timeRange.start) && CMTIME_IS_VALID(timeRange.duration) && timeRange.duration.value == 0)
    {
        if (storage->owner)
            storage->owner->GetVideoPlayback().ClearAudioSourceQueues();
        return;
    }
    const size_t frames = static_cast<size_t>(*numberFramesOut);
    const size_t buffers = bufferList->mNumberBuffers;
    if (storage->samples.size() < frames * buffers)
        return;
    float* interleaved = storage->samples.data();
    for (size_t c = 0; c < buffers; ++c)
    {
        const float* source = static_cast<const float*>(bufferList->mBuffers[c].mData);
        // Each buffer holds one channel. With 2 buffers, frame 3 of channel 1 lands at index 3 * 2
        // + 1 = 7.
        for (size_t k = 0; k < frames; ++k)
            interleaved[k * buffers + c] = source[k];
    }
    // The platform plays nothing of this track: its audio goes to the source.
    for (size_t c = 0; c < buffers; ++c)
        bufferList->mBuffers[c].mDataByteSize = 0;
    *numberFramesOut = 0;
    if (!stopped && storage->owner)
        storage->owner->GetVideoPlayback().QueueAudioSourceSamples(storage->trackIndex, interleaved, static_cast<uint32_t>(frames));
}

void PlayerPriv::FinalizeAudioTap(MTAudioProcessingTapRef tap)
{
    AudioTapStorage* storage = Storage(tap);
    if (storage == nullptr)
        return;
    storage->~AudioTapStorage();
    VORLA_FREE(kMemVideo, storage);
}

void PlayerPriv::SetAudioTapTrackIndex(MTAudioProcessingTapRef tap, uint16_t trackIndex)
{
    if (AudioTapStorage* storage = Storage(tap))
        storage->trackIndex = trackIndex;
}

void PlayerPriv::StopAudioTap(MTAudioProcessingTapRef tap)
{
    if (AudioTapStorage* storage = Storage(tap))
        storage->stopped.store(true);
}
