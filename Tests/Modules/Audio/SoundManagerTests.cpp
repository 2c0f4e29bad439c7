#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Tests/Modules/Audio/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
double s_Now = 0.0;
double TestClock(void*)
{
    return s_Now;
}

// A mono float sample of `frames` frames read from a ramp: made by the kit
// from a reader callback, no file involved.
FMOD_RESULT RampRead(FMOD::Sound*, void* data, unsigned int bytes)
{
    float* out = static_cast<float*>(data);
    for (unsigned int i = 0; i < bytes / sizeof(float); ++i)
        out[i] = static_cast<float>(i % 100) / 100.0f;
    return FMOD_OK;
}

FMOD_CREATESOUNDEXINFO UserSoundInfo(unsigned int frames)
{
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.numchannels = 1;
    info.defaultfrequency = 48000;
    info.format = FMOD_SOUND_FORMAT_PCMFLOAT;
    info.length = frames * sizeof(float);
    info.pcmreadcallback = &RampRead;
    return info;
}

constexpr FMOD_MODE kUserSampleMode = FMOD_OPENUSER | FMOD_CREATESAMPLE | FMOD_SOFTWARE | FMOD_2D | FMOD_LOOP_OFF;

bool StartsWith(const std::string& text, const std::string& start)
{
    return text.compare(0, start.size(), start) == 0;
}

size_t Count(const List<ListNode<SoundHandle::Instance>>& list)
{
    return static_cast<size_t>(list.size());
}

// The audio manager in slot 3 over the no-sound output, with its sound
// manager; the kit renders by a clock the test moves.
class SoundManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioTestClasses();
        s_Now = 0.0;
        SetAudioHeadlessClock(&TestClock, nullptr);
        m_Audio = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Audio->Reset();
        SetManagerPtrInContext(kAudioManager, m_Audio);
    }
    void TearDown() override
    {
        DestroySingleObject(m_Audio);
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetAudioHeadlessClock(nullptr, nullptr);
    }
    void Start()
    {
        m_Audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_NE(GetSoundManagerPtr(), nullptr);
    }
    SoundManager& Sounds() { return GetSoundManager(); }
    static AudioClip* NewClip()
    {
        AudioClip* clip = static_cast<AudioClip*>(
            Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        return clip;
    }

    SoundHandle UserSound(unsigned int frames, SampleClip* clip = nullptr, uint32_t flags = 0)
    {
        FMOD_CREATESOUNDEXINFO info = UserSoundInfo(frames);
        SoundHandle handle;
        EXPECT_EQ(Sounds().CreateSoundInternal("ramp", kUserSampleMode, &info, handle, flags, clip), FMOD_OK);
        return handle;
    }

    AudioManager* m_Audio = nullptr;
};
} // namespace

TEST(SoundUserData, TagsAreTheCrcOfTheirTypeTextsAndOtherTagsAreIgnored)
{
    const char* texts[] = {SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>(),
                           SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()};
    std::string script = "import zlib\n";
    for (const char* text : texts)
        script += std::string("print(zlib.crc32(b'") + text + "'))\n";
    int status = 0;
    const std::string printed = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
    ASSERT_EQ(status, 0) << printed;
    const std::string expected = std::to_string(SoundUserDataGeneric::GetUserDataType<SoundHandle::Instance>()) + "\n" +
                                 std::to_string(SoundUserDataGeneric::GetUserDataType<SoundChannelInstance>()) + "\n";
    EXPECT_EQ(printed, expected);

    int owner = 0;
    SoundUserDataGeneric record;
    record.Set(reinterpret_cast<SoundChannelInstance*>(&owner));
    EXPECT_EQ(SoundUserDataGeneric::GetOwner<SoundChannelInstance>(&record), reinterpret_cast<SoundChannelInstance*>(&owner));
    EXPECT_EQ(SoundUserDataGeneric::GetOwner<SoundHandle::Instance>(&record), nullptr);
    EXPECT_EQ(SoundUserDataGeneric::GetOwner<SoundHandle::Instance>(nullptr), nullptr);
}

TEST_F(SoundManagerTest, ExistsWhileTheKitRunsAndAnswersTheCreationScope)
{
    EXPECT_EQ(GetSoundManagerPtr(), nullptr);
    Start();
    EXPECT_EQ(AudioManager::systemCallback(m_Audio->GetFMODSystem(), FMOD_SYSTEM_CALLBACKTYPE_MEMORYALLOCATIONSCOPE,
                                           this, reinterpret_cast<void*>(1)),
              FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioManager::systemCallback(m_Audio->GetFMODSystem(), FMOD_SYSTEM_CALLBACKTYPE_MEMORYALLOCATIONSCOPE, this, nullptr),
              FMOD_OK);
    m_Audio->CloseFMOD();
    EXPECT_EQ(GetSoundManagerPtr(), nullptr);
}

