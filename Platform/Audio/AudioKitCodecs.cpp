/*
 * Turns stored sound into interleaved float frames in two layers. OpenByteSource or MemorySource
 * makes a ByteSource, a bounded range of bytes; OpenDecoder takes that over and returns a Decoder
 * for raw PCM, for libsndfile formats or for tracker modules. The PCM and libsndfile decoders keep
 * the source and depend on its position, so nobody else may read or seek it meanwhile, while the
 * tracker path reads it whole and deletes it at once. SniffHeader and ProbeTracker judge a format
 * from its leading bytes without opening anything.
 */
#include "Platform/Audio/AudioKitCodecs.h"

#include <libopenmpt/libopenmpt.h>
#include <ogg/ogg.h>
#include <sndfile.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace FMOD
{
namespace kit
{
namespace
{
// A source of m_Size bytes read at m_At: seeking stays within them.
class RangeSource : public ByteSource
{
public:
    // The end itself is a valid position, where reads return 0 bytes. A refused seek leaves the
    // position as it was.
    bool Seek(uint64_t position) override
    {
        if (position > m_Size)
            return false;
        m_At = position;
        return true;
    }
    uint64_t Tell() const override { return m_At; }
    uint64_t Size() const override { return m_Size; }

protected:
    explicit RangeSource(uint64_t size) : m_Size(size) {}
    uint64_t m_Size;
    uint64_t m_At = 0;
};

// Borrows the bytes: they are neither copied nor freed, so they must outlive this object.
class MemoryBytes : public RangeSource
{
public:
    MemoryBytes(const void* data, size_t size) : RangeSource(size), m_Data(static_cast<const uint8_t*>(data)) {}
    size_t Read(void* buffer, size_t size) override
    {
        // At 8 of 10 bytes, a request for 4 gives 2; at the end it gives 0.
        const size_t n = m_At < m_Size ? static_cast<size_t>(std::min<uint64_t>(size, m_Size - m_At)) : 0;
        // memcpy must not be given a null pointer even for zero bytes, so an empty read skips it.
        if (n != 0)
            std::memcpy(buffer, m_Data + m_At, n);
        m_At += n;
        return n;
    }

private:
    const uint8_t* m_Data;
};

// A range of a file opened through hooks. The hooks take 32-bit positions:
// a range reaching past 4 GiB is refused when it is opened.
class HookFile : public RangeSource
{
public:
    // Takes over the open handle; the destructor gives it back through the close hook, if there is
    // one.
    HookFile(const FileRef& ref, void* handle, void* user, uint64_t base, uint64_t size)
        : RangeSource(size), m_Ref(ref), m_Handle(handle), m_User(user), m_Base(base) {}
    ~HookFile() override
    {
        if (m_Ref.close != nullptr)
            m_Ref.close(m_Handle, m_User);
    }
    // Two positions are in play: m_At counts from the start of the range, m_Position is where the
    // hook's file really stands. Seek moves only m_At, and the difference is made good here.
    size_t Read(void* buffer, size_t size) override
    {
        if (m_At >= m_Size)
            return 0;
        size = static_cast<size_t>(std::min<uint64_t>(size, m_Size - m_At));
        // The seek hook is called only when the positions differ, so reading straight through from
        // offset 0 works without one. With a base of 100, the first read finds 0 != 100 and seeks
        // to 100.
        if (m_Position != m_Base + m_At)
        {
            if (m_Ref.seek == nullptr || m_Ref.seek(m_Handle, static_cast<unsigned int>(m_Base + m_At), m_User) != FMOD_OK)
                return 0;
            m_Position = m_Base + m_At;
        }
        size_t total = 0;
        while (total < size)
        {
            // The hook counts in unsigned int, so a larger request is split into pieces of at most
            // 1 GiB.
            const unsigned int want = static_cast<unsigned int>(std::min<size_t>(size - total, 1u << 30));
            unsigned int got = 0;
            const FMOD_RESULT r = m_Ref.read(m_Handle, static_cast<uint8_t*>(buffer) + total, want, &got, m_User);
            // A hook that reports more than was asked for must not push `total` past the end of
            // the buffer.
            got = std::min(got, want);
            total += got;
            m_Position += got;
            // An error or a short read ends the loop, but the bytes already received are still
            // counted and returned.
            if (r != FMOD_OK || got < want)
                break;
        }
        m_At += total;
        return total;
    }

private:
    FileRef m_Ref;
    void* m_Handle;
    void* m_User;
    uint64_t m_Base;
    uint64_t m_Position = 0; // where the hook's file stands: its start after the open
};

class StdioFile : public RangeSource
{
public:
    // Takes over an open, non-null file, which the destructor closes.
    StdioFile(std::FILE* file, uint64_t base, uint64_t size) : RangeSource(size), m_File(file), m_Base(base) {}
    ~StdioFile() override { std::fclose(m_File); }
    size_t Read(void* buffer, size_t size) override
    {
        if (m_At >= m_Size)
            return 0;
        size = static_cast<size_t>(std::min<uint64_t>(size, m_Size - m_At));
        // Seeks before each read, so no second position has to be tracked here as in HookFile.
        // off_t is the type that fseeko takes.
        if (fseeko(m_File, static_cast<off_t>(m_Base + m_At), SEEK_SET) != 0)
            return 0;
        const size_t n = std::fread(buffer, 1, size, m_File);
        m_At += n;
        return n;
    }

private:
    std::FILE* m_File;
    uint64_t m_Base;
};

// --- 16-bit PCM -------------------------------------------------------------

class PCM16Decoder : public Decoder
{
public:
    // Owns the source from here on. `channels` must be at least 1, since Read divides by it;
    // OpenDecoder checks that.
    PCM16Decoder(ByteSource* source, int channels, uint64_t frames) : m_Source(source), m_Channels(channels), m_Frames(frames) {}
    ~PCM16Decoder() override { Delete(m_Source); }
    uint64_t Read(float* out, uint64_t frames) override
    {
        // Cuts the request to what is left: at frame 900 of 1000, asking for 256 gives 100. The
        // inner min keeps the subtraction from going below zero.
        frames = std::min(frames, m_Frames - std::min(m_Frames, m_Frame));
        uint64_t done = 0;
        int16_t buffer[4096];
        // Whole frames that fit in the buffer: 2048 for stereo, 682 for six channels, where the
        // last 4 samples stay unused.
        const uint64_t perRead = sizeof(buffer) / sizeof(buffer[0]) / m_Channels;
        while (done < frames)
        {
            const uint64_t n = std::min(perRead, frames - done);
            const size_t bytes = m_Source->Read(buffer, static_cast<size_t>(n * m_Channels * 2));
            // Rounds down, so an incomplete frame at the end of the data is not played.
            const uint64_t got = bytes / (2 * m_Channels);
            for (uint64_t i = 0; i < got * m_Channels; ++i)
            {
                const uint8_t* b = reinterpret_cast<const uint8_t*>(buffer) + 2 * i;
                // Putting the value together from bytes makes it independent of the host's byte
                // order. Bytes 00 80 become -32768 and so -1.0; FF 7F becomes 32767, just below
                // 1.0.
                out[done * m_Channels + i] = static_cast<int16_t>(b[0] | (b[1] << 8)) / 32768.0f;
            }
            done += got;
            if (got < n)
                break;
        }
        m_Frame += done;
        return done;
    }
    bool Seek(uint64_t frame) override
    {
        // Stereo frame 100 starts at byte 400. Seeking to m_Frames is allowed and the next Read
        // then returns 0. m_Frame changes only once the source has moved, so the two stay in step.
        if (frame > m_Frames || !m_Source->Seek(frame * m_Channels * 2))
            return false;
        m_Frame = frame;
        return true;
    }

private:
    ByteSource* m_Source;
    int m_Channels;
    uint64_t m_Frames;
    uint64_t m_Frame = 0;
};

// --- libsndfile: WAV and Ogg Vorbis ----------------------------------------

sf_count_t VLength(void* user) { return static_cast<sf_count_t>(static_cast<ByteSource*>(user)->Size()); }
// `user` is the ByteSource given to sf_open_virtual. The answer is the new absolute position or
// -1: in a source of 1000 bytes, SEEK_END with -100 gives 900.
sf_count_t VSeek(sf_count_t offset, int whence, void* user)
{
    ByteSource& s = *static_cast<ByteSource*>(user);
    sf_count_t base = whence == SEEK_CUR ? static_cast<sf_count_t>(s.Tell()) : whence == SEEK_END ? static_cast<sf_count_t>(s.Size()) : 0;
    const sf_count_t target = base + offset;
    if (target < 0 || !s.Seek(static_cast<uint64_t>(target)))
        return -1;
    return target;
}
sf_count_t VRead(void* ptr, sf_count_t count, void* user)
{
    // A negative count would turn into a huge size_t in the cast below.
    if (count <= 0)
        return 0;
    return static_cast<sf_count_t>(static_cast<ByteSource*>(user)->Read(ptr, static_cast<size_t>(count)));
}
// Files are opened with SFM_READ only; this just fills the write slot of the callback table.
sf_count_t VWrite(const void*, sf_count_t, void*) { return 0; }
sf_count_t VTell(void* user) { return static_cast<sf_count_t>(static_cast<ByteSource*>(user)->Tell()); }

// Reads WAV and Vorbis alike, but seeks in two ways: m_ExactSeek is true for WAV, where
// libsndfile's seek is used directly, and false for Vorbis. m_Frame is the next frame to be read,
// and the Vorbis seek relies on it.
class SndfileDecoder : public Decoder
{
public:
    SndfileDecoder(ByteSource* source, SNDFILE* file, int channels, bool exactSeek)
        : m_Source(source), m_File(file), m_Channels(channels), m_ExactSeek(exactSeek) {}
    ~SndfileDecoder() override
    {
        // The file must be closed before the source is deleted, because libsndfile reaches the
        // source through its callbacks.
        sf_close(m_File);
        Delete(m_Source);
    }
    uint64_t Read(float* out, uint64_t frames) override
    {
        uint64_t done = 0;
        while (done < frames)
        {
            const sf_count_t got = sf_readf_float(m_File, out + done * m_Channels, static_cast<sf_count_t>(frames - done));
            // Zero means the end of the stream or an error; either way the caller gets the frames
            // decoded so far.
            if (got <= 0)
                break;
            done += static_cast<uint64_t>(got);
        }
        m_Frame += done;
        return done;
    }
    bool Seek(uint64_t frame) override
    {
        if (m_ExactSeek)
        {
            // sf_seek returns the position reached, or -1. Anything but the requested frame counts
            // as failure and leaves m_Frame unchanged.
            if (sf_seek(m_File, static_cast<sf_count_t>(frame), SEEK_SET) != static_cast<sf_count_t>(frame))
                return false;
            m_Frame = frame;
            return true;
        }
        // libsndfile's Vorbis seek may land frames off the asked-for one; its
        // seek to the start is exact. So: back to the start when going back,
        // then decode forward and drop the frames before the one asked for.
        if (frame < m_Frame)
        {
            if (sf_seek(m_File, 0, SEEK_SET) != 0)
                return false;
            m_Frame = 0;
        }
        float scratch[8 * 1024];
        // 1024 frames for eight channels, 4096 for stereo. OpenSndfile lets in 1 to 8 channels, so
        // this is never a division by zero.
        const uint64_t per = sizeof(scratch) / sizeof(scratch[0]) / m_Channels;
        while (m_Frame < frame)
        {
            const uint64_t n = std::min<uint64_t>(per, frame - m_Frame);
            // Read itself advances m_Frame, which ends the loop. A short read means that the
            // stream stops before the requested frame; the decoder then stays where decoding
            // stopped.
            if (Read(scratch, n) < n)
                return false;
        }
        return true;
    }

private:
    ByteSource* m_Source;
    SNDFILE* m_File;
    int m_Channels;
    bool m_ExactSeek;
    uint64_t m_Frame = 0;
};

// Whether the Ogg file's first stream opens with the three Vorbis headers,
// read from its first MiB. libsndfile leaks the codec's set-up when it meets
// broken headers itself, so they are checked before it sees them.
bool VorbisHeadersComplete(ByteSource& source)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    ogg_stream_state stream;
    bool streamOpen = false;
    vorbis_info info;
    vorbis_comment comment;
    vorbis_info_init(&info);
    vorbis_comment_init(&comment);
    int headers = 0;
    bool ok = true;
    uint64_t read = 0;
    source.Seek(0);
    // Each pass either takes a page out of the sync buffer or feeds it up to 4096 more bytes. The
    // limit on `read` keeps a long file without usable headers from being scanned to its end.
    while (ok && headers < 3 && read < (1u << 20))
    {
        ogg_page page;
        const int paged = ogg_sync_pageout(&sync, &page);
        if (paged < 0)
            continue; // skipped bytes before a page
        if (paged == 0)
        {
            char* buffer = ogg_sync_buffer(&sync, 4096);
            const size_t got = buffer != nullptr ? source.Read(buffer, 4096) : 0;
            // No more bytes before the third header: the headers are incomplete.
            if (got == 0)
                ok = false;
            ogg_sync_wrote(&sync, static_cast<long>(got));
            read += got;
            continue;
        }
        if (!streamOpen)
        {
            // The first page's serial number selects the stream to check; pages of other streams
            // are passed over below.
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamOpen = true;
        }
        if (ogg_page_serialno(&page) != stream.serialno)
            continue;
        ogg_stream_pagein(&stream, &page);
        ogg_packet packet;
        int out;
        // The headers may share a page or run over several, so packets are taken until the page
        // has no more. 0 means another page is needed, a negative value means a gap in the data,
        // which counts as broken.
        while (ok && headers < 3 && (out = ogg_stream_packetout(&stream, &packet)) != 0)
        {
            if (out < 0 || vorbis_synthesis_headerin(&info, &comment, &packet) != 0)
                ok = false;
            else
                ++headers;
        }
    }
    // The stream state is initialised only once a page has been seen, so it must not be cleared
    // before that.
    if (streamOpen)
        ogg_stream_clear(&stream);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    ogg_sync_clear(&sync);
    // Back to the first byte, because libsndfile parses the same source from the start.
    source.Seek(0);
    return ok && headers == 3;
}

// Takes over the source: a refusal deletes it, and success hands it to the SndfileDecoder.
// `format` is filled only after the file has been accepted.
Decoder* OpenSndfile(ByteSource* source, DecoderFormat& format, FMOD_RESULT* result)
{
    uint8_t magic[4] = {};
    // Only Ogg data goes through the header check; a source shorter than 4 bytes is left for
    // libsndfile to refuse.
    const bool ogg = source->Seek(0) && source->Read(magic, 4) == 4 && std::memcmp(magic, "OggS", 4) == 0;
    source->Seek(0);
    if (ogg && !VorbisHeadersComplete(*source))
    {
        Delete(source);
        *result = FMOD_ERR_FORMAT;
        return nullptr;
    }
    SF_VIRTUAL_IO io = {&VLength, &VSeek, &VRead, &VWrite, &VTell};
    SF_INFO info = {};
    // The source goes in as the callbacks' `user` pointer, so it has to stay alive until sf_close.
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, source);
    if (file == nullptr)
    {
        Delete(source);
        *result = FMOD_ERR_FORMAT;
        return nullptr;
    }
    // libsndfile reads more than we play: only WAV (PCM or float) and Vorbis.
    const int major = info.format & SF_FORMAT_TYPEMASK;
    const int minor = info.format & SF_FORMAT_SUBMASK;
    const bool wav = (major == SF_FORMAT_WAV || major == SF_FORMAT_WAVEX) &&
                     (minor == SF_FORMAT_PCM_U8 || minor == SF_FORMAT_PCM_16 || minor == SF_FORMAT_PCM_24 ||
                         minor == SF_FORMAT_PCM_32 || minor == SF_FORMAT_FLOAT || minor == SF_FORMAT_DOUBLE);
    const bool vorbis = major == SF_FORMAT_OGG && minor == SF_FORMAT_VORBIS;
    // The limit of 8 channels is also what the scratch buffer in SndfileDecoder::Seek is sized
    // for.
    if ((!wav && !vorbis) || info.channels < 1 || info.channels > 8 || info.samplerate < 1 || info.samplerate > 384000 || info.frames < 0)
    {
        sf_close(file);
        Delete(source);
        *result = FMOD_ERR_FORMAT;
        return nullptr;
    }
    // Floats of integer data read as value / 2^(bits - 1), as written.
    sf_command(file, SFC_SET_NORM_FLOAT, nullptr, SF_TRUE);
    format.channels = info.channels;
    format.rate = info.samplerate;
    format.frames = static_cast<uint64_t>(info.frames);
    format.type = wav ? FMOD_SOUND_TYPE_WAV : FMOD_SOUND_TYPE_OGGVORBIS;
    // Describes the stored samples only; Read delivers floats in each case. Vorbis has no fixed
    // sample width and is reported as 16-bit, and WAV doubles are reported as float.
    format.format = !wav ? FMOD_SOUND_FORMAT_PCM16 : minor == SF_FORMAT_PCM_U8 ? FMOD_SOUND_FORMAT_PCM8 : minor == SF_FORMAT_PCM_16 ? FMOD_SOUND_FORMAT_PCM16 : minor == SF_FORMAT_PCM_24 ? FMOD_SOUND_FORMAT_PCM24 : minor == SF_FORMAT_PCM_32 ? FMOD_SOUND_FORMAT_PCM32 : FMOD_SOUND_FORMAT_PCMFLOAT;
    // `wav` becomes the exactSeek flag.
    Decoder* decoder = New<SndfileDecoder>(source, file, info.channels, wav);
    *result = decoder != nullptr ? FMOD_OK : FMOD_ERR_MEMORY;
    return decoder;
}

// --- libopenmpt: tracker modules -------------------------------------------

// Tracker files are small: they are read whole and rendered from memory.
class TrackerDecoder : public Decoder
{
public:
    // Takes over the module, which the destructor destroys, and the file's bytes, which live as
    // long as the decoder.
    TrackerDecoder(openmpt_module* module, Vector<unsigned char>&& bytes, int rate) : m_Module(module), m_Bytes(std::move(bytes)), m_Rate(rate) {}
    ~TrackerDecoder() override { openmpt_module_destroy(m_Module); }
    uint64_t Read(float* out, uint64_t frames) override
    {
        uint64_t done = 0;
        while (done < frames)
        {
            const size_t want = static_cast<size_t>(std::min<uint64_t>(frames - done, 4096));
            // The output is always stereo, hence `done * 2`. A return of 0 means the song has
            // ended.
            const size_t got = openmpt_module_read_interleaved_float_stereo(m_Module, m_Rate, want, out + done * 2);
            done += got;
            if (got == 0)
                break;
        }
        return done;
    }
    bool Seek(uint64_t frame) override
    {
        // The library seeks by time: at 48000 Hz, frame 72000 is 1.5 seconds.
        openmpt_module_set_position_seconds(m_Module, static_cast<double>(frame) / m_Rate);
        // The module's own seek lands on a row; the frames before the
        // asked-for one are rendered and dropped.
        const double at = openmpt_module_get_position_seconds(m_Module);
        // If the seek lands on a row at 1.4375 s, `reached` is 69000, and the loop below drops
        // 3000 frames as 1024 + 1024 + 952.
        uint64_t reached = static_cast<uint64_t>(std::max(0.0, at) * m_Rate);
        // Rendering only goes forward, so a landing point after the requested frame means starting
        // again from the beginning.
        if (reached > frame)
        {
            openmpt_module_set_position_seconds(m_Module, 0);
            reached = 0;
        }
        float scratch[2 * 1024];
        while (reached < frame)
        {
            const uint64_t n = std::min<uint64_t>(1024, frame - reached);
            const uint64_t got = Read(scratch, n);
            reached += got;
            // The song ended before the requested frame.
            if (got < n)
                return false;
        }
        return true;
    }

private:
    openmpt_module* m_Module;
    Vector<unsigned char> m_Bytes;
    int m_Rate;
};

// Takes over the source and deletes it as soon as the bytes are in memory. FMOD_ERR_FORMAT is set
// in advance, so the early returns below report it unless they set another code.
Decoder* OpenTracker(ByteSource* source, DecoderFormat& format, int rate, FMOD_RESULT* result)
{
    const uint64_t size = source->Size();
    *result = FMOD_ERR_FORMAT;
    // Since the whole file is loaded, empty files and files above 64 MiB are refused before
    // anything is allocated.
    if (size == 0 || size > (64u << 20))
    {
        Delete(source);
        return nullptr;
    }
    Vector<unsigned char> bytes(static_cast<size_t>(size));
    const size_t got = source->Seek(0) ? source->Read(bytes.data(), bytes.size()) : 0;
    Delete(source);
    // A short read is reported as a damaged file, not as an unknown format.
    if (got != bytes.size())
    {
        *result = FMOD_ERR_FILE_BAD;
        return nullptr;
    }
    openmpt_module* module = openmpt_module_create_from_memory2(bytes.data(), bytes.size(), &openmpt_log_func_silent, nullptr,
        &openmpt_error_func_ignore, nullptr, nullptr, nullptr, nullptr);
    if (module == nullptr)
        return nullptr;
    const char* type = openmpt_module_get_metadata(module, "type");
    // Stays unknown for anything but the four types below, and an unknown type is refused further
    // down even though libopenmpt could load it.
    FMOD_SOUND_TYPE kind = FMOD_SOUND_TYPE_UNKNOWN;
    if (type != nullptr)
    {
        if (std::strcmp(type, "it") == 0)
            kind = FMOD_SOUND_TYPE_IT;
        else if (std::strcmp(type, "xm") == 0)
            kind = FMOD_SOUND_TYPE_XM;
        else if (std::strcmp(type, "s3m") == 0)
            kind = FMOD_SOUND_TYPE_S3M;
        else if (std::strcmp(type, "mod") == 0)
            kind = FMOD_SOUND_TYPE_MOD;
        // The string belongs to the caller and must go back to libopenmpt, but only after the
        // comparisons.
        openmpt_free_string(type);
    }
    const double seconds = openmpt_module_get_duration_seconds(module);
    // `!(seconds >= 0)` is also true for NaN, which `seconds < 0` would let through; an infinite
    // length fails the 24-hour limit. Both must be stopped before the conversion to an integer.
    if (kind == FMOD_SOUND_TYPE_UNKNOWN || !(seconds >= 0) || seconds > 24 * 3600.0)
    {
        openmpt_module_destroy(module);
        return nullptr;
    }
    format.channels = 2;
    format.rate = rate;
    // 90.5 seconds at 48000 Hz give 4344000 frames.
    format.frames = static_cast<uint64_t>(seconds * rate);
    format.type = kind;
    format.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    Decoder* decoder = New<TrackerDecoder>(module, std::move(bytes), rate);
    *result = decoder != nullptr ? FMOD_OK : FMOD_ERR_MEMORY;
    // Without a decoder no destructor will destroy the module, so it is done here.
    if (decoder == nullptr)
        openmpt_module_destroy(module);
    return decoder;
}
}

