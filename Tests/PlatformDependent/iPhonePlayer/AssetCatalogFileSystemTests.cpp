#include "PlatformDependent/iPhonePlayer/AssetCatalogFileSystem.h"

#include "Platform/Foundation/DataAsset.h"
#include "PlatformDependent/iPhonePlayer/ShellPaths.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void WriteFile(const std::string& path, const std::string& bytes)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// A catalog with "hundred" (bytes 0..99), "sub/inner", "empty" (no bytes) and
// a link leading outside, beside a file outside the catalog.
class AssetCatalogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string templ = std::string(std::getenv("HOME")) + "/catalog-XXXXXX";
        ASSERT_NE(mkdtemp(templ.data()), nullptr);
        m_Root = templ;
        m_Catalog = m_Root + "/DataAssets";
        ASSERT_EQ(mkdir(m_Catalog.c_str(), 0755), 0);
        ASSERT_EQ(mkdir((m_Catalog + "/sub").c_str(), 0755), 0);
        std::string hundred;
        for (int i = 0; i < 100; ++i)
            hundred.push_back(char(i));
        WriteFile(m_Catalog + "/hundred", hundred);
        WriteFile(m_Catalog + "/sub/inner", "inner");
        WriteFile(m_Catalog + "/empty", "");
        WriteFile(m_Root + "/secret", "outside");
        ASSERT_EQ(symlink((m_Root + "/secret").c_str(), (m_Catalog + "/escape").c_str()), 0);
        foundation::DataAsset::SetCatalogFolder(m_Catalog);
    }
    void TearDown() override
    {
        foundation::DataAsset::SetCatalogFolder("");
        std::string command = "rm -rf '" + m_Root + "'";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    FileEntryData Entry(const char* path)
    {
        FileEntryData entry;
        entry.SetPath(path);
        m_Handler.InitializeFileEntry(entry);
        return entry;
    }

    std::string m_Root;
    std::string m_Catalog;
    AssetCatalogFileSystemHandler m_Handler{"res:"};
};

TEST_F(AssetCatalogTest, NamesAndClaims)
{
    EXPECT_STREQ(m_Handler.Name(), "AssetCatalog");
    EXPECT_TRUE(m_Handler.CanHandle("res:hundred"));
    EXPECT_FALSE(m_Handler.CanHandle("/res:hundred"));
    EXPECT_TRUE(m_Handler.IsAbsoluteFilePath("res:"));
    EXPECT_EQ(m_Handler.StripMountPoint("res:hundred"), core::string("hundred"));
    EXPECT_EQ(m_Handler.StripMountPoint("res://sub/inner"), core::string("sub/inner"));
    EXPECT_EQ(m_Handler.ToAbsolute("hundred"), core::string("res:/hundred"));
}

TEST_F(AssetCatalogTest, OnlySafeNamesInsideTheCatalogAreAssets)
{
    const struct
    {
        const char* path;
        bool exists;
    } cases[] = {
        {"res:hundred", true}, {"res:/hundred", true}, {"res:sub/inner", true}, {"res:empty", true},
        {"res:", false}, {"res:/", false}, {"res:missing", false}, {"res:sub", false},
        {"res:sub/../hundred", false}, {"res:./hundred", false}, {"res:sub//inner", false},
        {"res:sub/", false}, {"res:../secret", false}, {"res:escape", false},
    };
    for (const auto& c : cases)
    {
        FileEntryData entry = Entry(c.path);
        EXPECT_EQ(m_Handler.Exists(entry), c.exists) << c.path;
        EXPECT_EQ(m_Handler.Open(entry, kFilePermissionRead, 0), c.exists) << c.path;
        if (c.exists)
        {
            EXPECT_TRUE(m_Handler.Close(entry));
        }
    }
}

