/*
 * Checks how quaternions become Euler angles and how an animator's root motion reaches its
 * transform. The fixture builds animators with hand-made avatar, binding and constant records,
 * while receivers registered on Transform play the script handler and the physics body through the
 * shared g_Receivers. The tests enter at different depths: ApplyOnAnimatorMove for who writes the
 * root, the batched passes for culling, and ProcessRootMotionStep for velocities and target
 * matching. Hand-made records go in after a playable is bound and before the call under test.
 */
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorRootMotion.h"
#include "Runtime/Animation/Director/AnimationPlayableOutput.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Math/Simd/RotationOrderLUT.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/ControllerBindingConstant.h"
#include "Tests/Runtime/Animation/AnimatorRootMotionTestAccess.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"
#include "Tests/Support/AnimationAssets.h"
#include "Tests/Support/AnimationPoseSource.h"
#include "Tests/Support/RunCommand.h"

#include <cmath>
#include <cstdio>
#include <sstream>
#include <unistd.h>

using namespace animatortests;
using VorlaEngine::Animation::AnimatorGenericBindingConstant;
using VorlaEngine::Animation::BoundCurve;

namespace
{
typedef AnimatorRootMotionTestAccess Access;

TEST(QuatToEuler, IdentityIsZeroAndAQuarterTurnAboutYTakesTheGimbalBranch)
{
    const math::float4 identity = math::quatToEuler(math::float4(0.0f, 0.0f, 0.0f, 1.0f), math::kOrderXYZ);
    EXPECT_EQ(0.0f, identity.x);
    EXPECT_EQ(0.0f, identity.y);
    EXPECT_EQ(0.0f, identity.z);

    // The square root of a half is both sine and cosine of 45 degrees, the half angle of a quarter
    // turn.
    const float h = std::sqrt(0.5f);
    const math::float4 quarter = math::quatToEuler(math::float4(0.0f, h, 0.0f, h), math::kOrderXYZ);
    // s = 2(xz - wy) = -1: the gimbal branch, which fixes az at 0. In single
    // precision sqrt(0.5)^2 is a little below 0.5, and asin near 1 turns that
    // into a few 1e-4; the polynomial atan is good to about 2.5e-4.
    const std::vector<std::vector<double>> ref = RunRootMotionReference("euler 0 0.7071067811865476 0 0.7071067811865476\n");
    // The reference is empty when the script could not run, so both sizes are asserted before the
    // row is indexed.
    ASSERT_EQ(1u, ref.size());
    ASSERT_EQ(3u, ref[0].size());
    EXPECT_NEAR(ref[0][1], quarter.y, 5e-4);
    EXPECT_NEAR(1.5707963267948966, quarter.y, 5e-4);
    EXPECT_NEAR(ref[0][0], quarter.x, 1e-6);
    EXPECT_EQ(0.0f, quarter.z);
}

TEST(QuatToEuler, MatchesSciPyAwayFromAndNearTheGimbalLock)
{
    // Random rotations, and some within the gimbal band (|ay| near pi/2) where
    // the whole heading goes into ax.
    std::vector<math::float4> quaternions;
    // A fixed seed gives the same sequence on each run, so the index in a failure trace can be
    // reproduced.
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // The shift leaves 24 bits, which a float holds exactly. Dividing by 2^24 gives [0, 1) and
        // the rest maps that to [-1, 1): a shifted value of 2^23 becomes 0.5 and then 0.
        return float(seed >> 8) / float(1u << 24) * 2.0f - 1.0f;
    };
    // These 40 must stay in front of the gimbal cases, since the comparison below tells the two
    // groups apart by index alone.
    for (int i = 0; i < 40; ++i)
        quaternions.push_back(math::normalize(math::float4(next(), next(), next(), next())));
    // Three headings at two pitches add six quaternions, at indices 40 to 45.
    for (float heading : {0.3f, -1.2f, 2.9f})
        for (float pitch : {1.5707963f, -1.5707963f})
            quaternions.push_back(math::eulerToQuat(math::float4(heading, pitch, 0.0f, 0.0f), math::kOrderXYZ));

    std::ostringstream commands;
    // Nine significant digits are enough to carry a float through text unchanged, so SciPy works
    // on the same rotation as quatToEuler.
    commands.precision(9);
    for (const math::float4& q : quaternions)
        commands << "euler " << q.x << " " << q.y << " " << q.z << " " << q.w << "\n";
    const std::vector<std::vector<double>> ref = RunRootMotionReference(commands.str());
    ASSERT_EQ(quaternions.size(), ref.size());
    for (size_t i = 0; i < quaternions.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "quaternion " << i);
        const math::float4 e = math::quatToEuler(quaternions[i], math::kOrderXYZ);
        // The boundary repeats the number of random quaternions pushed above; the two have to
        // change together.
        const bool gimbal = i >= 40;
        // Near the lock the split between ax and az is a matter of convention:
        // compare the rotation the angles make.
        if (gimbal)
        {
            const math::float4 back = math::eulerToQuat(e, math::kOrderXYZ);
            // A quaternion and its negative describe the same rotation, so the dot product may be
            // 1 or -1 and only its size counts.
            EXPECT_NEAR(1.0f, std::fabs(math::dot(back, quaternions[i])), 1e-6f);
            EXPECT_EQ(0.0f, e.z);
            continue;
        }
        ASSERT_EQ(3u, ref[i].size());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(ref[i][k], e[k], 5e-4) << "axis " << k;
    }
}

