/*
 * Follows command buffers from creation to completion: their status, the handlers they call, the
 * encoders they give out and the objects they keep alive. Handlers run on another thread, so what
 * they share with a test is an atomic or is guarded by a mutex. Since handlers capture the test's
 * locals by reference, each test that adds them waits for completion before it returns.
 */
#include "Tests/Platform/Metal/MetalTestKit.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace metaltest
{
using CommandBuffers = MetalFixture;

TEST_F(CommandBuffers, StatusRunsFromNotEnqueuedToCompletedWithHandlersOnAThreadOfTheirOwn)
{
    MTLCommandBuffer* cb = queue->commandBuffer();
    EXPECT_EQ(MTLCommandBufferStatusNotEnqueued, cb->status());
    cb->enqueue();
    EXPECT_EQ(MTLCommandBufferStatusEnqueued, cb->status());
    std::mutex mutex;
    std::vector<std::string> order;
    std::thread::id handlerThread;
    cb->addScheduledHandler([&](MTLCommandBuffer* b) {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back("scheduled");
        EXPECT_GE(b->status(), MTLCommandBufferStatusScheduled);
    });
    cb->addCompletedHandler([&](MTLCommandBuffer* b) {
        std::lock_guard<std::mutex> lock(mutex);
        order.push_back("completed");
        handlerThread = std::this_thread::get_id();
        EXPECT_EQ(MTLCommandBufferStatusCompleted, b->status());
    });
    cb->commit();
    // The checks below need both handlers to have run by the time this returns, not just the GPU
    // work to be over.
    cb->waitUntilCompleted();
    EXPECT_EQ(MTLCommandBufferStatusCompleted, cb->status());
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ((std::vector<std::string>{"scheduled", "completed"}), order);
    EXPECT_NE(std::this_thread::get_id(), handlerThread);
}

TEST_F(CommandBuffers, CompletionHandlersRunInCommitOrderAndKeepTheBufferAliveAfterItsPool)
{
    std::atomic<int> last{0};
    std::atomic<bool> inOrder{true};
    MTLCommandBuffer* final = nullptr;
    {
        MTLAutoreleasePool pool;
        for (int frame = 1; frame <= 5; ++frame)
        {
            MTLCommandBuffer* cb = queue->commandBuffer();
            cb->addCompletedHandler([&, frame](MTLCommandBuffer*) {
                // Each handler swaps in its own number and must get back the one before: frame 3
                // has to find 2. One mismatch clears the flag for good.
                if (last.exchange(frame) != frame - 1)
                    inOrder = false;
            });
            cb->commit();
            // Only the fifth buffer is retained. Completion follows commit order, so waiting for
            // it covers the four before it, which the test no longer refers to.
            if (frame == 5)
                final = Retain(cb);
        }
    }
    // The pool has dropped its references; committed buffers still finish.
    final->waitUntilCompleted();
    EXPECT_EQ(5, last.load());
    EXPECT_TRUE(inOrder.load());
    final->release();
}

TEST_F(CommandBuffers, OneEncoderAtATimeAndNoneAfterCommit)
{
    MTLCommandBuffer* cb = queue->commandBuffer();
    MTLBlitCommandEncoder* blit = cb->blitCommandEncoder();
    ASSERT_NE(nullptr, blit);
    // The blit encoder is still open, so a second encoder is refused; once it has ended, the same
    // request succeeds.
    EXPECT_EQ(nullptr, cb->computeCommandEncoder());
    blit->endEncoding();
    MTLComputeCommandEncoder* compute = cb->computeCommandEncoder();
    ASSERT_NE(nullptr, compute);
    compute->endEncoding();
    cb->commit();
    EXPECT_EQ(nullptr, cb->blitCommandEncoder());
    cb->waitUntilCompleted();
    // Waiting on a buffer never committed returns at once.
    queue->commandBuffer()->waitUntilCompleted();
}
} // namespace metaltest

namespace metaltest
{
TEST_F(CommandBuffers, AQueueReleasedWhileItsBufferRunsGoesAwayOnItsOwnThread)
{
    const int64_t before = LiveObjectCount();
    MTLCommandQueue* shortLived = device->newCommandQueue();
    std::atomic<bool> done{false};
    {
        MTLAutoreleasePool pool;
        MTLCommandBuffer* cb = shortLived->commandBuffer();
        cb->addCompletedHandler([&](MTLCommandBuffer*) { done = true; });
        cb->commit();
    }
    // Only the committed buffer holds the queue now.
    shortLived->release();
    // The flag alone is not enough, because the handler runs while its buffer, and through it the
    // queue, is still alive. The count returns to the starting value only when both are gone.
    while (!done.load() || LiveObjectCount() != before)
        std::this_thread::yield();
    EXPECT_EQ(before, LiveObjectCount());
}
} // namespace metaltest
