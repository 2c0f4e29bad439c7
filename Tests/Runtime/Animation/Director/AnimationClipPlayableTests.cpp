/*
 * Checks an animation clip playable against a small hand-built clip whose curves are straight
 * lines, so expected numbers can be worked out from the time. The fixture owns the value layout,
 * the default and reference arrays, the clip and the node state that receives results, and passes
 * them on through the constant, input and output structs. A test adjusts those structs or the
 * muscle data, gets a bound playable, sets its time, runs an animation, root motion or event pass,
 * and reads the node state or the event array. The structs keep their settings from one case to
 * the next, and the old node state has to be destroyed before Make replaces it.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationPlayableEvaluation.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/ClipBindings.h"
#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Runtime/jorvel/animation/ClipMuscleTables.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/statemachine/StateMachineMemory.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Support/AnimationAssets.h"

using namespace jorvel;
using namespace jorvel::animation;

namespace
{
// Lies outside the defaults (7, 8), the reference (3, 4) and the sampled range 0 to 1, so a value
// that still holds it was not written by the pass.
constexpr float kNotSet = -100.0f;

// Two float values: value 0 follows curve 0 (0 at the start, 1 at the end),
// value 1 has no curve. Curve 1 moves the clip's motion 2 units along x
// over the clip. The clip is length seconds long and its two dense frames
// lie at its start and its end.
class AnimationClipPlayableTest : public DirectorTest
{
protected:
    void SetUp() override
    {
        DirectorTest::SetUp();
        // The layout comes first because both value arrays are created from it; TearDown destroys
        // it last for the same reason.
        valuesConstant = CreateValueArrayConstant(kFloatType, 2, allocator);
        defaults = CreateValueArray(*valuesConstant, allocator);
        // Defaults and reference use four different numbers, so a result shows by itself which
        // array and which slot it came from.
        defaults->m_FloatValues[0] = 7.0f;
        defaults->m_FloatValues[1] = 8.0f;
        reference = CreateValueArray(*valuesConstant, allocator);
        reference->m_FloatValues[0] = 3.0f;
        reference->m_FloatValues[1] = 4.0f;
        input.m_ReferenceValues = reference;
        bindings.m_FloatCount = 2;
        // The bindings refer to the fixture's own array, so a test can remap a value to another
        // curve by writing floatIndex before it calls Make.
        bindings.m_FloatIndex.Set(floatIndex);
        entry.clip = clip.get();
        entry.curveCount = 2;
        entry.bindings = &bindings;
        constant.m_ValuesConstant = valuesConstant;
        constant.m_DefaultValues = defaults;
        constant.m_ClipBindingTable = &entry;
        constant.m_ClipBindingCount = 1;
        // Fills the muscle data before the clip receives its address. The clip keeps that address,
        // so a later SetLength changes the same clip's data in place.
        SetLength(1.0f);
        clip->SetRuntimeAsset(&muscle);
    }
    void TearDown() override
    {
        // The base class tears down while the node state and arrays still exist, and their memory
        // is released afterwards.
        DirectorTest::TearDown();
        DestroyAnimationNodeState(state, allocator);
        DestroyValueArray(reference, allocator);
        DestroyValueArray(defaults, allocator);
        DestroyValueArrayConstant(valuesConstant, allocator);
    }

    // Rebuilds the curve data for a clip of the given length and points the muscle constant at it.
    // Call it before Make, so that the new playable is bound to the new data.
    void SetLength(float length)
    {
        jorvel_test::ClipBuilder builder;
        builder.denseFrames = 2;
        builder.denseCurves = 2;
        // Two frames span the clip, so the rate is one frame per length: length 2 gives 0.5 and
        // puts the frames at 0 s and 2 s. Length 0 would divide by zero, so it takes rate 1 and is
        // marked as empty by the stop time alone.
        builder.denseRate = length > 0.0f ? 1.0f / length : 1.0f;
        // Samples are stored frame by frame: curves 0 and 1 are 0 in the first frame, then 1 and 2
        // in the second. A quarter into the clip they give 0.25 and 0.5.
        builder.denseSamples = {0.0f, 0.0f, 1.0f, 2.0f};
        blob = builder.Build();
        // Takes the address from the member blob after the assignment, because the muscle constant
        // must point at data that outlives this function.
        muscle.m_Clip.Set(&blob.clip());
        muscle.m_StartTime = 0.0f;
        muscle.m_StopTime = length;
        // Sends curve 1 to the motion slot, which makes the motion's x twice the normalized time.
        muscle.m_CurveIndexArray[kClipMuscleMotionSlot] = 1;
    }

    // Builds a node state and a playable bound to the clip, then makes that state the output. It
    // overwrites the state pointer without releasing the old one, so a test that calls it in a
    // loop destroys the old state first.
    AnimationClipPlayable* Make(bool rootMotion = false)
    {
        constant.m_GenericRootMotion = rootMotion;
        state = CreateAnimationNodeState(*valuesConstant, rootMotion, false, true, allocator);
        AnimationClipPlayable* playable = graph->ConstructPlayable<AnimationClipPlayable>();
        // The clip is set before the bindings are allocated, since the bindings are made for the
        // clip held at that moment. Changing the clip later means deallocating and allocating them
        // again.
        playable->SetClip(clip.get());
        playable->AllocateBindings(constant);
        output.m_NodeState = state;
        // Done last, so that whatever a test reads afterwards was put there by its own evaluation.
        state->m_Values->m_FloatValues[0] = state->m_Values->m_FloatValues[1] = kNotSet;
        return playable;
    }
    // Gives the clip a single event at 0.5, and is called before Make. A window is reported even
    // when it does not contain the event: the first one checked below runs from 0 to 0.25.
    void GiveAnEvent()
    {
        const AnimationEvent event = jorvel_test::MakeEvent(0.5f, "OnEvent");
        clip->SetEvents(&event, 1);
    }
    float Value(int i) const { return state->m_Values->m_FloatValues[i]; }
    // 1 means the pass claims the value as written, 0 that a later blend should not take it from
    // here.
    int Mask(int i) const { return state->m_Mask->m_FloatValues[i]; }

    JorvelAllocator allocator{kMemAnimation};
    PlayableGraph* graph = MakeGraph();
    ValueArrayConstant* valuesConstant = nullptr;
    ValueArray* defaults = nullptr;
    ValueArray* reference = nullptr;
    // Owned by the fixture. Tests that need several states destroy and replace it themselves, and
    // TearDown destroys the last one.
    AnimationNodeState* state = nullptr;
    // Maps each value to its curve; -1 marks a value without one.
    int16_t floatIndex[2] = {0, -1};
    ClipBindings bindings;
    // Holds the memory that muscle.m_Clip points into, so it has to live as long as the muscle
    // constant is used.
    jorvel_test::ClipBlob blob;
    ClipMuscleConstant muscle;
    // Declared after muscle, and members are destroyed in reverse order, so the clip goes before
    // the muscle data it refers to.
    jorvel_test::AssetPtr<AnimationClip> clip = jorvel_test::NewAnimationAsset<AnimationClip>();
    AnimationClipBindingEntry entry;
    AnimationPlayableEvaluationConstant constant;
    // Shared by all passes of a test. A field set for one case stays set until another case
    // overwrites it, which is why the loops assign the fields they vary in each round.
    AnimationPlayableEvaluationInput input;
    AnimationPlayableEvaluationOutput output;
};
} // namespace

TEST_F(AnimationClipPlayableTest, WithoutAClipWriteDefaultsContributesNothingAndOtherwiseHoldsTheReference)
{
    struct Case
    {
        bool writeDefaults;
        bool withReference;
        int mask;
        float value0, value1;
    };
    const Case cases[] = {
        {true, true, 0, kNotSet, kNotSet},
        {false, true, 1, 3.0f, 4.0f},
        // Without reference values the defaults are held.
        {false, false, 1, 7.0f, 8.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "writeDefaults " << c.writeDefaults << " reference " << c.withReference);
        DestroyAnimationNodeState(state, allocator);
        AnimationClipPlayable* playable = Make();
        // Make has bound the playable to the clip, so taking the clip away needs a fresh set of
        // bindings. The null clip constant below confirms that nothing of the old binding is left.
        playable->SetClip(nullptr);
        playable->DeallocateBindings();
        playable->AllocateBindings(constant);
        ASSERT_EQ(nullptr, playable->GetClipConstant());
        playable->SetWriteDefaults(c.writeDefaults);
        input.m_ReferenceValues = c.withReference ? reference : nullptr;
        // Raises the whole mask beforehand, so a 0 found afterwards proves that the pass cleared
        // it instead of leaving it alone.
        SetValueMask<false>(*state->m_Mask, true);
        playable->ProcessAnimation(constant, input, output);
        EXPECT_EQ(c.mask, Mask(0));
        EXPECT_EQ(c.mask, Mask(1));
        EXPECT_EQ(c.value0, Value(0));
        EXPECT_EQ(c.value1, Value(1));
    }
}

TEST_F(AnimationClipPlayableTest, UnanimatedValuesOfAClipTakeTheReferenceOnlyWithoutWriteDefaults)
{
    // Write defaults is on for a new playable, which the first half relies on: value 1 receives
    // its default 8 but its mask stays 0, so the number is present without being claimed.
    AnimationClipPlayable* playable = Make();
    playable->SetTime(0.5);
    playable->ProcessAnimation(constant, input, output);
    EXPECT_FLOAT_EQ(0.5f, Value(0));
    EXPECT_EQ(1, Mask(0));
    EXPECT_EQ(8.0f, Value(1));
    EXPECT_EQ(0, Mask(1));

    // Runs the same playable on the same state again. Value 1 has to change from the default 8 to
    // the reference 4 and now be claimed in the mask.
    playable->SetWriteDefaults(false);
    playable->ProcessAnimation(constant, input, output);
    EXPECT_EQ(4.0f, Value(1));
    EXPECT_EQ(1, Mask(1));
}

TEST_F(AnimationClipPlayableTest, SampledTimeFollowsLengthSpeedAndLooping)
{
    // value: curve 0 at the sampled clip time, which runs from 0 to 1 over the clip.
    struct Case
    {
        float length;
        bool loop;
        float speed;
        double time;
        // Normalized cycle time, not seconds: time 2.5 in a looping clip of length 2 is 1.25
        // cycles, which wraps to 0.25.
        float clipTime;
        float value;
    };
    // The reversed looping case wraps first and mirrors second: 1.6 becomes 0.6, then 1 - 0.6 =
    // 0.4. In the last case the clip time is 1 but the value is 0, because a clip of length 0 maps
    // both ends of the cycle to second 0, where curve 0 is 0.
    const Case cases[] = {
        {1.0f, false, 1.0f, 0.25, 0.25f, 0.25f},
        // Negative speed runs the cycle backwards: 1 - t.
        {1.0f, false, -1.0f, 0.25, 0.75f, 0.75f},
        {1.0f, true, -1.0f, 1.6, 0.4f, 0.4f},
        {2.0f, true, 1.0f, 2.5, 0.25f, 0.25f},
        {2.0f, false, -1.0f, 0.5, 0.75f, 0.75f},
        // A clip of length 0 samples normalized time 0 (reversed: 1), whatever the time.
        {0.0f, false, 1.0f, 0.7, 0.0f, 0.0f},
        {0.0f, true, 1.0f, 2.5, 0.0f, 0.0f},
        {0.0f, false, -1.0f, 0.7, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "length " << c.length << " loop " << c.loop << " speed " << c.speed << " time " << c.time);
        DestroyAnimationNodeState(state, allocator);
        // Length and loop flag are written into the shared muscle data before Make, so each
        // playable is bound with its own case's settings.
        SetLength(c.length);
        muscle.m_LoopTime = c.loop;
        AnimationClipPlayable* playable = Make();
        playable->SetClipSpeed(c.speed);
        playable->SetTime(c.time);
        playable->ProcessAnimation(constant, input, output);
        EXPECT_NEAR(c.clipTime, playable->GetClipTime(), 1e-6f);
        EXPECT_NEAR(c.value, Value(0), 1e-6f);
    }
}

TEST_F(AnimationClipPlayableTest, AWeightDroppingToZeroReportsOneLastEventWindow)
{
    GiveAnEvent();
    AnimationClipPlayable* playable = Make();
    AnimationClipEventInfoArray events(kMemAnimation);

    // Frame by frame: the director's advance, then the event report.
    playable->SetTime(0.25);
    // The time given to SetTime stands through the first advance: the window ends at 0.25, not
    // 0.5. Each further advance then adds its 0.25.
    playable->OnAdvanceTime(0.25);
    playable->PrepareAnimationEvents(1.0f, events);
    ASSERT_EQ(1u, events.size());
    // Started: the window opens just before the previous time, so an event there fires.
    EXPECT_FLOAT_EQ(0.0f - 0.000001f, events[0].m_PreviousTime);
    EXPECT_FLOAT_EQ(0.25f, events[0].m_Time);
    EXPECT_EQ(clip->GetInstanceID(), events[0].m_ClipInfo.m_ClipInstanceID);
    EXPECT_EQ(1.0f, events[0].m_ClipInfo.m_Weight);
    EXPECT_EQ(1.0f, events[0].m_Speed);
    EXPECT_TRUE(events[0].m_FireEvents);

    // The next window opens exactly where the last one closed, without the small step back used at
    // the start, so an event on the border is not covered twice. Reports are appended to the
    // array.
    playable->OnAdvanceTime(0.25);
    playable->PrepareAnimationEvents(0.5f, events);
    ASSERT_EQ(2u, events.size());
    EXPECT_FLOAT_EQ(0.25f, events[1].m_PreviousTime);
    EXPECT_FLOAT_EQ(0.5f, events[1].m_Time);

    playable->OnAdvanceTime(0.25);
    // The weight falls from 0.5 to 0, and this pass still reports the stretch from 0.5 to 0.75,
    // with weight 0. It also stores the 0 as the internal weight.
    playable->PrepareAnimationEvents(0.0f, events);
    ASSERT_EQ(3u, events.size());
    EXPECT_EQ(0.0f, events[2].m_ClipInfo.m_Weight);
    EXPECT_FLOAT_EQ(0.5f, events[2].m_PreviousTime);
    EXPECT_FLOAT_EQ(0.75f, events[2].m_Time);
    EXPECT_EQ(0.0f, playable->GetInternalWeight());

    playable->OnAdvanceTime(0.25);
    // Both the stored and the new weight are 0 now, so nothing is appended and the count stays at
    // 3.
    playable->PrepareAnimationEvents(0.0f, events);
    EXPECT_EQ(3u, events.size());
}

TEST_F(AnimationClipPlayableTest, EventWindowStaysOneStretchAcrossALoopAndIsCutAtTheTransitionEnd)
{
    GiveAnEvent();
    muscle.m_LoopTime = 1;
    AnimationClipPlayable* playable = Make();
    AnimationClipEventInfoArray events(kMemAnimation);
    // A weight above 0 from before marks the playable as already running. From 0 it would count as
    // just started, and the window would open slightly before 0.75.
    playable->SetInternalWeight(1.0f);
    // Two calls are needed: the first time becomes the previous time and the second the current
    // one, and together they form the window.
    playable->SetTime(0.75);
    playable->SetTime(1.25);
    playable->PrepareAnimationEvents(1.0f, events);
    ASSERT_EQ(1u, events.size());
    EXPECT_FLOAT_EQ(0.75f, events[0].m_PreviousTime);
    EXPECT_FLOAT_EQ(1.25f, events[0].m_Time);

    // Stopped while a fixed transition that began at normalized 0.5 lasted
    // 0.5 s: the window ends at the loop boundary, where time-0 events of
    // the next loop must not fire.
    statemachine::StateMachineMemory memory;
    memory.m_TransitionStartTime = 0.5f;
    memory.m_TransitionDuration = 0.5f;
    memory.m_FixedTransition = 1;
    // The transition ends at 0.5 + 0.5 s / 1 s = 1.0 in normalized time. The window from 0.8 to
    // 1.2 passes that point, so it is cut to end at 1.0.
    playable->SetStateMachineMemory(&memory);
    playable->SetTime(0.8);
    playable->SetTime(1.2);
    // The stored weight is 1 from the pass above and the new one is 0, which makes this the
    // closing window, the kind that the transition end cuts short.
    playable->PrepareAnimationEvents(0.0f, events);
    ASSERT_EQ(2u, events.size());
    EXPECT_FLOAT_EQ(0.8f, events[1].m_PreviousTime);
    EXPECT_FLOAT_EQ(1.0f, events[1].m_Time);
    EXPECT_FALSE(events[1].m_FireEvents);
}

TEST_F(AnimationClipPlayableTest, TargetIndexMinusOneSkipsTheTargetPass)
{
    AvatarInput avatarInput;
    input.m_AvatarInput = &avatarInput;
    // Targets the end of the clip, where the motion has covered its full 2 units.
    avatarInput.m_TargetTime = 1.0f;
    AnimationClipPlayable* playable = Make(true);
    ASSERT_NE(nullptr, state->m_MotionOutput);
    playable->SetTime(0.25);

    // Root: the clip's motion at the target time (x = 2) seen from the
    // current one (x = 0.5).
    avatarInput.m_TargetIndex = 0;
    playable->ProcessRootMotion(constant, input, output);
    EXPECT_NEAR(1.5f, state->m_MotionOutput->m_TargetX.t.x, 1e-5f);
    EXPECT_NEAR(0.5f, state->m_MotionOutput->m_MotionX.t.x, 1e-5f);

    // The earlier pass left 1.5 in the target of this same state. Reading 0 shows that the target
    // is reset when it is skipped, while the motion itself is still sampled.
    avatarInput.m_TargetIndex = -1;
    playable->ProcessRootMotion(constant, input, output);
    EXPECT_EQ(0.0f, state->m_MotionOutput->m_TargetX.t.x);
    EXPECT_NEAR(0.5f, state->m_MotionOutput->m_MotionX.t.x, 1e-5f);
}

TEST_F(AnimationClipPlayableTest, AdditiveValuesAreRelativeToTheReferenceAndLoopPoseCorrectsTowardsTheStart)
{
    // Curve 0 starts at 0.25 and stops at 0.75 in the clip's stored deltas.
    ValueDelta deltas[2] = {{0.25f, 0.75f}, {0.0f, 2.0f}};
    float referencePose[2] = {0.1f, 0.0f};
    muscle.m_ValueArrayDeltaCount = 2;
    muscle.m_StartStopValues.Set(deltas);
    struct Case
    {
        bool additive;
        bool withReferencePose;
        bool loopPose;
        double time;
        float value;
    };
    // The expected values come to 0.5, 0.25, 0.4, 0.25 and 0.125. In the last case time 1.25 wraps
    // to cycle time 0.25, and that wrapped time both samples the curve and scales the correction.
    const Case cases[] = {
        {false, false, false, 0.5, 0.5f},
        // Without a reference pose the clip's start values are the reference.
        {true, false, false, 0.5, 0.5f - 0.25f},
        {true, true, false, 0.5, 0.5f - 0.1f},
        // v + (start - stop) x t at the cycle time.
        {false, false, true, 0.5, 0.5f + (0.25f - 0.75f) * 0.5f},
        {false, false, true, 1.25, 0.25f + (0.25f - 0.75f) * 0.25f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "additive " << c.additive << " reference " << c.withReferencePose << " loop " << c.loopPose
                                        << " time " << c.time);
        DestroyAnimationNodeState(state, allocator);
        // A count of 0 with a null pointer stands for a clip without a reference pose, which sends
        // the additive case to the stored start values.
        muscle.m_ValueArrayReferencePoseCount = c.withReferencePose ? 2 : 0;
        muscle.m_ValueArrayReferencePose.Set(c.withReferencePose ? referencePose : nullptr);
        // The pose correction is tested with looping and loop blending switched on together, so
        // both flags follow the case.
        muscle.m_LoopTime = muscle.m_LoopBlend = c.loopPose;
        input.m_Additive = c.additive;
        AnimationClipPlayable* playable = Make();
        playable->SetTime(c.time);
        playable->ProcessAnimation(constant, input, output);
        EXPECT_NEAR(c.value, Value(0), 1e-6f);
        // The unanimated value stays at its default: nothing to subtract or correct.
        EXPECT_EQ(8.0f, Value(1));
    }
}

TEST_F(AnimationClipPlayableTest, AdditiveHumanPoseIsRelativeToTheReferencePoseWithItsGoalsReset)
{
    // Curve 0 also drives the first muscle; the reference pose holds 0.1 there.
    float referencePose[2] = {0.1f, 0.0f};
    muscle.m_ValueArrayReferencePoseCount = 2;
    muscle.m_ValueArrayReferencePose.Set(referencePose);
    // Uses the curve that value 0 already follows, so the muscle reads 0.25 at a quarter of the
    // clip.
    muscle.m_CurveIndexArray[kClipMuscleMuscleSlot] = 0;
    constant.m_IsHuman = true;
    for (bool additive : {false, true})
    {
        SCOPED_TRACE(testing::Message() << "additive " << additive);
        DestroyAnimationNodeState(state, allocator);
        // Repeats the steps of Make by hand because the state needs a human pose here and no
        // motion output.
        state = CreateAnimationNodeState(*valuesConstant, false, true, false, allocator);
        AnimationClipPlayable* playable = graph->ConstructPlayable<AnimationClipPlayable>();
        playable->SetClip(clip.get());
        playable->AllocateBindings(constant);
        output.m_NodeState = state;
        // Starts out false so that the check for true shows the pass raised it.
        output.m_HumanIKPass = false;
        input.m_Additive = additive;
        playable->SetTime(0.25);
        playable->ProcessAnimation(constant, input, output);

        EXPECT_TRUE(output.m_HumanIKPass);
        const human::HumanPose& pose = *state->m_HumanPose;
        EXPECT_NEAR(additive ? 0.25f - 0.1f : 0.25f, pose.m_Muscles[0], 1e-6f);
        // The goals sit under the root, which the clip's motion (x = 0.5) puts at x = -0.5.
        EXPECT_NEAR(additive ? 0.0f : -0.5f, pose.m_Goals[0].m_X.t.x, 1e-5f);
        ASSERT_NE(nullptr, state->m_SecondHumanPose);
        EXPECT_EQ(pose.m_Muscles[0], state->m_SecondHumanPose->m_Muscles[0]);
    }
}

TEST_F(AnimationClipPlayableTest, RootMotionTakesItsGravityWeightFromTheCurveOnlyWhenPassedAndItsVelocityAsADeltaWithoutBlending)
{
    // Value 1 now follows the motion curve: 0.5 at a quarter of the clip.
    floatIndex[1] = 1;
    // Names value 1 as the gravity weight, which now follows the motion curve: 2 * 0.25 = 0.5.
    constant.m_GravityWeightIndex = 1;
    ValueArrayMask* passed = CreateValueArrayMask(*valuesConstant, allocator);
    SetValueMask<false>(*passed, true);
    AvatarInput avatarInput;
    struct Case
    {
        bool passesExtraValues;
        bool velocityBlending;
        float gravity;
        float velocityX;
    };
    // The motion moves 0.5 in the quarter second from time 0 to 0.25.
    const Case cases[] = {
        {true, false, 0.5f, 0.5f},
        {false, false, 1.0f, 0.5f},
        {false, true, 1.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "extra " << c.passesExtraValues << " blending " << c.velocityBlending);
        DestroyAnimationNodeState(state, allocator);
        AnimationClipPlayable* playable = Make(true);
        input.m_PassesExtraValues = c.passesExtraValues;
        input.m_Mask = passed;
        input.m_AvatarInput = &avatarInput;
        avatarInput.m_LinearVelocityBlending = c.velocityBlending;
        playable->SetTime(0.25);
        playable->ProcessRootMotion(constant, input, output);
        const MotionOutput& motion = *state->m_MotionOutput;
        EXPECT_NEAR(c.gravity, motion.m_GravityWeight, 1e-6f);
        EXPECT_NEAR(c.velocityX, motion.m_Velocity.x, 1e-5f);
        EXPECT_NEAR(0.25f, motion.m_DeltaTime, 1e-6f);
        // The playable keeps a copy of its motion result, which must agree with what it wrote to
        // the node state.
        ASSERT_NE(nullptr, playable->GetStoredMotionOutput());
        EXPECT_EQ(motion.m_Velocity.x, playable->GetStoredMotionOutput()->m_Velocity.x);
    }
    // No evaluation may follow this, because input.m_Mask still points at the mask.
    DestroyValueArrayMask(passed, allocator);
}

TEST_F(AnimationClipPlayableTest, NegativeSpeedRunsTheEventWindowBackwards)
{
    GiveAnEvent();
    AnimationClipPlayable* playable = Make();
    // Clip seconds become 1 - t, so times 0, 0.25 and 0.5 turn into 1, 0.75 and 0.5, and each
    // window ends lower than it starts.
    playable->SetClipSpeed(-1.0f);
    AnimationClipEventInfoArray events(kMemAnimation);
    playable->SetTime(0.25);
    playable->PrepareAnimationEvents(1.0f, events);
    playable->SetTime(0.5);
    playable->PrepareAnimationEvents(1.0f, events);
    ASSERT_EQ(2u, events.size());
    // Started at the clip's end, the window opens just past it.
    EXPECT_FLOAT_EQ(1.0f + 0.000001f, events[0].m_PreviousTime);
    EXPECT_FLOAT_EQ(0.75f, events[0].m_Time);
    EXPECT_EQ(-1.0f, events[0].m_Speed);
    EXPECT_FLOAT_EQ(0.75f, events[1].m_PreviousTime);
    EXPECT_FLOAT_EQ(0.5f, events[1].m_Time);
}

TEST_F(AnimationClipPlayableTest, RootMotionGravityFollowsTheClipFlagUnderARootMotionBoneAndAnAdditiveLayerDropsItsVelocity)
{
    AvatarConstant avatar;
    avatar.m_RootMotionBoneIndex = 1;
    struct Case
    {
        bool withBone;
        uint8_t clipFlag;
        bool additive;
        float gravity;
        float velocityX;
    };
    // Without blending the velocity is the motion's delta: 0.5 over the quarter second.
    const Case cases[] = {
        {true, 0, false, 0.0f, 0.5f},
        {true, 1, false, 1.0f, 0.5f},
        // Without a root-motion bone the flag is not read.
        {false, 0, false, 1.0f, 0.5f},
        {true, 1, true, 1.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "bone " << c.withBone << " flag " << int(c.clipFlag) << " additive " << c.additive);
        DestroyAnimationNodeState(state, allocator);
        // A null avatar stands for the case without a root-motion bone. With the bone, the clip's
        // flag becomes the gravity weight: 0 gives 0 and 1 gives 1.
        constant.m_AvatarConstant = c.withBone ? &avatar : nullptr;
        muscle.m_ReservedFlag = c.clipFlag;
        input.m_Additive = c.additive;
        AnimationClipPlayable* playable = Make(true);
        playable->SetTime(0.25);
        playable->ProcessRootMotion(constant, input, output);
        const MotionOutput& motion = *state->m_MotionOutput;
        EXPECT_EQ(c.gravity, motion.m_GravityWeight);
        EXPECT_NEAR(c.velocityX, motion.m_Velocity.x, 1e-5f);
        // The additive reset keeps where the motion stands.
        EXPECT_NEAR(0.5f, motion.m_MotionX.t.x, 1e-5f);
    }
    // The avatar lives on this function's stack, so the fixture lets go of it before TearDown
    // runs.
    constant.m_AvatarConstant = nullptr;
}

TEST_F(AnimationClipPlayableTest, EventWindowPlayedBackwardsStaysOneStretchAcrossALoop)
{
    // Clip seconds run backwards when the clip is reversed or its time runs
    // down; across the loop boundary the window then reaches below 0
    // instead of spanning the rest of the clip.
    struct Case
    {
        float speed;
        double previousTime, time;
        float previousSeconds, seconds;
    };
    // The start is wrapped into the clip and the end lies 0.2 s further in the direction of play.
    // In the first case 1 - 0.9 = 0.1 and then 0.1 - 0.2 = -0.1; in the third 1 - 1.1 = -0.1 wraps
    // to 0.9, and 0.9 + 0.2 = 1.1.
    const Case cases[] = {
        {-1.0f, 0.9, 1.1, 0.1f, -0.1f},
        {1.0f, 1.1, 0.9, 0.1f, -0.1f},
        // Forward windows for comparison: reversed clip with its time running down, and the plain case.
        {-1.0f, 1.1, 0.9, 0.9f, 1.1f},
        {1.0f, 0.9, 1.1, 0.9f, 1.1f},
    };
    GiveAnEvent();
    muscle.m_LoopTime = 1;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed << " from " << c.previousTime << " to " << c.time);
        DestroyAnimationNodeState(state, allocator);
        AnimationClipPlayable* playable = Make();
        AnimationClipEventInfoArray events(kMemAnimation);
        playable->SetClipSpeed(c.speed);
        // Marks the playable as already running, so the window opens at the previous time itself
        // and not a small step beside it.
        playable->SetInternalWeight(1.0f);
        playable->SetTime(c.previousTime);
        playable->SetTime(c.time);
        playable->PrepareAnimationEvents(1.0f, events);
        ASSERT_EQ(1u, events.size());
        EXPECT_NEAR(c.previousSeconds, events[0].m_PreviousTime, 1e-5f);
        EXPECT_NEAR(c.seconds, events[0].m_Time, 1e-5f);
    }
}
