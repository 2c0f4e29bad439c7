/*
 * Exercises the runtime's ways of calling a method: plain, virtual, converting, array-based,
 * unboxed and through delegates. Native functions are wrapped in thunks and described by static
 * tables, which Image() registers once as a small assembly; the tests then look methods up by
 * class, name and parameter count. Results are checked together with the exception slot, which a
 * call fills on failure and clears on success. A second group of tables in a separate image covers
 * static constructors, including their behaviour when several threads reach the class at once.
 */
#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikGC.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace
{
// Native view of a managed instance. The header has to stay first, because the tests cast a
// DravikObject pointer straight to Counter, and the field table takes its offsets from this
// layout.
struct Counter
{
    DravikObject header;
    int32_t total;
    DravikString* label;
};

// A value type's bare data with no object header, so field offsets start at 0. Calls receive a
// pointer to this data, not to an object.
struct Vec
{
    float x;
    float y;
};

int32_t Add(int32_t a, int32_t b)
{
    return a + b;
}
int32_t CounterAdd(Counter* self, int32_t amount)
{
    self->total += amount;
    return self->total;
}
void CounterCtor(Counter* self)
{
    self->total = 100;
    self->label = dravik_string_new("made");
}
// Raises and never returns normally. The text of the managed string becomes the exception message,
// which the tests compare.
void Fail(DravikString* message)
{
    dravik_raise_exception(dravik_get_exception_argument("value", dravik_string_to_utf8(message).c_str()));
}
DravikString* Echo(DravikString* s)
{
    return s;
}
// The reference to a pointer matches the System.Object& parameter in the table: the caller passes
// the address of its own variable and finds the new string there.
void MakeOut(DravikObject*& out)
{
    out = &dravik_string_new("written")->object;
}
float Length2(Vec* self)
{
    return self->x * self->x + self->y * self->y;
}
// Takes a struct by value beside a double, so the thunk has to copy the whole Vec out of the
// argument's address and not hand over a pointer.
double Scale(Vec v, double factor)
{
    return double(v.x + v.y) * factor;
}
bool IsTrue(bool b)
{
    return b;
}
// Mixes a 64-bit integer with a pointer-sized argument declared as System.IntPtr; a value cut to
// 32 bits anywhere on the way would change the sum.
int64_t Wide(int64_t a, void* p)
{
    return a + int64_t(reinterpret_cast<intptr_t>(p));
}
// Calls Fail through the runtime without an out-slot: the exception keeps unwinding.
void Relay(DravikString* message)
{
    // Looks the image up by name instead of calling Image(), so the image must be registered
    // already. It is, since a test reaches this body only through Method().
    DravikClass* k = dravik_class_from_name(dravik_image_loaded("InvokeTests.dll"), "InvokeTests", "Calc");
    void* args[] = {message};
    dravik_runtime_invoke(dravik_class_get_method_from_name(k, "Fail", 1), nullptr, args, nullptr);
    // Reached only if the invoke above returned normally, which would mean the exception was
    // swallowed.
    ADD_FAILURE() << "the exception did not unwind this frame";
}
// Reads another method's boxed result while its own caller may take it unboxed.
int32_t AddThroughBox(int32_t a)
{
    DravikClass* k = dravik_class_from_name(dravik_image_loaded("InvokeTests.dll"), "InvokeTests", "Calc");
    int32_t b = 1;
    void* args[] = {&a, &b};
    // With a + 1 computed by Add, an input of 40 gives 41. The result is read from the box, so the
    // inner call must produce one even when the outer call was asked for a raw value.
    DravikObject* sum = dravik_runtime_invoke(dravik_class_get_method_from_name(k, "Add", 2), nullptr, args, nullptr);
    // The -1 turns a missing box into a wrong number that the test reports, where unboxing null
    // would not give a readable failure.
    return sum ? *static_cast<int32_t*>(dravik_object_unbox(sum)) : -1;
}
void ThrowNative()
{
    // An ordinary C++ exception, not one raised through the runtime, so the invoke boundary has to
    // translate it.
    throw std::runtime_error("native failure");
}

constexpr uint32_t kStatic = kDravikMethodPublic | kDravikMethodStatic;
constexpr uint32_t kInstance = kDravikMethodPublic;
// Each row ties a name and its managed signature to a thunk generated from the native function.
// The type strings must agree with the C++ parameters, because the thunk decodes the arguments by
// the C++ types while lookups and conversions go by the strings.
const DravikMethodDefinition kCalcMethods[] = {
    {"Add", "System.Int32", "System.Int32,System.Int32", kStatic, DravikThunkFor<&Add>},
    {"Fail", "System.Void", "System.String", kStatic, DravikThunkFor<&Fail>},
    {"Echo", "System.String", "System.String", kStatic, DravikThunkFor<&Echo>},
    {"MakeOut", "System.Void", "System.Object&", kStatic, DravikThunkFor<&MakeOut>},
    {"Scale", "System.Double", "InvokeTests.Vec,System.Double", kStatic, DravikThunkFor<&Scale>},
    {"IsTrue", "System.Boolean", "System.Boolean", kStatic, DravikThunkFor<&IsTrue>},
    {"Wide", "System.Int64", "System.Int64,System.IntPtr", kStatic, DravikThunkFor<&Wide>},
    {"Relay", "System.Void", "System.String", kStatic, DravikThunkFor<&Relay>},
    {"ThrowNative", "System.Void", "", kStatic, DravikThunkFor<&ThrowNative>},
    {"AddThroughBox", "System.Int32", "System.Int32", kStatic, DravikThunkFor<&AddThroughBox>},
};
const DravikFieldDefinition kCounterFields[] = {
    {"total", "System.Int32", offsetof(Counter, total)},
    {"label", "System.String", offsetof(Counter, label)},
};
// Instance methods use the instance form of the thunk, whose native function takes the target as
// its first parameter; that parameter is left out of the signature string.
const DravikMethodDefinition kCounterMethods[] = {
    {".ctor", "System.Void", "", kInstance | kDravikMethodSpecialName, DravikInstanceThunkFor<&CounterCtor>},
    {"Add", "System.Int32", "System.Int32", kInstance, DravikInstanceThunkFor<&CounterAdd>},
};
const DravikFieldDefinition kVecFields[] = {
    {"x", "System.Single", offsetof(Vec, x)},
    {"y", "System.Single", offsetof(Vec, y)},
};
const DravikMethodDefinition kVecMethods[] = {
    {"get_sqrMagnitude", "System.Single", "", kInstance, DravikInstanceThunkFor<&Length2>},
};
// SubCounter adds neither fields nor methods and so keeps the size of Counter; tests rely on it
// having no constructor of its own. Vec names System.ValueType as its parent and gives the size of
// its data without a header.
const DravikClassDefinition kClasses[] = {
    {"InvokeTests", "Calc", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kCalcMethods},
    {"InvokeTests", "Counter", nullptr, kDravikClassPublic, sizeof(Counter), kCounterFields, kCounterMethods},
    {"InvokeTests", "SubCounter", "InvokeTests.Counter", kDravikClassPublic, sizeof(Counter)},
    {"InvokeTests", "Vec", "System.ValueType", kDravikClassPublic | kDravikClassSealed, sizeof(Vec), kVecFields,
     kVecMethods},
};

DravikImage* Image()
{
    // The static local runs its initializer once per process, so the classes are added a single
    // time however many tests call in here.
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("InvokeTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return image;
}

DravikClass* Class(const char* name)
{
    return dravik_class_from_name(Image(), "InvokeTests", name);
}

// The parameter count is part of the lookup. Going through Class() also guarantees that the image
// is registered before the method is used.
DravikMethod* Method(const char* cls, const char* name, int count)
{
    return dravik_class_get_method_from_name(Class(cls), name, count);
}

using InvokeTests = DravikTest;

TEST_F(InvokeTests, PlainInvokeTakesValuesByAddressAndReferencesAsThemselves)
{
    int32_t a = 40, b = 2;
    void* args[] = {&a, &b};
    // Starts as a non-null dummy, so the null check after the call proves that a successful invoke
    // writes the slot and does not merely leave it alone.
    DravikObject* exception = reinterpret_cast<DravikObject*>(1);
    DravikObject* result = dravik_runtime_invoke(Method("Calc", "Add", 2), nullptr, args, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->klass, CorlibClass("System", "Int32"));
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(result)), 42);

    DravikString* text = dravik_string_new("same");
    // A reference argument goes into the array as the object pointer itself, unlike the integers
    // above, which are passed by address. Echo must then return the very same object.
    void* echoArgs[] = {text};
    EXPECT_EQ(dravik_runtime_invoke(Method("Calc", "Echo", 1), nullptr, echoArgs, &exception), &text->object);

    bool flag = true;
    void* boolArgs[] = {&flag};
    DravikObject* boxedBool = dravik_runtime_invoke(Method("Calc", "IsTrue", 1), nullptr, boolArgs, &exception);
    // The boxed Boolean is read as one byte and compared with 1, which checks the stored
    // representation as well as its truth.
    EXPECT_EQ(*static_cast<uint8_t*>(dravik_object_unbox(boxedBool)), 1);

    int64_t wide = int64_t(1) << 40;
    void* pointer = reinterpret_cast<void*>(intptr_t(5));
    // An IntPtr is a value type, so the address of the pointer variable is passed, not the
    // pointer. The value 5 must reach Wide as a number and is never dereferenced.
    void* wideArgs[] = {&wide, &pointer};
    DravikObject* boxedWide = dravik_runtime_invoke(Method("Calc", "Wide", 2), nullptr, wideArgs, &exception);
    EXPECT_EQ(*static_cast<int64_t*>(dravik_object_unbox(boxedWide)), (int64_t(1) << 40) + 5);

    DravikObject* out = nullptr;
    void* outArgs[] = {&out};
    // A void method returns null even on success; the result arrives in the variable whose address
    // was passed.
    EXPECT_EQ(dravik_runtime_invoke(Method("Calc", "MakeOut", 1), nullptr, outArgs, &exception), nullptr);
    EXPECT_EQ(Utf8(out), "written");

    Vec v{1.0f, 2.0f};
    double factor = 2.5;
    void* scaleArgs[] = {&v, &factor};
    DravikObject* scaled = dravik_runtime_invoke(Method("Calc", "Scale", 2), nullptr, scaleArgs, &exception);
    // (1 + 2) * 2.5 is 7.5, which a double holds exactly, so plain equality is enough.
    EXPECT_EQ(*static_cast<double*>(dravik_object_unbox(scaled)), 7.5);
}

