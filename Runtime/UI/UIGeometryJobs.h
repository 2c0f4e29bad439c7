#pragma once
// The chain of jobs that turns a canvas's instructions into batches and
// writes their vertices and indices. Scheduling is not built yet: it only
// records what it was asked, and emitting only records canvas and camera.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/UI/Batches.h"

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
