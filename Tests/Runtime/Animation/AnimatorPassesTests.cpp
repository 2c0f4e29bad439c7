#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationPropertyWriters.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"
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
        // Before the layouts the animators evaluate against go.
        for (GameObject* go : m_Roots)
            if (go != nullptr)
                DestroyObjectHighLevel(go);
    }

    struct Scene
    {
        Animator* animator = nullptr;
        Transform* child = nullptr;
        float animatedFloat = 0.0f;
        Bindings bindings;
    };

    // An animator with a child and its data sets as a binding set-up over
    // the layout would leave them.
    Scene& NewScene(const char* name, bool active = true)
    {
        Scene& scene = *m_Scenes.emplace_back(std::make_unique<Scene>());
        scene.animator = &NewAnimator(name, active);
        m_Roots.push_back(&scene.animator->GetGameObject());
        GameObject& child = NewGameObject("child", active, &scene.animator->GetGameObject());
        scene.child = child.QueryComponent<Transform>();
        Initialize(scene);
        return scene;
    }

    void Initialize(Scene& scene)
    {
        Animator& animator = *scene.animator;
        Animator::AvatarDataSet& set = Access::AvatarSet(animator);
        JorvelAllocator& allocator = set.m_Allocator;
        set.Reset();
        set.m_AvatarConstant = jorvel::animation::CreateAvatarConstant(nullptr, nullptr, nullptr, nullptr, nullptr, -1, math::trsX(), allocator);
        set.m_OwnsAvatarConstant = true;
        set.m_AvatarInput = jorvel::animation::CreateAvatarInput(allocator);
        set.m_AvatarMemory = jorvel::animation::CreateAvatarMemory(allocator);
        set.m_AvatarWorkspace = jorvel::animation::CreateAvatarWorkspace(set.m_AvatarConstant, allocator);
        set.m_AvatarOutput = jorvel::animation::CreateAvatarOutput(set.m_AvatarConstant, true, false, allocator);
        jorvel::animation::AllocateAvatarOuputForBindings(set.m_AvatarOutput, false, layout.constant.m_ValuesConstant, allocator);
        set.m_IsInitialized = true;

        Bindings& b = scene.bindings;
        b.floats[0] = BoundCurve{&scene.animatedFloat, VorlaEngine::Animation::kBindFloat, nullptr, scene.child};
        for (int k = 0; k < 3; ++k)
            b.transforms[k] = BoundCurve{nullptr, k + 1, nullptr, scene.child};
        b.controller.m_DynamicValuesConstant = const_cast<jorvel::ValueArrayConstant*>(layout.constant.m_ValuesConstant);
        b.controller.m_DynamicValuesDefault = const_cast<jorvel::ValueArray*>(layout.constant.m_DefaultValues);
        b.generic.genericBindingsCount = 1;
        b.generic.genericBindings = b.floats;
        b.generic.transformBindingsCount = 3;
        b.generic.transformBindings = b.transforms;
        b.generic.controllerBindingConstant = &b.controller;
        Access::BindingsSet(animator).m_GenericBindingConstant = &b.generic;

        Access::Constant(animator) = layout.constant;
        Access::Constant(animator).m_Animator = &animator;
        ASSERT_TRUE(animator.IsInitialized());
    }

    // An output of the test's graph playing a fixed pose into the animator.
    PoseSourcePlayable& Play(Animator& animator, jorvel::animation::AnimationNodeState* state = nullptr)
    {
        AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("pose");
        PoseSourcePlayable* pose = graph->ConstructPlayable<PoseSourcePlayable>();
        pose->SetPose(state != nullptr ? state : m_Pose);
        output->SetSourcePlayable(pose);
        output->SetTargetAnimator(&animator);
        outputs.push_back(output);
        return *pose;
    }

    AnimationPoseLayout layout{1, 1};
    PlayableGraph* graph = MakeGraph();
    dynamic_array<PlayableOutput*> outputs{kMemTempAlloc};

    AnimatorPassesTest()
    {
        m_Pose = layout.NewState();
        jorvel::ValueArray& values = *m_Pose->m_Values;
        values.m_FloatValues[0] = 0.75f;
        values.m_PositionValues[0] = math::float4(1.0f, 2.0f, 3.0f, 0.0f);
        values.m_QuaternionValues[0] = math::float4(0.0f, 0.0f, 0.0f, 1.0f);
        values.m_ScaleValues[0] = math::float4(1.0f, 1.0f, 1.0f, 1.0f);
    }

