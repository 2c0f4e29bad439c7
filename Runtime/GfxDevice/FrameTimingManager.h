/*
 * Answers every timing query with zero through a virtual interface that a derived class can
 * override, so code dividing by a timer frequency has to test for zero first.
 */
#pragma once
// The frame-timing service; on this platform it captures nothing.

#include <cstdint>

class FrameTimingManager
{
public:
    virtual ~FrameTimingManager() {}
    virtual void CaptureFrameTimings() {}
    virtual uint32_t CaptureFrameTimings(uint32_t) { return 0; }
    virtual float GetVSyncsPerSecond() { return 0.0f; }
    virtual uint64_t GetGpuTimerFrequency() { return 0; }
    virtual uint64_t GetCpuTimerFrequency() { return 0; }
};

extern FrameTimingManager* gFrameTimingManager;

void InitFrameTimingManager();
void ReleaseFrameTimingManager();
