/*
 * Exercises the engine's sound manager through the FMOD interface with no real audio output:
 * opening, sharing, playing, disposing and unloading sounds. The fixture prepares an audio manager
 * and the file system for each test; Start then brings up the kit, and with it the sound manager,
 * which lasts until the kit is closed. Sounds come from a reader callback, from small WAV or bank
 * files in a test folder, or from in-memory files whose open can be held back. A non-blocking
 * sound becomes loaded when a manager update finds the kit ready, and a disposed one waits in a
 * queue for a later update to release it. Tests therefore run kit updates and manager updates as
 * separate steps and check the manager's lists between them.
 */
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundHandle.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/AudioKitBank.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/Audio/AudioTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// Time handed to the kit through TestClock. SetUp puts it back to 0 so that one test's time cannot
// carry over into the next.
double s_Now = 0.0;
double TestClock(void*)
{
    return s_Now;
}

// A mono float sample of `frames` frames read from a ramp: made by the kit
// from a reader callback, no file involved.
FMOD_RESULT RampRead(FMOD::Sound*, void* data, unsigned int bytes)
{
    // The kit asks for a number of bytes, not samples: 400 bytes are 100 floats, running from 0.0
    // to 0.99. The index starts at 0 in each call, so the ramp restarts with each buffer the kit
    // requests.
    float* out = static_cast<float*>(data);
    for (unsigned int i = 0; i < bytes / sizeof(float); ++i)
        out[i] = static_cast<float>(i % 100) / 100.0f;
    return FMOD_OK;
}

// Describes a mono 48 kHz float sound for kUserSampleMode. FMOD takes the length in bytes, so 480
// frames become 1920; the cbsize field has to hold the structure's size or the kit rejects it.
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

// FMOD_OPENUSER takes the format and the data from the info structure, so the name passed along
// with it is a label and no path. Without FMOD_NONBLOCKING the sound is complete when the creating
// call returns.
constexpr FMOD_MODE kUserSampleMode = FMOD_OPENUSER | FMOD_CREATESAMPLE | FMOD_SOFTWARE | FMOD_2D | FMOD_LOOP_OFF;

bool StartsWith(const std::string& text, const std::string& start)
{
    // The compare is cut to the length of the prefix, and a text shorter than the prefix simply
    // compares unequal instead of throwing.
    return text.compare(0, start.size(), start) == 0;
}

// A mono 16-bit WAV of a ramp.
std::vector<uint8_t> WavBytes(unsigned int frames, unsigned int rate = 48000)
{
    // The header takes 44 bytes: 12 for the RIFF part, 24 for the format chunk and 8 for the data
    // chunk's head. With 2 bytes a frame, 480 frames give 1004 bytes. The writers below do not
    // check bounds, so the fields they write must add up to exactly this size.
    std::vector<uint8_t> out(44 + frames * 2);
    size_t at = 0;
    // Writes the low bytes of a value, least significant first, as WAV requires: 48000 is 0xBB80
    // and goes out in 4 bytes as 80 BB 00 00.
    auto put = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at++] = static_cast<uint8_t>(v >> (8 * i));
    };
    auto tag = [&](const char* t) {
        std::memcpy(&out[at], t, 4);
        at += 4;
    };
    tag("RIFF");
    // The RIFF size leaves out the first 8 bytes of the file: for 480 frames it is 996 of 1004.
    put(36 + frames * 2, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    // The two equal writes are different fields: format 1, which is plain PCM, and then one
    // channel. Both are 2 bytes wide, and their order matters to a reader.
    put(1, 2);
    put(1, 2);
    put(rate, 4);
    // Bytes per second, followed by bytes per frame and bits per sample. They must agree with each
    // other: one channel of 16 bits is 2 bytes a frame, so 48000 Hz gives 96000 bytes a second.
    put(rate * 2, 4);
    put(2, 2);
    put(16, 2);
    tag("data");
    put(frames * 2, 4);
    // Samples climb from -10000 to 9900 in steps of 100 and repeat every 200 frames. The
    // subtraction is done unsigned and wraps for the first 100 frames; the cast to 16 bits turns
    // the result back into the negative value.
    for (unsigned int i = 0; i < frames; ++i)
        put(static_cast<uint16_t>(static_cast<int16_t>((i % 200) * 100 - 10000)), 2);
    return out;
}

// Returns void because ASSERT_NE needs that. A failed assertion leaves this function but not its
// caller, which goes on with its next line.
void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr) << path;
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// Names a byte range inside a file. The range need not exist: tests also use this to describe
// missing files and offsets past 32 bits.
StreamedResource Resource(const std::string& path, uint64_t offset, uint64_t size)
{
    StreamedResource resource;
    resource.m_Source = path.c_str();
    resource.m_Offset = offset;
    resource.m_Size = size;
    return resource;
}

// Both modes loop in 3D and differ in whether the data is loaded whole or streamed. The mode is
// part of what decides whether two requests share an instance, so tests add a flag to one of these
// to get a separate instance of the same data.
constexpr FMOD_MODE kSampleMode = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE | FMOD_CREATESAMPLE;
constexpr FMOD_MODE kStreamMode = FMOD_LOOP_NORMAL | FMOD_3D | FMOD_SOFTWARE | FMOD_CREATESTREAM;

// The cast to size_t lets the expectations compare a list's length with unsigned literals such as
// 1u.
size_t Count(const List<ListNode<SoundHandle::Instance>>& list)
{
    return static_cast<size_t>(list.size());
}

