/*
 * Plays a generated stereo tone through AVPlayer on a virtual clock with an audio processing tap
 * attached, and compares what the tap fetched and what the player put out with ffmpeg's decode of
 * the same movie. The fixture makes the movie and the reference samples for each test, and Play
 * joins tap, mix, item, player and output observer. Tap callbacks and observer append to buffers
 * guarded by mutexes, so a test advances the clock, waits for audio processing, and only then
 * locks and reads. Pitch and level checks hand the recorded samples to numpy through files in the
 * test folder.
 */
#include "Platform/AVFoundation/AVComposition.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Platform/CoreBluetooth/VirtualClock.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <list>
#include <mutex>

using namespace avfoundation;
using namespace corevideo;

namespace
{
const int kSampleRate = 48000;

// What a test tap heard: interleaved samples, the ranges of its fetches,
// how often each callback ran.
struct TapRecord
{
    // TapProcess holds this while it appends samples and ranges and counts discontinuities, so a
    // test that reads them takes it too.
    std::mutex mutex;
    // One entry per channel per frame: a second of stereo at 48000 Hz is 96000 entries, and frame
    // n starts at entry 2 * n.
    std::vector<float> samples;
    std::vector<CMTimeRange> ranges;
    int inits = 0, prepares = 0, finalizes = 0, discontinuities = 0;
    CMItemCount maxFrames = 0;
    AudioStreamBasicDescription format;
    // Take the audio (the platform then plays nothing) or leave it.
    bool consume = false;
};

// Stores the record as the tap's storage, which is how the other callbacks find it again through
// MTAudioProcessingTapGetStorage.
void TapInit(MTAudioProcessingTapRef, void* clientInfo, void** storage)
{
    TapRecord* record = static_cast<TapRecord*>(clientInfo);
    ++record->inits;
    *storage = record;
}
// Only counts: the record belongs to the fixture's list, so there is nothing to free here.
void TapFinalize(MTAudioProcessingTapRef tap) { ++static_cast<TapRecord*>(MTAudioProcessingTapGetStorage(tap))->finalizes; }
void TapPrepare(MTAudioProcessingTapRef tap, CMItemCount maxFrames, const AudioStreamBasicDescription* format)
{
    // The format is copied by value, so the test can check it after this callback has returned.
    TapRecord* record = static_cast<TapRecord*>(MTAudioProcessingTapGetStorage(tap));
    ++record->prepares;
    record->maxFrames = maxFrames;
    record->format = *format;
}
void TapProcess(MTAudioProcessingTapRef tap, CMItemCount frames, MTAudioProcessingTapFlags, AudioBufferList* buffers, CMItemCount* framesOut,
                MTAudioProcessingTapFlags* flagsOut)
{
    TapRecord* record = static_cast<TapRecord*>(MTAudioProcessingTapGetStorage(tap));
    CMTimeRange range;
    // A tap pulls its input: unless it makes this call, the buffers are not filled with the
    // track's audio. The call also reports the source range and the frame count that the rest of
    // the callback uses.
    if (MTAudioProcessingTapGetSourceAudio(tap, frames, buffers, flagsOut, &range, framesOut) != noErr)
    {
        *framesOut = 0;
        // Zero frames are reported and nothing is recorded, so a failed fetch shows up as missing
        // samples.
        return;
    }
    std::lock_guard<std::mutex> lock(record->mutex);
    record->ranges.push_back(range);
    // A valid range of zero length is the mark of a seek. An invalid duration is not counted.
    if (CMTIME_IS_VALID(range.duration) && CMTimeGetSeconds(range.duration) == 0.0)
        ++record->discontinuities;
    // Weaves the per-channel buffers into one stream, L0 R0 L1 R1, the layout ReferencePCM
    // returns. This relies on a non-interleaved float format, which the first test checks.
    for (CMItemCount i = 0; i < *framesOut; ++i)
        for (uint32_t c = 0; c < buffers->mNumberBuffers; ++c)
            record->samples.push_back(static_cast<const float*>(buffers->mBuffers[c].mData)[i]);
    // Runs after the copy above, so the record still holds the audio that is taken away from the
    // player here.
    if (record->consume)
    {
        for (uint32_t c = 0; c < buffers->mNumberBuffers; ++c)
            buffers->mBuffers[c].mDataByteSize = 0;
        *framesOut = 0;
    }
}

// Returns a tap with one reference that the caller must release. The record has to outlive the
// tap, since each callback writes into it.
MTAudioProcessingTapRef MakeTap(TapRecord* record)
{
    MTAudioProcessingTapCallbacks callbacks;
    callbacks.clientInfo = record;
    callbacks.init = TapInit;
    callbacks.finalize = TapFinalize;
    callbacks.prepare = TapPrepare;
    callbacks.process = TapProcess;
    MTAudioProcessingTapRef tap = nullptr;
    EXPECT_EQ(MTAudioProcessingTapCreate(nullptr, &callbacks, kMTAudioProcessingTapCreationFlag_PreEffects, &tap), noErr);
    return tap;
}

// Interleaved stereo float samples as ffmpeg decodes the file's audio.
std::vector<float> ReferencePCM(const std::string& path)
{
    // Raw f32le has no header, so the byte count divided by four is the sample count.
    const std::string raw = RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -i '" + path + "' -map 0:a:0 -f f32le -c:a pcm_f32le -");
    std::vector<float> samples(raw.size() / 4);
    std::memcpy(samples.data(), raw.data(), samples.size() * 4);
    return samples;
}

// The strongest frequency of the left channel, by numpy.
double PeakFrequency(const std::string& folder, const std::vector<float>& interleaved)
{
    // The temporary stream on the next statement is destroyed at its semicolon, which flushes and
    // closes the file before numpy opens it. Bin k of n frames stands for k * 48000 / n Hz: with
    // 24000 frames the bins are 2 Hz apart and a 1 kHz tone peaks at bin 500. The Hann window
    // keeps the tone's energy near its own bin.
    const std::string path = folder + "/peak.f32";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(interleaved.data()), interleaved.size() * 4);
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) +
                                       " -c \"import numpy as np; x=np.fromfile('" + path +
                                       "',dtype='<f4').reshape(-1,2)[:,0]; s=np.abs(np.fft.rfft(x*np.hanning(len(x)))); "
                                       "print(np.argmax(s)*48000.0/len(x))\"");
    // Output that is not a number reads as 0, which fails the frequency checks.
    return std::strtod(out.c_str(), nullptr);
}

