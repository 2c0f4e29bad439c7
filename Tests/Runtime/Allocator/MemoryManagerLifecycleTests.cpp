// Start-up variants and shut-down of the process-wide manager. Each case runs
// in a child process that starts from a manager nobody has started yet.
#include "Runtime/Allocator/MemoryManager.h"

#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/DebugAllocator.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
// A gtest assertion that fails in the child does not reach the parent, so a failed check ends the
// child with code 1 where EXPECT_EXIT waits for 0. Reaching the _exit(0) at the end of a child
// function therefore means that its checks passed. _exit also skips atexit handlers and static
// destructors, and it flushes no streams, hence the explicit flush.
#define CHILD_CHECK(cond)                                                  \
    do                                                                     \
    {                                                                      \
        if (!(cond))                                                       \
        {                                                                  \
            std::fprintf(stderr, "check failed: %s\n", #cond);            \
            std::fflush(stderr);                                           \
            _exit(1);                                                      \
        }                                                                  \
    } while (0)

// A forked child inherits the parent's manager, so its start-up is a first one only if the parent
// has not started the manager. The tests ask this before they fork and skip otherwise.
bool ManagerUntouched()
{
    return !GetMemoryManager().IsActive() && GetMemoryManager().GetAllocatorCount() == 0;
}

// Starts the manager with the given command line and checks the debug set-up.
void StartWithDebugSwitch(const char* value, int expectedMode)
{
    // Static storage keeps the array valid after this function, however long the argument pointers
    // are used.
    static const char* argv[] = {"player", "-debugallocator", value, nullptr};
    argv[2] = value;
    // A null value shortens the count to 2, so the switch stands last with nothing after it. The
    // arguments must be set before StaticInitialize, which picks the allocators by them.
    SetupArgv(value ? 3 : 2, argv);
    MemoryManager::StaticInitialize();
    MemoryManager& mm = GetMemoryManager();
    CHILD_CHECK(mm.IsActive());
    CHILD_CHECK(mm.IsDebugAllocatorInUse());
    // Debug mode builds two allocators only, against eight in the shut-down case below. The names
    // are checked by index because the cast that follows relies on index 0 being the debug
    // allocator.
    CHILD_CHECK(mm.GetAllocatorCount() == 2);
    CHILD_CHECK(std::strcmp(mm.GetAllocatorAtIndex(0)->GetName(), "ALLOC_DEBUG") == 0);
    CHILD_CHECK(std::strcmp(mm.GetAllocatorAtIndex(1)->GetName(), "ALLOC_TEMP_THREAD") == 0);
    DebugAllocator* debug = static_cast<DebugAllocator*>(mm.GetAllocatorAtIndex(0));
    CHILD_CHECK(debug->GetBufferOverrunProtectionMode() == expectedMode);
    // A spread of label numbers must all end at the debug allocator, whichever heap would serve
    // them otherwise.
    for (int label : {0, 1, 2, 3, 6, 9, 20, 51, 58, 126})
    {
        void* p = malloc_internal(48, 16, MemLabelId{label}, kAllocateOptionNone, __FILE__, __LINE__);
        CHILD_CHECK(p != nullptr);
        CHILD_CHECK(mm.GetAllocatorContainingPtr(p) == debug);
        free_alloc_internal(p, MemLabelId{label});
    }
    // No thread gets a stack allocator in this mode.
    CHILD_CHECK(!mm.GetAllocatorAtIndex(1)->IsAssigned());
    _exit(0);
}

// Blocks made before start-up are the bootstrap heap's whatever their label.
// The allocators that serve the labels afterwards (the thread's stack, the job
// allocators and the default heap, or the debug allocator for every label)
// must hand them to their owner, never read them as blocks of their own.
void BlocksMadeBeforeStartUpGoBackToTheBootstrapHeap(bool debug)
{
    static const char* argv[] = {"player", "-debugallocator", nullptr};
    // The array stays the same; a count of 1 simply hides the switch.
    SetupArgv(debug ? 2 : 1, argv);
    MemoryManager& mm = GetMemoryManager();
    BaseAllocator* bootstrap = mm.GetBootstrapAllocator();
    // Taken before the blocks are made, so the count has to come back to exactly this value once
    // they are all freed or moved.
    const int before = bootstrap->GetNumberOfAllocations();
    const int labels[] = {0, 1, 2, 3, 4, 6};
    constexpr int kCount = 6;
    void* freed[kCount];
    char* grown[kCount];
    for (int n = 0; n < kCount; ++n)
    {
        // Each label gets two blocks, one to free and one to grow after start-up, so both ways
        // back to the bootstrap heap are tried.
        freed[n] = VORLA_MALLOC(MemLabelId{labels[n]}, 48);
        grown[n] = static_cast<char*>(VORLA_MALLOC(MemLabelId{labels[n]}, 40));
        // The pattern is shifted by the label's index: block 0 starts with 0, block 1 with 1. A
        // mix-up between blocks would show.
        for (int i = 0; i < 40; ++i)
            grown[n][i] = char(i + n);
    }
    MemoryManager::StaticInitialize();
    CHILD_CHECK(mm.IsDebugAllocatorInUse() == debug);
    // Captures from here on, so the empty text checked below means that no allocator complained
    // about a block it does not own.
    LogCapture log;
    for (int n = 0; n < kCount; ++n)
    {
        VORLA_FREE(MemLabelId{labels[n]}, freed[n]);
        // Growing has to take the new block from the label's present allocator, copy the 40 bytes
        // and give the old block back to the bootstrap heap.
        grown[n] = static_cast<char*>(VORLA_REALLOC(MemLabelId{labels[n]}, grown[n], 4000));
        CHILD_CHECK(grown[n] != nullptr);
        CHILD_CHECK(mm.GetAllocatorContainingPtr(grown[n]) != bootstrap);
        for (int i = 0; i < 40; ++i)
            CHILD_CHECK(grown[n][i] == char(i + n));
    }
    // Twelve blocks were made: six were freed and six moved out, so none is left over.
    CHILD_CHECK(bootstrap->GetNumberOfAllocations() == before);
    CHILD_CHECK(log.Text().empty());
    for (int n = 0; n < kCount; ++n)
        VORLA_FREE(MemLabelId{labels[n]}, grown[n]);
    _exit(0);
}

#if !VORLA_SANITIZER_BUILD
// Without a value the switch selects mode 2. Index 64 is the first byte past the block, and the
// write itself must end the process: if it went through, the function would return and
// EXPECT_DEATH would fail.
void OverrunUnderDebugAllocator()
{
    static const char* argv[] = {"player", "-debugallocator", nullptr};
    SetupArgv(2, argv);
    MemoryManager::StaticInitialize();
    char* p = static_cast<char*>(VORLA_MALLOC(kMemDefault, 64));
    p[64] = 1;
}
#endif

// Follows one label through three phases: before start-up and after shut-down the bootstrap heap
// serves it, in between the default heap does.
void ShutDownAndCheckBootstrapRouting()
{
    static const char* argv[] = {"player", "-systemallocator", nullptr};
    SetupArgv(2, argv);
    MemoryManager& mm = GetMemoryManager();
    BaseAllocator* bootstrap = mm.GetBootstrapAllocator();
    void* early = VORLA_MALLOC(kMemString, 100);
    CHILD_CHECK(bootstrap->Contains(early));
    // Counted with `early` still live, which is why the last check subtracts one for it. That
    // check is an upper bound, so other bootstrap blocks may have been freed in the meantime.
    int bootstrapBlocks = bootstrap->GetNumberOfAllocations();
    MemoryManager::StaticInitialize();
    CHILD_CHECK(mm.IsActive() && !mm.IsDebugAllocatorInUse());
    // This switch leaves eight allocators in place, and kMemString is still served by the default
    // heap.
    CHILD_CHECK(mm.GetAllocatorCount() == 8);
    void* late = VORLA_MALLOC(kMemString, 100);
    CHILD_CHECK(std::strcmp(mm.GetAllocatorContainingPtr(late)->GetName(), "ALLOC_DEFAULT") == 0);
    VORLA_FREE(kMemString, late);
    MemoryManager::FrameMaintenance(true);
    MemoryManager::StaticDestroy();
    CHILD_CHECK(!mm.IsActive());
    CHILD_CHECK(mm.GetAllocatorCount() == 0);
    // After the shut-down the ordinary label and the temporary one resolve to the same heap.
    CHILD_CHECK(mm.GetAllocator(kMemString) == bootstrap);
    CHILD_CHECK(mm.GetAllocator(kMemTempAlloc) == bootstrap);
    void* after = VORLA_MALLOC(kMemTexture, 100);
    CHILD_CHECK(bootstrap->Contains(after));
    VORLA_FREE(kMemTexture, after);
    // The default heap may still keep `late` for this thread: a request of
    // its size is the bootstrap heap's all the same.
    void* afterFreedSize = VORLA_MALLOC(kMemString, 100);
    CHILD_CHECK(afterFreedSize != late && bootstrap->Contains(afterFreedSize));
    VORLA_FREE(kMemString, afterFreedSize);
    VORLA_FREE(kMemString, early);
    CHILD_CHECK(bootstrap->GetNumberOfAllocations() <= bootstrapBlocks - 1);
    // Starting again does not build a second set of allocators.
    MemoryManager::StaticInitialize();
    // Shut-down is final for the process: a later start leaves the manager inactive.
    CHILD_CHECK(!mm.IsActive());
    _exit(0);
}
// Threads the engine never joins keep allocating and freeing across the
// shut-down: a ring of blocks under labels of the default heaps, the
// new/delete heap and the temporary label.
struct ChurnThreads
{
    static constexpr int kThreads = 4;
    static constexpr int kRing = 64;
    std::atomic<bool> stop{false};
    // One counter for each thread, written by that thread alone and read by WaitForSteps.
    std::atomic<long> steps[kThreads] = {};
    std::vector<std::thread> threads;

    // Runs on each thread. Every step replaces one ring slot, so a block lives for 64 steps, and
    // those live at the shut-down are freed some time after it.
    static void Churn(ChurnThreads* self, int index)
    {
        static const MemLabelId labels[] = {kMemDefault, kMemTexture, kMemBaseObject, kMemTempAlloc, kMemString};
        struct Block
        {
            void* p = nullptr;
            MemLabelId label{};
            char* object = nullptr;
        } ring[kRing];
        // Relaxed order is enough, as the flag only ends the loop and publishes no other data.
        for (long step = 0; !self->stop.load(std::memory_order_relaxed); ++step)
        {
            Block& b = ring[step % kRing];
            // The block must be freed under the label stored with it, because the slot's label
            // changes from round to round: on thread 0, slot 0 uses label index 0 at step 0 and
            // index 64 % 5 = 4 at step 64.
            if (b.p)
                free_alloc_internal(b.p, b.label);
            delete[] b.object;
            b.label = labels[(step + index) % 5];
            b.p = malloc_internal(16 + size_t(step % 700), 16, b.label, kAllocateOptionNone, __FILE__, __LINE__);
            // Sizes run from 16 to 715, so 16 bytes always fit.
            std::memset(b.p, int(step), 16);
            // Goes through operator new and delete[], so that path is kept busy across the
            // shut-down too.
            b.object = new char[24 + step % 200];
            self->steps[index].store(step, std::memory_order_relaxed);
        }
        // Everything still live is freed after the shut-down.
        for (Block& b : ring)
        {
            // There is no null check here: the thread must have filled its ring before the stop.
            // The caller's waits of 2000 steps take it round the 64 slots about 31 times.
            free_alloc_internal(b.p, b.label);
            delete[] b.object;
        }
    }
    // The threads keep a pointer to this object, so it has to stay in place until Join. Destroying
    // a thread that is still joinable would terminate the process.
    void Start()
    {
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back(Churn, this, i);
    }
    // Each thread has gone through at least n more steps.
    void WaitForSteps(long n)
    {
        // All starting points are read before any waiting, so steps that one thread makes while
        // another is waited for still count.
        long start[kThreads];
        for (int i = 0; i < kThreads; ++i)
            start[i] = steps[i].load();
        for (int i = 0; i < kThreads; ++i)
            while (steps[i].load() < start[i] + n)
                std::this_thread::yield();
    }
    void Join()
    {
        // The flag has to be set first, or the joins would wait forever.
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }
};

// Works on saved pointers because the manager lists no allocators after the shut-down, while the
// heaps are still asked for their counts.
int TotalAllocations(const std::vector<BaseAllocator*>& allocators)
{
    int n = 0;
    for (BaseAllocator* a : allocators)
        n += a->GetNumberOfAllocations();
    return n;
}

void ShutDownWhileOtherThreadsAllocate()
{
    MemoryManager::StaticInitialize();
    MemoryManager& mm = GetMemoryManager();
    std::vector<BaseAllocator*> heaps; // the default heaps, whose counts are exact
    for (int i = 0; i < mm.GetAllocatorCount(); ++i)
        if (std::strcmp(mm.GetAllocatorAtIndex(i)->GetName(), "ALLOC_DEFAULT") == 0 || std::strcmp(mm.GetAllocatorAtIndex(i)->GetName(), "ALLOC_GFX") == 0 ||
            std::strcmp(mm.GetAllocatorAtIndex(i)->GetName(), "ALLOC_GAMEOBJECT") == 0)
            heaps.push_back(mm.GetAllocatorAtIndex(i));
    CHILD_CHECK(heaps.size() == 3);
    BaseAllocator* defaultHeap = mm.GetAllocator(kMemDefault);
    // Made before the count is taken, so `before` includes it, and it stays live across the
    // shut-down.
    char* kept = static_cast<char*>(VORLA_MALLOC(kMemDefault, 300));
    std::memset(kept, 0x6B, 300);
    int before = TotalAllocations(heaps);

    ChurnThreads churn;
    churn.Start();
    // Long enough for each ring to fill, so the shut-down meets live blocks of every thread.
    churn.WaitForSteps(2000);
    MemoryManager::FrameMaintenance(true);
    MemoryManager::StaticDestroy();
    CHILD_CHECK(!mm.IsActive());
    CHILD_CHECK(mm.GetAllocatorCount() == 0);
    // Another 2000 steps renew every slot several times, so blocks from before the shut-down are
    // freed while the manager is already inactive.
    churn.WaitForSteps(2000);
    churn.Join();

    // Every block the threads made before the shut-down went back to its
    // own heap, however late it was freed; the shut-down itself freed one
    // (the main thread's temporary allocator).
    CHILD_CHECK(TotalAllocations(heaps) == before - 1);
    // The manager lists no allocators any more but still finds the retired heap that owns a block;
    // the free and the growth of old blocks depend on this.
    CHILD_CHECK(mm.GetAllocatorContainingPtr(kept) == defaultHeap);
    // A block of a retired heap grown after the shut-down moves to the
    // bootstrap heap with its bytes.
    char* grown = static_cast<char*>(VORLA_REALLOC(kMemDefault, kept, 5000));
    CHILD_CHECK(mm.GetBootstrapAllocator()->Contains(grown));
    for (int i = 0; i < 300; ++i)
        CHILD_CHECK(grown[i] == 0x6B);
    // One less for the main thread's temporary allocator and one less for `kept`, whose old block
    // went back to its heap when it moved.
    CHILD_CHECK(TotalAllocations(heaps) == before - 2);
    VORLA_FREE(kMemDefault, grown);
    _exit(0);
}
} // namespace

