// Video audio played through a source: the sinks the source makes for a
// video's tracks, their channels in the source's group and update pass,
// muting with the source, their release, and a tone heard in the kit's mix
// (read back and checked by numpy).
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Modules/Video/Public/VideoAudioData.h"
#include "Modules/Video/Public/VideoPlayback.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Tests/Modules/AudioSource/AudioSourceTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace
{
class AudioSourceVideoSinkTest : public AudioSourceSceneTest
{
protected:
    // A source without a clip on a new active game object.
    int NewSource(const char* name)
    {
        GameObject* go = NewPhysicsTestGameObject(name);
        m_Objects.push_back(go->GetInstanceID());
        AudioSource* source = AddPhysicsTestComponent<AudioSource>(*go);
        source->m_PlayOnAwake = false;
        return source->GetInstanceID();
    }

    // The video's record of one track routed to the source.
    void RouteTrack(VideoPlayback& playback, int source)
    {
        VideoPlayback::AudioTrack record;
        record.audioSource = PPtr<AudioSource>(source);
        record.enabled = true;
        record.queueing = true;
        playback.GetAudioTracks().push_back(record);
    }

    int GameObjectOf(int source) const { return Source(source).GetGameObjectPtr()->GetInstanceID(); }
};

FMOD::Channel* KitChannel(const VideoAudioData& sink)
{
    SoundChannelInstance* instance = sink.GetChannel().GetInstance();
    return instance != nullptr ? instance->GetFMODChannel() : nullptr;
}

bool KitPlaying(const VideoAudioData& sink)
{
    bool playing = false;
    FMOD::Channel* kit = KitChannel(sink);
    return kit != nullptr && kit->isPlaying(&playing) == FMOD_OK && playing;
}

bool KitMuted(const VideoAudioData& sink)
{
    bool mute = false;
    FMOD::Channel* kit = KitChannel(sink);
    return kit != nullptr && kit->getMute(&mute) == FMOD_OK && mute;
}

std::vector<float> Tone(uint32_t frames, uint32_t from = 0)
{
    std::vector<float> samples(size_t(frames) * 2);
    for (uint32_t i = 0; i < frames; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            0.5f * static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * (from + i) / 48000.0));
    return samples;
}
} // namespace

// The sink plays its kit unit on a running channel in the source's dry group,
// at the track's rate, looping, 3D and software-mixed; the source joins the
// manager's list; the track's samples go into the sink's ring.
TEST_F(AudioSourceVideoSinkTest, ASinkPlaysOnARunningChannelInTheSourcesDryGroup)
{
    const int id = NewSource("Video");
    VideoPlayback playback;
    RouteTrack(playback, id);
    EXPECT_TRUE(playback.HasAudioSource(0));
    LogCapture log;
    ASSERT_TRUE(playback.SetupAudioSourceOutput(0, 2, 44100));
    VideoAudioData* sink = playback.GetAudioTracks()[0].audioData;
    ASSERT_NE(sink, nullptr);
    EXPECT_EQ(playback.GetAudioTracks()[0].channelCount, 2);
    EXPECT_EQ(Source(id).GetVideoSinks().front(), &sink->m_Node);
    EXPECT_TRUE(Source(id).m_SourceNode.IsInList());
    ASSERT_NE(sink->GetDSP(), nullptr);

    FMOD::Channel* kit = KitChannel(*sink);
    ASSERT_NE(kit, nullptr);
    FMOD::ChannelGroup* group = nullptr;
    kit->getChannelGroup(&group);
    EXPECT_EQ(group, Source(id).GetDryGroup());
    bool paused = true;
    kit->getPaused(&paused);
    EXPECT_FALSE(paused);
    FMOD_MODE mode = 0;
    kit->getMode(&mode);
    // Software mixing is all this kit does; it keeps the loop and 3D bits.
    EXPECT_EQ(mode & (FMOD_LOOP_NORMAL | FMOD_3D), FMOD_LOOP_NORMAL | FMOD_3D);
    float frequency = 0;
    kit->getFrequency(&frequency);
    EXPECT_FLOAT_EQ(frequency, 44100.0f);

    const std::vector<float> tone = Tone(100);
    EXPECT_TRUE(playback.QueueAudioSourceSamples(0, tone.data(), 100));
    EXPECT_EQ(sink->GetRing().GetFilledBytes(), 800u);
    EXPECT_FALSE(log.Contains("Error executing")) << log.Text();

    // A second set-up replaces the record's sink; both stay with the source.
    ASSERT_TRUE(playback.SetupAudioSourceOutput(0, 1, 22050));
    EXPECT_NE(playback.GetAudioTracks()[0].audioData, sink);
    EXPECT_EQ(Source(id).GetVideoSinks().size(), 2);
}

