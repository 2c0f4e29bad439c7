/*
 * Builds the OpenGL ES objects behind one display record, wraps them in engine handles and carries
 * each finished frame to the screen. The system surface comes first, because it sets the colour
 * format the multisampled buffer uses; the shared depth buffer follows the render surfaces,
 * because it attaches to whichever framebuffer the engine will draw into; the engine handles come
 * last, since they copy the resulting names. Per frame, PreparePresentGLES moves the image into
 * the system framebuffer and PresentGLES shows it. A name of 0 in the record means the object does
 * not exist, so destroying twice is harmless and the create functions begin by destroying.
 */
#include "Classes/UI/RenderingSurfaceGLES.h"

#include "Classes/UI/DisplayManager.h"
#include "Classes/UI/DisplaySurface.h"
#include "Classes/UI/RenderSurfaces.h"
#include "Classes/VorlaAppController.h"
#include "Platform/EAGL/EAGLContext.h"
#include "Platform/Foundation/AssertionHandler.h"
#include "Platform/UIKit/CAEAGLLayer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"
#include "PlatformDependent/iPhonePlayer/PluginListeners.h"

#include <GLES2/gl2ext.h>

namespace
{
// Also the format reported to the engine for the target texture, although that one is allocated
// with the unsized GL_RGBA.
constexpr GLenum kColorFormat = GL_RGBA8_OES;
constexpr GLenum kPackedDepthFormat = GL_DEPTH24_STENCIL8_OES;
// Chosen without packed depth-stencil support; the surface then has depth but no stencil
// attachment.
constexpr GLenum kDepthFormat = GL_DEPTH_COMPONENT24_OES;

// The OpenGL ES 2 entry points of the Apple and discard extensions, which the
// device's table does not carry.
using RenderbufferStorageMultisampleAPPLE = void(GL_APIENTRYP)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
using DiscardFramebufferEXT = void(GL_APIENTRYP)(GLenum, GLsizei, const GLenum*);

RenderbufferStorageMultisampleAPPLE StorageMultisampleAPPLE()
{
    // Looked up on the first call and kept from then on. The result can be null, so callers test
    // it before calling through it.
    static auto function = reinterpret_cast<RenderbufferStorageMultisampleAPPLE>(
        eagl::GetProcAddress("glRenderbufferStorageMultisampleAPPLE"));
    return function;
}

DiscardFramebufferEXT DiscardEXT()
{
    static auto function = reinterpret_cast<DiscardFramebufferEXT>(eagl::GetProcAddress("glDiscardFramebufferEXT"));
    return function;
}

// Asks the live context and falls back on the record's api when there is none. A context of API 3
// gives true, one of API 2 false.
bool IsES3(const VorlaDisplaySurfaceGLES& s)
{
    return s.context != nullptr ? s.context->GetAPI() > 2 : s.api > 2;
}

void BindDraw(uint32_t name)
{
    // The first argument picks the binding point: 0 for drawing, 1 for reading.
    VorlaBindFramebuffer(0, name);
}

void BindRead(uint32_t name)
{
    VorlaBindFramebuffer(1, name);
}

// Takes the name by reference and leaves it 0, so that later tests of the record see the buffer as
// gone.
void DeleteRenderbuffer(ApiGLES& gl, uint32_t& name)
{
    if (name != 0)
        gl.glDeleteRenderbuffers(1, &name);
    name = 0;
}

// Through the wrapper, so its cache never names a framebuffer that is gone.
void DeleteFramebuffer(ApiGLES& gl, uint32_t& name)
{
    if (name != 0)
    {
        // Framebuffer objects are not shared between contexts, so the handle carries the wrapper's
        // context beside the name.
        gl::Handle handle{ name, gl.GetContext() };
        gl.DeleteFramebuffer(handle, gl::Handle{ 0, gl.GetContext() });
    }
    name = 0;
}

// Gives the bound GL_RENDERBUFFER multisampled storage, so the caller binds it first. Colour and
// depth both come through here with the same size and sample count, which their framebuffer needs
// to be complete.
void MultisampleStorage(ApiGLES& gl, const VorlaDisplaySurfaceGLES& s, GLenum format)
{
    const GLsizei width = static_cast<GLsizei>(s.renderWidth), height = static_cast<GLsizei>(s.renderHeight);
    if (IsES3(s))
        gl.glRenderbufferStorageMultisample(GL_RENDERBUFFER, s.sampleCount, format, width, height);
    else if (_supportsDiscard && StorageMultisampleAPPLE() != nullptr)
        StorageMultisampleAPPLE()(GL_RENDERBUFFER, s.sampleCount, format, width, height);
}

// Depth and stencil (with colour 0 first when asked) of the bound framebuffer.
void DiscardAttachments(ApiGLES& gl, const VorlaDisplaySurfaceGLES& s, GLenum target, bool color)
{
    // Colour sits first so that one array serves both cases: with colour the list has 3 entries
    // from index 0, without it 2 entries from index 1.
    const GLenum all[] = { GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT };
    const GLenum* list = color ? all : all + 1;
    const GLsizei count = color ? 3 : 2;
    if (IsES3(s))
        gl.glInvalidateFramebuffer(target, count, list);
    else if (_supportsDiscard && DiscardEXT() != nullptr)
    {
        // The extension names the attachments of a bound object as the core ones.
        DiscardEXT()(target, count, list);
    }
}

// Core OpenGL ES 2 has a single framebuffer binding, so the separate read and draw targets are
// used under OpenGL ES 3 only.
GLenum ReadTarget(const VorlaDisplaySurfaceGLES& s)
{
    return IsES3(s) ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

GLenum DrawTarget(const VorlaDisplaySurfaceGLES& s)
{
    return IsES3(s) ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
}
} // namespace

// When the main device is the real device the two pointers are equal and the answer is false on
// any thread. It is true only with a separate client device in front, asked from a thread that is
// not the real device's.
bool RenderThreadOwnsContextGLES()
{
    GfxDevice* main = GetUncheckedGfxDevice();
    return main != nullptr && main != GetUncheckedRealGfxDevice() && !IsRealGfxDeviceThread();
}

namespace
{
// The main device, taken over from its render thread; null when this thread
// already owns the real device.
GfxDevice* TakeDeviceForShell()
{
    if (!RenderThreadOwnsContextGLES())
        return nullptr;
    GfxDevice& main = *GetUncheckedGfxDevice();
    // Ownership stays with this thread until the guard's destructor releases it; nothing here
    // gives it back.
    main.AcquireThreadOwnership();
    return &main;
}
} // namespace

// Members are initialised in the order they are declared, so the device is taken over before the
// current context is read or switched. A null context makes m_New equal to m_Old, which skips the
// switch here and the one back, though ownership is still taken. A nested guard for the context
// that is already current switches nothing either.
EAGLContextSetCurrentAutoRestore::EAGLContextSetCurrentAutoRestore(eagl::EAGLContext* context)
    : m_Owner(TakeDeviceForShell())
    , m_Old(VorlaGetCurrentContextEAGL())
    , m_New(context != nullptr ? context : m_Old)
{
    if (m_Old != m_New)
    {
        VorlaMakeCurrentContextEAGL(m_New);
        // Has to follow the switch: without it the engine's cached bindings would still describe
        // the context just left.
        VorlaOnSetCurrentGLContext(m_New);
    }
}

// The api test comes before the cast, because a Metal record is not a VorlaDisplaySurfaceGLES. A
// null record takes the same path as a Metal one.
EAGLContextSetCurrentAutoRestore::EAGLContextSetCurrentAutoRestore(const VorlaDisplaySurfaceBase* surface)
    : EAGLContextSetCurrentAutoRestore(surface != nullptr && surface->api != apiMetal
                                           ? static_cast<const VorlaDisplaySurfaceGLES*>(surface)->context
                                           : nullptr)
{
}

// Undoes the constructor in reverse: the old context is current again before the device is
// released, so the render thread cannot go on while this thread still uses the other context.
EAGLContextSetCurrentAutoRestore::~EAGLContextSetCurrentAutoRestore()
{
    if (m_Old != m_New)
    {
        VorlaMakeCurrentContextEAGL(m_Old);
        VorlaOnSetCurrentGLContext(m_Old);
    }
    if (m_Owner != nullptr)
        m_Owner->ReleaseThreadOwnership();
}

// False for a null context or when the storage call fails. The layer is not tested: a null one
// makes this the same call as the deallocation below.
bool AllocateRenderBufferStorageFromEAGLLayer(eagl::EAGLContext* context, uikit::CAEAGLLayer* layer)
{
    return context != nullptr && context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, layer);
}

