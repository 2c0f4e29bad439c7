// The wrapper's texture, sampler, renderbuffer and framebuffer calls on
// llvmpipe, read back through GL itself.

#include "Runtime/GfxDevice/opengles/ApiGLES.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/opengles/DeviceStateGLES.h"
#include "Runtime/GfxDevice/opengles/GfxContextGLES.h"
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
// One entry per blit in call order, so the length also tells how many blits a single wrapper call
// needed.
std::vector<GLenum> s_BlitFilters;
// The pointer the slot held before SetUp replaced it; RecordBlit forwards to it so that the pixels
// are really copied.
decltype(ApiGLES::glBlitFramebuffer) s_Blit = nullptr;
void GL_APIENTRY RecordBlit(GLint a, GLint b, GLint c, GLint d, GLint e, GLint f, GLint g, GLint h, GLbitfield mask, GLenum filter)
{
    s_BlitFilters.push_back(filter);
    s_Blit(a, b, c, d, e, f, g, h, mask, filter);
}

// Asks the driver directly and not the wrapper, so a cache that disagrees with GL shows up as a
// failed comparison.
GLint Get(GLenum name)
{
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

// Reads the texture bound to the target on the active unit. The caller must have the right texture
// bound there, or the answer describes another one.
GLint TexParameter(GLenum target, GLenum name)
{
    GLint value = 0;
    glGetTexParameteriv(target, name, &value);
    return value;
}

// Sets up a context, a wrapper at the ES 3.1 AEP level and a context manager whose default
// framebuffer serves as the fallback when tests delete theirs. Recording is limited to blits;
// other results are read back from GL.
class ApiGLESTexturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Context.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        ASSERT_NE(m_Context, nullptr) << "EGL with Mesa's llvmpipe is required";
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Context.get()));
        m_Api = std::make_unique<ApiGLES>();
        int level = kGfxLevelES31AEP;
        m_Api->Init(GetCurrentContextGLES(), level);
        ASSERT_EQ(level, kGfxLevelES31AEP);
        m_Contexts.MakeCurrent(*m_Api, GfxContextGLES::kEngineContext);
        // The vector is file-level and would otherwise still hold the filters of the previous
        // test.
        s_BlitFilters.clear();
        // The original pointer must be saved before the slot is overwritten, or RecordBlit would
        // end up calling itself.
        s_Blit = m_Api->glBlitFramebuffer;
        m_Api->glBlitFramebuffer = &RecordBlit;
    }
    void TearDown() override
    {
        // A test must not leave a GL error pending. Tests that provoke errors on purpose therefore
        // drain them before they end.
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        m_Api.reset();
        // Several tests switch capabilities off and rely on this reset to give the next test the
        // defaults.
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
    // A framebuffer of the wrapper with the texture's level 0 as colour.
    gl::Handle TextureFramebuffer(GLuint texture)
    {
        // glFramebufferTexture2D works on the bound framebuffer, so the new one is bound for
        // drawing and stays bound on return. The caller owns the handle and has to delete it.
        gl::Handle framebuffer = m_Api->CreateFramebuffer();
        m_Api->BindFramebuffer(gl::kDrawFramebuffer, framebuffer);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        return framebuffer;
    }
    // Leaves the framebuffer bound for reading. Pixels take four bytes, so rows meet GL's default
    // pack alignment of 4 without padding: 2 x 2 gives 16 contiguous bytes, bottom row first.
    std::vector<uint8_t> ReadPixels(gl::Handle framebuffer, int width, int height)
    {
        m_Api->BindFramebuffer(gl::kReadFramebuffer, framebuffer);
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }

    std::unique_ptr<eagl::EAGLContext> m_Context;
    std::unique_ptr<ApiGLES> m_Api;
    GfxContextGLES m_Contexts;
};

