// The plug-in's managed operations as the bridge's messages and the screens
// call them; the scripting environment starts the runtime.
#include "Scripts/BleMeter/BleMeterPlugin.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikGC.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace BleMeter;

namespace
{
// A complete report: a key, a dash, the name, a bar and 31 hex tokens separated by commas. Tests
// edit it by position, so the key must stay the first 8 characters and the last token the final 2.
const char* const kReport = "0000D431-anemometer|02,01,06,1B,FF,00,00,D4,31,41,4E,2D,32,30,30,02,00,00,00,02,0D,00,00,04,B5,00,FA,01,F4,01,90";

// The plug-in keeps its state in statics that outlive a test. SetUp empties the four lists, which
// run in parallel (one index is one meter), and resets the connect check and the read texts. Other
// statics, such as bleMessage and scanTimer, are not touched here, so a value sent by one test can
// still be there in the next within the same process.
struct PluginFixture : ::testing::Test
{
    DravikClass* klass = nullptr;
    DravikObject* plugin = nullptr;
    LogCapture log;

    void SetUp() override
    {
        RegisterBleMeterScriptClasses();
        klass = dravik_class_from_name(dravik_image_loaded(kBleMeterAssembly), "", "BleMeterPlugin");
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a
        // null klass.
        ASSERT_NE(klass, nullptr);
        plugin = dravik_object_new(klass);
        BleMeterPluginStatics& s = PluginStatics();
        dravik_list_clear(s.deviceIDList);
        dravik_list_clear(s.deviceDataList);
        dravik_list_clear(s.deviceTimerList);
        dravik_list_clear(s.deviceCheckList);
        s.connectCheck = false;
        s.connectCheckTime = 0.0f;
        s.readParameters = dravik_string_empty();
        s.readDeviceName = dravik_string_empty();
    }
    // The exception's class name, empty when none.
    std::string Send(const char* method, const std::string& text)
    {
        DravikMethod* m = dravik_class_get_method_from_name(klass, method, 1);
        EXPECT_NE(m, nullptr) << method;
        // Passing the length keeps a zero character inside the text; ScanTimer is tested with one.
        void* arguments[] = {dravik_string_new_len(text.data(), text.size())};
        DravikObject* exception = nullptr;
        dravik_runtime_invoke(m, plugin, arguments, &exception);
        return exception != nullptr ? dravik_class_get_full_name(dravik_object_get_class(exception)) : std::string();
    }
    DravikObject* Static(const char* method, std::vector<std::string> texts = {})
    {
        // The number of texts doubles as the parameter count for the lookup, so the texts must
        // match the method's signature.
        DravikMethod* m = dravik_class_get_method_from_name(klass, method, static_cast<int>(texts.size()));
        EXPECT_NE(m, nullptr) << method;
        std::vector<void*> arguments;
        for (const std::string& t : texts)
            arguments.push_back(dravik_string_new(t.c_str()));
        DravikObject* exception = nullptr;
        DravikObject* result = dravik_runtime_invoke(m, nullptr, arguments.empty() ? nullptr : arguments.data(), &exception);
        // No exception is expected on this path; a test that wants one uses Send or invokes the
        // method itself.
        EXPECT_EQ(exception, nullptr) << method;
        return result;
    }
    bool StaticBool(const char* method, std::vector<std::string> texts = {})
    {
        return *static_cast<bool*>(dravik_object_unbox(Static(method, std::move(texts))));
    }
    std::string StaticText(const char* method)
    {
        DravikObject* result = Static(method);
        // A null string and an empty one give different texts, so a test can tell them apart.
        return result != nullptr ? dravik_string_to_utf8(reinterpret_cast<DravikString*>(result)) : "<null>";
    }
    std::vector<std::string> Texts(DravikObject* list)
    {
        std::vector<std::string> out;
        for (int32_t i = 0; i < dravik_list_count(list); ++i)
            out.push_back(dravik_string_to_utf8(*static_cast<DravikString**>(dravik_list_element_addr(list, i))));
        return out;
    }
    float Timer(int i) { return *static_cast<float*>(dravik_list_element_addr(PluginStatics().deviceTimerList, i)); }
    bool Check(int i) { return *static_cast<bool*>(dravik_list_element_addr(PluginStatics().deviceCheckList, i)); }
};
} // namespace

