/*
 * Opens real clips, byte regions and loopback network URLs through the media loader and checks
 * what it reports, how it plays and how it answers resource requests. The fixture supplies the
 * loader through Loader(), held by m_Owner, and collects its callbacks in m_Events. Loading, seeks
 * and callbacks finish on the main run loop, so a test starts an operation, turns the loop with
 * WaitReady, TurnUntil, Frame or RunPostedWork, and reads the result afterwards. m_Events outlives
 * a replaced m_Owner, so its counts add up across loaders, and a new loader reports there once
 * Listen has been called again.
 */
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationMediaLoader.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/CoreVideo/CVPixelBuffer.h"
#include "Tests/Modules/VideoLoader/LoopbackHTTPServer.h"
#include "Tests/Modules/VideoLoader/MediaLoaderTestKit.h"
#include "Tests/Platform/AVFoundation/SilentPeer.h"
#include "Tests/Support/LogCapture.h"
#include "Modules/Video/Public/VideoDataFileProvider.h"
#include "Platform/Dispatch/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <thread>

using namespace avfoundation;
using namespace corevideo;

namespace
{
double Seconds(const CMTime& time) { return CMTimeGetSeconds(time); }

// Lines holding the text, of the warning kind only.
size_t WarningsWith(const LogCapture& log, const std::string& part)
{
    size_t n = 0;
    for (const LogCapture::Line& line : log.Lines())
        if (line.channel == LogType_Warning && line.text.find(part) != std::string::npos)
            ++n;
    return n;
}

// ffprobe's bit rate over its frame rate, to the nearer power of two within
// 128 KiB ... 16 MiB.
uint64_t ExpectedChunkSize(const std::string& path)
{
    // Recomputes the loader's choice independently from the probed stream, so the tests do not
    // compare the loader with itself.
    const double bitRate = std::strtod(ProbeEntry(path, "stream=bit_rate").c_str(), nullptr);
    const std::string rate = ProbeEntry(path, "stream=avg_frame_rate");
    // ffprobe writes the rate as a fraction such as 30/1. strtod stops at the slash and so yields
    // the numerator; the text after the slash gives the denominator.
    const double frameRate = std::strtod(rate.c_str(), nullptr) / std::strtod(rate.substr(rate.find('/') + 1).c_str(), nullptr);
    const double perFrame = bitRate / frameRate;
    // Starts from the power of two at or below the value, then doubles it if the next one is as
    // near or nearer. For 6000000 bits per second at 30 frames per second, perFrame is 200000:
    // 131072 lies 68928 below and 262144 lies 62144 above, so the result is 262144. An exact
    // midpoint such as 196608 goes up.
    double power = std::exp2(std::floor(std::log2(perFrame)));
    if (perFrame - power >= 2 * power - perFrame)
        power *= 2;
    // Clamping comes after rounding, and both bounds are themselves powers of two, so the result
    // remains one.
    return static_cast<uint64_t>(std::fmin(std::fmax(power, 131072.0), 16777216.0));
}
} // namespace

TEST_F(MediaLoaderTest, FileURLsInAnyCaseAndTheBarePathOpenTheSameFile)
{
    const std::string path = ToneClip();
    ASSERT_FALSE(path.empty());
    for (const std::string& text : {path, "file://" + path, "FILE://" + path, "File://" + path})
    {
        SCOPED_TRACE(text);
        // A loader that has been opened refuses a second open, so each spelling of the path gets
        // its own. Listen has to follow, since the callbacks belong to the loader just replaced.
        m_Owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
        Listen();
        ASSERT_TRUE(Loader().OpenWithURL(text.c_str()));
        ASSERT_TRUE(WaitReady());
        EXPECT_EQ(m_Events.errors.size(), 0u);
        EXPECT_EQ(Loader().GetWidth(), 320u);
        EXPECT_EQ(Loader().GetHeight(), 240u);
        EXPECT_NEAR(Loader().GetDuration(), 2.0, 0.05);
        EXPECT_DOUBLE_EQ(Loader().GetFrameRate(), 30.0);
        EXPECT_EQ(Loader().GetNumAudioTracks(), 1);
        EXPECT_EQ(Loader().GetNumAudioChannels(0), 2);
        EXPECT_EQ(Loader().GetAudioLanguageCode(0), "eng");
        EXPECT_EQ(Loader().GetStatus(), 0);
    }
    // One ready callback per spelling, summed over four loaders because m_Events is not reset
    // between them.
    EXPECT_EQ(m_Events.ready, 4);
}

TEST_F(MediaLoaderTest, BackslashesAreWarnedOnceAndReadAsSlashes)
{
    const std::string path = ToneClip();
    std::string text = path;
    // The search starts at index 1, so the leading slash stays and the text still begins like an
    // absolute path: /a/b/c.mp4 becomes /a\b\c.mp4.
    for (size_t at = text.find('/', 1); at != std::string::npos; at = text.find('/', at + 1))
        text[at] = '\\';
    LogCapture log;
    ASSERT_TRUE(Loader().OpenWithURL(text.c_str()));
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(log.Count("URL passed to VideoPlayer contains '\\' which is explicitly forbidden by RFC 2396. They were changed to '/'."), 1u);
    EXPECT_EQ(WarningsWith(log, "URL passed to VideoPlayer contains '\\'"), 1u);
    // The log must quote the text as it was passed, backslashes included, on a line of its own, so
    // the caller can find the offending URL.
    EXPECT_TRUE(log.Contains("\n" + text + "\n"));
}

