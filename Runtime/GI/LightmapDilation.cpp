/*
 * Grows covered texels into their uncovered neighbours and then halves the image by box filtering,
 * for 8-bit and half-float texels alike. DilateAndDownsampleTexels copies the source into one of
 * two working buffers; each dilation pass reads one, writes the other and swaps the pointers, and
 * the halvings then run in place on the current buffer. What differs between the texel kinds sits
 * in overloads of IsCovered, ExtrapolateTexels and Average, so the templates share the traversal.
 */
#include "Runtime/GI/LightmapDilation.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/Graphics/Image.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>

namespace
{
typedef Geo::GeoFp16Texture::Pixel HalfPixel;

// Working buffers up to this size live on the stack.
const size_t kStackBufferBytes = 2000;

bool IsCovered(const ColorRGBA32& texel)
{
    return texel.a != 0;
}

bool IsCovered(const HalfPixel& texel)
{
    return Geo::ConvertHalfToFloat(texel.a) != 0.0f;
}

// A mask from a data file may have any size: it is indexed with the image's
// offsets, so anything but the image's own layout would be read past its end.
const int* UsableChartIndices(const ChartMask* mask, int width, int height, int stride)
{
    if (mask == nullptr || mask->data == nullptr || mask->width != width || mask->height != height || stride != width)
        return nullptr;
    return reinterpret_cast<const int*>(mask->data);
}

// chart points at the centre texel's own entry, so one offset serves both the image and the mask.
// Without a mask every neighbour counts as the same chart.
bool SameChart(const int* chart, int offset)
{
    return chart == nullptr || chart[offset] == chart[0];
}

// byte / 255 for every byte, divided once: the same floats as dividing per texel.
struct UnitTable
{
    float value[256];
    constexpr UnitTable() : value()
    {
        for (int i = 0; i < 256; ++i)
            value[i] = float(i) / 255.0f;
    }
};
// Built at compile time, so there is no initialisation order to respect.
constexpr UnitTable kUnit;

// Count is an int, or a compile-time count for the loops of Dilate.
template<class Count>
void ExtrapolateTexels(const ColorRGBA32* centre, ColorRGBA32* result, const int* offsets, Count count, const int* chart)
{
    // Colours are weighted by alpha and divided by the alpha sum; alpha is averaged over the
    // covered neighbours alone. Two neighbours with red 255, alpha 255 and red 0, alpha 51 give
    // sumA 1.2 and sumR 1: red is 212.5, cut to 212, and alpha is 1.2 / 2 × 255 = 153.
    float n = 0.0f, sumA = 0.0f, sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
    for (int i = 0; i < int(count); ++i)
    {
        const ColorRGBA32& texel = centre[offsets[i]];
        // An uncovered neighbour adds nothing, not even to the alpha sum.
        if (texel.a == 0 || !SameChart(chart, offsets[i]))
            continue;
        const float a = kUnit.value[texel.a];
        sumA += a;
        n += 1.0f;
        sumR += a * kUnit.value[texel.r];
        sumG += a * kUnit.value[texel.g];
        sumB += a * kUnit.value[texel.b];
    }
    // n counts whole neighbours, so this separates none from at least one. It also keeps the
    // divisions below away from zero.
    if (n > 0.5f)
    {
        result->r = uint8_t(sumR / sumA * 255.0f);
        result->g = uint8_t(sumG / sumA * 255.0f);
        result->b = uint8_t(sumB / sumA * 255.0f);
        result->a = uint8_t(sumA / n * 255.0f);
    }
}

// The same average without the byte scaling: channel values above 1 are kept rather than cut at 1.
template<class Count>
void ExtrapolateTexels(const HalfPixel* centre, HalfPixel* result, const int* offsets, Count count, const int* chart)
{
    float n = 0.0f, sumA = 0.0f, sumR = 0.0f, sumG = 0.0f, sumB = 0.0f;
    for (int i = 0; i < int(count); ++i)
    {
        if (!SameChart(chart, offsets[i]))
            continue;
        const HalfPixel& texel = centre[offsets[i]];
        const float a = Geo::ConvertHalfToFloat(texel.a);
        sumA += a;
        if (a > 0.0f)
        {
            n += 1.0f;
            sumR += a * Geo::ConvertHalfToFloat(texel.r);
            sumG += a * Geo::ConvertHalfToFloat(texel.g);
            sumB += a * Geo::ConvertHalfToFloat(texel.b);
        }
    }
    if (n > 0.5f)
    {
        result->r = Geo::ConvertFloatToHalf(sumR / sumA);
        result->g = Geo::ConvertFloatToHalf(sumG / sumA);
        result->b = Geo::ConvertFloatToHalf(sumB / sumA);
        result->a = Geo::ConvertFloatToHalf(sumA / n);
    }
}

// One pass over a fixed pair of buffers. Visit reads neighbours from in and never from out, so the
// order of visits does not matter and coverage grows by at most one texel per pass.
template<class Texel>
struct DilatePass
{
    const Texel* in;
    Texel* out;
    const int* chart;

