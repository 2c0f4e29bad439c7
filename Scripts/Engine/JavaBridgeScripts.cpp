/*
 * Connects the script layer to Java through JNI: script objects wrap Java objects and classes,
 * their methods are called and their fields read, and pending Java exceptions become script
 * exceptions. A call runs from the exported functions at the end into CallMember, which derives a
 * signature from the arguments and the result class, finds the method id, turns the arguments into
 * jvalues, makes the typed call and converts what comes back. The plain JNI functions forward to
 * internal calls, while most Safe forms also check for a Java exception afterwards. Wrappers hold
 * global references; argument strings, arrays and runnables are local references deleted after the
 * call. Three script classes keep statics filled on first use, and the tables tie the functions to
 * the script classes by name and parameter list.
 */
#include "Scripts/Engine/JavaBridgeScripts.h"

#include "Scripts/Engine/LoggingScripts.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>
#include <vector>

namespace VorlaEngineScripts
{
namespace
{
// The signatures with fixed texts.
constexpr const char* kObjectSignature = "Ljava/lang/Object;";
// JNI writes a class type as L, the class name with slashes and a closing semicolon. SignatureOf
// hands these texts out whole, so the semicolon has to stay: signatures are built by plain
// joining, with no separator of their own.
constexpr const char* kStringSignature = "Ljava/lang/String;";
constexpr const char* kRunnableSignature = "Ljava/lang/Runnable;";
constexpr const char* kClassSignature = "Ljava/lang/Class;";
// What an object and a class object are asked for their Java class's name.
constexpr const char* kGetClassMethod = "getClass";
constexpr const char* kGetNameMethod = "getName";
// The class the class cache is made from, and its lookup by name.
constexpr const char* kJavaLangClass = "java/lang/Class";
constexpr const char* kForNameMethod = "forName";
// The Java side's reflection support: four static lookups, the second and
// third serving method and field members.
constexpr const char* kReflectionClass = "com/vorla/bridge/Reflection";
// Each row is a method name and its JNI signature. The row number is also the index into
// s_ReflectionHelperMethods, so ReflectionMember's callers, which pass 1 for methods and 2 for
// fields, depend on this order, as do the offsets in kReflectionFields. The closing Z of rows 1
// and 2 takes the static flag.
constexpr const char* kReflectionMethods[4][2] = {
    {"constructorOf", "(Ljava/lang/Class;[Ljava/lang/Class;)Ljava/lang/reflect/Constructor;"},
    {"methodOf", "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;Z)Ljava/lang/reflect/Method;"},
    {"fieldOf", "(Ljava/lang/Class;Ljava/lang/String;Ljava/lang/String;Z)Ljava/lang/reflect/Field;"},
    {"typeOf", "(Ljava/lang/reflect/Member;)Ljava/lang/Class;"},
};
// The proxies' Java side and the interface of runnables.
constexpr const char* kProxyClass = "com/vorla/bridge/Proxies";
constexpr const char* kProxyMethod = "create";
// Reads as a long and a Class in, an Object out.
constexpr const char* kProxySignature = "(JLjava/lang/Class;)Ljava/lang/Object;";
// Written with dots, unlike the slashed names around it, because it goes through the lookup by
// name of java.lang.Class and not through JNI's FindClass, which wants slashes.
constexpr const char* kRunnableInterface = "java.lang.Runnable";
// What CheckException asks of a pending Java exception.
constexpr const char* kThrowableClass = "java/lang/Throwable";
constexpr const char* kToStringMethod = "toString";
constexpr const char* kToStringSignature = "()Ljava/lang/String;";
constexpr const char* kStackTextClass = "android/util/Log";
constexpr const char* kStackTextMethod = "getStackTraceString";
// A static method taking the throwable as its argument, whereas toString is called on the
// exception itself; SafeCheckException therefore needs one jvalue for this call and none for the
// other.
constexpr const char* kStackTextSignature = "(Ljava/lang/Throwable;)Ljava/lang/String;";
// Array conversion's element classes.
constexpr const char* kJavaStringClass = "java/lang/String";
constexpr const char* kJavaObjectClass = "java/lang/Object";

// The errors' texts.
constexpr const char* kNullObjectMessage = "JNI: Init'd AndroidJavaObject with null ptr!";
constexpr const char* kNullClassMessage = "JNI: Init'd AndroidJavaClass with null ptr!";
constexpr const char* kArrayRankMessage = "JNI: System.Array in n dimensions is not allowed";
// The texts that end in an opening quote are completed by the code that raises them, which adds
// the type's name and the closing quote.
constexpr const char* kUnknownSignatureMessage = "JNI: Unknown signature for type '";
constexpr const char* kCreatingClassMessage = "Creating AndroidJavaClass from ";
constexpr const char* kUnknownArgumentMessage = "JNI: Unknown argument type '";
constexpr const char* kUnknownArrayMessage = "JNI: Unknown array type '";
constexpr const char* kUnknownResultMessage = "JNI: Unknown return type '";
constexpr const char* kUnknownFieldMessage = "JNI: Unknown field type '";

DravikClass* CoreClass(const char* name)
{
    // The lookup is repeated at each call and nothing is cached here. The comparisons below such
    // as klass == CoreClass(...) rely on the runtime giving the same class pointer for the same
    // name.
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", name);
}

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

// The noreturn mark matters to the callers: functions such as SignatureOf and
// HelperConvertToJNIArray end with this call and have no return statement after it.
[[noreturn]] void RaiseError(const std::string& message)
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "Exception", message.c_str()));
}

// ---- AndroidJNI: each forwards to its internal call ----

intptr_t JNIFindClass(DravikString* name)
{
    // IntPtr results come back through the trailing reference parameter of the internal call, not
    // as its return value. The local starts at zero so that zero, JNI's null, is the answer if the
    // call writes nothing.
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_FindClass(System.String,System.IntPtr&)", name, &result);
    return result;
}

intptr_t JNINewGlobalRef(intptr_t object)
{
    // Unlike a local reference, a global one outlives the current native call and keeps its Java
    // object alive until DeleteGlobalRef, so whoever stores the result owns that deletion.
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_NewGlobalRef(System.IntPtr,System.IntPtr&)", object, &result);
    return result;
}

intptr_t JNIGetObjectClass(intptr_t object)
{
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_GetObjectClass(System.IntPtr,System.IntPtr&)", object, &result);
    return result;
}

intptr_t JNIExceptionOccurred()
{
    // In JNI this gives a new local reference and leaves the exception pending; ExceptionClear has
    // to follow before most other JNI calls may be made.
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_ExceptionOccurred(System.IntPtr&)", &result);
    return result;
}

void JNIExceptionClear()
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::ExceptionClear()");
}

void JNIDeleteGlobalRef(intptr_t object)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::DeleteGlobalRef(System.IntPtr)", object);
}

void JNIDeleteLocalRef(intptr_t object)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::DeleteLocalRef(System.IntPtr)", object);
}

intptr_t JNINewStringUTF(DravikString* text)
{
    // The new Java string is a local reference that the caller has to delete.
    // HelperDeleteJNIArgArray does this for arguments, and the array conversion does it after each
    // element.
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_NewStringUTF(System.String,System.IntPtr&)", text, &result);
    return result;
}

DravikString* JNIGetStringUTFChars(intptr_t text)
{
    return VORLA_INTERNAL_CALL(DravikString*, "VorlaEngine.AndroidJNI::GetStringUTFChars(System.IntPtr)", text);
}

intptr_t JNIFromReflectedMethod(intptr_t member)
{
    // A method id is a handle and not a reference: it is not deleted, and it stays valid after the
    // reflection object it came from has been let go, as long as the class stays loaded.
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_FromReflectedMethod(System.IntPtr,System.IntPtr&)", member, &result);
    return result;
}

intptr_t JNIFromReflectedField(intptr_t member)
{
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_FromReflectedField(System.IntPtr,System.IntPtr&)", member, &result);
    return result;
}

// GetMethodID, GetFieldID and their static forms share one parameter list.
#define JNI_MEMBER_ID(Function, Name)                                                                                        \
    intptr_t Function(intptr_t klass, DravikString* name, DravikString* signature)                                          \
    {                                                                                                                        \
        intptr_t result = 0;                                                                                                 \
        VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_" Name "(System.IntPtr,System.String,System.String,System.IntPtr&)", \
                            klass, name, signature, &result);                                                                \
        return result;                                                                                                       \
    }
// JNI looks up static and instance members separately, and the instance form does not find a
// static member. That is why HelperMemberID takes both forms and picks one by its isStatic flag.
JNI_MEMBER_ID(JNIGetMethodID, "GetMethodID")
JNI_MEMBER_ID(JNIGetFieldID, "GetFieldID")
JNI_MEMBER_ID(JNIGetStaticMethodID, "GetStaticMethodID")
JNI_MEMBER_ID(JNIGetStaticFieldID, "GetStaticFieldID")
#undef JNI_MEMBER_ID

// The typed calls: (object or class, method id, jvalue[]) -> the result.
#define JNI_CALL_OF(Result, Function, Name)                                                                            \
    Result Function(intptr_t target, intptr_t method, DravikArray* arguments)                                          \
    {                                                                                                                  \
        return VORLA_INTERNAL_CALL(Result, "VorlaEngine.AndroidJNI::" Name "(System.IntPtr,System.IntPtr,VorlaEngine.jvalue[])", \
                                   target, method, arguments);                                                         \
    }
JNI_CALL_OF(DravikString*, JNICallStringMethod, "CallStringMethod")
JNI_CALL_OF(int32_t, JNICallIntMethod, "CallIntMethod")
JNI_CALL_OF(bool, JNICallBooleanMethod, "CallBooleanMethod")
JNI_CALL_OF(int16_t, JNICallShortMethod, "CallShortMethod")
JNI_CALL_OF(int8_t, JNICallByteMethod, "CallByteMethod")
JNI_CALL_OF(char16_t, JNICallCharMethod, "CallCharMethod")
JNI_CALL_OF(float, JNICallFloatMethod, "CallFloatMethod")
JNI_CALL_OF(double, JNICallDoubleMethod, "CallDoubleMethod")
JNI_CALL_OF(int64_t, JNICallLongMethod, "CallLongMethod")
JNI_CALL_OF(DravikString*, JNICallStaticStringMethod, "CallStaticStringMethod")
JNI_CALL_OF(int32_t, JNICallStaticIntMethod, "CallStaticIntMethod")
JNI_CALL_OF(bool, JNICallStaticBooleanMethod, "CallStaticBooleanMethod")
JNI_CALL_OF(int16_t, JNICallStaticShortMethod, "CallStaticShortMethod")
JNI_CALL_OF(int8_t, JNICallStaticByteMethod, "CallStaticByteMethod")
JNI_CALL_OF(char16_t, JNICallStaticCharMethod, "CallStaticCharMethod")
JNI_CALL_OF(float, JNICallStaticFloatMethod, "CallStaticFloatMethod")
JNI_CALL_OF(double, JNICallStaticDoubleMethod, "CallStaticDoubleMethod")
JNI_CALL_OF(int64_t, JNICallStaticLongMethod, "CallStaticLongMethod")
#undef JNI_CALL_OF

intptr_t JNICallObjectMethod(intptr_t target, intptr_t method, DravikArray* arguments)
{
    // Object results are references and return as IntPtr through a reference parameter, so this
    // call and its static twin cannot use the macro for directly returned values.
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_CallObjectMethod(System.IntPtr,System.IntPtr,VorlaEngine.jvalue[],System.IntPtr&)",
                        target, method, arguments, &result);
    return result;
}

intptr_t JNICallStaticObjectMethod(intptr_t target, intptr_t method, DravikArray* arguments)
{
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void,
                        "VorlaEngine.AndroidJNI::INTERNAL_CALL_CallStaticObjectMethod(System.IntPtr,System.IntPtr,VorlaEngine.jvalue[],System.IntPtr&)",
                        target, method, arguments, &result);
    return result;
}

// The typed field reads: (object, field id) -> the value.
#define JNI_FIELD_OF(Result, Function, Name)                                                                             \
    Result Function(intptr_t target, intptr_t field)                                                                     \
    {                                                                                                                    \
        return VORLA_INTERNAL_CALL(Result, "VorlaEngine.AndroidJNI::" Name "(System.IntPtr,System.IntPtr)", target, field); \
    }
