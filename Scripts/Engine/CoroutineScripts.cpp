/*
 * Backs the script classes for waiting, resources by path, scenes and text assets with C++
 * functions, and describes those classes to the runtime in constant tables. A script's call
 * arrives through the thunk its table entry names, and work that belongs to the engine goes on
 * through a named internal call. Instance state lies in structs whose offsets the field tables
 * take over, so struct and table have to change together. The scene events instead keep their
 * delegates in the static data of SceneManager. Class and method lookups are cached on first use,
 * so the classes must be registered before the functions that look them up run.
 */
#include "Scripts/Engine/CoroutineScripts.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"

#include <string>

namespace VorlaEngineScripts
{
namespace
{
// Finds a class only under the core module's image name, the one its table is registered under.
// Callers here keep the result in a function-local static, which holds whatever the first lookup
// returned for the rest of the run.
DravikClass* CoreClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), nameSpace, name);
}

DravikClass* CorlibClass(const char* nameSpace, const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), nameSpace, name);
}

// Reads the value inside a boxed Boolean. The object must be non-null and really hold a Boolean,
// because neither is checked before the pointer is dereferenced.
bool UnboxBool(DravikObject* boxed)
{
    return *static_cast<bool*>(dravik_object_unbox(boxed));
}

// Gives classes with nothing to set up a constructor to name in their tables, since a script's
// "new" still needs a .ctor entry to call.
void EmptyCtor(DravikObject*) {}

// The class library's finalizer of the object, after our own release; an
// exception of the release is raised again once it has run.
template<void (*Release)(DravikObject*)>
void FinalizeReleasing(DravikObject* self)
{
    // Each instantiation of the template has its own copy of this static, so the lookup is made
    // once per kind of release. The 0 asks for the overload without parameters.
    static DravikMethod* const baseFinalize = dravik_class_get_method_from_name(CorlibClass("System", "Object"), "Finalize", 0);
    // Used by both the normal and the exception path, so that the base finalizer runs after the
    // release whichever way the release ends. When it has no thunk there is nothing to call and
    // the step is skipped.
    auto runBase = [self] {
        if (dravik_method_get_thunk(baseFinalize) != nullptr)
            dravik_runtime_invoke(baseFinalize, self, nullptr, nullptr);
    };
    try
    {
        Release(self);
    }
    catch (const DravikManagedException&)
    {
        runBase();
        // A bare throw passes on the exception already in flight, so the caller sees the one the
        // release raised and not a new one.
        throw;
    }
    runBase();
}

// ---- yield instructions ----

void WaitForSecondsCtor(WaitForSecondsScript* self, float seconds)
{
    self->m_Seconds = seconds;
}

// The argument is the script object itself, not its m_Ptr. The same function serves the finalizer
// and the private ReleaseCoroutine entry in the method table.
void ReleaseCoroutine(DravikObject* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.Coroutine::ReleaseCoroutine()", self);
}

void InternalDestroy(DravikObject* self)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AsyncOperation::InternalDestroy()", self);
}

// Runs the completion listeners once. The callback field is cleared after they return, so a second
// call finds null and leaves at the first test, and the operation no longer keeps the listeners
// referenced.
void InvokeCompletionEvent(AsyncOperationScript* self)
{
    if (self->m_completeCallback == nullptr)
        return;
    // A reference-type argument is passed as the object pointer itself. Value types, as in the
    // scene events below, are passed by the address of the value.
    void* arguments[] = {self};
    dravik_delegate_invoke(self->m_completeCallback, arguments, nullptr);
    self->m_completeCallback = nullptr;
}

// Combining returns the delegate to use from then on, so the result has to be stored back;
// dropping it would lose the new listener. Removal works the same way.
void AddCompleted(AsyncOperationScript* self, DravikObject* callback)
{
    self->m_completeCallback = dravik_delegate_combine(self->m_completeCallback, callback);
}

void RemoveCompleted(AsyncOperationScript* self, DravikObject* callback)
{
    self->m_completeCallback = dravik_delegate_remove(self->m_completeCallback, callback);
}

// ---- custom yield instructions ----

