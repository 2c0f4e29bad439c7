// Script-created clips: the kit reads their samples through the clip's
// script reader and seeks through its position callback, which reach the
// delegates a script set on the managed runtime, on the kit's own threads.
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Scripts/Audio/AudioScriptClasses.h"
#include "Scripts/Audio/AudioScripts.h"
#include "Tests/Modules/Audio/AudioSceneTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gc/gc.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

using namespace VorlaAudioScripts;

namespace
{
constexpr const char* kAudio = "VorlaEngine.AudioModule.dll";

// What the script's delegates saw, from whichever thread called them.
std::mutex s_Lock;
std::vector<uint32_t> s_ReadLengths;
std::vector<int32_t> s_Positions;
std::thread::id s_ReaderThread;
std::atomic<bool> s_ReaderAttached{false};

std::atomic<size_t> s_Poisoned{0};

// Fills the array with a ramp: element i is i / 8192. The collector's block
// goes on past the last element; those bytes get a mark, so that a copy
// reaching past the array shows instead of reading the collector's zeros.
void FillRamp(DravikArray* data)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_ReadLengths.push_back(data->length);
    s_ReaderThread = std::this_thread::get_id();
    s_ReaderAttached = scripting_thread_is_attached();
    float* samples = static_cast<float*>(scripting_array_element_ptr(reinterpret_cast<ScriptingArrayPtr>(data), 0, sizeof(float)));
    for (uint32_t i = 0; i < data->length; ++i)
        samples[i] = static_cast<float>(i) / 8192.0f;
    uint8_t* end = reinterpret_cast<uint8_t*>(samples + data->length);
    uint8_t* base = static_cast<uint8_t*>(GC_base(data));
    const size_t room = base != nullptr ? GC_size(base) - static_cast<size_t>(end - base) : 0;
    s_Poisoned = std::min<size_t>(room, 8);
    std::memset(end, 0xCD, s_Poisoned);
}

void KeepPosition(int32_t position)
{
    std::lock_guard<std::mutex> lock(s_Lock);
    s_Positions.push_back(position);
}

// A reader that writes its array, then fails.
void FillThenThrow(DravikArray* data)
{
    FillRamp(data);
    dravik_raise_exception(dravik_get_exception_invalid_operation("reader failed"));
}

const DravikMethodDefinition kReaderMethods[] = {
    {"FillRamp", "System.Void", "System.Single[]", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&FillRamp>},
    {"FillThenThrow", "System.Void", "System.Single[]", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&FillThenThrow>},
    {"KeepPosition", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&KeepPosition>},
};
const DravikClassDefinition kReaderClasses[] = {
    {"AudioClipReaderTests", "Reader", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kReaderMethods},
};

DravikMethod* ReaderMethod(const char* name)
{
    DravikClass* reader = dravik_class_from_name(dravik_image_loaded("ScriptingTests.dll"), "AudioClipReaderTests", "Reader");
    for (DravikMethod* method : dravik_class_get_methods(reader))
        if (std::strcmp(dravik_method_get_name(method), name) == 0)
            return method;
    ADD_FAILURE() << "no method " << name;
    return nullptr;
}

DravikObject* Delegate(const char* type, const char* method)
{
    return dravik_delegate_new(dravik_class_from_name(dravik_image_loaded(kAudio), "VorlaEngine", type), nullptr, ReaderMethod(method));
}

double s_Now = 0.0;
double TestClock(void*)
{
    return s_Now;
}

