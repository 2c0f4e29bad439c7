/*
 * Holds what one UI element draws (mesh, materials, textures, colour, clipping) and copies it into
 * the instructions of the canvas that draws it. Setters store a value and call SetDirty, which
 * gathers bits and queues the renderer with the CanvasManager under its canvas. Later
 * SyncDirtyElements writes the marked parts into the main and pop instructions and clears the
 * bits. Transform changes arrive through three change systems that mark renderers dirty or ask a
 * canvas to rebuild its instructions. A renderer must be attached with AttachToCanvas before a
 * sync has any effect.
 */
#include "Runtime/UI/CanvasRenderer.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/Utilities/Word.h"

#include <algorithm>
#include <cmath>

namespace UI
{
TransformChangeSystemHandle gCanvasRendererTransformGlobalTRSChangeSystem;
TransformChangeSystemHandle gCanvasRendererSiblingHierarchyChangeSystem;
TransformChangeSystemHandle gCanvasRendererParentHierarchyChangeSystem;

namespace
{
const char* const kMaterialIndexOutOfBounds = "Failed setting material. Index is out of bounds.";

Transform* TransformOf(const Vorla::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

Canvas* NearestCanvas(GameObject& go)
{
    return static_cast<Canvas*>(FindAncestorComponentImpl(go, TypeOf<Canvas>()));
}

// Pending parent changes are handled first, so that GetCanvas gives the current canvas when it is
// marked. The link is then dropped; AttachToCanvas, UpdateParentHierarchy or AwakeFromLoad sets it
// again.
void OnCanvasHierarchyChanged(void* receiver, int, MessageData&)
{
    CanvasRenderer& renderer = *static_cast<CanvasRenderer*>(receiver);
    // Only parent changes: moves and sibling changes wait for the canvas's update.
    CanvasRenderer::UpdateParentHierarchyChange();
    MarkParentCanvasDirtyAsNeeded(renderer.GetCanvas());
    renderer.SetParentCanvas(nullptr);
}

// Switches the move and sibling systems for one transform. The parent system is absent because
// InitializeClass registers it with permanent interest for the whole type.
void SetInterest(Transform& transform, bool interested)
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    const TransformAccess access = transform.GetTransformAccess();
    if (dispatch == nullptr || access.hierarchy == nullptr)
        return;
    if (gCanvasRendererTransformGlobalTRSChangeSystem.IsValid())
        dispatch->SetSystemInterested(access, gCanvasRendererTransformGlobalTRSChangeSystem, interested);
    if (gCanvasRendererSiblingHierarchyChangeSystem.IsValid())
        dispatch->SetSystemInterested(access, gCanvasRendererSiblingHierarchyChangeSystem, interested);
}

// Fetching the changes also clears them, so each is seen by one caller only. Whoever drains a
// system must handle the renderers of other canvases too, as the list is not limited to one
// canvas. Changed transforms without a canvas renderer are skipped.
template<class Visit>
void ForEachChanged(TransformChangeSystemHandle system, Visit visit)
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    if (dispatch == nullptr || !system.IsValid())
        return;
    dynamic_array<TransformAccessReadOnly> changed(kMemTempAlloc);
    dispatch->GetAndClearChangedTransforms(system, changed);
    for (const TransformAccessReadOnly& entry : changed)
        if (CanvasRenderer* renderer = CanvasRendererOf(entry.hierarchy->transforms[entry.index]))
            visit(*renderer);
}
} // namespace

CanvasRenderer* CanvasRendererOf(const Transform* transform)
{
    if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
        return nullptr;
    return transform->GetGameObject().QueryComponent<CanvasRenderer>();
}

