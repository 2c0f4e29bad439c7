#pragma once
// Internal-call registration functions of the engine modules that do not
// define their own. Each module's registration hands its function to the
// module manager; calling one does nothing, because every internal call of
// the system is registered in one generated step.

void RegisterModuleICalls_Animation();
void RegisterModuleICalls_CloudWebServices();
void RegisterModuleICalls_PerformanceReporting();
void RegisterModuleICalls_TextRendering();
void RegisterModuleICalls_UI();
void RegisterModuleICalls_VorlaAnalytics();

// Called by the registration of statically linked modules right after the
// core module's; it has nothing to register.
void RegisterModule_SharedInternals();
