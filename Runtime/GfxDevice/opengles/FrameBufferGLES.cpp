/*
 * Turns sets of render surfaces into GL framebuffer objects, caches them, and delays the bind
 * until it is needed. Activate stores a pending setup and finds its framebuffer by a key of
 * texture IDs and renderbuffer names; Prepare then makes it current and acts on the load actions.
 * Store actions are spent on the way out, when the next Activate leaves the current setup. The
 * pending and current setups hold raw surface pointers, so a surface must go through
 * ReleaseFramebuffer or the deferred list before it is destroyed. GL calls here assume that the
 * context owning the framebuffers is current.
 */
#include "Runtime/GfxDevice/opengles/FrameBufferGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/RenderStateGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstring>

namespace
{
// The description part of a surface: everything up to the stencil renderbuffer.
constexpr size_t kSurfaceDescriptionSize = sizeof(RenderSurfaceBase) + sizeof(void*) + 3 * sizeof(uint32_t);
// With 8-byte pointers the sum is 32 + 8 + 12. A field added to RenderSurfaceBase changes it and
// stops the build here, before CopyBackBufferDescriptions can copy a different span than the other
// side fills in.
static_assert(kSurfaceDescriptionSize == 52, "the shell's surfaces hand over 52 bytes");

// An unchecked downcast: every surface that reaches this class has to be a RenderSurfaceGLES,
// since nothing here tests the type. Null stays null.
RenderSurfaceGLES* AsGLES(RenderSurfaceBase* surface)
{
    return static_cast<RenderSurfaceGLES*>(surface);
}

// Clamps the count to the size of the fixed colour arrays, so that loops over a setup stay in
// bounds whatever colorCount holds.
uint32_t CountedColors(const GfxRenderTargetSetup& setup)
{
    return std::min<uint32_t>(setup.colorCount, kMaxSupportedRenderTargets);
}

bool SetupHas(const GfxRenderTargetSetup& setup, const RenderSurfaceBase* surface)
{
    // Empty slots are null too, so without this test a null surface would be found in any setup
    // that has no depth.
    if (surface == nullptr)
        return false;
    if (setup.depth == surface)
        return true;
    for (uint32_t i = 0; i < CountedColors(setup); ++i)
        if (setup.color[i] == surface)
            return true;
    return false;
}

// The ID is compared as it is. Slots without a texture hold 0, so callers must not ask for 0 or
// they match every renderbuffer attachment.
bool KeyUsesTexture(const GLESRenderTargetSetup& key, uint32_t id)
{
    for (uint32_t i = 0; i < key.colorCount; ++i)
        if (key.colorTextures[i] == id)
            return true;
    return key.hasDepth && key.depthTexture == id;
}

bool KeyUsesRenderbuffer(const GLESRenderTargetSetup& key, uint32_t name)
{
    for (uint32_t i = 0; i < key.colorCount; ++i)
        if (key.colorBuffers[i] == name)
            return true;
    // One name is tested against both depth and stencil, because a separate stencil renderbuffer
    // keeps the framebuffer dependent on it just as the depth one does.
    return key.hasDepth && (key.depthBuffer == name || key.stencilBuffer == name);
}

// Each part is tested for being set before it is looked up. A surface made of a renderbuffer has
// no texture ID, and searching for that empty value would hit the unused slots of unrelated keys
// and delete their framebuffers.
bool KeyUsesSurface(const GLESRenderTargetSetup& key, const RenderSurfaceGLES& surface)
{
    return (surface.textureID.IsValid() && KeyUsesTexture(key, surface.textureID.m_ID))
        || (surface.buffer != 0 && KeyUsesRenderbuffer(key, surface.buffer))
        || (surface.stencilBuffer != 0 && KeyUsesRenderbuffer(key, surface.stencilBuffer));
}

// Name 0 is the window system's framebuffer in whichever context is current, so two zero names
// match even if their contexts differ. The default handle starts as name 0 with kNoContext and
// still equals a binding read back as 0 from a real context.
bool SameFramebuffer(const gl::Handle& a, const gl::Handle& b)
{
    return a == b || (a.name == 0 && b.name == 0);
}

// Leaves the texture ID, the renderbuffer names, the width and the height at 0. The surface
// therefore has no size until CopyBackBufferDescriptions fills it in.
void ResetBackBufferSurface(RenderSurfaceGLES& surface, bool color)
{
    memset(static_cast<void*>(&surface), 0, sizeof(surface));
    surface.samples = 1;
    surface.dim = kTexDim2D;
    surface.colorSurface = color;
    surface.backBuffer = true;
}
} // namespace

namespace gles
{
// Clears the framebuffer that is bound now, without calling Prepare, which is why Prepare itself
// can use it. g_DeviceStateGLES must be set, as it is dereferenced at once.
void ClearCurrentFramebuffer(ApiGLES& api, bool color, bool depth, bool stencil, const ColorRGBAf& colorValue,
                             float depthValue, int stencilValue)
{
    // The write masks are opened through the current state objects, so the
    // device knows what GL holds and the next state set closes them again.
    DeviceStateGLES& state = *g_DeviceStateGLES;
    GLbitfield mask = 0;
    if (color)
    {
        // glClear obeys the colour write mask, so all four channels (15 = binary 1111) are opened
        // first; a mask left by the last draw would otherwise keep some channels from being
        // cleared.
        ApplyBlendState(state, UpdateColorMask(state, nullptr, 15), 1);
        mask |= GL_COLOR_BUFFER_BIT;
        if (api.QueryExtension("GL_NV_coverage_sample"))
            mask |= 0x8000; // GL_COVERAGE_BUFFER_BIT_NV
    }
    if (depth)
    {
        // Depth is cleared only while depth writes are on, whatever the clear mask says.
        ApplyDepthState(state, UpdateDepthTest(state, nullptr, true));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        // An unknown reference (-1) is 0 to GL, which clamps it.
        ApplyStencilState(state, UpdateStencilMask(state, nullptr, 0xFF), std::max(state.stencilReference, 0));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    const float values[4] = { colorValue.r, colorValue.g, colorValue.b, colorValue.a };
    api.Clear(mask, values, false, depthValue, stencilValue);
}
} // namespace gles

// Reduces a setup to the plain numbers that decide which framebuffer it needs. Two setups with
// different surface objects but the same IDs, mip, slice and face give equal keys and share one
// framebuffer.
GLESRenderTargetSetup::GLESRenderTargetSetup(const GfxRenderTargetSetup& setup)
{
    // Null colour slots and a missing depth are skipped below and rely on this zero fill;
    // otherwise their fields would hold stack garbage and equal setups would not match.
    memset(this, 0, sizeof(*this));
    uint32_t count = CountedColors(setup);
    // A lone dummy colour stands for depth-only rendering and counts as no colour at all. With
    // more than one colour, a dummy keeps its slot so that the others keep their attachment index.
    if (count == 1 && gles::IsDummySurface(setup.color[0]))
        count = 0;
    colorCount = count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const RenderSurfaceGLES* surface = static_cast<const RenderSurfaceGLES*>(setup.color[i]);
        if (surface == nullptr)
            continue;
        colorTextures[i] = surface->textureID.m_ID;
        colorBuffers[i] = surface->buffer;
    }
    const RenderSurfaceGLES* depth = static_cast<const RenderSurfaceGLES*>(setup.depth);
    hasDepth = depth != nullptr && !gles::IsDummySurface(depth);
    if (hasDepth)
    {
        depthTexture = depth->textureID.m_ID;
        depthBuffer = depth->buffer;
        stencilBuffer = depth->stencilBuffer;
    }
    mipLevel = setup.mipLevel;
    depthSlice = setup.depthSlice;
    cubemapFace = setup.cubemapFace;
}

