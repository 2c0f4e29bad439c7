#pragma once
// The process-wide memory manager: turns a label into an allocator. It lives
// in a static arena and works before main; until the main thread's
// allocators exist every request goes to the bootstrap heap.
// Routing is lock-free: the tables change only during single-threaded
// start-up on the main thread. Shut-down only clears the active flag and
// empties the visible list: other threads may still be inside an allocator
// or free into one, so the allocators are never destroyed; blocks freed late
// still reach their owner, and new requests go to the bootstrap heap.

#include "Runtime/Threads/Mutex.h"
#include "Runtime/Allocator/MemoryMacros.h"

#include <atomic>

class BaseAllocator;
class StackAllocator;
template<class T> class TLSAllocator;

class MemoryManager
{
public:
    static constexpr int kMaxAllocators = 16;
    static constexpr int kMaxCustomAllocators = 512;
    static constexpr size_t kMainThreadTempSize = 1024 * 1024;

    MemoryManager();

    void* Allocate(size_t size, size_t alignment, MemLabelId label, uint32_t options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
    void* Reallocate(void* p, size_t size, size_t alignment, MemLabelId label, uint32_t options = kAllocateOptionNone, const char* file = nullptr, int line = 0);
    void Deallocate(void* p, MemLabelId label);
    // Frees through whichever allocator owns the block.
    void Deallocate(void* p);
    // Logged when a pointer into the allocators' heap that none of them holds is freed.
    static const char* const kUnownedHeapPointerMessage;

    // Null for a custom label without an allocator.
    BaseAllocator* GetAllocator(MemLabelId label) const;
    BaseAllocator* GetAllocatorContainingPtr(const void* p) const;
    // The usable size the block's owner records; 0 when no allocator owns it.
    size_t GetPtrSize(const void* p) const;
    MemLabelId GetCorrespondingThreadLabel(MemLabelId label) const;

    int GetAllocatorCount() const { return m_NumAllocators; }
    BaseAllocator* GetAllocatorAtIndex(int index) const { return m_Allocators[index]; }
    BaseAllocator* GetBootstrapAllocator() const { return m_BootstrapAllocator; }
    bool IsActive() const { return m_IsActive; }
    bool IsDebugAllocatorInUse() const { return m_IsDebugAllocator; }

    // Main thread, once, from the runtime start-up and clean-up.
    static void StaticInitialize();
    static void StaticDestroy();
    // Every engine thread: gives it (and takes back) its temporary allocator.
    static void ThreadInitialize(size_t temporarySize);
    static void ThreadCleanup();

    void InitializeMainThreadAllocators();
    void InitializeDefaultAllocators();
    void InitializeDebugAllocator();

    static void FrameMaintenance(bool shutdown);
    static void ThreadTempAllocFrameMaintenance();
    static void DisallowAllocationsOnThisThread() {}
    static void ReallowAllocationsOnThisThread() {}

    static void* LowLevelAllocate(size_t size);
    static void* LowLevelCAllocate(size_t count, size_t size);
    static void* LowLevelReallocate(void* p, size_t size, size_t oldSize);
    static void LowLevelFree(void* p, size_t size = 0);

    // Writes the out-of-memory report (console and log).
    void OutOfMemoryError(size_t size, size_t alignment, MemLabelId label, int line, const char* file);
    // Ends the process once a request that must not fail came back null; its
    // report (or overflow message) has been written by then.
    [[noreturn]] static void OutOfMemoryStop();

private:
    void FreeUnowned(void* p);
    struct LabelInfo
    {
        BaseAllocator* allocator;
        int32_t correspondingThreadLabel;
    };
    // Opens (at start-up) or closes (at shut-down) the labelled entry points'
    // direct calls into the default heaps, without the virtual call.
    void SetDefaultHeapRoutes(bool open);

    // The labelled entry points inline the common path (a built-in label of a
    // default heap) and call the routed path for everything else.
    [[gnu::always_inline]] inline void* AllocateInline(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
    [[gnu::always_inline]] inline void DeallocateInline(void* p, MemLabelId label);
    void* AllocateRouted(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
    void DeallocateRouted(void* p, MemLabelId label);

    BaseAllocator* RoutedAllocator(int32_t identifier) const;
    void* ReallocateInactive(void* p, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
    void* ReallocateTemp(void* p, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line);
    void AddAllocator(BaseAllocator* allocator);
    void ThreadInitializeInternal(size_t temporarySize);
    void ThreadCleanupInternal();

    BaseAllocator* m_Allocators[kMaxAllocators];
    std::atomic<int> m_NumAllocators{0};
    BaseAllocator* m_BootstrapAllocator;
    LabelInfo m_LabelInfo[kMemLabelCount];
    TLSAllocator<StackAllocator>* m_FrontAllocator = nullptr;
    uintptr_t m_CustomAllocators[kMaxCustomAllocators];
    int m_NextFreeCustomAllocatorIndex = 0;
    mutable Mutex m_CustomAllocatorLock;
    bool m_IsInitializedMainThreadAllocators = false;
    std::atomic<bool> m_IsActive{false};
    bool m_IsDebugAllocator = false;
    // After shut-down: how many allocators of m_Allocators are kept alive
    // for blocks freed late (the entries stay as they were).
    std::atomic<int> m_NumRetired{0};
};

MemoryManager& GetMemoryManager();

// "Custom" for labels from 144 up.
const char* GetMemLabelName(MemLabelId label);
