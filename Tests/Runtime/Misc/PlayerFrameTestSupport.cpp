#include "Tests/Runtime/Misc/PlayerFrameTestSupport.h"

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
} // namespace

void TwoDisplays::SetupDisplay(int index)
{
    g_FrameLog.push_back("SetupDisplay " + std::to_string(index));
}

void PlayerFrameTest::SetUp()
{
    // The class initialisation that creates the behaviour managers runs before the steps exist.
    EnsurePlayerObjectClasses();
    g_FrameLog.clear();
    SetIsBatchmode(false);
    SetNeedToPerformRendering(true);
    SetHasFrameToPresent(false);
    SetIsFirstFrame(true);
    SetPlayerGfxDevice(&m_Device);

    InitScreenManager();

    PlayerEngineHooks hooks = {};
    hooks.sendMouseEvents = [](int argument) { g_FrameLog.push_back("sendMouseEvents " + std::to_string(argument)); };
    hooks.batchModeUpdate = [] { Log("batchModeUpdate"); };
    hooks.renderDisplayCameras = [](int display) { g_FrameLog.push_back("cameras " + std::to_string(display)); };
    hooks.audioSetPause = [](bool paused) { Log(paused ? "audioPause 1" : "audioPause 0"); };
    hooks.directorSetPause = [](bool paused) { Log(paused ? "directorPause 1" : "directorPause 0"); };
    hooks.audioApplicationQuit = [] { Log("audioApplicationQuit"); };
    hooks.scriptManagerExists = [] { return true; };
    hooks.callLowMemory = [] { Log("callLowMemory"); };
    SetPlayerEngineHooks(hooks);

    InitPlayerLoopCallbacks();
}

void PlayerFrameTest::TearDown()
{
    CleanupPlayerLoopCallbacks();
    SetPlayerEngineHooks(PlayerEngineHooks{});
    ReleaseScreenManager();
    SetPlayerDisplayManager(nullptr);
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
    return int(std::count(g_FrameLog.begin(), g_FrameLog.end(), std::string(entry)));
}
