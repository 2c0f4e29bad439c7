// The analytics service over a connect client that records what it queues:
// the size and count limits, the hour window with its two reports, the
// remote switch and the scene-load event.
#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"

#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaConnect/PlatformWrapper.h"
#include "Runtime/VorlaConnect/VorlaConnectClient.h"
#include "Tests/Runtime/VorlaAnalytics/AnalyticsTestClasses.h"
#include "Tests/Runtime/VorlaAnalytics/RecordingClient.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace VorlaEngine::Analytics;
using VorlaEngine::CloudWebService::CloudEventInfo;

namespace
{
using AnalyticsTestSupport::RecordingClient;

// The envelope's text from the event's name on: what follows "ts".
std::string After(const std::string& json, const char* from)
{
    // A missing marker gives an empty string instead of calling substr with npos, which would
    // throw.
    const size_t at = json.find(from);
    return at == std::string::npos ? std::string() : json.substr(at);
}

// Gives each test a new service registered over a new RecordingClient. Tests steer it in two ways:
// Configure changes the limits as a remote configuration would, and Values and OpenWindow set the
// hour window that the client's persistent values hold. What the service sends is read back from
// the client's queued list.
class AnalyticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAnalyticsTestClasses();
        m_Client = new RecordingClient();
        m_Analytics = VORLA_NEW(VorlaAnalytics, kMemCloudService)(m_Client);
        m_Analytics->RegisterGlobalCallbacks();
    }
    void TearDown() override
    {
        // The service was built over m_Client, so its reference is given up while the client still
        // exists. The fixture owns the client and deletes it itself.
        m_Analytics->Release();
        delete m_Client;
    }

    void Configure(const std::string& analytics)
    {
        // Callers pass just the body of the section: {"enabled": false} reaches the handler as
        // {"analytics": {"enabled": false}}. The new values are in force when the call returns, so
        // tests check them at once.
        m_Client->GetConfigHandler().ConfigChanged(core::string(("{\"analytics\": " + analytics + "}").c_str()));
    }
    VorlaEngine::Connect::PersistentValues& Values() { return m_Client->GetConnectPersistentValues(); }
    // A window that began a minute ago and has taken the given count.
    void OpenWindow(uint32_t count)
    {
        // A start in the recent past keeps the window open during the test and leaves both the
        // elapsed and the remaining time above zero.
        Values().m_CustomEventTime = VorlaEngine::PlatformWrapper::GetCurrentMillisecondsInUTC() - 60000;
        Values().m_CustomEventCount = count;
    }
    AnalyticsResult Send(const char* name) { return m_Analytics->SendCustomEvent(core::string(name)); }

    RecordingClient* m_Client = nullptr;
    VorlaAnalytics* m_Analytics = nullptr;
};
} // namespace

TEST_F(AnalyticsTest, TheServiceSwitchesItsClientOnAndListensToTheAnalyticsSection)
{
    EXPECT_EQ(m_Client->GetCoreStatsEnabledCount(), 2);
    EXPECT_TRUE(m_Client->AreAppRunningTicksEnabled());
    EXPECT_TRUE(m_Analytics->GetConfig().IsRegistered());
    EXPECT_EQ(m_Analytics->GetConfigHandler(), &m_Client->GetConfigHandler());
    EXPECT_EQ(m_Client->GetConfigHandler().GetReferenceCount(), 2);
    EXPECT_TRUE(m_Analytics->IsAnalyticsEnabled());

    Configure(R"({"enabled": false, "events": {"custom_event": {"max_name_size": 7, "max_num_of_items": 2}}})");
    const AnalyticsConfig::CustomEventConfig& limits = m_Analytics->GetConfig().GetValues().events.customEvent;
    EXPECT_EQ(limits.maxNameSize, 7u);
    EXPECT_EQ(limits.maxNumOfItems, 2u);
    // Keys the section lacks keep their values.
    EXPECT_EQ(limits.maxEventPerHour, 100u);
    EXPECT_EQ(limits.maxTotalItemsSize, 500u);
    EXPECT_FALSE(m_Analytics->IsAnalyticsEnabled());
    EXPECT_EQ(Send("off"), kAnalyticsResultAnalyticsDisabled);
    UserCustomEvent event(core::string("off"));
    EXPECT_EQ(m_Analytics->SendCustomEvent(event), kAnalyticsResultAnalyticsDisabled);
    EXPECT_TRUE(m_Client->queued.empty());

    // TearDown afterwards just releases the service, so the release has to work both after this
    // call and, as in the other tests, while the service is still registered.
    m_Analytics->UnregisterGlobalCallbacks();
    EXPECT_FALSE(m_Analytics->GetConfig().IsRegistered());
    EXPECT_EQ(m_Analytics->GetConfigHandler(), nullptr);
    EXPECT_EQ(m_Client->GetConfigHandler().GetReferenceCount(), 1);
}

