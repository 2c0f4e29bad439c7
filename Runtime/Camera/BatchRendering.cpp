/*
 * Turns a run of mesh nodes into instanced, static-batched, dynamic-batched or single draws.
 * RenderMultipleMeshes hands an instanced run over whole; otherwise it joins neighbours from the
 * current position on, draws them and continues behind them. A static stretch becomes index ranges
 * over one set of buffers. A dynamic stretch is split into jobs that write world-space vertices
 * and rebased indices into dynamic chunks, drawn with an identity matrix. Index counts and base
 * vertices are computed before the jobs run, so these sums must agree with what the jobs write.
 */
#include "Runtime/Camera/BatchRendering.h"

#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/DynamicBatching.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GeometryJobs.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Jobs/JobSystem.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace
{
const ShaderChannelMask kColdChannels = 0x7Cu; // colour, UV0-UV3
// A node whose transform type has this bit neither starts nor joins a dynamic batch.
const uint32_t kNotDynamicallyBatchable = 1u << 2;

// An index past the end picks the last sub-mesh. The list must not be empty, because size() - 1
// would wrap around; callers test that first.
const SubMesh& ClampedSubMesh(const dynamic_array<SubMesh>& subMeshes, uint32_t index)
{
    return subMeshes[std::min<size_t>(index, subMeshes.size() - 1)];
}

// Fills the gaps between the lowest and the highest cold channel of the mask:
// the transform copies them as one block.
ShaderChannelMask FillColdChannels(ShaderChannelMask channels)
{
    const ShaderChannelMask cold = channels & kColdChannels;
    if (cold == 0)
        return channels;
    const int low = std::countr_zero(cold);
    const int high = 31 - std::countl_zero(cold);
    // With UV0 and UV2 read (bits 3 and 5, 0x28), low is 3 and high is 5, so the filled range is
    // 0x38 and UV1 is added.
    return channels | (((2u << high) - 1u) & ~((1u << low) - 1u));
}

// The batched callback serves as the type tag of rendererData. A new kind of node may therefore
// carry RenderMultipleMeshes only with a MeshRenderingData behind it, or the cast below would
// misread its data.
const MeshRenderingData* MeshDataOf(const RenderNode& node)
{
    if (node.executeBatchedCallback != &RenderMultipleMeshes)
        return nullptr;
    const MeshRenderingData* data = static_cast<const MeshRenderingData*>(node.rendererData);
    return data != nullptr && data->sharedMeshData != nullptr ? data : nullptr;
}

// What one node of a run brings: its buffers and its sub-mesh.
struct NodeMesh
{
    const RenderNode* node;
    const MeshRenderingData* data;
    // Null when data is null; borrowed from the node, no reference is taken.
    const SharedMeshData* mesh;
    // Null also when the mesh has no sub-meshes.
    const SubMesh* subMesh;
    MeshBuffers buffers;
    bool hasBuffers;
};

// Stops early for a node without mesh data, and the zeroed result then reads as no mesh, no
// sub-mesh and no buffers. Users have to test the fields before they follow them.
NodeMesh GetNodeMesh(const RenderNodeQueue& queue, const BatchInstanceData& instance, ShaderChannelMask channels)
{
    NodeMesh out = {};
    out.node = &queue.GetNode(int(instance.nodeIndex));
    out.data = MeshDataOf(*out.node);
    if (out.data == nullptr)
        return out;
    out.mesh = out.data->sharedMeshData;
    if (!out.mesh->m_SubMeshes.empty())
        out.subMesh = &ClampedSubMesh(out.mesh->m_SubMeshes, instance.subMeshIndex);
    out.hasBuffers = out.data->ExtractMeshBuffers(channels, out.buffers, false, false);
    return out;
}

GfxBuffer* FirstVertexBuffer(const MeshBuffers& buffers)
{
    return buffers.vertexStreamCount > 0 ? buffers.vertexStreams[0].buffer : nullptr;
}

// A mesh renderer (type 1) may join when it has no additional mesh data, an intermediate renderer
// (11 and up) when it has mesh data. Other types do not join.
bool IsMeshKindForDynamicJoin(const NodeMesh& m)
{
    const int kind = m.node->GetRendererType();
    if (kind == 1)
        return m.data != nullptr && m.data->additionalSharedMeshData == nullptr;
    return kind >= 11 && m.data != nullptr;
}

// The matrix is set first because the callback draws with the device's current state. Without a
// callback nothing is drawn.
void DrawSingle(const RenderNodeQueue& queue, const BatchInstanceData& instance, ShaderChannelMask channels)
{
    const RenderNode& node = queue.GetNode(int(instance.nodeIndex));
    SetupObjectMatrix(node.worldMatrix, TransformType(node.transformType));
    if (node.executeCallback != nullptr)
        node.executeCallback(queue, int(instance.nodeIndex), channels, int(instance.subMeshIndex));
}

// The layout the transform writes: position, normal, a default colour, the
// copied cold block in the source's formats, a default UV0, the tangent.
uint32_t BuildTransformedLayout(const VertexBufferData& source, ShaderChannelMask channels, uint32_t defaultFlags,
                                VertexChannelsInfo& out)
{
    // A dimension of 0 marks an absent channel, and RenderDynamicBatch derives its output mask
    // from that, so the zeroing is needed.
    std::memset(&out, 0, sizeof(out));
    uint32_t offset = 0;
    // Packs the channels without gaps in call order, so the calls below must follow the order in
    // which the transform writes. Position, normal and a two-float UV0 give offsets 0, 12 and 24
    // and a stride of 32.
    auto put = [&](int channel, uint8_t format, uint8_t dimension) {
        out.channels[channel] = {0, uint8_t(offset), format, dimension};
        offset += GetVertexFormatSize(format) * dimension;
    };
    put(kShaderChannelVertex, kVertexFormatFloat, 3);
    if (((channels & (1u << kShaderChannelNormal)) != 0 && source.HasChannel(kShaderChannelNormal)) ||
        (defaultFlags & kTransformDefaultNormal) != 0)
        put(kShaderChannelNormal, kVertexFormatFloat, 3);
    if ((defaultFlags & kTransformVertexColor) != 0)
        put(kShaderChannelColor, kVertexFormatColor, 4);
    // The copied block keeps the source's formats, which is why meshes that join a batch must
    // match the first one in format and dimension.
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
        if ((channels & (1u << channel)) != 0 && source.HasChannel(channel))
            put(channel, source.channels.channels[channel].format, source.channels.channels[channel].dimension);
    if ((defaultFlags & kTransformDefaultUV) != 0)
        put(kShaderChannelTexCoord0, kVertexFormatFloat, 2);
    if (((channels & (1u << kShaderChannelTangent)) != 0 && source.HasChannel(kShaderChannelTangent)) ||
        (defaultFlags & kTransformDefaultTangent) != 0)
        put(kShaderChannelTangent, kVertexFormatFloat, 4);
    return offset;
}

// The defaults the transform adds for channels the shader reads and the mesh lacks.
uint32_t DefaultChannelFlags(ShaderChannelMask channels, ShaderChannelMask available)
{
    // For a shader that reads normal and tangent and a mesh with positions alone, both default
    // flags are set. A missing UV1, UV2 or UV3 gets none.
    const ShaderChannelMask missing = channels & ~available;
    uint32_t flags = 0;
    if (missing & (1u << kShaderChannelNormal))
        flags |= kTransformDefaultNormal;
    if (missing & (1u << kShaderChannelColor))
        flags |= kTransformVertexColor;
    // A default UV0 goes after the copied block, so only when nothing above it is copied.
    if ((missing & (1u << kShaderChannelTexCoord0)) && (channels & available & 0x70u) == 0)
        flags |= kTransformDefaultUV;
    if (missing & (1u << kShaderChannelTangent))
        flags |= kTransformDefaultTangent;
    return flags;
}
} // namespace