TEST_F(AudioSourceVideoSinkTest, NoSinkWhileAudioIsDisabledOrTheSourceIsGone)
{
    const int id = NewSource("Disabled");
    Manager().m_DisableAudio = true;
    EXPECT_EQ(Source(id).CreateSharedVideoAudioData(2, 48000), nullptr);
    VideoPlayback playback;
    RouteTrack(playback, id);
    EXPECT_FALSE(playback.SetupAudioSourceOutput(0, 2, 48000));
    EXPECT_EQ(playback.GetAudioTracks()[0].audioData, nullptr);
    EXPECT_TRUE(Source(id).GetVideoSinks().empty());
    Manager().m_DisableAudio = false;

    // A reference to an object of another class, or to none, is no source.
    RouteTrack(playback, GameObjectOf(id));
    RouteTrack(playback, 0);
    for (uint32_t track : {1u, 2u})
    {
        EXPECT_FALSE(playback.HasAudioSource(track));
        EXPECT_TRUE(playback.SetupAudioSourceOutput(track, 2, 48000)) << "no source: nothing to route";
        EXPECT_EQ(playback.GetAudioTracks()[track].audioData, nullptr);
        EXPECT_EQ(playback.GetAudioTracks()[track].channelCount, 2);
    }
}

// Without a free kit channel the sink is not made: the failed call is logged
// under the source's file, its unit released, and the source keeps no sink.
TEST_F(AudioSourceVideoSinkTest, ASinkWithoutAKitChannelIsNotMade)
{
    Manager().m_VirtualVoiceCount = 1;
    Manager().ShutdownReinitializeAndReload(kFMODOutputNormal);
    ASSERT_NE(Manager().GetFMODSystem(), nullptr);
    const int id = NewSource("Full");
    // The most important priority: the next channel cannot take the slot.
    Source(id).m_Priority = 0;
    VideoAudioData* first = Source(id).CreateSharedVideoAudioData(2, 48000);
    ASSERT_NE(first, nullptr) << "the one channel";
    LogCapture log;
    EXPECT_EQ(Source(id).CreateSharedVideoAudioData(2, 48000), nullptr);
    EXPECT_TRUE(log.Contains("Modules/Audio/Public/AudioSource(")) << log.Text();
    EXPECT_TRUE(log.Contains(") : Error executing system->playDSP(FMOD_CHANNEL_FREE, customdsp, true, "
                             "&customchannel) (")) << log.Text();
    EXPECT_EQ(Source(id).GetVideoSinks().size(), 1);
    int playing = 0;
    Manager().GetFMODSystem()->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 1);

    // A sink of equal priority takes the slot; the first sink's kit channel
    // has ended, and releasing it before the kit's notice arrives is clean.
    Source(id).m_Priority = 128;
    Frame();
    const int other = NewSource("Taker");
    ASSERT_NE(Source(other).CreateSharedVideoAudioData(2, 48000), nullptr);
    EXPECT_FALSE(KitPlaying(*first));
    Source(id).KillActiveVideoSinks();
    Frame();
    Source(other).KillActiveVideoSinks();
    Frame();
    Manager().GetFMODSystem()->getChannelsPlaying(&playing);
    EXPECT_EQ(playing, 0);
}

