#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Mono/MonoBehaviour.h"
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
class CoroutineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InitializeBatchDelete();
        m_GameObject = &NewGameObject("runner");
        m_Behaviour = AddScript(*m_GameObject, "Runner");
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
} // namespace

TEST_F(CoroutineTest, YieldingNullResumesOncePerFrame)
{
    Start(NewSteps(2, nullptr, 1));
    EXPECT_EQ(JoinedEvents(), "step:1:0");
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:1:1");
    RunFrame();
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
    m_Behaviour->StopAllCoroutines();
}

TEST_F(CoroutineTest, NestedEnumeratorRunsAtOnceAndResumesItsWaiterWhenDone)
{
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
    ScriptingObjectPtr awaited = m_Behaviour->StartCoroutineManaged2(NewSteps(2, nullptr, 1));
    ASSERT_NE(awaited, nullptr);
    ScriptingTests::LogEntries entries;
    Start(NewSteps(1, awaited, 2));
    Start(NewSteps(1, awaited, 3));
    bool logged = false;
    for (const auto& e : entries.entries)
        if (e.message == "Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!")
            logged = (e.mode & kLogMessageFlagLog) != 0 && (e.mode & kLogMessageFlagError) == 0 &&
                     e.instanceID == m_Behaviour->GetInstanceID();
    EXPECT_TRUE(logged);
    for (int i = 0; i < 4; ++i)
        RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:2:0,step:3:0,step:1:1,step:1:2,step:2:1");
    m_Behaviour->StopAllCoroutines();
}

TEST_F(CoroutineTest, YieldingAFinishedCoroutineResumesInTheSameStep)
{
    ScriptingObjectPtr done = m_Behaviour->StartCoroutineManaged2(NewSteps(1, nullptr, 1));
    RunFrame();
    ClearEvents();
    // A coroutine that finished in its first step has no wrapper.
    EXPECT_EQ(m_Behaviour->StartCoroutineManaged2(NewSteps(0, nullptr, 9)), nullptr);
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
    EXPECT_EQ(JoinedEvents(), "");
}

TEST_F(CoroutineTest, StopByEnumeratorByRecordAndAll)
{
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
    const int live = Coroutine::GetLiveCount();
    ScriptingObjectPtr failing = scripting_object_new(Class("FailingSteps"));
    {
        LogCapture quiet;
        ASSERT_NE(Start(NewSteps(1, failing, 1)), nullptr);
    }
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0");
    EXPECT_EQ(Coroutine::GetLiveCount(), live + 1);
    m_Behaviour->StopAllCoroutines();
    EXPECT_EQ(Coroutine::GetLiveCount(), live);
}

TEST_F(CoroutineTest, WrapperFinalizedOnAnotherThreadReleasesTheRecordOnTheMainThread)
{
    const int live = Coroutine::GetLiveCount();
    ScriptingObjectPtr wrapper = m_Behaviour->StartCoroutineManaged2(NewSteps(2, nullptr, 1));
    // The wrapper's finalizer reaches the record through its internal call.
    using Release = void (*)(ScriptingObjectPtr);
    auto release = reinterpret_cast<Release>(dravik_lookup_internal_call("VorlaEngine.Coroutine::ReleaseCoroutine"));
    ASSERT_NE(release, nullptr);
    std::thread([release, wrapper] { release(wrapper); }).join();
    EXPECT_EQ(Coroutine::GetLiveCount(), live + 1);
    Coroutine::ReleaseFinalizedWrappers();
    // Still running: the record stays until its coroutine ends.
    EXPECT_EQ(Coroutine::GetLiveCount(), live + 1);
    RunFrame();
    RunFrame();
    EXPECT_EQ(JoinedEvents(), "step:1:0,step:1:1,step:1:2");
    EXPECT_EQ(Coroutine::GetLiveCount(), live);
}