TEST_F(AnalyticsTest, NameCountAndTotalSizeLimitsAreCheckedInOrder)
{
    struct Case
    {
        size_t nameLength;
        int parameters;
        // Bytes of each string value after its two-byte key.
        size_t valueLength;
        AnalyticsResult expected;
    };
    // The defaults are a name of 100, 10 parameters and 500 bytes in total. With a one-byte name,
    // 10 * (2 + 48) = 500 still passes, so the name is not part of the total. Nine such parameters
    // make 450, and values of 49 bytes make 10 * 51 = 510, which is over.
    const Case cases[] = {
        {100, 0, 0, kAnalyticsResultOk},
        {101, 0, 0, kAnalyticsResultSizeLimitReached},
        {1, 10, 1, kAnalyticsResultOk},
        {1, 11, 1, kAnalyticsResultTooManyParameters},
        // The name is checked before the count.
        {101, 11, 1, kAnalyticsResultSizeLimitReached},
        // Ten parameters of 2 + 48 bytes make exactly 500; one byte more is refused.
        {1, 10, 48, kAnalyticsResultOk},
        {1, 9, 48, kAnalyticsResultOk},
        {1, 10, 49, kAnalyticsResultSizeLimitReached},
        // The count is checked before the size.
        {1, 11, 100, kAnalyticsResultTooManyParameters},
    };
    for (const Case& c : cases)
    {
        OpenWindow(0);
        m_Client->queued.clear();
        UserCustomEvent event(core::string(std::string(c.nameLength, 'n').c_str()));
        for (int i = 0; i < c.parameters; ++i)
        {
            // Keys have to differ, since Add refuses a repeated one. k0 to k9 are two bytes long;
            // the three-byte k10 turns up just in the cases with 11 parameters, which are refused
            // before the total size is looked at.
            const std::string key = "k" + std::to_string(i);
            ASSERT_TRUE(event.Add(key.c_str(), core::string(std::string(c.valueLength, 'v').c_str())));
        }
        EXPECT_EQ(m_Analytics->SendCustomEvent(event), c.expected)
            << c.nameLength << " " << c.parameters << " " << c.valueLength;
        EXPECT_EQ(m_Client->queued.size(), c.expected == kAnalyticsResultOk ? 1u : 0u);
        // A refused event does not count towards the hour.
        EXPECT_EQ(Values().m_CustomEventCount, c.expected == kAnalyticsResultOk ? 1u : 0u);
    }
}

