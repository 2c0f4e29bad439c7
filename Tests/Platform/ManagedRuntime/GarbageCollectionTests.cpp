#include "Tests/Platform/ManagedRuntime/DravikTestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
struct Node
{
    DravikObject header;
    Node* next;
    DravikString* name;
    int32_t id;
};

std::atomic<int> g_Finalized{0};
std::atomic<int> g_FinalizedOffThread{0};
std::thread::id g_TestThread;

void NodeFinalize(Node* self)
{
    if (self->id >= 1000)
    {
        g_Finalized.fetch_add(1);
        if (std::this_thread::get_id() != g_TestThread && dravik_gc_is_finalizer_thread())
            g_FinalizedOffThread.fetch_add(1);
    }
}

const DravikFieldDefinition kNodeFields[] = {
    {"next", "GCTests.Node", offsetof(Node, next)},
    {"name", "System.String", offsetof(Node, name)},
    {"id", "System.Int32", offsetof(Node, id)},
};
const DravikMethodDefinition kFinalizableMethods[] = {
    {"Finalize", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual, DravikInstanceThunkFor<&NodeFinalize>},
};
struct Registry
{
    DravikObject* held;
};
const DravikFieldDefinition kRegistryFields[] = {
    {"s_held", "System.Object", 0, kDravikFieldStatic | kDravikFieldPrivate},
};
const DravikClassDefinition kClasses[] = {
    {"GCTests", "Node", nullptr, kDravikClassPublic, sizeof(Node), kNodeFields},
    {"GCTests", "FinalizableNode", "GCTests.Node", kDravikClassPublic, sizeof(Node), {}, kFinalizableMethods},
    {"GCTests", "Registry", nullptr, kDravikClassPublic, sizeof(DravikObject), kRegistryFields, {}, {}, {}, nullptr,
     sizeof(Registry)},
};

DravikImage* Image()
{
    static DravikImage* image = [] {
        DravikImage* i = dravik_image_register("GCTests.dll");
        dravik_image_add_classes(i, kClasses);
        return i;
    }();
    return image;
}

DravikClass* Class(const char* name)
{
    return dravik_class_from_name(Image(), "GCTests", name);
}

Node* NewNode(const char* cls, int32_t id, Node* next)
{
    auto* n = reinterpret_cast<Node*>(dravik_object_new(Class(cls)));
    n->id = id;
    n->next = next;
    n->name = dravik_string_new(("node " + std::to_string(id)).c_str());
    return n;
}

__attribute__((noinline)) uint32_t MakeWeaklyHeld()
{
    return dravik_gchandle_new_weakref(&NewNode("Node", 1, nullptr)->header, false);
}

__attribute__((noinline)) uint32_t MakeStronglyHeldChain(int length)
{
    Node* head = nullptr;
    for (int i = length; i > 0; --i)
        head = NewNode("Node", i, head);
    return dravik_gchandle_new(&head->header, false);
}

__attribute__((noinline)) void MakeGarbage(int count)
{
    for (int i = 0; i < count; ++i)
        NewNode("FinalizableNode", 1000 + i, nullptr);
}

__attribute__((noinline)) void Churn(int objects)
{
    for (int i = 0; i < objects; ++i)
        dravik_array_new(CorlibClass("System", "Byte"), 256);
}

// Boxes dropped as soon as they are made: the highest the heap's part in use
// rose while they went by.
__attribute__((noinline)) int64_t PeakUsedWhileBoxing(int64_t boxes)
{
    DravikClass* int32 = CorlibClass("System", "Int32");
    int64_t peak = dravik_gc_get_used_size();
    for (int64_t i = 0; i < boxes; ++i)
    {
        const int32_t value = static_cast<int32_t>(i);
        dravik_value_box(int32, &value);
        if (i % 1024 == 0)
            peak = std::max(peak, dravik_gc_get_used_size());
    }
    return peak;
}

using GarbageCollectionTests = DravikTest;

// Each page of the heap that garbage fills becomes resident memory, so a
// steady stream of short-lived objects must be taken back after a few MiB,
// not once the heap has no room left.
TEST_F(GarbageCollectionTests, ShortLivedObjectsAreTakenBackBeforeTheyFillTheHeap)
{
    CollectThoroughly();
    const int64_t usedBefore = dravik_gc_get_used_size();
    const int64_t heapBefore = dravik_gc_get_heap_size();
    // 1.5 million boxes of 32 bytes (a 16-byte header and the value, rounded): 48 MiB.
    const int64_t peak = PeakUsedWhileBoxing(1536 * 1024);
    EXPECT_LT(peak - usedBefore, int64_t(16) << 20) << "in use before " << usedBefore << ", heap " << heapBefore;
    EXPECT_LT(dravik_gc_get_heap_size() - heapBefore, int64_t(16) << 20) << "heap before " << heapBefore;
}

