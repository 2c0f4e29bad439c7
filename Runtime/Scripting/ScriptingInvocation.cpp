/*
 * Calls a managed method with a packed argument list and turns its boxed result into a native
 * type. The constructors find the method, and the pointer form of Invoke does the call, the
 * exception check and the logging. InvokeChecked adds an argument count check in front, and the
 * typed Invoke specializations convert what comes back.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

// The other constructors delegate here, so these defaults hold for them all: no target, exceptions
// logged, and 0 as the instance ID in the log.
ScriptingInvocation::ScriptingInvocation(ScriptingMethodPtr m)
    : method(m), object(nullptr), valueTypeObject(nullptr), objectInstanceIDContextForException(0), logException(true)
{
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr target, ScriptingMethodPtr m) : ScriptingInvocation(m)
{
    object = target;
}

ScriptingInvocation::ScriptingInvocation(ScriptingObjectPtr target, const char* methodName)
    : ScriptingInvocation(Scripting::GetMethod(scripting_object_get_class(target), methodName))
{
    object = target;
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
    : ScriptingInvocation(Scripting::GetMethod(klass, methodName))
{
}

ScriptingInvocation::ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className, const char* methodName)
    : ScriptingInvocation(Scripting::GetMethod(assembly, nameSpace, className, methodName))
{
}

ScriptingObjectPtr ScriptingInvocation::Invoke(ScriptingExceptionPtr* exception, bool convertArguments)
{
    *exception = nullptr;
    // A managed object takes precedence over valueTypeObject. With neither set the target is null,
    // as for a static method.
    void* target = object != nullptr ? static_cast<void*>(object) : valueTypeObject;
    ScriptingObjectPtr result = scripting_method_invoke(method, target, m_Arguments, exception, convertArguments);
    if (*exception == nullptr)
        return result;
    if (logException)
        Scripting::LogException(*exception, objectInstanceIDContextForException, nullptr, true);
    // After an exception the result is dropped, so callers must test the exception to tell a
    // failure from a method that returned null.
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocation::InvokeChecked(ScriptingExceptionPtr* exception)
{
    // On a count mismatch the method is not called, nothing is logged and the caller's exception
    // variable keeps its old value.
    if (!m_Arguments.CheckArgumentsAgainstMethod(method))
        return nullptr;
    // Invoke writes through its exception pointer without a test, so a caller that passes null
    // gets this local instead.
    ScriptingExceptionPtr local = nullptr;
    return Invoke(exception != nullptr ? exception : &local, false);
}

template<> void ScriptingInvocation::Invoke<void>(ScriptingExceptionPtr* exception)
{
    // This and the other typed forms pass the pointer straight on, so unlike InvokeChecked they
    // need a non-null exception pointer.
    Invoke(exception, false);
}

template<> ScriptingObjectPtr ScriptingInvocation::Invoke<ScriptingObjectPtr>(ScriptingExceptionPtr* exception)
{
    return Invoke(exception, false);
}

template<> ScriptingSystemTypeObjectPtr ScriptingInvocation::Invoke<ScriptingSystemTypeObjectPtr>(ScriptingExceptionPtr* exception)
{
    // The cast checks nothing: the method must really return a System.Type.
    return reinterpret_cast<ScriptingSystemTypeObjectPtr>(Invoke(exception, false));
}

template<> ScriptingStringPtr ScriptingInvocation::Invoke<ScriptingStringPtr>(ScriptingExceptionPtr* exception)
{
    return ToScriptingString(Invoke(exception, false));
}

template<> bool ScriptingInvocation::Invoke<bool>(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception, false);
    // There is nothing to unbox after an exception or for a null result, so both read as false.
    if (*exception != nullptr || result == nullptr)
        return false;
    // The boxed bool is read as one byte, and any non-zero value counts as true.
    return *static_cast<const uint8_t*>(scripting_object_unbox(result)) != 0;
}

template<> int ScriptingInvocation::Invoke<int>(ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr result = Invoke(exception, false);
    // A 0 can also be the method's real result; only the exception variable shows a failed call.
    if (*exception != nullptr || result == nullptr)
        return 0;
    // Reads four bytes from the box, so the method must return a 32-bit integer or an enum of that
    // size.
    return *static_cast<const int32_t*>(scripting_object_unbox(result));
}