// Each update gives the sink's channel the source's settings, like its own
// channels; disabling mutes the sinks and takes the source out of the
// manager's list although sinks remain; enabling unmutes them in new groups.
TEST_F(AudioSourceVideoSinkTest, SinksFollowTheSourcesUpdatesAndItsEnabledState)
{
    const int id = NewSource("Follow");
    VideoAudioData* sink = Source(id).CreateSharedVideoAudioData(2, 48000);
    ASSERT_NE(sink, nullptr);
    Source(id).m_Volume = 0.25f;
    Source(id).m_Mute = true;
    Frame();
    float volume = 0;
    KitChannel(*sink)->getVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.25f);
    EXPECT_TRUE(KitMuted(*sink));
    Source(id).m_Mute = false;
    Frame();
    EXPECT_FALSE(KitMuted(*sink));

    // Nothing else plays, but a sink keeps the source in the list...
    Source(id).CleanAudioSource(false);
    EXPECT_TRUE(Source(id).m_SourceNode.IsInList());
    // ...unless forced, as disabling does.
    Source(id).SetEnabled(false);
    EXPECT_TRUE(KitMuted(*sink));
    EXPECT_FALSE(Source(id).m_SourceNode.IsInList());
    EXPECT_EQ(Source(id).GetVideoSinks().size(), 1);

    Source(id).SetEnabled(true);
    EXPECT_FALSE(KitMuted(*sink));
    FMOD::ChannelGroup* group = nullptr;
    KitChannel(*sink)->getChannelGroup(&group);
    ASSERT_NE(Source(id).GetDryGroup(), nullptr);
    EXPECT_EQ(group, Source(id).GetDryGroup());
    Source(id).m_Mute = true;
    Source(id).SetEnabled(false);
    Source(id).SetEnabled(true);
    EXPECT_TRUE(KitMuted(*sink)) << "unmuting keeps the source's own mute";
}

// Killing the sinks (also when the source is destroyed) releases their kit
// side and marks them released: the video's samples are refused from then on,
// and the record's reference keeps the sink readable.
TEST_F(AudioSourceVideoSinkTest, AReleasedSinkRefusesSamples)
{
    const std::vector<float> tone = Tone(64);
    for (bool destroy : {false, true})
    {
        const int id = NewSource("Killed");
        VideoPlayback playback;
        RouteTrack(playback, id);
        ASSERT_TRUE(playback.SetupAudioSourceOutput(0, 2, 48000));
        VideoAudioData* sink = playback.GetAudioTracks()[0].audioData;
        ASSERT_TRUE(playback.QueueAudioSourceSamples(0, tone.data(), 64));
        const SoundChannel channel = sink->GetChannel();
        ASSERT_TRUE(channel);
        LogCapture log;
        if (destroy)
        {
            DestroyObjectHighLevel(InstanceIDToObject(GameObjectOf(id)));
            m_Objects.pop_back();
        }
        else
        {
            Source(id).KillActiveVideoSinks();
            EXPECT_TRUE(Source(id).GetVideoSinks().empty());
            EXPECT_FALSE(Source(id).m_SourceNode.IsInList()) << "nothing of the source is left to play";
        }
        EXPECT_TRUE(sink->IsReleased());
        EXPECT_FALSE(sink->m_Node.IsInList());
        EXPECT_EQ(sink->GetDSP(), nullptr);
        EXPECT_FALSE(sink->GetChannel());
        EXPECT_FALSE(playback.QueueAudioSourceSamples(0, tone.data(), 64));
        EXPECT_EQ(sink->GetRing().GetFilledBytes(), 512u) << "refused samples change nothing";
        EXPECT_FALSE(channel) << "the sink's channel is gone";
        Frame();
        EXPECT_FALSE(log.Contains("Error executing")) << log.Text();
    }
}

