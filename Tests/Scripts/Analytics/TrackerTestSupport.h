#pragma once
// What the tracker tests share: the analytics images under a script manager
// that lists them, frames of the player loop's script steps on a virtual
// clock (1/60 s a frame), a probe component whose members the tracked values
// read, a payload that records its sends instead of sending, and tracked
// values built as the editor stores them.

#include "Scripts/Analytics/AnalyticsEventTracker.h"
#include "Scripts/Analytics/AnalyticsPackageScriptClasses.h"
#include "Scripts/Analytics/AnalyticsTracker.h"
#include "Scripts/Analytics/EventTrigger.h"
#include "Scripts/Analytics/StandardEventPayload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class GameObject;

namespace TrackerTests
{
struct ProbeScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    int32_t number;
    uint8_t small;
    DravikString* text;
    bool flag;
    int32_t mode;   // a VorlaEngine.Analytics.TriggerBool
    float ratio;
    ProbeScript* next;
};

// The frames (GetTimeManager().frameCount) of the recording payloads' sends.
std::vector<int>& Sends();
// The recording payload raises on its send number n (from 1); 0: never.
void FailSendNumber(int n);
// Property reads of Probe.reads (counting getter).
int& ProbeReads();

struct TrackerTest : ::testing::Test
{
    void SetUp() override;
    void TearDown() override;

    // One frame of the player loop's script steps; the clocks advance by 1/60 s.
    static void RunFrame();
    static void RunFrames(int count);
    // An inactive game object: components added to it wake when it is activated.
    GameObject& NewObject(const char* name);
    DravikObject* AddComponent(GameObject& gameObject, const char* nameSpace, const char* className);
    AnalyticsScripts::AnalyticsEventTrackerScript* NewEventTracker(GameObject& gameObject);
    ProbeScript* NewProbe(GameObject& gameObject);

    // Tracked field on the target's member path; static and dynamic values.
    static AnalyticsScripts::TrackableFieldScript* Field(void* target, const char* path);
    static AnalyticsScripts::ValuePropertyScript* Static(const char* valueType, const char* text);
    static AnalyticsScripts::TriggerRuleScript* Rule(void* target, const char* path, int32_t op, const char* valueType, const char* c,
                                                     const char* c2 = nullptr);
    static void AddRule(AnalyticsScripts::EventTriggerScript* trigger, AnalyticsScripts::TriggerRuleScript* rule);
    static void Pause(bool paused);
    // Name and exception class of an exception ("" when none).
    static std::string ExceptionClass(DravikObject* exception);

    std::vector<int> ids;   // instance IDs of the game objects made, destroyed at tear-down
};
} // namespace TrackerTests
