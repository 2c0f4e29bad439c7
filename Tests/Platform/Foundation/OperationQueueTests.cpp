#include "Platform/Foundation/OperationQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
TEST(OperationQueueTest, RunsInOrderOnItsOwnThread)
{
    std::vector<int> order;
    std::thread::id ran;
    {
        foundation::OperationQueue queue;
        for (int i = 0; i < 50; ++i)
            queue.AddOperation([&order, i] { order.push_back(i); });
        queue.AddOperation([&ran] { ran = std::this_thread::get_id(); });
        queue.WaitUntilAllOperationsAreFinished();
        ASSERT_EQ(order.size(), 50u);
        EXPECT_NE(ran, std::this_thread::get_id());
    }
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
}

TEST(OperationQueueTest, DestructionRunsWhatIsQueued)
{
    int count = 0;
    {
        foundation::OperationQueue queue;
        // The first operation holds the queue while the rest pile up.
        queue.AddOperation([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
        for (int i = 0; i < 10; ++i)
            queue.AddOperation([&count] { ++count; });
    }
    EXPECT_EQ(count, 10);
}
} // namespace

namespace
{
TEST(OperationQueueTest, ConcurrentFormRunsUpToItsCountAtOnce)
{
    // Each operation waits until `limit` of them run together (or a generous
    // time passes): with a count of 3 exactly three meet, never a fourth.
    const size_t limit = 3;
    std::mutex mutex;
    std::condition_variable meet;
    size_t running = 0;
    size_t most = 0;
    size_t met = 0;
    {
        foundation::OperationQueue queue(limit, "org.vorla.tests.queue");
        EXPECT_EQ(queue.maxConcurrentOperationCount(), limit);
        EXPECT_EQ(queue.name(), "org.vorla.tests.queue");
        for (int i = 0; i < 9; ++i)
            queue.AddOperation([&] {
                std::unique_lock<std::mutex> lock(mutex);
                ++running;
                most = std::max(most, running);
                meet.notify_all();
                if (meet.wait_for(lock, std::chrono::seconds(30), [&] { return running >= limit; }))
                    ++met;
                // Stay until the others of this round saw the meeting too.
                meet.wait_for(lock, std::chrono::milliseconds(20));
                --running;
            });
        queue.WaitUntilAllOperationsAreFinished();
    }
    EXPECT_EQ(most, limit);
    EXPECT_GE(met, limit);
    EXPECT_EQ(foundation::OperationQueue(0).maxConcurrentOperationCount(), 1u);
}
} // namespace
