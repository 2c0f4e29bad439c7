/*
 * Works out what the current GL context can do and writes it to a process-wide GL record and to
 * the shared capabilities. InitCaps drives it: it lowers the requested level to what the context
 * version allows, reads the driver strings, then derives features, limits and shader bits from the
 * level, the extensions and the GPU family. Later steps read flags set by earlier ones, so the
 * order of the assignments matters. The "force-clamped" argument hides many extensions, which
 * keeps the device closer to its bare level. The tables at the top are indexed by level number.
 */
#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"
#include "Runtime/GfxDevice/opengles/GpuProgramFactoryGLES.h"

#include "Runtime/GfxDevice/GfxDeviceHooks.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/VertexBufferData.h"
#include "Runtime/GfxDevice/opengles/ApiConstantsGLES.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/FormatCapsGLES.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Argv.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// One record serves the whole process: the reference stays valid, and a later InitCaps writes over
// the same object.
GraphicsCapsGLES& GetGraphicsCapsGLES()
{
    static GraphicsCapsGLES s_Caps;
    return s_Caps;
}

namespace
{
// Indexed by device level, so the rows must stay in the order of GfxDeviceLevelGL; row 0 only
// fills the place of the uninitialized level. The masks are starting values: InitCaps clears and
// re-derives several of their bits from the driver.
const gl::LevelDesc kLevelDescs[kGfxLevelCount] = {
    { 0, 0, 0 },
    { 2, 0, 0xE3 },
    { 3, 0, 0xFF7 },
    { 3, 1, 0xCFF7 },
    { 3, 1, 0xCFF7 },
    { 3, 2, 0x201FFF },
    { 3, 3, 0x201FFF },
    { 4, 0, 0x201FFF },
    { 4, 1, 0x233FFF },
    { 4, 2, 0x233FFF },
    { 4, 3, 0x23FFFF },
    { 4, 4, 0x23FFFF },
    { 4, 5, 0x23FFFF },
};

// Same index as kLevelDescs. Entry 0 doubles as the name for a level out of range.
const char* const kLevelNames[kGfxLevelCount] = {
    " <OpenGL>", " <OpenGL ES 2.0>", " <OpenGL ES 3.0>", " <OpenGL ES 3.1>", " <OpenGL ES 3.1 AEP>", " <OpenGL 3.2>",
    " <OpenGL 3.3>", " <OpenGL 4.0>", " <OpenGL 4.1>", " <OpenGL 4.2>", " <OpenGL 4.3>", " <OpenGL 4.4>", " <OpenGL 4.5>",
};

// Must keep one entry for each in kLevelNames, since GetGfxDeviceLevelString picks between the two
// tables with the same index.
const char* const kClampedLevelNames[kGfxLevelCount] = {
    " <OpenGL>", " <OpenGL ES 2.0 (no extensions)>", " <OpenGL ES 3.0 (no extensions)>",
    " <OpenGL ES 3.1 (no extensions)>", " <OpenGL ES 3.1 AEP (no extensions)>", " <OpenGL 3.2 (no extensions)>",
    " <OpenGL 3.3 (no extensions)>", " <OpenGL 4.0 (no extensions)>", " <OpenGL 4.1 (no extensions)>",
    " <OpenGL 4.2 (no extensions)>", " <OpenGL 4.3 (no extensions)>", " <OpenGL 4.4 (no extensions)>",
    " <OpenGL 4.5 (no extensions)>",
};

// Matched as substrings, so "Adreno (TM) 2" covers a whole series such as "Adreno (TM) 225".
// InitCaps looks here only when the final level is ES 2.0.
const char* const kES2OnlyRenderers[] = {
    "Mali-200", "Mali-300", "Mali-400", "Mali-450", "Mali-470", "PowerVR SGX", "Adreno (TM) 2", "Tegra 3", "Tegra 4",
    "Vivante GC1000", "VideoCore IV", "Bluestacks",
};

// These bit positions must agree with the masks in kLevelDescs: the ES 3.0 mask 0xFF7, for
// instance, has bits 4, 10 and 11 set but not 12.
const uint32_t kShaderCapsRenderTargets4 = 1u << 4;
const uint32_t kShaderCaps2DArray = 1u << 10;
const uint32_t kShaderCapsInstancing = 1u << 11;
const uint32_t kShaderCapsGeometry = 1u << 12;
const uint32_t kShaderCapsCubeArray = 1u << 13;
// Two bits, 16 and 17, that are set and cleared together. The 4.1 mask 0x233FFF holds both, the
// 4.0 mask 0x201FFF neither.
const uint32_t kShaderCapsTessellation = 3u << 16;
const uint32_t kShaderCapsCompute = 1u << 14;
const uint32_t kShaderCapsRandomWrite = 1u << 15;
const uint32_t kShaderCapsRenderTargets8 = 1u << 21;

// The match is case-sensitive and works anywhere in the text; an empty driver string matches no
// family name.
bool Contains(const core::string& text, const char* part)
{
    return std::strstr(text.c_str(), part) != nullptr;
}

// Lets the format functions ask the wrapper for extensions through the ExtensionQueryGLES
// interface. It holds only a reference, so it must not outlive the wrapper. Its answers ignore
// "force-clamped"; InitCaps passes that flag to the format functions as a separate argument.
class WrapperExtensions : public ExtensionQueryGLES
{
public:
    explicit WrapperExtensions(const ApiGLES& api) : m_Api(api) {}
    bool Has(const char* name) const override { return m_Api.QueryExtension(name); }

private:
    const ApiGLES& m_Api;
};

// Both ends count. In the calls below, 7 is desktop 4.0, 8 is 4.1, 10 is 4.3 and 12 is 4.5, while
// 2 to 4 are the ES 3.x levels.
bool InRange(int level, int first, int last)
{
    return level >= first && level <= last;
}

// Splits "OpenGL ES 3.2 Mesa 22.3.6" into at most four parts, the last
// taking the rest of the string.
void ReadVersionString(GraphicsCapsGLES& gles)
{
    const core::string& version = gles.versionString;
    core::string parts[4];
    int count = 0;
    size_t at = 0;
    while (count < 4 && at < version.size())
    {
        while (at < version.size() && version[at] == ' ')
            ++at;
        // Trailing spaces would otherwise add an empty part.
        if (at >= version.size())
            break;
        // With three parts stored, the fourth runs to the end of the string, so "Mesa 22.3.6"
        // stays whole in spite of its space.
        size_t end = count == 3 ? version.size() : version.find(' ', at);
        if (end == core::string::npos)
            end = version.size();
        parts[count++] = version.substr(at, end - at);
        at = end;
    }
    // These defaults stand when the string is not of the ES form: a desktop "4.5.0" leaves
    // majorVersion at 0 and the driver version at "n/a".
    gles.majorVersion = 0;
    gles.driverVersionString = "n/a";
    if (count >= 3 && parts[0] == "OpenGL" && parts[1] == "ES")
    {
        // atoi stops at the dot, so "3.2" gives 3.
        gles.majorVersion = std::atoi(parts[2].c_str());
        if (count == 4)
            gles.driverVersionString = parts[3];
    }
    if (count > 0 && parts[0] == "OpenGL")
        gles.apiVersionString = version;
    else
    {
        // Desktop version strings begin with the number, so "4.5.0" becomes "OpenGL 4.5.0".
        gles.apiVersionString = "OpenGL ";
        gles.apiVersionString += version;
    }
}

// Prints majorVersion, so it has to follow ReadVersionString. The extensions arrive as one
// space-separated string, which is cut into a line per name; an empty string is logged as a
// failure and ends the printing.
void PrintDriverStrings(const ApiGLES& api, const GraphicsCapsGLES& gles)
{
    printf_console("Renderer: %s\n", gles.rendererString.c_str());
    printf_console("Vendor:   %s\n", gles.vendorString.c_str());
    printf_console("Version:  %s\n", gles.versionString.c_str());
    printf_console("GLES:     %d\n", gles.majorVersion);
    const core::string extensions = api.GetExtensionString();
    if (extensions.empty())
    {
        printf_console("glGetString(GL_EXTENSIONS) - failure\n");
        return;
    }
    size_t at = 0;
    while (at < extensions.size())
    {
        while (at < extensions.size() && extensions[at] == ' ')
            ++at;
        if (at >= extensions.size())
            break;
        size_t end = extensions.find(' ', at);
        if (end == core::string::npos)
            end = extensions.size();
        printf_console("  %s\n", extensions.substr(at, end - at).c_str());
        at = end;
    }
}
} // namespace