// A gated receiver on Transform, present on every game object: "OnAnimatorMove"
// is answered only while a test asks for a script handler, and the built-in
// motion is applied only while a test asks for a body.
struct Receivers
{
    // Both switches are off by default, so the registered callbacks stay passive for tests that do
    // not ask for them.
    bool scriptHandlesMove = false;
    bool bodyApplies = false;
    int moves = 0;
    int builtinMoves = 0;
    RootMotionData lastBuiltin;
};
// The callbacks are plain functions whose user pointer is ignored here, so a global is how a test
// sets their behaviour and reads their counts.
Receivers g_Receivers;

bool CanHandle(void*, int messageID, MessageData&)
{
    // The answer depends on the switch at the time of asking, so one registration serves tests
    // with and without a script handler.
    return g_Receivers.scriptHandlesMove && messageID == kAnimatorMove.messageID;
}

void OnGeneralMessage(void*, int messageID, MessageData&)
{
    // The callback is registered for all messages, so the ID is checked again here and only the
    // move is counted.
    if (g_Receivers.scriptHandlesMove && messageID == kAnimatorMove.messageID)
        ++g_Receivers.moves;
}

void OnMoveBuiltin(void*, int, MessageData& data)
{
    RootMotionData& motion = *reinterpret_cast<RootMotionData*>(data.data);
    ++g_Receivers.builtinMoves;
    // The copy is taken before didApply is touched, so it shows the message as the animator sent
    // it.
    g_Receivers.lastBuiltin = motion;
    // The flag is written through the pointer into the sender's own record. That is how the
    // animator learns that a body took the motion and that it must not write the transform itself.
    if (g_Receivers.bodyApplies)
        motion.didApply = true;
}

void RegisterReceiversOnce()
{
    // The constructor of each fixture comes through here, but the message handler is shared by the
    // whole process. A second registration is therefore skipped.
    static bool s_Done = false;
    if (s_Done)
        return;
    s_Done = true;
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterAllMessagesCallback(TypeOf<Transform>(), &OnGeneralMessage, &CanHandle);
    handler.RegisterMessageCallback(TypeOf<Transform>(), kAnimatorMoveBuiltin, &OnMoveBuiltin, TypeOf<RootMotionData>());
    // Resolving comes last, once both callbacks are registered.
    handler.ResolveCallbacks();
}

// The root's own position, rotation and scale slots, bound into the animator's transform.
struct RootBindings
{
    // The generic record points at the two members before it, so an instance must keep its
    // address. The fixture therefore holds each one through a unique_ptr, and growing the vector
    // moves only the pointers.
    BoundCurve transforms[3];
    jorvel::animation::ControllerBindingConstant controller;
    AnimatorGenericBindingConstant generic;
};

class AnimatorRootMotionTest : public AnimatorTest
{
protected:
    AnimatorRootMotionTest()
    {
        // The receivers must be registered before a test sends anything, and the state is then
        // reset so that nothing carries over from an earlier test.
        RegisterReceiversOnce();
        g_Receivers = Receivers();
        m_Pose = layout.NewState();
        jorvel::ValueArray& values = *m_Pose->m_Values;
        // The pose that Play hands to its playables has a root at (1, 2, 3) with scale 2, which
        // differs from the positions the tests give the transform themselves.
        values.m_PositionValues[0] = math::float4(1.0f, 2.0f, 3.0f, 0.0f);
        values.m_QuaternionValues[0] = math::float4(0.0f, 0.0f, 0.0f, 1.0f);
        values.m_ScaleValues[0] = math::float4(2.0f, 2.0f, 2.0f, 1.0f);
    }
    ~AnimatorRootMotionTest() override
    {
        // The callbacks stay registered after the test, so the switches go back to off for
        // whatever runs next in this process.
        g_Receivers = Receivers();
        // The bindings are the test's own: the animators must not release them.
        for (Animator* animator : m_Animators)
        {
            // This has to happen while the game objects still exist and before m_Bindings is
            // freed, which follows the destructor's body. A set binding may even have lived on the
            // stack of a test that has already returned.
            Access::BindingsSet(*animator).m_GenericBindingConstant = nullptr;
            Access::BindingsSet(*animator).m_SetBindings = nullptr;
        }
        for (GameObject* go : m_Roots)
            DestroyObjectHighLevel(go);
    }

