#include "Runtime/Allocator/MemoryManager.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Allocator/DynamicHeapAllocator.h"
#include "Runtime/Allocator/HeapArenaLiveBits.h"
#include "Runtime/Allocator/IphoneNewLabelAllocator.h"
#include "Runtime/Allocator/LowLevelAllocator.h"
#include "Runtime/Allocator/StackAllocator.h"
#include "Runtime/Allocator/TLSAllocator.h"
#include "Runtime/Allocator/ThreadsafeLinearAllocator.h"
#include "Runtime/Allocator/VorlaDefaultAllocatorImpl.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Argv.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

namespace
{
const char* const kMemLabelNames[kMemLabelCount] = {
#include "Runtime/Allocator/MemLabelNames.inc"
};

// Every built-in allocator and the manager itself live here; no heap memory
// is used to create them.
alignas(64) char g_MemoryBlockForMemoryManager[15624];
char* g_MemoryBlockPtr = g_MemoryBlockForMemoryManager;
MemoryManager* g_MemoryManager = nullptr;

#if !VORLA_USE_SYSTEM_ALLOCATOR
// Per built-in label, its default heap while the manager is active; null
// before start-up, after shut-down, for labels of other allocators and
// under the debug allocator. The labelled entry points read one entry here
// instead of the manager. Written by the main thread at start-up and
// shut-down, read by every thread.
VorlaDefaultAllocator* g_DefaultHeapRoutes[kMemLabelCount];

[[gnu::always_inline]] inline VorlaDefaultAllocator* DefaultHeapRoute(int32_t id)
{
    if (uint32_t(id) >= uint32_t(kMemLabelCount))
        return nullptr;
    return __atomic_load_n(&g_DefaultHeapRoutes[id], __ATOMIC_RELAXED);
}
#endif

template<class T, class... Args>
T* ArenaNew(Args&&... args)
{
    uintptr_t p = (reinterpret_cast<uintptr_t>(g_MemoryBlockPtr) + alignof(T) - 1) & ~(uintptr_t(alignof(T)) - 1);
    if (p + sizeof(T) > reinterpret_cast<uintptr_t>(g_MemoryBlockForMemoryManager + sizeof(g_MemoryBlockForMemoryManager)))
        std::abort(); // the arena is sized at build time
    g_MemoryBlockPtr = reinterpret_cast<char*>(p + sizeof(T));
    return new (reinterpret_cast<void*>(p)) T(static_cast<Args&&>(args)...);
}

// The manager may start from a static initialiser that runs before the
// thread's own records exist; the process's first thread then has the
// process id as its thread id.
bool CurrentThreadIsMainThread()
{
    if (Thread::mainThreadId == ThreadId())
        return gettid() == getpid();
    return Thread::CurrentThreadIsMainThread();
}

#if VORLA_USE_MIMALLOC
// The page table gives the default allocators' blocks five 4 GiB windows of
// address space. mimalloc takes each new segment from the system at a hint
// that moves on every time, so over a long run the blocks that stay alive
// come to pin more windows than that, and an allocation fails with memory to
// spare. One arena of reserved (not committed) address space, aligned to a
// window, keeps the segments in two windows; past it mimalloc goes to the
// system as before.
void ReserveHeapArena()
{
    constexpr size_t kWindow = size_t(4) << 30;
    constexpr size_t kArena = size_t(8) << 30;
    void* mapped = mmap(nullptr, kArena + kWindow, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapped == MAP_FAILED)
        return;
    const uintptr_t begin = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t start = (begin + kWindow - 1) & ~(kWindow - 1);
    const uintptr_t end = begin + kArena + kWindow;
    if (start != begin)
        munmap(mapped, start - begin);
    munmap(reinterpret_cast<void*>(start + kArena), end - (start + kArena));
    if (!mi_manage_os_memory(reinterpret_cast<void*>(start), kArena, false, false, true, -1))
    {
        munmap(reinterpret_cast<void*>(start), kArena);
        return;
    }
    HeapArena::g_Begin = start;
    HeapArena::g_End = start + kArena;
}

// Only mimalloc places blocks in the arena.
bool InHeapArena(const void* p)
{
    uintptr_t a = reinterpret_cast<uintptr_t>(p);
    return a >= HeapArena::g_Begin && a < HeapArena::g_End;
}
#endif

inline size_t RoundAlignment(size_t alignment)
{
    return ((alignment - 1) | 15) + 1;
}

// The caller's size plus alignment and a margin must stay inside 64 bits.
bool SizeOverflows(size_t size, size_t alignment)
{
    size_t a = RoundAlignment(alignment);
    return size > ~size_t(0) - a - 65536;
}

void ReportOverflow(uint32_t options)
{
    DebugStringToFile("Overflow in memory allocator.", 0, __FILE__, __LINE__, (options & kAllocateOptionReturnNullIfOutOfMemory) ? 0x200 : 0x11);
}

// A block its owner cannot resize: copied into a new block under the label
// and freed by its owner; on failure the old block stays.
void* MoveBlock(MemoryManager& mm, BaseAllocator* owner, void* p, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    void* q = mm.Allocate(size, alignment, label, options, file, line);
    if (q == nullptr)
        return nullptr;
    size_t old = owner->GetPtrSize(p);
    std::memcpy(q, p, old < size ? old : size);
    owner->Deallocate(p);
    return q;
}

#if VORLA_USE_SYSTEM_ALLOCATOR
void* SystemAllocate(size_t size, size_t alignment)
{
    if (LowLevelAllocator::ShouldFail(size))
        return nullptr;
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* SystemReallocate(void* p, size_t size, size_t alignment)
{
    if (LowLevelAllocator::ShouldFail(size))
        return nullptr;
    if (alignment <= 16)
        return std::realloc(p, size);
    void* q = SystemAllocate(size, alignment);
    if (q)
    {
        size_t old = malloc_usable_size(p);
        std::memcpy(q, p, old < size ? old : size);
        std::free(p);
    }
    return q;
}
#endif
} // namespace

const char* GetMemLabelName(MemLabelId label)
{
    if (label.identifier >= 0 && label.identifier < kMemLabelCount)
        return kMemLabelNames[label.identifier];
    return "Custom";
}

// Out of line: the allocation entry points then need no saved registers.
[[gnu::noinline]] static MemoryManager& CreateMemoryManager()
{
    g_MemoryManager = ArenaNew<MemoryManager>();
    return *g_MemoryManager;
}

MemoryManager& GetMemoryManager()
{
    if (__builtin_expect(g_MemoryManager == nullptr, 0))
        return CreateMemoryManager();
    return *g_MemoryManager;
}

MemoryManager::MemoryManager()
{
    for (BaseAllocator*& a : m_Allocators)
        a = nullptr;
    for (int i = 0; i < kMaxCustomAllocators; ++i)
        m_CustomAllocators[i] = uintptr_t(i + 1);
    m_BootstrapAllocator = ArenaNew<DynamicHeapAllocator>(size_t(0x100000), size_t(0), true, nullptr, "ALLOC_FALLBACK");
    for (LabelInfo& info : m_LabelInfo)
        info = LabelInfo{m_BootstrapAllocator, 0};
#if VORLA_USE_MIMALLOC
    // Freed pages go back to the system after 5 s unused rather than after
    // 25 ms: memory freed and taken again soon (a hash map's rehash, buffers
    // regrown every frame or every load) keeps its pages instead of faulting
    // each 4 KiB in again, at the price of resident memory for a few seconds.
    mi_option_set(mi_option_decommit_delay, 5000);
    ReserveHeapArena();
#endif
}

void MemoryManager::AddAllocator(BaseAllocator* allocator)
{
    if (m_NumAllocators >= kMaxAllocators)
        std::abort();
    m_Allocators[m_NumAllocators++] = allocator;
}

// ---- Start-up and shut-down ------------------------------------------------

void MemoryManager::InitializeDefaultAllocators()
{
    HasARGV("systemallocator"); // read, without effect
    BaseAllocator* defaultAllocator = ArenaNew<VorlaDefaultAllocator>("ALLOC_DEFAULT", true);
    AddAllocator(defaultAllocator);
    BaseAllocator* tempJob = ArenaNew<ThreadsafeLinearAllocator>(256 * 1024, 64, "ALLOC_TEMP_JOB");
    AddAllocator(tempJob);
    BaseAllocator* tempBackgroundJob = ArenaNew<ThreadsafeLinearAllocator>(1024 * 1024, 64, "ALLOC_TEMP_BACKGROUND_JOB");
    AddAllocator(tempBackgroundJob);
    BaseAllocator* newDelete = ArenaNew<IphoneNewLabelAllocator>();
    AddAllocator(newDelete);
    BaseAllocator* gameObject = ArenaNew<VorlaDefaultAllocator>("ALLOC_GAMEOBJECT", true);
    AddAllocator(gameObject);
    BaseAllocator* gfx = ArenaNew<VorlaDefaultAllocator>("ALLOC_GFX", true);
    AddAllocator(gfx);
    BaseAllocator* profiler = ArenaNew<VorlaDefaultAllocator>("ALLOC_PROFILER", true);
    AddAllocator(profiler);

    for (LabelInfo& info : m_LabelInfo)
        info.allocator = defaultAllocator;
    m_LabelInfo[kMemTempJobAllocId].allocator = tempJob;
    m_LabelInfo[kMemTempBackgroundJobAllocId].allocator = tempBackgroundJob;
    m_LabelInfo[kMemNewDeleteId].allocator = newDelete;
    m_LabelInfo[kMemBaseObjectId].allocator = gameObject;
    for (int id : {kMemDynamicGeometryId, kMemVertexDataId, kMemImmediateGeometryId, kMemGeometryId, kMemBatchedGeometryId, kMemTextureId})
        m_LabelInfo[id].allocator = gfx;
    for (int id : {kMemProfilerId, kMemMemoryProfilerId, kMemMemoryProfilerStringId})
        m_LabelInfo[id].allocator = profiler;
    m_LabelInfo[kMemBootstrapId].allocator = m_BootstrapAllocator;
}

// The routes open the inlined paths; they are set only while the manager is
// active, so those paths need not check that too. The default heaps are
// those of the labels InitializeDefaultAllocators gives each of them.
void MemoryManager::SetDefaultHeapRoutes(bool open)
{
#if !VORLA_USE_SYSTEM_ALLOCATOR
    const BaseAllocator* heaps[] = {m_LabelInfo[kMemDefaultId].allocator, m_LabelInfo[kMemBaseObjectId].allocator,
                                    m_LabelInfo[kMemTextureId].allocator, m_LabelInfo[kMemProfilerId].allocator};
    for (int id = 0; id < kMemLabelCount; ++id)
    {
        VorlaDefaultAllocator* route = nullptr;
        for (const BaseAllocator* heap : heaps)
            if (open && m_LabelInfo[id].allocator == heap)
                route = static_cast<VorlaDefaultAllocator*>(m_LabelInfo[id].allocator);
        __atomic_store_n(&g_DefaultHeapRoutes[id], route, __ATOMIC_RELAXED);
    }
#else
    (void)open;
#endif
}

// The switch's first character picks the guard: '0' none, '1' read-only,
// anything else (or no value) inaccessible.
void MemoryManager::InitializeDebugAllocator()
{
    DebugAllocator* debug = ArenaNew<DebugAllocator>("ALLOC_DEBUG");
    core::string mode = GetFirstValueForARGV("debugallocator");
    if (!mode.empty() && mode[0] == '0')
        debug->SetBufferOverrunProtectionMode(DebugAllocator::kGuardNone);
    else if (!mode.empty() && mode[0] == '1')
        debug->SetBufferOverrunProtectionMode(DebugAllocator::kGuardReadOnly);
    else
        debug->SetBufferOverrunProtectionMode(DebugAllocator::kGuardInaccessible);
    AddAllocator(debug);
    for (LabelInfo& info : m_LabelInfo)
        info = LabelInfo{debug, info.correspondingThreadLabel};
}

void MemoryManager::InitializeMainThreadAllocators()
{
    if (HasARGV("debugallocator"))
    {
        InitializeDebugAllocator();
        m_IsDebugAllocator = true;
    }
    else
        InitializeDefaultAllocators();
    m_FrontAllocator = ArenaNew<TLSAllocator<StackAllocator>>("ALLOC_TEMP_THREAD");
    m_LabelInfo[kMemTempAllocId] = LabelInfo{m_FrontAllocator, kMemTempJobAllocId};
    AddAllocator(m_FrontAllocator);
    m_IsInitializedMainThreadAllocators = true;
    m_IsActive = true;
    if (!m_IsDebugAllocator)
        SetDefaultHeapRoutes(true);
}

void MemoryManager::ThreadInitializeInternal(size_t temporarySize)
{
    bool mainThread = CurrentThreadIsMainThread();
    if (mainThread && !m_IsInitializedMainThreadAllocators)
        InitializeMainThreadAllocators();
    // After shut-down no thread gets a stack allocator again.
    if (m_IsDebugAllocator || m_FrontAllocator == nullptr || !m_IsActive)
        return;
    void* memory = Allocate(sizeof(StackAllocator), 16, kMemManager, kAllocateOptionNone, __FILE__, __LINE__);
    if (memory == nullptr)
        return;
    MemLabelId overflow = mainThread ? kMemTempJobAlloc : kMemTempOverflow;
    StackAllocator* stack = new (memory) StackAllocator(temporarySize, overflow, "ALLOC_TEMP_THREAD");
    m_FrontAllocator->ThreadInitialize(stack);
}

// On the main thread this is the shut-down. Threads the engine does not join
// (the system's, the collector's, ones that outlive the runtime) may still be
// inside an allocator or free into one, so nothing is destroyed: the list is
// emptied and the flag cleared, the routing table stays as it was for those
// already past the flag, and the allocators live on to process exit. Requests
// made from then on go to the bootstrap heap; blocks freed late still reach
// their owner through the lookup of retired allocators.
void MemoryManager::ThreadCleanupInternal()
{
    int count = m_NumAllocators.load();
    if (count == 0)
        count = m_NumRetired.load(); // a thread ending after shut-down
    for (int i = 0; i < count; ++i)
        m_Allocators[i]->ThreadCleanup();
    if (!CurrentThreadIsMainThread() || !m_IsActive)
        return;
    if (!m_IsDebugAllocator)
        SetDefaultHeapRoutes(false);
    m_IsActive = false;
    m_NumRetired = m_NumAllocators.load();
    m_NumAllocators = 0;
}

void MemoryManager::StaticInitialize()
{
    MemoryManager& mm = GetMemoryManager();
    if (!mm.m_IsInitializedMainThreadAllocators)
        mm.ThreadInitializeInternal(kMainThreadTempSize);
}

void MemoryManager::StaticDestroy()
{
    GetMemoryManager().ThreadCleanupInternal();
}

void MemoryManager::ThreadInitialize(size_t temporarySize)
{
    GetMemoryManager().ThreadInitializeInternal(temporarySize);
}

void MemoryManager::ThreadCleanup()
{
    GetMemoryManager().ThreadCleanupInternal();
}

void MemoryManager::FrameMaintenance(bool shutdown)
{
    MemoryManager& mm = GetMemoryManager();
    for (int i = 0; i < mm.m_NumAllocators; ++i)
        mm.m_Allocators[i]->FrameMaintenance(shutdown);
}

void MemoryManager::ThreadTempAllocFrameMaintenance()
{
    MemoryManager& mm = GetMemoryManager();
    if (mm.m_FrontAllocator && mm.m_IsActive)
        mm.m_FrontAllocator->FrameMaintenance(false);
}

// ---- Routing -----------------------------------------------------------------

// Built-in labels follow the table (or the debug allocator); an unregistered
// custom label is served like "Default".
BaseAllocator* MemoryManager::RoutedAllocator(int32_t id) const
{
    if (id >= 0 && id < kMemLabelCount)
        return m_IsDebugAllocator ? m_Allocators[0] : m_LabelInfo[id].allocator;
    int slot = id - kFirstCustomMemLabel;
    if (slot >= 0 && slot < kMaxCustomAllocators && m_CustomAllocators[slot] > uintptr_t(kMaxCustomAllocators))
        return reinterpret_cast<BaseAllocator*>(m_CustomAllocators[slot]);
    return m_IsDebugAllocator ? m_Allocators[0] : m_LabelInfo[kMemDefaultId].allocator;
}

// While not active (before start-up and after shut-down) every label is the
// bootstrap heap's.
BaseAllocator* MemoryManager::GetAllocator(MemLabelId label) const
{
    int32_t id = label.identifier;
    if (id >= 0 && id < kMemLabelCount)
    {
        if (!m_IsActive)
            return m_BootstrapAllocator;
        return m_IsDebugAllocator ? m_Allocators[0] : m_LabelInfo[id].allocator;
    }
    int slot = id - kFirstCustomMemLabel;
    if (slot >= 0 && slot < kMaxCustomAllocators && m_CustomAllocators[slot] > uintptr_t(kMaxCustomAllocators))
        return reinterpret_cast<BaseAllocator*>(m_CustomAllocators[slot]);
    return nullptr;
}

MemLabelId MemoryManager::GetCorrespondingThreadLabel(MemLabelId label) const
{
    if (m_IsActive && label.identifier >= 0 && label.identifier < kMemLabelCount && m_LabelInfo[label.identifier].correspondingThreadLabel != 0)
        return MemLabelId{m_LabelInfo[label.identifier].correspondingThreadLabel};
    return label;
}

BaseAllocator* MemoryManager::GetAllocatorContainingPtr(const void* p) const
{
    for (int i = 0; i < m_NumAllocators; ++i)
    {
        BaseAllocator* a = m_Allocators[i];
        if (a->IsAssigned() && a->Contains(p))
            return a;
    }
    if (m_BootstrapAllocator->Contains(p))
        return m_BootstrapAllocator;
    {
        Mutex::AutoLock lock(m_CustomAllocatorLock);
        for (uintptr_t slot : m_CustomAllocators)
            if (slot > uintptr_t(kMaxCustomAllocators) && reinterpret_cast<BaseAllocator*>(slot)->Contains(p))
                return reinterpret_cast<BaseAllocator*>(slot);
    }
    if (m_FrontAllocator && m_FrontAllocator->Contains(p))
        return m_FrontAllocator;
    for (int i = 0, n = m_NumRetired.load(std::memory_order_relaxed); i < n; ++i)
    {
        BaseAllocator* a = m_Allocators[i];
        if (a->IsAssigned() && a->Contains(p))
            return a;
    }
    return nullptr;
}

size_t MemoryManager::GetPtrSize(const void* p) const
{
    BaseAllocator* owner = GetAllocatorContainingPtr(p);
    return owner ? owner->GetPtrSize(p) : 0;
}

inline void* MemoryManager::AllocateInline(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
#if !VORLA_USE_SYSTEM_ALLOCATOR
    // The common request: a built-in label of a default heap, plain alignment.
    VorlaDefaultAllocator* heap;
    if (__builtin_expect(alignment <= 16 && size - 1 < (size_t(1) << 40), 1) && (heap = DefaultHeapRoute(label.identifier)))
    {
        if (void* p = heap->AllocateInline(size, 16))
            return p;
        if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, 16, label, line, file);
        return nullptr;
    }
#endif
    return AllocateRouted(size, alignment, label, options, file, line);
}