TEST_F(PluginFixture, AcceptedReportsFillTheListsAndReplaceInPlace)
{
    EXPECT_EQ(Send("BleScanResult", kReport), "");
    std::string second = kReport;
    // The same tokens under another key: the second entry comes from the key alone and not from
    // the decoded number.
    second.replace(0, 8, "00000001");
    EXPECT_EQ(Send("BleScanResult", second), "");
    BleMeterPluginStatics& s = PluginStatics();
    EXPECT_EQ(Texts(s.deviceIDList), (std::vector<std::string>{"0000D431", "00000001"}));
    EXPECT_EQ(Texts(s.deviceDataList)[0], "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,50.0,400,17.85,13.86,CMH");
    EXPECT_TRUE(log.Contains("BleMeterPlugin BleScanResult: " + std::string(kReport)));
    EXPECT_TRUE(log.Contains("Meter reading: 54321,AN-200,2,"));
    // Both timers go from 5 to 4 here. The changed report then puts the first back to 5 and leaves
    // the second at 4, so a report refreshes just its own meter.
    AdvancePresence(1.0f);
    std::string changed = kReport;
    // The last two tokens go from 01,90 to 01,91, hex 190 to 191, so the value 400 becomes 401.
    changed.replace(changed.size() - 2, 2, "91");
    EXPECT_EQ(Send("BleScanResult", changed), "");
    EXPECT_EQ(Texts(s.deviceIDList), (std::vector<std::string>{"0000D431", "00000001"}));
    // The first 46 characters end right before the changed value's comma. The fields after that
    // value are left out of the comparison.
    EXPECT_EQ(Texts(s.deviceDataList)[0].substr(0, 46), "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,50.0");
    EXPECT_NE(Texts(s.deviceDataList)[0].find(",401,"), std::string::npos);
    EXPECT_FLOAT_EQ(Timer(0), 5.0f);
    EXPECT_FLOAT_EQ(Timer(1), 4.0f);
}

TEST_F(PluginFixture, ReportsThatAreNotTheMeterStoreNothing)
{
    const std::string tokens = std::string(kReport).substr(std::string(kReport).find('|'));
    // Sixteen tokens, the fewest that get past the first checks.
    const std::string shortTokens = "|02,01,06,1B,FF,00,00,D4,31,41,4E,2D,32,30,30,02";
    struct Case
    {
        std::string report;
        const char* exception;
    };
    // The quiet cases come first: another name, a trailing space in the name, no dash, no bar, 15
    // tokens, and a 16th token that is not hex. The last three get further: 16 and 30 tokens run
    // out during decoding, and 31 tokens ending in "G1" fail as a hex number.
    const Case cases[] = {
        {"0000D431-Dale Gauge" + tokens, ""},
        {"0000D431-anemometer " + tokens, ""},
        {"0000D431anemometer" + tokens, ""},
        {"0000D431-anemometer", ""},
        {"0000D431-anemometer|02,01,06,1B,FF,00,00,D4,31,41,4E,2D,32,30,30", ""},
        {"0000D431-anemometer" + shortTokens.substr(0, shortTokens.size() - 2) + "ZZ", ""},
        // 16 to 30 tokens pass the first checks and stop decoding.
        {"0000D431-anemometer" + shortTokens, "System.IndexOutOfRangeException"},
        {"0000D431-anemometer" + tokens.substr(0, tokens.rfind(',')), "System.IndexOutOfRangeException"},
        {"0000D431-anemometer" + tokens.substr(0, tokens.size() - 2) + "G1", "System.FormatException"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Send("BleScanResult", c.report), c.exception) << c.report;
        // Checked after the throwing cases too: decoding has to finish before the lists are
        // touched, or a half-read report would leave an entry behind.
        EXPECT_EQ(dravik_list_count(PluginStatics().deviceIDList), 0) << c.report;
    }
}

