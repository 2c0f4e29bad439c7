#pragma once
// The lists of active game objects: one for objects with a tag, one for
// untagged objects. A game object is in at most one of them, and only while it
// is active in the hierarchy. Main thread only.

class GameObject;

// A link in a circular list with a sentinel; constant-time insert and remove.
struct GameObjectListNode
{
    GameObjectListNode* prev = nullptr;
    GameObjectListNode* next = nullptr;
    GameObject* owner = nullptr;

    bool IsInList() const { return next != nullptr; }
    void RemoveFromList()
    {
        if (next == nullptr)
            return;
        prev->next = next;
        next->prev = prev;
        prev = next = nullptr;
    }
};

class GameObjectList
{
public:
    GameObjectList() { m_Root.prev = m_Root.next = &m_Root; }
    ~GameObjectList()
    {
        while (m_Root.next != &m_Root)
            m_Root.next->RemoveFromList();
    }
    GameObjectList(const GameObjectList&) = delete;
    GameObjectList& operator=(const GameObjectList&) = delete;

    void PushFront(GameObjectListNode& node)
    {
        node.RemoveFromList();
        node.prev = &m_Root;
        node.next = m_Root.next;
        m_Root.next->prev = &node;
        m_Root.next = &node;
    }
    bool empty() const { return m_Root.next == &m_Root; }

    // Iteration from the front: for (auto* n = list.First(); n != list.End(); n = n->next).
    const GameObjectListNode* First() const { return m_Root.next; }
    const GameObjectListNode* End() const { return &m_Root; }

private:
    GameObjectListNode m_Root;
};

struct GameObjectManager
{
    GameObjectList taggedNodes;
    GameObjectList activeNodes;
};

// Null outside the game object class's initialisation and clean-up.
GameObjectManager* GetGameObjectManagerPtr();
GameObjectManager& GetGameObjectManager();
