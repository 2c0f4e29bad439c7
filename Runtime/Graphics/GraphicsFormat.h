#pragma once
// The engine's GPU formats, one value per format the device can store,
// sample or render; 0 is none. Tables and queries over them live beside the
// image code; the device and its back ends name formats by these values.

#include "Runtime/Core/String.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

enum GraphicsFormat
{
    kFormatNone = 0,
    kFormatR8_sRGB = 1,
    kFormatRG8_sRGB = 2,
    kFormatRGB8_sRGB = 3,
    kFormatRGBA8_sRGB = 4,
    kFormatR8_UNorm = 5,
    kFormatRG8_UNorm = 6,
    kFormatRGB8_UNorm = 7,
    kFormatRGBA8_UNorm = 8,
    kFormatR8_SNorm = 9,
    kFormatRG8_SNorm = 10,
    kFormatRGB8_SNorm = 11,
    kFormatRGBA8_SNorm = 12,
    kFormatR8_UInt = 13,
    kFormatRG8_UInt = 14,
    kFormatRGB8_UInt = 15,
    kFormatRGBA8_UInt = 16,
    kFormatR8_SInt = 17,
    kFormatRG8_SInt = 18,
    kFormatRGB8_SInt = 19,
    kFormatRGBA8_SInt = 20,
    kFormatR16_UNorm = 21,
    kFormatRG16_UNorm = 22,
    kFormatRGB16_UNorm = 23,
    kFormatRGBA16_UNorm = 24,
    kFormatR16_SNorm = 25,
    kFormatRG16_SNorm = 26,
    kFormatRGB16_SNorm = 27,
    kFormatRGBA16_SNorm = 28,
    kFormatR16_UInt = 29,
    kFormatRG16_UInt = 30,
    kFormatRGB16_UInt = 31,
    kFormatRGBA16_UInt = 32,
    kFormatR16_SInt = 33,
    kFormatRG16_SInt = 34,
    kFormatRGB16_SInt = 35,
    kFormatRGBA16_SInt = 36,
    kFormatR32_UInt = 37,
    kFormatRG32_UInt = 38,
    kFormatRGB32_UInt = 39,
    kFormatRGBA32_UInt = 40,
    kFormatR32_SInt = 41,
    kFormatRG32_SInt = 42,
    kFormatRGB32_SInt = 43,
    kFormatRGBA32_SInt = 44,
    kFormatR16_SFloat = 45,
    kFormatRG16_SFloat = 46,
    kFormatRGB16_SFloat = 47,
    kFormatRGBA16_SFloat = 48,
    kFormatR32_SFloat = 49,
    kFormatRG32_SFloat = 50,
    kFormatRGB32_SFloat = 51,
    kFormatRGBA32_SFloat = 52,
    kFormatR5G6B5_UNorm = 53,
    kFormatRGB5A1_UNorm = 54,
    kFormatRGBA4_UNorm = 55,
    kFormatRGB10A2_UNorm = 56,
    kFormatRGB10A2_UInt = 57,
    kFormatRGB10A2_SInt = 58,
    kFormatRGB9E5_UFloat = 59,
    kFormatRG11B10_UFloat = 60,
    kFormatAlpha8_UNorm = 61,
    kFormatAlpha16_UNorm = 62,
    kFormatBGR8_sRGB = 63,
    kFormatBGRA8_sRGB = 64,
    kFormatBGR8_UNorm = 65,
    kFormatBGRA8_UNorm = 66,
    kFormatBGR8_SNorm = 67,
    kFormatBGRA8_SNorm = 68,
    kFormatBGR8_UInt = 69,
    kFormatBGRA8_UInt = 70,
    kFormatBGR8_SInt = 71,
    kFormatBGRA8_SInt = 72,
    kFormatB5G6B5_UNorm = 73,
    kFormatBGR5A1_UNorm = 74,
    kFormatBGRA4_UNorm = 75,
    kFormatBGR10A2_UNorm = 76,
    kFormatBGR10A2_UInt = 77,
    kFormatBGR10A2XR_sRGB = 78,
    kFormatBGR10A2XR_UNorm = 79,
    kFormatBGR10XR_sRGB = 80,
    kFormatBGR10XR_UNorm = 81,
    kFormatBGRA10XR_sRGB = 82,
    kFormatBGRA10XR_UNorm = 83,
    kFormatARGB8_sRGB = 84,
    kFormatARGB8_UNorm = 85,
    kFormatARGB32_SFloat = 86,
    kFormatD16_UInt = 87,
    kFormatD24_UInt = 88,
    kFormatD24_UInt_S8_UInt = 89,
    kFormatD32_SFloat = 90,
    kFormatD32_SFloat_S8_UInt = 91,
    kFormatS8_UInt = 92,
    kFormatRGB_DXT1_sRGB = 93,
    kFormatRGB_DXT1_UNorm = 94,
    kFormatRGBA_DXT3_sRGB = 95,
    kFormatRGBA_DXT3_UNorm = 96,
    kFormatRGBA_DXT5_sRGB = 97,
    kFormatRGBA_DXT5_UNorm = 98,
    kFormatR_BC4_UNorm = 99,
    kFormatR_BC4_SNorm = 100,
    kFormatRG_BC5_UNorm = 101,
    kFormatRG_BC5_SNorm = 102,
    kFormatRGB_BC6H_UFloat = 103,
    kFormatRGB_BC6H_SFloat = 104,
    kFormatRGBA_BC7_sRGB = 105,
    kFormatRGBA_BC7_UNorm = 106,
    kFormatRGB_PVRTC_2BPP_sRGB = 107,
    kFormatRGB_PVRTC_2BPP_UNorm = 108,
    kFormatRGB_PVRTC_4BPP_sRGB = 109,
    kFormatRGB_PVRTC_4BPP_UNorm = 110,
    kFormatRGBA_PVRTC_2BPP_sRGB = 111,
    kFormatRGBA_PVRTC_2BPP_UNorm = 112,
    kFormatRGBA_PVRTC_4BPP_sRGB = 113,
    kFormatRGBA_PVRTC_4BPP_UNorm = 114,
    kFormatRGB_ATC_UNorm = 115,
    kFormatRGBA_ATC_UNorm = 116,
    kFormatRGB_ETC_UNorm = 117,
    kFormatRGB_ETC2_sRGB = 118,
    kFormatRGB_ETC2_UNorm = 119,
    kFormatRGBA_ETC2_punchthrough_sRGB = 120,
    kFormatRGBA_ETC2_punchthrough_UNorm = 121,
    kFormatRGBA_ETC2_sRGB = 122,
    kFormatRGBA_ETC2_UNorm = 123,
    kFormatR_EAC_UNorm = 124,
    kFormatR_EAC_SNorm = 125,
    kFormatRG_EAC_UNorm = 126,
    kFormatRG_EAC_SNorm = 127,
    kFormatRGBA_ASTC4X4_sRGB = 128,
    kFormatRGBA_ASTC4X4_UNorm = 129,
    kFormatRGBA_ASTC5X5_sRGB = 130,
    kFormatRGBA_ASTC5X5_UNorm = 131,
    kFormatRGBA_ASTC6X6_sRGB = 132,
    kFormatRGBA_ASTC6X6_UNorm = 133,
    kFormatRGBA_ASTC8X8_sRGB = 134,
    kFormatRGBA_ASTC8X8_UNorm = 135,
    kFormatRGBA_ASTC10X10_sRGB = 136,
    kFormatRGBA_ASTC10X10_UNorm = 137,
    kFormatRGBA_ASTC12X12_sRGB = 138,
    kFormatRGBA_ASTC12X12_UNorm = 139,
    kFormatYUV2 = 140,
    kFormatDefaultColor = 141,
    kFormatDefaultHDR = 142,
    kFormatDepthAuto = 143,
    kFormatShadowAuto = 144,
    kFormatVideoAuto = 145,
    kGraphicsFormatCount = 146,
    kGraphicsFormatLast = kFormatVideoAuto,
};


