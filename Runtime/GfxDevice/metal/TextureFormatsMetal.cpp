/*
 * Translates the engine's texture, render-target, depth and stencil formats into Metal pixel
 * formats and answers a few questions about the results, such as block size and whether a format
 * can be drawn to or blended. The two PixelFormat lookups index constant tables by enum value, so
 * an entry's position is its meaning and the tables must stay in step with the enums. Invalid is
 * the shared answer for a format without a Metal counterpart. Nothing here keeps state, so the
 * functions can be called in any order.
 */
#include "Runtime/GfxDevice/metal/TextureFormatsMetal.h"

using namespace mtl;

namespace
{
// One row per engine texture format. When convertTo names a format, the pixel formats describe the
// data after conversion, not as the engine stores it, so the source has to be converted before
// upload.
struct TextureFormatEntry
{
    MTLPixelFormat linear;
    // Repeats the linear format where Metal has no sRGB variant, as for the float, 16-bit and EAC
    // R11/RG11 rows. Asking for sRGB then gives linear sampling without any error.
    MTLPixelFormat sRGB;
    // kTexFormatNone: the data is uploaded as it is.
    TextureFormat convertTo;
};

// Indexed by TextureFormat 0-63.
const TextureFormatEntry kTextureFormats[64] = {
    /* 0 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 1 */ {MTLPixelFormatA8Unorm, MTLPixelFormatA8Unorm, kTexFormatNone},
    /* 2 */ {MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm, kTexFormatRGBA4444},
    /* 3 */ {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, kTexFormatRGBA32},
    /* 4 */ {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, kTexFormatNone},
    /* 5 */ {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, kTexFormatRGBA32},
    /* 6 */ {MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float, kTexFormatNone},
    /* 7 */ {MTLPixelFormatB5G6R5Unorm, MTLPixelFormatB5G6R5Unorm, kTexFormatNone},
    /* 8 */ {MTLPixelFormatRGBA8Unorm, MTLPixelFormatRGBA8Unorm_sRGB, kTexFormatRGBA32},
    /* 9 */ {MTLPixelFormatR16Unorm, MTLPixelFormatR16Unorm, kTexFormatNone},
    /* 10 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 11 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 12 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 13 */ {MTLPixelFormatABGR4Unorm, MTLPixelFormatABGR4Unorm, kTexFormatNone},
    /* 14 */ {MTLPixelFormatBGRA8Unorm, MTLPixelFormatBGRA8Unorm_sRGB, kTexFormatNone},
    /* 15 */ {MTLPixelFormatR16Float, MTLPixelFormatR16Float, kTexFormatNone},
    /* 16 */ {MTLPixelFormatRG16Float, MTLPixelFormatRG16Float, kTexFormatNone},
    /* 17 */ {MTLPixelFormatRGBA16Float, MTLPixelFormatRGBA16Float, kTexFormatNone},
    /* 18 */ {MTLPixelFormatR32Float, MTLPixelFormatR32Float, kTexFormatNone},
    /* 19 */ {MTLPixelFormatRG32Float, MTLPixelFormatRG32Float, kTexFormatNone},
    /* 20 */ {MTLPixelFormatRGBA32Float, MTLPixelFormatRGBA32Float, kTexFormatNone},
    /* 21 */ {MTLPixelFormatGBGR422, MTLPixelFormatGBGR422, kTexFormatNone},
    /* 22 */ {MTLPixelFormatRGB9E5Float, MTLPixelFormatRGB9E5Float, kTexFormatNone},
    /* 23 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 24 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 25 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 26 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 27 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 28 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 29 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 30 */ {MTLPixelFormatPVRTC_RGB_2BPP, MTLPixelFormatPVRTC_RGB_2BPP_sRGB, kTexFormatNone},
    /* 31 */ {MTLPixelFormatPVRTC_RGBA_2BPP, MTLPixelFormatPVRTC_RGBA_2BPP_sRGB, kTexFormatNone},
    /* 32 */ {MTLPixelFormatPVRTC_RGB_4BPP, MTLPixelFormatPVRTC_RGB_4BPP_sRGB, kTexFormatNone},
    /* 33 */ {MTLPixelFormatPVRTC_RGBA_4BPP, MTLPixelFormatPVRTC_RGBA_4BPP_sRGB, kTexFormatNone},
    /* 34 */ {MTLPixelFormatETC2_RGB8, MTLPixelFormatETC2_RGB8_sRGB, kTexFormatNone},
    /* 35 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 36 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 37 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 38 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 39 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 40 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 41 */ {MTLPixelFormatEAC_R11Unorm, MTLPixelFormatEAC_R11Unorm, kTexFormatNone},
    /* 42 */ {MTLPixelFormatEAC_R11Snorm, MTLPixelFormatEAC_R11Snorm, kTexFormatNone},
    /* 43 */ {MTLPixelFormatEAC_RG11Unorm, MTLPixelFormatEAC_RG11Unorm, kTexFormatNone},
    /* 44 */ {MTLPixelFormatEAC_RG11Snorm, MTLPixelFormatEAC_RG11Snorm, kTexFormatNone},
    /* 45 */ {MTLPixelFormatETC2_RGB8, MTLPixelFormatETC2_RGB8_sRGB, kTexFormatNone},
    /* 46 */ {MTLPixelFormatETC2_RGB8A1, MTLPixelFormatETC2_RGB8A1_sRGB, kTexFormatNone},
    /* 47 */ {MTLPixelFormatEAC_RGBA8, MTLPixelFormatEAC_RGBA8_sRGB, kTexFormatNone},
    /* 48 */ {MTLPixelFormatASTC_4x4_LDR, MTLPixelFormatASTC_4x4_sRGB, kTexFormatNone},
    /* 49 */ {MTLPixelFormatASTC_5x5_LDR, MTLPixelFormatASTC_5x5_sRGB, kTexFormatNone},
    /* 50 */ {MTLPixelFormatASTC_6x6_LDR, MTLPixelFormatASTC_6x6_sRGB, kTexFormatNone},
    /* 51 */ {MTLPixelFormatASTC_8x8_LDR, MTLPixelFormatASTC_8x8_sRGB, kTexFormatNone},
    /* 52 */ {MTLPixelFormatASTC_10x10_LDR, MTLPixelFormatASTC_10x10_sRGB, kTexFormatNone},
    /* 53 */ {MTLPixelFormatASTC_12x12_LDR, MTLPixelFormatASTC_12x12_sRGB, kTexFormatNone},
    /* 54 */ {MTLPixelFormatASTC_4x4_LDR, MTLPixelFormatASTC_4x4_sRGB, kTexFormatNone},
    /* 55 */ {MTLPixelFormatASTC_5x5_LDR, MTLPixelFormatASTC_5x5_sRGB, kTexFormatNone},
    /* 56 */ {MTLPixelFormatASTC_6x6_LDR, MTLPixelFormatASTC_6x6_sRGB, kTexFormatNone},
    /* 57 */ {MTLPixelFormatASTC_8x8_LDR, MTLPixelFormatASTC_8x8_sRGB, kTexFormatNone},
    /* 58 */ {MTLPixelFormatASTC_10x10_LDR, MTLPixelFormatASTC_10x10_sRGB, kTexFormatNone},
    /* 59 */ {MTLPixelFormatASTC_12x12_LDR, MTLPixelFormatASTC_12x12_sRGB, kTexFormatNone},
    /* 60 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 61 */ {MTLPixelFormatInvalid, MTLPixelFormatInvalid, kTexFormatNone},
    /* 62 */ {MTLPixelFormatRG8Unorm, MTLPixelFormatRG8Unorm_sRGB, kTexFormatNone},
    /* 63 */ {MTLPixelFormatR8Unorm, MTLPixelFormatR8Unorm_sRGB, kTexFormatNone},
};

// Indexed by RenderTextureFormat 0-27.
const MTLPixelFormat kMetalRTFormats[kRTFormatCount] = {
    MTLPixelFormatBGRA8Unorm, MTLPixelFormatInvalid, MTLPixelFormatRGBA16Float, MTLPixelFormatInvalid,
    MTLPixelFormatB5G6R5Unorm, MTLPixelFormatABGR4Unorm, MTLPixelFormatA1BGR5Unorm, MTLPixelFormatRGBA8Unorm,
    MTLPixelFormatRGB10A2Unorm, MTLPixelFormatRG11B10Float, MTLPixelFormatRGBA16Unorm, MTLPixelFormatRGBA32Float,
    MTLPixelFormatRG32Float, MTLPixelFormatRG16Float, MTLPixelFormatR32Float, MTLPixelFormatR16Float,
    MTLPixelFormatR8Unorm, MTLPixelFormatRGBA32Uint, MTLPixelFormatRG32Uint, MTLPixelFormatR32Uint,
    MTLPixelFormatBGRA8Unorm, MTLPixelFormatInvalid, MTLPixelFormatRG11B10Float, MTLPixelFormatRG16Unorm,
    MTLPixelFormatRGBA16Uint, MTLPixelFormatRG8Unorm, MTLPixelFormatBGRA10_XR, MTLPixelFormatBGR10_XR,
};
// Must keep the order of the linear table above, since both are indexed by the same value. The
// entries differ only at 0, 7, 16, 20, 25, 26 and 27, where an sRGB variant exists; the others
// repeat the linear format.
const MTLPixelFormat kMetalRTFormatsSRGB[kRTFormatCount] = {
    MTLPixelFormatBGRA8Unorm_sRGB, MTLPixelFormatInvalid, MTLPixelFormatRGBA16Float, MTLPixelFormatInvalid,
    MTLPixelFormatB5G6R5Unorm, MTLPixelFormatABGR4Unorm, MTLPixelFormatA1BGR5Unorm, MTLPixelFormatRGBA8Unorm_sRGB,
    MTLPixelFormatRGB10A2Unorm, MTLPixelFormatRG11B10Float, MTLPixelFormatRGBA16Unorm, MTLPixelFormatRGBA32Float,
    MTLPixelFormatRG32Float, MTLPixelFormatRG16Float, MTLPixelFormatR32Float, MTLPixelFormatR16Float,
    MTLPixelFormatR8Unorm_sRGB, MTLPixelFormatRGBA32Uint, MTLPixelFormatRG32Uint, MTLPixelFormatR32Uint,
    MTLPixelFormatBGRA8Unorm_sRGB, MTLPixelFormatInvalid, MTLPixelFormatRG11B10Float, MTLPixelFormatRG16Unorm,
    MTLPixelFormatRGBA16Uint, MTLPixelFormatRG8Unorm_sRGB, MTLPixelFormatBGRA10_XR_sRGB, MTLPixelFormatBGR10_XR_sRGB,
};
} // namespace

