// The remote settings read from the "prefs" section, and their announcement
// reaching the script side's RemoteSettings.Updated once per update, on the
// main thread.
#include "Runtime/VorlaConnect/RemoteSettings.h"

#include "Modules/JSONSerialize/JSONRead.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/VorlaConnect/ConfigHandler.h"
#include "Runtime/VorlaConnect/ConnectConfig.h"
#include "Tests/Runtime/ScriptingBackend/ScriptingTestEnvironment.h"
#include "Tests/Runtime/VorlaConnect/ConfigReference.h"
#include "Tests/Scripts/Analytics/UpdateRecorder.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TabLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

using VorlaEngine::Connect::ConfigHandler;
using VorlaEngine::Connect::ConnectConfig;
using VorlaEngine::Connect::RemoteSettings;
using VorlaEngine::Connect::RemoteSettingsValue;

namespace
{
using AnalyticsTests::gUpdates;
using AnalyticsTests::gUpdateThread;

// The assembly that holds the script side of the connect module; the recorder's own assembly is
// loaded after it.
constexpr const char* kConnect = "VorlaEngine.VorlaConnectModule.dll";

// The script side listens through a script manager that loads the connect
// assembly; without it the announcement finds nobody.
void UseUpdateRecorder()
{
    // Keeps messages from swapping the script manager out of the test output. The recorder is
    // registered before the manager that loads its assembly is made, and subscribed once that
    // manager is there.
    LogCapture quiet;
    AnalyticsTests::RegisterUpdateRecorder();
    ScriptingTests::ReplaceMonoManager({"VorlaEngine.dll", "VorlaEngine.CoreModule.dll", kConnect, AnalyticsTests::kUpdateRecorderAssembly});
    AnalyticsTests::SubscribeUpdateRecorder();
}

void StopUpdateRecorder()
{
    // Unsubscribes while the recorder's assembly is still loaded; after the restore there would be
    // no script side left to do it in.
    AnalyticsTests::SubscribeUpdateRecorder(false);
    LogCapture quiet;
    ScriptingTests::RestoreStandardMonoManager();
}

class RemoteSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The queue is shared by the whole process, so it is only made when no earlier test has
        // done so.
        if (!BackgroundJobQueueCreated())
            CreateBackgroundJobQueue();
        // Runs jobs left over from earlier tests now, so that none of them is counted as an update
        // of this one.
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        UseUpdateRecorder();
        gUpdates = 0;
        m_Handler = ConfigHandler::Create();
        m_Settings.Register(m_Handler);
    }
    void TearDown() override
    {
        // Unregistering needs a live handler, so it comes before the release of the reference that
        // Create gave.
        m_Settings.Unregister(m_Handler);
        m_Handler->Release();
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        StopUpdateRecorder();
    }

    // Dispatches the document and then runs the main thread's jobs.
    int UpdatesFor(const char* text)
    {
        // Returns how many announcements this document caused, not the running total, so a test
        // can call it repeatedly. Jobs already waiting when it is called would be counted too.
        const int before = gUpdates;
        m_Handler->ConfigChanged(text);
        // The dispatch may only queue the announcement; a direct call to the scripts would already
        // show here.
        EXPECT_EQ(gUpdates, before) << "announced before the main thread's jobs ran";
        GetBackgroundJobQueue().ExecuteMainThreadJobs();
        return gUpdates - before;
    }

    // Every value as "key=type:value", in key order.
    std::string Values() const
    {
        // The type is printed as its number: 0 integer, 1 float, 2 boolean, 3 string. A true
        // member "c" thus reads "c=2:1 ", with a space after every value, the last one included.
        std::ostringstream out;
        for (const core::string& key : m_Settings.GetKeys())
        {
            RemoteSettingsValue value;
            EXPECT_TRUE(m_Settings.GetValue(key, value));
            out << key.c_str() << "=" << value.type << ":";
            // The type decides which member holds the value, so only that one is read.
            switch (value.type)
            {
                case RemoteSettingsValue::kInteger: out << value.number.intValue; break;
                case RemoteSettingsValue::kFloat: out << value.number.floatValue; break;
                case RemoteSettingsValue::kBoolean: out << value.number.boolValue; break;
                case RemoteSettingsValue::kString: out << value.text.c_str(); break;
            }
            out << " ";
        }
        return out.str();
    }

    // Holds the reference from Create until TearDown releases it.
    ConfigHandler* m_Handler = nullptr;
    RemoteSettings m_Settings;
};
} // namespace

