/*
 * Turns surface descriptions into GL storage and ends their lives. A surface that has a TextureID
 * and no renderbuffer draws into a texture, any other into renderbuffers, and nearly every step
 * here branches on that. Creation runs in a fixed order: format, reference cell, sample clamp,
 * texture record, then storage, because each step reads what the earlier ones stored. Aliases
 * share the cell, and the count in it decides whether destruction deletes GL objects or just a
 * texture record. The remaining functions wrap GL objects made elsewhere, fill target setups and
 * decide when a read needs a resolve first.
 */
#include "Runtime/GfxDevice/opengles/RenderSurfaceGLES.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/TexturesGLES.h"
#include "Runtime/Graphics/Image.h"

#include <algorithm>
#include <cstring>

namespace
{
// RenderTextureFormat -> GraphicsFormat: linear, then sRGB (0: the linear one).
const uint8_t kColorFormats[kRTFormatCount][2] = {
    { 8, 4 },   { 143, 0 }, { 48, 0 }, { 144, 0 }, { 53, 0 }, { 55, 0 },  { 54, 0 },  { 141, 0 }, { 56, 0 }, { 142, 0 },
    { 24, 0 },  { 52, 0 },  { 50, 0 }, { 46, 0 },  { 49, 0 }, { 45, 0 },  { 5, 0 },   { 44, 0 },  { 42, 0 }, { 41, 0 },
    { 66, 64 }, { 145, 0 }, { 60, 0 }, { 22, 0 },  { 32, 0 }, { 6, 2 },   { 83, 82 }, { 81, 80 },
};
const uint8_t kDepthFormats[kDepthFormatCount] = { 0, 87, 89 };

// The renderbuffer wins: a surface with both a valid TextureID and a renderbuffer name does not
// count as a texture.
bool IsTextureSurface(const RenderSurfaceGLES& surface)
{
    return surface.textureID.IsValid() && surface.buffer == 0;
}

void MakeReferenceCell(RenderSurfaceGLES& surface)
{
    // A cell that is already there may be shared with aliases and stays, so calling this twice is
    // harmless. A new cell starts at 1, which stands for the surface itself.
    if (surface.refCount == nullptr)
        surface.refCount = VORLA_NEW(std::atomic<int32_t>, kMemGfxDevice)(1);
}

void ClampSamples(RenderSurfaceGLES& surface)
{
    // Only the upper end is limited. With a maximum of 4, a request for 8 becomes 4 and 2 stays 2;
    // a reported maximum of 0 still allows 1.
    surface.samples = std::min(surface.samples, std::max(1, GetGraphicsCapsGLES().maxSamples));
}
} // namespace