enum GraphicsFormatFlags : uint32_t
{
    kFormatPropertyNone = 0,
    kFormatPropertyCompressedBit = 1 << 0,
    // Has a stored name of its own (packed, depth and stencil layouts).
    kFormatPropertyPackedBit = 1 << 1,
    kFormatPropertySRGBBit = 1 << 2,
    kFormatPropertyNormBit = 1 << 3,
    kFormatPropertyUnsignedBit = 1 << 4,
    kFormatPropertySignedBit = 1 << 5,
    kFormatPropertyIntegerBit = 1 << 6,
    kFormatPropertyIEEE754Bit = 1 << 7,
    kFormatPropertyDepthBit = 1 << 8,
    kFormatPropertyStencilBit = 1 << 9,
    // No mip level is smaller than one block (PVRTC, ETC, ETC2, EAC).
    kFormatPropertyBlockMinimumMipBit = 1 << 10,
};

// Component selectors of a format's swizzle.
enum FormatSwizzle : uint32_t
{
    kFormatSwizzleR = 0,
    kFormatSwizzleG = 1,
    kFormatSwizzleB = 2,
    kFormatSwizzleA = 3,
    kFormatSwizzle0 = 4,
    kFormatSwizzle1 = 5,
};

enum TextureColorSpace : int
{
    kTexColorSpaceLinear = 0,
    kTexColorSpaceSRGB = 1,
};

