#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

#include "Tests/Support/LogCapture.h"

#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/VirtualFileSystem/CachingManager.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace
{
struct LibraryProvider : SystemInfoProvider
{
    explicit LibraryProvider(const std::string& path) : library(path) {}
    core::string GetLibraryPath() override { return core::string(library.c_str()); }
    std::string library;
};

bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

void MakeDirs(const std::string& path)
{
    std::system(("mkdir -p '" + path + "'").c_str());
}

class CachingManagerTest : public VirtualFileSystemTest
{
protected:
    void SetUp() override
    {
        VirtualFileSystemTest::SetUp();
        m_Provider = new LibraryProvider(PathOf("Library"));
        SetSystemInfoProvider(m_Provider);
        m_Folder = PathOf("Library/VorlaCache/Shared");
        MakeDirs(m_Folder);
    }
    void TearDown() override
    {
        CleanupCachingManagers();
        SetSystemInfoProvider(nullptr);
        delete m_Provider;
        VirtualFileSystemTest::TearDown();
    }

    // An item folder with one data file of the given size and, when time is not 0, an "__info".
    std::string MakeItem(const std::string& relative, size_t size, int64_t time)
    {
        std::string path = m_Folder + "/" + relative;
        MakeDirs(path);
        WriteText(path + "/data", std::string(size, 'd'));
        if (time != 0)
        {
            EXPECT_TRUE(Cache::WriteInfoFileForCachedFile(core::string(path.c_str()), {core::string("data")}, time));
        }
        return path;
    }

    static void WaitReady(Cache& cache)
    {
        for (int i = 0; i < 1000 && !cache.IsReady(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        cache.WaitForIndex();
        ASSERT_TRUE(cache.IsReady());
    }

    Cache* IndexedCache(int64_t maximumBytes)
    {
        Cache* cache = VORLA_NEW(Cache, kMemDefault)();
        cache->SetName(core::string("Shared"));
        cache->SetFolder(core::string(m_Folder.c_str()));
        cache->SetMaximumBytes(maximumBytes);
        cache->ReadCacheIndex(true);
        WaitReady(*cache);
        return cache;
    }

    LibraryProvider* m_Provider = nullptr;
    std::string m_Folder;
};

constexpr int64_t kDay = 86400;
}

TEST_F(CachingManagerTest, TheDefaultCacheIsSharedUnderVorlaCacheOfTheLibraryFolder)
{
    CachingManager& manager = GetCachingManager();
    ASSERT_NE(manager.GetDefaultCache(), nullptr);
    EXPECT_EQ(manager.GetDefaultCache(), manager.GetCurrentCache());
    EXPECT_STREQ(manager.GetDefaultCache()->GetName().c_str(), "Shared");
    EXPECT_EQ(std::string(manager.GetDefaultCache()->GetFolder().c_str()), m_Folder);
    EXPECT_EQ(manager.GetDefaultCache()->GetMaximumBytes(), INT64_MAX);
    EXPECT_TRUE(manager.IsReady());
    WaitReady(*manager.GetDefaultCache());

    m_Provider->library.clear();
    EXPECT_STREQ(GetCachingBaseFolder().c_str(), "");
    manager.Reset();
    EXPECT_STREQ(manager.GetDefaultCache()->GetFolder().c_str(), "Shared");
    WaitReady(*manager.GetDefaultCache());
}

TEST_F(CachingManagerTest, ItemInfoFilesHaveTheirExactFormatAndValidity)
{
    std::string item = m_Folder + "/item";
    MakeDirs(item);
    ASSERT_TRUE(Cache::WriteInfoFileForCachedFile(core::string(item.c_str()), {core::string("a.bin"), core::string("b.bin")},
                                                  1234567890));
    EXPECT_EQ(ReadText(item + "/__info"), "-1\n1234567890\n2\na.bin\nb.bin\n");
    int64_t time = 0;
    std::vector<core::string> files;
    EXPECT_TRUE(Cache::ReadInfoFileForCachedFile(core::string(item.c_str()), &time, &files));
    EXPECT_EQ(time, 1234567890);
    ASSERT_EQ(files.size(), 2u);
    EXPECT_STREQ(files[1].c_str(), "b.bin");

    struct Case
    {
        const char* text;
        bool withFiles;
        bool valid;
    };
    const Case cases[] = {
        {"0\n100\n0\n", false, false},
        {"-1\n100\n", false, false},
        {"-1\n100\n2\nonly\n", false, true},
        {"-1\n100\n2\nonly\n", true, false},
        {"-5\n\n\n100\n\n1\nx\nextra\n", true, true},
        {"junk\n100\n0\n", false, false},
    };
    for (const Case& c : cases)
    {
        WriteText(item + "/__info", c.text);
        std::vector<core::string> list;
        EXPECT_EQ(Cache::ReadInfoFileForCachedFile(core::string(item.c_str()), &time, c.withFiles ? &list : nullptr), c.valid)
            << c.text;
    }
    EXPECT_FALSE(Cache::ReadInfoFileForCachedFile(core::string((m_Folder + "/none").c_str()), &time, nullptr));
}

TEST_F(CachingManagerTest, DamagedOrOversizedInfoFilesAreRefusedWithAnErrorAndNoHugeList)
{
    std::string item = m_Folder + "/item";
    MakeDirs(item);
    const std::string valid = "-1\n100\n1\nname\n";
    struct Case
    {
        std::string text;
        bool valid;
        size_t names;
        const char* error;
    };
    const Case cases[] = {
        // A count of 2^31 - 1 sizes no list: only the one name there is comes back.
        {"-1\n100\n2147483647\nname\n", false, 1, "lists 2147483647 files but names 1"},
        {valid + std::string(Cache::kMaxInfoFileBytes - valid.size(), '\n'), true, 1, nullptr},
        {valid + std::string(Cache::kMaxInfoFileBytes - valid.size() + 1, '\n'), false, 0, "more than the 1048576"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.size());
        WriteText(item + "/__info", c.text);
        LogCapture log;
        int64_t time = 0;
        std::vector<core::string> files;
        EXPECT_EQ(Cache::ReadInfoFileForCachedFile(core::string(item.c_str()), &time, &files), c.valid);
        EXPECT_EQ(files.size(), c.names);
        if (c.error != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.error)) << log.Text();
        }
        else
        {
            EXPECT_EQ(log.Text(), "");
        }
    }
    // The cache's own file past the size is ignored too: the expiration stays now + delay.
    WriteText(m_Folder + "/__info", "5\n1\n0\n" + std::string(Cache::kMaxInfoFileBytes, '\n'));
    LogCapture log;
    Cache* cache = VORLA_NEW(Cache, kMemDefault)();
    cache->SetFolder(core::string(m_Folder.c_str()));
    cache->ReadCacheIndex(false);
    EXPECT_GT(cache->GetExpirationTime(), GenerateCacheTimeStamp());
    EXPECT_TRUE(log.Contains("more than the 1048576")) << log.Text();
    cache->Release();
}

