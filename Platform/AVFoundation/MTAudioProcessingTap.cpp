/*
 * Connects a client's audio callbacks to the code that drives playback. Creation checks and copies
 * the callbacks; the driver then calls Prepare, Process for each block, and Unprepare. During
 * Process the block's source is held in m_Source, which is how a fetch made by the callback
 * reaches the right audio.
 */
#include "Platform/AVFoundation/MTAudioProcessingTap.h"

#include <cstddef>

namespace avfoundation
{
size_t AudioBufferListSize(uint32_t numberBuffers)
{
    // The struct already declares one buffer, so a count of 0 is sized as 1. With 64-bit pointers,
    // 2 buffers take 8 + 2 * 16 = 40 bytes.
    return offsetof(AudioBufferList, mBuffers) + sizeof(AudioBuffer) * (numberBuffers ? numberBuffers : 1);
}

OSStatus MTAudioProcessingTapCreate(const void*, const MTAudioProcessingTapCallbacks* callbacks, MTAudioProcessingTapCreationFlags flags,
                                    MTAudioProcessingTapRef* tapOut)
{
    if (!tapOut)
        return kMTAudioProcessingTapError_InvalidArgument;
    *tapOut = nullptr;
    // The output was nulled just before, so a rejected call leaves no stale tap behind.
    if (!callbacks || callbacks->version != kMTAudioProcessingTapCallbacksVersion_0 || !callbacks->process)
        return kMTAudioProcessingTapError_InvalidArgument;
    *tapOut = new MTAudioProcessingTap(*callbacks, flags);
    return noErr;
}

void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap) { return tap ? tap->storage() : nullptr; }

OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, CMItemCount numberFrames, AudioBufferList* bufferListInOut,
                                            MTAudioProcessingTapFlags* flagsOut, CMTimeRange* timeRangeOut, CMItemCount* numberFramesOut)
{
    if (!tap)
        return kMTAudioProcessingTapError_InvalidArgument;
    return tap->GetSourceAudio(numberFrames, bufferListInOut, flagsOut, timeRangeOut, numberFramesOut);
}

MTAudioProcessingTap::MTAudioProcessingTap(const MTAudioProcessingTapCallbacks& callbacks, MTAudioProcessingTapCreationFlags flags)
    : m_Callbacks(callbacks), m_Flags(flags)
{
    // Runs inside the constructor, before the creator has received the tap, so the client must use
    // the reference passed to it.
    if (m_Callbacks.init)
        m_Callbacks.init(this, m_Callbacks.clientInfo, &m_Storage);
}

MTAudioProcessingTap::~MTAudioProcessingTap()
{
    // Comes before finalize, so a client still prepared can release its processing state while its
    // storage exists.
    Unprepare();
    if (m_Callbacks.finalize)
        m_Callbacks.finalize(this);
}

void MTAudioProcessingTap::Prepare(CMItemCount maxFrames, const AudioStreamBasicDescription& format)
{
    // Preparing again first closes the earlier preparation, which keeps the client's prepare and
    // unprepare calls paired.
    Unprepare();
    // Kept in a member so that the pointer given to the client does not refer to the caller's
    // argument.
    m_Format = format;
    if (m_Callbacks.prepare)
        m_Callbacks.prepare(this, maxFrames, &m_Format);
    m_Prepared = true;
}

void MTAudioProcessingTap::Unprepare()
{
    if (!m_Prepared)
        return;
    // Cleared before the callback, so a nested call cannot unprepare twice.
    m_Prepared = false;
    if (m_Callbacks.unprepare)
        m_Callbacks.unprepare(this);
}

CMItemCount MTAudioProcessingTap::Process(Source& source, CMItemCount frames, AudioBufferList* buffers, MTAudioProcessingTapFlags* flagsOut)
{
    if (!m_Prepared)
        return 0;
    CMItemCount out = 0;
    MTAudioProcessingTapFlags flags = 0;
    // Set just for the length of the callback; a fetch at another time finds null and gets the
    // not-prepared error.
    m_Source = &source;
    m_Callbacks.process(this, frames, 0, buffers, &out, &flags);
    m_Source = nullptr;
    if (flagsOut)
        *flagsOut = flags;
    // Limits the client's count to the block: of 512 frames, a reply of 600 gives 512 and -1 gives
    // 0.
    return out < 0 ? 0 : (out > frames ? frames : out);
}

OSStatus MTAudioProcessingTap::GetSourceAudio(CMItemCount frames, AudioBufferList* buffers, MTAudioProcessingTapFlags* flagsOut,
                                              CMTimeRange* rangeOut, CMItemCount* framesOut)
{
    // A missing source takes precedence over bad arguments in choosing the error.
    if (!m_Source || !buffers || frames < 0)
        return m_Source ? kMTAudioProcessingTapError_InvalidArgument : kMTAudioProcessingTapError_NotPrepared;
    // Starts out invalid, so a source that sets no range does not appear to report one.
    CMTimeRange range{kCMTimeInvalid, kCMTimeInvalid};
    MTAudioProcessingTapFlags flags = 0;
    const CMItemCount got = m_Source->Fetch(frames, buffers, &range, &flags);
    if (flagsOut)
        *flagsOut = flags;
    if (rangeOut)
        *rangeOut = range;
    if (framesOut)
        *framesOut = got;
    return noErr;
}
} // namespace avfoundation