// The constant descriptor of one format. For uncompressed formats the block
// is one pixel.
struct GraphicsFormatDesc
{
    uint8_t blockSize;
    uint8_t blockWidth;
    uint8_t blockHeight;
    uint8_t blockDepth;
    uint32_t swizzle[4];
    GraphicsFormat fallbackFormat;
    GraphicsFormat alphaFormat;
    TextureFormat textureFormat;
    RenderTextureFormat renderTextureFormat;
    uint8_t colorComponents;
    uint8_t alphaComponents;
    const char* name;
    uint32_t flags;
};

// Queries over the descriptors. Callers pass formats 0 to 145; any thread.
const GraphicsFormatDesc& GetDesc(GraphicsFormat format);
uint32_t GetBlockSize(GraphicsFormat format);
uint32_t GetColorComponentCount(GraphicsFormat format);
uint32_t GetAlphaComponentCount(GraphicsFormat format);
TextureFormat GetTextureFormat(GraphicsFormat format);
bool IsCompressedFormat(GraphicsFormat format);
bool IsDepthFormat(GraphicsFormat format);
bool IsStencilFormat(GraphicsFormat format);
bool IsSRGBFormat(GraphicsFormat format);
bool IsIEEE754Format(GraphicsFormat format);
bool IsAlphaOnlyFormat(GraphicsFormat format);
bool IsFloatFormat(GraphicsFormat format);
bool IsHalfFormat(GraphicsFormat format);
// True also for float formats and format 0: everything not normalized.
bool IsIntegerFormat(GraphicsFormat format);
// The smallest mip edge: the largest block edge where the format keeps whole
// blocks, else 1.
uint32_t ComputeMinMipmapWidth(GraphicsFormat format);
// Bytes of one 2D image (0 for a non-positive side), and of depth of them.
uint64_t ComputeMipmapSize(int width, int height, GraphicsFormat format);
uint64_t ComputeMipmapSize(int width, int height, int depth, GraphicsFormat format);

// The format of a storage, render-target or depth-buffer format; an empty
// sRGB entry takes the linear one.
GraphicsFormat GetGraphicsFormat(TextureFormat format, TextureColorSpace colorSpace);
GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, TextureColorSpace colorSpace);
GraphicsFormat GetGraphicsFormat(DepthBufferFormat format);

enum MSAALevel
{
    kMSAALevelNone = 0,
    kMSAALevel2x = 1,
    kMSAALevel4x = 2,
    kMSAALevel8x = 3,
};

// The usage bit a render target of the level needs, and its sample count.
struct MSAALevelDesc
{
    uint32_t formatUsage;
    uint32_t sampleCount;
};
const MSAALevelDesc& GetMSAALevelDesc(MSAALevel level);

// The descriptive name ("RGBA8 UNorm", "RGB Compressed DXT1 sRGB", "YUV").
core::string GetGraphicsFormatString(GraphicsFormat format);
// The console warning the back ends print before decoding an unsupported
// compressed format on the CPU.
void PrintWarningAboutDecompressingTexture(GraphicsFormat format);

// Converts count consecutive images of width x height; a compressed source
// is decoded in software.
void ConvertMipmap(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat, void* destination,
                   int destinationRowBytes, int width, int height, int count);
void ConvertMipmap(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat, void* destination, int width,
                   int height, int count);