// The jobs read indices from the mesh's memory as 16-bit values and are given no base vertex,
// hence the tests for a filled index buffer, the index format and a base vertex of 0.
bool CanUseDynamicBatching(const SharedMeshData& mesh, ShaderChannelMask channels, int vertexCount, int baseVertex)
{
    if (vertexCount > kDynamicBatchMaxVertices || mesh.m_IndexBuffer.empty())
        return false;
    // Bounds the transform work and not just the vertex count: 200 vertices with 4 channels count
    // as 800.
    if (vertexCount * std::popcount(channels) > kDynamicBatchMaxVertexChannelProduct)
        return false;
    if (!mesh.m_VertexData.IsDynamicBatchCompatible())
        return false;
    return baseVertex == 0 && mesh.m_IndexFormat == kIndexFormatUInt16;
}

// Checks the cold channels in the mask, which are copied as they are. Position, normal and tangent
// are written as floats and need no match here. With no cold channel in the mask the answer is
// true.
bool IsColdVertexDataInSameFormat(const SharedMeshData& mesh, ShaderChannelMask channels,
                                  const VertexChannelsLayout& layout)
{
    for (int channel = kShaderChannelColor; channel <= kShaderChannelTexCoord3; ++channel)
    {
        if ((channels & (1u << channel)) == 0)
            continue;
        const ChannelInfo& info = mesh.m_VertexData.GetChannel(channel);
        if (info.format != layout.channels[channel].format || info.dimension != layout.channels[channel].dimension)
            return false;
    }
    return true;
}

