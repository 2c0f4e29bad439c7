// The device's resource makers: buffers, textures, samplers and
// depth-stencil states.

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
// One class record serves all buffers. Being a function-local static, it is built on the first
// call, so it does not depend on the order in which other files' statics are set up.
MTLClass* BufferClass()
{
    static MTLClass cls("MTLBuffer", nullptr, {"length", "contents", "label", "setLabel:"});
    return &cls;
}

MTLBuffer::MTLBuffer() : MTLObject(BufferClass()) {}

// Undoes newBufferWithLength in reverse: the Vulkan buffer and memory go first, because destroying
// them needs the device that m_Device keeps alive.
MTLBuffer::~MTLBuffer()
{
    if (m_Native)
    {
        DeviceNative& device = *GetDeviceNative(m_Device);
        device.DestroyHostBuffer(m_Native->buffer, m_Native->memory);
        delete m_Native;
    }
    // Must stay last, as this may drop the final reference to the device used above.
    Release(m_Device);
}

// Makes a zero-filled buffer in mapped host memory whatever the storage mode. Returns null for
// length 0, which Vulkan does not allow for a buffer, and when the allocation fails. The caller
// owns the result.
MTLBuffer* MTLDevice::newBufferWithLength(uint64_t length, MTLResourceOptions options)
{
    if (length == 0)
        return nullptr;
    VkBuffer buffer;
    VkDeviceMemory memory;
    void* mapped;
    // Metal does not say at creation how a buffer will be bound, so it gets every usage it might
    // need: copies, uniforms, storage, indices, vertices and indirect arguments.
    if (!m_Native->CreateHostBuffer(length,
            VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT | VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT |
                VK_BUFFER_USAGE_STORAGE_BUFFER_BIT | VK_BUFFER_USAGE_INDEX_BUFFER_BIT |
                VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_INDIRECT_BUFFER_BIT,
            buffer, memory, mapped))
        return nullptr;
    // Fresh Vulkan memory has undefined contents. This uses the local mapping, so private buffers
    // are cleared too.
    memset(mapped, 0, length);
    MTLBuffer* result = new MTLBuffer();
    // Balanced by the Release in the destructor.
    result->m_Device = Retain(this);
    result->m_Native = new BufferNative{buffer, memory};
    result->m_Length = length;
    result->m_Options = options;
    // Private storage has no CPU address on the real API.
    result->m_Contents = (options & MTLResourceStorageModePrivate) ? nullptr : mapped;
    return result;
}

// Creates the buffer, then copies the bytes in through the CPU mapping. With null bytes the buffer
// keeps its zeros.
MTLBuffer* MTLDevice::newBufferWithBytes(const void* bytes, uint64_t length, MTLResourceOptions options)
{
    // The private bit is taken off for creation, or m_Contents would be null and the copy below
    // would have no target.
    MTLBuffer* buffer = newBufferWithLength(length, options & ~MTLResourceStorageModePrivate);
    if (buffer && bytes)
        memcpy(buffer->m_Contents, bytes, length);
    // Only after the copy is the address hidden again, so that a private buffer still shows no CPU
    // pointer.
    if (buffer && (options & MTLResourceStorageModePrivate))
        buffer->m_Contents = nullptr;
    return buffer;
}

// Multisampled 2D falls to the default: Vulkan has no view type of its own for it, the sample
// count belongs to the image.
static VkImageViewType ViewTypeOf(MTLTextureType type)
{
    switch (type)
    {
        case MTLTextureType1D: return VK_IMAGE_VIEW_TYPE_1D;
        case MTLTextureType1DArray: return VK_IMAGE_VIEW_TYPE_1D_ARRAY;
        case MTLTextureType2DArray: return VK_IMAGE_VIEW_TYPE_2D_ARRAY;
        case MTLTextureTypeCube: return VK_IMAGE_VIEW_TYPE_CUBE;
        case MTLTextureTypeCubeArray: return VK_IMAGE_VIEW_TYPE_CUBE_ARRAY;
        case MTLTextureType3D: return VK_IMAGE_VIEW_TYPE_3D;
        default: return VK_IMAGE_VIEW_TYPE_2D;
    }
}