DravikObject* CustomYieldCurrent(DravikObject*)
{
    return nullptr;
}

// Turns keepWaiting into the enumerator's answer: true means step again later, false means the
// wait is over. For a WaitUntil whose predicate returns false, keepWaiting is true and so MoveNext
// is true; once the predicate returns true, both become false and the coroutine can go on.
bool CustomYieldMoveNext(DravikObject* self)
{
    // The method found here is the abstract declaration, which has no body. Only the virtual
    // invoke below gets from it to the override of the object's own class.
    static DravikMethod* const keepWaiting = dravik_class_get_method_from_name(CoreClass("VorlaEngine", "CustomYieldInstruction"), "get_keepWaiting", 0);
    return UnboxBool(dravik_runtime_invoke_virtual(keepWaiting, self, nullptr, nullptr));
}

void CustomYieldReset(DravikObject*) {}

void WaitUntilCtor(WaitUntilScript* self, DravikObject* predicate)
{
    self->m_Predicate = predicate;
}

// Asks the predicate anew on each call and inverts its answer. A null predicate is accepted by the
// constructor and raises only here, when the wait is first tested.
bool WaitUntilKeepWaiting(WaitUntilScript* self)
{
    dravik_raise_if_null(self->m_Predicate);
    return !UnboxBool(dravik_delegate_invoke(self->m_Predicate, nullptr, nullptr));
}

// ---- SetupCoroutine ----

void InvokeMoveNext(DravikObject* enumerator, void* returnValueAddress)
{
    // Both checks come before the step, so bad arguments raise while the enumerator is still where
    // it was.
    if (returnValueAddress == nullptr)
        dravik_raise_exception(dravik_get_exception_argument("returnValueAddress", "Return value address cannot be 0."));
    dravik_raise_if_null(enumerator);
    // Looked up on the interface, so that one cached method serves whichever class implements
    // IEnumerator, CustomYieldInstruction included.
    static DravikMethod* const moveNext = dravik_class_get_method_from_name(CorlibClass("System.Collections", "IEnumerator"), "MoveNext", 0);
    *static_cast<uint8_t*>(returnValueAddress) = dravik_runtime_invoke_virtual_result<bool>(moveNext, enumerator, nullptr) ? 1 : 0;
}

// Reflection's invoke of the named member on the target's runtime type:
// instance, public and non-public (binding flags 308).
DravikObject* InvokeMember(DravikObject* target, DravikString* method, DravikObject* data)
{
    // Checked first because the lookup below reads the target's class.
    dravik_raise_if_null(target);
    constexpr uint32_t kBinding = kDravikBindingInstance | kDravikBindingPublic | kDravikBindingNonPublic;
    // The search uses the runtime class of the data, not a declared type. Null data has no class
    // to match, so it selects a method without parameters; a null can therefore not be passed on
    // as an argument.
    DravikClass* argumentClass = data != nullptr ? dravik_object_get_class(data) : nullptr;
    const std::string name = dravik_string_to_utf8(method);
    DravikMethod* found = dravik_class_get_method_by_binding(dravik_object_get_class(target), name.c_str(), kBinding,
                                                             data != nullptr ? &argumentClass : nullptr, data != nullptr ? 1 : 0);
    // The message carries the runtime class and the requested name: for a target of class
    // Game.Door and the method Open it reads "Method 'Game.Door.Open' not found."
    if (found == nullptr)
    {
        const std::string message = "Method '" + dravik_class_get_full_name(dravik_object_get_class(target)) + "." + name + "' not found.";
        dravik_raise_exception(dravik_get_exception_missing_method(message.c_str()));
    }
    // Stays null for a call without data, matching the parameter count of 0 used in the search.
    // Otherwise it is an object array of length 1 holding the data.
    DravikArray* arguments = nullptr;
    if (data != nullptr)
    {
        arguments = dravik_array_new(CorlibClass("System", "Object"), 1);
        dravik_array_set_ref(arguments, 0, data);
    }
    return dravik_runtime_invoke_array(found, target, arguments, nullptr);
}

// ---- scenes ----

int32_t SceneGetHandle(SceneScript* self)
{
    return self->m_Handle;
}

