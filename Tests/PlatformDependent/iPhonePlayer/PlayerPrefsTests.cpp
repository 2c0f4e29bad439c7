/*
 * Tests the player preferences from the static PlayerPrefs calls down to the file on disk. Values
 * are set in an in-memory standard store and reach Preferences.defaults only through a sync, so
 * several tests write in a child process and read the file back in the parent. The store, its
 * folder and the installed interface are globals, which the fixture sets up and resets around each
 * test. Later tests go through the PlayerPrefsGetInt family, which finds the store only after an
 * interface has been installed. The last one checks the order of the callbacks around a deletion
 * of the entries.
 */
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/VorlaConnect/VorlaConnectService.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using foundation::DefaultsValue;
using foundation::UserDefaults;

// Each test gets its own persistent folder and a fresh standard store.
class PlayerPrefsTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test works without its folder.
    void SetUp() override
    {
        std::string templ = std::string(std::getenv("HOME")) + "/persistent-XXXXXX";
        // mkdtemp replaces the X characters in place, so it needs the string's own writable
        // buffer, and the name is copied to m_Folder only afterwards.
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_Folder = templ;
        UserDefaults::ResetStandard();
        UserDefaults::SetStandardFolder(m_Folder);
    }
    // The interface pointer is cleared as well, because one test relies on finding none installed
    // when it starts.
    void TearDown() override
    {
        UserDefaults::ResetStandard();
        SetPlayerPrefsInterface(nullptr);
    }

    std::string m_Folder;
};

TEST_F(PlayerPrefsTest, GetIntAcceptsOnlyIntegerEncodings)
{
    struct Case
    {
        const char* key;
        DefaultsValue stored;
        int32_t expected;
    };
    // The letters are the number encodings kept with the value. Integers of different widths and
    // booleans are read as int, while a double or a text gives the default: "12" is not parsed,
    // and 2.5 is not cut to 2.
    const Case cases[] = {
        {"int", DefaultsValue::Integer(42, 'i'), 42},
        {"longlong", DefaultsValue::Integer(-7, 'q'), -7},
        {"unsignedShort", DefaultsValue::Integer(9, 'S'), 9},
        {"true", DefaultsValue::Boolean(true), 1},
        {"false", DefaultsValue::Boolean(false), 0},
        {"double", DefaultsValue::Double(2.5), -1},
        {"text", DefaultsValue::String("12"), -1},
    };
    for (const Case& c : cases)
        UserDefaults::Standard().SetObject(c.key, c.stored);
    for (const Case& c : cases)
        EXPECT_EQ(PlayerPrefs::GetInt(c.key, -1), c.expected) << c.key;
    EXPECT_EQ(PlayerPrefs::GetInt("missing", 17), 17);
}

TEST_F(PlayerPrefsTest, GetStringOnlyReadsTexts)
{
    EXPECT_TRUE(PlayerPrefs::SetString("vorla.cloud_userid", "abc"));
    // A number is not turned into text, so reading it as a string gives the default, just as for a
    // missing key.
    UserDefaults::Standard().SetObject("number", DefaultsValue::Integer(3));
    EXPECT_EQ(PlayerPrefs::GetString("vorla.cloud_userid", "none"), core::string("abc"));
    EXPECT_EQ(PlayerPrefs::GetString("number", "none"), core::string("none"));
    EXPECT_EQ(PlayerPrefs::GetString("missing", "none"), core::string("none"));
}

TEST_F(PlayerPrefsTest, AtSignAndUnderscoreNameOneEntry)
{
    // Each at sign in the key becomes an underscore. Two keys that differ only in this share one
    // entry, and the later write wins whichever spelling was used.
    EXPECT_EQ(GetPreferencesKey("a@b@c"), "a_b_c");
    PlayerPrefs::SetString("user@name", "first");
    EXPECT_EQ(PlayerPrefs::GetString("user_name", ""), core::string("first"));
    PlayerPrefs::SetString("user_name", "second");
    EXPECT_EQ(PlayerPrefs::GetString("user@name", ""), core::string("second"));
}

