// Remote configuration documents through the configuration handler into the
// connect configuration and the remote settings. The input is split at its
// first NUL into two documents dispatched one after the other, so the second
// lands on what the first left. Afterwards the interval lists are never
// empty, never hold a 0 and never grow past 20 entries, the resume timeout is
// never 0, a document without a "prefs" object leaves the settings as they
// were, every update reaches the scripts' RemoteSettings.Updated exactly once
// on the main thread, and the
// performance switch takes a boolean "enabled" and keeps its value otherwise.
//
// The analytics section goes to the service's own configuration, which takes
// each switch and limit it holds as a boolean or a 32-bit unsigned number; an
// event tried against the limits then in force gets the code of the first
// limit it breaks.
#include "Modules/JSONSerialize/JSONRead.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/PerformanceReporting/PerformanceReportingConfig.h"
#include "Runtime/VorlaAnalytics/VorlaAnalytics.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaConnect/ConnectConfig.h"
#include "Runtime/VorlaConnect/RemoteSettings.h"
#include "Tests/Fuzz/FuzzScriptRuntime.h"
#include "Tests/Fuzz/FuzzSupport.h"
#include "Tests/Scripts/Analytics/UpdateRecorder.h"

#include <cstdlib>
#include <cstring>
#include <string>

using namespace VorlaEngine::Connect;

