#pragma once
// A serial operation queue: operations run one at a time, in the order they
// were added, on the queue's own thread. Any thread may add; destroying the
// queue runs what is queued, then joins its thread.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace foundation
{
class OperationQueue
{
public:
    OperationQueue();
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void AddOperation(std::function<void()> operation);
    // Blocks until every operation added so far has run; not from an operation.
    void WaitUntilAllOperationsAreFinished();

private:
    void Run();

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Operations;
    bool m_Running = false;
    bool m_Stopping = false;
    std::thread m_Thread;
};
} // namespace foundation
