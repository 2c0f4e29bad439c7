#include "Tests/Runtime/File/FileTestSupport.h"

#include "Runtime/File/File.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/SystemInfo.h"
#include "Tests/Support/LogCapture.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
    core::string S(const std::string& text)
    {
        return core::string(text.c_str());
    }
}

TEST_F(FileTest, PathQueries)
{
    WriteFile("file.txt", "x");
    EXPECT_FALSE(IsPathCreated(core::string()));
    EXPECT_EQ(0, m_FileSystem.exists.load()); // an empty path never reaches the file system
    EXPECT_TRUE(IsPathCreated(S(PathOf("file.txt"))));
    EXPECT_TRUE(IsFileCreated(S(PathOf("file.txt"))));
    EXPECT_FALSE(IsDirectoryCreated(S(PathOf("file.txt"))));
    EXPECT_TRUE(IsDirectoryCreated(S(m_Root)));
    EXPECT_FALSE(IsFileCreated(S(m_Root)));
    EXPECT_FALSE(IsPathCreated(S(PathOf("nothing"))));
    EXPECT_EQ(1, GetFileLength(S(PathOf("file.txt"))));
    EXPECT_EQ(-1, GetFileLength(S(PathOf("nothing"))));
    EXPECT_TRUE(IsAbsoluteFilePath(S(m_Root)));
    EXPECT_FALSE(IsAbsoluteFilePath(core::string("relative/path")));

    core::string previous = File::GetCurrentDirectory();
    File::SetCurrentDirectory(S(m_Root));
    EXPECT_EQ(S(PathOf("file.txt")), PathToAbsolutePath(core::string("file.txt")));
    EXPECT_TRUE(IsFileCreated(core::string("file.txt")));
    File::SetCurrentDirectory(previous);
}

TEST_F(FileTest, CreateDirectoryReportsFailureOnTheConsole)
{
    EXPECT_TRUE(CreateDirectory(S(PathOf("dir"))));
    EXPECT_TRUE(CreateDirectory(S(PathOf("dir")))); // already there
    WriteFile("file", "x");
    EXPECT_FALSE(CreateDirectory(S(PathOf("file")))); // a file is in the way, silently

    core::string current = File::GetCurrentDirectory();
    LogCapture log;
    EXPECT_FALSE(CreateDirectory(S(PathOf("no/such/parent"))));
    std::string expected = "CreateDirectory '" + PathOf("no/such/parent") + "' failed: No such file or directory (current dir: " +
                           current.c_str() + ")\n";
    EXPECT_EQ(expected, log.Text());
}

TEST_F(FileTest, CreateDirectoryRecursive)
{
    EXPECT_TRUE(CreateDirectoryRecursive(S(PathOf("a/b/c"))));
    EXPECT_TRUE(IsDirectoryCreated(S(PathOf("a/b/c"))));
    EXPECT_TRUE(CreateDirectoryRecursive(S(PathOf("a/b/c"))));

    // Only the first level exists: the rest is made level by level.
    EXPECT_TRUE(CreateDirectory(S(PathOf("p"))));
    EXPECT_TRUE(CreateDirectoryRecursive(S(PathOf("p/q/r"))));
    EXPECT_TRUE(IsDirectoryCreated(S(PathOf("p/q"))));
    EXPECT_TRUE(IsDirectoryCreated(S(PathOf("p/q/r"))));

    // A file where a parent should be.
    EXPECT_TRUE(CreateDirectory(S(PathOf("x"))));
    WriteFile("x/y", "file");
    LogCapture log;
    EXPECT_FALSE(CreateDirectoryRecursive(S(PathOf("x/y/z"))));
    EXPECT_FALSE(CreateDirectoryRecursive(S(PathOf("x/y"))));
    EXPECT_TRUE(log.Text().empty());
}

TEST_F(FileTest, CreateAndDeleteIfExists)
{
    std::string file = PathOf("f.txt");
    EXPECT_TRUE(CreateAsFileIfNotExists(file.c_str()));
    EXPECT_TRUE(IsFileCreated(S(file)));
    EXPECT_EQ(0, GetFileLength(S(file)));
    EXPECT_TRUE(CreateAsFileIfNotExists(file.c_str()));
    EXPECT_FALSE(CreateAsDirectoryIfNotExists(file.c_str(), false));

    std::string dir = PathOf("d");
    EXPECT_TRUE(CreateAsDirectoryIfNotExists(dir.c_str(), false));
    EXPECT_FALSE(CreateAsFileIfNotExists(dir.c_str()));
    EXPECT_TRUE(CreateAsDirectoryIfNotExists(PathOf("d/e/f").c_str(), true));
    WriteFile("d/e/f/g.txt", "g");

    EXPECT_FALSE(DeleteFileOrDirectoryIfExists(PathOf("none").c_str(), true));
    EXPECT_FALSE(DeleteFileOrDirectoryIfExists(dir.c_str(), false)); // not empty
    EXPECT_TRUE(DeleteFileOrDirectoryIfExists(dir.c_str(), true));
    EXPECT_FALSE(IsPathCreated(S(dir)));
    EXPECT_TRUE(DeleteFileOrDirectory(S(file)));
    EXPECT_FALSE(IsPathCreated(S(file)));
}

