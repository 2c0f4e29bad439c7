/*
 * Drives session containers against a real temporary folder: events and a header go in, an archive
 * folder comes out, and its bytes and the restored objects are compared with literal text. In that
 * folder "e" holds the event records, "s" the session header, "g" the group key, and "d" marks a
 * dispatched archive. The fixture installs a fixed clock and starts the file system before a test
 * body runs. Failures are provoked with plain file calls, such as putting a folder where a file
 * belongs. A Python script checks that the JSON and the folder names can be read outside the
 * engine.
 */
#include "Runtime/CloudWebServices/CloudEventInfo.h"
#include "Runtime/CloudWebServices/SessionContainer.h"

#include "Runtime/Utilities/SystemInfo.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"

#include "Tests/Runtime/CloudWebServices/FileFlagRecorder.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <vector>

using namespace VorlaEngine::CloudWebService;

namespace
{
// No test below changes this value, so containers made here share one session second and their
// folder names have to differ in another part.
uint32_t gFakeSeconds = 1700000000;
uint32_t FakeSeconds()
{
    return gFakeSeconds;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes can be read back at
    // once. An existing file is cut to the new content, which lets loops reuse one path; a missing
    // parent folder is not created.
    std::ofstream(path, std::ios::binary) << bytes;
}

bool IsDirectory(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// True for a folder as well as for a file, unlike IsDirectory. A stat that fails for whatever
// reason reads as absent.
bool Exists(const std::string& path)
{
    struct stat info;
    return stat(path.c_str(), &info) == 0;
}

// Runs the check script in one of its modes ("lines", "whole" or "names") and hands back what it
// printed. The path stands in single quotes for the shell, so it must not contain one itself.
std::string Python(const std::string& mode, const std::string& path)
{
    int status = 0;
    const std::string out = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " '" VORLA_SOURCE_DIR
                                       "/Tests/Runtime/CloudWebServices/session_archive_check.py' " + mode + " '" + path + "'",
                                       &status);
    // EXPECT and not ASSERT: a fatal assertion returns without a value and so does not compile in
    // a function that returns a string. The script's output becomes the failure message.
    EXPECT_EQ(status, 0) << out;
    return out;
}

// Gives each test its own archive root, so folders left by one test cannot be found by another.
class SessionContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Root = MakeTestFolder("session-archive");
        ASSERT_FALSE(m_Root.empty());
        SessionContainer::SetSecondsSince1970Function(FakeSeconds);
        FileSystem::Start();
    }
    void TearDown() override
    {
        FileSystem::Shutdown();
        // Takes the fake clock out again, so code that runs later in the same process does not
        // keep reading it.
        SessionContainer::SetSecondsSince1970Function(nullptr);
    }

    // Creates an event, adds it and drops the creator's reference. The tests read the queue after
    // this returns, so the container has to hold a reference of its own. The cast lets a test pass
    // combined flag values such as 3.
    void Add(SessionContainer& container, const char* json, uint32_t flags = 0)
    {
        CloudEventInfo* event = CloudEventInfo::Create(core::string(json), static_cast<CloudEventFlags>(flags));
        container.AddEvent(event);
        event->Release();
    }
    // Sets up what Archive needs: the root folder, the header text and the header's dirty flag.
    // The flag is raised by hand so that the next archive writes "s".
    void Prepare(SessionContainer& container, const char* header)
    {
        container.SetArchiveRoot(core::string(m_Root.c_str()));
        container.GetSessionHeader().SetText(core::string(header));
        container.SetHeaderDirty(true);
    }
    // Meaningful once the container has its folder name; before that the result is just the root
    // and a slash.
    std::string Folder(const SessionContainer& container) const { return m_Root + "/" + container.GetFolderName().c_str(); }

    // A folder written by hand, restored through a small buffer.
    bool RestoreBytes(SessionContainer& container, const std::string& events, const char* header, size_t bufferLength)
    {
        // The name reads as ten digits of seconds, five digits of folder number and a suffix:
        // 1700000000, then 00003, then "0badf00d" after the dot.
        const std::string name = "170000000000003.0badf00d";
        // The result is ignored on purpose: callers come here repeatedly within one test, and the
        // folder then exists already. The files are overwritten, but a null header writes no "s",
        // so one from an earlier call would stay.
        mkdir((m_Root + "/" + name).c_str(), 0755);
        WriteFile(m_Root + "/" + name + "/e", events);
        if (header != nullptr)
            WriteFile(m_Root + "/" + name + "/s", header);
        container.SetArchiveRoot(core::string(m_Root.c_str()));
        // The buffer dies when this function returns while the callers still read the queue, so
        // restored texts must be copies and not pointers into it.
        std::vector<char> buffer(bufferLength);
        return container.Restore(core::string(name.c_str()), buffer.data(), buffer.size());
    }

    std::string m_Root;
};