TEST_F(CachingManagerTest, ItemInfoPathsPastTheEntryLimitAreRefusedNotCut)
{
    // "<item>/__info" no longer fits an entry from an item path of 1033 on.
    for (size_t length : {1032u, 1033u, 1036u, 1038u})
    {
        SCOPED_TRACE(length);
        const std::string base = PathOf("long" + std::to_string(length));
        ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
        const std::string item = MakeNestedFolder(base, length);
        ASSERT_EQ(item.size(), length);
        const bool fits = length + 7 <= kMaxEntryPathLength;
        EXPECT_EQ(Cache::WriteInfoFileForCachedFile(core::string(item.c_str()), {core::string("a.bin")}, 5), fits);
        EXPECT_EQ(Exists(item + "/__info"), fits);
        // Nothing is written under the cut name either.
        const std::string cut = (item + "/__info").substr(0, kMaxEntryPathLength);
        if (!fits && cut.size() > item.size() + 1)
        {
            EXPECT_FALSE(Exists(cut));
        }
        int64_t time = 0;
        EXPECT_EQ(Cache::ReadInfoFileForCachedFile(core::string(item.c_str()), &time, nullptr), fits);
    }
}

TEST_F(CachingManagerTest, TheIndexRecordsItemsWithVersionsAndDeletesExpiredOnes)
{
    int64_t now = GenerateCacheTimeStamp();
    MakeItem("a/tex@3", 100, now - 10);
    MakeItem("b/tex@", 200, now - 20);
    MakeItem("c/plain", 300, 0);
    std::string old = MakeItem("d/old", 400, now - 151 * kDay);
    std::string kept = MakeItem("e/kept", 500, now - 149 * kDay);
    Cache* cache = IndexedCache(INT64_MAX);

    EXPECT_FALSE(Exists(old));
    EXPECT_TRUE(Exists(kept));
    std::vector<Cache::CachedFile> items = cache->GetCachedFiles();
    ASSERT_EQ(items.size(), 4u);
    // Oldest first: no "__info" (time 0), then 149 days, then the recent ones.
    EXPECT_EQ(std::string(items[0].path.c_str()), m_Folder + "/c/plain");
    EXPECT_EQ(items[0].lastUsed, 0);
    EXPECT_EQ(std::string(items[1].path.c_str()), kept);
    EXPECT_EQ(std::string(items[2].path.c_str()), m_Folder + "/b/tex@");
    EXPECT_EQ(items[2].version, 0);
    EXPECT_EQ(std::string(items[3].path.c_str()), m_Folder + "/a/tex@3");
    EXPECT_EQ(items[3].version, 3);
    // Each item counts its files: data and "__info".
    int64_t infoBytes = 0;
    for (const auto& item : items)
        if (item.lastUsed != 0)
            infoBytes += int64_t(ReadText(std::string(item.path.c_str()) + "/__info").size());
    EXPECT_EQ(cache->GetBytesUsed(), 100 + 200 + 300 + 500 + infoBytes);

    // The cache's own "__info": expiration, 1, oldest item time.
    std::string info = ReadText(m_Folder + "/__info");
    EXPECT_EQ(info, std::to_string(cache->GetExpirationTime()) + "\n1\n0\n");
    EXPECT_NEAR(double(cache->GetExpirationTime()), double(now + Cache::kExpirationDelay), 5.0);
    cache->Release();
}

