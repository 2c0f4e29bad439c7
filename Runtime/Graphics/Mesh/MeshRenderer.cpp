/*
 * Turns a mesh renderer's mesh reference into render nodes and keeps its bounds current.
 * UpdateCachedMesh resolves the stored references to plain pointers, and the bounds and node code
 * work from those pointers, so a changed reference has no effect until it runs. Node preparation
 * uploads changed meshes, then hands each node a MeshRenderingData holding references on the
 * shared mesh data, from which the Extract methods later fill vertex streams and draw ranges.
 * Separately, a transform job recomputes world matrices and world boxes from the local box that
 * UpdateLocalAABB stored. Work that a job may not do itself is queued to the main thread.
 */
#include "Runtime/Graphics/Mesh/MeshRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Camera/BatchRendering.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/SharedMeshRenderingData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Prefetch.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>
#include <limits>
#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Describes the extra motion-vector stream.
DefaultMeshVertexFormat gMotionVectorRenderFormat(2);

// Takes references on the shared data of one or two meshes, to be given back by Release. It
// overwrites the pointers without looking at them, so a second Init without a Release in between
// would lose the first set of references. The two buffers are merely borrowed: Release neither
// frees nor clears them.
void MeshRenderingData::Init(Mesh* mesh, Mesh* additional, int value_, GfxBuffer* overrideBuffer,
                             GfxBuffer* extraBuffer)
{
    sharedMeshData = mesh->AcquireSharedMeshData();
    renderingData = mesh->AcquireSharedMeshRenderingData();
    additionalSharedMeshData = additional != nullptr ? additional->AcquireSharedMeshData() : nullptr;
    additionalRenderingData = additional != nullptr ? additional->AcquireSharedMeshRenderingData() : nullptr;
    value = value_;
    overrideVertexBuffer = overrideBuffer;
    extraVertexBuffer = extraBuffer;
}

// Copes with a partly filled record, such as one without an additional mesh. Because the pointers
// are cleared at the end, a second call finds nothing to release.
void MeshRenderingData::Release()
{
    if (sharedMeshData != nullptr)
        sharedMeshData->Release();
    if (renderingData != nullptr)
        renderingData->Release();
    if (additionalSharedMeshData != nullptr)
        additionalSharedMeshData->Release();
    if (additionalRenderingData != nullptr)
        additionalRenderingData->Release();
    sharedMeshData = additionalSharedMeshData = nullptr;
    renderingData = additionalRenderingData = nullptr;
}

