/*
 * Exercises in-memory files under "mem:/" paths, partly through the general file system, partly
 * through the memory file system itself and partly on the block data classes that hold file
 * content. Two helpers turn writing and enumerating into values that one expectation can compare,
 * and the fixture's ReadAll reads content back through the same accessors. Steps within a test
 * build on each other: later expectations depend on content, open handles and deletions left by
 * earlier lines, so they can't be reordered freely.
 */
#include "Tests/Runtime/VirtualFileSystem/VirtualFileSystemTestSupport.h"

#include "Runtime/VirtualFileSystem/MemoryFile.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <algorithm>
#include <cstring>
#include <vector>

using MemoryFileSystemTest = VirtualFileSystemTest;

namespace
{
// Succeeds only if the whole text was written. The accessor is a local, so the file is released on
// return; the copy test depends on that when it expects the source to be unlocked. The default
// permission replaces old content, while kFilePermissionReadWrite overwrites from the start and
// keeps any longer tail.
bool WriteMem(const char* path, const std::string& text, FilePermission permission = kFilePermissionWrite)
{
    FileAccessor file;
    if (!file.Open(path, permission))
        return false;
    uint64_t written = 0;
    return file.Write(text.size(), text.data(), &written) && written == text.size();
}

// Flattens an enumeration into strings in the order it was returned, so comparisons check order as
// well as content. Folders get a trailing slash, and a failed call adds "<failed>", which keeps
// failure distinct from an empty folder.
std::vector<std::string> List(const char* path, bool recursive, FileEnumerationFlag flags = 0)
{
    FileEntryInfoArray results;
    std::vector<std::string> names;
    if (!GetFileSystem().Enumerate(path, results, recursive, flags))
        names.push_back("<failed>");
    for (size_t i = 0; i < results.size(); ++i)
        names.push_back(std::string(results[i].path) + (results[i].isDirectory ? "/" : ""));
    return names;
}
}

TEST_F(MemoryFileSystemTest, KeysIgnoreCaseAndEnumerationKeepsTheCreatedSpelling)
{
    // The folder node doesn't exist yet: opening a file for writing doesn't require its parent.
    // Creating the folder afterwards is what puts "mem:/Dir/" into the recursive listing below.
    ASSERT_TRUE(WriteMem("mem:/Dir/ReadMe.TXT", "hello"));
    FileSystemEntry folder("mem:/Dir");
    EXPECT_TRUE(folder.CreateAsDir());
    EXPECT_EQ(ReadAll("mem:/dir/readme.txt"), "hello");
    EXPECT_EQ(ReadAll("MEM:/DIR/README.TXT"), "<open failed>"); // the root itself is matched exactly
    EXPECT_EQ(ReadAll("mem:/DIR/README.txt"), "hello");
    EXPECT_EQ(List("mem:/dir", false), std::vector<std::string>{"mem:/Dir/ReadMe.TXT"});
    // The extra parentheses keep the preprocessor from splitting the macro argument at the comma
    // inside the braces.
    EXPECT_EQ(List("mem:/", true), (std::vector<std::string>{"mem:/Dir/", "mem:/Dir/ReadMe.TXT"}));
}

TEST_F(MemoryFileSystemTest, OpeningRulesForMissingAndWriteOpenFiles)
{
    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/none", kFilePermissionRead));
    // A missing file is reported by the return value alone; the entry's error code stays 0.
    EXPECT_EQ(missing.Entry().m_LastError, 0u);

    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/f", kFilePermissionWrite));
    FileSystemEntry entry("mem:/f");
    EXPECT_TRUE(entry.IsLocked());
    FileAccessor second;
    // An open writer shuts out further writers and readers alike. Closing it lifts the lock, and
    // the same reader object whose first open failed can then be opened.
    EXPECT_FALSE(second.Open("mem:/f", kFilePermissionReadWrite));
    FileAccessor reader;
    EXPECT_FALSE(reader.Open("mem:/f", kFilePermissionRead));
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(entry.IsLocked());
    EXPECT_TRUE(reader.Open("mem:/f", kFilePermissionRead));

    FileAccessor folder;
    ASSERT_TRUE(FileSystemEntry("mem:/folder").CreateAsDir());
    EXPECT_FALSE(folder.Open("mem:/folder", kFilePermissionWrite));
    FileAccessor bad;
    EXPECT_FALSE(bad.Open("mem:/f", static_cast<FilePermission>(7)));
}

