/*
 * Drives the virtual file system through its entries, accessors and mounted handlers, partly on
 * the fixture's folder on disk and partly on in-memory paths. A path is matched to a handler
 * first, and the entry or accessor then forwards its calls to that handler, so the tests check
 * both the lookup and the forwarded result. Handlers made here live on the stack and are mounted
 * by address, which is why each successful mount is paired with an unmount before the test ends.
 * Later tests reach the same file system through the core file functions. The last one runs
 * start-up and clean-up in a child process, because it needs a process where no file system exists
 * yet.
 */
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

#include "Runtime/VirtualFileSystem/HandlerChain.h"
#include "Runtime/VirtualFileSystem/IFile.h"
#include "Runtime/VirtualFileSystem/LocalFileSystem.h"
#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <cstring>
#include <sys/stat.h>

namespace
{
// Claims every path that begins with "test:".
class PrefixHandler : public MemoryFileSystem
{
public:
    PrefixHandler() : MemoryFileSystem("test:/") {}
    // Compares five characters, so the slash in the base class prefix is not needed for a match:
    // "test:x" is claimed too, while "tes" is not because the comparison stops at its terminator.
    bool CanHandle(const char* path) override { return std::strncmp(path, "test:", 5) == 0; }
};
}

using VirtualFileSystemEntryTest = VirtualFileSystemTest;

namespace
{
class CountingCloseHandler : public PrefixHandler
{
public:
    // Counts before forwarding, so a close that the base class fails would be counted as well.
    bool Close(FileEntryData& entry) override
    {
        ++closes;
        return PrefixHandler::Close(entry);
    }
    int closes = 0;
};
}

TEST_F(VirtualFileSystemEntryTest, AccessorClosesItsFileOnceEvenWhenDestroyedAfterClose)
{
    FileSystem& fs = GetFileSystem();
    CountingCloseHandler handler;
    ASSERT_TRUE(fs.MountHandler(&handler));
    {
        // The inner scope makes the accessor's destructor run while the handler is still mounted,
        // so the second count check covers an explicit close followed by destruction.
        FileAccessor file;
        ASSERT_TRUE(file.Open("test:/once.txt", kFilePermissionWrite));
        EXPECT_TRUE(file.Close());
        // A repeated Close reports success without reaching the handler, which the count of 1
        // shows.
        EXPECT_TRUE(file.Close());
        EXPECT_EQ(handler.closes, 1);
    }
    EXPECT_EQ(handler.closes, 1);
    // The file system holds the address of this local handler, so it has to be taken out before
    // the handler goes out of scope.
    fs.UnmountHandler(&handler);
}

TEST_F(VirtualFileSystemEntryTest, PathsOfAnyLengthAreCutTo1039CharactersInEveryEntry)
{
    // The lengths lie just below, at and just above the limit, plus one far beyond it: 1038 and
    // 1039 are kept whole, while 1040, 1041 and 3000 all end up as 1039.
    for (size_t length : {1038u, 1039u, 1040u, 1041u, 3000u})
    {
        // The leading slash counts as one character, hence length - 1 letters after it.
        std::string path = "/" + std::string(length - 1, 'a');
        FileSystemEntry entry(path.c_str());
        size_t expected = std::min<size_t>(length, 1039);
        EXPECT_EQ(std::strlen(entry.Path()), expected) << length;
        EXPECT_EQ(std::string(entry.Path()), path.substr(0, expected));

        // Copy construction, assignment and FileEntryInfo::SetPath each handle the path on their
        // own, so the same limit is checked for all of them.
        FileSystemEntry copy(entry);
        EXPECT_EQ(std::strlen(copy.Path()), expected);
        FileSystemEntry assigned;
        assigned = entry;
        EXPECT_EQ(std::strlen(assigned.Path()), expected);

        FileEntryInfo info;
        info.SetPath(path.c_str());
        EXPECT_EQ(std::strlen(info.path), expected);
    }
}

TEST_F(VirtualFileSystemEntryTest, BackslashesBecomeSlashes)
{
    FileSystemEntry entry("C:\\dir\\sub\\file.txt");
    EXPECT_STREQ(entry.Path(), "C:/dir/sub/file.txt");
}