// The audio manager in slot 3 over the no-sound output, with its sound
// manager; the kit renders by a clock the test moves.
class SoundManagerTest : public ::testing::Test
{
protected:
    // Stops short of starting the kit, so a test can still change settings such as
    // m_VirtualVoiceCount before it calls Start. The classes are registered first because the
    // manager is then produced by type.
    void SetUp() override
    {
        EnsureAudioTestClasses();
        // Clip data is read through the engine's files.
        FileSystem::Start();
        s_Now = 0.0;
        // Installed ahead of Start, so the kit has the test's clock from its first moment.
        SetAudioHeadlessClock(&TestClock, nullptr);
        m_Audio = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Audio->Reset();
        SetManagerPtrInContext(kAudioManager, m_Audio);
    }
    void TearDown() override
    {
        // The audio manager goes first, while the clock and the file system it was running on are
        // still in place. Tests that have already called CloseFMOD pass through here too.
        DestroySingleObject(m_Audio);
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetAudioHeadlessClock(nullptr, nullptr);
        FileSystem::Shutdown();
    }
    // A WAV of `frames` frames after `prefix` bytes of padding, in the test's folder.
    StreamedResource WavResource(const char* name, unsigned int frames, unsigned int prefix = 0)
    {
        // Made on first use, so several files of one test land in the same folder. A test may also
        // set m_Folder itself beforehand.
        if (m_Folder.empty())
            m_Folder = MakeTestFolder("sounds");
        // The padding moves the sound away from the start of the file. With a prefix of 16 and 480
        // frames the file has 1020 bytes, and the returned resource covers offset 16 and size
        // 1004.
        std::vector<uint8_t> bytes(prefix, 0x5A);
        const std::vector<uint8_t> wav = WavBytes(frames);
        bytes.insert(bytes.end(), wav.begin(), wav.end());
        const std::string path = m_Folder + "/" + name;
        WriteFile(path, bytes);
        return Resource(path, prefix, wav.size());
    }
    // Runs kit updates until the loader has finished the sound's open.
    void WaitForOpen(FMOD::Sound* sound)
    {
        // The starting value only has to differ from the two end states so that the loop is
        // entered. The loop is bounded at 5000 rounds of about a millisecond each, so an open that
        // hangs fails the test instead of blocking it.
        FMOD_OPENSTATE state = FMOD_OPENSTATE_CONNECTING;
        for (int i = 0; i < 5000 && state != FMOD_OPENSTATE_READY && state != FMOD_OPENSTATE_ERROR; ++i)
        {
            // Runs the kit alone. The instance's own load state does not follow until
            // UpdateLoadState or the manager's Update is called, which lets tests look at the
            // moment in between.
            m_Audio->GetFMODSystem()->update();
            sound->getOpenState(&state, nullptr, nullptr, nullptr);
            if (state != FMOD_OPENSTATE_READY && state != FMOD_OPENSTATE_ERROR)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // An open that ended in an error counts as finished as well, since some tests wait for
        // exactly that. Callers check the load state to learn which it was.
        ASSERT_TRUE(state == FMOD_OPENSTATE_READY || state == FMOD_OPENSTATE_ERROR);
    }
    void Start()
    {
        // Brings up the kit and the sound manager from the settings held at this point. Sounds()
        // may be used only after this call.
        m_Audio->AwakeFromLoad(kDefaultAwakeFromLoad);
        ASSERT_NE(GetSoundManagerPtr(), nullptr);
    }
    SoundManager& Sounds() { return GetSoundManager(); }
    static AudioClip* NewClip()
    {
        // Clips are engine objects, so they are made by the object factory and have to be
        // destroyed with DestroySingleObject; no fixture code does that for the test.
        AudioClip* clip = static_cast<AudioClip*>(
            Object::Produce(TypeOf<AudioClip>(), TypeOf<AudioClip>(), 0, kMemBaseObject, kCreateObjectDefault));
        clip->Reset();
        return clip;
    }

    // An instance over a kit sound made elsewhere, as if opened without
    // blocking; the kit has it ready at once.
    SoundHandle::Instance* MadeElsewhere(unsigned int frames)
    {
        // The sound is created blocking, but the instance is given FMOD_NONBLOCKING in its mode
        // and the sound in m_FSB. The manager therefore takes it in as still opening, and the next
        // manager update finds it ready without any waiting for a loader.
        FMOD_CREATESOUNDEXINFO info = UserSoundInfo(frames);
        FMOD::Sound* sound = nullptr;
        EXPECT_EQ(m_Audio->GetFMODSystem()->createSound("ramp", kUserSampleMode, &info, &sound), FMOD_OK);
        SoundHandle::Instance* instance = VORLA_NEW(SoundHandle::Instance, kMemAudio)(kUserSampleMode | FMOD_NONBLOCKING, nullptr);
        instance->m_FSB = sound;
        return instance;
    }
    // Makes a sound through the manager itself, which leaves it loaded on return. A failure is
    // reported with EXPECT_EQ because ASSERT_EQ cannot be used in a function that returns a value;
    // the caller then gets whatever the handle holds.
    SoundHandle UserSound(unsigned int frames, SampleClip* clip = nullptr, uint32_t flags = 0)
    {
        FMOD_CREATESOUNDEXINFO info = UserSoundInfo(frames);
        SoundHandle handle;
        EXPECT_EQ(Sounds().CreateSoundInternal("ramp", kUserSampleMode, &info, handle, flags, clip), FMOD_OK);
        return handle;
    }

    // Produced in SetUp and destroyed in TearDown; tests use it without owning it.
    AudioManager* m_Audio = nullptr;
    std::string m_Folder;
};
} // namespace

