#pragma once
// The Vulkan objects behind the Metal ones. Private to the stand-in.

#include <vulkan/vulkan.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "Platform/Metal/Metal.h"

namespace mtl
{
// A Vulkan record with its type set and every other field zero.
template<class T> T Vk(VkStructureType type)
{
    T value{};
    value.sType = type;
    return value;
}

// Prints a stand-in diagnostic to stderr once per message text.
void LogOnce(const char* message);

struct DeviceNative
{
    VkInstance instance = VK_NULL_HANDLE;
    VkPhysicalDevice physical = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
    VkQueue queue = VK_NULL_HANDLE;
    uint32_t queueFamily = 0;
    VkPhysicalDeviceProperties properties{};
    VkPhysicalDeviceMemoryProperties memory{};
    PFN_vkCmdPushDescriptorSetKHR cmdPushDescriptorSet = nullptr;
    uint32_t pushDescriptorLimit = 32;
    // vkQueueSubmit and the one-shot pool need external synchronisation.
    std::mutex queueMutex;
    VkCommandPool oneShotPool = VK_NULL_HANDLE;

    uint32_t FindMemoryType(uint32_t typeBits, VkMemoryPropertyFlags flags) const;
    // Records with the callback, submits and waits (any thread).
    void OneShot(const std::function<void(VkCommandBuffer)>& record);
    // A host-visible buffer for staging; released by the caller.
    bool CreateHostBuffer(VkDeviceSize size, VkBufferUsageFlags usage, VkBuffer& buffer, VkDeviceMemory& memory,
        void*& mapped);
    void DestroyHostBuffer(VkBuffer buffer, VkDeviceMemory memory);
};

DeviceNative* GetDeviceNative(MTLDevice* device);

struct BufferNative
{
    VkBuffer buffer = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
};

VkFormat ToVkFormat(MTLPixelFormat format);
// The format of the image behind a texture of that pixel format.
VkFormat ImageVkFormat(DeviceNative& device, MTLPixelFormat format);
// The texel format of a block format's opaque storage, or undefined when the
// format needs none (not a block format, or sampled by the driver).
VkFormat OpaqueBlockVkFormat(DeviceNative& device, MTLPixelFormat format);
VkImageAspectFlags AspectOf(MTLPixelFormat format);
// Whether a region lies inside a level and slice (whole edge blocks allowed).
bool RegionFits(const MTLTexture& texture, const MTLRegion& region, uint64_t level, uint64_t slice);

// The combined depth-and-stencil image that a pass uses when its depth and
// stencil attachments are two textures (Vulkan takes one image for both).
struct CombinedDepthStencil
{
    MTLTexture* stencil = nullptr; // not retained: the pair is checked on use
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkImageView view = VK_NULL_HANDLE;
    VkBuffer staging = VK_NULL_HANDLE;
    VkDeviceMemory stagingMemory = VK_NULL_HANDLE;
    void* stagingMapped = nullptr;
};

struct TextureNative
{
    VkImage image = VK_NULL_HANDLE;
    VkDeviceMemory memory = VK_NULL_HANDLE;
    VkFormat format = VK_FORMAT_UNDEFINED;
    VkImageAspectFlags aspect = 0;
    VkImageView sampledView = VK_NULL_HANDLE;
    uint32_t layers = 1;
    // ABGR4Unorm stored as RGBA8 (the driver has no 4444 format).
    bool emulated4444 = false;
    // A block format the driver cannot sample, kept as one unsigned texel
    // per block: host copies and blit copies move its bytes; it is never
    // sampled, rendered to or viewed.
    bool opaqueBlocks = false;
    // Views: the first level and layer of the parent's image they cover;
    // the parent (retained) owns image and memory.
    uint32_t baseLevel = 0;
    uint32_t baseLayer = 0;
    MTLTexture* parent = nullptr;
    bool mutableFormat = false;
    // Attachment views by (level, layer).
    std::mutex viewMutex;
    std::map<uint64_t, VkImageView> attachmentViews;
    CombinedDepthStencil* combined = nullptr;

    VkImageView AttachmentView(DeviceNative& device, const MTLTexture& texture, uint32_t level, uint32_t layer);
};

struct SamplerNative
{
    VkSampler sampler = VK_NULL_HANDLE;
    VkDevice device = VK_NULL_HANDLE;
};
VkSampler CreateVkSampler(DeviceNative& device, const MTLSamplerDescriptor& descriptor);

// One resource a function reads, after its bindings were moved into the
// stand-in's single descriptor set.
struct FunctionBinding
{
    uint32_t binding = 0;
    VkDescriptorType type = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    uint32_t metalIndex = 0;
    // For combined texture-and-samplers named by a constant sampler.
    bool constantSampler = false;
    MTLSamplerDescriptor* constant = nullptr; // owned by the function
};

struct FunctionNative
{
    std::vector<uint32_t> spirv;
    VkShaderStageFlagBits stage = VK_SHADER_STAGE_VERTEX_BIT;
    std::vector<FunctionBinding> bindings;
    // Vertex functions: the attribute locations read.
    std::vector<uint32_t> inputLocations;
};

// Binding bases in the one push-descriptor set: per stage, then per kind.
constexpr uint32_t kBindingStageFragment = 128;
constexpr uint32_t kBindingKindTexture = 32;
constexpr uint32_t kBindingKindSampler = 64;

struct PipelineBinding
{
    uint32_t binding;
    VkDescriptorType type;
    VkShaderStageFlags stage;
    uint32_t metalIndex;
    bool fragment;
    VkSampler immutableSampler;
};

struct PipelineNative
{
    DeviceNative* device = nullptr;
    VkDescriptorSetLayout setLayout = VK_NULL_HANDLE;
    VkPipelineLayout layout = VK_NULL_HANDLE;
    std::vector<PipelineBinding> bindings;
    std::vector<VkSampler> ownedSamplers;
    // Render pipelines: what variants are built from.
    VkShaderModule vertexModule = VK_NULL_HANDLE;
    VkShaderModule fragmentModule = VK_NULL_HANDLE;
    std::vector<VkVertexInputBindingDescription> vertexBindings;
    std::vector<VkVertexInputAttributeDescription> vertexAttributes;
    std::vector<VkPipelineColorBlendAttachmentState> blend;
    std::vector<VkFormat> colorFormats;
    VkFormat depthFormat = VK_FORMAT_UNDEFINED;
    VkFormat stencilFormat = VK_FORMAT_UNDEFINED;
    VkSampleCountFlagBits samples = VK_SAMPLE_COUNT_1_BIT;
    bool alphaToCoverage = false;
    // Variants by topology class, fill mode, depth clamp (or, for compute,
    // by threadgroup size).
    std::mutex variantMutex;
    std::map<uint64_t, VkPipeline> variants;
    VkShaderModule computeModule = VK_NULL_HANDLE;

