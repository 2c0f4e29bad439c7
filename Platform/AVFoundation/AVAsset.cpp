/*
 * Loads a media asset's tracks, duration and playability through FFmpeg and answers queries about
 * them. A load request records its keys and queues Load, which opens the input, gathers its
 * findings in locals and publishes them under the mutex in one step, so a reader sees either
 * nothing or the whole result. The helpers in between turn FFmpeg stream parameters into format
 * descriptions, times and rates. Cancelling goes through a separate atomic flag, which running
 * opens can poll without the mutex.
 */
#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/AVAssetResourceLoader.h"
#include "Platform/AVFoundation/MovieFile.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/UIKit/RunLoop.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cctype>

namespace avfoundation
{
const char* const AVMediaTypeVideo = "vide";
const char* const AVMediaTypeAudio = "soun";

std::string FileURLWithPath(const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : path)
    {
        // The slash stays plain so that the path keeps its separators. All other bytes are escaped
        // one by one, so a multi-byte UTF-8 character becomes several escapes.
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' || c == '-' ||
                           c == '_' || c == '.' || c == '~';
        if (plain)
            url += static_cast<char>(c);
        else
        {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        }
    }
    return url;
}

std::string URLScheme(const std::string& url)
{
    // A scheme needs a colon with at least one character before it, the first of them a letter. A
    // plain path such as "/a:b" therefore has none.
    const size_t colon = url.find(':');
    if (colon == std::string::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(url[0])))
        return std::string();
    std::string scheme;
    for (size_t i = 0; i < colon; ++i)
    {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.')
            return std::string();
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

std::vector<AVAssetTrack> AVAsset::tracksWithMediaType(const char* mediaType) const
{
    std::vector<AVAssetTrack> found;
    // The media type is compared as text, not by pointer, so an equal string from elsewhere
    // matches too. The pointer must not be null.
    for (const AVAssetTrack& track : tracks())
        if (track.mediaType == mediaType)
            found.push_back(track);
    return found;
}

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const std::string& url) { return URLAssetWithURL(url, AVURLAssetOptions()); }

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const std::string& url, const AVURLAssetOptions& options)
{
    if (url.empty())
        return nullptr;
    // The constructor is private, so std::make_shared cannot be used. The asset has to be owned by
    // a shared pointer, because loading calls shared_from_this.
    return std::shared_ptr<AVURLAsset>(new AVURLAsset(url, options));
}

AVURLAsset::AVURLAsset(const std::string& url, const AVURLAssetOptions& options)
    : m_URL(url), m_Options(options), m_ResourceLoader(new AVAssetResourceLoader)
{
}

// Inputs opened from the asset share the flag and can still read it once the asset is gone.
AVURLAsset::~AVURLAsset() { m_CancelFlag->store(true); }

bool AVURLAsset::isFileURL() const { return URLScheme(m_URL) == "file"; }

void AVURLAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion)
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        // Asking again after a finished load leaves this false, and the status stays as that load
        // left it.
        m_Loading = !m_Loaded;
        // Keys add up over several calls, each kept once.
        for (const std::string& key : keys)
            if (std::find(m_RequestedKeys.begin(), m_RequestedKeys.end(), key) == m_RequestedKeys.end())
                m_RequestedKeys.push_back(key);
    }
    // The loading keeps the asset alive until its handler ran.
    std::shared_ptr<AVURLAsset> self = shared_from_this();
    auto work = [self, completion] {
        // Returns at once when the values are already there; the completion handler runs either
        // way.
        self->Load();
        if (completion)
            completion();
    };
    if (isFileURL())
        uikit::RunLoop::Main().PostMainQueue(work);
    else
        dispatch::Async(dispatch::GetGlobalQueue(dispatch::kQueuePriorityDefault), work);
}

void AVURLAsset::cancelLoading()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Cancelled = true;
    }
    // Both steps run after m_Mutex is released: CancelAll can call the delegate, which would
    // deadlock if it asked the asset for a status while the lock was held.
    m_CancelFlag->store(true);
    m_ResourceLoader->CancelAll();
}

