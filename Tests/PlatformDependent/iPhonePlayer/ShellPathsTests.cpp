/*
 * Tests the shell's folders, font fallbacks, file flags and the answers it gives the core once
 * InstallShellSystemInfo has run. Folder and device answers are kept after the first query, so
 * tests that change them do so in child processes and set the values before anything asks. The
 * children report by exit code, or by a line on stderr that the parent matches. The no-backup flag
 * is stored as an extended file attribute, which not every file system keeps. Its tests therefore
 * probe for support first and look at the attribute only where it can exist.
 */
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"

#include "PlatformDependent/iPhonePlayer/DeviceInfo.h"
#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Graphics/ScreenManagerIPhone.h"

#include "Tests/Support/ChildChecks.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace
{
std::string MakeTempFolder()
{
    const std::string folder = MakeTestFolder("paths");
    // ASSERT_FALSE would not compile here, since it returns without a value. A failure is recorded
    // and the empty name is still returned.
    EXPECT_FALSE(folder.empty());
    return folder;
}

// Whether the folder's file system keeps user attributes at all.
bool KeepsUserAttributes(const std::string& file)
{
    const char probe = 0;
    // setxattr returns 0 on success. The probe uses a name of its own and is removed again, so the
    // attribute under test is not touched.
    if (setxattr(file.c_str(), "user.vorla-probe", &probe, 1, 0) != 0)
        return false;
    removexattr(file.c_str(), "user.vorla-probe");
    return true;
}

ssize_t NoBackupAttributeSize(const std::string& file, unsigned char* value)
{
    // Returns the attribute's size, 1 when the flag is set, or -1 when it is absent.
    return getxattr(file.c_str(), kVorlaNoBackupAttribute, value, 1);
}

TEST(ShellPathsTest, HooksLeaveTheFeaturesOff)
{
    // Both switches are turned on first, so that hooks which did nothing would be noticed.
    gEnableGyroscope = true;
    iphone::gEnableStylusTouch = true;
    RegisterMonoModules();
    RegisterFeatures();
    EXPECT_FALSE(gEnableGyroscope);
    EXPECT_FALSE(iphone::gEnableStylusTouch);
}

TEST(ShellPathsTest, FontFallbacksPutTheLanguagesFamiliesFirst)
{
    // 18 families and the closing null make 19 entries, so a shorter array would be overrun.
    const char* list[19];
    VorlaBuildFontFallbacks("zh-Hans", list);
    // Only the first four places depend on the language; the tail from index 4 matches the base
    // order below. Chinese moves Hiragino down to index 2, and Korean brings Apple SD Gothic Neo
    // to the front and pushes Heiti SC to index 3. Japanese gives the base order itself.
    EXPECT_STREQ(list[0], "Heiti TC");
    EXPECT_STREQ(list[2], "Hiragino Kaku Gothic ProN");
    EXPECT_STREQ(list[4], ".Sukhumvit Set UI");
    VorlaBuildFontFallbacks("ko-KR", list);
    EXPECT_STREQ(list[0], "Apple SD Gothic Neo");
    EXPECT_STREQ(list[3], "Heiti SC");
    VorlaBuildFontFallbacks("ja", list);
    const char* const kBaseOrder[18] = {
        "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo", ".Sukhumvit Set UI", "AppleGothic",
        "Noto Sans Yi", "Helvetica", "Helvetica Neue", "Arial Hebrew", "Kohinoor Devanagari", "Kohinoor Bangla",
        "Kohinoor Telugu", "Lao Sangam MN", "Geeza Pro", "Kailasa", ".PhoneFallback", ".LastResort",
    };
    for (int i = 0; i < 18; ++i)
        EXPECT_STREQ(list[i], kBaseOrder[i]) << i;
    EXPECT_EQ(list[18], nullptr);
    VorlaBuildFontFallbacks(nullptr, list);
    // A null language falls back to the base order, where Heiti TC stands at index 1.
    EXPECT_STREQ(list[1], "Heiti TC");
    // Built once, and the engine reaches the same list.
    EXPECT_EQ(VorlaFontFallbacks(), VorlaFontFallbacks());
}

TEST(ShellPathsTest, FoldersComeFromTheFolderOptionsAndStay)
{
    // The library and caches folders are expected beneath the given documents folder. Setting
    // other options later must not move a folder that has been read, since callers may already
    // have built paths from it.
    EXPECT_EXIT(
        {
            GetShellSystemInfoProvider().SetFolderOptions("/tmp/vorla-docs", "", "");
            InstallShellSystemInfo();
            bool ok = std::strcmp(VorlaDocumentsDir(), "/tmp/vorla-docs") == 0 &&
                std::strcmp(VorlaLibraryDir(), "/tmp/vorla-docs/Library") == 0 &&
                std::strcmp(VorlaCachesDir(), "/tmp/vorla-docs/Library/Caches") == 0 &&
                systeminfo::GetPersistentDataPath() == core::string("/tmp/vorla-docs") &&
                systeminfo::GetProcessorCount() == int(sysconf(_SC_NPROCESSORS_ONLN));
            // Kept once read.
            GetShellSystemInfoProvider().SetFolderOptions("/tmp/elsewhere", "", "");
            ok = ok && std::strcmp(VorlaDocumentsDir(), "/tmp/vorla-docs") == 0;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ShellPathsTest, ApplicationFolderIsTheExecutablesUnlessGiven)
{
    std::string executable = GetApplicationExecutablePath().c_str();
    ASSERT_FALSE(executable.empty());
    // Null clears a folder given earlier, so the answer comes from the executable: /opt/app/player
    // would give /opt/app. The same call at the end restores this for later tests.
    VorlaSetApplicationDir(nullptr);
    EXPECT_EQ(std::string(VorlaApplicationDir()), executable.substr(0, executable.rfind('/')));
    VorlaSetApplicationDir("/opt/app");
    EXPECT_STREQ(VorlaApplicationDir(), "/opt/app");
    VorlaSetApplicationDir(nullptr);
}

TEST(ShellPathsTest, NoBackupFlagSetsAndRemovesTheAttribute)
{
    std::string folder = MakeTempFolder();
    std::string file = folder + "/data.bin";
    std::fclose(std::fopen(file.c_str(), "w"));

    // The result is 1 for success and 0 for failure. A missing file fails for clearing as well as
    // for setting.
    EXPECT_EQ(VorlaUpdateNoBackupFlag((folder + "/missing").c_str(), 1), 0);
    EXPECT_EQ(VorlaUpdateNoBackupFlag((folder + "/missing").c_str(), 0), 0);
    EXPECT_EQ(VorlaUpdateNoBackupFlag(nullptr, 1), 0);

    // Success is expected before the support check, because a file system without attributes also
    // answers 1.
    EXPECT_EQ(VorlaUpdateNoBackupFlag(file.c_str(), 1), 1);
    if (KeepsUserAttributes(file))
    {
        unsigned char value = 0;
        EXPECT_EQ(NoBackupAttributeSize(file, &value), 1);
        EXPECT_EQ(value, 1);
        EXPECT_EQ(VorlaUpdateNoBackupFlag(file.c_str(), 0), 1);
        // -1 means that the attribute itself is gone, not merely set to 0.
        EXPECT_EQ(NoBackupAttributeSize(file, &value), -1);
    }
    // Clearing what was never set still succeeds.
    EXPECT_EQ(VorlaUpdateNoBackupFlag(file.c_str(), 0), 1);
    // The file goes first, since rmdir removes only an empty folder.
    unlink(file.c_str());
    rmdir(folder.c_str());
}

// A permission error is no refusing file system: setting and clearing fail.
// Root passes permission checks, so the child drops to an unprivileged user.
TEST(ShellPathsTest, NoBackupFlagFailsOnAReadOnlyFile)
{
    std::string folder = MakeTempFolder();
    std::string file = folder + "/read-only.bin";
    std::fclose(std::fopen(file.c_str(), "w"));
    if (!KeepsUserAttributes(file))
        GTEST_SKIP() << "the test folder's file system keeps no user attributes";
    // With mode 0444 even the owner may not write, and changing a user attribute needs write
    // permission on the file.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_EXIT(
        {
            ChildChecks check;
            if (geteuid() == 0)
            {
                // Other users need the search bit on the folders to reach the file by its path.
                // This has to come before the change of user, while the process still may change
                // the modes. Without it the calls would fail for the wrong reason.
                check(chmod(std::getenv("HOME"), 0711) == 0 && chmod(folder.c_str(), 0711) == 0, "folders open to others");
                // The group is changed first, because after setuid the process no longer has the
                // right to change it.
                check(setgid(65534) == 0 && setuid(65534) == 0, "unprivileged user");
            }
            check(VorlaUpdateNoBackupFlag(file.c_str(), 1) == 0, "setting fails");
            check(VorlaUpdateNoBackupFlag(file.c_str(), 0) == 0, "clearing fails");
            std::exit(check.failures);
        },
        ::testing::ExitedWithCode(0), "");
    // The parent has kept its own user, so it can still clean up.
    unlink(file.c_str());
    rmdir(folder.c_str());
}

TEST(ShellPathsTest, SetFileFlagsMapsBothBitsToNoBackup)
{
    std::string folder = MakeTempFolder();
    std::string file = folder + "/f";
    std::fclose(std::fopen(file.c_str(), "w"));
    bool attributes = KeepsUserAttributes(file);
    unsigned char value = 0;

    // Neither bit in the mask: nothing happens, even for a missing file.
    EXPECT_TRUE(iphone::SetFileFlags((folder + "/missing").c_str(), 2, 2));
    // The arguments after the path are the mask and then the flags. The steps build on each other:
    // this one sets the attribute, the next must leave it, the third removes it and the fourth
    // sets it again through the other bit.
    EXPECT_TRUE(iphone::SetFileFlags(file.c_str(), 1, 1));
    if (attributes)
    {
        EXPECT_EQ(NoBackupAttributeSize(file, &value), 1);
    }
    // Mask 1, flags 0: answers true and leaves the attribute.
    EXPECT_TRUE(iphone::SetFileFlags(file.c_str(), 1, 0));
    if (attributes)
    {
        EXPECT_EQ(NoBackupAttributeSize(file, &value), 1);
    }
    // Mask 8, flags 0: removes it.
    EXPECT_TRUE(iphone::SetFileFlags(file.c_str(), 8, 0));
    if (attributes)
    {
        EXPECT_EQ(NoBackupAttributeSize(file, &value), -1);
    }
    EXPECT_TRUE(iphone::SetFileFlags(file.c_str(), 8, 8));
    if (attributes)
    {
        EXPECT_EQ(NoBackupAttributeSize(file, &value), 1);
    }
    // The same path answered true above under mask 2. Here the mask holds a bit that stands for
    // no-backup, so the missing file matters and the call fails.
    EXPECT_FALSE(iphone::SetFileFlags((folder + "/missing").c_str(), 8, 8));

    // The core reaches the same rule through the installed provider.
    EXPECT_FALSE(GetShellSystemInfoProvider().SetFileFlags((folder + "/missing").c_str(), 1, 1));
    unlink(file.c_str());
    rmdir(folder.c_str());
}
} // namespace

namespace
{
// The installed answers for a device and system set before the first query.
void StylusAnswerFor(const char* model, const char* systemVersion)
{
    // The identity is changed in place, and both fields have to be set before the first query
    // fixes the answers.
    GetShellDeviceIdentity().model = model;
    GetShellDeviceIdentity().systemVersion = systemVersion;
    InstallShellSystemInfo();
    // Written to stderr because that is the stream a death test matches. With %g the DPI prints as
    // 458, without decimals.
    std::fprintf(stderr, "stylus %d dpi %g\n", GetTouchPlatformHooks().isStylusTouchSupported() ? 1 : 0,
                 GetScreenManagerPlatformHooks().deviceDPI());
    std::exit(0);
}

// gtest runs suites whose names end in DeathTest before the others, so these children start before
// the ordinary tests have made any queries. The stylus needs both a fitting model and a recent
// enough system: iPad6,8 has it on 9.1 but not on 9.0.2, while the DPI is the same on either
// version.
TEST(ShellPathsDeathTest, InstalledAnswersTakeTheStylusAndTheDPIFromTheDevice)
{
    EXPECT_EXIT(StylusAnswerFor("iPhone10,3", "12.4"), ::testing::ExitedWithCode(0), "stylus 0 dpi 458\n");
    EXPECT_EXIT(StylusAnswerFor("iPad6,8", "12.4"), ::testing::ExitedWithCode(0), "stylus 1 dpi 264\n");
    EXPECT_EXIT(StylusAnswerFor("iPad6,8", "9.1"), ::testing::ExitedWithCode(0), "stylus 1 dpi 264\n");
    EXPECT_EXIT(StylusAnswerFor("iPad6,8", "9.0.2"), ::testing::ExitedWithCode(0), "stylus 0 dpi 264\n");
}
} // namespace

namespace
{
// The core's file flags reach the no-backup rule once the shell is installed.
void CoreFileFlagsThroughTheShell()
{
    // The provider has to be installed first, because the core's SetFileFlags reaches the
    // attribute only through it.
    InstallShellSystemInfo();
    const std::string folder = MakeTempFolder();
    const std::string file = folder + "/saved";
    std::fclose(std::fopen(file.c_str(), "w"));
    const bool attributes = KeepsUserAttributes(file);
    unsigned char value = 0;
    bool ok = SetFileFlags(core::string(file.c_str()), 8, 8);
    // Where attributes are not kept, the check of the stored value is skipped and only the call's
    // result counts. Once ok is false the later calls are not made, but the cleanup still runs.
    ok = ok && (!attributes || NoBackupAttributeSize(file, &value) == 1);
    ok = ok && SetFileFlags(core::string(file.c_str()), 8, 0);
    ok = ok && (!attributes || NoBackupAttributeSize(file, &value) == -1);
    ok = ok && !SetFileFlags(core::string((folder + "/missing").c_str()), 8, 8);
    unlink(file.c_str());
    rmdir(folder.c_str());
    std::exit(ok ? 0 : 1);
}

TEST(ShellPathsDeathTest, CoreFileFlagsReachTheNoBackupAttribute)
{
    EXPECT_EXIT(CoreFileFlagsThroughTheShell(), ::testing::ExitedWithCode(0), "");
}
} // namespace

namespace
{
// The process file system keeps no user attributes: the flag still succeeds.
TEST(ShellPathsTest, NoBackupFlagSucceedsWhereTheFileSystemRefusesAttributes)
{
    const char* status = "/proc/self/status";
    // Confirms that this file really refuses the attribute; otherwise the checks below would prove
    // nothing.
    ASSERT_NE(setxattr(status, kVorlaNoBackupAttribute, "\1", 1, 0), 0);
    // Refusal by the file system counts as success, unlike a missing file or a permission error,
    // both of which answer 0.
    EXPECT_EQ(VorlaUpdateNoBackupFlag(status, 1), 1);
    EXPECT_EQ(VorlaUpdateNoBackupFlag(status, 0), 1);
    EXPECT_TRUE(iphone::SetFileFlags(status, 8, 8));
}
} // namespace

namespace
{
// What the core's provider answers once the shell is installed, for a
// device named before the first query.
void ApplicationAndDeviceThroughTheShell()
{
    // The device name would otherwise come from the host, and the pattern could not state it.
    GetShellDeviceIdentity().deviceName = "Test Phone";
    InstallShellSystemInfo();
    SystemInfoProvider& shell = GetSystemInfoProvider();
    // One line carries all the answers, with bars between them and brackets that make empty texts
    // visible. The language depends on the host's LANG, so it is printed as 1 when the provider
    // agrees with iphone::GetSystemLanguage.
    std::fprintf(stderr, "model %s|os %s|name %s|ads [%s] %d|device [%s]|mode %d|sandbox %d|language %d|audio %d\n",
                 shell.GetDeviceModel().c_str(), shell.GetOperatingSystem().c_str(), shell.GetDeviceName().c_str(),
                 shell.GetAdvertisingIdentifier().c_str(), shell.IsAdvertisingTrackingEnabled() ? 1 : 0,
                 shell.GetDeviceUniqueIdentifier().c_str(), shell.GetApplicationInstallMode(), shell.GetApplicationSandboxType(),
                 shell.GetSystemLanguage() == iphone::GetSystemLanguage() ? 1 : 0, shell.SupportsAudio() ? 1 : 0);
    std::exit(0);
}

TEST(ShellPathsDeathTest, TheCoreReadsTheFixedDeviceAndTheApplicationThroughTheShell)
{
    // The fixed device has no advertising or vendor identifier; without a
    // provisioning profile the application counts as a store install.
    EXPECT_EXIT(ApplicationAndDeviceThroughTheShell(), ::testing::ExitedWithCode(0),
                "model iPhone10,3\\|os iOS 12.4\\|name Test Phone\\|ads \\[\\] 0\\|device \\[\\]\\|mode 1\\|sandbox 2\\|language 1\\|audio 1\n");
}
} // namespace
