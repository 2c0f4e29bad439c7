#include "Runtime/Graphics/GraphicsFormat.h"

#include "Runtime/Core/StringBuilder.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>

namespace
{
#define D(bytes, bw, bh, bd, s0, s1, s2, s3, fallback, alpha, tex, rt, colors, alphas, name, flags) \
    { bytes, bw, bh, bd, { s0, s1, s2, s3 }, static_cast<GraphicsFormat>(fallback), static_cast<GraphicsFormat>(alpha), \
      static_cast<TextureFormat>(tex), static_cast<RenderTextureFormat>(rt), colors, alphas, name, flags }
// Constant from the start, so the first lookup may come from any thread.
const GraphicsFormatDesc kFormatDescs[kGraphicsFormatCount] = {
    D(0, 0, 0, 0, 4, 4, 4, 5, 0, 0, 0, 28, 0, 0, "None", 0x0), // 0 None
    D(1, 1, 1, 1, 0, 4, 4, 5, 4, 4, 63, 16, 1, 0, "", 0x1c), // 1 R8 sRGB
    D(2, 1, 1, 1, 0, 1, 4, 5, 4, 4, 62, 25, 2, 0, "", 0x1c), // 2 RG8 sRGB
    D(3, 1, 1, 1, 0, 1, 2, 5, 4, 4, 3, 28, 3, 0, "", 0x1c), // 3 RGB8 sRGB
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 4, 4, 0, 3, 1, "", 0x1c), // 4 RGBA8 sRGB
    D(1, 1, 1, 1, 0, 4, 4, 5, 8, 8, 63, 16, 1, 0, "", 0x18), // 5 R8 UNorm
    D(2, 1, 1, 1, 0, 1, 4, 5, 8, 8, 62, 25, 2, 0, "", 0x18), // 6 RG8 UNorm
    D(3, 1, 1, 1, 0, 1, 2, 5, 8, 8, 3, 28, 3, 0, "", 0x18), // 7 RGB8 UNorm
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 8, 4, 0, 3, 1, "", 0x18), // 8 RGBA8 UNorm
    D(1, 1, 1, 1, 0, 4, 4, 5, 12, 12, 0, 28, 1, 0, "", 0x28), // 9 R8 SNorm
    D(2, 1, 1, 1, 0, 1, 4, 5, 12, 12, 0, 28, 2, 0, "", 0x28), // 10 RG8 SNorm
    D(3, 1, 1, 1, 0, 1, 2, 5, 12, 12, 0, 28, 3, 0, "", 0x28), // 11 RGB8 SNorm
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 12, 0, 28, 3, 1, "", 0x28), // 12 RGBA8 SNorm
    D(1, 1, 1, 1, 0, 4, 4, 5, 16, 16, 0, 28, 1, 0, "", 0x50), // 13 R8 UInt
    D(2, 1, 1, 1, 0, 1, 4, 5, 16, 16, 0, 28, 2, 0, "", 0x50), // 14 RG8 UInt
    D(3, 1, 1, 1, 0, 1, 2, 5, 16, 16, 0, 28, 3, 0, "", 0x50), // 15 RGB8 UInt
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 16, 0, 28, 3, 1, "", 0x50), // 16 RGBA8 UInt
    D(1, 1, 1, 1, 0, 4, 4, 5, 20, 20, 0, 28, 1, 0, "", 0x60), // 17 R8 SInt
    D(2, 1, 1, 1, 0, 1, 4, 5, 20, 20, 0, 28, 2, 0, "", 0x60), // 18 RG8 SInt
    D(3, 1, 1, 1, 0, 1, 2, 5, 20, 20, 0, 28, 3, 0, "", 0x60), // 19 RGB8 SInt
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 20, 0, 28, 3, 1, "", 0x60), // 20 RGBA8 SInt
    D(2, 1, 1, 1, 0, 4, 4, 5, 24, 24, 0, 28, 1, 0, "", 0x18), // 21 R16 UNorm
    D(4, 1, 1, 1, 0, 1, 4, 5, 24, 24, 0, 23, 2, 0, "", 0x18), // 22 RG16 UNorm
    D(6, 1, 1, 1, 0, 1, 2, 5, 24, 24, 0, 28, 3, 0, "", 0x18), // 23 RGB16 UNorm
    D(8, 1, 1, 1, 0, 1, 2, 3, 0, 24, 0, 10, 3, 1, "", 0x18), // 24 RGBA16 UNorm
    D(2, 1, 1, 1, 0, 4, 4, 5, 28, 28, 0, 28, 1, 0, "", 0x28), // 25 R16 SNorm
    D(4, 1, 1, 1, 0, 1, 4, 5, 28, 28, 0, 28, 2, 0, "", 0x28), // 26 RG16 SNorm
    D(6, 1, 1, 1, 0, 1, 2, 5, 28, 28, 0, 28, 3, 0, "", 0x28), // 27 RGB16 SNorm
    D(8, 1, 1, 1, 0, 1, 2, 3, 0, 28, 0, 28, 3, 1, "", 0x28), // 28 RGBA16 SNorm
    D(2, 1, 1, 1, 0, 4, 4, 5, 32, 32, 0, 28, 1, 0, "", 0x50), // 29 R16 UInt
    D(4, 1, 1, 1, 0, 1, 4, 5, 32, 32, 0, 28, 2, 0, "", 0x50), // 30 RG16 UInt
    D(6, 1, 1, 1, 0, 1, 2, 5, 32, 32, 0, 28, 3, 0, "", 0x50), // 31 RGB16 UInt
    D(8, 1, 1, 1, 0, 1, 2, 3, 0, 32, 0, 24, 3, 1, "", 0x50), // 32 RGBA16 UInt
    D(2, 1, 1, 1, 0, 4, 4, 5, 36, 36, 0, 28, 1, 0, "", 0x60), // 33 R16 SInt
    D(4, 1, 1, 1, 0, 1, 4, 5, 36, 36, 0, 28, 2, 0, "", 0x60), // 34 RG16 SInt
    D(6, 1, 1, 1, 0, 1, 2, 5, 36, 36, 0, 28, 3, 0, "", 0x60), // 35 RGB16 SInt
    D(8, 1, 1, 1, 0, 1, 2, 3, 0, 36, 0, 28, 3, 1, "", 0x60), // 36 RGBA16 SInt
    D(4, 1, 1, 1, 0, 4, 4, 5, 0, 40, 0, 28, 1, 0, "", 0x50), // 37 R32 UInt
    D(8, 1, 1, 1, 0, 1, 4, 5, 0, 40, 0, 28, 2, 0, "", 0x50), // 38 RG32 UInt
    D(12, 1, 1, 1, 0, 1, 2, 5, 0, 40, 0, 28, 3, 0, "", 0x50), // 39 RGB32 UInt
    D(16, 1, 1, 1, 0, 1, 2, 3, 0, 40, 0, 28, 3, 1, "", 0x50), // 40 RGBA32 UInt
    D(4, 1, 1, 1, 0, 4, 4, 5, 0, 44, 0, 19, 1, 0, "", 0x60), // 41 R32 SInt
    D(8, 1, 1, 1, 0, 1, 4, 5, 0, 44, 0, 18, 2, 0, "", 0x60), // 42 RG32 SInt
    D(12, 1, 1, 1, 0, 1, 2, 5, 0, 44, 0, 28, 3, 0, "", 0x60), // 43 RGB32 SInt
    D(16, 1, 1, 1, 0, 1, 2, 3, 0, 44, 0, 17, 3, 1, "", 0x60), // 44 RGBA32 SInt
    D(2, 1, 1, 1, 0, 4, 4, 5, 48, 48, 15, 15, 1, 0, "", 0xa0), // 45 R16 SFloat
    D(4, 1, 1, 1, 0, 1, 4, 5, 48, 48, 16, 13, 2, 0, "", 0xa0), // 46 RG16 SFloat
    D(6, 1, 1, 1, 0, 1, 2, 5, 48, 48, 0, 28, 3, 0, "", 0xa0), // 47 RGB16 SFloat
    D(8, 1, 1, 1, 0, 1, 2, 3, 52, 48, 17, 2, 3, 1, "", 0xa0), // 48 RGBA16 SFloat
    D(4, 1, 1, 1, 0, 4, 4, 5, 52, 52, 18, 14, 1, 0, "", 0xa0), // 49 R32 SFloat
    D(8, 1, 1, 1, 0, 1, 4, 5, 52, 52, 19, 12, 2, 0, "", 0xa0), // 50 RG32 SFloat
    D(12, 1, 1, 1, 0, 1, 2, 5, 52, 52, 23, 28, 3, 0, "", 0xa0), // 51 RGB32 SFloat
    D(16, 1, 1, 1, 0, 1, 2, 3, 0, 52, 20, 11, 3, 1, "", 0xa0), // 52 RGBA32 SFloat
    D(2, 1, 1, 1, 0, 1, 2, 5, 8, 55, 7, 4, 3, 0, "R5G6B5", 0x1a), // 53 R5G6B5 UNorm
    D(2, 1, 1, 1, 0, 1, 2, 3, 8, 55, 0, 6, 3, 1, "RGB5A1", 0x1a), // 54 RGB5A1 UNorm
    D(2, 1, 1, 1, 0, 1, 2, 3, 8, 55, 13, 5, 3, 1, "RGBA4", 0x1a), // 55 RGBA4 UNorm
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 56, 0, 8, 3, 1, "RGB10A2", 0x1a), // 56 RGB10A2 UNorm
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 57, 0, 28, 3, 1, "RGB10A2", 0x52), // 57 RGB10A2 UInt
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 58, 0, 28, 3, 1, "RGB10A2", 0x62), // 58 RGB10A2 SInt
    D(4, 1, 1, 1, 0, 1, 2, 5, 47, 48, 22, 28, 3, 0, "RGB9E5", 0x92), // 59 RGB9E5 UFloat
    D(4, 1, 1, 1, 0, 1, 2, 5, 47, 48, 0, 22, 3, 0, "RG11B10", 0x92), // 60 RG11B10 UFloat
    D(1, 1, 1, 1, 4, 4, 4, 0, 8, 61, 1, 28, 0, 1, "", 0x18), // 61 Alpha8 UNorm
    D(2, 1, 1, 1, 4, 4, 4, 0, 61, 62, 9, 28, 0, 1, "", 0x18), // 62 Alpha16 UNorm
    D(3, 1, 1, 1, 2, 1, 0, 5, 3, 64, 8, 28, 3, 0, "", 0x1c), // 63 BGR8 sRGB
    D(4, 1, 1, 1, 2, 1, 0, 3, 4, 64, 14, 20, 3, 1, "", 0x1c), // 64 BGRA8 sRGB
    D(3, 1, 1, 1, 2, 1, 0, 5, 7, 66, 8, 28, 3, 0, "", 0x18), // 65 BGR8 UNorm
    D(4, 1, 1, 1, 2, 1, 0, 3, 8, 66, 14, 20, 3, 1, "", 0x18), // 66 BGRA8 UNorm
    D(3, 1, 1, 1, 2, 1, 0, 5, 11, 68, 0, 28, 3, 0, "", 0x28), // 67 BGR8 SNorm
    D(4, 1, 1, 1, 2, 1, 0, 3, 12, 68, 0, 28, 3, 1, "", 0x28), // 68 BGRA8 SNorm
    D(3, 1, 1, 1, 2, 1, 0, 5, 15, 70, 0, 28, 3, 0, "", 0x50), // 69 BGR8 UInt
    D(4, 1, 1, 1, 2, 1, 0, 3, 16, 70, 0, 28, 3, 1, "", 0x50), // 70 BGRA8 UInt
    D(3, 1, 1, 1, 2, 1, 0, 5, 19, 72, 0, 28, 3, 0, "", 0x60), // 71 BGR8 SInt
    D(4, 1, 1, 1, 2, 1, 0, 3, 20, 72, 0, 28, 3, 1, "", 0x60), // 72 BGRA8 SInt
    D(2, 1, 1, 1, 2, 1, 0, 5, 53, 75, 0, 28, 3, 0, "B5G6B5", 0x1a), // 73 B5G6B5 UNorm
    D(2, 1, 1, 1, 2, 1, 0, 3, 54, 75, 0, 28, 3, 1, "BGR5A1", 0x1a), // 74 BGR5A1 UNorm
    D(2, 1, 1, 1, 2, 1, 0, 3, 55, 75, 2, 28, 3, 1, "BGRA4", 0x1a), // 75 BGRA4 UNorm
    D(4, 1, 1, 1, 2, 1, 0, 3, 56, 76, 0, 28, 3, 1, "BGR10A2", 0x1a), // 76 BGR10A2 UNorm
    D(4, 1, 1, 1, 2, 1, 0, 3, 57, 77, 0, 28, 3, 1, "BGR10A2", 0x52), // 77 BGR10A2 UInt
    D(4, 1, 1, 1, 2, 1, 0, 3, 0, 78, 0, 28, 3, 1, "BGR10A2XR", 0x1e), // 78 BGR10A2XR sRGB
    D(4, 1, 1, 1, 2, 1, 0, 3, 0, 79, 0, 28, 3, 1, "BGR10A2XR", 0x1a), // 79 BGR10A2XR UNorm
    D(4, 1, 1, 1, 2, 1, 0, 5, 0, 82, 0, 28, 3, 0, "BGR10XR", 0x1e), // 80 BGR10XR sRGB
    D(4, 1, 1, 1, 2, 1, 0, 5, 0, 83, 0, 27, 3, 0, "BGR10XR", 0x1a), // 81 BGR10XR UNorm
    D(8, 1, 1, 1, 2, 1, 0, 3, 0, 82, 0, 28, 3, 1, "BGRA10XR", 0x1e), // 82 BGRA10XR sRGB
    D(8, 1, 1, 1, 2, 1, 0, 3, 0, 83, 0, 26, 3, 1, "BGRA10XR", 0x1a), // 83 BGRA10XR UNorm
    D(4, 1, 1, 1, 3, 0, 1, 2, 4, 84, 5, 28, 3, 1, "", 0x1c), // 84 ARGB8 sRGB
    D(4, 1, 1, 1, 3, 0, 1, 2, 8, 85, 5, 28, 3, 1, "", 0x18), // 85 ARGB8 UNorm
    D(16, 1, 1, 1, 3, 0, 1, 2, 52, 86, 6, 28, 3, 1, "", 0xa0), // 86 ARGB32 SFloat
    D(2, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 1, 0, "D16 UInt", 0x142), // 87 D16 UInt
    D(3, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 1, 0, "D24 UInt", 0x142), // 88 D24 UInt
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 2, 0, "D24 UInt S8 UInt", 0x342), // 89 D24 UInt S8 UInt
    D(4, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 1, 0, "D32 SFloat", 0x182), // 90 D32 SFloat
    D(8, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 2, 0, "D32 SFloat S8 UInt", 0x382), // 91 D32 SFloat S8 UInt
    D(1, 1, 1, 1, 0, 1, 2, 3, 0, 0, 0, 28, 1, 0, "S8 UInt", 0x242), // 92 S8 UInt
    D(8, 4, 4, 1, 0, 1, 2, 5, 4, 97, 10, 28, 3, 0, "DXT1", 0x1d), // 93 RGB Compressed DXT1 sRGB
    D(8, 4, 4, 1, 0, 1, 2, 5, 8, 98, 10, 28, 3, 0, "DXT1", 0x19), // 94 RGB Compressed DXT1 UNorm
    D(16, 4, 4, 1, 0, 1, 2, 3, 4, 95, 11, 28, 3, 1, "DXT3", 0x1d), // 95 RGBA Compressed DXT3 sRGB
    D(16, 4, 4, 1, 0, 1, 2, 3, 8, 96, 11, 28, 3, 1, "DXT3", 0x19), // 96 RGBA Compressed DXT3 UNorm
    D(16, 4, 4, 1, 0, 1, 2, 3, 4, 97, 12, 28, 3, 1, "DXT5", 0x1d), // 97 RGBA Compressed DXT5 sRGB
    D(16, 4, 4, 1, 0, 1, 2, 3, 8, 98, 12, 28, 3, 1, "DXT5", 0x19), // 98 RGBA Compressed DXT5 UNorm
    D(8, 4, 4, 1, 0, 4, 4, 5, 5, 0, 26, 28, 1, 0, "BC4", 0x19), // 99 R Compressed BC4 UNorm
    D(8, 4, 4, 1, 0, 4, 4, 5, 10, 0, 0, 28, 1, 0, "BC4", 0x29), // 100 R Compressed BC4 SNorm
    D(16, 4, 4, 1, 0, 1, 4, 5, 6, 0, 27, 28, 2, 0, "BC5", 0x19), // 101 RG Compressed BC5 UNorm
    D(16, 4, 4, 1, 0, 1, 4, 5, 10, 0, 0, 28, 2, 0, "BC5", 0x29), // 102 RG Compressed BC5 SNorm
    D(16, 4, 4, 1, 0, 1, 2, 5, 48, 0, 24, 28, 3, 0, "BC6H", 0x91), // 103 RGB Compressed BC6H UFloat
    D(16, 4, 4, 1, 0, 1, 2, 5, 48, 0, 0, 28, 3, 0, "BC6H", 0xa1), // 104 RGB Compressed BC6H SFloat
    D(16, 4, 4, 1, 0, 1, 2, 3, 4, 105, 25, 28, 3, 1, "BC7", 0x1d), // 105 RGBA Compressed BC7 sRGB
    D(16, 4, 4, 1, 0, 1, 2, 3, 8, 106, 25, 28, 3, 1, "BC7", 0x19), // 106 RGBA Compressed BC7 UNorm
    D(32, 16, 8, 1, 0, 1, 2, 5, 4, 111, 30, 28, 3, 0, "PVRTC 2BPP", 0x41d), // 107 RGB Compressed PVRTC 2BPP sRGB
    D(32, 16, 8, 1, 0, 1, 2, 5, 8, 112, 30, 28, 3, 0, "PVRTC 2BPP", 0x419), // 108 RGB Compressed PVRTC 2BPP UNorm
    D(32, 8, 8, 1, 0, 1, 2, 5, 4, 113, 32, 28, 3, 0, "PVRTC 4BPP", 0x41d), // 109 RGB Compressed PVRTC 4BPP sRGB
    D(32, 8, 8, 1, 0, 1, 2, 5, 8, 114, 32, 28, 3, 0, "PVRTC 4BPP", 0x419), // 110 RGB Compressed PVRTC 4BPP UNorm
    D(32, 16, 8, 1, 0, 1, 2, 3, 4, 111, 31, 28, 3, 1, "PVRTC 2BPP", 0x41d), // 111 RGBA Compressed PVRTC 2BPP sRGB
    D(32, 16, 8, 1, 0, 1, 2, 3, 8, 112, 31, 28, 3, 1, "PVRTC 2BPP", 0x419), // 112 RGBA Compressed PVRTC 2BPP UNorm
    D(32, 8, 8, 1, 0, 1, 2, 3, 4, 113, 33, 28, 3, 1, "PVRTC 4BPP", 0x41d), // 113 RGBA Compressed PVRTC 4BPP sRGB
    D(32, 8, 8, 1, 0, 1, 2, 3, 8, 114, 33, 28, 3, 1, "PVRTC 4BPP", 0x419), // 114 RGBA Compressed PVRTC 4BPP UNorm
    D(8, 4, 4, 1, 0, 1, 2, 5, 8, 116, 35, 28, 3, 0, "ATC", 0x19), // 115 RGB Compressed ATC UNorm
    D(16, 4, 4, 1, 0, 1, 2, 3, 8, 116, 36, 28, 3, 1, "ATC", 0x19), // 116 RGBA Compressed ATC UNorm
    D(8, 4, 4, 1, 0, 1, 2, 5, 8, 123, 34, 28, 3, 0, "ETC", 0x419), // 117 RGB Compressed ETC UNorm
    D(8, 4, 4, 1, 0, 1, 2, 5, 4, 122, 45, 28, 3, 0, "ETC2", 0x41d), // 118 RGB Compressed ETC2 sRGB
    D(8, 4, 4, 1, 0, 1, 2, 5, 8, 123, 45, 28, 3, 0, "ETC2", 0x419), // 119 RGB Compressed ETC2 UNorm
    D(8, 4, 4, 1, 0, 1, 2, 3, 4, 122, 46, 28, 3, 1, "ETC2 punchthrough", 0x41d), // 120 RGBA Compressed ETC2 punchthrough sRGB
    D(8, 4, 4, 1, 0, 1, 2, 3, 8, 123, 46, 28, 3, 1, "ETC2 punchthrough", 0x419), // 121 RGBA Compressed ETC2 punchthrough UNorm
    D(16, 4, 4, 1, 0, 1, 2, 3, 4, 122, 47, 28, 3, 1, "ETC2", 0x41d), // 122 RGBA Compressed ETC2 sRGB
    D(16, 4, 4, 1, 0, 1, 2, 3, 8, 123, 47, 28, 3, 1, "ETC2", 0x419), // 123 RGBA Compressed ETC2 UNorm
    D(8, 4, 4, 1, 0, 4, 4, 5, 5, 0, 41, 28, 1, 0, "EAC", 0x419), // 124 R Compressed EAC UNorm
    D(8, 4, 4, 1, 0, 4, 4, 5, 10, 0, 42, 28, 1, 0, "EAC", 0x429), // 125 R Compressed EAC SNorm
    D(16, 4, 4, 1, 0, 1, 4, 5, 6, 0, 43, 28, 2, 0, "EAC", 0x419), // 126 RG Compressed EAC UNorm
    D(16, 4, 4, 1, 0, 1, 4, 5, 10, 0, 44, 28, 2, 0, "EAC", 0x429), // 127 RG Compressed EAC SNorm
    D(16, 4, 4, 1, 0, 1, 2, 3, 4, 128, 48, 28, 3, 1, "ASTC4X4", 0x1d), // 128 RGBA Compressed ASTC4X4 sRGB
    D(16, 4, 4, 1, 0, 1, 2, 3, 8, 129, 48, 28, 3, 1, "ASTC4X4", 0x19), // 129 RGBA Compressed ASTC4X4 UNorm
    D(16, 5, 5, 1, 0, 1, 2, 3, 4, 130, 49, 28, 3, 1, "ASTC5X5", 0x1d), // 130 RGBA Compressed ASTC5X5 sRGB
    D(16, 5, 5, 1, 0, 1, 2, 3, 8, 131, 49, 28, 3, 1, "ASTC5X5", 0x19), // 131 RGBA Compressed ASTC5X5 UNorm
    D(16, 6, 6, 1, 0, 1, 2, 3, 4, 132, 50, 28, 3, 1, "ASTC6X6", 0x1d), // 132 RGBA Compressed ASTC6X6 sRGB
    D(16, 6, 6, 1, 0, 1, 2, 3, 8, 133, 50, 28, 3, 1, "ASTC6X6", 0x19), // 133 RGBA Compressed ASTC6X6 UNorm
    D(16, 8, 8, 1, 0, 1, 2, 3, 4, 134, 51, 28, 3, 1, "ASTC8X8", 0x1d), // 134 RGBA Compressed ASTC8X8 sRGB
    D(16, 8, 8, 1, 0, 1, 2, 3, 8, 135, 51, 28, 3, 1, "ASTC8X8", 0x19), // 135 RGBA Compressed ASTC8X8 UNorm
    D(16, 10, 10, 1, 0, 1, 2, 3, 4, 136, 52, 28, 3, 1, "ASTC10X10", 0x1d), // 136 RGBA Compressed ASTC10X10 sRGB
    D(16, 10, 10, 1, 0, 1, 2, 3, 8, 137, 52, 28, 3, 1, "ASTC10X10", 0x19), // 137 RGBA Compressed ASTC10X10 UNorm
    D(16, 12, 12, 1, 0, 1, 2, 3, 4, 138, 53, 28, 3, 1, "ASTC12X12", 0x1d), // 138 RGBA Compressed ASTC12X12 sRGB
    D(16, 12, 12, 1, 0, 1, 2, 3, 8, 139, 53, 28, 3, 1, "ASTC12X12", 0x19), // 139 RGBA Compressed ASTC12X12 UNorm
    D(2, 2, 2, 2, 4, 4, 4, 5, 0, 0, 21, 28, 3, 0, "YUV", 0x0), // 140 YUV
    D(2, 1, 1, 1, 0, 1, 2, 3, 55, 141, 13, 7, 3, 1, "RGBA4", 0x1a), // 141 RGBA4 UNorm
    D(2, 1, 1, 1, 0, 1, 2, 3, 55, 142, 13, 9, 3, 1, "RGBA4", 0x1a), // 142 RGBA4 UNorm
    D(2, 1, 1, 1, 0, 1, 2, 3, 55, 0, 13, 1, 3, 1, "RGBA4", 0x11a), // 143 RGBA4
    D(2, 1, 1, 1, 0, 1, 2, 3, 55, 0, 13, 3, 3, 1, "RGBA4", 0x11a), // 144 RGBA4
    D(2, 2, 2, 2, 4, 4, 4, 5, 0, 0, 0, 21, 3, 0, "Video", 0x0), // 145 YUV
};
#undef D