void DeallocateRenderBufferStorageFromEAGLLayer(eagl::EAGLContext* context)
{
    // The renderbuffer must still be bound and its name not yet deleted, since the call acts on
    // the binding.
    if (context != nullptr)
        context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr);
}

// Run this before any surface is created: the flags decide which buffers are made and how a frame
// is resolved and discarded.
void InitRenderingGLES()
{
    const int api = VorlaSelectedRenderingAPI();
    if (api != apiOpenGLES2 && api != apiOpenGLES3)
    {
        // For another API the flags keep their values.
        foundation::HandleAssertionFailure("api == apiOpenGLES2 || api == apiOpenGLES3");
        return;
    }
    if (api == apiOpenGLES3)
    {
        // Invalidation, multisampled storage and the packed depth format are core in OpenGL ES 3,
        // so no extension is looked up.
        _supportsDiscard = _supportsMSAA = _supportsPackedStencil = true;
        return;
    }
    _supportsDiscard = VorlaHasRenderingAPIExtension("GL_EXT_discard_framebuffer");
    _supportsMSAA = VorlaHasRenderingAPIExtension("GL_APPLE_framebuffer_multisample");
    _supportsPackedStencil = VorlaHasRenderingAPIExtension("GL_OES_packed_depth_stencil");
}

