/*
 * Drives coroutine scheduling through one MonoBehaviour and checks which steps ran, in what order
 * and in which frame. An enumerator made by NewSteps(yields, value, tag) records step:tag:index in
 * a shared event log when it is advanced, so the joined events are the history a test compares.
 * Starting a coroutine runs its first step at once; frames, completed operations or finished
 * nested coroutines bring the later ones. Tests about ownership compare Coroutine::GetLiveCount()
 * with a value taken at their start.
 */
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/InternalCalls.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Scripts/Engine/CoroutineScripts.h"
#include "Tests/Runtime/Mono/ScriptComponentTestSupport.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace ScriptComponentTests;

namespace
{
// Gives each test one object named 'runner' with one behaviour to start coroutines on. The name
// matters: the refusal message for an inactive object is compared with it.
class CoroutineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBatchDelete();
        m_GameObject = &NewGameObject("runner");
        m_Behaviour = AddScript(*m_GameObject, "Runner");
        // Drops whatever adding the script recorded, so that expected strings begin with a
        // coroutine's first step.
        ClearEvents();
    }
    void TearDown() override
    {
        if (Object::IDToPointer(m_GameObject->GetInstanceID()) == m_GameObject)
            DestroyObjectHighLevel(m_GameObject);
        ClearEvents();
        CleanupBatchDelete();
    }
    // Started without a script wrapper, so the record goes with its last reference.
    Coroutine* Start(ScriptingObjectPtr enumerator)
    {
        Coroutine* coroutine = nullptr;
        // The first step runs inside this call, so its event is already in the log when Start
        // returns.
        m_Behaviour->TryCreateAndRunCoroutine(enumerator, nullptr, &coroutine);
        return coroutine;
    }
    GameObject* m_GameObject = nullptr;
    MonoBehaviour* m_Behaviour = nullptr;
};

ScriptingObjectPtr WaitForSeconds(float seconds)
{
    return reinterpret_cast<ScriptingObjectPtr>(VorlaEngineScripts::NewWaitForSeconds(seconds));
}

ScriptingObjectPtr NewOf(const char* className)
{
    return scripting_object_new(ScriptingTests::EngineClass(className));
}

// Completion is a plain flag that the test sets; setting it runs no code by itself, which lets a
// test choose when the waiter is told.
class TestOperation : public AsyncOperation
{
public:
    explicit TestOperation(MemLabelId label) : AsyncOperation(label) {}
    bool IsDone() override { return done; }
    float GetProgress() override { return done ? 1.0f : 0.0f; }
    bool done = false;
};

// A script operation object over a native one the test owns.
struct ScriptOperation
{
    ScriptOperation() : native(VORLA_NEW(TestOperation, kMemTempAlloc)(kMemTempAlloc)), object(NewOf("AsyncOperation"))
    {
        reinterpret_cast<VorlaEngineScripts::AsyncOperationScript*>(object)->m_Ptr = native;
    }
    ~ScriptOperation()
    {
        // The script object is garbage collected and can outlive this struct, so its pointer is
        // cleared before the native reference goes. In the other order it would point at a
        // released operation for a moment.
        reinterpret_cast<VorlaEngineScripts::AsyncOperationScript*>(object)->m_Ptr = nullptr;
        native->Release();
    }
    // Resumes the waiting coroutine inside the call, with no frame in between. The flag is set
    // first, so a step that runs from here already sees IsDone() return true.
    void Complete()
    {
        native->done = true;
        native->InvokeCoroutine();
    }
    TestOperation* native;
    ScriptingObjectPtr object;
};
} // namespace

TEST_F(CoroutineTest, YieldingNullResumesOncePerFrame)
{
    // Two yields make three steps: index 0 runs in Start, 1 in the first frame and 2 in the
    // second, where the enumerator ends.
    Start(NewSteps(2, nullptr, 1));
    EXPECT_EQ(JoinedEvents(), "step:1:0");
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:1:1");
    RunFrame();
    // One frame more than needed, to show that a finished enumerator is not advanced again.
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:1:1,step:1:2");
    EXPECT_EQ(m_Behaviour->GetActiveCoroutineCount(), 0);
}

