#include "Runtime/Misc/ModuleRegistrationStubs.h"

void RegisterModuleICalls_Animation() {}
void RegisterModuleICalls_Audio() {}
void RegisterModuleICalls_CloudWebServices() {}
void RegisterModuleICalls_PerformanceReporting() {}
void RegisterModuleICalls_TextRendering() {}
void RegisterModuleICalls_UI() {}
void RegisterModuleICalls_VorlaAnalytics() {}
void RegisterModuleICalls_VorlaConnect() {}
void RegisterModuleICalls_VorlaWebRequest() {}

void RegisterModule_SharedInternals() {}
