/*
 * Runs Metal command buffers as fenced Vulkan submissions, with a thread per queue that follows
 * each one to its end. A buffer is handed out already recording; commit closes it, takes an extra
 * reference and passes it to Submit, which puts it on inFlight after the Vulkan submit. Run then
 * calls the handlers, waits for the fence, presents, drops what the buffer used and gives commit's
 * reference back. Each buffer retains its queue and each queue its device, so the raw native
 * pointers hold while a buffer lives. The buffer's mutex guards its handler lists and finished
 * flag between the caller and Run.
 */
#include "Platform/Metal/MTLCommandQueue.h"

#include <cstring>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
MTLClass* CommandQueueClass()
{
    static MTLClass cls("MTLCommandQueue", nullptr, {"commandBuffer", "label", "setLabel:"});
    return &cls;
}

MTLClass* CommandBufferClass()
{
    static MTLClass cls("MTLCommandBuffer", nullptr,
        {"status", "enqueue", "commit", "waitUntilScheduled", "waitUntilCompleted", "addScheduledHandler:",
            "addCompletedHandler:", "presentDrawable:", "renderCommandEncoderWithDescriptor:",
            "parallelRenderCommandEncoderWithDescriptor:", "blitCommandEncoder", "computeCommandEncoder", "label",
            "setLabel:"});
    return &cls;
}

MTLCommandQueue* MTLDevice::newCommandQueue()
{
    MTLCommandQueue* queue = new MTLCommandQueue();
    queue->m_Device = Retain(this);
    queue->m_Native = new QueueNative();
    queue->m_Native->device = m_Native;
    // Started last, because Run reads the fields set above from the new thread.
    queue->m_Native->Start();
    return queue;
}

MTLCommandQueue::MTLCommandQueue() : MTLObject(CommandQueueClass()) {}

MTLCommandQueue::~MTLCommandQueue()
{
    // The last command buffer may drop the queue on the queue's own thread:
    // that thread then ends itself once the buffer is done.
    if (std::this_thread::get_id() == m_Native->thread.get_id())
    {
        // A thread can't join itself, and Run still uses m_Native after this destructor returns.
        // The object is left alive with orphaned set, and Run deletes it. The detach is needed
        // because destroying a joinable std::thread ends the program.
        std::lock_guard<std::mutex> lock(m_Native->mutex);
        m_Native->stop = m_Native->orphaned = true;
        m_Native->thread.detach();
    }
    else
    {
        m_Native->Stop();
        delete m_Native;
    }
    Release(m_Device);
}

void QueueNative::Start()
{
    thread = std::thread([this] { Run(); });
}

void QueueNative::Stop()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        // Set under the mutex so that it can't fall between Run's test of the predicate and its
        // sleep, where the wake-up would be lost.
        stop = true;
    }
    wake.notify_all();
    if (thread.joinable())
        thread.join();
}

void QueueNative::Submit(MTLCommandBuffer* commandBuffer)
{
    CommandBufferNative& native = *commandBuffer->native();
    {
        // Vulkan wants access to a VkQueue serialised, and queues made from one device share
        // device->queue, so the lock is the device's and not this object's.
        std::lock_guard<std::mutex> lock(device->queueMutex);
        auto submit = Vk<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &native.commandBuffer;
        // A failed submit still goes on inFlight: Run skips the fence, which would never signal,
        // but runs the handlers and releases the buffer. The status is set before the push so that
        // Run sees it.
        if (vkQueueSubmit(device->queue, 1, &submit, native.fence) != VK_SUCCESS)
            native.SetStatus(MTLCommandBufferStatusError);
    }
    {
        std::lock_guard<std::mutex> lock(mutex);
        inFlight.push_back(commandBuffer);
    }
    wake.notify_all();
}

