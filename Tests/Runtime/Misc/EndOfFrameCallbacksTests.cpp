/*
 * Covers callbacks queued for the end of a frame and the completion of async operations. A
 * callback is enqueued for the current or the next frame, and each DequeAll stands for one frame's
 * end: it runs the current queue and then makes the next frame's queue current. Callbacks are
 * created with new and delete themselves after running. The async tests install scripting hooks
 * that write to a log, which shows the order of resuming, releasing, the completion event and
 * freeing the handle.
 */
#include "Runtime/Misc/EndOfFrameCallbacks.h"

#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Threads/Thread.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
std::vector<std::string> s_Log;

// Must be created with new, and must not be touched once it has run, since the call ends by
// deleting the object.
class RecordingCallback : public EndOfFrameCallback
{
public:
    explicit RecordingCallback(const char* name) : m_Name(name) {}
    void operator()() override
    {
        s_Log.push_back(m_Name);
        delete this;
    }

private:
    // Kept as a bare pointer, so the text must outlive the callback; the tests pass string
    // literals.
    const char* m_Name;
};

// Enqueues another callback from inside a callback.
class ChainingCallback : public EndOfFrameCallback
{
public:
    ChainingCallback(const char* name, bool nextFrame) : m_Name(name), m_NextFrame(nextFrame) {}
    void operator()() override
    {
        s_Log.push_back("chain");
        // Enqueued before the delete, because the new callback is built from this object's
        // members.
        EndOfFrameCallbacks::Enqueue(new RecordingCallback(m_Name), m_NextFrame);
        delete this;
    }

private:
    const char* m_Name;
    bool m_NextFrame;
};

class EndOfFrameCallbacksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
        s_Log.clear();
        // Start from a known queue: run whatever is pending twice.
        EndOfFrameCallbacks::DequeAll();
        // The first pass empties the current queue and the second the one that was waiting for the
        // next frame.
        EndOfFrameCallbacks::DequeAll();
    }
};

typedef std::vector<std::string> Log;
} // namespace

TEST_F(EndOfFrameCallbacksTest, CurrentAndNextFrameFromJobThread)
{
    std::thread worker([] {
        EndOfFrameCallbacks::Enqueue(new RecordingCallback("now"), false);
        EndOfFrameCallbacks::Enqueue(new RecordingCallback("next"), true);
    });
    // Joining first makes sure both callbacks are queued before the first pass.
    worker.join();
    EndOfFrameCallbacks::DequeAll(); // end of frame N
    EXPECT_EQ(s_Log, (Log{"now"}));
    EndOfFrameCallbacks::DequeAll(); // end of frame N + 1
    EXPECT_EQ(s_Log, (Log{"now", "next"}));
    // A further pass adds nothing, so each callback ran once.
    EndOfFrameCallbacks::DequeAll();
    EXPECT_EQ(s_Log.size(), 2u);
}

TEST_F(EndOfFrameCallbacksTest, CurrentFrameCallbackAfterSwitchRunsNextFrame)
{
    // Enqueued while frame N's queue runs: the current queue is still N's, so
    // "current" lands in this very pass; "next" waits a frame.
    EndOfFrameCallbacks::Enqueue(new ChainingCallback("current", false), false);
    EndOfFrameCallbacks::DequeAll();
    EXPECT_EQ(s_Log, (Log{"chain", "current"}));

    s_Log.clear();
    EndOfFrameCallbacks::Enqueue(new ChainingCallback("next", true), false);
    EndOfFrameCallbacks::DequeAll();
    EXPECT_EQ(s_Log, (Log{"chain"}));
    // After the switch, a current-frame callback belongs to the new frame.
    EndOfFrameCallbacks::Enqueue(new RecordingCallback("after switch"), false);
    EndOfFrameCallbacks::DequeAll();
    // "next" was queued during the previous pass and "after switch" later, so they share a queue
    // and run in that order.
    EXPECT_EQ(s_Log, (Log{"chain", "next", "after switch"}));
}

