/*
 * Turns a clip's sampled curve floats into transforms, a humanoid pose and a clip time, and moves
 * transforms across loop cycles. The two readers hide where a slot's number comes from, so the
 * same templates serve sampled values as well as start and stop values. EvaluateHumanPose ties the
 * parts together: it reads the pose, adds the loop correction, mirrors, then places the goals
 * under the root.
 */
#include "Runtime/jorvel/animation/ClipMuscle.h"

#include "Runtime/jorvel/animation/Clip.h"
#include "Runtime/jorvel/animation/ClipMuscleTables.h"
#include "Runtime/jorvel/animation/MotionOutput.h"

#include <climits>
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

// A reader gives slot s's value, or the default d when the slot has no curve.
struct ValueReader
{
    const ClipMuscleConstant& constant;
    const float* values;
    float operator()(int32_t slot, float d) const
    {
        // Only negative indices are caught here; values must hold an entry for every other index
        // in the slot table.
        const int32_t index = constant.m_CurveIndexArray[slot];
        return index < 0 ? d : values[index];
    }
};

// Reads a start or stop value; curves at count or beyond (and the missing
// ones, whose -1 converts to the largest count) read the default.
struct DeltaReader
{
    const ClipMuscleConstant& constant;
    const ValueDelta* deltas;
    uint32_t count;
    bool stop;
    float operator()(int32_t slot, float d) const
    {
        const uint32_t index = uint32_t(constant.m_CurveIndexArray[slot]);
        if (index >= count)
            return d;
        return stop ? deltas[index].m_Stop : deltas[index].m_Start;
    }
};

DeltaReader StartStopReader(const ClipMuscleConstant& constant, bool stop)
{
    // Without a delta table the count becomes 0, so each slot reads its default and the null
    // pointer is never dereferenced.
    const ValueDelta* deltas = constant.m_StartStopValues.Get();
    return DeltaReader{constant, deltas, deltas == nullptr ? 0u : constant.m_ValueArrayDeltaCount, stop};
}

template<class Reader>
float4 ReadVector(const Reader& read, int32_t slot)
{
    return float4(read(slot, 0.0f), read(slot + 1, 0.0f), read(slot + 2, 0.0f), 0.0f);
}

template<class Reader>
inline trsX ReadX(const Reader& read, int32_t slot)
{
    // Missing curves give the identity (0, 0, 0, 1). The components are read one by one, so they
    // need not form a unit quaternion until normalised.
    const float4 q(read(slot + 3, 0.0f), read(slot + 4, 0.0f), read(slot + 5, 0.0f), read(slot + 6, 1.0f));
    return trsX(ReadVector(read, slot), math::normalizeSqrt(q), kUnitScale);
}

template<class Reader>
void ReadHumanPose(const Reader& read, human::HumanPose& pose)
{
    pose.m_RootX = ReadX(read, kClipMuscleRootSlot);
    for (int g = 0; g < human::kGoalCount; ++g)
    {
        const trsX x = ReadX(read, kClipMuscleGoalSlot + 7 * g);
        pose.m_Goals[g].m_X.t = x.t;
        pose.m_Goals[g].m_X.q = x.q;
    }
    for (int m = 0; m < human::kMuscleCount; ++m)
        pose.m_Muscles[m] = read(kClipMuscleMuscleSlot + m, 0.0f);
    for (int i = 0; i < hand::kFingerValueCount; ++i)
    {
        pose.m_LeftFingers.m_FingerValues[i] = read(kClipMuscleLeftHandSlot + i, 0.0f);
        pose.m_RightFingers.m_FingerValues[i] = read(kClipMuscleRightHandSlot + i, 0.0f);
    }
    for (int d = 0; d < human::kTDoFCount; ++d)
        pose.m_TranslationDoFs[d] = ReadVector(read, kClipMuscleTDoFSlot + 3 * d);
}

bool HasCurves(const ClipMuscleConstant& constant, int32_t first, int32_t end)
{
    for (int32_t slot = first; slot < end; ++slot)
        if (constant.m_CurveIndexArray[slot] >= 0)
            return true;
    return false;
}

// A∘B of unit-scale transforms.
trsX Compose(const trsX& a, const trsX& b)
{
    return trsX(a.t + math::quatMulVec(a.q, b.t), math::quatMul(a.q, b.q), kUnitScale);
}
} // namespace

float ComputeClipTime(float normalizedTimeIn, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                      float& normalizedTimeOut, float& cycle, bool isNegativeTime)
{
    float time;
    if (loop)
    {
        // The fraction keeps the sign: -0.25 is cycle -0 and fraction -0.25.
        const float t = normalizedTimeIn + cycleOffset;
        // For example, -1.25 gives cycle -1 and fraction -0.25; the flag lifts that to 0.75, which
        // in a clip from 2 to 4 seconds is 3.5 seconds.
        cycle = std::trunc(t);
        time = t - cycle;
        if (isNegativeTime)
            time += 1.0f;
    }
    else
    {
        // Offset and negative-time flag play no part without looping. fmax returns its other
        // operand for a NaN, so such a time becomes 0.
        time = std::fmin(std::fmax(normalizedTimeIn, 0.0f), 1.0f);
        cycle = 0.0f;
    }
    // Reversal follows wrapping or clamping, so 0.25 becomes 0.75 and the cycle count is
    // unaffected. signbit also takes -0.0 as reversed.
    if (std::signbit(speed))
        time = 1.0f - time;
    normalizedTimeOut = time;
    return startTime + (stopTime - startTime) * time;
}

trsX GetClipX(const ClipMuscleConstant& constant, const float* values, int32_t firstSlot)
{
    return ReadX(ValueReader{constant, values}, firstSlot);
}