CanvasRenderer::CanvasRenderer(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_Color(1, 1, 1, 1), m_MeshData(nullptr), m_Materials(kMemDynamicArray),
      m_PopMaterials(kMemDynamicArray), m_TexelSize(0, 0, 0, 0), m_AlphaOnlyTexture(false), m_DirtyBits(0), m_Cull(false),
      m_Clipping(false), m_ClipRect(0, 0, 0, 0), m_HasPopInstruction(false), m_Canvas(nullptr), m_CountedVertices(0),
      m_CountedIndices(0), m_Registered(false)
{
}

CanvasRenderer::~CanvasRenderer()
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
}

void CanvasRenderer::InitializeClass()
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
    {
        // The validity tests keep a repeated call from registering a system twice and losing the
        // first handle.
        if (!gCanvasRendererTransformGlobalTRSChangeSystem.IsValid())
            gCanvasRendererTransformGlobalTRSChangeSystem =
                dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition |
                                         TransformChangeDispatch::kInterestedInGlobalRotation |
                                         TransformChangeDispatch::kInterestedInGlobalScale);
        if (!gCanvasRendererSiblingHierarchyChangeSystem.IsValid())
            gCanvasRendererSiblingHierarchyChangeSystem =
                dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInSiblingOrder);
        if (!gCanvasRendererParentHierarchyChangeSystem.IsValid())
            gCanvasRendererParentHierarchyChangeSystem = dispatch->RegisterPermanentInterestSystem(
                TypeOf<CanvasRenderer>(), TransformChangeDispatch::kInterestedInParent);
    }
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kCanvasGroupChanged,
                                    [](void* receiver, int, MessageData&) {
                                        // Merely marks the renderer; the alpha is computed at the
                                        // next sync, so several group changes in a frame cost one
                                        // walk up the tree.
                                        static_cast<CanvasRenderer*>(receiver)->SetDirty(kDirtyInheritedAlpha |
                                                                                         kDirtyRebuildBatches);
                                    },
                                    nullptr);
    handler.RegisterMessageCallback(TypeOf<CanvasRenderer>(), kCanvasHierarchyChanged, &OnCanvasHierarchyChanged,
                                    nullptr);
}

void CanvasRenderer::CleanupClass()
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
    {
        dispatch->UnregisterSystem(gCanvasRendererTransformGlobalTRSChangeSystem);
        dispatch->UnregisterSystem(gCanvasRendererSiblingHierarchyChangeSystem);
        dispatch->UnregisterSystem(gCanvasRendererParentHierarchyChangeSystem);
    }
    // Reset even without a dispatcher, so that a later InitializeClass sees invalid handles and
    // registers again.
    gCanvasRendererTransformGlobalTRSChangeSystem = TransformChangeSystemHandle();
    gCanvasRendererSiblingHierarchyChangeSystem = TransformChangeSystemHandle();
    gCanvasRendererParentHierarchyChangeSystem = TransformChangeSystemHandle();
}

VORLA_IMPLEMENT_REGISTER_CLASS(CanvasRenderer, 222, "UI", kHasInitializeAndCleanupClass)

void CanvasRenderer::SetDirty(uint16_t bits)
{
    // Bits add up until a sync clears them. They are kept even when the manager does not queue the
    // renderer, for instance while m_Canvas is null, so the change is not lost.
    m_DirtyBits = uint16_t(m_DirtyBits | bits);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddDirtyRenderer(m_Canvas, this);
}

// ---- setters ----

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    if (m_MeshData != nullptr)
        m_MeshData->Release();
    m_MeshData = nullptr;
    m_MeshBounds.Init();
    if (mesh != nullptr)
    {
        // The renderer owns this reference and gives it back when the mesh is replaced or the
        // renderer is destroyed. Without a mesh the bounds stay as Init left them.
        m_MeshData = mesh->AcquireSharedMeshData();
        const AABB& bounds = mesh->GetLocalAABB();
        m_MeshBounds = MinMaxAABB(bounds.GetMin(), bounds.GetMax());
        // The mesh is still accepted; the sync copies no more than kMaxUISubMeshes submeshes.
        if (mesh->GetSubMeshCount() > kMaxUISubMeshes)
            WarningStringObject(Format("Mesh '%s' has more than the %d submeshes. Extra submeshes will be ignored.",
                                       mesh->GetName(), int(kMaxUISubMeshes))
                                    .c_str(),
                                mesh->GetInstanceID());
    }
    SetDirty(kDirtyVertexPointer | kDirtyBounds | kDirtyWorldRect | kDirtyRebuildBatches);
}

