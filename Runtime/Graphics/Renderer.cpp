/*
 * Keeps a renderer's node in the renderer scene matching the component, and manages the materials,
 * sorting key, static batch range and property sheet that go with it. Changes of state lead to
 * UpdateRenderer, which compares the wanted state with m_SceneHandle (-1 when out) and calls
 * AddToScene or RemoveFromScene on a mismatch; Deactivate removes directly. Code that writes to
 * the node tests the handle first. A shared count of renderers per game object switches
 * parent-change callbacks on with the first renderer and off with the last. InitializeClass has to
 * run before renderers enter the scene, or that switch finds no registered system.
 */
#include "Runtime/Graphics/Renderer.h"

#include "Runtime/2D/Renderer/SortingGroup.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Containers/hash_map.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Graphics/RendererAnimationBinding.h"
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"

// -1 means not registered. InitializeClass tests it to avoid a second registration, and the scene
// code tests it before naming the system to the dispatcher.
int Renderer::kSystemParentHierarchy = -1;

namespace
{
typedef core::hash_map<int32_t, int32_t> RendererCountMap;
// A borrowed pointer: the hidden game object made in PostInitializeClass holds the component, and
// CleanupClass merely forgets it.
Transform* gIdentityTransform = nullptr;
RendererCountMap* gRendererCountOnGameObjects = nullptr;

// Makes the map on first use. GetRendererCountOnGameObject reads the pointer directly instead, so
// asking for a count never allocates.
RendererCountMap& RendererCounts()
{
    if (gRendererCountOnGameObjects == nullptr)
        gRendererCountOnGameObjects = VORLA_NEW(RendererCountMap, kMemRenderer)(kMemRenderer);
    return *gRendererCountOnGameObjects;
}
}

Transform* GetIdentityTransform()
{
    return gIdentityTransform;
}

int GetRendererCountOnGameObject(int32_t gameObjectInstanceID)
{
    if (gRendererCountOnGameObjects == nullptr)
        return 0;
    auto found = gRendererCountOnGameObjects->find(gameObjectInstanceID);
    return found != gRendererCountOnGameObjects->end() ? found->second : 0;
}

Renderer::Renderer(RendererType type, MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), BaseRenderer(type), m_Materials(label)
{
    // Renderer components blend light probes and use reflection probes by default.
    m_RendererData.SetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift, 1);
    m_RendererData.SetFlagBits(kReflectionProbeUsageMask, kReflectionProbeUsageShift, 1);
}

Renderer::Renderer(MemLabelId label, ObjectCreationMode mode) : Renderer(kRendererUnknown, label, mode)
{
}

// Drops the reference to the property sheet and nothing else. It does not leave the scene, so a
// renderer with a node must have gone through Deactivate or RemoveFromScene before.
Renderer::~Renderer()
{
    ThreadedCleanup();
}

void Renderer::InitializeClass()
{
    InitializeRendererAnimationBindingInterface();
    MessageHandler& handler = MessageHandler::Get();
    handler.RegisterMessageCallback(TypeOf<Renderer>(), kCullSceneChanged, &Renderer::OnCullSceneChangedMessage, nullptr);
    handler.RegisterMessageCallback(TypeOf<Renderer>(), kLayersChanged, &Renderer::OnLayerChangedMessage, nullptr);
    GlobalCallbacks::Get().rootTransformAddedToScene.RegisterOnce(&Renderer::NotifyGOMovedScene);
    if (gTransformHierarchyChangeDispatch != nullptr && kSystemParentHierarchy == -1)
        kSystemParentHierarchy = gTransformHierarchyChangeDispatch->RegisterSystem(
            TransformHierarchyChangeDispatch::kHierarchyChangeParent, &Renderer::HandleParentHierarchyChanges);
}

void Renderer::PostInitializeClass()
{
    GameObject& go = CreateGameObjectWithHideFlags("InternalIdentityTransform", false, Object::HideFlags(125),
                                                   "Transform", nullptr);
    gIdentityTransform = go.QueryComponent<Transform>();
}

