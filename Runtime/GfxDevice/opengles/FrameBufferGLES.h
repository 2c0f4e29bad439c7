#pragma once
// One GfxFramebufferGLES per GL context (framebuffer objects are not shared
// between contexts): the default framebuffer's surfaces, the framebuffer
// objects made per attachment combination, and the lazy binding of render
// targets: Activate records the pending setup, Prepare binds it before the
// next draw, clear, resolve or read-back, applying load actions then; store
// actions are applied when the next setup is activated. The GL context's
// owner thread only.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiConstantsGLES.h"
#include "Runtime/GfxDevice/opengles/BlitFramebufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Containers/stl_allocator.h"
#include "Runtime/Math/Color.h"

#include <map>

class ApiGLES;

// The key of the framebuffer-object cache: the attachments of a setup as GL
// names, with mip, slice and face. A single dummy colour target counts as
// none, so that depth-only setups share their framebuffer.
struct GLESRenderTargetSetup
{
    uint32_t colorCount;
    uint32_t colorTextures[kMaxSupportedRenderTargets];
    uint32_t colorBuffers[kMaxSupportedRenderTargets];
    bool hasDepth;
    uint32_t depthTexture;
    uint32_t depthBuffer;
    uint32_t stencilBuffer;
    int32_t mipLevel;
    int32_t depthSlice;
    int32_t cubemapFace;

    explicit GLESRenderTargetSetup(const GfxRenderTargetSetup& setup);
    bool operator==(const GLESRenderTargetSetup& other) const;
    bool operator!=(const GLESRenderTargetSetup& other) const { return !(*this == other); }
    bool operator<(const GLESRenderTargetSetup& other) const;
};
static_assert(sizeof(GLESRenderTargetSetup) == 96, "cache keys are 96 bytes");

namespace gles
{
// One glClear of the bound framebuffer; the current blend, depth and stencil
// states become their variants that write every channel, depth and every
// stencil bit, and stay current.
void ClearCurrentFramebuffer(ApiGLES& api, bool color, bool depth, bool stencil, const ColorRGBAf& colorValue,
                             float depthValue, int stencilValue);
} // namespace gles

class GfxFramebufferGLES
{
public:
    enum Builtin
    {
        kBackBuffer = 0,
        kPending = 1,
        kCurrent = 2,
    };

    // No GL call; every handle has no context until the context layer sets
    // up the default framebuffer.
    GfxFramebufferGLES(ApiGLES& api, GfxContextGLES::Instance* context);
    ~GfxFramebufferGLES();
    GfxFramebufferGLES(const GfxFramebufferGLES&) = delete;
    GfxFramebufferGLES& operator=(const GfxFramebufferGLES&) = delete;

    // Resets the back-buffer surfaces to a 2D single-sampled default pair,
    // caches them under the given framebuffer and hands them out.
    void SetupDefaultFramebuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth, gl::Handle defaultFBO);
    // Takes the descriptions of the shell's surfaces for the default framebuffer.
    void UpdateDefaultFramebuffer(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth, gl::Handle defaultFBO);
    void UpdateDefaultFramebufferViewport() {}
    // The back buffer becomes a framebuffer object over these surfaces.
    void SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    // A framebuffer made outside the engine serves this setup.
    void RegisterExternalFBO(const GfxRenderTargetSetup& setup, gl::Handle framebuffer);

    // Finds or makes the framebuffer object of the setup's attachments.
    gl::Handle GetFramebufferName(const GfxRenderTargetSetup& setup);
    gl::Handle GetFramebufferNameFromColorAttachment(RenderSurfaceBase* surface);
    gl::Handle GetFramebufferNameFromDepthAttachment(RenderSurfaceBase* surface);

    // Records the setup as pending (applying the store actions of the
    // current one); nothing is bound.
    void Activate(const GfxRenderTargetSetup& setup);
    // With resetLoadActions the setup's first colour and its depth are don't-care loads.
    void Activate(Builtin builtin, bool resetLoadActions);
    // Binds a pending change and applies its load actions.
    void Prepare();
    void MakeCurrentFramebuffer(Builtin builtin);
    // After a surface of the pending or current setup died.
    void FallbackToValidFramebufferState();
    // After GL state was lost: the next Prepare binds again.
    void InvalidateActiveFramebufferState();
    // After the device made this framebuffer's context current.
    void ActiveContextChanged(RenderSurfaceBase** color, RenderSurfaceBase** depth);

    // Sent to GL at once unless a change is pending (then at the bind).
    void SetViewport(const RectT<int>& rect);
    void SetScissor(const RectT<int>& rect);
    void ApplyViewport();
    void ApplyScissor();
    void Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil);

    // Invalidates the current setup's targets whose store action is don't care.
    void InvalidateAttachments();
    void InvalidateAttachments(const bool color[kMaxSupportedRenderTargets], bool depth, bool stencilSeparately);
    void TryInvalidateDepthStencilBuffer(bool onlyWhenBackBufferBound, bool stencilSeparately);
    void DiscardContents(RenderSurfaceBase* surface);

    // Deletes the framebuffers that use the surface (other contexts' later),
    // falls back when it was bound, then destroys the surface.
    void ReleaseFramebuffer(RenderSurfaceBase* surface, GfxContextGLES* context);
    // From another context: the surface leaves the setups now, its
    // framebuffers go when this context is next current.
    void AddRenderSurfaceToDeferredFBOInvalidateList(RenderSurfaceBase* surface);
    void ProcessInvalidatedRenderSurfaces();
    void CleanupFBOMapForTextureID(TextureID id);
    void CleanupFBOMapForRBID(GLuint renderbuffer);
    // Forgets every cached framebuffer without deleting GL objects (lost context).
    void Invalidate();

    void ReadbackResolveMSAA(RenderSurfaceBase* destination, RenderSurfaceBase* source);
    void ReadbackDepthIntoRenderTexture(RenderSurfaceBase* destination);
    // A single-sampled colour surface of the source's size in the
    // destination's format (the default render-texture format for the back
    // buffer or none), the source resolved into it and bound for reading.
    // Release it with ReleaseFramebuffer(surface, nullptr), then free it
    // through the device.
    RenderSurfaceGLES* CreateResolveSurface(RenderSurfaceGLES* source, const RenderSurfaceGLES* destination);
    // The quad grabs draw with, made at first use (texture alpha kept, no
    // colour-space conversion).
    BlitFramebufferDrawQuad& BlitQuad();

    const GfxRenderTargetSetup& GetPendingSetup() const { return m_PendingSetup; }
    const GfxRenderTargetSetup& GetCurrentSetup() const { return m_CurrentSetup; }
    const GfxRenderTargetSetup& GetBackBufferSetup() const { return m_BackBufferSetup; }
    RenderSurfaceGLES* GetPendingColorSurface(int index) const;
    RenderSurfaceGLES* GetPendingDepthSurface() const { return static_cast<RenderSurfaceGLES*>(m_PendingSetup.depth); }
    RenderSurfaceGLES* GetCurrentColorSurface(int index) const;
    RenderSurfaceGLES* GetCurrentDepthSurface() const { return static_cast<RenderSurfaceGLES*>(m_CurrentSetup.depth); }
    RenderSurfaceGLES* GetBackBufferColorSurface() { return &m_BackBufferColor; }
    RenderSurfaceGLES* GetBackBufferDepthSurface() { return &m_BackBufferDepth; }
    gl::Handle GetCurrentFramebufferName() const { return m_CurrentFramebuffer; }
    gl::Handle GetPendingFramebufferName() const { return m_PendingFramebuffer; }
    gl::Handle GetDefaultFBO() const { return m_DefaultFramebuffer; }
    bool IsChangePending() const { return m_ChangePending; }
    // The back buffer was asked for and is not bound yet.
    bool IsBackBufferPending() const;
    // The shell gave the default framebuffer its surfaces.
    bool HasShellBackBuffer() const { return m_BackBufferColor.buffer != 0 || m_BackBufferColor.textureID.IsValid(); }
    bool IsCurrentValid() const { return m_CurrentValid; }
    bool IsPendingValid() const { return m_PendingValid; }
    size_t GetCachedFramebufferCount() const { return m_FramebufferMap.size(); }