// Byte values are read as signed, as Java has them, while the script table names System.Byte. The
// eight bits are the same on both sides: 0xC8 is -56 in Java and 200 in script.
JNI_FIELD_OF(DravikString*, JNIGetStringField, "GetStringField")
JNI_FIELD_OF(bool, JNIGetBooleanField, "GetBooleanField")
JNI_FIELD_OF(int8_t, JNIGetByteField, "GetByteField")
JNI_FIELD_OF(char16_t, JNIGetCharField, "GetCharField")
JNI_FIELD_OF(int16_t, JNIGetShortField, "GetShortField")
JNI_FIELD_OF(int32_t, JNIGetIntField, "GetIntField")
JNI_FIELD_OF(int64_t, JNIGetLongField, "GetLongField")
JNI_FIELD_OF(float, JNIGetFloatField, "GetFloatField")
JNI_FIELD_OF(double, JNIGetDoubleField, "GetDoubleField")
#undef JNI_FIELD_OF

intptr_t JNIGetObjectField(intptr_t target, intptr_t field)
{
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_GetObjectField(System.IntPtr,System.IntPtr,System.IntPtr&)", target,
                        field, &result);
    return result;
}

int32_t JNIGetArrayLength(intptr_t array)
{
    return VORLA_INTERNAL_CALL(int32_t, "VorlaEngine.AndroidJNI::GetArrayLength(System.IntPtr)", array);
}

// The primitive arrays, both ways.
#define JNI_ARRAYS_OF(Name, ElementType)                                                                                \
    intptr_t JNITo##Name##Array(DravikArray* values)                                                                   \
    {                                                                                                                  \
        intptr_t result = 0;                                                                                           \
        VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_To" #Name "Array(" ElementType "[],System.IntPtr&)", values, \
                            &result);                                                                                  \
        return result;                                                                                                 \
    }                                                                                                                  \
    DravikArray* JNIFrom##Name##Array(intptr_t array)                                                                  \
    {                                                                                                                  \
        return VORLA_INTERNAL_CALL(DravikArray*, "VorlaEngine.AndroidJNI::From" #Name "Array(System.IntPtr)", array);   \
    }
// The first name is Java's and goes into the function names, the second is the script element
// type, so Short pairs with System.Int16 and Float with System.Single. A mismatch would ask for an
// internal call under a wrong parameter list.
JNI_ARRAYS_OF(Boolean, "System.Boolean")
JNI_ARRAYS_OF(Byte, "System.Byte")
JNI_ARRAYS_OF(Char, "System.Char")
JNI_ARRAYS_OF(Short, "System.Int16")
JNI_ARRAYS_OF(Int, "System.Int32")
JNI_ARRAYS_OF(Long, "System.Int64")
JNI_ARRAYS_OF(Float, "System.Single")
JNI_ARRAYS_OF(Double, "System.Double")
#undef JNI_ARRAYS_OF

intptr_t JNIToObjectArray(DravikArray* references, intptr_t elementClass)
{
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_ToObjectArray(System.IntPtr[],System.IntPtr,System.IntPtr&)",
                        references, elementClass, &result);
    return result;
}

intptr_t JNINewObjectArray(int32_t length, intptr_t elementClass, intptr_t initial)
{
    // The initial reference is put into each slot of the new array; zero leaves the slots null, to
    // be filled by SetObjectArrayElement.
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_NewObjectArray(System.Int32,System.IntPtr,System.IntPtr,System.IntPtr&)",
                        length, elementClass, initial, &result);
    return result;
}

intptr_t JNIGetObjectArrayElement(intptr_t array, int32_t index)
{
    // JNI makes a new local reference for the element at each call, so a loop over a long array
    // has to delete them as it goes or it can exhaust the local reference table.
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_GetObjectArrayElement(System.IntPtr,System.Int32,System.IntPtr&)",
                        array, index, &result);
    return result;
}

void JNISetObjectArrayElement(intptr_t array, int32_t index, intptr_t value)
{
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::SetObjectArrayElement(System.IntPtr,System.Int32,System.IntPtr)", array, index, value);
}

// ---- AndroidJNISafe: the call, then the pending-exception check ----

struct AndroidJavaExceptionScript
{
    // The exception base comes first, so a pointer to this struct is also a pointer to a
    // System.Exception object. SafeCheckException writes the message through it before raising the
    // same object.
    CorlibException base;
    DravikString* mJavaStackTrace;
};

DravikArray* NewJValues(uint32_t length);

// A pending Java exception becomes an AndroidJavaException with its text and
// Java stack text; the references made on the way go in every case.
void SafeCheckException()
{
    // Zero means that no exception is pending. This is the usual way out, taken after each
    // successful Safe operation, so nothing is allocated before it.
    const intptr_t exception = JNIExceptionOccurred();
    if (exception == 0)
        return;
    // The exception has to be cleared before Java is asked about it, since JNI does not allow
    // calls such as FindClass while one is pending. The local reference just taken keeps the
    // throwable reachable afterwards.
    JNIExceptionClear();
    const intptr_t throwable = JNIFindClass(dravik_string_new(kThrowableClass));
    const intptr_t stackTexts = JNIFindClass(dravik_string_new(kStackTextClass));
    DravikString* text = nullptr;
    DravikString* stack = nullptr;
    try
    {
        // The plain JNI forms are used on purpose: a Safe form would come back into this function
        // if describing the exception failed in Java.
        const intptr_t toString = JNIGetMethodID(throwable, dravik_string_new(kToStringMethod), dravik_string_new(kToStringSignature));
        const intptr_t stackText =
            JNIGetStaticMethodID(stackTexts, dravik_string_new(kStackTextMethod), dravik_string_new(kStackTextSignature));
        text = JNICallStringMethod(exception, toString, NewJValues(0));
        DravikArray* argument = NewJValues(1);
        // The static helper receives the throwable as its one argument, written straight into
        // element 0 of the jvalue array.
        static_cast<JValueScript*>(dravik_array_addr(argument, sizeof(JValueScript), 0))->l = exception;
        stack = JNICallStaticStringMethod(stackTexts, stackText, argument);
    }
    catch (const DravikManagedException&)
    {
        // The same three deletions as on the normal way, made here because the rethrow leaves the
        // function before reaching them.
        JNIDeleteLocalRef(exception);
        JNIDeleteLocalRef(throwable);
        JNIDeleteLocalRef(stackTexts);
        throw;
    }
    JNIDeleteLocalRef(exception);
    JNIDeleteLocalRef(throwable);
    JNIDeleteLocalRef(stackTexts);
    // By now both texts are script strings, so the raised object holds no Java reference and can
    // outlive the local ones deleted above.
    DravikObject* raised = dravik_object_new(CoreClass("AndroidJavaException"));
    auto* script = reinterpret_cast<AndroidJavaExceptionScript*>(raised);
    script->base.message = text;
    script->mJavaStackTrace = stack;
    dravik_raise_exception(raised);
}

// AndroidJNISafe's form of an operation: the operation, then the check.
template<auto Operation>
struct SafeCall;
// Takes the function's result and argument types apart from the pointer given as template
// argument, so that Call has exactly the same parameter list. Its address can then go to
// DravikThunkFor just as the plain function's can.
template<class Result, class... Arguments, Result (*Operation)(Arguments...)>
struct SafeCall<Operation>
{
    static Result Call(Arguments... arguments)
    {
        // A void result cannot be kept in a variable across the check, so it needs a branch of its
        // own.
        if constexpr (std::is_void_v<Result>)
        {
            Operation(arguments...);
            SafeCheckException();
        }
        else
        {
            // The result is taken before the check and dropped if the check raises; after a failed
            // JNI call its value means nothing, so a caller sees either a usable result or the
            // exception.
            Result result = Operation(arguments...);
            SafeCheckException();
            return result;
        }
    }
};

intptr_t SafeFindClass(DravikString* name)
{
    const intptr_t result = JNIFindClass(name);
    SafeCheckException();
    return result;
}

intptr_t SafeNewGlobalRef(intptr_t object)
{
    const intptr_t result = JNINewGlobalRef(object);
    SafeCheckException();
    return result;
}

intptr_t SafeGetObjectClass(intptr_t object)
{
    const intptr_t result = JNIGetObjectClass(object);
    SafeCheckException();
    return result;
}

void SafeDeleteGlobalRef(intptr_t object)
{
    // Zero is skipped, so clean-up code can pass a reference that was never made. There is also no
    // exception check here: a deletion in a catch block must not replace the exception being
    // handled with a newer Java one.
    if (object != 0)
        JNIDeleteGlobalRef(object);
}

void SafeDeleteLocalRef(intptr_t object)
{
    // As for global references, zero is accepted. HelperMemberID depends on this when its lookup
    // raised before giving a member, and WrapAndDeleteLocalRef when it was given a null reference.
    if (object != 0)
        JNIDeleteLocalRef(object);
}

// ---- GlobalJavaObjectRef ----

void GlobalRefConstruct(GlobalJavaObjectRefScript* self, intptr_t reference)
{
    // The caller keeps its own reference; this object makes and owns a second, global one. Zero is
    // allowed and stays zero, which is how a class wrapper gets an m_jobject that refers to
    // nothing.
    self->m_disposed = false;
    self->m_jobject = reference == 0 ? 0 : SafeNewGlobalRef(reference);
}

void GlobalRefDispose(GlobalJavaObjectRefScript* self)
{
    // Both Dispose and Finalize of the script class lead here, and an owning AndroidJavaObject may
    // dispose it as well. The flag makes the second and later calls do nothing, so the global
    // reference is deleted once.
    if (self->m_disposed)
        return;
    // The flag is set before the deletion, and it alone marks the object as disposed: m_jobject
    // keeps its old value.
    self->m_disposed = true;
    if (self->m_jobject != 0)
        SafeDeleteGlobalRef(self->m_jobject);
}

intptr_t GlobalRefToAddress(GlobalJavaObjectRefScript* self)
{
    return self->m_jobject;
}

GlobalJavaObjectRefScript* NewGlobalRef(intptr_t reference)
{
    // The constructor function is called directly, since dravik_object_new gives the object
    // without running the script constructor.
    auto* ref = reinterpret_cast<GlobalJavaObjectRefScript*>(dravik_object_new(ScriptClassOf<GlobalJavaObjectRefScript>()));
    GlobalRefConstruct(ref, reference);
    return ref;
}

// ---- AndroidJavaObject and AndroidJavaClass ----

struct AndroidJavaObjectStatics
{
    // The layout of the script class's static block. The static entries of kJavaObjectFields take
    // their offsets from here, and the class definition reserves the block with this struct's
    // size, so the three have to change together.
    bool enableDebugPrints;
    AndroidJavaClassScript* s_JavaLangClass;
};

AndroidJavaObjectStatics& JavaObjectStatics()
{
    // The block belongs to the AndroidJavaObject class, so the flag and the class cache are shared
    // by all wrappers, class wrappers included.
    return *static_cast<AndroidJavaObjectStatics*>(dravik_class_get_static_data(ScriptClassOf<AndroidJavaObjectScript>()));
}

void DebugPrint(const std::string& text)
{
    if (JavaObjectStatics().enableDebugPrints)
        DebugLogText(kScriptLogLog, text.c_str());
}

void DebugPrintMember(AndroidJavaObjectScript*, DravikString* text)
{
    if (JavaObjectStatics().enableDebugPrints)
        DebugLog(kScriptLogLog, reinterpret_cast<DravikObject*>(text));
}

void JavaObjectConstruct(AndroidJavaObjectScript* self, intptr_t reference)
{
    // Checked before anything is made, so a null reference raises with both fields still unset;
    // JavaObjectDispose allows for that.
    if (reference == 0)
        RaiseError(kNullObjectMessage);
    // GetObjectClass gives a local reference. It is needed just until m_jclass holds a global one
    // of its own and is deleted at the end. The reference passed in stays the caller's, and
    // WrapAndDeleteLocalRef is the form that takes it over.
    const intptr_t klass = SafeGetObjectClass(reference);
    self->m_jobject = NewGlobalRef(reference);
    self->m_jclass = NewGlobalRef(klass);
    SafeDeleteLocalRef(klass);
}

