/*
 * Turns Metal pipeline descriptors and functions into Vulkan pipelines. The device methods
 * validate their input, then fill a PipelineNative with a push-descriptor layout, shader modules
 * and fixed state. PipelineNative::Variant() builds the actual VkPipeline from that state for a
 * key and caches it, since some settings are known only when drawing or dispatching. Render
 * creation builds the triangle variant at once, while compute creation leaves its first variant
 * for later. The state object owns the PipelineNative, whose destructor frees the Vulkan objects,
 * also when creation fails halfway.
 */
#include "Platform/Metal/MTLRenderPipeline.h"

#include <algorithm>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
namespace
{
// Plain integer formats map to UINT or SINT, which Vulkan shaders read as integers; normalised
// ones map to UNORM or SNORM, read as floats. VK_FORMAT_UNDEFINED means no match, and pipeline
// creation reports it as an error.
VkFormat VertexFormatToVk(MTLVertexFormat format)
{
    switch (format)
    {
        case MTLVertexFormatUChar2: return VK_FORMAT_R8G8_UINT;
        case MTLVertexFormatUChar3: return VK_FORMAT_R8G8B8_UINT;
        case MTLVertexFormatUChar4: return VK_FORMAT_R8G8B8A8_UINT;
        case MTLVertexFormatChar2: return VK_FORMAT_R8G8_SINT;
        case MTLVertexFormatChar3: return VK_FORMAT_R8G8B8_SINT;
        case MTLVertexFormatChar4: return VK_FORMAT_R8G8B8A8_SINT;
        case MTLVertexFormatUChar2Normalized: return VK_FORMAT_R8G8_UNORM;
        case MTLVertexFormatUChar3Normalized: return VK_FORMAT_R8G8B8_UNORM;
        case MTLVertexFormatUChar4Normalized: return VK_FORMAT_R8G8B8A8_UNORM;
        case MTLVertexFormatChar2Normalized: return VK_FORMAT_R8G8_SNORM;
        case MTLVertexFormatChar3Normalized: return VK_FORMAT_R8G8B8_SNORM;
        case MTLVertexFormatChar4Normalized: return VK_FORMAT_R8G8B8A8_SNORM;
        case MTLVertexFormatUShort2: return VK_FORMAT_R16G16_UINT;
        case MTLVertexFormatUShort3: return VK_FORMAT_R16G16B16_UINT;
        case MTLVertexFormatUShort4: return VK_FORMAT_R16G16B16A16_UINT;
        case MTLVertexFormatShort2: return VK_FORMAT_R16G16_SINT;
        case MTLVertexFormatShort3: return VK_FORMAT_R16G16B16_SINT;
        case MTLVertexFormatShort4: return VK_FORMAT_R16G16B16A16_SINT;
        case MTLVertexFormatUShort2Normalized: return VK_FORMAT_R16G16_UNORM;
        case MTLVertexFormatUShort3Normalized: return VK_FORMAT_R16G16B16_UNORM;
        case MTLVertexFormatUShort4Normalized: return VK_FORMAT_R16G16B16A16_UNORM;
        case MTLVertexFormatShort2Normalized: return VK_FORMAT_R16G16_SNORM;
        case MTLVertexFormatShort3Normalized: return VK_FORMAT_R16G16B16_SNORM;
        case MTLVertexFormatShort4Normalized: return VK_FORMAT_R16G16B16A16_SNORM;
        case MTLVertexFormatHalf2: return VK_FORMAT_R16G16_SFLOAT;
        case MTLVertexFormatHalf3: return VK_FORMAT_R16G16B16_SFLOAT;
        case MTLVertexFormatHalf4: return VK_FORMAT_R16G16B16A16_SFLOAT;
        case MTLVertexFormatFloat: return VK_FORMAT_R32_SFLOAT;
        case MTLVertexFormatFloat2: return VK_FORMAT_R32G32_SFLOAT;
        case MTLVertexFormatFloat3: return VK_FORMAT_R32G32B32_SFLOAT;
        case MTLVertexFormatFloat4: return VK_FORMAT_R32G32B32A32_SFLOAT;
        case MTLVertexFormatInt: return VK_FORMAT_R32_SINT;
        case MTLVertexFormatInt2: return VK_FORMAT_R32G32_SINT;
        case MTLVertexFormatInt3: return VK_FORMAT_R32G32B32_SINT;
        case MTLVertexFormatInt4: return VK_FORMAT_R32G32B32A32_SINT;
        case MTLVertexFormatUInt: return VK_FORMAT_R32_UINT;
        case MTLVertexFormatUInt2: return VK_FORMAT_R32G32_UINT;
        case MTLVertexFormatUInt3: return VK_FORMAT_R32G32B32_UINT;
        case MTLVertexFormatUInt4: return VK_FORMAT_R32G32B32A32_UINT;
        default: return VK_FORMAT_UNDEFINED;
    }
}

// A factor without a case of its own is treated as ONE.
VkBlendFactor BlendFactorToVk(MTLBlendFactor factor)
{
    switch (factor)
    {
        case MTLBlendFactorZero: return VK_BLEND_FACTOR_ZERO;
        case MTLBlendFactorOne: return VK_BLEND_FACTOR_ONE;
        case MTLBlendFactorSourceColor: return VK_BLEND_FACTOR_SRC_COLOR;
        case MTLBlendFactorOneMinusSourceColor: return VK_BLEND_FACTOR_ONE_MINUS_SRC_COLOR;
        case MTLBlendFactorSourceAlpha: return VK_BLEND_FACTOR_SRC_ALPHA;
        case MTLBlendFactorOneMinusSourceAlpha: return VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
        case MTLBlendFactorDestinationColor: return VK_BLEND_FACTOR_DST_COLOR;
        case MTLBlendFactorOneMinusDestinationColor: return VK_BLEND_FACTOR_ONE_MINUS_DST_COLOR;
        case MTLBlendFactorDestinationAlpha: return VK_BLEND_FACTOR_DST_ALPHA;
        case MTLBlendFactorOneMinusDestinationAlpha: return VK_BLEND_FACTOR_ONE_MINUS_DST_ALPHA;
        case MTLBlendFactorSourceAlphaSaturated: return VK_BLEND_FACTOR_SRC_ALPHA_SATURATE;
        default: return VK_BLEND_FACTOR_ONE;
    }
}

// Add has no case of its own and is handled by the default.
VkBlendOp BlendOpToVk(MTLBlendOperation op)
{
    switch (op)
    {
        case MTLBlendOperationSubtract: return VK_BLEND_OP_SUBTRACT;
        case MTLBlendOperationReverseSubtract: return VK_BLEND_OP_REVERSE_SUBTRACT;
        case MTLBlendOperationMin: return VK_BLEND_OP_MIN;
        case MTLBlendOperationMax: return VK_BLEND_OP_MAX;
        default: return VK_BLEND_OP_ADD;
    }
}

VkShaderModule CreateModule(DeviceNative& device, const FunctionNative& function)
{
    auto info = Vk<VkShaderModuleCreateInfo>(VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO);
    // The SPIR-V is stored in 32-bit words but Vulkan wants bytes: 300 words give a codeSize of
    // 1200.
    info.codeSize = function.spirv.size() * 4;
    info.pCode = function.spirv.data();
    // Starts as null so that render pipeline creation can test the result; the caller stores the
    // module in its PipelineNative, which destroys it.
    VkShaderModule module = VK_NULL_HANDLE;
    vkCreateShaderModule(device.device, &info, nullptr, &module);
    return module;
}

// The one push-descriptor set of the functions' resources.
bool CreateLayout(PipelineNative& native, std::initializer_list<const FunctionNative*> functions, std::string& error)
{
    DeviceNative& device = *native.device;
    for (const FunctionNative* function : functions)
    {
        // The fragment function is optional and arrives here as null.
        if (!function)
            continue;
        for (const FunctionBinding& b : function->bindings)
        {
            // Keeps the Vulkan binding number and the Metal index side by side, as the two are
            // separate numberings, together with the stage the resource belongs to.
            PipelineBinding binding{b.binding, b.type, VkShaderStageFlags(function->stage), b.metalIndex,
                function->stage == VK_SHADER_STAGE_FRAGMENT_BIT, VK_NULL_HANDLE};
            // A sampler declared constant in the shader source is created per pipeline and baked
            // into the set layout. Listing it in ownedSamplers lets the destructor free it, even
            // if a later step fails.
            if (b.constantSampler && b.constant)
            {
                binding.immutableSampler = CreateVkSampler(device, *b.constant);
                native.ownedSamplers.push_back(binding.immutableSampler);
            }
            native.bindings.push_back(binding);
        }
    }
    // Vulkan limits how many descriptors a push-descriptor set may hold. The count covers both
    // stages without merging, so a texture read by vertex and fragment functions counts twice: 20
    // plus 13 bindings exceed a limit of 32.
    if (native.bindings.size() > device.pushDescriptorLimit)
    {
        error = "the functions read " + std::to_string(native.bindings.size()) +
            " resources; at most " + std::to_string(device.pushDescriptorLimit) + " are supported";
        return false;
    }
    std::vector<VkDescriptorSetLayoutBinding> layoutBindings;
    // Runs only after native.bindings is complete: the sampler pointers taken below point into its
    // elements, and a later push_back could move them.
    for (const PipelineBinding& b : native.bindings)
    {
        VkDescriptorSetLayoutBinding lb{};
        lb.binding = b.binding;
        lb.descriptorType = b.type;
        lb.descriptorCount = 1;
        lb.stageFlags = b.stage;
        lb.pImmutableSamplers = b.immutableSampler ? &b.immutableSampler : nullptr;
        layoutBindings.push_back(lb);
    }
    auto setInfo = Vk<VkDescriptorSetLayoutCreateInfo>(VK_STRUCTURE_TYPE_DESCRIPTOR_SET_LAYOUT_CREATE_INFO);
    // With push descriptors the resources are written straight into the command buffer, so no
    // descriptor pool or set is allocated for this layout.
    setInfo.flags = VK_DESCRIPTOR_SET_LAYOUT_CREATE_PUSH_DESCRIPTOR_BIT_KHR;
    setInfo.bindingCount = uint32_t(layoutBindings.size());
    setInfo.pBindings = layoutBindings.data();
    // On failure, whatever was already created stays in native; the caller deletes it and the
    // destructor cleans up.
    if (vkCreateDescriptorSetLayout(device.device, &setInfo, nullptr, &native.setLayout) != VK_SUCCESS)
    {
        error = "descriptor set layout refused";
        return false;
    }
    auto layoutInfo = Vk<VkPipelineLayoutCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_LAYOUT_CREATE_INFO);
    // One set, number 0, and no push constant ranges.
    layoutInfo.setLayoutCount = 1;
    layoutInfo.pSetLayouts = &native.setLayout;
    if (vkCreatePipelineLayout(device.device, &layoutInfo, nullptr, &native.layout) != VK_SUCCESS)
    {
        error = "pipeline layout refused";
        return false;
    }
    return true;
}
} // namespace