// Gathers the streams in a fixed order: the mesh's own, then those of the additional mesh, then
// the extra stream. With streamsOnly the caller's index buffer, vertex declaration and stream
// count are kept and new streams are appended after that count, so the caller must have
// initialised it.
bool MeshRenderingData::ExtractMeshBuffers(ShaderChannelMask channels, MeshBuffers& buffers, bool streamsOnly,
                                           bool extraStream) const
{
    const SharedMeshRenderingData& render = *renderingData;
    const uint32_t vertexCount = sharedMeshData->m_VertexData.GetVertexCount();
    // Without a vertex format or vertices there is nothing to bind; the buffers are reset so that
    // the caller does not go on with stale ones.
    if (render.vertexFormat == nullptr || vertexCount == 0)
    {
        buffers = MeshBuffers();
        return false;
    }
    if (!streamsOnly)
    {
        buffers.indexBuffer = render.indexBuffer;
        buffers.vertexStreamCount = 0;
    }
    // Streams are packed from the front, so the first one without a buffer ends the list. The
    // second condition keeps the count within the fixed array.
    for (int s = 0; s < SharedMeshRenderingData::kMaxStreams && buffers.vertexStreamCount < MeshBuffers::kMaxStreams; ++s)
    {
        if (render.vertexStreams[s].buffer == nullptr)
            break;
        buffers.vertexStreams[buffers.vertexStreamCount++] = {render.vertexStreams[s].buffer, render.vertexStreams[s].stride};
    }
    // Only the buffer of stream 0 is swapped; the stride recorded from the mesh stays. The
    // override must therefore have the same vertex layout as the mesh's first stream.
    if (overrideVertexBuffer != nullptr)
    {
        buffers.vertexStreams[0].buffer = overrideVertexBuffer;
        if (buffers.vertexStreamCount < 1)
            buffers.vertexStreamCount = 1;
    }

    ShaderChannelMask available = sharedMeshData->m_VertexData.GetChannelMask();
    const MeshVertexFormat* second = nullptr;
    if (additionalRenderingData != nullptr)
    {
        // Streams beyond the four entries of MeshBuffers are dropped.
        const SharedMeshRenderingData& extra = *additionalRenderingData;
        bool appended = false;
        for (int s = 0; s < SharedMeshRenderingData::kMaxStreams && buffers.vertexStreamCount < MeshBuffers::kMaxStreams; ++s)
        {
            if (extra.vertexStreams[s].buffer == nullptr)
                break;
            buffers.vertexStreams[buffers.vertexStreamCount++] = {extra.vertexStreams[s].buffer, extra.vertexStreams[s].stride};
            appended = true;
        }
        // The channel mask and second format are widened only if a stream was really added.
        // Otherwise the vertex declaration would describe channels with no buffer behind them.
        if (appended)
        {
            available |= additionalSharedMeshData->m_VertexData.GetChannelMask();
            second = extra.vertexFormat;
        }
    }
    // The extra buffer borrows the stride of stream 0. Its channel bit goes into both the
    // requested and the available mask, so the channel is asked for and not treated as missing.
    if (extraStream && extraVertexBuffer != nullptr && buffers.vertexStreamCount < MeshBuffers::kMaxStreams)
    {
        buffers.vertexStreams[buffers.vertexStreamCount].buffer = extraVertexBuffer;
        buffers.vertexStreams[buffers.vertexStreamCount].stride = buffers.vertexStreams[0].stride;
        ++buffers.vertexStreamCount;
        channels |= 2;
        available |= 2;
        second = gMotionVectorRenderFormat.GetVertexFormat();
    }
    // This comes last because both masks and the second format must be final before default
    // streams are added and the declaration is chosen.
    if (!streamsOnly)
    {
        AddDefaultStreamsToMeshBuffers(GetGfxDevice(), buffers, vertexCount, channels, available);
        buffers.vertexDecl = render.vertexFormat->GetVertexDeclaration(channels, second, false);
    }
    return buffers.indexBuffer != nullptr || buffers.vertexStreamCount > 0;
}

// Adds the draw range of one sub-mesh to the buffers. A mesh without sub-meshes gives false even
// though the buffers have been filled by then, so the range may be used only after a true result.
bool MeshRenderingData::ExtractMeshBuffersAndDrawRange(ShaderChannelMask channels, int subMeshIndex,
                                                       MeshBuffers& buffers, DrawBuffersRange& range,
                                                       bool streamsOnly) const
{
    if (!ExtractMeshBuffers(channels, buffers, streamsOnly, false))
        return false;
    const dynamic_array<SubMesh>& subMeshes = sharedMeshData->m_SubMeshes;
    if (subMeshes.empty())
        return false;
    GfxDevice& device = GetGfxDevice();
    const bool tessellation = device.IsShaderActive(kShaderHull) || device.IsShaderActive(kShaderDomain);
    // An index out of range falls back to the last sub-mesh. With three sub-meshes, both 5 and -1
    // select index 2.
    const size_t index = subMeshIndex < 0 || size_t(subMeshIndex) >= subMeshes.size() ? subMeshes.size() - 1
                                                                                       : size_t(subMeshIndex);
    const SubMesh& subMesh = subMeshes[index];
    range = DrawBuffersRange();
    range.topology = subMesh.topology;
    range.firstIndexByte = subMesh.firstByte;
    range.indexCount = subMesh.indexCount;
    range.baseVertex = subMesh.baseVertex;
    range.firstVertex = subMesh.firstVertex;
    range.vertexCount = subMesh.vertexCount;
    // Strips under tessellation, and quads without it, are drawn from the sub-mesh's separate
    // triangle list. Topology, first byte and index count have to change together, since the list
    // lies elsewhere in the index data and has its own length; the vertex range stays the same.
    if ((subMesh.topology == kPrimitiveTriangleStrip && tessellation) ||
        (subMesh.topology == kPrimitiveQuads && !tessellation))
    {
        range.topology = kPrimitiveTriangles;
        range.firstIndexByte = subMesh.triangleListFirstByte;
        range.indexCount = subMesh.triangleListIndexCount;
    }
    return true;
}

