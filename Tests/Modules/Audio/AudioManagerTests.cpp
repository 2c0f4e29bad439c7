/*
 * Exercises the audio manager, reverb zones, file callbacks and audio module against the real FMOD
 * kit, without a sound device for most cases. A static time value feeds a headless clock: a test
 * sets the time, an update renders the blocks then due, and the DSP clock is compared with sample
 * counts. The main fixture puts an unstarted manager into its context slot, so a test edits stored
 * fields first and then starts the kit through a wake or InitFMOD. Other fixtures load the manager
 * from a serialized file, or run the module through whole player-loop frames. Clock, slot,
 * callbacks and player-loop services are process-wide, so they have to be put back before the next
 * test.
 */
#include "Modules/Audio/AudioModule.h"
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioReverbZone.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/RecordingGfxDevice.h"
#include "Runtime/Misc/RegisterAllClasses.h"
#include "Runtime/PluginInterface/AudioPluginInterface.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Modules/Audio/AudioTestSupport.h"
#include "Tests/Runtime/BaseClasses/ManagerContextTestFixture.h"
#include "Tests/Support/LogCapture.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace audiotests
{
// Only its name counts: the manager finds the body class by name.
class Rigidbody : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(Rigidbody, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(Rigidbody)
};

Rigidbody::Rigidbody(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

Rigidbody::~Rigidbody()
{
}

template<class TransferFunction>
void Rigidbody::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

// Registration happens through a static object below, so the class is known by name once the test
// classes are ensured, and AddComponent can create it from the string "Rigidbody".
VORLA_IMPLEMENT_OBJECT_SERIALIZE(Rigidbody)
VORLA_IMPLEMENT_REGISTER_CLASS(Rigidbody, 54, "", kNoClassCallbacks)
const AudioTestClassRegistration s_Rigidbody(&RegisterClass_Rigidbody);
} // namespace audiotests

namespace
{
// Time in seconds that the headless clock reports. It is static and outlives a test, so whoever
// installs the clock sets it back to zero first; a leftover value would make blocks due at once.
double s_Now = 0.0;
double TestClock(void*)
{
    return s_Now;
}

void EnsureAudioClasses()
{
    EnsureAudioTestClasses();
}

// A source that records what a scheduled start gives it.
class RecordingSource : public AudioSourceEntry
{
public:
    // The start tick arrives as two 32-bit halves. The high half is widened before the shift,
    // because shifting a 32-bit value by 32 is undefined. With hi 1 and lo 5 the tick is
    // 4294967301.
    void SetScheduledStartTick(unsigned int hi, unsigned int lo) override
    {
        tick = (static_cast<uint64_t>(hi) << 32) | lo;
        ++starts;
    }
    // Counts calls instead of touching a channel, which lets tests check how often the manager
    // tells a source to look at its pause state again.
    void UpdatePauseState() override { ++pauseUpdates; }
    uint64_t tick = 0;
    int starts = 0;
    int pauseUpdates = 0;
};

// A manager in slot 3 over the no-sound output, rendered by a clock the test moves.
class AudioManagerTest : public ::testing::Test
{
protected:
    // Leaves the manager reset but without a kit, so a test can change stored fields before the
    // start reads them. The clock goes in first because the kind of output the kit opens depends
    // on it.
    void SetUp() override
    {
        EnsureAudioClasses();
        s_Now = 0.0;
        SetAudioHeadlessClock(&TestClock, nullptr);
        m_Manager = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Manager->Reset();
        SetManagerPtrInContext(kAudioManager, m_Manager);
    }
    // The manager is destroyed while the clock is still installed. The slot is cleared afterwards,
    // since it would otherwise keep a pointer to a destroyed object for the next test.
    void TearDown() override
    {
        DestroySingleObject(m_Manager);
        SetManagerPtrInContext(kAudioManager, nullptr);
        SetAudioHeadlessClock(nullptr, nullptr);
    }
    // Renders every block due at `seconds` and gives the clock.
    uint64_t AdvanceTo(double seconds)
    {
        // The argument is an absolute time, not a step: AdvanceTo(1.0) followed by AdvanceTo(2.0)
        // renders one more second. Rendering goes in whole blocks, so the returned sample count
        // lies near seconds times rate, not exactly on it.
        s_Now = seconds;
        m_Manager->GetFMODSystem()->update();
        return m_Manager->GetDSPClock();
    }
    AudioManager* m_Manager = nullptr;
};

std::string GroupName(FMOD::ChannelGroup* group)
{
    char name[64] = {};
    group->getName(name, sizeof(name));
    return name;
}
} // namespace

TEST_F(AudioManagerTest, DisabledAudioCreatesNoKitAndQueriesReadZero)
{
    // The flag has to be set before the wake, as the wake is what would start the kit. Even a
    // direct InitFMOD is refused afterwards.
    m_Manager->m_DisableAudio = true;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_TRUE(m_Manager->IsAudioDisabled());
    EXPECT_EQ(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_FALSE(m_Manager->InitFMOD(kFMODOutputNormal));
    EXPECT_EQ(m_Manager->GetDSPClock(), 0u);
    EXPECT_EQ(m_Manager->GetDSPSampleRate(), 0);
    EXPECT_EQ(m_Manager->GetDSPBlockSize(), 0);
    EXPECT_EQ(m_Manager->GetNumDevices(), 0);
    // Unlike the other queries this one does not read zero: the speaker count comes from the
    // stored configuration, which is stereo by default, and needs no kit.
    EXPECT_EQ(m_Manager->GetSpeakerCount(), 2);
    EXPECT_FALSE(m_Manager->SetActiveOutputDriver(nullptr));
}

TEST_F(AudioManagerTest, StoredValuesAreClampedWhenTheKitStarts)
{
    // One row stores one out-of-range value and names the value expected in the same field after
    // the start. For example, 300 real voices become 255 and -3 become 1.
    struct Case
    {
        const char* field;
        float stored;
        float clamped;
    };
    const Case cases[] = {
        {"virtual", 0, 1},      {"virtual", 5000, 4095}, {"real", 300, 255},   {"real", -3, 1},
        {"rate", 192000, 96000}, {"rate", -1, 0},        {"buffer", 10000, 8192}, {"speaker", 0, 1},
        {"speaker", 9, 7},      {"volume", 1.5f, 1},     {"volume", -0.5f, 0}, {"rolloff", -2, 0},
        {"rolloff", 11, 10},    {"doppler", -1, 0},      {"doppler", 12, 10},
    };
    for (const Case& c : cases)
    {
        // Starts from default values again, so that the row tests its own field and not what the
        // row before left behind.
        m_Manager->Reset();
        const std::string field = c.field;
        if (field == "virtual") m_Manager->m_VirtualVoiceCount = static_cast<int>(c.stored);
        if (field == "real") m_Manager->m_RealVoiceCount = static_cast<int>(c.stored);
        if (field == "rate") m_Manager->m_SampleRate = static_cast<int>(c.stored);
        if (field == "buffer") m_Manager->m_DSPBufferSize = static_cast<int>(c.stored);
        if (field == "speaker") m_Manager->m_DefaultSpeakerMode = static_cast<int>(c.stored);
        if (field == "volume") m_Manager->m_Volume = c.stored;
        if (field == "rolloff") m_Manager->m_RolloffScale = c.stored;
        if (field == "doppler") m_Manager->m_DopplerFactor = c.stored;
        ASSERT_TRUE(m_Manager->InitFMOD(kFMODOutputNormal)) << c.field << " " << c.stored;
        // The values are read back from the manager's own fields, because clamping rewrites the
        // stored setting and does not just limit what the kit receives. The order here must match
        // the names below; the integers involved are small enough for a float to hold exactly.
        const float values[] = {static_cast<float>(m_Manager->m_VirtualVoiceCount), static_cast<float>(m_Manager->m_RealVoiceCount),
                                static_cast<float>(m_Manager->m_SampleRate), static_cast<float>(m_Manager->m_DSPBufferSize),
                                static_cast<float>(m_Manager->m_DefaultSpeakerMode), m_Manager->m_Volume,
                                m_Manager->m_RolloffScale, m_Manager->m_DopplerFactor};
        const char* names[] = {"virtual", "real", "rate", "buffer", "speaker", "volume", "rolloff", "doppler"};
        // The bound is the length of both parallel arrays and has to grow with them when a field
        // is added, or the new rows would be compared with nothing.
        for (int i = 0; i < 8; ++i)
        {
            if (field == names[i])
            {
                EXPECT_EQ(values[i], c.clamped) << c.field << " " << c.stored;
            }
        }
        // The kit is closed so that the next row goes through a full start, which is where the
        // clamping happens.
        m_Manager->CloseFMOD();
    }
}

TEST_F(AudioManagerTest, StartBuildsTheGroupTreeAndAppliesTheVolume)
{
    m_Manager->m_Volume = 0.5f;
    m_Manager->m_RolloffScale = 3.0f;
    // Captures from before the wake, so a warning or error logged while the kit starts fails the
    // test.
    LogCapture log;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    EXPECT_TRUE(log.Text().empty()) << log.Text();

    FMOD::ChannelGroup* master = m_Manager->GetChannelGroup_FMODMaster();
    int children = 0;
    ASSERT_EQ(master->getNumGroups(&children), FMOD_OK);
    // The order of the two groups is part of the expectation: index 0 is the branch with effects,
    // index 1 the one without.
    ASSERT_EQ(children, 2);
    FMOD::ChannelGroup* first = nullptr;
    FMOD::ChannelGroup* second = nullptr;
    master->getGroup(0, &first);
    master->getGroup(1, &second);
    EXPECT_EQ(GroupName(first), "FX_IgnoreVol");
    EXPECT_EQ(GroupName(second), "NoFX_IgnoreVol");
    // Both branches have the same shape, a parent that ignores the volume and one child that uses
    // it. The manager's 0.5 must sit on the child alone; on the parent it would also scale sounds
    // that are meant to ignore it.
    for (FMOD::ChannelGroup* parent : {first, second})
    {
        int count = 0;
        parent->getNumGroups(&count);
        ASSERT_EQ(count, 1);
        FMOD::ChannelGroup* child = nullptr;
        parent->getGroup(0, &child);
        EXPECT_EQ(GroupName(child), parent == first ? "FX_UseVol" : "NoFX_UseVol");
        float volume = 0;
        child->getVolume(&volume);
        EXPECT_EQ(volume, 0.5f);
        parent->getVolume(&volume);
        EXPECT_EQ(volume, 1.0f);
    }
    EXPECT_EQ(first, m_Manager->GetChannelGroup_FX_IgnoreVolume());
    EXPECT_EQ(second, m_Manager->GetChannelGroup_NoFX_IgnoreVolume());

    // Starting at -1 makes a getter that writes nothing visible, since no expected value is
    // negative. Rolloff passes through as the stored 3, while the kit's doppler scale is expected
    // to be 0.
    float doppler = -1, distance = -1, rolloff = -1;
    m_Manager->GetFMODSystem()->get3DSettings(&doppler, &distance, &rolloff);
    EXPECT_EQ(doppler, 0.0f);
    EXPECT_EQ(distance, 1.0f);
    EXPECT_EQ(rolloff, 3.0f);

    // The clock record is seeded from the kit.
    EXPECT_EQ(g_AudioMasterDSPInternal.sampleRate, m_Manager->GetDSPSampleRate());
    EXPECT_EQ(static_cast<int>(g_AudioMasterDSPInternal.blockLength), m_Manager->GetDSPBlockSize());
    EXPECT_EQ(m_Manager->GetSpeakerCount(), 2);
    // Equality right after a start matters because a later wake restarts the kit when the active
    // and stored configurations differ.
    EXPECT_EQ(m_Manager->GetActiveConfiguration(), m_Manager->GetStoredConfiguration());
}

TEST_F(AudioManagerTest, MasterEffectCountsEveryRenderedFrame)
{
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    FMOD::DSP* master = m_Manager->GetMasterDSP();
    ASSERT_NE(master, nullptr);
    // An effect made like the plug-ins': its host state carries the clock record.
    char name[32] = {};
    master->getInfo(name, nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(name, "MasterDSP");
    void* userData = nullptr;
    ASSERT_EQ(master->getUserData(&userData), FMOD_OK);
    ASSERT_NE(userData, nullptr);
    // The cast relies on the master unit keeping the same host state as a plug-in effect in its
    // user data. Size and API version are pinned to exact numbers, so a change to the structure
    // that effects see shows up here.
    const VorlaAudioEffectState& state = *static_cast<const VorlaAudioEffectState*>(userData);
    EXPECT_EQ(state.structsize, 80u);
    EXPECT_EQ(state.effectdata, &g_AudioMasterDSPInternal);
    EXPECT_EQ(state.internal, &g_AudioMasterDSPInternal);
    EXPECT_EQ(state.hostapiversion, 0x10400u);
    // The record is global and may carry a count from an earlier start, so the difference is
    // compared. The kit's own clock is taken whole, which holds because nothing has been rendered
    // before this point.
    const uint64_t before = g_AudioMasterDSPInternal.currentTick;
    const uint64_t clock = AdvanceTo(1.0);
    EXPECT_GT(clock, 0u);
    EXPECT_EQ(g_AudioMasterDSPInternal.currentTick - before, clock);
    // The flags are refreshed by the manager's frame update, not by rendering, so they are checked
    // after this call.
    m_Manager->Update();
    EXPECT_NE(g_AudioMasterDSPInternal.flags & kAudioMasterDSPUpdated, 0u);
    EXPECT_EQ(g_AudioMasterDSPInternal.flags & kAudioMasterDSPPlayerPaused, 0u);
}

TEST_F(AudioManagerTest, AChangedConfigurationRestartsTheKitOnWake)
{
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    FMOD::System* system = m_Manager->GetFMODSystem();
    ASSERT_NE(system, nullptr);
    // Changing the fields alone does nothing. The wake that follows compares them with the
    // configuration in use and restarts the kit because they differ.
    m_Manager->m_SampleRate = 24000;
    m_Manager->m_DSPBufferSize = 512;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    // The same system object, started again with the new values.
    EXPECT_EQ(m_Manager->GetFMODSystem(), system);
    EXPECT_EQ(m_Manager->GetDSPSampleRate(), 24000);
    EXPECT_EQ(m_Manager->GetDSPBlockSize(), 512);
    // Back to 0: the device's own rate, and its default block length kept
    // from the first start.
    m_Manager->m_SampleRate = 0;
    m_Manager->m_DSPBufferSize = 0;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_EQ(m_Manager->GetDSPSampleRate(), 48000);
    EXPECT_EQ(m_Manager->GetDSPBlockSize(), 1024);
    // A rate the kit refuses runs at the device's.
    m_Manager->m_SampleRate = 4000;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    // 4000 lies inside the clamped range of 0 to 96000, so it reaches the kit as stored; the
    // fallback to 48000 comes from the kit's refusal and not from the clamp.
    EXPECT_EQ(m_Manager->GetDSPSampleRate(), 48000);
}

TEST_F(AudioManagerTest, SpeakerModesFollowTheDriver)
{
    // One row gives the stored mode, the mode the kit then reports, and the speaker count. In the
    // third row mode 6 runs as 2 while the count still reads 8.
    struct Case
    {
        int requested;
        int kitMode;
        int speakers;
    };
    // The no-sound driver is stereo: wider modes run in stereo, the matrix
    // mode passes unchanged. The speaker count reads the configuration as
    // stored (8 for mode 6), which is what later wakes compare against.
    for (const Case& c : {Case{1, 1, 1}, Case{2, 2, 2}, Case{6, 2, 8}, Case{7, 7, 2}})
    {
        m_Manager->m_DefaultSpeakerMode = c.requested;
        // The change to stereo is expected to happen silently, so a log line on that path fails
        // the row.
        LogCapture log;
        ASSERT_TRUE(m_Manager->InitFMOD(kFMODOutputNormal));
        // Starts at a value that none of the rows expects, so a getter that leaves it untouched
        // cannot pass.
        FMOD_SPEAKERMODE mode = FMOD_SPEAKERMODE_RAW;
        m_Manager->GetFMODSystem()->getSpeakerMode(&mode);
        EXPECT_EQ(mode, c.kitMode) << c.requested;
        EXPECT_EQ(m_Manager->GetSpeakerCount(), c.speakers) << c.requested;
        EXPECT_TRUE(log.Text().empty()) << log.Text();
        m_Manager->CloseFMOD();
    }
}

TEST_F(AudioManagerTest, PauseTimeIsCountedOnceAcrossBothFlags)
{
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    RecordingSource source;
    m_Manager->AddAudioSource(&source);
    const uint64_t start = AdvanceTo(1.0);
    // A start of zero could not be told apart from "not paused", because the pause start reads 0
    // again after the last resume.
    ASSERT_GT(start, 0u);
    m_Manager->SetApplicationPause(true);
    EXPECT_EQ(m_Manager->GetPauseStartTicks(), start);
    AdvanceTo(2.0);
    // A second pause records nothing.
    m_Manager->SetListenerPause(true);
    EXPECT_EQ(m_Manager->GetPauseStartTicks(), start);
    m_Manager->SetApplicationPause(false);
    EXPECT_EQ(m_Manager->GetAccumulatedPauseTicks(), 0u);
    // The listener's pause is still on here. A source asking with false must stay paused, while
    // one asking with true is exempt from it; the application's pause has already been lifted.
    EXPECT_TRUE(m_Manager->ShouldSourcePause(false));
    EXPECT_FALSE(m_Manager->ShouldSourcePause(true));
    const uint64_t end = AdvanceTo(3.0);
    m_Manager->SetListenerPause(false);
    // One interval runs from the first flag set to the last flag cleared, from about second 1 to
    // second 3. Nothing was added at second 2, when the application flag went off with the
    // listener's still on.
    EXPECT_EQ(m_Manager->GetAccumulatedPauseTicks(), end - start);
    EXPECT_EQ(m_Manager->GetPauseStartTicks(), 0u);
    // Setting a flag to what it is changes nothing.
    m_Manager->SetListenerPause(false);
    EXPECT_EQ(m_Manager->GetAccumulatedPauseTicks(), end - start);
    // Two pauses and two resumes changed a flag, which gives four calls. The repeated
    // SetListenerPause(false) adds none.
    EXPECT_EQ(source.pauseUpdates, 4);
}

TEST_F(AudioManagerTest, ScheduledSourcesStartAtTheirTick)
{
    // A positive time is absolute and is moved back by the time spent paused: 2.0 * 48000 + 700 =
    // 96700, with the clock of 5000 left out.
    EXPECT_EQ(AudioManager::ScheduledStartTick(2.0, 48000, 5000, 700), 96700u);
    // A negative time is a delay from the present clock: 5000 + 0.5 * 48000 = 29000. The pause
    // ticks are not added, as the clock already contains them.
    EXPECT_EQ(AudioManager::ScheduledStartTick(-0.5, 48000, 5000, 700), 29000u);

    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(m_Manager->GetDSPSampleRate(), 48000);
    AdvanceTo(1.0);
    // A real pause is made first so that the accumulated ticks are above zero; otherwise a missing
    // pause term in the absolute case would go unnoticed.
    m_Manager->SetApplicationPause(true);
    AdvanceTo(1.5);
    m_Manager->SetApplicationPause(false);
    const uint64_t paused = m_Manager->GetAccumulatedPauseTicks();
    ASSERT_GT(paused, 0u);
    const uint64_t clock = m_Manager->GetDSPClock();

    RecordingSource atTime, delayed, now;
    // The three sources cover the three meanings of the time: positive for a point on the clock,
    // negative for a delay, zero for an immediate start.
    m_Manager->ScheduleSource(&atTime, 2.0);
    m_Manager->ScheduleSource(&delayed, -0.5);
    m_Manager->ScheduleSource(&now, 0.0);
    // Scheduling again moves the source, with its new time.
    m_Manager->ScheduleSource(&atTime, 2.0);
    m_Manager->ProcessScheduledSources();
    // 2.0 seconds at 48000 is 96000, plus the pause. The single start in the next check shows that
    // scheduling twice did not leave the source in the list twice.
    EXPECT_EQ(atTime.tick, 96000u + paused);
    EXPECT_EQ(atTime.starts, 1);
    // Half a second is 24000 samples, counted from the clock read before scheduling. That reading
    // still holds because no rendering happens in between.
    EXPECT_EQ(delayed.tick, clock + 24000u);
    // An immediate source gets no start tick at all, yet the loop below expects it among the
    // playing sources like the others.
    EXPECT_EQ(now.starts, 0);
    for (RecordingSource* source : {&atTime, &delayed, &now})
    {
        // Processing moves a source from the scheduled list to the active one, and its pause state
        // is refreshed once on the way.
        EXPECT_TRUE(source->m_SourceNode.IsInList());
        EXPECT_FALSE(source->m_ScheduledNode.IsInList());
        EXPECT_EQ(source->pauseUpdates, 1);
    }
    m_Manager->RemoveAudioSource(&now);
    EXPECT_FALSE(now.m_SourceNode.IsInList());
}

namespace
{
// Shared by the tests that register NotifyAgain; they set it to zero before registering.
int s_Notifications = 0;
void NotifyAgain()
{
    ++s_Notifications;
    AudioManager& manager = GetAudioManager();
    // Marking and handling a new change from inside the notification makes the manager call back
    // into this function. Recursion ends only because the manager stops it.
    manager.MarkConfigurationChanged(false);
    manager.HandlePendingAudioConfigurationCallback();
}
} // namespace

TEST_F(AudioManagerTest, ANotificationThatTriggersItselfStopsAtTheThirdLevel)
{
    s_Notifications = 0;
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&NotifyAgain);
    LogCapture log;
    m_Manager->MarkConfigurationChanged(true);
    m_Manager->HandlePendingAudioConfigurationCallback();
    // The callback list is global, so the function is taken out again before anything else can
    // raise a configuration change.
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&NotifyAgain);
    // The outer call notifies once, the call nested in it notifies a second time, and the third
    // level logs the message instead of notifying. That makes two notifications and one log line.
    EXPECT_EQ(s_Notifications, 2);
    EXPECT_EQ(log.Count("It appears that OnAudioConfigurationChanged is being called recursively and therefore the calls "
                        "have been aborted after two recursions. Use the deviceWasChanged argument to only call "
                        "AudioSettings.SetConfiguration in response to device changes."),
              1u);
    // Nothing stays pending.
    m_Manager->HandlePendingAudioConfigurationCallback();
    // The aborted level must also have used up its pending mark, or this call would have started
    // the chain again and raised the count.
    EXPECT_EQ(s_Notifications, 2);
}

TEST_F(AudioManagerTest, OutputDriverSelection)
{
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_EQ(m_Manager->GetNumDevices(), 1);
    FMOD_GUID zero{};
    // An all-zero identity and a null pointer both select the default driver, which is index 0 as
    // read back below.
    EXPECT_TRUE(m_Manager->SetActiveOutputDriver(&zero));
    EXPECT_TRUE(m_Manager->SetActiveOutputDriver(nullptr));
    int driver = -1;
    m_Manager->GetFMODSystem()->getDriver(&driver);
    EXPECT_EQ(driver, 0);

    // The current driver's own identity changes nothing and notifies nobody.
    FMOD_GUID current{};
    char name[64];
    m_Manager->GetFMODSystem()->getDriverInfo(0, name, sizeof(name), &current);
    s_Notifications = 0;
    // NotifyAgain serves as a detector here: if reselecting the current driver had left a change
    // pending, handling it would raise the count above zero.
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&NotifyAgain);
    EXPECT_TRUE(m_Manager->SetActiveOutputDriver(&current));
    m_Manager->HandlePendingAudioConfigurationCallback();
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&NotifyAgain);
    EXPECT_EQ(s_Notifications, 0);

    FMOD_GUID unknown{};
    unknown.Data1 = 0xDEADBEEF;
    // An identity that matches no output driver is refused. The microphone setter below does no
    // such matching: it keeps the unknown identity as given, and null sets it back to zero.
    EXPECT_FALSE(m_Manager->SetActiveOutputDriver(&unknown));
    m_Manager->SetDefaultMicrophoneDriver(&unknown);
    EXPECT_EQ(m_Manager->GetDefaultMicrophoneDriverIdentity().Data1, 0xDEADBEEFu);
    m_Manager->SetDefaultMicrophoneDriver(nullptr);
    EXPECT_EQ(m_Manager->GetDefaultMicrophoneDriverIdentity().Data1, 0u);
}

