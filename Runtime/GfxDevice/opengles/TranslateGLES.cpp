/*
 * Turns the engine's numeric enums into GL enumerants, and some GL enumerants back into engine
 * values. The functions in namespace gl read constant tables and work at any time; the
 * TranslateGLES members depend on the device, so Init has to fill their tables from the
 * capabilities and the feature level first. Tables are indexed by the engine value, which makes
 * the order of their entries part of their meaning. Unknown input is not reported: forward lookups
 * give 0, dimension lookups give -1 and an unknown GL format gives RGBA8.
 */
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
// Desktop-only enumerants that the GL ES headers lack.
constexpr GLenum kGLClear = 0x1500, kGLAnd = 0x1501, kGLAndReverse = 0x1502, kGLCopy = 0x1503, kGLAndInverted = 0x1504,
                 kGLNoop = 0x1505, kGLXor = 0x1506, kGLOr = 0x1507, kGLNor = 0x1508, kGLEquiv = 0x1509,
                 kGLInvert = 0x150A, kGLOrReverse = 0x150B, kGLCopyInverted = 0x150C, kGLOrInverted = 0x150D,
                 kGLNand = 0x150E, kGLSet = 0x150F;
constexpr GLenum kGLAlpha16 = 0x803E;
constexpr GLenum kGLMirrorClampToEdge = 0x8743;

// Rows for compressed formats set only the internal format and leave the other two at 0, since
// compressed uploads take no external format or type.
struct FormatDescRow
{
    GLenum internalFormat;
    GLenum externalFormat = 0;
    GLenum type = 0;
};

// An index below 0 or past the end gives 0 instead of reading outside the table. GL_ZERO, GL_NONE
// and GL_POINTS are 0 as well, so for tables that hold them a caller cannot tell a bad index from
// a real entry and has to check the range itself.
template<class T, size_t N>
T Lookup(const T (&table)[N], int index)
{
    return index >= 0 && static_cast<size_t>(index) < N ? table[index] : T(0);
}

// The order is the engine's, not GL's: index 5 is GL_SRC_ALPHA and index 10
// GL_ONE_MINUS_SRC_ALPHA. With a fixed array size, an entry too many fails to compile, while a
// missing one leaves a 0 at the end.
const GLenum kBlendFactors[gl::kBlendFactorCount] = {
    GL_ZERO, GL_ONE, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE_MINUS_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR,
    GL_DST_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE, GL_ONE_MINUS_SRC_ALPHA,
};

// Three groups share one index range: 0 to 4 are blend equations, 5 to 20 logic operations and 21
// to 35 the advanced equations of the KHR extension. Logic operations are set through glLogicOp
// and not through glBlendEquation, so a caller has to know which group the index falls in before
// using the result.
const GLenum kBlendOps[gl::kBlendOpCount] = {
    GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT, GL_MIN, GL_MAX,
    kGLClear, kGLSet, kGLCopy, kGLCopyInverted, kGLNoop, kGLInvert, kGLAnd, kGLNand, kGLOr, kGLNor, kGLXor, kGLEquiv,
    kGLAndReverse, kGLAndInverted, kGLOrReverse, kGLOrInverted,
    GL_MULTIPLY_KHR, GL_SCREEN_KHR, GL_OVERLAY_KHR, GL_DARKEN_KHR, GL_LIGHTEN_KHR, GL_COLORDODGE_KHR, GL_COLORBURN_KHR,
    GL_HARDLIGHT_KHR, GL_SOFTLIGHT_KHR, GL_DIFFERENCE_KHR, GL_EXCLUSION_KHR, GL_HSL_HUE_KHR, GL_HSL_SATURATION_KHR,
    GL_HSL_COLOR_KHR, GL_HSL_LUMINOSITY_KHR,
};

// GL_INVERT at index 5 stands before the two wrapping operations. Index 1 is GL_ZERO, the same
// value a bad index gives.
const GLenum kStencilOps[gl::kStencilOpCount] = {
    GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP,
};

// 0 is a disabled test: it always passes.
const GLenum kCompareFunctions[gl::kCompareFunctionCount] = {
    GL_ALWAYS, GL_NEVER, GL_LESS, GL_EQUAL, GL_LEQUAL, GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS,
};

