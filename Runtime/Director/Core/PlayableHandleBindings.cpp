/*
 * Lets scripts query playable handles, set port counts and create script playables. Each call
 * receives a pointer to the script's handle struct and reads it directly as the native handle, so
 * both layouts must agree. Calls that use the playable check the handle first and raise a script
 * exception if it fails. Registration takes two steps: a static object enters
 * AddDirectorInternalCalls, which in turn adds the function that registers the call table.
 */
#include "Runtime/Director/Core/PlayableHandleBindings.h"

#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

// The script PlayableHandle is the native handle: node pointer, then version.
static_assert(sizeof(HPlayable) == 16 && offsetof(HPlayable, version) == 8);
// An 8-byte pointer and a 4-byte version are padded to 16 bytes, so these checks hold only where
// pointers have eight bytes.
static_assert(sizeof(HPlayableGraph) == 16 && offsetof(HPlayableGraph, version) == 8);

// The order decides which exception is raised. A zeroed handle fails on its version before its
// node is looked at; the null handle, with no node and version 10, passes the first two tests and
// is left to allowNull. Callers dereference Get() right afterwards, so they depend on a raise not
// returning here.
bool PlayableValidityChecks(const HPlayable& handle, bool allowNull)
{
    if (handle.version == 0)
        Scripting::RaiseArgumentException("The playable passed as an argument is invalid. To create a valid playable, please use the appropriate Create method");
    if (handle.node != nullptr && !handle.IsValid())
        Scripting::RaiseInvalidOperationException("The playable passed as an argument is invalid. It may have been deleted.");
    if (!allowNull && handle.node == nullptr)
        Scripting::RaiseArgumentNullException("playable");
    return true;
}

namespace
{
// Asks without raising, so a script can test a stale, null or zeroed handle and simply get false.
bool PlayableHandle_CUSTOM_IsValid_Injected(const void* handle)
{
    return static_cast<const HPlayable*>(handle)->IsValid();
}

ScriptingObjectPtr PlayableHandle_CUSTOM_GetPlayableType_Injected(const void* handle)
{
    const HPlayable& playable = *static_cast<const HPlayable*>(handle);
    PlayableValidityChecks(playable, false);
    ScriptingClassPtr klass = playable.Get()->GetType();
    // The class is null until the script classes are loaded, and the script then receives null as
    // the type.
    return klass != nullptr ? ToScriptingObject(scripting_class_get_system_type_object(klass)) : nullptr;
}

void PlayableHandle_CUSTOM_SetInputCount_Injected(const void* handle, int32_t count)
{
    const HPlayable& playable = *static_cast<const HPlayable*>(handle);
    PlayableValidityChecks(playable, false);
    // The count is passed on unchecked because SetInputCount itself raises the exception for a
    // negative one.
    playable.Get()->SetInputCount(count);
}

void PlayableHandle_CUSTOM_SetOutputCount_Injected(const void* handle, int32_t count)
{
    const HPlayable& playable = *static_cast<const HPlayable*>(handle);
    PlayableValidityChecks(playable, false);
    playable.Get()->SetOutputCount(count);
}

// Graph and type are both checked before anything is constructed, so a refused call leaves no
// playable in the graph. The new handle is written through result, which must point to room for a
// whole HPlayable.
void PlayableGraph_CUSTOM_CreateScriptPlayable_Injected(const void* graphHandle, ScriptingObjectPtr type, void* result)
{
    PlayableGraph* graph = static_cast<const HPlayableGraph*>(graphHandle)->Get();
    if (graph == nullptr)
        Scripting::RaiseInvalidOperationException("The PlayableGraph is invalid. It may have been destroyed.");
    // A null type becomes a null class here, so it ends in the same exception as a class of the
    // wrong kind.
    ScriptingClassPtr klass =
        type != nullptr ? scripting_class_from_systemtypeinstance(reinterpret_cast<ScriptingSystemTypeObjectPtr>(type)) : nullptr;
    // Only a behaviour has the methods a playable calls.
    if (klass == nullptr || !scripting_class_is_subclass_of(klass, GetCoreScriptingClasses().playableBehaviour))
        Scripting::RaiseArgumentException("The type of a script playable must derive from PlayableBehaviour.");
    // Any output may take a script playable as its source.
    *static_cast<HPlayable*>(result) = graph->ConstructPlayable<Playable>(klass, kDirectorPlayerTypeAny)->Handle();
}

// Pairs each script method's full name with its native function. The name must match the script
// declaration exactly, and the parameters must agree with what the script side passes.
const InternalCallEntry kPlayableHandleCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.Playables.PlayableHandle::IsValid_Injected", PlayableHandle_CUSTOM_IsValid_Injected),
    VORLA_ICALL_ENTRY("VorlaEngine.Playables.PlayableHandle::GetPlayableType_Injected",
                      PlayableHandle_CUSTOM_GetPlayableType_Injected),
    VORLA_ICALL_ENTRY("VorlaEngine.Playables.PlayableHandle::SetInputCount_Injected", PlayableHandle_CUSTOM_SetInputCount_Injected),
    VORLA_ICALL_ENTRY("VorlaEngine.Playables.PlayableHandle::SetOutputCount_Injected", PlayableHandle_CUSTOM_SetOutputCount_Injected),
    VORLA_ICALL_ENTRY("VorlaEngine.Playables.PlayableGraph::CreateScriptPlayable_Injected",
                      PlayableGraph_CUSTOM_CreateScriptPlayable_Injected),
};

void RegisterDirectorBindings()
{
    RegisterInternalCallTable(kPlayableHandleCalls);
}

// Its constructor runs during static initialization, which is how the calls get entered without
// other code naming this function.
RegisterRuntimeInitializeAndCleanup s_Registration(&AddDirectorInternalCalls, nullptr, 0);
}

// Kept linked by the library's link options.
void AddDirectorInternalCalls(void*)
{
    AddInternalCallRegistration(&RegisterDirectorBindings);
}
