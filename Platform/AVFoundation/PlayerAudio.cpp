/*
 * Renders an item's audio tracks on a thread of its own and hands the blocks to an observer.
 * Update stores a snapshot under a mutex and wakes the thread; Run copies it, and Render moves a
 * position in item time towards the snapshot's target, block by block. For each block and track,
 * Produce maps the time to a source, decodes, adapts to the playback speed, runs the tap and calls
 * the observer. The renderers belong to that thread, so the destructor touches them only after
 * joining it. Wait blocks until the updates made so far are dealt with.
 */
#include "Platform/AVFoundation/PlayerAudio.h"
#include "Platform/AVFoundation/AVComposition.h"
#include "Platform/AVFoundation/MovieFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>

namespace avfoundation
{
namespace
{
// Frames per processing block (the taps' maximum).
const CMItemCount kBlockFrames = 1024;
// A source position further than this from where decoding stands is sought.
const double kResyncSeconds = 0.05;
// The pitch-keeping stretch: grains of this many frames, half overlapping.
const size_t kGrainFrames = 2048;
// How far a grain may move to continue the last one in phase.
const size_t kSearchFrames = 256;
// Decoding starts this much before a sought time.
const double kPrerollSeconds = 0.1;

// Varispeed is the one exception; any other name, known or not, takes the pitch-keeping path.
bool KeepsPitch(const std::string& algorithm) { return algorithm != AVAudioTimePitchAlgorithmVarispeed; }

// One audio stream of a source, decoded to planar float at its own rate.
class SourceDecoder
{
public:
    ~SourceDecoder()
    {
        swr_free(&m_Convert);
        av_frame_free(&m_Frame);
        av_packet_free(&m_Packet);
        avcodec_free_context(&m_Codec);
        CloseMovieInput(m_Input);
    }

    // After false the object is only good for destruction. True guarantees at least one channel,
    // which Fill, Drop and Available rely on when they look at the first plane.
    bool Open(const AVURLAsset& asset, int streamIndex)
    {
        AVErrorRef error;
        m_Input = OpenMovieInput(asset, &error);
        if (!m_Input || streamIndex < 0 || static_cast<unsigned>(streamIndex) >= m_Input->nb_streams)
            return false;
        m_Stream = streamIndex;
        const AVCodecParameters* parameters = m_Input->streams[streamIndex]->codecpar;
        if (parameters->codec_type != AVMEDIA_TYPE_AUDIO)
            return false;
        const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
        m_Codec = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (!m_Codec || avcodec_parameters_to_context(m_Codec, parameters) < 0 || avcodec_open2(m_Codec, codec, nullptr) < 0)
            return false;
        for (unsigned i = 0; i < m_Input->nb_streams; ++i)
            m_Input->streams[i]->discard = static_cast<int>(i) == streamIndex ? AVDISCARD_DEFAULT : AVDISCARD_ALL;
        m_Frame = av_frame_alloc();
        m_Packet = av_packet_alloc();
        m_Rate = parameters->sample_rate;
        m_Channels = parameters->ch_layout.nb_channels;
        // One queue per channel. They grow and shrink by equal amounts, so the size of the first
        // stands for all of them.
        m_Planes.assign(static_cast<size_t>(m_Channels), std::deque<float>());
        return m_Frame && m_Packet && m_Rate > 0 && m_Channels > 0;
    }

    int Rate() const { return m_Rate; }
    int Channels() const { return m_Channels; }
    // The source time of the next frame it gives.
    double Position() const { return m_Position; }
    bool ReadFailed() const { return m_ReadFailed; }