// The audio manager over the no-sound output and one script-created mono
// float clip of 5000 frames whose delegates are the reader class's.
class AudioClipScriptReader : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        LogCapture quiet;
        RegisterAudioScriptClasses();
        static const bool added = dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kReaderClasses);
        (void)added;
        ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", kAudio, "ScriptingTests.dll"});
    }
    static void TearDownTestSuite()
    {
        LogCapture quiet;
        ScriptingTests::RestoreStandardMonoManager();
    }
    void SetUp() override
    {
        FileSystem::Start();
        SetAudioHeadlessClock(&TestClock, nullptr);
        {
            std::lock_guard<std::mutex> lock(s_Lock);
            s_ReadLengths.clear();
            s_Positions.clear();
        }
        AudioManager* manager =
            static_cast<AudioManager*>(Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        StartAudioManagerInSlot(*manager);
        ASSERT_NE(manager->GetFMODSystem(), nullptr);
        m_Manager = manager->GetInstanceID();

        AudioClip* clip =
            static_cast<AudioClip*>(Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        clip->SetName("ramp");
        m_Clip = clip->GetInstanceID();
        clip->m_Channels = 1;
        clip->m_Frequency = 48000;
        clip->EnableLegacyMode();
        AudioClip::LegacyData& legacy = *clip->GetLegacyData();
        legacy.scriptCreated = true;
        legacy.sampleCount = 5000;
        legacy.pcmFormat = FMOD_SOUND_FORMAT_PCMFLOAT;
        legacy.scriptDomain = scripting_domain_get();
        const AudioScriptingClasses& classes = GetAudioScriptingClasses();
        legacy.readerMethod = classes.invokePCMReaderCallback_Internal;
        legacy.setPositionMethod = classes.invokePCMSetPositionCallback_Internal;
        auto* script = reinterpret_cast<AudioClipScript*>(Scripting::ScriptingWrapperFor(clip));
        ASSERT_NE(script, nullptr);
        script->m_PCMReaderCallback = Delegate("AudioClip/PCMReaderCallback", "FillRamp");
        script->m_PCMSetPositionCallback = Delegate("AudioClip/PCMSetPositionCallback", "KeepPosition");
    }
    void TearDown() override
    {
        m_Channel = SoundChannel();
        if (Object* clip = Object::IDToPointer(m_Clip))
            DestroySingleObject(clip);
        if (Object* manager = Object::IDToPointer(m_Manager))
            DestroySingleObject(manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetAudioHeadlessClock(nullptr, nullptr);
        FileSystem::Shutdown();
    }
    AudioClip* Clip() const { return static_cast<AudioClip*>(Object::IDToPointer(m_Clip)); }
    AudioManager& Manager() const { return *static_cast<AudioManager*>(Object::IDToPointer(m_Manager)); }
    static std::vector<uint32_t> ReadLengths()
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        return s_ReadLengths;
    }

    int m_Manager = 0;
    int m_Clip = 0;
    SoundChannel m_Channel;
};
} // namespace

// Made as a sample, the clip is read whole at once: 20000 bytes are 5000
// floats, not the held array of 4096. A length that is no whole number of
// floats gets the floats and silence after them.
TEST_F(AudioClipScriptReader, ASampleIsReadAsWholeFloatsAndTheRestIsSilence)
{
    AudioClip* clip = Clip();
    clip->GetLegacyData()->createAsStream = false;
    LogCapture log;
    ASSERT_TRUE(clip->LoadSound()) << log.Text();
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(ReadLengths(), std::vector<uint32_t>{5000});
    FMOD::Sound* sound = clip->GetSoundHandle()->GetSound();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(clip->GetSoundHandle()->GetMode(), 0x552u);
    unsigned int frames = 0;
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(frames, 5000u);

    struct Case
    {
        unsigned int bytes;
        uint32_t floats;
    };
    const Case cases[] = {{20000, 5000}, {20002, 5000}, {16387, 4096}, {3, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        std::vector<uint8_t> buffer(c.bytes, 0xAB);
        EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, buffer.data(), c.bytes), FMOD_OK);
        EXPECT_EQ(ReadLengths().back(), c.floats);
        if (c.bytes % 4 != 0 && c.floats != 0)
        {
            EXPECT_GE(s_Poisoned.load(), c.bytes % 4) << "no room behind the array to show an overread";
        }
        for (uint32_t i = 0; i < c.floats; i += 613)
        {
            float value = -1.0f;
            std::memcpy(&value, buffer.data() + 4 * i, sizeof(value));
            EXPECT_EQ(value, static_cast<float>(i) / 8192.0f) << i;
        }
        for (size_t i = 4 * c.floats; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], 0) << i;
    }

    EXPECT_EQ(AudioClip::ScriptPCMSetPositionCallback(sound, 0, 777, FMOD_TIMEUNIT_PCM), FMOD_OK);
    std::lock_guard<std::mutex> lock(s_Lock);
    EXPECT_EQ(s_Positions, std::vector<int32_t>{777});
}