// Compares with a boxed object, which must be exactly of class Scene before it is unboxed; null or
// another type gives false instead of a misread handle. Two scenes are equal when their handles
// are. GetHashCode returns that same handle, so equal scenes also have equal hash codes, as hash
// tables require.
bool SceneEquals(SceneScript* self, DravikObject* other)
{
    static DravikClass* const scene = CoreClass("VorlaEngine.SceneManagement", "Scene");
    if (other == nullptr || dravik_object_get_class(other) != scene)
        return false;
    return static_cast<SceneScript*>(dravik_object_unbox(other))->m_Handle == self->m_Handle;
}

// Lays out the static data block of SceneManager. The field table takes its offsets from this
// struct and the class table its size, so a new event needs a member here and an entry in the
// field table.
struct SceneManagerStatics
{
    DravikObject* sceneLoaded;
    DravikObject* sceneUnloaded;
    DravikObject* activeSceneChanged;
};

// Only the class is cached; the address of the static data is asked for on each call. The
// reference gives direct access to the stored delegates, so assigning through it changes the event
// itself.
SceneManagerStatics& SceneEvents()
{
    static DravikClass* const sceneManager = CoreClass("VorlaEngine.SceneManagement", "SceneManager");
    return *static_cast<SceneManagerStatics*>(dravik_class_get_static_data(sceneManager));
}

// One body for the three events: the template argument is a pointer to the member that holds the
// event's delegate, and each add accessor in the method table names its own instantiation.
template<DravikObject* SceneManagerStatics::*Event>
void AddListener(DravikObject* listener)
{
    SceneEvents().*Event = dravik_delegate_combine(SceneEvents().*Event, listener);
}

template<DravikObject* SceneManagerStatics::*Event>
void RemoveListener(DravikObject* listener)
{
    SceneEvents().*Event = dravik_delegate_remove(SceneEvents().*Event, listener);
}

// Raises the event with the scene and its load mode, 0 for Single or 1 for Additive. Nothing
// happens while no listener is registered. The delegate is read once into a local, so the one that
// was tested is the one invoked.
void InternalSceneLoaded(SceneScript scene, int32_t mode)
{
    if (DravikObject* listeners = SceneEvents().sceneLoaded)
    {
        // Scene and mode are value types, so the array holds the addresses of the by-value
        // parameters. They stay valid for the invoke because it finishes before this function
        // returns.
        void* arguments[] = {&scene, &mode};
        dravik_delegate_invoke(listeners, arguments, nullptr);
    }
}

void InternalSceneUnloaded(SceneScript scene)
{
    if (DravikObject* listeners = SceneEvents().sceneUnloaded)
    {
        void* arguments[] = {&scene};
        dravik_delegate_invoke(listeners, arguments, nullptr);
    }
}

// The order of the arguments is part of the event: listeners receive the scene that was active
// before, then the one that is active now.
void InternalActiveSceneChanged(SceneScript previous, SceneScript next)
{
    if (DravikObject* listeners = SceneEvents().activeSceneChanged)
    {
        void* arguments[] = {&previous, &next};
        dravik_delegate_invoke(listeners, arguments, nullptr);
    }
}

// ---- text assets ----

DravikString* TextAssetGetText(TextAssetScript* self)
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.TextAsset::get_text()", self);
}

constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kPrivateStatic = kDravikMethodPrivate | kDravikMethodStatic;
// Virtual without the new-slot flag, so the method takes over the slot of Object.Finalize instead
// of opening another one. kOverride below relies on the same rule.
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;
constexpr uint32_t kOverride = kDravikMethodPublic | kDravikMethodVirtual;
// New slot and final together give a method that fulfils an interface but cannot be overridden by
// derived classes.
constexpr uint32_t kInterfaceMember = kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
const DravikAttributeDefinition kRequiredByNativeCode[] = {{"VorlaEngine.RequiredByNativeCodeAttribute"}};