void Renderer::CleanupClass()
{
    CleanupRendererAnimationBindingInterface();
    GlobalCallbacks::Get().rootTransformAddedToScene.Unregister(&Renderer::NotifyGOMovedScene);
    gIdentityTransform = nullptr;
    if (gTransformHierarchyChangeDispatch != nullptr && kSystemParentHierarchy != -1)
        gTransformHierarchyChangeDispatch->UnregisterSystem(kSystemParentHierarchy);
    // Back to -1 so that a later InitializeClass registers again and no renderer names the system
    // that is gone.
    kSystemParentHierarchy = -1;
    if (gRendererCountOnGameObjects != nullptr)
        VORLA_DELETE(gRendererCountOnGameObjects, kMemRenderer);
}

// Called for transforms that AddToScene marked as interesting to this system. A renderer below two
// reported transforms is handled twice, which does no harm: each pass clears the group status and
// finds it again, so the last result stands.
void Renderer::HandleParentHierarchyChanges(const TransformAccess* transforms, uint32_t count)
{
    // Sorting-group membership is found again under the new parents.
    if (GetSortingGroupManagerPtr() == nullptr)
        return;
    dynamic_array<Vorla::Component*> renderers(kMemTempAlloc);
    for (uint32_t i = 0; i < count; ++i)
    {
        Transform* transform = transforms[i].hierarchy->transforms[transforms[i].index];
        GameObject* go = transform != nullptr ? transform->GetGameObjectPtr() : nullptr;
        if (go == nullptr)
            continue;
        // One array serves all the transforms, so it is emptied before each search.
        renderers.clear();
        GetComponentsInChildren(*go, true, TypeOf<Renderer>(), renderers);
        for (Vorla::Component* component : renderers)
        {
            Renderer& renderer = *static_cast<Renderer*>(component);
            ClearSortingGroupStatusForRenderer(renderer);
            UpdateSortingGroupStatusForRenderer(renderer);
        }
    }
}

void Renderer::NotifyGOMovedScene(GameObject& go)
{
    // Depth first in child order, with a stack of its own: hierarchies may be deep.
    dynamic_array<GameObject*> pending(kMemTempAlloc);
    pending.push_back(&go);
    while (!pending.empty())
    {
        GameObject& current = *pending.back();
        pending.pop_back();
        if (Renderer* renderer = current.QueryComponent<Renderer>())
            renderer->UpdateCullSceneMask();
        Transform* transform = current.QueryComponent<Transform>();
        // Children are pushed last to first because the stack is read from its end: for A, B, C
        // the pushes are C, B, A, and A is taken next. Without a transform the index starts at -1
        // and the loop does not run.
        for (int i = transform != nullptr ? transform->GetChildrenCount() - 1 : -1; i >= 0; --i)
            if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
                pending.push_back(child);
    }
}

// The callbacks are registered for the Renderer type, which is what makes the cast from void*
// valid.
void Renderer::OnLayerChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->LayerChanged();
}

void Renderer::OnCullSceneChangedMessage(void* receiver, int, MessageData&)
{
    static_cast<Renderer*>(receiver)->CullSceneChanged();
}

void Renderer::MainThreadCleanup()
{
    Super::MainThreadCleanup();
    m_LODGroup = nullptr;
}

// Leaves one material slot. Three materials shrink to the first, none grows to one null slot, and
// a single material is kept, since SetMaterialCount returns early on an equal count.
void Renderer::SmartReset()
{
    Super::SmartReset();
    SetMaterialCount(1);
}

// Loaded data may claim more batched submeshes than there are materials; the count is cut to fit,
// for example 4 submeshes with 2 materials become 2. SetMaterialCount keeps the same rule at run
// time.
void Renderer::CheckConsistency()
{
    Super::CheckConsistency();
    StaticBatchInfo& info = m_RendererData.staticBatchInfo;
    if (info.subMeshCount > m_Materials.size())
        info.subMeshCount = uint16_t(m_Materials.size());
}

// Transfer only fills fields. This step turns them into scene membership, a sorting key and node
// flags, after the base class has finished its own part.
void Renderer::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    SetupNewRendererForScene();
}

// Setting the same value again is cheap: UpdateRenderer finds no mismatch and does nothing.
void Renderer::SetEnabled(bool enabled)
{
    m_Enabled = enabled ? 1 : 0;
    UpdateRenderer();
}

