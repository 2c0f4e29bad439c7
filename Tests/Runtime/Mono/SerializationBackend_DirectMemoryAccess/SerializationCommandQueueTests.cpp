/*
 * Builds command queues from managed test classes and checks both the queues themselves and what
 * running them does to real objects. Class() supplies a class by name, Build() turns it into a
 * queue, and DescribeAll() turns that queue into strings that can be compared in one expectation.
 * The round-trip tests take another path: Fields wraps a managed object so that WriteValue,
 * ReadValue, SafeReadValue and the type tree generator can run it through TransferScriptingObject.
 * Everything rests on the process-wide traits tables, which must be registered before a queue is
 * built or described.
 */
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ScriptFieldCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandQueue.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandRunner.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationTestClasses.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <utility>

using namespace SerializationTests;

namespace
{
// Shared setup for the queue tests. Registration happens once for the process, while the callback
// log is emptied before each test.
class ScriptFieldQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A function-local static runs its initialiser once, so the first SetUp registers the
        // transfer functions and later ones reuse the tables.
        // RegisteringTheKindsAgainFreesTheTablesItReplaces depends on this: its own calls are
        // replacements, not a first registration.
        static const bool registered = [] {
            AddCommonTransferFunctionsToScriptingTraitsCache();
            return true;
        }();
        (void)registered;
        // The log is one vector for the whole process, so entries left by an earlier test would
        // otherwise show up in this one.
        Callbacks().clear();
    }

    // Returns the commands by value, because the builder is a local that ends with this call. The
    // signature pairs a transfer type with a second value, 0 for the full queue and 1 for the
    // references-only one. Describe the result with the same transfer type, since the function
    // pointers are compared with that type's table.
    static SerializationCommandQueue Build(const char* className, TransferRequestSignature signature)
    {
        SerializationCommandQueueBuilder builder;
        BuildSerializationCommandQueueForCall(Class(className), signature, builder);
        return builder.commands;
    }
};

// A script object's fields as a value the transfer helpers run.
struct Fields
{
    ScriptingObjectPtr object;
    // The root keeps this name even when the object is a Packed or ValueKinds instance. The tests
    // look up nodes below the root, so they don't depend on it.
    static const char* GetTypeString() { return "EveryKind"; }
    // Takes the class from the object itself, so one wrapper serves every test class. The object
    // must not be null, as its class is read first.
    template<class T>
    void Transfer(T& transfer)
    {
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
    }
};

// Names a command by what it does, for comparing whole queues.
std::string Describe(const SerializationCommand& command, const TransferFunctionScriptingTraits& traits)
{
    // The tests below go from special to general: callbacks, nested objects and lists have
    // functions of their own, and what remains is searched for among the command groups.
    const StaticTransferFieldInfo& info = command.arguments.staticInfo;
    // The suffixes record the direction in which a callback is skipped. OnBeforeSerialize has
    // skipWhenReading set and gives "invoke OnBeforeSerialize r"; OnAfterDeserialize has
    // skipWhenWriting set and ends in " w".
    if (command.function == traits.invokeMethodFunction)
        return std::string("invoke ") + scripting_method_get_name(info.callbackMethod) + (command.arguments.skipWhenReading ? " r" : "") +
               (command.arguments.skipWhenWriting ? " w" : "");
    // The number is the count of commands for the nested object's own fields. Example's field
    // called nested is a Plain with one float, hence "nested nested 1".
    if (command.function == traits.managedObjectGroup.singleValueFunction)
        return std::string("nested ") + info.fieldName + " " + std::to_string(info.nestedCommandCount);
    if (command.function == traits.linearCollectionFunction)
    {
        // Both the element function and the class must match, so two kinds that share a function
        // are still told apart. With no match the element type is left out, and an expectation
        // that names one fails visibly.
        for (const auto& group : traits.commandGroups)
            if (group.arrayFunction == info.elementFunction && group.klass == info.klass)
                return std::string("list ") + info.fieldName + " of " + scripting_class_get_name(group.klass);
        return std::string("list ") + info.fieldName;
    }
    for (const auto& group : traits.commandGroups)
        if (group.singleValueFunction == command.function && group.klass == info.fieldClass)
            return std::string(scripting_class_get_name(group.klass)) + " " + info.fieldName;
    // An unrecognised command still gets a text, so it appears in the failed comparison. The null
    // check matters because a std::string cannot be joined with a null pointer.
    return std::string("? ") + (info.fieldName ? info.fieldName : "");
}

