// The client's render surfaces and targets: wrappers handed out at once, the
// real surfaces made and bound where the real device lives.

#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ScalableBufferManager.h"
#include "Runtime/Logging/LogAssert.h"

#include <cstring>

// ---------------------------------------------------------------------------
// Render surfaces and targets

RenderSurfaceBase* GfxDeviceClient::AllocRenderSurface(bool colorSurface)
{
    // Raw memory is taken without running a constructor, so InitClientSurface has to give the
    // fields their values before the wrapper is used or its address is recorded.
    ClientRenderSurface* surface =
        static_cast<ClientRenderSurface*>(VORLA_MALLOC_ALIGNED(kMemGfxThread, sizeof(ClientRenderSurface), 16));
    InitClientSurface(*surface, colorSurface);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_AllocRenderSurface);
        // The wrapper itself is the handle: the caller can use it at once, and the real surface is
        // attached to it when the command is played. Until then code on this thread must not count
        // on realSurface.
        WritePointer(surface);
        WriteBool(colorSurface);
    }
    else
    {
        surface->realSurface = Real().AllocRenderSurface(colorSurface);
    }
    return surface;
}

void GfxDeviceClient::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    // The two back buffer wrappers are members of this object and were not allocated by
    // AllocRenderSurface, so they must not reach the free below. Null is accepted and ignored.
    if (surface == nullptr || surface == &m_BackBufferColorWrapper || surface == &m_BackBufferDepthWrapper)
        return;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_DeallocRenderSurface);
        WritePointer(surface);
        // The wrapper is not freed here, because commands queued earlier still hold its address.
        // It has to live until this command is played.
        return;
    }
    // The real surface goes first, since its pointer is read from the wrapper that is freed right
    // after. A wrapper without a real surface is simply freed.
    if (RealSurfaceOf(surface) != nullptr)
        Real().DeallocRenderSurface(RealSurfaceOf(surface));
    VORLA_FREE(kMemGfxThread, surface);
}

bool GfxDeviceClient::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateColorRenderSurfacePlatform);
        WritePointer(surface);
        Write<uint32_t>(uint32_t(format));
        // True means that the request was queued. The outcome of the real creation is not known on
        // this route, while the direct route returns the real device's answer.
        return true;
    }
    // Callers fill in the wrapper, so its description has to be brought over to the real surface
    // before that surface is created from it.
    CopyDescriptionToRealSurface(surface);
    return Real().CreateColorRenderSurfacePlatform(RealSurfaceOf(surface), format);
}

bool GfxDeviceClient::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    // The format is noted in the wrapper before the branch, so it is known on this thread even
    // though the real surface may not exist yet.
    static_cast<ClientRenderSurface*>(surface)->depthFormat = int32_t(format);
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CreateDepthRenderSurfacePlatform);
        WritePointer(surface);
        Write<uint32_t>(uint32_t(format));
        return true;
    }
    CopyDescriptionToRealSurface(surface);
    return Real().CreateDepthRenderSurfacePlatform(RealSurfaceOf(surface), format);
}

void GfxDeviceClient::SwitchColorRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents)
{
    // On the direct route the wrapper must be exchanged for the real surface, since the real
    // device knows nothing of wrappers. On the recorded route the wrapper's address is sent,
    // because the real surface may not be attached yet.
    if (!m_Serialize)
    {
        Real().SwitchColorRenderSurfaceOutOfFastMemoryPlatform(RealSurfaceOf(surface), copyContents);
        return;
    }
    WriteCommand(kGfxCmd_SwitchColorRenderSurfaceOutOfFastMemoryPlatform);
    WritePointer(surface);
    WriteBool(copyContents);
}

void GfxDeviceClient::SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(RenderSurfaceBase* surface, bool copyContents)
{
    if (!m_Serialize)
    {
        Real().SwitchDepthRenderSurfaceOutOfFastMemoryPlatform(RealSurfaceOf(surface), copyContents);
        return;
    }
    WriteCommand(kGfxCmd_SwitchDepthRenderSurfaceOutOfFastMemoryPlatform);
    WritePointer(surface);
    WriteBool(copyContents);
}

