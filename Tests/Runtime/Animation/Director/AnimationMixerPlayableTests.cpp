/*
 * Checks the nodes that combine poses: the plain mixer, the layer mixer, the state machine mixer
 * and the playable that holds a captured pose. Sources with poses chosen by the test are connected
 * to a mixer, a pass runs over them, and the blended result is read from the output state of the
 * shared layout. That output persists between passes, so several tests fill it with marker values
 * first to see whether a pass clears it, writes it or leaves it alone. A layer mixer needs its
 * bindings allocated before a pass does anything, and the tests set masks and additive flags
 * before that step.
 */
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/Director/AnimationClipPlayable.h"
#include "Runtime/Animation/Director/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationMixerPlayable.h"
#include "Runtime/Animation/Director/AnimationPosePlayable.h"
#include "Runtime/Animation/Director/AnimationStateMachineMixerPlayable.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"
#include "Tests/Runtime/Director/Core/DirectorTestSupport.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/AnimationPoseSource.h"

#include <cmath>

namespace
{
class AnimationMixerTest : public DirectorTest
{
protected:
    PlayableGraph* graph = MakeGraph();
    // Two floats, one transform.
    AnimationPoseLayout layout{2, 1, true};

    // Makes an input with a fixed pose of its own. Each source gets a separate state from the
    // layout, so changing one does not touch another or the output.
    PoseSourcePlayable* Source(float first, float second, math::float4 rotation = math::float4(0.0f, 0.0f, 0.0f, 1.0f))
    {
        PoseSourcePlayable* source = graph->ConstructPlayable<PoseSourcePlayable>();
        // The connections below use output port 0, so the source needs one output.
        source->SetOutputCount(1);
        source->SetPose(layout.NewState());
        source->Values().m_FloatValues.Get()[0] = first;
        source->Values().m_FloatValues.Get()[1] = second;
        source->Values().m_QuaternionValues.Get()[0] = rotation;
        return source;
    }
    // Creates any playable type with the given number of inputs and one output. Input weights are
    // left to the test; the pose playable is made with 0 inputs.
    template<class T>
    T* Mixer(int inputs)
    {
        T* mixer = graph->ConstructPlayable<T>();
        mixer->SetInputCount(inputs);
        mixer->SetOutputCount(1);
        return mixer;
    }
    float OutFloat(int i) { return layout.Out().m_FloatValues.Get()[i]; }
};
} // namespace

TEST_F(AnimationMixerTest, LoneInputBelowFullWeightIsFilledFromTheBaseAndAtFullWeightPassesThrough)
{
    // The defaults act as the base that fills up missing weight. Neither is 0, so forgetting the
    // base would change both results.
    layout.Defaults().m_FloatValues.Get()[0] = 2.0f;
    layout.Defaults().m_FloatValues.Get()[1] = -4.0f;
    // Not unit length: only a blend normalises it.
    const math::float4 rotation(0.0f, 0.0f, 0.0f, 2.0f);
    PoseSourcePlayable* source = Source(10.0f, 6.0f, rotation);
    AnimationMixerPlayable* mixer = Mixer<AnimationMixerPlayable>(1);
    ASSERT_TRUE(Playable::Connect(source, mixer, 0, 0));

    struct Case
    {
        float weight;
        float first, second, rotationW;
    };
    // At weight 0.999 the sums are 9.992 and 5.99, and the blend scales the rotation back to w =
    // 1. At weight 1 the input is passed on unblended, so the rotation keeps its odd length of 2.
    const Case cases[] = {
        // w * input + (1 - w) * base, in float as the blend computes it.
        {0.999f, 0.999f * 10.0f + (1.0f - 0.999f) * 2.0f, 0.999f * 6.0f + (1.0f - 0.999f) * -4.0f, 1.0f},
        {1.0f, 10.0f, 6.0f, 2.0f},
    };
    for (const Case& c : cases)
    {
        mixer->SetInputWeight(0, c.weight);
        mixer->ProcessAnimation(layout.constant, layout.input, layout.output);
        EXPECT_NEAR(c.first, OutFloat(0), 1e-5f) << c.weight;
        EXPECT_NEAR(c.second, OutFloat(1), 1e-5f) << c.weight;
        EXPECT_FLOAT_EQ(c.rotationW, layout.Out().m_QuaternionValues.Get()[0].w) << c.weight;
    }

    // Two inputs summing past 1 are not renormalised.
    PoseSourcePlayable* other = Source(1.0f, 1.0f);
    mixer->SetInputCount(2);
    ASSERT_TRUE(Playable::Connect(other, mixer, 0, 1));
    mixer->SetInputWeight(0, 1.0f);
    mixer->SetInputWeight(1, 0.5f);
    // 1 * 10 + 0.5 * 1 = 10.5. Dividing by the weight sum 1.5 would give 7 instead. No base is
    // added either, since the weights already reach 1.
    mixer->ProcessAnimation(layout.constant, layout.input, layout.output);
    EXPECT_FLOAT_EQ(10.5f, OutFloat(0));

    // An input that writes nothing takes nothing from the input before it:
    // 0.5 * 10 filled with 0.5 * 2.
    AnimationPlayable* silent = graph->ConstructPlayable<AnimationPlayable>();
    silent->SetOutputCount(1);
    // Frees input 1 so that the silent playable can take the same port.
    Playable::Disconnect(mixer, 1);
    ASSERT_TRUE(Playable::Connect(silent, mixer, 0, 1));
    mixer->SetInputWeight(0, 0.5f);
    mixer->SetInputWeight(1, 0.5f);
    // If the pose left over from input 0 were taken for the silent input, the result would be 0.5
    // * 10 + 0.5 * 10 = 10 rather than 6.
    mixer->ProcessAnimation(layout.constant, layout.input, layout.output);
    EXPECT_FLOAT_EQ(6.0f, OutFloat(0));
}

