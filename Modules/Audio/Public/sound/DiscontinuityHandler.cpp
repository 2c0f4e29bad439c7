/*
 * Scales the edges of an interleaved float stream with a 64-entry raised-cosine curve, over at
 * most 64 frames per call. Both fades turn the sample count into whole frames, walk the shared
 * curve through StepAt and interpolate between two entries; the fade-out reads the curve mirrored.
 * One flag links them, set by the fade-out and cleared by the fade-in, and a caller reads it to
 * learn that a fade-in is due.
 */
#include "Modules/Audio/Public/sound/DiscontinuityHandler.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
constexpr int kLast = DiscontinuityHandler::kFadeFrames - 1;

// A curve point read between entry floor(pos) and the one a step further, so
// a fade over fewer than 64 frames still runs the whole curve.
struct FadeStep
{
    int index;
    int next;
    float fraction;
};

// With 32 frames the step is 2, so frame 5 reads entry 10 with entry 12 as its neighbour. Frame 31
// lands on entry 62, and its neighbour 64 is capped to 63 to stay inside the curve.
FadeStep StepAt(uint32_t frame, float step)
{
    const float pos = static_cast<float>(frame) * step;
    const float base = std::floor(pos);
    const int index = static_cast<int>(base);
    const int next = std::min(kLast, static_cast<int>(std::floor(base + step)));
    return {index, next, pos - base};
}

// Samples short of a whole frame are dropped: 7 stereo samples make 3 frames. Zero channels give
// no frames instead of a division by zero.
uint32_t FrameCount(uint32_t samples, uint16_t channels)
{
    return channels == 0 ? 0 : samples / channels;
}
} // namespace

const float* DiscontinuityHandler::GetFadeInCurve()
{
    // Magic statics make the first use thread-safe; the curve is read-only after.
    static const std::array<float, kFadeFrames> curve = [] {
        std::array<float, kFadeFrames> values{};
        for (int i = 0; i < kFadeFrames; ++i)
            values[i] = 0.5f - 0.5f * std::cos(static_cast<float>(i) * 0.049087387f);
        return values;
    }();
    return curve.data();
}

void DiscontinuityHandler::ApplyFadeIn(float* buffer, uint32_t samples)
{
    const uint32_t frames = FrameCount(samples, m_Channels);
    const uint32_t n = std::min<uint32_t>(frames, kFadeFrames);
    if (n > 0)
    {
        const float* curve = GetFadeInCurve();
        const float step = static_cast<float>(kFadeFrames) / static_cast<float>(n);
        for (uint32_t i = 0; i < n; ++i)
        {
            const FadeStep at = StepAt(i, step);
            const float a = curve[at.index];
            const float b = curve[at.next];
            const float gain = a + at.fraction * (b - a);
            float* frame = buffer + static_cast<size_t>(i) * m_Channels;
            for (uint16_t c = 0; c < m_Channels; ++c)
                frame[c] *= gain;
        }
    }
    m_FadeOutApplied = false;
}

void DiscontinuityHandler::ApplyFadeOut(const float* input, uint32_t samples, float* output)
{
    const uint32_t frames = FrameCount(samples, m_Channels);
    const uint32_t n = std::min<uint32_t>(frames, kFadeFrames);
    if (n > 0)
    {
        const float* curve = GetFadeInCurve();
        const float step = static_cast<float>(kFadeFrames) / static_cast<float>(n);
        // The fade ends on the last whole frame: of 100 frames, it starts at frame 36.
        const float* faded = input + static_cast<size_t>(frames - n) * m_Channels;
        for (uint32_t j = 0; j < n; ++j)
        {
            const FadeStep at = StepAt(j, step);
            // Read from the far end, a full fade starts at entry 63, about 0.9994, and ends at
            // entry 0, which is silence.
            const float a = curve[kLast - at.index];
            const float b = curve[kLast - at.next];
            const float gain = a + at.fraction * (b - a);
            for (uint16_t c = 0; c < m_Channels; ++c)
            {
                const size_t k = static_cast<size_t>(j) * m_Channels + c;
                output[k] = gain * faded[k];
            }
        }
    }
    m_FadeOutApplied = true;
}
