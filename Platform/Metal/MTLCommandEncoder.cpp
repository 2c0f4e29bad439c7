/*
 * Translates Metal render, blit and compute encoding into commands of a Vulkan command buffer. A
 * command buffer has one open encoder at a time, made by EncoderFactory; BeginPass starts a render
 * pass, and endEncoding closes it, runs the copies queued in afterPass and frees the place for the
 * next encoder. Render setters store their values in EncoderNative and raise dirty flags, which
 * PrepareDraw turns into pipeline, dynamic state, vertex buffers and descriptors just before a
 * draw; PrepareDispatch does the like for compute. Blit calls check their ranges and record at
 * once. Image commands here name the general layout, so ordering rests on barriers rather than
 * layout changes.
 */
#include "Platform/Metal/MTLCommandEncoder.h"

#include <algorithm>
#include <cstring>

#include "Platform/Metal/MetalNative.h"

namespace mtl
{
namespace
{
// Anything but load and clear leaves the attachment's old contents undefined at the start of the
// pass, so a draw must cover what is later read.
VkAttachmentLoadOp LoadOp(MTLLoadAction action)
{
    switch (action)
    {
        case MTLLoadActionLoad: return VK_ATTACHMENT_LOAD_OP_LOAD;
        case MTLLoadActionClear: return VK_ATTACHMENT_LOAD_OP_CLEAR;
        default: return VK_ATTACHMENT_LOAD_OP_DONT_CARE;
    }
}

// An undecided store action counts as a store, so that the contents are kept. A plain multisample
// resolve does not: the samples may be discarded once they are resolved.
bool Stores(MTLStoreAction action)
{
    return action == MTLStoreActionStore || action == MTLStoreActionStoreAndMultisampleResolve ||
        action == MTLStoreActionUnknown;
}

// StoreAndMultisampleResolve is true both here and in Stores, since it keeps the samples and
// writes the resolve texture too.
bool Resolves(MTLStoreAction action)
{
    return action == MTLStoreActionMultisampleResolve || action == MTLStoreActionStoreAndMultisampleResolve;
}

// BeginPass asks this for two reasons: integer attachments take their clear colour as integers,
// and their samples can't be averaged in a resolve.
bool IsIntegerFormat(VkFormat format)
{
    switch (format)
    {
        case VK_FORMAT_R8_UINT: case VK_FORMAT_R8_SINT: case VK_FORMAT_R8G8_UINT: case VK_FORMAT_R8G8_SINT:
        case VK_FORMAT_R16_UINT: case VK_FORMAT_R16_SINT: case VK_FORMAT_R16G16_UINT: case VK_FORMAT_R16G16_SINT:
        case VK_FORMAT_R32_UINT: case VK_FORMAT_R32_SINT: case VK_FORMAT_R32G32_UINT: case VK_FORMAT_R32G32_SINT:
        case VK_FORMAT_R8G8B8A8_UINT: case VK_FORMAT_R8G8B8A8_SINT: case VK_FORMAT_R16G16B16A16_UINT:
        case VK_FORMAT_R16G16B16A16_SINT: case VK_FORMAT_R32G32B32A32_UINT: case VK_FORMAT_R32G32B32A32_SINT:
        case VK_FORMAT_A2B10G10R10_UINT_PACK32: return true;
        default: return false;
    }
}

// The array layer an attachment's slice or depth plane names.
uint32_t AttachmentLayer(const MTLTexture& texture, const MTLRenderPassAttachmentDescriptor& attachment, bool resolve)
{
    // The descriptor carries both fields, but one of them counts: a 3D texture ignores the slice,
    // and other types ignore the depth plane.
    if (texture.textureType() == MTLTextureType3D)
        return uint32_t(resolve ? attachment.resolveDepthPlane : attachment.depthPlane);
    return uint32_t(resolve ? attachment.resolveSlice : attachment.slice);
}

// An unlisted value falls to ALWAYS, together with MTLCompareFunctionAlways, so the test passes
// rather than hiding geometry.
VkCompareOp CompareOp(MTLCompareFunction f)
{
    switch (f)
    {
        case MTLCompareFunctionNever: return VK_COMPARE_OP_NEVER;
        case MTLCompareFunctionLess: return VK_COMPARE_OP_LESS;
        case MTLCompareFunctionEqual: return VK_COMPARE_OP_EQUAL;
        case MTLCompareFunctionLessEqual: return VK_COMPARE_OP_LESS_OR_EQUAL;
        case MTLCompareFunctionGreater: return VK_COMPARE_OP_GREATER;
        case MTLCompareFunctionNotEqual: return VK_COMPARE_OP_NOT_EQUAL;
        case MTLCompareFunctionGreaterEqual: return VK_COMPARE_OP_GREATER_OR_EQUAL;
        default: return VK_COMPARE_OP_ALWAYS;
    }
}

// An unlisted value falls to KEEP, which leaves the stencil contents as they are.
VkStencilOp StencilOp(MTLStencilOperation op)
{
    switch (op)
    {
        case MTLStencilOperationZero: return VK_STENCIL_OP_ZERO;
        case MTLStencilOperationReplace: return VK_STENCIL_OP_REPLACE;
        case MTLStencilOperationIncrementClamp: return VK_STENCIL_OP_INCREMENT_AND_CLAMP;
        case MTLStencilOperationDecrementClamp: return VK_STENCIL_OP_DECREMENT_AND_CLAMP;
        case MTLStencilOperationInvert: return VK_STENCIL_OP_INVERT;
        case MTLStencilOperationIncrementWrap: return VK_STENCIL_OP_INCREMENT_AND_WRAP;
        case MTLStencilOperationDecrementWrap: return VK_STENCIL_OP_DECREMENT_AND_WRAP;
        default: return VK_STENCIL_OP_KEEP;
    }
}

// Sets the exact topology as dynamic state; TopologyClass gives the coarser group that the
// pipeline itself is built for.
VkPrimitiveTopology Topology(MTLPrimitiveType type)
{
    switch (type)
    {
        case MTLPrimitiveTypePoint: return VK_PRIMITIVE_TOPOLOGY_POINT_LIST;
        case MTLPrimitiveTypeLine: return VK_PRIMITIVE_TOPOLOGY_LINE_LIST;
        case MTLPrimitiveTypeLineStrip: return VK_PRIMITIVE_TOPOLOGY_LINE_STRIP;
        case MTLPrimitiveTypeTriangleStrip: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_STRIP;
        default: return VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
    }
}

// Gives 0 for points, 1 for lines and 2 for triangles, the low two bits of the pipeline key in
// PrepareDraw. Vulkan's dynamic topology has to stay within the class of the bound pipeline, so a
// list and a strip can share one variant while points and triangles can't.
uint32_t TopologyClass(MTLPrimitiveType type)
{
    return type == MTLPrimitiveTypePoint ? 0 : (type == MTLPrimitiveTypeLine || type == MTLPrimitiveTypeLineStrip) ? 1 : 2;
}

// Copies one aspect of mip level 0, layer 0, by way of a buffer, since a direct image copy between
// different depth/stencil formats isn't generally allowed. Has to be recorded outside a render
// pass. The caller picks an offset that keeps depth and stencil data apart in the same staging
// buffer.
void CopyDepthStencilAspect(VkCommandBuffer cb, VkImage from, VkImageAspectFlags fromAspect, VkImage to,
    VkImageAspectFlags toAspect, VkBuffer staging, VkDeviceSize offset, uint32_t width, uint32_t height)
{
    VkBufferImageCopy copy{};
    copy.bufferOffset = offset;
    copy.imageSubresource = {fromAspect, 0, 0, 1};
    copy.imageExtent = {width, height, 1};
    vkCmdCopyImageToBuffer(cb, from, VK_IMAGE_LAYOUT_GENERAL, staging, 1, &copy);
    // The second copy reads what the first one writes. Without this barrier Vulkan may overlap the
    // two, and stale bytes would reach the target.
    auto barrier = Vk<VkMemoryBarrier>(VK_STRUCTURE_TYPE_MEMORY_BARRIER);
    barrier.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
    barrier.dstAccessMask = VK_ACCESS_TRANSFER_READ_BIT;
    vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 1, &barrier, 0,
        nullptr, 0, nullptr);
    // Same region and offset for the way back; just the aspect is switched to the one of the
    // target image.
    copy.imageSubresource.aspectMask = toAspect;
    vkCmdCopyBufferToImage(cb, staging, to, VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
}

// The combined image for a depth texture and a stencil texture of equal
// size, made on first use and kept with the depth texture.
CombinedDepthStencil* CombinedFor(DeviceNative& device, MTLTexture* depth, MTLTexture* stencil)
{
    TextureNative& native = *depth->native();
    // Held for the whole build, so two threads that encode with the same depth texture can't both
    // create an image for it.
    std::lock_guard<std::mutex> lock(native.viewMutex);
    if (native.combined && native.combined->stencil == stencil)
        return native.combined;
    // The kept image still fits: BeginPass has checked that the new stencil texture has the depth
    // texture's size and sample count, and the image was built from those.
    if (native.combined)
    {
        LogOnce("Metal stand-in: a depth texture paired with a second stencil texture; the first pairing is kept");
        return native.combined;
    }
    auto* combined = new CombinedDepthStencil();
    combined->stencil = stencil;
    auto info = Vk<VkImageCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO);
    info.imageType = VK_IMAGE_TYPE_2D;
    // One format with both aspects: 4 bytes of float depth and 1 byte of stencil per texel when
    // copied to a buffer.
    info.format = VK_FORMAT_D32_SFLOAT_S8_UINT;
    info.extent = {uint32_t(depth->width()), uint32_t(depth->height()), 1};
    info.mipLevels = 1;
    info.arrayLayers = 1;
    // Vulkan's sample flags have the value of the count they stand for, so 4 samples become
    // VK_SAMPLE_COUNT_4_BIT by a cast.
    info.samples = VkSampleCountFlagBits(depth->sampleCount());
    info.tiling = VK_IMAGE_TILING_OPTIMAL;
    // Transfer source and destination are needed besides attachment use, because the contents are
    // copied in before a pass and out after it.
    info.usage = VK_IMAGE_USAGE_DEPTH_STENCIL_ATTACHMENT_BIT | VK_IMAGE_USAGE_TRANSFER_SRC_BIT |
        VK_IMAGE_USAGE_TRANSFER_DST_BIT;
    vkCreateImage(device.device, &info, nullptr, &combined->image);
    VkMemoryRequirements reqs;
    vkGetImageMemoryRequirements(device.device, combined->image, &reqs);
    auto alloc = Vk<VkMemoryAllocateInfo>(VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO);
    alloc.allocationSize = reqs.size;
    alloc.memoryTypeIndex = device.FindMemoryType(reqs.memoryTypeBits, 0);
    vkAllocateMemory(device.device, &alloc, nullptr, &combined->memory);
    vkBindImageMemory(device.device, combined->image, combined->memory, 0);
    auto view = Vk<VkImageViewCreateInfo>(VK_STRUCTURE_TYPE_IMAGE_VIEW_CREATE_INFO);
    view.image = combined->image;
    view.viewType = VK_IMAGE_VIEW_TYPE_2D;
    view.format = info.format;
    view.subresourceRange = {VK_IMAGE_ASPECT_DEPTH_BIT | VK_IMAGE_ASPECT_STENCIL_BIT, 0, 1, 0, 1};
    vkCreateImageView(device.device, &view, nullptr, &combined->view);
    const VkDeviceSize texels = VkDeviceSize(depth->width()) * depth->height();
    // Five bytes per texel: the depth block first, the stencil block behind it. A 100 by 50
    // texture has 5000 texels, so the buffer takes 25000 bytes and the stencil starts at byte
    // 20000.
    device.CreateHostBuffer(texels * 5, VK_BUFFER_USAGE_TRANSFER_SRC_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT,
        combined->staging, combined->stagingMemory, combined->stagingMapped);
    // Brings the new image into the general layout once; the copies and the pass name that layout
    // from then on.
    device.OneShot([&](VkCommandBuffer cb) {
        auto barrier = Vk<VkImageMemoryBarrier>(VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER);
        barrier.dstAccessMask = VK_ACCESS_MEMORY_READ_BIT | VK_ACCESS_MEMORY_WRITE_BIT;
        barrier.newLayout = VK_IMAGE_LAYOUT_GENERAL;
        barrier.srcQueueFamilyIndex = barrier.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
        barrier.image = combined->image;
        barrier.subresourceRange = view.subresourceRange;
        vkCmdPipelineBarrier(cb, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT, 0, 0, nullptr,
            0, nullptr, 1, &barrier);
    });
    // Stored last, when the image, its view and its staging buffer have been set up.
    native.combined = combined;
    return combined;
}
} // namespace