// The queue's own thread: announces each buffer as scheduled, waits for its
// fence, then runs its completed handlers and presents, in commit order.
void QueueNative::Run()
{
    for (;;)
    {
        MTLCommandBuffer* commandBuffer;
        {
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [this] { return stop || !inFlight.empty(); });
            // Empty here means stop was set. If buffers are left when stop is set, the loop goes
            // on until they are done.
            if (inFlight.empty())
                return;
            commandBuffer = inFlight.front();
            inFlight.pop_front();
        }
        CommandBufferNative& native = *commandBuffer->native();
        MTLAutoreleasePool pool;
        std::vector<MTLCommandBufferHandler> handlers;
        {
            std::lock_guard<std::mutex> lock(native.mutex);
            // Taken out under the lock but called without it, so a handler can call methods that
            // lock the same mutex.
            handlers.swap(native.scheduledHandlers);
        }
        if (native.status.load() != MTLCommandBufferStatusError)
            native.SetStatus(MTLCommandBufferStatusScheduled);
        for (auto& handler : handlers)
            handler(commandBuffer);
        if (native.status.load() != MTLCommandBufferStatusError)
        {
            vkWaitForFences(device->device, 1, &native.fence, VK_TRUE, UINT64_MAX);
            native.SetStatus(MTLCommandBufferStatusCompleted);
        }
        for (MTLDrawable* drawable : native.presents)
            static_cast<CAMetalDrawable*>(drawable)->presentNow();
        // What the buffer used is released once it has completed, as on the
        // real API (a presented drawable goes back to its layer then).
        for (MTLObject* object : native.tracked)
            object->release();
        native.tracked.clear();
        for (MTLDrawable* drawable : native.presents)
            drawable->release();
        native.presents.clear();
        {
            std::lock_guard<std::mutex> lock(native.mutex);
            // Emptied first, or the swap would move the scheduled handlers into completedHandlers.
            handlers.clear();
            handlers.swap(native.completedHandlers);
        }
        for (auto& handler : handlers)
            handler(commandBuffer);
        {
            std::lock_guard<std::mutex> lock(native.mutex);
            // Set only after the handlers return, so a handler must not call waitUntilCompleted on
            // its own buffer: it would block this thread for good.
            native.finished = true;
        }
        // Commit's reference is still held here, so a woken caller that drops its own can't free
        // the condition variable during this call.
        native.changed.notify_all();
        // The reference commit took.
        commandBuffer->release();
        // That release may have destroyed the buffer and, through it, the queue, whose destructor
        // then set orphaned on this same thread. No member may be touched after the delete, hence
        // the return.
        if (orphaned)
        {
            delete this;
            return;
        }
    }
}

MTLCommandBuffer* MTLCommandQueue::commandBuffer()
{
    DeviceNative& device = *m_Native->device;
    auto* native = new CommandBufferNative();
    native->device = &device;
    native->queue = m_Native;
    // Vulkan command pools may not be used by two threads at once. With a pool per buffer,
    // different buffers can be recorded on different threads without a lock.
    auto poolInfo = Vk<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    poolInfo.flags = VK_COMMAND_POOL_CREATE_TRANSIENT_BIT;
    poolInfo.queueFamilyIndex = device.queueFamily;
    vkCreateCommandPool(device.device, &poolInfo, nullptr, &native->pool);
    auto alloc = Vk<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
    alloc.commandPool = native->pool;
    alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
    alloc.commandBufferCount = 1;
    vkAllocateCommandBuffers(device.device, &alloc, &native->commandBuffer);
    auto fenceInfo = Vk<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    vkCreateFence(device.device, &fenceInfo, nullptr, &native->fence);
    auto begin = Vk<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
    begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
    vkBeginCommandBuffer(native->commandBuffer, &begin);

    MTLCommandBuffer* commandBuffer = new MTLCommandBuffer();
    commandBuffer->m_Queue = Retain(this);
    commandBuffer->m_Native = native;
    return Autorelease(commandBuffer);
}

MTLCommandBuffer::MTLCommandBuffer() : MTLObject(CommandBufferClass()) {}

MTLCommandBuffer::~MTLCommandBuffer()
{
    CommandBufferNative* native = m_Native;
    VkDevice device = native->device->device;
    for (MTLObject* object : native->tracked)
        object->release();
    for (MTLDrawable* drawable : native->presents)
        drawable->release();
    for (auto& arena : native->arenas)
        native->device->DestroyHostBuffer(arena.buffer, arena.memory);
    vkDestroyFence(device, native->fence, nullptr);
    // Frees the command buffer allocated from the pool as well.
    vkDestroyCommandPool(device, native->pool, nullptr);
    delete native;
    // Comes last, because it can free the queue and with it the device used above.
    Release(m_Queue);
}

void CommandBufferNative::SetStatus(MTLCommandBufferStatus s)
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        status.store(s);
    }
    changed.notify_all();
}

void CommandBufferNative::Track(MTLObject* object)
{
    if (object)
        tracked.push_back(object->retain());
}

void CommandBufferNative::Barrier()
{
    auto barrier = Vk<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
    vkCmdPipelineBarrier(commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1,
        &barrier, 0, nullptr, 0, nullptr);
}