void GfxDeviceClient::SwitchColorRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, SurfaceUsage usage,
                                                                     FastMemoryFlags flags, bool copyContents,
                                                                     float residency)
{
    if (!m_Serialize)
    {
        Real().SwitchColorRenderSurfaceIntoFastMemoryPlatform(RealSurfaceOf(surface), usage, flags, copyContents,
                                                              residency);
        return;
    }
    WriteCommand(kGfxCmd_SwitchColorRenderSurfaceIntoFastMemoryPlatform);
    WritePointer(surface);
    Write<uint32_t>(uint32_t(usage));
    Write<uint32_t>(uint32_t(flags));
    WriteBool(copyContents);
    Write<float>(residency);
}

void GfxDeviceClient::SwitchDepthRenderSurfaceIntoFastMemoryPlatform(RenderSurfaceBase* surface, bool first,
                                                                     SurfaceUsage usage, FastMemoryFlags flags,
                                                                     bool copyContents, float residency)
{
    if (!m_Serialize)
    {
        Real().SwitchDepthRenderSurfaceIntoFastMemoryPlatform(RealSurfaceOf(surface), first, usage, flags, copyContents,
                                                              residency);
        return;
    }
    WriteCommand(kGfxCmd_SwitchDepthRenderSurfaceIntoFastMemoryPlatform);
    WritePointer(surface);
    // This flag is what sets the depth layout apart from the colour one. It sits between the
    // surface and the usage, so the two commands cannot share a reader.
    WriteBool(first);
    Write<uint32_t>(uint32_t(usage));
    Write<uint32_t>(uint32_t(flags));
    WriteBool(copyContents);
    Write<float>(residency);
}

void GfxDeviceClient::ResizeRenderSurface(RenderSurfaceBase* surface, float scaleX, float scaleY)
{
    if (!m_Serialize)
    {
        Real().ResizeRenderSurface(RealSurfaceOf(surface), scaleX, scaleY);
        return;
    }
    // Just the scale factors are sent. The width and height stored in the wrapper are left as they
    // were.
    WriteCommand(kGfxCmd_ResizeRenderSurface);
    WritePointer(surface);
    Write<float>(scaleX);
    Write<float>(scaleY);
}

void GfxDeviceClient::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    // Destroys the platform side and leaves the wrapper allocated. Its memory is handled
    // separately by DeallocRenderSurface.
    if (!m_Serialize)
    {
        Real().DestroyRenderSurfacePlatform(RealSurfaceOf(surface));
        return;
    }
    WriteCommand(kGfxCmd_DestroyRenderSurfacePlatform);
    WritePointer(surface);
}

void GfxDeviceClient::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // Copies the base part and no more, so the destination keeps its own realSurface pointer.
    // Copying the full wrapper would make two wrappers share one real surface.
    memcpy(destination, source, sizeof(RenderSurfaceBase));
    // The depth format belongs to the wrapper type and lies outside the base part copied above, so
    // it is carried over by hand. Both arguments must therefore be client wrappers.
    static_cast<ClientRenderSurface*>(destination)->depthFormat =
        static_cast<const ClientRenderSurface*>(source)->depthFormat;
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_CopyRenderSurfaceDesc);
        WritePointer(destination);
        // Both wrappers are named by address, so the source has to stay alive until playback.
        WritePointer(source);
    }
    else if (RealSurfaceOf(destination) != nullptr && RealSurfaceOf(const_cast<RenderSurfaceBase*>(source)) != nullptr)
    {
        Real().CopyRenderSurfaceDesc(RealSurfaceOf(destination), RealSurfaceOf(const_cast<RenderSurfaceBase*>(source)));
    }
}

void GfxDeviceClient::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID id)
{
    if (!m_Serialize)
    {
        // The real surface must have the current size and format before it is tied to an existing
        // texture, as with the two create methods.
        CopyDescriptionToRealSurface(surface);
        Real().AliasRenderSurfacePlatform(RealSurfaceOf(surface), id);
        return;
    }
    WriteCommand(kGfxCmd_AliasRenderSurfacePlatform);
    WritePointer(surface);
    Write<uint32_t>(id.m_ID);
}

bool GfxDeviceClient::IsRenderTargetConfigValid(uint32_t width, uint32_t height, RenderTextureFormat color,
                                                DepthBufferFormat depth)
{
    // Asked of the real device directly, because the caller needs the answer at once. Nothing is
    // recorded.
    return Real().IsRenderTargetConfigValid(width, height, color, depth);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceHandle handle, uint32_t flags)
{
    if (!m_Serialize)
    {
        Real().SetSurfaceFlags(RenderSurfaceHandle(RealSurfaceOf(handle.object)), flags);
        return;
    }
    WriteCommand(kGfxCmd_SetSurfaceFlags);
    // Surface and flags travel together in one record, with the wrapper as the surface.
    GfxCmdSurfaceAndValue args = {handle.object, flags};
    Write(args);
}

