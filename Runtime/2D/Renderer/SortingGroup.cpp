/*
 * Renderers below a sorting group are stamped here with the ID of the outermost group and an order
 * within their own group, so that they can be sorted as one unit. A group's ID is its index in the
 * manager's list; removal fills the gap with the last group, so an ID can change while a group is
 * registered. Changes only queue a group, and the work is done once per frame after late update:
 * queued groups stamp their renderers, then the manager rebuilds the records that CopyTo hands
 * out. The manager exists only between its initialize and cleanup calls, so most code here asks
 * for its pointer and does nothing on null.
 */
#include "Runtime/2D/Renderer/SortingGroup.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

int SortingGroup::kSystemParentHierarchy = -1;
int SortingGroup::kSystemChildHierarchy = -1;

namespace
{
SortingGroupManager* gSortingGroupManager = nullptr;

void SortingGroupsUpdate()
{
    if (gSortingGroupManager != nullptr)
        gSortingGroupManager->Update();
}

RegisterRuntimeInitializeAndCleanup s_SortingGroupManagerRegistration(&InitializeSortingGroupManager,
                                                                       &CleanupSortingGroupManager, 0);

// Every renderer at or below the game object, active ones only.
void RenderersBelow(GameObject& go, dynamic_array<Vorla::Component*>& out)
{
    GetComponentsInChildren(go, false, TypeOf<Renderer>(), out);
}

// Every other sorting group at or below the game object.
void GroupsBelow(SortingGroup& group, dynamic_array<Vorla::Component*>& out)
{
    GetComponentsInChildren(group.GetGameObject(), false, TypeOf<SortingGroup>(), out);
    // The search begins at the group's own object and so finds the group itself, which has to be
    // taken out.
    for (size_t i = 0; i < out.size(); ++i)
        if (out[i] == &group)
        {
            out.erase(out.begin() + i);
            break;
        }
}

} // namespace

void InitializeSortingGroupManager(void*)
{
    // A repeated call keeps the existing manager and its registered groups.
    if (gSortingGroupManager != nullptr)
        return;
    gSortingGroupManager = VORLA_NEW(SortingGroupManager, kMemManager)();
    gPlayerLoopCallbacks.PostLateUpdate.SortingGroupsUpdate = &SortingGroupsUpdate;
}

void CleanupSortingGroupManager(void*)
{
    if (gSortingGroupManager == nullptr)
        return;
    // The player loop lets go of the callback before the manager it would use is deleted.
    gPlayerLoopCallbacks.PostLateUpdate.SortingGroupsUpdate = nullptr;
    VORLA_DELETE(gSortingGroupManager, kMemManager);
    gSortingGroupManager = nullptr;
}

SortingGroupManager& GetSortingGroupManager()
{
    return *gSortingGroupManager;
}

SortingGroupManager* GetSortingGroupManagerPtr()
{
    return gSortingGroupManager;
}

SortingGroupManager::SortingGroupManager() : m_Groups(kMemDynamicArray), m_Records(kMemDynamicArray)
{
}

void SortingGroupManager::Update()
{
    // Nothing is left to rebuild: Remove has already cut the records down to the number of groups.
    if (m_Groups.empty())
        return;
    for (auto it = m_NeedsSorting.begin(); it != m_NeedsSorting.end();)
    {
        SortingGroup* group = it->GetData();
        ++it; // the group may leave the list while it updates
        group->Update();
    }
    // Records share their index with m_Groups. A nested group's slot is not written, since
    // renderers carry the root's ID and never name it.
    m_Records.resize_uninitialized(m_Groups.size());
    for (size_t i = 0; i < m_Groups.size(); ++i)
    {
        SortingGroup& group = *m_Groups[i];
        if (group.GetEnclosingGroupID() != kInvalidSortingGroupID)
            continue;
        const uint32_t word = group.GetSortingWord();
        // The low half of the word is the layer and the high half the order, both signed. Adding
        // 32768 moves them to 0 to 65535 so that they compare correctly unsigned: layer -1 is
        // 65535 in the word and becomes 98303 % 65536 = 32767, just below layer 0 at 32768.
        const uint32_t layer = ((word & 0xFFFFu) + 32768u) % 65536u;
        const int32_t order = int32_t(int16_t(uint16_t(word >> 16))) + 32768;
        SortingGroupData& record = m_Records[i];
        Transform* transform = group.GetGameObject().QueryComponent<Transform>();
        // The record follows the group's position, or the origin without a transform; the sizes of
        // its renderers play no part.
        record.bounds = AABB(transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0), Vector3f(1, 1, 1));
        // The layer outweighs any order: layer -1 with order 32767 gives 2147483647, one less than
        // layer 0 with order -32768.
        record.layering = layer * 65536u + uint32_t(order);
    }
}

