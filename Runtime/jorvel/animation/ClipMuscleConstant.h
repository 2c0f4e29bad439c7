#pragma once
// The relocatable constant of a muscle clip, fields in their stored order.

#include "Runtime/jorvel/human/HumanPose.h"
#include "Runtime/Serialize/OffsetPtr.h"

#include <cstdint>

namespace jorvel
{
namespace animation
{
struct Clip;

// A curve's value at the clip's start time and at its stop time.
struct ValueDelta
{
    float m_Start = 0.0f;
    float m_Stop = 0.0f;
};

constexpr int kClipMuscleCurveSlotCount = 200;

struct ClipMuscleConstant
{
    // Added to the pose at the clip's stop, gives the pose at its start.
    human::HumanPose m_LoopDeltaPose;
    math::trsX m_BodyStartX;
    math::trsX m_BodyStopX;
    // Relative to the body, at the clip's start.
    math::trsX m_LeftFootStartX;
    math::trsX m_RightFootStartX;
    // Read by no core routine.
    math::float4 m_Reserved4;
    OffsetPtr<Clip> m_Clip;
    float m_StartTime = 0.0f;
    float m_StopTime = 0.0f;
    // Degrees.
    float m_OrientationOffsetY = 0.0f;
    float m_Level = 0.0f;
    // Cycles.
    float m_CycleOffset = 0.0f;
    float m_ReservedF = 0.0f;
    // Per clip-muscle slot, the slot's curve in the clip's value array; -1 none.
    int32_t m_CurveIndexArray[kClipMuscleCurveSlotCount];
    uint32_t m_ValueArrayDeltaCount = 0;
    OffsetPtr<ValueDelta> m_StartStopValues;
    // One float per curve, or none.
    uint32_t m_ValueArrayReferencePoseCount = 0;
    OffsetPtr<float> m_ValueArrayReferencePose;
    uint8_t m_Mirror = 0;
    uint8_t m_LoopTime = 0;
    uint8_t m_LoopBlend = 0;
    uint8_t m_BakeRootOrientation = 0;
    uint8_t m_BakeRootPositionY = 0;
    uint8_t m_BakeRootPositionXZ = 0;
    uint8_t m_ReservedFlag = 0;
    uint8_t m_AlignStartOrientation = 0;
    uint8_t m_AlignStartPositionY = 0;
    uint8_t m_AlignStartPositionXZ = 0;
    uint8_t m_HeightFromLowestFoot = 0;

    ClipMuscleConstant()
    {
        for (int32_t& index : m_CurveIndexArray)
            index = -1;
    }
};

} // namespace animation
} // namespace jorvel