TEST_F(PluginFixture, ASilentMeterIsFlaggedAbsentAndStaysUntilTheNextScan)
{
    Send("BleScanResult", kReport);
    ASSERT_TRUE(StaticBool("GetDeviceCheck", {"0000D431"}));
    // An ID that is not listed answers false and does not throw.
    EXPECT_FALSE(StaticBool("GetDeviceCheck", {"FFFFFFFF"}));
    int frames = 0;
    // The cap of 400 frames ends the loop even if the flag is not cleared.
    while (StaticBool("GetDeviceCheck", {"0000D431"}) && frames < 400)
    {
        AdvancePresence(1.0f / 60.0f);
        ++frames;
    }
    // 5 s of frames bring the timer to 0 or below; the next frame clears the flag.
    EXPECT_GE(frames, 300);
    // The range allows for rounding: 1/60 has no exact float form, so after 300 frames the timer
    // may still be slightly above 0 and need one more.
    EXPECT_LE(frames, 302);
    // Silence clears the flag but keeps the entry, so the next report can set it present again.
    // Disconnect is what empties the lists.
    EXPECT_EQ(dravik_list_count(PluginStatics().deviceIDList), 1);
    Send("BleScanResult", kReport);
    EXPECT_TRUE(StaticBool("GetDeviceCheck", {"0000D431"}));
    Static("Disconnect", {"0000D431"});
    EXPECT_EQ(dravik_list_count(PluginStatics().deviceIDList), 0);
    EXPECT_EQ(dravik_list_count(PluginStatics().deviceCheckList), 0);
    EXPECT_TRUE(log.Contains("BleMeterPlugin OnVorlaStartScan"));
}

TEST_F(PluginFixture, ConnectionStateTexts)
{
    EXPECT_EQ(StaticText("GetBleMessage"), "Disconnected");
    struct Case
    {
        const char* message;
        bool connected;
        const char* text;
    };
    // The order matters, since a case starts from what the one before it left. "000|9" and "0004"
    // are sent while connected, where reading them as another state would show.
    const Case cases[] = {
        {"000|2", false, "Connecting"},      {"000|4", true, "Connected"},  {"000|1", false, "Connection failed"},
        {"000|4", true, "Connected"},        {"000|9", true, "Connected"},  {"0004", true, "Connected"},
        {"000|3", false, "Connection lost"}, {"000|0", false, "Disconnected"},
    };
    for (const Case& c : cases)
    {
        Send("DeviceState", c.message);
        EXPECT_EQ(StaticBool("GetDeviceState"), c.connected) << c.message;
        EXPECT_EQ(StaticText("GetBleMessage"), c.text) << c.message;
    }
    Send("DeviceBleState", "Yes");
    EXPECT_TRUE(StaticBool("GetDeviceBleState"));
    // Sent while the state is true, so treating unknown text as "No" would show up here.
    Send("DeviceBleState", "maybe");
    EXPECT_TRUE(StaticBool("GetDeviceBleState"));
    Send("DeviceBleState", "No");
    EXPECT_FALSE(StaticBool("GetDeviceBleState"));
}

TEST_F(PluginFixture, ParameterAndNameAnswersOpenTheConnectCheckWindow)
{
    // Three tokens are too few for an A1 answer: neither the text nor the connect check changes.
    // The next call, with ten tokens, changes both.
    Send("OnWriteDataOk", "A1,00,00");
    EXPECT_EQ(StaticText("GetReadParameters"), "");
    EXPECT_FALSE(StaticBool("GetConnectCheck"));
    Send("OnWriteDataOk", "A1,00,00,00,00,64,00,00,03,F5");
    EXPECT_EQ(StaticText("GetReadParameters"), "A1,00,00,00,00,64,00,00,03,F5");
    EXPECT_TRUE(StaticBool("GetConnectCheck"));
    Send("OnWriteDataOk", "A2,01,00,00,00,10,00,05,03,E8");
    EXPECT_EQ(StaticText("GetReadParameters"), "A2,01,00,00,00,10,00,05,03,E8");
    Send("OnWriteDataOk", "A3,41,4E,2D,32,30,30");
    EXPECT_EQ(StaticText("GetReadDeviceName"), "AN-200");
    // The name is decoded to its end before it is stored, so the bad token XY leaves AN-200 in
    // place and not a lone "A".
    EXPECT_EQ(Send("OnWriteDataOk", "A3,41,XY"), "System.FormatException");
    EXPECT_EQ(StaticText("GetReadDeviceName"), "AN-200");
    // A3 with no tokens after it is a valid answer and gives an empty name.
    Send("OnWriteDataOk", "A3");
    EXPECT_EQ(StaticText("GetReadDeviceName"), "");
    // An answer that starts with B1 is ignored, so the A2 text stays.
    Send("OnWriteDataOk", "B1,00,00,00");
    EXPECT_EQ(StaticText("GetReadParameters"), "A2,01,00,00,00,10,00,05,03,E8");
    EXPECT_TRUE(log.Contains("BleMeterPlugin OnWriteDataOk: A3,41,4E,2D,32,30,30"));
    // Open while 6 s have not been added up; the frame after that closes it.
    for (int i = 0; i < 6; ++i)
        AdvancePresence(1.0f);
    // The sends above advance no time. The check is open at 6.0 s and still open at 6.5 s; the
    // eighth frame closes it.
    EXPECT_TRUE(StaticBool("GetConnectCheck"));
    AdvancePresence(0.5f);
    EXPECT_TRUE(StaticBool("GetConnectCheck"));
    AdvancePresence(0.5f);
    EXPECT_FALSE(StaticBool("GetConnectCheck"));
}