const DravikMethodDefinition kEmptyCtorMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EmptyCtor>},
};
const DravikFieldDefinition kWaitForSecondsFields[] = {
    {"m_Seconds", "System.Single", offsetof(WaitForSecondsScript, m_Seconds), kDravikFieldFamily},
};
const DravikMethodDefinition kWaitForSecondsMethods[] = {
    {".ctor", "System.Void", "System.Single", kCtor, DravikInstanceThunkFor<&WaitForSecondsCtor>},
};
// The offset counts from the start of the object and so includes the header: m_Ptr lies at 16, as
// the header's static_assert confirms.
const DravikFieldDefinition kCoroutineFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(CoroutineScript, m_Ptr), kDravikFieldFamily},
};
// The constructor is private, so scripts cannot create a Coroutine themselves. Finalize goes
// through the wrapper, which adds the base finalizer; the ReleaseCoroutine entry does the release
// alone.
const DravikMethodDefinition kCoroutineMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodSpecialName, DravikInstanceThunkFor<&EmptyCtor>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeReleasing<&ReleaseCoroutine>>},
    {"ReleaseCoroutine", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&ReleaseCoroutine>},
};
const DravikFieldDefinition kAsyncOperationFields[] = {
    {"m_Ptr", "System.IntPtr", offsetof(AsyncOperationScript, m_Ptr), kDravikFieldFamily},
    {"m_completeCallback", "System.Action`1<VorlaEngine.AsyncOperation>", offsetof(AsyncOperationScript, m_completeCallback),
     kDravikFieldPrivate},
};
// The request classes derived from AsyncOperation list only a constructor of their own and inherit
// the finalizer and the completion members from here.
const DravikMethodDefinition kAsyncOperationMethods[] = {
    {".ctor", "System.Void", "", kCtor, DravikInstanceThunkFor<&EmptyCtor>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&FinalizeReleasing<&InternalDestroy>>},
    {"InternalDestroy", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&InternalDestroy>},
    {"InvokeCompletionEvent", "System.Void", "", kDravikMethodPrivate, DravikInstanceThunkFor<&InvokeCompletionEvent>, kRequiredByNativeCode},
    {"add_completed", "System.Void", "System.Action`1<VorlaEngine.AsyncOperation>", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&AddCompleted>},
    {"remove_completed", "System.Void", "System.Action`1<VorlaEngine.AsyncOperation>", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&RemoveCompleted>},
};
const DravikFieldDefinition kResourceRequestFields[] = {
    {"m_Path", "System.String", offsetof(ResourceRequestScript, m_Path), kDravikFieldFamily},
    {"m_Type", "System.Type", offsetof(ResourceRequestScript, m_Type), kDravikFieldFamily},
};
const char* const kEnumeratorInterface[] = {"System.Collections.IEnumerator"};
// get_keepWaiting is abstract and has no thunk, so a derived class must supply it. The enumerator
// members are final and built on top of it, which leaves keepWaiting as the one member a new kind
// of wait has to write.
const DravikMethodDefinition kCustomYieldInstructionMethods[] = {
    {".ctor", "System.Void", "", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&EmptyCtor>},
    {"get_keepWaiting", "System.Boolean", "",
     kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodNewSlot | kDravikMethodAbstract | kDravikMethodSpecialName, nullptr},
    {"get_Current", "System.Object", "", kInterfaceMember | kDravikMethodSpecialName, DravikInstanceThunkFor<&CustomYieldCurrent>},
    {"MoveNext", "System.Boolean", "", kInterfaceMember, DravikInstanceThunkFor<&CustomYieldMoveNext>},
    {"Reset", "System.Void", "", kInterfaceMember, DravikInstanceThunkFor<&CustomYieldReset>},
};
const DravikFieldDefinition kWaitUntilFields[] = {
    {"m_Predicate", "System.Func`1<System.Boolean>", offsetof(WaitUntilScript, m_Predicate), kDravikFieldPrivate},
};
// get_keepWaiting has to match the abstract method in name and signature and must not open a new
// slot; otherwise MoveNext would not reach this version.
const DravikMethodDefinition kWaitUntilMethods[] = {
    {".ctor", "System.Void", "System.Func`1<System.Boolean>", kCtor, DravikInstanceThunkFor<&WaitUntilCtor>},
    {"get_keepWaiting", "System.Boolean", "", kOverride | kDravikMethodSpecialName, DravikInstanceThunkFor<&WaitUntilKeepWaiting>},
};
const DravikMethodDefinition kSetupCoroutineMethods[] = {
    {"InvokeMoveNext", "System.Void", "System.Collections.IEnumerator,System.IntPtr", kPublicStatic, DravikThunkFor<&InvokeMoveNext>,
     kRequiredByNativeCode},
    {"InvokeMember", "System.Object", "System.Object,System.String,System.Object", kPublicStatic, DravikThunkFor<&InvokeMember>,
     kRequiredByNativeCode},
};
// The header also declares templates under these two names, and the casts pick the plain
// functions. The parameter order differs: Load takes path then type, GetBuiltinResource takes type
// then path, and each signature string follows its function.
const DravikMethodDefinition kResourcesMethods[] = {
    {"Load", "VorlaEngine.Object", "System.String,System.Type", kPublicStatic,
     DravikThunkFor<static_cast<ObjectScript* (*)(DravikString*, DravikObject*)>(&ResourcesLoad)>},
    {"GetBuiltinResource", "VorlaEngine.Object", "System.Type,System.String", kPublicStatic,
     DravikThunkFor<static_cast<ObjectScript* (*)(DravikObject*, DravikString*)>(&GetBuiltinResource)>},
};
// SceneScript has no object header, so this offset is 0 from the start of the value, unlike the
// fields of the classes above.
const DravikFieldDefinition kSceneFields[] = {
    {"m_Handle", "System.Int32", offsetof(SceneScript, m_Handle), kDravikFieldPrivate},
};
const DravikMethodDefinition kSceneMethods[] = {
    {"get_handle", "System.Int32", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&SceneGetHandle>},
    {"GetHashCode", "System.Int32", "", kOverride, DravikInstanceThunkFor<&SceneGetHandle>},
    {"Equals", "System.Boolean", "System.Object", kOverride, DravikInstanceThunkFor<&SceneEquals>},
};
const DravikFieldDefinition kLoadSceneModeFields[] = {
    VORLA_ENUM_MEMBER("VorlaEngine.SceneManagement.LoadSceneMode", "Single", 0),
    VORLA_ENUM_MEMBER("VorlaEngine.SceneManagement.LoadSceneMode", "Additive", 1),
};

