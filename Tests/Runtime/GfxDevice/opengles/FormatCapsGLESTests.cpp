/*
 * Checks how a feature level, a list of extension names and a clamp switch become per-format usage
 * masks, and how the older format tables follow from those masks. The table tests need no GL
 * context: they build a capability record by hand, run InitFormatFeatures on it and hand the same
 * record to InitFormatCaps. The driver test instead starts a GL ES 3 context, lets ApiGLES fill
 * the global caps and tries the claimed uses on real textures and framebuffers. In a mask 2 means
 * sampled, 4 written from shaders, 8 blended and 16 rendered, so 26 is 2 + 8 + 16 and 30 adds
 * shader writes.
 */
#include "Runtime/GfxDevice/opengles/FormatCapsGLES.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>
#include <string>

namespace
{
// Answers extension queries from a list given in the test, so a row can have exactly the
// extensions it names, whatever driver the machine has.
class ExtensionSet : public ExtensionQueryGLES
{
public:
    explicit ExtensionSet(const char* names)
    {
        // Stream extraction splits at whitespace, so "GL_EXT_texture_norm16 GL_EXT_render_snorm"
        // becomes two names and "" becomes an empty set, which is how a row asks for a level
        // without extensions.
        std::istringstream in(names);
        std::string name;
        while (in >> name)
            m_Names.insert(name);
    }
    // Compares whole names. A listed name that merely begins with the one asked for is no match,
    // unlike a substring search in a joined extension string.
    bool Has(const char* name) const override { return m_Names.count(name) != 0; }

private:
    std::set<std::string> m_Names;
};

// The GL ES section as the detection leaves it for a level without any
// extension: the rules the format table reads besides the extensions.
GraphicsCapsGLES CapsOfLevel(int level)
{
    GraphicsCapsGLES gles;
    gles.featureLevel = level;
    const bool es3 = IsGfxLevelES3Plus(level);
    // ES 2.0 gets no swizzle here, which is why the alpha-only row at level 1 has to work through
    // GL_ALPHA, while level 2 uses the red swizzle.
    gles.hasTextureSwizzle = es3 || (level >= kGfxLevelCore33 && level <= kGfxLevelCore45);
    gles.hasDepth24 = gles.hasPackedDepthStencil = !IsGfxLevelES2(level);
    // The two ES levels are named one by one because the desktop levels below core 4.3 lie above
    // them in number and have no compute. A plain lower bound from ES 3.1 up would wrongly include
    // those.
    const bool compute = level == kGfxLevelES31 || level == kGfxLevelES31AEP || level >= kGfxLevelCore43;
    gles.shaderCaps = compute ? (1u << 14) : 0;
    return gles;
}

// The special condition of a row, one at a time. The last value is no GPU: it takes the texture
// swizzle away from a level that would have it.
enum Gpu { kAnyGpu, kAdreno3xx, kAMD, kIntel, kNoSwizzle };

// One row of the table: the inputs of the detection and the exact mask expected for a single
// format. The format is a plain index into the usage array, so it must stay below
// kGraphicsFormatCount.
struct Case
{
    int level;
    const char* extensions;
    // Passed unchanged to both detection functions. With it, S3TC at level 2 drops from 2 to 0
    // although the extension is listed.
    bool clamped;
    Gpu gpu;
    int format;
    uint32_t expected;
};

// Runs the whole detection for one row and picks out one mask. The capability record is built anew
// on each call, so no flag carries over from the row before.
uint32_t UsageOf(const Case& c)
{
    GraphicsCapsGLES gles = CapsOfLevel(c.level);
    if (c.gpu == kAdreno3xx)
    {
        // Both the family flag and the model name are set for this condition. Its row shows the
        // effect: GL_EXT_color_buffer_float gives format 45 the mask 26 elsewhere, but 2 here.
        gles.isAdrenoGpu = true;
        gles.rendererString = "Adreno (TM) 330";
    }
    gles.isAMDGpu = c.gpu == kAMD;
    gles.isIntelGpu = c.gpu == kIntel;
    // Has to come after CapsOfLevel, which switches the swizzle on for ES 3. Without it format 61
    // at level 2 falls from 2 to 0, as there is no other path to alpha-only sampling there.
    if (c.gpu == kNoSwizzle)
        gles.hasTextureSwizzle = false;
    const ExtensionSet extensions(c.extensions);
    // Writes its feature flags into the record, so it runs before InitFormatCaps receives that
    // record. Swapping the two calls would compute the masks from flags that are not yet set.
    gles::InitFormatFeatures(extensions, c.clamped, gles);
    // Left uninitialised on purpose of the call below: rows that expect 0 rely on InitFormatCaps
    // writing a zero for unsupported formats, not on a cleared array.
    uint32_t usage[kGraphicsFormatCount];
    gles::InitFormatCaps(extensions, c.clamped, gles, usage);
    return usage[c.format];
}

// Compares whole masks, so a bit too many fails just as a missing one does.
TEST(FormatCapsGLES, UsageByLevelExtensionsAndSwitch)
{
    // Many rows come in groups that differ in one input, which pins a rule to its cause. Format 49
    // at level 2 is 2 without extensions, 18 (2 + 16) once it can be rendered, 26 when
    // GL_EXT_float_blend adds the 8, and 30 at level 3, where shader writes add the 4. When adding
    // a rule, add the neighbour that must not change as well.
    const Case cases[] = {
        // Alpha-only: through GL_ALPHA on ES 2.0, through a red swizzle elsewhere.
        { 1, "", false, kAnyGpu, 61, 2 },
        { 2, "", false, kAnyGpu, 61, 2 },
        { 2, "", false, kNoSwizzle, 61, 0 },
        // sRGB needs ES 3.0 or GL_EXT_sRGB.
        { 1, "", false, kAnyGpu, 3, 0 },
        { 1, "GL_EXT_sRGB", false, kAnyGpu, 4, 26 },
        { 2, "", false, kAnyGpu, 3, 26 },
        { 1, "", false, kAnyGpu, 1, 0 },
        { 2, "GL_EXT_texture_sRGB_R8", false, kAnyGpu, 1, 2 },
        // RGBA8 is written from shaders with compute, RG8 only on desktop levels.
        { 2, "", false, kAnyGpu, 8, 26 },
        { 3, "", false, kAnyGpu, 8, 30 },
        { 3, "", false, kAnyGpu, 6, 26 },
        { 10, "", false, kAnyGpu, 6, 30 },
        { 1, "", false, kAnyGpu, 5, 0 },
        { 1, "GL_EXT_texture_rg", false, kAnyGpu, 5, 26 },
        // Signed and integer formats.
        { 2, "", false, kAnyGpu, 9, 2 },
        { 2, "GL_EXT_render_snorm", false, kAnyGpu, 9, 26 },
        { 8, "", false, kAnyGpu, 11, 26 },
        { 1, "", false, kAnyGpu, 13, 0 },
        { 2, "", false, kAnyGpu, 16, 26 },
        { 3, "", false, kAnyGpu, 16, 30 },
        { 3, "", false, kAnyGpu, 13, 26 },
        // 16-bit norm: not on ES 3.x without the extension.
        { 2, "", false, kAnyGpu, 21, 0 },
        { 2, "GL_EXT_texture_norm16", false, kAnyGpu, 21, 26 },
        { 1, "", false, kAnyGpu, 21, 2 },
        { 2, "GL_EXT_texture_norm16", false, kAnyGpu, 23, 2 },
        { 2, "GL_EXT_texture_norm16 GL_EXT_render_snorm", false, kAnyGpu, 25, 26 },
        // Half floats.
        { 2, "", false, kAnyGpu, 45, 2 },
        { 2, "GL_EXT_color_buffer_float", false, kAnyGpu, 45, 26 },
        { 2, "GL_EXT_color_buffer_float", false, kAdreno3xx, 45, 2 },
        { 2, "GL_EXT_color_buffer_half_float", false, kAnyGpu, 45, 26 },
        { 1, "GL_EXT_color_buffer_half_float GL_OES_texture_half_float", false, kAnyGpu, 45, 0 },
        { 1, "GL_EXT_color_buffer_half_float GL_OES_texture_half_float GL_EXT_texture_rg", false, kAnyGpu, 45, 26 },
        { 2, "GL_EXT_color_buffer_float", true, kAnyGpu, 45, 2 },
        { 1, "GL_OES_texture_half_float", true, kAnyGpu, 48, 0 },
        { 1, "GL_OES_texture_half_float", false, kAnyGpu, 48, 2 },
        { 2, "GL_EXT_color_buffer_half_float", false, kAnyGpu, 48, 26 },
        { 2, "GL_EXT_color_buffer_half_float", false, kAnyGpu, 47, 2 },
        // Floats: rendered with GL_EXT_color_buffer_float, blended with GL_EXT_float_blend.
        { 2, "", false, kAnyGpu, 49, 2 },
        { 2, "GL_EXT_color_buffer_float", false, kAnyGpu, 49, 18 },
        { 2, "GL_EXT_color_buffer_float GL_EXT_float_blend", false, kAnyGpu, 49, 26 },
        { 3, "GL_EXT_color_buffer_float GL_EXT_float_blend", false, kAnyGpu, 49, 30 },
        { 3, "GL_EXT_color_buffer_float GL_EXT_float_blend", false, kAnyGpu, 50, 26 },
        { 2, "GL_EXT_color_buffer_float", true, kAnyGpu, 52, 2 },
        { 2, "WEBGL_color_buffer_float", false, kAnyGpu, 52, 18 },
        { 2, "GL_EXT_color_buffer_float", false, kAnyGpu, 51, 2 },
        { 8, "", false, kAnyGpu, 51, 18 },
        // Packed formats.
        { 1, "", false, kAnyGpu, 56, 0 },
        { 1, "GL_EXT_texture_type_2_10_10_10_REV", false, kAnyGpu, 56, 26 },
        { 2, "", false, kAnyGpu, 59, 2 },
        { 2, "GL_APPLE_color_buffer_packed_float", false, kAnyGpu, 59, 26 },
        { 2, "GL_APPLE_color_buffer_packed_float", true, kAnyGpu, 59, 2 },
        { 1, "", false, kAnyGpu, 59, 0 },
        { 2, "", false, kAnyGpu, 60, 2 },
        { 4, "", false, kAnyGpu, 60, 26 },
        { 2, "GL_EXT_color_buffer_float", false, kAnyGpu, 60, 26 },
        { 1, "GL_NV_packed_float", false, kAnyGpu, 60, 26 },
        // BGRA.
        { 1, "", false, kAnyGpu, 66, 0 },
        { 1, "GL_EXT_texture_format_BGRA8888", false, kAnyGpu, 66, 2 },
        { 2, "", false, kAnyGpu, 64, 2 },
        { 2, "", false, kAnyGpu, 70, 2 },
        { 1, "", false, kAnyGpu, 70, 0 },
        // Depth and stencil.
        { 1, "", false, kAnyGpu, 88, 0 },
        { 2, "", false, kAnyGpu, 89, 26 },
        { 1, "", false, kAnyGpu, 143, 0 },
        { 1, "GL_OES_depth_texture", false, kAnyGpu, 143, 16 },
        // Shadow maps: comparison samplers are core from OpenGL ES 3.0, an extension before.
        { 1, "", false, kAnyGpu, 144, 0 },
        { 1, "GL_EXT_shadow_samplers", false, kAnyGpu, 144, 16 },
        { 2, "", false, kAnyGpu, 144, 16 },
        { 2, "", false, kAnyGpu, 90, 26 },
        // Compressed families.
        { 2, "", false, kAnyGpu, 94, 0 },
        { 2, "GL_EXT_texture_compression_s3tc", false, kAnyGpu, 94, 2 },
        { 2, "GL_EXT_texture_compression_s3tc", true, kAnyGpu, 94, 0 },
        { 8, "", false, kAnyGpu, 98, 2 },
        { 2, "", false, kIntel, 93, 2 },
        { 2, "", true, kIntel, 93, 0 },
        { 2, "GL_EXT_texture_compression_rgtc", false, kAnyGpu, 100, 2 },
        { 2, "GL_EXT_texture_compression_rgtc", true, kAnyGpu, 100, 0 },
        { 9, "", false, kAnyGpu, 105, 2 },
        { 8, "", false, kAnyGpu, 105, 0 },
        { 2, "GL_ARB_texture_compression_bptc", false, kAnyGpu, 103, 2 },
        { 2, "GL_IMG_texture_compression_pvrtc", false, kAnyGpu, 110, 2 },
        { 2, "GL_IMG_texture_compression_pvrtc", false, kAnyGpu, 109, 0 },
        { 2, "GL_EXT_pvrtc_sRGB", false, kAnyGpu, 109, 2 },
        { 2, "GL_AMD_compressed_ATC_texture", false, kAnyGpu, 116, 2 },
        { 1, "", false, kAnyGpu, 117, 0 },
        { 1, "GL_OES_compressed_ETC1_RGB8_texture", false, kAnyGpu, 117, 2 },
        { 1, "GL_OES_compressed_ETC1_RGB8_texture", false, kAnyGpu, 118, 0 },
        { 2, "", false, kAnyGpu, 118, 2 },
        { 2, "", false, kAnyGpu, 127, 2 },
        { 2, "", false, kAMD, 118, 0 },
        { 2, "", false, kAMD, 117, 0 },
        { 8, "", false, kAnyGpu, 118, 0 },
        { 8, "GL_ARB_ES3_compatibility", false, kAnyGpu, 118, 2 },
        { 2, "GL_KHR_texture_compression_astc_ldr", false, kAnyGpu, 128, 2 },
        { 2, "GL_KHR_texture_compression_astc_ldr", true, kAnyGpu, 139, 0 },
        { 4, "GL_KHR_texture_compression_astc_ldr", true, kAnyGpu, 139, 2 },
        // Formats without a use and the automatic ones.
        { 12, "", false, kAnyGpu, 0, 0 },
        { 12, "", false, kAnyGpu, 58, 0 },
        { 12, "", false, kAnyGpu, 75, 0 },
        { 12, "", false, kAnyGpu, 80, 0 },
        { 12, "", false, kAnyGpu, 86, 0 },
        { 12, "", false, kAnyGpu, 140, 0 },
        { 12, "", false, kAnyGpu, 145, 0 },
        { 1, "", false, kAnyGpu, 141, 24 },
        { 1, "", false, kAnyGpu, 142, 24 },
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure, and the streamed
    // inputs identify the row, since the macro itself would show nothing but two numbers.
    for (const Case& c : cases)
        EXPECT_EQ(UsageOf(c), c.expected) << "level " << c.level << " [" << c.extensions << "]" << (c.clamped ? " clamped" : "")
                                          << " gpu " << c.gpu << " format " << c.format;
}

// Calls InitFormatFeatures repeatedly on one record. This also checks that the flags are worked
// out anew on each call instead of being added to what an earlier call found.
TEST(FormatCapsGLES, FeatureFlagsOfTheFormatRules)
{
    GraphicsCapsGLES gles = CapsOfLevel(1);
    gles::InitFormatFeatures(ExtensionSet(""), false, gles);
    EXPECT_FALSE(gles.hasSRGB);
    EXPECT_FALSE(gles.hasDepthTexture);
    EXPECT_FALSE(gles.hasMirrorOnce);
    gles::InitFormatFeatures(ExtensionSet("GL_EXT_sRGB GL_EXT_pvrtc_sRGB GL_OES_depth_texture GL_OES_packed_depth_stencil"), false, gles);
    EXPECT_TRUE(gles.hasSRGB);
    EXPECT_TRUE(gles.hasDepthTexture);
    // Packed depth-stencil comes from the detection, not from here.
    EXPECT_FALSE(gles.hasDepthStencilTexture);
    // Sets by hand what the detection would have found. The depth texture extension is present
    // too, so on this GPU the cube-map extension is the one condition still open in the next two
    // calls.
    gles.hasPackedDepthStencil = true;
    gles.isAdrenoGpu = true;
    gles::InitFormatFeatures(ExtensionSet("GL_OES_depth_texture"), false, gles);
    EXPECT_FALSE(gles.hasDepthStencilTexture) << "ES 2.0 Adreno without cube-map depth textures";
    gles::InitFormatFeatures(ExtensionSet("GL_OES_depth_texture GL_OES_depth_texture_cube_map"), false, gles);
    EXPECT_TRUE(gles.hasDepthStencilTexture);

    GraphicsCapsGLES es3 = CapsOfLevel(2);
    gles::InitFormatFeatures(ExtensionSet("GL_EXT_texture_mirror_clamp_to_edge GL_NV_depth_nonlinear"), false, es3);
    EXPECT_TRUE(es3.hasMirrorOnce);
    EXPECT_TRUE(es3.hasNonlinearDepth);
    // The same record and extensions as just before, now clamped: both flags must go from true
    // back to false, so the function has to write the negative result too.
    gles::InitFormatFeatures(ExtensionSet("GL_EXT_texture_mirror_clamp_to_edge GL_NV_depth_nonlinear"), true, es3);
    EXPECT_FALSE(es3.hasMirrorOnce);
    EXPECT_FALSE(es3.hasNonlinearDepth);
    // No extension is listed and the clamp is on, yet the mirror mode is there: at this level it
    // comes from the level itself, which the clamp leaves alone.
    GraphicsCapsGLES core44 = CapsOfLevel(11);
    gles::InitFormatFeatures(ExtensionSet(""), true, core44);
    EXPECT_TRUE(core44.hasMirrorOnce);
}

// Sets three masks by hand and checks the boolean tables derived from them. RGB24 is left
// untouched and must come out unsupported.
TEST(FormatCapsGLES, LegacyTablesFollowTheUsageMasks)
{
    GraphicsCaps caps;
    caps.formatCaps[kFormatRGBA8_UNorm] = 26;
    // Sampled and shader-writable, but without the 16 and the 8. It shows that random write is
    // derived from its own bit: it must be true for ARGBHalf while rendering and blending are
    // false.
    caps.formatCaps[kFormatRGBA16_SFloat] = 2 | 4;
    caps.formatCaps[kFormatAlpha8_UNorm] = 2;
    gles::InitLegacyFormatTables(caps);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatRGBA32]);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatAlpha8]);
    EXPECT_FALSE(caps.supportsTextureFormat[kTexFormatRGB24]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGB32]);
    EXPECT_TRUE(caps.supportsBlendingOnRenderTextureFormat[kRTFormatARGB32]);
    EXPECT_FALSE(caps.supportsRandomWriteOnRenderTextureFormat[kRTFormatARGB32]);
    EXPECT_FALSE(caps.supportsRenderTextureFormat[kRTFormatARGBHalf]);
    EXPECT_TRUE(caps.supportsRandomWriteOnRenderTextureFormat[kRTFormatARGBHalf]);
    EXPECT_FALSE(caps.supportsBlendingOnRenderTextureFormat[kRTFormatARGBHalf]);
}

