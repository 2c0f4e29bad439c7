// Frames, command buffers, encoders and the lazily opened render pass of the
// Metal device.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/metal/GfxDeviceMetalShell.h"
#include "Runtime/GfxDevice/metal/PluginInterfaceMetal.h"
#include "Runtime/Logging/LogAssert.h"
#include "Platform/Metal/MTLCommandEncoder.h"
#include "Platform/Metal/MTLCommandQueue.h"
#include "Platform/Metal/MTLDevice.h"
#include "Platform/Metal/MTLRenderPass.h"
#include "Platform/Metal/MTLTexture.h"

#include <algorithm>
#include <cstring>

using namespace mtl;

namespace metal
{
// Drives the Metal device through frames and render passes, opening a pass lazily. Binding a
// target just records it in the globals here, together with its clear values, viewport and
// scissor; the first clear or draw preparation then has SetupMetalFBO turn that record into a pass
// descriptor and an encoder. Finishing a target ends the encoder and drops the activated flag, so
// the next use opens a new pass from the same record. Commands collect in one command buffer held
// in m_Context, which is committed at a flush, a queue change or the frame's end and recreated on
// demand. Encoders must be ended before another kind begins or the buffer is committed.
GfxRenderTargetSetup g_VorlaFBO;
// Clear values per colour slot, used when the pass opens without an explicit clear colour. They
// take effect on slots whose load action is clear.
ColorRGBAf g_VorlaFBOColorClearVals[kMaxSupportedRenderTargets] = {};
DepthClearValue g_VorlaFBODepthClear;
// Element 0 is the viewport and element 1 the scissor. Both are kept while no pass is open,
// because a new encoder knows nothing of earlier rectangles and has to be given them again.
RectT<int> g_VorlaFBOSetup[2];
// True while an encoder is open for g_VorlaFBO. Code that ends the encoder directly must also
// reset this, or the next draw would assume a pass that no longer exists.
bool g_VorlaFBOActivated = false;
} // namespace metal

// ---------------------------------------------------------------------------
// Command buffers and encoders.

void GfxDeviceMetal::CreateCommandBuffer()
{
    // Without a queue the buffer stays null, so callers test m_Context.commandBuffer after asking
    // for one.
    if (metal::g_CommandQueue == nullptr)
        return;
    // Metal hands the buffer back autoreleased, so it is retained to outlive the current pool;
    // CommitCommandBuffer gives that reference up.
    m_Context.commandBuffer = Retain(metal::g_CommandQueue->commandBuffer());
    // Enqueuing at creation reserves the buffer's place in the queue, so it executes in the order
    // of creation even if another buffer is committed sooner.
    if (m_Context.commandBuffer != nullptr)
        m_Context.commandBuffer->enqueue();
}

// Makes sure a command buffer exists on the queue the shell wants at this moment. The shell is
// asked on every call, so its queue can change between calls; the device's own queue serves when
// the shell has no hook or returns null. Calling it again with an unchanged queue and a live
// buffer has no further effect.
void GfxDeviceMetal::PrepareCommandBufferIfNeeded()
{
    const MetalShellHooks& shell = GetMetalShellHooks();
    MTLCommandQueue* queue = shell.getMetalCommandQueue != nullptr ? shell.getMetalCommandQueue() : nullptr;
    if (queue == nullptr)
        queue = m_OwnQueue;
    // An existing buffer belongs to the queue that made it and cannot move, so it is committed
    // there before the global switches. With no earlier queue or no open buffer there is nothing
    // to hand over.
    if (metal::g_CommandQueue != nullptr && m_Context.commandBuffer != nullptr && queue != metal::g_CommandQueue)
    {
        // Work of the old queue must not wait behind the new queue's.
        InvalidateState();
        CommitCommandBuffer(MetalContext::kCommitOnly);
    }
    metal::g_CommandQueue = queue;
    if (m_Context.commandBuffer == nullptr)
        CreateCommandBuffer();
}

// Submits the current buffer and leaves m_Context without one; the next
// PrepareCommandBufferIfNeeded creates its successor. The type decides whether the CPU returns at
// once, waits until the buffer is scheduled, or waits until the GPU has finished it. With no
// buffer the call returns without touching the scratch data.
void GfxDeviceMetal::CommitCommandBuffer(MetalContext::CommandBufferCommitType type)
{
    if (m_Context.commandBuffer == nullptr)
        return;
    // Metal rejects a commit while an encoder on the buffer is still open, so compute work is
    // closed first.
    EndComputeEncoding();
    // The scratch and constant data are synced ahead of the commit because the GPU may start
    // reading them as soon as the buffer is submitted.
    m_ScratchBuffer->SyncBuffers();
    m_ConstantBuffers.SyncScratchArea();
    MTLCommandBuffer* buffer = m_Context.commandBuffer;
    buffer->commit();
    if (type == MetalContext::kCommitWaitCompleted)
        buffer->waitUntilCompleted();
    else if (type == MetalContext::kCommitWaitScheduled)
        buffer->waitUntilScheduled();
    // The member is cleared before the reference is dropped; the local pointer kept the buffer
    // alive through the waits above.
    m_Context.commandBuffer = nullptr;
    Release(buffer);
    // The next layout of the constants must not write into what was committed.
    m_ConstantBuffers.ResetScratchArea();
}