void RenderStaticBatch(GfxDevice& device, const Matrix4x4f& matrix, const dynamic_array<SubMesh>& subMeshes,
                       const MeshBuffers& buffers, const BatchInstanceData* instances, size_t count,
                       ShaderChannelMask channels)
{
    if (subMeshes.empty() || count == 0)
        return;
    // One matrix serves the whole batch, so the sub-meshes must share one space.
    device.SetWorldMatrixAndType(matrix, kNoScaleTransform);
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    dynamic_array<DrawBuffersRange> ranges(kMemTempAlloc);
    ranges.reserve(std::min<size_t>(count, 62));
    const SubMesh* previous = nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        const SubMesh& subMesh = ClampedSubMesh(subMeshes, instances[i].subMeshIndex);
        // Quads without tessellation and strips with it are drawn from the triangle-list copy of
        // their indices, which has its own first byte and count.
        const bool listForm = (subMesh.topology == kPrimitiveQuads && !tessellation) ||
                              (subMesh.topology == kPrimitiveTriangleStrip && tessellation);
        // Neighbours in the index buffer merge into one range. Indices take 2 bytes, so a sub-mesh
        // at byte 100 with 30 indices is continued by one at byte 160. Strips stay apart, as
        // running them together would add triangles between them.
        if (previous != nullptr && subMesh.firstByte == previous->firstByte + 2 * previous->indexCount &&
            subMesh.topology == previous->topology &&
            (subMesh.topology == kPrimitiveTriangles || subMesh.topology == kPrimitiveQuads))
        {
            DrawBuffersRange& range = ranges.back();
            // Adjacency is tested on the original indices even when the list copy is drawn, so the
            // copies must lie back to back in the same order.
            range.indexCount += listForm ? subMesh.triangleListIndexCount : subMesh.indexCount;
            // The vertex range grows to cover both: vertices 0-99 and 200-249 become first vertex
            // 0, count 250.
            const uint32_t first = std::min(range.firstVertex, subMesh.firstVertex);
            const uint32_t end = std::max(range.firstVertex + range.vertexCount, subMesh.firstVertex + subMesh.vertexCount);
            range.firstVertex = first;
            range.vertexCount = end - first;
        }
        else
        {
            DrawBuffersRange range = {};
            range.topology = subMesh.topology;
            range.firstIndexByte = subMesh.firstByte;
            range.indexCount = subMesh.indexCount;
            range.baseVertex = subMesh.baseVertex;
            range.firstVertex = subMesh.firstVertex;
            range.vertexCount = subMesh.vertexCount;
            if (listForm)
            {
                range.topology = kPrimitiveTriangles;
                range.firstIndexByte = subMesh.triangleListFirstByte;
                range.indexCount = subMesh.triangleListIndexCount;
            }
            ranges.push_back(range);
        }
        // The latest sub-mesh, merged or not, is the one to compare with, so a chain of three
        // neighbours ends up in one range.
        previous = &subMesh;
    }
    device.DrawBuffers(buffers.indexBuffer, 2, buffers.vertexStreams, buffers.vertexStreamCount, ranges.data(),
                       int(ranges.size()), buffers.vertexDecl, channels);
}

// Has to equal the number of indices the job writes, because chunk space is requested from it. A
// strip is padded to an even length and, unless first, gets 2 joining indices: 5 indices take 6 as
// the first and 8 later. Ten quad indices give 12, the incomplete quad being dropped.
uint32_t GetDynamicBatchIndexCount(GfxPrimitiveType topology, uint32_t indexCount, bool firstInBatch)
{
    if (topology == kPrimitiveTriangleStrip)
        return indexCount + (indexCount & 1u) + (firstInBatch ? 0u : 2u);
    if (topology == kPrimitiveQuads)
        return indexCount / 4 * 6;
    return indexCount;
}

