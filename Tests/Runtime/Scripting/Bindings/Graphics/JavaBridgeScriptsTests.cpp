/*
 * Exercises the script side of the Java bridge in an environment where Java answers nothing: class
 * lookups fail and new references come back as zero. The tests invoke the managed helpers by name
 * and check signatures, argument conversion, default results and the exact error texts. The
 * bridge's generic members take a native class, so a small managed class in a test image wraps
 * them in methods that take a type object; calls then go through the usual managed invocation, and
 * exceptions come back in an Outcome. That image is registered on first use.
 */
#include "Scripts/Engine/JavaBridgeScripts.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace EngineScriptTests;
using namespace VorlaEngineScripts;

namespace
{
DravikObject* TypeOf(const char* name)
{
    return dravik_class_get_type_object(dravik_class_from_name(dravik_get_corlib(), "System", name));
}

// Accepts either a type object, which is described itself, or an ordinary value, which is
// described by its class. The result carries an exception in place of a string when the type has
// no signature.
Outcome Signature(DravikObject* valueOrType)
{
    return Call(EngineClass("_AndroidJNIHelper"), "GetSignature", nullptr, {valueOrType});
}
} // namespace

TEST(JavaBridgeScripts, SignaturesOfPrimitivesStringsAndArrays)
{
    EXPECT_EQ("I", Signature(TypeOf("Int32")).String());
    int32_t five = 5;
    // A boxed 5 gives the same signature as the Int32 type object above, since only the class of
    // the value counts.
    EXPECT_EQ("I", Signature(dravik_value_box(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), &five)).String());
    EXPECT_EQ("Ljava/lang/Object;", Signature(nullptr).String());
    DravikClass* strings = dravik_array_class_get(dravik_class_from_name(dravik_get_corlib(), "System", "String"), 1);
    // An array signature is a bracket followed by the signature of its element, here that of
    // String. This works for one dimension; the two-dimensional Int32 array below is refused.
    EXPECT_EQ("[Ljava/lang/String;", Signature(dravik_class_get_type_object(strings)).String());

    DravikClass* grid = dravik_array_class_get(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), 2);
    Outcome rank = Signature(dravik_class_get_type_object(grid));
    EXPECT_EQ("System.Exception", rank.ExceptionClass());
    EXPECT_EQ("JNI: System.Array in n dimensions is not allowed", rank.ExceptionMessage());

    Outcome unknown = Signature(TypeOf("Exception"));
    EXPECT_EQ("System.Exception", unknown.ExceptionClass());
    // Only one word of the message is looked for here; the full text for this type is compared
    // where the bridge calls are tested.
    EXPECT_NE(std::string::npos, unknown.ExceptionMessage().find("equal")) << unknown.ExceptionMessage();
}

// A proxy is typed by its Java interface and an object by its Java class,
// both named by Java; here Java names nothing, so the name part stays empty.
TEST(JavaBridgeScripts, SignaturesOfProxiesAndObjectsAskJavaForTheirClassName)
{
    DravikClass* proxyClass = EngineClass("AndroidJavaProxy");
    DravikObject* proxy = dravik_object_new(proxyClass);
    // This overload takes an existing Java class object and so needs no lookup by name. The class
    // object was allocated without a constructor call, because constructing one by name fails in
    // this environment.
    Outcome made = CallOverload(proxyClass, ".ctor", "VorlaEngine.AndroidJavaClass", proxy,
                                {dravik_object_new(EngineClass("AndroidJavaClass"))});
    ASSERT_EQ(nullptr, made.exception) << made.ExceptionMessage();
    DravikClass* objectClass = EngineClass("AndroidJavaObject");
    const struct
    {
        DravikObject* valueOrType;
        const char* expected;
    } cases[] = {
        {proxy, "L;"},
        {dravik_object_new(objectClass), "L;"},
        {dravik_class_get_type_object(objectClass), "Ljava/lang/Object;"},
    };
    for (const auto& c : cases)
    {
        Outcome signature = Signature(c.valueOrType);
        ASSERT_EQ(nullptr, signature.exception) << signature.ExceptionMessage();
        EXPECT_EQ(c.expected, signature.String());
    }
}