// Defines Class() and the constructor of one encoder type. The class object is a function static,
// built on the first call. "endEncoding" is put in front here, so the lists below leave it out.
#define MTL_ENCODER_CLASS(Type, Name, ...)                          \
    MTLClass* Type::Class()                                         \
    {                                                               \
        static MTLClass cls(Name, nullptr, {"endEncoding", __VA_ARGS__}); \
        return &cls;                                                \
    }                                                               \
    Type::Type() : MTLCommandEncoder(Class()) {}

// In these lists neighbouring string literals without a comma join into one selector, as in the
// long blit names. A comma at such a line break would split one selector into two wrong ones.
MTL_ENCODER_CLASS(MTLRenderCommandEncoder, "MTLRenderCommandEncoder", "setRenderPipelineState:",
    "setDepthStencilState:", "setStencilReferenceValue:", "setViewport:", "setScissorRect:", "setCullMode:",
    "setFrontFacingWinding:", "setDepthBias:slopeScale:clamp:", "setDepthClipMode:", "setTriangleFillMode:",
    "setVertexBuffer:offset:atIndex:", "setVertexBufferOffset:atIndex:", "setVertexBytes:length:atIndex:",
    "setFragmentBuffer:offset:atIndex:", "setFragmentBufferOffset:atIndex:", "setFragmentBytes:length:atIndex:",
    "setVertexTexture:atIndex:", "setFragmentTexture:atIndex:", "setVertexSamplerState:atIndex:",
    "setFragmentSamplerState:atIndex:", "drawPrimitives:vertexStart:vertexCount:instanceCount:",
    "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:",
    "drawPrimitives:indirectBuffer:indirectBufferOffset:",
    "drawIndexedPrimitives:indexType:indexBuffer:indexBufferOffset:indirectBuffer:indirectBufferOffset:")
MTL_ENCODER_CLASS(MTLParallelRenderCommandEncoder, "MTLParallelRenderCommandEncoder", "renderCommandEncoder")
MTL_ENCODER_CLASS(MTLBlitCommandEncoder, "MTLBlitCommandEncoder",
    "copyFromTexture:sourceSlice:sourceLevel:sourceOrigin:sourceSize:toTexture:destinationSlice:destinationLevel:"
    "destinationOrigin:",
    "copyFromBuffer:sourceOffset:toBuffer:destinationOffset:size:",
    "copyFromBuffer:sourceOffset:sourceBytesPerRow:sourceBytesPerImage:sourceSize:toTexture:destinationSlice:"
    "destinationLevel:destinationOrigin:",
    "generateMipmapsForTexture:", "fillBuffer:range:value:")
MTL_ENCODER_CLASS(MTLComputeCommandEncoder, "MTLComputeCommandEncoder", "setComputePipelineState:",
    "setBuffer:offset:atIndex:", "setBufferOffset:atIndex:", "setTexture:atIndex:", "setSamplerState:atIndex:",
    "dispatchThreadgroups:threadsPerThreadgroup:",
    "dispatchThreadgroupsWithIndirectBuffer:indirectBufferOffset:threadsPerThreadgroup:")

MTLCommandEncoder::MTLCommandEncoder(MTLClass* cls) : MTLObject(cls) {}

MTLCommandEncoder::~MTLCommandEncoder()
{
    // An encoder dropped while open would leave its pass open.
    if (!m_Native->ended)
        endEncoding();
    // Order matters: endEncoding above reads m_Native and records into the command buffer, so both
    // must outlive it, and the reference to the command buffer is given up last.
    delete m_Native;
    Release(m_CommandBuffer);
}

