/*
 * Registers a small image of hand-written classes from static definition tables and checks what
 * the runtime's metadata calls answer about it. Native structs supply field offsets and sizes, and
 * tiny native functions wrapped in thunks act as method bodies whose return values reveal which
 * one ran. Tests reach the image through Image(), which registers it on first use, and find
 * classes through Class(). Several expectations index fields and methods by position, so the order
 * of table entries matters. The last test registers a second image in two steps and asks about
 * interfaces before and after the late class arrives.
 */
#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include <cstddef>

namespace
{
// Native layout of a managed instance. The object header comes first, so offsetof yields offsets
// that already count it: a lands at 16, the number the field test expects.
struct Base
{
    DravikObject header;
    int32_t a;
};
// Embeds Base as its first member, so the inherited a keeps offset 16. a ends at byte 20 and the
// pointer b needs 8-byte alignment, which puts b at 24.
struct Derived
{
    Base base;
    DravikString* b;
};
// The field test compares against a literal 24; a layout change stops the build here instead of
// surfacing as a puzzling test failure.
static_assert(offsetof(Derived, b) == 24);

// The Speak bodies differ in nothing but the text they return, so a test can tell from the string
// which override was run.
DravikString* BaseSpeak(Base*)
{
    return dravik_string_new("base");
}
DravikString* DerivedSpeak(Derived*)
{
    return dravik_string_new("derived");
}
// Takes a Derived because Hider adds no instance fields and is registered with Derived's size; the
// same holds for Last.
DravikString* HiderSpeak(Derived*)
{
    return dravik_string_new("hider");
}
DravikString* LastSpeak(Derived*)
{
    return dravik_string_new("last");
}
int32_t Talk(DravikObject*)
{
    return 42;
}
// Shared by both Run overloads, including the one declared with an Int32 parameter. The tests look
// these methods up and compare them but do not invoke them.
void Nothing() {}

// Without kDravikMethodNewSlot, a method with these flags overrides the matching one of its base
// class; with that flag added it opens a slot of its own.
constexpr uint32_t kVirtual = kDravikMethodPublic | kDravikMethodVirtual;

// Base uses the two attributes at different levels: the plain marker sits on the field a and the
// method Speak, the special one on the class itself. The attribute test depends on that split.
const DravikAttributeDefinition kMarker[] = {{"MetaTests.MarkerAttribute"}};
const DravikAttributeDefinition kSpecialMarker[] = {{"MetaTests.SpecialMarkerAttribute"}};
const DravikFieldDefinition kBaseFields[] = {{"a", "System.Int32", offsetof(Base, a), kDravikFieldPublic, kMarker}};
// The field test reads these by index: 0 is b, 1 is s_count, 2 is kAnswer. The literal carries its
// constant, 42, in the definition, so reading it needs no earlier write.
const DravikFieldDefinition kDerivedFields[] = {
    {"b", "System.String", offsetof(Derived, b), kDravikFieldPrivate},
    {"s_count", "System.Int32", 0, kDravikFieldStatic | kDravikFieldPrivate},
    {"kAnswer", "System.Int32", 0, kDravikFieldStatic | kDravikFieldLiteral | kDravikFieldPublic, {}, 42},
};
// Order matters here: a lookup of "Run" with count -1 must give the first overload, at index 1,
// and a lookup with count 1 the second, at index 2.
const DravikMethodDefinition kBaseMethods[] = {
    {"Speak", "System.String", "", kVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&BaseSpeak>, kMarker},
    {"Run", "System.Void", "", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Nothing>},
    {"Run", "System.Void", "System.Int32", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&Nothing>},
};
// No new-slot flag, so this replaces Base.Speak in its slot.
const DravikMethodDefinition kDerivedMethods[] = {
    {"Speak", "System.String", "", kVirtual, DravikInstanceThunkFor<&DerivedSpeak>},
};
// "new virtual": starts a slot of its own that does not override Base.Speak.
const DravikMethodDefinition kHiderMethods[] = {
    {"Speak", "System.String", "", kVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&HiderSpeak>},
};
// Overrides the nearest slot above it, which is Hider's. A call through Base.Speak on a Last
// therefore still runs Derived's body.
const DravikMethodDefinition kLastMethods[] = {
    {"Speak", "System.String", "", kVirtual, DravikInstanceThunkFor<&LastSpeak>},
};
// An abstract method has no thunk. A call must first be resolved to an implementing class, and
// invoking this entry directly raises MissingMethodException.
const DravikMethodDefinition kITalkMethods[] = {
    {"Talk", "System.Int32", "", kVirtual | kDravikMethodNewSlot | kDravikMethodAbstract, nullptr},
};
const DravikMethodDefinition kTalkerMethods[] = {
    {"Talk", "System.Int32", "", kVirtual | kDravikMethodFinal, DravikInstanceThunkFor<&Talk>},
};
// Interfaces are given by full name, namespace included, as parent classes are.
const char* const kTalkerInterfaces[] = {"MetaTests.ITalk"};

// A value type has no header in its struct, so x is at 0 and y at 4. The runtime adds the 16
// header bytes for a boxed instance.
struct Point
{
    int32_t x;
    int32_t y;
};
const DravikFieldDefinition kPointFields[] = {
    {"x", "System.Int32", offsetof(Point, x)},
    {"y", "System.Int32", offsetof(Point, y)},
};
// Enumeration members are static literals typed as the enumeration itself. The last number is the
// member's value, which ToString maps back to a name: 2 gives "Green".
const DravikFieldDefinition kColorFields[] = {
    {"Red", "MetaTests.Color", 0, kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral, {}, 1},
    {"Green", "MetaTests.Color", 0, kDravikFieldPublic | kDravikFieldStatic | kDravikFieldLiteral, {}, 2},
};

// The Point is stored inline right after the header, at offset 16 and 8 bytes long, while items is
// a plain reference at 24.
struct Holder
{
    DravikObject header;
    Point point;
    DravikObject* items;
};
// Type names are resolved from text. The second one asks for Box`1 closed over Point, so reading
// the field's type has to produce an inflated class.
const DravikFieldDefinition kHolderFields[] = {
    {"point", "MetaTests.Point", offsetof(Holder, point)},
    {"items", "System.Collections.Generic.Box`1<MetaTests.Point>", offsetof(Holder, items)},
};

struct Box
{
    DravikObject header;
    DravikObject* value;
};
// "!0" stands for the first type argument. Inflating Box`1 with Point turns "!0[]" into
// "MetaTests.Point[]" and the parameter of Set into Point.
const DravikFieldDefinition kBoxFields[] = {{"value", "!0[]", offsetof(Box, value)}};
// Talk merely fills the thunk column: the tests inspect the parameter type of Set and do not
// invoke it.
const DravikMethodDefinition kBoxMethods[] = {
    {"Set", "System.Void", "!0", kDravikMethodPublic, DravikInstanceThunkFor<&Talk>},
};

constexpr uint32_t kPublicClass = kDravikClassPublic;
// A null parent makes a class derive from System.Object, as the test of Base shows. Nested classes
// name their encloser by path, "MetaTests.Outer/Mid" for Inner. Hider, Last and Quiet reuse
// sizeof(Derived) because they add no instance fields. Color gives size 0 and takes its size from
// System.Byte.
const DravikClassDefinition kClasses[] = {
    {"MetaTests", "MarkerAttribute", "System.Attribute", kPublicClass, sizeof(DravikObject)},
    {"MetaTests", "SpecialMarkerAttribute", "MetaTests.MarkerAttribute", kPublicClass, sizeof(DravikObject)},
    {"MetaTests", "Base", nullptr, kPublicClass | kDravikClassAbstract, sizeof(Base), kBaseFields, kBaseMethods,
     kSpecialMarker},
    {"MetaTests", "Derived", "MetaTests.Base", kPublicClass, sizeof(Derived), kDerivedFields, kDerivedMethods, {}, {},
     nullptr, 8},
    {"MetaTests", "Hider", "MetaTests.Derived", kPublicClass, sizeof(Derived), {}, kHiderMethods},
    {"MetaTests", "Last", "MetaTests.Hider", kPublicClass, sizeof(Derived), {}, kLastMethods},
    {"MetaTests", "Quiet", "MetaTests.Derived", kPublicClass, sizeof(Derived)},
    {"MetaTests", "ITalk", nullptr, kPublicClass | kDravikClassInterface | kDravikClassAbstract, 0, {}, kITalkMethods},
    {"MetaTests", "Talker", nullptr, kPublicClass, sizeof(DravikObject), {}, kTalkerMethods, {}, kTalkerInterfaces},
    {"MetaTests", "Point", "System.ValueType", kPublicClass | kDravikClassSealed, sizeof(Point), kPointFields},
    {"MetaTests", "Color", "System.Enum", kPublicClass | kDravikClassSealed, 0, kColorFields, {}, {}, {}, nullptr, 0,
     "System.Byte"},
    {"MetaTests", "Outer", nullptr, kPublicClass, sizeof(DravikObject)},
    {"MetaTests", "Mid", nullptr, kDravikClassNestedPublic, sizeof(DravikObject), {}, {}, {}, {}, "MetaTests.Outer"},
    {"MetaTests", "Inner", nullptr, kDravikClassNestedPublic, sizeof(DravikObject), {}, {}, {}, {},
     "MetaTests.Outer/Mid"},
    {"MetaTests", "Holder", nullptr, kPublicClass, sizeof(Holder), kHolderFields},
    {"System.Collections.Generic", "Box`1", nullptr, kPublicClass, sizeof(Box), kBoxFields, kBoxMethods, {}, {},
     nullptr, 0, nullptr, 1},
};

// The static local is initialized once per process, so the classes are added a single time
// whichever test asks first, and class pointers stay comparable between tests.
DravikImage* Image()
{
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("MetaTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return image;
}

// Gives null when the name is unknown. It finds top-level classes by simple name; a nested one
// needs its path, such as "Outer/Mid/Inner".
DravikClass* Class(const char* name)
{
    return dravik_class_from_name(Image(), "MetaTests", name);
}

// Runs exactly the method given, without virtual dispatch, so callers that want the override
// resolve it first. It passes no arguments and reads the result as a string, which limits it to
// parameterless methods returning String.
std::string Call(DravikMethod* m, DravikObject* target)
{
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(m, target, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    return Utf8(result);
}

using MetadataTests = DravikTest;

// Looks classes up and checks identity by pointer: the same class reached by name, as a parent or
// through its type must be one and the same object.
TEST_F(MetadataTests, ClassesByNamespaceAndNameWithParentsAndFlags)
{
    DravikClass* base = Class("Base");
    DravikClass* derived = Class("Derived");
    ASSERT_NE(base, nullptr);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(Class("Missing"), nullptr);
    // The namespace has to match as well; an existing class name under another namespace finds
    // nothing.
    EXPECT_EQ(dravik_class_from_name(Image(), "Other", "Base"), nullptr);
    EXPECT_STREQ(dravik_class_get_name(derived), "Derived");
    EXPECT_STREQ(dravik_class_get_namespace(derived), "MetaTests");
    EXPECT_EQ(dravik_class_get_image(derived), Image());
    EXPECT_STREQ(dravik_image_get_name(Image()), "MetaTests.dll");
    EXPECT_EQ(dravik_class_get_parent(derived), base);
    // Base was registered with a null parent, which becomes System.Object. Object itself is the
    // root and reports no parent.
    EXPECT_EQ(dravik_class_get_parent(base), CorlibClass("System", "Object"));
    EXPECT_EQ(dravik_class_get_parent(CorlibClass("System", "Object")), nullptr);
    EXPECT_TRUE(dravik_class_is_abstract(base));
    EXPECT_FALSE(dravik_class_is_abstract(derived));
    EXPECT_EQ(dravik_class_get_flags(base), kDravikClassPublic | kDravikClassAbstract);
    EXPECT_TRUE(dravik_class_has_parent(derived, base));
    EXPECT_FALSE(dravik_class_has_parent(base, derived));
    // The size includes the header: 16 bytes of header, 4 for a, 4 of padding and 8 for b make 32.
    EXPECT_EQ(dravik_class_instance_size(derived), int32_t(sizeof(Derived)));
    EXPECT_EQ(dravik_type_get_type(dravik_class_get_type(derived)), kDravikTypeClass);
    EXPECT_EQ(dravik_class_from_type(dravik_class_get_type(derived)), derived);
    EXPECT_EQ(dravik_class_get_full_name(derived), "MetaTests.Derived");
}

// A nested class is reached by a path of simple names joined with "/". Its own name is just the
// last part, while the full name carries the whole path.
TEST_F(MetadataTests, NestedTypesByPath)
{
    DravikClass* inner = dravik_class_from_name(Image(), "MetaTests", "Outer/Mid/Inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(dravik_class_get_name(inner), "Inner");
    DravikClass* mid = dravik_class_get_nesting_type(inner);
    ASSERT_NE(mid, nullptr);
    EXPECT_STREQ(dravik_class_get_name(mid), "Mid");
    EXPECT_EQ(dravik_class_get_nesting_type(mid), Class("Outer"));
    // The list holds direct children: Mid is in it, Inner belongs to Mid's list.
    ASSERT_EQ(dravik_class_get_nested_types(Class("Outer")).size(), 1u);
    EXPECT_EQ(dravik_class_get_nested_types(Class("Outer"))[0], mid);
    EXPECT_EQ(dravik_class_get_full_name(inner), "MetaTests.Outer/Mid/Inner");
    EXPECT_EQ(dravik_type_from_name("MetaTests.Outer/Mid/Inner", nullptr), dravik_class_get_type(inner));
    // Nested classes are not top-level names, and a broken path finds nothing.
    EXPECT_EQ(Class("Inner"), nullptr);
    // Inner exists, but not directly under Outer, and an empty part between two slashes is not
    // skipped.
    EXPECT_EQ(dravik_class_from_name(Image(), "MetaTests", "Outer/Inner"), nullptr);
    EXPECT_EQ(dravik_class_from_name(Image(), "MetaTests", "Outer//Mid"), nullptr);
}

// Checks that the offsets reported by the runtime are those of the native structs, then reads and
// writes through them. The second half follows a generic field type through inflation.
TEST_F(MetadataTests, FieldsWithOffsetsIncludingTheHeader)
{
    DravikClass* derived = Class("Derived");
    std::span<DravikField* const> own = dravik_class_get_fields(derived);
    ASSERT_EQ(own.size(), 3u);   // inherited fields are not listed
    DravikField* b = own[0];
    EXPECT_STREQ(dravik_field_get_name(b), "b");
    EXPECT_EQ(dravik_field_get_offset(b), 24);
    EXPECT_EQ(dravik_field_get_flags(b), kDravikFieldPrivate);
    EXPECT_EQ(dravik_field_get_parent(b), derived);
    EXPECT_EQ(dravik_type_get_type(dravik_field_get_type(b)), kDravikTypeString);
    // The lookup by name goes on to base classes, unlike the list above, and the field found still
    // names Base as its parent.
    DravikField* a = dravik_class_get_field_from_name(derived, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(dravik_field_get_parent(a), Class("Base"));
    EXPECT_EQ(dravik_field_get_offset(a), 16);
    EXPECT_EQ(dravik_type_get_type(dravik_field_get_type(a)), kDravikTypeI4);

    DravikObject* o = dravik_object_new(derived);
    int32_t value = 99;
    dravik_field_set_value(o, a, &value);
    // The value is written through the runtime and read through the native struct, so an offset
    // that ignored the header would show up here.
    EXPECT_EQ(reinterpret_cast<Derived*>(o)->base.a, 99);
    int32_t count = 5;
    // Static fields take no object. s_count has storage and returns the 5 just written, whereas
    // kAnswer gives the constant from its definition.
    dravik_field_static_set_value(own[1], &count);
    int32_t read = 0;
    dravik_field_static_get_value(own[1], &read);
    EXPECT_EQ(read, 5);
    dravik_field_static_get_value(own[2], &read);
    EXPECT_EQ(read, 42);

    // A value-type field embeds the value; a generic field names its inflated class.
    DravikClass* holder = Class("Holder");
    DravikField* point = dravik_class_get_field_from_name(holder, "point");
    EXPECT_EQ(dravik_type_get_type(dravik_field_get_type(point)), kDravikTypeValueType);
    EXPECT_EQ(dravik_field_get_offset(point), 16);
    DravikField* items = dravik_class_get_field_from_name(holder, "items");
    DravikClass* inflated = dravik_type_get_class(dravik_field_get_type(items));
    EXPECT_EQ(dravik_type_get_type(dravik_field_get_type(items)), kDravikTypeGenericInst);
    // Box`1<Point> is inflated, no longer generic, and leads back to the open definition. Both
    // share the name "Box`1"; the type arguments tell them apart.
    EXPECT_TRUE(dravik_class_is_inflated(inflated));
    EXPECT_FALSE(dravik_class_is_generic(inflated));
    EXPECT_TRUE(dravik_class_is_generic(dravik_class_get_generic_definition(inflated)));
    EXPECT_STREQ(dravik_class_get_name(inflated), "Box`1");
    ASSERT_EQ(dravik_class_get_generic_arguments(inflated).size(), 1u);
    EXPECT_EQ(dravik_class_get_generic_arguments(inflated)[0], Class("Point"));
    EXPECT_EQ(dravik_type_get_name(dravik_field_get_type(items)), "System.Collections.Generic.Box`1<MetaTests.Point>");
    // Fields and methods are looked up on the inflated class, not on the definition, so that their
    // types come back with "!0" already replaced.
    DravikField* boxed = dravik_class_get_field_from_name(inflated, "value");
    EXPECT_EQ(dravik_type_get_name(dravik_field_get_type(boxed)), "MetaTests.Point[]");
    DravikMethod* set = dravik_class_get_method_from_name(inflated, "Set", 1);
    EXPECT_EQ(dravik_type_get_class(dravik_method_get_param_type(set, 0)), Class("Point"));
    // Inflating again with the same arguments must give the same pointer, because classes are
    // compared by address throughout.
    DravikClass* again = dravik_class_inflate(dravik_class_get_generic_definition(inflated),
                                              dravik_class_get_generic_arguments(inflated));
    EXPECT_EQ(again, inflated);
}

// Separates two sizes that are easily confused: the instance size counts the header of a boxed
// value, the array element size does not. For Point these are 16 + 8 = 24 and 8.
TEST_F(MetadataTests, ValueTypesEnumsAndElementSizes)
{
    DravikClass* point = Class("Point");
    EXPECT_TRUE(dravik_class_is_valuetype(point));
    EXPECT_EQ(dravik_class_instance_size(point), 24);
    EXPECT_EQ(dravik_class_array_element_size(point), 8);
    EXPECT_EQ(dravik_type_get_type(dravik_class_get_type(point)), kDravikTypeValueType);

    DravikClass* color = Class("Color");
    EXPECT_TRUE(dravik_class_is_enum(color));
    EXPECT_TRUE(dravik_class_is_valuetype(color));
    ASSERT_NE(dravik_class_enum_basetype(color), nullptr);
    EXPECT_EQ(dravik_type_get_type(dravik_class_enum_basetype(color)), kDravikTypeU1);
    // One byte per element, taken from the underlying System.Byte, although Color itself is
    // registered with size 0.
    EXPECT_EQ(dravik_class_array_element_size(color), 1);
    EXPECT_EQ(dravik_class_enum_basetype(point), nullptr);
    // Declared as uint8_t to match the enumeration's underlying type, since boxing reads the raw
    // value through this pointer.
    uint8_t green = 2;
    DravikObject* boxed = dravik_value_box(color, &green);
    // The method is found on Object, but the virtual invocation picks the implementation from the
    // boxed value's class, so the result is the member name and not a class name.
    DravikMethod* toString = dravik_class_get_method_from_name(CorlibClass("System", "Object"), "ToString", 0);
    DravikObject* exception = nullptr;
    DravikObject* text = dravik_runtime_invoke_virtual(toString, boxed, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(Utf8(text), "Green");

    // Elements of a reference type are pointers: 8 bytes, whatever the size of the instances.
    EXPECT_EQ(dravik_class_array_element_size(Class("Derived")), 8);
    EXPECT_FALSE(dravik_class_is_valuetype(Class("Derived")));

    struct Primitive
    {
        const char* name;
        DravikTypeCode code;
        int32_t size;
    };
    // Pairs each primitive with its type code and its element size in bytes. The 8 for IntPtr and
    // UIntPtr assumes a 64-bit runtime.
    const Primitive primitives[] = {
        {"Boolean", kDravikTypeBoolean, 1}, {"Char", kDravikTypeChar, 2},  {"SByte", kDravikTypeI1, 1},
        {"Byte", kDravikTypeU1, 1},         {"Int16", kDravikTypeI2, 2},   {"UInt16", kDravikTypeU2, 2},
        {"Int32", kDravikTypeI4, 4},        {"UInt32", kDravikTypeU4, 4},  {"Int64", kDravikTypeI8, 8},
        {"UInt64", kDravikTypeU8, 8},       {"Single", kDravikTypeR4, 4},  {"Double", kDravikTypeR8, 8},
        {"IntPtr", kDravikTypeI, 8},        {"UIntPtr", kDravikTypeU, 8},
    };
    for (const Primitive& p : primitives)
    {
        DravikClass* k = CorlibClass("System", p.name);
        ASSERT_NE(k, nullptr) << p.name;
        EXPECT_EQ(dravik_type_get_type(dravik_class_get_type(k)), p.code) << p.name;
        EXPECT_EQ(dravik_class_array_element_size(k), p.size) << p.name;
        EXPECT_TRUE(dravik_class_is_valuetype(k)) << p.name;
    }
    EXPECT_EQ(dravik_type_get_type(dravik_class_get_type(CorlibClass("System", "Object"))), kDravikTypeObject);
    EXPECT_EQ(dravik_type_get_type(dravik_class_get_type(CorlibClass("System", "String"))), kDravikTypeString);
}

// Covers lookup by name and parameter count first, then how one base method resolves on objects of
// different subclasses.
TEST_F(MetadataTests, MethodsWithParametersAndOverrideResolution)
{
    DravikClass* base = Class("Base");
    std::span<DravikMethod* const> methods = dravik_class_get_methods(base);
    ASSERT_EQ(methods.size(), 3u);
    DravikMethod* speak = methods[0];
    EXPECT_STREQ(dravik_method_get_name(speak), "Speak");
    EXPECT_EQ(dravik_method_get_class(speak), base);
    EXPECT_EQ(dravik_method_get_param_count(speak), 0);
    EXPECT_FALSE(dravik_method_is_static(speak));
    EXPECT_EQ(dravik_type_get_type(dravik_method_get_return_type(speak)), kDravikTypeString);
    // The last argument selects an overload by parameter count. -1 accepts any count and gives the
    // first declared match; a count that no overload has gives null.
    EXPECT_EQ(dravik_class_get_method_from_name(base, "Run", 1), methods[2]);
    EXPECT_EQ(dravik_class_get_method_from_name(base, "Run", -1), methods[1]);
    EXPECT_EQ(dravik_class_get_method_from_name(base, "Run", 2), nullptr);
    EXPECT_TRUE(dravik_method_is_static(methods[1]));
    EXPECT_EQ(dravik_type_get_type(dravik_method_get_param_type(methods[2], 0)), kDravikTypeI4);
    // Run has one parameter, so index 1 is past the end and yields null instead of a type.
    EXPECT_EQ(dravik_method_get_param_type(methods[2], 1), nullptr);
    EXPECT_EQ(dravik_method_get_full_name(methods[2]), "MetaTests.Base:Run (System.Int32)");
    // Base classes are searched too.
    EXPECT_EQ(dravik_class_get_method_from_name(Class("Derived"), "Run", -1), methods[1]);

    struct Case
    {
        const char* cls;
        const char* expected;
    };
    // Base.Speak resolves to the nearest override in its slot; "new virtual" in
    // Hider starts another slot, which Last overrides.
    const Case cases[] = {{"Derived", "derived"}, {"Hider", "derived"}, {"Last", "derived"}};
    for (const Case& c : cases)
    {
        DravikObject* o = dravik_object_new(Class(c.cls));
        // Resolution starts from Base's method and the object's real class. For Last it ends at
        // Derived.Speak, as Hider has left that slot and Last overrides Hider's.
        DravikMethod* resolved = dravik_object_get_virtual_method(o, speak);
        EXPECT_EQ(Call(resolved, o), c.expected) << c.cls;
    }
    DravikMethod* hiderSpeak = dravik_class_get_method_from_name(Class("Hider"), "Speak", 0);
    DravikObject* last = dravik_object_new(Class("Last"));
    // The same object answers differently when asked through Hider's slot, which Last does
    // override.
    EXPECT_EQ(Call(dravik_object_get_virtual_method(last, hiderSpeak), last), "last");
    // Invoked without resolution, so Base's body runs even though the object is a Last.
    EXPECT_EQ(Call(speak, last), "base");
    // A non-virtual call runs exactly the method given.
    DravikMethod* run = methods[1];
    EXPECT_EQ(dravik_object_get_virtual_method(last, run), run);
}


// The expected methods are taken from the class lists by index, so the comparison is by pointer
// and does not itself depend on the lookup under test.
TEST_F(MetadataTests, MethodByNameIsTheNearestDeclarationUpTheBaseClasses)
{
    std::span<DravikMethod* const> baseMethods = dravik_class_get_methods(Class("Base"));
    struct Case
    {
        const char* cls;
        const char* name;
        // The parameter count passed to the lookup; -1 accepts any.
        int count;
        DravikMethod* expected;
        const char* says;   // what calling it on an object of the class returns
    };
    const Case cases[] = {
        // Quiet declares nothing: Derived's Speak, Base's Run overloads.
        {"Quiet", "Speak", 0, dravik_class_get_methods(Class("Derived"))[0], "derived"},
        {"Quiet", "Run", 1, baseMethods[2], nullptr},
        {"Quiet", "Run", -1, baseMethods[1], nullptr},
        {"Quiet", "Run", 2, nullptr, nullptr},
        {"Quiet", "Missing", -1, nullptr, nullptr},
        // A declaration in the class itself hides its bases' of that name and count.
        {"Hider", "Speak", 0, dravik_class_get_methods(Class("Hider"))[0], "hider"},
        {"Last", "Speak", -1, dravik_class_get_methods(Class("Last"))[0], "last"},
    };
    for (const Case& c : cases)
    {
        // Names the class and method in any failure below, including one reported inside Call.
        SCOPED_TRACE(std::string(c.cls) + "." + c.name);
        DravikMethod* found = dravik_class_get_method_from_name(Class(c.cls), c.name, c.count);
        EXPECT_EQ(found, c.expected);
        if (found != nullptr && c.says != nullptr)
        {
            // Call does not dispatch virtually, so the returned text identifies the method found
            // rather than an override of it.
            EXPECT_EQ(Call(found, dravik_object_new(Class(c.cls))), c.says);
        }
    }
    // Interfaces have no base class to search.
    EXPECT_EQ(dravik_class_get_method_from_name(Class("ITalk"), "Equals", 1), nullptr);
}
// Checks that a class counts as its interface's subtype where that is asked for, and that an
// interface method leads to the class's implementation.
TEST_F(MetadataTests, InterfacesAndSubclassChecks)
{
    DravikClass* talker = Class("Talker");
    DravikClass* italk = Class("ITalk");
    EXPECT_TRUE(dravik_class_is_interface(italk));
    EXPECT_TRUE(dravik_class_is_subclass_of(talker, italk, true));
    // The last argument decides whether interfaces count. With false, just the chain of base
    // classes is followed, and ITalk is not on Talker's.
    EXPECT_FALSE(dravik_class_is_subclass_of(talker, italk, false));
    // The target comes first: can an ITalk variable hold a Talker?
    EXPECT_TRUE(dravik_class_is_assignable_from(italk, talker));
    EXPECT_TRUE(dravik_class_is_subclass_of(Class("Last"), Class("Base"), false));
    // An interface that extends another counts as its subtype too.
    EXPECT_TRUE(dravik_class_is_subclass_of(CorlibClass("System.Collections", "IList"),
                                            CorlibClass("System.Collections", "IEnumerable"), true));
    DravikMethod* talk = dravik_class_get_method_from_name(italk, "Talk", 0);
    DravikObject* o = dravik_object_new(talker);
    DravikMethod* impl = dravik_object_get_virtual_method(o, talk);
    // Stops the test if resolution handed back the interface method, which has no body to invoke.
    ASSERT_NE(impl, talk);
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke(impl, o, nullptr, &exception);
    // An Int32 result arrives boxed and has to be unboxed before it is read.
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(result)), 42);
    // The interface's own method has no body: invoking it raises.
    dravik_runtime_invoke(talk, o, nullptr, &exception);
    ASSERT_NE(exception, nullptr);
    EXPECT_STREQ(dravik_class_get_name(exception->klass), "MissingMethodException");
}

TEST_F(MetadataTests, AttributesOnClassesMethodsAndFields)
{
    DravikClass* marker = Class("MarkerAttribute");
    DravikClass* special = Class("SpecialMarkerAttribute");
    DravikClass* base = Class("Base");
    // A subclass of the asked attribute counts; attributes are not inherited by subclasses.
    EXPECT_TRUE(dravik_class_has_attribute(base, marker));
    EXPECT_TRUE(dravik_class_has_attribute(base, special));
    EXPECT_FALSE(dravik_class_has_attribute(Class("Derived"), marker));
    EXPECT_TRUE(dravik_method_has_attribute(dravik_class_get_method_from_name(base, "Speak", 0), marker));
    // The match works in one direction: a plain marker does not satisfy a request for its
    // subclass.
    EXPECT_FALSE(dravik_method_has_attribute(dravik_class_get_method_from_name(base, "Speak", 0), special));
    EXPECT_TRUE(dravik_field_has_attribute(dravik_class_get_field_from_name(base, "a"), marker));
    DravikArray* attributes = dravik_class_get_custom_attributes(base);
    ASSERT_NE(attributes, nullptr);
    ASSERT_EQ(dravik_array_length(attributes), 1u);
    // The array holds instances of the attribute, so what identifies the one on Base is the class
    // of the element.
    EXPECT_EQ(dravik_array_data<DravikObject*>(attributes)[0]->klass, special);
}

// Checks the System.Type object of a class in both directions, then lookup by assembly-qualified
// name as managed code does it.
TEST_F(MetadataTests, TypeObjectsAndQualifiedNames)
{
    DravikClass* derived = Class("Derived");
    DravikObject* type = dravik_class_get_type_object(derived);
    ASSERT_NE(type, nullptr);
    // A second request gives the same object, so type objects can be compared by reference.
    EXPECT_EQ(type, dravik_class_get_type_object(derived));
    EXPECT_EQ(type->klass, CorlibClass("System", "Type"));
    EXPECT_EQ(dravik_type_object_get_class(type), derived);
    EXPECT_EQ(dravik_class_get_type_object(nullptr), nullptr);

    DravikMethod* getType = dravik_class_get_method_from_name(CorlibClass("System", "Type"), "GetType", 1);
    struct Case
    {
        const char* name;
        DravikClass* expected;
    };
    // Managed names differ from the runtime's own: "+" separates nested classes where the runtime
    // uses "/", and the assembly is written without ".dll". A type is sought in the assembly
    // named, so Int32 is not found in MetaTests.
    const Case cases[] = {
        {"MetaTests.Derived, MetaTests", derived},
        {"MetaTests.Outer+Mid+Inner, MetaTests", dravik_class_from_name(Image(), "MetaTests", "Outer/Mid/Inner")},
        {"System.Int32", CorlibClass("System", "Int32")},
        {"System.Int32[]", dravik_array_class_get(CorlibClass("System", "Int32"), 1)},
        {"MetaTests.Derived, Nowhere", nullptr},
        {"System.Int32, MetaTests", nullptr},
    };
    for (const Case& c : cases)
    {
        DravikString* name = dravik_string_new(c.name);
        void* args[] = {name};
        DravikObject* exception = nullptr;
        DravikObject* result = dravik_runtime_invoke(getType, nullptr, args, &exception);
        // An unknown type or assembly raises nothing; the lookup just ends in a null class.
        EXPECT_EQ(exception, nullptr);
        EXPECT_EQ(dravik_type_object_get_class(result), c.expected) << c.name;
    }
    DravikMethod* fullName = dravik_class_get_method_from_name(CorlibClass("System", "Type"), "get_FullName", 0);
    DravikObject* inner = dravik_class_get_type_object(dravik_class_from_name(Image(), "MetaTests", "Outer/Mid/Inner"));
    EXPECT_EQ(Utf8(dravik_runtime_invoke(fullName, inner, nullptr, nullptr)), "MetaTests.Outer+Mid+Inner");
}
} // namespace

// Answers about interfaces are remembered per class: each class, subclass,
// inflation and class registered later keeps its own.
namespace
{
// The three bodies return different numbers, so a result says which class's method was reached: 1
// for Plain, 2 for Bigger, 3 for Late.
int32_t SizeOne(DravikObject*)
{
    return 1;
}
int32_t SizeTwo(DravikObject*)
{
    return 2;
}
int32_t SizeThree(DravikObject*)
{
    return 3;
}
const DravikMethodDefinition kISizeMethods[] = {
    {"Size", "System.Int32", "", kVirtual | kDravikMethodNewSlot | kDravikMethodAbstract, nullptr},
};
// Used by both Plain and Holds`1; each of them names ISize as its interface.
const DravikMethodDefinition kPlainMethods[] = {
    {"Size", "System.Int32", "", kVirtual | kDravikMethodNewSlot, DravikInstanceThunkFor<&SizeOne>},
};
// Bigger does not list ISize itself. It overrides the slot that implements it in Plain, and a call
// through the interface must follow.
const DravikMethodDefinition kBiggerMethods[] = {
    {"Size", "System.Int32", "", kVirtual, DravikInstanceThunkFor<&SizeTwo>},
};
const DravikMethodDefinition kLateMethods[] = {
    {"Size", "System.Int32", "", kVirtual, DravikInstanceThunkFor<&SizeThree>},
};
const char* const kSizedInterfaces[] = {"LookupTests.ISize"};
const DravikClassDefinition kLookupClasses[] = {
    {"LookupTests", "ISize", nullptr, kPublicClass | kDravikClassInterface | kDravikClassAbstract, 0, {}, kISizeMethods},
    {"LookupTests", "Plain", nullptr, kPublicClass, sizeof(DravikObject), {}, kPlainMethods, {}, kSizedInterfaces},
    {"LookupTests", "Bigger", "LookupTests.Plain", kPublicClass, sizeof(DravikObject), {}, kBiggerMethods},
    {"LookupTests", "Other", nullptr, kPublicClass, sizeof(DravikObject)},
    {"LookupTests", "Holds`1", nullptr, kPublicClass, sizeof(DravikObject), {}, kPlainMethods, {}, kSizedInterfaces,
     nullptr, 0, nullptr, 1},
};
// Kept out of the first table so that Late can be added to the image after questions about its
// base class have been answered.
const DravikClassDefinition kLateClasses[] = {
    {"LookupTests", "Late", "LookupTests.Bigger", kPublicClass, sizeof(DravikObject), {}, kLateMethods},
};

// Calls the method virtually on a new object of klass. A missing result gives -1, a number none of
// the bodies returns, so the comparison fails instead of a null being unboxed.
int32_t SizeThrough(DravikMethod* size, DravikClass* klass)
{
    DravikObject* o = dravik_object_new(klass);
    DravikObject* exception = nullptr;
    DravikObject* result = dravik_runtime_invoke_virtual(size, o, nullptr, &exception);
    EXPECT_EQ(exception, nullptr);
    return result ? *static_cast<int32_t*>(dravik_object_unbox(result)) : -1;
}
} // namespace

TEST_F(MetadataTests, InterfaceAnswersStayWithTheirClass)
{
    DravikImage* image = dravik_image_register("LookupTests.dll");
    dravik_image_add_classes(image, kLookupClasses);
    auto lookup = [image](const char* name) { return dravik_class_from_name(image, "LookupTests", name); };
    DravikClass* isize = lookup("ISize");
    DravikMethod* size = dravik_class_get_method_from_name(isize, "Size", 0);
    DravikClass* plain = lookup("Plain");
    DravikClass* bigger = lookup("Bigger");
    DravikClass* other = lookup("Other");
    // The second round repeats the questions, so an answer kept from the first must still be
    // right, for the class without the interface as well.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(SizeThrough(size, plain), 1) << round;
        EXPECT_EQ(SizeThrough(size, bigger), 2) << round;
        EXPECT_TRUE(dravik_class_is_subclass_of(bigger, isize, true)) << round;
        EXPECT_FALSE(dravik_class_is_subclass_of(other, isize, true)) << round;
        // Other does not implement ISize, so the lookup hands back the interface method itself.
        EXPECT_EQ(dravik_class_get_virtual_method(other, size), size) << round;
    }

    DravikClass* holds = lookup("Holds`1");
    DravikClass* ints[] = {CorlibClass("System", "Int32")};
    DravikClass* strings[] = {CorlibClass("System", "String")};
    DravikClass* ofInt = dravik_class_inflate(holds, ints);
    DravikClass* ofString = dravik_class_inflate(holds, strings);
    // Asks about the Int32 version again after the String one: two inflations of one definition
    // must not share an answer.
    for (DravikClass* inflated : {ofInt, ofString, ofInt})
    {
        EXPECT_TRUE(dravik_class_is_subclass_of(inflated, isize, true));
        // The implementation belongs to the inflated class, not to the open Holds`1 it was made
        // from.
        EXPECT_EQ(dravik_method_get_class(dravik_class_get_virtual_method(inflated, size)), inflated);
    }

    // Registered after the answers above: its own override, and the interface
    // through its base.
    dravik_image_add_classes(image, kLateClasses);
    DravikClass* late = lookup("Late");
    EXPECT_TRUE(dravik_class_is_subclass_of(late, isize, true));
    EXPECT_EQ(SizeThrough(size, late), 3);
    // Bigger keeps its own method after a subclass with another override has been added.
    EXPECT_EQ(SizeThrough(size, bigger), 2);
}
