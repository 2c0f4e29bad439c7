// The controller playable over an in-memory controller: the sub-graph it
// builds per layer, its parameter results, triggers consumed by
// transitions, layer weights, state information, playback and the warnings
// of an invalid controller or layer.
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/GenericBinding.h"
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/animation/ClipBindings.h"
#include "Runtime/jorvel/memory/MemoryBlob.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"
#include "Tests/Runtime/Animation/Director/AnimatorControllerTestSupport.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/LogCapture.h"

#include <string>
#include <vector>

using namespace controller_test;
using jorvel::animation::ControllerConstant;

namespace
{
// The object model with the controller classes; this binary starts nothing else of it.
void EnsureControllerClasses()
{
    // A local static is initialised on the first call only, so the registration runs once however
    // many fixtures are built.
    static const bool registered = [] {
        // The clip class too, for the tests that play real clips.
        jorvel_test::EnsureAnimationAssetClasses();
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        // Looks up one type as the sign that its whole group is registered, and skips the group if
        // it is there. The next lookup does the same for the controller classes, so a group
        // already present is not registered twice.
        if (TypeManager::Get().FindTypeByPersistentTypeID(130) == nullptr)
            RegisterAllClasses();
        if (TypeManager::Get().FindTypeByPersistentTypeID(91) == nullptr)
            RegisterAnimatorControllerClasses();
        // Comes last so that it covers the types of both groups.
        TypeManager::Get().InitializeAllTypes();
        return true;
    }();
    (void)registered;
}

// Gives each test a graph with one output and a controller called Walker over the in-memory
// records. The graph owns the playables, the fixture owns the controllers through m_Controllers,
// and the records have to outlive both because the controllers point into them.
class ControllerPlayable : public DirectorTest
{
protected:
    ControllerPlayable()
    {
        // Has to run before the first controller is created, since creating one needs its class to
        // be registered.
        EnsureControllerClasses();
        m_Controller = MakeController("Walker", &m_Records.constant);
        m_Output = m_Graph->CreateOutput<AnimationPlayableOutput>("Animation");
    }
    ~ControllerPlayable() override
    {
        // The graph goes first: its playables point at the controllers.
        manager.reset();
        // MakeController lists a controller once when it makes it, so each is destroyed once here,
        // including those a test has replaced or made invalid.
        for (AnimatorController* controller : m_Controllers)
            DestroySingleObject(controller);
    }

    AnimatorController* MakeController(const char* name, const ControllerConstant* constant)
    {
        AnimatorController* controller = CreateAnimatorController(name);
        // Passes on a pointer to the caller's records, which must stay alive as long as a playable
        // uses the controller. Null is allowed and gives an invalid controller, which is how the
        // Broken test gets one.
        controller->SetControllerConstant(constant);
        dynamic_array<AnimationClip*> clips(kMemTempAlloc);
        // One slot that holds null: the clip table has an entry for the leaves to refer to, but
        // there is nothing to play. Tests that need real clips replace the table afterwards.
        clips.push_back(nullptr);
        controller->SetAnimationClips(clips);
        m_Controllers.push_back(controller);
        return controller;
    }
    AnimatorControllerPlayable* MakePlayable(RuntimeAnimatorController* controller)
    {
        AnimatorControllerPlayable* playable = m_Graph->ConstructPlayable<AnimatorControllerPlayable>();
        // Setting the controller builds the memory and the sub-graph at once, so the tests can
        // look at both before a first frame.
        playable->SetAnimatorController(controller);
        // The output has one source, so a second MakePlayable in the same test moves the output
        // over to the newer playable.
        m_Output->SetSourcePlayable(playable);
        return playable;
    }
    void Frames(int count, float delta = kFrame)
    {
        for (int i = 0; i < count; ++i)
            m_Graph->Evaluate(delta);
    }
    // The cast is unchecked, so this is for inputs known to hold animation playables. An empty
    // input comes back as null, and the callers that can meet one test for it.
    static AnimationPlayable* Input(const Playable* playable, int index)
    {
        return static_cast<AnimationPlayable*>(playable->GetInput(index).playable);
    }

    // Declared first among the members, so the records exist before the constructor body points a
    // controller at them and are destroyed after the destructor body has removed graph and
    // controllers.
    ControllerRecords m_Records;
    PlayableGraph* m_Graph = MakeGraph();
    AnimationPlayableOutput* m_Output = nullptr;
    AnimatorController* m_Controller = nullptr;
    std::vector<AnimatorController*> m_Controllers;
};
} // namespace

// Walks the sub-graph from the top down as it stands straight after SetAnimatorController, with no
// frame evaluated. The shape is controller, layer mixer, one state machine mixer per layer, and
// below that two state mixers and a pose playable.
TEST_F(ControllerPlayable, EachLayerGetsAStateMachineMixerOverTwoStateMixersAndAPosePlayable)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    ASSERT_TRUE(playable->IsInitialized());
    EXPECT_EQ(playable->GetTag(), 3);
    ASSERT_EQ(playable->GetInputCount(), 1);
    auto* layers = dynamic_cast<AnimationLayerMixerPlayable*>(Input(playable, 0));
    ASSERT_NE(layers, nullptr);
    EXPECT_EQ(layers, playable->GetLayerMixer());
    EXPECT_EQ(layers->GetTag(), 7);
    ASSERT_EQ(layers->GetInputCount(), 2);
    for (uint32_t layer = 0; layer < 2; ++layer)
    {
        SCOPED_TRACE(layer);
        auto* machine = dynamic_cast<AnimationStateMachineMixerPlayable*>(Input(layers, int(layer)));
        ASSERT_NE(machine, nullptr);
        // The mixer reached through the graph and the one the controller playable hands out have
        // to be the same object, or later weight changes would go to a mixer that does not play.
        EXPECT_EQ(machine, playable->GetStateMachineMixer(layer, 0));
        EXPECT_EQ(machine->GetTag(), 7);
        // Wiring the sub-graph leaves the flag down, so a freshly built mixer does not ask for a
        // rebuild.
        EXPECT_FALSE(machine->GetConnectionChanged());
        // Input 2 is the place for the interrupted pose while no interrupted transition runs;
        // inputs 0 and 1 hold the current and the next state.
        EXPECT_EQ(machine->GetInterruptedInputIndex(), 2);
        ASSERT_EQ(machine->GetInputCount(), 3);
        // The current state has the full weight before any frame, so the first evaluation already
        // has a pose to show.
        EXPECT_EQ(machine->GetInputWeight(0), 1.0f);
        EXPECT_EQ(machine->GetInputWeight(1), 0.0f);
        EXPECT_EQ(machine->GetInputWeight(2), 0.0f);
        auto* interrupted = dynamic_cast<AnimationPosePlayable*>(Input(machine, 2));
        ASSERT_NE(interrupted, nullptr);
        EXPECT_EQ(interrupted->GetTag(), 7);
        for (int side = 0; side < 2; ++side)
        {
            SCOPED_TRACE(side);
            AnimationPlayable* state = Input(machine, side);
            ASSERT_NE(dynamic_cast<AnimationMixerPlayable*>(state), nullptr);
            // The cast above would also accept a class derived from the plain mixer, so this one
            // rules out the state machine mixer.
            EXPECT_EQ(dynamic_cast<AnimationStateMachineMixerPlayable*>(state), nullptr);
            EXPECT_EQ(state->GetTag(), 7);
            // One clip per leaf of the largest tree, then the held pose.
            ASSERT_EQ(state->GetInputCount(), 2);
            auto* clip = dynamic_cast<AnimationClipPlayable*>(Input(state, 0));
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->GetTag(), 7);
            auto* held = dynamic_cast<AnimationPosePlayable*>(Input(state, 1));
            ASSERT_NE(held, nullptr);
            EXPECT_EQ(held->GetTag(), 7);
            // Every input starts at weight 0; the initial state, whose leaf
            // has no clip and which does not write defaults, then holds the
            // pose on the current side.
            EXPECT_EQ(state->GetInputWeight(0), 0.0f);
            EXPECT_EQ(state->GetInputWeight(1), side == 0 ? 1.0f : 0.0f);
        }
    }
    // A clip playable made elsewhere keeps its kind.
    EXPECT_EQ(m_Graph->ConstructPlayable<AnimationClipPlayable>()->GetTag(), 1);
}

