// Root motion: the first pass evaluates only the root's values and the
// motion the clips carry, turns it into world-space deltas and velocities and
// advances the avatar's root; back on the main thread a script, a behaviour,
// a physics body or the animator itself applies it. Target matching bends
// the step's delta towards a requested pose.
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AnimatorPassScopes.h"
#include "Runtime/Animation/AnimatorPlayableGraphEvaluation.h"
#include "Runtime/Animation/AnimatorRootMotion.h"
#include "Runtime/Animation/Director/AnimatorControllerPlayable.h"
#include "Runtime/Animation/RootMotionData.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Math/Simd/fast.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/AnimationNodeState.h"
#include "Runtime/jorvel/AnimationSet.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/human/Human.h"
#include "Runtime/jorvel/human/HumanPose.h"

#include <algorithm>
#include <cmath>

using namespace jorvel;
using math::float4;
using VorlaEngine::Animation::AnimatorGenericBindingConstant;

namespace
{
constexpr uint32_t kBehaviourMove = 8;
// The change bits the physics side listens to, raised by root writes in the
// physics update mode.
constexpr uint64_t kPhysicsChangeMask = 64;

Vector3f ToVector3(const float4& v)
{
    return Vector3f(v.x, v.y, v.z);
}

// The w of 0 marks a direction or offset rather than a rotation, so per-axis arithmetic on the
// result adds nothing to the fourth lane.
float4 ToFloat4(const Vector3f& v)
{
    return float4(v.x, v.y, v.z, 0.0f);
}

Quaternionf ToQuaternion(const float4& q)
{
    return Quaternionf(q.x, q.y, q.z, q.w);
}

// Degenerate rotations become the identity.
float4 NormalizeOrIdentity(const float4& q)
{
    // The test is on the squared length, so it rejects lengths below about 1e-15 before the
    // division. A NaN also fails the comparison and yields the identity.
    return math::dot(q, q) > 1e-30f ? math::normalizeSqrt(q) : math::quatIdentity();
}

// The avatar root's world position and rotation straight into the transform,
// in its parent's space; only what changed is written.
void PutAvatarXIntoTransform(const math::trsX& avatarX, Transform& transform)
{
    // avatarX is in world space. Its scale is not written here; position and rotation are the
    // whole result.
    Vector3f position = ToVector3(avatarX.t);
    Quaternionf rotation = ToQuaternion(NormalizeOrIdentity(avatarX.q));
    // Without a parent the local and world spaces coincide, so the world values are used
    // unchanged.
    if (Transform* parent = transform.GetParent())
        InverseTransformPositionAndRotation(parent->GetTransformAccess(), position, rotation);
    // The comparison comes after the conversion to parent space, because the transform stores
    // local values. Comparing earlier would report a change for a still child of a moved parent.
    const bool positionChanged = !(transform.GetLocalPosition() == position);
    const bool rotationChanged = !(transform.GetLocalRotation() == rotation);
    if (positionChanged)
        transform.SetLocalPositionWithoutNotification(position);
    if (rotationChanged)
        transform.SetLocalRotationWithoutNotification(rotation);
    // Neither setter notifies, so one queue call covers both writes, and an unchanged root queues
    // nothing.
    if (positionChanged || rotationChanged)
        transform.QueueChanges();
}

// Motion of a humanoid is kept in units of its body scale; multiplying by this factor brings it to
// avatar units. Anything that is not humanoid, or has no human data, gets 1 and is left as it is.
float HumanScale(const animation::AvatarConstant* constant)
{
    if (constant == nullptr || !constant->IsHuman())
        return 1.0f;
    const human::Human* human = constant->m_Human.Get();
    return human != nullptr ? human->m_Scale : 1.0f;
}
} // namespace

