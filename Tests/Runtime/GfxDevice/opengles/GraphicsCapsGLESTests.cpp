/*
 * Checks how the GL wrapper turns a requested feature level, the driver's strings and limits, the
 * command line switches and the shell's hooks into two process-wide records, one for GL and one
 * shared with other subsystems. The fixture makes an ES 3 context current, Start creates the
 * wrapper and runs the first detection, and Redetect runs it again on the same wrapper with
 * injected strings. Start therefore has to come before Redetect. Whatever a test changes, such as
 * switches, hooks or injected strings, has to be in place before the detection that should see it.
 * TearDown resets this shared state so that no test inherits another's.
 */
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include "Platform/EAGL/EAGLContext.h"
#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Utilities/Argv.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace
{
// The renderer string to answer with; null passes the query on to the driver.
const char* s_Renderer = nullptr;
// The extension string an ES 2.0 level reads; null: the driver's.
const char* s_Extensions = nullptr;
decltype(ApiGLES::glGetString) s_GetString = nullptr;
// Replaces two of the driver's strings independently of each other and forwards all other names,
// so version and vendor stay real while a phone's renderer or extension list is played in.
const GLubyte* GL_APIENTRY InjectedRenderer(GLenum name)
{
    if (name == GL_RENDERER && s_Renderer != nullptr)
        return reinterpret_cast<const GLubyte*>(s_Renderer);
    if (name == GL_EXTENSIONS && s_Extensions != nullptr)
        return reinterpret_cast<const GLubyte*>(s_Extensions);
    return s_GetString(name);
}
// GL_MAX_SAMPLES as a driver without multisampling answers it.
decltype(ApiGLES::glGetIntegerv) s_GetIntegerv = nullptr;
void GL_APIENTRY ZeroMaxSamples(GLenum name, GLint* value)
{
    // The real query runs first, so all other limits keep the driver's values and only the sample
    // maximum is overwritten.
    s_GetIntegerv(name, value);
    if (name == GL_MAX_SAMPLES)
        *value = 0;
}

// The switches keep the array they are given, so it lives for the run.
const char* s_Argv[] = { "player", "-force-clamped" };

// The records, switches and hooks are global, while the context and the wrapper belong to the
// fixture object and are new for each test.
class GraphicsCapsGLESTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Context.reset(eagl::EAGLContext::InitWithAPI(eagl::kEAGLRenderingAPIOpenGLES3));
        // A failed assertion here skips the test body but not TearDown, which therefore has to
        // cope with a wrapper that was never created.
        ASSERT_NE(m_Context, nullptr) << "EGL with Mesa's llvmpipe is required";
        ASSERT_TRUE(eagl::EAGLContext::SetCurrentContext(m_Context.get()));
    }
    void TearDown() override
    {
        // A count of 1 passes the program name alone, which hides the switch behind it in the
        // array. A count of 2 turns the switch on.
        SetupArgv(1, s_Argv);
        s_Renderer = nullptr;
        s_Extensions = nullptr;
        SetGfxDeviceShellHooks(GfxDeviceShellHooks{});
        // The wrapper is destroyed while its context is still current. The context itself is
        // released later, together with the fixture object.
        m_Api.reset();
        GetGraphicsCapsGLES() = GraphicsCapsGLES{};
        GraphicsCaps::CleanupGraphicsCapsMemory();
        eagl::EAGLContext::SetCurrentContext(nullptr);
    }
    // Creates the wrapper as the device does and returns the final level.
    int Start(int requested)
    {
        m_Api = std::make_unique<ApiGLES>();
        int level = requested;
        // The level goes in as a variable because Init may change it; the caller gets what it was
        // afterwards.
        m_Api->Init(GetCurrentContextGLES(), level);
        return level;
    }
    // Runs the detection again with the renderer string replaced.
    int Redetect(int requested, const char* renderer)
    {
        // Only the real function may be saved. On a second call the entry already holds
        // InjectedRenderer, and saving that would make the function forward to itself without end.
        if (m_Api->glGetString != &InjectedRenderer)
            s_GetString = m_Api->glGetString;
        // Null brings the driver's own renderer back, so a test can change extensions or switches
        // alone. s_Extensions is left as the test set it.
        s_Renderer = renderer;
        m_Api->glGetString = &InjectedRenderer;
        int level = requested;
        GetGraphicsCapsGLES().featureLevel = requested;
        gles::InitCaps(*m_Api, GetGraphicsCaps(), level);
        return level;
    }

    std::unique_ptr<eagl::EAGLContext> m_Context;
    std::unique_ptr<ApiGLES> m_Api;
};

