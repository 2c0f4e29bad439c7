/*
 * Copies evaluated animation values and skeleton poses into the objects that bindings point to.
 * The three property writers for floats, integers and object references hand a small setter to
 * SetCurves, which walks the curves and groups the change calls per object. The transform writers
 * bypass it and set local position, rotation or scale directly with a change mask. Value slots are
 * found by position alone, so the order of the binding arrays has to match the order in which the
 * value array was laid out.
 */
#include "Runtime/Animation/AnimationPropertyWriters.h"

#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/AvatarBindingConstant.h"
#include "Runtime/Animation/BoundCurve.h"
#include "Runtime/Math/Simd/quaternion.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/ControllerBindingConstant.h"

#include <cmath>

namespace VorlaEngine
{
namespace Animation
{
namespace
{
using math::float4;

Vector3f ToVector3(const float4& v) { return Vector3f(v.x, v.y, v.z); }
Quaternionf ToQuaternion(const float4& q) { return Quaternionf(q.x, q.y, q.z, q.w); }

// Every curve of one kind set from its value; an object that took a new value
// is told once, when the writes move on to another object and after the last.
template<class Set>
void SetCurves(const BoundCurve* curves, uint32_t count, Set set)
{
    // Holds the object whose call is still owed. Curves of one object share a call only while they
    // lie next to each other: for A, A, B the call for A comes when B's first write is accepted,
    // and B's after the loop. A curve whose set returns false neither triggers nor changes it.
    Object* changed = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const BoundCurve& curve = curves[i];
        if (curve.bindKind == kUnbound || !set(curve, i))
            continue;
        if (changed != nullptr && changed != curve.boundObject)
            BoundCurveValueAwakeGeneric(*changed);
        changed = curve.boundObject;
    }
    if (changed != nullptr)
        BoundCurveValueAwakeGeneric(*changed);
}

// The rotation as a scale of mixed signs mirrors it (the transform's rule).
float4 MirrorByScale(const float4& q, const float4& s)
{
    // Only the pairing of signs matters: scale (-1, 1, 1) keeps x and negates y and z, while (-1,
    // -1, -1) leaves the rotation as it is. signbit also counts -0.0 as negative.
    const bool nx = std::signbit(s.x), ny = std::signbit(s.y), nz = std::signbit(s.z);
    return float4(ny != nz ? -q.x : q.x, nx != nz ? -q.y : q.y, nx != ny ? -q.z : q.z, q.w);
}

// A collapsed axis yields 0 instead of an infinity or NaN that would end up in a transform.
float DivideOrZero(float a, float s) { return std::fabs(s) < 1e-9f ? 0.0f : a / s; }
} // namespace

void SetGenericFloatPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values)
{
    const float* floats = values.m_FloatValues.Get();
    // The shorter side decides, so surplus curves keep the value they had.
    const uint32_t count = std::min(bindings.genericBindingsCount, values.m_FloatCount);
    SetCurves(bindings.genericBindings, count, [&](const BoundCurve& curve, uint32_t i) { return SetBoundCurveFloatValue(curve, floats[i]); });
}

void SetGenericIntPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values)
{
    const int32_t* ints = values.m_IntValues.Get();
    const uint32_t count = std::min(bindings.genericIntBindingsCount, values.m_IntCount);
    // The setter takes floats, so integers beyond 2^24 in magnitude may be rounded on the way.
    SetCurves(bindings.genericIntBindings, count,
              [&](const BoundCurve& curve, uint32_t i) { return SetBoundCurveFloatValue(curve, static_cast<float>(ints[i])); });
}

void SetGenericPPtrPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values)
{
    const int32_t* ints = values.m_IntValues.Get();
    const uint32_t first = bindings.genericIntBindingsCount;
    // The comparison comes first because the subtraction is unsigned and would wrap. With 3
    // integer curves and 5 slots, 2 remain, and reference curve 1 reads slot 4; with only 2 slots
    // nothing is written.
    const uint32_t count = values.m_IntCount > first ? std::min(bindings.genericPPtrBindingsCount, values.m_IntCount - first) : 0u;
    SetCurves(bindings.genericPPtrBindings, count,
              [&](const BoundCurve& curve, uint32_t i) { return SetBoundCurveInstanceIDValue(curve, ints[first + i]); });
}

void SetGenericTransformPropertyValues(const AnimatorGenericBindingConstant& bindings, const jorvel::ValueArray& values,
                                       const Transform* excluded, uint64_t changeMask)
{
    uint32_t position = 0, rotation = 0, scale = 0;
    for (uint32_t i = 0; i < bindings.transformBindingsCount; ++i)
    {
        const BoundCurve& curve = bindings.transformBindings[i];
        uint32_t* slot;
        uint32_t available;
        switch (curve.bindKind)
        {
            case 1: slot = &position; available = values.m_PositionCount; break;
            case 2:
            case 4: slot = &rotation; available = values.m_QuaternionCount; break;
            case 3: slot = &scale; available = values.m_ScaleCount; break;
            default: continue;
        }
        // The slot is used up before the tests below can skip the curve. If the first of two
        // position curves belongs to the excluded transform, the second must still read position
        // 1, not 0.
        const uint32_t index = (*slot)++;
        Transform* transform = static_cast<Transform*>(curve.boundObject);
        if (transform == nullptr || transform == excluded || index >= available)
            continue;
        switch (curve.bindKind)
        {
            case 1: transform->SetLocalPositionWithoutNotification(ToVector3(values.m_PositionValues[index]), changeMask); break;
            case 3: transform->SetLocalScaleWithoutNotification(ToVector3(values.m_ScaleValues[index]), changeMask); break;
            default: transform->SetLocalRotationWithoutNotification(ToQuaternion(values.m_QuaternionValues[index]), changeMask); break;
        }
    }
}