TEST_F(PluginFixture, ScanTimerAndCommandsGoOutAsTheTransportForm)
{
    Send("ScanTimer", "42");
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(Static("GetScanTimer"))), 42);
    // A failed parse leaves the stored number alone, so 42 and later -7 are read back after the
    // bad texts.
    EXPECT_EQ(Send("ScanTimer", "4x"), "System.FormatException");
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(Static("GetScanTimer"))), 42);
    // White space around the number is allowed, white space alone is not.
    EXPECT_EQ(Send("ScanTimer", " -7\t"), "");
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(Static("GetScanTimer"))), -7);
    EXPECT_EQ(Send("ScanTimer", "  "), "System.FormatException");
    // The length 2 is given because the literal would otherwise end at its zero character.
    EXPECT_EQ(Send("ScanTimer", std::string("5\0", 2)), "System.FormatException");
    EXPECT_EQ(*static_cast<int32_t*>(dravik_object_unbox(Static("GetScanTimer"))), -7);
    // Clearing the log limits the two checks below to what these commands write.
    log.Clear();
    Static("DoSendData", {"0000D431", "A1"});
    EXPECT_TRUE(log.Contains("BleMeterPlugin DoSendData: A1"));
    // Connecting a key that is not listed asks the native side nothing.
    Static("OnChooseToConnect", {"0000D431"});
    EXPECT_FALSE(log.Contains("LibVorla ConnectBleDevice"));
}

TEST_F(PluginFixture, StaticStateIsDeclaredInTheClassFieldOrder)
{
    // Reflection lists a class's fields in the order they are declared.
    const std::vector<std::string> expected = {"instance",     "deviceIDList",   "deviceDataList", "deviceTimerList", "deviceCheckList",
                                               "readParameters", "readDeviceName", "deviceBleState", "deviceState",     "scanTimer",
                                               "bleMessage",   "connectCheck",   "connectCheckTime"};
    std::vector<std::string> names;
    for (DravikField* field : dravik_class_get_fields(klass))
        names.push_back(dravik_field_get_name(field));
    // Comparing whole vectors makes the test fail on an added or missing field as well as on a
    // changed order, so the expected list has to change together with the class.
    EXPECT_EQ(names, expected);
}

namespace
{
DravikString* Utf16(const std::u16string* text)
{
    // Built from UTF-16 units and a length, so an ID can hold a lone surrogate, which well-formed
    // UTF-8 cannot express. A null pointer gives a null string.
    return text != nullptr ? dravik_string_new_utf16(text->data(), text->size()) : nullptr;
}
} // namespace