struct FormatPair
{
    GraphicsFormat linear;
    GraphicsFormat sRGB;
};
#define P(linear, srgb) { static_cast<GraphicsFormat>(linear), static_cast<GraphicsFormat>(srgb) }
const FormatPair kTextureFormats[kTexFormatTotalCount] = {
    P(0, 0), // 0
    P(61, 0), // 1
    P(75, 0), // 2
    P(7, 3), // 3
    P(8, 4), // 4
    P(85, 84), // 5
    P(86, 0), // 6
    P(53, 0), // 7
    P(65, 63), // 8
    P(62, 0), // 9
    P(94, 93), // 10
    P(96, 95), // 11
    P(98, 97), // 12
    P(55, 0), // 13
    P(66, 64), // 14
    P(45, 0), // 15
    P(46, 0), // 16
    P(48, 0), // 17
    P(49, 0), // 18
    P(50, 0), // 19
    P(52, 0), // 20
    P(140, 0), // 21
    P(59, 0), // 22
    P(51, 0), // 23
    P(103, 0), // 24
    P(106, 105), // 25
    P(99, 0), // 26
    P(101, 0), // 27
    P(94, 93), // 28
    P(98, 97), // 29
    P(108, 107), // 30
    P(112, 111), // 31
    P(110, 109), // 32
    P(114, 113), // 33
    P(117, 118), // 34
    P(115, 0), // 35
    P(116, 0), // 36
    P(0, 0), // 37
    P(0, 0), // 38
    P(0, 0), // 39
    P(0, 0), // 40
    P(124, 0), // 41
    P(125, 0), // 42
    P(126, 0), // 43
    P(127, 0), // 44
    P(119, 118), // 45
    P(121, 120), // 46
    P(123, 122), // 47
    P(129, 128), // 48
    P(131, 130), // 49
    P(133, 132), // 50
    P(135, 134), // 51
    P(137, 136), // 52
    P(139, 138), // 53
    P(129, 128), // 54
    P(131, 130), // 55
    P(133, 132), // 56
    P(135, 134), // 57
    P(137, 136), // 58
    P(139, 138), // 59
    P(117, 0), // 60
    P(123, 0), // 61
    P(6, 6), // 62
    P(5, 5), // 63
    P(117, 118), // 64
    P(123, 122), // 65
};