TEST_F(ControllerPlayable, LayerZeroMixesAtFullWeightWhateverItsLayerWeight)
{
    // The weights are written straight into the live controller memory and take effect at the next
    // evaluation. Layer 0 gets 0.3 to show that its stored weight is passed over, and layer 1 gets
    // 0.4 to show that its own is used.
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    jorvel::animation::ControllerMemory& memory = *playable->GetControllerMemory();
    memory.m_LayerWeights[0] = 0.3f;
    memory.m_LayerWeights[1] = 0.4f;
    Frames(1);
    AnimationLayerMixerPlayable* layers = playable->GetLayerMixer();
    EXPECT_EQ(layers->GetInputWeight(0), 1.0f);
    EXPECT_EQ(layers->GetLayerWeight(0), 1.0f);
    EXPECT_FALSE(layers->GetLayerParameters(0)->m_Additive);
    // Layer 1: its weight times its motion set's auto weight (1 for a playing state).
    EXPECT_FLOAT_EQ(layers->GetInputWeight(1), 0.4f);
    EXPECT_FLOAT_EQ(layers->GetLayerWeight(1), 0.4f);
    EXPECT_TRUE(layers->GetLayerParameters(1)->m_Additive);
}

TEST_F(ControllerPlayable, ParameterCallsAnswerByKeyAndType)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        GetSetValueResult (*call)(AnimatorControllerPlayable&);
        GetSetValueResult expected;
    };
    // The rows run in this order on one playable, and the checks after the loop read what they
    // leave behind. Bools and triggers accept each other's calls, while floats and ints accept
    // only their own type.
    const Case cases[] = {
        {"trigger of an unknown key", [](AnimatorControllerPlayable& p) { return p.SetTrigger(kMissing); }, kParameterDoesNotExist},
        {"trigger of a float", [](AnimatorControllerPlayable& p) { return p.SetTrigger(kSpeed); }, kParameterMismatchType},
        {"trigger of a bool", [](AnimatorControllerPlayable& p) { return p.SetTrigger(kFlag); }, kParameterIsOk},
        {"bool of a trigger", [](AnimatorControllerPlayable& p) { return p.SetBool(kUnused, true); }, kParameterIsOk},
        {"float of an int", [](AnimatorControllerPlayable& p) { return p.SetFloat(kCount, 1.0f); }, kParameterMismatchType},
        {"int of a float", [](AnimatorControllerPlayable& p) { return p.SetInteger(kSpeed, 1); }, kParameterMismatchType},
        {"float", [](AnimatorControllerPlayable& p) { return p.SetFloat(kSpeed, 2.5f); }, kParameterIsOk},
        {"int", [](AnimatorControllerPlayable& p) { return p.SetInteger(kCount, 7); }, kParameterIsOk},
        {"reset of an unknown key", [](AnimatorControllerPlayable& p) { return p.ResetTrigger(kMissing); }, kParameterDoesNotExist},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.call(*playable), c.expected) << c.what;

    bool flag = false, unused = false;
    float speed = 0.0f;
    int32_t count = 0;
    // Flag was set by the SetTrigger row, so a trigger call on a bool really stores true.
    EXPECT_EQ(playable->GetBool(kFlag, flag), kParameterIsOk);
    EXPECT_TRUE(flag);
    EXPECT_EQ(playable->GetBool(kUnused, unused), kParameterIsOk);
    EXPECT_TRUE(unused);
    EXPECT_EQ(playable->GetFloat(kSpeed, speed), kParameterIsOk);
    EXPECT_EQ(speed, 2.5f);
    EXPECT_EQ(playable->GetInteger(kCount, count), kParameterIsOk);
    EXPECT_EQ(count, 7);
    // The refused calls changed nothing, and failing getters write 0.
    float notAFloat = 1.0f;
    // The variable starts at 1, so a getter that left its result alone on failure would be
    // noticed. The key exists here but belongs to an int.
    EXPECT_EQ(playable->GetFloat(kCount, notAFloat), kParameterMismatchType);
    EXPECT_EQ(notAFloat, 0.0f);
    int32_t missing = 3;
    EXPECT_EQ(playable->GetInteger(kMissing, missing), kParameterDoesNotExist);
    EXPECT_EQ(missing, 0);
    // Resetting also works on a bool and clears it in the same way as a trigger.
    EXPECT_EQ(playable->ResetTrigger(kFlag), kParameterIsOk);
    EXPECT_EQ(playable->GetBool(kFlag, flag), kParameterIsOk);
    EXPECT_FALSE(flag);
}

TEST_F(ControllerPlayable, ATriggerStaysSetUntilATransitionConsumesIt)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    ASSERT_EQ(playable->SetTrigger(kUnused), kParameterIsOk);
    // Several frames, so that a trigger which merely lasted for one evaluation would already be
    // gone.
    Frames(5);
    bool value = false;
    playable->GetBool(kUnused, value);
    EXPECT_TRUE(value) << "no transition reads it";
    EXPECT_FALSE(playable->IsInTransitionInternal(0));

    ASSERT_EQ(playable->SetTrigger(kGo), kParameterIsOk);
    // One frame is enough to read the trigger, start the transition and clear the trigger.
    Frames(1);
    EXPECT_TRUE(playable->IsInTransitionInternal(0));
    playable->GetBool(kGo, value);
    EXPECT_FALSE(value) << "consumed by Idle -> Move";
    // Starting a transition clears the trigger its condition reads and leaves the other triggers
    // set.
    playable->GetBool(kUnused, value);
    EXPECT_TRUE(value);

    AnimatorStateInfo current, next;
    // During the transition both slots are filled: Idle is still the current state and Move the
    // next one.
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kCurrentState, current));
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kNextState, next));
    EXPECT_EQ(current.m_Name, kIdle);
    // The test records derive the path keys from the name key by these offsets, so swapped fields
    // would show up as a wrong thousand.
    EXPECT_EQ(current.m_Path, kIdle + 1000);
    EXPECT_EQ(current.m_FullPath, kIdle + 2000);
    EXPECT_EQ(current.m_Loop, 1);
    // Without a clip a state lasts one second.
    EXPECT_NEAR(current.m_NormalizedTime, 6 * kFrame, 1e-5f);
    EXPECT_EQ(current.m_Length, 1.0f);
    EXPECT_EQ(next.m_Name, kMove);
    EXPECT_EQ(next.m_Loop, 0);
    // One past the four known slots; an unknown slot gives false instead of some state's data.
    EXPECT_FALSE(playable->GetAnimatorStateInfo(0, StateInfoIndex(4), current));
    // Layer 1's machine is not in a transition: no next state.
    EXPECT_FALSE(playable->GetAnimatorStateInfo(1, kNextState, next));

    // 0.25 s later Move is current.
    Frames(16);
    EXPECT_FALSE(playable->IsInTransitionInternal(0));
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kCurrentState, current));
    EXPECT_EQ(current.m_Name, kMove);
}