TEST_F(EndOfFrameCallbacksTest, ManyProducers)
{
    std::atomic<int> count{0};
    struct Counting : EndOfFrameCallback
    {
        // Set before Enqueue, because the callback belongs to the queue from then on.
        std::atomic<int>* target;
        void operator()() override
        {
            target->fetch_add(1);
            delete this;
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t)
    {
        threads.emplace_back([&count, t] {
            for (int i = 0; i < 500; ++i)
            {
                Counting* c = new Counting;
                c->target = &count;
                // Thread 0 sends even values of i to the next frame and thread 1 odd ones, so both
                // threads fill both queues, 500 callbacks in each.
                EndOfFrameCallbacks::Enqueue(c, (i + t) % 2 == 0);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Two passes are needed, one per queue, to reach 2 * 500 = 1000 runs.
    EndOfFrameCallbacks::DequeAll();
    EndOfFrameCallbacks::DequeAll();
    EXPECT_EQ(count.load(), 1000);
}

namespace
{
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(MemLabelId label) : AsyncOperation(label) {}
    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }
};

std::vector<std::string> s_AsyncLog;
CallObjectState Resume(Object*, void* coroutine)
{
    s_AsyncLog.push_back(std::string("resume ") + static_cast<const char*>(coroutine));
    return 0;
}
CallObjectState Release(void* coroutine)
{
    s_AsyncLog.push_back(std::string("release ") + static_cast<const char*>(coroutine));
    return 0;
}
uint64_t TakeHandle(ScriptingObjectPtr)
{
    s_AsyncLog.push_back("handle");
    // The fixed value 7 shows up again in the completion and free entries, which proves that the
    // same handle was passed on.
    return 7;
}
void ReleaseHandle(uint64_t handle)
{
    s_AsyncLog.push_back("free handle " + std::to_string(handle));
}
void CompletionEvent(uint64_t handle)
{
    s_AsyncLog.push_back("completed " + std::to_string(handle));
}

class AsyncOperationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        s_AsyncLog.clear();
        SetAsyncOperationScriptingHooks({&TakeHandle, &ReleaseHandle, &CompletionEvent});
        m_Operation = VORLA_NEW(TestOperation, kMemDefault)(kMemDefault);
    }
    void TearDown() override
    {
        // Released while the hooks are still installed, since the last release may have to free
        // the handle through them.
        m_Operation->Release();
        SetAsyncOperationScriptingHooks({nullptr, nullptr, nullptr});
    }
    TestOperation* m_Operation = nullptr;
};
} // namespace

TEST_F(AsyncOperationTest, InvokeCoroutineTwiceResumesOnce)
{
    Object* owner = NewPlayerTestObject<TestPlayerObject>();
    m_Operation->SetCoroutineCallback(&Resume, owner, (void*)"co", &Release);
    m_Operation->SetCachedScriptingObject(nullptr);
    m_Operation->InvokeCoroutine();
    m_Operation->InvokeCoroutine();
    // Setting the scripting object takes the handle at once. The first invocation then resumes,
    // releases, raises the event and frees the handle, which leaves nothing for the second.
    EXPECT_EQ(s_AsyncLog, (Log{"handle", "resume co", "release co", "completed 7", "free handle 7"}));
    DestroySingleObject(owner);
}

TEST_F(AsyncOperationTest, DestroyedOwnerOnlyReleasesButEventStillRaised)
{
    Object* owner = NewPlayerTestObject<TestPlayerObject>();
    m_Operation->SetCoroutineCallback(&Resume, owner, (void*)"co", &Release);
    m_Operation->SetCachedScriptingObject(nullptr);
    // With its owner gone the coroutine must not be resumed, but its data still has to be
    // released. The completion event does not depend on the owner.
    DestroySingleObject(owner);
    m_Operation->InvokeCoroutine();
    EXPECT_EQ(s_AsyncLog, (Log{"handle", "release co", "completed 7", "free handle 7"}));
}

TEST_F(AsyncOperationTest, CleanupWithoutResumingAndHandleReleasedOnDestruction)
{
    Object* owner = NewPlayerTestObject<TestPlayerObject>();
    m_Operation->SetCoroutineCallback(&Resume, owner, (void*)"co", &Release);
    // Releases the coroutine without resuming it and forgets the callback. No handle was taken
    // here either, so the later invocation logs nothing.
    m_Operation->CleanupCoroutine();
    m_Operation->InvokeCoroutine();
    EXPECT_EQ(s_AsyncLog, (Log{"release co"}));
    EXPECT_FALSE(m_Operation->HasCoroutineCallback());
    DestroySingleObject(owner);

    s_AsyncLog.clear();
    m_Operation->SetCachedScriptingObject(nullptr);
    m_Operation->Retain();
    // This pair is balanced and leaves the fixture's own reference, so the handle must not be
    // freed yet.
    m_Operation->Release();
    EXPECT_EQ(s_AsyncLog, (Log{"handle"}));
    // The last release frees the handle; TearDown performs it.
}