    // From the source time on (exactly, by the frames' times).
    void SeekTo(double seconds)
    {
        for (std::deque<float>& plane : m_Planes)
            plane.clear();
        // From a little earlier: a frame decodes whole only after its
        // predecessor (and the first one after the encoder's priming).
        const AVStream* stream = m_Input->streams[m_Stream];
        // With a time base of 1/48000, a seek to 2.0 s aims at about tick 91200, which is 1.9 s,
        // before the start time is added. Near 0 the target turns negative and so asks for the
        // very beginning.
        int64_t target = static_cast<int64_t>(std::floor((std::max(seconds, 0.0) - kPrerollSeconds) / av_q2d(stream->time_base)));
        if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
            target += stream->start_time;
        // If that place cannot be reached, the earliest position of any kind is asked for.
        if (av_seek_frame(m_Input, m_Stream, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(m_Input, m_Stream, INT64_MIN, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY);
        avcodec_flush_buffers(m_Codec);
        m_Ended = false;
        m_Flushing = false;
        // m_Position takes the exact target at once, although the codec restarts earlier: while
        // m_Fresh is set, Append drops what lies before m_SkipTo.
        m_SkipTo = std::max(seconds, 0.0);
        m_Position = m_SkipTo;
        m_Fresh = true;
    }

    // Frames ready to take, decoding until there are `frames` or the end.
    size_t Fill(size_t frames)
    {
        // Gives less than asked only at the end of the stream, and often more, since a decoded
        // frame is queued whole. Nothing is removed here; the caller reads the planes and then
        // calls Drop.
        while (m_Planes[0].size() < frames && !m_Ended)
            DecodeSome();
        return m_Planes[0].size();
    }
    size_t Available() const { return m_Planes[0].size(); }
    const std::deque<float>& Plane(int channel) const { return m_Planes[static_cast<size_t>(channel)]; }
    void Drop(size_t frames)
    {
        frames = std::min(frames, m_Planes[0].size());
        for (std::deque<float>& plane : m_Planes)
            plane.erase(plane.begin(), plane.begin() + static_cast<std::ptrdiff_t>(frames));
        // Counts the frames really removed, after the limit to what was queued: 1024 frames at
        // 48000 Hz move the position by 21.3 ms.
        m_Position += static_cast<double>(frames) / m_Rate;
    }
    bool Ended() const { return m_Ended && m_Planes[0].empty(); }

private:
    // One step of decoding: queues a frame the codec has ready, or else feeds it one packet. A
    // step may add no samples, so Fill repeats it until enough are there or m_Ended is set.
    void DecodeSome()
    {
        int result = avcodec_receive_frame(m_Codec, m_Frame);
        if (result == 0)
        {
            Append();
            av_frame_unref(m_Frame);
            return;
        }
        // Any result but a request for input ends the stream, and so does that request once
        // draining has begun.
        if (result == AVERROR_EOF || (result != AVERROR(EAGAIN)) || m_Flushing)
        {
            m_Ended = true;
            return;
        }
        result = av_read_frame(m_Input, m_Packet);
        if (result < 0)
        {
            // Noted at the failed read itself, so that a lost source can still be told from the
            // end of the file once the queue has run dry. A later good read clears it.
            m_ReadFailed = MovieInputReadFailed(m_Input);
            m_Flushing = true;
            avcodec_send_packet(m_Codec, nullptr);
            return;
        }
        m_ReadFailed = false;
        if (m_Packet->stream_index == m_Stream)
            avcodec_send_packet(m_Codec, m_Packet);
        av_packet_unref(m_Packet);
    }

    // Converts the codec's frame to planar float and queues it. A frame with another channel count
    // is dropped, because the planes were sized for the count found at Open.
    void Append()
    {
        const int frames = m_Frame->nb_samples;
        if (frames <= 0 || m_Frame->ch_layout.nb_channels != m_Channels)
            return;
        if (!m_Convert || m_Frame->format != m_ConvertFormat || m_Frame->sample_rate != m_Rate)
        {
            swr_free(&m_Convert);
            AVChannelLayout layout;
            av_channel_layout_copy(&layout, &m_Frame->ch_layout);
            if (swr_alloc_set_opts2(&m_Convert, &layout, AV_SAMPLE_FMT_FLTP, m_Rate, &layout, static_cast<AVSampleFormat>(m_Frame->format),
                                    m_Frame->sample_rate, 0, nullptr) < 0 ||
                swr_init(m_Convert) < 0)
                swr_free(&m_Convert);
            av_channel_layout_uninit(&layout);
            m_ConvertFormat = m_Frame->format;
            if (!m_Convert)
                return;
        }
        // swr_convert is told of the same 256 spare samples per channel, so its output limit and
        // the buffers agree.
        std::vector<std::vector<float>> out(static_cast<size_t>(m_Channels), std::vector<float>(static_cast<size_t>(frames) + 256));
        std::vector<uint8_t*> planes;
        for (std::vector<float>& plane : out)
            planes.push_back(reinterpret_cast<uint8_t*>(plane.data()));
        const int got = swr_convert(m_Convert, planes.data(), frames + 256, const_cast<const uint8_t**>(m_Frame->extended_data), frames);
        if (got <= 0)
            return;
        size_t skip = 0;
        const AVStream* stream = m_Input->streams[m_Stream];
        int64_t pts = m_Frame->best_effort_timestamp;
        // Frames are cut to the target only until the first one is queued after a seek. A frame
        // without a timestamp cannot be placed, so it is taken whole and ends the cutting.
        if (m_Fresh && pts != AV_NOPTS_VALUE)
        {
            if (stream->start_time != AV_NOPTS_VALUE && stream->start_time > 0)
                pts -= stream->start_time;
            const double start = pts * av_q2d(stream->time_base);
            // Whole frames before the target go; within one, the samples before it.
            const double lead = m_SkipTo - start;
            // With a target of 2.0 s at 48000 Hz, 1024 samples starting at 1.95 s end too early
            // and are dropped, and m_Fresh stays set. Starting at 1.99 s the lead is 0.01 s: 480
            // samples are skipped and 544 queued.
            if (lead >= static_cast<double>(got) / m_Rate)
                return;
            if (lead > 0)
                skip = static_cast<size_t>(std::llround(lead * m_Rate));
            m_Fresh = false;
        }
        else
            m_Fresh = false;
        for (int c = 0; c < m_Channels; ++c)
            m_Planes[static_cast<size_t>(c)].insert(m_Planes[static_cast<size_t>(c)].end(), out[static_cast<size_t>(c)].begin() + static_cast<std::ptrdiff_t>(skip),
                                                    out[static_cast<size_t>(c)].begin() + got);
    }

    AVFormatContext* m_Input = nullptr;
    AVCodecContext* m_Codec = nullptr;
    AVFrame* m_Frame = nullptr;
    AVPacket* m_Packet = nullptr;
    SwrContext* m_Convert = nullptr;
    int m_ConvertFormat = -1;
    int m_Stream = -1;
    int m_Rate = 0;
    int m_Channels = 0;
    bool m_Ended = false;
    bool m_Flushing = false;
    bool m_ReadFailed = false;
    // Set at the start too, so without any seek the samples timed before 0 are cut as well.
    bool m_Fresh = true;
    double m_SkipTo = 0;
    // Source time of the front of the queues, not of the codec, which is usually further on.
    double m_Position = 0;
    std::vector<std::deque<float>> m_Planes;
};

// Planar float buffers and the list that points at them.
struct BlockBuffers
{
    std::vector<std::vector<float>> planes;
    // Raw storage for the list, whose size depends on the channel count; the list pointer leads
    // into it and is set anew by Resize.
    std::vector<uint8_t> listBytes;
    AudioBufferList* list = nullptr;

    // Has to come before SetFrames, which needs the list and the planes made here.
    void Resize(int channels, size_t frames)
    {
        planes.assign(static_cast<size_t>(channels), std::vector<float>(frames, 0.0f));
        listBytes.assign(AudioBufferListSize(static_cast<uint32_t>(channels)), 0);
        list = reinterpret_cast<AudioBufferList*>(listBytes.data());
        list->mNumberBuffers = static_cast<uint32_t>(channels);
        SetFrames(frames);
    }
    // Points the list at the planes again and restores the byte sizes, which a tap's fetch
    // overwrites. 1024 frames make 4096 bytes per buffer, and the size never exceeds what the
    // plane holds.
    void SetFrames(size_t frames)
    {
        for (uint32_t c = 0; c < list->mNumberBuffers; ++c)
        {
            list->mBuffers[c].mNumberChannels = 1;
            list->mBuffers[c].mData = planes[c].data();
            list->mBuffers[c].mDataByteSize = static_cast<uint32_t>(std::min(frames, planes[c].size()) * sizeof(float));
        }
    }
};
} // namespace

// What the main thread last said.
struct Snapshot
{
    // Null unless the item is ready to play; Render then drops its renderers.
    std::shared_ptr<AVAsset> asset;
    std::vector<AVAssetTrack> tracks;
    // The taps in the stored snapshot are retained by Update, which also releases those of the
    // snapshot it replaces.
    AVAudioMix mix;
    std::string algorithm;
    double rate = 0;
    // Item time up to which audio is wanted, with the lead already included.
    double target = 0;
    // A running count and not a flag: when several updates come between two turns of the thread, a
    // jump in a skipped one still shows as a changed number.
    uint64_t discontinuity = 0;
    double discontinuityAt = 0;
    std::function<void(bool failed)> reportRead;
};

// One audio track as it plays: its source's decoder, where it stands, its
// tap's state and the block it hands to the tap.
struct TrackRenderer final : MTAudioProcessingTap::Source
{
    int trackID = 0;
    // The decoder's input may read through this asset's resource loader, so the asset is held
    // here. Being declared first, it is destroyed after the decoder when the renderer goes.
    std::shared_ptr<AVURLAsset> source;
    std::unique_ptr<SourceDecoder> decoder;
    int rate = 0;
    int channels = 0;
    // Source time at which the next block would continue; a negative value forces a seek.
    double expectedSource = -1;
    // The tap prepared for this track, or null. It is not retained here: heldTaps keeps it alive,
    // and HoldTaps clears this pointer when the tap leaves the mix.
    MTAudioProcessingTapRef preparedTap = nullptr;
    // Set on a jump in time when a tap is prepared. The tap's next fetch then gets no frames and
    // an empty range, which also clears it.
    bool discontinuity = false;
    bool startOfStream = true;
    BlockBuffers block;
    size_t blockFrames = 0;
    // Frames of the block already fetched; blockFrames - blockTaken is what is left for another
    // fetch.
    size_t blockTaken = 0;
    CMTimeRange blockRange{kCMTimeInvalid, kCMTimeInvalid};
    // Varispeed: the fractional read position into the decoder's frames.
    double phase = 0;
    // Pitch-keeping stretch: overlap-added output not yet handed out.
    std::vector<std::deque<float>> stretched;
    // The windowed second half of the last grain, channel after channel, waiting for the first
    // half of the next one to be added.
    std::vector<float> overlap;
    // The same half grain without the window, which the search compares its candidates with. Empty
    // before the first grain.
    std::vector<float> continuation;