// Variant keys of render pipelines: topology class (bits 0-1), fill mode
// (bit 2), depth clamp (bit 3).
VkPipeline PipelineNative::Variant(uint64_t key)
{
    // Held while the driver compiles, so two threads asking for the same key build it once;
    // requests for other keys of this pipeline wait as well.
    std::lock_guard<std::mutex> lock(variantMutex);
    auto it = variants.find(key);
    // A hit may be null: refused variants are cached too, so the driver is not asked again for
    // each use.
    if (it != variants.end())
        return it->second;
    VkPipeline pipeline = VK_NULL_HANDLE;
    // The presence of a compute module decides how the key is read. For compute it packs the width
    // in bits 0-15, the height in bits 16-31 and the depth from bit 32, so 8 x 8 x 1 is
    // 0x100080008. Width and height must stay below 65536 or they would lose bits.
    if (computeModule)
    {
        // Threadgroup size by specialisation constants 0, 1 and 2.
        const uint32_t size[3] = {uint32_t(key & 0xFFFF), uint32_t((key >> 16) & 0xFFFF), uint32_t(key >> 32)};
        // Each entry is constant id, byte offset and byte size: ids 0, 1 and 2 read the three
        // 4-byte values at offsets 0, 4 and 8 of size.
        VkSpecializationMapEntry entries[3] = {{0, 0, 4}, {1, 4, 4}, {2, 8, 4}};
        VkSpecializationInfo threadgroupSize{3, entries, sizeof(size), size};
        auto info = Vk<VkComputePipelineCreateInfo>(VK_STRUCTURE_TYPE_COMPUTE_PIPELINE_CREATE_INFO);
        info.stage = Vk<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
        info.stage.stage = VK_SHADER_STAGE_COMPUTE_BIT;
        info.stage.module = computeModule;
        info.stage.pName = "main";
        info.stage.pSpecializationInfo = &threadgroupSize;
        info.layout = layout;
        if (vkCreateComputePipelines(device->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline) != VK_SUCCESS)
            pipeline = VK_NULL_HANDLE;
        variants[key] = pipeline;
        return pipeline;
    }

    VkPipelineShaderStageCreateInfo stages[2];
    uint32_t stageCount = 0;
    // Null modules are skipped, so a pipeline without a fragment function gets a stageCount of 1,
    // with the vertex stage first.
    for (auto [module, stage] : {std::pair{vertexModule, VK_SHADER_STAGE_VERTEX_BIT},
             std::pair{fragmentModule, VK_SHADER_STAGE_FRAGMENT_BIT}})
    {
        if (!module)
            continue;
        stages[stageCount] = Vk<VkPipelineShaderStageCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO);
        stages[stageCount].stage = stage;
        stages[stageCount].module = module;
        stages[stageCount].pName = "main";
        ++stageCount;
    }
    auto vertexInput = Vk<VkPipelineVertexInputStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO);
    vertexInput.vertexBindingDescriptionCount = uint32_t(vertexBindings.size());
    vertexInput.pVertexBindingDescriptions = vertexBindings.data();
    vertexInput.vertexAttributeDescriptionCount = uint32_t(vertexAttributes.size());
    vertexInput.pVertexAttributeDescriptions = vertexAttributes.data();
    auto assembly = Vk<VkPipelineInputAssemblyStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO);
    // Key 2 means filled triangles; 6 adds the line fill mode, and 10 (binary 1010) is filled
    // triangles with depth clamp.
    const uint32_t topologyClass = key & 3;
    // Topology is dynamic state, so this fixes only the class. Lists and strips of one class can
    // share a variant, while points, lines and triangles need separate ones.
    assembly.topology = topologyClass == 0 ? VK_PRIMITIVE_TOPOLOGY_POINT_LIST
        : topologyClass == 1               ? VK_PRIMITIVE_TOPOLOGY_LINE_LIST
                                           : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    auto viewport = Vk<VkPipelineViewportStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO);
    // Only the counts are given; the rectangles are dynamic state and come from the command
    // buffer.
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;
    auto raster = Vk<VkPipelineRasterizationStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO);
    // Fill mode and depth clamp are not in the dynamic list below, which is why they need bits in
    // the key.
    raster.polygonMode = (key & 4) ? VK_POLYGON_MODE_LINE : VK_POLYGON_MODE_FILL;
    raster.depthClampEnable = (key & 8) ? VK_TRUE : VK_FALSE;
    raster.lineWidth = 1.0f;
    auto multisample = Vk<VkPipelineMultisampleStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO);
    // Vulkan expects this to match the sample count of the attachments rendered to.
    multisample.rasterizationSamples = samples;
    multisample.alphaToCoverageEnable = alphaToCoverage ? VK_TRUE : VK_FALSE;
    // Left without values because the depth and stencil settings are dynamic; depth-stencil state
    // can thus change without another variant.
    auto depthStencil = Vk<VkPipelineDepthStencilStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO);
    auto colorBlend = Vk<VkPipelineColorBlendStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO);
    colorBlend.attachmentCount = uint32_t(blend.size());
    colorBlend.pAttachments = blend.data();
    // Vulkan requires each state listed here to be set in the command buffer before a draw. Taking
    // a state off the list means its value must come from the pipeline, and from the key if it
    // varies between draws.
    const VkDynamicState dynamicStates[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR,
        VK_DYNAMIC_STATE_CULL_MODE, VK_DYNAMIC_STATE_FRONT_FACE, VK_DYNAMIC_STATE_PRIMITIVE_TOPOLOGY,
        VK_DYNAMIC_STATE_PRIMITIVE_RESTART_ENABLE, VK_DYNAMIC_STATE_DEPTH_BIAS, VK_DYNAMIC_STATE_DEPTH_BIAS_ENABLE,
        VK_DYNAMIC_STATE_STENCIL_REFERENCE, VK_DYNAMIC_STATE_DEPTH_TEST_ENABLE, VK_DYNAMIC_STATE_DEPTH_WRITE_ENABLE,
        VK_DYNAMIC_STATE_DEPTH_COMPARE_OP, VK_DYNAMIC_STATE_STENCIL_TEST_ENABLE, VK_DYNAMIC_STATE_STENCIL_OP,
        VK_DYNAMIC_STATE_STENCIL_COMPARE_MASK, VK_DYNAMIC_STATE_STENCIL_WRITE_MASK};
    auto dynamic = Vk<VkPipelineDynamicStateCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO);
    dynamic.dynamicStateCount = uint32_t(std::size(dynamicStates));
    dynamic.pDynamicStates = dynamicStates;
    // Dynamic rendering: chaining the attachment formats replaces a VkRenderPass, so these formats
    // have to agree with the attachments used when rendering begins.
    auto rendering = Vk<VkPipelineRenderingCreateInfo>(VK_STRUCTURE_TYPE_PIPELINE_RENDERING_CREATE_INFO);
    rendering.colorAttachmentCount = uint32_t(colorFormats.size());
    rendering.pColorAttachmentFormats = colorFormats.data();
    rendering.depthAttachmentFormat = depthFormat;
    rendering.stencilAttachmentFormat = stencilFormat;

    auto info = Vk<VkGraphicsPipelineCreateInfo>(VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO);
    info.pNext = &rendering;
    info.stageCount = stageCount;
    info.pStages = stages;
    info.pVertexInputState = &vertexInput;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depthStencil;
    info.pColorBlendState = &colorBlend;
    info.pDynamicState = &dynamic;
    info.layout = layout;
    if (vkCreateGraphicsPipelines(device->device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline) != VK_SUCCESS)
    {
        LogOnce("Metal stand-in: the driver refused a variant of a render pipeline; its draws are skipped");
        pipeline = VK_NULL_HANDLE;
    }
    // Stored even when null, so a refused variant is tried just once.
    variants[key] = pipeline;
    return pipeline;
}

