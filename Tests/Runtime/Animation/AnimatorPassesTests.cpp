/*
 * Tests run the animator's two batched passes, and the job building and graph walk beneath them,
 * and read the outcome from known numbers. The main fixture keeps one record per animator and
 * plugs its address into the animator's data sets, while a pose source playable sends fixed values
 * through the graph into a plain float and a child transform. Since the fixture keeps ownership of
 * those records, set-up, activation and output binding each follow a detach, act, attach order.
 * Derived fixtures add culled frames and a humanoid with IK messages, and a separate fixture calls
 * the graph walk directly on a hand-made job.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationPropertyWriters.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorPlayableGraphEvaluation.h"
#include "Runtime/Animation/AvatarBindingConstant.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/ControllerBindingConstant.h"
#include "Runtime/jorvel/human/Human.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"
#include "Tests/Runtime/jorvel/SkeletonTestSupport.h"
#include "Tests/Support/AnimationPoseSource.h"

#include <cmath>

using namespace animatortests;
using VorlaEngine::Animation::AnimatorGenericBindingConstant;
using VorlaEngine::Animation::BoundCurve;

// The animator's data sets as its binding set-up leaves them.
struct AnimatorPassesTestAccess
{
    static Animator::AvatarDataSet& AvatarSet(Animator& animator) { return animator.m_AvatarDataSet; }
    static Animator::BindingsDataSet& BindingsSet(Animator& animator) { return animator.m_BindingsDataSet; }
    // Returns a reference so that the fixture can overwrite the whole evaluation constant in one
    // assignment.
    static AnimationPlayableEvaluationConstant& Constant(Animator& animator) { return animator.m_EvaluationConstant; }
    static void SetVisible(Animator& animator, bool visible) { animator.m_Visible = visible; }
};

namespace
{
typedef AnimatorPassesTestAccess Access;

// What an animator binds: one float value into a plain float, and one
// transform's position, rotation and scale into a child transform.
struct Bindings
{
    // The generic constant below is filled with pointers to these sibling members, so a Bindings
    // object must not be copied or moved once it is set up: the copy would still point into the
    // old one.
    BoundCurve floats[1];
    BoundCurve transforms[3];
    jorvel::animation::ControllerBindingConstant controller;
    AnimatorGenericBindingConstant generic;
};

class AnimatorPassesTest : public AnimatorTest
{
protected:
    ~AnimatorPassesTest() override
    {
        // The hand-made records live in the fixture: clearing must not free them.
        for (const std::unique_ptr<Scene>& scene : m_Scenes)
            Detach(*scene, true);
        // Before the layouts the animators evaluate against go.
        for (GameObject* go : m_Roots)
            if (go != nullptr)
                DestroyObjectHighLevel(go);
    }

    struct Scene
    {
        // This pointer also serves as the key by which SceneOf finds the record.
        Animator* animator = nullptr;
        Transform* child = nullptr;
        float animatedFloat = 0.0f;
        Bindings bindings;
        // The evaluation constant the hand-made bindings go with.
        AnimationPlayableEvaluationConstant evaluation;
        // True while the animator's avatar set points at the fixture's avatar binding. Detach
        // tests it so that it does not null a binding the animator built for itself.
        bool ownAvatarBinding = false;
    };

    // An animator with a child and its data sets as a binding set-up over
    // the layout would leave them.
    Scene& NewScene(const char* name, bool active = true)
    {
        // Scenes are held by unique_ptr because the animator keeps addresses inside them. The
        // vector may reallocate as scenes are added, but the Scene objects, and the references
        // handed to tests, stay where they are.
        Scene& scene = *m_Scenes.emplace_back(std::make_unique<Scene>());
        scene.animator = &NewAnimator(name, active);
        // The root is recorded for destruction in the fixture's destructor; the child is created
        // under it and is not listed separately.
        m_Roots.push_back(&scene.animator->GetGameObject());
        GameObject& child = NewGameObject("child", active, &scene.animator->GetGameObject());
        scene.child = child.QueryComponent<Transform>();
        Initialize(scene);
        return scene;
    }

    // A second animator on an object of an existing scene.
    Scene& SceneOn(Animator& animator, Transform* child)
    {
        // No root is recorded here, because the object already belongs to another scene's
        // hierarchy and listing it would have it destroyed twice.
        Scene& scene = *m_Scenes.emplace_back(std::make_unique<Scene>());
        scene.animator = &animator;
        scene.child = child;
        Initialize(scene);
        return scene;
    }

    // Releases, through the animator, what its own set-up built, then puts
    // the hand-made records in its place.
    void Initialize(Scene& scene)
    {
        Animator& animator = *scene.animator;
        // Detaching comes before ClearBindings so that a repeated call, such as the one after
        // Activate, does not make the animator clear records that live in the fixture.
        Detach(scene, true);
        animator.ClearBindings();
        SetGenericAvatar(Access::AvatarSet(animator), layout.constant.m_ValuesConstant, false);

        Bindings& b = scene.bindings;
        // The curve holds the address of the scene's own float, so a property write shows up in
        // animatedFloat with no further lookup.
        b.floats[0] = BoundCurve{&scene.animatedFloat, VorlaEngine::Animation::kBindFloat, nullptr, scene.child};
        // k runs 0, 1, 2 and gives the attributes 1, 2, 3, all aimed at the same child. The target
        // pointer stays null because the destination is a transform, not a plain float.
        for (int k = 0; k < 3; ++k)
            b.transforms[k] = BoundCurve{nullptr, k + 1, nullptr, scene.child};
        // The casts let the record point at the layout's value description and defaults without
        // copying them. The layout keeps ownership, which is one more reason the record must be
        // detached before anything clears the bindings.
        b.controller.m_DynamicValuesConstant = const_cast<jorvel::ValueArrayConstant*>(layout.constant.m_ValuesConstant);
        b.controller.m_DynamicValuesDefault = const_cast<jorvel::ValueArray*>(layout.constant.m_DefaultValues);
        b.generic.genericBindingsCount = 1;
        b.generic.genericBindings = b.floats;
        b.generic.transformBindingsCount = 3;
        b.generic.transformBindings = b.transforms;
        b.generic.controllerBindingConstant = &b.controller;
        // The evaluation constant is copied per scene, so several animators can share one layout
        // and still each name themselves in m_Animator. A later change to layout.constant does not
        // reach the scene until Initialize runs again.
        scene.evaluation = layout.constant;
        scene.evaluation.m_Animator = &animator;
        Attach(scene);
        // A failed ASSERT in a helper returns from the helper alone; the calling test records the
        // failure but carries on.
        ASSERT_TRUE(animator.IsInitialized());
    }

    // Puts back the generic bindings and the evaluation constant, but not a humanoid's avatar
    // binding. After a Detach that removed that one, InitializeHumanoid has to run again.
    void Attach(Scene& scene)
    {
        Access::BindingsSet(*scene.animator).m_GenericBindingConstant = &scene.bindings.generic;
        Access::Constant(*scene.animator) = scene.evaluation;
    }

    // Takes the hand-made records out of the data sets before anything
    // clears them (binding an output does); with the avatar binding too
    // when the animator itself is about to be cleared.
    void Detach(Scene& scene, bool avatarBinding)
    {
        // The pointer is compared first, so a binding constant that the animator has built for
        // itself is left in place for the animator to release. This also makes a second Detach
        // harmless.
        Animator::BindingsDataSet& bindings = Access::BindingsSet(*scene.animator);
        if (bindings.m_GenericBindingConstant == &scene.bindings.generic)
            bindings.m_GenericBindingConstant = nullptr;
        if (avatarBinding && scene.ownAvatarBinding)
        {
            // The flag is dropped together with the pointer, so the next Detach leaves alone
            // whatever avatar binding has been set since.
            Access::AvatarSet(*scene.animator).m_AvatarBindingConstant = nullptr;
            scene.ownAvatarBinding = false;
        }
    }

    // Activation sets the animator up anew: the hand-made records step aside.
    void Activate(Scene& scene)
    {
        // The records are not put back here. A test that needs them after activation calls
        // Initialize, or InitializeHumanoid, next.
        Detach(scene, true);
        scene.animator->GetGameObject().Activate();
    }

    Scene* SceneOf(Animator& animator)
    {
        // A linear search over the few scenes of a test. An animator without a scene gives null,
        // and Play then binds the output without detaching or attaching anything.
        for (const std::unique_ptr<Scene>& scene : m_Scenes)
            if (scene->animator == &animator)
                return scene.get();
        return nullptr;
    }

    // An output of the test's graph playing a fixed pose into the animator.
    PoseSourcePlayable& Play(Animator& animator, jorvel::animation::AnimationNodeState* state = nullptr)
    {
        // The steps are ordered: the source is set first, then the records are detached, the
        // target is bound, and the records are attached again. Outputs are appended in call order,
        // which the mixing test relies on, and the returned playable lets a test count its
        // evaluations.
        AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("pose");
        PoseSourcePlayable* pose = graph->ConstructPlayable<PoseSourcePlayable>();
        pose->SetPose(state != nullptr ? state : m_Pose);
        output->SetSourcePlayable(pose);
        // Binding the output clears the animator's bindings.
        Scene* scene = SceneOf(animator);
        // Passing false keeps a humanoid's avatar binding in place, since Attach could not restore
        // it afterwards.
        if (scene != nullptr)
            Detach(*scene, false);
        output->SetTargetAnimator(&animator);
        if (scene != nullptr)
            Attach(*scene);
        outputs.push_back(output);
        return *pose;
    }

    // Declared ahead of the graph and the outputs, so it is destroyed after them; the scenes'
    // constants point into its values.
    AnimationPoseLayout layout;
    PlayableGraph* graph = MakeGraph();
    // The list that tests hand to the passes. Play adds to it; an animator's own controller output
    // is not in it unless a test pushes it.
    dynamic_array<PlayableOutput*> outputs{kMemTempAlloc};

    // One float and one transform, with a human pose for a humanoid.
    explicit AnimatorPassesTest(bool human = false) : layout(1, 1, false, human)
    {
        // These numbers are the expected results elsewhere: RunFrame looks for 0.75 in the float
        // and (1, 2, 3) in the child's position, so both places must change together. The identity
        // rotation and unit scale leave the position as the visible part of the transform.
        m_Pose = layout.NewState();
        jorvel::ValueArray& values = *m_Pose->m_Values;
        values.m_FloatValues[0] = 0.75f;
        values.m_PositionValues[0] = math::float4(1.0f, 2.0f, 3.0f, 0.0f);
        values.m_QuaternionValues[0] = math::float4(0.0f, 0.0f, 0.0f, 1.0f);
        values.m_ScaleValues[0] = math::float4(1.0f, 1.0f, 1.0f, 1.0f);
    }

private:
    // The default pose, shared by every Play call that passes no state of its own.
    jorvel::animation::AnimationNodeState* m_Pose = nullptr;
    std::vector<std::unique_ptr<Scene>> m_Scenes;
    std::vector<GameObject*> m_Roots;
};

TEST_F(AnimatorPassesTest, TwoOutputsOnOneAnimatorMakeOneJobWithTheInternalControllerFirst)
{
    jorvel_test::StateDesc idle;
    idle.name = "Idle";
    jorvel_test::ControllerDesc desc;
    desc.layers.emplace_back();
    desc.layers[0].states.push_back(idle);
    jorvel_test::TestController controllerConstant(desc);
    jorvel_test::AssetPtr<AnimatorController> controller = jorvel_test::NewAnimationAsset<AnimatorController>();
    controller->SetControllerConstant(controllerConstant.constant());

    // The scene starts inactive so that the controller is in place before activation. Activation
    // then replaces the bindings, hence the Initialize that follows it.
    Scene& scene = NewScene("animated", false);
    Animator& animator = *scene.animator;
    animator.SetRuntimeAnimatorController(controller.get());
    Activate(scene);
    Initialize(scene);
    AnimatorControllerPlayable* internal = animator.GetInternalControllerPlayable();
    ASSERT_NE(nullptr, internal);
    PlayableOutput* own = animator.GetOutputHandle().Get();
    ASSERT_NE(nullptr, own);
    PoseSourcePlayable& pose = Play(animator);
    // One playable is the internal controller and the other the pose source. The outputs list
    // holds just the pose output, which is why outputs[0] below means that one.
    ASSERT_EQ(2u, animator.GetBoundPlayables().size());

    // Whichever output comes first, the controller is evaluated first.
    for (bool ownFirst : {false, true})
    {
        SCOPED_TRACE(ownFirst ? "own output first" : "pose output first");
        dynamic_array<PlayableOutput*> list(kMemTempAlloc);
        // The list is built in both orders, yet the expected job is the same. If jobs merely
        // followed the list, the round with the pose output first would put the pose in slot 0.
        list.push_back(ownFirst ? own : outputs[0]);
        list.push_back(ownFirst ? outputs[0] : own);
        Animator::AnimatorJobs jobs(kMemTempAlloc);
        Animator::BuildJobs(list, jobs, nullptr, true, false);
        ASSERT_EQ(1u, jobs.size());
        EXPECT_EQ(&animator, jobs[0].m_Animator);
        ASSERT_EQ(2u, jobs[0].m_Playables.size());
        EXPECT_EQ(internal, jobs[0].m_Playables[0].GetPlayable());
        EXPECT_EQ(&pose, jobs[0].m_Playables[1].GetPlayable());
    }
}

TEST_F(AnimatorPassesTest, AnimatorsOfOneHierarchyShareAWriteGroup)
{
    Scene& a = NewScene("A");
    Scene& b = NewScene("B");
    // A second animator on A's child: the same transform hierarchy.
    Animator& nested = Add<Animator>(a.child->GetGameObject());
    SceneOn(nested, a.child);
    // The outputs go in as A, B, nested, so the two animators that share a hierarchy are not
    // neighbours in the list. Grouping has to bring them together: three jobs, but two groups.
    for (Animator* animator : {a.animator, b.animator, &nested})
        Play(*animator);

    Animator::AnimatorJobs jobs(kMemTempAlloc);
    Animator::BuildJobs(outputs, jobs, nullptr, true, false);
    ASSERT_EQ(3u, jobs.size());
    Animator::AnimatorJobGroups groups(kMemTempAlloc);
    Animator::SortJobsBasedOnHierarchy(jobs, groups);
    ASSERT_EQ(2u, groups.size());
    // The order of the groups is not part of the expectation. The group with two jobs is looked up
    // as index 0 or 1, and 1 - shared is then the other, which must hold B alone.
    const size_t shared = groups[0].size() == 2 ? 0 : 1;
    ASSERT_EQ(2u, groups[shared].size());
    EXPECT_EQ(groups[shared][0]->m_TransformAccess.hierarchy, groups[shared][1]->m_TransformAccess.hierarchy);
    EXPECT_EQ(b.animator, groups[1 - shared][0]->m_Animator);
}

// The root-motion walk that the first pass's root-motion step runs.
class RootMotionGraphTest : public AnimatorTest
{
protected:
    AnimationPoseLayout layout{1, 1, true};
    PlayableGraph* graph = MakeGraph();

    // Builds a fresh state for each pose, so two playables in one job differ in velocity without
    // sharing any values.
    PoseSourcePlayable& NewPose(float velocity)
    {
        PoseSourcePlayable* pose = graph->ConstructPlayable<PoseSourcePlayable>();
        pose->SetPose(layout.NewState());
        pose->velocity = velocity;
        return *pose;
    }
};

TEST_F(RootMotionGraphTest, MotionOfTheLastFullWeightPlayableAndDefaultsForUnwrittenRootValues)
{
    // A default that differs from zero and from the 9s written into the output below, so the
    // result tells which of the three sources it came from.
    layout.Defaults().m_PositionValues[0] = math::float4(4.0f, 5.0f, 6.0f, 0.0f);
    layout.constant.m_RootPositionIndex = 0;
    layout.constant.m_RootRotationIndex = 0;
    layout.constant.m_HasRootTransformValues = true;
    JorvelAllocator allocator(kMemTempAlloc);
    // The mask is cleared first and then opened for position 0 and rotation 0, with -1 for no
    // scale. The float therefore stays masked out, which the last expectation of the loop
    // confirms.
    jorvel::ValueArrayMask* mask = jorvel::CreateValueArrayMask(*layout.constant.m_ValuesConstant, allocator);
    jorvel::SetValueMask<false>(*mask, false);
    jorvel::SetTransformValueMask(0, 0, -1, *mask, true);
    layout.input.m_Mask = mask;

    for (int playables : {1, 2})
    {
        SCOPED_TRACE(testing::Message() << playables << " playables");
        Animator::AnimatorJob job;
        // Every playable has full weight, so the last one decides: 2 with a single playable, 3
        // when the second is added. A sum would give 5 and an average 2.5.
        job.AddPlayable(&NewPose(2.0f), 1.0f);
        if (playables == 2)
            job.AddPlayable(&NewPose(3.0f), 1.0f);
        // The output is shared by both rounds, so its position and velocity are reset each time.
        // Otherwise the values of the first round could satisfy or spoil the checks of the second.
        layout.Out().m_PositionValues[0] = math::float4(9.0f, 9.0f, 9.0f, 0.0f);
        layout.output.m_NodeState->m_MotionOutput->m_Velocity = math::float4(0.0f);

        ProcessPlayableGraph(job, layout.constant, layout.input, layout.output, kAnimatorRootMotionCallbacks, &AnimationPlayable::ProcessRootMotion);

        EXPECT_EQ(playables == 1 ? 2.0f : 3.0f, layout.output.m_NodeState->m_MotionOutput->m_Velocity.x);
        // The root position comes out as the default 4 and not the stale 9, and the mask entry is
        // set, so later steps see it as a written value.
        EXPECT_EQ(4.0f, layout.Out().m_PositionValues[0].x);
        EXPECT_EQ(1, layout.OutMask().m_PositionValues[0]);
        EXPECT_EQ(0, layout.OutMask().m_FloatValues[0]);
    }
    jorvel::DestroyValueArrayMask(mask, allocator);
}

TEST_F(RootMotionGraphTest, APartialWeightBlendsOverTheDefaultsTheSameEveryFrame)
{
    // This test needs defaults of its own, so it builds a second layout and leaves the fixture's
    // alone.
    AnimationPoseLayout poses{1, 1};
    poses.Defaults().m_FloatValues[0] = 0.2f;
    poses.Defaults().m_QuaternionValues[0] = math::float4(0.0f, 0.0f, 0.0f, 1.0f);
    PoseSourcePlayable* pose = graph->ConstructPlayable<PoseSourcePlayable>();
    pose->SetPose(poses.NewState());
    // Starting the pose from the defaults makes every other value blend between two equal numbers;
    // the float is the one value where weight matters.
    jorvel::ValueArrayCopy<false>(poses.Defaults(), pose->Values());
    pose->Values().m_FloatValues[0] = 0.8f;
    JorvelAllocator allocator(kMemTempAlloc);
    jorvel::ValueArrayMask* mask = jorvel::CreateValueArrayMask(*poses.constant.m_ValuesConstant, allocator);
    jorvel::SetValueMask<false>(*mask, true);
    poses.input.m_Mask = mask;
    // What the output held before this frame must not leak into the blend.
    poses.Out().m_FloatValues[0] = 9.0f;
    // The output mask claims that the stale values are already written, which is the state a
    // previous frame leaves behind.
    jorvel::SetValueMask<false>(poses.OutMask(), true);

    Animator::AnimatorJob job;
    job.AddPlayable(pose, 0.5f);
    for (int frame = 0; frame < 3; ++frame)
    {
        ProcessPlayableGraph(job, poses.constant, poses.input, poses.output, kAnimatorPoseCallbacks, &AnimationPlayable::ProcessAnimation);
        // Half of the default 0.2 plus half of the pose's 0.8 is 0.5. Blending over the old 9
        // would give 4.9 in the first frame, and blending over the previous result of 0.5 would
        // give 0.65 in the second, so repeating the frame exposes a leak.
        EXPECT_FLOAT_EQ(0.5f, poses.Out().m_FloatValues[0]) << "frame " << frame;
    }
    jorvel::DestroyValueArrayMask(mask, allocator);
}

// What one frame of both passes did to an animator.
struct PassResult
{
    // Set when the animator got its delta and its transform was read into the avatar.
    bool firstPass;
    // Set when the pose was evaluated exactly once and its values reached both the float and the
    // child.
    bool secondPass;
};

class CullingTest : public AnimatorPassesTest
{
protected:
    // Runs one frame over all outputs and reports what happened to this scene. The caller must
    // have put the animator's own transform at x = 5, since that is the position the first pass is
    // expected to pick up.
    PassResult RunFrame(Scene& scene, PoseSourcePlayable& pose)
    {
        Animator::AvatarDataSet& set = Access::AvatarSet(*scene.animator);
        // The first pass hands every animator its delta (0 here) and
        // reads its transform into the avatar.
        set.m_AvatarInput->m_DeltaTime = -1.0f;
        set.m_AvatarMemory->m_AvatarX.t = math::float4(0.0f);
        // The count is kept relative to its value on entry, and the float and child are zeroed, so
        // results of an earlier frame do not count as this one's.
        const int passes = pose.animationPasses;
        scene.animatedFloat = 0.0f;
        scene.child->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));

        Animator::BatchedFKPass(outputs);
        Animator::BatchedIKPass(outputs);

        const bool first = set.m_AvatarInput->m_DeltaTime == 0.0f && set.m_AvatarMemory->m_AvatarX.t.x == 5.0f;
        const bool evaluated = pose.animationPasses == passes + 1;
        const bool written = scene.animatedFloat == 0.75f && scene.child->GetLocalPosition() == Vector3f(1.0f, 2.0f, 3.0f);
        // Evaluation and writing must go together: evaluated but not written, or written without
        // evaluation, is a failure in itself, whatever the calling test expects.
        EXPECT_EQ(evaluated, written);
        return PassResult{first, evaluated && written};
    }
};

TEST_F(CullingTest, InvisibleAnimatorRunsThePassesItsCullingModeAllows)
{
    struct Case
    {
        int32_t cullingMode;
        bool visible;
        uint8_t firstEval;
        bool firstPass;
        bool secondPass;
    };
    const Case cases[] = {
        {Animator::kCullingAlwaysAnimate, true, 0, true, true},
        {Animator::kCullingCullUpdateTransforms, true, 0, true, true},
        // The pose is culled; the graph, events and root motion still run.
        {Animator::kCullingCullUpdateTransforms, false, 0, true, false},
        {Animator::kCullingCullUpdateTransforms, false, 1, true, false},
        {Animator::kCullingCullCompletely, true, 0, true, true},
        // Culled completely, but the first evaluation still runs the first pass.
        {Animator::kCullingCullCompletely, false, 1, true, false},
        {Animator::kCullingCullCompletely, false, 0, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "culling " << c.cullingMode << (c.visible ? " visible" : " invisible") << " firstEval "
                                        << int(c.firstEval));
        // Animators of earlier cases stay alive until the fixture goes, so the list is emptied to
        // let the passes handle just the current one.
        outputs.clear();
        Scene& scene = NewScene("animated");
        scene.animator->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        PoseSourcePlayable& pose = Play(*scene.animator);
        scene.animator->SetCullingMode(c.cullingMode);
        Access::SetVisible(*scene.animator, c.visible);
        // The flag is set last, after the output is bound, so that the set-up steps cannot change
        // it before the frame runs.
        Access::AvatarSet(*scene.animator).m_AvatarMemory->m_FirstEval = c.firstEval;

        const PassResult result = RunFrame(scene, pose);
        EXPECT_EQ(c.firstPass, result.firstPass);
        EXPECT_EQ(c.secondPass, result.secondPass);
    }
}

TEST_F(CullingTest, CulledCompletelyKeepsItsFirstPassOnlyUntilTimeMoves)
{
    Scene& scene = NewScene("animated");
    scene.animator->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    PoseSourcePlayable& pose = Play(*scene.animator);
    scene.animator->SetCullingMode(Animator::kCullingCullCompletely);
    Access::SetVisible(*scene.animator, false);
    // A reference to the live flag, so the loop reads its new value after each frame without
    // fetching it again.
    const uint8_t& firstEval = Access::AvatarSet(*scene.animator).m_AvatarMemory->m_FirstEval;
    ASSERT_EQ(1, firstEval);

    // The passes run with the delta the graph was last prepared with.
    struct Frame
    {
        double delta;
        bool firstPass;
        uint8_t firstEvalAfter;
    };
    // While the delta is 0 the flag stays 1 and the first pass keeps running. The third frame
    // moves time by 0.1: it still runs the first pass, but the flag falls to 0, and from then on
    // the pass is skipped even when time moves again.
    const Frame frames[] = {{0.0, true, 1}, {0.0, true, 1}, {0.1, true, 0}, {0.0, false, 0}, {0.1, false, 0}};
    int n = 0;
    for (const Frame& f : frames)
    {
        SCOPED_TRACE(testing::Message() << "frame " << n++);
        graph->PrepareFrame(PrepareFrameType::FrameUpdate, f.delta, 0, 0, DirectorThreadContext::MainThread);
        Animator::AvatarDataSet& set = Access::AvatarSet(*scene.animator);
        // In a skipped frame this stays -1, which equals neither 0 nor 0.1, so the comparison
        // below comes out false as the table expects.
        set.m_AvatarInput->m_DeltaTime = -1.0f;
        Animator::BatchedFKPass(outputs);
        Animator::BatchedIKPass(outputs);
        // The expected delta is narrowed to float first, because 0.1 as a double and 0.1 as a
        // float are different numbers.
        EXPECT_EQ(f.firstPass, set.m_AvatarInput->m_DeltaTime == float(f.delta));
        EXPECT_EQ(f.firstEvalAfter, firstEval);
        // The pose is not evaluated in any of the five frames: the first evaluation brings back
        // the first pass, not the second.
        EXPECT_EQ(0, pose.animationPasses);
    }
}

TEST_F(CullingTest, DisabledAnimatorIsSkippedUnlessForced)
{
    Scene& scene = NewScene("animated");
    PoseSourcePlayable& pose = Play(*scene.animator);
    scene.animator->SetEnabled(false);
    // The last argument is the one that differs between the two calls. With false the disabled
    // animator is passed over; with true it is evaluated once and its float is written.
    Animator::UpdateAvatars(outputs, true, true, false);
    EXPECT_EQ(0, pose.animationPasses);
    Animator::UpdateAvatars(outputs, true, true, true);
    EXPECT_EQ(1, pose.animationPasses);
    EXPECT_EQ(0.75f, scene.animatedFloat);
}

TEST_F(AnimatorPassesTest, InactiveObjectWritesNoProperties)
{
    for (bool active : {true, false})
    {
        SCOPED_TRACE(active ? "active" : "inactive");
        Scene& scene = NewScene(active ? "active" : "inactive", active);
        // The value goes straight into the animator's output, so WriteProperties is tested without
        // a graph or a pass. For the inactive object the float keeps its initial 0.
        Access::AvatarSet(*scene.animator).m_AvatarOutput->m_DynamicValuesOutput->m_FloatValues[0] = 0.5f;
        scene.animator->WriteProperties(0.0f, 0.0f);
        EXPECT_EQ(active ? 0.5f : 0.0f, scene.animatedFloat);
        EXPECT_EQ(0u, scene.animator->GetBusyBits());
    }
}

// A custom binding that notes, at each write, what the animator holds.
class RecordingBinding : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float value) const override
    {
        // The setter is const, hence the mutable vectors. All three get one entry per write, so
        // equal indices describe the same write; the animator pointer must be set before the first
        // one.
        values.push_back(value);
        restrictions.push_back(GetExecutionRestrictions());
        busyBits.push_back(animator->GetBusyBits());
    }
    void SetPPtrValue(const BoundCurve&, int32_t) const override {}
    int32_t GetPPtrValue(const BoundCurve&) const override { return 0; }
    bool GenerateBinding(const core::string&, bool, uint32_t&) const override { return false; }
    const Vorla::Type* BindValue(Object&, uint32_t, bool, BoundCurve&) const override { return nullptr; }

    Animator* animator = nullptr;
    mutable std::vector<float> values;
    mutable std::vector<uint32_t> restrictions;
    mutable std::vector<uint32_t> busyBits;
};

TEST_F(AnimatorPassesTest, PropertiesAreWrittenUnderTheRestrictionAndTheBusyBit)
{
    Scene& scene = NewScene("animated");
    RecordingBinding binding;
    binding.animator = scene.animator;
    // Replacing the curve in place is enough, because the generic constant already points at this
    // array. The target pointer is null since the value now goes to the custom binding.
    scene.bindings.floats[0] = BoundCurve{nullptr, 30, &binding, scene.child};
    Play(*scene.animator);
    const ExecutionRestrictions before = GetExecutionRestrictions();

    Animator::BatchedFKPass(outputs);
    Animator::BatchedIKPass(outputs);

    // Comparing whole vectors checks the count as well: one write for the frame, carrying the
    // pose's 0.75. It also guards the index 0 used below.
    ASSERT_EQ(std::vector<float>{0.75f}, binding.values);
    EXPECT_NE(0u, binding.restrictions[0] & kDisableImmediateDestruction);
    EXPECT_EQ(uint32_t(Animator::kWritingPropertiesBusy), binding.busyBits[0]);
    // Both the restriction and the busy bit must last no longer than the write, so each is back at
    // its earlier state here.
    EXPECT_EQ(before, GetExecutionRestrictions());
    EXPECT_EQ(0u, scene.animator->GetBusyBits());
}

TEST_F(AnimatorPassesTest, TwoOutputsMixThroughATemporaryStateTheSameEveryFrame)
{
    Scene& scene = NewScene("animated");
    Play(*scene.animator);
    jorvel::animation::AnimationNodeState* second = layout.NewState();
    // The state is filled from the layout's output before the four values are overridden, so
    // nothing in it is left unset.
    jorvel::ValueArrayCopy<false>(*layout.output.m_NodeState->m_Values, *second->m_Values);
    second->m_Values->m_FloatValues[0] = 0.25f;
    second->m_Values->m_PositionValues[0] = math::float4(-1.0f, 0.0f, 0.0f, 0.0f);
    second->m_Values->m_QuaternionValues[0] = math::float4(0.0f, 0.0f, 0.0f, 1.0f);
    second->m_Values->m_ScaleValues[0] = math::float4(1.0f, 1.0f, 1.0f, 1.0f);
    Play(*scene.animator, second);
    // Each output at full weight overrides the one before it.
    for (int frame = 0; frame < 3; ++frame)
    {
        Animator::BatchedFKPass(outputs);
        Animator::BatchedIKPass(outputs);
        // The second output was added last and wins outright with 0.25. An even mix with the first
        // output's 0.75 would give 0.5, and a result that drifts from frame to frame would show up
        // in the later rounds.
        EXPECT_FLOAT_EQ(0.25f, scene.animatedFloat) << "frame " << frame;
        EXPECT_EQ(Vector3f(-1.0f, 0.0f, 0.0f), scene.child->GetLocalPosition()) << "frame " << frame;
    }
}

// A humanoid whose skeleton is its human's: node 0 the avatar root, node
// b + 1 body bone b.
class TestHumanoid
{
public:
    // One node more than there are body bones, to make room for the avatar root at node 0.
    static constexpr int kNodeCount = jorvel::human::kBoneCount + 1;

    TestHumanoid()
    {
        // Bone numbers are shifted by one to get node numbers, for parents as well: a bone whose
        // parent entry is -1 gets -1 + 1 = 0 and hangs from the avatar root, while node 0 keeps -1
        // and has no parent.
        std::vector<int32_t> parents(kNodeCount, -1);
        for (int b = 0; b < jorvel::human::kBoneCount; ++b)
            parents[b + 1] = jorvel::human::BoneParent[b] + 1;
        m_Skeleton = jorvel_test::MakeSkeleton(parents, kNodeCount);
        m_Default = jorvel::skeleton::CreateSkeletonPose<math::trsX>(m_Skeleton, jorvel_test::TestAllocator());
        // The body of the humanoid mapping tests: a T-pose of plausible proportions.
        static const float kOffsets[jorvel::human::kBoneCount][3] = {
            {0.0f, 1.0f, 0.0f},    {-0.1f, -0.05f, 0.01f}, {0.1f, -0.05f, 0.0f}, {0.0f, -0.45f, 0.02f}, {0.0f, -0.44f, 0.0f},
            {0.0f, -0.42f, -0.03f}, {0.0f, -0.43f, 0.0f},  {0.0f, 0.1f, 0.01f},  {0.0f, 0.15f, 0.0f},   {0.0f, 0.14f, -0.01f},
            {0.0f, 0.12f, 0.0f},   {0.0f, 0.1f, 0.02f},    {-0.05f, 0.08f, 0.0f}, {0.05f, 0.08f, 0.0f},  {-0.12f, 0.0f, 0.0f},
            {0.12f, 0.01f, 0.0f},  {-0.28f, 0.0f, 0.0f},   {0.27f, 0.0f, 0.0f},  {-0.25f, 0.0f, 0.0f},  {0.25f, 0.0f, 0.0f},
            {0.0f, -0.05f, 0.12f}, {0.0f, -0.05f, 0.12f},  {-0.03f, 0.05f, 0.08f}, {0.03f, 0.05f, 0.08f}, {0.0f, -0.02f, 0.05f},
        };
        for (int b = 0; b < jorvel::human::kBoneCount; ++b)
        {
            // The jaw gets its offset but is skipped before the axes, so it has no limits of its
            // own. For the other bones the axes entry has the same index as the node.
            const int node = b + 1;
            m_Default->m_X[node].t = math::float4(kOffsets[b][0], kOffsets[b][1], kOffsets[b][2], 0.0f);
            if (b == jorvel::human::kJaw)
                continue;
            jorvel::skeleton::Axes& axes = m_Skeleton->m_AxesArray[node];
            m_Skeleton->m_Node[node].m_AxesId = node;
            axes.m_LimitMin = math::float4(-0.6f, -0.5f, -0.7f, 0.0f);
            axes.m_LimitMax = math::float4(0.8f, 0.5f, 0.6f, 0.0f);
            axes.m_Length = 0.1f;
        }
        // The human must be complete, with skeleton, default pose, bone indices, masses and scale,
        // before the avatar constant is created from it below.
        m_Human.m_Skeleton.Set(m_Skeleton);
        m_Human.m_DefaultPose.Set(m_Default);
        for (int b = 0; b < jorvel::human::kBoneCount; ++b)
        {
            m_Human.m_BoneIndices[b] = b + 1;
            m_Human.m_BoneMasses[b] = 0.1f;
        }
        m_Human.m_Scale = 1.0f;
        constant = jorvel::animation::CreateAvatarConstant(m_Skeleton, m_Default, m_Default, &m_Human, nullptr, -1, math::trsX(),
                                                           jorvel_test::TestAllocator());
    }
    ~TestHumanoid()
    {
        // The constant goes first because it was built from the pose and the skeleton, which this
        // class created and destroys itself.
        jorvel::animation::DestroyAvatarConstant(constant, jorvel_test::TestAllocator());
        jorvel::skeleton::DestroySkeletonPose(m_Default, jorvel_test::TestAllocator());
        jorvel::skeleton::DestroySkeleton(m_Skeleton, jorvel_test::TestAllocator());
    }
    // A copy would hold the same three pointers, and both destructors would destroy them.
    TestHumanoid(const TestHumanoid&) = delete;
    TestHumanoid& operator=(const TestHumanoid&) = delete;

    jorvel::animation::AvatarConstant* constant = nullptr;

private:
    jorvel::skeleton::Skeleton* m_Skeleton = nullptr;
    jorvel::skeleton::SkeletonPose* m_Default = nullptr;
    jorvel::human::Human m_Human;
};

// Where the hips were each time "OnAnimatorIK" came, and with which layer;
// each call then moves the hips away.
struct IKCalls
{
    // The handler is a plain function registered once for the whole program, so it finds the
    // current test's data through this global. Both pointers must be set before the passes run, as
    // the handler dereferences them.
    Transform* hips = nullptr;
    std::vector<int> layers;
    std::vector<Vector3f> hipsAtCall;
    std::vector<uint32_t> busyBits;
    Animator* animator = nullptr;
} g_IKCalls;

// A position that neither the pose nor the test's starting value uses, so finding it after the
// frame would mean that the second write did not happen.
const Vector3f kMovedByHandler(-7.0f, -7.0f, -7.0f);

void RecordAnimatorIK(void*, int, MessageData& data)
{
    g_IKCalls.layers.push_back(data.GetInt());
    // The position is recorded before the hips are moved; the other way round, every entry would
    // be the handler's own value.
    g_IKCalls.hipsAtCall.push_back(g_IKCalls.hips->GetLocalPosition());
    g_IKCalls.busyBits.push_back(g_IKCalls.animator->GetBusyBits());
    g_IKCalls.hips->SetLocalPosition(kMovedByHandler);
}

class HumanoidPassesTest : public AnimatorPassesTest
{
protected:
    HumanoidPassesTest() : AnimatorPassesTest(true)
    {
        // Mesh renderers answer "OnAnimatorIK" in this program.
        static bool s_Registered = false;
        // The message handler outlives a single test, so the callback is registered just once, and
        // then resolved so that it takes effect. The record is reset for every test, which also
        // drops pointers to objects of the previous one.
        if (!s_Registered)
        {
            s_Registered = true;
            MessageHandler::Get().RegisterMessageCallback(TypeOf<MeshRenderer>(), kAnimatorIK, &RecordAnimatorIK, TypeOf<int>());
            MessageHandler::Get().ResolveCallbacks();
        }
        g_IKCalls = IKCalls();
    }

    // The data sets of a humanoid whose hips node is bound to the child.
    void InitializeHumanoid(Scene& scene, const jorvel::animation::AvatarConstant* constant)
    {
        // Starts from the generic set-up and swaps out the parts that depend on the avatar
        // constant. The old ones go back to the data set's own allocator, from which the new
        // workspace and output are made too.
        Initialize(scene);
        Animator::AvatarDataSet& set = Access::AvatarSet(*scene.animator);
        JorvelAllocator& allocator = set.m_Allocator;
        jorvel::animation::DestroyAvatarConstant(const_cast<jorvel::animation::AvatarConstant*>(set.m_AvatarConstant), allocator);
        jorvel::animation::DestroyAvatarWorkspace(set.m_AvatarWorkspace, allocator);
        jorvel::animation::DestroyAvatarOutput(set.m_AvatarOutput, allocator);
        set.m_AvatarConstant = constant;
        // The constant belongs to the test's humanoid, so the animator must not free it when its
        // data sets are cleared.
        set.m_OwnsAvatarConstant = false;
        set.m_AvatarWorkspace = jorvel::animation::CreateAvatarWorkspace(constant, allocator);
        set.m_AvatarOutput = jorvel::animation::CreateAvatarOutput(constant, true, false, allocator);
        jorvel::animation::AllocateAvatarOuputForBindings(set.m_AvatarOutput, false, layout.constant.m_ValuesConstant, allocator);
        ASSERT_NE(nullptr, set.m_AvatarOutput->m_SkeletonPoseOutput);

        // Node 1 is body bone 0, the hips. The other entries stay null, so the child is the one
        // transform that shows the written pose.
        m_SkeletonBindings.assign(TestHumanoid::kNodeCount, nullptr);
        m_SkeletonBindings[1] = scene.child;
        m_AvatarBinding.skeletonBindingsCount = TestHumanoid::kNodeCount;
        // The pointer leads into the vector's storage, so the vector must keep its size for as
        // long as the binding is attached.
        m_AvatarBinding.skeletonBindings = m_SkeletonBindings.data();
        set.m_AvatarBindingConstant = &m_AvatarBinding;
        scene.ownAvatarBinding = true;
        // Human bones take no transform curves.
        scene.bindings.generic.transformBindingsCount = 0;

        // Attach copies the evaluation constant by value, so it is called again after these edits;
        // without that the animator would keep the generic version.
        scene.evaluation.m_AvatarConstant = constant;
        scene.evaluation.m_IsHuman = true;
        Attach(scene);
    }

    // These two belong to the fixture and not to a scene, so one test can have one humanoid at a
    // time: a second set-up would overwrite what the first animator points at.
    std::vector<Transform*> m_SkeletonBindings;
    VorlaEngine::Animation::AvatarBindingConstant m_AvatarBinding;
};

TEST_F(HumanoidPassesTest, IKOnLayerOneOfThreeSendsOneMessageAndWritesThePoseTwice)
{
    jorvel_test::StateDesc idle;
    idle.name = "Idle";
    jorvel_test::ControllerDesc desc;
    for (int layer = 0; layer < 3; ++layer)
    {
        jorvel_test::LayerDesc& l = desc.layers.emplace_back();
        l.name = "Layer" + std::to_string(layer);
        l.states.push_back(idle);
        // Of layers 0, 1 and 2 just the middle one asks for IK, so a message for any other layer,
        // or a wrong layer number, shows up in the recorded list.
        l.ikPass = layer == 1;
    }
    jorvel_test::TestController controllerConstant(desc);
    jorvel_test::AssetPtr<AnimatorController> controller = jorvel_test::NewAnimationAsset<AnimatorController>();
    controller->SetControllerConstant(controllerConstant.constant());
    TestHumanoid humanoid;
    jorvel_test::AssetPtr<Avatar> avatar = jorvel_test::NewAnimationAsset<Avatar>();
    avatar->SetAsset(humanoid.constant);

    // Created inactive so that the controller and the avatar are both assigned before activation
    // sets the animator up.
    Scene& scene = NewScene("humanoid", false);
    Animator& animator = *scene.animator;
    animator.SetRuntimeAnimatorController(controller.get());
    animator.SetAvatar(avatar.get());
    // The renderer sits on the animator's own object and is there to receive the message.
    Add<MeshRenderer>(animator.GetGameObject());
    Activate(scene);
    InitializeHumanoid(scene, humanoid.constant);
    ASSERT_TRUE(animator.IsHuman());
    ASSERT_EQ(1u, animator.GetControllerPlayableCache().size());
    ASSERT_EQ(3, animator.GetControllerPlayableCache()[0]->GetLayerCount());
    // The animator's own output must be listed as well, since it brings in the controller with its
    // layers; Play adds the pose output behind it.
    outputs.push_back(animator.GetOutputHandle().Get());
    // The controller has no clips: the pose comes from a second output.
    Play(animator);

    g_IKCalls.hips = scene.child;
    g_IKCalls.animator = &animator;
    // A starting position unlike the handler's, so the two checks below can tell an untouched
    // child from one left where the handler put it.
    const Vector3f before(9.0f, 9.0f, 9.0f);
    scene.child->SetLocalPosition(before);
    Animator::BatchedFKPass(outputs);
    Animator::BatchedIKPass(outputs);

    // One entry with the value 1 covers both the number of messages and the layer they name. The
    // busy bits are compared with the IK flag alone, so no property write may be under way during
    // the message.
    EXPECT_EQ(std::vector<int>{1}, g_IKCalls.layers);
    EXPECT_EQ(std::vector<uint32_t>{Animator::kOnAnimatorIKBusy}, g_IKCalls.busyBits);
    ASSERT_EQ(1u, g_IKCalls.hipsAtCall.size());
    // Written once before the message (after the first IK pass) ...
    const Vector3f first = g_IKCalls.hipsAtCall[0];
    EXPECT_FALSE(first == before);
    // ... and again after layer 1's IK pass, over what the handler did.
    const Vector3f last = scene.child->GetLocalPosition();
    EXPECT_FALSE(last == kMovedByHandler);
    // Both writes come from the same pose, and the handler's move must not feed into the second. A
    // small tolerance allows for float rounding in the extra IK pass.
    EXPECT_NEAR(first.x, last.x, 1e-5f);
    EXPECT_NEAR(first.y, last.y, 1e-5f);
    EXPECT_NEAR(first.z, last.z, 1e-5f);
    EXPECT_EQ(0u, animator.GetBusyBits());
}
} // namespace