// A failed kit result is logged as an error, the caller's message directly
// followed by the kit's text, and kept as the last error; success logs nothing.
TEST_F(AudioManagerTest, AFailedKitResultLogsTheMessageWithTheKitsText)
{
    // A null text means that the expected wording is asked from the kit. The last two codes have
    // no text of their own and must give the general one.
    struct Case
    {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {FMOD_ERR_INVALID_PARAM, nullptr},
        {FMOD_ERR_OUTPUT_INIT, nullptr},
        {96, "Unknown error."},
        {400, "Unknown error."},
    };
    for (const Case& c : cases)
    {
        const FMOD_RESULT result = static_cast<FMOD_RESULT>(c.code);
        const std::string text = c.text != nullptr ? c.text : FMOD_ErrorString(result);
        if (c.text == nullptr)
        {
            // Makes sure that these codes really have their own wording, so the comparison below
            // can tell a specific text from the general fallback.
            ASSERT_NE(text, "Unknown error.") << c.code;
        }
        // A fresh capture per row keeps the expected line count at one.
        LogCapture log;
        EXPECT_FALSE(m_Manager->ValidateFMODResult(result, "FMOD failed to set speaker mode ... ")) << c.code;
        const std::vector<LogCapture::Line> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.code;
        EXPECT_EQ(lines[0].channel, LogType_Error) << c.code;
        // Searching backwards from position 0 for a match at 0 is a starts-with test. Text
        // appended after the kit's message is allowed, but nothing may stand between the two
        // parts.
        EXPECT_EQ(lines[0].text.rfind("FMOD failed to set speaker mode ... " + text, 0), 0u) << lines[0].text;
        EXPECT_EQ(std::string(m_Manager->GetLastErrorString().c_str()), text);
        EXPECT_EQ(m_Manager->GetLastFMODErrorResult(), result);
    }
    LogCapture log;
    EXPECT_TRUE(m_Manager->ValidateFMODResult(FMOD_OK, "FMOD failed to set speaker mode ... "));
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    // Success leaves the last error alone, so the code of the final row is still there.
    EXPECT_EQ(m_Manager->GetLastFMODErrorResult(), static_cast<FMOD_RESULT>(400));
}