// Handles one entry and writes through that entry's pointers alone, so the entries of a chunk do
// not depend on one another. Null pointers mean there is no space to fill, and the job does
// nothing.
void ProcessDynamicBatchGeometryJob(DynamicVBOGeometryJobData* data, unsigned index)
{
    DynamicVBOGeometryJobData& entry = data[index];
    if (entry.vertexData == nullptr || entry.indexData == nullptr)
        return;
    const DynamicBatchJob& job = *static_cast<const DynamicBatchJob*>(entry.jobRecord);
    uint8_t* vertices = static_cast<uint8_t*>(entry.vertexData);
    uint16_t* indices = static_cast<uint16_t*>(entry.indexData);
    // The jobs of a chunk share one vertex range, so this job's indices start behind the vertices
    // of the jobs before it.
    size_t baseVertex = job.baseVertex;
    const bool strip = job.primitive == kPrimitiveTriangleStrip;

    dynamic_array<uint16_t> quadIndices(kMemTempJobAlloc);
    if (job.primitive == kPrimitiveQuads)
    {
        uint32_t largest = 0;
        for (uint32_t i = 0; i < job.instanceCount; ++i)
            largest = std::max(largest, job.instances[i].indexCount);
        // One scratch array, sized for the largest instance, serves the whole job: 16 quad indices
        // need room for 24.
        quadIndices.resize_uninitialized(largest / 4 * 6);
    }
    for (uint32_t i = 0; i < job.instanceCount; ++i)
    {
        const DynamicBatchJob::Instance& instance = job.instances[i];
        const uint16_t* source = instance.indices;
        size_t count = instance.indexCount;
        if (job.primitive == kPrimitiveQuads)
        {
            TranslateQuadIndexBufferToTriangleList(quadIndices.data(), source, count);
            source = quadIndices.data();
            count = count / 4 * 6;
        }
        // The return value moves the pointer, since a strip can take more indices than its source
        // holds.
        indices += TransformIndices(indices, source, 0, count, instance.firstVertex, baseVertex, strip);
        TransformVertices(vertices, instance.matrix, instance.vertexData, instance.firstVertex, instance.vertexCount,
                          job.channels, GfxTransformVerticesFlags(instance.transformFlags), 0xFFFFFFFFu);
        vertices += size_t(instance.vertexCount) * job.vertexStride;
        // With a job base of 200 and instances of 24 and 36 vertices, the instances start at
        // vertices 200 and 224.
        baseVertex += instance.vertexCount;
    }
}

void CleanupDynamicBatchGeometryJob(DynamicVBOGeometryJobData* data)
{
    // The entries and the job records are one block.
    VORLA_FREE(kMemTempJobAlloc, data);
}

namespace
{
// The jobs of one chunk being filled.
struct DynamicBatchBuilder
{
    dynamic_array<DynamicBatchJob> jobs{kMemTempAlloc};
    // Totals of the chunk so far; a new job takes the vertex total as its base.
    uint32_t vertices = 0;
    uint32_t indices = 0;
    // First node added since the last flush, or -1; its custom properties are used for the whole
    // chunk.
    int firstNode = -1;

    void Reset()
    {
        jobs.clear();
        vertices = 0;
        indices = 0;
        firstNode = -1;
    }
};

// The floor of 4000 keeps jobs from getting tiny on machines with many workers. 4 workers give
// 8000 vertices per job; 16 would give 2000 and get 4000.
uint32_t JobVertexBudget()
{
    const unsigned workers = JobSystem::GetJobQueueThreadCount();
    return std::max<uint32_t>(4000, 32000 / std::max(1u, workers));
}

// Schedules the collected jobs as one chunk and draws it. The batch is empty on return, so the
// caller can go on filling it, but pointers to its jobs no longer hold.
void FlushDynamicBatch(GfxDevice& device, const RenderNodeQueue& queue, DynamicBatchBuilder& batch,
                       ShaderChannelMask channels, ShaderChannelMask outputChannels, VertexDeclaration* declaration,
                       uint32_t stride, GfxPrimitiveType primitive)
{
    const size_t jobCount = batch.jobs.size();
    if (jobCount == 0)
        return;
    // Rounded up to 16 so that the records behind the entries are aligned as well: 40 bytes become
    // 48.
    const size_t entryBytes = (jobCount * sizeof(DynamicVBOGeometryJobData) + 15) & ~size_t(15);
    uint8_t* block = static_cast<uint8_t*>(
        VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, entryBytes + jobCount * sizeof(DynamicBatchJob), 16));
    DynamicVBOGeometryJobData* entries = reinterpret_cast<DynamicVBOGeometryJobData*>(block);
    DynamicBatchJob* records = reinterpret_cast<DynamicBatchJob*>(block + entryBytes);
    for (size_t j = 0; j < jobCount; ++j)
    {
        // A byte copy into raw memory, so DynamicBatchJob must stay free of members that own
        // anything.
        std::memcpy(static_cast<void*>(&records[j]), &batch.jobs[j], sizeof(DynamicBatchJob));
        const DynamicBatchJob& job = records[j];
        uint32_t vertexCount = 0, indexCount = 0;
        for (uint32_t i = 0; i < job.instanceCount; ++i)
        {
            vertexCount += job.instances[i].vertexCount;
            // The first instance of the job with base vertex 0 opens the chunk and goes without
            // joining indices.
            indexCount += GetDynamicBatchIndexCount(job.primitive, job.instances[i].indexCount,
                                                    job.baseVertex == 0 && i == 0);
        }
        // The vertex and index pointers start as null, and the job tests them before it writes.
        // The 2 is the index size in bytes.
        entries[j] = DynamicVBOGeometryJobData{nullptr, nullptr, vertexCount, indexCount, stride, 2, &records[j]};
    }
    // Saved first, as Reset clears these values and the draw below still needs them.
    const uint32_t vertexCount = batch.vertices;
    const uint32_t indexCount = batch.indices;
    const int firstNode = batch.firstNode;
    batch.Reset();