    // An animator whose data sets are as its set-up leaves them for generic
    // root motion, over the one-transform layout. With `played`, a pose
    // playable is bound to it first: binding an output releases the
    // animator's bindings and rebuilds its constant, so the hand-made records
    // only go in after it.
    Animator& NewRootMotionAnimator(bool bindRoot, PoseSourcePlayable** played = nullptr)
    {
        // Each call makes a separate game object. A test that loops over cases keeps the earlier
        // animators alive until the fixture is destroyed.
        Animator& animator = NewAnimator("mover");
        m_Roots.push_back(&animator.GetGameObject());
        m_Animators.push_back(&animator);
        if (played != nullptr)
            *played = &Play(animator);
        SetGenericAvatar(Access::AvatarSet(animator), layout.constant.m_ValuesConstant, true);

        RootBindings& b = *m_Bindings.emplace_back(std::make_unique<RootBindings>());
        Transform* own = animator.GetGameObject().QueryComponent<Transform>();
        // The loop numbers the curves 1, 2 and 3 for position, rotation and scale, and all three
        // aim at the animator's own transform.
        for (int k = 0; k < 3; ++k)
            b.transforms[k] = BoundCurve{nullptr, k + 1, nullptr, own};
        // The controller record wants mutable pointers, while the layout exposes const ones. The
        // arrays still belong to the layout, which the fixture keeps as a member.
        b.controller.m_DynamicValuesConstant = const_cast<jorvel::ValueArrayConstant*>(layout.constant.m_ValuesConstant);
        b.controller.m_DynamicValuesDefault = const_cast<jorvel::ValueArray*>(layout.constant.m_DefaultValues);
        b.generic.transformBindingsCount = 3;
        b.generic.transformBindings = b.transforms;
        b.generic.controllerBindingConstant = &b.controller;
        // The layout has a single transform, so slot 0 is the root in each of the three arrays.
        // Without bindRoot the indices keep their defaults and no curve is treated as the root's.
        if (bindRoot)
            b.generic.rootPositionIndex = b.generic.rootRotationIndex = b.generic.rootScaleIndex = 0;
        Access::BindingsSet(animator).m_GenericBindingConstant = &b.generic;

        AnimationPlayableEvaluationConstant& constant = Access::Constant(animator);
        // The assignment replaces the whole constant, so the animator pointer and the root indices
        // can only be filled in afterwards.
        constant = layout.constant;
        constant.m_Animator = &animator;
        if (bindRoot)
        {
            // The same indices are set here as in the generic binding; the two records have to
            // agree on which slot is the root.
            constant.m_RootPositionIndex = constant.m_RootRotationIndex = constant.m_RootScaleIndex = 0;
            constant.m_HasRootTransformValues = true;
        }
        EXPECT_TRUE(animator.IsInitialized());
        return animator;
    }

    PoseSourcePlayable& Play(Animator& animator)
    {
        // The output is also collected in outputs, the list that the batched passes take. A test
        // that loops must clear it, or earlier animators would be evaluated again.
        AnimationPlayableOutput* output = graph->CreateOutput<AnimationPlayableOutput>("pose");
        PoseSourcePlayable* pose = graph->ConstructPlayable<PoseSourcePlayable>();
        // The playables share one pose state, so a change to its values would reach each animator
        // that plays it.
        pose->SetPose(m_Pose);
        output->SetSourcePlayable(pose);
        output->SetTargetAnimator(&animator);
        outputs.push_back(output);
        return *pose;
    }

    static Transform& TransformOf(Animator& animator) { return *animator.GetGameObject().QueryComponent<Transform>(); }

    AnimationPoseLayout layout{0, 1, true};
    PlayableGraph* graph = MakeGraph();
    dynamic_array<PlayableOutput*> outputs{kMemTempAlloc};

private:
    jorvel::animation::AnimationNodeState* m_Pose = nullptr;
    std::vector<std::unique_ptr<RootBindings>> m_Bindings;
    std::vector<GameObject*> m_Roots;
    std::vector<Animator*> m_Animators;
};

// Walks the decision in ApplyOnAnimatorMove. With root motion off nothing is sent. A script
// handler takes the move and no built-in message follows. Otherwise the built-in message goes out
// once, and the animator writes the avatar's root only if no body applied it and at least one
// velocity is nonzero.
TEST_F(AnimatorRootMotionTest, WhoAppliesTheMotion)
{
    struct Case
    {
        const char* name;
        bool applyRootMotion;
        bool scriptHandlesMove;
        bool bodyApplies;
        Vector3f velocity;
        Vector3f angularVelocity;
        // Where the transform ends: at the avatar's root or where it was.
        bool movedToAvatar;
        int builtinMessages;
    };
    const Vector3f zero(0.0f, 0.0f, 0.0f), some(0.5f, 0.0f, 0.0f);
    // The second row has only an angular velocity and still moves the root, while the row with
    // both at zero sends its message but writes nothing.
    const Case cases[] = {
        {"built-in motion", true, false, false, some, zero, true, 1},
        {"turning only", true, false, false, zero, some, true, 1},
        {"a script handles the move", true, true, false, some, zero, false, 0},
        {"a body applies it", true, false, true, some, zero, false, 1},
        {"zero velocities without a body", true, false, false, zero, zero, false, 1},
        {"root motion off", false, false, false, some, zero, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        g_Receivers = Receivers();
        g_Receivers.scriptHandlesMove = c.scriptHandlesMove;
        g_Receivers.bodyApplies = c.bodyApplies;

        // No root curve is bound, so a write to the transform can only come from the motion.
        Animator& animator = NewRootMotionAnimator(false);
        animator.SetApplyRootMotion(c.applyRootMotion);
        Transform& transform = TransformOf(animator);
        transform.SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        // Setting the position marks the transform as changed. The mark is cleared afterwards so
        // that it records only writes made by the call under test.
        transform.SetHasChangedDeprecated(false);
        Animator::AvatarDataSet& set = Access::AvatarSet(animator);
        set.m_AvatarMemory->m_AvatarX.t = math::float4(7.0f, 1.0f, 0.0f, 0.0f);
        // The quaternion has length 2 on purpose: both the transform and the message should
        // receive it normalized, as (0, 0, 1, 0).
        set.m_AvatarMemory->m_AvatarX.q = math::float4(0.0f, 0.0f, 2.0f, 0.0f);
        set.m_AvatarOutput->m_MotionOutput->m_GravityWeight = 0.25f;
        Access::Velocity(animator) = c.velocity;
        Access::AngularVelocity(animator) = c.angularVelocity;
        // The delta does not lead from 5 to 7. A root that ends at (7, 1, 0) therefore shows that
        // the avatar's position was copied and the delta was not added, which would have given
        // 5.1.
        Access::DeltaPosition(animator) = Vector3f(0.1f, 0.2f, 0.3f);

        Animator::AnimatorJob job;
        job.m_Animator = &animator;
        animator.ApplyOnAnimatorMove(job);

        EXPECT_EQ(c.scriptHandlesMove ? 1 : 0, g_Receivers.moves);
        EXPECT_EQ(c.builtinMessages, g_Receivers.builtinMoves);
        if (c.movedToAvatar)
        {
            EXPECT_EQ(Vector3f(7.0f, 1.0f, 0.0f), transform.GetLocalPosition());
            // Normalized on the way in.
            EXPECT_EQ(Quaternionf(0.0f, 0.0f, 1.0f, 0.0f), transform.GetLocalRotation());
            EXPECT_TRUE(transform.GetHasChangedDeprecated());
        }
        else
        {
            EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), transform.GetLocalPosition());
            EXPECT_FALSE(transform.GetHasChangedDeprecated()) << "the transform was written";
        }
        if (c.builtinMessages > 0)
        {
            EXPECT_EQ(Vector3f(0.1f, 0.2f, 0.3f), g_Receivers.lastBuiltin.deltaPosition);
            EXPECT_EQ(Quaternionf(0.0f, 0.0f, 1.0f, 0.0f), g_Receivers.lastBuiltin.targetRotation);
            EXPECT_EQ(0.25f, g_Receivers.lastBuiltin.gravityWeight);
        }
        // No busy bit may remain after the call, whichever branch the case took.
        EXPECT_EQ(0u, animator.GetBusyBits());
    }
}

