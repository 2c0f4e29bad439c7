/*
 * Checks a key-value store that lives in memory and reaches its file through Synchronize. Most
 * tests write with one store and open a second on the same path, so that what is compared has
 * really been through the file. The others look at the folder left behind, at several threads
 * setting and syncing one store, and at numbers in a hand-written file that do not fit an integer.
 */
#include "Platform/Foundation/UserDefaults.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using foundation::DefaultsValue;
using foundation::UserDefaults;

std::string TempFolder()
{
    // mkdtemp replaces the six X characters in the string's own buffer, so the returned text is
    // the real folder name. Each call makes a new folder, which keeps the tests from reading one
    // another's files.
    std::string templ = std::string(std::getenv("HOME")) + "/defaults-XXXXXX";
    EXPECT_NE(mkdtemp(templ.data()), nullptr);
    return templ;
}

TEST(UserDefaults, SynchronizeWritesEveryKindAndANewStoreReadsItBack)
{
    // Neither "sub" nor "folder" exists yet, so Synchronize has to create them on the way.
    const std::string path = TempFolder() + "/sub/folder/Preferences.defaults";
    {
        UserDefaults defaults(path);
        // The file keeps one record per line with tabs between fields, so a tab, a newline and the
        // backslash itself have to be escaped to survive.
        defaults.SetObject("text", DefaultsValue::String("a\tb\\c\nd"));
        defaults.SetObject("int", DefaultsValue::Integer(-5, 'i'));
        // INT64_MIN has no positive counterpart in 64 bits, so a parser that reads the digits
        // first and negates afterwards would overflow.
        defaults.SetObject("big", DefaultsValue::Integer(INT64_MIN, 'q'));
        defaults.SetObject("flag", DefaultsValue::Boolean(true));
        defaults.SetObject("real", DefaultsValue::Double(1.0 / 3.0));
        ASSERT_TRUE(defaults.Synchronize());
    }
    UserDefaults reloaded(path);
    for (const char* key : {"text", "int", "big", "flag", "real"})
        ASSERT_TRUE(reloaded.ValueForKey(key).has_value()) << key;
    EXPECT_EQ(reloaded.ValueForKey("text")->text, "a\tb\\c\nd");
    EXPECT_TRUE(*reloaded.ValueForKey("int") == DefaultsValue::Integer(-5, 'i'));
    EXPECT_EQ(reloaded.ValueForKey("big")->integer, INT64_MIN);
    EXPECT_EQ(reloaded.ValueForKey("flag")->objCType, 'c');
    // An exact comparison is meant: the text must carry enough digits to give back the same
    // double, and 0.333333 would not do.
    EXPECT_EQ(reloaded.ValueForKey("real")->real, 1.0 / 3.0);
    EXPECT_FALSE(reloaded.ValueForKey("real")->IsIntegerEncoding());
}

TEST(UserDefaults, NoTemporaryFileIsLeftAndAnUnwritableFolderFails)
{
    const std::string folder = TempFolder();
    UserDefaults defaults(folder + "/Preferences.defaults");
    defaults.SetObject("k", DefaultsValue::String("v"));
    ASSERT_TRUE(defaults.Synchronize());
    // The listing goes to the parent folder so that it does not list itself, and -A shows names
    // with a leading dot, which a temporary file might have.
    std::string command = "ls -A '" + folder + "' > '" + folder + "/../listing.txt'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    FILE* listing = std::fopen((folder + "/../listing.txt").c_str(), "r");
    ASSERT_NE(listing, nullptr);
    char line[256] = {};
    ASSERT_NE(std::fgets(line, sizeof(line), listing), nullptr);
    EXPECT_STREQ(line, "Preferences.defaults\n");
    // No second line means that the defaults file is the only entry.
    EXPECT_EQ(std::fgets(line, sizeof(line), listing), nullptr);
    std::fclose(listing);

    // A path whose folder is a regular file cannot be written.
    UserDefaults blocked(folder + "/Preferences.defaults/inner");
    blocked.SetObject("k", DefaultsValue::String("v"));
    EXPECT_FALSE(blocked.Synchronize());
}

TEST(UserDefaults, ConcurrentWritersAndSyncsKeepEveryValue)
{
    const std::string path = TempFolder() + "/Preferences.defaults";
    UserDefaults defaults(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 50; ++i)
            {
                defaults.SetObject("t" + std::to_string(t) + "_" + std::to_string(i), DefaultsValue::Integer(i));
                // Each thread syncs at 0, 10, 20, 30 and 40, so writing the file overlaps with
                // other threads setting values.
                if (i % 10 == 0)
                    defaults.Synchronize();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Values 41 to 49 of a thread come after its own last sync, so this call is needed to be sure
    // they are in the file.
    ASSERT_TRUE(defaults.Synchronize());
    UserDefaults reloaded(path);
    for (int t = 0; t < 4; ++t)
    {
        for (int i = 0; i < 50; ++i)
        {
            std::optional<DefaultsValue> value = reloaded.ValueForKey("t" + std::to_string(t) + "_" + std::to_string(i));
            ASSERT_TRUE(value.has_value());
            EXPECT_EQ(value->IntValue(), i);
        }
    }
}

TEST(UserDefaults, EachSynchronizeWritesAtLeastWhatWasSetBeforeIt)
{
    // Every thread's last step is a sync after its last value, so the file
    // must end with every thread's last value, whichever sync finished last.
    const std::string path = TempFolder() + "/Preferences.defaults";
    UserDefaults defaults(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 200; ++i)
            {
                // One key per thread is overwritten, so a sync that put an older snapshot over a
                // newer file would leave a number below 199.
                defaults.SetObject("t" + std::to_string(t), DefaultsValue::Integer(i));
                defaults.Synchronize();
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // There is no sync after the joins, and adding one would hide a stale file by writing the
    // final values again.
    UserDefaults reloaded(path);
    for (int t = 0; t < 4; ++t)
    {
        std::optional<DefaultsValue> value = reloaded.ValueForKey("t" + std::to_string(t));
        ASSERT_TRUE(value.has_value()) << t;
        EXPECT_EQ(value->IntValue(), 199) << t;
    }
}
} // namespace

TEST(UserDefaults, StoredRealsOutsideTheIntegerRangeAreHeldToItAndNaNGivesZero)
{
    const std::string path = TempFolder() + "/Preferences.defaults";
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // A record is a type letter, the key and the value's text. Writing the file by hand brings
        // in reals that the store must convert while reading.
        std::fputs("d\thuge\t1e300\nd\ttiny\t-1e300\nf\tnan\tnan\nd\tplain\t-2.75\n", file);
        std::fclose(file);
    }
    UserDefaults defaults(path);
    struct Case
    {
        const char* key;
        int64_t integer;
        int32_t intValue;
    } cases[] = {
        {"huge", INT64_MAX, INT32_MAX},
        {"tiny", INT64_MIN, INT32_MIN},
        {"nan", 0, 0},
        {"plain", -2, -2},
    };
    for (const Case& c : cases)
    {
        std::optional<DefaultsValue> value = defaults.ValueForKey(c.key);
        ASSERT_TRUE(value.has_value()) << c.key;
        EXPECT_EQ(value->integer, c.integer) << c.key;
        EXPECT_EQ(value->IntValue(), c.intValue) << c.key;
    }
}
