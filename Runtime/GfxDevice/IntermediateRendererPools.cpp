/*
 * Creates, serves and destroys two separate block pools, one for each renderer type, through
 * shared helpers. The registration objects hand the start-up and clean-up callbacks to the
 * runtime, and those callbacks create and delete the pools. Allocation and release take the type's
 * own mutex, so work on one type does not wait for the other. A block must go back through the
 * class it came from, since the two pools share nothing.
 */
#include "Runtime/GfxDevice/IntermediateRendererPools.h"

#include "Runtime/Allocator/MemoryPool.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

namespace
{
// The pool itself takes no lock; draws may be recorded from several threads.
Mutex s_InstancedLock;
Mutex s_IndirectLock;

// Both pools take the instanced class's sizes, which equal the indirect class's own: 23040 is 64
// times 360. Should the two classes ever need different sizes, they have to become parameters
// here.
MemoryPool* MakePool(const char* name)
{
    return VORLA_NEW(MemoryPool, kMemGfxDevice)(kMemGfxDevice, true, name,
                                                 InstancedMeshIntermediateRenderer::kBlockSize,
                                                 InstancedMeshIntermediateRenderer::s_PoolSize, 16);
}

void* AllocateFrom(MemoryPool* pool, Mutex& lock)
{
    Mutex::AutoLock guard(lock);
    return pool != nullptr ? pool->Allocate() : nullptr;
}

void DeallocateTo(MemoryPool* pool, Mutex& lock, void* block)
{
    Mutex::AutoLock guard(lock);
    // Releasing a null block, such as the result of an allocation made without a pool, does
    // nothing.
    if (pool != nullptr && block != nullptr)
        pool->Deallocate(block);
}

RegisterRuntimeInitializeAndCleanup s_InstancedPoolRegistration(InstancedMeshIntermediateRenderer::StaticInitialize,
                                                                InstancedMeshIntermediateRenderer::StaticDestroy, -1);
RegisterRuntimeInitializeAndCleanup s_IndirectPoolRegistration(IndirectMeshIntermediateRenderer::StaticInitialize,
                                                               IndirectMeshIntermediateRenderer::StaticDestroy, -1);
} // namespace

MemoryPool* InstancedMeshIntermediateRenderer::s_PoolAllocator = nullptr;
MemoryPool* IndirectMeshIntermediateRenderer::s_PoolAllocator = nullptr;

void InstancedMeshIntermediateRenderer::StaticInitialize(void*)
{
    s_PoolAllocator = MakePool("InstancedMeshIntermediateRenderer");
}

void InstancedMeshIntermediateRenderer::StaticDestroy(void*)
{
    Mutex::AutoLock guard(s_InstancedLock);
    VORLA_DELETE(s_PoolAllocator, kMemGfxDevice);
}

void* InstancedMeshIntermediateRenderer::Allocate() { return AllocateFrom(s_PoolAllocator, s_InstancedLock); }
void InstancedMeshIntermediateRenderer::Deallocate(void* block) { DeallocateTo(s_PoolAllocator, s_InstancedLock, block); }

void IndirectMeshIntermediateRenderer::StaticInitialize(void*)
{
    s_PoolAllocator = MakePool("IndirectMeshIntermediateRenderer");
}

void IndirectMeshIntermediateRenderer::StaticDestroy(void*)
{
    Mutex::AutoLock guard(s_IndirectLock);
    VORLA_DELETE(s_PoolAllocator, kMemGfxDevice);
}

void* IndirectMeshIntermediateRenderer::Allocate() { return AllocateFrom(s_PoolAllocator, s_IndirectLock); }
void IndirectMeshIntermediateRenderer::Deallocate(void* block) { DeallocateTo(s_PoolAllocator, s_IndirectLock, block); }
