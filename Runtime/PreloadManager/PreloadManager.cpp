/*
 * An operation moves from the waiting queue to the integrating queue when the preload thread
 * selects it, before Perform runs, and leaves when the main thread takes its final step. Both
 * queues change only under m_QueueMutex, while the operation's atomic state tells the main thread
 * when Perform has ended. Two semaphores link the threads: one wakes the preload thread for queued
 * work, the other holds it back after an operation that forbids parallel execution. Stop must keep
 * integrating while the thread winds down, because the thread may be waiting for that.
 */
#include "Runtime/PreloadManager/PreloadManager.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/PreloadManager/AsyncUploadHooks.h"
#include "Runtime/PreloadManager/PreloadManagerOperation.h"
#include "Runtime/PreloadManager/PreloadTicks.h"
#include "Runtime/Threads/AtomicOps.h"

#include <climits>

namespace
{
constexpr size_t kPreloadStackSize = 0x20000;
constexpr uint64_t kPreloadTempAllocatorSize = 0x40000;
constexpr int kWaitStepBudget = 16;

void* NoDomain() { return nullptr; }
void NoAttach(void*) {}
void NoDetach() {}
bool NotProcessing() { return false; }
void NoProceduralUpdate(bool) {}

// Working defaults from the start let callers invoke a hook without a null check.
PreloadManagerHooks s_Hooks{&NoDomain, &NoAttach, &NoDetach, &NotProcessing, &NoProceduralUpdate};

PreloadManager* s_PreloadManager = nullptr;
}

void SetPreloadManagerHooks(const PreloadManagerHooks& hooks)
{
    s_Hooks.getCurrentDomain = hooks.getCurrentDomain ? hooks.getCurrentDomain : &NoDomain;
    s_Hooks.attachThread = hooks.attachThread ? hooks.attachThread : &NoAttach;
    s_Hooks.detachThread = hooks.detachThread ? hooks.detachThread : &NoDetach;
    s_Hooks.proceduralIsProcessing = hooks.proceduralIsProcessing ? hooks.proceduralIsProcessing : &NotProcessing;
    s_Hooks.proceduralUpdate = hooks.proceduralUpdate ? hooks.proceduralUpdate : &NoProceduralUpdate;
}

const PreloadManagerHooks& GetPreloadManagerHooks()
{
    return s_Hooks;
}

CallbackArray1<bool>& PreloadManager::GetLoadingActivityCallbacks()
{
    static CallbackArray1<bool> s_Callbacks;
    return s_Callbacks;
}

PreloadManager::PreloadManager()
    : m_ThreadLaunched(false)
    , m_Quit(false)
    , m_Waiting(kMemManager)
    , m_Integrating(kMemManager)
    , m_ScriptingDomain(nullptr)
{
    m_Thread.SetName("VorlaPreload");
    m_Thread.SetPriority(kThreadPriorityBelowNormal);
}

PreloadManager::~PreloadManager()
{
    Stop();
}

// The budget does not simply grow with the level: level 2 gives 10 ms, level 3 drops to 4 and
// level 4 gives 50.
int PreloadManager::GetBudgetForPriorityLevel(int level)
{
    switch (level)
    {
        case 0: return 2;
        case 1: return 4;
        case 2: return 10;
        case 3: return 4;
        case 4: return 50;
        default: return 4;
    }
}

void PreloadManager::AddToQueue(PreloadManagerOperation* operation)
{
    Mutex::AutoLock lock(m_QueueMutex);
    // The reference is taken before the preload thread can see the operation. Each queued
    // operation gets one signal, matching the one operation handled per wake-up.
    operation->Retain();
    m_Waiting.push_back(operation);
    PublishQueueSizes();
    m_QueueSemaphore.Signal();
}

bool PreloadManager::IsLoadingOrQueued()
{
    Mutex::AutoLock lock(m_QueueMutex);
    return !m_Waiting.empty() || !m_Integrating.empty();
}

void PreloadManager::PublishQueueSizes()
{
    m_WaitingCount.store(uint32_t(m_Waiting.size()), std::memory_order_release);
    m_IntegratingCount.store(uint32_t(m_Integrating.size()), std::memory_order_release);
}

// Tests the published count first to avoid the lock, then checks again under it. The returned
// pointer carries no new reference; the queue's own keeps it valid until the main thread removes
// it.
PreloadManagerOperation* PreloadManager::PeekIntegrateQueue()
{
    if (m_IntegratingCount.load(std::memory_order_acquire) == 0)
        return nullptr;
    Mutex::AutoLock lock(m_QueueMutex);
    return m_Integrating.empty() ? nullptr : m_Integrating[0];
}