// The quietest 10 ms window's level over the loudest one's, left channel,
// past the first 4096 frames, by numpy: near 1 for a steady tone.
double EnvelopeSteadiness(const std::string& folder, const std::vector<float>& interleaved)
{
    // A window is 480 frames. From 24000 frames, 19904 remain after the skip, which make 41 whole
    // windows; the last 224 frames are dropped. The tones tested (750, 1000 and 2000 Hz) fit a
    // whole number of half-periods into 10 ms, so a steady tone gives the same level in each
    // window wherever the window starts.
    const std::string path = folder + "/envelope.f32";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(interleaved.data()), interleaved.size() * 4);
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"import numpy as np; x=np.fromfile('" + path +
                                       "',dtype='<f4').reshape(-1,2)[4096:,0]; n=len(x)//480; r=np.sqrt((x[:n*480].reshape(n,480)**2).mean(axis=1)); "
                                       "print(r.min()/r.max())\"");
    return std::strtod(out.c_str(), nullptr);
}

class AudioTapTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sine is mono; amerge joins it with itself to make the two channels that the tests
        // count on.
        folder = MakeTestFolder("audio-tap");
        movie = MakeTestMovie(folder, "tone.mp4",
                              "-f lavfi -i testsrc=size=64x48:rate=10 -f lavfi -i sine=frequency=1000:sample_rate=48000:duration=3 "
                              "-filter_complex [1:a][1:a]amerge=inputs=2[a] -map 0:v -map [a] -t 3 -c:v libx264 -pix_fmt yuv420p "
                              "-c:a aac -b:a 192k -ar 48000");
        ASSERT_FALSE(movie.empty());
        reference = ReferencePCM(movie);
        // More than two seconds of stereo, 192000 entries: the seek test compares audio from 1.5 s
        // to about 2 s.
        ASSERT_GT(reference.size(), size_t(2 * kSampleRate * 2));
        asset = AVURLAsset::URLAssetWithURL(FileURLWithPath(movie));
        // The tests read the asset's tracks and duration directly, so these are loaded first.
        ASSERT_TRUE(LoadAssetKeys(asset, {"tracks", "playable", "duration"}));
    }
    void TearDown() override
    {
        // The observer captures the fixture, so it is detached before the player goes. The player
        // is null if SetUp stopped early.
        if (player)
            player->setAudioOutputObserver(nullptr);
        player.reset();
        item.reset();
    }
    // Leaves the item ready but not playing, so a test can still change tracks, algorithm or rate
    // before the first audio. The mix parameters name the audio track of the fixture's asset even
    // when a composition is played.
    void Play(const std::shared_ptr<AVAsset>& playing, MTAudioProcessingTapRef tap, float volume = 1.0f)
    {
        item = AVPlayerItem::playerItemWithAsset(playing);
        AVAudioMixInputParameters parameters = AVAudioMixInputParameters::audioMixInputParametersWithTrack(asset->tracksWithMediaType(AVMediaTypeAudio)[0]);
        parameters.audioTapProcessor = tap;
        parameters.setVolume(volume, kCMTimeZero);
        AVAudioMix mix;
        mix.inputParameters.push_back(parameters);
        item->setAudioMix(mix);
        player = AVPlayer::playerWithPlayerItem(item);
        player->setAudioOutputObserver([this](int, const AudioStreamBasicDescription&, const AudioBufferList& buffers, CMItemCount frames) {
            std::lock_guard<std::mutex> lock(outputMutex);
            for (CMItemCount i = 0; i < frames; ++i)
                for (uint32_t c = 0; c < buffers.mNumberBuffers; ++c)
                    played.push_back(static_cast<const float*>(buffers.mBuffers[c].mData)[i]);
        });
        // Runs the work posted so far without moving the time; the item is expected to be ready
        // after it.
        clock.RunPosted();
        ASSERT_EQ(item->status(), AVPlayerItemStatusReadyToPlay);
    }
    VirtualClock clock;
    std::string folder, movie;
    std::vector<float> reference;
    // Outlive the items and players whose taps write into them.
    std::list<TapRecord> records;
    // Declared after the records, so these three are destroyed before them.
    std::shared_ptr<AVURLAsset> asset;
    std::shared_ptr<AVPlayerItem> item;
    std::shared_ptr<AVPlayer> player;
    // Guards played. A test that needs both locks takes the record's mutex first.
    std::mutex outputMutex;
    std::vector<float> played;
};