// Picks a driver format, narrows the usage to what that format supports, checks the whole request
// against the driver's limits, and only then creates image, memory and view. A one-time command
// moves the image to its layout and clears it before the texture object is built. Requests that
// fail a check, and failed image or memory creation, give null.
MTLTexture* MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor* descriptor)
{
    if (!descriptor)
        return nullptr;
    const MTLPixelFormat pixelFormat = descriptor->pixelFormat();
    // Block formats the driver cannot sample keep their bytes as one texel
    // per block.
    const VkFormat opaqueFormat = OpaqueBlockVkFormat(*m_Native, pixelFormat);
    // From here on this flag means that image texels are blocks, not pixels, which changes usage,
    // extent, view and reported size below.
    const bool opaqueBlocks = opaqueFormat != VK_FORMAT_UNDEFINED;
    const VkFormat format = opaqueBlocks ? opaqueFormat : ImageVkFormat(*m_Native, pixelFormat);
    // True when ImageVkFormat answered with something other than the direct mapping, so the stored
    // bytes are not laid out as the Metal format says. NewView refuses such textures.
    const bool emulated4444 = !opaqueBlocks && format != ToVkFormat(pixelFormat);
    VkFormatProperties formatProps;
    vkGetPhysicalDeviceFormatProperties(m_Native->physical, format, &formatProps);
    const MTLTextureType type = descriptor->textureType();
    if (format == VK_FORMAT_UNDEFINED || descriptor->width() == 0 || descriptor->height() == 0)
        return nullptr;
    // The descriptor's sample count matters only for the multisample type; others get 1 whatever
    // it says. A count of 8 is refused.
    const uint32_t samples = type == MTLTextureType2DMultisample ? uint32_t(descriptor->sampleCount()) : 1;
    if (samples != 1 && samples != 2 && samples != 4)
        return nullptr;

    const VkFormatFeatureFlags features = formatProps.optimalTilingFeatures;
    // The aspect also tells colour from depth-stencil, which selects the attachment usage and the
    // kind of clear.
    const VkImageAspectFlags aspect = AspectOf(pixelFormat);
    const bool depthStencil = aspect != VK_IMAGE_ASPECT_COLOR_BIT;
    // An older runtime's descriptor answers usage 0 ("unknown"): everything.
    MTLTextureUsage usage = descriptor->usage();
    // Widening to everything is harmless for creation, since the steps below add attachment and
    // storage usage only where the format has the feature.
    if (usage == MTLTextureUsageUnknown)
        usage = MTLTextureUsage(MTLTextureUsageShaderRead | MTLTextureUsageShaderWrite | MTLTextureUsageRenderTarget);

    // Usages the format cannot serve are dropped, as the real API ignores
    // them on formats that cannot render; sampling is required.
    VkImageUsageFlags vkUsage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    // Checked even when the caller did not ask for shader reads, because sampled usage is added to
    // every image.
    if (!(features & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT))
        return nullptr;
    vkUsage |= VK_IMAGE_USAGE_SAMPLED_BIT;
    // Multisampled images get attachment usage even when it was not requested, since rendering is
    // how they are filled.
    if ((usage & MTLTextureUsageRenderTarget) || samples > 1)
    {
        if (depthStencil && (features & VK_FORMAT_FEATURE_DEPTH_STENCIL_ATTACHMENT_BIT))
            vkUsage |= VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT;
        else if (!depthStencil && (features & VK_FORMAT_FEATURE_COLOR_ATTACHMENT_BIT))
            vkUsage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
    }
    if ((usage & MTLTextureUsageShaderWrite) && (features & VK_FORMAT_FEATURE_STORAGE_IMAGE_BIT))
        vkUsage |= VK_IMAGE_USAGE_STORAGE_BIT;
    if (opaqueBlocks)
        vkUsage = VK_IMAGE_USAGE_TRANSFER_SRC_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT | VK_IMAGE_USAGE_SAMPLED_BIT;

    auto info = Vk<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.format = format;
    info.extent = {uint32_t(descriptor->width()), uint32_t(descriptor->height()), 1};
    // A descriptor that says 0 levels still gets the base level.
    info.mipLevels = uint32_t(std::max<uint64_t>(1, descriptor->mipmapLevelCount()));
    info.arrayLayers = 1;
    // The cast works because Vulkan's sample bits equal their counts: 4 samples is the bit with
    // value 4.
    info.samples = VkSampleCountFlagBits(samples);
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    info.usage = vkUsage;
    info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
    info.imageType = VK_IMAGE_TYPE_2D;
    // Adjusts the 2D defaults above for each type. Layers count single faces, so cubes take six
    // each.
    switch (type)
    {
        case MTLTextureType1D:
        case MTLTextureType1DArray:
            info.imageType = VK_IMAGE_TYPE_1D;
            // Vulkan requires height 1 for 1D images, so the descriptor's height is dropped.
            info.extent.height = 1;
            info.arrayLayers = type == MTLTextureType1DArray ? uint32_t(descriptor->arrayLength()) : 1;
            break;
        case MTLTextureType2DArray: info.arrayLayers = uint32_t(descriptor->arrayLength()); break;
        case MTLTextureTypeCube:
            info.arrayLayers = 6;
            info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
            break;
        case MTLTextureTypeCubeArray:
            // arrayLength counts cubes here: 2 cubes make 12 layers.
            info.arrayLayers = 6 * uint32_t(descriptor->arrayLength());
            info.flags |= VK_IMAGE_CREATE_CUBE_COMPATIBLE_BIT;
            break;
        case MTLTextureType3D:
            info.imageType = VK_IMAGE_TYPE_3D;
            info.extent.depth = uint32_t(std::max<uint64_t>(1, descriptor->depth()));
            // A 3D image cannot be attached through a 3D view. This flag allows 2D views of single
            // depth slices, so it is set only when the image may be rendered to.
            if (vkUsage & VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT)
                info.flags |= VK_IMAGE_CREATE_2D_ARRAY_COMPATIBLE_BIT;
            break;
        default: break;
    }
    // Catches an array type whose descriptor gave a length of 0.
    if (info.arrayLayers == 0)
        return nullptr;
    if (opaqueBlocks)
    {
        // The block image's levels must hold each level's blocks (true of
        // every size of whole blocks halving down, as PVRTC's squares).
        const uint64_t bw = PixelFormatBlockWidth(pixelFormat), bh = PixelFormatBlockHeight(pixelFormat);
        // Rounds up, so a partly covered block at the edge still gets a texel.
        const uint64_t blocksW = (info.extent.width + bw - 1) / bw, blocksH = (info.extent.height + bh - 1) / bh;
        // The driver halves the block image by itself, so each level must come out at the number
        // of blocks the real level needs. With 4x4 blocks, width 16 works: level 1 is 8 pixels, 2
        // blocks, and 4 >> 1 is 2. Width 12 fails: level 1 is 6 pixels, 2 blocks, but 3 >> 1 is 1.
        for (uint32_t level = 0; level < info.mipLevels; ++level)
        {
            const uint64_t w = std::max<uint64_t>(1, info.extent.width >> level);
            const uint64_t h = std::max<uint64_t>(1, info.extent.height >> level);
            if ((w + bw - 1) / bw != std::max<uint64_t>(1, blocksW >> level) ||
                (h + bh - 1) / bh != std::max<uint64_t>(1, blocksH >> level))
                return nullptr;
        }
        // Only now may the extent turn into blocks, as the loop above needs it in pixels. The
        // texture's reported size is taken from the descriptor for the same reason.
        info.extent.width = uint32_t(blocksW);
        info.extent.height = uint32_t(blocksH);
    }
    // Views in other formats of the same texel size.
    const bool mutableFormat = (usage & MTLTextureUsagePixelFormatView) && !depthStencil && !emulated4444 &&
        !opaqueBlocks && PixelFormatBlockWidth(pixelFormat) == 1;
    // Without this flag Vulkan only allows views in the image's own format; NewView checks the
    // recorded value before it changes the format.
    if (mutableFormat)
        info.flags |= VK_IMAGE_CREATE_MUTABLE_FORMAT_BIT;
    VkImageFormatProperties limits;
    // Asks about this exact mix of format, type, usage and flags, so it must come after all of
    // them are final. Too large an extent or too many levels, layers or samples ends here instead
    // of in an invalid create call.
    if (vkGetPhysicalDeviceImageFormatProperties(m_Native->physical, format, info.imageType, info.tiling, info.usage,
            info.flags, &limits) != VK_SUCCESS ||
        info.extent.width > limits.maxExtent.width || info.extent.height > limits.maxExtent.height ||
        info.extent.depth > limits.maxExtent.depth || info.mipLevels > limits.maxMipLevels ||
        info.arrayLayers > limits.maxArrayLayers || !(limits.sampleCounts & info.samples))
        return nullptr;

    // No texture object owns this yet, so each failure path below must free by hand what has been
    // made so far.
    TextureNative* native = new TextureNative();
    native->format = format;
    native->aspect = aspect;
    native->emulated4444 = emulated4444;
    native->opaqueBlocks = opaqueBlocks;
    native->mutableFormat = mutableFormat;
    native->layers = info.arrayLayers;
    VkDevice device = m_Native->device;
    if (vkCreateImage(device, &info, nullptr, &native->image) != VK_SUCCESS)
    {
        delete native;
        return nullptr;
    }
    VkMemoryRequirements reqs;
    vkGetImageMemoryRequirements(device, native->image, &reqs);
    auto alloc = Vk<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    alloc.allocationSize = reqs.size;
    alloc.memoryTypeIndex = m_Native->FindMemoryType(reqs.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
    // UINT32_MAX means no match. Any memory type the image accepts will then do, even if it is not
    // device-local.
    if (alloc.memoryTypeIndex == UINT32_MAX)
        alloc.memoryTypeIndex = m_Native->FindMemoryType(reqs.memoryTypeBits, 0);
    if (vkAllocateMemory(device, &alloc, nullptr, &native->memory) != VK_SUCCESS)
    {
        vkDestroyImage(device, native->image, nullptr);
        delete native;
        return nullptr;
    }
    // The image has the allocation to itself, hence offset 0. Binding must come before the view
    // and the clear, which both need a backed image.
    vkBindImageMemory(device, native->image, native->memory, 0);

    auto view = Vk<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    view.image = native->image;
    view.viewType = ViewTypeOf(type);
    view.format = format;
    // Sampling reads depth alone from a combined image, as the real API.
    view.subresourceRange = {(aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT) : aspect,
        0, info.mipLevels, 0, info.arrayLayers};
    // The single stored channel is red in Vulkan, but an alpha-only texture must read as black
    // with alpha. A stored 0.5 samples as (0, 0, 0, 0.5).
    if (pixelFormat == MTLPixelFormatA8Unorm)
        view.components = {VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
            VK_COMPONENT_SWIZZLE_R};
    // Opaque blocks are never sampled: they have no sampled view.
    if (!opaqueBlocks)
        vkCreateImageView(device, &view, nullptr, &native->sampledView);

    // Every image lives in the general layout; new contents are zero.
    m_Native->OneShot([&](VkCommandBuffer cb) {
        // The callback captures locals by reference, so it has to finish before this function
        // returns.
        auto barrier = Vk<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        // Later uses are not known here, so the barrier makes the image visible to every kind of
        // read and write.
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        // Undefined as the old layout lets the driver discard the contents, which is fine for an
        // image nobody has written.
        barrier.oldLayout = VK_IMAGE_LAYOUT_UNDEFINED;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = native->image;
        // Covers the full aspect, unlike the sampled view: a combined image has to change layout
        // for depth and stencil together.
        barrier.subresourceRange = {aspect, 0, info.mipLevels, 0, info.arrayLayers};
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
            0, nullptr, 1, &barrier);
        VkImageSubresourceRange range = barrier.subresourceRange;
        if (depthStencil)
        {
            // Depth starts at 0, not at the usual clear value of 1, to match the zeroed contents
            // of other textures.
            VkClearDepthStencilValue zero{0.0f, 0};
            vkCmdClearDepthStencilImage(cb, native->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
        }
        else if (!(formatProps.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_DST_BIT) &&
            PixelFormatBlockWidth(pixelFormat) > 1)
        {
            // Compressed images cannot be cleared; uploads fill them.
        }
        else
        {
            // The all-zero union reads as zero for float and integer formats alike.
            VkClearColorValue zero{};
            vkCmdClearColorImage(cb, native->image, VK_IMAGE_LAYOUT_GENERAL, &zero, 1, &range);
        }
    });

    MTLTexture* texture = new MTLTexture();
    texture->m_Device = Retain(this);
    texture->m_Native = native;
    texture->m_Type = type;
    texture->m_PixelFormat = pixelFormat;
    // For opaque blocks the extent now counts blocks, so the pixel size comes from the descriptor.
    // Otherwise the extent is used, since it holds the corrected height of 1D textures.
    texture->m_Width = opaqueBlocks ? descriptor->width() : info.extent.width;
    texture->m_Height = opaqueBlocks ? descriptor->height() : info.extent.height;
    texture->m_Depth = info.extent.depth;
    texture->m_MipmapLevelCount = info.mipLevels;
    texture->m_SampleCount = samples;
    // Counts cubes rather than faces for cube arrays: 2 cubes report 2, while the native layer
    // count is 12. Types without an array report 1.
    texture->m_ArrayLength = (type == MTLTextureType2DArray || type == MTLTextureTypeCubeArray ||
        type == MTLTextureType1DArray) ? descriptor->arrayLength() : 1;
    // The widened value, so a descriptor with unknown usage reads back as read, write and render
    // target.
    texture->m_Usage = usage;
    texture->m_StorageMode = descriptor->storageMode();
    return texture;
}

// Built on first use and shared by all sampler states, like BufferClass.
MTLClass* SamplerStateClass()
{
    static MTLClass cls("MTLSamplerState", nullptr, {"label"});
    return &cls;
}

MTLSamplerState::MTLSamplerState() : MTLObject(SamplerStateClass()) {}

// The native part keeps the raw VkDevice and no reference to the MTLDevice, so the device has to
// outlive the sampler state.
MTLSamplerState::~MTLSamplerState()
{
    if (m_Native)
    {
        vkDestroySampler(m_Native->device, m_Native->sampler, nullptr);
        delete m_Native;
    }
}

// Translates a Metal sampler descriptor into a Vulkan sampler that the caller must destroy. A null
// handle means failure.
VkSampler CreateVkSampler(DeviceNative& device, const MTLSamplerDescriptor& d)
{
    auto address = [](MTLSamplerAddressMode mode) {
        switch (mode)
        {
            case MTLSamplerAddressModeRepeat: return VK_SAMPLER_ADDRESS_MODE_REPEAT;
            case MTLSamplerAddressModeMirrorRepeat: return VK_SAMPLER_ADDRESS_MODE_MIRRORED_REPEAT;
            case MTLSamplerAddressModeMirrorClampToEdge: return VK_SAMPLER_ADDRESS_MODE_MIRROR_CLAMP_TO_EDGE;
            // Clamping to zero has no direct counterpart; it becomes clamp to border and relies on
            // the transparent black border colour set below.
            case MTLSamplerAddressModeClampToZero: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_BORDER;
            default: return VK_SAMPLER_ADDRESS_MODE_CLAMP_TO_EDGE;
        }
    };
    auto info = Vk<VkSamplerCreateInfo>(VK_STRUCTURE_TYPE_SAMPLER_CREATE_INFO);
    info.magFilter = d.magFilter == MTLSamplerMinMagFilterLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    info.minFilter = d.minFilter == MTLSamplerMinMagFilterLinear ? VK_FILTER_LINEAR : VK_FILTER_NEAREST;
    // Nearest and not-mipmapped both map to nearest here; maxLod further down tells them apart.
    info.mipmapMode = d.mipFilter == MTLSamplerMipFilterLinear ? VK_SAMPLER_MIPMAP_MODE_LINEAR
                                                               : VK_SAMPLER_MIPMAP_MODE_NEAREST;
    info.addressModeU = address(d.sAddressMode);
    info.addressModeV = address(d.tAddressMode);
    info.addressModeW = address(d.rAddressMode);
    info.borderColor = VK_BORDER_COLOR_FLOAT_TRANSPARENT_BLACK;
    // Never stands for an ordinary sampler without comparison, so compareEnable stays off.
    if (d.compareFunction != MTLCompareFunctionNever)
    {
        // Indexed by the Metal compare value, so the order must follow that enum: LessEqual is 3
        // and finds LESS_OR_EQUAL. The mask keeps the index within the eight entries.
        static const VkCompareOp ops[] = {VK_COMPARE_OP_NEVER, VK_COMPARE_OP_LESS, VK_COMPARE_OP_EQUAL,
            VK_COMPARE_OP_LESS_OR_EQUAL, VK_COMPARE_OP_GREATER, VK_COMPARE_OP_NOT_EQUAL,
            VK_COMPARE_OP_GREATER_OR_EQUAL, VK_COMPARE_OP_ALWAYS};
        info.compareEnable = VK_TRUE;
        info.compareOp = ops[d.compareFunction & 7];
    }
    info.anisotropyEnable = d.maxAnisotropy > 1 ? VK_TRUE : VK_FALSE;
    // Requests above 16 are cut to 16, so 32 becomes 16; the value has no effect while anisotropy
    // is off.
    info.maxAnisotropy = float(std::min<uint64_t>(d.maxAnisotropy, 16));
    info.minLod = 0;
    // Not mipmapped: level 0 only.
    info.maxLod = d.mipFilter == MTLSamplerMipFilterNotMipmapped ? 0.0f : VK_LOD_CLAMP_NONE;
    // Starts as null so that the caller can tell failure from the handle alone.
    VkSampler sampler = VK_NULL_HANDLE;
    vkCreateSampler(device.device, &info, nullptr, &sampler);
    return sampler;
}

MTLSamplerState* MTLDevice::newSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor)
{
    if (!descriptor)
        return nullptr;
    VkSampler sampler = CreateVkSampler(*m_Native, *descriptor);
    if (!sampler)
        return nullptr;
    MTLSamplerState* state = new MTLSamplerState();
    // The state takes over the sampler and remembers the VkDevice that its destructor needs.
    state->m_Native = new SamplerNative{sampler, m_Native->device};
    state->m_Label = descriptor->label;
    return state;
}

