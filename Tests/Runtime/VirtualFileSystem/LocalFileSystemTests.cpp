/*
 * Checks the local handler against real files, folders, links and locks in the fixture's folder.
 * Most tests prepare the disk with plain system calls or the fixture's text helpers, act through
 * an entry, an accessor or the handler itself, and then look at the disk again, so a wrong return
 * value and a wrong effect are caught separately. Failures are read back as file system error
 * codes from the entry that was used. Much of the care goes into paths near the 1039-character
 * limit of an entry, where a cut path could name a different file or the folder itself.
 */
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

#include "Runtime/VirtualFileSystem/LocalFileSystem.h"
#include "Runtime/VirtualFileSystem/ShellFolders.h"

#include <cerrno>
#include <cstring>
#include <sys/file.h>
#include <sys/stat.h>
#include <fcntl.h>

using LocalFileSystemTest = VirtualFileSystemTest;

namespace
{
// Uses lstat, so a symlink is reported for itself and not for its target. The delete tests need
// this to tell a removed link from a removed target.
bool PathExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}
}

TEST_F(LocalFileSystemTest, OpeningAMissingFileReadWriteCreatesItAndForReadingFailsWithNotFound)
{
    FileAccessor reader;
    EXPECT_FALSE(reader.Open(PathOf("missing").c_str(), kFilePermissionRead));
    // The error stays readable on the accessor's entry although the open failed, and the position
    // reads as 0.
    EXPECT_EQ(reader.Entry().m_LastError, static_cast<uint32_t>(kFileSystemErrorNotFound));
    EXPECT_EQ(reader.Position(), 0u);

    FileAccessor both;
    // Read-write access creates a missing file, unlike read access above, and the new file starts
    // out empty.
    ASSERT_TRUE(both.Open(PathOf("created").c_str(), kFilePermissionReadWrite));
    EXPECT_TRUE(PathExists(PathOf("created")));
    EXPECT_EQ(both.Size(), 0u);
    uint64_t written = 0;
    EXPECT_TRUE(both.Write(3, "abc", &written));
    EXPECT_EQ(written, 3u);
    EXPECT_TRUE(both.Close());
    EXPECT_EQ(ReadText(PathOf("created")), "abc");
}

TEST_F(LocalFileSystemTest, ErrorNumbersMapToTheFileSystemCodes)
{
    // Read-only folder: EACCES (root bypasses permission bits, so only check when it applies).
    mkdir(PathOf("locked").c_str(), 0555);
    FileAccessor denied;
    if (geteuid() != 0)
    {
        EXPECT_FALSE(denied.Open(PathOf("locked/new").c_str(), kFilePermissionWrite));
        EXPECT_EQ(denied.Entry().m_LastError, static_cast<uint32_t>(kFileSystemErrorAccessDenied));
    }
    // A path through a file: ENOTDIR, an "other" error.
    WriteText(PathOf("plain"), "x");
    FileAccessor other;
    EXPECT_FALSE(other.Open(PathOf("plain/child").c_str(), kFilePermissionRead));
    EXPECT_EQ(other.Entry().m_LastError, static_cast<uint32_t>(kFileSystemErrorOther));
    // Here the parent folder is missing, not just the file, and the code is the same NotFound. A
    // caller cannot tell the two apart by the error.
    FileAccessor missing;
    EXPECT_FALSE(missing.Open(PathOf("nope/child").c_str(), kFilePermissionRead));
    EXPECT_EQ(missing.Entry().m_LastError, static_cast<uint32_t>(kFileSystemErrorNotFound));
}

TEST_F(LocalFileSystemTest, ReadingAtTheEndFailsWithZeroAndAppendStartsAtTheEnd)
{
    WriteText(PathOf("f"), "hello");
    {
        // The scope ends without a Close, so the destructor has to close the file before its text
        // is read back.
        FileAccessor file;
        ASSERT_TRUE(file.Open(PathOf("f").c_str(), kFilePermissionAppend));
        // Append starts behind the 5 bytes of "hello", so the 6 bytes written next give 11 in all.
        EXPECT_EQ(file.Position(), 5u);
        uint64_t written = 0;
        EXPECT_TRUE(file.Write(6, " world", &written));
    }
    EXPECT_EQ(ReadText(PathOf("f")), "hello world");
    FileAccessor file;
    ASSERT_TRUE(file.Open(PathOf("f").c_str(), kFilePermissionRead));
    char buffer[32];
    uint64_t read = 99;
    // This overload takes the offset first: 5 bytes from offset 6 are "world". It leaves the
    // position at 11, the end of the file, which the next read depends on.
    EXPECT_TRUE(file.Read(6, 5, buffer, &read));
    EXPECT_EQ(std::string(buffer, read), "world");
    // Nothing is left, so the read returns false and sets the count to 0. A read that gets at
    // least some bytes returns true even when it is short.
    EXPECT_FALSE(file.Read(10, buffer, &read));
    EXPECT_EQ(read, 0u);
}

