#pragma once
// Chart index of each texel of a GI system's albedo image ("ecm" data files):
// the meta pass's dilation stays inside a chart. Main thread.

#include <cstdint>

namespace Geo
{
class IGeoStream;
}

struct ChartMask
{
    int width;
    int height;
    // width × height indices, row by row; null when width × height ≤ 0.
    uint32_t* data;

    // Null when the record cannot be allocated; the indices are uninitialised.
    static ChartMask* Create(int width, int height);
    void Release();
    // Width and height, then the indices. False for a short or oversized
    // stream or negative sizes; a size of zero keeps the old indices.
    bool Load(Geo::IGeoStream& stream);
};
