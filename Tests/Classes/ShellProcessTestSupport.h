#pragma once
// What the process entry does before the application starts, on the
// application folder the build made, for tests that run the whole player.

#include "Classes/EngineEntryPoints.h"
#include "Classes/ProcessEntry.h"
#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Platform/UIKit/SystemMethods.h"
#include "Platform/UIKit/UIApplication.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include <cstdint>
#include <string>

namespace shellprocesstest
{
// The parent of the built data folder.
inline std::string BuiltBundle()
{
    const std::string data = VORLA_BUILT_PLAYER_DATA;
    return data.substr(0, data.rfind('/'));
}

#ifdef VORLA_PRODUCT_PLAYER_DATA
// The product folder: the player beside its data.
inline std::string ProductBundle()
{
    const std::string data = VORLA_PRODUCT_PLAYER_DATA;
    return data.substr(0, data.rfind('/'));
}
#endif

// Start time, folders, system info and the runtime's start-up, on the
// built folder or another one the build made. A clock the test installed
// before stays the engine's: the shell's system info installs the device's
// real clock, and the headless entry puts its frame clock back the same way.
inline void StartRuntimeOnBuiltBundle(const std::string& bundle = BuiltBundle())
{
    VorlaInitStartupTime();
    SetShellApplicationDir(bundle.c_str());
    VorlaSetApplicationDir(bundle.c_str());
    double (*const testClock)() = GetTimeSinceStartupFunction();
    InstallShellSystemInfo();
    if (testClock != nullptr)
        SetTimeSinceStartupFunction(testClock);
    // The system the entry's preparation reads: its version flags and methods.
    VorlaSetSystemVersionFlags(VorlaSystemVersion());
    uikit::SetSystemVersion(VorlaSystemVersion());
    VorlaFillMissingSystemMethods();
    static char program[] = "vorla-player";
    static char* argv[] = { program, nullptr };
    VorlaInitRuntime(1, argv);
}

// The module registration and the shell's installers, as the entry runs them.
inline void InstallShell()
{
    RegisterMonoModules();
    VorlaInstallShellPieces();
}

inline void PrepareProcess(const std::string& bundle = BuiltBundle())
{
    StartRuntimeOnBuiltBundle(bundle);
    InstallShell();
}
// Launches the application with the frame limit and runs it: the run's exit
// status, -1 when the launch fails.
inline int RunApplication(uikit::UIApplicationDelegate& delegate, int64_t frames)
{
    uikit::UIApplicationOptions options;
    options.frameLimit = frames;
    uikit::UIApplication& app = uikit::UIApplication::Shared();
    return app.Launch(delegate, options) ? app.Run() : -1;
}
} // namespace shellprocesstest