// Mip, slice and face are part of the identity: mip 0 and mip 1 of one texture are two
// framebuffers, because the level is fixed when the texture is attached.
bool GLESRenderTargetSetup::operator==(const GLESRenderTargetSetup& other) const
{
    if (colorCount != other.colorCount || hasDepth != other.hasDepth)
        return false;
    for (uint32_t i = 0; i < colorCount; ++i)
        if (colorTextures[i] != other.colorTextures[i] || colorBuffers[i] != other.colorBuffers[i])
            return false;
    if (hasDepth && (depthTexture != other.depthTexture || depthBuffer != other.depthBuffer
                     || stencilBuffer != other.stencilBuffer))
        return false;
    return mipLevel == other.mipLevel && depthSlice == other.depthSlice && cubemapFace == other.cubemapFace;
}

// A strict ordering over the same fields that operator== compares. A new field has to go into
// both, or two different setups would count as one key and share a framebuffer.
bool GLESRenderTargetSetup::operator<(const GLESRenderTargetSetup& other) const
{
    if (colorCount != other.colorCount)
        return colorCount < other.colorCount;
    for (uint32_t i = 0; i < colorCount; ++i)
    {
        if (colorTextures[i] != other.colorTextures[i])
            return colorTextures[i] < other.colorTextures[i];
        if (colorBuffers[i] != other.colorBuffers[i])
            return colorBuffers[i] < other.colorBuffers[i];
    }
    if (hasDepth != other.hasDepth)
        return hasDepth < other.hasDepth;
    // Depth names are compared only when both keys have depth; the test above has already
    // separated the mixed case.
    if (hasDepth)
    {
        if (depthBuffer != other.depthBuffer)
            return depthBuffer < other.depthBuffer;
        if (depthTexture != other.depthTexture)
            return depthTexture < other.depthTexture;
        if (stencilBuffer != other.stencilBuffer)
            return stencilBuffer < other.stencilBuffer;
    }
    // The cast only fixes an order: a negative level sorts after all others, so -1 comes behind 0
    // and 1.
    if (mipLevel != other.mipLevel)
        return static_cast<uint32_t>(mipLevel) < static_cast<uint32_t>(other.mipLevel);
    if (depthSlice != other.depthSlice)
        return depthSlice < other.depthSlice;
    return cubemapFace < other.cubemapFace;
}

// Needs a current context and filled-in capabilities, since the feature flags are worked out once
// here. The change starts as pending, so the first Prepare binds and applies state even if no one
// has called Activate.
GfxFramebufferGLES::GfxFramebufferGLES(ApiGLES& api, GfxContextGLES::Instance* context)
    : m_Api(api), m_Context(context), m_Features(), m_CurrentFramebuffer{ 0, gl::kNoContext },
      m_PendingFramebuffer{ 0, gl::kNoContext }, m_DefaultFramebuffer{ 0, gl::kNoContext }, m_CurrentValid(true),
      m_PendingValid(true), m_ChangePending(true), m_InvalidatedTextureIDs(kMemGfxDevice),
      m_InvalidatedRenderbuffers(kMemGfxDevice)
{
    memset(static_cast<void*>(&m_BackBufferColor), 0, sizeof(m_BackBufferColor));
    memset(static_cast<void*>(&m_BackBufferDepth), 0, sizeof(m_BackBufferDepth));
    RebuildBackBufferSetup();
    m_CurrentSetup = m_BackBufferSetup;
    m_PendingSetup = m_BackBufferSetup;

    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    Features& f = m_Features;
    // A capability alone is not enough for the optional calls: the entry point must have been
    // loaded too, because later code calls it through the pointer after testing only the flag.
    f.invalidate = caps.hasInvalidateFramebuffer && api.glInvalidateFramebuffer != nullptr;
    f.stencilSeparately = false;
    // The capability set-up marks every GPU as PowerVR, so don't-care loads
    // are cleared everywhere.
    f.clearOnDontCareLoad = caps.isPvrGpu || caps.isMaliGpu;
    f.invalidateOnDontCareLoad = caps.isAdrenoGpu;
    f.drawBuffers = caps.hasDrawBuffers && (api.glDrawBuffers != nullptr || api.glDrawBuffer != nullptr);
    f.drawBufferNoneWithoutColor = f.drawBuffers;
    f.debugLabels = caps.hasDebugLabel && api.glGetObjectLabelEXT != nullptr && api.glLabelObjectEXT != nullptr;
    f.renderToMipLevels = caps.hasRenderToMipLevels;
    f.layered = api.glFramebufferTexture != nullptr;
    f.multisampledRenderToTexture = (api.QueryExtension("GL_EXT_multisampled_render_to_texture")
                                     || api.QueryExtension("GL_IMG_multisampled_render_to_texture"))
        && api.glFramebufferTexture2DMultisampleEXT != nullptr;
    // With multisampled render-to-texture the driver resolves into the attached texture by itself,
    // so an explicit resolve is left to devices without it.
    f.resolveByBlit = caps.hasMultisample && !f.multisampledRenderToTexture;
    f.multiview = IsGfxLevelES3Plus(caps.featureLevel) && api.QueryExtension("GL_OVR_multiview")
        && api.glFramebufferTextureMultiviewOVR != nullptr;
    // Builds on the multiview flag, so the multisampled variant is off whenever plain multiview
    // is.
    f.multiviewMultisampled = f.multiview && api.QueryExtension("GL_OVR_multiview_multisampled_render_to_texture")
        && api.glFramebufferTextureMultisampleMultiviewOVR != nullptr;
    // On these devices MakeFramebuffer leaves the stencil attachment empty when depth is a
    // texture.
    f.depthTextureRestriction = IsGfxLevelES2(caps.featureLevel) && caps.isAdrenoGpu
        && !api.QueryExtension("GL_OES_depth_texture_cube_map");
    f.blitFramebuffer = caps.hasBlitFramebuffer && api.glBlitFramebuffer != nullptr;
    // The glFramebuffer* calls below take this target, while the binds go through the wrapper's
    // draw binding; both have to refer to the same framebuffer.
    f.attachTarget = caps.isVivanteGpu && caps.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
}

GfxFramebufferGLES::~GfxFramebufferGLES()
{
    // Only this context's objects can be deleted, and only while it is current.
    for (auto& entry : m_FramebufferMap)
    {
        gl::Handle framebuffer = entry.second;
        if (framebuffer.name != 0 && framebuffer.context == m_Api.GetContext() && !(framebuffer == m_DefaultFramebuffer))
            m_Api.DeleteFramebuffer(framebuffer, m_DefaultFramebuffer);
    }
    gles::UninitializeBlitFramebuffer(m_BlitQuad);
}