TEST_F(CoroutineTest, EachYieldKindWaitsForItsPoint)
{
    struct Case
    {
        const char* name;
        ScriptingObjectPtr value;
        int framesBeforeResume;
    };
    // The wait of 3.5 / 60 seconds ends midway between the third and fourth frame at 60 frames per
    // second, hence 4. The half keeps float rounding from moving the result by a frame.
    const Case cases[] = {
        {"seconds", WaitForSeconds(3.5f / 60.0f), 4},
        {"fixed update", NewOf("WaitForFixedUpdate"), 1},
        {"end of frame", NewOf("WaitForEndOfFrame"), 1},
        {"anything else", BoxInt(5), 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClearEvents();
        Start(NewSteps(1, c.value, 2));
        int frames = 0;
        // The first event came from Start, so the second one marks the resume and frames counts
        // the wait alone. The limit of 10 turns a wait that never ends into a failed count instead
        // of a hang.
        while (Events().size() < 2 && frames < 10)
        {
            RunFrame();
            ++frames;
        }
        EXPECT_EQ(frames, c.framesBeforeResume);
        EXPECT_EQ(JoinedEvents(), "step:2:0,step:2:1");
    }
}

TEST_F(CoroutineTest, NaNSecondsAreReportedAndNeverResume)
{
    LogCapture log;
    Start(NewSteps(1, WaitForSeconds(std::nanf("")), 3));
    EXPECT_TRUE(log.Contains("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time."));
    for (int i = 0; i < 5; ++i)
        RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:3:0");
    // The coroutine is still pending here, since its wait can't end by itself.
    m_Behaviour->StopAllCoroutines();
}

TEST_F(CoroutineTest, NestedEnumeratorRunsAtOnceAndResumesItsWaiterWhenDone)
{
    // The enumerator with tag 5 is the value that the one with tag 4 yields, so starting the outer
    // coroutine also starts the inner one and both first steps are logged before any frame.
    Coroutine* outer = Start(NewSteps(1, NewSteps(1, nullptr, 5), 4));
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(JoinedEvents(), "step:4:0,step:5:0");
    RunFrame();
    // The inner one finished and resumed the outer one in the same step.
    EXPECT_EQ(JoinedEvents(), "step:4:0,step:5:0,step:5:1,step:4:1");
    EXPECT_EQ(m_Behaviour->GetActiveCoroutineCount(), 0);
}

TEST_F(CoroutineTest, OneWaiterPerCoroutineTheSecondIsLoggedAndNeverResumed)
{
    // The managed start returns a script wrapper, which another enumerator can yield; the record
    // that Start returns can't be used that way.
    ScriptingObjectPtr awaited = m_Behaviour->StartCoroutineManaged2(NewSteps(2, nullptr, 1));
    ASSERT_NE(awaited, nullptr);
    ScriptingTests::LogEntries entries;
    Start(NewSteps(1, awaited, 2));
    Start(NewSteps(1, awaited, 3));
    bool logged = false;
    // The message has to arrive as a plain log entry, not an error, and carry the behaviour's
    // instance ID.
    for (const auto& e : entries.entries)
        if (e.message == "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!")
            logged = (e.mode & kLogMessageFlagLog) != 0 && (e.mode & kLogMessageFlagError) == 0 &&
                     e.instanceID == m_Behaviour->GetInstanceID();
    EXPECT_TRUE(logged);
    for (int i = 0; i < 4; ++i)
        RunFrame();
    // Tag 1 ends in the second frame and resumes tag 2 in the same step. Tag 3 took no waiter's
    // place, so step:3:1 is missing even after four frames.
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:2:0,step:3:0,step:1:1,step:1:2,step:2:1");
    m_Behaviour->StopAllCoroutines();
}

TEST_F(CoroutineTest, YieldingAFinishedCoroutineResumesInTheSameStep)
{
    // One yield keeps this coroutine alive past its first step, which is what earns it a wrapper;
    // the frame that follows finishes it while the wrapper stays usable.
    ScriptingObjectPtr done = m_Behaviour->StartCoroutineManaged2(NewSteps(1, nullptr, 1));
    RunFrame();
    ClearEvents();
    // A coroutine that finished in its first step has no wrapper.
    EXPECT_EQ(m_Behaviour->StartCoroutineManaged2(NewSteps(0, nullptr, 9)), nullptr);
    // Removes step:9:0, which the coroutine above logged before it ended.
    ClearEvents();
    Start(NewSteps(1, done, 2));
    EXPECT_EQ(JoinedEvents(), "step:2:0,step:2:1");
}

TEST_F(CoroutineTest, InactiveGameObjectRefusesToStartOne)
{
    ScriptingTests::LogEntries entries;
    m_GameObject->SetSelfActive(false);
    EXPECT_EQ(m_Behaviour->StartCoroutineManaged2(NewSteps(1, nullptr, 1)), nullptr);
    ASSERT_FALSE(entries.entries.empty());
    EXPECT_EQ(entries.entries.back().message, "Coroutine couldn't be started because the the game object 'runner' is inactive!");
    EXPECT_NE(entries.entries.back().mode & kLogMessageFlagError, 0u);
    // Refusal comes before the enumerator is touched: not even its first step ran.
    EXPECT_EQ(JoinedEvents(), "");
}

TEST_F(CoroutineTest, StopByEnumeratorByRecordAndAll)
{
    // Five yields each, so none of the three can end by itself within the two frames below; a
    // missing step is the work of a stop call.
    ScriptingObjectPtr first = NewSteps(5, nullptr, 1);
    Start(first);
    Coroutine* second = Start(NewSteps(5, nullptr, 2));
    Start(NewSteps(5, nullptr, 3));
    ClearEvents();
    m_Behaviour->StopCoroutineFromEnumeratorManaged(first);
    m_Behaviour->StopCoroutineManaged(second);
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:3:1");
    m_Behaviour->StopAllCoroutines();
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:3:1");
    EXPECT_EQ(m_Behaviour->GetActiveCoroutineCount(), 0);
}

TEST_F(CoroutineTest, StoppingTheOuterCoroutineCancelsItsNestedOne)
{
    // The inner enumerator has three yields and would log step:2:1 in the next frame if it were
    // still scheduled.
    ScriptingObjectPtr outer = NewSteps(1, NewSteps(3, nullptr, 2), 1);
    Start(outer);
    ClearEvents();
    m_Behaviour->StopCoroutineFromEnumeratorManaged(outer);
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "");
}