// Opens a render encoder, plain or parallel, for the descriptor and keeps the descriptor in
// m_Context until EndEncoding. The caller must have ended other encoders on the buffer. If no
// command buffer can be had, both encoder members stay as they were, which SetupMetalFBO detects
// by testing renderEncoder.
void GfxDeviceMetal::CreateNewEncoder(MTLRenderPassDescriptor* descriptor, bool parallel)
{
    Assign(m_Context.passDescriptor, descriptor);
    MTLRenderPassColorAttachmentDescriptor* first = descriptor->colorAttachments()->existing(0);
    // True when colour slot 0 renders straight into the back buffer's current texture. A missing
    // attachment or a null texture counts as false, so two null pointers do not compare as a
    // match.
    m_Context.drawableTarget =
        first != nullptr && first->texture() != nullptr && first->texture() == metal::g_BackBufferColorSurface.texture;
    PrepareCommandBufferIfNeeded();
    if (m_Context.commandBuffer == nullptr)
        return;
    if (parallel)
    {
        m_Context.parallelEncoder = Retain(m_Context.commandBuffer->parallelRenderCommandEncoderWithDescriptor(descriptor));
        m_Context.parallel = true;
    }
    else
    {
        m_Context.renderEncoder = Retain(m_Context.commandBuffer->renderCommandEncoderWithDescriptor(descriptor));
        m_Context.parallel = false;
    }
}

// Ends whichever render encoder is open and drops the references taken in CreateNewEncoder. It is
// harmless with none open, but it leaves g_VorlaFBOActivated alone, so callers reset that
// themselves.
void GfxDeviceMetal::EndEncoding()
{
    Release(m_Context.passDescriptor);
    m_Context.passDescriptor = nullptr;
    if (m_Context.parallel)
    {
        // A parallel encoder may be null although the mode is set, when Metal returned none; the
        // mode is reset either way.
        if (m_Context.parallelEncoder != nullptr)
            m_Context.parallelEncoder->endEncoding();
        Release(m_Context.parallelEncoder);
        m_Context.parallelEncoder = nullptr;
        m_Context.parallel = false;
    }
    else if (m_Context.renderEncoder != nullptr)
    {
        m_Context.renderEncoder->endEncoding();
        Release(m_Context.renderEncoder);
        m_Context.renderEncoder = nullptr;
    }
}

void GfxDeviceMetal::EndComputeEncoding()
{
    if (m_Context.computeEncoder == nullptr)
        return;
    m_Context.computeEncoder->endEncoding();
    Release(m_Context.computeEncoder);
    m_Context.computeEncoder = nullptr;
}

// Returns the compute encoder that is already open, or null; it does not start one. The retain and
// autorelease pair keeps the result valid in the caller's pool even if EndComputeEncoding runs
// meanwhile.
MTLComputeCommandEncoder* GfxDeviceMetal::GetComputeEncoder()
{
    return m_Context.computeEncoder != nullptr ? Autorelease(Retain(m_Context.computeEncoder)) : nullptr;
}

// Starts a new blit encoder that m_Context does not track, so the caller must call endEncoding on
// it. Any open render encoder has to be ended first, since a command buffer takes one open encoder
// at a time.
MTLBlitCommandEncoder* GfxDeviceMetal::GetBlitCommandEncoder()
{
    PrepareCommandBufferIfNeeded();
    return m_Context.commandBuffer != nullptr ? m_Context.commandBuffer->blitCommandEncoder() : nullptr;
}

// Gives outside code the current command buffer without ownership: the caller must not release it
// and must retain it to keep it beyond the autorelease pool. Returns null between a commit and the
// creation of the next buffer.
extern "C" void* VorlaCurrentMTLCommandBuffer()
{
    GfxDeviceMetal* device = metal::GetRealMetalDevice();
    if (device == nullptr || device->GetContext().commandBuffer == nullptr)
        return nullptr;
    return Autorelease(Retain(device->GetContext().commandBuffer));
}

// ---------------------------------------------------------------------------
// Passes.

