// The event tracker on the player loop's script steps with a virtual clock:
// which life-cycle message sends, the timed trigger's waits, its repetition
// limits and the end of its coroutine at a refusal.
#include "Platform/ManagedRuntime/DravikRuntime.h"
#include "Runtime/BaseClasses/BatchDelete.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/TimeManager.h"
#include "Scripts/Analytics/EventTrigger.h"
#include "Tests/Scripts/Analytics/TrackerTestSupport.h"
#include "Tests/Scripts/Engine/EngineScriptTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <functional>
#include <map>

using namespace AnalyticsScripts;
using namespace TrackerTests;

namespace
{
// Trackers are set up on an object that is not yet active, since activation already runs the first
// life-cycle messages and Start reads the trigger's times. Sends() is the shared record of sends
// that the tests compare with frame numbers or counts.
struct EventTrackerTest : TrackerTest
{
    // A timed tracker, configured before it wakes; the returned frame is the one its Start runs in.
    int StartTimed(float initTime, float repeatTime, int32_t repetitions, bool applyRules = false)
    {
        GameObject& go = NewObject("timed");
        AnalyticsEventTrackerScript* tracker = NewEventTracker(go);
        EventTriggerScript* trigger = tracker->m_Trigger;
        trigger->m_Type = kTriggerTimed;
        trigger->m_InitTime = initTime;
        trigger->m_RepeatTime = repeatTime;
        trigger->m_Repetitions = repetitions;
        trigger->m_ApplyRules = applyRules;
        go.SetSelfActive(true);
        // Start runs in this frame, so the count read next is its own frame: with an initial time
        // of zero the first send is at offset 0 in SendsSince.
        RunFrame();
        return GetTimeManager().frameCount;
    }
    void DestroyLast()
    {
        // This takes the newest entry of ids, so it has to run before another object is made. The
        // frame after it completes the destruction.
        DestroyObjectHighLevel(Object::IDToPointer(ids.back()));
        RunFrame();
    }
    // Sends relative to the frame of Start.
    static std::vector<int> SendsSince(int startFrame)
    {
        // With Start in frame 10 and sends in frames 10 and 12, the result is 0 and 2.
        std::vector<int> out;
        for (int frame : Sends())
            out.push_back(frame - startFrame);
        return out;
    }
};
} // namespace

TEST_F(EventTrackerTest, EachLifecycleEventSendsInItsMessageOnly)
{
    const char* const phases[] = {"activate", "start", "pause", "resume", "disable", "destroy"};
    // Awake and OnEnable share one phase because a single SetSelfActive(true) delivers both
    // messages; kLifecycleNone expects no send in any phase.
    const std::map<int32_t, std::string> expected = {
        {kLifecycleNone, ""},           {kLifecycleAwake, "activate"},      {kLifecycleStart, "start"},
        {kLifecycleOnEnable, "activate"}, {kLifecycleOnDisable, "disable"}, {kLifecycleOnApplicationPause, "pause"},
        {kLifecycleOnApplicationResume, "resume"}, {kLifecycleOnDestroy, "destroy"},
    };
    for (const auto& [lifecycleEvent, phase] : expected)
        for (int32_t type : {kTriggerLifecycle, kTriggerExternal})
        {
            // A new object for each pairing lets every run go through the whole life cycle from
            // its first activation to its destruction.
            GameObject& go = NewObject("tracker");
            const int id = go.GetInstanceID();
            AnalyticsEventTrackerScript* tracker = NewEventTracker(go);
            tracker->m_Trigger->m_Type = type;
            tracker->m_Trigger->m_LifecycleEvent = lifecycleEvent;
            std::string sentIn;
            // Each send is credited to the step during which the record grew. Two sends in Start
            // would read "start,start" and sends in two phases "activate,disable", so extra sends
            // fail the comparison as well as missing ones.
            auto step = [&](const char* name, auto&& action) {
                const size_t before = Sends().size();
                action();
                for (size_t i = before; i < Sends().size(); ++i)
                    sentIn += (sentIn.empty() ? "" : ",") + std::string(name);
            };
            step(phases[0], [&] { go.SetSelfActive(true); });
            step(phases[1], [] { RunFrame(); });
            step(phases[2], [] { Pause(true); });
            step(phases[3], [] { Pause(false); });
            // Deactivating first keeps the disable message out of the last step; otherwise
            // destroying an active object would put both messages under "destroy".
            step(phases[4], [&] { go.SetSelfActive(false); });
            step(phases[5], [&] {
                DestroyObjectHighLevel(Object::IDToPointer(id));
                RunFrame();
            });
            EXPECT_EQ(sentIn, type == kTriggerLifecycle ? phase : "") << "event " << lifecycleEvent << " type " << type;
        }
}

