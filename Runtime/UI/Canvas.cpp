#include "Runtime/UI/Canvas.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/CanvasGroup.h"
#include "Runtime/UI/CanvasManager.h"
#include "Runtime/UI/CanvasRenderer.h"

#include <algorithm>
#include <cmath>

namespace UI
{
TransformChangeSystemHandle gTransformGlobalTRSChangeSystem;
TransformChangeSystemHandle gSiblingHierarchyChangeSystem;
TransformHierarchyChangeSystemHandle gParentHierarchyChangeSystem = -1;

namespace
{
Transform* TransformOf(const Vorla::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<Transform>() : nullptr;
}

void OnCanvasHierarchyChanged(void* receiver, int, MessageData&)
{
    static_cast<Canvas*>(receiver)->CanvasHierarchyChanged();
}

void SetInterest(Transform& transform, bool interested)
{
    const TransformAccess access = transform.GetTransformAccess();
    if (access.hierarchy == nullptr)
        return;
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
    {
        if (gTransformGlobalTRSChangeSystem.IsValid())
            dispatch->SetSystemInterested(access, gTransformGlobalTRSChangeSystem, interested);
        if (gSiblingHierarchyChangeSystem.IsValid())
            dispatch->SetSystemInterested(access, gSiblingHierarchyChangeSystem, interested);
    }
    if (gTransformHierarchyChangeDispatch != nullptr && gParentHierarchyChangeSystem >= 0)
        gTransformHierarchyChangeDispatch->SetSystemInterested(access, gParentHierarchyChangeSystem, interested);
}
} // namespace

Canvas* CanvasOf(const Transform* transform)
{
    if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
        return nullptr;
    return transform->GetGameObject().QueryComponent<Canvas>();
}

Canvas::Canvas(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_RenderMode(kRenderModeWorldSpace), m_OverlayProjection(Matrix4x4f::identity),
      m_ParentCanvas(nullptr), m_NestedOrder(0), m_ScaleFactor(1), m_ReferencePixelsPerUnit(100), m_PixelPerfect(false),
      m_OverridePixelPerfect(false), m_ReceivesEvents(true), m_PlaneDistance(100), m_SortingLayerID(0), m_SortingOrder(0),
      m_TargetDisplay(0), m_OverrideSorting(false), m_ChildrenBoundsDirty(true), m_SortingBucketNormalizedSize(0),
      m_BeingDestroyed(false), m_AdditionalShaderChannelsFlag(0), m_LastPlaneDistance(100), m_LastPixelPerfect(false),
      m_LastOverrideSorting(false), m_LastBucketSize(0), m_SortingLayerValue(0), m_NestedCanvases(kMemDynamicArray)
{
}

Canvas::~Canvas()
{
}

void Canvas::InitializeClass()
{
    MessageHandler::Get().RegisterMessageCallback(TypeOf<Canvas>(), kCanvasHierarchyChanged, &OnCanvasHierarchyChanged,
                                                  nullptr);
    InitializeCanvasManager();
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
    {
        if (!gTransformGlobalTRSChangeSystem.IsValid())
            gTransformGlobalTRSChangeSystem = dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition |
                                                                       TransformChangeDispatch::kInterestedInGlobalRotation |
                                                                       TransformChangeDispatch::kInterestedInGlobalScale);
        if (!gSiblingHierarchyChangeSystem.IsValid())
            gSiblingHierarchyChangeSystem = dispatch->RegisterSystem(TransformChangeDispatch::kInterestedInSiblingOrder);
    }
    if (gTransformHierarchyChangeDispatch != nullptr && gParentHierarchyChangeSystem < 0)
        gParentHierarchyChangeSystem = gTransformHierarchyChangeDispatch->RegisterSystem(
            TransformHierarchyChangeDispatch::kHierarchyChangeParent, &Canvas::HandleParentHierarchyChanges);
}

void Canvas::CleanupClass()
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
    {
        dispatch->UnregisterSystem(gTransformGlobalTRSChangeSystem);
        dispatch->UnregisterSystem(gSiblingHierarchyChangeSystem);
    }
    gTransformGlobalTRSChangeSystem = TransformChangeSystemHandle();
    gSiblingHierarchyChangeSystem = TransformChangeSystemHandle();
    if (gTransformHierarchyChangeDispatch != nullptr && gParentHierarchyChangeSystem >= 0)
        gTransformHierarchyChangeDispatch->UnregisterSystem(gParentHierarchyChangeSystem);
    gParentHierarchyChangeSystem = -1;
    CleanupCanvasManager();
}

