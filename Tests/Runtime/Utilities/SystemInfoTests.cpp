/*
 * Checks the processor count and folders a SystemInfoProvider reports by default, how folder
 * options change them, and how an installed provider takes over the systeminfo functions. The
 * folders build on one another: the library lies in the data folder and the cache in the library,
 * so moving one moves those below it.
 */
#include <gtest/gtest.h>

#include "Runtime/Utilities/SystemInfo.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

TEST(SystemInfo, DefaultsComeFromTheOSAndTheHomeFolder)
{
    SystemInfoProvider provider;
    EXPECT_EQ(int(sysconf(_SC_NPROCESSORS_ONLN)), provider.GetProcessorCount());
    std::string home = std::getenv("HOME");
    EXPECT_EQ(core::string((home + "/.local/share/vorla-player").c_str()), provider.GetPersistentDataPath());
    EXPECT_EQ(core::string((home + "/.local/share/vorla-player/Library").c_str()), provider.GetLibraryPath());
    EXPECT_EQ(core::string((home + "/.local/share/vorla-player/Library/Caches").c_str()), provider.GetTemporaryCachePath());
    // The call reports success even for a path like this one, so its result is no proof that flags
    // were set.
    EXPECT_TRUE(provider.SetFileFlags("/no/such/file", 1, 1));
}

TEST(SystemInfo, FolderOptionsOverrideEachDefault)
{
    SystemInfoProvider provider;
    // An empty string and a null both count as not given, so the other two folders are derived
    // from /p.
    provider.SetFolderOptions("/p", "", nullptr);
    EXPECT_EQ(core::string("/p"), provider.GetPersistentDataPath());
    EXPECT_EQ(core::string("/p/Library"), provider.GetLibraryPath());
    EXPECT_EQ(core::string("/p/Library/Caches"), provider.GetTemporaryCachePath());
    // A folder that is given is used as it stands: the cache does not move below /lib.
    provider.SetFolderOptions("/p", "/lib", "/cache");
    EXPECT_EQ(core::string("/lib"), provider.GetLibraryPath());
    EXPECT_EQ(core::string("/cache"), provider.GetTemporaryCachePath());
}

namespace
{
    class Installed : public SystemInfoProvider
    {
    public:
        int GetProcessorCount() override { return 42; }
        core::string GetPersistentDataPath() override { return core::string("/installed"); }
    };
}

TEST(SystemInfo, InstalledProviderAnswersUntilRemoved)
{
    Installed installed;
    SetSystemInfoProvider(&installed);
    EXPECT_EQ(42, systeminfo::GetProcessorCount());
    EXPECT_EQ(core::string("/installed"), systeminfo::GetPersistentDataPath());
    // Null brings the default provider back. This has to happen before installed goes out of
    // scope, since it was handed over by address.
    SetSystemInfoProvider(nullptr);
    EXPECT_NE(42, systeminfo::GetProcessorCount());
}