    template<class Count>
    void Visit(int index, const int* offsets, Count count) const
    {
        if (IsCovered(in[index]))
            out[index] = in[index];
        else
            ExtrapolateTexels(in + index, out + index, offsets, count, chart ? chart + index : nullptr);
    }
};

template<class Texel>
void DilateTexels(Texel** source, Texel** destination, int w, int h, int s, const ChartMask* mask)
{
    const DilatePass<Texel> pass{*source, *destination, UsableChartIndices(mask, w, h, s)};
    if (w >= 2 && h >= 2)
    {
        // Each table lists the neighbours that lie inside the image for one kind of position, so
        // no visit needs a bounds check. The 0 entry is the centre itself, which adds nothing
        // because only uncovered centres are extrapolated. With s = 8, s + 1 = 9 is the diagonal
        // neighbour in the next row.
        const int interior[] = {-s - 1, -s, -s + 1, -1, 0, 1, s - 1, s, s + 1};
        const int topLeft[] = {0, 1, s, s + 1};
        const int topRight[] = {-1, 0, s - 1, s};
        const int bottomLeft[] = {-s, -s + 1, 0, 1};
        const int bottomRight[] = {-s - 1, -s, -1, 0};
        const int top[] = {-1, 0, 1, s - 1, s, s + 1};
        const int bottom[] = {-s - 1, -s, -s + 1, -1, 0, 1};
        const int left[] = {-s, -s + 1, 0, 1, s, s + 1};
        const int right[] = {-s - 1, -s, -1, 0, s - 1, s};
        const int last = (h - 1) * s;
        // The count travels as a type, so each table size gets its own extrapolation loop with a
        // bound known at compile time.
        const std::integral_constant<int, 4> kFour;
        const std::integral_constant<int, 6> kSix;
        const std::integral_constant<int, 9> kNine;
        // Corners, edges and interior together visit each texel once: a 4 × 3 image has 4 + 6 + 2.
        // At a width or height of 2 the loops that do not apply simply run zero times.
        pass.Visit(0, topLeft, kFour);
        pass.Visit(w - 1, topRight, kFour);
        pass.Visit(last, bottomLeft, kFour);
        pass.Visit(last + w - 1, bottomRight, kFour);
        for (int x = 1; x < w - 1; ++x)
        {
            pass.Visit(x, top, kSix);
            pass.Visit(last + x, bottom, kSix);
        }
        for (int y = 1; y < h - 1; ++y)
        {
            pass.Visit(y * s, left, kSix);
            pass.Visit(y * s + w - 1, right, kSix);
        }
        for (int y = 1; y < h - 1; ++y)
            for (int x = 1, index = y * s + 1; x < w - 1; ++x, ++index)
                pass.Visit(index, interior, kNine);
    }
    else if (w >= 1 && h >= 1)
    {
        // A single row or column has no corner of the tables' shape: the
        // neighbourhood is what of the 3 × 3 block lies inside the image.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                // In a 1 × 3 image the middle texel gets the offsets -s, 0 and s.
                int offsets[9];
                int count = 0;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        if (x + dx >= 0 && x + dx < w && y + dy >= 0 && y + dy < h)
                            offsets[count++] = dy * s + dx;
                pass.Visit(y * s + x, offsets, count);
            }
    }
    // *source now holds the result, so passes can be chained. A caller that frees the buffers must
    // remember the original pointers.
    std::swap(*source, *destination);
}

