#pragma once
// A canvas's batching result and the scheduling of its batch jobs. Batching,
// the geometry jobs and drawing are not built yet: the batches stay empty,
// scheduling only records what it was asked, and nothing is drawn.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Jobs/JobFence.h"

#include <cstdint>

namespace UI
{
struct UIInstruction;

// The settings of one canvas update's batch jobs.
struct CanvasJobData
{
    bool screenSpace = false;
    float bucketNormalizedSize = 0.0f;
    int32_t minimumBucketSize = 0;
    int32_t shaderChannelFlags = 0;
};

struct Batches
{
    MinMaxAABB bounds;
    JobFence batchFence;
    uint32_t geometryJobID = 0;

    void Destroy() {}
};

void ScheduleUIJobsForInstructions(Batches& batches, unsigned instructionCount, const UIInstruction* instructions,
                                   float alpha, unsigned totalVertexCount, unsigned totalIndexCount,
                                   CanvasJobData* settings);

// What the last scheduling call was given, and how many calls there were.
struct ScheduledUIJobs
{
    int callCount = 0;
    unsigned instructionCount = 0;
    float alpha = 0.0f;
    unsigned totalVertexCount = 0;
    unsigned totalIndexCount = 0;
    CanvasJobData settings;
};
const ScheduledUIJobs& GetScheduledUIJobs();
void ResetScheduledUIJobs();

// Which canvases were handed to which cameras, as instance-ID pairs.
struct EmittedCanvasGeometry
{
    int canvas;
    int camera;
    bool force;
};
void RecordEmittedGeometry(int canvas, int camera, bool force);
const dynamic_array<EmittedCanvasGeometry>& GetEmittedGeometry();
void ResetEmittedGeometry();

// |a x b|, capped below 2^31, truncated.
int ComputeSortGridBucketSize(float a, float b);
} // namespace UI
