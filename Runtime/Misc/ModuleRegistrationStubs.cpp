/*
 * Defines empty functions, so that module registration code links and has valid addresses to hand
 * over.
 */
#include "Runtime/Misc/ModuleRegistrationStubs.h"

void RegisterModuleICalls_Animation() {}
void RegisterModuleICalls_CloudWebServices() {}
void RegisterModuleICalls_PerformanceReporting() {}
void RegisterModuleICalls_TextRendering() {}
void RegisterModuleICalls_UI() {}
void RegisterModuleICalls_VorlaAnalytics() {}

void RegisterModule_SharedInternals() {}
