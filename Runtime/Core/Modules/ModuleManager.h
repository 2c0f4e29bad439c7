#pragma once
// Registry of the statically linked engine modules: each module's
// RegisterModule_<Name> function puts its initialisation, clean-up and
// internal-call registration here. Main thread.

#include "Runtime/Core/Callbacks/CallbackArray.h"

class ModuleManager
{
public:
    // Created on first use.
    static ModuleManager* Get();

    // Once per run: registers the modules, runs the ordered initialisations they
    // added, then the module-loaded callbacks.
    void Load();
    bool IsLoaded() const { return m_Loaded; }

    // Invoked by the engine start-up after Load.
    CallbackArray& GetInitializeModuleCallbacks() { return m_InitializeModule; }
    // Filled but not invoked: internal calls are registered directly.
    CallbackArray& GetRegisterInternalCallsCallbacks() { return m_RegisterInternalCalls; }
    // Invoked by the engine clean-up.
    CallbackArray& GetCleanupModuleCallbacks() { return m_CleanupModule; }
    CallbackArray1<ModuleManager&>& GetModuleLoadedCallbacks() { return m_ModuleLoaded; }

private:
    CallbackArray m_InitializeModule;
    CallbackArray m_RegisterInternalCalls;
    CallbackArray m_CleanupModule;
    CallbackArray1<ModuleManager&> m_ModuleLoaded;
    bool m_Loaded = false;
};

// Calls every module's registration function in a fixed order: the core
// module's, then the modules of higher libraries through the hook below.
void RegisterStaticallyLinkedModulesGranular();
// Higher libraries (linked by the executable) install the function that calls
// their RegisterModule_ functions; none by default.
void SetStaticallyLinkedModulesRegistration(void (*registerModules)());

void RegisterModule_Core();
void RegisterModuleICalls_Core();
void InitializeModule_Core();
void CleanupModule_Core();
