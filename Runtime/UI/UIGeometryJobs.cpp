#include "Runtime/UI/UIGeometryJobs.h"

#include <cmath>

namespace UI
{
namespace
{
ScheduledUIJobs s_Scheduled;
dynamic_array<EmittedCanvasGeometry> s_Emitted(kMemDynamicArray);
}

void RecordEmittedGeometry(int canvas, int camera, bool force)
{
    s_Emitted.push_back(EmittedCanvasGeometry{canvas, camera, force});
}

const dynamic_array<EmittedCanvasGeometry>& GetEmittedGeometry()
{
    return s_Emitted;
}

void ResetEmittedGeometry()
{
    s_Emitted.clear();
}

void ScheduleUIJobsForInstructions(Batches&, unsigned instructionCount, const UIInstruction*, float alpha,
                                   unsigned totalVertexCount, unsigned totalIndexCount, CanvasJobData* settings)
{
    ++s_Scheduled.callCount;
    s_Scheduled.instructionCount = instructionCount;
    s_Scheduled.alpha = alpha;
    s_Scheduled.totalVertexCount = totalVertexCount;
    s_Scheduled.totalIndexCount = totalIndexCount;
    s_Scheduled.settings = settings != nullptr ? *settings : CanvasJobData();
}

const ScheduledUIJobs& GetScheduledUIJobs()
{
    return s_Scheduled;
}

void ResetScheduledUIJobs()
{
    s_Scheduled = ScheduledUIJobs();
}

int ComputeSortGridBucketSize(float a, float b)
{
    // The largest float below 2^31.
    const float kCap = 2147483520.0f;
    float size = std::fabs(a * b);
    if (!(size <= kCap))
        size = kCap;
    return int(size);
}
} // namespace UI