// Returns a reference, not a copy, so that Activate can write the changed load actions back into
// the stored setup.
GfxRenderTargetSetup& GfxFramebufferGLES::SetupOf(Builtin builtin)
{
    switch (builtin)
    {
        case kBackBuffer: return m_BackBufferSetup;
        case kPending: return m_PendingSetup;
        default: return m_CurrentSetup;
    }
}

RenderSurfaceGLES* GfxFramebufferGLES::GetPendingColorSurface(int index) const
{
    // An index outside the array gives null rather than a read past its end.
    return index >= 0 && index < kMaxSupportedRenderTargets ? AsGLES(m_PendingSetup.color[index]) : nullptr;
}

RenderSurfaceGLES* GfxFramebufferGLES::GetCurrentColorSurface(int index) const
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? AsGLES(m_CurrentSetup.color[index]) : nullptr;
}

void GfxFramebufferGLES::RebuildBackBufferSetup()
{
    gles::FillRenderTargetSetup(m_BackBufferSetup, &m_BackBufferColor, &m_BackBufferDepth);
}

// Starts the back buffer afresh with blank descriptions. The surfaces handed out through color and
// depth are members of this object, so callers must not free them or keep them longer than it
// lives. Either out pointer may be null.
void GfxFramebufferGLES::SetupDefaultFramebuffer(RenderSurfaceBase** color, RenderSurfaceBase** depth,
                                                 gl::Handle defaultFBO)
{
    ResetBackBufferSurface(m_BackBufferColor, true);
    ResetBackBufferSurface(m_BackBufferDepth, false);
    RebuildBackBufferSetup();
    // Registers the back buffer under its own key, so that GetFramebufferName returns defaultFBO
    // for it instead of creating an object.
    m_FramebufferMap[GLESRenderTargetSetup(m_BackBufferSetup)] = defaultFBO;
    m_DefaultFramebuffer = defaultFBO;
    if (color != nullptr)
        *color = &m_BackBufferColor;
    if (depth != nullptr)
        *depth = &m_BackBufferDepth;
}

// The parameters are typed as the base, but 52 bytes are read, which is more than the base holds,
// so they must point to full GLES surfaces. A null one leaves that half of the back buffer as it
// was.
void GfxFramebufferGLES::CopyBackBufferDescriptions(const RenderSurfaceBase* color, const RenderSurfaceBase* depth)
{
    // Being handed the member itself is allowed; memcpy onto the same memory is undefined, so that
    // case is skipped.
    if (color != nullptr && color != &m_BackBufferColor)
        memcpy(static_cast<void*>(&m_BackBufferColor), color, kSurfaceDescriptionSize);
    if (depth != nullptr && depth != &m_BackBufferDepth)
        memcpy(static_cast<void*>(&m_BackBufferDepth), depth, kSurfaceDescriptionSize);
    RebuildBackBufferSetup();
}

void GfxFramebufferGLES::UpdateDefaultFramebuffer(const RenderSurfaceGLES& color, const RenderSurfaceGLES& depth,
                                                  gl::Handle defaultFBO)
{
    CopyBackBufferDescriptions(&color, &depth);
    // The copy may have changed the IDs and with them the key, so the entry is written again under
    // the new one.
    m_FramebufferMap[GLESRenderTargetSetup(m_BackBufferSetup)] = defaultFBO;
    m_DefaultFramebuffer = defaultFBO;
    FollowNewDefaultFramebuffer();
}

// Unlike UpdateDefaultFramebuffer, no handle is given: the framebuffer comes from the cache, or is
// built from the new surfaces if their key is not there yet.
void GfxFramebufferGLES::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    CopyBackBufferDescriptions(color, depth);
    const gl::Handle framebuffer = GetFramebufferName(m_BackBufferSetup);
    m_FramebufferMap[GLESRenderTargetSetup(m_BackBufferSetup)] = framebuffer;
    m_DefaultFramebuffer = framebuffer;
    FollowNewDefaultFramebuffer();
}

// The setups point at the two member surfaces, so comparing addresses is enough to recognise the
// back buffer. No change is flagged if the new framebuffer is the one already recorded as bound.
void GfxFramebufferGLES::FollowNewDefaultFramebuffer()
{
    // A pending or bound back buffer is the new framebuffer from the next
    // bind on, not the one it had when it was activated.
    if (m_PendingSetup.color[0] == &m_BackBufferColor || m_PendingSetup.depth == &m_BackBufferDepth)
    {
        m_PendingFramebuffer = m_DefaultFramebuffer;
        if (!(m_CurrentFramebuffer == m_DefaultFramebuffer))
            m_ChangePending = true;
    }
}

// Replaces any entry with the same key. From then on the framebuffer is treated like the ones made
// here: the destructor, or the release of one of its surfaces, deletes it if it belongs to the
// current context.
void GfxFramebufferGLES::RegisterExternalFBO(const GfxRenderTargetSetup& setup, gl::Handle framebuffer)
{
    m_FramebufferMap[GLESRenderTargetSetup(setup)] = framebuffer;
}

// Creates a framebuffer on the first request for a key and returns the cached one afterwards. A
// cached entry is not checked against GL again, so it must be removed when one of its textures or
// renderbuffers goes away.
gl::Handle GfxFramebufferGLES::GetFramebufferName(const GfxRenderTargetSetup& setup)
{
    const GLESRenderTargetSetup key(setup);
    FramebufferMap::const_iterator found = m_FramebufferMap.find(key);
    if (found != m_FramebufferMap.end())
        return found->second;
    const gl::Handle framebuffer = MakeFramebuffer(setup);
    m_FramebufferMap.emplace(key, framebuffer);
    return framebuffer;
}

gl::Handle GfxFramebufferGLES::GetFramebufferNameFromColorAttachment(RenderSurfaceBase* surface)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(setup, surface, nullptr);
    return GetFramebufferName(setup);
}

gl::Handle GfxFramebufferGLES::GetFramebufferNameFromDepthAttachment(RenderSurfaceBase* surface)
{
    GfxRenderTargetSetup setup;
    gles::FillRenderTargetSetup(setup, nullptr, surface);
    return GetFramebufferName(setup);
}