template<class TransferFunction>
void Canvas::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(m_RenderMode, "m_RenderMode");
    transfer.Transfer(m_Camera, "m_Camera");
    transfer.Transfer(m_PlaneDistance, "m_PlaneDistance");
    transfer.Transfer(m_PixelPerfect, "m_PixelPerfect");
    transfer.Transfer(m_ReceivesEvents, "m_ReceivesEvents");
    transfer.Transfer(m_OverrideSorting, "m_OverrideSorting");
    transfer.Transfer(m_OverridePixelPerfect, "m_OverridePixelPerfect");
    transfer.Transfer(m_SortingBucketNormalizedSize, "m_SortingBucketNormalizedSize");
    transfer.Transfer(m_AdditionalShaderChannelsFlag, "m_AdditionalShaderChannelsFlag");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kReferenceMemberFlags);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", kInternalMemberField);
    transfer.Transfer(m_TargetDisplay, "m_TargetDisplay", kInternalMemberField);
    if constexpr (TransferFunction::IsSafeBinaryRead())
        if (transfer.IsVersionSmallerOrEqual(2))
            m_AdditionalShaderChannelsFlag = kShaderChannelsTexCoord1 | kShaderChannelsNormal | kShaderChannelsTangent;
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Canvas)
VORLA_IMPLEMENT_REGISTER_CLASS(Canvas, 223, "UI", kHasInitializeAndCleanupClass)

// ---- resolution through the parent chain ----

Canvas& Canvas::GetTopCanvas() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr)
        canvas = canvas->m_ParentCanvas;
    return const_cast<Canvas&>(*canvas);
}

Canvas& Canvas::GetSortingRoot() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverrideSorting)
        canvas = canvas->m_ParentCanvas;
    return const_cast<Canvas&>(*canvas);
}

Camera* Canvas::GetCameraPtr() const
{
    Object* object = InstanceIDToObject(GetTopCanvas().m_Camera.GetInstanceID());
    return object != nullptr && object->Is<Camera>() ? static_cast<Camera*>(object) : nullptr;
}

int Canvas::GetRenderMode() const
{
    const Canvas& top = GetTopCanvas();
    if (top.m_RenderMode == kRenderModeScreenSpaceCamera && GetCameraPtr() == nullptr)
        return kRenderModeScreenSpaceOverlay;
    return top.m_RenderMode;
}

bool Canvas::GetPixelPerfect() const
{
    const Canvas* canvas = this;
    while (canvas->m_ParentCanvas != nullptr && !canvas->m_OverridePixelPerfect)
        canvas = canvas->m_ParentCanvas;
    return canvas->m_PixelPerfect;
}

Matrix4x4f Canvas::GetRootWorldToLocalMatrix() const
{
    Transform* transform = TransformOf(GetTopCanvas());
    return transform != nullptr ? transform->GetWorldToLocalMatrix() : Matrix4x4f::identity;
}

Matrix4x4f Canvas::GetRootLocalToWorldMatrix() const
{
    Transform* transform = TransformOf(GetTopCanvas());
    return transform != nullptr ? transform->GetLocalToWorldMatrix() : Matrix4x4f::identity;
}

RectTransform* Canvas::GetRectTransform() const
{
    GameObject* go = GetGameObjectPtr();
    return go != nullptr ? go->QueryComponent<RectTransform>() : nullptr;
}

void Canvas::RefreshCanvasMatrix()
{
    m_CanvasData.canvasMatrix = GetRootWorldToLocalMatrix();
}

void Canvas::CacheSortingLayerValue()
{
    TagManager* tags = GetTagManagerPtr();
    m_SortingLayerValue = tags != nullptr ? int16_t(tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID))) : 0;
}

