/*
 * Maps Metal pixel formats to Vulkan, and implements texture teardown, cached attachment views and
 * copies between host memory and images. One format table answers every size and format question,
 * so copies and image creation agree on block sizes. A host copy runs in two steps: a plan checks
 * the caller's arguments and works out strides and the Vulkan region, then a runner moves the
 * bytes through a staging buffer. Two emulations run through it all: 4-bit-per-channel texels
 * stored as RGBA8, and compressed blocks stored as integer texels.
 */
#include "Platform/Metal/MTLTexture.h"

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
namespace
{
// One row of the table. For block formats the byte count covers a whole blockW x blockH block, so
// a size in texels must first be rounded up to blocks.
struct FormatInfo
{
    MTLPixelFormat metal;
    VkFormat vk;
    uint8_t bytes; // per texel or block
    uint8_t blockW, blockH;
};

// Two Metal formats can share one Vulkan format (A8Unorm and R8Unorm both use R8_UNORM), so the
// table cannot be read backwards. Depth32Float_Stencil8 lists 8 bytes, but host copies move only
// its 4 depth bytes; see CopyBytesPerBlock.
const FormatInfo kFormats[] = {
    {MTLPixelFormatA8Unorm, VK_FORMAT_R8_UNORM, 1, 1, 1},
    {MTLPixelFormatR8Unorm, VK_FORMAT_R8_UNORM, 1, 1, 1},
    {MTLPixelFormatR8Unorm_sRGB, VK_FORMAT_R8_SRGB, 1, 1, 1},
    {MTLPixelFormatR8Snorm, VK_FORMAT_R8_SNORM, 1, 1, 1},
    {MTLPixelFormatR8Uint, VK_FORMAT_R8_UINT, 1, 1, 1},
    {MTLPixelFormatR8Sint, VK_FORMAT_R8_SINT, 1, 1, 1},
    {MTLPixelFormatR16Unorm, VK_FORMAT_R16_UNORM, 2, 1, 1},
    {MTLPixelFormatR16Snorm, VK_FORMAT_R16_SNORM, 2, 1, 1},
    {MTLPixelFormatR16Uint, VK_FORMAT_R16_UINT, 2, 1, 1},
    {MTLPixelFormatR16Sint, VK_FORMAT_R16_SINT, 2, 1, 1},
    {MTLPixelFormatR16Float, VK_FORMAT_R16_SFLOAT, 2, 1, 1},
    {MTLPixelFormatRG8Unorm, VK_FORMAT_R8G8_UNORM, 2, 1, 1},
    {MTLPixelFormatRG8Unorm_sRGB, VK_FORMAT_R8G8_SRGB, 2, 1, 1},
    {MTLPixelFormatRG8Snorm, VK_FORMAT_R8G8_SNORM, 2, 1, 1},
    {MTLPixelFormatRG8Uint, VK_FORMAT_R8G8_UINT, 2, 1, 1},
    {MTLPixelFormatRG8Sint, VK_FORMAT_R8G8_SINT, 2, 1, 1},
    // Packed formats: Metal names components from the low bits, Vulkan from
    // the high ones.
    {MTLPixelFormatB5G6R5Unorm, VK_FORMAT_R5G6B5_UNORM_PACK16, 2, 1, 1},
    {MTLPixelFormatA1BGR5Unorm, VK_FORMAT_R5G5B5A1_UNORM_PACK16, 2, 1, 1},
    {MTLPixelFormatABGR4Unorm, VK_FORMAT_R4G4B4A4_UNORM_PACK16, 2, 1, 1},
    {MTLPixelFormatBGR5A1Unorm, VK_FORMAT_A1R5G5B5_UNORM_PACK16, 2, 1, 1},
    {MTLPixelFormatR32Uint, VK_FORMAT_R32_UINT, 4, 1, 1},
    {MTLPixelFormatR32Sint, VK_FORMAT_R32_SINT, 4, 1, 1},
    {MTLPixelFormatR32Float, VK_FORMAT_R32_SFLOAT, 4, 1, 1},
    {MTLPixelFormatRG16Unorm, VK_FORMAT_R16G16_UNORM, 4, 1, 1},
    {MTLPixelFormatRG16Snorm, VK_FORMAT_R16G16_SNORM, 4, 1, 1},
    {MTLPixelFormatRG16Uint, VK_FORMAT_R16G16_UINT, 4, 1, 1},
    {MTLPixelFormatRG16Sint, VK_FORMAT_R16G16_SINT, 4, 1, 1},
    {MTLPixelFormatRG16Float, VK_FORMAT_R16G16_SFLOAT, 4, 1, 1},
    {MTLPixelFormatRGBA8Unorm, VK_FORMAT_R8G8B8A8_UNORM, 4, 1, 1},
    {MTLPixelFormatRGBA8Unorm_sRGB, VK_FORMAT_R8G8B8A8_SRGB, 4, 1, 1},
    {MTLPixelFormatRGBA8Snorm, VK_FORMAT_R8G8B8A8_SNORM, 4, 1, 1},
    {MTLPixelFormatRGBA8Uint, VK_FORMAT_R8G8B8A8_UINT, 4, 1, 1},
    {MTLPixelFormatRGBA8Sint, VK_FORMAT_R8G8B8A8_SINT, 4, 1, 1},
    {MTLPixelFormatBGRA8Unorm, VK_FORMAT_B8G8R8A8_UNORM, 4, 1, 1},
    {MTLPixelFormatBGRA8Unorm_sRGB, VK_FORMAT_B8G8R8A8_SRGB, 4, 1, 1},
    {MTLPixelFormatRGB10A2Unorm, VK_FORMAT_A2B10G10R10_UNORM_PACK32, 4, 1, 1},
    {MTLPixelFormatRGB10A2Uint, VK_FORMAT_A2B10G10R10_UINT_PACK32, 4, 1, 1},
    {MTLPixelFormatRG11B10Float, VK_FORMAT_B10G11R11_UFLOAT_PACK32, 4, 1, 1},
    {MTLPixelFormatRGB9E5Float, VK_FORMAT_E5B9G9R9_UFLOAT_PACK32, 4, 1, 1},
    {MTLPixelFormatRG32Uint, VK_FORMAT_R32G32_UINT, 8, 1, 1},
    {MTLPixelFormatRG32Sint, VK_FORMAT_R32G32_SINT, 8, 1, 1},
    {MTLPixelFormatRG32Float, VK_FORMAT_R32G32_SFLOAT, 8, 1, 1},
    {MTLPixelFormatRGBA16Unorm, VK_FORMAT_R16G16B16A16_UNORM, 8, 1, 1},
    {MTLPixelFormatRGBA16Snorm, VK_FORMAT_R16G16B16A16_SNORM, 8, 1, 1},
    {MTLPixelFormatRGBA16Uint, VK_FORMAT_R16G16B16A16_UINT, 8, 1, 1},
    {MTLPixelFormatRGBA16Sint, VK_FORMAT_R16G16B16A16_SINT, 8, 1, 1},
    {MTLPixelFormatRGBA16Float, VK_FORMAT_R16G16B16A16_SFLOAT, 8, 1, 1},
    {MTLPixelFormatRGBA32Uint, VK_FORMAT_R32G32B32A32_UINT, 16, 1, 1},
    {MTLPixelFormatRGBA32Sint, VK_FORMAT_R32G32B32A32_SINT, 16, 1, 1},
    {MTLPixelFormatRGBA32Float, VK_FORMAT_R32G32B32A32_SFLOAT, 16, 1, 1},
    // No Vulkan format: creation fails, sizes still answer.
    {MTLPixelFormatPVRTC_RGB_2BPP, VK_FORMAT_UNDEFINED, 8, 8, 4},
    {MTLPixelFormatPVRTC_RGB_2BPP_sRGB, VK_FORMAT_UNDEFINED, 8, 8, 4},
    {MTLPixelFormatPVRTC_RGBA_2BPP, VK_FORMAT_UNDEFINED, 8, 8, 4},
    {MTLPixelFormatPVRTC_RGBA_2BPP_sRGB, VK_FORMAT_UNDEFINED, 8, 8, 4},
    {MTLPixelFormatPVRTC_RGB_4BPP, VK_FORMAT_UNDEFINED, 8, 4, 4},
    {MTLPixelFormatPVRTC_RGB_4BPP_sRGB, VK_FORMAT_UNDEFINED, 8, 4, 4},
    {MTLPixelFormatPVRTC_RGBA_4BPP, VK_FORMAT_UNDEFINED, 8, 4, 4},
    {MTLPixelFormatPVRTC_RGBA_4BPP_sRGB, VK_FORMAT_UNDEFINED, 8, 4, 4},
    {MTLPixelFormatEAC_R11Unorm, VK_FORMAT_EAC_R11_UNORM_BLOCK, 8, 4, 4},
    {MTLPixelFormatEAC_R11Snorm, VK_FORMAT_EAC_R11_SNORM_BLOCK, 8, 4, 4},
    {MTLPixelFormatEAC_RG11Unorm, VK_FORMAT_EAC_R11G11_UNORM_BLOCK, 16, 4, 4},
    {MTLPixelFormatEAC_RG11Snorm, VK_FORMAT_EAC_R11G11_SNORM_BLOCK, 16, 4, 4},
    {MTLPixelFormatEAC_RGBA8, VK_FORMAT_ETC2_R8G8B8A8_UNORM_BLOCK, 16, 4, 4},
    {MTLPixelFormatEAC_RGBA8_sRGB, VK_FORMAT_ETC2_R8G8B8A8_SRGB_BLOCK, 16, 4, 4},
    {MTLPixelFormatETC2_RGB8, VK_FORMAT_ETC2_R8G8B8_UNORM_BLOCK, 8, 4, 4},
    {MTLPixelFormatETC2_RGB8_sRGB, VK_FORMAT_ETC2_R8G8B8_SRGB_BLOCK, 8, 4, 4},
    {MTLPixelFormatETC2_RGB8A1, VK_FORMAT_ETC2_R8G8B8A1_UNORM_BLOCK, 8, 4, 4},
    {MTLPixelFormatETC2_RGB8A1_sRGB, VK_FORMAT_ETC2_R8G8B8A1_SRGB_BLOCK, 8, 4, 4},
    {MTLPixelFormatASTC_4x4_sRGB, VK_FORMAT_ASTC_4x4_SRGB_BLOCK, 16, 4, 4},
    {MTLPixelFormatASTC_5x5_sRGB, VK_FORMAT_ASTC_5x5_SRGB_BLOCK, 16, 5, 5},
    {MTLPixelFormatASTC_6x6_sRGB, VK_FORMAT_ASTC_6x6_SRGB_BLOCK, 16, 6, 6},
    {MTLPixelFormatASTC_8x8_sRGB, VK_FORMAT_ASTC_8x8_SRGB_BLOCK, 16, 8, 8},
    {MTLPixelFormatASTC_10x10_sRGB, VK_FORMAT_ASTC_10x10_SRGB_BLOCK, 16, 10, 10},
    {MTLPixelFormatASTC_12x12_sRGB, VK_FORMAT_ASTC_12x12_SRGB_BLOCK, 16, 12, 12},
    {MTLPixelFormatASTC_4x4_LDR, VK_FORMAT_ASTC_4x4_UNORM_BLOCK, 16, 4, 4},
    {MTLPixelFormatASTC_5x5_LDR, VK_FORMAT_ASTC_5x5_UNORM_BLOCK, 16, 5, 5},
    {MTLPixelFormatASTC_6x6_LDR, VK_FORMAT_ASTC_6x6_UNORM_BLOCK, 16, 6, 6},
    {MTLPixelFormatASTC_8x8_LDR, VK_FORMAT_ASTC_8x8_UNORM_BLOCK, 16, 8, 8},
    {MTLPixelFormatASTC_10x10_LDR, VK_FORMAT_ASTC_10x10_UNORM_BLOCK, 16, 10, 10},
    {MTLPixelFormatASTC_12x12_LDR, VK_FORMAT_ASTC_12x12_UNORM_BLOCK, 16, 12, 12},
    {MTLPixelFormatGBGR422, VK_FORMAT_UNDEFINED, 4, 2, 1},
    {MTLPixelFormatDepth16Unorm, VK_FORMAT_D16_UNORM, 2, 1, 1},
    {MTLPixelFormatDepth32Float, VK_FORMAT_D32_SFLOAT, 4, 1, 1},
    {MTLPixelFormatStencil8, VK_FORMAT_S8_UINT, 1, 1, 1},
    {MTLPixelFormatDepth32Float_Stencil8, VK_FORMAT_D32_SFLOAT_S8_UINT, 8, 1, 1},
    {MTLPixelFormatBGRA10_XR, VK_FORMAT_UNDEFINED, 8, 1, 1},
    {MTLPixelFormatBGRA10_XR_sRGB, VK_FORMAT_UNDEFINED, 8, 1, 1},
    {MTLPixelFormatBGR10_XR, VK_FORMAT_UNDEFINED, 4, 1, 1},
    {MTLPixelFormatBGR10_XR_sRGB, VK_FORMAT_UNDEFINED, 4, 1, 1},
};

// Linear search that returns null for a format not in the table; each caller below picks its own
// fallback for that case.
const FormatInfo* Find(MTLPixelFormat format)
{
    for (const FormatInfo& info : kFormats)
        if (info.metal == format)
            return &info;
    return nullptr;
}
} // namespace

