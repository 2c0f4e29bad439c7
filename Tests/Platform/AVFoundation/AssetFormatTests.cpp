/*
 * Checks asset metadata, composition edits, player seeking and asynchronous loading against movies
 * that the tests make themselves. Expected values come from ffprobe or from the parameters the
 * movie was made with. Assets have their keys loaded before tracks and durations are read. In the
 * player test, and for file URLs, main-queue work runs when the test turns the virtual clock;
 * network loads finish on another thread, and the tests wait for them through a future.
 */
#include "Platform/AVFoundation/AVComposition.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Platform/AVFoundation/SilentPeer.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/LoopbackProcess.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <atomic>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

using namespace avfoundation;
using namespace corevideo;

namespace
{
// Starts an asset and waits for its keys. A true result from LoadAssetKeys means that the load
// ended, not that it succeeded: the test with a file missing on the server gets true as well and
// then finds the keys failed.
std::shared_ptr<AVURLAsset> Loaded(const std::string& url, const std::vector<std::string>& keys = {"tracks", "playable", "duration"})
{
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(url);
    EXPECT_TRUE(LoadAssetKeys(asset, keys));
    return asset;
}

// Asks ffprobe for one value of one stream and returns it bare, without key or section names. The
// path stands between single quotes in the command, so it must not contain one.
std::string ProbeStream(const std::string& path, const char* stream, const char* entry)
{
    std::string out = RunCommand(std::string(VORLA_FFPROBE) + " -v error -select_streams " + stream + " -show_entries stream=" + entry +
                                 " -of default=noprint_wrappers=1:nokey=1 '" + path + "'");
    // The line end is cut off because callers compare the text as it is, for example with "1/" and
    // a time scale.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}
} // namespace

// Each kind of picture gives its subtype and depth as the sample entry says;
// size, frame rate, time scale and data rate are ffprobe's.
TEST(AssetFormat, VideoDescriptionsFollowTheCodecAndPixels)
{
    const std::string folder = MakeTestFolder("asset-format");
    // Both ProRes movies share one subtype, so it is the depth that tells them apart: 32 with
    // alpha and 24 without, although the samples have 10 bits per component.
    const struct
    {
        const char* name;
        const char* codec;
        FourCharCode subtype;
        int64_t depth;
    } cases[] = {
        {"h264.mp4", "-c:v libx264 -pix_fmt yuv420p", kCMVideoCodecType_H264, 24},
        {"alpha.mov", "-c:v prores_ks -profile:v 4444 -pix_fmt yuva444p10le", kCMVideoCodecType_AppleProRes4444, 32},
        {"opaque.mov", "-c:v prores_ks -profile:v 4444 -pix_fmt yuv444p10le", kCMVideoCodecType_AppleProRes4444, 24},
        {"bgra.mov", "-c:v rawvideo -pix_fmt bgra", kCVPixelFormatType_32BGRA, 32},
        {"argb.mov", "-c:v rawvideo -pix_fmt argb", kCVPixelFormatType_32ARGB, 32},
    };
    for (const auto& c : cases)
    {
        // 25 frames at 25 per second make a movie of one second, which the duration check below
        // relies on.
        const std::string path =
            MakeTestMovie(folder, c.name, std::string("-f lavfi -i testsrc=size=64x48:rate=25 -frames:v 25 ") + c.codec);
        ASSERT_FALSE(path.empty()) << c.name;
        std::shared_ptr<AVURLAsset> asset = Loaded(FileURLWithPath(path));
        const std::vector<AVAssetTrack> video = asset->tracksWithMediaType(AVMediaTypeVideo);
        ASSERT_EQ(video.size(), 1u) << c.name;
        const AVAssetTrack& track = video[0];
        ASSERT_EQ(track.formatDescriptions.size(), 1u);
        const CMFormatDescriptionRef& desc = track.formatDescriptions[0];
        // Comparing the codes as text makes a failure readable.
        EXPECT_EQ(FourCharCodeString(CMFormatDescriptionGetMediaSubType(desc)), FourCharCodeString(c.subtype)) << c.name;
        EXPECT_EQ(CMFormatDescriptionGetMediaType(desc), kCMMediaType_Video);
        // A missing depth turns into -1, which matches no case, so it fails as a mismatch and does
        // not throw.
        EXPECT_EQ(CMFormatDescriptionGetExtension(desc, kCMFormatDescriptionExtension_Depth).value_or(-1), c.depth) << c.name;
        // The two flags ask for the pixel aspect ratio and the clean aperture to be applied. With
        // both off the result is the coded size.
        const CGSizeF size = CMVideoFormatDescriptionGetPresentationDimensions(desc, false, false);
        EXPECT_EQ(size.width, 64.0);
        EXPECT_EQ(size.height, 48.0);
        EXPECT_FLOAT_EQ(track.nominalFrameRate, 25.0f) << c.name;
        const std::string timeBase = ProbeStream(path, "v:0", "time_base");
        // The time base is a fraction of a second, so its denominator is the track's natural time
        // scale.
        EXPECT_EQ("1/" + std::to_string(track.naturalTimeScale), timeBase) << c.name;
        EXPECT_NEAR(CMTimeGetSeconds(track.timeRange.duration), 1.0, 1e-3) << c.name;
        const double probedRate = std::strtod(ProbeStream(path, "v:0", "bit_rate").c_str(), nullptr);
        // Allows 2 percent and one bit per second more, so the tolerance is not zero even when the
        // probed rate is.
        EXPECT_NEAR(track.estimatedDataRate, probedRate, probedRate * 0.02 + 1) << c.name;
        // A video description has no list of audio formats, so the answer is null.
        EXPECT_EQ(CMAudioFormatDescriptionGetRichestDecodableFormat(desc), nullptr);
    }
}

// Audio: the richest decodable format carries the channels and rate; the
// language is the file's, empty for "und"; a non-square pixel stretches the
// presentation width only when asked.
TEST(AssetFormat, AudioFormatsLanguagesAndPixelAspect)
{
    const std::string folder = MakeTestFolder("asset-audio");
    // The first sine is merged with itself into a stereo track tagged "eng". The second stays mono
    // and gets no language. The picture is marked with pixels twice as wide as high.
    const std::string path = MakeTestMovie(folder, "two-tracks.mp4",
                                           "-f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=frequency=500:sample_rate=44100:duration=1 "
                                           "-f lavfi -i sine=frequency=700:sample_rate=22050:duration=1 -filter_complex "
                                           "'[0:v]setsar=2/1[v];[1:a][1:a]amerge=inputs=2[a]' -map '[v]' -map '[a]' -map 2:a -t 1 -c:v libx264 "
                                           "-pix_fmt yuv420p -c:a aac -metadata:s:a:0 language=eng");
    ASSERT_FALSE(path.empty());
    std::shared_ptr<AVURLAsset> asset = Loaded(FileURLWithPath(path));
    const std::vector<AVAssetTrack> audio = asset->tracksWithMediaType(AVMediaTypeAudio);
    ASSERT_EQ(audio.size(), 2u);
    const struct
    {
        uint32_t channels;
        double rate;
        // Follows the order of the -map options: first the merged track, then the plain one.
        const char* language;
    } expected[] = {{2, 44100, "eng"}, {1, 22050, ""}};
    for (size_t i = 0; i < 2; ++i)
    {
        ASSERT_EQ(audio[i].formatDescriptions.size(), 1u);
        EXPECT_EQ(CMFormatDescriptionGetMediaSubType(audio[i].formatDescriptions[0]), kAudioFormatMPEG4AAC);
        const AudioFormatListItem* richest = CMAudioFormatDescriptionGetRichestDecodableFormat(audio[i].formatDescriptions[0]);
        ASSERT_TRUE(richest);
        EXPECT_EQ(richest->mASBD.mChannelsPerFrame, expected[i].channels);
        EXPECT_EQ(richest->mASBD.mSampleRate, expected[i].rate);
        EXPECT_EQ(audio[i].languageCode, expected[i].language);
        // A frame rate has no meaning for audio and is reported as 0.
        EXPECT_EQ(audio[i].nominalFrameRate, 0.0f);
    }
    const CMFormatDescriptionRef video = asset->tracksWithMediaType(AVMediaTypeVideo)[0].formatDescriptions[0];
    EXPECT_EQ(CMVideoFormatDescriptionGetPresentationDimensions(video, false, false).width, 64.0);
    // With the pixel aspect of 2/1 applied, 64 becomes 64 x 2 = 128, while the height stays 48.
    EXPECT_EQ(CMVideoFormatDescriptionGetPresentationDimensions(video, true, false).width, 128.0);
    EXPECT_EQ(CMVideoFormatDescriptionGetPresentationDimensions(video, true, false).height, 48.0);
    EXPECT_EQ(CMFormatDescriptionGetExtension(video, "NoSuchKey"), std::nullopt);
}

// Edits of a composition as segments of the source: scaling part of it,
// inserting a range in the middle, removing one.
TEST(Composition, EditsMapCompositionTimesToSourceTimes)
{
    const std::string folder = MakeTestFolder("composition");
    // 40 frames at 10 per second give the 4 s that the times below are based on.
    const std::string path = MakeTestMovie(folder, "four.mp4", "-f lavfi -i testsrc=size=32x32:rate=10 -frames:v 40 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(path.empty());
    std::shared_ptr<AVURLAsset> asset = Loaded(FileURLWithPath(path));
    ASSERT_NEAR(CMTimeGetSeconds(asset->duration()), 4.0, 1e-3);
    // Takes a start and a length, not an end: range(3, 2) covers [3, 5). With a time scale of
    // 1000, the tenths and hundredths used here are represented exactly.
    auto range = [](double start, double length) { return CMTimeRange{CMTimeMakeWithSeconds(start, 1000), CMTimeMakeWithSeconds(length, 1000)}; };

    std::shared_ptr<AVMutableComposition> composition = AVMutableComposition::composition();
    AVErrorRef error;
    // The range ends at 5 s but the asset has 4 s. The insertion is refused as a whole, not
    // clipped.
    EXPECT_FALSE(composition->insertTimeRange(range(3, 2), asset, kCMTimeZero, &error)) << "past the asset's end";
    EXPECT_TRUE(error);
    // The composition is still empty, so its end is 0 and an insertion at 1 s would leave a gap.
    // Passing no error is allowed.
    EXPECT_FALSE(composition->insertTimeRange(range(0, 1), asset, CMTimeMakeWithSeconds(1, 1000), nullptr)) << "past the composition's end";
    ASSERT_TRUE(composition->insertTimeRange(range(0, 4), asset, kCMTimeZero, nullptr));
    EXPECT_EQ(composition->tracks().size(), asset->tracks().size());
    // [1, 3) of the composition plays in 1 s: the source runs twice as fast there.
    composition->scaleTimeRange(range(1, 2), CMTimeMakeWithSeconds(1, 1000));
    // 1 s before the scaled part, 1 s for it and 1 s after it.
    EXPECT_NEAR(CMTimeGetSeconds(composition->duration()), 3.0, 1e-6);
    const struct
    {
        // Inside the scaled part the source time is 1 + (at - 1) x 2, so 1.5 maps to 2.0. A time
        // on a boundary belongs to the segment that starts there: rate 2 at 1.0 and rate 1 again
        // at 2.0. The very end, 3.0, still maps.
        double at, source, rate;
    } scaled[] = {{0.5, 0.5, 1}, {1.0, 1.0, 2}, {1.5, 2.0, 2}, {2.0, 3.0, 1}, {2.5, 3.5, 1}, {3.0, 4.0, 1}};
    for (const auto& c : scaled)
    {
        SourcePosition position;
        ASSERT_TRUE(MapToSource(*composition, c.at, &position)) << c.at;
        EXPECT_NEAR(position.seconds, c.source, 1e-6) << c.at;
        EXPECT_NEAR(position.rate, c.rate, 1e-6) << c.at;
        EXPECT_EQ(position.source, asset);
    }
    SourcePosition position;
    // A time past the end has no source position.
    EXPECT_FALSE(MapToSource(*composition, 3.5, &position));
    // A second of the source's start inserted at 2 s, then [0, 1) removed.
    ASSERT_TRUE(composition->insertTimeRange(range(0, 1), asset, CMTimeMakeWithSeconds(2, 1000), nullptr));
    // After the insertion the source runs 0-1, 1-3 at double speed, 0-1, 3-4. Removing the first
    // second moves the rest forward.
    composition->removeTimeRange(range(0, 1));
    EXPECT_NEAR(CMTimeGetSeconds(composition->duration()), 3.0, 1e-6);
    const struct
    {
        // The double-speed part now fills [0, 1), the inserted second [1, 2) and the source's last
        // second [2, 3). So 0.5 gives 1 + 0.5 x 2 = 2.0, and 1.25 gives 0.25.
        double at, source;
    } edited[] = {{0.0, 1.0}, {0.5, 2.0}, {1.25, 0.25}, {2.0, 3.0}, {2.9, 3.9}};
    for (const auto& c : edited)
    {
        ASSERT_TRUE(MapToSource(*composition, c.at, &position)) << c.at;
        EXPECT_NEAR(position.seconds, c.source, 1e-6) << c.at;
    }
    // Nothing changes for a range outside it or a duration of 0.
    const uint64_t edits = composition->editCount();
    // The range would end at 7 s in a composition of 3 s.
    composition->scaleTimeRange(range(2, 5), CMTimeMakeWithSeconds(1, 1000));
    composition->scaleTimeRange(range(0, 1), kCMTimeZero);
    EXPECT_EQ(composition->editCount(), edits);
}

// Seeks with tolerances land on the sync frame nearest the target inside
// the window (ffprobe's key frames), exact ones on the target; a seek
// interrupted by another completes with false, the last with true, on the
// main queue. With no action at the end the player keeps its rate.
TEST(PlayerSeek, TolerancesCompletionsAndTheActionAtTheEnd)
{
    // Declared first so that it is destroyed last, after the item and the player that run on it.
    VirtualClock clock;
    const std::string folder = MakeTestFolder("player-seek");
    const std::string path =
        MakeTestMovie(folder, "gop.mp4", "-f lavfi -i testsrc=size=32x32:rate=10 -frames:v 40 -c:v libx264 -g 10 -keyint_min 10 -sc_threshold 0 -pix_fmt yuv420p");
    ASSERT_FALSE(path.empty());
    const std::string keys = RunCommand(std::string(VORLA_FFPROBE) + " -v error -select_streams v:0 -skip_frame nokey -show_entries frame=pts_time -of csv=p=0 '" + path + "'");
    std::vector<double> keyTimes;
    std::istringstream lines(keys);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty())
            keyTimes.push_back(std::strtod(line.c_str(), nullptr));
    // The landing times below are true only for these key frames, so they are checked first.
    EXPECT_EQ(keyTimes, (std::vector<double>{0, 1, 2, 3}));
    std::shared_ptr<AVURLAsset> asset = Loaded(FileURLWithPath(path));
    std::shared_ptr<AVPlayerItem> item = AVPlayerItem::playerItemWithAsset(asset);
    std::shared_ptr<AVPlayer> player = AVPlayer::playerWithPlayerItem(item);
    clock.RunPosted();
    const struct
    {
        // For 1.3 with 0.2 before and 0.8 after, the window is [1.1, 2.1] and holds just the key
        // frame at 2.0. With 0.2 on both sides it holds none, and the seek is exact. For 2.6 with
        // 1.0 on both sides, 2.0 and 3.0 both fit and 3.0 is nearer.
        double target, before, after, landed;
    } cases[] = {{1.3, 0.5, 0.5, 1.0}, {1.3, 0.2, 0.8, 2.0}, {1.3, 0.2, 0.2, 1.3}, {1.3, 0, 0, 1.3}, {2.6, 1.0, 1.0, 3.0}, {0.4, 0.5, 0, 0.0}};
    for (const auto& c : cases)
    {
        player->seekToTime(CMTimeMakeWithSeconds(c.target, 1000), CMTimeMakeWithSeconds(c.before, 1000), CMTimeMakeWithSeconds(c.after, 1000), nullptr);
        EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), c.landed, 1e-6) << c.target << " " << c.before << " " << c.after;
    }
    // The number tells both the seek and its outcome: 1 and 2 for finished, 10 and 20 for
    // interrupted. The order in the vector is the order of the calls.
    std::vector<int> completions;
    player->seekToTime(CMTimeMake(1, 1), kCMTimeZero, kCMTimeZero, [&](bool finished) { completions.push_back(finished ? 1 : 10); });
    player->seekToTime(CMTimeMake(2, 1), kCMTimeZero, kCMTimeZero, [&](bool finished) { completions.push_back(finished ? 2 : 20); });
    // Not even the interrupted seek reports from inside seekToTime; both completions wait for the
    // queue to run.
    EXPECT_TRUE(completions.empty());
    clock.RunPosted();
    EXPECT_EQ(completions, (std::vector<int>{10, 2}));

    int ends = 0;
    // The address of ends serves as the observer's identity, and the same address removes it
    // below. The notification is limited to this item.
    foundation::NotificationCenter::Default().AddObserver(&ends, AVPlayerItemDidPlayToEndTimeNotification, item.get(),
                                                          [&](const foundation::Notification&) { ++ends; });
    player->setActionAtItemEnd(AVPlayerActionAtItemEndNone);
    player->seekToTime(CMTimeMakeWithSeconds(3.5, 1000));
    player->play();
    clock.Advance(1.0);
    EXPECT_EQ(ends, 1);
    // Time stops at the 4 s end while the rate stays 1, and the end is announced once.
    EXPECT_EQ(player->rate(), 1.0f);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 4.0, 1e-6);
    // Back to the start it plays on.
    player->seekToTime(kCMTimeZero);
    // No second play() is needed, because the rate was never set to 0.
    clock.Advance(0.5);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.5, 1e-6);
    // The callback refers to a local counter and the notification centre is shared, so the
    // observer must be gone before the test returns.
    foundation::NotificationCenter::Default().RemoveObserver(&ends, AVPlayerItemDidPlayToEndTimeNotification);

    // Stepping moves by whole frames and stops the player.
    EXPECT_TRUE(item->canStepForward());
    // A frame lasts 0.1 s: from 0.5 one step forward gives 0.6, and two back give 0.4.
    item->stepByCount(1);
    EXPECT_EQ(player->rate(), 0.0f);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.6, 1e-6);
    item->stepByCount(-2);
    EXPECT_NEAR(CMTimeGetSeconds(player->currentTime()), 0.4, 1e-6);
    player->seekToTime(CMTimeMakeWithSeconds(4.0, 1000));
    // At the end there is no further frame to step to.
    EXPECT_FALSE(item->canStepForward());
}

