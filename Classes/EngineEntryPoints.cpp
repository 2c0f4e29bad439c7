/*
 * Brings the engine up, drives it frame by frame and takes it down on behalf of the app shell.
 * Start-up goes in stages: VorlaInitRuntime, VorlaInitApplicationNoGraphics,
 * VorlaInitApplicationGraphics, then VorlaLoadApplication; a failed stage in the middle two ends
 * the process. From then on VorlaPlayerLoop runs frames and hands over from the splash screen to
 * the first scene. s_EngineRunning gates the frame, focus, memory, pause and input calls, and
 * VorlaCleanup clears it. Splash, motion and gyro work goes through s_Hooks, where a null entry is
 * skipped or given a default answer.
 */
#include "Classes/EngineEntryPoints.h"

#include "Classes/UI/DisplayManager.h"
#include "Classes/VorlaAppController.h"
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"
#include "PlatformDependent/iPhonePlayer/CrashReporter.h"
#include "PlatformDependent/iPhonePlayer/Notifications.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Modules/Audio/AudioModule.h"
#include "Modules/GameCenter/GameCenter.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Modules/JSONSerialize/JSONScriptCommands.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestModule.h"
#include "Runtime/Animation/JorvelAnimation.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/Dynamics/PhysicsModule.h"
#include "Runtime/Graphics/DisplayList.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/PlatformEvents.h"
#include "Runtime/Input/Touch.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Mono/DravikInitialization.h"
#include "Runtime/Scripting/Bindings/ScriptingPlatformHooks.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Runtime/VorlaConnect/VorlaConnectModule.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Analytics/AnalyticsScriptClasses.h"
#include "Scripts/Analytics/AnalyticsTrackerScriptClasses.h"
#include "Scripts/App/AppScriptClasses.h"
#include "Scripts/Audio/AudioScriptClasses.h"
#include "Scripts/BleMeter/BleMeterPlugin.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Networking/NetworkingScriptClasses.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include <cstdio>
#include <cstdlib>

namespace
{
// Set by VorlaWillPause and VorlaWillResume so that the next VorlaPause sends no kPlayerPause
// message, and cleared by that call.
bool s_SuppressPauseMessage = false;
// Becomes true on the first input pass after the splash, or on the very first pass when there is
// none; see VorlaInputProcess.
bool s_SplashScreenFinished = false;
bool s_EngineRunning = false;
// Never reset, so the engine is torn down at most once per process.
bool s_CleanedUp = false;
EngineEntryHooks s_Hooks = {};

const char* s_EmptyArgv[] = { "", nullptr };

// Does not return, so callers go on without a further check of the stage that failed.
void FailStage(const char* reason)
{
    printf_console("   %s\n", reason);
    exit(1);
}

// Without player settings every orientation is allowed.
bool AutoRotationAllowedFromPlayerSettings(int index)
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings == nullptr || settings->GetAutoRotationAllowed(index);
}

// Set only while a first scene loads behind the splash screen. The reference is given up by
// HandOverFromSplashScreen, or by VorlaCleanup if the engine ends sooner.
LoadSceneOperation* m_FirstSceneLoadingOperation = nullptr;

bool GetShouldShowSplashScreen()
{
    return s_Hooks.shouldShowSplashScreen != nullptr && s_Hooks.shouldShowSplashScreen();
}

// No splash, or no hook to ask, counts as finished; otherwise VorlaInputProcess would hold input
// back for good.
bool IsSplashScreenFinished()
{
    return !GetShouldShowSplashScreen() || s_Hooks.isSplashScreenFinished == nullptr || s_Hooks.isSplashScreenFinished();
}

bool IsSplashScreenFadeComplete()
{
    return s_Hooks.isSplashScreenFadeComplete == nullptr || s_Hooks.isSplashScreenFadeComplete();
}

void SetSplashScreenStatePaused(bool paused)
{
    if (s_Hooks.setSplashScreenStatePaused != nullptr)
        s_Hooks.setSplashScreenStatePaused(paused);
}