// Names and descriptors come from the level number and the switches, so this needs neither a
// context nor the fixture.
TEST(GfxDeviceLevelGL, NamesAndDescriptors)
{
    EXPECT_STREQ(GetGfxDeviceLevelString(0), " <OpenGL>");
    EXPECT_STREQ(GetGfxDeviceLevelString(1), " <OpenGL ES 2.0>");
    EXPECT_STREQ(GetGfxDeviceLevelString(4), " <OpenGL ES 3.1 AEP>");
    EXPECT_STREQ(GetGfxDeviceLevelString(12), " <OpenGL 4.5>");
    // The switch adds its suffix to the ES 3.0 name but leaves level 0 as it was.
    SetupArgv(2, s_Argv);
    EXPECT_STREQ(GetGfxDeviceLevelString(2), " <OpenGL ES 3.0 (no extensions)>");
    EXPECT_STREQ(GetGfxDeviceLevelString(0), " <OpenGL>");
    // There is no TearDown behind a plain test, so the switch has to be taken off by hand before
    // later tests run.
    SetupArgv(1, s_Argv);
    EXPECT_EQ(gl::GetLevelDesc(0), nullptr);
    ASSERT_NE(gl::GetLevelDesc(3), nullptr);
    EXPECT_EQ(gl::GetLevelDesc(3)->minor, 1);
    EXPECT_EQ(gl::GetLevelDesc(3)->shaderCaps, 0xCFF7u);
    EXPECT_EQ(gl::GetLevelDesc(8)->shaderCaps, 0x233FFFu);
}

TEST(GfxDeviceLevelGL, TheContextVersionCapsTheRequestedLevel)
{
    struct Case
    {
        int requested, major, minor, final;
    };
    // The request also decides how a version is read: 3.2 allows level 4 to a request for 4, while
    // 3.1 gives level 5 to a request for 12. A request below the allowed level stays, as 7 does on
    // 4.5, and 12 on 4.1 drops to 8.
    const Case cases[] = {
        { 2, 3, 2, 2 }, { 4, 3, 2, 4 }, { 3, 3, 0, 2 }, { 4, 2, 0, 1 }, { 2, 2, 0, 1 },
        { 12, 4, 1, 8 }, { 12, 3, 1, 5 }, { 12, 3, 3, 6 }, { 7, 4, 5, 7 }, { 12, 5, 0, 12 },
    };
    // The allowed level can lie above the request, so the smaller of the two is the final one.
    for (const Case& c : cases)
        EXPECT_EQ(std::min(c.requested, gles::AllowedLevel(c.requested, c.major, c.minor)), c.final)
            << c.requested << " on " << c.major << "." << c.minor;
}

