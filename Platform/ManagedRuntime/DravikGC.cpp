/*
 * Adapts the Boehm collector to the managed runtime: allocation, finalizers, GC handles and a
 * reachability pass over live objects. The collector only announces pending finalizers; a
 * dedicated thread started by DravikGCStart runs them, and waiters follow its progress through a
 * pair of counters. Handles are numbers that encode a slot index and a kind, with strong and weak
 * slots kept in separate tables because the collector may scan only the former. The reachability
 * pass must go begin, then any number of root or static walks, then end, since begin takes the
 * metadata lock and stops the world and end undoes both.
 */
#include "Platform/ManagedRuntime/DravikGC.h"

#include "Platform/ManagedRuntime/DravikInternal.h"
#include "Platform/ManagedRuntime/DravikRuntime.h"

#include <gc/gc.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <sys/mman.h>

namespace
{
// Set on the thread that stopped the world for a reachability pass: it holds
// the collector's lock until the world starts again.
thread_local bool t_WorldStoppedHere = false;
} // namespace

// ---- allocation ------------------------------------------------------------

namespace
{
std::atomic<uint64_t> s_AllocatedObjects{0};
} // namespace

// Memory comes back zeroed on both paths. GC_MALLOC clears its blocks, but GC_MALLOC_ATOMIC does
// not, hence the memset. The collector does not scan a pointer-free block, so an object referenced
// only from inside one can be collected.
void* DravikAllocateRaw(size_t bytes, bool pointerFree)
{
    s_AllocatedObjects.fetch_add(1, std::memory_order_relaxed);
    if (!pointerFree)
        return GC_MALLOC(bytes);
    void* p = GC_MALLOC_ATOMIC(bytes);
    if (p)
        std::memset(p, 0, bytes);
    return p;
}

// The block is scanned for references like an ordinary one but is not reclaimed by a collection,
// even when nothing points to it. It is left out of the allocated-object count.
void* DravikAllocateUncollectable(size_t bytes)
{
    return GC_MALLOC_UNCOLLECTABLE(bytes);
}

// ---- finalizers ------------------------------------------------------------

namespace
{
struct FinalizerThread
{
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    std::thread thread;
    std::thread::id id;
    bool stop = false;
    // Set by the collector's notifier and cleared before a drain, so a notice that arrives during
    // the drain causes another round.
    bool notified = false;
    // Ticket numbers: each waiter takes the next value of requested, and the thread raises
    // completed once a drain that began after that ticket was taken has ended.
    uint64_t requested = 0;
    uint64_t completed = 0;
};

// Allocated once and not destroyed, so the mutex and the thread object stay usable while other
// static objects are torn down at exit.
FinalizerThread& Finalizers()
{
    static FinalizerThread* f = new FinalizerThread();
    return *f;
}

// Callback the collector invokes for a dead object. It finds Finalize on the root object class and
// resolves it to the override for the object's own class; with no method or no thunk there is
// nothing to run. An exception that leaves the finalizer is handed on as unhandled.
void RunFinalizer(void* object, void*)
{
    auto* o = static_cast<DravikObject*>(object);
    DravikMethod* finalize = nullptr;
    for (DravikMethod* m : DravikCorlib().object->methods)
        if (m->name == "Finalize")
            finalize = dravik_class_get_virtual_method(o->klass, m);
    if (!finalize || !finalize->thunk)
        return;
    DravikObject* exception = nullptr;
    dravik_runtime_invoke(finalize, o, nullptr, &exception);
    if (exception)
        dravik_unhandled_exception(exception);
}

// Runs on whichever thread the collector reports from, so it only sets a flag and wakes the loop;
// no managed code runs here.
void NotifyFinalizers()
{
    FinalizerThread& f = Finalizers();
    std::lock_guard<std::mutex> lock(f.mutex);
    f.notified = true;
    f.wake.notify_all();
}

void FinalizerLoop()
{
    FinalizerThread& f = Finalizers();
    // Finalizers are managed code, so this thread must be attached to the runtime before it
    // invokes one.
    dravik_thread_attach(dravik_get_root_domain());
    std::unique_lock<std::mutex> lock(f.mutex);
    while (true)
    {
        f.wake.wait(lock, [&] { return f.stop || f.notified || f.requested > f.completed; });
        if (f.stop)
            break;
        // Taken before the drain so that later tickets are not marked as served by it. With
        // requested 3 and completed 2, the snapshot is 3; if a waiter raises requested to 4
        // meanwhile, completed becomes 3 and the wait condition lets the loop run again at once.
        uint64_t request = f.requested;
        f.notified = false;
        // The mutex must be free during the drain: a finalizer can allocate and so trigger a
        // collection, whose notifier locks this same non-recursive mutex.
        lock.unlock();
        while (GC_should_invoke_finalizers())
            GC_invoke_finalizers();
        lock.lock();
        if (request > f.completed)
            f.completed = request;
        f.done.notify_all();
    }
    lock.unlock();
    dravik_thread_detach(dravik_thread_current());
}
} // namespace