// Also notes whether the file was there when flagged: a device flags only what exists.
struct ExistingFileFlagRecorder : FlagRecorder
{
    // Adds one entry before forwarding, so existed[i] belongs to the i-th recorded call of the
    // base class.
    bool SetFileFlags(const char* path, uint32_t mask, uint32_t value) override
    {
        existed.push_back(Exists(path));
        return FlagRecorder::SetFileFlags(path, mask, value);
    }
    std::vector<bool> existed;
};

// Follows one archive from memory to disk and back: the file contents, the flag call made for each
// file, and a second container that reads the folder.
TEST_F(SessionContainerTest, ArchiveStoresFlagsAsPrefixAndRestoresThem)
{
    ExistingFileFlagRecorder flags;
    SetSystemInfoProvider(&flags);
    SessionContainer container;
    Prepare(container, "{\"h\":1}");
    container.GetGroupKey().SetText(core::string("3|https://x.test/p"));
    Add(container, "{\"type\":\"appStart\"}", 3);
    Add(container, "{\"type\":\"appRunning\"}", 0);
    ASSERT_TRUE(container.Archive());
    // Detached right after the archive: the recorder is a local variable, and the calls counted
    // below should be those of the archive.
    SetSystemInfoProvider(nullptr);
    EXPECT_FALSE(container.IsDirty());
    EXPECT_FALSE(container.IsHeaderDirty());

    const std::string folder = Folder(container);
    // Flags 3 become the prefix "(3)", flags 0 leave no prefix, and every record ends with a
    // newline. Restoring depends on that newline, since an unfinished last record is dropped.
    EXPECT_EQ(FileBytes(folder + "/e"), "(3){\"type\":\"appStart\"}\n{\"type\":\"appRunning\"}\n");
    EXPECT_EQ(FileBytes(folder + "/s"), "{\"h\":1}");
    EXPECT_EQ(FileBytes(folder + "/g"), "3|https://x.test/p");
    ASSERT_EQ(flags.calls.size(), 3u);
    std::vector<std::string> flagged;
    for (size_t i = 0; i < flags.calls.size(); ++i)
    {
        const FlagRecorder::Call& call = flags.calls[i];
        EXPECT_EQ(call.mask, 10u) << call.path;
        EXPECT_EQ(call.value, 10u) << call.path;
        EXPECT_TRUE(flags.existed[i]) << call.path << " flagged before it was made";
        flagged.push_back(call.path);
    }
    // Sorted so that the check does not depend on the order in which the three files are written;
    // the expected list is therefore alphabetical: e, g, s.
    std::sort(flagged.begin(), flagged.end());
    EXPECT_EQ(flagged, (std::vector<std::string>{folder + "/e", folder + "/g", folder + "/s"}));

    SessionContainer restored;
    restored.SetArchiveRoot(core::string(m_Root.c_str()));
    char buffer[2048];
    ASSERT_TRUE(restored.Restore(container.GetFolderName(), buffer, sizeof(buffer)));
    const SessionEventQueue& queue = restored.GetEventQueue();
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[0]->GetFlags(), 3u);
    EXPECT_STREQ(queue[0]->GetJson().c_str(), "{\"type\":\"appStart\"}");
    EXPECT_EQ(queue[1]->GetFlags(), 0u);
    // A record holds flags and text but no kind, so the restored event reports 0. What the group
    // had in common is kept in the group key instead.
    EXPECT_EQ(queue[0]->GetKind(), 0u);
    EXPECT_STREQ(restored.GetSessionHeader().GetText().c_str(), "{\"h\":1}");
    EXPECT_STREQ(restored.GetGroupKey().GetText().c_str(), "3|https://x.test/p");
    // None of the three files contains the session time or the folder number; the folder name
    // carries both.
    EXPECT_EQ(restored.GetSessionTime(), gFakeSeconds);
    EXPECT_EQ(restored.GetFolderNumber(), container.GetFolderNumber());
}