    // The jobs turn quads into triangles, so the chunk must be drawn as triangles.
    const GfxPrimitiveType chunkPrimitive = primitive == kPrimitiveQuads ? kPrimitiveTriangles : primitive;
    DynamicVBOChunkHandle handle;
    // From here the block belongs to the scheduled work and is freed by the cleanup callback, so
    // entries and records must not be touched below.
    device.ScheduleDynamicVBOGeometryJobsInternal(&ProcessDynamicBatchGeometryJob, &CleanupDynamicBatchGeometryJob,
                                                  nullptr, entries, unsigned(jobCount), chunkPrimitive, &handle);
    if (handle.vbPtr == nullptr || vertexCount == 0 || indexCount == 0)
        return;
    // One property sheet serves the whole chunk, so the nodes of a run must carry equal
    // properties.
    const RenderNode& first = queue.GetNode(firstNode);
    if (first.customProperties != nullptr)
        device.SetShaderPropertiesShared(*first.customProperties);
    // The jobs apply each node's matrix to its vertices; setting one here as well would transform
    // them twice.
    device.SetWorldMatrixAndType(Matrix4x4f::identity, kNoScaleTransform);
    const DynamicVBO::DrawParams params = {stride, 0, vertexCount, 2, 0, indexCount};
    device.GetDynamicVBO().DrawChunk(handle, channels, outputChannels, declaration, &params, 1);
}
} // namespace

