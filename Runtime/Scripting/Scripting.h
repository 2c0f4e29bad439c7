#pragma once
// Engine-side services between engine objects and their managed wrappers:
// binding, method lookup, logging and raising managed exceptions.
// Raises never return: the runtime unwinds into the managed caller, so they
// are called only from managed code (internal calls).

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdarg>
#include <cstdint>

class Object;
class GameObject;
namespace Vorla
{
class Type;
class Component;
}

namespace Scripting
{
// Exception messages are formatted into a buffer of this size.
constexpr size_t kExceptionMessageBufferSize = 5120;

// Under the object-creation lock: an engine object that already has a live
// wrapper keeps it (returned, the given one stays unbound); otherwise the
// wrapper is bound and returned.
ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object);
// The engine object held in the wrapper's first field; null for null.
Object* GetCachedPtrFromScriptingWrapper(ScriptingObjectPtr wrapper);
void SetCachedPtrOnScriptingWrapper(ScriptingObjectPtr wrapper, Object* object);
int32_t GetInstanceIDFor(ScriptingObjectPtr wrapper);
// The engine object's wrapper when it is alive (strong: the cached pointer; weak: the runtime's target).
ScriptingObjectPtr GetCachedScriptingObject(const Object& object);

// Null for null and for script components (their binding makes their
// wrapper); else the live cached wrapper, or a new one of the managed class
// of the object's nearest native type that has one.
ScriptingObjectPtr ScriptingWrapperFor(Object* object);
// The object behind the ID (loaded when needed), then ScriptingWrapperFor.
ScriptingObjectPtr GetScriptingWrapperForInstanceID(int32_t instanceID);
ScriptingClassPtr TypeToScriptingType(const Vorla::Type* type);
// Script classes map to MonoBehaviour; a class standing for a native type
// maps to that type; null otherwise.
const Vorla::Type* GetTypeFromScriptingClass(ScriptingClassPtr klass);

// True when at least one script component received it (in component order).
bool SendScriptingMessage(GameObject& gameObject, const char* methodName, ScriptingObjectPtr argument);

// Destruction from script code.
void DestroyObjectFromScriptingImmediate(Object* object, bool allowDestroyingAssets);
void DestroyObjectFromScripting(int32_t instanceID, float delay);
void DisableBehaviours(GameObject& gameObject);

// A new scriptable object of the type's class, or null; its wrapper.
ScriptingObjectPtr CreateScriptableObjectWithType(ScriptingSystemTypeObjectPtr type, bool resetAndApplyDefaults);
// The engine side of a scriptable object that script code made with new.
void CreateEngineScriptableObject(ScriptingObjectPtr wrapper);

// Walks up from the class, each class's own methods only, before the stop class.
ScriptingMethodPtr GetOverrideMethodOnly(const char* name, ScriptingClassPtr klass, ScriptingClassPtr stopClass);
ScriptingClassPtr GetFirstNonGenericParentClass(ScriptingClassPtr klass, ScriptingClassPtr stopClass);

// Element operations of reference arrays; no index checks.
void SetScriptingArrayObjectElementImpl(ScriptingArrayPtr array, uint32_t index, ScriptingObjectPtr object);
void SetScriptingArrayStringElementImpl(ScriptingArrayPtr array, uint32_t index, ScriptingStringPtr string);
ScriptingObjectPtr* GetScriptingArrayObjectElementImpl(ScriptingArrayPtr array, uint32_t index);
ScriptingStringPtr* GetScriptingArrayStringElementImpl(ScriptingArrayPtr array, uint32_t index);
ScriptingStringPtr GetScriptingArrayStringElementNoRefImpl(ScriptingArrayPtr array, uint32_t index);

bool IsSystemCollectionsGenericList(ScriptingClassPtr klass);
bool IsSystemCollectionsGenericDictionary(ScriptingClassPtr klass);
ScriptingFieldPtr BackingArrayFieldForListOfT(ScriptingClassPtr klass);

// Any parameter count, base classes searched; null for a null class.
ScriptingMethodPtr GetMethod(ScriptingClassPtr klass, const char* name);
ScriptingMethodPtr GetMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName);
ScriptingMethodPtr GetMethodWithSearchOptions(ScriptingClassPtr klass, const char* name, int filter);

// One log entry (flags 0x20100, file "currently not available on dravik",
// line -1) with the exception's message and stack traces.
void LogException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix = nullptr, bool sendToCallbacks = true);
void RuntimeObjectInitLogException(ScriptingObjectPtr object);

ScriptingExceptionPtr CreateManagedExceptionImpl(const char* nameSpace, const char* name, const char* format, va_list args);
ScriptingExceptionPtr CreateNullReferenceException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
ScriptingExceptionPtr CreateArgumentNullException(const char* parameterName);
ScriptingExceptionPtr CreateNullExceptionObject(ScriptingObjectPtr object);

[[noreturn]] void RaiseDotNetExceptionImpl(const char* nameSpace, const char* name, const char* format, va_list args);
[[noreturn]] void RaiseSystemExceptionImpl(const char* name, const char* format, va_list args);
[[noreturn]] void RaiseNullException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseInvalidOperationException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseArgumentNullException(const char* parameterName);
// System.NullReferenceException with an empty message (the object is ignored).
[[noreturn]] void RaiseNullExceptionObject(ScriptingObjectPtr object);
// VorlaEngine.VorlaException from the script manager's second assembly.
[[noreturn]] void RaiseMonoException(const char* format, ...) __attribute__((format(printf, 1, 2)));

// System.NullReferenceException "(null)" when the value is null; else the value.
ScriptingObjectPtr RaiseIfNull(ScriptingObjectPtr value);
void* RaiseIfNull(void* value);
ScriptingSystemTypeObjectPtr RaiseIfNull(ScriptingSystemTypeObjectPtr value);
} // namespace Scripting

// 0 for a null array.
uint32_t GetScriptingArraySize(ScriptingArrayPtr array);

// A game object with a transform, named "New Game Object" for a null name.
GameObject& MonoCreateGameObject(const char* name);
// The added component's wrapper, or null after the logged refusal.
ScriptingObjectPtr MonoAddComponentWithType(GameObject& gameObject, ScriptingSystemTypeObjectPtr type);
// 0 for null; else the CRC-32 of the name's UTF-8 bytes.
int32_t PropertyNameFromString(ScriptingStringPtr name);
