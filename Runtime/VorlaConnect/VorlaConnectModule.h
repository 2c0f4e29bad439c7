#pragma once
// The connect module's hooks with the module manager.

// Adds the three hooks below to the module manager.
void RegisterModule_VorlaConnect();
// The internal calls are registered with all others; nothing here.
void RegisterModuleICalls_VorlaConnect();
// Creates the player session service, then the connect client.
void InitializeModule_VorlaConnect();
// Destroys them in the reverse order.
void CleanupModule_VorlaConnect();