namespace gl
{
const LevelDesc* GetLevelDesc(int level)
{
    // Level 0 yields null just like a level past the table, so callers have to test the result, as
    // InitCaps does.
    return level >= 1 && level < kGfxLevelCount ? &kLevelDescs[level] : nullptr;
}
} // namespace gl

const char* GetGfxDeviceLevelString(int level)
{
    // An unknown level falls back to the plain " <OpenGL>" entry instead of reading outside the
    // tables.
    if (level < 0 || level >= kGfxLevelCount)
        level = 0;
    return HasARGV("force-clamped") ? kClampedLevelNames[level] : kLevelNames[level];
}

namespace gles
{
// Gives an upper bound, not the level itself: InitCaps takes the smaller of this and the request.
// Core45, the highest level, therefore means "no limit", even for an ES request: an ES 3.1 context
// leaves levels 3 and 4 as they were asked for.
int AllowedLevel(int requested, int major, int minor)
{
    if (IsGfxLevelES(requested))
    {
        if (major == 2)
            return kGfxLevelES2;
        if (major == 3 && minor == 0)
            return kGfxLevelES3;
        return kGfxLevelCore45;
    }
    // Relies on the 4.x levels being consecutive: a 4.1 context gives 7 + 1 = 8. A 4.6 context
    // gives 13, above every real level, and the minimum in InitCaps then keeps the request.
    if (major == 4)
        return kGfxLevelCore40 + minor;
    if (major == 3)
        return minor < 3 ? kGfxLevelCore32 : kGfxLevelCore33;
    return kGfxLevelCore45;
}

void InitCaps(ApiGLES& api, GraphicsCaps& caps, int& level)
{
    GraphicsCapsGLES& gles = GetGraphicsCapsGLES();
    const bool clamped = HasARGV("force-clamped");
    // [ext]: an extension test that "force-clamped" turns off.
    auto ext = [&](const char* name) { return !clamped && api.QueryExtension(name); };
    // Ignores "force-clamped", so a feature tested with it survives the switch unless the same
    // expression also checks clamped.
    auto has = [&](const char* name) { return api.QueryExtension(name); };

    // The final level.
    int major = 2, minor = 0;
    // ES 2.0 has no queries for the major and minor version, so an ES 2.0 request keeps the 2.0
    // set above.
    if (!IsGfxLevelES2(level))
    {
        major = api.Get(GL_MAJOR_VERSION);
        minor = api.Get(GL_MINOR_VERSION);
    }
    // The level can only go down. A request for 4 on an ES 3.0 context becomes 2, and one for 12
    // on a 4.1 context becomes 8. All tests below use the lowered value, which also reaches the
    // caller through the reference.
    level = std::min(level, AllowedLevel(level, major, minor));
    gles.featureLevel = level;
    gles.contextMajorVersion = major;
    gles.contextMinorVersion = minor;
    // A level without a descriptor starts from an empty mask. The steps below add and remove bits
    // before the mask is copied to the shared record.
    gles.shaderCaps = gl::GetLevelDesc(level) != nullptr ? gl::GetLevelDesc(level)->shaderCaps : 0;
    const bool desktop = IsGfxLevelCore(level);
    const bool es3 = IsGfxLevelES3Plus(level);
    const bool notES2 = !IsGfxLevelES2(level);

    // Strings.
    auto text = [&](gl::DriverQuery query) {
        // A null answer becomes an empty string, so the searches and the log below have text to
        // work on.
        const char* value = api.GetDriverString(query);
        return core::string(value != nullptr ? value : "");
    };
    gles.rendererString = text(gl::kDriverQueryRenderer);
    gles.vendorString = text(gl::kDriverQueryVendor);
    gles.versionString = text(gl::kDriverQueryVersion);
    // Has to come before the texture storage test, which reads majorVersion.
    ReadVersionString(gles);
    PrintDriverStrings(api, gles);

    // GPU families.
    const core::string& renderer = gles.rendererString;
    // The families are searched for in the renderer string, except Vivante, which is looked up in
    // the vendor string. isPvrGpu holds this answer only until the end of the function, where it
    // is overwritten.
    gles.isVideoCoreGpu = Contains(renderer, "VideoCore");
    gles.isPvrGpu = Contains(renderer, "PowerVR");
    gles.isMaliGpu = Contains(renderer, "Mali");
    gles.isAdrenoGpu = Contains(renderer, "Adreno");
    gles.isTegraGpu = Contains(renderer, "Tegra");
    gles.isIntelGpu = Contains(renderer, "Intel");
    gles.isNvidiaGpu = Contains(renderer, "NVIDIA");
    gles.isAMDGpu = Contains(renderer, "AMD") || Contains(renderer, "ATI");
    gles.isVivanteGpu = Contains(gles.vendorString, "Vivante");
    // Reset first, because the loop can only turn the flag on and the record outlives this call.
    // Above ES 2.0 it stays false.
    gles.isES2Gpu = false;
    if (IsGfxLevelES2(level))
        for (const char* name : kES2OnlyRenderers)
            gles.isES2Gpu = gles.isES2Gpu || Contains(renderer, name);
    gles.useMaliBufferTargets = gles.isMaliGpu;
    gles.useAdrenoCopy = gles.isAdrenoGpu;
    gles.useVivanteCopy = gles.isVivanteGpu;

    // Features.
    gles.isES = !desktop;
    gles.hasUniformBuffer = desktop || es3 || ext("GL_ARB_uniform_buffer_object");
    gles.hasCopyBuffer = desktop || es3 || ext("GL_ARB_copy_buffer");
    // The copy-write binding plays no part in drawing, so uploads through it leave the array
    // buffer binding alone. Without copy buffers the array buffer target has to serve.
    gles.bufferTarget = gles.hasCopyBuffer ? gl::kCopyWriteBuffer : gl::kArrayBuffer;
    gles.hasSRGBDecode = ext("GL_EXT_texture_sRGB_decode");
    gles.hasSRGBWriteControl = false;
    gles.hasTextureView = InRange(level, 10, 12) || ext("GL_ARB_texture_view") || ext("GL_OES_texture_view") || ext("GL_EXT_texture_view");
    gles.hasDebugKHR = false;
    gles.hasDebugOutput = false;
    gles.hasDebugLabel = has("GL_EXT_debug_label");
    if (clamped)
        gles.hasBlitFramebuffer = es3;
    else
        gles.hasBlitFramebuffer = desktop || es3 || (has("GL_NV_framebuffer_blit") && has("GL_NV_read_buffer")) || has("GL_ARB_framebuffer_blit");
    gles.hasReadDrawFramebuffer = gles.hasBlitFramebuffer || has("GL_APPLE_framebuffer_multisample");
    // Depends on hasReadDrawFramebuffer from the line above: without separate bindings
    // GL_DRAW_FRAMEBUFFER is not a usable target, so even Vivante then gets GL_FRAMEBUFFER.
    gles.framebufferTarget = gles.isVivanteGpu && gles.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    gles.hasDesktopES3Compatibility = desktop && has("GL_ARB_ES3_compatibility");
    gles.hasDesktopES31Compatibility = desktop && has("GL_ARB_ES3_1_compatibility");
    gles.isDesktopWithoutES2CompatibilityOrIntelOrAMD =
        desktop && (!has("GL_ARB_ES2_compatibility") || gles.isIntelGpu || gles.isAMDGpu);
    gles.hasInvalidateFramebuffer = es3 || InRange(level, 10, 12) || ext("GL_ARB_invalidate_subdata") || ext("GL_EXT_discard_framebuffer");
    gles.hasDrawBuffers = notES2 || has("WEBGL_draw_buffers") || (has("GL_NV_draw_buffers") && has("GL_NV_fbo_color_attachments"));
    gles.hasDepth24 = notES2 || has("GL_OES_depth24");
    // These Radeon series are denied swizzling whatever the level or the extensions say. The digit
    // is the start of the model number, so "Radeon HD 4" covers "Radeon HD 4850".
    if (Contains(renderer, "Radeon HD 2") || Contains(renderer, "Radeon HD 3") || Contains(renderer, "Radeon HD 4"))
        gles.hasTextureSwizzle = false;
    else
        gles.hasTextureSwizzle = InRange(level, 6, 12) || es3 || ext("GL_ARB_texture_swizzle") || ext("GL_EXT_texture_swizzle");
    // Texture storage is core from desktop 4.2 (level 9) and ES 3.0, so those levels keep it even
    // when clamped. At ES 2.0, GL_EXT_texture_storage alone is not enough: it also takes
    // GL_APPLE_texture_max_level or a version string above 2. A driver reporting "OpenGL ES 3.2"
    // at level 1 passes, with majorVersion 3.
    if (InRange(level, 9, 12) || es3)
        gles.hasTextureStorage = true;
    else if (clamped)
        gles.hasTextureStorage = false;
    else
        gles.hasTextureStorage = has("GL_ARB_texture_storage")
            || (has("GL_EXT_texture_storage") && (!IsGfxLevelES2(level) || has("GL_APPLE_texture_max_level") || gles.majorVersion > 2));
    gles.isES2WithTextureStorage = IsGfxLevelES2(level) && gles.hasTextureStorage;
    gles.hasTextureBuffer = InRange(level, 10, 12) || (InRange(level, 3, 4) && ext("GL_EXT_texture_buffer"));
    // The limit is queried only when an extension that defines it is present. Otherwise it is 1,
    // which also turns hasAnisoFilter off.
    gles.maxAnisoLevel = ext("GL_EXT_texture_filter_anisotropic") || ext("WEBKIT_EXT_texture_filter_anisotropic")
        ? api.Get(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 1;
    gles.hasAnisoFilter = gles.maxAnisoLevel > 1;
    gles.hasMipLevelBias = desktop;
    gles.hasTextureMaxLevel = !IsGfxLevelES2(level) || ext("GL_APPLE_texture_max_level");
    gles.has3DTexture = !IsGfxLevelES2(level) || has("GL_OES_texture_3D");
    // The conditional applies to the whole chain of tests, so a single hit is enough for 31.
    gles.copyTextureKinds = level == kGfxLevelES31AEP || InRange(level, 10, 12) || ext("GL_ARB_copy_image")
        || ext("GL_OES_copy_image") || ext("GL_EXT_copy_image") ? 31 : 0;
    gles.hasSparseTexture = ext("GL_ARB_sparse_texture") || ext("GL_EXT_sparse_texture");
    gles.hasMultiview = es3 && ext("GL_OVR_multiview");
    gles.isES31OrDesktop = InRange(level, 3, 12);
    gles.hasMultisampleTextureStorage = InRange(level, 3, 4) || InRange(level, 10, 12);
    gles.hasShaderTextureLod = notES2 || has("GL_EXT_shader_texture_lod");
    gles.noDepthStencilTextureOnES2Adreno =
        IsGfxLevelES2(level) && gles.isAdrenoGpu && !has("GL_OES_depth_texture_cube_map");
    // On desktop, Intel GPUs get false whatever their level or extensions; the ES levels pass
    // without that test.
    gles.hasESCompatibleContext =
        InRange(level, 1, 4) || (!gles.isIntelGpu && (InRange(level, 8, 12) || ext("GL_ARB_ES2_compatibility")));
    gles.hasInternalFormatQuery = InRange(level, 10, 12) || ext("GL_ARB_internalformat_query2");
    gles.hasCoverageSample = ext("GL_NV_coverage_sample");
    gles.hasMultisampleTexture = InRange(level, 4, 12) || (InRange(level, 2, 4) && ext("GL_OVR_multiview_multisampled_render_to_texture"));
    gles.hasScaledMultisampleBlit = ext("GL_EXT_framebuffer_multisample_blit_scaled");
    gles.hasSeamlessCubemapEnable = desktop || HasARGV("force-desktop-glcontext");
    gles.hasSamplerObject = es3 || InRange(level, 6, 12) || ext("GL_ARB_sampler_objects");
    gles.hasMapbuffer = desktop || ext("GL_OES_mapbuffer") || ext("GL_ARB_vertex_buffer_object");
    gles.hasMapbufferRange = desktop || es3 || ext("GL_EXT_map_buffer_range") || ext("GL_ARB_map_buffer_range");
    gles.hasVertexArrayObject = InRange(level, 3, 12);
    gles.hasIndirectDraw = InRange(level, 3, 4) || InRange(level, 7, 12) || ext("GL_ARB_draw_indirect");
    gles.hasDrawBaseVertex = desktop || ext("GL_EXT_draw_elements_base_vertex") || ext("GL_OES_draw_elements_base_vertex")
        || ext("GL_ARB_draw_elements_base_vertex");
    gles.hasPackedDepthStencil = notES2 || has("GL_OES_packed_depth_stencil") || has("GL_EXT_packed_depth_stencil");
    gles.hasFenceSync = notES2;
    gles.hasProgramPointSize = desktop;
    gles.hasClipDistance = desktop || ext("GL_EXT_clip_cull_distance");
    gles.hasDepthClamp = desktop || ext("GL_ARB_depth_clamp");
    gles.hasPolygonMode = desktop;
    gles.hasES2CompatibleDepthClear = InRange(level, 1, 4) || InRange(level, 8, 12) || ext("GL_ARB_ES2_compatibility");
    // NVIDIA, Tegra and Adreno GPUs are excluded even if their driver lists the extension.
    gles.hasDisjointTimerQuery = !(gles.isNvidiaGpu || gles.isTegraGpu || gles.isAdrenoGpu || clamped) && has("GL_EXT_disjoint_timer_query");
    gles.has32BitIndexBuffer = desktop || es3 || ext("GL_OES_element_index_uint");
    gles.hasRenderToMipLevels = notES2 || has("GL_OES_fbo_render_mipmap");
    gles.hasTransformFeedback = notES2;
    if (IsGfxLevelES2(level))
    {
        // High precision is optional in ES 2.0 fragment shaders, and a driver without it reports
        // zeros. The variables start at zero, so a missing entry point counts as no support too.
        GLint range[2] = { 0, 0 };
        GLint precision = 0;
        if (api.glGetShaderPrecisionFormat != nullptr)
            api.glGetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
        gles.hasHighpFloatInFragment = range[0] != 0 || range[1] != 0 || precision != 0;
    }
    else
        gles.hasHighpFloatInFragment = true;

    // Multisampling.
    bool autoResolve = !(IsGfxLevelES2(level) && clamped)
        && (ext("GL_EXT_multisampled_render_to_texture") || ext("GL_IMG_multisampled_render_to_texture"));
    // Above ES 2.0 multisampling comes with the level. At ES 2.0 it takes an extension, and
    // "force-clamped" leaves it off.
    bool multisample = notES2;
    if (!multisample && !clamped)
        multisample = autoResolve || has("GL_ARB_framebuffer_object") || has("GL_APPLE_framebuffer_multisample")
            || (has("GL_NV_framebuffer_multisample") && has("GL_NV_framebuffer_blit"));
    // Stays 1 when multisampling is unavailable or the driver reports a maximum of 0.
    gles.maxSamples = 1;
    if (multisample || autoResolve)
    {
        // The IMG extension has its own enum for the maximum. The query sits inside the branch
        // because plain ES 2.0 knows neither enum.
        const GLint samples = has("GL_IMG_multisampled_render_to_texture") ? api.Get(0x9135 /* MAX_SAMPLES_IMG */) : api.Get(GL_MAX_SAMPLES);
        // A driver maximum of 0 leaves neither multisampling nor auto-resolve.
        if (samples == 0)
            multisample = autoResolve = false;
        else
            gles.maxSamples = samples;
    }
    gles.hasMultisample = multisample;

    // Limits.
    gles.maxAttributes = std::min(api.Get(GL_MAX_VERTEX_ATTRIBS), gl::kMaxVertexAttribs);
    // ES 2.0 lets a driver report 0 vertex texture units, so the count has to be asked for.
    gles.hasVertexTextureFetch = api.Get(GL_MAX_VERTEX_TEXTURE_IMAGE_UNITS) > 0;
    // Both uniform buffer limits are queried only when the feature exists, and are 0 otherwise.
    // The number of bindings is also capped by the engine's own constant.
    gles.maxUniformBufferBindings = gles.hasUniformBuffer ? std::min(api.Get(GL_MAX_UNIFORM_BUFFER_BINDINGS), gl::kMaxUniformBufferBindings) : 0;
    gles.maxUniformBlockSize = gles.hasUniformBuffer ? api.Get(GL_MAX_UNIFORM_BLOCK_SIZE) : 0;
    // Three cases: none at ES 2.0, the driver's capped count from desktop 4.0 (level 7), and a
    // single buffer for the levels between, 2 to 6.
    if (IsGfxLevelES2(level))
        gles.maxTransformFeedbackBufferBindings = 0;
    else if (InRange(level, 7, 12))
        gles.maxTransformFeedbackBufferBindings = std::min(api.Get(0x8E70 /* MAX_TRANSFORM_FEEDBACK_BUFFERS */), gl::kMaxTransformFeedbackBufferBindings);
    else
        gles.maxTransformFeedbackBufferBindings = 1;
    // ES 2.0 counts four-component vectors, the other levels single components. The factor keeps
    // one unit: 128 vectors become 512.
    gles.maxVertexUniforms = IsGfxLevelES2(level) ? api.Get(GL_MAX_VERTEX_UNIFORM_VECTORS) * 4 : api.Get(GL_MAX_VERTEX_UNIFORM_COMPONENTS);
    gles.minBufferSize = 64;
    gles.has16BitBackBuffer = IsGfxLevelES(level) && api.Get(GL_RED_BITS) == 5 && api.Get(GL_GREEN_BITS) == 6
        && api.Get(GL_BLUE_BITS) == 5;
    gles.maxTextureUnits = std::min(api.Get(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS), gl::kMaxTextureUnits);

    // Instancing, compute and render targets in the shader capability mask.
    gles.hasInstancing = gles.hasUniformBuffer
        && (desktop || es3 || ext("GL_NV_draw_instanced") || ext("GL_EXT_draw_instanced") || ext("GL_ARB_draw_instanced") || ext("ANGLE_instanced_arrays"));
    // hasInstancing also requires uniform buffers, so an instancing extension alone does not set
    // it. The bit is then forced to agree with the flag, whatever the level table said.
    if (gles.hasInstancing)
        gles.shaderCaps |= kShaderCapsInstancing;
    else
        gles.shaderCaps &= ~kShaderCapsInstancing;
    if (notES2 && !gles.isVivanteGpu)
        gles.shaderCaps |= kShaderCaps2DArray;
    // The AEP level asks the driver even under "force-clamped".
    auto stage = [&](const char* name) { return level == kGfxLevelES31AEP ? has(name) : ext(name); };
    // The table's values for these stages are dropped and worked out again, so a bit survives only
    // if a test below sets it.
    gles.shaderCaps &= ~(kShaderCapsGeometry | kShaderCapsCubeArray | kShaderCapsTessellation);
    if (desktop || stage("GL_ARB_geometry_shader4") || stage("GL_OES_geometry_shader") || stage("GL_EXT_geometry_shader"))
        gles.shaderCaps |= kShaderCapsGeometry;
    // Desktop 4.0 shows why the table is not final: its mask lacks the tessellation bits, yet
    // level 7 gets them here.
    if (InRange(level, 7, 12) || stage("GL_ARB_tessellation_shader") || stage("GL_OES_tessellation_shader") || stage("GL_EXT_tessellation_shader"))
        gles.shaderCaps |= kShaderCapsTessellation;
    if (InRange(level, 7, 12)
        || (level > kGfxLevelES31AEP && (ext("GL_ARB_texture_cube_map_array") || ext("GL_OES_texture_cube_map_array") || ext("GL_EXT_texture_cube_map_array"))))
        gles.shaderCaps |= kShaderCapsCubeArray;
    gles.hasComputeShader = InRange(level, 3, 4) || InRange(level, 10, 12)
        || (!clamped && has("GL_ARB_compute_shader") && has("GL_ARB_shader_image_load_store") && has("GL_ARB_shader_storage_buffer_object"));
    gles.maxShaderStorageBufferBindings = 0;
    gles.maxAtomicCounterBufferBindings = 0;
    int computeBufferInputs = 0;
    // The ES 3.1 mask 0xCFF7 carries both bits. Compute comes back with hasComputeShader, but
    // random write needs at least one storage buffer binding and one image unit as well.
    gles.shaderCaps &= ~(kShaderCapsCompute | kShaderCapsRandomWrite);
    if (gles.hasComputeShader)
    {
        gles.shaderCaps |= kShaderCapsCompute;
        gles.maxShaderStorageBufferBindings = std::min(api.Get(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS), gl::kMaxShaderStorageBufferBindings);
        gles.maxAtomicCounterBufferBindings = std::min(api.Get(GL_MAX_ATOMIC_COUNTER_BUFFER_BINDINGS), gl::kMaxAtomicCounterBufferBindings);
        // The scarcer resource decides: 8 storage buffer bindings and 4 image units give 4. The
        // result also becomes caps.maxRandomWrites.
        computeBufferInputs = std::min(gles.maxShaderStorageBufferBindings, api.Get(GL_MAX_IMAGE_UNITS));
        if (computeBufferInputs >= 1)
            gles.shaderCaps |= kShaderCapsRandomWrite;
    }
    int renderTargets = 1;
    // The query needs draw buffer support; without it there is one target. The clamp keeps the
    // count within 1 to 8, so a driver maximum of 16 counts as 8.
    if (gles.hasDrawBuffers)
        renderTargets = std::clamp(api.Get(GL_MAX_DRAW_BUFFERS), 1, 8);
    gles.shaderCaps &= ~(kShaderCapsRenderTargets4 | kShaderCapsRenderTargets8);
    // A count of 8 sets both bits. A count of 6 sets only the one for 4, though caps.maxMRTs still
    // says 6.
    if (renderTargets >= 4)
        gles.shaderCaps |= kShaderCapsRenderTargets4;
    if (renderTargets == 8)
        gles.shaderCaps |= kShaderCapsRenderTargets8;

    // The shared record's fields the device core and the GPU check read.
    caps.rendererString = gles.rendererString;
    caps.vendorString = gles.vendorString;
    caps.driverVersionString = gles.versionString;
    caps.fixedVersionString = gles.apiVersionString;
    caps.driverLibraryString = gles.driverVersionString;
    // Copied once all the bits above are settled; a change to gles.shaderCaps after this line
    // would not reach the shared record.
    caps.shaderCaps = gles.shaderCaps;
    caps.gles.featureLevel = level;
    // Needs the lowered level, or it would list program types the context cannot run.
    gles::FillUsableProgramTypes(caps, level);
    caps.gles.majorVersion = major;
    caps.gles.minorVersion = minor;
    caps.defaultVertexChannelMask = 134;
    const GfxDeviceShellHooks& shell = GetGfxDeviceShellHooks();
    // Both shell hooks are optional: without them the memory size is 16 and the newer-generation
    // flag is false.
    caps.videoMemoryMB = float(shell.getVideoMemoryMB != nullptr ? shell.getVideoMemoryMB() : 16);
    caps.isNewerDeviceGeneration = shell.getDeviceGeneration != nullptr && shell.getDeviceGeneration() > 17;
    // Tile-based GPUs gain nothing from coarse front-to-back bands.
    caps.noDistanceSortForDefaultOpaque = true;
    caps.maxAnisoLevel = gles.maxAnisoLevel;
    caps.maxTextureUnits = gles.maxTextureUnits;
    caps.maxCubeMapSize = api.Get(GL_MAX_CUBE_MAP_TEXTURE_SIZE);
    // The layer limit does not exist in ES 2.0, so it is queried only when the 2D array bit is
    // set; otherwise one slice is reported.
    caps.maxTextureArraySlices = (gles.shaderCaps & kShaderCaps2DArray) != 0 ? api.Get(GL_MAX_ARRAY_TEXTURE_LAYERS) : 1;
    caps.maxMRTs = renderTargets;
    caps.hasSRGBReadWrite = notES2 || (has("GL_EXT_sRGB") && has("GL_EXT_pvrtc_sRGB"));
    caps.has32BitIndexBuffer = gles.has32BitIndexBuffer;
    caps.hasBlendMinMax = notES2 || has("GL_EXT_blend_minmax");
    // The two flags use different tests: a clamped AEP device may still get advanced blending, but
    // never the coherent form.
    gles.hasBlendAdvanced = stage("GL_KHR_blend_equation_advanced") || stage("GL_NV_blend_equation_advanced");
    gles.hasBlendAdvancedCoherent =
        ext("GL_KHR_blend_equation_advanced_coherent") || ext("GL_NV_blend_equation_advanced_coherent");
    caps.hasBlendAdvanced = gles.hasBlendAdvanced;
    // Levels above ES 2.0 get 2. At ES 2.0, VideoCore and clamped devices get 1 even if the
    // extension is listed, and others get 2 only with it.
    const int npot = !IsGfxLevelES2(level) ? 2 : (gles.isVideoCoreGpu || clamped) ? 1 : has("GL_OES_texture_npot") ? 2 : 1;
    caps.npotTextureSupport = npot;
    caps.npotRenderTextureSupport = npot;
    caps.usesOpenGLTextureCoords = true;
    caps.hasInstancing = gles.hasInstancing;
    caps.maxTextureSize = api.Get(GL_MAX_TEXTURE_SIZE);
    // A render texture may be backed by a renderbuffer, so the smaller of the two limits holds.
    caps.maxRenderTextureSize = std::min(caps.maxTextureSize, api.Get(GL_MAX_RENDERBUFFER_SIZE));
    // Without uniform buffers the field keeps the value it had before the call.
    if (gles.hasUniformBuffer)
        caps.maxConstantBufferSize = gles.maxUniformBlockSize;
    caps.hasRandomWriteTarget = (gles.shaderCaps & kShaderCapsRandomWrite) != 0;
    caps.maxRandomWrites = computeBufferInputs;
    // Half-float vertex data outside ES 3 and the extension is turned into floats by the mesh upload.
    caps.vertexFormatDimensions.fill(15);
    caps.vertexFormatDimensions[kVertexFormatFloat16] = desktop || es3 || ext("GL_OES_vertex_half_float") ? 15 : 0;
    caps.has3DTextures = gles.has3DTexture;
    // Skinning stays on the CPU on this platform.
    caps.hasGPUSkinning = false;

    // Formats.
    const WrapperExtensions extensions(api);
    // These two calls must precede the lines below, which read flags such as hasHalfTexture,
    // hasFloatTexture and hasDepthTexture that InitCaps does not assign itself.
    gles::InitFormatFeatures(extensions, clamped, gles);
    gles::InitFormatCaps(extensions, clamped, gles, caps.formatCaps);
    // What the texture objects read of the texture features.
    caps.npotCompressedNeedsPOT = npot < 2;
    caps.hasHalfTextureFilter =
        gles.hasHalfTexture && (notES2 || has("GL_OES_texture_half_float_linear") || has("GL_ARB_texture_float"));
    // Unlike half floats, 32-bit floats are not guaranteed linear filtering by ES 3.0, so the ES
    // 3.x levels need the extension here while desktop does not.
    caps.hasFloatTextureFilter =
        gles.hasFloatTexture && (desktop || has("GL_OES_texture_float_linear") || has("GL_ARB_texture_float"));
    caps.hasFloatRenderTextureFilter = caps.hasFloatTextureFilter;
    caps.hasDepthRenderTextureFilter = gles.hasDepthTexture;
    caps.hasMirrorOnce = gles.hasMirrorOnce;
    caps.usesImmutableTextureStorage = gles.hasTextureStorage;

    // Render textures: what the framebuffer objects of this level can target.
    caps.hasRenderToCubemap = true;
    // Depth textures alone are not enough at ES 2.0, where depth cube maps take a further
    // extension. When this is false, useRGBAForPointShadows below turns on.
    caps.hasRenderToCubemapDepth = gles.hasDepthTexture && (notES2 || has("GL_OES_depth_texture_cube_map"));
    caps.hasRenderTo2DArray = (gles.shaderCaps & kShaderCaps2DArray) != 0;
    caps.hasRenderToCubemapArray = (gles.shaderCaps & kShaderCapsCubeArray) != 0;
    caps.hasRenderTo3D = gles.has3DTexture && notES2;
    caps.hasNativeDepthTexture = gles.hasDepthTexture;
    caps.hasNativeShadowMap = gles.hasDepthTexture && (notES2 || gles.hasShadowSamplers);
    // Without depth textures the casters' depth goes into colour targets.
    caps.hasShadows = true;
    caps.useRGBAForPointShadows = !caps.hasRenderToCubemapDepth;
    caps.hasSampleableDepthBuffer = gles.hasDepthTexture;
    caps.hasStencilInDepthTexture = gles.hasDepthStencilTexture;
    caps.hasMipMappedRenderTextures = gles.hasRenderToMipLevels;
    caps.hasMultiSample = gles.hasMultisample;
    caps.hasMultiSampleAutoResolve = autoResolve;
    // Bit k: 2^k samples, up to the driver's maximum.
    uint32_t sampleMask = 1u;
    // The sample count is itself the bit: a maximum of 4 gives 1 + 2 + 4 = 7. Counts stop at 8, so
    // a maximum of 16 gives 15, and a maximum of 6 gives 7 because only powers of two are tried.
    if (gles.hasMultisample)
        for (int samples = 2; samples <= std::min(gles.maxSamples, 8); samples *= 2)
            sampleMask |= uint32_t(samples);
    caps.rtSampleCountMask = FilledRTFormatMask(sampleMask);
    // Without sRGB read and write, sRGB targets are limited to a single sample.
    caps.rtSampleCountMaskSRGB = FilledRTFormatMask(caps.hasSRGBReadWrite ? sampleMask : 1u);

    // Every workaround keyed to PowerVR is active on this platform.
    gles.isPvrGpu = true;
    // Comes out true on every GPU, because isPvrGpu has just been set. The format calls above ran
    // before that and saw the value taken from the renderer string.
    gles.isPvrOrMaliGpu = gles.isPvrGpu || gles.isMaliGpu;
}
} // namespace gles