TEST_F(ApiGLESTexturesTest, BlockFormatsDropTheirSmallestLevels)
{
    // PVRTC 2 bpp (16-pixel blocks), ETC2 (4) and RGBA8 (1) asked for 8 levels.
    struct Case
    {
        GraphicsFormat format;
        int used;
    };
    // Levels smaller than one block are dropped. From 128 the sizes run 128, 64, 32, 16, 8, 4, 2,
    // 1: blocks of 16 keep the first 4, blocks of 4 keep 6, and single pixels keep all 8.
    const Case cases[] = { { kFormatRGB_PVRTC_2BPP_UNorm, 4 }, { kFormatRGB_ETC2_UNorm, 6 }, { kFormatRGBA8_UNorm, 8 } };
    for (const Case& c : cases)
    {
        GLuint texture = m_Api->GenTexture();
        EXPECT_EQ(m_Api->CreateTexture(texture, GL_TEXTURE_2D, c.format, 8, 128, 128, 1, 1), c.used) << c.format;
        m_Api->DeleteTexture(texture);
    }
    // The rejected format leaves errors behind that TearDown would otherwise report.
    while (glGetError() != GL_NO_ERROR)
        ; // llvmpipe has no PVRTC

    // With max-level control all levels are allocated and the reduced count
    // is the last sampled; without it only the reduced count is allocated.
    int used = 0;
    GLuint texture = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGB_ETC2_UNorm, 7, 64, 64, 1, 1, &used);
    // The seven levels are 64, 32, 16, 8, 4, 2 and 1 pixels wide; the five down to 4 still hold a
    // whole block.
    EXPECT_EQ(used, 5);
    m_Api->BindTexture(texture, GL_TEXTURE_2D);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS), 7);
    // The maximum level is a zero-based index, so five usable levels end at 4, while all seven
    // stay allocated.
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 4);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    // Storage already there: nothing changes.
    EXPECT_EQ(m_Api->CreateTexture(texture, GL_TEXTURE_2D, kFormatRGB_ETC2_UNorm, 1, 64, 64, 1, 1), 1);
    // The repeated call returns the count for its own request, 1, but must not apply it to storage
    // that already exists.
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL), 4);
    m_Api->DeleteTexture(texture);

    // Switched off after the first half has used it; TearDown restores the capabilities.
    GetGraphicsCapsGLES().hasTextureMaxLevel = false;
    texture = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGB_ETC2_UNorm, 7, 64, 64, 1, 1, &used);
    m_Api->BindTexture(texture, GL_TEXTURE_2D);
    // Sampling cannot be limited to the usable levels now, so the two levels below block size must
    // not be allocated at all.
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_LEVELS), 5);
    m_Api->DeleteTexture(texture);
}

TEST_F(ApiGLESTexturesTest, UploadsReadBackAndTheUnitsTextureIsPutBack)
{
    GLuint held = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 2, 2, 1, 1, nullptr);
    // Occupies unit 0, so that a temporary bind which is not undone becomes visible in the queries
    // below.
    m_Api->BindTexture(0, held, GL_TEXTURE_2D);
    GLuint texture = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 2, 2, 1, 1, nullptr);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_TEXTURE_BINDING_2D)), held) << "the temporary bind is undone";

    // Four different pixels, so swapped rows or columns would show in the comparison.
    const uint8_t image[16] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 40 };
    m_Api->TextureImage(texture, GL_TEXTURE_2D, 0, 0, kFormatRGBA8_UNorm, 2, 2, 1, sizeof(image), image);
    const uint8_t corner[4] = { 1, 2, 3, 4 };
    // Replaces the one pixel at x 1, y 1 and leaves the other three as uploaded.
    m_Api->TextureSubImage(texture, GL_TEXTURE_2D, 0, 0, kFormatRGBA8_UNorm, 1, 1, 0, 1, 1, 1, sizeof(corner), corner);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_TEXTURE_BINDING_2D)), held);
    gl::Handle framebuffer = TextureFramebuffer(texture);
    std::vector<uint8_t> expected(image, image + 16);
    // Pixel (1, 1) of a 2-wide image has index 1 * 2 + 1 = 3 and so starts at byte 3 * 4 = 12.
    std::copy(corner, corner + 4, expected.begin() + 12);
    EXPECT_EQ(ReadPixels(framebuffer, 2, 2), expected);
    // The framebuffer is still bound for drawing and reading, so the default one is passed in to
    // take its place.
    m_Api->DeleteFramebuffer(framebuffer, m_Contexts.GetDefaultFBO());

    // A cube face goes to its own image.
    GLuint cube = m_Api->CreateTexture(GL_TEXTURE_CUBE_MAP, kFormatRGBA8_UNorm, 1, 1, 1, 1, 1, nullptr);
    // Faces count in GL's order +X, -X, +Y, -Y, so face 3 is the negative Y image attached below.
    m_Api->TextureImage(cube, GL_TEXTURE_CUBE_MAP, 0, 3, kFormatRGBA8_UNorm, 1, 1, 1, 4, corner);
    framebuffer = m_Api->CreateFramebuffer();
    m_Api->BindFramebuffer(gl::kReadFramebuffer, framebuffer);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_CUBE_MAP_NEGATIVE_Y, cube, 0);
    uint8_t face[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, face);
    EXPECT_EQ(std::vector<uint8_t>(face, face + 4), std::vector<uint8_t>(corner, corner + 4));
    m_Api->DeleteFramebuffer(framebuffer, m_Contexts.GetDefaultFBO());
    for (GLuint* name : { &held, &texture, &cube })
        m_Api->DeleteTexture(*name);
}