TEST(SoundUserData, TagsAreTheCrcOfTheirTypeTextsAndOtherTagsAreIgnored)
{
    // The tag of each type is worked out a second time by Python's zlib, so the expected value
    // does not come from the code under test.
    const char* texts[] = {SoundUserDataGeneric::GetUserDataString<SoundHandle::Instance>(),
                           SoundUserDataGeneric::GetUserDataString<SoundChannelInstance>()};
    std::string script = "import zlib\n";
    for (const char* text : texts)
        script += std::string("print(zlib.crc32(b'") + text + "'))\n";
    int status = 0;
    // The script is passed in double quotes and uses single quotes inside, so it reaches Python as
    // one argument with its line breaks kept.
    const std::string printed = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
    ASSERT_EQ(status, 0) << printed;
    // Built in the order of the texts array and in the form Python prints, one unsigned decimal
    // number per line, so that the two strings can be compared whole.
    const std::string expected = std::to_string(SoundUserDataGeneric::GetUserDataType<SoundHandle::Instance>()) + "\n" +
                                 std::to_string(SoundUserDataGeneric::GetUserDataType<SoundChannelInstance>()) + "\n";
    EXPECT_EQ(printed, expected);

    // The address of a plain int stands in for a channel. The record is expected to hand back the
    // same pointer for the matching type and null for another type or for no record; nothing is
    // read through the pointer.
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
    // The two calls differ in their last argument: a non-null value is answered with an
    // invalid-parameter error, null with FMOD_OK.
    EXPECT_EQ(AudioManager::systemCallback(m_Audio->GetFMODSystem(), FMOD_SYSTEM_CALLBACKTYPE_MEMORYALLOCATIONSCOPE,
                                           this, reinterpret_cast<void*>(1)),
              FMOD_ERR_INVALID_PARAM);
    EXPECT_EQ(AudioManager::systemCallback(m_Audio->GetFMODSystem(), FMOD_SYSTEM_CALLBACKTYPE_MEMORYALLOCATIONSCOPE, this, nullptr),
              FMOD_OK);
    // Closing the kit takes the sound manager away while the audio manager itself stays alive for
    // TearDown.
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
    // A sound made from a callback is not a container of sub-sounds, so once loaded it is held as
    // the playable sound and m_FSB is empty.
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
    // Three handles hold the instance at this point: this one, the copy and one inside the
    // channel. Releasing the first two must not queue it, or a playing sound would lose its data.
    handle.Release();
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
    copy.Release();
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
    channel->Stop();
    // The kit update lets the stopped channel end and give up its handle, the last one. The
    // instance then moves from the loaded list to the disposed queue, and the manager update
    // further down empties that queue.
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
    // Queues the instance through the manager while the handle still refers to it. This is how a
    // channel request can reach a disposed sound; Dispose on the instance would empty the handle
    // first.
    Sounds().DisposeSound(handle.GetInstance());
    // Capturing starts here so that the one line expected below is the one logged by
    // CreateChannel.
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
    // Unlike releasing handles one by one, this cuts the instance off from all its handles at
    // once, however many there are. The channel is stopped too, and its own handle turns invalid
    // after the next kit update.
    handle.GetInstance()->Dispose();
    // Empty and disposed handles answer alike.
    for (SoundHandle* h : {&handle, &copy})
    {
        EXPECT_FALSE(h->IsValid());
        // The arrow operator may be used on an empty handle: it answers with load state None and a
        // null sound instead of failing.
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
    // Set before Start because the number of voices is fixed when the kit is opened. With a single
    // voice the second channel below has nowhere to go.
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
    // The refused channel left no trace in the instance: its list still holds just the first one.
    EXPECT_EQ(handle.GetInstance()->m_Channels.size(), 1);

    // A channel waiting for its sound meets the same shortage when the sound
    // is ready: it stays unattached and is not tried again.
    SoundHandle later = Sounds().GetHandleFromFMODSound(MadeElsewhere(480), 0, nullptr);
    // The sound counts as opening here, so the channel needs no voice yet and is handed out as
    // pending. The shortage shows up when the manager update tries to attach it.
    SoundChannel waiting = later.CreateChannel(false);
    // Drops the warning of the first half, so that the count of 1 after two updates shows a single
    // attempt.
    log.Clear();
    Sounds().Update();
    Sounds().Update();
    EXPECT_EQ(later->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(log.Count("Ran out of virtual channels. Sound will not be played."), 1u) << log.Text();
    EXPECT_TRUE(waiting->IsPending());
    EXPECT_EQ(waiting->GetFMODChannel(), nullptr);
}

TEST_F(SoundManagerTest, AChannelAskedForWhileLoadingStartsWithItsSettingsInTheUpdateThatSeesItReady)
{
    Start();
    SoundHandle::Instance* instance = MadeElsewhere(4800);
    SoundHandle handle = Sounds().GetHandleFromFMODSound(instance, 0, nullptr);
    ASSERT_EQ(handle.GetInstance(), instance);
    // Ready in the kit but not yet seen by the manager: the instance sits in the loading list
    // until Sounds().Update() runs.
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateOpening);
    EXPECT_EQ(handle->GetSubSoundIndex(), -1);
    EXPECT_EQ(Count(Sounds().GetLoadingInstances()), 1u);

    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    EXPECT_TRUE(channel->IsPending());
    EXPECT_EQ(channel->GetFMODChannel(), nullptr);
    // There is no kit channel to receive these settings yet. The pending channel keeps them and
    // they are applied when it is attached, so the sound does not start with default values.
    channel->setPan(-0.5f);
    channel->setMute(true);
    channel->m_SourceVolume = 0.25f;

    Sounds().Update();
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 1u);
    EXPECT_EQ(Count(Sounds().GetLoadingInstances()), 0u);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    EXPECT_FALSE(channel->IsPending());
    // The variables start out different from what is expected, for example paused is true and mute
    // is false, so a getter that wrote nothing would be noticed.
    float pan = 0, volume = 0;
    bool mute = false, paused = true;
    channel->GetFMODChannel()->getPan(&pan);
    channel->GetFMODChannel()->getMute(&mute);
    channel->GetFMODChannel()->getVolume(&volume);
    channel->GetFMODChannel()->getPaused(&paused);
    // Exact comparison works for these numbers because -0.5 and 0.25 have exact binary
    // representations.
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
    // Clip length in seconds and sample rate. A length of 0.1 at 44100 Hz is 4410 frames, and
    // adding 2112 puts the loop's end at 6522. The other two rows end at 16512 and 9462.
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
        // Nine significant digits are enough to carry a float through text without loss, so numpy
        // starts from the same single-precision value as the engine.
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
        // The sound is made longer than the largest loop end in the table, since loop points have
        // to lie inside the sound. Its real length plays no part in the result, which comes from
        // the clip's fields.
        SoundHandle handle = UserSound(50000, clip);
        unsigned int start = 0, end = 0;
        handle->GetSound()->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(start, 2112u);
        got += std::to_string(end) + "\n";
        // The sound is disposed of before the clip it belongs to is destroyed.
        handle.GetInstance()->Dispose();
        DestroySingleObject(clip);
    }
    // Both strings hold one number per line in the order of the cases, so a single comparison
    // covers the three of them.
    EXPECT_EQ(got, printed);

    // Other formats keep the whole sound as their loop.
    AudioClip* plain = NewClip();
    plain->m_CompressionFormat = 1;
    plain->m_Length = 0.1f;
    plain->m_Frequency = 44100;
    SoundHandle handle = UserSound(50000, plain);
    // Starts at 1 so that the 0 expected below must have been written by the kit. The loop's end
    // is inclusive: 50000 frames end at 49999.
    unsigned int start = 1, end = 0;
    handle->GetSound()->getLoopPoints(&start, FMOD_TIMEUNIT_PCM, &end, FMOD_TIMEUNIT_PCM);
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 49999u);
    handle.GetInstance()->Dispose();
    DestroySingleObject(plain);
}

TEST_F(SoundManagerTest, AnInstanceMadeOnAnotherThreadIsIntegratedOnTheMainThread)
{
    Start();
    SoundHandle::Instance* instance = nullptr;
    FMOD_RESULT result = FMOD_ERR_INTERNAL;
    FMOD_CREATESOUNDEXINFO info = UserSoundInfo(480);
    // The lambda writes to locals of this test by reference, which works because the thread is
    // joined before they are read or go out of scope.
    std::thread loader([&] { result = LoadFMODSound(&instance, "ramp", kUserSampleMode, nullptr, 0, 0, &info); });
    loader.join();
    ASSERT_EQ(result, FMOD_OK);
    ASSERT_NE(instance, nullptr);
    // A sound loaded off the main thread is half finished: the kit sound waits in m_FSB, there is
    // no playable sound yet and the instance is in none of the manager's lists. IntegrateFMODSound
    // does the rest and has to run on the main thread.
    EXPECT_NE(instance->m_FSB, nullptr);
    EXPECT_EQ(instance->m_Sound, nullptr);
    EXPECT_FALSE(instance->m_ManagerNode.IsInList());
    // The info's user data is the instance's record.
    EXPECT_EQ(info.userdata, &instance->m_UserData);

    StreamedResource resource;
    resource.m_Source = "ramp";
    // Matches the sound's real size: 480 frames of 4 bytes each.
    resource.m_Size = 1920;
    SoundHandle handle = Sounds().IntegrateFMODSound(instance, resource, 0, 0, SoundHandle::kLoadStateOpening);
    // Created blocking: open at once, the created sound is the playable one.
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(instance->m_FSB, nullptr);
    EXPECT_NE(instance->m_Sound, nullptr);
    EXPECT_TRUE(handle->GetResource() == resource);
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 1u);
}

