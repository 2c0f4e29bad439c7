#pragma once
// The script classes of the engine's modules that native code calls back
// into (assembly "VorlaEngine.IMGUIModule.dll"). The audio module's are its
// own (Scripts/Audio), the connect module's are the analytics scripts'
// (Scripts/Analytics).
// Incomplete: the callbacks only keep what they were given in private
// statics of their classes.

#include "Scripts/Engine/EngineScriptClasses.h"

// Registers the classes once; the runtime must have started.
void RegisterModuleScriptClasses();