VkFormat ToVkFormat(MTLPixelFormat format)
{
    const FormatInfo* info = Find(format);
    return info ? info->vk : VK_FORMAT_UNDEFINED;
}

// The format an image is really created with. Only ABGR4Unorm can differ from the table: if the
// driver cannot sample the packed 4444 format, RGBA8 takes its place, which Vulkan requires
// drivers to sample. Host copies must then convert texels through Expand4444 and Pack4444.
VkFormat ImageVkFormat(DeviceNative& device, MTLPixelFormat format)
{
    const VkFormat vk = ToVkFormat(format);
    if (format != MTLPixelFormatABGR4Unorm)
        return vk;
    VkFormatProperties props;
    vkGetPhysicalDeviceFormatProperties(device.physical, vk, &props);
    return (props.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) ? vk : VK_FORMAT_R8G8B8A8_UNORM;
}

// Picks an integer format whose single texel holds one whole compressed block, for block formats
// the driver cannot sample. Undefined means no such form applies: the format is unknown, its
// blocks are one row high (GBGR422 is 2x1), or the driver samples it directly. Every table entry
// with taller blocks is 8 or 16 bytes, so RG32 or RGBA32 matches it exactly.
VkFormat OpaqueBlockVkFormat(DeviceNative& device, MTLPixelFormat format)
{
    const FormatInfo* info = Find(format);
    if (!info || info->blockH < 2)
        return VK_FORMAT_UNDEFINED;
    if (info->vk != VK_FORMAT_UNDEFINED)
    {
        VkFormatProperties props;
        vkGetPhysicalDeviceFormatProperties(device.physical, info->vk, &props);
        if (props.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT)
            return VK_FORMAT_UNDEFINED;
    }
    return info->bytes == 16 ? VK_FORMAT_R32G32B32A32_UINT : VK_FORMAT_R32G32_UINT;
}

