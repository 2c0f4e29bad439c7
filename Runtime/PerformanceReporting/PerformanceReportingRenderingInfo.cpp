#include "Runtime/PerformanceReporting/PerformanceReportingRenderingInfo.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace VorlaEngine
{
namespace Analytics
{
namespace
{
    // Finer bins near the usual frame times, coarser ones for the long frames.
    const uint32_t kBinRange[] = {30, 60, 70, 80, 90, 100, 110, 120};
    const float kThresholds[] = {0.0005f, 0.001f, 0.002f, 0.004f, 0.008f, 0.016f, 0.032f, 0.064f};

    const float kAverageKeep = 0.9f;
    const float kAverageTake = 0.10000002f;

    // An entry taken out with the current frame's weight may hold less than
    // that weight: take out what is there, never wrap below zero.
    inline void SubtractAtMost(uint32_t& count, uint32_t amount)
    {
        count -= std::min(count, amount);
    }
}

    PerformanceReportingRenderingInfo::PerformanceReportingRenderingInfo(int targetFrameRate)
    {
        const uint32_t rate = targetFrameRate < 1 ? 60u : static_cast<uint32_t>(targetFrameRate);
        m_TargetFrameTime = 1.0f / static_cast<float>(rate);

        m_BinEdges[0] = 0.005f;
        uint32_t j = 0;
        for (uint32_t i = 0; i < kBinCount - 2; ++i)
        {
            if (i >= kBinRange[j])
                ++j;
            m_BinEdges[i + 1] = m_BinEdges[i] + kThresholds[j];
        }
        m_BinEdges[kBinCount - 1] = std::numeric_limits<float>::infinity();

        m_TargetBin = FindBin(m_TargetFrameTime);
        const uint32_t windowSize = rate * 120u;
        m_Window.resize_initialized(windowSize, m_TargetBin);
        m_FrameBins[m_TargetBin] = windowSize;
    }

    uint32_t PerformanceReportingRenderingInfo::FindBin(float frameTime) const
    {
        // A NaN is greater than no edge and lands in the last bin.
        for (uint32_t k = 0; k < kBinCount; ++k)
        {
            if (m_BinEdges[k] > frameTime)
                return k;
        }
        return kBinCount - 1;
    }

    void PerformanceReportingRenderingInfo::Measure(float frameTime, float minimumSpan, uint32_t drawCalls, uint32_t batches)
    {
        const uint32_t k = FindBin(frameTime);
        // The NaN-safe larger of the two: a NaN frame counts as one target frame.
        const float time = frameTime > m_TargetFrameTime ? frameTime : m_TargetFrameTime;
        ++m_FrameCounter;

        const uint32_t weight = static_cast<uint32_t>(time / m_TargetFrameTime);
        const uint32_t dropped = static_cast<uint32_t>((time - m_TargetFrameTime) / m_TargetFrameTime);

        const uint32_t windowSize = static_cast<uint32_t>(m_Window.size());
        const uint32_t next = (m_WritePosition + 1) % windowSize;
        const uint32_t old = m_Window[next];

        if (m_FrameCounter >= 120)
        {
            // Only bin indices are kept, so the oldest entry goes out with the
            // current frame's weight and dropped count.
            if (old > m_TargetBin)
                SubtractAtMost(m_DroppedFrames, dropped);
            SubtractAtMost(m_FrameBins[old], weight);
            --m_FrameCounter;
        }

        m_Window[m_WritePosition] = k;
        m_WritePosition = next;

        m_FrameBins[k] += weight;
        if (k > m_TargetBin)
            m_DroppedFrames += dropped;

        m_Span += time;
        if (m_Span >= minimumSpan && m_DroppedFrames > m_WorstDroppedFrames)
        {
            m_Span = 0.0f;
            m_WorstDroppedFrames = m_DroppedFrames;
            std::memcpy(m_WorstBins, m_FrameBins, sizeof(m_WorstBins));
        }

        m_DrawCallAverage = m_DrawCallAverage * kAverageKeep + static_cast<float>(drawCalls) * kAverageTake;
        m_BatchAverage = m_BatchAverage * kAverageKeep + static_cast<float>(batches) * kAverageTake;
    }
}
}
