/*
 * Tests how native code keeps managed objects alive: through strong and weak handles, and through
 * the stacks of threads that attach to the runtime. Objects are created in helpers or on other
 * threads, collections are forced, and the survivors are then read back field by field. Two
 * shorter tests cover the string view passed to internal calls and a per-thread slot for the
 * behaviour being transferred. Tests that use a second thread collect its findings in variables
 * and check them after it has finished.
 */
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Scripting/ICallString.h"
#include "Runtime/Scripting/ScopedThreadAttach.h"
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

using namespace ScriptingTests;

namespace
{
// Not inlined, so that the only strong reference is gone with this frame. Inlined, it could stay
// in the test's frame and keep the node from being collected.
__attribute__((noinline)) void MakeWeak(ScriptingGCHandle& handle)
{
    handle.AcquireWeak(reinterpret_cast<ScriptingObjectPtr>(NewNode("Node", 1, nullptr)));
}

__attribute__((noinline)) void MakeStrongChain(ScriptingGCHandle& handle, int length)
{
    handle.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(MakeLocalChain(length)));
}

// Expects ids counting up from 0, matching names, and a null link after the last node: for a
// length of 50, ids 0 to 49 and then the end. It starts from the cached object, so it suits strong
// handles; a weak one caches null.
bool ChainIntact(const ScriptingGCHandle& handle, int length)
{
    const NodeView* n = reinterpret_cast<const NodeView*>(handle.GetCachedObject());
    for (int i = 0; i < length; ++i, n = n->next)
    {
        if (n == nullptr || n->id != i || dravik_string_to_utf8(n->name) != "node " + std::to_string(i))
            return false;
    }
    return n == nullptr;
}
} // namespace

TEST(ScriptingGCHandle, WeakTargetIsCollectedAndReadsNull)
{
    ScriptingGCHandle weak;
    MakeWeak(weak);
    EXPECT_EQ(weak.GetWeakness(), GCHANDLE_WEAK);
    // A weak handle caches no pointer, because it would dangle once the object is collected. Its
    // target has to be read through Resolve.
    EXPECT_EQ(weak.GetCachedObject(), nullptr);
    CollectThoroughly();
    EXPECT_EQ(weak.Resolve(), nullptr);
    // The handle itself outlives its target and still has to be released.
    weak.ReleaseAndClear();
}

TEST(ScriptingGCHandle, StrongHandleKeepsTheObjectAndItsReferencesUnderPressure)
{
    ScriptingGCHandle strong;
    // The handle refers to the first node only; the other 49 survive through their links.
    MakeStrongChain(strong, 50);
    EXPECT_EQ(strong.GetWeakness(), GCHANDLE_STRONG);
    for (int round = 0; round < 3; ++round)
    {
        // Allocates heavily between collections, so that memory freed by mistake is likely to be
        // reused and the damage to show in the chain.
        Churn(20000);
        CollectThoroughly();
    }
    EXPECT_EQ(strong.Resolve(), strong.GetCachedObject());
    EXPECT_TRUE(ChainIntact(strong, 50));
    strong.ReleaseAndClear();
}

TEST(ScriptingGCHandle, FinalizersRunForCollectedObjects)
{
    const int before = FinalizedCount();
    MakeFinalizable(100);
    CollectThoroughly();
    // Asks for more than before rather than for all 100, since a stale address on the stack can
    // keep some objects alive.
    EXPECT_GT(FinalizedCount(), before);
}

TEST(ScriptingGCHandle, FieldRules)
{
    const size_t handles = dravik_gchandle_count();
    ScriptingGCHandle h;
    // Acquiring null allocates no handle but still records the requested strength, which stays
    // until the release.
    h.Acquire(nullptr, GCHANDLE_STRONG);
    EXPECT_EQ(h.GetHandle(), ScriptingGCHandle::kEmpty);
    EXPECT_EQ(h.GetWeakness(), GCHANDLE_STRONG);
    EXPECT_EQ(h.GetCachedObject(), nullptr);
    EXPECT_EQ(h.Resolve(), nullptr);
    h.ReleaseAndClear();
    EXPECT_EQ(h.GetWeakness(), GCHANDLE_INVALID);

    ScriptingObjectPtr object = scripting_object_new(TestClass("Base"));
    h.AcquireStrong(object);
    EXPECT_NE(h.GetHandle(), ScriptingGCHandle::kEmpty);
    // Handles are held in a wider type, yet the runtime takes 32 bits, so the value must survive
    // the cast two lines below.
    EXPECT_LE(h.GetHandle(), 0xFFFFFFFFull);
    EXPECT_EQ(h.GetCachedObject(), object);
    EXPECT_EQ(ScriptingGCHandle::ResolveBackendNativeGCHandle((uint32_t)h.GetHandle()), object);
    EXPECT_EQ(dravik_gchandle_count(), handles + 1);
    h.ReleaseAndClear();
    // A second release must do nothing; the count would otherwise fall below where it started.
    h.ReleaseAndClear();
    EXPECT_EQ(dravik_gchandle_count(), handles);
    EXPECT_EQ(h.GetHandle(), ScriptingGCHandle::kEmpty);
    EXPECT_EQ(h.GetCachedObject(), nullptr);

    h.AcquireWeak(object);
    EXPECT_EQ(h.GetCachedObject(), nullptr);
    EXPECT_EQ(h.Resolve(), object);
    h.ReleaseAndClear();
}