// Handles may still be null when creation stopped early, hence the tests. The device is borrowed,
// so it must outlive this object, and Vulkan requires that no pending command buffer still uses
// the pipelines.
PipelineNative::~PipelineNative()
{
    VkDevice vk = device->device;
    for (auto& variant : variants)
        if (variant.second)
            vkDestroyPipeline(vk, variant.second, nullptr);
    for (VkSampler sampler : ownedSamplers)
        vkDestroySampler(vk, sampler, nullptr);
    for (VkShaderModule module : {vertexModule, fragmentModule, computeModule})
        if (module)
            vkDestroyShaderModule(vk, module, nullptr);
    if (layout)
        vkDestroyPipelineLayout(vk, layout, nullptr);
    if (setLayout)
        vkDestroyDescriptorSetLayout(vk, setLayout, nullptr);
}

MTLClass* RenderPipelineStateClass()
{
    // No factory: render pipeline states come from the device, not from newObject().
    static MTLClass cls("MTLRenderPipelineState", nullptr, {"label"});
    return &cls;
}

MTLRenderPipelineState::MTLRenderPipelineState() : MTLObject(RenderPipelineStateClass()) {}

MTLRenderPipelineState::~MTLRenderPipelineState()
{
    // Frees the variants, modules, layouts and samplers along with it.
    delete m_Native;
}