TEST(JavaBridgeScripts, AMethodSignatureListsItsArgumentsThenItsResult)
{
    DravikArray* arguments = dravik_array_new(dravik_class_from_name(dravik_get_corlib(), "System", "Object"), 2);
    int32_t five = 5;
    // The array holds object references, so the integer has to be boxed before it can be an
    // element.
    dravik_array_set_ref(arguments, 0, dravik_value_box(dravik_class_from_name(dravik_get_corlib(), "System", "Int32"), &five));
    dravik_array_set_ref(arguments, 1, reinterpret_cast<DravikObject*>(dravik_string_new("x")));
    EXPECT_EQ("(ILjava/lang/String;)Z", std::string(dravik_string_to_utf8(JavaMethodSignature(arguments, TypeOf("Boolean")))));
}

TEST(JavaBridgeScripts, NoClassCanBeFoundSoEveryJavaClassByNameRaisesTheNullClassError)
{
    DravikClass* javaClass = EngineClass("AndroidJavaClass");
    DravikObject* made = dravik_object_new(javaClass);
    // The class lookup gives zero, and the constructor reports that zero pointer instead of
    // keeping it. The message names the null pointer, not the class that was asked for.
    Outcome outcome = CallOverload(javaClass, ".ctor", "System.String", made, {dravik_string_new("java.lang.String")});
    EXPECT_EQ("System.Exception", outcome.ExceptionClass());
    EXPECT_EQ("JNI: Init'd AndroidJavaClass with null ptr!", outcome.ExceptionMessage());

    DravikObject* object = dravik_object_new(EngineClass("AndroidJavaObject"));
    // Pointer arguments are values to the managed call, so the address of the variable is passed,
    // not the zero itself.
    intptr_t zero = 0;
    EXPECT_EQ("JNI: Init'd AndroidJavaObject with null ptr!",
              Call(EngineClass("AndroidJavaObject"), ".ctor", object, {&zero}).ExceptionMessage());

    // A zero reference is kept as zero, and disposing it twice is harmless.
    auto* ref = reinterpret_cast<GlobalJavaObjectRefScript*>(dravik_object_new(ScriptClassOf<GlobalJavaObjectRefScript>()));
    Call(ScriptClassOf<GlobalJavaObjectRefScript>(), ".ctor", ref, {&zero});
    EXPECT_EQ(0, ref->m_jobject);
    Call(ScriptClassOf<GlobalJavaObjectRefScript>(), "Dispose", ref);
    EXPECT_TRUE(ref->m_disposed);
    // The first Dispose has set m_disposed, and the second call must come back without an
    // exception even so.
    EXPECT_EQ(nullptr, Call(ScriptClassOf<GlobalJavaObjectRefScript>(), "Dispose", ref).exception);
}

namespace
{
// Managed entry points for the generic members, so that what they raise
// reaches the caller as script exceptions do.
DravikObject* CallAs(AndroidJavaObjectScript* object, DravikObject* type, DravikString* name, DravikArray* arguments)
{
    // The generic member wants the class, while a managed caller can only hand over a type object,
    // so each wrapper unpacks the class first and passes the rest on unchanged.
    return AndroidJavaObjectCall(object, dravik_type_object_get_class(type), name, arguments);
}
DravikObject* CallStaticAs(AndroidJavaObjectScript* object, DravikObject* type, DravikString* name, DravikArray* arguments)
{
    return AndroidJavaObjectCallStatic(object, dravik_type_object_get_class(type), name, arguments);
}
DravikObject* GetAs(AndroidJavaObjectScript* object, DravikObject* type, DravikString* name)
{
    return AndroidJavaObjectGet(object, dravik_type_object_get_class(type), name);
}
DravikArray* ConvertFrom(DravikObject* type, intptr_t array)
{
    // The type given here is the array type itself, such as Int32[], and not its element type.
    return JavaConvertFromJNIArray(dravik_type_object_get_class(type), array);
}

constexpr uint32_t kTestStatic = kDravikMethodPublic | kDravikMethodStatic;
// Each row gives the name, the result type and the parameter types of a wrapper, then its thunk.
// The parameter text must match the C++ function in number and order, because managed calls by
// name go through this table.
const DravikMethodDefinition kBridgeTestMethods[] = {
    {"CallAs", "System.Object", "VorlaEngine.AndroidJavaObject,System.Type,System.String,System.Object[]", kTestStatic, DravikThunkFor<&CallAs>},
    {"CallStaticAs", "System.Object", "VorlaEngine.AndroidJavaObject,System.Type,System.String,System.Object[]", kTestStatic,
     DravikThunkFor<&CallStaticAs>},
    {"GetAs", "System.Object", "VorlaEngine.AndroidJavaObject,System.Type,System.String", kTestStatic, DravikThunkFor<&GetAs>},
    {"ConvertFrom", "System.Array", "System.Type,System.IntPtr", kTestStatic, DravikThunkFor<&ConvertFrom>},
};
const DravikClassDefinition kBridgeTestClasses[] = {
    {"JavaTests", "Bridge", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kBridgeTestMethods},
};

DravikClass* BridgeTests()
{
    // The class is registered during the first call and the result is kept only to make that
    // happen once. The lookup below needs the image to be loaded.
    static const bool registered = dravik_image_add_classes(dravik_image_register("JavaBridgeTests.dll"), kBridgeTestClasses);
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("JavaBridgeTests.dll"), "JavaTests", "Bridge");
}

