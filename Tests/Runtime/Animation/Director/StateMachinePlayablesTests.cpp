// A state machine driving its motion set's playables: the state-machine
// mixer over a current and a next state mixer (one clip playable, then the
// held-pose playable, each) and the interrupted-pose playable.
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Runtime/jorvel/statemachine/StateMachineTestSupport.h"
#include "Tests/Support/AnimationAssets.h"

#include <cmath>

using namespace jorvel_test;

namespace
{
constexpr uint32_t kFlag = 51;

class StateMachinePlayables : public DirectorTest
{
protected:
    void SetUp() override
    {
        m_Muscle.m_StartTime = 0.0f;
        m_Muscle.m_StopTime = 2.0f;
        m_Clip->SetRuntimeAsset(&m_Muscle);
        m_Set = jorvel::animation::CreateAnimationSet(1, m_Allocator);
        m_Set->m_ClipConstant[0].m_Clip = m_Clip.get();
        m_Leaf.m_ClipIndex = 0;
        m_LeafRef.Set(&m_Leaf);
        m_Tree.m_NodeCount = 1;
        m_Tree.m_NodeArray.Set(&m_LeafRef);

        m_Machine = m_Graph->ConstructPlayable<AnimationStateMachineMixerPlayable>();
        m_Machine->SetInputCount(3);
        for (int side = 0; side < 2; ++side)
        {
            AnimationMixerPlayable* state = m_Graph->ConstructPlayable<AnimationMixerPlayable>();
            state->SetInputCount(2);
            m_Clips[side] = m_Graph->ConstructPlayable<AnimationClipPlayable>();
            m_Poses[side] = m_Graph->ConstructPlayable<AnimationPosePlayable>();
            ASSERT_TRUE(Playable::Connect(m_Clips[side], state, 0, 0));
            ASSERT_TRUE(Playable::Connect(m_Poses[side], state, 0, 1));
            ASSERT_TRUE(Playable::Connect(state, m_Machine, 0, side));
            m_States[side] = state;
        }
        m_Interrupted = m_Graph->ConstructPlayable<AnimationPosePlayable>();
        ASSERT_TRUE(Playable::Connect(m_Interrupted, m_Machine, 0, 2));
    }
    void TearDown() override { jorvel::animation::DestroyAnimationSet(m_Set, m_Allocator); }

    void Attach(Runner& run)
    {
        run.m_Input.m_AnimationSet = m_Set;
        run.m_Output->m_StateMixers = &m_Machine;
    }
    void SetBool(uint32_t key, bool value) { m_Parameters.values->m_BoolValues[m_Parameters.Slot(key)] = value ? 1 : 0; }

    CountingAllocator m_Allocator;
    Parameters m_Parameters{{{kFlag, jorvel::kBoolType}}, m_Allocator};
    uint8_t m_ReadTriggers[1] = {};
    jorvel::animation::ClipMuscleConstant m_Muscle;
    AssetPtr<AnimationClip> m_Clip = NewAnimationAsset<AnimationClip>();
    jorvel::animation::AnimationSet* m_Set = nullptr;
    jorvel::animation::BlendTreeNodeConstant m_Leaf;
    OffsetPtr<jorvel::animation::BlendTreeNodeConstant> m_LeafRef;
    jorvel::animation::BlendTreeConstant m_Tree;

    PlayableGraph* m_Graph = MakeGraph();
    AnimationStateMachineMixerPlayable* m_Machine = nullptr;
    AnimationMixerPlayable* m_States[2] = {};
    AnimationClipPlayable* m_Clips[2] = {};
    AnimationPosePlayable* m_Poses[2] = {};
    AnimationPosePlayable* m_Interrupted = nullptr;
};
} // namespace