TEST_F(AnalyticsTest, TheHourlyLimitRefusesReportsOnceAndResumesWithTheDroppedCount)
{
    OpenWindow(0);
    for (int i = 1; i <= 100; ++i)
        ASSERT_EQ(Send("e"), kAnalyticsResultOk) << i;
    EXPECT_EQ(m_Client->queued.size(), 100u);
    EXPECT_EQ(Values().m_CustomEventCount, 100u);

    // The 101st event is refused, yet the queue grows to 101, because the first refusal of a
    // window queues a limit report in its place.
    EXPECT_EQ(Send("e"), kAnalyticsResultHourlyLimitReached);
    ASSERT_EQ(m_Client->queued.size(), 101u);
    const std::string reached = m_Client->queued.back();
    EXPECT_NE(reached.find("\"type\":\"analytics.customLimitReached.v1\""), std::string::npos) << reached;
    EXPECT_NE(reached.find("\"limit\":100,"), std::string::npos) << reached;
    // The window began a minute ago: about 59 minutes remain.
    const size_t remaining = reached.find("\"time_remaining_in_msec\":");
    const size_t reachedAt = reached.find("\"limit_reached_in_msec\":");
    ASSERT_NE(remaining, std::string::npos);
    ASSERT_NE(reachedAt, std::string::npos);
    // The offsets 25 and 24 are the lengths of the two quoted keys with their colons, and stoull
    // stops at the first character that is not a digit.
    const uint64_t left = std::stoull(reached.substr(remaining + 25));
    const uint64_t into = std::stoull(reached.substr(reachedAt + 24));
    // An exact sum asks that both numbers come from one reading of the clock; two readings a
    // millisecond apart could miss it. The bounds below leave a minute for a slow run.
    EXPECT_EQ(left + into, kCustomEventWindow);
    EXPECT_GE(into, 60000u);
    EXPECT_LT(into, 120000u);

    EXPECT_EQ(Send("e"), kAnalyticsResultHourlyLimitReached);
    EXPECT_EQ(m_Client->queued.size(), 101u);
    EXPECT_EQ(m_Analytics->GetDroppedEvents(), 2u);
    EXPECT_EQ(Values().m_CustomEventCount, 100u);

    // The hour is over.
    Values().m_CustomEventTime -= kCustomEventWindow;
    // The start now lies an hour and a minute back, so this send finds the window over. It queues
    // the resumed report with the 2 dropped events, then the event itself, which makes 101 + 2 =
    // 103 entries. The report takes nothing from the new allowance, so the count is 1.
    EXPECT_EQ(Send("e"), kAnalyticsResultOk);
    ASSERT_EQ(m_Client->queued.size(), 103u);
    EXPECT_NE(m_Client->queued[101].find("\"type\":\"analytics.customLimitResumed.v1\""), std::string::npos);
    EXPECT_NE(m_Client->queued[101].find("\"dropped_events\":2}"), std::string::npos) << m_Client->queued[101];
    EXPECT_NE(m_Client->queued[102].find("\"type\":\"analytics.custom.v1\""), std::string::npos);
    EXPECT_EQ(m_Analytics->GetDroppedEvents(), 0u);
    EXPECT_EQ(Values().m_CustomEventCount, 1u);
}

TEST_F(AnalyticsTest, AWindowOpensAtTheFirstEventEvenWithALimitOfZero)
{
    struct Case
    {
        uint32_t limit;
        uint64_t windowStart;
    };
    const uint64_t now = VorlaEngine::PlatformWrapper::GetCurrentMillisecondsInUTC();
    const Case cases[] = {
        {100, 0},
        {0, 0},
        // A start in the future, from a clock that went back.
        {5, now + 10 * kCustomEventWindow},
    };
    for (const Case& c : cases)
    {
        Configure("{\"events\": {\"custom_event\": {\"max_event_per_hour\": " + std::to_string(c.limit) + "}}}");
        Values().m_CustomEventTime = c.windowStart;
        // A leftover count that has to be replaced: the first event must leave 1 here, where
        // adding to the old window would give 78.
        Values().m_CustomEventCount = 77;
        EXPECT_EQ(Send("first"), kAnalyticsResultOk) << c.limit;
        EXPECT_EQ(Values().m_CustomEventCount, 1u);
        EXPECT_GE(Values().m_CustomEventTime, now);
        EXPECT_LT(Values().m_CustomEventTime, now + 60000);
        // The first event has used one place. Limits of 100 and 5 leave room for a second, while
        // with 0 the count of 1 is already over the limit and the second event is refused.
        EXPECT_EQ(Send("second"), c.limit > 1 ? kAnalyticsResultOk : kAnalyticsResultHourlyLimitReached) << c.limit;
    }
}