// A buffer of one byte cuts every record of more than one byte into pieces, so the reader must
// carry a partial record, and a partly read prefix, over to the next read. The results may not
// depend on the buffer size.
TEST_F(SessionContainerTest, RestoreReadsRecordsThroughAnyBufferSize)
{
    struct Case
    {
        const char* bytes;
        std::vector<std::pair<uint32_t, std::string>> events;
    };
    // The first ")" ends the number: "(12)x)y" gives flags 12 and text "x)y". "(5)" is kept as an
    // event with empty text, while the blank line in the third case makes no event, so its three
    // lines yield two.
    const Case cases[] = {
        // Letters after "(" are no flags: the whole line is the text.
        {"(abc\n", {{0, "(abc"}}},
        {"(5)\n", {{5, ""}}},
        {"(7){\"a\":1}\n\n{\"b\":2}\n", {{7, "{\"a\":1}"}, {0, "{\"b\":2}"}}},
        // The last record lacks its newline: dropped.
        {"{\"a\":1}\n{\"b\":2}", {{0, "{\"a\":1}"}}},
        {"(12)x)y\n", {{12, "x)y"}}},
    };
    for (size_t bufferLength : {1u, 3u, 2048u})
        for (const Case& c : cases)
        {
            // A new container for each case, though the folder is the same one with "e"
            // overwritten.
            SessionContainer container;
            ASSERT_TRUE(RestoreBytes(container, c.bytes, nullptr, bufferLength)) << c.bytes;
            const SessionEventQueue& queue = container.GetEventQueue();
            ASSERT_EQ(queue.size(), c.events.size()) << c.bytes << " buffer " << bufferLength;
            for (size_t i = 0; i < queue.size(); ++i)
            {
                EXPECT_EQ(queue[i]->GetFlags(), c.events[i].first) << c.bytes;
                EXPECT_EQ(std::string(queue[i]->GetJson().c_str()), c.events[i].second) << c.bytes;
            }
        }
}

// Restoring is lenient and sending is strict: the four lines all become events, but a data block
// takes just those whose text is a JSON object.
TEST_F(SessionContainerTest, InvalidRecordsAreSkippedNeverSent)
{
    SessionContainer container;
    ASSERT_TRUE(RestoreBytes(container, "(abc\n(5)\n{\"a\":1}\n[1]\n", "{\"h\":2}", 2048));
    core::string body("untouched");
    size_t skipped = 0;
    // The limit counts records looked at, not records sent. The first two are "(abc" and an empty
    // text, so nothing is sent although the third is valid, and the output string is left as it
    // was.
    EXPECT_EQ(container.GetJsonDataBlock(2, "common", body, skipped), 0u);
    EXPECT_EQ(skipped, 2u);
    EXPECT_STREQ(body.c_str(), "untouched");
    // Over all four records one is sent and three are skipped: "(abc", the empty text and "[1]".
    // The counter is set anew by each call; adding to the earlier 2 would give 5.
    EXPECT_EQ(container.GetJsonArrayDataBlock(4, "header", "events", body, skipped), 1u);
    EXPECT_EQ(skipped, 3u);
    EXPECT_STREQ(body.c_str(), "{\"header\":{\"h\":2},\"events\":[{\"a\":1}]}");
}