TEST_F(AnimationMixerTest, OnlyWeightedInputDelayedGivesTheEmptyMixer)
{
    PoseSourcePlayable* source = Source(3.0f, 3.0f);
    AnimationMixerPlayable* mixer = Mixer<AnimationMixerPlayable>(2);
    ASSERT_TRUE(Playable::Connect(source, mixer, 0, 0));
    mixer->SetInputWeight(0, 1.0f);
    // The input keeps its weight of 1 while delayed, so the weight alone cannot be the reason it
    // is skipped.
    source->SetDelay(0.5);
    // The mask, the root motion flag and the velocity all start out set, so the zeros checked
    // below have to come from the mixer's own clearing.
    jorvel::SetValueMask<false>(layout.OutMask(), true);
    layout.output.m_NodeState->m_HasRootMotion = 1;
    layout.output.m_NodeState->m_MotionOutput->m_Velocity = math::float4(7.0f, 0.0f, 0.0f, 0.0f);
    layout.input.m_PassesExtraValues = true;

    // The root motion pass is expected to reset the motion and, with extra values passed on, the
    // float mask as well. The transform masks are checked after the animation pass.
    mixer->ProcessRootMotion(layout.constant, layout.input, layout.output);
    EXPECT_EQ(0, layout.output.m_NodeState->m_HasRootMotion);
    EXPECT_EQ(0.0f, layout.output.m_NodeState->m_MotionOutput->m_Velocity.x);
    EXPECT_EQ(0, layout.OutMask().m_FloatValues.Get()[0]);
    mixer->ProcessAnimation(layout.constant, layout.input, layout.output);
    EXPECT_EQ(0, layout.OutMask().m_PositionValues.Get()[0]);
    EXPECT_EQ(0, layout.OutMask().m_QuaternionValues.Get()[0]);
    // The sum of both counters is 0, so the delayed source was not evaluated in either pass.
    EXPECT_EQ(0, source->animationPasses + source->rootMotionPasses);

    // Once the delay is over the input plays.
    source->SetDelay(0.0);
    mixer->ProcessAnimation(layout.constant, layout.input, layout.output);
    EXPECT_EQ(1, source->animationPasses);
    EXPECT_FLOAT_EQ(3.0f, OutFloat(0));
}