TEST_F(GarbageCollectionTests, WeakHandleReadsNullOnceItsObjectIsCollected)
{
    uint32_t weak = MakeWeaklyHeld();
    ASSERT_NE(weak, 0u);
    EXPECT_TRUE(dravik_gchandle_is_weak(weak));
    CollectThoroughly();
    EXPECT_EQ(dravik_gchandle_get_target(weak), nullptr);
    dravik_gchandle_free(weak);
}

__attribute__((noinline)) uint32_t WeakToTarget(uint32_t strong)
{
    return dravik_gchandle_new_weakref(dravik_gchandle_get_target(strong), false);
}

__attribute__((noinline)) bool ChainIsIntact(uint32_t strong, uint32_t weakToHead, int length)
{
    auto* n = reinterpret_cast<Node*>(dravik_gchandle_get_target(strong));
    if (!n || dravik_gchandle_get_target(weakToHead) != &n->header)
        return false;
    for (int i = 1; i <= length; ++i, n = n->next)
        if (!n || n->id != i || dravik_string_to_utf8(n->name) != "node " + std::to_string(i))
            return false;
    return n == nullptr;
}

TEST_F(GarbageCollectionTests, StrongHandleKeepsTheObjectAndItsReferencesUnderPressure)
{
    uint32_t strong = MakeStronglyHeldChain(50);
    uint32_t weakToHead = WeakToTarget(strong);
    for (int round = 0; round < 5; ++round)
    {
        Churn(20000);
        CollectThoroughly();
    }
    EXPECT_TRUE(ChainIsIntact(strong, weakToHead, 50));

    // Once released, the chain goes too.
    dravik_gchandle_free(strong);
    CollectThoroughly();
    EXPECT_EQ(dravik_gchandle_get_target(weakToHead), nullptr);
    dravik_gchandle_free(weakToHead);
}

TEST_F(GarbageCollectionTests, HandleValuesAndRelease)
{
    DravikObject* o = dravik_object_new(Class("Node"));
    size_t before = dravik_gchandle_count();
    uint32_t pinned = dravik_gchandle_new(o, true);
    uint32_t weak = dravik_gchandle_new_weakref(o, true);
    EXPECT_NE(pinned, 0u);
    EXPECT_NE(pinned, weak);
    EXPECT_FALSE(dravik_gchandle_is_weak(pinned));
    EXPECT_EQ(dravik_gchandle_get_target(pinned), o);
    EXPECT_EQ(dravik_gchandle_get_target(weak), o);
    EXPECT_EQ(dravik_gchandle_count(), before + 2);
    dravik_gchandle_free(pinned);
    dravik_gchandle_free(weak);
    EXPECT_EQ(dravik_gchandle_count(), before);
    EXPECT_EQ(dravik_gchandle_get_target(pinned), nullptr);
    EXPECT_EQ(dravik_gchandle_get_target(0), nullptr);
    uint32_t none = dravik_gchandle_new_weakref(nullptr, false);
    EXPECT_EQ(dravik_gchandle_get_target(none), nullptr);
    dravik_gchandle_free(none);
    EXPECT_EQ(dravik_gc_max_generation(), 0);
}

TEST_F(GarbageCollectionTests, FinalizersRunOnTheFinalizerThread)
{
    g_TestThread = std::this_thread::get_id();
    g_Finalized = 0;
    g_FinalizedOffThread = 0;
    MakeGarbage(100);
    for (int i = 0; i < 10 && g_Finalized.load() < 90; ++i)
        CollectThoroughly();
    // The collector is conservative: a few may stay reachable through stale words.
    EXPECT_GE(g_Finalized.load(), 90);
    EXPECT_EQ(g_FinalizedOffThread.load(), g_Finalized.load());
    EXPECT_NE(dravik_gc_finalizer_thread_id(), std::thread::id());
    EXPECT_NE(dravik_gc_finalizer_thread_id(), g_TestThread);
}