void CanvasRenderer::SetMaterialCount(int count)
{
    // A negative count would resize to a huge size.
    count = std::max(count, 0);
    if (size_t(count) == m_Materials.size())
        return;
    // Growing fills the new slots with null references, and the slots that remain keep their
    // materials.
    m_Materials.resize_initialized(size_t(count), PPtr<Material>());
    SetDirty(kDirtyMaterials | kDirtyRebuildBatches);
}

void CanvasRenderer::SetPopMaterialCount(int count)
{
    count = std::max(count, 0);
    if (size_t(count) == m_PopMaterials.size())
        return;
    m_PopMaterials.resize_initialized(size_t(count), PPtr<Material>());
    SetDirty(kDirtyMaterials | kDirtyRebuildBatches);
}

// Reports through changed instead of marking the renderer itself, so both lists can share it. A
// refused index and an equal material both leave it false.
void CanvasRenderer::SetMaterialSlot(dynamic_array<PPtr<Material>>& list, Material* material, int index, bool& changed)
{
    changed = false;
    // Unsigned, so a negative index is refused too.
    if (unsigned(index) >= list.size())
    {
        ErrorString(kMaterialIndexOutOfBounds);
        return;
    }
    const PPtr<Material> value(material);
    if (list[index].GetInstanceID() == value.GetInstanceID())
        return;
    list[index] = value;
    changed = true;
}

void CanvasRenderer::SetMaterial(Material* material, int index)
{
    bool changed;
    SetMaterialSlot(m_Materials, material, index, changed);
    if (changed)
        SetDirty(kDirtyMaterials | kDirtyRebuildBatches);
}

void CanvasRenderer::SetPopMaterial(Material* material, int index)
{
    bool changed;
    SetMaterialSlot(m_PopMaterials, material, index, changed);
    if (changed)
        SetDirty(kDirtyMaterials | kDirtyRebuildBatches);
}

Material* CanvasRenderer::GetMaterial(int index) const
{
    if (unsigned(index) >= m_Materials.size())
        return nullptr;
    return m_Materials[index];
}

Material* CanvasRenderer::GetPopMaterial(int index) const
{
    if (unsigned(index) >= m_PopMaterials.size())
        return nullptr;
    return m_PopMaterials[index];
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    const TextureID id = texture != nullptr ? texture->GetTextureID() : TextureID();
    bool alphaOnly = false;
    if (texture != nullptr)
    {
        const Vector2f texel = texture->GetTexelSize();
        m_TexelSize = Vector4f(texel.x, texel.y, float(texture->GetDataWidth()), float(texture->GetDataHeight()));
        alphaOnly = texture->GetType() == TypeOf<Texture2D>() &&
                    static_cast<Texture2D*>(texture)->GetDataFormat() == kTexFormatAlpha8;
    }
    else
        m_TexelSize = Vector4f(0, 0, 0, 0);
    // The alpha-only flag is compared along with the ID, so a difference in either one triggers a
    // material sync.
    const bool changed = id != m_Texture || alphaOnly != m_AlphaOnlyTexture;
    m_Texture = id;
    m_AlphaOnlyTexture = alphaOnly;
    if (changed)
        SetDirty(kDirtyMaterials | kDirtyRebuildBatches);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    const TextureID id = texture != nullptr ? texture->GetTextureID() : TextureID();
    if (id == m_AlphaTexture)
        return;
    m_AlphaTexture = id;
    SetDirty(kDirtyMaterials | kDirtyRebuildBatches);
}

