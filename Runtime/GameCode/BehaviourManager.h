#pragma once
// The Update, FixedUpdate and LateUpdate passes over the added behaviours,
// grouped by script execution order (ascending) and in order of addition
// within one order. Behaviours may be added, removed or destroyed during a
// pass: one added joins from the next pass, one removed before its turn is
// not called. Main thread only.

#include "Runtime/Utilities/LinkedList.h"

#include <map>

class Behaviour;

typedef ListNode<Behaviour> BehaviourListNode;

class BaseBehaviourManager
{
public:
    BaseBehaviourManager() = default;
    virtual ~BaseBehaviourManager();
    BaseBehaviourManager(const BaseBehaviourManager&) = delete;
    BaseBehaviourManager& operator=(const BaseBehaviourManager&) = delete;

    virtual void Update() = 0;

    // Unlinks the node from any list and appends it to the pending list of
    // that order. A behaviour leaves by unlinking its node.
    void AddBehaviour(BehaviourListNode& node, int executionOrder);
    // Moves every pending list to the end of its active list.
    void IntegrateLists();

protected:
    typedef void (Behaviour::*Method)();
    void CommonUpdate(Method method);

private:
    typedef List<BehaviourListNode> BehaviourList;
    struct Lists
    {
        BehaviourList active;
        BehaviourList pending;
    };
    // Node addresses must stay put, so the map holds the lists by pointer.
    std::map<int, Lists*> m_Lists;
};

class BehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class FixedBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

class LateBehaviourManager : public BaseBehaviourManager
{
public:
    void Update() override;
};

// Valid between the class initialisation and clean-up of Behaviour.
BehaviourManager& GetBehaviourManager();
FixedBehaviourManager& GetFixedBehaviourManager();
LateBehaviourManager& GetLateBehaviourManager();

void CreateBehaviourManagers();
void DestroyBehaviourManagers();
