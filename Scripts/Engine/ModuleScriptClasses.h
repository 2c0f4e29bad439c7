#pragma once
// The script classes of the engine's modules that native code calls back
// into (assemblies "VorlaEngine.IMGUIModule.dll" and
// "VorlaEngine.VorlaConnectModule.dll"). The audio module's are its own
// (Scripts/Audio).
// Incomplete: the callbacks only keep what they were given in private
// statics of their classes.

#include "Scripts/Engine/EngineScriptClasses.h"

// Registers the classes once; the runtime must have started.
void RegisterModuleScriptClasses();