// Builds a framebuffer without touching the pending or current setup. The draw binding is saved,
// replaced while attaching and put back at the end, so callers can ask for a framebuffer in the
// middle of a pass.
gl::Handle GfxFramebufferGLES::MakeFramebuffer(const GfxRenderTargetSetup& setup)
{
    const GLESRenderTargetSetup key(setup);
    const gl::Handle framebuffer = m_Api.CreateFramebuffer();
    const gl::Handle previous = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
    const GLenum target = m_Features.attachTarget;

    bool anyMultiview = false;
    for (uint32_t i = 0; i < key.colorCount; ++i)
    {
        RenderSurfaceGLES* surface = AsGLES(setup.color[i]);
        if (surface == nullptr || gles::IsDummySurface(surface))
            continue;
        // A renderbuffer name wins over a texture: the texture record is looked up only when
        // buffer is 0. If neither exists, the else branch attaches renderbuffer 0, which leaves
        // the point empty.
        const GLESTexture* record = surface->buffer == 0 ? gles::QueryTexture(surface->textureID) : nullptr;
        const GLenum attachment = GL_COLOR_ATTACHMENT0 + i;
        if (record != nullptr && record->texture != 0 && surface->format != kFormatNone)
        {
            const bool multiview = (surface->flags & kSurfaceCreateMultiview) != 0;
            // Remembered for the depth attachment, since GL wants all attachments of a multiview
            // framebuffer to cover the same views.
            anyMultiview |= multiview;
            AttachTexture(setup, surface, attachment, *record, multiview);
        }
        else
            m_Api.glFramebufferRenderbuffer(target, attachment, GL_RENDERBUFFER, surface->buffer);
    }

    RenderSurfaceGLES* depth = AsGLES(setup.depth);
    if (key.hasDepth)
    {
        const GLESTexture* record = depth->buffer == 0 ? gles::QueryTexture(depth->textureID) : nullptr;
        if (record != nullptr && record->texture != 0)
        {
            AttachTexture(setup, depth, GL_DEPTH_ATTACHMENT, *record, anyMultiview);
            // A format with stencil fills the stencil point as well, from the separate stencil
            // renderbuffer if there is one and otherwise from the depth texture itself.
            if (IsStencilFormat(depth->format) && !m_Features.depthTextureRestriction)
            {
                if (depth->stencilBuffer != 0)
                    m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth->stencilBuffer);
                else
                    AttachTexture(setup, depth, GL_STENCIL_ATTACHMENT, *record, anyMultiview);
            }
            else
                m_Api.glFramebufferTexture2D(target, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D, 0, 0);
        }
        else
        {
            m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth->buffer);
            // Three cases: a separate stencil buffer is used as it is, a packed depth-stencil
            // format attaches the same renderbuffer a second time, and a depth-only format
            // attaches 0, meaning no stencil.
            const GLuint stencil = depth->stencilBuffer != 0 ? depth->stencilBuffer
                                                              : (IsStencilFormat(depth->format) ? depth->buffer : 0);
            m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, stencil);
        }
    }

    if (m_Features.drawBuffers && key.colorCount > 0)
    {
        // Slot i may name only colour attachment i or GL_NONE in GL ES, so a dummy leaves a gap
        // and the rest do not move up. Three colours with a dummy in the middle give attachment 0,
        // none, attachment 2.
        GLenum buffers[kMaxSupportedRenderTargets];
        for (uint32_t i = 0; i < key.colorCount; ++i)
            buffers[i] = gles::IsDummySurface(setup.color[i]) ? GL_NONE : GL_COLOR_ATTACHMENT0 + i;
        m_Api.BindFramebufferDrawBuffers(framebuffer, static_cast<int>(key.colorCount), buffers);
    }
    else if (m_Features.drawBufferNoneWithoutColor && key.colorCount == 0)
    {
        // Without a colour attachment the default draw buffer would still point at attachment 0,
        // which some desktop GL versions report as an incomplete framebuffer.
        const GLenum none = GL_NONE;
        m_Api.BindFramebufferDrawBuffers(framebuffer, 1, &none);
    }

    if (m_Features.debugLabels)
    {
        // The framebuffer takes its attachments' label when they agree.
        char label[256];
        char first[256] = {};
        bool agree = true;
        bool any = false;
        // Reads one attachment's label and compares it with the first one read. An attachment
        // without a label counts as an empty string, so it disagrees with a labelled one, and if
        // all are empty the framebuffer gets no label.
        auto read = [&](const RenderSurfaceGLES* surface) {
            if (surface == nullptr || gles::IsDummySurface(surface))
                return;
            const GLESTexture* record = surface->buffer == 0 ? gles::QueryTexture(surface->textureID) : nullptr;
            GLsizei length = 0;
            // Emptied before each read, or a surface with neither texture nor renderbuffer would
            // be compared by the label of the one before it.
            label[0] = '\0';
            if (record != nullptr && record->texture != 0)
                m_Api.glGetObjectLabelEXT(GL_TEXTURE, record->texture, sizeof(label), &length, label);
            else if (surface->buffer != 0)
                m_Api.glGetObjectLabelEXT(GL_RENDERBUFFER, surface->buffer, sizeof(label), &length, label);
            if (!any)
                memcpy(first, label, sizeof(first));
            else if (strcmp(first, label) != 0)
                agree = false;
            any = true;
        };
        for (uint32_t i = 0; i < key.colorCount; ++i)
            read(AsGLES(setup.color[i]));
        if (key.hasDepth)
            read(depth);
        if (any && agree && first[0] != '\0')
            m_Api.glLabelObjectEXT(GL_FRAMEBUFFER, framebuffer.name, 0, first);
    }

    m_Api.BindFramebuffer(gl::kDrawFramebuffer, previous);
    return framebuffer;
}

// Picks the attach call from the texture's dimension, the requested slice and the device's
// features. A depthSlice of -1 asks for all layers at once; where that cannot be done, a single
// face or layer is attached instead. The framebuffer must already be bound.
void GfxFramebufferGLES::AttachTexture(const GfxRenderTargetSetup& setup, RenderSurfaceGLES* surface, GLenum attachment,
                                       const GLESTexture& record, bool multiview)
{
    const GLenum target = m_Features.attachTarget;
    int level = setup.mipLevel;
    if (level != 0 && !m_Features.renderToMipLevels)
    {
        WarningString("Warning: Rendering to mipmap levels other than zero is not supported on this device");
        level = 0;
    }
    // Keeps the level within the texture's mips: level 5 of a texture with 4 mips becomes 3. The
    // outer max also covers a mipCount of 0, where the inner min yields -1.
    level = std::max(0, std::min(level, record.mipCount - 1));
    const GLuint name = record.texture;

    switch (surface->dim)
    {
        case kTexDimCUBE:
        {
            if (setup.depthSlice == -1 && m_Features.layered)
            {
                m_Api.glFramebufferTexture(target, attachment, name, level);
                return;
            }
            const int face = setup.cubemapFace;
            // The six face targets are consecutive, so a face from 0 to 5 is added to the first
            // one: face 2 is positive Y. Values outside are clamped to the nearest end, so -1
            // gives positive X and 7 gives negative Z.
            const GLenum faceTarget = face < 0 ? GL_TEXTURE_CUBE_MAP_POSITIVE_X
                : face > 5                      ? GL_TEXTURE_CUBE_MAP_NEGATIVE_Z
                                                : GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            m_Api.glFramebufferTexture2D(target, attachment, faceTarget, name, level);
            return;
        }
        case kTexDim2DArray:
            if (setup.depthSlice == -1 && multiview && m_Features.multiview)
            {
                // Under multiview the stencil pass attaches the texture to the combined
                // depth-stencil point, which sets depth again with the same texture, level and
                // views.
                const GLenum attachAt = attachment == GL_STENCIL_ATTACHMENT ? GL_DEPTH_STENCIL_ATTACHMENT : attachment;
                if (surface->samples > 1 && m_Features.multiviewMultisampled)
                    m_Api.glFramebufferTextureMultisampleMultiviewOVR(GL_DRAW_FRAMEBUFFER, attachAt, name, level,
                                                                      surface->samples, 0, surface->depth);
                else
                    m_Api.glFramebufferTextureMultiviewOVR(GL_DRAW_FRAMEBUFFER, attachAt, name, level, 0, surface->depth);
                return;
            }
            // A single slice, or an array without multiview, is attached like a 3D texture or a
            // cube array.
            [[fallthrough]];
        case kTexDim3D:
        case kTexDimCubeArray:
            // Without layered attachments a slice of -1 falls back to layer 0 through the max
            // below.
            if (setup.depthSlice == -1 && m_Features.layered)
                m_Api.glFramebufferTexture(target, attachment, name, level);
            else
                m_Api.glFramebufferTextureLayer(target, attachment, name, level, std::max(0, setup.depthSlice));
            return;
        default:
            // A texture with its own sample storage needs the multisample target. One that has
            // only samples > 1 is an ordinary 2D texture, rendered with several samples and
            // resolved by the driver where the extension allows it.
            if ((surface->flags & kSurfaceCreateMultisampledTexture) != 0)
                m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D_MULTISAMPLE, name, level);
            else if (surface->samples > 1 && m_Features.multisampledRenderToTexture)
                m_Api.glFramebufferTexture2DMultisampleEXT(target, attachment, GL_TEXTURE_2D, name, level, surface->samples);
            else
                m_Api.glFramebufferTexture2D(target, attachment, GL_TEXTURE_2D, name, level);
            return;
    }
}

