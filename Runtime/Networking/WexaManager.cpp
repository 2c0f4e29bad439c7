/*
 * Holds the one process-wide transport manager behind a file-local pointer and ties its life to
 * the engine. Creation installs the player-loop step and the suspend callback, and clean-up undoes
 * both before it destroys the object. Static set-up publishes the library version and registers
 * that clean-up, which does nothing while the pointer is null.
 */
#include "Runtime/Networking/WexaManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

uint32_t g_WexaLibraryVersion = 0;

namespace
{
WexaManager* s_WexaManager = nullptr;

// The transport's frame step; hosts and workers run on their own threads.
void WexaTransportUpdate() {}

struct WexaModuleSetup
{
    WexaModuleSetup() { g_WexaLibraryVersion = kWexaLibraryVersion; }
};
WexaModuleSetup s_WexaModuleSetup;
RegisterRuntimeInitializeAndCleanup s_WexaCleanupRegistration(nullptr, WexaManagerCleanupCallback, 0);
} // namespace

WexaManager* GetWexaManagerPtr()
{
    return s_WexaManager;
}

WexaManager* WexaManager::Create(int mode, int workerCount)
{
    // A second call returns null and not the existing manager, which GetWexaManagerPtr hands out.
    if (s_WexaManager != nullptr)
        return nullptr;
    s_WexaManager = VORLA_NEW(WexaManager, kMemWexa)(mode, workerCount);
    gPlayerLoopCallbacks.PreLateUpdate.WexaTransportUpdate = &WexaTransportUpdate;
    GlobalCallbacks::Get().applicationSuspendStateChanged.Register(&WexaManager::Suspend);
    return s_WexaManager;
}

void WexaManager::Suspend(bool suspending)
{
    if (suspending && s_WexaManager != nullptr && s_WexaManager->IsActive())
        DebugStringToFile("Network layer will still work after application suspends", 0, __FILE__, __LINE__, kLogMessageFlagLog, 0);
}

void WexaManager::Cleanup()
{
    if (s_WexaManager == nullptr)
        return;
    gPlayerLoopCallbacks.PreLateUpdate.WexaTransportUpdate = nullptr;
    SetINetwork(nullptr);
    GlobalCallbacks::Get().applicationSuspendStateChanged.Unregister(&WexaManager::Suspend);
    WexaManager* manager = s_WexaManager;
    // The destructor is private, so this call has to come from a member; the memory then goes back
    // under the label it was allocated with.
    manager->~WexaManager();
    VORLA_FREE(kMemWexa, manager);
    // With the pointer cleared, a repeated clean-up does nothing and Create can succeed again.
    s_WexaManager = nullptr;
}

void WexaManagerCleanupCallback(void*)
{
    WexaManager::Cleanup();
}