namespace
{
// Actions other than clear and don't-care map to load, so an unknown value keeps the existing
// contents instead of losing them.
MTLLoadAction LoadActionFor(uint8_t action)
{
    switch (action)
    {
        case kGfxRTLoadActionClear: return MTLLoadActionClear;
        case kGfxRTLoadActionDontCare: return MTLLoadActionDontCare;
        default: return MTLLoadActionLoad;
    }
}

// Selects the part of a texture that the attachment renders into. The attachment's texture must be
// set beforehand, because the mip is clamped to that texture's levels: with 5 levels, mip 7
// becomes 4.
void SetMipSlicePlane(const RenderSurfaceBase* surface, int mip, int face, int slice,
                      MTLRenderPassAttachmentDescriptor* attachment)
{
    MTLTexture* texture = attachment->texture();
    const int levels = texture != nullptr ? static_cast<int>(texture->mipmapLevelCount()) : 1;
    attachment->setLevel(texture != nullptr ? std::clamp(mip, 0, std::max(levels - 1, 0)) : 0);
    attachment->setSlice(0);
    attachment->setDepthPlane(0);
    // The dimension decides which index counts: a 3D texture uses a depth plane, an array a slice,
    // a cube map a face. A face of -1 on a cube becomes face 0, and plain 2D surfaces stay at
    // slice and plane 0.
    switch (surface->dim)
    {
        case kTexDim3D: attachment->setDepthPlane(std::max(slice, 0)); break;
        case kTexDim2DArray: attachment->setSlice(std::max(slice, 0)); break;
        case kTexDimCUBE: attachment->setSlice(std::clamp(face, 0, 5)); break;
        default: break;
    }
}

// Gives the full rectangle of colour slot 0 at the bound mip, at least one pixel each way. A width
// of 1024 at mip 3 gives 128, and a width of 5 at mip 3 shifts to 0 and is raised to 1.
RectT<int> WholeTarget()
{
    const RenderSurfaceBase* color = metal::g_VorlaFBO.color[0];
    if (color == nullptr)
        return RectT<int>();
    const int mip = std::max(metal::g_VorlaFBO.mipLevel, 0);
    return RectT<int>(0, 0, std::max(color->width >> mip, 1), std::max(color->height >> mip, 1));
}
} // namespace

