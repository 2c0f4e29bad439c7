/*
 * Serves file reads on one worker thread, with a synchronous path beside it. Request queues a
 * caller-owned command and wakes the worker, which takes the whole queue at once, reads each
 * command through a small cache of open files and publishes the result in its status. m_QueueMutex
 * guards the queue and the handshake between status and waiting, m_CacheMutex the open files; the
 * two are never held together. InitializeAsyncReadManager must run before the free request
 * functions, which use the manager without a null test.
 */
#include "Runtime/File/AsyncReadManager.h"

#include "Runtime/Logging/LogAssert.h"

namespace
{
    AsyncReadManagerThreaded* gAsyncReadManager = nullptr;
    const size_t kReservedCommands = 16;
}

AsyncReadCommand::AsyncReadCommand()
    : path(kMemString)
    , buffer(nullptr)
    , size(0)
    , offset(0)
    , status(kReadNotRequested)
    , cancel(0)
    , userData(nullptr)
    , waiting(false)
{
}

OpenFileCache::OpenFileCache(MemLabelId label)
    : m_Label(label)
    , m_UseCounter(0)
{
    for (Slot& slot : m_Slots)
    {
        slot.path = core::string(label);
        slot.stamp = 0;
    }
}

OpenFileCache::~OpenFileCache()
{
    ForceCloseAll();
}

void OpenFileCache::CloseSlot(Slot& slot)
{
    slot.file.Close();
    slot.path.clear();
    slot.stamp = 0;
}

// The returned pointer is into a slot that a later call may close and reuse, so the caller keeps
// the cache locked until its read is finished.
File* OpenFileCache::OpenCached(const core::string& path)
{
    // Counted up before use, so the first stamp is 1 and 0 can mean an empty slot.
    m_UseCounter++;
    for (Slot& slot : m_Slots)
    {
        if (slot.stamp != 0 && slot.path == path)
        {
            slot.stamp = m_UseCounter;
            return &slot.file;
        }
    }

    Slot* oldest = &m_Slots[0];
    for (Slot& slot : m_Slots)
    {
        // Picks the least recently used slot: with stamps 5, 2 and 7 the second goes. An empty
        // slot has stamp 0 and so is taken before any open file is closed.
        if (slot.stamp < oldest->stamp)
            oldest = &slot;
    }
    if (oldest->file.IsValid())
        oldest->file.Close();

    if (oldest->file.Open(path, kFilePermissionRead, File::kNormalBehavior))
    {
        oldest->stamp = m_UseCounter;
        oldest->path = path;
        return &oldest->file;
    }
    core::string message = "Could not open file " + path + " for read";
    DebugStringToFile(message.c_str(), 0, __FILE__, __LINE__, kLogMessageFlagError);
    // The previous file is already closed, so the slot is marked empty. The failure is not
    // remembered: the next request for this path tries to open it again.
    oldest->stamp = 0;
    oldest->path.clear();
    return nullptr;
}

void OpenFileCache::ForceClose(const core::string& path)
{
    for (Slot& slot : m_Slots)
    {
        if (slot.stamp != 0 && slot.path == path)
            CloseSlot(slot);
    }
}

void OpenFileCache::ForceCloseAll()
{
    for (Slot& slot : m_Slots)
    {
        if (slot.file.IsValid())
            CloseSlot(slot);
    }
}

AsyncReadManagerThreaded::AsyncReadManagerThreaded(MemLabelId label)
    : m_Label(label)
    , m_Pending(label)
    , m_Cache(label)
{
    m_Pending.reserve(kReservedCommands);
    m_Thread.SetName("AsyncReadManager");
    // Started last, because the thread uses the queue and the cache as soon as it runs.
    m_Thread.Run(ThreadEntry, this);
}

AsyncReadManagerThreaded::~AsyncReadManagerThreaded()
{
    // Quit is set before the wake-up; the other way round, the worker could wake, see no quit and
    // block again, and WaitForExit would never return.
    m_Thread.SignalQuit();
    m_Wake.Signal();
    m_Thread.WaitForExit(true);

    // Nothing will read these any more: a thread blocked on one would sleep forever.
    Mutex::AutoLock lock(m_QueueMutex);
    for (AsyncReadCommand* command : m_Pending)
    {
        if (command->waiting)
        {
            command->status = AsyncReadCommand::kReadFailed;
            command->semaphore.Signal();
        }
    }
    m_Pending.clear();
}

void* AsyncReadManagerThreaded::ThreadEntry(void* self)
{
    static_cast<AsyncReadManagerThreaded*>(self)->ThreadLoop();
    return nullptr;
}

