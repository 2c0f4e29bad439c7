#include "Runtime/Threads/AtomicStack.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <new>

static_assert(sizeof(AtomicStack) == 16, "the stack head is one pair");

AtomicStack::AtomicStack()
{
    m_Top.lo = 0;
    m_Top.hi = 0;
}

bool AtomicStack::IsEmpty() const
{
    return AtomicLoadLo(&m_Top) == 0;
}

uint64_t AtomicStack::Counter() const
{
    return AtomicLoad2(&m_Top, kAtomicAcquire).hi;
}

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    atomic_word2 cur = AtomicLoad2Guess(&m_Top);
    atomic_word2 next;
    do
    {
        // Atomic because a stale Pop may still read this node's link; its
        // compare-and-swap then fails on the counter.
        AtomicStore(&last->_next, reinterpret_cast<AtomicNode*>(cur.lo), kAtomicRelaxed);
        next.lo = reinterpret_cast<uint64_t>(first);
        next.hi = cur.hi + 1;
    }
    while (!AtomicCompareExchange2(&m_Top, &cur, next, kAtomicRelease));
}

AtomicNode* AtomicStack::Pop()
{
    // A torn guess only fails the first compare-and-swap; its top is still a
    // node that was on the stack, as a stale read would be.
    atomic_word2 cur = AtomicLoad2Guess(&m_Top);
    atomic_word2 next;
    do
    {
        AtomicNode* top = reinterpret_cast<AtomicNode*>(cur.lo);
        if (top == nullptr)
            return nullptr;
        // The node may already be reused by another thread; the counter makes
        // the compare-and-swap fail in that case, so the stale link is never used.
        next.lo = reinterpret_cast<uint64_t>(AtomicLoad(&top->_next, kAtomicRelaxed));
        next.hi = cur.hi + 1;
    }
    while (!AtomicCompareExchange2(&m_Top, &cur, next, kAtomicAcquire));
    return reinterpret_cast<AtomicNode*>(cur.lo);
}

AtomicNode* AtomicStack::PopAll()
{
    atomic_word2 cur = AtomicLoad2(&m_Top, kAtomicAcquire);
    atomic_word2 next;
    do
    {
        if (cur.lo == 0)
            return nullptr;
        next.lo = 0;
        next.hi = cur.hi + 1;
    }
    while (!AtomicCompareExchange2(&m_Top, &cur, next, kAtomicAcquire));
    return reinterpret_cast<AtomicNode*>(cur.lo);
}

AtomicStack* CreateAtomicStack()
{
    void* mem = VORLA_MALLOC_ALIGNED(kMemThread, sizeof(AtomicStack), 16);
    return new (mem) AtomicStack();
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    VORLA_FREE(kMemThread, stack);
}