// Opens the pass for the recorded target. Clear flags passed in override the recorded load
// actions, so a clear issued before the first draw costs no draw of its own; with flags 0 the
// recorded actions and clear values decide.
void SetupMetalFBO(GfxDeviceMetal& device, uint32_t clearFlags, const ColorRGBAf* color, float depth,
                   uint32_t stencil)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    const bool storeAndResolve = caps.metal.hasStoreAndResolve;
    GfxRenderTargetSetup& fbo = metal::g_VorlaFBO;
    MTLRenderPassDescriptor* pass = MTLRenderPassDescriptor::New();

    const uint32_t colorCount = std::min<uint32_t>(fbo.colorCount, kMaxSupportedRenderTargets);
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        ColorRenderSurfaceMetal* surface = static_cast<ColorRenderSurfaceMetal*>(fbo.color[i]);
        if (surface == nullptr)
            continue;
        // The drawable is taken only now, when the back buffer's pass begins
        // (as a plug-in's ask for the surface's textures takes it).
        metal::EnsureColorSurfaceIsReady(surface);
        MTLTexture* texture = surface->texture;
        MTLTexture* resolve = surface->samples >= 2 ? surface->resolveTexture : nullptr;
        // When the device cannot both store and resolve in one pass, a surface marked for its
        // resolved buffer is drawn directly into the resolve texture. Clearing resolve afterwards
        // keeps the texture from being its own resolve target.
        if ((surface->renderSurfaceFlags & metal::kUseResolvedBuffer) != 0 && !storeAndResolve && resolve != nullptr)
        {
            texture = resolve;
            resolve = nullptr;
        }
        if (texture == nullptr)
            continue;
        MTLRenderPassColorAttachmentDescriptor* attachment = pass->colorAttachments()->objectAtIndexedSubscript(i);
        attachment->setTexture(texture);
        SetMipSlicePlane(surface, fbo.mipLevel, fbo.cubemapFace, fbo.depthSlice, attachment);
        // An explicit clear uses one colour for all slots, whereas a recorded clear has a value
        // per slot.
        const ColorRGBAf& clear = (clearFlags & kGfxClearColor) != 0 && color != nullptr ? *color
                                                                                          : metal::g_VorlaFBOColorClearVals[i];
        attachment->setClearColor(MTLClearColorMake(clear.r, clear.g, clear.b, clear.a));
        attachment->setLoadAction((clearFlags & kGfxClearColor) != 0 ? MTLLoadActionClear
                                                                     : LoadActionFor(fbo.colorLoadAction[i]));
        // Don't-care comes first and drops the resolve as well. Otherwise a multisampled surface
        // resolves, and its samples survive only if the device has store-and-resolve; the plain
        // resolve action discards them.
        if (fbo.colorStoreAction[i] == kGfxRTStoreActionDontCare)
            attachment->setStoreAction(MTLStoreActionDontCare);
        else if (resolve != nullptr)
            attachment->setStoreAction(storeAndResolve ? MTLStoreActionStoreAndMultisampleResolve
                                                       : MTLStoreActionMultisampleResolve);
        else
            attachment->setStoreAction(MTLStoreActionStore);
        attachment->setResolveTexture(resolve);
    }

    DepthRenderSurfaceMetal* depthSurface = static_cast<DepthRenderSurfaceMetal*>(fbo.depth);
    if (depthSurface != nullptr)
    {
        const bool resolvedBuffer = (depthSurface->renderSurfaceFlags & metal::kUseResolvedBuffer) != 0 && !storeAndResolve;
        if (depthSurface->samples > 1)
        {
            // The resolved depth surface is created at first need, before the attachments below
            // choose between it and the multisampled texture.
            if (resolvedBuffer && depthSurface->resolvedDepthTexture == nullptr)
                metal::CreateResolvedDepthRenderSurface(device.GetMTLDevice(), depthSurface,
                    depthSurface->depthFormat != kDepthFormatNone ? depthSurface->depthFormat : kDepthFormatMin24bits_Stencil);
            // A multisampled depth buffer is never stored.
            fbo.depthStoreAction = kGfxRTStoreActionDontCare;
        }
        const bool dontStore = fbo.depthStoreAction == kGfxRTStoreActionDontCare;
        if (depthSurface->texture != nullptr)
        {
            MTLRenderPassDepthAttachmentDescriptor* attachment = MTLRenderPassDepthAttachmentDescriptor::New();
            attachment->setTexture(resolvedBuffer && depthSurface->resolvedDepthTexture != nullptr
                                       ? depthSurface->resolvedDepthTexture : depthSurface->texture);
            SetMipSlicePlane(depthSurface, fbo.mipLevel, fbo.cubemapFace, fbo.depthSlice, attachment);
            // Depth is reversed on this device: engine depth d clears as 1 - d.
            if ((clearFlags & kGfxClearDepth) != 0)
            {
                attachment->setClearDepth(1.0 - depth);
                attachment->setLoadAction(MTLLoadActionClear);
            }
            else
            {
                attachment->setClearDepth(1.0 - metal::g_VorlaFBODepthClear.depth);
                attachment->setLoadAction(LoadActionFor(fbo.depthLoadAction));
            }
            attachment->setStoreAction(dontStore ? MTLStoreActionDontCare : MTLStoreActionStore);
            // A multisampled depth buffer is not stored, but it still resolves.
            if (depthSurface->resolvedDepthTexture != nullptr &&
                (depthSurface->renderSurfaceFlags & metal::kUseResolvedBuffer) == 0 &&
                GetGraphicsCaps().metal.hasDepthResolve && !storeAndResolve)
            {
                attachment->setStoreAction(MTLStoreActionMultisampleResolve);
                attachment->setResolveTexture(depthSurface->resolvedDepthTexture);
            }
            pass->setDepthAttachment(attachment);
            Release(attachment);
        }
        if (depthSurface->stencilTexture != nullptr)
        {
            MTLRenderPassStencilAttachmentDescriptor* attachment = MTLRenderPassStencilAttachmentDescriptor::New();
            attachment->setTexture(resolvedBuffer && depthSurface->resolvedStencilTexture != nullptr
                                       ? depthSurface->resolvedStencilTexture : depthSurface->stencilTexture);
            SetMipSlicePlane(depthSurface, fbo.mipLevel, fbo.cubemapFace, fbo.depthSlice, attachment);
            if ((clearFlags & kGfxClearStencil) != 0)
            {
                attachment->setClearStencil(stencil);
                attachment->setLoadAction(MTLLoadActionClear);
            }
            else
            {
                attachment->setClearStencil(metal::g_VorlaFBODepthClear.stencil);
                // Stencil has no actions of its own in the setup; it shares the depth load and
                // store actions, though it can be cleared separately through its own flag.
                attachment->setLoadAction(LoadActionFor(fbo.depthLoadAction));
            }
            attachment->setStoreAction(dontStore ? MTLStoreActionDontCare : MTLStoreActionStore);
            if (depthSurface->resolvedStencilTexture != nullptr &&
                (depthSurface->renderSurfaceFlags & metal::kUseResolvedBuffer) != 0 &&
                GetGraphicsCaps().metal.hasDepthResolve && !storeAndResolve)
                attachment->setLoadAction(MTLLoadActionClear);
            pass->setStencilAttachment(attachment);
            Release(attachment);
        }
    }

    // The order matters: the buffer is made current, compute encoding on it is closed, and then
    // the render encoder can open.
    device.PrepareCommandBufferIfNeeded();
    device.EndComputeEncoding();
    device.CreateNewEncoder(pass, false);
    // CreateNewEncoder holds its own reference to the descriptor, so the one from New is given
    // back here.
    Release(pass);

    // A new Metal encoder starts with no textures, buffers or pipeline state. Textures and stage
    // buffers are sent again at once, and the cached state is invalidated so that later draws do
    // not skip settings they believe are already in place.
    device.m_Textures.ReapplyTextures(device.m_Context.renderEncoder);
    device.ReapplyStageBuffers();
    device.InvalidateState();
    // Set from the encoder, so a failed opening leaves the target inactive and a later call tries
    // again. It must precede the viewport call below, which sends nothing while the flag is false.
    metal::g_VorlaFBOActivated = device.m_Context.renderEncoder != nullptr;
    device.ApplyActiveViewportAndScissor();
}

// Sends the recorded rectangles to the encoder just opened. The scissor is skipped while disabled,
// because a new Metal encoder already covers the whole target.
void GfxDeviceMetal::ApplyActiveViewportAndScissor()
{
    metal::SetActiveViewport(*this, metal::g_VorlaFBOSetup[0]);
    if (m_ScissorEnabled)
        metal::SetActiveScissor(*this, metal::g_VorlaFBOSetup[1]);
}

