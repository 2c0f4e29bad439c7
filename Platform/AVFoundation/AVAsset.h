#pragma once
// A media asset at a URL and its tracks. Values load on the main queue's next
// turn; the completion handler runs there. Main thread only.

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/AVTime.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace avfoundation
{
extern const char* const AVMediaTypeVideo;
extern const char* const AVMediaTypeAudio;

struct CGSizeF
{
    double width = 0;
    double height = 0;
};

struct AVAssetTrack
{
    int trackID = 0;
    std::string mediaType;
    CGSizeF naturalSize;
    // Which stream of the file the track is.
    int streamIndex = -1;
};

enum AVKeyValueStatus
{
    AVKeyValueStatusUnknown = 0,
    AVKeyValueStatusLoading = 1,
    AVKeyValueStatusLoaded = 2,
    AVKeyValueStatusFailed = 3,
    AVKeyValueStatusCancelled = 4,
};

// "file://" plus the percent-escaped absolute path.
std::string FileURLWithPath(const std::string& path);

class AVURLAsset : public std::enable_shared_from_this<AVURLAsset>
{
public:
    // Null for an empty URL.
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::string& url);

    const std::string& URL() const { return m_URL; }
    bool isFileURL() const;

    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion);
    // Keys other than "tracks", "playable" and "duration" fail.
    AVKeyValueStatus statusOfValueForKey(const std::string& key, AVErrorRef* error) const;

    // What loading found: nothing before it.
    bool isPlayable() const { return m_Playable; }
    const std::vector<AVAssetTrack>& tracks() const { return m_Tracks; }
    std::vector<AVAssetTrack> tracksWithMediaType(const char* mediaType) const;
    CMTime duration() const { return m_Duration; }

private:
    explicit AVURLAsset(const std::string& url) : m_URL(url) {}
    void Load();

    std::string m_URL;
    bool m_Loaded = false;
    bool m_Loading = false;
    AVErrorRef m_LoadError;
    bool m_Playable = false;
    std::vector<AVAssetTrack> m_Tracks;
    CMTime m_Duration = kCMTimeInvalid;
};
} // namespace avfoundation
