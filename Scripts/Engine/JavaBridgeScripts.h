#pragma once
// Script side of the Java bridge: JNI values, global references and the Java
// object and class wrappers, the JNI signatures of script types, and the
// Java exception. Every native operation behind it answers zero, null or
// false on this platform, so no class can be found and no Java exception is
// ever pending. Main thread, but the finalizers.

#include "Scripts/Engine/EngineScriptClasses.h"

#include <cstdint>
#include <span>

namespace VorlaEngineScripts
{
union JValueScript
{
    bool z;
    int8_t b;
    char16_t c;
    int16_t s;
    int32_t i;
    int64_t j;
    float f;
    double d;
    intptr_t l;
};
static_assert(sizeof(JValueScript) == 8);

struct GlobalJavaObjectRefScript
{
    DravikObject header;
    bool m_disposed;
    intptr_t m_jobject;
    static constexpr const char* kScriptClassName = "VorlaEngine.GlobalJavaObjectRef";
};

struct AndroidJavaObjectScript
{
    DravikObject header;
    GlobalJavaObjectRefScript* m_jobject;
    GlobalJavaObjectRefScript* m_jclass;
    static constexpr const char* kScriptClassName = "VorlaEngine.AndroidJavaObject";
};

struct AndroidJavaClassScript
{
    AndroidJavaObjectScript base;
    static constexpr const char* kScriptClassName = "VorlaEngine.AndroidJavaClass";
};

// The JNI signature of a value or a type (see _AndroidJNIHelper.GetSignature);
// raises for types with none.
DravikString* JavaSignature(DravikObject* valueOrType);
// "(" the arguments' signatures ")" the result type's signature.
DravikString* JavaMethodSignature(DravikArray* arguments, DravikObject* resultType);

// The generic members of AndroidJavaObject (Call<T>, CallStatic<T>, Get<T>)
// and of _AndroidJNIHelper (ConvertFromJNIArray<T>) over T given as its
// script class: a value comes boxed, a zero Java reference as null; types
// the bridge cannot convert raise.
DravikObject* AndroidJavaObjectCall(AndroidJavaObjectScript* self, DravikClass* resultClass, DravikString* method, DravikArray* arguments);
DravikObject* AndroidJavaObjectCallStatic(AndroidJavaObjectScript* self, DravikClass* resultClass, DravikString* method,
                                          DravikArray* arguments);
DravikObject* AndroidJavaObjectGet(AndroidJavaObjectScript* self, DravikClass* fieldClass, DravikString* field);
DravikArray* JavaConvertFromJNIArray(DravikClass* arrayClass, intptr_t array);
// CreateJNIArgArray and DeleteJNIArgArray: the jvalue[] of an argument list,
// and the release of the local references it made.
DravikArray* JavaCreateJNIArgArray(DravikArray* arguments);
void JavaDeleteJNIArgArray(DravikArray* arguments, DravikArray* values);

std::span<const DravikClassDefinition> GetJavaBridgeScriptClasses();
} // namespace VorlaEngineScripts