MeshRenderer::MeshRenderer(MemLabelId label, ObjectCreationMode mode) : Super(kRendererMesh, label, mode)
{
    UpdateLocalAABB();
}

MeshRenderer::~MeshRenderer()
{
}

namespace
{
// A null mesh counts as needing no upload, so callers can pass an absent additional mesh without a
// check. Either dirty bit alone is enough.
bool MeshNeedsUpload(const Mesh* mesh)
{
    return mesh != nullptr && (mesh->GetStateBits() & (Mesh::kVerticesDirty | Mesh::kIndicesDirty)) != 0;
}
}

// Connects the class to the messages and callbacks that drive it. The message handlers receive the
// renderer as a void pointer and cast it back, so they must be registered for this type alone.
void MeshRenderer::InitializeClass()
{
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kDidModifyMeshBounds, &MeshRenderer::OnDidModifyBounds,
                                    nullptr);
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kDidModifyMeshDelete, &MeshRenderer::OnDidDeleteMesh,
                                    TypeOf<Mesh>());
    handler.RegisterMessageCallback(TypeOf<MeshRenderer>(), kDidModifyMesh, &MeshRenderer::OnDidModifyMesh,
                                    nullptr);
    // The two instantiations are not interchangeable: the first uploads meshes itself, the second
    // is for jobs and passes such renderers on to the main thread.
    RegisterPrepareRenderNodesCallback(kRendererMesh, &PrepareMeshRenderNodes<false>, &PrepareMeshRenderNodes<true>);
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->RegisterDispatchUpdate_Internal(kRendererMesh, &MeshRendererTransformChangedJob,
                                                 &RendererUpdateManager::DefaultPrepareDispatchBoundsUpdate,
                                                 &RendererUpdateManager::DefaultPrepareSingleRendererBoundsUpdate,
                                                 &RendererUpdateManager::DefaultFinalizeBoundsUpdate);
}

void MeshRenderer::OnDidModifyBounds(void* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->UpdateLocalAABB();
}

void MeshRenderer::OnDidDeleteMesh(void* receiver, int, MessageData&)
{
    MeshRenderer& renderer = *static_cast<MeshRenderer*>(receiver);
    renderer.m_CachedMesh = nullptr;
    renderer.m_CachedAdditionalVertexStreams = nullptr;
    // Runs after the mesh pointer is cleared, so it stores the zero box and does not read the
    // deleted mesh.
    renderer.UpdateLocalAABB();
}

void MeshRenderer::OnDidModifyMesh(void* receiver, int, MessageData&)
{
    static_cast<MeshRenderer*>(receiver)->UpdateLocalAABB();
}

void MeshRenderer::UnlinkMeshUsers()
{
    if (m_CachedMesh != nullptr)
        m_CachedMesh->RemoveObjectUser(this);
    if (m_CachedAdditionalVertexStreams != nullptr)
        m_CachedAdditionalVertexStreams->RemoveObjectUser(this);
}

void MeshRenderer::MainThreadCleanup()
{
    // The registrations made by UpdateCachedMesh are undone before the base class cleans up, while
    // this object is still whole.
    UnlinkMeshUsers();
    Super::MainThreadCleanup();
}

void MeshRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The base class goes first so that its loaded state is in place; the static batch range is
    // read when the local box is computed here.
    UpdateCachedMesh();
}

void MeshRenderer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
}

// Renderers batched into the same combined mesh get the same value, its instance ID. Zero means
// not statically batched, or no mesh.
int MeshRenderer::GetStaticBatchIndex() const
{
    if (m_CachedMesh != nullptr && m_RendererData.staticBatchInfo.subMeshCount != 0)
        return m_CachedMesh->GetInstanceID();
    return 0;
}

void MeshRenderer::SetSharedMesh(PPtr<Mesh> mesh)
{
    m_Mesh = mesh;
    UpdateCachedMesh();
}

void MeshRenderer::SetAdditionalVertexStreams(PPtr<Mesh> mesh)
{
    m_AdditionalVertexStreams = mesh;
    UpdateCachedMesh();
}

