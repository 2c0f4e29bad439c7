#pragma once
// Dense curves: samples at a fixed rate, interpolated linearly.

#include "Runtime/Serialize/OffsetPtr.h"

#include <cstdint>

namespace jorvel
{
namespace animation
{
// m_SampleArray holds m_FrameCount x m_CurveCount floats, frame after frame;
// m_SampleArraySize is its length in floats.
struct DenseClip
{
    uint32_t m_FrameCount = 0;
    uint32_t m_CurveCount = 0;
    float m_SampleRate = 0.0f;
    float m_BeginTime = 0.0f;
    uint32_t m_SampleArraySize = 0;
    OffsetPtr<float> m_SampleArray;
};

// The two frames around time and the fraction between them; the fraction
// keeps the sign of the time's distance from the beginning, so times before
// it extrapolate from the first two frames. Both frames are null when the
// clip has no whole frame.
void PrepareBlendValues(const DenseClip& clip, float time, const float*& previous, const float*& next, float& fraction);
// One value per curve of the clip into output.
void SampleClip(const DenseClip& clip, float time, float* output);
} // namespace animation
} // namespace jorvel