// The slot is where the new instance would be returned. Without one the call reports an error
// instead of writing through null.
TEST_F(SoundManagerTest, ANullSlotIsAnInvalidParameter)
{
    Start();
    EXPECT_EQ(LoadFMODSound(nullptr, "x", 0, nullptr, 0, 0), FMOD_ERR_INVALID_PARAM);
}

using SoundManagerDeathTest = SoundManagerTest;

// GoogleTest runs suites whose names end in DeathTest ahead of the others, which is the use of the
// alias for the fixture.
TEST_F(SoundManagerDeathTest, AnotherThreadStopsTheProcess)
{
    // In this style the child process runs the test again from its beginning rather than
    // continuing from a fork. That matters once Start has created threads, because a fork carries
    // over only the calling one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Start();
    // The statement runs in the child process, so redirecting its standard output leaves the
    // parent's output as it was. The message must name the function that was called from the wrong
    // thread.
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

TEST_F(SoundManagerTest, SameResourceSubSoundAndModeShareOneInstance)
{
    Start();
    // The two files have the same content under different names, so a match by data instead of by
    // path would show up in the "other file" case.
    const StreamedResource wav = WavResource("a.wav", 4800);
    const StreamedResource other = WavResource("b.wav", 4800);
    SoundHandle first = Sounds().GetHandle(wav, 0, kSampleMode, 0, nullptr, false);
    ASSERT_TRUE(first.IsValid());
    EXPECT_EQ(first->GetLoadState(), SoundHandle::kLoadStateLoaded);
    struct Case
    {
        // Each row changes one part of the first request. Resource, sub-sound and mode all have to
        // match for sharing; the smaller size leaves out one 2-byte frame and is already a
        // different resource. A forced request gets its own instance even when everything matches.
        const char* what;
        StreamedResource resource;
        int subSound;
        FMOD_MODE mode;
        uint32_t flags;
        bool forceNew;
        bool shared;
    } cases[] = {
        {"same", wav, 0, kSampleMode, 0, false, true},
        {"forced", wav, 0, kSampleMode, 0, true, false},
        {"other sub-sound", wav, 1, kSampleMode, 0, false, false},
        {"other mode", wav, 0, kSampleMode | FMOD_LOOP_OFF, 0, false, false},
        {"other file", other, 0, kSampleMode, 0, false, false},
        {"other size", Resource(wav.m_Source.c_str(), 0, wav.m_Size - 2), 0, kSampleMode, 0, false, false},
    };
    std::vector<SoundHandle> kept;
    for (const Case& c : cases)
    {
        SoundHandle handle = Sounds().GetHandle(c.resource, c.subSound, c.mode, c.flags, nullptr, c.forceNew);
        ASSERT_TRUE(handle.IsValid()) << c.what;
        EXPECT_EQ(handle.GetInstance() == first.GetInstance(), c.shared) << c.what;
        // Holding the handles keeps the instances alive through the loop, so each comparison is
        // made between instances that still exist.
        kept.push_back(handle);
    }
    // An instance that gives every channel its own is never shared.
    SoundHandle own = Sounds().GetHandle(other, 3, kSampleMode, SoundHandle::kOneChannelPerInstance, nullptr, false);
    // Sub-sound 3 of this file was not requested earlier, so the instance held by own is the one
    // candidate the lookup could have returned.
    EXPECT_NE(Sounds().GetHandle(other, 3, kSampleMode, 0, nullptr, false).GetInstance(), own.GetInstance());
}

TEST_F(SoundManagerTest, AStreamPlayedTwiceMakesASecondInstance)
{
    Start();
    AudioClip* clip = NewClip();
    // Remembered so that the clip can be looked up by its ID at the end of the test.
    const int clipID = clip->GetInstanceID();
    const StreamedResource wav = WavResource("stream.wav", 48000);
    SoundHandle handle = Sounds().GetHandle(wav, 0, kStreamMode, SoundHandle::kOneChannelPerInstance, clip, false);
    ASSERT_TRUE(handle.IsValid());
    SoundHandle::Instance* first = handle.GetInstance();
    // The first channel takes the one place this instance has. The next call finds it occupied and
    // has to open the data again, because a stream has a single read position and cannot be heard
    // twice at once.
    SoundChannel one = handle.CreateChannel(false);
    ASSERT_NE(one->GetFMODChannel(), nullptr);
    SoundChannel two = handle.CreateChannel(false);
    ASSERT_NE(two->GetFMODChannel(), nullptr);
    // The handle now refers to the new instance, of the same data.
    SoundHandle::Instance* second = handle.GetInstance();
    EXPECT_NE(second, first);
    EXPECT_TRUE(second->m_Resource == wav);
    EXPECT_EQ(second->m_Mode, kStreamMode);
    EXPECT_EQ(second->GetParentClip(), clip);
    // Each instance carries one channel. The first is no longer reachable through the handle and
    // is kept by its playing channel.
    EXPECT_EQ(first->m_Channels.size(), 1);
    EXPECT_EQ(second->m_Channels.size(), 1);
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 2u);
    FMOD::Sound* a = nullptr;
    FMOD::Sound* b = nullptr;
    one->GetFMODChannel()->getCurrentSound(&a);
    two->GetFMODChannel()->getCurrentSound(&b);
    EXPECT_NE(a, b);
    // Both channels are ended and the handle released before the clip goes, so that neither
    // instance is in use when its parent is destroyed.
    one->Stop();
    two->Stop();
    m_Audio->GetFMODSystem()->update();
    handle.Release();
    DestroySingleObject(Object::IDToPointer(clipID));
}

TEST_F(SoundManagerTest, AFormatErrorIsRetriedWithoutTheSuggestedTypeThenLogged)
{
    Start();
    // Not a bank: opens only on the second try, which lets the content decide.
    SoundHandle wav = Sounds().GetHandle(WavResource("plain.wav", 480), 0, kSampleMode, 0, nullptr, false);
    EXPECT_EQ(wav->GetLoadState(), SoundHandle::kLoadStateLoaded);

    const std::string path = MakeTestFolder("garbage") + "/noise.bin";
    // 300 equal bytes match no sound format, so the open fails both with the suggested type and
    // without it.
    WriteFile(path, std::vector<uint8_t>(300, 0x33));
    LogCapture log;
    SoundHandle none = Sounds().GetHandle(Resource(path, 0, 300), 0, kSampleMode, 0, nullptr, false);
    EXPECT_FALSE(none.IsValid());
    // Two attempts, one line: the first format error is not logged, since the retry may still
    // succeed.
    ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
    EXPECT_TRUE(StartsWith(log.Lines()[0].text, "Error: Cannot create FMOD::Sound instance for resource " + path + ", (" +
                                                    FMOD_ErrorString(FMOD_ERR_FORMAT) + ")\n"))
        << log.Lines()[0].text;
    EXPECT_EQ(log.Lines()[0].channel, LogType_Error);
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 1u);
}