// Index 2 has no GL primitive and gives 0, which is also the value of GL_POINTS at index 5.
// Callers have to deal with index 2 before they draw with the result.
const GLenum kPrimitiveTypes[gl::kPrimitiveTypeCount] = {
    GL_TRIANGLES, GL_TRIANGLE_STRIP, 0, GL_LINES, GL_LINE_STRIP, GL_POINTS,
};

// Indexed in pipeline order with compute last: 0 is the vertex stage, 4 the fragment stage and 5
// compute.
const GLenum kShaderStages[] = {
    GL_VERTEX_SHADER, GL_TESS_CONTROL_SHADER, GL_TESS_EVALUATION_SHADER, GL_GEOMETRY_SHADER, GL_FRAGMENT_SHADER,
    GL_COMPUTE_SHADER,
};

// The first three entries are single buffers; index 3 joins colour and depth in one blit. A bad
// index gives an empty mask, with which a blit copies nothing.
const GLbitfield kBlitMasks[] = {
    GL_COLOR_BUFFER_BIT, GL_DEPTH_BUFFER_BIT, GL_STENCIL_BUFFER_BIT, GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT,
};

// Colour attachment i is at index i + 3, so attachment 2 is at 5. Indices 0 and 1 both give 0, the
// value of GL_NONE.
const GLenum kReadBuffers[] = {
    GL_NONE, 0, GL_BACK, GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
    GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7,
};

// Eight attachments; index 8 and above gives 0.
const GLenum kColorAttachments[] = {
    GL_COLOR_ATTACHMENT0, GL_COLOR_ATTACHMENT1, GL_COLOR_ATTACHMENT2, GL_COLOR_ATTACHMENT3,
    GL_COLOR_ATTACHMENT4, GL_COLOR_ATTACHMENT5, GL_COLOR_ATTACHMENT6, GL_COLOR_ATTACHMENT7,
};

// The last mode is the one WrapMode replaces when the device lacks it.
const GLenum kWrapModes[] = { GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, kGLMirrorClampToEdge };
// Magnification reads the base level only, so the third filter, which blends between mips when
// minifying, is plain linear here.
const GLenum kMagFilters[] = { GL_NEAREST, GL_LINEAR, GL_LINEAR };
// For textures without mips: a mipmap filter would make a texture with a missing chain incomplete,
// and it would not sample as intended.
const GLenum kMinFilters[] = { GL_NEAREST, GL_LINEAR, GL_LINEAR };
// Index 1 is linear within the nearest mip, index 2 also blends between two mips.
const GLenum kMinFiltersMipmapped[] = { GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR };
const GLenum kSwizzles[] = { GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE };
// Index 0 returns sRGB texels as stored, index 1 converts them to linear on reading.
const GLenum kSRGBDecode[] = { GL_SKIP_DECODE_EXT, GL_DECODE_EXT };

// Dimensions 2 to 7.
const GLenum kDefaultTextureTargets[] = {
    GL_TEXTURE_2D, GL_TEXTURE_3D, GL_TEXTURE_CUBE_MAP, GL_TEXTURE_2D_ARRAY, GL_TEXTURE_CUBE_MAP_ARRAY, GL_TEXTURE_BUFFER,
};

// Pairs a GL sampler type, as reflected from a program, with the dimension numbers that
// DefaultTextureTarget takes.
struct SamplerDimension
{
    GLenum type;
    int dimension;
};
// Several types share a dimension: the plain, shadow, multisample and integer 2D samplers are all
// 2. The order here is free, since InitSampler sorts the entries by type.
const SamplerDimension kSamplerDimensions[] = {
    { GL_SAMPLER_2D, 2 }, { GL_SAMPLER_2D_SHADOW, 2 }, { GL_SAMPLER_2D_MULTISAMPLE, 2 }, { GL_INT_SAMPLER_2D, 2 },
    { GL_INT_SAMPLER_2D_MULTISAMPLE, 2 }, { GL_UNSIGNED_INT_SAMPLER_2D, 2 }, { GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE, 2 },
    { GL_SAMPLER_3D, 3 }, { GL_INT_SAMPLER_3D, 3 }, { GL_UNSIGNED_INT_SAMPLER_3D, 3 },
    { GL_SAMPLER_CUBE, 4 }, { GL_SAMPLER_CUBE_SHADOW, 4 }, { GL_INT_SAMPLER_CUBE, 4 }, { GL_UNSIGNED_INT_SAMPLER_CUBE, 4 },
    { GL_SAMPLER_2D_ARRAY, 5 },
    { GL_SAMPLER_CUBE_MAP_ARRAY, 6 },
    { GL_SAMPLER_BUFFER, 7 }, { GL_INT_SAMPLER_BUFFER, 7 }, { GL_UNSIGNED_INT_SAMPLER_BUFFER, 7 },
};