// An unregistered group passes the invalid ID and is ignored. Its new layer or order is not lost,
// because joining the manager queues it anyway.
void SortingGroupManager::SetSortingGroupNeedsSorting(uint32_t id)
{
    if (id == kInvalidSortingGroupID || id >= m_Groups.size())
        return;
    SortingGroup& group = *m_Groups[id];
    group.SetNeedsSorting(true);
    QueueForSorting(group);
}

// The group itself is queued, not its root; the root only has to be registered. New entries go to
// the front, so the group queued last is updated first.
void SortingGroupManager::QueueForSorting(SortingGroup& group)
{
    SortingGroup* root = group.GetRootGroup();
    if (root == nullptr || root->GetIndex() == kInvalidSortingGroupID)
        return;
    if (m_NeedsSorting.front() == &group.m_SortNode)
        return;
    m_NeedsSorting.push_front(group.m_SortNode);
}

SortingGroup* SortingGroupManager::GetFirstQueued() const
{
    ListNode<SortingGroup>* first = m_NeedsSorting.front();
    return first != nullptr ? first->GetData() : nullptr;
}

void SortingGroupManager::CopyTo(dynamic_array<SortingGroupData>& out) const
{
    // The caller gets its own copy, which later changes to the groups do not touch.
    out.resize_uninitialized(m_Records.size());
    for (size_t i = 0; i < m_Records.size(); ++i)
        out[i] = m_Records[i];
}

// The returned index is the group's ID and stays valid until Remove moves the group to another
// slot.
uint32_t SortingGroupManager::Add(SortingGroup& group)
{
    m_Groups.push_back(&group);
    return uint32_t(m_Groups.size() - 1);
}

void SortingGroupManager::Remove(SortingGroup& group)
{
    const uint32_t index = group.GetIndex();
    // The group leaves the queue even if the check below finds it is not in the list, so Update
    // cannot reach it afterwards.
    group.m_SortNode.RemoveFromList();
    if (index >= m_Groups.size() || m_Groups[index] != &group)
        return;
    const uint32_t last = uint32_t(m_Groups.size() - 1);
    if (index != last)
    {
        // Of groups A, B, C, D, removing B puts D into slot 1 and changes D's ID from 3 to 1.
        SortingGroup& moved = *m_Groups[last];
        m_Groups[index] = &moved;
        moved.m_Index = index;
        for (SortingGroup* other : m_Groups)
            if (other->m_EnclosingGroupID == last)
                other->m_EnclosingGroupID = index;
        // The moved group's renderers still carry its old ID until its next Update stamps them
        // again.
        moved.SetNeedsSorting(true);
        m_Groups.pop_back();
        QueueForSorting(moved);
    }
    else
        m_Groups.pop_back();
    for (SortingGroup* other : m_Groups)
        if (other->m_EnclosingGroupID == index && other != m_Groups[index])
            other->m_EnclosingGroupID = kInvalidSortingGroupID;
    // Until the next Update, CopyTo must not hand out more records than there are groups.
    if (m_Records.size() > m_Groups.size())
        m_Records.resize_uninitialized(m_Groups.size());
}

SortingGroup::SortingGroup(MemLabelId label, ObjectCreationMode mode) : Super(label, mode)
{
}

SortingGroup::~SortingGroup()
{
}

// Follows the enclosing IDs outwards until a group has none, and returns the group itself if it is
// outermost or there is no manager. The step limit ends the walk even if the IDs should form a
// loop.
SortingGroup* SortingGroup::GetRootGroup()
{
    SortingGroupManager* manager = GetSortingGroupManagerPtr();
    SortingGroup* group = this;
    for (size_t steps = 0; manager != nullptr && steps <= manager->GetGroupCount(); ++steps)
    {
        if (group->m_EnclosingGroupID == kInvalidSortingGroupID)
            return group;
        SortingGroup* outer = manager->GetGroup(group->m_EnclosingGroupID);
        if (outer == nullptr)
            return group;
        group = outer;
    }
    return group;
}