namespace
{
// Reverses the four bytes so that the first character ends up highest: "avc1" arrives as
// 0x31637661 and leaves as 0x61766331.
FourCharCode TagCode(uint32_t tag)
{
    // FFmpeg keeps container tags little-endian.
    return ((tag & 0xff) << 24) | (((tag >> 8) & 0xff) << 16) | (((tag >> 16) & 0xff) << 8) | (tag >> 24);
}

// The codec decides first, for raw video together with the pixel format. What is not listed falls
// back to the container's own tag, or to 0 when there is none.
FourCharCode VideoSubType(const AVCodecParameters& parameters)
{
    switch (parameters.codec_id)
    {
        case AV_CODEC_ID_H264: return kCMVideoCodecType_H264;
        case AV_CODEC_ID_HEVC: return kCMVideoCodecType_HEVC;
        case AV_CODEC_ID_MPEG4: return kCMVideoCodecType_MPEG4Video;
        case AV_CODEC_ID_MJPEG: return kCMVideoCodecType_JPEG;
        case AV_CODEC_ID_RAWVIDEO:
            switch (parameters.format)
            {
                case AV_PIX_FMT_BGRA: return corevideo::kCVPixelFormatType_32BGRA;
                case AV_PIX_FMT_ARGB: return kCVPixelFormatType_32ARGB;
                case AV_PIX_FMT_RGB24: return kCVPixelFormatType_24RGB;
                default: break;
            }
            // An unlisted pixel format leaves both switches and ends at the tag fallback below.
            break;
        default: break;
    }
    return parameters.codec_tag ? TagCode(parameters.codec_tag) : 0;
}

FourCharCode AudioSubType(const AVCodecParameters& parameters)
{
    switch (parameters.codec_id)
    {
        case AV_CODEC_ID_AAC: return kAudioFormatMPEG4AAC;
        case AV_CODEC_ID_MP3: return kAudioFormatMPEGLayer3;
        case AV_CODEC_ID_OPUS: return kAudioFormatOpus;
        case AV_CODEC_ID_FLAC: return kAudioFormatFLAC;
        default: break;
    }
    // FFmpeg names its PCM codecs with this prefix, such as pcm_s16le and pcm_f32le, so one test
    // covers every sample layout without listing the IDs.
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(parameters.codec_id);
    if (descriptor && std::string(descriptor->name).compare(0, 4, "pcm_") == 0)
        return kAudioFormatLinearPCM;
    return parameters.codec_tag ? TagCode(parameters.codec_tag) : 0;
}

CMFormatDescriptionRef VideoDescription(const AVStream& stream)
{
    const AVCodecParameters& parameters = *stream.codecpar;
    std::shared_ptr<CMFormatDescription> desc = std::make_shared<CMFormatDescription>();
    desc->mediaType = kCMMediaType_Video;
    desc->mediaSubType = VideoSubType(parameters);
    desc->width = parameters.width;
    desc->height = parameters.height;
    // The container's aspect wins over the codec's. FFmpeg uses a zero numerator for an unknown
    // ratio, and then the description keeps its default values.
    const AVRational aspect = stream.sample_aspect_ratio.num > 0 ? stream.sample_aspect_ratio : parameters.sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0)
    {
        desc->pixelAspectNumerator = aspect.num;
        desc->pixelAspectDenominator = aspect.den;
    }
    // The sample entry's depth when the file gives one; else what the pixels hold.
    if (parameters.bits_per_coded_sample > 0)
        desc->depth = parameters.bits_per_coded_sample;
    else if (const AVPixFmtDescriptor* pixels = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(parameters.format)))
        desc->depth = (pixels->flags & AV_PIX_FMT_FLAG_ALPHA) ? 32 : 24;
    return desc;
}

CMFormatDescriptionRef AudioDescription(const AVStream& stream)
{
    const AVCodecParameters& parameters = *stream.codecpar;
    std::shared_ptr<CMFormatDescription> desc = std::make_shared<CMFormatDescription>();
    desc->mediaType = kCMMediaType_Audio;
    desc->mediaSubType = AudioSubType(parameters);
    // Without a decoder, a sample rate or channels the format list stays empty, but the
    // description still names the codec.
    if (avcodec_find_decoder(parameters.codec_id) && parameters.sample_rate > 0 && parameters.ch_layout.nb_channels > 0)
    {
        // What the decoder gives: float, one buffer per channel.
        AudioFormatListItem item;
        item.mASBD.mSampleRate = parameters.sample_rate;
        item.mASBD.mFormatID = kAudioFormatLinearPCM;
        item.mASBD.mFormatFlags = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked | kAudioFormatFlagIsNonInterleaved;
        // In a non-interleaved format the byte counts are for one channel: a 32-bit float is 4
        // bytes per frame, whether there are two channels or six.
        item.mASBD.mBytesPerPacket = 4;
        item.mASBD.mFramesPerPacket = 1;
        item.mASBD.mBytesPerFrame = 4;
        item.mASBD.mChannelsPerFrame = static_cast<uint32_t>(parameters.ch_layout.nb_channels);
        item.mASBD.mBitsPerChannel = 32;
        desc->audioFormats.push_back(item);
    }
    return desc;
}