// Makes the framebuffer whose colour storage belongs to the layer, the one that is finally
// presented. The storage takes its size from the layer, not from the record's system size. The new
// framebuffer stays bound for drawing.
void CreateSystemRenderingSurfaceGLES(VorlaDisplaySurfaceGLES* surface)
{
    if (gGL == nullptr)
        return;
    EAGLContextSetCurrentAutoRestore guard(surface->context);
    // The glGen calls below overwrite the names in the record, so the old objects have to go first
    // or they would leak.
    DestroySystemRenderingSurfaceGLES(surface);
    ApiGLES& gl = *gGL;
    if (surface->layer != nullptr)
    {
        // The drawable properties are read when storage is allocated, so they are set before that
        // call. Without retained backing the buffer's contents are undefined after a present, and
        // each frame has to be drawn in full.
        surface->layer->setOpaque(true);
        eagl::EAGLDrawableProperties properties;
        properties.retainedBacking = false;
        properties.colorFormat = eagl::kEAGLColorFormatRGBA8;
        surface->layer->setDrawableProperties(properties);
    }
    // CreateRenderingSurfaceGLES reads this for its multisampled buffer, which is why the system
    // surface is made before it.
    surface->colorFormat = kColorFormat;

    gl.glGenRenderbuffers(1, &surface->systemColorRenderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    AllocateRenderBufferStorageFromEAGLLayer(surface->context, surface->layer);

    gl.glGenFramebuffers(1, &surface->systemFramebuffer);
    BindDraw(surface->systemFramebuffer);
    // Acts on the framebuffer bound at DrawTarget, so it depends on the BindDraw just before it.
    gl.glFramebufferRenderbuffer(DrawTarget(*surface), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                 surface->systemColorRenderbuffer);
}

void DestroySystemRenderingSurfaceGLES(VorlaDisplaySurfaceGLES* surface)
{
    if (gGL == nullptr)
        return;
    EAGLContextSetCurrentAutoRestore guard(surface->context);
    ApiGLES& gl = *gGL;
    gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
    BindDraw(0);
    if (surface->systemColorRenderbuffer != 0)
    {
        // Bound once more because the layer's storage is taken from the bound renderbuffer; it has
        // to be detached before the name is deleted.
        gl.glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
        DeallocateRenderBufferStorageFromEAGLLayer(surface->context);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, 0);
        DeleteRenderbuffer(gl, surface->systemColorRenderbuffer);
    }
    // Without a target or MSAA framebuffer the depth buffer hangs on the
    // system framebuffer.
    if (surface->targetFramebuffer == 0 && surface->msaaFramebuffer == 0)
        DeleteRenderbuffer(gl, surface->depthRenderbuffer);
    DeleteFramebuffer(gl, surface->systemFramebuffer);
}