// Keeps the table below short. The number is the format's enum value and so its row in InitFormat;
// the cast checks no range.
constexpr GraphicsFormat F(int value)
{
    return static_cast<GraphicsFormat>(value);
}

// One GL format paired with the single engine format it comes back as. Several GL formats may
// share an engine format, as GL_ALPHA and GL_ALPHA8_EXT share 61.
struct ExternalFormat
{
    GLenum internalFormat;
    GraphicsFormat format;
};
// The punch-through alpha and RGBA8 EAC pairings follow the format table;
// RGBA8 itself and the sRGB ETC2 formats are not taken back.
const ExternalFormat kExternalFormats[] = {
    { GL_ALPHA, F(61) }, { GL_ALPHA8_EXT, F(61) }, { kGLAlpha16, F(62) },
    { GL_R8, F(5) }, { GL_RG8, F(6) }, { GL_RGB8, F(7) },
    { GL_R16_EXT, F(21) }, { GL_RG16_EXT, F(22) }, { GL_RGB16_EXT, F(23) },
    { GL_RGBA16_EXT, F(24) },
    { GL_R16F, F(45) }, { GL_RG16F, F(46) }, { GL_R32F, F(49) },
    { GL_RG32F, F(50) }, { GL_RGB16F, F(47) }, { GL_RGBA16F, F(48) },
    { GL_RGB32F, F(51) }, { GL_RGBA32F, F(52) },
    { GL_RGB565, F(53) }, { GL_RGB5_A1, F(54) },
    { GL_RGBA4, F(55) }, { GL_RGB10_A2, F(56) },
    { GL_RGB9_E5, F(59) }, { GL_R11F_G11F_B10F, F(60) },
    { GL_SRGB8, F(3) }, { GL_SRGB_ALPHA_EXT, F(4) }, { GL_SRGB8_ALPHA8, F(4) },
    { GL_DEPTH_COMPONENT16, F(87) },
    { GL_DEPTH_COMPONENT16_NONLINEAR_NV, F(87) },
    { GL_DEPTH_COMPONENT24, F(88) }, { GL_DEPTH24_STENCIL8, F(89) },
    { GL_BGRA8_EXT, F(66) },
    { GL_COMPRESSED_SRGB_S3TC_DXT1_EXT, F(93) },
    { GL_COMPRESSED_RGB_S3TC_DXT1_EXT, F(94) },
    { GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT, F(95) },
    { GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, F(96) },
    { GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT, F(97) },
    { GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, F(98) },
    { GL_COMPRESSED_RED_RGTC1_EXT, F(99) },
    { GL_COMPRESSED_RED_GREEN_RGTC2_EXT, F(101) },
    { GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT, F(103) },
    { GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT, F(104) },
    { GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT, F(105) },
    { GL_COMPRESSED_RGBA_BPTC_UNORM_EXT, F(106) },
    { GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT, F(107) },
    { GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG, F(108) },
    { GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT, F(109) },
    { GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG, F(110) },
    { GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT, F(111) },
    { GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG, F(112) },
    { GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT, F(113) },
    { GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG, F(114) },
    { GL_ATC_RGB_AMD, F(115) },
    { GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD, F(116) },
    { GL_ETC1_RGB8_OES, F(119) }, { GL_COMPRESSED_RGB8_ETC2, F(119) },
    { GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, F(121) },
    { GL_COMPRESSED_RGBA8_ETC2_EAC, F(123) },
    { GL_COMPRESSED_R11_EAC, F(124) },
    { GL_COMPRESSED_SIGNED_R11_EAC, F(125) },
    { GL_COMPRESSED_RG11_EAC, F(126) },
    { GL_COMPRESSED_SIGNED_RG11_EAC, F(127) },
    { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4, F(128) },
    { GL_COMPRESSED_RGBA_ASTC_4x4, F(129) },
    { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5, F(130) },
    { GL_COMPRESSED_RGBA_ASTC_5x5, F(131) },
    { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6, F(132) },
    { GL_COMPRESSED_RGBA_ASTC_6x6, F(133) },
    { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8, F(134) },
    { GL_COMPRESSED_RGBA_ASTC_8x8, F(135) },
    { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10, F(136) },
    { GL_COMPRESSED_RGBA_ASTC_10x10, F(137) },
    { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12, F(138) },
    { GL_COMPRESSED_RGBA_ASTC_12x12, F(139) },
};
} // namespace

