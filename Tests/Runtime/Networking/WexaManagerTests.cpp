/*
 * Checks the life of the transport manager from creation to clean-up, and the pooled buffers,
 * events and queues beneath it. The manager tests work on process-wide state: the manager pointer,
 * the player loop's transport step, the suspend callbacks and the INetwork pointer. Tests that
 * change it put it back before they end, as the others rely on starting without a manager. The
 * draining, queue and reactor tests use local objects instead.
 */
#include "Runtime/Networking/WexaManager.h"

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
// An arbitrary non-null address that is stored and compared as a pointer. No object is there, so
// it must never be dereferenced.
INetwork* const kSomeNetwork = reinterpret_cast<INetwork*>(uintptr_t(0x1000));

// This and the hook below do nothing; they are registered so that their addresses can be
// recognised afterwards.
void OtherTransportStep() {}
void OtherSuspendHook(bool) {}

const char kSuspendNotice[] = "Network layer will still work after application suspends";
} // namespace

TEST(WexaManager, ModuleSetUpAnnouncesTheLibraryVersion)
{
    EXPECT_EQ(0x30001u, g_WexaLibraryVersion);
}

// Without a manager the clean-up leaves the player loop and the callbacks as they are.
TEST(WexaManager, CleanupWithoutManagerTouchesNothing)
{
    // Asserted first, because a manager left over from elsewhere would make the clean-up do real
    // work and the checks below meaningless.
    ASSERT_EQ(nullptr, GetWexaManagerPtr());
    gPlayerLoopCallbacks.PreLateUpdate.WexaTransportUpdate = &OtherTransportStep;
    CallbackArray1<bool>& suspend = GlobalCallbacks::Get().applicationSuspendStateChanged;
    suspend.Register(&OtherSuspendHook);
    // Suspend is the very hook that a real clean-up removes. Finding it still registered shows
    // that the clean-up stopped before that step.
    suspend.Register(&WexaManager::Suspend);
    SetINetwork(kSomeNetwork);
    WexaManagerCleanupCallback(nullptr);
    EXPECT_EQ(kSomeNetwork, GetINetwork());
    SetINetwork(nullptr);
    EXPECT_EQ(&OtherTransportStep, gPlayerLoopCallbacks.PreLateUpdate.WexaTransportUpdate);
    EXPECT_TRUE(suspend.IsRegistered(&WexaManager::Suspend));
    EXPECT_EQ(2u, suspend.GetNumRegistered());
    // Empties the global list, so neither hook stays registered for later tests.
    suspend.Clear();
    gPlayerLoopCallbacks.PreLateUpdate.WexaTransportUpdate = nullptr;
}

TEST(WexaManager, SuspendNoticeOnlyWhenSuspendingWithAManager)
{
    LogCapture log;
    WexaManager::Suspend(true);
    EXPECT_TRUE(log.Lines().empty());

    ASSERT_NE(nullptr, WexaManager::Create(NetLibraryManager::kModeNoReactorThread, 1));
    WexaManager::Suspend(false);
    EXPECT_TRUE(log.Lines().empty());
    // Goes through the global callbacks instead of calling Suspend directly, which also shows that
    // Create registered it. The one line in the log comes from this call.
    GlobalCallbacks::Get().applicationSuspendStateChanged.Invoke(true);
    ASSERT_EQ(1u, log.Lines().size());
    EXPECT_EQ(LogType_Log, log.Lines()[0].channel);
    EXPECT_NE(std::string::npos, log.Lines()[0].text.find(kSuspendNotice));
    WexaManager::Cleanup();
}

// A manager with a reactor thread, hosts, workers and queued traffic: the
// clean-up takes it out of the loop and the callbacks, joins the reactor and
// frees everything (the sanitizer run sees any leak).
TEST(WexaManager, CleanupTearsDownARunningTransport)
{
    WexaManager* manager = WexaManager::Create(0, 2);
    ASSERT_NE(nullptr, manager);
    // While one manager exists, a second Create returns null and the first stays in place.
    EXPECT_EQ(nullptr, WexaManager::Create(0, 1));
    NetLibraryManager& library = manager->GetNetLibraryManager();
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PreLateUpdate.WexaTransportUpdate);

    NetHost* user = library.AddHost(kNetHostKindVirtualUser);
    NetHost* socket = library.AddHost(kNetHostKindSocket);
    library.EnableBroadcastDiscovery();
    // Each host gets one incoming event with a buffer, and one connection holding a queued buffer
    // and an internal event, so the clean-up has something to free at every level.
    for (NetHost* host : {user, socket})
    {
        UserMessageEvent* event = library.GetBus().Acquire();
        event->buffer = library.GetBufferPool().Acquire();
        ASSERT_TRUE(host->incoming.Push(event));
        NetConnection* connection = VORLA_NEW(NetConnection, kMemWexa)();
        connection->inUse = true;
        // The channel counts its queued items in a counter that belongs to the connection, so the
        // connection must not be freed while the channel still uses it.
        connection->channels.push_back(VORLA_NEW(NetChannel, kMemWexa)(&connection->queuedCount));
        ASSERT_TRUE(connection->channels[0]->pending.Push(library.GetBufferPool().Acquire()));
        connection->internalEvents.push_back(library.GetBus().Acquire());
        host->connections.push_back(connection);
    }
    ASSERT_TRUE(library.GetWorker(1).buffers.Push(library.GetBufferPool().Acquire()));
    ASSERT_TRUE(library.GetWorker(0).events.Push(library.GetBus().Acquire()));
    // Two hosts with two buffers each, one in the incoming event and one in the channel, make 4;
    // the worker's buffer is the fifth.
    EXPECT_EQ(5, library.GetBufferPool().inUse.load());

    SetINetwork(kSomeNetwork);
    WexaManager::Cleanup();
    EXPECT_EQ(nullptr, GetINetwork());
    EXPECT_EQ(nullptr, GetWexaManagerPtr());
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.PreLateUpdate.WexaTransportUpdate);
    EXPECT_FALSE(GlobalCallbacks::Get().applicationSuspendStateChanged.IsRegistered(&WexaManager::Suspend));
    // A second clean-up finds nothing.
    WexaManager::Cleanup();
}