// Asks about the format ImageVkFormat chooses, so ABGR4Unorm passes through its RGBA8 substitute.
// Blocks kept as integer texels do not count: PVRTC has no Vulkan format and answers false. A
// missing native device also gives the undefined format, so the early return guards the
// dereference below.
bool PixelFormatIsSampleable(MTLDevice* device, MTLPixelFormat format)
{
    DeviceNative* native = GetDeviceNative(device);
    const VkFormat vk = native ? ImageVkFormat(*native, format) : VK_FORMAT_UNDEFINED;
    if (vk == VK_FORMAT_UNDEFINED)
        return false;
    VkFormatProperties props;
    vkGetPhysicalDeviceFormatProperties(native->physical, vk, &props);
    return (props.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_BIT) != 0;
}

// Zero marks an unknown format, while the block width and height fall back to 1 so that callers
// can divide by them.
uint32_t PixelFormatBytesPerBlock(MTLPixelFormat format)
{
    const FormatInfo* info = Find(format);
    return info ? info->bytes : 0;
}

uint32_t PixelFormatBlockWidth(MTLPixelFormat format)
{
    const FormatInfo* info = Find(format);
    return info ? info->blockW : 1;
}

uint32_t PixelFormatBlockHeight(MTLPixelFormat format)
{
    const FormatInfo* info = Find(format);
    return info ? info->blockH : 1;
}