TEST_F(CachingManagerTest, TheIndexGetsReadyOverFoldersAtTheEntryLimitAndReportsWhatItCannotName)
{
    for (size_t length : {1038u, 1039u})
    {
        SCOPED_TRACE(length);
        std::system(("rm -rf '" + m_Folder + "' && mkdir -p '" + m_Folder + "'").c_str());
        std::string item = MakeItem("short/item", 10, 0);
        std::string deep = MakeNestedFolder(m_Folder, length);
        ASSERT_EQ(deep.size(), length);
        ASSERT_EQ(mkdir((deep + "/sub").c_str(), 0755), 0);
        WriteText(deep + "/sub/data", "lost");

        LogCapture log;
        Cache* cache = IndexedCache(INT64_MAX);
        std::vector<Cache::CachedFile> items = cache->GetCachedFiles();
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(std::string(items[0].path.c_str()), item);
        EXPECT_EQ(log.Count("Cache index: '" + deep + "' holds paths longer than 1039 characters"), 1u)
            << log.Text();
        cache->Release();
    }
}

TEST_F(CachingManagerTest, TheStoredExpirationIsKeptAndRenewedOnRequest)
{
    WriteText(m_Folder + "/__info", "4000000000\n1\n0\n");
    Cache* cache = IndexedCache(INT64_MAX);
    EXPECT_EQ(cache->GetExpirationTime(), 4000000000);
    EXPECT_EQ(ReadText(m_Folder + "/__info"), "4000000000\n1\n0\n");
    EXPECT_TRUE(cache->WriteInfoFileForCache(true));
    EXPECT_NEAR(double(cache->GetExpirationTime()), double(GenerateCacheTimeStamp() + Cache::kExpirationDelay), 5.0);
    cache->Release();

    WriteText(m_Folder + "/__info", "4000000000\n0\n0\n"); // second line not positive: invalid
    cache = IndexedCache(INT64_MAX);
    EXPECT_NE(cache->GetExpirationTime(), 4000000000);
    cache->Release();
}

