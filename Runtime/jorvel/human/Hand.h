#pragma once
// The finger pose of one hand and the hand's finger vocabulary.

#include "Runtime/Math/Simd/trsX.h"

#include <cstdint>

namespace jorvel
{
namespace hand
{
constexpr int kFingerCount = 5;
constexpr int kPhalangeCount = 3;
constexpr int kFingerDoFCount = 4;
constexpr int kFingerValueCount = kFingerCount * kFingerDoFCount;

struct HandPose
{
    math::trsX m_GrabX;
    // Finger f, value k at 4f + k.
    float m_FingerValues[kFingerValueCount] = {};
    float m_Extra[4] = {};
};

// The 20 finger values only; the transform and the further floats stay.
void HandPoseCopy(const HandPose& source, HandPose& destination);

// No range check: fingers 0..4, phalanges 0..2, finger values 0..3.
const char* FingerName(uint32_t finger);
const char* PhalangeName(uint32_t phalange);
const char* FingerDoFName(uint32_t dof);

} // namespace hand
} // namespace jorvel
