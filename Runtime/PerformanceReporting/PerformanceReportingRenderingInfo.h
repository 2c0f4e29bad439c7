#pragma once
// The frame-time measure: a histogram of the frames of the last two minutes at
// the target rate (a ring of their bins), the frames they dropped, and a copy
// of the histogram taken whenever a worse stretch than any before is reached.
// Per frame it searches at most 120 edges and allocates nothing.

#include "Runtime/Containers/dynamic_array.h"

#include <cstdint>

namespace VorlaEngine
{
namespace Analytics
{
    class PerformanceReportingRenderingInfo
    {
    public:
        static const uint32_t kBinCount = 120;

        // A rate below 1 (unlimited, unset) measures against 60 frames per second.
        explicit PerformanceReportingRenderingInfo(int targetFrameRate);

        // One frame of `frameTime` seconds; a copy is taken only after at
        // least `minimumSpan` seconds of frames since the last one. The
        // draw-call and batch counts are the device's for the frame.
        void Measure(float frameTime, float minimumSpan, uint32_t drawCalls, uint32_t batches);

        // The first bin whose upper edge is greater than `frameTime` (119 when none is).
        uint32_t FindBin(float frameTime) const;

        const uint32_t* GetFrameBins() const { return m_FrameBins; }
        const uint32_t* GetWorstBins() const { return m_WorstBins; }
        const float* GetBinEdges() const { return m_BinEdges; }
        uint32_t GetWindowSize() const { return static_cast<uint32_t>(m_Window.size()); }
        uint32_t GetWritePosition() const { return m_WritePosition; }
        uint32_t GetDroppedFrames() const { return m_DroppedFrames; }
        uint32_t GetWorstDroppedFrames() const { return m_WorstDroppedFrames; }
        uint32_t GetTargetBin() const { return m_TargetBin; }
        uint32_t GetFrameCounter() const { return m_FrameCounter; }
        float GetSpan() const { return m_Span; }
        float GetDrawCallAverage() const { return m_DrawCallAverage; }
        float GetBatchAverage() const { return m_BatchAverage; }
        float GetTargetFrameTime() const { return m_TargetFrameTime; }

    private:
        uint32_t m_FrameBins[kBinCount] = {};
        uint32_t m_WorstBins[kBinCount] = {};
        float m_BinEdges[kBinCount] = {};
        dynamic_array<uint32_t> m_Window{kMemCloudService};
        uint32_t m_WritePosition = 0;
        uint32_t m_DroppedFrames = 0;
        uint32_t m_WorstDroppedFrames = 0;
        uint32_t m_TargetBin = 0;
        uint32_t m_FrameCounter = 0;
        float m_Span = 0.0f;
        float m_DrawCallAverage = 0.0f;
        float m_BatchAverage = 0.0f;
        float m_TargetFrameTime = 0.0f;
    };
}
}
