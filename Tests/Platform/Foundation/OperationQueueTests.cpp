#include "Platform/Foundation/OperationQueue.h"

#include <gtest/gtest.h>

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
