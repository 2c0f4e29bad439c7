#pragma once
// Byte sources (memory, the kit's file hooks, the C library) and decoders
// over them: 16-bit PCM, WAV and Ogg Vorbis through libsndfile, tracker
// modules through libopenmpt. Decoders yield interleaved float frames.

#include "Platform/Audio/AudioKitInternal.h"

#include <cstdint>
#include <cstdio>

namespace FMOD
{
namespace kit
{
// Random-access bytes of one range of a file or of memory.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Bytes read; fewer than asked only at the end or on a failure.
    virtual size_t Read(void* buffer, size_t size) = 0;
    virtual bool Seek(uint64_t position) = 0;
    virtual uint64_t Tell() const = 0;
    virtual uint64_t Size() const = 0;
};

// Where a sound's bytes are, kept so that streams and sub-sounds can open
// their own source later: the name (or pointer) given to createSound, its
// hooks, the range.
struct FileRef
{
    const char* name = nullptr; // points into `nameCopy` for file names
    std::string nameCopy;
    bool memory = false; // `name` is the data itself
    FMOD_FILE_OPENCALLBACK open = nullptr;
    FMOD_FILE_CLOSECALLBACK close = nullptr;
    FMOD_FILE_READCALLBACK read = nullptr;
    FMOD_FILE_SEEKCALLBACK seek = nullptr;
    uint64_t offset = 0;
    uint64_t length = 0; // 0: to the end
};

// A source over the range [offset, offset + length) of the reference, or
// null with the reason in `result`.
ByteSource* OpenByteSource(const FileRef& ref, uint64_t offset, uint64_t length, FMOD_RESULT* result);
// A source over memory the caller keeps alive.
ByteSource* MemorySource(const void* data, size_t size);

class Decoder
{
public:
    virtual ~Decoder() = default;
    // Interleaved frames read into `out`; fewer than asked only at the end.
    virtual uint64_t Read(float* out, uint64_t frames) = 0;
    virtual bool Seek(uint64_t frame) = 0;
};

enum class Codec
{
    None,
    PCM16,   // little-endian int16 frames
    Sndfile, // WAV or Ogg Vorbis
    Tracker, // IT, XM, S3M, MOD
};

struct DecoderFormat
{
    int channels = 0;
    int rate = 0;
    uint64_t frames = 0;
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    FMOD_SOUND_FORMAT format = FMOD_SOUND_FORMAT_PCM16;
};

// Takes the source (deleted with the decoder, or at once on failure). For
// PCM16 `format` gives channels, rate and frames; otherwise it is filled.
// Trackers render at `trackerRate` in stereo. Null when the data is not of
// the codec or not one we play (FMOD_ERR_FORMAT), or unreadable.
Decoder* OpenDecoder(Codec codec, ByteSource* source, DecoderFormat& format, int trackerRate, FMOD_RESULT* result);

// What the first bytes of a file are.
enum class Sniffed
{
    Unknown,
    Bank,
    Wav,
    Ogg,
    Mpeg,
};
Sniffed SniffHeader(const uint8_t* bytes, size_t size);
// libopenmpt's answer for a header: 1 a module, 0 not, -1 more bytes wanted.
int ProbeTracker(const uint8_t* bytes, size_t size, uint64_t fileSize);
}
}