TEST_F(RemoteSettingsTest, MembersByKindWithOneUpdateOnTheMainThread)
{
    EXPECT_TRUE(m_Settings.IsRegistered());
    EXPECT_EQ(UpdatesFor(R"({"prefs": {"a": 1, "b": 2.5, "c": true, "d": "x", "e": null}})"), 1);
    EXPECT_EQ(gUpdateThread, std::this_thread::get_id());
    EXPECT_EQ(Values(), "a=0:1 b=1:2.5 c=2:1 d=3:x ");
    RemoteSettingsValue value;
    // A null member is not kept as an empty value: its key is simply absent.
    EXPECT_FALSE(m_Settings.GetValue("e", value));
}

TEST_F(RemoteSettingsTest, WhatEachDocumentLeaves)
{
    struct Case
    {
        const char* document;
        int updates;
        const char* values;
    };
    // The rows run in order on the same settings, so a row with 0 updates shows the values of the
    // row before it. Integers outside 32 bits are dropped: 3000000000 is above 2147483647 and
    // -2147483649 is one below the minimum, while -2147483648 is kept. 2.0 and 1e2 are floats
    // although they are whole. Of a repeated key the first member wins, arrays and objects are
    // left out, and an empty "prefs" object clears the values and is still announced.
    const Case cases[] = {
        {R"({"prefs": {"big": 3000000000, "low": -2147483649, "min": -2147483648, "two": 2.0, "exp": 1e2}})", 1,
         "exp=1:100 min=0:-2147483648 two=1:2 "},
        {R"({"prefs": []})", 0, "exp=1:100 min=0:-2147483648 two=1:2 "},
        {R"({"analytics": {}})", 0, "exp=1:100 min=0:-2147483648 two=1:2 "},
        {R"({"prefs": "x"})", 0, "exp=1:100 min=0:-2147483648 two=1:2 "},
        {R"({"prefs": {"k": "first", "k": 2, "n": [1], "o": {"p": 1}}})", 1, "k=3:first "},
        {R"({"prefs": {}})", 1, ""},
        {R"({"prefs": {"new": false}})", 1, "new=2:0 "},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(UpdatesFor(c.document), c.updates) << c.document;
        EXPECT_EQ(Values(), c.values) << c.document;
    }
}

// Without the connect assembly in the script manager nobody listens: the
// announcement is dropped quietly.
TEST_F(RemoteSettingsTest, AnnouncementWithoutScriptsIsQuiet)
{
    {
        LogCapture quiet;
        ScriptingTests::RestoreStandardMonoManager();
    }
    // A new capture, begun after the manager was swapped, so that only the announcement's own
    // messages could appear in it.
    LogCapture log;
    JSONRead reader(R"({"prefs": {"a": 1}})", 0);
    // Goes straight to the settings without the handler; the values are stored whether or not a
    // script listens.
    m_Settings.SetJSON(reader);
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
    // Calls the announcement directly as well, with no job in between; it has to cope with the
    // missing assembly and with a null argument.
    RemoteSettings::StaticCallOnUpdate(nullptr);
    EXPECT_EQ(gUpdates, 0);
    EXPECT_EQ(log.Text(), "");
    EXPECT_EQ(Values(), "a=0:1 ");
}

// A subscriber's error reaches the announcement, which logs it; the values
// stay and the next update is announced again.
TEST_F(RemoteSettingsTest, ASubscribersErrorIsLoggedByTheAnnouncement)
{
    // The recorder still counts the call it refuses, which is why one update is expected below.
    // The flag is global and has to be reset before the next announcement.
    AnalyticsTests::gUpdateFails = true;
    {
        LogCapture log;
        EXPECT_EQ(UpdatesFor(R"({"prefs": {"a": 1}})"), 1);
        EXPECT_EQ(log.Count("update refused"), 1u) << log.Text();
    }
    AnalyticsTests::gUpdateFails = false;
    EXPECT_EQ(Values(), "a=0:1 ");
    EXPECT_EQ(UpdatesFor(R"({"prefs": {"b": 2}})"), 1);
}