// Writes the memory of layer 0's state machine by hand and runs no frame afterwards, so the values
// come back exactly as stored. The numbers differ in every slot, such as 0.1, 1.1 and 2.1 for the
// current state, and a getter that mixed up two slots would return a neighbour's value.
TEST_F(ControllerPlayable, EachStateSlotReportsItsOwnIndexTimeLengthAndSpeed)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    jorvel::statemachine::StateMachineMemory* memory = playable->GetStateMachineMemory(0);
    ASSERT_NE(nullptr, memory);
    // Needed for the next state to be reported at all, as the end of the test shows.
    memory->m_InTransition = 1;
    memory->m_CurrentStateIndex = 0;
    memory->m_CurrentStatePreviousTime = 0.1f;
    memory->m_CurrentStateDuration = 1.1f;
    memory->m_CurrentStateSpeedModifier = 2.1f;
    memory->m_NextStateIndex = 1;
    memory->m_NextStatePreviousTime = 0.2f;
    memory->m_NextStateDuration = 1.2f;
    memory->m_NextStateSpeedModifier = 2.2f;
    // There are two states for four slots, so exit shares its index with next, and interrupted
    // with current. The times, lengths and speeds tell them apart.
    memory->m_ExitStateIndex = 1;
    memory->m_ExitStatePreviousTime = 0.3f;
    memory->m_ExitStateDuration = 1.3f;
    memory->m_ExitStateSpeedModifier = 2.3f;
    memory->m_InterruptedStateIndex = 0;
    memory->m_InterruptedStatePreviousTime = 0.4f;
    memory->m_InterruptedStateDuration = 1.4f;
    memory->m_InterruptedStateSpeedModifier = 2.4f;
    struct Case
    {
        StateInfoIndex which;
        uint32_t name;
        float time, length, speed;
    };
    const Case cases[] = {
        {kCurrentState, kIdle, 0.1f, 1.1f, 2.1f},
        {kNextState, kMove, 0.2f, 1.2f, 2.2f},
        {kExitState, kMove, 0.3f, 1.3f, 2.3f},
        {kInterruptedState, kIdle, 0.4f, 1.4f, 2.4f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.which);
        AnimatorStateInfo info;
        ASSERT_TRUE(playable->GetAnimatorStateInfo(0, c.which, info));
        EXPECT_EQ(c.name, info.m_Name);
        // Exact comparison works because the stored time is handed on without arithmetic.
        EXPECT_EQ(c.time, info.m_NormalizedTime);
        EXPECT_EQ(c.length, info.m_Length);
        EXPECT_EQ(c.speed, info.m_SpeedMultiplier);
    }
    // Only the flag changes; the next state's fields keep their values, so the refusal below
    // depends on the flag alone.
    memory->m_InTransition = 0;
    AnimatorStateInfo info;
    EXPECT_FALSE(playable->GetAnimatorStateInfo(0, kNextState, info)) << "no next state outside a transition";
    // The exit state does not depend on a running transition and is still reported.
    EXPECT_TRUE(playable->GetAnimatorStateInfo(0, kExitState, info));
    EXPECT_FALSE(playable->GetAnimatorStateInfo(0, StateInfoIndex(-1), info));
}

TEST_F(ControllerPlayable, FirstEvaluationRunsFromZeroToOneToTwo)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    // A reference into the live memory, so each check sees the value as the last call left it.
    const jorvel::animation::ControllerMemory& memory = *playable->GetControllerMemory();
    EXPECT_EQ(memory.m_FirstEval, 0);
    // Clearing moves the value from 1 to 2 and does nothing at 0. Otherwise a call made before the
    // first real frame would use up the first evaluation.
    playable->ClearFirstEvaluationFlag();
    EXPECT_EQ(memory.m_FirstEval, 0);
    Frames(1, 0.0f);
    EXPECT_EQ(memory.m_FirstEval, 0) << "a frame without time does not count";
    Frames(1);
    EXPECT_EQ(memory.m_FirstEval, 1);
    Frames(1);
    EXPECT_EQ(memory.m_FirstEval, 1) << "until the animator has evaluated";
    playable->ClearFirstEvaluationFlag();
    EXPECT_EQ(memory.m_FirstEval, 2);
    // At 2 the sequence is over: neither a further clear nor a further frame changes the value.
    playable->ClearFirstEvaluationFlag();
    Frames(1);
    EXPECT_EQ(memory.m_FirstEval, 2);
}

// Follows one trigger through playback. Normal frames leave the state machines and the trigger
// alone, and then one forced PrepareFrame starts the transition and consumes the trigger.
TEST_F(ControllerPlayable, InPlaybackOnlyAForcedPrepareMovesTheStateMachines)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    JorvelAllocator allocator(kMemAnimation);
    // Gives the current state some time, so that the recorded memory is not just the starting
    // memory.
    Frames(3);
    playable->PrepareForPlayback(allocator);
    ASSERT_TRUE(playable->IsInitialized());
    // The recorded frame: a copy of the present memory.
    size_t size = 0;
    jorvel::animation::ControllerMemory* recorded = jorvel::animation::CopyBlob(*playable->GetControllerMemory(), allocator, size);
    ASSERT_NE(recorded, nullptr);
    playable->SetRecorderData(*recorded, allocator);
    EXPECT_EQ(playable->GetControllerMemory()->m_InPlayback, 1);

    // Taken only now, because SetRecorderData can move the controller memory to another block. A
    // reference from before that call could point at the former memory.
    const StateMachineMemory& machine = *playable->GetStateMachineMemory(0);
    const float time = machine.m_CurrentStatePreviousTime;
    // Parameters can still be set during playback; what stops is the state machine that would read
    // them.
    ASSERT_EQ(playable->SetTrigger(kGo), kParameterIsOk);
    Frames(3);
    // The time has stood still for three frames, so not even the current state advances.
    EXPECT_EQ(machine.m_CurrentStatePreviousTime, time);
    EXPECT_FALSE(machine.m_InTransition);
    bool go = false;
    playable->GetBool(kGo, go);
    EXPECT_TRUE(go);

    FrameData frame;
    frame.deltaTime = kFrame;
    // The last argument forces the step. It is the one difference from the frames above, so the
    // transition that follows comes from it.
    playable->PrepareFrame(frame, playable, true);
    EXPECT_TRUE(playable->IsInTransitionInternal(0));
    playable->GetBool(kGo, go);
    EXPECT_FALSE(go);
    // SetRecorderData does not take over the recorded memory, so the caller frees it. CopyBlob
    // made it as one block, and one Deallocate is enough.
    allocator.Deallocate(recorded);
}