const FormatPair kRenderTextureFormats[kRTFormatCount] = {
    P(8, 4), // 0
    P(143, 0), // 1
    P(48, 0), // 2
    P(144, 0), // 3
    P(53, 0), // 4
    P(55, 0), // 5
    P(54, 0), // 6
    P(141, 0), // 7
    P(56, 0), // 8
    P(142, 0), // 9
    P(24, 0), // 10
    P(52, 0), // 11
    P(50, 0), // 12
    P(46, 0), // 13
    P(49, 0), // 14
    P(45, 0), // 15
    P(5, 0), // 16
    P(44, 0), // 17
    P(42, 0), // 18
    P(41, 0), // 19
    P(66, 64), // 20
    P(145, 0), // 21
    P(60, 0), // 22
    P(22, 0), // 23
    P(32, 0), // 24
    P(6, 2), // 25
    P(83, 82), // 26
    P(81, 80), // 27
};
#undef P

const GraphicsFormat kDepthFormats[kDepthFormatCount] = { kFormatNone, kFormatD16_UInt, kFormatD24_UInt_S8_UInt };

bool HasFlag(GraphicsFormat format, uint32_t flag)
{
    return (GetDesc(format).flags & flag) != 0;
}

// Formats sized by their bits per pixel: PVRTC, ETC, ETC2 and EAC.
bool IsBitsPerPixelFormat(GraphicsFormat format)
{
    return (format >= kFormatRGB_PVRTC_2BPP_sRGB && format <= kFormatRGBA_PVRTC_4BPP_UNorm)
        || (format >= kFormatRGB_ETC_UNorm && format <= kFormatRG_EAC_SNorm);
}