// Playing a recording back puts the recorded root straight into the
// transform: no script or body is asked, and without root motion the root
// stays. Outside the move application the built-in motion does nothing.
TEST_F(AnimatorRootMotionTest, RecorderPlaybackPutsTheRecordedRootIntoTheTransform)
{
    for (bool applyRootMotion : {true, false})
    {
        SCOPED_TRACE(applyRootMotion ? "root motion on" : "root motion off");
        g_Receivers = Receivers();
        // The script handler is armed, so a count of zero means that playback passed it by and not
        // that nobody was listening.
        g_Receivers.scriptHandlesMove = true;
        Animator& animator = NewRootMotionAnimator(false);
        animator.SetApplyRootMotion(applyRootMotion);
        Access::RecorderMode(animator) = 1;
        Transform& transform = TransformOf(animator);
        transform.SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        transform.SetHasChangedDeprecated(false);
        Animator::AvatarDataSet& set = Access::AvatarSet(animator);
        set.m_AvatarMemory->m_AvatarX.t = math::float4(7.0f, 1.0f, 0.0f, 0.0f);
        set.m_AvatarMemory->m_AvatarX.q = math::float4(0.0f, 0.0f, 2.0f, 0.0f);
        // In ordinary mode this velocity would be enough to send the built-in message and move the
        // root, so it gives the zero counts below their meaning.
        Access::Velocity(animator) = Vector3f(0.5f, 0.0f, 0.0f);

        Animator::AnimatorJob job;
        job.m_Animator = &animator;
        animator.ApplyOnAnimatorMove(job);

        EXPECT_EQ(0, g_Receivers.moves);
        EXPECT_EQ(0, g_Receivers.builtinMoves);
        // The change mark has to follow the setting exactly: with root motion off the transform is
        // not even rewritten with its old value.
        EXPECT_EQ(applyRootMotion, transform.GetHasChangedDeprecated());
        EXPECT_EQ(applyRootMotion ? Vector3f(7.0f, 1.0f, 0.0f) : Vector3f(5.0f, 0.0f, 0.0f), transform.GetLocalPosition());
        EXPECT_EQ(applyRootMotion ? Quaternionf(0.0f, 0.0f, 1.0f, 0.0f) : Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), transform.GetLocalRotation());

        Access::RecorderMode(animator) = 0;
        transform.SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        // Called directly, outside ApplyOnAnimatorMove, this must neither send a message nor move
        // the root from 5 to the avatar's 7.
        animator.ApplyBuiltinRootMotion();
        EXPECT_EQ(0, g_Receivers.builtinMoves);
        EXPECT_EQ(Vector3f(5.0f, 0.0f, 0.0f), transform.GetLocalPosition());
    }
}

