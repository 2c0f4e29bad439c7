/*
 * Brings up Vulkan once per process and wraps it in the MTLDevice that the rest of the Metal layer
 * creates its objects from. MTLCreateSystemDefaultDevice runs CreateNative, which picks a physical
 * device, one graphics and compute queue family and the features to enable, and stores the result
 * in a DeviceNative. That record is shared state: its queue and one-shot command pool are guarded
 * by queueMutex, which OneShot takes for recording, submitting and freeing. The other helpers find
 * memory types and make mapped buffers, while the MTLDevice queries answer from the limits read at
 * start-up.
 */
#include "Platform/Metal/MTLDevice.h"

#include <cstdio>
#include <cstring>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
MTLClass* MTLDevice::Class()
{
    // The null factory means the class cannot make instances itself; devices come from
    // MTLCreateSystemDefaultDevice.
    static MTLClass cls("MTLDevice", nullptr,
        {"name", "supportsFeatureSet:", "supportsTextureSampleCount:", "maxThreadsPerThreadgroup", "newCommandQueue",
            "newBufferWithLength:options:", "newBufferWithBytes:length:options:", "newTextureWithDescriptor:",
            "newSamplerStateWithDescriptor:", "newDepthStencilStateWithDescriptor:",
            "newLibraryWithSource:options:error:", "newRenderPipelineStateWithDescriptor:error:",
            "newComputePipelineStateWithFunction:error:", "newComputePipelineStateWithDescriptor:options:reflection:error:"});
    return &cls;
}

MTLDevice::MTLDevice() : MTLObject(Class()) {}

MTLDevice::~MTLDevice()
{
    // Vulkan objects go in reverse order of creation: the pool belongs to the device and the
    // device to the instance, so each must be destroyed before its parent. A device without native
    // state has nothing to destroy.
    if (!m_Native)
        return;
    if (m_Native->oneShotPool)
        vkDestroyCommandPool(m_Native->device, m_Native->oneShotPool, nullptr);
    if (m_Native->device)
        vkDestroyDevice(m_Native->device, nullptr);
    if (m_Native->instance)
        vkDestroyInstance(m_Native->instance, nullptr);
    delete m_Native;
}

DeviceNative* GetDeviceNative(MTLDevice* device)
{
    // Lets callers pass a null device and get null back.
    return device ? device->native() : nullptr;
}

uint32_t DeviceNative::FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags flags) const
{
    // Returns the lowest index that is allowed by typeBits and has all the wanted flags; extra
    // flags on the type do no harm. With typeBits 6 (types 1 and 2) and host-visible flags that
    // just type 2 has, the result is 2. UINT32_MAX means no match and must be checked before it is
    // used as an index.
    for (uint32_t i = 0; i < memory.memoryTypeCount; ++i)
        if ((typeBits & (1u << i)) && (memory.memoryTypes[i].propertyFlags & flags) == flags)
            return i;
    return UINT32_MAX;
}

void DeviceNative::OneShot(const std::function<void(VkCommandBuffer)>& record)
{
    // Runs the commands that record adds and blocks until the GPU has finished them. If the fence
    // or the command buffer cannot be made, it returns without calling record, and the caller gets
    // no signal of that.
    auto fenceInfo = Vk<VkFenceCreateInfo>(VK_STRUCTURE_TYPE_FENCE_CREATE_INFO);
    VkFence fence;
    if (vkCreateFence(device, &fenceInfo, nullptr, &fence) != VK_SUCCESS)
        return;
    VkCommandBuffer cb;
    {
        // Vulkan wants the queue and the command pool used by one thread at a time. The lock stays
        // held while record runs, so the callback must not call OneShot or take queueMutex itself:
        // the mutex is not recursive and the thread would deadlock.
        std::lock_guard<std::mutex> lock(queueMutex);
        auto alloc = Vk<VkCommandBufferAllocateInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO);
        alloc.commandPool = oneShotPool;
        alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
        alloc.commandBufferCount = 1;
        if (vkAllocateCommandBuffers(device, &alloc, &cb) != VK_SUCCESS)
        {
            vkDestroyFence(device, fence, nullptr);
            return;
        }
        auto begin = Vk<VkCommandBufferBeginInfo>(VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO);
        // The buffer is recorded, submitted once and freed, so the driver may optimise for a
        // single use.
        begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
        vkBeginCommandBuffer(cb, &begin);
        auto barrier = Vk<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
        // Makes earlier GPU work on this queue, and writes the CPU made through mapped memory,
        // visible to the commands that follow. Without it a copy could start before a previous
        // pass has finished writing its source.
        barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT | VK_ACCESS_HOST_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_HOST_BIT,
            VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
        record(cb);
        // The same structure is reused for the closing barrier. It makes the recorded writes
        // visible to later GPU work and to CPU reads; the fence alone does not make GPU writes
        // visible to the host.
        barrier.srcAccessMask = VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT | VK_ACCESS_HOST_READ_BIT;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
            VK_PIPELINE_STAGE_ALL_COMMANDS_BIT | VK_PIPELINE_STAGE_HOST_BIT, 0, 1, &barrier, 0, nullptr, 0, nullptr);
        vkEndCommandBuffer(cb);
        auto submit = Vk<VkSubmitInfo>(VK_STRUCTURE_TYPE_SUBMIT_INFO);
        submit.commandBufferCount = 1;
        submit.pCommandBuffers = &cb;
        vkQueueSubmit(queue, 1, &submit, fence);
    }
    // Only this work is waited for; frames in flight go on.
    vkWaitForFences(device, 1, &fence, VK_TRUE, UINT64_MAX);
    // The fence and the command buffer may be released only once the GPU is done with them, hence
    // after the wait. The wait itself runs outside the lock so that other threads can submit
    // meanwhile; freeing touches the pool, so the lock is taken again.
    vkDestroyFence(device, fence, nullptr);
    std::lock_guard<std::mutex> lock(queueMutex);
    vkFreeCommandBuffers(device, oneShotPool, 1, &cb);
}

