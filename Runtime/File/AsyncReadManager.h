#pragma once
// Reads of byte ranges handed to one reading thread, "AsyncReadManager", so
// that the main and loading threads never block on storage. The thread keeps
// up to ten files open so that consecutive reads of one file do not reopen it.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/String.h"
#include "Runtime/File/File.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>
#include <cstdint>

// Owned by the caller; one read in flight at a time. The status may be polled
// from any thread.
struct AsyncReadCommand
{
    enum Status : int32_t
    {
        kReadDone = 0,
        kReadQueued = 1, // queued or being read
        kReadFailed = 2,
        kReadNotRequested = 3,
    };

    AsyncReadCommand();

    core::string path;
    void* buffer;
    uint64_t size;
    uint64_t offset;
    std::atomic<Status> status;
    // When set as the reading thread takes the command, it fails unread.
    std::atomic<int32_t> cancel;
    void* userData;
    std::atomic<bool> waiting;
    Semaphore semaphore;
};

class OpenFileCache
{
public:
    static const int kSlotCount = 10;

    explicit OpenFileCache(MemLabelId label);
    ~OpenFileCache();
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // An open file for reading, or null (logged) when it cannot be opened.
    // Evicts the slot used longest ago.
    File* OpenCached(const core::string& path);
    void ForceClose(const core::string& path);
    void ForceCloseAll();

private:
    struct Slot
    {
        File file;
        core::string path;
        uint32_t stamp; // 0: free
    };

    void CloseSlot(Slot& slot);

    MemLabelId m_Label;
    Slot m_Slots[kSlotCount];
    uint32_t m_UseCounter;
};

class AsyncReadManagerThreaded
{
public:
    explicit AsyncReadManagerThreaded(MemLabelId label);
    // Finishes the pass in progress. Commands left queued keep their status,
    // except that a thread waiting on one is woken with a failure.
    ~AsyncReadManagerThreaded();
    AsyncReadManagerThreaded(const AsyncReadManagerThreaded&) = delete;
    AsyncReadManagerThreaded& operator=(const AsyncReadManagerThreaded&) = delete;

    void Request(AsyncReadCommand& command);
    // Blocks until the command is no longer queued.
    void WaitDone(AsyncReadCommand& command);
    // Reads on the calling thread at once.
    void SyncRequest(AsyncReadCommand& command);
    void ForceCloseFile(const core::string& path);

private:
    static void* ThreadEntry(void* self);
    void ThreadLoop();
    // Under the cache mutex; true when every byte was read.
    bool ReadThroughCache(AsyncReadCommand& command);
    void SetStatusInternal(AsyncReadCommand& command, AsyncReadCommand::Status status);

    MemLabelId m_Label;
    dynamic_array<AsyncReadCommand*> m_Pending;
    Mutex m_QueueMutex;
    Thread m_Thread;
    Semaphore m_Wake;
    OpenFileCache m_Cache;
    Mutex m_CacheMutex;
};

void InitializeAsyncReadManager();
void CleanupAsyncReadManager();
void AsyncReadRequest(AsyncReadCommand& command);
void AsyncReadWaitDone(AsyncReadCommand& command);
void SyncReadRequest(AsyncReadCommand& command);
// Closes the cached handle of the path, e.g. before the file is deleted or rewritten.
void AsyncReadForceCloseFile(const core::string& path);

// A byte range inside a file, as stored in serialized data.
struct StreamedResource
{
    core::string m_Source;
    uint64_t m_Offset = 0;
    uint64_t m_Size = 0;

    bool operator==(const StreamedResource& other) const
    {
        return m_Source == other.m_Source && m_Offset == other.m_Offset && m_Size == other.m_Size;
    }
    bool operator!=(const StreamedResource& other) const { return !(*this == other); }

    static const char* GetTypeString() { return "StreamedResource"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }

    // The stored form: the path, padding to 4 bytes, then offset and size.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Source, "m_Source");
        transfer.Align();
        transfer.Transfer(m_Offset, "m_Offset");
        transfer.Transfer(m_Size, "m_Size");
    }
};