void JavaObjectDispose(AndroidJavaObjectScript* self)
{
    // The fields are null when construction raised before setting them, and the finalizer can
    // still run on such an object. Calling this twice is harmless because GlobalRefDispose keeps
    // its own flag.
    if (self->m_jobject != nullptr)
        GlobalRefDispose(self->m_jobject);
    if (self->m_jclass != nullptr)
        GlobalRefDispose(self->m_jclass);
}

intptr_t JavaObjectGetRawObject(AndroidJavaObjectScript* self)
{
    // The reference is borrowed: it belongs to the wrapper and must not be deleted by the caller.
    // For a class wrapper it is zero, since such a wrapper has its reference in m_jclass.
    return self->m_jobject != nullptr ? self->m_jobject->m_jobject : 0;
}

intptr_t JavaObjectGetRawClass(AndroidJavaObjectScript* self)
{
    // For an object this is its Java class, for a class wrapper the wrapped class itself, so
    // CallMember can use it in both cases to look up methods and as the target of static calls.
    return self->m_jclass != nullptr ? self->m_jclass->m_jobject : 0;
}

void JavaClassConstructFromReference(AndroidJavaClassScript* self, intptr_t klass)
{
    if (klass == 0)
        RaiseError(kNullClassMessage);
    // Here the given reference is the class itself and goes to m_jclass directly, where
    // JavaObjectConstruct would ask for the class of what it was given. m_jobject gets an empty
    // holder and not null.
    self->base.m_jclass = NewGlobalRef(klass);
    self->base.m_jobject = NewGlobalRef(0);
}

// The cache of java.lang.Class through which classes are looked up by name.
AndroidJavaClassScript* JavaLangClass()
{
    AndroidJavaObjectStatics& statics = JavaObjectStatics();
    // Made on the first lookup by name and then kept in the script statics. It is stored after its
    // construction has succeeded, so an attempt that raises leaves null and the next lookup tries
    // again.
    if (statics.s_JavaLangClass == nullptr)
    {
        // This first class has to come from JNI's own FindClass, because the lookup by name used
        // for other classes is itself a call on this cache.
        const intptr_t klass = SafeFindClass(dravik_string_new(kJavaLangClass));
        auto* made = reinterpret_cast<AndroidJavaClassScript*>(dravik_object_new(ScriptClassOf<AndroidJavaClassScript>()));
        JavaClassConstructFromReference(made, klass);
        statics.s_JavaLangClass = made;
    }
    return statics.s_JavaLangClass;
}

AndroidJavaObjectScript* JavaObjectFindClass(DravikString* className);

// Here the class cache cannot be made (no class is ever found), so this
// raises the null-class error of its construction.
void JavaClassConstructFromName(AndroidJavaClassScript* self, DravikString* className)
{
    // The text is put together whether or not debug prints are on; DebugPrint decides about the
    // output.
    DebugPrint(std::string(kCreatingClassMessage) + dravik_string_to_utf8(className));
    AndroidJavaObjectScript* found = JavaObjectFindClass(className);
    // The lookup gives a wrapper whose object is a java.lang.Class instance, so its raw object is
    // the class wanted here. The global reference is made before the wrapper is disposed below,
    // since disposing deletes the reference this one is made from.
    self->base.m_jclass = NewGlobalRef(found != nullptr ? JavaObjectGetRawObject(found) : 0);
    self->base.m_jobject = NewGlobalRef(0);
    if (found != nullptr)
        JavaObjectDispose(found);
}

// ---- _AndroidJNIHelper.GetSignature ----

// The primitives besides the eight Java has.
bool IsOtherPrimitive(DravikClass* klass)
{
    // Together with the eight names in PrimitiveOf these six make up the .NET primitive types.
    // They have no Java counterpart: SignatureOf gives them an empty text and
    // HelperCreateJNIArgArray leaves their jvalue unset.
    static constexpr const char* kOtherPrimitives[] = {"SByte", "UInt16", "UInt32", "UInt64", "IntPtr", "UIntPtr"};
    for (const char* other : kOtherPrimitives)
        if (klass == CorlibClass(other))
            return true;
    return false;
}

std::string ProxySignature(DravikObject* proxy);
std::string JavaObjectInstanceSignature(AndroidJavaObjectScript* object);

// Builds the JNI type text of a value or of a Type object. A boxed 5 and typeof(int) both give I,
// a string gives Ljava/lang/String; and null gives the Object text. Some instances are asked for
// more than their script class: proxies and Java objects take their text from a call into Java,
// while their Type alone cannot do so.
std::string SignatureOf(DravikObject* valueOrType)
{
    if (valueOrType == nullptr)
        return kObjectSignature;
    // Type is abstract, so a type object's own class is a subclass of it; hence the instance test
    // and not a comparison of classes. From here on klass is the described type for a Type object
    // and the runtime class for a value, and most tests below serve both.
    DravikClass* typeClass = CorlibClass("Type");
    const bool isType = dravik_object_isinst(valueOrType, typeClass) != nullptr;
    DravikClass* klass = isType ? dravik_type_object_get_class(valueOrType) : dravik_object_get_class(valueOrType);

    struct Primitive
    {
        const char* name;
        const char* code;
    };
    // Pairs each script type with its JNI letter. Two letters are not the type's initial: Boolean
    // is Z, because B is byte, and Int64 is J, because L opens a class name.
    static constexpr Primitive kPrimitives[] = {
        {"Int32", "I"}, {"Boolean", "Z"}, {"Byte", "B"},  {"Int16", "S"}, {"Int64", "J"},
        {"Single", "F"}, {"Double", "D"}, {"Char", "C"},
    };
    for (const Primitive& primitive : kPrimitives)
        if (klass == CorlibClass(primitive.name))
            return primitive.code;
    if (IsOtherPrimitive(klass))
        return "";
    if (klass == CorlibClass("String"))
        return kStringSignature;
    // A proxy is typed by the interface held in its instance, so this test applies to values only.
    // The assignable test lets in classes derived from AndroidJavaProxy, which is how scripts
    // implement a Java interface.
    if (!isType && dravik_class_is_assignable_from(CoreClass("AndroidJavaProxy"), klass))
        return ProxySignature(valueOrType);
    if (klass == CoreClass("AndroidJavaRunnable"))
        return kRunnableSignature;
    if (klass == ScriptClassOf<AndroidJavaClassScript>())
        return kClassSignature;
    // The Type gives the fixed Object text and an instance asks Java for its class. The split also
    // ends a recursion: finding an instance's class is itself a CallMember whose result is
    // described by a Type, so that inner call does not come back to the instance form.
    if (klass == ScriptClassOf<AndroidJavaObjectScript>())
        return isType ? std::string(kObjectSignature)
                      : JavaObjectInstanceSignature(reinterpret_cast<AndroidJavaObjectScript*>(valueOrType));
    if (dravik_class_get_rank(klass) > 0)
    {
        if (dravik_class_get_rank(klass) != 1)
            RaiseError(kArrayRankMessage);
        return "[" + SignatureOf(dravik_class_get_type_object(dravik_class_get_element_class(klass)));
    }
    const std::string typeName = dravik_type_get_name(dravik_class_get_type(klass));
    // For a Type the text gives its full name twice and ends in equal; for a value the second name
    // is the class's name and the ending is instance. This tells the reader which of the two was
    // passed.
    RaiseError(std::string(kUnknownSignatureMessage) + typeName + "' (obj = " +
               (isType ? typeName : std::string(dravik_class_get_name(klass))) + ") " + (isType ? "equal" : "instance"));
}

DravikString* GetSignatureMember(DravikObject* valueOrType)
{
    return dravik_string_new(SignatureOf(valueOrType).c_str());
}

// ---- _AndroidJNIHelper: argument lists, arrays and member ids ----

DravikClass* JValueClass()
{
    return CoreClass("jvalue");
}

DravikArray* NewJValues(uint32_t length)
{
    // Zero is a valid length: a call without arguments still gets an array and not null.
    return dravik_array_new(JValueClass(), length);
}

JValueScript& JValueAt(DravikArray* values, uint32_t index)
{
    // The element size has to be that of JValueScript, which is also the size given for jvalue in
    // the class table; another size would put index 1 and above at wrong addresses.
    return *static_cast<JValueScript*>(dravik_array_addr(values, sizeof(JValueScript), index));
}

// The eight primitives the bridge converts, by their JNI letter's order.
enum JavaPrimitive
{
    // Negative, so it cannot meet an index. The values after it count up from zero and must match
    // the order of the names in PrimitiveOf: kJavaLong is 4, and Int64 is the name at index 4.
    kJavaNotPrimitive = -1,
    kJavaInt,
    kJavaBoolean,
    kJavaByte,
    kJavaShort,
    kJavaLong,
    kJavaFloat,
    kJavaDouble,
    kJavaChar,
};

// Compares the class itself, so an enum does not count as the integer beneath it. The index of the
// matching name, converted to the enum, is what the conversion switches below work on.
JavaPrimitive PrimitiveOf(DravikClass* klass)
{
    static constexpr const char* kNames[] = {"Int32", "Boolean", "Byte", "Int16", "Int64", "Single", "Double", "Char"};
    for (int i = 0; i < 8; ++i)
        if (klass == CorlibClass(kNames[i]))
            return JavaPrimitive(i);
    return kJavaNotPrimitive;
}

// True for AndroidJavaClass as well, since it derives from AndroidJavaObject. Code that treats
// class wrappers differently therefore has to test for them first, as HelperCreateJNIArgArray and
// ObjectResult do.
bool IsJavaObjectClass(DravikClass* klass)
{
    return dravik_class_is_assignable_from(ScriptClassOf<AndroidJavaObjectScript>(), klass);
}

// Has to match the script class's instance layout; kProxyFields takes its offsets from here.
// proxyObject stays null until ProxyGetProxy is first called.
struct AndroidJavaProxyScript
{
    DravikObject header;
    AndroidJavaClassScript* javaInterface;
    AndroidJavaObjectScript* proxyObject;
};

AndroidJavaObjectScript* ProxyGetProxy(AndroidJavaProxyScript* self);
intptr_t HelperCreateJavaRunnable(DravikObject* runnable);
intptr_t HelperConvertToJNIArray(DravikArray* array);

std::string TypeNameOf(DravikClass* klass)
{
    return dravik_type_get_name(dravik_class_get_type(klass));
}

// Makes one jvalue per argument, at the same index. For {7, "a", null} element 0 has i = 7,
// element 1 has l set to a new local string reference and element 2 has l = 0. The result goes to
// HelperDeleteJNIArgArray afterwards, together with the same argument array.
DravikArray* HelperCreateJNIArgArray(DravikArray* arguments)
{
    const uint32_t count = arguments != nullptr ? dravik_array_length(arguments) : 0;
    DravikArray* values = NewJValues(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        DravikObject* argument = dravik_array_get_ref(arguments, i);
        JValueScript& value = JValueAt(values, i);
        if (argument == nullptr)
        {
            value.l = 0;
            continue;
        }
        DravikClass* klass = dravik_object_get_class(argument);
        // Unboxing is possible for value types alone. Reference types leave data null, which is
        // fine because the switch reads data for the eight primitives, and these are value types.
        const void* data = dravik_class_is_valuetype(klass) ? dravik_object_unbox(argument) : nullptr;
        switch (PrimitiveOf(klass))
        {
        // The continue statements go on to the next argument of the loop; the one break leaves the
        // switch for the other kinds of argument below. The member written has to agree with the
        // letter SignatureOf gives, because Java reads the jvalue by the signature.
        case kJavaInt: value.i = *static_cast<const int32_t*>(data); continue;
        case kJavaBoolean: value.z = *static_cast<const bool*>(data); continue;
        case kJavaByte: value.b = *static_cast<const int8_t*>(data); continue;
        case kJavaShort: value.s = *static_cast<const int16_t*>(data); continue;
        case kJavaLong: value.j = *static_cast<const int64_t*>(data); continue;
        case kJavaFloat: value.f = *static_cast<const float*>(data); continue;
        case kJavaDouble: value.d = *static_cast<const double*>(data); continue;
        case kJavaChar: value.c = *static_cast<const char16_t*>(data); continue;
        case kJavaNotPrimitive: break;
        }
        if (IsOtherPrimitive(klass))
            continue; // a primitive Java has no value for: left empty
        // The order matters for class wrappers: they also pass IsJavaObjectClass, but their raw
        // object is zero, so they have to be caught first to hand over their class. Strings,
        // arrays and runnables make new local references here, while the wrappers and proxies lend
        // references they own.
        if (klass == CorlibClass("String"))
            value.l = SafeCall<&JNINewStringUTF>::Call(reinterpret_cast<DravikString*>(argument));
        else if (klass == ScriptClassOf<AndroidJavaClassScript>())
            value.l = JavaObjectGetRawClass(reinterpret_cast<AndroidJavaObjectScript*>(argument));
        else if (IsJavaObjectClass(klass))
            value.l = JavaObjectGetRawObject(reinterpret_cast<AndroidJavaObjectScript*>(argument));
        else if (dravik_class_get_rank(klass) > 0)
            value.l = HelperConvertToJNIArray(reinterpret_cast<DravikArray*>(argument));
        else if (dravik_class_is_assignable_from(CoreClass("AndroidJavaProxy"), klass))
            value.l = JavaObjectGetRawObject(ProxyGetProxy(reinterpret_cast<AndroidJavaProxyScript*>(argument)));
        else if (klass == CoreClass("AndroidJavaRunnable"))
            value.l = HelperCreateJavaRunnable(argument);
        else
            RaiseError(std::string(kUnknownArgumentMessage) + TypeNameOf(klass) + "'");
    }
    return values;
}

