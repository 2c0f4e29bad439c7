// Tapped audio tracks: the loader as a player's back end routes a clip's tone
// through its tap into the sink of a real audio source.
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Modules/Video/Public/Ringbuffer.h"
#include "Modules/Video/Public/VideoAudioData.h"
#include "Platform/AVFoundation/AVPlayer.h"
#include "Platform/UIKit/RunLoop.h"
#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"
#include "Tests/Platform/AVFoundation/MovieTestKit.h"
#include "Tests/Support/TempFolder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

using namespace avfoundation;

namespace
{
// The static local makes the movie on the first call only, so later tests in the process share one
// file: three seconds of 30 fps video with a 48 kHz stereo tone.
const std::string& ToneClip()
{
    static const std::string path = MakeTestMovie(MakeTestFolder("loader-audio"), "tone.mp4",
                                                  "-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -f lavfi -i "
                                                  "sine=frequency=1000:sample_rate=48000:duration=3 -ac 2 -c:v libx264 -preset ultrafast "
                                                  "-pix_fmt yuv420p -c:a aac -b:a 192k -shortest");
    return path;
}

// Two audio tracks: a 1 kHz tone, then a 500 Hz tone.
const std::string& TwoToneClip()
{
    static const std::string path = MakeTestMovie(MakeTestFolder("loader-audio"), "two-tones.mp4",
                                                  "-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -f lavfi -i "
                                                  "sine=frequency=1000:sample_rate=48000:duration=3 -f lavfi -i "
                                                  "sine=frequency=500:sample_rate=48000:duration=3 -map 0:v -map 1:a -map 2:a -ac 2 "
                                                  "-c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac -b:a 192k -shortest");
    return path;
}

// ffmpeg's own decode of the clip's audio, interleaved stereo float.
std::vector<float> DecodedTone()
{
    // Takes the first audio track as raw 32-bit floats from the command's standard output. Three
    // seconds come to about 3 * 48000 * 2 * 4 = 1152000 bytes.
    const std::string bytes = RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -i '" + ToneClip() + "' -map 0:a:0 -f f32le -ac 2 -");
    // The division drops an incomplete last sample. If the command prints nothing the vector is
    // empty, which the caller catches by comparing sizes.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}
} // namespace

// Puts a loader between a virtual clock and a scene's audio source. Tests add their audio tracks
// first, then open the clip, because the loader decides on taps and direct volumes from that list.
// Time moves only in Play, so the amount of audio produced follows from the seconds asked for.
class MediaLoaderAudioTest : public AudioSourceSceneTest
{
protected:
    void SetUp() override
    {
        AudioSourceSceneTest::SetUp();
        uikit::RunLoop::Main().Reset();
        // The run loop reads m_Now through this captured pointer, so TearDown has to take the
        // clock out again before the fixture goes.
        uikit::RunLoop::Main().SetClock([this] { return m_Now; });
        GameObject* go = NewPhysicsTestGameObject("Screen");
        m_Objects.push_back(go->GetInstanceID());
        m_Source = AddPhysicsTestComponent<AudioSource>(*go)->GetInstanceID();
        m_Owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
    }
    void TearDown() override
    {
        // The player goes first, while the run loop and the scene still exist. Work that its
        // destruction posts is then run before the loop is reset.
        m_Owner.reset();
        uikit::RunLoop::Main().RunPostedWork();
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().SetClock(nullptr);
        AudioSourceSceneTest::TearDown();
    }