TEST_F(ControllerPlayable, RecordedMemoryOfAnotherControllerIsRefused)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    JorvelAllocator allocator(kMemAnimation);
    // One layer over one machine: another layout.
    ControllerConstant other;
    // Borrows the parameters and the reference arrays of the usual records. With the counts at 1
    // only the first entry of each array is used, which makes the memory smaller than the
    // playable's own.
    other.m_Values.Set(m_Records.parameters.constant);
    other.m_LayerCount = 1;
    other.m_LayerArray.Set(m_Records.layerRefs);
    other.m_StateMachineCount = 1;
    other.m_StateMachineArray.Set(m_Records.machineRefs);
    jorvel::animation::ControllerMemory* foreign = jorvel::animation::CreateControllerMemory(other, allocator);
    ASSERT_NE(foreign, nullptr);
    playable->SetRecorderData(*foreign, allocator);
    // A refused recording leaves everything as it was: playback does not start and the memory
    // still has its two layers.
    EXPECT_EQ(playable->GetControllerMemory()->m_InPlayback, 0);
    EXPECT_EQ(playable->GetControllerMemory()->m_LayerCount, 2u);
    // This memory came from CreateControllerMemory, so it goes back through the matching destroy
    // function and not through a plain Deallocate.
    jorvel::animation::DestroyControllerMemory(foreign, allocator);
}

TEST_F(ControllerPlayable, AnInvalidControllerWarnsOnceAndEveryCallAnswersNotInitialized)
{
    AnimatorController* invalid = MakeController("Broken", nullptr);
    // Has to start before the playable is made, since the warning is logged while the controller
    // is being set.
    LogCapture log;
    AnimatorControllerPlayable* playable = MakePlayable(invalid);
    EXPECT_EQ(log.Count("The Animator Controller (Broken) you have used is not valid. Animations will not play"), 1u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].channel, LogType_Warning);
    // Drops the one expected warning, so the last check of the test sees only what the calls below
    // might log.
    log.Clear();

    EXPECT_FALSE(playable->IsInitialized());
    EXPECT_EQ(playable->GetLayerCount(), 0);
    EXPECT_EQ(playable->GetInputCount(), 0);
    // The variables start different from zero and false, so the checks below prove that failing
    // getters write to them.
    float f = 1.0f;
    int32_t i = 1;
    bool b = true;
    // The elements of a braced list are evaluated from left to right, so these calls run in the
    // order written, all on the uninitialized playable.
    for (GetSetValueResult result : {playable->SetTrigger(kGo), playable->ResetTrigger(kGo), playable->SetFloat(kSpeed, 1.0f),
                                     playable->SetInteger(kCount, 1), playable->SetBool(kFlag, true), playable->GetFloat(kSpeed, f),
                                     playable->GetInteger(kCount, i), playable->GetBool(kFlag, b)})
        EXPECT_EQ(result, kAnimatorNotInitialized);
    EXPECT_EQ(f, 0.0f);
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(b);
    AnimatorStateInfo info;
    EXPECT_FALSE(playable->GetAnimatorStateInfo(0, kCurrentState, info));
    // Uninitialized: false without a warning.
    EXPECT_FALSE(playable->ValidateLayerIndex(3));
    // Evaluating a graph with such a playable must not repeat the warning on each frame.
    Frames(2);
    EXPECT_TRUE(log.Text().empty()) << log.Text();
}

TEST_F(ControllerPlayable, AnInvalidLayerIndexWarnsAndAnswersFalse)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    LogCapture log;
    EXPECT_TRUE(playable->ValidateLayerIndex(0));
    EXPECT_TRUE(playable->ValidateLayerIndex(1));
    EXPECT_TRUE(log.Text().empty());
    // 2 is the first index past the two layers, and -1 is the case that a comparison of unsigned
    // values alone would report as a huge number.
    for (int layer : {2, -1})
    {
        // Cleared on each round, so that exactly one warning has to come from this index.
        log.Clear();
        EXPECT_FALSE(playable->ValidateLayerIndex(layer));
        EXPECT_EQ(log.Count("Invalid Layer Index '" + std::to_string(layer) + "'"), 1u) << log.Text();
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].channel, LogType_Warning);
    }
    AnimatorStateInfo info;
    // The other calls that take a layer answer false or null for index 7 instead of reading past
    // the layers.
    EXPECT_FALSE(playable->GetAnimatorStateInfo(7, kCurrentState, info));
    EXPECT_EQ(playable->GetStateMachineMemory(7), nullptr);
    EXPECT_FALSE(playable->IsInTransitionInternal(7));
}

