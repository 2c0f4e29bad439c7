/*
 * Turns a node's local rotation into three values and back through its axes record, and fits a
 * top, middle and end node to a goal. SkeletonSetDoF and SkeletonGetDoF mirror each other step by
 * step, so a change to one needs its inverse in the other. The limb functions measure on the
 * global pose and leave their result in the local one. Globals below a changed node are left
 * stale, so recompute them before a step that reads them, such as Skeleton2BoneAdjustHint after
 * Skeleton2BoneIK.
 */
#include "Runtime/jorvel/skeleton/SkeletonDoF.h"

#include "Runtime/Math/Simd/RotationOrderLUT.h"

namespace jorvel
{
namespace skeleton
{
using math::float4;

namespace
{
float Unproject(float value, float minimum, float maximum)
{
    if (value < 0.0f)
        return minimum < 0.0f ? -(minimum * value) : minimum > 0.0f ? value : 0.0f;
    return maximum > 0.0f ? value * maximum : maximum < 0.0f ? value : 0.0f;
}

// Inverse of Unproject: with limits -0.5 and 2, angle -0.2 gives -0.4 and angle 1 gives 0.5. A
// zero limit yields 0 and so avoids the division.
float Project(float angle, float minimum, float maximum)
{
    if (angle < 0.0f)
        return minimum < 0.0f ? -(angle / minimum) : minimum > 0.0f ? angle : 0.0f;
    return maximum > 0.0f ? angle / maximum : maximum < 0.0f ? angle : 0.0f;
}

// tan of half the angle wrapped to [-pi, pi], kept short of the pole.
float HalfTan(float angle)
{
    const float twoPi = 2.0f * math::kPi;
    float a = std::fabs(angle) + math::kPi;
    a = a - twoPi * std::trunc(a / twoPi) - math::kPi;
    if (angle < 0.0f)
        a = -a;
    // Half of a wrapped angle can reach pi/2, where the tangent has its pole; the bound keeps the
    // result finite.
    float half = std::fmin(std::fmax(0.5f * a, -1.5707954f), 1.5707954f);
    return std::tan(half);
}

float4 DivideByW(const float4& q)
{
    // A half turn has w near 0. The substitute keeps the quotient finite and, being positive,
    // leaves the signs of x, y and z as they are.
    float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    return float4(q.x / w, q.y / w, q.z / w, 0.0f);
}

// A vector perpendicular to the non-zero v: its cross product with the unit
// axis along v's smallest component.
float4 AnyPerpendicular(const float4& v)
{
    float4 a = math::abs(v);
    float4 unit = a.x <= a.y && a.x <= a.z ? float4(1.0f, 0.0f, 0.0f, 0.0f) : a.y <= a.z ? float4(0.0f, 1.0f, 0.0f, 0.0f) : float4(0.0f, 0.0f, 1.0f, 0.0f);
    return math::cross(v, unit);
}

// Null stands for a node without limits, and each caller has its own path for that.
const Axes* NodeAxes(const Skeleton* skeleton, int32_t node)
{
    int32_t axes = skeleton->m_Node[node].m_AxesId;
    return axes == -1 ? nullptr : &skeleton->m_AxesArray[axes];
}
} // namespace

void SkeletonSetDoF(const Skeleton* skeleton, SkeletonPose* local, const float4& values, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    math::trsX& x = local->m_X[node];
    if (axes == nullptr)
    {
        // Without axes the values are taken directly as x, y and z over w, which is what
        // SkeletonGetDoF returns for such a node.
        x.q = math::normalize(float4(values.x, values.y, values.z, 1.0f));
        return;
    }
    float4 r;
    if (axes->m_Type == 3)
    {
        float4 angles(Unproject(values.x, axes->m_LimitMin.x, axes->m_LimitMax.x), Unproject(values.y, axes->m_LimitMin.y, axes->m_LimitMax.y),
                      Unproject(values.z, axes->m_LimitMin.z, axes->m_LimitMax.z), 0.0f);
        r = math::eulerToQuat(angles, math::kOrderXYZ);
    }
    else
    {
        float t[3];
        for (int i = 0; i < 3; ++i)
        {
            t[i] = HalfTan(Unproject(values[i], axes->m_LimitMin[i], axes->m_LimitMax[i]));
            if (axes->m_Sgn[i] < 0.0f)
                t[i] = -t[i];
        }
        // With twist (t0, 0, 0, 1) and swing (0, t1, t2, 1), type 1 is the product swing * twist
        // and type 2 is twist * swing, written out before normalising. Type 0 leaves out the cross
        // terms.
        if (axes->m_Type == 1)
            r = float4(t[0], t[1] + t[0] * t[2], t[2] - t[0] * t[1], 1.0f);
        else if (axes->m_Type == 2)
            r = float4(t[0], t[1] - t[0] * t[2], t[2] + t[0] * t[1], 1.0f);
        else
            r = float4(t[0], t[1], t[2], 1.0f);
        r = math::normalize(r);
    }
    x.q = math::normalize(math::quatMul(math::quatMul(axes->m_PreQ, r), math::quatConj(axes->m_PostQ)));
}

float4 SkeletonGetDoF(const Skeleton* skeleton, const SkeletonPose* local, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    const float4& rotation = local->m_X[node].q;
    if (axes == nullptr)
        return DivideByW(rotation);
    float4 q = math::normalize(math::quatMul(math::quatMul(math::quatConj(axes->m_PreQ), rotation), axes->m_PostQ));
    float4 values;
    if (axes->m_Type == 3)
    {
        float4 angles = math::quatToEuler(q, math::kOrderXYZ);
        for (int i = 0; i < 3; ++i)
            values.v[i] = Project(angles[i], axes->m_LimitMin[i], axes->m_LimitMax[i]);
        return values;
    }
    float4 t = DivideByW(q);
    // Undoes the cross terms of types 1 and 2 by solving two equations whose determinant is 1 + x
    // * x, so it is never 0. For type 1, (1, 2, 3) was stored as (1, 5, 1), and (5 - 1) / 2 = 2
    // and (1 + 5) / 2 = 3 come back.
    float d = 1.0f + t.x * t.x;
    if (axes->m_Type == 1)
        t = float4(t.x, (t.y - t.x * t.z) / d, (t.z + t.x * t.y) / d, 0.0f);
    else if (axes->m_Type == 2)
        t = float4(t.x, (t.y + t.x * t.z) / d, (t.z - t.x * t.y) / d, 0.0f);
    for (int i = 0; i < 3; ++i)
    {
        float c = axes->m_Sgn[i] < 0.0f ? -t[i] : t[i];
        values.v[i] = Project(2.0f * math::atan_fast(c), axes->m_LimitMin[i], axes->m_LimitMax[i]);
    }
    return values;
}

void SkeletonAlign(const Skeleton* skeleton, const float4& reference, float4& rotation, int32_t node)
{
    const Axes* axes = NodeAxes(skeleton, node);
    if (axes == nullptr)
        return;
    const float4 xAxis(1.0f, 0.0f, 0.0f, 0.0f);
    // Only the direction of the x axis, as seen through m_PostQ, is matched to the reference; the
    // shortest arc adds no twist of its own about it.
    float4 wanted = math::quatMulVec(math::quatMul(reference, axes->m_PostQ), xAxis);
    float4 current = math::quatMulVec(math::quatMul(rotation, axes->m_PostQ), xAxis);
    rotation = math::normalize(math::quatMul(math::quatArcRotate(current, wanted), rotation));
}

void Skeleton2BoneAdjustLength(const Skeleton*, int32_t top, int32_t middle, int32_t end, const float4& goal, float stretch,
                               SkeletonPose* local, SkeletonPose* global)
{
    const float4& t = global->m_X[top].t;
    const float4& m = global->m_X[middle].t;
    const float4& e = global->m_X[end].t;
    // With stretch 0.1 nothing happens up to a ratio of 0.9. At 1.0, k is 0.5 and the factor
    // 1.025; from 1.1 on the factor stays at 1.1. The negated test below also returns when the
    // ratio is not a number.
    float ratio = math::length3(goal - t) / (math::length3(m - t) + math::length3(e - m));
    if (!(ratio > 1.0f - stretch))
        return;
    float k = std::fmin(std::fmax((ratio - (1.0f - stretch)) / (2.0f * stretch), 0.0f), 1.0f);
    float factor = 1.0f + stretch * k * k;
    local->m_X[middle].t *= factor;
    local->m_X[end].t *= factor;
}

void Skeleton2BoneIK(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const float4& goal, float weight,
                     SkeletonPose* local, SkeletonPose* global)
{
    const float4 topRotation = local->m_X[top].q;
    const float4 middleRotation = local->m_X[middle].q;

    // The solve starts from a middle joint with its y value dropped and its z value reduced by a
    // tenth; middleRotation keeps the original for the weighting.
    float4 dof = SkeletonGetDoF(skeleton, local, middle);
    SkeletonSetDoF(skeleton, local, float4(dof.x, 0.0f, 0.9f * dof.z, 0.0f), middle);
    SkeletonPoseComputeGlobal(skeleton, local, global, end, middle);

    const float4 t = global->m_X[top].t;
    const float4 m = global->m_X[middle].t;
    const float4 e = global->m_X[end].t;
    float upper = math::length3(m - t);
    float lower = math::length3(e - m);
    // Law of cosines for the angle at the middle node. With both bones 1 long, an end distance of
    // 1 means 60 degrees and a goal distance of 1.414 means 90, so the lower bone turns by -30
    // about the bend normal, which opens the limb.
    float base = upper * upper + lower * lower;
    float denominator = 2.0f * upper * lower;
    float toEnd = math::length3(e - t);
    float toGoal = math::length3(goal - t);
    float current = math::acos_fast((base - toEnd * toEnd) / denominator);
    float wanted = math::acos_fast((base - toGoal * toGoal) / denominator);

    // A limb already straight has no bending plane; it is only aimed.
    float4 bend = math::cross(m - t, e - m);
    if (math::dot3(bend, bend) > 0.0f)
    {
        float4 turn = math::quatAxisAngle(math::normalize3(bend), current - wanted);
        global->m_X[middle].q = math::quatMul(turn, global->m_X[middle].q);
        SkeletonPoseComputeLocal(skeleton, global, local, middle, middle);
    }
    float4 solved = local->m_X[middle].q;
    local->m_X[middle].q = math::normalize(math::lerp(middleRotation, math::quatAlign(middleRotation, solved), weight));
    // The weighted middle rotation moved the end, and the aim below needs its actual position.
    SkeletonPoseComputeGlobal(skeleton, local, global, end, middle);

    const float4 toEndNow = global->m_X[end].t - t;
    const float4 toTarget = goal - t;
    float4 arc = math::quatArcRotate(toEndNow, toTarget);
    // A goal straight behind the end has no single shortest arc, and the
    // formula gives 0: a half turn about the bending plane's normal (any
    // normal for a straight limb) still brings the end onto the goal.
    if (math::dot3(toEndNow, toEndNow) > 0.0f && math::dot3(toTarget, toTarget) > 0.0f && math::dot3(arc, arc) == 0.0f &&
        math::dot3(toEndNow, toTarget) < 0.0f)
    {
        float4 normal = math::cross(global->m_X[middle].t - t, global->m_X[end].t - global->m_X[middle].t);
        if (!(math::dot3(normal, normal) > 0.0f))
            normal = AnyPerpendicular(toEndNow);
        arc = math::normalize3(normal);
    }
    if (math::dot(arc, arc) > 0.0f)
    {
        global->m_X[top].q = math::normalize(math::quatMul(arc, global->m_X[top].q));
        SkeletonPoseComputeLocal(skeleton, global, local, top, top);
    }
    float4 aimed = local->m_X[top].q;
    // The old top rotation fades with the fourth power: at weight 0.5 only 0.0625 of it remains,
    // while the middle is half way.
    float keep = math::pow_fast(1.0f - weight, 4.0f);
    local->m_X[top].q = math::normalize(math::lerp(aimed, math::quatAlign(aimed, topRotation), keep));
}

void Skeleton2BoneAdjustHint(const Skeleton* skeleton, int32_t top, int32_t middle, int32_t end, const float4& hint, float weight,
                             SkeletonPose* local, SkeletonPose* global, float threshold)
{
    const float4 t = global->m_X[top].t;
    const float4 m = global->m_X[middle].t;
    const float4 e = global->m_X[end].t;
    float4 toEnd = e - t;
    float endLength = math::length3(toEnd);
    if (endLength == 0.0f)
        return;
    // a is the unit axis from top to end, b the middle's offset from it and i the hint's. Turning
    // b towards i about a leaves the end where it is.
    float4 a = xyz0(toEnd) / endLength;
    float4 b = xyz0(m - t) - a * math::dot3(m - t, a);
    float h = math::length3(b);
    if (h == 0.0f)
        return;
    float4 i = xyz0(hint - t) - a * math::dot3(hint - t, a);
    float iLength = math::length3(i);
    // The swing turns B onto I whatever I's length, so a hint on the axis up
    // to rounding would turn the limb by an arbitrary angle.
    if (iLength <= 1e-6f * math::length3(hint - t))
        return;
    float f = (math::length3(m - t) + math::length3(e - m)) * threshold;
    if (!(h > f))
        return;
    // Fades the swing in for nearly straight limbs: none up to f, half the weight at 1.5 f and all
    // of it from 2 f.
    float w = h > 2.0f * f ? weight : weight * (1.0f - (2.0f * f - h) / (2.0f * f - f));
    // Cross product and dot plus lengths form the unnormalised arc from b to i; scaling only the
    // vector part by w gives a partial swing.
    float4 rotation = math::cross(b, i) * w;
    rotation.w = math::dot3(b, i) + h * iLength;
    // A hint straight opposite the bend gives 0 instead of a half turn about
    // the top-to-end axis, which the swing tends to as the hint nears there.
    if (math::dot3(rotation, rotation) == 0.0f && math::dot3(b, i) < 0.0f && w > 0.0f)
        rotation = a;
    global->m_X[top].q = math::normalize(math::quatMul(rotation, global->m_X[top].q));
    SkeletonPoseComputeLocal(skeleton, global, local, top, top);
}

} // namespace skeleton
} // namespace jorvel