namespace metal
{
// Opens the pass if none is active. Flags of 0 mean no explicit clear, which makes the zero depth
// and stencil arguments unused.
void PrepareRenderTargetIfNeeded(GfxDeviceMetal& device)
{
    if (!g_VorlaFBOActivated)
        SetupMetalFBO(device, 0, nullptr, 0.0f, 0);
}

// Closes the active pass and generates mips for the colour targets that ask for them. With no
// active pass it returns early, leaving the recorded target as it is even when keepCurrent is
// false.
void FinishCurrentRenderTarget(GfxDeviceMetal& device, bool keepCurrent)
{
    if (!g_VorlaFBOActivated)
        return;
    // The render encoder has to end before the mip blits below can open their encoders on the same
    // buffer.
    device.EndEncoding();
    const uint32_t colorCount = std::min<uint32_t>(g_VorlaFBO.colorCount, kMaxSupportedRenderTargets);
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        RenderSurfaceMetal* surface = static_cast<RenderSurfaceMetal*>(g_VorlaFBO.color[i]);
        if (surface == nullptr || surface->texture == nullptr)
            continue;
        // Both flags are required: one gives the texture a mip chain, the other asks for it to be
        // filled when rendering ends.
        if ((surface->flags & kSurfaceCreateMipmap) != 0 && (surface->flags & kSurfaceCreateAutoGenMips) != 0)
        {
            if (MTLBlitCommandEncoder* blit = device.GetBlitCommandEncoder())
            {
                blit->generateMipmapsForTexture(surface->texture);
                blit->endEncoding();
            }
        }
    }
    // A target kept current keeps the caller's viewport and scissor: the
    // pass that begins again after a blit, a compute start or a buffer wait
    // draws where the caller asked.
    if (!keepCurrent)
    {
        // Falls back to the back buffer. This follows the mip loop because it overwrites colour
        // slot 0, which the loop still reads.
        g_VorlaFBO.color[0] = device.GetBackBufferColorSurface();
        g_VorlaFBO.depth = device.GetBackBufferDepthSurface();
        g_VorlaFBO.mipLevel = 0;
        g_VorlaFBOSetup[0] = g_VorlaFBOSetup[1] = WholeTarget();
    }
    g_VorlaFBOActivated = false;
    device.OnFinishCurrentRenderTarget();
}

// Records a new target without opening its pass, so a target that is bound and replaced before any
// clear or draw creates no encoder. Null clear arrays stand for transparent black and the default
// depth clear.
void SetRenderTarget(GfxDeviceMetal& device, const GfxRenderTargetSetup& setup, const ColorRGBAf* colorClears,
                     const DepthClearValue* depthClear)
{
    // The surfaces the current target leaves stop rendering into their
    // resolved buffers; a surface that stays keeps its mode.
    if (GetGraphicsCaps().metal.useResolvedBufferWorkaround)
        ResetSurfaceUseResolvedBuffer(g_VorlaFBO, setup, false);
    // The old target is finished before the record is overwritten, since its mip generation works
    // from that record.
    FinishCurrentRenderTarget(device, false);
    g_VorlaFBO = setup;
    g_VorlaFBOActivated = false;
    // Runs after the assignment because WholeTarget reads the new record. Viewport and scissor
    // therefore restart at full size with a new target, and callers set their own after binding.
    g_VorlaFBOSetup[0] = g_VorlaFBOSetup[1] = WholeTarget();
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        g_VorlaFBOColorClearVals[i] = colorClears != nullptr && static_cast<uint32_t>(i) < setup.colorCount
                                          ? colorClears[i] : ColorRGBAf(0, 0, 0, 0);
    g_VorlaFBODepthClear = depthClear != nullptr ? *depthClear : DepthClearValue();
}

// Clears by load action when no pass is open yet, which also opens the pass; otherwise it draws a
// clearing quad, provided its setup succeeds.
void ClearRenderTarget(GfxDeviceMetal& device, uint32_t flags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    if (!g_VorlaFBOActivated)
    {
        SetupMetalFBO(device, flags, &color, depth, stencil);
        return;
    }
    // Once the pass has begun the clear is drawn on it.
    if (InitializeClearFramebuffer(device.GetClearQuad(), device))
        ClearFramebuffer(device.GetClearQuad(), device, flags, color, depth, stencil);
}

// Records the viewport in any case and sends it if a pass is open; otherwise
// ApplyActiveViewportAndScissor delivers it when the pass begins. The depth range is fixed at 0 to
// 1.
void SetActiveViewport(GfxDeviceMetal& device, const RectT<int>& rect)
{
    g_VorlaFBOSetup[0] = rect;
    if (g_VorlaFBOActivated && device.GetRenderEncoder() != nullptr)
        device.GetRenderEncoder()->setViewport(MTLViewport{static_cast<double>(rect.x), static_cast<double>(rect.y),
            static_cast<double>(rect.width), static_cast<double>(rect.height), 0.0, 1.0});
}

// Records the scissor even while it is disabled, so the rectangle is at hand once enabled.
// Negative values are raised to 0 before the casts, as -1 would otherwise turn into a huge
// unsigned number.
void SetActiveScissor(GfxDeviceMetal& device, const RectT<int>& rect)
{
    g_VorlaFBOSetup[1] = rect;
    if (g_VorlaFBOActivated && device.IsScissorEnabled() && device.GetRenderEncoder() != nullptr)
        device.GetRenderEncoder()->setScissorRect(MTLScissorRect{static_cast<uint64_t>(std::max(rect.x, 0)),
            static_cast<uint64_t>(std::max(rect.y, 0)), static_cast<uint64_t>(std::max(rect.width, 0)),
            static_cast<uint64_t>(std::max(rect.height, 0))});
}

