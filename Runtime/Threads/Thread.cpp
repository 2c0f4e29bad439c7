/*
 * Starts a platform thread, runs one entry function on it and joins it. Run stores the entry, its
 * argument and the flags before it creates the thread; on the new thread RunThreadWrapper sets up
 * per-thread memory, calls the entry and clears m_Running ahead of its own clean-up. Quitting is
 * cooperative: SignalQuit only raises a flag, which the entry function has to poll.
 */
#include "Runtime/Threads/Thread.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/AtomicOps.h"
#include "Runtime/Threads/ThreadHelper.h"

ThreadId Thread::mainThreadId;

namespace
{
// Runs ahead of ordinary statics, whose initialisers may already log.
struct RecordMainThread
{
    RecordMainThread() { Thread::mainThreadId = pthread_self(); }
};
RecordMainThread gRecordMainThread __attribute__((init_priority(101)));
}

Thread::Thread()
    : m_UserData(nullptr)
    , m_EntryPoint(nullptr)
    , m_Running(false)
    , m_QuitRequested(false)
    , m_Priority(kThreadPriorityNormal)
    , m_TempAllocatorSize(kDefaultTempAllocatorSize)
    , m_Name(nullptr)
{
}

// Tests the handle and not m_Running, which the wrapper clears while it still has clean-up to do.
Thread::~Thread()
{
    // The running thread still uses this object.
    if (m_Thread.HasHandle())
        WaitForExit(true);
}

bool Thread::Run(EntryFunction entry, void* userData, size_t stackSize, int processor)
{
    AtomicStore(&m_QuitRequested, false);
    m_EntryPoint = entry;
    m_UserData = userData;
    // Set before Create: a short entry may finish first, and storing true afterwards would
    // overwrite the wrapper's false.
    AtomicStore(&m_Running, true);
    AtomicMemoryBarrier();
    if (!m_Thread.Create(this, stackSize, processor))
    {
        AtomicStore(&m_Running, false);
        AtomicMemoryBarrier();
        return false;
    }
    return true;
}

void Thread::WaitForExit(bool signalQuit)
{
    if (IsRunning() && signalQuit)
        SignalQuit();
    m_Thread.Join(this);
    AtomicStore(&m_Running, false);
    AtomicMemoryBarrier();
}

void Thread::SignalQuit()
{
    AtomicStore(&m_QuitRequested, true);
    AtomicMemoryBarrier();
}

bool Thread::IsQuitSignaled() const
{
    return AtomicLoad(&m_QuitRequested, kAtomicAcquire);
}

bool Thread::IsRunning() const
{
    return AtomicLoad(&m_Running, kAtomicAcquire);
}

void Thread::SetPriority(ThreadPriority priority)
{
    if (priority == m_Priority)
        return;
    m_Priority = priority;
    // Outside a run the new value is only stored.
    if (IsRunning())
        m_Thread.UpdatePriority(this);
}

void Thread::Sleep(double seconds)
{
    ThreadHelper::SleepInSeconds(seconds);
}

void* Thread::RunThreadWrapper(void* self)
{
    Thread* thread = static_cast<Thread*>(self);
    MemoryManager::ThreadInitialize(thread->m_TempAllocatorSize);
    thread->m_Thread.Enter(thread);
    ThreadHelper::SetThreadName(thread);
    void* result = thread->m_EntryPoint(thread->m_UserData);
    AtomicStore(&thread->m_Running, false);
    AtomicMemoryBarrier();
    MemoryManager::ThreadCleanup();
    thread->m_Thread.Exit(thread, result);
    return result;
}