    AVFoundationMediaLoader& Loader() { return m_Owner->GetLoader(); }
    // The clip's one audio track goes to the scene's source.
    void RouteTrackToSource(bool queueing = true)
    {
        VideoPlayback::AudioTrack track;
        track.audioSource = PPtr<AudioSource>(m_Source);
        track.enabled = true;
        track.queueing = queueing;
        m_Owner->GetVideoPlayback().GetAudioTracks().push_back(track);
    }
    // With no audio source set the track gets no tap and plays straight to the platform, with its
    // own volume and mute.
    void AddDirectTrack()
    {
        VideoPlayback::AudioTrack track;
        track.enabled = true;
        m_Owner->GetVideoPlayback().GetAudioTracks().push_back(track);
    }
    bool OpenReady(const std::string& clip = ToneClip())
    {
        if (!Loader().OpenWithURL(clip.c_str()))
            return false;
        // Opening finishes through run loop work, so the loop is turned until the loader is ready.
        // The limit counts turns, not time: m_Now stands still here, and a clip that never gets
        // ready gives false instead of a hang.
        for (int i = 0; i < 3000 && !Loader().IsReady(); ++i)
            uikit::RunLoop::Main().RunOnce();
        return Loader().IsReady();
    }
    VideoAudioData* Sink()
    {
        List<ListNode<VideoAudioData>>& sinks = Source(m_Source).GetVideoSinks();
        // Null means that no track was routed to the source. The pointer is borrowed from the
        // source's list, so it is fetched after opening.
        return sinks.empty() ? nullptr : sinks.begin()->GetData();
    }
    // The player's clock moves on; its audio thread catches up with it.
    void Play(double seconds)
    {
        // Moves in steps of a sixtieth of a second, about 30 for half a second, so the run loop
        // gets a turn at each step and not one big jump.
        for (double t = 0; t < seconds; t += 1.0 / 60.0)
        {
            m_Now += 1.0 / 60.0;
            uikit::RunLoop::Main().RunOnce();
        }
        // Without this wait the audio thread could still be filling the ring while the test
        // measures it.
        Loader().GetPlayer()->waitForAudioProcessing();
    }