// The no-order form lets objects in reference cycles be finalized too. The price is that a
// finalizer may run after those of the objects it refers to.
void DravikRegisterFinalizer(DravikObject* object)
{
    GC_REGISTER_FINALIZER_NO_ORDER(object, RunFinalizer, nullptr, nullptr, nullptr);
}

// Does nothing while the thread exists. After a stop it can be called again, because the join
// leaves the thread not joinable and the stop flag is reset here.
void DravikGCStart()
{
    FinalizerThread& f = Finalizers();
    if (f.thread.joinable())
        return;
    // Without on-demand mode the collector would run finalizers itself on allocating threads,
    // which may hold locks that a finalizer needs.
    GC_set_finalize_on_demand(1);
    GC_set_finalizer_notifier(NotifyFinalizers);
    f.stop = false;
    f.thread = std::thread(FinalizerLoop);
    f.id = f.thread.get_id();
}

void DravikGCStop()
{
    FinalizerThread& f = Finalizers();
    if (!f.thread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(f.mutex);
        f.stop = true;
        f.wake.notify_all();
    }
    f.thread.join();
    // A default id matches no running thread, so the finalizer-thread check is false everywhere
    // from here on.
    f.id = std::thread::id();
    // Anything still queued runs on the stopping thread.
    while (GC_should_invoke_finalizers())
        GC_invoke_finalizers();
}

void dravik_gc_wait_for_pending_finalizers()
{
    FinalizerThread& f = Finalizers();
    // With no thread to serve a ticket, or when called from a finalizer, waiting could not end;
    // the caller drains the queue itself instead.
    if (!f.thread.joinable() || std::this_thread::get_id() == f.id)
    {
        while (GC_should_invoke_finalizers())
            GC_invoke_finalizers();
        return;
    }
    std::unique_lock<std::mutex> lock(f.mutex);
    uint64_t target = ++f.requested;
    f.wake.notify_all();
    f.done.wait(lock, [&] { return f.completed >= target || f.stop; });
}

std::thread::id dravik_gc_finalizer_thread_id()
{
    return Finalizers().id;
}

bool dravik_gc_is_finalizer_thread()
{
    return std::this_thread::get_id() == Finalizers().id;
}

void dravik_gc_collect(int)
{
    GC_gcollect();
}

int dravik_gc_max_generation()
{
    return 0;
}

int64_t dravik_gc_get_heap_size()
{
    return int64_t(GC_get_heap_size());
}

// Free bytes are those inside the collector's heap, so the result includes dead objects not yet
// reclaimed.
int64_t dravik_gc_get_used_size()
{
    return int64_t(GC_get_heap_size() - GC_get_free_bytes());
}

uint64_t dravik_gc_get_allocated_objects()
{
    return s_AllocatedObjects.load(std::memory_order_relaxed);
}

// ---- handles ---------------------------------------------------------------