namespace VorlaEngine
{
namespace Animation
{
// Each slot is checked on its own against the count of its value array, so a negative or
// out-of-range index skips that property and leaves the others to be written. Scale stands outside
// the skip flag, which lets root motion own position and rotation while an animated scale still
// gets through.
void SetGenericRootTransformPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values, Transform& transform,
                                           bool skipPositionAndRotation, bool withPhysicsBits)
{
    const uint64_t changeMask = withPhysicsBits ? kPhysicsChangeMask : 0;
    if (!skipPositionAndRotation)
    {
        if (bindings.rootPositionIndex >= 0 && static_cast<uint32_t>(bindings.rootPositionIndex) < values.m_PositionCount)
            transform.SetLocalPositionWithoutNotification(ToVector3(values.m_PositionValues[bindings.rootPositionIndex]), changeMask);
        if (bindings.rootRotationIndex >= 0 && static_cast<uint32_t>(bindings.rootRotationIndex) < values.m_QuaternionCount)
            transform.SetLocalRotationWithoutNotification(ToQuaternion(values.m_QuaternionValues[bindings.rootRotationIndex]), changeMask);
    }
    if (bindings.rootScaleIndex >= 0 && static_cast<uint32_t>(bindings.rootScaleIndex) < values.m_ScaleCount)
        transform.SetLocalScaleWithoutNotification(ToVector3(values.m_ScaleValues[bindings.rootScaleIndex]), changeMask);
    transform.QueueChanges();
}
} // namespace Animation
} // namespace VorlaEngine