TEST_F(ApiGLESTexturesTest, DeletingATextureUnbindsItFromEveryUnitAndKeepsTheActiveUnit)
{
    GLuint texture = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 1, 1, 1, 1, nullptr);
    m_Api->BindTexture(0, texture, GL_TEXTURE_2D);
    m_Api->BindTexture(3, texture, GL_TEXTURE_2D);
    // The active unit is neither of the two that hold the texture, so unbinding has to leave unit
    // 2 and come back to it.
    m_Api->ActiveTextureUnit(2);
    m_Api->DeleteTexture(texture);
    EXPECT_EQ(texture, gl::kInvalidName);
    EXPECT_EQ(Get(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    for (int unit : { 0, 3 })
    {
        // Switches units behind the wrapper's back. Unit 2 is made active again after the loop, so
        // that GL matches what the wrapper remembers before it is called again.
        glActiveTexture(GL_TEXTURE0 + unit);
        EXPECT_EQ(Get(GL_TEXTURE_BINDING_2D), 0) << unit;
    }
    glActiveTexture(GL_TEXTURE2);
    GLuint none = 0;
    m_Api->DeleteTexture(none);
    EXPECT_EQ(none, 0u) << "name 0 is ignored";
}

TEST_F(ApiGLESTexturesTest, SamplingStateOfTexturesAndSamplerObjects)
{
    const GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    ASSERT_TRUE(caps.hasAnisoFilter) << "llvmpipe filters anisotropically";
    // Three levels are the full chain of a 4 x 4 texture: 4, 2 and 1.
    GLuint texture = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 3, 4, 4, 1, 1, nullptr);
    GfxTextureSamplingParams params = {};
    params.filter = kTexFilterTrilinear;
    params.wrapU = kTexWrapClamp;
    params.wrapV = kTexWrapMirror;
    params.wrapW = kTexWrapRepeat;
    // Deliberately far beyond what a device offers, to reach the clamp.
    params.anisoLevel = 1000;
    params.hasMipMaps = true;
    params.shadowSamplingMode = kShadowSamplingCompareDepths;
    m_Api->TextureSampler(texture, GL_TEXTURE_2D, params, kTexColorSpaceLinear);
    // Creation put the unit's former texture back, so these reads depend on TextureSampler leaving
    // the texture bound.
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R), GL_REPEAT);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    GLfloat aniso = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    EXPECT_EQ(static_cast<int>(aniso), caps.maxAnisoLevel) << "clamped to the device's maximum";
    // Back to one tap: an earlier level must not stay behind (llvmpipe's
    // anisotropic filter blurs even a texel-for-texel draw).
    for (int level : {1, 0})
    {
        // Raises the level first in both rounds, so that the 1.0 below must come from the second
        // call and not from an earlier state.
        params.anisoLevel = 9;
        m_Api->TextureSampler(texture, GL_TEXTURE_2D, params, kTexColorSpaceLinear);
        params.anisoLevel = level;
        m_Api->TextureSampler(texture, GL_TEXTURE_2D, params, kTexColorSpaceLinear);
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
        // GL rejects an anisotropy below 1, so a level of 0 has to arrive as 1.0 as well.
        EXPECT_EQ(aniso, 1.0f) << level;
    }
    params.anisoLevel = 1000;
    // Comparison and decode state are checked just where the device has them; the next test covers
    // their absence.
    if (caps.hasShadowSamplers)
    {
        EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE), GL_COMPARE_REF_TO_TEXTURE);
        EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC), GL_LEQUAL);
    }
    if (caps.hasSRGBDecode)
    {
        // Asking for linear colour space turns the sRGB conversion off, so stored values are
        // sampled as they are.
        EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT), GL_SKIP_DECODE_EXT);
    }
    // One entry per output channel: red reads blue, green stays, blue reads red and alpha is the
    // constant 1.
    const FormatSwizzle swizzle[4] = { kFormatSwizzleB, kFormatSwizzleG, kFormatSwizzleR, kFormatSwizzle1 };
    m_Api->TextureSwizzle(texture, GL_TEXTURE_2D, swizzle);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R), GL_BLUE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A), GL_ONE);
    m_Api->DeleteTexture(texture);

    // A sampler object: filtered as a texture without mips, no comparison.
    GLuint sampler = m_Api->CreateSampler(kTexFilterTrilinear, kTexWrapRepeat, kTexWrapClamp, kTexWrapClamp, 4);
    GLint value = 0;
    glGetSamplerParameteriv(sampler, GL_TEXTURE_MIN_FILTER, &value);
    // The same trilinear setting gave GL_LINEAR_MIPMAP_LINEAR on the texture with mips. A sampler
    // object takes the filter without mips, which leaves GL_LINEAR.
    EXPECT_EQ(value, GL_LINEAR);
    glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_CLAMP_TO_EDGE);
    glGetSamplerParameterfv(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    EXPECT_EQ(aniso, 4.0f);
    m_Api->BindSampler(5, sampler);
    m_Api->DeleteSampler(sampler);
    EXPECT_EQ(sampler, gl::kInvalidName);
    // GL reports the sampler binding of the active unit, so unit 5 has to be active for the query.
    glActiveTexture(GL_TEXTURE5);
    EXPECT_EQ(Get(GL_SAMPLER_BINDING), 0) << "unbound before it went";
    glActiveTexture(GL_TEXTURE0);
}