TEST_F(FileTest, SetFileFlagsAnswersTrueByDefault)
{
    std::string path = WriteFile("flags.txt", "x");
    EXPECT_TRUE(SetFileFlags(S(path), 1, 1));
}

TEST_F(FileTest, FileHeldUnderAnExclusiveLockIsInUse)
{
    std::string path = WriteFile("locked.txt", "x");
    EXPECT_FALSE(IsFileOrDirectoryInUse(S(path)));
    int fd = open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(0, flock(fd, LOCK_EX));
    EXPECT_TRUE(IsFileOrDirectoryInUse(S(path)));
    close(fd);
    EXPECT_FALSE(IsFileOrDirectoryInUse(S(path)));
}

TEST_F(FileTest, ReadFromFileAndReadStringFromFile)
{
    std::string path = WriteFile("text.txt", "0123456789");
    char buffer[4] = {};
    EXPECT_TRUE(ReadFromFile(S(path), buffer, 3, 4));
    EXPECT_EQ(0, std::memcmp(buffer, "3456", 4));
    EXPECT_FALSE(ReadFromFile(S(PathOf("none")), buffer, 0, 4));

    core::string text("unchanged");
    EXPECT_TRUE(ReadStringFromFile(&text, S(path)));
    EXPECT_EQ(core::string("0123456789"), text);

    core::string kept("kept");
    EXPECT_FALSE(ReadStringFromFile(&kept, S(PathOf("none"))));
    EXPECT_EQ(core::string("kept"), kept);

    std::string empty = WriteFile("empty.txt", "");
    core::string emptied("something");
    EXPECT_TRUE(ReadStringFromFile(&emptied, S(empty)));
    EXPECT_TRUE(emptied.empty());
}

TEST_F(FileTest, FolderContentsInTheThreePathModes)
{
    ASSERT_TRUE(CreateDirectory(S(PathOf("data"))));
    WriteFile("data/x", "1");
    WriteFile("data/y", "2");
    ASSERT_TRUE(CreateDirectory(S(PathOf("data/sub"))));
    WriteFile("data/sub/deep", "3");

    core::string previous = File::GetCurrentDirectory();
    File::SetCurrentDirectory(S(PathOf("data")));
    FolderContentsSet relative;
    EXPECT_TRUE(GetFolderContentsAtPath(S(PathOf("data")), relative, kFolderContentsRelativeToCurrentDirectory));
    File::SetCurrentDirectory(previous);
    EXPECT_EQ((FolderContentsSet{core::string("sub"), core::string("x"), core::string("y")}), relative);

    FolderContentsSet based;
    GetFolderContentsAtPath(S(PathOf("data")), 0, based, kFolderContentsRelativeToBase, S(m_Root));
    EXPECT_EQ((FolderContentsSet{core::string("data/sub"), core::string("data/x"), core::string("data/y")}), based);

    FolderContentsSet absolute;
    GetFolderContentsAtPath(S(PathOf("data")), absolute, kFolderContentsAbsolute);
    EXPECT_EQ((FolderContentsSet{S(PathOf("data/sub")), S(PathOf("data/x")), S(PathOf("data/y"))}), absolute);

    FolderContentsSet missing;
    EXPECT_TRUE(GetFolderContentsAtPath(S(PathOf("none")), missing));
    EXPECT_TRUE(missing.empty());
}

namespace
{
    class FolderProvider : public SystemInfoProvider
    {
    public:
        core::string persistent;
        core::string caches;
        core::string GetPersistentDataPath() override { return persistent; }
        core::string GetTemporaryCachePath() override { return caches; }
    };
}

TEST_F(FileTest, ApplicationFoldersAreCreatedWhenMissing)
{
    FolderProvider provider;
    provider.persistent = S(PathOf("Documents"));
    provider.caches = S(PathOf("Library/Caches"));
    SetSystemInfoProvider(&provider);
    EXPECT_EQ(provider.persistent, GetPersistentDataPathApplicationSpecific());
    EXPECT_EQ(provider.caches, GetTemporaryCachePathApplicationSpecific());
    EXPECT_TRUE(IsDirectoryCreated(provider.persistent));
    EXPECT_TRUE(IsDirectoryCreated(provider.caches));
    EXPECT_EQ(provider.caches, GetTemporaryCachePathApplicationSpecific());

    provider.persistent = core::string();
    EXPECT_TRUE(GetPersistentDataPathApplicationSpecific().empty());
    WriteFile("blocked", "x");
    provider.caches = S(PathOf("blocked/Caches"));
    EXPECT_TRUE(GetTemporaryCachePathApplicationSpecific().empty());
    SetSystemInfoProvider(nullptr);
    EXPECT_EQ(core::string("Shared"), GetDefaultApplicationIdentifierForCache());
}