namespace gl
{
// The functions below differ only in their table; a value outside the table gives 0 and no error.
GLenum BlendFactor(int factor) { return Lookup(kBlendFactors, factor); }
GLenum BlendOperation(int op) { return Lookup(kBlendOps, op); }
GLenum StencilOperation(int op) { return Lookup(kStencilOps, op); }
GLenum CompareFunction(int function) { return Lookup(kCompareFunctions, function); }
GLenum PrimitiveType(int type) { return Lookup(kPrimitiveTypes, type); }
GLenum ShaderStageGL(int stage) { return Lookup(kShaderStages, stage); }
GLbitfield BlitMask(int framebufferType) { return Lookup(kBlitMasks, framebufferType); }
GLenum ReadBuffer(int framebufferRead) { return Lookup(kReadBuffers, framebufferRead); }
GLenum ColorAttachment(int index) { return Lookup(kColorAttachments, index); }

// Without the extension, mode 3 falls back to mirrored repeat. The two agree for coordinates from
// -1 to 1 and differ outside it, where mirrored repeat goes on tiling.
GLenum WrapMode(int mode, bool hasMirrorOnce)
{
    if (mode == 3 && !hasMirrorOnce)
        mode = 2;
    return Lookup(kWrapModes, mode);
}

GLenum MagFilter(int filter) { return Lookup(kMagFilters, filter); }

// hasMipmaps has to describe the texture being sampled: the same filter 2 gives
// GL_LINEAR_MIPMAP_LINEAR with mips and GL_LINEAR without.
GLenum MinFilter(int filter, bool hasMipmaps)
{
    return hasMipmaps ? Lookup(kMinFiltersMipmapped, filter) : Lookup(kMinFilters, filter);
}

GLenum Swizzle(int swizzle) { return Lookup(kSwizzles, swizzle); }
GLenum SRGBDecode(int colorSpace) { return Lookup(kSRGBDecode, colorSpace); }
// Dimensions start at 2, so the cube map, dimension 4, is entry 2. Dimensions 0 and 1 become
// negative indices and give 0.
GLenum DefaultTextureTarget(int dimension) { return Lookup(kDefaultTextureTargets, dimension - 2); }

// A linear scan in which the first match wins. It is not an exact inverse of InitFormat: the ETC1
// and the ETC2 RGB8 formats both come back as 119, though InitFormat writes ETC1 at row 117 on ES
// 2.
GraphicsFormat GetGraphicsFormatFromGL(GLenum internalFormat)
{
    for (const ExternalFormat& entry : kExternalFormats)
        if (entry.internalFormat == internalFormat)
            return entry.format;
    // Reached by GL_RGBA8 itself and by formats that are not listed, so the result alone does not
    // show that a format was recognised.
    return kFormatRGBA8_UNorm;
}
} // namespace gl

// The steps do not read each other's results, so their order is free. Running Init again replaces
// the earlier tables, which lets a device with other capabilities start afresh.
void TranslateGLES::Init(const GraphicsCapsGLES& caps, int level)
{
    InitFormat(caps, level);
    InitSampler();
    InitVertexFormat(level);
    InitObjectType(caps);
    InitFramebufferTarget(caps);
}

