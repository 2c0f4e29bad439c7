#pragma once
// A short fade that hides a jump in a continuous stream of interleaved float
// samples: the last frames before a gap fade out, the first after it fade in.
// No thread check: the thread that produces the stream calls it; the shared
// curve is computed on first use and only read afterwards.

#include <cstdint>

class DiscontinuityHandler
{
public:
    static constexpr int kFadeFrames = 64;

    // A handler made with `fadeInPending` fades in the first samples it sees.
    DiscontinuityHandler(uint16_t channels, bool fadeInPending)
        : m_Channels(channels), m_FadeOutApplied(fadeInPending)
    {
    }

    uint16_t GetChannelCount() const { return m_Channels; }
    // Samples a full fade covers: channels × 64.
    uint32_t FadeSampleCount() const { return static_cast<uint32_t>(m_Channels) * kFadeFrames; }
    // Set by a fade-out, cleared by a fade-in: the stream owes a fade-in.
    bool IsFadeOutApplied() const { return m_FadeOutApplied; }

    // Fades in the first frames of `buffer` (`samples` interleaved values) in
    // place; fewer than 64 frames get the whole curve stretched over them.
    void ApplyFadeIn(float* buffer, uint32_t samples);
    // Writes the faded last frames of `input` to `output` (frames × channels
    // values); `output` may be the faded frames' own memory.
    void ApplyFadeOut(const float* input, uint32_t samples, float* output);

    // The 64 rising values 0.5 − 0.5·cos(i·π/64).
    static const float* GetFadeInCurve();

private:
    uint16_t m_Channels;
    bool m_FadeOutApplied;
};
