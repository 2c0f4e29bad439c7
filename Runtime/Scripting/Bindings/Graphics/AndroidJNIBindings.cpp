/*
 * Registers functions that do no work under the names the script-side Java bridge calls. They are
 * grouped by signature rather than by meaning: many table rows share one function, because only
 * the parameter list and result type have to fit while the answer is fixed. Handle results go
 * through a trailing pointer and all end in NullHandle; other results are returned by value. No
 * state is kept, so the calls may come in any order.
 */
#include "Runtime/Scripting/Bindings/Graphics/GraphicsBindings.h"

#include "Runtime/Scripting/Bindings/CoreModuleBindings.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"

#include <cstdint>

// The Java bridge's calls exist so that the script-side bridge links; this
// platform has no Java VM, so each answers "nothing": a null handle written
// to its by-reference result, null, zero or false.
namespace
{
// (..., System.IntPtr& result): the null handle.
void NullHandle(intptr_t* result)
{
    // A missing result address is tolerated. Otherwise the write keeps the caller from going on
    // with whatever its variable held before.
    if (result != nullptr)
        *result = 0;
}

// These forwarders differ only in the leading parameters they discard. The parameters must stay in
// the signature, because the registered type comes from it and the result pointer has to arrive in
// last position.
void NullHandleOfString(ScriptingStringPtr, intptr_t* result) { NullHandle(result); }
void NullHandleOf(intptr_t, intptr_t* result) { NullHandle(result); }
void NullHandleOfMember(intptr_t, ScriptingStringPtr, ScriptingStringPtr, intptr_t* result) { NullHandle(result); }
// Serves both the instance and the static object call, since the first handle is ignored either
// way. The argument array is not read.
void NullHandleOfCall(intptr_t, intptr_t, ScriptingArrayPtr, intptr_t* result) { NullHandle(result); }
void NullHandleOfField(intptr_t, intptr_t, intptr_t* result) { NullHandle(result); }
void NullHandleOfArray(ScriptingArrayPtr, intptr_t* result) { NullHandle(result); }
void NullHandleOfObjectArray(ScriptingArrayPtr, intptr_t, intptr_t* result) { NullHandle(result); }
void NullHandleOfNewObjectArray(int32_t, intptr_t, intptr_t, intptr_t* result) { NullHandle(result); }
void NullHandleOfElement(intptr_t, int32_t, intptr_t* result) { NullHandle(result); }
void NullHandleOfProxy(ScriptingObjectPtr, intptr_t* result) { NullHandle(result); }

void Nothing() {}
// The calls above hand out only null handles, so deleting one leaves nothing to release.
void NothingOf(intptr_t) {}
void NothingOfElement(intptr_t, int32_t, intptr_t) {}

// Used for string and array results alike: the script gets a null reference, not an empty string
// or array, and has to test for it.
ScriptingObjectPtr NullOf(intptr_t) { return nullptr; }
ScriptingObjectPtr NullOfCall(intptr_t, intptr_t, ScriptingArrayPtr) { return nullptr; }
ScriptingObjectPtr NullOfField(intptr_t, intptr_t) { return nullptr; }

// As an array length, 0 keeps a loop bounded by it from running, although the matching array
// conversion gives null.
int32_t ZeroOf(intptr_t) { return 0; }
// Zero of the Java type the call reads (Boolean as bool, Char as char16_t):
// the script side calls through that result type.
template<class T>
T ZeroOfCall(intptr_t, intptr_t, ScriptingArrayPtr)
{
    // T() value-initialises: false for bool, 0 for the integers, 0.0 for float and double, the
    // zero code unit for char16_t.
    return T();
}
// A field read passes two handles and no argument array, so it cannot share ZeroOfCall although
// the value is the same.
template<class T>
T ZeroOfField(intptr_t, intptr_t)
{
    return T();
}

// Adjacent string literals are joined, so name must be a literal: "GetArrayLength" registers as
// "VorlaEngine.AndroidJNI::GetArrayLength". The helper class's row is written out because its
// prefix differs.
#define JNI_CALL(name, function) VORLA_ICALL_ENTRY("VorlaEngine.AndroidJNI::" name, function)
// Rows whose name starts with INTERNAL_CALL_ use a function with a by-reference result; the others
// return by value or return nothing. The null from ExceptionOccurred reads, by JNI convention, as
// no pending exception.
const InternalCallEntry kJavaBridgeCalls[] = {
    VORLA_ICALL_ENTRY("VorlaEngine.AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy", NullHandleOfProxy),
    JNI_CALL("INTERNAL_CALL_FindClass", NullHandleOfString),
    JNI_CALL("INTERNAL_CALL_NewStringUTF", NullHandleOfString),
    JNI_CALL("INTERNAL_CALL_FromReflectedMethod", NullHandleOf),
    JNI_CALL("INTERNAL_CALL_FromReflectedField", NullHandleOf),
    JNI_CALL("INTERNAL_CALL_NewGlobalRef", NullHandleOf),
    JNI_CALL("INTERNAL_CALL_GetObjectClass", NullHandleOf),
    JNI_CALL("INTERNAL_CALL_ExceptionOccurred", NullHandle),
    JNI_CALL("ExceptionClear", Nothing),
    JNI_CALL("DeleteGlobalRef", NothingOf),
    JNI_CALL("DeleteLocalRef", NothingOf),
    JNI_CALL("GetStringUTFChars", NullOf),
    JNI_CALL("GetArrayLength", ZeroOf),
    JNI_CALL("FromBooleanArray", NullOf),
    JNI_CALL("FromByteArray", NullOf),
    JNI_CALL("FromCharArray", NullOf),
    JNI_CALL("FromShortArray", NullOf),
    JNI_CALL("FromIntArray", NullOf),
    JNI_CALL("FromLongArray", NullOf),
    JNI_CALL("FromFloatArray", NullOf),
    JNI_CALL("FromDoubleArray", NullOf),
    JNI_CALL("INTERNAL_CALL_GetMethodID", NullHandleOfMember),
    JNI_CALL("INTERNAL_CALL_GetFieldID", NullHandleOfMember),
    JNI_CALL("INTERNAL_CALL_GetStaticMethodID", NullHandleOfMember),
    JNI_CALL("INTERNAL_CALL_GetStaticFieldID", NullHandleOfMember),
    JNI_CALL("CallStringMethod", NullOfCall),
    JNI_CALL("CallIntMethod", ZeroOfCall<int32_t>),
    JNI_CALL("CallBooleanMethod", ZeroOfCall<bool>),
    JNI_CALL("CallShortMethod", ZeroOfCall<int16_t>),
    JNI_CALL("CallByteMethod", ZeroOfCall<int8_t>),
    JNI_CALL("CallCharMethod", ZeroOfCall<char16_t>),
    JNI_CALL("CallFloatMethod", ZeroOfCall<float>),
    JNI_CALL("CallDoubleMethod", ZeroOfCall<double>),
    JNI_CALL("CallLongMethod", ZeroOfCall<int64_t>),
    JNI_CALL("CallStaticStringMethod", NullOfCall),
    JNI_CALL("CallStaticIntMethod", ZeroOfCall<int32_t>),
    JNI_CALL("CallStaticBooleanMethod", ZeroOfCall<bool>),
    JNI_CALL("CallStaticShortMethod", ZeroOfCall<int16_t>),
    JNI_CALL("CallStaticByteMethod", ZeroOfCall<int8_t>),
    JNI_CALL("CallStaticCharMethod", ZeroOfCall<char16_t>),
    JNI_CALL("CallStaticFloatMethod", ZeroOfCall<float>),
    JNI_CALL("CallStaticDoubleMethod", ZeroOfCall<double>),
    JNI_CALL("CallStaticLongMethod", ZeroOfCall<int64_t>),
    JNI_CALL("INTERNAL_CALL_CallObjectMethod", NullHandleOfCall),
    JNI_CALL("INTERNAL_CALL_CallStaticObjectMethod", NullHandleOfCall),
    JNI_CALL("GetStringField", NullOfField),
    JNI_CALL("GetBooleanField", ZeroOfField<bool>),
    JNI_CALL("GetByteField", ZeroOfField<int8_t>),
    JNI_CALL("GetCharField", ZeroOfField<char16_t>),
    JNI_CALL("GetShortField", ZeroOfField<int16_t>),
    JNI_CALL("GetIntField", ZeroOfField<int32_t>),
    JNI_CALL("GetLongField", ZeroOfField<int64_t>),
    JNI_CALL("GetFloatField", ZeroOfField<float>),
    JNI_CALL("GetDoubleField", ZeroOfField<double>),
    JNI_CALL("INTERNAL_CALL_GetObjectField", NullHandleOfField),
    JNI_CALL("INTERNAL_CALL_ToBooleanArray", NullHandleOfArray),
    JNI_CALL("INTERNAL_CALL_ToByteArray", NullHandleOfArray),
    JNI_CALL("INTERNAL_CALL_ToCharArray", NullHandleOfArray),
    JNI_CALL("INTERNAL_CALL_ToShortArray", NullHandleOfArray),
    JNI_CALL("INTERNAL_CALL_ToIntArray", NullHandleOfArray),
    JNI_CALL("INTERNAL_CALL_ToLongArray", NullHandleOfArray),
    JNI_CALL("INTERNAL_CALL_ToFloatArray", NullHandleOfArray),
    JNI_CALL("INTERNAL_CALL_ToDoubleArray", NullHandleOfArray),
    JNI_CALL("INTERNAL_CALL_ToObjectArray", NullHandleOfObjectArray),
    JNI_CALL("INTERNAL_CALL_NewObjectArray", NullHandleOfNewObjectArray),
    JNI_CALL("INTERNAL_CALL_GetObjectArrayElement", NullHandleOfElement),
    JNI_CALL("SetObjectArrayElement", NothingOfElement),
};
#undef JNI_CALL
// Adding or dropping a row stops the build until this number is changed too. It counts rows only,
// so a misspelt or repeated name goes unnoticed.
static_assert(sizeof(kJavaBridgeCalls) / sizeof(kJavaBridgeCalls[0]) == 67);
} // namespace

void RegisterJavaBridgeBindings()
{
    RegisterInternalCallTable(kJavaBridgeCalls);
}