TEST_F(AnimationMixerTest, LayerMaskWithoutTheRootMotionBoneDropsThatLayersRootMotionNeverLayerZeros)
{
    // An avatar whose root-motion bone is node 1 ("Hips").
    JorvelAllocator allocator(kMemTempAlloc);
    jorvel::skeleton::Skeleton* skeleton = jorvel::skeleton::CreateSkeleton(2, 0, allocator);
    constexpr uint32_t kHips = 0x1234u, kArm = 0x5678u;
    // The root-motion bone is looked up in a layer mask by this id, so node 1 has to carry the
    // same key as the mask entries.
    skeleton->m_ID.Get()[1] = kHips;
    jorvel::animation::AvatarConstant avatar;
    avatar.m_AvatarSkeleton.Set(skeleton);
    avatar.m_RootMotionBoneIndex = 1;
    layout.constant.m_AvatarConstant = &avatar;
    // Hips is listed here with weight 0, which must count the same as being left out of the mask.
    const jorvel::skeleton::SkeletonMaskElement armOnly[] = {{kArm, 1.0f}, {kHips, 0.0f}};
    const jorvel::skeleton::SkeletonMaskElement withHips[] = {{kArm, 1.0f}, {kHips, 1.0f}};
    jorvel::skeleton::SkeletonMask* armMask = jorvel::skeleton::CreateSkeletonMask(2, armOnly, allocator);
    jorvel::skeleton::SkeletonMask* hipsMask = jorvel::skeleton::CreateSkeletonMask(2, withHips, allocator);

    struct Case
    {
        const jorvel::skeleton::SkeletonMask* layer0;
        const jorvel::skeleton::SkeletonMask* layer1;
        float velocity;
    };
    // The velocities identify the layers: 1 means that the base's motion survived, 5 that layer 1
    // replaced it at full weight. A null mask puts no limit on the layer.
    const Case cases[] = {
        {nullptr, armMask, 1.0f},
        {nullptr, hipsMask, 5.0f},
        {nullptr, nullptr, 5.0f},
        // Layer 0 keeps its root motion under any mask.
        {armMask, armMask, 1.0f},
    };
    // The body mask is full in all cases, so the skeleton mask alone decides the outcome.
    const jorvel::bitset<83u> body = jorvel::human::FullBodyMask();
    for (const Case& c : cases)
    {
        PoseSourcePlayable* base = Source(0.0f, 0.0f);
        PoseSourcePlayable* upper = Source(0.0f, 0.0f);
        base->velocity = 1.0f;
        upper->velocity = 5.0f;
        AnimationLayerMixerPlayable* layers = Mixer<AnimationLayerMixerPlayable>(2);
        ASSERT_TRUE(Playable::Connect(base, layers, 0, 0));
        ASSERT_TRUE(Playable::Connect(upper, layers, 0, 1));
        layers->SetInputWeight(0, 1.0f);
        layers->SetInputWeight(1, 1.0f);
        layers->SetLayerMaskCopy(0, body, c.layer0);
        layers->SetLayerMaskCopy(1, body, c.layer1);
        // Runs after the masks are set and with the avatar in the constant, because the answer for
        // each layer needs both the mask and the root-motion bone.
        layers->AllocateBindings(layout.constant);
        EXPECT_TRUE(layers->GetLayerRootMotion(0));
        layers->ProcessRootMotion(layout.constant, layout.input, layout.output);
        EXPECT_FLOAT_EQ(c.velocity, layout.output.m_NodeState->m_MotionOutput->m_Velocity.x);
        EXPECT_EQ(1, layout.output.m_NodeState->m_HasRootMotion);
    }

    // Without a root-motion bone a masked layer has none to keep.
    avatar.m_RootMotionBoneIndex = -1;
    // The mask used here does include Hips, so the false result comes from the missing bone index
    // and not from the mask.
    AnimationLayerMixerPlayable* layers = Mixer<AnimationLayerMixerPlayable>(2);
    layers->SetLayerMaskCopy(1, body, hipsMask);
    layers->AllocateBindings(layout.constant);
    EXPECT_FALSE(layers->GetLayerRootMotion(1));
    // Detaches the skeleton from the avatar before it is destroyed, so the avatar does not go out
    // of scope with a pointer to released memory.
    avatar.m_AvatarSkeleton.Set(nullptr);
    jorvel::skeleton::DestroySkeletonMask(armMask, allocator);
    jorvel::skeleton::DestroySkeletonMask(hipsMask, allocator);
    jorvel::skeleton::DestroySkeleton(skeleton, allocator);
}

