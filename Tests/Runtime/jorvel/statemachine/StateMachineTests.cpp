// State machines: exit times, conditions, transitions over time,
// interruptions, selectors and triggers, on machines built by hand. States
// without motion last one second, so a frame advances the normalized time
// by the frame's delta.
#include "Tests/Runtime/jorvel/statemachine/StateMachineTestSupport.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Tests/Support/AnimationAssets.h"

#include <gtest/gtest.h>

#include <vector>

using namespace jorvel;
using namespace jorvel::statemachine;
using jorvel_test::CountingAllocator;
using jorvel_test::Parameters;
using jorvel_test::kFrame;
using jorvel_test::MachineBuilder;
using jorvel_test::Runner;

namespace
{
// Parameter keys. They differ from the state keys used below, and the fixture declares the first
// as a trigger and the second as a bool.
constexpr uint32_t kGo = 50;
constexpr uint32_t kFlag = 51;
} // namespace

// The normalized time runs 0 to 3.2 by 1/60 (float32, as the machine adds
// it); which frames cross each exit time is counted here by hand.
TEST(StateMachineTransition, ExitTimeFiresOncePerCrossing)
{
    // Steps one transition without conditions through 192 frames, which is 3.2 seconds, and
    // records the times at which it passes. No state machine is involved, so this checks
    // EvaluateTransition alone.
    struct Case
    {
        float exitTime;
        bool usesExitTime;
        std::vector<float> crossings;
    };
    // An exit time below 1 fires once in each loop, so 0.75 passes again at 1.75 and 2.75. An exit
    // time of 1.5 names one absolute moment and does not repeat at 2.5. With the exit time
    // switched off and no conditions present, the transition must not pass at all.
    const Case cases[] = {
        {0.75f, true, {0.75f, 1.75f, 2.75f}},
        {1.5f, true, {1.5f}},
        {0.75f, false, {}},
    };
    for (const Case& c : cases)
    {
        TransitionConstant transition;
        transition.m_ExitTime = c.exitTime;
        transition.m_UsesExitTime = c.usesExitTime;
        std::vector<float> fired;
        float time = 0.0f;
        for (int frame = 0; frame < 192; ++frame)
        {
            // The previous time must be kept before the step is added: a crossing is judged from
            // the span between the two times, not from the current time alone.
            const float previous = time;
            time += kFrame;
            // A new output per frame, so a pass from an earlier frame cannot be counted again.
            TransitionOutput output;
            EvaluateTransition(transition, TransitionInput{nullptr, time, previous}, output, TransitionMemory{});
            if (output.m_Passed)
            {
                fired.push_back(time);
                // The overshoot is how far the frame ran past the exit time, so it is less than
                // one frame; the small margin allows for float rounding.
                EXPECT_GE(output.m_Overshoot, 0.0f);
                EXPECT_LT(output.m_Overshoot, kFrame + 1e-6f);
            }
        }
        // An ASSERT, because the loop below indexes crossings by the number of fired entries.
        ASSERT_EQ(fired.size(), c.crossings.size()) << "exit time " << c.exitTime;
        for (size_t i = 0; i < fired.size(); ++i)
        {
            // Together these two say that the firing frame is the first to reach the crossing: it
            // is at or past it, and one frame earlier was still short of it. The exact float sum
            // near 0.75 does not matter.
            EXPECT_GE(fired[i], c.crossings[i]);
            EXPECT_LT(fired[i] - kFrame, c.crossings[i]);
        }
    }
}