TEST_F(VirtualFileSystemEntryTest, CopiesNeverCarryAnOpenFile)
{
    WriteText(PathOf("a.txt"), "abc");
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("a.txt").c_str(), kFilePermissionRead));
    // The copy keeps the handler pointer but not m_HandlerData, which stands for the open file. If
    // both entries carried it, closing one would leave the other with a file that is already
    // closed.
    FileEntryData copy(file.Entry());
    EXPECT_EQ(copy.m_HandlerData, nullptr);
    EXPECT_EQ(copy.m_LastError, 0u);
    EXPECT_EQ(copy.m_FileSystemHandler, file.Entry().m_FileSystemHandler);
}

TEST_F(VirtualFileSystemEntryTest, MountingRefusesNullAndDuplicatesAndUnmountingUnknown)
{
    FileSystem& fs = GetFileSystem();
    PrefixHandler handler;
    EXPECT_FALSE(fs.MountHandler(nullptr));
    EXPECT_TRUE(fs.MountHandler(&handler));
    // The same handler cannot be mounted twice, so one unmount is enough to remove it, and the
    // path then falls back to the local handler.
    EXPECT_FALSE(fs.MountHandler(&handler));
    EXPECT_EQ(fs.GetHandlerForPath("test:/x"), &handler);
    EXPECT_TRUE(fs.UnmountHandler(&handler));
    EXPECT_FALSE(fs.UnmountHandler(&handler));
    EXPECT_EQ(fs.GetHandlerForPath("test:/x"), static_cast<FileSystemHandler*>(fs.GetLocalHandler()));
}

TEST_F(VirtualFileSystemEntryTest, LaterMountsAreAskedFirstAndTheMemoryFileSystemClaimsMemPaths)
{
    FileSystem& fs = GetFileSystem();
    EXPECT_EQ(fs.GetHandlerForPath("mem:/x"), static_cast<FileSystemHandler*>(fs.GetMemoryFileSystem()));
    EXPECT_EQ(fs.GetHandlerForPath("/tmp/x"), static_cast<FileSystemHandler*>(fs.GetLocalHandler()));
    // The memory prefix counts at the start of the path and not in the middle, so this one still
    // belongs to the local handler.
    EXPECT_EQ(fs.GetHandlerForPath("/tmp/xmem:/y"), static_cast<FileSystemHandler*>(fs.GetLocalHandler()));
    PrefixHandler first;
    PrefixHandler second;
    fs.MountHandler(&first);
    fs.MountHandler(&second);
    // Both handlers claim the path and the newest mount wins. Removing it uncovers the older one,
    // which stayed mounted all along.
    EXPECT_EQ(fs.GetHandlerForPath("test:/x"), &second);
    fs.UnmountHandler(&second);
    EXPECT_EQ(fs.GetHandlerForPath("test:/x"), &first);
    fs.UnmountHandler(&first);

    // The entry is never given a handler by hand; it is bound to the memory handler through its
    // path.
    FileSystemEntry entry("mem:/x");
    EXPECT_TRUE(entry.CreateAsFile());
    EXPECT_TRUE(entry.Exists());
    EXPECT_STREQ(entry.m_FileSystemHandler->Name(), "Memory");
}

TEST_F(VirtualFileSystemEntryTest, MountingAMissingDataArchiveChangesNothing)
{
    FileSystem& fs = GetFileSystem();
    testing::internal::CaptureStdout();
    // The archive does not exist, so the call has to fail before it prints its loading message,
    // and it must leave neither an archive file system nor a changed lookup for paths in the
    // folder.
    EXPECT_FALSE(fs.MountDataFolderFileSystem(m_Dir.c_str(), PathOf("data.vorla3d").c_str()));
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.find("Loading player data"), std::string::npos);
    EXPECT_EQ(fs.GetDataFolderArchiveFileSystem(), nullptr);
    EXPECT_EQ(fs.GetHandlerForPath(PathOf("x").c_str()), static_cast<FileSystemHandler*>(fs.GetLocalHandler()));
}