// The order matters: evaluate the playables, settle velocities, compute the avatar's step, bend it
// by target matching, read the deltas against the old root, then advance the root and place target
// and pivot against the new one. Results go to members that ApplyOnAnimatorMove reads later.
void Animator::ProcessRootMotionStep(AnimatorJob& job)
{
    // Resetting before the early returns means a step that cannot be evaluated reports no motion
    // instead of repeating the previous one.
    m_DeltaPosition = Vector3f(0.0f, 0.0f, 0.0f);
    m_DeltaRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    m_Velocity = Vector3f(0.0f, 0.0f, 0.0f);
    m_AngularVelocity = Vector3f(0.0f, 0.0f, 0.0f);

    AvatarDataSet& set = m_AvatarDataSet;
    animation::AvatarOutput* avatarOutput = set.m_AvatarOutput;
    if (m_BindingsDataSet.m_GenericBindingConstant == nullptr || avatarOutput == nullptr || m_EvaluationConstant.m_ValuesConstant == nullptr ||
        avatarOutput->m_DynamicValuesOutput == nullptr || avatarOutput->m_DynamicValuesMask == nullptr)
        return;

    JorvelAllocator allocator(kMemTempAlloc);
    AnimationPlayableEvaluationInput input;
    // The mask lives in temporary memory and is released right after the graph walk. A return
    // added between the two must destroy it as well.
    ValueArrayMask* mask = CreateValueArrayMask(*m_EvaluationConstant.m_ValuesConstant, allocator);
    if (mask == nullptr)
        return;
    // Only the root's values and the root-motion value.
    SetValueMask<false>(*mask, false);
    SetTransformValueMask(m_EvaluationConstant.m_RootPositionIndex, m_EvaluationConstant.m_RootRotationIndex, m_EvaluationConstant.m_RootScaleIndex,
                          *mask, true);
    const int32_t rootMotionValue = m_EvaluationConstant.m_GravityWeightIndex;
    if (rootMotionValue >= 0 && static_cast<uint32_t>(rootMotionValue) < mask->m_FloatCount)
    {
        mask->m_FloatValues[rootMotionValue] = 1;
        input.m_PassesExtraValues = true;
    }
    human::HumanPoseMask bodyMask = human::FullBodyMask();
    input.m_Mask = mask;
    input.m_AvatarInput = set.m_AvatarInput;
    input.m_HumanMask = &bodyMask;

    animation::AnimationNodeState state = AvatarOutputNodeState(m_EvaluationConstant, *avatarOutput);
    if (state.m_MotionOutput != nullptr)
        animation::MotionOutputClear(*state.m_MotionOutput);
    // The output mask starts empty so that, after the walk, it describes this pass and not
    // leftovers of an earlier one.
    SetValueMask<false>(*state.m_Mask, false);

    AnimationPlayableEvaluationOutput output{&state, false};
    ProcessPlayableGraph(job, m_EvaluationConstant, input, output, kAnimatorRootMotionCallbacks, &AnimationPlayable::ProcessRootMotion);
    DestroyValueArrayMask(mask, allocator);

    // A generic avatar without root motion stops here with zero deltas. Its root values have still
    // been evaluated and can be applied later as plain local values.
    if (!m_EvaluationConstant.m_GenericRootMotion && !m_EvaluationConstant.m_IsHuman)
        return;
    animation::MotionOutput* motion = avatarOutput->m_MotionOutput;
    if (motion == nullptr || set.m_AvatarInput == nullptr || set.m_AvatarMemory == nullptr || set.m_AvatarWorkspace == nullptr ||
        set.m_AvatarConstant == nullptr)
        return;

    const float delta = set.m_AvatarInput->m_DeltaTime;
    motion->m_DeltaTime = delta;
    // Without linear velocity blending the blended figures are amounts per step and become rates
    // here: 0.1 units in a 0.02 s step gives 5 units per second. A zero step has no rate, so both
    // velocities become zero instead of dividing by zero.
    if (!m_LinearVelocityBlending)
    {
        if (delta != 0.0f)
        {
            // The fourth lane divides by 1, which leaves w untouched.
            const float4 divisor(delta, delta, delta, 1.0f);
            motion->m_Velocity = motion->m_Velocity / divisor;
            motion->m_AngularVelocity = motion->m_AngularVelocity / divisor;
        }
        else
        {
            motion->m_Velocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
            motion->m_AngularVelocity = float4(0.0f, 0.0f, 0.0f, 0.0f);
        }
    }

    animation::EvaluateAvatarDX(set.m_AvatarConstant, set.m_AvatarInput, set.m_AvatarMemory, set.m_AvatarWorkspace, avatarOutput);

    const float h = HumanScale(set.m_AvatarConstant);
    // The target offset is put into avatar units once, here, since TargetMatch compares it with
    // scaled positions. The target position below therefore applies no further human scale, while
    // the pivot does.
    motion->m_TargetX.t = motion->m_TargetX.t * float4(h, h, h, 1.0f);

    // Matching rewrites the delta stored in the motion output, so it has to run before that delta
    // is read below. The interrupt flag is cleared afterwards because it counts for a single step.
    TargetMatch(job);
    m_MatchInterrupted = false;

    // This is a reference into the avatar memory, which EvaluateAvatarX advances. The deltas and
    // velocities must be computed before that call, while it still holds the root at the start of
    // the step.
    const math::trsX& avatarX = set.m_AvatarMemory->m_AvatarX;
    const math::trsX deltaX = animation::MotionOutputGetDeltaTransform(*motion);
    // The delta is in the root's own frame: avatar scale, then human scale, then the root's
    // rotation take it to world space. With scale 1, human scale 0.9 and no rotation, a delta of 1
    // moves the root 0.9.
    m_DeltaPosition = ToVector3(math::quatMulVec(avatarX.q, math::xyz0(deltaX.t * avatarX.s) * h));
    m_DeltaRotation = ToQuaternion(NormalizeOrIdentity(deltaX.q));
    m_Velocity = ToVector3(math::quatMulVec(avatarX.q, math::xyz0(motion->m_Velocity * avatarX.s) * h));
    // Angular velocity is only rotated; sizes do not affect it.
    m_AngularVelocity = ToVector3(math::quatMulVec(avatarX.q, math::xyz0(motion->m_AngularVelocity)));

    animation::EvaluateAvatarX(set.m_AvatarConstant, set.m_AvatarInput, avatarOutput, set.m_AvatarMemory, set.m_AvatarWorkspace);

    // Same storage as avatarX, now holding the root after the step, so target and pivot belong to
    // the pose the character is about to take.
    const math::trsX& advanced = set.m_AvatarMemory->m_AvatarX;
    const float4 targetLocal = math::xyz0(motion->m_TargetX.t * advanced.s);
    m_TargetPosition = ToVector3(advanced.t + math::quatMulVec(advanced.q, targetLocal));
    m_TargetRotation = ToQuaternion(NormalizeOrIdentity(math::quatMul(advanced.q, motion->m_TargetX.q)));
    const float4 pivotLocal = math::xyz0(set.m_AvatarMemory->m_Pivot * advanced.s) * h;
    m_PivotPosition = ToVector3(advanced.t + math::quatMulVec(advanced.q, pivotLocal));
}

