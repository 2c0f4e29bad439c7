/*
 * Turns the feature level and the extension list into a capability mask for each graphics format.
 * InitFormatFeatures has to run first, because InitFormatCaps reads the texture flags it fills; it
 * relies in turn on the level, the GPU flag and the packed depth-stencil flag being set already.
 * InitLegacyFormatTables then reduces the masks in caps.formatCaps to yes or no tables for the
 * older texture and render texture enums.
 */
#include "Runtime/GfxDevice/opengles/FormatCapsGLES.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <cstring>

namespace
{
const uint32_t kSample = 2;
const uint32_t kRandomWrite = 4;
const uint32_t kBlend = 8;
const uint32_t kRender = 16;
// The bits combine by or: 2, 8 and 16 give 26 here, and a format that also allows random writes
// has 30.
const uint32_t kSampleBlendRender = kSample | kBlend | kRender;
const uint32_t kBlendRender = kBlend | kRender;
// DeviceStateGLES.cpp tests the same bit of shaderCaps before it binds samplers, so the two
// constants must agree.
const uint32_t kShaderCapsCompute = 1u << 14;

bool InRange(int level, int first, int last)
{
    return level >= first && level <= last;
}

// The extension tests of one detection run: "ext" is the [ext] form that
// "force-clamped" turns off.
struct Tests
{
    const ExtensionQueryGLES& extensions;
    bool clamped;
    // Ignores the clamp. A test that has to respect it uses ext or checks clamped itself.
    bool has(const char* name) const { return extensions.Has(name); }
    bool ext(const char* name) const { return !clamped && extensions.Has(name); }
};
} // namespace