namespace
{
// A damaged file may store, where a mesh belongs, the ID of an object of
// another class; the renderer then has no mesh.
Mesh* ReferencedMesh(const MeshRenderer& renderer, const PPtr<Mesh>& reference)
{
    Object* object = InstanceIDToObject(reference.GetInstanceID());
    // A null object passes through silently, as an unset reference is an ordinary case. Only an
    // object of another class is reported, and the cast is reached only when the type fits.
    if (object == nullptr || object->Is<Mesh>())
        return static_cast<Mesh*>(object);
    ErrorStringObject(Format("The mesh reference names a %s, not a mesh; the renderer has no mesh", object->GetClassName()).c_str(),
                      renderer.GetInstanceID());
    return nullptr;
}
} // namespace

// Brings both cached pointers in line with the references and moves the user registration from the
// old mesh to the new one. Setting the same mesh again leaves the registration and static batch
// alone, though the bounds are still recomputed.
void MeshRenderer::UpdateCachedMesh()
{
    Mesh* mesh = ReferencedMesh(*this, m_Mesh);
    if (mesh != m_CachedMesh)
    {
        // The batch range indexes sub-meshes of the old mesh, so it is dropped with that mesh.
        // When no mesh was cached before, as on the first resolve after loading, the range is
        // kept; resetting it there would lose a stored batch.
        if (m_CachedMesh != nullptr)
        {
            ResetStaticBatchInfo();
            m_CachedMesh->RemoveObjectUser(this);
        }
        m_CachedMesh = mesh;
        if (mesh != nullptr)
            mesh->AddObjectUser(this);
    }
    Mesh* additional = ReferencedMesh(*this, m_AdditionalVertexStreams);
    if (additional != m_CachedAdditionalVertexStreams)
    {
        if (m_CachedAdditionalVertexStreams != nullptr)
            m_CachedAdditionalVertexStreams->RemoveObjectUser(this);
        m_CachedAdditionalVertexStreams = additional;
        if (additional != nullptr)
            additional->AddObjectUser(this);
    }
    UpdateLocalAABB();
}

void MeshRenderer::UpdateLocalAABB()
{
    AABB& local = m_RendererData.transformInfo.localAABB;
    if (m_CachedMesh != nullptr)
        CalculateLocalAABB(local, *this, *m_CachedMesh);
    else
        local = AABB::zero;
    // Called once the new local box is in place, so that whatever reacts to the change reads the
    // new value.
    BoundsChanged();
}

// Picks the local box: the whole mesh for an unbatched renderer, one sub-mesh's box for a range of
// one, or the union over the range. With first sub-mesh 2, count 3 and a mesh of four, the end is
// min(5, 4) = 4 and sub-meshes 2 and 3 count.
void MeshRenderer::CalculateLocalAABB(AABB& out, const MeshRenderer& renderer, const Mesh& mesh)
{
    const StaticBatchInfo info = renderer.GetStaticBatchInfo();
    // A stored batch range may name sub-meshes the mesh does not have (a
    // damaged file, or a mesh replaced since): only those it has count.
    const uint32_t end = std::min(uint32_t(info.firstSubMesh) + info.subMeshCount, mesh.GetSubMeshCount());
    // A range that starts past the last sub-mesh also falls back to the whole mesh. The test must
    // precede the subtraction below, which is unsigned and would wrap: first 6 with end 4 would
    // give a huge count.
    if (info.subMeshCount == 0 || info.firstSubMesh >= end)
    {
        out = mesh.GetLocalAABB();
        return;
    }
    if (end - info.firstSubMesh == 1)
    {
        out = mesh.GetSubMesh(info.firstSubMesh).localAABB;
        return;
    }
    // Starting from inverted infinities lets the first box set both corners. fmin and fmax return
    // the other operand when one is NaN, so a NaN coordinate does not spread into the union.
    const float inf = std::numeric_limits<float>::infinity();
    Vector3f minimum(inf, inf, inf);
    Vector3f maximum(-inf, -inf, -inf);
    for (uint32_t i = info.firstSubMesh; i < end; ++i)
    {
        const AABB& box = mesh.GetSubMesh(i).localAABB;
        const Vector3f low = box.m_Center - box.m_Extent;
        const Vector3f high = box.m_Center + box.m_Extent;
        minimum = Vector3f(std::fmin(minimum.x, low.x), std::fmin(minimum.y, low.y), std::fmin(minimum.z, low.z));
        maximum = Vector3f(std::fmax(maximum.x, high.x), std::fmax(maximum.y, high.y), std::fmax(maximum.z, high.z));
    }
    // Back from corners to centre and half size: boxes spanning -1 to 1 and 2 to 6 on an axis join
    // to -1 to 6, giving centre 2.5 and extent 3.5.
    out.m_Center = (minimum + maximum) * 0.5f;
    out.m_Extent = (maximum - minimum) * 0.5f;
}