namespace metal
{
// Gives the pixel format and, when asked, the layout the data must have for it. Format 3 gives
// RGBA8Unorm and reports kTexFormatRGBA32, so its data needs converting; format 4 gives the same
// pixel format and reports itself, so its data goes up as it is. The layout pointer may be null.
MTLPixelFormat PixelFormat(TextureFormat format, bool sRGB, TextureFormat* convertedLayout)
{
    // Written before the range check, so the caller's variable is set on each path. After an
    // Invalid result it merely repeats the input, so the return value is what tells whether the
    // format is supported.
    if (convertedLayout != nullptr)
        *convertedLayout = format;
    // Keeps the index inside the 64 rows. Values within the range can still give Invalid, because
    // rows such as 10 to 12 have no Metal format.
    if (format <= 0 || format >= 64)
        return MTLPixelFormatInvalid;
    const TextureFormatEntry& entry = kTextureFormats[format];
    if (convertedLayout != nullptr && entry.convertTo != kTexFormatNone)
        *convertedLayout = entry.convertTo;
    return sRGB ? entry.sRGB : entry.linear;
}

// Unlike the texture lookup, 0 is a real format here and gives BGRA8Unorm. Invalid also comes back
// for 1, 3 and 21, which are in range but have no colour format, so a caller has to test the
// result and not just the index.
MTLPixelFormat PixelFormat(RenderTextureFormat format, bool sRGB)
{
    if (format < 0 || format >= kRTFormatCount)
        return MTLPixelFormatInvalid;
    return sRGB ? kMetalRTFormatsSRGB[format] : kMetalRTFormats[format];
}

// Every depth format gets the same 32-bit float format, whatever precision was asked for.
// CreateDepthRenderSurface makes the same choice on its own, so a change here has to be made there
// too or the reported format and the texture will disagree.
MTLPixelFormat DepthPixelFormat(DepthBufferFormat format)
{
    return format != kDepthFormatNone ? MTLPixelFormatDepth32Float : MTLPixelFormatInvalid;
}

// Stencil is a separate Stencil8 texture beside the depth texture, not part of a combined format.
// Only the depth format with stencil has one; the others give Invalid, which matches a surface
// whose stencilTexture is null.
MTLPixelFormat StencilPixelFormat(DepthBufferFormat format)
{
    return format == kDepthFormatMin24bits_Stencil ? MTLPixelFormatStencil8 : MTLPixelFormatInvalid;
}

// The way back from Metal to the engine's layouts is not a full inverse. The sRGB and linear
// variants give the same layout, because the bytes are arranged alike. Formats that are not listed
// fall to kTexFormatBGRA32, which is the layout of BGRA8Unorm, so the result does not reveal
// whether the format was known.
TextureFormat VorlaTextureFormat(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
            return kTexFormatRGBA32;
        case MTLPixelFormatRGBA16Float:
            return kTexFormatRGBAHalf;
        case MTLPixelFormatRGBA32Float:
            return kTexFormatRGBAFloat;
        default:
            return kTexFormatBGRA32;
    }
}