// The kit addresses files with 32 bits: a range beyond them would be read at
// the truncated place, here a valid sound 16 bytes in.
TEST_F(SoundManagerTest, ARangeBeyondWhatTheKitAddressesIsRefusedNotReadElsewhere)
{
    Start();
    const StreamedResource wav = WavResource("padded.wav", 480, 16);
    // Cut to 32 bits, an offset of 2^32 + 16 becomes 16, which is exactly where the valid sound
    // lies. If it were truncated, the second row would load and play instead of failing.
    const uint64_t k4G = uint64_t(1) << 32;
    // The rows are a valid range, an offset that is too large, a size that is too large, and a
    // range whose two values fit by themselves but whose end, 2^32 + 8, does not.
    struct Case
    {
        uint64_t offset, size;
        bool loads;
    } cases[] = {
        {16, wav.m_Size, true},
        {k4G + 16, wav.m_Size, false},
        {16, k4G + wav.m_Size, false},
        {k4G - 8, 16, false},
    };
    for (const Case& c : cases)
    {
        LogCapture log;
        const StreamedResource resource = Resource(wav.m_Source.c_str(), c.offset, c.size);
        // Forcing a new instance makes each row go through an open of its own.
        SoundHandle handle = Sounds().GetHandle(resource, 0, kSampleMode, 0, nullptr, true);
        EXPECT_EQ(handle.IsValid(), c.loads) << c.offset << " " << c.size;
        if (c.loads)
            continue;
        ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
        EXPECT_TRUE(StartsWith(log.Lines()[0].text, "Error: Cannot create FMOD::Sound instance for resource " +
                                                        std::string(wav.m_Source.c_str()) + ", ("))
            << log.Lines()[0].text;
        // Refused before the kit was asked: the same goes for the loading thread.
        SoundHandle::Instance* instance = reinterpret_cast<SoundHandle::Instance*>(1);
        // The pointer starts with a made-up non-null value, so finding null afterwards proves that
        // the refused load cleared the slot.
        std::thread loader([&] {
            LoadFMODSound(&instance, resource.m_Source.c_str(), kSampleMode, nullptr, resource.m_Size, resource.m_Offset);
        });
        loader.join();
        EXPECT_EQ(instance, nullptr);
    }
}

TEST_F(SoundManagerTest, ANonBlockingOpenStartsItsPendingChannelWhenReady)
{
    Start();
    const StreamedResource wav = WavResource("slow.wav", 4800);
    SoundHandle handle = Sounds().GetHandle(wav, 0, kSampleMode | FMOD_NONBLOCKING, 0, nullptr, false);
    ASSERT_TRUE(handle.IsValid());
    // The state cannot move on by itself here, however quickly the loader works, because no
    // manager update has run yet.
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateOpening);
    EXPECT_EQ(Count(Sounds().GetLoadingInstances()), 1u);
    // Still opening: not shared yet.
    EXPECT_NE(Sounds().GetHandle(wav, 0, kSampleMode | FMOD_NONBLOCKING, 0, nullptr, false).GetInstance(), handle.GetInstance());
    EXPECT_EQ(Count(Sounds().GetLoadingInstances()), 2u);
    SoundChannel channel = handle.CreateChannel(false);
    channel->setPan(0.75f);
    EXPECT_TRUE(channel->IsPending());

    // Until the manager update has run, the kit sound being opened is found in m_FSB. Waiting
    // completes the open in the kit; the update after it moves the instance to loaded and attaches
    // the channel.
    WaitForOpen(handle.GetInstance()->m_FSB);
    Sounds().Update();
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateLoaded);
    ASSERT_NE(channel->GetFMODChannel(), nullptr);
    float pan = 0;
    channel->GetFMODChannel()->getPan(&pan);
    EXPECT_EQ(pan, 0.75f);
    void* userData = nullptr;
    handle->GetSound()->getUserData(&userData);
    EXPECT_EQ(SoundUserDataGeneric::GetOwner<SoundHandle::Instance>(userData), handle.GetInstance());
}

TEST_F(SoundManagerTest, AnOpenThatFailsIsReleasedAndItsPendingChannelNeverStarts)
{
    Start();
    const std::string path = MakeTestFolder("broken") + "/broken.wav";
    WriteFile(path, std::vector<uint8_t>(300, 0x33));
    SoundHandle handle = Sounds().GetHandle(Resource(path, 0, 300), 0, kSampleMode | FMOD_NONBLOCKING, 0, nullptr, false);
    // With a non-blocking open the broken content is not known yet, so the handle is valid and a
    // channel can be requested.
    ASSERT_TRUE(handle.IsValid());
    SoundChannel channel = handle.CreateChannel(false);
    ASSERT_TRUE(channel.IsValid());
    // Taken as a raw pointer to drive the instance directly. It must not be used after the manager
    // update below, which releases the instance.
    SoundHandle::Instance* instance = handle.GetInstance();
    WaitForOpen(instance->m_FSB);
    // Failed on the kit's error state: no channel from now on.
    instance->UpdateLoadState();
    // Reached by updating this instance alone. A manager update would notice the failure and
    // release the sound in one go, and the failed state could not be observed.
    EXPECT_EQ(handle->GetLoadState(), SoundHandle::kLoadStateFailed);
    EXPECT_FALSE(handle.CreateChannel(false).IsValid());
    EXPECT_TRUE(channel->IsPending());
    // The update disposes of it and, failed, releases it at once.
    Sounds().Update();
    EXPECT_EQ(Count(Sounds().GetLoadingInstances()), 0u);
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
    EXPECT_FALSE(handle.IsValid());
    // Stopped with its instance, never attached.
    EXPECT_FALSE(channel.IsValid());
}

