#include "Scripts/Engine/JavaBridgeScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
DravikObject* TypeOf(const char* name)
{
    return dravik_class_get_type_object(dravik_class_from_name(dravik_get_corlib(), "System", name));
}

Outcome Signature(DravikObject* valueOrType)
{
    return Call(EngineClass("_AndroidJNIHelper"), "GetSignature", nullptr, {valueOrType});
}
} // namespace

TEST(JavaBridgeScripts, SignaturesOfPrimitivesStringsAndArrays)
{
    EXPECT_EQ("I", Signature(TypeOf("Int32")).String());
    int32_t five = 5;
    EXPECT_EQ("I", Signature(dravik_value_box(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), &five)).String());
    EXPECT_EQ("Ljava/lang/Object;", Signature(nullptr).String());
    DravikClass* strings = dravik_array_class_get(dravik_class_from_name(dravik_get_corlib(), "System", "String"), 1);
    EXPECT_EQ("[Ljava/lang/String;", Signature(dravik_class_get_type_object(strings)).String());

    DravikClass* grid = dravik_array_class_get(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 2);
    Outcome rank = Signature(dravik_class_get_type_object(grid));
    EXPECT_EQ("System.Exception", rank.ExceptionClass());
    EXPECT_EQ("JNI: System.Array in n dimensions is not allowed", rank.ExceptionMessage());

    Outcome unknown = Signature(TypeOf("Exception"));
    EXPECT_EQ("System.Exception", unknown.ExceptionClass());
    EXPECT_NE(std::string::npos, unknown.ExceptionMessage().find("equal")) << unknown.ExceptionMessage();
}

TEST(JavaBridgeScripts, AMethodSignatureListsItsArgumentsThenItsResult)
{
    DravikArray* arguments = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), 2);
    int32_t five = 5;
    dravik_array_set_ref(arguments, 0, dravik_value_box(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), &five));
    dravik_array_set_ref(arguments, 1, reinterpret_cast<DravikObject*>(dravik_string_new("x")));
    EXPECT_EQ("(ILjava/lang/String;)Z", std::string(dravik_string_to_utf8(JavaMethodSignature(arguments, TypeOf("Boolean")))));
}

TEST(JavaBridgeScripts, NoClassCanBeFoundSoEveryJavaClassByNameRaisesTheNullClassError)
{
    DravikClass* javaClass = EngineClass("AndroidJavaClass");
    DravikObject* made = dravik_object_new(javaClass);
    Outcome outcome = CallOverload(javaClass, ".ctor", "System.String", made, {dravik_string_new("java.lang.String")});
    EXPECT_EQ("System.Exception", outcome.ExceptionClass());
    EXPECT_EQ("JNI: Init'd AndroidJavaClass with null ptr!", outcome.ExceptionMessage());

    DravikObject* object = dravik_object_new(EngineClass("AndroidJavaObject"));
    intptr_t zero = 0;
    EXPECT_EQ("JNI: Init'd AndroidJavaObject with null ptr!",
              Call(EngineClass("AndroidJavaObject"), ".ctor", object, {&zero}).ExceptionMessage());

    // A zero reference is kept as zero, and disposing it twice is harmless.
    auto* ref = reinterpret_cast<GlobalJavaObjectRefScript*>(dravik_object_new(ScriptClassOf<GlobalJavaObjectRefScript>()));
    Call(ScriptClassOf<GlobalJavaObjectRefScript>(), ".ctor", ref, {&zero});
    EXPECT_EQ(0, ref->m_jobject);
    Call(ScriptClassOf<GlobalJavaObjectRefScript>(), "Dispose", ref);
    EXPECT_TRUE(ref->m_disposed);
    EXPECT_EQ(nullptr, Call(ScriptClassOf<GlobalJavaObjectRefScript>(), "Dispose", ref).exception);
}