bool DeviceNative::CreateHostBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer& buffer,
    VkDeviceMemory& mem, void*& mapped)
{
    // On success the caller owns the buffer and its memory, which stays mapped until
    // DestroyHostBuffer. On failure what was made is destroyed again, and the output handles must
    // not be used.
    auto info = Vk<VkBufferCreateInfo>(VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO);
    // Vulkan forbids buffers of size 0, so an empty request gets one byte.
    info.size = size ? size : 1;
    info.usage = usage;
    info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
    if (vkCreateBuffer(device, &info, nullptr, &buffer) != VK_SUCCESS)
        return false;
    VkMemoryRequirements reqs;
    vkGetBufferMemoryRequirements(device, buffer, &reqs);
    auto alloc = Vk<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    // The required size can be larger than the requested one because of alignment, so the
    // allocation follows the requirements and not info.size.
    alloc.allocationSize = reqs.size;
    // Host-coherent memory lets the CPU write through the mapped pointer without flush or
    // invalidate calls.
    alloc.memoryTypeIndex = FindMemoryType(reqs.memoryTypeBits,
        VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT);
    if (alloc.memoryTypeIndex == UINT32_MAX || vkAllocateMemory(device, &alloc, nullptr, &mem) != VK_SUCCESS)
    {
        vkDestroyBuffer(device, buffer, nullptr);
        return false;
    }
    vkBindBufferMemory(device, buffer, mem, 0);
    if (vkMapMemory(device, mem, 0, VK_WHOLE_SIZE, 0, &mapped) != VK_SUCCESS)
    {
        // Freeing memory also ends its mapping, so the same helper serves here and for buffers in
        // use.
        DestroyHostBuffer(buffer, mem);
        return false;
    }
    return true;
}

void DeviceNative::DestroyHostBuffer(VkBuffer buffer, VkDeviceMemory mem)
{
    // Null handles are skipped. There is no wait in here: the GPU must have finished with the
    // buffer before the call.
    if (buffer)
        vkDestroyBuffer(device, buffer, nullptr);
    if (mem)
        vkFreeMemory(device, mem, nullptr);
}

