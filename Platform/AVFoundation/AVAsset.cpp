#include "Platform/AVFoundation/AVAsset.h"
#include "Platform/AVFoundation/MovieFile.h"
#include "Platform/UIKit/RunLoop.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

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

std::shared_ptr<AVURLAsset> AVURLAsset::URLAssetWithURL(const std::string& url)
{
    if (url.empty())
        return nullptr;
    return std::shared_ptr<AVURLAsset>(new AVURLAsset(url));
}

bool AVURLAsset::isFileURL() const { return m_URL.compare(0, 7, "file://") == 0; }

void AVURLAsset::loadValuesAsynchronouslyForKeys(const std::vector<std::string>&, std::function<void()> completion)
{
    m_Loading = !m_Loaded;
    // The loading keeps the asset alive until its handler ran.
    std::shared_ptr<AVURLAsset> self = shared_from_this();
    uikit::RunLoop::Main().PostMainQueue([self, completion] {
        self->Load();
        if (completion)
            completion();
    });
}

void AVURLAsset::Load()
{
    if (m_Loaded)
        return;
    m_Loaded = true;
    m_Loading = false;
    AVFormatContext* input = OpenMovieInput(m_URL, &m_LoadError);
    if (!input)
        return;
    for (unsigned i = 0; i < input->nb_streams; ++i)
    {
        const AVCodecParameters* parameters = input->streams[i]->codecpar;
        const bool video = parameters->codec_type == AVMEDIA_TYPE_VIDEO && !(input->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC);
        const bool audio = parameters->codec_type == AVMEDIA_TYPE_AUDIO;
        if (!video && !audio)
            continue;
        AVAssetTrack track;
        track.trackID = static_cast<int>(m_Tracks.size()) + 1;
        track.mediaType = video ? AVMediaTypeVideo : AVMediaTypeAudio;
        track.streamIndex = static_cast<int>(i);
        if (video)
            track.naturalSize = CGSizeF{static_cast<double>(parameters->width), static_cast<double>(parameters->height)};
        if (avcodec_find_decoder(parameters->codec_id) && (!video || (parameters->width > 0 && parameters->height > 0)))
            m_Playable = true;
        m_Tracks.push_back(track);
    }
    if (input->duration != AV_NOPTS_VALUE && input->duration > 0)
        m_Duration = CMTimeMake(input->duration, AV_TIME_BASE);
    else
        m_Duration = kCMTimeZero;
    CloseMovieInput(input);
}

AVKeyValueStatus AVURLAsset::statusOfValueForKey(const std::string& key, AVErrorRef* error) const
{
    if (key != "tracks" && key != "playable" && key != "duration")
    {
        if (error)
            *error = MakeError(-11800, "The operation could not be completed", "The key is not known.");
        return AVKeyValueStatusFailed;
    }
    if (!m_Loaded)
        return m_Loading ? AVKeyValueStatusLoading : AVKeyValueStatusUnknown;
    if (m_LoadError)
    {
        if (error)
            *error = m_LoadError;
        return AVKeyValueStatusFailed;
    }
    return AVKeyValueStatusLoaded;
}

std::vector<AVAssetTrack> AVURLAsset::tracksWithMediaType(const char* mediaType) const
{
    std::vector<AVAssetTrack> found;
    for (const AVAssetTrack& track : m_Tracks)
        if (track.mediaType == mediaType)
            found.push_back(track);
    return found;
}
} // namespace avfoundation
