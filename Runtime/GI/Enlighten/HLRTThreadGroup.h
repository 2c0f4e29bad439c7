#pragma once
// The worker threads of the GI kit's solver: a fixed set of engine threads
// named "EnlightenWorker", each parked on a semaphore until the kit hands it
// a task. The manager creates a group each time it prepares a kit update
// manager; from then on the kit owns it and calls Init, Run, Shutdown and
// Release, all from one thread (the kit's update path).

#include "Platform/Enlighten/Enlighten.h"
#include "Runtime/Containers/dynamic_array.h"

class Thread;
struct TaskProcessorWrapper;

// Threads for a realtime-GI CPU usage in percent: processorCount x usage,
// truncated, at least 1 and at most processorCount.
int ThreadCountForCPUUsage(int usagePercent, int processorCount);
// The same for the active graphics tier's "realtimeGICPUUsage".
int ComputeThreadCount(int processorCount);

class HLRTThreadGroup : public Enlighten::IThreadGroup
{
public:
    // A group of count threads, none started until Init.
    static HLRTThreadGroup* Create(int count);

    void Release() override;
    ~HLRTThreadGroup() override;
    // (Re)creates and starts the threads.
    void Init() override;
    void Shutdown() override;
    int GetNumThreads() const override { return m_ThreadCount; }
    // Runs tasks[i] on thread i and returns when every thread is done; the
    // calling thread runs none itself.
    void Run(Enlighten::TaskProcessor* tasks, const char* name) override;

private:
    explicit HLRTThreadGroup(int count);
    void AllocData();
    void ClearData();
    void ExitThreads();
    void StartupThreads();
    static void* TUpdateFunction(void* wrapper);

    int m_ThreadCount;
    dynamic_array<Thread*> m_Threads;
    dynamic_array<TaskProcessorWrapper*> m_Wrappers;
};