uint32_t BytesPerComponent(GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetDesc(format);
    const uint32_t components = desc.colorComponents + desc.alphaComponents;
    return components == 0 ? 0 : desc.blockSize / components;
}
} // namespace

const GraphicsFormatDesc& GetDesc(GraphicsFormat format)
{
    return kFormatDescs[format];
}

uint32_t GetBlockSize(GraphicsFormat format)
{
    return GetDesc(format).blockSize;
}

uint32_t GetColorComponentCount(GraphicsFormat format)
{
    return GetDesc(format).colorComponents;
}

uint32_t GetAlphaComponentCount(GraphicsFormat format)
{
    return GetDesc(format).alphaComponents;
}

TextureFormat GetTextureFormat(GraphicsFormat format)
{
    return GetDesc(format).textureFormat;
}

bool IsCompressedFormat(GraphicsFormat format)
{
    return HasFlag(format, kFormatPropertyCompressedBit);
}

bool IsDepthFormat(GraphicsFormat format)
{
    return HasFlag(format, kFormatPropertyDepthBit);
}

bool IsStencilFormat(GraphicsFormat format)
{
    return HasFlag(format, kFormatPropertyStencilBit);
}

bool IsSRGBFormat(GraphicsFormat format)
{
    return HasFlag(format, kFormatPropertySRGBBit);
}

