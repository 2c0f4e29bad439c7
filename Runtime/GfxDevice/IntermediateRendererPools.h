#pragma once
// The memory pools of the two intermediate renderers that instanced and
// indirect mesh draws make per call. The pools live from the ordered runtime
// start-up to its clean-up (null outside); any thread may allocate.

#include <cstddef>

class MemoryPool;

class InstancedMeshIntermediateRenderer
{
public:
    enum { kBlockSize = 360 };
    static const int s_PoolSize = 23040;
    static MemoryPool* s_PoolAllocator;
    static void StaticInitialize(void*);
    static void StaticDestroy(void*);
    // Null without a pool.
    static void* Allocate();
    static void Deallocate(void* block);
};

class IndirectMeshIntermediateRenderer
{
public:
    enum { kBlockSize = 360 };
    static const int s_PoolSize = 23040;
    static MemoryPool* s_PoolAllocator;
    static void StaticInitialize(void*);
    static void StaticDestroy(void*);
    static void* Allocate();
    static void Deallocate(void* block);
};