// Only records the request; the GL bind waits for Prepare, so several calls in a row cost one
// bind. It also resets the requested viewport and scissor to the whole target, so a caller's own
// rectangles must be set after this call.
void GfxFramebufferGLES::Activate(const GfxRenderTargetSetup& setup)
{
    // Has to run first, while the outgoing setup is still the current one and its framebuffer is
    // still bound; this is where its don't-care store actions take effect.
    InvalidateAttachments();
    m_PendingSetup = setup;
    m_PendingValid = true;
    m_ChangePending = true;
    // The first colour gives the size, or the depth surface if there is none. With neither, both
    // rectangles are empty.
    const RenderSurfaceBase* sized = CountedColors(setup) > 0 && setup.color[0] != nullptr ? setup.color[0] : setup.depth;
    const RectT<int> full = sized != nullptr ? RectT<int>(0, 0, sized->width, sized->height) : RectT<int>();
    m_RequestedViewport = full;
    m_RequestedScissor = full;
    m_PendingFramebuffer = GetFramebufferName(m_PendingSetup);
}

void GfxFramebufferGLES::Activate(Builtin builtin, bool resetLoadActions)
{
    // Works on a copy, because the other overload assigns to m_PendingSetup, which may be the very
    // setup chosen here.
    GfxRenderTargetSetup setup = SetupOf(builtin);
    if (resetLoadActions)
    {
        GfxRenderTargetSetup& stored = SetupOf(builtin);
        if (CountedColors(stored) > 0 && stored.color[0] != nullptr)
        {
            stored.colorLoadAction[0] = setup.colorLoadAction[0] = kGfxRTLoadActionDontCare;
            // Prepare reads the load action from the surface and not from the setup, so it has to
            // be changed in both places.
            stored.color[0]->loadAction = kGfxRTLoadActionDontCare;
        }
        if (stored.depth != nullptr)
        {
            stored.depthLoadAction = setup.depthLoadAction = kGfxRTLoadActionDontCare;
            stored.depth->loadAction = kGfxRTLoadActionDontCare;
        }
    }
    Activate(setup);
}