void SetHumanTransformPropertyValues(const AvatarBindingConstant& binding, const jorvel::skeleton::SkeletonPose& pose, int32_t firstNode,
                                     uint64_t changeMask)
{
    const uint32_t count = std::min(binding.skeletonBindingsCount, pose.m_Count);
    // A negative firstNode starts at node 0; cast unclamped, it would become a huge index and no
    // node would be written.
    for (uint32_t i = static_cast<uint32_t>(std::max(firstNode, 0)); i < count; ++i)
    {
        Transform* transform = binding.skeletonBindings[i];
        if (transform == nullptr)
            continue;
        // The pose's scale is not applied here, only translation and rotation.
        transform->SetLocalPositionWithoutNotification(ToVector3(pose.m_X[i].t), changeMask);
        transform->SetLocalRotationWithoutNotification(ToQuaternion(pose.m_X[i].q), changeMask);
    }
}

void SetExposedSkeletonTransforms(const jorvel::animation::AvatarConstant& avatar, const AnimatorGenericBindingConstant& bindings,
                                  const jorvel::skeleton::SkeletonPose& localPose, const jorvel::skeleton::SkeletonPoseAffine& globalPose,
                                  const AvatarBindingConstant& binding, uint64_t changeMask)
{
    // Node 0 is read as the root just below, so an empty pose has nothing to be relative to.
    if (localPose.m_Count == 0)
        return;
    const jorvel::skeleton::Skeleton* skeleton = avatar.m_AvatarSkeleton.Get();
    const math::trsX& root = localPose.m_X[0];
    // The conjugate equals the inverse only for a unit quaternion, so the root rotation has to be
    // normalized.
    const float4 inverseRoot = math::quatConj(root.q);
    for (uint32_t i = 0; i < binding.exposedTransformCount; ++i)
    {
        const ExposedTransform& exposed = binding.exposedTransforms[i];
        const int32_t node = exposed.updateSkeletonIndex;
        // Both counts are checked because the position comes from the global pose and the rotation
        // is built from the local one.
        if (exposed.transform == nullptr || node < 0 || static_cast<uint32_t>(node) >= globalPose.m_Count ||
            static_cast<uint32_t>(node) >= localPose.m_Count)
            continue;
        const math::affineX& global = globalPose.m_X[node];

        // Undoes the root transform in reverse order: translation, then rotation, then scale. With
        // an unrotated root at x = 1 with scale 2, a node at global x = 5 gets local x = (5 - 1) /
        // 2 = 2.
        const float4 p = math::quatMulVec(inverseRoot, global.t - root.t);
        const Vector3f position(DivideOrZero(p.x, root.s.x), DivideOrZero(p.y, root.s.y), DivideOrZero(p.z, root.s.z));
        // The rotation is composed from the local pose, since the columns of the global affine
        // have scale mixed in.
        const float4 rotation = MirrorByScale(math::quatMul(inverseRoot, jorvel::skeleton::SkeletonGetGlobalRotation(skeleton, &localPose, node)),
                                              root.s);
        exposed.transform->SetLocalPositionWithoutNotification(position, changeMask);
        exposed.transform->SetLocalRotationWithoutNotification(ToQuaternion(rotation), changeMask);

        // Flags are indexed like the exposed transforms; without the array no scale is written at
        // all.
        if (bindings.exposedScaleFlags == nullptr || !bindings.exposedScaleFlags[i])
            continue;
        // Take the root transform and the local rotation off the node's
        // rotation-scale columns: what stays on the diagonal is the scale.
        const float4 inverseRotation = math::quatConj(rotation);
        float diagonal[3];
        for (int k = 0; k < 3; ++k)
        {
            float4 column = math::quatMulVec(inverseRoot, global.rs[k]);
            column = float4(DivideOrZero(column.x, root.s.x), DivideOrZero(column.y, root.s.y), DivideOrZero(column.z, root.s.z), 0.0f);
            // Only component k of column k is kept, so shear is dropped. With root and rotation at
            // identity, columns (2,0,0), (0,3,0), (0,0,1) give scale (2, 3, 1).
            diagonal[k] = math::quatMulVec(inverseRotation, column)[k];
        }
        exposed.transform->SetLocalScaleWithoutNotification(Vector3f(diagonal[0], diagonal[1], diagonal[2]), changeMask);
    }
}

void GlobalXToTRS(TransformAccessReadOnly access, math::trsX& x)
{
    Vector3f position;
    Quaternionf rotation;
    CalculateGlobalPositionAndRotation(access, position, rotation);
    const Vector3f scale = CalculateGlobalScaleLossy(access);
    // Lane w is 0 in the translation but 1 in the scale, so dividing one by the other lane by lane
    // stays finite there.
    x.t = float4(position.x, position.y, position.z, 0.0f);
    x.q = float4(rotation.x, rotation.y, rotation.z, rotation.w);
    x.s = float4(scale.x, scale.y, scale.z, 1.0f);
}
} // namespace Animation
} // namespace VorlaEngine