namespace
{
// Files whose open waits until the test lets it go: a sound that never
// finishes opening for as long as its gate stays shut.
struct GatedFile
{
    // The read position belongs to the file and not to an opened handle, so a gated file supports
    // one open at a time. GateOpen sets it back to the start.
    std::vector<uint8_t> bytes;
    size_t position = 0;
    bool open = false;
};
// Guards the map and the open flags, which the test's thread and the kit's loading threads both
// use. The kit keeps pointers to entries as file handles; std::map leaves them valid when other
// entries are added.
std::mutex s_GateLock;
std::condition_variable s_GateWake;
std::map<std::string, GatedFile> s_Gates;

// The flag is changed under the lock, so a loader that has just checked it cannot miss the
// wake-up. All waiters are woken because they may be waiting for different gates, and each checks
// its own flag again.
void OpenGate(const std::string& name)
{
    {
        std::lock_guard<std::mutex> lock(s_GateLock);
        s_Gates[name].open = true;
    }
    s_GateWake.notify_all();
}

// Blocks the thread that opens the file until its gate is opened. The sound therefore has to be
// created with FMOD_NONBLOCKING: opened on the test's thread, it would wait for a gate that same
// thread is meant to open.
FMOD_RESULT GateOpen(const char* name, int, unsigned int* size, void** handle, void**)
{
    std::unique_lock<std::mutex> lock(s_GateLock);
    GatedFile& file = s_Gates[name];
    s_GateWake.wait(lock, [&] { return file.open; });
    file.position = 0;
    *size = static_cast<unsigned int>(file.bytes.size());
    *handle = &file;
    return FMOD_OK;
}
// Nothing to free: the handle is an entry of s_Gates, which stays there.
FMOD_RESULT GateClose(void*, void*)
{
    return FMOD_OK;
}
FMOD_RESULT GateRead(void* handle, void* buffer, unsigned int size, unsigned int* read, void*)
{
    GatedFile& file = *static_cast<GatedFile*>(handle);
    // Limits the read to what is left. In a file of 1004 bytes at position 1000, a request for 16
    // gives 4. The inner minimum keeps a position past the end from making the unsigned
    // subtraction wrap; the rest is then 0.
    const size_t n = std::min<size_t>(size, file.bytes.size() - std::min(file.position, file.bytes.size()));
    std::memcpy(buffer, file.bytes.data() + file.position, n);
    file.position += n;
    *read = static_cast<unsigned int>(n);
    // FMOD expects the end-of-file result when fewer bytes than requested were delivered, along
    // with the real count.
    return n < size ? FMOD_ERR_FILE_EOF : FMOD_OK;
}
FMOD_RESULT GateSeek(void* handle, unsigned int position, void*)
{
    // Takes an absolute position and does not check it against the size; GateRead deals with one
    // past the end.
    static_cast<GatedFile*>(handle)->position = position;
    return FMOD_OK;
}

// Opens every gate when the test ends, so that the kit can close.
struct GatesOpenAtExit
{
    ~GatesOpenAtExit()
    {
        // The names are copied first because OpenGate takes the same lock, and the mutex is not
        // recursive: calling it inside the loop over the map would deadlock.
        std::vector<std::string> names;
        {
            std::lock_guard<std::mutex> lock(s_GateLock);
            for (auto& entry : s_Gates)
                names.push_back(entry.first);
        }
        for (const std::string& name : names)
            OpenGate(name);
    }
};

// The flush's clock: every pause moves it on; at 3 s the first sound's gate opens.
struct DrivenClock
{
    // Seconds of pretended time, moved on by DrivenSleep alone. The flag earlyDone makes sure that
    // the gate is opened and waited for a single time.
    double now = 0.0;
    FMOD::System* system = nullptr;
    FMOD::Sound* early = nullptr;
    bool earlyDone = false;
};
double DrivenNow(void* user)
{
    return static_cast<DrivenClock*>(user)->now;
}
void DrivenSleep(double seconds, void* user)
{
    DrivenClock& clock = *static_cast<DrivenClock*>(user);
    // No real time passes for a pause, so a wait of several seconds is over almost at once.
    clock.now += seconds;
    if (clock.now < 3.0 || clock.earlyDone)
        return;
    OpenGate("gate-early");
    // The loader reads on its own thread; the clock stands still meanwhile.
    FMOD_OPENSTATE state = FMOD_OPENSTATE_CONNECTING;
    // Real sleeps, because a real thread is doing the reading. As the pretended time does not
    // advance in this loop, a slow loader cannot use up the five seconds being tested.
    for (int i = 0; i < 10000 && state != FMOD_OPENSTATE_READY && state != FMOD_OPENSTATE_ERROR; ++i)
    {
        clock.system->update();
        clock.early->getOpenState(&state, nullptr, nullptr, nullptr);
        if (state != FMOD_OPENSTATE_READY)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Set however the loop ended, so a later pause does not repeat the wait.
    clock.earlyDone = true;
}
} // namespace

TEST_F(SoundManagerTest, UnloadingASoundThatNeverFinishesOpeningGivesUpAfterFiveSecondsWithoutProgress)
{
    // Declared first, so it is destroyed after the other locals but before TearDown closes the
    // kit, which would otherwise wait for a loader stuck at a shut gate.
    GatesOpenAtExit gates;
    Start();
    AudioClip* clip = NewClip();
    const int clipID = clip->GetInstanceID();
    // Here the kit reads an ordinary WAV through the callbacks below and works out the format
    // itself, unlike the sounds made with kUserSampleMode.
    FMOD_CREATESOUNDEXINFO info = {};
    info.cbsize = sizeof(info);
    info.useropen = &GateOpen;
    info.userclose = &GateClose;
    info.userread = &GateRead;
    info.userseek = &GateSeek;
    SoundHandle::Instance* instances[2] = {};
    const char* names[2] = {"gate-early", "gate-never"};
    std::vector<SoundHandle> handles;
    for (int i = 0; i < 2; ++i)
    {
        {
            std::lock_guard<std::mutex> lock(s_GateLock);
            // Replaces an entry left by an earlier run, whose gate would already be open. It has
            // to be in place before the load starts, since the loader may ask for the file at
            // once.
            s_Gates[names[i]] = GatedFile{WavBytes(480)};
        }
        // Returns although the gate is shut: the open is waiting on the kit's thread and the
        // instance is only marked as opening.
        ASSERT_EQ(LoadFMODSound(&instances[i], names[i], kSampleMode | FMOD_NONBLOCKING, clip, 0, 0, &info), FMOD_OK);
        handles.push_back(Sounds().IntegrateFMODSound(instances[i], Resource(names[i], 0, 0), 0, 0, SoundHandle::kLoadStateOpening));
    }
    EXPECT_EQ(Count(Sounds().GetLoadingInstances()), 2u);

    // Static: the manager, which reads it, outlives the test's body.
    static DrivenClock clock;
    // Being static, the clock keeps its values when the test is repeated in one process, so it is
    // reset here.
    clock = DrivenClock();
    clock.system = m_Audio->GetFMODSystem();
    clock.early = instances[0]->m_FSB;
    Sounds().SetFlushClock({&DrivenNow, &DrivenSleep, &clock});
    LogCapture log;
    // Does not return until the clip's sounds are released or the wait gives up. The driven clock
    // is what moves it forward, through the pauses it takes.
    Sounds().UnloadClip(clip);

    // The early sound's release at 3 s was progress: the wait ends 5 s later.
    EXPECT_TRUE(clock.earlyDone);
    // The early sound is released at 3 seconds and restarts the five-second limit, which gives 8.
    // Without the restart the wait would end at 5; the small margin above 8 leaves room for the
    // length of a pause.
    EXPECT_GE(clock.now, 8.0);
    EXPECT_LT(clock.now, 8.05);
    ASSERT_EQ(log.Lines().size(), 1u) << log.Text();
    EXPECT_EQ(log.Lines()[0].channel, LogType_Error);
    EXPECT_TRUE(StartsWith(log.Lines()[0].text, "1 sound(s) waiting for release made no progress for 5 seconds")) << log.Text();
    // The stuck sound stays queued rather than being released under its loader, and is still
    // marked as opening. Its handles are empty all the same, so nobody can play it.
    ASSERT_EQ(Count(Sounds().GetDisposedInstances()), 1u);
    EXPECT_EQ(Sounds().GetDisposedInstances().front()->GetData(), instances[1]);
    EXPECT_EQ(instances[1]->m_LoadState, SoundHandle::kLoadStateOpening);
    for (const SoundHandle& handle : handles)
        EXPECT_FALSE(handle.IsValid());

    // Later updates release it once its open ends.
    OpenGate("gate-never");
    // The instance is still in the queue, so its m_FSB can be waited on. The manager updates after
    // it then find the open finished and release the sound.
    WaitForOpen(instances[1]->m_FSB);
    Sounds().Update();
    Sounds().Update();
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
    DestroySingleObject(Object::IDToPointer(clipID));
}

TEST_F(SoundManagerTest, UnloadingAClipReleasesItsSoundsAndThoseOfItsResourceWithoutAClip)
{
    Start();
    const StreamedResource data = WavResource("clip.wav", 480);
    const StreamedResource elsewhere = WavResource("other.wav", 480);
    AudioClip* clip = NewClip();
    // The clip's own resource is what ties it to sounds that have no clip: UnloadClip compares
    // theirs with this one.
    clip->m_Resource = data;
    AudioClip* other = NewClip();
    AudioClip* gone = NewClip();
    const int ids[3] = {clip->GetInstanceID(), other->GetInstanceID(), gone->GetInstanceID()};
    // Rows that use the same data have different modes, because equal requests would share one
    // instance and could not be told apart. A sound of the same data stays when it belongs to
    // another clip that still exists.
    struct Case
    {
        const char* what;
        StreamedResource resource;
        FMOD_MODE mode;
        SampleClip* parent;
        bool released;
    } cases[] = {
        {"the clip's", data, kSampleMode, clip, true},
        {"no clip, same data", data, kSampleMode | FMOD_LOOP_OFF, nullptr, true},
        {"a gone clip, same data", data, kSampleMode | FMOD_2D, gone, true},
        {"no clip, other data", elsewhere, kSampleMode, nullptr, false},
        {"another clip, same data", data, kStreamMode, other, false},
        // Opening without blocking: the unload waits for it.
        {"the clip's, opening", data, kSampleMode | FMOD_NONBLOCKING, clip, true},
    };
    std::vector<SoundHandle> handles;
    for (const Case& c : cases)
    {
        handles.push_back(Sounds().GetHandle(c.resource, 0, c.mode, 0, c.parent, false));
        ASSERT_TRUE(handles.back().IsValid()) << c.what;
    }
    EXPECT_EQ(handles.back()->GetLoadState(), SoundHandle::kLoadStateOpening);
    // Destroyed after its sound was made and before the unload. The instance then reports no
    // parent clip and is treated like a sound made without one.
    DestroySingleObject(gone);
    EXPECT_EQ(GetParentSampleClipFromInstance(handles[2].GetInstance()), nullptr);
    EXPECT_EQ(GetParentSampleClipFromInstance(handles[0].GetInstance()), clip);
    // Registered so that the check of the list node further down can show that unloading also
    // takes the clip off the modified list.
    Sounds().RegisterModifiedClip(clip);

    Sounds().UnloadClip(clip);
    for (size_t i = 0; i < handles.size(); ++i)
        EXPECT_EQ(handles[i].IsValid(), !cases[i].released) << cases[i].what;
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
    EXPECT_EQ(Count(Sounds().GetLoadingInstances()), 0u);
    // The two survivors are the sound of the other file and the one owned by the other clip.
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 2u);
    EXPECT_FALSE(clip->m_ModifiedClipNode.IsInList());
    // The remaining handles go before the clips are destroyed. The third ID is left out below
    // because that clip is already gone.
    handles.clear();
    for (int id : {ids[0], ids[1]})
        DestroySingleObject(Object::IDToPointer(id));
}