void CanvasRenderer::SetColor(const ColorRGBAf& color)
{
    m_Color = color;
    SetDirty(kDirtyColor | kDirtyRebuildBatches);
}

void CanvasRenderer::SetShouldCull(bool cull)
{
    if (cull == m_Cull)
        return;
    m_Cull = cull;
    SetDirty(kDirtyCulling | kDirtyRebuildBatches);
}

void CanvasRenderer::EnableRectClipping(const Rectf& rect)
{
    // The rectangle counts only while clipping is on. After DisableRectClipping the same rectangle
    // is therefore a change and is sent again.
    if (m_Clipping && rect == m_ClipRect)
        return;
    m_ClipRect = rect;
    m_Clipping = true;
    SetDirty(kDirtyClipRect | kDirtyRebuildBatches);
}

void CanvasRenderer::DisableRectClipping()
{
    if (!m_Clipping)
        return;
    m_Clipping = false;
    SetDirty(kDirtyClipRect | kDirtyRebuildBatches);
}

void CanvasRenderer::SetHasPopInstruction(bool has)
{
    if (has == m_HasPopInstruction)
        return;
    m_HasPopInstruction = has;
    // The pop instruction is an entry of its own, so turning it on or off needs a rebuild of the
    // canvas's instruction list; a sync only refills instructions that exist.
    if (m_Canvas != nullptr)
        m_Canvas->GetCanvasData().SetFlags(kRebuildInstructions);
}

void CanvasRenderer::Clear()
{
    SetMesh(nullptr);
    const ColorRGBAf white(1, 1, 1, 1);
    // Set directly, without SetColor, because the SetDirty at the end marks the renderer in any
    // case.
    if (!(m_Color == white))
        m_Color = white;
    SetMaterialCount(0);
    SetTexture(nullptr);
    SetAlphaTexture(nullptr);
    SetDirty(0xc6d);
}

// ---- sync ----