private:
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

    Scene& scene = NewScene("animated", false);
    Animator& animator = *scene.animator;
    animator.SetRuntimeAnimatorController(controller.get());
    animator.GetGameObject().Activate();
    Initialize(scene);
    AnimatorControllerPlayable* internal = animator.GetInternalControllerPlayable();
    ASSERT_NE(nullptr, internal);
    PlayableOutput* own = animator.GetOutputHandle().Get();
    ASSERT_NE(nullptr, own);
    PoseSourcePlayable& pose = Play(animator);
    ASSERT_EQ(2u, animator.GetBoundPlayables().size());

    // Whichever output comes first, the controller is evaluated first.
    for (bool ownFirst : {false, true})
    {
        SCOPED_TRACE(ownFirst ? "own output first" : "pose output first");
        dynamic_array<PlayableOutput*> list(kMemTempAlloc);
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
    Scene inner;
    inner.animator = &nested;
    inner.child = a.child;
    Initialize(inner);
    for (Animator* animator : {a.animator, b.animator, &nested})
        Play(*animator);

    Animator::AnimatorJobs jobs(kMemTempAlloc);
    Animator::BuildJobs(outputs, jobs, nullptr, true, false);
    ASSERT_EQ(3u, jobs.size());
    Animator::AnimatorJobGroups groups(kMemTempAlloc);
    Animator::SortJobsBasedOnHierarchy(jobs, groups);
    ASSERT_EQ(2u, groups.size());
    const size_t shared = groups[0].size() == 2 ? 0 : 1;
    ASSERT_EQ(2u, groups[shared].size());
    EXPECT_EQ(groups[shared][0]->m_TransformAccess.hierarchy, groups[shared][1]->m_TransformAccess.hierarchy);
    EXPECT_EQ(b.animator, groups[1 - shared][0]->m_Animator);
    DestroyObjectHighLevel(&nested);
}

// What one frame of both passes did to an animator.
struct PassResult
{
    bool firstPass;
    bool secondPass;
};

class CullingTest : public AnimatorPassesTest
{
protected:
    PassResult RunFrame(Scene& scene, PoseSourcePlayable& pose)
    {
        Animator::AvatarDataSet& set = Access::AvatarSet(*scene.animator);
        // The first pass hands every animator its delta (0 here) and
        // reads its transform into the avatar.
        set.m_AvatarInput->m_DeltaTime = -1.0f;
        set.m_AvatarMemory->m_AvatarX.t = math::float4(0.0f);
        const int passes = pose.animationPasses;
        scene.animatedFloat = 0.0f;
        scene.child->SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));

        Animator::BatchedFKPass(outputs);
        Animator::BatchedIKPass(outputs);

        const bool first = set.m_AvatarInput->m_DeltaTime == 0.0f && set.m_AvatarMemory->m_AvatarX.t.x == 5.0f;
        const bool evaluated = pose.animationPasses == passes + 1;
        const bool written = scene.animatedFloat == 0.75f && scene.child->GetLocalPosition() == Vector3f(1.0f, 2.0f, 3.0f);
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
        outputs.clear();
        Scene& scene = NewScene("animated");
        scene.animator->GetGameObject().QueryComponent<Transform>()->SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        PoseSourcePlayable& pose = Play(*scene.animator);
        scene.animator->SetCullingMode(c.cullingMode);
        Access::SetVisible(*scene.animator, c.visible);
        Access::AvatarSet(*scene.animator).m_AvatarMemory->m_FirstEval = c.firstEval;

        const PassResult result = RunFrame(scene, pose);
        EXPECT_EQ(c.firstPass, result.firstPass);
        EXPECT_EQ(c.secondPass, result.secondPass);
    }
}

TEST_F(CullingTest, DisabledAnimatorIsSkippedUnlessForced)
{
    Scene& scene = NewScene("animated");
    PoseSourcePlayable& pose = Play(*scene.animator);
    scene.animator->SetEnabled(false);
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
        Access::AvatarSet(*scene.animator).m_AvatarOutput->m_DynamicValuesOutput->m_FloatValues[0] = 0.5f;
        scene.animator->WriteProperties(0.0f, 0.0f);
        EXPECT_EQ(active ? 0.5f : 0.0f, scene.animatedFloat);
        EXPECT_EQ(0u, scene.animator->GetBusyBits());
    }
}

TEST_F(AnimatorPassesTest, TwoOutputsMixThroughATemporaryStateTheSameEveryFrame)
{
    Scene& scene = NewScene("animated");
    Play(*scene.animator);
    jorvel::animation::AnimationNodeState* second = layout.NewState();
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
        EXPECT_FLOAT_EQ(0.25f, scene.animatedFloat) << "frame " << frame;
        EXPECT_EQ(Vector3f(-1.0f, 0.0f, 0.0f), scene.child->GetLocalPosition()) << "frame " << frame;
    }
}
} // namespace