TEST_F(EventTrackerTest, TriggerEventSendsWhateverTheTriggerTypeSubjectToItsRules)
{
    GameObject& go = NewObject("external");
    AnalyticsEventTrackerScript* tracker = NewEventTracker(go);
    tracker->m_Trigger->m_Type = kTriggerExternal;
    go.SetSelfActive(true);
    // These frames must add nothing for the external type, so the single send counted below can
    // only come from the explicit call.
    RunFrames(3);
    DravikClass* klass = dravik_object_get_class(&tracker->base.base.base.base.header);
    EXPECT_EQ(EngineScriptTests::Call(klass, "TriggerEvent", tracker).exception, nullptr);
    EXPECT_EQ(Sends().size(), 1u);
    tracker->m_Trigger->m_ApplyRules = true;
    // With kTriggerAny at least one rule has to hold, and an empty list has none, so the count
    // stays at 1.
    tracker->m_Trigger->m_TriggerBool = kTriggerAny;   // no rules: fails
    EngineScriptTests::Call(klass, "TriggerEvent", tracker);
    EXPECT_EQ(Sends().size(), 1u);
    // The payload's refusal leaves TriggerEvent.
    tracker->m_Trigger->m_ApplyRules = false;
    // One send is already recorded, so the next call makes number 2, the one that is refused.
    FailSendNumber(2);
    EXPECT_EQ(EngineScriptTests::Call(klass, "TriggerEvent", tracker).ExceptionClass(), "System.Exception");
    EXPECT_EQ(EngineScriptTests::Call(klass, "get_payload", tracker).result, tracker->m_EventPayload);
}

TEST_F(EventTrackerTest, TheDefaultsSendFiveSecondsAfterStartThenEveryFiveSeconds)
{
    GameObject& go = NewObject("defaults");
    // Only the type is set; the waits and the repetition limit keep the values a new trigger has.
    NewEventTracker(go)->m_Trigger->m_Type = kTriggerTimed;
    go.SetSelfActive(true);
    RunFrame();
    const int start = GetTimeManager().frameCount;
    // Four waits of 300 or 301 frames end by frame 1204 at the latest, and a fifth send could come
    // no sooner than frame 1500, so 1250 frames give exactly four.
    RunFrames(1250);
    // Each wait starts in the frame that ends the one before: 300 frames of 1/60 s, or one more.
    const std::vector<int> sends = SendsSince(start);
    ASSERT_EQ(sends.size(), 4u);
    for (size_t i = 0; i < sends.size(); ++i)
    {
        // The first interval counts from Start itself, the later ones from the previous send.
        const int interval = sends[i] - (i == 0 ? 0 : sends[i - 1]);
        EXPECT_TRUE(interval == 300 || interval == 301) << i << ": " << interval;
    }
}

TEST_F(EventTrackerTest, InitTimeZeroSendsInStartAndRepeatZeroEveryFrame)
{
    const int start = StartTimed(0.0f, 0.0f, 0);
    RunFrames(4);
    EXPECT_EQ(SendsSince(start), (std::vector<int>{0, 1, 2, 3, 4}));
    // The old tracker would go on sending every frame into the shared record, so it is destroyed
    // first and the record cleared after that.
    DestroyLast();
    Sends().clear();
    // A positive repeat time waits that long between sends.
    const int later = StartTimed(0.0f, 0.5f, 0);
    // Half a second is 30 frames, or 31 with rounding: sends fall at 0, about 30 and about 60,
    // while a fourth needs at least 90.
    RunFrames(65);
    const std::vector<int> sends = SendsSince(later);
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[0], 0);
    for (int i : {1, 2})
        EXPECT_TRUE(sends[i] - sends[i - 1] == 30 || sends[i] - sends[i - 1] == 31) << sends[i] - sends[i - 1];
}