void Renderer::SetIsRenderable(bool renderable)
{
    m_IsRenderable = renderable ? 1 : 0;
    UpdateRenderer();
}

void Renderer::Deactivate(DeactivateOperation operation)
{
    Super::Deactivate(operation);
    // Without a node the renderer may still be waiting in the scene's pending list, which would
    // keep a pointer to it. The scene itself can already be gone, hence the pointer test.
    if (m_SceneHandle == -1)
    {
        if (RendererScene* scene = GetRendererScenePtr())
            scene->RemoveRendererFromPendingNodes(this);
    }
    else
        RemoveFromScene();
}

void Renderer::RendererBecameVisible()
{
    BaseRenderer::RendererBecameVisible();
    InvokeEvent(0);
    if (GameObject* go = GetGameObjectPtr())
    {
        MessageData data;
        go->SendMessageAny(kBecameVisible, data);
    }
}

// Mirrors RendererBecameVisible in reverse: there the event comes before the game object's
// message, here the message comes first.
void Renderer::RendererBecameInvisible()
{
    BaseRenderer::RendererBecameInvisible();
    if (GameObject* go = GetGameObjectPtr())
    {
        MessageData data;
        go->SendMessageAny(kBecameInvisible, data);
    }
    InvokeEvent(1);
}

int Renderer::GetLayer() const
{
    const GameObject* go = GetGameObjectPtr();
    return go != nullptr ? int(go->GetLayer()) : 0;
}

// Maps a material slot to a submesh of the batched mesh; slots past the end reuse the last
// submesh. With firstSubMesh 10 and subMeshCount 3, slot 1 gives 11 and slot 5 is cut to 2 and
// gives 12. A count of 0 means no batch, and the index is not limited.
int Renderer::GetSubsetIndex(int materialIndex) const
{
    const StaticBatchInfo& info = m_RendererData.staticBatchInfo;
    const int count = info.subMeshCount;
    if (count != 0 && materialIndex >= count)
        materialIndex = count - 1;
    return info.firstSubMesh + materialIndex;
}

// Four conditions must hold together: enabled, renderable, a game object, and that object active.
// It acts only when the handle disagrees, so it may be called after any change.
void Renderer::UpdateRenderer()
{
    GameObject* go = GetGameObjectPtr();
    const bool should = m_Enabled != 0 && m_IsRenderable != 0 && go != nullptr && go->IsActive();
    if (should && m_SceneHandle == -1)
        AddToScene();
    else if (!should && m_SceneHandle != -1)
        RemoveFromScene();
}

// Needs a valid m_SceneHandle and does not test it; both callers do so first.
void Renderer::MirrorShadowAndOccludeeToNode()
{
    SceneNode& node = GetRendererScene().GetRendererNode(m_SceneHandle);
    const uint32_t shadowCasting = m_RendererData.GetFlagBits(kShadowCastingMask, kShadowCastingShift);
    // The two-bit field is cleared before the new mode is put in. With OR alone, mode 2 over an
    // old mode 1 would read as 3.
    node.flags = (node.flags & ~(3u << kSceneNodeShadowCastingShift)) | (shadowCasting << kSceneNodeShadowCastingShift);
    node.dynamicOccludee = (m_RendererData.rendererFlags & kDynamicOccludeeBit) ? 1 : 0;
}

namespace
{
bool HasWillRenderObject(const GameObject* go)
{
    // A negative ID has no bit in the mask, and shifting by a negative amount is undefined, so it
    // is answered before the shift. Other IDs are folded into 32 bits: ID 35 tests bit 3.
    if (go == nullptr || kWillRenderObject.messageID < 0)
        return false;
    return (go->GetSupportedMessages() & (1u << (kWillRenderObject.messageID % 32))) != 0;
}
}