RenderSurfaceBase* GfxDeviceClient::CreateRenderSurfaceWrapper()
{
    // Makes a bare wrapper: no command is written and no real surface is requested.
    // UpdateRenderSurfaceWrapper later points it at an existing one. It comes from kMemGfxDevice,
    // not kMemGfxThread as in AllocRenderSurface, so it must be released by
    // CleanupRenderSurfaceWrapper and not by DeallocRenderSurface.
    ClientRenderSurface* surface =
        static_cast<ClientRenderSurface*>(VORLA_MALLOC_ALIGNED(kMemGfxDevice, sizeof(ClientRenderSurface), 16));
    InitClientSurface(*surface, false);
    return surface;
}

void GfxDeviceClient::UpdateRenderSurfaceWrapper(RenderSurfaceHandle& handle, RenderSurfaceBase* surface,
                                                 DepthBufferFormat format)
{
    ClientRenderSurface* wrapper = static_cast<ClientRenderSurface*>(handle.object);
    if (wrapper == nullptr)
        return;
    // The depth format is stored after wrapping, so the value given by the caller is the one that
    // remains.
    WrapSurface(*wrapper, surface);
    wrapper->depthFormat = int32_t(format);
}

void GfxDeviceClient::CleanupRenderSurfaceWrapper(RenderSurfaceHandle& handle)
{
    // Frees the wrapper alone and leaves the surface it refers to untouched. The handle is then
    // reset, so a second call on it finds null and frees nothing.
    if (handle.object != nullptr)
        VORLA_FREE(kMemGfxDevice, handle.object);
    handle.Reset();
}

void GfxDeviceClient::GenerateRenderSurfaceMips(RenderSurfaceBase* surface)
{
    if (!m_Serialize)
    {
        Real().GenerateRenderSurfaceMips(RealSurfaceOf(surface));
        return;
    }
    WriteCommand(kGfxCmd_GenerateRenderSurfaceMips);
    WritePointer(surface);
}

void GfxDeviceClient::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
    {
        Real().ResolveColorSurface(RenderSurfaceHandle(RealSurfaceOf(source.object)),
                                   RenderSurfaceHandle(RealSurfaceOf(destination.object)));
        return;
    }
    WriteCommand(kGfxCmd_ResolveColorSurface);
    WritePointer(source.object);
    WritePointer(destination.object);
}

void GfxDeviceClient::ResolveDepthIntoTexture(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    if (!m_Serialize)
    {
        Real().ResolveDepthIntoTexture(RenderSurfaceHandle(RealSurfaceOf(source.object)),
                                       RenderSurfaceHandle(RealSurfaceOf(destination.object)));
        return;
    }
    WriteCommand(kGfxCmd_ResolveDepthIntoTexture);
    WritePointer(source.object);
    WritePointer(destination.object);
}

