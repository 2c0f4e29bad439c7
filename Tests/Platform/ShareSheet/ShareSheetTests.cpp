/*
 * Builds share requests from real files in test folders and checks both the returned status and
 * what ends up on disk. A request is created, given files and perhaps a text, shared any number of
 * times and released; after that its handle is refused. Each successful share makes a new numbered
 * folder under Outbox, so the second test depends on the order of its shares.
 */
#include "Platform/ShareSheet/ShareSheet.h"

#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using namespace sharesheet;

// Opened as binary so that no byte is translated. A file that cannot be opened reads as an empty
// string.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// True for folders as well as files, which the Outbox check needs.
bool Exists(const std::string& path)
{
    return access(path.c_str(), F_OK) == 0;
}

TEST(ShareSheet, OnlyExistingFilesAreAdded)
{
    const std::string folder = MakeTestFolder("share-add");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // it is added.
    std::ofstream(folder + "/r.txt") << "r";
    mkdir((folder + "/dir").c_str(), 0755);
    const RequestHandle request = CreateRequest();
    struct Case
    {
        std::string path;
        AddResult result;
    };
    // The last path has a zero byte after "/r.txt", 6 + 1 + 1 = 8 characters. A C call would stop
    // at the zero and find the existing file, so the whole string has to be judged.
    const Case cases[] = {
        {folder + "/r.txt", AddResult::kAdded},
        {folder + "/missing.txt", AddResult::kNoSuchFile},
        {folder + "/dir", AddResult::kNoSuchFile},
        {"", AddResult::kNoSuchFile},
        {folder + std::string("/r.txt\0x", 8), AddResult::kNoSuchFile},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddFile(request, c.path), c.result) << c.path;
    ReleaseRequest(request);
    EXPECT_EQ(AddFile(request, folder + "/r.txt"), AddResult::kNoSuchRequest);
    EXPECT_EQ(Share(request, folder).status, ShareOutcome::kNoSuchRequest);
}

TEST(ShareSheet, EachShareCopiesIntoANewOutboxFolder)
{
    const std::string persistent = MakeTestFolder("share-persistent");
    const std::string source = MakeTestFolder("share-source");
    // Bytes of every value, and two files of one name from two folders.
    RunCommand("python3 -c \"import sys,os; d=sys.argv[1]; os.mkdir(d+'/b'); "
               "open(d+'/54321-000-260307.txt','wb').write(bytes(range(256))*300); "
               "open(d+'/b/54321-000-260307.txt','wb').write(b'second')\" '" + source + "'");
    const RequestHandle empty = CreateRequest();
    EXPECT_EQ(Share(empty, persistent).status, ShareOutcome::kEmpty);
    // An empty request must leave no trace, not even the Outbox folder. This has to be checked
    // before the first successful share creates it.
    EXPECT_FALSE(Exists(persistent + "/Outbox"));

    const RequestHandle request = CreateRequest();
    ASSERT_EQ(AddFile(request, source + "/54321-000-260307.txt"), AddResult::kAdded);
    ASSERT_EQ(AddFile(request, source + "/b/54321-000-260307.txt"), AddResult::kAdded);
    ShareOutcome first = Share(request, persistent);
    ASSERT_EQ(first.status, ShareOutcome::kShared) << first.error;
    EXPECT_EQ(first.folder, persistent + "/Outbox/1");
    // Both files have the same name, so the second gets " (2)" after the whole name, extension
    // included, instead of overwriting the first.
    EXPECT_EQ(first.copied, (std::vector<std::string>{"54321-000-260307.txt", "54321-000-260307.txt (2)"}));
    // The source is 256 * 300 = 76800 bytes covering every byte value, so a copy that stops at a
    // zero or changes line ends would differ.
    EXPECT_EQ(Read(first.folder + "/54321-000-260307.txt"), Read(source + "/54321-000-260307.txt"));
    EXPECT_EQ(Read(first.folder + "/54321-000-260307.txt (2)"), "second");
    // No text has been set yet, so no text file is written.
    EXPECT_FALSE(Exists(first.folder + "/" + kTextFileName));

    // A folder taken by something else is skipped; the text goes beside the files.
    mkdir((persistent + "/Outbox/2").c_str(), 0755);
    ASSERT_TRUE(SetText(request, "Hall 2 \xC3\xA9"));
    // The request keeps its files after a share and can be used again. Folder 1 is taken by the
    // first share and 2 by the folder made above, so this one gets 3.
    ShareOutcome second = Share(request, persistent);
    ASSERT_EQ(second.status, ShareOutcome::kShared) << second.error;
    EXPECT_EQ(second.folder, persistent + "/Outbox/3");
    EXPECT_EQ(Read(second.folder + "/" + kTextFileName), "Hall 2 \xC3\xA9");
    // The text file is not counted among the copied names: two files, not three.
    EXPECT_EQ(second.copied.size(), 2u);

    // A file gone since it was added fails the share, said as such.
    unlink((source + "/b/54321-000-260307.txt").c_str());
    // The file existed when it was added, so its loss comes to light during the copy. The error
    // has to name the path, which tells the user which file is gone.
    const ShareOutcome third = Share(request, persistent);
    EXPECT_EQ(third.status, ShareOutcome::kFailed);
    EXPECT_NE(third.error.find("/b/54321-000-260307.txt"), std::string::npos) << third.error;
    ReleaseRequest(request);
    ReleaseRequest(empty);
}
} // namespace
