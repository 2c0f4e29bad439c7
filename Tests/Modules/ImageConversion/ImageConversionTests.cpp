// Files written by the encoders are read back by independent readers
// (Pillow, pngcheck, exrheader, tinyexr's loader); files the loader reads
// come from Pillow or from a few lines of Python zlib and struct.
#include "Modules/ImageConversion/ImageConversion.h"

#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/FloatToHalfConverter.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Runtime/Graphics/Textures/TextureTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <tinyexr.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <vector>

using namespace texturetests;
using imagetests::RunPython;

namespace
{
// The base class prepares the device first, then the half-float tables are made ready, so tests
// derived from this fixture can use a device and half textures from their first line.
class ImageConversionTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        imagetests::EnsureHalfTables();
    }
};

// Copies the engine's array into a standard vector, so the bytes can be passed to the helpers
// below and outlive the temporary array they came from.
std::vector<uint8_t> Vec(const dynamic_array<uint8_t>& bytes)
{
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Builds the string from a range rather than from a C string, so zero bytes in the tool output do
// not cut it short.
std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// Writes the bytes to a file and returns the tool's output on it.
std::string RunTool(const std::string& tool, const std::vector<uint8_t>& bytes, const char* suffix)
{
    const std::string folder = MakeTestFolder("imagefile");
    const std::string path = folder + "/file" + suffix;
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Closing flushes the buffered bytes to disk. The command on the next line opens the file by
    // its path and could otherwise see a short file.
    std::fclose(f);
    // The quotes keep the path a single shell word, and 2>&1 joins the error stream to the result,
    // so a complaint from the tool appears in the failure message of the calling test.
    return RunCommand(tool + " '" + path + "' 2>&1");
}

// Stored pixel (x, y) of an 8-bit texture: (x * 40, y * 60, 7, 100 + x + y).
uint8_t Channel(int x, int y, int c)
{
    // The casts keep the low eight bits, so the pattern wraps on wide textures: x = 7 gives 280,
    // stored as 24. The 5 x 3 texture of the PNG test stays below 256 in every channel, and there
    // a swapped channel or a flipped row changes the bytes.
    const uint8_t values[4] = {uint8_t(x * 40), uint8_t(y * 60), 7, uint8_t(100 + x + y)};
    return values[c];
}

// Builds a texture without mipmaps and writes the Channel pattern through a writable view, in the
// byte order of the format. The caller owns the result and must pass it to DestroyTexture. Formats
// other than RGB24 and ARGB32 take the last branch and are written as four bytes in R, G, B, A
// order.
Texture2D* NewPatternTexture(TextureFormat format, int width, int height)
{
    Texture2D* texture = NewTexture2D();
    EXPECT_TRUE(texture->InitTexture(width, height, format, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    ImageReference view;
    EXPECT_TRUE(texture->GetWriteImageReference(&view, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // The row start comes from the view, so the code does not assume how far apart rows
            // lie; only the step inside a row is worked out here, three bytes for RGB24 and four
            // otherwise.
            uint8_t* p = view.GetRowPtr(y) + x * (format == kTexFormatRGB24 ? 3 : 4);
            // For ARGB32 the index is rotated so alpha comes first: byte 0 takes channel (0 + 3) %
            // 4 = 3, byte 1 takes channel 0, byte 2 channel 1 and byte 3 channel 2. RGB24 drops
            // the alpha value altogether.
            if (format == kTexFormatRGB24)
                for (int c = 0; c < 3; ++c)
                    p[c] = Channel(x, y, c);
            else if (format == kTexFormatARGB32)
                for (int c = 0; c < 4; ++c)
                    p[c] = Channel(x, y, (c + 3) % 4);
            else
                for (int c = 0; c < 4; ++c)
                    p[c] = Channel(x, y, c);
        }
    return texture;
}

// RGB24 (x * 10, y * 15, 128): a smooth ramp, little of which JPEG loses,
// whose rows all differ.
Texture2D* NewRampTexture(int width, int height)
{
    Texture2D* texture = NewTexture2D();
    EXPECT_TRUE(texture->InitTexture(width, height, kTexFormatRGB24, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    ImageReference view;
    EXPECT_TRUE(texture->GetWriteImageReference(&view, 0, 0));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            uint8_t* p = view.GetRowPtr(y) + x * 3;
            // The ramp stays smooth only while nothing wraps. The widest texture made here is 24 x
            // 16, whose last pixel holds 23 * 10 = 230 and 15 * 15 = 225. From x = 26 or y = 18
            // on, the value would pass 255 and jump back near zero, an edge that JPEG would blur.
            p[0] = uint8_t(x * 10);
            p[1] = uint8_t(y * 15);
            p[2] = 128;
        }
    return texture;
}

// The file's pixels as Pillow reads them, top row first: "mode w h" and the bytes.
const char* kPillowDecode = R"(
import io, sys
from PIL import Image
im = Image.open(io.BytesIO(sys.stdin.buffer.read()))
im.load()
sys.stdout.buffer.write(("%s %d %d\n" % (im.mode, im.width, im.height)).encode() + im.tobytes())
)";

// One decoded image: header is the text "mode w h" without its newline, and pixels holds the bytes
// that followed it, tightly packed with the top row first.
struct Decoded
{
    std::string header;
    std::vector<uint8_t> pixels;
};

Decoded DecodeWithPillow(const std::vector<uint8_t>& file)
{
    std::vector<uint8_t> out = RunPython(kPillowDecode, file);
    Decoded decoded;
    // The header is plain text with no newline of its own, so the first one found ends it, even
    // though pixel bytes may also have the value 10.
    auto newline = std::find(out.begin(), out.end(), uint8_t('\n'));
    decoded.header.assign(out.begin(), newline);
    // Without a newline the script did not finish its output. All of it then stays in the header
    // and pixels stays empty, so the header comparison in the test fails and shows what came back.
    // Stepping past the end iterator would be invalid.
    if (newline != out.end())
        decoded.pixels.assign(newline + 1, out.end());
    return decoded;
}
} // namespace

TEST_F(ImageConversionTest, PngKeepsTheChannelsAndPutsTheTopRowFirst)
{
    // One texture format with the PNG colour type, the Pillow mode and the bytes per pixel
    // expected of its file. Both four-channel layouts must come out as the same RGBA file, which
    // shows that ARGB32 is reordered on the way.
    struct Case
    {
        TextureFormat format;
        int colorType;
        const char* mode;
        int channels;
    };
    const Case cases[] = {
        {kTexFormatRGB24, 2, "RGB", 3},
        {kTexFormatARGB32, 6, "RGBA", 4},
        {kTexFormatRGBA32, 6, "RGBA", 4},
    };
    const int width = 5, height = 3;
    for (const Case& c : cases)
    {
        Texture2D* texture = NewPatternTexture(c.format, width, height);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(Texture2D_EncodeTo(*texture, file, kTexEncodePNG, 0));
        const std::vector<uint8_t> bytes = Vec(file);
        // Guards the two fixed offsets read next. A PNG starts with 8 signature bytes, 4 of chunk
        // length, 4 of chunk type, 4 of width and 4 of height, which puts the bit depth at byte 24
        // and the colour type at byte 25.
        ASSERT_GT(bytes.size(), 26u);
        EXPECT_EQ(bytes[24], 8) << "bit depth";
        EXPECT_EQ(bytes[25], c.colorType) << int(c.format);
        const std::string check = RunTool("pngcheck -v", bytes, ".png");
        EXPECT_NE(check.find("No errors detected"), std::string::npos) << check;

        const Decoded decoded = DecodeWithPillow(bytes);
        EXPECT_EQ(decoded.header, std::string(c.mode) + " 5 3");
        ASSERT_EQ(decoded.pixels.size(), size_t(width * height * c.channels));
        // Row 0 of the file is the highest row of the texture: with height 3, file row 0 is
        // compared with y = 2, whose green is 120, and file row 2 with y = 0. Asserting inside the
        // loop stops at the first wrong byte instead of printing one failure per channel.
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                for (int ch = 0; ch < c.channels; ++ch)
                    ASSERT_EQ(decoded.pixels[(row * width + x) * c.channels + ch], Channel(x, height - 1 - row, ch))
                        << "format " << int(c.format) << " row " << row << " x " << x << " channel " << ch;
        DestroyTexture(texture);
    }
}

TEST_F(ImageConversionTest, JpegQualityReachesTheQuantizationTables)
{
    // Pillow's quality-50 tables are the standard ones; the expected tables
    // scale them as the quality rule does, without the 8-bit baseline cap.
    const char* kTables = R"(
import io, sys
from PIL import Image
data = sys.stdin.buffer.read()
quality = int(data[:4].decode())
ours = Image.open(io.BytesIO(data[4:]))
ours.load()
base = io.BytesIO()
Image.new("RGB", (8, 8)).save(base, "JPEG", quality=50)
standard = Image.open(io.BytesIO(base.getvalue())).quantization
q = min(max(quality, 1), 100)
scale = 5000 // q if q < 50 else 200 - 2 * q
ok = all(list(ours.quantization[t]) == [min(max((v * scale + 50) // 100, 1), 32767) for v in standard[t]] for t in (0, 1))
sys.stdout.write("%s %s %d %d" % ("same" if ok else "differ", ours.mode, ours.width, ours.height))
)";
    // The source has an alpha channel, yet the script must report mode RGB, so this also checks
    // that alpha is dropped for JPEG.
    Texture2D* texture = NewPatternTexture(kTexFormatRGBA32, 6, 4);
    // The list covers both ends of the clamp and both branches of the scale. 150 must act like
    // 100, where the scale is 0 and every entry becomes 1; 0 must act like 1, where the scale is
    // 5000. At 75 the scale is 50, so an entry of 16 becomes (800 + 50) / 100 = 8; at 20 it is
    // 250.
    for (int quality : {150, 100, 75, 20, 1, 0})
    {
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(Texture2D_EncodeTo(*texture, file, kTexEncodeJPG, quality));
        // Pads the number to exactly four characters, since the script takes data[:4] as the
        // quality and the rest as the JPEG. Python's int ignores the leading spaces. The fifth
        // element of the array is for the terminator, which is not sent.
        char prefix[5];
        std::snprintf(prefix, sizeof(prefix), "%4d", quality);
        std::vector<uint8_t> input(prefix, prefix + 4);
        input.insert(input.end(), file.begin(), file.end());
        EXPECT_EQ(Text(RunPython(kTables, input)), "same RGB 6 4") << "quality " << quality;
    }
    DestroyTexture(texture);
}

TEST_F(ImageConversionTest, JpegAtQuality100IsCloseToTheTextureTopRowFirst)
{
    const int width = 24, height = 16;
    Texture2D* texture = NewRampTexture(width, height);
    ImageReference view;
    ASSERT_TRUE(texture->GetWriteImageReference(&view, 0, 0));
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(Texture2D_EncodeTo(*texture, file, kTexEncodeJPG, 100));
    const Decoded decoded = DecodeWithPillow(Vec(file));
    EXPECT_EQ(decoded.header, "RGB 24 16");
    ASSERT_EQ(decoded.pixels.size(), size_t(width * height * 3));
    // Keeps only the largest difference over all bytes, so a bad encode gives one failure with its
    // size rather than hundreds. A vertical flip would show clearly: the first and last rows
    // differ by 225 in green.
    int worst = 0;
    for (int row = 0; row < height; ++row)
        for (int x = 0; x < width * 3; ++x)
            worst = std::max(worst, std::abs(int(decoded.pixels[row * width * 3 + x]) -
                                             int(view.GetRowPtr(height - 1 - row)[x])));
    // Chroma is kept at half resolution even at quality 100.
    EXPECT_LE(worst, 10);
    DestroyTexture(texture);
}

TEST_F(ImageConversionTest, CompressedFormatsAreRefusedExceptTheEtc3dsPair)
{
    const char* kCompressed =
        "Unsupported texture format - Texture2D::EncodeTo functions do not support compressed texture formats.";
    for (TextureFormat format : {kTexFormatDXT5, kTexFormatETC_RGB4, kTexFormatASTC_RGB_4x4})
    {
        Texture2D* texture = NewTexture2D();
        ASSERT_TRUE(texture->InitTexture(8, 8, format, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
        for (TextureEncodeFormat encode : {kTexEncodePNG, kTexEncodeJPG, kTexEncodeEXR})
        {
            // A new capture for each encode means the message must come from this very call; one
            // capture around the loop would let the first refusal satisfy the later checks.
            LogCapture log;
            dynamic_array<uint8_t> file(kMemTempAlloc);
            EXPECT_FALSE(Texture2D_EncodeTo(*texture, file, encode, 0)) << int(format);
            EXPECT_TRUE(log.Contains(kCompressed)) << log.Text();
            // A refused encode must leave the output array empty, so a caller cannot take leftover
            // bytes for a file.
            EXPECT_TRUE(file.empty());
        }
        DestroyTexture(texture);
    }
    // This block-compressed format is accepted: the encode succeeds and the refusal message must
    // not appear, although the texture itself holds no plain pixels.
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(8, 8, kTexFormatETC_RGB4_3DS, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    LogCapture log;
    dynamic_array<uint8_t> file(kMemTempAlloc);
    EXPECT_TRUE(Texture2D_EncodeTo(*texture, file, kTexEncodePNG, 0)) << log.Text();
    EXPECT_FALSE(log.Contains(kCompressed)) << log.Text();
    DestroyTexture(texture);
}

TEST_F(ImageConversionTest, EncodingNeedsCpuPixelsAndExrAnHdrFormat)
{
    // This texture is never initialised, so it has no pixels to refer to. The encode has to fail
    // with a message rather than read through a missing image.
    Texture2D* empty = NewTexture2D();
    {
        LogCapture log;
        dynamic_array<uint8_t> file(kMemTempAlloc);
        EXPECT_FALSE(Texture2D_EncodeTo(*empty, file, kTexEncodePNG, 0));
        EXPECT_TRUE(log.Contains("Unable to retrieve image reference")) << log.Text();
    }
    DestroyTexture(empty);

    // This one does have pixels, so the refusal below can only come from the format: eight bits
    // per channel is not HDR.
    Texture2D* texture = NewPatternTexture(kTexFormatRGBA32, 4, 4);
    LogCapture log;
    dynamic_array<uint8_t> file(kMemTempAlloc);
    EXPECT_FALSE(Texture2D_EncodeTo(*texture, file, kTexEncodeEXR, 0));
    EXPECT_TRUE(log.Contains("Unsupported texture format - Texture2D::EncodeToEXR needs an uncompressed HDR texture format."))
        << log.Text();
    DestroyTexture(texture);
}

TEST_F(ImageConversionTest, ExrChannelsPixelTypesAndCompressionFollowTheFlags)
{
    const int width = 3, height = 2;
    // Marks the half format as supported before InitTexture is called with it, so the test does
    // not depend on what the test device reports by default.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] = true;
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(width, height, kTexFormatRGBAHalf, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    ImageReference view;
    ASSERT_TRUE(texture->GetWriteImageReference(&view, 0, 0));
    // Stored pixel (x, y): (x, y, 0.5, 0.25 * (x + 1)), all exact in half.
    auto value = [](int x, int y, int c) {
        // Halves, quarters and small whole numbers survive the trip through half and float
        // unchanged. That is why the read-back further down can compare with EXPECT_EQ and needs
        // no tolerance.
        const float values[4] = {float(x), float(y), 0.5f, 0.25f * float(x + 1)};
        return values[c];
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
            {
                const uint16_t half = FloatToHalfConverter::Convert(value(x, y, c));
                // Each channel takes two bytes, so channel 2 of pixel 1 lies at (4 + 2) * 2 = 12
                // in its row. Copying the bits avoids writing through a cast pointer.
                std::memcpy(view.GetRowPtr(y) + (x * 4 + c) * 2, &half, 2);
            }
    struct Case
    {
        int flags;
        const char* compression;
        const char* type;
    };
    // The expected results fix the meaning and the precedence of the flag bits. Bit 1 selects
    // 32-bit channels. Bit 2 gives zip even together with 4 or 8, bit 4 gives run-length encoding
    // even together with 8, and bit 8 by itself also ends up as zip. With no bits set the file is
    // uncompressed 16-bit.
    const Case cases[] = {
        {6, "zip, multi-scanline blocks", "16-bit floating-point"},
        {0, "none", "16-bit floating-point"},
        {1 | 4, "run-length encoding", "32-bit floating-point"},
        // The library's PIZ writer overruns its buffer on noisy half data.
        {8, "zip, multi-scanline blocks", "16-bit floating-point"},
        {8 | 4, "run-length encoding", "16-bit floating-point"},
        {1 | 8 | 2, "zip, multi-scanline blocks", "32-bit floating-point"},
    };
    for (const Case& c : cases)
    {
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(Texture2D_EncodeTo(*texture, file, kTexEncodeEXR, c.flags));
        const std::string header = RunTool("exrheader", Vec(file), ".exr");
        EXPECT_NE(header.find(std::string("compression (type compression): ") + c.compression), std::string::npos)
            << c.flags << "\n" << header;
        // EXR lists channels sorted by name, hence A, B, G, R. Searching for the whole block as
        // one string checks the order, the type of each channel and that nothing stands between
        // them.
        const std::string channels = std::string("channels (type chlist):\n    A, ") + c.type + ", sampling 1 1\n    B, " +
                                     c.type + ", sampling 1 1\n    G, " + c.type + ", sampling 1 1\n    R, " + c.type +
                                     ", sampling 1 1\n";
        EXPECT_NE(header.find(channels), std::string::npos) << c.flags << "\n" << header;

        float* rgba = nullptr;
        int readWidth = 0, readHeight = 0;
        const char* error = nullptr;
        // The loader returns four floats per pixel with the top row first, whatever type the file
        // stores, in a block it allocates itself. That block has to be released with free at the
        // end of each case.
        ASSERT_EQ(LoadEXRFromMemory(&rgba, &readWidth, &readHeight, file.data(), file.size(), &error), TINYEXR_SUCCESS);
        ASSERT_EQ(readWidth, width);
        ASSERT_EQ(readHeight, height);
        for (int row = 0; row < height; ++row)
            for (int x = 0; x < width; ++x)
                for (int ch = 0; ch < 4; ++ch)
                    EXPECT_EQ(rgba[(row * width + x) * 4 + ch], value(x, height - 1 - row, ch))
                        << "flags " << c.flags << " row " << row << " x " << x << " channel " << ch;
        free(rgba);
    }
    DestroyTexture(texture);
}

TEST_F(ImageConversionTest, GreyFourBitPngLoadsAsArgbWithOpaqueAlpha)
{
    // 3 x 2 grey, 4 bits, written with zlib and struct: top row 0, 5, 15;
    // bottom row 10, 1, 7.
    const char* kWriter = R"(
import struct, sys, zlib
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
rows = [(0, 5, 15), (10, 1, 7)]
raw = b"".join(b"\0" + bytes([(r[0] << 4) | r[1], r[2] << 4]) for r in rows)
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 3, 2, 4, 0, 0, 0, 0)) + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
sys.stdout.buffer.write(png)
)";
    const std::vector<uint8_t> png = RunPython(kWriter, {});
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, png.data(), png.size(), kLoadImageUncompressed, false));
    // Format and size are asserted before any pixel is read, because the offsets below rely on
    // four bytes per pixel and three pixels per row.
    ASSERT_EQ(texture->GetDataFormat(), kTexFormatARGB32);
    ASSERT_EQ(texture->GetDataWidth(), 3);
    ASSERT_EQ(texture->GetDataHeight(), 2);
    const uint8_t* pixels = texture->GetTextureData()->GetData();
    // The file's rows in stored order, bottom row first, so the pair is swapped compared with the
    // rows in the script.
    const int stored[2][3] = {{10, 1, 7}, {0, 5, 15}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
        {
            const uint8_t* p = pixels + (y * 3 + x) * 4;
            // Widening four bits to eight multiplies by 255 / 15 = 17, so 0 stays 0, 5 becomes 85,
            // 10 becomes 170 and 15 becomes exactly 255. A plain shift by four would give 240 for
            // white.
            const uint8_t grey = uint8_t(stored[y][x] * 17);
            EXPECT_EQ(p[0], 255) << x << "," << y;
            EXPECT_EQ(p[1], grey) << x << "," << y;
            EXPECT_EQ(p[2], grey) << x << "," << y;
            EXPECT_EQ(p[3], grey) << x << "," << y;
        }
    EXPECT_TRUE(texture->GetIsReadable());
    // Loading must also send the new pixels to the device, not just change the copy in memory.
    EXPECT_FALSE(Device().uploads.empty());
    DestroyTexture(texture);
}

TEST_F(ImageConversionTest, PillowFilesLoadBottomRowFirst)
{
    // An RGBA image, a palette image with a transparent entry, and a JPEG;
    // Pillow writes each and hands back its own decode of the file.
    const char* kWriter = R"(
import io, sys
from PIL import Image
kind = sys.stdin.read().strip()
im = Image.new("RGBA", (7, 5))
for y in range(5):
    for x in range(7):
        im.putpixel((x, y), (x * 30, y * 50, 200, 60 + x * y))
out = io.BytesIO()
if kind == "rgba":
    im.save(out, "PNG")
elif kind == "palette":
    p = im.convert("RGB").quantize(colors=8)
    p.info["transparency"] = 0
    p.save(out, "PNG", transparency=0)
else:
    im.convert("RGB").save(out, "JPEG", quality=90)
data = out.getvalue()
decoded = Image.open(io.BytesIO(data)).convert("RGBA").tobytes()
sys.stdout.buffer.write(len(data).to_bytes(4, "little") + data + decoded)
)";
    // What the script should write, the format the loader should choose and the difference allowed
    // per channel. The PNG kinds are lossless and must match exactly; for the JPEG, two decoders
    // may round differently, so a difference of 1 is accepted.
    struct Case
    {
        const char* kind;
        TextureFormat format;
        int tolerance;
    };
    const Case cases[] = {{"rgba", kTexFormatARGB32, 0}, {"palette", kTexFormatARGB32, 0}, {"jpeg", kTexFormatRGB24, 1}};
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> out = RunPython(kWriter, std::vector<uint8_t>(c.kind, c.kind + std::strlen(c.kind)));
        ASSERT_GT(out.size(), 4u);
        uint32_t length;
        // The script puts the file length in front as four little-endian bytes, so this direct
        // copy expects a little-endian host. The length then separates the file from Pillow's own
        // decode that follows it.
        std::memcpy(&length, out.data(), 4);
        const std::vector<uint8_t> file(out.begin() + 4, out.begin() + 4 + length);
        const std::vector<uint8_t> reference(out.begin() + 4 + length, out.end());
        // The reference was converted to RGBA for each kind, so it is 7 * 5 * 4 = 140 bytes even
        // for the JPEG. Any other size means the split above went wrong.
        ASSERT_EQ(reference.size(), 7u * 5u * 4u);

        Texture2D* texture = NewTexture2D();
        ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, file.data(), file.size(), kLoadImageUncompressed, false));
        ASSERT_EQ(texture->GetDataFormat(), c.format) << c.kind;
        ASSERT_EQ(texture->GetDataWidth(), 7);
        ASSERT_EQ(texture->GetDataHeight(), 5);
        const uint8_t* pixels = texture->GetTextureData()->GetData();
        const int bpp = c.format == kTexFormatRGB24 ? 3 : 4;
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x)
            {
                const uint8_t* ours = pixels + (y * 7 + x) * bpp;
                // The reference starts with the top row, the texture with the bottom one: stored
                // row 0 is compared with reference row 4.
                const uint8_t* theirs = reference.data() + ((4 - y) * 7 + x) * 4;
                // Brings both stored layouts to R, G, B, A order before comparing. RGB24 has no
                // alpha, and Pillow fills in 255 for such images, so the same value is used here;
                // ARGB32 is rotated because its alpha comes first.
                uint8_t rgba[4] = {ours[0], ours[1], ours[2], 255};
                if (bpp == 4)
                    rgba[0] = ours[1], rgba[1] = ours[2], rgba[2] = ours[3], rgba[3] = ours[0];
                for (int ch = 0; ch < 4; ++ch)
                    ASSERT_LE(std::abs(int(rgba[ch]) - int(theirs[ch])), c.tolerance)
                        << c.kind << " pixel " << x << "," << y << " channel " << ch;
            }
        DestroyTexture(texture);
    }
}

TEST_F(ImageConversionTest, UndecodableBytesGiveTheErrorImage)
{
    // A valid file made once so that one case can use its first half. The lambda copies the bytes
    // out before its temporary array goes away.
    const std::vector<uint8_t> png = [] {
        Texture2D* source = NewPatternTexture(kTexFormatRGBA32, 16, 16);
        dynamic_array<uint8_t> file(kMemTempAlloc);
        Texture2D_EncodeTo(*source, file, kTexEncodePNG, 0);
        DestroyTexture(source);
        return Vec(file);
    }();
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        // Set when a null pointer is to be passed. An empty vector may or may not return null from
        // data(), so the empty and the null case need a flag to tell them apart.
        bool null;
    };
    const Case cases[] = {
        {"text", {'h', 'e', 'l', 'l', 'o'}, false},
        {"empty", {}, false},
        {"null", {}, true},
        {"png signature only", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, false},
        {"truncated png", std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2), false},
        {"jpeg marker only", {0xFF, 0xD8}, false},
    };
    for (const Case& c : cases)
    {
        // The texture begins as 16 x 16 RGBA32, so finding 8 x 8 RGB24 afterwards shows that the
        // error image replaced its contents, format and size.
        Texture2D* texture = NewPatternTexture(kTexFormatRGBA32, 16, 16);
        // The call still returns true for undecodable input. A caller cannot recognise a failed
        // decode by the result; only the error image shows it.
        EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, c.null ? nullptr : c.bytes.data(), c.bytes.size(),
                                                kLoadImageUncompressed, false))
            << c.name;
        ASSERT_EQ(texture->GetDataFormat(), kTexFormatRGB24) << c.name;
        ASSERT_EQ(texture->GetDataWidth(), 8) << c.name;
        ASSERT_EQ(texture->GetDataHeight(), 8) << c.name;
        EXPECT_EQ(texture->GetMipmapCount(), 1) << c.name;
        const uint8_t* pixels = texture->GetTextureData()->GetData();
        // 192 bytes are the whole error image, 8 * 8 pixels of 3 bytes. The format and size
        // asserted above make sure the texture holds that many.
        EXPECT_EQ(std::memcmp(pixels, GetDummyErrorImage(), 192), 0) << c.name;
        DestroyTexture(texture);
    }
    // The question mark: red where the dot and the hook are, white elsewhere.
    const uint8_t* image = GetDummyErrorImage();
    auto isRed = [&](int x, int y) {
        const uint8_t* p = image + (y * 8 + x) * 3;
        return p[0] == 255 && p[1] == 0 && p[2] == 0;
    };
    auto isWhite = [&](int x, int y) {
        const uint8_t* p = image + (y * 8 + x) * 3;
        return p[0] == 255 && p[1] == 255 && p[2] == 255;
    };
    int red = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
        {
            EXPECT_TRUE(isRed(x, y) || isWhite(x, y));
            red += isRed(x, y) ? 1 : 0;
        }
    EXPECT_EQ(red, 20);
    // Coordinates count from the bottom row, as stored: the dot is at y = 0, the gap above it at
    // (3, 2) is white, and the hook reaches the top at y = 7. An image stored upside down would
    // fail here while still having 20 red pixels.
    EXPECT_TRUE(isRed(3, 0) && isRed(4, 0) && !isRed(3, 2) && isRed(1, 5) && isRed(6, 6) && isRed(2, 7) && isRed(5, 7));
}