void Canvas::BroadcastFromTransform(const MessageIdentifier& message)
{
    if (Transform* transform = TransformOf(*this))
    {
        MessageData data;
        transform->BroadcastMessageAny(message, data);
    }
}

void Canvas::MarkChildrenBoundsDirtyUpward()
{
    for (Canvas* canvas = this; canvas != nullptr; canvas = canvas->m_ParentCanvas)
        canvas->m_ChildrenBoundsDirty = true;
}

// ---- setters ----

void Canvas::SetRenderMode(int mode)
{
    if (mode == m_RenderMode)
        return;
    m_RenderMode = mode;
    if (IsAddedToManager())
        UpdateCanvasRectTransform(true);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SortCanvases();
    SetRebuildAll();
}

void Canvas::SetCamera(Camera* camera)
{
    const PPtr<Camera> reference(camera);
    if (reference.GetInstanceID() == m_Camera.GetInstanceID())
        return;
    m_Camera = reference;
    if (IsAddedToManager())
        UpdateCanvasRectTransform(true);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->SortCanvases();
    SetRebuildAll();
}

void Canvas::SetPlaneDistance(float distance)
{
    if (distance == m_PlaneDistance)
        return;
    m_PlaneDistance = distance;
    UpdateCanvasPlaneDistance();
}

void Canvas::SetPixelPerfect(bool pixelPerfect)
{
    if (pixelPerfect == m_PixelPerfect)
        return;
    m_PixelPerfect = pixelPerfect;
    m_LastPixelPerfect = pixelPerfect;
    BroadcastFromTransform(kRectTransformDimensionsChange);
}

void Canvas::SetOverridePixelPerfect(bool overridePixelPerfect)
{
    m_OverridePixelPerfect = overridePixelPerfect;
}

void Canvas::SetTargetDisplay(int display)
{
    if (display == m_TargetDisplay)
        return;
    m_TargetDisplay = int8_t(display);
    if (IsAddedToManager())
        UpdateCanvasRectTransform(true);
}

void Canvas::SetSortingBucketNormalizedSize(float size)
{
    m_SortingBucketNormalizedSize = size;
}

void Canvas::SetScaleFactor(float factor)
{
    if (std::isnan(factor))
        return;
    Canvas& top = GetTopCanvas();
    factor = std::max(factor, 0.0001f);
    if (factor == top.m_ScaleFactor)
        return;
    top.m_ScaleFactor = factor;
    top.UpdateCanvasRectTransform(true);
    top.BroadcastFromTransform(kRectTransformDimensionsChange);
}

void Canvas::SetReferencePixelsPerUnit(float pixelsPerUnit)
{
    Canvas& top = GetTopCanvas();
    pixelsPerUnit = std::max(pixelsPerUnit, 0.0001f);
    if (pixelsPerUnit == top.m_ReferencePixelsPerUnit)
        return;
    top.m_ReferencePixelsPerUnit = pixelsPerUnit;
    top.BroadcastFromTransform(kRectTransformDimensionsChange);
}

void Canvas::SetOverrideSorting(bool overrideSorting)
{
    if (m_ParentCanvas == nullptr || overrideSorting == m_OverrideSorting)
        return;
    m_OverrideSorting = overrideSorting;
    UpdateCanvasOverrideSorting();
}

void Canvas::SetAdditionalShaderChannels(int channels)
{
    if (channels == m_AdditionalShaderChannelsFlag)
        return;
    m_AdditionalShaderChannelsFlag = channels;
    SetRebuildAll();
}

void Canvas::SetSortingLayerID(int uniqueID)
{
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        return;
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    TagManager* tags = GetTagManagerPtr();
    if (tags == nullptr || !tags->IsSortingLayerUniqueIDValid(uint32_t(uniqueID)))
        uniqueID = 0;
    if (uniqueID == m_SortingLayerID)
        return;
    m_SortingLayerID = uniqueID;
    CacheSortingLayerValue();
}

void Canvas::SetSortingOrder(short order)
{
    if (m_ParentCanvas != nullptr && !m_OverrideSorting)
        return;
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortCanvases();
}

