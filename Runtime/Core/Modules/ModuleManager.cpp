/*
 * Brings the engine's modules up once: Load registers the statically linked modules, runs the
 * runtime initialisers, then invokes the module-loaded callbacks. Modules above the core join
 * through a function pointer, so this file needs no reference to them.
 */
#include "Runtime/Core/Modules/ModuleManager.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<ModuleManager> gModuleManager("ModuleManager", nullptr, kMemManager, 16, kRuntimeStaticCreateOnFirstAccess, 0);
void (*gRegisterHigherModules)();
}

ModuleManager* ModuleManager::Get()
{
    return gModuleManager.EnsureInitialized();
}

void ModuleManager::Load()
{
    if (m_Loaded)
        return;
    RegisterStaticallyLinkedModulesGranular();
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    m_ModuleLoaded.Invoke(*this);
    m_Loaded = true;
}

// Must run before the first Load, since later Load calls return before the pointer is read.
void SetStaticallyLinkedModulesRegistration(void (*registerModules)())
{
    gRegisterHigherModules = registerModules;
}

void RegisterStaticallyLinkedModulesGranular()
{
    // Core goes first, so its callbacks are registered ahead of those of higher modules.
    RegisterModule_Core();
    if (gRegisterHigherModules != nullptr)
        gRegisterHigherModules();
}

void RegisterModule_Core()
{
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_Core);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_Core);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_Core);
}

void RegisterModuleICalls_Core()
{
}

void InitializeModule_Core()
{
}

void CleanupModule_Core()
{
}