MTLClass* ComputePipelineStateClass()
{
    static MTLClass cls("MTLComputePipelineState", nullptr, {"maxTotalThreadsPerThreadgroup"});
    return &cls;
}

MTLComputePipelineState::MTLComputePipelineState() : MTLObject(ComputePipelineStateClass()) {}

MTLComputePipelineState::~MTLComputePipelineState()
{
    delete m_Native;
}

// The error goes out autoreleased, so the caller must not release it, and the calling thread needs
// a pool for it to be freed. Nothing is allocated when the caller passed no error slot.
static void Fail(MTLError** error, const std::string& reason)
{
    if (error)
        *error = Autorelease(MTLError::New("Render pipeline state creation failed", reason));
}

// Checks the functions, then fills the native state in stages: layout, vertex input, colour, depth
// and stencil, samples, modules. Each failure after the allocation deletes the native object and
// returns null with a reason. On success the caller owns one reference. A null descriptor returns
// null and leaves the error null.
MTLRenderPipelineState* MTLDevice::newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* d,
    MTLError** error)
{
    if (error)
        *error = nullptr;
    if (!d)
        return nullptr;
    MTLFunction* vertex = d->vertexFunction();
    MTLFunction* fragment = d->fragmentFunction();
    // Fail() returns nothing; the comma operator makes the whole expression null, so reporting and
    // returning fit in one statement.
    if (!vertex || vertex->functionType() != MTLFunctionTypeVertex)
        return Fail(error, vertex ? "the vertex function is not a vertex function" : "no vertex function"), nullptr;
    if (fragment && fragment->functionType() != MTLFunctionTypeFragment)
        return Fail(error, "the fragment function is not a fragment function"), nullptr;

    auto* native = new PipelineNative();
    // Set before anything else, because both CreateLayout() and the destructor go through this
    // pointer.
    native->device = m_Native;
    std::string reason;
    if (!CreateLayout(*native, {vertex->native(), fragment ? fragment->native() : nullptr}, reason))
    {
        delete native;
        return Fail(error, reason), nullptr;
    }

    // Vertex layout: every attribute the function reads must be described.
    const MTLVertexDescriptor* vd = d->vertexDescriptor();
    // Marks the buffer slots that the attributes read, so the second loop describes just those.
    bool bufferUsed[kMaxBufferSlots] = {};
    // Walks the function's inputs rather than the descriptor's attributes, so attributes the
    // function does not read are left out.
    for (uint32_t location : vertex->native()->inputLocations)
    {
        const MTLVertexAttributeDescriptor* a = vd ? vd->attributes()->existing(location) : nullptr;
        const VkFormat format = a ? VertexFormatToVk(a->format) : VK_FORMAT_UNDEFINED;
        // A missing attribute gives an undefined format, so the first test also keeps `a` from
        // being dereferenced when null. The index bound protects bufferUsed.
        if (format == VK_FORMAT_UNDEFINED || a->bufferIndex >= kMaxBufferSlots)
        {
            delete native;
            return Fail(error, "vertex attribute " + std::to_string(location) +
                                   " is read by the vertex function but has no valid format in the vertex descriptor"),
                   nullptr;
        }
        // The Metal buffer index doubles as the Vulkan binding number: attribute 1 at offset 12 of
        // buffer 3 becomes location 1, binding 3, offset 12.
        native->vertexAttributes.push_back({location, uint32_t(a->bufferIndex), format, uint32_t(a->offset)});
        bufferUsed[a->bufferIndex] = true;
    }
    for (uint32_t i = 0; i < kMaxBufferSlots; ++i)
    {
        if (!bufferUsed[i])
            continue;
        // `vd` cannot be null here: a slot is marked only after an attribute was found in it.
        const MTLVertexBufferLayoutDescriptor* layout = vd->layouts()->existing(i);
        VkVertexInputBindingDescription binding{i, 0, VK_VERTEX_INPUT_RATE_VERTEX};
        const bool constant = layout && layout->stepFunction == MTLVertexStepFunctionConstant;
        // A zero stride is accepted only for the constant step function, where the address does
        // not advance.
        if (!layout || (layout->stride == 0 && !constant))
        {
            delete native;
            return Fail(error, "vertex buffer layout " + std::to_string(i) + " has no stride"), nullptr;
        }
        if (layout->stepFunction == MTLVertexStepFunctionPerInstance && layout->stepRate > 1)
            LogOnce("Metal stand-in: per-instance step rates above 1 step every instance");
        // A constant step reads the first element for every vertex.
        if (layout->stepFunction == MTLVertexStepFunctionPerVertex)
            binding.stride = uint32_t(layout->stride);
        else if (layout->stepFunction == MTLVertexStepFunctionPerInstance)
        {
            binding.stride = uint32_t(layout->stride);
            binding.inputRate = VK_VERTEX_INPUT_RATE_INSTANCE;
        }
        // A constant layout keeps the initial stride of 0, so each vertex reads the same element.
        native->vertexBindings.push_back(binding);
    }

    // One past the highest attachment with a format, not the number of attachments: formats at 0
    // and 2 give 3, and slot 1 remains as a gap so that shader output locations keep their
    // meaning.
    uint32_t colorCount = 0;
    for (uint32_t i = 0; i < 8; ++i)
        if (const auto* c = d->colorAttachments()->existing(i); c && c->pixelFormat != MTLPixelFormatInvalid)
            colorCount = i + 1;
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        const auto* c = d->colorAttachments()->existing(i);
        // Zeroed, so a gap without a descriptor has blending off and an empty write mask.
        VkPipelineColorBlendAttachmentState state{};
        const MTLPixelFormat format = c ? c->pixelFormat : MTLPixelFormatInvalid;
        native->colorFormats.push_back(ImageVkFormat(*m_Native, format));
        // An undefined Vulkan format is an error only if the descriptor asked for a real one; for
        // a gap it means no attachment.
        if (format != MTLPixelFormatInvalid && native->colorFormats.back() == VK_FORMAT_UNDEFINED)
        {
            delete native;
            return Fail(error, "colour attachment " + std::to_string(i) + " has a pixel format this device cannot render"),
                   nullptr;
        }
        if (c)
        {
            state.blendEnable = c->blendingEnabled ? VK_TRUE : VK_FALSE;
            state.srcColorBlendFactor = BlendFactorToVk(c->sourceRGBBlendFactor);
            state.dstColorBlendFactor = BlendFactorToVk(c->destinationRGBBlendFactor);
            state.colorBlendOp = BlendOpToVk(c->rgbBlendOperation);
            state.srcAlphaBlendFactor = BlendFactorToVk(c->sourceAlphaBlendFactor);
            state.dstAlphaBlendFactor = BlendFactorToVk(c->destinationAlphaBlendFactor);
            state.alphaBlendOp = BlendOpToVk(c->alphaBlendOperation);
            // Metal: red 8, green 4, blue 2, alpha 1; Vulkan the reverse.
            const uint32_t m = c->writeMask;
            // A Metal mask of 9 (8 + 1) enables red and alpha. The bits must be translated one by
            // one because the order is reversed.
            state.colorWriteMask = ((m & 8) ? VK_COLOR_COMPONENT_R_BIT : 0) | ((m & 4) ? VK_COLOR_COMPONENT_G_BIT : 0) |
                ((m & 2) ? VK_COLOR_COMPONENT_B_BIT : 0) | ((m & 1) ? VK_COLOR_COMPONENT_A_BIT : 0);
        }
        // Pushed once per slot, like colorFormats, so blend states and formats have equal counts
        // and matching indices.
        native->blend.push_back(state);
    }
    // A format without a depth part counts as no depth attachment; the stencil line below treats
    // its format the same way.
    native->depthFormat = IsDepthPixelFormat(d->depthAttachmentPixelFormat) ? ToVkFormat(d->depthAttachmentPixelFormat)
                                                                           : VK_FORMAT_UNDEFINED;
    native->stencilFormat = IsStencilPixelFormat(d->stencilAttachmentPixelFormat)
        ? ToVkFormat(d->stencilAttachmentPixelFormat)
        : VK_FORMAT_UNDEFINED;
    // Separate depth and stencil textures render through one combined image.
    if (native->depthFormat != VK_FORMAT_UNDEFINED && native->stencilFormat != VK_FORMAT_UNDEFINED &&
        native->depthFormat != native->stencilFormat)
        native->depthFormat = native->stencilFormat = VK_FORMAT_D32_SFLOAT_S8_UINT;
    // A count of 0 is taken as 1; 3 or 8 is refused.
    const uint64_t samples = std::max<uint64_t>(1, d->sampleCount);
    if (samples != 1 && samples != 2 && samples != 4)
    {
        delete native;
        return Fail(error, "sample count " + std::to_string(samples) + " is not supported"), nullptr;
    }
    // The cast works because Vulkan's sample bits for 1, 2 and 4 have those same numeric values.
    native->samples = VkSampleCountFlagBits(samples);
    native->alphaToCoverage = d->alphaToCoverageEnabled;
    // Variant() reads the layout, formats, blend and sample settings, so they all have to be in
    // place before the call below. Modules are kept afterwards because later variants need them
    // again.
    native->vertexModule = CreateModule(*m_Native, *vertex->native());
    native->fragmentModule = fragment ? CreateModule(*m_Native, *fragment->native()) : VK_NULL_HANDLE;
    // The triangle variant is made now, so creation errors surface here.
    if (!native->vertexModule || (fragment && !native->fragmentModule) || !native->Variant(2))
    {
        delete native;
        return Fail(error, "the driver refused the pipeline"), nullptr;
    }
    MTLRenderPipelineState* state = new MTLRenderPipelineState();
    // Ownership passes to the state object; from here on its destructor deletes the native part.
    state->m_Native = native;
    state->m_Label = d->label;
    return state;
}