TEST_F(AnalyticsTest, ACountAtTheTopOfItsRangeIsRefusedRatherThanWrapped)
{
    // The limit equals UINT32_MAX, as does the count, so the event is one too many. Were the count
    // raised before the comparison, it would wrap to 0 and the event would pass.
    Configure(R"({"events": {"custom_event": {"max_event_per_hour": 4294967295}}})");
    OpenWindow(UINT32_MAX);
    EXPECT_EQ(Send("e"), kAnalyticsResultHourlyLimitReached);
    EXPECT_EQ(Values().m_CustomEventCount, UINT32_MAX);
}

TEST_F(AnalyticsTest, ACustomEventGoesOutUnderAnalyticsWithItsParametersInInsertionOrder)
{
    OpenWindow(0);
    UserCustomEvent event(core::string("shop"));
    // b is added ahead of a, so that sorted output would differ from insertion order. The values
    // sit at edges of their kinds: a quote to escape, the largest 64-bit number, which a double
    // cannot hold exactly, and 4000000000, which is above the signed 32-bit range.
    EXPECT_TRUE(event.Add("b", int32_t(-3)));
    EXPECT_TRUE(event.Add("a", core::string("x\"y")));
    EXPECT_TRUE(event.Add("c", true));
    EXPECT_TRUE(event.Add("d", uint64_t(UINT64_MAX)));
    EXPECT_TRUE(event.Add("e", 0.1));
    EXPECT_TRUE(event.Add("f", uint32_t(4000000000u)));
    EXPECT_EQ(m_Analytics->SendCustomEvent(event), kAnalyticsResultOk);
    EXPECT_EQ(Send("bare"), kAnalyticsResultOk);
    ASSERT_EQ(m_Client->queued.size(), 2u);
    EXPECT_NE(m_Client->queued[0].find("\"type\":\"analytics.custom.v1\""), std::string::npos) << m_Client->queued[0];
    // Comparing from the name on leaves out the time stamp, which changes from run to run. An
    // event without parameters has no custom_params key at all, so it ends with two braces rather
    // than three.
    EXPECT_EQ(After(m_Client->queued[0], "\"name\""),
              "\"name\":\"shop\",\"custom_params\":{\"b\":-3,\"a\":\"x\\\"y\",\"c\":true,"
              "\"d\":18446744073709551615,\"e\":0.1,\"f\":4000000000}}}");
    EXPECT_EQ(After(m_Client->queued[1], "\"name\""), "\"name\":\"bare\"}}");
}

TEST(UserCustomEvent, ARepeatedKeyIsRefusedAndKeepsTheFirstValueAndTheSize)
{
    UserCustomEvent event(core::string("e"));
    EXPECT_TRUE(event.Add("key", core::string("first")));
    EXPECT_EQ(event.GetTotalSize(), 3u + 5u);
    const struct
    {
        bool (*add)(UserCustomEvent&);
    } repeats[] = {
        {[](UserCustomEvent& e) { return e.Add("key", core::string("second, longer")); }},
        {[](UserCustomEvent& e) { return e.Add("key", int32_t(1)); }},
        {[](UserCustomEvent& e) { return e.Add("key", 2.5); }},
        {[](UserCustomEvent& e) { return e.Add("key", false); }},
    };
    for (const auto& repeat : repeats)
        EXPECT_FALSE(repeat.add(event));
    EXPECT_EQ(event.GetTotalSize(), 8u);
    EXPECT_EQ(event.GetParameterCount(), 1u);
    EXPECT_EQ(event.GetParams().values.at(core::string("key")).stringValue, "first");

    // Each kind counts its own size after the key's bytes.
    EXPECT_TRUE(event.Add("i", int32_t(0)));
    EXPECT_TRUE(event.Add("u", uint32_t(0)));
    EXPECT_TRUE(event.Add("l", uint64_t(0)));
    EXPECT_TRUE(event.Add("d", 0.0));
    EXPECT_TRUE(event.Add("b", false));
    // The one-byte key adds 1 to each size: 1 + 4 for the two 32-bit numbers, 1 + 8 for the 64-bit
    // number and the double, 1 + 1 for the bool. With the 8 from before that makes 38.
    EXPECT_EQ(event.GetTotalSize(), 8u + 5 + 5 + 9 + 9 + 2);
    EXPECT_EQ(event.GetParameterCount(), 6u);
}

