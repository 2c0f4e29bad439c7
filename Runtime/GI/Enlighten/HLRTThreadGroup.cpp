/*
 * Runs a batch of kit tasks on a fixed set of threads that sleep between batches. Init builds one
 * thread and one wrapper per slot, Run hands task i to wrapper i and waits for them all, and
 * Shutdown or the destructor stops and frees them. Caller and worker meet in the wrapper, whose
 * start and done semaphores pass the task back and forth.
 */
#include "Runtime/GI/Enlighten/HLRTThreadGroup.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>

// The task pointer is written by Run before the start signal and cleared by
// the worker before the done signal; the two semaphores order both accesses.
struct TaskProcessorWrapper
{
    Thread* thread = nullptr;
    Enlighten::TaskProcessor* task = nullptr;
    PlatformSemaphore start;
    PlatformSemaphore done;
};

int ThreadCountForCPUUsage(int usagePercent, int processorCount)
{
    const float usage = std::clamp(float(usagePercent) / 100.0f, 0.0f, 1.0f);
    // Truncation comes before the floor of 1: 30 % of 8 processors is 2.4, so 2 threads, while 10
    // % of 4 is 0.4, so 0, raised to 1.
    const int count = std::min(int(float(processorCount) * usage), processorCount);
    return count > 1 ? count : 1;
}

int ComputeThreadCount(int processorCount)
{
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    // Without graphics settings the usage is 0, which still yields one thread.
    const int usage = settings != nullptr ? settings->GetActiveTierSettings().realtimeGICPUUsage : 0;
    return ThreadCountForCPUUsage(usage, processorCount);
}

HLRTThreadGroup* HLRTThreadGroup::Create(int count)
{
    return VORLA_NEW(HLRTThreadGroup, kMemGI)(count);
}

HLRTThreadGroup::HLRTThreadGroup(int count) : m_ThreadCount(count), m_Threads(kMemGI), m_Wrappers(kMemGI)
{
}

HLRTThreadGroup::~HLRTThreadGroup()
{
    ClearData();
}

void HLRTThreadGroup::Release()
{
    HLRTThreadGroup* self = this;
    VORLA_DELETE(self, kMemGI);
}

void HLRTThreadGroup::Init()
{
    ClearData();
    m_Threads.resize_initialized(size_t(GetNumThreads()), nullptr);
    m_Wrappers.resize_initialized(size_t(GetNumThreads()), nullptr);
    AllocData();
    StartupThreads();
}

void HLRTThreadGroup::Shutdown()
{
    ClearData();
}

void HLRTThreadGroup::AllocData()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        m_Threads[i] = VORLA_NEW(Thread, kMemGI)();
        m_Wrappers[i] = VORLA_NEW(TaskProcessorWrapper, kMemGI)();
        m_Wrappers[i]->start.Create();
        m_Wrappers[i]->done.Create();
    }
}

void HLRTThreadGroup::StartupThreads()
{
    printf_console("Setting up %d worker threads for Enlighten.\n", GetNumThreads());
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        TaskProcessorWrapper& wrapper = *m_Wrappers[i];
        wrapper.task = nullptr;
        wrapper.thread = m_Threads[i];
        wrapper.start.Reset();
        m_Threads[i]->SetName("EnlightenWorker");
        m_Threads[i]->Run(&TUpdateFunction, &wrapper, 0, -1);
    }
}

void* HLRTThreadGroup::TUpdateFunction(void* data)
{
    TaskProcessorWrapper& wrapper = *static_cast<TaskProcessorWrapper*>(data);
    Thread& thread = *wrapper.thread;
    thread.SetPriority(kThreadPriorityBelowNormal);
    printf_console("  Thread -> id: %llx -> priority: %d \n",
                   (unsigned long long)(uintptr_t)Thread::GetCurrentThreadID(), int(thread.GetPriority()));
    while (!thread.IsQuitSignaled())
    {
        wrapper.start.WaitForSignal();
        // ExitThreads wakes a parked worker with the same signal, so quitting is checked again
        // before a task is looked at.
        if (thread.IsQuitSignaled())
            break;
        if (wrapper.task != nullptr)
            (*wrapper.task)();
        wrapper.task = nullptr;
        // Must come before the done signal: once Run returns, the next Run may signal start, and a
        // later reset would wipe that out.
        wrapper.start.Reset();
        wrapper.done.Signal();
    }
    return nullptr;
}

void HLRTThreadGroup::Run(Enlighten::TaskProcessor* tasks, const char*)
{
    // Before Init there are no wrappers, so nothing runs. The tasks array needs one entry per
    // thread.
    const size_t count = std::min(size_t(GetNumThreads()), m_Wrappers.size());
    for (size_t i = 0; i < count; ++i)
    {
        m_Wrappers[i]->task = tasks + i;
        // Reset before start, or a fast worker's done signal could be erased and the wait below
        // never end.
        m_Wrappers[i]->done.Reset();
        m_Wrappers[i]->start.Signal();
    }
    for (size_t i = 0; i < count; ++i)
        m_Wrappers[i]->done.WaitForSignal();
}

void HLRTThreadGroup::ExitThreads()
{
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        if (m_Threads[i] == nullptr)
            continue;
        // Quit is set before the wake-up; otherwise the worker could wake, see no quit and park
        // again.
        m_Threads[i]->SignalQuit();
        m_Wrappers[i]->start.Signal();
        m_Threads[i]->WaitForExit();
    }
}

void HLRTThreadGroup::ClearData()
{
    // Joins the threads first, since they use the wrappers and semaphores freed below.
    ExitThreads();
    for (size_t i = 0; i < m_Threads.size(); ++i)
    {
        VORLA_DELETE(m_Threads[i], kMemGI);
        if (m_Wrappers[i] != nullptr)
        {
            m_Wrappers[i]->start.Destroy();
            m_Wrappers[i]->done.Destroy();
            VORLA_DELETE(m_Wrappers[i], kMemGI);
        }
    }
}