TEST_F(SoundManagerTest, AClipRegisteredAgainMovesToTheFrontOfTheModifiedClips)
{
    Start();
    AudioClip* a = NewClip();
    AudioClip* b = NewClip();
    const int ids[2] = {a->GetInstanceID(), b->GetInstanceID()};
    Sounds().RegisterModifiedClip(a);
    Sounds().RegisterModifiedClip(b);
    // The second registration moves the clip instead of adding it twice: after a and b the order
    // is b, a, and after this call it is a, b.
    Sounds().RegisterModifiedClip(a);
    std::vector<SampleClip*> order;
    for (ListNode<SampleClip>& node : Sounds().m_ModifiedClips)
        order.push_back(node.GetData());
    EXPECT_EQ(order, (std::vector<SampleClip*>{a, b}));
    for (int id : ids)
        DestroySingleObject(Object::IDToPointer(id));
    // Destroying a clip takes it off the list, so no entry is left for a clip that is gone.
    EXPECT_TRUE(Sounds().m_ModifiedClips.empty());
}

TEST_F(SoundManagerTest, ClosingTheKitReleasesEverySoundAndEmptiesEveryHandle)
{
    Start();
    // The three handles stand for different stages at the moment of closing: loaded with a playing
    // channel, still opening with a pending channel, and made from a callback without a channel.
    SoundHandle loaded = Sounds().GetHandle(WavResource("loaded.wav", 4800), 0, kSampleMode, 0, nullptr, false);
    SoundChannel playing = loaded.CreateChannel(false);
    ASSERT_NE(playing->GetFMODChannel(), nullptr);
    SoundHandle opening = Sounds().GetHandle(WavResource("opening.wav", 4800), 0, kSampleMode | FMOD_NONBLOCKING, 0, nullptr, false);
    SoundChannel waiting = opening.CreateChannel(false);
    SoundHandle made = UserSound(480);
    ASSERT_TRUE(loaded.IsValid() && opening.IsValid() && made.IsValid());

    m_Audio->CloseFMOD();
    EXPECT_EQ(GetSoundManagerPtr(), nullptr);
    // These handles outlive the manager. They have to be emptied by the closing, and asking them
    // for their state must still work afterwards.
    for (const SoundHandle* handle : {&loaded, &opening, &made})
    {
        EXPECT_FALSE(handle->IsValid());
        EXPECT_EQ((*handle)->GetLoadState(), SoundHandle::kLoadStateNone);
    }
    EXPECT_FALSE(playing.IsValid());
    EXPECT_FALSE(waiting.IsValid());
}