// Makes up to two stages in front of the system framebuffer. With the video texture cache off and
// MSAA supported, rendering 1280x720 for a 1920x1080 screen with 4 samples makes both: the MSAA
// buffer resolves into the target texture, which is blitted to the screen. At equal sizes 4
// samples make the MSAA buffer alone, resolved straight into the system framebuffer, and 1 sample
// makes neither, so the engine draws into the system framebuffer itself.
void CreateRenderingSurfaceGLES(VorlaDisplaySurfaceGLES* surface)
{
    if (gGL == nullptr)
        return;
    EAGLContextSetCurrentAutoRestore guard(surface->context);
    DestroyRenderingSurfaceGLES(surface);
    ApiGLES& gl = *gGL;
    VorlaDisplaySurfaceGLES& s = *surface;
    const GLsizei width = static_cast<GLsizei>(s.renderWidth), height = static_cast<GLsizei>(s.renderHeight);

    if (s.renderWidth != s.systemWidth || s.renderHeight != s.systemHeight || s.useVideoTextureCache)
    {
        // There is no CoreVideo texture cache on this platform: the target
        // is always a texture of our own.
        gl.glGenTextures(1, &s.targetColorTexture);
        // The caller's texture binding on the active unit is kept and put back below, so the
        // engine finds its own texture still bound.
        GLint previous = 0;
        gl.glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        gl.glBindTexture(GL_TEXTURE_2D, s.targetColorTexture);
        // The texture has one level only, and the default minification filter, which wants
        // mipmaps, would leave it incomplete. OpenGL ES 2 also demands edge clamping for sizes
        // that are not powers of two.
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Null data reserves the storage only; the contents are undefined until the first draw.
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);

        gl.glGenFramebuffers(1, &s.targetFramebuffer);
        BindDraw(s.targetFramebuffer);
        gl.glFramebufferTexture2D(DrawTarget(s), GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, s.targetColorTexture, 0);
        gl.glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    }

    if (_supportsMSAA && s.sampleCount > 1)
    {
        gl.glGenRenderbuffers(1, &s.msaaColorRenderbuffer);
        gl.glBindRenderbuffer(GL_RENDERBUFFER, s.msaaColorRenderbuffer);
        gl.glGenFramebuffers(1, &s.msaaFramebuffer);
        BindDraw(s.msaaFramebuffer);
        // Uses the system buffer's format, because a multisample resolve needs source and
        // destination formats that match.
        MultisampleStorage(gl, s, s.colorFormat);
        gl.glFramebufferRenderbuffer(DrawTarget(s), GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, s.msaaColorRenderbuffer);
    }
}

// Copes with a record where nothing was made, as it is also the first step of creation. The depth
// buffer is left alone: after a rebuild it must be created again to hang on the new framebuffer.
void DestroyRenderingSurfaceGLES(VorlaDisplaySurfaceGLES* surface)
{
    if (gGL == nullptr)
        return;
    EAGLContextSetCurrentAutoRestore guard(surface->context);
    ApiGLES& gl = *gGL;
    VorlaDisplaySurfaceGLES& s = *surface;
    if (s.targetColorTexture != 0)
    {
        // Through the wrapper: it forgets the name on every unit.
        GLuint texture = s.targetColorTexture;
        gl.DeleteTexture(texture);
        s.targetColorTexture = 0;
    }
    // The framebuffers deleted below may be the bound ones, so both binding points are moved to 0
    // first.
    BindDraw(0);
    BindRead(0);
    s.readableTexture = nullptr;
    s.readablePixelBuffer = nullptr;
    s.videoTextureCache = nullptr;
    DeleteFramebuffer(gl, s.targetFramebuffer);
    DeleteRenderbuffer(gl, s.msaaColorRenderbuffer);
    DeleteFramebuffer(gl, s.msaaFramebuffer);
}

