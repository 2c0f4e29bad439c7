/*
 * Connects the player, the object model, the scene manager and asynchronous operations to the
 * script layer through tables of function pointers. Installing fills the tables with the local
 * functions here, and from then on control enters through them: each one turns plain IDs, handles
 * or untyped pointers into script objects and calls the script side. The three shared tables are
 * read, changed in part and written back, whereas the other setters replace their function or
 * table outright. Class registration is a chain, and s_OtherClasses keeps its previous link
 * between installing and removing.
 */
#include "Runtime/Mono/ScriptingRuntimeHooks.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/CloneObject.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CGProgram.h"
#include "Runtime/Scripting/ExecutionOrderManager.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/PersistentManager.h"

#include <algorithm>
#include <cstdio>

namespace
{
void InitializeScriptManagers()
{
    ManagedAttributeManager::InitializeClass();
    ExecutionOrderManager::InitializeClass();
}

void CleanupScriptManagers()
{
    ManagedAttributeManager::CleanupClass();
    ExecutionOrderManager::CleanupClass();
}

// Works from a list of instance IDs instead of pointers: script code run for one behaviour can
// destroy another further down the list. Each ID is looked up again just before use, and one whose
// object is gone is skipped.
void WillDestroyScriptBehaviours()
{
    dynamic_array<int32_t> ids(kMemTempAlloc);
    Object::FindInstanceIDsOfType(TypeOf<MonoBehaviour>(), ids);
    // The stable sort keeps behaviours that compare equal in the order in which the search
    // returned them.
    std::stable_sort(ids.begin(), ids.end(), &ExecutionOrderManager::SortBehaviourByExecutionOrder);
    for (int32_t id : ids)
    {
        MonoBehaviour* behaviour = dynamic_instanceID_cast<MonoBehaviour>(id);
        // Every one is told as a script object: a component left out of its
        // managers hears nothing here (no OnDestroy outside a destruction).
        if (behaviour != nullptr && !behaviour->IsAddedToManager())
            behaviour->WillDestroyScriptableObject();
    }
}

// Type trees of script behaviours record the offsets of their script fields.
bool ScriptObjectForTypeTree(Object& object, const void** scriptObject, size_t* size)
{
    // An exact type comparison, which is what permits the static cast below.
    if (object.GetType() != TypeOf<MonoBehaviour>())
        return false;
    MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
    ScriptingObjectPtr instance = behaviour.GetInstance();
    // Offsets need a live script object and the size of its class. Without both the answer is
    // false and the output parameters stay untouched.
    if (instance == nullptr || behaviour.GetClass() == nullptr)
        return false;
    *scriptObject = instance;
    *size = size_t(scripting_class_instance_size(behaviour.GetClass()));
    return true;
}

bool DescribeScriptBehaviourForMismatch(Object& object, char* text, size_t capacity)
{
    if (object.GetType() != TypeOf<MonoBehaviour>())
        return false;
    const int32_t scriptID = static_cast<MonoBehaviour&>(object).GetScript().GetInstanceID();
    // The lock covers the table lookup alone and is released before the persistent manager is
    // asked, so that call does not run under it.
    LockObjectCreation();
    Object* found = Object::IDToPointer(scriptID);
    UnlockObjectCreation();
    // A script that is still being loaded may not be in the object table yet, so the persistent
    // manager is asked for its partly loaded object. ID 0 means that no script is assigned and
    // skips this step.
    if (found == nullptr && scriptID != 0 && GetPersistentManagerHooks().getPartiallyLoadedObject != nullptr)
        found = GetPersistentManagerHooks().getPartiallyLoadedObject(scriptID);
    MonoScript* script = found != nullptr && found->Is<MonoScript>() ? static_cast<MonoScript*>(found) : nullptr;
    if (script != nullptr)
        std::snprintf(text, capacity, "probably %s?", script->GetScriptFullClassName().c_str());
    else
        std::snprintf(text, capacity, "script unknown or not yet loaded");
    // True says that the object is a script behaviour and that text was written, even when the
    // script could not be identified. False leaves the buffer untouched.
    return true;
}

bool ScriptManagerExists()
{
    return GetMonoManagerPtr() != nullptr;
}

// Without an execution order manager every type gets queue 18, so the query can be answered while
// the script managers are not running.
int CustomAwakeFromLoadQueueFor(const Vorla::Type* type)
{
    ExecutionOrderManager* manager = GetExecutionOrderManagerPtr();
    return manager != nullptr ? manager->GetCustomAwakeFromLoadQueueFor(type) : 18;
}

// Without a manager every object has order 0, which leaves them all equal.
int32_t ScriptExecutionOrder(int32_t instanceID, const Vorla::Type* type)
{
    ExecutionOrderManager* manager = GetExecutionOrderManagerPtr();
    return manager != nullptr ? manager->GetScriptExecutionOrder(instanceID, type) : 0;
}

bool ScriptDestructionBegun(const Vorla::Component& component)
{
    return component.Is<MonoBehaviour>() && static_cast<const MonoBehaviour&>(component).IsDestroying();
}

void ProducedScriptedObject(Object& object, int32_t scriptInstanceID, Object* script)
{
    // The cast below yields null when the produced object is not a script asset. The behaviour is
    // still told, and receives the ID together with that null.
    if (object.Is<MonoBehaviour>())
        static_cast<MonoBehaviour&>(object).RebuildFromProducedScript(scriptInstanceID, dynamic_pptr_cast<MonoScript>(script));
}

// Asynchronous operations keep their script object through a strong handle.
uint64_t CreateStrongHandle(ScriptingObjectPtr object)
{
    // Handle 0 stands for "no object". The release and completion functions below both test for
    // it, so a null object needs no special treatment by the caller.
    return object != nullptr ? scripting_gchandle_new(object, true) : 0;
}

void ReleaseHandle(uint64_t handle)
{
    if (handle != 0)
        scripting_gchandle_free((uint32_t)handle);
}

// Runs the script side's completion method on the object behind the handle. The handle is not
// freed here; that remains the job of ReleaseHandle. Nothing happens when the core classes are not
// loaded, the method was not found or the handle has no target.
void InvokeCompletionEvent(uint64_t handle)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    ScriptingObjectPtr object = handle != 0 ? scripting_gchandle_get_target((uint32_t)handle) : nullptr;
    if (core == nullptr || core->invokeCompletionEvent == nullptr || object == nullptr)
        return;
    ScriptingInvocation invocation(object, core->invokeCompletionEvent);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// Classes and methods cross this hook as untyped pointers. The two functions below cast them back
// unchecked, so FindMethod must be given a result of FindClass, and InvokeStatic a result of
// FindMethod.
void* FindClass(const char* assemblyName, const char* namespaceName, const char* className)
{
    return scripting_class_from_fullname(assemblyName, namespaceName, className);
}

void* FindMethod(void* klass, const char* methodName)
{
    return Scripting::GetMethod(static_cast<ScriptingClassPtr>(klass), methodName);
}

void InvokeStatic(void* method)
{
    ScriptingInvocation invocation(static_cast<ScriptingMethodPtr>(method));
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// SceneManager.Internal_*: scenes pass as their handle (the Scene value).
void CallSceneMethod(ScriptingMethodPtr method, int32_t* first, int32_t* second, int mode, bool hasMode)
{
    // The core classes can be present while this particular method was not found; the notification
    // is then dropped.
    if (method == nullptr)
        return;
    ScriptingInvocation invocation(method);
    // Arguments are added in the order of the script method's parameters: scene, second scene,
    // mode. They go in by address, so the handles must outlive the call, which holds because the
    // callers pass the addresses of their own parameters.
    invocation.AddStruct(first);
    if (second != nullptr)
        invocation.AddStruct(second);
    // A separate flag decides whether the mode is passed, as the integer has no value reserved for
    // "none". A loaded scene sends handle and mode, an unloaded one its handle alone, and a change
    // of active scene two handles.
    if (hasMode)
        invocation.AddEnum(mode);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void SceneLoaded(int32_t handle, int loadingMode)
{
    if (const CoreScriptingClasses* core = GetCoreScriptingClassesPtr())
        CallSceneMethod(core->internal_SceneLoaded, &handle, nullptr, loadingMode, true);
}

void SceneUnloaded(int32_t handle)
{
    if (const CoreScriptingClasses* core = GetCoreScriptingClassesPtr())
        CallSceneMethod(core->internal_SceneUnloaded, &handle, nullptr, 0, false);
}

void ActiveSceneChanged(int32_t previousHandle, int32_t newHandle)
{
    if (const CoreScriptingClasses* core = GetCoreScriptingClassesPtr())
        CallSceneMethod(core->internal_ActiveSceneChanged, &previousHandle, &newHandle, 0, false);
}

// The result tells whether a script of that name is known, not whether a component was added.
// False leaves both outputs untouched; after true, the caller has to look at the component and the
// error text.
bool AddScriptComponentByName(GameObject& gameObject, const char* className, core::string* error, Vorla::Component** added)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    MonoScript* script = manager != nullptr ? manager->GetScriptManager().FindRuntimeScript(className) : nullptr;
    if (script == nullptr)
        return false;
    // The asset exists but has no usable class. The name still counts as handled, so the result is
    // true with a null component, and the reason goes into the error text if the caller wants one.
    if (script->GetClass() == nullptr)
    {
        if (error != nullptr)
            *error = ValidateScriptComponent(script);
        *added = nullptr;
        return true;
    }
    *added = AddScriptComponent(gameObject, script->GetClass(), error);
    return true;
}

void CopyScriptingData(Object& source, Object& clone)
{
    // Does nothing unless both objects are script behaviours, which also makes the two casts
    // valid.
    if (source.Is<MonoBehaviour>() && clone.Is<MonoBehaviour>())
        static_cast<MonoBehaviour&>(clone).SetScriptingDataFrom(static_cast<MonoBehaviour&>(source));
}
} // namespace

namespace
{
// The classes of libraries that installed their registration before the
// runtime started (the graphics libraries' start-up steps).
void (*s_OtherClasses)() = nullptr;
} // namespace

// Runs the other libraries' registration first, then adds the script layer's own classes. Before
// installation the other function is still in the player's hook; afterwards the hook holds this
// very function and the other one is in s_OtherClasses. The comparison with its own address
// prevents endless recursion.
void RegisterScriptingClasses()
{
    void (*other)() = s_OtherClasses;
    // Called before the runtime installed itself: the player's hook names them.
    if (other == nullptr && GetPlayerStartupHooks().registerMoreClasses != &RegisterScriptingClasses)
        other = GetPlayerStartupHooks().registerMoreClasses;
    if (other != nullptr)
        other();
    RegisterClass_TextAsset();
    RegisterClass_CGProgram();
    RegisterClass_MonoScript();
    RegisterClass_MonoBehaviour();
    RegisterClass_MonoManager();
}

void InstallScriptingRuntimeHooks()
{
    // Each shared table is fetched, changed and stored again, so entries not named here keep the
    // values that other layers gave them.
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // On a repeated installation the hook already holds RegisterScriptingClasses. Saving that
    // would lose the earlier function and make the registration call itself, so the saved pointer
    // is left as it is.
    if (startup.registerMoreClasses != &RegisterScriptingClasses)
        s_OtherClasses = startup.registerMoreClasses;
    startup.registerMoreClasses = &RegisterScriptingClasses;
    startup.initializeScriptManagers = &InitializeScriptManagers;
    startup.cleanupScriptManagers = &CleanupScriptManagers;
    startup.willDestroyScriptBehaviours = &WillDestroyScriptBehaviours;
    SetPlayerStartupHooks(startup);

    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.scriptManagerExists = &ScriptManagerExists;
    engine.releaseFinalizedScriptRecords = &Coroutine::ReleaseFinalizedWrappers;
    SetPlayerEngineHooks(engine);

    ObjectScriptingHooks objects = GetObjectScriptingHooks();
    objects.getCustomAwakeFromLoadQueueFor = &CustomAwakeFromLoadQueueFor;
    objects.getScriptExecutionOrder = &ScriptExecutionOrder;
    objects.getScriptObjectForTypeTree = &ScriptObjectForTypeTree;
    objects.describeScriptBehaviourForMismatch = &DescribeScriptBehaviourForMismatch;
    SetObjectScriptingHooks(objects);

    SetScriptDestructionBegunQuery(&ScriptDestructionBegun);
    SetCloneScriptingDataFunction(&CopyScriptingData);
    SetProducedScriptedObjectFunction(&ProducedScriptedObject);
    SetScriptComponentByNameFunction(&AddScriptComponentByName);
    SetAsyncOperationScriptingHooks(AsyncOperationScriptingHooks{&CreateStrongHandle, &ReleaseHandle, &InvokeCompletionEvent});
    SetRuntimeInitializeOnLoadScriptingHooks(RuntimeInitializeOnLoadScriptingHooks{&FindClass, &FindMethod, &InvokeStatic});
    SetSceneManagerScriptingHooks(SceneManagerScriptingHooks{&SceneLoaded, &SceneUnloaded, &ActiveSceneChanged});
}

// Must follow an installation, because the registration hook is overwritten with the saved pointer
// whatever it holds at that moment.
void RemoveScriptingRuntimeHooks()
{
    PlayerStartupHooks startup = GetPlayerStartupHooks();
    // The saved function goes back into the table before the variable is cleared; in the opposite
    // order the other libraries' registration would be lost.
    startup.registerMoreClasses = s_OtherClasses;
    s_OtherClasses = nullptr;
    startup.initializeScriptManagers = nullptr;
    startup.cleanupScriptManagers = nullptr;
    startup.willDestroyScriptBehaviours = nullptr;
    SetPlayerStartupHooks(startup);

    PlayerEngineHooks engine = GetPlayerEngineHooks();
    engine.scriptManagerExists = nullptr;
    engine.releaseFinalizedScriptRecords = nullptr;
    SetPlayerEngineHooks(engine);

    ObjectScriptingHooks objects = GetObjectScriptingHooks();
    objects.getCustomAwakeFromLoadQueueFor = nullptr;
    objects.getScriptExecutionOrder = nullptr;
    objects.getScriptObjectForTypeTree = nullptr;
    objects.describeScriptBehaviourForMismatch = nullptr;
    SetObjectScriptingHooks(objects);

    SetScriptDestructionBegunQuery(nullptr);
    SetCloneScriptingDataFunction(nullptr);
    SetProducedScriptedObjectFunction(nullptr);
    SetScriptComponentByNameFunction(nullptr);
    // Empty tables take the place of the installed ones, so no pointer to a function of this layer
    // stays behind.
    SetAsyncOperationScriptingHooks(AsyncOperationScriptingHooks{});
    SetRuntimeInitializeOnLoadScriptingHooks(RuntimeInitializeOnLoadScriptingHooks{});
    SetSceneManagerScriptingHooks(SceneManagerScriptingHooks{});
}