// The field and the accessors of an event must spell the same delegate type, so each spelling is
// kept once. The comma inside the angle brackets separates type arguments, while a comma outside
// them separates the parameters of a signature.
#define VORLA_SCENE_LOADED_ACTION \
    "VorlaEngine.Events.VorlaAction`2<VorlaEngine.SceneManagement.Scene,VorlaEngine.SceneManagement.LoadSceneMode>"
#define VORLA_SCENE_UNLOADED_ACTION "VorlaEngine.Events.VorlaAction`1<VorlaEngine.SceneManagement.Scene>"
#define VORLA_SCENE_CHANGED_ACTION "VorlaEngine.Events.VorlaAction`2<VorlaEngine.SceneManagement.Scene,VorlaEngine.SceneManagement.Scene>"

constexpr uint32_t kStaticEventField = kDravikFieldStatic | kDravikFieldPrivate;
// Static fields: the offsets count from the start of the class's static data block, not from an
// object.
const DravikFieldDefinition kSceneManagerFields[] = {
    {"sceneLoaded", VORLA_SCENE_LOADED_ACTION, offsetof(SceneManagerStatics, sceneLoaded), kStaticEventField},
    {"sceneUnloaded", VORLA_SCENE_UNLOADED_ACTION, offsetof(SceneManagerStatics, sceneUnloaded), kStaticEventField},
    {"activeSceneChanged", VORLA_SCENE_CHANGED_ACTION, offsetof(SceneManagerStatics, activeSceneChanged), kStaticEventField},
};
constexpr uint32_t kEventAccessor = kPublicStatic | kDravikMethodSpecialName;
// Accessors are public for scripts, while the Internal_ methods that raise the events are private
// and marked as required by native code.
const DravikMethodDefinition kSceneManagerMethods[] = {
    {"add_sceneLoaded", "System.Void", VORLA_SCENE_LOADED_ACTION, kEventAccessor, DravikThunkFor<&AddListener<&SceneManagerStatics::sceneLoaded>>},
    {"remove_sceneLoaded", "System.Void", VORLA_SCENE_LOADED_ACTION, kEventAccessor,
     DravikThunkFor<&RemoveListener<&SceneManagerStatics::sceneLoaded>>},
    {"add_sceneUnloaded", "System.Void", VORLA_SCENE_UNLOADED_ACTION, kEventAccessor,
     DravikThunkFor<&AddListener<&SceneManagerStatics::sceneUnloaded>>},
    {"remove_sceneUnloaded", "System.Void", VORLA_SCENE_UNLOADED_ACTION, kEventAccessor,
     DravikThunkFor<&RemoveListener<&SceneManagerStatics::sceneUnloaded>>},
    {"add_activeSceneChanged", "System.Void", VORLA_SCENE_CHANGED_ACTION, kEventAccessor,
     DravikThunkFor<&AddListener<&SceneManagerStatics::activeSceneChanged>>},
    {"remove_activeSceneChanged", "System.Void", VORLA_SCENE_CHANGED_ACTION, kEventAccessor,
     DravikThunkFor<&RemoveListener<&SceneManagerStatics::activeSceneChanged>>},
    {"Internal_SceneLoaded", "System.Void", "VorlaEngine.SceneManagement.Scene,VorlaEngine.SceneManagement.LoadSceneMode", kPrivateStatic,
     DravikThunkFor<&InternalSceneLoaded>, kRequiredByNativeCode},
    {"Internal_SceneUnloaded", "System.Void", "VorlaEngine.SceneManagement.Scene", kPrivateStatic, DravikThunkFor<&InternalSceneUnloaded>,
     kRequiredByNativeCode},
    {"Internal_ActiveSceneChanged", "System.Void", "VorlaEngine.SceneManagement.Scene,VorlaEngine.SceneManagement.Scene", kPrivateStatic,
     DravikThunkFor<&InternalActiveSceneChanged>, kRequiredByNativeCode},
};
#undef VORLA_SCENE_LOADED_ACTION
#undef VORLA_SCENE_UNLOADED_ACTION
#undef VORLA_SCENE_CHANGED_ACTION

