#pragma once
// The base of renderer components: materials, sorting, lightmap and probe
// settings, an optional per-renderer property sheet and static-batch data.
// It keeps its node in the renderer scene in step with its own state: in the
// scene exactly while enabled, renderable and on an active game object.
// Main thread only, apart from the job-safe reads of its BaseRenderer part.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Containers/dynamic_array.h"

class Material;
class Transform;
class LODGroup;
class RendererScene;
class ShaderPropertySheet;
struct MessageData;

class Renderer : public Vorla::Component, public BaseRenderer
{
    VORLA_DECLARE_OBJECT(Renderer, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(Renderer)
public:
    Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode);

    static void InitializeClass();
    static void PostInitializeClass();
    static void CleanupClass();

    void MainThreadCleanup() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void CheckConsistency() override;
    void SmartReset() override;
    void SupportedMessagesDidChange(uint32_t mask) override;
    void Deactivate(DeactivateOperation operation) override;
    bool HasEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;

    void RendererBecameVisible() override;
    void RendererBecameInvisible() override;
    virtual void RendererAddedToScene() {}
    virtual void RendererRemovedFromScene() {}
    int GetLayer() const override;
    int GetMaterialCount() const override { return int(m_Materials.size()); }
    PPtr<Material> GetMaterial(int index) const override { return m_Materials[index]; }
    int GetSubsetIndex(int materialIndex) const override;
    virtual void SetIsRenderable(bool renderable);
    virtual void SetupSortingOverride();

    // Scene registration.
    void UpdateRenderer();
    void AddToScene();
    void RemoveFromScene();
    void PendingAddToScene() { SetupNewRendererForScene(); }
    void SetupNewRendererForScene();
    bool IsInScene() const { return m_SceneHandle != -1; }
    int GetSceneHandle() const { return m_SceneHandle; }
    const int* GetSceneHandleAddressInternal() const { return &m_SceneHandle; }
    void SetSceneHandle(int handle) { m_SceneHandle = handle; }
    bool IsVisibleInScene() const { return (m_RendererData.rendererFlags & kVisibleInSceneBit) && m_SceneHandle != -1; }
    void LayerChanged();
    void CullSceneChanged();
    void UpdateCullSceneMask();
    void UpdateLODGroup();
    // Index 0xffffffff and mask 0 without a LOD group.
    void GetLODGroupIndexAndMask(uint32_t* index, uint8_t* mask) const;
    void SetLODGroup(LODGroup* group) { m_LODGroup = group; }

    // Materials.
    void SetMaterial(PPtr<Material> material, int index) { m_Materials[index] = material; }
    void SetMaterialCount(int count);
    const dynamic_array<PPtr<Material>>& GetMaterialArray() const { return m_Materials; }
    Material* GetAndAssignInstantiatedMaterial(int index, bool flag);

    // Sorting.
    void SetSortingLayerID(int uniqueID);
    int GetSortingLayerID() const;
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    int16_t GetSortingLayer() const { return m_SortingLayer; }

    // Shadows and flags.
    void SetShadowCastingMode(int mode);
    int GetShadowCastingMode() const { return int(m_RendererData.GetFlagBits(kShadowCastingMask, kShadowCastingShift)); }
    void SetReceiveShadows(bool receive);
    bool GetReceiveShadows() const { return (m_RendererData.rendererFlags & kReceiveShadowsBit) != 0; }

    // Bounds and transforms.
    void BoundsChanged();
    void EnsureTransformInfoUpToDate();
    const TransformInfo& GetTransformInfoAndUpdateSlow();
    void GetWorldAABB(AABB& result);
    // The game object's transform, or the static batch root (the hidden
    // identity transform when the root is not loaded).
    Transform& GetTransform() const;
    void ResetStaticBatchInfo();
    StaticBatchInfo GetStaticBatchInfo() const { return m_RendererData.staticBatchInfo; }
    void SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount);
    PPtr<Transform> GetStaticBatchRoot() const { return m_StaticBatchRoot; }
    void SetStaticBatchRoot(PPtr<Transform> root) { m_StaticBatchRoot = root; }

    // Custom properties: a sheet only this renderer references, for writing;
    // the caller recomputes its hash afterwards.
    ShaderPropertySheet* GetCustomPropertiesRememberToUpdateHash();
    const ShaderPropertySheet* GetCustomProperties() const { return m_RendererData.customProperties; }
    void ClearCustomProperties();

    static void HandleParentHierarchyChanges(const struct TransformAccess* transforms, uint32_t count);
    // A root moved into a scene: its renderers and those below take that
    // scene's cull mask.
    static void NotifyGOMovedScene(GameObject& go);
    static int kSystemParentHierarchy;

protected:
    void ThreadedCleanup() { ClearCustomProperties(); }
    // Copies the shadow casting mode and the dynamic-occludee bit into the node.
    void MirrorShadowAndOccludeeToNode();
    static void OnLayerChangedMessage(void* receiver, int messageID, MessageData& data);
    static void OnCullSceneChangedMessage(void* receiver, int messageID, MessageData& data);

    dynamic_array<PPtr<Material>> m_Materials;
    int m_SceneHandle = -1;
    PPtr<Transform> m_StaticBatchRoot;
    LODGroup* m_LODGroup = nullptr;
    uint8_t m_Enabled = 1;
    uint8_t m_IsRenderable = 1;
    int32_t m_SortingLayerID = 0;
    int16_t m_SortingLayer = 0;
    int16_t m_SortingOrder = 0;
};

void RegisterClass_Renderer();

// The hidden "InternalIdentityTransform"; null outside class start-up and clean-up.
Transform* GetIdentityTransform();
// Renderers currently in the scene per game-object instance ID (0 when none).
int GetRendererCountOnGameObject(int32_t gameObjectInstanceID);