double StreamSeconds(const AVFormatContext& input, const AVStream& stream)
{
    // The stream's length is in its own time base: 90000 ticks of 1/30000 are 3 seconds. The
    // container's length, in units of AV_TIME_BASE, stands in when the stream has none; 0 means
    // neither is known.
    if (stream.duration != AV_NOPTS_VALUE && stream.duration > 0)
        return stream.duration * av_q2d(stream.time_base);
    if (input.duration != AV_NOPTS_VALUE && input.duration > 0)
        return static_cast<double>(input.duration) / AV_TIME_BASE;
    return 0.0;
}

// Sync frames by the sample table, as times from the first frame: a sync
// frame shows as much after its decode time as the first frame does.
std::vector<double> SyncTimes(const AVStream& stream)
{
    std::vector<double> times;
    const int entries = avformat_index_get_entries_count(&stream);
    if (entries <= 0)
        return times;
    // FFmpeg's index getter wants a mutable stream; the entries are only read here.
    AVStream* mutableStream = const_cast<AVStream*>(&stream);
    const int64_t first = avformat_index_get_entry(mutableStream, 0)->timestamp;
    for (int i = 0; i < entries; ++i)
    {
        // With a time base of 1/600 and a first timestamp of 600, a keyframe at 1800 becomes (1800
        // - 600) / 600 = 2 seconds.
        const AVIndexEntry* entry = avformat_index_get_entry(mutableStream, i);
        if (entry->flags & AVINDEX_KEYFRAME)
            times.push_back((entry->timestamp - first) * av_q2d(stream.time_base));
    }
    std::sort(times.begin(), times.end());
    return times;
}

float DataRate(const AVStream& stream, double seconds)
{
    if (stream.codecpar->bit_rate > 0)
        return static_cast<float>(stream.codecpar->bit_rate);
    // The sample table's sizes over the track's length.
    int64_t bytes = 0;
    const int entries = avformat_index_get_entries_count(&stream);
    for (int i = 0; i < entries; ++i)
        bytes += avformat_index_get_entry(const_cast<AVStream*>(&stream), i)->size;
    // Bytes to bits per second: 500000 bytes over 4 seconds give 1000000. An unknown length gives
    // 0 rather than a division by zero.
    return seconds > 0.0 ? static_cast<float>(bytes * 8.0 / seconds) : 0.0f;
}
} // namespace

