/*
 * Links native engine objects to their managed wrappers and serves script requests to create,
 * destroy, message or look up those objects. The link has two halves, a native pointer inside the
 * wrapper and a handle on the native object, and ConnectScriptingWrapperToObject sets both under
 * the object creation lock. ScriptingWrapperFor reuses a linked wrapper or makes one, while
 * GetTypeFromScriptingClass maps from managed class to native type. Among the exception helpers,
 * the Create functions return an exception and the Raise functions throw it without coming back.
 * Functions that may lose an object midway, such as SendScriptingMessage, keep its instance ID and
 * look it up again.
 */
#include "Runtime/Scripting/Scripting.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Misc/DelayedCallManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/LazyScriptCache.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/CRC32.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

#include <cstdio>
#include <cstring>

namespace Scripting
{
namespace
{
constexpr char kStackTraceFileUnavailable[] = "currently not available on dravik";

// The native pointer sits directly behind the managed object header, so the managed class must
// keep that field first. The address is computed without a null check, so callers must pass a real
// wrapper.
Object** WrapperSlot(ScriptingObjectPtr wrapper)
{
    return reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize);
}

ScriptingExceptionPtr ExceptionFromCorlib(const char* nameSpace, const char* name, const char* message)
{
    return scripting_exception_from_name_msg(scripting_get_corlib(), nameSpace, name, message);
}
} // namespace

// A weakness of 2 or a handle of -1 selects the pointer stored in the record itself; other records
// are resolved through their garbage collector handle. The result can be null, which callers take
// to mean that there is no wrapper.
ScriptingObjectPtr GetCachedScriptingObject(const Object& object)
{
    const ObjectScriptingHandle& handle = object.GetCachedScriptingHandle();
    if (handle.weakness == 2)
        return handle.cachedObject;
    if (handle.handle == -1)
        return handle.cachedObject;
    return scripting_gchandle_get_target((uint32_t)handle.handle);
}

// Callers must go on with the returned wrapper, not the one they passed. If two threads each make
// a wrapper for the same object, the first to get the lock links its own. The second then finds
// that one and returns it, and its own wrapper is left unlinked.
ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object)
{
    LockObjectCreation();
    // This check has to happen under the lock even though ScriptingWrapperFor has already looked,
    // because that earlier look is made without it.
    ScriptingObjectPtr existing = GetCachedScriptingObject(*object);
    if (existing != nullptr)
    {
        UnlockObjectCreation();
        return existing;
    }
    SetCachedPtrOnScriptingWrapper(wrapper, object);
    object->SetCachedScriptingObject(wrapper);
    UnlockObjectCreation();
    return wrapper;
}

Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper)
{
    return wrapper != nullptr ? *WrapperSlot(wrapper) : nullptr;
}

void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, Object* object)
{
    *WrapperSlot(wrapper) = object;
}

// Zero stands for no object: it is returned for a null wrapper and for a wrapper whose native
// pointer is null. GetScriptingWrapperForInstanceID treats 0 the same way.
int32_t GetInstanceIDFor(ScriptingObjectPtr wrapper)
{
    Object* object = GetCachedPtrFromScriptingWrapper(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingMethodPtr GetMethod(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr ? scripting_class_get_method_from_name(klass, name, -1) : nullptr;
}

// A class that is not found needs no test here, because the overload above turns a null class into
// a null method.
ScriptingMethodPtr GetMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    return GetMethod(scripting_class_from_fullname(assembly, nameSpace, className), methodName);
}

ScriptingMethodPtr GetMethodWithSearchOptions(ScriptingClassPtr klass, const char* name, int filter)
{
    return klass != nullptr ? scripting_class_get_method_from_name_filter(klass, name, -1, filter) : nullptr;
}

// The logged text is the prefix, if given, followed directly by the condition, so any separator
// must be part of the prefix: "Load: " and "Error" give "Load: Error".
void LogException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool sendToCallbacks)
{
    StackTraceInfo info;
    scripting_stack_trace_info_for(exception, info);
    core::string message(kMemString);
    if (prefix != nullptr)
        message = prefix;
    message += info.condition;

    // The record borrows character pointers from message and info. Both must stay alive and
    // unchanged until the log call returns, so the message is completed before its pointer is
    // taken.
    DebugStringToFileData data;
    data.message = message.c_str();
    data.strippedStacktrace = info.strippedStacktrace.c_str();
    data.stacktrace = info.stacktrace.c_str();
    data.errorNum = 0;
    data.file = kStackTraceFileUnavailable;
    data.line = -1;
    data.mode = kLogMessageFlagException | kLogMessageFlagScriptingError;
    data.instanceID = instanceID;
    data.identifier = 0;
    data.entryCallback = nullptr;
    data.sendToCallbacks = sendToCallbacks;
    DebugStringToFilePostprocessedStacktrace(data);
}