TEST_F(InvokeTests, InstanceMethodsOfClassesAndValueTypes)
{
    // Allocation runs no constructor, so total starts at 0 and not at the 100 CounterCtor would
    // set. Two calls with 5 then give 5 and 10.
    DravikObject* counter = dravik_object_new(Class("Counter"));
    int32_t amount = 5;
    void* args[] = {&amount};
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(Method("Counter", "Add", 1), counter, args, &exception);
    DravikObject* result = dravik_runtime_invoke(Method("Counter", "Add", 1), counter, args, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(result)), 10);
    EXPECT_EQ(reinterpret_cast<Counter*>(counter)->total, 10);

    // Value-type methods take the value's data as their target.
    Vec v{3.0f, 4.0f};
    DravikObject* length = dravik_runtime_invoke(Method("Vec", "get_sqrMagnitude", 0), &v, nullptr, &exception);
    // 3 * 3 + 4 * 4 is 25. A target pointer shifted by a header's size would read other memory and
    // miss this sum.
    EXPECT_EQ(*static_cast<float*>(dravik_object_unbox(length)), 25.0f);
}

TEST_F(InvokeTests, ValueResultsWithoutABox)
{
    DravikObject* exception = nullptr;
    int32_t a = 40, b = 2;
    void* args[] = {&a, &b};
    int32_t sum = 0;
    // True means that the raw result was written into the caller's buffer; the size passed along
    // lets the runtime check that it fits.
    EXPECT_TRUE(dravik_runtime_invoke_virtual_value(Method("Calc", "Add", 2), nullptr, args, &sum, sizeof(sum), &exception));
    EXPECT_EQ(sum, 42);

    // The body's own call still gets its box; only the outer result skips it.
    void* nestedArgs[] = {&a};
    int32_t nested = 0;
    EXPECT_TRUE(dravik_runtime_invoke_virtual_value(Method("Calc", "AddThroughBox", 1), nullptr, nestedArgs, &nested,
                                                    sizeof(nested), &exception));
    EXPECT_EQ(nested, 41);

    Vec v{1.0f, 2.0f};
    double factor = 2.5;
    void* scaleArgs[] = {&v, &factor};
    // Four bytes cannot hold Scale's eight-byte Double. The call must report false and leave the
    // buffer alone, which the -7 makes visible.
    int32_t narrow = -7;
    EXPECT_FALSE(dravik_runtime_invoke_virtual_value(Method("Calc", "Scale", 2), nullptr, scaleArgs, &narrow, sizeof(narrow),
                                                     &exception));
    EXPECT_EQ(narrow, -7);
    double scaled = 0;
    EXPECT_TRUE(dravik_runtime_invoke_virtual_value(Method("Calc", "Scale", 2), nullptr, scaleArgs, &scaled, sizeof(scaled),
                                                    &exception));
    EXPECT_EQ(scaled, 7.5);

    DravikString* text = dravik_string_new("same");
    void* echoArgs[] = {text};
    void* reference = nullptr;
    // Echo yields a reference, not a value, so this form reports false although the buffer would
    // be large enough for a pointer.
    EXPECT_FALSE(dravik_runtime_invoke_virtual_value(Method("Calc", "Echo", 1), nullptr, echoArgs, &reference,
                                                     sizeof(reference), &exception));

    void* failArgs[] = {dravik_string_new("bad")};
    int32_t none = 0;
    // False alone does not tell a refused result from a raised exception; the slot does, so a
    // caller has to look at both.
    EXPECT_FALSE(dravik_runtime_invoke_virtual_value(Method("Calc", "Fail", 1), nullptr, failArgs, &none, sizeof(none),
                                                     &exception));
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentException");

    // The method comes from Counter while the target is a SubCounter, so the virtual lookup has to
    // settle on the inherited body. Its total goes from 0 to 5.
    DravikObject* counter = dravik_object_new(Class("SubCounter"));
    int32_t amount = 5;
    void* addArgs[] = {&amount};
    int32_t total = 0;
    EXPECT_TRUE(dravik_runtime_invoke_virtual_value(Method("Counter", "Add", 1), counter, addArgs, &total, sizeof(total),
                                                    &exception));
    EXPECT_EQ(total, 5);
    // The next boxed call of the same thread boxes again.
    DravikObject* boxed = dravik_runtime_invoke(Method("Calc", "Add", 2), nullptr, args, &exception);
    ASSERT_NE(boxed, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(boxed)), 42);

    // The plain form: the method as given, and no object made for its result,
    // as the heap's own count shows.
    const uint64_t before = dravik_gc_get_allocated_objects();
    int32_t plain = 0;
    EXPECT_TRUE(dravik_runtime_invoke_value(Method("Calc", "Add", 2), nullptr, args, &plain, sizeof(plain), &exception));
    EXPECT_EQ(plain, 42);
    EXPECT_EQ(dravik_gc_get_allocated_objects(), before);
    // The same call in its boxing form raises the count by exactly one, which shows that the
    // counter does notice a box and that the equality above means something.
    dravik_runtime_invoke(Method("Calc", "Add", 2), nullptr, args, &exception);
    EXPECT_EQ(dravik_gc_get_allocated_objects(), before + 1);
}