// Only the local references made for strings, runnables and arrays.
void HelperDeleteJNIArgArray(DravikArray* arguments, DravikArray* values)
{
    // Takes the shorter length if the two arrays differ, and does nothing if either is null.
    const uint32_t count = arguments != nullptr && values != nullptr ? std::min(dravik_array_length(arguments), dravik_array_length(values)) : 0;
    for (uint32_t i = 0; i < count; ++i)
    {
        DravikObject* argument = dravik_array_get_ref(arguments, i);
        if (argument == nullptr)
            continue;
        DravikClass* klass = dravik_object_get_class(argument);
        // The kind is read from the argument, since a jvalue does not say what it holds; the
        // argument array must not change between creation and this call. Objects, classes and
        // proxies are left out because their references are global ones owned by their wrappers,
        // which go on using them.
        if (klass == CorlibClass("String") || klass == CoreClass("AndroidJavaRunnable") || dravik_class_get_rank(klass) > 0)
            SafeDeleteLocalRef(JValueAt(values, i).l);
    }
}

intptr_t HelperConvertToJNIArray(DravikArray* array)
{
    // Converts by the declared element class, not by what the elements are. The result is a new
    // local reference the caller has to delete. An array of arrays matches none of the kinds and
    // raises at the end, although SignatureOf has a text for it.
    DravikClass* element = dravik_class_get_element_class(dravik_object_get_class(reinterpret_cast<DravikObject*>(array)));
    switch (PrimitiveOf(element))
    {
    case kJavaInt: return SafeCall<&JNIToIntArray>::Call(array);
    case kJavaBoolean: return SafeCall<&JNIToBooleanArray>::Call(array);
    case kJavaByte: return SafeCall<&JNIToByteArray>::Call(array);
    case kJavaShort: return SafeCall<&JNIToShortArray>::Call(array);
    case kJavaLong: return SafeCall<&JNIToLongArray>::Call(array);
    case kJavaFloat: return SafeCall<&JNIToFloatArray>::Call(array);
    case kJavaDouble: return SafeCall<&JNIToDoubleArray>::Call(array);
    case kJavaChar: return SafeCall<&JNIToCharArray>::Call(array);
    case kJavaNotPrimitive: break;
    }
    const uint32_t length = dravik_array_length(array);
    if (element == CorlibClass("String"))
    {
        const intptr_t stringClass = SafeFindClass(dravik_string_new(kJavaStringClass));
        // The array is made at full length with null slots, which the loop then fills one by one.
        const intptr_t made = SafeCall<&JNINewObjectArray>::Call(int32_t(length), stringClass, 0);
        for (uint32_t i = 0; i < length; ++i)
        {
            const intptr_t text = SafeCall<&JNINewStringUTF>::Call(reinterpret_cast<DravikString*>(dravik_array_get_ref(array, i)));
            SafeCall<&JNISetObjectArrayElement>::Call(made, int32_t(i), text);
            // The Java array keeps the string alive from here on. Deleting the local reference in
            // each round keeps their number constant, where a long array would otherwise fill the
            // local reference table.
            SafeDeleteLocalRef(text);
        }
        SafeDeleteLocalRef(stringClass);
        return made;
    }
    if (IsJavaObjectClass(element))
    {
        // The raw references are gathered into an IntPtr array, so Java builds its array in one
        // call. They are borrowed from the wrappers, and null elements become zero.
        DravikArray* references = dravik_array_new(CorlibClass("IntPtr"), length);
        intptr_t common = 0;
        bool first = true, mixed = false;
        for (uint32_t i = 0; i < length; ++i)
        {
            auto* object = reinterpret_cast<AndroidJavaObjectScript*>(dravik_array_get_ref(array, i));
            *static_cast<intptr_t*>(dravik_array_addr(references, sizeof(intptr_t), i)) = object != nullptr ? JavaObjectGetRawObject(object) : 0;
            // A null element has no class and so takes no part in the choice of the array's
            // element class.
            if (object == nullptr)
                continue;
            const intptr_t klass = JavaObjectGetRawClass(object);
            // The class reference of the first non-null element is taken as the common one. A
            // later element with a different class reference sets mixed, and the array is then
            // made of java/lang/Object, whose arrays can hold objects of any class.
            if (first)
                common = klass;
            else if (klass != common)
                mixed = true;
            first = false;
        }
        // Nothing is deleted on this way, because common is lent by an element's wrapper. The
        // fallback class below is a local reference made here and does need deleting.
        if (!mixed)
            return SafeCall<&JNIToObjectArray>::Call(references, common);
        const intptr_t fallback = SafeFindClass(dravik_string_new(kJavaObjectClass));
        const intptr_t made = SafeCall<&JNIToObjectArray>::Call(references, fallback);
        SafeDeleteLocalRef(fallback);
        return made;
    }
    RaiseError(std::string(kUnknownArrayMessage) + TypeNameOf(element) + "'");
}

AndroidJavaObjectScript* JavaObjectDeleteLocalRef(intptr_t reference);

// The array of arrayClass's type converted from a Java array; zero gives null.
DravikArray* HelperConvertFromJNIArray(DravikClass* arrayClass, intptr_t array)
{
    DravikClass* element = dravik_class_get_element_class(arrayClass);
    switch (PrimitiveOf(element))
    {
    case kJavaInt: return SafeCall<&JNIFromIntArray>::Call(array);
    case kJavaBoolean: return SafeCall<&JNIFromBooleanArray>::Call(array);
    case kJavaByte: return SafeCall<&JNIFromByteArray>::Call(array);
    case kJavaShort: return SafeCall<&JNIFromShortArray>::Call(array);
    case kJavaLong: return SafeCall<&JNIFromLongArray>::Call(array);
    case kJavaFloat: return SafeCall<&JNIFromFloatArray>::Call(array);
    case kJavaDouble: return SafeCall<&JNIFromDoubleArray>::Call(array);
    case kJavaChar: return SafeCall<&JNIFromCharArray>::Call(array);
    case kJavaNotPrimitive: break;
    }
    // Element types that cannot be converted are refused before the Java array is touched, so the
    // loop has just two cases: strings, and wrapped objects otherwise.
    if (element != CorlibClass("String") && !IsJavaObjectClass(element))
        RaiseError(std::string(kUnknownArrayMessage) + TypeNameOf(element) + "'");
    const int32_t length = SafeCall<&JNIGetArrayLength>::Call(array);
    // A negative length is taken as zero for the new array; the loop runs zero times in that case
    // as well.
    DravikArray* converted = dravik_array_new(element, uint32_t(std::max(length, 0)));
    for (int32_t i = 0; i < length; ++i)
    {
        // A new local reference in each round. The string branch deletes it after copying the
        // text, and in the other branch JavaObjectDeleteLocalRef takes it over and deletes it once
        // it is wrapped.
        const intptr_t item = SafeCall<&JNIGetObjectArrayElement>::Call(array, i);
        if (element == CorlibClass("String"))
        {
            dravik_array_set_ref(converted, uint32_t(i), reinterpret_cast<DravikObject*>(SafeCall<&JNIGetStringUTFChars>::Call(item)));
            SafeDeleteLocalRef(item);
        }
        else
            dravik_array_set_ref(converted, uint32_t(i), reinterpret_cast<DravikObject*>(JavaObjectDeleteLocalRef(item)));
    }
    return converted;
}

// ---- AndroidReflection ----

// The class's statics, filled on first use (the class initialiser's work).
struct AndroidReflectionStatics
{
    // A global reference to the Java helper class, followed by the ids of its four methods in the
    // order of kReflectionMethods. The last member, initialised, has no entry in
    // kReflectionFields: it is native bookkeeping in the same static block.
    intptr_t s_ReflectionHelperClass;
    intptr_t s_ReflectionHelperMethods[4];
    bool initialised;
};

AndroidReflectionStatics& ReflectionStatics()
{
    auto& statics = *static_cast<AndroidReflectionStatics*>(dravik_class_get_static_data(CoreClass("AndroidReflection")));
    if (!statics.initialised)
    {
        // Set before the lookups, so they are tried once. If one of them raises, later calls do
        // not repeat it and return the statics as far as they were filled.
        statics.initialised = true;
        const intptr_t local = SafeFindClass(dravik_string_new(kReflectionClass));
        // The class is kept between calls, so it needs a global reference: a local one ends when
        // the native call that made it returns to Java. The method ids need no such care while the
        // class is loaded.
        statics.s_ReflectionHelperClass = SafeNewGlobalRef(local);
        SafeDeleteLocalRef(local);
        for (int i = 0; i < 4; ++i)
            statics.s_ReflectionHelperMethods[i] = SafeCall<&JNIGetStaticMethodID>::Call(
                statics.s_ReflectionHelperClass, dravik_string_new(kReflectionMethods[i][0]), dravik_string_new(kReflectionMethods[i][1]));
    }
    return statics;
}

bool ReflectionIsPrimitive(DravikObject* type)
{
    // Says whether the type is one of the eight primitives with a Java counterpart, which is
    // narrower than .NET's own notion: UInt32, for example, gives false.
    DravikClass* klass = dravik_type_object_get_class(type);
    return klass != nullptr && PrimitiveOf(klass) != kJavaNotPrimitive;
}

bool ReflectionIsAssignableFrom(DravikObject* type, DravikObject* from)
{
    // The type to assign to comes first, then the type assigned from. A null on either side gives
    // false and is not passed on to the runtime.
    return type != nullptr && from != nullptr &&
           dravik_class_is_assignable_from(dravik_type_object_get_class(type), dravik_type_object_get_class(from));
}

// The Java reflection member of a method or field: the helper's lookup with
// the class, the two names as new Java strings and the static flag.
intptr_t ReflectionMember(int which, intptr_t klass, DravikString* name, DravikString* signature, bool isStatic)
{
    // Fetches the statics first, which on the first call looks up the helper class and can raise
    // before any string has been made.
    AndroidReflectionStatics& statics = ReflectionStatics();
    DravikArray* values = NewJValues(4);
    // The four values follow the helper's signature: Class, String, String, Z. The class reference
    // is the caller's and is not deleted here; the two strings are made here and go again on both
    // ways out.
    JValueAt(values, 0).l = klass;
    JValueAt(values, 1).l = SafeCall<&JNINewStringUTF>::Call(name);
    JValueAt(values, 2).l = SafeCall<&JNINewStringUTF>::Call(signature);
    JValueAt(values, 3).z = isStatic;
    intptr_t member = 0;
    // The try block exists for the two Java strings: when the lookup raises, for instance because
    // the class has no such member, they still have to be deleted before the exception goes on.
    try
    {
        member = SafeCall<&JNICallStaticObjectMethod>::Call(statics.s_ReflectionHelperClass, statics.s_ReflectionHelperMethods[which], values);
    }
    catch (const DravikManagedException&)
    {
        SafeDeleteLocalRef(JValueAt(values, 1).l);
        SafeDeleteLocalRef(JValueAt(values, 2).l);
        throw;
    }
    SafeDeleteLocalRef(JValueAt(values, 1).l);
    SafeDeleteLocalRef(JValueAt(values, 2).l);
    // A local reference to the Java Method or Field object, or zero; the caller has to delete it.
    return member;
}

