#pragma once
// Ferrow's row kernels: each converts, stretches, clears or flips one row.
// They never allocate, check or report; the dispatcher picks a kernel that
// exists for the pair and hands it rows that are long enough. A stretch may
// read one pixel past the last source index it samples with weight 0, so
// source rows carry one spare pixel.

#include <cstddef>
#include <cstdint>

namespace fwcore
{
struct InnerInfo
{
    void* destination;
    const void* source;
    // The lower source row of a bilinear stretch.
    const void* source2;
    uint64_t count;
    // 16.16 fixed point, stretch kernels only.
    uint32_t xStart;
    uint32_t xStep;
    // Integer stretches: the 16-bit fraction of the source row position.
    // Float stretches read yWeightFloat in [0, 1).
    union
    {
        uint32_t yWeight;
        float yWeightFloat;
    };
};

typedef void (*InnerFunction)(const InnerInfo& info);
typedef void (*ClearFunction)(void* row, uint64_t count, uint32_t value, uint32_t keep);
typedef void (*FlipFunction)(void* rowA, void* rowB, uint64_t count);

// Grey weights: entry i holds int(i x 0.299), int(i x 0.587), int(i x 0.114), 0.
extern uint8_t palmono[256][4];
// Fills palmono once; any thread, any number of times.
void EnsurePalmono();

// The integer formats by Ferrow index (0 none); the 13 x 13 remap table
// (source row, destination column) holds the 41 direct conversions.
extern const int gIntegerRemapBlitFormats[13];
extern const InnerFunction gIntegerRemapBlitTable[13][13];
// By bytes per pixel - 1.
extern const InnerFunction gIntegerPointFilterTable[4];
// By Ferrow index.
extern const InnerFunction gIntegerBilitearFilterTable[13];
extern const ClearFunction gClearTable[4];
extern const FlipFunction gFlipTable[4];

// The float and half formats by float index: RFloat, RGFloat, RGBFloat,
// RGBAFloat, ARGBFloat, RHalf, RGHalf, RGBAHalf.
extern const int gIntegerToFloatRemapFormats[8];
extern const int gStretchBilinearFloatFormats[8];
extern const int gFloatToIntegerRemapFormats[8];
extern const int gFloatToFloatRemapFormats[8];
// ARGB8888 to the float format.
extern const InnerFunction gIntegerToFloatRemapBlitTable[8];
extern const InnerFunction gStretchBilinearFloatBlitTable[8];
// The float format to ARGB8888.
extern const InnerFunction gFloatToIntegerRemapBlitTable[8];
extern const InnerFunction gFloatToFloatRemapBlitTable[8][8];

// The Ferrow index of an integer format, or -1; the float index, or -1.
int IntegerFormatIndex(int textureFormat);
int FloatFormatIndex(int textureFormat);
} // namespace fwcore