void Renderer::AddToScene()
{
    RendererScene& scene = GetRendererScene();
    m_SceneHandle = scene.AddRenderer(this);
    // Nothing has been counted or registered yet, so a refused renderer needs no undoing. Its
    // handle stays -1 and the next UpdateRenderer tries again.
    if (m_SceneHandle == -1)
        return;

    GameObject* go = GetGameObjectPtr();
    SceneNode& node = scene.GetRendererNode(m_SceneHandle);
    if (HasWillRenderObject(go))
        node.flags |= kSceneNodeWillRenderObject;
    MirrorShadowAndOccludeeToNode();
    UpdateLODGroup();
    m_TransformChangeFrame = -1;
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->AddRenderer(*this);

    // Renderers without a game object share key 0. RemoveFromScene builds the key the same way, so
    // that each addition is matched by one removal.
    const int32_t goID = go != nullptr ? go->GetInstanceID() : 0;
    RendererCountMap& counts = RendererCounts();
    auto found = counts.find(goID);
    // Only the first renderer on a game object turns on parent-change callbacks; a second and
    // third raise the count to 2 and 3 and leave the dispatcher alone.
    if (found == counts.end())
    {
        counts.insert(goID, 1);
        if (go != nullptr && gTransformHierarchyChangeDispatch != nullptr && kSystemParentHierarchy != -1)
            if (Transform* transform = go->QueryComponent<Transform>())
                gTransformHierarchyChangeDispatch->SetSystemInterested(transform->GetTransformAccess(),
                                                                       kSystemParentHierarchy, true);
    }
    else
        ++found->second;

    RendererAddedToScene();
    CullSceneChanged();
}

void Renderer::RemoveFromScene()
{
    // The update manager lets go first, while m_SceneHandle still names a live node.
    if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
        manager->RemoveRenderer(*this);
    // Visibility and handle are saved because both are needed after the node is gone. The
    // invisible notification goes out once m_SceneHandle is -1, so its handlers already see the
    // renderer out of the scene.
    const bool wasVisible = (m_RendererData.rendererFlags & kVisibleInSceneBit) != 0;
    const int handle = m_SceneHandle;
    GetRendererScene().RemoveRenderer(handle);
    m_SceneHandle = -1;
    if (wasVisible && handle >= 0)
        RendererBecameInvisible();

    GameObject* go = GetGameObjectPtr();
    const int32_t goID = go != nullptr ? go->GetInstanceID() : 0;
    RendererCountMap& counts = RendererCounts();
    auto found = counts.find(goID);
    // The decrement happens only when an entry was found. At zero the entry is erased, so the map
    // lists just those keys that have renderers in the scene, and the callbacks for this transform
    // are switched off.
    if (found != counts.end() && --found->second <= 0)
    {
        counts.erase(goID);
        if (go != nullptr && gTransformHierarchyChangeDispatch != nullptr && kSystemParentHierarchy != -1)
            if (Transform* transform = go->QueryComponent<Transform>())
                gTransformHierarchyChangeDispatch->SetSystemInterested(transform->GetTransformAccess(),
                                                                       kSystemParentHierarchy, false);
    }
    RendererRemovedFromScene();
}

// UpdateRenderer goes first because it may create the node that the last step writes to. The
// sorting key lives in the renderer's own data, so it is computed in or out of the scene.
void Renderer::SetupNewRendererForScene()
{
    UpdateRenderer();
    SetupSortingOverride();
    if (m_SceneHandle != -1)
        MirrorShadowAndOccludeeToNode();
}

// The mask argument is ignored and the game object is asked again. Out of the scene there is no
// node to change; AddToScene makes the same test on entry.
void Renderer::SupportedMessagesDidChange(uint32_t)
{
    if (m_SceneHandle == -1)
        return;
    SceneNode& node = GetRendererScene().GetRendererNode(m_SceneHandle);
    if (HasWillRenderObject(GetGameObjectPtr()))
        node.flags |= kSceneNodeWillRenderObject;
    else
        node.flags &= ~uint32_t(kSceneNodeWillRenderObject);
}

void Renderer::LayerChanged()
{
    if (m_SceneHandle != -1)
        GetRendererScene().GetRendererNode(m_SceneHandle).layer = uint32_t(GetLayer());
}

void Renderer::CullSceneChanged()
{
    if (m_SceneHandle == -1)
        return;
    if (GameObject* go = GetGameObjectPtr())
        GetRendererScene().GetRendererNode(m_SceneHandle).sceneMask = go->GetCullSceneMask();
}