// Opens a pass: attachments, load actions and clear values.
static bool BeginPass(CommandBufferNative& cb, EncoderNative& encoder, const MTLRenderPassDescriptor& pass)
{
    // Returns false before rendering has begun, so a refused pass has nothing to end; OpenPass
    // relies on that when it discards the encoder.
    DeviceNative& device = *cb.device;
    auto& colors = const_cast<MTLRenderPassDescriptor&>(pass);
    VkRenderingAttachmentInfo colorInfos[kMaxColorAttachments];
    uint32_t colorCount = 0;
    // UINT32_MAX stands for "no attachment seen yet" and is tested near the end.
    uint32_t width = UINT32_MAX, height = UINT32_MAX;
    auto fit = [&](const MTLTexture& texture, uint64_t level) {
        // The pass area is the smallest attachment at its chosen mip level. A texture 1024 wide at
        // level 3 allows 128; one 4 wide at level 3 shifts to 0 and is raised to 1.
        width = std::min<uint32_t>(width, std::max<uint32_t>(1, uint32_t(texture.width() >> level)));
        height = std::min<uint32_t>(height, std::max<uint32_t>(1, uint32_t(texture.height() >> level)));
    };
    for (uint32_t i = 0; i < kMaxColorAttachments; ++i)
    {
        // Set up even for an empty slot, because Vulkan reads the array without gaps up to
        // colorCount; a null view there means that writes to the slot are dropped.
        colorInfos[i] = Vk<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
        colorInfos[i].imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        const MTLRenderPassColorAttachmentDescriptor* a = colors.colorAttachments()->existing(i);
        MTLTexture* texture = a ? a->texture() : nullptr;
        if (!texture)
            continue;
        // The highest used index plus one, not the number of textures: attachments at 0 and 2 give
        // 3, which keeps the shader's output numbers in line.
        colorCount = i + 1;
        VkRenderingAttachmentInfo& info = colorInfos[i];
        info.imageView = texture->native()->AttachmentView(device, *texture, uint32_t(a->level),
            AttachmentLayer(*texture, *a, false));
        if (!info.imageView)
            return false;
        info.loadOp = LoadOp(a->loadAction);
        info.storeOp = Stores(a->storeAction) ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        info.clearValue.color.float32[0] = float(a->clearColor.red);
        info.clearValue.color.float32[1] = float(a->clearColor.green);
        info.clearValue.color.float32[2] = float(a->clearColor.blue);
        info.clearValue.color.float32[3] = float(a->clearColor.alpha);
        // The clear value is a union, and an integer attachment reads its bits as integers: 1.0f
        // left in place would clear to 1065353216 instead of 1. The loop reads the four colour
        // fields as neighbours, so their order in the struct matters.
        if (IsIntegerFormat(texture->native()->format))
            for (int k = 0; k < 4; ++k)
                info.clearValue.color.uint32[k] = uint32_t((&a->clearColor.red)[k]);
        MTLTexture* resolve = a->resolveTexture();
        // Vulkan allows a resolve just from a multisampled attachment, so a resolve action on a
        // single-sampled texture is ignored.
        if (Resolves(a->storeAction) && resolve && texture->sampleCount() > 1)
        {
            // Averaging has no meaning for integer formats, so they take the first sample.
            info.resolveMode = IsIntegerFormat(texture->native()->format) ? VK_RESOLVE_MODE_SAMPLE_ZERO_BIT
                                                                          : VK_RESOLVE_MODE_AVERAGE_BIT;
            info.resolveImageView = resolve->native()->AttachmentView(device, *resolve, uint32_t(a->resolveLevel),
                AttachmentLayer(*resolve, *a, true));
            info.resolveImageLayout = VK_IMAGE_LAYOUT_GENERAL;
            if (!info.resolveImageView)
                return false;
            cb.Track(resolve);
        }
        cb.Track(texture);
        fit(*texture, a->level);
    }

    auto depthInfo = Vk<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    auto stencilInfo = Vk<VkRenderingAttachmentInfo>(VK_STRUCTURE_TYPE_RENDERING_ATTACHMENT_INFO);
    const MTLRenderPassDepthAttachmentDescriptor* da = pass.depthAttachment();
    const MTLRenderPassStencilAttachmentDescriptor* sa = pass.stencilAttachment();
    MTLTexture* depth = da ? da->texture() : nullptr;
    MTLTexture* stencil = sa ? sa->texture() : nullptr;
    // A texture whose format lacks the aspect is treated as not attached, so the pass may still
    // open with what remains.
    if (depth && !IsDepthPixelFormat(depth->pixelFormat()))
        depth = nullptr;
    if (stencil && !IsStencilPixelFormat(stencil->pixelFormat()))
        stencil = nullptr;
    // Fills in one depth or stencil attachment for both paths below. The view is handed in because
    // with separate textures it belongs to the combined image, while actions, tracking and size
    // still come from the texture itself.
    auto fill = [&](VkRenderingAttachmentInfo& info, const MTLRenderPassAttachmentDescriptor& a, MTLTexture& texture,
                    VkImageView view) {
        info.imageView = view;
        info.imageLayout = VK_IMAGE_LAYOUT_GENERAL;
        info.loadOp = LoadOp(a.loadAction);
        info.storeOp = Stores(a.storeAction) ? VK_ATTACHMENT_STORE_OP_STORE : VK_ATTACHMENT_STORE_OP_DONT_CARE;
        MTLTexture* resolve = a.resolveTexture();
        if (Resolves(a.storeAction) && resolve && texture.sampleCount() > 1 &&
            resolve->pixelFormat() == texture.pixelFormat())
        {
            // Depth and stencil take sample 0, a mode that Vulkan requires wherever depth/stencil
            // resolves are supported.
            info.resolveMode = VK_RESOLVE_MODE_SAMPLE_ZERO_BIT;
            info.resolveImageView = resolve->native()->AttachmentView(device, *resolve, uint32_t(a.resolveLevel),
                AttachmentLayer(*resolve, a, true));
            info.resolveImageLayout = VK_IMAGE_LAYOUT_GENERAL;
            cb.Track(resolve);
        }
        cb.Track(&texture);
        fit(texture, a.level);
    };
    // Vulkan wants the same image view for depth and stencil when a pass has both, which two Metal
    // textures can't give. One texture that holds both aspects goes to the other branch.
    if (depth && stencil && depth != stencil)
    {
        // Two textures, one image in the pass: copy in what is loaded, out
        // what is stored.
        if (depth->width() != stencil->width() || depth->height() != stencil->height() ||
            depth->sampleCount() != stencil->sampleCount())
        {
            LogOnce("Metal stand-in: depth and stencil attachments of different sizes; the pass is not opened");
            return false;
        }
        CombinedDepthStencil* combined = CombinedFor(device, depth, stencil);
        const uint32_t w = uint32_t(depth->width()), h = uint32_t(depth->height());
        // Copies between images and buffers need single-sampled images, so the copy in and the
        // copy out both depend on this.
        const bool single = depth->sampleCount() == 1;
        if (!single && (da->loadAction == MTLLoadActionLoad || sa->loadAction == MTLLoadActionLoad ||
                           Stores(da->storeAction) || Stores(sa->storeAction)))
            LogOnce("Metal stand-in: multisampled separate depth and stencil are neither loaded nor stored");
        if (single && da->loadAction == MTLLoadActionLoad)
            CopyDepthStencilAspect(cb.commandBuffer, depth->native()->image, VK_IMAGE_ASPECT_DEPTH_BIT,
                combined->image, VK_IMAGE_ASPECT_DEPTH_BIT, combined->staging, 0, w, h);
        // The stencil block starts behind w * h * 4 bytes of depth, so both loads can be in the
        // staging buffer at the same time.
        if (single && sa->loadAction == MTLLoadActionLoad)
            CopyDepthStencilAspect(cb.commandBuffer, stencil->native()->image, VK_IMAGE_ASPECT_STENCIL_BIT,
                combined->image, VK_IMAGE_ASPECT_STENCIL_BIT, combined->staging, VkDeviceSize(w) * h * 4, w, h);
        // The loads above must have reached the combined image before the pass reads it as an
        // attachment.
        cb.Barrier();
        fill(depthInfo, *da, *depth, combined->view);
        fill(stencilInfo, *sa, *stencil, combined->view);
        // fill may have picked a resolve from the store action; the combined image is not
        // resolved, so the mode is cleared for both.
        depthInfo.resolveMode = stencilInfo.resolveMode = VK_RESOLVE_MODE_NONE;
        // Queued rather than recorded, because copies aren't allowed while rendering is active;
        // endEncoding runs the queue after the pass. The lambda captures by value since these
        // locals are gone by then.
        if (single && Stores(da->storeAction))
            cb.afterPass.push_back([=](VkCommandBuffer vk) {
                CopyDepthStencilAspect(vk, combined->image, VK_IMAGE_ASPECT_DEPTH_BIT, depth->native()->image,
                    VK_IMAGE_ASPECT_DEPTH_BIT, combined->staging, 0, w, h);
            });
        if (single && Stores(sa->storeAction))
            cb.afterPass.push_back([=](VkCommandBuffer vk) {
                CopyDepthStencilAspect(vk, combined->image, VK_IMAGE_ASPECT_STENCIL_BIT, stencil->native()->image,
                    VK_IMAGE_ASPECT_STENCIL_BIT, combined->staging, VkDeviceSize(w) * h * 4, w, h);
            });
        depthInfo.clearValue.depthStencil = {float(da->clearDepth), 0};
        stencilInfo.clearValue.depthStencil = {0.0f, sa->clearStencil};
        encoder.hasDepth = encoder.hasStencil = true;
    }
    else
    {
        // Both views are asked for before fill runs, so a failure leaves before either texture is
        // tracked or counted in the size.
        if ((depth && !depth->native()->AttachmentView(device, *depth, uint32_t(da->level), uint32_t(da->slice))) ||
            (stencil && !stencil->native()->AttachmentView(device, *stencil, uint32_t(sa->level), uint32_t(sa->slice))))
            return false;
        if (depth)
        {
            fill(depthInfo, *da, *depth,
                depth->native()->AttachmentView(device, *depth, uint32_t(da->level), uint32_t(da->slice)));
            depthInfo.clearValue.depthStencil = {float(da->clearDepth), sa ? sa->clearStencil : 0u};
            encoder.hasDepth = true;
        }
        if (stencil)
        {
            fill(stencilInfo, *sa, *stencil,
                stencil->native()->AttachmentView(device, *stencil, uint32_t(sa->level), uint32_t(sa->slice)));
            stencilInfo.clearValue.depthStencil = {da ? float(da->clearDepth) : 1.0f, sa->clearStencil};
            encoder.hasStencil = true;
        }
    }
    // Still at the start value, so fit has not run: no colour, depth or stencil texture was
    // usable.
    if (width == UINT32_MAX)
    {
        LogOnce("Metal stand-in: a render pass without attachments is not opened");
        return false;
    }
    // Kept for PrepareDraw, which clamps the scissor to this size.
    encoder.width = width;
    encoder.height = height;
    auto rendering = Vk<VkRenderingInfo>(VK_STRUCTURE_TYPE_RENDERING_INFO);
    rendering.renderArea = {{0, 0}, {width, height}};
    rendering.layerCount = 1;
    rendering.colorAttachmentCount = colorCount;
    rendering.pColorAttachments = colorInfos;
    // A null pointer tells Vulkan that the pass lacks the aspect; the same flags later switch the
    // depth and stencil tests off.
    rendering.pDepthAttachment = encoder.hasDepth ? &depthInfo : nullptr;
    rendering.pStencilAttachment = encoder.hasStencil ? &stencilInfo : nullptr;
    // Makes earlier writes in this command buffer, such as a blit into a texture, visible to the
    // pass.
    cb.Barrier();
    vkCmdBeginRendering(cb.commandBuffer, &rendering);
    // The starting state covers the whole pass area, so a caller who sets neither viewport nor
    // scissor still draws to the full target.
    encoder.viewport = {0, 0, double(width), double(height), 0, 1};
    encoder.scissor = {0, 0, width, height};
    return true;
}

// Creates encoders in two stages. Make builds one without recording anything; OpenPass and
// OpenPlain then start the pass or place a barrier and register the encoder as the open one. The
// child encoders of a parallel pass use Make alone, so the parent stays registered.
struct EncoderFactory
{
template<class T> static T* Make(MTLCommandBuffer* commandBuffer, CommandBufferNative& cb, EncoderNative::Kind kind)
{
    T* encoder = new T();
    // This reference is released in the encoder's destructor. The raw pointer to cb stored below
    // depends on it, as cb belongs to the command buffer.
    encoder->m_CommandBuffer = Retain(commandBuffer);
    encoder->m_Native = new EncoderNative();
    encoder->m_Native->kind = kind;
    encoder->m_Native->commandBuffer = &cb;
    return encoder;
}

// A pass encoder: begins rendering, or is thrown away when the pass cannot start.
template<class T> static T* OpenPass(MTLCommandBuffer* commandBuffer, CommandBufferNative& cb,
    EncoderNative::Kind kind, const MTLRenderPassDescriptor& descriptor)
{
    T* encoder = Make<T>(commandBuffer, cb, kind);
    if (!BeginPass(cb, *encoder->m_Native, descriptor))
    {
        // Must precede the release: the destructor ends an encoder that isn't marked ended, and
        // that would record the end of a rendering that never began.
        encoder->m_Native->ended = true;
        encoder->release();
        return nullptr;
    }
    // Takes no reference. An encoder dropped while open clears this pointer itself, through the
    // endEncoding call in its destructor.
    cb.openEncoder = encoder;
    return Autorelease(encoder);
}

// A blit or compute encoder: orders itself after earlier work.
template<class T> static T* OpenPlain(MTLCommandBuffer* commandBuffer, CommandBufferNative& cb,
    EncoderNative::Kind kind)
{
    T* encoder = Make<T>(commandBuffer, cb, kind);
    // No pass to begin here, so a barrier is enough to make the results of earlier work visible.
    cb.Barrier();
    cb.openEncoder = encoder;
    return Autorelease(encoder);
}
};

