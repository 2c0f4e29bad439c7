#include "Scripts/Engine/JavaBridgeScripts.h"

#include "Scripts/Engine/LoggingScripts.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/ClassLibrary/CorlibTypes.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"

#include <cstddef>
#include <string>

namespace VorlaEngineScripts
{
namespace
{
// The signatures with fixed texts.
constexpr const char* kObjectSignature = "Ljava/lang/Object;";
constexpr const char* kStringSignature = "Ljava/lang/String;";
constexpr const char* kRunnableSignature = "Ljava/lang/Runnable;";
constexpr const char* kClassSignature = "Ljava/lang/Class;";
// The class the class cache is made from.
constexpr const char* kJavaLangClass = "java/lang/Class";

// The errors' texts.
constexpr const char* kNullObjectMessage = "JNI: Init'd AndroidJavaObject with null ptr!";
constexpr const char* kNullClassMessage = "JNI: Init'd AndroidJavaClass with null ptr!";
constexpr const char* kArrayRankMessage = "JNI: System.Array in n dimensions is not allowed";
constexpr const char* kUnknownSignatureMessage = "JNI: Unknown signature for type '";
constexpr const char* kCreatingClassMessage = "Creating AndroidJavaClass from ";

DravikClass* CoreClass(const char* name)
{
    return dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", name);
}

DravikClass* CorlibClass(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

[[noreturn]] void RaiseError(const std::string& message)
{
    dravik_raise_exception(dravik_exception_from_name_msg(dravik_get_corlib(), "System", "Exception", message.c_str()));
}

// ---- AndroidJNI: each forwards to its internal call ----

intptr_t JNIFindClass(DravikString* name)
{
    intptr_t result = 0;
    VORLA_INTERNAL_CALL(void, "VorlaEngine.AndroidJNI::INTERNAL_CALL_FindClass(System.String,System.IntPtr&)", name, &result);
    return result;
}

intptr_t JNINewGlobalRef(intptr_t object)
{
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

// ---- AndroidJNISafe: the call, then the pending-exception check ----

void SafeCheckException()
{
    const intptr_t exception = JNIExceptionOccurred();
    if (exception == 0)
        return;
    // No Java VM answers here, so nothing is ever pending; the clear is all
    // that remains of turning one into a script exception.
    JNIExceptionClear();
    JNIDeleteLocalRef(exception);
}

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
    if (object != 0)
        JNIDeleteGlobalRef(object);
}

void SafeDeleteLocalRef(intptr_t object)
{
    if (object != 0)
        JNIDeleteLocalRef(object);
}

// ---- GlobalJavaObjectRef ----

void GlobalRefConstruct(GlobalJavaObjectRefScript* self, intptr_t reference)
{
    self->m_disposed = false;
    self->m_jobject = reference == 0 ? 0 : SafeNewGlobalRef(reference);
}

void GlobalRefDispose(GlobalJavaObjectRefScript* self)
{
    if (self->m_disposed)
        return;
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
    auto* ref = reinterpret_cast<GlobalJavaObjectRefScript*>(dravik_object_new(ScriptClassOf<GlobalJavaObjectRefScript>()));
    GlobalRefConstruct(ref, reference);
    return ref;
}

// ---- AndroidJavaObject and AndroidJavaClass ----

struct AndroidJavaObjectStatics
{
    bool enableDebugPrints;
    AndroidJavaClassScript* s_JavaLangClass;
};

AndroidJavaObjectStatics& JavaObjectStatics()
{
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
    if (reference == 0)
        RaiseError(kNullObjectMessage);
    const intptr_t klass = SafeGetObjectClass(reference);
    self->m_jobject = NewGlobalRef(reference);
    self->m_jclass = NewGlobalRef(klass);
    SafeDeleteLocalRef(klass);
}

void JavaObjectDispose(AndroidJavaObjectScript* self)
{
    if (self->m_jobject != nullptr)
        GlobalRefDispose(self->m_jobject);
    if (self->m_jclass != nullptr)
        GlobalRefDispose(self->m_jclass);
}

intptr_t JavaObjectGetRawObject(AndroidJavaObjectScript* self)
{
    return self->m_jobject != nullptr ? self->m_jobject->m_jobject : 0;
}

intptr_t JavaObjectGetRawClass(AndroidJavaObjectScript* self)
{
    return self->m_jclass != nullptr ? self->m_jclass->m_jobject : 0;
}

void JavaClassConstructFromReference(AndroidJavaClassScript* self, intptr_t klass)
{
    if (klass == 0)
        RaiseError(kNullClassMessage);
    self->base.m_jclass = NewGlobalRef(klass);
    self->base.m_jobject = NewGlobalRef(0);
}

// The cache of java.lang.Class through which classes are looked up by name.
AndroidJavaClassScript* JavaLangClass()
{
    AndroidJavaObjectStatics& statics = JavaObjectStatics();
    if (statics.s_JavaLangClass == nullptr)
    {
        const intptr_t klass = SafeFindClass(dravik_string_new(kJavaLangClass));
        auto* made = reinterpret_cast<AndroidJavaClassScript*>(dravik_object_new(ScriptClassOf<AndroidJavaClassScript>()));
        JavaClassConstructFromReference(made, klass);
        statics.s_JavaLangClass = made;
    }
    return statics.s_JavaLangClass;
}

void JavaClassConstructFromName(AndroidJavaClassScript* self, DravikString* className)
{
    DebugPrint(std::string(kCreatingClassMessage) + dravik_string_to_utf8(className));
    // Finding the class goes through the class cache, which this platform
    // cannot make: its construction raises the null-class error.
    JavaLangClass();
    (void)self;
}

// ---- _AndroidJNIHelper.GetSignature ----

std::string SignatureOf(DravikObject* valueOrType)
{
    if (valueOrType == nullptr)
        return kObjectSignature;
    DravikClass* typeClass = CorlibClass("Type");
    const bool isType = dravik_object_isinst(valueOrType, typeClass) != nullptr;
    DravikClass* klass = isType ? dravik_type_object_get_class(valueOrType) : dravik_object_get_class(valueOrType);

    struct Primitive
    {
        const char* name;
        const char* code;
    };
    static constexpr Primitive kPrimitives[] = {
        {"Int32", "I"}, {"Boolean", "Z"}, {"Byte", "B"},  {"Int16", "S"}, {"Int64", "J"},
        {"Single", "F"}, {"Double", "D"}, {"Char", "C"},
    };
    static constexpr const char* kOtherPrimitives[] = {"SByte", "UInt16", "UInt32", "UInt64", "IntPtr", "UIntPtr"};
    for (const Primitive& primitive : kPrimitives)
        if (klass == CorlibClass(primitive.name))
            return primitive.code;
    for (const char* other : kOtherPrimitives)
        if (klass == CorlibClass(other))
            return "";
    if (klass == CorlibClass("String"))
        return kStringSignature;
    if (klass == CoreClass("AndroidJavaRunnable"))
        return kRunnableSignature;
    if (klass == ScriptClassOf<AndroidJavaClassScript>())
        return kClassSignature;
    if (klass == ScriptClassOf<AndroidJavaObjectScript>())
        return kObjectSignature;
    if (dravik_class_get_rank(klass) > 0)
    {
        if (dravik_class_get_rank(klass) != 1)
            RaiseError(kArrayRankMessage);
        return "[" + SignatureOf(dravik_class_get_type_object(dravik_class_get_element_class(klass)));
    }
    const std::string typeName = dravik_type_get_name(dravik_class_get_type(klass));
    RaiseError(std::string(kUnknownSignatureMessage) + typeName + "' (obj = " +
               (isType ? typeName : std::string(dravik_class_get_name(klass))) + ") " + (isType ? "equal" : "instance"));
}

DravikString* GetSignatureMember(DravikObject* valueOrType)
{
    return dravik_string_new(SignatureOf(valueOrType).c_str());
}

// ---- AndroidJavaException ----

struct AndroidJavaExceptionScript
{
    CorlibException base;
    DravikString* mJavaStackTrace;
};

DravikString* JavaExceptionStackTrace(AndroidJavaExceptionScript* self)
{
    std::string text = self->mJavaStackTrace != nullptr ? dravik_string_to_utf8(self->mJavaStackTrace) : std::string();
    if (DravikString* base = dravik_exception_get_stack_trace(reinterpret_cast<DravikObject*>(self)))
        text += dravik_string_to_utf8(base);
    return dravik_string_new(text.c_str());
}

// ---- Tables ----

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPublicStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kCtor = kDravikMethodPublic | kDravikMethodSpecialName;
constexpr uint32_t kFinalizer = kDravikMethodFamily | kDravikMethodVirtual;

const DravikFieldDefinition kJValueFields[] = {
    {"z", "System.Boolean", 0, kDravikFieldPublic}, {"b", "System.SByte", 0, kDravikFieldPublic},
    {"c", "System.Char", 0, kDravikFieldPublic},    {"s", "System.Int16", 0, kDravikFieldPublic},
    {"i", "System.Int32", 0, kDravikFieldPublic},   {"j", "System.Int64", 0, kDravikFieldPublic},
    {"f", "System.Single", 0, kDravikFieldPublic},  {"d", "System.Double", 0, kDravikFieldPublic},
    {"l", "System.IntPtr", 0, kDravikFieldPublic},
};

const DravikMethodDefinition kJNIMethods[] = {
    {"FindClass", "System.IntPtr", "System.String", kPublicStatic, DravikThunkFor<&JNIFindClass>},
    {"NewGlobalRef", "System.IntPtr", "System.IntPtr", kPublicStatic, DravikThunkFor<&JNINewGlobalRef>},
    {"GetObjectClass", "System.IntPtr", "System.IntPtr", kPublicStatic, DravikThunkFor<&JNIGetObjectClass>},
    {"ExceptionOccurred", "System.IntPtr", "", kPublicStatic, DravikThunkFor<&JNIExceptionOccurred>},
    {"ExceptionClear", "System.Void", "", kPublicStatic, DravikThunkFor<&JNIExceptionClear>},
    {"DeleteGlobalRef", "System.Void", "System.IntPtr", kPublicStatic, DravikThunkFor<&JNIDeleteGlobalRef>},
    {"DeleteLocalRef", "System.Void", "System.IntPtr", kPublicStatic, DravikThunkFor<&JNIDeleteLocalRef>},
};
const DravikMethodDefinition kJNISafeMethods[] = {
    {"CheckException", "System.Void", "", kPublicStatic, DravikThunkFor<&SafeCheckException>},
    {"FindClass", "System.IntPtr", "System.String", kPublicStatic, DravikThunkFor<&SafeFindClass>},
    {"NewGlobalRef", "System.IntPtr", "System.IntPtr", kPublicStatic, DravikThunkFor<&SafeNewGlobalRef>},
    {"GetObjectClass", "System.IntPtr", "System.IntPtr", kPublicStatic, DravikThunkFor<&SafeGetObjectClass>},
    {"DeleteGlobalRef", "System.Void", "System.IntPtr", kPublicStatic, DravikThunkFor<&SafeDeleteGlobalRef>},
    {"DeleteLocalRef", "System.Void", "System.IntPtr", kPublicStatic, DravikThunkFor<&SafeDeleteLocalRef>},
};

const DravikFieldDefinition kGlobalRefFields[] = {
    {"m_disposed", "System.Boolean", offsetof(GlobalJavaObjectRefScript, m_disposed), kDravikFieldPrivate},
    {"m_jobject", "System.IntPtr", offsetof(GlobalJavaObjectRefScript, m_jobject), kDravikFieldFamily},
};
const DravikMethodDefinition kGlobalRefMethods[] = {
    {".ctor", "System.Void", "System.IntPtr", kCtor, DravikInstanceThunkFor<&GlobalRefConstruct>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&GlobalRefDispose>},
    {"Dispose", "System.Void", "", kPublic, DravikInstanceThunkFor<&GlobalRefDispose>},
    {"op_Implicit", "System.IntPtr", "VorlaEngine.GlobalJavaObjectRef", kPublicStatic | kDravikMethodSpecialName,
     DravikThunkFor<&GlobalRefToAddress>},
};

const DravikFieldDefinition kJavaObjectFields[] = {
    {"m_jobject", "VorlaEngine.GlobalJavaObjectRef", offsetof(AndroidJavaObjectScript, m_jobject), kDravikFieldFamily},
    {"m_jclass", "VorlaEngine.GlobalJavaObjectRef", offsetof(AndroidJavaObjectScript, m_jclass), kDravikFieldFamily},
    {"enableDebugPrints", "System.Boolean", offsetof(AndroidJavaObjectStatics, enableDebugPrints),
     kDravikFieldPrivate | kDravikFieldStatic},
    {"s_JavaLangClass", "VorlaEngine.AndroidJavaClass", offsetof(AndroidJavaObjectStatics, s_JavaLangClass),
     kDravikFieldPrivate | kDravikFieldStatic},
};
const DravikMethodDefinition kJavaObjectMethods[] = {
    {".ctor", "System.Void", "System.IntPtr", kDravikMethodFamily | kDravikMethodSpecialName, DravikInstanceThunkFor<&JavaObjectConstruct>},
    {"Dispose", "System.Void", "", kPublic, DravikInstanceThunkFor<&JavaObjectDispose>},
    {"Finalize", "System.Void", "", kFinalizer, DravikInstanceThunkFor<&JavaObjectDispose>},
    {"GetRawObject", "System.IntPtr", "", kPublic, DravikInstanceThunkFor<&JavaObjectGetRawObject>},
    {"GetRawClass", "System.IntPtr", "", kPublic, DravikInstanceThunkFor<&JavaObjectGetRawClass>},
    {"DebugPrint", "System.Void", "System.String", kDravikMethodFamily, DravikInstanceThunkFor<&DebugPrintMember>},
};
const DravikMethodDefinition kJavaClassMethods[] = {
    {".ctor", "System.Void", "System.String", kCtor, DravikInstanceThunkFor<&JavaClassConstructFromName>},
    {".ctor", "System.Void", "System.IntPtr", kDravikMethodFamily | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&JavaClassConstructFromReference>},
};

const DravikMethodDefinition kHelperMethods[] = {
    {"GetSignature", "System.String", "System.Object", kPublicStatic, DravikThunkFor<&GetSignatureMember>},
};

const DravikFieldDefinition kJavaExceptionFields[] = {
    {"mJavaStackTrace", "System.String", offsetof(AndroidJavaExceptionScript, mJavaStackTrace), kDravikFieldPrivate},
};
const DravikMethodDefinition kJavaExceptionMethods[] = {
    {"get_StackTrace", "System.String", "", kDravikMethodPublic | kDravikMethodVirtual | kDravikMethodSpecialName,
     DravikInstanceThunkFor<&JavaExceptionStackTrace>},
};

constexpr uint32_t kStaticClass = kDravikClassPublic | kDravikClassSealed | kDravikClassAbstract;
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
    {"VorlaEngine", "AndroidJNIHelper", nullptr, kStaticClass, sizeof(DravikObject)},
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
    std::string signature = "(";
    for (uint32_t i = 0; arguments != nullptr && i < dravik_array_length(arguments); ++i)
        signature += SignatureOf(dravik_array_get_ref(arguments, i));
    signature += ")" + SignatureOf(resultType);
    return dravik_string_new(signature.c_str());
}

std::span<const DravikClassDefinition> GetJavaBridgeScriptClasses()
{
    return kJavaBridgeClasses;
}
} // namespace VorlaEngineScripts