namespace gles
{
void InitFormatFeatures(const ExtensionQueryGLES& extensions, bool clamped, GraphicsCapsGLES& gles)
{
    const Tests t { extensions, clamped };
    const int level = gles.featureLevel;
    const bool es2 = IsGfxLevelES2(level);

    // ES 2 has to list both extensions, as one flag stands for plain and PVRTC sRGB textures
    // alike.
    gles.hasSRGB = !es2 || (t.has("GL_EXT_sRGB") && t.has("GL_EXT_pvrtc_sRGB"));
    gles.hasMirrorOnce = InRange(level, 11, 12) || t.ext("GL_EXT_texture_mirror_clamp_to_edge")
        || t.ext("GL_ARB_texture_mirror_clamp_to_edge") || t.ext("GL_EXT_texture_mirror_clamp") || t.ext("GL_ATI_texture_mirror_once");
    gles.hasDepthTexture = !es2 || t.has("GL_OES_depth_texture") || t.has("GL_GOOGLE_depth_texture")
        || t.has("WEBGL_depth_texture") || t.has("GL_WEBGL_depth_texture") || t.has("GL_ARB_depth_texture");
    // On an ES 2 Adreno, a missing cube map depth extension also rules out depth-stencil textures,
    // while plain depth textures stay available.
    const bool adrenoES2Restriction = es2 && gles.isAdrenoGpu && !t.has("GL_OES_depth_texture_cube_map");
    gles.hasDepthStencilTexture = gles.hasDepthTexture && gles.hasPackedDepthStencil && !adrenoES2Restriction;
    // Comparison samplers are core from OpenGL ES 3.0.
    gles.hasShadowSamplers = !es2 || t.has("GL_EXT_shadow_samplers");
    if (clamped)
    {
        // With the clamp on, extensions no longer count and the level alone decides.
        gles.hasHalfTexture = gles.hasFloatTexture = gles.hasPackedFloatTexture = !es2;
    }
    else
    {
        gles.hasHalfTexture = !es2 || t.has("GL_OES_texture_half_float");
        gles.hasFloatTexture = !es2 || t.has("GL_OES_texture_float");
        gles.hasPackedFloatTexture = !es2 || t.has("GL_APPLE_texture_packed_float") || t.has("GL_NV_packed_float");
    }
    gles.hasNonlinearDepth = t.ext("GL_NV_depth_nonlinear");
}

void InitFormatCaps(const ExtensionQueryGLES& extensions, bool clamped, const GraphicsCapsGLES& gles,
    uint32_t formatCaps[kGraphicsFormatCount])
{
    const Tests t { extensions, clamped };
    const int level = gles.featureLevel;
    const bool ne2 = !IsGfxLevelES2(level);
    const bool d = IsGfxLevelCore(level);
    const bool es3 = IsGfxLevelES3Plus(level);
    const bool c = (gles.shaderCaps & kShaderCapsCompute) != 0;
    // Many formats get random write only on core levels with compute, while a shorter list needs
    // compute alone. On an ES 3 level with compute, format 13 ends at 26 and format 16 at 30.
    const bool cd = c && d;
    const bool rg = ne2 || t.has("GL_EXT_texture_rg");
    const bool n16 = !(es3 && !t.has("GL_EXT_texture_norm16"));
    // Rendering to the 16-bit normalised formats is tested apart from sampling them: outside the
    // core levels it needs the extension.
    const bool rn16 = d || t.has("GL_EXT_texture_norm16");
    const bool sn = d || t.has("GL_EXT_render_snorm");
    const bool ht = gles.hasHalfTexture;
    const bool ft = gles.hasFloatTexture;
    const bool pf = gles.hasPackedFloatTexture;
    const bool fr = d || t.ext("GL_EXT_color_buffer_float");
    const bool fb = d || t.ext("WEBGL_color_buffer_float") || t.ext("GL_EXT_color_buffer_float");
    bool hr = d;
    if (!hr && !clamped)
    {
        // The full float extension covers half floats too, except on Adreno 3xx, which the
        // renderer string identifies. Such a device does not reach the half-float test below,
        // because listing the full extension has already chosen this branch.
        if (t.has("GL_EXT_color_buffer_float"))
            hr = !(gles.isAdrenoGpu && std::strstr(gles.rendererString.c_str(), "Adreno (TM) 3") != nullptr);
        else if (t.has("GL_EXT_color_buffer_half_float"))
            hr = es3 || (t.has("GL_EXT_texture_rg") && t.has("GL_OES_texture_half_float"));
    }
    // Used for format 48 and free of the Adreno exception. On an "Adreno (TM) 330" that lists the
    // float extension, formats 45 and 46 lose blend and render while 48 keeps them.
    const bool hr2 = d || t.ext("GL_EXT_color_buffer_float") || t.ext("GL_EXT_color_buffer_half_float");
    const bool pr = !clamped && (es3 || t.has("GL_APPLE_texture_packed_float")) && t.has("GL_APPLE_color_buffer_packed_float");
    bool pr3 = d || level == kGfxLevelES31AEP;
    if (!pr3 && !clamped)
    {
        // Levels 2 and 3 need just an extension that makes the format renderable. The remaining
        // levels need Apple's texture and render extensions together, or the NV one that covers
        // both.
        if (InRange(level, 2, 3))
            pr3 = t.has("GL_EXT_color_buffer_float") || t.has("GL_APPLE_color_buffer_packed_float");
        else
            pr3 = (t.has("GL_APPLE_texture_packed_float") && t.has("GL_APPLE_color_buffer_packed_float")) || t.has("GL_NV_packed_float");
    }
    // A 32-bit float target can be renderable without being blendable, so formats 49 to 52 take
    // the blend bit only with this extension. Format 49 with rendering and sampling but neither
    // blending nor compute gets 16 + 2 = 18.
    const bool fbl = t.has("GL_EXT_float_blend");
    const bool swizzle = gles.hasTextureSwizzle;

    // Gives the value or 0, so that the conditions of one format can be joined with or.
    auto bit = [](bool on, uint32_t value) { return on ? value : 0u; };
    // Assigns the whole mask rather than adding to it, so all the bits of a format have to be
    // given in one call.
    auto set = [&](std::initializer_list<int> formats, uint32_t value) {
        for (int format : formats)
            formatCaps[format] = value;
    };
    // Both ends are included.
    auto setRange = [&](int first, int last, uint32_t value) {
        for (int format = first; format <= last; ++format)
            formatCaps[format] = value;
    };

    // Formats that no call below names, such as 0, 58 and 75, keep this 0 and count as
    // unsupported.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        formatCaps[format] = 0;

    set({ 1 }, bit(t.has("GL_EXT_texture_sRGB_R8"), kSample));
    set({ 2 }, bit(t.has("GL_EXT_texture_sRGB_RG8"), kSample));
    set({ 3, 4 }, bit(InRange(level, 2, 12) || t.has("GL_EXT_sRGB"), kSampleBlendRender));
    set({ 5, 6 }, bit(rg, kSampleBlendRender) | bit(cd, kRandomWrite));
    set({ 7, 53, 54, 55, 87 }, kSampleBlendRender);
    set({ 8 }, kSampleBlendRender | bit(c, kRandomWrite));
    set({ 9, 10 }, bit(sn, kBlendRender) | bit(ne2, kSample) | bit(cd, kRandomWrite));
    set({ 11 }, bit(ne2, kSample) | bit(d, kBlendRender));
    set({ 12 }, bit(sn, kBlendRender) | bit(ne2, kSample) | bit(c, kRandomWrite));
    set({ 13, 14, 17, 18, 29, 30, 33, 34, 38, 42 }, bit(ne2, kSampleBlendRender) | bit(cd, kRandomWrite));
    set({ 15, 19, 31, 35, 39, 43, 90, 91, 92 }, bit(ne2, kSampleBlendRender));
    set({ 16, 20, 32, 36, 37, 40, 41, 44 }, bit(ne2, kSampleBlendRender) | bit(c, kRandomWrite));
    set({ 21, 22, 24 }, bit(rn16, kBlendRender) | bit(n16, kSample) | bit(cd, kRandomWrite));
    set({ 23, 27 }, bit(n16, kSample) | bit(d, kBlendRender));
    set({ 25, 26, 28 }, bit(n16, kSample) | bit(sn, kBlendRender) | bit(cd, kRandomWrite));
    set({ 45, 46 }, bit(hr, kBlendRender) | bit(ht && rg, kSample) | bit(cd, kRandomWrite));
    set({ 47 }, bit(d, kBlendRender) | bit(ht, kSample));
    set({ 48 }, bit(ht, kSample) | bit(hr2, kBlendRender) | bit(c, kRandomWrite));
    set({ 49 }, bit(fr, kRender) | bit(fr && fbl, kBlend) | bit(ft && rg, kSample) | bit(c, kRandomWrite));
    set({ 50 }, bit(fr, kRender) | bit(fr && fbl, kBlend) | bit(ft && rg, kSample) | bit(cd, kRandomWrite));
    set({ 51 }, bit(d, kRender) | bit(d && fbl, kBlend) | bit(ft, kSample));
    set({ 52 }, bit(fb, kRender) | bit(fb && fbl, kBlend) | bit(ft, kSample) | bit(c, kRandomWrite));
    set({ 56, 57 }, bit(!(IsGfxLevelES2(level) && !t.has("GL_EXT_texture_type_2_10_10_10_REV")), kSampleBlendRender) | bit(cd, kRandomWrite));
    set({ 59 }, bit(pf, kSample) | bit(pr, kBlendRender));
    set({ 60 }, bit(pf, kSample) | bit(pr3, kBlendRender) | bit(cd, kRandomWrite));
    set({ 61 }, bit(IsGfxLevelES2(level) || (rg && swizzle), kSample));
    set({ 62 }, bit(swizzle && n16, kSample));
    set({ 63, 65 }, bit(swizzle, kSample));
    // Texture swizzle is enough by itself, since it can exchange red and blue when the texture is
    // sampled.
    const bool bgra = d || swizzle || t.has("GL_APPLE_texture_format_BGRA8888") || t.has("GL_EXT_texture_format_BGRA8888")
        || t.has("GL_IMG_texture_format_BGRA8888");
    set({ 64, 66 }, bit(bgra, kSample));
    setRange(67, 74, bit(ne2, kSample));
    set({ 76, 77 }, bit(ne2, kSample));
    set({ 88 }, bit(gles.hasDepth24, kSampleBlendRender));
    set({ 89 }, bit(gles.hasPackedDepthStencil, kSampleBlendRender));

    // The sRGB and linear DXT formats are decided separately. Core levels have both without an
    // extension test; elsewhere the clamp turns both off.
    const bool dxtSRGB = d || (!clamped && (t.has("GL_EXT_sRGB") || t.has("GL_NV_sRGB_formats") || gles.isIntelGpu
        || t.has("WEBGL_compressed_texture_s3tc_srgb")));
    const bool dxt = d || (!clamped && (t.has("GL_EXT_texture_compression_s3tc") || t.has("WEBGL_compressed_texture_s3tc")
        || t.has("WEBKIT_WEBGL_compressed_texture_s3tc")));
    set({ 93, 95, 97 }, bit(dxtSRGB, kSample));
    set({ 94, 96, 98 }, bit(dxt, kSample));
    setRange(99, 102, bit(d || t.ext("GL_ARB_texture_compression_rgtc") || t.ext("GL_EXT_texture_compression_rgtc"), kSample));
    // Levels 9 to 12 pass by number, so the clamp does not affect them; other levels depend on the
    // extension.
    setRange(103, 106, bit(InRange(level, 9, 12) || t.ext("GL_ARB_texture_compression_bptc"), kSample));
    set({ 107, 109, 111, 113 }, bit(t.ext("GL_EXT_pvrtc_sRGB"), kSample));
    set({ 108, 110, 112, 114 }, bit(t.ext("GL_IMG_texture_compression_pvrtc") || t.ext("WEBGL_compressed_texture_pvrtc"), kSample));
    set({ 115, 116 }, bit(t.ext("GL_AMD_compressed_ATC_texture") || t.ext("GL_ATI_texture_compression_atitc")
        || t.ext("WEBGL_compressed_texture_atc"), kSample));
    // ETC2 decoders also read ETC1 data, so format 117 accepts either flag, while 118 to 127 need
    // ETC2.
    const bool etc1 = t.ext("GL_OES_compressed_ETC1_RGB8_texture") || t.ext("WEBGL_compressed_texture_etc1");
    // The AMD test overrides the level: at level 11 an AMD device gets none of formats 118 to 127,
    // and 117 only through an ETC1 extension.
    const bool etc2 = !gles.isAMDGpu
        && (InRange(level, 10, 12) || es3 || t.ext("GL_ARB_ES3_compatibility") || t.ext("WEBGL_compressed_texture_es3"));
    set({ 117 }, bit(etc1 || etc2, kSample));
    setRange(118, 127, bit(etc2, kSample));
    // The extension must be listed at every level. The clamp is waived for ES 3.1 with the Android
    // Extension Pack, which includes ASTC LDR.
    const bool astc = (level == kGfxLevelES31AEP || !clamped)
        && (t.has("GL_KHR_texture_compression_astc_ldr") || t.has("WEBGL_compressed_texture_astc_ldr"));
    setRange(128, 139, bit(astc, kSample));
    set({ 141, 142 }, kBlendRender);
    set({ 143 }, bit(gles.hasDepthTexture, kRender));
    set({ 144 }, bit(gles.hasShadowSamplers, kRender));
}

void InitLegacyFormatTables(GraphicsCaps& caps)
{
    // Reads caps.formatCaps, so the masks must be complete before this runs. Lookups go through
    // the linear variant of each old format; the sRGB variant is not consulted.
    auto usage = [&](GraphicsFormat format) { return caps.formatCaps[format]; };
    for (int format = 0; format < kTexFormatTotalCount; ++format)
        caps.supportsTextureFormat[format]
            = (usage(GetGraphicsFormat(static_cast<TextureFormat>(format), kTexColorSpaceLinear)) & kSample) != 0;
    for (int format = 0; format < kRTFormatCount; ++format)
    {
        // The three answers come from separate bits: a mask of 18 reports a render texture as
        // supported, but without random write or blending. Whether it can also be sampled is not
        // checked here.
        const uint32_t mask = usage(GetGraphicsFormat(static_cast<RenderTextureFormat>(format), kTexColorSpaceLinear));
        caps.supportsRenderTextureFormat[format] = (mask & kRender) != 0;
        caps.supportsRandomWriteOnRenderTextureFormat[format] = (mask & kRandomWrite) != 0;
        caps.supportsBlendingOnRenderTextureFormat[format] = (mask & kBlend) != 0;
    }
}
} // namespace gles
