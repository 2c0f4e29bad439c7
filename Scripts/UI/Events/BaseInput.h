#pragma once
// BaseInput: the input source of the input modules; every operation is
// virtual and forwards to the engine's Input. Main thread.

#include "Scripts/Engine/InputScripts.h"
#include "Scripts/UI/Events/UIBehaviour.h"

namespace UIScripts
{
struct BaseInputScript
{
    UIBehaviourScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.BaseInput";
};

// The virtual operations, dispatched to the input's own class.
bool InputMousePresent(BaseInputScript* input);
bool InputGetMouseButtonDown(BaseInputScript* input, int32_t button);
bool InputGetMouseButtonUp(BaseInputScript* input, int32_t button);
bool InputGetMouseButton(BaseInputScript* input, int32_t button);
VorlaEngineScripts::Vector2Script InputMousePosition(BaseInputScript* input);
VorlaEngineScripts::Vector2Script InputMouseScrollDelta(BaseInputScript* input);
bool InputTouchSupported(BaseInputScript* input);
int32_t InputTouchCount(BaseInputScript* input);
VorlaEngineScripts::TouchScript InputGetTouch(BaseInputScript* input, int32_t index);
float InputGetAxisRaw(BaseInputScript* input, DravikString* axisName);
bool InputGetButtonDown(BaseInputScript* input, DravikString* buttonName);
} // namespace UIScripts