// Relies on the caller's checks: the nodes share topology, channel mask and cold formats, and
// their indices are 16-bit. Nodes are packed into jobs and jobs into chunks in the given order.
void RenderDynamicBatch(GfxDevice& device, const RenderNodeQueue& queue, const BatchInstanceData* instances,
                        size_t count, ShaderChannelMask channels, ShaderChannelMask availableChannels,
                        const VertexChannelsLayout&, GfxPrimitiveType primitive)
{
    if (count == 0)
        return;
    const MeshRenderingData* firstData = MeshDataOf(queue.GetNode(int(instances[0].nodeIndex)));
    if (firstData == nullptr)
        return;
    // The first mesh sets the output layout and stride for the entire run.
    const VertexBufferData firstVertices = firstData->sharedMeshData->m_VertexData.GetVertexBufferData();
    const uint32_t defaults = DefaultChannelFlags(channels, availableChannels);
    VertexChannelsInfo outputLayout;
    const uint32_t stride = BuildTransformedLayout(firstVertices, channels, defaults, outputLayout);
    ShaderChannelMask outputChannels = 0;
    for (int channel = 0; channel < kShaderChannelCount; ++channel)
        if (outputLayout.channels[channel].dimension != 0)
            outputChannels |= 1u << channel;
    VertexDeclaration* declaration = device.GetVertexDeclaration(outputLayout);
    const bool batchesNormals = (outputChannels & (1u << kShaderChannelNormal)) != 0;
    // A strip joins its first index to the previous one's last, which another
    // job would be writing: strips keep one job per chunk.
    const bool strip = primitive == kPrimitiveTriangleStrip;
    const uint32_t budget = JobVertexBudget();

    // The jobs read vertex and index memory of these meshes, so references are held until the last
    // flush has returned. A mesh used by two nodes is listed and released twice.
    dynamic_array<const SharedMeshData*> held(kMemTempAlloc);
    held.reserve(count);
    DynamicBatchBuilder batch;
    batch.jobs.reserve(std::min<size_t>(count, 88));
    DynamicBatchJob* job = nullptr;
    uint32_t jobVertices = 0;
    // The job pointer leads into batch.jobs, so it must be dropped before a flush empties that
    // array or another job is appended.
    auto closeJob = [&]() {
        job = nullptr;
        jobVertices = 0;
    };
    for (size_t i = 0; i < count; ++i)
    {
        const RenderNode& node = queue.GetNode(int(instances[i].nodeIndex));
        const MeshRenderingData* data = MeshDataOf(node);
        if (data == nullptr || data->sharedMeshData->m_SubMeshes.empty())
            continue;
        SharedMeshData* mesh = data->sharedMeshData;
        const SubMesh& subMesh = ClampedSubMesh(mesh->m_SubMeshes, instances[i].subMeshIndex);
        const uint32_t added = GetDynamicBatchIndexCount(primitive, subMesh.indexCount, batch.indices == 0);
        // Flushing before the mesh is added keeps a chunk of several meshes below the index limit.
        // An empty batch is never flushed here, so a chunk takes at least one mesh.
        if (batch.indices != 0 && batch.indices + added >= kDynamicBatchMaxIndices)
        {
            closeJob();
            FlushDynamicBatch(device, queue, batch, channels, outputChannels, declaration, stride, primitive);
        }
        if (job == nullptr)
        {
            batch.jobs.emplace_back();
            job = &batch.jobs.back();
            job->primitive = primitive;
            // The vertices already in the chunk, fixed now so that a job knows its place without
            // waiting for the ones before it.
            job->baseVertex = batch.vertices;
            job->channels = channels;
            job->instanceCount = 0;
            job->vertexStride = stride;
        }
        if (batch.firstNode < 0)
            batch.firstNode = int(instances[i].nodeIndex);
        DynamicBatchJob::Instance& instance = job->instances[job->instanceCount++];
        instance.transformFlags = defaults;
        // Under non-uniform scale the plain matrix would tilt normals off the surface; the inverse
        // transpose keeps them perpendicular. Without normals in the output there is nothing to
        // correct.
        if (batchesNormals && (node.transformType & kNonUniformScaleTransform) != 0)
            instance.transformFlags |= kTransformNormalsInverseTranspose;
        instance.matrix = node.worldMatrix;
        instance.vertexData = mesh->m_VertexData.GetVertexBufferData();
        // firstByte is a byte offset, so it is added before the cast.
        instance.indices = reinterpret_cast<const uint16_t*>(mesh->m_IndexBuffer.data() + subMesh.firstByte);
        instance.indexCount = subMesh.indexCount;
        instance.firstVertex = subMesh.firstVertex;
        instance.vertexCount = subMesh.vertexCount;
        mesh->AddRef();
        held.push_back(mesh);
        batch.vertices += subMesh.vertexCount;
        // Counted again because a flush above may have emptied the batch: a strip of 5 then takes
        // 6 indices, not the 8 held in added.
        batch.indices += GetDynamicBatchIndexCount(primitive, subMesh.indexCount, batch.indices == 0);
        jobVertices += subMesh.vertexCount;
        // Tested after adding, so the last mesh may carry a job over its vertex budget. The
        // instance limit is exact, as the next mesh would need another slot in the job's array.
        if (jobVertices >= budget || job->instanceCount == kDynamicBatchJobMaxInstances)
        {
            closeJob();
            if (strip)
                FlushDynamicBatch(device, queue, batch, channels, outputChannels, declaration, stride, primitive);
        }
    }
    closeJob();
    FlushDynamicBatch(device, queue, batch, channels, outputChannels, declaration, stride, primitive);
    for (const SharedMeshData* mesh : held)
        device.ReleaseSharedMeshData(const_cast<SharedMeshData*>(mesh));
}