TEST(AudioManagerFileHooks, ReadsSeeksAndReportsTheEndOfTheFile)
{
    // No manager is involved: the callbacks are static and need just the file system, which this
    // test starts and shuts down itself.
    FileSystem::Start();
    const std::string folder = MakeTestFolder("audio-files");
    const std::string path = folder + "/ten.bin";
    // The unnamed stream is destroyed at the end of the statement, so the ten bytes are flushed
    // and the file is closed before the callback opens it.
    std::ofstream(path, std::ios::binary) << "0123456789";
    unsigned int size = 0;
    void* handle = nullptr;
    ASSERT_EQ(AudioManager::FMOD_FILE_Open(path.c_str(), 0, &size, &handle, nullptr), FMOD_OK);
    EXPECT_EQ(size, 10u);
    char buffer[16] = {};
    unsigned int read = 0;
    EXPECT_EQ(AudioManager::FMOD_FILE_Read(handle, buffer, 4, &read, nullptr), FMOD_OK);
    EXPECT_EQ(read, 4u);
    // The position is absolute. After the first read the file stands at 4; seeking to 7 leaves
    // three bytes, "789".
    EXPECT_EQ(AudioManager::FMOD_FILE_Seek(handle, 7, nullptr), FMOD_OK);
    // Asking for 8 bytes with 3 left reports the end of the file and still delivers those 3. A
    // caller has to use the read count along with the result.
    EXPECT_EQ(AudioManager::FMOD_FILE_Read(handle, buffer, 8, &read, nullptr), FMOD_ERR_FILE_EOF);
    EXPECT_EQ(read, 3u);
    // The length is given explicitly because a read adds no terminator, and the buffer also held
    // bytes from the first read.
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(AudioManager::FMOD_FILE_Close(handle, nullptr), FMOD_OK);

    EXPECT_EQ(AudioManager::FMOD_FILE_Open((folder + "/missing").c_str(), 0, &size, &handle, nullptr),
              FMOD_ERR_FILE_NOTFOUND);
    // Without a handle, read and seek report an internal error while close reports a bad file; the
    // difference is part of the expected behaviour.
    EXPECT_EQ(AudioManager::FMOD_FILE_Read(nullptr, buffer, 1, &read, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioManager::FMOD_FILE_Seek(nullptr, 0, nullptr), FMOD_ERR_INTERNAL);
    EXPECT_EQ(AudioManager::FMOD_FILE_Close(nullptr, nullptr), FMOD_ERR_FILE_BAD);
    FileSystem::Shutdown();
}

TEST_F(AudioManagerTest, StoredFormMatchesAnIndependentPacker)
{
    // Values that differ from the defaults make a field written in the wrong place visible. No kit
    // is started, so these are stored as set.
    m_Manager->m_Volume = 0.25f;
    m_Manager->m_DefaultSpeakerMode = 5;
    m_Manager->m_SampleRate = 44100;
    m_Manager->m_SpatializerPlugin = "Spat";
    m_Manager->m_AmbisonicDecoderPlugin = "Ambisonic";
    m_Manager->m_DisableAudio = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    {
        MemoryCacheWriter writer(bytes, 64);
        StreamedBinaryWrite<false> transfer;
        CachedWriter& cache = transfer.Init(0);
        cache.InitWrite(writer);
        m_Manager->VirtualRedirectTransfer(transfer);
        // Buffered output has to be completed before the bytes are looked at; the enclosing block
        // also ends the writer's life first.
        cache.CompleteWriting();
    }
    std::string hex;
    for (uint8_t b : bytes)
    {
        // Two hex digits and the terminator.
        char pair[3];
        std::snprintf(pair, sizeof(pair), "%02x", b);
        hex += pair;
    }
    // Builds the same bytes with Python's struct module, little-endian and unpadded. A string is
    // its length, its bytes and zeros up to a multiple of four: "Spat" takes 4 + 4 = 8 bytes,
    // "Ambisonic" 4 + 9 + 3 = 16. With 32 bytes of numbers and 4 closing bytes the whole form is
    // 60 bytes. The script uses single quotes throughout because it is passed to the shell inside
    // double quotes.
    const std::string script =
        "import struct\n"
        "def s(t):\n"
        "    b = struct.pack('<i', len(t)) + t\n"
        "    return b + bytes(-len(b) % 4)\n"
        "d = struct.pack('<fffiiiii', 0.25, 1.0, 1.0, 5, 44100, 0, 512, 32) + s(b'Spat') + s(b'Ambisonic')\n"
        "d += bytes([1, 1, 0, 0])\n"
        "print(d.hex(), end='')\n";
    int status = 0;
    const std::string expected = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
    // Stops here when Python did not run, since comparing with its output would then only hide the
    // cause.
    ASSERT_EQ(status, 0);
    EXPECT_EQ(hex, expected);
}

TEST(AudioReverbZoneValues, PresetsAndTheZonesOwnValues)
{
    AudioReverbZone zone;
    zone.m_ReverbPreset = 0;
    FMOD_REVERB_PROPERTIES off = zone.GetProperties();
    EXPECT_EQ(off.Environment, -1);
    EXPECT_EQ(off.Room, -10000);
    // Presets count from 1 and environments from 0, so preset 4 gives environment 3. Preset 0 is
    // the silent one, with environment -1 and room level -10000.
    for (int preset = 1; preset < AudioReverbZone::kPresetCount; ++preset)
    {
        zone.m_ReverbPreset = preset;
        EXPECT_EQ(zone.GetProperties().Environment, preset - 1);
    }
    // Beyond the presets: preset 0 with the zone's thirteen values in place.
    zone.m_ReverbPreset = 27;
    // The thirteen values all differ, so two fields swapped in the copy would fail a check below.
    zone.m_Room = -500;
    zone.m_RoomHF = -40;
    zone.m_RoomLF = -7;
    zone.m_DecayTime = 2.5f;
    zone.m_DecayHFRatio = 0.4f;
    zone.m_Reflections = -300;
    zone.m_ReflectionsDelay = 0.05f;
    zone.m_Reverb = 150;
    zone.m_ReverbDelay = 0.02f;
    zone.m_HFReference = 4000.0f;
    zone.m_LFReference = 200.0f;
    zone.m_Diffusion = 55.0f;
    zone.m_Density = 66.0f;
    const FMOD_REVERB_PROPERTIES own = zone.GetProperties();
    EXPECT_EQ(own.Environment, -1);
    // The zone has no setting for these properties, so they must still hold what preset 0 gave.
    EXPECT_EQ(own.EnvDiffusion, off.EnvDiffusion);
    EXPECT_EQ(own.DecayLFRatio, off.DecayLFRatio);
    EXPECT_EQ(own.ModulationTime, off.ModulationTime);
    EXPECT_EQ(own.Flags, off.Flags);
    EXPECT_EQ(own.Room, -500);
    EXPECT_EQ(own.RoomHF, -40);
    EXPECT_EQ(own.RoomLF, -7);
    EXPECT_EQ(own.DecayTime, 2.5f);
    EXPECT_EQ(own.DecayHFRatio, 0.4f);
    EXPECT_EQ(own.Reflections, -300);
    EXPECT_EQ(own.ReflectionsDelay, 0.05f);
    EXPECT_EQ(own.Reverb, 150);
    EXPECT_EQ(own.ReverbDelay, 0.02f);
    EXPECT_EQ(own.HFReference, 4000.0f);
    EXPECT_EQ(own.LFReference, 200.0f);
    EXPECT_EQ(own.Diffusion, 55.0f);
    EXPECT_EQ(own.Density, 66.0f);
}

TEST_F(AudioManagerTest, AReverbZoneGetsItsKitReverbOnInitAndAgainAfterARestart)
{
    AudioReverbZone zone;
    // Without a running kit Init creates nothing and leaves the reverb null, so a zone may be
    // initialised before audio starts and again later.
    zone.Init();
    EXPECT_EQ(zone.GetFMODReverb(), nullptr);

    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    zone.m_Position = Vector3f(1, 2, 3);
    zone.m_ReverbPreset = 4;
    // Registering with the manager is what lets the zone get a new reverb after a restart; Init
    // alone covers just the kit running now.
    m_Manager->AddReverbZone(&zone);
    zone.Init();
    ASSERT_NE(zone.GetFMODReverb(), nullptr);
    FMOD_VECTOR position{};
    float minimum = 0, maximum = 0;
    zone.GetFMODReverb()->get3DAttributes(&position, &minimum, &maximum);
    EXPECT_EQ(position.y, 2.0f);
    // The test sets no distances, so 10 and 15 are the zone's defaults, passed on to the kit.
    EXPECT_EQ(minimum, 10.0f);
    EXPECT_EQ(maximum, 15.0f);
    FMOD_REVERB_PROPERTIES properties{};
    zone.GetFMODReverb()->getProperties(&properties);
    EXPECT_EQ(properties.Environment, 3);

    // A new rate forces a restart on the next wake, and the kit's reverbs do not outlive it. The
    // test does not call Init again, so a valid reverb afterwards comes from the manager going
    // through its registered zones.
    m_Manager->m_SampleRate = 32000;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(zone.GetFMODReverb(), nullptr);
    zone.GetFMODReverb()->getProperties(&properties);
    EXPECT_EQ(properties.Environment, 3);
    // The zone lives on the stack and goes away before the fixture destroys the manager, so it is
    // taken off the manager's list first.
    m_Manager->RemoveReverbZone(&zone);
}

TEST_F(AudioManagerTest, AFailingDeviceFallsBackToTheNullOutput)
{
    // No device output: the kit opens a device only without the headless clock.
    SetAudioHeadlessClock(nullptr, nullptr);
    LogCapture log;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    // The failure is reported once and the start goes on with the no-sound output. That state is
    // not the disabled one: the system and the group tree exist and can be used.
    EXPECT_EQ(log.Count("FMOD failed to initialize the output device, attempting to initialize the null output."), 1u);
    FMOD_OUTPUTTYPE type = FMOD_OUTPUTTYPE_AUTODETECT;
    m_Manager->GetFMODSystem()->getOutput(&type);
    EXPECT_EQ(type, FMOD_OUTPUTTYPE_NOSOUND);
    EXPECT_FALSE(m_Manager->IsAudioDisabled());
    EXPECT_NE(m_Manager->GetChannelGroup_NoFX_UseVolume(), nullptr);
}

TEST(AudioManagerUpdateMode, FixedStepWhenTheObjectOrAnAncestorHasABody)
{
    EnsureAudioClasses();
    GameObject& root = CreateGameObject(core::string("root"), "Transform", nullptr);
    GameObject& child = CreateGameObject(core::string("child"), "Transform", nullptr);
    GameObject& other = CreateGameObject(core::string("other"), "Transform", nullptr);
    // The child gets no body of its own, so its mode can change later only through its parent.
    child.QueryComponent<Transform>()->SetParent(root.QueryComponent<Transform>());
    // Without a body on the object or above it the mode is 2. Once the root has one, both root and
    // child give 1, while the unrelated object stays at 2.
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(&child), 2);
    AddComponent(root, "Rigidbody");
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(&root), 1);
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(&child), 1);
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(&other), 2);
    // A null object is accepted and counts as having no body.
    EXPECT_EQ(AudioManager::GetAutomaticUpdateMode(nullptr), 2);
    DestroyObjectHighLevel(&other);
    DestroyObjectHighLevel(&root);
}