TEST_F(MemoryFileSystemTest, WritingOneByteAt20000GivesSize20001AndHolesReadAsZeros)
{
    MultiBlocksMemoryFileData data(kMemFile, 8192);
    uint8_t one = 0x5A;
    // With 8192-byte blocks, offset 20000 falls in block 20000 / 8192 = 2, at 20000 - 16384 = 3616
    // within it. Blocks 0 and 1 are never touched, so they stay unallocated, and the size becomes
    // 20000 + 1.
    EXPECT_EQ(data.Write(20000, 1, &one), 1u);
    EXPECT_EQ(data.Size(), 20001u);
    EXPECT_FALSE(data.IsBlockAllocated(0));
    EXPECT_FALSE(data.IsBlockAllocated(1));
    EXPECT_TRUE(data.IsBlockAllocated(2));
    // Filled with 0xFF so that the zeros checked below must have been written by Read for the two
    // holes, not left over from the buffer.
    std::vector<uint8_t> all(20001, 0xFF);
    EXPECT_EQ(data.Read(0, all.size(), all.data()), 20001u);
    EXPECT_TRUE(std::all_of(all.begin(), all.end() - 1, [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(all.back(), 0x5A);
    EXPECT_EQ(data.Read(20001, 10, all.data()), 0u);
    EXPECT_EQ(data.Read(30000, 10, all.data()), 0u);

    // The same through the file system.
    FileAccessor file;
    ASSERT_TRUE(file.Open("mem:/sparse", kFilePermissionReadWrite));
    uint64_t written = 0;
    EXPECT_TRUE(file.Write(20000, 1, &one, &written));
    EXPECT_EQ(file.Size(), 20001u);
    EXPECT_TRUE(file.Seek(0, kFileOriginEnd)); // exactly the size is allowed
    EXPECT_EQ(file.Position(), 20001u);
    EXPECT_FALSE(file.Seek(20002, kFileOriginBegin));
    // Starts at 7 so that the 0 expected below must come from Read. Reading at exactly the end
    // succeeds with no bytes, whereas an explicit offset beyond the size fails; the block data
    // above returns 0 in both cases.
    uint64_t read = 7;
    uint8_t byte;
    EXPECT_TRUE(file.Read(1, &byte, &read));
    EXPECT_EQ(read, 0u);
    EXPECT_FALSE(file.Read(20002, 1, &byte, &read));
}

TEST_F(MemoryFileSystemTest, MultiBlockLockGivesTheWholeContentAndCloneKeepsHoles)
{
    MultiBlocksMemoryFileData data(kMemFile, 8192);
    std::string text(9000, 'q');
    // 9000 bytes fill block 0 and 808 bytes of block 1. Offset 30000 lies in block 3, which starts
    // at 24576, so block 2 remains a hole for the clone to preserve.
    data.Write(0, text.size(), text.data());
    data.Write(30000, 3, "end");
    void* whole = nullptr;
    // The content sits in separate blocks, yet the caller gets one contiguous view in which offset
    // 30000 is plain pointer arithmetic. The same pointer has to be handed back to Unlock.
    data.Lock(&whole);
    EXPECT_EQ(std::memcmp(whole, text.data(), text.size()), 0);
    EXPECT_EQ(std::memcmp(static_cast<char*>(whole) + 30000, "end", 3), 0);
    data.Unlock(whole);

    MemoryFileData* copy = data.Clone();
    EXPECT_EQ(copy->Size(), data.Size());
    // Clone returns the base type; the cast relies on the copy having the same concrete class as
    // its source. The copy is given up through Release, not delete.
    EXPECT_FALSE(static_cast<MultiBlocksMemoryFileData*>(copy)->IsBlockAllocated(2));
    char end[3];
    copy->Read(30000, 3, end);
    EXPECT_EQ(std::string(end, 3), "end");
    copy->Release();

    // Cutting to 5 bytes leaves one block, whose later bytes held 'q' before the cut. Regrowing to
    // 9000 must not bring them back: 5 letters survive and 9000 - 5 = 8995 zeros follow.
    data.SetLength(5);
    EXPECT_EQ(data.Size(), 5u);
    EXPECT_EQ(data.BlockCount(), 1u);
    // Growing again shows zeros where the cut bytes were.
    data.SetLength(9000);
    std::string regrown(9000, '?');
    EXPECT_EQ(data.Read(0, regrown.size(), regrown.data()), 9000u);
    EXPECT_EQ(regrown.substr(0, 5), "qqqqq");
    EXPECT_EQ(regrown.substr(5), std::string(8995, '\0'));
}

TEST_F(MemoryFileSystemTest, SingleBlockDataOverAForeignBufferNeverGrows)
{
    char foreign[10] = {};
    SingleBlockMemoryFileData* view = VORLA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, foreign, sizeof(foreign), false);
    // Only 10 - 8 = 2 of the five bytes fit, and they land directly in the caller's array. A write
    // starting at the end, or one of length zero, stores nothing, and the size stays 10.
    EXPECT_EQ(view->Write(8, 5, "ABCDE"), 2u);
    EXPECT_EQ(foreign[8], 'A');
    EXPECT_EQ(foreign[9], 'B');
    EXPECT_EQ(view->Write(10, 1, "Z"), 0u);
    EXPECT_EQ(view->Write(0, 0, "Z"), 0u);
    EXPECT_EQ(view->Size(), 10u);
    char out[4];
    EXPECT_EQ(view->Read(7, 4, out), 3u);
    view->SetLength(12); // becomes an owned copy
    // Offset 11 lies outside the ten-byte array, so this write can only succeed because SetLength
    // moved the content into memory of its own.
    EXPECT_EQ(view->Write(11, 1, "!"), 1u);
    EXPECT_EQ(view->Size(), 12u);
    view->Release();

    SingleBlockMemoryFileData* owned = VORLA_NEW(SingleBlockMemoryFileData, kMemFile)(kMemFile, nullptr, 4, true);
    // The 4 passed at construction doesn't count as content, so the size starts at 0. The write
    // then ends at 2 + 6 = 8, past that 4, which shows that owned data grows on demand.
    EXPECT_EQ(owned->Size(), 0u);
    EXPECT_EQ(owned->Write(2, 6, "abcdef"), 6u);
    EXPECT_EQ(owned->Size(), 8u);
    // The gap before a write past the end reads as zeros, never as old memory.
    char head[2] = {'?', '?'};
    EXPECT_EQ(owned->Read(0, 2, head), 2u);
    EXPECT_EQ(head[0], 0);
    EXPECT_EQ(head[1], 0);
    owned->Release();
}

TEST_F(MemoryFileSystemTest, CopySharesTheDataUntilTheDestinationIsWriteOpened)
{
    MemoryFileSystem& memory = *GetFileSystem().GetMemoryFileSystem();
    ASSERT_TRUE(WriteMem("mem:/a", "original"));
    FileSystemEntry a("mem:/a");
    FileSystemEntry b("mem:/b");
    ASSERT_TRUE(memory.Copy(a, b));
    EXPECT_EQ(ReadAll("mem:/b"), "original");

    // Writing through the source changes what both see.
    ASSERT_TRUE(WriteMem("mem:/a", "changed", kFilePermissionReadWrite));
    // "changed" covers seven of the eight bytes of "original", and this permission doesn't
    // truncate, so the final 'l' remains. Seeing it through b proves that the copy shares the
    // data.
    EXPECT_EQ(ReadAll("mem:/b"), "changedl");
    // Closing the source frees it even though its data is shared with b.
    EXPECT_FALSE(a.IsLocked());

    // The destination's next write-open clones; the source keeps its content.
    ASSERT_TRUE(WriteMem("mem:/b", "B"));
    EXPECT_EQ(ReadAll("mem:/a"), "changedl");
    EXPECT_EQ(ReadAll("mem:/b"), "B");

    FileSystemEntry folder("mem:/folder");
    folder.CreateAsDir();
    EXPECT_FALSE(memory.Copy(folder, b));
    FileAccessor writing;
    // Append starts at the current end, 8 for "changedl". The accessor has to stay open for the
    // next check: a source that is open for writing can't be copied.
    ASSERT_TRUE(writing.Open("mem:/a", kFilePermissionAppend));
    EXPECT_EQ(writing.Position(), 8u);
    EXPECT_FALSE(memory.Copy(a, b));
}

TEST_F(MemoryFileSystemTest, DeleteSkipsLongerSiblingsAndNeedsRecursionForChildren)
{
    FileSystemEntry("mem:/a").CreateAsDir();
    FileSystemEntry("mem:/ab").CreateAsFile();
    FileSystemEntry folder("mem:/a");
    // "mem:/ab" begins with the text "mem:/a" but isn't below it, so it must neither block this
    // non-recursive delete nor be removed by it.
    EXPECT_TRUE(folder.Delete(false));
    EXPECT_TRUE(FileSystemEntry("mem:/ab").Exists());

    FileSystemEntry("mem:/a").CreateAsDir();
    FileSystemEntry("mem:/a/x").CreateAsFile();
    // No node is made for "mem:/a/y", so the recursive delete has to find this file by its path,
    // not by walking from folder to folder. The refused delete before it must leave the children
    // in place.
    FileSystemEntry("mem:/a/y/z").CreateAsFile();
    EXPECT_FALSE(folder.Delete(false));
    EXPECT_TRUE(FileSystemEntry("mem:/a/x").Exists());
    EXPECT_TRUE(folder.Delete(true));
    EXPECT_FALSE(FileSystemEntry("mem:/a/x").Exists());
    EXPECT_FALSE(FileSystemEntry("mem:/a/y/z").Exists());
    EXPECT_TRUE(FileSystemEntry("mem:/ab").Exists());
    EXPECT_FALSE(FileSystemEntry("mem:/").Delete(true));
    EXPECT_FALSE(FileSystemEntry("mem:/none").Delete(true));

    // An open file keeps its data after its node is deleted.
    ASSERT_TRUE(WriteMem("mem:/open", "still here"));
    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/open", kFilePermissionRead));
    EXPECT_TRUE(FileSystemEntry("mem:/open").Delete(false));
    char text[16];
    uint64_t read = 0;
    // Asks for 16 bytes but the text has 10; the string below is built from the returned count, as
    // the buffer isn't terminated.
    EXPECT_TRUE(reader.Read(16, text, &read));
    EXPECT_EQ(std::string(text, read), "still here");
}

TEST_F(MemoryFileSystemTest, EnumerationListsDirectChildrenOrAllAndHonoursFlags)
{
    FileSystemEntry("mem:/d").CreateAsDir();
    FileSystemEntry("mem:/d/sub").CreateAsDir();
    FileSystemEntry("mem:/d/sub/deep.txt").CreateAsFile();
    FileSystemEntry("mem:/d/file.tmp").CreateAsFile();
    FileSystemEntry("mem:/d/.dot").CreateAsFile();
    // '-' sorts before '/' and '2' after it, so these siblings fall on either side of the children
    // of "mem:/d" in plain character order. Listing the folder must include neither of them, nor
    // stop early at the first.
    FileSystemEntry("mem:/d-sibling").CreateAsFile();
    FileSystemEntry("mem:/d2").CreateAsFile();

    EXPECT_EQ(List("mem:/d", false), (std::vector<std::string>{"mem:/d/.dot", "mem:/d/file.tmp", "mem:/d/sub/"}));
    EXPECT_EQ(List("mem:/d/", true),
              (std::vector<std::string>{"mem:/d/.dot", "mem:/d/file.tmp", "mem:/d/sub/", "mem:/d/sub/deep.txt"}));
    // The two bits together drop ".dot" and "file.tmp". Further down, 0x08 leaves only the folder
    // and 0x10 only the files, and in each case the search still descends into "sub".
    EXPECT_EQ(List("mem:/d", true, 0x20 | 0x40), (std::vector<std::string>{"mem:/d/sub/", "mem:/d/sub/deep.txt"}));
    EXPECT_EQ(List("mem:/d", true, 0x08), (std::vector<std::string>{"mem:/d/sub/"}));
    EXPECT_EQ(List("mem:/d", true, 0x10),
              (std::vector<std::string>{"mem:/d/.dot", "mem:/d/file.tmp", "mem:/d/sub/deep.txt"}));
    EXPECT_EQ(List("mem:/", false), (std::vector<std::string>{"mem:/d/", "mem:/d-sibling", "mem:/d2"}));
    EXPECT_EQ(List("mem:/missing", false), std::vector<std::string>{"<failed>"});

    MemoryFileSystem& memory = *GetFileSystem().GetMemoryFileSystem();
    FileEntryInfoArray relative;
    // Called directly, the memory file system accepts a path without "mem:/" and returns its
    // results without it too.
    EXPECT_TRUE(memory.Enumerate("d/sub", relative, false, nullptr, 0));
    ASSERT_EQ(relative.size(), 1u);
    EXPECT_STREQ(relative[0].path, "d/sub/deep.txt");
}

TEST_F(MemoryFileSystemTest, AtomicMoveMovesAFolderWithEverythingBelowIt)
{
    MemoryFileSystem& memory = *GetFileSystem().GetMemoryFileSystem();
    FileSystemEntry("mem:/src").CreateAsDir();
    ASSERT_TRUE(WriteMem("mem:/src/One.txt", "1"));
    FileSystemEntry("mem:/src/inner").CreateAsDir();
    ASSERT_TRUE(WriteMem("mem:/src/inner/two", "22"));
    FileSystemEntry from("mem:/src");
    FileSystemEntry to("mem:/dst");
    ASSERT_TRUE(memory.AtomicMove(from, to));
    EXPECT_FALSE(FileSystemEntry("mem:/src").Exists());
    // Asked for in lower case on purpose: keys ignore case, so a leftover node for "One.txt" would
    // be found here.
    EXPECT_FALSE(FileSystemEntry("mem:/src/one.txt").Exists());
    EXPECT_TRUE(FileSystemEntry("mem:/dst").IsDir());
    EXPECT_EQ(ReadAll("mem:/dst/One.txt"), "1");
    EXPECT_EQ(ReadAll("mem:/dst/inner/two"), "22");

    FileSystemEntry("mem:/folder").CreateAsDir();
    FileSystemEntry file("mem:/dst/inner/two");
    FileSystemEntry folder("mem:/folder");
    // An existing folder can't be replaced by moving a file onto it.
    EXPECT_FALSE(memory.AtomicMove(file, folder));
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/dst/One.txt", kFilePermissionAppend));
    FileSystemEntry dst("mem:/dst");
    FileSystemEntry elsewhere("mem:/elsewhere");
    // The moved folder itself isn't open; a single file open for writing somewhere below it is
    // enough to refuse the move.
    EXPECT_FALSE(memory.AtomicMove(dst, elsewhere));
}

TEST_F(MemoryFileSystemTest, AtomicMoveMovesEverythingBelowAFolderOrNothing)
{
    MemoryFileSystem& memory = *GetFileSystem().GetMemoryFileSystem();
    // "mem:/s/..." down to a file whose full path is exactly 1039 characters;
    // a sibling "s-b" sorts between "s" and "s/...".
    std::string path = "mem:/s";
    FileSystemEntry(path.c_str()).CreateAsDir();
    // Each step adds a slash and 200 letters: 6, 207, 408, 609, 810, 1011. Another 201 would pass
    // the bound, so the file name takes 1039 - 1011 - 1 = 27 characters. The 2 subtracted in the
    // condition keeps room for a slash and a name.
    while (path.size() + 1 + 200 < 1039 - 2)
    {
        path += "/" + std::string(200, 'D');
        FileSystemEntry(path.c_str()).CreateAsDir();
    }
    std::string deepFile = path + "/" + std::string(1039 - path.size() - 1, 'f');
    ASSERT_EQ(deepFile.size(), 1039u);
    ASSERT_TRUE(WriteMem(deepFile.c_str(), "deep"));
    ASSERT_TRUE(WriteMem("mem:/s-b", "sibling"));

    // One character more would cut the moved file's path: nothing moves.
    FileSystemEntry from("mem:/s");
    FileSystemEntry longer("mem:/ss");
    EXPECT_FALSE(memory.AtomicMove(from, longer));
    EXPECT_EQ(ReadAll(deepFile.c_str()), "deep");
    EXPECT_FALSE(FileSystemEntry("mem:/ss").Exists());

    // "mem:/t" is as long as "mem:/s", so the deepest path stays at 1039 and the move goes
    // through. Cutting 6 characters from the old path removes exactly "mem:/s".
    FileSystemEntry same("mem:/t");
    ASSERT_TRUE(memory.AtomicMove(from, same));
    std::string moved = "mem:/t" + deepFile.substr(6);
    EXPECT_EQ(ReadAll(moved.c_str()), "deep");
    EXPECT_FALSE(FileSystemEntry("mem:/s").Exists());
    EXPECT_FALSE(FileSystemEntry(deepFile.c_str()).Exists());
    EXPECT_EQ(ReadAll("mem:/s-b"), "sibling");
    FileEntryInfoArray left(kMemTempAlloc);
    EXPECT_TRUE(memory.Enumerate("mem:/t", left, true, nullptr, 0));
    // Every nested folder added 201 characters, so (1011 - 6) / 201 = 5 folders, plus the one
    // file.
    EXPECT_EQ(left.size(), (path.size() - 6) / 201 + 1);
}

TEST_F(MemoryFileSystemTest, FlagsHiddenParentAndOtherQueries)
{
    MemoryFileSystem& memory = *GetFileSystem().GetMemoryFileSystem();
    FileSystemEntry("mem:/p").CreateAsDir();
    FileSystemEntry child("mem:/p/c");
    // Flags belong to a node, so setting them fails until the file has been created. With the
    // value 4 set, IsHidden reports true.
    EXPECT_FALSE(child.SetFlags(4, 4));
    child.CreateAsFile();
    EXPECT_TRUE(child.SetFlags(4, 4));
    EXPECT_TRUE(memory.IsHidden(child));
    core::string parent;
    EXPECT_TRUE(memory.Parent(child, parent));
    EXPECT_STREQ(parent.c_str(), "mem:/p");
    EXPECT_STREQ(memory.Filename(child), "c");
    // Explicit locks are refused here, and the modification time reads 0 even for an existing
    // file.
    EXPECT_FALSE(memory.Lock(child, kFileLockExclusive));
    EXPECT_EQ(memory.LastModified(child).ticks, 0);
    EXPECT_STREQ(memory.ToAbsolute("x").c_str(), "mem:/x");
    // Claimed by prefix, as absolute paths are: a disk folder holding "mem:/"
    // further in stays on disk instead of living (and dying) in memory.
    EXPECT_TRUE(memory.CanHandle("mem:/x"));
    EXPECT_FALSE(memory.CanHandle("/some/mem:/x"));
    EXPECT_FALSE(memory.CanHandle("xmem:/"));
    EXPECT_FALSE(memory.IsAbsoluteFilePath("/some/mem:/x"));
}