TEST_F(LocalFileSystemTest, ParentAndFilenameFollowTheirSeparatorRules)
{
    LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
    struct Case
    {
        const char* path;
        bool hasParent;
        const char* parent;
        const char* filename;
    };
    // The file name is what follows the last separator, so "/a/b/" has an empty one, while its
    // parent still skips the trailing slash and is "/a". A bare name has no parent. The backslash
    // row works because SetPath turns it into a slash.
    const Case cases[] = {
        {"/a/b/", true, "/a", ""},
        {"/a/b", true, "/a", "b"},
        {"name", false, "", "name"},
        {"dir\\file", true, "dir", "file"},
    };
    for (const Case& c : cases)
    {
        FileEntryData entry;
        entry.SetPath(c.path);
        core::string parent;
        EXPECT_EQ(local.Parent(entry, parent), c.hasParent) << c.path;
        // The parent string is compared only when the call says there is one.
        if (c.hasParent)
        {
            EXPECT_STREQ(parent.c_str(), c.parent) << c.path;
        }
        EXPECT_STREQ(local.Filename(entry), c.filename) << c.path;
    }
}

TEST_F(LocalFileSystemTest, RecursiveDeleteNeverFollowsASymlinkedDirectory)
{
    mkdir(PathOf("outside").c_str(), 0755);
    WriteText(PathOf("outside/keep.txt"), "keep");
    mkdir(PathOf("tree").c_str(), 0755);
    mkdir(PathOf("tree/sub").c_str(), 0755);
    WriteText(PathOf("tree/sub/f"), "x");
    ASSERT_EQ(symlink(PathOf("outside").c_str(), PathOf("tree/link").c_str()), 0);

    FileSystemEntry tree(PathOf("tree").c_str());
    // The tree holds a link to a folder outside it. Delete has to remove the link itself; stepping
    // through it would empty the outside folder.
    EXPECT_TRUE(tree.Delete(true));
    EXPECT_FALSE(PathExists(PathOf("tree")));
    EXPECT_EQ(ReadText(PathOf("outside/keep.txt")), "keep");

    // A symlink to a directory given directly is unlinked, not emptied.
    ASSERT_EQ(symlink(PathOf("outside").c_str(), PathOf("link2").c_str()), 0);
    FileSystemEntry link(PathOf("link2").c_str());
    EXPECT_TRUE(link.Delete(true));
    EXPECT_FALSE(PathExists(PathOf("link2")));
    EXPECT_TRUE(PathExists(PathOf("outside/keep.txt")));

    mkdir(PathOf("full").c_str(), 0755);
    WriteText(PathOf("full/f"), "x");
    FileSystemEntry full(PathOf("full").c_str());
    // Without the recursive argument a folder that is not empty is refused, and its contents stay.
    EXPECT_FALSE(full.Delete(false));
    EXPECT_TRUE(PathExists(PathOf("full/f")));
}

TEST_F(LocalFileSystemTest, RecursiveDeleteRefusesAChildWhosePathDoesNotFitInAnEntry)
{
    // Build nested folders past the entry limit (one name at most 255 on Linux).
    std::string base = PathOf("deep");
    mkdir(base.c_str(), 0755);
    std::string component(200, 'd');
    std::string path = base;
    // Each round adds 201 characters and the path stays at 1000 or less. With a base of 100
    // characters it stops at 904, since a fifth folder would make 1105.
    while (path.size() + 1 + component.size() <= 1000)
    {
        path += "/" + component;
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
    }
    // path fits; a child named so that prefix + name exceeds 1039 characters...
    std::string longName(1039 - path.size() + 5, 'x');
    // With a path of 904 the long name has 140 characters and the full path 1045. The cut to 1039
    // drops the last 6, leaving a sibling name of 134.
    std::string cutSibling = (path + "/" + longName).substr(0, 1039);
    ASSERT_LE(cutSibling.size() - path.size() - 1, 255u);
    ASSERT_LE(longName.size(), 255u);
    WriteText(path + "/" + longName, "long");
    // ...and a sibling named exactly like its cut form, which must survive.
    WriteText(cutSibling, "sibling");

    FileSystemEntry deep(base.c_str());
    // Had the long child been stored in an entry, its cut path would name the sibling and the
    // wrong file would be deleted. The sibling's own path fits, yet it must survive as well, so
    // the refusal has to come before anything in that folder is removed.
    EXPECT_FALSE(deep.Delete(true));
    EXPECT_EQ(deep.LastError(), static_cast<uint32_t>(kFileSystemErrorOther));
    EXPECT_EQ(ReadText(cutSibling), "sibling");
    EXPECT_EQ(ReadText(path + "/" + longName), "long");
}