// ---- hierarchy ----

void Canvas::AddNestedCanvas(Canvas* child)
{
    if (std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), child) == m_NestedCanvases.end())
        m_NestedCanvases.push_back(child);
    m_CanvasData.SetFlags(kRebuildInstructions);
}

void Canvas::RemoveNestedCanvas(Canvas* child)
{
    auto it = std::find(m_NestedCanvases.begin(), m_NestedCanvases.end(), child);
    if (it != m_NestedCanvases.end())
        m_NestedCanvases.erase(it);
    m_CanvasData.SetFlags(kRebuildInstructions);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->RemoveDirtyRenderersOf(child);
}

void Canvas::SyncTransformParent()
{
    Transform* own = TransformOf(*this);
    Transform* transform = own != nullptr ? own->GetParent() : nullptr;
    Canvas* found = nullptr;
    while (transform != nullptr && transform->GetGameObjectPtr() != nullptr)
    {
        Vorla::Component* component = FindAncestorComponentImpl(transform->GetGameObject(), TypeOf<Canvas>());
        if (component == nullptr)
            break;
        Canvas* candidate = static_cast<Canvas*>(component);
        if ((candidate->GetGameObject().IsActive() || candidate->IsAddedToManager()) && !candidate->m_BeingDestroyed)
        {
            found = candidate;
            break;
        }
        Transform* candidateTransform = TransformOf(*candidate);
        transform = candidateTransform != nullptr ? candidateTransform->GetParent() : nullptr;
    }
    if (found == m_ParentCanvas)
        return;

    if (m_ParentCanvas != nullptr)
        m_ChildrenBoundsDirty = true;
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->MarkChildrenBoundsDirtyUpward();
    if (found != nullptr)
        found->MarkChildrenBoundsDirtyUpward();

    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->RemoveCanvas(this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(this);

    m_ParentCanvas = found;
    if (found == nullptr || m_OverrideSorting)
    {
        if (manager != nullptr)
            manager->AddCanvas(this);
    }
    else
        found->AddNestedCanvas(this);
}

void Canvas::UpdateCanvasOverrideSorting()
{
    m_LastOverrideSorting = m_OverrideSorting;
    if (m_ParentCanvas != nullptr)
    {
        CanvasManager* manager = GetCanvasManagerPtr();
        if (m_OverrideSorting)
        {
            m_ParentCanvas->RemoveNestedCanvas(this);
            if (manager != nullptr)
                manager->AddCanvas(this);
        }
        else
        {
            if (manager != nullptr)
                manager->RemoveCanvas(this);
            m_ParentCanvas->AddNestedCanvas(this);
        }
    }
    BroadcastFromTransform(kCanvasHierarchyChanged);
    RefreshCanvasMatrix();
    SetRebuildAll();
}

void Canvas::UpdateCanvasPlaneDistance()
{
    m_LastPlaneDistance = m_PlaneDistance;
    if (m_ParentCanvas == nullptr)
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->SortCanvases();
    SetRebuildAll();
}

void Canvas::CanvasHierarchyChanged()
{
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->MarkAllCanvasesDirty();
    if (!IsAddedToManager())
        return;
    SyncTransformParent();
    RefreshCanvasMatrix();
    SetRebuildAll();
}

void Canvas::MarkAllNestedCanvasesDirty()
{
    for (Canvas* nested : m_NestedCanvases)
    {
        nested->m_CanvasData.SetFlags(kRebuildInstructions);
        nested->MarkAllNestedCanvasesDirty();
    }
}

void Canvas::HandleParentHierarchyChanges(const TransformAccess* transforms, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transforms[transforms[i].index];
        if (transform == nullptr || transform->GetGameObjectPtr() == nullptr)
            continue;
        GameObject& go = transform->GetGameObject();
        for (int c = 0; c < go.GetComponentCount(); ++c)
        {
            Vorla::Component* component = go.GetComponentPtrAtIndex(c);
            if (component != nullptr && component->Is<Canvas>())
                static_cast<Canvas*>(component)->SyncTransformParent();
        }
    }
}

