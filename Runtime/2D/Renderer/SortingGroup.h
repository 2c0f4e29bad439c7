#pragma once
// A sorting group makes every renderer below it in the transform hierarchy
// sort as one unit: they take the group's position and its sorting layer and
// order. The manager keeps the registered groups by ID (their index), queues
// groups whose members changed and writes one record per top-level group each
// frame. Main thread only.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/GameCode/Behaviour.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Utilities/LinkedList.h"

#include <cstdint>

class Renderer;
class SortingGroupManager;

constexpr uint32_t kInvalidSortingGroupID = 0xFFFFF;

struct SortingGroupData
{
    AABB bounds;       // centre: the group's world position; extent (1, 1, 1)
    uint32_t layering; // as a renderer's: (layer value + 32768) << 16 | (order + 32768)
};

class SortingGroup : public Behaviour
{
    VORLA_DECLARE_OBJECT(SortingGroup, Behaviour)
    VORLA_DECLARE_SERIALIZE_OBJECT(SortingGroup)
public:
    static int kSystemParentHierarchy;
    static int kSystemChildHierarchy;

    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    // Gives every member renderer the root group's ID and its order in the
    // group, then leaves the needs-sorting list.
    void Update() override;
    void AddToManager() override;
    void RemoveFromManager() override;

    void SetSortingLayerID(int uniqueID);
    int GetSortingLayerID() const { return m_SortingLayerID; }
    void SetSortingOrder(int16_t order);
    int16_t GetSortingOrder() const { return m_SortingOrder; }
    // Sorting layer value in the low 16 bits, order in the high 16 bits.
    uint32_t GetSortingWord() const { return uint32_t(uint16_t(m_SortingLayer)) | uint32_t(uint16_t(m_SortingOrder)) << 16; }

    uint32_t GetIndex() const { return m_Index; }
    uint32_t GetEnclosingGroupID() const { return m_EnclosingGroupID; }
    SortingGroup* GetRootGroup();
    bool GetNeedsSorting() const { return m_NeedsSorting != 0; }
    void SetNeedsSorting(bool needs) { m_NeedsSorting = needs ? 1 : 0; }

private:
    friend class SortingGroupManager;
    void RefreshEnclosingGroup();
    void RefreshGroupsBelow(SortingGroupManager& manager);

    int m_SortingLayerID = 0;
    int16_t m_SortingLayer = 0;
    int16_t m_SortingOrder = 0;
    uint8_t m_NeedsSorting = 0;
    uint32_t m_EnclosingGroupID = kInvalidSortingGroupID;
    uint32_t m_Index = kInvalidSortingGroupID;
    ListNode<SortingGroup> m_SortNode{this};
};
void RegisterClass_SortingGroup();

class SortingGroupManager
{
public:
    SortingGroupManager();

    // The per-frame step: queued groups update, then the top-level records.
    void Update();
    // Ignores the invalid ID and IDs past the last group.
    void SetSortingGroupNeedsSorting(uint32_t id);
    void CopyTo(dynamic_array<SortingGroupData>& out) const;

    // The group's ID; the last group takes a removed group's index.
    uint32_t Add(SortingGroup& group);
    void Remove(SortingGroup& group);
    size_t GetGroupCount() const { return m_Groups.size(); }
    SortingGroup* GetGroup(uint32_t id) const { return id < m_Groups.size() ? m_Groups[id] : nullptr; }
    // Puts the group first in the needs-sorting list when its root is registered.
    void QueueForSorting(SortingGroup& group);
    bool IsQueued(const SortingGroup& group) const { return group.m_SortNode.IsInList(); }
    SortingGroup* GetFirstQueued() const;

private:
    dynamic_array<SortingGroup*> m_Groups;
    dynamic_array<SortingGroupData> m_Records;
    List<ListNode<SortingGroup>> m_NeedsSorting;
};

SortingGroupManager& GetSortingGroupManager();
SortingGroupManager* GetSortingGroupManagerPtr();
void InitializeSortingGroupManager(void*);
void CleanupSortingGroupManager(void*);

// The enabled, registered sorting group nearest above the component; null when none.
SortingGroup* FindEnabledAncestorSortingGroup(Vorla::Component& component);
void UpdateSortingGroupStatusForRenderer(Renderer& renderer);
void ClearSortingGroupStatusForRenderer(Renderer& renderer);