// Shows who may write a parameter once a curve is bound to it. Before the bindings SetFloat works;
// after them it is refused and the root-motion pass delivers the value; once the bindings are
// released, SetFloat works again.
TEST_F(ControllerPlayable, ACurveDrivenParameterRefusesSetFloatAndMovesToTheRootMotionPass)
{
    using VorlaEngine::Animation::GenericBinding;
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    // The animator's values, one per binding: binding 0 is a float curve on
    // the animator itself whose attribute is Speed's key; binding 1 names
    // Count's key on another component and binding 2 is a muscle whose
    // attribute happens to be Flag's key: neither drives a parameter.
    CountingAllocator allocator;
    jorvel::ValueArrayConstant* values = jorvel::CreateValueArrayConstant(jorvel::kFloatType, 3, allocator);
    // Speed's value lies in float slot 1, not 0. The number of a binding and the slot of its value
    // therefore differ, and code that confused them would touch the wrong mask entry below.
    values->m_ValueArray[0] = {kSpeed, jorvel::kFloatType, 1};
    values->m_ValueArray[1] = {555, jorvel::kFloatType, 0};
    values->m_ValueArray[2] = {556, jorvel::kFloatType, 2};
    jorvel::ValueArray* defaults = jorvel::CreateValueArray(*values, allocator);
    GenericBinding bindings[3];
    bindings[0].persistentTypeID = VorlaEngine::Animation::kAnimatorPersistentTypeID;
    bindings[0].attribute = kSpeed;
    bindings[1].persistentTypeID = 114;
    bindings[1].attribute = kCount;
    bindings[2].persistentTypeID = VorlaEngine::Animation::kAnimatorPersistentTypeID;
    bindings[2].customBindingType = VorlaEngine::Animation::kBindMuscle;
    bindings[2].attribute = kFlag;
    // Sets the default to 0.75, a value that SetFloat never writes in this test. When it appears
    // later, it can only have come through the default.
    m_Records.parameters.SetFloat(kSpeed, 0.75f);
    EXPECT_EQ(playable->SetFloat(kSpeed, 2.0f), kParameterIsOk) << "no curve drives it before the bindings";
    // Back to 0, so that the parameter does not already hold a value the pass is expected to
    // bring.
    playable->SetFloat(kSpeed, 0.0f);

    AnimationPlayableEvaluationConstant constant;
    constant.m_ValuesConstant = values;
    constant.m_DefaultValues = defaults;
    constant.m_GenericBindings = bindings;
    constant.m_GenericBindingCount = 3;
    // Compares the bindings with the controller's parameters and builds the map that SetFloat and
    // the two passes rely on afterwards.
    playable->AllocateBindings(constant);
    ASSERT_NE(playable->GetCurveBoundParameters(), nullptr);
    // Parameters in the controller's order: Go, Unused, Flag, Speed, Count.
    const std::vector<int32_t> map(playable->GetCurveBoundParameters(), playable->GetCurveBoundParameters() + 5);
    // One entry per parameter: the number of the binding that drives it, or -1 for none. Speed is
    // fourth and gets 0 for binding 0. Count and Flag stay at -1, although their keys appear as
    // attributes in bindings 1 and 2.
    EXPECT_EQ(map, (std::vector<int32_t>{-1, -1, -1, 0, -1}));

    EXPECT_EQ(playable->SetFloat(kSpeed, 2.0f), kParameterIsControlledByCurve);
    float speed = 1.0f;
    EXPECT_EQ(playable->GetFloat(kSpeed, speed), kParameterIsOk);
    EXPECT_EQ(speed, 0.0f) << "the refused call changed nothing";
    // The refusal is per parameter: these two are not driven by a curve and can still be set.
    EXPECT_EQ(playable->SetInteger(kCount, 2), kParameterIsOk);
    EXPECT_EQ(playable->SetBool(kFlag, true), kParameterIsOk);

    jorvel::ValueArrayMask* mask = jorvel::CreateValueArrayMask(*values, allocator);
    jorvel::animation::AnimationNodeState* state = jorvel::animation::CreateAnimationNodeState(*values, false, false, false, allocator);
    AnimationPlayableEvaluationInput input;
    input.m_Mask = mask;
    AnimationPlayableEvaluationOutput output;
    output.m_NodeState = state;
    // No clip in this controller writes the curve, so the pass has to fill in the parameter's
    // default. It marks the value in the mask, stores it in the node state and copies it to the
    // parameter.
    playable->ProcessRootMotion(constant, input, output);
    EXPECT_EQ(mask->m_FloatValues[1], 1) << "the root-motion pass owns the curve-driven value";
    // Slots 0 and 2 belong to the two bindings that drive no parameter, so this pass does not
    // claim them.
    EXPECT_EQ(mask->m_FloatValues[0], 0);
    EXPECT_EQ(mask->m_FloatValues[2], 0);
    EXPECT_EQ(state->m_Values->m_FloatValues[1], 0.75f) << "the parameter's default where no curve writes";
    EXPECT_EQ(playable->GetFloat(kSpeed, speed), kParameterIsOk);
    EXPECT_EQ(speed, 0.75f) << "the pass's value reaches the parameter";
    // Uses the same mask again. The entry that the root-motion pass set to 1 has to be cleared, or
    // the value would be claimed by both passes.
    playable->ProcessAnimation(constant, input, output);
    EXPECT_EQ(mask->m_FloatValues[1], 0) << "and the animation pass leaves it";

    // Drops the map, and with it the ban on SetFloat. It also comes before the value arrays are
    // destroyed, because the playable was bound with them.
    playable->DeallocateBindings();
    EXPECT_EQ(playable->GetCurveBoundParameters(), nullptr);
    EXPECT_EQ(playable->SetFloat(kSpeed, 2.0f), kParameterIsOk);
    // Frees in the reverse order of creation: state, mask and defaults were all built from the
    // values constant, which therefore goes last.
    jorvel::animation::DestroyAnimationNodeState(state, allocator);
    jorvel::DestroyValueArrayMask(mask, allocator);
    jorvel::DestroyValueArray(defaults, allocator);
    jorvel::DestroyValueArrayConstant(values, allocator);
}

TEST_F(ControllerPlayable, AnotherControllerReplacesTheMemoryGraphAndParameters)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    ControllerRecords single;
    single.constant.m_LayerCount = 1;
    // The second controller has Flag as its one parameter. This makes it visible that Go is gone
    // after the change while Flag still works.
    Parameters only{{{kFlag, jorvel::kBoolType}}, single.allocator};
    single.constant.m_Values.Set(only.constant);
    single.constant.m_DefaultValues.Set(only.values);
    AnimatorController* other = MakeController("Other", &single.constant);

    // Kept for comparing addresses only; the change of controller retires this mixer, so it must
    // not be dereferenced afterwards.
    const AnimationLayerMixerPlayable* former = playable->GetLayerMixer();
    playable->SetAnimatorController(other);
    EXPECT_EQ(playable->GetAnimatorController(), other);
    EXPECT_EQ(playable->GetLayerCount(), 1);
    EXPECT_NE(playable->GetLayerMixer(), former);
    ASSERT_NE(playable->GetLayerMixer(), nullptr);
    EXPECT_EQ(playable->GetLayerMixer()->GetInputCount(), 1);
    // The new layer mixer has to be connected as well as stored, otherwise the former one would go
    // on playing.
    EXPECT_EQ(Input(playable, 0), playable->GetLayerMixer());
    EXPECT_EQ(playable->SetTrigger(kGo), kParameterDoesNotExist);
    EXPECT_EQ(playable->SetBool(kFlag, true), kParameterIsOk);
    Frames(2);
    // Evaluates and updates after the change, so that playables left over from the first sub-graph
    // are processed while the new one is in use.
    m_Graph->Update();

    // The same controller again changes nothing.
    const AnimationLayerMixerPlayable* kept = playable->GetLayerMixer();
    playable->SetAnimatorController(other);
    EXPECT_EQ(playable->GetLayerMixer(), kept);
    bool flag = false;
    playable->GetBool(kFlag, flag);
    // The value set before the second call is still there, so the memory was not rebuilt.
    EXPECT_TRUE(flag);

    // The records of the second controller are locals of this test, so the playable has to let go
    // of them before they go out of scope. Null also takes away the layer mixer and the
    // multithreading answer.
    playable->SetAnimatorController(nullptr);
    EXPECT_FALSE(playable->IsInitialized());
    EXPECT_FALSE(playable->IsMultithreadable());
    EXPECT_EQ(playable->GetLayerMixer(), nullptr);
}