    double m_Now = 0.0;
    int m_Source = 0;
    std::unique_ptr<AVFoundationVideoPlayback::PlayerPriv> m_Owner;
};

TEST_F(MediaLoaderAudioTest, TheTappedToneReachesTheSourcesSinkAndNotThePlatform)
{
    RouteTrackToSource();
    ASSERT_TRUE(OpenReady());
    ASSERT_EQ(Loader().GetNumAudioTracks(), 1);
    ASSERT_NE(Loader().GetAudioTaps()[0], nullptr);
    VideoAudioData* sink = Sink();
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(sink->GetChannelCount(), 2u);
    EXPECT_EQ(sink->GetSampleRate(), 48000u);

    // What reaches the platform's output of the track: nothing.
    std::atomic<long> platformFrames{0};
    Loader().GetPlayer()->setAudioOutputObserver(
        [&](int, const AudioStreamBasicDescription&, const AudioBufferList& buffers, CMItemCount frames) {
            // Frames count only if the buffer carries bytes. A tapped track may still be reported
            // with a frame count, but with its data emptied.
            if (buffers.mNumberBuffers > 0 && buffers.mBuffers[0].mDataByteSize > 0)
                platformFrames += frames;
        });
    Loader().Play();
    Play(0.5);
    EXPECT_EQ(platformFrames.load(), 0);

    Ringbuffer& ring = sink->GetRing();
    // A frame is two channels of 4-byte floats, 8 bytes.
    const uint32_t queuedFrames = ring.GetFilledBytes() / 8;
    // Half a second of the source, to within a processing block.
    EXPECT_NEAR(queuedFrames, 24000.0, 4096.0);
    // From here on sizes are in samples, not frames: two for each frame.
    std::vector<float> queued(queuedFrames * 2);
    const uint32_t read = RingbufferTemplates::ReadValuesFromRingBuffer<float, Ringbuffer>(ring, queued.data(), queuedFrames * 2, 2);
    ASSERT_EQ(read, queuedFrames * 2);

    // The same samples as ffmpeg's decode, from the clip's start.
    const std::vector<float> reference = DecodedTone();
    // Also keeps the loop below from indexing past the end of the reference.
    ASSERT_GT(reference.size(), queued.size());
    double worst = 0.0, energy = 0.0;
    for (size_t i = 0; i < queued.size(); ++i)
    {
        worst = std::max(worst, std::fabs(double(queued[i]) - reference[i]));
        energy += double(queued[i]) * queued[i];
    }
    // A tight bound on each sample proves the position as well as the level. A slip of one sample
    // turns a 1 kHz tone by 360 * 1000 / 48000 = 7.5 degrees, which gives errors far above 1e-4.
    EXPECT_LT(worst, 1e-4);
    // The mean square rules out a silent queue.
    EXPECT_GT(energy / queued.size(), 1e-3);
}

TEST_F(MediaLoaderAudioTest, ASeekMakesTheQueuedAudioSkippedAndStopOutputStopsQueueing)
{
    RouteTrackToSource();
    ASSERT_TRUE(OpenReady());
    VideoAudioData* sink = Sink();
    ASSERT_NE(sink, nullptr);
    Loader().Play();
    Play(0.25);
    ASSERT_GT(sink->GetRing().GetFilledBytes(), 0u);
    // Zero before the seek, so a count above zero afterwards comes from the seek.
    EXPECT_EQ(sink->GetFramesToSkip(), 0);

    Loader().SeekTo(CMTimeMake(2, 1));
    Play(0.05);
    EXPECT_GT(sink->GetFramesToSkip(), 0);

    Loader().StopOutput();
    // The level is taken after the stop. Nothing in the test drains the ring, so a tap that still
    // queued would raise it during the next quarter second.
    const uint32_t filled = sink->GetRing().GetFilledBytes();
    Play(0.25);
    EXPECT_EQ(sink->GetRing().GetFilledBytes(), filled);
}

TEST_F(MediaLoaderAudioTest, ATrackWithoutQueueingOrDisabledMakesNoTapThatQueues)
{
    VideoPlayback::AudioTrack track;
    track.enabled = false;
    m_Owner->GetVideoPlayback().GetAudioTracks().push_back(track);
    ASSERT_TRUE(OpenReady());
    EXPECT_EQ(Loader().GetNumAudioTracks(), 1);
    // The tap list keeps an entry for a track without a tap, so its indices stay equal to the
    // track indices.
    EXPECT_EQ(Loader().GetAudioTaps()[0], nullptr);
    EXPECT_EQ(Sink(), nullptr);
    // A disabled track plays nowhere, so it has no direct volume either.
    EXPECT_EQ(Loader().GetDirectAudioVolume(0), 0.0f);
    for (const std::shared_ptr<AVPlayerItemTrack>& itemTrack : Loader().GetPlayerItem()->tracks())
        EXPECT_TRUE(itemTrack->assetTrack().mediaType != AVMediaTypeAudio || !itemTrack->isEnabled());
}

TEST_F(MediaLoaderAudioTest, DirectTracksKeepVolumeAndMutePerTrack)
{
    VideoPlayback::AudioTrack track;
    track.enabled = true;
    m_Owner->GetVideoPlayback().GetAudioTracks().push_back(track);
    ASSERT_TRUE(OpenReady());
    EXPECT_EQ(Loader().GetAudioTaps()[0], nullptr);
    EXPECT_EQ(Loader().GetDirectAudioVolume(0), 1.0f);
    EXPECT_FALSE(Loader().GetDirectAudioMute(0));

    Loader().SetDirectAudioVolume(0.25f, 0);
    ASSERT_NE(Loader().GetPlayerItem()->audioMix(), nullptr);
    ASSERT_EQ(Loader().GetPlayerItem()->audioMix()->inputParameters.size(), 1u);
    EXPECT_EQ(Loader().GetPlayerItem()->audioMix()->inputParameters[0].volume, 0.25f);
    Loader().SetDirectAudioMute(true, 0);
    EXPECT_TRUE(Loader().GetDirectAudioMute(0));
    // Muting shows in the mix as volume 0, while the loader keeps the chosen volume apart from it.
    EXPECT_EQ(Loader().GetPlayerItem()->audioMix()->inputParameters[0].volume, 0.0f);
    // A volume set while muted is kept for later and leaves the mix muted.
    Loader().SetDirectAudioVolume(0.5f, 0);
    EXPECT_EQ(Loader().GetDirectAudioVolume(0), 0.5f);
    EXPECT_EQ(Loader().GetPlayerItem()->audioMix()->inputParameters[0].volume, 0.0f);
    Loader().SetDirectAudioMute(false, 0);
    // Unmuting brings back 0.5, the volume set during the mute, and not the 0.25 from before it.
    EXPECT_EQ(Loader().GetPlayerItem()->audioMix()->inputParameters[0].volume, 0.5f);
    // Beyond the tracks: nothing.
    Loader().SetDirectAudioVolume(0.1f, 3);
    EXPECT_EQ(Loader().GetDirectAudioVolume(3), 0.0f);
}

TEST_F(MediaLoaderAudioTest, ClosingTwiceReleasesEachTapOnce)
{
    RouteTrackToSource();
    ASSERT_TRUE(OpenReady());
    MTAudioProcessingTapRef tap = Loader().GetAudioTaps()[0];
    ASSERT_NE(tap, nullptr);
    // The extra reference keeps the tap alive after the loader lets go, so its count can still be
    // read below.
    CFRetain(tap);
    const int64_t live = corevideo::CFLiveObjectCount();
    Loader().Close();
    Loader().Close();
    m_Owner.reset();
    // Releases can be posted to the main loop, so the count is final only after this.
    uikit::RunLoop::Main().RunPostedWork();
    // Only the test's own reference is left.
    EXPECT_EQ(CFGetRetainCount(tap), 1);
    CFRelease(tap);
    EXPECT_LT(corevideo::CFLiveObjectCount(), live);
}

// What the platform's output hears, per track: frames and their energy.
struct PlatformEar
{
    // Sums for one track since the last Take. Mean gives 0 for a track that was not heard, which
    // avoids dividing by zero.
    struct Heard
    {
        long frames = 0;
        double energy = 0.0;
        double Mean() const { return frames > 0 ? energy / frames : 0.0; }
    };
    std::mutex mutex;
    std::map<int, Heard> tracks;