namespace
{
// A loopback HTTP server serving one folder, by Python's standard library.
class LoopbackServer
{
public:
    // Starts the server process, which is held as a member for as long as this object lives. The
    // port text stays empty when the process reports port 0, and the test checks that before it
    // builds a URL.
    explicit LoopbackServer(const std::string& folder) : m_Process("Tests/Support/folder_server.py", {folder})
    {
        if (m_Process.port() != 0)
            port = std::to_string(m_Process.port());
    }
    std::string port;

private:
    LoopbackProcess m_Process;
};
} // namespace

// "HTTP" in capitals is a network URL: the asset loads through FFmpeg's
// protocols on a global queue, the completion runs there, and the tracks are
// the file's. A file URL completes on the main queue's next turn.
TEST(AssetNetwork, HTTPInAnyCaseLoadsOnAGlobalQueue)
{
    const std::string folder = MakeTestFolder("asset-http");
    // With faststart the index comes before the media data, so the tracks can be read from the
    // beginning of the download.
    const std::string path = MakeTestMovie(folder, "c.mp4", "-f lavfi -i testsrc=size=32x32:rate=10 -frames:v 10 -c:v libx264 -pix_fmt yuv420p -movflags +faststart");
    ASSERT_FALSE(path.empty());
    LoopbackServer server(folder);
    ASSERT_FALSE(server.port.empty());
    VirtualClock clock;
    const std::thread::id mainThread = std::this_thread::get_id();
    for (const std::string scheme : {"HTTP", "http"})
    {
        std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL(scheme + "://127.0.0.1:" + server.port + "/c.mp4");
        EXPECT_FALSE(asset->isFileURL());
        // Starts as true so that the check below passes only if the callback ran and wrote false.
        std::atomic<bool> onMain{true};
        std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        asset->loadValuesAsynchronouslyForKeys({"tracks", "playable"}, [&, done] {
            // Written before the promise is fulfilled, so the value is settled once the wait
            // returns.
            onMain = std::this_thread::get_id() == mainThread;
            done->set_value();
        });
        // Nothing turns the clock here. A completion posted to the main queue would not run, and
        // the wait would end with a timeout.
        ASSERT_EQ(finished.wait_for(std::chrono::seconds(30)), std::future_status::ready) << scheme;
        EXPECT_FALSE(onMain.load());
        EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded) << scheme;
        EXPECT_EQ(asset->statusOfValueForKey("playable", nullptr), AVKeyValueStatusLoaded) << scheme;
        // Not asked for: unknown, though the file told it.
        EXPECT_EQ(asset->statusOfValueForKey("duration", nullptr), AVKeyValueStatusUnknown) << scheme;
        EXPECT_TRUE(asset->isPlayable());
        EXPECT_EQ(asset->tracksWithMediaType(AVMediaTypeVideo).size(), 1u);
    }
    // A missing file on the server fails the keys, without the URL in the texts.
    std::shared_ptr<AVURLAsset> missing = AVURLAsset::URLAssetWithURL("http://127.0.0.1:" + server.port + "/secret-name.mp4");
    // True here just says that the load came to an end; the status below tells that it failed.
    ASSERT_TRUE(LoadAssetKeys(missing, {"tracks", "playable"}));
    AVErrorRef error;
    EXPECT_EQ(missing->statusOfValueForKey("tracks", &error), AVKeyValueStatusFailed);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription.find("secret-name"), std::string::npos);
    EXPECT_EQ(error->localizedFailureReason.find("secret-name"), std::string::npos);
    EXPECT_FALSE(missing->isPlayable());

    std::shared_ptr<AVURLAsset> file = AVURLAsset::URLAssetWithURL(FileURLWithPath(path));
    bool ran = false;
    // Compares threads inside the callback, so ran becomes true only if it is called on the main
    // thread.
    file->loadValuesAsynchronouslyForKeys({"tracks"}, [&] { ran = std::this_thread::get_id() == mainThread; });
    // The completion must not run inside the call itself, even for a local file.
    EXPECT_FALSE(ran);
    clock.RunPosted();
    EXPECT_TRUE(ran);
    // The scheme comes back in lower case. In "/a/b:c" the colon follows a slash, so there is no
    // scheme and the result is empty.
    EXPECT_EQ(URLScheme("HTTPS://x/y"), "https");
    EXPECT_EQ(URLScheme("/a/b:c"), "");
    EXPECT_EQ(URLScheme("vorlavideo:///a"), "vorlavideo");
}