void SortingGroup::RefreshEnclosingGroup()
{
    m_EnclosingGroupID = kInvalidSortingGroupID;
    Transform* transform = GetGameObject().QueryComponent<Transform>();
    // The search starts at the parent; from the group's own object it could find this group and
    // make it enclose itself.
    Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
    if (parent == nullptr)
        return;
    if (SortingGroup* outer = FindEnabledAncestorSortingGroup(*parent))
        m_EnclosingGroupID = outer->GetIndex();
}

void SortingGroup::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    // The stored layer value may be out of date if the project's layers were reordered, so it is
    // looked up again from the unique ID. An unknown ID keeps the stored value.
    if (TagManager* tags = GetTagManagerPtr())
        if (tags->IsSortingLayerUniqueIDValid(uint32_t(m_SortingLayerID)))
            m_SortingLayer = int16_t(tags->GetSortingLayerValueFromUniqueID(uint32_t(m_SortingLayerID)));
    if (IsAddedToManager())
        if (SortingGroupManager* manager = GetSortingGroupManagerPtr())
            manager->SetSortingGroupNeedsSorting(m_Index);
}

// Stamps the renderers whose nearest enabled group is this one, then takes the group off the
// queue. The ID written is the root's, so a nested group's renderers sort with the outermost
// group.
void SortingGroup::Update()
{
    SortingGroup* root = GetRootGroup();
    const uint32_t rootID = root != nullptr ? root->GetIndex() : kInvalidSortingGroupID;
    dynamic_array<Vorla::Component*> renderers(kMemTempAlloc);
    RenderersBelow(GetGameObject(), renderers);
    uint32_t order = 0;
    for (Vorla::Component* component : renderers)
    {
        Renderer& renderer = *static_cast<Renderer*>(component);
        // Renderers of a nested group are left to that group's own Update and use up no number:
        // with A, B in a nested group, and C, A gets 0 and C gets 1.
        if (FindEnabledAncestorSortingGroup(renderer) != this)
            continue;
        for (int node = 0; node < renderer.GetRenderNodeCount(); ++node)
        {
            renderer.SetSortingGroupID(unsigned(node), rootID);
            // All nodes of a renderer share one order. Only the low 12 bits are kept, so the count
            // runs to 4095 and then starts at 0 again.
            renderer.SetSortingGroupOrder(unsigned(node), order & 0xFFFu);
        }
        ++order;
    }
    m_NeedsSorting = 0;
    m_SortNode.RemoveFromList();
}

// The registered groups below this one, which came or went, find their
// enclosing group again and are sorted anew.
void SortingGroup::RefreshGroupsBelow(SortingGroupManager& manager)
{
    dynamic_array<Vorla::Component*> inner(kMemTempAlloc);
    GroupsBelow(*this, inner);
    for (Vorla::Component* component : inner)
    {
        SortingGroup& below = *static_cast<SortingGroup*>(component);
        // A group not yet registered finds its enclosing group when it is added.
        if (below.GetIndex() == kInvalidSortingGroupID)
            continue;
        // The enclosing ID must be right before queueing, which walks it to find the root.
        below.RefreshEnclosingGroup();
        manager.SetSortingGroupNeedsSorting(below.GetIndex());
    }
}

void SortingGroup::AddToManager()
{
    SortingGroupManager* manager = GetSortingGroupManagerPtr();
    if (manager == nullptr)
        return;
    // The index comes first, because the ancestor search accepts only groups with a valid one. The
    // groups below come last, when they can find this group.
    m_Index = manager->Add(*this);
    RefreshEnclosingGroup();
    m_NeedsSorting = 1;
    manager->QueueForSorting(*this);
    RefreshGroupsBelow(*manager);
}

void SortingGroup::RemoveFromManager()
{
    SortingGroupManager* manager = GetSortingGroupManagerPtr();
    if (manager == nullptr || m_Index == kInvalidSortingGroupID)
        return;
    dynamic_array<Vorla::Component*> renderers(kMemTempAlloc);
    RenderersBelow(GetGameObject(), renderers);
    // The IDs are cleared before the group leaves the list. Otherwise the last loop would find an
    // old ID, which may by then belong to another group, and queue that one instead of searching
    // again.
    for (Vorla::Component* component : renderers)
        ClearSortingGroupStatusForRenderer(*static_cast<Renderer*>(component));
    manager->Remove(*this);
    // With its index gone this group is passed over by the ancestor search, so the groups and
    // renderers below attach to the next one outwards.
    m_Index = kInvalidSortingGroupID;
    m_EnclosingGroupID = kInvalidSortingGroupID;
    m_NeedsSorting = 0;
    RefreshGroupsBelow(*manager);
    for (Vorla::Component* component : renderers)
        UpdateSortingGroupStatusForRenderer(*static_cast<Renderer*>(component));
}

