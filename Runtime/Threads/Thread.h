#pragma once
// The engine's thread: a named platform thread with its own temporary
// allocator that runs one entry function and can be asked to quit and joined.
// Name, priority, temporary allocator size and entry are set by the creating
// thread before Run and only read afterwards.

#include "Runtime/Threads/PlatformThread.h"

#include <cstdint>

class Thread
{
public:
    typedef void* (*EntryFunction)(void* userData);

    Thread();
    ~Thread();

    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the thread. A stack size of 0 is the platform default. False when
    // the system could not create it (running is cleared again).
    bool Run(EntryFunction entry, void* userData, size_t stackSize = 0, int processor = -1);
    // Joins the thread, raising the quit flag first when `signalQuit` is set.
    void WaitForExit(bool signalQuit = true);
    // The entry function polls IsQuitSignaled.
    void SignalQuit();
    bool IsQuitSignaled() const;
    bool IsRunning() const;

    void SetPriority(ThreadPriority priority);
    ThreadPriority GetPriority() const { return m_Priority; }

    // The text is not copied: it must outlive the thread.
    void SetName(const char* name) { m_Name = name; }
    const char* GetName() const { return m_Name; }

    void SetTempAllocatorSize(uint64_t size) { m_TempAllocatorSize = size; }
    uint64_t GetTempAllocatorSize() const { return m_TempAllocatorSize; }

    static void Sleep(double seconds);
    static ThreadId GetCurrentThreadID() { return PlatformThread::GetCurrentThreadID(); }
    static bool CurrentThreadIsMainThread() { return pthread_equal(GetCurrentThreadID(), mainThreadId) != 0; }

    // The thread that ran static initialisation; the runtime start-up records it again.
    static ThreadId mainThreadId;

    static constexpr uint64_t kDefaultTempAllocatorSize = 0x10000;

private:
    friend class PlatformThread;
    static void* RunThreadWrapper(void* self);

    PlatformThread m_Thread;
    void* m_UserData;
    EntryFunction m_EntryPoint;
    volatile bool m_Running;
    volatile bool m_QuitRequested;
    ThreadPriority m_Priority;
    uint64_t m_TempAllocatorSize;
    const char* m_Name;
};