TEST_F(SoundManagerTest, ASoundMadeHereIsLoadedPlaysAndIsReleasedAfterItsLastHandle)
{
    Start();
    SoundHandle handle = UserSound(4800);
    ASSERT_TRUE(handle.IsValid());
    SoundHandle::Instance* instance = handle.GetInstance();
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(instance->m_FSB, nullptr);
    ASSERT_NE(handle->GetSound(), nullptr);
    // The kit sound carries the instance's record.
    void* userData = nullptr;
    handle->GetSound()->getUserData(&userData);
    EXPECT_EQ(SoundUserDataGeneric::GetOwner<SoundHandle::Instance>(userData), instance);
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 1u);

    SoundChannel channel = handle.CreateChannel(true);
    ASSERT_TRUE(channel.IsValid());
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    EXPECT_FALSE(channel->IsPending());
    FMOD::Sound* playing = nullptr;
    channel->GetFMODChannel()->getCurrentSound(&playing);
    EXPECT_EQ(playing, handle->GetSound());

    // A copy keeps it; the last handle (the channel holds one) queues it.
    SoundHandle copy = handle;
    handle.Release();
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
    copy.Release();
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
    channel->Stop();
    m_Audio->GetFMODSystem()->update();
    EXPECT_FALSE(channel.IsValid());
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 1u);
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 0u);
    Sounds().Update();
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
}

TEST_F(SoundManagerTest, PlayingADisposedSoundIsRefused)
{
    Start();
    SoundHandle handle = UserSound(480);
    Sounds().DisposeSound(handle.GetInstance());
    LogCapture log;
    EXPECT_FALSE(handle.CreateChannel(false).IsValid());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(StartsWith(log.Lines()[0].text, "Error: Trying to play disposed sound!\n\n")) << log.Lines()[0].text;
    EXPECT_EQ(log.Lines()[0].channel, LogType_Error);
}

TEST_F(SoundManagerTest, DisposingAnInstanceEmptiesEveryHandleAndStopsItsChannels)
{
    Start();
    SoundHandle handle = UserSound(4800);
    SoundHandle copy = handle;
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    handle.GetInstance()->Dispose();
    // Empty and disposed handles answer alike.
    for (SoundHandle* h : {&handle, &copy})
    {
        EXPECT_FALSE(h->IsValid());
        EXPECT_EQ((*h)->GetLoadState(), SoundHandle::kLoadStateNone);
        EXPECT_EQ((*h)->GetSound(), nullptr);
        EXPECT_FALSE(h->CreateChannel(false).IsValid());
    }
    m_Audio->GetFMODSystem()->update();
    EXPECT_FALSE(channel.IsValid());
    Sounds().Update();
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
}

TEST_F(SoundManagerTest, RunningOutOfVirtualChannelsIsAWarningAndNoChannel)
{
    m_Audio->m_VirtualVoiceCount = 1;
    Start();
    SoundHandle handle = UserSound(4800);
    SoundChannel first = handle.CreateChannel(false);
    ASSERT_NE(first->GetFMODChannel(), nullptr);
    // More important than any new channel: the kit cannot take its voice.
    first->setPriority(0);
    LogCapture log;
    EXPECT_FALSE(handle.CreateChannel(false).IsValid());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_TRUE(StartsWith(log.Lines()[0].text, "Ran out of virtual channels. Sound will not be played.\n")) << log.Lines()[0].text;
    EXPECT_EQ(log.Lines()[0].channel, LogType_Warning);
    EXPECT_EQ(handle.GetInstance()->m_Channels.size(), 1);
}

