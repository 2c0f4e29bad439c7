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
#include "Runtime/BaseClasses/UserList.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/memory/MemoryBlob.h"
#include "Tests/Runtime/Animation/Director/AnimatorControllerTestSupport.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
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
    static const bool registered = [] {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        if (TypeManager::Get().FindTypeByPersistentTypeID(130) == nullptr)
            RegisterAllClasses();
        if (TypeManager::Get().FindTypeByPersistentTypeID(91) == nullptr)
            RegisterAnimatorControllerClasses();
        TypeManager::Get().InitializeAllTypes();
        return true;
    }();
    (void)registered;
}

class ControllerPlayable : public DirectorTest
{
protected:
    ControllerPlayable()
    {
        EnsureControllerClasses();
        m_Controller = MakeController("Walker", &m_Records.constant);
        m_Output = m_Graph->CreateOutput<AnimationPlayableOutput>("Animation");
    }
    ~ControllerPlayable() override
    {
        // The graph goes first: its playables point at the controllers.
        manager.reset();
        for (AnimatorController* controller : m_Controllers)
            DestroySingleObject(controller);
    }

    AnimatorController* MakeController(const char* name, const ControllerConstant* constant)
    {
        AnimatorController* controller = CreateAnimatorController(name);
        controller->SetControllerConstant(constant);
        dynamic_array<AnimationClip*> clips(kMemTempAlloc);
        clips.push_back(nullptr);
        controller->SetAnimationClips(clips);
        m_Controllers.push_back(controller);
        return controller;
    }
    AnimatorControllerPlayable* MakePlayable(RuntimeAnimatorController* controller)
    {
        AnimatorControllerPlayable* playable = m_Graph->ConstructPlayable<AnimatorControllerPlayable>();
        playable->SetAnimatorController(controller);
        m_Output->SetSourcePlayable(playable);
        return playable;
    }
    void Frames(int count, float delta = kFrame)
    {
        for (int i = 0; i < count; ++i)
            m_Graph->Evaluate(delta);
    }
    static AnimationPlayable* Input(const Playable* playable, int index)
    {
        return static_cast<AnimationPlayable*>(playable->GetInput(index).playable);
    }

    ControllerRecords m_Records;
    PlayableGraph* m_Graph = MakeGraph();
    AnimationPlayableOutput* m_Output = nullptr;
    AnimatorController* m_Controller = nullptr;
    std::vector<AnimatorController*> m_Controllers;
};
} // namespace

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
        EXPECT_EQ(machine, playable->GetStateMachineMixer(layer, 0));
        EXPECT_EQ(machine->GetTag(), 7);
        EXPECT_FALSE(machine->GetConnectionChanged());
        EXPECT_EQ(machine->GetInterruptedInputIndex(), 2);
        ASSERT_EQ(machine->GetInputCount(), 3);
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
        GetSetValueResult (*call)(AnimatorControllerPlayable&);
        GetSetValueResult expected;
    };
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
    EXPECT_EQ(playable->GetFloat(kCount, notAFloat), kParameterMismatchType);
    EXPECT_EQ(notAFloat, 0.0f);
    int32_t missing = 3;
    EXPECT_EQ(playable->GetInteger(kMissing, missing), kParameterDoesNotExist);
    EXPECT_EQ(missing, 0);
    EXPECT_EQ(playable->ResetTrigger(kFlag), kParameterIsOk);
    EXPECT_EQ(playable->GetBool(kFlag, flag), kParameterIsOk);
    EXPECT_FALSE(flag);
}