// The tone queued into a source's sink is in the kit's mix: 64 frames of
// silence from the sink's start, then the fade-in, then the tone at 1 kHz.
TEST_F(AudioSourceVideoSinkTest, ASourcePlaysTheVideosToneInTheMix)
{
    const std::string folder = MakeTestFolder("video-sink-mix");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/mix.wav";
    SetAudioOutputFile(path.c_str());
    Manager().ShutdownReinitializeAndReload(kFMODOutputNormal);
    SetAudioOutputFile(nullptr);
    ASSERT_NE(Manager().GetFMODSystem(), nullptr);

    const int id = NewSource("Tone");
    VideoPlayback playback;
    RouteTrack(playback, id);
    ASSERT_TRUE(playback.SetupAudioSourceOutput(0, 2, 48000));
    // Half a second queued, more than the frames played below.
    const std::vector<float> tone = Tone(24000);
    ASSERT_TRUE(playback.QueueAudioSourceSamples(0, tone.data(), 24000));
    for (int frame = 0; frame < 12; ++frame)
        Frame();
    const uint32_t consumed = playback.GetAudioTracks()[0].audioData->GetRing().m_ReadPosition.load() / 8;
    EXPECT_GT(consumed, 4000u) << "the kit pulled the samples";
    // The manager's clean-up closes the kit, then the file.
    Source(id).KillActiveVideoSinks();
    Manager().MainThreadCleanup();

    // The sink starts with the kit's mix; numpy finds where the sound begins
    // (64: after the silence) and compares the mix from there with the tone
    // faded in over 64 frames, at one gain per output channel.
    const std::string script = "import sys, numpy as np, scipy.io.wavfile as w\n"
                               "r, d = w.read(sys.argv[1])\n"
                               "f32 = np.float32\n"
                               "nz = np.nonzero(np.abs(d[:, 0]) > 0)[0]\n"
                               "on = int(nz[0]) - 1\n"
                               "curve = (f32(0.5) - f32(0.5) * np.cos(np.arange(64, dtype=f32) * f32(0.049087387)))\n"
                               "n = min(len(d) - on, int(sys.argv[2]))\n"
                               "k = np.arange(n)\n"
                               "ref = (0.5 * np.sin(2 * np.pi * 1000 * k / 48000)).astype(f32)\n"
                               "ref[:64] *= curve\n"
                               "seg = d[on:on + n].astype(np.float64)\n"
                               "g = [float(np.dot(seg[:, c], ref) / np.dot(ref, ref)) for c in range(2)]\n"
                               "err = max(float(np.abs(seg[:, c] - g[c] * ref).max()) for c in range(2))\n"
                               "mag = np.abs(np.fft.rfft(seg[64:, 0]))\n"
                               "peak = float(np.argmax(mag) * 48000 / (len(seg) - 64))\n"
                               "print(r, d.shape[1], on, 'gain', round(g[0], 3) > 0.1, round(g[0] - g[1], 4) == 0,\n"
                               "      'err', err < 1e-4, 'peak', abs(peak - 1000) < 20, 'before', float(np.abs(d[:on]).max()) if on > 0 else 0.0)\n";
    std::ofstream(folder + "/mix.py") << script;
    int status = 0;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + folder + "/mix.py " + path + " " +
                                           std::to_string(consumed - 64),
                                       &status);
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(out, "48000 2 64 gain True True err True peak True before 0.0\n");
}

// A sink's kit unit and channel go with the kit: a restart (or the manager's
// clean-up) releases the sinks first, so nothing later touches the old kit,
// and the video's samples are refused from then on.
TEST_F(AudioSourceVideoSinkTest, AKitRestartReleasesTheSinks)
{
    const int id = NewSource("Restart");
    VideoPlayback playback;
    RouteTrack(playback, id);
    ASSERT_TRUE(playback.SetupAudioSourceOutput(0, 2, 48000));
    VideoAudioData* sink = playback.GetAudioTracks()[0].audioData;
    Manager().ShutdownReinitializeAndReload(kFMODOutputNormal);
    ASSERT_NE(Manager().GetFMODSystem(), nullptr);
    EXPECT_TRUE(sink->IsReleased());
    EXPECT_EQ(sink->GetDSP(), nullptr);
    EXPECT_TRUE(Source(id).GetVideoSinks().empty());
    const std::vector<float> tone = Tone(64);
    EXPECT_FALSE(playback.QueueAudioSourceSamples(0, tone.data(), 64));
    Frame();
    Source(id).KillActiveVideoSinks();
    // The source makes new sinks on the new kit.
    EXPECT_TRUE(playback.SetupAudioSourceOutput(0, 2, 48000));
    EXPECT_TRUE(playback.QueueAudioSourceSamples(0, tone.data(), 64));
}