namespace
{
// These values occupy the low three bits of a handle, so a kind must stay between 1 and 7; the
// decoding functions reject 0 and anything above kHandlePinned.
enum HandleKind : uint32_t
{
    kHandleWeak = 1,
    kHandleWeakTrack = 2,
    kHandleNormal = 3,
    kHandlePinned = 4,
};

constexpr uint32_t kChunkSlots = 1024;
constexpr uint32_t kMaxChunks = 1u << 16;

// Slot storage that grows in chunks and does not move existing ones. Readers of strong slots take
// no mutex, and the collector keeps the addresses of weak slots, so both need stable addresses. At
// most 1024 * 65536 slots fit, about 67 million.
struct HandleSpace
{
    void** chunks[kMaxChunks] = {};
    // Slots ever handed out, not slots in use: freeing puts an index on the free list and leaves
    // this value alone.
    uint32_t used = 0;
    std::vector<uint32_t> free;
    bool scanned;

    explicit HandleSpace(bool scannedByCollector) : scanned(scannedByCollector) {}

    // Index 2050 lies in chunk 2 at position 2. The caller must have checked the index against
    // used, as later chunks may still be null.
    void** Slot(uint32_t index) { return &chunks[index / kChunkSlots][index % kChunkSlots]; }
    // The caller holds the table's mutex. Freed indices are reused first, the latest one first;
    // false means the space is full or the collector has no memory.
    bool Allocate(uint32_t& index)
    {
        if (!free.empty())
        {
            index = free.back();
            free.pop_back();
            return true;
        }
        if (used == kChunkSlots * kMaxChunks)
            return false;
        uint32_t chunk = used / kChunkSlots;
        if (!chunks[chunk])
        {
            size_t bytes = kChunkSlots * sizeof(void*);
            // Both kinds of chunk survive without a reference to them. Strong ones are scanned,
            // which is what keeps their targets alive; weak ones are not, so their contents hold
            // nothing.
            void* memory = scanned ? GC_MALLOC_UNCOLLECTABLE(bytes) : GC_MALLOC_ATOMIC_UNCOLLECTABLE(bytes);
            if (!memory)
                return false;
            std::memset(memory, 0, bytes);
            chunks[chunk] = static_cast<void**>(memory);
        }
        index = used;
        // Released only after the chunk pointer is stored: a reader that loads used with acquire
        // and finds its index below it also sees the chunk.
        __atomic_store_n(&used, used + 1, __ATOMIC_RELEASE);
        return true;
    }
};

struct HandleTable
{
    std::mutex mutex;
    HandleSpace strong{true};
    HandleSpace weak{false};
    size_t live = 0;
};

HandleTable& Handles()
{
    static HandleTable* table = new HandleTable();
    return *table;
}

uint32_t NewHandle(DravikObject* object, HandleKind kind)
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    bool weak = kind == kHandleWeak || kind == kHandleWeakTrack;
    HandleSpace& space = weak ? t.weak : t.strong;
    uint32_t index;
    if (!space.Allocate(index))
        return 0;
    void** slot = space.Slot(index);
    if (weak)
    {
        *slot = object ? reinterpret_cast<void*>(GC_HIDE_POINTER(object)) : nullptr;
        if (object)
        {
            // A disappearing link is cleared once the object is found unreachable, before its
            // finalizer runs. A long link stays until the object is really reclaimed, so it still
            // reads the target during and after finalization.
            if (kind == kHandleWeak)
                GC_general_register_disappearing_link(slot, object);
            else
                GC_register_long_link(slot, object);
        }
    }
    else
        __atomic_store_n(slot, object, __ATOMIC_RELEASE);
    ++t.live;
    // Index 0 of kind normal gives 1 << 3 | 3 = 11; decoding takes 11 & 7 = 3 and (11 >> 3) - 1 =
    // 0. The largest index plus one is 2^26, so the shifted value fits in 32 bits.
    return (index + 1) << 3 | kind;
}

void* RevealWeak(void* slot)
{
    void* hidden = *static_cast<void**>(slot);
    return hidden ? GC_REVEAL_POINTER(reinterpret_cast<GC_hidden_pointer>(hidden)) : nullptr;
}
} // namespace

uint32_t dravik_gchandle_new(DravikObject* object, bool pinned)
{
    return NewHandle(object, pinned ? kHandlePinned : kHandleNormal);
}

uint32_t dravik_gchandle_new_weakref(DravikObject* object, bool trackResurrection)
{
    return NewHandle(object, trackResurrection ? kHandleWeakTrack : kHandleWeak);
}

