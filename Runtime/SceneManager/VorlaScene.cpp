/*
 * Keeps a scene's root transforms in a circular, intrusive list and its level managers as instance
 * IDs. Managers are extracted from a load queue or produced fresh, then registered in the manager
 * context under slots offset by kGlobalManagerCount, and later withdrawn and destroyed. Adding,
 * removing and moving roots also updates the scene pointer kept in each transform, so link and
 * pointer have to change together. The record frees itself when its last reference is released.
 */
#include "Runtime/SceneManager/VorlaScene.h"

#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/Type.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The link must be in a list, since both neighbours are dereferenced. Nulling its pointers marks
// it as free, so AddRootToScene can link it again.
void Unlink(TransformSceneRootLink& link)
{
    link.prev->next = link.next;
    link.next->prev = link.prev;
    link.prev = link.next = nullptr;
}
}

VorlaScene::VorlaScene(int32_t handle, MemLabelId label, const core::string& path, const core::string& sharedAssetsPath,
                       const VorlaGUID& guid, int32_t buildIndex, bool)
    : m_Label(label)
    , m_RefCount(1)
    , m_Handle(handle)
    , m_SharedAssetsPath(sharedAssetsPath)
    , m_BuildIndex(buildIndex)
    , m_LoadingState(kNotLoaded)
    , m_SceneCullingMask(kDefaultSceneCullingMask)
    , m_LevelGameManagers{0, 0, 0, 0}
{
    // An empty list is the sentinel pointing at itself, so linking and unlinking need no null
    // checks at either end.
    m_Roots.prev = m_Roots.next = &m_Roots;
    SetPathAndGUID(path, guid);
}

VorlaScene::~VorlaScene()
{
    ClearRoots();
}

void VorlaScene::Release()
{
    // fetch_sub returns the count before the subtraction: with one reference left it returns 1,
    // and this caller deletes. The label is copied first because it lives in the memory being
    // freed.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        MemLabelId label = m_Label;
        VorlaScene* self = this;
        VORLA_DELETE(self, label);
    }
}

void VorlaScene::SetPathAndGUID(const core::string& path, const VorlaGUID& guid)
{
    m_Path = path;
    m_Name = DeletePathNameExtension(GetLastPathNameComponent(path));
    m_GUID = guid;
}

Object* VorlaScene::GetLevelGameManager(int index) const
{
    int32_t id = m_LevelGameManagers[index];
    return id != 0 ? InstanceIDToObject(id) : nullptr;
}

void VorlaScene::ExtractLevelGameManagers(const AwakeFromLoadQueue* queue)
{
    for (int32_t& id : m_LevelGameManagers)
        id = 0;
    const ManagerContext& context = GetManagerContext();
    for (int i = 0; i < kLevelGameManagerCount; ++i)
    {
        // Level slots follow the global ones in the context: slot 2 here is context slot 26.
        const Vorla::Type* type = context.m_ManagerTypes[kGlobalManagerCount + i];
        if (type == nullptr || queue == nullptr)
            continue;
        for (const AwakeFromLoadQueue::Item& item : queue->GetItemArray(AwakeFromLoadQueue::kManagersQueue))
        {
            if (item.type != type)
                continue;
            // The first manager of a type wins; later ones are reported and left out of the slot.
            if (GetLevelGameManager(i) != nullptr)
            {
                ErrorString(Format("Multiple managers are loaded of type: %s", type->GetName()).c_str());
                continue;
            }
            m_LevelGameManagers[i] = item.object != nullptr && item.object->Is<LevelGameManager>() ? item.object->GetInstanceID() : 0;
        }
    }
    // Second pass: fills slots the queue left empty. If Produce fails, the slot stays 0.
    for (int i = 0; i < kLevelGameManagerCount; ++i)
    {
        const Vorla::Type* type = context.m_ManagerTypes[kGlobalManagerCount + i];
        if (type == nullptr || GetLevelGameManager(i) != nullptr)
            continue;
        Object* manager = Object::Produce(type, type, 0, kMemManager, kCreateObjectDefault);
        if (manager == nullptr)
            continue;
        manager->Reset();
        manager->AwakeFromLoad(kDefaultAwakeFromLoad);
        manager->SetName(type->GetName());
        m_LevelGameManagers[i] = manager->GetInstanceID();
    }
}

void VorlaScene::RegisterLevelGameManagersWithManagerContext()
{
    for (int i = 0; i < kLevelGameManagerCount; ++i)
        if (Object* manager = GetLevelGameManager(i))
            SetManagerPtrInContext(kGlobalManagerCount + i, manager);
}

void VorlaScene::UnloadLevelGameManagers()
{
    for (int i = 0; i < kLevelGameManagerCount; ++i)
    {
        if (Object* manager = GetLevelGameManager(i))
        {
            // The context may already hold another scene's manager, which must stay registered.
            if (GetManagerPtrFromContext(kGlobalManagerCount + i) == manager)
                SetManagerPtrInContext(kGlobalManagerCount + i, nullptr);
            DestroySingleObject(manager);
        }
        m_LevelGameManagers[i] = 0;
    }
}

void VorlaScene::UnloadSceneObjects()
{
    while (HasRoots())
    {
        Transform* root = m_Roots.next->owner;
        GameObject* go = root->GetGameObjectPtr();
        // A root without a game object has nothing to destroy, so it is unlinked to let the loop
        // advance.
        if (go == nullptr)
        {
            RemoveRootFromScene(*root, false);
            continue;
        }
        DestroyObjectHighLevel(go);
        // A root whose destruction was refused must not hold the loop.
        if (HasRoots() && m_Roots.next->owner == root)
            RemoveRootFromScene(*root, false);
    }
}

void VorlaScene::ClearRoots()
{
    while (HasRoots())
        RemoveRootFromScene(*m_Roots.next->owner, false);
}

int VorlaScene::GetRootCount() const
{
    int count = 0;
    ForEachRoot([&](Transform&) { ++count; });
    return count;
}

void VorlaScene::AddRootToScene(VorlaScene& scene, Transform& root)
{
    TransformSceneRootLink& link = root.GetSceneRootLink();
    // A linked root stays where it is, even if it belongs to another scene; remove it first to
    // move it.
    if (link.IsInList())
        return;
    link.owner = &root;
    link.prev = scene.m_Roots.prev;
    link.next = &scene.m_Roots;
    scene.m_Roots.prev->next = &link;
    scene.m_Roots.prev = &link;
    root.SetSceneInternal(&scene);
    if (GameObject* go = root.GetGameObjectPtr())
        GlobalCallbacks::Get().rootTransformAddedToScene.Invoke(*go);
}

void VorlaScene::RemoveRootFromScene(Transform& root, bool)
{
    TransformSceneRootLink& link = root.GetSceneRootLink();
    if (link.IsInList())
        Unlink(link);
    root.SetSceneInternal(nullptr);
}

void VorlaScene::MoveRoots(VorlaScene& source, VorlaScene& destination)
{
    // Taking from the front and appending keeps the order: A, B moved behind C gives C, A, B. The
    // two scenes must differ, or the source would never become empty.
    while (source.HasRoots())
    {
        Transform& root = *source.m_Roots.next->owner;
        RemoveRootFromScene(root, false);
        AddRootToScene(destination, root);
    }
}
