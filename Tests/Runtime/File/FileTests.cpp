#include "Tests/Runtime/File/FileTestSupport.h"

#include "Runtime/File/File.h"
#include "Tests/Support/LogCapture.h"

#include <fcntl.h>
#include <unistd.h>

TEST_F(FileTest, RetryingOpenSucceedsOnTheFourthAttemptForAFileMadeAfterTheThirdFailed)
{
    std::string path = PathOf("late.bin");
    // The file appears right after the third attempt fails, whatever the
    // machine's load, so the fourth attempt is the one that opens it.
    m_FileSystem.afterFailedOpen = [&](int count) {
        if (count == 3)
            WriteFile("late.bin", "late");
    };
    File file;
    auto start = std::chrono::steady_clock::now();
    bool opened = file.Open(core::string(path.c_str()), kFilePermissionRead, File::kRetryOpenBehavior);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m_FileSystem.afterFailedOpen = nullptr;
    EXPECT_TRUE(opened);
    EXPECT_TRUE(file.IsValid());
    EXPECT_EQ(4, m_FileSystem.opens.load());
    EXPECT_GT(seconds, 0.55); // three pauses of 0.2 s
}

TEST_F(FileTest, OpenWithoutRetryFailsAtOnceAndRetryGivesUpAfterFiveAttempts)
{
    core::string missing(PathOf("missing.bin").c_str());
    File file;
    EXPECT_FALSE(file.Open(missing, kFilePermissionRead));
    EXPECT_EQ(1, m_FileSystem.opens.load());
    EXPECT_FALSE(file.IsValid());

    m_FileSystem.opens = 0;
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(file.Open(missing, kFilePermissionRead, File::kRetryOpenBehavior));
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(5, m_FileSystem.opens.load());
    EXPECT_GT(seconds, 0.75); // four pauses of 0.2 s
    EXPECT_FALSE(file.IsValid());
}

TEST_F(FileTest, OpeningADirectoryFailsWithTheLoggedError)
{
    LogCapture log;
    core::string folder(m_Root.c_str());
    File file;
    for (uint32_t behavior : {0u, uint32_t(File::kRetryOpenBehavior)})
    {
        EXPECT_FALSE(file.Open(folder, kFilePermissionRead, behavior));
        EXPECT_FALSE(file.IsValid());
    }
    EXPECT_EQ(0, m_FileSystem.opens.load());
    EXPECT_EQ(log.Count("Opening file " + std::string(folder.c_str()) + " failed: it is a directory"), 2u);
}

TEST_F(FileTest, PositionedReadStopsAtTheEndAndMovesThePosition)
{
    std::string content(120, 'x');
    for (int i = 0; i < 120; i++)
        content[i] = char(i);
    std::string path = WriteFile("data.bin", content);
    File file;
    ASSERT_TRUE(file.Open(core::string(path.c_str()), kFilePermissionRead));
    EXPECT_EQ(120, file.GetFileLength());
    char buffer[50] = {};
    EXPECT_EQ(20u, file.Read(100, buffer, 50));
    EXPECT_EQ(120u, file.GetPosition());
    EXPECT_EQ(char(100), buffer[0]);
    EXPECT_EQ(char(119), buffer[19]);

    EXPECT_EQ(10u, file.Read(10, buffer, 10));
    EXPECT_EQ(20u, file.GetPosition());
    EXPECT_EQ(5u, file.Read(buffer, 5));
    EXPECT_EQ(25u, file.GetPosition());
    EXPECT_EQ(char(20), buffer[0]);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsValid());
    EXPECT_EQ(0, file.GetFileLength());
}

TEST_F(FileTest, WriteThenReadBack)
{
    core::string path(PathOf("out.bin").c_str());
    {
        File file;
        ASSERT_TRUE(file.Open(path, kFilePermissionWrite));
        EXPECT_TRUE(file.Write("hello ", 6));
        EXPECT_TRUE(file.Write("world", 5));
        EXPECT_EQ(11u, file.GetPosition());
    }
    File file;
    ASSERT_TRUE(file.Open(path, kFilePermissionRead));
    char buffer[16] = {};
    EXPECT_EQ(11u, file.Read(buffer, sizeof(buffer)));
    EXPECT_STREQ("hello world", buffer);
    // Writing to a file opened for reading fails.
    EXPECT_FALSE(file.Write("x", 1));
}

TEST_F(FileTest, FailedCloseLogsThePath)
{
    std::string path = WriteFile("a.txt", "a");
    File file;
    ASSERT_TRUE(file.Open(core::string(path.c_str()), kFilePermissionRead));
    m_FileSystem.failCloses = true;
    LogCapture log;
    EXPECT_FALSE(file.Close());
    EXPECT_EQ(1u, log.Count("Closing file " + path));
    EXPECT_FALSE(file.IsValid());
    EXPECT_TRUE(file.Close());
}

TEST_F(FileTest, CurrentDirectoryIsTheFileSystemsAndCleanupEmptiesIt)
{
    core::string previous = File::GetCurrentDirectory();
    File::SetCurrentDirectory(core::string(m_Root.c_str()));
    EXPECT_EQ(core::string(m_Root.c_str()), File::GetCurrentDirectory());
    File::CleanupClass();
    EXPECT_TRUE(File::GetCurrentDirectory().empty());
    File::SetCurrentDirectory(previous);
}