TEST_F(ControllerPlayable, ATriggerStaysSetUntilATransitionConsumesIt)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    ASSERT_EQ(playable->SetTrigger(kUnused), kParameterIsOk);
    Frames(5);
    bool value = false;
    playable->GetBool(kUnused, value);
    EXPECT_TRUE(value) << "no transition reads it";
    EXPECT_FALSE(playable->IsInTransitionInternal(0));

    ASSERT_EQ(playable->SetTrigger(kGo), kParameterIsOk);
    Frames(1);
    EXPECT_TRUE(playable->IsInTransitionInternal(0));
    playable->GetBool(kGo, value);
    EXPECT_FALSE(value) << "consumed by Idle -> Move";
    playable->GetBool(kUnused, value);
    EXPECT_TRUE(value);

    AnimatorStateInfo current, next;
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kCurrentState, current));
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kNextState, next));
    EXPECT_EQ(current.m_Name, kIdle);
    EXPECT_EQ(current.m_Path, kIdle + 1000);
    EXPECT_EQ(current.m_FullPath, kIdle + 2000);
    EXPECT_EQ(current.m_Loop, 1);
    // Without a clip a state lasts one second.
    EXPECT_NEAR(current.m_NormalizedTime, 6 * kFrame, 1e-5f);
    EXPECT_EQ(current.m_Length, 1.0f);
    EXPECT_EQ(next.m_Name, kMove);
    EXPECT_EQ(next.m_Loop, 0);
    EXPECT_FALSE(playable->GetAnimatorStateInfo(0, StateInfoIndex(4), current));
    // Layer 1's machine is not in a transition: no next state.
    EXPECT_FALSE(playable->GetAnimatorStateInfo(1, kNextState, next));

    // 0.25 s later Move is current.
    Frames(16);
    EXPECT_FALSE(playable->IsInTransitionInternal(0));
    ASSERT_TRUE(playable->GetAnimatorStateInfo(0, kCurrentState, current));
    EXPECT_EQ(current.m_Name, kMove);
}

TEST_F(ControllerPlayable, FirstEvaluationRunsFromZeroToOneToTwo)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    const jorvel::animation::ControllerMemory& memory = *playable->GetControllerMemory();
    EXPECT_EQ(memory.m_FirstEval, 0);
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
    playable->ClearFirstEvaluationFlag();
    Frames(1);
    EXPECT_EQ(memory.m_FirstEval, 2);
}

TEST_F(ControllerPlayable, InPlaybackOnlyAForcedPrepareMovesTheStateMachines)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    JorvelAllocator allocator(kMemAnimation);
    Frames(3);
    playable->PrepareForPlayback(allocator);
    ASSERT_TRUE(playable->IsInitialized());
    // The recorded frame: a copy of the present memory.
    size_t size = 0;
    jorvel::animation::ControllerMemory* recorded = jorvel::animation::CopyBlob(*playable->GetControllerMemory(), allocator, size);
    ASSERT_NE(recorded, nullptr);
    playable->SetRecorderData(*recorded, allocator);
    EXPECT_EQ(playable->GetControllerMemory()->m_InPlayback, 1);

    const StateMachineMemory& machine = *playable->GetStateMachineMemory(0);
    const float time = machine.m_CurrentStatePreviousTime;
    ASSERT_EQ(playable->SetTrigger(kGo), kParameterIsOk);
    Frames(3);
    EXPECT_EQ(machine.m_CurrentStatePreviousTime, time);
    EXPECT_FALSE(machine.m_InTransition);
    bool go = false;
    playable->GetBool(kGo, go);
    EXPECT_TRUE(go);

    FrameData frame;
    frame.deltaTime = kFrame;
    playable->PrepareFrame(frame, playable, true);
    EXPECT_TRUE(playable->IsInTransitionInternal(0));
    playable->GetBool(kGo, go);
    EXPECT_FALSE(go);
    allocator.Deallocate(recorded);
}

TEST_F(ControllerPlayable, RecordedMemoryOfAnotherControllerIsRefused)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    JorvelAllocator allocator(kMemAnimation);
    // One layer over one machine: another layout.
    ControllerConstant other;
    other.m_Values.Set(m_Records.parameters.constant);
    other.m_LayerCount = 1;
    other.m_LayerArray.Set(m_Records.layerRefs);
    other.m_StateMachineCount = 1;
    other.m_StateMachineArray.Set(m_Records.machineRefs);
    jorvel::animation::ControllerMemory* foreign = jorvel::animation::CreateControllerMemory(other, allocator);
    ASSERT_NE(foreign, nullptr);
    playable->SetRecorderData(*foreign, allocator);
    EXPECT_EQ(playable->GetControllerMemory()->m_InPlayback, 0);
    EXPECT_EQ(playable->GetControllerMemory()->m_LayerCount, 2u);
    jorvel::animation::DestroyControllerMemory(foreign, allocator);
}