// An archive is worth restoring if it yields an event or a header. An empty "e" with a header
// passes; two empty files, a folder that does not exist and a group key alone all fail.
TEST_F(SessionContainerTest, RestoreNeedsEventsOrHeader)
{
    SessionContainer withHeader;
    EXPECT_TRUE(RestoreBytes(withHeader, "", "{\"h\":1}", 2048));
    EXPECT_TRUE(withHeader.GetEventQueue().empty());
    EXPECT_STREQ(withHeader.GetSessionHeader().GetText().c_str(), "{\"h\":1}");

    SessionContainer neither;
    // The empty header overwrites the "s" left by the call above in the same folder; a null here
    // would have left that header to be found.
    EXPECT_FALSE(RestoreBytes(neither, "", "", 2048));
    SessionContainer missing;
    missing.SetArchiveRoot(core::string(m_Root.c_str()));
    char buffer[16];
    EXPECT_FALSE(missing.Restore(core::string("12.00000000"), buffer, sizeof(buffer)));

    // One container restores folder after folder: a failed one leaves nothing behind.
    const std::string onlyKey = m_Root + "/13.00000000";
    const std::string plain = m_Root + "/14.00000000";
    ASSERT_EQ(mkdir(onlyKey.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(plain.c_str(), 0755), 0);
    // The folder has just a key, so the restore below reads "2" and still fails. The next restore
    // has no "g", so a key that was not cleared would show up there.
    WriteFile(onlyKey + "/g", "2");
    WriteFile(plain + "/e", "{\"a\":1}\n");
    EXPECT_FALSE(missing.Restore(core::string("13.00000000"), buffer, sizeof(buffer)));
    ASSERT_TRUE(missing.Restore(core::string("14.00000000"), buffer, sizeof(buffer)));
    EXPECT_TRUE(missing.GetGroupKey().empty());
    EXPECT_TRUE(missing.GetSessionHeader().empty());
    EXPECT_EQ(missing.GetEventQueue().size(), 1u);
}

// Builds both block shapes from memory alone; no archive root is set. With a header the line block
// starts with a "common" line and the array block gains a "header" member, and without one both
// are left out.
TEST_F(SessionContainerTest, DataBlocksWithAndWithoutHeader)
{
    struct Case
    {
        const char* header;
        const char* lines;
        const char* array;
    };
    const Case cases[] = {
        {"{\"s\":\"H\"}", "{\"common\":{\"s\":\"H\"}}\n{\"e\":1}\n{\"e\":2}\n",
         "{\"header\":{\"s\":\"H\"},\"events\":[{\"e\":1},{\"e\":2}]}"},
        {"", "{\"e\":1}\n{\"e\":2}\n", "{\"events\":[{\"e\":1},{\"e\":2}]}"},
    };
    for (const Case& c : cases)
    {
        SessionContainer container;
        container.GetSessionHeader().SetText(core::string(c.header));
        Add(container, "{\"e\":1}");
        Add(container, "{\"e\":2}");
        // The third event lies beyond the limit of 2, so it must appear in neither block.
        Add(container, "{\"e\":3}");
        core::string lines, array;
        // A start value the call has to replace: a 9 that survives would mean the counter is not
        // written when nothing is skipped.
        size_t skipped = 9;
        // The header line is not counted: with a header the block has three lines and the result
        // is still 2.
        EXPECT_EQ(container.GetJsonDataBlock(2, "common", lines, skipped), 2u);
        EXPECT_EQ(skipped, 0u);
        EXPECT_STREQ(lines.c_str(), c.lines);
        EXPECT_EQ(container.GetJsonArrayDataBlock(2, "header", "events", array, skipped), 2u);
        EXPECT_STREQ(array.c_str(), c.array);

        // Python's json reads both blocks.
        WriteFile(m_Root + "/lines", lines.c_str());
        WriteFile(m_Root + "/array", array.c_str());
        EXPECT_EQ(Python("lines", m_Root + "/lines").find("bad"), std::string::npos);
        EXPECT_EQ(Python("whole", m_Root + "/array"), std::string(c.array) + "\n");
    }
}

// A false result from ArchiveDirtyEventQueue covers both "nothing to write" and "could not write";
// IsDirty tells the two apart.
TEST_F(SessionContainerTest, ShorterRewriteLeavesNoOldRecord)
{
    SessionContainer container;
    Prepare(container, "{}");
    Add(container, "{\"e\":1}");
    Add(container, "{\"e\":2}", 1);
    Add(container, "{\"e\":3}");
    EXPECT_FALSE(container.ArchiveDirtyEventQueue()) << "no folder yet";
    // With no folder name yet, a path built from the root and the file name would land directly in
    // the root.
    EXPECT_FALSE(Exists(m_Root + "/e"));
    EXPECT_TRUE(container.IsDirty());
    ASSERT_TRUE(container.Archive());
    EXPECT_FALSE(container.ArchiveDirtyEventQueue()) << "clean: nothing to write";
    container.PurgeEvents(2);
    EXPECT_TRUE(container.IsDirty());
    ASSERT_TRUE(container.ArchiveDirtyEventQueue());
    EXPECT_FALSE(container.IsDirty());
    // The file shrinks from 27 bytes (records of 8, 11 and 8) to 8. Writing over the start without
    // cutting the file would leave the old second and third records behind.
    EXPECT_EQ(FileBytes(Folder(container) + "/e"), "{\"e\":3}\n");
}

// Time and header are equal here, so the folder number is what has to keep two containers of the
// same second from writing into one folder.
TEST_F(SessionContainerTest, FolderNamesOfOneSecondDiffer)
{
    SessionContainer first, second;
    Prepare(first, "{\"session\":\"a\"}");
    Prepare(second, "{\"session\":\"a\"}");
    Add(first, "{\"e\":1}");
    Add(second, "{\"e\":2}");
    ASSERT_TRUE(first.Archive());
    ASSERT_TRUE(second.Archive());
    EXPECT_EQ(first.GetSessionTime(), second.GetSessionTime());
    EXPECT_NE(first.GetFolderNumber(), second.GetFolderNumber());
    EXPECT_STRNE(first.GetFolderName().c_str(), second.GetFolderName().c_str());

    // A container archived with no event still gets a folder id.
    SessionContainer empty;
    Prepare(empty, "");
    EXPECT_TRUE(empty.Archive());

    const std::string names = Python("names", m_Root);
    EXPECT_EQ(names.find("bad"), std::string::npos) << names;
    EXPECT_NE(names.find(std::to_string(gFakeSeconds)), std::string::npos) << names;

    uint32_t time = 0;
    uint16_t number = 0;
    // Takes the name apart again and must return the same two numbers that went into it.
    SessionContainer::ConvertFromFolderTime(first.GetFolderName(), time, number);
    EXPECT_EQ(time, gFakeSeconds);
    EXPECT_EQ(number, first.GetFolderNumber());
    first.SetIndex(3);
    // The session second fills the upper 32 bits and the index the lower ones. The widening comes
    // before the shift, because shifting a 32-bit value by 32 is undefined.
    EXPECT_EQ(first.GetContainerId(), (uint64_t(gFakeSeconds) << 32) | 3u);
    EXPECT_EQ(SessionContainer::GetIndexFromDataId(first.GetContainerId()), 3u);
}

TEST_F(SessionContainerTest, UnwrittenEventsKeepTheContainerDirty)
{
    // "e" is a folder: the header is written but the events are not on disk.
    SessionContainer container;
    Prepare(container, "{\"h\":1}");
    Add(container, "{\"e\":1}");
    ASSERT_TRUE(container.Archive());
    const std::string folder = Folder(container);
    // Swaps the file for a folder of the same name, so opening "e" for writing fails while its
    // neighbours can still be written.
    ASSERT_EQ(unlink((folder + "/e").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "/e").c_str(), 0755), 0);
    container.SetHeaderDirty(true);
    Add(container, "{\"e\":2}");
    // The result follows the events: they are not on disk, so the archive counts as failed and the
    // queue stays dirty for another try.
    EXPECT_FALSE(container.Archive());
    EXPECT_TRUE(container.IsDirty());
    EXPECT_FALSE(container.ArchiveDirtyEventQueue());
    EXPECT_TRUE(container.IsDirty());

    // No events to lose: the header alone is a success.
    SessionContainer headerOnly;
    Prepare(headerOnly, "{\"h\":2}");
    EXPECT_TRUE(headerOnly.Archive());
    EXPECT_FALSE(headerOnly.IsHeaderDirty());

    // The folder cannot be made: its parent is missing.
    SessionContainer orphan;
    Prepare(orphan, "{}");
    // Replaces the root that Prepare has just set. Two levels are missing, and creating the
    // session folder does not create its parents.
    orphan.SetArchiveRoot(core::string((m_Root + "/missing/deeper").c_str()));
    Add(orphan, "{\"e\":1}");
    EXPECT_FALSE(orphan.Archive());
    EXPECT_TRUE(orphan.IsDirty());
}