void PreloadManager::UpdatePreloading()
{
    bool mustComplete = false;
    bool queued = false;
    if (m_WaitingCount.load(std::memory_order_acquire) != 0 || m_IntegratingCount.load(std::memory_order_acquire) != 0)
    {
        Mutex::AutoLock lock(m_QueueMutex);
        for (PreloadManagerOperation* op : m_Waiting)
            mustComplete |= op->MustCompleteNextFrame();
        for (PreloadManagerOperation* op : m_Integrating)
            mustComplete |= op->MustCompleteNextFrame();
        queued = !m_Waiting.empty() || !m_Integrating.empty();
    }
    // One urgent operation in either queue makes this call finish everything queued, ignoring the
    // frame budget.
    if (mustComplete)
    {
        WaitForAllAsyncOperationsToComplete();
        return;
    }

    int budget = GetIntegrationBudget();
    // With both queues empty the steps integrate nothing and the clock is
    // not read; one queued meanwhile starts the budget after its first step.
    uint64_t start = queued ? GetPreloadTicks() : 0;
    int remaining = budget;
    // A step returning false ends the frame's work even with time left, since the front operation
    // cannot advance now.
    while (UpdatePreloadingSingleStep(kPreloadingNone, remaining))
    {
        if (!queued)
        {
            start = GetPreloadTicks();
            queued = true;
        }
        // With a budget of 10 ms and 3 ms elapsed, the next step gets 7; at 10 ms or more the loop
        // ends.
        remaining = budget - static_cast<int>(ElapsedWholeMilliseconds(start));
        if (remaining <= 0)
            break;
    }
    GetLoadingActivityCallbacks().Invoke(false);
}

// Advances only the front operation. Upload and procedural work run first, even when nothing is
// there to integrate.
bool PreloadManager::UpdatePreloadingSingleStep(int flags, int budgetMilliseconds)
{
    bool stopping = (flags & kPreloadingStopping) != 0;
    LaunchLoadingThreadIfNeeded(stopping);
    GetAsyncUploadHooks().timeSlicedUpdate();
    if (s_Hooks.proceduralIsProcessing())
        s_Hooks.proceduralUpdate(stopping);

    PreloadManagerOperation* op = PeekIntegrateQueue();
    if (op == nullptr)
        return false;

    // Must be read before the slice below. If kPerformed is seen here, every record Perform queued
    // is visible to the slice, so a drained queue is final; read afterwards, it could hide records
    // added in between.
    int state = op->m_State.load(std::memory_order_acquire);

    uint64_t sliceStart = GetPreloadTicks();
    bool sliced = op->IntegrateTimeSliced(budgetMilliseconds);
    op->m_TimeSlicedIntegration += GetPreloadTicks() - sliceStart;
    if (!sliced)
        return false;

    // An operation that disallows activation stays at the front and holds back those behind it,
    // unless the manager is stopping or waiting for all.
    bool ready = stopping || op->GetAllowSceneActivation() || (flags & kPreloadingWaitingForAll) != 0;
    if (state != PreloadManagerOperation::kPerformed || !ready)
        return false;

    uint64_t finalStart = GetPreloadTicks();
    {
        // Removed before its final step, so a nested update from IntegrateMainThread cannot pick
        // the same operation again.
        Mutex::AutoLock lock(m_QueueMutex);
        m_Integrating.erase(m_Integrating.begin());
        PublishQueueSizes();
    }
    op->IntegrateMainThread();
    // Releases the preload thread from its wait in ProcessSingleOperation.
    if (!op->GetAllowParallelExecution())
        m_IntegrationDone.Signal();

    uint64_t now = GetPreloadTicks();
    // The whole time counts from the start of Perform, so time spent waiting in the queue is not
    // included.
    op->SetFinalTiming(static_cast<float>(TicksToMilliseconds(op->m_PerformDuration)),
                       static_cast<float>(TicksToMilliseconds(now - finalStart)),
                       static_cast<float>(TicksToMilliseconds(op->m_TimeSlicedIntegration)),
                       static_cast<float>(TicksToMilliseconds(now - op->m_StartTime)));

    AtomicMemoryBarrier();
    // Published after integration and timing, so whoever sees IsDone return true also sees their
    // results. The queue's reference goes last, as the release may destroy the operation.
    op->m_State.store(PreloadManagerOperation::kDone, std::memory_order_release);
    op->InvokeCoroutine();
    op->Release();
    return true;
}

void PreloadManager::LaunchLoadingThreadIfNeeded(bool stopping)
{
    if (m_Thread.IsRunning() || stopping || m_WaitingCount.load(std::memory_order_acquire) == 0)
        return;
    {
        Mutex::AutoLock lock(m_QueueMutex);
        if (m_Waiting.empty())
            return;
    }
    // An earlier run is waited for before the same thread object is started again.
    if (m_ThreadLaunched)
        m_Thread.WaitForExit(false);
    // The domain is fetched on the launching thread and handed to Run through this member.
    m_ScriptingDomain = s_Hooks.getCurrentDomain();
    // Cleared before the start; a value left over from Stop would make the new thread exit at its
    // first wake-up.
    m_Quit.store(false, std::memory_order_release);
    m_Thread.SetTempAllocatorSize(kPreloadTempAllocatorSize);
    m_ThreadLaunched = m_Thread.Run(&PreloadManager::RunThunk, this, kPreloadStackSize);
}

void* PreloadManager::RunThunk(void* self)
{
    static_cast<PreloadManager*>(self)->Run();
    return nullptr;
}