namespace
{
// A plain counter, unlike NotifyAgain, which raises further changes and would make "notified once"
// impossible to check.
int s_Changes = 0;
void CountChange()
{
    ++s_Changes;
}
} // namespace

TEST_F(AudioManagerTest, ADeviceListChangeReselectsTheDriverAndNotifiesOnce)
{
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    FMOD::System* system = m_Manager->GetFMODSystem();
    s_Changes = 0;
    GlobalCallbacks::Get().audioConfigurationChanged.Register(&CountChange);
    LogCapture log;
    // Calls the static callback directly with the arguments the kit would pass, as the no-sound
    // output gives no device change of its own.
    EXPECT_EQ(AudioManager::systemCallback(system, FMOD_SYSTEM_CALLBACKTYPE_DEVICELISTCHANGED, nullptr, nullptr), FMOD_OK);
    // Notified with the next frame, not from the kit's callback.
    EXPECT_EQ(s_Changes, 0);
    m_Manager->Update();
    // The second update finds nothing pending, which is what keeps the count at one.
    m_Manager->Update();
    GlobalCallbacks::Get().audioConfigurationChanged.Unregister(&CountChange);
    EXPECT_EQ(s_Changes, 1);
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    EXPECT_EQ(m_Manager->GetFMODSystem(), system);
}