bool dravik_gchandle_is_weak(uint32_t handle)
{
    uint32_t kind = handle & 7;
    return kind == kHandleWeak || kind == kHandleWeakTrack;
}

DravikObject* dravik_gchandle_get_target(uint32_t handle)
{
    uint32_t kind = handle & 7;
    if (handle == 0 || kind == 0 || kind > kHandlePinned)
        return nullptr;
    // A value with a kind but no index, such as 3, wraps to the largest uint32_t here and fails
    // the range check below.
    uint32_t index = (handle >> 3) - 1;
    HandleTable& t = Handles();
    if (kind == kHandleNormal || kind == kHandlePinned)
    {
        if (index >= __atomic_load_n(&t.strong.used, __ATOMIC_ACQUIRE))
            return nullptr;
        return static_cast<DravikObject*>(__atomic_load_n(t.strong.Slot(index), __ATOMIC_ACQUIRE));
    }
    if (index >= __atomic_load_n(&t.weak.used, __ATOMIC_ACQUIRE))
        return nullptr;
    // Under the collector's lock, so the target cannot be cleared half-read.
    // The thread that stopped the world holds that lock already.
    if (t_WorldStoppedHere)
        return static_cast<DravikObject*>(RevealWeak(t.weak.Slot(index)));
    return static_cast<DravikObject*>(GC_call_with_alloc_lock(RevealWeak, t.weak.Slot(index)));
}

void dravik_gchandle_free(uint32_t handle)
{
    uint32_t kind = handle & 7;
    if (handle == 0 || kind == 0 || kind > kHandlePinned)
        return;
    uint32_t index = (handle >> 3) - 1;
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    bool weak = kind == kHandleWeak || kind == kHandleWeakTrack;
    HandleSpace& space = weak ? t.weak : t.strong;
    if (index >= space.used)
        return;
    void** slot = space.Slot(index);
    if (weak)
    {
        // The collector must forget the link before the slot is reused; otherwise the death of the
        // old target would clear a handle made later in the same slot.
        if (kind == kHandleWeak)
            GC_unregister_disappearing_link(slot);
        else
            GC_unregister_long_link(slot);
    }
    __atomic_store_n(slot, nullptr, __ATOMIC_RELEASE);
    space.free.push_back(index);
    --t.live;
}

size_t dravik_gchandle_count()
{
    HandleTable& t = Handles();
    std::lock_guard<std::mutex> lock(t.mutex);
    return t.live;
}

// ---- liveness --------------------------------------------------------------