// GoogleTest runs suites whose names end in DeathTest before the others, so in a full run these
// cases come before the tests below that start the manager in the parent.
TEST(MemoryManagerStartUpDeathTest, ShutDownWhileOtherThreadsAllocateAndFree)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    if (!ManagerUntouched())
        GTEST_SKIP() << "the manager was started by an earlier test of this process";
    EXPECT_EXIT(ShutDownWhileOtherThreadsAllocate(), ::testing::ExitedWithCode(0), "");
}

TEST(MemoryManagerStartUpDeathTest, DebugAllocatorSwitchSelectsGuardMode)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    if (!ManagerUntouched())
        GTEST_SKIP() << "the manager was started by an earlier test of this process";
    struct Case
    {
        const char* value; // null: no value
        int mode;
    };
    // A value that is not a number and a missing value both select mode 2.
    const Case cases[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"x", 2}, {nullptr, 2}};
    for (const Case& c : cases)
    {
        // Each case forks its own child, so the parent's manager stays unstarted for the next one.
        EXPECT_EXIT(StartWithDebugSwitch(c.value, c.mode), ::testing::ExitedWithCode(0), "") << (c.value ? c.value : "(none)");
    }
}

TEST(MemoryManagerStartUpDeathTest, BlocksMadeBeforeStartUpGoBackToTheBootstrapHeap)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    if (!ManagerUntouched())
        GTEST_SKIP() << "the manager was started by an earlier test of this process";
    for (bool debug : {false, true})
        EXPECT_EXIT(BlocksMadeBeforeStartUpGoBackToTheBootstrapHeap(debug), ::testing::ExitedWithCode(0), "") << debug;
}

