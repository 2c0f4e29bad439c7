// Process entry of the player. Grows into the full shell; for now it hands
// over the command line, runs the runtime start-up and clean-up and installs
// the shell's services the player reaches through its interfaces.
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"
#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/Utilities/Argv.h"

int main(int argc, char** argv)
{
    SetupArgv(argc, const_cast<const char**>(argv));
    if (!RuntimeInitialize())
        return 1;
    InstallPlayerPrefs();
    RuntimeCleanup();
    return 0;
}