TEST_F(AnimatorRootMotionTest, BuiltInMotionUnderAParentLandsInTheParentsSpace)
{
    Animator& animator = NewRootMotionAnimator(false);
    animator.SetApplyRootMotion(true);
    GameObject& parent = NewGameObject("parent");
    Transform& parentTransform = *parent.QueryComponent<Transform>();
    parentTransform.SetLocalPosition(Vector3f(10.0f, 0.0f, 0.0f));
    // A half turn about z: world x runs along the parent's -x.
    parentTransform.SetLocalRotation(Quaternionf(0.0f, 0.0f, 1.0f, 0.0f));
    Transform& transform = TransformOf(animator);
    transform.SetParent(&parentTransform, Transform::kSetParentKeepLocalPose);
    // The avatar's root is a world position, so the animator has to convert it before it writes a
    // local one.
    Access::AvatarSet(animator).m_AvatarMemory->m_AvatarX.t = math::float4(7.0f, 1.0f, 0.0f, 0.0f);
    Access::Velocity(animator) = Vector3f(1.0f, 0.0f, 0.0f);

    Animator::AnimatorJob job;
    job.m_Animator = &animator;
    animator.ApplyOnAnimatorMove(job);

    // The offset from the parent is (7 - 10, 1 - 0) = (-3, 1). Undoing the parent's half turn
    // about z negates both, which gives (3, -1).
    const Vector3f local = transform.GetLocalPosition();
    EXPECT_NEAR(3.0f, local.x, 1e-5f);
    EXPECT_NEAR(-1.0f, local.y, 1e-5f);
    const Vector3f world = transform.GetPosition();
    EXPECT_NEAR(7.0f, world.x, 1e-5f);
    EXPECT_NEAR(1.0f, world.y, 1e-5f);
    // The mover is detached so that the fixture can destroy it as a root of its own and not as a
    // child of the parent.
    transform.SetParent(nullptr, Transform::kSetParentKeepLocalPose);
}

TEST_F(AnimatorRootMotionTest, BoundRootCurvesDriveTheTransformWithoutRootMotion)
{
    for (bool applyRootMotion : {false, true})
    {
        SCOPED_TRACE(applyRootMotion ? "root motion on" : "root motion off");
        // Binding the root lets the curve values in slot 0 reach the transform, in contrast to the
        // tests above.
        Animator& animator = NewRootMotionAnimator(true);
        animator.SetApplyRootMotion(applyRootMotion);
        Transform& transform = TransformOf(animator);
        // The start differs from the curve's (1, 2, 3), so the final position tells whether the
        // curve or nothing wrote it.
        transform.SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
        jorvel::ValueArray& values = *Access::AvatarSet(animator).m_AvatarOutput->m_DynamicValuesOutput;
        values.m_PositionValues[0] = math::float4(1.0f, 2.0f, 3.0f, 0.0f);
        values.m_QuaternionValues[0] = math::float4(0.0f, 1.0f, 0.0f, 0.0f);
        values.m_ScaleValues[0] = math::float4(2.0f, 2.0f, 2.0f, 1.0f);

        Animator::AnimatorJob job;
        job.m_Animator = &animator;
        animator.ApplyOnAnimatorMove(job);

        // With root motion the root's position and rotation are the motion's;
        // only its scale comes from the curves.
        EXPECT_EQ(applyRootMotion ? Vector3f(5.0f, 0.0f, 0.0f) : Vector3f(1.0f, 2.0f, 3.0f), transform.GetLocalPosition());
        EXPECT_EQ(applyRootMotion ? Quaternionf(0.0f, 0.0f, 0.0f, 1.0f) : Quaternionf(0.0f, 1.0f, 0.0f, 0.0f), transform.GetLocalRotation());
        EXPECT_EQ(Vector3f(2.0f, 2.0f, 2.0f), transform.GetLocalScale());
    }
}

// In the physics update mode the root writes raise the change bit the
// physics side listens to; otherwise they leave it alone.
TEST_F(AnimatorRootMotionTest, RootWritesRaiseThePhysicsBitOnlyInThePhysicsUpdateMode)
{
    const uint64_t kPhysicsBit = 64;
    for (int32_t updateMode : {Animator::kUpdateNormal, Animator::kUpdateAnimatePhysics})
    {
        SCOPED_TRACE(testing::Message() << "update mode " << updateMode);
        Animator& animator = NewRootMotionAnimator(true);
        animator.SetApplyRootMotion(false);
        animator.SetUpdateMode(updateMode);
        Transform& transform = TransformOf(animator);
        // The access names the transform by hierarchy and index. It stays usable through the case
        // because nothing reparents the transform in between.
        const TransformAccess access = transform.GetTransformAccess();
        // As a physics system that registered for it would leave it.
        access.hierarchy->interestedSystems[access.index] |= kPhysicsBit;
        // The bit is cleared after registering, so finding it set later means that the root write
        // raised it.
        access.hierarchy->changedSystems[access.index] &= ~kPhysicsBit;
        jorvel::ValueArray& values = *Access::AvatarSet(animator).m_AvatarOutput->m_DynamicValuesOutput;
        values.m_PositionValues[0] = math::float4(1.0f, 2.0f, 3.0f, 0.0f);

        Animator::AnimatorJob job;
        job.m_Animator = &animator;
        animator.ApplyOnAnimatorMove(job);

        EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), transform.GetLocalPosition());
        // The position is written in both modes, as the line above checks; only the bit tells them
        // apart.
        EXPECT_EQ(updateMode == Animator::kUpdateAnimatePhysics, (access.hierarchy->changedSystems[access.index] & kPhysicsBit) != 0);
        // The registration is withdrawn again, so the hierarchy no longer reports to a system that
        // does not exist.
        access.hierarchy->interestedSystems[access.index] &= ~kPhysicsBit;
    }
}