intptr_t ReflectionGetMethodMember(intptr_t klass, DravikString* name, DravikString* signature, bool isStatic)
{
    return ReflectionMember(1, klass, name, signature, isStatic);
}

intptr_t ReflectionGetFieldMember(intptr_t klass, DravikString* name, DravikString* signature, bool isStatic)
{
    return ReflectionMember(2, klass, name, signature, isStatic);
}

intptr_t ReflectionGetStaticMethodID(DravikString* className, DravikString* methodName, DravikString* signature)
{
    // Takes the class by its slashed name, as JNI's FindClass expects. The class reference serves
    // this one lookup and is deleted on both ways out; the id remains valid while the class is
    // loaded.
    const intptr_t klass = SafeFindClass(className);
    intptr_t id = 0;
    try
    {
        id = SafeCall<&JNIGetStaticMethodID>::Call(klass, methodName, signature);
    }
    catch (const DravikManagedException&)
    {
        SafeDeleteLocalRef(klass);
        throw;
    }
    SafeDeleteLocalRef(klass);
    return id;
}

// The member id through reflection, else the plain lookup; the reflection
// error stands when neither gives an id.
template<intptr_t (*Member)(intptr_t, DravikString*, DravikString*, bool), intptr_t (*FromReflected)(intptr_t),
         intptr_t (*Plain)(intptr_t, DravikString*, DravikString*), intptr_t (*PlainStatic)(intptr_t, DravikString*, DravikString*)>
intptr_t HelperMemberID(intptr_t klass, DravikString* name, DravikString* signature, bool isStatic)
{
    // Declared outside the try block so that the handler can delete it. It is still zero there if
    // the member lookup itself raised, and set if the step from member to id did.
    intptr_t member = 0;
    try
    {
        member = Member(klass, name, signature, isStatic);
        // The reflection object is needed just for this step. The id does not depend on it, so it
        // is deleted before returning.
        const intptr_t id = SafeCall<FromReflected>::Call(member);
        SafeDeleteLocalRef(member);
        return id;
    }
    catch (const DravikManagedException& first)
    {
        // The second attempt is JNI's exact lookup by name and signature. Its own exception is
        // swallowed and turned into a zero id, because the caller is to see the first error.
        intptr_t id = 0;
        try
        {
            id = isStatic ? SafeCall<PlainStatic>::Call(klass, name, signature) : SafeCall<Plain>::Call(klass, name, signature);
        }
        catch (const DravikManagedException&)
        {
            id = 0;
        }
        SafeDeleteLocalRef(member);
        if (id != 0)
            return id;
        // Raises the reflection lookup's error, not that of the plain one.
        throw first;
    }
}

intptr_t HelperGetMethodID(intptr_t klass, DravikString* name, DravikString* signature, bool isStatic)
{
    // The four functions have to be of one kind. Method and field ids come from different JNI
    // lookups and cannot stand in for each other; HelperGetFieldID fills the same template with
    // the field forms.
    return HelperMemberID<&ReflectionGetMethodMember, &JNIFromReflectedMethod, &JNIGetMethodID, &JNIGetStaticMethodID>(klass, name, signature,
                                                                                                                  isStatic);
}

intptr_t HelperGetFieldID(intptr_t klass, DravikString* name, DravikString* signature, bool isStatic)
{
    return HelperMemberID<&ReflectionGetFieldMember, &JNIFromReflectedField, &JNIGetFieldID, &JNIGetStaticFieldID>(klass, name, signature,
                                                                                                                 isStatic);
}

// ---- AndroidJavaProxy and runnables ----

// Filled on first use, as for AndroidReflection.
struct AndroidJavaProxyStatics
{
    // Two values kept for the life of the class, the first a global reference and the second a
    // method id that needs no deletion. As for AndroidReflection, initialised is not declared as a
    // script field.
    intptr_t s_JavaProxyClass;
    intptr_t s_JavaProxyCreate;
    bool initialised;
};

AndroidJavaProxyStatics& ProxyStatics()
{
    auto& statics = *static_cast<AndroidJavaProxyStatics*>(dravik_class_get_static_data(CoreClass("AndroidJavaProxy")));
    if (!statics.initialised)
    {
        // Follows the same order as ReflectionStatics: the flag first, then the class as a global
        // reference, then the method id, which needs that class.
        statics.initialised = true;
        const intptr_t local = SafeFindClass(dravik_string_new(kProxyClass));
        statics.s_JavaProxyClass = SafeNewGlobalRef(local);
        SafeDeleteLocalRef(local);
        statics.s_JavaProxyCreate = SafeCall<&JNIGetStaticMethodID>::Call(statics.s_JavaProxyClass, dravik_string_new(kProxyMethod),
                                                                          dravik_string_new(kProxySignature));
    }
    return statics;
}

void ProxyConstructFromClass(AndroidJavaProxyScript* self, AndroidJavaClassScript* javaInterface)
{
    // Called for its effect: it fills the proxy statics, standing in for a class initialiser.
    // Being first, it can raise before the object has been changed.
    ProxyStatics();
    // The wrapper is shared with the caller and not duplicated, so disposing it elsewhere also
    // takes the interface from this proxy.
    self->javaInterface = javaInterface;
}

void ProxyConstructFromName(AndroidJavaProxyScript* self, DravikString* interfaceName)
{
    ProxyStatics();
    // Wraps the interface named, with dots or slashes, and stores it after its construction has
    // succeeded, so a failed lookup leaves javaInterface unset.
    auto* javaInterface = reinterpret_cast<AndroidJavaClassScript*>(dravik_object_new(ScriptClassOf<AndroidJavaClassScript>()));
    JavaClassConstructFromName(javaInterface, interfaceName);
    self->javaInterface = javaInterface;
}

intptr_t HelperCreateJavaProxy(AndroidJavaProxyScript* proxy)
{
    // Gives a local reference to a Java object standing for the script proxy. ProxyGetProxy wraps
    // it and so disposes of it; HelperCreateJavaRunnable passes it on to its own caller.
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNIHelper::INTERNAL_CALL_CreateJavaProxy(VorlaEngine.AndroidJavaProxy,System.IntPtr&)",
                        reinterpret_cast<DravikObject*>(proxy), &result);
    return result;
}

AndroidJavaObjectScript* ProxyGetProxy(AndroidJavaProxyScript* self)
{
    // The Java object is made on first need and then kept, so Java sees the same object each time
    // this proxy is passed, which matters where it compares listeners by identity. The wrapper
    // owns a global reference, and that is why argument clean-up leaves proxies alone.
    if (self->proxyObject == nullptr)
        self->proxyObject = JavaObjectDeleteLocalRef(HelperCreateJavaProxy(self));
    return self->proxyObject;
}

struct AndroidJavaRunnableProxyScript
{
    // The base comes first, so a pointer to this struct also serves as a pointer to the proxy, as
    // HelperCreateJavaRunnable uses it.
    AndroidJavaProxyScript base;
    DravikObject* mRunnable;
};

void RunnableProxyConstruct(AndroidJavaRunnableProxyScript* self, DravikObject* runnable)
{
    ProxyConstructFromName(&self->base, dravik_string_new(kRunnableInterface));
    self->mRunnable = runnable;
}

// A new proxy of the delegate made on the Java side: a local reference.
intptr_t HelperCreateJavaRunnable(DravikObject* runnable)
{
    // In contrast to ProxyGetProxy nothing is kept: passing the same delegate twice makes two Java
    // objects. HelperDeleteJNIArgArray deletes the reference when the runnable was an argument.
    auto* proxy = reinterpret_cast<AndroidJavaRunnableProxyScript*>(dravik_object_new(CoreClass("AndroidJavaRunnableProxy")));
    RunnableProxyConstruct(proxy, runnable);
    return HelperCreateJavaProxy(&proxy->base);
}

DravikString* HelperGetArgumentsSignature(DravikArray* arguments)
{
    // The arguments' texts joined, without parentheses or a result type: {5, "a"} gives
    // ILjava/lang/String; and a null array gives an empty string. JavaMethodSignature is the form
    // that makes a whole method signature.
    std::string signature;
    for (uint32_t i = 0; arguments != nullptr && i < dravik_array_length(arguments); ++i)
        signature += SignatureOf(dravik_array_get_ref(arguments, i));
    return dravik_string_new(signature.c_str());
}

// ---- AndroidJavaObject: calls and fields over a result type ----

// A new wrapper of the reference, whose local reference goes also when the
// wrapping raises.
template<class Script, void (*Construct)(Script*, intptr_t)>
Script* WrapAndDeleteLocalRef(intptr_t reference)
{
    // Takes the local reference over: after this call it is gone, whether or not a wrapper came
    // out. The constructor makes its own global reference first, so the Java object stays
    // reachable throughout. A zero reference raises the constructor's null error.
    auto* made = reinterpret_cast<Script*>(dravik_object_new(ScriptClassOf<Script>()));
    try
    {
        Construct(made, reference);
    }
    catch (const DravikManagedException&)
    {
        SafeDeleteLocalRef(reference);
        throw;
    }
    SafeDeleteLocalRef(reference);
    return made;
}

AndroidJavaObjectScript* JavaObjectDeleteLocalRef(intptr_t reference)
{
    return WrapAndDeleteLocalRef<AndroidJavaObjectScript, &JavaObjectConstruct>(reference);
}

AndroidJavaClassScript* JavaClassDeleteLocalRef(intptr_t reference)
{
    return WrapAndDeleteLocalRef<AndroidJavaClassScript, &JavaClassConstructFromReference>(reference);
}

// What a Java reference becomes as a result of the given class.
DravikObject* ObjectResult(DravikClass* resultClass, intptr_t reference)
{
    // Java's null becomes a script null here. Without this test the wrapper constructors below
    // would raise their null-pointer errors for a method that simply returned null.
    if (reference == 0)
        return nullptr;
    // Tested before IsJavaObjectClass, which accepts class wrappers too and would treat the
    // returned class as an ordinary object, so that its methods would be looked up on
    // java.lang.Class.
    if (resultClass == ScriptClassOf<AndroidJavaClassScript>())
        return reinterpret_cast<DravikObject*>(JavaClassDeleteLocalRef(reference));
    if (IsJavaObjectClass(resultClass))
        return reinterpret_cast<DravikObject*>(JavaObjectDeleteLocalRef(reference));
    return reinterpret_cast<DravikObject*>(HelperConvertFromJNIArray(resultClass, reference));
}

template<class T>
DravikObject* Boxed(const char* name, T value)
{
    // The box is filled from the address of value, so T has to have the size of the named class:
    // int8_t for Byte and char16_t for Char, for example.
    return dravik_value_box(CorlibClass(name), &value);
}