TEST_F(GraphicsCapsGLESTest, LlvmpipeKeepsTheRequestedES3LevelAndPrintsItsStrings)
{
    // The strings are printed during detection, so the capture has to exist before Start.
    LogCapture log;
    EXPECT_EQ(Start(kGfxLevelES3), kGfxLevelES3) << "a 3.2 context still gives the 3.0 level asked for";
    EXPECT_STREQ(GetGfxDeviceLevelString(GetGraphicsCapsGLES().featureLevel), " <OpenGL ES 3.0>");
    const GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
    EXPECT_EQ(gles.majorVersion, 3);
    EXPECT_EQ(gles.contextMajorVersion, 3);
    // The context's version is recorded apart from the level: 3.2 here, though the features follow
    // level 3.0.
    EXPECT_EQ(gles.contextMinorVersion, 2);
    EXPECT_EQ(gles.apiVersionString, gles.versionString);
    // Only the beginnings of the driver's strings are compared, because the rest changes with the
    // installed Mesa.
    EXPECT_EQ(gles.versionString.substr(0, 13), "OpenGL ES 3.2");
    EXPECT_EQ(gles.driverVersionString.substr(0, 5), "Mesa ");
    EXPECT_TRUE(log.Contains("Renderer: llvmpipe"));
    EXPECT_TRUE(log.Contains("Vendor:   Mesa"));
    EXPECT_TRUE(log.Contains("Version:  OpenGL ES 3.2"));
    EXPECT_TRUE(log.Contains("GLES:     3\n"));
    EXPECT_TRUE(log.Contains("  GL_KHR_debug\n")) << "extensions one per line";

    // Level 2: no vertex array objects, no compute; ES 3.0 features.
    EXPECT_FALSE(gles.hasVertexArrayObject);
    EXPECT_FALSE(gles.hasComputeShader);
    EXPECT_TRUE(gles.hasUniformBuffer);
    EXPECT_TRUE(gles.hasCopyBuffer);
    EXPECT_EQ(gles.bufferTarget, gl::kCopyWriteBuffer);
    EXPECT_TRUE(gles.hasInstancing);
    EXPECT_TRUE(gles.hasReadDrawFramebuffer);
    EXPECT_TRUE(gles.has32BitIndexBuffer);
    EXPECT_TRUE(gles.hasMultisample);
    EXPECT_GE(gles.maxSamples, 4);
    EXPECT_FALSE(gles.hasPolygonMode);
    EXPECT_FALSE(gles.hasDebugKHR);
    EXPECT_TRUE(gles.isPvrGpu) << "PowerVR workarounds are on for every GPU here";
    EXPECT_FALSE(gles.isMaliGpu);
    EXPECT_EQ(gles.maxAttributes, 15);
    EXPECT_EQ(gles.minBufferSize, 64);
    EXPECT_NE(gles.shaderCaps & (1u << 11), 0u);
    EXPECT_NE(gles.shaderCaps & (1u << 21), 0u) << "llvmpipe has eight draw buffers";
    EXPECT_TRUE(GetGraphicsCaps().usesOpenGLTextureCoords);
    EXPECT_GE(GetGraphicsCaps().maxTextureSize, 2048);

    // The shared record carries what the GPU check and the script layer read.
    const GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_EQ(caps.rendererString.substr(0, 8), "llvmpipe");
    EXPECT_EQ(caps.vendorString, gles.vendorString);
    // The two records use this name differently. The shared one holds the whole GL version string
    // here and keeps the part that starts with Mesa in driverLibraryString.
    EXPECT_EQ(caps.driverVersionString, gles.versionString);
    EXPECT_EQ(caps.fixedVersionString.substr(0, 13), "OpenGL ES 3.2");
    EXPECT_EQ(caps.driverLibraryString.substr(0, 5), "Mesa ");
    EXPECT_EQ(caps.gles.featureLevel, kGfxLevelES3);
    EXPECT_EQ(caps.gles.majorVersion, 3);
    EXPECT_EQ(caps.gles.minorVersion, 2);
    EXPECT_EQ(caps.shaderCaps, gles.shaderCaps);
    EXPECT_EQ(caps.maxMRTs, 8);
    EXPECT_TRUE(caps.hasSRGBReadWrite);
    EXPECT_EQ(caps.npotTextureSupport, 2);
    EXPECT_EQ(caps.defaultVertexChannelMask, 134u);
    EXPECT_TRUE(caps.noDistanceSortForDefaultOpaque);
    EXPECT_GT(caps.maxTextureArraySlices, 1);
    EXPECT_LE(caps.maxTextureUnits, 32);

    // Render textures of every kind an ES 3 context can attach.
    EXPECT_TRUE(caps.hasRenderToCubemap);
    EXPECT_TRUE(caps.hasRenderToCubemapDepth);
    EXPECT_TRUE(caps.hasRenderTo2DArray);
    EXPECT_TRUE(caps.hasRenderTo3D);
    EXPECT_TRUE(caps.hasNativeDepthTexture);
    EXPECT_TRUE(caps.hasNativeShadowMap);
    EXPECT_TRUE(caps.hasMipMappedRenderTextures);
    EXPECT_TRUE(caps.hasMultiSample);
    // 1, 2, 4 (and 8) samples as far as the driver's maximum goes; llvmpipe stops at 4.
    const uint32_t samples = m_Api->Get(GL_MAX_SAMPLES) >= 8 ? 0xFu : 0x7u;
    // Bit n of the mask stands for 2 to the power of n samples. A maximum of 4 sets bits 0 to 2,
    // which is 0x7, and a maximum of 8 adds bit 3 for 0xF.
    EXPECT_EQ(caps.rtSampleCountMask[kRTFormatARGB32], samples);
    EXPECT_EQ(caps.rtSampleCountMaskSRGB[kRTFormatARGB32], samples);
}