TEST_F(CoroutineTest, DeactivatingStopsCoroutinesDisablingDoesNot)
{
    Start(NewSteps(3, nullptr, 1));
    m_Behaviour->SetEnabled(false);
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:1:1");
    m_GameObject->SetSelfActive(false);
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:1:1");
    EXPECT_EQ(m_Behaviour->GetActiveCoroutineCount(), 0);
}

// Its nested enumerator failed on its first step: it waits for ever, but
// stopping it lets its record go.
TEST_F(CoroutineTest, StoppedCoroutineWhoseNestedEnumeratorFailedIsReleased)
{
    // A baseline instead of an absolute number, because records from elsewhere may be alive too.
    const int live = Coroutine::GetLiveCount();
    ScriptingObjectPtr failing = scripting_object_new(Class("FailingSteps"));
    {
        LogCapture quiet;
        ASSERT_NE(Start(NewSteps(1, failing, 1)), nullptr);
    }
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0");
    // The one extra record is the outer coroutine's; the failed inner one left none behind.
    EXPECT_EQ(Coroutine::GetLiveCount(), live + 1);
    m_Behaviour->StopAllCoroutines();
    EXPECT_EQ(Coroutine::GetLiveCount(), live);
}

TEST_F(CoroutineTest, WrapperFinalizedOnAnotherThreadReleasesTheRecordOnTheMainThread)
{
    const int live = Coroutine::GetLiveCount();
    ScriptingObjectPtr wrapper = m_Behaviour->StartCoroutineManaged2(NewSteps(2, nullptr, 1));
    // The wrapper's finalizer reaches the record through its internal call.
    ASSERT_NE(dravik_lookup_internal_call("VorlaEngine.Coroutine::ReleaseCoroutine"), nullptr);
    // Plays the part of the garbage collector's finalizer thread. The join ends the thread before
    // the counts are read, so they can't race with it.
    std::thread([wrapper] {
        const void* slot = nullptr;
        InvokeInternalCall<void>(slot, "VorlaEngine.Coroutine::ReleaseCoroutine", wrapper);
    }).join();
    EXPECT_EQ(Coroutine::GetLiveCount(), live + 1);
    // Takes the queued wrapper and drops its hold on the record. The running coroutine is the
    // other holder, so two things must end before the count falls.
    Coroutine::ReleaseFinalizedWrappers();
    // Still running: the record stays until its coroutine ends.
    EXPECT_EQ(Coroutine::GetLiveCount(), live + 1);
    RunFrame();
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:1:1,step:1:2");
    EXPECT_EQ(Coroutine::GetLiveCount(), live);
}

