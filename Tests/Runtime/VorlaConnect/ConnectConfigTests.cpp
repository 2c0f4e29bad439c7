#include "Runtime/VorlaConnect/ConnectConfig.h"

#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

using VorlaEngine::Connect::ConfigHandler;
using VorlaEngine::Connect::ConnectConfig;

namespace
{
std::vector<int32_t> List(const dynamic_array<int32_t>& values)
{
    return std::vector<int32_t>(values.begin(), values.end());
}

// Every value of the record on one line, so a test sees what else changed.
std::string Dump(const ConnectConfig::ConfigValue& v)
{
    std::ostringstream out;
    const ConnectConfig::GroupingConfig& g = v.session.grouping;
    out << v.enabled << " " << v.eventsEndPoint.c_str() << " " << v.eventsNewEndPoint.c_str() << " "
        << v.configEndPoint.c_str() << " " << v.protocolVersion << " [";
    for (int32_t s : v.appRunningTimeoutInSec)
        out << s << ",";
    out << "] " << v.session.resumeTimeoutInSec << " [";
    for (int32_t s : v.session.dispatchRetryInSec)
        out << s << ",";
    out << "] " << g.maxNumInQueue << " " << g.maxNumInGroup << " " << g.minWaitNumInGroup << " " << g.maxTimeoutInSec
        << " " << g.archivedSessionExpiryTimeInSec << " " << g.maxContinuousRequest << " "
        << g.maxContinuousRequestTimeoutInSec;
    return out.str();
}

const char kDefaults[] = "1 https://127.0.0.1/v1/events https://127.0.0.1:8443/v1/events https://127.0.0.1 -1 "
                         "[60,120,120,300,600,900,] 1800 [1,2,30,60,120,300,] 300 30 1 300 2592000 20 60";

class ConnectConfigTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Config.Register(m_Handler); }
    void TearDown() override
    {
        m_Config.Unregister(m_Handler);
        m_Handler->Release();
    }

    ConfigHandler* m_Handler = ConfigHandler::Create();
    ConnectConfig m_Config;
};
} // namespace

TEST_F(ConnectConfigTest, DefaultsAndSingleKeyChanges)
{
    EXPECT_EQ(Dump(m_Config.GetValues()), kDefaults);
    struct Case
    {
        const char* document;
        const char* values;
    };
    const Case cases[] = {
        {R"({"connect": {"session": {"resume_timeout_in_sec": 0}}})", kDefaults},
        {R"({"connect": {"protocol_version": 2}})",
         "1 https://127.0.0.1/v1/events https://127.0.0.1:8443/v1/events https://127.0.0.1 2 "
         "[60,120,120,300,600,900,] 1800 [1,2,30,60,120,300,] 300 30 1 300 2592000 20 60"},
        {R"({"connect": {"enabled": false, "events_end_point": "a", "events_new_end_point": "b",
             "session": {"resume_timeout_in_sec": 60, "dispatch_retry_in_sec": [0, 5],
                         "grouping": {"max_num_in_queue": 7, "max_num_in_group": 6, "min_wait_num_in_group": 5,
                                      "max_timeout_in_sec": 4, "archived_session_expiry_time_in_sec": 3,
                                      "max_continuous_request": 2, "max_continuous_request_timeout_in_sec": 1}}}})",
         "0 a b https://127.0.0.1 2 [60,120,120,300,600,900,] 60 [5,] 7 6 5 4 3 2 1"},
        // Later sections only change what they hold, over the previous document's values.
        {R"({"connect": {"session": {"grouping": {"max_num_in_group": 99}}}})",
         "0 a b https://127.0.0.1 2 [60,120,120,300,600,900,] 60 [5,] 7 99 5 4 3 2 1"},
        {R"({"connect": {"session": {"resume_timeout_in_sec": 0, "dispatch_retry_in_sec": []}}})",
         "0 a b https://127.0.0.1 2 [60,120,120,300,600,900,] 60 [5,] 7 99 5 4 3 2 1"},
        {R"({"analytics": {"enabled": true}, "prefs": {"connect": {"enabled": true}}})",
         "0 a b https://127.0.0.1 2 [60,120,120,300,600,900,] 60 [5,] 7 99 5 4 3 2 1"},
        {R"({"connect": {"enabled": true, "protocol_version": 0}})",
         "1 a b https://127.0.0.1 0 [60,120,120,300,600,900,] 60 [5,] 7 99 5 4 3 2 1"},
    };
    for (const Case& c : cases)
    {
        m_Handler->ConfigChanged(c.document);
        EXPECT_EQ(Dump(m_Config.GetValues()), c.values) << c.document;
    }
}

TEST_F(ConnectConfigTest, AppRunningIntervalsFromTheSection)
{
    struct Case
    {
        const char* intervals;
        std::vector<int32_t> expected;
    };
    const Case cases[] = {
        {"[0, 30, 0, 90]", {30, 90}},
        {"[]", {30, 90}},
        {"[0, 0]", {30, 90}},
        {"[1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25]",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        // Only the first 20 entries count, so zeros there and values beyond keep the list.
        {"[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,7]", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}},
        {"[30]", {30}},
        {"null", {30}},
    };
    for (const Case& c : cases)
    {
        const std::string document = std::string(R"({"connect": {"app_running_timeout_in_sec": )") + c.intervals + "}}";
        m_Handler->ConfigChanged(document.c_str());
        EXPECT_EQ(List(m_Config.GetValues().appRunningTimeoutInSec), c.expected) << c.intervals;
    }
}

// A list of the wrong kind is reported by the reader and changes nothing.
TEST_F(ConnectConfigTest, IntervalsOfTheWrongKindKeepTheList)
{
    LogCapture log;
    m_Handler->ConfigChanged(R"({"connect": {"app_running_timeout_in_sec": 30, "session": {"dispatch_retry_in_sec": {}}}})");
    EXPECT_EQ(Dump(m_Config.GetValues()), kDefaults);
    EXPECT_EQ(log.Count("Unexpected node type."), 2u);
}

TEST(ConnectConfig, RestoreTimeoutConfig)
{
    struct Case
    {
        std::vector<int32_t> source;
        size_t maxCount;
        bool taken;
        std::vector<int32_t> target;
    };
    const Case cases[] = {
        {{}, 20, false, {9}},
        {{0, 0}, 20, false, {9}},
        {{0, 30, 0, 90}, 20, true, {30, 90}},
        {{0, 30, 0, 90}, 2, true, {30}},
        {{0, 30}, 1, false, {9}},
        {{-5, 0, 7}, 20, true, {-5, 7}},
        {{4}, 0, false, {9}},
    };
    for (const Case& c : cases)
    {
        dynamic_array<int32_t> source(kMemTempAlloc), target(kMemTempAlloc);
        source.assign(c.source.begin(), c.source.end());
        target.push_back(9);
        EXPECT_EQ(ConnectConfig::RestoreTimeoutConfig(source, c.maxCount, target), c.taken);
        EXPECT_EQ(List(target), c.target);
    }
}

TEST(ConnectConfig, RegistersOnceUntilUnregistered)
{
    ConfigHandler* handler = ConfigHandler::Create();
    ConnectConfig config;
    config.Register(nullptr);
    EXPECT_FALSE(config.IsRegistered());
    config.Register(handler);
    config.Register(handler);
    EXPECT_EQ(handler->GetListeners("connect").GetNumRegistered(), 1u);
    config.Unregister(handler);
    EXPECT_FALSE(config.IsRegistered());
    handler->ConfigChanged(R"({"connect": {"enabled": false}})");
    EXPECT_TRUE(config.GetValues().enabled);
    handler->Release();
}