bool IsIEEE754Format(GraphicsFormat format)
{
    return HasFlag(format, kFormatPropertyIEEE754Bit);
}

bool IsAlphaOnlyFormat(GraphicsFormat format)
{
    return GetDesc(format).alphaComponents == 1 && GetDesc(format).colorComponents == 0;
}

bool IsFloatFormat(GraphicsFormat format)
{
    return IsIEEE754Format(format) && BytesPerComponent(format) == 4;
}

bool IsHalfFormat(GraphicsFormat format)
{
    return IsIEEE754Format(format) && BytesPerComponent(format) == 2;
}

bool IsIntegerFormat(GraphicsFormat format)
{
    return !HasFlag(format, kFormatPropertyNormBit) || HasFlag(format, kFormatPropertyIntegerBit);
}

uint32_t ComputeMinMipmapWidth(GraphicsFormat format)
{
    const GraphicsFormatDesc& desc = GetDesc(format);
    if ((desc.flags & kFormatPropertyBlockMinimumMipBit) == 0)
        return 1;
    return std::max({ desc.blockWidth, desc.blockHeight, desc.blockDepth });
}

// In 64 bits throughout: a 16384 x 16384 RGBA32 float image is 4 GiB.
uint64_t ComputeMipmapSize(int width, int height, GraphicsFormat format)
{
    if (width <= 0 || height <= 0)
        return 0;
    const GraphicsFormatDesc& desc = GetDesc(format);
    const uint64_t minimum = ComputeMinMipmapWidth(format);
    uint64_t w = std::max<uint64_t>(static_cast<uint64_t>(width), minimum);
    uint64_t h = std::max<uint64_t>(static_cast<uint64_t>(height), minimum);
    if (IsBitsPerPixelFormat(format))
    {
        const uint64_t bitsPerPixel = desc.blockSize * 8u / desc.blockWidth / desc.blockHeight;
        w = std::max<uint64_t>(w, desc.blockWidth);
        h = std::max<uint64_t>(h, desc.blockHeight);
        return (bitsPerPixel * w * h + 7) / 8;
    }
    if ((desc.flags & kFormatPropertyCompressedBit) != 0)
        return ((w + desc.blockWidth - 1) / desc.blockWidth) * ((h + desc.blockHeight - 1) / desc.blockHeight) * desc.blockSize;
    return w * h * desc.blockSize;
}