TEST_F(ControllerPlayable, DestroyingTheBranchFreesTheLayerMixerBeforeTheController)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    // Used only in the failure message, to show how many playables there were before.
    const uint32_t count = m_Graph->GetPlayableCount();
    // The recursion schedules the inputs first, so the layer mixer is freed
    // while the controller playable still points at it.
    m_Graph->ScheduleSubgraphDestruction(playable->Handle());
    // Scheduling only marks the branch; the playables are freed in this update, and none may
    // remain.
    m_Graph->Update();
    EXPECT_EQ(m_Graph->GetPlayableCount(), 0u) << count;
}

TEST_F(ControllerPlayable, CollectsItselfItsClipsAndItsController)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    dynamic_array<AnimatorControllerPlayable*> controllers(kMemTempAlloc);
    playable->CollectAnimatorControllerPlayables(controllers);
    ASSERT_EQ(controllers.size(), 1u);
    EXPECT_EQ(controllers[0], playable);
    // The controller is reported as the playable's asset, the same pointer that was passed in.
    EXPECT_EQ(playable->GetAsset(), m_Controller);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    playable->GetAnimationClips(clips);
    EXPECT_TRUE(clips.empty()) << "null clips are left out";
    EXPECT_FALSE(playable->HasStateMachineBehaviour());
    // The animator becomes a user of the controller.
    UserList users(nullptr);
    // Links the two lists: the local list gains an entry and the controller's own user list gains
    // the matching one.
    playable->AddObjectUser(users);
    EXPECT_EQ(users.size(), 1u);
    EXPECT_EQ(m_Controller->GetUserList().size(), 1u);
    // Undoes the link while both lists still exist.
    users.Clear();
}

TEST_F(ControllerPlayable, MultithreadableAsItsControllerAllows)
{
    EXPECT_TRUE(MakePlayable(m_Controller)->IsMultithreadable());
    // A second controller over the same records, so that the multithreading setting is the only
    // difference between the two.
    AnimatorController* mainThreadOnly = MakeController("MainThread", &m_Records.constant);
    mainThreadOnly->SetMultithreadable(false);
    EXPECT_FALSE(MakePlayable(mainThreadOnly)->IsMultithreadable());
}

TEST_F(ControllerPlayable, EventsGiveTheIdleClipsOfBothSidesTheirShareAsInternalWeight)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    ASSERT_EQ(playable->SetTrigger(kGo), kParameterIsOk);
    // Far enough into the transition that both sides have a share, but not at its end. The two
    // asserts on the next weight make sure of it, since a weight of 0 or 1 would prove nothing
    // about the split.
    Frames(4);
    ASSERT_TRUE(playable->IsInTransitionInternal(0));
    AnimationStateMachineMixerPlayable* machine = playable->GetStateMachineMixer(0, 0);
    const float next = machine->GetInputWeight(1);
    ASSERT_GT(next, 0.0f);
    ASSERT_LT(next, 1.0f);
    AnimationClipEventInfoArray events(kMemTempAlloc);
    // Passes 0.5 as the weight of the whole branch. If the next side stood at 0.25, its clip would
    // get 1 x 0.5 x 0.25 = 0.125.
    playable->PrepareAnimationEvents(0.5f, events);
    // The clip inputs play at weight 0 (their leaves have no clip): each
    // gets layer weight x weight x its side's weight.
    for (int side = 0; side < 2; ++side)
    {
        // Side 0 is the current state and side 1 the next one, so the comparison gives true for
        // side 0.
        auto* clip = static_cast<AnimationClipPlayable*>(Input(machine->GetStateMixerPlayable(side == 0), 0));
        EXPECT_FLOAT_EQ(clip->GetInternalWeight(), 0.5f * machine->GetInputWeight(side)) << side;
    }
    // Weights are still handed out, but without a clip there are no events to add.
    EXPECT_TRUE(events.empty());
    // Layer 1 has weight 0.5 and its own machine, which is not in a transition.
    auto* rest = static_cast<AnimationClipPlayable*>(Input(playable->GetStateMachineMixer(1, 0)->GetStateMixerPlayable(true), 0));
    // The current side of a machine at rest has weight 1, which leaves 0.5 x 0.5 x 1 = 0.25.
    EXPECT_FLOAT_EQ(rest->GetInternalWeight(), 0.5f * 0.5f);
}

namespace
{
// "Idle" (a looping 2-second clip) to "Move" (1 second) on trigger "Go"
// over 0.25 s, with two further clips to put in their place.
class ControllerPlayableWithClips : public ControllerPlayable
{
protected:
    // Builds the description, turns it into a controller constant, attaches the clips and only
    // then makes the playable, so the first states find their clips when the sub-graph is built.
    // The clip members are already initialised when this body runs.
    ControllerPlayableWithClips()
    {
        jorvel_test::ControllerDesc desc;
        desc.parameters = {{"Go", jorvel::kTriggerType}, {"Speed", jorvel::kFloatType, 0.5f}};
        jorvel_test::LayerDesc layer;
        layer.states = {jorvel_test::ClipState("Idle", 0), jorvel_test::ClipState("Move", 1)};
        jorvel_test::TransitionDesc go;
        go.from = 0;
        go.to = 1;
        go.duration = 0.25f;
        // Makes the 0.25 a time in seconds and not a share of the two-second Idle clip.
        go.fixedDuration = true;
        go.conditions = {{jorvel::statemachine::kConditionModeIf, "Go"}};
        layer.transitions = {go};
        desc.layers = {layer};
        // Kept as a member because the controller only points at the constant inside it.
        m_Built = std::make_unique<jorvel_test::TestController>(desc);
        m_ClipController = MakeController("Clips", m_Built->constant());
        SetClips(m_Idle.get(), m_Move.get());
        m_Playable = MakePlayable(m_ClipController);
    }
    ~ControllerPlayableWithClips() override
    {
        // The graph goes before the clips and records its playables use.
        manager.reset();
    }
    // The order is that of the clip numbers given to ClipState: 0 for Idle and 1 for Move. Only
    // the controller's table changes here; the playables already built are dealt with by
    // OverrideClipPlayables.
    void SetClips(AnimationClip* idle, AnimationClip* move)
    {
        dynamic_array<AnimationClip*> clips(kMemTempAlloc);
        clips.push_back(idle);
        clips.push_back(move);
        m_ClipController->SetAnimationClips(clips);
    }
    AnimationStateMachineMixerPlayable* Machine() const { return m_Playable->GetStateMachineMixer(0, 0); }
    // Null can mean two things: the first input is no clip playable, or it is one without a clip.
    static AnimationClip* FirstClip(AnimationPlayable* state)
    {
        auto* clip = dynamic_cast<AnimationClipPlayable*>(Input(state, 0));
        return clip != nullptr ? clip->GetClip() : nullptr;
    }
    uint32_t Go() const { return jorvel_test::NameKey("Go"); }

    static jorvel_test::TestClip IdleClip()
    {
        // One constant curve at 0.4.
        jorvel_test::ClipDesc desc;
        // A constant curve gives 0.4 at any time, so the parameter test does not depend on how far
        // Idle has played.
        desc.curves.constants = {0.4f};
        desc.stop = 2.0f;
        desc.loop = true;
        desc.name = "Idle";
        return jorvel_test::BuildClip(desc);
    }