#if !VORLA_SANITIZER_BUILD
TEST(MemoryManagerStartUpDeathTest, DebugAllocatorGuardPageCatchesOverrun)
{
    if (!ManagerUntouched())
        GTEST_SKIP() << "the manager was started by an earlier test of this process";
    EXPECT_DEATH(OverrunUnderDebugAllocator(), "");
}
#endif

TEST(MemoryManagerStartUpDeathTest, ShutDownRoutesBackToBootstrapHeap)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    if (!ManagerUntouched())
        GTEST_SKIP() << "the manager was started by an earlier test of this process";
    EXPECT_EXIT(ShutDownAndCheckBootstrapRouting(), ::testing::ExitedWithCode(0), "");
}

namespace
{
// Filled on the probed thread and read by the test once that thread has exited, so it needs no
// lock.
struct ThreadProbe
{
    bool assigned = false;
    const char* owner = nullptr;
    const char* overflowOwner = nullptr;
    size_t reserved = 0;
};

// Has to run on the new thread, because IsAssigned and the temporary label answer for the calling
// thread.
void* ProbeTempAllocator(void* user)
{
    ThreadProbe* probe = static_cast<ThreadProbe*>(user);
    MemoryManager& mm = GetMemoryManager();
    BaseAllocator* front = mm.GetAllocator(kMemTempAlloc);
    probe->assigned = front->IsAssigned();
    void* p = VORLA_MALLOC(kMemTempAlloc, 1000);
    probe->owner = mm.GetAllocatorContainingPtr(p)->GetName();
    // This size must stay above each stack size the test sets, 256 KiB among them, or the block
    // would not overflow.
    void* big = VORLA_MALLOC(kMemTempAlloc, 300 * 1024);
    probe->overflowOwner = mm.GetAllocatorContainingPtr(big)->GetName();
    // Read while the thread is alive, since its stack is given back when it exits.
    probe->reserved = front->GetReservedMemorySize();
    VORLA_FREE(kMemTempAlloc, big);
    VORLA_FREE(kMemTempAlloc, p);
    return nullptr;
}
} // namespace

