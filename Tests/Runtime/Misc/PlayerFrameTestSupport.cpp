/*
 * Prepares the player loop to run without a real engine behind it and turns what the loop calls
 * into text. SetUp resets the global flags, installs the recording device, the screen manager, the
 * engine hooks and the audio module, and registers the loop's steps last; TearDown takes these
 * down again. Hooks, audio calls and display set-ups append to the one global log, so tests can
 * compare order across them. Device calls are kept apart, in the device's own record.
 */
#include "Tests/Runtime/Misc/PlayerFrameTestSupport.h"

#include "Runtime/Core/Modules/IAudio.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <algorithm>

std::vector<std::string> g_FrameLog;

namespace
{
void Log(const char* entry) { g_FrameLog.push_back(entry); }

// The audio module's pause and quit calls, into the frame log.
class LoggingAudio : public IAudio
{
public:
    // The queries return zero or null and leave no entry, so the frame log holds just the two
    // calls below that tests look for.
    uint64_t GetDSPClock() override { return 0; }
    uint32_t GetDSPSampleRate() override { return 0; }
    uint32_t GetDSPBlockSize() override { return 0; }
    FMOD::DSP* GetOrCreateDSPFromCustomFilter(AudioCustomFilter*) override { return nullptr; }
    AudioCustomFilter* CreateAudioCustomFilter(MonoBehaviour*) override { return nullptr; }
    void DeleteAudioCustomFilter(AudioCustomFilter*) override {}
    FMOD::DSP* GetDSPFromAudioCustomFilter(AudioCustomFilter*) override { return nullptr; }
    void SetBypassOnDSP(FMOD::DSP*, bool) override {}
    void SetApplicationPause(bool paused) override { Log(paused ? "audioPause 1" : "audioPause 0"); }
    // The stop call is logged as "audioApplicationQuit", the entry to search for when a test
    // checks quitting.
    void StopVideoTextures() override { Log("audioApplicationQuit"); }
};
LoggingAudio s_LoggingAudio;
} // namespace

void TwoDisplays::SetupDisplay(int index)
{
    g_FrameLog.push_back("SetupDisplay " + std::to_string(index));
}

void PlayerFrameTest::SetUp()
{
    // The class initialisation that creates the behaviour managers runs before the steps exist.
    EnsurePlayerObjectClasses();
    // The log and the flags below are global and outlive a test, so they are put into a known
    // state before anything can write to them.
    g_FrameLog.clear();
    SetIsBatchmode(false);
    SetNeedToPerformRendering(true);
    SetHasFrameToPresent(false);
    SetIsFirstFrame(true);
    SetPlayerGfxDevice(&m_Device);

    InitScreenManager();

    // Hooks not assigned here stay null. A test that needs another one copies the current set,
    // adds to it and installs it again.
    PlayerEngineHooks hooks = {};
    hooks.sendMouseEvents = [](int argument) { g_FrameLog.push_back("sendMouseEvents " + std::to_string(argument)); };
    hooks.batchModeUpdate = [] { Log("batchModeUpdate"); };
    hooks.renderDisplayCameras = [](int display) { g_FrameLog.push_back("cameras " + std::to_string(display)); };
    hooks.directorSetPause = [](bool paused) { Log(paused ? "directorPause 1" : "directorPause 0"); };
    hooks.scriptManagerExists = [] { return true; };
    hooks.callLowMemory = [] { Log("callLowMemory"); };
    SetPlayerEngineHooks(hooks);
    SetIAudio(&s_LoggingAudio);

    InitPlayerLoopCallbacks();
}

void PlayerFrameTest::TearDown()
{
    CleanupPlayerLoopCallbacks();
    SetPlayerEngineHooks(PlayerEngineHooks{});
    SetIAudio(nullptr);
    ReleaseScreenManager();
    SetPlayerDisplayManager(nullptr);
    // The device is a member of the fixture and is destroyed with it, so the global pointer must
    // be cleared before the test object goes.
    SetPlayerGfxDevice(nullptr);
    SetIsBatchmode(false);
    SetHasFrameToPresent(false);
    SetIsFirstFrame(true);
}

std::vector<std::string> PlayerFrameTest::DeviceRecord(const char* prefix) const
{
    std::vector<std::string> record;
    for (const core::string& entry : m_Device.RecordOf(prefix))
        record.push_back(entry.c_str());
    return record;
}

int PlayerFrameTest::CountOf(const char* entry) const
{
    // Entries are compared whole: counting "cameras" does not find "cameras 0", so the argument
    // has to be part of the text.
    return int(std::count(g_FrameLog.begin(), g_FrameLog.end(), std::string(entry)));
}
