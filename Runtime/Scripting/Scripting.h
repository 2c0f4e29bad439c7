#pragma once
// Engine-side services between engine objects and their managed wrappers:
// binding, method lookup, logging and raising managed exceptions.
// Raises never return: the runtime unwinds into the managed caller, so they
// are called only from managed code (internal calls).

#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdarg>
#include <cstdint>

class Object;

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