// The first scene loads while the splash plays its logos; it may activate
// once they are done, and the splash holds at the start of its fade until it has.
void HandOverFromSplashScreen()
{
    // Runs after each frame and acts twice. Once the logos are done, the first pass allows
    // activation, begins the fade and pauses it. Passes in between change nothing, because
    // activation is already allowed. When the operation is done, a later pass releases it and lets
    // the fade run on.
    if (m_FirstSceneLoadingOperation == nullptr || !GetShouldShowSplashScreen() || !IsSplashScreenFadeComplete())
        return;
    LoadSceneOperation* operation = m_FirstSceneLoadingOperation;
    if (operation->IsDone())
    {
        // Cleared along with the release, so neither a later frame nor VorlaCleanup releases it
        // again.
        m_FirstSceneLoadingOperation = nullptr;
        operation->Release();
        SetSplashScreenStatePaused(false);
    }
    else if (!operation->GetAllowSceneActivation())
    {
        operation->SetAllowSceneActivation(true);
        if (s_Hooks.beginSplashScreenFade != nullptr)
            s_Hooks.beginSplashScreenFade();
        SetSplashScreenStatePaused(true);
    }
}
} // namespace

void SetEngineEntryHooks(const EngineEntryHooks& hooks)
{
    s_Hooks = hooks;
}

const EngineEntryHooks& GetEngineEntryHooks()
{
    return s_Hooks;
}

bool VorlaIsEngineRunning()
{
    return s_EngineRunning;
}

namespace
{
// The engine modules the player links, registered after the core module; the
// JSON module is the list's last entry.
void RegisterShellLinkedModules()
{
    RegisterModule_Animation();
    RegisterModule_Physics();
    RegisterModule_ImageConversion();
    UI::RegisterModule_UI();
    RegisterModule_TextRendering();
    RegisterModule_IMGUI();
    RegisterModule_GameCenter();
    RegisterModule_Audio();
    RegisterModule_VorlaWebRequest();
    RegisterModule_VorlaConnect();
    RegisterModule_JSONSerialize();
}
} // namespace

