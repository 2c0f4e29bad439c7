#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/LightmapDilation.h"
#include "Runtime/Graphics/Image.h"
#include "Tests/Support/GeoMemoryStream.h"
#include "Tests/Support/GuardedBuffer.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <random>
#include <vector>

namespace
{
typedef Geo::GeoFp16Texture::Pixel HalfPixel;

HalfPixel Half(float r, float g, float b, float a)
{
    return HalfPixel{Geo::ConvertFloatToHalf(r), Geo::ConvertFloatToHalf(g), Geo::ConvertFloatToHalf(b), Geo::ConvertFloatToHalf(a)};
}

bool operator==(const HalfPixel& x, const HalfPixel& y)
{
    return x.r == y.r && x.g == y.g && x.b == y.b && x.a == y.a;
}

template<class Texel>
void Fill(Image& image, const std::vector<Texel>& texels)
{
    std::memcpy(image.GetImageData(), texels.data(), texels.size() * sizeof(Texel));
}

// A mask of the image's size with every index the same but at one texel.
struct OwnedMask
{
    ChartMask* mask;
    OwnedMask(int w, int h, const std::vector<uint32_t>& indices) : mask(ChartMask::Create(w, h))
    {
        std::memcpy(mask->data, indices.data(), indices.size() * 4);
    }
    ~OwnedMask() { mask->Release(); }
};
} // namespace

// The top-left texel alone covered: one pass floods the 2 × 2 image and the
// downsampled texel keeps the colour; both pixel kinds.
TEST(LightmapDilation, LoneCoveredCornerFloodsAndDownsamplesToItself)
{
    Image rgba(2, 2, kTexFormatRGBA32);
    Fill(rgba, std::vector<ColorRGBA32>{{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    ColorRGBA32 dilated[4];
    DilateAndDownsample(rgba, 0, 1, dilated, nullptr);
    for (const ColorRGBA32& texel : dilated)
        EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), texel);
    ColorRGBA32 single;
    DilateAndDownsample(rgba, 1, 1, &single, nullptr);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), single);

    Image half(2, 2, kTexFormatRGBAHalf);
    Fill(half, std::vector<HalfPixel>{Half(1, 0, 0, 1), Half(0, 0, 0, 0), Half(0, 0, 0, 0), Half(0, 0, 0, 0)});
    HalfPixel halfDilated[4];
    DilateAndDownsampleFP16(half, 0, 1, halfDilated, nullptr);
    for (const HalfPixel& texel : halfDilated)
        EXPECT_TRUE(texel == Half(1, 0, 0, 1));
    HalfPixel halfSingle;
    DilateAndDownsampleFP16(half, 1, 1, &halfSingle, nullptr);
    EXPECT_TRUE(halfSingle == Half(1, 0, 0, 1));
}

TEST(LightmapDilation, NeighbourInAnotherChartIsLeftAsItWas)
{
    Image rgba(2, 2, kTexFormatRGBA32);
    Fill(rgba, std::vector<ColorRGBA32>{{255, 0, 0, 255}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
    // Texel 1 in chart 7, the covered one and the others in chart 3.
    OwnedMask chart(2, 2, {3, 7, 3, 3});
    ColorRGBA32 out[4];
    DilateAndDownsample(rgba, 0, 1, out, chart.mask);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), out[0]);
    EXPECT_EQ(ColorRGBA32(0, 0, 0, 0), out[1]);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), out[2]);
    EXPECT_EQ(ColorRGBA32(255, 0, 0, 255), out[3]);

    Image half(2, 2, kTexFormatRGBAHalf);
    Fill(half, std::vector<HalfPixel>{Half(1, 0, 0, 1), Half(0, 0, 0, 0), Half(0, 0, 0, 0), Half(0, 0, 0, 0)});
    HalfPixel halfOut[4];
    DilateAndDownsampleFP16(half, 0, 1, halfOut, chart.mask);
    EXPECT_TRUE(halfOut[1] == Half(0, 0, 0, 0));
    EXPECT_TRUE(halfOut[3] == Half(1, 0, 0, 1));
}