std::vector<std::string> DescribeAll(const SerializationCommandQueue& queue, uint8_t transferType)
{
    // The table is dereferenced straight away, so the transfer type must already be registered.
    const TransferFunctionScriptingTraits& traits = *GetScriptingTraitsForTransferType(transferType);
    std::vector<std::string> out;
    for (const SerializationCommand& command : queue)
        out.push_back(Describe(command, traits));
    return out;
}
} // namespace

TEST_F(ScriptFieldQueueTest, ExampleClassProducesItsCommandsAndOnlyCallbacksWhenReferencesOnly)
{
    // The private field hidden yields no command, while text is private too but carries the
    // SerializeField attribute. The kept fields stand in declaration order between the two
    // callbacks.
    const SerializationCommandQueue queue = Build("Example", {kTransferTypeStreamedBinaryRead, 0});
    EXPECT_EQ(DescribeAll(queue, kTransferTypeStreamedBinaryRead),
              (std::vector<std::string>{"invoke OnBeforeSerialize r", "Int32 number", "String text", "nested nested 1", "Single value",
                                        "list values of Vector3", "invoke OnAfterDeserialize w"}));
    // No field of Example holds an engine object, so a references-only queue has no field to
    // visit. The callbacks stay, with the same skip flags.
    const SerializationCommandQueue references = Build("Example", {kTransferTypeRemapPPtr, 1});
    EXPECT_EQ(DescribeAll(references, kTransferTypeRemapPPtr),
              (std::vector<std::string>{"invoke OnBeforeSerialize r", "invoke OnAfterDeserialize w"}));
}

// A new script domain registers every kind again: the tables it replaces are
// freed, and queues built on the new ones are the same.
TEST_F(ScriptFieldQueueTest, RegisteringTheKindsAgainFreesTheTablesItReplaces)
{
    // This queue is kept across the new registrations and only described at the end, against the
    // new tables. Its commands must therefore still match the functions and classes found there.
    const SerializationCommandQueue before = Build("Example", {kTransferTypeStreamedBinaryRead, 0});
    BaseAllocator* const tables = GetMemoryManager().GetAllocator(kMemScriptManager);
    BaseAllocator* const groups = GetMemoryManager().GetAllocator(kMemDynamicArray);
    // The runtime's own threads allocate from these labels too; a leak shows
    // in every attempt, their noise in few.
    bool unchanged = false;
    for (int attempt = 0; attempt < 5 && !unchanged; ++attempt)
    {
        // The baseline is taken anew for each attempt, so noise in one attempt doesn't spoil the
        // next.
        const size_t tablesBefore = tables->GetAllocatedMemorySize();
        const size_t groupsBefore = groups->GetAllocatedMemorySize();
        // Each round replaces the tables of the round before, so memory kept by a single
        // registration would be counted three times here.
        for (int round = 0; round < 3; ++round)
            AddCommonTransferFunctionsToScriptingTraitsCache();
        unchanged = tables->GetAllocatedMemorySize() == tablesBefore &&
                    groups->GetAllocatedMemorySize() == groupsBefore;
    }
    EXPECT_TRUE(unchanged);
    EXPECT_NE(GetScriptingTraitsForTransferType(kTransferTypeStreamedBinaryRead), nullptr);
    const SerializationCommandQueue after = Build("Example", {kTransferTypeStreamedBinaryRead, 0});
    EXPECT_EQ(DescribeAll(after, kTransferTypeStreamedBinaryRead), DescribeAll(before, kTransferTypeStreamedBinaryRead));
}