// Gate for new encoders: passes can't nest in one Vulkan command buffer, and a committed one takes
// no more commands. The last test relies on the status values growing in the order of a command
// buffer's life.
static bool CanOpen(MTLCommandBuffer& commandBuffer)
{
    CommandBufferNative& cb = *commandBuffer.native();
    if (cb.openEncoder)
    {
        LogOnce("Metal stand-in: a new encoder was asked for while another is open");
        return false;
    }
    return commandBuffer.status() < MTLCommandBufferStatusCommitted;
}

MTLRenderCommandEncoder* MTLCommandBuffer::renderCommandEncoderWithDescriptor(const MTLRenderPassDescriptor* descriptor)
{
    if (!descriptor || !CanOpen(*this))
        return nullptr;
    return EncoderFactory::OpenPass<MTLRenderCommandEncoder>(this, *m_Native, EncoderNative::kRender, *descriptor);
}

MTLParallelRenderCommandEncoder* MTLCommandBuffer::parallelRenderCommandEncoderWithDescriptor(
    const MTLRenderPassDescriptor* descriptor)
{
    if (!descriptor || !CanOpen(*this))
        return nullptr;
    return EncoderFactory::OpenPass<MTLParallelRenderCommandEncoder>(this, *m_Native, EncoderNative::kParallel, *descriptor);
}

// The child records into the same Vulkan command buffer and into the rendering its parent has
// begun. It shares the parent's pass but has its own bindings and state.
MTLRenderCommandEncoder* MTLParallelRenderCommandEncoder::renderCommandEncoder()
{
    // Once the parent has ended, there is no active rendering for a child to draw into.
    if (m_Native->ended)
        return nullptr;
    auto* encoder = EncoderFactory::Make<MTLRenderCommandEncoder>(m_CommandBuffer, *m_Native->commandBuffer,
        EncoderNative::kRender);
    // A set parent makes the child's endEncoding return without ending the shared rendering.
    encoder->m_Native->parent = this;
    // BeginPass did not run for the child, so the size, the aspect flags and the starting viewport
    // and scissor come from the parent. Without them the scissor clamp and the depth test in
    // PrepareDraw would lack their input.
    encoder->m_Native->width = m_Native->width;
    encoder->m_Native->height = m_Native->height;
    encoder->m_Native->hasDepth = m_Native->hasDepth;
    encoder->m_Native->hasStencil = m_Native->hasStencil;
    encoder->m_Native->viewport = m_Native->viewport;
    encoder->m_Native->scissor = m_Native->scissor;
    return Autorelease(encoder);
}

MTLBlitCommandEncoder* MTLCommandBuffer::blitCommandEncoder()
{
    if (!CanOpen(*this))
        return nullptr;
    return EncoderFactory::OpenPlain<MTLBlitCommandEncoder>(this, *m_Native, EncoderNative::kBlit);
}

MTLComputeCommandEncoder* MTLCommandBuffer::computeCommandEncoder()
{
    if (!CanOpen(*this))
        return nullptr;
    return EncoderFactory::OpenPlain<MTLComputeCommandEncoder>(this, *m_Native, EncoderNative::kCompute);
}

// Ends the encoder once; a second call returns at once. The order is fixed: end the rendering,
// make its writes visible, run the queued copies, then let later work see the outcome.
void MTLCommandEncoder::endEncoding()
{
    if (m_Native->ended)
        return;
    m_Native->ended = true;
    CommandBufferNative& cb = *m_Native->commandBuffer;
    // A child of a parallel encoder stops here, since the rendering and the openEncoder entry
    // belong to its parent.
    if (m_Native->parent)
        return;
    if (m_Native->kind == EncoderNative::kRender || m_Native->kind == EncoderNative::kParallel)
    {
        vkCmdEndRendering(cb.commandBuffer);
        // The queued copies read the attachments the pass has just written, so those writes must
        // be finished first.
        cb.Barrier();
        for (auto& work : cb.afterPass)
            work(cb.commandBuffer);
        // Emptied so that the next pass in this command buffer doesn't repeat these copies.
        cb.afterPass.clear();
    }
    cb.Barrier();
    // Lets CanOpen accept the next encoder.
    if (cb.openEncoder == this)
        cb.openEncoder = nullptr;
}

// --- render state -----------------------------------------------------------

void MTLRenderCommandEncoder::setRenderPipelineState(MTLRenderPipelineState* state)
{
    // Setting the same state again keeps the bound pipeline and the clean flags, which saves
    // binding everything anew.
    if (state == m_Native->pipeline)
        return;
    m_Native->commandBuffer->Track(state);
    m_Native->pipeline = state;
    // No key equals this value, as the real ones are made of bits 0 to 3; the next draw therefore
    // looks up its variant again.
    m_Native->boundKey = UINT64_MAX;
    // The new pipeline may read other slots, so what was bound for the old one can't be relied on.
    m_Native->descriptorsDirty = m_Native->vertexBuffersDirty = true;
}

// As with the other setters below that raise stateDirty, nothing is recorded now. The next draw
// writes the whole block of dynamic state once, however many setters ran before it.
void MTLRenderCommandEncoder::setDepthStencilState(MTLDepthStencilState* state)
{
    m_Native->commandBuffer->Track(state);
    m_Native->depthStencil = state;
    m_Native->stateDirty = true;
}

void MTLRenderCommandEncoder::setStencilReferenceValue(uint32_t value)
{
    m_Native->stencilRef = value;
    m_Native->stateDirty = true;
}

void MTLRenderCommandEncoder::setViewport(const MTLViewport& viewport)
{
    m_Native->viewport = viewport;
    m_Native->stateDirty = true;
}

// Stored as given, even beyond the target; PrepareDraw cuts it to the pass area.
void MTLRenderCommandEncoder::setScissorRect(const MTLScissorRect& rect)
{
    m_Native->scissor = rect;
    m_Native->stateDirty = true;
}

void MTLRenderCommandEncoder::setCullMode(MTLCullMode mode)
{
    m_Native->cull = mode;
    m_Native->stateDirty = true;
}

void MTLRenderCommandEncoder::setFrontFacingWinding(MTLWinding winding)
{
    m_Native->winding = winding;
    m_Native->stateDirty = true;
}

void MTLRenderCommandEncoder::setDepthBias(float depthBias, float slopeScale, float clamp)
{
    m_Native->depthBias = depthBias;
    m_Native->slopeScale = slopeScale;
    m_Native->biasClamp = clamp;
    m_Native->stateDirty = true;
}

void MTLRenderCommandEncoder::setDepthClipMode(MTLDepthClipMode mode)
{
    if (!respondsToSelector("setDepthClipMode:"))
        return LogOnce("Metal stand-in: setDepthClipMode: sent to an encoder that does not answer it");
    // Clip mode is part of the pipeline key, not dynamic state, so the key is voided instead of
    // raising stateDirty.
    m_Native->clipMode = mode;
    m_Native->boundKey = UINT64_MAX;
}

void MTLRenderCommandEncoder::setTriangleFillMode(MTLTriangleFillMode mode)
{
    m_Native->fillMode = mode;
    // Fill mode sits in the pipeline key too, so the next draw has to choose a variant again.
    m_Native->boundKey = UINT64_MAX;
}

// Shared by the render and compute encoders. Stage 0 holds the vertex slots, and the compute slots
// on a compute encoder; stage 1 holds the fragment slots. An index beyond the table is ignored.
static void SetBuffer(EncoderNative& e, int stage, MTLBuffer* buffer, uint64_t offset, uint64_t index)
{
    if (index >= kMaxBufferSlots)
        return;
    EncoderNative::Slot& slot = e.buffers[stage][index];
    // A buffer that is already in the slot was tracked when it was put there, so binding it again
    // with a new offset adds no second entry.
    if (slot.buffer != buffer)
        e.commandBuffer->Track(buffer);
    slot.buffer = buffer;
    slot.vk = buffer ? buffer->native()->buffer : VK_NULL_HANDLE;
    slot.offset = offset;
    // The end is an absolute position in the Vulkan buffer, so the bytes left to read are end
    // minus offset. An empty slot gets 0.
    slot.end = buffer ? buffer->length() : 0;
    // A slot may feed a vertex binding or a descriptor, depending on the pipeline, so both are
    // marked.
    e.descriptorsDirty = e.vertexBuffersDirty = true;
}

// Copies small data into memory of the command buffer, so the caller may reuse its bytes after the
// call. Null or empty data leaves the slot as it was.
static void SetBytes(EncoderNative& e, int stage, const void* bytes, uint64_t length, uint64_t index)
{
    if (index >= kMaxBufferSlots || !bytes || length == 0)
        return;
    EncoderNative::Slot& slot = e.buffers[stage][index];
    // Upload writes the buffer and the offset straight into the slot. If it hands back offset 512
    // for 64 bytes, the end set below is 576.
    if (!e.commandBuffer->Upload(bytes, length, slot.vk, slot.offset))
        return;
    // No MTLBuffer stands behind uploaded data. The null also makes a later SetBuffer call track
    // its buffer again.
    slot.buffer = nullptr;
    slot.end = slot.offset + length;
    e.descriptorsDirty = e.vertexBuffersDirty = true;
}

void MTLRenderCommandEncoder::setVertexBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index)
{
    SetBuffer(*m_Native, 0, buffer, offset, index);
}

void MTLRenderCommandEncoder::setVertexBufferOffset(uint64_t offset, uint64_t index)
{
    if (index < kMaxBufferSlots && respondsToSelector("setVertexBufferOffset:atIndex:"))
    {
        // Moves the start within the buffer already bound; the end stays. An offset at or past the
        // end is not refused here but makes the draw that reads the slot skip.
        m_Native->buffers[0][index].offset = offset;
        m_Native->descriptorsDirty = m_Native->vertexBuffersDirty = true;
    }
}

void MTLRenderCommandEncoder::setVertexBytes(const void* bytes, uint64_t length, uint64_t index)
{
    SetBytes(*m_Native, 0, bytes, length, index);
}

void MTLRenderCommandEncoder::setFragmentBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index)
{
    SetBuffer(*m_Native, 1, buffer, offset, index);
}