extern "C" {
// Expects argc of at least 1, since argv[0] is skipped: with argc 3, the boot config gets argv[1]
// and argv[2] and a count of 2. The module registration is handed over before RuntimeInitialize
// runs.
void VorlaInitRuntime(int argc, char** argv)
{
    SetStaticallyLinkedModulesRegistration(&RegisterShellLinkedModules);
    const char* const* arguments = argv + 1;
    // The path is the application directory followed by /Data/boot.config. If that cannot be
    // loaded, the command line alone sets up the configuration and start-up goes on.
    if (!BootConfig::InitFromFileFormatted(arguments, argc - 1, "%s/%s/%s", VorlaApplicationDir(), "Data", "boot.config"))
    {
        WarningString("no boot config - using default values");
        BootConfig::Init(arguments, argc - 1);
    }
    SetupArgv(argc, const_cast<const char**>(argv));
    ParseGfxDeviceArgs();
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
}

namespace
{
// The record comes untyped, so the caller must pass a local notification here and a remote one to
// DestroyRemoteNotification; each is deleted as the type it is cast to.
void DestroyLocalNotification(void* record)
{
    auto* notification = static_cast<iPhoneLocalNotification*>(record);
    VORLA_DELETE(notification, kMemDefault);
}

void DestroyRemoteNotification(void* record)
{
    auto* notification = static_cast<iPhoneRemoteNotification*>(record);
    VORLA_DELETE(notification, kMemDefault);
}

// The script layer's unhandled-exception report and notification handles
// reach the shell's crash report and records.
void InstallScriptingPlatformServices()
{
    // Starts from the current hooks and replaces four of them, so the rest stay in place.
    ScriptingPlatformHooks hooks = GetScriptingPlatformHooks();
    hooks.storeCrashReportManagedExceptionDetails = &StoreCrashReportManagedExceptionDetails;
    hooks.crashedCheckBelowForHintsWhy = &CrashedCheckBelowForHintsWhy;
    hooks.destroyLocalNotification = &DestroyLocalNotification;
    hooks.destroyRemoteNotification = &DestroyRemoteNotification;
    SetScriptingPlatformHooks(hooks);
}

// The crash report's facts from the graphics record, the build, the connect
// settings and the connect client. The reporter copies each text before the
// next question, so one buffer per question will do.
const char* KeepText(core::string& buffer, const core::string& text)
{
    // The returned pointer lasts until the same buffer is filled again, that is, until the same
    // question is next asked.
    buffer = text;
    return buffer.c_str();
}

const char* CrashReportRendererString()
{
    static core::string s_Text;
    return KeepText(s_Text, VorlaEngine::PlatformWrapper::GetGraphicsRendererString());
}

const char* CrashReportBuildGUID()
{
    static core::string s_Text;
    return KeepText(s_Text, VorlaEngine::PlatformWrapper::GetApplicationBuildGUID());
}

const char* CrashReportCloudUserId()
{
    static core::string s_Text;
    return KeepText(s_Text, VorlaEngine::PlatformWrapper::GetCloudUserId());
}

// Null without the client: the record then holds no device identifier (the
// reporter asks the shell only when no source is installed at all).
const char* CrashReportDeviceUniqueIdentifier()
{
    static core::string s_Text;
    VorlaEngine::Connect::VorlaConnectClient* client = VorlaEngine::Connect::GetVorlaConnectClient();
    return client != nullptr ? KeepText(s_Text, client->GetDeviceUniqueIdentifier()) : nullptr;
}

void InstallCrashReportSources()
{
    CrashReportSources sources;
    sources.getGraphicsRendererString = &CrashReportRendererString;
    sources.getApplicationBuildGUID = &CrashReportBuildGUID;
    sources.getCloudUserId = &CrashReportCloudUserId;
    sources.getDeviceUniqueIdentifier = &CrashReportDeviceUniqueIdentifier;
    SetCrashReportSources(sources);
}
} // namespace

// Paths build on one another: a bundle at Example.app gives Example.app/Data and then
// Example.app/Data/Managed. The scripting runtime comes up first, the script classes are
// registered next, and the engine is initialised after both.
void VorlaInitApplicationNoGraphics(const char* bundlePath)
{
    const core::string bundle(bundlePath);
    const core::string dataPath = AppendPathName(bundle, core::string("Data"));
    const core::string managedPath = AppendPathName(dataPath, core::string("Managed"));
    if (!InitializeDravikFromMain(managedPath.c_str(), managedPath.c_str(), 1, s_EmptyArgv))
        FailStage("DRAVIK intialization failed");
    InstallScriptingPlatformServices();
    InstallCrashReportSources();
    RegisterEngineScriptClasses();
    RegisterAudioScriptClasses();
    RegisterNetworkingScriptClasses();
    RegisterAnalyticsScriptClasses();
    RegisterAnalyticsTrackerScriptClasses();
    RegisterUIScriptClasses();
    RegisterRichTextScriptClasses();
    BleMeter::RegisterBleMeterScriptClasses();
    RegisterAppScriptClasses();
    RegisterAnalyticsPackageScriptClasses();

    VorlaMountAssetCatalogFileSystem();

    // Raised before the engine is initialised, so entry points called during that stage are
    // already let through.
    s_EngineRunning = true;
    if (!PlayerInitEngineNoGraphics(dataPath, bundle))
        FailStage("engine intialization failed");

    ScreenManager& screen = GetScreenManager();
    screen.EnableOrientationsFromPlayerSettings(&AutoRotationAllowedFromPlayerSettings);
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    // Without settings the value 0 is requested as a concrete orientation; 4 alone selects
    // auto-rotation.
    const int defaultOrientation = settings != nullptr ? settings->defaultScreenOrientation : 0;
    if (defaultOrientation == 4)
        screen.RequestOrientation(kAutoRotation);
    else
        screen.RequestConcreteOrientationFromPlayerSettings(defaultOrientation);
}

// The graphics device is made before anything that draws on it. The splash begins last, after
// graphics and input are up.
void VorlaInitApplicationGraphics()
{
    if (InitializeGfxDevice() == nullptr)
        FailStage("gfx device intialization failed");
    GetScreenManager().GetBlitTexture();
    if (!PlayerInitEngineGraphics(false))
        FailStage("gfx intialization failed");
    if (s_Hooks.coreMotionStart != nullptr)
        s_Hooks.coreMotionStart();
    InputInit();
    if (GetShouldShowSplashScreen() && s_Hooks.beginSplashScreen != nullptr)
        s_Hooks.beginSplashScreen();
}

void VorlaLoadApplication()
{
    // Done before the first scene is asked for, on both paths below.
    VorlaUpdateScriptingDisplayListFromCache();
    if (GetShouldShowSplashScreen())
    {
        // Activation is held back here and allowed by HandOverFromSplashScreen, so the scene can
        // load while the logos are still showing.
        m_FirstSceneLoadingOperation = PlayerLoadFirstScene(true);
        if (m_FirstSceneLoadingOperation != nullptr)
            m_FirstSceneLoadingOperation->SetAllowSceneActivation(false);
    }
    else
        PlayerLoadFirstScene(false);
    if (IsGfxDevice())
        GetPlayerGfxDevice().BeginFrameStats();
}

void VorlaPlayerLoop()
{
    VorlaPlayerLoopImpl(false);
}

// In batch mode the frame runs without rendering. The splash hand-over follows the frame, and quit
// requests are looked at last, so the frame in which a quit is asked for still completes.
void VorlaPlayerLoopImpl(bool batchMode)
{
    if (!s_EngineRunning)
        return;
    SetIsBatchmode(batchMode);
    SetNeedToPerformRendering(!batchMode);
    PlayerLoop();
    HandOverFromSplashScreen();

    const InputManager* input = GetInputManagerPtr();
    if (input == nullptr)
        return;
    // Asked first, so it wins when both requests are set: the engine is cleaned up and the app is
    // told to quit. With ShouldQuit alone, only the display link is destroyed after the cleanup.
    if (input->ShouldQuitAndExit())
    {
        VorlaCleanup();
        VorlaRequestQuit();
    }
    else if (input->ShouldQuit())
    {
        VorlaCleanup();
        VorlaDestroyDisplayLink();
    }
}

void VorlaSetPlayerFocus(int focus)
{
    if (s_EngineRunning)
        SetPlayerFocus(focus != 0);
}

void VorlaLowMemory()
{
    if (s_EngineRunning)
        NotifyPlayerLowMemory();
}

// Sends the message before changing the state, so receivers still see the old pause state. A call
// made while the engine is not running leaves the suppress flag as it was. Preferences are synced
// on pause and on resume alike.
void VorlaPause(int paused)
{
    PrintWarningIfNotMainThread();
    if (!s_EngineRunning)
        return;
    if (!s_SuppressPauseMessage)
    {
        MessageData data;
        data.SetData(paused == 1, TypeOf<bool>());
        SendMessageToEveryone(kPlayerPause, data);
    }
    s_SuppressPauseMessage = false;
    SetPlayerPause(paused != 0 ? kPlayerPaused : kPlayerRunning, true);
    PlayerPrefs::Sync();
}

// Anything but kPlayerPaused reads as 0, while VorlaInputProcess asks for kPlayerRunning exactly.
int VorlaIsPaused()
{
    return GetPlayerPause() == kPlayerPaused ? 1 : 0;
}

// Schedules the pause for the event delivery instead of pausing here. Nothing is scheduled when
// the player is already paused or a resume is still waiting, so the two requests do not cross.
void VorlaWillPause()
{
    PrintWarningIfNotMainThread();
    if (VorlaIsPaused() || iphone::IsResumeScheduled())
        return;
    s_SuppressPauseMessage = true;
    iphone::ShouldFireWillPause();
}

// The mirror of VorlaWillPause: it needs a paused player and no pause waiting.
void VorlaWillResume()
{
    PrintWarningIfNotMainThread();
    if (!VorlaIsPaused() || iphone::IsPauseScheduled())
        return;
    s_SuppressPauseMessage = true;
    iphone::ShouldFireWillResume();
}

// Input is read only while the player is running and the splash is over.
void VorlaInputProcess()
{
    if (!s_EngineRunning || GetPlayerPause() != kPlayerRunning || !IsSplashScreenFinished())
        return;
    if (!s_SplashScreenFinished)
    {
        // Input was already initialised in VorlaInitApplicationGraphics; it is initialised once
        // more on the first pass that gets this far, then never again from here.
        InputInit();
        s_SplashScreenFinished = true;
    }
    // Gyro data is refreshed before InputProcess, so this pass can use the new values.
    if (s_Hooks.updateGyroData != nullptr)
        s_Hooks.updateGyroData();
    InputProcess();
}

void VorlaSetLogEntryHandler(bool (*handler)(LogType type, const char* format, va_list args))
{
    SetLogEntryHandler(handler);
}

// The order follows what depends on what: the pending scene operation is released before the
// player goes, the render surfaces before the graphics device, and the runtime comes last. Later
// calls return at once.
void VorlaCleanup()
{
    if (s_CleanedUp)
        return;
    s_CleanedUp = true;
    VorlaUnmountAssetCatalogFileSystem();
    if (m_FirstSceneLoadingOperation != nullptr)
    {
        m_FirstSceneLoadingOperation->Release();
        m_FirstSceneLoadingOperation = nullptr;
    }
    PlayerCleanup(true);
    // Lowered only after PlayerCleanup, so entry points called while the player shuts down still
    // get through.
    s_EngineRunning = false;
    // The delegate must not drive an engine that is gone.
    _vorlaAppReady = false;
    VorlaDestroyVorlaRenderSurfaces();
    DestroyGfxDevice();
    RuntimeCleanup();
}

// Only warns: VorlaPause, VorlaWillPause and VorlaWillResume carry on whichever thread they were
// called from.
void PrintWarningIfNotMainThread()
{
    if (!Thread::CurrentThreadIsMainThread())
        printf("Warning: Calling VorlaPause functions should be done on the main thread!");
}
}