TEST_F(AnimationMixerTest, LayerValueMaskKeepsFloatsAndTheMaskedTransformsOnly)
{
    // Transform 0's three values carry the masked bone's key.
    constexpr uint32_t kBone = 0xbeefu;
    // Entries 0 and 1 are the two floats, so the transform's values begin at entry 2 and take up
    // entries 2, 3 and 4.
    for (uint32_t k = 0; k < 3; ++k)
        layout.Entry(2 + k).m_ID = kBone;
    JorvelAllocator allocator(kMemTempAlloc);
    const jorvel::skeleton::SkeletonMaskElement other[] = {{0x1u, 1.0f}, {kBone, 0.0f}};
    // A weight of 0.5 still gives a mask value of 1 below: a bone is either in or out, and the
    // fraction does not scale the layer.
    const jorvel::skeleton::SkeletonMaskElement bone[] = {{kBone, 0.5f}};
    jorvel::skeleton::SkeletonMask* otherMask = jorvel::skeleton::CreateSkeletonMask(2, other, allocator);
    jorvel::skeleton::SkeletonMask* boneMask = jorvel::skeleton::CreateSkeletonMask(1, bone, allocator);

    AnimationLayerMixerPlayable* layers = Mixer<AnimationLayerMixerPlayable>(3);
    layers->SetLayerMaskCopy(1, jorvel::human::FullBodyMask(), otherMask);
    layers->SetLayerMaskCopy(2, jorvel::human::FullBodyMask(), boneMask);
    // The copies outlive the caller's masks.
    jorvel::skeleton::DestroySkeletonMask(otherMask, allocator);
    jorvel::skeleton::DestroySkeletonMask(boneMask, allocator);
    // The value masks are worked out here, after the caller's masks are gone, so the results can
    // come only from the copies.
    layers->AllocateBindings(layout.constant);
    // One row per layer, with float, position and rotation as columns. Layer 0 has no mask and
    // keeps all three, layer 1 loses its transform because the bone has weight 0, and layer 2
    // keeps it. The float stays in each row.
    const uint8_t expected[3][3] = {{1, 1, 1}, {1, 0, 0}, {1, 1, 1}};
    for (int j = 0; j < 3; ++j)
    {
        const jorvel::ValueArrayMask* mask = layers->GetLayerValueMask(j);
        ASSERT_NE(nullptr, mask);
        EXPECT_EQ(expected[j][0], mask->m_FloatValues.Get()[1]) << j;
        EXPECT_EQ(expected[j][1], mask->m_PositionValues.Get()[0]) << j;
        EXPECT_EQ(expected[j][2], mask->m_QuaternionValues.Get()[0]) << j;
    }
}

TEST_F(AnimationMixerTest, LayersOverrideAndAddOverTheLayersBelow)
{
    // Does not show in the first result, because layer 0 covers it at full weight; the lone
    // additive layer further down builds on it.
    layout.Defaults().m_FloatValues.Get()[0] = 1.0f;
    PoseSourcePlayable* base = Source(4.0f, 0.0f);
    PoseSourcePlayable* over = Source(8.0f, 0.0f);
    PoseSourcePlayable* added = Source(2.0f, 0.0f);
    AnimationLayerMixerPlayable* layers = Mixer<AnimationLayerMixerPlayable>(3);
    ASSERT_TRUE(Playable::Connect(base, layers, 0, 0));
    ASSERT_TRUE(Playable::Connect(over, layers, 0, 1));
    ASSERT_TRUE(Playable::Connect(added, layers, 0, 2));
    layers->SetInputWeight(0, 1.0f);
    layers->SetInputWeight(1, 0.25f);
    layers->SetInputWeight(2, 0.5f);
    // An additive layer contributes its value times its weight on top of the result below, instead
    // of pulling that result towards itself.
    layers->SetLayerAdditive(2, true);
    layers->AllocateBindings(layout.constant);
    layers->ProcessAnimation(layout.constant, layout.input, layout.output);
    // 4 + (8 - 4) * 0.25, then + 2 * 0.5.
    EXPECT_FLOAT_EQ(6.0f, OutFloat(0));
    // The source must know that it is evaluated additively, since it is the source that has to
    // deliver its pose as a difference.
    EXPECT_TRUE(added->lastAdditive);

    // A lone additive layer is added to the base values.
    AnimationLayerMixerPlayable* lone = Mixer<AnimationLayerMixerPlayable>(1);
    PoseSourcePlayable* single = Source(2.0f, 0.0f);
    ASSERT_TRUE(Playable::Connect(single, lone, 0, 0));
    lone->SetInputWeight(0, 1.0f);
    lone->SetLayerAdditive(0, true);
    lone->AllocateBindings(layout.constant);
    // 1 from the defaults plus 2 * 1 gives 3. Treated as an ordinary layer at full weight it would
    // give 2.
    lone->ProcessAnimation(layout.constant, layout.input, layout.output);
    EXPECT_FLOAT_EQ(3.0f, OutFloat(0));
}