void MTLRenderCommandEncoder::setFragmentBufferOffset(uint64_t offset, uint64_t index)
{
    if (index < kMaxBufferSlots && respondsToSelector("setFragmentBufferOffset:atIndex:"))
    {
        m_Native->buffers[1][index].offset = offset;
        // Fragment slots don't feed vertex input, so the vertex buffers can stay bound.
        m_Native->descriptorsDirty = true;
    }
}

void MTLRenderCommandEncoder::setFragmentBytes(const void* bytes, uint64_t length, uint64_t index)
{
    SetBytes(*m_Native, 1, bytes, length, index);
}

// Stores the texture for the stage and tracks it when it differs from the one in the slot. Nothing
// is bound until PushDescriptors runs for the next draw or dispatch.
static void SetTexture(EncoderNative& e, int stage, MTLTexture* texture, uint64_t index)
{
    if (index >= kMaxBufferSlots)
        return;
    if (e.textures[stage][index] != texture)
        e.commandBuffer->Track(texture);
    e.textures[stage][index] = texture;
    e.descriptorsDirty = true;
}

static void SetSampler(EncoderNative& e, int stage, MTLSamplerState* sampler, uint64_t index)
{
    // Sampler slots are fewer than buffer and texture slots. PushDescriptors tests against the
    // same 16 before it pairs a texture with the sampler of the same index.
    if (index >= 16)
        return;
    if (e.samplers[stage][index] != sampler)
        e.commandBuffer->Track(sampler);
    e.samplers[stage][index] = sampler;
    e.descriptorsDirty = true;
}

void MTLRenderCommandEncoder::setVertexTexture(MTLTexture* texture, uint64_t index) { SetTexture(*m_Native, 0, texture, index); }
void MTLRenderCommandEncoder::setFragmentTexture(MTLTexture* texture, uint64_t index) { SetTexture(*m_Native, 1, texture, index); }
void MTLRenderCommandEncoder::setVertexSamplerState(MTLSamplerState* s, uint64_t index) { SetSampler(*m_Native, 0, s, index); }
void MTLRenderCommandEncoder::setFragmentSamplerState(MTLSamplerState* s, uint64_t index) { SetSampler(*m_Native, 1, s, index); }

// Descriptors of the pipeline's resources from the slots; false (and the
// draw skipped) when a slot the functions read is empty.
static bool PushDescriptors(EncoderNative& e, PipelineNative& pipeline, VkPipelineBindPoint bindPoint)
{
    DeviceNative& device = *e.commandBuffer->device;
    const size_t count = pipeline.bindings.size();
    // Shaders without resources need no descriptors, and Vulkan wants at least one write in a
    // push.
    if (count == 0)
        return true;
    // One entry per binding, room for 64. The writes hold pointers into the two arrays below, so
    // all three must live until the push call at the end.
    VkWriteDescriptorSet writes[64];
    VkDescriptorBufferInfo buffers[64];
    VkDescriptorImageInfo images[64];
    for (size_t i = 0; i < count; ++i)
    {
        const PipelineBinding& b = pipeline.bindings[i];
        // Compute bindings have the fragment flag unset and so read stage 0, where the compute
        // setters store.
        const int stage = b.fragment ? 1 : 0;
        writes[i] = Vk<VkWriteDescriptorSet>(VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET);
        writes[i].dstBinding = b.binding;
        writes[i].descriptorCount = 1;
        writes[i].descriptorType = b.type;
        switch (b.type)
        {
            case VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER:
            case VK_DESCRIPTOR_TYPE_STORAGE_BUFFER:
            {
                const EncoderNative::Slot& slot = e.buffers[stage][b.metalIndex];
                if (!slot.vk)
                {
                    LogOnce("Metal stand-in: a draw reads a buffer slot that holds no buffer; skipped");
                    return false;
                }
                // Also protects the subtraction below: with offset 300 and end 256 the unsigned
                // result would wrap to a huge range.
                if (slot.offset >= slot.end)
                {
                    LogOnce("Metal stand-in: a draw reads a buffer bound past its end; skipped");
                    return false;
                }
                VkDeviceSize range = slot.end - slot.offset;
                buffers[i] = {slot.vk, slot.offset, range};
                if (b.type == VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER)
                {
                    // A uniform block may not be larger than the device allows: 1 MB bound on a
                    // device with a limit of 65536 is described with a range of 65536.
                    range = std::min<VkDeviceSize>(range, device.properties.limits.maxUniformBufferRange);
                    buffers[i].range = range;
                    // Metal binds constants at any 4-byte offset, Vulkan at its
                    // alignment: an unaligned block is read from a copy taken
                    // now (constants are written before the draw that reads them).
                    const VkDeviceSize align = device.properties.limits.minUniformBufferOffsetAlignment;
                    // With an alignment of 256 an offset of 260 leaves a rest of 4, so the block
                    // is copied. The copy needs CPU access to the contents, hence the test for a
                    // buffer with an address.
                    if (align > 1 && slot.offset % align != 0 && slot.buffer && slot.buffer->contents())
                    {
                        const uint8_t* bytes = static_cast<const uint8_t*>(slot.buffer->contents()) + slot.offset;
                        // Changes just this descriptor. The slot keeps its own buffer and offset,
                        // so the next push takes a new copy of the constants.
                        if (!e.commandBuffer->Upload(bytes, range, buffers[i].buffer, buffers[i].offset))
                            return false;
                    }
                    else if (align > 1 && slot.offset % align != 0)
                    {
                        LogOnce("Metal stand-in: a draw reads constants at an offset Vulkan cannot bind; skipped");
                        return false;
                    }
                }
                else if (slot.offset % device.properties.limits.minStorageBufferOffsetAlignment != 0)
                {
                    // Device buffers get no copy as constants do, because a shader may write to
                    // them and the writes would end up in the copy.
                    LogOnce("Metal stand-in: a draw reads a device buffer at an offset Vulkan cannot bind; skipped");
                    return false;
                }
                writes[i].pBufferInfo = &buffers[i];
                break;
            }
            case VK_DESCRIPTOR_TYPE_SAMPLER:
            {
                MTLSamplerState* sampler = e.samplers[stage][b.metalIndex];
                if (!sampler)
                {
                    LogOnce("Metal stand-in: a draw reads a sampler slot that holds no sampler; skipped");
                    return false;
                }
                images[i] = {sampler->native()->sampler, VK_NULL_HANDLE, VK_IMAGE_LAYOUT_GENERAL};
                writes[i].pImageInfo = &images[i];
                break;
            }
            default:
            {
                MTLTexture* texture = e.textures[stage][b.metalIndex];
                if (!texture)
                {
                    LogOnce("Metal stand-in: a draw reads a texture slot that holds no texture; skipped");
                    return false;
                }
                if (!texture->native()->sampledView)
                {
                    LogOnce("Metal stand-in: a draw samples a texture of a format the driver cannot sample; skipped");
                    return false;
                }
                images[i] = {VK_NULL_HANDLE, texture->native()->sampledView, VK_IMAGE_LAYOUT_GENERAL};
                // Metal has separate tables for textures and samplers; a combined descriptor takes
                // the sampler with the texture's index. An immutable sampler is part of the
                // pipeline layout, so no slot is read for it.
                if (b.type == VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER && !b.immutableSampler)
                {
                    MTLSamplerState* sampler = b.metalIndex < 16 ? e.samplers[stage][b.metalIndex] : nullptr;
                    if (!sampler)
                    {
                        LogOnce("Metal stand-in: a draw samples a texture with no sampler in its slot; skipped");
                        return false;
                    }
                    images[i].sampler = sampler->native()->sampler;
                }
                writes[i].pImageInfo = &images[i];
                break;
            }
        }
    }
    // Records the descriptors directly in the command buffer, so there is no set to allocate or
    // keep alive. The full list is sent each time, even if one slot has changed.
    device.cmdPushDescriptorSet(e.commandBuffer->commandBuffer, bindPoint, pipeline.layout, 0, uint32_t(count), writes);
    return true;
}