namespace
{
// Growable storage straight from the kernel: while the world is stopped a
// stopped thread may hold the allocator's lock, so the pass never mallocs.
template <class T>
class ScratchArray
{
public:
    ScratchArray() = default;
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;
    ~ScratchArray()
    {
        if (m_Data)
            munmap(m_Data, m_Capacity * sizeof(T));
    }
    // False when the kernel refuses the memory.
    bool Reserve(size_t capacity)
    {
        // Sizes are rounded up to whole pages: 1024 eight-byte pointers need 8192 bytes, exactly
        // two pages. If the kernel refuses, the old block and its contents stay in place.
        if (capacity <= m_Capacity)
            return true;
        const size_t pages = (capacity * sizeof(T) + kPage - 1) / kPage;
        void* data = m_Data ? mremap(m_Data, m_Capacity * sizeof(T), pages * kPage, MREMAP_MAYMOVE)
                            : mmap(nullptr, pages * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (data == MAP_FAILED)
            return false;
        m_Data = static_cast<T*>(data);
        m_Capacity = pages * kPage / sizeof(T);
        return true;
    }
    bool Push(T value)
    {
        if (m_Size == m_Capacity && !Reserve(m_Capacity * 2 + 64))
            return false;
        m_Data[m_Size++] = value;
        return true;
    }
    T Pop() { return m_Data[--m_Size]; }
    bool Empty() const { return m_Size == 0; }
    size_t Size() const { return m_Size; }
    void Clear() { m_Size = 0; }
    T* Data() { return m_Data; }

private:
    static constexpr size_t kPage = 4096;
    T* m_Data = nullptr;
    size_t m_Size = 0;
    size_t m_Capacity = 0;
};

// Open addressing over object addresses; fresh mmap memory reads as empty.
class VisitedSet
{
public:
    ~VisitedSet() { Release(m_Slots, m_Capacity); }
    // True when the object was not in the set.
    bool Insert(DravikObject* object)
    {
        // Keeps the table at most half full, so probing always meets an empty slot. The first 1024
        // slots take 512 objects, and the next insert doubles the table.
        if ((m_Count + 1) * 2 > m_Capacity && !Grow())
            return true;   // out of memory: visiting twice only costs time
        if (!Place(m_Slots, m_Capacity, object))
            return false;
        ++m_Count;
        return true;
    }

private:
    static size_t Hash(DravikObject* object) { return (reinterpret_cast<uintptr_t>(object) >> 4) * 0x9E3779B97F4A7C15ull; }
    static bool Place(DravikObject** slots, size_t capacity, DravikObject* object)
    {
        // Linear probing that wraps by masking, which requires a power-of-two capacity; Grow
        // starts at 1024 and doubles.
        for (size_t i = Hash(object) & (capacity - 1);; i = (i + 1) & (capacity - 1))
        {
            if (slots[i] == object)
                return false;
            if (!slots[i])
            {
                slots[i] = object;
                return true;
            }
        }
    }
    static void Release(DravikObject** slots, size_t capacity)
    {
        if (slots)
            munmap(slots, capacity * sizeof(DravikObject*));
    }
    bool Grow()
    {
        const size_t capacity = m_Capacity ? m_Capacity * 2 : 1024;
        void* memory = mmap(nullptr, capacity * sizeof(DravikObject*), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED)
            return false;
        auto* slots = static_cast<DravikObject**>(memory);
        // Positions depend on the capacity, so each entry is hashed again into the new table
        // before the old one is unmapped.
        for (size_t i = 0; i < m_Capacity; ++i)
            if (m_Slots[i])
                Place(slots, capacity, m_Slots[i]);
        Release(m_Slots, m_Capacity);
        m_Slots = slots;
        m_Capacity = capacity;
        return true;
    }