TEST_F(AssetCatalogTest, ReadsClampAtTheEndAndKeepThePosition)
{
    FileEntryData entry = Entry("res:hundred");
    EXPECT_FALSE(m_Handler.Open(entry, kFilePermissionWrite, 0));
    EXPECT_FALSE(m_Handler.Open(entry, kFilePermissionReadWrite, 0));
    char buffer[16] = {};
    uint64_t read = 99;
    EXPECT_FALSE(m_Handler.Read(entry, 4, buffer, &read));
    EXPECT_EQ(m_Handler.Position(entry), 0u);
    EXPECT_FALSE(m_Handler.Close(entry));

    ASSERT_TRUE(m_Handler.Open(entry, kFilePermissionRead, 0));
    EXPECT_EQ(m_Handler.Size(entry), 100u);
    EXPECT_TRUE(m_Handler.Read(entry, 95, 10, buffer, &read));
    EXPECT_EQ(read, 5u);
    EXPECT_EQ(buffer[0], 95);
    EXPECT_EQ(buffer[4], 99);
    EXPECT_EQ(m_Handler.Position(entry), 100u);
    EXPECT_TRUE(m_Handler.Read(entry, 10, buffer, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(m_Handler.Read(entry, 200, 10, buffer, nullptr));

    EXPECT_TRUE(m_Handler.Seek(entry, 10, kFileOriginEnd));
    EXPECT_EQ(m_Handler.Position(entry), 90u);
    EXPECT_FALSE(m_Handler.Seek(entry, 101, kFileOriginBegin));
    EXPECT_EQ(m_Handler.Position(entry), 90u);
    EXPECT_TRUE(m_Handler.Seek(entry, -40, kFileOriginCurrent));
    EXPECT_EQ(m_Handler.Position(entry), 50u);
    EXPECT_FALSE(m_Handler.Seek(entry, -51, kFileOriginCurrent));
    EXPECT_TRUE(m_Handler.Read(entry, 2, buffer, &read));
    EXPECT_EQ(buffer[0], 50);
    EXPECT_TRUE(m_Handler.Seek(entry, 5, FileOrigin(7)));
    EXPECT_EQ(m_Handler.Position(entry), 0u);

    uint64_t written = 0;
    EXPECT_FALSE(m_Handler.Write(entry, 1, buffer, &written));
    EXPECT_FALSE(m_Handler.SetLength(entry, 0));
    EXPECT_FALSE(m_Handler.IsDir(entry));
    EXPECT_FALSE(m_Handler.Delete(entry, false));
    EXPECT_TRUE(m_Handler.Lock(entry, kFileLockShared));
    EXPECT_TRUE(m_Handler.Close(entry));
    EXPECT_EQ(entry.m_HandlerData, nullptr);
    EXPECT_FALSE(m_Handler.Seek(entry, 0, kFileOriginBegin));
}

TEST_F(AssetCatalogTest, SizeOfAnUnopenedAssetNeedsNoFile)
{
    FileEntryData entry = Entry("res:/sub/inner");
    EXPECT_EQ(m_Handler.Size(entry), 5u);
    EXPECT_EQ(entry.m_HandlerData, nullptr);
    FileEntryData missing = Entry("res:nothing");
    EXPECT_EQ(m_Handler.Size(missing), 0u);
}

TEST_F(AssetCatalogTest, ShellMountServesResPaths)
{
    EXPECT_FALSE(VorlaMountAssetCatalogFileSystem());
    FileSystem::Start();
    VorlaSetApplicationDir(m_Root.c_str());
    ASSERT_TRUE(VorlaMountAssetCatalogFileSystem());
    {
        FileAccessor file;
        EXPECT_TRUE(file.Open("res:/sub/inner", kFilePermissionRead));
        char text[8] = {};
        uint64_t read = 0;
        EXPECT_TRUE(file.Read(5, text, &read));
        EXPECT_EQ(std::string(text, size_t(read)), "inner");
        EXPECT_TRUE(file.Close());
    }
    EXPECT_TRUE(FileSystemEntry("res:hundred").Exists());
    EXPECT_EQ(FileSystemEntry("res:hundred").Size(), 100u);
    VorlaUnmountAssetCatalogFileSystem();
    VorlaSetApplicationDir(nullptr);
    EXPECT_FALSE(FileSystemEntry("res:hundred").Exists());
    FileSystem::Shutdown();
}
} // namespace