bool IsDepthPixelFormat(MTLPixelFormat format)
{
    return format == MTLPixelFormatDepth16Unorm || format == MTLPixelFormatDepth32Float ||
        format == MTLPixelFormatDepth32Float_Stencil8;
}

bool IsStencilPixelFormat(MTLPixelFormat format)
{
    return format == MTLPixelFormatStencil8 || format == MTLPixelFormatDepth32Float_Stencil8;
}

// A combined format such as Depth32Float_Stencil8 yields both bits. Whatever is neither depth nor
// stencil, unknown formats included, counts as color.
VkImageAspectFlags AspectOf(MTLPixelFormat format)
{
    VkImageAspectFlags aspect = 0;
    if (IsDepthPixelFormat(format))
        aspect |= VK_IMAGE_ASPECT_DEPTH_BIT;
    if (IsStencilPixelFormat(format))
        aspect |= VK_IMAGE_ASPECT_STENCIL_BIT;
    return aspect ? aspect : VkImageAspectFlags(VK_IMAGE_ASPECT_COLOR_BIT);
}

MTLClass* TextureClass()
{
    // Built once on first use and shared by all textures, so the returned pointer stays the same
    // for the whole run.
    static MTLClass cls("MTLTexture", nullptr,
        {"textureType", "pixelFormat", "width", "height", "depth", "mipmapLevelCount", "sampleCount", "arrayLength",
            "usage", "isFramebufferOnly", "label", "setLabel:",
            "replaceRegion:mipmapLevel:slice:withBytes:bytesPerRow:bytesPerImage:",
            "replaceRegion:mipmapLevel:withBytes:bytesPerRow:",
            "getBytes:bytesPerRow:bytesPerImage:fromRegion:mipmapLevel:slice:",
            "getBytes:bytesPerRow:fromRegion:mipmapLevel:", "newTextureViewWithPixelFormat:",
            "newTextureViewWithPixelFormat:textureType:levels:slices:", "parentTexture"});
    return &cls;
}

MTLTexture::MTLTexture() : MTLObject(TextureClass()) {}