TEST_F(MediaLoaderTest, NetworkURLsLoadOnlyTracksAndPlayable)
{
    const std::string path = ToneClip();
    LoopbackHTTPServer server(FileBytes(path));
    ASSERT_NE(server.Port(), 0);
    // The scheme is in capitals on purpose: a case-sensitive comparison would take this for a
    // local source and add duration to the keys.
    const std::string url = "HTTP://127.0.0.1:" + std::to_string(server.Port()) + "/c.mp4";
    EXPECT_EQ(AVFoundationUtilities::KeysToLoad(url.c_str()), (std::vector<std::string>{"tracks", "playable"}));
    EXPECT_EQ(AVFoundationUtilities::KeysToLoad(("file://" + path).c_str()), (std::vector<std::string>{"tracks", "playable", "duration"}));
    // The loader's own scheme for file regions counts as local, so duration is requested up front
    // just as for file URLs.
    EXPECT_EQ(AVFoundationUtilities::KeysToLoad("vorlavideo:///a.mp4"), (std::vector<std::string>{"tracks", "playable", "duration"}));

    // What the asset was asked for: a key no load requested stays unknown.
    struct Case
    {
        std::string url;
        AVKeyValueStatus duration;
    };
    // The same clip is opened both ways, so a difference in the duration key's status comes from
    // the URL's scheme and not from the media.
    const Case cases[] = {{url, AVKeyValueStatusUnknown}, {"file://" + path, AVKeyValueStatusLoaded}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        m_Owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
        Listen();
        ASSERT_TRUE(Loader().OpenWithURL(c.url.c_str()));
        ASSERT_TRUE(WaitReady());
        EXPECT_EQ(m_Events.errors.size(), 0u);
        EXPECT_EQ(Loader().GetWidth(), 320u);
        ASSERT_NE(Loader().GetAsset(), nullptr);
        EXPECT_EQ(Loader().GetAsset()->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoaded);
        EXPECT_EQ(Loader().GetAsset()->statusOfValueForKey("playable", nullptr), AVKeyValueStatusLoaded);
        EXPECT_EQ(Loader().GetAsset()->statusOfValueForKey("duration", nullptr), c.duration);
    }
    // Shows that the first case really read over HTTP.
    EXPECT_GT(server.Requests(), 0);
}

TEST_F(MediaLoaderTest, OpenFailuresSetStatusTwoAndCloseQuietly)
{
    LogCapture log;
    // These three are refused at once, by return value. Each leaves status 2 and nothing in the
    // log, and none of them uses up the loader: the valid open further down still succeeds on the
    // same object.
    EXPECT_FALSE(Loader().OpenWithURL(""));
    EXPECT_EQ(Loader().GetStatus(), 2);
    EXPECT_FALSE(Loader().OpenWithFile("", 0, 0));
    EXPECT_EQ(Loader().GetStatus(), 2);
    EXPECT_FALSE(Loader().OpenWithFile((Folder() + "/missing.mp4").c_str(), 0, 0));
    EXPECT_EQ(Loader().GetStatus(), 2);
    EXPECT_EQ(log.Text(), "");
    // Opened once, a second open is refused.
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    EXPECT_FALSE(Loader().Open("file://" + ToneClip()));
}

TEST_F(MediaLoaderTest, AMissingFileFailsToLoadAfterItsRetries)
{
    const std::string url = "file://" + Folder() + "/nothing-here.mp4";
    // Unlike OpenWithFile, which refuses a missing file immediately, opening by URL succeeds here.
    // The failure arrives later through the error callback, so the caller has to listen for it.
    ASSERT_TRUE(Loader().OpenWithURL(url.c_str()));
    ASSERT_TRUE(TurnUntil([this] { return !m_Events.errors.empty(); }));
    EXPECT_EQ(m_Events.errors, (std::vector<std::string>{"Player failed to load \"file://" + Folder() + "/nothing-here.mp4\""}));
    EXPECT_EQ(Loader().GetStatus(), 2);
    EXPECT_FALSE(Loader().IsReady());
}

// Tracks that fail to load are asked for four times more, each a new asset
// opening the source from its first byte, then the load fails.
TEST_F(MediaLoaderTest, TracksThatFailToLoadAreTriedFourTimesMore)
{
    // 4096 bytes of the letter x can be fetched but not parsed as a movie, so the transfer
    // succeeds and it is the reading of the tracks that fails.
    LoopbackHTTPServer server(std::string(4096, 'x'));
    ASSERT_NE(server.Port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(server.Port()) + "/noise.mp4";
    ASSERT_TRUE(Loader().OpenWithURL(url.c_str()));
    ASSERT_TRUE(TurnUntil([this] { return !m_Events.errors.empty(); }, 100000));
    EXPECT_EQ(m_Events.errors, (std::vector<std::string>{"Player failed to load \"" + url + "\""}));
    // One first attempt and four repeats. Counting only requests that begin at the first byte
    // keeps further range requests within an attempt from inflating the number.
    EXPECT_EQ(server.RequestsFromTheStart(), 5);
    EXPECT_EQ(Loader().GetStatus(), 2);
}

TEST_F(MediaLoaderTest, AnAudioOnlyFileHasNoVideoTracks)
{
    const std::string path = Clip("tone.m4a", "-f lavfi -i sine=frequency=1000:duration=1 -c:a aac");
    ASSERT_TRUE(Loader().OpenWithURL(path.c_str()));
    // The asset itself loads; the load ends when no video track is found among its tracks. Width
    // therefore stays 0 and the time scale keeps the value it has without a video track.
    ASSERT_TRUE(TurnUntil([this] { return !m_Events.errors.empty(); }));
    EXPECT_EQ(m_Events.errors, (std::vector<std::string>{"No video tracks found in " + FileURLWithPath(path)}));
    EXPECT_FALSE(Loader().IsReady());
    EXPECT_EQ(Loader().GetWidth(), 0u);
    EXPECT_EQ(Loader().GetTimeScale(), 1000000000);
}

TEST_F(MediaLoaderTest, PlayBeforeReadyStartsAtRateOneOnceReady)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    // Play is remembered rather than refused. Until the clip is ready the loader reports that it
    // is not playing and stands at time 0; becoming ready then starts playback without a second
    // call.
    Loader().Play();
    EXPECT_FALSE(Loader().IsPlaying());
    EXPECT_EQ(Loader().GetCurrentTime().value, 0);
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(Loader().IsPlaying());
    EXPECT_EQ(Loader().GetPlaybackRate(), 1.0f);
    EXPECT_EQ(Loader().GetPlayer()->rate(), 1.0f);
    EXPECT_EQ(Loader().GetCompositionRateMultiplier(), 1);
    // A Frame moves playback on by 1/60 s, so 30 of them at rate 1 give 0.5 s. Other tests count
    // on the same step: 12 frames for 0.2 s, 45 for 0.75 s.
    for (int i = 0; i < 30; ++i)
        Frame();
    EXPECT_NEAR(Seconds(Loader().GetCurrentTime()), 0.5, 0.02);
    Loader().Pause();
    EXPECT_FALSE(Loader().IsPlaying());
}

