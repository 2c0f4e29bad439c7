#pragma once
// Media assets and their tracks. A URL asset at a file URL loads its values
// on the main queue's next turn and runs the completion handler there; at a
// network URL or a scheme served by its resource loader's delegate (reads
// that may wait) it loads on a global queue and runs the handler there.
// Values are read after the handler ran, on any thread.

#include "Platform/AVFoundation/AVError.h"
#include "Platform/AVFoundation/AVTime.h"
#include "Platform/AVFoundation/CMFormatDescription.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct AVFormatContext;

namespace avfoundation
{
extern const char* const AVMediaTypeVideo;
extern const char* const AVMediaTypeAudio;

class AVURLAsset;
class AVAssetResourceLoader;

struct AVAssetTrack
{
    int trackID = 0;
    std::string mediaType;
    CGSizeF naturalSize;
    // Which stream of the file the track is.
    int streamIndex = -1;
    // One description for the track's samples; empty when the codec is unknown.
    std::vector<CMFormatDescriptionRef> formatDescriptions;
    int32_t naturalTimeScale = 0;
    CMTimeRange timeRange{kCMTimeZero, kCMTimeZero};
    // Frames per second of video; 0 for audio.
    float nominalFrameRate = 0;
    // Bits per second.
    float estimatedDataRate = 0;
    // ISO 639-2 ("eng"); empty when the file names none.
    std::string languageCode;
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
// The scheme of a URL text, lower-cased; empty without one.
std::string URLScheme(const std::string& url);

// What plays: a URL asset or a composition of them.
class AVAsset
{
public:
    virtual ~AVAsset() = default;
    virtual std::vector<AVAssetTrack> tracks() const = 0;
    std::vector<AVAssetTrack> tracksWithMediaType(const char* mediaType) const;
    virtual CMTime duration() const = 0;
    virtual bool isPlayable() const = 0;

protected:
    AVAsset() = default;
};

struct AVURLAssetOptions
{
    // AVURLAssetPreferPreciseDurationAndTimingKey: the duration comes from
    // the tracks' own lengths rather than the container's estimate.
    bool preferPreciseDurationAndTiming = false;
};

class AVURLAsset : public AVAsset, public std::enable_shared_from_this<AVURLAsset>
{
public:
    // Null for an empty URL.
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::string& url);
    static std::shared_ptr<AVURLAsset> URLAssetWithURL(const std::string& url, const AVURLAssetOptions& options);
    ~AVURLAsset() override;

    const std::string& URL() const { return m_URL; }
    bool isFileURL() const;
    // Its delegate serves the schemes FFmpeg does not open (any but file, http, https).
    AVAssetResourceLoader& resourceLoader() const { return *m_ResourceLoader; }

    void loadValuesAsynchronouslyForKeys(const std::vector<std::string>& keys, std::function<void()> completion);
    // Keys other than "tracks", "playable" and "duration" fail; a known key
    // no load asked for stays unknown.
    AVKeyValueStatus statusOfValueForKey(const std::string& key, AVErrorRef* error) const;
    // Stops a load that waits for its delegate or its network peer (also an
    // open of the asset's media for playback); its keys then fail as
    // cancelled. Releasing the asset does the same for opens still running.
    void cancelLoading();

    // What loading found: nothing before it.
    bool isPlayable() const override;
    // The presentation times of a video track's sync frames, in seconds
    // (the stand-in's seeks with tolerances land on them).
    std::vector<double> syncSampleTimes(int trackID) const;
    std::vector<AVAssetTrack> tracks() const override;
    CMTime duration() const override;

private:
    // Opens of the asset's media poll its cancel flag.
    friend AVFormatContext* OpenMovieInput(const AVURLAsset& asset, AVErrorRef* error);

    AVURLAsset(const std::string& url, const AVURLAssetOptions& options);
    void Load();

    std::string m_URL;
    AVURLAssetOptions m_Options;
    std::unique_ptr<AVAssetResourceLoader> m_ResourceLoader;
    mutable std::mutex m_Mutex;
    bool m_Loaded = false;
    bool m_Loading = false;
    bool m_Cancelled = false;
    // Set once the asset is cancelled or gone; shared with the inputs opened from it.
    std::shared_ptr<std::atomic<bool>> m_CancelFlag = std::make_shared<std::atomic<bool>>(false);
    std::vector<std::string> m_RequestedKeys;
    AVErrorRef m_LoadError;
    bool m_Playable = false;
    std::vector<AVAssetTrack> m_Tracks;
    std::vector<std::vector<double>> m_SyncTimes;
    CMTime m_Duration = kCMTimeInvalid;
};
} // namespace avfoundation