// Runs after the system and rendering surfaces, since it attaches to a framebuffer that already
// exists; one made later would have no depth.
void CreateSharedDepthbufferGLES(VorlaDisplaySurfaceGLES* surface)
{
    if (gGL == nullptr)
        return;
    EAGLContextSetCurrentAutoRestore guard(surface->context);
    DestroySharedDepthbufferGLES(surface);
    VorlaDisplaySurfaceGLES& s = *surface;
    // Tested after the destroy, so switching depth off also frees an existing buffer. The name
    // then stays 0, and CreateVorlaRenderBuffersGLES gives the engine a dummy depth handle.
    if (s.depthStencilDisabled)
        return;
    ApiGLES& gl = *gGL;
    s.depthFormat = _supportsPackedStencil ? kPackedDepthFormat : kDepthFormat;
    gl.glGenRenderbuffers(1, &s.depthRenderbuffer);
    gl.glBindRenderbuffer(GL_RENDERBUFFER, s.depthRenderbuffer);
    // The same test that decides on the MSAA colour buffer: colour and depth of one framebuffer
    // must agree in their sample count.
    if (_supportsMSAA && s.sampleCount > 1)
        MultisampleStorage(gl, s, s.depthFormat);
    else
        gl.glRenderbufferStorage(GL_RENDERBUFFER, s.depthFormat, static_cast<GLsizei>(s.renderWidth),
                                 static_cast<GLsizei>(s.renderHeight));
    // The first stage of the frame, in the same order of preference as
    // CreateVorlaRenderBuffersGLES uses. Both have to pick the same framebuffer.
    const uint32_t framebuffer = s.msaaFramebuffer != 0 ? s.msaaFramebuffer
                                 : s.targetFramebuffer != 0 ? s.targetFramebuffer
                                                            : s.systemFramebuffer;
    BindDraw(framebuffer);
    gl.glFramebufferRenderbuffer(DrawTarget(s), GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, s.depthRenderbuffer);
    // In the packed format one renderbuffer serves both attachment points. They are set separately
    // because OpenGL ES 2 has no combined one.
    if (_supportsPackedStencil)
        gl.glFramebufferRenderbuffer(DrawTarget(s), GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, s.depthRenderbuffer);
}

// Leaves the name 0, so DestroySystemRenderingSurfaceGLES finds no depth buffer to delete if it
// runs afterwards.
void DestroySharedDepthbufferGLES(VorlaDisplaySurfaceGLES* surface)
{
    if (gGL == nullptr)
        return;
    EAGLContextSetCurrentAutoRestore guard(surface->context);
    DeleteRenderbuffer(*gGL, surface->depthRenderbuffer);
}

// Call again after any buffer is rebuilt: existing handles are updated in place, but until then
// they carry the old names. For a scaled surface with 4 samples, engineColorBuffer gets the MSAA
// renderbuffer, resolvedColorBuffer the target texture and systemColorBuffer the layer's
// renderbuffer.
void CreateVorlaRenderBuffersGLES(VorlaDisplaySurfaceGLES* surface)
{
    VorlaDisplaySurfaceGLES& s = *surface;
    const RenderSurfaceDesc render{ static_cast<int32_t>(s.renderWidth), static_cast<int32_t>(s.renderHeight), 1,
                                    s.sampleCount, 1 };
    // One sample whatever the record asks for: only the render-size buffers are multisampled.
    const RenderSurfaceDesc system{ static_cast<int32_t>(s.systemWidth), static_cast<int32_t>(s.systemHeight), 1, 1, 1 };

    // Starts from direct drawing to the screen and is overridden by an earlier stage. The colour
    // is either a texture or a renderbuffer, and the other name stays 0.
    uint32_t framebuffer = s.systemFramebuffer, texture = 0, renderbuffer = s.systemColorRenderbuffer;
    if (s.msaaFramebuffer != 0)
    {
        framebuffer = s.msaaFramebuffer;
        renderbuffer = s.msaaColorRenderbuffer;
    }
    else if (s.targetFramebuffer != 0)
    {
        framebuffer = s.targetFramebuffer;
        texture = s.targetColorTexture;
        renderbuffer = 0;
    }
    s.engineColorBuffer = VorlaCreateExternalSurfaceGLES(s.engineColorBuffer, true, texture, renderbuffer, s.colorFormat, render);
    s.engineDepthBuffer = s.depthRenderbuffer != 0
        ? VorlaCreateExternalSurfaceGLES(s.engineDepthBuffer, false, 0, s.depthRenderbuffer, s.depthFormat, render)
        : VorlaCreateDummySurface(s.engineDepthBuffer, false, render);
    VorlaRegisterFBO(s.engineColorBuffer, s.engineDepthBuffer, framebuffer);

    if (s.msaaFramebuffer != 0 || s.targetFramebuffer != 0)
    {
        s.systemColorBuffer =
            VorlaCreateExternalSurfaceGLES(s.systemColorBuffer, true, 0, s.systemColorRenderbuffer, s.colorFormat, system);
        s.systemDepthBuffer = VorlaCreateDummySurface(s.systemDepthBuffer, false, system);
        VorlaRegisterFBO(s.systemColorBuffer, s.systemDepthBuffer, s.systemFramebuffer);
        // Needs both stages. With MSAA alone the frame resolves straight into the system
        // framebuffer, and with a target alone the engine's colour is already the texture.
        // PreparePresentGLES takes a null handle here as the sign to blit engineColorBuffer.
        if (s.msaaFramebuffer != 0 && s.targetFramebuffer != 0)
            s.resolvedColorBuffer =
                VorlaCreateExternalSurfaceGLES(s.resolvedColorBuffer, true, s.targetColorTexture, 0, s.colorFormat, render);
        else
        {
            VorlaDestroyExternalSurface(s.resolvedColorBuffer);
            s.resolvedColorBuffer = nullptr;
        }
    }
    else
    {
        // The engine draws straight to the screen, so handles left from an earlier setup with a
        // target or MSAA are given up.
        for (RenderSurfaceBase** handle : { &s.systemColorBuffer, &s.systemDepthBuffer, &s.resolvedColorBuffer })
        {
            VorlaDestroyExternalSurface(*handle);
            *handle = nullptr;
        }
    }
}