// A Metal encoder has no switch for the scissor test, so no scissor is expressed as a rectangle
// spanning colour surface 0.
void DisableScissor(GfxDeviceMetal& device)
{
    const RenderSurfaceBase* color = g_VorlaFBO.color[0];
    const RectT<int> whole = color != nullptr ? RectT<int>(0, 0, color->width, color->height) : RectT<int>();
    SetActiveScissor(device, whole);
}

// ---------------------------------------------------------------------------
// Frames.

void StartFrame(GfxDeviceMetal& device, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    g_FrameCounter.fetch_add(1, std::memory_order_seq_cst);
    device.PrepareCommandBufferIfNeeded();
    if (color != nullptr || depth != nullptr)
        device.SetBackBufferColorDepthSurface(color, depth);
    RenderSurfaceBase* backColor = device.GetBackBufferColorSurface();
    RenderSurfaceBase* backDepth = device.GetBackBufferDepthSurface();
    // The first pass of a frame into the back buffer clears it.
    backColor->loadAction = kGfxRTLoadActionClear;
    backDepth->loadAction = kGfxRTLoadActionClear;
    if (GetGraphicsCaps().metal.hasDepthResolve)
    {
        SetRenderSurfaceFlags(static_cast<RenderSurfaceMetal*>(backColor), 0);
        SetRenderSurfaceFlags(static_cast<RenderSurfaceMetal*>(backDepth), 0);
    }
    // The pending actions move into the binding, as any binding of surfaces
    // does: a later binding of the back buffer in this frame must not clear
    // what was drawn into it.
    GfxRenderTargetSetup setup;
    setup.color[0] = backColor;
    setup.depth = backDepth;
    setup.colorCount = 1;
    setup.cubemapFace = -1;
    setup.colorLoadAction[0] = backColor->loadAction;
    setup.colorStoreAction[0] = backColor->storeAction;
    setup.depthLoadAction = backDepth->loadAction;
    setup.depthStoreAction = backDepth->storeAction;
    backColor->loadAction = backColor->storeAction = 0;
    backDepth->loadAction = backDepth->storeAction = 0;
    device.SetRenderTargets(setup);
    // The back buffer may already be the active target, which setting it
    // again leaves untouched: its first pass of the frame still clears.
    if (!g_VorlaFBOActivated && g_VorlaFBO.color[0] == backColor)
    {
        g_VorlaFBO.colorLoadAction[0] = setup.colorLoadAction[0];
        g_VorlaFBO.depthLoadAction = setup.depthLoadAction;
    }
    device.ResetBuffers();
}

// Limits how many frames the CPU can queue ahead of the GPU. It takes a frame slot, blocking if
// none is free, and the slot comes back when the GPU completes this frame's buffer.
void PrepareEndFrame(GfxDeviceMetal& device)
{
    CappedSemaphore& slots = device.GetFrameSemaphore();
    slots.WaitForSignal();
    MTLCommandBuffer* buffer = device.GetContext().commandBuffer;
    if (buffer != nullptr)
    {
        // The number is read now and captured by value, because StartFrame advances the counter
        // before the handler is likely to run.
        const uint32_t frame = g_FrameCounter.load(std::memory_order_seq_cst);
        CappedSemaphore* semaphore = &slots;
        // The handler must be added before the commit, as Metal requires. It runs later on a
        // thread of Metal's choosing, hence the atomic store, and it holds a plain pointer, so the
        // semaphore must outlive the buffers in flight.
        buffer->addCompletedHandler([frame, semaphore](MTLCommandBuffer*) {
            g_SafeFrame.store(frame, std::memory_order_release);
            semaphore->Signal();
        });
    }
    else
        slots.Signal();
    device.CommitCommandBuffer(MetalContext::kCommitOnly);
}
} // namespace metal

// Ends one frame and begins the next in a single call. The pass is closed before the shell's
// present hooks run, the buffer is committed after them, and the new frame starts with whatever
// surfaces the shell then supplies. Missing hooks are skipped.
void GfxDeviceMetal::PresentFrame()
{
    metal::FinishCurrentRenderTarget(*this, false);
    const MetalShellHooks& shell = GetMetalShellHooks();
    // The callback gets a pointer to this local copy, which is valid only during the call.
    GfxDeviceStats stats = GetFrameStats();
    if (shell.presentContextCallback != nullptr)
        shell.presentContextCallback(&stats);
    if (shell.endFrameRendering != nullptr)
        shell.endFrameRendering();
    metal::PrepareEndFrame(*this);
    if (shell.startFrameRendering != nullptr)
        shell.startFrameRendering();
    RenderSurfaceBase* color = shell.backbufferColor != nullptr ? shell.backbufferColor() : nullptr;
    RenderSurfaceBase* depth = shell.backbufferDepth != nullptr ? shell.backbufferDepth() : nullptr;
    metal::StartFrame(*this, color, depth);
}

// Submits the work so far without waiting for the GPU. The target stays recorded, so drawing can
// resume on it in a new pass, but there is no command buffer until something asks for one.
void GfxDeviceMetal::Flush()
{
    metal::FinishCurrentRenderTarget(*this, true);
    CommitCommandBuffer(MetalContext::kCommitOnly);
}