TEST_F(PlayerPrefsTest, ValueReadsBackWithoutSyncAndNothingIsWritten)
{
    PlayerPrefs::SetString("key", "value");
    EXPECT_EQ(PlayerPrefs::GetString("key", ""), core::string("value"));
    // access returns 0 for a file that exists, so a nonzero result means that setting a value
    // alone has written nothing.
    EXPECT_NE(access((m_Folder + "/Preferences.defaults").c_str(), F_OK), 0);
}

TEST_F(PlayerPrefsTest, SyncedValuesSurviveARestartOfTheProcess)
{
    // The writer is another process: it syncs and ends.
    EXPECT_EXIT(
        {
            UserDefaults::ResetStandard();
            UserDefaults::SetStandardFolder(m_Folder);
            PlayerPrefs::SetString("vorla.player_sessionid", "18446744073709551615");
            PlayerPrefs::SetString("tab\tand\nnewline", "line one\nline\\two");
            UserDefaults::Standard().SetObject("VorlaGraphicsQuality", DefaultsValue::Integer(4, 'i'));
            UserDefaults::Standard().SetObject("ratio", DefaultsValue::Double(0.25));
            PlayerPrefs::Sync();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    // Dropping the store forces the next read to load the file the child wrote. The folder from
    // SetUp stays in force across the reset, as it is not set again here.
    UserDefaults::ResetStandard();
    // This is the largest unsigned 64-bit number, 2^64 - 1. It is stored as text, since GetInt
    // returns only 32 bits.
    EXPECT_EQ(PlayerPrefs::GetString("vorla.player_sessionid", ""), core::string("18446744073709551615"));
    // Tabs, newlines and backslashes in keys and values have to come back unchanged from the file.
    EXPECT_EQ(PlayerPrefs::GetString("tab\tand\nnewline", ""), core::string("line one\nline\\two"));
    EXPECT_EQ(PlayerPrefs::GetInt("VorlaGraphicsQuality", 0), 4);
    // The double is in the store, as the direct read below shows, but GetInt does not accept it
    // and gives the default.
    EXPECT_EQ(PlayerPrefs::GetInt("ratio", -1), -1);
    std::optional<DefaultsValue> ratio = UserDefaults::Standard().ValueForKey("ratio");
    ASSERT_TRUE(ratio.has_value());
    // 0.25 is exact in binary, so a plain comparison is enough.
    EXPECT_EQ(ratio->real, 0.25);
}

TEST_F(PlayerPrefsTest, UnsyncedValuesAreLostWithTheProcess)
{
    // The second value is set after the sync and the process then ends normally, which shows that
    // leaving the process does not write the store.
    EXPECT_EXIT(
        {
            UserDefaults::ResetStandard();
            UserDefaults::SetStandardFolder(m_Folder);
            PlayerPrefs::SetString("kept", "yes");
            PlayerPrefs::Sync();
            PlayerPrefs::SetString("lost", "yes");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");

    UserDefaults::ResetStandard();
    EXPECT_EQ(PlayerPrefs::GetString("kept", "no"), core::string("yes"));
    EXPECT_EQ(PlayerPrefs::GetString("lost", "no"), core::string("no"));
}

TEST_F(PlayerPrefsTest, PlayerReachesTheStoreOnceInstalled)
{
    UserDefaults::Standard().SetObject("VorlaGraphicsQuality", DefaultsValue::Integer(2, 'i'));
    // Without an interface the call never reaches the store and gives the caller's default,
    // although the entry is there.
    EXPECT_EQ(PlayerPrefsGetInt("VorlaGraphicsQuality", 5), 5);
    SetPlayerPrefsInterface(&GetShellPlayerPrefsInterface());
    EXPECT_EQ(PlayerPrefsGetInt("VorlaGraphicsQuality", 5), 2);
    EXPECT_TRUE(PlayerPrefsSetString("k", "v"));
    EXPECT_EQ(PlayerPrefsGetString("k", ""), core::string("v"));
    EXPECT_TRUE(PlayerPrefsSync());
    EXPECT_EQ(access((m_Folder + "/Preferences.defaults").c_str(), F_OK), 0);
}

// A store that cannot be written says so to the caller and in the log, and
// the file written before stays as it was.
TEST_F(PlayerPrefsTest, ASyncThatCannotWriteIsLoggedAndReported)
{
    // One successful sync comes first, so that there is an earlier file that must survive the
    // failure.
    SetPlayerPrefsInterface(&GetShellPlayerPrefsInterface());
    PlayerPrefsSetString("k", "first");
    ASSERT_TRUE(PlayerPrefsSync());
    const std::string path = m_Folder + "/Preferences.defaults";
    // The name the temporary would take is a folder: the write cannot start.
    const std::string temporary = m_Folder + "/.Preferences.defaults." + std::to_string(getpid()) + ".tmp";
    // The process id is part of the temporary name, so the folder has to be made in the same
    // process that syncs.
    ASSERT_EQ(mkdir(temporary.c_str(), 0755), 0);
    PlayerPrefsSetString("k", "second");
    // The capture starts only now, so that it is in place for the failing sync.
    LogCapture log;
    EXPECT_FALSE(PlayerPrefsSync());
    EXPECT_TRUE(log.Contains("The player preferences could not be saved: " + path + ": Is a directory")) << log.Text();
    rmdir(temporary.c_str());
    // The value "second" is still in memory, so the store has to be dropped before the read can
    // show what the file holds.
    UserDefaults::ResetStandard();
    EXPECT_EQ(PlayerPrefs::GetString("k", ""), core::string("first"));
}

// The app's persistent folder holds its reports only: the installed store
// goes to the library's "Preferences", made on the first write.
TEST_F(PlayerPrefsTest, InstalledStoreIsWrittenToTheLibrarysPreferencesFolder)
{
    const std::string persistent = m_Folder + "/documents";
    const std::string library = m_Folder + "/library";
    // Folder options and the installed interface are global, so they are changed in a child, and
    // the parent only looks at the files left behind.
    EXPECT_EXIT(
        {
            GetSystemInfoProvider().SetFolderOptions(persistent.c_str(), library.c_str(), "");
            UserDefaults::ResetStandard();
            InstallPlayerPrefs();
            PlayerPrefsSetString("k", "v");
            PlayerPrefsSync();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(access((library + "/Preferences/Preferences.defaults").c_str(), F_OK), 0);
    // Not even the persistent folder itself has been made, so nothing was written there on the
    // way.
    EXPECT_NE(access(persistent.c_str(), F_OK), 0);
}
} // namespace

// The store's delete-all array is the one the player's services register on:
// raised around a deletion of every entry, the session service's four keys stay.
TEST_F(PlayerPrefsTest, TheSessionServiceKeepsItsKeysWhenTheStoreIsEmptied)
{
    SetPlayerPrefsInterface(&GetShellPlayerPrefsInterface());
    // Compared by address: handlers registered on one array would not hear an event raised on
    // another.
    EXPECT_EQ(&PlayerPrefs::s_DeleteAllCallback, &GetPlayerPrefsDeleteAllCallbacks());
    const char* const kept[] = {"vorla.cloud_userid", "vorla.player_sessionid", "vorla.player_session_elapsed_time",
                                "vorla.player_session_background_time"};
    for (const char* key : kept)
        PlayerPrefs::SetString(key, "17");
    PlayerPrefs::SetString("score", "3");
    VorlaEngine::Connect::VorlaConnectService::StaticInitialize();
    // Called with false before the deletion and with true after it. The service has to take its
    // values at the first call, for they are gone by the second, where it puts them back. Both
    // calls must stand around the removals in this order.
    PlayerPrefs::s_DeleteAllCallback.Invoke(false);
    for (const char* key : kept)
        UserDefaults::Standard().RemoveObject(key);
    // This key does not belong to the service, so it has to stay deleted while the four others
    // return.
    UserDefaults::Standard().RemoveObject("score");
    PlayerPrefs::s_DeleteAllCallback.Invoke(true);
    VorlaEngine::Connect::VorlaConnectService::StaticDestroy();
    for (const char* key : kept)
        EXPECT_EQ(PlayerPrefs::GetString(key, "gone"), core::string("17")) << key;
    EXPECT_EQ(PlayerPrefs::GetString("score", "gone"), core::string("gone"));
}