void AsyncReadManagerThreaded::ThreadLoop()
{
    dynamic_array<AsyncReadCommand*> pass(m_Label);
    pass.reserve(kReservedCommands);
    while (!m_Thread.IsQuitSignaled())
    {
        m_Wake.WaitForSignal();
        {
            Mutex::AutoLock lock(m_QueueMutex);
            // Taking the queue in one go keeps the lock short, so Request does not wait behind
            // file reads. Later wake-ups may find the queue empty and make an empty pass.
            pass.assign(m_Pending.begin(), m_Pending.end());
            m_Pending.clear();
        }
        for (AsyncReadCommand* command : pass)
        {
            bool ok = false;
            // Tested just before the read: cancelling later does not stop it. A cancelled command
            // ends as kReadFailed.
            if (command->cancel == 0)
            {
                Mutex::AutoLock lock(m_CacheMutex);
                ok = ReadThroughCache(*command);
            }
            SetStatusInternal(*command, ok ? AsyncReadCommand::kReadDone : AsyncReadCommand::kReadFailed);
        }
        pass.clear();
    }
}

bool AsyncReadManagerThreaded::ReadThroughCache(AsyncReadCommand& command)
{
    File* file = m_Cache.OpenCached(command.path);
    if (file == nullptr)
        return false;
    // A short read is a failure: 60 bytes out of 100 asked for returns false, though the buffer
    // may have been written.
    return file->Read(command.offset, command.buffer, size_t(command.size)) == command.size;
}

void AsyncReadManagerThreaded::SetStatusInternal(AsyncReadCommand& command, AsyncReadCommand::Status status)
{
    // A caller that polls may free the command as soon as the status changes:
    // nothing but a waiter's semaphore is touched after it.
    Mutex::AutoLock lock(m_QueueMutex);
    bool wake = command.waiting;
    command.status = status;
    if (wake)
        command.semaphore.Signal();
}

void AsyncReadManagerThreaded::Request(AsyncReadCommand& command)
{
    {
        Mutex::AutoLock lock(m_QueueMutex);
        // Set under the lock, before the worker can take the command; set later, it could
        // overwrite a finished status. The command and its buffer must outlive the queued state.
        command.status = AsyncReadCommand::kReadQueued;
        m_Pending.push_back(&command);
    }
    m_Wake.Signal();
}

void AsyncReadManagerThreaded::WaitDone(AsyncReadCommand& command)
{
    if (command.status != AsyncReadCommand::kReadQueued)
        return;
    m_QueueMutex.Lock();
    // Checked again under the lock that SetStatusInternal takes: either the result is seen here,
    // or the worker sees waiting and signals. Without this, a read finishing in between would
    // leave the caller asleep.
    if (command.status != AsyncReadCommand::kReadQueued)
    {
        m_QueueMutex.Unlock();
        return;
    }
    command.waiting = true;
    m_QueueMutex.Unlock();
    command.semaphore.WaitForSignal();
    command.waiting = false;
}

void AsyncReadManagerThreaded::SyncRequest(AsyncReadCommand& command)
{
    // Runs on the caller's thread and waits for at most the cache user ahead of it, not for the
    // queue. The cancel flag is not looked at.
    Mutex::AutoLock lock(m_CacheMutex);
    command.status = ReadThroughCache(command) ? AsyncReadCommand::kReadDone : AsyncReadCommand::kReadFailed;
}

void AsyncReadManagerThreaded::ForceCloseFile(const core::string& path)
{
    // Waits for a read in progress, so a file is not closed under it. A later request for the path
    // opens it anew.
    Mutex::AutoLock lock(m_CacheMutex);
    m_Cache.ForceClose(path);
}

void InitializeAsyncReadManager()
{
    if (gAsyncReadManager == nullptr)
        gAsyncReadManager = VORLA_NEW(AsyncReadManagerThreaded, kMemFile)(kMemFile);
}

void CleanupAsyncReadManager()
{
    VORLA_DELETE(gAsyncReadManager, kMemFile);
}

void AsyncReadRequest(AsyncReadCommand& command)
{
    gAsyncReadManager->Request(command);
}

void AsyncReadWaitDone(AsyncReadCommand& command)
{
    gAsyncReadManager->WaitDone(command);
}

void SyncReadRequest(AsyncReadCommand& command)
{
    gAsyncReadManager->SyncRequest(command);
}

void AsyncReadForceCloseFile(const core::string& path)
{
    gAsyncReadManager->ForceCloseFile(path);
}