TEST_F(AnimationMixerTest, NegativeInputWeightLeavesTheInputWeightButSetsTheLayerWeight)
{
    AnimationLayerMixerPlayable* layers = Mixer<AnimationLayerMixerPlayable>(2);
    // Before its bindings exist a pass writes nothing.
    PoseSourcePlayable* source = Source(5.0f, 5.0f);
    ASSERT_TRUE(Playable::Connect(source, layers, 0, 0));
    layers->SetInputWeight(0, 1.0f);
    // The source is connected with full weight, so the missing bindings are what keeps both passes
    // from reaching it.
    layers->ProcessAnimation(layout.constant, layout.input, layout.output);
    layers->ProcessRootMotion(layout.constant, layout.input, layout.output);
    EXPECT_EQ(0, source->animationPasses + source->rootMotionPasses);

    EXPECT_EQ(2, layers->GetLayerCount());
    EXPECT_EQ(0.0f, layers->GetLayerWeight(1));
    layers->SetInputWeight(1, 0.75f);
    // The two weights part here: the input weight keeps its last accepted value 0.75, while the
    // layer weight stores the -1 as given.
    layers->SetInputWeight(1, -1.0f);
    EXPECT_FLOAT_EQ(0.75f, layers->GetInputWeight(1));
    EXPECT_FLOAT_EQ(-1.0f, layers->GetLayerWeight(1));
    // Beyond the inputs: ignored.
    layers->SetLayerWeight(5, 1.0f);
    EXPECT_EQ(nullptr, layers->GetLayerParameters(5));
    // The layer list grows with the input count. New layers start as override layers with a body
    // mask that includes the root.
    layers->SetInputCount(4);
    EXPECT_EQ(4, layers->GetLayerCount());
    EXPECT_FALSE(layers->GetLayerParameters(3)->m_Additive);
    EXPECT_TRUE(layers->GetLayerParameters(3)->m_BodyMask.test(jorvel::human::kMaskRootIndex));
}

TEST_F(AnimationMixerTest, LayerMixerWithoutValuesWritesNothing)
{
    // An evaluation without bound values (no animator layout yet) must leave
    // the output alone, with layers or without.
    const AnimationPlayableEvaluationConstant unbound;
    // Marker value and raised mask: either a write or a clear by the mixer would show up in the
    // checks.
    layout.Out().m_FloatValues.Get()[0] = 9.0f;
    jorvel::SetValueMask<false>(layout.OutMask(), true);
    // Covers a mixer without layers, one with its single input connected, and one whose second
    // input stays empty.
    for (int inputs : {0, 1, 2})
    {
        AnimationLayerMixerPlayable* layers = Mixer<AnimationLayerMixerPlayable>(inputs);
        if (inputs > 0)
        {
            ASSERT_TRUE(Playable::Connect(Source(5.0f, 5.0f), layers, 0, 0));
        }
        layers->AllocateBindings(unbound);
        layers->ProcessRootMotion(unbound, layout.input, layout.output);
        layers->ProcessAnimation(unbound, layout.input, layout.output);
        EXPECT_EQ(9.0f, OutFloat(0)) << inputs;
        EXPECT_EQ(1, layout.OutMask().m_FloatValues.Get()[0]) << inputs;
    }
}