// A release that found nothing queued skips the lock next time too: wrappers
// finalized on another thread after it are still taken, round after round.
TEST_F(CoroutineTest, WrappersFinalizedAfterAnEmptyReleaseAreStillTaken)
{
    const int live = Coroutine::GetLiveCount();
    Coroutine::ReleaseFinalizedWrappers();
    for (int round = 1; round <= 2; ++round)
    {
        ScriptingObjectPtr wrapper = m_Behaviour->StartCoroutineManaged2(NewSteps(1, nullptr, round));
        RunFrame();
        RunFrame();
        EXPECT_EQ(Coroutine::GetLiveCount(), live + 1) << "ended, but its wrapper holds it: round " << round;
        Coroutine::ReleaseFinalizedWrappers();
        EXPECT_EQ(Coroutine::GetLiveCount(), live + 1) << "nothing finalized yet: round " << round;
        std::thread([wrapper] {
            const void* slot = nullptr;
            InvokeInternalCall<void>(slot, "VorlaEngine.Coroutine::ReleaseCoroutine", wrapper);
        }).join();
        // The coroutine has already ended, so the wrapper's hold is the last one and the record
        // goes in this call, unlike in the test above.
        Coroutine::ReleaseFinalizedWrappers();
        EXPECT_EQ(Coroutine::GetLiveCount(), live) << "round " << round;
    }
}

TEST_F(CoroutineTest, YieldedOperationResumesOnCompletionAndTakesOneWaiter)
{
    ScriptOperation operation;
    Start(NewSteps(1, operation.object, 1));
    // Capturing starts after the first yield, so the message can only come from the second
    // coroutine.
    LogCapture log;
    Start(NewSteps(1, operation.object, 2));
    EXPECT_TRUE(log.Contains("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can "
                             "only be yielded once."));
    RunFrame();
    // The refused yielder is treated as if it had yielded null and goes on in the next frame. This
    // differs from yielding a coroutine that is already awaited, where the second one never
    // resumes.
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:2:0,step:2:1");
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:2:0,step:2:1");
    operation.Complete();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:2:0,step:2:1,step:1:1");
    // A finished operation resumes its yielder in the next frame.
    ClearEvents();
    // The operation's flag is still set from Complete, and its waiter place is free again.
    Start(NewSteps(1, operation.object, 3));
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:3:0,step:3:1");
    EXPECT_EQ(m_Behaviour->GetActiveCoroutineCount(), 0);
}

// The resumed step stops every coroutine: the operation's own clean-up still
// holds the record, which goes exactly once when the step is over.
TEST_F(CoroutineTest, StoppingAllInTheStepAnOperationResumedReleasesTheRecordOnce)
{
    const int live = Coroutine::GetLiveCount();
    ScriptOperation operation;
    // Count 1 is the step that the operation resumes, so the stop happens while that very step is
    // still running.
    SetStepHook([this](int tag, int count) {
        if (tag == 4 && count == 1)
            m_Behaviour->StopAllCoroutines();
    });
    Start(NewSteps(2, operation.object, 4));
    EXPECT_EQ(Coroutine::GetLiveCount(), live + 1);
    operation.Complete();
    // The hook captures the fixture, so it is removed before the test object goes away.
    SetStepHook(nullptr);
    EXPECT_EQ(JoinedEvents(), "step:4:0,step:4:1");
    EXPECT_EQ(Coroutine::GetLiveCount(), live);
    EXPECT_EQ(m_Behaviour->GetActiveCoroutineCount(), 0);
    // One reference is left, the one ScriptOperation releases in its destructor: the coroutine
    // kept none.
    EXPECT_EQ(operation.native->GetRefCount(), 1);
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:4:0,step:4:1");
}