uint64_t ComputeMipmapSize(int width, int height, int depth, GraphicsFormat format)
{
    return ComputeMipmapSize(width, height, format) * static_cast<uint64_t>(std::max(depth, 0));
}

GraphicsFormat GetGraphicsFormat(TextureFormat format, TextureColorSpace colorSpace)
{
    const FormatPair& pair = kTextureFormats[format];
    return colorSpace == kTexColorSpaceSRGB && pair.sRGB != kFormatNone ? pair.sRGB : pair.linear;
}

GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, TextureColorSpace colorSpace)
{
    const FormatPair& pair = kRenderTextureFormats[format];
    return colorSpace == kTexColorSpaceSRGB && pair.sRGB != kFormatNone ? pair.sRGB : pair.linear;
}

GraphicsFormat GetGraphicsFormat(DepthBufferFormat format)
{
    return kDepthFormats[format];
}

namespace
{
const MSAALevelDesc kMSAALevels[4] = { { 4, 1 }, { 5, 2 }, { 6, 4 }, { 7, 8 } };
const char* const kComponentLetters[6] = { "R", "G", "B", "A", "", "" };
} // namespace

const MSAALevelDesc& GetMSAALevelDesc(MSAALevel level)
{
    return kMSAALevels[level];
}

core::string GetGraphicsFormatString(GraphicsFormat format)
{
    if (format == kFormatNone)
        return core::string("None");
    if (format == kFormatYUV2 || format == kFormatVideoAuto)
        return core::string("YUV");
    const GraphicsFormatDesc& desc = GetDesc(format);
    core::StringBuilder builder(kMemTempAlloc, 64);
    if (desc.flags & kFormatPropertyPackedBit)
        builder.append(desc.name);
    else if (IsAlphaOnlyFormat(format))
        builder.append("Alpha");
    else
        for (uint32_t selector : desc.swizzle)
            builder.append(kComponentLetters[selector]);
    if (desc.flags & kFormatPropertyCompressedBit)
    {
        builder.append(" Compressed ");
        builder.append(desc.name);
    }
    else if ((desc.flags & kFormatPropertyPackedBit) == 0)
    {
        const unsigned components = desc.colorComponents + desc.alphaComponents;
        builder.append(components == 0 ? 0u : unsigned(desc.blockSize) * 8u / components);
    }
    if ((desc.flags & (kFormatPropertyDepthBit | kFormatPropertyStencilBit)) == 0)
    {
        const uint32_t f = desc.flags;
        const bool isUnsigned = f & kFormatPropertyUnsignedBit, isSigned = f & kFormatPropertySignedBit;
        if (f & kFormatPropertySRGBBit)
            builder.append(" sRGB");
        else if ((f & kFormatPropertyIEEE754Bit) && isUnsigned)
            builder.append(" UFloat");
        else if ((f & kFormatPropertyIEEE754Bit) && isSigned)
            builder.append(" SFloat");
        else if ((f & kFormatPropertyNormBit) && isUnsigned)
            builder.append(" UNorm");
        else if ((f & kFormatPropertyNormBit) && isSigned)
            builder.append(" SNorm");
        else if (IsIntegerFormat(format) && isUnsigned)
            builder.append(" UInt");
        else if (IsIntegerFormat(format) && isSigned)
            builder.append(" SInt");
    }
    return builder.ToString();
}

