// The controller's records: the memory that starts from the parameter
// defaults and the layers' weights, the input and the evaluation scratch.
#include "Runtime/jorvel/Controller.h"

#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Tests/Runtime/jorvel/ParameterTestSupport.h"

#include <gtest/gtest.h>

using namespace jorvel;
using namespace jorvel::animation;
using jorvel_test::CountingAllocator;
using jorvel_test::Parameters;

namespace
{
// Two layers of default weights 1 and 0.25 over one state machine slot, and
// the parameters float 10, bool 11, trigger 12, int 13.
class ControllerRecords : public ::testing::Test
{
protected:
    // The constant only points at fixture members and at the parameters' arrays. It owns none of
    // them, so the tests destroy just the records created from it.
    void SetUp() override
    {
        m_Layers[1].m_DefaultWeight = 0.25f;
        m_Layers[0].m_DefaultWeight = 1.0f;
        for (int i = 0; i < 2; ++i)
            m_LayerRefs[i].Set(&m_Layers[i]);
        m_Constant.m_LayerCount = 2;
        m_Constant.m_LayerArray.Set(m_LayerRefs);
        m_Constant.m_StateMachineCount = 1;
        // The slot itself is never set to a machine. The records are sized by the count of 1, not
        // by what the slot refers to.
        m_Constant.m_StateMachineArray.Set(&m_StateMachineRef);
        m_Constant.m_Values.Set(m_Parameters.constant);
        m_Constant.m_DefaultValues.Set(m_Parameters.values);
    }

    CountingAllocator m_Allocator;
    // IDs are not array positions. Values are stored per type, and triggers share the array of the
    // bools: 11 is bool slot 0 and 12 is bool slot 1.
    Parameters m_Parameters{{{10, kFloatType}, {11, kBoolType}, {12, kTriggerType}, {13, kInt32Type}}, m_Allocator};
    LayerConstant m_Layers[2];
    OffsetPtr<LayerConstant> m_LayerRefs[2];
    OffsetPtr<statemachine::StateMachineConstant> m_StateMachineRef;
    ControllerConstant m_Constant;
};
} // namespace

TEST_F(ControllerRecords, MemoryStartsFromTheDefaultsAndLayerWeights)
{
    // Defaults have to be written before the memory is created, because it copies them at that
    // moment.
    m_Parameters.SetFloat(10, 2.5f);
    m_Parameters.values->m_BoolValues[m_Parameters.Slot(11)] = 1;
    m_Parameters.values->m_IntValues[m_Parameters.Slot(13)] = 7;
    // Counted after the parameters were allocated, so the comparison at the end concerns the
    // memory record alone.
    const int before = m_Allocator.Live();

    ControllerMemory* memory = CreateControllerMemory(m_Constant, m_Allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_StateMachineCount, 1u);
    EXPECT_FALSE(memory->m_StateMachineMemory.IsNull());
    ASSERT_EQ(memory->m_LayerCount, 2u);
    EXPECT_EQ(memory->m_LayerWeights[0], 1.0f);
    EXPECT_EQ(memory->m_LayerWeights[1], 0.25f);
    const ValueArray& values = *memory->m_Values;
    ASSERT_EQ(values.m_FloatCount, 1u);
    EXPECT_EQ(values.m_FloatValues[0], 2.5f);
    // Bool 11 and trigger 12 together make two entries. Only 11 was set to 1, so the trigger reads
    // 0.
    ASSERT_EQ(values.m_BoolCount, 2u);
    EXPECT_EQ(values.m_BoolValues[0], 1);
    EXPECT_EQ(values.m_BoolValues[1], 0);
    EXPECT_EQ(values.m_IntValues[0], 7);
    EXPECT_EQ(memory->m_FirstEval, 0);
    EXPECT_EQ(memory->m_InPlayback, 0);
    // Its own copy: the defaults stay as they are.
    memory->m_Values->m_FloatValues[0] = 4.0f;
    EXPECT_EQ(m_Parameters.values->m_FloatValues[0], 2.5f);

    DestroyControllerMemory(memory, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), before);
}

