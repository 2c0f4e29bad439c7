/*
 * Owns the single process-wide node pool, created and deleted by two callbacks that a static
 * registration object receives.
 */
#include "Runtime/Threads/AtomicSafetyHandle.h"

#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
AtomicSafetyNodePool* gAtomicSafetyNodePool;
RegisterRuntimeInitializeAndCleanup gRegisterAtomicSafetyHandle(&InitializeAtomicSafetyHandle, &CleanupAtomicSafetyHandle, 0);
}

AtomicSafetyNodePool* GetAtomicSafetyNodePool()
{
    return gAtomicSafetyNodePool;
}

void InitializeAtomicSafetyHandle(void*)
{
    // A repeated call keeps the existing pool, so pointers already handed out by the getter stay
    // valid.
    if (gAtomicSafetyNodePool == nullptr)
        gAtomicSafetyNodePool = VORLA_NEW(AtomicSafetyNodePool, kMemPoolAlloc)(kAtomicSafetyNodePoolSize, kMemPoolAlloc);
}

void CleanupAtomicSafetyHandle(void*)
{
    VORLA_DELETE(gAtomicSafetyNodePool, kMemPoolAlloc);
}