TEST_F(VirtualFileSystemEntryTest, AccessorNeverOpenedClosesTrueAndEntriesWithoutHandlerAnswerFalse)
{
    FileAccessor never;
    // With no file there is nothing that could fail to close, so Close counts as a success. The
    // other calls below report false or a size of 0 instead.
    EXPECT_TRUE(never.Close());

    FileAccessor noHandler;
    // A default entry has no handler. Opening it fails, and the accessor must still take Read and
    // Size calls after that failure.
    FileEntryData empty;
    EXPECT_FALSE(noHandler.Open(empty, kFilePermissionRead));
    uint64_t read = 1;
    char c;
    EXPECT_FALSE(noHandler.Read(1, &c, &read));
    EXPECT_EQ(noHandler.Size(), 0u);

    FileSystemEntry none;
    EXPECT_FALSE(none.Exists());
    EXPECT_FALSE(none.IsDir());
    EXPECT_FALSE(none.CreateAsDir());
    EXPECT_EQ(none.Size(), 0u);
}

TEST_F(VirtualFileSystemEntryTest, AnAdapterEntryReadsThroughAnAccessorButHasNoHandler)
{
    char bytes[] = "adapter bytes";
    FileSystemEntry entry;
    // Assigns just the FileEntryData part of the entry. The length is sizeof(bytes) - 1 to leave
    // out the terminator, which gives 13 bytes.
    static_cast<FileEntryData&>(entry) =
        MemoryFile::CreateFileSystemEntry(kMemTempAlloc, kFilePermissionRead, bytes, sizeof(bytes) - 1, false);
    // Exists and IsDir are answered by a handler, so without one they are false, although the same
    // entry can be opened and read.
    EXPECT_EQ(entry.m_FileSystemHandler, nullptr);
    EXPECT_FALSE(entry.Exists());
    EXPECT_FALSE(entry.IsDir());
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFilePermissionRead));
    char out[32] = {};
    uint64_t read = 0;
    // Asks for 100 bytes and gets 13. A short read still returns true, so the count, not the
    // result, tells how much of the buffer is valid.
    EXPECT_TRUE(file.Read(100, out, &read));
    EXPECT_EQ(std::string(out, read), "adapter bytes");
    EXPECT_TRUE(file.Close());
}

TEST_F(VirtualFileSystemEntryTest, ToAbsoluteResolvesHomeAndTheCurrentDirectory)
{
    FileSystem& fs = GetFileSystem();
    EXPECT_EQ(std::string(fs.ToAbsolute("~/x").c_str()), std::string(std::getenv("HOME")) + "/x");
    // Returns the directory that was set before, which is kept so that it can be put back below.
    // That second call in turn returns "/d".
    core::string previous = fs.SetCurrentDirectory("/d");
    EXPECT_EQ(std::string(fs.ToAbsolute("x").c_str()), "/d/x");
    EXPECT_EQ(std::string(fs.ToAbsolute("/abs").c_str()), "/abs");
    // A path with the memory prefix counts as absolute, so the current directory is not put in
    // front of it.
    EXPECT_EQ(std::string(fs.ToAbsolute("mem:/m").c_str()), "mem:/m");
    EXPECT_EQ(std::string(fs.SetCurrentDirectory(previous.c_str()).c_str()), "/d");
    EXPECT_TRUE(fs.IsAbsoluteFilePath("mem:/m"));
    EXPECT_TRUE(fs.IsAbsoluteFilePath("/m"));
    EXPECT_FALSE(fs.IsAbsoluteFilePath("m"));
}