private:
    struct Features
    {
        bool invalidate;
        bool stencilSeparately;
        bool clearOnDontCareLoad;
        bool invalidateOnDontCareLoad;
        bool drawBuffers;
        bool drawBufferNoneWithoutColor;
        bool debugLabels;
        bool renderToMipLevels;
        bool layered;
        bool multisampledRenderToTexture;
        bool resolveByBlit;
        bool multiview;
        bool multiviewMultisampled;
        bool depthTextureRestriction;
        bool blitFramebuffer;
        GLenum attachTarget;
    };

    typedef std::map<GLESRenderTargetSetup, gl::Handle, std::less<GLESRenderTargetSetup>,
                     stl_allocator<std::pair<const GLESRenderTargetSetup, gl::Handle>, kMemGfxDeviceId>>
        FramebufferMap;

    GfxRenderTargetSetup& SetupOf(Builtin builtin);
    gl::Handle MakeFramebuffer(const GfxRenderTargetSetup& setup);
    void AttachTexture(const GfxRenderTargetSetup& setup, RenderSurfaceGLES* surface, GLenum attachment,
                       const GLESTexture& record, bool multiview);
    void RebuildBackBufferSetup();
    void CopyBackBufferDescriptions(const RenderSurfaceBase* color, const RenderSurfaceBase* depth);
    void FollowNewDefaultFramebuffer();
    // Deletes every cached framebuffer the predicate picks; the binding from
    // before comes back unless it was one of them.
    template<class Predicate>
    void DeleteFramebuffersWhere(Predicate uses);
    void RemoveFromSetups(const RenderSurfaceBase* surface);
    void ReadCurrentFramebufferBinding();

    ApiGLES& m_Api;
    GfxContextGLES::Instance* m_Context;
    Features m_Features;
    FramebufferMap m_FramebufferMap;

    RenderSurfaceGLES m_BackBufferColor;
    RenderSurfaceGLES m_BackBufferDepth;
    GfxRenderTargetSetup m_BackBufferSetup;
    GfxRenderTargetSetup m_CurrentSetup;
    GfxRenderTargetSetup m_PendingSetup;
    gl::Handle m_CurrentFramebuffer;
    gl::Handle m_PendingFramebuffer;
    gl::Handle m_DefaultFramebuffer;

    RectT<int> m_Viewport;
    RectT<int> m_Scissor;
    RectT<int> m_RequestedViewport;
    RectT<int> m_RequestedScissor;
    bool m_CurrentValid;
    bool m_PendingValid;
    bool m_ChangePending;

    BlitFramebufferDrawQuad m_BlitQuad;
    dynamic_array<TextureID> m_InvalidatedTextureIDs;
    dynamic_array<GLuint> m_InvalidatedRenderbuffers;
};
