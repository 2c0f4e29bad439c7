#pragma once
// What the queues, the clock and the timer sources share inside the library.

#include "Platform/Dispatch/DispatchQueue.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace dispatch
{
struct TimerState
{
    Queue* queue = nullptr;
    std::mutex mutex;
    Block handler;
    double startDelay = 0.0;
    double interval = 1.0;
    bool resumed = false;
    bool cancelled = false;
    // A firing is queued or running; later ones fold into it.
    bool inFlight = false;
    std::atomic<uint64_t> fired{0};
};

namespace internal
{
// Wakes a thread waiting for a block elsewhere once it has run, or once it
// was dropped unrun.
struct SyncWait
{
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;

    void Finish()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            finished = true;
        }
        done.notify_all();
    }

    void Wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [this]() { return finished; });
    }
};

// Runs the block on a global queue, or posts it to the main run loop.
void Submit(Queue* queue, Block block);

// Delayed work on the dispatch clock, fired in due order, then in order of
// scheduling.
void Schedule(double due, Queue* queue, Block block);
void ScheduleTimer(double due, const std::shared_ptr<TimerState>& timer);
void Unschedule(const TimerState* timer);

// One firing of the timer on its queue. Returns false when it was folded
// into one still in flight or the timer is cancelled; otherwise done runs
// once the handler has returned, or once the firing was dropped unrun.
bool FireTimer(const std::shared_ptr<TimerState>& timer, Block done);
} // namespace internal
} // namespace dispatch