TEST_F(ScriptFieldQueueTest, StreamedWriteThenReadRestoresFieldsWithTheStoredFormsExceptions)
{
    auto* source = reinterpret_cast<EveryKindScript*>(scripting_object_new(Class("EveryKind")));
    source->i32 = -7;
    source->flag = 1;
    source->f32 = 2.5f;
    // c_str() passes on a pointer without the length 5, so the text ends at the embedded zero and
    // the copy is expected to hold "ab".
    source->text = dravik_string_new(std::string("ab\0cd", 5).c_str());
    // The integers are chosen so that a wrong width or sign changes them: 200 doesn't fit a signed
    // byte, -300 needs two bytes, -(1 << 40) needs more than four, 65000 exceeds 32767 and
    // 4000000000 exceeds 2147483647.
    source->u8 = 200;
    source->i16 = -300;
    source->i64 = -(int64_t(1) << 40);
    source->ch = 0x263A;
    source->i8 = -5;
    source->u16 = 65000;
    source->u32 = 4000000000u;
    source->u64 = ~uint64_t(0) - 1;
    // One third differs between float and double precision, so a detour through a float would fail
    // the exact comparison below.
    source->f64 = 1.0 / 3.0;
    source->enumValue = 7;

    Fields write{reinterpret_cast<ScriptingObjectPtr>(source)};
    const std::vector<uint8_t> bytes = WriteValue(write);
    // Null arrays and Lists stay null in the written object; the null nested object was created.
    EXPECT_EQ(source->ints, nullptr);
    EXPECT_EQ(source->bytes, nullptr);
    ASSERT_NE(source->nested, nullptr);

    auto* copy = reinterpret_cast<EveryKindScript*>(scripting_object_new(Class("EveryKind")));
    Fields read{reinterpret_cast<ScriptingObjectPtr>(copy)};
    // Comparing the result with the full size shows that reading consumes exactly what writing
    // produced. A field skipped on one side only would break this even if its value were zero.
    EXPECT_EQ(ReadValue(read, bytes), bytes.size());
    EXPECT_EQ(copy->i32, -7);
    EXPECT_EQ(copy->flag, 1);
    EXPECT_EQ(copy->f32, 2.5f);
    EXPECT_EQ(ScriptingTests::Utf8(reinterpret_cast<ScriptingObjectPtr>(copy->text)), "ab");
    EXPECT_EQ(copy->u8, 200);
    EXPECT_EQ(copy->i16, -300);
    EXPECT_EQ(copy->i64, -(int64_t(1) << 40));
    EXPECT_EQ(copy->ch, 0x263A);
    EXPECT_EQ(copy->i8, -5);
    EXPECT_EQ(copy->u16, 65000);
    EXPECT_EQ(copy->u32, 4000000000u);
    EXPECT_EQ(copy->u64, ~uint64_t(0) - 1);
    EXPECT_EQ(copy->f64, 1.0 / 3.0);
    EXPECT_EQ(copy->enumValue, 7);
    // The source array was null, yet the copy gets an array of length 0: null doesn't survive the
    // round trip. The List below behaves the same way.
    ASSERT_NE(copy->ints, nullptr);
    EXPECT_EQ(copy->ints->length, 0u);
    ASSERT_NE(copy->bytes, nullptr);
    EXPECT_EQ(copy->bytes->size, 0);
    ASSERT_NE(copy->nested, nullptr);
}

