#pragma once
// Lock-free last-in-first-out stack of caller-owned nodes. The counter beside
// the top changes on every update, so a node popped and pushed again between
// another thread's read and its compare-and-swap is not mistaken for the old top.
// Any thread may call any operation.

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicOps.h"

class alignas(16) AtomicStack
{
public:
    AtomicStack();

    bool IsEmpty() const;
    void Push(AtomicNode* node);
    // Pushes the chain first..last, already linked.
    void PushAll(AtomicNode* first, AtomicNode* last);
    // Null when empty.
    AtomicNode* Pop();
    // Takes the whole chain; null when empty.
    AtomicNode* PopAll();

    // Counter of successful changes (diagnostics and tests).
    uint64_t Counter() const;

private:
    mutable volatile atomic_word2 m_Top; // lo = top node, hi = counter
};

// The head is 16 bytes under label 11 "Thread"; the nodes stay the caller's.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