MTLClass* DepthStencilStateClass()
{
    static MTLClass cls("MTLDepthStencilState", nullptr, {"label"});
    return &cls;
}

MTLDepthStencilState::MTLDepthStencilState() : MTLObject(DepthStencilStateClass()) {}

// Makes no Vulkan object: the depth and stencil settings are copied out of the descriptor, so
// changing it afterwards does not affect the state. A null descriptor is the only case that
// returns null.
MTLDepthStencilState* MTLDevice::newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor)
{
    if (!descriptor)
        return nullptr;
    // Flattens one face. Without a stencil descriptor the face keeps its default values; enabled
    // is set only when there is one.
    auto face = [](const MTLStencilDescriptor* d) {
        MTLStencilFace f;
        if (!d)
            return f;
        f.enabled = true;
        f.compare = d->stencilCompareFunction;
        f.fail = d->stencilFailureOperation;
        f.depthFail = d->depthFailureOperation;
        f.pass = d->depthStencilPassOperation;
        f.readMask = d->readMask;
        f.writeMask = d->writeMask;
        return f;
    };
    MTLDepthStencilState* state = new MTLDepthStencilState();
    state->m_DepthCompare = descriptor->depthCompareFunction();
    state->m_DepthWrite = descriptor->isDepthWriteEnabled();
    state->m_Front = face(descriptor->frontFaceStencil());
    state->m_Back = face(descriptor->backFaceStencil());
    state->m_Label = descriptor->label();
    return state;
}
} // namespace mtl

