/*
 * Checks reflection: finding methods by binding flags, invoking them through MethodInfo, closing
 * generic types, instantiating generic methods and resolving qualified names. Constant tables
 * describe BaseWidget, which holds most of the methods, and Widget, which derives from it and adds
 * two overloads of OnClick. Image() registers them once and Class() looks them up. Call() picks a
 * managed method by name and parameter count and runs it through dravik_runtime_invoke, much as
 * script code would. Managed exceptions come back through a pointer that the caller passes in, and
 * the tests read their class names from there.
 */
#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibReflection.h"

#include <array>
#include <cstddef>
#include <string>

namespace
{
// Native view of both classes: the table gives BaseWidget and Widget this same size, so an
// instance of either can be cast to it.
struct Widget
{
    DravikObject header;
    int32_t hits;
};

// The hit bodies add 1, 10, 100 and 1000, so the total tells which of them ran. After one Invoke,
// 1 means the overload without parameters, where 10 or 100 would point to another OnClick.
void Hit(Widget* self)
{
    ++self->hits;
}
void HitObject(Widget* self, DravikObject*)
{
    self->hits += 10;
}
void HitString(Widget* self, DravikString*)
{
    self->hits += 100;
}
void HitPrivate(Widget* self)
{
    self->hits += 1000;
}
void StaticHit() {}
// Raises a managed exception from inside an invocation, so a test can see in what form it reaches
// the caller.
void Boom(Widget*)
{
    dravik_raise_exception(dravik_get_exception_invalid_operation("boom"));
}
// Zero-filled memory cannot give 5, so finding it in a new object proves that this constructor
// ran.
void WidgetCtor(Widget* self)
{
    self->hits = 5;
}
// A generic method's body: the type argument's name, and the value it was
// given back as that type.
DravikString* NameOf(std::span<DravikClass* const> types, DravikObject*)
{
    // types holds the type arguments in order, so types[0] stands for !!0. It is there because the
    // table declares one type parameter and a list of any other length is refused. The array
    // argument is not read, so the test can pass null for it.
    return dravik_string_new(dravik_class_get_name(types[0]));
}
// The reference goes back untouched, which lets the test compare pointers. The native signature
// uses DravikObject* where the managed one says !!0.
DravikObject* Same(std::span<DravikClass* const>, DravikObject* value)
{
    return value;
}
// A generic instance method's body: the target's hits, and whether the value is a T.
DravikString* Describe(std::span<DravikClass* const> types, Widget* self, DravikObject* value)
{
    // A null value counts as not being a T.
    const bool isT = value != nullptr && dravik_object_isinst(value, types[0]) != nullptr;
    return dravik_string_new((std::to_string(self->hits) + (isT ? " T" : " not T")).c_str());
}

constexpr uint32_t kPublic = kDravikMethodPublic;
constexpr uint32_t kPrivate = kDravikMethodPrivate;
const DravikFieldDefinition kWidgetFields[] = {{"hits", "System.Int32", offsetof(Widget, hits)}};
// The trailing 1 in the last three rows is the number of type parameters, and !!0 in a signature
// names the first of them. The kind of thunk follows the body's parameters: instance forms receive
// the target, and generic forms receive the type arguments ahead of everything else.
const DravikMethodDefinition kBaseMethods[] = {
    {".ctor", "System.Void", "", kPublic | kDravikMethodSpecialName, DravikInstanceThunkFor<&WidgetCtor>},
    {"OnClick", "System.Void", "System.Object", kPublic, DravikInstanceThunkFor<&HitObject>},
    {"Secret", "System.Void", "", kPrivate, DravikInstanceThunkFor<&HitPrivate>},
    {"Boom", "System.Void", "", kPublic, DravikInstanceThunkFor<&Boom>},
    {"Shared", "System.Void", "", kPublic | kDravikMethodStatic, DravikThunkFor<&StaticHit>},
    {"NameOf", "System.String", "!!0[]", kPublic | kDravikMethodStatic, DravikGenericThunkFor<&NameOf>, {}, 1},
    {"Same", "!!0", "!!0", kPublic | kDravikMethodStatic, DravikGenericThunkFor<&Same>, {}, 1},
    {"Describe", "System.String", "System.Object", kPublic, DravikGenericInstanceThunkFor<&Describe>, {}, 1},
};
// The String overload is Family, not public, so a search for public methods alone passes over it
// and settles on BaseWidget's Object overload. There is no constructor here; Widget relies on the
// inherited one.
const DravikMethodDefinition kDerivedMethods[] = {
    {"OnClick", "System.Void", "", kPublic, DravikInstanceThunkFor<&Hit>},
    {"OnClick", "System.Void", "System.String", kDravikMethodFamily, DravikInstanceThunkFor<&HitString>},
};
// Widget lists no fields, since hits belongs to its parent, yet it repeats the size because the
// instance has to hold the inherited field.
const DravikClassDefinition kClasses[] = {
    {"ReflectionTests", "BaseWidget", nullptr, kDravikClassPublic, sizeof(Widget), kWidgetFields, kBaseMethods},
    {"ReflectionTests", "Widget", "ReflectionTests.BaseWidget", kDravikClassPublic, sizeof(Widget), {},
     kDerivedMethods},
};

// The registration runs once in a process, so Class() gives the same records to all the tests and
// they can be compared by pointer.
DravikImage* Image()
{
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("ReflectionTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return image;
}

DravikClass* Class(const char* name)
{
    return dravik_class_from_name(Image(), "ReflectionTests", name);
}

// Each entry of args is a pointer: a reference is passed as itself and a value type by its
// address, as with &flags below. The vector is taken by value, so the pointer array lives until
// the invocation is over.
DravikObject* Call(DravikObject* target, DravikClass* k, const char* name, int count, std::vector<void*> args,
                   DravikObject** exception)
{
    DravikMethod* m = nullptr;
    // The loop does not stop at a match, so among methods of equal name and count the last one
    // listed is used. Overloads that differ only in parameter types cannot be told apart this way.
    for (DravikMethod* candidate : dravik_class_get_methods(k))
        if (std::string(dravik_method_get_name(candidate)) == name && dravik_method_get_param_count(candidate) == count)
            m = candidate;
    EXPECT_NE(m, nullptr) << name;
    return dravik_runtime_invoke(m, target, args.data(), exception);
}

using ReflectionTests = DravikTest;

TEST_F(ReflectionTests, MethodLookupByBindingFlagsAndParameterTypes)
{
    DravikClass* widget = Class("Widget");
    DravikClass* object = CorlibClass("System", "Object");
    DravikClass* string = CorlibClass("System", "String");
    constexpr uint32_t kListener = kDravikBindingInstance | kDravikBindingPublic | kDravikBindingNonPublic;
    // 4 + 16 + 32. The next test passes 52 as a bare number to the managed GetMethod, so the sum
    // is pinned here.
    ASSERT_EQ(kListener, 52u);
    struct Case
    {
        const char* name;
        std::vector<DravikClass*> params;
        uint32_t flags;
        const char* declaringClass;   // null: not found
        int paramCount;
    };
    // The third and fourth rows ask for the same String overload. With the non-public flag
    // Widget's Family method is found, and without it the string is accepted by the public Object
    // overload of the base. Shared belongs to BaseWidget, so from Widget the static flag is not
    // enough and FlattenHierarchy has to be added. Boom is missed in the last row because
    // DeclaredOnly leaves the parents out.
    const Case cases[] = {
        {"OnClick", {}, kListener, "Widget", 0},
        {"OnClick", {object}, kListener, "BaseWidget", 1},
        {"OnClick", {string}, kListener, "Widget", 1},   // exact beats the inherited Object form
        {"OnClick", {string}, kDravikBindingInstance | kDravikBindingPublic, "BaseWidget", 1},
        {"OnClick", {CorlibClass("System", "Int32")}, kListener, "BaseWidget", 1},   // boxes into Object
        {"Secret", {}, kListener, nullptr, 0},            // private members of a base class stay hidden
        {"Shared", {}, kListener, nullptr, 0},            // static methods need the static flag
        {"Shared", {}, kDravikBindingStatic | kDravikBindingPublic, nullptr, 0},
        {"Shared", {}, kDravikBindingStatic | kDravikBindingPublic | kDravikBindingFlattenHierarchy, "BaseWidget", 0},
        {"onclick", {}, kListener | kDravikBindingIgnoreCase, "Widget", 0},
        {"Boom", {}, kListener | kDravikBindingDeclaredOnly, nullptr, 0},
    };
    for (const Case& c : cases)
    {
        // An empty list with count 0 asks for a method without parameters; it does not mean that
        // any will do.
        DravikMethod* m = dravik_class_get_method_by_binding(widget, c.name, c.flags, c.params.data(), int(c.params.size()));
        if (!c.declaringClass)
        {
            EXPECT_EQ(m, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_STREQ(dravik_class_get_name(dravik_method_get_class(m)), c.declaringClass) << c.name;
        EXPECT_EQ(dravik_method_get_param_count(m), c.paramCount) << c.name;
    }
    // Asked of the class that declares it, Secret is found with the very same flags, so the miss
    // above is due to inheritance and not to the flags.
    EXPECT_NE(dravik_class_get_method_by_binding(Class("BaseWidget"), "Secret", kListener, nullptr, -1), nullptr);
}

TEST_F(ReflectionTests, TypeGetMethodAndMethodInfoInvoke)
{
    DravikObject* type = dravik_class_get_type_object(Class("Widget"));
    DravikClass* typeClass = CorlibClass("System", "Type");
    DravikObject* exception = nullptr;
    // A value-type argument is passed by address, so it needs a variable that outlives the call.
    int32_t flags = 52;
    DravikArray* types = dravik_array_new(typeClass, 0);
    // The arguments are the name, flags, binder, parameter types and modifiers. The empty array of
    // types selects the OnClick without parameters, which Widget declares itself; binder and
    // modifiers are left null.
    DravikObject* info = Call(type, typeClass, "GetMethod", 5, {dravik_string_new("OnClick"), &flags, nullptr, types, nullptr},
                              &exception);
    ASSERT_EQ(exception, nullptr);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->klass, CorlibClass("System.Reflection", "MethodInfo"));
    DravikMethod* method = dravik_method_object_get_method(info);
    EXPECT_EQ(dravik_method_get_param_count(method), 0);
    // Each method has one MethodInfo object, so asking for it again returns the same pointer.
    EXPECT_EQ(info, dravik_method_get_object(method));

    DravikObject* w = dravik_object_new(Class("Widget"));
    DravikClass* methodInfo = CorlibClass("System.Reflection", "MethodInfo");
    // Invoke takes the target and an array of arguments. Null in place of the array stands for no
    // arguments.
    Call(info, methodInfo, "Invoke", 2, {w, nullptr}, &exception);
    EXPECT_EQ(exception, nullptr);
    // dravik_object_new fills the object with zeros and runs no constructor, which would have set
    // 5. Hence the result is 0 + 1.
    EXPECT_EQ(reinterpret_cast<Widget*>(w)->hits, 1);

    // Exceptions of the target arrive wrapped.
    DravikObject* boom = dravik_method_get_object(dravik_class_get_method_from_name(Class("BaseWidget"), "Boom", 0));
    Call(boom, methodInfo, "Invoke", 2, {w, nullptr}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "TargetInvocationException");
    // The wrapper keeps the exception that Boom raised as its inner one. It is checked for null
    // first because the next line reads its class.
    ASSERT_NE(dravik_exception_get_inner(exception), nullptr);
    EXPECT_STREQ(dravik_class_get_name(dravik_exception_get_inner(exception)->klass), "InvalidOperationException");
    // One argument for a method that takes none. The mismatch is reported under its own type and
    // not wrapped like an exception from the target.
    DravikArray* wrongCount = dravik_array_new(CorlibClass("System", "Object"), 1);
    Call(info, methodInfo, "Invoke", 2, {w, wrongCount}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "TargetParameterCountException");
}

TEST_F(ReflectionTests, GenericConstructionActivatorAndQualifiedNames)
{
    DravikClass* typeClass = CorlibClass("System", "Type");
    DravikObject* listDefinition = dravik_class_get_type_object(CorlibClass("System.Collections.Generic", "List`1"));
    DravikArray* args = dravik_array_new(typeClass, 1);
    // The array holds type objects, not class pointers, so each class is converted on the way in
    // and the closed type is converted back with dravik_type_object_get_class.
    dravik_array_data<DravikObject*>(args)[0] = dravik_class_get_type_object(CorlibClass("System", "String"));
    DravikObject* exception = nullptr;
    DravikObject* closed = Call(listDefinition, typeClass, "MakeGenericType", 1, {args}, &exception);
    ASSERT_EQ(exception, nullptr);
    DravikClass* k = dravik_type_object_get_class(closed);
    EXPECT_TRUE(dravik_class_is_inflated(k));
    EXPECT_EQ(dravik_class_get_generic_arguments(k)[0], CorlibClass("System", "String"));
    // Going back from List of String to its definition gives the very object the test began with,
    // so comparing pointers is enough.
    EXPECT_EQ(Call(closed, typeClass, "GetGenericTypeDefinition", 0, {}, &exception), listDefinition);
    // Widget has no type parameters to fill, so the same arguments are refused with an exception.
    Call(dravik_class_get_type_object(Class("Widget")), typeClass, "MakeGenericType", 1, {args}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "InvalidOperationException");

    // The overload with one parameter takes the type to create. It is static, so the target passed
    // to the invocation is null.
    DravikMethod* create = dravik_class_get_method_from_name(CorlibClass("System", "Activator"), "CreateInstance", 1);
    void* createArgs[] = {dravik_class_get_type_object(Class("Widget"))};
    DravikObject* made = dravik_runtime_invoke(create, nullptr, createArgs, &exception);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(reinterpret_cast<Widget*>(made)->hits, 5);   // the inherited default constructor ran

    struct Case
    {
        const char* name;
        DravikClass* expected;
    };
    // The text after the first comma names the assembly, with or without version details, and may
    // be missing altogether. Angle brackets close a generic class, and the result must be the same
    // record that dravik_class_inflate returns, since pointers are compared. A name that cannot be
    // resolved gives null, and so does a generic whose argument is a bare type parameter such as
    // !!70.
    const Case cases[] = {
        {"ReflectionTests.Widget, ReflectionTests, Version=0.0.0.0, Culture=neutral, PublicKeyToken=null",
         Class("Widget")},
        {"ReflectionTests.Widget", Class("Widget")},
        {"System.Collections.Generic.List`1<System.Int32>, mscorlib",
         dravik_class_inflate(CorlibClass("System.Collections.Generic", "List`1"),
                              std::array<DravikClass*, 1>{CorlibClass("System", "Int32")})},
        {"ReflectionTests.Nothing", nullptr},
        {"", nullptr},
        // Type parameters of the definition syntax name no class, in or out of their range.
        {"!0", nullptr},
        {"!!1, ReflectionTests", nullptr},
        {"!!99999", nullptr},
        {"!-3", nullptr},
        {"System.Collections.Generic.List`1<!!70>", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dravik_class_from_qualified_name(c.name), c.expected) << c.name;
}

// Script code instantiates a generic method through the runtime and through
// MethodInfo.MakeGenericMethod: the instantiation's signature holds the
// argument, its body reads it, one record serves each argument list, and the
// definition itself cannot be called.
TEST_F(ReflectionTests, GenericMethodsAreInstantiatedForTheirTypeArguments)
{
    DravikClass* base = Class("BaseWidget");
    DravikClass* string = CorlibClass("System", "String");
    // The 1 counts ordinary parameters; type parameters play no part in the lookup.
    DravikMethod* same = dravik_class_get_method_from_name(base, "Same", 1);
    ASSERT_NE(same, nullptr);
    EXPECT_TRUE(dravik_method_is_generic(same));
    // In the definition the return type is still parameter number 0. In the instantiation below
    // the same place holds String.
    EXPECT_EQ(dravik_type_get_generic_param_index(dravik_method_get_return_type(same)), 0);
    DravikMethod* ofString = dravik_method_inflate(same, std::array<DravikClass*, 1>{string});
    ASSERT_NE(ofString, nullptr);
    EXPECT_TRUE(dravik_method_is_inflated(ofString));
    EXPECT_FALSE(dravik_method_is_generic(ofString));
    EXPECT_EQ(dravik_method_get_generic_definition(ofString), same);
    EXPECT_EQ(dravik_type_get_class(dravik_method_get_return_type(ofString)), string);
    EXPECT_EQ(dravik_type_get_class(dravik_method_get_param_type(ofString, 0)), string);
    // The same argument list gives back the same record, so callers can compare instantiations by
    // pointer, while another argument gives another record.
    EXPECT_EQ(dravik_method_inflate(same, std::array<DravikClass*, 1>{string}), ofString);
    EXPECT_NE(dravik_method_inflate(same, std::array<DravikClass*, 1>{Class("Widget")}), ofString);
    // Refusals at this level are null results, not exceptions: two arguments for one parameter, a
    // method that is already instantiated, and one that is not generic.
    EXPECT_EQ(dravik_method_inflate(same, std::array<DravikClass*, 2>{string, string}), nullptr);
    EXPECT_EQ(dravik_method_inflate(ofString, std::array<DravikClass*, 1>{string}), nullptr);
    EXPECT_EQ(dravik_method_inflate(dravik_class_get_method_from_name(base, "Shared", 0), std::array<DravikClass*, 1>{string}),
              nullptr);

    DravikObject* exception = nullptr;
    DravikMethod* nameOf = dravik_class_get_method_from_name(base, "NameOf", 1);
    DravikMethod* ofWidget = dravik_method_inflate(nameOf, std::array<DravikClass*, 1>{Class("Widget")});
    ASSERT_NE(ofWidget, nullptr);
    // The substitution reaches inside the array: !!0[] becomes the array class of Widget.
    EXPECT_EQ(dravik_type_get_class(dravik_method_get_param_type(ofWidget, 0)), dravik_array_class_get(Class("Widget"), 1));
    // One null reference for the array parameter, which the body of NameOf ignores.
    void* args[] = {nullptr};
    DravikObject* name = dravik_runtime_invoke(ofWidget, nullptr, args, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(Utf8(name), "Widget");
    // Calling the definition has no type argument to hand to the body, so it returns null and sets
    // the exception.
    EXPECT_EQ(dravik_runtime_invoke(nameOf, nullptr, args, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "InvalidOperationException");

    // Reflection: MakeGenericMethod, its arguments, and what it refuses.
    DravikClass* typeClass = CorlibClass("System", "Type");
    DravikClass* methodInfo = CorlibClass("System.Reflection", "MethodInfo");
    DravikArray* types = dravik_array_new(typeClass, 1);
    dravik_array_data<DravikObject*>(types)[0] = dravik_class_get_type_object(string);
    // Reflection ends at the same record as dravik_method_inflate above, so both ways share one
    // instantiation.
    DravikObject* made = Call(dravik_method_get_object(same), methodInfo, "MakeGenericMethod", 1, {types}, &exception);
    ASSERT_EQ(exception, nullptr);
    EXPECT_EQ(dravik_method_object_get_method(made), ofString);
    auto* arguments = reinterpret_cast<DravikArray*>(Call(made, methodInfo, "GetGenericArguments", 0, {}, &exception));
    ASSERT_EQ(dravik_array_length(arguments), 1u);
    EXPECT_EQ(dravik_array_data<DravikObject*>(arguments)[0], dravik_class_get_type_object(string));
    // Invoke takes its arguments as an array of Object. Same is static, so the target is null, and
    // the string must come back as the identical reference.
    DravikArray* invokeArgs = dravik_array_new(CorlibClass("System", "Object"), 1);
    DravikString* text = dravik_string_new("kept");
    dravik_array_data<DravikObject*>(invokeArgs)[0] = reinterpret_cast<DravikObject*>(text);
    EXPECT_EQ(Call(made, methodInfo, "Invoke", 2, {nullptr, invokeArgs}, &exception), reinterpret_cast<DravikObject*>(text));
    EXPECT_EQ(exception, nullptr);
    struct Refusal
    {
        DravikObject* method;
        DravikArray* types;
        const char* exception;
    };
    // The first method is already instantiated and so is no definition. The array of two is never
    // filled: its null elements give ArgumentNullException, though its length is wrong as well.
    // The empty array has no null to find and fails on its length, with ArgumentException.
    const Refusal refusals[] = {
        {made, types, "InvalidOperationException"},
        {dravik_method_get_object(same), nullptr, "ArgumentNullException"},
        {dravik_method_get_object(same), dravik_array_new(typeClass, 2), "ArgumentNullException"},
        {dravik_method_get_object(same), dravik_array_new(typeClass, 0), "ArgumentException"},
    };
    for (const Refusal& r : refusals)
    {
        Call(r.method, methodInfo, "MakeGenericMethod", 1, {r.types}, &exception);
        ASSERT_NE(exception, nullptr) << r.exception;
        EXPECT_STREQ(dravik_class_get_name(exception->klass), r.exception);
    }
    // The rule that a definition cannot be called holds through MethodInfo too, and the exception
    // arrives unwrapped because it does not come from the target.
    Call(dravik_method_get_object(same), methodInfo, "Invoke", 2, {nullptr, invokeArgs}, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "InvalidOperationException");
}

// An instance method generic over T gets the target and T; the definition
// itself cannot be called, and a generic method may not be virtual.
TEST_F(ReflectionTests, GenericInstanceMethodsTakeTheTargetAndTheirTypeArguments)
{
    DravikClass* widget = Class("Widget");
    // Describe is declared in BaseWidget and found through Widget, so this also covers an
    // inherited generic method.
    DravikMethod* describe = dravik_class_get_method_from_name(widget, "Describe", 1);
    ASSERT_NE(describe, nullptr);
    EXPECT_FALSE(dravik_method_is_static(describe));
    // T does not appear in the signature of Describe, which takes a plain Object. The type
    // argument can therefore reach the body only through its types span, and the answers below
    // depend on that.
    DravikMethod* ofString = dravik_method_inflate(describe, std::array<DravikClass*, 1>{CorlibClass("System", "String")});
    ASSERT_NE(ofString, nullptr);
    DravikObject* target = dravik_object_new(widget);
    reinterpret_cast<Widget*>(target)->hits = 7;
    DravikObject* exception = nullptr;
    void* text[] = {dravik_string_new("x")};
    EXPECT_EQ(Utf8(dravik_runtime_invoke(ofString, target, text, &exception)), "7 T");
    // The widget is passed as its own argument. It is no String, so the answer turns to "7 not T",
    // while the 7 shows that the target still arrives correctly.
    void* other[] = {target};
    EXPECT_EQ(Utf8(dravik_runtime_invoke(ofString, target, other, &exception)), "7 not T");
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(dravik_runtime_invoke(describe, target, text, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "InvalidOperationException");

    // The combination under test is one row that is both virtual and generic. The method is never
    // invoked, so the body only has to supply a thunk.
    static const DravikMethodDefinition kVirtualGeneric[] = {
        {"Pick", "!!0", "", kPublic | kDravikMethodVirtual | kDravikMethodNewSlot, DravikGenericInstanceThunkFor<&Describe>, {}, 1}};
    static const DravikClassDefinition kPicker[] = {{"ReflectionTests", "Picker", nullptr, kDravikClassPublic, sizeof(Widget), {}, kVirtualGeneric}};
    // The block runs in a child process, so the process under test neither ends nor keeps the
    // extra image. It covers registration, class lookup and the listing of methods, so the refusal
    // counts at whichever of these steps it comes. The last argument is a pattern searched for in
    // the child's error output.
    EXPECT_DEATH(
        {
            DravikImage* image = dravik_image_register("ReflectionPicker.dll");
            dravik_image_add_classes(image, kPicker);
            dravik_class_get_methods(dravik_class_from_name(image, "ReflectionTests", "Picker"));
        },
        "generic method Picker.Pick cannot be virtual");
}

// These core classes have to exist under exactly these names. Each miss is reported with its full
// name and the loop goes on, so one run lists them all.
TEST_F(ReflectionTests, CommonClassTableEntriesResolve)
{
    const std::pair<const char*, const char*> classes[] = {
        {"System", "Enum"},         {"System.Collections", "IEnumerator"},
        {"System", "Object"},       {"System", "Type"},
        {"System", "ValueType"},    {"System", "Attribute"},
        {"System.Runtime.CompilerServices", "FixedBufferAttribute"},
        {"System", "IntPtr"},       {"System", "UInt16"},
        {"System", "UInt32"},       {"System", "UInt64"},
        {"System", "Int16"},        {"System", "Int32"},
        {"System", "Int64"},        {"System", "Boolean"},
        {"System", "MulticastDelegate"}, {"System", "AttributeUsageAttribute"},
        {"System.Collections", "Hashtable"}, {"System.Collections", "ArrayList"},
        {"System", "DateTime"},     {"System.Collections", "IDictionary"},
        {"System.Collections", "IList"}, {"System", "SByte"},
        {"System", "Byte"},         {"System", "Char"},
        {"System", "String"},       {"System", "Single"},
        {"System", "Double"},       {"System", "IDisposable"},
    };
    for (auto& [ns, name] : classes)
        EXPECT_NE(CorlibClass(ns, name), nullptr) << ns << "." << name;
    EXPECT_NE(dravik_array_class_get(CorlibClass("System", "Single"), 1), nullptr);
    // Interfaces carry method records too, and the getter of the property Current goes by the name
    // get_Current. The count of -1 leaves the number of parameters open.
    DravikClass* enumerator = CorlibClass("System.Collections", "IEnumerator");
    EXPECT_NE(dravik_class_get_method_from_name(enumerator, "MoveNext", -1), nullptr);
    EXPECT_NE(dravik_class_get_method_from_name(enumerator, "get_Current", -1), nullptr);
    EXPECT_NE(dravik_class_get_method_from_name(CorlibClass("System", "IDisposable"), "Dispose", -1), nullptr);
    // The image name keeps its .dll ending, while the qualified names resolved above write the
    // assembly as mscorlib.
    EXPECT_STREQ(dravik_image_get_name(dravik_get_corlib()), "mscorlib.dll");
}
} // namespace