TEST_F(VirtualFileSystemEntryTest, EnumerationFlagsSkipTheKindsAndNamesTheySay)
{
    // The folders come first because "dir/inner" is written into one of them.
    mkdir(PathOf("dir").c_str(), 0755);
    mkdir(PathOf("CVS").c_str(), 0755);
    mkdir(PathOf(".hiddendir").c_str(), 0755);
    for (const char* name : {"file.txt", ".hidden", "backup~", "scratch.TMP", "dir/inner"})
        WriteText(PathOf(name), "x");

    struct Case
    {
        FileEnumerationFlag flags;
        bool recursive;
        std::vector<std::string> expected;
    };
    // Each row sets one flag at most, so its effect shows by comparison with the first row. For
    // example 0x20 drops the dot names, "CVS" and "backup~", and 0x40 drops "scratch.TMP" despite
    // its capitals. 0x08 drops plain files but keeps ".hidden", and 0x10 drops plain folders but
    // keeps ".hiddendir"; 0x02 and 0x04 are the ones that remove those two.
    const Case cases[] = {
        {0, false, {".hidden", ".hiddendir", "CVS", "backup~", "dir", "file.txt", "scratch.TMP"}},
        {0, true, {".hidden", ".hiddendir", "CVS", "backup~", "dir", "dir/inner", "file.txt", "scratch.TMP"}},
        {0x20, false, {"dir", "file.txt", "scratch.TMP"}},
        {0x40, false, {".hidden", ".hiddendir", "CVS", "backup~", "dir", "file.txt"}},
        {0x08, false, {".hidden", ".hiddendir", "CVS", "dir"}},
        {0x10, false, {".hidden", ".hiddendir", "backup~", "file.txt", "scratch.TMP"}},
        {0x02, false, {".hiddendir", "CVS", "backup~", "dir", "file.txt", "scratch.TMP"}},
        {0x04, false, {".hidden", "CVS", "backup~", "dir", "file.txt", "scratch.TMP"}},
    };
    for (const Case& c : cases)
    {
        FileEntryInfoArray results;
        ASSERT_TRUE(GetFileSystem().Enumerate(m_Dir.c_str(), results, c.recursive, c.flags));
        std::vector<std::string> names;
        // Cuts off the folder and the slash after it, so the names match the expected relative
        // ones.
        for (size_t i = 0; i < results.size(); ++i)
            names.push_back(std::string(results[i].path).substr(m_Dir.size() + 1));
        // A directory listing has no fixed order. The expected lists are in byte order: dot,
        // capitals, then small letters.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, c.expected) << "flags " << c.flags;
    }
    FileEntryInfoArray none;
    EXPECT_FALSE(GetFileSystem().Enumerate(PathOf("missing").c_str(), none, false, 0));
}

TEST_F(VirtualFileSystemEntryTest, AChainEntryForADiskOnlyFileAnswersFromTheLocalHandler)
{
    WriteText(PathOf("disk.txt"), "12345");
    mkdir(PathOf("folder").c_str(), 0755);
    HandlerChain chain;
    MemoryFileSystem memory("mem:/");
    chain.PushHandler(GetFileSystem().GetLocalHandler());
    chain.PushHandler(&memory);
    FileEntryData entry;
    entry.SetPath(PathOf("disk.txt").c_str());
    // Done once. The later SetPath calls change the path of this same entry, and the chain answers
    // for the new path without another initialisation.
    chain.InitializeFileEntry(entry);
    EXPECT_TRUE(chain.Exists(entry));
    EXPECT_FALSE(chain.IsDir(entry));
    EXPECT_EQ(chain.Size(entry), 5u);
    EXPECT_NE(chain.LastModified(entry).ticks, 0);
    entry.SetPath(PathOf("folder").c_str());
    EXPECT_TRUE(chain.IsDir(entry));
    entry.SetPath(PathOf("nothing").c_str());
    EXPECT_FALSE(chain.Exists(entry));
    // A missing file gives a time of zero ticks, so zero has to be read as "no time known".
    EXPECT_EQ(chain.LastModified(entry).ticks, 0);
    EXPECT_STREQ(chain.Name(), "Chain");
}

#include "Runtime/File/File.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/SystemInfo.h"

