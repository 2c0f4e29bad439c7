/*
 * Reads the numeric values of GL enumerants out of the installed headers at run time and compares
 * the translation functions and tables with them, so a mistyped constant cannot agree with itself.
 * Expectations are written as strings of GL names; Words splits them, Define looks up the numbers,
 * and a name's position is usually the index passed to the translation. The free functions in gl::
 * are called directly, while a TranslateGLES object answers only after Init has been given
 * capabilities and a level. Tests that vary the device change a capability and call Init again
 * before reading. The parsed header values are shared by all tests through one static map.
 */
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"

#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
// The enumerants as the installed Khronos headers define them: the GL ES
// headers first, then the desktop ones for the few desktop-only names.
const std::unordered_map<std::string, unsigned long long>& HeaderDefines()
{
    // Filled on the first call and kept for the whole run. An empty map means "not filled yet", so
    // if no header could be read, the next call tries again and reports the failures again.
    static std::unordered_map<std::string, unsigned long long> s_Defines;
    if (!s_Defines.empty())
        return s_Defines;
    // The order decides conflicts: the first definition of a name is kept, so a later desktop
    // header only adds names that the ES headers lack.
    const char* headers[] = { "/usr/include/GLES2/gl2.h", "/usr/include/GLES2/gl2ext.h", "/usr/include/GLES3/gl32.h",
        "/usr/include/GL/glcorearb.h", "/usr/include/GL/glext.h", "/usr/include/GL/gl.h" };
    for (const char* header : headers)
    {
        std::ifstream in(header);
        // EXPECT and not ASSERT, because ASSERT needs a function returning void. A missing header
        // is recorded as a failure, its read loop ends at once, and the remaining headers are
        // still parsed.
        EXPECT_TRUE(in.good()) << header << " is required (libgles-dev, libgl-dev)";
        std::string line;
        while (std::getline(in, line))
        {
            std::istringstream words(line);
            std::string hash, name, value;
            // Needs three words separated by whitespace, as in "#define GL_BYTE 0x1400". The rfind
            // call starting at position 0 is a prefix test, which drops include guards; a macro
            // without a value fails the third read.
            if (!(words >> hash >> name >> value) || hash != "#define" || name.rfind("GL_", 0) != 0)
                continue;
            char* end = nullptr;
            // Base 0 takes both the hexadecimal and the decimal spelling, and parsing stops at a
            // suffix such as "u". The 64-bit type is needed for enumerants like GL_TIMEOUT_IGNORED
            // that do not fit in 32 bits.
            const unsigned long long number = std::strtoull(value.c_str(), &end, 0);
            // When no digit was consumed, end still points at the start of the text. This leaves
            // out macros whose value is another identifier, such as the calling convention ones.
            if (end != value.c_str() && s_Defines.find(name) == s_Defines.end())
                s_Defines.emplace(name, number);
        }
    }
    return s_Defines;
}

// The header value of a name; "0" stands for the value 0.
unsigned long long Define(const std::string& name)
{
    // Answered before the map is consulted, so tables can mark an unused slot without tripping the
    // check for undefined names.
    if (name == "0")
        return 0;
    auto it = HeaderDefines().find(name);
    EXPECT_NE(it, HeaderDefines().end()) << name << " is not defined by the GL headers";
    // The result for an unknown name has all 64 bits set. A 32-bit GLenum widened for the
    // comparison can never equal it, so the caller's check fails too instead of matching by
    // chance. Callers that cast to GLenum first get 0xFFFFFFFF.
    return it != HeaderDefines().end() ? it->second : ~0ull;
}