MTLTexture::~MTLTexture()
{
    if (!m_Native)
        return;
    // The device is fetched through m_Device, which is why that reference is dropped only at the
    // very end, after the last Vulkan call.
    VkDevice device = GetDeviceNative(m_Device)->device;
    // Views go before the image they were made from. This holds for texture views too: their own
    // VkImageViews must be gone before the parent, which may own the last reference to the image,
    // is released.
    for (auto& view : m_Native->attachmentViews)
        vkDestroyImageView(device, view.second, nullptr);
    if (m_Native->sampledView)
        vkDestroyImageView(device, m_Native->sampledView, nullptr);
    if (CombinedDepthStencil* combined = m_Native->combined)
    {
        vkDestroyImageView(device, combined->view, nullptr);
        vkDestroyImage(device, combined->image, nullptr);
        vkFreeMemory(device, combined->memory, nullptr);
        GetDeviceNative(m_Device)->DestroyHostBuffer(combined->staging, combined->stagingMemory);
        delete combined;
    }
    // A texture view borrows its parent's image and memory and holds a reference to keep them
    // alive, so it must not destroy them. Only a texture without a parent frees both, the image
    // before the memory bound to it.
    if (m_Native->parent)
        m_Native->parent->release();
    else
    {
        vkDestroyImage(device, m_Native->image, nullptr);
        vkFreeMemory(device, m_Native->memory, nullptr);
    }
    delete m_Native;
    Release(m_Device);
}

// Returns a 2D view of one level and one layer for use as a render target, created on first
// request and kept until the texture is destroyed. Callers must not destroy it. The level and
// layer count from this texture's own start, and the base offsets are added only when the Vulkan
// view is made.
VkImageView TextureNative::AttachmentView(DeviceNative& device, const MTLTexture& texture, uint32_t level,
    uint32_t layer)
{
    // Levels and layers (depth planes of 3D images) past the texture have no
    // view: the pass is refused.
    const uint64_t planes = texture.textureType() == MTLTextureType3D
        ? std::max<uint64_t>(1, texture.depth() >> level)
        : layers;
    // Such an image holds raw block bits as integers, so rendering into it would not produce
    // texels of the Metal format.
    if (opaqueBlocks)
    {
        LogOnce("Metal stand-in: a texture of a format the driver cannot sample is not an attachment");
        return VK_NULL_HANDLE;
    }
    if (level >= texture.mipmapLevelCount() || layer >= planes)
    {
        LogOnce("Metal stand-in: an attachment's level, slice or depth plane is outside its texture");
        return VK_NULL_HANDLE;
    }
    // The level sits in the high half and the layer in the low half, so no two pairs collide:
    // level 2, layer 3 gives 0x200000003.
    const uint64_t key = (uint64_t(level) << 32) | layer;
    // Held across both the lookup and the insert, so two threads asking for the same view cannot
    // each create one and leak the first.
    std::lock_guard<std::mutex> lock(viewMutex);
    auto it = attachmentViews.find(key);
    if (it != attachmentViews.end())
        return it->second;
    auto info = Vk<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    info.image = image;
    info.viewType = VK_IMAGE_VIEW_TYPE_2D;
    // Uses the format stored for the image rather than mapping the Metal format again, so a
    // substituted format such as RGBA8 for ABGR4Unorm is kept.
    info.format = format;
    // For 3D images the layer is a depth plane (the image is 2D-array
    // compatible).
    info.subresourceRange = {aspect, baseLevel + level, 1, baseLayer + layer, 1};
    VkImageView view = VK_NULL_HANDLE;
    vkCreateImageView(device.device, &info, nullptr, &view);
    attachmentViews[key] = view;
    return view;
}