// Adds a single node to a queue and returns its index, or -1 when there is no mesh, which callers
// must check before using it as an index.
int MeshRenderer::AddAsRenderNode(RenderNodeQueue& queue, const DeprecatedSourceData& source)
{
    if (m_CachedMesh == nullptr)
        return -1;
    // The upload comes before Init, so the shared data referenced by the node is taken after the
    // mesh's changes are applied.
    if (MeshNeedsUpload(m_CachedMesh))
        m_CachedMesh->CreateMesh();
    const int index = FlattenToRenderQueue(queue, source);
    RenderNode& node = queue.GetNode(index);
    node.meshUniqueIndex = int32_t(m_CachedMesh->GetMeshID());
    // This is raw reserved memory on which no constructor runs; Init has to set the fields before
    // the node is used.
    MeshRenderingData* data = static_cast<MeshRenderingData*>(source.ReserveAdditionalData(sizeof(MeshRenderingData)));
    data->Init(m_CachedMesh, m_CachedAdditionalVertexStreams, GetInstanceID(), nullptr, nullptr);
    node.rendererData = data;
    node.executeBatchedCallback = &RenderMultipleMeshes;
    node.executeCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
    node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
    return index;
}

// Fills nodes for a run of consecutive mesh renderers. The read position advances for each
// renderer looked at, the write position only for finished nodes, so skipped or postponed
// renderers leave no gaps in the output.
template<bool kFromJob>
void PrepareMeshRenderNodes(RenderNodeQueuePrepareThreadContext& thread)
{
    const uint32_t flags = thread.prepareContext != nullptr ? thread.prepareContext->flags : 0;
    for (; thread.index < thread.end; ++thread.index)
    {
        const SceneNode& sceneNode = thread.CurrentSceneNode();
        BaseRenderer* base = sceneNode.renderer;
        // Stops at the first renderer of another type without advancing, so thread.index tells
        // where the run ended.
        if (base == nullptr || base->GetRendererType() != kRendererMesh)
            break;
        MeshRenderer& renderer = static_cast<MeshRenderer&>(*base);
        Mesh* mesh = renderer.GetCachedMesh();
        if ((sceneNode.flags & kSceneNodeRemovalPending) != 0 || mesh == nullptr)
            continue;
        Mesh* additional = renderer.GetCachedAdditionalVertexStreams();
        if (MeshNeedsUpload(mesh) || MeshNeedsUpload(additional))
        {
            // A job must not upload. It queues the renderer for the main thread and moves on
            // before anything is written to a node.
            if (kFromJob)
            {
                QueuePrepareNodeToMainThread(thread);
                continue;
            }
            if (MeshNeedsUpload(mesh))
                mesh->CreateMesh();
            if (MeshNeedsUpload(additional))
                additional->CreateMesh();
        }

        RenderNode& node = thread.nodes[thread.writeIndex];
        BaseRenderer::FlattenCommonData(renderer, renderer.GetTransformInfo(), 0.0f, node);
        if (flags & kExtractionFlattenProbeData)
            BaseRenderer::FlattenProbeData(renderer, renderer.GetTransformInfo(),
                                           &thread.prepareContext->lightProbeContext, node);
        if (!BaseRenderer::FlattenSharedMaterialData<kFromJob>(renderer, thread.pageAllocator, node))
        {
            // The node is already partly filled here, so the references it took are released
            // before the slot is abandoned. The write position has not moved, and the next
            // renderer reuses the same slot.
            ReleaseRenderNodeReferences(node);
            QueuePrepareNodeToMainThread(thread);
            continue;
        }
        node.meshUniqueIndex = int32_t(mesh->GetMeshID());
        MeshRenderingData* data =
            static_cast<MeshRenderingData*>(AllocateFromPages(thread.pageAllocator, sizeof(MeshRenderingData), 8));
        data->Init(mesh, additional, renderer.GetInstanceID(), nullptr, nullptr);
        node.rendererData = data;
        // Bit 1 is set unless the renderer overrides batching, bit 2 when it is in no static
        // batch. A plain renderer gets 3, a statically batched one without the override gets 1,
        // and a statically batched one with it gets 0.
        node.batchingFlags = renderer.GetBatchingFlagOverride() ? 0u : 1u;
        if (renderer.GetStaticBatchInfo().subMeshCount == 0)
            node.batchingFlags |= 2u;
        node.auxCallback = nullptr;
        node.executeBatchedCallback = &RenderMultipleMeshes;
        node.executeCallback = &DrawUtil::DrawMeshRawFromNodeQueue;
        node.cleanupCallback = &DrawUtil::CleanupDrawMeshRawFromNodeQueue;
        ++thread.writeIndex;
    }
}