void DestroyVorlaRenderBuffersGLES(VorlaDisplaySurfaceGLES* surface)
{
    EAGLContextSetCurrentAutoRestore guard(surface->context);
    VorlaDisplaySurfaceGLES& s = *surface;
    // Each pointer is nulled, because the create functions update a handle that is not null and
    // would otherwise reuse a destroyed one.
    for (RenderSurfaceBase** handle :
         { &s.engineColorBuffer, &s.systemColorBuffer, &s.engineDepthBuffer, &s.systemDepthBuffer, &s.resolvedColorBuffer })
    {
        VorlaDestroyExternalSurface(*handle);
        *handle = nullptr;
    }
}

void PreparePresentGLES(VorlaDisplaySurfaceGLES* surface)
{
    if (gGL == nullptr)
        return;
    VorlaDisplaySurfaceGLES& s = *surface;
    {
        // This scope closes before the delegate is called, so onFrameResolved runs with the
        // caller's own context current.
        EAGLContextSetCurrentAutoRestore guard(s.context);
        ApiGLES& gl = *gGL;
        if (_supportsMSAA && s.sampleCount > 1)
        {
            // A resolve cannot scale, so it goes to the render-size target where there is one; the
            // blit further down does the scaling.
            const uint32_t destination = s.targetFramebuffer != 0 ? s.targetFramebuffer : s.systemFramebuffer;
            BindRead(s.msaaFramebuffer);
            BindDraw(destination);
            // Depth and stencil are of no use once the frame is drawn. Dropping them before the
            // resolve spares a tile-based GPU from writing them out to memory.
            const GLenum depthStencil[] = { GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT };
            if (IsES3(s))
            {
                gl.glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, depthStencil);
                const GLint w = static_cast<GLint>(s.renderWidth), h = static_cast<GLint>(s.renderHeight);
                // Source and destination rectangles are the same, as GL demands of a multisampled
                // source.
                gl.glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
            }
            else
            {
                if (_supportsDiscard && DiscardEXT() != nullptr)
                    DiscardEXT()(GL_READ_FRAMEBUFFER_APPLE, 2, depthStencil);
                // Takes no arguments: source and destination are the read and draw framebuffers
                // bound above.
                if (gl.glResolveMultisampleFramebufferAPPLE != nullptr)
                    gl.glResolveMultisampleFramebufferAPPLE();
            }
        }
        // Placed after the resolve, because glReadPixels cannot read a multisampled framebuffer,
        // and before the discards below drop the target's colour.
        if (s.screenshotAllowed && VorlaIsCaptureScreenshotRequested())
        {
            BindRead(s.targetFramebuffer != 0 ? s.targetFramebuffer : s.systemFramebuffer);
            VorlaCaptureScreenshot();
        }
    }

    if (_VorlaAppController != nullptr && _VorlaAppController->renderDelegate != nullptr)
        _VorlaAppController->renderDelegate->onFrameResolved();

    // Without a target the frame is already in the system framebuffer, either drawn there or
    // resolved into it.
    if (s.targetColorTexture != 0)
    {
        if (s.systemColorBuffer == nullptr || s.systemDepthBuffer == nullptr)
            foundation::HandleAssertionFailure("surface->systemColorBuffer != 0 && surface->systemDepthBuffer != 0");
        else
        {
            // The blit runs in the main display's context even when the record belongs to another
            // display. The guard ends with this block, and the discards take the record's own
            // context again.
            EAGLContextSetCurrentAutoRestore guard(MainDisplaySurface());
            VorlaBlitToBackbuffer(s.resolvedColorBuffer != nullptr ? s.resolvedColorBuffer : s.engineColorBuffer,
                                  s.systemColorBuffer, s.systemDepthBuffer);
        }
    }

    if (_supportsDiscard)
    {
        EAGLContextSetCurrentAutoRestore guard(s.context);
        ApiGLES& gl = *gGL;
        if (s.msaaFramebuffer != 0)
            DiscardAttachments(gl, s, ReadTarget(s), true);
        if (s.targetFramebuffer != 0)
        {
            BindDraw(s.targetFramebuffer);
            DiscardAttachments(gl, s, DrawTarget(s), true);
        }
        // Colour is kept here, since it is the picture PresentGLES is about to show; only depth
        // and stencil are dropped.
        BindDraw(s.systemFramebuffer);
        DiscardAttachments(gl, s, DrawTarget(s), false);
    }
}

