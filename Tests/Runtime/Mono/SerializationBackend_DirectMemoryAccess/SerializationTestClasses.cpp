/*
 * Declares the managed classes used by the serialization tests as constant tables, with no script
 * assembly behind them. Each field row ties a managed name and type name to an offset in a C++
 * struct, so tests can set and read fields through that struct while the serializer sees a script
 * class. The rows gather in kClasses, which Class() registers on its first call and then searches
 * by name. Two classes also carry serialization callbacks, which append to one shared log that
 * tests read and clear through Callbacks().
 */
#include "Tests/Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationTestClasses.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

namespace SerializationTests
{
namespace
{
// One log for all objects and tests. Nothing here empties it, so a test must clear it before
// counting entries.
std::vector<std::string> gCallbacks;

// The flags of a public method that implements an interface: virtual so that it can fill the
// interface slot, final so that a subclass cannot override it.
constexpr uint32_t kMember = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kSerializable = kDravikClassPublic | kDravikClassSerializable;
// Attached to a private field to have it serialized all the same; see text in kExampleFields.
const DravikAttributeDefinition kSerializeField[] = {{"VorlaEngine.SerializeField"}};
const char* const kReceiver[] = {"VorlaEngine.ISerializationCallbackReceiver"};

// These two leave the object alone and only log, so the order of entries shows when the callbacks
// ran.
void ExampleBefore(ExampleScript*) { gCallbacks.push_back("Before"); }
void ExampleAfter(ExampleScript*) { gCallbacks.push_back("After"); }
// Counts on the object as well as in the log. The log shows the order across all objects, and
// afterCount shows how often this particular instance was called.
void NestedAfter(NestedScript* self)
{
    ++self->afterCount;
    gCallbacks.push_back("NestedAfter");
}
// Present because the receiver interface asks for both methods. It logs nothing, so a write of a
// Nested object leaves no trace in the log.
void NestedBefore(NestedScript*) {}

// afterCount is public and would be stored by default. The NotSerialized flag keeps it out, so
// reading an object doesn't overwrite the count that its callback keeps.
const DravikFieldDefinition kNestedFields[] = {
    {"value", "System.Single", offsetof(NestedScript, value)},
    {"afterCount", "System.Int32", offsetof(NestedScript, afterCount), kDravikFieldPublic | kDravikFieldNotSerialized},
};
const DravikMethodDefinition kNestedMethods[] = {
    {"OnBeforeSerialize", "System.Void", "", kMember, DravikInstanceThunkFor<&NestedBefore>},
    {"OnAfterDeserialize", "System.Void", "", kMember, DravikInstanceThunkFor<&NestedAfter>},
};

// Covers both sides of the rule for private fields: text has the attribute and is kept, hidden has
// none and is left out. The order of the rows is the order in which commands are expected, so
// moving a row changes the expected queue.
const DravikFieldDefinition kExampleFields[] = {
    {"number", "System.Int32", offsetof(ExampleScript, number)},
    {"text", "System.String", offsetof(ExampleScript, text), kDravikFieldPrivate, kSerializeField},
    {"nested", "SerializationTests.Plain", offsetof(ExampleScript, nested)},
    {"hidden", "System.Boolean", offsetof(ExampleScript, hidden), kDravikFieldPrivate},
    {"values", "System.Collections.Generic.List`1<VorlaEngine.Vector3>", offsetof(ExampleScript, values)},
};
const DravikMethodDefinition kExampleMethods[] = {
    {"OnBeforeSerialize", "System.Void", "", kMember, DravikInstanceThunkFor<&ExampleBefore>},
    {"OnAfterDeserialize", "System.Void", "", kMember, DravikInstanceThunkFor<&ExampleAfter>},
};

// Each type name must agree in width with the struct member at its offset, for instance two bytes
// for System.Char and four for the Int32-based Mode. A mismatch would make a transfer touch
// neighbouring members.
const DravikFieldDefinition kEveryKindFields[] = {
    {"i32", "System.Int32", offsetof(EveryKindScript, i32)},
    {"flag", "System.Boolean", offsetof(EveryKindScript, flag)},
    {"f32", "System.Single", offsetof(EveryKindScript, f32)},
    {"text", "System.String", offsetof(EveryKindScript, text)},
    {"u8", "System.Byte", offsetof(EveryKindScript, u8)},
    {"i16", "System.Int16", offsetof(EveryKindScript, i16)},
    {"i64", "System.Int64", offsetof(EveryKindScript, i64)},
    {"ch", "System.Char", offsetof(EveryKindScript, ch)},
    {"i8", "System.SByte", offsetof(EveryKindScript, i8)},
    {"u16", "System.UInt16", offsetof(EveryKindScript, u16)},
    {"u32", "System.UInt32", offsetof(EveryKindScript, u32)},
    {"u64", "System.UInt64", offsetof(EveryKindScript, u64)},
    {"f64", "System.Double", offsetof(EveryKindScript, f64)},
    {"enumValue", "SerializationTests.Mode", offsetof(EveryKindScript, enumValue)},
    {"ints", "System.Int32[]", offsetof(EveryKindScript, ints)},
    {"bytes", "System.Collections.Generic.List`1<System.Byte>", offsetof(EveryKindScript, bytes)},
    {"strings", "System.String[]", offsetof(EveryKindScript, strings)},
    {"reference", "VorlaEngine.Object", offsetof(EveryKindScript, reference)},
    {"references", "VorlaEngine.Object[]", offsetof(EveryKindScript, references)},
    {"nested", "SerializationTests.Nested", offsetof(EveryKindScript, nested)},
    {"nestedArray", "SerializationTests.Nested[]", offsetof(EveryKindScript, nestedArray)},
    {"nestedList", "System.Collections.Generic.List`1<SerializationTests.Nested>", offsetof(EveryKindScript, nestedList)},
};

// The values leave a gap, so 7 is a defined member although it isn't the second number in
// sequence. An enum stored by position instead of by value would not give 7.
const DravikFieldDefinition kModeFields[] = {
    VORLA_ENUM_MEMBER("SerializationTests.Mode", "Off", 0),
    VORLA_ENUM_MEMBER("SerializationTests.Mode", "On", 7),
};

// Reuses NestedScript's layout but declares only value and has no callbacks, so a nested Plain
// contributes exactly one field command.
const DravikFieldDefinition kPlainFields[] = {
    {"value", "System.Single", offsetof(NestedScript, value)},
};

const DravikFieldDefinition kScalarsFields[] = {
    {"i", "System.Int32", offsetof(ScalarsScript, i)},
    {"u", "System.UInt16", offsetof(ScalarsScript, u)},
    {"s", "System.String", offsetof(ScalarsScript, s)},
};
// ArrayHolderScript is shared by NestedArrayHolder, EmptyArrayHolder and Cycle. They differ only
// in the managed type declared for its one slot, items.
const DravikFieldDefinition kNestedArrayHolderFields[] = {
    {"items", "SerializationTests.Nested[]", offsetof(ArrayHolderScript, items)},
};
// The element class has no fields at all, so its elements have nothing to store and only the array
// itself remains.
const DravikFieldDefinition kEmptyArrayHolderFields[] = {
    {"items", "SerializationTests.Empty[]", offsetof(ArrayHolderScript, items)},
};
// The name is 130 characters long, just over 128. It is a macro because literals only join with
// neighbouring literals, which the rows below use to add the namespace prefix and "[]".
#define VORLA_LONG_NAME "ComponentWithANameLongerThanAnyFixedBufferOfTypeNamesCouldHoldBecauseStoredFormsMustNeverBeCutShortAtOneHundredAndTwentyEightBytes"
const DravikFieldDefinition kLongHolderFields[] = {
    {"single", "SerializationTests." VORLA_LONG_NAME, offsetof(LongReferenceHolderScript, single)},
    {"many", "SerializationTests." VORLA_LONG_NAME "[]", offsetof(LongReferenceHolderScript, many)},
};

// Fields the rules leave out, beside one that is kept.
struct ExclusionsScript
{
    // The engine base class's part comes first, so the offsets of the script's own fields start
    // after it.
    VorlaEngineScripts::MonoBehaviourScript base;
    int32_t kept;
    int32_t initOnly;
    int32_t notSerialized;
    DravikObject* callback;
    DravikObject* self;
    DravikObject* dictionary;
    int32_t dotted;
    int64_t big;
    int32_t privateField;
};
// Only kept is an ordinary public instance field. Others each add one trait: static, read-only,
// marked as not serialized, a delegate type, a dictionary, a name with angle brackets and a dot, a
// 64-bit enum, or private without the attribute. shared has offset 0 because it lives in the
// class's static storage, whose size of one int32_t is given in the class row.
const DravikFieldDefinition kExclusionsFields[] = {
    {"kept", "System.Int32", offsetof(ExclusionsScript, kept)},
    {"shared", "System.Int32", 0, kDravikFieldPublic | kDravikFieldStatic},
    {"initOnly", "System.Int32", offsetof(ExclusionsScript, initOnly), kDravikFieldPublic | kDravikFieldInitOnly},
    {"notSerialized", "System.Int32", offsetof(ExclusionsScript, notSerialized), kDravikFieldPublic | kDravikFieldNotSerialized},
    {"callback", "System.Action", offsetof(ExclusionsScript, callback)},
    {"self", "SerializationTests.SelfHolder", offsetof(ExclusionsScript, self)},
    {"dictionary", "System.Collections.Generic.Dictionary`2<System.Int32,System.Int32>", offsetof(ExclusionsScript, dictionary)},
    {"<dotted>k.BackingField", "System.Int32", offsetof(ExclusionsScript, dotted)},
    {"big", "SerializationTests.Mode64", offsetof(ExclusionsScript, big)},
    {"privateField", "System.Int32", offsetof(ExclusionsScript, privateField), kDravikFieldPrivate},
};
// [Serializable] class SelfHolder { public SelfHolder next; public int value; }
struct SelfHolderScript
{
    // Classes without an engine base begin directly with the object header, so their first field
    // follows it.
    DravikObject header;
    DravikObject* next;
    int32_t value;
};
const DravikFieldDefinition kSelfHolderFields[] = {
    {"next", "SerializationTests.SelfHolder", offsetof(SelfHolderScript, next)},
    {"value", "System.Int32", offsetof(SelfHolderScript, value)},
};
// The value is 1099511627776, which cannot be held in 32 bits, so truncating it would yield 0.
const DravikFieldDefinition kMode64Fields[] = {
    VORLA_ENUM_MEMBER("SerializationTests.Mode64", "Far", int64_t(1) << 40),
};
// Two classes that hold each other: an endless composition the depth limit stops.
struct LinkScript
{
    DravikObject header;
    DravikObject* other;
};
// LinkA and LinkB use the same struct, and each names the other as the type of its single
// reference. Neither contains itself directly, so comparing a field's type with its own declaring
// class would not reveal the loop.
const DravikFieldDefinition kLinkAFields[] = {{"b", "SerializationTests.LinkB", offsetof(LinkScript, other)}};
const DravikFieldDefinition kLinkBFields[] = {{"a", "SerializationTests.LinkA", offsetof(LinkScript, other)}};
// Gives the loop an entry point in a script class: start holds a LinkA, which holds a LinkB, which
// holds a LinkA again.
const DravikFieldDefinition kCycleFields[] = {{"start", "SerializationTests.LinkA", offsetof(ArrayHolderScript, items)}};

// The order matters here. The fields before m take 12 + 16 + 16 + 4 + 4 + 4 + 24 + 16 = 96 bytes,
// and a test looks for the matrix at byte 96. A new row ahead of m, or a swap with one after it,
// moves the matrix.
const DravikFieldDefinition kValueKindsFields[] = {
    {"v3", "VorlaEngine.Vector3", offsetof(ValueKindsScript, v3)},
    {"q", "VorlaEngine.Quaternion", offsetof(ValueKindsScript, q)},
    {"color", "VorlaEngine.Color", offsetof(ValueKindsScript, color)},
    {"c32", "VorlaEngine.Color32", offsetof(ValueKindsScript, c32)},
    {"mask", "VorlaEngine.LayerMask", offsetof(ValueKindsScript, mask)},
    {"property", "VorlaEngine.PropertyName", offsetof(ValueKindsScript, property)},
    {"bounds", "VorlaEngine.Bounds", offsetof(ValueKindsScript, bounds)},
    {"rect", "VorlaEngine.Rect", offsetof(ValueKindsScript, rect)},
    {"m", "VorlaEngine.Matrix4x4", offsetof(ValueKindsScript, m)},
    {"offset", "VorlaEngine.RectOffset", offsetof(ValueKindsScript, offset)},
    {"points", "VorlaEngine.Vector3[]", offsetof(ValueKindsScript, points)},
};

// The one-byte flag is followed by two four-byte fields whose offsets are not multiples of four,
// which the round-trip test asserts when it is compiled.
const DravikFieldDefinition kPackedFields[] = {
    {"flag", "System.Boolean", offsetof(PackedScript, flag)},
    {"tint", "VorlaEngine.Color32", offsetof(PackedScript, tint)},
    {"count", "System.UInt32", offsetof(PackedScript, count)},
};

// Fills in a new attribute object by storing a managed string 16 bytes into it, so the attribute
// class must keep its name reference at that offset. Making the name a template argument gives
// each former name its own plain function, which a constant table can point to without extra data.
template<const char* Name>
void FormerName(DravikObject* attribute)
{
    *reinterpret_cast<DravikString**>(reinterpret_cast<char*>(attribute) + 16) = dravik_string_new(Name);
}
// Named arrays are needed because a string literal cannot be passed as a template argument.
constexpr char kFormerWidth[] = "m_Width";
constexpr char kFormerSpeed[] = "m_Speed";
constexpr char kFormerTitle1[] = "oldTitle";
constexpr char kFormerTitle2[] = "m_Title";
constexpr const char* kFormer = "VorlaEngine.Serialization.FormerlySerializedAsAttribute";
const DravikAttributeDefinition kWidthNames[] = {{kFormer, &FormerName<kFormerWidth>}};
const DravikAttributeDefinition kSpeedNames[] = {{kFormer, &FormerName<kFormerSpeed>}};
// A field renamed twice carries one attribute for each former name, so data stored under either
// oldTitle or m_Title can be matched to title.
const DravikAttributeDefinition kTitleNames[] = {{kFormer, &FormerName<kFormerTitle1>}, {kFormer, &FormerName<kFormerTitle2>}};
const DravikFieldDefinition kRenamedPartFields[] = {
    {"width", "System.Single", offsetof(RenamedPartScript, width), kDravikFieldPublic, kWidthNames},
};
// speed belongs to the base class, but its offset is taken from RenamedScript, which lays out base
// and derived fields together. The two agree because RenamedBase is given a size that ends where
// title begins.
const DravikFieldDefinition kRenamedBaseFields[] = {
    {"speed", "System.Single", offsetof(RenamedScript, speed), kDravikFieldPublic, kSpeedNames},
};
// Lists only the fields that Renamed adds; speed comes through its base class. part and parts use
// the same element class, so its renamed width is met both directly and inside an array.
const DravikFieldDefinition kRenamedFields[] = {
    {"title", "System.String", offsetof(RenamedScript, title), kDravikFieldPublic, kTitleNames},
    {"part", "SerializationTests.RenamedPart", offsetof(RenamedScript, part)},
    {"parts", "SerializationTests.RenamedPart[]", offsetof(RenamedScript, parts)},
    {"kept", "System.Int32", offsetof(RenamedScript, kept)},
};

// A row gives namespace, name, base class, flags, instance size and fields, then methods,
// interfaces and other details where needed. Types are named by strings, so a row may mention a
// class that comes later, as LinkA does with LinkB. The size must cover every field offset in the
// row. Enums have size 0 and end with the name of their underlying type.
const DravikClassDefinition kClasses[] = {
    {"SerializationTests", "ValueKinds", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(ValueKindsScript), kValueKindsFields},
    {"SerializationTests", "Packed", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(PackedScript), kPackedFields},
    {"SerializationTests", "Empty", nullptr, kSerializable, sizeof(DravikObject)},
    {"SerializationTests", "SelfHolder", nullptr, kSerializable, sizeof(SelfHolderScript), kSelfHolderFields},
    {"SerializationTests", "Mode64", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kMode64Fields, {}, {}, {}, nullptr, 0,
     "System.Int64"},
    {"SerializationTests", "LinkA", nullptr, kSerializable, sizeof(LinkScript), kLinkAFields},
    {"SerializationTests", "LinkB", nullptr, kSerializable, sizeof(LinkScript), kLinkBFields},
    {"SerializationTests", "Cycle", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(ArrayHolderScript), kCycleFields},
    {"SerializationTests", "Scalars", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(ScalarsScript), kScalarsFields},
    {"SerializationTests", "Exclusions", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(ExclusionsScript), kExclusionsFields, {}, {}, {},
     nullptr, sizeof(int32_t)},
    {"SerializationTests", VORLA_LONG_NAME, "VorlaEngine.MonoBehaviour", kSerializable, sizeof(VorlaEngineScripts::MonoBehaviourScript)},
    {"SerializationTests", "LongReferenceHolder", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(LongReferenceHolderScript),
     kLongHolderFields},
    {"SerializationTests", "Plain", nullptr, kSerializable, sizeof(NestedScript), kPlainFields},
    {"SerializationTests", "Nested", nullptr, kSerializable, sizeof(NestedScript), kNestedFields, kNestedMethods, {}, kReceiver},
    {"SerializationTests", "Mode", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kModeFields, {}, {}, {}, nullptr,
     0, "System.Int32"},
    {"SerializationTests", "Example", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(ExampleScript), kExampleFields, kExampleMethods, {},
     kReceiver},
    {"SerializationTests", "EveryKind", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(EveryKindScript), kEveryKindFields},
    {"SerializationTests", "NestedArrayHolder", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(ArrayHolderScript), kNestedArrayHolderFields},
    {"SerializationTests", "EmptyArrayHolder", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(ArrayHolderScript), kEmptyArrayHolderFields},
    {"SerializationTests", "RenamedPart", nullptr, kSerializable, sizeof(RenamedPartScript), kRenamedPartFields},
    {"SerializationTests", "RenamedBase", "VorlaEngine.MonoBehaviour", kSerializable, offsetof(RenamedScript, title), kRenamedBaseFields},
    {"SerializationTests", "Renamed", "SerializationTests.RenamedBase", kSerializable, sizeof(RenamedScript), kRenamedFields},
};
} // namespace

// Makes the long name available to tests, which cannot see the macro defined in this source file.
const char* const kLongComponentName = VORLA_LONG_NAME;

// Looks up a test class by its name without the namespace, for example Class("Packed"). The first
// call registers the whole table; later calls only search, because the static is initialised once.
// Tests can therefore call it in any order with no setup of their own.
ScriptingClassPtr Class(const char* name)
{
    static const bool registered = [] {
        ScriptingTests::TestImage();
        return dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
    }();
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("ScriptingTests.dll"), "SerializationTests", name);
}

// Returns a reference to the log itself, so a test can clear it as well as read it.
std::vector<std::string>& Callbacks()
{
    return gCallbacks;
}
} // namespace SerializationTests