// Each channel is computed in 32-bit floats and truncated after the × 255:
// a half-covered neighbour alone must give its own colour and alpha back.
TEST(LightmapDilation, LoneHalfCoveredNeighbourGivesItsOwnColour)
{
    const ColorRGBA32 neighbour(200, 100, 50, 128);
    for (int offset : {-4, -3, -2, -1, 1, 2, 3, 4})
    {
        ColorRGBA32 texels[9] = {};
        texels[4 + offset] = neighbour;
        const int offsets[] = {-4, -3, -2, -1, 0, 1, 2, 3, 4};
        ColorRGBA32 result(1, 2, 3, 4);
        Extrapolate(texels + 4, &result, offsets, 9);
        EXPECT_EQ(neighbour, result) << "neighbour at " << offset;
    }
    // Without any covered neighbour the result is not written.
    ColorRGBA32 empty[3] = {};
    const int offsets[] = {-1, 0, 1};
    ColorRGBA32 result(1, 2, 3, 4);
    Extrapolate(empty + 1, &result, offsets, 3);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), result);
}

TEST(LightmapDilation, SwizzleTurnsAlphaFirstIntoRGBA)
{
    ColorRGBA32 texels[2] = {{255, 10, 20, 30}, {1, 2, 3, 4}};
    Swizzle(texels, 2, 1);
    EXPECT_EQ(ColorRGBA32(10, 20, 30, 255), texels[0]);
    EXPECT_EQ(ColorRGBA32(2, 3, 4, 1), texels[1]);
}

// A mask from a data file may be of any size; one that is not the image's is
// not used (it would be indexed past its end), so the result is the maskless
// one. The mask's indices sit at the end of readable memory: any read past
// them faults in every build, not only under the sanitizers.
TEST(LightmapDilation, MaskOfAnotherSizeIsNotUsed)
{
    geotests::Bytes ecm;
    ecm.I32(2).I32(2).U32(1).U32(2).U32(3).U32(4);
    geotests::MemoryStream stream(ecm.Data());
    ChartMask* loaded = ChartMask::Create(0, 0);
    ASSERT_TRUE(loaded->Load(stream));
    GuardedBuffer guarded(loaded->data, 16);
    ChartMask mask{loaded->width, loaded->height, reinterpret_cast<uint32_t*>(guarded.data())};

    const int w = 8, h = 6;
    Image rgba(w, h, kTexFormatRGBA32);
    std::vector<ColorRGBA32> texels(w * h, ColorRGBA32(0, 0, 0, 0));
    texels[9] = ColorRGBA32(90, 60, 30, 255);
    texels[30] = ColorRGBA32(10, 250, 40, 100);
    Fill(rgba, texels);
    std::vector<ColorRGBA32> masked(w * h / 4), plain(w * h / 4);
    DilateAndDownsample(rgba, 1, 2, masked.data(), &mask);
    DilateAndDownsample(rgba, 1, 2, plain.data(), nullptr);
    EXPECT_TRUE(masked == plain);
    // The loaded record itself, for the sanitizers' view of its allocation.
    DilateAndDownsample(rgba, 1, 2, masked.data(), loaded);
    EXPECT_TRUE(masked == plain);

    Image half(w, h, kTexFormatRGBAHalf);
    std::vector<HalfPixel> halfTexels(w * h, Half(0, 0, 0, 0));
    halfTexels[9] = Half(0.5f, 2, 0.25f, 1);
    Fill(half, halfTexels);
    std::vector<HalfPixel> halfMasked(w * h / 4), halfPlain(w * h / 4);
    DilateAndDownsampleFP16(half, 1, 2, halfMasked.data(), &mask);
    DilateAndDownsampleFP16(half, 1, 2, halfPlain.data(), nullptr);
    EXPECT_TRUE(std::memcmp(halfMasked.data(), halfPlain.data(), halfPlain.size() * sizeof(HalfPixel)) == 0);

    // Row of one or column of one: no read outside the image either.
    ColorRGBA32 row[3] = {{0, 0, 0, 0}, {40, 80, 120, 255}, {0, 0, 0, 0}};
    ColorRGBA32 rowOut[3] = {};
    ColorRGBA32* source = row;
    ColorRGBA32* destination = rowOut;
    Dilate(&source, &destination, 3, 1, 3, &mask);
    EXPECT_EQ(rowOut, source);
    for (const ColorRGBA32& texel : rowOut)
        EXPECT_EQ(ColorRGBA32(40, 80, 120, 255), texel);
    loaded->Release();
}