void CanvasRenderer::SyncInstruction(UIInstruction& instruction, CanvasData& data, uint16_t bits,
                                     const dynamic_array<PPtr<Material>>& materials)
{
    // Moves, world rectangles and clip changes ask for new batches only when this bit came along.
    // Culling, mesh, bounds, colour, alpha and material changes ask for them regardless.
    const bool rebuildOnMove = (bits & kDirtyRebuildBatches) != 0;
    const uint32_t subMeshCount = m_MeshData != nullptr ? uint32_t(m_MeshData->m_SubMeshes.size()) : 0;
    if (bits & kDirtyTransform)
    {
        // The instruction stores the transform relative to the canvas: the canvas matrix times the
        // local-to-world matrix.
        if (Transform* transform = TransformOf(*this))
            MultiplyMatrices3x4(data.canvasMatrix, transform->GetLocalToWorldMatrix(), instruction.transform);
        if (rebuildOnMove)
            data.SetFlags(kRebuildBatches);
    }
    if (bits & kDirtyCulling)
    {
        instruction.culled = m_Cull;
        data.SetFlags(kRebuildBatches);
    }
    if (bits & kDirtyVertexPointer)
    {
        JobFence none;
        // The instruction holds a reference of its own, apart from the renderer's. SetMesh may
        // thus release the old data at once while the instruction still uses it until this sync.
        instruction.ClearSharedMeshData(none);
        if (m_MeshData != nullptr)
        {
            m_MeshData->AddRef();
            instruction.meshData = m_MeshData;
            const uint32_t n = std::min<uint32_t>(kMaxUISubMeshes, subMeshCount);
            for (uint32_t i = 0; i < n; ++i)
                instruction.subMeshes[i] = m_MeshData->m_SubMeshes[i];
            // A submesh needs a material to be drawn, so the smaller count wins: 3 submeshes with
            // 2 materials give 2, subject to kMaxUISubMeshes. The material step below repeats
            // this, since either side can change alone.
            instruction.materialCount =
                int32_t(std::min<uint32_t>(std::min<uint32_t>(subMeshCount, uint32_t(materials.size())), kMaxUISubMeshes));
        }
        else
            instruction.materialCount = 0;
        data.SetFlags(kRebuildBatches);
    }
    if (bits & kDirtyBounds)
    {
        instruction.localBounds = m_MeshBounds;
        data.SetFlags(kRebuildBatches);
    }
    if (bits & kDirtyWorldRect)
    {
        // Reads the local bounds and the transform from the instruction, so this must stay after
        // the two steps that write them. Otherwise the canvas bounds would come from the previous
        // position or mesh.
        TransformAABBSlow(instruction.localBounds, instruction.transform, instruction.canvasBounds);
        instruction.canvasBox = VectorizedBox::FromBounds(instruction.canvasBounds);
        // Flat means that both z bounds lie within 0.001 of the canvas plane: z from -0.0005 to
        // 0.0005 counts, 0 to 0.01 does not.
        instruction.flat = std::fabs(instruction.canvasBounds.m_Min.z) <= 0.001f &&
                           std::fabs(instruction.canvasBounds.m_Max.z) <= 0.001f;
        if (rebuildOnMove)
            data.SetFlags(kRebuildBatches);
    }
    if (bits & kDirtyClipRect)
    {
        instruction.clipping = m_Clipping;
        instruction.clipRect = m_ClipRect;
        if (rebuildOnMove)
            data.SetFlags(kRebuildBatches);
    }
    if (bits & kDirtyColor)
    {
        instruction.color = m_Color;
        data.SetFlags(kRebuildBatches);
    }
    if (bits & kDirtyInheritedAlpha)
    {
        Transform* own = TransformOf(*this);
        // The walk stops before the canvas's own transform, so groups on the canvas or above it
        // are not included here. With m_Canvas null it runs up to the root.
        Transform* canvasTransform = m_Canvas != nullptr ? TransformOf(*m_Canvas) : nullptr;
        instruction.inheritedAlpha = own != nullptr ? CalculateNestedAlpha(own, canvasTransform, 1.0f) : 1.0f;
        data.SetFlags(kRebuildBatches);
    }
    if (bits & kDirtyMaterials)
    {
        const uint32_t n = std::min<uint32_t>(kMaxUISubMeshes, uint32_t(materials.size()));
        for (uint32_t i = 0; i < n; ++i)
            instruction.materials[i] = materials[i];
        instruction.materialCount =
            int32_t(std::min<uint32_t>(std::min<uint32_t>(subMeshCount, uint32_t(materials.size())), kMaxUISubMeshes));
        instruction.texture = m_Texture;
        instruction.alphaTexture = m_AlphaTexture;
        instruction.texelSize = m_TexelSize;
        instruction.alphaOnlyTexture = m_AlphaOnlyTexture;
        data.SetFlags(kRebuildBatches);
    }
}

void CanvasRenderer::SyncDirtyElements(JobFence&)
{
    // A renderer that returns early here or at the next test keeps its bits. UpdateDirtyRenderers
    // has already taken it out of the queue, so it needs another SetDirty to come back;
    // AttachToCanvas does that.
    if (!m_MainHandle.IsAttached() || m_DirtyBits == 0)
        return;
    GameObject* go = GetGameObjectPtr();
    if ((go == nullptr || !go->IsActive()) && (m_DirtyBits & kDirtySyncInactive) == 0)
        return;
    // One snapshot serves both instructions, so the main and the pop instruction receive the same
    // set of changes.
    const uint16_t bits = m_DirtyBits;
    // Culling and mesh changes are the ones that alter how many vertices and indices this renderer
    // adds to its canvas.
    if (bits & (kDirtyCulling | kDirtyVertexPointer))
        UpdatePotentialMeshCounts();
    CanvasHandle* handles[2] = {&m_MainHandle, &m_PopHandle};
    // The lists run parallel to the handles: the pop instruction shares mesh, colour and texture
    // with the main one but takes its own materials.
    const dynamic_array<PPtr<Material>>* lists[2] = {&m_Materials, &m_PopMaterials};
    for (int h = 0; h < 2; ++h)
    {
        CanvasHandle& handle = *handles[h];
        if (!handle.IsAttached())
            continue;
        CanvasData& data = *handle.owner;
        UIInstruction& instruction = data.instructions[handle.instructionIndex];
        if (bits & kDirtyDepth)
        {
            instruction.index = handle.instructionIndex;
            data.SetFlags(kRebuildBatches);
        }
        SyncInstruction(instruction, data, bits, *lists[h]);
    }
    m_DirtyBits = 0;
}