TEST_F(InvokeTests, ConvertingInvokeUnboxesAndConverts)
{
    DravikObject* exception = nullptr;
    int32_t a = 7, b = 8;
    // This form takes objects where the plain one takes addresses, so even the integers have to be
    // boxed first.
    DravikObject* args[] = {dravik_value_box(CorlibClass("System", "Int32"), &a),
                            dravik_value_box(CorlibClass("System", "Int32"), &b)};
    DravikObject* result = dravik_runtime_invoke_converting(Method("Calc", "Add", 2), nullptr, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(result)), 15);

    // A boxed Single for an Int32 parameter is converted; a string is refused.
    float f = 3.0f;
    // 3.0 becomes the integer 3, and with the boxed 8 in the second place the sum is 11.
    DravikObject* mixed[] = {dravik_value_box(CorlibClass("System", "Single"), &f), args[1]};
    result = dravik_runtime_invoke_converting(Method("Calc", "Add", 2), nullptr, mixed, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(result)), 11);
    // Refused before Add can run: the result is null and the slot holds an ArgumentException.
    DravikObject* wrong[] = {&dravik_string_new("x")->object, args[1]};
    EXPECT_EQ(dravik_runtime_invoke_converting(Method("Calc", "Add", 2), nullptr, wrong, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "ArgumentException");

    // A by-reference object parameter writes back into the argument slot.
    DravikObject* outArgs[] = {nullptr};
    dravik_runtime_invoke_converting(Method("Calc", "MakeOut", 1), nullptr, outArgs, &exception);
    EXPECT_EQ(Utf8(outArgs[0]), "written");

    // A value-type method's target is its box.
    Vec v{1.0f, 1.0f};
    DravikObject* box = dravik_value_box(Class("Vec"), &v);
    result = dravik_runtime_invoke_converting(Method("Vec", "get_sqrMagnitude", 0), box, nullptr, &exception);
    // 1 * 1 + 1 * 1 is 2. The plain invoke takes a pointer to the bare Vec, while this one takes
    // the box and finds the data inside it.
    EXPECT_EQ(*static_cast<float*>(dravik_object_unbox(result)), 2.0f);

    DravikArray* array = dravik_array_new(CorlibClass("System", "Object"), 2);
    // Both elements are the same box holding 7, so the sum is 14; sharing one box between
    // arguments does no harm because Add only reads them.
    dravik_array_data<DravikObject*>(array)[0] = args[0];
    dravik_array_data<DravikObject*>(array)[1] = args[0];
    result = dravik_runtime_invoke_array(Method("Calc", "Add", 2), nullptr, array, &exception);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(result)), 14);
}