namespace
{
// Texels of a region in whole blocks.
struct Footprint
{
    uint32_t blocksWide, blocksHigh, blockBytes, blockW, blockH;
};

// Rounds a texel size up to whole blocks, since a partly covered block is still stored in full.
// For ETC2_RGB8 (4x4 blocks of 8 bytes), 10x6 texels become 3 blocks wide and 2 high. Plain
// formats have 1x1 blocks and pass through unchanged.
Footprint FootprintOf(MTLPixelFormat format, uint64_t width, uint64_t height)
{
    Footprint f;
    f.blockW = PixelFormatBlockWidth(format);
    f.blockH = PixelFormatBlockHeight(format);
    f.blockBytes = PixelFormatBytesPerBlock(format);
    f.blocksWide = uint32_t((width + f.blockW - 1) / f.blockW);
    f.blocksHigh = uint32_t((height + f.blockH - 1) / f.blockH);
    return f;
}

VkImageAspectFlags CopyAspect(const MTLTexture& texture)
{
    // Combined depth-stencil images copy their depth alone.
    const VkImageAspectFlags aspect = texture.native()->aspect;
    // Vulkan allows only one of the depth and stencil aspects in a buffer copy. A stencil-only
    // texture keeps its stencil bit, and color stays color.
    return (aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT) : aspect;
}

// ABGR4Unorm where Vulkan lacks its 4444 format lives as RGBA8: nibbles
// (alpha lowest) widen on upload and narrow on read.
void Expand4444(uint8_t* rgba, const uint8_t* packed, uint32_t texels)
{
    // Reads each packed value low byte first. Multiplying by 17 spreads 0..15 evenly over 0..255:
    // the value 0xF08A becomes 255, 0, 136, 170.
    for (uint32_t i = 0; i < texels; ++i)
    {
        const uint16_t v = uint16_t(packed[i * 2] | (packed[i * 2 + 1] << 8));
        rgba[i * 4 + 0] = uint8_t(((v >> 12) & 15) * 17);
        rgba[i * 4 + 1] = uint8_t(((v >> 8) & 15) * 17);
        rgba[i * 4 + 2] = uint8_t(((v >> 4) & 15) * 17);
        rgba[i * 4 + 3] = uint8_t((v & 15) * 17);
    }
}

void Pack4444(uint8_t* packed, const uint8_t* rgba, uint32_t texels)
{
    for (uint32_t i = 0; i < texels; ++i)
    {
        // Adding 8 before dividing by 17 rounds to the nearest nibble: 127 gives 7 and 128 gives
        // 8. Values written by Expand4444 come back exactly, as 136 gives 8 again, and 255 gives
        // 15, so a nibble cannot overflow into its neighbour.
        auto n = [&](int c) { return uint16_t((rgba[i * 4 + c] + 8) / 17); };
        const uint16_t v = uint16_t((n(0) << 12) | (n(1) << 8) | (n(2) << 4) | n(3));
        packed[i * 2] = uint8_t(v & 0xFF);
        packed[i * 2 + 1] = uint8_t(v >> 8);
    }
}

uint32_t CopyBytesPerBlock(const MTLTexture& texture)
{
    // Must agree with CopyAspect: Depth32Float_Stencil8 copies its depth alone, which is a 4-byte
    // float per texel rather than the 8 bytes in the table. Row sizes built from 8 would not line
    // up with what Vulkan reads and writes.
    switch (texture.pixelFormat())
    {
        case MTLPixelFormatDepth32Float_Stencil8: return 4;
        default: return PixelFormatBytesPerBlock(texture.pixelFormat());
    }
}
} // namespace

// Whether a region lies inside a level and slice; block formats may cover
// the partial blocks at a level's edge.
bool RegionFits(const MTLTexture& t, const MTLRegion& r, uint64_t level, uint64_t slice)
{
    // Empty regions are refused, whereas a depth of 0 counts as one plane further down. The native
    // object is read without a check, so callers must have made sure that it exists.
    if (level >= t.mipmapLevelCount() || r.size.width == 0 || r.size.height == 0)
        return false;
    const uint64_t bw = PixelFormatBlockWidth(t.pixelFormat()), bh = PixelFormatBlockHeight(t.pixelFormat());
    const uint64_t w = std::max<uint64_t>(1, t.width() >> level), h = std::max<uint64_t>(1, t.height() >> level);
    const uint64_t d = t.textureType() == MTLTextureType3D ? std::max<uint64_t>(1, t.depth() >> level) : 1;
    const uint64_t layers = t.native()->layers;
    const uint64_t depth = std::max<uint64_t>(1, r.size.depth);
    // Origins must sit on block corners, and sizes may reach the level's edge rounded up to a
    // block. With 4-wide blocks and a level 10 texels wide, the limit is 12, so a region at x = 8
    // may be 4 wide. Each origin is tested against the level before it is subtracted, because
    // these unsigned differences would otherwise wrap to huge values. A 3D texture ignores the
    // slice and is bounded by its planes instead.
    return r.origin.x % bw == 0 && r.origin.y % bh == 0 && r.origin.x < w && r.origin.y < h &&
        r.size.width <= (w + bw - 1) / bw * bw - r.origin.x && r.size.height <= (h + bh - 1) / bh * bh - r.origin.y &&
        r.origin.z < d && depth <= d - r.origin.z && (t.textureType() == MTLTextureType3D || slice < layers);
}