// When every bound playable asks for it, generic root motion puts the motion
// output's own transform into the root instead, and no message goes out.
TEST_F(AnimatorRootMotionTest, ApplyingTheMotionTransformSetsTheRootFromIt)
{
    g_Receivers.scriptHandlesMove = true;
    // The root is bound so that its curves compete with the motion transform and the test can see
    // which of them wins.
    Animator& animator = NewRootMotionAnimator(true);
    jorvel::animation::AnimationSet animationSet;
    animationSet.m_RootMotionFlag = 1;
    // Both records live on the stack, and the animator only borrows them. The fixture's destructor
    // clears the pointer without looking at what it points to.
    VorlaEngine::Animation::AnimationSetBindings setBindings;
    setBindings.animationSet = &animationSet;
    Access::BindingsSet(animator).m_SetBindings = &setBindings;
    Access::Constant(animator).m_ApplyMotionX = true;
    Animator::AvatarDataSet& set = Access::AvatarSet(animator);
    set.m_AvatarOutput->m_MotionOutput->m_MotionX.t = math::float4(3.0f, -1.0f, 2.0f, 0.0f);
    // A scaled identity: it has to be normalized to (0, 0, 0, 1) before it reaches the transform.
    set.m_AvatarOutput->m_MotionOutput->m_MotionX.q = math::float4(0.0f, 0.0f, 0.0f, 4.0f);
    jorvel::ValueArray& values = *set.m_AvatarOutput->m_DynamicValuesOutput;
    // A decoy: had the curve written the position, the root would end at (9, 9, 9) and not at (3,
    // -1, 2).
    values.m_PositionValues[0] = math::float4(9.0f, 9.0f, 9.0f, 0.0f);
    values.m_ScaleValues[0] = math::float4(3.0f, 3.0f, 3.0f, 1.0f);

    Animator::AnimatorJob job;
    job.m_Animator = &animator;
    animator.ApplyOnAnimatorMove(job);

    Transform& transform = TransformOf(animator);
    EXPECT_EQ(Vector3f(3.0f, -1.0f, 2.0f), transform.GetLocalPosition());
    EXPECT_EQ(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), transform.GetLocalRotation());
    // Only the root's scale comes from its curve.
    EXPECT_EQ(Vector3f(3.0f, 3.0f, 3.0f), transform.GetLocalScale());
    // The script still heard of the move, the body did not.
    EXPECT_EQ(1, g_Receivers.moves);
    EXPECT_EQ(0, g_Receivers.builtinMoves);
}

// Culling the transforms of an invisible animator skips its pose, not its
// motion: the move is still handed to the script. Culled completely, after the
// first evaluation, nothing runs and nobody hears of a move.
TEST_F(AnimatorRootMotionTest, CullingKeepsTheMoveMessageUnlessItCullsCompletely)
{
    struct Case
    {
        int32_t cullingMode;
        bool visible;
        uint8_t firstEval;
        int moves;
        int animationPasses;
    };
    // In the third row firstEval is 1, so a completely culled, invisible animator still runs its
    // motion once. The last row differs only in that flag and runs nothing.
    const Case cases[] = {
        {Animator::kCullingCullUpdateTransforms, true, 0, 1, 1},
        {Animator::kCullingCullUpdateTransforms, false, 0, 1, 0},
        {Animator::kCullingCullCompletely, false, 1, 1, 0},
        {Animator::kCullingCullCompletely, false, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "culling " << c.cullingMode << (c.visible ? " visible" : " invisible") << " firstEval "
                                        << int(c.firstEval));
        // Only the current case's output may go through the passes, since an animator left from an
        // earlier case would add its moves to the count.
        outputs.clear();
        g_Receivers = Receivers();
        g_Receivers.scriptHandlesMove = true;
        PoseSourcePlayable* played = nullptr;
        Animator& animator = NewRootMotionAnimator(false, &played);
        animator.SetApplyRootMotion(true);
        animator.SetCullingMode(c.cullingMode);
        Access::SetVisible(animator, c.visible);
        Access::AvatarSet(animator).m_AvatarMemory->m_FirstEval = c.firstEval;

        // The passes run in the order FK then IK over the same outputs, and the counts are read
        // only after both.
        Animator::BatchedFKPass(outputs);
        Animator::BatchedIKPass(outputs);

        EXPECT_EQ(c.moves, g_Receivers.moves);
        // One expectation serves both counts: the move message goes out exactly when the
        // playable's root motion was evaluated. The animation passes are counted apart because
        // culling can skip them alone.
        EXPECT_EQ(c.moves, played->rootMotionPasses);
        EXPECT_EQ(c.animationPasses, played->animationPasses);
        // The script took the move: the animator applied nothing itself.
        EXPECT_EQ(0, g_Receivers.builtinMoves);
    }
}

