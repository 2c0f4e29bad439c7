#pragma once
// The chain of jobs one canvas update schedules: expand the instructions
// into one renderable per drawn sub-mesh in parallel blocks, combine the
// blocks, depth-sort, cut into batches, and, as a geometry job of the
// device, write every element's vertices and indices into the canvas's own
// buffers. Only the main thread schedules; it completes the canvas's batch
// fence before it reads the batches again.

#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/UI/Batches.h"
#include "Runtime/UI/DepthSort.h"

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
    // Keep the geometry records in the batches for a later mesh swap.
    bool keepGeometryPlan = false;
};

// A mesh of the last build and the one that took its place.
struct MeshSwap
{
    SharedMeshData* from;
    SharedMeshData* to;
};

// How many times batches were sorted and their geometry written since start
// (main thread): a frame that changed nothing on any canvas adds none.
uint64_t GetCanvasBatchRebuildCount();

void ScheduleUIJobsForInstructions(Batches& batches, unsigned instructionCount, const UIInstruction* instructions,
                                   float alpha, unsigned totalVertexCount, unsigned totalIndexCount,
                                   CanvasJobData* settings);
// Writes the last build's geometry again, the meshes of its records
// swapped as listed (sorted by from), and leaves the batches as they are:
// for inputs that differ from that build's only in those meshes. False,
// with nothing done, when the batches kept no plan or would draw nothing.
bool ScheduleUIGeometryJobForSwappedMeshes(Batches& batches, const MeshSwap* swaps, size_t swapCount,
                                           unsigned totalVertexCount, unsigned totalIndexCount,
                                           const CanvasJobData& settings);
// How many times a build's geometry was written again without a sort (main thread).
uint64_t GetCanvasGeometryRewriteCount();

// The vertex layout and the buffers for the totals; buffers a camera
// renderer still holds are never reused.
void PrepareOutput(Batches& batches, unsigned vertexCount, unsigned indexCount, int shaderChannelFlags);
ShaderChannelMask CalculateShaderChannelMask(int shaderChannelFlags);
// Bytes of one vertex: 24 plus the optional channels.
uint32_t CalculateVertexStride(int shaderChannelFlags);
// The record's vertices as the geometry job writes them: transformed,
// tinted, in the layout of the channel flags, one stride apart from out on.
// The record's mesh must hold its vertex range.
void WriteRecordVertices(const TransformGeometryInstruction& record, int shaderChannelFlags, bool linearColorSpace,
                         uint8_t* out);

// Fills r from sub-mesh slot n of the instruction; r.valid says whether it is drawn.
// The materials found loaded so far in one block of instructions, so each is
// looked up once per block.
struct LoadedMaterials
{
    static constexpr int kSize = 8;
    int32_t ids[kSize] = {};
    int next = 0;
};
void Populate(RenderableUIInstruction& r, const UIInstruction& instruction, int n, bool screenSpace,
              LoadedMaterials* loaded = nullptr);
// Whether the material of the instance ID is loaded, as batching asks it;
// loaded, when given, remembers the last few found.
bool MaterialIsLoaded(int32_t instanceID, LoadedMaterials* loaded = nullptr);

// |a x b|, capped below 2^31, truncated.
int ComputeSortGridBucketSize(float a, float b);

enum { kMaxUIJobBlocks = 16, kRenderablesPerInstruction = 8 };

// Records of one chain, all from the job-temporary allocator; each is freed
// by the job that uses it last.
struct BatchPreparationData
{
    uint32_t totalVertexCount;
    uint32_t totalIndexCount;
    uint32_t renderableCount;
    // Each block's renderables stay where the block wrote them, one run per
    // block, numbered by their positions in the array.
    RenderableUIInstruction* renderables;
    RenderableRun runs[kMaxUIJobBlocks];
    int runCount;
    // The renderables' positions in drawing order.
    int32_t* order;
    TransformGeometryInstruction* geometry;
    MinMaxAABB bounds;
};

struct PreprocessUIInstructionsData
{
    BlockRange ranges[kMaxUIJobBlocks];
    int rangeCount;
    uint32_t renderableCounts[kMaxUIJobBlocks];
    uint32_t vertexSums[kMaxUIJobBlocks];
    uint32_t indexSums[kMaxUIJobBlocks];
    MinMaxAABB bounds[kMaxUIJobBlocks];
    BatchPreparationData* shared;
    const UIInstruction* instructions;
    bool screenSpace;
};

struct SortingJobData
{
    BatchPreparationData* shared;
    float bucketNormalizedSize;
    int32_t minimumBucketSize;
};

struct PrepareBatchesJobData
{
    ColorRGBA32 canvasColor;
    BatchPreparationData* shared;
    Batches* batches;
    bool keepGeometryPlan;
};

struct UIGeometryJobData
{
    GeometryJobData header;
    uint32_t headerValue0;
    uint32_t headerValue2;
    JobFence batchFence;
    BatchPreparationData* shared;
    bool linearColorSpace;
    int32_t shaderChannelFlags;
    uint32_t stride;
    // A swap's: the canvas's kept bytes, and per record whether its mesh
    // changed. Without them the job writes every record straight out.
    WrittenGeometry* written = nullptr;
    uint8_t* meshChanged = nullptr;
};

void GenerateRenderableUIInstructionJob(PreprocessUIInstructionsData* data, unsigned block);
void GenerateRenderableUIInstructionCombineJob(PreprocessUIInstructionsData* data);
void SortForBatchingJob(SortingJobData* data);
void PrepareBatchesJob(PrepareBatchesJobData* data);
void UIGeometryJob(UIGeometryJobData* data);
} // namespace UI
