#include "Runtime/jorvel/animation/DenseClip.h"

#include <cmath>

namespace jorvel
{
namespace animation
{
namespace
{
// Frames that lie wholly inside the sample array; a stored frame count larger
// than the array would read past it.
uint32_t StoredFrameCount(const DenseClip& clip)
{
    if (clip.m_CurveCount == 0 || clip.m_SampleArray.IsNull())
        return 0;
    const uint32_t whole = clip.m_SampleArraySize / clip.m_CurveCount;
    return clip.m_FrameCount < whole ? clip.m_FrameCount : whole;
}
} // namespace

void PrepareBlendValues(const DenseClip& clip, float time, const float*& previous, const float*& next, float& fraction)
{
    previous = next = nullptr;
    fraction = 0.0f;
    const uint32_t frames = StoredFrameCount(clip);
    if (frames == 0)
        return;
    float s = (time - clip.m_BeginTime) * clip.m_SampleRate;
    // Keeps the integer conversion defined; NaN lands on the first frame.
    constexpr float kLimit = 1.0e9f;
    if (!(s > -kLimit))
        s = -kLimit;
    else if (s > kLimit)
        s = kLimit;
    const float whole = std::trunc(s);
    fraction = s - whole;
    const int64_t i = static_cast<int64_t>(whole);
    const int64_t last = static_cast<int64_t>(frames) - 1;
    int64_t prev = i > 0 ? i : 0;
    int64_t nxt = i >= 0 ? i + 1 : 0;
    prev = prev < last ? prev : last;
    nxt = nxt < last ? nxt : last;
    previous = clip.m_SampleArray.Get() + prev * clip.m_CurveCount;
    next = clip.m_SampleArray.Get() + nxt * clip.m_CurveCount;
}

void SampleClip(const DenseClip& clip, float time, float* output)
{
    const float* previous;
    const float* next;
    float fraction;
    PrepareBlendValues(clip, time, previous, next, fraction);
    if (previous == nullptr)
    {
        for (uint32_t c = 0; c < clip.m_CurveCount; ++c)
            output[c] = 0.0f;
        return;
    }
    for (uint32_t c = 0; c < clip.m_CurveCount; ++c)
        output[c] = previous[c] + fraction * (next[c] - previous[c]);
}
} // namespace animation
} // namespace jorvel
