/*
 * Connects web requests to the engine's module system and player loop. Registration hands three
 * hooks to the module manager; the initialise hook then readies the request manager, installs the
 * factory and fills the EarlyUpdate slot. The clean-up hook undoes these steps in reverse order.
 */
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestModule.h"

#include "Modules/VorlaWebRequest/Public/DownloadHandler/DownloadHandlerBuffer.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequest.h"
#include "Modules/VorlaWebRequest/Public/VorlaWebRequestManager.h"
#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"

namespace
{
webcontract::VorlaWebRequest* CreateRequest()
{
    return VorlaWebRequest::Create();
}

webcontract::DownloadHandler* CreateDownloadHandlerBuffer(ScriptingObjectPtr handler)
{
    return DownloadHandlerBuffer::Create(handler);
}

void EarlyUpdateVorlaWebRequestUpdate()
{
    GetVorlaWebRequestManager().InvokeScriptHandlers();
}

// Installs the manager's frame step in its EarlyUpdate slot.
struct EarlyUpdateVorlaWebRequestUpdateRegistrator
{
    static void Register() { gPlayerLoopCallbacks.EarlyUpdate.VorlaWebRequestUpdate = &EarlyUpdateVorlaWebRequestUpdate; }
    static void Unregister()
    {
        // Clears the slot only while it still holds this function, so a callback put there by
        // other code survives.
        if (gPlayerLoopCallbacks.EarlyUpdate.VorlaWebRequestUpdate == &EarlyUpdateVorlaWebRequestUpdate)
            gPlayerLoopCallbacks.EarlyUpdate.VorlaWebRequestUpdate = nullptr;
    }
};
} // namespace

void RegisterModule_VorlaWebRequest()
{
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_VorlaWebRequest);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_VorlaWebRequest);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_VorlaWebRequest);
}

void RegisterModuleICalls_VorlaWebRequest()
{
}

void InitializeModule_VorlaWebRequest()
{
    // Must precede the factory: a request created while the manager is uninitialised is logged and
    // left unregistered.
    GetVorlaWebRequestManager().Initialize();
    SetWebRequestFactory(WebRequestFactory{&CreateRequest, &CreateDownloadHandlerBuffer});
    EarlyUpdateVorlaWebRequestUpdateRegistrator::Register();
}

void CleanupModule_VorlaWebRequest()
{
    EarlyUpdateVorlaWebRequestUpdateRegistrator::Unregister();
    // Takes both creation functions out of use before Cleanup, so that no new requests come
    // through them while the running ones are being aborted.
    SetWebRequestFactory(WebRequestFactory{});
    GetVorlaWebRequestManager().Cleanup();
}
