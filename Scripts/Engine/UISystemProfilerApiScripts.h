#pragma once
// VorlaEngine.UISystemProfilerApi: the UI profiler's samples and markers.
// The player records nothing; the members never fail. Main thread.

#include "Scripts/Engine/ObjectScripts.h"

#include <span>

enum UISampleType : int32_t
{
    kUISampleLayout = 0,
    kUISampleRender = 1,
};

void UISystemProfilerApiBeginSample(int32_t type);
void UISystemProfilerApiEndSample(int32_t type);
void UISystemProfilerApiAddMarker(DravikString* name, VorlaEngineScripts::ObjectScript* object);

namespace VorlaEngineScripts
{
// Classes of the canvas module image ("VorlaEngine.UIModule.dll") kept beside
// the canvas classes.
std::span<const DravikClassDefinition> GetUISystemProfilerApiScriptClasses();
std::span<const DravikClassDefinition> GetRectTransformUtilityScriptClasses();
} // namespace VorlaEngineScripts

// Registers the profiler and rect-transform utility classes into the canvas
// module image once.
void RegisterUIModuleUtilityScriptClasses();
