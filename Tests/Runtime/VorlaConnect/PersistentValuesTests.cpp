/*
 * Checks how the connect client's persistent values turn into JSON text and back, and what a reset
 * leaves behind. Fill loads a record with values that are hard to carry through text, and Text
 * turns a record into a string, so most checks compare whole saved texts instead of single fields.
 * Python's json serves as the independent second reader and writer, reached through the helpers of
 * ConfigReference.h. The base record and the derived one are both exercised, since the derived one
 * adds the two custom-event keys.
 */
#include "Runtime/VorlaConnect/PersistentValues.h"

#include "Tests/Runtime/VorlaConnect/ConfigReference.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

using VorlaEngine::Connect::BasePersistentValues;
using VorlaEngine::Connect::PersistentValues;

namespace
{
// Gives all seven saved fields a value other than their default, so a field that is skipped or
// wrongly cleared shows up in the text.
void Fill(PersistentValues& values)
{
    // Holds a quote, a backslash followed by the letter t, a real newline and a two-byte UTF-8
    // character, so a mix-up between an escaped and a literal character changes the result.
    values.m_ConfigEtag = "W/\"e\\t\"\n\xc3\xa9";
    values.m_AppInfoHash = 0xFFFFFFFFu;
    values.m_AppInstalled = true;
    values.m_EngineVersion = "2.1.0f1";
    values.m_AppVersion = "1.4";
    // The largest 64-bit value; a parser that went through a double would round it, as a double
    // holds only 53 bits exactly.
    values.m_CustomEventTime = 0xFFFFFFFFFFFFFFFFull;
    values.m_CustomEventCount = 12;
}

std::string Text(BasePersistentValues& values)
{
    core::string text;
    values.ToJsonString(text);
    return std::string(text.c_str(), text.size());
}
} // namespace

// Python's json reads the keys in order with their kinds and exact values.
TEST(PersistentValues, SavedTextReadsBackInPythonInKeyOrder)
{
    PersistentValues values;
    EXPECT_EQ(DescribeWithPython(Text(values).c_str()),
              " object 7\n"
              "config_etag str \"\"\n"
              "app_info_hash int 0\n"
              "app_installed bool false\n"
              "engine_ver str \"\"\n"
              "app_ver str \"\"\n"
              "custom_event_time int 0\n"
              "custom_event_count int 0\n");
    Fill(values);
    EXPECT_EQ(DescribeWithPython(Text(values).c_str()),
              " object 7\n"
              "config_etag str \"W/\\\"e\\\\t\\\"\\n\\u00e9\"\n"
              "app_info_hash int 4294967295\n"
              "app_installed bool true\n"
              "engine_ver str \"2.1.0f1\"\n"
              "app_ver str \"1.4\"\n"
              "custom_event_time int 18446744073709551615\n"
              "custom_event_count int 12\n");

    BasePersistentValues base;
    base.m_AppVersion = "3";
    EXPECT_EQ(Text(base), R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"","app_ver":"3"})");
}

TEST(PersistentValues, RestoreReadsWhatTheTextHolds)
{
    PersistentValues saved;
    Fill(saved);
    const std::string text = Text(saved);

    PersistentValues restored;
    EXPECT_TRUE(restored.Restore(text.c_str()));
    // Comparing the saved texts covers all seven fields at once.
    EXPECT_EQ(Text(restored), text);

    // Nothing to read changes nothing; only the empty text reports it.
    struct Case
    {
        const char* text;
        bool result;
    };
    const Case cases[] = {{"", false}, {"not json", true}, {"[1, 2]", true}, {"{}", true}, {"{\"app_ver\": ", true}};
    for (const Case& c : cases)
    {
        // A fresh record for each text, so a change made by one case cannot carry over into the
        // next.
        PersistentValues values;
        Fill(values);
        EXPECT_EQ(values.Restore(c.text), c.result) << c.text;
        EXPECT_EQ(Text(values), text) << c.text;
    }

    // A text without a key keeps the key's current value.
    PersistentValues partial;
    Fill(partial);
    EXPECT_TRUE(partial.Restore(R"({"app_ver": "2.0", "custom_event_count": 3, "unknown": 1})"));
    EXPECT_STREQ(partial.m_AppVersion.c_str(), "2.0");
    EXPECT_EQ(partial.m_CustomEventCount, 3u);
    EXPECT_STREQ(partial.m_EngineVersion.c_str(), "2.1.0f1");
    EXPECT_EQ(partial.m_CustomEventTime, 0xFFFFFFFFFFFFFFFFull);
    EXPECT_TRUE(partial.m_AppInstalled);

    // The base record leaves the custom-event window to the derived one.
    BasePersistentValues base;
    EXPECT_TRUE(base.Restore(text.c_str()));
    // The accented character needs an ordinary literal between the two raw ones, because a raw
    // literal would keep \xc3 as four characters.
    EXPECT_EQ(Text(base), R"({"config_etag":"W/\"e\\t\"\n)"
                          "\xc3\xa9"
                          R"(","app_info_hash":4294967295,"app_installed":true,"engine_ver":"2.1.0f1","app_ver":"1.4"})");
}

TEST(PersistentValues, ResetKeepsTheVersions)
{
    PersistentValues values;
    Fill(values);
    values.Reset();
    EXPECT_EQ(Text(values), R"({"config_etag":"","app_info_hash":0,"app_installed":false,"engine_ver":"2.1.0f1",)"
                            R"("app_ver":"1.4","custom_event_time":0,"custom_event_count":0})");

    // Through the base pointer the client holds.
    PersistentValues other;
    Fill(other);
    BasePersistentValues& base = other;
    base.Reset();
    // Dropping from 12 to 0 shows that a call through the base reaches the derived Reset.
    EXPECT_EQ(other.m_CustomEventCount, 0u);
    EXPECT_STREQ(other.m_AppVersion.c_str(), "1.4");
}

// Texts written by Python's json (any key order and spacing, keys missing or
// added, escapes and surrogate pairs) restore into values that save back to
// what Python wrote.
TEST(PersistentValues, RestoresWhatPythonWrites)
{
    const std::string folder = MakeTestFolder("values-cases");
    for (int seed = 0; seed < 25; ++seed)
    {
        const std::string given = RunConfigReference("values-case " + std::to_string(seed));
        PersistentValues values;
        ASSERT_TRUE(values.Restore(core::string(given.c_str(), given.size())));
        const std::string path = folder + "/saved-" + std::to_string(seed);
        {
            // The inner block closes the file, and so flushes it, before Python opens it.
            std::ofstream file(path, std::ios::binary);
            file << Text(values);
        }
        EXPECT_EQ(RunConfigReference("values-check " + std::to_string(seed) + " " + path), "ok\n") << given;
    }
}