// Brings Vulkan's state up to date for one draw and returns false if the draw must be skipped. The
// pipeline is chosen first, because a new one marks vertex buffers and descriptors dirty for the
// steps below. Those two flags are cleared after success, so a skipped draw leaves them set and
// the next one tries again.
static bool PrepareDraw(EncoderNative& e, MTLPrimitiveType type)
{
    if (e.ended)
        return false;
    if (!e.pipeline)
    {
        LogOnce("Metal stand-in: a draw without a render pipeline state; skipped");
        return false;
    }
    CommandBufferNative& cb = *e.commandBuffer;
    VkCommandBuffer vk = cb.commandBuffer;
    PipelineNative& pipeline = *e.pipeline->native();
    // Packs what is built into the pipeline: primitive class in bits 0 and 1, line fill as 4,
    // depth clamp as 8. Triangles drawn as lines with clamping give 2 + 4 + 8 = 14.
    const uint64_t key = TopologyClass(type) | (e.fillMode == MTLTriangleFillModeLines ? 4 : 0) |
        (e.clipMode == MTLDepthClipModeClamp ? 8 : 0);
    if (key != e.boundKey)
    {
        VkPipeline variant = pipeline.Variant(key);
        if (!variant)
            return false;
        // Different keys may lead to the same pipeline object, which then needn't be bound again.
        if (variant != e.boundPipeline)
        {
            vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_GRAPHICS, variant);
            e.boundPipeline = variant;
            e.descriptorsDirty = e.vertexBuffersDirty = true;
        }
        e.boundKey = key;
    }
    if (e.stateDirty)
    {
        e.stateDirty = false;
        // Metal's y axis points up in clip space: a flipped viewport keeps
        // the image the right way up in the top-left-origin attachment.
        VkViewport viewport{float(e.viewport.originX), float(e.viewport.originY + e.viewport.height),
            float(e.viewport.width), float(-e.viewport.height), float(e.viewport.znear), float(e.viewport.zfar)};
        vkCmdSetViewport(vk, 0, 1, &viewport);
        // Cuts the scissor to the pass area. On a target 800 wide, x 700 with width 200 leaves
        // 100. An x of 900 becomes 800 with width 0; without this first clamp the unsigned
        // subtraction below would wrap.
        const uint64_t sx = std::min<uint64_t>(e.scissor.x, e.width), sy = std::min<uint64_t>(e.scissor.y, e.height);
        VkRect2D scissor{{int32_t(sx), int32_t(sy)},
            {uint32_t(std::min<uint64_t>(e.scissor.width, e.width - sx)),
                uint32_t(std::min<uint64_t>(e.scissor.height, e.height - sy))}};
        vkCmdSetScissor(vk, 0, 1, &scissor);
        vkCmdSetCullMode(vk, e.cull == MTLCullModeFront ? VK_CULL_MODE_FRONT_BIT
                : e.cull == MTLCullModeBack              ? VK_CULL_MODE_BACK_BIT
                                                         : VK_CULL_MODE_NONE);
        vkCmdSetFrontFace(vk, e.winding == MTLWindingClockwise ? VK_FRONT_FACE_CLOCKWISE
                                                               : VK_FRONT_FACE_COUNTER_CLOCKWISE);
        vkCmdSetDepthBiasEnable(vk, VK_TRUE);
        // Vulkan takes the clamp before the slope factor, while the Metal setter has them the
        // other way round.
        vkCmdSetDepthBias(vk, e.depthBias, e.biasClamp, e.slopeScale);
        const MTLDepthStencilState* ds = e.depthStencil;
        // Both the pass and the pipeline must have depth; testing against an aspect that one of
        // them lacks isn't valid.
        const bool depthTest = e.hasDepth && pipeline.depthFormat != VK_FORMAT_UNDEFINED;
        vkCmdSetDepthTestEnable(vk, depthTest ? VK_TRUE : VK_FALSE);
        // Without a depth-stencil state nothing is written and the comparison passes, so geometry
        // is drawn in call order.
        vkCmdSetDepthWriteEnable(vk, depthTest && ds && ds->isDepthWriteEnabled() ? VK_TRUE : VK_FALSE);
        vkCmdSetDepthCompareOp(vk, ds ? CompareOp(ds->depthCompareFunction()) : VK_COMPARE_OP_ALWAYS);
        // Vulkan has one switch for both faces, so it goes on when either face uses the stencil.
        // The loop below makes the other face harmless.
        const bool stencilTest = e.hasStencil && pipeline.stencilFormat != VK_FORMAT_UNDEFINED && ds &&
            (ds->front().enabled || ds->back().enabled);
        vkCmdSetStencilTestEnable(vk, stencilTest ? VK_TRUE : VK_FALSE);
        for (auto [faceBit, face] : {std::pair{VK_STENCIL_FACE_FRONT_BIT, ds ? ds->front() : MTLStencilFace{}},
                 std::pair{VK_STENCIL_FACE_BACK_BIT, ds ? ds->back() : MTLStencilFace{}}})
        {
            // A face that isn't enabled gets a comparison that passes and, below, a write mask of
            // 0, so it neither rejects pixels nor changes the stencil.
            vkCmdSetStencilOp(vk, faceBit, StencilOp(face.fail), StencilOp(face.pass), StencilOp(face.depthFail),
                face.enabled ? CompareOp(face.compare) : VK_COMPARE_OP_ALWAYS);
            vkCmdSetStencilCompareMask(vk, faceBit, face.readMask);
            vkCmdSetStencilWriteMask(vk, faceBit, face.enabled ? face.writeMask : 0);
        }
        vkCmdSetStencilReference(vk, VK_STENCIL_FACE_FRONT_AND_BACK, e.stencilRef);
    }
    // Kept apart from the pipeline key, since a list and a strip of the same class share a variant
    // and still need different settings here.
    if (int(type) != e.boundTopology)
    {
        vkCmdSetPrimitiveTopology(vk, Topology(type));
        // Metal cuts a strip at the highest index value of the index type; lists treat that value
        // as an ordinary index.
        vkCmdSetPrimitiveRestartEnable(vk,
            type == MTLPrimitiveTypeTriangleStrip || type == MTLPrimitiveTypeLineStrip ? VK_TRUE : VK_FALSE);
        e.boundTopology = int(type);
    }
    if (e.vertexBuffersDirty)
    {
        // The binding number of the pipeline is the index of the vertex-stage slot, so no
        // translation table is needed. Just the slots the pipeline reads are checked; others may
        // stay empty.
        for (const VkVertexInputBindingDescription& binding : pipeline.vertexBindings)
        {
            const EncoderNative::Slot& slot = e.buffers[0][binding.binding];
            if (!slot.vk || slot.offset >= slot.end)
            {
                LogOnce("Metal stand-in: a draw reads a vertex buffer slot that holds no buffer (or one bound past "
                        "its end); skipped");
                return false;
            }
            vkCmdBindVertexBuffers(vk, binding.binding, 1, &slot.vk, &slot.offset);
        }
        e.vertexBuffersDirty = false;
    }
    if (e.descriptorsDirty)
    {
        if (!PushDescriptors(e, pipeline, VK_PIPELINE_BIND_POINT_GRAPHICS))
            return false;
        e.descriptorsDirty = false;
    }
    return true;
}

void MTLRenderCommandEncoder::drawPrimitives(MTLPrimitiveType type, uint64_t vertexStart, uint64_t vertexCount,
    uint64_t instanceCount)
{
    // Empty draws leave before PrepareDraw, so they record no state and the dirty flags wait for a
    // real draw.
    if (vertexCount == 0 || instanceCount == 0 || !PrepareDraw(*m_Native, type))
        return;
    vkCmdDraw(m_Native->commandBuffer->commandBuffer, uint32_t(vertexCount), uint32_t(instanceCount),
        uint32_t(vertexStart), 0);
}