namespace
{
// The mesh callback of an instanced run reads the run's mesh data by the
// node's position in the run's node array.
struct InstancedRun
{
    const InstancingNodeData* nodes;
    // Parallel to nodes; null for a node without mesh data.
    const MeshRenderingData* const* data;
};
thread_local const InstancedRun* t_InstancedRun = nullptr;

bool ExtractInstancedMesh(const InstancingNodeData& node, ShaderChannelMask channels, uint32_t subMeshIndex,
                          InstancedMeshDraw& draw)
{
    const InstancedRun* run = t_InstancedRun;
    if (run == nullptr)
        return false;
    // Works by address: node must be an element of the run's own array, as a copy of it would give
    // a meaningless position.
    const MeshRenderingData* data = run->data[&node - run->nodes];
    if (data == nullptr)
        return false;
    MeshBuffers buffers;
    if (!data->ExtractMeshBuffersAndDrawRange(channels, int(subMeshIndex), buffers, draw.range, false))
        return false;
    draw.indexBuffer = buffers.indexBuffer;
    draw.indexStride = int(data->sharedMeshData->GetIndexStride());
    draw.streamCount = std::min<int>(buffers.vertexStreamCount, 4);
    for (int s = 0; s < draw.streamCount; ++s)
        draw.streams[s] = buffers.vertexStreams[s];
    draw.declaration = buffers.vertexDecl;
    return true;
}

void RenderInstancedRun(const RenderNodeQueue& queue, const RenderMultipleData& data, ShaderChannelMask channels)
{
    dynamic_array<InstancingNodeData> nodes(data.count, kMemTempAlloc);
    dynamic_array<const MeshRenderingData*> meshes(data.count, kMemTempAlloc);
    dynamic_array<BatchInstanceData> batch(data.count, kMemTempAlloc);
    for (size_t i = 0; i < data.count; ++i)
    {
        const RenderNode& node = queue.GetNode(int(data.instances[i].nodeIndex));
        InstancingNodeData& out = nodes[i];
        out = InstancingNodeData();
        out.worldMatrix = node.worldMatrix;
        out.flags = node.transformType;
        out.customProperties = node.customProperties;
        out.customPropertiesHash = node.customPropertiesHash[0];
        out.meshKey = uint32_t(node.meshUniqueIndex);
        out.lodFade = node.lodFade;
        meshes[i] = MeshDataOf(node);
        // Node indices are renumbered to positions in the local arrays: queue nodes 17, 4 and 9
        // become 0, 1 and 2.
        batch[i] = {uint32_t(i), data.instances[i].subMeshIndex};
    }
    const InstancedRun run = {nodes.data(), meshes.data()};
    // Put back after the call, so a run started inside another one leaves the outer one intact.
    // The arrays are local, so nothing may use them once this function returns.
    const InstancedRun* saved = t_InstancedRun;
    t_InstancedRun = &run;
    const Instancing::RenderLoopArgs args = {batch.data(), nodes.data()};
    data.instancing->RenderInstances(GetGfxDevice(), args, uint32_t(data.count), channels, &ExtractInstancedMesh);
    t_InstancedRun = saved;
}
} // namespace

