#pragma once
// The animator's internal calls: whether playables are bound, and setting or
// resetting a trigger parameter by name. A null or destroyed animator raises
// System.NullReferenceException; a wrong name raises nothing. Main thread.

#include "Runtime/Core/String.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

bool Animator_Get_Custom_PropHasBoundPlayables(ScriptingObjectPtr self);
void Animator_CUSTOM_SetTriggerString(ScriptingObjectPtr self, ICallString name);
void Animator_CUSTOM_ResetTriggerString(ScriptingObjectPtr self, ICallString name);

void Register_VorlaEngine_Animator_get_hasBoundPlayables();
void Register_VorlaEngine_Animator_SetTriggerString();
void Register_VorlaEngine_Animator_ResetTriggerString();

// The text a parameter call's result describes (a type mismatch, a missing
// parameter, one driven by a curve); empty for any other result. Scripts are
// not told: the trigger calls build it and log nothing.
core::string ValidateParameterString(int result, const core::string& name);

// Enters the three calls before the runtime starts.
void AddAnimatorInternalCalls(void*);