// Gives its test a current GL ES 3 context and an initialised ApiGLES. Init fills the process-wide
// caps that the test reads, so TearDown has to empty them again.
class FormatCapsGLESDriverTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Context.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        // A failed ASSERT leaves SetUp at once and skips the test body, but GoogleTest still calls
        // TearDown, which therefore has to work with m_Api unset.
        ASSERT_NE(m_Context, nullptr) << "EGL with Mesa's llvmpipe is required";
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Context.get()));
        m_Api = std::make_unique<ApiGLES>();
        int level = kGfxLevelES31AEP;
        m_Api->Init(GetCurrentContextGLES(), level);
        // Read back after Init instead of assuming the level asked for; the test accepts anything
        // from ES 3.1 up.
        m_Level = level;
    }
    void TearDown() override
    {
        // The wrapper goes first, while its context is still current. The global caps are emptied
        // next, so that a later test does not see this driver's formats, and the context is
        // released last.
        m_Api.reset();
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
    // Makes a 16 x 16 texture of the format's table row; true when GL took it.
    bool AllocateTexture(GraphicsFormat format, GLuint& texture)
    {
        // Takes the internal format from the wrapper's own translation table, so a wrong table row
        // shows up here as a GL error. The texture name is handed out even on failure, and the
        // caller deletes it in both cases.
        const gl::FormatDesc& desc = m_Api->translate.GetFormatDesc(format);
        m_Api->glGenTextures(1, &texture);
        m_Api->glBindTexture(GL_TEXTURE_2D, texture);
        // GL keeps errors until they are fetched, and one call returns one of them. The queue is
        // drained first so that an error left by an earlier format is not blamed on this
        // allocation.
        while (m_Api->glGetError() != GL_NO_ERROR)
            ;
        m_Api->glTexStorage2D(GL_TEXTURE_2D, 1, desc.internalFormat, 16, 16);
        return m_Api->glGetError() == GL_NO_ERROR;
    }

    std::unique_ptr<eagl::EAGLContext> m_Context;
    std::unique_ptr<ApiGLES> m_Api;
    int m_Level = 0;
};