TEST_F(AnimationMixerTest, StateMachineMixerRearrangesForInterruptionAndTransitionEnd)
{
    // Input 0 holds the current state, input 1 the next state and input 2 the pose used while a
    // transition is interrupted. The rearranging calls move the playables between these ports.
    AnimationStateMachineMixerPlayable* machine = Mixer<AnimationStateMachineMixerPlayable>(3);
    AnimationMixerPlayable* current = Mixer<AnimationMixerPlayable>(2);
    AnimationMixerPlayable* next = Mixer<AnimationMixerPlayable>(2);
    AnimationPosePlayable* pose = Mixer<AnimationPosePlayable>(0);
    ASSERT_TRUE(Playable::Connect(current, machine, 0, 0));
    ASSERT_TRUE(Playable::Connect(next, machine, 0, 1));
    ASSERT_TRUE(Playable::Connect(pose, machine, 0, 2));
    // Clears the flag after the wiring. The test ends by expecting it still false, so swapping
    // inputs must not look like an outside change of connections.
    machine->SetConnectionChanged(false);
    auto inputs = [&] { return std::vector<Playable*>{machine->GetInput(0).playable, machine->GetInput(1).playable, machine->GetInput(2).playable}; };

    // Interrupting swaps ports 0 and 2: the pose takes the place of the current state, which moves
    // to port 2 with weight 0, while next stays at port 1.
    machine->ArrangePlayables(true, true);
    EXPECT_EQ((std::vector<Playable*>{pose, next, current}), inputs());
    EXPECT_EQ(0, machine->GetInterruptedInputIndex());
    EXPECT_EQ(pose, machine->GetInterruptedPosePlayable());
    EXPECT_EQ(pose, machine->GetStateMixerPlayable(true));
    EXPECT_TRUE(pose->GetIKPass());
    EXPECT_EQ(0.0f, machine->GetInputWeight(2));
    // Already interrupted: nothing more.
    machine->ArrangePlayables(true, false);
    EXPECT_EQ((std::vector<Playable*>{pose, next, current}), inputs());

    // Leaving the interruption returns the pose to port 2, moves next to port 0 as the current
    // state and puts the old current one at port 1.
    machine->ArrangePlayables(false, false);
    EXPECT_EQ((std::vector<Playable*>{next, current, pose}), inputs());
    EXPECT_EQ(2, machine->GetInterruptedInputIndex());
    EXPECT_FALSE(pose->GetIKPass());

    // A plain transition end: the next state (current, at input 1) becomes
    // current and the former one keeps only its last input, without its clips.
    jorvel_test::AssetPtr<AnimationClip> clip = jorvel_test::NewAnimationAsset<AnimationClip>();
    AnimationClipPlayable* played = graph->ConstructPlayable<AnimationClipPlayable>();
    AnimationClipPlayable* held = graph->ConstructPlayable<AnimationClipPlayable>();
    for (AnimationClipPlayable* p : {played, held})
    {
        p->SetOutputCount(1);
        p->SetClip(clip.get());
    }
    ASSERT_TRUE(Playable::Connect(played, next, 0, 0));
    ASSERT_TRUE(Playable::Connect(held, next, 0, 1));
    // Both inputs start at weight 1, so the 0 found on input 0 after the transition must have been
    // set by EndTransition.
    next->SetInputWeight(0, 1.0f);
    next->SetInputWeight(1, 1.0f);
    // Swaps ports 0 and 1. The mixer named next is now the former state: its input 0 loses weight
    // and clip, while its last input keeps both. The new current state gets weight 1 and the other
    // two ports get 0.
    machine->EndTransition();
    EXPECT_EQ((std::vector<Playable*>{current, next, pose}), inputs());
    EXPECT_EQ(0.0f, next->GetInputWeight(0));
    EXPECT_EQ(1.0f, next->GetInputWeight(1));
    EXPECT_EQ(nullptr, played->GetClip());
    EXPECT_EQ(clip.get(), held->GetClip());
    EXPECT_FLOAT_EQ(1.0f, machine->GetInputWeight(0));
    EXPECT_EQ(0.0f, machine->GetInputWeight(1));
    EXPECT_EQ(0.0f, machine->GetInputWeight(2));
    EXPECT_FALSE(machine->GetConnectionChanged());
}