// The data is not copied and must stay valid while the source, or a decoder that keeps it, is in
// use.
ByteSource* MemorySource(const void* data, size_t size)
{
    return New<MemoryBytes>(data, size);
}

// Tries memory, then the hooks, then a plain file by name. A `length` of 0 means up to the end,
// and a longer one is cut to what is there. A null return with FMOD_OK means that the source could
// not be allocated; OpenDecoder turns such a null into FMOD_ERR_MEMORY.
ByteSource* OpenByteSource(const FileRef& ref, uint64_t offset, uint64_t length, FMOD_RESULT* result)
{
    *result = FMOD_OK;
    if (ref.memory)
    {
        // Memory: the reference's length is the size of the data.
        if (offset > ref.length)
        {
            *result = FMOD_ERR_FILE_BAD;
            return nullptr;
        }
        // With 1000 bytes and offset 200, a length of 0 or 900 gives 800, and a length of 300
        // gives 300.
        const uint64_t size = length != 0 ? std::min(length, ref.length - offset) : ref.length - offset;
        return New<MemoryBytes>(ref.name + offset, static_cast<size_t>(size));
    }
    // Both hooks are required, otherwise the name is opened as an ordinary file. The seek and
    // close hooks may be null.
    if (ref.open != nullptr && ref.read != nullptr)
    {
        unsigned int fileSize = 0;
        void* handle = nullptr;
        void* user = nullptr;
        const FMOD_RESULT r = ref.open(ref.name, 0, &fileSize, &handle, &user);
        if (r != FMOD_OK)
        {
            *result = r;
            return nullptr;
        }
        // The hooks seek by 32-bit positions: the range must end below 4 GiB.
        if (offset > fileSize || (length != 0 && offset + length > 0xFFFFFFFFull))
        {
            if (ref.close != nullptr)
                ref.close(handle, user);
            *result = FMOD_ERR_FILE_BAD;
            return nullptr;
        }
        const uint64_t size = length != 0 ? std::min<uint64_t>(length, fileSize - offset) : fileSize - offset;
        return New<HookFile>(ref, handle, user, offset, size);
    }
    std::FILE* f = ref.name != nullptr ? std::fopen(ref.name, "rb") : nullptr;
    if (f == nullptr)
    {
        *result = FMOD_ERR_FILE_NOTFOUND;
        return nullptr;
    }
    uint64_t fileSize = 0;
    if (fseeko(f, 0, SEEK_END) == 0)
        fileSize = static_cast<uint64_t>(ftello(f));
    if (offset > fileSize)
    {
        std::fclose(f);
        *result = FMOD_ERR_FILE_BAD;
        return nullptr;
    }
    const uint64_t size = length != 0 ? std::min(length, fileSize - offset) : fileSize - offset;
    return New<StdioFile>(f, offset, size);
}