static DeviceNative* CreateNative()
{
    // Builds the native state step by step and returns null when a required step fails. No
    // MTLDevice owns the state yet, so its destructor cannot help and each failure path destroys
    // the instance by hand.
    auto app = Vk<VkApplicationInfo>(VK_STRUCTURE_TYPE_APPLICATION_INFO);
    app.pApplicationName = "vorla";
    app.apiVersion = VK_API_VERSION_1_3;
    auto instanceInfo = Vk<VkInstanceCreateInfo>(VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO);
    instanceInfo.pApplicationInfo = &app;
    VkInstance instance;
    if (vkCreateInstance(&instanceInfo, nullptr, &instance) != VK_SUCCESS)
        return nullptr;

    uint32_t count = 0;
    // The usual two calls: the first asks for the count, the second fills a vector of that size.
    vkEnumeratePhysicalDevices(instance, &count, nullptr);
    std::vector<VkPhysicalDevice> devices(count);
    vkEnumeratePhysicalDevices(instance, &count, devices.data());
    VkPhysicalDevice chosen = VK_NULL_HANDLE;
    // The first pass accepts CPU devices, the second takes the first device of any type, both
    // requiring Vulkan 1.3. With a GPU listed before a CPU device, pass 0 skips the GPU and picks
    // the CPU one; with no CPU device, pass 1 picks the GPU.
    for (int pass = 0; pass < 2 && !chosen; ++pass)
    {
        for (VkPhysicalDevice candidate : devices)
        {
            VkPhysicalDeviceProperties props;
            vkGetPhysicalDeviceProperties(candidate, &props);
            if (props.apiVersion < VK_API_VERSION_1_3)
                continue;
            if (pass == 0 && props.deviceType != VK_PHYSICAL_DEVICE_TYPE_CPU)
                continue;
            chosen = candidate;
            break;
        }
    }
    if (!chosen)
    {
        vkDestroyInstance(instance, nullptr);
        return nullptr;
    }

    DeviceNative* native = new DeviceNative();
    native->instance = instance;
    native->physical = chosen;
    vkGetPhysicalDeviceProperties(chosen, &native->properties);
    auto push = Vk<VkPhysicalDevicePushDescriptorPropertiesKHR>(
        VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PUSH_DESCRIPTOR_PROPERTIES_KHR);
    auto properties2 = Vk<VkPhysicalDeviceProperties2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2);
    // Chaining the structure makes the query below fill in the push descriptor limit as well. A
    // reported limit of zero is replaced by 32.
    properties2.pNext = &push;
    vkGetPhysicalDeviceProperties2(chosen, &properties2);
    native->pushDescriptorLimit = push.maxPushDescriptors ? push.maxPushDescriptors : 32;
    vkGetPhysicalDeviceMemoryProperties(chosen, &native->memory);

    uint32_t familyCount = 0;
    vkGetPhysicalDeviceQueueFamilyProperties(chosen, &familyCount, nullptr);
    std::vector<VkQueueFamilyProperties> families(familyCount);
    vkGetPhysicalDeviceQueueFamilyProperties(chosen, &familyCount, families.data());
    // UINT32_MAX marks that no family was found; it is tested before the device is created.
    native->queueFamily = UINT32_MAX;
    // One queue takes both render and compute work, so a single family must offer both; the first
    // that does is used.
    for (uint32_t i = 0; i < familyCount; ++i)
        if ((families[i].queueFlags & (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT)) ==
            (VK_QUEUE_GRAPHICS_BIT | VK_QUEUE_COMPUTE_BIT))
        {
            native->queueFamily = i;
            break;
        }

    // Optional features are enabled just where the driver reports them, because asking for an
    // unsupported one makes vkCreateDevice fail. Code that depends on one of these must cope with
    // its absence.
    VkPhysicalDeviceFeatures supported;
    vkGetPhysicalDeviceFeatures(chosen, &supported);
    auto features = Vk<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    // Vertex fetches past a buffer's end read zeros instead of other memory.
    features.features.robustBufferAccess = supported.robustBufferAccess;
    features.features.fillModeNonSolid = supported.fillModeNonSolid;
    features.features.depthClamp = supported.depthClamp;
    features.features.depthBiasClamp = supported.depthBiasClamp;
    features.features.samplerAnisotropy = supported.samplerAnisotropy;
    features.features.independentBlend = supported.independentBlend;
    features.features.imageCubeArray = supported.imageCubeArray;
    features.features.drawIndirectFirstInstance = supported.drawIndirectFirstInstance;
    features.features.textureCompressionETC2 = supported.textureCompressionETC2;
    features.features.textureCompressionASTC_LDR = supported.textureCompressionASTC_LDR;
    features.features.textureCompressionBC = supported.textureCompressionBC;
    features.features.shaderStorageImageWriteWithoutFormat = supported.shaderStorageImageWriteWithoutFormat;
    features.features.shaderStorageImageReadWithoutFormat = supported.shaderStorageImageReadWithoutFormat;
    features.features.fragmentStoresAndAtomics = supported.fragmentStoresAndAtomics;
    features.features.vertexPipelineStoresAndAtomics = supported.vertexPipelineStoresAndAtomics;
    // This structure receives what the driver supports. The separate v13 below holds what is
    // switched on, so that features nobody asked for stay off.
    auto supported13 = Vk<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
    auto query = Vk<VkPhysicalDeviceFeatures2>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_FEATURES_2);
    query.pNext = &supported13;
    vkGetPhysicalDeviceFeatures2(chosen, &query);
    // Dynamic rendering is a hard requirement: without it there is no device at all.
    if (!supported13.dynamicRendering)
    {
        vkDestroyInstance(instance, nullptr);
        delete native;
        return nullptr;
    }
    auto v13 = Vk<VkPhysicalDeviceVulkan13Features>(VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_VULKAN_1_3_FEATURES);
    v13.dynamicRendering = VK_TRUE;
    // Threadgroup sizes by specialisation constants (LocalSizeId).
    v13.maintenance4 = supported13.maintenance4;
    features.pNext = &v13;

    float priority = 1.0f;
    auto queueInfo = Vk<VkDeviceQueueCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO);
    queueInfo.queueFamilyIndex = native->queueFamily;
    queueInfo.queueCount = 1;
    queueInfo.pQueuePriorities = &priority;
    const char* extensions[] = {VK_KHR_PUSH_DESCRIPTOR_EXTENSION_NAME};
    auto deviceInfo = Vk<VkDeviceCreateInfo>(VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO);
    // The features travel in the pNext chain, so pEnabledFeatures must stay null: Vulkan does not
    // allow both. The chain points at locals, which is fine as they outlive the vkCreateDevice
    // call.
    deviceInfo.pNext = &features;
    deviceInfo.queueCreateInfoCount = 1;
    deviceInfo.pQueueCreateInfos = &queueInfo;
    deviceInfo.enabledExtensionCount = 1;
    deviceInfo.ppEnabledExtensionNames = extensions;
    // The family test comes first, so the short circuit keeps UINT32_MAX from reaching
    // vkCreateDevice.
    if (native->queueFamily == UINT32_MAX ||
        vkCreateDevice(chosen, &deviceInfo, nullptr, &native->device) != VK_SUCCESS)
    {
        vkDestroyInstance(instance, nullptr);
        delete native;
        return nullptr;
    }
    vkGetDeviceQueue(native->device, native->queueFamily, 0, &native->queue);
    // The extension's entry point is fetched from the device, since the Vulkan loader need not
    // export extension functions for direct linking.
    native->cmdPushDescriptorSet = reinterpret_cast<PFN_vkCmdPushDescriptorSetKHR>(
        vkGetDeviceProcAddr(native->device, "vkCmdPushDescriptorSetKHR"));
    auto poolInfo = Vk<VkCommandPoolCreateInfo>(VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO);
    poolInfo.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
    poolInfo.queueFamilyIndex = native->queueFamily;
    vkCreateCommandPool(native->device, &poolInfo, nullptr, &native->oneShotPool);
    return native;
}

