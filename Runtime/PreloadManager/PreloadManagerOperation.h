#pragma once
// Base of asynchronous loading work. Performed once on the preload thread,
// then integrated on the main thread: piece by piece within a per-frame
// budget, then in one final step. Shared by reference count (queue + creator).

#include "Runtime/Core/String.h"
#include "Runtime/Misc/AsyncOperation.h"

#include <atomic>
#include <cstdint>

class PreloadManagerOperation : public AsyncOperation
{
public:
    enum State
    {
        kQueuedOrPerforming = 0,
        kPerformed = 1,
        kDone = 2,
    };

    explicit PreloadManagerOperation(MemLabelId label) : AsyncOperation(label) {}

    bool IsDone() override { return m_State.load(std::memory_order_acquire) == kDone; }
    float GetProgress() override { return m_Progress.load(std::memory_order_relaxed); }
    int GetPriority() override { return m_Priority; }
    void SetPriority(int priority) override { m_Priority = priority; }

    // Milliseconds: perform, final main-thread step, time-sliced total, whole.
    virtual void SetFinalTiming(float, float, float, float) {}
    // Preload thread.
    virtual void Perform() = 0;
    // Main thread; true when the time-sliced part is finished.
    virtual bool IntegrateTimeSliced(int) { return true; }
    // Main thread, once, after Perform and the time-sliced part.
    virtual void IntegrateMainThread() = 0;
    virtual bool MustCompleteNextFrame() { return false; }
    // False: no other operation is performed until this one is integrated.
    virtual bool GetAllowParallelExecution() { return true; }
    virtual core::string GetDebugName() { return core::string(); }

    int GetState() const { return m_State.load(std::memory_order_acquire); }

protected:
    // Written by the preload thread while it loads, read by the main thread.
    std::atomic<float> m_Progress{0.0f};

private:
    friend class PreloadManager;

    std::atomic<int32_t> m_State{kQueuedOrPerforming};
    uint64_t m_StartTime = 0;
    uint64_t m_TimeSlicedIntegration = 0;
    uint64_t m_PerformDuration = 0;
    int32_t m_Priority = 0;
};