TEST(StateMachineTransition, ConditionsByParameterKind)
{
    CountingAllocator allocator;
    Parameters parameters{{{1, kFloatType}, {2, kInt32Type}, {3, kBoolType}, {4, kTriggerType}}, allocator};
    // Values the table relies on: float 0.5, int 3 and bool true. The trigger with key 4 is left
    // unset, so If fails on it and IfNot passes.
    parameters.SetFloat(1, 0.5f);
    parameters.values->m_IntValues[parameters.Slot(2)] = 3;
    parameters.values->m_BoolValues[parameters.Slot(3)] = 1;
    struct Case
    {
        uint32_t mode, key;
        float threshold;
        bool passes;
    };
    // Several rows fail because the mode does not suit the kind. Equals fails on a float even when
    // 0.5 is compared with 0.5, while it passes for the int 3 against 3.0. Greater on a bool, the
    // mode number 5 and the undeclared key 99 fail too, rather than passing by default.
    const Case cases[] = {
        {kConditionModeGreater, 1, 0.25f, true}, {kConditionModeLess, 1, 0.25f, false}, {kConditionModeEquals, 1, 0.5f, false},
        {kConditionModeEquals, 2, 3.0f, true},   {kConditionModeNotEqual, 2, 3.0f, false}, {kConditionModeGreater, 2, 2.0f, true},
        {kConditionModeIf, 3, 0.0f, true},       {kConditionModeIfNot, 3, 0.0f, false},   {kConditionModeIf, 4, 0.0f, false},
        {kConditionModeIfNot, 4, 0.0f, true},    {kConditionModeGreater, 3, 0.0f, false}, {5, 2, 3.0f, false},
        {kConditionModeIf, 99, 0.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EvaluateCondition(ConditionConstant{c.mode, c.key, c.threshold}, parameters.constant, *parameters.values), c.passes)
            << "mode " << c.mode << " key " << c.key;
}

// The result is the place of a list in the search order, or -1 when that list is not searched.
// Any-state is at 0 for all five sources. Source 3 puts the current state's list at 1 and the
// other state's at 2, and source 4 swaps those two.
TEST(StateMachineTransition, InterruptionSourceNamesTheListHoldingTheTransition)
{
    // Rows: interruption source 0..4; columns: any state, current state, other state.
    const int32_t expected[5][3] = {{0, -1, -1}, {0, 1, -1}, {0, -1, 1}, {0, 1, 2}, {0, 2, 1}};
    for (uint32_t source = 0; source < 5; ++source)
        for (uint32_t kind = 0; kind < 3; ++kind)
            EXPECT_EQ(GetTransitionSourceIndex(source, kind), expected[source][kind]) << source << ", " << kind;
}

TEST(StateMachineRecords, MemoryAndControllerRecordsStartFromTheConstant)
{
    CountingAllocator allocator;
    MachineBuilder builder;
    builder.AddState(10);
    // Replacing the name key leaves path id 1020 and full path key 2020 as they were, so this
    // state answers to 7 but no longer to 20.
    builder.AddState(20).m_NameKey = 7;
    builder.constant.m_DefaultState = 1;
    StateMachineConstant& constant = builder.Finish();
    // Raised after Finish, which sets it to 1, and before the memory is created, which takes its
    // number of motion sets from here.
    constant.m_MotionSetCount = 3;

    StateMachineMemory* memory = CreateStateMachineMemory(constant, allocator);
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->m_MotionSetCount, 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(memory->m_MotionSetAutoWeightArray[i], 0.0f);
    // The machine starts in the constant's default state, not in state 0.
    EXPECT_EQ(memory->m_CurrentStateIndex, 1u);
    // An index of -1 stands for no transition, and likewise for no source state.
    EXPECT_EQ(memory->m_TransitionIndex, -1);
    EXPECT_EQ(memory->m_TransitionSourceStateIndex, -1);
    EXPECT_EQ(memory->m_TransitionType, 1u);
    DestroyStateMachineMemory(memory, allocator);

    // Full path first, then path id, then name, per state in order.
    EXPECT_EQ(GetStateIndex(constant, 2010), 0);
    EXPECT_EQ(GetStateIndex(constant, 1020), 1);
    EXPECT_EQ(GetStateIndex(constant, 7), 1);
    // No state has 20 as any of its three keys now, and a failed lookup gives -1 instead of
    // falling back to the default state.
    EXPECT_EQ(GetStateIndex(constant, 20), -1);

    // The controller's records make one of each per state machine.
    Parameters parameters{{{kGo, kTriggerType}}, allocator};
    // Taken after the parameters are made, so that blocks they hold are not counted against the
    // controller in the last check.
    const int before = allocator.Live();
    // The pointer array and the controller stay on the stack; the controller memory and workspace
    // are what come from the allocator.
    OffsetPtr<StateMachineConstant> machines[1];
    machines[0].Set(&constant);
    animation::ControllerConstant controller;
    controller.m_StateMachineCount = 1;
    controller.m_StateMachineArray.Set(machines);
    controller.m_Values.Set(parameters.constant);
    animation::ControllerMemory* controllerMemory = animation::CreateControllerMemory(controller, allocator);
    ASSERT_NE(controllerMemory, nullptr);
    ASSERT_FALSE(controllerMemory->m_StateMachineMemory[0].IsNull());
    EXPECT_EQ(controllerMemory->m_StateMachineMemory[0]->m_CurrentStateIndex, 1u);
    animation::ControllerWorkspace* workspace = animation::CreateControllerWorkspace(controller, allocator);
    ASSERT_NE(workspace, nullptr);
    ASSERT_NE(workspace->m_StateMachineWorkspace[0], nullptr);
    ASSERT_NE(workspace->m_StateMachineOutput[0], nullptr);
    // The machine's workspace uses the controller's own trigger array, not a separate one, so
    // triggers read by a machine are marked where the controller can see them.
    EXPECT_EQ(workspace->m_StateMachineWorkspace[0]->m_ReadTriggers, workspace->m_ReadTriggers);
    EXPECT_EQ(workspace->m_StateMachineWorkspace[0]->m_StateWorkspace->m_MotionSetCount, 3u);
    EXPECT_EQ(workspace->m_StateMachineOutput[0]->m_CurrentMessage, kStateMachineMessageNone);
    // The single machine has three motion sets, so the controller workspace has three as well and
    // index 2 below is the last.
    ASSERT_EQ(workspace->m_MotionSetCount, 3u);
    EXPECT_EQ(workspace->m_MotionSetTimingWeightArray[2], 0);
    animation::DestroyControllerWorkspace(workspace, allocator);
    animation::DestroyControllerMemory(controllerMemory, allocator);
    // Equal counts show that the two destroy calls gave back all that the two create calls took.
    EXPECT_EQ(allocator.Live(), before);
}

// Idle -> Move on a bool, of the given duration (normalized).
class StateMachineRun : public ::testing::Test
{
protected:
    // Declared before m_Parameters, which is built with it; members are destroyed in reverse
    // order, so the allocator goes last.
    CountingAllocator m_Allocator;
    Parameters m_Parameters{{{kGo, kTriggerType}, {kFlag, kBoolType}}, m_Allocator};
    // One entry for each of the two parameters. Runners in a test share this array.
    uint8_t m_ReadTriggers[2] = {};
    MachineBuilder m_Builder;

    // Works for triggers too, since they are kept in the same array as the bools. A trigger set
    // this way stays set across steps until the test clears it.
    void SetBool(uint32_t key, bool value) { m_Parameters.values->m_BoolValues[m_Parameters.Slot(key)] = value ? 1 : 0; }
};

TEST_F(StateMachineRun, DurationZeroCompletesInTheSameEvaluation)
{
    m_Builder.AddState(10);
    m_Builder.AddState(20);
    // The duration is left at its default, which is the zero this test is about.
    TransitionConstant& move = m_Builder.AddTransition(m_Builder.stateTransitions[0], 1);
    m_Builder.AddCondition(move, kConditionModeIf, kFlag);
    Runner run(m_Builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);

    run.Step();
    EXPECT_EQ(run.m_Memory->m_CurrentStateIndex, 0u);
    EXPECT_EQ(run.m_Output->m_CurrentMessage, kStateMachineMessageEnter);
    // The first step ran with the flag clear, so it only entered state 0. From here the transition
    // can pass.
    SetBool(kFlag, true);
    run.Step();
    EXPECT_TRUE(run.m_Output->m_TransitionCompleted);
    // Start and finish fall in one evaluation, so the memory already names the destination as
    // current and the state just left as the exit state.
    EXPECT_EQ(run.m_Memory->m_CurrentStateIndex, 1u);
    EXPECT_EQ(run.m_Memory->m_ExitStateIndex, 0u);
    EXPECT_FALSE(run.m_Memory->m_InTransition);
    // The messages keep the roles from before the switch: current is state 0, which exits, and
    // next is state 1, which enters, although the memory now has state 1 as current.
    EXPECT_EQ(run.m_Output->m_CurrentMessage, kStateMachineMessageExit);
    EXPECT_EQ(run.m_Output->m_NextMessage, kStateMachineMessageEnter);
    EXPECT_TRUE(run.m_Memory->m_CleanAfterTransition);
    run.Step();
    // The clean-up mark lasts for one evaluation, and state 1 then gets plain updates.
    EXPECT_FALSE(run.m_Memory->m_CleanAfterTransition);
    EXPECT_FALSE(run.m_Output->m_TransitionCompleted);
    EXPECT_EQ(run.m_Output->m_CurrentMessage, kStateMachineMessageUpdate);
}

TEST_F(StateMachineRun, SelfTransitionNeedsAllowSelf)
{
    m_Builder.AddState(10);
    TransitionConstant& self = m_Builder.AddTransition(m_Builder.stateTransitions[0], 0);
    m_Builder.AddCondition(self, kConditionModeIf, kFlag);
    // A duration above zero keeps the transition open after the step in which it starts, so the
    // memory can be checked while it runs.
    self.m_Duration = 0.5f;
    Runner run(m_Builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
    // The condition holds from the first step on, so the missing permission is the one thing that
    // keeps the transition from starting.
    SetBool(kFlag, true);
    run.Step();
    EXPECT_FALSE(run.m_Memory->m_InTransition);
    // The runner reads the builder's record directly, so this edit after Finish takes effect in
    // the next step.
    self.m_AllowSelf = 1;
    run.Step();
    EXPECT_TRUE(run.m_Memory->m_InTransition);
    EXPECT_EQ(run.m_Memory->m_NextStateIndex, 0u);
    // Index 0 is the state whose list held the transition, here also its destination.
    EXPECT_EQ(run.m_Memory->m_TransitionSourceStateIndex, 0);
}

// Idle -> Move on the flag (1 s normalized, long enough to be interrupted),
// then a trigger opens an any-state, an Idle and a Move transition to End.
TEST_F(StateMachineRun, InterruptionSourceChoosesTheListsTried)
{
    struct Case
    {
        uint32_t source;
        bool interrupted;
        // The state whose list supplied the interrupting transition; it is not checked for a row
        // without an interruption.
        int32_t takenFrom;
    };
    // Both states have a transition on the trigger, so when both lists may be searched, takenFrom
    // shows which one came first: state 0 for source then destination, state 1 for the reverse.
    const Case cases[] = {
        {kInterruptionSourceNone, false, 0},
        {kInterruptionSourceSource, true, 0},
        {kInterruptionSourceDestination, true, 1},
        {kInterruptionSourceSourceThenDestination, true, 0},
        {kInterruptionSourceDestinationThenSource, true, 1},
    };
    for (const Case& c : cases)
    {
        MachineBuilder builder;
        builder.AddState(10);
        builder.AddState(20);
        builder.AddState(30);
        TransitionConstant& move = builder.AddTransition(builder.stateTransitions[0], 1);
        builder.AddCondition(move, kConditionModeIf, kFlag);
        move.m_Duration = 1.0f;
        move.m_InterruptionSource = c.source;
        // List 0 belongs to the state being left and list 1 to the one being entered. Both
        // transitions lead to state 2, so the destination alone cannot tell them apart.
        for (int list = 0; list < 2; ++list)
        {
            TransitionConstant& end = builder.AddTransition(builder.stateTransitions[list], 2);
            builder.AddCondition(end, kConditionModeIf, kGo);
            end.m_Duration = 0.5f;
        }
        Runner run(builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
        // The parameters belong to the fixture and keep the values of the previous row, so the
        // trigger has to be cleared before the first step.
        SetBool(kGo, false);
        SetBool(kFlag, true);
        run.Step();
        ASSERT_TRUE(run.m_Memory->m_InTransition);
        // With the flag off and the trigger on, the two transitions to state 2 are the ones that
        // can pass in the second step.
        SetBool(kFlag, false);
        SetBool(kGo, true);
        run.Step();
        EXPECT_EQ(bool(run.m_Output->m_Interrupted), c.interrupted) << "source " << c.source;
        // Without an interruption the first transition goes on towards state 1.
        EXPECT_EQ(run.m_Memory->m_NextStateIndex, c.interrupted ? 2u : 1u) << "source " << c.source;
        if (c.interrupted)
        {
            EXPECT_EQ(run.m_Memory->m_TransitionSourceStateIndex, c.takenFrom) << "source " << c.source;
            EXPECT_TRUE(run.m_Memory->m_InInterruptedTransition);
            // The destination given up by the interruption, which had already been entered, is
            // told to exit.
            EXPECT_EQ(run.m_Output->m_InterruptedMessage, kStateMachineMessageExit);
        }
    }
}

TEST_F(StateMachineRun, AnyStateTransitionsComeFirstWithoutARunningTransition)
{
    m_Builder.AddState(10);
    m_Builder.AddState(20);
    m_Builder.AddState(30);
    TransitionConstant& own = m_Builder.AddTransition(m_Builder.stateTransitions[0], 1);
    m_Builder.AddCondition(own, kConditionModeIf, kFlag);
    TransitionConstant& any = m_Builder.AddTransition(m_Builder.anyState, 2);
    m_Builder.AddCondition(any, kConditionModeIf, kFlag);
    // Lets the transition stay open after the step, so that its next state and source can still be
    // read from the memory.
    any.m_Duration = 0.5f;
    Runner run(m_Builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
    SetBool(kFlag, true);
    run.Step();
    // Both transitions pass on the same flag. State 2 wins over state 1, which shows that the
    // any-state list was searched before the state's own.
    EXPECT_EQ(run.m_Memory->m_NextStateIndex, 2u);
    // An any-state transition belongs to no state, so its source index is -1.
    EXPECT_EQ(run.m_Memory->m_TransitionSourceStateIndex, -1);
}

// Two layers, each with its own machine, read one trigger in the same frame:
// both take their transition; the controller clears it after both ran.
TEST_F(StateMachineRun, TriggerIsSeenByTransitionsOfTwoLayers)
{
    MachineBuilder layers[2];
    for (MachineBuilder& layer : layers)
    {
        layer.AddState(10);
        layer.AddState(20);
        TransitionConstant& go = layer.AddTransition(layer.stateTransitions[0], 1);
        layer.AddCondition(go, kConditionModeIf, kGo);
        go.m_Duration = 0.5f;
    }
    // Both runners share the parameters and the trigger array, as the layers of one controller do,
    // while each has its own machine memory.
    Runner first(layers[0].Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
    Runner second(layers[1].Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
    SetBool(kGo, true);
    // Taking the transition marks the trigger as read but leaves its value set. If the first step
    // cleared the value, the second machine would miss it.
    first.Step();
    second.Step();
    EXPECT_TRUE(first.m_Memory->m_InTransition);
    EXPECT_TRUE(second.m_Memory->m_InTransition);
    const uint32_t slot = m_Parameters.Slot(kGo);
    EXPECT_EQ(m_ReadTriggers[slot], 1);
    // The two slots are 0 and 1, so this is the flag's entry; no transition read it as a trigger,
    // and it stays 0.
    EXPECT_EQ(m_ReadTriggers[1 - slot], 0);
}

TEST_F(StateMachineRun, ExitTimeTransitionIsTakenAtItsFrame)
{
    m_Builder.AddState(10);
    m_Builder.AddState(20);
    TransitionConstant& move = m_Builder.AddTransition(m_Builder.stateTransitions[0], 1);
    // No condition is added, so the exit time alone decides when the transition starts.
    move.m_UsesExitTime = 1;
    move.m_ExitTime = 0.75f;
    move.m_Duration = 0.25f;
    Runner run(m_Builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
    int taken = -1;
    float time = 0.0f;
    // Sixty frames cover one full second, past the exit time, so the loop also ends if the
    // transition is never taken.
    for (int frame = 0; frame < 60 && taken < 0; ++frame)
    {
        time += kFrame;
        run.Step();
        if (run.m_Memory->m_InTransition)
            taken = frame;
    }
    // The first frame whose float32 time reaches 0.75.
    float reference = 0.0f;
    // Frame 0 ends at 1/60, so counting the frames that end before 0.75 gives the index of the
    // first one to reach it. Exact arithmetic gives 44; the loop repeats the machine's float
    // additions so that rounding shifts both sides alike.
    int expected = 0;
    for (reference = kFrame; reference < 0.75f; reference += kFrame)
        ++expected;
    EXPECT_EQ(taken, expected);
    // The start is recorded as the exit time itself, not as the slightly later time of the frame
    // that noticed it.
    EXPECT_EQ(run.m_Memory->m_TransitionStartTime, 0.75f);
    // The overshoot past the exit time starts the destination.
    EXPECT_NEAR(run.m_Memory->m_NextStatePreviousTime, reference - 0.75f, 1e-5f);
}

TEST_F(StateMachineRun, StateWithoutMotionHoldsThePoseUnlessWriteDefaults)
{
    // Runs both settings: with 0 the output must hold the pose, with 1 it must not.
    for (int writeDefaults = 0; writeDefaults < 2; ++writeDefaults)
    {
        MachineBuilder builder;
        builder.AddState(10).m_WriteDefaults = uint8_t(writeDefaults);
        Runner run(builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
        run.Step();
        EXPECT_EQ(run.m_Output->m_HoldsPose, writeDefaults == 0);
    }
}

// Entry selector 0 goes to state 2 while the flag is set, else to exit
// selector 1, which names selector 0 again: a ring that must end.
TEST_F(StateMachineRun, SelectorsResolveTheDestinationAndEndRings)
{
    m_Builder.AddState(10);
    m_Builder.AddState(20);
    m_Builder.AddState(30);
    // Finish does not link selectors, so they are added to the constant by hand below, before the
    // runner creates its workspace from it.
    StateMachineConstant& constant = m_Builder.Finish();
    // This and the records below live on the stack and are declared before the runner, so they are
    // still there when it is destroyed.
    ConditionConstant flag{kConditionModeIf, kFlag, 0.0f};
    OffsetPtr<ConditionConstant> flagRef;
    flagRef.Set(&flag);
    SelectorTransitionConstant toState;
    // A small number is a state index. Selector n is written as kSelectorStateEncodeKey + n, as in
    // the two destinations below.
    toState.m_Destination = 2;
    toState.m_ConditionConstantCount = 1;
    toState.m_ConditionConstantArray.Set(&flagRef);
    SelectorTransitionConstant toExit;
    toExit.m_Destination = kSelectorStateEncodeKey + 1;
    SelectorTransitionConstant toEntry;
    toEntry.m_Destination = kSelectorStateEncodeKey;
    OffsetPtr<SelectorTransitionConstant> entryTransitions[2];
    // Order matters: the transition with the flag condition must come first, since the second has
    // no condition and would otherwise be taken whatever the flag says.
    entryTransitions[0].Set(&toState);
    entryTransitions[1].Set(&toExit);
    OffsetPtr<SelectorTransitionConstant> exitTransitions[1];
    exitTransitions[0].Set(&toEntry);
    SelectorNodeConstant selectors[2];
    // Selector 1 keeps the default and counts as an exit selector, which shows in the transition
    // type bits checked below.
    selectors[0].m_IsEntry = 1;
    selectors[0].m_TransitionConstantCount = 2;
    selectors[0].m_TransitionConstantArray.Set(entryTransitions);
    selectors[1].m_TransitionConstantCount = 1;
    selectors[1].m_TransitionConstantArray.Set(exitTransitions);
    OffsetPtr<SelectorNodeConstant> selectorRefs[2];
    selectorRefs[0].Set(&selectors[0]);
    selectorRefs[1].Set(&selectors[1]);
    constant.m_SelectorStateConstantCount = 2;
    constant.m_SelectorStateConstantArray.Set(selectorRefs);
    Runner run(constant, m_Parameters, m_Allocator, m_ReadTriggers);

    SetBool(kFlag, true);
    // With the flag set, selector 0 takes its first transition straight to state 2, so only the
    // entry bit joins the state bit.
    EXPECT_EQ(EvaluateSelectors(int32_t(kSelectorStateEncodeKey), constant, run.m_Input, *run.m_Memory, *run.m_Workspace), 2);
    EXPECT_EQ(run.m_Memory->m_TransitionType, uint32_t(kTransitionTypeState | kTransitionTypeEntrySelector));
    SetBool(kFlag, false);
    // With the flag clear the path runs from selector 0 to selector 1 and back to selector 0. The
    // call must still return, and it gives state 0. The type has both selector bits, one for each
    // kind passed through.
    EXPECT_EQ(EvaluateSelectors(int32_t(kSelectorStateEncodeKey), constant, run.m_Input, *run.m_Memory, *run.m_Workspace), 0);
    EXPECT_EQ(run.m_Memory->m_TransitionType, uint32_t(kTransitionTypeState | kTransitionTypeEntrySelector | kTransitionTypeExitSelector));
    // A state index, -1, and a selector past the list.
    EXPECT_EQ(EvaluateSelectors(1, constant, run.m_Input, *run.m_Memory, *run.m_Workspace), 1);
    // A plain state index above came back unchanged; -1 and a selector number with no record both
    // give state 0.
    EXPECT_EQ(EvaluateSelectors(-1, constant, run.m_Input, *run.m_Memory, *run.m_Workspace), 0);
    EXPECT_EQ(EvaluateSelectors(int32_t(kSelectorStateEncodeKey + 5), constant, run.m_Input, *run.m_Memory, *run.m_Workspace), 0);
}

// A goto by key starts a dynamic transition in which no transition is
// searched; a key that names no state stays pending.
TEST_F(StateMachineRun, GotoRequestStartsADynamicTransition)
{
    m_Builder.AddState(10);
    m_Builder.AddState(20);
    // Passes once the flag is set. It is there to show that a running goto keeps it from being
    // taken.
    TransitionConstant& back = m_Builder.AddTransition(m_Builder.anyState, 0);
    m_Builder.AddCondition(back, kConditionModeIf, kFlag);
    Runner run(m_Builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
    run.Step();

    // 77 matches no name, path id or full path key of the two states.
    run.m_Goto = GotoStateInfo{77, 0.0f, 0.0f, 0.5f, 0.0f, 0};
    run.m_Memory->m_ActiveGotoState = 1;
    run.Step();
    EXPECT_FALSE(run.m_Memory->m_InTransition);
    // The request is kept, so the next step tries again with whatever m_Goto holds by then.
    EXPECT_TRUE(run.m_Memory->m_ActiveGotoState);

    // 20 is the name key of state 1. The request is still marked active from before, so changing
    // its contents is enough.
    run.m_Goto = GotoStateInfo{20, 0.25f, 0.0f, 0.5f, 0.0f, 0};
    // Set in the same step as the goto, so the any-state transition to state 0 could pass too; the
    // goto must win.
    SetBool(kFlag, true);
    run.Step();
    EXPECT_TRUE(run.m_Memory->m_InTransition);
    EXPECT_TRUE(run.m_Memory->m_InDynamicTransition);
    EXPECT_FALSE(run.m_Memory->m_ActiveGotoState);
    EXPECT_EQ(run.m_Memory->m_NextStateIndex, 1u);
    // The transition comes from the request and not from a record, so there is no index to name.
    EXPECT_EQ(run.m_Memory->m_TransitionIndex, -1);
    // The destination starts at the requested 0.25 and then advances by this frame's delta.
    EXPECT_NEAR(run.m_Memory->m_NextStatePreviousTime, 0.25f + kFrame, 1e-6f);
    EXPECT_EQ(run.m_Output->m_NextMessage, kStateMachineMessageEnter);
    // The any-state transition is not tried until the goto completes.
    run.Step();
    EXPECT_EQ(run.m_Memory->m_NextStateIndex, 1u);
    EXPECT_FALSE(run.m_Output->m_Interrupted);
}

// With interrupt-in-order, only transitions before the active one in its own
// list may interrupt it.
TEST_F(StateMachineRun, InterruptInOrderTriesOnlyEarlierTransitions)
{
    // Swaps the order of the two transitions in state 0's list, so the active one is second in the
    // first round and first in the second round.
    for (int activeFirst = 0; activeFirst < 2; ++activeFirst)
    {
        MachineBuilder builder;
        builder.AddState(10);
        builder.AddState(20);
        builder.AddState(30);
        TransitionConstant* move = nullptr;
        TransitionConstant* end = nullptr;
        for (int i = 0; i < 2; ++i)
        {
            // With activeFirst 1, i = 0 makes the move to state 1 and i = 1 the transition to
            // state 2. With activeFirst 0 it is the other way round.
            const bool isMove = (i == 0) == (activeFirst == 1);
            TransitionConstant& transition = builder.AddTransition(builder.stateTransitions[0], isMove ? 1 : 2);
            builder.AddCondition(transition, kConditionModeIf, isMove ? kFlag : kGo);
            transition.m_Duration = 0.5f;
            (isMove ? move : end) = &transition;
        }
        // The source setting alone would let state 0's list interrupt; the next line narrows that
        // to entries before the active one.
        move->m_InterruptionSource = kInterruptionSourceSource;
        move->m_InterruptInOrder = 1;
        Runner run(builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
        // Cleared because the second round starts with the trigger still set by the first.
        SetBool(kGo, false);
        SetBool(kFlag, true);
        run.Step();
        ASSERT_EQ(run.m_Memory->m_NextStateIndex, 1u);
        SetBool(kFlag, false);
        SetBool(kGo, true);
        run.Step();
        // The transition to state 2 interrupts when it is at index 0 and the active one at 1. When
        // the active one is at index 0, nothing comes before it and it runs on.
        EXPECT_EQ(bool(run.m_Output->m_Interrupted), activeFirst == 0) << activeFirst;
    }
}

TEST(StateMachineRecordsStored, StateConstantTakesItsEarlierPathName)
{
    // Has to run before the lookup, so that the class has registered its name conversions.
    StateConstant::InitializeClass();
    const AllowNameConversions::OldNames* names =
        SafeBinaryRead::GetAllowNameConversions(SafeBinaryRead::GetGlobalAllowNameConversions(), "StateConstant", "m_PathID");
    // An ASSERT, because the next line dereferences the result.
    ASSERT_NE(names, nullptr);
    // Data stored under m_ID is therefore accepted for the field now called m_PathID.
    EXPECT_EQ(names->count("m_ID"), 1u);
}

// A constant made block by block through the allocator is given back whole.
TEST(StateMachineRecords, DestroyingAConstantFreesEveryBlock)
{
    CountingAllocator allocator;
    // Makes three blocks: the pointer array and two conditions. The count is passed by reference
    // so that array and count are set together on whichever owner is given.
    auto conditions = [&](OffsetPtr<OffsetPtr<ConditionConstant>>& array, uint32_t& count) {
        OffsetPtr<ConditionConstant>* refs = allocator.Construct<OffsetPtr<ConditionConstant>>(2);
        for (int i = 0; i < 2; ++i)
            refs[i].Set(allocator.Construct<ConditionConstant>());
        array.Set(refs);
        count = 2;
    };
    // Makes nine blocks: the pointer array and two transitions, each with three more for its
    // conditions.
    auto transitions = [&](OffsetPtr<OffsetPtr<TransitionConstant>>& array, uint32_t& count) {
        OffsetPtr<TransitionConstant>* refs = allocator.Construct<OffsetPtr<TransitionConstant>>(2);
        for (int i = 0; i < 2; ++i)
        {
            TransitionConstant* transition = allocator.Construct<TransitionConstant>();
            conditions(transition->m_ConditionConstantArray, transition->m_ConditionConstantCount);
            refs[i].Set(transition);
        }
        array.Set(refs);
        count = 2;
    };
    StateMachineConstant* constant = allocator.Construct<StateMachineConstant>();
    OffsetPtr<StateConstant>* states = allocator.Construct<OffsetPtr<StateConstant>>(2);
    for (int s = 0; s < 2; ++s)
    {
        // A state comes to 15 blocks: itself, nine for transitions, the index array, the tree
        // pointer array, the tree, its node pointer array and one node.
        StateConstant* state = allocator.Construct<StateConstant>();
        transitions(state->m_TransitionConstantArray, state->m_TransitionConstantCount);
        int32_t* indices = allocator.Construct<int32_t>(1);
        state->m_BlendTreeConstantIndexArray.Set(indices);
        state->m_BlendTreeConstantIndexCount = 1;
        OffsetPtr<animation::BlendTreeConstant>* trees = allocator.Construct<OffsetPtr<animation::BlendTreeConstant>>(1);
        animation::BlendTreeConstant* tree = allocator.Construct<animation::BlendTreeConstant>();
        OffsetPtr<animation::BlendTreeNodeConstant>* nodes = allocator.Construct<OffsetPtr<animation::BlendTreeNodeConstant>>(1);
        nodes[0].Set(allocator.Construct<animation::BlendTreeNodeConstant>());
        tree->m_NodeArray.Set(nodes);
        tree->m_NodeCount = 1;
        trees[0].Set(tree);
        state->m_BlendTreeConstantArray.Set(trees);
        state->m_BlendTreeCount = 1;
        states[s].Set(state);
    }
    constant->m_StateConstantArray.Set(states);
    constant->m_StateConstantCount = 2;
    // The any-state list is owned by the machine directly, so it must be freed by the machine's
    // destroy call and not along with a state.
    transitions(constant->m_AnyStateTransitionConstantArray, constant->m_AnyStateTransitionConstantCount);
    OffsetPtr<SelectorNodeConstant>* selectors = allocator.Construct<OffsetPtr<SelectorNodeConstant>>(1);
    SelectorNodeConstant* selector = allocator.Construct<SelectorNodeConstant>();
    OffsetPtr<SelectorTransitionConstant>* selectorTransitions = allocator.Construct<OffsetPtr<SelectorTransitionConstant>>(1);
    SelectorTransitionConstant* selectorTransition = allocator.Construct<SelectorTransitionConstant>();
    // The selector part adds seven blocks, which brings the whole constant to 48 Construct calls.
    conditions(selectorTransition->m_ConditionConstantArray, selectorTransition->m_ConditionConstantCount);
    selectorTransitions[0].Set(selectorTransition);
    selector->m_TransitionConstantArray.Set(selectorTransitions);
    selector->m_TransitionConstantCount = 1;
    selectors[0].Set(selector);
    constant->m_SelectorStateConstantArray.Set(selectors);
    constant->m_SelectorStateConstantCount = 1;
    // Makes sure the allocator did count the blocks, so that the zero at the end means something.
    ASSERT_GT(allocator.Live(), 0);

    // Trees, then states, then the machine, each owner's part once.
    for (int s = 0; s < 2; ++s)
    {
        // The tree is reached through the state's own array, so it has to be freed before the
        // state.
        animation::DestroyBlendTreeConstant(states[s]->m_BlendTreeConstantArray[0].Get(), allocator);
        DestroyStateConstant(states[s].Get(), allocator);
    }
    // The states are already gone here, but the array that pointed to them belongs to the machine
    // and is freed with it.
    DestroyStateMachineConstant(constant, allocator);
    // Zero live blocks means that none of the parts was left behind.
    EXPECT_EQ(allocator.Live(), 0);
}

// Two motion sets playing clips of 2 and 4 seconds: the higher set covers
// the lower one by its weight, so the state lasts 0.75 x 2 + 0.25 x 4 s.
TEST(StateMachineDuration, HigherMotionSetsCoverLowerOnesByWeight)
{
    CountingAllocator allocator;
    Parameters parameters{{}, allocator};
    // Declared before the clips that will point at them, so at the end of the test the clips are
    // released first.
    animation::ClipMuscleConstant muscles[2];
    jorvel_test::AssetPtr<AnimationClip> clips[2];
    animation::AnimationSet* set = animation::CreateAnimationSet(2, allocator);
    animation::BlendTreeNodeConstant leaves[2];
    OffsetPtr<animation::BlendTreeNodeConstant> leafRefs[2];
    animation::BlendTreeConstant trees[2];
    OffsetPtr<animation::BlendTreeConstant> treeRefs[2];
    for (int i = 0; i < 2; ++i)
    {
        // Gives stop times of 2 and 4 seconds.
        muscles[i].m_StopTime = 2.0f * float(i + 1);
        clips[i] = jorvel_test::NewAnimationAsset<AnimationClip>();
        clips[i]->SetRuntimeAsset(&muscles[i]);
        // The animation set gets a plain pointer; the clips array keeps ownership and must outlive
        // the set.
        set->m_ClipConstant[i].m_Clip = clips[i].get();
        leaves[i].m_ClipIndex = i;
        leafRefs[i].Set(&leaves[i]);
        // Each tree is a single leaf that plays clip i, so the length of a tree is the length of
        // its clip.
        trees[i].m_NodeCount = 1;
        trees[i].m_NodeArray.Set(&leafRefs[i]);
        treeRefs[i].Set(&trees[i]);
    }
    MachineBuilder builder;
    StateConstant& state = builder.AddState(10);
    // Motion set 0 uses tree 0 and motion set 1 uses tree 1.
    int32_t indices[2] = {0, 1};
    state.m_BlendTreeConstantIndexCount = 2;
    state.m_BlendTreeConstantIndexArray.Set(indices);
    state.m_BlendTreeCount = 2;
    state.m_BlendTreeConstantArray.Set(treeRefs);
    StateMachineConstant& constant = builder.Finish();
    // Must come before the runner is made, since its memory and workspace are created from the
    // constant.
    constant.m_MotionSetCount = 2;
    uint8_t readTriggers[1] = {};
    // Set 1 covers a quarter of set 0, so their shares are 1 x (1 - 0.25) = 0.75 and 0.25.
    const float weights[2] = {1.0f, 0.25f};
    {
        // The inner scope destroys the runner before the animation set it points to is freed.
        Runner run(constant, parameters, allocator, readTriggers);
        run.m_Input.m_AnimationSet = set;
        run.m_Input.m_MotionSetWeights = weights;
        run.Step();
        EXPECT_FLOAT_EQ(run.m_Memory->m_CurrentStateDuration, 0.75f * 2.0f + 0.25f * 4.0f);
        // The state lasts 1.5 + 1 = 2.5 seconds, so one frame moves its normalized time by 1/60 /
        // 2.5, about 0.0067.
        EXPECT_FLOAT_EQ(run.m_Memory->m_CurrentStatePreviousTime, kFrame / 2.5f);
    }
    animation::DestroyAnimationSet(set, allocator);
}
