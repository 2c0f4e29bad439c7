/*
 * Checks the cache of open files, the queue of asynchronous reads with its reading thread, and the
 * equality of streamed resources. A read test fills a command, requests it, waits, and then judges
 * its status, the bytes in the buffer and the number of opens counted by the fixture's file
 * system. The reading thread works on the caller's command and buffer, so both must stay alive
 * until the wait returns. The shared manager lives between the fixture's SetUp and TearDown, while
 * the shutdown test makes and destroys a manager of its own.
 */
#include "Tests/Runtime/File/FileTestSupport.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Tests/Support/LogCapture.h"

#include <cstring>
#include <array>
#include <cstdio>
#include <memory>
#include <vector>

namespace
{
    // Copies up to the first zero character, which is enough for the paths used here.
    core::string S(const std::string& text)
    {
        return core::string(text.c_str());
    }

    // Starts the shared manager after the file system is installed and stops it before that file
    // system is taken away, so the reading thread has it for its whole life.
    class AsyncReadTest : public FileTest
    {
    protected:
        void SetUp() override
        {
            FileTest::SetUp();
            InitializeAsyncReadManager();
        }
        void TearDown() override
        {
            CleanupAsyncReadManager();
            FileTest::TearDown();
        }

        // Leaves the status and the cancel flag alone, so a test can set cancel between this call
        // and the request.
        void Prepare(AsyncReadCommand& command, const std::string& path, void* buffer, uint64_t size, uint64_t offset)
        {
            command.path = S(path);
            command.buffer = buffer;
            command.size = size;
            command.offset = offset;
        }
    };
}

TEST_F(FileTest, OpenFileCacheEvictsTheSlotUsedLongestAgo)
{
    // Eleven files, one more than the cache is expected to keep open, so that the last one forces
    // an eviction.
    std::vector<core::string> paths;
    for (int i = 0; i < 11; i++)
        paths.push_back(S(WriteFile("f" + std::to_string(i), std::to_string(i))));

    OpenFileCache cache(kMemFile);
    File* first = cache.OpenCached(paths[0]);
    ASSERT_NE(nullptr, first);
    for (int i = 1; i < 10; i++)
        ASSERT_NE(nullptr, cache.OpenCached(paths[i]));
    EXPECT_EQ(10, m_FileSystem.opens.load());
    // The hit also renews the last use of file 0. Without that renewal it would be the oldest and
    // would lose its slot to the eleventh file.
    EXPECT_EQ(first, cache.OpenCached(paths[0])); // still open: no new open
    EXPECT_EQ(10, m_FileSystem.opens.load());

    // File 1 is now the one used longest ago; the eleventh file takes its slot.
    File* eleventh = cache.OpenCached(paths[10]);
    EXPECT_EQ(11, m_FileSystem.opens.load());
    EXPECT_NE(first, eleventh);
    EXPECT_EQ(first, cache.OpenCached(paths[0]));
    EXPECT_EQ(11, m_FileSystem.opens.load());
    cache.OpenCached(paths[1]); // reopened
    EXPECT_EQ(12, m_FileSystem.opens.load());

    // File 0 was still cached, so only the forced close can explain the thirteenth open. In the
    // same way file 5 was not evicted earlier, and its new open comes from ForceCloseAll.
    cache.ForceClose(paths[0]);
    cache.OpenCached(paths[0]);
    EXPECT_EQ(13, m_FileSystem.opens.load());
    cache.ForceCloseAll();
    cache.OpenCached(paths[5]);
    EXPECT_EQ(14, m_FileSystem.opens.load());
}

TEST_F(FileTest, OpenFileCacheLogsEachFailedOpenAndKeepsTheSlotFree)
{
    OpenFileCache cache(kMemFile);
    std::string missing = PathOf("missing.bin");
    LogCapture log;
    EXPECT_EQ(nullptr, cache.OpenCached(S(missing)));
    EXPECT_EQ(nullptr, cache.OpenCached(S(missing)));
    // Both attempts reach the file system and both are logged: a failed open is not remembered, so
    // a file that appears later could still be opened.
    EXPECT_EQ(2u, log.Count("Could not open file " + missing + " for read"));
    EXPECT_EQ(2, m_FileSystem.opens.load());
}