// The real driver is the reference: what the table calls sampled can be
// allocated with its row, what it calls rendered completes a framebuffer.
TEST_F(FormatCapsGLESDriverTest, LlvmpipeAcceptsWhatTheUsageTableClaims)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    ASSERT_GE(m_Level, kGfxLevelES31);
    // The level is at least ES 3.1, so RGBA8 has the shader-write bit (30), while its sRGB twin
    // stays at 26.
    EXPECT_EQ(caps.formatCaps[kFormatRGBA8_UNorm], 30u);
    EXPECT_EQ(caps.formatCaps[kFormatRGBA8_sRGB], 26u);
    EXPECT_EQ(caps.formatCaps[118], 2u) << "ETC2 is core GL ES 3";
    EXPECT_EQ(caps.formatCaps[kFormatNone], 0u);
    EXPECT_TRUE(caps.supportsTextureFormat[kTexFormatRGBA32]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatARGB32]);
    EXPECT_TRUE(caps.supportsRenderTextureFormat[kRTFormatDefault]);

    GLuint framebuffer = 0;
    m_Api->glGenFramebuffers(1, &framebuffer);
    m_Api->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    int sampled = 0, rendered = 0;
    // Leaves out format 0, which has no use, and stops before 141 and 142, the automatic formats,
    // which have no sampled bit in their mask of 24.
    for (int format = 1; format < 141; ++format)
    {
        const uint32_t usage = caps.formatCaps[format];
        if ((usage & 2) == 0 && (usage & 16) == 0)
            continue;
        const GraphicsFormat graphicsFormat = static_cast<GraphicsFormat>(format);
        GLuint texture = 0;
        EXPECT_TRUE(AllocateTexture(graphicsFormat, texture)) << "format " << format << " has usage " << usage;
        ++sampled;
        // The table marks sRGB RGB and the three-channel integer formats as
        // renderable on every level, which GL ES drivers refuse.
        const bool esUnrenderable = format == 3 || format == 15 || format == 19 || format == 31 || format == 35
            || format == 39 || format == 43;
        // Rendering is tried with this format as the sole attachment, so the completeness result
        // speaks for it alone.
        if ((usage & 16) != 0 && !esUnrenderable)
        {
            GLenum attachment = GL_COLOR_ATTACHMENT0;
            // A packed format goes to the combined attachment point; depth without stencil and
            // stencil without depth each have their own. Testing depth first is what separates the
            // packed case from stencil alone.
            if (IsDepthFormat(graphicsFormat))
                attachment = IsStencilFormat(graphicsFormat) ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT;
            else if (IsStencilFormat(graphicsFormat))
                attachment = GL_STENCIL_ATTACHMENT;
            m_Api->glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture, 0);
            EXPECT_EQ(m_Api->glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE))
                << "format " << format << " is marked renderable";
            // Detached so that the next format, which may use another attachment point, is not
            // judged together with this one.
            m_Api->glFramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, 0, 0);
            ++rendered;
        }
        m_Api->glDeleteTextures(1, &texture);
    }
    m_Api->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    m_Api->glDeleteFramebuffers(1, &framebuffer);
    // Lower bounds that keep the loop from passing by doing nothing: with an empty usage table
    // every format would be skipped and no expectation inside would run.
    EXPECT_GT(sampled, 60);
    EXPECT_GT(rendered, 30);
}
} // namespace