TEST_F(ControllerRecords, InputAndWorkspaceAreSizedFromTheConstant)
{
    const int before = m_Allocator.Live();
    ControllerInput* input = CreateControllerInput(m_Constant, m_Allocator);
    ASSERT_NE(input, nullptr);
    // Speed starts at 1 rather than 0.
    EXPECT_EQ(input->m_Speed, 1.0f);
    ASSERT_EQ(input->m_LayerCount, 2u);
    // There is one goto request per layer, and each starts with state ID 0 and time 0.
    for (uint32_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(input->m_GotoStateInfos[i].m_StateID, 0u);
        EXPECT_EQ(input->m_GotoStateInfos[i].m_FixedTime, 0.0f);
    }

    ControllerWorkspace* workspace = CreateControllerWorkspace(m_Constant, m_Allocator);
    ASSERT_NE(workspace, nullptr);
    EXPECT_EQ(workspace->m_StateMachineCount, 1u);
    // One flag per boolean or trigger parameter.
    ASSERT_EQ(workspace->m_ReadTriggerCount, 2u);
    // Zero only if neither flag is set: no trigger counts as read before an evaluation.
    EXPECT_EQ(workspace->m_ReadTriggers[0] | workspace->m_ReadTriggers[1], 0);

    // Both records must go back to the allocator that made them for the live count to match.
    DestroyControllerWorkspace(workspace, m_Allocator);
    DestroyControllerInput(input, m_Allocator);
    EXPECT_EQ(m_Allocator.Live(), before);
}

TEST(ControllerRecordsEmpty, AControllerWithoutLayersOrParametersHasEmptyRecords)
{
    CountingAllocator allocator;
    // A default constant has zero counts and no parameter values.
    ControllerConstant constant;
    ControllerMemory* memory = CreateControllerMemory(constant, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_TRUE(memory->m_StateMachineMemory.IsNull());
    EXPECT_TRUE(memory->m_LayerWeights.IsNull());
    // Per-layer and per-machine arrays are null when their count is 0, but the value array still
    // exists with zero counts, so it can be dereferenced without a null check.
    ASSERT_FALSE(memory->m_Values.IsNull());
    EXPECT_EQ(memory->m_Values->m_FloatCount, 0u);
    ControllerWorkspace* workspace = CreateControllerWorkspace(constant, allocator);
    // With no bool or trigger parameters there is no flag array at all, rather than one of length
    // zero.
    EXPECT_EQ(workspace->m_ReadTriggers, nullptr);
    DestroyControllerWorkspace(workspace, allocator);
    DestroyControllerMemory(memory, allocator);
    // Each lambda has its own type. The unary plus turns it into a plain function pointer, which
    // gives the four entries one common type for the loop. All four destroy functions must accept
    // null.
    for (auto destroy : {+[](CountingAllocator& a) { DestroyControllerMemory(nullptr, a); },
                         +[](CountingAllocator& a) { DestroyControllerInput(nullptr, a); },
                         +[](CountingAllocator& a) { DestroyControllerWorkspace(nullptr, a); },
                         +[](CountingAllocator& a) { DestroyControllerConstant(nullptr, a); }})
        destroy(allocator);
    // No parameters were allocated here, so the count has to reach zero itself.
    EXPECT_EQ(allocator.Live(), 0);
}

TEST(ControllerConstant, EarlierLayerNamesAreAccepted)
{
    // Registers the renames in the global table, so it has to run before the lookups below.
    ControllerConstant::InitializeClass();
    const std::pair<const char*, const char*> renames[] = {{"m_LayerCount", "m_HumanLayerCount"}, {"m_LayerArray", "m_HumanLayerArray"}};
    for (const auto& r : renames)
    {
        // The lookup goes from class and current member name to the set of names accepted for it.
        // It is null when none is registered, hence the assertion before the set is used.
        const AllowNameConversions::OldNames* names =
            SafeBinaryRead::GetAllowNameConversions(SafeBinaryRead::GetGlobalAllowNameConversions(), "ControllerConstant", r.first);
        ASSERT_NE(names, nullptr) << r.first;
        EXPECT_EQ(names->count(r.second), 1u) << r.first;
    }
}