// Differs from Flush in leaving a fresh command buffer ready; it does not wait for the GPU either.
void GfxDeviceMetal::FinishRendering()
{
    Flush();
    PrepareCommandBufferIfNeeded();
}

// Marks the frame bracket and forces render state to be set up again. Submission and the change of
// back buffer happen in PresentFrame, not here or in EndFrame.
void GfxDeviceMetal::BeginFrame()
{
    m_InsideFrame = true;
    m_RenderStateDirty = true;
}

void GfxDeviceMetal::EndFrame()
{
    m_InsideFrame = false;
    m_RenderStateDirty = true;
}

// ---------------------------------------------------------------------------
// Render targets and the engine's render passes.

void GfxDeviceMetal::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    // The comparison covers the whole colour array, so differing pointers in slots past colorCount
    // also count as a new target.
    const GfxRenderTargetSetup& active = metal::g_VorlaFBO;
    // The same target again costs nothing; its new actions are not applied.
    if (std::memcmp(setup.color, active.color, sizeof(setup.color)) == 0 && setup.depth == active.depth &&
        setup.colorCount == active.colorCount && setup.mipLevel == active.mipLevel &&
        setup.cubemapFace == active.cubemapFace && setup.depthSlice == active.depthSlice)
        return;
    m_RTFormatIndex = -1;
    ++m_Stats.m_Client.renderTextureChanges;
    if (m_SinglePassStereo != 0)
        m_SinglePassStereoSupport.SetSinglePassStereo(static_cast<SinglePassStereo>(m_SinglePassStereo));
    metal::SetRenderTarget(*this, setup, nullptr, nullptr);
}

// Splits the pass's attachment list into one depth target and packed colour slots. With colour,
// depth, colour and a depth index of 1, attachments 0 and 2 become colour slots 0 and 1.
// MetalRemapWord applies the same shift to subpass indices, so the two must stay in step.
void GfxDeviceMetal::BeginRenderPassImpl(const RenderPassSetup& pass)
{
    GfxRenderTargetSetup setup;
    ColorRGBAf clears[kMaxSupportedRenderTargets] = {};
    metal::DepthClearValue depthClear;
    const int depthIndex = pass.depthAttachmentIndex;
    for (size_t i = 0; i < pass.attachments.size(); ++i)
    {
        const RenderPassSetup::Attachment& attachment = pass.attachments[i];
        if (static_cast<int>(i) == depthIndex)
        {
            setup.depth = attachment.surface;
            setup.depthLoadAction = static_cast<uint8_t>(attachment.loadAction);
            setup.depthStoreAction = static_cast<uint8_t>(attachment.storeAction);
            depthClear.depth = attachment.ClearDepth();
            depthClear.stencil = attachment.ClearStencil();
            continue;
        }
        // Surplus colour attachments are skipped rather than ending the loop, because the depth
        // attachment may still follow.
        if (setup.colorCount >= static_cast<uint32_t>(kMaxSupportedRenderTargets))
            continue;
        const uint32_t c = setup.colorCount++;
        setup.color[c] = attachment.surface;
        setup.colorLoadAction[c] = static_cast<uint8_t>(attachment.loadAction);
        setup.colorStoreAction[c] = static_cast<uint8_t>(attachment.storeAction);
        clears[c] = ColorRGBAf(attachment.clearValue[0], attachment.clearValue[1], attachment.clearValue[2],
                               attachment.clearValue[3]);
    }
    m_DepthAttachmentIndex = depthIndex >= 0 ? static_cast<uint32_t>(depthIndex) : 0;
    if (!pass.attachments.empty())
    {
        // A setup has one mip, face and slice for the whole target, taken from attachment 0 even
        // when that is the depth attachment.
        const RenderPassSetup::Attachment& first = pass.attachments[0];
        setup.mipLevel = first.MipLevel();
        setup.cubemapFace = first.CubeFace();
        setup.depthSlice = first.DepthSlice();
    }
    m_RTFormatIndex = -1;
    ++m_Stats.m_Client.renderTextureChanges;
    metal::SetRenderTarget(*this, setup, clears, &depthClear);
    // The first subpass gets its remapping here; the encoder itself opens at the first clear or
    // draw.
    NextSubPassImpl();
}

// Packs eight 4-bit fields, slot i at bit 4 * i, each naming the colour slot that shader slot
// reaches. Slots past count map to themselves. With depth index 1 and inputs 0, 2, 1, the fields
// are 0, 1 and 7, giving 0x76543710. A negative attachment of -1 becomes 0xF.
static uint32_t MetalRemapWord(const int* attachments, size_t count, int depthIndex, bool depthRule)
{
    uint32_t word = 0;
    for (uint32_t i = 0; i < 8; ++i)
    {
        uint32_t field = i;
        if (i < count)
        {
            // An input that is the depth attachment reads index 7 itself: shifted
            // down like a colour attachment behind the depth one it would share
            // 6 with attachment 7.
            const int a = attachments[i];
            if (depthRule && a == depthIndex)
                field = 7;
            else
                field = static_cast<uint32_t>(depthIndex >= 0 && depthIndex < a ? a - 1 : a) & 0xF;
        }
        word |= (field & 0xF) << (4 * i);
    }
    return word;
}