// Settles the entries that vary with the device first, then lists the formats in enum order and
// copies them into m_Formats with their storage flag.
void TranslateGLES::InitFormat(const GraphicsCapsGLES& caps, int level)
{
    // Without texture storage, ES 2 creates textures through glTexImage2D, which there takes
    // unsized internal formats matching the external format. Immutable storage needs sized ones,
    // so the sRGB and BGRA choices below hang on this flag.
    const bool es2NoStorage = IsGfxLevelES2(level) && !caps.hasTextureStorage;
    const bool swizzle = caps.hasTextureSwizzle;
    // The ES 2 extension gave half floats an enumerant of their own; the core value is a different
    // number and is not accepted in its place.
    const GLenum half = IsGfxLevelES2(level) ? GL_HALF_FLOAT_OES : GL_HALF_FLOAT;
    const GLenum srgb8 = es2NoStorage ? GL_SRGB_EXT : GL_SRGB8;
    const GLenum srgb8External = es2NoStorage && caps.hasSRGB ? GL_SRGB_EXT : GL_RGB;
    const GLenum srgb8Alpha8 = es2NoStorage ? GL_SRGB_ALPHA_EXT : GL_SRGB8_ALPHA8;
    const GLenum srgb8Alpha8External = es2NoStorage && caps.hasSRGB ? GL_SRGB_ALPHA_EXT : GL_RGBA;
    // The nonlinear variant has the same external format and type, so only the internal format
    // changes.
    const GLenum depth16 = caps.hasNonlinearDepth ? GL_DEPTH_COMPONENT16_NONLINEAR_NV : GL_DEPTH_COMPONENT16;
    const FormatDescRow depth16Row = { depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT };
    // Depth formats fall back step by step: packed depth-stencil to 24-bit depth, and that to
    // 16-bit. On a device with neither, format 89 becomes 16-bit depth and has no stencil bits.
    const FormatDescRow depth24Row = caps.hasDepth24 ? FormatDescRow { GL_DEPTH_COMPONENT24, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT } : depth16Row;
    const FormatDescRow depthStencilRow = caps.hasPackedDepthStencil
        ? FormatDescRow { GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8 } : depth24Row;

    // With a swizzle, BGRA bytes are stored as if they were RGBA, and the channel order is left to
    // the swizzle. Desktop GL instead stores RGBA8 and reorders from a BGRA external format during
    // the upload. The remaining ES devices need a BGRA internal format: sized for texture storage,
    // unsized for glTexImage2D.
    GLenum bgraInternal;
    if (swizzle)
        bgraInternal = es2NoStorage ? GL_RGBA : GL_RGBA8;
    else if (IsGfxLevelCore(level))
        bgraInternal = GL_RGBA8;
    else
        bgraInternal = caps.hasTextureStorage ? GL_BGRA8_EXT : GL_BGRA_EXT;

    // The position of a row is its GraphicsFormat value, so a row added or removed in the middle
    // shifts the formats after it. The numbers in kExternalFormats use the same positions: row 5
    // is GL_R8 and F(5) brings it back. Rows of zeros are formats without a GL equivalent here; a
    // caller sees an internal format of 0 for them.
    const FormatDescRow rows[kGraphicsFormatCount] = {
        { 0, 0, 0 },
        { GL_SR8_EXT, GL_RED, GL_UNSIGNED_BYTE },
        { GL_SRG8_EXT, GL_RG, GL_UNSIGNED_BYTE },
        { srgb8, srgb8External, GL_UNSIGNED_BYTE },
        { srgb8Alpha8, srgb8Alpha8External, GL_UNSIGNED_BYTE },
        { GL_R8, GL_RED, GL_UNSIGNED_BYTE },
        { GL_RG8, GL_RG, GL_UNSIGNED_BYTE },
        { GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE },
        { GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE },
        { GL_R8_SNORM, GL_RED, GL_BYTE },
        { GL_RG8_SNORM, GL_RG, GL_BYTE },
        { GL_RGB8_SNORM, GL_RGB, GL_BYTE },
        { GL_RGBA8_SNORM, GL_RGBA, GL_BYTE },
        { GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE },
        { GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE },
        { GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE },
        { GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE },
        { GL_R8I, GL_RED_INTEGER, GL_BYTE },
        { GL_RG8I, GL_RG_INTEGER, GL_BYTE },
        { GL_RGB8I, GL_RGB_INTEGER, GL_BYTE },
        { GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE },
        { GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT },
        { GL_RG16_EXT, GL_RG, GL_UNSIGNED_SHORT },
        { GL_RGB16_EXT, GL_RGB, GL_UNSIGNED_SHORT },
        { GL_RGBA16_EXT, GL_RGBA, GL_UNSIGNED_SHORT },
        { GL_R16_SNORM_EXT, GL_RED, GL_SHORT },
        { GL_RG16_SNORM_EXT, GL_RG, GL_SHORT },
        { GL_RGB16_SNORM_EXT, GL_RGB, GL_SHORT },
        { GL_RGBA16_SNORM_EXT, GL_RGBA, GL_SHORT },
        { GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT },
        { GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT },
        { GL_RGB16UI, GL_RGB_INTEGER, GL_UNSIGNED_SHORT },
        { GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT },
        { GL_R16I, GL_RED_INTEGER, GL_SHORT },
        { GL_RG16I, GL_RG_INTEGER, GL_SHORT },
        { GL_RGB16I, GL_RGB_INTEGER, GL_SHORT },
        { GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT },
        { GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT },
        { GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT },
        { GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT },
        { GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT },
        { GL_R32I, GL_RED_INTEGER, GL_INT },
        { GL_RG32I, GL_RG_INTEGER, GL_INT },
        { GL_RGB32I, GL_RGB_INTEGER, GL_INT },
        { GL_RGBA32I, GL_RGBA_INTEGER, GL_INT },
        { GL_R16F, GL_RED, half },
        { GL_RG16F, GL_RG, half },
        { GL_RGB16F, GL_RGB, half },
        { GL_RGBA16F, GL_RGBA, half },
        { GL_R32F, GL_RED, GL_FLOAT },
        { GL_RG32F, GL_RG, GL_FLOAT },
        { GL_RGB32F, GL_RGB, GL_FLOAT },
        { GL_RGBA32F, GL_RGBA, GL_FLOAT },
        { GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5 },
        { GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1 },
        { GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 },
        { GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV },
        { GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV },
        { 0, 0, 0 },
        { GL_RGB9_E5, GL_RGB, GL_UNSIGNED_INT_5_9_9_9_REV },
        { GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV },
        // The alpha-only format reads red through a swizzle where it can.
        swizzle ? FormatDescRow { GL_R8, GL_RED, GL_UNSIGNED_BYTE } : FormatDescRow { GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE },
        { GL_R16_EXT, GL_RED, GL_UNSIGNED_SHORT },
        { srgb8, srgb8External, GL_UNSIGNED_BYTE },
        { srgb8Alpha8, swizzle ? GLenum(GL_RGBA) : GLenum(GL_BGRA_EXT), GL_UNSIGNED_BYTE },
        { GL_RGB8, GL_RGB, GL_UNSIGNED_BYTE },
        { bgraInternal, swizzle ? GLenum(GL_RGBA) : GLenum(GL_BGRA_EXT), GL_UNSIGNED_BYTE },
        { GL_RGB8_SNORM, GL_RGB, GL_BYTE },
        { GL_RGBA8_SNORM, GL_RGBA, GL_BYTE },
        { GL_RGB8UI, GL_RGB_INTEGER, GL_UNSIGNED_BYTE },
        { GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE },
        { GL_RGB8I, GL_RGB_INTEGER, GL_BYTE },
        { GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE },
        { GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5 },
        { GL_RGB5_A1, GL_RGBA, GL_UNSIGNED_SHORT_5_5_5_1 },
        { GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 },
        { GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV },
        { GL_RGB10_A2UI, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV },
        { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 }, { 0, 0, 0 },
        { srgb8, GL_RGBA, GL_UNSIGNED_BYTE },
        { GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE },
        { GL_RGBA32F, GL_RGBA, GL_FLOAT },
        depth16Row,
        depth24Row,
        depthStencilRow,
        { GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT },
        { GL_DEPTH32F_STENCIL8, GL_DEPTH_STENCIL, GL_FLOAT_32_UNSIGNED_INT_24_8_REV },
        { GL_STENCIL_INDEX8, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE },
        { GL_COMPRESSED_SRGB_S3TC_DXT1_EXT }, { GL_COMPRESSED_RGB_S3TC_DXT1_EXT },
        { GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT }, { GL_COMPRESSED_RGBA_S3TC_DXT3_EXT },
        { GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT }, { GL_COMPRESSED_RGBA_S3TC_DXT5_EXT },
        { GL_COMPRESSED_RED_RGTC1_EXT }, { GL_COMPRESSED_SIGNED_RED_RGTC1_EXT },
        { GL_COMPRESSED_RED_GREEN_RGTC2_EXT }, { GL_COMPRESSED_SIGNED_RED_GREEN_RGTC2_EXT },
        { GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT_EXT }, { GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT_EXT },
        { GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM_EXT }, { GL_COMPRESSED_RGBA_BPTC_UNORM_EXT },
        { GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT }, { GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG },
        { GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT }, { GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG },
        { GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT }, { GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG },
        { GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT }, { GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG },
        { GL_ATC_RGB_AMD }, { GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD },
        { IsGfxLevelES2(level) ? GLenum(GL_ETC1_RGB8_OES) : GLenum(GL_COMPRESSED_RGB8_ETC2) },
        { GL_COMPRESSED_SRGB8_ETC2 }, { GL_COMPRESSED_RGB8_ETC2 },
        { GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2 }, { GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2 },
        { GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC }, { GL_COMPRESSED_RGBA8_ETC2_EAC },
        { GL_COMPRESSED_R11_EAC }, { GL_COMPRESSED_SIGNED_R11_EAC }, { GL_COMPRESSED_RG11_EAC },
        { GL_COMPRESSED_SIGNED_RG11_EAC },
        { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4 }, { GL_COMPRESSED_RGBA_ASTC_4x4 },
        { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5 }, { GL_COMPRESSED_RGBA_ASTC_5x5 },
        { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6 }, { GL_COMPRESSED_RGBA_ASTC_6x6 },
        { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8 }, { GL_COMPRESSED_RGBA_ASTC_8x8 },
        { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10 }, { GL_COMPRESSED_RGBA_ASTC_10x10 },
        { GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12 }, { GL_COMPRESSED_RGBA_ASTC_12x12 },
        { 0, 0, 0 },
        { GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 }, { GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 },
        { GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 }, { GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4 },
        { 0, 0, 0 },
    };

    for (int format = 0; format < kGraphicsFormatCount; ++format)
    {
        // The flag says that immutable storage may be used for the format; the two tests below
        // take it away again for single cases.
        uint32_t flags = caps.hasTextureStorage ? gl::kFormatCanUseTexStorage : 0;
        // 93 to 98 are the S3TC rows, DXT1 to DXT5 in sRGB and linear form; on Vivante GPUs they
        // are kept off texture storage. The numbers have to move with the rows.
        if (format >= 93 && format <= 98 && caps.isVivanteGpu)
            flags = 0;
        // Without a swizzle this row is the unsized GL_ALPHA, which glTexStorage does not accept.
        if (format == kFormatAlpha8_UNorm && !swizzle)
            flags = 0;
        m_Formats[format] = { rows[format].internalFormat, rows[format].externalFormat, rows[format].type, flags };
    }
}

