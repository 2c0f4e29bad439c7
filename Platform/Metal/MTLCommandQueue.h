#pragma once
// Command queues and command buffers. A command buffer is a fenced Vulkan
// command buffer: commit submits it; its scheduled and completed handlers
// run in commit order on a thread of the queue's own, never on the caller's.

#include <functional>
#include <string>
#include <vector>

#include "Platform/Metal/MTLObject.h"
#include "Platform/Metal/MTLTypes.h"

namespace mtl
{
class MTLBlitCommandEncoder;
class MTLCommandBuffer;
class MTLComputeCommandEncoder;
class MTLDevice;
class MTLDrawable;
class MTLParallelRenderCommandEncoder;
class MTLRenderCommandEncoder;
class MTLRenderPassDescriptor;
struct CommandBufferNative;
struct QueueNative;

class MTLCommandQueue : public MTLObject
{
public:
    // An autoreleased new command buffer.
    MTLCommandBuffer* commandBuffer();
    MTLDevice* device() const { return m_Device; }
    const char* label() const { return m_Label.c_str(); }
    void setLabel(const char* label) { m_Label = label ? label : ""; }
    QueueNative* native() const { return m_Native; }

private:
    friend class MTLDevice;
    MTLCommandQueue();
    ~MTLCommandQueue() override;
    MTLDevice* m_Device = nullptr;
    QueueNative* m_Native = nullptr;
    std::string m_Label;
};

using MTLCommandBufferHandler = std::function<void(MTLCommandBuffer*)>;

// Encoders: one open at a time; each is ended before the next is made and
// before commit.
class MTLCommandBuffer : public MTLObject
{
public:
    MTLCommandBufferStatus status() const;
    MTLCommandQueue* commandQueue() const { return m_Queue; }
    const char* label() const { return m_Label.c_str(); }
    void setLabel(const char* label) { m_Label = label ? label : ""; }

    // Reserves the buffer's place in the queue's order.
    void enqueue();
    void commit();
    // Return at once when the buffer was never committed.
    void waitUntilScheduled();
    void waitUntilCompleted();
    void addScheduledHandler(MTLCommandBufferHandler handler);
    void addCompletedHandler(MTLCommandBufferHandler handler);
    // The drawable is presented once this buffer has completed.
    void presentDrawable(MTLDrawable* drawable);

    // Autoreleased encoders; null when another encoder is still open or the
    // buffer was committed.
    MTLRenderCommandEncoder* renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor);
    MTLParallelRenderCommandEncoder* parallelRenderCommandEncoderWithDescriptor(
        const MTLRenderPassDescriptor* descriptor);
    MTLBlitCommandEncoder* blitCommandEncoder();
    MTLComputeCommandEncoder* computeCommandEncoder();

    CommandBufferNative* native() const { return m_Native; }

private:
    friend class MTLCommandQueue;
    friend struct QueueNative;
    MTLCommandBuffer();
    ~MTLCommandBuffer() override;
    MTLCommandQueue* m_Queue = nullptr;
    CommandBufferNative* m_Native = nullptr;
    std::string m_Label;
};
} // namespace mtl