    CMItemCount Fetch(CMItemCount frames, AudioBufferList* buffers, CMTimeRange* range, MTAudioProcessingTapFlags* flags) override
    {
        if (discontinuity)
        {
            discontinuity = false;
            *range = CMTimeRange{blockRange.start, kCMTimeZero};
            for (uint32_t c = 0; c < buffers->mNumberBuffers; ++c)
                buffers->mBuffers[c].mDataByteSize = 0;
            return 0;
        }
        // Serves the tap from the block Produce has filled, so a tap may fetch in pieces: from
        // 1024 frames, two fetches of 600 give 600 and 424, and a third gives 0.
        const size_t take = std::min(static_cast<size_t>(std::max<CMItemCount>(frames, 0)), blockFrames - blockTaken);
        for (uint32_t c = 0; c < buffers->mNumberBuffers; ++c)
        {
            AudioBuffer& buffer = buffers->mBuffers[c];
            // mDataByteSize is the room on the way in and the bytes written on the way out. A
            // buffer without memory ends up with a size of 0.
            const size_t room = buffer.mData ? buffer.mDataByteSize / sizeof(float) : 0;
            const size_t n = std::min(take, room);
            if (c < block.planes.size() && n)
                std::memcpy(buffer.mData, block.planes[c].data() + blockTaken, n * sizeof(float));
            buffer.mDataByteSize = static_cast<uint32_t>(n * sizeof(float));
        }
        *range = blockRange;
        // Given once after each prepare, with the first fetch that is not the empty one of a
        // discontinuity.
        if (startOfStream)
        {
            *flags |= kMTAudioProcessingTapFlag_StartOfStream;
            startOfStream = false;
        }
        blockTaken += take;
        return static_cast<CMItemCount>(take);
    }
};

struct PlayerAudio::State
{
    // Guards the fields from quit to observer. Those after it are used without the mutex by the
    // audio thread, and by the destructor once that thread has ended.
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::thread thread;
    bool quit = false;
    // Counts the updates made; processed follows it, and the thread has work while it lags behind.
    uint64_t requested = 0;
    uint64_t processed = 0;
    Snapshot snapshot;
    uint64_t discontinuities = 0;
    AVAudioOutputObserver observer;

