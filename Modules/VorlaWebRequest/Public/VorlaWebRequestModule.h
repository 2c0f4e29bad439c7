#pragma once
// The web-request module's hooks with the module manager.

// Adds the three hooks below to the module manager.
void RegisterModule_VorlaWebRequest();
// The internal calls are registered with all others; nothing here.
void RegisterModuleICalls_VorlaWebRequest();
// Initialises the manager, installs the request factory and the EarlyUpdate step.
void InitializeModule_VorlaWebRequest();
void CleanupModule_VorlaWebRequest();