TEST_F(InvokeTests, ExceptionsGoToTheOutSlotAcrossNativeFrames)
{
    DravikString* message = dravik_string_new("bad value");
    void* args[] = {message};
    DravikObject* exception = nullptr;
    // When the method raises, the return value is null and the slot is the only sign of what
    // happened.
    EXPECT_EQ(dravik_runtime_invoke(Method("Calc", "Fail", 1), nullptr, args, &exception), nullptr);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, CorlibClass("System", "ArgumentException"));
    EXPECT_EQ(Utf8(&dravik_exception_get_message(exception)->object), "bad value");

    // Through a nested invoke without a slot, up to the outer boundary; each
    // boundary adds its frame to the trace.
    exception = nullptr;
    // Relay invokes Fail with no slot, so the exception passes through Relay's native frame and is
    // caught only here. The trace lists the innermost method first: Fail, then Relay.
    dravik_runtime_invoke(Method("Calc", "Relay", 1), nullptr, args, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, CorlibClass("System", "ArgumentException"));
    EXPECT_EQ(Utf8(&dravik_exception_get_stack_trace(exception)->object),
              "  at InvokeTests.Calc.Fail (System.String)\n  at InvokeTests.Calc.Relay (System.String)");

    // A C++ exception from a method body arrives as System.Exception.
    dravik_runtime_invoke(Method("Calc", "ThrowNative", 0), nullptr, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(exception->klass, CorlibClass("System", "Exception"));
    EXPECT_EQ(Utf8(&dravik_exception_get_message(exception)->object), "native failure");

    // The slot is cleared by a call that does not throw.
    int32_t a = 1;
    void* addArgs[] = {&a, &a};
    // The exception from ThrowNative is still in the slot at this point, so finding null
    // afterwards shows that the call cleared it.
    dravik_runtime_invoke(Method("Calc", "Add", 2), nullptr, addArgs, &exception);
    EXPECT_EQ(exception, nullptr);
}