TEST_F(ControllerPlayable, AnInvalidControllerWarnsOnceAndEveryCallAnswersNotInitialized)
{
    AnimatorController* invalid = MakeController("Broken", nullptr);
    LogCapture log;
    AnimatorControllerPlayable* playable = MakePlayable(invalid);
    EXPECT_EQ(log.Count("The Animator Controller (Broken) you have used is not valid. Animations will not play"), 1u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].channel, LogType_Warning);
    log.Clear();

    EXPECT_FALSE(playable->IsInitialized());
    EXPECT_EQ(playable->GetLayerCount(), 0);
    EXPECT_EQ(playable->GetInputCount(), 0);
    float f = 1.0f;
    int32_t i = 1;
    bool b = true;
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
    for (int layer : {2, -1})
    {
        log.Clear();
        EXPECT_FALSE(playable->ValidateLayerIndex(layer));
        EXPECT_EQ(log.Count("Invalid Layer Index '" + std::to_string(layer) + "'"), 1u) << log.Text();
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].channel, LogType_Warning);
    }
    AnimatorStateInfo info;
    EXPECT_FALSE(playable->GetAnimatorStateInfo(7, kCurrentState, info));
    EXPECT_EQ(playable->GetStateMachineMemory(7), nullptr);
    EXPECT_FALSE(playable->IsInTransitionInternal(7));
}

TEST_F(ControllerPlayable, ACurveDrivenParameterRefusesSetFloatAndMovesToTheRootMotionPass)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    // The animator's values: its binding 0 is a float curve on the
    // animator itself that drives Speed.
    CountingAllocator allocator;
    jorvel::ValueArrayConstant* values = jorvel::CreateValueArrayConstant(jorvel::kFloatType, 2, allocator);
    values->m_ValueArray[0] = {kSpeed, jorvel::kFloatType, 1};
    values->m_ValueArray[1] = {555, jorvel::kFloatType, 0};
    jorvel::ValueArray* defaults = jorvel::CreateValueArray(*values, allocator);
    const uint32_t keys[] = {kSpeed, 0};
    m_Records.parameters.SetFloat(kSpeed, 0.75f);
    playable->BindAdditionalCurves(keys, 2);

    EXPECT_EQ(playable->SetFloat(kSpeed, 2.0f), kParameterIsControlledByCurve);
    float speed = 0.0f;
    EXPECT_EQ(playable->GetFloat(kSpeed, speed), kParameterIsOk);
    EXPECT_EQ(speed, 0.0f) << "the memory took the default before it changed";
    EXPECT_EQ(playable->SetInteger(kCount, 2), kParameterIsOk);

    AnimationPlayableEvaluationConstant constant;
    constant.m_ValuesConstant = values;
    constant.m_DefaultValues = defaults;
    playable->AllocateBindings(constant);
    jorvel::ValueArrayMask* mask = jorvel::CreateValueArrayMask(*values, allocator);
    jorvel::animation::AnimationNodeState* state = jorvel::animation::CreateAnimationNodeState(*values, false, false, false, allocator);
    AnimationPlayableEvaluationInput input;
    input.m_Mask = mask;
    AnimationPlayableEvaluationOutput output;
    output.m_NodeState = state;
    playable->ProcessRootMotion(constant, input, output);
    EXPECT_EQ(mask->m_FloatValues[1], 1) << "the root-motion pass owns the curve-driven value";
    EXPECT_EQ(mask->m_FloatValues[0], 0);
    EXPECT_EQ(state->m_Values->m_FloatValues[1], 0.75f) << "the parameter's default where no curve writes";
    playable->ProcessAnimation(constant, input, output);
    EXPECT_EQ(mask->m_FloatValues[1], 0) << "and the animation pass leaves it";

    playable->DeallocateBindings();
    EXPECT_EQ(playable->GetCurveBoundParameters(), nullptr);
    EXPECT_EQ(playable->SetFloat(kSpeed, 2.0f), kParameterIsOk);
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
    Parameters only{{{kFlag, jorvel::kBoolType}}, single.allocator};
    single.constant.m_Values.Set(only.constant);
    single.constant.m_DefaultValues.Set(only.values);
    AnimatorController* other = MakeController("Other", &single.constant);

    const AnimationLayerMixerPlayable* former = playable->GetLayerMixer();
    playable->SetAnimatorController(other);
    EXPECT_EQ(playable->GetAnimatorController(), other);
    EXPECT_EQ(playable->GetLayerCount(), 1);
    EXPECT_NE(playable->GetLayerMixer(), former);
    ASSERT_NE(playable->GetLayerMixer(), nullptr);
    EXPECT_EQ(playable->GetLayerMixer()->GetInputCount(), 1);
    EXPECT_EQ(Input(playable, 0), playable->GetLayerMixer());
    EXPECT_EQ(playable->SetTrigger(kGo), kParameterDoesNotExist);
    EXPECT_EQ(playable->SetBool(kFlag, true), kParameterIsOk);
    Frames(2);
    m_Graph->Update();

    // The same controller again changes nothing.
    const AnimationLayerMixerPlayable* kept = playable->GetLayerMixer();
    playable->SetAnimatorController(other);
    EXPECT_EQ(playable->GetLayerMixer(), kept);
    bool flag = false;
    playable->GetBool(kFlag, flag);
    EXPECT_TRUE(flag);

    playable->SetAnimatorController(nullptr);
    EXPECT_FALSE(playable->IsInitialized());
    EXPECT_FALSE(playable->IsMultithreadable());
    EXPECT_EQ(playable->GetLayerMixer(), nullptr);
}

