#include "Platform/Dispatch/DispatchQueue.h"

#include "Platform/Dispatch/DispatchClock.h"
#include "Platform/Dispatch/DispatchInternal.h"
#include "Platform/UIKit/RunLoop.h"

#include <condition_variable>
#include <deque>
#include <thread>

namespace dispatch
{
class Queue
{
public:
    bool isMain;
    // Index into the worker pool's lists: 0 high ... 3 background.
    int level;
};

namespace
{
const int kLevelCount = 4;
Queue s_MainQueue{true, 0};
Queue s_GlobalQueues[kLevelCount] = {{false, 0}, {false, 1}, {false, 2}, {false, 3}};

// Static initialisers run on the thread that starts the process.
const std::thread::id s_MainThread = std::this_thread::get_id();

// Workers for the global queues. A block that waits (for the main queue, a
// file, a lock) holds its worker, so a new worker starts whenever work is
// waiting and no worker is free, up to a cap. Workers never exit: the pool
// lives as long as the process, as the platform's does.
class WorkerPool
{
public:
    static WorkerPool& Get()
    {
        static WorkerPool* s_Pool = new WorkerPool();
        return *s_Pool;
    }

    void Submit(int level, Block block)
    {
        bool spawn = false;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Pending[level].push_back(std::move(block));
            ++m_PendingCount;
            if (m_Idle < m_PendingCount && m_Threads < kMaxThreads)
            {
                ++m_Threads;
                spawn = true;
            }
        }
        if (spawn)
            std::thread([this]() { Run(); }).detach();
        else
            m_Wake.notify_one();
    }

private:
    static const size_t kMaxThreads = 64;

    void Run()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        for (;;)
        {
            while (m_PendingCount == 0)
            {
                ++m_Idle;
                m_Wake.wait(lock);
                --m_Idle;
            }
            Block block;
            for (std::deque<Block>& pending : m_Pending)
            {
                if (!pending.empty())
                {
                    block = std::move(pending.front());
                    pending.pop_front();
                    break;
                }
            }
            --m_PendingCount;
            lock.unlock();
            block();
            block = nullptr;
            lock.lock();
        }
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::deque<Block> m_Pending[kLevelCount];
    size_t m_PendingCount = 0;
    size_t m_Idle = 0;
    size_t m_Threads = 0;
};

struct SyncGuard
{
    std::shared_ptr<internal::SyncWait> wait;
    ~SyncGuard() { wait->Finish(); }
};
} // namespace

Queue* GetMainQueue()
{
    return &s_MainQueue;
}

Queue* GetGlobalQueue(int32_t priority)
{
    if (priority >= kQueuePriorityHigh)
        return &s_GlobalQueues[0];
    if (priority >= kQueuePriorityDefault)
        return &s_GlobalQueues[1];
    if (priority >= kQueuePriorityLow)
        return &s_GlobalQueues[2];
    return &s_GlobalQueues[3];
}

bool IsMainQueue(const Queue* queue)
{
    return queue != nullptr && queue->isMain;
}

bool IsMainThread()
{
    return std::this_thread::get_id() == s_MainThread;
}

void Async(Queue* queue, Block block)
{
    internal::Submit(queue, std::move(block));
}

void Sync(Queue* queue, Block block)
{
    if (!queue->isMain || IsMainThread())
    {
        block();
        return;
    }
    std::shared_ptr<internal::SyncWait> wait = std::make_shared<internal::SyncWait>();
    {
        std::shared_ptr<SyncGuard> guard = std::make_shared<SyncGuard>();
        guard->wait = wait;
        // The block is the caller's, alive until the wait below ends; the
        // posted copy calls it at most once and only before that.
        uikit::RunLoop::Main().PostMainQueue([guard, &block]() {
            block();
            guard->wait->Finish();
        });
    }
    wait->Wait();
}

void After(double delaySeconds, Queue* queue, Block block)
{
    internal::Schedule(Now() + (delaySeconds > 0.0 ? delaySeconds : 0.0), queue, std::move(block));
}

namespace internal
{
void Submit(Queue* queue, Block block)
{
    if (queue->isMain)
        uikit::RunLoop::Main().PostMainQueue(std::move(block));
    else
        WorkerPool::Get().Submit(queue->level, std::move(block));
}
} // namespace internal
} // namespace dispatch