TEST_F(InvokeTests, ExceptionsByNamespaceAndName)
{
    struct Case
    {
        const char* ns;
        const char* name;
        const char* parent;
    };
    // The parent column names the direct base class. KeyNotFoundException is there for its
    // different namespace, which shows that the lookup honours the namespace argument.
    const Case cases[] = {
        {"System", "NullReferenceException", "SystemException"},
        {"System", "ArgumentNullException", "ArgumentException"},
        {"System", "InvalidOperationException", "SystemException"},
        {"System", "MissingMethodException", "MissingMemberException"},
        {"System", "IndexOutOfRangeException", "SystemException"},
        {"System.Collections.Generic", "KeyNotFoundException", "SystemException"},
    };
    for (const Case& c : cases)
    {
        DravikObject* e = dravik_exception_from_name_msg(dravik_get_corlib(), c.ns, c.name, "text");
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_STREQ(dravik_class_get_name(e->klass), c.name);
        EXPECT_STREQ(dravik_class_get_namespace(e->klass), c.ns);
        EXPECT_STREQ(dravik_class_get_name(dravik_class_get_parent(e->klass)), c.parent);
        // Checks the whole chain, where the line above checks a single step: ArgumentNullException
        // reaches System.Exception by way of ArgumentException.
        EXPECT_TRUE(dravik_class_has_parent(e->klass, CorlibClass("System", "Exception")));
        EXPECT_EQ(Utf8(&dravik_exception_get_message(e)->object), "text");
    }

    DravikObject* nullArg = dravik_get_exception_argument_null("_vorla_self");
    DravikMethod* getMessage = dravik_class_get_method_from_name(CorlibClass("System", "Exception"), "get_Message", 0);
    // The method was looked up on System.Exception, but the virtual invoke picks the body by the
    // object's own class. That is how the parameter name gets into the text.
    DravikObject* text = dravik_runtime_invoke_virtual(getMessage, nullArg, nullptr, nullptr);
    EXPECT_EQ(Utf8(text), "Value cannot be null.\nParameter name: _vorla_self");
    DravikMethod* toString = dravik_class_get_method_from_name(CorlibClass("System", "Object"), "ToString", 0);
    DravikObject* empty = dravik_get_exception_null_reference("");
    EXPECT_EQ(Utf8(dravik_runtime_invoke_virtual(toString, empty, nullptr, nullptr)), "System.NullReferenceException");
}