TEST_F(MediaLoaderTest, FastRatesScaleTheCompositionByPowersOfTwo)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    ASSERT_TRUE(WaitReady());
    Loader().Play();
    for (int i = 0; i < 12; ++i)
        Frame();
    const double before = Seconds(Loader().GetCurrentTime());
    EXPECT_NEAR(before, 0.2, 0.02);

    // A rate is split into a whole multiplier, built into the composition, and a remaining rate
    // for the player; their product is the rate asked for. Here 4.0 becomes 4 times 1.0. The
    // multiplier is reported at once, while the rebuilding and its seek finish later on the run
    // loop.
    Loader().SetPlaybackRate(4.0f);
    EXPECT_EQ(Loader().GetCompositionRateMultiplier(), 4);
    EXPECT_EQ(Loader().GetPlayer()->rate(), 1.0f);
    EXPECT_TRUE(Loader().IsChangingCompositionRateMultiplier());
    // While the change is under way the time is the pending seek's.
    EXPECT_NEAR(Seconds(Loader().GetCurrentTime()), before, 1e-6);
    ASSERT_TRUE(TurnUntil([this] { return !Loader().IsChangingCompositionRateMultiplier(); }));
    EXPECT_EQ(Loader().GetCompositionRateMultiplier(), 4);
    EXPECT_EQ(Loader().GetPlayer()->rate(), 1.0f);
    // Forward only, within the tolerance: half a second of the item, two of the source.
    const double landed = Seconds(Loader().GetCurrentTime());
    EXPECT_GE(landed, before - 1e-6);
    EXPECT_LE(landed, before + 2.0);
    // The source now runs four times as fast.
    for (int i = 0; i < 15; ++i)
        Frame();
    // 15 frames are 0.25 s of player time, and with the multiplier at 4 that covers 1.0 s of the
    // source. GetCurrentTime reports source time, not the shortened composition's.
    EXPECT_NEAR(Seconds(Loader().GetCurrentTime()), landed + 1.0, 0.02);
    EXPECT_EQ(Loader().GetPlayerItem()->audioTimePitchAlgorithm(), AVAudioTimePitchAlgorithmTimeDomain);

    struct Step
    {
        float rate;
        int32_t multiplier;
        float playerRate;
    };
    // Steps run in order on one loader, so each starts from the multiplier the last one left. 1.4
    // and 0.6 stay at multiplier 1 and go wholly to the player; 3.0 takes multiplier 4, leaving
    // 3.0 / 4 = 0.75. The closing 1.0 checks the way back from 4 to 1.
    const Step steps[] = {{1.0f, 1, 1.0f}, {1.4f, 1, 1.4f}, {0.6f, 1, 0.6f}, {3.0f, 4, 0.75f}, {1.0f, 1, 1.0f}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.rate);
        Loader().SetPlaybackRate(step.rate);
        EXPECT_EQ(Loader().GetCompositionRateMultiplier(), step.multiplier);
        // Checked both before and after the wait, because rebuilding the composition must not
        // disturb the player's rate.
        EXPECT_FLOAT_EQ(Loader().GetPlayer()->rate(), step.playerRate);
        ASSERT_TRUE(TurnUntil([this] { return !Loader().IsChangingCompositionRateMultiplier(); }));
        EXPECT_FLOAT_EQ(Loader().GetPlayer()->rate(), step.playerRate);
        EXPECT_FLOAT_EQ(Loader().GetPlaybackRate(), step.rate);
    }
}

TEST_F(MediaLoaderTest, RatesSetWhilePausedWaitForPlay)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    ASSERT_TRUE(WaitReady());
    // While paused the rate is only stored: the composition keeps multiplier 1 and the player
    // stays at 0. Play then applies it, giving multiplier 4 at player rate 1.
    Loader().SetPlaybackRate(4.0f);
    EXPECT_EQ(Loader().GetCompositionRateMultiplier(), 1);
    EXPECT_EQ(Loader().GetPlayer()->rate(), 0.0f);
    Loader().Play();
    EXPECT_EQ(Loader().GetCompositionRateMultiplier(), 4);
    EXPECT_EQ(Loader().GetPlayer()->rate(), 1.0f);
}

TEST_F(MediaLoaderTest, ReadChunkSizeFollowsTheBitRatePerFrame)
{
    const std::string path = Clip("dense.mp4", "-f lavfi -i testsrc2=size=1280x720:rate=30:duration=0.5 -c:v mpeg4 -q:v 1");
    ASSERT_TRUE(Loader().OpenWithURL(path.c_str()));
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(Loader().GetReadChunkSize(), ExpectedChunkSize(path));
    // Keeps the clip honest: at the lower bound of 131072 the comparison above would also hold for
    // a loader that ignored the bit rate.
    EXPECT_GT(Loader().GetReadChunkSize(), 131072u);
}