// Updates replace the values at once; every SetJSON asks for its own
// announcement, which a worker's call also gets on the main thread.
TEST_F(RemoteSettingsTest, EachSetGetsOneAnnouncementOnTheMainThread)
{
    std::thread worker([this] {
        JSONRead reader(R"({"prefs": {"w": 1}})", 0);
        m_Settings.SetJSON(reader);
    });
    // Joined before the main thread reads the values, so the two threads never touch the settings
    // at the same time.
    worker.join();
    EXPECT_EQ(m_Settings.GetCount(), 1u);
    // The worker's announcement is only waiting: nothing reaches the scripts until the main thread
    // runs its jobs.
    EXPECT_EQ(gUpdates, 0);
    JSONRead reader(R"({"prefs": {"m": 2}})", 0);
    m_Settings.SetJSON(reader);
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
    // Two calls give two announcements although both run in one go and the first call's values are
    // already replaced.
    EXPECT_EQ(gUpdates, 2);
    EXPECT_EQ(gUpdateThread, std::this_thread::get_id());
    EXPECT_EQ(Values(), "m=0:2 ");
}

TEST_F(RemoteSettingsTest, RegistersOnceAndOnlyHearsPrefs)
{
    // SetUp has registered already; a second time must not add a second listener, or every
    // document would be announced twice.
    m_Settings.Register(m_Handler);
    EXPECT_EQ(m_Handler->GetListeners("prefs").GetNumRegistered(), 1u);
    // Null handlers are ignored and leave the existing registration alone.
    m_Settings.Register(nullptr);
    m_Settings.Unregister(nullptr);
    EXPECT_TRUE(m_Settings.IsRegistered());

    JSONRead reader(R"({"prefs": {"a": 1}})", 0);
    // The section name decides: under "connect" nothing is read, although the reader does hold a
    // "prefs" object.
    m_Settings.ConfigChanged("connect", reader);
    // The first argument carries the settings object; with null there is nobody to update and the
    // call does nothing.
    RemoteSettings::ConfigChangedStatic(nullptr, "prefs", reader);
    EXPECT_EQ(m_Settings.GetCount(), 0u);
    RemoteSettings::ConfigChangedStatic(&m_Settings, "prefs", reader);
    EXPECT_EQ(m_Settings.GetCount(), 1u);
    // Runs the announcement of the accepted call now; left waiting, it would be counted by
    // UpdatesFor below, which expects 0.
    GetBackgroundJobQueue().ExecuteMainThreadJobs();

    m_Settings.Unregister(m_Handler);
    EXPECT_FALSE(m_Settings.IsRegistered());
    EXPECT_EQ(m_Handler->GetListeners("prefs").GetNumRegistered(), 0u);
    // The empty object would have cleared the values had it arrived, so the count of 1 below
    // proves that it did not.
    EXPECT_EQ(UpdatesFor(R"({"prefs": {}})"), 0);
    EXPECT_EQ(m_Settings.GetCount(), 1u);
    // Brings back the registered state from which TearDown unregisters.
    m_Settings.Register(m_Handler);
}