TEST_F(EventTrackerTest, RepetitionLimitsOfTheTimedTrigger)
{
    struct Case
    {
        int32_t repetitions;
        bool applyRules;
        size_t sends;
    };
    // 3 with rules: three sends pass, the coroutine goes on testing; a
    // negative limit ends the coroutine after its first send; without rules
    // a positive limit does nothing.
    const Case cases[] = {{3, true, 3}, {-1, false, 1}, {-1, true, 1}, {3, false, 10}};
    for (const Case& c : cases)
    {
        Sends().clear();
        StartTimed(0.0f, 0.0f, c.repetitions, c.applyRules);
        // With the frame of Start this makes ten chances to send, hence the 10 expected where no
        // limit applies.
        RunFrames(9);
        EXPECT_EQ(Sends().size(), c.sends) << c.repetitions << (c.applyRules ? " with rules" : "");
        DestroyLast();
    }

    // At the limit the coroutine goes on: a raised limit lets it send again.
    Sends().clear();
    GameObject& go = NewObject("limited");
    EventTriggerScript* trigger = NewEventTracker(go)->m_Trigger;
    trigger->m_Type = kTriggerTimed;
    trigger->m_InitTime = trigger->m_RepeatTime = 0.0f;
    trigger->m_Repetitions = 3;
    trigger->m_ApplyRules = true;
    go.SetSelfActive(true);
    RunFrames(6);
    ASSERT_EQ(Sends().size(), 3u);
    // The limit is changed on the running trigger. Three sends are already counted against it, so
    // 5 leaves room for two more in the next five frames.
    trigger->m_Repetitions = 5;
    RunFrames(5);
    EXPECT_EQ(Sends().size(), 5u);
}

TEST_F(EventTrackerTest, ARefusedSendEndsTheTimedCoroutine)
{
    FailSendNumber(2);
    LogCapture log;
    StartTimed(0.0f, 0.0f, 0);
    RunFrames(10);
    // The refused call is recorded too: one send in Start, the refused one in the next frame, and
    // nothing in the nine frames after that.
    EXPECT_EQ(Sends().size(), 2u);
    EXPECT_NE(log.Text().find("refused"), std::string::npos) << log.Text();
}

TEST_F(EventTrackerTest, DamagedStoredTriggersRaiseInsteadOfCrashing)
{
    GameObject& go = NewObject("damaged");
    AnalyticsEventTrackerScript* tracker = NewEventTracker(go);
    tracker->m_Trigger->m_Type = kTriggerExternal;
    go.SetSelfActive(true);
    DravikClass* klass = dravik_object_get_class(&tracker->base.base.base.base.header);
    // Kept apart from the tracker because the first damage clears the tracker's own field, and
    // each pass puts this trigger back.
    EventTriggerScript* trigger = tracker->m_Trigger;
    const std::vector<std::pair<const char*, std::function<void()>>> damages = {
        {"no trigger", [&] { tracker->m_Trigger = nullptr; }},
        {"no rule container", [&] { trigger->m_Rules = nullptr; }},
        {"no rule list", [&] { trigger->m_Rules->m_Rules = nullptr; }},
        {"a null rule", [&] { AddRule(trigger, nullptr); }},
        {"no payload", [&] { tracker->m_EventPayload = nullptr; }},
    };
    for (const auto& [what, damage] : damages)
    {
        tracker->m_Trigger = trigger;
        // The rule damages are met only while rules are applied. The payload case turns them off
        // so that the call gets past the trigger test to the payload.
        trigger->m_ApplyRules = std::string(what) != "no payload";
        // A new trigger's container undoes the previous damage; without it the null container or
        // the null rule would carry over into the next case.
        trigger->m_Rules = NewEventTrigger()->m_Rules;
        damage();
        EXPECT_EQ(EngineScriptTests::Call(klass, "TriggerEvent", tracker).ExceptionClass(), "System.NullReferenceException") << what;
    }
    tracker->m_Trigger = trigger;
    trigger->m_ApplyRules = false;
    // In all five cases the error comes before a send is recorded.
    EXPECT_TRUE(Sends().empty());
}