// Dispatching leaves an empty file "d" in the folder, and the state is looked up by folder name.
// Deleting removes the folder with the marker in it.
TEST_F(SessionContainerTest, DispatchedMarkerAndDelete)
{
    SessionContainer container;
    Prepare(container, "{\"h\":1}");
    Add(container, "{\"e\":1}");
    ASSERT_TRUE(container.Archive());
    const core::string name = container.GetFolderName();
    EXPECT_FALSE(container.IsDispatched(name));
    container.MarkAsDispatched(name);
    EXPECT_TRUE(container.IsDispatched(name));
    EXPECT_EQ(FileBytes(Folder(container) + "/d"), "");
    EXPECT_TRUE(container.DeleteArchive(name));
    EXPECT_FALSE(IsDirectory(Folder(container)));
    EXPECT_FALSE(container.IsEventsFileLocked());
    // A folder that does not exist counts as deleted, so deleting twice does no harm.
    EXPECT_TRUE(container.DeleteArchive(core::string("never.made")));
}

TEST_F(SessionContainerTest, DeleteErrorBlocksCarryTheDataErrorEvent)
{
    SessionContainer container;
    Prepare(container, "{\"h\":1}");
    Add(container, "{\"e\":1}");
    ASSERT_TRUE(container.Archive());
    ASSERT_TRUE(container.DeleteArchive(container.GetFolderName()));

    // The report names the root, the folder and the two files. After a delete that worked, the
    // result and locked values of both files are 0; result 1 appears when a file went but its
    // folder stayed.
    const std::string event = std::string("{\"type\":\"error\",\"ts\":0,\"name\":\"delete_failed\",\"custom_params\":{\"path\":\"") +
                              m_Root + "\",\"folder\":\"" + container.GetFolderName().c_str() +
                              "\",\"files\":[{\"name\":\"e\",\"result\":0,\"locked\":0},"
                              "{\"name\":\"s\",\"result\":0,\"locked\":0}]}}";
    core::string lines, array;
    ASSERT_TRUE(container.GetDeleteErrorJsonDataBlock("common", lines));
    ASSERT_TRUE(container.GetDeleteErrorJsonDataBlockAsJsonArray("header", "events", array));
    ASSERT_FALSE(lines.empty());
    // The block comes without a final newline, so one is added wherever it is written out for the
    // script.
    EXPECT_NE(lines[lines.size() - 1], '\n');
    WriteFile(m_Root + "/lines", std::string(lines.c_str()) + "\n");
    WriteFile(m_Root + "/array", array.c_str());
    EXPECT_EQ(Python("lines", m_Root + "/lines"), "{\"common\":{\"h\":1}}\n" + event + "\n");
    EXPECT_EQ(Python("whole", m_Root + "/array"), "{\"header\":{\"h\":1},\"events\":[" + event + "]}\n");

    // No session header: no header line, and the events array alone.
    container.GetSessionHeader().clear();
    // Both strings still hold the earlier blocks; the comparisons below show that the calls
    // replace the content and do not append to it.
    ASSERT_TRUE(container.GetDeleteErrorJsonDataBlock("common", lines));
    ASSERT_TRUE(container.GetDeleteErrorJsonDataBlockAsJsonArray("header", "events", array));
    WriteFile(m_Root + "/lines", std::string(lines.c_str()) + "\n");
    WriteFile(m_Root + "/array", array.c_str());
    EXPECT_EQ(Python("lines", m_Root + "/lines"), event + "\n");
    EXPECT_EQ(Python("whole", m_Root + "/array"), "{\"events\":[" + event + "]}\n");
}
} // namespace

