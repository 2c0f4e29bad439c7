// Process entry of the player. Grows into the full shell; for now it reads the
// boot configuration and the command line, runs the runtime start-up and
// clean-up and installs the shell's services the player reaches through its
// interfaces.
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BootConfig.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

int main(int argc, char** argv)
{
    const char* const* arguments = argv + 1;
    if (!BootConfig::InitFromFileFormatted(arguments, argc - 1, "%s/%s/%s", ShellApplicationDir().c_str(), "Data", "boot.config"))
    {
        WarningString("no boot config - using default values");
        BootConfig::Init(arguments, argc - 1);
    }
    SetupArgv(argc, const_cast<const char**>(argv));
    if (!RuntimeInitialize())
        return 1;
    InstallPlayerPrefs();
    RuntimeCleanup();
    return 0;
}