void Canvas::UpdateCanvasInvMatrixIfRequired()
{
    TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch;
    Transform* own = TransformOf(*this);
    if (dispatch == nullptr || own == nullptr || !gTransformGlobalTRSChangeSystem.IsValid())
        return;
    const TransformAccess access = own->GetTransformAccess();
    if (access.hierarchy == nullptr ||
        (access.hierarchy->changedSystems[access.index] & gTransformGlobalTRSChangeSystem.Mask()) == 0)
        return;
    dynamic_array<TransformAccessReadOnly> changed(kMemTempAlloc);
    dispatch->GetAndClearChangedTransforms(gTransformGlobalTRSChangeSystem, changed);
    for (const TransformAccessReadOnly& entry : changed)
    {
        if (Canvas* canvas = CanvasOf(entry.hierarchy->transforms[entry.index]))
        {
            canvas->RefreshCanvasMatrix();
            canvas->SetRebuildAll();
        }
    }
}

// ---- the rect transform in the screen-space modes ----

void Canvas::UpdateCanvasRectTransform(bool alignWithCamera)
{
    RectTransform* rect = GetRectTransform();
    const bool driven = m_ParentCanvas == nullptr &&
                        (m_RenderMode == kRenderModeScreenSpaceOverlay || m_RenderMode == kRenderModeScreenSpaceCamera) &&
                        rect != nullptr;
    if (!driven)
    {
        if (rect != nullptr && rect->GetDrivenByObject() == this)
            rect->SetDrivenByObject(nullptr);
    }
    else
    {
        rect->SetDrivenByObject(this);
        rect->SetDrivenProperties(-1);
        rect->SetAnchorMin(Vector2f(0, 0));
        rect->SetAnchorMax(Vector2f(0, 0));
        rect->SetPivot(Vector2f(0.5f, 0.5f));

        const int mode = GetRenderMode();
        float w = 0, h = 0, g = m_ScaleFactor;
        Camera* camera = nullptr;
        if (mode == kRenderModeScreenSpaceOverlay)
        {
            const Vector2f size = CanvasManager::GetDisplaySize(m_TargetDisplay);
            w = size.x;
            h = size.y;
        }
        else
        {
            camera = GetCameraPtr();
            const Rectf pixels = camera->GetCameraRect(true, true);
            w = pixels.width;
            h = pixels.height;
            if (h == 0 || std::isnan(h))
                g = 1;
            else
            {
                double s;
                if (camera->GetOrthographic())
                    s = 2.0 * camera->GetOrthographicSize();
                else
                    s = m_PlaneDistance * 2.0 * std::tan(double(camera->GetFov()) * 0.5 / 360.0 * 2.0 * M_PI);
                g = float(s / h);
            }
            g *= m_ScaleFactor;
        }

        const Vector2f sizeDelta(w / m_ScaleFactor, h / m_ScaleFactor);
        const Vector2f& current = rect->GetSizeDelta();
        if (sizeDelta.x != current.x || sizeDelta.y != current.y)
            rect->SetSizeDelta(sizeDelta);

        if (mode == kRenderModeScreenSpaceCamera)
        {
            const Vector3f scale = rect->GetLocalScale();
            if (scale.x != g || scale.y != g || scale.z != g)
                rect->SetLocalScaleWithoutNotification(Vector3f(g, g, g));
            if (alignWithCamera)
                AlignCanvasRectTransformWithCamera();
        }
        else
        {
            Vector3f centre(w * 0.5f, h * 0.5f, 0);
            if (Transform* parent = rect->GetParent())
                centre = parent->InverseTransformPoint(centre);
            const Vector2f anchored = rect->GetAnchoredPosition();
            const float dx = centre.x - anchored.x, dy = centre.y - anchored.y;
            if (dx * dx + dy * dy > 1e-8f)
                rect->SetAnchoredPosition(Vector2f(centre.x, centre.y));
            const float s = m_ScaleFactor;
            SetGlobalMatrixLossy(rect->GetTransformAccess(), Vector3f(w * 0.5f, h * 0.5f, 0), Quaternionf::identity,
                                 Matrix3x3f(s, 0, 0, 0, s, 0, 0, 0, s));
        }
        rect->QueueChanges();
    }
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateCanvasRectTransform(true);
}

