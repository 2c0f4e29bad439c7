#pragma once
// One scene: its path, its level game managers and the list of its root
// transforms. Shared by reference count between the scene manager's lists and
// the load operation; main thread except for the count.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Core/String.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/VorlaGUID.h"

#include <atomic>
#include <cstdint>

class AwakeFromLoadQueue;

class VorlaScene
{
public:
    enum LoadingState
    {
        kNotLoaded = 0,
        kLoading = 1,
        kLoaded = 2,
        kUnloading = 3,
    };
    enum { kLevelGameManagerCount = 4 };
    // Bit 63 alone: the mask every renderer and camera starts with.
    static const uint64_t kDefaultSceneCullingMask = uint64_t(1) << 63;

    VorlaScene(int32_t handle, MemLabelId label, const core::string& path, const core::string& sharedAssetsPath,
               const VorlaGUID& guid, int32_t buildIndex, bool isDontDestroyOnLoad);
    ~VorlaScene();

    VorlaScene(const VorlaScene&) = delete;
    VorlaScene& operator=(const VorlaScene&) = delete;

    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Frees the record when it was the last reference.
    void Release();
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    int32_t GetHandle() const { return m_Handle; }
    const core::string& GetPath() const { return m_Path; }
    const core::string& GetName() const { return m_Name; }
    const core::string& GetSharedAssetsPath() const { return m_SharedAssetsPath; }
    const VorlaGUID& GetGUID() const { return m_GUID; }
    int32_t GetBuildIndex() const { return m_BuildIndex; }
    int GetLoadingState() const { return m_LoadingState; }
    void SetLoadingState(int state) { m_LoadingState = state; }
    void SetPathAndGUID(const core::string& path, const VorlaGUID& guid);
    // The scenes a renderer of this scene is drawn for, matched against a
    // camera's scene mask.
    uint64_t GetSceneCullingMask() const { return m_SceneCullingMask; }
    void SetSceneCullingMask(uint64_t mask) { m_SceneCullingMask = mask; }

    // Level manager of slot index 0..3 (context slots 24..27); null when none.
    Object* GetLevelGameManager(int index) const;
    int32_t GetLevelGameManagerInstanceID(int index) const { return m_LevelGameManagers[index]; }
    // Takes the managers from the queue's manager bucket; a slot without one
    // gets a fresh default manager. A null queue makes every slot fresh.
    void ExtractLevelGameManagers(const AwakeFromLoadQueue* queue);
    void CreateLevelGameManagers() { ExtractLevelGameManagers(nullptr); }
    void RegisterLevelGameManagersWithManagerContext();
    void UnloadLevelGameManagers();

    // Destroys every root game object with its hierarchy.
    void UnloadSceneObjects();
    // Unlinks every root; the game objects stay.
    void ClearRoots();

    bool HasRoots() const { return m_Roots.next != &m_Roots; }
    int GetRootCount() const;
    // The first root, or null.
    Transform* GetFirstRoot() const { return HasRoots() ? m_Roots.next->owner : nullptr; }
    // Roots in list order.
    template<class F> void ForEachRoot(F&& f) const
    {
        for (TransformSceneRootLink* link = m_Roots.next; link != &m_Roots;)
        {
            TransformSceneRootLink* next = link->next;
            f(*link->owner);
            link = next;
        }
    }

    // Appends a transform that is not linked yet.
    static void AddRootToScene(VorlaScene& scene, Transform& root);
    static void RemoveRootFromScene(Transform& root, bool);
    // Moves all roots of `source` behind the roots of `destination`.
    static void MoveRoots(VorlaScene& source, VorlaScene& destination);

private:
    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount;
    int32_t m_Handle;
    core::string m_Path;
    core::string m_Name;
    core::string m_SharedAssetsPath;
    VorlaGUID m_GUID;
    int32_t m_BuildIndex;
    int m_LoadingState;
    uint64_t m_SceneCullingMask;
    int32_t m_LevelGameManagers[kLevelGameManagerCount];
    TransformSceneRootLink m_Roots;
};