// There are three routes: playback writes the stored root, a motion-X avatar writes its pose
// directly, and otherwise scripts and behaviours come first, with the built-in motion as fallback.
// Bound root values that root motion does not own are written last.
void Animator::ApplyOnAnimatorMove(AnimatorJob&)
{
    // ApplyBuiltinRootMotion does nothing unless this bit is set, so it must be held while the
    // handlers run as well as during the fallback call.
    AnimatorScopedBusyBit busy(m_BusyBits, kOnAnimatorMoveBusy);
    Transform& transform = *GetGameObject().QueryComponent<Transform>();
    const bool playback = m_RecorderMode == 1 || (m_RecorderMode == 2 && m_Speed < 0.0f);

    if (playback)
    {
        // Playback puts the absolute root into the transform instead of adding deltas, so jumping
        // between frames accumulates no drift. No move message is sent on this route.
        if (m_ApplyRootMotion && m_AvatarDataSet.m_AvatarMemory != nullptr)
            PutAvatarXIntoTransform(m_AvatarDataSet.m_AvatarMemory->m_AvatarX, transform);
    }
    else
    {
        // Merely having a handler counts as having moved the object, whether or not it changes
        // anything. Behaviours are still fired after it.
        bool scriptMoved = false;
        GameObject& gameObject = GetGameObject();
        if (gameObject.WillHandleMessage(kAnimatorMove))
        {
            MessageData data;
            gameObject.SendMessageAny(kAnimatorMove, data);
            scriptMoved = true;
        }
        bool behaviourMoved = false;
        {
            AnimatorScopedExecutionRestriction restriction;
            behaviourMoved = FireBehaviours(kBehaviourMove);
        }
        // The handlers above run arbitrary code that can leave the animator uninitialized, so this
        // is checked again and the data set pointers are fetched only afterwards.
        if (!IsInitialized())
            return;

        const animation::AvatarOutput* avatarOutput = m_AvatarDataSet.m_AvatarOutput;
        const VorlaEngine::Animation::AnimationSetBindings* setBindings = m_BindingsDataSet.m_SetBindings;
        const bool genericRootMotion = setBindings != nullptr && setBindings->animationSet != nullptr && setBindings->animationSet->m_RootMotionFlag != 0;
        // Here the motion transform is the local pose itself, not a delta, and it is written
        // regardless of m_ApplyRootMotion. The return keeps the root's bound position and rotation
        // from overwriting it; only a bound scale is added.
        if (m_EvaluationConstant.m_ApplyMotionX && avatarOutput != nullptr && avatarOutput->m_MotionOutput != nullptr && (genericRootMotion || IsHuman()))
        {
            const math::trsX& motionX = avatarOutput->m_MotionOutput->m_MotionX;
            transform.SetLocalPosition(ToVector3(motionX.t));
            transform.SetLocalRotation(ToQuaternion(NormalizeOrIdentity(motionX.q)));
            if (avatarOutput->m_DynamicValuesOutput != nullptr)
                VorlaEngine::Animation::SetGenericRootTransformPropertyValues(*m_BindingsDataSet.m_GenericBindingConstant, *avatarOutput->m_DynamicValuesOutput,
                                                                              transform, true, m_UpdateMode == kUpdateAnimatePhysics);
            return;
        }
        if (!scriptMoved && !behaviourMoved && m_ApplyRootMotion)
            ApplyBuiltinRootMotion();
    }

    if (!IsInitialized())
        return;
    const AnimatorGenericBindingConstant& bindings = *m_BindingsDataSet.m_GenericBindingConstant;
    const animation::AvatarOutput* avatarOutput = m_AvatarDataSet.m_AvatarOutput;
    if (avatarOutput == nullptr || avatarOutput->m_DynamicValuesOutput == nullptr)
        return;
    const bool withPhysicsBits = m_UpdateMode == kUpdateAnimatePhysics;
    // With root motion on, position and rotation were settled above, so only scale is taken from
    // the curves. With it off, the root's curves act like those of any other transform and all
    // bound properties are written.
    if (m_ApplyRootMotion)
    {
        if (bindings.rootScaleIndex != -1)
            VorlaEngine::Animation::SetGenericRootTransformPropertyValues(bindings, *avatarOutput->m_DynamicValuesOutput, transform, true, withPhysicsBits);
    }
    else if (bindings.rootPositionIndex != -1 || bindings.rootRotationIndex != -1 || bindings.rootScaleIndex != -1)
        VorlaEngine::Animation::SetGenericRootTransformPropertyValues(bindings, *avatarOutput->m_DynamicValuesOutput, transform, false, withPhysicsBits);
}

