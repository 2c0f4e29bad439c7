#pragma once
// Post-processing of the meta pass's images before they reach the GI kit:
// uncovered texels (alpha 0) beside covered ones take the alpha-weighted
// average of their covered neighbours (only those of the same chart when a
// mask is given), then the image is box-downsampled; an odd size loses its
// last row or column there. Any thread, on buffers the caller owns.

#include "Platform/Enlighten/GeoCore.h"
#include "Runtime/Math/Color.h"

class Image;
struct ChartMask;

// The source's w × h texels of out's kind, row by row (a shorter row is
// padded with zeros). A mask is used only when its size equals the source's.
// out receives (w >> downsampleCount) × (h >> downsampleCount) texels.
void DilateAndDownsample(const Image& source, int downsampleCount, int dilateCount, ColorRGBA32* out, const ChartMask* mask);
void DilateAndDownsampleFP16(const Image& source, int downsampleCount, int dilateCount, Geo::GeoFp16Texture::Pixel* out,
                             const ChartMask* mask);

// One pass from *source into *destination, then the two pointers swap. An
// uncovered texel without covered neighbours keeps the destination's value.
// A mask is used only when it is width × height and stride is width.
void Dilate(ColorRGBA32** source, ColorRGBA32** destination, int width, int height, int stride, const ChartMask* mask);
void Dilate(Geo::GeoFp16Texture::Pixel** source, Geo::GeoFp16Texture::Pixel** destination, int width, int height, int stride,
            const ChartMask* mask);

// The average of the covered neighbours at centre + offsets[i]; result is
// left untouched when none is covered. The chart form considers only the
// neighbours whose chart index (at chartIndexAtCentre + offsets[i]) equals
// the centre's.
void Extrapolate(const ColorRGBA32* centre, ColorRGBA32* result, const int* offsets, int count);
void Extrapolate(const ColorRGBA32* centre, ColorRGBA32* result, const int* offsets, int count, const int* chartIndexAtCentre);
void Extrapolate(const Geo::GeoFp16Texture::Pixel* centre, Geo::GeoFp16Texture::Pixel* result, const int* offsets, int count);
void Extrapolate(const Geo::GeoFp16Texture::Pixel* centre, Geo::GeoFp16Texture::Pixel* result, const int* offsets, int count,
                 const int* chartIndexAtCentre);

// Halves the image in place: output rows are packed with stride / 2.
void Downsample(ColorRGBA32* image, int width, int height, int stride);
void Downsample(Geo::GeoFp16Texture::Pixel* image, int width, int height, int stride);

// Alpha-first texels as read back from the device into r, g, b, a order.
void Swizzle(ColorRGBA32* texels, int width, int height);