// A key names the first listed ID with its UTF-8 text: a lone surrogate reads
// as U+FFFD, a pair as its one character, null as "". Each case runs once per
// listed index with only that index's flag set.
TEST_F(PluginFixture, KeysNameTheFirstIdWithTheirUtf8Text)
{
    using Ids = std::vector<std::u16string>;
    // Marks an entry that is to be a null string, since u16string has no null. It is compared by
    // content and passed to Utf16 as a null pointer.
    const std::u16string kNull = u"<null>";
    struct Case
    {
        Ids ids;
        std::u16string key;
        int first;   // -1: none
    };
    // Literals such as u"A\xD800" u"B" are split because a hex escape takes in all the hex digits
    // that follow it, and B is one. The cases include a prefix that must not match, a surrogate
    // pair against two replacement characters, and null against empty both ways round.
    const Case cases[] = {
        {{u"0000D431", u"00000001"}, u"00000001", 1},
        {{u"0000D431"}, u"0000D432", -1},
        {{u"ab"}, u"a", -1},
        {{u"A\xD800" u"B", u"A\xFFFD" u"B"}, u"A\xFFFD" u"B", 0},
        {{u"x", u"A\xFFFD" u"B"}, u"A\xDC00" u"B", 1},
        {{u"\xD83D\xDE00"}, u"\xD83D\xDE00", 0},
        {{u"\xD83D\xDE00"}, u"\xFFFD\xFFFD", -1},
        {{u"\xD800"}, u"\xD800\xD800", -1},
        {{u"x", u""}, kNull, 1},
        {{u"x", kNull}, u"", 1},
    };
    BleMeterPluginStatics& s = PluginStatics();
    DravikMethod* check = dravik_class_get_method_from_name(klass, "GetDeviceCheck", 1);
    ASSERT_NE(check, nullptr);
    for (const Case& c : cases)
    {
        for (size_t flagged = 0; flagged < c.ids.size(); ++flagged)
        {
            dravik_list_clear(s.deviceIDList);
            dravik_list_clear(s.deviceCheckList);
            for (size_t i = 0; i < c.ids.size(); ++i)
            {
                bool flag = i == flagged;
                dravik_list_add(s.deviceIDList, Utf16(c.ids[i] == kNull ? nullptr : &c.ids[i]));
                dravik_list_add(s.deviceCheckList, &flag);
            }
            void* arguments[] = {Utf16(c.key == kNull ? nullptr : &c.key)};
            // With a single flag set, true means the lookup stopped at exactly this index. In the
            // fourth case both IDs read the same as the key, so flag 0 gives true and flag 1 gives
            // false.
            const bool found = dravik_runtime_invoke_result<bool>(check, nullptr, arguments);
            EXPECT_EQ(found, c.first >= 0 && static_cast<size_t>(c.first) == flagged) << "case " << (&c - cases) << ", flag " << flagged;
        }
    }
    // By index: two spellings of one text answer with the first one's flag.
    dravik_list_clear(s.deviceIDList);
    dravik_list_clear(s.deviceCheckList);
    // Index 1 has a false flag of its own and still answers true, because its text equals that of
    // index 0. Indices outside the ID list, -1 and 2, answer false without an exception.
    bool flags[] = {true, false};
    const std::u16string same[] = {u"A\xD800", u"A\xFFFD"};
    for (int i = 0; i < 2; ++i)
    {
        dravik_list_add(s.deviceIDList, Utf16(&same[i]));
        dravik_list_add(s.deviceCheckList, &flags[i]);
    }
    EXPECT_TRUE(DeviceCheckAt(0));
    EXPECT_TRUE(DeviceCheckAt(1));
    EXPECT_FALSE(DeviceCheckAt(-1));
    EXPECT_FALSE(DeviceCheckAt(2));
}