    AVAudioOutputObserver Observer()
    {
        return [this](int trackID, const AudioStreamBasicDescription&, const AudioBufferList& buffers, CMItemCount frames) {
            // Returning early leaves no entry in the map, so a track whose data the tap took reads
            // as zero frames.
            if (buffers.mNumberBuffers == 0 || buffers.mBuffers[0].mDataByteSize == 0)
                return;
            const float* samples = static_cast<const float*>(buffers.mBuffers[0].mData);
            // Only the first buffer is measured, and the smaller of the frame count and the floats
            // it holds keeps the read inside it.
            const size_t n = std::min<size_t>(static_cast<size_t>(frames), buffers.mBuffers[0].mDataByteSize / sizeof(float));
            // The observer runs on the audio side while the test thread calls Take, so both lock
            // the same map.
            std::lock_guard<std::mutex> lock(mutex);
            Heard& heard = tracks[trackID];
            heard.frames += static_cast<long>(n);
            for (size_t i = 0; i < n; ++i)
                heard.energy += double(samples[i]) * samples[i];
        };
    }
    std::map<int, Heard> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::map<int, Heard> heard;
        // The swap hands over the sums and leaves an empty map, so each listening period starts
        // from zero.
        heard.swap(tracks);
        return heard;
    }
};

TEST_F(MediaLoaderAudioTest, DirectAudioChangesKeepTheOtherTracksTap)
{
    RouteTrackToSource();
    AddDirectTrack();
    ASSERT_TRUE(OpenReady(TwoToneClip()));
    ASSERT_EQ(Loader().GetNumAudioTracks(), 2);
    MTAudioProcessingTapRef tap = Loader().GetAudioTaps()[0];
    ASSERT_NE(tap, nullptr);
    ASSERT_EQ(Loader().GetAudioTaps()[1], nullptr);
    VideoAudioData* sink = Sink();
    ASSERT_NE(sink, nullptr);
    const std::vector<AVAssetTrack> audioTracks = Loader().GetPlayerItem()->asset()->tracksWithMediaType(AVMediaTypeAudio);
    // The loader's calls take the track index, but the mix and the observer go by track ID, so
    // both IDs are looked up here.
    const int tappedID = audioTracks[0].trackID, directID = audioTracks[1].trackID;

    PlatformEar ear;
    Loader().GetPlayer()->setAudioOutputObserver(ear.Observer());
    Loader().Play();
    Play(0.25);
    // The level at full volume is the yardstick for the cases below.
    const PlatformEar::Heard fullVolume = ear.Take()[directID];
    ASSERT_GT(fullVolume.frames, 0);
    ASSERT_GT(fullVolume.Mean(), 1e-3);

    // Each change: the tap stays in the mix, the tapped tone keeps reaching
    // the sink and never the platform, the direct tone plays at its volume.
    struct Case
    {
        bool mute;
        float volume;
        float heard;
    };
    // The volume stays at 0.25 throughout, so the last case shows that unmuting restores it.
    const Case cases[] = {{false, 0.25f, 0.25f}, {true, 0.25f, 0.0f}, {false, 0.25f, 0.25f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mute ? "muted" : "volume");
        Loader().SetDirectAudioVolume(c.volume, 1);
        Loader().SetDirectAudioMute(c.mute, 1);
        EXPECT_EQ(Loader().GetDirectAudioVolume(1), c.volume);
        EXPECT_EQ(Loader().GetDirectAudioMute(1), c.mute);
        const AVAudioMix* mix = Loader().GetPlayerItem()->audioMix();
        ASSERT_NE(mix, nullptr);
        EXPECT_TRUE(std::any_of(mix->inputParameters.begin(), mix->inputParameters.end(),
                                [&](const AVAudioMixInputParameters& p) { return p.trackID == tappedID && p.audioTapProcessor == tap; }));

        // Let the change reach the audio thread, then listen afresh.
        Play(0.05);
        ear.Take();
        Ringbuffer& ring = sink->GetRing();
        std::vector<float> drained(ring.GetFilledBytes() / sizeof(float));
        // Emptying the ring makes its next fill level the audio of the coming quarter second
        // alone: 0.25 * 48000 = 12000 frames.
        RingbufferTemplates::ReadValuesFromRingBuffer<float, Ringbuffer>(ring, drained.data(), static_cast<uint32_t>(drained.size()), 2);
        ASSERT_EQ(ring.GetFilledBytes(), 0u);
        Play(0.25);
        std::map<int, PlatformEar::Heard> heard = ear.Take();
        EXPECT_EQ(heard[tappedID].frames, 0);
        EXPECT_NEAR(ring.GetFilledBytes() / 8.0, 12000.0, 4096.0);
        const PlatformEar::Heard& direct = heard[directID];
        EXPECT_GT(direct.frames, 0);
        // Energy goes with the square of the gain: at volume 0.25 the mean is 0.0625 of the full
        // one, and muted it is 0. The tolerance is one percent of the full level, so it also works
        // for the muted case.
        EXPECT_NEAR(direct.Mean(), fullVolume.Mean() * c.heard * c.heard, fullVolume.Mean() * 0.01);
    }
}

