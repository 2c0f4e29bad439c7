#include "PlatformDependent/iPhonePlayer/ApplicationInfo.h"

#include "PlatformDependent/iPhonePlayer/PlatformUtilities.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string MakeTempFolder()
{
    std::string templ = std::string(std::getenv("HOME")) + "/app-XXXXXX";
    EXPECT_NE(mkdtemp(templ.data()), nullptr);
    return templ;
}

void WriteFile(const std::string& path, const std::string& text)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(text.data(), 1, text.size(), file);
    std::fclose(file);
}

std::string Profile(const std::string& body)
{
    // A signed envelope of binary bytes around the list, as a real profile has.
    return std::string("\x30\x82\x0b\x1e\x06\x09*\x86H", 10) +
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n" + body +
        "</dict>\n</plist>" + std::string("\xa0\x82\x01\x00", 4);
}

foundation::PropertyListValue ParseProfile(const std::string& text)
{
    std::optional<std::string> list = iPhoneMobileProvisionUtil::PlistContentOf(text);
    EXPECT_TRUE(list.has_value());
    std::optional<foundation::PropertyListValue> value = foundation::ParsePropertyList(list.value_or(""));
    EXPECT_TRUE(value.has_value());
    return value.value_or(foundation::PropertyListValue());
}

TEST(ApplicationInfoTest, InstallModeFollowsTheProfile)
{
    const struct
    {
        const char* body;
        int mode;
    } cases[] = {
        {"<key>ProvisionedDevices</key><array><string>abc</string></array>"
         "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>",
            kInstallModeDevelopment},
        {"<key>ProvisionedDevices</key><array><string>abc</string></array>"
         "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>",
            kInstallModeAdhoc},
        {"<key>ProvisionsAllDevices</key><true/><key>ProvisionedDevices</key><array><string>a</string></array>",
            kInstallModeEnterprise},
        {"<key>ProvisionedDevices</key><array/>", kInstallModeStore},
        {"<key>Name</key><string>A &amp; B</string>", kInstallModeStore},
    };
    for (const auto& c : cases)
    {
        foundation::PropertyListValue profile = ParseProfile(Profile(c.body));
        EXPECT_EQ(ApplicationInfo::InstallModeForProfile(&profile), c.mode) << c.body;
    }
    EXPECT_EQ(ApplicationInfo::InstallModeForProfile(nullptr), kInstallModeStore);
}

TEST(ApplicationInfoTest, ProfileListMustFollowTheEnvelope)
{
    EXPECT_FALSE(iPhoneMobileProvisionUtil::PlistContentOf("<plist><dict/></plist>").has_value());
    EXPECT_FALSE(iPhoneMobileProvisionUtil::PlistContentOf("xx<plist><dict/>").has_value());
    EXPECT_EQ(*iPhoneMobileProvisionUtil::PlistContentOf("xx<plist><dict/></plist>yy"), "<plist><dict/></plist>");
}

TEST(ApplicationInfoTest, BundleWithoutProfileIsAStoreInstall)
{
    EXPECT_EXIT(
        {
            std::string folder = MakeTempFolder();
            VorlaSetApplicationDir(folder.c_str());
            ApplicationInfo& info = GetApplicationInfo();
            bool ok = info.GetInstallMode() == kInstallModeStore && info.GetInstallerName() == core::string("Apple Store") &&
                info.GetApplicationIdentifier() == core::string("com.vorla.player") &&
                info.GetVersion() == core::string("1.0") && iphone::GetLaunchScreenXib() == nullptr;
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ApplicationInfoTest, BundleProfileAndInfoAreRead)
{
    EXPECT_EXIT(
        {
            std::string folder = MakeTempFolder();
            WriteFile(folder + "/embedded.mobileprovision",
                Profile("<key>ProvisionedDevices</key><array><string>x</string></array>"
                        "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>"));
            WriteFile(folder + "/Info.plist",
                "<?xml version=\"1.0\"?>\n<!DOCTYPE plist>\n<plist version=\"1.0\"><dict>"
                "<key>CFBundleIdentifier</key><string>com.example.meter</string>"
                "<key>CFBundleVersion</key><string>77</string>"
                "<key>UILaunchStoryboardName</key><string>LaunchScreen</string></dict></plist>\n");
            VorlaSetApplicationDir(folder.c_str());
            ApplicationInfo& info = GetApplicationInfo();
            bool ok = info.GetInstallMode() == kInstallModeAdhoc && info.GetInstallerName() == core::string("") &&
                info.GetApplicationIdentifier() == core::string("com.example.meter") &&
                info.GetVersion() == core::string("77") &&
                std::string(iphone::GetLaunchScreenXib()) == "LaunchScreen";
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ApplicationInfoTest, SandboxProbeFollowsTheRuleBelowItsRoot)
{
    std::string root = MakeTempFolder();
    EXPECT_EQ(ApplicationInfo::ProbeSandbox(root.c_str()), kSandboxUnmodified);
    ASSERT_EQ(mkdir((root + "/bin").c_str(), 0755), 0);
    WriteFile(root + "/bin/bash", "");
    EXPECT_EQ(ApplicationInfo::ProbeSandbox(root.c_str()), kSandboxModified);
    unlink((root + "/bin/bash").c_str());
    EXPECT_EQ(ApplicationInfo::ProbeSandbox(root.c_str()), kSandboxUnmodified);
    ASSERT_EQ(mkdir((root + "/private").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/private/var").c_str(), 0755), 0);
    ASSERT_EQ(mkdir((root + "/private/var/lib").c_str(), 0755), 0);
    WriteFile(root + "/private/var/lib/apt", "");
    // A file of that name is not the folder.
    EXPECT_EQ(ApplicationInfo::ProbeSandbox(root.c_str()), kSandboxUnmodified);
    unlink((root + "/private/var/lib/apt").c_str());
    ASSERT_EQ(mkdir((root + "/private/var/lib/apt").c_str(), 0755), 0);
    EXPECT_EQ(ApplicationInfo::ProbeSandbox(root.c_str()), kSandboxModified);

    // The answer is kept: the probe root counts only before the first one.
    ApplicationInfo fresh;
    ApplicationInfo::SetSandboxProbeRoot(root.c_str());
    EXPECT_EQ(fresh.GetSandboxType(), kSandboxModified);
    ApplicationInfo::SetSandboxProbeRoot(nullptr);
    EXPECT_EQ(fresh.GetSandboxType(), kSandboxModified);
    // Without a probe root a Linux host is an unmodified device.
    ApplicationInfo linuxHost;
    EXPECT_EQ(linuxHost.GetSandboxType(), kSandboxUnmodified);
}

TEST(ApplicationInfoTest, LoadedLibrariesLeaveOutTheExecutable)
{
    dynamic_array<core::string> names = GetLoadedDylibs();
    ASSERT_FALSE(names.empty());
    core::string executable = GetApplicationExecutablePath();
    bool libc = false;
    for (const core::string& name : names)
    {
        EXPECT_NE(name, executable);
        libc = libc || name.find("libc.so") != core::string::npos;
    }
    EXPECT_TRUE(libc);
}
} // namespace
