#pragma once
// A prepared call into a managed method, built on the stack by its caller.
// Runs on the calling thread, which must be attached to the runtime. The
// method must not be null. A thrown exception is logged (unless logging is
// switched off) and the Invoke forms give null, false or 0.

#include "Runtime/Scripting/ScriptingArguments.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

class ScriptingInvocation
{
public:
    explicit ScriptingInvocation(ScriptingMethodPtr method);
    ScriptingInvocation(ScriptingObjectPtr target, ScriptingMethodPtr method);
    // Any parameter count, base classes searched.
    ScriptingInvocation(ScriptingObjectPtr target, const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);
    // Null method when the class or the method is missing.
    ScriptingInvocation(const char* assembly, const char* nameSpace, const char* className, const char* methodName);

    ScriptingArguments& Arguments() { return m_Arguments; }
    void AddBoolean(bool value) { m_Arguments.AddBoolean(value); }
    void AddInt(int value) { m_Arguments.AddInt(value); }
    void AddFloat(float value) { m_Arguments.AddFloat(value); }
    void AddString(const char* utf8) { m_Arguments.AddString(utf8); }
    void AddScriptingString(ScriptingStringPtr value) { m_Arguments.AddScriptingString(value); }
    void AddObject(ScriptingObjectPtr value) { m_Arguments.AddObject(value); }
    void AddStruct(void* data) { m_Arguments.AddStruct(data); }
    void AddArray(ScriptingArrayPtr value) { m_Arguments.AddArray(value); }
    void AddEnum(int value) { m_Arguments.AddEnum(value); }
    void AddInt64(int64_t value) { m_Arguments.AddInt64(value); }
    void AddIntPtr(void* value) { m_Arguments.AddIntPtr(value); }
    void AddOutObject(ScriptingObjectPtr* variable) { m_Arguments.AddOutObject(variable); }

    // The plain call; the slot is required.
    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception, bool convertArguments = false);
    template<class T> T Invoke(ScriptingExceptionPtr* exception);
    template<class T> T Invoke()
    {
        ScriptingExceptionPtr exception = nullptr;
        return Invoke<T>(&exception);
    }
    // Null, without calling or logging, when the pack's count differs from
    // the parameter count; a null slot uses one of its own.
    ScriptingObjectPtr InvokeChecked(ScriptingExceptionPtr* exception);
    void AdjustArgumentsToMatchMethod() { m_Arguments.AdjustArgumentsToMatchMethod(method); }

    ScriptingArguments m_Arguments;
    ScriptingMethodPtr method;
    ScriptingObjectPtr object;
    // The target when object is null (methods of value types).
    void* valueTypeObject;
    int32_t objectInstanceIDContextForException;
    bool logException;
};

template<> void ScriptingInvocation::Invoke<void>(ScriptingExceptionPtr* exception);
template<> ScriptingObjectPtr ScriptingInvocation::Invoke<ScriptingObjectPtr>(ScriptingExceptionPtr* exception);
template<> ScriptingSystemTypeObjectPtr ScriptingInvocation::Invoke<ScriptingSystemTypeObjectPtr>(ScriptingExceptionPtr* exception);
template<> ScriptingStringPtr ScriptingInvocation::Invoke<ScriptingStringPtr>(ScriptingExceptionPtr* exception);
template<> bool ScriptingInvocation::Invoke<bool>(ScriptingExceptionPtr* exception);
template<> int ScriptingInvocation::Invoke<int>(ScriptingExceptionPtr* exception);