// Expects PreparePresentGLES to have filled the system framebuffer. The bind comes first because
// the present call shows whichever renderbuffer is bound.
void PresentGLES(VorlaDisplaySurfaceGLES* surface)
{
    if (gGL == nullptr || surface->context == nullptr || surface->systemColorRenderbuffer == 0)
        return;
    EAGLContextSetCurrentAutoRestore guard(surface->context);
    gGL->glBindRenderbuffer(GL_RENDERBUFFER, surface->systemColorRenderbuffer);
    surface->context->PresentRenderbuffer(GL_RENDERBUFFER);
}

// No work per frame: the layer's storage stays behind the same renderbuffer, unlike in Metal,
// where each frame takes a new drawable.
void StartFrameRenderingGLES(VorlaDisplaySurfaceGLES*)
{
}

void EndFrameRenderingGLES(VorlaDisplaySurfaceGLES*)
{
}

// Reads whatever is bound for reading but sizes it by the main display, so the caller must have
// bound that display's target or system framebuffer, as PreparePresentGLES does. When the size is
// empty it returns false with width and height already written.
bool VorlaReadBoundFramebuffer(std::vector<uint8_t>& rgba, int& width, int& height)
{
    const VorlaDisplaySurfaceBase* main = MainDisplaySurface();
    if (gGL == nullptr || main == nullptr || main->api == apiMetal)
        return false;
    const auto& s = *static_cast<const VorlaDisplaySurfaceGLES*>(main);
    const bool target = s.targetFramebuffer != 0;
    width = static_cast<int>(target ? s.renderWidth : s.systemWidth);
    height = static_cast<int>(target ? s.renderHeight : s.systemHeight);
    if (width <= 0 || height <= 0)
        return false;
    ApiGLES& gl = *gGL;
    GLint packBuffer = 0;
    if (IsES3(s))
    {
        // With a pack buffer bound, glReadPixels would take the pointer as an offset into that
        // buffer instead of writing to rgba. OpenGL ES 2 has no such binding to ask for.
        gl.glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
        if (packBuffer != 0)
            gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, 0);
    }
    GLint alignment = 4;
    gl.glGetIntegerv(GL_PACK_ALIGNMENT, &alignment);
    // Rows of width * 4 bytes need no padding at alignment 4: a width of 3 gives 12 bytes. An
    // alignment of 8 left by someone else would stretch that row to 16 and run past the vector.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    rgba.assign(static_cast<size_t>(width) * height * 4, 0);
    gl.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Alignment and pack buffer go back to what the engine had set.
    gl.glPixelStorei(GL_PACK_ALIGNMENT, alignment);
    if (packBuffer != 0)
        gl.glBindBuffer(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
    return true;
}