namespace mtl
{
// Views the whole texture in another format, keeping its type and all levels. Slices are counted
// in faces, so a cube passes 6 and an array of 2 cubes passes 12.
MTLTexture* MTLTexture::newTextureViewWithPixelFormat(MTLPixelFormat format)
{
    // The class decides whether this call exists for the texture; if it does not list the
    // selector, the caller gets null. The longer form below asks for its own selector, so the two
    // can be offered separately.
    if (!respondsToSelector("newTextureViewWithPixelFormat:"))
        return nullptr;
    return NewView(format, m_Type, NSRange{0, m_MipmapLevelCount},
        NSRange{0, m_Type == MTLTextureTypeCube ? 6 : m_Type == MTLTextureTypeCubeArray ? 6 * m_ArrayLength : m_ArrayLength});
}

// Null for a texture that owns its image. A view of a view answers the root texture, because
// NewView skips the levels between. No reference is added for the caller.
MTLTexture* MTLTexture::parentTexture() const
{
    return m_Native ? m_Native->parent : nullptr;
}

MTLTexture* MTLTexture::newTextureViewWithPixelFormat(MTLPixelFormat format, MTLTextureType type, NSRange levels,
    NSRange slices)
{
    if (!respondsToSelector("newTextureViewWithPixelFormat:textureType:levels:slices:"))
        return nullptr;
    return NewView(format, type, levels, slices);
}

// Shares the image and makes only a new VkImageView over part of it. Levels and slices count from
// this texture, which may itself be a view. Everything is validated before anything is created,
// and a request that does not fit gives null.
MTLTexture* MTLTexture::NewView(MTLPixelFormat format, MTLTextureType type, NSRange levels, NSRange slices)
{
    if (!m_Native)
        return nullptr;
    const TextureNative& parent = *m_Native;
    // Emulated and opaque-block textures are refused because their stored bytes do not follow the
    // Metal format. Ranges may end exactly at the limit: on 10 levels, location 8 with length 2
    // passes and length 3 fails.
    if (parent.aspect != VK_IMAGE_ASPECT_COLOR_BIT || parent.emulated4444 || parent.opaqueBlocks || levels.length == 0 ||
        slices.length == 0 || levels.location + levels.length > m_MipmapLevelCount ||
        slices.location + slices.length > parent.layers)
        return nullptr;
    const VkFormat vkFormat = ToVkFormat(format);
    // Texels are reinterpreted, not converted, so both formats need the same block size in bytes
    // and width. A different driver format also needs an image created as mutable; the same one
    // does not.
    if (vkFormat == VK_FORMAT_UNDEFINED || PixelFormatBytesPerBlock(format) != PixelFormatBytesPerBlock(m_PixelFormat) ||
        PixelFormatBlockWidth(format) != PixelFormatBlockWidth(m_PixelFormat) ||
        (vkFormat != parent.format && !parent.mutableFormat))
        return nullptr;
    // The type must fit the storage: cubes need six faces of cube storage,
    // 3D only views 3D.
    const bool cubeStorage = m_Type == MTLTextureTypeCube || m_Type == MTLTextureTypeCubeArray;
    // Slices are faces: a cube array view of 12 slices holds 2 cubes, and 7 slices are refused.
    // Plain 2D takes exactly one slice, and multisampled textures can only be viewed as
    // multisampled.
    if (((type == MTLTextureTypeCube || type == MTLTextureTypeCubeArray) && (!cubeStorage || slices.length % 6)) ||
        ((type == MTLTextureType3D) != (m_Type == MTLTextureType3D)) ||
        (type == MTLTextureType2D && slices.length != 1) || (type == MTLTextureTypeCube && slices.length != 6) ||
        ((type == MTLTextureType2DMultisample) != (m_Type == MTLTextureType2DMultisample)))
        return nullptr;

    DeviceNative& device = *GetDeviceNative(m_Device);
    auto info = Vk<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    info.image = parent.image;
    info.viewType = ViewTypeOf(type);
    info.format = vkFormat;
    // Vulkan counts from the image's start, so the parent's own offsets are added. Level 1 of a
    // view that begins at level 2 is image level 3.
    info.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, parent.baseLevel + uint32_t(levels.location),
        uint32_t(levels.length), parent.baseLayer + uint32_t(slices.location), uint32_t(slices.length)};
    // A view needs the same red-to-alpha routing as a texture created with this format, since it
    // does not inherit the parent's swizzle.
    if (format == MTLPixelFormatA8Unorm)
        info.components = {VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO, VK_COMPONENT_SWIZZLE_ZERO,
            VK_COMPONENT_SWIZZLE_R};
    auto* native = new TextureNative();
    if (vkCreateImageView(device.device, &info, nullptr, &native->sampledView) != VK_SUCCESS)
    {
        delete native;
        return nullptr;
    }
    // The handle is borrowed and no memory is recorded; the reference to the parent below keeps
    // the image alive.
    native->image = parent.image;
    native->format = vkFormat;
    native->aspect = parent.aspect;
    native->layers = uint32_t(slices.length);
    // Stored as absolute positions in the image, which is what lets a further view add its own
    // offsets.
    native->baseLevel = info.subresourceRange.baseMipLevel;
    native->baseLayer = info.subresourceRange.baseArrayLayer;
    // Describes the shared image rather than this view, so views made from it may change format as
    // well.
    native->mutableFormat = parent.mutableFormat;
    // Retains the root texture, not an intermediate view, so chains stay one step deep and a
    // middle view can go away early.
    native->parent = Retain(m_Native->parent ? m_Native->parent : this);

    MTLTexture* view = new MTLTexture();
    view->m_Device = Retain(m_Device);
    view->m_Native = native;
    view->m_Type = type;
    view->m_PixelFormat = format;
    // The view's base level sets its size: a width of 256 seen from level 2 is 64, and no side
    // falls below 1.
    view->m_Width = std::max<uint64_t>(1, m_Width >> levels.location);
    view->m_Height = std::max<uint64_t>(1, m_Height >> levels.location);
    view->m_Depth = std::max<uint64_t>(1, m_Depth >> levels.location);
    view->m_MipmapLevelCount = levels.length;
    view->m_SampleCount = m_SampleCount;
    // Turns faces back into cubes for cube arrays, so 12 slices report a length of 2.
    view->m_ArrayLength = type == MTLTextureTypeCubeArray ? slices.length / 6
        : type == MTLTextureType2DArray                    ? slices.length
                                                           : 1;
    view->m_Usage = m_Usage;
    view->m_StorageMode = m_StorageMode;
    view->m_FramebufferOnly = m_FramebufferOnly;
    return view;
}
} // namespace mtl
