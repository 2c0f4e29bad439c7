/*
 * Blends and layers root-motion records and converts between per-second velocities and per-step
 * deltas. A weighted blend runs as BlendBegin, one BlendNode per input, then BlendEnd with the sum
 * of the weights; a layer is instead mixed straight into a finished output. Gate decides which
 * groups of fields a call touches, so one blend needs the same flags and mask throughout. The
 * delta functions at the end rely on the record's own m_DeltaTime, which has to be set before a
 * delta is stored.
 */
#include "Runtime/jorvel/animation/MotionOutput.h"

namespace jorvel
{
namespace animation
{
using math::float4;
using math::trsX;

namespace
{
const float4 kUnitScale(1.0f, 1.0f, 1.0f, 1.0f);

// The parts the common gating selects, applied in its order.
struct Parts
{
    bool root = false;
    bool leftFoot = false;
    bool rightFoot = false;
    bool pivot = false;
};

// With root motion on, the root group passes whatever the mask says; without it, a humanoid needs
// the mask's root bit. Feet need a humanoid and their mask bits, while the pivot weight needs only
// a humanoid. A non-human without root motion gets nothing.
Parts Gate(bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask)
{
    Parts parts;
    if (!hasRootMotion && !isHuman)
        return parts;
    parts.root = hasRootMotion || mask.test(human::kMaskRootIndex);
    if (!isHuman)
        return parts;
    parts.leftFoot = human::MaskHasLeftFootGoal(mask);
    parts.rightFoot = human::MaskHasRightFootGoal(mask);
    parts.pivot = true;
    return parts;
}

// Keeps the list of root transforms in one place for copying, blending and layering. Both
// arguments may be the same record when the function ignores its second parameter.
template<class Function>
void ForEachRootTransform(MotionOutput& a, const MotionOutput& b, Function f)
{
    f(a.m_RootX, b.m_RootX);
    f(a.m_MotionX, b.m_MotionX);
    f(a.m_MotionStartX, b.m_MotionStartX);
    f(a.m_MotionStopX, b.m_MotionStopX);
    f(a.m_TargetX, b.m_TargetX);
}

void CopyRoot(MotionOutput& d, const MotionOutput& s)
{
    d.m_Velocity = s.m_Velocity;
    d.m_AngularVelocity = s.m_AngularVelocity;
    d.m_GravityWeight = s.m_GravityWeight;
    ForEachRootTransform(d, s, [](trsX& a, const trsX& b) { a = b; });
}

// Since q and -q are the same rotation, b.q is first aligned with the running sum; otherwise equal
// rotations of opposite sign would cancel. Scale is not summed and keeps the 1 set by BlendBegin.
void AccumulateX(trsX& a, const trsX& b, float w)
{
    a.t += b.t * w;
    a.q += math::quatAlign(a.q, b.q) * w;
}

// r is the weight missing from a full blend, which goes to the identity rotation. Translation is
// not rescaled, so a total weight of 0.5 leaves half the input's translation.
void FinishX(trsX& x, float r) { x.q = math::quatFillIdentity(x.q, r); }

// Moves a towards b by w: a translation of 2 against 6 at w = 0.25 becomes 3. The rotation is
// interpolated linearly after alignment, so it must be normalized again.
void OverrideX(trsX& a, const trsX& b, float w)
{
    a.t = a.t + (b.t - a.t) * w;
    a.s = a.s + (b.s - a.s) * w;
    a.q = math::normalize(a.q + (math::quatAlign(a.q, b.q) - a.q) * w);
}

float Mix(float a, float b, float w) { return a + w * (b - a); }
} // namespace

// Resets the delta time as well, which BlendBegin preserves.
void MotionOutputClear(MotionOutput& output)
{
    // One copy of a ready record: every root-motion evaluation starts here.
    static const MotionOutput kCleared;
    output = kCleared;
}

// Keeps the pose-like root and motion transforms and the two weights, and resets the rest.
// Velocities, foot data and the delta time all go back to their defaults.
void MotionOutputClearAdditiveLayer(MotionOutput& output)
{
    MotionOutput cleared;
    cleared.m_RootX = output.m_RootX;
    cleared.m_MotionX = output.m_MotionX;
    cleared.m_GravityWeight = output.m_GravityWeight;
    cleared.m_FootPivotWeight = output.m_FootPivotWeight;
    output = cleared;
}

void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask)
{
    Parts parts = Gate(hasRootMotion, isHuman, mask);
    if (parts.root)
        CopyRoot(destination, source);
    if (parts.leftFoot)
    {
        destination.m_LeftFootGoalX = source.m_LeftFootGoalX;
        destination.m_LeftFootDeltaX = source.m_LeftFootDeltaX;
        destination.m_LeftFootSpeedT = source.m_LeftFootSpeedT;
        destination.m_LeftFootSpeedQ = source.m_LeftFootSpeedQ;
    }
    if (parts.rightFoot)
    {
        destination.m_RightFootGoalX = source.m_RightFootGoalX;
        destination.m_RightFootDeltaX = source.m_RightFootDeltaX;
        destination.m_RightFootSpeedT = source.m_RightFootSpeedT;
        destination.m_RightFootSpeedQ = source.m_RightFootSpeedQ;
    }
    if (parts.pivot)
        destination.m_FootPivotWeight = source.m_FootPivotWeight;
}

void MotionOutputBlendBegin(MotionOutput& accumulator, bool, bool)
{
    float deltaTime = accumulator.m_DeltaTime;
    accumulator = MotionOutput();
    accumulator.m_DeltaTime = deltaTime;
    // Sums must start from a zero quaternion, since an identity would count as an extra input.
    // These are not rotations until BlendEnd has finished them.
    const trsX zero(float4(0.0f), float4(0.0f), kUnitScale);
    ForEachRootTransform(accumulator, accumulator, [&](trsX& a, const trsX&) { a = zero; });
    accumulator.m_LeftFootGoalX = zero;
    accumulator.m_RightFootGoalX = zero;
    accumulator.m_LeftFootDeltaX = zero;
    accumulator.m_RightFootDeltaX = zero;
}

void MotionOutputBlendNode(MotionOutput& accumulator, const MotionOutput& input, float weight, bool hasRootMotion, bool isHuman,
                           const human::HumanPoseMask& mask)
{
    Parts parts = Gate(hasRootMotion, isHuman, mask);
    if (parts.root)
    {
        accumulator.m_Velocity += input.m_Velocity * weight;
        accumulator.m_AngularVelocity += input.m_AngularVelocity * weight;
        accumulator.m_GravityWeight += input.m_GravityWeight * weight;
        ForEachRootTransform(accumulator, input, [&](trsX& a, const trsX& b) { AccumulateX(a, b, weight); });
    }
    if (parts.leftFoot)
    {
        AccumulateX(accumulator.m_LeftFootGoalX, input.m_LeftFootGoalX, weight);
        AccumulateX(accumulator.m_LeftFootDeltaX, input.m_LeftFootDeltaX, weight);
        // Foot speeds take the maximum and ignore the weight: speeds of 1 and 3 give 3 even if the
        // faster input weighs 0.1.
        accumulator.m_LeftFootSpeedT = std::fmax(accumulator.m_LeftFootSpeedT, input.m_LeftFootSpeedT);
        accumulator.m_LeftFootSpeedQ = std::fmax(accumulator.m_LeftFootSpeedQ, input.m_LeftFootSpeedQ);
    }
    if (parts.rightFoot)
    {
        AccumulateX(accumulator.m_RightFootGoalX, input.m_RightFootGoalX, weight);
        AccumulateX(accumulator.m_RightFootDeltaX, input.m_RightFootDeltaX, weight);
        accumulator.m_RightFootSpeedT = std::fmax(accumulator.m_RightFootSpeedT, input.m_RightFootSpeedT);
        accumulator.m_RightFootSpeedQ = std::fmax(accumulator.m_RightFootSpeedQ, input.m_RightFootSpeedQ);
    }
    if (parts.pivot)
        accumulator.m_FootPivotWeight += input.m_FootPivotWeight * weight;
}

void MotionOutputBlendEnd(MotionOutput& accumulator, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask, const float& sumWeight)
{
    const float s = sumWeight;
    // Gravity weight becomes a true average: a single input of 1 at weight 0.5 sums to 0.5 and is
    // divided back to 1. Velocities are left as weighted sums. A zero total skips the division.
    if ((hasRootMotion || (isHuman && mask.test(human::kMaskRootIndex))) && s > 0.0f)
        accumulator.m_GravityWeight /= s;
    // A total of 0.75 leaves 0.25 for the identity; totals of 1 or more leave nothing.
    float r = std::fmin(std::fmax(1.0f - s, 0.0f), 1.0f);
    Parts parts = Gate(hasRootMotion, isHuman, mask);
    if (parts.root)
        ForEachRootTransform(accumulator, accumulator, [&](trsX& a, const trsX&) { FinishX(a, r); });
    if (parts.leftFoot)
    {
        FinishX(accumulator.m_LeftFootGoalX, r);
        FinishX(accumulator.m_LeftFootDeltaX, r);
    }
    if (parts.rightFoot)
    {
        FinishX(accumulator.m_RightFootGoalX, r);
        FinishX(accumulator.m_RightFootDeltaX, r);
    }
    // Averaged like the gravity weight, but for humanoids only and regardless of the mask.
    if (parts.pivot && s > 0.0f)
        accumulator.m_FootPivotWeight /= s;
}

void MotionAddOverrideLayer(MotionOutput& output, const MotionOutput& layer, float weight, bool hasRootMotion, bool isHuman,
                            const human::HumanPoseMask& mask)
{
    // Weights of 1 and above, and NaN, replace the selected groups outright, so a weight above 1
    // never extrapolates. Foot speeds are then replaced too: a layer speed of 2 over 5 gives 2
    // here, but 5 in the partial blend below.
    if (!(weight < 1.0f))
    {
        MotionOutputCopy(output, layer, hasRootMotion, isHuman, mask);
        return;
    }
    Parts parts = Gate(hasRootMotion, isHuman, mask);
    if (parts.root)
    {
        output.m_Velocity = output.m_Velocity + (layer.m_Velocity - output.m_Velocity) * weight;
        output.m_AngularVelocity = output.m_AngularVelocity + (layer.m_AngularVelocity - output.m_AngularVelocity) * weight;
        output.m_GravityWeight = Mix(output.m_GravityWeight, layer.m_GravityWeight, weight);
        ForEachRootTransform(output, layer, [&](trsX& a, const trsX& b) { OverrideX(a, b, weight); });
    }
    if (parts.leftFoot)
    {
        OverrideX(output.m_LeftFootGoalX, layer.m_LeftFootGoalX, weight);
        OverrideX(output.m_LeftFootDeltaX, layer.m_LeftFootDeltaX, weight);
        output.m_LeftFootSpeedT = std::fmax(output.m_LeftFootSpeedT, layer.m_LeftFootSpeedT);
        output.m_LeftFootSpeedQ = std::fmax(output.m_LeftFootSpeedQ, layer.m_LeftFootSpeedQ);
    }
    if (parts.rightFoot)
    {
        OverrideX(output.m_RightFootGoalX, layer.m_RightFootGoalX, weight);
        OverrideX(output.m_RightFootDeltaX, layer.m_RightFootDeltaX, weight);
        output.m_RightFootSpeedT = std::fmax(output.m_RightFootSpeedT, layer.m_RightFootSpeedT);
        output.m_RightFootSpeedQ = std::fmax(output.m_RightFootSpeedQ, layer.m_RightFootSpeedQ);
    }
    if (parts.pivot)
        output.m_FootPivotWeight = Mix(output.m_FootPivotWeight, layer.m_FootPivotWeight, weight);
}

float4 MotionOutputGetDeltaPosition(const MotionOutput& output)
{
    return math::xyz0(output.m_Velocity * output.m_DeltaTime);
}

// Scales the rotation vector to this step and splits it into axis and angle: 2 radians per second
// about y over 0.5 seconds is a turn of 1 radian.
float4 MotionOutputGetDeltaRotation(const MotionOutput& output)
{
    float4 r = math::xyz0(output.m_AngularVelocity * output.m_DeltaTime);
    float angle = math::length3(r);
    // No rotation has no axis, and dividing by the zero angle would give NaN.
    if (angle == 0.0f)
        return math::quatIdentity();
    return math::quatAxisAngle(r / angle, angle);
}

trsX MotionOutputGetDeltaTransform(const MotionOutput& output)
{
    return trsX(MotionOutputGetDeltaPosition(output), MotionOutputGetDeltaRotation(output), kUnitScale);
}

// A zero delta time stores zero velocity, so the position cannot be read back from such a record.
void MotionOutputSetDeltaPosition(MotionOutput& output, const float4& position)
{
    output.m_Velocity = output.m_DeltaTime == 0.0f ? float4(0.0f) : math::xyz0(position) / output.m_DeltaTime;
}

void MotionOutputSetDeltaRotation(MotionOutput& output, const float4& rotation)
{
    // Taking the vector part as it is would turn a quaternion of negative w
    // into the inverse rotation; its negation is the same rotation with w >= 0.
    float4 q = math::normalizeSqrt(rotation);
    if (q.w < 0.0f)
        q = -q;
    // s is the sine of half the angle. A quarter turn about y has s = 0.7071, asin gives pi/4,
    // doubled pi/2; over 0.5 seconds that is about 3.14 radians per second. The fmin matters
    // because rounding can lift s just above 1, where asin returns NaN.
    float s = math::length3(q);
    float4 vector = s == 0.0f ? float4(0.0f) : math::xyz0(q) / s * (2.0f * std::asin(std::fmin(s, 1.0f)));
    output.m_AngularVelocity = output.m_DeltaTime == 0.0f ? float4(0.0f) : vector / output.m_DeltaTime;
}

// Only translation and rotation are stored; the scale of x is dropped, and the matching getter
// returns unit scale.
void MotionOutputSetDeltaTransform(MotionOutput& output, const trsX& x)
{
    MotionOutputSetDeltaPosition(output, x.t);
    MotionOutputSetDeltaRotation(output, x.q);
}

} // namespace animation
} // namespace jorvel