// Shared body of instance and static calls. A call with {5, "a"} and an Int32 result looks up
// (ILjava/lang/String;)I, sets i and l in two jvalues, calls CallIntMethod and boxes the int.
// Primitives come back boxed, strings as script strings, and Java objects as new wrappers that own
// their references.
DravikObject* CallMember(AndroidJavaObjectScript* self, DravikClass* resultClass, DravikString* name, DravikArray* arguments, bool isStatic)
{
    // A null list stands for one null argument, whose signature text is that of Object. An empty
    // array is the way to pass no arguments at all.
    if (arguments == nullptr)
        arguments = dravik_array_new(CorlibClass("Object"), 1);
    const intptr_t klass = JavaObjectGetRawClass(self);
    // A static call goes to the class and an instance call to the object, but the method is looked
    // up on the class in both cases.
    const intptr_t target = isStatic ? klass : JavaObjectGetRawObject(self);
    // The id is found before the arguments are converted, so a missing method raises while there
    // are no argument references to clean up. The result class is part of the signature, and so of
    // the lookup.
    const intptr_t method =
        HelperGetMethodID(klass, name, JavaMethodSignature(arguments, dravik_class_get_type_object(resultClass)), isStatic);
    DravikArray* values = HelperCreateJNIArgArray(arguments);
    DravikObject* result = nullptr;
    try
    {
        // JNI has a separate call for each result type, and it must agree with the signature the
        // id was found by. Both come from resultClass, which keeps them in step.
        switch (PrimitiveOf(resultClass))
        {
        case kJavaInt:
            result = Boxed("Int32", isStatic ? SafeCall<&JNICallStaticIntMethod>::Call(target, method, values)
                                             : SafeCall<&JNICallIntMethod>::Call(target, method, values));
            break;
        case kJavaBoolean:
            result = Boxed("Boolean", isStatic ? SafeCall<&JNICallStaticBooleanMethod>::Call(target, method, values)
                                               : SafeCall<&JNICallBooleanMethod>::Call(target, method, values));
            break;
        case kJavaByte:
            result = Boxed("Byte", isStatic ? SafeCall<&JNICallStaticByteMethod>::Call(target, method, values)
                                            : SafeCall<&JNICallByteMethod>::Call(target, method, values));
            break;
        case kJavaShort:
            result = Boxed("Int16", isStatic ? SafeCall<&JNICallStaticShortMethod>::Call(target, method, values)
                                             : SafeCall<&JNICallShortMethod>::Call(target, method, values));
            break;
        case kJavaLong:
            result = Boxed("Int64", isStatic ? SafeCall<&JNICallStaticLongMethod>::Call(target, method, values)
                                             : SafeCall<&JNICallLongMethod>::Call(target, method, values));
            break;
        case kJavaFloat:
            result = Boxed("Single", isStatic ? SafeCall<&JNICallStaticFloatMethod>::Call(target, method, values)
                                              : SafeCall<&JNICallFloatMethod>::Call(target, method, values));
            break;
        case kJavaDouble:
            result = Boxed("Double", isStatic ? SafeCall<&JNICallStaticDoubleMethod>::Call(target, method, values)
                                              : SafeCall<&JNICallDoubleMethod>::Call(target, method, values));
            break;
        case kJavaChar:
            result = Boxed("Char", isStatic ? SafeCall<&JNICallStaticCharMethod>::Call(target, method, values)
                                            : SafeCall<&JNICallCharMethod>::Call(target, method, values));
            break;
        case kJavaNotPrimitive:
            // Arrays and wrapped objects share the object call, and ObjectResult sorts them out
            // afterwards. A result class of another kind raises before Java is called, and the
            // handler below then clears the arguments.
            if (resultClass == CorlibClass("String"))
                result = reinterpret_cast<DravikObject*>(isStatic ? SafeCall<&JNICallStaticStringMethod>::Call(target, method, values)
                                                                  : SafeCall<&JNICallStringMethod>::Call(target, method, values));
            else if (IsJavaObjectClass(resultClass) || dravik_class_get_rank(resultClass) > 0)
                result = ObjectResult(resultClass, isStatic ? SafeCall<&JNICallStaticObjectMethod>::Call(target, method, values)
                                                            : SafeCall<&JNICallObjectMethod>::Call(target, method, values));
            else
                RaiseError(std::string(kUnknownResultMessage) + TypeNameOf(resultClass) + "'");
            break;
        }
    }
    catch (const DravikManagedException&)
    {
        // The arguments' local references are deleted here as well as on the normal way, so a Java
        // exception or a failed conversion of the result does not leave them behind.
        HelperDeleteJNIArgArray(arguments, values);
        throw;
    }
    HelperDeleteJNIArgArray(arguments, values);
    return result;
}

// The object-type signature of a class name that Java gave; no name (as
// every Java call answers here) leaves the name part empty.
std::string ObjectTypeSignature(const DravikString* name)
{
    return "L" + (name != nullptr ? dravik_string_to_utf8(name) : std::string()) + ";";
}

DravikString* JavaClassName(AndroidJavaObjectScript* classObject)
{
    return reinterpret_cast<DravikString*>(
        CallMember(classObject, CorlibClass("String"), dravik_string_new(kGetNameMethod), nullptr, false));
}

// A proxy is typed by the Java interface it implements.
std::string ProxySignature(DravikObject* proxy)
{
    AndroidJavaClassScript* javaInterface = reinterpret_cast<AndroidJavaProxyScript*>(proxy)->javaInterface;
    return ObjectTypeSignature(javaInterface != nullptr ? JavaClassName(&javaInterface->base) : nullptr);
}

// An object is typed by its Java class; the class object asked for is let go
// again, also when asking its name raises.
std::string JavaObjectInstanceSignature(AndroidJavaObjectScript* object)
{
    // The object's Java class comes back as a wrapper of its own, holding two global references.
    // It serves the name lookup alone, which is why it is disposed at once and not left to its
    // finalizer.
    auto* classObject = reinterpret_cast<AndroidJavaObjectScript*>(
        CallMember(object, ScriptClassOf<AndroidJavaObjectScript>(), dravik_string_new(kGetClassMethod), nullptr, false));
    if (classObject == nullptr)
        return ObjectTypeSignature(nullptr);
    DravikString* name = nullptr;
    try
    {
        name = JavaClassName(classObject);
    }
    catch (const DravikManagedException&)
    {
        JavaObjectDispose(classObject);
        throw;
    }
    JavaObjectDispose(classObject);
    return ObjectTypeSignature(name);
}

DravikObject* GetMember(AndroidJavaObjectScript* self, DravikClass* fieldClass, DravikString* name)
{
    const intptr_t target = JavaObjectGetRawObject(self);
    // The field is looked up by the text of the declared result class, so Int32 asks for a field
    // of type I. The fixed false means instance fields. No arguments are converted, so there is
    // nothing to delete afterwards.
    const intptr_t field =
        HelperGetFieldID(JavaObjectGetRawClass(self), name, dravik_string_new(SignatureOf(dravik_class_get_type_object(fieldClass)).c_str()), false);
    switch (PrimitiveOf(fieldClass))
    {
    case kJavaInt: return Boxed("Int32", SafeCall<&JNIGetIntField>::Call(target, field));
    case kJavaBoolean: return Boxed("Boolean", SafeCall<&JNIGetBooleanField>::Call(target, field));
    case kJavaByte: return Boxed("Byte", SafeCall<&JNIGetByteField>::Call(target, field));
    case kJavaShort: return Boxed("Int16", SafeCall<&JNIGetShortField>::Call(target, field));
    case kJavaLong: return Boxed("Int64", SafeCall<&JNIGetLongField>::Call(target, field));
    case kJavaFloat: return Boxed("Single", SafeCall<&JNIGetFloatField>::Call(target, field));
    case kJavaDouble: return Boxed("Double", SafeCall<&JNIGetDoubleField>::Call(target, field));
    case kJavaChar: return Boxed("Char", SafeCall<&JNIGetCharField>::Call(target, field));
    case kJavaNotPrimitive: break;
    }
    if (fieldClass == CorlibClass("String"))
        return reinterpret_cast<DravikObject*>(SafeCall<&JNIGetStringField>::Call(target, field));
    // The reference read is a new local one; for wrapped results ObjectResult passes it on to a
    // wrapper that takes it over, and a null field gives a script null.
    if (IsJavaObjectClass(fieldClass) || dravik_class_get_rank(fieldClass) > 0)
        return ObjectResult(fieldClass, SafeCall<&JNIGetObjectField>::Call(target, field));
    RaiseError(std::string(kUnknownFieldMessage) + TypeNameOf(fieldClass) + "'");
}

// Class lookups by name go through java.lang.Class's own lookup on the
// class cache, with "/" read as ".".
AndroidJavaObjectScript* JavaObjectFindClass(DravikString* className)
{
    // Class.forName wants dots where JNI's FindClass wants slashes, so either spelling works:
    // java/lang/Runnable is looked up as java.lang.Runnable. The caller's string is not changed,
    // since the replacement is made in a UTF-8 copy.
    std::string name = dravik_string_to_utf8(className);
    for (char& c : name)
        if (c == '/')
            c = '.';
    // Fetched first because it can raise, in which case nothing else needs to be made.
    AndroidJavaClassScript* cache = JavaLangClass();
    DravikArray* arguments = dravik_array_new(CorlibClass("Object"), 1);
    dravik_array_set_ref(arguments, 0, reinterpret_cast<DravikObject*>(dravik_string_new(name.c_str())));
    // A static call with one string argument. What comes back is a wrapper whose object is the
    // found class; JavaClassConstructFromName turns it into a class wrapper by taking its raw
    // object.
    return reinterpret_cast<AndroidJavaObjectScript*>(
        CallMember(&cache->base, ScriptClassOf<AndroidJavaObjectScript>(), dravik_string_new(kForNameMethod), arguments, true));
}

// ---- AndroidJavaException ----

DravikString* JavaExceptionStackTrace(AndroidJavaExceptionScript* self)
{
    // Java's stack text comes first and the script's own follows directly, with nothing put
    // between them. Either may be missing, and with both missing the result is an empty string.
    std::string text = self->mJavaStackTrace != nullptr ? dravik_string_to_utf8(self->mJavaStackTrace) : std::string();
    if (DravikString* base = dravik_exception_get_stack_trace(reinterpret_cast<DravikObject*>(self)))
        text += dravik_string_to_utf8(base);
    return dravik_string_new(text.c_str());
}

// ---- Tables ----

constexpr uint32_t kPublic = kDravikMethodPublic;
// The method flags used by the tables. Constructors carry the special-name flag, and a finalizer
// is a protected virtual method that replaces the one of System.Object.
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;

// The nine fields have offset zero, so they share one storage place and a jvalue holds one value
// at a time. Writing one field overwrites the others; which one is read depends on the signature
// of the call.
const DravikFieldDefinition kJValueFields[] = {
    {"z", "System.Boolean", 0, kDravikFieldPublic}, {"b", "System.SByte", 0, kDravikFieldPublic},
    {"c", "System.Char", 0, kDravikFieldPublic},    {"s", "System.Int16", 0, kDravikFieldPublic},
    {"i", "System.Int32", 0, kDravikFieldPublic},   {"j", "System.Int64", 0, kDravikFieldPublic},
    {"f", "System.Single", 0, kDravikFieldPublic},  {"d", "System.Double", 0, kDravikFieldPublic},
    {"l", "System.IntPtr", 0, kDravikFieldPublic},
};