// Stricter than CullSceneChanged: the mask is taken only when the game object has a transform that
// belongs to a scene, and otherwise the node keeps its old mask.
void Renderer::UpdateCullSceneMask()
{
    if (m_SceneHandle == -1)
        return;
    GameObject* go = GetGameObjectPtr();
    Transform* transform = go != nullptr ? go->QueryComponent<Transform>() : nullptr;
    if (transform != nullptr && transform->GetScene() != nullptr)
        GetRendererScene().GetRendererNode(m_SceneHandle).sceneMask = go->GetCullSceneMask();
}

void Renderer::UpdateLODGroup()
{
    if (m_SceneHandle == -1)
        return;
    // No LOD group links itself to a renderer in this player.
    SceneNode& node = GetRendererScene().GetRendererNode(m_SceneHandle);
    node.flags &= ~uint32_t(kSceneNodeLODGroupMask);
    node.lodMask = 0;
}

void Renderer::GetLODGroupIndexAndMask(uint32_t* index, uint8_t* mask) const
{
    *index = 0xFFFFFFFFu;
    *mask = 0;
}

// Negative and unchanged counts are ignored. Added slots hold null references. Shrinking also
// lowers the batched submesh count, so it never exceeds the number of materials; growing does not
// raise it again.
void Renderer::SetMaterialCount(int count)
{
    if (count < 0 || size_t(count) == m_Materials.size())
        return;
    m_Materials.resize_initialized(size_t(count), PPtr<Material>());
    StaticBatchInfo& info = m_RendererData.staticBatchInfo;
    if (info.subMeshCount > count)
        info.subMeshCount = uint16_t(count);
    if (m_SceneHandle != -1)
        if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
            manager->DirtyDispatchUpdate(*this);
}

// Gives the slot a material instance made for this renderer. When the slot already holds that
// instance the list is not touched. A slot past the end is instantiated from null and the list
// grows: index 3 on two slots makes four, with slot 2 left null. The index must be zero or more.
Material* Renderer::GetAndAssignInstantiatedMaterial(int index, bool flag)
{
    Material* instance;
    if (index < GetMaterialCount())
    {
        Material* material = dynamic_instanceID_cast<Material>(m_Materials[index].GetInstanceID());
        instance = Material::GetInstantiatedMaterial(material, *this, flag);
        if (instance == material)
            return instance;
    }
    else
        instance = Material::GetInstantiatedMaterial(nullptr, *this, flag);
    if (GetMaterialCount() < index + 1)
        SetMaterialCount(index + 1);
    m_Materials[index] = instance;
    return instance;
}

// Takes the layer's unique ID but stores its sorting value, which is what the key needs;
// GetSortingLayerID maps back. An unknown ID is logged and the old layer stays.
void Renderer::SetSortingLayerID(int uniqueID)
{
    TagManager& tags = GetTagManager();
    if (!tags.IsSortingLayerUniqueIDValid(uint32_t(uniqueID)))
    {
        ErrorStringObject("Invalid layer id. Please use the unique id of the layer (which is not the same as its index "
                          "in the list).",
                          GetInstanceID());
        return;
    }
    m_SortingLayer = int16_t(tags.GetSortingLayerValueFromUniqueID(uint32_t(uniqueID)));
    SetupSortingOverride();
}

int Renderer::GetSortingLayerID() const
{
    return int(GetTagManager().GetSortingLayerUniqueIDFromValue(m_SortingLayer));
}

void Renderer::SetSortingOrder(int16_t order)
{
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    SetupSortingOverride();
}

// Packs layer and order into one unsigned key, layer in the upper half, biased so that plain
// unsigned comparison follows the signed values. Layer 0, order 0 gives 0x80008000; layer 1, order
// -5 gives 0x80017FFB, still above every order of layer 0; layer -1, order 0 gives 0x7FFF8000.
void Renderer::SetupSortingOverride()
{
    // Unsigned: a stored layer or order past 16 bits wraps instead of overflowing.
    m_RendererData.globalLayeringData.layerAndOrder =
        uint32_t(int32_t(m_SortingLayer)) * 65536u + uint32_t(int32_t(m_SortingOrder)) + 0x80008000u;
    // The key has just been rewritten, so a renderer inside a sorting group has its group status
    // worked out again.
    if (GetSortingGroupID(0) != kInvalidSortingGroupID)
        UpdateSortingGroupStatusForRenderer(*this);
}