TEST_F(AsyncReadTest, QueuedReadCompletesAndWaitReturns)
{
    std::string path = WriteFile("data.bin", "0123456789abcdef");
    char buffer[8] = {};
    AsyncReadCommand command;
    EXPECT_EQ(AsyncReadCommand::kReadNotRequested, command.status.load());
    AsyncReadWaitDone(command); // never requested: returns at once
    // Six bytes from offset 4 of "0123456789abcdef" are "456789", which is what the buffer is
    // compared with.
    Prepare(command, path, buffer, 6, 4);
    AsyncReadRequest(command);
    AsyncReadWaitDone(command);
    EXPECT_EQ(AsyncReadCommand::kReadDone, command.status.load());
    EXPECT_EQ(0, std::memcmp(buffer, "456789", 6));
    EXPECT_FALSE(command.waiting);
}

TEST_F(AsyncReadTest, ShortReadAndMissingFileFail)
{
    std::string path = WriteFile("short.bin", "0123456789");
    char buffer[16] = {};
    AsyncReadCommand pastEnd;
    // Eight bytes are asked for at offset 6 of a file of 10, where only 4 remain. A partial read
    // counts as a failure.
    Prepare(pastEnd, path, buffer, 8, 6);
    AsyncReadRequest(pastEnd);
    AsyncReadWaitDone(pastEnd);
    EXPECT_EQ(AsyncReadCommand::kReadFailed, pastEnd.status.load());

    LogCapture log;
    AsyncReadCommand missing;
    Prepare(missing, PathOf("missing.bin"), buffer, 4, 0);
    AsyncReadRequest(missing);
    AsyncReadWaitDone(missing);
    EXPECT_EQ(AsyncReadCommand::kReadFailed, missing.status.load());
    EXPECT_TRUE(log.Contains("Could not open file " + PathOf("missing.bin") + " for read"));
}

TEST_F(AsyncReadTest, CancelledCommandFailsUnread)
{
    std::string path = WriteFile("data.bin", "0123456789");
    // Filled with dashes so that even one byte written by the read would show.
    char buffer[4] = {'-', '-', '-', '-'};
    AsyncReadCommand command;
    Prepare(command, path, buffer, 4, 0);
    // Set before the request, so the reading thread cannot pick the command up uncancelled. The
    // open count of 0 below shows that the flag is looked at before the file is opened.
    command.cancel = 1;
    AsyncReadRequest(command);
    AsyncReadWaitDone(command);
    EXPECT_EQ(AsyncReadCommand::kReadFailed, command.status.load());
    EXPECT_EQ(0, std::memcmp(buffer, "----", 4));
    EXPECT_EQ(0, m_FileSystem.opens.load());
}

TEST_F(AsyncReadTest, SyncReadSharesTheCacheAndForceCloseDropsTheHandle)
{
    std::string path = WriteFile("data.bin", "old content");
    char buffer[16] = {};
    AsyncReadCommand command;
    Prepare(command, path, buffer, 3, 0);
    // The read is finished when this returns, so the status is checked without a wait.
    SyncReadRequest(command);
    EXPECT_EQ(AsyncReadCommand::kReadDone, command.status.load());
    EXPECT_EQ(0, std::memcmp(buffer, "old", 3));

    AsyncReadRequest(command);
    AsyncReadWaitDone(command);
    EXPECT_EQ(1, m_FileSystem.opens.load()); // the reading thread used the cached handle

    // Rewritten under a new inode: the cached handle still sees the old file.
    std::remove(path.c_str());
    WriteFile("data.bin", "new content");
    SyncReadRequest(command);
    EXPECT_EQ(0, std::memcmp(buffer, "old", 3));
    // Drops the handle to the removed file. The next read has to open the path again, which gives
    // the new content and the second open.
    AsyncReadForceCloseFile(S(path));
    SyncReadRequest(command);
    EXPECT_EQ(0, std::memcmp(buffer, "new", 3));
    EXPECT_EQ(2, m_FileSystem.opens.load());
}

