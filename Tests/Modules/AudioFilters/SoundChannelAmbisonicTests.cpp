#include "Modules/Audio/Public/AudioEffectInternal.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/Misc/VorlaPluginRegistry.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Set in the definition's flags and passed to AddAmbisonicDSP; the last case of the second test
// passes bit 0 instead and must find no decoder.
constexpr uint64_t kDecoderFlag = 1u << 2;

int s_Creates = 0;
int s_Releases = 0;
void* s_AmbisonicDataSeen = nullptr;

int CreateDecoder(VorlaAudioEffectState* state)
{
    ++s_Creates;
    // Read during creation itself, so the test proves the record is in the state before the
    // plug-in's create callback runs, not just afterwards.
    s_AmbisonicDataSeen = state->ambisonicdata;
    return 0;
}
int ReleaseDecoder(VorlaAudioEffectState*)
{
    ++s_Releases;
    return 0;
}
int PassThrough(VorlaAudioEffectState*, float* in, float* out, unsigned int length, int inchannels, int)
{
    // The length counts frames, so the copy covers length times inchannels floats; the output
    // channel count is ignored.
    std::memcpy(out, in, sizeof(float) * length * static_cast<unsigned int>(inchannels));
    return 0;
}

VorlaAudioEffectDefinition s_Decoder;
// Offered only while a test here runs: the registry is shared by the process.
bool s_DecoderOffered = false;
int OfferDecoder(VorlaAudioEffectDefinition*** definitions)
{
    // Static because the caller keeps using the list after this function returns. It is handed out
    // even when the returned count is 0.
    static VorlaAudioEffectDefinition* list[] = {&s_Decoder};
    *definitions = list;
    return s_DecoderOffered ? 1 : 0;
}

class SoundChannelAmbisonicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            s_Decoder = {};
            s_Decoder.structsize = sizeof(VorlaAudioEffectDefinition);
            s_Decoder.apiversion = kVorlaAudioPluginHostAPIVersion;
            s_Decoder.flags = kDecoderFlag;
            // Seven bytes are the six letters and the terminator.
            std::memcpy(s_Decoder.name, "Decoder", 7);
            s_Decoder.create = &CreateDecoder;
            s_Decoder.release = &ReleaseDecoder;
            s_Decoder.process = &PassThrough;
            VorlaPluginRegistry::Get().Register({"DecoderPlugin", &OfferDecoder, nullptr, false, nullptr, nullptr});
            return true;
        }();
        (void)registered;
        s_DecoderOffered = true;
        s_Creates = s_Releases = 0;
        s_AmbisonicDataSeen = nullptr;
        InitializeBatchDelete();
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
        m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_NE(nullptr, m_Manager->GetFMODSystem());
    }
    void TearDown() override
    {
        s_DecoderOffered = false;
        if (m_Sound != nullptr)
            m_Sound->release();
        // The definitions are reached through the manager, so they have to go before it is
        // destroyed.
        DestroyAudioEffectDefinitions(m_Manager->GetAudioEffectInternalDefinitions());
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        CleanupBatchDelete();
    }
    // Plays 4800 mono floats, 19200 bytes or 0.1 s at 48000 Hz, paused on a free channel. The
    // sound goes into m_Sound, which TearDown releases once, so call this at most once per test.
    FMOD::Channel* StartPaused()
    {
        FMOD_CREATESOUNDEXINFO info = {};
        info.cbsize = sizeof(info);
        info.length = static_cast<unsigned int>(m_Samples.size() * sizeof(float));
        info.numchannels = 1;
        info.defaultfrequency = 48000;
        info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
        FMOD::System* system = m_Manager->GetFMODSystem();
        EXPECT_EQ(FMOD_OK, system->createSound(reinterpret_cast<const char*>(m_Samples.data()),
                                               FMOD_LOOP_OFF | FMOD_2D | FMOD_OPENMEMORY | FMOD_OPENRAW | FMOD_CREATESAMPLE,
                                               &info, &m_Sound));
        FMOD::Channel* channel = nullptr;
        EXPECT_EQ(FMOD_OK, system->playSound(FMOD_CHANNEL_FREE, m_Sound, true, &channel));
        return channel;
    }

    AudioManager* m_Manager = nullptr;
    std::vector<float> m_Samples = std::vector<float>(4800, 0.25f);
    FMOD::Sound* m_Sound = nullptr;
};
} // namespace

TEST_F(SoundChannelAmbisonicTest, TheDecoderTheSettingsNameIsMadeOnceAndJoinsTheChannelWhenItStarts)
{
    // This is the name inside the effect definition, not "DecoderPlugin", the name the
    // registration carries.
    m_Manager->m_AmbisonicDecoderPlugin = "Decoder";
    int record = 42;
    SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
    FMOD::DSP* dsp = channel->AddAmbisonicDSP(kDecoderFlag, &record);
    ASSERT_NE(dsp, nullptr);
    EXPECT_EQ(s_Creates, 1);
    EXPECT_EQ(s_AmbisonicDataSeen, &record);
    EXPECT_EQ(channel->AddAmbisonicDSP(kDecoderFlag, &record), dsp) << "one decoder per channel";
    EXPECT_EQ(s_Creates, 1);

    LogCapture log;
    FMOD::Channel* kit = StartPaused();
    channel->SetFMODChannel(kit);
    EXPECT_EQ(log.Text(), "");
    int outputs = 0;
    dsp->getNumOutputs(&outputs);
    EXPECT_EQ(outputs, 1) << "the decoder sits in the channel's chain once attached";

    channel->Stop();
    EXPECT_EQ(s_Releases, 1) << "stopping releases the decoder at once";
    // The channel's handle is checked only after a system update, while the decoder's release is
    // expected straight from Stop.
    m_Manager->GetFMODSystem()->update();
    EXPECT_FALSE(channel.IsValid());
}

TEST_F(SoundChannelAmbisonicTest, NoDecoderWithoutAMatchingNameOrFlag)
{
    struct Case
    {
        const char* setting;
        uint64_t flags;
    };
    int record = 0;
    // An unset name, a name no definition has, and the right name with flag 1 where the definition
    // has 4: name and flag must both match.
    for (const Case& c : {Case{"", kDecoderFlag}, Case{"Other", kDecoderFlag}, Case{"Decoder", 1u << 0}})
    {
        m_Manager->m_AmbisonicDecoderPlugin = c.setting;
        SoundChannel channel = SoundChannel::Create(SoundHandle(), true);
        EXPECT_EQ(channel->AddAmbisonicDSP(c.flags, &record), nullptr) << c.setting << " " << c.flags;
        channel->Stop();
    }
    EXPECT_EQ(s_Creates, 0);
}