TEST_F(AudioManagerTest, TheGlobalReverbIsMovedBelowTheMasterGroupsHead)
{
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    FMOD::System* system = m_Manager->GetFMODSystem();
    FMOD::DSP* head = nullptr;
    FMOD::DSP* parent = nullptr;
    FMOD::DSP* target = nullptr;
    ASSERT_EQ(m_Manager->GetChannelGroup_FMODMaster()->getDSPHead(&head), FMOD_OK);
    ASSERT_EQ(head->getOutput(0, &parent, nullptr), FMOD_OK);
    // The target is found in two steps down from the head: its first input, then that unit's first
    // input. The same variable serves for both, so only the second result remains.
    ASSERT_EQ(head->getInput(0, &target, nullptr), FMOD_OK);
    ASSERT_EQ(target->getInput(0, &target, nullptr), FMOD_OK);
    ASSERT_NE(target, nullptr);

    // Two units beside the head: only the one named as the kit's reverb moves.
    FMOD_DSP_DESCRIPTION reverbDesc = {};
    std::strcpy(reverbDesc.name, "SFX Reverb");
    FMOD_DSP_DESCRIPTION otherDesc = {};
    // The second name begins with the first one, so comparing a prefix instead of the whole name
    // would move this unit too.
    std::strcpy(otherDesc.name, "SFX Reverb 2");
    FMOD::DSP* reverb = nullptr;
    FMOD::DSP* other = nullptr;
    ASSERT_EQ(system->createDSP(&reverbDesc, &reverb), FMOD_OK);
    ASSERT_EQ(system->createDSP(&otherDesc, &other), FMOD_OK);
    // Both units become inputs of the head's output, which places them beside the head, so their
    // sound does not pass through it.
    ASSERT_EQ(parent->addInput(reverb, nullptr), FMOD_OK);
    ASSERT_EQ(parent->addInput(other, nullptr), FMOD_OK);

    LogCapture log;
    m_Manager->FixMasterGroupRouting();
    EXPECT_TRUE(log.Text().empty()) << log.Text();
    int outputs = 0;
    reverb->getNumOutputs(&outputs);
    // Exactly one output means that the old connection to the parent was cut and not merely joined
    // by a new one.
    ASSERT_EQ(outputs, 1);
    FMOD::DSP* reverbOutput = nullptr;
    reverb->getOutput(0, &reverbOutput, nullptr);
    EXPECT_EQ(reverbOutput, target);
    FMOD::DSP* otherOutput = nullptr;
    other->getOutput(0, &otherOutput, nullptr);
    EXPECT_EQ(otherOutput, parent);
    int inputs = 0;
    parent->getNumInputs(&inputs);
    // Looks at the same move from the parent's side: the reverb must be gone from its inputs.
    for (int n = 0; n < inputs; ++n)
    {
        FMOD::DSP* input = nullptr;
        parent->getInput(n, &input, nullptr);
        EXPECT_NE(input, reverb);
    }
    // The test created these two units itself, so it releases them before the fixture destroys the
    // manager and its kit.
    reverb->release();
    other->release();
}

