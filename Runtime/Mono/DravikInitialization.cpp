/*
 * Starts the managed runtime and hooks it into the engine, and takes both down again. Starting
 * registers the internal calls, runs the runtime, installs the engine-side hooks and leaves
 * CleanupDravik with the player, which calls it at its own clean-up. CleanupDravik removes hooks
 * while the runtime is still up and stops it near the end.
 */
#include "Runtime/Mono/DravikInitialization.h"

#include "Runtime/Logging/LogPreprocessor.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Mono/ScriptingRuntimeHooks.h"
#include "Runtime/Scripting/Bindings/EngineCallbacks.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingLiveness.h"
#include "Runtime/Scripting/ScriptingObjectHooks.h"
#include "Runtime/Scripting/ScriptingPlayerHooks.h"
#include "Runtime/Scripting/ScriptingProfiler.h"
#include "Runtime/Scripting/WebScriptingBridge.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

bool InitializeDravikFromMain(const char* configFolder, const char* dataFolder, int argc, const char* const* argv)
{
    RegisterAllInternalCalls();
    // A call site linked in with a type other than its registration's is
    // reported here, before any script runs, not only once it is called.
    CheckInternalCallSites();
    scripting_runtime_start(configFolder, dataFolder, argc, argv);
    profiling::ScriptingProfiler::Initialize();
    InstallScriptingObjectHooks();
    InstallScriptingLivenessHooks();
    InstallScriptingPlayerHooks();
    InstallWebScriptingBridge();
    InstallScriptingRuntimeHooks();
    InstallScriptingEngineCallbacks();
    // The player's clean-up ends the runtime it started from here.
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // The startup hooks are read, changed in one field and written back, so the other fields keep
    // what was set before.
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
    RemoveScriptingRuntimeHooks();
    RemoveScriptingEngineCallbacks();
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // The field is cleared if it still names this function; a clean-up that was set since then
    // stays in place.
    if (startup.cleanupManagedRuntime == &CleanupDravik)
    {
        startup.cleanupManagedRuntime = nullptr;
        SetPlayerStartupHooks(startup);
    }
    scripting_runtime_stop();
    profiling::ScriptingProfiler::Shutdown();
}
