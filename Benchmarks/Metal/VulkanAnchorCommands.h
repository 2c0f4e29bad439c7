/*
 * Runs recorded Vulkan work to completion, one round at a time, with a single command buffer and
 * fence that are reused. Begin hands out the buffer, the caller records into it, and SubmitAndWait
 * executes it and makes buffer and fence ready again. Calls must therefore alternate, one
 * SubmitAndWait after each Begin. With that order kept, nothing is still executing when the
 * destructor runs.
 */
#pragma once
// The raw Vulkan anchors' command buffer on the stand-in's device: recorded,
// submitted on the device's queue and waited for once per iteration.

#include "Platform/Metal/MetalNative.h"

#include <cstdint>
#include <mutex>

class VulkanAnchorCommands
{
public:
    explicit VulkanAnchorCommands(mtl::DeviceNative& device) : m_Device(device)
    {
        auto poolInfo = mtl::Vk<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
        // Without this flag the buffer could not be reset on its own in SubmitAndWait.
        poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
        poolInfo.queueFamilyIndex = device.queueFamily;
        vkCreateCommandPool(device.device, &poolInfo, nullptr, &m_Pool);
        auto alloc = mtl::Vk<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
        alloc.commandPool = m_Pool;
        alloc.commandBufferCount = 1;
        vkAllocateCommandBuffers(device.device, &alloc, &m_Buffer);
        auto fenceInfo = mtl::Vk<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
        vkCreateFence(device.device, &fenceInfo, nullptr, &m_Fence);
    }
    ~VulkanAnchorCommands()
    {
        vkDestroyFence(m_Device.device, m_Fence, nullptr);
        // Destroying the pool also frees m_Buffer.
        vkDestroyCommandPool(m_Device.device, m_Pool, nullptr);
    }
    // A copy would destroy the same pool and fence a second time.
    VulkanAnchorCommands(const VulkanAnchorCommands&) = delete;
    VulkanAnchorCommands& operator=(const VulkanAnchorCommands&) = delete;

    // The buffer, begun for recording.
    VkCommandBuffer Begin()
    {
        auto begin = mtl::Vk<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        vkBeginCommandBuffer(m_Buffer, &begin);
        return m_Buffer;
    }
    // Ends the recording, submits, waits and resets the buffer for the next one.
    void SubmitAndWait()
    {
        vkEndCommandBuffer(m_Buffer);
        auto submit = mtl::Vk<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &m_Buffer;
        {
            // Vulkan requires access to a queue to be synchronised by the caller. The lock covers
            // the submit alone, not the wait.
            std::lock_guard<std::mutex> lock(m_Device.queueMutex);
            vkQueueSubmit(m_Device.queue, 1, &submit, m_Fence);
        }
        vkWaitForFences(m_Device.device, 1, &m_Fence, VK_TRUE, UINT64_MAX);
        // A fence must be unsignalled when it is passed to the next submit.
        vkResetFences(m_Device.device, 1, &m_Fence);
        vkResetCommandBuffer(m_Buffer, 0);
    }

private:
    // Borrowed: the device has to outlive this object.
    mtl::DeviceNative& m_Device;
    VkCommandPool m_Pool = VK_NULL_HANDLE;
    VkCommandBuffer m_Buffer = VK_NULL_HANDLE;
    VkFence m_Fence = VK_NULL_HANDLE;
};