// Offers the step to other components through a message and moves the transform itself only if
// none of them took it. Calls from outside the move callback, during playback or before
// initialization are ignored.
void Animator::ApplyBuiltinRootMotion()
{
    const bool playback = m_RecorderMode == 1 || (m_RecorderMode == 2 && m_Speed < 0.0f);
    if (playback || (m_BusyBits & kOnAnimatorMoveBusy) == 0 || !IsInitialized() || m_AvatarDataSet.m_AvatarMemory == nullptr)
        return;

    const math::trsX& avatarX = m_AvatarDataSet.m_AvatarMemory->m_AvatarX;
    const animation::AvatarOutput* avatarOutput = m_AvatarDataSet.m_AvatarOutput;
    RootMotionData motion;
    motion.deltaPosition = m_DeltaPosition;
    // The root has already been advanced, so this is the rotation at the end of the step, in world
    // space, while deltaPosition is the movement that led there.
    motion.targetRotation = ToQuaternion(NormalizeOrIdentity(avatarX.q));
    motion.gravityWeight = avatarOutput != nullptr && avatarOutput->m_MotionOutput != nullptr ? avatarOutput->m_MotionOutput->m_GravityWeight : 0.0f;
    motion.didApply = false;

    MessageData data;
    data.type = TypeOf<RootMotionData>();
    // The message carries the address of a local variable: a receiver sets didApply through it and
    // must not keep the pointer after the call returns.
    data.data = reinterpret_cast<intptr_t>(&motion);
    GetGameObject().SendMessageAny(kAnimatorMoveBuiltin, data);

    const Vector3f zero(0.0f, 0.0f, 0.0f);
    // With both velocities zero nothing is written, so an idle animation does not pull back an
    // object that something else has moved. The avatar memory is tested again because the message
    // handlers have run in between.
    if (!motion.didApply && (!(m_Velocity == zero) || !(m_AngularVelocity == zero)) && m_AvatarDataSet.m_AvatarMemory != nullptr)
        PutAvatarXIntoTransform(m_AvatarDataSet.m_AvatarMemory->m_AvatarX, *GetGameObject().QueryComponent<Transform>());
}

// ---------------------------------------------------------------------------
// Target matching

bool Animator::ShouldInterruptMatchTarget() const
{
    // A negative start time is the mark for no pending match, so there is nothing to interrupt.
    if (m_MatchStartTime < 0.0f)
        return false;
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->IsInTransitionInternal(0))
        return true;
    return !IsInMatchTargetState();
}

// Every failure, such as a missing controller or an unreadable state, answers false, which
// ShouldInterruptMatchTarget treats as having left the state.
bool Animator::IsInMatchTargetState() const
{
    if (!IsInitialized() || m_Controller.IsNull() || m_ControllerPlayable == nullptr || !m_ControllerPlayable->ValidateLayerIndex(0))
        return false;
    AnimatorStateInfo info;
    if (!m_ControllerPlayable->GetAnimatorStateInfo(0, kCurrentState, info))
        return false;
    const uint32_t hash = static_cast<uint32_t>(m_MatchStateID);
    // The stored id may be the hash of the state's name, its path or its full path, so a match on
    // one of them is enough.
    return hash == info.m_Name || hash == info.m_Path || hash == info.m_FullPath;
}