// The result is in texels along one edge, not in bytes, and one number serves for both axes
// because the listed ETC2, EAC and ASTC blocks are square. With ASTC 6x6 the result is 6, so a row
// of 100 texels takes 17 blocks, the last one only partly filled.
int TextureFormatBlockSize(MTLPixelFormat format)
{
    switch (format)
    {
        // PVRTC blocks are 8x4 texels at 2 bits per pixel and 4x4 at 4 bits. The values returned,
        // 16 and 8, are therefore two blocks wide and not one.
        case MTLPixelFormatPVRTC_RGB_2BPP:
        case MTLPixelFormatPVRTC_RGB_2BPP_sRGB:
        case MTLPixelFormatPVRTC_RGBA_2BPP:
        case MTLPixelFormatPVRTC_RGBA_2BPP_sRGB:
            return 16;
        case MTLPixelFormatPVRTC_RGB_4BPP:
        case MTLPixelFormatPVRTC_RGB_4BPP_sRGB:
        case MTLPixelFormatPVRTC_RGBA_4BPP:
        case MTLPixelFormatPVRTC_RGBA_4BPP_sRGB:
            return 8;
        // These all use 4x4 blocks, although a block takes 8 bytes in some (ETC2_RGB8, EAC_R11)
        // and 16 in others (EAC_RG11, ASTC). Bytes per block cannot be derived from this result.
        case MTLPixelFormatEAC_R11Unorm:
        case MTLPixelFormatEAC_R11Snorm:
        case MTLPixelFormatEAC_RG11Unorm:
        case MTLPixelFormatEAC_RG11Snorm:
        case MTLPixelFormatEAC_RGBA8:
        case MTLPixelFormatEAC_RGBA8_sRGB:
        case MTLPixelFormatETC2_RGB8:
        case MTLPixelFormatETC2_RGB8_sRGB:
        case MTLPixelFormatETC2_RGB8A1:
        case MTLPixelFormatETC2_RGB8A1_sRGB:
        case MTLPixelFormatASTC_4x4_LDR:
        case MTLPixelFormatASTC_4x4_sRGB:
            return 4;
        case MTLPixelFormatASTC_5x5_LDR:
        case MTLPixelFormatASTC_5x5_sRGB:
            return 5;
        case MTLPixelFormatASTC_6x6_LDR:
        case MTLPixelFormatASTC_6x6_sRGB:
            return 6;
        case MTLPixelFormatASTC_8x8_LDR:
        case MTLPixelFormatASTC_8x8_sRGB:
            return 8;
        case MTLPixelFormatASTC_10x10_LDR:
        case MTLPixelFormatASTC_10x10_sRGB:
            return 10;
        case MTLPixelFormatASTC_12x12_LDR:
        case MTLPixelFormatASTC_12x12_sRGB:
            return 12;
        // Uncompressed formats count as blocks of one texel, so block arithmetic leaves their
        // sizes unchanged.
        default:
            return 1;
    }
}