// Without a capability its state is left as GL keeps it (or, for
// mirror-once, falls back to mirroring).
TEST_F(ApiGLESTexturesTest, SamplingStateSkipsWhatTheDeviceLacks)
{
    // A reference to the global capabilities, so the changes below reach the wrapper at once.
    GraphicsCapsGLES& caps = GetGraphicsCapsGLES();
    const GraphicsCapsGLES saved = caps;
    caps.hasMirrorOnce = false;
    caps.hasAnisoFilter = false;
    caps.hasShadowSamplers = false;
    caps.hasSRGBDecode = false;
    caps.has3DTexture = false;
    GLuint texture = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 4, 4, 1, 1, nullptr);
    GfxTextureSamplingParams params = {};
    params.filter = kTexFilterBilinear;
    params.wrapU = kTexWrapMirrorOnce;
    params.wrapV = kTexWrapClamp;
    params.wrapW = kTexWrapClamp;
    params.anisoLevel = 8;
    params.shadowSamplingMode = kShadowSamplingCompareDepths;
    m_Api->TextureSampler(texture, GL_TEXTURE_2D, params, kTexColorSpaceLinear);
    // Put back before the checks, because the decode check further down asks what the device
    // really supports.
    caps = saved;
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S), GL_MIRRORED_REPEAT) << "mirror-once falls back to mirror";
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_WRAP_R), GL_REPEAT) << "no 3D textures: R untouched";
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    GLfloat aniso = 0;
    glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &aniso);
    // 1.0 is GL's initial value, which shows that the requested level of 8 was not sent.
    EXPECT_EQ(aniso, 1.0f) << "no anisotropic filtering";
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE), GL_NONE) << "no shadow samplers";
    // Querying this parameter without the extension would raise a GL error, and TearDown would
    // report it.
    if (caps.hasSRGBDecode)
    {
        EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_SRGB_DECODE_EXT), GL_DECODE_EXT) << "no decode control";
    }
    m_Api->DeleteTexture(texture);
}