// Entries are appended unsorted and sorted once at the end, so nothing may be looked up in
// between. Clearing first keeps a second Init from piling up entries.
void TranslateGLES::InitSampler()
{
    m_SamplerDimensions.clear();
    for (const SamplerDimension& entry : kSamplerDimensions)
        m_SamplerDimensions.push_unsorted(entry.type, entry.dimension);
    m_SamplerDimensions.sort_clear_duplicates();
    // Left empty on purpose of the lookup: GetTextureTargetDimensionNoAssert then finds only the
    // default targets and the multisample one.
    m_AdditionalTargetDimensions.clear();
}

// Builds the vertex format table; only the half-float type depends on the level, for the same
// reason as in InitFormat.
void TranslateGLES::InitVertexFormat(int level)
{
    struct Row
    {
        GLenum type;
        uint32_t flags;
    };
    // Normalised types reach the shader as floats, an unsigned byte of 255 as 1.0. Integer types
    // are for inputs declared as integers and arrive unconverted. Rows 2 and 3 are separate engine
    // formats that GL reads in the same way.
    const Row rows[gl::kVertexFormatCount] = {
        { GL_FLOAT, 0 },
        { IsGfxLevelES2(level) ? GLenum(GL_HALF_FLOAT_OES) : GLenum(GL_HALF_FLOAT), 0 },
        { GL_UNSIGNED_BYTE, gl::kVertexFormatNormalized },
        { GL_UNSIGNED_BYTE, gl::kVertexFormatNormalized },
        { GL_BYTE, gl::kVertexFormatNormalized },
        { GL_UNSIGNED_SHORT, gl::kVertexFormatNormalized },
        { GL_SHORT, gl::kVertexFormatNormalized },
        { GL_UNSIGNED_BYTE, gl::kVertexFormatInteger },
        { GL_BYTE, gl::kVertexFormatInteger },
        { GL_UNSIGNED_SHORT, gl::kVertexFormatInteger },
        { GL_SHORT, gl::kVertexFormatInteger },
        { GL_UNSIGNED_INT, gl::kVertexFormatInteger },
        { GL_INT, gl::kVertexFormatInteger },
    };
    // Type and flags share one 64-bit value, the type in the low half and the flags in the high
    // half. GL_FLOAT, 0x1406 with no flags, stays 0x1406; a flag of 1 would add 0x100000000. The
    // type is widened before the OR, and the flags before the shift, which would otherwise be
    // undefined for 32 bits.
    for (int i = 0; i < gl::kVertexFormatCount; ++i)
        m_VertexFormats[i] = static_cast<uint64_t>(rows[i].type) | (static_cast<uint64_t>(rows[i].flags) << 32);
}