// Keeps this renderer's share of the canvas totals up to date. m_CountedVertices and
// m_CountedIndices remember what was last added, so a change replaces the old share instead of
// adding to it.
void CanvasRenderer::UpdatePotentialMeshCounts()
{
    if (m_Canvas == nullptr)
        return;
    uint32_t vertices = 0, indices = 0;
    // A culled renderer or one without a mesh counts as 0, which takes its former share out of the
    // totals.
    if (!m_Cull && m_MeshData != nullptr)
    {
        const size_t n = std::min<size_t>(kMaxUISubMeshes, m_MeshData->m_SubMeshes.size());
        for (size_t i = 0; i < n; ++i)
        {
            vertices += m_MeshData->m_SubMeshes[i].vertexCount;
            indices += m_MeshData->m_SubMeshes[i].indexCount;
        }
        // The pop instruction draws the same mesh again, so 100 vertices count as 200.
        if (m_HasPopInstruction)
        {
            vertices *= 2;
            indices *= 2;
        }
    }
    CanvasData& data = m_Canvas->GetCanvasData();
    if (int32_t(vertices) != m_CountedVertices)
    {
        // With a total of 500, an old share of 120 and a new one of 200, the total goes to 380 and
        // then 580. If the old share exceeds the total, the result is held at 0, since the
        // unsigned subtraction would wrap to a huge number.
        data.totalVertexCount = data.totalVertexCount < uint32_t(m_CountedVertices) ? 0 : data.totalVertexCount - m_CountedVertices;
        data.totalVertexCount += vertices;
        m_CountedVertices = int32_t(vertices);
    }
    if (int32_t(indices) != m_CountedIndices)
    {
        data.totalIndexCount = data.totalIndexCount < uint32_t(m_CountedIndices) ? 0 : data.totalIndexCount - m_CountedIndices;
        data.totalIndexCount += indices;
        m_CountedIndices = int32_t(indices);
    }
}

void CanvasRenderer::AttachToCanvas(JobFence& fence, Canvas* canvas, InstructionType type)
{
    if (canvas == nullptr)
        return;
    // Comes first because SetDirty at the end queues the renderer under m_Canvas.
    SetParentCanvas(canvas);
    CanvasHandle& handle = type == kMainInstruction ? m_MainHandle : m_PopHandle;
    CanvasData& data = canvas->GetCanvasData();
    // A handle still listed by another canvas's data leaves it first, so that
    // data never keeps a pointer to it.
    if (handle.IsAttached() && handle.owner != &data)
        RemoveCanvasRendererFromCanvas(fence, &handle, *handle.owner);
    AddCanvasRendererToCanvas(fence, &handle, data, 0);
    // With nothing remembered, the next count adds the full share to the totals and subtracts
    // nothing.
    m_CountedVertices = 0;
    m_CountedIndices = 0;
    // The instruction behind the handle has to be filled from this renderer, so the parts are
    // marked for the next sync even if no setter was called.
    SetDirty(0xbff);
}

void CanvasRenderer::SetParentCanvas(Canvas* canvas)
{
    if (canvas == m_Canvas)
        return;
    // The queue is kept per canvas, so the renderer must leave the old canvas's set while m_Canvas
    // still names it. The dirty bits remain, but the new canvas does not queue the renderer until
    // the next SetDirty.
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveDirtyRenderer(m_Canvas, this);
    // The remembered shares belong to the old canvas's totals and must not be subtracted from
    // those of the new one.
    m_CountedVertices = 0;
    m_CountedIndices = 0;
    m_Canvas = canvas;
}