TEST_F(ApiGLESTexturesTest, RenderbuffersAndFramebufferDeletion)
{
    GLuint renderbuffer = m_Api->CreateRenderbuffer(4, kFormatD24_UInt_S8_UInt, 8, 8);
    EXPECT_EQ(Get(GL_RENDERBUFFER_BINDING), 0) << "left unbound";
    // Creation leaves nothing bound, while the parameter queries need the renderbuffer bound.
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    GLint value = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &value);
    // GL may allocate more samples than requested, so 4 is a lower bound.
    EXPECT_GE(value, 4);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &value);
    EXPECT_EQ(value, GL_DEPTH24_STENCIL8);
    m_Api->DeleteRenderbuffer(renderbuffer);
    EXPECT_EQ(renderbuffer, gl::kInvalidName);
    // The renderbuffer was still bound when it was deleted, and the binding must not keep its
    // name.
    EXPECT_EQ(Get(GL_RENDERBUFFER_BINDING), 0);

    // Deleting the bound framebuffer binds the default one first; deleting
    // the default one itself binds name 0.
    gl::Handle defaultFramebuffer = m_Api->CreateFramebuffer();
    gl::Handle other = m_Api->CreateFramebuffer();
    // Drawing and reading are separate binding points, and the deletion has to deal with both.
    m_Api->BindFramebuffer(gl::kDrawFramebuffer, other);
    m_Api->BindFramebuffer(gl::kReadFramebuffer, other);
    m_Api->DeleteFramebuffer(other, defaultFramebuffer);
    // The whole handle is reset, its context as well as its name.
    EXPECT_EQ(other, gl::Handle{});
    EXPECT_EQ(static_cast<GLuint>(Get(GL_DRAW_FRAMEBUFFER_BINDING)), defaultFramebuffer.name);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_READ_FRAMEBUFFER_BINDING)), defaultFramebuffer.name);
    // The default framebuffer cannot stand in for itself, so this call ends at name 0.
    m_Api->DeleteFramebuffer(defaultFramebuffer, defaultFramebuffer);
    EXPECT_EQ(Get(GL_DRAW_FRAMEBUFFER_BINDING), 0);
    // The wrapper's cached binding has to agree with GL, or a later bind could be dropped by
    // mistake.
    EXPECT_EQ(m_Api->GetFramebufferBinding(gl::kDrawFramebuffer).name, 0u);
}