// One document feeds both records; each only reads its own section.
TEST_F(RemoteSettingsTest, SectionsOfOneDocumentGoToTheirRecords)
{
    ConnectConfig config;
    config.Register(m_Handler);
    EXPECT_EQ(UpdatesFor(R"({"prefs": {"a": 1}})"), 1);
    // With no "connect" section seen yet, these are the defaults: enabled, and a protocol version
    // of -1.
    EXPECT_TRUE(config.GetValues().enabled);
    EXPECT_EQ(config.GetValues().protocolVersion, -1);
    EXPECT_EQ(UpdatesFor(R"({"connect": {"enabled": false, "protocol_version": 0}})"), 0);
    EXPECT_FALSE(config.GetValues().enabled);
    EXPECT_EQ(Values(), "a=0:1 ");
    // Without a "connect" member the configuration keeps what the last one set.
    EXPECT_EQ(UpdatesFor(R"({"prefs": {"a": 2}})"), 1);
    EXPECT_FALSE(config.GetValues().enabled);
    EXPECT_EQ(config.GetValues().protocolVersion, 0);
    EXPECT_EQ(Values(), "a=0:2 ");
    EXPECT_EQ(UpdatesFor(R"({"connect": {"protocol_version": 3}, "prefs": {"b": "y"}})"), 1);
    EXPECT_EQ(config.GetValues().protocolVersion, 3);
    // The last document gave only the protocol version, so the flag keeps the false of an earlier
    // one: members are kept one by one, not just as a whole section.
    EXPECT_FALSE(config.GetValues().enabled);
    EXPECT_EQ(Values(), "b=3:y ");
    // The handler lives until TearDown, so the local configuration has to leave it before going
    // out of scope.
    config.Unregister(m_Handler);
}

// Random documents (escapes, surrogate pairs, repeated keys, numbers at the
// 32-bit edges, nested values) against what Python's json finds in them.
TEST_F(RemoteSettingsTest, AgreesWithPythonJsonOnRandomDocuments)
{
    for (int seed = 0; seed < 40; ++seed)
    {
        // The first line of the output is the document. After it comes either "unchanged" or one
        // line per expected key with the key in hex, the type number and the value.
        const std::string out = RunConfigReference("prefs-case " + std::to_string(seed));
        const size_t newline = out.find('\n');
        ASSERT_NE(newline, std::string::npos);
        const std::string document = out.substr(0, newline);
        std::istringstream expected(out.substr(newline + 1));

        // Puts in one known value before each document. If the document holds no usable "prefs",
        // exactly this marker has to remain; otherwise it has to be gone.
        JSONRead check(R"({"prefs": {"marker": 1}})", 0);
        m_Settings.SetJSON(check);
        m_Handler->ConfigChanged(core::string(document.c_str(), document.size()));
        std::string line;
        std::getline(expected, line);
        if (line == "unchanged")
        {
            RemoteSettingsValue marker;
            EXPECT_TRUE(m_Settings.GetValue("marker", marker)) << document;
            EXPECT_EQ(m_Settings.GetCount(), 1u) << document;
            continue;
        }
        const dynamic_array<core::string> keys = m_Settings.GetKeys();
        size_t index = 0;
        // An empty line, or nothing after the last newline, ends the list; an immediate end means
        // that no key is expected.
        for (; !line.empty(); std::getline(expected, line), ++index)
        {
            std::istringstream fields(line);
            std::string hexKey, text;
            int type = -1;
            fields >> hexKey >> type >> text;
            // One leading character is dropped before decoding. It keeps the field non-empty, so
            // that even an empty key or text can be read by the stream as a field of its own.
            const std::string key = FromHex(hexKey.substr(1));
            ASSERT_LT(index, keys.size()) << document;
            EXPECT_EQ(std::string(keys[index].c_str(), keys[index].size()), key) << document;
            RemoteSettingsValue value;
            ASSERT_TRUE(m_Settings.GetValue(keys[index], value));
            ASSERT_EQ(value.type, type) << document << " key " << hexKey;
            if (type == RemoteSettingsValue::kInteger)
                EXPECT_EQ(value.number.intValue, std::stol(text));
            else if (type == RemoteSettingsValue::kBoolean)
                EXPECT_EQ(value.number.boolValue, text == "1");
            else if (type == RemoteSettingsValue::kFloat)
            {
                const double want = std::strtod(text.c_str(), nullptr);
                // The tolerance is relative: for 100 it is 1e-13, and for 0 it is 0, which demands
                // an exact result.
                EXPECT_NEAR(value.number.floatValue, want, std::abs(want) * 1e-15) << document;
            }
            else
            {
                EXPECT_EQ(std::string(value.text.c_str(), value.text.size()), FromHex(text.substr(1))) << document;
            }
        }
        // The loop only proves that the expected keys are there; this finds surplus ones.
        EXPECT_EQ(index, keys.size()) << document;
    }
    GetBackgroundJobQueue().ExecuteMainThreadJobs();
}
