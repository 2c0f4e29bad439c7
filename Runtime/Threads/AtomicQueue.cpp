#include "Runtime/Threads/AtomicQueue.h"

#include <new>

static_assert(sizeof(AtomicQueue) == 32, "pair, tail and label");

AtomicQueue::AtomicQueue(AtomicNode* dummy, MemLabelId label)
    : m_Tail(dummy), m_Label(label)
{
    dummy->_next = nullptr;
    m_Head.lo = reinterpret_cast<uint64_t>(dummy);
    m_Head.hi = 0;
}

AtomicNode* AtomicQueue::Head() const
{
    return reinterpret_cast<AtomicNode*>(AtomicLoad2(&m_Head, kAtomicAcquire).lo);
}

bool AtomicQueue::IsEmpty() const
{
    // Word reads only, so that polling does not take the line from its owner.
    // An empty link counts only while the head (and its counter) stood still
    // around the read; otherwise that node may have been recycled meanwhile.
    atomic_word2 cur = AtomicLoad2Guess(&m_Head);
    for (;;)
    {
        AtomicNode* head = reinterpret_cast<AtomicNode*>(cur.lo);
        if (AtomicLoad(&head->_next, kAtomicAcquire) != nullptr)
            return false;
        atomic_word2 now = AtomicLoad2Guess(&m_Head);
        if (now == cur)
            return true;
        cur = now;
    }
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    AtomicStore(&last->_next, (AtomicNode*)nullptr, kAtomicRelaxed);
    AtomicNode* prev = AtomicExchange(&m_Tail, last, kAtomicAcqRel);
    // Until this store the new elements are invisible to Dequeue.
    AtomicStore(&prev->_next, first, kAtomicRelease);
}

AtomicNode* AtomicQueue::Dequeue()
{
    return DequeueMatching(nullptr, false, nullptr);
}

AtomicNode* AtomicQueue::DequeueIfFirst(const void* data0)
{
    return DequeueMatching(data0, true, nullptr);
}

AtomicNode* AtomicQueue::DequeueIf(bool (*accept)(const void* data0))
{
    return DequeueMatching(nullptr, false, accept);
}

AtomicNode* AtomicQueue::DequeueMatching(const void* data0, bool match, bool (*accept)(const void*))
{
    atomic_word2 cur = AtomicLoad2Guess(&m_Head);
    void* payload[3];
    for (;;)
    {
        AtomicNode* head = reinterpret_cast<AtomicNode*>(cur.lo);
        AtomicNode* next = AtomicLoad(&head->_next, kAtomicAcquire);
        if (next != nullptr)
        {
            // Read before the swap: once the successor is the head another consumer
            // may take it on and recycle it. A stale read fails the swap below.
            payload[0] = AtomicLoad(&next->data[0], kAtomicRelaxed);
            payload[1] = AtomicLoad(&next->data[1], kAtomicRelaxed);
            payload[2] = AtomicLoad(&next->data[2], kAtomicRelaxed);
        }
        if (next == nullptr || (match && payload[0] != data0) || (accept != nullptr && !accept(payload[0])))
        {
            // The head read may be stale (that node already recycled and
            // re-enqueued with a null link, or another element now first):
            // only a head that still stands answers.
            atomic_word2 now = AtomicLoad2Guess(&m_Head);
            if (now == cur)
                return nullptr;
            cur = now;
            continue;
        }
        atomic_word2 desired{reinterpret_cast<uint64_t>(next), cur.hi + 1};
        if (AtomicCompareExchange2(&m_Head, &cur, desired, kAtomicAcquire))
        {
            // A stale consumer may still read these words (and then fail its swap).
            AtomicStore(&head->data[0], payload[0], kAtomicRelaxed);
            AtomicStore(&head->data[1], payload[1], kAtomicRelaxed);
            AtomicStore(&head->data[2], payload[2], kAtomicRelaxed);
            return head;
        }
    }
}

AtomicQueue* CreateAtomicQueue(MemLabelId label)
{
    void* nodeMem = VORLA_MALLOC_ALIGNED(label, sizeof(AtomicNode), 16);
    AtomicNode* dummy = new (nodeMem) AtomicNode();
    dummy->_next = nullptr;
    void* mem = VORLA_MALLOC_ALIGNED(label, sizeof(AtomicQueue), 16);
    return new (mem) AtomicQueue(dummy, label);
}

void DestroyAtomicQueue(AtomicQueue* queue, MemLabelId label)
{
    if (queue == nullptr)
        return;
    MemLabelId nodeLabel = queue->GetLabel();
    AtomicNode* dummy = queue->Head();
    queue->~AtomicQueue();
    VORLA_FREE(nodeLabel, dummy);
    VORLA_FREE(label, queue);
}