TEST_F(LocalFileSystemTest, FoldersAtTheEntryLimitAreCheckedAndListedWithoutWalkingThemselvesAgain)
{
    // At 1038 a slash still fits but no name after it, and at 1039 not even the slash. Cut to the
    // limit, the path of "sub" is therefore the folder itself, and a walk that followed it would
    // never end.
    for (size_t length : {1038u, 1039u})
    {
        SCOPED_TRACE(length);
        std::string base = PathOf("at" + std::to_string(length));
        ASSERT_EQ(mkdir(base.c_str(), 0755), 0);
        std::string folder = MakeNestedFolder(base, length);
        ASSERT_EQ(folder.size(), length);
        ASSERT_EQ(mkdir((folder + "/sub").c_str(), 0755), 0);

        // The subfolder cannot be named by an entry, so nothing proves it free.
        FileSystemEntry top(base.c_str());
        // The question is asked at the top, so the answer has to travel up through all the nested
        // folders. True here means "not proven free", not that a lock was seen.
        EXPECT_TRUE(top.IsLocked());
        FileSystemEntry atLimit(folder.c_str());
        EXPECT_TRUE(atLimit.IsLocked());
        EXPECT_EQ(atLimit.LastError(), static_cast<uint32_t>(kFileSystemErrorOther));

        // Listing reports the failure and never hands out the cut path (the folder itself).
        FileEntryInfoArray listed(kMemTempAlloc);
        EXPECT_FALSE(GetFileSystem().Enumerate(folder.c_str(), listed, false, 0));
        EXPECT_EQ(listed.size(), 0u);
        FileEntryInfoArray all(kMemTempAlloc);
        // The recursive listing fails as a whole but may already hold the folders above the limit,
        // so just the length of the listed paths is checked.
        EXPECT_FALSE(GetFileSystem().Enumerate(base.c_str(), all, true, 0));
        for (size_t i = 0; i < all.size(); ++i)
            EXPECT_LE(std::string(all[i].path).size(), length);
    }
    // A folder whose children fit is still checked in full.
    ASSERT_EQ(mkdir(PathOf("fits").c_str(), 0755), 0);
    // A folder of 1035 characters plus "/f" gives 1037, which fits in an entry, so both the lock
    // check and the listing succeed.
    std::string fits = MakeNestedFolder(PathOf("fits"), 1037 - 2);
    ASSERT_FALSE(fits.empty());
    WriteText(fits + "/f", "x");
    FileSystemEntry fitsEntry(fits.c_str());
    EXPECT_FALSE(fitsEntry.IsLocked());
    FileEntryInfoArray listed(kMemTempAlloc);
    EXPECT_TRUE(GetFileSystem().Enumerate(fits.c_str(), listed, false, 0));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(std::string(listed[0].path), fits + "/f");
}

TEST_F(LocalFileSystemTest, LockIsExclusiveAcrossDescriptorsAndIsLockedSeesIt)
{
    std::string path = PathOf("lockfile");
    FileSystemEntry never(path.c_str());
    // Unlocking an entry that holds no lock is reported as a failure.
    EXPECT_FALSE(never.Lock(kFileLockUnlock));

    FileSystemEntry holder(path.c_str());
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_TRUE(PathExists(path)); // a missing file is created

    // The lock belongs to the holder's open descriptor and not to the process, so a second entry
    // for the same path is refused even though both live in this test.
    FileSystemEntry other(path.c_str());
    EXPECT_FALSE(other.Lock(kFileLockExclusive));
    EXPECT_TRUE(other.IsLocked());
    mkdir(PathOf("folder").c_str(), 0755);
    // A folder counts as locked as soon as a file inside it is, and it is free again once the
    // holder lets go.
    FileSystemEntry folderWithLock(m_Dir.c_str());
    EXPECT_TRUE(folderWithLock.IsLocked());

    EXPECT_TRUE(holder.Lock(kFileLockUnlock));
    EXPECT_FALSE(other.IsLocked());
    EXPECT_FALSE(folderWithLock.IsLocked());
    // Shared locks can be held by several entries at once. Each holder has to release its own.
    EXPECT_TRUE(other.Lock(kFileLockShared));
    FileSystemEntry third(path.c_str());
    EXPECT_TRUE(third.Lock(kFileLockShared));
    EXPECT_TRUE(third.Lock(kFileLockUnlock));
    EXPECT_TRUE(other.Lock(kFileLockUnlock));
}