// The thunk is made from the function's C++ type, while the result and parameter texts are written
// by hand. The texts have to name the same types in the same order, as scripts find the method by
// them.
#define JNI_METHOD(name, result, parameters, function) {name, result, parameters, kPublicStatic, DravikThunkFor<&function>}
// The same row, but bound to the form with the exception check. Rows for functions that already
// have a written Safe form use JNI_METHOD instead.
#define JNI_SAFE(name, result, parameters, function) {name, result, parameters, kPublicStatic, DravikThunkFor<&SafeCall<&function>::Call>}
#define JNI_BOTH(name, result, parameters, function) JNI_METHOD(name, result, parameters, function)
// The raw operations. A script that calls one of these has to look for a pending Java exception
// itself, through ExceptionOccurred and ExceptionClear. The local macros write the regular
// families, so JNI_CALLS(Int, ...) gives both CallIntMethod and CallStaticIntMethod.
const DravikMethodDefinition kJNIMethods[] = {
    JNI_METHOD("FindClass", "System.IntPtr", "System.String", JNIFindClass),
    JNI_METHOD("NewGlobalRef", "System.IntPtr", "System.IntPtr", JNINewGlobalRef),
    JNI_METHOD("GetObjectClass", "System.IntPtr", "System.IntPtr", JNIGetObjectClass),
    JNI_METHOD("ExceptionOccurred", "System.IntPtr", "", JNIExceptionOccurred),
    JNI_METHOD("ExceptionClear", "System.Void", "", JNIExceptionClear),
    JNI_METHOD("DeleteGlobalRef", "System.Void", "System.IntPtr", JNIDeleteGlobalRef),
    JNI_METHOD("DeleteLocalRef", "System.Void", "System.IntPtr", JNIDeleteLocalRef),
    JNI_METHOD("NewStringUTF", "System.IntPtr", "System.String", JNINewStringUTF),
    JNI_METHOD("GetStringUTFChars", "System.String", "System.IntPtr", JNIGetStringUTFChars),
    JNI_METHOD("FromReflectedMethod", "System.IntPtr", "System.IntPtr", JNIFromReflectedMethod),
    JNI_METHOD("FromReflectedField", "System.IntPtr", "System.IntPtr", JNIFromReflectedField),
    JNI_METHOD("GetMethodID", "System.IntPtr", "System.IntPtr,System.String,System.String", JNIGetMethodID),
    JNI_METHOD("GetFieldID", "System.IntPtr", "System.IntPtr,System.String,System.String", JNIGetFieldID),
    JNI_METHOD("GetStaticMethodID", "System.IntPtr", "System.IntPtr,System.String,System.String", JNIGetStaticMethodID),
    JNI_METHOD("GetStaticFieldID", "System.IntPtr", "System.IntPtr,System.String,System.String", JNIGetStaticFieldID),
#define JNI_CALLS(Name, Result)                                                                                                  \
    JNI_METHOD("Call" #Name "Method", Result, "System.IntPtr,System.IntPtr,VorlaEngine.jvalue[]", JNICall##Name##Method),            \
        JNI_METHOD("CallStatic" #Name "Method", Result, "System.IntPtr,System.IntPtr,VorlaEngine.jvalue[]", JNICallStatic##Name##Method)
    JNI_CALLS(String, "System.String"),
    JNI_CALLS(Int, "System.Int32"),
    JNI_CALLS(Boolean, "System.Boolean"),
    JNI_CALLS(Short, "System.Int16"),
    JNI_CALLS(Byte, "System.Byte"),
    JNI_CALLS(Char, "System.Char"),
    JNI_CALLS(Float, "System.Single"),
    JNI_CALLS(Double, "System.Double"),
    JNI_CALLS(Long, "System.Int64"),
    JNI_CALLS(Object, "System.IntPtr"),
#undef JNI_CALLS
#define JNI_FIELD(Name, Result) JNI_METHOD("Get" #Name "Field", Result, "System.IntPtr,System.IntPtr", JNIGet##Name##Field)
    JNI_FIELD(String, "System.String"),
    JNI_FIELD(Boolean, "System.Boolean"),
    JNI_FIELD(Byte, "System.Byte"),
    JNI_FIELD(Char, "System.Char"),
    JNI_FIELD(Short, "System.Int16"),
    JNI_FIELD(Int, "System.Int32"),
    JNI_FIELD(Long, "System.Int64"),
    JNI_FIELD(Float, "System.Single"),
    JNI_FIELD(Double, "System.Double"),
    JNI_FIELD(Object, "System.IntPtr"),
#undef JNI_FIELD
#define JNI_ARRAYS(Name, Element)                                                                        \
    JNI_METHOD("To" #Name "Array", "System.IntPtr", Element "[]", JNITo##Name##Array),                     \
        JNI_METHOD("From" #Name "Array", Element "[]", "System.IntPtr", JNIFrom##Name##Array)
    JNI_ARRAYS(Boolean, "System.Boolean"),
    JNI_ARRAYS(Byte, "System.Byte"),
    JNI_ARRAYS(Char, "System.Char"),
    JNI_ARRAYS(Short, "System.Int16"),
    JNI_ARRAYS(Int, "System.Int32"),
    JNI_ARRAYS(Long, "System.Int64"),
    JNI_ARRAYS(Float, "System.Single"),
    JNI_ARRAYS(Double, "System.Double"),
#undef JNI_ARRAYS
    JNI_METHOD("ToObjectArray", "System.IntPtr", "System.IntPtr[],System.IntPtr", JNIToObjectArray),
    JNI_METHOD("NewObjectArray", "System.IntPtr", "System.Int32,System.IntPtr,System.IntPtr", JNINewObjectArray),
    JNI_METHOD("GetObjectArrayElement", "System.IntPtr", "System.IntPtr,System.Int32", JNIGetObjectArrayElement),
    JNI_METHOD("SetObjectArrayElement", "System.Void", "System.IntPtr,System.Int32,System.IntPtr", JNISetObjectArrayElement),
    JNI_METHOD("GetArrayLength", "System.Int32", "System.IntPtr", JNIGetArrayLength),
};
// The operations the bridge uses, each followed by the exception check.
const DravikMethodDefinition kJNISafeMethods[] = {
    {"CheckException", "System.Void", "", kPublicStatic, DravikThunkFor<&SafeCheckException>},
    JNI_METHOD("FindClass", "System.IntPtr", "System.String", SafeFindClass),
    JNI_METHOD("NewGlobalRef", "System.IntPtr", "System.IntPtr", SafeNewGlobalRef),
    JNI_METHOD("GetObjectClass", "System.IntPtr", "System.IntPtr", SafeGetObjectClass),
    JNI_METHOD("DeleteGlobalRef", "System.Void", "System.IntPtr", SafeDeleteGlobalRef),
    JNI_METHOD("DeleteLocalRef", "System.Void", "System.IntPtr", SafeDeleteLocalRef),
    JNI_SAFE("NewStringUTF", "System.IntPtr", "System.String", JNINewStringUTF),
    JNI_SAFE("GetStringUTFChars", "System.String", "System.IntPtr", JNIGetStringUTFChars),
    JNI_SAFE("FromReflectedMethod", "System.IntPtr", "System.IntPtr", JNIFromReflectedMethod),
    JNI_SAFE("FromReflectedField", "System.IntPtr", "System.IntPtr", JNIFromReflectedField),
    JNI_SAFE("GetMethodID", "System.IntPtr", "System.IntPtr,System.String,System.String", JNIGetMethodID),
    JNI_SAFE("GetFieldID", "System.IntPtr", "System.IntPtr,System.String,System.String", JNIGetFieldID),
    JNI_SAFE("GetStaticMethodID", "System.IntPtr", "System.IntPtr,System.String,System.String", JNIGetStaticMethodID),
    JNI_SAFE("GetStaticFieldID", "System.IntPtr", "System.IntPtr,System.String,System.String", JNIGetStaticFieldID),
    JNI_SAFE("CallObjectMethod", "System.IntPtr", "System.IntPtr,System.IntPtr,VorlaEngine.jvalue[]", JNICallObjectMethod),
    JNI_SAFE("CallStaticObjectMethod", "System.IntPtr", "System.IntPtr,System.IntPtr,VorlaEngine.jvalue[]", JNICallStaticObjectMethod),
    JNI_SAFE("CallStringMethod", "System.String", "System.IntPtr,System.IntPtr,VorlaEngine.jvalue[]", JNICallStringMethod),
    JNI_SAFE("CallStaticStringMethod", "System.String", "System.IntPtr,System.IntPtr,VorlaEngine.jvalue[]", JNICallStaticStringMethod),
    JNI_SAFE("GetArrayLength", "System.Int32", "System.IntPtr", JNIGetArrayLength),
    JNI_SAFE("GetObjectArrayElement", "System.IntPtr", "System.IntPtr,System.Int32", JNIGetObjectArrayElement),
    JNI_SAFE("SetObjectArrayElement", "System.Void", "System.IntPtr,System.Int32,System.IntPtr", JNISetObjectArrayElement),
    JNI_SAFE("NewObjectArray", "System.IntPtr", "System.Int32,System.IntPtr,System.IntPtr", JNINewObjectArray),
    JNI_SAFE("ToObjectArray", "System.IntPtr", "System.IntPtr[],System.IntPtr", JNIToObjectArray),
};
#undef JNI_BOTH
#undef JNI_SAFE
#undef JNI_METHOD

// Offsets come from the native struct, so the script's view of the fields follows any change in
// its layout.
const DravikFieldDefinition kGlobalRefFields[] = {
    {"m_disposed", "System.Boolean", offsetof(GlobalJavaObjectRefScript, m_disposed), kDravikFieldPrivate},
    {"m_jobject", "System.IntPtr", offsetof(GlobalJavaObjectRefScript, m_jobject), kDravikFieldFamily},
};
// Finalize and Dispose share one function. The conversion operator is static and takes the object
// as its parameter, hence the plain thunk and not the instance one.
const DravikMethodDefinition kGlobalRefMethods[] = {
    {".ctor", "System.Void", "System.IntPtr", kCtor, DravikInstanceThunkFor<&GlobalRefConstruct>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&GlobalRefDispose>},
    {"Dispose", "System.Void", "", kPublic, DravikInstanceThunkFor<&GlobalRefDispose>},
    {"op_Implicit", "System.IntPtr", "VorlaEngine.GlobalJavaObjectRef", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&GlobalRefToAddress>},
};

// The two kinds of offset have different bases: m_jobject and m_jclass count from the start of the
// object, the static entries from the start of the class's static block. The static flag tells the
// runtime which one applies.
const DravikFieldDefinition kJavaObjectFields[] = {
    {"m_jobject", "VorlaEngine.GlobalJavaObjectRef", offsetof(AndroidJavaObjectScript, m_jobject), kDravikFieldFamily},
    {"m_jclass", "VorlaEngine.GlobalJavaObjectRef", offsetof(AndroidJavaObjectScript, m_jclass), kDravikFieldFamily},
    {"enableDebugPrints", "System.Boolean", offsetof(AndroidJavaObjectStatics, enableDebugPrints),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"s_JavaLangClass", "VorlaEngine.AndroidJavaClass", offsetof(AndroidJavaObjectStatics, s_JavaLangClass),
     kDravikFieldPrivate | kDravikFieldStatic},
};
// The constructor from a raw reference is protected, as are the DeleteLocalRef factories and
// FindClass, so handling bare references stays with this class and those derived from it.
const DravikMethodDefinition kJavaObjectMethods[] = {
    {".ctor", "System.Void", "System.IntPtr", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&JavaObjectConstruct>},
    {"Dispose", "System.Void", "", kPublic, DravikInstanceThunkFor<&JavaObjectDispose>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&JavaObjectDispose>},
    {"GetRawObject", "System.IntPtr", "", kPublic, DravikInstanceThunkFor<&JavaObjectGetRawObject>},
    {"GetRawClass", "System.IntPtr", "", kPublic, DravikInstanceThunkFor<&JavaObjectGetRawClass>},
    {"DebugPrint", "System.Void", "System.String", kDravikMethodFamily, DravikInstanceThunkFor<&DebugPrintMember>},
    {"AndroidJavaObjectDeleteLocalRef", "VorlaEngine.AndroidJavaObject", "System.IntPtr", kDravikMethodFamily | kDravikMethodStatic,
     DravikThunkFor<&JavaObjectDeleteLocalRef>},
    {"AndroidJavaClassDeleteLocalRef", "VorlaEngine.AndroidJavaClass", "System.IntPtr", kDravikMethodFamily | kDravikMethodStatic,
     DravikThunkFor<&JavaClassDeleteLocalRef>},
    {"FindClass", "VorlaEngine.AndroidJavaObject", "System.String", kDravikMethodFamily | kDravikMethodStatic,
     DravikThunkFor<&JavaObjectFindClass>},
};
// Two constructors told apart by their parameter lists: scripts use the public one with a name,
// and the protected one wraps a class reference already at hand.
const DravikMethodDefinition kJavaClassMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&JavaClassConstructFromName>},
    {".ctor", "System.Void", "System.IntPtr", kDravikMethodFamily | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&JavaClassConstructFromReference>},
};

// _AndroidJNIHelper and its public face AndroidJNIHelper share the bodies.
const DravikMethodDefinition kHelperMethods[] = {
    {"GetSignature", "System.String", "System.Object", kPublicStatic, DravikThunkFor<&GetSignatureMember>},
    {"GetSignature", "System.String", "System.Object[]", kPublicStatic, DravikThunkFor<&HelperGetArgumentsSignature>},
    {"CreateJNIArgArray", "VorlaEngine.jvalue[]", "System.Object[]", kPublicStatic, DravikThunkFor<&HelperCreateJNIArgArray>},
    {"DeleteJNIArgArray", "System.Void", "System.Object[],VorlaEngine.jvalue[]", kPublicStatic, DravikThunkFor<&HelperDeleteJNIArgArray>},
    {"ConvertToJNIArray", "System.IntPtr", "System.Array", kPublicStatic, DravikThunkFor<&HelperConvertToJNIArray>},
    {"GetMethodID", "System.IntPtr", "System.IntPtr,System.String,System.String,System.Boolean", kPublicStatic,
     DravikThunkFor<&HelperGetMethodID>},
    {"GetFieldID", "System.IntPtr", "System.IntPtr,System.String,System.String,System.Boolean", kPublicStatic,
     DravikThunkFor<&HelperGetFieldID>},
    {"CreateJavaRunnable", "System.IntPtr", "VorlaEngine.AndroidJavaRunnable", kPublicStatic, DravikThunkFor<&HelperCreateJavaRunnable>},
    {"CreateJavaProxy", "System.IntPtr", "VorlaEngine.AndroidJavaProxy", kPublicStatic, DravikThunkFor<&HelperCreateJavaProxy>},
};
// A smaller set than the internal helper's, bound to the same functions, so a change to one of
// those bodies shows in both classes.
const DravikMethodDefinition kPublicHelperMethods[] = {
    {"CreateJNIArgArray", "VorlaEngine.jvalue[]", "System.Object[]", kPublicStatic, DravikThunkFor<&HelperCreateJNIArgArray>},
    {"DeleteJNIArgArray", "System.Void", "System.Object[],VorlaEngine.jvalue[]", kPublicStatic, DravikThunkFor<&HelperDeleteJNIArgArray>},
    {"GetMethodID", "System.IntPtr", "System.IntPtr,System.String,System.String,System.Boolean", kPublicStatic,
     DravikThunkFor<&HelperGetMethodID>},
    {"GetFieldID", "System.IntPtr", "System.IntPtr,System.String,System.String,System.Boolean", kPublicStatic,
     DravikThunkFor<&HelperGetFieldID>},
    {"CreateJavaRunnable", "System.IntPtr", "VorlaEngine.AndroidJavaRunnable", kPublicStatic, DravikThunkFor<&HelperCreateJavaRunnable>},
    {"CreateJavaProxy", "System.IntPtr", "VorlaEngine.AndroidJavaProxy", kPublicStatic, DravikThunkFor<&HelperCreateJavaProxy>},
};

// The static pair has its storage in AndroidJavaProxyStatics, whose size is given in the class
// table. javaInterface is public, so scripts can replace it at any time, and ProxySignature reads
// it anew at each call.
const DravikFieldDefinition kProxyFields[] = {
    {"javaInterface", "VorlaEngine.AndroidJavaClass", offsetof(AndroidJavaProxyScript, javaInterface), kDravikFieldPublic},
    {"proxyObject", "VorlaEngine.AndroidJavaObject", offsetof(AndroidJavaProxyScript, proxyObject), kDravikFieldFamily},
    {"s_JavaProxyClass", "System.IntPtr", offsetof(AndroidJavaProxyStatics, s_JavaProxyClass), kDravikFieldPrivate | kDravikFieldStatic},
    {"s_JavaProxyCreate", "System.IntPtr", offsetof(AndroidJavaProxyStatics, s_JavaProxyCreate), kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kProxyMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&ProxyConstructFromName>},
    {".ctor", "System.Void", "VorlaEngine.AndroidJavaClass", kCtor, DravikInstanceThunkFor<&ProxyConstructFromClass>},
    {"GetProxy", "VorlaEngine.AndroidJavaObject", "", kPublic, DravikInstanceThunkFor<&ProxyGetProxy>},
};
const DravikFieldDefinition kRunnableProxyFields[] = {
    {"mRunnable", "VorlaEngine.AndroidJavaRunnable", offsetof(AndroidJavaRunnableProxyScript, mRunnable), kDravikFieldPrivate},
};
const DravikMethodDefinition kRunnableProxyMethods[] = {
    {".ctor", "System.Void", "VorlaEngine.AndroidJavaRunnable", kCtor, DravikInstanceThunkFor<&RunnableProxyConstruct>},
};

// The four ids are single script fields but one native array, so each is placed at the offset of
// its element. The order is that of kReflectionMethods: constructor, method, field, member type.
const DravikFieldDefinition kReflectionFields[] = {
    {"s_ReflectionHelperClass", "System.IntPtr", offsetof(AndroidReflectionStatics, s_ReflectionHelperClass),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"s_ReflectionHelperGetConstructorID", "System.IntPtr", offsetof(AndroidReflectionStatics, s_ReflectionHelperMethods[0]),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"s_ReflectionHelperGetMethodID", "System.IntPtr", offsetof(AndroidReflectionStatics, s_ReflectionHelperMethods[1]),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"s_ReflectionHelperGetFieldID", "System.IntPtr", offsetof(AndroidReflectionStatics, s_ReflectionHelperMethods[2]),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"s_ReflectionHelperGetMemberType", "System.IntPtr", offsetof(AndroidReflectionStatics, s_ReflectionHelperMethods[3]),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kReflectionMethodsTable[] = {
    {"IsPrimitive", "System.Boolean", "System.Type", kPublicStatic, DravikThunkFor<&ReflectionIsPrimitive>},
    {"IsAssignableFrom", "System.Boolean", "System.Type,System.Type", kPublicStatic, DravikThunkFor<&ReflectionIsAssignableFrom>},
    {"GetMethodMember", "System.IntPtr", "System.IntPtr,System.String,System.String,System.Boolean", kPublicStatic,
     DravikThunkFor<&ReflectionGetMethodMember>},
    {"GetFieldMember", "System.IntPtr", "System.IntPtr,System.String,System.String,System.Boolean", kPublicStatic,
     DravikThunkFor<&ReflectionGetFieldMember>},
    {"GetStaticMethodID", "System.IntPtr", "System.String,System.String,System.String", kPublicStatic,
     DravikThunkFor<&ReflectionGetStaticMethodID>},
};

const DravikFieldDefinition kJavaExceptionFields[] = {
    {"mJavaStackTrace", "System.String", offsetof(AndroidJavaExceptionScript, mJavaStackTrace), kDravikFieldPrivate},
};
// Virtual and special-named, so it stands as the getter of the StackTrace property and replaces
// the one of System.Exception. Code that logs an exception thus gets the Java stack too.
const DravikMethodDefinition kJavaExceptionMethods[] = {
    {"get_StackTrace", "System.String", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&JavaExceptionStackTrace>},
};

// Sealed and abstract together are how .NET metadata marks a static class. The internal helpers
// below take the public bit away again.
constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;
// Each base class stands before the classes derived from it. A size is that of the native instance
// struct, with a bare DravikObject for the static classes. The three classes with statics also
// give the size of their static block, which has to cover the native initialised flag as well as
// the declared fields.
const DravikClassDefinition kJavaBridgeClasses[] = {
    {"VorlaEngine", "jvalue", "System.ValueType", kDravikClassPublic | kDravikClassSealed, sizeof(JValueScript), kJValueFields},
    {"VorlaEngine", "AndroidJNI", nullptr, kStaticClass, sizeof(DravikObject), {}, kJNIMethods},
    {"VorlaEngine", "AndroidJNISafe", nullptr, kStaticClass & ~kDravikClassPublic, sizeof(DravikObject), {}, kJNISafeMethods},
    {"VorlaEngine", "GlobalJavaObjectRef", nullptr, kDravikClassSealed, sizeof(GlobalJavaObjectRefScript), kGlobalRefFields,
     kGlobalRefMethods},
    {"VorlaEngine", "AndroidJavaObject", nullptr, kDravikClassPublic, sizeof(AndroidJavaObjectScript), kJavaObjectFields,
     kJavaObjectMethods, {}, {}, nullptr, sizeof(AndroidJavaObjectStatics)},
    {"VorlaEngine", "AndroidJavaClass", "VorlaEngine.AndroidJavaObject", kDravikClassPublic, sizeof(AndroidJavaClassScript), {},
     kJavaClassMethods},
    {"VorlaEngine", "AndroidJavaRunnable", "System.MulticastDelegate", kDravikClassPublic | kDravikClassSealed, sizeof(CorlibDelegate)},
    {"VorlaEngine", "_AndroidJNIHelper", nullptr, kStaticClass & ~kDravikClassPublic, sizeof(DravikObject), {}, kHelperMethods},
    {"VorlaEngine", "AndroidJNIHelper", nullptr, kStaticClass, sizeof(DravikObject), {}, kPublicHelperMethods},
    {"VorlaEngine", "AndroidJavaProxy", nullptr, kDravikClassPublic, sizeof(AndroidJavaProxyScript), kProxyFields, kProxyMethods, {}, {},
     nullptr, sizeof(AndroidJavaProxyStatics)},
    {"VorlaEngine", "AndroidJavaRunnableProxy", "VorlaEngine.AndroidJavaProxy", kDravikClassSealed, sizeof(AndroidJavaRunnableProxyScript),
     kRunnableProxyFields, kRunnableProxyMethods},
    {"VorlaEngine", "AndroidReflection", nullptr, kStaticClass & ~kDravikClassPublic, sizeof(DravikObject), kReflectionFields,
     kReflectionMethodsTable, {}, {}, nullptr, sizeof(AndroidReflectionStatics)},
    {"VorlaEngine", "AndroidJavaException", "System.Exception", kDravikClassPublic | kDravikClassSealed,
     sizeof(AndroidJavaExceptionScript), kJavaExceptionFields, kJavaExceptionMethods},
};
} // namespace

DravikString* JavaSignature(DravikObject* valueOrType)
{
    return GetSignatureMember(valueOrType);
}

DravikString* JavaMethodSignature(DravikArray* arguments, DravikObject* resultType)
{
    // Puts the arguments' texts between parentheses and the result's text after them: {1, true}
    // with typeof(string) gives (IZ)Ljava/lang/String; and a null or empty argument array gives
    // (). CallMember passes the result as a Type object, so the text is that of the declared class
    // and needs no instance.
    std::string signature = "(";
    for (uint32_t i = 0; arguments != nullptr && i < dravik_array_length(arguments); ++i)
        signature += SignatureOf(dravik_array_get_ref(arguments, i));
    signature += ")" + SignatureOf(resultType);
    return dravik_string_new(signature.c_str());
}

DravikObject* AndroidJavaObjectCall(AndroidJavaObjectScript* self, DravikClass* resultClass, DravikString* method, DravikArray* arguments)
{
    // resultClass decides both the signature looked up and the JNI call made, so it has to match
    // the Java method's return type. A primitive result comes back boxed and has to be unboxed by
    // the caller.
    return CallMember(self, resultClass, method, arguments, false);
}

DravikObject* AndroidJavaObjectCallStatic(AndroidJavaObjectScript* self, DravikClass* resultClass, DravikString* method,
                                          DravikArray* arguments)
{
    // Uses the wrapper's class as target, so it works on a class wrapper and equally on an object,
    // whose own class is then used.
    return CallMember(self, resultClass, method, arguments, true);
}

DravikObject* AndroidJavaObjectGet(AndroidJavaObjectScript* self, DravikClass* fieldClass, DravikString* field)
{
    return GetMember(self, fieldClass, field);
}

DravikArray* JavaConvertFromJNIArray(DravikClass* arrayClass, intptr_t array)
{
    return HelperConvertFromJNIArray(arrayClass, array);
}

DravikArray* JavaCreateJNIArgArray(DravikArray* arguments)
{
    // To be paired with JavaDeleteJNIArgArray once the call is done, with the same two arrays;
    // otherwise the local references made for strings, arrays and runnables stay until control
    // returns to Java.
    return HelperCreateJNIArgArray(arguments);
}

void JavaDeleteJNIArgArray(DravikArray* arguments, DravikArray* values)
{
    HelperDeleteJNIArgArray(arguments, values);
}

std::span<const DravikClassDefinition> GetJavaBridgeScriptClasses()
{
    // A view of the static table and not a copy; it stays valid for the whole run.
    return kJavaBridgeClasses;
}
} // namespace VorlaEngineScripts