// Carries out a pending change: bind, pending mip generation, load actions, in that order. Without
// a change it returns at once, so it can be called before each draw or clear.
void GfxFramebufferGLES::Prepare()
{
    if (!m_ChangePending)
        return;
    MakeCurrentFramebuffer(kPending);
    // Runs after the bind, when the previous targets are no longer attached, and before the loop
    // below queues the new ones; the other way round, mips would be built for a target that has
    // not been drawn yet.
    GfxDeviceGLES* device = GetRealGfxDeviceGLES();
    if (device != nullptr)
        device->ProcessPendingMipGens();

    bool dontCareColor[kMaxSupportedRenderTargets] = {};
    bool dontCareDepth = false;
    if (RenderSurfaceBase* depth = m_CurrentSetup.depth)
    {
        dontCareDepth = depth->loadAction == kGfxRTLoadActionDontCare;
        // A don't-care load counts for one bind only. If it stayed set, coming back to this
        // surface later would throw away what had been drawn to it.
        depth->loadAction = kGfxRTLoadActionLoad;
    }
    for (uint32_t i = 0; i < CountedColors(m_CurrentSetup); ++i)
    {
        RenderSurfaceBase* color = m_CurrentSetup.color[i];
        if (color == nullptr)
            continue;
        dontCareColor[i] = color->loadAction == kGfxRTLoadActionDontCare;
        color->loadAction = kGfxRTLoadActionLoad;
        // Generated once the target is no longer bound.
        const uint32_t autoMips = kSurfaceCreateMipmap | kSurfaceCreateAutoGenMips;
        // Both flags are required: a surface that has mips but does not generate them
        // automatically is not queued.
        if (device != nullptr && (color->flags & autoMips) == autoMips)
            device->AddPendingMipGen(color);
    }

    if (m_Features.invalidateOnDontCareLoad)
        InvalidateAttachments(dontCareColor, dontCareDepth, m_Features.stencilSeparately);
    // The stencil follows the depth surface's load action, as it has none of its own here. The
    // values are opaque black, the far depth 1 and stencil 0.
    if (m_Features.clearOnDontCareLoad && (dontCareColor[0] || dontCareDepth))
        gles::ClearCurrentFramebuffer(m_Api, dontCareColor[0], dontCareDepth, dontCareDepth,
                                      ColorRGBAf(0.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    m_ChangePending = false;
}

// Compares keys rather than pointers, and turns false as soon as Prepare has bound the target.
bool GfxFramebufferGLES::IsBackBufferPending() const
{
    return m_ChangePending && GLESRenderTargetSetup(m_PendingSetup) == GLESRenderTargetSetup(m_BackBufferSetup);
}

// Binds at once and applies the requested rectangles. For any value other than pending or back
// buffer, the current setup stays and its framebuffer is bound again. m_ChangePending is left
// alone, so a later Prepare still handles the load actions.
void GfxFramebufferGLES::MakeCurrentFramebuffer(Builtin builtin)
{
    if (builtin == kPending)
    {
        m_CurrentSetup = m_PendingSetup;
        m_CurrentFramebuffer = m_PendingFramebuffer;
    }
    else if (builtin == kBackBuffer)
    {
        m_CurrentSetup = m_BackBufferSetup;
        m_CurrentFramebuffer = m_DefaultFramebuffer;
    }
    m_CurrentValid = true;
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, m_CurrentFramebuffer);
    ApplyViewport();
    ApplyScissor();
}

// Repairs the state after a surface was taken out of a setup. If only the current one is broken,
// the pending one is bound early; if only the pending one is, the back buffer is activated in its
// place.
void GfxFramebufferGLES::FallbackToValidFramebufferState()
{
    if (!m_CurrentValid && m_PendingValid)
        MakeCurrentFramebuffer(kPending);
    else if (!m_CurrentValid && !m_PendingValid)
    {
        // The current setup is replaced before Activate runs, because Activate walks the current
        // surfaces for their store actions and must not meet one that is being destroyed.
        MakeCurrentFramebuffer(kBackBuffer);
        Activate(m_BackBufferSetup);
    }
    else if (!m_PendingValid)
        Activate(m_BackBufferSetup);
}

void GfxFramebufferGLES::ReadCurrentFramebufferBinding()
{
    m_CurrentFramebuffer = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
}

// For use when GL state may have changed behind this class. The cached viewport and scissor are
// emptied so that the next non-empty request differs from them and is sent to GL again.
void GfxFramebufferGLES::InvalidateActiveFramebufferState()
{
    m_ChangePending = true;
    ReadCurrentFramebufferBinding();
    m_Viewport = RectT<int>();
    m_Scissor = RectT<int>();
}

// Expects the new context to be current already. The setups are made valid first, and only then
// are the framebuffers of surfaces released in the meantime deleted.
void GfxFramebufferGLES::ActiveContextChanged(RenderSurfaceBase** color, RenderSurfaceBase** depth)
{
    SetupDefaultFramebuffer(color, depth, m_DefaultFramebuffer);
    InvalidateActiveFramebufferState();
    FallbackToValidFramebufferState();
    ProcessInvalidatedRenderSurfaces();
}

void GfxFramebufferGLES::SetViewport(const RectT<int>& rect)
{
    // While a change is pending the rectangle is only stored, since MakeCurrentFramebuffer applies
    // it after the bind. An Activate in between overwrites it.
    m_RequestedViewport = rect;
    if (!m_ChangePending)
        ApplyViewport();
}

void GfxFramebufferGLES::SetScissor(const RectT<int>& rect)
{
    m_RequestedScissor = rect;
    if (!m_ChangePending)
        ApplyScissor();
}

// Skips the GL call if the rectangle is what GL already has, so m_Viewport must follow every
// change made to the GL viewport.
void GfxFramebufferGLES::ApplyViewport()
{
    if (m_RequestedViewport == m_Viewport)
        return;
    m_Api.glViewport(m_RequestedViewport.x, m_RequestedViewport.y, m_RequestedViewport.width, m_RequestedViewport.height);
    m_Viewport = m_RequestedViewport;
}

void GfxFramebufferGLES::ApplyScissor()
{
    if (m_RequestedScissor == m_Scissor)
        return;
    m_Api.glScissor(m_RequestedScissor.x, m_RequestedScissor.y, m_RequestedScissor.width, m_RequestedScissor.height);
    m_Scissor = m_RequestedScissor;
}

void GfxFramebufferGLES::Clear(GfxClearFlags flags, const ColorRGBAf& color, float depth, uint32_t stencil)
{
    if (m_Features.clearOnDontCareLoad && m_ChangePending)
    {
        // A colour clear of the whole target replaces the clear of its
        // don't-care loads; one that leaves the colour (a stencil-only clear)
        // keeps it, or the colour would keep what the last frame left.
        RenderSurfaceBase* first = CountedColors(m_PendingSetup) > 0 ? m_PendingSetup.color[0] : nullptr;
        if (first != nullptr && (flags & kGfxClearColor) != 0 &&
            m_RequestedViewport == RectT<int>(0, 0, first->width, first->height))
        {
            first->loadAction = kGfxRTLoadActionLoad;
            if (m_PendingSetup.depth != nullptr)
                m_PendingSetup.depth->loadAction = kGfxRTLoadActionLoad;
        }
    }
    // The load actions above had to be adjusted before this call, as Prepare consumes them. From
    // here on the current setup is the one being cleared.
    Prepare();
    const RenderSurfaceGLES* first = CountedColors(m_CurrentSetup) > 0 ? GetCurrentColorSurface(0) : nullptr;
    const RenderSurfaceGLES* depthSurface = GetCurrentDepthSurface();
    const bool clearColor = (flags & kGfxClearColor) != 0 && first != nullptr && !gles::IsDummySurface(first);
    const bool hasDepth = depthSurface != nullptr && !gles::IsDummySurface(depthSurface);
    const bool clearDepth = (flags & kGfxClearDepth) != 0 && hasDepth;
    // The back buffer counts as having stencil whatever its format field says; other surfaces are
    // judged by their format.
    const bool clearStencil = (flags & kGfxClearStencil) != 0 && hasDepth
        && (depthSurface->backBuffer || IsStencilFormat(depthSurface->format));
    gles::ClearCurrentFramebuffer(m_Api, clearColor, clearDepth, clearStencil, color, depth, static_cast<int>(stencil));
}

// Discards the current attachments whose store action is don't care and sets them back to store,
// so that each request is used once. The framebuffer of the current setup must still be bound.
void GfxFramebufferGLES::InvalidateAttachments()
{
    bool color[kMaxSupportedRenderTargets] = {};
    bool depth = false;
    bool any = false;
    for (uint32_t i = 0; i < CountedColors(m_CurrentSetup); ++i)
    {
        RenderSurfaceBase* surface = m_CurrentSetup.color[i];
        if (surface == nullptr)
            continue;
        color[i] = surface->storeAction == kGfxRTStoreActionDontCare;
        any |= color[i];
        surface->storeAction = kGfxRTStoreActionStore;
    }
    if (RenderSurfaceBase* surface = m_CurrentSetup.depth)
    {
        depth = surface->storeAction == kGfxRTStoreActionDontCare;
        any |= depth;
        surface->storeAction = kGfxRTStoreActionStore;
    }
    if (any)
        InvalidateAttachments(color, depth, m_Features.stencilSeparately);
}

// Tells the driver that these contents are not needed again, which saves tile-based GPUs from
// writing them to memory. It acts on the framebuffer bound for drawing, not on the one recorded in
// m_CurrentFramebuffer.
void GfxFramebufferGLES::InvalidateAttachments(const bool color[kMaxSupportedRenderTargets], bool depth,
                                               bool stencilSeparately)
{
    if (!m_Features.invalidate)
        return;
    // Framebuffer 0 has no attachment points, so GL names its buffers GL_COLOR, GL_DEPTH and
    // GL_STENCIL and rejects the GL_COLOR_ATTACHMENT0 kind.
    const bool system = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer).name == 0;
    // Room for all colours plus depth and stencil. Two discarded colours with depth on a
    // framebuffer object fill four entries.
    GLenum attachments[kMaxSupportedRenderTargets + 2];
    GLsizei count = 0;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (color[i])
            attachments[count++] = system ? GL_COLOR : GL_COLOR_ATTACHMENT0 + i;
    if (depth)
    {
        const RenderSurfaceGLES* surface = GetCurrentDepthSurface();
        const bool depthFormat = surface != nullptr && IsDepthFormat(surface->format);
        if (!system || depthFormat)
        {
            const GLenum stencilAttachment = system ? GL_STENCIL : GL_STENCIL_ATTACHMENT;
            // Sent in a call of its own when asked for separately; otherwise the stencil joins the
            // depth in the list below.
            if (stencilSeparately)
                m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, 1, &stencilAttachment);
            attachments[count++] = system ? GL_DEPTH : GL_DEPTH_ATTACHMENT;
            if (!stencilSeparately)
                attachments[count++] = stencilAttachment;
        }
    }
    if (count > 0)
        m_Api.glInvalidateFramebuffer(GL_FRAMEBUFFER, count, attachments);
}