// A list of what is accepted: a format that is not named, such as a compressed one, A8Unorm or
// Invalid, gives false. A format added to the render-target tables has to be added here as well
// before it is reported as renderable.
bool IsColorRenderable(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormatR8Unorm:
        case MTLPixelFormatR8Unorm_sRGB:
        case MTLPixelFormatR16Unorm:
        case MTLPixelFormatR16Float:
        case MTLPixelFormatRG8Unorm:
        case MTLPixelFormatRG8Unorm_sRGB:
        case MTLPixelFormatB5G6R5Unorm:
        case MTLPixelFormatA1BGR5Unorm:
        case MTLPixelFormatABGR4Unorm:
        case MTLPixelFormatR32Uint:
        case MTLPixelFormatR32Float:
        case MTLPixelFormatRG16Unorm:
        case MTLPixelFormatRG16Float:
        case MTLPixelFormatRGBA8Unorm:
        case MTLPixelFormatRGBA8Unorm_sRGB:
        case MTLPixelFormatBGRA8Unorm:
        case MTLPixelFormatBGRA8Unorm_sRGB:
        case MTLPixelFormatRGB10A2Unorm:
        case MTLPixelFormatRG11B10Float:
        case MTLPixelFormatRGB9E5Float:
        case MTLPixelFormatRG32Uint:
        case MTLPixelFormatRG32Float:
        case MTLPixelFormatRGBA16Unorm:
        case MTLPixelFormatRGBA16Float:
        case MTLPixelFormatRGBA32Uint:
        case MTLPixelFormatRGBA32Float:
        case MTLPixelFormatBGRA10_XR:
        case MTLPixelFormatBGR10_XR:
            return true;
        default:
            return false;
    }
}

// Names the exceptions and leaves the rest to IsColorRenderable, so a format that cannot be drawn
// to cannot be blended either. Integer targets have no blending in Metal, and four-channel 32-bit
// float is refused as well.
bool SupportsBlending(MTLPixelFormat format)
{
    switch (format)
    {
        case MTLPixelFormatR32Uint:
        case MTLPixelFormatRG32Uint:
        case MTLPixelFormatRGBA32Uint:
        case MTLPixelFormatRGBA32Float:
            return false;
        // R32Float and RG32Float are not among the exceptions, so they come through here and give
        // true.
        default:
            return IsColorRenderable(format);
    }
}
} // namespace metal
