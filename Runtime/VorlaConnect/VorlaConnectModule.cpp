/*
 * Ties the connect module's start and end to the module manager by registering hooks that create
 * and destroy the session service and the connect client.
 */
#include "Runtime/VorlaConnect/VorlaConnectModule.h"

#include "Runtime/Core/Modules/ModuleManager.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Runtime/VorlaConnect/VorlaConnectService.h"

void RegisterModule_VorlaConnect()
{
    ModuleManager* manager = ModuleManager::Get();
    manager->GetRegisterInternalCallsCallbacks().Register(&RegisterModuleICalls_VorlaConnect);
    manager->GetInitializeModuleCallbacks().Register(&InitializeModule_VorlaConnect);
    manager->GetCleanupModuleCallbacks().Register(&CleanupModule_VorlaConnect);
}

void RegisterModuleICalls_VorlaConnect()
{
}

void InitializeModule_VorlaConnect()
{
    VorlaEngine::Connect::VorlaConnectService::StaticInitialize();
    VorlaEngine::Connect::VorlaConnectClient::StaticInitialize();
}

void CleanupModule_VorlaConnect()
{
    // The client goes first because it asks the service for the user identifier and the session
    // time, and closes its connection while being destroyed.
    VorlaEngine::Connect::VorlaConnectClient::StaticDestroy();
    VorlaEngine::Connect::VorlaConnectService::StaticDestroy();
}
