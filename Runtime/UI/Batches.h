#pragma once
// A canvas's batching result: batches (one material each) cut into
// sub-batches (one draw call each, with its property sheet), the bounds of
// everything drawn, and the device buffers the geometry job fills. Written
// by the canvas's batch jobs; the main thread reads it only after
// completing the batch fence.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstdint>

class ShaderPropertySheet;
class SharedMeshData;
class VertexDeclaration;

namespace UI
{
struct CanvasBuffers;
struct RenderableUIInstruction;

struct Batch
{
    bool nestedCanvas = false;
    int32_t material = 0;
    int32_t firstSubBatch = 0;
    int32_t subBatchCount = 0;
};

struct SubBatch
{
    // Reference counted; camera renderers may hold it too.
    ShaderPropertySheet* sheet = nullptr;
    DrawBuffersRange range = {GfxPrimitiveType(-1), 0, 0, 0, 0, 0, 0, 0};

    void Destroy();
};

// What the geometry job writes for one renderable, in sorted order.
struct TransformGeometryInstruction
{
    SharedMeshData* meshData;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f transform;
    ColorRGBAf colorMultiplier;
    uint32_t subBatchBaseVertex;
    bool valid;
};

// The bytes the geometry job of a swap wrote, kept so that the next swap
// writes only the records whose meshes changed and copies the rest. Written
// by that job; the next job of the canvas starts after it is put.
struct WrittenGeometry
{
    static constexpr uint32_t kNotWritten = 0xFFFFFFFFu;
    dynamic_array<uint8_t> vertices{kMemRenderer};
    dynamic_array<uint16_t> indices{kMemRenderer};
    // Where each plan record's vertices and indices went, kNotWritten for none.
    dynamic_array<uint32_t> vertexAt{kMemRenderer};
    dynamic_array<uint32_t> indexAt{kMemRenderer};
    uint32_t stride = 0;
    int32_t shaderChannelFlags = 0;
    bool linearColorSpace = false;
    // False until a job wrote every record of the current plan.
    bool valid = false;

    void Clear();
};

struct Batches
{
    dynamic_array<Batch> batches{kMemRenderer};
    // Slots are reused from frame to frame; the first subBatchesInUse are this frame's.
    dynamic_array<SubBatch> subBatches{kMemRenderer};
    uint32_t subBatchesInUse = 0;
    MinMaxAABB bounds;
    CanvasBuffers* buffers = nullptr;
    uint32_t vertexStride = 0;
    VertexDeclaration* vertexDeclaration = nullptr;
    JobFence batchFence;
    uint32_t geometryJobID = 0;
    // The last build's geometry records, when its settings asked to keep
    // them: a build whose inputs differ only in meshes writes them again
    // with the new meshes instead of sorting. They hold no mesh references.
    dynamic_array<TransformGeometryInstruction> geometryPlan{kMemRenderer};
    bool geometryPlanKept = false;
    WrittenGeometry written;

    // Callers complete the batch fence first.
    void Destroy();
};

// Cuts the sorted renderables into batches and fills one geometry record per renderable.
void PrepareBatches(Batches& batches, const RenderableUIInstruction* sorted, TransformGeometryInstruction* geometry,
                    int count, ColorRGBAf canvasColor);
// The same over renderables in their drawing order given by positions:
// renderable k of the order is renderables[order[k]], its record geometry[k].
void PrepareBatches(Batches& batches, const RenderableUIInstruction* renderables, const int32_t* order,
                    TransformGeometryInstruction* geometry, int count, ColorRGBAf canvasColor);

// The sRGB curve of one component, as the canvas applies it in linear colour space.
float CanvasGammaToLinear(float value);
} // namespace UI
