// The software decoders of compressed texture data and the compressed block
// reads on the bytes. Byte 0 picks the format, bytes 1-2 the width and height
// (1 to 64), bytes 3-6 a rectangle to read; the rest is the block data, used
// only when it holds every block the size needs.
#include "Runtime/Graphics/ImagePixel.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Tests/Fuzz/FuzzSupport.h"

#include <algorithm>
#include <vector>

namespace
{
// An input selects a format from this table, and its blocks are decoded whole to RGBA32 and then
// read again as a rectangle. Both steps work on one copy whose length comes from the block size
// calculation. The seed writer uses the same table and calculation, so its seeds are long enough
// to be decoded. The table's order is part of the input format, because byte 0 indexes it.
const TextureFormat kFormats[] = { kTexFormatETC_RGB4,     kTexFormatETC2_RGB,      kTexFormatETC2_RGBA1,    kTexFormatETC2_RGBA8,
                                   kTexFormatEAC_R,        kTexFormatEAC_RG,        kTexFormatPVRTC_RGB2,    kTexFormatPVRTC_RGBA4,
                                   kTexFormatASTC_RGB_4x4, kTexFormatASTC_RGB_5x5,  kTexFormatASTC_RGBA_6x6, kTexFormatASTC_RGB_8x8,
                                   kTexFormatASTC_RGBA_10x10, kTexFormatASTC_RGB_12x12 };

// The range tests rely on the order of the enum values: PVRTC formats lie together and ASTC
// formats come after the others in the table.
size_t BlockBytesNeeded(TextureFormat format, int width, int height)
{
    // Rounds up, so a partly covered block counts in full: 10 pixels with side 4 need 3 blocks.
    auto blocks = [](int size, int side) { return size_t((size + side - 1) / side); };
    if (format >= kTexFormatPVRTC_RGB2 && format <= kTexFormatPVRTC_RGBA4)
    {
        const int blockWidth = format <= kTexFormatPVRTC_RGBA2 ? 8 : 4;
        // PVRTC data has at least two blocks in each direction, so a 1 by 1 image still needs 2 *
        // 2 * 8 = 32 bytes.
        return size_t(std::max(width / blockWidth, 2)) * size_t(std::max(height / 4, 2)) * 8;
    }
    if (format >= kTexFormatASTC_RGB_4x4)
    {
        static const int kSides[6] = { 4, 5, 6, 8, 10, 12 };
        // The modulo lets a second run of six formats share these sides. An ASTC block takes 16
        // bytes whatever its side.
        const int side = kSides[(format - kTexFormatASTC_RGB_4x4) % 6];
        return blocks(width, side) * blocks(height, side) * 16;
    }
    const size_t bytes = format == kTexFormatETC2_RGBA8 || format == kTexFormatEAC_RG ? 16 : 8;
    return blocks(width, 4) * blocks(height, 4) * bytes;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        FloatToHalfConverter::InitializePrecomputeTables();
        QuietFuzzLog();
        return true;
    }();
    (void)ready;
    if (size < 7)
        return 0;
    const TextureFormat format = kFormats[data[0] % (sizeof(kFormats) / sizeof(kFormats[0]))];
    const int width = 1 + data[1] % 64, height = 1 + data[2] % 64;
    const size_t needed = BlockBytesNeeded(format, width, height);
    // The subtraction cannot wrap, because sizes below 7 have already returned.
    if (size - 7 < needed)
        return 0;
    // The blocks alone, so a read past them leaves the buffer.
    std::vector<uint8_t> blocks(data + 7, data + 7 + needed);
    std::vector<uint32_t> pixels(size_t(width) * height);
    DecompressNativeTextureFormat(format, kTexFormatRGBA32, width, height, reinterpret_cast<const uint32_t*>(blocks.data()), width, height,
                                  pixels.data());
    // x stays below the width, so width - x is at least 1 and the modulo below never divides by
    // zero. With width 10 and x 2, w is 1 to 8, which keeps the rectangle inside the image.
    const int x = data[3] % width, y = data[4] % height;
    const int w = 1 + data[5] % (width - x), h = 1 + data[6] % (height - y);
    std::vector<ColorRGBA32> colors(size_t(w) * h);
    GetImagePixelBlock(blocks.data(), width, height, format, x, y, w, h, colors.data());
    return 0;
}

bool WriteFuzzSeeds(const std::string& folder)
{
    bool ok = true;
    for (size_t f = 0; f < sizeof(kFormats) / sizeof(kFormats[0]); ++f)
    {
        // Bytes 9 and 7 decode to width 10 and height 8, the size passed to the calculation below;
        // the two must change together.
        std::string seed = { char(f), char(9), char(7), char(2), char(1), char(3), char(2) };
        const size_t needed = BlockBytesNeeded(kFormats[f], 10, 8);
        for (size_t i = 0; i < needed; ++i)
            seed.push_back(char((i * 37 + f * 11) & 0xFF));
        // Saving comes before the test of ok, so one failure does not stop the later formats.
        ok = SaveFuzzSeed(folder, "format-" + std::to_string(f), seed) && ok;
    }
    return ok;
}