// Runs the default constructor on an object that is already allocated. An exception is logged
// without an instance ID and stops here, so the caller gets no sign of it.
void RuntimeObjectInitLogException(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    scripting_object_invoke_default_constructor(object, &exception);
    if (exception != nullptr)
        LogException(exception, 0, nullptr, true);
}

ScriptingExceptionPtr CreateManagedExceptionImpl(const char* nameSpace, const char* name, const char* format, va_list args)
{
    char message[kExceptionMessageBufferSize];
    // Long text is cut, not overrun: with a buffer of N bytes, at most N - 1 characters and the
    // terminator are kept. The argument list is used up here, so a caller may only end it
    // afterwards.
    vsnprintf(message, sizeof(message), format, args);
    return ExceptionFromCorlib(nameSpace, name, message);
}

ScriptingExceptionPtr CreateNullReferenceException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr e = CreateManagedExceptionImpl("System", "NullReferenceException", format, args);
    va_end(args);
    return e;
}

ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr e = CreateManagedExceptionImpl("System", "InvalidOperationException", format, args);
    va_end(args);
    return e;
}

ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName)
{
    return scripting_exception_argument_null(parameterName);
}

ScriptingExceptionPtr CreateNullExceptionObject(ScriptingObjectPtr)
{
    return ExceptionFromCorlib("System", "NullReferenceException", "");
}

void RaiseDotNetExceptionImpl(const char* nameSpace, const char* name, const char* format, va_list args)
{
    scripting_raise_exception(CreateManagedExceptionImpl(nameSpace, name, format, args));
}

void RaiseSystemExceptionImpl(const char* name, const char* format, va_list args)
{
    RaiseDotNetExceptionImpl("System", name, format, args);
}

void RaiseNullException(const char* format, ...)
{
    // The list ends before the raise, which never returns.
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr exception = CreateManagedExceptionImpl("System", "NullReferenceException", format, args);
    va_end(args);
    scripting_raise_exception(exception);
}

void RaiseArgumentException(const char* format, ...)
{
    // The list ends before the raise, which never returns.
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr exception = CreateManagedExceptionImpl("System", "ArgumentException", format, args);
    va_end(args);
    scripting_raise_exception(exception);
}

void RaiseInvalidOperationException(const char* format, ...)
{
    // The list ends before the raise, which never returns.
    va_list args;
    va_start(args, format);
    ScriptingExceptionPtr exception = CreateManagedExceptionImpl("System", "InvalidOperationException", format, args);
    va_end(args);
    scripting_raise_exception(exception);
}

void RaiseArgumentNullException(const char* parameterName)
{
    scripting_raise_exception(CreateArgumentNullException(parameterName));
}

void RaiseNullExceptionObject(ScriptingObjectPtr object)
{
    scripting_raise_exception(CreateNullExceptionObject(object));
}

void RaiseMonoException(const char* format, ...)
{
    char message[kExceptionMessageBufferSize];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof(message), format, args);
    va_end(args);

    // The class stays null if there is no manager, no image or no class of that name. All three
    // cases end in the same fallback to a plain System exception.
    ScriptingClassPtr klass = nullptr;
    if (MonoManager* manager = GetMonoManagerPtr())
    {
        ScriptingImagePtr image = manager->GetAssemblyImage(1);
        if (image != nullptr)
            klass = scripting_class_from_name(image, "VorlaEngine", "VorlaException");
    }
    // Without the engine's script classes the refusal still reaches script code.
    if (klass == nullptr)
        scripting_raise_exception(ExceptionFromCorlib("System", "Exception", message));
    // Reached only when the class was found, since the raise above does not return.
    scripting_raise_exception(scripting_exception_from_class_msg(klass, message));
}

