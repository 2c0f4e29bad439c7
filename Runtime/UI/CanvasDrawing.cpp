// Drawing a canvas's batches: overlays straight on the device after the
// cameras of their display, world and camera canvases as one-frame batch
// renderers of the cameras. Main thread only.
#include "Runtime/UI/Canvas.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableRenderContext.h"
#include "Runtime/Misc/PlayerGfxDevice.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/UIDefaultMaterials.h"
#include "Runtime/UI/UIShaderNames.h"

#include <cmath>
#include <limits>

namespace UI
{
namespace
{
// Returns null for ID 0, for an ID that resolves to no object and for an object of another type,
// so callers need only one null check.
Material* ResolveMaterial(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    Object* object = InstanceIDToObject(instanceID);
    return object != nullptr && object->Is<Material>() ? static_cast<Material*>(object) : nullptr;
}

// The clip keyword's index, by name once per registry: a registry keeps its
// indices until it is cleaned up. An overflow's answer is asked again.
int ClipRectKeywordIndex()
{
    static int s_Index = -1;
    static int s_Generation = -1;
    const int generation = keywords::GetRegistryGeneration();
    if (s_Index >= 0 && s_Generation == generation)
        return s_Index;
    const int index = keywords::Create(kClipRectKeyword);
    // The last index is returned but not stored, so the next call goes through Create again.
    // Storing the generation beside the index makes a later registry miss the cache.
    if (index != kMaxShaderKeywords - 1)
    {
        s_Index = index;
        s_Generation = generation;
    }
    return index;
}

Material* gUIMaterial = nullptr;
Material* gUIETC1SupportedMaterial = nullptr;

// The render pipeline's material is asked for on every call and never cached, so a pipeline change
// takes effect at once. Otherwise the material is created once into the caller's global. If no
// shader is found, null is returned and the cache stays empty, so a later call tries again.
Material* DefaultMaterial(int pipelineType, const char* shaderName, const char* materialName, Material*& cache)
{
    if (Material* pipeline = ScriptableRenderPipeline::GetDefaultMaterial(pipelineType))
        return pipeline;
    if (cache != nullptr)
        return cache;
    Shader* shader = FindBuiltinShader(shaderName);
    if (shader == nullptr)
        shader = Shader::GetDefault();
    if (shader == nullptr)
        return nullptr;
    cache = Material::CreateMaterial(*shader, 61, false);
    cache->SetName(materialName);
    return cache;
}
} // namespace

Material* GetDefaultUIMaterial()
{
    return DefaultMaterial(ScriptableRenderPipeline::kDefaultUIMaterial, kDefaultShader, "Default UI Material",
                           gUIMaterial);
}

Material* GetETC1SupportedCanvasMaterial()
{
    return DefaultMaterial(ScriptableRenderPipeline::kDefaultUIETC1SupportedMaterial, kDefaultETC1Shader,
                           "ETC1 Supported UI Material", gUIETC1SupportedMaterial);
}

// Has to run before the batches, buffers or bounds are read. The first wait is for the batch jobs;
// the second hands the geometry job's fence to the device, and is skipped when there is no such
// job or no device.
void Canvas::WaitOnBatchGeneration()
{
    if (!m_Batches.batchFence.IsEmpty())
        CompleteFenceInternal(m_Batches.batchFence);
    if (m_Batches.geometryJobID != 0 && IsGfxDevice())
        GetGfxDevice().PutGeometryJobFence(m_Batches.geometryJobID);
}

// Maps display pixels to clip space after the root's local-to-world matrix. On a 1920 by 1080
// display, a vertex that the root matrix places at (960, 540) lands at the centre. Although const,
// it also stores the result in m_OverlayProjection.
Matrix4x4f Canvas::GetProjectionMatrix() const
{
    const Vector2f size = CanvasManager::GetDisplaySize(m_TargetDisplay);
    Matrix4x4f projection;
    projection.SetOrtho(0, size.x, 0, size.y, -1000, 1000);
    projection *= GetRootLocalToWorldMatrix();
    const_cast<Canvas*>(this)->m_OverlayProjection = projection;
    return projection;
}

void Canvas::SetupOverlayMatrices()
{
    SetupOverlayMatrices(GetProjectionMatrix());
}

void Canvas::SetupOverlayMatrices(const Matrix4x4f& projection)
{
    GfxDevice& device = GetGfxDevice();
    device.SetProjectionMatrix(projection);
    // View and world stay identity because the projection already contains the root's transform;
    // setting it here as well would apply it twice.
    device.SetViewMatrix(Matrix4x4f::identity);
    device.SetWorldMatrix(Matrix4x4f::identity);
}

// One sub-batch with a nonzero clip property is enough, since the keyword is set on the material
// for the whole batch. A missing sheet or property counts as no clipping.
bool Canvas::BatchRequiresClipping(Batch& batch)
{
    static const Lumaq::FastPropertyName useClipRect(kUseClipRect);
    for (int i = 0; i < batch.subBatchCount; ++i)
    {
        const ShaderPropertySheet* sheet = m_Batches.subBatches[size_t(batch.firstSubBatch + i)].sheet;
        if (sheet == nullptr)
            continue;
        const int offset = sheet->FindFloatOffset(useClipRect);
        if (offset >= 0 && *reinterpret_cast<const float*>(sheet->GetValueData(offset)) != 0.0f)
            return true;
    }
    return false;
}

void Canvas::DrawRawMesh(Batch& batch, GfxBuffer* vertexBuffer, GfxBuffer* indexBuffer)
{
    Material* material = ResolveMaterial(batch.material);
    if (material == nullptr)
        return;
    // The material may be shared with other batches, so its keyword is switched to what this batch
    // needs and put back after drawing. When both already agree, neither switch happens.
    const bool had = material->GetShaderKeywordSet().IsEnabled(ClipRectKeywordIndex());
    const bool need = BatchRequiresClipping(batch);
    if (need && !had)
        material->EnableKeyword(kClipRectKeyword);
    else if (had && !need)
        material->DisableKeyword(kClipRectKeyword);

    GfxDevice& device = GetGfxDevice();
    const VertexStreamSource stream{vertexBuffer, m_Batches.vertexStride};
    const int passes = material->GetPassCount();
    // Passes are the outer loop, so the material state is set once per pass: two passes over three
    // sub-batches draw all three with pass 0, then all three with pass 1. A pass answering all
    // ones is skipped and the next one is still tried.
    for (int pass = 0; pass < passes; ++pass)
    {
        const uint32_t channels = material->SetPassSlow(pass, *g_SharedPassContext, 0, false);
        if (channels == 0xFFFFFFFFu)
            continue;
        for (int i = 0; i < batch.subBatchCount && m_Batches.buffers != nullptr; ++i)
        {
            const SubBatch& subBatch = m_Batches.subBatches[size_t(batch.firstSubBatch + i)];
            if (subBatch.sheet != nullptr)
                device.SetShaderPropertiesCopied(*subBatch.sheet);
            device.DrawBuffers(indexBuffer, &stream, 1, &subBatch.range, 1, m_Batches.vertexDeclaration,
                               ShaderChannelMask(channels));
        }
    }

    // Mirrors the switch above. An early return added between the two would leave the material
    // changed for its other users.
    if (need && !had)
        material->DisableKeyword(kClipRectKeyword);
    else if (had && !need)
        material->EnableKeyword(kClipRectKeyword);
}

// Draws depth first in batch order. The n-th placeholder batch stands for the n-th entry of
// m_NestedCanvases, so that array must be in placeholder order, or nested canvases would appear at
// the wrong depth. Batches A, placeholder, B draw A, the whole nested canvas, then B.
void Canvas::RenderOverlays()
{
    WaitOnBatchGeneration();
    if (m_Batches.batches.empty())
    {
        // Without batches there are no placeholders to pair with, so the nested canvases are drawn
        // in array order.
        for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
            m_NestedCanvases[i]->RenderOverlays();
        return;
    }
    // Nothing drawn in the walk moves the top canvas or resizes the display:
    // the projection is made once, at the first batch drawn.
    Matrix4x4f projection;
    bool haveProjection = false;
    size_t nested = 0;
    for (size_t i = 0; i < m_Batches.batches.size(); ++i)
    {
        Batch& batch = m_Batches.batches[i];
        if (batch.nestedCanvas)
        {
            if (nested < m_NestedCanvases.size())
                m_NestedCanvases[nested++]->RenderOverlays();
            continue;
        }
        if (!haveProjection)
        {
            projection = GetProjectionMatrix();
            haveProjection = true;
        }
        // Set again before each batch, because a nested canvas drawn in between sets device
        // matrices of its own.
        SetupOverlayMatrices(projection);
        if (m_Batches.buffers != nullptr)
            DrawRawMesh(batch, m_Batches.buffers->vertexBuffer, m_Batches.buffers->indexBuffer);
    }
}

// Hands each batch to the camera instead of drawing it. The counter is shared by reference through
// the recursion, so numbers follow draw order across canvases: starting from 0, batch A, a nested
// canvas with two batches, then B get 1, 2, 3 and 4. A camera not added to the manager receives
// nothing unless force is set; a null camera is let through.
void Canvas::EmitWorldGeometry(Camera* camera, uint16_t& counter, bool force)
{
    WaitOnBatchGeneration();
    if (camera != nullptr && !force && !camera->IsAddedToManager())
        return;
    GameObject* go = GetGameObjectPtr();
    const int layer = go != nullptr ? go->GetLayer() : 0;
    const Matrix4x4f matrix = GetRootLocalToWorldMatrix();
    if (m_Batches.batches.empty())
    {
        for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
            m_NestedCanvases[i]->EmitWorldGeometry(camera, counter, force);
        return;
    }
    size_t nested = 0;
    for (size_t i = 0; i < m_Batches.batches.size(); ++i)
    {
        Batch& batch = m_Batches.batches[i];
        if (batch.nestedCanvas)
        {
            if (nested < m_NestedCanvases.size())
                m_NestedCanvases[nested++]->EmitWorldGeometry(camera, counter, force);
            continue;
        }
        ++counter;
        DrawIntermediateRenderer(batch, matrix, layer, camera, counter);
    }
}

void Canvas::DrawIntermediateRenderer(Batch& batch, Matrix4x4f matrix, int layer, Camera* camera, uint16_t counter)
{
    // Bounds and sorting come from the sorting root, so a nested canvas's batches share the box
    // and layering key of the root's own. The counter is what still tells them apart.
    Canvas& root = GetSortingRoot();
    const MinMaxAABB bounds = root.EncapsulateChildrenMeshBounds();
    const float inf = std::numeric_limits<float>::infinity();
    // A minimum at +infinity or a maximum at -infinity marks bounds that enclose nothing. Such a
    // box has no usable centre or extent, so no renderer is added.
    if ((bounds.m_Min.x == inf && bounds.m_Min.y == inf && bounds.m_Min.z == inf) ||
        (bounds.m_Max.x == -inf && bounds.m_Max.y == -inf && bounds.m_Max.z == -inf))
        return;
    const AABB box(bounds.GetCenter(), bounds.GetExtent());
    CanvasBatchIntermediateRenderer* renderer = AddCanvasIntermediateRenderer(
        &m_AssetUsers, m_Batches.buffers, m_Batches.vertexDeclaration, m_Batches.vertexStride, matrix, counter, box,
        PPtr<Material>(batch.material), layer, kShadowCastingOff, false, camera, BatchRequiresClipping(batch));

    // Packs layer and order into one key that sorts correctly as unsigned. Flipping the top bit
    // puts negative layers below zero, and adding 32768 does the same for orders: layer 0 with
    // order 0 gives 0x80008000, layer 0 with order -1 gives 0x80007FFF, and layer -1 with order 5
    // gives 0x7FFF8005.
    const uint32_t layerValue = uint32_t(root.GetSortingLayerValue()) & 0xFFFFu;
    const uint32_t order = (uint32_t(int32_t(root.GetSortingOrder()) + 32768)) & 0xFFFFu;
    GlobalLayeringData layering;
    layering.layerAndOrder = ((layerValue << 16) ^ 0x80000000u) | order;
    layering.sortingGroup = 0xFFFFF000u;
    renderer->SetGlobalLayeringData(layering, 0);

    for (int i = 0; i < batch.subBatchCount; ++i)
    {
        const SubBatch& subBatch = m_Batches.subBatches[size_t(batch.firstSubBatch + i)];
        renderer->AddSubBatch(subBatch.range, subBatch.sheet);
    }
}

// Returns the union of this canvas's batch bounds and those of all nested canvases, cached until
// the dirty flag is set. The cached path neither waits nor looks at the children, so a change in a
// nested canvas must also dirty its ancestors.
MinMaxAABB Canvas::EncapsulateChildrenMeshBounds()
{
    if (m_ChildrenBoundsDirty)
    {
        // The bounds belong to the batch data, so generation has to finish before they are read.
        WaitOnBatchGeneration();
        MinMaxAABB bounds = m_Batches.bounds;
        for (Canvas* nested : m_NestedCanvases)
        {
            const MinMaxAABB child = nested->EncapsulateChildrenMeshBounds();
            // Empty bounds, with +infinity as minimum and -infinity as maximum, leave the union
            // unchanged, so canvases without geometry need no special case.
            bounds.m_Min = min(bounds.m_Min, child.m_Min);
            bounds.m_Max = max(bounds.m_Max, child.m_Max);
        }
        m_ChildrenBounds = bounds;
        m_ChildrenBoundsDirty = false;
    }
    return m_ChildrenBounds;
}
} // namespace UI
