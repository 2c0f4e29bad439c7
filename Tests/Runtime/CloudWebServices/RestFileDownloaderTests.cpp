#include "Runtime/CloudWebServices/RestFileDownloader.h"

#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include "Tests/Runtime/CloudWebServices/FileFlagRecorder.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct CountingListener : IRestDownloaderListener
{
    void OnRestDownloaderDone(RestDownloader* downloader) override
    {
        ++calls;
        lastAborted = downloader->IsAborted();
    }
    int calls = 0;
    bool lastAborted = false;
};

class RestFileDownloaderTest : public ::testing::Test
{
protected:
    void SetUp() override { FileSystem::Start(); }
    void TearDown() override { FileSystem::Shutdown(); }
};
} // namespace

TEST_F(RestFileDownloaderTest, WritesTheBodyIntoANewFileBelowNewFolders)
{
    const std::string folder = MakeTestFolder("restfile");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/a/b/config.json";
    CountingListener listener;
    RestFileDownloader downloader(&listener);
    ASSERT_TRUE(downloader.Initialize(path.c_str()));
    EXPECT_EQ(ReadAll(path), "");

    downloader.OnReceiveContentLength(11);
    EXPECT_EQ(downloader.OnReceiveData("hello ", 6), 6u);
    EXPECT_EQ(downloader.OnReceiveData("world", 5), 5u);
    downloader.OnCompleteContent();
    EXPECT_EQ(downloader.GetBytesWritten(), 11u);
    EXPECT_EQ(downloader.GetContentLength(), 11u);
    EXPECT_EQ(ReadAll(path), "hello world");
    EXPECT_EQ(listener.calls, 1);
    EXPECT_FALSE(listener.lastAborted);

    // A second download into the same file replaces its content.
    ASSERT_TRUE(downloader.Initialize(path.c_str()));
    EXPECT_EQ(downloader.GetBytesWritten(), 0u);
    EXPECT_EQ(downloader.OnReceiveData("x", 1), 1u);
    downloader.OnAbort();
    EXPECT_EQ(ReadAll(path), "x");
    EXPECT_EQ(listener.calls, 2);
    EXPECT_TRUE(listener.lastAborted);
}

TEST_F(RestFileDownloaderTest, AFileThatCannotBeMadeOrOpenedTakesNoBytesAndStillEnds)
{
    const std::string folder = MakeTestFolder("restfile");
    ASSERT_FALSE(folder.empty());
    std::ofstream(folder + "/plain") << "x";
    CountingListener listener;
    RestFileDownloader blocked(&listener);
    EXPECT_FALSE(blocked.Initialize((folder + "/plain/below/file").c_str()));
    EXPECT_EQ(blocked.OnReceiveData("abc", 3), 0u);
    blocked.OnCompleteContent();
    EXPECT_EQ(listener.calls, 1);

    // Made, then replaced by a folder: opening fails once and stays failed.
    const std::string file = folder + "/made/file";
    RestFileDownloader unwritable(&listener);
    ASSERT_TRUE(unwritable.Initialize(file.c_str()));
    ASSERT_EQ(unlink(file.c_str()), 0);
    ASSERT_EQ(mkdir(file.c_str(), 0755), 0);
    EXPECT_EQ(unwritable.OnReceiveData("abc", 3), 0u);
    ASSERT_EQ(rmdir(file.c_str()), 0);
    EXPECT_EQ(unwritable.OnReceiveData("abc", 3), 0u);
    EXPECT_EQ(unwritable.GetBytesWritten(), 0u);
    unwritable.OnAbort();
    EXPECT_EQ(listener.calls, 2);
    EXPECT_FALSE(std::ifstream(file).good());
}

TEST_F(RestFileDownloaderTest, TheFileIsExcludedFromBackupsWhenTheBodyStarts)
{
    const std::string folder = MakeTestFolder("restfile");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/flagged.bin";
    FlagRecorder recorder;
    ProviderScope scope(recorder);
    RestFileDownloader downloader;
    ASSERT_TRUE(downloader.Initialize(path.c_str()));
    EXPECT_TRUE(recorder.calls.empty());
    EXPECT_EQ(downloader.OnReceiveData("ab", 2), 2u);
    EXPECT_EQ(downloader.OnReceiveData("c", 1), 1u);
    downloader.OnCompleteContent();
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.calls[0].path, path);
    EXPECT_EQ(recorder.calls[0].mask, 10u);
    EXPECT_EQ(recorder.calls[0].value, 10u);
    EXPECT_EQ(ReadAll(path), "abc");
}
