/*
 * Resizes interleaved float images in two passes: EvaluateFilter supplies the kernel, AxisWeights
 * turns it into a weight list for each output column and row, and ResampleFloat applies the
 * columns first and the rows second. The image between the passes is outputWidth by inputHeight
 * and holds linear values when sRGB is set, because decoding happens on the first read and
 * encoding on the last write. Weight lists may name pixels outside the image; the passes clamp
 * those indices to the edge.
 */
#include "Runtime/Graphics/ImageResampler.h"

#include "Runtime/Allocator/MemoryMacros.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include "Runtime/Containers/dynamic_array.h"

namespace imageresize
{
namespace
{
// Falls from 16/18 at 0 through 1/18 at 1, where both pieces meet, to slightly negative values
// before it reaches 0 at 2.
float Mitchell(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (16 + x * x * (21 * x - 36)) / 18;
    if (x < 2.0f)
        return (32 + x * (-60 + x * (36 - 7 * x))) / 18;
    return 0.0f;
}

// Stays at or above 0: 4/6 at 0, 1/6 at 1 and 0 from 2 on.
float CubicBSpline(float x)
{
    x = std::fabs(x);
    if (x < 1.0f)
        return (4 + x * x * (3 * x - 6)) / 6;
    if (x < 2.0f)
        return (8 + x * (-12 + x * (6 - x))) / 6;
    return 0.0f;
}

constexpr float kSupport = 2.0f;

struct Weights
{
    int first;
    dynamic_array<float> values{kMemTempAlloc};
};

// Per output pixel: the input pixels (unclamped indices) and their weights,
// summing to 1.
dynamic_array<Weights> AxisWeights(Filter filter, int inputSize, int outputSize)
{
    const float scale = float(outputSize) / float(inputSize);
    dynamic_array<Weights> axis(size_t(outputSize), kMemTempAlloc);
    if (scale > 1.0f)
    {
        // Enlarging: the kernel in input pixels around each output centre.
        for (int i = 0; i < outputSize; ++i)
        {
            // Doubling 2 pixels to 4 gives scale 2, so output 0 has its centre at 0.25 and takes
            // input pixels -2 to 1, four in all.
            const float centre = (float(i) + 0.5f) / scale;
            const int first = int(std::floor(centre - kSupport + 0.5f));
            const int last = int(std::floor(centre + kSupport - 0.5f));
            Weights& w = axis[size_t(i)];
            w.first = first;
            float total = 0.0f;
            for (int n = first; n <= last; ++n)
            {
                const float v = EvaluateFilter(filter, centre - (float(n) + 0.5f));
                w.values.push_back(v);
                total += v;
            }
            for (float& v : w.values)
                v /= total;
        }
        return axis;
    }
    // Shrinking: the kernel in output pixels; every input pixel of the
    // widened range (edges clamped) contributes, normalised per output.
    const int margin = int(std::ceil(kSupport * 2 / scale)) / 2;
    for (int i = 0; i < outputSize; ++i)
    {
        const float centre = float(i) + 0.5f;
        // For 4 pixels to 2, output 0 has centre 0.5 and margin 4, so the range is -4 to 5; its
        // two ends lie 2.25 output pixels away and get weight 0.
        const int first = std::max(-margin, int(std::floor((centre - kSupport) / scale - 0.5f)));
        const int last = std::min(inputSize + margin - 1, int(std::ceil((centre + kSupport) / scale)));
        Weights& w = axis[size_t(i)];
        w.first = first;
        float total = 0.0f;
        for (int n = first; n <= last; ++n)
        {
            const float v = EvaluateFilter(filter, centre - (float(n) + 0.5f) * scale) * scale;
            w.values.push_back(v);
            total += v;
        }
        for (float& v : w.values)
            v /= total;
    }
    return axis;
}

float SRGBToLinear(float f)
{
    // Negative input takes the linear branch, so pow never gets a negative base.
    if (f <= 0.04045f)
        return f / 12.92f;
    return float(std::pow((f + 0.055f) / 1.055f, 2.4f));
}

float LinearToSRGB(float f)
{
    if (f <= 0.0031308f)
        return f * 12.92f;
    return 1.055f * float(std::pow(f, 1 / 2.4f)) - 0.055f;
}
} // namespace

float EvaluateFilter(Filter filter, float x)
{
    switch (filter)
    {
        case kFilterCubicBSpline: return CubicBSpline(x);
        case kFilterMitchell: return Mitchell(x);
        // The raised kernel is still 2/35 just inside 2, so the range test must cut it off; 27/35
        // brings the area, 1 + 4 x 2/27 = 35/27, back to 1.
        case kFilterPositiveMitchell: return std::fabs(x) < 2.0f ? (Mitchell(x) + 2.0f / 27.0f) * (27.0f / 35.0f) : 0.0f;
    }
    return 0.0f;
}

bool ResampleFloat(const float* input, int inputWidth, int inputHeight, int inputStride, float* output, int outputWidth, int outputHeight,
                   int outputStride, int channels, int alphaChannel, Filter horizontal, Filter vertical, bool sRGB)
{
    if (inputWidth < 1 || inputHeight < 1 || outputWidth < 1 || outputHeight < 1 || channels < 1)
        return false;
    const dynamic_array<Weights> columns = AxisWeights(horizontal, inputWidth, outputWidth);
    const dynamic_array<Weights> rows = AxisWeights(vertical, inputHeight, outputHeight);
    // The alpha channel is filtered with the same weights as the others and only skips the sRGB
    // curve; -1 matches no channel.
    auto decode = [&](int c, float v) { return sRGB && c != alphaChannel ? SRGBToLinear(v) : v; };

    // Horizontal pass over every input row, into a temporary float image.
    const size_t tempRow = size_t(outputWidth) * channels;
    float* temp = static_cast<float*>(VORLA_MALLOC(kMemTempAlloc, tempRow * inputHeight * sizeof(float)));
    for (int y = 0; y < inputHeight; ++y)
    {
        const float* in = reinterpret_cast<const float*>(reinterpret_cast<const uint8_t*>(input) + int64_t(inputStride) * y);
        float* out = temp + tempRow * y;
        for (int x = 0; x < outputWidth; ++x)
        {
            const Weights& w = columns[size_t(x)];
            for (int c = 0; c < channels; ++c)
            {
                float sum = 0.0f;
                for (size_t k = 0; k < w.values.size(); ++k)
                {
                    // Indices past an edge repeat the edge pixel, so -2 reads pixel 0.
                    const int n = std::clamp(w.first + int(k), 0, inputWidth - 1);
                    sum += w.values[k] * decode(c, in[size_t(n) * channels + c]);
                }
                out[size_t(x) * channels + c] = sum;
            }
        }
    }
    for (int y = 0; y < outputHeight; ++y)
    {
        float* out = reinterpret_cast<float*>(reinterpret_cast<uint8_t*>(output) + int64_t(outputStride) * y);
        const Weights& w = rows[size_t(y)];
        for (size_t x = 0; x < tempRow; ++x)
        {
            float sum = 0.0f;
            for (size_t k = 0; k < w.values.size(); ++k)
            {
                const int n = std::clamp(w.first + int(k), 0, inputHeight - 1);
                sum += w.values[k] * temp[tempRow * n + x];
            }
            // Temporary rows are packed, so x modulo channels gives the channel back.
            const int c = int(x % channels);
            out[x] = sRGB && c != alphaChannel ? LinearToSRGB(sum) : sum;
        }
    }
    VORLA_FREE(kMemTempAlloc, temp);
    return true;
}
} // namespace imageresize