TEST(ScopedThreadAttach, NestedScopesAttachOnceAndTheThreadStaysAttached)
{
    EXPECT_TRUE(scripting_thread_is_attached());
    // Each flag starts as the opposite of what is expected, so a step that never ran cannot pass.
    bool before = true, inner = false, after = false, same = false, sawObjects = false;
    std::thread([&] {
        before = scripting_thread_is_attached();
        {
            ScopedThreadAttach outer(scripting_domain_get());
            ScriptingThreadPtr first = scripting_thread_current();
            {
                ScopedThreadAttach nested(scripting_domain_get());
                inner = scripting_thread_is_attached();
                same = scripting_thread_current() == first;
            }
        }
        // Leaving the outer scope does not detach the thread, so its stack is still scanned for
        // the objects created next.
        after = scripting_thread_is_attached();
        // Objects known only to this thread's stack survive collections.
        NodeView* local = NewNode("Node", 9, nullptr);
        for (int i = 0; i < 3; ++i)
        {
            Churn(5000);
            dravik_gc_collect(0);
        }
        sawObjects = local->id == 9 && dravik_string_to_utf8(local->name) == "node 9";
        // An empty instruction that counts as a use of local, so the compiler must keep the
        // pointer alive throughout the loop.
        asm volatile("" ::"r"(local) : "memory");
    }).join();
    EXPECT_FALSE(before);
    EXPECT_TRUE(inner);
    EXPECT_TRUE(same);
    EXPECT_TRUE(after);
    EXPECT_TRUE(sawObjects);
}

TEST(ICallString, NullReadsEmpty)
{
    ICallString none{nullptr};
    EXPECT_EQ(none.Utf16CodeUnits(), 0u);
    EXPECT_TRUE(none.ToUTF8().empty());
    ICallString some{scripting_string_new("a\xF0\x9F\x98\x80")};
    // One unit for the letter and two for the emoji, which lies outside the 16-bit range and
    // becomes a surrogate pair. The conversion back must join the pair into the original four
    // bytes.
    EXPECT_EQ(some.Utf16CodeUnits(), 3u);
    EXPECT_EQ(some.GetRawCharBuffer()[0], u'a');
    EXPECT_EQ(std::string(some.ToUTF8().c_str()), "a\xF0\x9F\x98\x80");
}

namespace
{
// The results start out as the opposite of what the test expects, so a job that never ran fails
// the checks.
struct AttachedJob
{
    std::atomic<bool> done{false};
    bool attachedBefore = true;
    bool attachedAfter = false;
    bool onMainThread = true;
    bool chainIntact = false;
};

void RunAttachedJob(void* userData)
{
    AttachedJob& job = *static_cast<AttachedJob*>(userData);
    job.onMainThread = Thread::CurrentThreadIsMainThread();
    job.attachedBefore = scripting_thread_is_attached();
    {
        ScopedThreadAttach attach(scripting_domain_get());
        // The chain is known only to this job's stack.
        job.chainIntact = LocalChainSurvivesCollections();
    }
    job.attachedAfter = scripting_thread_is_attached();
    // Stored last, so that a thread that sees it set also sees the results written before it.
    job.done.store(true);
}
} // namespace

TEST(ScopedThreadAttach, JobThreadStackIsScannedOnceAttached)
{
    std::unique_ptr<JobQueue> queue(new JobQueue(2, 0x40000, -1, 0, "Scripting Test Jobs", "Scripting Test Worker"));
    AttachedJob job;
    JobGroupID id = queue->ScheduleJob(&RunAttachedJob, &job, JobGroupID{nullptr, 0}, JobQueue::kNormalJobPriority);
    // Spin rather than wait, so that a worker runs the job and not this thread.
    for (int i = 0; i < 30000 && !job.done.load(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Needed even when done is already set: the worker may still be returning from the job, and
    // both the job data and the queue belong to this test.
    queue->WaitForJobGroup(id);
    ASSERT_TRUE(job.done.load());
    EXPECT_FALSE(job.onMainThread);
    EXPECT_FALSE(job.attachedBefore);
    EXPECT_TRUE(job.chainIntact);
    EXPECT_TRUE(job.attachedAfter);
}

TEST(ScopedThreadAttach, BehaviourBeingTransferredIsPerThread)
{
    int behaviour = 0;
    // The address serves only as a recognisable value and is never read through. The exchange
    // returns what was there before, so the test also finds the slot empty at the start.
    void* previous = GetObjectScriptingHooks().exchangeBehaviourBeingTransferred(&behaviour);
    EXPECT_EQ(previous, nullptr);
    EXPECT_EQ(ThreadAndSerializationSafeCheckGetMonoBehaviourBeingTransferred(), &behaviour);
    // Starts with this thread's value, so the null below must have been read on the other thread.
    void* seen = &behaviour;
    std::thread([&] { seen = ThreadAndSerializationSafeCheckGetMonoBehaviourBeingTransferred(); }).join();
    EXPECT_EQ(seen, nullptr);
    // Empties the slot again, so that the address of a local variable does not outlast the test.
    EXPECT_EQ(GetObjectScriptingHooks().exchangeBehaviourBeingTransferred(nullptr), &behaviour);
    EXPECT_EQ(ThreadAndSerializationSafeCheckGetMonoBehaviourBeingTransferred(), nullptr);
}