TEST_F(AnalyticsTest, ASceneOfTheBuildSendsItsLoadWithoutTheLimits)
{
    // Build settings listing three scenes.
    BuildSettings* build = ProduceConnectTestObject<BuildSettings>();
    const int32_t buildID = build->GetInstanceID();
    for (const char* path : {"Assets/Start.vorla", "Assets/Two.vorla", "Assets/Three.vorla"})
        build->scenes.push_back(core::string(path));
    SetManagerPtrInContext(kBuildSettings, build);

    RuntimeSceneManager& scenes = GetSceneManager();
    VorlaScene* inBuild = scenes.CreateSceneForLoading(core::string("Assets/Scenes/Start.vorla"), core::string(),
                                                       VorlaGUID(), 0);
    VorlaScene* loose = scenes.CreateSceneForLoading(core::string("Assets/Loose.vorla"), core::string(), VorlaGUID(), -1);
    // In the build but without a name: nothing to report it by.
    VorlaScene* unnamed = scenes.CreateSceneForLoading(core::string(), core::string(), VorlaGUID(), 1);
    // Neither the hourly limit nor the size limits apply.
    Configure(R"({"events": {"custom_event": {"max_event_per_hour": 0, "max_name_size": 1, "max_num_of_items": 0}}})");
    // By these numbers a custom event would be refused: a count of 5 against a limit of 0, a name
    // longer than one byte, and parameters where none are allowed. The count must still be 5 after
    // the loads.
    OpenWindow(5);

    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(inBuild->GetHandle(), nullptr, 0);
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(loose->GetHandle(), nullptr, 0);
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(unnamed->GetHandle(), nullptr, 0);
    // No scene has this handle, so the callback has to cope with a lookup that finds nothing.
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(-12345, nullptr, 0);
    ASSERT_EQ(m_Client->queued.size(), 1u);
    EXPECT_NE(m_Client->queued[0].find("\"type\":\"analytics.custom.v1\""), std::string::npos);
    EXPECT_EQ(After(m_Client->queued[0], "\"name\""),
              "\"name\":\"vorla.sceneLoad\",\"custom_params\":{\"level_name\":\"Start\",\"level_num\":0,"
              "\"total_levels\":3}}}");
    EXPECT_EQ(Values().m_CustomEventCount, 5u);

    // Switched off remotely, a load sends nothing.
    Configure(R"({"enabled": false})");
    GlobalCallbacks::Get().sceneLoadedAfterAwake.Invoke(inBuild->GetHandle(), nullptr, 0);
    EXPECT_EQ(m_Client->queued.size(), 1u);

    // The scene manager and the manager context outlive the fixture. The scenes are removed and
    // the context pointer is cleared before the settings object is destroyed, so later tests do
    // not find them.
    scenes.RemoveAndDeleteScene(inBuild);
    scenes.RemoveAndDeleteScene(loose);
    scenes.RemoveAndDeleteScene(unnamed);
    SetManagerPtrInContext(kBuildSettings, nullptr);
    DestroySingleObject(Object::IDToPointer(buildID));
}