// Fields that a layout leaves unaligned for their 32-bit values are stored,
// read back (streamed and safely) and described at their own offsets.
TEST_F(ScriptFieldQueueTest, UnalignedFieldsRoundTripAndKeepTheirOffsetsInTheTypeTree)
{
    // Guards the point of the test. If the layout changed so that either field fell on a multiple
    // of four, the checks below would still pass but prove nothing about unaligned access.
    static_assert(offsetof(PackedScript, tint) % 4 != 0 && offsetof(PackedScript, count) % 4 != 0, "unaligned fields");
    auto* source = reinterpret_cast<PackedScript*>(scripting_object_new(Class("Packed")));
    source->flag = 1;
    const uint8_t tint[4] = {1, 2, 3, 4};
    // The fields are byte arrays at unaligned addresses, so values go in and out through memcpy
    // and memcmp and never through a uint32_t pointer.
    std::memcpy(source->tint, tint, 4);
    const uint32_t count = 0xA1B2C3D4u;
    std::memcpy(source->count, &count, 4);
    Fields write{reinterpret_cast<ScriptingObjectPtr>(source)};
    const std::vector<uint8_t> bytes = WriteValue(write);
    // The flag and its align, the colour in stream order, the count little-endian.
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 1, 2, 3, 4, 0xD4, 0xC3, 0xB2, 0xA1};
    EXPECT_EQ(bytes, expected);

    auto* copy = reinterpret_cast<PackedScript*>(scripting_object_new(Class("Packed")));
    Fields read{reinterpret_cast<ScriptingObjectPtr>(copy)};
    EXPECT_EQ(ReadValue(read, bytes), bytes.size());
    EXPECT_EQ(copy->flag, 1);
    EXPECT_EQ(std::memcmp(copy->tint, tint, 4), 0);
    EXPECT_EQ(std::memcmp(copy->count, &count, 4), 0);

    TypeTree tree;
    GenerateTypeTreeTransfer generate(tree, 0, nullptr, 0);
    // The generator must know the object's address and size before the transfer, so that it can
    // express field addresses as offsets into the object.
    generate.SetScriptingObject(copy, sizeof(PackedScript));
    generate.TransferWithTypeString(read, "Base", Fields::GetTypeString(), 0);
    // tint and its child rgba share one offset, because the child is the first and only value
    // inside the colour.
    const std::pair<const char*, size_t> offsets[] = {
        {"tint", offsetof(PackedScript, tint)}, {"tint/rgba", offsetof(PackedScript, tint)}, {"count", offsetof(PackedScript, count)}};
    for (const auto& [path, offset] : offsets)
    {
        TypeTreeIterator it = FindNode(tree, path);
        ASSERT_FALSE(it.IsNull()) << path;
        // The expected value is the field's offset with the top bit set: an offset of 17, for
        // instance, would appear as 0x80000011.
        EXPECT_EQ(uint32_t(it.ByteOffset()), uint32_t(offset) | 0x80000000u) << path;
    }

    auto* safe = reinterpret_cast<PackedScript*>(scripting_object_new(Class("Packed")));
    Fields safeRead{reinterpret_cast<ScriptingObjectPtr>(safe)};
    // The safe read is guided by the tree generated above, so the tree has to describe the same
    // layout as the bytes.
    EXPECT_EQ(SafeReadValue(safeRead, tree, bytes), bytes.size());
    EXPECT_EQ(std::memcmp(safe->tint, tint, 4), 0);
    EXPECT_EQ(std::memcmp(safe->count, &count, 4), 0);
}