void GfxDeviceClient::DiscardContents(RenderSurfaceHandle& handle)
{
    if (handle.object == nullptr)
        return;
    // The load action is changed on the wrapper at once, before the command is played, so the
    // discard is already visible to code on this thread.
    handle.object->loadAction = kGfxRTLoadActionDontCare;
    if (!m_Serialize)
    {
        // The real device takes the handle by reference, so a local one is passed and the caller's
        // handle goes on naming the wrapper.
        RenderSurfaceHandle real(RealSurfaceOf(handle.object));
        Real().DiscardContents(real);
        return;
    }
    WriteCommand(kGfxCmd_DiscardContents);
    WritePointer(handle.object);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderColorSurface(int index) const
{
    // Inside a render pass the active surfaces come from the pass description, outside it from the
    // last SetRenderTargetsImpl. A negative sub-pass index means that no pass is running.
    if (m_CurrentSubPass >= 0)
    {
        const RenderPassSetup::SubPass& subPass = m_RenderPassSubPasses[m_CurrentSubPass];
        if (index < 0 || size_t(index) >= subPass.colorAttachments.size())
            return RenderSurfaceHandle();
        // The index counts colour slots of the sub-pass and is translated to an attachment. With
        // colorAttachments {2, 0}, index 1 gives attachment 0, and index 2 is out of range and
        // gives an empty handle.
        return RenderSurfaceHandle(m_RenderPassAttachments[subPass.colorAttachments[index]].surface);
    }
    if (index < 0 || index >= kMaxSupportedRenderTargets)
        return RenderSurfaceHandle();
    return RenderSurfaceHandle(m_ActiveColorSurfaces[index]);
}

RenderSurfaceHandle GfxDeviceClient::GetActiveRenderDepthSurface() const
{
    // Depth is chosen for the pass as a whole, so the sub-pass index does not matter here. A
    // negative depth index means a pass without depth.
    if (m_CurrentSubPass >= 0)
        return m_RenderPassDepthIndex >= 0 ? RenderSurfaceHandle(m_RenderPassAttachments[m_RenderPassDepthIndex].surface)
                                           : RenderSurfaceHandle();
    return RenderSurfaceHandle(m_ActiveDepthSurface);
}

int GfxDeviceClient::GetActiveRenderTargetCount() const
{
    if (m_CurrentSubPass >= 0)
        return int(m_RenderPassSubPasses[m_CurrentSubPass].colorAttachments.size());
    return m_ActiveColorCount;
}

int GfxDeviceClient::GetActiveRenderSurfaceWidth() const
{
    // Colour slot 0 stands for the whole target. With no surface there the width is 0, even if a
    // depth surface is bound.
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0).object;
    if (surface == nullptr)
        return 0;
    int width = surface->width;
    // A wrapper may have no size of its own, in which case the size is taken from the real surface
    // if one is attached. Otherwise the result stays 0.
    if (width == 0 && RealSurfaceOf(const_cast<RenderSurfaceBase*>(surface)) != nullptr)
        width = RealSurfaceOf(const_cast<RenderSurfaceBase*>(surface))->width;
    // Scalable surfaces store their unscaled size, so the current factor is applied here and
    // rounded up: 1001 at a factor of 0.5 is 500.5 and becomes 501.
    if (IsScalableSurface(*surface))
        width = int(ceilf(float(width) * ScalableBufferManager::GetInstance().GetWidthScaleFactor()));
    return width;
}

int GfxDeviceClient::GetActiveRenderSurfaceHeight() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0).object;
    if (surface == nullptr)
        return 0;
    int height = surface->height;
    if (height == 0 && RealSurfaceOf(const_cast<RenderSurfaceBase*>(surface)) != nullptr)
        height = RealSurfaceOf(const_cast<RenderSurfaceBase*>(surface))->height;
    // Height has its own factor, so the two directions can be scaled by different amounts.
    if (IsScalableSurface(*surface))
        height = int(ceilf(float(height) * ScalableBufferManager::GetInstance().GetHeightScaleFactor()));
    return height;
}

bool GfxDeviceClient::IsRenderingToBackBuffer() const
{
    const RenderSurfaceBase* surface = GetActiveRenderColorSurface(0).object;
    // The flag is read from the wrapper, so the answer needs no real surface. With nothing bound
    // in slot 0 it is false.
    return surface != nullptr && surface->backBuffer;
}

void GfxDeviceClient::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetBackBufferColorDepthSurface);
        WritePointer(color);
        WritePointer(depth);
        SubmitCommands();
    }
    else
    {
        Real().SetBackBufferColorDepthSurface(RealSurfaceOf(color), RealSurfaceOf(depth));
    }
    // The full wrapper is copied, including the link to the real surface, so the member wrapper
    // stands in for the given one. A null argument keeps the previous contents.
    if (color != nullptr)
        memcpy(static_cast<void*>(&m_BackBufferColorWrapper), color, sizeof(ClientRenderSurface));
    if (depth != nullptr)
        memcpy(static_cast<void*>(&m_BackBufferDepthWrapper), depth, sizeof(ClientRenderSurface));
    // The marks are set after the copies, which would otherwise overwrite them with the value from
    // the source surface.
    m_BackBufferColorWrapper.backBuffer = true;
    m_BackBufferDepthWrapper.backBuffer = true;
}

void GfxDeviceClient::SetScalableBufferFrameData(ScalableBufferManagerData::FrameData* data)
{
    if (!m_Serialize)
    {
        Real().SetScalableBufferFrameData(data);
        return;
    }
    WriteCommand(kGfxCmd_SetScalableBufferFrameData);
    // The frame data is passed by address and not copied, so it must stay alive and unchanged
    // until the command has been played.
    WritePointer(data);
}

