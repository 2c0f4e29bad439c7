#pragma once
// Start-up stages run in a death test's child process.

#include "Runtime/Core/RuntimeInitialize.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/Player.h"

#include <cstdio>
#include <cstdlib>
#include <string>

// Stage one on the data folder, its console lines on stderr where the death
// test sees them; the child ends with 0 when the stage succeeds, else 1.
[[noreturn]] inline void InitStageOneAndExit(const std::string& dataFolder)
{
    SetConsoleFile(stderr);
    InstallFileSystemRuntimeHooks();
    RuntimeInitialize();
    const bool ok = PlayerInitEngineNoGraphics(core::string(dataFolder.c_str()), core::string("/app"));
    std::exit(ok ? 0 : 1);
}