DravikClass* Corlib(const char* name)
{
    return dravik_class_from_name(dravik_get_corlib(), "System", name);
}

DravikObject* ArrayType(const char* element)
{
    return dravik_class_get_type_object(dravik_array_class_get(Corlib(element), 1));
}

// The address of the local copy is handed to the boxing call, so T must have the size of the named
// managed type. A plain literal is an int and fits Int32; other types need a value of matching
// width, such as char16_t for Char.
template<class T>
DravikObject* Box(const char* name, T value)
{
    return dravik_value_box(Corlib(name), &value);
}

// Builds a managed Object array in the order of the list. A null item is allowed and leaves a null
// element, which the argument test uses.
DravikArray* Objects(std::initializer_list<DravikObject*> items)
{
    DravikArray* array = dravik_array_new(Corlib("Object"), uint32_t(items.size()));
    uint32_t i = 0;
    for (DravikObject* item : items)
        dravik_array_set_ref(array, i++, item);
    return array;
}

DravikObject* Text(const char* text)
{
    return reinterpret_cast<DravikObject*>(dravik_string_new(text));
}

// A Java object over a reference no Java side knows: every global reference
// made of it is zero here.
AndroidJavaObjectScript* SomeJavaObject()
{
    auto* object = reinterpret_cast<AndroidJavaObjectScript*>(dravik_object_new(EngineClass("AndroidJavaObject")));
    // The reference must not be zero, because the constructor raises for a null pointer. The
    // number is never followed as an address here, since no Java side resolves it.
    intptr_t reference = 0x1234;
    EXPECT_EQ(nullptr, Call(EngineClass("AndroidJavaObject"), ".ctor", object, {&reference}).exception);
    return object;
}
} // namespace

// Calls and field reads of every result type the bridge converts answer
// their zero value; a type it cannot convert raises, naming the type.
TEST(JavaBridgeScripts, CallsAndFieldsOfEveryConvertedTypeAnswerTheirZeroValue)
{
    AndroidJavaObjectScript* object = SomeJavaObject();
    // The object was made from 0x1234, yet its global reference is zero. The calls below therefore
    // run on a zero reference and show what the bridge answers in that case.
    EXPECT_EQ(0, object->m_jobject->m_jobject);
    struct Case
    {
        const char* type;
        size_t size; // of the boxed value; 0 for reference results
    };
    const Case cases[] = {{"Int32", 4}, {"Boolean", 1}, {"Byte", 1}, {"Int16", 2}, {"Int64", 8},
                          {"Single", 4}, {"Double", 8}, {"Char", 2}, {"String", 0}};
    // Eight zero bytes are enough for the widest results in the table, Int64 and Double; narrower
    // ones compare only their own size.
    const uint8_t zeros[8] = {};
    for (const char* form : {"CallAs", "CallStaticAs", "GetAs"})
        for (const Case& c : cases)
        {
            DravikObject* type = dravik_class_get_type_object(Corlib(c.type));
            const bool get = std::string(form) == "GetAs";
            // GetAs reads a field and takes no argument array, so it is called with one parameter
            // fewer than the two method calls, which both pass a boxed 1.
            Outcome outcome = get ? Call(BridgeTests(), form, nullptr, {object, type, dravik_string_new("value")})
                                  : Call(BridgeTests(), form, nullptr, {object, type, dravik_string_new("value"), Objects({Box("Int32", 1)})});
            ASSERT_EQ(nullptr, outcome.exception) << form << " " << c.type << ": " << outcome.ExceptionMessage();
            // A String result is a reference and comes back as null. The other types come back
            // boxed, so the object must exist and the bytes inside it must be zero.
            if (c.size == 0)
                EXPECT_EQ(nullptr, outcome.result) << form << " " << c.type;
            else
            {
                ASSERT_NE(nullptr, outcome.result) << form << " " << c.type;
                EXPECT_EQ(0, std::memcmp(dravik_object_unbox(outcome.result), zeros, c.size)) << form << " " << c.type;
            }
        }
    // Java objects and arrays come from a zero reference: the default, null.
    for (DravikObject* type : {dravik_class_get_type_object(EngineClass("AndroidJavaObject")), ArrayType("Int32"), ArrayType("String")})
    {
        // The null in place of the argument array is accepted as a call without arguments.
        EXPECT_EQ(nullptr, Call(BridgeTests(), "CallAs", nullptr, {object, type, dravik_string_new("m"), nullptr}).result);
        EXPECT_EQ(nullptr, Call(BridgeTests(), "GetAs", nullptr, {object, type, dravik_string_new("f")}).result);
    }
    // A type with no signature raises while the member is looked up; one
    // with a signature but no conversion when the result comes back.
    DravikObject* exceptionType = dravik_class_get_type_object(Corlib("Exception"));
    // Exception already fails while its signature is built, before a result is looked at.
    EXPECT_EQ("JNI: Unknown signature for type 'System.Exception' (obj = System.Exception) equal",
              Call(BridgeTests(), "CallAs", nullptr, {object, exceptionType, dravik_string_new("m"), nullptr}).ExceptionMessage());
    DravikObject* unsignedType = dravik_class_get_type_object(Corlib("UInt32"));
    // UInt32 gets past the signature and fails only at the conversion, so the message tells which
    // path was taken: a return type for a call, a field type for a field read.
    EXPECT_EQ("JNI: Unknown return type 'System.UInt32'",
              Call(BridgeTests(), "CallAs", nullptr, {object, unsignedType, dravik_string_new("m"), nullptr}).ExceptionMessage());
    EXPECT_EQ("JNI: Unknown field type 'System.UInt32'",
              Call(BridgeTests(), "GetAs", nullptr, {object, unsignedType, dravik_string_new("f")}).ExceptionMessage());
}

