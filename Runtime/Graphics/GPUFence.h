#pragma once
// The records behind GPU fences and the pool that recycles them. A record's
// references belong to its creator, the commands that name it and the
// pending stack; the once-per-frame sweep drops the pending reference of
// every fence the GPU has passed. Lock-free: records move between threads.

#include "Runtime/Threads/AtomicNode.h"

#include <atomic>
#include <cstdint>

class AtomicStack;

struct GPUFenceInternals
{
    AtomicNode node; // first: the record sits on the pool's stacks
    void* deviceFence;
    std::atomic<int32_t> refCount;
    std::atomic<int32_t> completionCounter;

    void Retain() { refCount.fetch_add(1, std::memory_order_relaxed); }
    // The last reference releases the device fence and returns the record.
    void Release();
};

class GPUFencePool
{
public:
    enum { kInitialRecords = 32 };

    // With the graphics device.
    static void Initialize();
    static void Cleanup();
    static bool Exists();

    // A free record (count 1, handle null), or a new one when none is free.
    static GPUFenceInternals* AllocateFence();
    // Hands the caller's reference of a fence with a device handle to the sweep.
    static void AddPendingFence(GPUFenceInternals* fence);
    static void ClearCompletedFencesInternal();
    static void ReturnToFreeList(GPUFenceInternals* fence);

private:
    AtomicStack* m_FreeList;
    AtomicStack* m_Stacks[2];
    std::atomic<int> m_Pending;
};

// Installs the pool in the device core's hooks.
void InstallGPUFencePoolHooks(void*);