void* MemoryManager::Allocate(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    return AllocateInline(size, alignment, label, options, file, line);
}

void* MemoryManager::AllocateRouted(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (size == 0)
        size = 1;
    if (alignment == 0)
        alignment = 1;
    if (SizeOverflows(size, alignment))
    {
        ReportOverflow(options);
        return nullptr;
    }
    alignment = RoundAlignment(alignment);
#if VORLA_USE_SYSTEM_ALLOCATOR
    void* p = SystemAllocate(size, alignment);
    if (p == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
    return p;
#else
    if (!m_IsActive)
        return m_BootstrapAllocator->Allocate(size, alignment);
    int32_t id = label.identifier;
    if (id == kMemTempAllocId)
    {
        if (void* p = m_FrontAllocator->Allocate(size, alignment))
            return p;
        id = kMemTempOverflowId;
    }
    BaseAllocator* allocator = RoutedAllocator(id);
    if (void* p = allocator->Allocate(size, alignment))
        return p;
    if (!(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
    return nullptr;
#endif
}

// A temporary block is only ever resized by its own allocator: when that
// fails it is copied into a label-3 block, never handed to another
// allocator's Reallocate (which would read a header that is not there).
void* MemoryManager::ReallocateTemp(void* p, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    int32_t id = label.identifier;
    BaseAllocator* owner;
    if (id == kMemTempAllocId)
    {
        // Without a stack allocator this thread's label-1 blocks came from label 3.
        if (!m_FrontAllocator->IsAssigned())
            return ReallocateTemp(p, size, alignment, kMemTempOverflow, options, file, line);
        owner = m_FrontAllocator;
    }
    else
        owner = RoutedAllocator(id);
    if (void* q = owner->Reallocate(p, size, alignment))
        return q;
    return MoveBlock(*this, owner, p, size, alignment, kMemTempOverflow, options, file, line);
}

void* MemoryManager::Reallocate(void* p, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (p == nullptr)
        return Allocate(size, alignment, label, options, file, line);
    if (size == 0)
    {
        Deallocate(p, label);
        return nullptr;
    }
    if (alignment == 0)
        alignment = 1;
    if (SizeOverflows(size, alignment))
    {
        ReportOverflow(options);
        return nullptr;
    }
    alignment = RoundAlignment(alignment);
#if VORLA_USE_SYSTEM_ALLOCATOR
    void* r = SystemReallocate(p, size, alignment);
    if (r == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        OutOfMemoryError(size, alignment, label, line, file);
    return r;
#else
    if (!m_IsActive)
        return ReallocateInactive(p, size, alignment, label, options, file, line);
    int32_t id = label.identifier;
    if (id >= 0 && id <= kMemTempBackgroundJobAllocId)
        return ReallocateTemp(p, size, alignment, label, options, file, line);

    BaseAllocator* allocator = RoutedAllocator(id);
    if (allocator->Contains(p))
    {
        void* q = allocator->Reallocate(p, size, alignment);
        if (q == nullptr && !(options & kAllocateOptionReturnNullIfOutOfMemory))
            OutOfMemoryError(size, alignment, label, line, file);
        return q;
    }
    // Made under another label: move it into this label's allocator.
    void* q = Allocate(size, alignment, label, options, file, line);
    if (q == nullptr)
        return nullptr;
    BaseAllocator* owner = GetAllocatorContainingPtr(p);
    size_t old = owner ? owner->GetPtrSize(p) : malloc_usable_size(p);
    std::memcpy(q, p, old < size ? old : size);
    Deallocate(p);
    return q;
#endif
}

#if !VORLA_USE_SYSTEM_ALLOCATOR
// Not active: the bootstrap heap serves, but a block made while the manager
// was active (freed or grown after shut-down) belongs to a retired
// allocator, whose header the bootstrap heap must not read.
void* MemoryManager::ReallocateInactive(void* p, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    if (m_BootstrapAllocator->Contains(p))
        return m_BootstrapAllocator->Reallocate(p, size, alignment);
    BaseAllocator* owner = GetAllocatorContainingPtr(p);
    if (owner == nullptr)
        return m_BootstrapAllocator->Reallocate(p, size, alignment);
    return MoveBlock(*this, owner, p, size, alignment, label, options, file, line);
}
#endif

inline void MemoryManager::DeallocateInline(void* p, MemLabelId label)
{
#if !VORLA_USE_SYSTEM_ALLOCATOR
    // A null pointer finds no record there and ends on its no-op path.
    if (VorlaDefaultAllocator* heap = DefaultHeapRoute(label.identifier))
        return heap->DeallocateLabelled(p);
#endif
    DeallocateRouted(p, label);
}

void MemoryManager::Deallocate(void* p, MemLabelId label)
{
    DeallocateInline(p, label);
}

void MemoryManager::DeallocateRouted(void* p, MemLabelId label)
{
    if (p == nullptr)
        return;
#if VORLA_USE_SYSTEM_ALLOCATOR
    (void)label;
    std::free(p);
#else
    if (!m_IsActive)
    {
        Deallocate(p);
        return;
    }
    int32_t id = label.identifier;
    if (id == kMemTempAllocId)
    {
        if (m_FrontAllocator->TryDeallocate(p))
            return;
        id = kMemTempOverflowId;
    }
    BaseAllocator* allocator = RoutedAllocator(id);
    if (id >= 0 && id <= kMemTempBackgroundJobAllocId)
    {
        allocator->Deallocate(p);
        return;
    }
    if (!allocator->TryDeallocate(p))
        Deallocate(p);
#endif
}

void MemoryManager::Deallocate(void* p)
{
    if (p == nullptr)
        return;
#if VORLA_USE_SYSTEM_ALLOCATOR
    std::free(p);
#else
    if (BaseAllocator* owner = GetAllocatorContainingPtr(p))
        owner->Deallocate(p);
    else if (m_IsActive)
        FreeUnowned(p);
#endif
}

const char* const MemoryManager::kUnownedHeapPointerMessage = "Memory manager: refusing a heap pointer no allocator holds (freed already?).";

#if !VORLA_USE_SYSTEM_ALLOCATOR

// A block taken from the C library before the manager routed it goes back
// there. A pointer into the allocators' own heap arena that none of them
// holds was freed already: the C library's free would corrupt both heaps.
void MemoryManager::FreeUnowned(void* p)
{
#if VORLA_USE_MIMALLOC
    if (InHeapArena(p))
    {
        DebugStringToFile(kUnownedHeapPointerMessage, 0, __FILE__, __LINE__, 1);
        return;
    }
#endif
    std::free(p);
}
#endif

// ---- System memory -------------------------------------------------------------

void* MemoryManager::LowLevelAllocate(size_t size)
{
    return LowLevelAllocator::Malloc(size);
}

void* MemoryManager::LowLevelCAllocate(size_t count, size_t size)
{
    size_t total;
    if (__builtin_mul_overflow(count, size, &total))
    {
        DebugStringToFile("Overflow in memory allocator.", 0, __FILE__, __LINE__, 0x11);
        return nullptr;
    }
    void* p = LowLevelAllocator::Malloc(total);
    if (p)
        std::memset(p, 0, total);
    return p;
}

void* MemoryManager::LowLevelReallocate(void* p, size_t size, size_t oldSize)
{
    return LowLevelAllocator::Realloc(p, size, oldSize);
}

void MemoryManager::LowLevelFree(void* p, size_t size)
{
    if (p)
        LowLevelAllocator::Free(p, size);
}

// ---- Out-of-memory report ------------------------------------------------------------

void MemoryManager::OutOfMemoryError(size_t size, size_t alignment, MemLabelId label, int line, const char* file)
{
    constexpr size_t kHeapBufferSize = 32768;
    constexpr size_t kStackBufferSize = 512;
    static const char* const kShortMessage = "Could not allocate memory: System out of memory!\n";

    char stackBuffer[kStackBufferSize];
    char* heapBuffer = static_cast<char*>(Allocate(kHeapBufferSize, 16, kMemTempAlloc, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__));
    char* buffer = heapBuffer ? heapBuffer : stackBuffer;
    size_t capacity = heapBuffer ? kHeapBufferSize : kStackBufferSize;

    int n = std::snprintf(buffer, capacity,
                          "Could not allocate memory: System out of memory!\nTrying to allocate: %zuB with %zu alignment. MemoryLabel: %s\nAllocation happend at: Line:%d in %s\n",
                          size, alignment, GetMemLabelName(label), line, file ? file : "");
    if (n < 0 || size_t(n) >= capacity)
    {
        printf_console("%s", kShortMessage);
        DebugStringToFile(kShortMessage, 0, __FILE__, __LINE__, 0x8011);
        if (heapBuffer)
            Deallocate(heapBuffer, kMemTempAlloc);
        return;
    }
    if (heapBuffer)
    {
        size_t used = size_t(n);
        static const char kOverview[] = "Memory overview\n\n";
        if (capacity - used >= sizeof(kOverview))
        {
            std::memcpy(buffer + used, kOverview, sizeof(kOverview));
            used += sizeof(kOverview) - 1;
            for (int i = 0; i < m_NumAllocators; ++i)
            {
                BaseAllocator* a = m_Allocators[i];
                char lineText[256];
                int len = std::snprintf(lineText, sizeof(lineText), "[ %s ] used: %zuB | peak: %zuB | reserved: %zuB \n",
                                        a->GetName(), a->GetAllocatedMemorySize(), a->GetPeakAllocatedMemorySize(), a->GetReservedMemorySize());
                if (len < 0 || len > 255)
                    continue;
                if (used + size_t(len) + 1 > capacity)
                    break;
                std::memcpy(buffer + used, lineText, size_t(len) + 1);
                used += size_t(len);
            }
        }
    }
    printf_console("%s", buffer);
    DebugStringToFile(buffer, 0, __FILE__, __LINE__, 0x8011);
    if (heapBuffer)
        Deallocate(heapBuffer, kMemTempAlloc);
}

// ---- The labelled allocation API -------------------------------------------------------

void MemoryManager::OutOfMemoryStop()
{
    std::fflush(nullptr);
    std::abort();
}

namespace
{
[[gnu::noinline]] void* MallocUncached(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    void* p = GetMemoryManager().Allocate(size, alignment, label, options, file, line);
    if (__builtin_expect(p == nullptr, 0) && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        MemoryManager::OutOfMemoryStop();
    return p;
}
} // namespace

// A default heap's cached block (size 1 to its cache's largest, 16-byte
// alignment); everything else in a tail call. Before the manager exists
// every route is null and the uncached path makes it.
void* malloc_internal(size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
#if !VORLA_USE_SYSTEM_ALLOCATOR
    if (__builtin_expect(alignment <= 16 && size - 1 < VorlaDefaultAllocator::kCachedMaxSize, 1))
        if (VorlaDefaultAllocator* heap = DefaultHeapRoute(label.identifier))
            if (void* p = heap->TryAllocateCached(size))
                return p;
#endif
    return MallocUncached(size, alignment, label, options, file, line);
}

// Size 0 frees the block: its null result is no failure.
void* realloc_internal(void* ptr, size_t size, size_t alignment, MemLabelId label, uint32_t options, const char* file, int line)
{
    void* p = GetMemoryManager().Reallocate(ptr, size, alignment, label, options, file, line);
    if (__builtin_expect(p == nullptr, 0) && size != 0 && !(options & kAllocateOptionReturnNullIfOutOfMemory))
        MemoryManager::OutOfMemoryStop();
    return p;
}

namespace
{
// Every label without a route, and every free before the manager exists.
[[gnu::noinline]] void FreeRouted(void* ptr, MemLabelId label)
{
    GetMemoryManager().Deallocate(ptr, label);
}
} // namespace

// As malloc_internal: no call on the way to the allocator.
void free_alloc_internal(void* ptr, MemLabelId label)
{
#if !VORLA_USE_SYSTEM_ALLOCATOR
    if (VorlaDefaultAllocator* heap = DefaultHeapRoute(label.identifier))
        return heap->DeallocateLabelled(ptr);
#endif
    FreeRouted(ptr, label);
}

// Never null: a constructor must not run on a failed request.
void* operator new(size_t size, MemLabelId label, size_t alignment, const char* file, int line)
{
    return malloc_internal(size, alignment, label, kAllocateOptionNone, file, line);
}

void operator delete(void* ptr, MemLabelId label, size_t, const char*, int) noexcept
{
    GetMemoryManager().Deallocate(ptr, label);
}

// ---- Global operators: every new/delete of the program goes through the manager ----

namespace
{
// A throwing new must not return null.
void* NewOrDie(size_t size, const char* file)
{
    return malloc_internal(size, 16, kMemNewDelete, kAllocateOptionNone, file, 0);
}
} // namespace

void* operator new(size_t size)
{
    return NewOrDie(size == 0 ? 4 : size, "Overloaded New");
}

void* operator new[](size_t size)
{
    return NewOrDie(size == 0 ? 4 : size, "Overloaded New[]");
}

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New", 0);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return GetMemoryManager().Allocate(size, 16, kMemNewDelete, kAllocateOptionNone, "Overloaded New[]", 0);
}

void operator delete(void* p) noexcept
{
    if (p)
        GetMemoryManager().Deallocate(p, kMemNewDelete);
}

void operator delete[](void* p) noexcept
{
    if (p)
        GetMemoryManager().Deallocate(p, kMemNewDelete);
}

void operator delete(void* p, size_t) noexcept
{
    if (p)
        GetMemoryManager().Deallocate(p, kMemNewDelete);
}

void operator delete[](void* p, size_t) noexcept
{
    if (p)
        GetMemoryManager().Deallocate(p, kMemNewDelete);
}

void operator delete(void* p, const std::nothrow_t&) noexcept
{
    if (p)
        GetMemoryManager().Deallocate(p, kMemNewDelete);
}

void operator delete[](void* p, const std::nothrow_t&) noexcept
{
    if (p)
        GetMemoryManager().Deallocate(p, kMemNewDelete);
}