namespace
{
// The manager written into a managers file at slot 3's place and loaded the
// way the player loads the global managers.
class AudioManagerLoadTest : public ManagerContextTest
{
protected:
    void SetUp() override
    {
        EnsureAudioClasses();
        ManagerContextTest::SetUp();
        s_Now = 0.0;
        SetAudioHeadlessClock(&TestClock, nullptr);
        m_Folder = MakeTestFolder("audio-managers");
        ASSERT_FALSE(m_Folder.empty());
    }
    void TearDown() override
    {
        // The base fixture cleans up its context first, while the headless clock is still
        // installed, in the same order as the other fixture.
        ManagerContextTest::TearDown();
        SetAudioHeadlessClock(nullptr, nullptr);
    }
    // Takes a plain function pointer, so a lambda passed here cannot capture anything. The edit
    // runs after Reset and therefore has the last word on the stored values.
    AudioManager* WriteAndLoad(void (*edit)(AudioManager&))
    {
        AudioManager* stored = static_cast<AudioManager*>(
            Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        stored->Reset();
        edit(*stored);
        const core::string path((m_Folder + "/globalgamemanagers").c_str());
        {
            SerializedFileWriter writer(true);
            // Object ids in the managers file are the slot number plus one, so slot 3 is written
            // as object 4. With another id the loader would not find the manager at its place.
            writer.AddObject(*stored, kAudioManager + 1);
            EXPECT_TRUE(writer.WriteToFile(path));
        }
        // The written object is destroyed before loading, so what the slot holds afterwards can
        // only come from the file.
        DestroySingleObject(stored);
        // The mask names this one slot. The second path points to a file that was not written, so
        // the load is expected to end with the preload message, while the manager itself has been
        // loaded by then.
        EXPECT_EQ(PlayerLoadGlobalManagers(path, core::string((m_Folder + "/none.assets").c_str()), 1u << kAudioManager),
                  core::string("PreloadData is missing. It should always be there."));
        return GetAudioManagerPtr();
    }
    std::string m_Folder;
};
} // namespace

TEST_F(AudioManagerLoadTest, TheStoredManagerLoadsIntoSlot3AndStartsWithItsSettings)
{
    LogCapture log;
    AudioManager* manager = WriteAndLoad([](AudioManager& m) {
        m.m_Volume = 0.5f;
        m.m_SampleRate = 32000;
        m.m_RealVoiceCount = 300;
    });
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(manager->GetDSPSampleRate(), 32000);
    // The file holds 300. Reading 255 shows that loading also woke the manager and ran the kit's
    // start, which is where the value is clamped.
    EXPECT_EQ(manager->m_RealVoiceCount, 255);
    float volume = 0;
    manager->GetChannelGroup_NoFX_UseVolume()->getVolume(&volume);
    EXPECT_EQ(volume, 0.5f);
    EXPECT_TRUE(log.Text().empty()) << log.Text();
}

TEST_F(AudioManagerLoadTest, AStoredDisabledManagerLoadsWithoutAKit)
{
    AudioManager* manager = WriteAndLoad([](AudioManager& m) { m.m_DisableAudio = true; });
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->IsAudioDisabled());
    EXPECT_EQ(manager->GetFMODSystem(), nullptr);
    EXPECT_EQ(manager->GetSpeakerCount(), 2);
}