// By index, the answer is the managed method's for the listed ID itself, over
// lists with repeated texts in every spelling, for every flag pattern.
TEST_F(PluginFixture, CheckByIndexAnswersAsTheMethodDoesForThatId)
{
    using Ids = std::vector<std::u16string>;
    const std::u16string kNull = u"<null>";
    // Nine lists of four IDs, run with 16 flag patterns. In the third list indices 0, 2 and 3 read
    // as one text, so all three have to answer with the flag of index 0.
    const Ids lists[] = {
        {u"0000D431", u"00000001", u"0000D432", u"00000004"},
        {u"0000D431", u"0000D431", u"00000001", u"0000D431"},
        {u"A\xD800" u"B", u"x", u"A\xFFFD" u"B", u"A\xDC00" u"B"},
        {u"x", u"\xD83D\xDE00", u"\xFFFD\xFFFD", u"\xD83D\xDE00"},
        {u"\xD800", u"\xD800\xD800", u"\xFFFD", u"\xDFFF"},
        {u"", kNull, u"x", u""},
        {kNull, u"x", kNull, u"x"},
        {u"ab", u"a", u"ab\xD800", u"ab\xFFFD"},
        {u"\xFFFD", u"\xDFFF", u"x\xFFFD", u"x\xD800"},
    };
    BleMeterPluginStatics& s = PluginStatics();
    DravikMethod* check = dravik_class_get_method_from_name(klass, "GetDeviceCheck", 1);
    ASSERT_NE(check, nullptr);
    for (const Ids& ids : lists)
    {
        for (unsigned pattern = 0; pattern < (1u << ids.size()); ++pattern)
        {
            dravik_list_clear(s.deviceIDList);
            dravik_list_clear(s.deviceCheckList);
            for (size_t i = 0; i < ids.size(); ++i)
            {
                // Bit i of the pattern is the flag of index i: pattern 5, binary 0101, sets
                // indices 0 and 2.
                bool flag = (pattern >> i) & 1u;
                dravik_list_add(s.deviceIDList, Utf16(ids[i] == kNull ? nullptr : &ids[i]));
                dravik_list_add(s.deviceCheckList, &flag);
            }
            for (int32_t i = 0; i < int32_t(ids.size()); ++i)
            {
                // The key is the listed string object itself, null included, and the method's
                // answer for it is the reference for the call by index.
                void* arguments[] = {*static_cast<DravikString**>(dravik_list_element_addr(s.deviceIDList, i))};
                const bool expected = dravik_runtime_invoke_result<bool>(check, nullptr, arguments);
                EXPECT_EQ(DeviceCheckAt(i), expected) << "list " << (&ids - lists) << ", flags " << pattern << ", index " << i;
            }
        }
    }
}

// Step by step while the lists change under it (IDs added, replaced in place
// by new strings of the same or another text, shared, removed, cleared, flags
// flipped, the garbage collected so that addresses come round again), every
// index answers as the managed method does for that ID, asked in any order.
// A script can leave the check list shorter than the ID list: a key listed
// past its end is reported as the list's indexer reports it, by key and by
// index alike; keys and indices within it still answer.
TEST_F(PluginFixture, AKeyPastTheEndOfAShortCheckListIsOutOfRangeNotARead)
{
    BleMeterPluginStatics& s = PluginStatics();
    DravikMethod* check = dravik_class_get_method_from_name(klass, "GetDeviceCheck", 1);
    ASSERT_NE(check, nullptr);
    const std::u16string ids[] = {u"0000D431", u"00000001", u"0000D432"};
    for (int checks = 0; checks <= 3; ++checks)
    {
        dravik_list_clear(s.deviceIDList);
        dravik_list_clear(s.deviceCheckList);
        for (const std::u16string& id : ids)
            dravik_list_add(s.deviceIDList, Utf16(&id));
        for (int i = 0; i < checks; ++i)
        {
            // True, so that an answer from inside the list differs from the false that byIndex
            // starts with.
            bool flag = true;
            dravik_list_add(s.deviceCheckList, &flag);
        }
        for (int32_t i = 0; i < 3; ++i)
        {
            void* arguments[] = {Utf16(&ids[i])};
            DravikObject* exception = nullptr;
            DravikObject* result = dravik_runtime_invoke(check, nullptr, arguments, &exception);
            bool thrown = false;
            bool byIndex = false;
            // The native call raises a C++ DravikManagedException that carries the managed object,
            // while dravik_runtime_invoke hands the exception back through its last argument.
            try
            {
                byIndex = DeviceCheckAt(i);
            }
            catch (const DravikManagedException& e)
            {
                thrown = e.exception != nullptr &&
                         std::string(dravik_class_get_name(dravik_object_get_class(e.exception))) == "ArgumentOutOfRangeException";
            }
            // With one flag, key and index 0 answer true while 1 and 2 throw. An index past the ID
            // list is another matter and answers false; here the ID is found and its flag is
            // missing.
            if (i < checks)
            {
                EXPECT_EQ(exception, nullptr) << checks << " checks, key " << i;
                EXPECT_TRUE(result != nullptr && *static_cast<bool*>(dravik_object_unbox(result))) << checks << " checks, key " << i;
                EXPECT_TRUE(byIndex && !thrown) << checks << " checks, index " << i;
            }
            else
            {
                // Fatal, because the next line reads the exception's class.
                ASSERT_NE(exception, nullptr) << checks << " checks, key " << i;
                EXPECT_STREQ(dravik_class_get_name(dravik_object_get_class(exception)), "ArgumentOutOfRangeException");
                EXPECT_TRUE(thrown) << checks << " checks, index " << i;
            }
        }
    }
}