TEST_F(CachingManagerTest, FreeSpaceEvictsOldestUnlockedItemsOnlyUntilEnoughIsFree)
{
    int64_t now = GenerateCacheTimeStamp();
    std::string oldest = MakeItem("oldest", 1000, now - 400);
    std::string locked = MakeItem("locked", 1000, now - 300);
    std::string middle = MakeItem("middle", 1000, now - 200);
    std::string newest = MakeItem("newest", 1000, now - 100);
    Cache* probe = IndexedCache(INT64_MAX);
    int64_t used = probe->GetBytesUsed();
    probe->Release();

    Cache* cache = IndexedCache(used + 500);
    ASSERT_TRUE(cache->LockCachedFile(core::string(locked.c_str())));
    EXPECT_TRUE(cache->FreeSpace(100));
    EXPECT_TRUE(Exists(oldest));
    // Needs about two items' worth: the oldest goes, the locked one is spared, then middle.
    EXPECT_TRUE(cache->FreeSpace(2400));
    EXPECT_FALSE(Exists(oldest));
    EXPECT_TRUE(Exists(locked));
    EXPECT_FALSE(Exists(middle));
    EXPECT_TRUE(Exists(newest));
    EXPECT_EQ(cache->GetCachedFiles().size(), 2u);
    EXPECT_FALSE(cache->FreeSpace(INT64_MAX));
    EXPECT_TRUE(Exists(locked));
    EXPECT_FALSE(Exists(newest));
    EXPECT_TRUE(cache->UnlockCachedFile(core::string(locked.c_str())));
    EXPECT_FALSE(Exists(locked + "/__lock"));
    EXPECT_FALSE(cache->FreeSpace(INT64_MAX));
    EXPECT_FALSE(Exists(locked));
    cache->Release();
}

TEST_F(CachingManagerTest, UpdateTimestampReordersTheItemAndClearTempFolderSparesLockedEntries)
{
    int64_t now = GenerateCacheTimeStamp();
    std::string first = MakeItem("first", 10, now - 50);
    MakeItem("second", 10, now - 40);
    Cache* cache = IndexedCache(INT64_MAX);
    cache->UpdateTimestamp(core::string(first.c_str()), now);
    EXPECT_EQ(std::string(cache->GetCachedFiles().back().path.c_str()), first);
    cache->UpdateTimestamp(core::string("/not/there"), 1);
    EXPECT_EQ(cache->GetCachedFiles().size(), 2u);
    EXPECT_EQ(std::string(cache->GetFullCacheFolder(core::string("x/y"), true).c_str()), m_Folder + "/x/y");
    EXPECT_TRUE(Exists(m_Folder + "/x/y"));
    cache->Release();

    std::string temp = PathOf("Library/VorlaCache/Temp");
    MakeDirs(temp + "/busy");
    MakeDirs(temp + "/stale");
    WriteText(temp + "/stale/__lock", "");
    WriteText(temp + "/loose", "x");
    FileSystemEntry lock((temp + "/busy/__lock").c_str());
    ASSERT_TRUE(lock.Lock(kFileLockExclusive));
    GetCachingManager().ClearTempFolder();
    EXPECT_TRUE(Exists(temp + "/busy/__lock"));
    EXPECT_FALSE(Exists(temp + "/stale"));
    EXPECT_FALSE(Exists(temp + "/loose"));
    lock.Lock(kFileLockUnlock);
}