void PreloadManager::Run()
{
    s_Hooks.attachThread(m_ScriptingDomain);
    m_ScriptingDomain = nullptr;
    for (;;)
    {
        m_QueueSemaphore.WaitForSignal();
        m_PauseMutex.Lock();
        m_PauseMutex.Unlock();
        GlobalCallbacks::Get().preloadThreadWokeUp.Invoke();
        // Checked before selecting work, so operations still waiting at shutdown remain for Stop
        // to clean up.
        if (m_Quit.load(std::memory_order_acquire))
        {
            s_Hooks.detachThread();
            return;
        }
        ProcessSingleOperation();
        MemoryManager::ThreadTempAllocFrameMaintenance();
    }
}

PreloadManagerOperation* PreloadManager::PrepareProcessingPreloadOperation()
{
    Mutex::AutoLock lock(m_QueueMutex);
    if (m_Waiting.empty())
        return nullptr;
    size_t chosen = 0;
    int best = m_Waiting[0]->GetPriority();
    for (size_t i = 1; i < m_Waiting.size(); ++i)
    {
        int priority = m_Waiting[i]->GetPriority();
        // The strict comparison keeps queue order among equals: priorities 0, 5, 5 select index 1.
        if (priority > best)
        {
            best = priority;
            chosen = i;
        }
    }
    PreloadManagerOperation* op = m_Waiting[chosen];
    m_Waiting.erase(m_Waiting.begin() + chosen);
    // Both moves happen under one lock, so IsLoadingOrQueued never misses the operation between
    // queues. Being listed before Perform also lets the main thread integrate slices while loading
    // continues.
    m_Integrating.push_back(op);
    PublishQueueSizes();
    return op;
}

void PreloadManager::ProcessSingleOperation()
{
    PreloadManagerOperation* op = PrepareProcessingPreloadOperation();
    if (op == nullptr)
        return;
    op->m_StartTime = GetPreloadTicks();
    op->Perform();
    op->m_PerformDuration = GetPreloadTicks() - op->m_StartTime;
    // Read before kPerformed is published, because from then on the main thread may finish and
    // release the operation.
    bool parallel = op->GetAllowParallelExecution();
    AtomicMemoryBarrier();
    op->m_State.store(PreloadManagerOperation::kPerformed, std::memory_order_release);
    if (!parallel)
        m_IntegrationDone.WaitForSignal();
}

void PreloadManager::WaitForAllAsyncOperationsToComplete()
{
    ThreadPriority previous = m_Thread.GetPriority();
    m_Thread.SetPriority(kThreadPriorityUserInitiated);
    // The waiting flag also completes operations that disallow activation. Callbacks receive true
    // while work remains and false after the last pass.
    while (IsLoadingOrQueued())
    {
        UpdatePreloadingSingleStep(kPreloadingWaitingForAll, kWaitStepBudget);
        SceneLoadingLoop();
        Thread::Sleep(0.001);
        GetLoadingActivityCallbacks().Invoke(IsLoadingOrQueued());
    }
    m_Thread.SetPriority(previous);
}

void PreloadManager::Stop()
{
    // Set before the signal so that the woken thread finds it.
    m_Quit.store(true, std::memory_order_release);
    AtomicMemoryBarrier();
    m_QueueSemaphore.Signal();

    // Joining at once could deadlock: the thread may be blocked until the main thread integrates a
    // non-parallel operation. Steps therefore continue until the thread has ended and nothing is
    // left to integrate.
    for (;;)
    {
        bool integrating;
        {
            Mutex::AutoLock lock(m_QueueMutex);
            integrating = !m_Integrating.empty();
        }
        if (!m_Thread.IsRunning() && !integrating)
            break;
        UpdatePreloadingSingleStep(kPreloadingStopping, INT_MAX);
        Thread::Sleep(0.01);
    }

    if (m_ThreadLaunched)
    {
        m_Thread.WaitForExit(false);
        m_ThreadLaunched = false;
    }
    // Unstarted operations leave their signals behind; a later thread must not wake for entries
    // removed below.
    m_QueueSemaphore.Reset();

    Mutex::AutoLock lock(m_QueueMutex);
    // These never reach kDone, so IsDone stays false for anyone still holding a reference.
    for (PreloadManagerOperation* op : m_Waiting)
    {
        op->CleanupCoroutine();
        op->Release();
    }
    m_Waiting.clear();
    PublishQueueSizes();
    m_ScriptingDomain = nullptr;
}

PreloadManager& GetPreloadManager()
{
    if (s_PreloadManager == nullptr)
        s_PreloadManager = VORLA_NEW(PreloadManager, kMemManager)();
    return *s_PreloadManager;
}

// Keeps the manager object; a later step with queued work launches the thread again.
void StopPreloadManager()
{
    if (s_PreloadManager != nullptr)
        s_PreloadManager->Stop();
}

void ReleasePreloadManager()
{
    if (s_PreloadManager != nullptr)
    {
        // The destructor runs Stop, so started operations are still integrated here.
        VORLA_DELETE(s_PreloadManager, kMemManager);
        s_PreloadManager = nullptr;
    }
}