namespace
{
TEST_F(SessionContainerTest, UndeletableFolderIsReportedWithItsFiles)
{
    SessionContainer container;
    Prepare(container, "{\"h\":1}");
    Add(container, "{\"e\":1}");
    ASSERT_TRUE(container.Archive());
    // A child too deep for the engine's paths keeps the folder from going.
    std::string deep = Folder(container);
    // Each round adds 201 characters, so a start of 80 ends at 1286 after six rounds. A single
    // name of 200 stays under the usual limit of 255 bytes for a file name.
    while (deep.size() < 1200)
    {
        deep += "/" + std::string(200, 'n');
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    const core::string name = container.GetFolderName();
    EXPECT_FALSE(container.DeleteArchive(name));
    EXPECT_TRUE(IsDirectory(Folder(container)));
    EXPECT_TRUE(container.IsFolderLocked());
    // The files are handled one by one before the folder, so both are gone and unlocked even
    // though the folder itself stays.
    EXPECT_TRUE(container.IsEventsFileDeleted());
    EXPECT_TRUE(container.IsHeaderFileDeleted());
    EXPECT_FALSE(container.IsEventsFileLocked());
    EXPECT_FALSE(container.IsHeaderFileLocked());
    EXPECT_FALSE(Exists(Folder(container) + "/e"));
    // The folder survived, so the marker can still be written into it.
    container.MarkAsDispatched(name);
    EXPECT_TRUE(container.IsDispatched(name));

    core::string lines;
    ASSERT_TRUE(container.GetDeleteErrorJsonDataBlock("common", lines));
    WriteFile(m_Root + "/lines", std::string(lines.c_str()) + "\n");
    const std::string read = Python("lines", m_Root + "/lines");
    // Result 1 means the file was deleted. The folder's own failure is not visible in this part of
    // the report.
    EXPECT_NE(read.find("\"files\":[{\"name\":\"e\",\"result\":1,\"locked\":0},{\"name\":\"s\",\"result\":1,\"locked\":0}]"),
              std::string::npos)
        << read;
}
} // namespace

namespace
{
// The number is 16 bits wide and printed with five digits, so 65535 is followed by 00000. The
// fixed width is what lets a reader split the name into seconds and number.
TEST_F(SessionContainerTest, FolderNumberFollowsTheSecondsInFiveDigitsAndWraps)
{
    const uint16_t saved = SessionContainer::m_FolderCounter;
    SessionContainer::m_FolderCounter = 65535;
    SessionContainer last, wrapped;
    Prepare(last, "{}");
    Prepare(wrapped, "{}");
    Add(last, "{\"e\":1}");
    Add(wrapped, "{\"e\":2}");
    // Put back before the ASSERT lines, which leave the test on failure. The counter is static and
    // shared with other tests; the two containers already have their numbers from it by now.
    SessionContainer::m_FolderCounter = saved;
    ASSERT_TRUE(last.Archive());
    ASSERT_TRUE(wrapped.Archive());

    const std::string seconds = std::to_string(gFakeSeconds);
    EXPECT_EQ(last.GetFolderNumber(), 65535u);
    EXPECT_EQ(wrapped.GetFolderNumber(), 0u);
    // A result of 0 from rfind with start 0 means "begins with": 1700000000 followed directly by
    // 65535 and the dot.
    EXPECT_EQ(std::string(last.GetFolderName().c_str()).rfind(seconds + "65535.", 0), 0u) << last.GetFolderName().c_str();
    EXPECT_EQ(std::string(wrapped.GetFolderName().c_str()).rfind(seconds + "00000.", 0), 0u)
        << wrapped.GetFolderName().c_str();
    const std::string names = Python("names", m_Root);
    EXPECT_EQ(names.find("bad"), std::string::npos) << names;
}

TEST_F(SessionContainerTest, UndeletableFileIsReportedUnderItsOwnName)
{
    // A child too deep for the engine's paths, put inside "e", inside "s" or
    // beside them, keeps that entry (and so the folder) from going.
    struct Case
    {
        const char* holder;
        int eventsDeleted, eventsLocked, headerDeleted, headerLocked;
    };
    // With the child inside "e" the events report deleted 0 and locked 1 while the header went
    // normally; "s" is the mirror image. With "x" both files go and the folder alone is locked.
    const Case cases[] = {
        {"e", 0, 1, 1, 0},
        {"s", 1, 0, 0, 1},
        {"x", 1, 0, 1, 0},
    };
    for (const Case& c : cases)
    {
        SessionContainer container;
        Prepare(container, "{\"h\":1}");
        Add(container, "{\"e\":1}");
        ASSERT_TRUE(container.Archive());
        const std::string holder = Folder(container) + "/" + c.holder;
        // For "x" there is no such file, so the result is not checked. For "e" and "s" the file
        // has to go first, or the mkdir below fails.
        unlink(holder.c_str());
        ASSERT_EQ(mkdir(holder.c_str(), 0755), 0) << holder;
        std::string deep = holder;
        while (deep.size() < 1200)
        {
            deep += "/" + std::string(200, 'n');
            ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
        }
        EXPECT_FALSE(container.DeleteArchive(container.GetFolderName())) << c.holder;
        EXPECT_TRUE(container.IsFolderLocked()) << c.holder;
        EXPECT_EQ(container.IsEventsFileDeleted(), c.eventsDeleted != 0) << c.holder;
        EXPECT_EQ(container.IsEventsFileLocked(), c.eventsLocked != 0) << c.holder;
        EXPECT_EQ(container.IsHeaderFileDeleted(), c.headerDeleted != 0) << c.holder;
        EXPECT_EQ(container.IsHeaderFileLocked(), c.headerLocked != 0) << c.holder;

        core::string array;
        ASSERT_TRUE(container.GetDeleteErrorJsonDataBlockAsJsonArray("header", "events", array));
        WriteFile(m_Root + "/array", array.c_str());
        const std::string files = "\"files\":[{\"name\":\"e\",\"result\":" + std::to_string(c.eventsDeleted) +
                                  ",\"locked\":" + std::to_string(c.eventsLocked) + "},{\"name\":\"s\",\"result\":" +
                                  std::to_string(c.headerDeleted) + ",\"locked\":" + std::to_string(c.headerLocked) + "}]";
        const std::string read = Python("whole", m_Root + "/array");
        EXPECT_NE(read.find(files), std::string::npos) << c.holder << ": " << read;
    }
}

// A header that cannot be written does not fail the archive, in contrast to events that cannot be
// written: the result is true and the header's dirty flag stays up.
TEST_F(SessionContainerTest, UnwrittenHeaderIsWrittenAgainWithTheNextArchive)
{
    // "s" is a folder: the events go to disk, the header waits for the next archive.
    SessionContainer container;
    Prepare(container, "{\"h\":1}");
    Add(container, "{\"e\":1}");
    ASSERT_TRUE(container.Archive());
    const std::string folder = Folder(container);
    ASSERT_EQ(unlink((folder + "/s").c_str()), 0);
    ASSERT_EQ(mkdir((folder + "/s").c_str(), 0755), 0);
    container.GetSessionHeader().SetText(core::string("{\"h\":2}"));
    container.SetHeaderDirty(true);
    Add(container, "{\"e\":2}");
    EXPECT_TRUE(container.Archive());
    EXPECT_FALSE(container.IsDirty());
    EXPECT_TRUE(container.IsHeaderDirty());
    EXPECT_EQ(FileBytes(folder + "/e"), "{\"e\":1}\n{\"e\":2}\n");

    ASSERT_EQ(rmdir((folder + "/s").c_str()), 0);
    // The events are clean now, so the waiting header is what this archive has to write.
    EXPECT_TRUE(container.Archive());
    EXPECT_FALSE(container.IsHeaderDirty());
    EXPECT_EQ(FileBytes(folder + "/s"), "{\"h\":2}");
}
} // namespace
