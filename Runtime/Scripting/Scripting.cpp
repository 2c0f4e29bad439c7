#include "Runtime/Scripting/Scripting.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/ScriptingBackend/ScriptingBackendDravik.h"

#include <cstdio>

namespace Scripting
{
namespace
{
constexpr char kStackTraceFileUnavailable[] = "currently not available on dravik";

Object** WrapperSlot(ScriptingObjectPtr wrapper)
{
    return reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingObjectHeaderSize);
}

ScriptingExceptionPtr ExceptionFromCorlib(const char* nameSpace, const char* name, const char* message)
{
    return FromDravik(dravik_exception_from_name_msg(dravik_get_corlib(), nameSpace, name, message));
}
} // namespace

ScriptingObjectPtr GetCachedScriptingObject(const Object& object)
{
    const ObjectScriptingHandle& handle = object.GetCachedScriptingHandle();
    if (handle.weakness == 2)
        return handle.cachedObject;
    if (handle.handle == -1)
        return handle.cachedObject;
    return FromDravik(dravik_gchandle_get_target((uint32_t)handle.handle));
}

ScriptingObjectPtr ConnectScriptingWrapperToObject(ScriptingObjectPtr wrapper, Object* object)
{
    LockObjectCreation();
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

int32_t GetInstanceIDFor(ScriptingObjectPtr wrapper)
{
    Object* object = GetCachedPtrFromScriptingWrapper(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

ScriptingMethodPtr GetMethod(ScriptingClassPtr klass, const char* name)
{
    return klass != nullptr ? scripting_class_get_method_from_name(klass, name, -1) : nullptr;
}

ScriptingMethodPtr GetMethod(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
{
    return GetMethod(scripting_class_from_fullname(assembly, nameSpace, className), methodName);
}

ScriptingMethodPtr GetMethodWithSearchOptions(ScriptingClassPtr klass, const char* name, int filter)
{
    return klass != nullptr ? scripting_class_get_method_from_name_filter(klass, name, -1, filter) : nullptr;
}

void LogException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix, bool sendToCallbacks)
{
    StackTraceInfo info;
    scripting_stack_trace_info_for(exception, info);
    core::string message(kMemString);
    if (prefix != nullptr)
        message = prefix;
    message += info.condition;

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

void RuntimeObjectInitLogException(ScriptingObjectPtr object)
{
    if (object == nullptr)
        return;
    ScriptingExceptionPtr exception = nullptr;
    dravik_runtime_object_init(ToDravik(object), ToDravik(&exception));
    if (exception != nullptr)
        LogException(exception, 0, nullptr, true);
}

ScriptingExceptionPtr CreateManagedExceptionImpl(const char* nameSpace, const char* name, const char* format, va_list args)
{
    char message[kExceptionMessageBufferSize];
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
    return FromDravik(dravik_get_exception_argument_null(parameterName));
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
    va_list args;
    va_start(args, format);
    RaiseSystemExceptionImpl("NullReferenceException", format, args);
}

void RaiseArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseSystemExceptionImpl("ArgumentException", format, args);
}

void RaiseInvalidOperationException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseSystemExceptionImpl("InvalidOperationException", format, args);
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
    scripting_raise_exception(FromDravik(dravik_exception_from_class_msg(klass, message)));
}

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
