#include "Tests/Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationTestClasses.h"

#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

namespace SerializationTests
{
namespace
{
std::vector<std::string> gCallbacks;

constexpr uint32_t kMember = kDravikMethodPublic | kDravikMethodHideBySig | kDravikMethodVirtual | kDravikMethodFinal | kDravikMethodNewSlot;
constexpr uint32_t kSerializable = kDravikClassPublic | kDravikClassSerializable;
const DravikAttributeDefinition kSerializeField[] = {{"VorlaEngine.SerializeField"}};
const char* const kReceiver[] = {"VorlaEngine.ISerializationCallbackReceiver"};

void ExampleBefore(ExampleScript*) { gCallbacks.push_back("Before"); }
void ExampleAfter(ExampleScript*) { gCallbacks.push_back("After"); }
void NestedAfter(NestedScript* self)
{
    ++self->afterCount;
    gCallbacks.push_back("NestedAfter");
}
void NestedBefore(NestedScript*) {}

const DravikFieldDefinition kNestedFields[] = {
    {"value", "System.Single", offsetof(NestedScript, value)},
    {"afterCount", "System.Int32", offsetof(NestedScript, afterCount), kDravikFieldPublic | kDravikFieldNotSerialized},
};
const DravikMethodDefinition kNestedMethods[] = {
    {"OnBeforeSerialize", "System.Void", "", kMember, DravikInstanceThunkFor<&NestedBefore>},
    {"OnAfterDeserialize", "System.Void", "", kMember, DravikInstanceThunkFor<&NestedAfter>},
};

const DravikFieldDefinition kExampleFields[] = {
    {"number", "System.Int32", offsetof(ExampleScript, number)},
    {"text", "System.String", offsetof(ExampleScript, text), kDravikFieldPrivate, kSerializeField},
    {"nested", "SerializationTests.Plain", offsetof(ExampleScript, nested)},
    {"hidden", "System.Boolean", offsetof(ExampleScript, hidden), kDravikFieldPrivate},
    {"values", "System.Collections.Generic.List`1<System.Single>", offsetof(ExampleScript, values)},
};
const DravikMethodDefinition kExampleMethods[] = {
    {"OnBeforeSerialize", "System.Void", "", kMember, DravikInstanceThunkFor<&ExampleBefore>},
    {"OnAfterDeserialize", "System.Void", "", kMember, DravikInstanceThunkFor<&ExampleAfter>},
};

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

const DravikFieldDefinition kModeFields[] = {
    VORLA_ENUM_MEMBER("SerializationTests.Mode", "Off", 0),
    VORLA_ENUM_MEMBER("SerializationTests.Mode", "On", 7),
};

const DravikFieldDefinition kPlainFields[] = {
    {"value", "System.Single", offsetof(NestedScript, value)},
};

const DravikClassDefinition kClasses[] = {
    {"SerializationTests", "Plain", nullptr, kSerializable, sizeof(NestedScript), kPlainFields},
    {"SerializationTests", "Nested", nullptr, kSerializable, sizeof(NestedScript), kNestedFields, kNestedMethods, {}, kReceiver},
    {"SerializationTests", "Mode", "System.Enum", kDravikClassPublic | kDravikClassSealed, 0, kModeFields, {}, {}, {}, nullptr,
     0, "System.Int32"},
    {"SerializationTests", "Example", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(ExampleScript), kExampleFields, kExampleMethods, {},
     kReceiver},
    {"SerializationTests", "EveryKind", "VorlaEngine.MonoBehaviour", kSerializable, sizeof(EveryKindScript), kEveryKindFields},
};
} // namespace

ScriptingClassPtr Class(const char* name)
{
    static const bool registered = [] {
        ScriptingTests::TestImage();
        return dravik_image_add_classes(dravik_image_register("ScriptingTests.dll"), kClasses);
    }();
    (void)registered;
    return dravik_class_from_name(dravik_image_loaded("ScriptingTests.dll"), "SerializationTests", name);
}

std::vector<std::string>& Callbacks()
{
    return gCallbacks;
}
} // namespace SerializationTests
