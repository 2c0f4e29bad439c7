/*
 * Recycles reference-counted GPU fence records through lock-free stacks. AllocateFence takes a
 * record from the free list, AddPendingFence puts it on one of two pending stacks, and each sweep
 * pops those records, asks the device about them and releases the ones that have passed. The last
 * release, from whichever thread, puts the record back on the free list. The device core reaches
 * all this through the installed hooks.
 */
#include "Runtime/Graphics/GPUFence.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/Threads/AtomicStack.h"

#include <new>

// Stacks hand back bare node pointers that are cast straight to records, which works only while
// both share one address.
static_assert(offsetof(GPUFenceInternals, node) == 0, "the stack node comes first");

namespace
{
GPUFencePool* s_FencePool = nullptr;

GPUFenceInternals* NewRecord()
{
    void* memory = VORLA_MALLOC_ALIGNED(kMemGfxDevice, sizeof(GPUFenceInternals), 16);
    GPUFenceInternals* fence = new (memory) GPUFenceInternals();
    fence->node = AtomicNode{};
    fence->deviceFence = nullptr;
    fence->refCount.store(0);
    // AllocateFence leaves this counter alone, so it runs on across reuse: a record completed
    // twice reads 3.
    fence->completionCounter.store(1);
    return fence;
}

void FreeRecord(AtomicNode* node)
{
    GPUFenceInternals* fence = reinterpret_cast<GPUFenceInternals*>(node);
    fence->~GPUFenceInternals();
    VORLA_FREE(kMemGfxDevice, fence);
}

void FreeStack(AtomicStack*& stack)
{
    if (stack == nullptr)
        return;
    while (AtomicNode* node = stack->Pop())
        FreeRecord(node);
    DestroyAtomicStack(stack);
    stack = nullptr;
}
}

void GPUFenceInternals::Release()
{
    // fetch_sub returns the old count, so 1 marks the last holder. Acquire-release ordering makes
    // the other holders' writes visible before the teardown.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    if (deviceFence != nullptr)
        GfxDevice::ReleaseGPUFence(deviceFence);
    deviceFence = nullptr;
    GPUFencePool::ReturnToFreeList(this);
}

void GPUFencePool::Initialize()
{
    if (s_FencePool != nullptr)
        return;
    s_FencePool = VORLA_NEW(GPUFencePool, kMemGfxDevice)();
    s_FencePool->m_FreeList = CreateAtomicStack();
    s_FencePool->m_Stacks[0] = CreateAtomicStack();
    s_FencePool->m_Stacks[1] = CreateAtomicStack();
    s_FencePool->m_Pending.store(0);
    for (int i = 0; i < kInitialRecords; ++i)
        s_FencePool->m_FreeList->Push(&NewRecord()->node);
}

void GPUFencePool::Cleanup()
{
    if (s_FencePool == nullptr)
        return;
    FreeStack(s_FencePool->m_Stacks[0]);
    FreeStack(s_FencePool->m_Stacks[1]);
    FreeStack(s_FencePool->m_FreeList);
    VORLA_DELETE(s_FencePool, kMemGfxDevice);
}

bool GPUFencePool::Exists()
{
    return s_FencePool != nullptr;
}

GPUFenceInternals* GPUFencePool::AllocateFence()
{
    // An empty free list or an absent pool both end in a fresh heap record.
    AtomicNode* node = s_FencePool != nullptr ? s_FencePool->m_FreeList->Pop() : nullptr;
    GPUFenceInternals* fence = node != nullptr ? reinterpret_cast<GPUFenceInternals*>(node) : NewRecord();
    fence->deviceFence = nullptr;
    fence->refCount.store(1);
    return fence;
}

// Needs an initialized pool, unlike AllocateFence.
void GPUFencePool::AddPendingFence(GPUFenceInternals* fence)
{
    s_FencePool->m_Stacks[s_FencePool->m_Pending.load()]->Push(&fence->node);
}

void GPUFencePool::ReturnToFreeList(GPUFenceInternals* fence)
{
    if (s_FencePool != nullptr)
        s_FencePool->m_FreeList->Push(&fence->node);
    else
        FreeRecord(&fence->node);
}

void GPUFencePool::ClearCompletedFencesInternal()
{
    if (s_FencePool == nullptr)
        return;
    // Unfinished fences go to the other stack; pushed back onto this one, they would be popped
    // again and the loop would spin until the GPU caught up.
    const int pending = s_FencePool->m_Pending.load();
    AtomicStack* current = s_FencePool->m_Stacks[pending];
    AtomicStack* other = s_FencePool->m_Stacks[1 - pending];
    while (AtomicNode* node = current->Pop())
    {
        GPUFenceInternals* fence = reinterpret_cast<GPUFenceInternals*>(node);
        if (GfxDevice::HasGPUFencePassed(fence->deviceFence))
        {
            // Counted before the release, which may hand the record to another thread for reuse.
            fence->completionCounter.fetch_add(1);
            fence->Release();
        }
        else
            other->Push(node);
    }
    // The stack holding the leftovers now also takes new fences, and the next sweep drains it.
    s_FencePool->m_Pending.store(1 - pending);
}

void InstallGPUFencePoolHooks(void*)
{
    // Starts from the current hooks so that entries not set here keep their values.
    GPUFencePoolHooks hooks = GetGPUFencePoolHooks();
    hooks.initialize = &GPUFencePool::Initialize;
    hooks.cleanup = &GPUFencePool::Cleanup;
    hooks.exists = &GPUFencePool::Exists;
    hooks.clearCompletedFences = &GPUFencePool::ClearCompletedFencesInternal;
    hooks.retainFence = [](GPUFenceInternals* fence) { fence->Retain(); };
    hooks.releaseFence = [](GPUFenceInternals* fence) { fence->Release(); };
    SetGPUFencePoolHooks(hooks);
}