// Covers three routes: an equal-size copy, a scaled copy that must resolve first, and the short
// form that takes just a size. After the first and third, state that the blit had to change is
// compared with what was set before.
TEST_F(ApiGLESTexturesTest, BlitsChooseTheirFilterAndLeaveBindingsAndReadBufferAsFound)
{
    // A multisampled red source, a 4 x 4 and a 2 x 2 destination.
    gl::Handle source = m_Api->CreateFramebuffer();
    GLuint color = m_Api->CreateRenderbuffer(4, kFormatRGBA8_UNorm, 4, 4);
    m_Api->BindFramebuffer(gl::kDrawFramebuffer, source);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    const float red[4] = { 1, 0, 0, 1 };
    // The source is still the bound draw framebuffer at this point, so the clear turns it red.
    m_Api->Clear(GL_COLOR_BUFFER_BIT, red, false, 1, 0);
    GLuint full = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 4, 4, 1, 1, nullptr);
    GLuint small = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 2, 2, 1, 1, nullptr);
    GLuint between = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 4, 4, 1, 1, nullptr);
    gl::Handle fullFramebuffer = TextureFramebuffer(full);
    gl::Handle smallFramebuffer = TextureFramebuffer(small);
    // Single-sampled and as large as the source, so it can take an unscaled resolve.
    gl::Handle temporary = TextureFramebuffer(between);

    // Has no attachment and takes part in no blit; it marks the draw binding that the blit has to
    // restore.
    gl::Handle elsewhere = m_Api->CreateFramebuffer();
    m_Api->BindFramebuffer(gl::kDrawFramebuffer, elsewhere);
    m_Api->BindFramebuffer(gl::kReadFramebuffer, fullFramebuffer);
    const RectT<int> all(0, 0, 4, 4);
    m_Api->BlitFramebuffer(source, 3, fullFramebuffer, temporary, all, all, gl::kFramebufferTypeColor);
    EXPECT_EQ(s_BlitFilters, std::vector<GLenum>{ GL_NEAREST }) << "same size: nearest, even when multisampled";
    // Both the wrapper's record and GL's own binding are compared, since restoring one without the
    // other would break later binds.
    EXPECT_EQ(m_Api->GetFramebufferBinding(gl::kDrawFramebuffer), elsewhere);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_DRAW_FRAMEBUFFER_BINDING)), elsewhere.name);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_READ_FRAMEBUFFER_BINDING)), fullFramebuffer.name);

    // Scaled from a multisampled source without scaled resolves: resolved
    // into the temporary framebuffer, then filtered.
    ASSERT_FALSE(GetGraphicsCapsGLES().hasScaledMultisampleBlit);
    s_BlitFilters.clear();
    // OpenGL ES does not allow scaling while it resolves samples. So 4 x 4 is first resolved into
    // the temporary at equal size with nearest, and then shrunk to 2 x 2 with linear.
    m_Api->BlitFramebuffer(source, 3, smallFramebuffer, temporary, all, RectT<int>(0, 0, 2, 2), gl::kFramebufferTypeColor);
    EXPECT_EQ(s_BlitFilters, (std::vector<GLenum>{ GL_NEAREST, GL_LINEAR }));
    // Four red pixels show that the colour made it through both steps.
    EXPECT_EQ(ReadPixels(smallFramebuffer, 2, 2), std::vector<uint8_t>({ 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 }));

    // The short form: the whole size; the source's read buffer is put back.
    m_Api->BindFramebuffer(gl::kReadFramebuffer, fullFramebuffer);
    // The read buffer belongs to the bound framebuffer, so the bind above must come first. With
    // GL_NONE there is no colour to read, and the blit has to select a buffer for the copy.
    glReadBuffer(GL_NONE);
    s_BlitFilters.clear();
    m_Api->BlitFramebuffer(fullFramebuffer, 3, smallFramebuffer, 2, 2, gl::kFramebufferTypeColor);
    // Source and destination areas are both 2 x 2, so nothing is scaled and nearest is chosen.
    EXPECT_EQ(s_BlitFilters, std::vector<GLenum>{ GL_NEAREST });
    EXPECT_EQ(Get(GL_READ_BUFFER), GL_NONE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Framebuffers go before the textures and the renderbuffer attached to them. Those still bound
    // are replaced by the default framebuffer.
    for (gl::Handle* framebuffer : { &source, &fullFramebuffer, &smallFramebuffer, &temporary, &elsewhere })
        m_Api->DeleteFramebuffer(*framebuffer, m_Contexts.GetDefaultFBO());
    for (GLuint* texture : { &full, &small, &between })
        m_Api->DeleteTexture(*texture);
    m_Api->DeleteRenderbuffer(color);
}