TEST_F(SoundManagerTest, ABankPlaysTheChosenSubSoundAndOpensInTwoSteps)
{
    Start();
    std::vector<audiokit::BankSubSound> subSounds(2);
    for (size_t i = 0; i < subSounds.size(); ++i)
    {
        // The sub-sounds get different lengths, 100 and 200 frames, so that the length read back
        // later tells which one was opened. The data is 2 bytes a frame.
        subSounds[i].frames = 100 * (i + 1);
        subSounds[i].data.assign(subSounds[i].frames * 2, static_cast<uint8_t>(i + 1));
    }
    std::vector<uint8_t> bank;
    ASSERT_TRUE(audiokit::WriteSoundBank(subSounds, bank));
    m_Folder = MakeTestFolder("bank");
    WriteFile(m_Folder + "/two.resource", bank);
    const StreamedResource resource = Resource(m_Folder + "/two.resource", 0, bank.size());

    // The first pass opens the bank in one blocking call, the second in the background. The extra
    // flag also changes the mode, so the second pass cannot be given an instance of the first.
    for (FMOD_MODE extra : {0u, static_cast<unsigned int>(FMOD_NONBLOCKING)})
    {
        SCOPED_TRACE(extra);
        SoundHandle second = Sounds().GetHandle(resource, 1, kSampleMode | extra, 0, nullptr, false);
        ASSERT_TRUE(second.IsValid());
        SoundHandle::Instance* instance = second.GetInstance();
        if (extra != 0)
        {
            EXPECT_EQ(second->GetLoadState(), SoundHandle::kLoadStateOpening);
            // The first step opens the bank itself. UpdateLoadState then asks for the sub-sound
            // and stops at the state in between, which a manager update would pass through without
            // showing it.
            WaitForOpen(instance->m_FSB);
            instance->UpdateLoadState();
            EXPECT_EQ(second->GetLoadState(), SoundHandle::kLoadStateSubSoundOpening);
            Sounds().Update();
        }
        EXPECT_EQ(second->GetLoadState(), SoundHandle::kLoadStateLoaded);
        // For a bank m_FSB stays set after loading: it is the container, and the playable sound is
        // a sub-sound inside it. This is the difference from a callback sound, where it becomes
        // null.
        ASSERT_NE(instance->m_FSB, nullptr);
        FMOD::Sound* expected = nullptr;
        instance->m_FSB->getSubSound(1, &expected);
        EXPECT_EQ(second->GetSound(), expected);
        unsigned int frames = 0;
        second->GetSound()->getLength(&frames, FMOD_TIMEUNIT_PCM);
        EXPECT_EQ(frames, 200u);
        void* userData = nullptr;
        second->GetSound()->getUserData(&userData);
        EXPECT_EQ(SoundUserDataGeneric::GetOwner<SoundHandle::Instance>(userData), instance);

        // Another sub-sound of the same bank needs an instance of its own, while asking again for
        // the loaded one gives the existing instance.
        SoundHandle first = Sounds().GetHandle(resource, 0, kSampleMode | extra, 0, nullptr, false);
        EXPECT_NE(first.GetInstance(), instance);
        EXPECT_EQ(Sounds().GetHandle(resource, 1, kSampleMode | extra, 0, nullptr, false).GetInstance(), instance);
    }
}

TEST_F(SoundManagerTest, LeavingPlayModeUnloadsClipsLoadedAgainstTheirSettingAndReloadsTheOthers)
{
    Start();
    AudioClip* onDemand = NewClip();
    // Each clip is brought into the opposite of its setting: this one does not preload but gets
    // loaded, the other is loaded and then unloaded. Both changes put the clip on the modified
    // list.
    onDemand->m_PreloadAudioData = false;
    onDemand->m_Resource = WavResource("demand.wav", 480);
    AudioClip* preloading = NewClip();
    preloading->m_Resource = WavResource("preload.wav", 480);
    const int ids[2] = {onDemand->GetInstanceID(), preloading->GetInstanceID()};
    ASSERT_TRUE(onDemand->LoadAudioData());
    ASSERT_TRUE(preloading->LoadAudioData());
    ASSERT_TRUE(preloading->UnloadAudioData());
    EXPECT_EQ(onDemand->GetLoadState(), SoundHandle::kLoadStateLoaded);
    EXPECT_EQ(preloading->GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_EQ(Sounds().m_ModifiedClips.size(), 2);

    // The engine-wide event reaches the manager.
    GlobalCallbacks::Get().exitPlayModeAfterOnEnableInEditMode.Invoke();
    // Checked directly after the event, with no manager update in between: the handler has dealt
    // with the clips and cleared the list.
    EXPECT_TRUE(Sounds().m_ModifiedClips.empty());
    EXPECT_EQ(onDemand->GetLoadState(), SoundHandle::kLoadStateNone);
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 0u);
    for (int id : ids)
        DestroySingleObject(Object::IDToPointer(id));
}

TEST_F(SoundManagerTest, FailedCreationsGiveEmptyHandles)
{
    Start();
    EXPECT_FALSE(Sounds().GetHandleFromFMODSound(nullptr, 0, nullptr).IsValid());
    // An instance without a kit sound is refused and not taken over, so the test still owns it and
    // deletes it itself.
    SoundHandle::Instance* soundless = VORLA_NEW(SoundHandle::Instance, kMemAudio)(kSampleMode, nullptr);
    EXPECT_FALSE(Sounds().GetHandleFromFMODSound(soundless, 0, nullptr).IsValid());
    VORLA_DELETE(soundless, kMemAudio);

    // The handle is valid before the failing call, which shows that a failed creation empties the
    // handle it was given instead of leaving the previous sound in it.
    SoundHandle handle = UserSound(480);
    ASSERT_TRUE(handle.IsValid());
    FMOD_CREATESOUNDEXINFO bad = UserSoundInfo(480);
    // Zero channels make the description invalid, so the kit turns it down with the error code
    // that is also expected in the log.
    bad.numchannels = 0;
    LogCapture log;
    EXPECT_EQ(Sounds().CreateSoundInternal("bad", kUserSampleMode, &bad, handle, 0, nullptr), FMOD_ERR_INVALID_PARAM);
    EXPECT_FALSE(handle.IsValid());
    EXPECT_TRUE(log.Contains(std::string("Error: Cannot create FMOD::Sound instance for resource bad, (") +
                             FMOD_ErrorString(FMOD_ERR_INVALID_PARAM) + ")"))
        << log.Text();

    const StreamedResource missing = Resource(MakeTestFolder("none") + "/missing.wav", 0, 100);
    EXPECT_FALSE(Sounds().GetHandle(missing, 0, kSampleMode, 0, nullptr, false).IsValid());
    // The valid sound made earlier lost its last handle when the failed creation emptied it, and
    // the failed ones added nothing. The update below then releases it from the queue.
    EXPECT_EQ(Count(Sounds().GetLoadedInstances()), 0u);
    Sounds().Update();
    EXPECT_EQ(Count(Sounds().GetDisposedInstances()), 0u);
}
