/*
 * Builds and tears down the list of draw instructions a canvas is batched from. The hierarchy walk
 * attaches the canvas's own renderers and appends one placeholder for each nested canvas, so list
 * order is draw order. A handle stores its slot numbers in both arrays, so a detach empties slots
 * in place and leaves the shift to the next rebuild. The flags on the canvas data carry the
 * request for that rebuild. Wholesale release completes the fence before it touches any
 * instruction.
 */
#include "Runtime/UI/CanvasData.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"

namespace UI
{
// With the maxima negated, two boxes overlap exactly when a.low <= b.high holds in all four lanes.
// For a spanning 0..10 by 0..5, low is (0, 0, -10, -5); for b spanning 8..12 by 1..2, high is (12,
// 2, -8, -1), and every lane passes. Z is dropped.
VectorizedBox VectorizedBox::FromBounds(const MinMaxAABB& bounds)
{
    VectorizedBox box;
    box.low = Vector4f(bounds.m_Min.x, bounds.m_Min.y, -bounds.m_Max.x, -bounds.m_Max.y);
    box.high = Vector4f(bounds.m_Max.x, bounds.m_Max.y, -bounds.m_Min.x, -bounds.m_Min.y);
    return box;
}

UIInstruction::UIInstruction()
{
}

// Gives back the one reference the instruction holds. The pointer is nulled so that a second call,
// for instance a detach followed by a full clear, releases nothing twice.
void UIInstruction::ClearSharedMeshData(JobFence&)
{
    if (meshData != nullptr)
        meshData->Release();
    meshData = nullptr;
}

CanvasData::CanvasData() : handles(kMemDynamicArray), instructions(kMemDynamicArray)
{
}

void AddCanvasRendererToCanvas(JobFence&, CanvasHandle* handle, CanvasData& data, int)
{
    // Both indices are read before the appends, so they name the slots about to be filled. They
    // can differ, because placeholders take an instruction but no handle: after one renderer and
    // one placeholder, the next renderer gets handle 1 and instruction 2.
    handle->handleIndex = int32_t(data.handles.size());
    handle->instructionIndex = int32_t(data.instructions.size());
    handle->owner = &data;
    data.instructions.emplace_back();
    data.handles.push_back(handle);
    data.SetFlags(kRebuildAll);
}

// The slots are emptied, not erased, because erasing would shift the entries that other handles
// reach by index. The canvas passed in is marked for rebuild even when the handle was not
// attached.
void RemoveCanvasRendererFromCanvas(JobFence& fence, CanvasHandle* handle, CanvasData& data)
{
    if (handle->IsAttached())
    {
        CanvasData& owner = *handle->owner;
        if (handle->instructionIndex >= 0 && size_t(handle->instructionIndex) < owner.instructions.size())
            owner.instructions[handle->instructionIndex].ClearSharedMeshData(fence);
        if (handle->handleIndex >= 0 && size_t(handle->handleIndex) < owner.handles.size())
            owner.handles[handle->handleIndex] = nullptr;
        // Must come last, since it resets the two indices used above to -1.
        handle->Detach();
    }
    data.SetFlags(kRebuildAll);
}

namespace
{
void ReleaseAll(JobFence& fence, CanvasData& data)
{
    // Jobs behind the fence have to finish before the mesh references are dropped below.
    if (!fence.IsEmpty())
        CompleteFenceInternal(fence);
    for (CanvasHandle* handle : data.handles)
        if (handle != nullptr && handle->owner == &data)
            handle->Detach();
    for (UIInstruction& instruction : data.instructions)
        instruction.ClearSharedMeshData(fence);
}
} // namespace

// Resets the data for refilling. Pending rebuild flags are dropped too, so a rebuild wanted
// afterwards has to be requested after this call; attaching a renderer does so. The canvas matrix
// is kept.
void ClearCanvasData(JobFence& fence, CanvasData& data)
{
    ReleaseAll(fence, data);
    data.handles.clear_dealloc_none();
    data.instructions.clear_dealloc_none();
    data.totalVertexCount = 0;
    data.totalIndexCount = 0;
    data.flags = 0;
}

void DestroyCanvasData(JobFence& fence, CanvasData& data)
{
    ReleaseAll(fence, data);
    data.handles.clear();
    data.instructions.clear();
}

// Depth-first walk that sorts each active renderer by its nearest canvas: its own canvas gets an
// instruction, a nested one at most a placeholder. Objects without a renderer, or with an inactive
// one, add nothing themselves, but their children are still visited.
void AddRenderersToCanvas(JobFence& fence, const Transform* transform, Canvas* canvas, int& counter)
{
    if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
        return;
    GameObject& go = transform->GetGameObject();
    CanvasRenderer* renderer = go.QueryComponent<CanvasRenderer>();
    if (renderer != nullptr && go.IsActive())
    {
        Canvas* owner = static_cast<Canvas*>(FindAncestorComponentImpl(go, TypeOf<Canvas>()));
        if (owner == canvas)
        {
            renderer->AttachToCanvas(fence, canvas, CanvasRenderer::kMainInstruction);
            for (int i = 0; i < transform->GetChildrenCount(); ++i)
                AddRenderersToCanvas(fence, &transform->GetChild(i), canvas, counter);
            // The pop instruction follows those of all the children, so that it closes the range
            // the main instruction opened.
            if (renderer->GetHasPopInstruction() && go.IsActive())
                renderer->AttachToCanvas(fence, canvas, CanvasRenderer::kPopInstruction);
            return;
        }
        if (owner != nullptr)
        {
            // Climbs to the outermost nested canvas, the one directly below this canvas. Deeper
            // canvases are covered by its placeholder.
            Canvas* nested = owner;
            while (nested->GetParentCanvas() != nullptr && nested->GetParentCanvas() != canvas)
                nested = nested->GetParentCanvas();
            // An order of -1 means no placeholder yet. Several renderers may lead to the same
            // nested canvas; the first one numbers it and the rest find the number set.
            if (nested->GetNestedOrder() == -1)
            {
                CanvasData& data = canvas->GetCanvasData();
                UIInstruction& placeholder = data.instructions.emplace_back();
                placeholder.index = int32_t(data.instructions.size() - 1);
                placeholder.nestedCanvas = true;
                nested->UpdateCanvasInvMatrixIfRequired();
                RectTransform* rect = nested->GetGameObject().QueryComponent<RectTransform>();
                if (rect != nullptr)
                {
                    // Takes the nested rect into its canvas's space, where the overlap box is
                    // computed. Without a RectTransform the placeholder keeps its identity
                    // transform and zero box.
                    MultiplyMatrices3x4(nested->GetCanvasData().canvasMatrix, rect->GetLocalToWorldMatrix(),
                                        placeholder.transform);
                    const Rectf r = rect->GetRect();
                    placeholder.localBounds = MinMaxAABB(Vector3f(r.x, r.y, 0), Vector3f(r.x + r.width, r.y + r.height, 0));
                    MinMaxAABB inCanvas;
                    TransformAABBSlow(placeholder.localBounds, placeholder.transform, inCanvas);
                    placeholder.canvasBox = VectorizedBox::FromBounds(inCanvas);
                }
                nested->SetNestedOrder(float(counter));
                ++counter;
            }
            return;
        }
    }
    for (int i = 0; i < transform->GetChildrenCount(); ++i)
        AddRenderersToCanvas(fence, &transform->GetChild(i), canvas, counter);
}

bool CompareCanvasDepth(Canvas* a, Canvas* b)
{
    if (a->GetRenderMode() != kRenderModeScreenSpaceOverlay && a->GetSortingLayerValue() != b->GetSortingLayerValue())
        return a->GetSortingLayerValue() < b->GetSortingLayerValue();
    if (a->GetSortingOrder() != b->GetSortingOrder())
        return a->GetSortingOrder() < b->GetSortingOrder();
    // Unnumbered canvases go last, so orders 2, -1, 0 sort as 0, 2, -1. Returning false here also
    // makes two unnumbered canvases equal, which a strict ordering needs.
    if (a->GetNestedOrder() == -1)
        return false;
    return a->GetNestedOrder() < b->GetNestedOrder() || b->GetNestedOrder() == -1;
}

// Walks up through ancestors with empty lists, marking each, and stops after marking the first
// that has instructions. The canvas itself is not marked, and null does nothing.
void MarkParentCanvasDirtyAsNeeded(Canvas* canvas)
{
    for (Canvas* parent = canvas != nullptr ? canvas->GetParentCanvas() : nullptr; parent != nullptr;
         parent = parent->GetParentCanvas())
    {
        parent->GetCanvasData().SetFlags(kRebuildInstructions);
        if (!parent->GetCanvasData().instructions.empty())
            break;
    }
}
} // namespace UI