// Splits on any run of whitespace; empty text gives an empty vector. Long lists are built from
// adjacent string literals, which the language joins with nothing between them, so a literal
// followed by another must end in a space. Without it two names fuse into one that no header
// defines.
std::vector<std::string> Words(const char* text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

// A GL ES 3.0 device as llvmpipe gives it.
GraphicsCapsGLES ES3Caps()
{
    // Capabilities not set here keep their defaults. Tests change fields on their own copy, so one
    // test's device does not leak into another.
    GraphicsCapsGLES caps;
    caps.featureLevel = kGfxLevelES3;
    caps.hasTextureStorage = caps.hasTextureSwizzle = caps.hasDepth24 = caps.hasPackedDepthStencil = true;
    caps.hasSRGB = caps.hasReadDrawFramebuffer = true;
    return caps;
}

// Covers the lookups that take a plain int and need no device. Each list is walked from index 0,
// then probed one past its end and at -1, so a lookup that gains an entry fails here until its
// name is added to the list.
TEST(TranslateGLES, FixedTablesMatchTheHeaders)
{
    // One lookup with its expected results. A name's position is the argument: "GL_TRIANGLES
    // GL_TRIANGLE_STRIP 0 GL_LINES" means that 2 gives 0 and 3 gives GL_LINES. Dropping the "0"
    // would shift all later names by one.
    struct Table
    {
        const char* what;
        // A plain function pointer, so a lookup can join the table only if its signature is
        // exactly GLenum(int).
        GLenum (*lookup)(int);
        const char* names;
    };
    // Some results repeat on purpose: compare functions 0 and 8 are both GL_ALWAYS, and
    // magnification 1 and 2 are both GL_LINEAR. GL_ZERO, GL_NONE and GL_POINTS are themselves 0,
    // so a 0 result alone does not tell a valid entry from an index out of range.
    const Table tables[] = {
        { "blend factor", &gl::BlendFactor,
            "GL_ZERO GL_ONE GL_DST_COLOR GL_SRC_COLOR GL_ONE_MINUS_DST_COLOR GL_SRC_ALPHA GL_ONE_MINUS_SRC_COLOR "
            "GL_DST_ALPHA GL_ONE_MINUS_DST_ALPHA GL_SRC_ALPHA_SATURATE GL_ONE_MINUS_SRC_ALPHA" },
        { "blend operation", &gl::BlendOperation,
            "GL_FUNC_ADD GL_FUNC_SUBTRACT GL_FUNC_REVERSE_SUBTRACT GL_MIN GL_MAX GL_CLEAR GL_SET GL_COPY "
            "GL_COPY_INVERTED GL_NOOP GL_INVERT GL_AND GL_NAND GL_OR GL_NOR GL_XOR GL_EQUIV GL_AND_REVERSE "
            "GL_AND_INVERTED GL_OR_REVERSE GL_OR_INVERTED GL_MULTIPLY_KHR GL_SCREEN_KHR GL_OVERLAY_KHR GL_DARKEN_KHR "
            "GL_LIGHTEN_KHR GL_COLORDODGE_KHR GL_COLORBURN_KHR GL_HARDLIGHT_KHR GL_SOFTLIGHT_KHR GL_DIFFERENCE_KHR "
            "GL_EXCLUSION_KHR GL_HSL_HUE_KHR GL_HSL_SATURATION_KHR GL_HSL_COLOR_KHR GL_HSL_LUMINOSITY_KHR" },
        { "stencil operation", &gl::StencilOperation,
            "GL_KEEP GL_ZERO GL_REPLACE GL_INCR GL_DECR GL_INVERT GL_INCR_WRAP GL_DECR_WRAP" },
        { "compare function", &gl::CompareFunction,
            "GL_ALWAYS GL_NEVER GL_LESS GL_EQUAL GL_LEQUAL GL_GREATER GL_NOTEQUAL GL_GEQUAL GL_ALWAYS" },
        { "primitive", &gl::PrimitiveType, "GL_TRIANGLES GL_TRIANGLE_STRIP 0 GL_LINES GL_LINE_STRIP GL_POINTS" },
        { "shader stage", &gl::ShaderStageGL,
            "GL_VERTEX_SHADER GL_TESS_CONTROL_SHADER GL_TESS_EVALUATION_SHADER GL_GEOMETRY_SHADER GL_FRAGMENT_SHADER "
            "GL_COMPUTE_SHADER" },
        { "read buffer", &gl::ReadBuffer,
            "GL_NONE 0 GL_BACK GL_COLOR_ATTACHMENT0 GL_COLOR_ATTACHMENT1 GL_COLOR_ATTACHMENT2 GL_COLOR_ATTACHMENT3 "
            "GL_COLOR_ATTACHMENT4 GL_COLOR_ATTACHMENT5 GL_COLOR_ATTACHMENT6 GL_COLOR_ATTACHMENT7" },
        { "colour attachment", &gl::ColorAttachment,
            "GL_COLOR_ATTACHMENT0 GL_COLOR_ATTACHMENT1 GL_COLOR_ATTACHMENT2 GL_COLOR_ATTACHMENT3 "
            "GL_COLOR_ATTACHMENT4 GL_COLOR_ATTACHMENT5 GL_COLOR_ATTACHMENT6 GL_COLOR_ATTACHMENT7" },
        { "magnification", &gl::MagFilter, "GL_NEAREST GL_LINEAR GL_LINEAR" },
        { "swizzle", &gl::Swizzle, "GL_RED GL_GREEN GL_BLUE GL_ALPHA GL_ZERO GL_ONE" },
        { "sRGB decode", &gl::SRGBDecode, "GL_SKIP_DECODE_EXT GL_DECODE_EXT" },
    };
    for (const Table& table : tables)
    {
        const std::vector<std::string> names = Words(table.names);
        for (size_t i = 0; i < names.size(); ++i)
            EXPECT_EQ(table.lookup(static_cast<int>(i)), Define(names[i])) << table.what << " " << i << " " << names[i];
        // For the six swizzles this asks for index 6, the first one without a name, and the next
        // check asks for -1; both must give 0.
        EXPECT_EQ(table.lookup(static_cast<int>(names.size())), 0u) << table.what << " past its end";
        EXPECT_EQ(table.lookup(-1), 0u) << table.what;
    }

    // Masks 0 to 2 select a single buffer.
    const std::vector<std::string> blit = Words("GL_COLOR_BUFFER_BIT GL_DEPTH_BUFFER_BIT GL_STENCIL_BUFFER_BIT");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(gl::BlitMask(i), Define(blit[i]));
    // Mask 3 combines colour and depth without stencil: 0x4000 | 0x100 = 0x4100.
    EXPECT_EQ(gl::BlitMask(3), Define("GL_COLOR_BUFFER_BIT") | Define("GL_DEPTH_BUFFER_BIT"));

    const std::vector<std::string> targets = Words("GL_TEXTURE_2D GL_TEXTURE_3D GL_TEXTURE_CUBE_MAP GL_TEXTURE_2D_ARRAY "
                                                   "GL_TEXTURE_CUBE_MAP_ARRAY GL_TEXTURE_BUFFER");
    // Texture dimensions are numbered from 2, hence the offset into the list: dimension 4 reads
    // targets[2], GL_TEXTURE_CUBE_MAP. The upper bound 7 belongs to the sixth and last name.
    for (int dimension = 2; dimension <= 7; ++dimension)
        EXPECT_EQ(gl::DefaultTextureTarget(dimension), Define(targets[dimension - 2])) << dimension;
}

// Both functions take a mode and a flag, and the flag can replace the result with a simpler mode.
TEST(TranslateGLES, WrapAndFilterModes)
{
    EXPECT_EQ(gl::WrapMode(0, false), Define("GL_REPEAT"));
    EXPECT_EQ(gl::WrapMode(1, false), Define("GL_CLAMP_TO_EDGE"));
    EXPECT_EQ(gl::WrapMode(2, false), Define("GL_MIRRORED_REPEAT"));
    // Mode 3 is the one whose result is checked with both flag values: mirror-clamp when the flag
    // is set, otherwise the same GL_MIRRORED_REPEAT as mode 2.
    EXPECT_EQ(gl::WrapMode(3, true), Define("GL_MIRROR_CLAMP_TO_EDGE"));
    EXPECT_EQ(gl::WrapMode(3, false), Define("GL_MIRRORED_REPEAT"));

    // Filter 1 smooths within one mip level and filter 2 also blends between levels, which is why
    // only the last name ends in MIPMAP_LINEAR.
    const std::vector<std::string> mipmapped = Words("GL_NEAREST_MIPMAP_NEAREST GL_LINEAR_MIPMAP_NEAREST GL_LINEAR_MIPMAP_LINEAR");
    for (int filter = 0; filter < 3; ++filter)
        EXPECT_EQ(gl::MinFilter(filter, true), Define(mipmapped[filter])) << filter;
    // Without mipmaps the result must be a plain filter, since GL treats a texture as incomplete
    // when its minifying filter asks for mip levels it does not have.
    EXPECT_EQ(gl::MinFilter(0, false), Define("GL_NEAREST"));
    EXPECT_EQ(gl::MinFilter(1, false), Define("GL_LINEAR"));
    // Trilinear sampling of a texture without mipmaps.
    EXPECT_EQ(gl::MinFilter(2, false), Define("GL_LINEAR"));
}

// Every row of the format table on a GL ES 3.0 device with texture storage,
// swizzles, 24-bit and packed depth: internal / external / type.
TEST(TranslateGLES, FormatTableOfAnES3DeviceMatchesTheHeaders)
{
    // The row position is the GraphicsFormat number, so a row inserted or dropped shifts all that
    // follow, and the array needs exactly kGraphicsFormatCount strings. Compressed rows have 0 for
    // external format and type because compressed uploads take only the internal format. Different
    // formats may share a row's contents: 8 and 66 both expect GL_RGBA8, and 61 expects GL_R8 like
    // 5, which holds for a device with swizzles.
    const char* const rows[kGraphicsFormatCount] = {
        "0 0 0", "GL_SR8_EXT GL_RED GL_UNSIGNED_BYTE", "GL_SRG8_EXT GL_RG GL_UNSIGNED_BYTE",
        "GL_SRGB8 GL_RGB GL_UNSIGNED_BYTE", "GL_SRGB8_ALPHA8 GL_RGBA GL_UNSIGNED_BYTE", "GL_R8 GL_RED GL_UNSIGNED_BYTE",
        "GL_RG8 GL_RG GL_UNSIGNED_BYTE", "GL_RGB8 GL_RGB GL_UNSIGNED_BYTE", "GL_RGBA8 GL_RGBA GL_UNSIGNED_BYTE",
        "GL_R8_SNORM GL_RED GL_BYTE", "GL_RG8_SNORM GL_RG GL_BYTE", "GL_RGB8_SNORM GL_RGB GL_BYTE",
        "GL_RGBA8_SNORM GL_RGBA GL_BYTE", "GL_R8UI GL_RED_INTEGER GL_UNSIGNED_BYTE",
        "GL_RG8UI GL_RG_INTEGER GL_UNSIGNED_BYTE", "GL_RGB8UI GL_RGB_INTEGER GL_UNSIGNED_BYTE",
        "GL_RGBA8UI GL_RGBA_INTEGER GL_UNSIGNED_BYTE", "GL_R8I GL_RED_INTEGER GL_BYTE", "GL_RG8I GL_RG_INTEGER GL_BYTE",
        "GL_RGB8I GL_RGB_INTEGER GL_BYTE", "GL_RGBA8I GL_RGBA_INTEGER GL_BYTE", "GL_R16_EXT GL_RED GL_UNSIGNED_SHORT",
        "GL_RG16_EXT GL_RG GL_UNSIGNED_SHORT", "GL_RGB16_EXT GL_RGB GL_UNSIGNED_SHORT",
        "GL_RGBA16_EXT GL_RGBA GL_UNSIGNED_SHORT", "GL_R16_SNORM_EXT GL_RED GL_SHORT", "GL_RG16_SNORM_EXT GL_RG GL_SHORT",
        "GL_RGB16_SNORM_EXT GL_RGB GL_SHORT", "GL_RGBA16_SNORM_EXT GL_RGBA GL_SHORT",
        "GL_R16UI GL_RED_INTEGER GL_UNSIGNED_SHORT", "GL_RG16UI GL_RG_INTEGER GL_UNSIGNED_SHORT",
        "GL_RGB16UI GL_RGB_INTEGER GL_UNSIGNED_SHORT", "GL_RGBA16UI GL_RGBA_INTEGER GL_UNSIGNED_SHORT",
        "GL_R16I GL_RED_INTEGER GL_SHORT", "GL_RG16I GL_RG_INTEGER GL_SHORT", "GL_RGB16I GL_RGB_INTEGER GL_SHORT",
        "GL_RGBA16I GL_RGBA_INTEGER GL_SHORT", "GL_R32UI GL_RED_INTEGER GL_UNSIGNED_INT",
        "GL_RG32UI GL_RG_INTEGER GL_UNSIGNED_INT", "GL_RGB32UI GL_RGB_INTEGER GL_UNSIGNED_INT",
        "GL_RGBA32UI GL_RGBA_INTEGER GL_UNSIGNED_INT", "GL_R32I GL_RED_INTEGER GL_INT", "GL_RG32I GL_RG_INTEGER GL_INT",
        "GL_RGB32I GL_RGB_INTEGER GL_INT", "GL_RGBA32I GL_RGBA_INTEGER GL_INT", "GL_R16F GL_RED GL_HALF_FLOAT",
        "GL_RG16F GL_RG GL_HALF_FLOAT", "GL_RGB16F GL_RGB GL_HALF_FLOAT", "GL_RGBA16F GL_RGBA GL_HALF_FLOAT",
        "GL_R32F GL_RED GL_FLOAT", "GL_RG32F GL_RG GL_FLOAT", "GL_RGB32F GL_RGB GL_FLOAT", "GL_RGBA32F GL_RGBA GL_FLOAT",
        "GL_RGB565 GL_RGB GL_UNSIGNED_SHORT_5_6_5", "GL_RGB5_A1 GL_RGBA GL_UNSIGNED_SHORT_5_5_5_1",
        "GL_RGBA4 GL_RGBA GL_UNSIGNED_SHORT_4_4_4_4", "GL_RGB10_A2 GL_RGBA GL_UNSIGNED_INT_2_10_10_10_REV",
        "GL_RGB10_A2UI GL_RGBA GL_UNSIGNED_INT_2_10_10_10_REV", "0 0 0", "GL_RGB9_E5 GL_RGB GL_UNSIGNED_INT_5_9_9_9_REV",
        "GL_R11F_G11F_B10F GL_RGB GL_UNSIGNED_INT_10F_11F_11F_REV", "GL_R8 GL_RED GL_UNSIGNED_BYTE",
        "GL_R16_EXT GL_RED GL_UNSIGNED_SHORT", "GL_SRGB8 GL_RGB GL_UNSIGNED_BYTE", "GL_SRGB8_ALPHA8 GL_RGBA GL_UNSIGNED_BYTE",
        "GL_RGB8 GL_RGB GL_UNSIGNED_BYTE", "GL_RGBA8 GL_RGBA GL_UNSIGNED_BYTE", "GL_RGB8_SNORM GL_RGB GL_BYTE",
        "GL_RGBA8_SNORM GL_RGBA GL_BYTE", "GL_RGB8UI GL_RGB_INTEGER GL_UNSIGNED_BYTE",
        "GL_RGBA8UI GL_RGBA_INTEGER GL_UNSIGNED_BYTE", "GL_RGB8I GL_RGB_INTEGER GL_BYTE", "GL_RGBA8I GL_RGBA_INTEGER GL_BYTE",
        "GL_RGB565 GL_RGB GL_UNSIGNED_SHORT_5_6_5", "GL_RGB5_A1 GL_RGBA GL_UNSIGNED_SHORT_5_5_5_1",
        "GL_RGBA4 GL_RGBA GL_UNSIGNED_SHORT_4_4_4_4", "GL_RGB10_A2 GL_RGBA GL_UNSIGNED_INT_2_10_10_10_REV",
        "GL_RGB10_A2UI GL_RGBA GL_UNSIGNED_INT_2_10_10_10_REV", "0 0 0", "0 0 0", "0 0 0", "0 0 0", "0 0 0", "0 0 0",
        "GL_SRGB8 GL_RGBA GL_UNSIGNED_BYTE", "GL_RGBA8 GL_RGBA GL_UNSIGNED_BYTE", "GL_RGBA32F GL_RGBA GL_FLOAT",
        "GL_DEPTH_COMPONENT16 GL_DEPTH_COMPONENT GL_UNSIGNED_SHORT",
        "GL_DEPTH_COMPONENT24 GL_DEPTH_COMPONENT GL_UNSIGNED_INT", "GL_DEPTH24_STENCIL8 GL_DEPTH_STENCIL GL_UNSIGNED_INT_24_8",
        "GL_DEPTH_COMPONENT32F GL_DEPTH_COMPONENT GL_FLOAT",
        "GL_DEPTH32F_STENCIL8 GL_DEPTH_STENCIL GL_FLOAT_32_UNSIGNED_INT_24_8_REV",
        "GL_STENCIL_INDEX8 GL_STENCIL_INDEX GL_UNSIGNED_BYTE",
        "GL_COMPRESSED_SRGB_S3TC_DXT1_EXT 0 0", "GL_COMPRESSED_RGB_S3TC_DXT1_EXT 0 0",
        "GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3_EXT 0 0", "GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0 0",
        "GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5_EXT 0 0", "GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0 0",
        "GL_COMPRESSED_RED_RGTC1 0 0", "GL_COMPRESSED_SIGNED_RED_RGTC1 0 0", "GL_COMPRESSED_RG_RGTC2 0 0",
        "GL_COMPRESSED_SIGNED_RG_RGTC2 0 0", "GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT 0 0",
        "GL_COMPRESSED_RGB_BPTC_SIGNED_FLOAT 0 0", "GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM 0 0",
        "GL_COMPRESSED_RGBA_BPTC_UNORM 0 0", "GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT 0 0",
        "GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG 0 0", "GL_COMPRESSED_SRGB_PVRTC_4BPPV1_EXT 0 0",
        "GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG 0 0", "GL_COMPRESSED_SRGB_ALPHA_PVRTC_2BPPV1_EXT 0 0",
        "GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG 0 0", "GL_COMPRESSED_SRGB_ALPHA_PVRTC_4BPPV1_EXT 0 0",
        "GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG 0 0", "GL_ATC_RGB_AMD 0 0", "GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD 0 0",
        "GL_COMPRESSED_RGB8_ETC2 0 0", "GL_COMPRESSED_SRGB8_ETC2 0 0", "GL_COMPRESSED_RGB8_ETC2 0 0",
        "GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2 0 0", "GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2 0 0",
        "GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC 0 0", "GL_COMPRESSED_RGBA8_ETC2_EAC 0 0", "GL_COMPRESSED_R11_EAC 0 0",
        "GL_COMPRESSED_SIGNED_R11_EAC 0 0", "GL_COMPRESSED_RG11_EAC 0 0", "GL_COMPRESSED_SIGNED_RG11_EAC 0 0",
        "GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4 0 0", "GL_COMPRESSED_RGBA_ASTC_4x4 0 0",
        "GL_COMPRESSED_SRGB8_ALPHA8_ASTC_5x5 0 0", "GL_COMPRESSED_RGBA_ASTC_5x5 0 0",
        "GL_COMPRESSED_SRGB8_ALPHA8_ASTC_6x6 0 0", "GL_COMPRESSED_RGBA_ASTC_6x6 0 0",
        "GL_COMPRESSED_SRGB8_ALPHA8_ASTC_8x8 0 0", "GL_COMPRESSED_RGBA_ASTC_8x8 0 0",
        "GL_COMPRESSED_SRGB8_ALPHA8_ASTC_10x10 0 0", "GL_COMPRESSED_RGBA_ASTC_10x10 0 0",
        "GL_COMPRESSED_SRGB8_ALPHA8_ASTC_12x12 0 0", "GL_COMPRESSED_RGBA_ASTC_12x12 0 0", "0 0 0",
        "GL_RGBA4 GL_RGBA GL_UNSIGNED_SHORT_4_4_4_4", "GL_RGBA4 GL_RGBA GL_UNSIGNED_SHORT_4_4_4_4",
        "GL_RGBA4 GL_RGBA GL_UNSIGNED_SHORT_4_4_4_4", "GL_RGBA4 GL_RGBA GL_UNSIGNED_SHORT_4_4_4_4", "0 0 0",
    };
    TranslateGLES translate;
    // The table depends on the capabilities, so Init has to run before GetFormatDesc is asked for
    // a row.
    translate.Init(ES3Caps(), kGfxLevelES3);
    for (int format = 0; format < kGraphicsFormatCount; ++format)
    {
        const std::vector<std::string> names = Words(rows[format]);
        // ASSERT ends the test here, because the next checks index names[0] to names[2] and a row
        // with a missing word would be read past its end.
        ASSERT_EQ(names.size(), 3u) << format;
        const gl::FormatDesc& desc = translate.GetFormatDesc(static_cast<GraphicsFormat>(format));
        EXPECT_EQ(desc.internalFormat, Define(names[0])) << format << " " << names[0];
        EXPECT_EQ(desc.externalFormat, Define(names[1])) << format << " " << names[1];
        EXPECT_EQ(desc.type, Define(names[2])) << format << " " << names[2];
        // Compares the whole flag word, so no other flag may be set. It holds for the "0 0 0" rows
        // and the compressed ones as well.
        EXPECT_EQ(desc.flags, gl::kFormatCanUseTexStorage) << format;
    }
}

// Walks one TranslateGLES object through several devices. Each block changes capabilities, calls
// Init again and checks just the rows that should react, by their GraphicsFormat number.
TEST(TranslateGLES, FormatRowsThatDependOnTheDevice)
{
    GraphicsCapsGLES es2;
    es2.featureLevel = kGfxLevelES2;
    es2.hasSRGB = true;
    TranslateGLES translate;
    translate.Init(es2, kGfxLevelES2);
    // Captures translate by reference, so the same lambda sees the result of each later Init. Its
    // auto return type drops the reference, so callers get a copy of the row.
    auto row = [&](int format) { return translate.GetFormatDesc(static_cast<GraphicsFormat>(format)); };
    // ES 2.0 without storage: unsized sRGB, half floats of the extension,
    // the alpha format, BGRA without swizzles and ETC1.
    EXPECT_EQ(row(3).internalFormat, Define("GL_SRGB_EXT"));
    // In ES 2.0 glTexImage2D requires the internal and external format to be the same enumerant,
    // so rows 3, 4, 61 and 66 expect one name in both columns.
    EXPECT_EQ(row(3).externalFormat, Define("GL_SRGB_EXT"));
    EXPECT_EQ(row(4).internalFormat, Define("GL_SRGB_ALPHA_EXT"));
    EXPECT_EQ(row(4).externalFormat, Define("GL_SRGB_ALPHA_EXT"));
    EXPECT_EQ(row(84).internalFormat, Define("GL_SRGB_EXT"));
    // The extension's half float enumerant, 0x8D61, has a different value from the core
    // GL_HALF_FLOAT, 0x140B, which the ES 3.0 table expects for the same row.
    EXPECT_EQ(row(48).type, Define("GL_HALF_FLOAT_OES"));
    EXPECT_EQ(row(61).internalFormat, Define("GL_ALPHA"));
    EXPECT_EQ(row(61).externalFormat, Define("GL_ALPHA"));
    EXPECT_EQ(row(66).internalFormat, Define("GL_BGRA_EXT"));
    EXPECT_EQ(row(66).externalFormat, Define("GL_BGRA_EXT"));
    EXPECT_EQ(row(64).externalFormat, Define("GL_BGRA_EXT"));
    // On the ES 3.0 device this row is GL_COMPRESSED_RGB8_ETC2, a format whose decoders also read
    // ETC1 data.
    EXPECT_EQ(row(117).internalFormat, Define("GL_ETC1_RGB8_OES"));
    // A vertex format is packed into 64 bits with the GL type in the low half, so the mask removes
    // the flags.
    EXPECT_EQ(translate.GetVertexFormatDesc(1) & 0xFFFFFFFFu, Define("GL_HALF_FLOAT_OES"));
    // Neither 24-bit nor packed depth: both fall back to 16 bits.
    EXPECT_EQ(row(88).internalFormat, Define("GL_DEPTH_COMPONENT16"));
    EXPECT_EQ(row(89).internalFormat, Define("GL_DEPTH_COMPONENT16"));
    // The external format has to change along with the internal one: GL does not accept
    // GL_DEPTH_STENCIL data for a depth-only format. Row 89 therefore loses its stencil part on
    // this device.
    EXPECT_EQ(row(89).externalFormat, Define("GL_DEPTH_COMPONENT"));
    // Texture storage was not enabled in these capabilities, so no row may carry the storage flag.
    for (int format = 0; format < kGraphicsFormatCount; ++format)
        EXPECT_EQ(row(format).flags, 0u) << format;

    // Without sRGB support the external formats stay plain.
    es2.hasSRGB = false;
    // The new capability value counts only after this call; the row checks below read the rebuilt
    // table.
    translate.Init(es2, kGfxLevelES2);
    EXPECT_EQ(row(3).externalFormat, Define("GL_RGB"));
    EXPECT_EQ(row(4).externalFormat, Define("GL_RGBA"));

    // Storage without swizzles: BGRA8 storage, no storage for the alpha format.
    es2.hasTextureStorage = true;
    es2.isVivanteGpu = true;
    translate.Init(es2, kGfxLevelES2);
    // Texture storage accepts only sized internal formats, so the unsized GL_BGRA_EXT and
    // GL_SRGB_EXT from the first block give way to GL_BGRA8_EXT here and GL_SRGB8 for row 3, even
    // though hasSRGB is still false.
    EXPECT_EQ(row(66).internalFormat, Define("GL_BGRA8_EXT"));
    EXPECT_EQ(row(3).internalFormat, Define("GL_SRGB8"));
    EXPECT_EQ(row(61).flags, 0u);
    // Rows 93 to 98 are the six DXT formats. With isVivanteGpu set they lose the storage flag
    // although the device has texture storage.
    for (int format = 93; format <= 98; ++format)
        EXPECT_EQ(row(format).flags, 0u) << "Vivante DXT " << format;
    // The counterpart to the zeros above: RGBA8 keeps the flag, which shows that storage is
    // withheld per format and not switched off as a whole.
    EXPECT_EQ(row(8).flags, gl::kFormatCanUseTexStorage);

    // Desktop levels without swizzles keep RGBA8; NVIDIA's nonlinear depth.
    GraphicsCapsGLES desktop;
    desktop.featureLevel = kGfxLevelCore41;
    desktop.hasNonlinearDepth = true;
    translate.Init(desktop, kGfxLevelCore41);
    EXPECT_EQ(row(66).internalFormat, Define("GL_RGBA8"));
    // The same row is plain GL_DEPTH_COMPONENT16 on the ES 3.0 device, where hasNonlinearDepth is
    // not set.
    EXPECT_EQ(row(87).internalFormat, Define("GL_DEPTH_COMPONENT16_NONLINEAR_NV"));
}

// Uses one ES 3.0 device for the vertex formats, then toggles debug and framebuffer capabilities
// with a fresh Init each time. The order matters: the EXT object names must be checked before
// hasDebugKHR is switched on.
TEST(TranslateGLES, VertexFormatsObjectTypesAndTargets)
{
    TranslateGLES translate;
    GraphicsCapsGLES caps = ES3Caps();
    translate.Init(caps, kGfxLevelES3);
    const std::vector<std::string> types = Words("GL_FLOAT GL_HALF_FLOAT GL_UNSIGNED_BYTE GL_UNSIGNED_BYTE GL_BYTE "
        "GL_UNSIGNED_SHORT GL_SHORT GL_UNSIGNED_BYTE GL_BYTE GL_UNSIGNED_SHORT GL_SHORT GL_UNSIGNED_INT GL_INT");
    // Indexed in step with the types above. Formats 4 and 8 are both GL_BYTE and differ only in
    // their flags, 2 against 1, so comparing the types alone would not tell them apart.
    const uint32_t flags[gl::kVertexFormatCount] = { 0, 0, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1 };
    for (int format = 0; format < gl::kVertexFormatCount; ++format)
    {
        // The low 32 bits are the GL type and the high 32 bits the flags. Format 4 is GL_BYTE
        // (0x1400) with flags 2, which packs to 0x200001400.
        const uint64_t desc = translate.GetVertexFormatDesc(format);
        EXPECT_EQ(desc & 0xFFFFFFFFu, Define(types[format])) << format;
        EXPECT_EQ(desc >> 32, flags[format]) << format;
    }

    // Only the first five names are specific to the EXT labels. From GL_TRANSFORM_FEEDBACK on they
    // are ordinary enumerants, so the KHR pass below repeats just types 0 to 4.
    const std::vector<std::string> ext = Words("GL_BUFFER_OBJECT_EXT GL_SHADER_OBJECT_EXT GL_PROGRAM_OBJECT_EXT "
        "GL_VERTEX_ARRAY_OBJECT_EXT GL_QUERY_OBJECT_EXT GL_TRANSFORM_FEEDBACK GL_SAMPLER GL_TEXTURE GL_RENDERBUFFER GL_FRAMEBUFFER");
    for (int type = 0; type < gl::kObjectTypeCount; ++type)
        EXPECT_EQ(translate.ObjectType(static_cast<gl::ObjectType>(type)), Define(ext[type])) << type;
    caps.hasDebugKHR = true;
    translate.Init(caps, kGfxLevelES3);
    const std::vector<std::string> khr = Words("GL_BUFFER GL_SHADER GL_PROGRAM GL_VERTEX_ARRAY GL_QUERY");
    for (int type = 0; type < 5; ++type)
        EXPECT_EQ(translate.ObjectType(static_cast<gl::ObjectType>(type)), Define(khr[type])) << type;

    EXPECT_EQ(translate.FramebufferTarget(0), Define("GL_DRAW_FRAMEBUFFER"));
    EXPECT_EQ(translate.FramebufferTarget(1), Define("GL_READ_FRAMEBUFFER"));
    // Without separate read and draw targets both indices collapse to the single GL_FRAMEBUFFER.
    caps.hasReadDrawFramebuffer = false;
    translate.Init(caps, kGfxLevelES3);
    EXPECT_EQ(translate.FramebufferTarget(0), Define("GL_FRAMEBUFFER"));
    EXPECT_EQ(translate.FramebufferTarget(1), Define("GL_FRAMEBUFFER"));

    EXPECT_EQ(translate.GetTextureTarget(4, 0), Define("GL_TEXTURE_CUBE_MAP"));
    EXPECT_EQ(translate.GetTextureTargetCount(5), 1);
    // Going from target to dimension is not a strict inverse: the multisample target gives
    // dimension 2, whose default target is GL_TEXTURE_2D.
    EXPECT_EQ(translate.GetTextureTargetDimension(Define("GL_TEXTURE_2D_MULTISAMPLE")), 2);
    EXPECT_EQ(translate.GetTextureTargetDimension(Define("GL_TEXTURE_CUBE_MAP_ARRAY")), 6);
    // A target without a dimension of its own gives -1, from this lookup and from the NoAssert one
    // alike.
    EXPECT_EQ(translate.GetTextureTargetDimension(Define("GL_TEXTURE_EXTERNAL_OES")), -1);
    EXPECT_EQ(translate.GetTextureTargetDimensionNoAssert(Define("GL_TEXTURE_2D_MULTISAMPLE_ARRAY")), -1);
}

// Dimensions use the same numbers as the texture targets: 2 for 2D, 3 for 3D, 4 for cube, 5 for 2D
// array, 6 for cube array and 7 for buffer.
TEST(TranslateGLES, SamplerTypesGiveTheirDimensions)
{
    struct Case
    {
        const char* type;
        int dimension;
    };
    // Shadow, integer and multisample variants share the dimension of their plain form where
    // listed. The last row of names expects -1; GL_FLOAT_VEC4 is there as a uniform type that is
    // no sampler at all.
    const Case cases[] = {
        { "GL_SAMPLER_2D", 2 }, { "GL_SAMPLER_2D_SHADOW", 2 }, { "GL_SAMPLER_2D_MULTISAMPLE", 2 },
        { "GL_INT_SAMPLER_2D", 2 }, { "GL_INT_SAMPLER_2D_MULTISAMPLE", 2 }, { "GL_UNSIGNED_INT_SAMPLER_2D", 2 },
        { "GL_UNSIGNED_INT_SAMPLER_2D_MULTISAMPLE", 2 }, { "GL_SAMPLER_3D", 3 }, { "GL_INT_SAMPLER_3D", 3 },
        { "GL_UNSIGNED_INT_SAMPLER_3D", 3 }, { "GL_SAMPLER_CUBE", 4 }, { "GL_SAMPLER_CUBE_SHADOW", 4 },
        { "GL_INT_SAMPLER_CUBE", 4 }, { "GL_UNSIGNED_INT_SAMPLER_CUBE", 4 }, { "GL_SAMPLER_2D_ARRAY", 5 },
        { "GL_SAMPLER_CUBE_MAP_ARRAY", 6 }, { "GL_SAMPLER_BUFFER", 7 }, { "GL_INT_SAMPLER_BUFFER", 7 },
        { "GL_UNSIGNED_INT_SAMPLER_BUFFER", 7 },
        { "GL_SAMPLER_2D_ARRAY_SHADOW", -1 }, { "GL_SAMPLER_EXTERNAL_OES", -1 }, { "GL_FLOAT_VEC4", -1 },
    };
    TranslateGLES translate;
    translate.Init(ES3Caps(), kGfxLevelES3);
    for (const Case& c : cases)
    {
        const GLenum type = static_cast<GLenum>(Define(c.type));
        EXPECT_EQ(translate.GetTextureSamplerDimension(type), c.dimension) << c.type;
        // The expected flag is true for one name alone. The two integer multisample samplers have
        // dimension 2 in the list above but are expected to give false here.
        EXPECT_EQ(translate.GetTextureSamplerIsMultisampled(type), std::string(c.type) == "GL_SAMPLER_2D_MULTISAMPLE") << c.type;
    }
}

// First maps GL internal formats to GraphicsFormat numbers, then sends each result through the
// format table to see whether it leads back to the same GL format.
TEST(TranslateGLES, ExternalFormatsMapBackToGraphicsFormats)
{
    struct Case
    {
        const char* internalFormat;
        int format;
    };
    // Several GL formats may share one number: GL_SRGB_ALPHA_EXT and GL_SRGB8_ALPHA8 both give 4,
    // and ETC1 and ETC2 RGB both give 119. Since 8 is the right answer for GL_RGBA8 and also the
    // default, a result of 8 does not show that the input was recognised.
    const Case cases[] = {
        { "GL_ALPHA", 61 }, { "GL_ALPHA8_EXT", 61 }, { "GL_ALPHA16", 62 }, { "GL_R8", 5 }, { "GL_RG8", 6 },
        { "GL_RGB8", 7 }, { "GL_R16_EXT", 21 }, { "GL_RG16_EXT", 22 }, { "GL_RGB16_EXT", 23 }, { "GL_RGBA16_EXT", 24 },
        { "GL_R16F", 45 }, { "GL_RG16F", 46 }, { "GL_R32F", 49 }, { "GL_RG32F", 50 }, { "GL_RGB16F", 47 },
        { "GL_RGBA16F", 48 }, { "GL_RGB32F", 51 }, { "GL_RGBA32F", 52 }, { "GL_RGB565", 53 }, { "GL_RGB5_A1", 54 },
        { "GL_RGBA4", 55 }, { "GL_RGB10_A2", 56 }, { "GL_RGB9_E5", 59 }, { "GL_R11F_G11F_B10F", 60 },
        { "GL_SRGB8", 3 }, { "GL_SRGB_ALPHA_EXT", 4 }, { "GL_SRGB8_ALPHA8", 4 }, { "GL_DEPTH_COMPONENT16", 87 },
        { "GL_DEPTH_COMPONENT16_NONLINEAR_NV", 87 }, { "GL_DEPTH_COMPONENT24", 88 }, { "GL_DEPTH24_STENCIL8", 89 },
        { "GL_BGRA8_EXT", 66 }, { "GL_COMPRESSED_SRGB_S3TC_DXT1_EXT", 93 }, { "GL_COMPRESSED_RGBA_S3TC_DXT5_EXT", 98 },
        { "GL_COMPRESSED_RED_RGTC1", 99 }, { "GL_COMPRESSED_RG_RGTC2", 101 }, { "GL_COMPRESSED_RGB_BPTC_UNSIGNED_FLOAT", 103 },
        { "GL_COMPRESSED_RGBA_BPTC_UNORM", 106 }, { "GL_COMPRESSED_SRGB_PVRTC_2BPPV1_EXT", 107 },
        { "GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG", 114 }, { "GL_ATC_RGB_AMD", 115 },
        { "GL_ATC_RGBA_INTERPOLATED_ALPHA_AMD", 116 }, { "GL_ETC1_RGB8_OES", 119 }, { "GL_COMPRESSED_RGB8_ETC2", 119 },
        // These two follow the format table.
        { "GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2", 121 }, { "GL_COMPRESSED_RGBA8_ETC2_EAC", 123 },
        { "GL_COMPRESSED_R11_EAC", 124 }, { "GL_COMPRESSED_SIGNED_RG11_EAC", 127 },
        { "GL_COMPRESSED_SRGB8_ALPHA8_ASTC_4x4", 128 }, { "GL_COMPRESSED_RGBA_ASTC_12x12", 139 },
        // Not taken back: the default 8.
        { "GL_RGBA8", 8 }, { "GL_COMPRESSED_SRGB8_ETC2", 8 }, { "GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC", 8 },
        { "GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2", 8 }, { "GL_COMPRESSED_SIGNED_RED_RGTC1", 8 }, { "GL_RGB8_SNORM", 8 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(gl::GetGraphicsFormatFromGL(static_cast<GLenum>(Define(c.internalFormat))), c.format) << c.internalFormat;

    // Every mapped format's table row names the same GL format, where the table has one.
    TranslateGLES translate;
    translate.Init(ES3Caps(), kGfxLevelES3);
    // For example GL_RGB565 maps to 53, and row 53 must name GL_RGB565 again.
    for (const Case& c : cases)
    {
        const GLenum internalFormat = static_cast<GLenum>(Define(c.internalFormat));
        const GraphicsFormat format = gl::GetGraphicsFormatFromGL(internalFormat);
        // Formats for which the way back is not unique on this device. The default 8 stands for
        // many inputs, the alpha formats are stored as GL_R8 and GL_R16_EXT, 66 is stored as
        // GL_RGBA8, and 87 and 119 each take two GL names while the table holds one. The skip goes
        // by format, so inputs that would match, such as GL_DEPTH_COMPONENT16, are passed over
        // too.
        if (format == kFormatRGBA8_UNorm || format == kFormatAlpha8_UNorm || format == kFormatAlpha16_UNorm
            || format == kFormatRGBA8_sRGB || format == 66 || format == 87 || format == 119)
            continue;
        EXPECT_EQ(translate.GetFormatDesc(format).internalFormat, internalFormat) << c.internalFormat;
    }
}
} // namespace