TEST_F(MediaLoaderAudioTest, AReopenedClipStartsFromItsOwnDirectAudioDefaults)
{
    AddDirectTrack();
    ASSERT_TRUE(OpenReady());
    Loader().SetDirectAudioVolume(0.25f, 0);
    Loader().SetDirectAudioMute(true, 0);
    Loader().Close();
    // With the clip closed there are no tracks, so the answers are those for an index out of
    // range.
    EXPECT_EQ(Loader().GetDirectAudioVolume(0), 0.0f);
    EXPECT_FALSE(Loader().GetDirectAudioMute(0));

    // Again with a direct track: full volume, not muted.
    ASSERT_TRUE(OpenReady());
    EXPECT_EQ(Loader().GetDirectAudioVolume(0), 1.0f);
    EXPECT_FALSE(Loader().GetDirectAudioMute(0));
    // Leaves a volume other than the default behind, which would show after the next open if it
    // were carried over.
    Loader().SetDirectAudioVolume(0.5f, 0);
    Loader().Close();

    // Now tapped: no direct track, so a direct change leaves the tap alone.
    m_Owner->GetVideoPlayback().GetAudioTracks().clear();
    RouteTrackToSource();
    ASSERT_TRUE(OpenReady());
    MTAudioProcessingTapRef tap = Loader().GetAudioTaps()[0];
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(Loader().GetDirectAudioVolume(0), 0.0f);
    EXPECT_FALSE(Loader().GetDirectAudioMute(0));
    // The tapped track has no direct entry, so this must change nothing: below, the mix still has
    // the same tap at volume 1.
    Loader().SetDirectAudioMute(true, 0);
    const AVAudioMix* mix = Loader().GetPlayerItem()->audioMix();
    ASSERT_NE(mix, nullptr);
    ASSERT_EQ(mix->inputParameters.size(), 1u);
    EXPECT_EQ(mix->inputParameters[0].audioTapProcessor, tap);
    EXPECT_EQ(mix->inputParameters[0].volume, 1.0f);
}
