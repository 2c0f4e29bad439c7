#pragma once
// The script side of the text module (assembly
// "VorlaEngine.TextRenderingModule.dll"). Incomplete: only Font, with its
// atlas-rebuilt event that native code raises, its size and kind, and the
// character queries over internal calls. Main thread.

#include "Scripts/Engine/EngineScriptClasses.h"

namespace VorlaEngineScripts
{
struct FontScript
{
    ObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.Font";
};

// Font's statics: the textureRebuilt event (System.Action`1<VorlaEngine.Font>).
struct FontStatics
{
    DravikObject* textureRebuilt;
};
} // namespace VorlaEngineScripts

// Registers the classes once; the runtime must have started.
void RegisterTextRenderingModuleScriptClasses();