// Predicts where the uncorrected step would leave the root, measures what the chosen target still
// lacks there, and adds a share of it to the delta. The share grows to 1 at the target time, when
// the match is closed.
void Animator::TargetMatch(AnimatorJob&)
{
    if (ShouldInterruptMatchTarget())
        m_MatchInterrupted = true;

    AvatarDataSet& set = m_AvatarDataSet;
    animation::AvatarOutput* avatarOutput = set.m_AvatarOutput;
    if (!IsInitialized() || m_MatchStartTime < 0.0f || avatarOutput == nullptr || avatarOutput->m_MotionOutput == nullptr ||
        set.m_AvatarMemory == nullptr || set.m_AvatarInput == nullptr)
        return;
    animation::MotionOutput& motion = *avatarOutput->m_MotionOutput;

    const math::trsX& avatarX = set.m_AvatarMemory->m_AvatarX;
    const float h = HumanScale(set.m_AvatarConstant);
    const math::trsX dX = animation::MotionOutputGetDeltaTransform(motion);
    const float4 d = dX.t * float4(h, h, h, 1.0f);

    float n = 0.0f, length = 1.0f;
    if (m_ControllerPlayable != nullptr && m_ControllerPlayable->GetLayerCount() > 0)
    {
        AnimatorStateInfo info;
        if (m_ControllerPlayable->GetAnimatorStateInfo(0, kCurrentState, info))
        {
            n = info.m_NormalizedTime;
            length = info.m_Length;
        }
    }
    // Before the start time the delta stays as animated and the match remains pending.
    if (n < m_MatchStartTime)
        return;

    // The root as this step would leave it without correction, built with the same scale and
    // rotation order as the world delta in ProcessRootMotionStep.
    const float4 P = avatarX.t + math::quatMulVec(avatarX.q, math::xyz0(avatarX.s * d));
    const float4 Q = math::quatMul(avatarX.q, dX.q);
    const float4 S = avatarX.s * dX.s;

    const int32_t target = set.m_AvatarInput->m_TargetIndex;
    float4 v = motion.m_TargetX.t;
    float4 w = motion.m_TargetX.q;
    float g;
    const human::HumanPose* pose = avatarOutput->m_HumanPoseOutput;
    // An interrupted match takes the target from the current pose where one is available, and uses
    // the full share so that it ends within this step.
    if (m_MatchInterrupted)
    {
        if (target == 0)
        {
            v = float4(0.0f, 0.0f, 0.0f, 0.0f);
            w = math::quatIdentity();
        }
        else if (target == 1 && pose != nullptr)
        {
            v = pose->m_RootX.t;
            w = pose->m_RootX.q;
        }
        else if (target >= 2 && target <= 5 && pose != nullptr)
        {
            // Targets 2 to 5 map to goals 0 to 3.
            v = pose->m_Goals[target - 2].m_X.t;
            w = pose->m_Goals[target - 2].m_X.q;
        }
        g = 1.0f;
    }
    else
    {
        // The step is converted to normalized time, the unit of n and the target time. With delta
        // 0.02 and length 2 it is 0.01; at n 0.50 and target time 0.60 the remainder is 0.11, so g
        // is 1/11. The following steps use 1/10, 1/9 and so on up to 1, which spreads a constant
        // error evenly.
        const float step = length != 0.0f ? set.m_AvatarInput->m_DeltaTime / length : 0.0f;
        const float remaining = std::max(set.m_AvatarInput->m_TargetTime - (n - step), 0.0f);
        g = remaining == 0.0f ? 1.0f : std::min(std::max(step / remaining, 0.0f), 1.0f);
    }
    // The goal's orientation offset must be included before the rotation error is measured, since
    // the match rotation is compared with the offset goal.
    if (target >= 2 && target <= 5)
        w = NormalizeOrIdentity(math::quatMul(w, human::HumanGetGoalOrientationOffset(target - 2)));

    // Position: the offset still missing, in the predicted root's frame.
    const float4 offset = math::quatMulVec(math::quatConj(Q), math::xyz0(ToFloat4(m_MatchPosition) - P));
    // An axis with almost no scale cannot be corrected by moving along it, so it contributes 0
    // instead of a huge quotient.
    auto perAxis = [&](int k) { return std::fabs(S[k]) < 1e-9f ? 0.0f : offset[k] / S[k]; };
    const float4 e = math::xyz0(float4(perAxis(0), perAxis(1), perAxis(2), 0.0f) - v);
    // Dividing by h cancels the human scale applied when the delta is turned into world space.
    // With h 2, g 0.5, weight 1 and an error of 1, c is 0.25 and the root moves 0.5.
    const float4 c = math::xyz0(e * ToFloat4(m_MatchPositionWeights) * (g / h));
    math::trsX corrected = dX;
    corrected.t = dX.t + math::quatMulVec(dX.q, math::xyz0(dX.s * c));

    // Rotation: towards the match rotation by the weighted share.
    const float4 matchRotation(m_MatchRotation.x, m_MatchRotation.y, m_MatchRotation.z, m_MatchRotation.w);
    // Solves Q * m * w = matchRotation for m, the turn the root still needs for the target to
    // reach the requested rotation.
    float4 m = math::quatMul(math::quatMul(math::quatConj(Q), matchRotation), math::quatConj(w));
    // A quaternion and its negative are the same rotation; choosing the one with positive w makes
    // the blend from identity take the shorter way.
    if (m.w < 0.0f)
        m = -m;
    const float4 identity = math::quatIdentity();
    // A normalized linear blend, exact at shares 0 and 1 and close between them: a quarter share
    // of a 90 degree error gives about 21.6 degrees.
    const float4 correction = NormalizeOrIdentity(identity + (m - identity) * (g * m_MatchRotationWeight));
    corrected.q = math::quatMul(dX.q, correction);

    animation::MotionOutputSetDeltaTransform(motion, corrected);
    // The full share has been applied, so the match is closed. Left pending, it would keep
    // correcting the root on later steps.
    if (g >= 1.0f)
    {
        m_MatchStartTime = -1.0f;
        m_MatchStateID = -1;
    }
}