void Canvas::AlignCanvasRectTransformWithCamera()
{
    if (m_ParentCanvas != nullptr || GetRenderMode() != kRenderModeScreenSpaceCamera)
        return;
    Camera* camera = GetCameraPtr();
    RectTransform* rect = GetRectTransform();
    Transform* cameraTransform = camera != nullptr ? TransformOf(*camera) : nullptr;
    if (rect == nullptr || cameraTransform == nullptr || IsChildOrSameTransform(*cameraTransform, *rect))
        return;
    const Quaternionf rotation = cameraTransform->GetRotation();
    const Vector3f position = cameraTransform->GetPosition() + RotateVectorByQuat(rotation, Vector3f(0, 0, m_PlaneDistance));
    bool changed = false;
    if (SqrMagnitude(position - rect->GetPosition()) > 1e-10f)
    {
        rect->SetPositionWithoutNotification(position);
        changed = true;
    }
    const Quaternionf current = rect->GetRotation();
    if (current.x != rotation.x || current.y != rotation.y || current.z != rotation.z || current.w != rotation.w)
    {
        rect->SetRotationWithoutNotification(rotation);
        changed = true;
    }
    rect->QueueChanges();
    if (changed)
        rect->UpdateAnchorPositionIfTransformChanged(false);
}

// ---- the frame update ----

void Canvas::UpdateBatches(bool updateRectTransform)
{
    if (!m_Batches.batchFence.IsEmpty())
        CompleteFenceInternal(m_Batches.batchFence);
    if (updateRectTransform)
        UpdateCanvasRectTransform(true);
    UpdateCanvasInvMatrixIfRequired();
    const float alpha = CalculateCanvasAlpha();
    CanvasRenderer::UpdateChangedTransforms();
    UpdateBatchOrder();
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->UpdateDirtyRenderers(m_Batches.batchFence, this);
    if (m_CanvasData.HasFlags(kRebuildBatches))
    {
        const Canvas& top = GetTopCanvas();
        CanvasJobData settings;
        settings.screenSpace = GetRenderMode() != kRenderModeWorldSpace;
        settings.bucketNormalizedSize =
            top.m_SortingBucketNormalizedSize == 0 ? 0.1f : top.m_SortingBucketNormalizedSize;
        settings.minimumBucketSize = CalculateMinBucketSize();
        settings.shaderChannelFlags = m_AdditionalShaderChannelsFlag;
        settings.keepGeometryPlan = true;
        BatchBuild build;
        build.instructions = m_CanvasData.instructions.data();
        build.instructionCount = alpha > 0 ? unsigned(m_CanvasData.instructions.size()) : 0u;
        build.alpha = alpha;
        build.totalVertexCount = m_CanvasData.totalVertexCount;
        build.totalIndexCount = m_CanvasData.totalIndexCount;
        build.settings = settings;
        build.buffers = m_Batches.buffers;
        // Marked, but built from the same inputs: the batches and the
        // buffers' contents are what a build would make again.
        if (!m_BatchInputs.Matches(build))
        {
            // A text that only changed its glyphs keeps its place in the
            // order and its batch: its geometry alone is written again.
            dynamic_array<MeshSwap> swaps(kMemTempAlloc);
            if (m_BatchInputs.MatchesExceptMeshes(build, swaps) &&
                ScheduleUIGeometryJobForSwappedMeshes(m_Batches, swaps.data(), swaps.size(), build.totalVertexCount,
                                                      build.totalIndexCount, settings))
            {
                build.buffers = m_Batches.buffers;
                m_BatchInputs.RecordMeshes(build);
            }
            else
            {
                ScheduleUIJobsForInstructions(m_Batches, build.instructionCount, build.instructions, alpha,
                                              build.totalVertexCount, build.totalIndexCount, &settings);
                build.buffers = m_Batches.buffers;
                m_BatchInputs.Record(build);
            }
            MarkChildrenBoundsDirtyUpward();
        }
        m_CanvasData.ClearFlags(kRebuildBatches);
    }
    for (size_t i = 0; i < m_NestedCanvases.size(); ++i)
        m_NestedCanvases[i]->UpdateBatches(updateRectTransform);
}