TEST_F(MediaLoaderTest, SplitAlphaReportsHalfTheWidthAndFormatOne)
{
    const std::string path = Clip("wide.mp4", "-f lavfi -i color=c=red:size=1920x1080:rate=30:duration=0.1 -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    // The constructor's flag turns split alpha on. The alpha format is reported before anything is
    // opened, whereas the width needs a clip and is 0 until then.
    m_Owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(true);
    Listen();
    EXPECT_EQ(Loader().GetPixelFormat(), 1);
    EXPECT_EQ(Loader().GetWidth(), 0u);
    ASSERT_TRUE(Loader().OpenWithURL(path.c_str()));
    ASSERT_TRUE(WaitReady());
    EXPECT_TRUE(Loader().HasSplitAlpha());
    // Split alpha halves the width alone: 1920 / 2 = 960, with the height left at 1080.
    EXPECT_EQ(Loader().GetWidth(), 960u);
    EXPECT_EQ(Loader().GetHeight(), 1080u);
    EXPECT_EQ(Loader().GetPixelFormat(), 1);
}

TEST_F(MediaLoaderTest, PixelFormatFollowsTheSourcesAlpha)
{
    struct Case
    {
        const char* name;
        const char* arguments;
        int32_t format;
    };
    // Format 1 means the source carries alpha, 0 that it does not. The two ProRes clips share a
    // container and codec family, so the answer has to come from the track's own format and not
    // from the file's extension.
    const Case cases[] = {
        {"alpha.mov", "-f lavfi -i testsrc2=size=64x48:rate=30:duration=0.2,format=yuva444p10le -c:v prores_ks -profile:v 4444", 1},
        {"opaque.mov", "-f lavfi -i testsrc2=size=64x48:rate=30:duration=0.2 -c:v prores_ks -profile:v 3", 0},
        {"opaque.mp4", "-f lavfi -i testsrc2=size=64x48:rate=30:duration=0.2 -c:v libx264 -preset ultrafast -pix_fmt yuv420p", 0},
        // Uncompressed frames name their pixels: 32BGRA and 32ARGB carry alpha, 24RGB none.
        {"bgra.mov", "-f lavfi -i testsrc2=size=64x48:rate=30:duration=0.2 -c:v rawvideo -pix_fmt bgra", 1},
        {"argb.mov", "-f lavfi -i testsrc2=size=64x48:rate=30:duration=0.2 -c:v rawvideo -pix_fmt argb", 1},
        {"rgb24.mov", "-f lavfi -i testsrc2=size=64x48:rate=30:duration=0.2 -c:v rawvideo -pix_fmt rgb24", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
        Listen();
        ASSERT_TRUE(Loader().OpenWithURL(Clip(c.name, c.arguments).c_str()));
        ASSERT_TRUE(WaitReady());
        EXPECT_EQ(Loader().GetPixelFormat(), c.format);
        EXPECT_EQ(Loader().GetWidth(), 64u);
    }
}

TEST_F(MediaLoaderTest, AFileWithoutPlayableTracksWarnsAndFailsToDecode)
{
    const std::string subtitles = Folder() + "/lines.srt";
    // The stream is a temporary, closed at the end of this statement, so the subtitles are on disk
    // before Clip reads them.
    std::ofstream(subtitles) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n";
    const std::string path = Clip("lines.mp4", "-i '" + subtitles + "' -c:s mov_text");
    ASSERT_FALSE(path.empty());
    LogCapture log;
    ASSERT_TRUE(Loader().OpenWithURL(path.c_str()));
    // Two reports are expected in turn: a warning in the log that the asset may not be playable,
    // then a decoding error through the callback. The warning alone does not stop the load.
    ASSERT_TRUE(TurnUntil([this] { return !m_Events.errors.empty(); }));
    EXPECT_EQ(log.Count("Video may not be playable."), 1u);
    EXPECT_EQ(WarningsWith(log, "Video may not be playable."), 1u);
    ASSERT_EQ(m_Events.errors.size(), 1u);
    // rfind with position 0 matches at the very start only, which makes this a prefix test. What
    // follows the newline is left unchecked and is printed if the test fails.
    EXPECT_EQ(m_Events.errors[0].rfind("Error decoding " + FileURLWithPath(path) + "\n", 0), 0u) << m_Events.errors[0];
    EXPECT_FALSE(Loader().IsReady());
}

TEST_F(MediaLoaderTest, FileRegionsPlayThroughTheCustomScheme)
{
    // The clip sits between two runs of other bytes.
    const std::string clip = FileBytes(ToneClip());
    const std::string path = Folder() + "/packed.bin";
    const std::string before(70001, 'x');
    {
        std::ofstream file(path, std::ios::binary);
        file << before << clip << std::string(5000, 'y');
    }
    // The region starts at byte 70001, an odd offset that no block size of a power of two divides.
    // Size and duration come out right only if positions asked for by the player are taken
    // relative to the region's start.
    ASSERT_TRUE(Loader().OpenWithFile(path.c_str(), before.size(), clip.size()));
    ASSERT_TRUE(WaitReady());
    EXPECT_EQ(m_Events.errors.size(), 0u);
    EXPECT_EQ(Loader().GetWidth(), 320u);
    EXPECT_NEAR(Loader().GetDuration(), 2.0, 0.05);
    // A second region on the same loader is refused.
    EXPECT_FALSE(Loader().OpenWithFile(path.c_str(), 0, 0));
}

TEST_F(MediaLoaderTest, FramesComeAsBGRAPixelBuffersOfTheAskedSourceTime)
{
    const std::string path = ToneClip();
    ASSERT_TRUE(Loader().OpenWithURL(path.c_str()));
    ASSERT_TRUE(WaitReady());
    const std::string frames = DecodeBGRAFrames(path);
    const size_t frameBytes = 320 * 240 * 4;
    // 2 s at 30 frames per second make 60 frames of 320 * 240 * 4 = 307200 bytes, stored one after
    // another without padding.
    ASSERT_EQ(frames.size(), 60 * frameBytes);
    // 30/30 is exactly 1 s, which is frame 30 counting from zero; the comparison therefore reads
    // the decoded bytes from 30 * frameBytes on.
    CMTime time = CMTimeMake(30, 30);
    CVPixelBufferRef buffer = Loader().copyPixelBufferForItemTime(&time);
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(CVPixelBufferGetPixelFormatType(buffer), kCVPixelFormatType_32BGRA);
    ASSERT_EQ(CVPixelBufferGetWidth(buffer), 320u);
    ASSERT_EQ(CVPixelBufferGetHeight(buffer), 240u);
    // The base address may be read only between lock and unlock, and the unlock has to pass the
    // same flags.
    ASSERT_EQ(CVPixelBufferLockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly), kCVReturnSuccess);
    const uint8_t* base = static_cast<const uint8_t*>(CVPixelBufferGetBaseAddress(buffer));
    size_t differing = 0;
    // Rows in the pixel buffer may be padded, so they are stepped by its own bytes per row, while
    // the decoded frames use a tight 320 * 4. The cast to uint8_t comes before the one to int
    // because char may be signed: a byte of 200 would otherwise read as -56. Differences of up to
    // 2 pass.
    for (size_t y = 0; y < 240; ++y)
        for (size_t x = 0; x < 320 * 4; ++x)
            differing += std::abs(int(base[y * CVPixelBufferGetBytesPerRow(buffer) + x]) - int(uint8_t(frames[30 * frameBytes + y * 320 * 4 + x]))) > 2;
    CVPixelBufferUnlockBaseAddress(buffer, kCVPixelBufferLock_ReadOnly);
    // The copy function hands its caller a reference, which has to be released here.
    CFRelease(buffer);
    EXPECT_EQ(differing, 0u);
    // The same frame again is no new one.
    time = CMTimeMake(30, 30);
    EXPECT_EQ(Loader().copyPixelBufferForItemTime(&time), nullptr);
}

TEST_F(MediaLoaderTest, LoopingSeeksBackAndStillReportsTheEnd)
{
    const std::string path = Clip("short.mp4", "-f lavfi -i testsrc2=size=64x48:rate=30:duration=0.5 -c:v libx264 -preset ultrafast -pix_fmt yuv420p");
    ASSERT_TRUE(Loader().OpenWithURL(path.c_str()));
    // Looping set before the clip is ready does not stick, as the next line shows, so it has to be
    // set again after WaitReady.
    Loader().SetLoop(true);
    EXPECT_FALSE(Loader().GetLoop());
    ASSERT_TRUE(WaitReady());
    Loader().SetLoop(true);
    EXPECT_TRUE(Loader().GetLoop());
    // With looping on, the player must not pause itself at the end, or the seek back would leave
    // it standing still. Turning looping off restores the pause.
    EXPECT_EQ(Loader().GetPlayer()->actionAtItemEnd(), AVPlayerActionAtItemEndNone);
    Loader().Play();
    // The clip lasts 0.5 s, or 30 frames; the bound of 40 leaves some slack and still ends the
    // loop if no end is reported. The second pass below starts near 0 and has a bound of 60.
    for (int i = 0; i < 40 && m_Events.reachedEnd == 0; ++i)
        Frame();
    EXPECT_EQ(m_Events.reachedEnd, 1);
    EXPECT_LT(Seconds(Loader().GetCurrentTime()), 0.1);
    EXPECT_TRUE(Loader().IsPlaying());

    Loader().SetLoop(false);
    EXPECT_EQ(Loader().GetPlayer()->actionAtItemEnd(), AVPlayerActionAtItemEndPause);
    for (int i = 0; i < 60 && m_Events.reachedEnd == 1; ++i)
        Frame();
    EXPECT_EQ(m_Events.reachedEnd, 2);
    // Without looping, playback rests at the end of the clip instead of going back to the start.
    EXPECT_NEAR(Seconds(Loader().GetCurrentTime()), 0.5, 0.04);
}

TEST_F(MediaLoaderTest, SeeksCallBackOnceDoneAndStepsGoOneFrame)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    ASSERT_TRUE(WaitReady());
    // Zero tolerance before and after makes the seek exact, which is why the time can be compared
    // with 1.0 directly. Completion is reported from the run loop and not from inside the call, so
    // the count is still 0 on return.
    Loader().SeekTo(CMTimeMake(1, 1), true, &LoaderEvents::SeekCompleted, &m_Events, kCMTimeZero, kCMTimeZero);
    EXPECT_EQ(m_Events.seeksCompleted, 0);
    ASSERT_TRUE(TurnUntil([this] { return m_Events.seeksCompleted > 0; }));
    EXPECT_DOUBLE_EQ(Seconds(Loader().GetCurrentTime()), 1.0);
    // A seek without callbacks keeps the stored one unused.
    Loader().SeekTo(CMTimeMake(1, 2));
    // Gives a wrong callback time to arrive; checking straight after the call would prove nothing.
    for (int i = 0; i < 10; ++i)
        uikit::RunLoop::Main().RunOnce();
    EXPECT_EQ(m_Events.seeksCompleted, 1);
    EXPECT_DOUBLE_EQ(Seconds(Loader().GetCurrentTime()), 0.5);

    ASSERT_TRUE(Loader().CanStep());
    Loader().StepForwards();
    ASSERT_TRUE(TurnUntil([this] { return Seconds(Loader().GetCurrentTime()) > 0.5; }));
    // One step is one source frame: 0.5 + 1/30, about 0.533 s.
    EXPECT_NEAR(Seconds(Loader().GetCurrentTime()), 0.5 + 1.0 / 30, 1e-6);
    Loader().Close();
    EXPECT_FALSE(Loader().CanStep());
}