    // The audio thread's own.
    std::vector<std::unique_ptr<TrackRenderer>> renderers;
    // Each entry stands for one retain, which HoldTaps gives back.
    std::vector<MTAudioProcessingTapRef> heldTaps;
    // Starts at a value the count does not reach in practice, so the first snapshot is taken as a
    // jump and sets the position.
    uint64_t seenDiscontinuity = ~uint64_t(0);
    double position = 0;

    void Run();
    void Render(const Snapshot& now);
    void Produce(TrackRenderer& track, const Snapshot& now, size_t frames, double itemSeconds, double speed);
    void ResetRenderers();
    void HoldTaps(const AVAudioMix& mix);
};

PlayerAudio::PlayerAudio() : m_State(new State) {}

PlayerAudio::~PlayerAudio()
{
    {
        // Set under the mutex, so that the thread cannot miss it between testing its condition and
        // going to sleep.
        std::lock_guard<std::mutex> lock(m_State->mutex);
        m_State->quit = true;
    }
    m_State->wake.notify_all();
    if (m_State->thread.joinable())
        m_State->thread.join();
    // The renderers go first, while heldTaps still keeps alive the taps they unprepare. The
    // retains of the stored snapshot are given back last.
    m_State->ResetRenderers();
    m_State->HoldTaps(AVAudioMix());
    for (const AVAudioMixInputParameters& parameters : m_State->snapshot.mix.inputParameters)
        if (parameters.audioTapProcessor)
            CFRelease(parameters.audioTapProcessor);
}

void PlayerAudio::SetObserver(AVAudioOutputObserver observer)
{
    std::lock_guard<std::mutex> lock(m_State->mutex);
    m_State->observer = std::move(observer);
}

void PlayerAudio::Update(const std::shared_ptr<AVPlayerItem>& item, double itemSeconds, double rate, bool discontinuity, double aheadSeconds)
{
    // Everything is gathered from the item before the lock is taken, so the audio thread is held
    // up only for the exchange.
    Snapshot snapshot;
    if (item && item->status() == AVPlayerItemStatusReadyToPlay)
    {
        snapshot.asset = item->asset();
        for (const std::shared_ptr<AVPlayerItemTrack>& track : item->tracks())
            if (track->isEnabled() && track->assetTrack().mediaType == AVMediaTypeAudio)
                snapshot.tracks.push_back(track->assetTrack());
        if (const AVAudioMix* mix = item->audioMix())
            snapshot.mix = *mix;
        snapshot.algorithm = item->audioTimePitchAlgorithm();
        snapshot.reportRead = item->ReadReporter();
    }
    snapshot.rate = rate;
    // The lead is in playback seconds and so is scaled by the rate: item time 10 at rate 2 with
    // 0.25 s ahead gives 10.5. A stopped or backward rate has no lead.
    snapshot.target = itemSeconds + (rate > 0.0 ? std::max(aheadSeconds, 0.0) * rate : 0.0);
    // Retained before the old mix is released, so a tap that is in both keeps at least one retain
    // throughout.
    for (const AVAudioMixInputParameters& parameters : snapshot.mix.inputParameters)
        if (parameters.audioTapProcessor)
            CFRetain(parameters.audioTapProcessor);
    AVAudioMix released;
    {
        std::lock_guard<std::mutex> lock(m_State->mutex);
        // A change of asset counts as a jump even when the caller did not report one.
        if (discontinuity || m_State->snapshot.asset != snapshot.asset)
        {
            ++m_State->discontinuities;
            m_State->snapshot.discontinuityAt = itemSeconds;
        }
        snapshot.discontinuity = m_State->discontinuities;
        // Carried over from the stored snapshot, so an update without a jump does not lose the
        // time of one the thread has yet to see.
        snapshot.discontinuityAt = m_State->snapshot.discontinuityAt;
        released = m_State->snapshot.mix;
        m_State->snapshot = snapshot;
        ++m_State->requested;
        // The thread starts with the first snapshot that has an asset and then stays until
        // destruction.
        if (!m_State->thread.joinable() && snapshot.asset)
            m_State->thread = std::thread([state = m_State.get()] { state->Run(); });
    }
    m_State->wake.notify_all();
    // Done after the unlock, as the last release of a tap may run its cleanup.
    for (const AVAudioMixInputParameters& parameters : released.inputParameters)
        if (parameters.audioTapProcessor)
            CFRelease(parameters.audioTapProcessor);
}

void PlayerAudio::Wait()
{
    std::unique_lock<std::mutex> lock(m_State->mutex);
    // Updates made after this point are not waited for. The observer runs on the audio thread and
    // must not call Wait: processed cannot rise until the observer has returned.
    const uint64_t wanted = m_State->requested;
    // Without a thread nothing would ever raise processed, and the wait would not end.
    if (!m_State->thread.joinable())
        return;
    m_State->done.wait(lock, [&] { return m_State->processed >= wanted; });
}

void PlayerAudio::State::Run()
{
    std::unique_lock<std::mutex> lock(mutex);
    for (;;)
    {
        wake.wait(lock, [this] { return quit || requested > processed; });
        if (quit)
            break;
        // Noted before the unlock. If requested goes from 5 to 7 during Render, processed becomes
        // 5 and the loop turns once more with the newest snapshot, skipping the one of update 6.
        const uint64_t asked = requested;
        Snapshot now = snapshot;
        // The copy needs retains of its own, since an Update may release the stored mix once the
        // lock is open. They last until HoldTaps has taken its own for the time of the render.
        for (const AVAudioMixInputParameters& parameters : now.mix.inputParameters)
            if (parameters.audioTapProcessor)
                CFRetain(parameters.audioTapProcessor);
        lock.unlock();
        HoldTaps(now.mix);
        for (const AVAudioMixInputParameters& parameters : now.mix.inputParameters)
            if (parameters.audioTapProcessor)
                CFRelease(parameters.audioTapProcessor);
        Render(now);
        lock.lock();
        processed = asked;
        done.notify_all();
    }
}

// The taps of the mix in use stay alive while the thread may call them;
// those that left the mix are unprepared first.
void PlayerAudio::State::HoldTaps(const AVAudioMix& mix)
{
    std::vector<MTAudioProcessingTapRef> next;
    for (const AVAudioMixInputParameters& parameters : mix.inputParameters)
        if (parameters.audioTapProcessor)
        {
            // The new retains come before the old ones are given back, so a tap that stays in the
            // mix is held without a break.
            CFRetain(parameters.audioTapProcessor);
            next.push_back(parameters.audioTapProcessor);
        }
    for (MTAudioProcessingTapRef tap : heldTaps)
    {
        if (std::find(next.begin(), next.end(), tap) == next.end())
        {
            // Unprepared while it is still held. Clearing preparedTap makes Produce prepare the
            // tap again should it come back.
            tap->Unprepare();
            for (std::unique_ptr<TrackRenderer>& renderer : renderers)
                if (renderer->preparedTap == tap)
                    renderer->preparedTap = nullptr;
        }
        CFRelease(tap);
    }
    heldTaps.swap(next);
}

void PlayerAudio::State::ResetRenderers()
{
    // Comes before the clear, because preparedTap is lost with its renderer.
    for (std::unique_ptr<TrackRenderer>& renderer : renderers)
        if (renderer->preparedTap)
            renderer->preparedTap->Unprepare();
    renderers.clear();
}

void PlayerAudio::State::Render(const Snapshot& now)
{
    if (!now.asset)
    {
        ResetRenderers();
        return;
    }
    if (now.discontinuity != seenDiscontinuity)
    {
        seenDiscontinuity = now.discontinuity;
        position = now.discontinuityAt;
        for (std::unique_ptr<TrackRenderer>& renderer : renderers)
        {
            // Decoders are kept across a jump; the negative value makes Produce seek them. Only a
            // renderer with a prepared tap has anyone to tell about it.
            renderer->expectedSource = -1;
            renderer->discontinuity = renderer->preparedTap != nullptr;
        }
    }
    // Tracks that left the item or were disabled stop.
    renderers.erase(std::remove_if(renderers.begin(), renderers.end(),
                                   [&](const std::unique_ptr<TrackRenderer>& r) {
                                       const bool kept = std::any_of(now.tracks.begin(), now.tracks.end(),
                                                                     [&](const AVAssetTrack& t) { return t.trackID == r->trackID; });
                                       // std::remove_if calls the predicate once per renderer, so
                                       // a departing track's tap is unprepared once.
                                       if (!kept && r->preparedTap)
                                           r->preparedTap->Unprepare();
                                       return !kept;
                                   }),
                    renderers.end());
    for (const AVAssetTrack& track : now.tracks)
        if (std::none_of(renderers.begin(), renderers.end(), [&](const std::unique_ptr<TrackRenderer>& r) { return r->trackID == track.trackID; }))
        {
            std::unique_ptr<TrackRenderer> renderer(new TrackRenderer);
            renderer->trackID = track.trackID;
            // A track without a decodable format gets no renderer, and is looked at again on each
            // render.
            const AudioFormatListItem* format =
                track.formatDescriptions.empty() ? nullptr : CMAudioFormatDescriptionGetRichestDecodableFormat(track.formatDescriptions[0]);
            if (!format)
                continue;
            renderer->rate = static_cast<int>(format->mASBD.mSampleRate);
            renderer->channels = static_cast<int>(format->mASBD.mChannelsPerFrame);
            renderers.push_back(std::move(renderer));
        }
    // Nobody hears the audio: the time moves on without decoding it.
    bool heard = std::any_of(now.mix.inputParameters.begin(), now.mix.inputParameters.end(),
                             [](const AVAudioMixInputParameters& p) { return p.audioTapProcessor != nullptr; });
    {
        std::lock_guard<std::mutex> lock(mutex);
        heard = heard || observer;
    }
    if (!heard && now.rate > 0.0)
    {
        // The decoders stay where they were. Once somebody listens, Produce finds the gap to
        // expectedSource and seeks if it is over kResyncSeconds.
        position = now.target;
        return;
    }
    if (now.rate <= 0.0 || renderers.empty())
    {
        // At a forward rate with no renderers the position only moves ahead; at a stopped or
        // backward rate it follows the target in both directions.
        position = std::max(position, now.target);
        if (now.rate <= 0.0)
            position = now.target;
        return;
    }
    // The first renderer's rate sets the length of a step for all the tracks.
    const int rate = renderers[0]->rate;
    const double end = SecondsOr(now.asset->duration(), 0.0);
    const double target = std::min(now.target, end);
    // The tolerance leaves a rounding difference alone instead of making another block for it.
    while (position < target - 1e-9)
    {
        // Item seconds turned into output frames: 0.1 s at 48000 Hz and rate 2 is 2400 frames,
        // made as blocks of 1024, 1024 and 352.
        const double left = (target - position) * rate / now.rate;
        // A remainder of 352.0000001 counts as 352 and not 353, and the minimum of one frame keeps
        // the loop moving.
        const size_t frames = static_cast<size_t>(std::min<double>(kBlockFrames, std::max(1.0, std::ceil(left - 1e-6))));
        for (std::unique_ptr<TrackRenderer>& renderer : renderers)
            Produce(*renderer, now, frames, position, now.rate);
        // At rate 2, 1024 output frames cover 2048 frames of item time, which is 42.7 ms at 48000
        // Hz.
        position += frames * now.rate / rate;
    }
}

// Makes one track's share of a block. An early return leaves that track out of the block, while
// Render advances the position all the same, so a gap in one track does not delay the others.
void PlayerAudio::State::Produce(TrackRenderer& track, const Snapshot& now, size_t frames, double itemSeconds, double speed)
{
    SourcePosition where;
    if (!MapToSource(*now.asset, itemSeconds, &where) || !where.source)
        return;
    if (where.source != track.source)
    {
        track.source = where.source;
        track.decoder.reset();
        int stream = -1;
        for (const AVAssetTrack& t : where.source->tracks())
            if (t.trackID == track.trackID)
                stream = t.streamIndex;
        // If the open fails the decoder stays null, and as the source is already noted, it is not
        // tried again until the source changes.
        std::unique_ptr<SourceDecoder> decoder(new SourceDecoder);
        if (stream >= 0 && decoder->Open(*where.source, stream))
            track.decoder = std::move(decoder);
        track.expectedSource = -1;
    }
    if (!track.decoder)
        return;
    SourceDecoder& decoder = *track.decoder;
    // Each block predicts where the next begins, so small rounding differences do not cause a
    // seek: with 10.0 s expected, 10.03 s reads on and 10.06 s seeks.
    if (track.expectedSource < 0 || std::fabs(where.seconds - track.expectedSource) > kResyncSeconds)
    {
        decoder.SeekTo(where.seconds);
        // Without this, audio left over from the old place would be mixed into the new one.
        track.phase = 0;
        track.stretched.clear();
        track.overlap.clear();
        track.continuation.clear();
    }
    // Source frames used per output frame. A playback speed of 2 over a mapping with rate 0.5
    // gives 1, and the audio is copied unchanged.
    const double ratio = speed * where.rate;
    const int channels = decoder.Channels();
    track.block.Resize(channels, frames);
    size_t produced = 0;
    if (std::fabs(ratio - 1.0) < 1e-9)
    {
        // Back from another speed: what was read of the queue goes first.
        if (track.phase >= 1.0)
        {
            decoder.Fill(static_cast<size_t>(track.phase));
            decoder.Drop(static_cast<size_t>(track.phase));
        }
        track.phase = 0;
        // At the end of the source this is less than a full block, and the shorter block is passed
        // on.
        produced = std::min(decoder.Fill(frames), frames);
        for (int c = 0; c < channels; ++c)
            std::copy(decoder.Plane(c).begin(), decoder.Plane(c).begin() + static_cast<std::ptrdiff_t>(produced), track.block.planes[c].begin());
        decoder.Drop(produced);
    }
    else if (!KeepsPitch(now.algorithm))
    {
        // Varispeed: read the source faster or slower, linearly interpolated.
        for (; produced < frames; ++produced)
        {
            // Interpolation needs two neighbours. At ratio 1.5 from phase 0, the first output is
            // source frame 0; then one frame is dropped and 0.5 stays as phase, so the second
            // output lies halfway between source frames 1 and 2.
            const size_t base = static_cast<size_t>(track.phase);
            if (decoder.Fill(base + 2) < base + 2)
                break;
            const double t = track.phase - static_cast<double>(base);
            for (int c = 0; c < channels; ++c)
            {
                const std::deque<float>& plane = decoder.Plane(c);
                track.block.planes[c][produced] = static_cast<float>(plane[base] * (1.0 - t) + plane[base + 1] * t);
            }
            track.phase += ratio;
            const size_t whole = static_cast<size_t>(track.phase);
            decoder.Drop(whole);
            track.phase -= static_cast<double>(whole);
        }
    }
    else
    {
        // Pitch kept: Hann grains read every hop × ratio and laid every hop,
        // each shifted by up to kSearchFrames to where it best continues the
        // last one (so that overlapping grains add in phase).
        const size_t hop = kGrainFrames / 2;
        // True for the first grain after a seek. Its first half is added to silence, and the empty
        // continuation makes it start at the nominal place without a search.
        if (track.stretched.size() != static_cast<size_t>(channels))
        {
            track.stretched.assign(static_cast<size_t>(channels), std::deque<float>());
            track.overlap.assign(static_cast<size_t>(channels) * hop, 0.0f);
            track.continuation.clear();
        }
        while (track.stretched[0].size() < frames)
        {
            const size_t nominal = static_cast<size_t>(track.phase);
            // The last candidate starts kSearchFrames after nominal and is a whole grain long, so
            // 256 + 2048 = 2304 frames are needed from there. With fewer, no further grain is
            // made.
            if (decoder.Fill(nominal + kSearchFrames + kGrainFrames) < nominal + kSearchFrames + kGrainFrames)
                break;
            size_t start = nominal;
            if (!track.continuation.empty())
            {
                double best = -INFINITY;
                const size_t from = nominal >= kSearchFrames ? nominal - kSearchFrames : 0;
                // Candidates reach 256 frames to either side, less where the queue starts sooner.
                // Steps of two, and comparing every fourth sample, limit the work to at most 257
                // candidates of 256 samples per channel.
                for (size_t candidate = from; candidate <= nominal + kSearchFrames; candidate += 2)
                {
                    // A plain dot product over all channels, highest where the candidate's wave
                    // lines up with the continuation. One start is chosen for all channels, which
                    // keeps them aligned with each other.
                    double score = 0;
                    for (int c = 0; c < channels; ++c)
                    {
                        const std::deque<float>& plane = decoder.Plane(c);
                        const float* want = track.continuation.data() + static_cast<size_t>(c) * hop;
                        for (size_t i = 0; i < hop; i += 4)
                            score += double(want[i]) * plane[candidate + i];
                    }
                    if (score > best)
                    {
                        best = score;
                        start = candidate;
                    }
                }
            }
            track.continuation.assign(static_cast<size_t>(channels) * hop, 0.0f);
            for (int c = 0; c < channels; ++c)
            {
                const std::deque<float>& plane = decoder.Plane(c);
                float* tail = track.overlap.data() + static_cast<size_t>(c) * hop;
                for (size_t i = 0; i < kGrainFrames; ++i)
                {
                    // Where two grains overlap by half, their Hann weights add up to 1, for
                    // example 0.5 + 0.5 at i = 512 and 1536, so the level stays even.
                    const float window = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * M_PI * i / kGrainFrames));
                    const float value = plane[start + i] * window;
                    // The first half becomes finished output once the last grain's tail is added.
                    // The second half then overwrites that tail, which has been read in full by
                    // the time i reaches hop.
                    if (i < hop)
                        track.stretched[c].push_back(tail[i] + value);
                    else
                        tail[i - hop] = value;
                }
                // What would follow this grain's second half in the source.
                for (size_t i = 0; i < hop; ++i)
                    track.continuation[static_cast<size_t>(c) * hop + i] = plane[start + hop + i];
            }
            // Output advances by hop and input by hop × ratio: at ratio 1.5, 1024 frames out use
            // up 1536 of the source, which changes the duration and not the pitch. The shift found
            // by the search is not added, so it cannot build up.
            track.phase += hop * ratio;
            // Keep the search's reach behind the next grain.
            const size_t keep = static_cast<size_t>(track.phase) >= kSearchFrames ? static_cast<size_t>(track.phase) - kSearchFrames : 0;
            // From a phase of 1536, 1280 frames are dropped and the phase becomes 256, which
            // leaves the next search its full reach backwards.
            decoder.Drop(keep);
            track.phase -= static_cast<double>(keep);
        }
        // What the grains gave beyond this block stays in stretched for the next one.
        produced = std::min(frames, track.stretched[0].size());
        for (int c = 0; c < channels; ++c)
        {
            std::copy(track.stretched[c].begin(), track.stretched[c].begin() + static_cast<std::ptrdiff_t>(produced), track.block.planes[c].begin());
            track.stretched[c].erase(track.stretched[c].begin(), track.stretched[c].begin() + static_cast<std::ptrdiff_t>(produced));
        }
    }
    // Reports a failed read, and reports success only with audio produced. A block that stays
    // empty for another reason, such as the end of the source, reports nothing.
    if (now.reportRead && (decoder.ReadFailed() || produced))
        now.reportRead(decoder.ReadFailed());
    // Where the reading stands: the decoder's next frame plus what is read of its queue.
    track.expectedSource = decoder.Position() + track.phase / decoder.Rate();
    if (produced == 0)
        return;

