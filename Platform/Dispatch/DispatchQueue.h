#pragma once
// Dispatch queues: the main queue (blocks run on the main run loop's turns,
// in posting order) and the global queues (concurrent worker threads; blocks
// start in submission order within a priority, higher priorities first).
// Every function here may be called from any thread.

#include <cstdint>
#include <functional>

namespace dispatch
{
typedef std::function<void()> Block;

enum QueuePriority : int32_t
{
    kQueuePriorityHigh = 2,
    kQueuePriorityDefault = 0,
    kQueuePriorityLow = -2,
    kQueuePriorityBackground = INT16_MIN,
};

// A queue lives as long as the process; never freed by callers.
class Queue;

Queue* GetMainQueue();
// Priorities between the named ones round down to the next named one.
Queue* GetGlobalQueue(int32_t priority);

bool IsMainQueue(const Queue* queue);
// The thread that started the process (its static initialisers), which runs
// the main run loop.
bool IsMainThread();

// Runs the block later on the queue; returns at once.
void Async(Queue* queue, Block block);
// Runs the block on the queue and returns when it has run. On the main queue
// from the main thread it runs inline; from another thread it waits for the
// run loop's next turn (which the main thread must be turning), and returns
// without running it when the run loop drops its posted work. On a global
// queue it runs on the calling thread.
void Sync(Queue* queue, Block block);
// Async once the dispatch clock (DispatchClock.h) has advanced by the delay.
void After(double delaySeconds, Queue* queue, Block block);
} // namespace dispatch