TEST_F(ApiGLESTexturesTest, SparseTexturesRefuseSizesOffThePageGrid)
{
    // llvmpipe has no sparse pages: any size is refused, with the message.
    LogCapture log;
    GLuint texture = m_Api->GenTexture();
    // Starting at -1 shows that the zeros checked below were written by the call even though it
    // failed.
    int tileWidth = -1, tileHeight = -1, sparseLevels = -1;
    EXPECT_FALSE(m_Api->CreateSparseTexture(texture, GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 256, 256, 1, tileWidth, tileHeight,
                                            sparseLevels));
    EXPECT_EQ(tileWidth, 0);
    EXPECT_EQ(sparseLevels, 0);
    EXPECT_TRUE(log.Contains("Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is 0x0; "
                             "trying to create texture of size 256x256")) << log.Text();
    // Asking about page sizes may leave errors pending, and TearDown expects none.
    while (glGetError() != GL_NO_ERROR)
        ;
    // A generated name becomes a texture when it is first bound, so it is bound here before its
    // parameters are read.
    glBindTexture(GL_TEXTURE_2D, texture);
    EXPECT_EQ(TexParameter(GL_TEXTURE_2D, GL_TEXTURE_IMMUTABLE_FORMAT), GL_FALSE) << "nothing allocated";
    m_Api->DeleteTexture(texture);
}

TEST_F(ApiGLESTexturesTest, SetTextureBindsInlineSamplersByKeyOnlyWithCompute)
{
    DeviceStateGLES state;
    // SetTexture works through the wrapper stored in the state, so this must be set before the
    // first call.
    state.api = m_Api.get();
    GLuint texture = m_Api->CreateTexture(GL_TEXTURE_2D, kFormatRGBA8_UNorm, 1, 1, 1, 1, 1, nullptr);
    // Key 0x25: bilinear, wrap U clamp, V mirror, W repeat.
    gles::SetTexture(state, texture, GL_TEXTURE_2D, 2, 0x25);
    EXPECT_EQ(state.activeUnit, 2);
    // A count that reaches one past the highest unit used: unit 2 gives 3.
    EXPECT_EQ(state.unitsInUse, 3u);
    EXPECT_EQ(Get(GL_ACTIVE_TEXTURE), GL_TEXTURE2);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_TEXTURE_BINDING_2D)), texture);
    // Samplers are created on demand and kept in the state under their key, which lets other units
    // share them.
    const GLuint sampler = state.samplers[0x25];
    ASSERT_NE(sampler, 0u);
    EXPECT_EQ(static_cast<GLuint>(Get(GL_SAMPLER_BINDING)), sampler);
    GLint value = 0;
    glGetSamplerParameteriv(sampler, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_MIRRORED_REPEAT);
    glGetSamplerParameteriv(sampler, GL_TEXTURE_MAG_FILTER, &value);
    EXPECT_EQ(value, GL_LINEAR);
    // The same key on another unit reuses the sampler.
    gles::SetTexture(state, texture, GL_TEXTURE_2D, 4, 0x25);
    // Unit 4 is active now, and the same name there shows that no second sampler was made for the
    // key.
    EXPECT_EQ(static_cast<GLuint>(Get(GL_SAMPLER_BINDING)), sampler);
    // A key of 512 or more takes sampler 0.
    gles::SetTexture(state, texture, GL_TEXTURE_2D, 4, 600);
    EXPECT_EQ(Get(GL_SAMPLER_BINDING), 0);

    // Without compute the sampler binding is left alone.
    GetGraphicsCapsGLES().shaderCaps &= ~(1u << 14);
    gles::SetTexture(state, texture, GL_TEXTURE_2D, 4, 0x25);
    // The 0 is left over from key 600. Binding by key would have put the existing sampler for 0x25
    // here.
    EXPECT_EQ(Get(GL_SAMPLER_BINDING), 0);
    // The remembered key must stay at 600 too, since it describes what is really bound to the
    // unit.
    EXPECT_EQ(state.textures[4].samplerKey, 600u);
    // Unit 2 still holds the sampler from the first call, so it is released there before the
    // sampler is deleted.
    m_Api->BindSampler(2, 0);
    m_Api->DeleteSampler(state.samplers[0x25]);
    m_Api->DeleteTexture(texture);
}
} // namespace