TEST_F(AnimationMixerTest, PosePlayableHoldsTheCapturedPoseUntilCapturedAgain)
{
    AnimationPosePlayable* pose = Mixer<AnimationPosePlayable>(0);
    pose->AllocateBindings(layout.constant);
    ASSERT_NE(nullptr, pose->GetNodeState());
    jorvel::animation::AnimationNodeState* captured = layout.NewState();
    captured->m_Values->m_FloatValues.Get()[0] = 9.0f;
    // The captured mask is raised too, because the pose playable passes on the mask together with
    // the values.
    jorvel::SetValueMask<false>(*captured->m_Mask, true);

    // Nothing pending: nothing captured.
    pose->PreProcessAnimation(layout.constant, captured);
    pose->ProcessAnimation(layout.constant, layout.input, layout.output);
    EXPECT_EQ(0, layout.OutMask().m_FloatValues.Get()[0]);

    // Capturing is requested by this flag and done in the next PreProcessAnimation, which also
    // lowers the flag, so one request takes one pose.
    pose->SetCapturePending(true);
    pose->SetIKPass(true);
    pose->PreProcessAnimation(layout.constant, captured);
    EXPECT_FALSE(pose->GetCapturePending());
    // Changes the source state after the capture. Reading 9 and not -1 afterwards shows that the
    // pose was copied and not referenced.
    captured->m_Values->m_FloatValues.Get()[0] = -1.0f;
    pose->ProcessAnimation(layout.constant, layout.input, layout.output);
    EXPECT_FLOAT_EQ(9.0f, OutFloat(0));
    EXPECT_EQ(1, layout.OutMask().m_FloatValues.Get()[0]);
    pose->DeallocateBindings();
    EXPECT_EQ(nullptr, pose->GetNodeState());
}

TEST_F(AnimationMixerTest, HumanLayerGivesOnlyItsBodyMaskAndTheHandsTheAvatarHas)
{
    // Needs a layout of its own, since the fixture's layout has transforms where this one needs a
    // human pose.
    AnimationPoseLayout human(1, 0, false, true);
    jorvel::human::Human description;
    // Marks the left hand only, which makes the right hand the one that no layer may write.
    description.m_HasLeftHand = 1;
    jorvel::animation::AvatarConstant avatar;
    avatar.m_Human.Set(&description);
    human.constant.m_AvatarConstant = &avatar;
    // Sets all muscles and one finger value per hand to a single number, so each result tells
    // which layer it came from: 1 for the base, 5 for the layer above.
    auto source = [&](float value) {
        PoseSourcePlayable* playable = graph->ConstructPlayable<PoseSourcePlayable>();
        playable->SetOutputCount(1);
        playable->SetPose(human.NewState());
        jorvel::human::HumanPose& pose = *playable->HumanPose();
        for (float& muscle : pose.m_Muscles)
            muscle = value;
        pose.m_LeftFingers.m_FingerValues[0] = value;
        pose.m_RightFingers.m_FingerValues[0] = value;
        return playable;
    };
    PoseSourcePlayable* base = source(1.0f);
    PoseSourcePlayable* over = source(5.0f);
    // Set on the upper layer alone, so the raised output flag shows that one layer asking for the
    // pass is enough.
    over->humanIKPass = true;
    AnimationLayerMixerPlayable* layers = Mixer<AnimationLayerMixerPlayable>(2);
    ASSERT_TRUE(Playable::Connect(base, layers, 0, 0));
    ASSERT_TRUE(Playable::Connect(over, layers, 0, 1));
    layers->SetInputWeight(0, 1.0f);
    layers->SetInputWeight(1, 1.0f);
    // Every part but muscle 0.
    jorvel::bitset<83u> body = jorvel::human::FullBodyMask();
    // Clearing this bit takes muscle 0 away from layer 1, so it keeps the base's 1, while muscle 1
    // is still overridden with 5.
    body.set(jorvel::human::kMaskMuscleIndex, false);
    layers->SetLayerMaskCopy(1, body, nullptr);
    layers->AllocateBindings(human.constant);
    layers->ProcessAnimation(human.constant, human.input, human.output);

    const jorvel::human::HumanPose& out = *human.output.m_NodeState->m_HumanPose;
    EXPECT_EQ(1, human.output.m_NodeState->m_HasHumanPose);
    EXPECT_TRUE(human.output.m_HumanIKPass);
    EXPECT_FLOAT_EQ(1.0f, out.m_Muscles[0]);
    EXPECT_FLOAT_EQ(5.0f, out.m_Muscles[1]);
    EXPECT_FLOAT_EQ(5.0f, out.m_LeftFingers.m_FingerValues[0]);
    // The avatar has no right hand: no layer writes it, and the begin step cleared it.
    EXPECT_FLOAT_EQ(0.0f, out.m_RightFingers.m_FingerValues[0]);
    // Detaches the description, a local object, before the avatar that points to it goes out of
    // scope.
    avatar.m_Human.Set(nullptr);
}
