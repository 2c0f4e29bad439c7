#pragma once
// An operation queue: operations start in the order they were added, on the
// queue's own threads, at most maxConcurrentOperationCount at a time (1, the
// default, makes it serial). Any thread may add; destroying the queue runs
// what is queued, then joins its threads. Threads start as work needs them.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace foundation
{
class OperationQueue
{
public:
    OperationQueue();
    // A count of 0 is taken as 1.
    explicit OperationQueue(size_t maxConcurrentOperationCount, std::string name = std::string());
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    void AddOperation(std::function<void()> operation);
    // Blocks until every operation added so far has run; not from an operation.
    void WaitUntilAllOperationsAreFinished();

    size_t maxConcurrentOperationCount() const { return m_MaxConcurrent; }
    const std::string& name() const { return m_Name; }

private:
    void Run();

    const size_t m_MaxConcurrent;
    const std::string m_Name;
    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::condition_variable m_Idle;
    std::deque<std::function<void()>> m_Operations;
    size_t m_Running = 0;
    size_t m_Waiting = 0;
    bool m_Stopping = false;
    std::vector<std::thread> m_Threads;
};
} // namespace foundation