void Canvas::UpdateBatchOrder()
{
    if (TransformChangeDispatch* dispatch = TransformChangeDispatch::gTransformChangeDispatch)
    {
        if (gSiblingHierarchyChangeSystem.IsValid())
        {
            dynamic_array<TransformAccessReadOnly> changed(kMemTempAlloc);
            dispatch->GetAndClearChangedTransforms(gSiblingHierarchyChangeSystem, changed);
            for (const TransformAccessReadOnly& entry : changed)
                if (Canvas* canvas = CanvasOf(entry.hierarchy->transforms[entry.index]))
                    if (canvas->m_ParentCanvas != nullptr)
                        canvas->m_ParentCanvas->m_CanvasData.SetFlags(kRebuildInstructions);
        }
    }
    if (!m_CanvasData.HasFlags(kRebuildInstructions))
        return;
    ClearCanvasData(m_Batches.batchFence, m_CanvasData);
    for (Canvas* nested : m_NestedCanvases)
        nested->m_NestedOrder = -1;
    int counter = 0;
    AddRenderersToCanvas(m_Batches.batchFence, TransformOf(*this), this, counter);
    std::stable_sort(m_NestedCanvases.begin(), m_NestedCanvases.end(), &CompareCanvasDepth);
    UpdateEventIndexes();
    m_CanvasData.ClearFlags(kRebuildInstructions);
    m_CanvasData.SetFlags(kRebuildBatches);
}

void Canvas::UpdateEventIndexes()
{
    int counter = 0;
    GetSortingRoot().UpdateEventIndexesRecursive(counter);
}

void Canvas::UpdateEventIndexesRecursive(int& counter)
{
    int j = 0;
    size_t k = 0;
    for (CanvasHandle* handle : m_CanvasData.handles)
    {
        if (handle == nullptr)
        {
            ++j;
            continue;
        }
        while (j < handle->instructionIndex && k < m_NestedCanvases.size())
        {
            m_NestedCanvases[k]->UpdateEventIndexesRecursive(counter);
            ++k;
            ++j;
        }
        handle->eventIndex = counter++;
        ++j;
    }
    for (; k < m_NestedCanvases.size(); ++k)
        m_NestedCanvases[k]->UpdateEventIndexesRecursive(counter);
}

int Canvas::CalculateMinBucketSize()
{
    RectTransform* rect = GetRectTransform();
    if (rect == nullptr)
        return 120;
    const Rectf r = rect->GetRect();
    const float normalized = GetTopCanvas().m_SortingBucketNormalizedSize;
    const int size = ComputeSortGridBucketSize(std::max(r.width, r.height), normalized == 0 ? 0.1f : normalized);
    return size < 2 ? 1 : size;
}

float Canvas::CalculateCanvasAlpha() const
{
    Transform* own = TransformOf(*this);
    if (own == nullptr)
        return 1.0f;
    if (m_ParentCanvas != nullptr)
        return CalculateNestedAlpha(own, TransformOf(*m_ParentCanvas), m_ParentCanvas->CalculateCanvasAlpha());
    return CalculateNestedAlpha(own, nullptr, 1.0f);
}

// ---- life cycle ----