    track.blockFrames = produced;
    track.blockTaken = 0;
    // Measured in item time, so the speed counts: at speed 0.5, 1024 frames at 48000 Hz span 10.7
    // ms of the item.
    const double seconds = produced * speed / track.rate;
    track.blockRange = CMTimeRange{CMTimeMakeWithSeconds(itemSeconds, 1000000000), CMTimeMakeWithSeconds(seconds, 1000000000)};

    // If several entries name this track, the last one wins. With none, it plays without a tap and
    // at full volume.
    const AVAudioMixInputParameters* parameters = nullptr;
    for (const AVAudioMixInputParameters& p : now.mix.inputParameters)
        if (p.trackID == track.trackID)
            parameters = &p;
    AudioStreamBasicDescription format;
    format.mSampleRate = track.rate;
    format.mFormatID = kAudioFormatLinearPCM;
    format.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
    // The channels are not interleaved, so a frame in one buffer is a single float, four bytes
    // whatever the channel count.
    format.mBytesPerPacket = format.mBytesPerFrame = 4;
    format.mFramesPerPacket = 1;
    format.mChannelsPerFrame = static_cast<uint32_t>(channels);
    format.mBitsPerChannel = 32;

    // The tap's buffers: what it leaves in them plays.
    BlockBuffers out;
    out.Resize(channels, produced);
    CMItemCount left = static_cast<CMItemCount>(produced);
    if (parameters && parameters->audioTapProcessor)
    {
        MTAudioProcessingTapRef tap = parameters->audioTapProcessor;
        // Preparing happens only when the track's tap changes, with the old one unprepared first.
        // The new tap then sees the start-of-stream flag.
        if (track.preparedTap != tap)
        {
            if (track.preparedTap)
                track.preparedTap->Unprepare();
            tap->Prepare(kBlockFrames, format);
            track.preparedTap = tap;
            track.startOfStream = true;
        }
        MTAudioProcessingTapFlags flags = 0;
        // Remembered here because the tap's fetch clears the flag during Process.
        const bool wasDiscontinuity = track.discontinuity;
        left = tap->Process(track, static_cast<CMItemCount>(produced), out.list, &flags);
        // The discontinuity took no audio: the block goes through again.
        if (wasDiscontinuity && track.blockTaken == 0)
        {
            // The empty fetch set the byte sizes to 0; they are restored so that the second pass
            // has room to write.
            out.SetFrames(produced);
            left = tap->Process(track, static_cast<CMItemCount>(produced), out.list, &flags);
        }
    }
    else
    {
        for (int c = 0; c < channels; ++c)
            out.planes[c] = track.block.planes[c];
        out.SetFrames(produced);
    }
    if (left <= 0)
        return;
    const float volume = parameters ? parameters->volume : 1.0f;
    AVAudioOutputObserver observer;
    {
        // Copied under the mutex but called after it is free, so an observer may call SetObserver
        // or Update without blocking itself.
        std::lock_guard<std::mutex> lock(mutex);
        observer = this->observer;
    }
    if (!observer)
        return;
    for (uint32_t c = 0; c < out.list->mNumberBuffers; ++c)
    {
        float* samples = static_cast<float*>(out.list->mBuffers[c].mData);
        // Limited both by the frames the tap reported and by the bytes its buffer says it holds.
        const size_t n = std::min<size_t>(static_cast<size_t>(left), out.list->mBuffers[c].mDataByteSize / sizeof(float));
        if (samples && volume != 1.0f)
            for (size_t i = 0; i < n; ++i)
                samples[i] *= volume;
    }
    // The buffers belong to this call, so an observer that wants the samples later has to copy
    // them.
    observer(track.trackID, format, *out.list, left);
}
} // namespace avfoundation
