/*
 * Serves the GL device's render surfaces and render targets: it creates, aliases and releases
 * surfaces, sets the active targets, and clears, resolves or discards their contents. Surface
 * creation and aliasing go to the gles functions, while most other work goes to the framebuffer
 * object obtained from the current context, m_Context. SetRenderTargetsImpl hands a setup to that
 * framebuffer, which keeps it as pending, and the resolves call Prepare before they read. The
 * getters answer from the same pending setup.
 */
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>

namespace
{
// The cast is unchecked, so it holds only for surfaces of this back end. A null pointer stays
// null, which ResolveColorSurface counts on when it tests the results.
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

// Shader writes into the texture become visible to framebuffer writes first.
void FramebufferBarrier(const GLESTexture* record)
{
    if (record != nullptr && GetComputeGLES() != nullptr)
        GetComputeGLES()->MemoryBarrierImmediate(record->writeTime, gles::kBarrierFramebuffer);
}
} // namespace

// Surfaces reach this back end as base pointers and AsGLES casts them down, so their memory must
// be sized for the derived struct.
size_t GfxDeviceGLES::RenderSurfaceStructMemorySize(bool)
{
    return sizeof(RenderSurfaceGLES);
}

bool GfxDeviceGLES::CreateColorRenderSurfacePlatform(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    const bool sRGB = (surface->flags & kSurfaceCreateSRGB) != 0;
    gles::CreateColorRenderSurface(m_Api, AsGLES(surface), gles::GetColorSurfaceFormat(format, sRGB));
    return true;
}

bool GfxDeviceGLES::CreateDepthRenderSurfacePlatform(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    gles::CreateDepthRenderSurface(m_Api, AsGLES(surface), gles::GetDepthSurfaceFormat(format));
    return true;
}

void GfxDeviceGLES::DestroyRenderSurfacePlatform(RenderSurfaceBase* surface)
{
    m_Context->GetFramebuffer()->ReleaseFramebuffer(surface, m_Context);
}

void GfxDeviceGLES::AliasRenderSurfacePlatform(RenderSurfaceBase* surface, TextureID source)
{
    gles::AliasRenderSurface(AsGLES(surface), source);
}

void GfxDeviceGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_Context->GetFramebuffer()->SetBackBufferColorDepthSurface(color, depth);
    GfxDevice::SetBackBufferColorDepthSurface(color, depth);
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderColorSurface(int index) const
{
    return RenderSurfaceHandle(m_Context->GetFramebuffer()->GetPendingColorSurface(index));
}

RenderSurfaceHandle GfxDeviceGLES::GetActiveRenderDepthSurface() const
{
    return RenderSurfaceHandle(m_Context->GetFramebuffer()->GetPendingDepthSurface());
}

int GfxDeviceGLES::GetActiveRenderTargetCount() const
{
    return static_cast<int>(m_Context->GetFramebuffer()->GetPendingSetup().colorCount);
}

void GfxDeviceGLES::ResolveColorSurface(RenderSurfaceHandle source, RenderSurfaceHandle destination)
{
    RenderSurfaceGLES* from = AsGLES(source.object);
    RenderSurfaceGLES* to = AsGLES(destination.object);
    // Null handles pass this test and are caught by the next one, so a null surface is reported as
    // a missing buffer and not as a non-color surface.
    if ((from != nullptr && !from->colorSurface) || (to != nullptr && !to->colorSurface))
    {
        WarningString("RenderTexture: Resolving non-color surfaces.");
        return;
    }
    const GLESTexture* record = to != nullptr ? gles::QueryTexture(to->textureID) : nullptr;
    // The two sides need different things: the destination must have a GL texture to receive the
    // result, the source a non-zero buffer to resolve from.
    if (record == nullptr || record->texture == 0 || from == nullptr || from->buffer == 0)
    {
        WarningString("RenderTexture: Resolving NULL buffers.");
        return;
    }
    FramebufferBarrier(record);
    GfxFramebufferGLES& framebuffer = *m_Context->GetFramebuffer();
    framebuffer.Prepare();
    framebuffer.ReadbackResolveMSAA(to, from);
}

// The source handle is ignored: depth comes from the targets the framebuffer has after Prepare.
void GfxDeviceGLES::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle destination)
{
    if (destination.object == nullptr)
        return;
    FramebufferBarrier(gles::QueryTexture(destination.object->textureID));
    GfxFramebufferGLES& framebuffer = *m_Context->GetFramebuffer();
    framebuffer.Prepare();
    framebuffer.ReadbackDepthIntoRenderTexture(destination.object);
}

void GfxDeviceGLES::DiscardContents(RenderSurfaceHandle& handle)
{
    if (handle.IsValid())
        m_Context->GetFramebuffer()->DiscardContents(handle.object);
}

void GfxDeviceGLES::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    m_Context->GetFramebuffer()->Clear(flags, color, depth, stencil);
}

void GfxDeviceGLES::SetRenderTargetsImpl(const GfxRenderTargetSetup& setup)
{
    // This back end reads load actions off the surfaces at the bind: a
    // don't-care load the binding carries (moved there by the render
    // texture's activation) goes back onto its surface, or it would be lost.
    for (uint32_t i = 0; i < std::min<uint32_t>(setup.colorCount, kMaxSupportedRenderTargets); ++i)
        if (setup.color[i] != nullptr && setup.colorLoadAction[i] == kGfxRTLoadActionDontCare)
            setup.color[i]->loadAction = kGfxRTLoadActionDontCare;
    if (setup.depth != nullptr && setup.depthLoadAction == kGfxRTLoadActionDontCare)
        setup.depth->loadAction = kGfxRTLoadActionDontCare;
    GfxFramebufferGLES& framebuffer = *m_Context->GetFramebuffer();
    // Bit 0x10 in the flags demands the bind at once: it skips the test for an unchanged setup
    // below and runs Prepare right after Activate.
    const bool bindNow = (setup.flags & 0x10) != 0;
    // An equal setup returns before the change is counted, but after the load actions above have
    // reached the surfaces, so a don't-care load is kept even when the targets stay the same.
    if (!bindNow && GLESRenderTargetSetup(setup) == GLESRenderTargetSetup(framebuffer.GetPendingSetup()))
        return;
    ++m_Stats.m_Client.renderTextureChanges;
    framebuffer.Activate(setup);
    if (bindNow)
        framebuffer.Prepare();
    UpdateSRGBWriteForTarget(setup);
    if (m_SinglePassStereo != 0)
        m_SinglePassStereoSupport.SetSinglePassStereo(static_cast<SinglePassStereo>(m_SinglePassStereo));
}

void GfxDeviceGLES::ActiveContextFramebufferChanged()
{
    m_Context->GetFramebuffer()->ActiveContextChanged(&m_BackBufferColor, &m_BackBufferDepth);
}