MTLDevice* MTLCreateSystemDefaultDevice()
{
    // One device for the process, as the system has one GPU.
    static MTLDevice* device = [] () -> MTLDevice* {
        // Runs once, on the first call, even with several threads calling. A failure is remembered
        // too: later calls return null without trying again.
        DeviceNative* native = CreateNative();
        if (!native)
            return nullptr;
        MTLDevice* result = new MTLDevice();
        result->m_Native = native;
        result->m_Name = native->properties.deviceName;
        return result;
    }();
    // The static keeps its own reference and each caller gets another, so callers that release
    // what they were given never destroy the shared device.
    return Retain(device);
}

bool MTLDevice::supportsFeatureSet(MTLFeatureSet set) const
{
    // A plain comparison, so it depends on the enum values rising with the family and version.
    return set <= MTLFeatureSet_iOS_GPUFamily3_v2;
}

bool MTLDevice::supportsTextureSampleCount(uint64_t count)
{
    // Asks in the same order as the texture descriptor's usage(): an added method first, then the
    // built-in answer if the selector is still listed, else false with one log line.
    MTLClass* cls = getClass();
    if (MTLMethodImp imp = cls->methodImplementation("supportsTextureSampleCount:"))
        return reinterpret_cast<bool (*)(MTLObject*, uint64_t)>(imp)(this, count);
    if (!cls->instancesRespondToSelector("supportsTextureSampleCount:"))
    {
        LogOnce("Metal stand-in: supportsTextureSampleCount: sent to a device that does not answer it");
        return false;
    }
    // Keeps the counts that work for colour and depth together. Vulkan's sample flags equal the
    // counts they stand for, so count can be used as the mask. With flags 5 (1 and 4), a count of
    // 4 passes and 2 fails. The explicit list is needed as well: 3 & 5 is 1, which would let a
    // count of 3 through.
    const VkSampleCountFlags counts = m_Native->properties.limits.framebufferColorSampleCounts &
        m_Native->properties.limits.framebufferDepthSampleCounts;
    return (count == 1 || count == 2 || count == 4) && (counts & count);
}

MTLSize MTLDevice::maxThreadsPerThreadgroup() const
{
    // The limits hold per axis, in the order width, height, depth. Vulkan limits the total number
    // of invocations separately, so the product of the three may be more than a threadgroup can
    // have.
    const uint32_t* size = m_Native->properties.limits.maxComputeWorkGroupSize;
    return MTLSize{size[0], size[1], size[2]};
}
} // namespace mtl
