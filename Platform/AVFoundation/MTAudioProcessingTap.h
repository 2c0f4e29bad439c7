#pragma once
// Audio processing taps: a client's callbacks in a player's audio chain.
// The player's audio processing thread calls prepare before the first
// block, process for each block (the callback fetches the source audio with
// MTAudioProcessingTapGetSourceAudio) and unprepare when it stops; init at
// creation and finalize when the last reference goes. The processing format
// is 32-bit float, one buffer per channel, at the track's sample rate.

#include "Platform/AVFoundation/AVTime.h"
#include "Platform/AVFoundation/CMFormatDescription.h"
#include "Platform/CoreVideo/CVBase.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace avfoundation
{
typedef int32_t OSStatus;
constexpr OSStatus noErr = 0;
constexpr OSStatus kMTAudioProcessingTapError_InvalidArgument = -12780;
constexpr OSStatus kMTAudioProcessingTapError_NotPrepared = -12781;

typedef long CMItemCount;

typedef uint32_t MTAudioProcessingTapFlags;
enum : MTAudioProcessingTapFlags
{
    kMTAudioProcessingTapFlag_StartOfStream = 1u << 8,
    kMTAudioProcessingTapFlag_EndOfStream = 1u << 9,
};

typedef uint32_t MTAudioProcessingTapCreationFlags;
enum : MTAudioProcessingTapCreationFlags
{
    kMTAudioProcessingTapCreationFlag_PreEffects = 1u << 0,
    kMTAudioProcessingTapCreationFlag_PostEffects = 1u << 1,
};

struct AudioBuffer
{
    uint32_t mNumberChannels = 0;
    uint32_t mDataByteSize = 0;
    void* mData = nullptr;
};

// A count and that many buffers; AudioBufferListSize gives the bytes for n.
struct AudioBufferList
{
    uint32_t mNumberBuffers = 0;
    AudioBuffer mBuffers[1];
};
size_t AudioBufferListSize(uint32_t numberBuffers);

class MTAudioProcessingTap;
typedef MTAudioProcessingTap* MTAudioProcessingTapRef;

typedef void (*MTAudioProcessingTapInitCallback)(MTAudioProcessingTapRef tap, void* clientInfo, void** tapStorageOut);
typedef void (*MTAudioProcessingTapFinalizeCallback)(MTAudioProcessingTapRef tap);
typedef void (*MTAudioProcessingTapPrepareCallback)(MTAudioProcessingTapRef tap, CMItemCount maxFrames,
                                                    const AudioStreamBasicDescription* processingFormat);
typedef void (*MTAudioProcessingTapUnprepareCallback)(MTAudioProcessingTapRef tap);
typedef void (*MTAudioProcessingTapProcessCallback)(MTAudioProcessingTapRef tap, CMItemCount numberFrames, MTAudioProcessingTapFlags flags,
                                                    AudioBufferList* bufferListInOut, CMItemCount* numberFramesOut,
                                                    MTAudioProcessingTapFlags* flagsOut);

enum : int
{
    kMTAudioProcessingTapCallbacksVersion_0 = 0,
};

struct MTAudioProcessingTapCallbacks
{
    int version = kMTAudioProcessingTapCallbacksVersion_0;
    void* clientInfo = nullptr;
    MTAudioProcessingTapInitCallback init = nullptr;
    MTAudioProcessingTapFinalizeCallback finalize = nullptr;
    MTAudioProcessingTapPrepareCallback prepare = nullptr;
    MTAudioProcessingTapUnprepareCallback unprepare = nullptr;
    MTAudioProcessingTapProcessCallback process = nullptr;
};

// A process callback is required and the version must be 0;
// kMTAudioProcessingTapError_InvalidArgument otherwise. The caller owns the
// tap (CFRelease); a player's audio mix holding it keeps it alive too.
OSStatus MTAudioProcessingTapCreate(const void* allocator, const MTAudioProcessingTapCallbacks* callbacks,
                                    MTAudioProcessingTapCreationFlags flags, MTAudioProcessingTapRef* tapOut);
void* MTAudioProcessingTapGetStorage(MTAudioProcessingTapRef tap);
// From a process callback only: the next frames of the source, at most
// numberFrames, into the buffers (their sizes are set to what was written).
// The time range is the source audio's on the item's timeline; after a
// seek or a change of the timeline the first fetch is a discontinuity: a
// valid range of duration 0 and no frames.
OSStatus MTAudioProcessingTapGetSourceAudio(MTAudioProcessingTapRef tap, CMItemCount numberFrames, AudioBufferList* bufferListInOut,
                                            MTAudioProcessingTapFlags* flagsOut, CMTimeRange* timeRangeOut,
                                            CMItemCount* numberFramesOut);

// The tap's side that the player's audio processing drives.
class MTAudioProcessingTap : public corevideo::CFObject
{
public:
    MTAudioProcessingTap(const MTAudioProcessingTapCallbacks& callbacks, MTAudioProcessingTapCreationFlags flags);
    ~MTAudioProcessingTap() override;

    MTAudioProcessingTapCreationFlags creationFlags() const { return m_Flags; }
    void* storage() const { return m_Storage; }
    bool isPrepared() const { return m_Prepared; }

    // Where a process call's fetches come from: fills planar float buffers
    // with up to `frames` frames, returns the count and the range.
    class Source
    {
    public:
        virtual CMItemCount Fetch(CMItemCount frames, AudioBufferList* buffers, CMTimeRange* range, MTAudioProcessingTapFlags* flags) = 0;

    protected:
        ~Source() = default;
    };
    void Prepare(CMItemCount maxFrames, const AudioStreamBasicDescription& format);
    void Unprepare();
    // One block through the process callback; the frames it leaves for output.
    CMItemCount Process(Source& source, CMItemCount frames, AudioBufferList* buffers, MTAudioProcessingTapFlags* flagsOut);
    OSStatus GetSourceAudio(CMItemCount frames, AudioBufferList* buffers, MTAudioProcessingTapFlags* flagsOut, CMTimeRange* rangeOut,
                            CMItemCount* framesOut);

private:
    MTAudioProcessingTapCallbacks m_Callbacks;
    MTAudioProcessingTapCreationFlags m_Flags;
    void* m_Storage = nullptr;
    bool m_Prepared = false;
    AudioStreamBasicDescription m_Format;
    Source* m_Source = nullptr;
};
} // namespace avfoundation