void GfxDeviceMetal::NextSubPassImpl()
{
    // Outside the range of subpasses the previous remapping is left in place.
    if (m_CurrentSubPass < 0 || static_cast<size_t>(m_CurrentSubPass) >= m_RenderPassSubPasses.size())
        return;
    const RenderPassSetup::SubPass& subPass = m_RenderPassSubPasses[m_CurrentSubPass];
    const int depthIndex = m_RenderPassDepthIndex;
    m_IORemapState.inputs = MetalRemapWord(subPass.inputs.data(), subPass.inputs.size(), depthIndex, true);
    m_IORemapState.outputs =
        MetalRemapWord(subPass.colorAttachments.data(), subPass.colorAttachments.size(), depthIndex, false);
    // Every slot reaching its own attachment is no remapping: the programs
    // keep the function they already compiled.
    const uint32_t kEachToItself = 0x76543210u;
    if (m_IORemapState.inputs == kEachToItself && m_IORemapState.outputs == kEachToItself)
        m_IORemapState = MetalIORemapState();
}

// Clears the remapping so later draws outside the pass use their slots unchanged; the target stays
// bound and its encoder is not ended here.
void GfxDeviceMetal::EndRenderPassImpl()
{
    m_IORemapState = MetalIORemapState();
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderColorSurface(int index) const
{
    if (index < 0 || index >= kMaxSupportedRenderTargets)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(metal::g_VorlaFBO.color[index]);
}

RenderSurfaceHandle GfxDeviceMetal::GetActiveRenderDepthSurface() const
{
    return RenderSurfaceHandle(metal::g_VorlaFBO.depth);
}

int GfxDeviceMetal::GetActiveRenderTargetCount() const
{
    return static_cast<int>(metal::g_VorlaFBO.colorCount);
}

void GfxDeviceMetal::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The base class stores the new surfaces first, so that finishing an open pass falls back to
    // them and not to the old pair.
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
    metal::FinishCurrentRenderTarget(*this, false);
}

// Marks the surface's pending load action and does no GPU work. A pass already recorded keeps the
// actions it was bound with.
void GfxDeviceMetal::DiscardContents(RenderSurfaceHandle& handle)
{
    if (handle.object != nullptr)
        handle.object->loadAction = kGfxRTLoadActionDontCare;
}

void GfxDeviceMetal::GenerateRenderSurfaceMips(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* metalSurface = static_cast<RenderSurfaceMetal*>(surface);
    if (metalSurface == nullptr || (surface->flags & kSurfaceCreateMipmap) == 0 || metalSurface->texture == nullptr)
        return;
    // The blit needs the render encoder out of the way. Resetting the activated flag at the end
    // makes the next draw reopen the interrupted target.
    if (m_Context.renderEncoder != nullptr)
        EndEncoding();
    if (MTLBlitCommandEncoder* blit = GetBlitCommandEncoder())
    {
        blit->generateMipmapsForTexture(metalSurface->texture);
        blit->endEncoding();
    }
    metal::g_VorlaFBOActivated = false;
}

// Copies the active target's depth into the destination; the source argument is ignored. The copy
// covers the source's full size at slice 0 and level 0, so the destination must be at least that
// large and, as Metal demands of such copies, match in format and sample count.
void GfxDeviceMetal::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle destination)
{
    RenderSurfaceMetal* source = static_cast<RenderSurfaceMetal*>(metal::g_VorlaFBO.depth);
    RenderSurfaceMetal* target = static_cast<RenderSurfaceMetal*>(destination.object);
    if (source == nullptr || target == nullptr || source->texture == nullptr || target->texture == nullptr)
        return;
    if (m_Context.renderEncoder != nullptr)
        EndEncoding();
    if (MTLBlitCommandEncoder* blit = GetBlitCommandEncoder())
    {
        blit->copyFromTexture(source->texture, 0, 0, MTLOrigin{0, 0, 0},
            MTLSize{static_cast<uint64_t>(source->width), static_cast<uint64_t>(source->height), 1}, target->texture,
            0, 0, MTLOrigin{0, 0, 0});
        blit->endEncoding();
    }
    metal::g_VorlaFBOActivated = false;
}

// Copies no pixels: the destination takes a reference to the source's resolved texture, or to its
// plain texture if there is none. Both surfaces then share the same storage, so later rendering
// into that texture shows through both.
void GfxDeviceMetal::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    ColorRenderSurfaceMetal* from = static_cast<ColorRenderSurfaceMetal*>(source.object);
    ColorRenderSurfaceMetal* to = static_cast<ColorRenderSurfaceMetal*>(destination.object);
    if (from == nullptr || to == nullptr)
        return;
    // The source pass's store action already resolved it.
    MTLTexture* resolved = from->resolveTexture != nullptr ? from->resolveTexture : from->texture;
    Assign(to->texture, resolved);
    // The texture ID must follow the swap, or lookups by ID would still find the destination's
    // former texture.
    if (to->textureID.IsValid())
        TexturesMetal::AddCreatedTexture(to->textureID, resolved, false);
}
