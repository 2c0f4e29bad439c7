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

#include <cmath>
#include <cstring>
#include <vector>

using namespace avfoundation;

namespace
{
const std::string& ToneClip()
{
    static const std::string path = MakeTestMovie(MakeTestFolder("loader-audio"), "tone.mp4",
                                                  "-f lavfi -i testsrc2=size=160x120:rate=30:duration=3 -f lavfi -i "
                                                  "sine=frequency=1000:sample_rate=48000:duration=3 -ac 2 -c:v libx264 -preset ultrafast "
                                                  "-pix_fmt yuv420p -c:a aac -b:a 192k -shortest");
    return path;
}

// ffmpeg's own decode of the clip's audio, interleaved stereo float.
std::vector<float> DecodedTone()
{
    const std::string bytes = RunCommand(std::string(VORLA_FFMPEG) + " -nostdin -v error -i '" + ToneClip() + "' -map 0:a:0 -f f32le -ac 2 -");
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}
} // namespace

class MediaLoaderAudioTest : public AudioSourceSceneTest
{
protected:
    void SetUp() override
    {
        AudioSourceSceneTest::SetUp();
        uikit::RunLoop::Main().Reset();
        uikit::RunLoop::Main().SetClock([this] { return m_Now; });
        GameObject* go = NewPhysicsTestGameObject("Screen");
        m_Objects.push_back(go->GetInstanceID());
        m_Source = AddPhysicsTestComponent<AudioSource>(*go)->GetInstanceID();
        m_Owner = std::make_unique<AVFoundationVideoPlayback::PlayerPriv>(false);
    }
    void TearDown() override
    {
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
    bool OpenReady()
    {
        if (!Loader().OpenWithURL(ToneClip().c_str()))
            return false;
        for (int i = 0; i < 3000 && !Loader().IsReady(); ++i)
            uikit::RunLoop::Main().RunOnce();
        return Loader().IsReady();
    }
    VideoAudioData* Sink()
    {
        List<ListNode<VideoAudioData>>& sinks = Source(m_Source).GetVideoSinks();
        return sinks.empty() ? nullptr : sinks.begin()->GetData();
    }
    // The player's clock moves on; its audio thread catches up with it.
    void Play(double seconds)
    {
        for (double t = 0; t < seconds; t += 1.0 / 60.0)
        {
            m_Now += 1.0 / 60.0;
            uikit::RunLoop::Main().RunOnce();
        }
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
            if (buffers.mNumberBuffers > 0 && buffers.mBuffers[0].mDataByteSize > 0)
                platformFrames += frames;
        });
    Loader().Play();
    Play(0.5);
    EXPECT_EQ(platformFrames.load(), 0);

    Ringbuffer& ring = sink->GetRing();
    const uint32_t queuedFrames = ring.GetFilledBytes() / 8;
    // Half a second of the source, to within a processing block.
    EXPECT_NEAR(queuedFrames, 24000.0, 4096.0);
    std::vector<float> queued(queuedFrames * 2);
    const uint32_t read = RingbufferTemplates::ReadValuesFromRingBuffer<float, Ringbuffer>(ring, queued.data(), queuedFrames * 2, 2);
    ASSERT_EQ(read, queuedFrames * 2);

    // The same samples as ffmpeg's decode, from the clip's start.
    const std::vector<float> reference = DecodedTone();
    ASSERT_GT(reference.size(), queued.size());
    double worst = 0.0, energy = 0.0;
    for (size_t i = 0; i < queued.size(); ++i)
    {
        worst = std::max(worst, std::fabs(double(queued[i]) - reference[i]));
        energy += double(queued[i]) * queued[i];
    }
    EXPECT_LT(worst, 1e-4);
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
    EXPECT_EQ(sink->GetFramesToSkip(), 0);

    Loader().SeekTo(CMTimeMake(2, 1));
    Play(0.05);
    EXPECT_GT(sink->GetFramesToSkip(), 0);

    Loader().StopOutput();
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
    EXPECT_EQ(Loader().GetPlayerItem()->audioMix()->inputParameters[0].volume, 0.0f);
    // A volume set while muted is kept for later and leaves the mix muted.
    Loader().SetDirectAudioVolume(0.5f, 0);
    EXPECT_EQ(Loader().GetDirectAudioVolume(0), 0.5f);
    EXPECT_EQ(Loader().GetPlayerItem()->audioMix()->inputParameters[0].volume, 0.0f);
    Loader().SetDirectAudioMute(false, 0);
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
    CFRetain(tap);
    const int64_t live = corevideo::CFLiveObjectCount();
    Loader().Close();
    Loader().Close();
    m_Owner.reset();
    uikit::RunLoop::Main().RunPostedWork();
    // Only the test's own reference is left.
    EXPECT_EQ(CFGetRetainCount(tap), 1);
    CFRelease(tap);
    EXPECT_LT(corevideo::CFLiveObjectCount(), live);
}