// Copies the bytes into host memory that lives until the command buffer is destroyed, so the
// caller's data may go away at once. Only the newest arena is tried; when it lacks room, one of 64
// KiB is added, or of length bytes if that is more. If that fails, the result is false and buffer
// and offset are untouched.
bool CommandBufferNative::Upload(const void* bytes, uint64_t length, VkBuffer& buffer, VkDeviceSize& offset)
{
    const VkDeviceSize align = std::max<VkDeviceSize>(256, device->properties.limits.minUniformBufferOffsetAlignment);
    if (arenas.empty() || arenas.back().used + length > arenas.back().size)
    {
        Arena arena{};
        arena.size = std::max<VkDeviceSize>(64 * 1024, length);
        void* mapped;
        if (!device->CreateHostBuffer(arena.size,
                VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT | VK_BUFFER_USAGE_STORAGE_BUFFER_BIT |
                    VK_BUFFER_USAGE_VERTEX_BUFFER_BIT,
                arena.buffer, arena.memory, mapped))
            return false;
        arena.mapped = static_cast<uint8_t*>(mapped);
        arenas.push_back(arena);
    }
    Arena& arena = arenas.back();
    memcpy(arena.mapped + arena.used, bytes, length);
    buffer = arena.buffer;
    offset = arena.used;
    // Rounds up so that the next upload starts at an aligned offset. With align 256, 300 bytes at
    // offset 0 give (0 + 300 + 255) / 256 * 256 = 512.
    arena.used = (arena.used + length + align - 1) / align * align;
    return true;
}

MTLCommandBufferStatus MTLCommandBuffer::status() const
{
    return MTLCommandBufferStatus(m_Native->status.load());
}

void MTLCommandBuffer::enqueue()
{
    uint32_t expected = MTLCommandBufferStatusNotEnqueued;
    // Changes the status only from NotEnqueued, so a call after commit can't set it back.
    m_Native->status.compare_exchange_strong(expected, MTLCommandBufferStatusEnqueued);
}

void MTLCommandBuffer::commit()
{
    if (status() >= MTLCommandBufferStatusCommitted)
    {
        LogOnce("Metal stand-in: commit of a command buffer that was already committed");
        return;
    }
    if (m_Native->openEncoder)
    {
        LogOnce("Metal stand-in: command buffer committed with an encoder still open; ending it");
        m_Native->openEncoder->endEncoding();
    }
    // The CPU reads shared buffers once the buffer has completed.
    auto barrier = Vk<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_HOST_READ_BIT;
    vkCmdPipelineBarrier(m_Native->commandBuffer, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, VK_PIPELINE_STAGE_HOST_BIT, 0,
        1, &barrier, 0, nullptr, 0, nullptr);
    vkEndCommandBuffer(m_Native->commandBuffer);
    // The status and the extra reference both come before Submit: the queue's thread may finish
    // the buffer before Submit returns, and a later store would overwrite its Scheduled or
    // Completed.
    m_Native->SetStatus(MTLCommandBufferStatusCommitted);
    retain();
    m_Native->queue->Submit(this);
}

void MTLCommandBuffer::waitUntilScheduled()
{
    std::unique_lock<std::mutex> lock(m_Native->mutex);
    if (m_Native->status.load() < MTLCommandBufferStatusCommitted)
        return;
    m_Native->changed.wait(lock, [this] { return m_Native->status.load() >= MTLCommandBufferStatusScheduled; });
}

void MTLCommandBuffer::waitUntilCompleted()
{
    std::unique_lock<std::mutex> lock(m_Native->mutex);
    if (m_Native->status.load() < MTLCommandBufferStatusCommitted)
        return;
    // Completed, with the completed handlers run.
    m_Native->changed.wait(lock, [this] { return m_Native->finished; });
}

void MTLCommandBuffer::addScheduledHandler(MTLCommandBufferHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Native->mutex);
    // Tested under the lock SetStatus takes, so a handler is either stored before the status
    // becomes Committed or dropped, and never lands in a list Run has already emptied.
    if (m_Native->status.load() < MTLCommandBufferStatusCommitted)
        m_Native->scheduledHandlers.push_back(std::move(handler));
}

void MTLCommandBuffer::addCompletedHandler(MTLCommandBufferHandler handler)
{
    std::lock_guard<std::mutex> lock(m_Native->mutex);
    if (m_Native->status.load() < MTLCommandBufferStatusCommitted)
        m_Native->completedHandlers.push_back(std::move(handler));
}

void MTLCommandBuffer::presentDrawable(MTLDrawable* drawable)
{
    if (drawable && status() < MTLCommandBufferStatusCommitted)
        m_Native->presents.push_back(Retain(drawable));
}
} // namespace mtl