namespace gles
{
bool IsDummySurface(const RenderSurfaceBase* surface)
{
    return surface != nullptr && (surface->flags & kSurfaceCreateNeverUsed) != 0;
}

GraphicsFormat GetColorSurfaceFormat(RenderTextureFormat format, bool sRGB)
{
    // The format indexes the table directly, so a value outside it must stop here. With the
    // kFormatNone it gets, InitRenderSurfaceGLES makes no renderbuffer.
    if (format < 0 || format >= kRTFormatCount)
        return kFormatNone;
    const uint8_t* row = kColorFormats[format];
    // The first row gives 4 for sRGB and 8 otherwise; the second has 0 in its sRGB column and
    // gives 143 either way.
    return static_cast<GraphicsFormat>(sRGB && row[1] != 0 ? row[1] : row[0]);
}

GraphicsFormat GetDepthSurfaceFormat(DepthBufferFormat format)
{
    if (format < 0 || format >= kDepthFormatCount)
        return kFormatNone;
    return static_cast<GraphicsFormat>(kDepthFormats[format]);
}

GLESTexture* EnsureTextureCreated(ApiGLES& api, RenderSurfaceGLES* surface)
{
    // A renderbuffer surface never gets a GL texture name here. The lookup can come back null,
    // which is why callers test the result.
    if (!IsTextureSurface(*surface))
        return QueryTexture(surface->textureID);
    // The multisample flag counts for plain 2D surfaces only; other dimensions take the translated
    // target. EnsureTexture uses the target only when it makes a new name, so a record that
    // already has one keeps its old target.
    const GLenum target = surface->dim == kTexDim2D && (surface->flags & kSurfaceCreateMultisampledTexture) != 0
        ? GL_TEXTURE_2D_MULTISAMPLE
        : api.translate.GetTextureTarget(surface->dim, 0);
    return EnsureTexture(api, surface->textureID, target);
}

// Needs surface->format to be set already, since the record copies it. The clamp comes before any
// storage is made because InitRenderSurfaceGLES passes the sample count on to GL.
void CreateRenderSurfaceCommon(ApiGLES& api, RenderSurfaceGLES* surface)
{
    MakeReferenceCell(*surface);
    ClampSamples(*surface);
    if (GLESTexture* record = EnsureTextureCreated(api, surface))
        record->format = surface->format;
}

void InitRenderSurfaceGLES(ApiGLES& api, RenderSurfaceGLES* surface, TextureColorSpace colorSpace)
{
    if (surface->textureID.IsValid())
    {
        const GfxTextureParam param = { surface->textureID, 0, 0, 0 };
        GetRealGfxDevice().SetTextures(kShaderFragment, 1, &param);
    }
    // Null sends the surface down the renderbuffer path below: either it has a renderbuffer
    // already or there is no record for its TextureID.
    GLESTexture* record = surface->buffer == 0 ? QueryTexture(surface->textureID) : nullptr;
    if (record != nullptr)
    {
        record->internalFormat = api.translate.GetFormatDesc(surface->format).internalFormat;
        if (record->texture == 0)
            return;
        // Only a volume's depth shrinks from mip to mip, so for the other dimensions it must not
        // add levels to the count.
        const int depth = surface->dim == kTexDim3D ? surface->depth : 1;
        const int mipCount = (surface->flags & kSurfaceCreateMipmap) != 0
            ? CalculateMipMapCount3D(surface->width, surface->height, depth)
            : 1;
        // The answer can be lower than the count asked for, as some block formats drop their
        // smallest levels, so the record keeps the answer.
        record->mipCount = api.CreateTexture(record->texture, record->target, surface->format, mipCount, surface->width,
                                             surface->height, surface->depth, surface->samples);
        record->width = surface->width;
        record->height = surface->height;
        // A cube map is recorded with its six faces as depth, the same value UploadTexture stores
        // and compares when it decides whether the storage still fits.
        record->depth = surface->dim == kTexDimCUBE ? 6 : surface->depth;
        if (surface->dim == kTexDim2D)
        {
            GfxTextureSamplingParams params = {};
            params.dimension = kTexDim2D;
            params.filter = kTexFilterBilinear;
            params.wrapU = params.wrapV = params.wrapW = kTexWrapClamp;
            params.anisoLevel = 1;
            params.mipBias = 0.0f;
            params.hasMipMaps = false;
            params.colorSpace = colorSpace;
            params.shadowSamplingMode = kShadowSamplingRawDepth;
            api.TextureSampler(record->texture, record->target, params, colorSpace);
        }
        return;
    }

    // A surface of no format has nothing to store: a renderbuffer without
    // storage would only make its framebuffer incomplete.
    if (surface->format == kFormatNone)
        return;
    // A renderbuffer that was handed in is kept; storage is made only when there is no name yet.
    if (surface->buffer == 0)
        surface->buffer = api.CreateRenderbuffer(surface->samples, surface->format, surface->width, surface->height);
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    const bool depthTextureRestriction = IsGfxLevelES2(caps.featureLevel) && caps.isAdrenoGpu
        && !api.QueryExtension("GL_OES_depth_texture_cube_map");
    // Without packed depth-stencil the stencil bits need a renderbuffer of their own. It takes the
    // size and the clamped sample count of the main one, since GL wants equal sample counts across
    // a framebuffer's attachments.
    if (surface->stencilBuffer == 0 && !caps.hasPackedDepthStencil && !depthTextureRestriction
        && (IsDepthFormat(surface->format) || IsStencilFormat(surface->format)))
        surface->stencilBuffer = api.CreateRenderbuffer(surface->samples, kFormatS8_UInt, surface->width, surface->height);
}

void CreateColorRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, GraphicsFormat format)
{
    surface->format = format;
    CreateRenderSurfaceCommon(api, surface);
    // A dummy stops here: it has its format and reference cell but no storage, as it is never
    // attached.
    if (!IsDummySurface(surface))
        InitRenderSurfaceGLES(api, surface, kTexColorSpaceSRGB);
}

void CreateDepthRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, GraphicsFormat format)
{
    surface->format = format;
    CreateRenderSurfaceCommon(api, surface);
    if (IsDummySurface(surface))
        return;
    InitRenderSurfaceGLES(api, surface, kTexColorSpaceSRGB);
    const GLESTexture* record = surface->buffer == 0 ? QueryTexture(surface->textureID) : nullptr;
    // Multisampled textures are left out because GL accepts no sampler state, compare mode
    // included, on a multisample target. The count tested is the clamped one.
    if (record != nullptr && record->texture != 0 && (surface->flags & kSurfaceCreateShadowmap) != 0
        && surface->samples < 2)
    {
        // glTexParameteri acts on whatever is bound to the target, so the texture has to be bound
        // first.
        api.BindTexture(record->texture, record->target);
        api.glTexParameteri(record->target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        // A shadow lookup then passes where the reference depth is less than or equal to the
        // stored one.
        api.glTexParameteri(record->target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

void DestroyRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface)
{
    // fetch_sub returns the count before the subtraction. With one alias the cell holds 2: the
    // first call sees 2 and leaves the GL objects alone, the second sees 1 and deletes them. A
    // surface without a cell counts as sole owner.
    const bool last = surface->refCount == nullptr || surface->refCount->fetch_sub(1) == 1;
    if (!last)
    {
        // An alias: its own record goes, the GL objects are the others' still.
        if (surface->textureID.IsValid())
            EraseTexture(surface->textureID);
        surface->refCount = nullptr;
        return;
    }
    if (surface->refCount != nullptr)
        VORLA_DELETE(surface->refCount, kMemGfxDevice);
    surface->refCount = nullptr;
    if (surface->textureID.IsValid())
        GetRealGfxDevice().DeleteTexture(surface->textureID);
    if (surface->buffer != 0)
        api.DeleteRenderbuffer(surface->buffer);
    if (surface->stencilBuffer != 0)
        api.DeleteRenderbuffer(surface->stencilBuffer);
    // Cleared names keep a deleted renderbuffer from being deleted again, and let
    // InitRenderSurfaceGLES make new ones, which it does only for 0. The surface struct itself is
    // not freed here.
    surface->buffer = 0;
    surface->stencilBuffer = 0;
}

void AliasRenderSurface(RenderSurfaceGLES* surface, TextureID source)
{
    // The count goes up even when `source` turns out to be invalid or has no record, so each alias
    // needs its own DestroyRenderSurface call.
    if (surface->refCount != nullptr)
        surface->refCount->fetch_add(1);
    else
        MakeReferenceCell(*surface);
    if (!source.IsValid())
        return;
    if (const GLESTexture* record = QueryTexture(source))
    {
        const GLESTexture copy = *record;
        RegisterTextureCopy(surface->textureID, copy);
    }
}

void RenderSurfaceGLES_InitDummy(RenderSurfaceGLES& surface, bool isColor, const RenderSurfaceDesc& desc)
{
    // The cell has to survive the memset: aliases may still point at it, and losing the pointer
    // would lose the shared count. MakeReferenceCell below allocates one only if there was none.
    std::atomic<int32_t>* cell = surface.refCount;
    memset(static_cast<void*>(&surface), 0, sizeof(surface));
    surface.refCount = cell;
    surface.dim = kTexDim2D;
    surface.colorSurface = isColor;
    surface.width = desc.width;
    surface.height = desc.height;
    surface.backBuffer = desc.backBuffer != 0;
    surface.samples = 1;
    // Replaces whatever flags the surface had; this bit is what IsDummySurface tests.
    surface.flags = kSurfaceCreateNeverUsed;
    MakeReferenceCell(surface);
}

// RenderSurfaceGLES_InitDummy reads refCount before it clears the struct, so this counts on the
// allocator returning that field null or valid.
RenderSurfaceGLES* CreateDummySurface(bool isColor, const RenderSurfaceDesc& desc)
{
    RenderSurfaceGLES* surface = static_cast<RenderSurfaceGLES*>(GetRealGfxDevice().AllocRenderSurface(isColor));
    RenderSurfaceGLES_InitDummy(*surface, isColor, desc);
    return surface;
}

RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, bool isColor, TextureDimension dim,
                                             TextureID textureID, GLuint renderbuffer, GraphicsFormat format,
                                             uint32_t flags, const RenderSurfaceDesc& desc)
{
    const RenderSurfaceGLES* given = surface;
    if (surface == nullptr)
        surface = static_cast<RenderSurfaceGLES*>(GetRealGfxDevice().AllocRenderSurface(isColor));
    if ((flags & kSurfaceCreateNeverUsed) != 0)
    {
        RenderSurfaceGLES_InitDummy(*surface, isColor, desc);
        return surface;
    }
    surface->textureID = textureID;
    surface->flags = flags;
    surface->dim = dim;
    surface->width = desc.width;
    surface->height = desc.height;
    surface->depth = desc.depth;
    surface->samples = desc.samples;
    surface->backBuffer = desc.backBuffer != 0;
    // Memoryless contents do not outlive the pass, so there is nothing to load or store. Where the
    // device lacks support, the surface keeps its actions.
    if ((flags & kSurfaceCreateMemoryless) != 0 && GetGraphicsCaps().hasMemorylessRenderTextures)
    {
        surface->loadAction = kGfxRTLoadActionDontCare;
        surface->storeAction = kGfxRTStoreActionDontCare;
    }
    MakeReferenceCell(*surface);
    ClampSamples(*surface);
    // Must be set before EnsureTextureCreated, which reads it: with a nonzero renderbuffer no GL
    // texture name is generated for the surface.
    surface->buffer = renderbuffer;
    surface->format = format;
    surface->stencilBuffer = 0;
    if (GLESTexture* record = EnsureTextureCreated(api, surface))
    {
        record->format = format;
        // `given` is the same object as `surface`, whose size was just set from desc. Updating an
        // existing surface to 640 x 480 therefore records 640 x 480, while a newly allocated one
        // records 1 x 1.
        record->width = given != nullptr ? given->width : 1;
        record->height = given != nullptr ? given->height : 1;
        record->depth = 1;
        record->mipCount = 1;
    }
    return surface;
}

RenderSurfaceGLES* CreateUpdateRenderSurface(ApiGLES& api, RenderSurfaceGLES* surface, bool isColor, TextureDimension dim,
                                             TextureID textureID, GLuint renderbuffer, GLenum internalFormat,
                                             uint32_t flags, const RenderSurfaceDesc& desc)
{
    return CreateUpdateRenderSurface(api, surface, isColor, dim, textureID, renderbuffer,
                                     gl::GetGraphicsFormatFromGL(internalFormat), flags, desc);
}

TextureID TextureIDFromSurface(RenderSurfaceGLES* surface, GLuint texture)
{
    TextureID id = surface != nullptr ? surface->textureID : TextureID();
    // No GL texture to adopt: the surface's own ID goes back as it is, possibly invalid, and its
    // record stays untouched.
    if (texture == 0)
        return id;
    if (!id.IsValid())
        id = GetRealGfxDevice().CreateTextureID();
    // The surface's texture may have been made again under a new name.
    GLESTexture* record = QueryTexture(id);
    if (record == nullptr)
    {
        // Only a new record is given the 2D target; one that exists keeps the target it was made
        // with.
        record = FindOrCreateTexture(id);
        record->target = GL_TEXTURE_2D;
    }
    record->texture = texture;
    record->format = surface != nullptr ? surface->format : kFormatRGBA8_UNorm;
    record->width = surface != nullptr ? surface->width : 1;
    record->height = surface != nullptr ? surface->height : 1;
    record->depth = 1;
    record->mipCount = 1;
    return id;
}

void FillRenderTargetSetup(GfxRenderTargetSetup& setup, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    setup = GfxRenderTargetSetup();
    setup.color[0] = color;
    setup.colorCount = color != nullptr ? 1 : 0;
    setup.depth = depth;
    setup.mipLevel = 0;
    setup.cubemapFace = -1;
    setup.depthSlice = 0;
    setup.flags = 0;
}

GraphicsFormat GetSurfaceFormat(const RenderSurfaceGLES& surface)
{
    if (!surface.backBuffer)
        return surface.format;
    // For the back buffer the surface's own format field is ignored; just its sRGB flag still
    // matters.
    return GetColorSurfaceFormat(GetRealGfxDevice().GetDefaultRTFormat(), (surface.flags & kSurfaceCreateSRGB) != 0);
}

bool NeedsResolve(ApiGLES& api, const RenderSurfaceGLES& source, GraphicsFormat destinationFormat)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    // With either extension the driver resolves multisampled rendering into the texture by itself.
    // This is tested first, so it also rules out the float case below.
    const bool autoResolve = api.QueryExtension("GL_EXT_multisampled_render_to_texture")
        || api.QueryExtension("GL_IMG_multisampled_render_to_texture");
    if (!caps.hasMultisample || autoResolve)
        return false;
    // True when exactly one side is a float format, even for a single-sampled source: a half-float
    // surface read into an RGBA8 target is resolved.
    if (caps.hasBlitFramebuffer && IsIEEE754Format(GetSurfaceFormat(source)) != IsIEEE754Format(destinationFormat))
        return true;
    // GL reports 0 samples for a framebuffer without multisampling, hence the test against 0 here,
    // while a surface's own count is 1 in that case. The back buffer's framebuffer must be bound
    // when this is asked.
    if (source.backBuffer)
        return api.Get(GL_SAMPLES) > 0;
    return source.samples > 1;
}
} // namespace gles