// Hands the value back so that a check can wrap an expression in place. Code after the call can
// rely on a non-null value, because the raise never returns.
ScriptingObjectPtr RaiseIfNull(ScriptingObjectPtr value)
{
    if (value == nullptr)
        RaiseNullException("(null)");
    return value;
}

void* RaiseIfNull(void* value)
{
    if (value == nullptr)
        RaiseNullException("(null)");
    return value;
}

ScriptingSystemTypeObjectPtr RaiseIfNull(ScriptingSystemTypeObjectPtr value)
{
    if (value == nullptr)
        RaiseNullException("(null)");
    return value;
}
} // namespace Scripting

namespace Scripting
{
namespace
{
// A class counts as derived from itself. Either argument may be null and then gives false, so a
// core class that was not found matches nothing.
bool IsOrDerives(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return klass != nullptr && base != nullptr && (klass == base || scripting_class_is_subclass_of(klass, base));
}

bool IsScriptClass(ScriptingClassPtr klass, const CoreScriptingClasses& core)
{
    return IsOrDerives(klass, core.monoBehaviour) || IsOrDerives(klass, core.scriptableObject);
}
} // namespace

ScriptingClassPtr TypeToScriptingType(const Vorla::Type* type)
{
    ScriptingManager* manager = GetScriptingManagerPtr();
    return manager != nullptr ? manager->ClassForNativeType(type) : nullptr;
}

ScriptingObjectPtr ScriptingWrapperFor(Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (ScriptingObjectPtr cached = GetCachedScriptingObject(*object))
        return cached;
    // A scripted object that has no wrapper gets null. The search below would otherwise give it a
    // wrapper of a native type's class instead of its own script class.
    if (object->IsAScriptedObject())
        return nullptr;
    ScriptingManager* manager = GetScriptingManagerPtr();
    if (manager == nullptr)
        return nullptr;
    const Vorla::Type* root = TypeOf<Object>();
    // Walks up from the most derived native type, so an object whose own type has no managed class
    // gets the wrapper class of its nearest mapped ancestor. The walk ends before the root type,
    // so an object with no mapped type below Object gets null.
    for (const Vorla::Type* type = object->GetType(); type != nullptr && type != root; type = type->GetBaseClass())
    {
        if (ScriptingClassPtr klass = manager->ClassForNativeType(type))
        {
            ScriptingObjectPtr wrapper = scripting_object_new(klass);
            return wrapper != nullptr ? ConnectScriptingWrapperToObject(wrapper, object) : nullptr;
        }
    }
    return nullptr;
}

ScriptingObjectPtr GetScriptingWrapperForInstanceID(int32_t instanceID)
{
    return instanceID != 0 ? ScriptingWrapperFor(InstanceIDToObject(instanceID)) : nullptr;
}

// Climbs from the class through its parents until a name matches a native type of the same kind,
// script or non-script. It gives up with null once it leaves the classes derived from the managed
// base object.
const Vorla::Type* GetTypeFromScriptingClass(ScriptingClassPtr klass)
{
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    if (core == nullptr || klass == nullptr)
        return nullptr;
    const bool scriptClass = IsScriptClass(klass, *core);
    const Vorla::Type* monoBehaviour = Vorla::Type::FindTypeByName("MonoBehaviour");
    for (ScriptingClassPtr current = klass; current != nullptr && IsOrDerives(current, core->object);
         current = scripting_class_get_parent(current))
    {
        const char* name = scripting_class_get_name(current);
        // Scriptable objects are MonoBehaviour objects on the native side, as
        // CreateScriptableObjectWithType shows, so the name is swapped before the lookup.
        if (current == core->scriptableObject)
            name = "MonoBehaviour";
        const Vorla::Type* type = Vorla::Type::FindTypeByName(name, Vorla::Type::kCaseSensitive);
        if (type == nullptr)
            continue;
        // A matching name is not enough. Take a script class Light derived from MonoBehaviour, and
        // a native type Light that is not: the native side gives false, scriptClass is true, and
        // the walk goes on to the parent class.
        const bool derivesFromBehaviour = monoBehaviour != nullptr && type->IsDerivedFrom(monoBehaviour);
        if (derivesFromBehaviour == scriptClass)
            return type;
    }
    return nullptr;
}

// Returns true if at least one script component had the method, whatever the method did. An
// inactive game object receives nothing.
bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument)
{
    if (!gameObject.IsActive())
        return false;
    if ((GetExecutionRestrictions() & kDisableSendMessage) != 0)
        WarningStringObject("SendMessage cannot be called during Awake, CheckConsistency, or OnValidate.", gameObject.GetInstanceID());
    const int32_t gameObjectID = gameObject.GetInstanceID();
    const Vorla::Type* monoBehaviour = TypeOf<MonoBehaviour>();
    bool received = false;
    // The count is read again on each pass, because an invoked script can add or remove
    // components.
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vorla::Component* component = gameObject.GetComponentPtrAtIndex(i);
        // Only components whose native type is exactly MonoBehaviour pass, which is what makes the
        // cast below valid.
        if (component == nullptr || component->GetType() != monoBehaviour)
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*component);
        // A component without a managed instance has nothing to invoke on, and one without a class
        // has nothing to search, so both are passed over.
        if (GetCachedScriptingObject(behaviour) == nullptr || behaviour.GetClass() == nullptr)
            continue;
        ScriptingMethodPtr method = FindMethodCached(behaviour.GetClass(), methodName);
        if (method == nullptr)
            continue;
        behaviour.InvokeMethodOrCoroutineChecked(method, argument);
        received = true;
        // The invoked script may have destroyed the game object, and the reference would then
        // dangle, so even reading the component count would be invalid. The ID saved before the
        // loop allows the test without touching the object.
        if (Object::IDToPointer(gameObjectID) == nullptr)
            return true;
    }
    return received;
}