TEST_F(MediaLoaderTest, AStallIsWarnedAndResumedWhereItStood)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    ASSERT_TRUE(WaitReady());
    Loader().Play();
    for (int i = 0; i < 45; ++i)
        Frame();
    // Capturing starts after 45 frames of playback, so the log holds what the stall produces.
    // Those frames put the clip at 0.75 s, the figure expected in the message.
    LogCapture log;
    Loader().GetPlayerItem()->NoteReadFailure();
    ASSERT_TRUE(TurnUntil([&log] { return log.Contains("Video playback stalled"); }));
    EXPECT_EQ(log.Count("Video playback stalled at 0.75s. Forcing resume.\n\nUnable to maintain real-time playback of clip."), 1u);
    EXPECT_EQ(WarningsWith(log, "Video playback stalled at 0.75s."), 1u);
    EXPECT_TRUE(Loader().IsPlaying());
    EXPECT_NEAR(Seconds(Loader().GetCurrentTime()), 0.75, 1e-3);
}

TEST_F(MediaLoaderTest, StopSeeksToTheStartAndDirectAudioQueriesBeyondTheTracks)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    ASSERT_TRUE(WaitReady());
    Loader().Play();
    for (int i = 0; i < 20; ++i)
        Frame();
    Loader().Stop();
    EXPECT_FALSE(Loader().IsPlaying());
    // Stop pauses at once, but its seek to the start completes on the run loop. Comparing with 0.0
    // exactly is sound since the start is represented without rounding.
    ASSERT_TRUE(TurnUntil([this] { return Seconds(Loader().GetCurrentTime()) == 0.0; }));
    // The clip has a single audio track, so index 5 is out of range. Such queries answer with
    // neutral values: not muted, volume 0, an empty language code and no channels.
    EXPECT_FALSE(Loader().GetDirectAudioMute(5));
    EXPECT_EQ(Loader().GetDirectAudioVolume(5), 0.0f);
    EXPECT_EQ(Loader().GetAudioLanguageCode(5), "");
    EXPECT_EQ(Loader().GetNumAudioChannels(5), 0);
}