// The template body is in a source file, so other translation units can link only to the
// instantiations named here.
template void PrepareMeshRenderNodes<false>(RenderNodeQueuePrepareThreadContext&);
template void PrepareMeshRenderNodes<true>(RenderNodeQueuePrepareThreadContext&);

namespace
{
// The renderers of a batch are found in stages, each loading one link of
// transform, game object, component list and renderer for all of them, so
// the misses on those separately allocated records overlap.
constexpr unsigned kResolveBatch = 32;

// Every line from the first byte to the last, for writing.
void PrefetchSpanForWrite(const void* first, const void* last)
{
    // Rounding up to the last byte of the line matters when the start is not aligned. For bytes
    // 120 to 130 the end becomes 191, so steps 120 and 184 touch both lines; with 130 as the end
    // the second would be missed.
    const uintptr_t end = reinterpret_cast<uintptr_t>(last) | 63;
    for (uintptr_t at = reinterpret_cast<uintptr_t>(first); at <= end; at += 64)
        PrefetchForWrite(reinterpret_cast<const void*>(at));
}

// The lines the bounds update reads and writes: change frame, transform info
// and static batch in one run, the scene handle apart.
void PrefetchBoundsFields(MeshRenderer& renderer)
{
    const TransformInfo& info = renderer.GetTransformInfo();
    // Relies on the change frame lying before the transform type in memory. Reordering those
    // members would make this span cover the wrong lines, which costs speed but not correctness.
    PrefetchSpanForWrite(&renderer.m_TransformChangeFrame, &info.transformType);
    __builtin_prefetch(&renderer.GetRendererData().staticBatchInfo);
    __builtin_prefetch(renderer.GetSceneHandleAddressInternal());
}

// No class derives from the mesh renderer: the exact-type search is enough.
MeshRenderer* FindMeshRenderer(const Transform& transform)
{
    return static_cast<MeshRenderer*>(transform.QueryComponentByExactTypeCached(TypeOf<MeshRenderer>()));
}

// The world box: the centre by MultiplyPoint3, the extent by the summed
// absolute columns. The bottom row of the world matrix (cleared in the stored
// copy) reaches neither, so both read the matrix as computed.
#if defined(__SSE2__)
// MultiplyPoint3's operations in the same order, a row per lane, with the
// processor's fused multiply-add: the same bits without its library calls.
__attribute__((target("fma"))) __m128 MultiplyPoint3FMA(const __m128 columns[4], const Vector3f& v)
{
    // May be called only when the processor is known to have FMA; elsewhere these instructions
    // fault. The order of the additions matters too, since another order could round differently
    // from MultiplyPoint3.
    __m128 acc = _mm_mul_ps(columns[0], _mm_set1_ps(v.x));
    acc = _mm_fmadd_ps(columns[1], _mm_set1_ps(v.y), acc);
    acc = _mm_fmadd_ps(columns[2], _mm_set1_ps(v.z), acc);
    return _mm_add_ps(acc, columns[3]);
}

// Centre and extent stay in registers up to one wide and one narrow store per
// box: records of floats would be spilled and read back a lane at a time.
void WriteWorldBoxes(const Matrix4x4f& world, const AABB& local, bool fma, AABB* const targets[2])
{
    // The matrix is stored by columns, so each load takes one column, and the fourth is the
    // translation.
    const __m128 columns[4] = { _mm_loadu_ps(&world.m_Data[0]), _mm_loadu_ps(&world.m_Data[4]),
                                _mm_loadu_ps(&world.m_Data[8]), _mm_loadu_ps(&world.m_Data[12]) };
    __m128 center;
    if (fma)
        center = MultiplyPoint3FMA(columns, local.m_Center);
    else
    {
        const Vector3f p = world.MultiplyPoint3(local.m_Center);
        center = _mm_setr_ps(p.x, p.y, p.z, 0.0f);
    }
    // Masking off the sign bit gives the absolute value. A quarter turn about z has columns
    // (0,1,0), (-1,0,0) and (0,0,1), so a local extent of (1,2,3) becomes (2,1,3). The translation
    // column is left out, as moving a box does not change its size.
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    __m128 extent = _mm_add_ps(_mm_mul_ps(_mm_and_ps(columns[0], magnitude), _mm_set1_ps(local.m_Extent.x)),
                               _mm_mul_ps(_mm_and_ps(columns[1], magnitude), _mm_set1_ps(local.m_Extent.y)));
    extent = _mm_add_ps(extent, _mm_mul_ps(_mm_and_ps(columns[2], magnitude), _mm_set1_ps(local.m_Extent.z)));
    // (cx, cy, cz, ex) and (ey, ez).
    const __m128 zx = _mm_shuffle_ps(center, extent, _MM_SHUFFLE(0, 0, 2, 2));
    const __m128 low = _mm_shuffle_ps(center, zx, _MM_SHUFFLE(2, 0, 1, 0));
    const __m128 high = _mm_shuffle_ps(extent, extent, _MM_SHUFFLE(3, 3, 2, 1));
    for (int t = 0; t < 2; ++t)
    {
        // The first store runs past the centre into the extent's x, so the box must be six
        // adjacent floats. The second writes just two floats; a full-width store would overrun the
        // box by eight bytes.
        _mm_storeu_ps(&targets[t]->m_Center.x, low);
        _mm_storel_pi(reinterpret_cast<__m64*>(&targets[t]->m_Extent.y), high);
    }
}
#else
void WriteWorldBoxes(const Matrix4x4f& world, const AABB& local, bool, AABB* const targets[2])
{
    AABB box;
    box.m_Center = world.MultiplyPoint3(local.m_Center);
    for (int row = 0; row < 3; ++row)
        box.m_Extent[row] = std::fabs(world.Get(row, 0)) * local.m_Extent.x +
                            std::fabs(world.Get(row, 1)) * local.m_Extent.y +
                            std::fabs(world.Get(row, 2)) * local.m_Extent.z;
    *targets[0] = box;
    *targets[1] = box;
}
#endif

// Refreshes one renderer's matrices, transform type and both copies of its world box, the one in
// its transform info and the one in the scene's array. The scene handle is used as an index
// without a check, so it must be valid by this point.
void UpdateMeshRendererBounds(BoundsJobData& data, MeshRenderer& renderer, TransformAccessReadOnly access, bool fma)
{
    TransformAccessReadOnly source = access;
    // A statically batched renderer takes its matrix from the access of the transform GetTransform
    // returns, not from the one the job was handed. Matrix and transform type below must come from
    // this same source.
    if (renderer.GetStaticBatchInfo().subMeshCount != 0)
        source = renderer.GetTransform().GetTransformAccess();

    const Matrix4x4f world = CalculateGlobalMatrix(source);
    TransformInfo& info = renderer.GetWritableTransformInfo();
    info.transformType = CalculateHierarchyTransformType(source);
    // The previous matrix moves on once per frame index, so a second update in the same frame
    // keeps the matrix from before the first. A change frame of -1 marks a renderer not updated
    // yet; it gets the current matrix as its previous one and so shows no motion. This must happen
    // before worldMatrix is overwritten.
    if (data.frameIndex != renderer.m_TransformChangeFrame)
    {
        info.prevWorldMatrix = renderer.m_TransformChangeFrame == -1 ? world : info.worldMatrix;
        renderer.m_TransformChangeFrame = data.frameIndex;
    }
    info.worldMatrix = world;
    info.worldMatrix.m_Data[3] = info.worldMatrix.m_Data[7] = info.worldMatrix.m_Data[11] = 0.0f;
    info.worldMatrix.m_Data[15] = 1.0f;

    const AABB local = info.localAABB;
    AABB* const targets[2] = { &info.worldAABB, &data.sceneBounds[renderer.GetSceneHandle()] };
    WriteWorldBoxes(world, local, fma, targets);
}
} // namespace