TEST(MemoryManagerThreads, EngineThreadGetsAndReturnsItsTemporaryAllocator)
{
#if VORLA_USE_SYSTEM_ALLOCATOR
    GTEST_SKIP() << "every label goes to the system heap in this build";
#endif
    MemoryManager::StaticInitialize();
    BaseAllocator* front = GetMemoryManager().GetAllocator(kMemTempAlloc);
    // The reserved size covers the stacks of all threads, so the sums below hold only if no other
    // thread gains or loses one during the test.
    size_t reservedBefore = front->GetReservedMemorySize();
    for (uint64_t size : {Thread::kDefaultTempAllocatorSize, uint64_t(256 * 1024)})
    {
        ThreadProbe probe;
        Thread thread;
        thread.SetName("TempProbe");
        thread.SetTempAllocatorSize(size);
        ASSERT_TRUE(thread.Run(ProbeTempAllocator, &probe));
        // The probe and the reserved size may be read only after this: the thread has then
        // finished writing and returned its stack.
        thread.WaitForExit(false);
        EXPECT_TRUE(probe.assigned);
        EXPECT_STREQ(probe.owner, "ALLOC_TEMP_THREAD");
        EXPECT_STREQ(probe.overflowOwner, "ALLOC_DEFAULT"); // other threads overflow to label 3
        EXPECT_EQ(probe.reserved, reservedBefore + size);
        // The thread's stack allocator is gone with it.
        EXPECT_EQ(front->GetReservedMemorySize(), reservedBefore);
    }
}

TEST(MemoryManager, OutOfMemoryReportTooLongForItsBufferPrintsShortForm)
{
    MemoryManager::StaticInitialize();
    // A file name of 40000 characters makes the full report overflow its buffer. The short form
    // must then replace the report as a whole, so neither its request line nor its overview may
    // show up.
    std::string file(40000, 'f');
    testing::internal::CaptureStdout();
    GetMemoryManager().OutOfMemoryError(100, 16, kMemDefault, 1, file.c_str());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Could not allocate memory: System out of memory!\n"), std::string::npos);
    EXPECT_EQ(out.find("Trying to allocate"), std::string::npos);
    EXPECT_EQ(out.find("Memory overview"), std::string::npos);
}