    jorvel_test::TestClip m_Idle = IdleClip();
    jorvel_test::TestClip m_Move = jorvel_test::BuildPlainClip(1.0f, false, "Move");
    // The two replacements have the length and looping of the clips they stand in for, so a swap
    // can be seen by the clip pointer alone.
    jorvel_test::TestClip m_OtherIdle = jorvel_test::BuildPlainClip(2.0f, true, "OtherIdle");
    jorvel_test::TestClip m_OtherMove = jorvel_test::BuildPlainClip(1.0f, false, "OtherMove");
    std::unique_ptr<jorvel_test::TestController> m_Built;
    AnimatorController* m_ClipController = nullptr;
    AnimatorControllerPlayable* m_Playable = nullptr;
};
} // namespace

TEST_F(ControllerPlayableWithClips, OverridingClipsReassignsBothSidesButNotTheInterruptedCurrentState)
{
    ASSERT_EQ(m_Playable->SetTrigger(Go()), kParameterIsOk);
    // Two frames start the transition and stay inside its 0.25 s, so both sides hold a state.
    Frames(2);
    ASSERT_TRUE(m_Playable->IsInTransitionInternal(0));
    AnimationStateMachineMixerPlayable* machine = Machine();
    // Both mixers are remembered now, because the inputs are rearranged later and the same two
    // objects have to be found again.
    AnimationPlayable* current = machine->GetStateMixerPlayable(true);
    AnimationPlayable* next = machine->GetStateMixerPlayable(false);
    EXPECT_EQ(FirstClip(current), m_Idle.get());
    EXPECT_EQ(FirstClip(next), m_Move.get());

    // The clip table changes, as an override would change it: the playing
    // states take the new clips.
    SetClips(m_OtherIdle.get(), m_OtherMove.get());
    // Reads the clip table again and gives the new clips to the playing states on both sides,
    // without rebuilding the mixers.
    m_Playable->OverrideClipPlayables();
    EXPECT_EQ(FirstClip(current), m_OtherIdle.get());
    EXPECT_EQ(FirstClip(next), m_OtherMove.get());

    // In the interrupted arrangement input 0 is the frozen pose and the
    // former current state (now input 2) is left as it is.
    machine->StartInterruptedTransition(false, false);
    ASSERT_EQ(machine->GetInterruptedInputIndex(), 0);
    SetClips(m_Idle.get(), m_Move.get());
    m_Playable->OverrideClipPlayables();
    // The table is back to the first pair, and the next state on input 1 follows it.
    EXPECT_EQ(FirstClip(next), m_Move.get());
    EXPECT_EQ(Input(machine, 2), current);
    // Still the clip of the first override: the mixer on input 2 was passed over by the second
    // one, though the table now names Idle again.
    EXPECT_EQ(FirstClip(current), m_OtherIdle.get());
    EXPECT_NE(dynamic_cast<AnimationPosePlayable*>(Input(machine, 0)), nullptr);
}

// Restores two recorded frames one after the other and checks that the mixer inputs follow the
// interrupted flag in the recording, both into the interrupted arrangement and out of it.
TEST_F(ControllerPlayableWithClips, RecordedFramesArrangeTheMixersForTheirInterruptedTransitions)
{
    JorvelAllocator allocator(kMemAnimation);
    ASSERT_EQ(m_Playable->SetTrigger(Go()), kParameterIsOk);
    Frames(2);
    AnimationStateMachineMixerPlayable* machine = Machine();
    AnimationPlayable* current = machine->GetStateMixerPlayable(true);
    AnimationPlayable* next = machine->GetStateMixerPlayable(false);
    // The live output of layer 0's machine; the feet setting made here is where the pose playable
    // gets its IK pass from.
    jorvel::statemachine::StateMachineOutput& output = *m_Playable->GetControllerWorkspace()->m_StateMachineOutput[0];

    // A frame recorded inside an interrupted transition, with IK on feet.
    size_t size = 0;
    jorvel::animation::ControllerMemory* interrupted = jorvel::animation::CopyBlob(*m_Playable->GetControllerMemory(), allocator, size);
    ASSERT_NE(interrupted, nullptr);
    // The flag is changed in the copy alone, so the rearrangement below has to come from the
    // recorded memory.
    interrupted->m_StateMachineMemory[0]->m_InInterruptedTransition = 1;
    output.m_IKOnFeet = true;
    const jorvel::animation::ControllerMemory* separate = m_Playable->GetControllerMemory();
    m_Playable->SetRecorderData(*interrupted, allocator);
    const jorvel::animation::ControllerMemory* block = m_Playable->GetControllerMemory();
    EXPECT_NE(block, separate) << "a memory that is no block yet is replaced by one";
    EXPECT_EQ(block->m_InPlayback, 1);
    EXPECT_EQ(block->m_StateMachineMemory[0]->m_InInterruptedTransition, 1);
    EXPECT_EQ(machine->GetInterruptedInputIndex(), 0);
    auto* pose = dynamic_cast<AnimationPosePlayable*>(Input(machine, 0));
    ASSERT_NE(pose, nullptr);
    // The frozen pose takes over the IK-on-feet setting that was in force when the interruption
    // was set up.
    EXPECT_TRUE(pose->GetIKPass());
    EXPECT_EQ(Input(machine, 1), next);
    EXPECT_EQ(Input(machine, 2), current);

    // The next frame ends it: the block is reused, the next state becomes
    // input 0 and the pose goes back to input 2.
    interrupted->m_StateMachineMemory[0]->m_InInterruptedTransition = 0;
    // Same recorded memory with the flag cleared. The inputs go from pose, next, current to next,
    // current, pose, which is not the order from before the interruption: the former next state
    // now takes the place of the current one.
    m_Playable->SetRecorderData(*interrupted, allocator);
    EXPECT_EQ(m_Playable->GetControllerMemory(), block) << "the recorded memory fits the block";
    EXPECT_EQ(m_Playable->GetControllerMemory()->m_StateMachineMemory[0]->m_InInterruptedTransition, 0);
    EXPECT_EQ(machine->GetInterruptedInputIndex(), 2);
    EXPECT_EQ(Input(machine, 0), next);
    EXPECT_EQ(Input(machine, 1), current);
    EXPECT_EQ(Input(machine, 2), pose);
    EXPECT_FALSE(pose->GetIKPass());
    allocator.Deallocate(interrupted);
}