TEST(JavaBridgeScripts, ArgumentListsBecomeJValuesAndUnknownArgumentsRaise)
{
    DravikClass* helper = EngineClass("_AndroidJNIHelper");
    const uint32_t other = 7;
    // One argument for each kind of conversion. The Int64 value is 2 to the power of 40, which
    // does not fit in 32 bits, so a conversion that cuts it short would give 0 and fail the check
    // below.
    DravikArray* arguments = Objects({nullptr, Box("Int32", 5), Text("x"), Box("Double", 2.5), Box("Boolean", true),
                                      Box("Char", char16_t(u'c')), Box("Int64", int64_t(1) << 40), Box("UInt32", other)});
    Outcome made = Call(helper, "CreateJNIArgArray", nullptr, {arguments});
    ASSERT_EQ(nullptr, made.exception) << made.ExceptionMessage();
    DravikArray* values = reinterpret_cast<DravikArray*>(made.result);
    ASSERT_EQ(8u, dravik_array_length(values));
    // The values lie inline in the array, so the element address is cast and the struct copied
    // out. Each slot is then read through the member that belongs to its argument's type.
    auto at = [&](uint32_t i) { return *static_cast<JValueScript*>(dravik_array_addr(values, sizeof(JValueScript), i)); };
    EXPECT_EQ(0, at(0).l);
    EXPECT_EQ(5, at(1).i);
    EXPECT_EQ(0, at(2).l); // a new Java string: none here
    EXPECT_EQ(2.5, at(3).d);
    EXPECT_TRUE(at(4).z);
    EXPECT_EQ(u'c', at(5).c);
    EXPECT_EQ(int64_t(1) << 40, at(6).j);
    EXPECT_EQ(0, at(7).j); // a primitive Java lacks stays empty
    // The clean-up receives the arguments together with their values, and it must cope with the
    // null argument and with the string whose reference is zero.
    EXPECT_EQ(nullptr, Call(helper, "DeleteJNIArgArray", nullptr, {arguments, values}).exception);

    // An object of a type the bridge does not know raises, in contrast to the UInt32 above, which
    // is passed over and leaves its slot at zero.
    Outcome unknown = Call(helper, "CreateJNIArgArray", nullptr, {Objects({dravik_object_new(Corlib("Exception"))})});
    EXPECT_EQ("JNI: Unknown argument type 'System.Exception'", unknown.ExceptionMessage());
    // The overload for an object array joins the element signatures only. The parentheses and the
    // result type come from the method signature built elsewhere.
    EXPECT_EQ("ILjava/lang/String;", CallOverload(helper, "GetSignature", "System.Object[]", nullptr, {Objects({Box("Int32", 5), Text("x")})})
                                         .String());
}