// The mode is cut to two bits in both places, so 5 is stored as 1. The node holds a copy, which
// has to change together with the renderer's flags.
void Renderer::SetShadowCastingMode(int mode)
{
    m_RendererData.SetFlagBits(kShadowCastingMask, kShadowCastingShift, uint32_t(mode) & 3);
    if (m_SceneHandle != -1)
    {
        SceneNode& node = GetRendererScene().GetRendererNode(m_SceneHandle);
        node.flags = (node.flags & ~(3u << kSceneNodeShadowCastingShift)) |
                     ((uint32_t(mode) & 3) << kSceneNodeShadowCastingShift);
    }
}

void Renderer::SetReceiveShadows(bool receive)
{
    m_RendererData.SetFlagBits(kReceiveShadowsBit, 8, receive ? 1 : 0);
}

// Only marks the renderer for the update manager. The new bounds are computed later, or at once
// when something calls EnsureTransformInfoUpToDate.
void Renderer::BoundsChanged()
{
    if (m_SceneHandle != -1)
        if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
            manager->DirtyDispatchUpdate(*this);
}

// Does nothing when the manager or the scene is missing; the getters below then return the values
// last computed.
void Renderer::EnsureTransformInfoUpToDate()
{
    RendererUpdateManager* manager = GetRendererUpdateManagerPtr();
    RendererScene* scene = GetRendererScenePtr();
    if (manager != nullptr && scene != nullptr)
        manager->UpdateSingleRenderer(*this, *scene);
}

// The reference points at the renderer's own data, which later updates overwrite; copy it to keep
// the values.
const TransformInfo& Renderer::GetTransformInfoAndUpdateSlow()
{
    EnsureTransformInfoUpToDate();
    return m_RendererData.transformInfo;
}

void Renderer::GetWorldAABB(AABB& result)
{
    EnsureTransformInfoUpToDate();
    result = m_RendererData.transformInfo.worldAABB;
}

// For a batched renderer the root is tried first, with a type check because the ID is resolved to
// a plain Object, then the identity transform. The last line serves all remaining cases and needs
// a game object that has a Transform.
Transform& Renderer::GetTransform() const
{
    if (m_RendererData.staticBatchInfo.subMeshCount != 0)
    {
        Object* root = Object::IDToPointer(m_StaticBatchRoot.GetInstanceID());
        if (root != nullptr && root->Is(TypeOf<Transform>()))
            return *static_cast<Transform*>(root);
        if (gIdentityTransform != nullptr)
            return *gIdentityTransform;
    }
    return *GetGameObject().QueryComponent<Transform>();
}

// A submesh count of 0 is the mark of an unbatched renderer, which GetTransform and GetSubsetIndex
// both test.
void Renderer::ResetStaticBatchInfo()
{
    SetStaticBatchInfo(0, 0);
}

// Going between zero and a non-zero count changes which transform GetTransform picks, so the
// cached transform data is marked for renewal.
void Renderer::SetStaticBatchInfo(uint16_t firstSubMesh, uint16_t subMeshCount)
{
    m_RendererData.staticBatchInfo = {firstSubMesh, subMeshCount};
    if (m_SceneHandle != -1)
        if (RendererUpdateManager* manager = GetRendererUpdateManagerPtr())
            manager->DirtyDispatchUpdate(*this);
}

// Copy on write. A sheet with one reference is returned as it is. A shared one is copied, so that
// writes do not reach its other holders, and with no sheet an empty one is made.
ShaderPropertySheet* Renderer::GetCustomPropertiesRememberToUpdateHash()
{
    ShaderPropertySheet*& sheet = m_RendererData.customProperties;
    if (sheet != nullptr && sheet->GetRefCount() == 1)
        return sheet;
    ShaderPropertySheet* own = sheet != nullptr ? VORLA_NEW(ShaderPropertySheet, kMemShader)(kMemShader, *sheet)
                                                : VORLA_NEW(ShaderPropertySheet, kMemShader)(kMemShader);
    // Our reference to the shared sheet is given up only after the copy was taken from it.
    if (sheet != nullptr)
        sheet->Release();
    sheet = own;
    return sheet;
}

void Renderer::ClearCustomProperties()
{
    if (m_RendererData.customProperties != nullptr)
        m_RendererData.customProperties->Release();
    // Cleared so that a second call, such as the one from the destructor, does not release the
    // same sheet twice.
    m_RendererData.customProperties = nullptr;
}

