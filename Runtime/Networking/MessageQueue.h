#pragma once
// A single-producer, single-consumer linked queue between two threads of the
// transport. Consumed nodes go back to the producer for reuse, so a push
// allocates only when no node is free; a failed allocation fails the push.
// Every push and pop moves a count shared by all queues of one owner.

#include "Runtime/Allocator/MemoryMacros.h"

#include <atomic>
#include <new>

template<class T>
class MessageQueue
{
public:
    explicit MessageQueue(std::atomic<int>* sharedCount, MemLabelId label = kMemWexa)
        : m_Label(label), m_SharedCount(sharedCount)
    {
        Node* dummy = NewNode(kAllocateOptionNone);
        m_Head = dummy;
        m_Tail.store(dummy, std::memory_order_relaxed);
        m_FirstFree = dummy;
        m_FreeBoundary.store(dummy, std::memory_order_relaxed);
    }

    ~MessageQueue()
    {
        for (Node* node = m_FirstFree; node != nullptr;)
        {
            Node* next = node->next.load(std::memory_order_relaxed);
            FreeNode(node);
            node = next;
        }
    }

    MessageQueue(const MessageQueue&) = delete;
    MessageQueue& operator=(const MessageQueue&) = delete;

    // Producer thread only. False when no node could be allocated.
    bool Push(const T& value)
    {
        Node* node = TakeFreeNode();
        if (node == nullptr)
            return false;
        node->value = value;
        node->next.store(nullptr, std::memory_order_relaxed);
        // The value is in place before the consumer can see the node.
        m_Head->next.store(node, std::memory_order_release);
        m_Head = node;
        if (m_SharedCount != nullptr)
            m_SharedCount->fetch_add(1, std::memory_order_relaxed);
        return true;
    }

    // Consumer thread only. False when the queue is empty.
    bool Pop(T& out)
    {
        Node* tail = m_Tail.load(std::memory_order_relaxed);
        Node* next = tail->next.load(std::memory_order_acquire);
        if (next == nullptr)
            return false;
        out = next->value;
        // The old tail is handed back to the producer for reuse.
        m_Tail.store(next, std::memory_order_release);
        if (m_SharedCount != nullptr)
            m_SharedCount->fetch_sub(1, std::memory_order_relaxed);
        return true;
    }

    bool IsEmpty() const { return m_Tail.load(std::memory_order_acquire)->next.load(std::memory_order_acquire) == nullptr; }

private:
    struct Node
    {
        std::atomic<Node*> next;
        T value;
    };

    // The queue's first node must exist; later ones may fail to allocate.
    Node* NewNode(AllocateOptions options = kAllocateOptionReturnNullIfOutOfMemory)
    {
        void* memory = malloc_internal(sizeof(Node), alignof(Node), m_Label, options, __FILE__, __LINE__);
        if (memory == nullptr)
            return nullptr;
        Node* node = new (memory) Node();
        node->next.store(nullptr, std::memory_order_relaxed);
        return node;
    }

    void FreeNode(Node* node)
    {
        node->~Node();
        VORLA_FREE(m_Label, node);
    }

    // Nodes from m_FirstFree up to (not including) the consumer's tail are
    // consumed and free; the boundary is re-read only when the cached one is reached.
    Node* TakeFreeNode()
    {
        if (m_FirstFree == m_FreeBoundary.load(std::memory_order_relaxed))
            m_FreeBoundary.store(m_Tail.load(std::memory_order_acquire), std::memory_order_relaxed);
        if (m_FirstFree != m_FreeBoundary.load(std::memory_order_relaxed))
        {
            Node* node = m_FirstFree;
            m_FirstFree = node->next.load(std::memory_order_relaxed);
            return node;
        }
        return NewNode();
    }

    MemLabelId m_Label;
    std::atomic<int>* m_SharedCount;
    Node* m_Head;                       // producer: the last node pushed
    std::atomic<Node*> m_Tail;          // consumer: the last node consumed
    Node* m_FirstFree;                  // producer: oldest node, consumed or not
    std::atomic<Node*> m_FreeBoundary;  // producer's cached copy of the tail
};