void PrintWarningAboutDecompressingTexture(GraphicsFormat format)
{
    printf_console("WARNING: %s texture format is not supported, decompressing texture\n", GetGraphicsFormatString(format).c_str());
}

void ConvertMipmap(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat, void* destination,
                   int destinationRowBytes, int width, int height, int count)
{
    const GraphicsFormatDesc& from = GetDesc(sourceFormat);
    const GraphicsFormatDesc& to = GetDesc(destinationFormat);
    const uint64_t sourceSize = ComputeMipmapSize(width, height, sourceFormat);
    const uint64_t destinationSize = ComputeMipmapSize(width, height, destinationFormat);
    if (from.flags & kFormatPropertyCompressedBit)
    {
        // Every image of a volume or array is decoded: the upload fallback passes the depth as the count.
        const uint8_t* s = static_cast<const uint8_t*>(source);
        uint8_t* d = static_cast<uint8_t*>(destination);
        for (int i = 0; i < count; ++i, s += sourceSize, d += destinationSize)
            DecompressNativeTextureFormat(from.textureFormat, to.textureFormat, width, height,
                                          reinterpret_cast<const uint32_t*>(s), width, height, reinterpret_cast<uint32_t*>(d));
        return;
    }
    const int sourceRowBytes = from.blockWidth == 0 ? 0 : int(from.blockSize) * width / int(from.blockWidth);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    uint8_t* d = static_cast<uint8_t*>(destination);
    for (int i = 0; i < count; ++i)
    {
        ImageReference sourceImage(width, height, sourceRowBytes, from.textureFormat, const_cast<uint8_t*>(s));
        ImageReference destinationImage(width, height, destinationRowBytes, to.textureFormat, d);
        destinationImage.BlitImage(sourceImage, ImageReference::BLIT_COPY);
        s += sourceSize;
        d += destinationSize;
    }
}

void ConvertMipmap(GraphicsFormat sourceFormat, const void* source, GraphicsFormat destinationFormat, void* destination, int width,
                   int height, int count)
{
    const GraphicsFormatDesc& to = GetDesc(destinationFormat);
    const int rowBytes = to.blockWidth == 0 ? 0 : int(to.blockSize) * width / int(to.blockWidth);
    ConvertMipmap(sourceFormat, source, destinationFormat, destination, rowBytes, width, height, count);
}