void GfxDeviceClient::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    const uint32_t count = std::min<uint32_t>(setup.colorCount, kMaxSupportedRenderTargets);
    // Slots beyond the given count are cleared so that no surface from an earlier setup stays
    // active. With two colours, slots 0 and 1 are set and the others become null.
    for (uint32_t i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColorSurfaces[i] = i < count ? setup.color[i] : nullptr;
    m_ActiveDepthSurface = setup.depth;
    m_ActiveColorCount = int32_t(setup.colorCount);
    const RenderSurfaceBase* first = m_ActiveColorSurfaces[0];
    // The size check is skipped for the back buffer and when there is no depth. A mismatch is
    // reported as an error, but the targets are still set.
    if (first != nullptr && !first->backBuffer && setup.depth != nullptr &&
        (first->width != setup.depth->width || first->height != setup.depth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Serialize)
    {
        WriteCommand(kGfxCmd_SetRenderTargetsImpl);
        // The setup is written with wrapper pointers in it, and playback has to translate them as
        // the direct route does below.
        Write(setup);
        SubmitCommands();
        return;
    }
    // A copy is translated, so the caller's setup keeps its wrappers.
    GfxRenderTargetSetup real = setup;
    for (uint32_t i = 0; i < count; ++i)
    {
        RenderSurfaceBase* surface = RealSurfaceOf(setup.color[i]);
        // A wrapper without a real surface is taken to mean the back buffer, so the real device's
        // own colour surface is used. Depth is treated the same way below.
        real.color[i] = surface != nullptr ? surface : Real().GetBackBufferColorSurface();
    }
    RenderSurfaceBase* depth = RealSurfaceOf(setup.depth);
    real.depth = depth != nullptr ? depth : Real().GetBackBufferDepthSurface();
    Real().SetRenderTargets(real);
}

void GfxDeviceClient::BeginRenderPassImpl(const RenderPassSetup& setup)
{
    // Without native render passes the base class carries out the pass instead. The next and end
    // methods test the same capability, so it must not change in the middle of a pass.
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::BeginRenderPassImpl(setup);
        return;
    }
    if (!m_Serialize)
    {
        // The attachments are translated to real surfaces in a copy, since the caller's setup is
        // const and still names the wrappers.
        RenderPassSetup real = setup;
        for (RenderPassSetup::Attachment& attachment : real.attachments)
            attachment.surface = RealSurfaceOf(attachment.surface);
        Real().BeginRenderPass(real);
        return;
    }
    WriteCommand(kGfxCmd_BeginRenderPassImpl);
    // The setup holds arrays of varying length, so it is flattened: the number of sub-passes, then
    // each one with its own counts, then the attachments and the depth index. The reader must
    // follow exactly this order to find where the parts begin.
    Write<uint64_t>(setup.subPasses.size());
    for (const RenderPassSetup::SubPass& subPass : setup.subPasses)
    {
        Write<uint64_t>(subPass.inputs.size());
        // The entries are 4-byte indices, so 3 inputs take 12 bytes. An empty list still writes
        // its count of 0, which tells the reader that no indices follow.
        WriteArray(subPass.inputs.data(), subPass.inputs.size() * 4, 4);
        Write<uint64_t>(subPass.colorAttachments.size());
        WriteArray(subPass.colorAttachments.data(), subPass.colorAttachments.size() * 4, 4);
        WriteBool(subPass.readOnlyDepth);
    }
    Write<uint64_t>(setup.attachments.size());
    // The attachments are copied as raw structures and contain wrapper pointers, so those wrappers
    // must outlive playback. The alignment of 8 suits the pointers.
    WriteArray(setup.attachments.data(), setup.attachments.size() * sizeof(RenderPassSetup::Attachment), 8);
    Write<int32_t>(setup.depthAttachmentIndex);
    SubmitCommands();
}

void GfxDeviceClient::NextSubPassImpl()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::NextSubPassImpl();
        return;
    }
    if (!m_Serialize)
    {
        // The real device's public method is called, not its Impl counterpart, so the device goes
        // through its own entry point and not just the inner step.
        Real().NextSubPass();
        return;
    }
    WriteCommand(kGfxCmd_NextSubPassImpl);
    SubmitCommands();
}

void GfxDeviceClient::EndRenderPassImpl()
{
    if (!GetGraphicsCaps().hasNativeRenderPass)
    {
        GfxDevice::EndRenderPassImpl();
        return;
    }
    if (!m_Serialize)
    {
        Real().EndRenderPass();
        return;
    }
    // No payload is needed, since the pass being ended is the one opened by the earlier begin
    // command in the same stream. It is submitted at once, as begin and next are.
    WriteCommand(kGfxCmd_EndRenderPassImpl);
    SubmitCommands();
}