void DestroyObjectFromScriptingImmediate(Object* object, bool)
{
    if (object != nullptr && CheckAllowDestruction(object))
        DestroyObjectHighLevel(object);
}

void DisableBehaviours(GameObject& gameObject)
{
    for (int i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vorla::Component* component = gameObject.GetComponentPtrAtIndex(i);
        if (component != nullptr && component->Is<Behaviour>())
            component->SetEnabled(false);
    }
}

// With a delay of zero or less, the target's behaviours are switched off at once, along with those
// of its direct children if it is a game object, and the destruction itself is still handed to the
// delayed path. With a delay such as 2.5, nothing is disabled here.
void DestroyObjectFromScripting(int32_t instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        ErrorString("Destroy may not be called from edit mode! Use DestroyImmediate instead.\nAlso think twice if you really want to "
                    "destroy something in edit mode. Since this will destroy objects permanently.");
        return;
    }
    Object* object = InstanceIDToObject(instanceID);
    if (object == nullptr)
        return;
    if (delay <= 0.0f)
    {
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
        {
            GameObject& gameObject = static_cast<GameObject&>(*object);
            DisableBehaviours(gameObject);
            if (Transform* transform = gameObject.QueryComponent<Transform>())
            {
                for (int i = 0; i < transform->GetChildrenCount(); ++i)
                {
                    if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                        DisableBehaviours(*child);
                }
            }
        }
        // Disabling can run script code that destroys the target, so the earlier pointer must not
        // be used again. The lookup by ID either confirms the object or ends the call.
        object = Object::IDToPointer(instanceID);
        if (object == nullptr)
            return;
    }
    if (CheckAllowDestruction(object))
        DestroyObjectDelayed(object, delay);
}

ScriptingObjectPtr CreateScriptableObjectWithType(ScriptingSystemTypeObjectPtr type, bool resetAndApplyDefaults)
{
    ScriptingClassPtr klass = scripting_class_from_systemtypeinstance(type);
    if (klass == nullptr)
        return nullptr;
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // The class has to be set before the other steps: the reset works on a component that has its
    // script class, and the wrapper returned at the end is read from the component's cache.
    behaviour->SetClass(klass);
    if (resetAndApplyDefaults)
        ResetAndApplyDefaultReferencesOnNewMonoBehaviour(*behaviour, true);
    return GetCachedScriptingObject(*behaviour);
}