// Handles the transforms in groups of at most 32; a count of 70 gives groups of 32, 32 and 6. The
// passes over a group are kept apart so that data prefetched in one has time to arrive before the
// next reads it. Merging them would give the same results but lose that overlap.
void MeshRendererTransformChangedJob(void* userData, unsigned, const TransformAccessReadOnly* transforms,
                                     const uint64_t*, unsigned count)
{
    BoundsJobData& data = *static_cast<BoundsJobData*>(userData);
    // Asked once for the whole job, as the answer cannot differ between renderers.
    const bool fma = matrix_detail::ProcessorHasFMA();
    for (unsigned first = 0; first < count; first += kResolveBatch)
    {
        const unsigned n = std::min(kResolveBatch, count - first);
        const TransformAccessReadOnly* batch = transforms + first;
        Transform* owners[kResolveBatch];
        MeshRenderer* renderers[kResolveBatch];
        for (unsigned i = 0; i < n; ++i)
        {
            const TransformHierarchy& h = *batch[i].hierarchy;
            owners[i] = h.transforms[batch[i].index];
            if (owners[i] != nullptr)
            {
                const char* answer = static_cast<const char*>(owners[i]->GetExactTypeAnswerAddressInternal());
                __builtin_prefetch(answer);
                // The remembered answer may straddle two cache lines, so its last byte is
                // prefetched as well as its first.
                __builtin_prefetch(answer + sizeof(Transform::ExactTypeAnswer) - 1);
            }
            __builtin_prefetch(&h.localTransforms[batch[i].index]);
        }
        // Game object and component list only for transforms whose answer
        // is not remembered (after a change of any component list).
        const GameObject* objects[kResolveBatch];
        unsigned unanswered = 0;
        for (unsigned i = 0; i < n; ++i)
        {
            objects[i] = nullptr;
            if (owners[i] != nullptr && !owners[i]->HasCurrentExactTypeAnswer(TypeOf<MeshRenderer>()))
            {
                objects[i] = owners[i]->GetGameObjectPtr();
                __builtin_prefetch(objects[i]);
                ++unanswered;
            }
        }
        // Skipped altogether when every answer in the group is current, which leaves no component
        // list to fetch.
        for (unsigned i = 0; i < n && unanswered != 0; ++i)
        {
            if (objects[i] != nullptr)
                __builtin_prefetch(objects[i]->GetComponentContainerInternal().data());
        }
        for (unsigned i = 0; i < n; ++i)
        {
            // Transforms without an owner or without a mesh renderer give null here and are passed
            // over by the update loop, so entries in all the arrays keep matching by index.
            renderers[i] = owners[i] != nullptr ? FindMeshRenderer(*owners[i]) : nullptr;
            if (renderers[i] != nullptr)
                PrefetchBoundsFields(*renderers[i]);
        }
        for (unsigned i = 0; i < n; ++i)
        {
            if (renderers[i] != nullptr)
                UpdateMeshRendererBounds(data, *renderers[i], batch[i], fma);
        }
    }
}

// Of the two mesh references only the additional one is transferred here; m_Mesh is assigned
// through SetSharedMesh. The name string identifies the field in stored data, so renaming it would
// cut off values saved under the old name.
template<class TransferFunction>
void MeshRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_AdditionalVertexStreams, "m_AdditionalVertexStreams", 1);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(MeshRenderer)
VORLA_IMPLEMENT_REGISTER_CLASS(MeshRenderer, 23, "", kHasInitializeClass)