// Random images, some with a chart mask, dilated several times and
// downsampled, against a numpy port written from the rule. Sizes cross the
// stack buffer's limit so both buffer kinds are used.
TEST(LightmapDilation, MatchesNumpyReference)
{
    struct Case
    {
        int w, h, dilate, downsample;
        bool mask;
        bool half;
    };
    const Case cases[] = {
        {4, 4, 1, 1, false, false},  {16, 12, 3, 1, true, false}, {64, 32, 2, 2, true, false}, {2, 8, 1, 1, false, false},
        {6, 1, 2, 0, true, false},   {8, 8, 1, 1, false, true},   {32, 24, 3, 1, true, true},  {1, 5, 2, 0, false, true},
        // Odd sizes lose their last row or column rather than read past the image.
        {7, 5, 1, 1, true, false},   {5, 9, 2, 1, false, true},
    };
    const std::string folder = MakeTestFolder("dilation");
    ASSERT_FALSE(folder.empty());
    std::mt19937 random(17);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " dilate " << c.dilate << " down " << c.downsample
                                        << (c.mask ? " mask" : "") << (c.half ? " half" : ""));
        const int count = c.w * c.h;
        std::vector<uint8_t> bytes;
        std::vector<uint32_t> indices(count);
        for (int i = 0; i < count; ++i)
        {
            const bool covered = random() % 3 == 0;
            indices[i] = uint32_t(random() % 3);
            if (c.half)
            {
                const HalfPixel texel = Half(float(random() % 4000) / 1000.0f, float(random() % 1000) / 997.0f,
                                             float(random() % 300) / 7.0f, covered ? float(1 + random() % 1000) / 1000.0f : 0.0f);
                bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&texel), reinterpret_cast<const uint8_t*>(&texel) + 8);
            }
            else
            {
                const ColorRGBA32 texel{uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(covered ? 1 + random() % 255 : 0)};
                bytes.insert(bytes.end(), &texel.r, &texel.r + 4);
            }
        }
        std::ofstream(folder + "/in", std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        std::ofstream(folder + "/mask", std::ios::binary).write(reinterpret_cast<const char*>(indices.data()), std::streamsize(count * 4));
        OwnedMask chart(c.w, c.h, indices);

        Image image(c.w, c.h, c.half ? kTexFormatRGBAHalf : kTexFormatRGBA32);
        std::memcpy(image.GetImageData(), bytes.data(), bytes.size());
        const int outCount = (c.w >> c.downsample) * (c.h >> c.downsample);
        const size_t texelBytes = c.half ? 8 : 4;
        std::vector<uint8_t> ours(outCount * texelBytes);
        if (c.half)
            DilateAndDownsampleFP16(image, c.downsample, c.dilate, reinterpret_cast<HalfPixel*>(ours.data()), c.mask ? chart.mask : nullptr);
        else
            DilateAndDownsample(image, c.downsample, c.dilate, reinterpret_cast<ColorRGBA32*>(ours.data()), c.mask ? chart.mask : nullptr);

        int status = -1;
        RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " VORLA_SOURCE_DIR "/Tests/Runtime/GI/lightmap_dilation_reference.py " +
                       (c.half ? "half " : "rgba8 ") + std::to_string(c.w) + " " + std::to_string(c.h) + " " + std::to_string(c.dilate) +
                       " " + std::to_string(c.downsample) + " " + folder + "/in " + (c.mask ? folder + "/mask " : "- ") + folder + "/out",
                   &status);
        ASSERT_EQ(0, status);
        std::ifstream in(folder + "/out", std::ios::binary);
        std::vector<uint8_t> reference((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_EQ(ours.size(), reference.size());
        for (int i = 0; i < outCount; ++i)
            EXPECT_EQ(0, std::memcmp(ours.data() + i * texelBytes, reference.data() + i * texelBytes, texelBytes)) << "texel " << i;
    }
}