TEST_F(GarbageCollectionTests, AttachedThreadHasItsStackScanned)
{
    std::mutex mutex;
    std::condition_variable changed;
    int stage = 0;
    bool intact = false;
    uint32_t weak = 0;
    std::thread worker([&] {
        DravikThread* thread = dravik_thread_attach(dravik_get_root_domain());
        EXPECT_EQ(dravik_thread_current(), thread);
        EXPECT_EQ(dravik_thread_attach(dravik_get_root_domain()), thread);
        EXPECT_FALSE(dravik_thread_is_main());
        // Held only by this thread's stack.
        Node* volatile local = NewNode("Node", 77, NewNode("Node", 78, nullptr));
        weak = dravik_gchandle_new_weakref(&local->header, false);
        {
            std::unique_lock<std::mutex> lock(mutex);
            stage = 1;
            changed.notify_all();
            changed.wait(lock, [&] { return stage == 2; });
        }
        Node* n = local;
        intact = n->id == 77 && n->next && n->next->id == 78 && dravik_string_to_utf8(n->next->name) == "node 78" &&
                 dravik_gchandle_get_target(weak) == &n->header;
        dravik_thread_detach(thread);
        EXPECT_EQ(dravik_thread_current(), nullptr);
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return stage == 1; });
    }
    Churn(20000);
    CollectThoroughly();
    EXPECT_NE(dravik_gchandle_get_target(weak), nullptr);
    {
        std::lock_guard<std::mutex> lock(mutex);
        stage = 2;
        changed.notify_all();
    }
    worker.join();
    EXPECT_TRUE(intact);
    dravik_gchandle_free(weak);
    EXPECT_TRUE(dravik_thread_is_main());
}

TEST_F(GarbageCollectionTests, LivenessPassReportsReachableObjectsOfAClass)
{
    Node* chain = NewNode("Node", 1, NewNode("FinalizableNode", 2000000, NewNode("Node", 3, nullptr)));
    DravikArray* array = dravik_array_new(Class("Node"), 3);
    dravik_array_data<Node*>(array)[0] = chain->next->next;
    dravik_array_data<Node*>(array)[2] = NewNode("Node", 4, nullptr);
    DravikField* held = dravik_class_get_field_from_name(Class("Registry"), "s_held");
    Node* staticNode = NewNode("Node", 5, nullptr);
    dravik_field_static_set_value(held, &staticNode);

    struct Seen
    {
        std::vector<int32_t> ids;
        std::vector<int> batches;
        int stopped = 0;
        int started = 0;
    };
    static Seen seen;
    seen = Seen();
    auto report = [](DravikObject** objects, int count, void*) {
        seen.batches.push_back(count);
        for (int i = 0; i < count; ++i)
            seen.ids.push_back(reinterpret_cast<Node*>(objects[i])->id);
    };
    DravikLivenessState* state = dravik_vorla_liveness_calculation_begin(
        Class("Node"), 2, report, nullptr, [] { ++seen.started; }, [] { ++seen.stopped; });
    EXPECT_EQ(seen.stopped, 1);
    dravik_vorla_liveness_calculation_from_root(&chain->header, state);
    dravik_vorla_liveness_calculation_from_root(&array->object, state);
    dravik_vorla_liveness_calculation_from_root(&chain->header, state);   // already marked
    dravik_vorla_liveness_calculation_from_statics(state);
    dravik_vorla_liveness_calculation_end(state);
    EXPECT_EQ(seen.started, 1);
    std::sort(seen.ids.begin(), seen.ids.end());
    EXPECT_EQ(seen.ids, (std::vector<int32_t>{1, 3, 4, 5, 2000000}));
    for (int count : seen.batches)
        EXPECT_LE(count, 2);

    // Filtering by the subclass reports only its instances.
    seen = Seen();
    state = dravik_vorla_liveness_calculation_begin(Class("FinalizableNode"), 10, report, nullptr, nullptr, nullptr);
    dravik_vorla_liveness_calculation_from_root(&chain->header, state);
    dravik_vorla_liveness_calculation_end(state);
    EXPECT_EQ(seen.ids, (std::vector<int32_t>{2000000}));
    Node* none = nullptr;
    dravik_field_static_set_value(held, &none);
}

