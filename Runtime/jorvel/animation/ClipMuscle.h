#pragma once
// What a muscle clip's sampled values mean: its clip time and cycle at a
// playback time, the transforms and humanoid pose held in its clip-muscle
// slots, and the transform algebra across loop cycles. Value arrays hold one
// float per curve of the clip, as the clip evaluation writes them; the
// constant's curve indices are trusted to lie inside them. Stateless; any
// thread.

#include "Runtime/jorvel/animation/ClipMuscleConstant.h"
#include "Runtime/jorvel/human/HumanPose.h"

namespace jorvel
{
namespace animation
{
struct MotionOutput;

// The per-evaluation input of one muscle clip.
struct ClipMuscleInput
{
    // Normalized times.
    float m_Time = 0.0f;
    float m_PreviousTime = 0.0f;
    // Its sign reverses the clip; its magnitude divides clip time into real time.
    float m_Speed = 1.0f;
    uint8_t m_Mirror = 0;
    // Added to the constant's.
    float m_CycleOffset = 0.0f;
    uint8_t m_AccumulateCycles = 0;
    uint8_t m_MotionRelativeToStart = 1;
};

// The clip time in seconds; cycle: the whole cycles of a looping clip.
// isNegativeTime: the input's current time is below 0. A looping clip's
// normalizedTimeOut is the signed fraction of time + offset, plus 1 with the
// flag, so it leaves [0, 1] when the flag does not match that sum's sign
// (a previous time below 0 while the current one is not, or an offset that
// moves the time across 0).
float ComputeClipTime(float normalizedTimeIn, float startTime, float stopTime, float cycleOffset, bool loop, float speed,
                      float& normalizedTimeOut, float& cycle, bool isNegativeTime);

// Seven slots from firstSlot: translation, then rotation (normalised); a
// slot without a curve reads 0, a rotation's w 1.
math::trsX GetClipX(const ClipMuscleConstant& constant, const float* values, int32_t firstSlot);
math::trsX GetClipStartX(const ClipMuscleConstant& constant, int32_t firstSlot);
math::trsX GetClipStopX(const ClipMuscleConstant& constant, int32_t firstSlot);

// Root, goal transforms, muscles, fingers and translation offsets; the goals'
// weights and hints and the look-at are left as they are.
void GetHumanPose(const ClipMuscleConstant& constant, const float* values, human::HumanPose& pose);
// The pose at the clip's start, from each curve's start value.
void GetHumanPose(const ClipMuscleConstant& constant, const ValueDelta* values, human::HumanPose& pose);

bool HasMotionCurves(const ClipMuscleConstant& constant);
bool HasRootCurves(const ClipMuscleConstant& constant);
bool HasHumanCurves(const ClipMuscleConstant& constant);
// 0 for a constant without curve data.
uint32_t GetClipCurveCount(const ClipMuscleConstant& constant);

// x composed with itself n times (scale 1); the identity for n <= 0.
math::trsX xformPrePow(const math::trsX& x, int32_t n);
// x moved by n whole clip cycles, each cycle the motion from start to stop;
// a negative n or direction (not both) runs the cycles backwards.
math::trsX GetCycleX(const math::trsX& x, const math::trsX& start, const math::trsX& stop, float n, float direction);
// Offsets x (translation unrotated), then pins the chosen parts to ref as
// it is after the offset.
void LoopX(math::trsX& x, const math::float4& offsetT, const math::float4& offsetQ, const math::trsX& ref, bool keepOrientation,
           bool keepHeight, bool keepHorizontal);

// The clip's pose at the input's time, loop-corrected and mirrored as the
// clip and input say, placed in the motion output's root frame.
void EvaluateHumanPose(const ClipMuscleConstant& constant, const ClipMuscleInput& input, const float* values, const MotionOutput& motion,
                       human::HumanPose& pose);

} // namespace animation
} // namespace jorvel
