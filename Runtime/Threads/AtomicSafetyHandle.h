#pragma once
// The pool of spare atomic safety nodes, made by the ordered start-up and
// freed by the ordered clean-up. Nothing in the player takes nodes from it yet.

#include "Runtime/Threads/ConcurrentFreeList.h"

#include <cstdint>

struct AtomicSafetyNode
{
    uintptr_t version;
};

typedef ConcurrentFreeList<AtomicSafetyNode> AtomicSafetyNodePool;

enum { kAtomicSafetyNodePoolSize = 256 };

// Null outside start-up..clean-up.
AtomicSafetyNodePool* GetAtomicSafetyNodePool();

void InitializeAtomicSafetyHandle(void* userData);
void CleanupAtomicSafetyHandle(void* userData);
