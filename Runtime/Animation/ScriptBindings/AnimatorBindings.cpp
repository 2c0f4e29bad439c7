/*
 * Connects three managed Animator methods to native functions. The static registration object
 * brings in AddAnimatorInternalCalls, which hands over RegisterAnimatorInternalCalls, and that
 * function binds each managed name to its native function. The trigger calls turn the parameter
 * name into a CRC-32 and give the animator only that hash, keeping the text for the failure
 * message.
 */
#include "Runtime/Animation/ScriptBindings/AnimatorBindings.h"

#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Scripts set triggers by name and are told nothing of a name that is none:
// the message is built as the animator's check would, and dropped.
void CheckParameterResult(int result, ICallString name)
{
    // A null name becomes an empty string, since ToUTF8 is called only on a name that is set.
    if (result != kParameterIsOk)
        ValidateParameterString(result, name.IsNull() ? core::string() : name.ToUTF8());
}
} // namespace

bool Animator_Get_Custom_PropHasBoundPlayables(ScriptingObjectPtr self)
{
    // A null or destroyed animator raises while the reference is fetched, so the result is used
    // without a test.
    return ScriptingObjectOfType<Animator>(self).GetReference()->HasBoundPlayables();
}

void Animator_CUSTOM_SetTriggerString(ScriptingObjectPtr self, ICallString name)
{
    Animator* animator = ScriptingObjectOfType<Animator>(self).GetReference();
    CheckParameterResult(animator->SetTrigger(Animator::ScriptingStringToCRC32(name.str)), name);
}

void Animator_CUSTOM_ResetTriggerString(ScriptingObjectPtr self, ICallString name)
{
    Animator* animator = ScriptingObjectOfType<Animator>(self).GetReference();
    CheckParameterResult(animator->ResetTrigger(Animator::ScriptingStringToCRC32(name.str)), name);
}

core::string ValidateParameterString(int result, const core::string& name)
{
    // kParameterIsOk falls to the default too and gives an empty string. With
    // kParameterDoesNotExist and the name Jump, the text is: Parameter 'Jump' does not exist.
    switch (result)
    {
        case kParameterMismatchType: return Format("Parameter type '%s' does not match.", name.c_str());
        case kParameterDoesNotExist: return Format("Parameter '%s' does not exist.", name.c_str());
        case kParameterIsControlledByCurve: return Format("Parameter '%s' is controlled by a curve.", name.c_str());
        default: return core::string();
    }
}

void Register_VorlaEngine_Animator_get_hasBoundPlayables()
{
    // The string has to spell the managed class and method exactly, since the runtime finds the
    // function by it; a property is bound under its getter's name.
    scripting_add_internal_call<&Animator_Get_Custom_PropHasBoundPlayables>("VorlaEngine.Animator::get_hasBoundPlayables");
}

void Register_VorlaEngine_Animator_SetTriggerString()
{
    scripting_add_internal_call<&Animator_CUSTOM_SetTriggerString>("VorlaEngine.Animator::SetTriggerString");
}

void Register_VorlaEngine_Animator_ResetTriggerString()
{
    scripting_add_internal_call<&Animator_CUSTOM_ResetTriggerString>("VorlaEngine.Animator::ResetTriggerString");
}

namespace
{
void RegisterAnimatorInternalCalls()
{
    Register_VorlaEngine_Animator_get_hasBoundPlayables();
    Register_VorlaEngine_Animator_SetTriggerString();
    Register_VorlaEngine_Animator_ResetTriggerString();
}

// Constructing this static object does the registration; no clean-up function is given.
RegisterRuntimeInitializeAndCleanup s_Registration(&AddAnimatorInternalCalls, nullptr, 0);
} // namespace

// Kept linked by the library's link options.
void AddAnimatorInternalCalls(void*)
{
    AddInternalCallRegistration(&RegisterAnimatorInternalCalls);
}
