#pragma once
// A lock-free pool of pre-allocated nodes, each an AtomicNode followed by one
// word of T. Any thread may take and return nodes; construction and CleanUp
// belong to one thread while no other uses the list.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicStack.h"

#include <cstddef>
#include <type_traits>

template<class T>
class ConcurrentFreeList
{
    static_assert(sizeof(T) <= sizeof(void*) && std::is_trivially_copyable_v<T>, "one word of the node's own");

public:
    struct Node
    {
        AtomicNode node;
        T value;
    };
    static_assert(sizeof(Node) == 40, "an AtomicNode and one word");

    ConcurrentFreeList(size_t count, MemLabelId label) : m_Stack(CreateAtomicStack()), m_Label(label)
    {
        for (size_t i = 0; i < count; ++i)
        {
            Node* n = static_cast<Node*>(VORLA_MALLOC_ALIGNED(label, sizeof(Node), 16));
            n->node = AtomicNode{};
            n->value = T{};
            m_Stack->Push(&n->node);
        }
    }
    ~ConcurrentFreeList() { CleanUp(); }

    ConcurrentFreeList(const ConcurrentFreeList&) = delete;
    ConcurrentFreeList& operator=(const ConcurrentFreeList&) = delete;

    // Null when every node is taken.
    Node* Pop() { return reinterpret_cast<Node*>(m_Stack != nullptr ? m_Stack->Pop() : nullptr); }
    void Push(Node* n) { m_Stack->Push(&n->node); }

    // Frees every node in the list and the stack; nodes still taken stay the caller's.
    void CleanUp()
    {
        if (m_Stack == nullptr)
            return;
        while (AtomicNode* n = m_Stack->Pop())
            VORLA_FREE(m_Label, n);
        DestroyAtomicStack(m_Stack);
        m_Stack = nullptr;
    }

    MemLabelId GetLabel() const { return m_Label; }

private:
    AtomicStack* m_Stack;
    MemLabelId m_Label;
};