// Arrays go to Java by element type; back from a zero reference, primitives
// give null and object elements an empty array. Proxies and runnables need
// their Java interface, which no class lookup finds here.
TEST(JavaBridgeScripts, ArraysProxiesRunnablesAndReflectionAreInert)
{
    DravikClass* helper = EngineClass("_AndroidJNIHelper");
    // The elements keep their defaults, three zeros and two nulls, so the String array also sends
    // null elements through the conversion.
    DravikArray* numbers = dravik_array_new(Corlib("Int32"), 3);
    DravikArray* texts = dravik_array_new(Corlib("String"), 2);
    for (DravikArray* array : {numbers, texts})
    {
        Outcome converted = Call(helper, "ConvertToJNIArray", nullptr, {array});
        ASSERT_EQ(nullptr, converted.exception) << converted.ExceptionMessage();
        // The helper returns a pointer value, which arrives boxed and has to be unboxed before it
        // can be compared with zero.
        EXPECT_EQ(intptr_t(0), *static_cast<intptr_t*>(dravik_object_unbox(converted.result)));
    }
    // The element type decides how an array is converted, so the message names Exception and not
    // the array type.
    EXPECT_EQ("JNI: Unknown array type 'System.Exception'",
              Call(helper, "ConvertToJNIArray", nullptr, {dravik_array_new(Corlib("Exception"), 1)}).ExceptionMessage());
    intptr_t zero = 0;
    EXPECT_EQ(nullptr, Call(BridgeTests(), "ConvertFrom", nullptr, {ArrayType("Int32"), &zero}).result);
    Outcome strings = Call(BridgeTests(), "ConvertFrom", nullptr, {ArrayType("String"), &zero});
    ASSERT_NE(nullptr, strings.result);
    EXPECT_EQ(0u, dravik_array_length(reinterpret_cast<DravikArray*>(strings.result)));

    DravikClass* proxyClass = EngineClass("AndroidJavaProxy");
    // With an interface name the proxy constructor first makes a Java class object, and that step
    // fails. This is why the error speaks of AndroidJavaClass although a proxy was requested;
    // creating the runnable ends in the same message.
    Outcome proxy = CallOverload(proxyClass, ".ctor", "System.String", dravik_object_new(proxyClass), {dravik_string_new("java.lang.Runnable")});
    EXPECT_EQ("JNI: Init'd AndroidJavaClass with null ptr!", proxy.ExceptionMessage());
    DravikObject* runnable = dravik_object_new(EngineClass("AndroidJavaRunnable"));
    EXPECT_EQ("JNI: Init'd AndroidJavaClass with null ptr!", Call(helper, "CreateJavaRunnable", nullptr, {runnable}).ExceptionMessage());

    DravikClass* reflection = EngineClass("AndroidReflection");
    // These questions concern managed types alone and get real answers without Java: Int32 is
    // primitive and String is not.
    EXPECT_TRUE(Call(reflection, "IsPrimitive", nullptr, {dravik_class_get_type_object(Corlib("Int32"))}).Bool());
    EXPECT_FALSE(Call(reflection, "IsPrimitive", nullptr, {dravik_class_get_type_object(Corlib("String"))}).Bool());
    // The first argument is the target and the second the source: a String can be assigned to an
    // Object.
    EXPECT_TRUE(Call(reflection, "IsAssignableFrom", nullptr,
                     {dravik_class_get_type_object(Corlib("Object")), dravik_class_get_type_object(Corlib("String"))})
                    .Bool());
    // A failed member lookup is not an error at this level. The IDs here and below come back as
    // zero without an exception, unlike the constructors, which raise on a null class.
    Outcome id = Call(reflection, "GetStaticMethodID", nullptr, {dravik_string_new("a/B"), dravik_string_new("c"), dravik_string_new("()V")});
    ASSERT_EQ(nullptr, id.exception) << id.ExceptionMessage();
    EXPECT_EQ(intptr_t(0), *static_cast<intptr_t*>(dravik_object_unbox(id.result)));
    bool isStatic = false;
    // The class pointer and the static flag are values, so both are passed by address, while the
    // name and the signature are managed strings and go in directly.
    Outcome method = Call(EngineClass("AndroidJNIHelper"), "GetMethodID", nullptr,
                          {&zero, dravik_string_new("run"), dravik_string_new("()V"), &isStatic});
    ASSERT_EQ(nullptr, method.exception) << method.ExceptionMessage();
    EXPECT_EQ(intptr_t(0), *static_cast<intptr_t*>(dravik_object_unbox(method.result)));
}