// Idle plays the 2-second clip; Still has no motion and no write-defaults,
// so its side holds the last pose through its pose playable.
TEST_F(StateMachinePlayables, ClipStateThenStateWithoutMotionHoldingThePose)
{
    MachineBuilder builder;
    StateConstant& idle = builder.AddState(10);
    idle.m_Looping = 1;
    idle.m_StateSpeed = 1.0f;
    builder.SetMotion(idle, &m_Tree);
    builder.AddState(20);
    TransitionConstant& still = builder.AddTransition(builder.stateTransitions[0], 1);
    builder.AddCondition(still, kConditionModeIf, kFlag);
    still.m_Duration = 0.5f;
    Runner run(builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
    Attach(run);

    // The initial state starts at time 0 with its clip and full weight.
    run.m_Input.m_DeltaTime = 0.0f;
    SetStateMachineInInitialState(run.m_Constant, run.m_Input, *run.m_Output, *run.m_Memory, *run.m_Workspace);
    EXPECT_EQ(m_Clips[0]->GetClip(), m_Clip.get());
    EXPECT_EQ(run.m_Memory->m_MotionSetAutoWeightArray[0], 1.0f);
    EXPECT_EQ(run.m_Memory->m_CurrentStatePreviousTime, 0.0f);
    EXPECT_EQ(run.m_Output->m_CurrentMessage, kStateMachineMessageEnter);
    run.m_Input.m_DeltaTime = kFrame;

    for (int frame = 0; frame < 30; ++frame)
        run.Step();
    // The clip was assigned when the state started, and plays at 1/(2 s).
    EXPECT_EQ(m_Clips[0]->GetClip(), m_Clip.get());
    EXPECT_EQ(m_States[0]->GetInputWeight(0), 1.0f);
    EXPECT_EQ(m_States[0]->GetInputWeight(1), 0.0f);
    EXPECT_NEAR(run.m_Memory->m_CurrentStatePreviousTime, 0.25f, 1e-5f);
    EXPECT_NEAR(m_Clips[0]->GetTime(), 0.5, 1e-5);
    EXPECT_NEAR(run.m_Memory->m_CurrentStateDuration, 2.0f, 1e-6f);
    EXPECT_EQ(m_Clips[0]->GetStateInfo().m_Name, 10u);
    EXPECT_EQ(m_Clips[0]->GetStateInfo().m_Loop, 1);
    EXPECT_FALSE(run.m_Output->m_HoldsPose);
    EXPECT_EQ(run.m_Memory->m_MotionSetAutoWeightArray[0], 1.0f);
    EXPECT_EQ(m_Machine->GetInputWeight(0), 1.0f);
    EXPECT_EQ(m_Machine->GetInputWeight(1), 0.0f);

    SetBool(kFlag, true);
    run.Step();
    ASSERT_TRUE(run.m_Memory->m_InTransition);
    EXPECT_TRUE(run.m_Output->m_HoldsPose);
    EXPECT_EQ(m_States[1]->GetInputWeight(1), 1.0f);
    EXPECT_TRUE(m_Poses[1]->GetCapturePending());
    SetBool(kFlag, false);
    // Half a normalized duration of a 2-second state: about 60 frames.
    int frames = 1;
    while (run.m_Memory->m_InTransition && frames < 200)
    {
        run.Step();
        ++frames;
        if (run.m_Memory->m_InTransition)
        {
            EXPECT_NEAR(m_Machine->GetInputWeight(1), run.m_Memory->m_TransitionTime, 1e-6f);
            EXPECT_NEAR(m_Machine->GetInputWeight(0), 1.0f - run.m_Memory->m_TransitionTime, 1e-6f);
        }
    }
    // The taking frame adds nothing; each later one (1/60) / 2 s of the
    // source over the 0.5 duration, summed in float32.
    int expected = 1;
    for (float time = 0.0f; time < 1.0f; ++expected)
        time += (kFrame / 2.0f) / 0.5f;
    EXPECT_EQ(frames, expected);
    EXPECT_EQ(run.m_Memory->m_CurrentStateIndex, 1u);
    // The next evaluation swaps the state mixers: Still's mixer is current.
    run.Step();
    EXPECT_EQ(m_Machine->GetStateMixerPlayable(true), m_States[1]);
    EXPECT_TRUE(run.m_Output->m_HoldsPose);
    EXPECT_EQ(m_States[1]->GetInputWeight(1), 1.0f);
}

// Idle -> Walk on the flag; Walk's own transition to Run interrupts it: the
// blend so far freezes in the interrupted pose at input 0 until Run is
// reached, and the next evaluation puts the arrangement back.
TEST_F(StateMachinePlayables, InterruptionFreezesTheBlendInThePosePlayable)
{
    MachineBuilder builder;
    for (uint32_t key : {10u, 20u, 30u})
        builder.SetMotion(builder.AddState(key), &m_Tree);
    TransitionConstant& walk = builder.AddTransition(builder.stateTransitions[0], 1);
    builder.AddCondition(walk, kConditionModeIf, kFlag);
    walk.m_Duration = 0.5f;
    walk.m_InterruptionSource = kInterruptionSourceDestination;
    TransitionConstant& run = builder.AddTransition(builder.stateTransitions[1], 2);
    builder.AddCondition(run, kConditionModeIfNot, kFlag);
    run.m_Duration = 0.1f;
    Runner machine(builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
    Attach(machine);

    machine.Step();
    SetBool(kFlag, true);
    machine.Step();
    ASSERT_TRUE(machine.m_Memory->m_InTransition);
    EXPECT_EQ(m_Machine->GetInterruptedInputIndex(), 2);
    for (int frame = 0; frame < 10; ++frame)
        machine.Step();
    EXPECT_GT(m_Machine->GetInputWeight(1), 0.0f);

    SetBool(kFlag, false);
    machine.Step();
    EXPECT_TRUE(machine.m_Output->m_Interrupted);
    EXPECT_EQ(machine.m_Output->m_InterruptedMessage, kStateMachineMessageExit);
    EXPECT_EQ(machine.m_Memory->m_NextStateIndex, 2u);
    EXPECT_EQ(machine.m_Memory->m_InterruptedStateIndex, 1u);
    EXPECT_TRUE(machine.m_Memory->m_InInterruptedTransition);
    EXPECT_EQ(m_Machine->GetInterruptedInputIndex(), 0);
    EXPECT_EQ(m_Machine->GetInput(0).playable, m_Interrupted);
    EXPECT_TRUE(m_Interrupted->GetCapturePending());
    // The frozen side counts as one active input.
    EXPECT_EQ(GetActiveChildCount(*machine.m_Output, *machine.m_Memory, 0, true), 1u);

    int frames = 0;
    while (machine.m_Memory->m_InTransition && frames++ < 100)
        machine.Step();
    ASSERT_FALSE(machine.m_Memory->m_InTransition);
    EXPECT_EQ(machine.m_Memory->m_CurrentStateIndex, 2u);
    machine.Step();
    EXPECT_FALSE(machine.m_Memory->m_InInterruptedTransition);
    EXPECT_EQ(m_Machine->GetInterruptedInputIndex(), 2);
    EXPECT_EQ(m_Machine->GetInput(2).playable, m_Interrupted);
    EXPECT_EQ(m_Machine->GetInputWeight(0), 1.0f);
    EXPECT_EQ(m_Clips[1]->GetClip(), m_Clip.get());
}

// Parameters drive the state's speed, mirror, cycle offset and time; the
// clip playable gets the state's values combined with its leaf's.
TEST_F(StateMachinePlayables, ParametersDriveTheClipPlayable)
{
    constexpr uint32_t kSpeed = 60, kMirror = 61, kCycle = 62, kTime = 63;
    Parameters parameters{{{kSpeed, jorvel::kFloatType}, {kMirror, jorvel::kBoolType}, {kCycle, jorvel::kFloatType},
                           {kTime, jorvel::kFloatType}},
                          m_Allocator};
    parameters.SetFloat(kSpeed, 2.0f);
    parameters.values->m_BoolValues[parameters.Slot(kMirror)] = 1;
    parameters.SetFloat(kCycle, 1.7f);
    m_Leaf.m_LeafFlags[jorvel::animation::kLeafMirrorFlag] = 1;
    m_Leaf.m_CycleOffset = 0.1f;

    MachineBuilder builder;
    StateConstant& state = builder.AddState(10);
    builder.SetMotion(state, &m_Tree);
    state.m_StateSpeed = -0.5f;
    state.m_SpeedParameterKey = kSpeed;
    state.m_MirrorParameterKey = kMirror;
    state.m_CycleOffsetParameterKey = kCycle;
    state.m_FootIK = 1;
    Runner run(builder.Finish(), parameters, m_Allocator, m_ReadTriggers);
    Attach(run);
    run.Step();

    const AnimationClipPlayable& clip = *m_Clips[0];
    EXPECT_FLOAT_EQ(clip.GetClipSpeed(), -0.5f);
    // Mirrored by the parameter and by the leaf: not mirrored.
    EXPECT_FALSE(clip.GetMirror());
    // Half a cycle for the mirror, the offset clamped to 1, then the leaf's.
    EXPECT_FLOAT_EQ(clip.GetCycleOffset(), 1.6f);
    EXPECT_TRUE(clip.GetFootIK());
    EXPECT_TRUE(run.m_Output->m_IKOnFeet);
    // 2 s of clip at 1 x 2 x |-0.5|.
    EXPECT_FLOAT_EQ(run.m_Memory->m_CurrentStateDuration, 2.0f);
    EXPECT_FLOAT_EQ(run.m_Memory->m_CurrentStateSpeedModifier, 2.0f);
    EXPECT_FLOAT_EQ(run.m_Memory->m_CurrentStatePreviousTime, kFrame / 2.0f);
    EXPECT_EQ(clip.GetParameterPreviousTime(), -1.0f);
    EXPECT_FLOAT_EQ(clip.GetStateInfo().m_SpeedMultiplier, 2.0f);

    // A time parameter replaces the state's time for sampling.
    state.m_TimeParameterKey = kTime;
    parameters.SetFloat(kTime, 0.3f);
    run.Step();
    EXPECT_FLOAT_EQ(clip.GetParameterTime(), 0.3f);
    EXPECT_NEAR(clip.GetTime(), 0.6, 1e-6);
    EXPECT_FLOAT_EQ(clip.GetStateInfo().m_NormalizedTime, kFrame);

    // Speed 0: an infinite duration, and the time stands still.
    parameters.SetFloat(kSpeed, 0.0f);
    const float before = run.m_Memory->m_CurrentStatePreviousTime;
    run.Step();
    EXPECT_TRUE(std::isinf(run.m_Memory->m_CurrentStateDuration));
    EXPECT_EQ(run.m_Memory->m_CurrentStatePreviousTime, before);
}

// A goto by key into a state with motion gives the next side that state's
// clip: Still has none, so nothing else would have put it there.
TEST_F(StateMachinePlayables, GotoGivesTheNextSideTheTargetStatesClips)
{
    MachineBuilder builder;
    builder.AddState(10);
    builder.SetMotion(builder.AddState(20), &m_Tree);
    Runner run(builder.Finish(), m_Parameters, m_Allocator, m_ReadTriggers);
    Attach(run);
    run.Step();
    ASSERT_EQ(m_Clips[1]->GetClip(), nullptr);

    run.m_Goto = GotoStateInfo{20, 0.0f, 0.0f, 0.5f, 0.0f, 0};
    run.m_Memory->m_ActiveGotoState = 1;
    run.Step();
    ASSERT_TRUE(run.m_Memory->m_InDynamicTransition);
    EXPECT_EQ(m_Clips[1]->GetClip(), m_Clip.get());
    EXPECT_EQ(m_States[1]->GetInputWeight(0), 1.0f);
    EXPECT_FALSE(run.m_Output->m_HoldsPose);
}