namespace
{
// An RGB PNG of that size written by Python's zlib and struct: all its rows
// when they take at most 1 MB, else only the first four.
std::vector<uint8_t> PngDeclaring(uint32_t width, uint32_t height)
{
    // A row takes 3 * w + 1 bytes, the extra one being the filter type. For 16384 x 2 that makes
    // 98306 bytes, so the file is complete; for 60000 x 60000 only four rows of 180001 bytes are
    // written, while the header still declares the full size.
    const char* program = R"(
import struct, sys, zlib
w, h = map(int, sys.stdin.read().split())
def chunk(kind, data):
    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))
lines = h if (3 * w + 1) * h <= 1 << 20 else 4
rows = b''.join(b'\0' + bytes((x + 40 * y) & 255 for x in range(3 * w)) for y in range(lines))
sys.stdout.buffer.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
                        chunk(b'IDAT', zlib.compress(rows)) + chunk(b'IEND', b''))
)";
    const std::string size = std::to_string(width) + " " + std::to_string(height);
    return RunPython(program, std::vector<uint8_t>(size.begin(), size.end()));
}

std::vector<uint8_t> CommittedJpegBomb()
{
    std::ifstream file(VORLA_SOURCE_DIR "/Tests/Fuzz/Crashes/JpegLoadImage/oom-61830d888b8a759612905a989e0a913f541277a1",
                       std::ios::binary);
    // If the file cannot be opened the result is an empty vector, which the caller notices by
    // checking for the expected 252 bytes.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The process's address space now, in bytes; not asked under the address
// sanitizer, which reserves terabytes of its own.
[[maybe_unused]] uint64_t AddressSpaceInUse()
{
    // The VmSize line gives the size in kilobytes after blanks that strtoull skips, hence the
    // offset of 7 for the label and the factor 1024. The result is 0 when there is no such line.
    // The sanitizer build compiles out the only caller, so the function is marked as possibly
    // unused.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::strtoull(line.c_str() + 7, nullptr, 10) * 1024;
    return 0;
}

// A file that must be refused: name labels it in the fault text, and declared is the size as the
// log message has to spell it, such as "1 x 16385 pixels".
struct OversizedFile
{
    const char* name;
    std::vector<uint8_t> bytes;
    const char* declared;
};

// Loads each file into a fresh texture; the reasons it was not refused
// with the error image and the limit's message, empty when all were.
std::string RefusalFaults(const std::vector<OversizedFile>& files)
{
    // Faults are gathered as text instead of being asserted, because this also runs in the child
    // process of the exit test, where a failed expectation would not reach the parent's results.
    std::string faults;
    for (const OversizedFile& file : files)
    {
        Texture2D* texture = NewTexture2D();
        LogCapture log;
        const bool loaded = LoadMemoryBufferIntoTexture(*texture, file.bytes.data(), file.bytes.size(),
                                                        kLoadImageUncompressed, false);
        // The order of the conditions matters: the 192 bytes are compared only once format and
        // size show that the texture holds that many.
        const bool errorImage = texture->GetDataFormat() == kTexFormatRGB24 && texture->GetDataWidth() == 8 &&
                                texture->GetDataHeight() == 8 &&
                                std::memcmp(texture->GetTextureData()->GetData(), GetDummyErrorImage(), 192) == 0;
        const std::string message = std::string("LoadImage: the image declares ") + file.declared;
        bool logged = false;
        // The message must be on the error channel; the same text logged as a warning would not
        // count.
        for (const LogCapture::Line& line : log.Lines())
            logged = logged || (line.channel == LogType_Error && line.text.find(message) != std::string::npos);
        if (!loaded || !errorImage || !logged)
            faults += std::string(file.name) + (loaded ? "" : " failed") + (errorImage ? "" : " kept no error image") +
                      (logged ? "" : " logged no limit error: " + log.Text()) + "\n";
        DestroyTexture(texture);
    }
    return faults;
}
} // namespace