TEST_F(AnimatorRootMotionTest, TheStepTurnsTheClipVelocityIntoWorldSpaceAndAZeroDeltaIntoZero)
{
    struct Case
    {
        float delta;
        bool linearBlending;
        // This is the size of the clip's x motion after scaling. The quarter turn moves it to y,
        // so it is compared with velocity.y below.
        float expectedX;
    };
    // The clip gives 0.5; a quarter turn about z maps x onto y, the avatar's
    // scale of 2 doubles it.
    const Case cases[] = {{0.25f, false, 4.0f}, {0.0f, false, 0.0f}, {0.25f, true, 1.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "delta " << c.delta << (c.linearBlending ? " linear blending" : ""));
        outputs.clear();
        PoseSourcePlayable* played = nullptr;
        Animator& animator = NewRootMotionAnimator(false, &played);
        PoseSourcePlayable& pose = *played;
        pose.velocity = 0.5f;
        Animator::AvatarDataSet& set = Access::AvatarSet(animator);
        set.m_AvatarInput->m_DeltaTime = c.delta;
        const float h = std::sqrt(0.5f);
        // A quarter turn about z, written as the sine and cosine of half its angle.
        set.m_AvatarMemory->m_AvatarX.q = math::float4(0.0f, 0.0f, h, h);
        set.m_AvatarMemory->m_AvatarX.s = math::float4(2.0f, 2.0f, 2.0f, 1.0f);
        // Linear velocity blending keeps the clip's velocity as it is.
        Access::LinearVelocityBlending(animator) = c.linearBlending;

        Animator::AnimatorJob job;
        job.m_Animator = &animator;
        job.AddPlayable(&pose, 1.0f);
        animator.ProcessRootMotionStep(job);

        EXPECT_EQ(1, pose.rootMotionPasses);
        const Vector3f velocity = Access::Velocity(animator);
        EXPECT_NEAR(0.0f, velocity.x, 1e-6f);
        EXPECT_NEAR(c.expectedX, velocity.y, 1e-5f);
        EXPECT_NEAR(0.0f, velocity.z, 1e-6f);
        // Dividing by the zero step would show up here as infinity or NaN.
        EXPECT_TRUE(std::isfinite(velocity.y));
    }
}

TEST_F(AnimatorRootMotionTest, WithoutRootMotionTheStepLeavesTheResultsReset)
{
    PoseSourcePlayable* played = nullptr;
    Animator& animator = NewRootMotionAnimator(false, &played);
    Access::Constant(animator).m_GenericRootMotion = false;
    PoseSourcePlayable& pose = *played;
    pose.velocity = 3.0f;
    // Stale results are planted so that zeros afterwards prove a reset and not just an untouched
    // record. Had the clip's velocity been used, it would have given 3 / 0.5 = 6.
    Access::Velocity(animator) = Vector3f(9.0f, 9.0f, 9.0f);
    Access::DeltaPosition(animator) = Vector3f(9.0f, 9.0f, 9.0f);
    Access::AvatarSet(animator).m_AvatarInput->m_DeltaTime = 0.5f;

    Animator::AnimatorJob job;
    job.m_Animator = &animator;
    job.AddPlayable(&pose, 1.0f);
    animator.ProcessRootMotionStep(job);

    // The playable is still asked for its motion; only the result is not taken over.
    EXPECT_EQ(1, pose.rootMotionPasses);
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), Access::Velocity(animator));
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), Access::DeltaPosition(animator));
}
// Without a controller the animator is never in the request's state: the
// match is interrupted and completes at once, towards the root itself.
TEST_F(AnimatorRootMotionTest, AnInterruptedMatchBringsTheRootOntoTheTargetInOneStep)
{
    PoseSourcePlayable* played = nullptr;
    Animator& animator = NewRootMotionAnimator(false, &played);
    PoseSourcePlayable& pose = *played;
    Animator::AvatarDataSet& set = Access::AvatarSet(animator);
    set.m_AvatarInput->m_DeltaTime = 0.5f;
    set.m_AvatarInput->m_TargetIndex = 0;
    // The root starts at x = 1, so the distance to the target differs from the target itself and a
    // mix-up of the two would be seen.
    set.m_AvatarMemory->m_AvatarX.t = math::float4(1.0f, 0.0f, 0.0f, 0.0f);
    const float h = std::sqrt(0.5f);
    const Quaternionf quarterAboutY(0.0f, h, 0.0f, h);
    // z is not matched; the rotation is, fully.
    Access::RequestMatch(animator, 0.0f, Vector3f(4.0f, 2.0f, 9.0f), quarterAboutY, Vector3f(1.0f, 1.0f, 0.0f), 1.0f);

    Animator::AnimatorJob job;
    job.m_Animator = &animator;
    job.AddPlayable(&pose, 1.0f);
    animator.ProcessRootMotionStep(job);

    // The target (4, 2, 9) minus the root (1, 0, 0) is (3, 2, 9), and the weights (1, 1, 0) drop
    // z, which leaves (3, 2, 0).
    const Vector3f delta = Access::DeltaPosition(animator);
    EXPECT_NEAR(3.0f, delta.x, 1e-5f);
    EXPECT_NEAR(2.0f, delta.y, 1e-5f);
    EXPECT_NEAR(0.0f, delta.z, 1e-5f);
    const Quaternionf turn = Access::DeltaRotation(animator);
    // The four products are the dot product of the two quaternions. Its absolute value is 1 when
    // they are the same rotation, whichever sign the result carries.
    EXPECT_NEAR(1.0f, std::fabs(turn.x * quarterAboutY.x + turn.y * quarterAboutY.y + turn.z * quarterAboutY.z + turn.w * quarterAboutY.w), 1e-5f);
    // The velocity is the matched delta over the step.
    EXPECT_NEAR(6.0f, Access::Velocity(animator).x, 1e-4f);
    // The root advanced onto the target; the request is over.
    EXPECT_NEAR(4.0f, set.m_AvatarMemory->m_AvatarX.t.x, 1e-5f);
    EXPECT_NEAR(2.0f, set.m_AvatarMemory->m_AvatarX.t.y, 1e-5f);
    // The request was made with a start time of 0; -1 is what the step leaves once the match is
    // complete.
    EXPECT_EQ(-1.0f, Access::MatchStartTime(animator));
    EXPECT_FALSE(Access::MatchInterrupted(animator));

    // No request: the step leaves the clip's (zero) motion alone.
    animator.ProcessRootMotionStep(job);
    // The deltas of 3 and 2 from the first step must not carry over into the next one.
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), Access::DeltaPosition(animator));
}