TEST_F(LocalFileSystemTest, ALockedEntryLendsItsDescriptorToAnAccessor)
{
    std::string path = PathOf("lent");
    FileSystemEntry entry(path.c_str());
    FileAccessor accessor;
    // The accessor gets the descriptor that holds the lock, so the holder can write without
    // opening the file a second time.
    ASSERT_TRUE(entry.Lock(kFileLockExclusive, &accessor));
    uint64_t written = 0;
    EXPECT_TRUE(accessor.Write(4, "data", &written));
    EXPECT_EQ(written, 4u);
    // The data is on disk after the unlock, without a Close on the accessor.
    EXPECT_TRUE(entry.Lock(kFileLockUnlock));
    EXPECT_EQ(ReadText(path), "data");
}

TEST_F(LocalFileSystemTest, CopyCopiesContentsLargerThanTheBufferAndEmptyFiles)
{
    std::string big(200000, 0);
    // The product alone repeats every 256 bytes, so the shifted part adds 1 every 512 bytes. Byte
    // 0 is 0 and byte 512 is 1 (3584 + 1, modulo 256), which makes blocks that were swapped or
    // copied twice show up.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i * 7 + (i >> 9));
    WriteText(PathOf("big"), big);
    WriteText(PathOf("empty"), "");
    WriteText(PathOf("dest"), "old content that must go");
    LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();

    FileSystemEntry from(PathOf("big").c_str());
    FileSystemEntry to(PathOf("dest").c_str());
    // The destination already has content, and the copy has to replace it, not add to it.
    EXPECT_TRUE(local.Copy(from, to));
    EXPECT_EQ(ReadText(PathOf("dest")), big);

    // An empty source has no data to write, but the destination must still be created. The
    // existence check proves that, apart from the empty text.
    FileSystemEntry emptySource(PathOf("empty").c_str());
    FileSystemEntry emptyDest(PathOf("empty-copy").c_str());
    EXPECT_TRUE(local.Copy(emptySource, emptyDest));
    EXPECT_TRUE(PathExists(PathOf("empty-copy")));
    EXPECT_EQ(ReadText(PathOf("empty-copy")), "");

    FileSystemEntry missing(PathOf("missing").c_str());
    EXPECT_FALSE(local.Copy(missing, emptyDest));
}

TEST_F(LocalFileSystemTest, AtomicMoveRenamesAndReportsErrorsOnTheSource)
{
    WriteText(PathOf("a"), "A");
    LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
    FileSystemEntry from(PathOf("a").c_str());
    FileSystemEntry to(PathOf("b").c_str());
    EXPECT_TRUE(local.AtomicMove(from, to));
    EXPECT_EQ(ReadText(PathOf("b")), "A");
    // The first move took the source away, so the same call now fails with NotFound, and the code
    // is put on the source entry, not on the destination.
    EXPECT_FALSE(local.AtomicMove(from, to));
    EXPECT_EQ(from.LastError(), static_cast<uint32_t>(kFileSystemErrorNotFound));

    // Across devices (when shared memory is another file system): rename fails with EXDEV.
    struct stat here, shm;
    // Runs only when /dev/shm exists and is on another device than the test folder; otherwise this
    // part is skipped without failing.
    if (stat(m_Dir.c_str(), &here) == 0 && stat("/dev/shm", &shm) == 0 && here.st_dev != shm.st_dev)
    {
        FileSystemEntry moving(PathOf("b").c_str());
        // The process id keeps test runs at the same time from sharing a name.
        std::string elsewhere = "/dev/shm/vorla-move-" + std::to_string(getpid());
        FileSystemEntry across(elsewhere.c_str());
        EXPECT_FALSE(local.AtomicMove(moving, across));
        EXPECT_EQ(moving.LastError(), static_cast<uint32_t>(kFileSystemErrorCrossDevice));
        // The move does not fall back to copying, so a failed one leaves nothing at the
        // destination.
        EXPECT_FALSE(PathExists(elsewhere));
    }
}

