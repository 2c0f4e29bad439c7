/*
 * Turns a clip's curve values at the previous and current time into one MotionOutput holding the
 * root transform, the motion since the previous time, and the foot goals and speeds. The reference
 * frames S, E, C and P (start, stop, current, previous) come from motion curves if there are any,
 * otherwise from the heading of the body. Loop correction, the step delta, mirroring and the
 * conversion to velocities follow in that order, each working on the results before it. Nothing is
 * kept between calls.
 */
#include "Runtime/jorvel/animation/RootMotion.h"

#include "Runtime/jorvel/animation/ClipMuscleTables.h"
#include "Runtime/jorvel/animation/MotionOutput.h"

#include <cmath>

namespace jorvel
{
namespace animation
{
using math::float4;
using math::trsX;

namespace
{
const float4 kUnitScale(1.0f, 1.0f, 1.0f, 1.0f);

// A∘B and A⁻¹∘B of unit-scale transforms.
inline trsX Compose(const trsX& a, const trsX& b)
{
    return trsX(a.t + math::quatMulVec(a.q, b.t), math::quatMul(a.q, b.q), kUnitScale);
}

// Gives b as seen from a, so Compose(a, Relative(a, b)) is b again. The conjugate is the inverse
// only for unit quaternions, so a.q must be normalized.
inline trsX Relative(const trsX& a, const trsX& b)
{
    const float4 inverse = math::quatConj(a.q);
    return trsX(math::quatMulVec(inverse, b.t - a.t), math::quatMul(inverse, b.q), kUnitScale);
}

trsX Inverse(const trsX& a)
{
    const float4 inverse = math::quatConj(a.q);
    return trsX(math::quatMulVec(inverse, -a.t), inverse, kUnitScale);
}

// Takes the fraction w of a transform; the loop blend uses it to bring in a correction gradually
// over the clip.
trsX Weight(const trsX& x, float w)
{
    return trsX(x.t * w, math::quatWeight(x.q, w), kUnitScale);
}

// Reflects across the plane x = 0: position (1, 2, 3) becomes (-1, 2, 3), a turn about y or z
// reverses and one about x stays. Applying it twice restores the rotation and position.
trsX Mirror(const trsX& x)
{
    return trsX(float4(-x.t.x, x.t.y, x.t.z, 0.0f), float4(x.q.x, -x.q.y, -x.q.z, x.q.w), x.s);
}

// A foot seen from the other side: mirrored and turned half round about y.
trsX MirrorFoot(const trsX& x)
{
    trsX m = Mirror(x);
    // The half turn is multiplied on the right, so it is about the foot's own y axis.
    m.q = math::normalizeSqrt(math::quatMul(m.q, float4(0.0f, 1.0f, 0.0f, 0.0f)));
    return m;
}

// The rotation about the vertical axis left of q once its up axis u is
// turned back upright by the arc a = (u × up, u·up + |u|); the identity when
// the up axis points straight down. With up = (0, 1, 0) only p = a·q's y and
// w are needed, and a.y is 0.
float4 Heading(const float4& q)
{
    // u is the y axis rotated by q. For a pure heading q = (0, 0.5, 0, 0.866), u is (0, 1, 0) and
    // aw is 2, so py = 1, pw = 1.732, n = 4, and q itself comes back.
    const float ux = 2.0f * (q.x * q.y - q.w * q.z);
    const float uy = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    const float uz = 2.0f * (q.y * q.z + q.w * q.x);
    const float ax = -uz;
    const float az = ux;
    const float aw = uy + std::sqrt(ux * ux + uy * uy + uz * uz);
    const float py = aw * q.y + az * q.x - ax * q.z;
    const float pw = aw * q.w - ax * q.x - az * q.z;
    const float n = py * py + pw * pw;
    // Written as a negated comparison so that NaN also ends in the identity.
    if (!(n > 1e-30f))
        return math::quatIdentity();
    const float r = 1.0f / std::sqrt(n);
    return float4(0.0f, py * r, 0.0f, pw * r);
}

float4 HeadingOffset(float degrees)
{
    if (degrees == 0.0f)
        return math::quatIdentity();
    const float kPi = 3.1415927f;
    const float kTwoPi = 6.2831855f;
    const float kHalfLimit = 1.5707954f;
    const float f = degrees * 0.017453292f;
    const float a = std::fabs(f) + kPi;
    // Wraps the angle into half a turn either way: 270 degrees is 4.712, a is 7.854, and taking
    // off one full turn and pi leaves -1.571, which is -90 degrees.
    const float wrapped = std::copysign(1.0f, f) * (a - kTwoPi * std::trunc(a / kTwoPi) - kPi);
    const float half = std::fmin(std::fmax(wrapped * 0.5f, -kHalfLimit), kHalfLimit);
    return float4(0.0f, math::sin_fast(half), 0.0f, math::cos_fast(half));
}

// The feet are given relative to the body, so they are composed with it before their heights are
// compared.
float Lowest(float y, const trsX& body, const trsX& leftFoot, const trsX& rightFoot)
{
    return std::fmin(y, std::fmin(Compose(body, leftFoot).t.y, Compose(body, rightFoot).t.y));
}

// The foot's own scale multiplies the added translation.
trsX AddLoopDelta(const trsX& foot, const trsX& goal, float t)
{
    return math::mul(foot, Weight(goal, t));
}

float RotationSpeed(const float4& q, float dt)
{
    // Dividing by w makes q and -q give the same speed, and the floor avoids dividing by zero. For
    // 60 degrees about y, 0.5 / 0.866 has an arctangent of 30 degrees, doubled 60; over 0.5
    // seconds that is about 2.09 radians per second. dt must not be zero.
    const float w = std::fabs(q.w) < 1e-6f ? 1e-6f : q.w;
    const float4 angles(2.0f * math::atan_fast(q.x / w), 2.0f * math::atan_fast(q.y / w), 2.0f * math::atan_fast(q.z / w), 0.0f);
    return math::length3(angles) / dt;
}

// Both feet at one moment, first relative to the body and later, once composed with the root,
// relative to the motion frame.
struct Feet
{
    trsX left;
    trsX right;
};

void MirrorFeet(Feet& feet)
{
    // The copy is needed because feet.left is overwritten before the right foot is derived from
    // it.
    const trsX left = feet.left;
    feet.left = MirrorFoot(feet.right);
    feet.right = MirrorFoot(left);
}
} // namespace

void EvaluateRootMotion(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* previousValues,
                        const float* currentValues, MotionOutput& output, bool isHuman)
{
    const bool hasMotion = HasMotionCurves(constant);
    const bool hasRoot = HasRootCurves(constant) || isHuman;
    // Cleared before the early return, so a clip with neither kind of curve yields an empty record
    // and not stale motion.
    MotionOutputClear(output);
    if (!hasMotion && !hasRoot)
        return;

    const bool loop = constant.m_LoopTime != 0;
    const float cycleOffset = constant.m_CycleOffset + input.m_CycleOffset;
    const bool negativeTime = input.m_Time < 0.0f;
    float tc = 0.0f, cc = 0.0f, tp = 0.0f, cp = 0.0f;
    // Both times are converted with the sign of the current time, so the two results follow one
    // convention and can be subtracted.
    ComputeClipTime(input.m_Time, constant.m_StartTime, constant.m_StopTime, cycleOffset, loop, input.m_Speed, tc, cc, negativeTime);
    ComputeClipTime(input.m_PreviousTime, constant.m_StartTime, constant.m_StopTime, cycleOffset, loop, input.m_Speed, tp, cp, negativeTime);
    // Mirroring asked for by both the clip and the input cancels out.
    const bool mirrored = (constant.m_Mirror != 0) != (input.m_Mirror != 0);

    const trsX bodyC = GetClipX(constant, currentValues, kClipMuscleRootSlot);
    const trsX bodyP = GetClipX(constant, previousValues, kClipMuscleRootSlot);
    Feet feetC, feetP;
    if (isHuman)
    {
        feetC = {GetClipX(constant, currentValues, kClipMuscleGoalSlot + 7 * human::kLeftFootGoal),
                 GetClipX(constant, currentValues, kClipMuscleGoalSlot + 7 * human::kRightFootGoal)};
        feetP = {GetClipX(constant, previousValues, kClipMuscleGoalSlot + 7 * human::kLeftFootGoal),
                 GetClipX(constant, previousValues, kClipMuscleGoalSlot + 7 * human::kRightFootGoal)};
    }
    const trsX& goalL = constant.m_LoopDeltaPose.m_Goals[human::kLeftFootGoal].m_X;
    const trsX& goalR = constant.m_LoopDeltaPose.m_Goals[human::kRightFootGoal].m_X;

    trsX S, E, C, P;
    if (hasMotion)
    {
        S = GetClipStartX(constant, kClipMuscleMotionSlot);
        E = GetClipStopX(constant, kClipMuscleMotionSlot);
        C = GetClipX(constant, currentValues, kClipMuscleMotionSlot);
        P = GetClipX(constant, previousValues, kClipMuscleMotionSlot);
    }
    else
    {
        S = GetClipStartX(constant, kClipMuscleRootSlot);
        E = GetClipStopX(constant, kClipMuscleRootSlot);
        C = bodyC;
        P = bodyP;
        // Only the heading goes into the motion frame; the body's tilt stays in the root transform
        // computed relative to it below.
        for (trsX* x : {&S, &E, &C, &P})
            x->q = Heading(x->q);

        if (isHuman && constant.m_HeightFromLowestFoot)
        {
            S.t.y = Lowest(S.t.y, constant.m_BodyStartX, constant.m_LeftFootStartX, constant.m_RightFootStartX);
            // The feet at the stop are derived by undoing the loop delta on the start feet,
            // matching the correction that adds the full delta at the end of the loop.
            E.t.y = Lowest(E.t.y, constant.m_BodyStopX, Compose(constant.m_LeftFootStartX, Inverse(goalL)),
                           Compose(constant.m_RightFootStartX, Inverse(goalR)));
            C.t.y = Lowest(C.t.y, bodyC, feetC.left, feetC.right);
            P.t.y = Lowest(P.t.y, bodyP, feetP.left, feetP.right);
        }

        // The offsets use S after the foot heights are in: with a level of 0.1 and a start height
        // of 0.9, alignment gives -0.8.
        float4 offsetT(0.0f, constant.m_Level, 0.0f, 0.0f);
        float4 offsetQ = HeadingOffset(constant.m_OrientationOffsetY);
        if (constant.m_AlignStartPositionY)
            offsetT.y = constant.m_Level - S.t.y;
        if (constant.m_AlignStartPositionXZ)
        {
            offsetT.x = -S.t.x;
            offsetT.z = -S.t.z;
        }
        if (constant.m_AlignStartOrientation)
            offsetQ = math::normalizeSqrt(math::quatMul(offsetQ, math::quatConj(S.q)));

        // S goes first, with its own two bake flags off, because the other three frames are then
        // processed against the adjusted S.
        LoopX(S, offsetT, offsetQ, S, false, false, constant.m_BakeRootPositionXZ);
        for (trsX* x : {&E, &C, &P})
            LoopX(*x, offsetT, offsetQ, S, constant.m_BakeRootOrientation, constant.m_BakeRootPositionY, constant.m_BakeRootPositionXZ);
        output.m_FootPivotWeight = constant.m_BakeRootPositionXZ ? 0.0f : 1.0f;
    }

    // The body as seen from the motion frame: composing C with rootC gives bodyC again.
    trsX rootC = Relative(C, bodyC);
    trsX rootP = Relative(P, bodyP);

    if (loop && constant.m_LoopBlend)
    {
        const trsX relStart = Relative(S, constant.m_BodyStartX);
        const trsX relStop = Relative(E, constant.m_BodyStopX);
        // K carries the relative pose at the stop onto the one at the start. Weighted by clip
        // time, it changes nothing at 0 and applies fully at 1, which closes the seam of the loop.
        const trsX K = Relative(relStop, relStart);
        rootC = Compose(rootC, Weight(K, tc));
        rootP = Compose(rootP, Weight(K, tp));
        if (isHuman)
        {
            feetC = {AddLoopDelta(feetC.left, goalL, tc), AddLoopDelta(feetC.right, goalR, tc)};
            feetP = {AddLoopDelta(feetP.left, goalL, tp), AddLoopDelta(feetP.right, goalR, tp)};
        }
    }

    if (isHuman)
    {
        // Must follow the loop correction, so that the feet are carried by the corrected root.
        feetC = {math::mul(rootC, feetC.left), math::mul(rootC, feetC.right)};
        feetP = {math::mul(rootP, feetP.left), math::mul(rootP, feetP.right)};
    }

    // S, E, C and P come from the slots with unit scale, so dividing by their
    // scales (the safe reciprocal of 1) is left out below.
    trsX D;
    // A looping step also counts the cycles crossed: cp = 1 and cc = 2 pass one cycle to
    // GetCycleX, so motion continues through the seam instead of jumping back. Without looping,
    // equal times leave D at its default.
    if (loop)
        D = Relative(P, GetCycleX(C, S, E, std::trunc(cc - cp), input.m_Speed));
    else if (input.m_PreviousTime != input.m_Time)
        D = Relative(P, C);
    // v is the axis times the tangent of half the angle. Clearing components removes those turns,
    // and normalizing (v, 1) below makes a unit quaternion again.
    float4 v = math::xyz0(D.q) / (std::fabs(D.q.w) < 1e-6f ? 1e-6f : D.q.w);
    if (hasRoot && !hasMotion)
    {
        // Baked components are taken out of the step delta. Without motion curves only the turn
        // about y can remain, and baking the orientation removes that too.
        if (constant.m_BakeRootPositionY)
            D.t.y = 0.0f;
        if (constant.m_BakeRootPositionXZ)
        {
            D.t.x = 0.0f;
            D.t.z = 0.0f;
        }
        v.x = 0.0f;
        v.z = 0.0f;
        if (constant.m_BakeRootOrientation)
            v.y = 0.0f;
    }
    D.q = math::normalizeSqrt(float4(v.x, v.y, v.z, 1.0f));

    // Done after D, which needs C without the accumulated cycles.
    if (loop && input.m_AccumulateCycles)
        C = GetCycleX(C, S, E, std::trunc(cc), 0.0f);

    if (isHuman && mirrored)
    {
        // P and rootP are not read after this point, so they are left unmirrored.
        for (trsX* x : {&C, &S, &E, &rootC, &D})
            *x = Mirror(*x);
        MirrorFeet(feetC);
        MirrorFeet(feetP);
    }

    // Clip-relative time becomes seconds: from 0.25 to 0.5 in a 2 second clip at speed 2 is 0.25 *
    // 2 / 2 = 0.25.
    const float dt = input.m_Speed == 0.0f
                         ? 0.0f
                         : (input.m_Time - input.m_PreviousTime) * (constant.m_StopTime - constant.m_StartTime) / std::fabs(input.m_Speed);
    // Has to be stored before MotionOutputSetDeltaRotation, which divides by it.
    output.m_DeltaTime = dt;
    output.m_Velocity = dt == 0.0f ? float4(0.0f) : math::xyz0(D.t) / dt;
    MotionOutputSetDeltaRotation(output, D.q);
    output.m_RootX = trsX(rootC.t, rootC.q, kUnitScale);
    if (isHuman)
    {
        output.m_LeftFootGoalX = feetC.left;
        output.m_RightFootGoalX = feetC.right;
    }
    if (input.m_MotionRelativeToStart)
    {
        output.m_MotionX = Relative(S, C);
        output.m_MotionStartX = trsX();
        output.m_MotionStopX = Relative(S, E);
    }
    else
    {
        output.m_MotionX = C;
        output.m_MotionStartX = S;
        output.m_MotionStopX = E;
    }

    // The speeds below divide by dt; on this exit the foot deltas and speeds keep their cleared
    // values.
    if (dt == 0.0f || !isHuman)
        return;

    // Compares the current foot, carried by the step's motion, with the previous one. A planted
    // foot gives mul(D, feetC) equal to feetP, hence no delta and zero speed.
    output.m_LeftFootDeltaX = math::invMul(feetP.left, math::mul(D, feetC.left));
    output.m_RightFootDeltaX = math::invMul(feetP.right, math::mul(D, feetC.right));
    output.m_LeftFootSpeedT = math::length3(output.m_LeftFootDeltaX.t) / dt;
    output.m_LeftFootSpeedQ = RotationSpeed(output.m_LeftFootDeltaX.q, dt);
    output.m_RightFootSpeedT = math::length3(output.m_RightFootDeltaX.t) / dt;
    output.m_RightFootSpeedQ = RotationSpeed(output.m_RightFootDeltaX.q, dt);
}

} // namespace animation
} // namespace jorvel