// The sum is formed as unsigned, so four bytes cannot overflow, and the division drops the
// remainder: 1, 2, 2, 2 gives 7 / 4 = 1.
uint8_t Average(uint8_t a, uint8_t b, uint8_t c, uint8_t d)
{
    return uint8_t((unsigned(a) + b + c + d) / 4);
}

uint16_t Average(uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    using Geo::ConvertHalfToFloat;
    const float sum = ConvertHalfToFloat(a) + ConvertHalfToFloat(b) + ConvertHalfToFloat(c) + ConvertHalfToFloat(d);
    return Geo::ConvertFloatToHalf(sum * 0.25f);
}

// Only whole 2 × 2 blocks are read: an odd last row or column is dropped
// rather than read past the image.
template<class Texel>
void DownsampleTexels(Texel* image, int w, int h, int s)
{
    // Working in place is possible because a result is never stored beyond the block it comes
    // from. With s = 8, block (3, 1) is read from index 22 on and stored at 3 + 1 × 4 = 7, which
    // has already been read.
    const int outStride = s / 2;
    for (int y = 0; y < h / 2; ++y)
        for (int x = 0; x < w / 2; ++x)
        {
            const Texel& t0 = image[2 * x + 2 * y * s];
            const Texel& t1 = image[2 * x + 1 + 2 * y * s];
            const Texel& t2 = image[2 * x + (2 * y + 1) * s];
            const Texel& t3 = image[2 * x + 1 + (2 * y + 1) * s];
            Texel result;
            result.r = Average(t0.r, t1.r, t2.r, t3.r);
            result.g = Average(t0.g, t1.g, t2.g, t3.g);
            result.b = Average(t0.b, t1.b, t2.b, t3.b);
            result.a = Average(t0.a, t1.a, t2.a, t3.a);
            image[x + y * outStride] = result;
        }
}

template<class Texel>
void DilateAndDownsampleTexels(const Image& source, int downsampleCount, int dilateCount, Texel* out, const ChartMask* mask)
{
    int w = source.GetWidth();
    int h = source.GetHeight();
    if (w <= 0 || h <= 0 || out == nullptr)
        return;
    const size_t count = size_t(w) * size_t(h);
    const size_t bytes = count * sizeof(Texel);
    alignas(16) uint8_t stackBytes[2][kStackBufferBytes];
    // With four-byte texels, 22 × 22 takes 1936 bytes and stays on the stack; 23 × 23 takes 2116
    // and is allocated.
    const bool onStack = bytes <= kStackBufferBytes;
    // Keeps the original addresses for freeing, since first and second may have traded places
    // after an odd number of passes.
    Texel* const buffers[2] = {
        onStack ? reinterpret_cast<Texel*>(stackBytes[0]) : static_cast<Texel*>(VORLA_MALLOC(kMemTempAlloc, bytes)),
        onStack ? reinterpret_cast<Texel*>(stackBytes[1]) : static_cast<Texel*>(VORLA_MALLOC(kMemTempAlloc, bytes))};
    Texel* first = buffers[0];
    Texel* second = buffers[1];
    // A pass leaves an uncovered texel without covered neighbours as the destination has it, so
    // the destination must not start out uninitialised.
    std::memset(second, 0, bytes);
    // The smaller of the two sizes keeps the copy from reading past a short source row and from
    // carrying row padding into the next row. An invalid source gives 0, and the result is then
    // all zeros.
    const size_t rowBytes = source.IsValid() ? std::min(size_t(w) * sizeof(Texel), size_t(std::max(source.GetRowBytes(), 0))) : 0;
    // Zeroed only where the source's rows do not reach.
    if (rowBytes < size_t(w) * sizeof(Texel))
        std::memset(first, 0, bytes);
    for (int y = 0; rowBytes != 0 && y < h; ++y)
        std::memcpy(first + size_t(y) * w, source.GetRowPtr(y), rowBytes);

    // Dilation comes first because the box filter also averages uncovered texels, and because the
    // mask matches only the full-size image. Rows are packed, so w is passed as the stride, which
    // a mask needs to be accepted.
    for (int i = 0; i < dilateCount; ++i)
        DilateTexels(&first, &second, w, h, w, mask);
    for (int i = 0; i < downsampleCount; ++i)
    {
        DownsampleTexels(first, w, h, w);
        // The halved width is also the stride of the packed rows just written: 10 becomes 5 and
        // then 2, the same as 10 >> 2.
        w /= 2;
        h /= 2;
    }
    std::memcpy(out, first, size_t(w) * size_t(h) * sizeof(Texel));

    if (!onStack)
    {
        VORLA_FREE(kMemTempAlloc, buffers[0]);
        VORLA_FREE(kMemTempAlloc, buffers[1]);
    }
}
} // namespace