// A peer that takes the connection and never answers holds the load only
// until it is cancelled: the keys then fail as cancelled, with an error,
// long before the network timeout.
TEST(AssetNetwork, CancellingEndsALoadStalledOnASilentPeer)
{
    SilentPeer peer;
    ASSERT_NE(peer.Port(), 0);
    std::shared_ptr<AVURLAsset> asset = AVURLAsset::URLAssetWithURL("http://127.0.0.1:" + std::to_string(peer.Port()) + "/c.mp4");
    // The callback holds its own share of the promise, so it can still fulfil it if a failed
    // assertion ends the test first.
    std::shared_ptr<std::promise<void>> done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    asset->loadValuesAsynchronouslyForKeys({"tracks", "playable"}, [done] { done->set_value(); });
    // Cancelling before the peer has the connection would not exercise a stalled read, so the test
    // waits for it first.
    ASSERT_TRUE(peer.WaitForConnection());
    EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoading);
    asset->cancelLoading();
    // Well within the 10 s a stalled read may take before it times out.
    ASSERT_EQ(finished.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    AVErrorRef error;
    // A cancelled key has a status of its own, distinct from a failed one, and still comes with an
    // error.
    EXPECT_EQ(asset->statusOfValueForKey("tracks", &error), AVKeyValueStatusCancelled);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->localizedDescription, "Cannot Open");
    EXPECT_FALSE(asset->isPlayable());
}