// Accepts only kernel functions and returns one reference owned by the caller. No VkPipeline is
// built here because the threadgroup size is part of the variant key, so a refusal by the driver
// shows up as a null result of Variant(), not as an error here.
MTLComputePipelineState* MTLDevice::newComputePipelineStateWithFunction(MTLFunction* function, MTLError** error)
{
    if (error)
        *error = nullptr;
    if (!function || function->functionType() != MTLFunctionTypeKernel)
    {
        if (error)
            *error = Autorelease(MTLError::New("Compute pipeline state creation failed",
                function ? "the function is not a kernel" : "no function"));
        return nullptr;
    }
    auto* native = new PipelineNative();
    native->device = m_Native;
    std::string reason;
    // Compute has a single stage, so the layout is built from this function's bindings alone.
    if (!CreateLayout(*native, {function->native()}, reason))
    {
        delete native;
        if (error)
            *error = Autorelease(MTLError::New("Compute pipeline state creation failed", reason));
        return nullptr;
    }
    native->computeModule = CreateModule(*m_Native, *function->native());
    MTLComputePipelineState* state = new MTLComputePipelineState();
    state->m_Native = native;
    // This is the device-wide limit on invocations in a workgroup, not a figure worked out for
    // this kernel.
    state->m_MaxThreads = m_Native->properties.limits.maxComputeWorkGroupInvocations;
    return state;
}
} // namespace mtl

namespace mtl
{
// Uses only the descriptor's compute function; the options argument is ignored and the reflection
// output is not written. A null descriptor ends in the same "no function" error as a descriptor
// without one.
MTLComputePipelineState* MTLDevice::newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor* descriptor,
    uint64_t, void* reflection, MTLError** error)
{
    if (reflection)
        LogOnce("Metal stand-in: compute pipeline reflection is not offered");
    return newComputePipelineStateWithFunction(descriptor ? descriptor->computeFunction() : nullptr, error);
}
} // namespace mtl
