/*
 * Checks the software texture decoders pixel by pixel, ASTC against an external tool and PVRTC
 * against values worked out by hand. The ASTC path runs through files: pixels become a TGA, the
 * tool compresses it, and the blocks go both to the decoder under test and, under a fresh header,
 * back to the tool, whose TGA output is parsed for the comparison. Inputs of exact size sit in
 * guarded buffers and several outputs start from marker values, so that access outside the
 * expected area shows up.
 */
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Tests/Support/GuardedBuffer.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace
{
// mkdtemp replaces the six X characters in place, so it gets the string's own storage and the
// returned path is the directory created. An empty VORLA_TEST_TMP counts as unset.
std::string TempDir()
{
    const char* tmp = std::getenv("VORLA_TEST_TMP");
    std::string dir = std::string((tmp && *tmp) ? tmp : "/tmp") + "/astc-XXXXXX";
    EXPECT_NE(mkdtemp(dir.data()), nullptr);
    return dir;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

std::vector<uint8_t> ReadFile(const std::string& path)
{
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return bytes;
    // Kept as int so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(uint8_t(c));
    std::fclose(f);
    return bytes;
}

// An uncompressed 32-bit TGA with the origin at the top left.
std::vector<uint8_t> Tga(int width, int height, const std::vector<uint8_t>& rgba)
{
    // The header is 18 bytes: image type 2 is uncompressed true colour, sizes are stored low byte
    // first, and descriptor 0x28 combines the top-left origin bit 0x20 with 8 alpha bits.
    std::vector<uint8_t> file = { 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 32, 0x28 };
    for (size_t i = 0; i < rgba.size(); i += 4)
        file.insert(file.end(), { rgba[i + 2], rgba[i + 1], rgba[i], rgba[i + 3] });
    return file;
}

// RGBA rows from top to bottom of a 24- or 32-bit TGA, plain (type 2) or
// run-length encoded (type 10).
std::vector<uint8_t> FromTga(const std::vector<uint8_t>& file, int& width, int& height)
{
    std::vector<uint8_t> rgba;
    if (file.size() < 18 || (file[2] != 2 && file[2] != 10))
        return rgba;
    width = file[12] | (file[13] << 8);
    height = file[14] | (file[15] << 8);
    const int bytes = file[16] / 8;
    const bool topDown = (file[17] & 0x20) != 0;
    const size_t count = size_t(width) * height;
    std::vector<uint8_t> pixels;
    // Pixel data begins after the fixed 18-byte header and an optional ID field whose length is in
    // byte 0.
    size_t at = 18 + file[0];
    while (pixels.size() < count * bytes && at < file.size())
    {
        if (file[2] == 2)
        {
            pixels.insert(pixels.end(), file.begin() + at, file.begin() + std::min(file.size(), at + count * bytes));
            break;
        }
        const uint8_t packet = file[at++];
        // The low seven bits hold the pixel count minus one and the top bit marks a repeated
        // pixel: 0x83 repeats one stored pixel 4 times, while 0x03 is followed by 4 literal
        // pixels.
        const int run = (packet & 0x7F) + 1;
        if (packet & 0x80)
        {
            for (int i = 0; i < run; ++i)
                pixels.insert(pixels.end(), file.begin() + at, file.begin() + at + bytes);
            at += bytes;
        }
        else
        {
            pixels.insert(pixels.end(), file.begin() + at, file.begin() + at + size_t(run) * bytes);
            at += size_t(run) * bytes;
        }
    }
    if (pixels.size() < count * bytes)
        return {};
    rgba.resize(count * 4);
    for (int row = 0; row < height; ++row)
    {
        const int y = topDown ? row : height - 1 - row;
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* p = pixels.data() + (size_t(row) * width + x) * bytes;
            uint8_t* o = rgba.data() + (size_t(y) * width + x) * 4;
            o[0] = p[2];
            o[1] = p[1];
            o[2] = p[0];
            o[3] = bytes == 4 ? p[3] : 255;
        }
    }
    return rgba;
}

// Puts the 16-byte .astc header in front of raw blocks so that the tool can read them: magic
// number, block size with depth 1, then the image size as three 24-bit values, low byte first.
std::vector<uint8_t> AstcFile(int blockSide, int width, int height, const std::vector<uint8_t>& blocks)
{
    std::vector<uint8_t> file = { 0x13, 0xAB, 0xA1, 0x5C, uint8_t(blockSide), uint8_t(blockSide), 1, uint8_t(width), uint8_t(width >> 8), 0,
                                  uint8_t(height), uint8_t(height >> 8), 0, 1, 0, 0 };
    file.insert(file.end(), blocks.begin(), blocks.end());
    return file;
}

// Decodes with the tool's linear mode and returns top-down RGBA. The two file names are fixed, so
// each call overwrites the files of the one before, and calls sharing a directory must not
// overlap.
std::vector<uint8_t> AstcencDecode(const std::string& dir, const std::vector<uint8_t>& astc, int& width, int& height)
{
    WriteFile(dir + "/blocks.astc", astc);
    const std::string command = std::string(VORLA_ASTCENC) + " -dl '" + dir + "/blocks.astc' '" + dir + "/decoded.tga' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return FromTga(ReadFile(dir + "/decoded.tga"), width, height);
}

TEST(TextureDecompression, FormatsWithoutADecoderReturnFalseAndWriteNothing)
{
    std::vector<uint32_t> out(16, 0x12345678);
    const uint32_t blocks[4] = {};
    for (TextureFormat f : { kTexFormatDXT1, kTexFormatBC7, kTexFormatATC_RGB4, kTexFormatEAC_R_SIGNED, kTexFormatDXT1Crunched })
    {
        EXPECT_FALSE(DecompressNativeTextureFormat(f, kTexFormatRGBA32, 4, 4, blocks, 4, 4, out.data())) << f;
        EXPECT_EQ(out, std::vector<uint32_t>(16, 0x12345678));
    }
}

TEST(TextureDecompression, ASTCEqualsTheAstcencToolsLinearDecode)
{
    const std::string dir = TempDir();
    // A 10 x 10 image compressed by the tool, 6 x 6 blocks: 2 x 2 blocks.
    std::vector<uint8_t> rgba(10 * 10 * 4);
    std::mt19937 random(21);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
        {
            uint8_t* p = rgba.data() + (y * 10 + x) * 4;
            p[0] = uint8_t(x * 25);
            p[1] = uint8_t(y * 25);
            p[2] = uint8_t(random() & 0x3F);
            p[3] = uint8_t(255 - x * 10);
        }
    WriteFile(dir + "/in.tga", Tga(10, 10, rgba));
    const std::string compress = std::string(VORLA_ASTCENC) + " -cl '" + dir + "/in.tga' '" + dir + "/tool.astc' 6x6 -fast > /dev/null";
    ASSERT_EQ(std::system(compress.c_str()), 0);
    const std::vector<uint8_t> toolFile = ReadFile(dir + "/tool.astc");
    // 10 pixels need 2 blocks of 6 in each direction, since partial blocks are stored whole: 4
    // blocks of 16 bytes after the 16-byte header.
    ASSERT_EQ(toolFile.size(), 16u + 64u);

    std::vector<std::vector<uint8_t>> cases = { std::vector<uint8_t>(toolFile.begin() + 16, toolFile.end()) };
    // Arbitrary bits too: malformed blocks decode to the error colour on both sides.
    for (int i = 0; i < 3; ++i)
    {
        std::vector<uint8_t> blocks(64);
        for (uint8_t& b : blocks)
            b = uint8_t(random());
        cases.push_back(blocks);
    }
    for (const std::vector<uint8_t>& blocks : cases)
    {
        GuardedBuffer guarded(blocks.data(), blocks.size()); // reads exactly 64 bytes
        std::vector<uint32_t> ours(10 * 10, 0);
        EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatASTC_RGBA_6x6, kTexFormatRGBA32, 10, 10,
                                                  reinterpret_cast<const uint32_t*>(guarded.data()), 10, 10, ours.data()));
        int w = 0, h = 0;
        const std::vector<uint8_t> reference = AstcencDecode(dir, AstcFile(6, 10, 10, blocks), w, h);
        ASSERT_EQ(w, 10);
        ASSERT_EQ(h, 10);
        EXPECT_EQ(std::memcmp(ours.data(), reference.data(), reference.size()), 0);
    }

    // Rows land destination-width pixels apart; min(destination height, height) rows.
    std::vector<uint32_t> wide(16 * 12, 0xDEADBEEF);
    DecompressASTC(reinterpret_cast<const uint32_t*>(cases[0].data()), 10, 10, 16, 12, wide.data(), 6, 6);
    std::vector<uint32_t> tight(10 * 10);
    DecompressASTC(reinterpret_cast<const uint32_t*>(cases[0].data()), 10, 10, 10, 10, tight.data(), 6, 6);
    for (int y = 0; y < 10; ++y)
    {
        // 40 bytes are the 10 decoded pixels of a row. Pixel 10 of the 16-pixel row lies right
        // after them and must keep the marker, as must the start of row 10, since the image fills
        // only 10 of the 12 rows.
        EXPECT_EQ(std::memcmp(&wide[size_t(y) * 16], &tight[size_t(y) * 10], 40), 0);
        EXPECT_EQ(wide[size_t(y) * 16 + 10], 0xDEADBEEFu);
    }
    EXPECT_EQ(wide[10 * 16], 0xDEADBEEFu);
}