TEST_F(InvokeTests, DefaultConstructorRunsTheNearestOne)
{
    DravikObject* exception = nullptr;
    // SubCounter declares no constructor, so the init below has to walk up to Counter's, which
    // sets total to 100 and label to "made".
    DravikObject* sub = dravik_object_new(Class("SubCounter"));
    EXPECT_EQ(reinterpret_cast<Counter*>(sub)->total, 0);   // allocation runs no constructor
    dravik_runtime_object_init(sub, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(reinterpret_cast<Counter*>(sub)->total, 100);
    EXPECT_EQ(dravik_string_to_utf8(reinterpret_cast<Counter*>(sub)->label), "made");
}

TEST_F(InvokeTests, DelegatesCallTheirInvocationListInOrder)
{
    DravikClass* action = dravik_class_inflate(CorlibClass("System", "Action`1"),
                                               std::array<DravikClass*, 1>{Class("Counter")});
    ASSERT_NE(action, nullptr);
    DravikObject* counter = dravik_object_new(Class("Counter"));
    DravikMethod* add = Method("Counter", "Add", 1);
    DravikObject* one = dravik_delegate_new(action, counter, add);
    // Same target and method as the first delegate but a separate object, so the combined list
    // holds two entries acting on one counter.
    DravikObject* two = dravik_delegate_new(action, counter, add);
    DravikObject* both = dravik_delegate_combine(one, two);
    int32_t amount = 3;
    void* args[] = {&amount};
    DravikObject* exception = nullptr;
    // The first entry brings total to 3 and the second to 6. The returned box is that of the last
    // entry, hence 6 in both checks.
    DravikObject* last = dravik_delegate_invoke(both, args, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(reinterpret_cast<Counter*>(counter)->total, 6);
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(last)), 6);
    // Taking one entry out of a list of two leaves a single delegate, which comes back as the
    // original object and not as a copy. Removing that one as well leaves null, not an empty
    // delegate.
    DravikObject* back = dravik_delegate_remove(both, two);
    EXPECT_EQ(back, one);
    EXPECT_EQ(dravik_delegate_remove(back, one), nullptr);

    // Through the delegate type's own Invoke method, as script code calls it.
    DravikMethod* invoke = dravik_class_get_method_from_name(action, "Invoke", 1);
    ASSERT_NE(invoke, nullptr);
    // Inflating Action`1 must replace the type parameter in the signature of Invoke, so its
    // parameter reports the class given as type argument.
    EXPECT_EQ(dravik_type_get_class(dravik_method_get_param_type(invoke, 0)), Class("Counter"));
    dravik_runtime_invoke(invoke, one, args, &exception);
    // Delegate one alone adds 3 to the 6 from before.
    EXPECT_EQ(reinterpret_cast<Counter*>(counter)->total, 9);

    DravikClass* failing = CorlibClass("System", "Action`1");
    DravikClass* stringAction = dravik_class_inflate(failing, std::array<DravikClass*, 1>{CorlibClass("System", "String")});
    // Fail is static, so the delegate has no target.
    DravikObject* fail = dravik_delegate_new(stringAction, nullptr, Method("Calc", "Fail", 1));
    void* failArgs[] = {dravik_string_new("from delegate")};
    dravik_delegate_invoke(fail, failArgs, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(Utf8(&dravik_exception_get_message(exception)->object), "from delegate");
}
} // namespace