TEST_F(GraphicsCapsGLESTest, HigherLevelsOnTheSameContext)
{
    // The context is the same as in the ES 3.0 test, so vertex array objects and compute, which
    // are off there, are on here because of the level alone.
    EXPECT_EQ(Start(kGfxLevelES31AEP), kGfxLevelES31AEP);
    const GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
    EXPECT_TRUE(gles.hasVertexArrayObject);
    EXPECT_TRUE(gles.hasComputeShader);
    EXPECT_TRUE(gles.hasIndirectDraw);
    EXPECT_GE(gles.maxShaderStorageBufferBindings, 1);
    // The record never holds more than 24 bindings, whatever the driver offers.
    EXPECT_LE(gles.maxShaderStorageBufferBindings, 24);
    EXPECT_NE(gles.shaderCaps & (1u << 14), 0u);
    EXPECT_NE(gles.shaderCaps & (1u << 15), 0u);
    EXPECT_TRUE(GetGraphicsCaps().hasRandomWriteTarget);
}

// Mesa answers an ES 2 request with 3.2: the ES 2.0 branches run on the
// 3.2 context with the level and renderer injected.
TEST_F(GraphicsCapsGLESTest, ES2LevelBranches)
{
    EXPECT_EQ(Start(kGfxLevelES2), kGfxLevelES2);
    const GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
    // On this level the record says 2.0 although the driver's context is a 3.2 one, so code that
    // goes by the recorded version takes the ES 2.0 branches.
    EXPECT_EQ(gles.contextMajorVersion, 2);
    EXPECT_EQ(gles.contextMinorVersion, 0);
    EXPECT_FALSE(gles.hasVertexArrayObject);
    EXPECT_FALSE(gles.hasFenceSync);
    EXPECT_EQ(gles.maxTransformFeedbackBufferBindings, 0);
    EXPECT_TRUE(gles.hasHighpFloatInFragment);
    // The driver counts vectors of four components and the record counts components, so 256
    // vectors would be stored as 1024.
    EXPECT_EQ(gles.maxVertexUniforms, m_Api->Get(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4);
    EXPECT_EQ(gles.shaderCaps & (1u << 10), 0u) << "no 2D arrays on ES 2.0";
    EXPECT_FALSE(GetGraphicsCaps().hasRenderTo2DArray);
    EXPECT_FALSE(GetGraphicsCaps().hasRenderTo3D) << "no layered attachments before ES 3.0";
    EXPECT_FALSE(gles.isES2Gpu);

    struct Case
    {
        const char* renderer;
        bool es2Only, mali, adreno, amd;
    };
    // The family flags and the ES 2.0-only flag are separate: both Mali renderers set the Mali
    // flag, but only the Mali-400 counts as an ES 2.0 GPU.
    const Case cases[] = {
        { "Mali-400 MP", true, true, false, false },
        { "Mali-G72", false, true, false, false },
        { "Adreno (TM) 205", true, false, true, false },
        { "ATI Radeon", false, false, false, true },
        { "PowerVR SGX 543", true, false, false, false },
    };
    for (const Case& c : cases)
    {
        // A new capture for each renderer, so the line looked for below can't come from an earlier
        // pass.
        LogCapture log;
        EXPECT_EQ(Redetect(kGfxLevelES2, c.renderer), kGfxLevelES2);
        EXPECT_EQ(gles.isES2Gpu, c.es2Only) << c.renderer;
        EXPECT_EQ(gles.isMaliGpu, c.mali) << c.renderer;
        EXPECT_EQ(gles.useMaliBufferTargets, c.mali) << c.renderer;
        EXPECT_EQ(gles.isAdrenoGpu, c.adreno) << c.renderer;
        EXPECT_EQ(gles.isAMDGpu, c.amd) << c.renderer;
        EXPECT_TRUE(log.Contains(std::string("Renderer: ") + c.renderer + "\n"));
    }
    // The ES 2.0-only list is read on level 1 only.
    Redetect(kGfxLevelES3, "Mali-400 MP");
    EXPECT_FALSE(gles.isES2Gpu);
}

TEST_F(GraphicsCapsGLESTest, SwitchesTurnExtensionsOff)
{
    Start(kGfxLevelES3);
    // The extension has to be found first, or its absence after the switch would prove nothing.
    EXPECT_TRUE(GetGraphicsCapsGLES().hasSRGBDecode) << "llvmpipe has GL_EXT_texture_sRGB_decode";
    SetupArgv(2, s_Argv);
    // Switches are read during detection, so changing them takes effect only with another pass.
    Redetect(kGfxLevelES3, nullptr);
    EXPECT_FALSE(GetGraphicsCapsGLES().hasSRGBDecode);
    EXPECT_TRUE(GetGraphicsCapsGLES().hasUniformBuffer) << "level features stay";

    // Static because the array has to outlive this body: the switches still point at it until
    // TearDown installs the other one.
    static const char* noExtensions[] = { "player", "-no-extensions" };
    SetupArgv(2, noExtensions);
    Redetect(kGfxLevelES3, nullptr);
    EXPECT_FALSE(GetGraphicsCapsGLES().hasSRGBDecode);
    EXPECT_FALSE(GetGraphicsCapsGLES().hasDisjointTimerQuery);
}

TEST_F(GraphicsCapsGLESTest, ADriverMaximumOfZeroSamplesTurnsMultisamplingAndAutoResolveOff)
{
    Start(kGfxLevelES2);
    // Only ES 2.0 levels take their extensions from this one string, so the test runs on that
    // level to control the list.
    s_Extensions = "GL_EXT_multisampled_render_to_texture GL_OES_depth_texture";
    Redetect(kGfxLevelES2, nullptr);
    // The first pass shows that the injected list turns both features on. The second changes
    // nothing but the sample maximum, so that alone must turn them off.
    EXPECT_TRUE(GetGraphicsCapsGLES().hasMultisample);
    EXPECT_TRUE(GetGraphicsCaps().hasMultiSampleAutoResolve);

    s_GetIntegerv = m_Api->glGetIntegerv;
    m_Api->glGetIntegerv = &ZeroMaxSamples;
    Redetect(kGfxLevelES2, nullptr);
    // The results are already in the records, so the real query can go back before they are
    // checked.
    m_Api->glGetIntegerv = s_GetIntegerv;
    EXPECT_FALSE(GetGraphicsCapsGLES().hasMultisample);
    // A maximum of zero is stored as one sample, which matches the mask below, where only bit 0 is
    // set.
    EXPECT_EQ(GetGraphicsCapsGLES().maxSamples, 1);
    EXPECT_FALSE(GetGraphicsCaps().hasMultiSample);
    EXPECT_FALSE(GetGraphicsCaps().hasMultiSampleAutoResolve);
    EXPECT_EQ(GetGraphicsCaps().rtSampleCountMask[kRTFormatARGB32], 1u);
}

// ES 2.0 extension strings, as a phone's driver would list them.
TEST_F(GraphicsCapsGLESTest, ES2ExtensionAlternatives)
{
    Start(kGfxLevelES2);
    struct Case
    {
        const char* extensions;
        bool clamped;
        bool halfFilter, floatFilter, advancedBlend, shaderLod;
    };
    // Float textures alone give no filtering; it takes either the desktop extension or the two
    // linear ones. Advanced blending is accepted under its KHR or NV name. The fourth and last
    // rows share one string and differ only in the switch, which turns blending off but leaves the
    // shader lod on.
    const Case cases[] = {
        { "GL_OES_texture_float GL_OES_texture_half_float", false, false, false, false, false },
        { "GL_OES_texture_float GL_OES_texture_half_float GL_ARB_texture_float", false, true, true, false, false },
        { "GL_OES_texture_float GL_OES_texture_float_linear GL_OES_texture_half_float "
          "GL_OES_texture_half_float_linear", false, true, true, false, false },
        { "GL_KHR_blend_equation_advanced GL_EXT_shader_texture_lod", false, false, false, true, true },
        { "GL_NV_blend_equation_advanced", false, false, false, true, false },
        { "GL_KHR_blend_equation_advanced GL_EXT_shader_texture_lod", true, false, false, false, true },
    };
    for (const Case& c : cases)
    {
        // Set on each pass, since the switches stay as they are until the next call.
        SetupArgv(c.clamped ? 2 : 1, s_Argv);
        s_Extensions = c.extensions;
        Redetect(kGfxLevelES2, nullptr);
        EXPECT_EQ(GetGraphicsCaps().hasHalfTextureFilter, c.halfFilter) << c.extensions;
        EXPECT_EQ(GetGraphicsCaps().hasFloatTextureFilter, c.floatFilter) << c.extensions;
        EXPECT_EQ(GetGraphicsCapsGLES().hasBlendAdvanced, c.advancedBlend) << c.extensions << " " << c.clamped;
        EXPECT_EQ(GetGraphicsCapsGLES().hasShaderTextureLod, c.shaderLod) << c.extensions;
    }
}

// The shared record's fields that the shader loader, the mesh upload and
// the render loop read.
TEST_F(GraphicsCapsGLESTest, SharedFieldsOtherSubsystemsRead)
{
    Start(kGfxLevelES2);
    const GraphicsCaps& caps = GetGraphicsCaps();
    struct Case
    {
        const char* renderer;
        const char* extensions;
        bool advancedBlend, halfVertices, stencilInDepth;
    };
    // On the Mali a packed depth-stencil extension is enough for stencil in a depth texture. The
    // Adreno rows need the cube map depth extension as well: the same first two extensions give
    // false without it and true with it.
    const Case cases[] = {
        { "Mali-400 MP", "GL_KHR_blend_equation_advanced GL_OES_depth_texture GL_OES_packed_depth_stencil", true, false, true },
        { "Mali-400 MP", "GL_OES_vertex_half_float GL_OES_depth_texture", false, true, false },
        { "Adreno (TM) 205", "GL_OES_depth_texture GL_OES_packed_depth_stencil", false, false, false },
        { "Adreno (TM) 205", "GL_OES_depth_texture GL_OES_packed_depth_stencil GL_OES_depth_texture_cube_map", false, false, true },
    };
    for (const Case& c : cases)
    {
        s_Extensions = c.extensions;
        Redetect(kGfxLevelES2, c.renderer);
        EXPECT_EQ(caps.hasBlendAdvanced, c.advancedBlend) << c.extensions;
        EXPECT_EQ(caps.vertexFormatDimensions[kVertexFormatFloat16], c.halfVertices ? 15 : 0) << c.extensions;
        // Unlike half floats, these two formats don't depend on the extension list.
        EXPECT_EQ(caps.vertexFormatDimensions[kVertexFormatFloat], 15) << c.extensions;
        EXPECT_EQ(caps.vertexFormatDimensions[kVertexFormatSInt32], 15) << c.extensions;
        EXPECT_EQ(caps.hasStencilInDepthTexture, c.stencilInDepth) << c.renderer << " " << c.extensions;
        EXPECT_EQ(caps.maxRandomWrites, 0) << "no compute on ES 2.0";
    }
    s_Extensions = nullptr;

    // Random writes: as many as both storage bindings and image units allow.
    Redetect(kGfxLevelES31AEP, nullptr);
    // With 32 storage bindings and 8 image units, the first would be cut to 24 and the smaller of
    // 24 and 8 would leave 8 random writes.
    const GLint storage = std::min<GLint>(m_Api->Get(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), 24);
    const GLint images = m_Api->Get(GL_MAX_IMAGE_UNITS);
    EXPECT_EQ(caps.maxRandomWrites, std::min(storage, images));
    EXPECT_GE(caps.maxRandomWrites, 1);
    EXPECT_EQ(caps.vertexFormatDimensions[kVertexFormatFloat16], 15);
    // Going down from the level above shows that detection writes the zero itself and doesn't keep
    // the count of the previous pass.
    Redetect(kGfxLevelES3, nullptr);
    EXPECT_EQ(caps.maxRandomWrites, 0) << "no compute on ES 3.0";
}

TEST_F(GraphicsCapsGLESTest, VideoMemoryAndGenerationComeFromTheShell)
{
    Start(kGfxLevelES3);
    EXPECT_EQ(GetGraphicsCaps().videoMemoryMB, 16.0f) << "no shell: the default";
    EXPECT_FALSE(GetGraphicsCaps().isNewerDeviceGeneration);
    GfxDeviceShellHooks shell;
    shell.getVideoMemoryMB = [] { return 1024; };
    shell.getDeviceGeneration = [] { return 18; };
    // The hooks are asked during detection, so they are installed first and the records follow
    // with the next pass.
    SetGfxDeviceShellHooks(shell);
    Redetect(kGfxLevelES3, nullptr);
    EXPECT_EQ(GetGraphicsCaps().videoMemoryMB, 1024.0f);
    EXPECT_TRUE(GetGraphicsCaps().isNewerDeviceGeneration);
    // 17 and 18 are neighbours, so the two passes pin the boundary: 18 counts as newer and 17
    // doesn't.
    shell.getDeviceGeneration = [] { return 17; };
    SetGfxDeviceShellHooks(shell);
    Redetect(kGfxLevelES3, nullptr);
    EXPECT_FALSE(GetGraphicsCaps().isNewerDeviceGeneration);
}

TEST_F(GraphicsCapsGLESTest, LevelFieldsOfTheSection)
{
    Start(kGfxLevelES3);
    // The reference is to the global record, which detection updates in place, so the checks after
    // Redetect read new values through it.
    const GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
    EXPECT_EQ(gles.framebufferTarget, GLenum(GL_FRAMEBUFFER));
    EXPECT_TRUE(gles.hasESCompatibleContext);
    EXPECT_TRUE(gles.hasShaderTextureLod);
    EXPECT_FALSE(gles.isES31OrDesktop);
    EXPECT_FALSE(gles.hasMultisampleTextureStorage);
    EXPECT_FALSE(gles.isDesktopWithoutES2CompatibilityOrIntelOrAMD);
    EXPECT_FALSE(gles.isES2WithTextureStorage);
    // True without a Mali, because the PowerVR flag is set for every GPU.
    EXPECT_TRUE(gles.isPvrOrMaliGpu);
    // Changes level and renderer together: the ES 3.1 fields follow from the level, the Adreno
    // copy from the renderer.
    Redetect(kGfxLevelES31AEP, "Adreno (TM) 530");
    EXPECT_TRUE(gles.isES31OrDesktop);
    EXPECT_TRUE(gles.hasMultisampleTextureStorage);
    EXPECT_TRUE(gles.useAdrenoCopy);
    EXPECT_FALSE(gles.noDepthStencilTextureOnES2Adreno) << "only on ES 2.0";
}
} // namespace
