#include "Runtime/Mono/DravikInitialization.h"

#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingLiveness.h"
#include "Runtime/Scripting/ScriptingObjectHooks.h"
#include "Runtime/Scripting/ScriptingPlayerHooks.h"
#include "Runtime/Scripting/ScriptingProfiler.h"
#include "Runtime/Scripting/WebScriptingBridge.h"
#include "Runtime/ScriptingBackend/ScriptingBackendDravik.h"

bool InitializeDravikFromMain(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    RegisterAllInternalCalls();
    dravik_runtime_unhandled_exception_policy_set(0);
    dravik_set_commandline_arguments(argc, argv, dataFolder);
    dravik_set_dirs(dataFolder, configFolder);
    DravikDomain* domain = dravik_jit_init("DRAVIK Root Domain");
    dravik_domain_set_config(domain, dataFolder, "unused_application_configuration");
    profiling::ScriptingProfiler::Initialize();
    InstallScriptingObjectHooks();
    InstallScriptingLivenessHooks();
    InstallScriptingPlayerHooks();
    InstallWebScriptingBridge();
    // The player's clean-up ends the runtime it started from here.
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    startup.cleanupManagedRuntime = &CleanupDravik;
    SetPlayerStartupHooks(startup);
    return true;
}

void CleanupDravik()
{
    RegisterLogPreprocessor(nullptr);
    RemoveScriptingLivenessHooks();
    RemoveScriptingPlayerHooks();
    RemoveWebScriptingBridge();
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    if (startup.cleanupManagedRuntime == &CleanupDravik)
    {
        startup.cleanupManagedRuntime = nullptr;
        SetPlayerStartupHooks(startup);
    }
    dravik_jit_cleanup(dravik_get_root_domain());
    profiling::ScriptingProfiler::Shutdown();
}