const DravikMethodDefinition kTextAssetMethods[] = {
    {"get_text", "System.String", "", kDravikMethodPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&TextAssetGetText>},
    {"ToString", "System.String", "", kOverride, DravikInstanceThunkFor<&TextAssetGetText>},
};

constexpr uint32_t kClass = kDravikClassPublic;
// Sealed and abstract together are how .NET metadata expresses a static class: it can be neither
// derived from nor instantiated.
constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;
// A class whose base is also in this table comes after that base. Classes that add no fields give
// the size of their base struct, as both asset bundle requests do with AsyncOperationScript.
// SceneManager has no instance fields, so its last entry gives the size of the static block
// instead.
const DravikClassDefinition kCoroutineClasses[] = {
    {"VorlaEngine", "YieldInstruction", nullptr, kClass | kDravikClassSequentialLayout, sizeof(YieldInstructionScript), {}, kEmptyCtorMethods},
    {"VorlaEngine", "WaitForSeconds", "VorlaEngine.YieldInstruction", kClass | kDravikClassSealed | kDravikClassSequentialLayout,
     sizeof(WaitForSecondsScript), kWaitForSecondsFields, kWaitForSecondsMethods},
    {"VorlaEngine", "WaitForEndOfFrame", "VorlaEngine.YieldInstruction", kClass | kDravikClassSealed, sizeof(YieldInstructionScript), {},
     kEmptyCtorMethods},
    {"VorlaEngine", "WaitForFixedUpdate", "VorlaEngine.YieldInstruction", kClass | kDravikClassSealed, sizeof(YieldInstructionScript), {},
     kEmptyCtorMethods},
    {"VorlaEngine", "Coroutine", "VorlaEngine.YieldInstruction", kClass | kDravikClassSealed | kDravikClassSequentialLayout,
     sizeof(CoroutineScript), kCoroutineFields, kCoroutineMethods},
    {"VorlaEngine", "AsyncOperation", "VorlaEngine.YieldInstruction", kClass | kDravikClassSequentialLayout, sizeof(AsyncOperationScript),
     kAsyncOperationFields, kAsyncOperationMethods},
    {"VorlaEngine", "ResourceRequest", "VorlaEngine.AsyncOperation", kClass | kDravikClassSequentialLayout, sizeof(ResourceRequestScript),
     kResourceRequestFields, kEmptyCtorMethods},
    {"VorlaEngine", "AssetBundleRequest", "VorlaEngine.AsyncOperation", kClass | kDravikClassSequentialLayout, sizeof(AsyncOperationScript), {},
     kEmptyCtorMethods},
    {"VorlaEngine", "AssetBundleCreateRequest", "VorlaEngine.AsyncOperation", kClass | kDravikClassSequentialLayout,
     sizeof(AsyncOperationScript), {}, kEmptyCtorMethods},
    {"VorlaEngine", "CustomYieldInstruction", nullptr, kClass | kDravikClassAbstract, sizeof(DravikObject), {}, kCustomYieldInstructionMethods,
     {}, kEnumeratorInterface},
    {"VorlaEngine", "WaitUntil", "VorlaEngine.CustomYieldInstruction", kClass | kDravikClassSealed, sizeof(WaitUntilScript), kWaitUntilFields,
     kWaitUntilMethods},
    {"VorlaEngine", "SetupCoroutine", nullptr, kStaticClass, sizeof(DravikObject), {}, kSetupCoroutineMethods},
    {"VorlaEngine", "Resources", nullptr, kStaticClass, sizeof(DravikObject), {}, kResourcesMethods},
    {"VorlaEngine.SceneManagement", "Scene", "System.ValueType", kClass | kDravikClassSealed | kDravikClassSequentialLayout, sizeof(SceneScript),
     kSceneFields, kSceneMethods},
    {"VorlaEngine.SceneManagement", "LoadSceneMode", "System.Enum", kClass | kDravikClassSealed, 0, kLoadSceneModeFields, {}, {}, {}, nullptr, 0,
     "System.Int32"},
    {"VorlaEngine.SceneManagement", "SceneManager", nullptr, kClass, sizeof(DravikObject), kSceneManagerFields, kSceneManagerMethods, {}, {},
     nullptr, sizeof(SceneManagerStatics)},
    {"VorlaEngine", "TextAsset", "VorlaEngine.Object", kClass, sizeof(TextAssetScript), {}, kTextAssetMethods},
};
} // namespace

