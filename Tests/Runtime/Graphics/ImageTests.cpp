/*
 * Checks image buffers as a whole: their byte sizes, views and clipping, ownership, mipmaps,
 * border padding, compressed copies, scaling and the decode values of textures. Expected results
 * come from hand arithmetic, from repeating a conversion step by step with separate images, or
 * from the stb resizer compiled into this translation unit as an independent reference. Scaling is
 * covered at two levels: BlitImage has to choose the right working format around
 * BlitScaleStbImageImpl, and ResampleFloat has to reproduce the numbers of stb. Random input uses
 * fixed seeds, so a failure repeats.
 */
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/ImageResampler.h"
#include "Runtime/Graphics/TextureFormatInfo.h"
#include "Tests/Runtime/Graphics/ImageTestSupport.h"
#include "Tests/Support/LogCapture.h"

#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

namespace
{
// Some tests use half-float conversion indirectly, so the tables are filled before each test body
// runs.
class ImageBuffers : public ::testing::Test
{
protected:
    void SetUp() override { imagetests::EnsureHalfTables(); }
};

TEST_F(ImageBuffers, StorageSizesOfEveryFamily)
{
    struct Case
    {
        int width, height, format;
        uint64_t bytes;
    };
    // Formats are given by their numeric value and cast below. Partial blocks count as whole ones:
    // the 5 x 5 case takes 2 x 2 blocks of 16 bytes, 64 in all. A zero side gives 0 bytes, and the
    // last case, 65536 * 65536 * 16, overflows 32 bits unless the sum is done in 64.
    const Case cases[] = {
        { 1, 1, 10, 8 }, { 5, 5, 12, 64 }, { 2, 2, 30, 32 }, { 2, 2, 32, 32 }, { 1, 1, 34, 8 }, { 3, 3, 43, 16 },
        { 17, 17, 53, 64 }, { 3, 2, 21, 12 }, { 3, 2, 4, 24 }, { 0, 5, 4, 0 }, { 10, 10, 50, 64 }, { 7, 3, 23, 252 },
        { 4, 4, 28, 0 }, { 65536, 65536, 20, 68719476736ull },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateImageSize(c.width, c.height, TextureFormat(c.format)), c.bytes) << c.width << "x" << c.height << " " << c.format;
    // The offset of level 2 is the size of the levels before it: 4 * 4 * 4 + 2 * 2 * 4 = 80.
    EXPECT_EQ(CalculateMipMapOffset(4, 4, kTexFormatRGBA32, 2), 80u);
    // Levels 4 x 4, 2 x 2 and 1 x 1 each occupy a full 8-byte block, so level 3 starts at 24.
    EXPECT_EQ(CalculateMipMapOffset(4, 4, kTexFormatDXT1, 3), 24u);
    EXPECT_EQ(CalculateMipMapOffset(0, 4, kTexFormatDXT1, 3), 0u);
    EXPECT_EQ(CalculateImageMipMapSize(4, 4, kTexFormatRGBA32), 64u + 16 + 4);
    // Level 2 of 8 x 2 is 2 x 1, because a side never drops below 1: 2 * 1 * 4 = 8.
    EXPECT_EQ(CalculateImageMipLevelSize(8, 2, kTexFormatRGBA32, 2), 8u);
    // The longest side decides: 256 halves down to 1 in 9 levels, 5 goes 5, 2, 1, and a depth of 8
    // alone gives 4.
    EXPECT_EQ(CalculateMipMapCount3D(256, 1, 1), 9);
    EXPECT_EQ(CalculateMipMapCount3D(5, 3, 1), 3);
    EXPECT_EQ(CalculateMipMapCount3D(1, 1, 8), 4);
}

TEST_F(ImageBuffers, ViewsCarryPixelsOnlyForUncompressedFormatsAndClipToTheImage)
{
    uint8_t pixels[8 * 8 * 4] = {};
    // A view is valid only with a format it can address pixel by pixel and a size above zero;
    // compressed DXT1, Grey8 and a width of 0 each fail.
    EXPECT_FALSE(ImageReference(4, 4, 16, kTexFormatDXT1, pixels).IsValid());
    EXPECT_FALSE(ImageReference(4, 4, 16, kTexFormatGrey8, pixels).IsValid());
    EXPECT_FALSE(ImageReference(0, 4, 16, kTexFormatRGBA32, pixels).IsValid());
    EXPECT_TRUE(ImageReference(4, 4, 16, kTexFormatARGB1555, pixels).IsValid());

    ImageReference view(8, 8, 32, kTexFormatRGBA32, pixels);
    struct Case
    {
        int x, y, w, h;
        int ew, eh;
        // Expected distance in bytes from the start of the pixels; -1 marks a clip that must be
        // invalid.
        ptrdiff_t offset;
    };
    // A negative origin moves to 0 without shrinking the size, so -2 with width 4 stays 4 wide. At
    // the far edge the size is cut: 6 + 4 becomes 2, at byte 6 * 32 + 6 * 4 = 216. An origin past
    // one edge empties that side only.
    const Case cases[] = { { -2, 0, 4, 4, 4, 4, 0 }, { 6, 6, 4, 4, 2, 2, 6 * 32 + 6 * 4 }, { 9, 0, 4, 4, 0, 4, -1 }, { 0, 9, 4, 4, 4, 0, -1 },
                           { 0, 0, 8, 8, 8, 8, 0 } };
    for (const Case& c : cases)
    {
        ImageReference clip = view.ClipImage(c.x, c.y, c.w, c.h);
        EXPECT_EQ(clip.GetWidth(), c.ew);
        EXPECT_EQ(clip.GetHeight(), c.eh);
        if (c.offset < 0)
            EXPECT_FALSE(clip.IsValid());
        else
            EXPECT_EQ(clip.GetImageData() - pixels, c.offset);
    }
    // Clipping an invalid view gives an empty one, with no size and no row length.
    ImageReference none = ImageReference(4, 4, 16, kTexFormatDXT1, pixels).ClipImage(0, 0, 2, 2);
    EXPECT_EQ(none.GetWidth(), 0);
    EXPECT_EQ(none.GetRowBytes(), 0);
}

TEST_F(ImageBuffers, OwnedImagesKeepLargeEnoughBuffersAndZeroTheirPadding)
{
    Image image(16, 16, kTexFormatRGBA32);
    ASSERT_TRUE(image.IsValid());
    EXPECT_EQ(image.GetRowBytes(), 64);
    // The pixels end at byte 16 * 64 = 1024, and the 16 bytes after them belong to the allocation
    // and must be zero.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(image.GetImageData()[16 * 64 + i], 0);
    // A smaller image with the flag false reuses the buffer, so the pointer stays while the row
    // length shrinks to 8 * 4 = 32.
    const uint8_t* buffer = image.GetImageData();
    image.SetImage(8, 8, kTexFormatRGBA32, false);
    EXPECT_EQ(image.GetImageData(), buffer);
    EXPECT_EQ(image.GetRowBytes(), 32);
    Image exact(16, 16, kTexFormatRGBA32);
    exact.SetImage(8, 8, kTexFormatRGBA32, true);
    EXPECT_TRUE(exact.IsValid());
    EXPECT_EQ(exact.GetWidth(), 8);
    // An owned image obeys the same format rule as a view: setting a compressed format leaves it
    // invalid.
    image.SetImage(4, 4, kTexFormatDXT5, false);
    EXPECT_FALSE(image.IsValid());

    uint8_t src[4] = { 1, 2, 3, 4 };
    Image copy;
    copy.SetImage(ImageReference(2, 2, 2, kTexFormatAlpha8, src), false);
    EXPECT_EQ(std::memcmp(copy.GetImageData(), src, 4), 0);
    // The image is its own source here, so its pixels must survive the reallocation that the flag
    // allows.
    copy.SetImage(copy, true);
    EXPECT_EQ(copy.GetImageData()[3], 4);
}

TEST_F(ImageBuffers, MipMapsAreTruncatedBoxAveragesInPlace)
{
    // 2 x 2 RGBA32, one channel 0, 0, 255, 255.
    uint8_t buffer[4 * 4 + 4 + 16] = {};
    buffer[8] = 255;
    buffer[12] = 255;
    CreateMipMap(buffer, 2, 2, 1, kTexFormatRGBA32);
    // (0 + 0 + 255 + 255) / 4 = 127.5 is cut to 127, not rounded.
    EXPECT_EQ(buffer[16], 127);

    // 2 x 2 x 2 Alpha8: both slices halved, then averaged byte by byte.
    uint8_t volume[8 + 1 + 16] = { 10, 20, 30, 40, 100, 100, 100, 101 };
    CreateMipMap(volume, 2, 2, 2, kTexFormatAlpha8);
    // The slices average to 100 / 4 = 25 and 401 / 4 = 100, each truncated; then (25 + 100) >> 1 =
    // 62.
    EXPECT_EQ(volume[8], (25 + 100) >> 1);

    LogCapture log;
    CreateMipMap(buffer, 0, 5, 1, kTexFormatRGBA32);
    EXPECT_TRUE(log.Contains("Invalid width (0) or height (5) used for creating mipmaps."));

    uint8_t dxt[16] = { 7 };
    CreateMipMap(dxt, 4, 4, 1, kTexFormatDXT1);
    // The base block takes 8 bytes, so byte 8 is where the next level would begin. It stays 0:
    // compressed data gets no mipmap here.
    EXPECT_EQ(dxt[8], 0);
}

TEST_F(ImageBuffers, BorderPaddingAndCompressedCopies)
{
    uint8_t pixels[4 * 3] = { 1, 2, 0, 0, 3, 4, 0, 0, 0, 0, 0, 0 };
    ImageReference image(4, 3, 4, kTexFormatAlpha8, pixels);
    // Only the top left 2 x 2 pixels hold content. The last column is repeated to the right and
    // the last row downwards, so the corner takes the 4 of the last content pixel.
    PadImageBorder(image, 2, 2);
    EXPECT_EQ(std::vector<uint8_t>(pixels, pixels + 12), (std::vector<uint8_t>{ 1, 2, 2, 2, 3, 4, 4, 4, 3, 4, 4, 4 }));
    // With the content as large as the image there is nothing to pad.
    PadImageBorder(image, 4, 3);
    EXPECT_EQ(pixels[11], 4);

    // 6 x 6 ASTC 6x6 (one block) into 12 x 12 (2 x 2 blocks), rest cleared.
    uint8_t source[16];
    for (int i = 0; i < 16; ++i)
        source[i] = uint8_t(i + 1);
    uint8_t destination[64];
    // The filler differs from 0, so the zeros checked below must come from the copy itself.
    std::memset(destination, 0xEE, sizeof(destination));
    BlitCopyCompressedImage(kTexFormatASTC_RGB_6x6, source, 6, 6, destination, 12, 12, true);
    EXPECT_EQ(std::memcmp(destination, source, 16), 0);
    for (int i = 16; i < 64; ++i)
        EXPECT_EQ(destination[i], 0);
}

TEST_F(ImageBuffers, HighQualityRescaleChoosesItsWorkingFormat)
{
    // RGB565 to RGB565 at another size scales through RGB24.
    Image src(8, 6, kTexFormatRGB565);
    std::mt19937 random(5);
    for (int i = 0; i < 8 * 6 * 2; ++i)
        src.GetImageData()[i] = uint8_t(random());
    Image dst(5, 9, kTexFormatRGB565);
    dst.BlitImage(src, ImageReference::BLIT_HIGH_QUALITY_SCALE);

    // The expected image goes through the same three steps by hand: widen to RGB24, scale, pack to
    // RGB565. Scaling in another format would round differently, and the comparison is byte for
    // byte.
    Image in(8, 6, kTexFormatRGB24), out(5, 9, kTexFormatRGB24), expected(5, 9, kTexFormatRGB565);
    in.BlitImage(src);
    BlitScaleStbImageImpl(in, out, ImageReference::kColorSpaceLinear);
    expected.BlitImage(out);
    EXPECT_EQ(std::memcmp(dst.GetImageData(), expected.GetImageData(), 5 * 9 * 2), 0);

    // ARGB32 to RGB24: the source has alpha the destination lacks, so the
    // scale runs in ARGB32.
    Image argb(6, 6, kTexFormatARGB32);
    for (int i = 0; i < 6 * 6 * 4; ++i)
        argb.GetImageData()[i] = uint8_t(random());
    Image rgb(3, 3, kTexFormatRGB24);
    rgb.BlitImage(argb, ImageReference::BLIT_HIGH_QUALITY_SCALE);
    Image scaled(3, 3, kTexFormatARGB32), rgbExpected(3, 3, kTexFormatRGB24);
    BlitScaleStbImageImpl(argb, scaled, ImageReference::kColorSpaceLinear);
    rgbExpected.BlitImage(scaled);
    EXPECT_EQ(std::memcmp(rgb.GetImageData(), rgbExpected.GetImageData(), 27), 0);

    // Alpha8 scales its one channel.
    Image alpha(4, 4, kTexFormatAlpha8);
    std::memset(alpha.GetImageData(), 200, 16);
    Image alphaSmall(2, 2, kTexFormatAlpha8);
    alphaSmall.BlitImage(alpha, ImageReference::BLIT_HIGH_QUALITY_SCALE);
    // The filter weights sum to 1, so a constant 200 must stay 200.
    EXPECT_EQ(alphaSmall.GetImageData()[3], 200);
}

TEST_F(ImageBuffers, FloatResamplerMatchesTheStbResizerAndThePositiveKernelNeverRingsBelowZero)
{
    struct Case
    {
        int sw, sh, dw, dh;
    };
    // The sizes shrink both sides, grow both, and in the last case shrink the width while growing
    // the height, which needs a different filter on each axis.
    const Case cases[] = { { 16, 12, 5, 7 }, { 9, 9, 4, 4 }, { 7, 5, 13, 11 }, { 10, 3, 3, 8 } };
    std::mt19937 random(9);
    for (const Case& c : cases)
    {
        std::vector<float> input(size_t(c.sw) * c.sh * 4);
        for (float& v : input)
            v = std::uniform_real_distribution<float>(0.0f, 8.0f)(random);
        std::vector<float> ours(size_t(c.dw) * c.dh * 4), theirs(ours.size());
        const stbir_filter fh = c.dw < c.sw ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
        const stbir_filter fv = c.dh < c.sh ? STBIR_FILTER_MITCHELL : STBIR_FILTER_CUBICBSPLINE;
        // A row is width * 16 bytes, four floats a pixel, with alpha in channel 3. The
        // premultiplied flag keeps stb from weighting colours by alpha, which would change the
        // reference.
        ASSERT_TRUE(stbir_resize(input.data(), c.sw, c.sh, c.sw * 16, theirs.data(), c.dw, c.dh, c.dw * 16, STBIR_TYPE_FLOAT, 4, 3,
                                 STBIR_FLAG_ALPHA_PREMULTIPLIED, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, fh, fv, STBIR_COLORSPACE_LINEAR, nullptr));
        using namespace imageresize;
        ASSERT_TRUE(ResampleFloat(input.data(), c.sw, c.sh, c.sw * 16, ours.data(), c.dw, c.dh, c.dw * 16, 4, 3,
                                  c.dw < c.sw ? kFilterMitchell : kFilterCubicBSpline, c.dh < c.sh ? kFilterMitchell : kFilterCubicBSpline,
                                  false));
        // The tolerance is 1e-5 absolute up to a value of 1 and relative above it.
        for (size_t i = 0; i < ours.size(); ++i)
            ASSERT_NEAR(ours[i], theirs[i], 1e-5f * std::max(1.0f, std::fabs(theirs[i]))) << i;
    }

    // A step edge shrunk: plain Mitchell undershoots, the positive variant never.
    Image hdr(12, 1, kTexFormatRGBAFloat);
    float* px = reinterpret_cast<float*>(hdr.GetImageData());
    for (int x = 0; x < 12; ++x)
        for (int c = 0; c < 4; ++c)
            px[x * 4 + c] = x < 6 ? 0.0f : 100.0f;
    Image small(5, 1, kTexFormatRGBAFloat);
    BlitScaleStbImageImpl(hdr, small, ImageReference::kColorSpaceLinear);
    const float* out = reinterpret_cast<const float*>(small.GetImageData());
    for (int i = 0; i < 5 * 4; ++i)
        EXPECT_GE(out[i], 0.0f) << i;
    std::vector<float> plain(5 * 4);
    // The height stays 1, so the vertical filter is the B-spline used when a side does not shrink.
    imageresize::ResampleFloat(px, 12, 1, 12 * 16, plain.data(), 5, 1, 5 * 16, 4, 3, imageresize::kFilterMitchell,
                               imageresize::kFilterCubicBSpline, false);
    EXPECT_LT(*std::min_element(plain.begin(), plain.end()), 0.0f);
    // Lifting Mitchell by 2/27 over its support of width 4 adds 8/27 to its area of 1. The factor
    // 27/35 brings the resulting 35/27 back to 1.
    EXPECT_NEAR(imageresize::EvaluateFilter(imageresize::kFilterPositiveMitchell, 1.5f),
                (imageresize::EvaluateFilter(imageresize::kFilterMitchell, 1.5f) + 2.0f / 27.0f) * 27.0f / 35.0f, 1e-7f);
    // At the end of the support the lift must not apply: the formula above would give 2/35 instead
    // of 0.
    EXPECT_EQ(imageresize::EvaluateFilter(imageresize::kFilterPositiveMitchell, 2.0f), 0.0f);
}

TEST_F(ImageBuffers, TextureDecodeValues)
{
    const Vector4f rgbm = GetTextureDecodeValuesWithIntensity(2, 1, 1, 1.0f);
    // 34.493244 is 5 to the power 2.2, and y carries the exponent.
    EXPECT_FLOAT_EQ(rgbm.x, 34.493244f);
    EXPECT_FLOAT_EQ(rgbm.y, 2.2f);
    EXPECT_FLOAT_EQ(rgbm.z, 0.0f);
    EXPECT_FLOAT_EQ(rgbm.w, 1.0f);
    // 0.214 is the sRGB value 0.5 converted to linear.
    EXPECT_NEAR(GetTextureDecodeValuesWithIntensity(0, 0, 1, 0.5f).x, 0.214f, 0.001f);
    // The intensity of 7 has no effect on this combination; x stays 1.
    const Vector4f other = GetTextureDecodeValuesWithIntensity(3, 0, 0, 7.0f);
    EXPECT_EQ(other.x, 1.0f);
    EXPECT_EQ(other.y, 1.0f);
    // 4.5947938 is 2 to the power 2.2.
    EXPECT_FLOAT_EQ(GetTextureDecodeValues(1, 1).x, 4.5947938f);
    EXPECT_EQ(GetTextureDecodeValues(4, 0).z, -1.0f);
    EXPECT_EQ(GetTextureDecodeValues(12, 1).x, 1.0f);
}
} // namespace