namespace
{
using AnalyticsTests::gUpdates;

void Prepare()
{
    static const bool ready = [] {
        if (!BackgroundJobQueueCreated())
            CreateBackgroundJobQueue();
        InitializeFuzzScriptRuntime("vorla_fuzz_remoteconfig", AnalyticsTests::kUpdateRecorderAssembly, AnalyticsTests::kUpdateRecorderClasses,
                                    &RegisterAnalyticsScriptClasses, {VorlaAnalyticsScripts::kVorlaConnectModuleAssembly});
        AnalyticsTests::SubscribeUpdateRecorder();
        return true;
    }();
    (void)ready;
}

void CheckIntervals(const dynamic_array<int32_t>& list)
{
    if (list.empty() || list.size() > ConnectConfig::kMaxTimeoutCount)
        std::abort();
    for (int32_t seconds : list)
        if (seconds == 0)
            std::abort();
}

bool HasPrefsObject(const std::string& document)
{
    JSONRead reader(document.c_str(), 0);
    const JSONValue* root = reader.GetCurrentNode();
    if (root == nullptr || !root->IsObject())
        return false;
    const JSONValue* prefs = reader.GetValueForKey(root, "prefs");
    return prefs != nullptr && prefs->IsObject();
}

// The performance switch after the document: its "performance" object's
// boolean "enabled", else the current value; -1 when "enabled" is there but
// of another kind, which the reader may convert.
int PerformanceSwitch(const std::string& document, bool current)
{
    JSONRead reader(document.c_str(), 0);
    const JSONValue* root = reader.GetCurrentNode();
    if (root == nullptr || !root->IsObject())
        return current;
    const JSONValue* section = reader.GetValueForKey(root, "performance");
    if (section == nullptr || !section->IsObject())
        return current;
    const JSONValue* enabled = reader.GetValueForKey(section, "enabled");
    if (enabled == nullptr)
        return current;
    return enabled->IsBool() ? enabled->GetBool() : -1;
}

using VorlaEngine::Analytics::AnalyticsConfig;

// The analytics values after the document, from its own members: a boolean
// "enabled" and 32-bit unsigned limits are taken, a missing member keeps the
// value. Members of other kinds, which the reader may convert, are left
// unchecked (false in checked).
struct AnalyticsExpectation
{
    AnalyticsConfig::ConfigValue values;
    bool checked[5] = {true, true, true, true, true};
};

AnalyticsExpectation ExpectedAnalytics(const std::string& document, const AnalyticsConfig::ConfigValue& current)
{
    AnalyticsExpectation expected{current};
    JSONRead reader(document.c_str(), 0);
    const JSONValue* root = reader.GetCurrentNode();
    if (root == nullptr || !root->IsObject())
        return expected;
    const JSONValue* section = reader.GetValueForKey(root, "analytics");
    if (section == nullptr || !section->IsObject())
        return expected;
    if (const JSONValue* enabled = reader.GetValueForKey(section, "enabled"))
    {
        if (enabled->IsBool())
            expected.values.enabled = enabled->GetBool();
        else
            expected.checked[0] = false;
    }
    const JSONValue* events = reader.GetValueForKey(section, "events");
    if (events == nullptr || !events->IsObject())
        return expected;
    const JSONValue* custom = reader.GetValueForKey(events, "custom_event");
    if (custom == nullptr || !custom->IsObject())
        return expected;
    AnalyticsConfig::CustomEventConfig& limits = expected.values.events.customEvent;
    const std::pair<const char*, uint32_t*> members[4] = {{"max_name_size", &limits.maxNameSize},
                                                          {"max_event_per_hour", &limits.maxEventPerHour},
                                                          {"max_num_of_items", &limits.maxNumOfItems},
                                                          {"max_total_items_size", &limits.maxTotalItemsSize}};
    for (int i = 0; i < 4; ++i)
    {
        const JSONValue* member = reader.GetValueForKey(custom, members[i].first);
        if (member == nullptr)
            continue;
        if (member->IsUint())
            *members[i].second = member->GetUint();
        else
            expected.checked[i + 1] = false;
    }
    return expected;
}

void CheckAnalytics(const AnalyticsExpectation& expected, const AnalyticsConfig::ConfigValue& values)
{
    const AnalyticsConfig::CustomEventConfig& want = expected.values.events.customEvent;
    const AnalyticsConfig::CustomEventConfig& have = values.events.customEvent;
    if ((expected.checked[0] && expected.values.enabled != values.enabled) ||
        (expected.checked[1] && want.maxNameSize != have.maxNameSize) ||
        (expected.checked[2] && want.maxEventPerHour != have.maxEventPerHour) ||
        (expected.checked[3] && want.maxNumOfItems != have.maxNumOfItems) ||
        (expected.checked[4] && want.maxTotalItemsSize != have.maxTotalItemsSize))
        std::abort();
}

// An event cut from the input, tried against the service's limits: with no
// client there is no hour window, so only the three size checks can refuse it.
void CheckLimits(VorlaAnalytics& service, const std::string& input)
{
    const size_t nameLength = input.size() % 130;
    VorlaEngine::Analytics::UserCustomEvent event(core::string(std::string(nameLength, 'n').c_str()));
    const size_t parameters = input.size() % 13;
    for (size_t i = 0; i < parameters; ++i)
        event.Add(("p" + std::to_string(i)).c_str(), core::string(input.substr(0, i * 7).c_str()));
    const AnalyticsConfig::CustomEventConfig& limits = service.GetConfig().GetValues().events.customEvent;
    VorlaEngine::Analytics::AnalyticsResult expected = VorlaEngine::Analytics::kAnalyticsResultOk;
    if (!service.IsAnalyticsEnabled())
        expected = VorlaEngine::Analytics::kAnalyticsResultAnalyticsDisabled;
    else if (nameLength > limits.maxNameSize)
        expected = VorlaEngine::Analytics::kAnalyticsResultSizeLimitReached;
    else if (event.GetParameterCount() > limits.maxNumOfItems)
        expected = VorlaEngine::Analytics::kAnalyticsResultTooManyParameters;
    else if (event.GetTotalSize() > limits.maxTotalItemsSize)
        expected = VorlaEngine::Analytics::kAnalyticsResultSizeLimitReached;
    if (service.SendCustomEvent(event) != expected)
        std::abort();
}

std::string Snapshot(const RemoteSettings& settings)
{
    std::string all;
    for (const core::string& key : settings.GetKeys())
    {
        RemoteSettingsValue value;
        if (!settings.GetValue(key, value))
            std::abort();
        all.append(key.c_str(), key.size());
        all += '\x01' + std::to_string(value.type) + '\x01';
        if (value.type == RemoteSettingsValue::kString)
            all.append(value.text.c_str(), value.text.size());
        else if (value.type == RemoteSettingsValue::kFloat)
            all.append(reinterpret_cast<const char*>(&value.number.floatValue), sizeof(double));
        else
            all += std::to_string(value.type == RemoteSettingsValue::kInteger ? value.number.intValue
                                                                              : value.number.boolValue);
        all += '\x02';
    }
    return all;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QuietFuzzLog();
    Prepare();
    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find('\0');
    const std::string documents[2] = {input.substr(0, split),
                                      split == std::string::npos ? std::string() : input.substr(split + 1)};

    ConfigHandler* handler = ConfigHandler::Create();
    ConnectConfig config;
    RemoteSettings settings;
    VorlaEngine::Analytics::PerformanceReportingConfig performance;
    VorlaAnalytics* analytics = VORLA_NEW(VorlaAnalytics, kMemCloudService)(nullptr);
    config.Register(handler);
    performance.Register(handler);
    settings.Register(handler);
    analytics->GetConfig().Register(handler);

    int expectedUpdates = 0;
    for (const std::string& document : documents)
    {
        const std::string before = Snapshot(settings);
        const bool replaces = HasPrefsObject(document);
        const int performanceAfter = PerformanceSwitch(document, performance.IsEnabled());
        const AnalyticsExpectation analyticsAfter = ExpectedAnalytics(document, analytics->GetConfig().GetValues());
        // The document as the client holds it: a string of the file, NULs ending it.
        handler->ConfigChanged(core::string(document.c_str(), document.size()));
        expectedUpdates += replaces ? 1 : 0;
        if (performanceAfter >= 0 && performance.IsEnabled() != (performanceAfter == 1))
            std::abort();
        if (!replaces && Snapshot(settings) != before)
            std::abort();
        CheckAnalytics(analyticsAfter, analytics->GetConfig().GetValues());
        CheckLimits(*analytics, document);
        const ConnectConfig::ConfigValue& values = config.GetValues();
        CheckIntervals(values.appRunningTimeoutInSec);
        CheckIntervals(values.session.dispatchRetryInSec);
        if (values.session.resumeTimeoutInSec == 0 || values.configEndPoint != "https://127.0.0.1")
            std::abort();
    }

    gUpdates = 0;
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
    if (gUpdates != expectedUpdates)
        std::abort();

    analytics->GetConfig().Unregister(handler);
    analytics->Release();
    settings.Unregister(handler);
    performance.Unregister(handler);
    config.Unregister(handler);
    handler->Release();
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    const std::string seeds[] = {
        R"({"prefs": {"a": 1, "b": 2.5, "c": true, "d": "x", "e": null, "big": 3000000000}})",
        R"({"connect": {"enabled": false, "events_end_point": "https://127.0.0.1/a", "protocol_version": 0,)"
        R"( "app_running_timeout_in_sec": [0, 30, 0, 90], "session": {"resume_timeout_in_sec": 0,)"
        R"( "dispatch_retry_in_sec": [1, 2], "grouping": {"max_num_in_queue": 5, "max_timeout_in_sec": 1}}}})",
        std::string(R"({"prefs": {"k": "v"}, "connect": {"protocol_version": 2}})") + '\0' + R"({"prefs": []})",
        std::string(R"({"analytics": {"enabled": true, "list": [1, "2"]}, "performance": {}})") + '\0' +
            R"({"prefs": {}, "connect": {"app_running_timeout_in_sec": [1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21]}})",
        R"({"connect": {"app_running_timeout_in_sec": 30, "session": {"dispatch_retry_in_sec": {}}}})",
        std::string(R"({"performance": {"enabled": false}})") + '\0' + R"({"performance": {"enabled": 1}})",
        std::string(R"({"performance": true})") + '\0' + R"({"performance": {"enabled": true, "x": [1]}})",
        "{\"prefs\": {\"\\u0000a\": \"x\\u0000y\", \"\\ud83d\\ude00\": -0}}",
        R"({"analytics": {"enabled": false, "events": {"custom_event": {"max_name_size": 0, "max_event_per_hour": 0,)"
        R"( "max_num_of_items": 0, "max_total_items_size": 0}}}})",
        std::string(R"({"analytics": {"events": {"custom_event": {"max_name_size": 4294967295, "max_num_of_items": 3,)"
                    R"( "max_total_items_size": 12}}}})") + '\0' +
            R"({"analytics": {"enabled": 1, "events": {"custom_event": {"max_name_size": -1, "max_num_of_items": 1e3}}}})",
        std::string(R"({"analytics": {"events": []}})") + '\0' + R"({"analytics": {"events": {"custom_event": "x"}}})",
    };
    bool ok = true;
    int index = 0;
    for (const std::string& seed : seeds)
        ok = ok && SaveFuzzSeed(folder, "document-" + std::to_string(index++), seed);
    return ok;
}