namespace
{
// Counts the module calls the player-loop steps make.
class StepCountingAudio : public AudioModule
{
public:
    // The overrides do not call the base class, so a counted step touches neither a manager nor
    // the kit.
    void FixedUpdate() override { ++fixedUpdates; }
    void Update() override { ++updates; }
    void UpdateVideoTextures() override { ++videoUpdates; }
    int fixedUpdates = 0;
    int updates = 0;
    int videoUpdates = 0;
};

bool s_WorldPlaying = true;
// Number of fixed steps the frame may still take. RunFrame sets it and the stepFixedTime service
// counts it down.
int s_FixedStepsDue = 0;

// One frame of the loop with the world playing or not and one fixed step.
void RunFrame(bool worldPlaying)
{
    s_WorldPlaying = worldPlaying;
    s_FixedStepsDue = 1;
    PlayerLoop();
}

class AudioModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAudioClasses();
        PlayerLoopServices services = {};
        services.isWorldPlaying = [] { return s_WorldPlaying; };
        // The decrement happens on the query itself: from 1 the first call answers true and leaves
        // 0, the next answers false and leaves -1. RunFrame sets the value anew, so the negative
        // rest does not carry over.
        services.stepFixedTime = [] { return s_FixedStepsDue-- > 0; };
        SetPlayerLoopServices(services);
        // The module is registered after the services are in place, and cleaned up before they are
        // emptied.
        InitializeModule_Audio();
    }
    void TearDown() override
    {
        CleanupModule_Audio();
        SetPlayerLoopServices(PlayerLoopServices{});
        // Device and rendering flag are globals that a test may have changed, so they return to
        // their neutral state whichever test ran.
        SetPlayerGfxDevice(nullptr);
        SetNeedToPerformRendering(true);
    }
};
} // namespace

TEST_F(AudioModuleTest, WithoutAManagerTheModuleAnswersAsIfAudioWereOff)
{
    // The rest of the test depends on an empty slot; a manager left behind by another fixture
    // would change the answers.
    ASSERT_EQ(GetAudioManagerPtr(), nullptr);
    IAudio* audio = GetIAudio();
    ASSERT_NE(audio, nullptr);
    FMOD_GUID identity{};
    EXPECT_EQ(audio->GetNumDevices(), 0);
    EXPECT_FALSE(audio->SetActiveOutputDriver(&identity));
    EXPECT_TRUE(audio->IsAudioDisabled());
    // This call and the next return nothing to check; the point is that they come back without a
    // manager and with a null filter.
    audio->SetDefaultMicrophoneDriver(&identity);
    audio->DeleteAudioCustomFilter(nullptr);
    // A clip over a download is still made, and stays silent.
    AudioClip* clip = audio->CreateAudioClipFromWWW(nullptr, "clip.ogg", true, false, 0);
    ASSERT_NE(clip, nullptr);
    // Loading fails for want of a kit, but the clip object is complete and has to be destroyed by
    // whoever asked for it.
    EXPECT_FALSE(clip->LoadSound());
    EXPECT_FALSE(clip->GetSoundHandle().IsValid());
    DestroySingleObject(clip);
}

// The format question needs no manager: it is the clip's, on the extension
// as given.
TEST_F(AudioModuleTest, FormatSupportIsTheClipsAnswer)
{
    struct Case
    {
        const char* extension;
        bool supported;
    };
    // Extensions come without a dot and their case does not matter, as "WAV" shows. An empty or
    // null extension counts as unsupported.
    const Case cases[] = {{"ogg", true}, {"WAV", true}, {"xm", true}, {"mp3", false},
                          {"aiff", false}, {"", false}, {nullptr, false}};
    IAudio* audio = GetIAudio();
    for (const Case& c : cases)
        EXPECT_EQ(audio->IsFormatSupportedByPlatform(c.extension), c.supported)
            << (c.extension != nullptr ? c.extension : "null");
}