TEST_F(AsyncReadTest, ManyQueuedReadsAcrossMoreFilesThanTheCacheHolds)
{
    // Fourteen files of 64 equal letters, visited in turn. With ten slots this keeps evicting
    // handles while reads are queued, and the letter tells which file a buffer was read from.
    std::vector<std::string> paths;
    for (int i = 0; i < 14; i++)
        paths.push_back(WriteFile("f" + std::to_string(i), std::string(64, char('a' + i))));
    // Each command has its own allocation because the queue works on the caller's object, which
    // must not move when the vector grows. The buffers get their full number at once for the same
    // reason.
    std::vector<std::unique_ptr<AsyncReadCommand>> commands;
    std::vector<std::array<char, 8>> buffers(140);
    for (int i = 0; i < 140; i++)
    {
        commands.push_back(std::make_unique<AsyncReadCommand>());
        // The offset goes up to 49, and 49 + 8 = 57 is within the 64 bytes, so no read runs past
        // the end.
        Prepare(*commands.back(), paths[i % 14], buffers[i].data(), 8, uint64_t(i % 50));
        AsyncReadRequest(*commands.back());
    }
    for (int i = 0; i < 140; i++)
    {
        AsyncReadWaitDone(*commands[i]);
        ASSERT_EQ(AsyncReadCommand::kReadDone, commands[i]->status.load()) << i;
        ASSERT_EQ(std::string(8, char('a' + i % 14)), std::string(buffers[i].data(), 8)) << i;
    }
}

// Destroys a manager that has one read in progress and two queued, and checks what becomes of
// each. It uses the plain fixture because it has to control the manager's lifetime itself.
TEST_F(FileTest, ShutdownWakesAWaiterOnAReadThatWillNeverRun)
{
    std::string path = WriteFile("data.bin", "0123456789");
    char first[4], second[4], third[4];
    AsyncReadCommand reading, waited, unwaited;
    for (auto* c : {&reading, &waited, &unwaited})
    {
        c->path = S(path);
        c->size = 4;
    }
    reading.buffer = first;
    waited.buffer = second;
    unwaited.buffer = third;

    // Set before the manager exists, so the first read is sure to stall.
    m_FileSystem.holdReads = true;
    std::unique_ptr<AsyncReadManagerThreaded> manager(new AsyncReadManagerThreaded(kMemFile));
    manager->Request(reading);
    // Once the thread is inside the read, the two requests that follow must stay in the queue.
    while (!m_FileSystem.readEntered.load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Queued while the thread is busy with the first read.
    manager->Request(waited);
    manager->Request(unwaited);
    AsyncReadManagerThreaded* reader = manager.get();
    // Takes the raw pointer, because reset() changes the unique_ptr while this thread is still
    // waiting.
    std::thread waiter([&waited, reader] { reader->WaitDone(waited); });
    // Shutdown must not begin until the waiter is registered, or there would be no one to wake.
    while (!waited.waiting)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    // Needs a thread of its own: reset() blocks this one until the held read ends. The delay gives
    // reset() time to ask for the quit while the read is still stalled.
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        m_FileSystem.holdReads = false;
    });
    manager.reset(); // asks the thread to quit, which it does after the pass in progress
    releaser.join();
    waiter.join();
    EXPECT_EQ(AsyncReadCommand::kReadDone, reading.status.load());
    // The waited command is marked failed so that its waiter returns. The one nobody waits for
    // keeps its queued status.
    EXPECT_EQ(AsyncReadCommand::kReadFailed, waited.status.load());
    EXPECT_EQ(AsyncReadCommand::kReadQueued, unwaited.status.load());
}

TEST(StreamedResource, EqualWhenPathOffsetAndSizeAreEqual)
{
    StreamedResource a;
    a.m_Source = core::string("archive:/file.resS");
    a.m_Offset = 16;
    a.m_Size = 100;
    StreamedResource b = a;
    EXPECT_TRUE(a == b);
    b.m_Offset = 17;
    EXPECT_TRUE(a != b);
    // Made equal again first, so that the source is the only difference in the last check.
    b = a;
    b.m_Source = core::string("archive:/other.resS");
    EXPECT_FALSE(a == b);
}
