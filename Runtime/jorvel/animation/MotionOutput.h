#pragma once
// The root motion of one evaluation and its blending through mixers, blend
// trees and layers, gated by the root-motion and humanoid flags and the
// humanoid mask. Plain records; one per job.

#include "Runtime/jorvel/human/HumanPose.h"

namespace jorvel
{
namespace animation
{
struct MotionOutput
{
    // Seconds over which the deltas were measured; never copied or blended.
    float m_DeltaTime = 0.0f;
    math::float4 m_Velocity;
    // Rotation vector (axis × radians) per second.
    math::float4 m_AngularVelocity;
    math::trsX m_RootX;
    math::trsX m_MotionX;
    math::trsX m_MotionStartX;
    math::trsX m_MotionStopX;
    math::trsX m_LeftFootGoalX;
    math::trsX m_RightFootGoalX;
    math::trsX m_LeftFootDeltaX;
    math::trsX m_RightFootDeltaX;
    float m_LeftFootSpeedT = 0.0f;
    float m_LeftFootSpeedQ = 0.0f;
    float m_RightFootSpeedT = 0.0f;
    float m_RightFootSpeedQ = 0.0f;
    float m_GravityWeight = 0.0f;
    float m_FootPivotWeight = 0.0f;
    math::trsX m_TargetX;
};

void MotionOutputClear(MotionOutput& output);
void MotionOutputClearAdditiveLayer(MotionOutput& output);
void MotionOutputCopy(MotionOutput& destination, const MotionOutput& source, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask);
// The accumulator is not a valid output before BlendEnd.
void MotionOutputBlendBegin(MotionOutput& accumulator, bool hasRootMotion, bool isHuman);
void MotionOutputBlendNode(MotionOutput& accumulator, const MotionOutput& input, float weight, bool hasRootMotion, bool isHuman,
                           const human::HumanPoseMask& mask);
void MotionOutputBlendEnd(MotionOutput& accumulator, bool hasRootMotion, bool isHuman, const human::HumanPoseMask& mask, const float& sumWeight);
void MotionAddOverrideLayer(MotionOutput& output, const MotionOutput& layer, float weight, bool hasRootMotion, bool isHuman,
                            const human::HumanPoseMask& mask);

math::float4 MotionOutputGetDeltaPosition(const MotionOutput& output);
math::float4 MotionOutputGetDeltaRotation(const MotionOutput& output);
math::trsX MotionOutputGetDeltaTransform(const MotionOutput& output);
void MotionOutputSetDeltaPosition(MotionOutput& output, const math::float4& position);
void MotionOutputSetDeltaRotation(MotionOutput& output, const math::float4& rotation);
void MotionOutputSetDeltaTransform(MotionOutput& output, const math::trsX& x);

} // namespace animation
} // namespace jorvel