    VkPipeline Variant(uint64_t key);
    ~PipelineNative();
};

struct QueueNative;

struct CommandBufferNative
{
    DeviceNative* device = nullptr;
    QueueNative* queue = nullptr;
    VkCommandPool pool = VK_NULL_HANDLE;
    VkCommandBuffer commandBuffer = VK_NULL_HANDLE;
    VkFence fence = VK_NULL_HANDLE;
    std::atomic<uint32_t> status{MTLCommandBufferStatusNotEnqueued};
    // Set once the completed handlers have run.
    bool finished = false;
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<MTLCommandBufferHandler> scheduledHandlers;
    std::vector<MTLCommandBufferHandler> completedHandlers;
    std::vector<MTLObject*> tracked; // retained until completion
    std::vector<MTLDrawable*> presents;
    MTLCommandEncoder* openEncoder = nullptr;
    // Bytes of setVertexBytes and the like, in host buffers of this
    // command buffer.
    struct Arena
    {
        VkBuffer buffer;
        VkDeviceMemory memory;
        uint8_t* mapped;
        VkDeviceSize size, used;
    };
    std::vector<Arena> arenas;
    // Work to run after the pass ends (copies out of combined depth).
    std::vector<std::function<void(VkCommandBuffer)>> afterPass;

    void Track(MTLObject* object);
    // Space for bytes that a draw reads: buffer and offset.
    bool Upload(const void* bytes, uint64_t length, VkBuffer& buffer, VkDeviceSize& offset);
    void SetStatus(MTLCommandBufferStatus s);
    void Barrier();
};

struct QueueNative
{
    DeviceNative* device = nullptr;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<MTLCommandBuffer*> inFlight;
    bool stop = false;
    // Set when the queue went away on this thread (see ~MTLCommandQueue).
    bool orphaned = false;
    std::thread thread;

    void Start();
    void Stop();
    void Submit(MTLCommandBuffer* commandBuffer);
    void Run();
};

struct EncoderNative
{
    enum Kind { kRender, kParallel, kBlit, kCompute } kind = kRender;
    CommandBufferNative* commandBuffer = nullptr;
    bool ended = false;
    // Render pass
    uint32_t width = 0, height = 0;
    bool hasDepth = false, hasStencil = false;
    struct Slot
    {
        MTLBuffer* buffer = nullptr;
        VkBuffer vk = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
        // Bytes from the buffer's start that a descriptor may cover.
        VkDeviceSize end = 0;
    };
    Slot buffers[2][31];
    MTLTexture* textures[2][31] = {};
    MTLSamplerState* samplers[2][16] = {};
    MTLRenderPipelineState* pipeline = nullptr;
    VkPipeline boundPipeline = VK_NULL_HANDLE;
    // The variant key and topology last sent, so repeated draws skip them.
    uint64_t boundKey = UINT64_MAX;
    int boundTopology = -1;
    MTLComputePipelineState* computePipeline = nullptr;
    MTLDepthStencilState* depthStencil = nullptr;
    uint32_t stencilRef = 0;
    MTLViewport viewport{};
    MTLScissorRect scissor{};
    MTLCullMode cull = MTLCullModeNone;
    MTLWinding winding = MTLWindingClockwise;
    float depthBias = 0, slopeScale = 0, biasClamp = 0;
    MTLDepthClipMode clipMode = MTLDepthClipModeClip;
    MTLTriangleFillMode fillMode = MTLTriangleFillModeFill;
    bool stateDirty = true;
    bool descriptorsDirty = true;
    bool vertexBuffersDirty = true;
    // Parallel encoders: sub-encoders share the pass.
    MTLParallelRenderCommandEncoder* parent = nullptr;
};
} // namespace mtl

namespace mtl
{
// Classes of objects that are not made by `new` on a class.
MTLClass* BufferClass();
MTLClass* TextureClass();
MTLClass* SamplerStateClass();
MTLClass* DepthStencilStateClass();
MTLClass* RenderPipelineStateClass();
MTLClass* ComputePipelineStateClass();
MTLClass* LibraryClass();
MTLClass* FunctionClass();
MTLClass* CommandQueueClass();
MTLClass* CommandBufferClass();
MTLClass* LayerClass();
} // namespace mtl
