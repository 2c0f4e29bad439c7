// One post-process of a 1024 × 1024 meta-pass albedo image (charts of 32 ×
// 32 texels, each a covered 23 × 23 square, about half the image, with a
// chart mask): one dilation pass and one downsampling, ours beside the same
// rule written as plain loops with a bounds test per neighbour (the anchor).
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/LightmapDilation.h"
#include "Runtime/Graphics/Image.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace
{
const int kSize = 1024;
const int kCell = 32;
const int kCovered = 23;

struct MetaImage
{
    Image image{kSize, kSize, kTexFormatRGBA32};
    ChartMask* mask = ChartMask::Create(kSize, kSize);

    MetaImage()
    {
        ColorRGBA32* texels = reinterpret_cast<ColorRGBA32*>(image.GetImageData());
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const bool covered = x % kCell < kCovered && y % kCell < kCovered;
                texels[y * kSize + x] = covered ? ColorRGBA32(uint8_t(x * 7), uint8_t(y * 3), uint8_t(x ^ y), uint8_t(128 + (x + y) % 128))
                                                : ColorRGBA32(0, 0, 0, 0);
                mask->data[y * kSize + x] = uint32_t((y / kCell) * (kSize / kCell) + x / kCell);
            }
    }
    ~MetaImage() { mask->Release(); }
};

void NaiveDilate(const ColorRGBA32* in, ColorRGBA32* out, int w, int h, const uint32_t* chart)
{
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const ColorRGBA32& centre = in[y * w + x];
            if (centre.a != 0)
            {
                out[y * w + x] = centre;
                continue;
            }
            float n = 0.0f, sumA = 0.0f, sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || nx >= w || ny < 0 || ny >= h || chart[ny * w + nx] != chart[y * w + x])
                        continue;
                    const ColorRGBA32& t = in[ny * w + nx];
                    const float a = t.a / 255.0f;
                    sumA += a;
                    if (t.a > 0)
                    {
                        n += 1.0f;
                        sumR += a * (t.r / 255.0f);
                        sumG += a * (t.g / 255.0f);
                        sumB += a * (t.b / 255.0f);
                    }
                }
            if (n > 0.5f)
                out[y * w + x] = ColorRGBA32(uint8_t(sumR / sumA * 255.0f), uint8_t(sumG / sumA * 255.0f), uint8_t(sumB / sumA * 255.0f),
                                             uint8_t(sumA / n * 255.0f));
        }
}

void NaiveDownsample(ColorRGBA32* image, int w, int h)
{
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
        {
            const ColorRGBA32* t[4] = {&image[2 * y * w + 2 * x], &image[2 * y * w + 2 * x + 1], &image[(2 * y + 1) * w + 2 * x],
                                       &image[(2 * y + 1) * w + 2 * x + 1]};
            image[y * (w / 2) + x] = ColorRGBA32(uint8_t((t[0]->r + t[1]->r + t[2]->r + t[3]->r) / 4),
                                                 uint8_t((t[0]->g + t[1]->g + t[2]->g + t[3]->g) / 4),
                                                 uint8_t((t[0]->b + t[1]->b + t[2]->b + t[3]->b) / 4),
                                                 uint8_t((t[0]->a + t[1]->a + t[2]->a + t[3]->a) / 4));
        }
}

void BM_DilateAndDownsample_1024(benchmark::State& state)
{
    MetaImage meta;
    std::vector<ColorRGBA32> out(kSize * kSize / 4);
    for (auto _ : state)
    {
        DilateAndDownsample(meta.image, 1, 1, out.data(), meta.mask);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_DilateAndDownsample_1024)->Unit(benchmark::kMillisecond);

void BM_NaiveDilateAndDownsample_1024(benchmark::State& state)
{
    MetaImage meta;
    std::vector<ColorRGBA32> first(kSize * kSize), second(kSize * kSize), out(kSize * kSize / 4);
    for (auto _ : state)
    {
        std::memset(second.data(), 0, second.size() * sizeof(ColorRGBA32));
        std::memcpy(first.data(), meta.image.GetImageData(), first.size() * sizeof(ColorRGBA32));
        NaiveDilate(first.data(), second.data(), kSize, kSize, meta.mask->data);
        NaiveDownsample(second.data(), kSize, kSize);
        std::memcpy(out.data(), second.data(), out.size() * sizeof(ColorRGBA32));
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_NaiveDilateAndDownsample_1024)->Unit(benchmark::kMillisecond);
} // namespace