// Handles a script object made with new, which has a managed half but no native one. A wrapper
// that already holds a native pointer is left alone.
void CreateEngineScriptableObject(ScriptingObjectPtr wrapper)
{
    if (wrapper == nullptr || GetCachedPtrFromScriptingWrapper(wrapper) != nullptr)
        return;
    ScriptingClassPtr klass = scripting_object_get_class(wrapper);
    const char* nameSpace = scripting_class_get_namespace(klass);
    const char* name = scripting_class_get_name(klass);
    // The dot is printed only when there is a namespace: Game and Item give "Game.Item", while a
    // class outside any namespace gives just "Item".
    WarningString(Format("%s%s%s must be instantiated using the ScriptableObject.CreateInstance method instead of new %s.", nameSpace,
                         nameSpace[0] != '\0' ? "." : "", name, name)
                      .c_str());
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(
        Object::Produce(TypeOf<MonoBehaviour>(), TypeOf<MonoBehaviour>(), 0, kMemBaseObject, kCreateObjectDefault));
    // Passing the wrapper hands over the instance the script already holds;
    // CreateScriptableObjectWithType has none to pass.
    behaviour->SetClass(klass, wrapper);
    ResetAndApplyDefaultReferencesOnNewMonoBehaviour(*behaviour, true);
}

// Looks at one class at a time from klass upwards and ends before stopClass, so a method declared
// there does not count as an override. With Child, Middle and Base as the chain and Base as
// stopClass, only Child and Middle are searched. klass itself is searched even when it equals
// stopClass.
ScriptingMethodPtr GetOverrideMethodOnly(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    for (ScriptingClassPtr current = klass; current != nullptr; current = scripting_class_get_parent(current))
    {
        if (current == stopClass && current != klass)
            break;
        if (ScriptingMethodPtr method = GetMethodWithSearchOptions(current, name, ScriptingMethodFiltering::kDontSearchBaseClasses))
            return method;
    }
    return nullptr;
}

// Skips both generic definitions and their constructed forms. If Generic<int> derives from Base,
// starting at Generic<int> gives Base, and a non-generic klass comes back unchanged. The result
// can be stopClass, even a generic one, or null when the parents run out.
ScriptingClassPtr GetFirstNonGenericParentClass(ScriptingClassPtr klass, ScriptingClassPtr stopClass)
{
    while (klass != nullptr && klass != stopClass && (scripting_class_is_generic(klass) || scripting_class_is_inflated(klass)))
        klass = scripting_class_get_parent(klass);
    return klass;
}

void SetScriptingArrayObjectElementImpl(ScriptingArrayPtr array, uint32_t index, ScriptingObjectPtr object)
{
    *GetScriptingArrayObjectElementImpl(array, index) = object;
}

void SetScriptingArrayStringElementImpl(ScriptingArrayPtr array, uint32_t index, ScriptingStringPtr string)
{
    *GetScriptingArrayStringElementImpl(array, index) = string;
}

// Gives the address of the slot, which the setter above writes through. The stride is the size of
// one reference, so the array must hold references and not value types.
ScriptingObjectPtr* GetScriptingArrayObjectElementImpl(ScriptingArrayPtr array, uint32_t index)
{
    return static_cast<ScriptingObjectPtr*>(scripting_array_element_ptr(array, index, sizeof(ScriptingObjectPtr)));
}

ScriptingStringPtr* GetScriptingArrayStringElementImpl(ScriptingArrayPtr array, uint32_t index)
{
    return static_cast<ScriptingStringPtr*>(scripting_array_element_ptr(array, index, sizeof(ScriptingStringPtr)));
}

ScriptingStringPtr GetScriptingArrayStringElementNoRefImpl(ScriptingArrayPtr array, uint32_t index)
{
    return *GetScriptingArrayStringElementImpl(array, index);
}