// Offsets and count are in entries, not frames, and are not checked against the vectors' sizes. A
// count of 0 gives 0.
double MaxDifference(const std::vector<float>& a, size_t aFrom, const std::vector<float>& b, size_t bFrom, size_t count)
{
    double worst = 0;
    for (size_t i = 0; i < count; ++i)
        worst = std::max(worst, std::fabs(double(a[aFrom + i]) - double(b[bFrom + i])));
    return worst;
}
} // namespace

// Played at rate 1 the tap gets ffmpeg's decode of the track, float, one
// buffer per channel, blocks of at most its maximum; what it leaves plays at
// the mix's volume. Callbacks: init at creation, prepare once, finalize when
// the last holder lets go.
TEST_F(AudioTapTest, TapHearsTheDecodedTrackAndWhatItLeavesPlaysAtTheMixVolume)
{
    TapRecord& record = records.emplace_back();
    MTAudioProcessingTapRef tap = MakeTap(&record);
    EXPECT_EQ(record.inits, 1);
    Play(asset, tap, 0.5f);
    // Drops the test's own reference; from here the mix in the item keeps the tap alive.
    CFRelease(tap);
    player->play();
    clock.Advance(1.0);
    player->waitForAudioProcessing();
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        EXPECT_EQ(record.prepares, 1);
        EXPECT_EQ(record.format.mSampleRate, double(kSampleRate));
        EXPECT_EQ(record.format.mChannelsPerFrame, 2u);
        EXPECT_TRUE(record.format.mFormatFlags & kAudioFormatFlagIsFloat);
        EXPECT_TRUE(record.format.mFormatFlags & kAudioFormatFlagIsNonInterleaved);
        EXPECT_EQ(record.discontinuities, 0);
        // One second of two channels is 96000 entries, give or take one block of 1024 frames.
        ASSERT_NEAR(double(record.samples.size()), 2.0 * kSampleRate, 2.0 * 1024);
        EXPECT_LE(MaxDifference(record.samples, 0, reference, 0, record.samples.size()), 1e-6);
        ASSERT_FALSE(record.ranges.empty());
        EXPECT_EQ(CMTimeGetSeconds(record.ranges[0].start), 0.0);
        std::lock_guard<std::mutex> outputLock(outputMutex);
        ASSERT_EQ(played.size(), record.samples.size());
        // The step is odd, so the checks alternate between left and right entries.
        for (size_t i = 0; i < played.size(); i += 97)
            ASSERT_FLOAT_EQ(played[i], 0.5f * record.samples[i]) << i;
    }
    // Both locks are released by now. The tap must survive until player and item are gone, and be
    // finalized exactly once then.
    EXPECT_EQ(record.finalizes, 0);
    player.reset();
    item.reset();
    EXPECT_EQ(record.finalizes, 1);
}