trsX GetClipStartX(const ClipMuscleConstant& constant, int32_t firstSlot)
{
    return ReadX(StartStopReader(constant, false), firstSlot);
}

trsX GetClipStopX(const ClipMuscleConstant& constant, int32_t firstSlot)
{
    return ReadX(StartStopReader(constant, true), firstSlot);
}

void GetHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose)
{
    ReadHumanPose(ValueReader{constant, values}, pose);
}

// The count passed lets every index from 0 up through, while -1 becomes UINT32_MAX and still reads
// its default. A null array gives a pose of defaults.
void GetHumanPose(const ClipMuscleConstant& constant, const ValueDelta* values, human::HumanPose& pose)
{
    // Like a value array, the given one has an entry for every curve.
    ReadHumanPose(DeltaReader{constant, values, values == nullptr ? 0u : UINT32_MAX - 1u, false}, pose);
}

bool HasMotionCurves(const ClipMuscleConstant& constant)
{
    // The end is the next group's first slot, so these tests hold only while the motion, root and
    // goal slots follow one another in that order.
    return HasCurves(constant, kClipMuscleMotionSlot, kClipMuscleRootSlot);
}

bool HasRootCurves(const ClipMuscleConstant& constant)
{
    return HasCurves(constant, kClipMuscleRootSlot, kClipMuscleGoalSlot);
}

bool HasHumanCurves(const ClipMuscleConstant& constant)
{
    return HasCurves(constant, kClipMuscleGoalSlot, kClipMuscleCurveSlotCount);
}

uint32_t GetClipCurveCount(const ClipMuscleConstant& constant)
{
    const Clip* clip = constant.m_Clip.Get();
    return clip == nullptr ? 0 : GetClipCurveCount(*clip);
}

trsX xformPrePow(const trsX& x, int32_t n)
{
    // By squaring: a clip played for many cycles costs log n compositions.
    trsX result;
    bool first = true;
    trsX power(x.t, x.q, kUnitScale);
    // For n = 5, binary 101, the result starts as x, two squarings make the fourth power, and
    // composing both gives the fifth. Powers of one transform commute, so operand order does not
    // matter.
    while (n > 0)
    {
        if (n & 1)
        {
            result = first ? power : Compose(power, result);
            first = false;
        }
        n >>= 1;
        if (n > 0)
            power = Compose(power, power);
    }
    return result;
}

trsX GetCycleX(const trsX& x, const trsX& start, const trsX& stop, float n, float direction)
{
    if (n == 0.0f)
        return x;
    // Two reversals cancel: n = -2 runs forwards with direction -1 and backwards with direction 1.
    const bool backwards = (n < 0.0f) != (direction < 0.0f);
    const trsX& from = backwards ? stop : start;
    const trsX& to = backwards ? start : stop;
    const float4 fromInverse = math::quatConj(from.q);
    // The inverse of from followed by to carries one end of the clip onto the other. Starting at x
    // = 1 and stopping at x = 3 without rotation, it is a shift of 2, so n = 3 shifts by 6.
    const trsX cycle(to.t + math::quatMulVec(to.q, math::quatMulVec(fromInverse, -from.t)), math::quatMul(to.q, fromInverse), kUnitScale);
    // Counts beyond the integers' range (a damaged time) stop at its end.
    const float count = std::fmin(std::fabs(n), float(INT_MAX / 2));
    const trsX power = xformPrePow(cycle, int32_t(count));
    // Compose would replace x's scale with 1, so the product is written out here.
    return trsX(power.t + math::quatMulVec(power.q, x.t), math::quatMul(power.q, x.q), x.s);
}

void LoopX(trsX& x, const float4& offsetT, const float4& offsetQ, const trsX& ref, bool keepOrientation, bool keepHeight,
           bool keepHorizontal)
{
    x.t += offsetT;
    x.q = math::normalizeSqrt(math::quatMul(offsetQ, x.q));
    if (keepOrientation)
        x.q = ref.q;
    if (keepHeight)
        x.t.y = ref.t.y;
    if (keepHorizontal)
    {
        x.t.x = ref.t.x;
        x.t.z = ref.t.z;
    }
}

void EvaluateHumanPose(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values, const MotionOutput& motion,
                       human::HumanPose& pose)
{
    GetHumanPose(constant, values, pose);
    if (constant.m_LoopTime && constant.m_LoopBlend)
    {
        float t = 0.0f;
        float cycle = 0.0f;
        // These must match the arguments EvaluateClip samples with, or the correction would be
        // weighted for another moment than the pose.
        ComputeClipTime(input.m_Time, constant.m_StartTime, constant.m_StopTime, constant.m_CycleOffset + input.m_CycleOffset, true,
                        input.m_Speed, t, cycle, input.m_Time < 0.0f);
        human::HumanPose delta;
        // At t = 0 none of the delta is added and at t = 1 all of it, which brings the stop pose
        // onto the start pose.
        human::HumanPoseWeight(delta, constant.m_LoopDeltaPose, t);
        human::HumanPoseAdd(pose, pose, delta);
    }
    // Two mirrors cancel. The loop delta applies to the unmirrored pose, so it has to be added
    // before this.
    if ((constant.m_Mirror != 0) != (input.m_Mirror != 0))
        human::HumanPoseMirror(pose, pose);
    const trsX& root = motion.m_RootX;
    // Replaces the root read from the curves. Coming after the mirroring, it leaves the motion
    // output's root as given.
    pose.m_RootX = root;
    for (int g = 0; g < human::kGoalCount; ++g)
        pose.m_Goals[g].m_X = math::mul(root, pose.m_Goals[g].m_X);
}

} // namespace animation
} // namespace jorvel