namespace
{
// What a refused host copy says, per direction.
struct HostCopyMessages
{
    const char* framebufferOnly;
    const char* outside;
    const char* shortRows;
};

// The caller's rows and images against the packed rows of the staging
// buffer, and the Vulkan copy between that buffer and the texture.
struct HostCopy
{
    Footprint f;
    bool expand;
    // The user strides step through the caller's memory and may include padding; rowBytes and
    // packedImage step through the staging buffer, which has none. The two row sizes also differ
    // under 4444 expansion, where staging texels are twice as large.
    uint64_t rowBytes, userRow, planes, userImage, packedImage;
    VkBufferImageCopy copy;
};

// Validates a copy and fills c with everything RunHostCopy needs, for both directions. On false c
// may be only partly filled and must not be used.
bool PlanHostCopy(const MTLTexture& t, const MTLRegion& region, uint64_t level, uint64_t slice, const void* bytes,
    uint64_t bytesPerRow, uint64_t bytesPerImage, const HostCopyMessages& messages, HostCopy& c)
{
    // Only the framebuffer-only case is logged; a null pointer, a missing native object or a
    // multisampled texture is refused silently. This check comes first because RegionFits reads
    // the native object.
    if (!t.native() || !bytes || t.isFramebufferOnly() || t.sampleCount() > 1)
    {
        if (t.isFramebufferOnly())
            LogOnce(messages.framebufferOnly);
        return false;
    }
    if (!RegionFits(t, region, level, slice))
        return LogOnce(messages.outside), false;
    const bool is3D = t.textureType() == MTLTextureType3D;
    c.f = FootprintOf(t.pixelFormat(), region.size.width, region.size.height);
    c.expand = t.native()->emulated4444;
    // The caller's row is measured in the Metal format and the staging row in the image's format.
    // Five ABGR4Unorm texels take 10 bytes from the caller but 20 in staging when stored as RGBA8.
    const uint64_t apiRow = uint64_t(c.f.blocksWide) * CopyBytesPerBlock(t);
    c.rowBytes = c.expand ? apiRow * 2 : apiRow;
    // Zero means tightly packed rows. A nonzero stride below one row of data would make rows
    // overlap, so it is refused.
    if (bytesPerRow && bytesPerRow < apiRow)
        return LogOnce(messages.shortRows), false;
    c.userRow = bytesPerRow ? bytesPerRow : apiRow;
    c.planes = is3D ? std::max<uint64_t>(region.size.depth, 1) : 1;
    // The caller's image stride matters only for 3D textures, where several planes are copied;
    // zero there means that planes follow each other directly.
    c.userImage = (is3D && bytesPerImage) ? bytesPerImage : c.userRow * c.f.blocksHigh;
    c.packedImage = c.rowBytes * c.f.blocksHigh;
    // Zeroing leaves the buffer offset, row length and image height at 0, which Vulkan reads as
    // tightly packed from the start. That is the layout packedImage and rowBytes describe.
    c.copy = VkBufferImageCopy{};
    // A texture view's level and slice are shifted by its base to address the shared image. In a
    // 3D texture the plane is chosen by the z offset instead, so the slice is left out.
    c.copy.imageSubresource = {CopyAspect(t), t.native()->baseLevel + uint32_t(level),
        t.native()->baseLayer + (is3D ? 0u : uint32_t(slice)), 1};
    c.copy.imageOffset = {int32_t(region.origin.x), int32_t(region.origin.y), is3D ? int32_t(region.origin.z) : 0};
    // Whole blocks at the edge of a small mip: Vulkan wants the texel extent
    // clipped to the level.
    const uint32_t levelW = std::max<uint32_t>(1, uint32_t(t.width() >> level));
    const uint32_t levelH = std::max<uint32_t>(1, uint32_t(t.height() >> level));
    // A 12-texel region on a level 10 texels wide is copied with an extent of 10, while the
    // staging rows still hold 3 whole 4-wide blocks. RegionFits has already put the origin inside
    // the level, so the subtraction cannot wrap.
    c.copy.imageExtent = {uint32_t(std::min<uint64_t>(region.size.width, levelW - region.origin.x)),
        uint32_t(std::min<uint64_t>(region.size.height, levelH - region.origin.y)), uint32_t(c.planes)};
    // Here one image texel stands for one block, so offsets and extents change from texels to
    // blocks. With 4-wide blocks, x = 8 becomes 2 and a clipped width of 10 becomes 3. The offsets
    // divide exactly because RegionFits demands block-aligned origins, while the extents round up
    // to keep a partial edge block. This has to follow the clipping, which works in texels.
    if (t.native()->opaqueBlocks)
    {
        c.copy.imageOffset.x /= int32_t(c.f.blockW);
        c.copy.imageOffset.y /= int32_t(c.f.blockH);
        c.copy.imageExtent.width = (c.copy.imageExtent.width + c.f.blockW - 1) / c.f.blockW;
        c.copy.imageExtent.height = (c.copy.imageExtent.height + c.f.blockH - 1) / c.f.blockH;
    }
    return true;
}

// Runs the copy through a host-visible staging buffer: the caller's rows are
// packed in before an upload (from) or unpacked after a read-back (to).
void RunHostCopy(DeviceNative& device, const MTLTexture& t, const HostCopy& c, const uint8_t* from, uint8_t* to)
{
    // Exactly one of the two pointers is set by the callers, and a non-null source selects the
    // upload.
    const bool upload = from != nullptr;
    VkBuffer staging;
    VkDeviceMemory memory;
    void* mapped;
    // If no staging buffer can be made the copy is dropped without a report: an upload leaves the
    // texture as it was, a read-back leaves the caller's memory untouched.
    if (!device.CreateHostBuffer(c.packedImage * c.planes,
            upload ? VK_BUFFER_USAGE_TRANSFER_SRC_BIT : VK_BUFFER_USAGE_TRANSFER_DST_BIT, staging, memory, mapped))
        return;
    uint8_t* packed = static_cast<uint8_t*>(mapped);
    // Moves the data row by row, since the caller's stride may be wider than the packed one.
    // Padding between rows is neither read nor written. For block formats a row is a row of
    // blocks, not of texels.
    auto rows = [&]() {
        for (uint64_t z = 0; z < c.planes; ++z)
            for (uint32_t r = 0; r < c.f.blocksHigh; ++r)
            {
                const uint64_t user = z * c.userImage + r * c.userRow, row = z * c.packedImage + r * c.rowBytes;
                if (upload && c.expand)
                    Expand4444(packed + row, from + user, c.f.blocksWide);
                else if (upload)
                    memcpy(packed + row, from + user, c.rowBytes);
                else if (c.expand)
                    Pack4444(to + user, packed + row, c.f.blocksWide);
                else
                    memcpy(to + user, packed + row, c.rowBytes);
            }
    };
    // Staging must be filled before the copy is recorded and run; a read-back does the reverse and
    // unpacks only after OneShot returns. Both that and freeing the buffer at the end rely on the
    // GPU work being finished by then.
    if (upload)
        rows();
    const VkImage image = t.native()->image;
    // The copy names the general layout and makes no transition, so the image must already be in
    // that layout.
    device.OneShot([&](VkCommandBuffer cb) {
        if (upload)
            vkCmdCopyBufferToImage(cb, staging, image, VK_IMAGE_LAYOUT_GENERAL, 1, &c.copy);
        else
            vkCmdCopyImageToBuffer(cb, image, VK_IMAGE_LAYOUT_GENERAL, staging, 1, &c.copy);
    });
    if (!upload)
        rows();
    device.DestroyHostBuffer(staging, memory);
}
} // namespace