void SortingGroup::SetSortingLayerID(int uniqueID)
{
    TagManager& tags = GetTagManager();
    // An unknown ID is reported and changes nothing.
    if (!tags.IsSortingLayerUniqueIDValid(uint32_t(uniqueID)))
    {
        ErrorString("Invalid layer id. Please use the unique id of the layer (which is not the same as its index in "
                    "the list).");
        return;
    }
    m_SortingLayerID = uniqueID;
    m_SortingLayer = int16_t(tags.GetSortingLayerValueFromUniqueID(uint32_t(uniqueID)));
    if (SortingGroupManager* manager = GetSortingGroupManagerPtr())
        manager->SetSortingGroupNeedsSorting(m_Index);
}

void SortingGroup::SetSortingOrder(int16_t order)
{
    // Setting the same order again queues no work.
    if (order == m_SortingOrder)
        return;
    m_SortingOrder = order;
    if (SortingGroupManager* manager = GetSortingGroupManagerPtr())
        manager->SetSortingGroupNeedsSorting(m_Index);
}

template<class TransferFunction>
void SortingGroup::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The two 16-bit fields together fill 4 bytes between the aligned ends. The layer value is
    // stored beside its ID as the fallback AwakeFromLoad keeps when the ID is unknown.
    transfer.Align();
    transfer.Transfer(m_SortingLayerID, "m_SortingLayerID");
    transfer.Transfer(m_SortingLayer, "m_SortingLayer");
    transfer.Transfer(m_SortingOrder, "m_SortingOrder");
    transfer.Align();
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(SortingGroup)
VORLA_IMPLEMENT_REGISTER_CLASS(SortingGroup, 210, "", kNoClassCallbacks)

SortingGroup* FindEnabledAncestorSortingGroup(Vorla::Component& component)
{
    GameObject* go = component.GetGameObjectPtr();
    while (go != nullptr)
    {
        Vorla::Component* found = FindAncestorComponentImpl(*go, TypeOf<SortingGroup>());
        if (found == nullptr)
            return nullptr;
        SortingGroup& group = *static_cast<SortingGroup*>(found);
        if (group.GetEnabled() && group.IsAddedToManager() && group.GetIndex() != kInvalidSortingGroupID)
            return &group;
        // A group that is disabled or not registered does not count. The search goes on from the
        // parent of its object, as starting there again would find the same group.
        Transform* transform = group.GetGameObject().QueryComponent<Transform>();
        Transform* parent = transform != nullptr ? transform->GetParent() : nullptr;
        go = parent != nullptr ? parent->GetGameObjectPtr() : nullptr;
    }
    return nullptr;
}

void UpdateSortingGroupStatusForRenderer(Renderer& renderer)
{
    SortingGroupManager* manager = GetSortingGroupManagerPtr();
    if (manager == nullptr)
        return;
    // Node 0 speaks for the whole renderer, since stamping and clearing treat all its nodes alike.
    // A renderer with an ID only has that group queued; one without searches its ancestors.
    const uint32_t id = renderer.GetSortingGroupID(0);
    if (id != kInvalidSortingGroupID)
    {
        manager->SetSortingGroupNeedsSorting(id);
        return;
    }
    SortingGroup* group = FindEnabledAncestorSortingGroup(renderer);
    if (group == nullptr)
    {
        ClearSortingGroupStatusForRenderer(renderer);
        return;
    }
    group->SetNeedsSorting(true);
    manager->QueueForSorting(*group);
}

// Only the IDs are reset; the order numbers stay until a group stamps the renderer again.
void ClearSortingGroupStatusForRenderer(Renderer& renderer)
{
    for (int node = 0; node < renderer.GetRenderNodeCount(); ++node)
        renderer.SetSortingGroupID(unsigned(node), kInvalidSortingGroupID);
}