// Object types for debug labels. KHR_debug and the older EXT label extension name the first five
// kinds with different enumerants; the last five are the same in both.
void TranslateGLES::InitObjectType(const GraphicsCapsGLES& caps)
{
    const bool khr = caps.hasDebugKHR;
    const GLenum types[gl::kObjectTypeCount] = {
        khr ? GLenum(GL_BUFFER) : GLenum(GL_BUFFER_OBJECT_EXT),
        khr ? GLenum(GL_SHADER) : GLenum(GL_SHADER_OBJECT_EXT),
        khr ? GLenum(GL_PROGRAM) : GLenum(GL_PROGRAM_OBJECT_EXT),
        khr ? GLenum(GL_VERTEX_ARRAY) : GLenum(GL_VERTEX_ARRAY_OBJECT_EXT),
        khr ? GLenum(GL_QUERY) : GLenum(GL_QUERY_OBJECT_EXT),
        GL_TRANSFORM_FEEDBACK, GL_SAMPLER, GL_TEXTURE, GL_RENDERBUFFER, GL_FRAMEBUFFER,
    };
    for (int i = 0; i < gl::kObjectTypeCount; ++i)
        m_ObjectTypes[i] = types[i];
}

// Slot 0 is the draw target, slot 1 the read target. Without separate targets both are
// GL_FRAMEBUFFER, so binding one replaces the other.
void TranslateGLES::InitFramebufferTarget(const GraphicsCapsGLES& caps)
{
    m_FramebufferTargets[0] = caps.hasReadDrawFramebuffer ? GL_DRAW_FRAMEBUFFER : GL_FRAMEBUFFER;
    m_FramebufferTargets[1] = caps.hasReadDrawFramebuffer ? GL_READ_FRAMEBUFFER : GL_FRAMEBUFFER;
}

