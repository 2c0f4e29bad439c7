// Root motion of a looping root clip across a cycle end, beside the same
// heading, offset, cycle and delta algebra on Eigen's quaternions and vectors.
#include "Runtime/jorvel/animation/ClipMuscleTables.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Runtime/jorvel/animation/RootMotion.h"

#include <Eigen/Geometry>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace
{
using jorvel::animation::ClipMuscleConstant;
using jorvel::animation::ValueDelta;

// The seven root slots at the clip's start and stop and at the two times.
const float kStart[7] = {0.0f, 1.0f, 0.0f, 0.0f, 0.1f, 0.0f, 0.995f};
const float kStop[7] = {0.2f, 1.0f, 1.5f, 0.0f, 0.4f, 0.0f, 0.917f};
const float kPrevious[7] = {0.18f, 0.98f, 1.35f, 0.02f, 0.37f, 0.01f, 0.93f};
const float kCurrent[7] = {0.03f, 1.02f, 0.2f, -0.01f, 0.13f, 0.0f, 0.99f};
// With a stop time of 1, 0.9 lies in the first cycle and 1.1 in the second, so the step crosses
// one cycle end.
constexpr float kPreviousTime = 0.9f;
constexpr float kTime = 1.1f;
constexpr float kOffsetDegrees = 30.0f;

// Keeps the start and stop values beside the constant that is set to refer to them, so both have
// the same lifetime.
struct RootClip
{
    ClipMuscleConstant constant;
    ValueDelta deltas[7];
};

void BM_EvaluateRootMotion_Loop(benchmark::State& state)
{
    std::unique_ptr<RootClip> clip = std::make_unique<RootClip>();
    for (int s = 0; s < 7; ++s)
    {
        // Maps the seven root slots straight to deltas 0 to 6: three for position, four for
        // rotation.
        clip->constant.m_CurveIndexArray[jorvel::animation::kClipMuscleRootSlot + s] = s;
        clip->deltas[s] = {kStart[s], kStop[s]};
    }
    clip->constant.m_ValueArrayDeltaCount = 7;
    clip->constant.m_StartStopValues.Set(clip->deltas);
    clip->constant.m_StopTime = 1.0f;
    clip->constant.m_LoopTime = 1;
    clip->constant.m_OrientationOffsetY = kOffsetDegrees;
    jorvel::animation::ClipMuscleInput input;
    input.m_PreviousTime = kPreviousTime;
    input.m_Time = kTime;
    float previous[7], current[7];
    // Local, writable copies, so that the loop can hide their values from the compiler and the
    // work is not folded into constants.
    std::copy(kPrevious, kPrevious + 7, previous);
    std::copy(kCurrent, kCurrent + 7, current);
    jorvel::animation::MotionOutput output;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(previous);
        benchmark::DoNotOptimize(current);
        jorvel::animation::EvaluateRootMotion(clip->constant, input, previous, current, output, false);
        benchmark::DoNotOptimize(output);
    }
}
BENCHMARK(BM_EvaluateRootMotion_Loop);

struct EigenX
{
    Eigen::Vector3f t;
    Eigen::Quaternionf q;
};

EigenX ReadX(const float* v)
{
    // Floats 3 to 6 are x, y, z and w, but Eigen's constructor takes w first. The constants are
    // only roughly of unit length, hence the normalisation.
    return {Eigen::Vector3f(v[0], v[1], v[2]), Eigen::Quaternionf(v[6], v[3], v[4], v[5]).normalized()};
}

// Keeps just the turn about y. u is where q sends the up axis; the first factor of p turns u back
// to up, so p leaves up in place and has only y and w parts, apart from rounding. Its length is
// left for the last line to correct.
Eigen::Quaternionf EigenHeading(const Eigen::Quaternionf& q)
{
    const Eigen::Vector3f up = Eigen::Vector3f(0.0f, 1.0f, 0.0f);
    const Eigen::Vector3f u = q * up;
    const Eigen::Vector3f c = u.cross(up);
    const Eigen::Quaternionf p = Eigen::Quaternionf(u.dot(up) + u.norm(), c.x(), c.y(), c.z()) * q;
    const Eigen::Quaternionf h(p.w(), 0.0f, p.y(), 0.0f);
    // If q turns up upside down, u.dot(up) + u.norm() and the cross product are all 0, so p has no
    // length to divide by and the identity stands in.
    return h.y() * h.y() + h.w() * h.w() > 1e-30f ? h.normalized() : Eigen::Quaternionf::Identity();
}