// Colour A opaque red and B opaque cyan in every block; all modulation values 1 (3/8).
std::vector<uint8_t> PVRTCBlocks(int count, uint32_t modulation, uint32_t colorWord)
{
    // Each block is 8 bytes: the modulation word, then the colour word with colour A in its low
    // half and B in its high half. With all blocks equal, interpolating colours between neighbours
    // changes nothing, so expected pixels can be worked out by hand.
    std::vector<uint8_t> blocks(size_t(count) * 8);
    for (int i = 0; i < count; ++i)
    {
        std::memcpy(blocks.data() + 8 * i, &modulation, 4);
        std::memcpy(blocks.data() + 8 * i + 4, &colorWord, 4);
    }
    return blocks;
}

TEST(TextureDecompression, PVRTCBlendsTheTwoColoursByTheModulation)
{
    // Bit 15 marks an opaque colour. Bit 0 of the low half is also the block's mode bit, and red
    // as colour A leaves it clear because its blue is 0.
    const uint32_t red = 0x8000 | (31 << 10), cyan = 0x8000 | (31 << 5) | 31;
    // 4 x 4 at 4 bits: the minimum 2 x 2 blocks, 32 bytes, nothing beyond.
    const std::vector<uint8_t> blocks = PVRTCBlocks(4, 0x55555555, (cyan << 16) | red);
    GuardedBuffer guarded(blocks.data(), blocks.size());
    std::vector<uint8_t> out(4 * 4 * 4);
    EXPECT_TRUE(DecompressNativeTextureFormat(kTexFormatPVRTC_RGB4, kTexFormatRGBA32, 4, 4, reinterpret_cast<const uint32_t*>(guarded.data()), 4,
                                              4, reinterpret_cast<uint32_t*>(out.data())));
    for (int i = 0; i < 16; ++i)
    {
        // Each two-bit field of 0x55555555 is 1, which gives B a weight of 3/8. Red falls from 255
        // to (2040 - 765) >> 3 = 159, and green and blue rise from 0 to 765 >> 3 = 95.
        EXPECT_EQ(out[i * 4 + 0], (255 * 8 - 3 * 255) >> 3);
        EXPECT_EQ(out[i * 4 + 1], (3 * 255) >> 3);
        EXPECT_EQ(out[i * 4 + 2], (3 * 255) >> 3);
        EXPECT_EQ(out[i * 4 + 3], 255);
    }
    // The mode bit with value 2: weight 4/8 and a transparent pixel.
    const std::vector<uint8_t> punch = PVRTCBlocks(4, 0xAAAAAAAA, (cyan << 16) | red | 1);
    DecompressNativeTextureFormat(kTexFormatPVRTC_RGBA4, kTexFormatRGBA32, 4, 4, reinterpret_cast<const uint32_t*>(punch.data()), 4, 4,
                                  reinterpret_cast<uint32_t*>(out.data()));
    // Value 2 in this mode mixes evenly, (2040 - 1020) >> 3 = 127, and forces alpha to 0 although
    // both colours are opaque.
    EXPECT_EQ(out[0], (255 * 8 - 4 * 255) >> 3);
    EXPECT_EQ(out[3], 0);

    // 2 bits per pixel: 16 x 8 is 2 x 2 blocks of 8 x 4; one modulation bit per pixel.
    const std::vector<uint8_t> two = PVRTCBlocks(4, 0xFFFFFFFF, (cyan << 16) | red);
    GuardedBuffer guardedTwo(two.data(), two.size());
    std::vector<uint8_t> wide(16 * 8 * 4);
    DecompressNativeTextureFormat(kTexFormatPVRTC_RGB2, kTexFormatRGBA32, 16, 8, reinterpret_cast<const uint32_t*>(guardedTwo.data()), 16, 8,
                                  reinterpret_cast<uint32_t*>(wide.data()));
    EXPECT_EQ(wide[0], 0);
    EXPECT_EQ(wide[1], 255);
    EXPECT_EQ(wide[(7 * 16 + 15) * 4 + 2], 255);

    // Twiddled addressing over 4 x 2 blocks: row bits even, column bits odd, the rest above.
    EXPECT_EQ(TwiddleY_PVRTC(1, 4, 2), 1u);
    EXPECT_EQ(TwiddleX_PVRTC(1, 4, 2), 2u);
    // Bits interleave only as far as the shorter side has them. For x = 3, bit 0 goes to position
    // 1 and bit 1 to position 2, giving 2 + 4 = 6. For y = 3 with the sides swapped, bit 0 stays
    // at position 0 and bit 1 moves to position 2, giving 1 + 4 = 5.
    EXPECT_EQ(TwiddleX_PVRTC(3, 4, 2), 6u);
    EXPECT_EQ(TwiddleY_PVRTC(3, 2, 4), 5u);
}