// A seek is a discontinuity: the tap's first fetch after it has a range of
// duration 0 and no frames; then the audio goes on from the sought time.
// A tap that takes the audio leaves nothing to play.
TEST_F(AudioTapTest, SeekIsADiscontinuityThenTheAudioFollowsTheNewTime)
{
    TapRecord& record = records.emplace_back();
    record.consume = true;
    MTAudioProcessingTapRef tap = MakeTap(&record);
    Play(asset, tap);
    CFRelease(tap);
    player->play();
    clock.Advance(0.5);
    // All audio from before the seek must be recorded first, or some of it would count as audio
    // after the seek.
    player->waitForAudioProcessing();
    player->seekToTime(CMTimeMake(3, 2));
    // The lambda gives the mutex back as it returns. Held across the next Advance, it would block
    // TapProcess and the wait would not end.
    const size_t before = [&] {
        std::lock_guard<std::mutex> lock(record.mutex);
        return record.samples.size();
    }();
    clock.Advance(0.5);
    player->waitForAudioProcessing();
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_EQ(record.discontinuities, 1);
    const size_t after = record.samples.size() - before;
    ASSERT_NEAR(double(after), 1.0 * kSampleRate, 2.0 * 1024);
    // 1.5 s is frame 72000, entry 144000 of the reference. The zero-length fetch added a range but
    // no samples, so the comparison starts right at the sought time.
    EXPECT_LE(MaxDifference(record.samples, before, reference, size_t(1.5 * kSampleRate) * 2, after), 1e-6);
    std::lock_guard<std::mutex> outputLock(outputMutex);
    EXPECT_TRUE(played.empty());
}