void Canvas::AwakeFromLoad(AwakeFromLoadMode awakeMode)
{
    Super::AwakeFromLoad(awakeMode);
    SetRebuildAll();
    const int mode = int(awakeMode);
    if ((mode & (1 | 4)) != 0 && IsAddedToManager())
    {
        UpdateCanvasRectTransform(true);
        BroadcastFromTransform(kRectTransformDimensionsChange);
    }
    if ((mode & (1 | 4 | 8)) != 0)
        CacheSortingLayerValue();
    if ((mode & (1 | 2)) != 0)
    {
        m_LastPlaneDistance = m_PlaneDistance;
        m_LastPixelPerfect = m_PixelPerfect;
        m_LastOverrideSorting = m_OverrideSorting;
        m_LastBucketSize = m_SortingBucketNormalizedSize;
    }
    if ((mode & 16) != 0)
    {
        if (m_PlaneDistance != m_LastPlaneDistance)
            UpdateCanvasPlaneDistance();
        if (m_PixelPerfect != m_LastPixelPerfect)
        {
            m_LastPixelPerfect = m_PixelPerfect;
            BroadcastFromTransform(kRectTransformDimensionsChange);
        }
        if (m_OverrideSorting != m_LastOverrideSorting)
            UpdateCanvasOverrideSorting();
        if (m_SortingBucketNormalizedSize != m_LastBucketSize)
        {
            m_SortingBucketNormalizedSize = std::clamp(m_SortingBucketNormalizedSize, 0.0f, 1.0f);
            if (m_SortingBucketNormalizedSize != m_LastBucketSize)
            {
                m_LastBucketSize = m_SortingBucketNormalizedSize;
                SetRebuildAll();
            }
        }
    }
}

void Canvas::CheckConsistency()
{
    Super::CheckConsistency();
    if (m_ScaleFactor < 0.001f)
        m_ScaleFactor = 0.001f;
    CanvasManager* manager = GetCanvasManagerPtr();
    if (m_ParentCanvas != nullptr)
    {
        dynamic_array<Canvas*>& siblings = m_ParentCanvas->m_NestedCanvases;
        const bool listed = std::find(siblings.begin(), siblings.end(), this) != siblings.end();
        if (listed && m_OverrideSorting)
        {
            m_ParentCanvas->RemoveNestedCanvas(this);
            if (manager != nullptr)
                manager->AddCanvas(this);
        }
        else if (!listed && !m_OverrideSorting)
        {
            if (manager != nullptr)
                manager->RemoveCanvas(this);
            m_ParentCanvas->AddNestedCanvas(this);
        }
    }
    if (GetRenderMode() == kRenderModeScreenSpaceOverlay && manager != nullptr)
        manager->SortCanvases();
    if (GameObject* go = GetGameObjectPtr())
        if (go->QueryComponent<RectTransform>() == nullptr)
            AddComponent(*go, "RectTransform");
    SetRebuildAll();
}

void Canvas::AddToManager()
{
    if (Transform* transform = TransformOf(*this))
        SetInterest(*transform, true);
    if (CanvasManager* manager = GetCanvasManagerPtr())
        manager->AddCanvas(this);
    m_BeingDestroyed = false;
    BroadcastFromTransform(kCanvasHierarchyChanged);
    UpdateCanvasRectTransform(true);
    RefreshCanvasMatrix();
    SetRebuildAll();
    if (m_ParentCanvas != nullptr)
        m_ParentCanvas->SetRebuildAll();
}

void Canvas::RemoveFromManager()
{
    if (m_ParentCanvas == nullptr || m_OverrideSorting)
    {
        if (CanvasManager* manager = GetCanvasManagerPtr())
            manager->RemoveCanvas(this);
    }
    else
        m_ParentCanvas->RemoveNestedCanvas(this);
    BroadcastFromTransform(kCanvasHierarchyChanged);
    m_ParentCanvas = nullptr;
    DestroyCanvasData(m_Batches.batchFence, m_CanvasData);
    m_BatchInputs.Clear();
    if (Transform* transform = TransformOf(*this))
        SetInterest(*transform, false);
}

void Canvas::WillDestroyComponent()
{
    m_BeingDestroyed = true;
    if (GetGameObjectPtr() != nullptr)
        BroadcastFromTransform(kCanvasHierarchyChanged);
}

void Canvas::MainThreadCleanup()
{
    ClearCanvasData(m_Batches.batchFence, m_CanvasData);
    m_Batches.Destroy();
    m_BatchInputs.Clear();
    m_AssetUsers.NotifyAndClear(0);
    Super::MainThreadCleanup();
}

void Canvas::UnloadFromGfxDevice()
{
    WaitOnBatchGeneration();
    m_Batches.Destroy();
    m_BatchInputs.Clear();
    SetRebuildAll();
}
} // namespace UI