TEST_F(LocalFileSystemTest, EntryQueriesAndChanges)
{
    std::string path = PathOf("q");
    FileSystemEntry entry(path.c_str());
    EXPECT_FALSE(entry.Exists());
    EXPECT_TRUE(entry.CreateAsFile());
    // Creating a file that already exists fails, so a true result means this call made it.
    // CreateAsDir follows the same rule below.
    EXPECT_FALSE(entry.CreateAsFile());
    EXPECT_TRUE(entry.Exists());
    EXPECT_FALSE(entry.IsDir());
    LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
    EXPECT_TRUE(local.SetReadOnly(entry, true));
    EXPECT_TRUE(local.IsReadOnly(entry));
    // Write access has to come back before SetLength, which changes the file.
    EXPECT_TRUE(local.SetReadOnly(entry, false));
    EXPECT_FALSE(local.IsReadOnly(entry));
    EXPECT_TRUE(local.Touch(entry));
    EXPECT_NE(local.LastModified(entry).ticks, 0);
    // The file was empty, so setting the length makes it grow to 10 bytes.
    EXPECT_TRUE(local.SetLength(entry, 10));
    EXPECT_EQ(entry.Size(), 10u);
    FileSystemEntry target;
    // A plain file is no link, yet Target still succeeds and gives an entry that exists.
    EXPECT_TRUE(local.Target(entry, target));
    EXPECT_TRUE(target.Exists());
    EXPECT_TRUE(entry.SetFlags(10, 10));
    // The second argument alone changes the answer: true is refused and false accepted for the
    // same file.
    EXPECT_FALSE(local.MakeLocal(entry, true));
    EXPECT_TRUE(local.MakeLocal(entry, false));

    FileSystemEntry folder(PathOf("folder").c_str());
    EXPECT_TRUE(folder.CreateAsDir());
    EXPECT_TRUE(folder.FolderExists());
    EXPECT_FALSE(folder.CreateAsDir());
}

TEST_F(LocalFileSystemTest, FolderQueriesComeFromTheShellAndTheConfigFolderIsMadeUnderHome)
{
    LocalFileSystemiPhone& local = *GetFileSystem().GetLocalHandler();
    EXPECT_FALSE(local.GetUserAppDataFolder().empty());
    EXPECT_FALSE(local.GetApplicationPath().empty());
    EXPECT_EQ(local.GetApplicationFolder(), local.GetApplicationPath());
    // The contents and managed paths are built by adding fixed parts to the application path, so
    // they follow it when it changes, as the next check shows.
    EXPECT_EQ(std::string(local.GetApplicationContentsPath().c_str()), std::string(local.GetApplicationPath().c_str()) + "/Data");
    EXPECT_EQ(std::string(local.GetApplicationManagedPath().c_str()),
              std::string(local.GetApplicationPath().c_str()) + "/Data/Managed");

    SetShellApplicationDir("/bundle/app");
    EXPECT_STREQ(local.GetApplicationContentsPath().c_str(), "/bundle/app/Data");
    // The folder set above would otherwise stay in force for later calls, so it is taken back and
    // the path must no longer be the one given.
    SetShellApplicationDir("");
    EXPECT_STRNE(local.GetApplicationPath().c_str(), "/bundle/app");

    // The output is captured because the message is part of the check. It is expected when the
    // folder is made, so this needs a HOME in which the config folder does not exist yet.
    testing::internal::CaptureStdout();
    core::string config = local.GetUserConfigFolder();
    std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::string(config.c_str()), std::string(std::getenv("HOME")) + "/.config/vorla3d");
    EXPECT_TRUE(PathExists(config.c_str()));
    EXPECT_NE(printed.find("Creating user config folder: "), std::string::npos);

    uint64_t bytes = 0;
    EXPECT_TRUE(GetFileSystem().GetAvailableDiskSpace(m_Dir.c_str(), bytes));
    EXPECT_GT(bytes, 0u);
    testing::internal::CaptureStdout();
    // The parent folder is missing, so statvfs fails with errno 2, which is ENOENT. The call
    // returns false and also prints the number and the path.
    EXPECT_FALSE(GetFileSystem().GetAvailableDiskSpace(PathOf("missing/x").c_str(), bytes));
    printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(printed.find("statvfs failed with errno=2; path was "), std::string::npos);
}