// Through a composition scaled to half its length, or at a player rate of
// 0.75, varispeed moves the tone's pitch with the speed; the pitch-keeping
// algorithms keep it at 1 kHz, their grains added in phase (a steady level).
TEST_F(AudioTapTest, VarispeedShiftsThePitchOtherAlgorithmsKeepIt)
{
    // The expected frequency is 1000 Hz times the speed for varispeed: halving the length doubles
    // the speed to give 2000, and rate 0.75 gives 750. The others stay at 1000.
    const struct
    {
        const char* algorithm;
        bool halved;
        float rate;
        double frequency;
    } cases[] = {
        {AVAudioTimePitchAlgorithmVarispeed, true, 1.0f, 2000.0},    {AVAudioTimePitchAlgorithmTimeDomain, true, 1.0f, 1000.0},
        {AVAudioTimePitchAlgorithmSpectral, true, 1.0f, 1000.0},     {AVAudioTimePitchAlgorithmVarispeed, false, 0.75f, 750.0},
        {AVAudioTimePitchAlgorithmTimeDomain, false, 0.75f, 1000.0}, {AVAudioTimePitchAlgorithmLowQualityZeroLatency, false, 1.5f, 1000.0},
    };
    for (const auto& c : cases)
    {
        std::shared_ptr<AVAsset> playing = asset;
        if (c.halved)
        {
            std::shared_ptr<AVMutableComposition> composition = AVMutableComposition::composition();
            ASSERT_TRUE(composition->insertTimeRange(CMTimeRange{kCMTimeZero, asset->duration()}, asset, kCMTimeZero, nullptr));
            composition->scaleTimeRange(CMTimeRange{kCMTimeZero, composition->duration()}, CMTimeMakeWithSeconds(1.5, 1000));
            playing = composition;
        }
        // Each round gets its own record. A list does not move its elements, so pointers held by
        // earlier taps stay valid.
        TapRecord& record = records.emplace_back();
        MTAudioProcessingTapRef tap = MakeTap(&record);
        Play(playing, tap);
        CFRelease(tap);
        // Set before the rate, which starts playback, so the first block already uses this
        // algorithm.
        item->setAudioTimePitchAlgorithm(c.algorithm);
        player->setRate(c.rate);
        clock.Advance(0.5);
        player->waitForAudioProcessing();
        std::lock_guard<std::mutex> lock(record.mutex);
        // Half a second of output, whatever the speed.
        EXPECT_NEAR(double(record.samples.size()), 0.5 * kSampleRate * 2, 2.0 * 2048) << c.algorithm << " " << c.rate;
        EXPECT_NEAR(PeakFrequency(folder, record.samples), c.frequency, 20.0) << c.algorithm << " " << c.rate;
        EXPECT_GT(EnvelopeSteadiness(folder, record.samples), 0.8) << c.algorithm << " " << c.rate;
        // Play replaces the player in the next round and TearDown reaches only the last one, so
        // each round detaches its own observer.
        player->setAudioOutputObserver(nullptr);
    }
}

// A disabled track is not processed; taps need a process callback and
// version 0.
TEST_F(AudioTapTest, DisabledTracksAndBadCallbacks)
{
    TapRecord& record = records.emplace_back();
    MTAudioProcessingTapRef tap = MakeTap(&record);
    Play(asset, tap);
    CFRelease(tap);
    // Done between Play and play(): the item is ready, but no audio has been asked for, so even
    // the prepare callback must not run.
    for (const std::shared_ptr<AVPlayerItemTrack>& track : item->tracks())
        if (track->assetTrack().mediaType == AVMediaTypeAudio)
            track->setEnabled(false);
    player->play();
    clock.Advance(0.5);
    player->waitForAudioProcessing();
    EXPECT_EQ(record.prepares, 0);
    EXPECT_TRUE(record.samples.empty());

    MTAudioProcessingTapCallbacks callbacks;
    // Starts as a non-null dummy, so the null check below proves that a failed creation clears the
    // output.
    MTAudioProcessingTapRef none = reinterpret_cast<MTAudioProcessingTapRef>(1);
    EXPECT_EQ(MTAudioProcessingTapCreate(nullptr, &callbacks, 0, &none), kMTAudioProcessingTapError_InvalidArgument);
    EXPECT_EQ(none, nullptr);
    // With a process callback in place, the version is the only thing left to refuse.
    callbacks.process = TapProcess;
    callbacks.version = 1;
    EXPECT_EQ(MTAudioProcessingTapCreate(nullptr, &callbacks, 0, &none), kMTAudioProcessingTapError_InvalidArgument);
    EXPECT_EQ(MTAudioProcessingTapCreate(nullptr, nullptr, 0, &none), kMTAudioProcessingTapError_InvalidArgument);
}
