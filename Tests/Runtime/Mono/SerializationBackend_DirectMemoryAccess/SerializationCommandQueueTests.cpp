#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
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

#include <cstring>

using namespace SerializationTests;

namespace
{
class ScriptFieldQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        static const bool registered = [] {
            AddCommonTransferFunctionsToScriptingTraitsCache();
            return true;
        }();
        (void)registered;
        Callbacks().clear();
    }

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
    static const char* GetTypeString() { return "EveryKind"; }
    template<class T>
    void Transfer(T& transfer)
    {
        TransferScriptingObject(transfer, object, scripting_object_get_class(object), nullptr);
    }
};

// Names a command by what it does, for comparing whole queues.
std::string Describe(const SerializationCommand& command, const TransferFunctionScriptingTraits& traits)
{
    const StaticTransferFieldInfo& info = command.arguments.staticInfo;
    if (command.function == traits.invokeMethodFunction)
        return std::string("invoke ") + scripting_method_get_name(info.callbackMethod) + (command.arguments.skipWhenReading ? " r" : "") +
               (command.arguments.skipWhenWriting ? " w" : "");
    if (command.function == traits.managedObjectGroup.singleValueFunction)
        return std::string("nested ") + info.fieldName + " " + std::to_string(info.nestedCommandCount);
    if (command.function == traits.linearCollectionFunction)
    {
        for (const auto& group : traits.commandGroups)
            if (group.arrayFunction == info.elementFunction && group.klass == info.klass)
                return std::string("list ") + info.fieldName + " of " + scripting_class_get_name(group.klass);
        return std::string("list ") + info.fieldName;
    }
    for (const auto& group : traits.commandGroups)
        if (group.singleValueFunction == command.function && group.klass == info.fieldClass)
            return std::string(scripting_class_get_name(group.klass)) + " " + info.fieldName;
    return std::string("? ") + (info.fieldName ? info.fieldName : "");
}

std::vector<std::string> DescribeAll(const SerializationCommandQueue& queue, uint8_t transferType)
{
    const TransferFunctionScriptingTraits& traits = *GetScriptingTraitsForTransferType(transferType);
    std::vector<std::string> out;
    for (const SerializationCommand& command : queue)
        out.push_back(Describe(command, traits));
    return out;
}
} // namespace

TEST_F(ScriptFieldQueueTest, ExampleClassProducesItsCommandsAndOnlyCallbacksWhenReferencesOnly)
{
    const SerializationCommandQueue queue = Build("Example", {kTransferTypeStreamedBinaryRead, 0});
    EXPECT_EQ(DescribeAll(queue, kTransferTypeStreamedBinaryRead),
              (std::vector<std::string>{"invoke OnBeforeSerialize r", "Int32 number", "String text", "nested nested 1", "Single value",
                                        "list values of Single", "invoke OnAfterDeserialize w"}));
    const SerializationCommandQueue references = Build("Example", {kTransferTypeRemapPPtr, 1});
    EXPECT_EQ(DescribeAll(references, kTransferTypeRemapPPtr),
              (std::vector<std::string>{"invoke OnBeforeSerialize r", "invoke OnAfterDeserialize w"}));
}

TEST_F(ScriptFieldQueueTest, StreamedWriteThenReadRestoresFieldsWithTheStoredFormsExceptions)
{
    auto* source = reinterpret_cast<EveryKindScript*>(scripting_object_new(Class("EveryKind")));
    source->i32 = -7;
    source->flag = 1;
    source->f32 = 2.5f;
    source->text = dravik_string_new(std::string("ab\0cd", 5).c_str());
    source->u8 = 200;
    source->i16 = -300;
    source->i64 = -(int64_t(1) << 40);
    source->ch = 0x263A;
    source->i8 = -5;
    source->u16 = 65000;
    source->u32 = 4000000000u;
    source->u64 = ~uint64_t(0) - 1;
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
    ASSERT_NE(copy->ints, nullptr);
    EXPECT_EQ(copy->ints->length, 0u);
    ASSERT_NE(copy->bytes, nullptr);
    EXPECT_EQ(copy->bytes->size, 0);
    ASSERT_NE(copy->nested, nullptr);
}