// Takes over `source`, so the caller must not use or delete it afterwards. For PCM16, `format` is
// an input whose channels and frames must be set; the other codecs fill it in. `trackerRate`
// matters only to tracker modules, which are rendered at that rate.
Decoder* OpenDecoder(Codec codec, ByteSource* source, DecoderFormat& format, int trackerRate, FMOD_RESULT* result)
{
    if (source == nullptr)
    {
        *result = FMOD_ERR_MEMORY;
        return nullptr;
    }
    switch (codec)
    {
    case Codec::PCM16:
    {
        if (format.channels < 1 || format.channels > 8)
        {
            Delete(source);
            *result = FMOD_ERR_FORMAT;
            return nullptr;
        }
        Decoder* d = New<PCM16Decoder>(source, format.channels, format.frames);
        *result = d != nullptr ? FMOD_OK : FMOD_ERR_MEMORY;
        return d;
    }
    case Codec::Sndfile:
        return OpenSndfile(source, format, result);
    case Codec::Tracker:
        return OpenTracker(source, format, trackerRate, result);
    default:
        // Even an unknown codec consumes the source, so callers have one ownership rule for all
        // codecs.
        Delete(source);
        *result = FMOD_ERR_FORMAT;
        return nullptr;
    }
}

// Each test checks `size` before it touches the bytes, so a short or empty header simply comes out
// as Unknown.
Sniffed SniffHeader(const uint8_t* b, size_t size)
{
    if (size >= 4 && std::memcmp(b, "VSBK", 4) == 0)
        return Sniffed::Bank;
    // Bytes 4 to 7 hold the RIFF chunk size and are not compared.
    if (size >= 12 && (std::memcmp(b, "RIFF", 4) == 0 || std::memcmp(b, "RF64", 4) == 0) && std::memcmp(b + 8, "WAVE", 4) == 0)
        return Sniffed::Wav;
    if (size >= 4 && std::memcmp(b, "OggS", 4) == 0)
        return Sniffed::Ogg;
    // An ID3 tag, or an MPEG audio frame header: sync, a layer, a bit rate
    // index other than 15 and a known sampling rate.
    if (size >= 3 && std::memcmp(b, "ID3", 3) == 0)
        return Sniffed::Mpeg;
    // FF FB 90 00 passes: the sync bits are set, the layer bits are 01, the bit rate index is 9
    // and the rate index is 0. FF F1 fails because its layer bits are 00, as in AAC's ADTS
    // headers.
    if (size >= 4 && b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[1] & 0x06) != 0 && (b[2] & 0xF0) != 0xF0 && (b[2] & 0x0C) != 0x0C)
        return Sniffed::Mpeg;
    return Sniffed::Unknown;
}

// Returns 1 for a module, 0 for no module or an error, and -1 when more bytes are needed to
// decide. Compare with 1: -1 is also true as a condition. `bytes` may be just the start of the
// file, while `fileSize` is its full size.
int ProbeTracker(const uint8_t* bytes, size_t size, uint64_t fileSize)
{
    const int r = openmpt_probe_file_header(OPENMPT_PROBE_FILE_HEADER_FLAGS_MODULES, bytes, size, fileSize, &openmpt_log_func_silent,
        nullptr, &openmpt_error_func_ignore, nullptr, nullptr, nullptr);
    return r == OPENMPT_PROBE_FILE_HEADER_RESULT_SUCCESS ? 1 : r == OPENMPT_PROBE_FILE_HEADER_RESULT_WANTMOREDATA ? -1 : 0;
}
}
}
