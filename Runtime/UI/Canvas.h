#pragma once
// The component that roots a tree of UI elements. Every canvas renderer below
// it hands its geometry to the nearest enabled canvas above; the canvas keeps
// their instructions, drives its own rect transform in the screen-space modes
// and nests inside other canvases. Main thread only.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "Runtime/Camera/CanvasBatchIntermediateRenderer.h"
#include "Runtime/UI/BatchInputs.h"
#include "Runtime/UI/Batches.h"
#include "Runtime/UI/UIGeometryJobs.h"
#include "Runtime/UI/CanvasData.h"

#include <cstdint>

class Camera;

namespace UI
{
class RectTransform;

enum RenderMode
{
    kRenderModeScreenSpaceOverlay = 0,
    kRenderModeScreenSpaceCamera = 1,
    kRenderModeWorldSpace = 2,
};

enum AdditionalCanvasShaderChannels
{
    kShaderChannelsNone = 0,
    kShaderChannelsTexCoord1 = 1,
    kShaderChannelsTexCoord2 = 2,
    kShaderChannelsTexCoord3 = 4,
    kShaderChannelsNormal = 8,
    kShaderChannelsTangent = 16,
};

class Canvas : public Behaviour
{
    VORLA_DECLARE_OBJECT(Canvas, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(Canvas)
public:
    static void InitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void WillDestroyComponent() override;
    void AddToManager() override;
    void RemoveFromManager() override;
    virtual void UnloadFromGfxDevice();

    // Resolved through the top canvas (render mode, camera, display, scale)
    // or the sorting root (layer, order).
    int GetRenderMode() const;
    Camera* GetCameraPtr() const;
    int GetCamera() const { return GetTopCanvas().m_Camera.GetInstanceID(); }
    int GetTargetDisplay() const { return GetTopCanvas().m_TargetDisplay; }
    int GetSortingLayerID() const { return GetSortingRoot().m_SortingLayerID; }
    int GetSortingOrder() const { return GetSortingRoot().m_SortingOrder; }
    int GetSortingLayerValue() const { return GetSortingRoot().m_SortingLayerValue; }
    bool GetPixelPerfect() const;
    float GetScaleFactor() const { return GetTopCanvas().m_ScaleFactor; }
    float GetReferencePixelsPerUnit() const { return GetTopCanvas().m_ReferencePixelsPerUnit; }

    // The stored values of this canvas itself.
    int GetOwnRenderMode() const { return m_RenderMode; }
    float GetPlaneDistance() const { return m_PlaneDistance; }
    bool GetOverrideSorting() const { return m_OverrideSorting; }
    bool GetOverridePixelPerfect() const { return m_OverridePixelPerfect; }
    bool GetOwnPixelPerfect() const { return m_PixelPerfect; }
    bool GetReceivesEvents() const { return m_ReceivesEvents; }
    float GetSortingBucketNormalizedSize() const { return m_SortingBucketNormalizedSize; }
    int GetAdditionalShaderChannels() const { return m_AdditionalShaderChannelsFlag; }
    int GetOwnSortingLayerID() const { return m_SortingLayerID; }
    int GetOwnSortingOrder() const { return m_SortingOrder; }
    int GetOwnTargetDisplay() const { return m_TargetDisplay; }
    float GetOwnScaleFactor() const { return m_ScaleFactor; }

    Canvas* GetParentCanvas() const { return m_ParentCanvas; }
    Canvas& GetTopCanvas() const;
    Canvas& GetSortingRoot() const;
    const dynamic_array<Canvas*>& GetNestedCanvases() const { return m_NestedCanvases; }
    CanvasData& GetCanvasData() { return m_CanvasData; }
    Batches& GetBatches() { return m_Batches; }
    float GetNestedOrder() const { return m_NestedOrder; }
    void SetNestedOrder(float order) { m_NestedOrder = order; }
    bool IsBeingDestroyed() const { return m_BeingDestroyed; }
    bool GetChildrenBoundsDirty() const { return m_ChildrenBoundsDirty; }
    void SetChildrenBoundsDirty() { m_ChildrenBoundsDirty = true; }

    Matrix4x4f GetRootWorldToLocalMatrix() const;
    Matrix4x4f GetRootLocalToWorldMatrix() const;

    // Setters: no-ops for an unchanged value.
    void SetRenderMode(int mode);
    void SetCamera(Camera* camera);
    void SetPlaneDistance(float distance);
    void SetPixelPerfect(bool pixelPerfect);
    void SetOverridePixelPerfect(bool overridePixelPerfect);
    void SetTargetDisplay(int display);
    void SetSortingBucketNormalizedSize(float size);
    void SetScaleFactor(float factor);
    void SetReferencePixelsPerUnit(float pixelsPerUnit);
    void SetOverrideSorting(bool overrideSorting);
    void SetAdditionalShaderChannels(int channels);
    void SetSortingLayerID(int uniqueID);
    void SetSortingOrder(short order);

    void AddNestedCanvas(Canvas* child);
    void RemoveNestedCanvas(Canvas* child);
    void SyncTransformParent();
    void UpdateCanvasOverrideSorting();
    void UpdateCanvasPlaneDistance();
    void CanvasHierarchyChanged();
    void MarkAllNestedCanvasesDirty();
    static void HandleParentHierarchyChanges(const TransformAccess* transforms, uint32_t count);
    void UpdateCanvasInvMatrixIfRequired();

    void UpdateCanvasRectTransform(bool alignWithCamera);
    void AlignCanvasRectTransformWithCamera();

    // The per-frame update: instructions, renderer changes, batch jobs.
    void UpdateBatches(bool updateRectTransform);
    void UpdateBatchOrder();
    void UpdateEventIndexes();
    void UpdateEventIndexesRecursive(int& counter);
    int CalculateMinBucketSize();
    float CalculateCanvasAlpha() const;

    // Completes the batch jobs and the geometry job; every draw or emit starts with it.
    void WaitOnBatchGeneration();
    // Draws the batches on the device, nested canvases where their placeholders stand.
    void RenderOverlays();
    void SetupOverlayMatrices();
    // The same with a projection made earlier in the walk.
    void SetupOverlayMatrices(const Matrix4x4f& projection);
    // Pixels of the target display through the top canvas's transform.
    Matrix4x4f GetProjectionMatrix() const;
    void DrawRawMesh(Batch& batch, GfxBuffer* vertexBuffer, GfxBuffer* indexBuffer);
    bool BatchRequiresClipping(Batch& batch);
    // One batch renderer per batch for the camera (the scene's list without
    // one); force emits for a camera that is not active and enabled.
    void EmitWorldGeometry(Camera* camera, uint16_t& counter, bool force);
    void DrawIntermediateRenderer(Batch& batch, Matrix4x4f matrix, int layer, Camera* camera, uint16_t counter);
    // This canvas's batches' bounds united with its nested canvases', cached.
    MinMaxAABB EncapsulateChildrenMeshBounds();
    // The batch renderers that refer to this canvas this frame.
    AssetUsers& GetAssetUsers() { return m_AssetUsers; }

private:
    void SetRebuildAll() { m_CanvasData.SetFlags(kRebuildAll); }
    void RefreshCanvasMatrix();
    void CacheSortingLayerValue();
    void BroadcastFromTransform(const MessageIdentifier& message);
    void MarkChildrenBoundsDirtyUpward();
    RectTransform* GetRectTransform() const;

    int32_t m_RenderMode;
    PPtr<Camera> m_Camera;
    Matrix4x4f m_OverlayProjection;
    CanvasData m_CanvasData;
    Batches m_Batches;
    // What m_Batches were last built from.
    BatchInputs m_BatchInputs;
    Canvas* m_ParentCanvas;
    float m_NestedOrder;
    float m_ScaleFactor;
    float m_ReferencePixelsPerUnit;
    bool m_PixelPerfect;
    bool m_OverridePixelPerfect;
    bool m_ReceivesEvents;
    float m_PlaneDistance;
    int32_t m_SortingLayerID;
    int16_t m_SortingOrder;
    int8_t m_TargetDisplay;
    bool m_OverrideSorting;
    MinMaxAABB m_ChildrenBounds;
    bool m_ChildrenBoundsDirty;
    float m_SortingBucketNormalizedSize;
    bool m_BeingDestroyed;
    int32_t m_AdditionalShaderChannelsFlag;
    float m_LastPlaneDistance;
    bool m_LastPixelPerfect;
    bool m_LastOverrideSorting;
    float m_LastBucketSize;
    int16_t m_SortingLayerValue;
    dynamic_array<Canvas*> m_NestedCanvases;
    AssetUsers m_AssetUsers;
};

void RegisterClass_Canvas();

// Change systems of the canvas; -1 until registered.
extern TransformChangeSystemHandle gTransformGlobalTRSChangeSystem;
extern TransformChangeSystemHandle gSiblingHierarchyChangeSystem;
extern TransformHierarchyChangeSystemHandle gParentHierarchyChangeSystem;

// The canvas on the transform's game object, or null.
Canvas* CanvasOf(const Transform* transform);
} // namespace UI