void GfxFramebufferGLES::TryInvalidateDepthStencilBuffer(bool onlyWhenBackBufferBound, bool stencilSeparately)
{
    if (!m_Features.invalidate)
        return;
    if (onlyWhenBackBufferBound
        && !SameFramebuffer(m_Api.GetFramebufferBinding(gl::kDrawFramebuffer), m_DefaultFramebuffer))
        return;
    const bool none[kMaxSupportedRenderTargets] = {};
    InvalidateAttachments(none, true, stencilSeparately);
}

// Marks the contents as disposable. Only a surface in the pending setup gets a don't-care store,
// which takes effect when that setup has become current and is left again; for any other surface
// there is no later unbind to act on.
void GfxFramebufferGLES::DiscardContents(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    bool active = false;
    if (surface->colorSurface)
    {
        for (uint32_t i = 0; i < CountedColors(m_PendingSetup); ++i)
            active |= m_PendingSetup.color[i] == surface;
    }
    else
        active = m_PendingSetup.depth == surface;
    surface->storeAction = active && m_Features.invalidate ? kGfxRTStoreActionDontCare : kGfxRTStoreActionStore;
    // GL reports no load-action support: the next bind loads.
    surface->loadAction = kGfxRTLoadActionLoad;
}

// Deletes the cached framebuffers the predicate picks and drops their entries. Each one is bound
// to detach its images, so the draw binding changes during the loop and is restored at the end.
template<class Predicate>
void GfxFramebufferGLES::DeleteFramebuffersWhere(Predicate uses)
{
    const gl::Handle previous = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
    bool previousDeleted = false;
    const GLenum target = m_Features.attachTarget;
    for (FramebufferMap::iterator it = m_FramebufferMap.begin(); it != m_FramebufferMap.end();)
    {
        const GLESRenderTargetSetup& key = it->first;
        gl::Handle framebuffer = it->second;
        if (!uses(key, framebuffer))
        {
            ++it;
            continue;
        }
        // An entry with name 0, an invalid name or another context's framebuffer is only erased
        // from the map; a GL delete here would apply to the current context's object of the same
        // name.
        if (framebuffer.name != 0 && framebuffer.name != gl::kInvalidName && framebuffer.context == m_Api.GetContext())
        {
            m_Api.BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
            for (uint32_t i = 0; i < key.colorCount; ++i)
                m_Api.glFramebufferTexture2D(target, GL_COLOR_ATTACHMENT0 + i, GL_TEXTURE_2D, 0, 0);
            if (key.hasDepth)
            {
                // Attaching renderbuffer 0 empties the point whether it held a renderbuffer or a
                // texture.
                m_Api.glFramebufferRenderbuffer(target, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
                m_Api.glFramebufferRenderbuffer(target, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            }
            // If the framebuffer that was bound is among the deleted ones, its name must not be
            // bound again, so the default one takes its place below.
            previousDeleted |= framebuffer == previous;
            m_Api.DeleteFramebuffer(framebuffer, m_DefaultFramebuffer);
        }
        it = m_FramebufferMap.erase(it);
    }
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, previousDeleted ? m_DefaultFramebuffer : previous);
    ReadCurrentFramebufferBinding();
}

// Clears the slots and marks the setup invalid, but binds nothing. FallbackToValidFramebufferState
// has to follow before that setup is used for drawing.
void GfxFramebufferGLES::RemoveFromSetups(const RenderSurfaceBase* surface)
{
    for (GfxRenderTargetSetup* setup : { &m_PendingSetup, &m_CurrentSetup })
    {
        if (!SetupHas(*setup, surface))
            continue;
        for (uint32_t i = 0; i < CountedColors(*setup); ++i)
            if (setup->color[i] == surface)
                setup->color[i] = nullptr;
        if (setup->depth == surface)
            setup->depth = nullptr;
        (setup == &m_PendingSetup ? m_PendingValid : m_CurrentValid) = false;
    }
}

// Destroys a surface that may still be in use. Its framebuffers are deleted first, then the setups
// that name it are replaced, and the surface itself goes last because both steps may still need
// its IDs or its pointer.
void GfxFramebufferGLES::ReleaseFramebuffer(RenderSurfaceBase* surface, GfxContextGLES* context)
{
    RenderSurfaceGLES* released = AsGLES(surface);
    if (context != nullptr)
        context->AddRenderSurfaceToDeferredFBOInvalidateList(surface);
    if (GfxDeviceGLES* device = GetRealGfxDeviceGLES())
        device->CancelPendingMipGen(surface);

    DeleteFramebuffersWhere([released](const GLESRenderTargetSetup& key, const gl::Handle&) {
        return KeyUsesSurface(key, *released);
    });

    const bool pendingHad = SetupHas(m_PendingSetup, surface);
    const bool currentHad = SetupHas(m_CurrentSetup, surface);
    // The flags are only ever lowered here, so a setup that was already invalid stays so until a
    // fallback or an Activate replaces it.
    m_PendingValid = m_PendingValid && !pendingHad;
    m_CurrentValid = m_CurrentValid && !currentHad;
    if (pendingHad)
        ErrorString("RenderTexture warning: Destroying active render texture. Switching to main context.");
    FallbackToValidFramebufferState();
    gles::DestroyRenderSurface(m_Api, released);
}

// For a surface released while this context may not be current. The pointers are dropped from the
// setups at once, while the framebuffers wait for ProcessInvalidatedRenderSurfaces. IDs and names
// are queued instead of the pointer, as the surface may be gone by then.
void GfxFramebufferGLES::AddRenderSurfaceToDeferredFBOInvalidateList(RenderSurfaceBase* surface)
{
    RemoveFromSetups(surface);
    const RenderSurfaceGLES* released = AsGLES(surface);
    if (released->textureID.IsValid())
        m_InvalidatedTextureIDs.push_back(released->textureID);
    if (released->buffer != 0)
        m_InvalidatedRenderbuffers.push_back(released->buffer);
    if (released->stencilBuffer != 0)
        m_InvalidatedRenderbuffers.push_back(released->stencilBuffer);
}

void GfxFramebufferGLES::ProcessInvalidatedRenderSurfaces()
{
    for (TextureID id : m_InvalidatedTextureIDs)
        CleanupFBOMapForTextureID(id);
    for (GLuint name : m_InvalidatedRenderbuffers)
        CleanupFBOMapForRBID(name);
    m_InvalidatedTextureIDs.clear();
    m_InvalidatedRenderbuffers.clear();
}

void GfxFramebufferGLES::CleanupFBOMapForTextureID(TextureID id)
{
    DeleteFramebuffersWhere([id](const GLESRenderTargetSetup& key, const gl::Handle&) {
        return KeyUsesTexture(key, id.m_ID);
    });
}

void GfxFramebufferGLES::CleanupFBOMapForRBID(GLuint renderbuffer)
{
    DeleteFramebuffersWhere([renderbuffer](const GLESRenderTargetSetup& key, const gl::Handle& framebuffer) {
        // Entries for framebuffer 0 are kept, since that framebuffer belongs to the window system
        // and has no renderbuffers of ours.
        return framebuffer.name != 0 && KeyUsesRenderbuffer(key, renderbuffer);
    });
}

// Forgets the cached framebuffers without deleting any GL object. The back buffer's entry goes
// too, so it has to be registered again before GetFramebufferName is asked for it.
void GfxFramebufferGLES::Invalidate()
{
    m_FramebufferMap.clear();
    gles::UninitializeBlitFramebuffer(m_BlitQuad);
}

BlitFramebufferDrawQuad& GfxFramebufferGLES::BlitQuad()
{
    gles::InitializeBlitFramebuffer(m_BlitQuad, kBlitFramebufferAlphaFromTexture, kBlitFramebufferColorSpaceNone);
    return m_BlitQuad;
}

// Copies a multisampled colour surface into a single-sampled one, by blit or by Apple's resolve
// call. Returns without doing anything if the device has neither.
void GfxFramebufferGLES::ReadbackResolveMSAA(RenderSurfaceBase* destination, RenderSurfaceBase* source)
{
    const bool appleResolve = IsGfxLevelES2(GetGraphicsCapsGLES().featureLevel)
        && m_Api.glResolveMultisampleFramebufferAPPLE != nullptr;
    if (!m_Features.resolveByBlit && !appleResolve)
        return;
    RenderSurfaceGLES* from = AsGLES(source);
    RenderSurfaceGLES* to = AsGLES(destination);
    if (RenderSurfaceBase* depth = m_CurrentSetup.depth)
    {
        // Only colour is resolved, so unwanted depth can be discarded beforehand. Setting it back
        // to store keeps the InvalidateAttachments at the end from discarding it a second time.
        if (depth->storeAction == kGfxRTStoreActionDontCare)
        {
            const bool none[kMaxSupportedRenderTargets] = {};
            InvalidateAttachments(none, true, m_Features.stencilSeparately);
            depth->storeAction = kGfxRTStoreActionStore;
        }
    }

    // The read attachment is the source among the current targets; a source
    // that is not bound is read from its own framebuffer.
    gl::Handle sourceFramebuffer = m_CurrentFramebuffer;
    // Doubles as the loop condition: -1 means not found, and the first match ends both searches.
    // Renderbuffer names are tried on all targets before pointers and texture IDs are.
    int readAttachment = -1;
    for (uint32_t i = 0; i < CountedColors(m_CurrentSetup) && readAttachment < 0; ++i)
    {
        const RenderSurfaceGLES* target = GetCurrentColorSurface(static_cast<int>(i));
        if (target != nullptr && from->buffer != 0 && target->buffer == from->buffer)
            readAttachment = static_cast<int>(i);
    }
    for (uint32_t i = 0; i < CountedColors(m_CurrentSetup) && readAttachment < 0; ++i)
    {
        const RenderSurfaceGLES* target = GetCurrentColorSurface(static_cast<int>(i));
        if (target != nullptr && target == from)
            readAttachment = static_cast<int>(i);
        else if (target != nullptr && from->textureID.IsValid() && target->textureID == from->textureID)
            readAttachment = static_cast<int>(i);
    }
    if (readAttachment < 0)
    {
        // Its own framebuffer has the source as the only colour, so the attachment to read is 0.
        sourceFramebuffer = GetFramebufferNameFromColorAttachment(from);
        readAttachment = 0;
    }
    const gl::Handle destinationFramebuffer = GetFramebufferNameFromColorAttachment(to);

    if (appleResolve && from->samples > 1)
    {
        // The resolve reads from the read binding and writes to the draw binding, so both are
        // saved and restored around it.
        const gl::Handle draw = m_Api.GetFramebufferBinding(gl::kDrawFramebuffer);
        const gl::Handle read = m_Api.GetFramebufferBinding(gl::kReadFramebuffer);
        m_Api.BindFramebuffer(gl::kReadFramebuffer, sourceFramebuffer);
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, destinationFramebuffer);
        m_Api.glResolveMultisampleFramebufferAPPLE();
        m_Api.BindFramebuffer(gl::kReadFramebuffer, read);
        m_Api.BindFramebuffer(gl::kDrawFramebuffer, draw);
    }
    else
    {
        // Colour attachments are numbered from 3 in this call, so a source in slot 1 is passed as
        // 4. The back buffer of framebuffer 0 has no attachment and takes 2.
        const int readSelector = from->backBuffer && sourceFramebuffer.name == 0 ? 2 : 3 + readAttachment;
        m_Api.BlitFramebuffer(sourceFramebuffer, readSelector, destinationFramebuffer, to->width, to->height,
                              gl::kFramebufferTypeColor);
    }
    // Comes after the copy because the source may itself have a don't-care store; discarding it
    // earlier would lose the samples before they are read.
    InvalidateAttachments();
}