void MTLTexture::replaceRegion(const MTLRegion& region, uint64_t level, uint64_t slice, const void* bytes,
    uint64_t bytesPerRow, uint64_t bytesPerImage)
{
    static const HostCopyMessages kMessages = {
        "Metal stand-in: replaceRegion on a framebuffer-only texture is refused",
        "Metal stand-in: replaceRegion outside the texture is refused",
        "Metal stand-in: replaceRegion with rows shorter than the region is refused"};
    // Filled in by PlanHostCopy, which also covers the case of a texture with no native object, so
    // nothing touches the device until the plan succeeds.
    HostCopy c;
    if (!PlanHostCopy(*this, region, level, slice, bytes, bytesPerRow, bytesPerImage, kMessages, c))
        return;
    RunHostCopy(*GetDeviceNative(m_Device), *this, c, static_cast<const uint8_t*>(bytes), nullptr);
}

void MTLTexture::replaceRegion(const MTLRegion& region, uint64_t level, const void* bytes, uint64_t bytesPerRow)
{
    // Slice 0 and an image stride of 0, so the planes of a 3D region are expected directly one
    // after another in the caller's memory.
    replaceRegion(region, level, 0, bytes, bytesPerRow, 0);
}

// The mirror of replaceRegion: the same plan with its own messages, then a copy towards the
// caller. A refused call returns without writing to bytes. For Depth32Float_Stencil8 only the
// depth values arrive, 4 bytes per texel.
void MTLTexture::getBytes(void* bytes, uint64_t bytesPerRow, uint64_t bytesPerImage, const MTLRegion& region,
    uint64_t level, uint64_t slice)
{
    static const HostCopyMessages kMessages = {"Metal stand-in: getBytes on a framebuffer-only texture is refused",
        "Metal stand-in: getBytes outside the texture is refused",
        "Metal stand-in: getBytes with rows shorter than the region is refused"};
    HostCopy c;
    if (!PlanHostCopy(*this, region, level, slice, bytes, bytesPerRow, bytesPerImage, kMessages, c))
        return;
    RunHostCopy(*GetDeviceNative(m_Device), *this, c, nullptr, static_cast<uint8_t*>(bytes));
}

void MTLTexture::getBytes(void* bytes, uint64_t bytesPerRow, const MTLRegion& region, uint64_t level)
{
    // Reads slice 0, with any 3D planes written back to back at the row stride times the number of
    // block rows.
    getBytes(bytes, bytesPerRow, 0, region, level, 0);
}
} // namespace mtl