namespace
{
// Counts runs of StaticsCctor. It is atomic because the constructor runs on whichever thread
// touches the class first.
std::atomic<int> g_StaticRuns{0};
// Layout of the class's static storage, kept apart from its instances. The field offset is
// relative to this block, and the class definition passes its size so that the runtime can
// allocate it.
struct Statics
{
    int32_t answer;
};
void StaticsCctor()
{
    g_StaticRuns.fetch_add(1);
    DravikClass* k = dravik_class_from_name(dravik_image_loaded("StaticTests.dll"), "StaticTests", "Holder");
    // The class is usable from inside its own static constructor.
    int32_t value = 42;
    // This access comes from the thread already running the constructor; it must neither wait for
    // that constructor nor start it again, or the test would hang or count a second run.
    dravik_field_static_set_value(dravik_class_get_field_from_name(k, "s_answer"), &value);
    // Keeps the constructor busy long enough for the other threads to reach the class while it is
    // still running.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}
void FailingCctor()
{
    dravik_raise_exception(dravik_get_exception_invalid_operation("no"));
}
const DravikFieldDefinition kHolderFields[] = {
    {"s_answer", "System.Int32", offsetof(Statics, answer), kDravikFieldStatic},
};
const DravikMethodDefinition kHolderMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&StaticsCctor>},
};
const DravikMethodDefinition kFailingMethods[] = {
    {".cctor", "System.Void", "", kDravikMethodPrivate | kDravikMethodStatic | kDravikMethodSpecialName,
     DravikThunkFor<&FailingCctor>},
};
const DravikClassDefinition kStaticClasses[] = {
    {"StaticTests", "Holder", nullptr, kDravikClassPublic, sizeof(DravikObject), kHolderFields, kHolderMethods, {}, {},
     nullptr, sizeof(Statics)},
    {"StaticTests", "Failing", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kFailingMethods},
};

TEST_F(InvokeTests, StaticConstructorRunsOnceBeforeOtherThreadsSeeTheClass)
{
    DravikImage* image = dravik_image_register("StaticTests.dll");
    dravik_image_add_classes(image, kStaticClasses);
    DravikClass* holder = dravik_class_from_name(image, "StaticTests", "Holder");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            // A new native thread has to be attached to the runtime before it makes runtime calls.
            dravik_thread_attach(dravik_get_root_domain());
            int32_t value = 0;
            // Reading the static field is what triggers the constructor. Whichever thread comes
            // first runs it and the others must see 42, not the initial 0.
            dravik_field_static_get_value(dravik_class_get_field_from_name(holder, "s_answer"), &value);
            if (value != 42)
                wrong.fetch_add(1);
        });
    // The counters are read only after every thread has finished, so the comparisons see final
    // values.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(g_StaticRuns.load(), 1);

    // Static so that the hook's lambda can use it without a capture; a lambda that captures does
    // not convert to a plain function pointer.
    static DravikObject* reported = nullptr;
    dravik_install_unhandled_exception_hook([](DravikObject* e, void*) { reported = e; }, nullptr);
    // Allocation has no exception slot, so the failing static constructor is reported through the
    // hook, and the object is still handed out.
    EXPECT_NE(dravik_object_new(dravik_class_from_name(image, "StaticTests", "Failing")), nullptr);
    // Removed before the assertions, since a failing ASSERT leaves the test at once and the hook
    // would stay installed for later ones.
    dravik_install_unhandled_exception_hook(nullptr, nullptr);
    ASSERT_NE(reported, nullptr);
    EXPECT_STREQ(dravik_class_get_name(reported->klass), "TypeInitializationException");
    // The original exception is kept as the inner one, so the cause raised by FailingCctor is not
    // lost in the wrapping.
    ASSERT_NE(dravik_exception_get_inner(reported), nullptr);
    EXPECT_STREQ(dravik_class_get_name(dravik_exception_get_inner(reported)->klass), "InvalidOperationException");
}
} // namespace