TEST_F(ScriptFieldQueueTest, EngineValueClassesRoundTripAndStoreTheMatrixRowByRow)
{
    auto* source = reinterpret_cast<ValueKindsScript*>(scripting_object_new(Class("ValueKinds")));
    // Each element holds its own index in memory, so the stored floats show directly which element
    // was written where. Values 0, 4, 8, 12 at the start mean that the first stored row takes
    // every fourth element.
    for (int i = 0; i < 16; ++i)
        source->m[i] = float(i);
    source->v3[2] = 3.5f;
    source->c32[0] = 1;
    source->c32[3] = 4;
    source->mask = 0x55;
    source->property = -9;
    source->rect[3] = 8.0f;
    // Finds the wrapper class through the field's declared type, so the object created next is
    // sure to suit the field.
    ScriptingClassPtr rectOffset = scripting_class_from_type(scripting_field_get_type(scripting_class_get_field_from_name(Class("ValueKinds"), "offset")));
    ASSERT_NE(rectOffset, nullptr);
    source->offset = reinterpret_cast<DravikObject*>(NewObjectWithDefaultConstructor(rectOffset));
    // top is set on the native object behind the wrapper, so the wrapper needs its constructor to
    // have run before this line.
    NativeOfWrapper<RectOffset>(reinterpret_cast<ScriptingObjectPtr>(source->offset))->top = 6;
    Fields write{reinterpret_cast<ScriptingObjectPtr>(source)};
    const std::vector<uint8_t> bytes = WriteValue(write);
    // v3 12, q 16, color 16, c32 4, mask 4, property 4, bounds 24, rect 16: the matrix starts at 96, e00 e01 e02 ...
    float stored[4];
    // Copying four floats from byte 96 needs at least 112 bytes; stopping here avoids reading past
    // the end of the vector.
    ASSERT_GE(bytes.size(), 96u + sizeof(stored));
    std::memcpy(stored, bytes.data() + 96, sizeof(stored));
    EXPECT_EQ(stored[0], 0.0f);
    EXPECT_EQ(stored[1], 4.0f);
    EXPECT_EQ(stored[2], 8.0f);
    EXPECT_EQ(stored[3], 12.0f);

    auto* copy = reinterpret_cast<ValueKindsScript*>(scripting_object_new(Class("ValueKinds")));
    Fields read{reinterpret_cast<ScriptingObjectPtr>(copy)};
    EXPECT_EQ(ReadValue(read, bytes), bytes.size());
    EXPECT_EQ(std::memcmp(copy->m, source->m, sizeof(copy->m)), 0);
    EXPECT_EQ(copy->v3[2], 3.5f);
    EXPECT_EQ(copy->c32[0], 1);
    EXPECT_EQ(copy->c32[3], 4);
    EXPECT_EQ(copy->mask, 0x55);
    EXPECT_EQ(copy->property, -9);
    EXPECT_EQ(copy->rect[3], 8.0f);
    ASSERT_NE(copy->offset, nullptr);   // a null wrapper field receives a new wrapper
    EXPECT_EQ(NativeOfWrapper<RectOffset>(reinterpret_cast<ScriptingObjectPtr>(copy->offset))->top, 6);
    ASSERT_NE(copy->points, nullptr);
    EXPECT_EQ(copy->points->length, 0u);

    TypeTree tree;
    GenerateTree(read, tree);
    // One expected node. The flags are bits that must be set, not the complete value, so a row
    // with 0 places no demand on them.
    struct Case
    {
        const char* path;
        const char* type;
        int32_t size;
        uint32_t flags;
        int version;
    };
    // Sizes count the node with its children: bounds is 24, two vectors of 12. The property row is
    // typed as a string, yet its 4 bytes come from a single int child.
    const Case cases[] = {
        {"v3", "Vector3f", 12, 0x200000, 1},         {"v3/z", "float", 4, 0x200000, 1},
        {"q", "Quaternionf", 16, 0x200000, 1},       {"color/a", "float", 4, 0x1, 1},
        {"c32", "ColorRGBA", 4, 0, 2},               {"c32/rgba", "unsigned int", 4, 0x1, 1},
        {"mask", "BitField", 4, 0, 2},               {"mask/m_Bits", "unsigned int", 4, 0x400001, 1},
        {"property", "string", 4, 0x8000, 1},        {"property/id", "int", 4, 0x4000, 1},
        {"bounds", "AABB", 24, 0, 1},                {"bounds/m_Extent", "Vector3f", 12, 0x200000, 1},
        {"rect", "Rectf", 16, 0, 2},                 {"m", "Matrix4x4f", 64, 0, 1},
        {"m/e31", "float", 4, 0, 1},                 {"offset", "RectOffset", 16, 0, 1},
        {"offset/m_Bottom", "int", 4, 0, 1},         {"points/Array/data", "Vector3f", 12, 0x200000, 1},
    };
    for (const Case& c : cases)
    {
        TypeTreeIterator it = FindNode(tree, c.path);
        // A missing node ends the test here, since the checks below would use an iterator that
        // points at nothing.
        ASSERT_FALSE(it.IsNull()) << c.path;
        EXPECT_STREQ(it.Type(), c.type) << c.path;
        EXPECT_EQ(it.GetNode().m_ByteSize, c.size) << c.path;
        EXPECT_EQ(it.GetNode().m_MetaFlag & c.flags, c.flags) << c.path;
        EXPECT_EQ(it.GetNode().m_Version, c.version) << c.path;
    }
}