void MTLRenderCommandEncoder::drawIndexedPrimitives(MTLPrimitiveType type, uint64_t indexCount, MTLIndexType indexType,
    MTLBuffer* indexBuffer, uint64_t indexBufferOffset, uint64_t instanceCount)
{
    const uint64_t indexSize = indexType == MTLIndexTypeUInt32 ? 4 : 2;
    if (!indexBuffer || indexCount == 0 || instanceCount == 0)
        return;
    // The offset is checked before it is subtracted, and the space is divided rather than the
    // count multiplied, so large values can't wrap. A buffer of 100 bytes with offset 40 holds 30
    // 16-bit indices; a count of 31 is refused.
    if (indexBufferOffset % indexSize || indexBufferOffset > indexBuffer->length() ||
        indexCount > (indexBuffer->length() - indexBufferOffset) / indexSize)
        return LogOnce("Metal stand-in: an indexed draw past its index buffer's end is skipped");
    if (!PrepareDraw(*m_Native, type))
        return;
    // Tracked after the checks, so a skipped draw doesn't tie the index buffer to the command
    // buffer.
    m_Native->commandBuffer->Track(indexBuffer);
    VkCommandBuffer vk = m_Native->commandBuffer->commandBuffer;
    vkCmdBindIndexBuffer(vk, indexBuffer->native()->buffer, indexBufferOffset,
        indexType == MTLIndexTypeUInt32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
    vkCmdDrawIndexed(vk, uint32_t(indexCount), uint32_t(instanceCount), 0, 0, 0);
}

void MTLRenderCommandEncoder::drawPrimitivesIndirect(MTLPrimitiveType type, MTLBuffer* indirectBuffer,
    uint64_t indirectBufferOffset)
{
    if (!indirectBuffer)
        return;
    // The arguments are four 32-bit values, 16 bytes, in the same order in Metal and Vulkan, so
    // the buffer is used without conversion. Vulkan wants the offset to be a multiple of 4.
    if (indirectBufferOffset % 4 || indirectBufferOffset > indirectBuffer->length() ||
        indirectBuffer->length() - indirectBufferOffset < 16)
        return LogOnce("Metal stand-in: an indirect draw whose arguments pass the buffer's end is skipped");
    if (!PrepareDraw(*m_Native, type))
        return;
    m_Native->commandBuffer->Track(indirectBuffer);
    vkCmdDrawIndirect(m_Native->commandBuffer->commandBuffer, indirectBuffer->native()->buffer, indirectBufferOffset,
        1, 16);
}

void MTLRenderCommandEncoder::drawIndexedPrimitivesIndirect(MTLPrimitiveType type, MTLIndexType indexType,
    MTLBuffer* indexBuffer, uint64_t indexBufferOffset, MTLBuffer* indirectBuffer, uint64_t indirectBufferOffset)
{
    if (!indexBuffer || !indirectBuffer)
        return;
    // An indexed draw has five 32-bit arguments, 20 bytes. The index count sits in the buffer and
    // isn't known here, so just the start of the index data can be checked.
    if (indirectBufferOffset % 4 || indirectBufferOffset > indirectBuffer->length() ||
        indirectBuffer->length() - indirectBufferOffset < 20 || indexBufferOffset >= indexBuffer->length())
        return LogOnce("Metal stand-in: an indirect draw whose arguments pass the buffer's end is skipped");
    if (!PrepareDraw(*m_Native, type))
        return;
    m_Native->commandBuffer->Track(indexBuffer);
    m_Native->commandBuffer->Track(indirectBuffer);
    VkCommandBuffer vk = m_Native->commandBuffer->commandBuffer;
    vkCmdBindIndexBuffer(vk, indexBuffer->native()->buffer, indexBufferOffset,
        indexType == MTLIndexTypeUInt32 ? VK_INDEX_TYPE_UINT32 : VK_INDEX_TYPE_UINT16);
    vkCmdDrawIndexedIndirect(vk, indirectBuffer->native()->buffer, indirectBufferOffset, 1, 20);
}

// --- blit -------------------------------------------------------------------

static VkImageAspectFlags CopyAspectOf(const MTLTexture& texture)
{
    // A copy between a buffer and an image may name one aspect, so a texture with depth and
    // stencil is copied as depth. Colour and stencil-only textures keep their own aspect.
    const VkImageAspectFlags aspect = texture.native()->aspect;
    return (aspect & VK_IMAGE_ASPECT_DEPTH_BIT) ? VkImageAspectFlags(VK_IMAGE_ASPECT_DEPTH_BIT) : aspect;
}

void MTLBlitCommandEncoder::copyFromTexture(MTLTexture* source, uint64_t sourceSlice, uint64_t sourceLevel,
    MTLOrigin sourceOrigin, MTLSize sourceSize, MTLTexture* destination, uint64_t destinationSlice,
    uint64_t destinationLevel, MTLOrigin destinationOrigin)
{
    if (m_Native->ended || !source || !destination || sourceSize.width == 0 || sourceSize.height == 0)
        return;
    // Formats may differ as long as a block has the same number of bytes, because the copy moves
    // raw bits without conversion.
    if (PixelFormatBytesPerBlock(source->pixelFormat()) != PixelFormatBytesPerBlock(destination->pixelFormat()))
        return LogOnce("Metal stand-in: copyFromTexture between formats of different sizes is refused");
    // Such textures are stored with one texel per block, so coordinates mean different things on
    // the two kinds of storage, and both sides must be of the same kind.
    const bool opaque = source->native() && source->native()->opaqueBlocks;
    if (destination->native() && opaque != destination->native()->opaqueBlocks)
        return LogOnce("Metal stand-in: copyFromTexture between opaque blocks and another storage is refused");
    // PVRTC copies whole levels, sized no smaller than its minimum level
    // (two blocks or more each way), which a small level's blocks here are
    // not: the size is clipped to the level's blocks.
    const MTLPixelFormat sourceFormat = source->pixelFormat();
    if (sourceFormat >= MTLPixelFormatPVRTC_RGB_2BPP && sourceFormat <= MTLPixelFormatPVRTC_RGBA_4BPP_sRGB &&
        sourceOrigin.x == 0 && sourceOrigin.y == 0)
    {
        const uint64_t bw = PixelFormatBlockWidth(sourceFormat), bh = PixelFormatBlockHeight(sourceFormat);
        const uint64_t w = std::max<uint64_t>(1, source->width() >> sourceLevel);
        const uint64_t h = std::max<uint64_t>(1, source->height() >> sourceLevel);
        // Rounds the level up to whole blocks: a level 2 wide with blocks 4 wide gives (2 + 3) / 4
        // * 4 = 4, so a requested width of 8 becomes 4. Without it the range check below would
        // refuse the copy.
        sourceSize.width = std::min(sourceSize.width, (w + bw - 1) / bw * bw);
        sourceSize.height = std::min(sourceSize.height, (h + bh - 1) / bh * bh);
    }
    // The source size serves for both regions, as a copy doesn't scale.
    if (!RegionFits(*source, MTLRegion{sourceOrigin, sourceSize}, sourceLevel, sourceSlice) ||
        !RegionFits(*destination, MTLRegion{destinationOrigin, sourceSize}, destinationLevel, destinationSlice) ||
        source->sampleCount() != destination->sampleCount())
        return LogOnce("Metal stand-in: copyFromTexture outside either texture is refused");
    CommandBufferNative& cb = *m_Native->commandBuffer;
    cb.Track(source);
    cb.Track(destination);
    const bool source3D = source->textureType() == MTLTextureType3D;
    const bool dest3D = destination->textureType() == MTLTextureType3D;
    VkImageCopy copy{};
    const TextureNative& from = *source->native();
    const TextureNative& to = *destination->native();
    // The base level and layer are added because a texture may begin partway into its image: with
    // base level 2, level 1 of the texture is level 3 of the image. A 3D texture has no slices and
    // is addressed by z instead.
    copy.srcSubresource = {CopyAspectOf(*source), from.baseLevel + uint32_t(sourceLevel),
        from.baseLayer + (source3D ? 0u : uint32_t(sourceSlice)), 1};
    copy.dstSubresource = {CopyAspectOf(*destination), to.baseLevel + uint32_t(destinationLevel),
        to.baseLayer + (dest3D ? 0u : uint32_t(destinationSlice)), 1};
    copy.srcOffset = {int32_t(sourceOrigin.x), int32_t(sourceOrigin.y), source3D ? int32_t(sourceOrigin.z) : 0};
    copy.dstOffset = {int32_t(destinationOrigin.x), int32_t(destinationOrigin.y),
        dest3D ? int32_t(destinationOrigin.z) : 0};
    // Whole blocks past the edge of a small level are clipped to it.
    const uint32_t levelW = std::max<uint32_t>(1, uint32_t(source->width() >> sourceLevel));
    const uint32_t levelH = std::max<uint32_t>(1, uint32_t(source->height() >> sourceLevel));
    // In a level 6 wide with blocks 4 wide, a copy of 8 is cut to 6. Vulkan accepts a width that
    // isn't a multiple of the block when it reaches the edge. A depth of 0 counts as 1.
    copy.extent = {uint32_t(std::min<uint64_t>(sourceSize.width, levelW - sourceOrigin.x)),
        uint32_t(std::min<uint64_t>(sourceSize.height, levelH - sourceOrigin.y)),
        uint32_t(std::max<uint64_t>(sourceSize.depth, 1))};
    if (opaque)
    {
        // One texel per block on both sides (same block size: same format family).
        const int32_t bw = int32_t(PixelFormatBlockWidth(source->pixelFormat()));
        const int32_t bh = int32_t(PixelFormatBlockHeight(source->pixelFormat()));
        if (bw != int32_t(PixelFormatBlockWidth(destination->pixelFormat())) ||
            bh != int32_t(PixelFormatBlockHeight(destination->pixelFormat())))
            return LogOnce("Metal stand-in: copyFromTexture between blocks of different sizes is refused");
        // From texels to blocks: with blocks 4 wide an origin of 8 becomes 2, and a width of 6
        // rounds up to 2 so that the partly filled last block is copied too.
        copy.srcOffset.x /= bw;
        copy.srcOffset.y /= bh;
        copy.dstOffset.x /= bw;
        copy.dstOffset.y /= bh;
        copy.extent.width = (copy.extent.width + uint32_t(bw) - 1) / uint32_t(bw);
        copy.extent.height = (copy.extent.height + uint32_t(bh) - 1) / uint32_t(bh);
    }
    vkCmdCopyImage(cb.commandBuffer, source->native()->image, VK_IMAGE_LAYOUT_GENERAL, destination->native()->image,
        VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    // Placed after the copy so that later commands of the same encoder may read the result; Vulkan
    // doesn't order them by itself.
    cb.Barrier();
}

void MTLBlitCommandEncoder::copyFromBuffer(MTLBuffer* source, uint64_t sourceOffset, MTLBuffer* destination,
    uint64_t destinationOffset, uint64_t size)
{
    if (m_Native->ended || !source || !destination || size == 0)
        return;
    // Comparing the size with the space that is left avoids adding offset and size, a sum that
    // could wrap and pass the test.
    if (sourceOffset > source->length() || size > source->length() - sourceOffset ||
        destinationOffset > destination->length() || size > destination->length() - destinationOffset)
        return LogOnce("Metal stand-in: copyFromBuffer outside either buffer is refused");
    CommandBufferNative& cb = *m_Native->commandBuffer;
    cb.Track(source);
    cb.Track(destination);
    VkBufferCopy copy{sourceOffset, destinationOffset, size};
    vkCmdCopyBuffer(cb.commandBuffer, source->native()->buffer, destination->native()->buffer, 1, &copy);
    cb.Barrier();
}

void MTLBlitCommandEncoder::copyFromBuffer(MTLBuffer* source, uint64_t sourceOffset, uint64_t sourceBytesPerRow,
    uint64_t sourceBytesPerImage, MTLSize sourceSize, MTLTexture* destination, uint64_t destinationSlice,
    uint64_t destinationLevel, MTLOrigin destinationOrigin)
{
    if (m_Native->ended || !source || !destination || sourceSize.width == 0 || sourceSize.height == 0)
        return;
    const MTLPixelFormat format = destination->pixelFormat();
    const uint32_t blockBytes = PixelFormatBytesPerBlock(format), blockW = PixelFormatBlockWidth(format),
                   blockH = PixelFormatBlockHeight(format);
    if (destination->native()->emulated4444)
        return LogOnce("Metal stand-in: copyFromBuffer into an ABGR4Unorm texture is refused (stored widened)");
    // Sizes are rounded up to whole blocks: 10 texels with blocks 4 wide are 3 blocks.
    // Uncompressed formats have blocks of 1 by 1.
    const uint64_t blocksWide = (sourceSize.width + blockW - 1) / blockW, blocksHigh = (sourceSize.height + blockH - 1) / blockH;
    // A stride of 0 means tightly packed, for rows here and for images below.
    const uint64_t row = sourceBytesPerRow ? sourceBytesPerRow : blocksWide * blockBytes;
    const uint64_t image = sourceBytesPerImage ? sourceBytesPerImage : row * blocksHigh;
    // The last row and the last image count with their real data, not their full stride. For 10 by
    // 3 texels of 4 bytes and a stride of 256 that is 2 * 256 + 40 = 552, so a buffer that stops
    // right after the last texel is accepted.
    const uint64_t needed = (std::max<uint64_t>(sourceSize.depth, 1) - 1) * image + (blocksHigh - 1) * row +
        blocksWide * blockBytes;
    // The stride must hold a full row and consist of whole blocks, because Vulkan takes it in
    // texels and a rest would be lost in the division below.
    if (!RegionFits(*destination, MTLRegion{destinationOrigin, sourceSize}, destinationLevel, destinationSlice) ||
        row < blocksWide * blockBytes || row % blockBytes || sourceOffset % blockBytes ||
        sourceOffset > source->length() || needed > source->length() - sourceOffset)
        return LogOnce("Metal stand-in: copyFromBuffer outside the buffer or the texture is refused");
    CommandBufferNative& cb = *m_Native->commandBuffer;
    cb.Track(source);
    cb.Track(destination);
    const bool dest3D = destination->textureType() == MTLTextureType3D;
    VkBufferImageCopy copy{};
    copy.bufferOffset = sourceOffset;
    // From bytes to texels: a stride of 256 with blocks of 16 bytes, 4 texels wide, is 16 blocks
    // or 64 texels. Vulkan also reads 0 as tightly packed.
    copy.bufferRowLength = sourceBytesPerRow ? uint32_t(sourceBytesPerRow / blockBytes * blockW) : 0;
    // Counts the rows of blocks in one image and turns them into texel rows; this needs both
    // strides.
    copy.bufferImageHeight = sourceBytesPerImage && sourceBytesPerRow
        ? uint32_t(sourceBytesPerImage / sourceBytesPerRow * blockH)
        : 0;
    copy.imageSubresource = {CopyAspectOf(*destination), destination->native()->baseLevel + uint32_t(destinationLevel),
        destination->native()->baseLayer + (dest3D ? 0u : uint32_t(destinationSlice)), 1};
    copy.imageOffset = {int32_t(destinationOrigin.x), int32_t(destinationOrigin.y),
        dest3D ? int32_t(destinationOrigin.z) : 0};
    copy.imageExtent = {uint32_t(sourceSize.width), uint32_t(sourceSize.height),
        uint32_t(std::max<uint64_t>(sourceSize.depth, 1))};
    vkCmdCopyBufferToImage(cb.commandBuffer, source->native()->buffer, destination->native()->image,
        VK_IMAGE_LAYOUT_GENERAL, 1, &copy);
    cb.Barrier();
}

void MTLBlitCommandEncoder::generateMipmapsForTexture(MTLTexture* texture)
{
    // With a single level there is nothing to fill.
    if (m_Native->ended || !texture || texture->mipmapLevelCount() < 2)
        return;
    if (texture->native() && texture->native()->opaqueBlocks)
        return LogOnce("Metal stand-in: generateMipmapsForTexture on a format the driver cannot sample is refused");
    CommandBufferNative& cb = *m_Native->commandBuffer;
    cb.Track(texture);
    DeviceNative& device = *cb.device;
    VkFormatProperties props;
    vkGetPhysicalDeviceFormatProperties(device.physical, texture->native()->format, &props);
    // The levels are made by blits within one image, so its format has to support being both
    // source and destination.
    if (!(props.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_SRC_BIT) ||
        !(props.optimalTilingFeatures & VK_FORMAT_FEATURE_BLIT_DST_BIT))
        return LogOnce("Metal stand-in: generateMipmapsForTexture on a format that cannot be filtered is ignored");
    // Linear filtering averages neighbouring texels; formats without it, take the nearest one,
    // which gives rougher but valid levels.
    const VkFilter filter = (props.optimalTilingFeatures & VK_FORMAT_FEATURE_SAMPLED_IMAGE_FILTER_LINEAR_BIT)
        ? VK_FILTER_LINEAR
        : VK_FILTER_NEAREST;
    const bool is3D = texture->textureType() == MTLTextureType3D;
    // Each level is made from the one before it, so the loop must go upwards from level 1; level 0
    // is the input and stays unchanged.
    for (uint32_t level = 1; level < texture->mipmapLevelCount(); ++level)
    {
        auto size = [&](uint32_t l) {
            // Sides are halved and stop at 1: a width of 5 gives 2, 1, 1. The depth shrinks just
            // for 3D textures.
            return VkOffset3D{int32_t(std::max<uint64_t>(1, texture->width() >> l)),
                int32_t(std::max<uint64_t>(1, texture->height() >> l)),
                is3D ? int32_t(std::max<uint64_t>(1, texture->depth() >> l)) : 1};
        };
        VkImageBlit blit{};
        const TextureNative& n = *texture->native();
        // The blit covers the texture's layers together, so an array or cube needs no inner loop.
        // The first corner of both boxes stays at zero, which makes it the whole level.
        blit.srcSubresource = {n.aspect, n.baseLevel + level - 1, n.baseLayer, n.layers};
        blit.dstSubresource = {n.aspect, n.baseLevel + level, n.baseLayer, n.layers};
        blit.srcOffsets[1] = size(level - 1);
        blit.dstOffsets[1] = size(level);
        vkCmdBlitImage(cb.commandBuffer, texture->native()->image, VK_IMAGE_LAYOUT_GENERAL, texture->native()->image,
            VK_IMAGE_LAYOUT_GENERAL, 1, &blit, filter);
        // The next round reads the level just written and must not start before it is complete.
        cb.Barrier();
    }
}

void MTLBlitCommandEncoder::fillBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t length, uint8_t value)
{
    if (m_Native->ended || !buffer || length == 0)
        return;
    if (offset > buffer->length() || length > buffer->length() - offset)
        return LogOnce("Metal stand-in: fillBuffer outside the buffer is refused");
    // Vulkan fills buffers in words of 4 bytes, so both offset and length must be multiples of 4.
    if (offset % 4 || length % 4)
        return LogOnce("Metal stand-in: fillBuffer with a range not a multiple of 4 bytes is ignored");
    CommandBufferNative& cb = *m_Native->commandBuffer;
    cb.Track(buffer);
    // Repeats the byte in the four places of a word: 0xAB becomes 0xABABABAB.
    vkCmdFillBuffer(cb.commandBuffer, buffer->native()->buffer, offset, length, value * 0x01010101u);
    cb.Barrier();
}

// --- compute ----------------------------------------------------------------

void MTLComputeCommandEncoder::setComputePipelineState(MTLComputePipelineState* state)
{
    if (state != m_Native->computePipeline)
        m_Native->commandBuffer->Track(state);
    m_Native->computePipeline = state;
    // Another pipeline may read other slots, so the descriptors are pushed again before the next
    // dispatch.
    m_Native->descriptorsDirty = true;
}

// Compute has one stage and uses the stage 0 tables. The vertex-buffer flag that SetBuffer also
// raises isn't read by PrepareDispatch.
void MTLComputeCommandEncoder::setBuffer(MTLBuffer* buffer, uint64_t offset, uint64_t index)
{
    SetBuffer(*m_Native, 0, buffer, offset, index);
}

void MTLComputeCommandEncoder::setBufferOffset(uint64_t offset, uint64_t index)
{
    if (index < kMaxBufferSlots)
    {
        // The buffer and its end stay as they are; PushDescriptors checks the new offset when the
        // next dispatch needs the slot.
        m_Native->buffers[0][index].offset = offset;
        m_Native->descriptorsDirty = true;
    }
}

void MTLComputeCommandEncoder::setTexture(MTLTexture* texture, uint64_t index) { SetTexture(*m_Native, 0, texture, index); }
void MTLComputeCommandEncoder::setSamplerState(MTLSamplerState* s, uint64_t index) { SetSampler(*m_Native, 0, s, index); }

// The compute counterpart of PrepareDraw: picks the pipeline variant for the threadgroup size,
// binds it and pushes the descriptors. False means that the dispatch is left out, and descriptors
// that couldn't be pushed stay marked for the next try.
static bool PrepareDispatch(EncoderNative& e, MTLSize threads)
{
    if (e.ended || !e.computePipeline)
        return false;
    PipelineNative& pipeline = *e.computePipeline->native();
    const VkPhysicalDeviceLimits& limits = e.commandBuffer->device->properties.limits;
    // Vulkan limits the sides and the product separately, so a group can pass on each side and
    // still have too many threads in total.
    if (threads.width == 0 || threads.height == 0 || threads.depth == 0 ||
        threads.width > limits.maxComputeWorkGroupSize[0] || threads.height > limits.maxComputeWorkGroupSize[1] ||
        threads.depth > limits.maxComputeWorkGroupSize[2] ||
        threads.width * threads.height * threads.depth > limits.maxComputeWorkGroupInvocations)
    {
        LogOnce("Metal stand-in: a dispatch with a threadgroup beyond the device's limit is skipped");
        return false;
    }
    // Metal gives the group size with the dispatch, while here it selects a pipeline variant. The
    // three sides are packed into one key, 16 bits each for width and height and the depth above
    // them: 8 by 8 by 1 gives 8 + 524288 + 4294967296 = 4295491592.
    const uint64_t key = (threads.width & 0xFFFF) | ((threads.height & 0xFFFF) << 16) | (threads.depth << 32);
    VkPipeline variant = pipeline.Variant(key);
    if (!variant)
        return false;
    VkCommandBuffer vk = e.commandBuffer->commandBuffer;
    if (variant != e.boundPipeline)
    {
        vkCmdBindPipeline(vk, VK_PIPELINE_BIND_POINT_COMPUTE, variant);
        e.boundPipeline = variant;
        // Descriptors were pushed for the layout of the former pipeline, so they are sent again
        // for this one.
        e.descriptorsDirty = true;
    }
    if (e.descriptorsDirty)
    {
        if (!PushDescriptors(e, pipeline, VK_PIPELINE_BIND_POINT_COMPUTE))
            return false;
        e.descriptorsDirty = false;
    }
    return true;
}

void MTLComputeCommandEncoder::dispatchThreadgroups(MTLSize threadgroups, MTLSize threadsPerThreadgroup)
{
    if (!PrepareDispatch(*m_Native, threadsPerThreadgroup))
        return;
    vkCmdDispatch(m_Native->commandBuffer->commandBuffer, uint32_t(threadgroups.width), uint32_t(threadgroups.height),
        uint32_t(threadgroups.depth));
    // A later dispatch in the same encoder may read what this one wrote, so the two are kept in
    // order.
    m_Native->commandBuffer->Barrier();
}

void MTLComputeCommandEncoder::dispatchThreadgroupsWithIndirectBuffer(MTLBuffer* indirectBuffer, uint64_t indirectBufferOffset,
    MTLSize threadsPerThreadgroup)
{
    if (!indirectBuffer)
        return;
    // Three 32-bit group counts, 12 bytes, laid out alike in Metal and Vulkan. The length is
    // compared after the offset check, so the subtraction can't wrap.
    if (indirectBufferOffset % 4 || indirectBufferOffset > indirectBuffer->length() ||
        indirectBuffer->length() - indirectBufferOffset < 12)
        return LogOnce("Metal stand-in: an indirect dispatch whose arguments pass the buffer's end is skipped");
    if (!PrepareDispatch(*m_Native, threadsPerThreadgroup))
        return;
    // Tracked once the dispatch is certain to be recorded, since the GPU reads the counts from
    // this buffer later, when the commands run.
    m_Native->commandBuffer->Track(indirectBuffer);
    vkCmdDispatchIndirect(m_Native->commandBuffer->commandBuffer, indirectBuffer->native()->buffer,
        indirectBufferOffset);
    m_Native->commandBuffer->Barrier();
}
} // namespace mtl
