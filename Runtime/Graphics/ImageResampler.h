#pragma once
// A separable float resampler with the sampling of the stb resizer (pixel
// centres at +0.5, clamped edges, per-output normalisation of the weights
// when shrinking), for the kernels that library lacks: HDR images that
// shrink use a Mitchell variant without negative lobes so that no value
// rings below zero.

namespace imageresize
{
enum Filter
{
    kFilterCubicBSpline,
    kFilterMitchell,
    // (M(x) + 2/27) x 27/35 over |x| < 2, M the Mitchell-Netravali kernel (B = C = 1/3).
    kFilterPositiveMitchell,
};

float EvaluateFilter(Filter filter, float x);

// Resizes channels-per-pixel float rows; strides in bytes. The alpha channel
// (or -1) is never weighted or gamma-corrected; sRGB decodes the other
// channels before filtering and encodes after. False for a non-positive size.
bool ResampleFloat(const float* input, int inputWidth, int inputHeight, int inputStride, float* output, int outputWidth, int outputHeight,
                   int outputStride, int channels, int alphaChannel, Filter horizontal, Filter vertical, bool sRGB);
} // namespace imageresize
