#include "Tests/Runtime/Misc/PlayerFrameTestSupport.h"

#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <algorithm>

std::vector<std::string> g_FrameLog;
bool g_TextFieldFocus = false;
bool g_ResolutionChanged = false;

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
    g_TextFieldFocus = false;
    g_ResolutionChanged = false;
    SetIsBatchmode(false);
    SetNeedToPerformRendering(true);
    SetHasFrameToPresent(false);
    SetIsFirstFrame(true);
    SetPlayerGfxDevice(&m_Device);

    PlayerShellServices services = {};
    services.processInput = [] { Log("processInput"); };
    services.inputEndFrame = [] { Log("inputEndFrame"); };
    services.resetInput = [] { Log("resetInput"); };
    services.resetInputAxes = [] { Log("resetInputAxes"); };
    services.hasTextFieldFocus = [] { return g_TextFieldFocus; };
    services.updateMouseInWindow = [] { Log("updateMouseInWindow"); };
    services.setMouseInsideWindow = [](bool inside) { Log(inside ? "mouseInside 1" : "mouseInside 0"); };
    services.setAllowCursorLock = [](bool allow) { Log(allow ? "allowCursorLock 1" : "allowCursorLock 0"); };
    services.setShowCursor = [](bool show) { Log(show ? "showCursor 1" : "showCursor 0"); };
    services.setCursorLocked = [](bool locked) { Log(locked ? "cursorLocked 1" : "cursorLocked 0"); };
    services.updateResolution = [] { bool changed = g_ResolutionChanged; g_ResolutionChanged = false; return changed; };
    services.setQuitRequested = [] { Log("setQuitRequested"); };
    SetPlayerShellServices(services);

    PlayerEngineHooks hooks = {};
    hooks.sendMouseEvents = [](int argument) { g_FrameLog.push_back("sendMouseEvents " + std::to_string(argument)); };
    hooks.batchModeUpdate = [] { Log("batchModeUpdate"); };
    hooks.renderDisplayCameras = [](int display) { g_FrameLog.push_back("cameras " + std::to_string(display)); };
    hooks.audioSetPause = [](bool paused) { Log(paused ? "audioPause 1" : "audioPause 0"); };
    hooks.directorSetPause = [](bool paused) { Log(paused ? "directorPause 1" : "directorPause 0"); };
    hooks.audioApplicationQuit = [] { Log("audioApplicationQuit"); };
    hooks.stopPreloadManager = [] { Log("stopPreloadManager"); };
    hooks.clearPendingScenes = [] { Log("clearPendingScenes"); };
    hooks.scriptManagerExists = [] { return true; };
    hooks.callLowMemory = [] { Log("callLowMemory"); };
    SetPlayerEngineHooks(hooks);

    InitPlayerLoopCallbacks();
}

void PlayerFrameTest::TearDown()
{
    CleanupPlayerLoopCallbacks();
    SetPlayerEngineHooks(PlayerEngineHooks{});
    SetPlayerShellServices(PlayerShellServices{});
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