void DilateAndDownsample(const Image& source, int downsampleCount, int dilateCount, ColorRGBA32* out, const ChartMask* mask)
{
    DilateAndDownsampleTexels(source, downsampleCount, dilateCount, out, mask);
}

void DilateAndDownsampleFP16(const Image& source, int downsampleCount, int dilateCount, HalfPixel* out, const ChartMask* mask)
{
    DilateAndDownsampleTexels(source, downsampleCount, dilateCount, out, mask);
}

void Dilate(ColorRGBA32** source, ColorRGBA32** destination, int width, int height, int stride, const ChartMask* mask)
{
    DilateTexels(source, destination, width, height, stride, mask);
}

void Dilate(HalfPixel** source, HalfPixel** destination, int width, int height, int stride, const ChartMask* mask)
{
    DilateTexels(source, destination, width, height, stride, mask);
}

void Extrapolate(const ColorRGBA32* centre, ColorRGBA32* result, const int* offsets, int count)
{
    ExtrapolateTexels(centre, result, offsets, count, nullptr);
}

void Extrapolate(const ColorRGBA32* centre, ColorRGBA32* result, const int* offsets, int count, const int* chartIndexAtCentre)
{
    ExtrapolateTexels(centre, result, offsets, count, chartIndexAtCentre);
}

void Extrapolate(const HalfPixel* centre, HalfPixel* result, const int* offsets, int count)
{
    ExtrapolateTexels(centre, result, offsets, count, nullptr);
}

void Extrapolate(const HalfPixel* centre, HalfPixel* result, const int* offsets, int count, const int* chartIndexAtCentre)
{
    ExtrapolateTexels(centre, result, offsets, count, chartIndexAtCentre);
}

void Downsample(ColorRGBA32* image, int width, int height, int stride)
{
    DownsampleTexels(image, width, height, stride);
}

void Downsample(HalfPixel* image, int width, int height, int stride)
{
    DownsampleTexels(image, width, height, stride);
}

void Swizzle(ColorRGBA32* texels, int width, int height)
{
    // A size of zero or less gives no texels instead of wrapping to a huge count.
    const size_t count = width > 0 && height > 0 ? size_t(width) * size_t(height) : 0;
    for (size_t i = 0; i < count; ++i)
    {
        // On entry r holds alpha and g, b, a hold red, green and blue: (255, 10, 20, 30) becomes
        // (10, 20, 30, 255).
        const ColorRGBA32 t = texels[i];
        texels[i] = ColorRGBA32(t.g, t.b, t.a, t.r);
    }
}