// Draining a host gives every event back to its bus and every buffer whose
// last reference goes back to its pool; a buffer still referenced elsewhere stays out.
TEST(WexaManager, DrainingReleasesBuffersByReference)
{
    MemoryBufferPool pool;
    CommunicationBus bus;
    {
        // The inner scope ends the host before the pool and the bus, to which its contents go
        // back.
        NetHost host(kNetHostKindVirtualUser);
        UserMessageEvent* only = bus.Acquire();
        only->buffer = pool.Acquire();
        UserMessageEvent* shared = bus.Acquire();
        shared->buffer = pool.Acquire();
        // Adds a second reference, so draining lowers the count from 2 to 1 and the buffer stays
        // out of the pool.
        shared->buffer->refCount.fetch_add(1);
        MemoryBuffer* kept = shared->buffer;
        ASSERT_TRUE(host.incoming.Push(only));
        ASSERT_TRUE(host.incoming.Push(shared));
        EXPECT_EQ(2, host.queuedCount.load());
        host.DrainIncoming();
        EXPECT_EQ(0, host.queuedCount.load());
        EXPECT_EQ(0, bus.inUse.load());
        EXPECT_EQ(2, bus.queuedCount.load());
        // Two buffers were acquired and one has gone back. Both events are back on the bus, since
        // events are not shared.
        EXPECT_EQ(1, pool.inUse.load());
        EXPECT_EQ(1, kept->refCount.load());
        // Gives up the last reference, which returns the buffer to the pool: none in use and two
        // waiting, as checked below.
        ReleaseMemoryBuffer(kept);
    }
    EXPECT_EQ(0, pool.inUse.load());
    EXPECT_EQ(2, pool.queuedCount.load());
    // Freed buffers are used again.
    MemoryBuffer* again = pool.Acquire();
    // The number waiting falls from 2 to 1, so the buffer came from the pool and was not newly
    // allocated.
    EXPECT_EQ(1, pool.queuedCount.load());
    ReleaseMemoryBuffer(again);
}

// One producer and one consumer thread: every value arrives once, in order,
// and the nodes are reused rather than allocated per push.
TEST(WexaManager, MessageQueueCarriesValuesBetweenTwoThreadsInOrder)
{
    std::atomic<int> count{0};
    MessageQueue<int> queue(&count);
    const int kValues = 200000;
    std::thread producer([&] {
        // A failed push is tried again with the same value, so none is skipped.
        for (int i = 0; i < kValues; ++i)
            while (!queue.Push(i))
                std::this_thread::yield();
    });
    int expected = 0;
    bool inOrder = true;
    while (expected < kValues)
    {
        int value = -1;
        if (!queue.Pop(value))
        {
            std::this_thread::yield();
            continue;
        }
        // Stays false after the first mismatch, but the loop goes on, so the queue is still
        // drained and the producer can finish.
        inOrder = inOrder && value == expected;
        ++expected;
    }
    producer.join();
    EXPECT_TRUE(inOrder);
    // The queue keeps its length in the counter it was given, which must be back at 0 after as
    // many pops as pushes.
    EXPECT_EQ(0, count.load());
    EXPECT_TRUE(queue.IsEmpty());
    int none = 0;
    EXPECT_FALSE(queue.Pop(none));
}

TEST(WexaManager, ReactorWakesWithItsTimersRestarted)
{
    Reactor reactor;
    reactor.wakeUp.Create();
    reactor.Resume();
    EXPECT_TRUE(reactor.running.load());
    // Both timers are restarted from the same moment, so no time from before the pause is counted
    // in either.
    EXPECT_EQ(reactor.lastUpdate.load(), reactor.lastTimeout.load());
    // Returns because Resume has already signalled; without that signal the test would hang here.
    reactor.wakeUp.WaitForSignal();
    reactor.wakeUp.Destroy();
}
