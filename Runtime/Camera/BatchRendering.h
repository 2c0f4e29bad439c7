#pragma once
// Drawing a run of mesh render nodes of one material pass with fewer draws:
// statically batched nodes as merged ranges of their shared buffers, small
// meshes transformed on job threads into one dynamic-buffer chunk, and
// instanced runs handed to the instancing batcher.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/Instancing.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Math/Matrix4x4.h"

#include <cstddef>
#include <cstdint>

class GfxDevice;
class InstancingBatcher;
class Matrix4x4f;
class RenderNodeQueue;
struct DynamicVBOGeometryJobData;
struct MeshBuffers;
struct VertexChannelsLayout;

struct RenderMultipleData
{
    const BatchInstanceData* instances;
    size_t count;
    bool allowDynamicBatching;
    // Set: the whole run is drawn instanced.
    const InstancingBatcher* instancing;
};

enum
{
    kDynamicBatchMaxVertices = 300,
    kDynamicBatchMaxVertexChannelProduct = 900,
    kDynamicBatchMaxIndices = 32000,
    kDynamicBatchMaxTotalVertices = 65535,
    kDynamicBatchJobMaxInstances = 64,
};

// Whether a mesh draw of vertexCount vertices from baseVertex may be
// transformed on the CPU into a dynamic batch.
bool CanUseDynamicBatching(const SharedMeshData& mesh, ShaderChannelMask channels, int vertexCount, int baseVertex);
// Whether each of colour and UV0-UV3 in the mask has the layout's format and dimension.
bool IsColdVertexDataInSameFormat(const SharedMeshData& mesh, ShaderChannelMask channels,
                                  const VertexChannelsLayout& layout);

// One draw of the instances' sub-meshes of a shared static-batch buffer,
// continuous ranges merged.
void RenderStaticBatch(GfxDevice& device, const Matrix4x4f& matrix, const dynamic_array<SubMesh>& subMeshes,
                       const MeshBuffers& buffers, const BatchInstanceData* instances, size_t count,
                       ShaderChannelMask channels);

// Transforms the instances on job threads into dynamic-buffer chunks (one
// per 32000 indices) and draws each with one draw.
void RenderDynamicBatch(GfxDevice& device, const RenderNodeQueue& queue, const BatchInstanceData* instances,
                        size_t count, ShaderChannelMask channels, ShaderChannelMask availableChannels,
                        const VertexChannelsLayout& layout, GfxPrimitiveType primitive);

// Index count a sub-mesh adds to a dynamic batch.
uint32_t GetDynamicBatchIndexCount(GfxPrimitiveType topology, uint32_t indexCount, bool firstInBatch);

// The instances one dynamic-batch job transforms.
struct DynamicBatchJob
{
    struct Instance
    {
        uint32_t transformFlags;
        Matrix4x4f matrix;
        VertexBufferData vertexData;
        const uint16_t* indices;
        uint32_t indexCount;
        uint32_t firstVertex;
        uint32_t vertexCount;
    };
    Instance instances[kDynamicBatchJobMaxInstances];
    GfxPrimitiveType primitive;
    uint32_t baseVertex;
    ShaderChannelMask channels;
    uint32_t instanceCount;
    uint32_t vertexStride;
};

void ProcessDynamicBatchGeometryJob(DynamicVBOGeometryJobData* data, unsigned index);
// Frees the batch's job entries and records.
void CleanupDynamicBatchGeometryJob(DynamicVBOGeometryJobData* data);

// Draws a run of mesh render nodes of one material pass.
void RenderMultipleMeshes(const RenderNodeQueue& queue, const RenderMultipleData& data, ShaderChannelMask channels);