void GfxFramebufferGLES::ReadbackDepthIntoRenderTexture(RenderSurfaceBase* destination)
{
    if (!m_Features.blitFramebuffer)
        return;
    const gl::Handle destinationFramebuffer = GetFramebufferNameFromDepthAttachment(destination);
    m_Api.BlitFramebuffer(m_CurrentFramebuffer, 1, destinationFramebuffer, destination->width, destination->height,
                          gl::kFramebufferTypeDepth);
    // Puts the draw binding back on the current framebuffer, so that drawing goes on where it was
    // before the copy.
    m_Api.BindFramebuffer(gl::kDrawFramebuffer, m_CurrentFramebuffer);
}

// Makes a single-sampled copy of source and leaves its framebuffer bound for reading, ready for a
// following read or copy. No pointer to the new surface is kept, so the caller has to release it.
RenderSurfaceGLES* GfxFramebufferGLES::CreateResolveSurface(RenderSurfaceGLES* source, const RenderSurfaceGLES* destination)
{
    RenderSurfaceGLES* resolved = AsGLES(GetRealGfxDevice().AllocRenderSurface(true));
    resolved->width = source->width;
    resolved->height = source->height;
    resolved->depth = 1;
    resolved->samples = 1;
    resolved->dim = kTexDim2D;
    // Takes the destination's format so that a later copy needs no conversion. For the back buffer
    // or a null destination it uses the default render texture format, as sRGB only if the
    // destination has that flag.
    const GraphicsFormat format = destination != nullptr && !destination->backBuffer
        ? destination->format
        : gles::GetColorSurfaceFormat(GetRealGfxDevice().GetDefaultRTFormat(),
                                      destination != nullptr && (destination->flags & kSurfaceCreateSRGB) != 0);
    gles::CreateColorRenderSurface(m_Api, resolved, format);
    ReadbackResolveMSAA(resolved, source);
    m_Api.BindFramebuffer(gl::kReadFramebuffer, GetFramebufferNameFromColorAttachment(resolved));
    return resolved;
}
