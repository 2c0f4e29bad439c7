// Sounds from files and memory: the kit's bank, WAV and Ogg Vorbis, tracker
// modules. Samples are decoded whole at the open; compressed samples keep
// their bytes and every channel decodes its own way through them; streams
// read from their file, decoded ahead by the streaming thread.
#include "Platform/Audio/AudioKitBankInternal.h"
#include "Platform/Audio/AudioKitSoundInternal.h"

#include <algorithm>
#include <cstring>

namespace FMOD
{
namespace kit
{
namespace
{
// A sample decoded whole is refused beyond this many floats (1 GiB).
constexpr uint64_t kMaxDecodedSamples = 1ull << 28;
// One silent frame for up to eight channels. SourceFrame returns it when there is no cursor or the
// wanted frame lies past the end, so its caller always gets a pointer it can read.
const float kSilence[8] = {};

void FreeSoundTree(SoundState* snd);

void FreeCursor(SoundCursor* cursor)
{
    if (cursor == nullptr)
        return;
    Delete(cursor->decoder);
    Delete(cursor);
}

// Takes over the decoder: when the cursor cannot be allocated the decoder is deleted here, so
// callers must not free it after a null return. Only a cursor with read-ahead gets buffers for the
// queue and the spare chunk.
SoundCursor* NewCursor(Decoder* decoder, int channels, uint64_t chunkFrames, bool readAhead)
{
    SoundCursor* cursor = New<SoundCursor>();
    if (cursor == nullptr)
    {
        Delete(decoder);
        return nullptr;
    }
    cursor->decoder = decoder;
    cursor->channels = channels;
    // A small request is raised to 64 frames, so a decode buffer of 10 frames gives chunks of 64.
    // Every buffer below gets the same size, because they trade places by swapping and DecodeChunk
    // may write a full chunk into whichever it is given.
    cursor->chunkFrames = std::max<uint64_t>(chunkFrames, 64);
    const size_t samples = static_cast<size_t>(cursor->chunkFrames) * channels;
    for (Chunk& c : cursor->window)
        c.data.assign(samples, 0.0f);
    if (readAhead)
    {
        for (Chunk& c : cursor->queue)
            c.data.assign(samples, 0.0f);
        cursor->spare.data.assign(samples, 0.0f);
    }
    return cursor;
}

void FreeSource(SoundSource* source)
{
    if (source == nullptr)
        return;
    FreeCursor(source->cursor);
    Delete(source);
}

// Frees sub-sounds first, then the source and the sound itself. It does not take cursors off the
// streaming thread's list, so a source that has been played must go through RemoveStream before it
// is freed.
void FreeSoundTree(SoundState* snd)
{
    if (snd == nullptr)
        return;
    for (SoundState* sub : snd->subSounds)
        FreeSoundTree(sub);
    FreeSource(snd->source);
    Delete(snd);
}

// Where chunk [start, end) is followed in play order; ~0 at the end.
uint64_t After(const SoundCursor& c, uint64_t end)
{
    // Equality is enough because DecodeChunk cuts chunks at the loop end. With a loop from 2000 to
    // 9000 and chunks of 4096, the chunks start at 0, 4096 and 8192; the last holds 808 frames,
    // ends at 9000 and is followed by 2000.
    if (c.loop && end == c.loopEnd)
        return c.loopStart;
    return end < c.length ? end : ~0ull;
}

// A snapshot of the cursor's loop and length, so that a chunk can be decoded without holding the
// queue lock while the mixer changes the cursor's own values.
struct Plan
{
    bool loop;
    uint64_t loopEnd, length;
};

// The play plan as the mixer last set it; read under the queue lock.
Plan PlanOf(const SoundCursor& c)
{
    return Plan{c.loop, c.loopEnd, c.length};
}

// Decodes the chunk that starts at `frame` (never past the loop end while
// looping); a decoder that ends early leaves silence.
void DecodeChunk(SoundCursor& c, const Plan& plan, uint64_t frame, Chunk& into)
{
    // A frame at or beyond the loop end is not pulled back into the loop; it plays on to the end
    // of the sound. A frame at or beyond the limit gives a chunk of zero frames.
    const uint64_t limit = plan.loop && frame < plan.loopEnd ? plan.loopEnd : plan.length;
    const uint64_t n = frame < limit ? std::min(c.chunkFrames, limit - frame) : 0;
    into.start = frame;
    into.frames = n;
    if (n == 0)
        return;
    uint64_t got = 0;
    // A failed seek is remembered in the cursor: later chunks skip the decoder and are filled with
    // silence, but keep their full frame count so playing goes on in time.
    if (!c.failed && c.decoder != nullptr)
    {
        // Chunks in sequence need no seek. After a short read decodePos is where the decoder
        // really stands: if 1000 of 4096 frames came from frame 0, it is 1000, and the chunk at
        // 4096 seeks first.
        if (c.decodePos != frame && !c.decoder->Seek(frame))
            c.failed = true;
        else
        {
            got = c.decoder->Read(into.data.data(), n);
            c.decodePos = frame + got;
        }
    }
    // The buffers are reused, so the part the decoder did not fill still holds samples of an
    // earlier chunk and must be cleared.
    std::fill(into.data.begin() + static_cast<ptrdiff_t>(got * c.channels), into.data.begin() + static_cast<ptrdiff_t>(n * c.channels), 0.0f);
}

// Call with the cursor's queue lock held, since the streaming thread reads these fields under it.
// Both loop modes are played as a plain forward loop here.
void SetPlan(SoundCursor& cursor, const ChannelState& ch, const SoundState& snd)
{
    cursor.loop = (ch.mode & (FMOD_LOOP_NORMAL | FMOD_LOOP_BIDI)) != 0;
    cursor.length = snd.lengthFrames;
    cursor.loopStart = std::min(snd.loopStart, snd.lengthFrames);
    // The loop is kept at least one frame long, so that following it always moves on. The upper
    // bound is raised along with the lower one, as std::clamp needs them in order: an empty sound
    // gives a start of 0 and an end of 1.
    cursor.loopEnd = std::clamp(snd.loopEnd, cursor.loopStart + 1, std::max(cursor.loopStart + 1, snd.lengthFrames));
}

// --- The streaming thread and the loader -----------------------------------

void StreamLoop(SoundWorker* w)
{
    // The stream lock is held for a whole pass over the list and let go only in the wait below.
    // Once RemoveStream has had the lock, this thread is therefore done with the cursor. Locks are
    // taken in the order stream, decode, queue; taking them the other way round elsewhere could
    // deadlock.
    std::unique_lock<std::mutex> lock(w->streamLock);
    while (!w->quit)
    {
        bool worked = false;
        for (SoundCursor* c : w->streams)
        {
            std::lock_guard<std::mutex> decode(c->decodeLock);
            uint64_t start, generation;
            Plan plan;
            {
                // The queue lock covers only the copying of the request. It is free during the
                // decode, so the mixer can go on taking finished chunks.
                std::lock_guard<std::mutex> q(c->queueLock);
                if (!c->active || c->count >= SoundCursor::kQueue || c->nextStart == ~0ull)
                    continue;
                start = c->nextStart;
                generation = c->generation;
                plan = PlanOf(*c);
            }
            DecodeChunk(*c, plan, start, c->spare);
            std::lock_guard<std::mutex> q(c->queueLock);
            // ChannelSoundEnded empties the queue without waiting for the decode lock, so the
            // playback this chunk was meant for may be over by now. The changed generation shows
            // that, and the chunk is dropped.
            if (generation != c->generation || c->count >= SoundCursor::kQueue)
                continue;
            // The queue is a ring: if it were four long, head 2 and count 3 would put the new
            // chunk in slot 1.
            Chunk& slot = c->queue[(c->head + c->count) % SoundCursor::kQueue];
            slot.start = c->spare.start;
            slot.frames = c->spare.frames;
            // Swapping hands the samples over without a copy and leaves the slot's old buffer as
            // the next spare.
            slot.data.swap(c->spare.data);
            ++c->count;
            c->nextStart = c->spare.frames != 0 ? After(*c, c->spare.start + c->spare.frames) : ~0ull;
            worked = true;
        }
        // The wait releases the stream lock, which lets AddStream and RemoveStream in. Its time
        // limit matters because the mixer notifies without taking that lock, so a wake-up can come
        // just before the wait begins and be missed.
        if (!worked)
            w->streamWake.wait_for(lock, std::chrono::milliseconds(20));
    }
}

FMOD_RESULT OpenInto(SystemState& s, const FileRef& ref, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info, SoundState& into);

// Opens queued jobs one at a time in the order they came. A job's phase is 1 while it is being
// opened and 2 once its result can be taken.
void LoaderLoop(SoundWorker* w)
{
    std::unique_lock<std::mutex> lock(w->jobLock);
    while (true)
    {
        w->jobWake.wait(lock, [w] { return w->quit || !w->jobs.empty(); });
        if (w->quit)
            return;
        OpenJob* job = w->jobs.front();
        w->jobs.erase(w->jobs.begin());
        // The sound was released before its open began. Nothing else refers to the job any more,
        // so it is freed without touching the file.
        if (job->orphaned)
        {
            Delete(job);
            continue;
        }
        job->phase.store(1);
        // The file is opened without the job lock, so that queueing another sound or releasing one
        // does not wait for the disk.
        lock.unlock();
        job->result = New<SoundState>();
        // This code stands if the sound state cannot be allocated; otherwise OpenInto's result
        // replaces it.
        job->code = FMOD_ERR_MEMORY;
        if (job->result != nullptr)
        {
            job->result->system = job->system;
            job->result->handle.state = job->result;
            job->result->mode = job->mode;
            job->code = OpenInto(*job->system, job->ref, job->mode, job->info, *job->result);
        }
        lock.lock();
        // The phase and the orphaned flag are settled under one job lock, so exactly one side
        // frees the job: this thread if the sound was released during the open, otherwise whoever
        // finds phase 2. A job that is not orphaned must not be touched after the lock is
        // released.
        job->phase.store(2);
        if (job->orphaned)
        {
            FreeSoundTree(job->result);
            Delete(job);
        }
    }
}

// The worker is made at first use and starts no thread by itself: AddStream starts the streamer,
// and a non-blocking open starts the loader.
SoundWorker& Worker(SystemState& s)
{
    if (s.worker == nullptr)
        s.worker = New<SoundWorker>();
    return *s.worker;
}

void AddStream(SystemState& s, SoundCursor* cursor)
{
    SoundWorker& w = Worker(s);
    std::lock_guard<std::mutex> lock(w.streamLock);
    w.streams.push_back(cursor);
    if (!w.streamer.joinable())
        w.streamer = std::thread(&StreamLoop, &w);
}

// Must come before a stream's cursor is freed. Waiting for the stream lock also waits out a decode
// in progress, and a cursor that was never added is simply not found.
void RemoveStream(SystemState& s, SoundCursor* cursor)
{
    if (s.worker == nullptr || cursor == nullptr)
        return;
    std::lock_guard<std::mutex> lock(s.worker->streamLock);
    Vector<SoundCursor*>& list = s.worker->streams;
    list.erase(std::remove(list.begin(), list.end(), cursor), list.end());
}

// --- Opening ----------------------------------------------------------------

// Decodes everything into the sound's sample data (one frame of lookahead
// silence after it).
FMOD_RESULT DecodeWhole(Decoder* decoder, int channels, uint64_t expectFrames, bool exact, SampleVector& data, uint64_t* frames)
{
    // The decoder belongs to this function from here on and is deleted on every way out, so
    // callers never free it.
    data.clear();
    const uint64_t step = 16384;
    uint64_t total = 0;
    while (true)
    {
        // Checked before the buffer grows, with the whole next step counted in. A stereo sound has
        // to end short of 134,217,728 frames, because at that total another step would pass the
        // limit.
        if ((total + step) * channels > kMaxDecodedSamples)
        {
            Delete(decoder);
            return FMOD_ERR_MEMORY;
        }
        data.resize(static_cast<size_t>((total + step) * channels));
        const uint64_t got = decoder->Read(data.data() + total * channels, step);
        total += got;
        // Only a short read marks the end. A sound of exactly 32768 frames takes three reads, the
        // last giving none.
        if (got < step)
            break;
    }
    Delete(decoder);
    if (exact && total != expectFrames)
        return FMOD_ERR_FILE_BAD;
    // The last read was short, so the buffer already has room for the extra frame and this only
    // cuts it down; the limit checked above still holds.
    data.resize(static_cast<size_t>((total + 1) * channels), 0.0f);
    data.shrink_to_fit();
    *frames = total;
    return FMOD_OK;
}

Vector<unsigned char> ReadAll(ByteSource* source, FMOD_RESULT* result)
{
    Vector<unsigned char> bytes;
    const uint64_t size = source->Size();
    // Sizes above 2 GiB are refused before anything is allocated. The source stays the caller's to
    // delete, and the returned bytes count only when the result is FMOD_OK.
    if (size > (1ull << 31))
    {
        *result = FMOD_ERR_MEMORY;
        return bytes;
    }
    bytes.resize(static_cast<size_t>(size));
    const bool ok = source->Seek(0) && source->Read(bytes.data(), bytes.size()) == bytes.size();
    *result = ok ? FMOD_OK : FMOD_ERR_FILE_BAD;
    return bytes;
}

// The loop starts out as the whole sound. OpenInto calls this a second time after decoding a
// sample, so that length and loop follow the frames really decoded and not the header.
void SetCommon(SoundState& snd, int channels, int rate, uint64_t frames)
{
    snd.channels = channels;
    snd.frequency = static_cast<float>(rate);
    snd.lengthFrames = frames;
    snd.loopStart = 0;
    snd.loopEnd = frames;
}

enum class Load
{
    Sample,
    Compressed,
    Stream,
};

// The stream flag wins if both flags are set, and a mode with neither gives a sample decoded
// whole.
Load LoadOf(FMOD_MODE mode)
{
    if ((mode & FMOD_CREATESTREAM) != 0)
        return Load::Stream;
    if ((mode & FMOD_CREATECOMPRESSEDSAMPLE) != 0)
        return Load::Compressed;
    return Load::Sample;
}

// One sub-sound of a bank whose bytes are [offset, offset + size) of `ref`.
FMOD_RESULT OpenBankEntry(SystemState& s, const FileRef& ref, ByteSource& bank, uint64_t base, const BankEntry& e, Load load,
    unsigned int decodeFrames, SoundState& sub)
{
    // This offset counts from the start of the bank, which is how the open bank source is read. A
    // stream opens the file anew and so adds the bank's own offset: with a bank at 5000, data at
    // 112 and an entry at 1000, the bank offset is 1112 and the file offset 6112.
    const uint64_t offset = base + e.offset;
    SetCommon(sub, static_cast<int>(e.channels), static_cast<int>(e.frequency), e.frames);
    sub.type = e.format == 0 ? FMOD_SOUND_TYPE_RAW : FMOD_SOUND_TYPE_OGGVORBIS;
    sub.format = FMOD_SOUND_FORMAT_PCM16;
    const Codec codec = e.format == 0 ? Codec::PCM16 : Codec::Sndfile;
    DecoderFormat format;
    format.channels = static_cast<int>(e.channels);
    format.rate = static_cast<int>(e.frequency);
    format.frames = e.frames;
    // The sub-sound's length and loop points come from the bank entry, so a Vorbis header that
    // disagrees on channels, rate or frames is treated as a bad file.
    auto checkVorbis = [&](const DecoderFormat& f) {
        return f.type == FMOD_SOUND_TYPE_OGGVORBIS && f.channels == static_cast<int>(e.channels) &&
               f.rate == static_cast<int>(e.frequency) && f.frames == e.frames;
    };
    // A Vorbis sub-sound kept undecoded: its header must open and say what
    // its entry says.
    auto vorbisHeaderMatches = [&](ByteSource* source, DecoderFormat& f) {
        FMOD_RESULT opened = FMOD_OK;
        Decoder* d = OpenDecoder(codec, source, f, s.rate, &opened);
        if (d == nullptr)
            return false;
        Delete(d);
        return checkVorbis(f);
    };
    if (load == Load::Stream)
    {
        // Streams open their own file at the first play; a Vorbis header is
        // checked now.
        if (codec == Codec::Sndfile)
        {
            FMOD_RESULT r = FMOD_OK;
            ByteSource* source = OpenByteSource(ref, ref.offset + offset, e.size, &r);
            if (source == nullptr)
                return r;
            DecoderFormat f;
            if (!vorbisHeaderMatches(source, f))
                return FMOD_ERR_FILE_BAD;
        }
        SoundSource* src = New<SoundSource>();
        src->codec = codec;
        src->stream = true;
        src->format = format;
        src->file = ref;
        // The copied name still points into the string of the ref it came from. It has to point at
        // this copy's own string, as the source outlives that ref. Names of memory data and of
        // user hooks have no copy and stay as given.
        if (!ref.nameCopy.empty())
            src->file.name = src->file.nameCopy.c_str();
        src->offset = ref.offset + offset;
        src->size = e.size;
        src->decodeFrames = decodeFrames;
        // The cursor is left null; PrepareChannelSound opens the file and makes it when the
        // sub-sound is first played.
        sub.source = src;
        return FMOD_OK;
    }
    // Samples and compressed samples read the bytes now.
    Vector<unsigned char> bytes(static_cast<size_t>(e.size));
    if (!bank.Seek(offset) || bank.Read(bytes.data(), bytes.size()) != bytes.size())
        return FMOD_ERR_FILE_BAD;
    FMOD_RESULT r = FMOD_OK;
    // Only Vorbis is kept encoded. A PCM16 entry asked for as a compressed sample goes on below
    // and is decoded whole.
    if (load == Load::Compressed && codec == Codec::Sndfile)
    {
        DecoderFormat f;
        if (!vorbisHeaderMatches(MemorySource(bytes.data(), bytes.size()), f))
            return FMOD_ERR_FILE_BAD;
        SoundSource* src = New<SoundSource>();
        src->codec = codec;
        src->format = f;
        // The decoder that checked the header is already deleted, so nothing is reading the bytes
        // when they change owner.
        src->bytes = std::move(bytes);
        sub.source = src;
        return FMOD_OK;
    }
    DecoderFormat f = format;
    Decoder* d = OpenDecoder(codec, MemorySource(bytes.data(), bytes.size()), f, s.rate, &r);
    if (d == nullptr)
        return codec == Codec::PCM16 ? r : FMOD_ERR_FILE_BAD;
    if (codec == Codec::Sndfile && !checkVorbis(f))
    {
        Delete(d);
        return FMOD_ERR_FILE_BAD;
    }
    uint64_t frames = 0;
    // The bytes are a local buffer and outlive the decoder, which DecodeWhole deletes before
    // returning. The exact check makes a decoded length other than the entry's an error.
    return DecodeWhole(d, format.channels, e.frames, true, sub.data, &frames);
}

FMOD_RESULT OpenBank(SystemState& s, const FileRef& ref, ByteSource& bank, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info, SoundState& into)
{
    uint8_t header[32];
    if (!bank.Seek(0) || bank.Read(header, sizeof(header)) != sizeof(header))
        return FMOD_ERR_FILE_BAD;
    uint32_t count = 0;
    uint64_t dataOffset = 0, dataSize = 0;
    FMOD_RESULT r = ReadBankHeader(header, sizeof(header), bank.Size(), &count, &dataOffset, &dataSize);
    if (r != FMOD_OK)
        return r;
    // The entries follow the 32-byte header directly, 40 bytes each, so three entries take bytes
    // 32 to 151. The read relies on the source still standing just after the header.
    Vector<unsigned char> table(static_cast<size_t>(count) * 40);
    if (bank.Read(table.data(), table.size()) != table.size())
        return FMOD_ERR_FILE_BAD;
    const Load load = LoadOf(mode);
    // The bank itself carries no audio: it has no frames, and what can be played is in its
    // sub-sounds.
    SetCommon(into, 1, s.rate, 0);
    into.type = FMOD_SOUND_TYPE_FSB;
    for (uint32_t i = 0; i < count; ++i)
    {
        BankEntry e;
        r = ReadBankEntry(table.data() + static_cast<size_t>(i) * 40, dataSize, e);
        if (r != FMOD_OK)
            return r;
        SoundState* sub = New<SoundState>();
        if (sub == nullptr)
            return FMOD_ERR_MEMORY;
        sub->system = into.system;
        sub->handle.state = sub;
        sub->parent = &into;
        sub->mode = into.mode;
        // Added to the bank before it is opened, so that if the open fails the caller finds the
        // sub-sound in the tree and frees it with the rest.
        into.subSounds.push_back(sub);
        r = OpenBankEntry(s, ref, bank, dataOffset, e, load, info.decodebuffersize, *sub);
        if (r != FMOD_OK)
            return r;
    }
    return FMOD_OK;
}

// Chooses the codec by content, not by file name, and fills the sound according to the load mode.
// On failure the sound may be partly filled, and freeing its source and sub-sounds is left to the
// caller.
FMOD_RESULT OpenInto(SystemState& s, const FileRef& ref, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO& info, SoundState& into)
{
    FMOD_RESULT r = FMOD_OK;
    ByteSource* source = OpenByteSource(ref, ref.offset, ref.length, &r);
    if (source == nullptr)
        return r;
    uint8_t head[4096];
    const size_t got = source->Read(head, sizeof(head));
    // The decoder or the bank reader gets the same source, so it must stand at the start again
    // after the look at the header.
    source->Seek(0);
    const Sniffed kind = SniffHeader(head, got);
    FMOD_SOUND_TYPE type = FMOD_SOUND_TYPE_UNKNOWN;
    Codec codec = Codec::None;
    switch (kind)
    {
    case Sniffed::Bank: type = FMOD_SOUND_TYPE_FSB; break;
    case Sniffed::Wav: type = FMOD_SOUND_TYPE_WAV; codec = Codec::Sndfile; break;
    case Sniffed::Ogg: type = FMOD_SOUND_TYPE_OGGVORBIS; codec = Codec::Sndfile; break;
    case Sniffed::Mpeg: type = FMOD_SOUND_TYPE_MPEG; break;
    default:
        if (ProbeTracker(head, got, source->Size()) != 0)
            codec = Codec::Tracker;
        break;
    }
    // Zero means the caller has no expectation; otherwise it must agree with the content. A
    // tracker's exact type is not known until its decoder is open, so at first any of the four
    // tracker types passes, and the comparison with the decoder's format below settles it.
    const int suggested = info.suggestedsoundtype;
    // MPEG is known but not played; content of no known kind neither.
    if (type == FMOD_SOUND_TYPE_MPEG || (type == FMOD_SOUND_TYPE_UNKNOWN && codec == Codec::None) ||
        (suggested != 0 && type != FMOD_SOUND_TYPE_UNKNOWN && suggested != type) ||
        (suggested != 0 && codec == Codec::Tracker && suggested != FMOD_SOUND_TYPE_IT && suggested != FMOD_SOUND_TYPE_XM &&
            suggested != FMOD_SOUND_TYPE_S3M && suggested != FMOD_SOUND_TYPE_MOD))
    {
        Delete(source);
        return FMOD_ERR_FORMAT;
    }
    if (type == FMOD_SOUND_TYPE_FSB)
    {
        r = OpenBank(s, ref, *source, mode, info, into);
        Delete(source);
        return r;
    }
    DecoderFormat format;
    Load load = LoadOf(mode);
    // Trackers are rendered as they play: a sample of one is a compressed sample.
    if (codec == Codec::Tracker && load == Load::Sample)
        load = Load::Compressed;
    // The source goes with the decoder from here: no path after this call deletes it, not even the
    // one where the open fails.
    Decoder* decoder = OpenDecoder(codec, source, format, s.rate, &r);
    if (decoder == nullptr)
        return r;
    if ((suggested != 0 && suggested != format.type) || (format.frames * static_cast<uint64_t>(format.channels)) > (1ull << 40))
    {
        Delete(decoder);
        return FMOD_ERR_FORMAT;
    }
    SetCommon(into, format.channels, format.rate, format.frames);
    into.type = format.type;
    into.format = format.format;
    // WAV holds PCM already: a compressed sample of it is a plain sample.
    if (load == Load::Compressed && format.type == FMOD_SOUND_TYPE_WAV)
        load = Load::Sample;
    // A whole sample ends up in the sound's data with no source, which is how PrepareChannelSound
    // knows that it needs no cursor.
    if (load == Load::Sample)
    {
        uint64_t frames = 0;
        r = DecodeWhole(decoder, format.channels, 0, false, into.data, &frames);
        if (r == FMOD_OK)
            SetCommon(into, format.channels, format.rate, frames);
        return r;
    }
    SoundSource* src = New<SoundSource>();
    if (src == nullptr)
    {
        Delete(decoder);
        return FMOD_ERR_MEMORY;
    }
    src->codec = codec;
    src->format = format;
    src->trackerRate = s.rate;
    src->decodeFrames = info.decodebuffersize;
    into.source = src;
    if (load == Load::Stream)
    {
        src->stream = true;
        src->file = ref;
        if (!ref.nameCopy.empty())
            src->file.name = src->file.nameCopy.c_str();
        src->offset = ref.offset;
        src->size = ref.length;
        // The decoder just opened becomes the stream's cursor, so the first play need not open the
        // file again. NewCursor deletes the decoder if it fails, and the source is already
        // attached to the sound for the caller to free.
        src->cursor = NewCursor(decoder, format.channels, info.decodebuffersize != 0 ? info.decodebuffersize : 4096, true);
        return src->cursor != nullptr ? FMOD_OK : FMOD_ERR_MEMORY;
    }
    // This decoder only served to learn the format. Each channel opens its own over the encoded
    // bytes, which are read through a fresh source.
    Delete(decoder);
    // A compressed sample keeps the encoded bytes.
    FMOD_RESULT rr = FMOD_OK;
    ByteSource* again = OpenByteSource(ref, ref.offset, ref.length, &rr);
    if (again == nullptr)
        return rr;
    src->bytes = ReadAll(again, &rr);
    Delete(again);
    return rr;
}

// The kit's own copy of the name: file names are copied (the caller's
// string may go before a non-blocking open runs); data and the user hooks'
// opaque names are passed on as they are.
FileRef MakeRef(SystemState& s, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* info)
{
    FileRef ref;
    // The four file functions come as one set, either from the caller's info or from the system; a
    // null among the caller's hooks is not filled in from the system's.
    const bool userHooks = info != nullptr && info->useropen != nullptr;
    ref.open = userHooks ? info->useropen : s.fileOpen;
    ref.close = userHooks ? info->userclose : s.fileClose;
    ref.read = userHooks ? info->userread : s.fileRead;
    ref.seek = userHooks ? info->userseek : s.fileSeek;
    ref.offset = info != nullptr ? info->fileoffset : 0;
    ref.length = info != nullptr ? info->length : 0;
    if ((mode & FMOD_OPENMEMORY) != 0)
    {
        ref.memory = true;
        ref.name = name;
        // The data is `length` bytes; the offset is within them.
        ref.length = info != nullptr ? info->length : 0;
        ref.offset = 0;
        if (info != nullptr && info->fileoffset != 0)
            ref.offset = info->fileoffset;
    }
    else if (userHooks && ref.read != nullptr)
        ref.name = name;
    else if (name != nullptr)
    {
        ref.nameCopy = name;
        // The name points into this ref's own string, so any later copy of the ref must be pointed
        // at its own string in turn.
        ref.name = ref.nameCopy.c_str();
    }
    return ref;
}

// Takes what `from` opened into the sound callers hold.
void MoveOpened(SoundState& to, SoundState& from)
{
    // Handle, mode and user data of the callers' sound are left alone. Data, source and sub-sounds
    // are swapped and not copied, so freeing the loader's sound afterwards does not free what was
    // taken from it.
    to.channels = from.channels;
    to.frequency = from.frequency;
    to.format = from.format;
    to.lengthFrames = from.lengthFrames;
    to.loopStart = from.loopStart;
    to.loopEnd = from.loopEnd;
    to.type = from.type;
    to.data.swap(from.data);
    std::swap(to.source, from.source);
    to.subSounds.swap(from.subSounds);
    for (SoundState* sub : to.subSounds)
        sub->parent = &to;
}
}

FMOD_RESULT CreateFileSound(SystemState& s, const char* name, FMOD_MODE mode, const FMOD_CREATESOUNDEXINFO* info, Sound** sound)
{
    if ((mode & FMOD_OPENMEMORY) != 0 && (name == nullptr || info == nullptr || info->length == 0))
        return FMOD_ERR_INVALID_PARAM;
    // A null name is accepted only along with a user open hook, for which the name is an opaque
    // value.
    if (name == nullptr && (info == nullptr || info->useropen == nullptr))
        return FMOD_ERR_INVALID_PARAM;
    FMOD_CREATESOUNDEXINFO none = {};
    none.cbsize = sizeof(none);
    const FMOD_CREATESOUNDEXINFO& exinfo = info != nullptr ? *info : none;
    SoundState* snd = NewSoundState(s, mode);
    if (snd == nullptr)
        return FMOD_ERR_MEMORY;
    snd->userData = exinfo.userdata;
    const FileRef ref = MakeRef(s, name, mode, info);
    if ((mode & FMOD_NONBLOCKING) != 0)
    {
        OpenJob* job = New<OpenJob>();
        if (job == nullptr)
        {
            Delete(snd);
            return FMOD_ERR_MEMORY;
        }
        job->system = &s;
        job->ref = ref;
        if (!job->ref.nameCopy.empty())
            job->ref.name = job->ref.nameCopy.c_str();
        job->mode = snd->mode;
        // The job holds its own copy, since the caller's struct may be gone by the time the loader
        // runs.
        job->info = exinfo;
        // While the job is set the sound cannot be played: PrepareChannelSound answers
        // FMOD_ERR_NOTREADY until PublishOpens has taken the result.
        snd->job = job;
        snd->openState = FMOD_OPENSTATE_CONNECTING;
        SoundWorker& w = Worker(s);
        {
            std::lock_guard<std::mutex> lock(w.jobLock);
            w.jobs.push_back(job);
            if (!w.loader.joinable())
                w.loader = std::thread(&LoaderLoop, &w);
        }
        w.jobWake.notify_one();
        // FMOD_OK here only says that the open is queued. A file that turns out to be missing or
        // bad shows later, as the sound's open state.
        s.sounds.push_back(snd);
        *sound = &snd->handle;
        return FMOD_OK;
    }
    const FMOD_RESULT r = OpenInto(s, ref, snd->mode, exinfo, *snd);
    if (r != FMOD_OK)
    {
        // The sound is not in the system's list yet, so it can be freed right here together with
        // whatever was opened before the failure.
        for (SoundState* sub : snd->subSounds)
            FreeSoundTree(sub);
        snd->subSounds.clear();
        FreeSource(snd->source);
        Delete(snd);
        return r;
    }
    for (SoundState* sub : snd->subSounds)
        sub->userData = nullptr;
    s.sounds.push_back(snd);
    *sound = &snd->handle;
    return FMOD_OK;
}

// Gives the mixer one interleaved frame, looking in the two newest chunks, then in the read-ahead
// queue, and decoding on the spot as a last resort. The pointer stays good only until later calls
// replace the chunk.
const float* SourceFrame(ChannelState& ch, SoundState& snd, uint64_t frame)
{
    SoundSource& src = *snd.source;
    // A stream has one cursor, kept with the sound. Channels of a compressed sample have one each,
    // which is not on the streaming thread's list, so its queue stays empty and its chunks are
    // decoded here.
    SoundCursor* c = src.stream ? src.cursor : ch.cursor;
    if (c == nullptr)
        return kSilence;
    // For a stereo chunk starting at 4096, frame 5000 is at index (5000 - 4096) * 2 = 1808.
    if (c->window[1].Holds(frame))
        return &c->window[1].data[(frame - c->window[1].start) * c->channels];
    if (c->window[0].Holds(frame))
        return &c->window[0].data[(frame - c->window[0].start) * c->channels];
    // The newer chunk is kept as the older one, so a reader that needs frames on both sides of a
    // chunk border does not cause a decode each time it steps back.
    std::swap(c->window[0], c->window[1]);
    Chunk& latest = c->window[1];
    {
        std::lock_guard<std::mutex> q(c->queueLock);
        SetPlan(*c, ch, snd);
        // Chunks are queued in play order, so only the front one can be next. If it does not hold
        // the frame, the position has jumped or the queue has run dry.
        if (c->count > 0 && c->queue[c->head].Holds(frame))
        {
            Chunk& front = c->queue[c->head];
            latest.start = front.start;
            latest.frames = front.frames;
            latest.data.swap(front.data);
            c->head = (c->head + 1) % SoundCursor::kQueue;
            --c->count;
            if (snd.system->worker != nullptr)
                snd.system->worker->streamWake.notify_one();
            return &latest.data[(frame - latest.start) * c->channels];
        }
    }
    // Off the read-ahead (a start, a jump, an underrun): decode here, unless
    // the chunk came while the streaming thread held the decoder.
    std::lock_guard<std::mutex> decode(c->decodeLock);
    {
        std::lock_guard<std::mutex> q(c->queueLock);
        if (c->count > 0 && c->queue[c->head].Holds(frame))
        {
            Chunk& front = c->queue[c->head];
            latest.start = front.start;
            latest.frames = front.frames;
            latest.data.swap(front.data);
            c->head = (c->head + 1) % SoundCursor::kQueue;
            --c->count;
            return &latest.data[(frame - latest.start) * c->channels];
        }
        // What was read ahead is for another position. The decode lock is held, so the streaming
        // thread has no chunk in progress and cannot add one from the old position before
        // nextStart is set below.
        c->count = 0;
        ++c->generation;
    }
    // Only the mixer sets the plan: reading it here needs no lock.
    DecodeChunk(*c, PlanOf(*c), frame, latest);
    if (!latest.Holds(frame))
        return kSilence;
    {
        std::lock_guard<std::mutex> q(c->queueLock);
        c->nextStart = After(*c, latest.start + latest.frames);
    }
    if (src.stream && snd.system->worker != nullptr)
        snd.system->worker->streamWake.notify_one();
    return &latest.data[(frame - latest.start) * c->channels];
}

FMOD_RESULT PrepareChannelSound(SystemState& s, ChannelState& c, SoundState& snd)
{
    // A sub-sound is ready when its bank is, because jobs and open states are kept on the top
    // sound.
    const SoundState* top = snd.parent != nullptr ? snd.parent : &snd;
    if (top->job != nullptr || top->openState != FMOD_OPENSTATE_READY)
        return FMOD_ERR_NOTREADY;
    // The samples are already in memory, so there is nothing to open.
    if (snd.source == nullptr)
        return FMOD_OK;
    SoundSource& src = *snd.source;
    if (!src.stream)
    {
        // Every channel of a compressed sample decodes on its own.
        DecoderFormat f = src.format;
        FMOD_RESULT r = FMOD_OK;
        Decoder* d = OpenDecoder(src.codec, MemorySource(src.bytes.data(), src.bytes.size()), f, src.trackerRate, &r);
        if (d == nullptr)
            return r;
        c.cursor = NewCursor(d, src.format.channels, 1024, false);
        return c.cursor != nullptr ? FMOD_OK : FMOD_ERR_MEMORY;
    }
    // A stream plays on one channel at a time.
    for (ChannelState* other : s.slots)
        if (other != &c && other->handle != nullptr && other->sound == &snd)
            EndChannel(s, *other);
    // True for a bank's stream at its first play. Later plays use the same cursor again, as do
    // streams whose decoder was kept at the open.
    if (src.cursor == nullptr)
    {
        FMOD_RESULT r = FMOD_OK;
        ByteSource* bytes = OpenByteSource(src.file, src.offset, src.size, &r);
        if (bytes == nullptr)
            return r;
        DecoderFormat f = src.format;
        Decoder* d = OpenDecoder(src.codec, bytes, f, src.trackerRate, &r);
        if (d == nullptr)
            return r;
        src.cursor = NewCursor(d, src.format.channels, src.decodeFrames != 0 ? src.decodeFrames : 4096, true);
        if (src.cursor == nullptr)
            return FMOD_ERR_MEMORY;
    }
    SoundCursor& cursor = *src.cursor;
    bool added = false;
    {
        // The streaming thread may be decoding for the stream: wait it out.
        std::lock_guard<std::mutex> decode(cursor.decodeLock);
        std::lock_guard<std::mutex> q(cursor.queueLock);
        cursor.count = 0;
        ++cursor.generation;
        cursor.window[0].frames = cursor.window[1].frames = 0;
        SetPlan(cursor, c, snd);
        // The streaming thread can start on frame 0 before the mixer asks for it. An empty sound
        // has nothing to read ahead.
        cursor.nextStart = snd.lengthFrames != 0 ? 0 : ~0ull;
        // Read before it is set: an active cursor is already on the streaming thread's list and
        // must not be added twice.
        added = cursor.active;
        cursor.active = true;
    }
    // Outside the cursor's locks: the streaming thread takes the list's first.
    if (!added)
        AddStream(s, &cursor);
    else if (s.worker != nullptr)
        s.worker->streamWake.notify_one();
    return FMOD_OK;
}

void ChannelSoundEnded(SystemState& s, ChannelState& c)
{
    (void)s;
    if (c.cursor != nullptr)
    {
        FreeCursor(c.cursor);
        c.cursor = nullptr;
    }
    // A stream's cursor stays open and listed for the next play; it is only made idle. Taking the
    // queue lock alone avoids waiting for a decode, and the new generation makes the streaming
    // thread drop a chunk it is still working on.
    if (c.sound != nullptr && c.sound->source != nullptr && c.sound->source->stream && c.sound->source->cursor != nullptr)
    {
        SoundCursor& cursor = *c.sound->source->cursor;
        std::lock_guard<std::mutex> q(cursor.queueLock);
        cursor.nextStart = ~0ull;
        cursor.count = 0;
        ++cursor.generation;
    }
}

void ReleaseSoundExtras(SystemState& s, SoundState* snd)
{
    if (snd->job != nullptr)
    {
        OpenJob* job = snd->job;
        snd->job = nullptr;
        std::lock_guard<std::mutex> lock(s.worker->jobLock);
        // A finished open that was never published is freed here with its result. In any other
        // phase the loader may still be using the job, so it is only marked.
        if (job->phase.load() == 2)
        {
            FreeSoundTree(job->result);
            Delete(job);
        }
        else
            job->orphaned = true; // the loader frees it when it is done
    }
    if (snd->source != nullptr)
    {
        // The streaming thread must let go of the cursor before the source, which owns it, is
        // freed.
        RemoveStream(s, snd->source->cursor);
        FreeSource(snd->source);
        snd->source = nullptr;
    }
}

// The loader never writes to the sounds callers hold; finished results are moved into them here,
// so this has to be called for a non-blocking open to become ready or failed.
void PublishOpens(SystemState& s)
{
    if (s.worker == nullptr)
        return;
    for (SoundState* snd : s.sounds)
    {
        OpenJob* job = snd->job;
        if (job == nullptr || job->phase.load() != 2)
            continue;
        {
            // Taken so that the loader's last writes are seen.
            std::lock_guard<std::mutex> lock(s.worker->jobLock);
        }
        // The loader still reads the job after storing phase 2, but within the same hold of the
        // job lock. Having had that lock, this thread can safely delete the job below.
        snd->job = nullptr;
        if (job->code == FMOD_OK)
        {
            MoveOpened(*snd, *job->result);
            // The sub-sounds got the mode the job was queued with, so a mode changed on the sound
            // since then is passed on to them.
            for (SoundState* sub : snd->subSounds)
                sub->mode = snd->mode;
            snd->openState = FMOD_OPENSTATE_READY;
        }
        else
            snd->openState = FMOD_OPENSTATE_ERROR;
        // After a success this is an emptied shell; after a failure it holds whatever was opened
        // before the error. It may also be null.
        FreeSoundTree(job->result);
        Delete(job);
    }
}

void StopSoundWorker(SystemState& s)
{
    SoundWorker* w = s.worker;
    if (w == nullptr)
        return;
    {
        // Each thread checks quit under its own lock, so it is set with both held. Otherwise the
        // loader could check it, miss the notification and then wait for good, and the join below
        // would never return.
        std::lock_guard<std::mutex> a(w->streamLock);
        std::lock_guard<std::mutex> b(w->jobLock);
        w->quit = true;
    }
    w->streamWake.notify_all();
    w->jobWake.notify_all();
    if (w->streamer.joinable())
        w->streamer.join();
    // An open that is running is waited for.
    if (w->loader.joinable())
        w->loader.join();
    // What is left in the list are opens the loader never started. With both threads joined, the
    // list needs no lock.
    for (OpenJob* job : w->jobs)
        Delete(job);
    s.worker = nullptr;
    Delete(w);
}
}
}
