#pragma once
// Sounds read from files: what System.cpp's sound and channel code calls.

#include "Platform/Audio/AudioKitCodecs.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace FMOD
{
namespace kit
{
struct Chunk
{
    uint64_t start = 0;
    uint64_t frames = 0;
    SampleVector data;
    bool Holds(uint64_t frame) const { return frames != 0 && frame >= start && frame - start < frames; }
};

// A decoder and the frames it gave last: the mixer reads the two latest
// chunks, so that interpolation across a chunk's end finds both frames.
// Streams also keep a queue the streaming thread fills ahead, in the order
// the channel plays (wrapping at the loop end).
struct SoundCursor
{
    static constexpr int kQueue = 4;
    std::mutex decodeLock; // held while the decoder runs
    std::mutex queueLock;  // guards the queue and the plan
    Decoder* decoder = nullptr;
    int channels = 1;
    uint64_t chunkFrames = 1024;
    uint64_t decodePos = 0; // the next frame the decoder gives
    bool failed = false;
    Chunk window[2]; // mixer only: [1] the latest, [0] the one before
    Chunk queue[kQueue];
    int head = 0, count = 0;
    uint64_t generation = 0;   // moves on at every flush
    uint64_t nextStart = ~0ull; // where the read-ahead goes on; none at the end
    bool active = false;
    bool loop = false;
    uint64_t loopStart = 0, loopEnd = 0, length = 0;
    Chunk spare; // the streaming thread's buffer
};

struct SoundSource
{
    Codec codec = Codec::None;
    bool stream = false;
    DecoderFormat format;
    // Compressed samples: the encoded bytes, one decoder per channel.
    Vector<unsigned char> bytes;
    // Streams: where the bytes are, for a cursor opened at the first play.
    FileRef file;
    uint64_t offset = 0, size = 0;
    int trackerRate = 48000;
    unsigned int decodeFrames = 0;
    SoundCursor* cursor = nullptr;
};

// A non-blocking open: the loader builds `result` aside; `update` moves it
// into the sound callers hold.
struct OpenJob
{
    SystemState* system = nullptr;
    FileRef ref;
    FMOD_MODE mode = 0;
    FMOD_CREATESOUNDEXINFO info = {};
    SoundState* result = nullptr;
    FMOD_RESULT code = FMOD_OK;
    std::atomic<int> phase{0}; // 0 waiting, 1 loading, 2 done
    bool orphaned = false;     // the sound was released while loading (under the job lock)
};

struct SoundWorker
{
    std::mutex streamLock;
    std::condition_variable streamWake;
    Vector<SoundCursor*> streams;
    std::thread streamer;
    std::mutex jobLock;
    std::condition_variable jobWake;
    Vector<OpenJob*> jobs;
    std::thread loader;
    bool quit = false;
};

// createSound for anything but user and raw sounds.
FMOD_RESULT CreateFileSound(SystemState& s, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* info, Sound** sound);
// One frame of a compressed sample or stream, for the mixer.
const float* SourceFrame(ChannelState& c, SoundState& snd, uint64_t frame);
// Before a channel plays the sound: FMOD_ERR_NOTREADY while it opens; a
// stream stops its other channel and starts over.
FMOD_RESULT PrepareChannelSound(SystemState& s, ChannelState& c, SoundState& snd);
// When a channel ends (its sound still set).
void ChannelSoundEnded(SystemState& s, ChannelState& c);
// Before a sound's state goes.
void ReleaseSoundExtras(SystemState& s, SoundState* snd);
// In `update`: finished non-blocking opens become ready or failed.
void PublishOpens(SystemState& s);
// In `close`: the loader and the streaming thread stop.
void StopSoundWorker(SystemState& s);
}
}