// Applies b first, then a.
EigenX Compose(const EigenX& a, const EigenX& b) { return {a.t + a.q * b.t, a.q * b.q}; }

struct EigenMotion
{
    float deltaTime;
    Eigen::Vector3f velocity;
    Eigen::Vector3f angularVelocity;
    EigenX root, motion, start, stop;
};

void BM_EigenRootMotion_Loop(benchmark::State& state)
{
    float start[7], stop[7], previous[7], current[7];
    std::copy(kStart, kStart + 7, start);
    std::copy(kStop, kStop + 7, stop);
    std::copy(kPrevious, kPrevious + 7, previous);
    std::copy(kCurrent, kCurrent + 7, current);
    float previousTime = kPreviousTime, time = kTime, degrees = kOffsetDegrees;
    EigenMotion out;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(previous);
        benchmark::DoNotOptimize(current);
        benchmark::DoNotOptimize(time);
        float cc, cp;
        // Stores the whole part in cc, the cycle number: 1 for 1.1, and 0 for 0.9 below.
        std::modf(time, &cc);
        std::modf(previousTime, &cp);

        const EigenX bodyC = ReadX(current), bodyP = ReadX(previous);
        EigenX S = ReadX(start), E = ReadX(stop), C = bodyC, P = bodyP;
        const float f = degrees * 0.017453292f;
        // Shifting by pi, removing whole turns and shifting back brings the angle within half a
        // turn: 30 degrees stays 30, 270 becomes -90. The factor 0.5 gives the half angle a
        // quaternion needs.
        const float a = std::fabs(f) + 3.1415927f;
        const float half = std::clamp(0.5f * std::copysign(1.0f, f) * (a - 6.2831855f * std::trunc(a / 6.2831855f) - 3.1415927f),
                                      -1.5707954f, 1.5707954f);
        const Eigen::Quaternionf offset(std::cos(half), 0.0f, std::sin(half), 0.0f);
        // All four are reduced to a heading plus offset but keep their positions. C and P are
        // copies, so bodyC still has its full rotation for the root below.
        for (EigenX* x : {&S, &E, &C, &P})
            x->q = (offset * EigenHeading(x->q)).normalized();

        const Eigen::Quaternionf cInverse = C.q.conjugate();
        // The body seen from its own heading frame. C kept the body's position, so the translation
        // is zero and only the rotation beyond the heading remains.
        const EigenX root{cInverse * (bodyC.t - C.t), cInverse * bodyC.q};

        const Eigen::Quaternionf sInverse = S.q.conjugate();
        // The stop frame times the inverse of the start frame: the movement of one whole cycle.
        const EigenX cycle{E.t + E.q * (sInverse * -S.t), E.q * sInverse};
        EigenX moved = C;
        // Runs once here, as 1 - 0 = 1. Without it the step would look like a jump back from z
        // 1.35 to z 0.2 instead of going on into the next cycle.
        for (int n = int(std::trunc(cc - cp)); n > 0; --n)
            moved = Compose(cycle, moved);
        const Eigen::Quaternionf pInverse = P.q.conjugate();
        // Turns the step into the previous frame's own axes.
        Eigen::Vector3f dt = pInverse * (moved.t - P.t);
        const Eigen::Quaternionf dq = pInverse * moved.q;
        // Keeps the division below from blowing up when the step is close to a half turn and w is
        // near 0.
        const float w = std::fabs(dq.w()) < 1e-6f ? 1e-6f : dq.w();
        const Eigen::Quaternionf turn = Eigen::Quaternionf(1.0f, 0.0f, dq.y() / w, 0.0f).normalized();

        const float seconds = time - previousTime;
        out.deltaTime = seconds;
        out.velocity = dt / seconds;
        const float s = turn.vec().norm();
        // s is the sine of half the angle, so the angle is 2 * asin(s). Capping s at 1 stops
        // rounding from giving asin an invalid input, and the zero case avoids 0 / 0.
        out.angularVelocity = s == 0.0f ? Eigen::Vector3f::Zero() : Eigen::Vector3f(turn.vec() / s * (2.0f * std::asin(std::fmin(s, 1.0f)) / seconds));
        out.root = root;
        const EigenX sInverseX{sInverse * -S.t, sInverse};
        // Motion and stop are expressed relative to the start frame, which is why the start itself
        // is the identity.
        out.motion = Compose(sInverseX, C);
        out.start = {Eigen::Vector3f::Zero(), Eigen::Quaternionf::Identity()};
        out.stop = Compose(sInverseX, E);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_EigenRootMotion_Loop);
} // namespace
