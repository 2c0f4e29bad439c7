#pragma once
// Lock-free multi-producer multi-consumer first-in-first-out queue of
// caller-owned nodes. The queue always holds one dummy node at its head.
//
// Dequeue hands back the node that entered one step earlier, carrying the
// dequeued element's three payload words: keep data in the payload and never
// rely on node identity. Any thread may call any operation.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicOps.h"

class alignas(16) AtomicQueue
{
public:
    // `dummy` becomes the first head node.
    AtomicQueue(AtomicNode* dummy, MemLabelId label);

    bool IsEmpty() const;
    void Enqueue(AtomicNode* node);
    // Enqueues the chain first..last, already linked.
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Dequeue();
    // Dequeue, but only when the first element's payload word 0 is `data0`;
    // null otherwise.
    AtomicNode* DequeueIfFirst(const void* data0);
    // Dequeue, but only when `accept` says yes to the first element's payload
    // word 0; null otherwise. It may also be asked about a word the first
    // element held a moment ago, so it must be safe on any value that word
    // ever holds.
    AtomicNode* DequeueIf(bool (*accept)(const void* data0));

    MemLabelId GetLabel() const { return m_Label; }
    // The current dummy node.
    AtomicNode* Head() const;

private:
    AtomicNode* DequeueMatching(const void* data0, bool match, bool (*accept)(const void*));

    mutable volatile atomic_word2 m_Head; // lo = head (dummy) node, hi = counter
    AtomicNode* volatile m_Tail;
    MemLabelId m_Label;
};

// Allocates the queue and its dummy node under `label`.
AtomicQueue* CreateAtomicQueue(MemLabelId label);
// Frees the current dummy under the queue's label and the queue under `label`;
// nodes still queued stay the caller's.
void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label);