// A second attached thread keeps moving one object between two holders (the
// new reference is written before the old one is cleared, so the object is
// reachable at every instant). Reports are slow, so that between reading one
// holder and the other the mover would have had time to run. Each pass must
// still find the object: the mover is stopped while the pass runs.
TEST_F(GarbageCollectionTests, LivenessPassSeesEveryReachableObjectWhileAnotherThreadRewritesReferences)
{
    Node* first = NewNode("Node", 1, nullptr);
    Node* second = NewNode("Node", 2, nullptr);
    Node* moved = NewNode("Node", 42, nullptr);
    first->next = moved;
    DravikArray* holders = dravik_array_new(Class("Node"), 2);
    dravik_array_data<Node*>(holders)[0] = first;
    dravik_array_data<Node*>(holders)[1] = second;
    const uint32_t keep = dravik_gchandle_new(&holders->object, false);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> moves{0};
    std::thread mover([&] {
        DravikThread* thread = dravik_thread_attach(dravik_get_root_domain());
        Node* from = first;
        Node* to = second;
        while (!stop.load(std::memory_order_relaxed))
        {
            __atomic_store_n(&to->next, moved, __ATOMIC_RELEASE);
            __atomic_store_n(&from->next, nullptr, __ATOMIC_RELEASE);
            std::swap(from, to);
            moves.fetch_add(1, std::memory_order_relaxed);
        }
        dravik_thread_detach(thread);
    });
    while (moves.load() < 1000)
        std::this_thread::yield();

    // Reported while the world is stopped: no allocation here.
    static std::atomic<int> s_Found;
    auto report = [](DravikObject** objects, int count, void*) {
        for (int i = 0; i < count; ++i)
            if (reinterpret_cast<Node*>(objects[i])->id == 42)
                s_Found.fetch_add(1);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    };
    constexpr int kPasses = 200;
    int missed = 0;
    uint64_t movesDuringPasses = 0;
    for (int pass = 0; pass < kPasses; ++pass)
    {
        s_Found = 0;
        DravikLivenessState* state = dravik_vorla_liveness_calculation_begin(Class("Node"), 1, report, nullptr, nullptr, nullptr);
        const uint64_t atStop = moves.load();
        dravik_vorla_liveness_calculation_from_root(&holders->object, state);
        movesDuringPasses += moves.load() - atStop;
        dravik_vorla_liveness_calculation_end(state);
        if (s_Found.load() != 1)
            ++missed;
        // The mover runs between passes.
        const uint64_t resumed = moves.load();
        while (moves.load() < resumed + 100)
            std::this_thread::yield();
    }
    stop = true;
    mover.join();
    dravik_gchandle_free(keep);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(movesDuringPasses, 0u);
}
} // namespace

namespace
{
void ThrowingFinalize(DravikObject*)
{
    dravik_raise_exception(dravik_get_exception_invalid_operation("from a finalizer"));
}
const DravikMethodDefinition kThrowingMethods[] = {
    {"Finalize", "System.Void", "", kDravikMethodFamily | kDravikMethodVirtual, DravikInstanceThunkFor<&ThrowingFinalize>},
};
const DravikClassDefinition kThrowingClasses[] = {
    {"GCTests", "ThrowingFinalizer", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kThrowingMethods},
};

std::atomic<int> g_Reported{0};
std::atomic<bool> g_ReportedOffThread{true};

__attribute__((noinline)) void MakeThrowingGarbage(DravikClass* k)
{
    for (int i = 0; i < 20; ++i)
        dravik_object_new(k);
}

TEST_F(GarbageCollectionTests, FinalizerExceptionsGoToTheUnhandledExceptionHook)
{
    DravikImage* image = dravik_image_register("GCThrowTests.dll");
    dravik_image_add_classes(image, kThrowingClasses);
    DravikClass* k = dravik_class_from_name(image, "GCTests", "ThrowingFinalizer");
    std::thread::id self = std::this_thread::get_id();
    static std::thread::id s_Self;
    s_Self = self;
    dravik_install_unhandled_exception_hook(
        [](DravikObject* e, void*) {
            if (std::string(dravik_class_get_name(e->klass)) == "InvalidOperationException")
                g_Reported.fetch_add(1);
            if (std::this_thread::get_id() == s_Self)
                g_ReportedOffThread = false;
        },
        nullptr);
    MakeThrowingGarbage(k);
    for (int i = 0; i < 10 && g_Reported.load() < 15; ++i)
        CollectThoroughly();
    dravik_install_unhandled_exception_hook(nullptr, nullptr);
    EXPECT_GE(g_Reported.load(), 15);
    EXPECT_TRUE(g_ReportedOffThread.load());
}
} // namespace
