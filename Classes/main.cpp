// Process entry of the player. Grows into the full shell; for now it reads the
// boot configuration and the command line, runs the runtime start-up, the
// engine stages and the frames (a fixed number with --frames N), then the
// clean-up, and installs the shell's services the player reaches through its
// interfaces.
#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"
#include "PlatformDependent/iPhonePlayer/CrashReporter.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerPause.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
void FailStartup(const char* reason)
{
    printf_console("   %s\n", reason);
    exit(1);
}

// The value after the shell's own option, or null.
const char* OptionValue(int argc, char** argv, const char* option)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], option) == 0)
            return argv[i + 1];
    }
    return nullptr;
}

// -1 runs until the player is asked to quit.
long FrameLimit(int argc, char** argv)
{
    const char* frames = OptionValue(argc, argv, "--frames");
    return frames != nullptr ? std::strtol(frames, nullptr, 10) : -1;
}
} // namespace

int main(int argc, char** argv)
{
    InitCrashHandling();
    if (const char* bundle = OptionValue(argc, argv, "--bundle"))
    {
        // The engine's file system takes absolute paths only.
        char resolved[PATH_MAX];
        const char* folder = realpath(bundle, resolved) != nullptr ? resolved : bundle;
        SetShellApplicationDir(folder);
        VorlaSetApplicationDir(folder);
    }
    GetShellSystemInfoProvider().SetFolderOptions(OptionValue(argc, argv, "--persistent"),
        OptionValue(argc, argv, "--library"), OptionValue(argc, argv, "--caches"));
    InstallShellSystemInfo();
    const char* const* arguments = argv + 1;
    if (!BootConfig::InitFromFileFormatted(arguments, argc - 1, "%s/%s/%s", ShellApplicationDir().c_str(), "Data", "boot.config"))
    {
        WarningString("no boot config - using default values");
        BootConfig::Init(arguments, argc - 1);
    }
    SetupArgv(argc, const_cast<const char**>(argv));
    if (!RuntimeInitialize())
        return 1;
    RegisterMonoModules();
    RegisterFeatures();
    InstallPlayerPrefs();
    VorlaMountAssetCatalogFileSystem();

    const core::string applicationFolder = ShellApplicationDir();
    const core::string dataFolder = AppendPathName(applicationFolder, core::string("Data"));
    if (!PlayerInitEngineNoGraphics(dataFolder, applicationFolder))
        FailStartup("engine intialization failed");
    if (!CreatePlayerGfxDevice(kPlayerGfxRendererRecording))
        FailStartup("gfx device intialization failed");
    if (!PlayerInitEngineGraphics(false))
        FailStartup("gfx intialization failed");
    PlayerLoadFirstScene(false);

    const long frames = FrameLimit(argc, argv);
    for (long frame = 0; frames < 0 || frame < frames; ++frame)
    {
        SetNeedToPerformRendering(!IsBatchmode());
        PlayerLoop();
        if (GetInputManager().ShouldQuit())
            break;
    }

    // Resign, background, terminate.
    SetPlayerPause(kPlayerPausing);
    SetPlayerFocus(false);
    SetPlayerPause(kPlayerPaused);
    VorlaUnmountAssetCatalogFileSystem();
    PlayerCleanup(true);
    DestroyPlayerGfxDevice();
    RuntimeCleanup();
    return 0;
}
