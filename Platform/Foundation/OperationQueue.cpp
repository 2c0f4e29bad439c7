#include "Platform/Foundation/OperationQueue.h"

namespace foundation
{
OperationQueue::OperationQueue() : OperationQueue(1) {}

OperationQueue::OperationQueue(size_t maxConcurrentOperationCount, std::string name)
    : m_MaxConcurrent(maxConcurrentOperationCount == 0 ? 1 : maxConcurrentOperationCount), m_Name(std::move(name))
{
}

OperationQueue::~OperationQueue()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Stopping = true;
        threads.swap(m_Threads);
    }
    m_Wake.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void OperationQueue::AddOperation(std::function<void()> operation)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Operations.push_back(std::move(operation));
    // A new thread only when every existing one is busy with earlier work.
    if (!m_Stopping && m_Waiting < m_Operations.size() && m_Threads.size() < m_MaxConcurrent)
        m_Threads.emplace_back([this] { Run(); });
    // Under the lock: once the operation has run, a waiter may destroy the
    // queue, and the wake must not reach a condition that is gone.
    m_Wake.notify_one();
}

void OperationQueue::WaitUntilAllOperationsAreFinished()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    m_Idle.wait(lock, [this] { return m_Operations.empty() && m_Running == 0; });
}

void OperationQueue::Run()
{
    std::unique_lock<std::mutex> lock(m_Mutex);
    for (;;)
    {
        ++m_Waiting;
        m_Wake.wait(lock, [this] { return m_Stopping || !m_Operations.empty(); });
        --m_Waiting;
        if (m_Operations.empty())
            return;
        std::function<void()> operation = std::move(m_Operations.front());
        m_Operations.pop_front();
        ++m_Running;
        lock.unlock();
        operation();
        lock.lock();
        --m_Running;
        if (m_Operations.empty() && m_Running == 0)
            m_Idle.notify_all();
    }
}
} // namespace foundation