TEST_F(MediaLoaderTest, CloseClearsEverythingAndMayRunTwice)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    ASSERT_TRUE(WaitReady());
    // Gives the status a value other than 0, so the check after Close shows that it was reset.
    Loader().SetStatus(7);
    Loader().Close();
    Loader().Close();
    EXPECT_FALSE(Loader().IsReady());
    EXPECT_EQ(Loader().GetStatus(), 0);
    EXPECT_EQ(Loader().GetWidth(), 0u);
    // A closed loader has multiplier 0, as it has before the tracks are read; 1 is the value for a
    // loaded clip at normal speed.
    EXPECT_EQ(Loader().GetCompositionRateMultiplier(), 0);
    EXPECT_EQ(Loader().GetNumAudioTracks(), 0);
    // Callbacks are gone: a new clip opens without reporting to the old owner.
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    ASSERT_TRUE(WaitReady());
    // Still the count from the first clip. Close also lifts the refusal of a second open, so one
    // loader can be used again, but callbacks have to be registered anew to be heard.
    EXPECT_EQ(m_Events.ready, 1);
}

TEST_F(MediaLoaderTest, BlocksQueuedForATerminatedLoaderDoNothing)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    // The load has already been started, so its results may still be queued. Termination does not
    // take them back; the turns below let them run and show that they change nothing.
    Loader().StopOutput();
    EXPECT_TRUE(Loader().IsTerminated());
    for (int i = 0; i < 20; ++i)
        uikit::RunLoop::Main().RunOnce();
    EXPECT_FALSE(Loader().IsReady());
    EXPECT_EQ(m_Events.ready, 0);
}

TEST_F(MediaLoaderTest, ResourceRequestsAreAnsweredInChunksOfAtMostEightChunks)
{
    // 20 MiB of region inside a larger file; not a clip, only bytes to serve.
    const std::string path = Folder() + "/region.bin";
    {
        std::ofstream file(path, std::ios::binary);
        file << std::string(1000, 'a') << std::string(20 << 20, 'b') << std::string(1000, 'c');
    }
    ASSERT_TRUE(Loader().OpenWithFile(path.c_str(), 1000, 20 << 20));
    // The test makes requests of its own and passes them straight to the loader's delegate method,
    // so offsets and flags can be read as soon as the call returns.
    AVAssetResourceLoader resourceLoader;
    const std::string url = "vorlavideo://" + path;

    // Only the content information: answered, left open.
    std::shared_ptr<AVAssetResourceLoadingRequest> information = resourceLoader.MakeRequest(url, true, 0, 0);
    EXPECT_TRUE(Loader().resourceLoaderShouldWaitForLoadingOfRequestedResource(resourceLoader, information));
    ASSERT_NE(information->contentInformationRequest(), nullptr);
    EXPECT_EQ(information->contentInformationRequest()->contentType, "public.mpeg-4");
    // The length is that of the region, 20971520 bytes, and not of the file, which is 2000 bytes
    // longer.
    EXPECT_EQ(information->contentInformationRequest()->contentLength, 20 << 20);
    EXPECT_TRUE(information->contentInformationRequest()->byteRangeAccessSupported);

    struct Case
    {
        int64_t offset;
        int64_t length;
        bool answered;
        int64_t endsAt;
    };
    // Before the tracks are read the chunk is 4 MiB and one call delivers 8 MiB.
    const Case cases[] = {
        {0, 20 << 20, true, 8 << 20},
        {5, 1000, true, 1005},
        // The region's end cuts it short: the bytes up to it, then a refusal
        // (the reader keeps what came).
        {(20 << 20) - 10, 100, false, 20 << 20},
        {20 << 20, 100, false, 20 << 20},        // nothing left: refused
        {(20 << 20) + 1, 100, false, (20 << 20) + 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        std::shared_ptr<AVAssetResourceLoadingRequest> request = resourceLoader.MakeRequest(url, false, c.offset, c.length);
        EXPECT_EQ(Loader().resourceLoaderShouldWaitForLoadingOfRequestedResource(resourceLoader, request), c.answered);
        ASSERT_NE(request->dataRequest(), nullptr);
        EXPECT_EQ(request->dataRequest()->currentOffset(), c.endsAt);
        // An answered request is finished even if it got less than it asked for, like the first
        // case with 8 of 20 MiB; the reader has to ask again for the rest. A refused one is not
        // marked finished.
        EXPECT_EQ(request->isFinished(), c.answered);
    }
    // Another scheme is not the loader's.
    std::shared_ptr<AVAssetResourceLoadingRequest> other = resourceLoader.MakeRequest("file://" + path, false, 0, 100);
    EXPECT_FALSE(Loader().resourceLoaderShouldWaitForLoadingOfRequestedResource(resourceLoader, other));
    EXPECT_EQ(other->dataRequest()->currentOffset(), 0);
}

// While a rate change rebuilds the composition, the end the old timing
// reached is no end: no callback and no loop back. Once it is done, an end counts.
TEST_F(MediaLoaderTest, TheEndIsIgnoredWhileTheRateMultiplierChanges)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    ASSERT_TRUE(WaitReady());
    Loader().SetLoop(true);
    Loader().Play();
    for (int i = 0; i < 30; ++i)
        Frame();
    Loader().SetPlaybackRate(4.0f);
    ASSERT_TRUE(Loader().IsChangingCompositionRateMultiplier());
    const double pending = Seconds(Loader().GetCurrentTime());
    // Posts the end by hand, with the current item as sender, because playback itself cannot be
    // timed to reach the end during the change.
    foundation::NotificationCenter::Default().Post(AVPlayerItemDidPlayToEndTimeNotification, Loader().GetPlayerItem().get());
    // Runs whatever the notification queued, so a count of 0 means that the end was ignored and
    // not that it is still waiting.
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_EQ(m_Events.reachedEnd, 0);

    ASSERT_TRUE(TurnUntil([this] { return !Loader().IsChangingCompositionRateMultiplier(); }));
    EXPECT_EQ(m_Events.reachedEnd, 0);
    EXPECT_GE(Seconds(Loader().GetCurrentTime()), pending - 1e-6);
    // The item is asked for again rather than kept from before the change, so the sender is the
    // one the loader uses now.
    foundation::NotificationCenter::Default().Post(AVPlayerItemDidPlayToEndTimeNotification, Loader().GetPlayerItem().get());
    ASSERT_TRUE(TurnUntil([this] { return m_Events.reachedEnd == 1; }));
    // Looping: back to the start.
    EXPECT_LT(Seconds(Loader().GetCurrentTime()), 0.1);
}