// A dimension outside the default table gives 0, and so does an index other than 0.
GLenum TranslateGLES::GetTextureTarget(int dimension, int index) const
{
    // No dimension has additional targets on this back end.
    return index == 0 ? gl::DefaultTextureTarget(dimension) : 0;
}

// The count matches GetTextureTarget: a loop over indices below it does not meet a 0 target, and
// an unknown dimension gives no iterations.
int TranslateGLES::GetTextureTargetCount(int dimension) const
{
    return gl::DefaultTextureTarget(dimension) != 0 ? 1 : 0;
}

// The reverse of GetTextureTarget. It returns -1 for a target it does not know, a single cube face
// for instance, and the caller has to test for that.
int TranslateGLES::GetTextureTargetDimensionNoAssert(GLenum target) const
{
    // Multisample textures count as 2D but are not the default target of dimension 2, so the scan
    // below would miss them.
    if (target == GL_TEXTURE_2D_MULTISAMPLE)
        return 2;
    for (int dimension = 2; dimension <= gl::kTexDimBuffer; ++dimension)
        if (gl::DefaultTextureTarget(dimension) == target)
            return dimension;
    auto it = m_AdditionalTargetDimensions.find(target);
    return it != m_AdditionalTargetDimensions.end() ? it->second : -1;
}

// Takes the type a program reports for a uniform. -1 means it is not a listed sampler, as for
// GL_FLOAT_VEC4, and also comes back for any type before Init has run.
int TranslateGLES::GetTextureSamplerDimension(GLenum samplerType) const
{
    auto it = m_SamplerDimensions.find(samplerType);
    return it != m_SamplerDimensions.end() ? it->second : -1;
}