TEST_F(SoundManagerTest, AChannelAskedForWhileLoadingStartsWithItsSettingsInTheUpdateThatSeesItReady)
{
    Start();
    // A kit sound made elsewhere, opened without blocking.
    FMOD_CREATESOUNDEXINFO info = UserSoundInfo(4800);
    FMOD::Sound* sound = nullptr;
    ASSERT_EQ(m_Audio->GetFMODSystem()->createSound("ramp", kUserSampleMode, &info, &sound), FMOD_OK);
    SoundHandle::Instance* instance = VORLA_NEW(SoundHandle::Instance, kMemAudio)(kUserSampleMode | FMOD_NONBLOCKING, nullptr);
    instance->m_FSB = sound;
    SoundHandle handle = Sounds().GetHandleFromFMODSound(instance, 0, nullptr);
    ASSERT_EQ(handle.GetInstance(), instance);
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateOpening);
    EXPECT_EQ(handle->GetSubSoundIndex(), -1);
    EXPECT_EQ(Count(Sounds().GetLoadingInstances()), 1u);

    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_TRUE(channel->IsPending());
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    channel->setPan(-0.5f);
    channel->setMute(true);
    channel->m_SourceVolume = 0.25f;

    Sounds().Update();
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 1u);
    EXPECT_EQ(Count(Sounds().GetLoadingInstances()), 0u);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    EXPECT_FALSE(channel->IsPending());
    float pan = 0, volume = 0;
    bool mute = false, paused = true;
    channel->GetFMODChannel()->getPan(&pan);
    channel->GetFMODChannel()->getMute(&mute);
    channel->GetFMODChannel()->getVolume(&volume);
    channel->GetFMODChannel()->getPaused(&paused);
    EXPECT_EQ(pan, -0.5f);
    EXPECT_TRUE(mute);
    EXPECT_EQ(volume, 0.25f);
    EXPECT_FALSE(paused);
    // A second kit sound of the same data is shared, not made again.
    EXPECT_EQ(Sounds().GetHandleFromFMODSound(instance, 0, nullptr).GetInstance(), instance);
}

TEST_F(SoundManagerTest, CompressionFormatSevenSetsLoopPointsPastTheEncoderDelay)
{
    Start();
    struct Case
    {
        float length;
        int frequency;
    } cases[] = {{0.1f, 44100}, {0.3f, 48000}, {1.0f / 3.0f, 22050}};
    // The end in single precision, truncated, as numpy computes it.
    std::string script = "import numpy as np\n";
    for (const Case& c : cases)
    {
        char text[64];
        std::snprintf(text, sizeof(text), "%.9g", static_cast<double>(c.length));
        script += std::string("print(int(np.float32(") + text + ") * np.float32(" + std::to_string(c.frequency) +
                  ") + np.float32(2112)))\n";
    }
    int status = 0;
    const std::string printed = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
    ASSERT_EQ(status, 0) << printed;

    std::string got;
    for (const Case& c : cases)
    {
        AudioClip* clip = NewClip();
        clip->m_CompressionFormat = 7;
        clip->m_Length = c.length;
        clip->m_Frequency = c.frequency;
        SoundHandle handle = UserSound(50000, clip);
        unsigned int start = 0, end = 0;
        handle->GetSound()->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(start, 2112u);
        got += std::to_string(end) + "\n";
        handle.GetInstance()->Dispose();
        DestroySingleObject(clip);
    }
    EXPECT_EQ(got, printed);
}

TEST_F(SoundManagerTest, AnInstanceMadeOnAnotherThreadIsIntegratedOnTheMainThread)
{
    Start();
    SoundHandle::Instance* instance = nullptr;
    FMOD_RESULT result = FMOD_ERR_INTERNAL;
    FMOD_CREATESOUNDEXINFO info = UserSoundInfo(480);
    std::thread loader([&] { result = LoadFMODSound(&instance, "ramp", kUserSampleMode, nullptr, 0, 0, &info); });
    loader.join();
    ASSERT_EQ(result, FMOD_OK);
    ASSERT_NE(instance, nullptr);
    EXPECT_NE(instance->m_FSB, nullptr);
    EXPECT_EQ(instance->m_Sound, nullptr);
    EXPECT_FALSE(instance->m_ManagerNode.IsInList());
    // The info's user data is the instance's record.
    EXPECT_EQ(info.userdata, &instance->m_UserData);

    StreamedResource resource;
    resource.m_Source = "ramp";
    resource.m_Size = 1920;
    SoundHandle handle = Sounds().IntegrateFMODSound(instance, resource, 0, 0, SoundHandle::kLoadStateOpening);
    // Created blocking: open at once, the created sound is the playable one.
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(instance->m_FSB, nullptr);
    EXPECT_NE(instance->m_Sound, nullptr);
    EXPECT_TRUE(handle->GetResource() == resource);
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 1u);
}

TEST_F(SoundManagerTest, ANullSlotIsAnInvalidParameter)
{
    Start();
    EXPECT_EQ(LoadFMODSound(nullptr, "x", 0, nullptr, 0, 0), FMOD_ERR_INVALID_PARAM);
}

using SoundManagerDeathTest = SoundManagerTest;

TEST_F(SoundManagerDeathTest, AnotherThreadStopsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Start();
    EXPECT_DEATH(
        {
            // The log writes to standard output; the death test reads standard error.
            std::fflush(stdout);
            dup2(STDERR_FILENO, STDOUT_FILENO);
            std::thread other([] { GetSoundManagerPtr()->Update(); });
            other.join();
        },
        "Function Update may only be called from main thread!");
}