// Just neighbours are joined, so instances are drawn in their given order. Each round of the loop
// consumes at least one instance, which is what ends it.
void RenderMultipleMeshes(const RenderNodeQueue& queue, const RenderMultipleData& data, ShaderChannelMask channels)
{
    if (data.count == 0)
        return;
    if (data.instancing != nullptr)
    {
        RenderInstancedRun(queue, data, channels);
        return;
    }
    GfxDevice& device = GetGfxDevice();
    const RenderNode& firstNode = queue.GetNode(int(data.instances[0].nodeIndex));
    if (firstNode.customProperties != nullptr)
        device.SetShaderPropertiesShared(*firstNode.customProperties);
    // Dynamic batches copy the cold channels as one block, so gaps count as read there; static and
    // single draws use the plain mask.
    const ShaderChannelMask batchChannels = FillColdChannels(channels);

    size_t i = 0;
    while (i < data.count)
    {
        const NodeMesh current = GetNodeMesh(queue, data.instances[i], channels);
        const bool hasMesh = current.data != nullptr && current.subMesh != nullptr && current.hasBuffers;
        const ShaderChannelMask currentChannels =
            hasMesh ? current.mesh->m_VertexData.GetChannelMask() & batchChannels : 0;

        if (hasMesh && current.node->staticBatchInfo.subMeshCount != 0)
        {
            const GfxPrimitiveType topology = current.subMesh->topology;
            // A strip counts 3 extra, the most that padding (1) and joining (2) can add: 5 indices
            // count as 8.
            uint32_t indices = current.subMesh->indexCount + (topology == kPrimitiveTriangleStrip ? 3 : 0);
            size_t end = i + 1;
            while (end < data.count)
            {
                const NodeMesh next = GetNodeMesh(queue, data.instances[end], channels);
                // The draw takes sub-mesh list, matrix and buffers from the first node, so a node
                // with another mesh, first vertex buffer or channel mask must end the stretch.
                if (next.data == nullptr || next.subMesh == nullptr || !next.hasBuffers ||
                    next.node->staticBatchInfo.subMeshCount == 0 ||
                    next.node->meshUniqueIndex != current.node->meshUniqueIndex ||
                    next.subMesh->topology != topology ||
                    FirstVertexBuffer(next.buffers) != FirstVertexBuffer(current.buffers) ||
                    (next.mesh->m_VertexData.GetChannelMask() & batchChannels) != currentChannels)
                    break;
                const uint32_t added = next.subMesh->indexCount + (topology == kPrimitiveTriangleStrip ? 3 : 0);
                // The limit applies to joining: a first sub-mesh that exceeds it is still drawn,
                // on its own.
                if (indices + added > uint32_t(GfxDevice::GetMaxStaticBatchIndices()))
                    break;
                indices += added;
                ++end;
            }
            RenderStaticBatch(device, current.node->worldMatrix, current.mesh->m_SubMeshes, current.buffers,
                              data.instances + i, end - i, channels);
            i = end;
            continue;
        }

        const SubMesh* subMesh = current.subMesh;
        // The hasMesh test must come first, since the ones after it follow pointers that may be
        // null. A strip counts one more index for its padding.
        const bool dynamicStart =
            hasMesh && current.data->additionalSharedMeshData == nullptr && subMesh->topology != kPrimitiveLineStrip &&
            subMesh->indexCount + (subMesh->topology == kPrimitiveTriangleStrip ? 1 : 0) < kDynamicBatchMaxIndices &&
            data.allowDynamicBatching && (current.node->transformType & kNotDynamicallyBatchable) == 0 &&
            CanUseDynamicBatching(*current.mesh, channels, int(subMesh->vertexCount), int(subMesh->baseVertex));
        if (dynamicStart)
        {
            const GfxPrimitiveType topology = subMesh->topology;
            const VertexChannelsLayout layout = current.mesh->m_VertexData.GetChannelsLayout();
            uint32_t vertices = subMesh->vertexCount;
            uint32_t indices = subMesh->indexCount;
            size_t end = i + 1;
            while (end < data.count)
            {
                const NodeMesh next = GetNodeMesh(queue, data.instances[end], channels);
                // A static node ends the stretch, so that the next round can take it down the
                // static path.
                if (next.data == nullptr || next.subMesh == nullptr || next.node->staticBatchInfo.subMeshCount != 0 ||
                    (next.node->transformType & kNotDynamicallyBatchable) != 0 || !IsMeshKindForDynamicJoin(next) ||
                    next.subMesh->topology != topology ||
                    !CanUseDynamicBatching(*next.mesh, channels, int(next.subMesh->vertexCount),
                                           int(next.subMesh->baseVertex)))
                    break;
                const uint32_t addedIndices =
                    next.subMesh->indexCount + (topology == kPrimitiveTriangleStrip ? 3 : 0);
                // The totals cover the whole stretch; a mesh that would cross either one is left
                // to start the next.
                if (vertices + next.subMesh->vertexCount > kDynamicBatchMaxTotalVertices ||
                    indices + addedIndices > kDynamicBatchMaxIndices)
                    break;
                // The output layout comes from the first mesh, so the others need the same cold
                // formats and the same channels.
                if (!next.hasBuffers || FirstVertexBuffer(next.buffers) == nullptr ||
                    !IsColdVertexDataInSameFormat(*next.mesh, batchChannels, layout) ||
                    (next.mesh->m_VertexData.GetChannelMask() & batchChannels) != currentChannels)
                    break;
                vertices += next.subMesh->vertexCount;
                indices += addedIndices;
                ++end;
            }
            // A stretch of one gains nothing from the transform and falls through to the single
            // draw.
            if (end - i > 1)
            {
                // A stretch without vertices or indices is passed over with no draw.
                if (vertices != 0 && indices != 0)
                    RenderDynamicBatch(device, queue, data.instances + i, end - i, batchChannels,
                                       current.mesh->m_VertexData.GetChannelMask(), layout, topology);
                i = end;
                continue;
            }
        }

        // Also reached by nodes without mesh data, which draw through their own callback if they
        // have one.
        DrawSingle(queue, data.instances[i], channels);
        ++i;
    }
}
