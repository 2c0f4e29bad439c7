/*
 * Checks two lookups of the graphics format code against values written out by hand: the display
 * name composed for each format and the descriptor of each multisample level. The name list is
 * indexed by format number, so its order has to follow the enumeration, and a format added in the
 * middle needs its name at the same place. An entry too many does not compile, while missing ones
 * leave null pointers at the end that the comparison must not meet.
 */
#include "Runtime/Graphics/GraphicsFormat.h"

#include <gtest/gtest.h>

namespace
{
// The descriptive name of every format, character for character.
const char* const kNames[kGraphicsFormatCount] = {
    "None", "R8 sRGB", "RG8 sRGB", "RGB8 sRGB", "RGBA8 sRGB", "R8 UNorm", "RG8 UNorm", "RGB8 UNorm", "RGBA8 UNorm", "R8 SNorm",
    "RG8 SNorm", "RGB8 SNorm", "RGBA8 SNorm", "R8 UInt", "RG8 UInt", "RGB8 UInt", "RGBA8 UInt", "R8 SInt", "RG8 SInt",
    "RGB8 SInt", "RGBA8 SInt", "R16 UNorm", "RG16 UNorm", "RGB16 UNorm", "RGBA16 UNorm", "R16 SNorm", "RG16 SNorm",
    "RGB16 SNorm", "RGBA16 SNorm", "R16 UInt", "RG16 UInt", "RGB16 UInt", "RGBA16 UInt", "R16 SInt", "RG16 SInt", "RGB16 SInt",
    "RGBA16 SInt", "R32 UInt", "RG32 UInt", "RGB32 UInt", "RGBA32 UInt", "R32 SInt", "RG32 SInt", "RGB32 SInt", "RGBA32 SInt",
    "R16 SFloat", "RG16 SFloat", "RGB16 SFloat", "RGBA16 SFloat", "R32 SFloat", "RG32 SFloat", "RGB32 SFloat", "RGBA32 SFloat",
    "R5G6B5 UNorm", "RGB5A1 UNorm", "RGBA4 UNorm", "RGB10A2 UNorm", "RGB10A2 UInt", "RGB10A2 SInt", "RGB9E5 UFloat",
    "RG11B10 UFloat", "Alpha8 UNorm", "Alpha16 UNorm", "BGR8 sRGB", "BGRA8 sRGB", "BGR8 UNorm", "BGRA8 UNorm", "BGR8 SNorm",
    "BGRA8 SNorm", "BGR8 UInt", "BGRA8 UInt", "BGR8 SInt", "BGRA8 SInt", "B5G6B5 UNorm", "BGR5A1 UNorm", "BGRA4 UNorm",
    "BGR10A2 UNorm", "BGR10A2 UInt", "BGR10A2XR sRGB", "BGR10A2XR UNorm", "BGR10XR sRGB", "BGR10XR UNorm", "BGRA10XR sRGB",
    "BGRA10XR UNorm", "ARGB8 sRGB", "ARGB8 UNorm", "ARGB32 SFloat", "D16 UInt", "D24 UInt", "D24 UInt S8 UInt", "D32 SFloat",
    "D32 SFloat S8 UInt", "S8 UInt", "RGB Compressed DXT1 sRGB", "RGB Compressed DXT1 UNorm", "RGBA Compressed DXT3 sRGB",
    "RGBA Compressed DXT3 UNorm", "RGBA Compressed DXT5 sRGB", "RGBA Compressed DXT5 UNorm", "R Compressed BC4 UNorm",
    "R Compressed BC4 SNorm", "RG Compressed BC5 UNorm", "RG Compressed BC5 SNorm", "RGB Compressed BC6H UFloat",
    "RGB Compressed BC6H SFloat", "RGBA Compressed BC7 sRGB", "RGBA Compressed BC7 UNorm", "RGB Compressed PVRTC 2BPP sRGB",
    "RGB Compressed PVRTC 2BPP UNorm", "RGB Compressed PVRTC 4BPP sRGB", "RGB Compressed PVRTC 4BPP UNorm",
    "RGBA Compressed PVRTC 2BPP sRGB", "RGBA Compressed PVRTC 2BPP UNorm", "RGBA Compressed PVRTC 4BPP sRGB",
    "RGBA Compressed PVRTC 4BPP UNorm", "RGB Compressed ATC UNorm", "RGBA Compressed ATC UNorm", "RGB Compressed ETC UNorm",
    "RGB Compressed ETC2 sRGB", "RGB Compressed ETC2 UNorm", "RGBA Compressed ETC2 punchthrough sRGB",
    "RGBA Compressed ETC2 punchthrough UNorm", "RGBA Compressed ETC2 sRGB", "RGBA Compressed ETC2 UNorm",
    "R Compressed EAC UNorm", "R Compressed EAC SNorm", "RG Compressed EAC UNorm", "RG Compressed EAC SNorm",
    "RGBA Compressed ASTC4X4 sRGB", "RGBA Compressed ASTC4X4 UNorm", "RGBA Compressed ASTC5X5 sRGB",
    "RGBA Compressed ASTC5X5 UNorm", "RGBA Compressed ASTC6X6 sRGB", "RGBA Compressed ASTC6X6 UNorm",
    "RGBA Compressed ASTC8X8 sRGB", "RGBA Compressed ASTC8X8 UNorm", "RGBA Compressed ASTC10X10 sRGB",
    "RGBA Compressed ASTC10X10 UNorm", "RGBA Compressed ASTC12X12 sRGB", "RGBA Compressed ASTC12X12 UNorm", "YUV", "RGBA4 UNorm",
    "RGBA4 UNorm", "RGBA4", "RGBA4", "YUV",
};

TEST(GraphicsFormatNames, EveryFormatComposesItsDescriptiveName)
{
    // The name is copied into a std::string so that the comparison is by characters and not by
    // address; the printed number tells which format failed. Names may repeat: 55, 141 and 142 all
    // read RGBA4 UNorm, so a name does not identify a format.
    for (int f = 0; f < kGraphicsFormatCount; ++f)
        EXPECT_EQ(std::string(GetGraphicsFormatString(GraphicsFormat(f)).c_str()), kNames[f]) << f;
}

TEST(GraphicsFormatNames, MultisampleLevels)
{
    // Both arrays are indexed by the level itself, so the levels have to run from 0 to 3. Samples
    // double with each level and the usage number is the level plus 4: level 2 has usage 6 and 4
    // samples.
    const uint32_t usage[4] = { 4, 5, 6, 7 }, samples[4] = { 1, 2, 4, 8 };
    // The end value is included, since kMSAALevel8x is a real level and not a count.
    for (int level = kMSAALevelNone; level <= kMSAALevel8x; ++level)
    {
        EXPECT_EQ(GetMSAALevelDesc(MSAALevel(level)).formatUsage, usage[level]);
        EXPECT_EQ(GetMSAALevelDesc(MSAALevel(level)).sampleCount, samples[level]);
    }
}
} // namespace