// Lets C++ code create the wait a script would get from "new". Allocation and construction are
// separate steps here, so the constructor function has to be called before the object is handed
// out.
WaitForSecondsScript* NewWaitForSeconds(float seconds)
{
    auto* wait = reinterpret_cast<WaitForSecondsScript*>(dravik_object_new(ScriptClassOf<WaitForSecondsScript>()));
    WaitForSecondsCtor(wait, seconds);
    return wait;
}

WaitUntilScript* NewWaitUntil(DravikObject* predicate)
{
    auto* wait = reinterpret_cast<WaitUntilScript*>(dravik_object_new(ScriptClassOf<WaitUntilScript>()));
    WaitUntilCtor(wait, predicate);
    return wait;
}

// Returns the object without checking it against the requested type. The template of the same name
// in the header adds that check and raises an invalid-cast exception on a mismatch, while null
// passes through.
ObjectScript* ResourcesLoad(DravikString* path, DravikObject* type)
{
    return VORLA_INTERNAL_CALL(ObjectScript*, "VorlaEngine.Resources::Load(System.String,System.Type)", path, type);
}

ObjectScript* GetBuiltinResource(DravikObject* type, DravikString* path)
{
    return VORLA_INTERNAL_CALL(ObjectScript*, "VorlaEngine.Resources::GetBuiltinResource(System.Type,System.String)", type, path);
}

// The returned span refers to the constant table itself, which lives as long as the program, so
// callers may keep it.
std::span<const DravikClassDefinition> GetCoroutineScriptClasses()
{
    return kCoroutineClasses;
}
} // namespace VorlaEngineScripts