TEST_F(PluginFixture, CheckByIndexFollowsTheListAsItChanges)
{
    const std::u16string kNull = u"<null>";
    // 0000D431 is in the pool twice and three entries read as A, U+FFFD, B, so repeated texts come
    // up often. Null and the empty string count as one text too.
    const std::u16string pool[] = {u"0000D431", u"00000001", u"0000D431", u"A\xD800" u"B", u"A\xFFFD" u"B",
                                   u"A\xDC00" u"B", u"", kNull, u"\xD83D\xDE00", u"\xFFFD\xFFFD"};
    constexpr uint32_t kPool = sizeof(pool) / sizeof(pool[0]);
    BleMeterPluginStatics& s = PluginStatics();
    DravikMethod* check = dravik_class_get_method_from_name(klass, "GetDeviceCheck", 1);
    ASSERT_NE(check, nullptr);
    // Makes a new string object for a non-null pick even when its text is already listed, so equal
    // texts at different addresses are common.
    auto fresh = [&](uint32_t pick) { return Utf16(pool[pick % kPool] == kNull ? nullptr : &pool[pick % kPool]); };
    auto id = [&](int32_t i) { return *static_cast<DravikString**>(dravik_list_element_addr(s.deviceIDList, i)); };
    auto flag = [&](int32_t i) { return static_cast<bool*>(dravik_list_element_addr(s.deviceCheckList, i)); };
    dravik_list_clear(s.deviceIDList);
    dravik_list_clear(s.deviceCheckList);
    // The seed is fixed and mt19937 gives the same sequence on every platform, so a failing step
    // meets the same operations on the next run.
    std::mt19937 random(20270101u);
    for (int step = 0; step < 400; ++step)
    {
        const int32_t count = dravik_list_count(s.deviceIDList);
        const uint32_t op = random() % 10;
        // Stays 0 for an empty list; the first branch then adds an entry and does not use it.
        const int32_t at = count > 0 ? int32_t(random() % uint32_t(count)) : 0;
        if (op <= 2 || count == 0)
        {
            // IDs and flags grow and shrink together in this test, because an ID without a flag
            // makes both lookups throw.
            bool on = (random() & 1u) != 0;
            dravik_list_add(s.deviceIDList, fresh(random()));
            dravik_list_add(s.deviceCheckList, &on);
        }
        else if (op == 3)
            *static_cast<DravikString**>(dravik_list_element_addr(s.deviceIDList, at)) = fresh(random());
        else if (op == 4)
            *static_cast<DravikString**>(dravik_list_element_addr(s.deviceIDList, at)) = id(int32_t(random() % uint32_t(count)));
        else if (op == 5)
        {
            // Removal works by rebuilding: the entries other than `at` are copied out, both lists
            // are cleared and the rest goes back in the old order, so later entries move down by
            // one.
            std::vector<DravikString*> ids;
            std::vector<char> flags;
            for (int32_t i = 0; i < count; ++i)
                if (i != at)
                {
                    ids.push_back(id(i));
                    flags.push_back(*flag(i));
                }
            dravik_list_clear(s.deviceIDList);
            dravik_list_clear(s.deviceCheckList);
            for (size_t i = 0; i < ids.size(); ++i)
            {
                bool on = flags[i] != 0;
                dravik_list_add(s.deviceIDList, ids[i]);
                dravik_list_add(s.deviceCheckList, &on);
            }
        }
        else if (op == 6 && random() % 8 == 0)
        {
            // About one op 6 in eight gets here. The others fall through to the last branch, which
            // they share with op 9.
            dravik_list_clear(s.deviceIDList);
            dravik_list_clear(s.deviceCheckList);
        }
        else if (op == 7)
            *flag(at) = !*flag(at);
        else if (op == 8)
            dravik_gc_collect(0);
        else
        {
            // The ID goes and is collected before a new one takes its place,
            // perhaps at its address.
            *static_cast<DravikString**>(dravik_list_element_addr(s.deviceIDList, at)) = nullptr;
            // A lookup that remembered an ID by its address alone could take the new string for
            // the old one after this.
            dravik_gc_collect(0);
            *static_cast<DravikString**>(dravik_list_element_addr(s.deviceIDList, at)) = fresh(random());
        }
        // Counted again, since the step may have added, removed or cleared entries. At 0 the loop
        // is skipped and index 0 must answer false.
        const int32_t now = dravik_list_count(s.deviceIDList);
        for (int32_t k = 0; k < now; ++k)
        {
            // Ascending on even steps, any order on odd ones.
            const int32_t i = step % 2 == 0 ? k : int32_t(random() % uint32_t(now));
            void* arguments[] = {id(i)};
            const bool expected = dravik_runtime_invoke_result<bool>(check, nullptr, arguments);
            ASSERT_EQ(DeviceCheckAt(i), expected) << "step " << step << ", index " << i << " of " << now;
        }
        EXPECT_FALSE(DeviceCheckAt(now));
    }
}