TEST_F(AudioModuleTest, CleanupUnregistersTheModuleAndEmptiesItsSlots)
{
    ASSERT_NE(GetIAudio(), nullptr);
    ASSERT_NE(gPlayerLoopCallbacks.FixedUpdate.AudioFixedUpdate, nullptr);
    ASSERT_NE(gPlayerLoopCallbacks.PostLateUpdate.UpdateAudio, nullptr);
    ASSERT_NE(gPlayerLoopCallbacks.PostLateUpdate.UpdateVideoTextures, nullptr);
    CleanupModule_Audio();
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.FixedUpdate.AudioFixedUpdate, nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.PostLateUpdate.UpdateAudio, nullptr);
    EXPECT_EQ(gPlayerLoopCallbacks.PostLateUpdate.UpdateVideoTextures, nullptr);
    // The fixture's TearDown cleans the module up once more, so it is registered again here to
    // keep the calls paired.
    InitializeModule_Audio();
    EXPECT_NE(GetIAudio(), nullptr);
}

// The fixed step follows the world's play state, the video step the
// frame's rendering and the device's state; the frame's update always runs.
TEST_F(AudioModuleTest, StepsIdleWhenTheWorldStandsOrNothingRenders)
{
    IAudio* module = GetIAudio();
    StepCountingAudio counting;
    // Replaces the registered module with the counter. The player-loop slots reach the module
    // through this pointer, so the loop calls the counter from now on.
    SetIAudio(&counting);
    RecordingGfxDevice device;
    SetPlayerGfxDevice(&device);

    RunFrame(true);
    EXPECT_EQ(counting.fixedUpdates, 1);
    EXPECT_EQ(counting.updates, 1);
    EXPECT_EQ(counting.videoUpdates, 1);

    // A fixed step is due in this frame as well, but the world stands still, so that count stays
    // at 1 while the other two go on.
    RunFrame(false);
    EXPECT_EQ(counting.fixedUpdates, 1);
    EXPECT_EQ(counting.updates, 2);
    EXPECT_EQ(counting.videoUpdates, 2);

    // From here three frames keep the video step idle for three separate reasons: rendering
    // switched off, a device in an invalid state, and no device. One condition is restored before
    // the next is tried, so each reason stands alone.
    SetNeedToPerformRendering(false);
    RunFrame(true);
    EXPECT_EQ(counting.videoUpdates, 2);
    SetNeedToPerformRendering(true);
    device.SetValidState(false, true);
    RunFrame(true);
    EXPECT_EQ(counting.videoUpdates, 2);
    // Also ends the use of the local device before it goes out of scope.
    SetPlayerGfxDevice(nullptr);
    RunFrame(true);
    EXPECT_EQ(counting.videoUpdates, 2);
    // Five frames were run and five updates counted, so none of the conditions above held back the
    // frame's update.
    EXPECT_EQ(counting.updates, 5);
    // The counter is a local object, and TearDown expects the real module to be registered.
    SetIAudio(module);
}

// With a manager the module reads its clock and devices, and its frame step
// renders the blocks the shell's clock made due.
TEST_F(AudioModuleTest, TheFrameStepDrivesTheManagersClock)
{
    // This fixture supplies a module but no manager, so the test makes one, and takes over the
    // cleaning up at its end.
    AudioManager* manager = static_cast<AudioManager*>(
        Object::Produce(TypeOf<AudioManager>(), TypeOf<AudioManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    manager->Reset();
    SetManagerPtrInContext(kAudioManager, manager);
    s_Now = 0.0;
    SetAudioHeadlessClock(&TestClock, nullptr);
    IAudio* audio = GetIAudio();
    // Wakes the manager through the module's interface, the same route by which the remaining
    // checks read it.
    audio->AudioManagerAwakeFromLoad(kDefaultAwakeFromLoad);
    ASSERT_NE(manager->GetFMODSystem(), nullptr);
    EXPECT_FALSE(audio->IsAudioDisabled());
    EXPECT_EQ(audio->GetNumDevices(), manager->GetNumDevices());
    EXPECT_EQ(audio->GetDSPSampleRate(), 48000u);
    EXPECT_EQ(audio->GetDSPBlockSize(), static_cast<uint32_t>(manager->GetDSPBlockSize()));

    s_Now = 1.0;
    RunFrame(true);
    const uint64_t clock = audio->GetDSPClock();
    EXPECT_EQ(clock, manager->GetDSPClock());
    // One second is 48000 samples, which is no whole number of 1024-sample blocks, so the clock
    // may be off by up to one block either way: between 46976 and 49024.
    EXPECT_GE(clock, 48000u - audio->GetDSPBlockSize());
    EXPECT_LE(clock, 48000u + audio->GetDSPBlockSize());

    audio->SetApplicationPause(true);
    EXPECT_TRUE(manager->GetApplicationPause());
    audio->SetApplicationPause(false);

    DestroySingleObject(manager);
    SetManagerPtrInContext(kAudioManager, nullptr);
    SetAudioHeadlessClock(nullptr, nullptr);
}

// The final mix goes into the output file from the kit's start to the
// manager's clean-up: the rendered frames at the kit's rate and channels,
// read back by scipy. Disabled audio starts no kit and writes no file.
TEST_F(AudioManagerTest, TheOutputFileHoldsEveryRenderedFrame)
{
    const std::string folder = MakeTestFolder("audio-out");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/mix.wav";
    // The path has to be set before the wake, because the file is opened when the kit starts.
    SetAudioOutputFile(path.c_str());
    m_Manager->m_DisableAudio = true;
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    EXPECT_FALSE(std::ifstream(path).good()) << "disabled audio writes no file";
    m_Manager->m_DisableAudio = false;
    // The same manager wakes a second time, now enabled, and this wake starts the kit and with it
    // the file.
    m_Manager->AwakeFromLoad(kDefaultAwakeFromLoad);
    // Clearing the path affects later starts; the file already open goes on receiving frames, as
    // the count checked below proves.
    SetAudioOutputFile(nullptr);
    ASSERT_NE(m_Manager->GetFMODSystem(), nullptr);
    const uint64_t clock = AdvanceTo(0.5);
    ASSERT_GT(clock, 0u);
    // Ends the recording before Python opens the file, so the frame count is read from a finished
    // file and not from one still being written.
    m_Manager->MainThreadCleanup();

    // Prints rate, channels, frames, sample type and peak in one line. The path stands in single
    // quotes, since the whole script is passed in double quotes.
    const std::string script = "import scipy.io.wavfile as w, numpy as n; r, d = w.read('" + path +
                               "'); print(r, d.shape[1], d.shape[0], d.dtype, float(n.abs(d).max()))";
    int status = 0;
    const std::string read = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " -c \"" + script + "\"", &status);
    ASSERT_EQ(status, 0) << read;
    // The frame count must equal the DSP clock exactly, so no block is lost at the start or the
    // end. The peak is 0.0 because no source plays.
    EXPECT_EQ(read, "48000 2 " + std::to_string(clock) + " float32 0.0\n");
}
