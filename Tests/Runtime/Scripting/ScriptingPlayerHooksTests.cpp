/*
 * Tests two links between the engine's player code and the managed runtime: the cleanup after a
 * scene load collects the managed heap, and the preload thread can run managed work. The first is
 * measured by counting finalizers, with the hooks installed, removed and installed again. The
 * second queues an operation that records what its thread sees, and the main thread compares this
 * after waiting.
 */
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerEngineHooks.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/Scripting/ScriptingPlayerHooks.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using namespace ScriptingTests;

namespace
{
// Finalizers run for garbage made before the call, collected by it alone.
int FinalizedBy(void (*collect)())
{
    // Earlier garbage is finalized before the count is taken, so the difference comes from the 100
    // objects made below.
    CollectThoroughly();
    const int before = FinalizedCount();
    MakeFinalizable(100);
    // Stale pointers left on the stack could keep some of the new objects alive.
    WipeStack();
    collect();
    // Finalizers may still be pending when the collection returns, so the count is read only after
    // waiting.
    dravik_gc_wait_for_pending_finalizers();
    return FinalizedCount() - before;
}

// What the preload thread saw of the runtime while performing.
class ManagedWorkOperation : public PreloadManagerOperation
{
public:
    ManagedWorkOperation() : PreloadManagerOperation(kMemTempAlloc) {}

    void Perform() override
    {
        attached = scripting_thread_is_attached();
        domain = scripting_domain_get();
        // The chain test uses the managed heap, which an unattached thread must not do;
        // chainIntact then stays false.
        if (!attached)
            return;
        // The chain is known only to the preload thread's stack.
        chainIntact = LocalChainSurvivesCollections();
    }
    void IntegrateMainThread() override { m_Progress = 1.0f; }

    bool attached = false;
    bool chainIntact = false;
    ScriptingDomainPtr domain = nullptr;
};
} // namespace

TEST(ScriptingPlayerHooks, TheCleanupThatEndsASceneLoadCollectsTheManagedHeap)
{
    ASSERT_NE(nullptr, GetPlayerEngineHooks().garbageCollectManagedHeap);
    EXPECT_GT(FinalizedBy(&CleanupAfterLoad), 0);

    // Without the runtime's hooks a load leaves the heap alone.
    RemoveScriptingPlayerHooks();
    EXPECT_EQ(nullptr, GetPlayerEngineHooks().garbageCollectManagedHeap);
    EXPECT_EQ(0, FinalizedBy(&CleanupAfterLoad));
    // The hooks are global, so they are put back for later tests, and the last check shows that
    // they work again.
    InstallScriptingPlayerHooks();
    EXPECT_GT(FinalizedBy(&CleanupAfterLoad), 0);
}

TEST(ScriptingPlayerHooks, ThePreloadThreadWorksAttachedToTheMainThreadsDomain)
{
    ManagedWorkOperation* operation = VORLA_NEW(ManagedWorkOperation, kMemTempAlloc)();
    GetPreloadManager().AddToQueue(operation);
    // The operation's fields are written on the other thread and may be read only after this wait.
    GetPreloadManager().WaitForAllAsyncOperationsToComplete();
    EXPECT_TRUE(operation->IsDone());
    EXPECT_TRUE(operation->attached);
    EXPECT_EQ(scripting_domain_get(), operation->domain);
    EXPECT_TRUE(operation->chainIntact);
    // Comes after the last read, since the operation may be gone once released.
    operation->Release();
    ReleasePreloadManager();
}