// Stop seeks with callbacks on and no completion: the stored callback is
// cleared, so neither Stop's seek nor a later one calls the old owner's.
TEST_F(MediaLoaderTest, StopForgetsTheStoredSeekCallback)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    ASSERT_TRUE(WaitReady());
    Loader().SeekTo(CMTimeMake(1, 1), true, &LoaderEvents::SeekCompleted, &m_Events, kCMTimeZero, kCMTimeZero);
    ASSERT_TRUE(TurnUntil([this] { return m_Events.seeksCompleted == 1; }));
    Loader().Stop();
    ASSERT_TRUE(TurnUntil([this] { return Seconds(Loader().GetCurrentTime()) == 0.0; }));
    // Lets a late callback from Stop's seek arrive before the count is checked.
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_EQ(m_Events.seeksCompleted, 1);

    // A seek with a callback after it still calls back, once.
    LoaderEvents later;
    Loader().SeekTo(CMTimeMake(1, 2), true, &LoaderEvents::SeekCompleted, &later, kCMTimeZero, kCMTimeZero);
    ASSERT_TRUE(TurnUntil([&later] { return later.seeksCompleted == 1; }));
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_EQ(later.seeksCompleted, 1);
    EXPECT_EQ(m_Events.seeksCompleted, 1);
}

// Before the tracks are read there is no multiplier: a seek then lands at
// its time, not at the end.
TEST_F(MediaLoaderTest, ASeekBeforeTheTracksAreReadLandsAtItsTime)
{
    ASSERT_TRUE(Loader().OpenWithURL(ToneClip().c_str()));
    // Turns the loop just until a player exists. The multiplier of 0 checked next confirms that
    // the tracks are still unread; with it already at 1 the test would cover an ordinary seek.
    ASSERT_TRUE(TurnUntil([this] { return Loader().GetPlayer() != nullptr; }));
    ASSERT_EQ(Loader().GetCompositionRateMultiplier(), 0);
    Loader().SeekTo(CMTimeMake(1, 4), true, &LoaderEvents::SeekCompleted, &m_Events, kCMTimeZero, kCMTimeZero);
    ASSERT_TRUE(WaitReady());
    ASSERT_TRUE(TurnUntil([this] { return m_Events.seeksCompleted == 1; }));
    EXPECT_NEAR(Seconds(Loader().GetCurrentTime()), 0.25, 0.01);
}

// Open may come from another thread: the asset is made on the main thread
// through a synchronous dispatch, which a terminated loader skips (no
// asset: false). Errors reported off the main thread reach the callback on it.
TEST_F(MediaLoaderTest, OpenAndReportErrorFromAnotherThreadGoThroughTheMainThread)
{
    const std::string url = FileURLWithPath(ToneClip());
    for (const bool terminated : {false, true})
    {
        SCOPED_TRACE(terminated);
        m_Owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
        Listen();
        if (terminated)
            Loader().StopOutput();
        // -1 means that Open has not returned yet; 0 and 1 are its result.
        std::atomic<int> opened{-1};
        std::thread worker([this, &url, &opened] { opened = Loader().Open(url) ? 1 : 0; });
        // The main loop has to turn before the join. Open waits on the worker for work done on
        // this thread, so joining first would leave the two threads waiting for each other.
        ASSERT_TRUE(TurnUntil([&opened] { return opened.load() >= 0; }, 1000000));
        worker.join();
        EXPECT_EQ(opened.load(), terminated ? 0 : 1);
        EXPECT_EQ(Loader().GetAsset() != nullptr, !terminated);
        if (!terminated)
        {
            ASSERT_TRUE(WaitReady());
        }
    }

    struct Heard
    {
        std::vector<std::string> messages;
        bool onMain = true;
        static void Error(void* target, const core::string& message)
        {
            // Once a message has come in on another thread, onMain stays false, so a later one on
            // the main thread cannot hide it. With no messages it stays true, which is the
            // terminated case.
            Heard& heard = *static_cast<Heard*>(target);
            heard.messages.push_back(message.c_str());
            heard.onMain = heard.onMain && dispatch::IsMainThread();
        }
    };
    for (const bool terminated : {false, true})
    {
        SCOPED_TRACE(terminated);
        m_Owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
        Heard heard;
        Loader().SetErrorCallback(&Heard::Error, &heard);
        if (terminated)
            Loader().StopOutput();
        // Joining straight away works here, unlike with Open, because ReportError queues its
        // message and returns without waiting for the main thread. That is also why nothing has
        // been heard until the posted work runs.
        std::thread([this] { Loader().ReportError("Failed at %d of %s", 7, "clip"); }).join();
        EXPECT_TRUE(heard.messages.empty());
        uikit::RunLoop::Main().RunPostedWork();
        // A terminated loader drops the message; a live one delivers it once, with the arguments
        // already formatted in.
        EXPECT_EQ(heard.messages, terminated ? std::vector<std::string>() : std::vector<std::string>{"Failed at 7 of clip"});
        EXPECT_TRUE(heard.onMain);
    }
}

