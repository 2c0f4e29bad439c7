/*
 * Runs one Behaviour method over linked lists grouped by execution order. AddBehaviour parks a
 * node in the pending list of its order; CommonUpdate merges pending into active and then calls
 * through the active lists. The three concrete managers differ only in the method they pass.
 * CreateBehaviourManagers must have filled the file-level pointers before an accessor is used.
 */
#include "Runtime/GameCode/BehaviourManager.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GameCode/Behaviour.h"

namespace
{
BehaviourManager* s_BehaviourManager = nullptr;
FixedBehaviourManager* s_FixedBehaviourManager = nullptr;
LateBehaviourManager* s_LateBehaviourManager = nullptr;
} // namespace

BaseBehaviourManager::~BaseBehaviourManager()
{
    for (auto& entry : m_Lists)
        VORLA_DELETE(entry.second, kMemManager);
}

void BaseBehaviourManager::AddBehaviour(BehaviourListNode& node, int executionOrder)
{
    node.RemoveFromList();
    // The map inserts a null pointer for an order seen for the first time; the lists are then
    // created on that first use.
    Lists*& lists = m_Lists[executionOrder];
    if (lists == nullptr)
        lists = VORLA_NEW(Lists, kMemManager)();
    lists->pending.push_back(node);
}

void BaseBehaviourManager::IntegrateLists()
{
    for (auto& entry : m_Lists)
        entry.second->active.append(entry.second->pending);
}

void BaseBehaviourManager::CommonUpdate(Method method)
{
    // Merged once, ahead of the loop: a behaviour added during the pass stays pending, even when
    // its order puts a new entry further along the map.
    IntegrateLists();
    for (auto& entry : m_Lists)
    {
        // Safe walk: the nodes wait in a private list and go back to the
        // active list one at a time, just before their call, so a node
        // unlinked during the pass is simply never reached.
        BehaviourList walk;
        BehaviourList& active = entry.second->active;
        walk.append(active);
        while (!walk.empty())
        {
            BehaviourListNode& node = *walk.front();
            // Relinking precedes the call because the behaviour may unlink or destroy its own node
            // inside it; the node is not touched afterwards.
            active.push_back(node);
            (node.GetData()->*method)();
        }
    }
}

void BehaviourManager::Update()
{
    CommonUpdate(&Behaviour::Update);
}

void FixedBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::FixedUpdate);
}

void LateBehaviourManager::Update()
{
    CommonUpdate(&Behaviour::LateUpdate);
}

BehaviourManager& GetBehaviourManager()
{
    return *s_BehaviourManager;
}

FixedBehaviourManager& GetFixedBehaviourManager()
{
    return *s_FixedBehaviourManager;
}

LateBehaviourManager& GetLateBehaviourManager()
{
    return *s_LateBehaviourManager;
}

void CreateBehaviourManagers()
{
    s_BehaviourManager = VORLA_NEW(BehaviourManager, kMemManager)();
    s_FixedBehaviourManager = VORLA_NEW(FixedBehaviourManager, kMemManager)();
    s_LateBehaviourManager = VORLA_NEW(LateBehaviourManager, kMemManager)();
}

void DestroyBehaviourManagers()
{
    VORLA_DELETE(s_BehaviourManager, kMemManager);
    VORLA_DELETE(s_FixedBehaviourManager, kMemManager);
    VORLA_DELETE(s_LateBehaviourManager, kMemManager);
}