TEST_F(ControllerPlayable, DestroyingTheBranchFreesTheLayerMixerBeforeTheController)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    const uint32_t count = m_Graph->GetPlayableCount();
    // The recursion schedules the inputs first, so the layer mixer is freed
    // while the controller playable still points at it.
    m_Graph->ScheduleSubgraphDestruction(playable->Handle());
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
    EXPECT_EQ(playable->GetAsset(), m_Controller);
    dynamic_array<AnimationClip*> clips(kMemTempAlloc);
    playable->GetAnimationClips(clips);
    EXPECT_TRUE(clips.empty()) << "null clips are left out";
    EXPECT_FALSE(playable->HasStateMachineBehaviour());
    // The animator becomes a user of the controller.
    UserList users(nullptr);
    playable->AddObjectUser(users);
    EXPECT_EQ(users.size(), 1u);
    EXPECT_EQ(m_Controller->GetUserList().size(), 1u);
    users.Clear();
}

TEST_F(ControllerPlayable, MultithreadableAsItsControllerAllows)
{
    EXPECT_TRUE(MakePlayable(m_Controller)->IsMultithreadable());
    AnimatorController* mainThreadOnly = MakeController("MainThread", &m_Records.constant);
    mainThreadOnly->SetMultithreadable(false);
    EXPECT_FALSE(MakePlayable(mainThreadOnly)->IsMultithreadable());
}

TEST_F(ControllerPlayable, EventsGiveTheIdleClipsOfBothSidesTheirShareAsInternalWeight)
{
    AnimatorControllerPlayable* playable = MakePlayable(m_Controller);
    ASSERT_EQ(playable->SetTrigger(kGo), kParameterIsOk);
    Frames(4);
    ASSERT_TRUE(playable->IsInTransitionInternal(0));
    AnimationStateMachineMixerPlayable* machine = playable->GetStateMachineMixer(0, 0);
    const float next = machine->GetInputWeight(1);
    ASSERT_GT(next, 0.0f);
    ASSERT_LT(next, 1.0f);
    AnimationClipEventInfoArray events(kMemTempAlloc);
    playable->PrepareAnimationEvents(0.5f, events);
    // The clip inputs play at weight 0 (their leaves have no clip): each
    // gets layer weight x weight x its side's weight.
    for (int side = 0; side < 2; ++side)
    {
        auto* clip = static_cast<AnimationClipPlayable*>(Input(machine->GetStateMixerPlayable(side == 0), 0));
        EXPECT_FLOAT_EQ(clip->GetInternalWeight(), 0.5f * machine->GetInputWeight(side)) << side;
    }
    EXPECT_TRUE(events.empty());
    // Layer 1 has weight 0.5 and its own machine, which is not in a transition.
    auto* rest = static_cast<AnimationClipPlayable*>(Input(playable->GetStateMachineMixer(1, 0)->GetStateMixerPlayable(true), 0));
    EXPECT_FLOAT_EQ(rest->GetInternalWeight(), 0.5f * 0.5f);
}