    DravikObject** m_Slots = nullptr;
    size_t m_Capacity = 0;
    size_t m_Count = 0;
};
} // namespace

struct DravikLivenessState
{
    DravikClass* filter;
    int capacity;
    DravikLivenessReport report;
    void* userData;
    DravikLivenessWorldCallback onWorldStarted;
    VisitedSet visited;
    ScratchArray<DravikObject*> pending;
    ScratchArray<DravikObject*> batch;
};

namespace
{
// The array is reused for the next batch, so the callback must copy what it wants to keep. It runs
// with the world stopped.
void Flush(DravikLivenessState* s)
{
    if (s->batch.Empty())
        return;
    s->report(s->batch.Data(), int(s->batch.Size()), s->userData);
    s->batch.Clear();
}

// The offsets of a value type count from the start of its boxed form. For a value stored inline,
// shift removes the header that is not there; for a whole object it is 0.
void PushReferences(DravikLivenessState* s, char* base, const std::vector<uint32_t>& offsets, size_t shift)
{
    for (uint32_t offset : offsets)
    {
        DravikObject* child = *reinterpret_cast<DravikObject**>(base + offset - shift);
        if (child)
            s->pending.Push(child);
    }
}

// Depth-first walk with an explicit stack, so a long linked list cannot exhaust the thread's
// stack. The visited set lasts for the whole pass, so later roots skip what earlier ones reached.
void Mark(DravikLivenessState* s, DravikObject* root)
{
    if (!root)
        return;
    s->pending.Push(root);
    while (!s->pending.Empty())
    {
        // An object may be pushed once for every reference to it; duplicates are dropped here,
        // which also ends cycles.
        DravikObject* o = s->pending.Pop();
        if (!s->visited.Insert(o))
            continue;
        DravikClass* k = o->klass;
        // A match does not end the walk: the references of a reported object are followed as well.
        if (dravik_class_is_subclass_of(k, s->filter, false))
        {
            s->batch.Push(o);
            if (int(s->batch.Size()) >= s->capacity)
                Flush(s);
        }
        // Array elements are not described by the array class's own field offsets. Reference
        // elements are pushed directly, value elements go through their type's offsets, and
        // elements without references are skipped whole.
        if (k->rank > 0)
        {
            auto* a = reinterpret_cast<DravikArray*>(o);
            DravikClass* e = k->elementClass;
            char* data = reinterpret_cast<char*>(a) + kDravikArrayHeaderSize;
            if (!e->valueType)
            {
                for (uint32_t i = 0; i < a->length; ++i)
                    if (DravikObject* child = reinterpret_cast<DravikObject**>(data)[i])
                        s->pending.Push(child);
            }
            else if (e->hasReferences)
                for (uint32_t i = 0; i < a->length; ++i)
                    PushReferences(s, data + size_t(i) * size_t(k->elementSize), e->referenceOffsets,
                                   kDravikObjectHeaderSize);
            continue;
        }
        PushReferences(s, reinterpret_cast<char*>(o), k->referenceOffsets, 0);
    }
}
} // namespace

DravikLivenessState* dravik_vorla_liveness_calculation_begin(DravikClass* filter, int capacity,
                                                             DravikLivenessReport report, void* userData,
                                                             DravikLivenessWorldCallback onWorldStarted,
                                                             DravikLivenessWorldCallback onWorldStopped)
{
    auto* s = new DravikLivenessState();
    s->filter = filter ? DravikReady(filter) : nullptr;
    // At least 1, as Mark flushes once the batch reaches this size.
    s->capacity = capacity > 0 ? capacity : 1;
    s->report = report;
    s->userData = userData;
    s->onWorldStarted = onWorldStarted;
    // Filled to this size and then flushed, the batch does not need to grow during the pass. The
    // pending stack starts at 1024 entries and grows from the kernel when needed.
    s->batch.Reserve(size_t(s->capacity));
    s->pending.Reserve(1024);
    // Class tables are walked while the world is stopped: a stopped thread
    // must not hold their lock.
    DravikMetadataLock().lock();
    // Returns with the collector's lock held, which is why the flag is set next: reading a weak
    // handle on this thread must not try to take that lock again.
    GC_stop_world_external();
    t_WorldStoppedHere = true;
    if (onWorldStopped)
        onWorldStopped();
    return s;
}

void dravik_vorla_liveness_calculation_from_root(DravikObject* root, DravikLivenessState* state)
{
    Mark(state, root);
    Flush(state);
}

void dravik_vorla_liveness_calculation_from_statics(DravikLivenessState* state)
{
    DravikForEachClass([state](DravikClass* k) {
        // Classes that are not ready or have no static storage hold no static references to
        // follow.
        if (!k->ready.load(std::memory_order_acquire) || !k->staticData)
            return;
        char* data = static_cast<char*>(k->staticData);
        for (DravikField* f : k->fields)
        {
            // Instance fields have no place in the static block, and literals are constants
            // without storage.
            if (!(f->flags & kDravikFieldStatic) || (f->flags & kDravikFieldLiteral))
                continue;
            // A reference field is itself a root. A value-type field is stored inline without a
            // header, so each inner offset is reduced by the header size: with a 16-byte header,
            // offset 24 means 8 bytes into the value.
            if (dravik_type_is_reference(f->type))
                Mark(state, *reinterpret_cast<DravikObject**>(data + f->offset));
            else if (f->type->klass && f->type->klass->valueType && !f->type->byRef && f->type->klass->hasReferences)
                for (uint32_t inner : f->type->klass->referenceOffsets)
                    Mark(state, *reinterpret_cast<DravikObject**>(data + f->offset + inner - kDravikObjectHeaderSize));
        }
    });
    Flush(state);
}

void dravik_vorla_liveness_calculation_end(DravikLivenessState* state)
{
    Flush(state);
    // Copied out because the state is deleted before the callback runs.
    DravikLivenessWorldCallback started = state->onWorldStarted;
    // Cleared before the restart releases the collector's lock; from then on, weak reads on this
    // thread must take it again.
    t_WorldStoppedHere = false;
    GC_start_world_external();
    DravikMetadataLock().unlock();
    // Deleted only after the restart, since a stopped thread could have held the allocator's lock
    // that delete needs.
    delete state;
    if (started)
        started();
}
