/*
 * Lets script components start and stop coroutines and lets collected coroutine wrappers give up
 * their native record. Start and single-stop calls first check their routine, then resolve the
 * owning behaviour through one shared check, and then forward to MonoBehaviour. A routine is
 * identified either by its enumerator object or by the native record held in a Coroutine wrapper.
 */
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"

#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

namespace
{
// The behaviour a coroutine call runs on; refuses anything but a script component.
MonoBehaviour& CoroutineOwner(ScriptingObjectPtr self, const char* refusal)
{
    Object* object = ScriptingObjectOfType<Object>(self).GetReference();
    // The type test must precede the static_cast below, which checks nothing itself. An object
    // with instance ID 0 is refused with the same message.
    if (object->GetInstanceID() == 0 || !object->Is<MonoBehaviour>())
        Scripting::RaiseArgumentException("%s", refusal);
    return static_cast<MonoBehaviour&>(*object);
}

constexpr char kCannotStart[] = "Coroutines can only be started from a MonoBehaviour";
constexpr char kCannotStop[] = "Coroutines can only be stopped on a MonoBehaviour";

// The record behind a VorlaEngine.Coroutine sits in its first field.
Coroutine* CoroutineRecord(ScriptingObjectPtr routine)
{
    // Null for a null wrapper and also for one whose field is empty; StopCoroutine refuses both
    // cases.
    return routine != nullptr ? *reinterpret_cast<Coroutine**>(reinterpret_cast<char*>(routine) + kScriptingObjectHeaderSize) : nullptr;
}

ScriptingObjectPtr MonoBehaviour_CUSTOM_StartCoroutine_Auto_Internal(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // The routine is checked before the owner, so when both are wrong the null routine is what
    // gets reported.
    Scripting::RaiseIfNull(routine);
    return CoroutineOwner(self, kCannotStart).StartCoroutineManaged2(routine);
}

void MonoBehaviour_CUSTOM_StopCoroutineViaEnumerator_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    Scripting::RaiseIfNull(routine);
    CoroutineOwner(self, kCannotStop).StopCoroutineFromEnumeratorManaged(routine);
}

void MonoBehaviour_CUSTOM_StopCoroutine_Auto(ScriptingObjectPtr self, ScriptingObjectPtr routine)
{
    // The inner check refuses a null wrapper, the outer one a wrapper without a record.
    Coroutine* record = static_cast<Coroutine*>(Scripting::RaiseIfNull(static_cast<void*>(CoroutineRecord(Scripting::RaiseIfNull(routine)))));
    CoroutineOwner(self, kCannotStop).StopCoroutineManaged(record);
}

void MonoBehaviour_CUSTOM_StopAllCoroutines(ScriptingObjectPtr self)
{
    // Resolves the behaviour directly, without CoroutineOwner and its refusal message.
    ScriptingObjectOfType<MonoBehaviour>(self)->StopAllCoroutines();
}

// Runs on the finalizer thread when the wrapper is collected: the record is
// main-thread state, so the release is handed to the main thread's next frame.
void Coroutine_CUSTOM_ReleaseCoroutine(ScriptingObjectPtr self)
{
    // Only reads the pointer here and queues it; the record itself is not touched on this thread.
    Coroutine::QueueWrapperFinalized(CoroutineRecord(self));
}

const InternalCallEntry kMonoBehaviourCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.MonoBehaviour::StartCoroutine_Auto_Internal", MonoBehaviour_CUSTOM_StartCoroutine_Auto_Internal),
    VORLA_ICALL_ENTRY("VorlaEngine.MonoBehaviour::StopCoroutineViaEnumerator_Auto", MonoBehaviour_CUSTOM_StopCoroutineViaEnumerator_Auto),
    VORLA_ICALL_ENTRY("VorlaEngine.MonoBehaviour::StopCoroutine_Auto", MonoBehaviour_CUSTOM_StopCoroutine_Auto),
    VORLA_ICALL_ENTRY("VorlaEngine.MonoBehaviour::StopAllCoroutines", MonoBehaviour_CUSTOM_StopAllCoroutines),
    VORLA_ICALL_ENTRY("VorlaEngine.Coroutine::ReleaseCoroutine", Coroutine_CUSTOM_ReleaseCoroutine),
};
} // namespace

void RegisterMonoBehaviourBindings()
{
    RegisterInternalCallTable(kMonoBehaviourCalls);
}