// With a controller the match follows its state. In the request's state the
// correction comes a share at a time: g = step / (end - (n - step)), here
// 0.25 / (1 - (0 - 0.25)) = 0.2 of the 5 still missing; an end already
// passed gives the whole of it. In another state the match is interrupted
// and completes at once.
TEST_F(AnimatorRootMotionTest, TheRequestsStateDecidesBetweenAGradualAndAnImmediateMatch)
{
    jorvel_test::ClipDesc clipDesc;
    clipDesc.name = "Walk";
    const jorvel_test::TestClip clip = jorvel_test::BuildClip(clipDesc);
    jorvel_test::ControllerDesc desc;
    // One layer with the single state Walk, so Walk is the state the animator is in when a step is
    // processed.
    desc.layers.emplace_back();
    desc.layers[0].states.push_back(jorvel_test::ClipState("Walk", 0));
    const jorvel_test::TestController records(desc);
    // The records are declared before the controller that wraps them and, as locals, are destroyed
    // after it.
    const jorvel_test::AssetPtr<AnimatorController> controller = jorvel_test::WrapController(records, {clip.get()});
    JorvelAllocator allocator(kMemAnimation);
    AnimationClip* clips[1] = {clip.get()};
    VorlaEngine::Animation::AnimationSetBindings* setBindings = VorlaEngine::Animation::CreateAnimationSetBindings(clips, 1, allocator);
    controller->SetAnimationSetBindings(setBindings);

    struct Case
    {
        const char* name;
        uint32_t stateHash;
        float endTime;
        float expectedX;
        bool requestStands;
    };
    const uint32_t walk = jorvel_test::NameKey("Walk");
    // A request may name its state by the short name or by the path that includes the layer; both
    // keys have to match the same state.
    const uint32_t walkPath = jorvel_test::StatePathKey(desc.layers[0].name, "Walk");
    // An end of -0.25 leaves -0.25 - (0 - 0.25) = 0 of the time, so the whole 5 comes at once. No
    // state is called Run, so that request can never match the current state.
    const Case cases[] = {
        {"in the state", walk, 1.0f, 1.0f, true},
        {"in the state by its full path", walkPath, 1.0f, 1.0f, true},
        {"in the state past its end", walk, -0.25f, 5.0f, false},
        {"in another state", jorvel_test::NameKey("Run"), 1.0f, 5.0f, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The object is created inactive, so root motion and the controller are in place before
        // Activate brings the animator up.
        GameObject& go = NewGameObject("matched", false);
        Animator& animator = Add<Animator>(go);
        animator.SetApplyRootMotion(true);
        animator.SetRuntimeAnimatorController(controller.get());
        go.Activate();
        // Prepare has to succeed before the playable and the avatar records can be used, hence the
        // assertions that stop the test here.
        ASSERT_TRUE(animator.Prepare());
        AnimatorControllerPlayable* playable = animator.GetInternalControllerPlayable();
        ASSERT_NE(nullptr, playable);
        Animator::AvatarDataSet& set = Access::AvatarSet(animator);
        ASSERT_NE(nullptr, set.m_AvatarOutput->m_MotionOutput);
        // The step of 0.25 is the numerator of the share: 0.25 / 1.25 = 0.2, and 0.2 of the
        // distance 5 gives the expected 1.
        set.m_AvatarInput->m_DeltaTime = 0.25f;
        set.m_AvatarInput->m_TargetIndex = 0;
        set.m_AvatarInput->m_TargetTime = c.endTime;
        Access::RequestMatch(animator, 0.0f, Vector3f(5.0f, 0.0f, 0.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f), 0.0f,
                             int32_t(c.stateHash));

        Animator::AnimatorJob job;
        job.m_Animator = &animator;
        job.AddPlayable(playable, 1.0f);
        animator.ProcessRootMotionStep(job);

        EXPECT_NEAR(c.expectedX, Access::DeltaPosition(animator).x, 1e-5f);
        EXPECT_NEAR(0.0f, Access::DeltaPosition(animator).y, 1e-6f);
        // A gradual match keeps its start time of 0 so that later steps can continue it, while a
        // completed one is reset to -1.
        EXPECT_EQ(c.requestStands ? 0.0f : -1.0f, Access::MatchStartTime(animator));
        // The flag is clear even for the request in another state: the interruption is dealt with
        // and cleared within the same step.
        EXPECT_FALSE(Access::MatchInterrupted(animator));
        // The animator lets go of the controller and is destroyed within its own case, so the next
        // one starts with a fresh animator on the same controller.
        animator.SetRuntimeAnimatorController(nullptr);
        DestroyObjectHighLevel(&go);
    }
    // The bindings are shared by all cases, so they are released only after the loop, through the
    // allocator that made them.
    VorlaEngine::Animation::DestroyAnimationSetBindings(setBindings, allocator);
}
} // namespace