// A 252-byte JPEG declaring 9491 x 9477 pixels (found by the fuzzer) and a
// PNG header declaring 60000 x 60000 ask for gigabytes: each is refused from
// its header, in a child whose address space has room for 64 MiB more only.
TEST_F(ImageConversionTest, HeadersDeclaringHugeImagesAreRefusedBeforeAllocating)
{
    // The first and last files have no side above 16384, so the pixel count has to refuse them:
    // 9491 * 9477 = 89946207 and 16384 * 5462 = 89489408. The two thin PNGs are tiny in area and
    // go one pixel over the side limit, once in each direction.
    std::vector<OversizedFile> files = {
        {"committed jpeg", CommittedJpegBomb(), "9491 x 9477 pixels"},
        {"png 60000 x 60000", PngDeclaring(60000, 60000), "60000 x 60000 pixels"},
        {"png 16385 x 1", PngDeclaring(16385, 1), "16385 x 1 pixels"},
        {"png 1 x 16385", PngDeclaring(1, 16385), "1 x 16385 pixels"},
        {"png 16384 x 5462", PngDeclaring(16384, 5462), "16384 x 5462 pixels"},
    };
    // Makes sure the stored file was found and has not changed before its result is relied on.
    ASSERT_EQ(files[0].bytes.size(), 252u);
    // The first pass runs in this process without a memory limit, so faults are listed directly in
    // the failure. It also gives the sanitizer build something to check before it skips the rest.
    EXPECT_EQ(RefusalFaults(files), "");
#if VORLA_SANITIZER_BUILD
    GTEST_SKIP() << "the sanitizers' shadow memory leaves no address-space limit to set";
#else
    // The limit is set in the child, because it also lowers the hard limit, which an ordinary
    // process cannot raise again. The files already exist by then. Exit code 0 means no faults, 1
    // means faults printed to the error stream and 3 that the limit could not be set; the empty
    // pattern accepts any output.
    EXPECT_EXIT(
        {
            const rlim_t limit = AddressSpaceInUse() + (rlim_t(64) << 20);
            rlimit space;
            space.rlim_cur = space.rlim_max = limit;
            if (setrlimit(RLIMIT_AS, &space) != 0)
                std::exit(3);
            const std::string faults = RefusalFaults(files);
            std::fprintf(stderr, "%s", faults.c_str());
            std::exit(faults.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
#endif
}

// Just inside the limits: two lines of the largest side, either way round,
// and a small image, each at its size with its pixels.
TEST_F(ImageConversionTest, ImagesWithinTheLimitsLoadAtTheirSize)
{
    struct Case
    {
        uint32_t width, height;
    };
    for (const Case c : {Case{16384, 2}, Case{2, 16384}, Case{37, 3}})
    {
        const std::vector<uint8_t> png = PngDeclaring(c.width, c.height);
        Texture2D* texture = NewTexture2D();
        LogCapture log;
        ASSERT_TRUE(LoadMemoryBufferIntoTextureInternal(*texture, png.data(), png.size(), kLoadImageUncompressed, false));
        // A PNG without alpha still loads as ARGB32, unlike a JPEG or the error image, which are
        // RGB24. The check therefore also rules out the error image.
        EXPECT_EQ(texture->GetDataFormat(), kTexFormatARGB32) << c.width << " x " << c.height;
        EXPECT_EQ(uint32_t(texture->GetDataWidth()), c.width);
        EXPECT_EQ(uint32_t(texture->GetDataHeight()), c.height);
        EXPECT_FALSE(log.Contains("LoadImage:")) << log.Text();
        // The file's top line is the texture's last stored row: (x + 40 y) in
        // the colour channels after the opaque alpha.
        {
            // The last stored row starts after height - 1 full rows: for 37 x 3 that is 2 * 37 * 4
            // = 296 bytes in. The file's first line holds 0, 1, 2, 3 and so on, so red of pixel 0
            // is 0 and red of pixel 1 is 3.
            const uint8_t* top = texture->GetTextureData()->GetData() + size_t(c.height - 1) * c.width * 4;
            EXPECT_EQ(top[0], 255);
            EXPECT_EQ(top[1], 0);
            EXPECT_EQ(top[2], 1);
            EXPECT_EQ(top[4 + 1], 3);
        }
        DestroyTexture(texture);
    }
}

TEST_F(ImageConversionTest, TruncatedJpegDecodesAsFarAsItGoes)
{
    Texture2D* source = NewPatternTexture(kTexFormatRGB24, 32, 32);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(Texture2D_EncodeTo(*source, file, kTexEncodeJPG, 90));
    DestroyTexture(source);
    Texture2D* texture = NewTexture2D();
    // The size is read from the header at the front, which the remaining two thirds still contain.
    // The error image is RGB24 as well, so it is the 32 x 32 size below that shows a real decode.
    // A PNG cut short gives the error image instead.
    EXPECT_TRUE(LoadMemoryBufferIntoTexture(*texture, file.data(), file.size() * 2 / 3, kLoadImageUncompressed, false));
    EXPECT_EQ(texture->GetDataFormat(), kTexFormatRGB24);
    EXPECT_EQ(texture->GetDataWidth(), 32);
    EXPECT_EQ(texture->GetDataHeight(), 32);
    DestroyTexture(texture);
}

TEST_F(ImageConversionTest, JpegOfTheTexturesOwnSizeIsWrittenInPlace)
{
    Texture2D* source = NewRampTexture(12, 10);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(Texture2D_EncodeTo(*source, file, kTexEncodeJPG, 100));
    DestroyTexture(source);

    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(12, 10, kTexFormatRGB24, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    // Remembers the texture's data object so that the test can tell whether the load reused it or
    // replaced it. Reuse needs the same size and format, here 12 x 10 RGB24.
    const SharedTextureData* before = texture->GetTextureData();
    // Clears all 360 bytes first, so the values found afterwards must have been written by the
    // load.
    std::memset(const_cast<uint8_t*>(before->GetData()), 0, 12 * 10 * 3);
    ASSERT_TRUE(LoadMemoryBufferIntoTextureInternal(*texture, file.data(), file.size(), kLoadImageUncompressed, false));
    EXPECT_EQ(texture->GetTextureData(), before);
    // The top-right pixel of the ramp, back where it was.
    const uint8_t* topRight = before->GetData() + (9 * 12 + 11) * 3;
    EXPECT_NEAR(topRight[0], 110, 10);
    EXPECT_NEAR(topRight[1], 135, 10);
    DestroyTexture(texture);
}

TEST_F(ImageConversionTest, MarkNonReadableDropsReadability)
{
    Texture2D* source = NewPatternTexture(kTexFormatRGBA32, 4, 4);
    dynamic_array<uint8_t> file(kMemTempAlloc);
    ASSERT_TRUE(Texture2D_EncodeTo(*source, file, kTexEncodePNG, 0));
    DestroyTexture(source);
    Texture2D* texture = NewTexture2D();
    // The last argument asks for the texture to become non-readable after the load. The other
    // loads in these tests pass false, and the grey PNG test checks that the texture stays
    // readable then.
    ASSERT_TRUE(LoadMemoryBufferIntoTexture(*texture, file.data(), file.size(), kLoadImageUncompressed, true));
    EXPECT_FALSE(texture->GetIsReadable());
    EXPECT_TRUE(texture->IsUnreloadable());
    DestroyTexture(texture);
}

TEST(ImageConversionBuffer, WriteToBufferGrowsByHalfItsCapacity)
{
    dynamic_array<uint8_t> output(kMemTempAlloc);
    output.reserve(100);
    // As long as the largest single write below. The contents do not matter, only how size and
    // capacity develop.
    std::vector<uint8_t> piece(101, 7);
    WriteToBufferFunc(&output, piece.data(), 10);
    EXPECT_EQ(output.capacity(), 100u);
    // 10 + 91 = 101 bytes no longer fit in 100, so the capacity grows by half to 150. The last
    // write needs 202, and half of 150 on top gives 225, which is enough in a single step. The
    // first write fitted and left the capacity alone.
    WriteToBufferFunc(&output, piece.data(), 91);
    EXPECT_EQ(output.capacity(), 150u);
    WriteToBufferFunc(&output, piece.data(), 101);
    EXPECT_EQ(output.size(), 202u);
    EXPECT_EQ(output.capacity(), 225u);
}

TEST_F(ImageConversionTest, ExrOfNoisyHalfDataAskedForPizStaysInItsBuffers)
{
    // Half bits that compress badly; tinyexr's PIZ writer overran its output
    // buffer on exactly this 5 x 4 image and corrupted the heap.
    GetGraphicsCaps().supportsTextureFormat[kTexFormatRGBAHalf] = true;
    Texture2D* texture = NewTexture2D();
    ASSERT_TRUE(texture->InitTexture(5, 4, kTexFormatRGBAHalf, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    ImageReference view;
    ASSERT_TRUE(texture->GetWriteImageReference(&view, 0, 0));
    for (int y = 0; y < 4; ++y)
        for (int i = 0; i < view.GetRowBytes(); ++i)
            view.GetRowPtr(y)[i] = uint8_t(i * 13 + y * 29);
    // Damage to the heap often shows only at a later allocation or release, so the encode and load
    // are repeated with new buffers each time.
    for (int round = 0; round < 3; ++round)
    {
        dynamic_array<uint8_t> file(kMemTempAlloc);
        ASSERT_TRUE(Texture2D_EncodeTo(*texture, file, kTexEncodeEXR, kEXRFlagsCompressPIZ));
        float* rgba = nullptr;
        int width = 0, height = 0;
        const char* error = nullptr;
        // An independent loader must accept the file and find the right size, which shows that it
        // is complete and well formed, beyond the encoder merely returning true.
        ASSERT_EQ(LoadEXRFromMemory(&rgba, &width, &height, file.data(), file.size(), &error), TINYEXR_SUCCESS);
        EXPECT_EQ(width, 5);
        EXPECT_EQ(height, 4);
        free(rgba);
    }
    DestroyTexture(texture);
}