TEST(TextureDecompression, WarningsNameTheFamily)
{
    LogCapture log;
    PrintWarningAboutDecompressingTexture(kTexFormatETC2_RGBA8Crunched);
    PrintWarningAboutDecompressingTexture(kTexFormatBC5);
    PrintWarningAboutDecompressingTexture(kTexFormatETC_RGB4_3DS);
    PrintWarningAboutDecompressingTexture(kFormatRGB_PVRTC_2BPP_sRGB);
    EXPECT_TRUE(log.Contains("WARNING: ETC2 texture format is not supported, decompressing texture\n"));
    EXPECT_TRUE(log.Contains("WARNING: BC4/BC5 texture format is not supported, decompressing texture\n"));
    EXPECT_TRUE(log.Contains("WARNING: Compressed texture format (60) is not supported, decompressing texture\n"));
    EXPECT_TRUE(log.Contains("WARNING: RGB Compressed PVRTC 2BPP sRGB texture format is not supported, decompressing texture\n"));
}

TEST(TextureDecompression, ConvertMipmapDecodesEveryImage)
{
    // Two 4 x 4 images of four blocks each: opaque red, then opaque cyan.
    const uint32_t red = 0x8000 | (31 << 10), cyan = 0x8000 | (31 << 5) | 31;
    // Both halves hold the same colour, so the result is that colour at any weight. Cyan as colour
    // A also sets the mode bit, but modulation 0 stays opaque in both modes.
    std::vector<uint8_t> blocks = PVRTCBlocks(4, 0, (red << 16) | red);
    const std::vector<uint8_t> second = PVRTCBlocks(4, 0, (cyan << 16) | cyan);
    blocks.insert(blocks.end(), second.begin(), second.end());
    std::vector<uint8_t> out(2 * 4 * 4 * 4, 0x77);
    ConvertMipmap(kFormatRGB_PVRTC_4BPP_UNorm, blocks.data(), kFormatRGBA8_UNorm, out.data(), 4, 4, 2);
    for (int image = 0; image < 2; ++image)
    {
        for (int pixel = 0; pixel < 16; ++pixel)
        {
            const uint8_t* rgba = &out[(image * 16 + pixel) * 4];
            EXPECT_EQ(rgba[0], image == 0 ? 255 : 0) << image << " " << pixel;
            EXPECT_EQ(rgba[1], image == 0 ? 0 : 255) << image << " " << pixel;
            EXPECT_EQ(rgba[3], 255) << image << " " << pixel;
        }
    }

    // Uncompressed: every image, each side stepping by its own size.
    uint8_t rgb[2 * 2 * 3 * 2];
    for (int i = 0; i < 24; ++i)
        rgb[i] = uint8_t(i);
    std::vector<uint8_t> rgba(2 * 2 * 4 * 2, 0);
    ConvertMipmap(kFormatRGB8_UNorm, rgb, kFormatRGBA8_UNorm, rgba.data(), 2, 2, 2);
    // The second image starts 12 bytes into the RGB source but 16 bytes into the RGBA output, so
    // its first red is 12. Byte 30 is the last pixel's blue, 23, and alpha is filled with 255.
    EXPECT_EQ(rgba[16 + 0], 12);
    EXPECT_EQ(rgba[16 + 3], 255);
    EXPECT_EQ(rgba[31 - 1], 23);
}
} // namespace