// Made as a stream, the mixer thread reads a decode buffer at a time,
// attached to the runtime for the call, and the ramp comes out of the mix.
TEST_F(AudioClipScriptReader, AStreamIsReadOnTheMixerThreadAttachedToTheRuntime)
{
    AudioClip* clip = Clip();
    ASSERT_TRUE(clip->LoadSound());
    EXPECT_EQ(clip->GetSoundHandle()->GetMode(), 0x4D2u);
    EXPECT_TRUE(ReadLengths().empty());
    m_Channel = clip->AllocateChannel(false, 0);
    ASSERT_TRUE(m_Channel.IsValid());
    std::vector<float> out(1024 * 2);
    std::thread mixer([&] { EXPECT_EQ(Manager().GetFMODSystem()->mixInto(out.data(), 1024), FMOD_OK); });
    const std::thread::id mixerThread = mixer.get_id();
    mixer.join();
    const std::vector<uint32_t> lengths = ReadLengths();
    ASSERT_FALSE(lengths.empty());
    EXPECT_EQ(lengths.front(), 4096u);
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        EXPECT_EQ(s_ReaderThread, mixerThread);
    }
    EXPECT_TRUE(s_ReaderAttached.load());
    float peak = 0.0f;
    for (float s : out)
        peak = std::max(peak, std::fabs(s));
    EXPECT_GT(peak, 0.01f);
}

// A reader that throws has its exception logged and gives the kit nothing of
// what it wrote before: the kit's buffer is left as it was.
TEST_F(AudioClipScriptReader, AReaderThatThrowsLeavesTheKitsBufferAlone)
{
    AudioClip* clip = Clip();
    clip->GetLegacyData()->createAsStream = false;
    ASSERT_TRUE(clip->LoadSound());
    FMOD::Sound* sound = clip->GetSoundHandle()->GetSound();
    ASSERT_NE(sound, nullptr);
    auto* script = reinterpret_cast<AudioClipScript*>(Scripting::ScriptingWrapperFor(clip));
    script->m_PCMReaderCallback = Delegate("AudioClip/PCMReaderCallback", "FillThenThrow");

    std::vector<uint8_t> buffer(4096, 0xAB);
    LogCapture log;
    EXPECT_EQ(AudioClip::ScriptPCMReadCallback(sound, buffer.data(), 4096), FMOD_OK);
    EXPECT_EQ(ReadLengths().back(), 1024u) << "the reader ran";
    EXPECT_EQ(log.Count("InvalidOperationException: reader failed"), 1u) << log.Text();
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](uint8_t b) { return b == 0xAB; }));
}

// The sample count is in frames: a stereo clip of 5000 frames is 40000 bytes,
// read whole as 10000 floats.
TEST_F(AudioClipScriptReader, AStereoSampleHoldsItsSampleCountInFrames)
{
    AudioClip* clip = Clip();
    clip->m_Channels = 2;
    clip->GetLegacyData()->createAsStream = false;
    ASSERT_TRUE(clip->LoadSound());
    EXPECT_EQ(ReadLengths(), std::vector<uint32_t>{10000});
    FMOD::Sound* sound = clip->GetSoundHandle()->GetSound();
    ASSERT_NE(sound, nullptr);
    unsigned int frames = 0;
    int channels = 0;
    sound->getLength(&frames, FMOD_TIMEUNIT_PCM);
    sound->getFormat(nullptr, &channels, nullptr);
    EXPECT_EQ(frames, 5000u);
    EXPECT_EQ(channels, 2);
}