TEST_F(VirtualFileSystemEntryTest, TheCoreFileFunctionsReachEveryHandler)
{
    // The same File class writes to memory here and reads from disk further down; the path alone
    // decides which handler does the work.
    File out;
    ASSERT_TRUE(out.Open(core::string("mem:/core.txt"), kFilePermissionWrite));
    EXPECT_TRUE(out.Write("through core", 12));
    EXPECT_TRUE(out.Close());
    EXPECT_TRUE(IsFileCreated(core::string("mem:/core.txt")));
    EXPECT_EQ(GetFileLength(core::string("mem:/core.txt")), 12);
    EXPECT_EQ(ReadAll("mem:/core.txt"), "through core");
    core::string text;
    EXPECT_TRUE(ReadStringFromFile(&text, core::string("mem:/core.txt")));
    EXPECT_STREQ(text.c_str(), "through core");

    WriteText(PathOf("disk.txt"), "disk");
    File in;
    ASSERT_TRUE(in.Open(core::string(PathOf("disk.txt").c_str()), kFilePermissionRead));
    char buffer[8];
    // The buffer holds 8 bytes but the file has 4, and Read returns the count it really got.
    EXPECT_EQ(in.Read(buffer, 8), 4u);
    EXPECT_TRUE(DeleteFileOrDirectory(core::string(PathOf("disk.txt").c_str())));
    EXPECT_FALSE(IsFileCreated(core::string(PathOf("disk.txt").c_str())));
}

namespace
{
struct RecordingProvider : SystemInfoProvider
{
    // Keeps the arguments of the last call, so a test can see what SetFlags passed on.
    bool SetFileFlags(const char* path, uint32_t mask, uint32_t value) override
    {
        lastPath = path;
        lastMask = mask;
        lastValue = value;
        return true;
    }
    core::string GetLibraryPath() override { return core::string("/lib/from/shell"); }
    std::string lastPath;
    uint32_t lastMask = 0;
    uint32_t lastValue = 0;
};
}

TEST_F(VirtualFileSystemEntryTest, FileFlagsAndFoldersComeFromTheCoreFolderInterface)
{
    RecordingProvider provider;
    // The provider is a local object, so it has to be unset before the test returns. The check
    // after that also shows that the app data folder has a fallback when no provider is set.
    SetSystemInfoProvider(&provider);
    WriteText(PathOf("flagged"), "x");
    FileSystemEntry entry(PathOf("flagged").c_str());
    EXPECT_TRUE(entry.SetFlags(10, 10));
    EXPECT_EQ(provider.lastPath, PathOf("flagged"));
    EXPECT_EQ(provider.lastMask, 10u);
    EXPECT_STREQ(GetFileSystem().GetLocalHandler()->GetUserAppDataFolder().c_str(), "/lib/from/shell");
    SetSystemInfoProvider(nullptr);
    EXPECT_FALSE(GetFileSystem().GetLocalHandler()->GetUserAppDataFolder().empty());
}

#include "Runtime/Core/RuntimeInitialize.h"

namespace
{
// Runs in a child: the runtime's start-up starts the file system and its clean-up stops it.
void RuntimeStartsAndStopsTheFileSystem()
{
    bool ok = GetFileSystemPtr() == nullptr;
    InstallFileSystemRuntimeHooks();
    // RuntimeInitialize stands on the left so that it runs even when the first check failed. The
    // checks after it are skipped once ok is false.
    ok = RuntimeInitialize() && ok;
    ok = ok && GetFileSystemPtr() != nullptr;
    ok = ok && GetFileSystemInterface().IsAbsoluteFilePath("mem:/x");
    RuntimeCleanup();
    // After clean-up the pointer is null, but the interface can still be called and answers false
    // for a path it accepted before.
    ok = ok && GetFileSystemPtr() == nullptr && !GetFileSystemInterface().IsAbsoluteFilePath("mem:/x");
    // The exit code is the way the result gets from the child back to the test.
    std::exit(ok ? 0 : 1);
}
}

TEST(VirtualFileSystemRuntime, StartsWithTheRuntimeAndStopsAfterItsCleanUp)
{
    // The empty pattern matches whatever the child prints, so the exit code alone decides. This is
    // a plain TEST because the child has to begin without a file system.
    EXPECT_EXIT(RuntimeStartsAndStopsTheFileSystem(), testing::ExitedWithCode(0), "");
}