template<class TransferFunction>
void StaticBatchInfo::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(firstSubMesh, "firstSubMesh");
    transfer.Transfer(subMeshCount, "subMeshCount");
}

// One function both reads and writes, so the order and width of these calls define the stored
// layout. Moving or resizing a field breaks data already written.
template<class TransferFunction>
void Renderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    bool enabled = m_Enabled != 0;
    transfer.Transfer(enabled, "m_Enabled", 1);
    m_Enabled = enabled ? 1 : 0;

    SharedRendererData& data = m_RendererData;
    // The settings are packed into bits of rendererFlags and cannot be transferred in place. They
    // are unpacked into bytes here and packed again below when reading; each mask and shift must
    // match in both blocks.
    uint8_t castShadows = uint8_t(data.GetFlagBits(kShadowCastingMask, kShadowCastingShift));
    uint8_t receiveShadows = uint8_t(data.GetFlagBits(kReceiveShadowsBit, 8));
    uint8_t dynamicOccludee = uint8_t(data.GetFlagBits(kDynamicOccludeeBit, 18));
    uint8_t motionVectors = uint8_t(data.GetFlagBits(kMotionVectorMask, kMotionVectorShift));
    uint8_t lightProbeUsage = uint8_t(data.GetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift));
    uint8_t reflectionProbeUsage = uint8_t(data.GetFlagBits(kReflectionProbeUsageMask, kReflectionProbeUsageShift));
    transfer.Transfer(castShadows, "m_CastShadows");
    transfer.Transfer(receiveShadows, "m_ReceiveShadows", 0x100);
    transfer.Transfer(dynamicOccludee, "m_DynamicOccludee", 0x100);
    transfer.Transfer(motionVectors, "m_MotionVectors");
    transfer.Transfer(lightProbeUsage, "m_LightProbeUsage");
    transfer.Transfer(reflectionProbeUsage, "m_ReflectionProbeUsage");
    // The run of single bytes can end off the alignment boundary; this padding puts the next field
    // where readers expect it.
    transfer.Align();
    if (transfer.IsReading())
    {
        data.SetFlagBits(kShadowCastingMask, kShadowCastingShift, castShadows);
        data.SetFlagBits(kReceiveShadowsBit, 8, receiveShadows);
        data.SetFlagBits(kDynamicOccludeeBit, 18, dynamicOccludee);
        data.SetFlagBits(kMotionVectorMask, kMotionVectorShift, motionVectors);
        data.SetFlagBits(kLightProbeUsageMask, kLightProbeUsageShift, lightProbeUsage);
        data.SetFlagBits(kReflectionProbeUsageMask, kReflectionProbeUsageShift, reflectionProbeUsage);
    }

    transfer.Transfer(data.lightmapIndex, "m_LightmapIndex", kReferenceMemberFlags);
    transfer.Transfer(data.realtimeLightmapIndex, "m_LightmapIndexDynamic", kReferenceMemberFlags);
    transfer.Transfer(data.lightmapST, "m_LightmapTilingOffset", kReferenceMemberFlags);
    transfer.Transfer(data.realtimeLightmapST, "m_LightmapTilingOffsetDynamic", kReferenceMemberFlags);
    transfer.Transfer(m_Materials, "m_Materials");
    transfer.Align();
    // Read independently of the material list, so the two may disagree after loading;
    // CheckConsistency settles that.
    transfer.Transfer(data.staticBatchInfo, "m_StaticBatchInfo", 1);
    transfer.Transfer(m_StaticBatchRoot, "m_StaticBatchRoot", 1);
    transfer.Transfer(m_ProbeAnchor, "m_ProbeAnchor");
    transfer.Transfer(m_LightProbeVolumeOverride, "m_LightProbeVolumeOverride");
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID", kReferenceMemberFlags);
    transfer.Transfer(m_SortingLayer, "m_SortingLayer", 1);
    transfer.Transfer(m_SortingOrder, "m_SortingOrder", 1);
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Renderer)
VORLA_IMPLEMENT_REGISTER_ABSTRACT_CLASS(Renderer, 25, "", kHasAllClassCallbacks)