void AVURLAsset::Load()
{
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        if (m_Loaded)
            return;
    }
    AVErrorRef error;
    std::vector<AVAssetTrack> tracks;
    std::vector<std::vector<double>> syncTimes;
    bool playable = false;
    CMTime duration = kCMTimeInvalid;
    // Opened without holding m_Mutex, since the open may wait for the network or the delegate, and
    // status queries and cancelLoading must get through meanwhile. When no input comes back, the
    // empty values above are published along with the error the open set.
    AVFormatContext* input = OpenMovieInput(*this, &error);
    if (input)
    {
        // An opened file of unknown length reports zero; the invalid time is left for an open that
        // gave no input.
        duration = kCMTimeZero;
        double longest = 0.0;
        for (unsigned i = 0; i < input->nb_streams; ++i)
        {
            const AVStream& stream = *input->streams[i];
            const AVCodecParameters* parameters = stream.codecpar;
            // An attached picture is cover art that FFmpeg presents as a video stream, so it must
            // not become a video track.
            const bool video = parameters->codec_type == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
            const bool audio = parameters->codec_type == AVMEDIA_TYPE_AUDIO;
            if (!video && !audio)
                continue;
            AVAssetTrack track;
            // IDs count only the kept tracks, from 1, while streamIndex counts all streams. In a
            // file with a data stream, then video, then audio, the video has ID 1 and index 1, the
            // audio ID 2 and index 2. Use streamIndex to find the stream again.
            track.trackID = static_cast<int>(tracks.size()) + 1;
            track.mediaType = video ? AVMediaTypeVideo : AVMediaTypeAudio;
            track.streamIndex = static_cast<int>(i);
            track.formatDescriptions.push_back(video ? VideoDescription(stream) : AudioDescription(stream));
            if (video)
            {
                track.naturalSize = CGSizeF{static_cast<double>(parameters->width), static_cast<double>(parameters->height)};
                // The average rate is preferred, with FFmpeg's guessed base rate behind it;
                // 30000/1001 becomes about 29.97, and 0 means unknown.
                const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
                track.nominalFrameRate = rate.num > 0 && rate.den > 0 ? static_cast<float>(av_q2d(rate)) : 0.0f;
            }
            // A time base of 1/90000 gives a scale of 90000. One with another numerator, such as
            // 1001/30000, has no whole number of ticks per second, so 600 is used.
            track.naturalTimeScale = stream.time_base.num == 1 && stream.time_base.den > 0 ? stream.time_base.den : 600;
            const double seconds = StreamSeconds(*input, stream);
            longest = std::max(longest, seconds);
            track.timeRange = CMTimeRange{kCMTimeZero, CMTimeMakeWithSeconds(seconds, track.naturalTimeScale)};
            track.estimatedDataRate = DataRate(stream, seconds);
            // "und" is the ISO 639-2 code for an undetermined language and is treated like a
            // missing tag.
            if (const AVDictionaryEntry* language = av_dict_get(stream.metadata, "language", nullptr, 0))
                if (std::string(language->value) != "und")
                    track.languageCode = language->value;
            // One track that can be decoded is enough to make the asset playable; a video track
            // must also have a size.
            if (avcodec_find_decoder(parameters->codec_id) && (!video || (parameters->width > 0 && parameters->height > 0)))
                playable = true;
            tracks.push_back(track);
            // Audio adds an empty list so that m_SyncTimes keeps the same indices as m_Tracks,
            // which syncSampleTimes relies on.
            syncTimes.push_back(video ? SyncTimes(stream) : std::vector<double>());
        }
        // The precise choice takes the longest track, in microseconds. Without that option, or
        // when no track has a length, the container's duration is used if it is known.
        if (m_Options.preferPreciseDurationAndTiming && longest > 0.0)
            duration = CMTimeMakeWithSeconds(longest, 1000000);
        else if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
            duration = CMTimeMake(input->duration, AV_TIME_BASE);
        CloseMovieInput(input);
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    // Set after a failure too: loaded means the attempt is over, and m_LoadError tells how it
    // went. A later Load then returns early, so a failed open is not tried again.
    m_Loaded = true;
    m_Loading = false;
    m_LoadError = error;
    m_Playable = playable;
    m_Tracks = tracks;
    m_SyncTimes = syncTimes;
    m_Duration = duration;
}

AVKeyValueStatus AVURLAsset::statusOfValueForKey(const std::string& key, AVErrorRef* error) const
{
    // Checked before the lock, as the answer does not depend on the load.
    if (key != "tracks" && key != "playable" && key != "duration")
    {
        if (error)
            *error = MakeError(-11800, "The operation could not be completed", "The key is not known.");
        return AVKeyValueStatusFailed;
    }
    std::lock_guard<std::mutex> lock(m_Mutex);
    if (std::find(m_RequestedKeys.begin(), m_RequestedKeys.end(), key) == m_RequestedKeys.end())
        return AVKeyValueStatusUnknown;
    if (!m_Loaded)
        return m_Loading ? AVKeyValueStatusLoading : AVKeyValueStatusUnknown;
    // One error fails all requested keys alike, and cancelLoading only changes how that failure is
    // named. An asset cancelled after a load without error still reports its keys as loaded.
    if (m_LoadError)
    {
        if (error)
            *error = m_LoadError;
        return m_Cancelled ? AVKeyValueStatusCancelled : AVKeyValueStatusFailed;
    }
    return AVKeyValueStatusLoaded;
}

bool AVURLAsset::isPlayable() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Playable;
}

// Returns a copy, so callers can walk the tracks without the lock while a load publishes its
// results.
std::vector<AVAssetTrack> AVURLAsset::tracks() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Tracks;
}

// An unknown ID gives an empty list, the same as an audio track or a video without index entries.
std::vector<double> AVURLAsset::syncSampleTimes(int trackID) const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (size_t i = 0; i < m_Tracks.size() && i < m_SyncTimes.size(); ++i)
        if (m_Tracks[i].trackID == trackID)
            return m_SyncTimes[i];
    return std::vector<double>();
}

CMTime AVURLAsset::duration() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Loaded ? m_Duration : kCMTimeInvalid;
}
} // namespace avfoundation
