#pragma once
// Runs loading operations one at a time on the "VorlaPreload" thread, started
// on first need, and integrates them on the main thread within a per-frame
// budget chosen by the thread's priority level. Queueing, integration, Stop
// and waiting: main thread. Run, selection and Perform: preload thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/Semaphore.h"
#include "Runtime/Threads/Thread.h"

#include <atomic>

class PreloadManagerOperation;

enum UpdatePreloadingFlags
{
    kPreloadingNone = 0,
    kPreloadingStopping = 1 << 0,
    kPreloadingWaitingForAll = 1 << 1,
};

// What the preload thread asks of the managed runtime and of modules that
// load after this library. The scripting layer and the modules install
// themselves; until then the thread is not attached and no module runs.
struct PreloadManagerHooks
{
    void* (*getCurrentDomain)();
    void (*attachThread)(void* domain);
    void (*detachThread)();
    // The procedural-texture system's work while it is processing.
    bool (*proceduralIsProcessing)();
    void (*proceduralUpdate)(bool stopping);
};
// Null members fall back to the defaults.
void SetPreloadManagerHooks(const PreloadManagerHooks& hooks);
// Never null members.
const PreloadManagerHooks& GetPreloadManagerHooks();

class PreloadManager
{
public:
    PreloadManager();
    ~PreloadManager();

    PreloadManager(const PreloadManager&) = delete;
    PreloadManager& operator=(const PreloadManager&) = delete;

    // Takes one reference for the queue.
    void AddToQueue(PreloadManagerOperation* operation);
    // EarlyUpdate.UpdatePreloading.
    void UpdatePreloading();
    // True when it completed an operation.
    bool UpdatePreloadingSingleStep(int flags, int budgetMilliseconds);
    void WaitForAllAsyncOperationsToComplete();
    bool IsLoadingOrQueued();
    PreloadManagerOperation* PeekIntegrateQueue();

    // Finishes started operations in full; unstarted ones are cleaned up
    // without completion.
    void Stop();

    // Milliseconds per frame for a priority level of the preload thread.
    static int GetBudgetForPriorityLevel(int level);
    int GetIntegrationBudget() const { return GetBudgetForPriorityLevel(m_Thread.GetPriority()); }
    Thread& GetThread() { return m_Thread; }

    // Raised with whether loading is still going on (main thread).
    static CallbackArray1<bool>& GetLoadingActivityCallbacks();

private:
    void LaunchLoadingThreadIfNeeded(bool stopping);
    // Under m_QueueMutex, after every change to the queues.
    void PublishQueueSizes();
    PreloadManagerOperation* PrepareProcessingPreloadOperation();
    void ProcessSingleOperation();
    void Run();
    static void* RunThunk(void* self);

    Thread m_Thread;
    bool m_ThreadLaunched;
    std::atomic<bool> m_Quit;
    Semaphore m_QueueSemaphore;
    Semaphore m_IntegrationDone;
    Mutex m_QueueMutex;
    Mutex m_PauseMutex;
    dynamic_array<PreloadManagerOperation*> m_Waiting;
    dynamic_array<PreloadManagerOperation*> m_Integrating;
    // The queues' sizes, read without the lock by the main thread's steps: a
    // zero means nothing was queued before the read (release under the lock,
    // acquire here); an operation queued concurrently waits for the next step.
    std::atomic<uint32_t> m_WaitingCount{0};
    std::atomic<uint32_t> m_IntegratingCount{0};
    void* m_ScriptingDomain;
};

PreloadManager& GetPreloadManager();
void StopPreloadManager();
void ReleasePreloadManager();
