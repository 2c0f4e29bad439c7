// Type.GetProperty and Type.GetField with their PropertyInfo and FieldInfo,
// called as script code calls them to read a value along a path of member
// names: instance and static, inherited and overridden, values boxed.

#include "Tests/Platform/ManagedRuntime/ClassLibraryCalls.h"

#include <cstddef>

namespace
{
// Plain data without a header, embedded directly in Sensor. Reflection has to box a copy of it
// before its own fields can be read by name.
struct Probe
{
    int32_t value;
    float weight;
};

// The header comes first so that object pointers can be cast to Sensor and back through
// &sensor->header. The field table takes its offsets from here.
struct Sensor
{
    DravikObject header;
    int32_t level;
    int32_t secret;
    DravikObject* inner;
    Probe probe;
};
// With 8-byte pointers, a 16-byte header, two 4-byte integers and one reference add up to 32. The
// check stops the build if the struct's layout moves.
static_assert(offsetof(Sensor, probe) == 32);

// Static storage of Sensor, separate from its instances; the offsets of count and label refer to
// this block.
struct SensorStatics
{
    int32_t count;
    DravikString* label;
};

// The factors 2 here and 3 in DerivedReading show which body ran: a derived sensor at level 4
// reads 12 through the override and would read 8 through this one.
int32_t Reading(Sensor* self)
{
    return self->level * 2;
}
int32_t DerivedReading(Sensor* self)
{
    return self->level * 3;
}
DravikObject* Inner(Sensor* self)
{
    return self->inner;
}
// There is no get_level beside this setter, so "level" is a property that cannot be read and also
// a public field. Follow depends on that to test its fallback.
void SetLevel(Sensor* self, int32_t level)
{
    self->level = level;
}
// No field is called "broken", so once this getter raises, Follow has nothing to fall back on.
int32_t Broken(Sensor*)
{
    dravik_raise_exception(dravik_get_exception_invalid_operation("broken sensor"));
}
int32_t Total()
{
    return 77;
}

// The accessor methods carry the special-name flag. The tables declare no properties of their own,
// so a name such as "reading" is found through its get_ or set_ method.
constexpr uint32_t kAccessor = kDravikMethodPublic | kDravikMethodSpecialName | kDravikMethodHideBySig;
const DravikFieldDefinition kProbeFields[] = {
    {"value", "System.Int32", offsetof(Probe, value)},
    {"weight", "System.Single", offsetof(Probe, weight)},
};
// Fields without flags count as public instance fields. The two static rows use offsets into
// SensorStatics instead of Sensor, so mixing up the structs would address the wrong storage.
const DravikFieldDefinition kSensorFields[] = {
    {"level", "System.Int32", offsetof(Sensor, level)},
    {"secret", "System.Int32", offsetof(Sensor, secret), kDravikFieldPrivate},
    {"inner", "System.Object", offsetof(Sensor, inner)},
    {"probe", "MemberTests.Probe", offsetof(Sensor, probe)},
    {"count", "System.Int32", offsetof(SensorStatics, count), kDravikFieldPublic | kDravikFieldStatic},
    {"label", "System.String", offsetof(SensorStatics, label), kDravikFieldPublic | kDravikFieldStatic},
};
const DravikMethodDefinition kSensorMethods[] = {
    {"get_reading", "System.Int32", "", kAccessor | kDravikMethodVirtual, DravikInstanceThunkFor<&Reading>},
    {"get_inner", "System.Object", "", kAccessor, DravikInstanceThunkFor<&Inner>},
    {"set_level", "System.Void", "System.Int32", kAccessor, DravikInstanceThunkFor<&SetLevel>},
    {"get_broken", "System.Int32", "", kAccessor, DravikInstanceThunkFor<&Broken>},
    {"get_Total", "System.Int32", "", kAccessor | kDravikMethodStatic, DravikThunkFor<&Total>},
};
// Same name, same signature and the virtual flag again, which makes this an override of Sensor's
// getter.
const DravikMethodDefinition kDerivedMethods[] = {
    {"get_reading", "System.Int32", "", kAccessor | kDravikMethodVirtual, DravikInstanceThunkFor<&DerivedReading>},
};
// DerivedSensor adds no fields and uses Sensor's size, so its instances can be viewed as Sensor
// too. The size of the static block stands last in Sensor's row.
const DravikClassDefinition kClasses[] = {
    {"MemberTests", "Probe", "System.ValueType", kDravikClassPublic | kDravikClassSealed, sizeof(Probe), kProbeFields},
    {"MemberTests", "Sensor", nullptr, kDravikClassPublic, sizeof(Sensor), kSensorFields, kSensorMethods, {}, {}, nullptr, sizeof(SensorStatics)},
    {"MemberTests", "DerivedSensor", "MemberTests.Sensor", kDravikClassPublic, sizeof(Sensor), {}, kDerivedMethods},
};

DravikClass* Class(const char* name)
{
    // Initialized once per process, so repeated calls look classes up without adding them to the
    // image again.
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("MemberTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return dravik_class_from_name(image, "MemberTests", name);
}

DravikClass* TypeClass()
{
    return CorlibClass("System", "Type");
}

// Uses the object's runtime class, not a declared one, so a derived sensor is searched as
// DerivedSensor and a boxed struct as its own type.
DravikObject* TypeOf(DravikObject* object)
{
    return dravik_class_get_type_object(dravik_object_get_class(object));
}

DravikObject* Property(DravikObject* type, const char* name)
{
    return CallOk(TypeClass(), type, "GetProperty", {"System.String"}, {dravik_string_new(name)});
}

DravikObject* Field(DravikObject* type, const char* name)
{
    return CallOk(TypeClass(), type, "GetField", {"System.String"}, {dravik_string_new(name)});
}

// Each name read as a public property when there is one and it reads without
// error, else as a public field; "missing" when neither is there.
std::string Follow(DravikObject* current, const std::string& path)
{
    size_t start = 0;
    while (start <= path.size())
    {
        // Without a further dot, find returns npos and min cuts it to the path's length, so the
        // last name runs to the end. For "inner.reading", dot is 5 and start becomes 6; then dot
        // is 13 and start becomes 14, which ends the loop.
        const size_t dot = std::min(path.find('.', start), path.size());
        const std::string name = path.substr(start, dot - start);
        start = dot + 1;
        // Only a null with names still to read ends up here. A null after the last name leaves the
        // loop and is reported as "null" instead.
        if (current == nullptr)
            return "null on the way";
        DravikObject* exception = nullptr;
        DravikObject* next = nullptr;
        bool found = false;
        if (DravikObject* property = Property(TypeOf(current), name.c_str()))
        {
            // Has its own exception slot because a failing getter is an expected outcome here that
            // leads on to the field. The null second argument stands for no index values.
            next = CallMethod(dravik_object_get_class(property), property, "GetValue", {"System.Object", "System.Object[]"}, {current, nullptr}, &exception);
            found = exception == nullptr;
        }
        if (!found)
        {
            DravikObject* field = Field(TypeOf(current), name.c_str());
            if (field == nullptr)
                return "missing " + name;
            // A value-type result comes back boxed, so the next name can be looked up on it like
            // on any other object.
            next = CallOk(dravik_object_get_class(field), field, "GetValue", {"System.Object"}, {current});
        }
        current = next;
    }
    if (current == nullptr)
        return "null";
    DravikObject* exception = nullptr;
    // The virtual call picks the ToString of the result's own class, so a boxed Int32 of 9 yields
    // "9".
    return Utf8(dravik_runtime_invoke_virtual(FindMethod(CorlibClass("System", "Object"), "ToString", {}), current, nullptr, &exception));
}

using MemberReflectionTests = DravikTest;
} // namespace

// Paths of one to three names through properties (the override on a derived
// object), fields (of a base class and of a boxed struct), a property that
// raises (read as the field of that name when one exists) and names that are
// neither.
TEST_F(MemberReflectionTests, PathsFollowPropertiesThenFields)
{
    auto* sensor = reinterpret_cast<Sensor*>(dravik_object_new(Class("Sensor")));
    auto* derived = reinterpret_cast<Sensor*>(dravik_object_new(Class("DerivedSensor")));
    sensor->level = 5;
    sensor->probe = Probe{9, 0.5f};
    derived->level = 4;
    derived->inner = &sensor->header;

    struct Case
    {
        DravikObject* start;
        const char* path;
        const char* expected;
    };
    // In "inner.probe.value" the property inner gives the sensor, probe is found only as a field
    // and arrives boxed, and value is read from that box as 9. The level cases find a property
    // without a getter and fall back to the field, while secret is private and so not found by
    // name alone.
    const Case cases[] = {
        {&sensor->header, "reading", "10"},
        {&derived->header, "reading", "12"},
        {&sensor->header, "level", "5"},
        {&derived->header, "level", "4"},
        {&derived->header, "inner.probe.value", "9"},
        {&derived->header, "inner.reading", "10"},
        {&sensor->header, "probe.weight", "0.5"},
        {&sensor->header, "broken", "missing broken"},
        {&sensor->header, "secret", "missing secret"},
        {&sensor->header, "inner", "null"},
        {&sensor->header, "inner.level", "null on the way"},
        {&sensor->header, "nothing", "missing nothing"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Follow(c.start, c.path), c.expected) << c.path;
}

// Static members read with a null target; an instance member without one, on
// an object of another class, or a property that raises, report the errors
// reflection reports; binding flags reach private fields; a setter-only
// property is found and writes.
TEST_F(MemberReflectionTests, StaticMembersTargetsAndErrors)
{
    DravikObject* sensorType = dravik_class_get_type_object(Class("Sensor"));
    // Writing straight into the static block bypasses reflection, so the reads below check that
    // FieldInfo uses the same storage and offsets.
    auto* statics = static_cast<SensorStatics*>(dravik_class_get_static_data(Class("Sensor")));
    statics->count = 3;
    statics->label = dravik_string_new("front");
    auto* sensor = reinterpret_cast<Sensor*>(dravik_object_new(Class("Sensor")));
    sensor->secret = 11;

    DravikObject* count = Field(sensorType, "count");
    ASSERT_NE(count, nullptr);
    DravikClass* fieldInfo = dravik_object_get_class(count);
    EXPECT_EQ(Unboxed<int32_t>(CallOk(fieldInfo, count, "GetValue", {"System.Object"}, {nullptr})), 3);
    EXPECT_TRUE(Unboxed<bool>(CallOk(fieldInfo, count, "get_IsStatic", {})));
    EXPECT_EQ(Utf8(CallOk(fieldInfo, Field(sensorType, "label"), "GetValue", {"System.Object"}, {nullptr})), "front");
    DravikObject* total = Property(sensorType, "Total");
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(Unboxed<int32_t>(CallOk(dravik_object_get_class(total), total, "GetValue", {"System.Object"}, {nullptr})), 77);

    DravikObject* exception = nullptr;
    DravikObject* level = Field(sensorType, "level");
    // An instance field needs a target, and null gives TargetException. A target of the wrong
    // class, tried next, gives ArgumentException instead.
    CallMethod(fieldInfo, level, "GetValue", {"System.Object"}, {nullptr}, &exception);
    EXPECT_EQ(ExceptionName(exception), "TargetException");
    DravikString* stranger = dravik_string_new("not a sensor");
    CallMethod(fieldInfo, level, "GetValue", {"System.Object"}, {stranger}, &exception);
    EXPECT_EQ(ExceptionName(exception), "ArgumentException");
    DravikObject* broken = Property(sensorType, "broken");
    DravikClass* propertyInfo = dravik_object_get_class(broken);
    // What a getter raises is wrapped in TargetInvocationException with the original as its inner
    // exception, so callers can tell it from errors about the target.
    CallMethod(propertyInfo, broken, "GetValue", {"System.Object"}, {&sensor->header}, &exception);
    ASSERT_EQ(ExceptionName(exception), "TargetInvocationException");
    EXPECT_EQ(ExceptionMessage(dravik_exception_get_inner(exception)), "broken sensor");
    DravikObject* reading = Property(sensorType, "reading");
    CallMethod(propertyInfo, reading, "GetValue", {"System.Object"}, {nullptr}, &exception);
    EXPECT_EQ(ExceptionName(exception), "TargetException");

    int32_t privateInstance = 0x20 | 0x4;
    // GetField with a name alone does not find this field, as the path test shows; the overload
    // with flags does. The flags are an enumeration value and therefore go in by address.
    DravikObject* secret = CallOk(TypeClass(), sensorType, "GetField", {"System.String", "System.Reflection.BindingFlags"},
                                  {dravik_string_new("secret"), &privateInstance});
    ASSERT_NE(secret, nullptr);
    EXPECT_EQ(Unboxed<int32_t>(CallOk(fieldInfo, secret, "GetValue", {"System.Object"}, {&sensor->header})), 11);
    EXPECT_EQ(Field(dravik_class_get_type_object(Class("DerivedSensor")), "count"), nullptr);   // a base's static stays unflattened

    // The name is both a field and a property, and GetProperty returns the property although it
    // has only a setter.
    DravikObject* setter = Property(sensorType, "level");
    ASSERT_NE(setter, nullptr);
    EXPECT_FALSE(Unboxed<bool>(CallOk(propertyInfo, setter, "get_CanRead", {})));
    int32_t twelve = 12;
    // Both parameters are System.Object, so the integer has to be boxed. SetLevel then receives it
    // unboxed and stores 12 in the native struct.
    CallOk(propertyInfo, setter, "SetValue", {"System.Object", "System.Object"}, {&sensor->header, dravik_value_box(CorlibClass("System", "Int32"), &twelve)});
    EXPECT_EQ(sensor->level, 12);
    EXPECT_EQ(Utf8(CallOk(dravik_object_get_class(reading), reading, "get_Name", {})), "reading");
    DravikObject* readingType = CallOk(propertyInfo, reading, "get_PropertyType", {});
    EXPECT_EQ(dravik_type_object_get_class(readingType), CorlibClass("System", "Int32"));

    // Enumeration constants read as boxed members of their enumeration.
    DravikObject* publicFlag = Field(dravik_class_get_type_object(CorlibClass("System.Reflection", "BindingFlags")), "Public");
    // The constant is read like a static field, with a null target. The box must carry the
    // enumeration's class and not that of its underlying integer.
    DravikObject* boxed = CallOk(fieldInfo, publicFlag, "GetValue", {"System.Object"}, {nullptr});
    EXPECT_EQ(dravik_object_get_class(boxed), CorlibClass("System.Reflection", "BindingFlags"));
    EXPECT_EQ(Unboxed<int32_t>(boxed), 0x10);
}

// Type lookup by a qualified name, as a package looks a value type up first
// within its own assembly and then by the name alone.
TEST_F(MemberReflectionTests, TypesAreFoundByQualifiedNames)
{
    // Called for its side effect: the image must be registered before its types can be found by
    // name.
    Class("Sensor");
    struct Case
    {
        const char* name;
        DravikClass* expected;
    };
    // A name followed by an assembly is searched in that assembly alone, so System.String is not
    // found in MemberTests nor Sensor in mscorlib. Without an assembly, a type is found in either
    // image.
    const Case cases[] = {
        {"System.String, MemberTests", nullptr},
        {"System.String", CorlibClass("System", "String")},
        {"System.Decimal, mscorlib", CorlibClass("System", "Decimal")},
        {"MemberTests.Sensor, MemberTests", Class("Sensor")},
        {"MemberTests.Probe", Class("Probe")},
        {"MemberTests.Sensor, mscorlib", nullptr},
    };
    for (const Case& c : cases)
    {
        // GetType is static, hence the null target. An unknown name gives null and no exception,
        // which the check below maps to a null class.
        DravikObject* type = CallOk(TypeClass(), nullptr, "GetType", {"System.String"}, {dravik_string_new(c.name)});
        EXPECT_EQ(type != nullptr ? dravik_type_object_get_class(type) : nullptr, c.expected) << c.name;
    }
}