// Once the tracks are read, a request is answered in chunks of the track's
// read size and one call delivers at most eight of them; a cancelled
// request stops after the chunk it was reading.
TEST_F(MediaLoaderTest, ResourceRequestsFollowTheTracksChunkSizeAndStopWhenCancelled)
{
    const std::string path = Clip("plain.mp4", "-f lavfi -i testsrc2=size=640x480:rate=30:duration=3 -c:v mpeg4 -q:v 2");
    const uint64_t size = FileBytes(path).size();
    const uint64_t chunk = ExpectedChunkSize(path);
    ASSERT_EQ(chunk, 131072u);
    // More than ten chunks leave room for the longest bounded request below: 7 + 9 * 131072 =
    // 1179655, against 10 * 131072 = 1310720.
    ASSERT_GT(size, 10 * chunk);
    // Offset 0 and length 0 stand for the whole file, so offsets in the requests are also
    // positions in the file.
    ASSERT_TRUE(Loader().OpenWithFile(path.c_str(), 0, 0));
    ASSERT_TRUE(WaitReady());
    ASSERT_EQ(Loader().GetReadChunkSize(), chunk);
    const std::string url = "vorlavideo://" + path;
    // Takes every request and answers none: the requests stay open.
    class Taker : public AVAssetResourceLoaderDelegate
    {
    public:
        bool resourceLoaderShouldWaitForLoadingOfRequestedResource(AVAssetResourceLoader&,
                                                                   const std::shared_ptr<AVAssetResourceLoadingRequest>&) override
        {
            return true;
        }
    } taker;
    AVAssetResourceLoader resourceLoader;

    struct Case
    {
        int64_t offset;
        int64_t length;
        int64_t endsAt;
    };
    // The limit of eight chunks, 1048576 bytes, counts from the request's own offset: starting at
    // 7 the delivery ends at 1048583, though nine chunks were asked for. The middle case asks for
    // 393221 bytes, below the limit, and gets them in full, including the last part of 5 bytes.
    const Case cases[] = {
        {0, static_cast<int64_t>(size), static_cast<int64_t>(8 * chunk)},
        {1000, static_cast<int64_t>(3 * chunk + 5), static_cast<int64_t>(1000 + 3 * chunk + 5)},
        {7, static_cast<int64_t>(9 * chunk), static_cast<int64_t>(7 + 8 * chunk)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        std::shared_ptr<AVAssetResourceLoadingRequest> request = resourceLoader.MakeRequest(url, false, c.offset, c.length);
        EXPECT_TRUE(Loader().resourceLoaderShouldWaitForLoadingOfRequestedResource(resourceLoader, request));
        EXPECT_EQ(request->dataRequest()->currentOffset(), c.endsAt);
        EXPECT_TRUE(request->isFinished());
    }

    // Cancelled while open: one chunk is read, then the call stops.
    resourceLoader.setDelegate(&taker, dispatch::GetGlobalQueue(dispatch::kQueuePriorityDefault));
    std::shared_ptr<AVAssetResourceLoadingRequest> cancelled = resourceLoader.MakeRequest(url, false, 4096, static_cast<int64_t>(size - 4096));
    ASSERT_TRUE(resourceLoader.Issue(cancelled));
    resourceLoader.CancelAll();
    ASSERT_TRUE(cancelled->isCancelled());
    EXPECT_TRUE(Loader().resourceLoaderShouldWaitForLoadingOfRequestedResource(resourceLoader, cancelled));
    ASSERT_NE(Loader().GetDataProvider(), nullptr);
    // The data provider's position shows how far reading went: 4096 + 131072 = 135168, one chunk
    // where eight were possible. The call still returns true for the cancelled request.
    EXPECT_EQ(Loader().GetDataProvider()->GetPosition(), 4096 + chunk);
    // Detaches the delegate, a local object, before it goes out of scope.
    resourceLoader.setDelegate(nullptr, nullptr);
}

// A network load stalled on a peer that never answers ends when the loader
// closes: the asset is let go promptly, well within the network timeout,
// and nothing reaches the old owner.
TEST_F(MediaLoaderTest, CloseEndsALoadStalledOnTheNetwork)
{
    SilentPeer peer;
    ASSERT_NE(peer.Port(), 0);
    ASSERT_TRUE(Loader().OpenWithURL(("http://127.0.0.1:" + std::to_string(peer.Port()) + "/c.mp4").c_str()));
    // Closing before the connection exists would test a load that had not reached the network yet.
    // The asset is then held by the test as well, so its status can still be read after Close lets
    // go of it.
    ASSERT_TRUE(peer.WaitForConnection());
    std::shared_ptr<AVURLAsset> asset = Loader().GetAsset();
    ASSERT_NE(asset, nullptr);
    EXPECT_EQ(asset->statusOfValueForKey("tracks", nullptr), AVKeyValueStatusLoading);
    Loader().Close();
    // Well within the 10 s a stalled read may take before it times out.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Waits without turning the main loop, so the cancellation has to come through without help
    // from the main queue. The same limit of 5 s also covers the wait for the release below.
    while (asset->statusOfValueForKey("tracks", nullptr) == AVKeyValueStatusLoading && std::chrono::steady_clock::now() < limit)
        std::this_thread::yield();
    AVErrorRef error;
    EXPECT_EQ(asset->statusOfValueForKey("tracks", &error), AVKeyValueStatusCancelled);
    EXPECT_TRUE(error);
    // Nothing else holds it once the main queue ran what the load left there.
    std::weak_ptr<AVURLAsset> released = asset;
    asset.reset();
    while (!released.expired() && std::chrono::steady_clock::now() < limit)
    {
        uikit::RunLoop::Main().RunOnce();
        std::this_thread::yield();
    }
    EXPECT_TRUE(released.expired());
    // Runs what is still posted, so an error on its way to the old owner would show up in the
    // check that follows.
    uikit::RunLoop::Main().RunPostedWork();
    EXPECT_TRUE(m_Events.errors.empty());
    EXPECT_FALSE(Loader().IsReady());
}