// Metadata names carry the number of type parameters after a backtick, so List<T> is "List`1". The
// image test keeps out a class of the same name from another assembly.
bool IsSystemCollectionsGenericList(ScriptingClassPtr klass)
{
    return klass != nullptr && scripting_class_get_image(klass) == scripting_get_corlib() &&
           std::strcmp(scripting_class_get_name(klass), "List`1") == 0;
}

bool IsSystemCollectionsGenericDictionary(ScriptingClassPtr klass)
{
    return klass != nullptr && scripting_class_get_image(klass) == scripting_get_corlib() &&
           std::strcmp(scripting_class_get_name(klass), "Dictionary`2") == 0;
}

// The backing array is found by position, as the second field listed, and not by name, so this
// depends on the field order of the core library's list class. Other classes, and lists with fewer
// than two fields, give null.
ScriptingFieldPtr BackingArrayFieldForListOfT(ScriptingClassPtr klass)
{
    if (!IsSystemCollectionsGenericList(klass))
        return nullptr;
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    scripting_class_get_fields(klass, fields);
    return fields.size() >= 2 ? fields[1] : nullptr;
}
} // namespace Scripting

// A null array counts as empty, so a loop bounded by this size needs no null check of its own.
uint32_t GetScriptingArraySize(ScriptingArrayPtr array)
{
    return array != nullptr ? scripting_array_length(array) : 0;
}

GameObject& MonoCreateGameObject(const char* name)
{
    return CreateGameObject(core::string(name != nullptr ? name : "New Game Object"), "Transform", nullptr);
}

// Script classes are added by their managed class, and the rest through the native type with
// exactly the same name. Each failure returns null instead of raising an exception.
ScriptingObjectPtr MonoAddComponentWithType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type)
{
    const int32_t gameObjectID = gameObject.GetInstanceID();
    ScriptingClassPtr klass = scripting_class_from_systemtypeinstance(type);
    if (klass == nullptr)
    {
        WarningStringObject("AddComponent asking for invalid type", gameObjectID);
        return nullptr;
    }
    const CoreScriptingClasses* core = GetCoreScriptingClassesPtr();
    core::string error(kMemString);
    Vorla::Component* component = nullptr;
    // MonoBehaviour itself has to be refused before the subclass test. If it fell through to the
    // native branch, its name could match the native type and add a component with no script
    // class.
    if (core != nullptr && klass == core->monoBehaviour)
    {
        ErrorStringObject("AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.",
                          gameObjectID);
        return nullptr;
    }
    if (core != nullptr && scripting_class_is_subclass_of(klass, core->monoBehaviour))
        component = AddScriptComponent(gameObject, klass, &error);
    else
    {
        const Vorla::Type* native = Vorla::Type::FindTypeByName(scripting_class_get_name(klass), Vorla::Type::kCaseSensitive);
        if (native == nullptr)
        {
            WarningStringObject(
                Format("AddComponent asking for \"%s\" which is not a Vorla engine type.", scripting_class_get_name(klass)).c_str(),
                gameObjectID);
            return nullptr;
        }
        component = AddComponent(gameObject, native, &error);
    }
    if (component == nullptr)
    {
        // Adding a component can run script code that destroys the game object, so the entry
        // refers to it only if the saved ID still resolves, and uses 0 otherwise.
        if (!error.empty())
            VORLA_LOG_AT(error.c_str(), kLogMessageFlagLog, Object::IDToPointer(gameObjectID) != nullptr ? gameObjectID : 0);
        return nullptr;
    }
    // A native component may get its first wrapper here, while a script component must already
    // have one or the result is null.
    return Scripting::ScriptingWrapperFor(component);
}

int32_t PropertyNameFromString(ScriptingStringPtr name)
{
    if (name == nullptr)
        return 0;
    const core::string text = scripting_cpp_string_for(name);
    // The ID is a checksum of the text's bytes without the terminator, so equal names give equal
    // IDs on every call, though different names can collide. The cast keeps the bits and can turn
    // the value negative: 0xFFFFFFFF becomes -1.
    return (int32_t)CRCDone(CRCFeed(CRCBegin(), text.c_str(), text.size()));
}