TEST_F(ControllerPlayableWithClips, ACurveOnTheAnimatorDrivesItsParameterThroughTheRootMotionPass)
{
    using VorlaEngine::Animation::GenericBinding;
    // One frame makes Idle the state that plays, with its clip at full weight, before the passes
    // are run by hand.
    Frames(1);
    // The animator's one value is bound to "Speed" on the animator itself;
    // Idle's curve 0 feeds it.
    JorvelAllocator allocator(kMemAnimation);
    jorvel::ValueArrayConstant* values = jorvel::CreateValueArrayConstant(jorvel::kFloatType, 1, allocator);
    values->m_ValueArray[0] = {77, jorvel::kFloatType, 0};
    jorvel::ValueArray* defaults = jorvel::CreateValueArray(*values, allocator);
    // The possible sources of the result all differ: 9 is the animator's default, 0.5 the
    // parameter's default and 0.4 the curve. The value found at the end therefore tells where it
    // came from.
    defaults->m_FloatValues[0] = 9.0f;
    GenericBinding binding;
    binding.persistentTypeID = VorlaEngine::Animation::kAnimatorPersistentTypeID;
    binding.attribute = jorvel_test::NameKey("Speed");
    // Sends the clip's curve 0 to the animator's float slot 0.
    int16_t floatIndex[1] = {0};
    jorvel::animation::ClipBindings clipBindings;
    clipBindings.m_FloatCount = 1;
    clipBindings.m_FloatIndex.Set(floatIndex);
    // The table has an entry for Idle only. Move has none, which is enough here because no
    // transition is started.
    AnimationClipBindingEntry entry;
    entry.clip = m_Idle.get();
    entry.curveCount = 1;
    entry.bindings = &clipBindings;
    AnimationPlayableEvaluationConstant constant;
    constant.m_ValuesConstant = values;
    constant.m_DefaultValues = defaults;
    constant.m_GenericBindings = &binding;
    constant.m_GenericBindingCount = 1;
    constant.m_ClipBindingTable = &entry;
    constant.m_ClipBindingCount = 1;
    // What the animator does for its bound playables: every playable of the
    // branch allocates its bindings.
    std::vector<AnimationPlayable*> pending{m_Playable};
    // Visits the branch with a stack instead of recursion. The controller playable comes first and
    // empty inputs are skipped. The clip playables need their own bindings too, since the curve's
    // value starts there.
    while (!pending.empty())
    {
        AnimationPlayable* playable = pending.back();
        pending.pop_back();
        playable->AllocateBindings(constant);
        for (int i = 0; i < playable->GetInputCount(); ++i)
            if (AnimationPlayable* child = Input(playable, i))
                pending.push_back(child);
    }
    EXPECT_EQ(m_Playable->SetFloat(jorvel_test::NameKey("Speed"), 2.0f), kParameterIsControlledByCurve);

    jorvel::ValueArrayMask* mask = jorvel::CreateValueArrayMask(*values, allocator);
    jorvel::animation::AnimationNodeState* state = jorvel::animation::CreateAnimationNodeState(*values, false, false, false, allocator);
    AnimationPlayableEvaluationInput input;
    input.m_Mask = mask;
    AnimationPlayableEvaluationOutput output;
    output.m_NodeState = state;
    // Idle's curve gives 0.4, which travels up through the mixers into the node state and from
    // there into the parameter.
    m_Playable->ProcessRootMotion(constant, input, output);
    float speed = 0.0f;
    EXPECT_EQ(m_Playable->GetFloat(jorvel_test::NameKey("Speed"), speed), kParameterIsOk);
    EXPECT_FLOAT_EQ(speed, 0.4f) << "the curve's value after the evaluation";
    EXPECT_FLOAT_EQ(state->m_Values->m_FloatValues[0], 0.4f);

    // Releases the controller playable's bindings before the arrays they refer to are destroyed.
    m_Playable->DeallocateBindings();
    jorvel::animation::DestroyAnimationNodeState(state, allocator);
    jorvel::DestroyValueArrayMask(mask, allocator);
    jorvel::DestroyValueArray(defaults, allocator);
    jorvel::DestroyValueArrayConstant(values, allocator);
}

// Runs the same setup twice. The one difference is whether the state has a motion in the second
// motion set, so a change in the input weight can only come from that.
TEST_F(ControllerPlayable, ASyncedLayerWhoseStateHasNoMotionMixesAtWeightZero)
{
    for (bool motion : {true, false})
    {
        SCOPED_TRACE(motion);
        // Layer 1 syncs to layer 0's machine through motion set 1, where
        // Idle plays the same tree or nothing.
        jorvel_test::ControllerDesc desc;
        jorvel_test::LayerDesc base;
        base.states = {jorvel_test::ClipState("Idle", 0)};
        desc.layers = {base};
        jorvel_test::TestController built(desc);
        ControllerConstant& constant = *built.constant();
        // The machine is altered in place, which is possible because every round builds its own
        // test controller.
        jorvel::statemachine::StateMachineConstant& machine = *constant.m_StateMachineArray[0];
        machine.m_MotionSetCount = 2;
        jorvel::statemachine::StateConstant& idle = *machine.m_StateConstantArray[0];
        // Indexed by motion set: set 0, used by layer 0, plays tree 0 in both rounds, while set 1,
        // used by the synced layer, plays tree 0 or has -1 for no tree.
        int32_t trees[2] = {0, motion ? 0 : -1};
        idle.m_BlendTreeConstantIndexCount = 2;
        idle.m_BlendTreeConstantIndexArray.Set(trees);
        jorvel::animation::LayerConstant synced;
        // The machine index is left as constructed, which makes the layer share machine 0; the
        // motion set is what sets it apart from layer 0.
        synced.m_StateMachineMotionSetIndex = 1;
        synced.m_DefaultWeight = 0.8f;
        synced.m_SyncedLayerAffectsTiming = 1;
        OffsetPtr<jorvel::animation::LayerConstant> layers[2];
        // Layer 0 is taken over from the built controller unchanged, and only the second entry is
        // new.
        layers[0].Set(constant.m_LayerArray[0].Get());
        layers[1].Set(&synced);
        constant.m_LayerCount = 2;
        constant.m_LayerArray.Set(layers);

        jorvel_test::TestClip clip = jorvel_test::BuildPlainClip(1.0f, true, "Idle");
        AnimatorController* controller = MakeController("Synced", &constant);
        dynamic_array<AnimationClip*> clips(kMemTempAlloc);
        clips.push_back(clip.get());
        controller->SetAnimationClips(clips);
        AnimatorControllerPlayable* playable = MakePlayable(controller);
        Frames(2);
        AnimationLayerMixerPlayable* mixer = playable->GetLayerMixer();
        ASSERT_NE(mixer, nullptr);
        ASSERT_EQ(mixer->GetInputCount(), 2);
        // Layer 1 has no machine of its own: its input is the mixer that machine 0 keeps for
        // motion set 1.
        EXPECT_EQ(Input(mixer, 1), playable->GetStateMachineMixer(0, 1));
        EXPECT_FLOAT_EQ(mixer->GetLayerWeight(1), 0.8f);
        // The layer weight stays at 0.8 in both rounds, while the input weight is also multiplied
        // by the motion set's auto weight: 0.8 x 1 = 0.8 with a motion, 0.8 x 0 = 0 without.
        EXPECT_FLOAT_EQ(mixer->GetInputWeight(1), motion ? 0.8f : 0.0f);
        EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
        // The branch that plays the clip goes before the clip and the records.
        playable->SetAnimatorController(nullptr);
        // Taking the controller away only schedules the branch for destruction. This update frees
        // it while the round's clip and constants still exist.
        m_Graph->Update();
    }
}