// A lone surrogate at any place of a long ID reads as U+FFFD: the ID spelled
// with it and the one spelled with U+FFFD are one text, whichever comes first.
TEST_F(PluginFixture, ALoneSurrogateAnywhereInALongIdReadsAsTheReplacement)
{
    BleMeterPluginStatics& s = PluginStatics();
    DravikMethod* check = dravik_class_get_method_from_name(klass, "GetDeviceCheck", 1);
    ASSERT_NE(check, nullptr);
    for (size_t at = 0; at < 11; ++at)
    {
        std::u16string replaced = u"0123456789A";
        std::u16string lone = replaced;
        replaced[at] = u'\xFFFD';
        // Even places get a high surrogate and odd ones a low one: place 4 gives 0xD804, place 3
        // gives 0xDFFC. Neither has a partner beside it.
        lone[at] = char16_t(at % 2 == 0 ? 0xD800 + at : 0xDFFF - at);
        const std::u16string orders[][3] = {{replaced, u"0123456789A", lone}, {lone, u"0123456789A", replaced}};
        for (const auto& ids : orders)
        {
            dravik_list_clear(s.deviceIDList);
            dravik_list_clear(s.deviceCheckList);
            // Just the first entry is flagged. The third has the same text in the other spelling,
            // so true for it means the match went to index 0; comparing raw units would find index
            // 2 and its false. The plain ID between them must keep its own false.
            bool flags[] = {true, false, false};
            for (int i = 0; i < 3; ++i)
            {
                dravik_list_add(s.deviceIDList, Utf16(&ids[i]));
                dravik_list_add(s.deviceCheckList, &flags[i]);
            }
            void* arguments[] = {Utf16(&ids[2])};
            EXPECT_TRUE(dravik_runtime_invoke_result<bool>(check, nullptr, arguments)) << "place " << at;
            EXPECT_TRUE(DeviceCheckAt(2)) << "place " << at;
            EXPECT_FALSE(DeviceCheckAt(1)) << "place " << at;
        }
    }
}

// A report whose key is the UTF-8 text of a listed ID with a lone surrogate
// updates that entry in place.
TEST_F(PluginFixture, AReportKeyMatchesAListedIdByItsUtf8Text)
{
    BleMeterPluginStatics& s = PluginStatics();
    const std::u16string id = u"0000D43\xD800";
    // A running-down timer and a cleared flag, so that 5 s and true afterwards can come from the
    // report alone.
    float timer = 1.0f;
    bool present = false;
    dravik_list_add(s.deviceIDList, Utf16(&id));
    dravik_list_add(s.deviceDataList, dravik_string_new("old"));
    dravik_list_add(s.deviceTimerList, &timer);
    dravik_list_add(s.deviceCheckList, &present);
    std::string report = kReport;
    // Replaces the key's eighth character with the three UTF-8 bytes of U+FFFD. The tokens are
    // unchanged, so the stored line still begins with 54321.
    report.replace(7, 1, "\xEF\xBF\xBD");
    EXPECT_EQ(Send("BleScanResult", report), "");
    // Still one entry: a key compared by its raw units would not match and would be added as a
    // second meter.
    ASSERT_EQ(dravik_list_count(s.deviceIDList), 1);
    EXPECT_EQ(Texts(s.deviceDataList)[0], "54321,AN-200,2,LIVE,CUR,C,5.25,120.5,25.0,50.0,400,17.85,13.86,CMH");
    EXPECT_TRUE(Check(0));
    EXPECT_FLOAT_EQ(Timer(0), 5.0f);
}