bool CanvasRenderer::GetHasMoved()
{
    // Drains the change systems for every waiting renderer, not just this one, so that the bits
    // below are current. The answer is also true for marks not caused by a move, such as new mesh
    // bounds.
    UpdateChangedTransforms();
    return (m_DirtyBits & (kDirtySyncInactive | kDirtyBounds | kDirtyTransform | kDirtyWorldRect)) != 0;
}

// ---- transform changes ----

void CanvasRenderer::UpdateChangedTransforms()
{
    // Parent changes go first because they settle m_Canvas, which the move step reads for its
    // pixel-perfect test and for queueing.
    UpdateParentHierarchyChange();
    UpdateSiblingHierarchyChange();
    UpdateTRSHierarchyChange();
}

void CanvasRenderer::UpdateParentHierarchyChange()
{
    ForEachChanged(gCanvasRendererParentHierarchyChangeSystem, [](CanvasRenderer& r) { r.UpdateParentHierarchy(); });
}

void CanvasRenderer::UpdateSiblingHierarchyChange()
{
    ForEachChanged(gCanvasRendererSiblingHierarchyChangeSystem, [](CanvasRenderer& r) {
        // A new sibling order changes the drawing order, so the canvas that holds the instruction
        // must rebuild its list. A renderer that is not attached has no entry to reorder.
        if (r.m_MainHandle.IsAttached())
            r.m_MainHandle.owner->SetFlags(kRebuildInstructions);
    });
}

void CanvasRenderer::UpdateTRSHierarchyChange()
{
    ForEachChanged(gCanvasRendererTransformGlobalTRSChangeSystem, [](CanvasRenderer& r) { r.UpdateTRSHierarchy(true); });
}

void CanvasRenderer::UpdateTRSHierarchy(bool notify)
{
    // On a pixel-perfect canvas outside world space a move can change how the element lines up
    // with pixels, so its components are told that the dimensions changed.
    if (m_Canvas != nullptr && notify && m_Canvas->GetRenderMode() != kRenderModeWorldSpace && m_Canvas->GetPixelPerfect())
    {
        MessageData data;
        SendMessageAny(kRectTransformDimensionsChange, data);
    }
    // The world rectangle is derived from the transform, so the two are marked together.
    SetDirty(kDirtyTransform | kDirtyWorldRect | kDirtyClipRect | kDirtyRebuildBatches);
}

void CanvasRenderer::UpdateParentHierarchy()
{
    GameObject* go = GetGameObjectPtr();
    SetParentCanvas(go != nullptr ? NearestCanvas(*go) : nullptr);
    if (m_Canvas != nullptr)
    {
        CanvasData& data = m_Canvas->GetCanvasData();
        data.SetFlags(kRebuildInstructions);
        // The handle may still belong to the canvas the renderer came from. Both canvases then
        // rebuild: the old one to drop the instruction, the new one to take it in.
        if (m_MainHandle.IsAttached() && m_MainHandle.owner != &data)
            m_MainHandle.owner->SetFlags(kRebuildInstructions);
        MarkParentCanvasDirtyAsNeeded(m_Canvas);
        return;
    }
    // No canvas is above the renderer now. If it is still attached, the former owner rebuilds its
    // list; if not, the bits are just kept, because nothing is queued without a canvas.
    if (m_MainHandle.IsAttached())
        m_MainHandle.owner->SetFlags(kRebuildInstructions);
    else
        SetDirty(kDirtyTransform | kDirtyWorldRect | kDirtyClipRect | kDirtyRebuildBatches);
}

// ---- life cycle ----

void CanvasRenderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    GameObject* go = GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    // Runs once per activation, as Deactivate clears the flag. It restores the interest in moves
    // and sibling changes that Deactivate withdrew.
    if (!m_Registered)
    {
        if (Transform* transform = TransformOf(*this))
            SetInterest(*transform, true);
        m_Registered = true;
        SetDirty(0xc02);
    }
    // Bit 1 of the mode, or an existing instruction, ends the work here. Otherwise the nearest
    // canvas is looked up and asked to rebuild, which gives the renderer its place.
    if ((int(mode) & 1) != 0 || m_MainHandle.IsAttached())
        return;
    SetParentCanvas(NearestCanvas(*go));
    if (m_Canvas != nullptr)
    {
        m_Canvas->GetCanvasData().SetFlags(kRebuildInstructions);
        MarkParentCanvasDirtyAsNeeded(m_Canvas);
    }
}

void CanvasRenderer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Balances the registration in AwakeFromLoad, so a second call without an activation in
    // between does nothing more.
    if (!m_Registered)
        return;
    m_Registered = false;
    Transform* transform = TransformOf(*this);
    if (transform == nullptr)
        return;
    const TransformAccess access = transform->GetTransformAccess();
    if (operation == kNormalDeactivate && access.hierarchy != nullptr)
    {
        uint64_t& changed = access.hierarchy->changedSystems[access.index];
        const uint64_t hierarchyMask =
            gCanvasRendererParentHierarchyChangeSystem.Mask() | gCanvasRendererSiblingHierarchyChangeSystem.Mask();
        const uint64_t moveMask = gCanvasRendererTransformGlobalTRSChangeSystem.Mask();
        const uint64_t pending = changed;
        // Takes over the changes still waiting for this transform before interest ends. Only the
        // bits of the three renderer systems are cleared, so other systems keep theirs. The copy
        // in pending is needed because the tests below run after the clearing.
        changed &= ~(hierarchyMask | moveMask);
        // Handles a waiting parent or sibling change at once, so the canvases involved are flagged
        // although the renderer is going inactive.
        if (pending & hierarchyMask)
            UpdateParentHierarchy();
        // Marks the move directly and not through UpdateTRSHierarchy, so no dimensions message is
        // sent during deactivation.
        if (pending & moveMask)
            SetDirty(kDirtyTransform | kDirtyWorldRect | kDirtyClipRect | kDirtyRebuildBatches);
    }
    SetInterest(*transform, false);
}

void CanvasRenderer::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_MainHandle.IsAttached())
        m_MainHandle.owner->SetFlags(kRebuildInstructions);
}

void CanvasRenderer::WillDestroyComponent()
{
    // Leaves the canvas's dirty queue too, so the manager holds no pointer to this renderer under
    // that canvas.
    SetParentCanvas(nullptr);
}

void CanvasRenderer::MainThreadCleanup()
{
    JobFence none;
    // Uses the canvas's batch fence, or an empty local one when there is no canvas.
    JobFence& fence = m_Canvas != nullptr ? m_Canvas->GetBatches().batchFence : none;
    // Batch work may still be using the instructions, so it has to finish before the handles are
    // taken out of the canvas.
    if (m_Canvas != nullptr && (m_MainHandle.IsAttached() || m_PopHandle.IsAttached()) && !fence.IsEmpty())
        CompleteFenceInternal(fence);
    if (m_MainHandle.IsAttached())
        RemoveCanvasRendererFromCanvas(fence, &m_MainHandle, *m_MainHandle.owner);
    if (m_PopHandle.IsAttached())
        RemoveCanvasRendererFromCanvas(fence, &m_PopHandle, *m_PopHandle.owner);
    // Gives back the mesh reference and drops the materials and textures. It also marks the
    // renderer dirty and may queue it again, so the removal from the queue must come after it;
    // otherwise the manager would keep a pointer to a destroyed renderer.
    Clear();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveDirtyRenderer(m_Canvas, this);
    Super::MainThreadCleanup();
}
} // namespace UI
