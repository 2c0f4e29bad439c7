#pragma once
// Writes CRN containers (big-endian header, prefix-coded palettes and block
// indices) from blocks given in the container's own terms: palette values in
// linear index order. Test data and benchmarks build crunched textures with it.

#include <cstdint>
#include <vector>

namespace crnwriter
{
// One block. DXT formats: colourEndpoint is the first four block bytes
// (colour 0 low, colour 1 high, 5-6-5). ETC formats: red, green, blue (5 bits)
// and the intensity-table index in bytes 0 to 3 of each endpoint.
struct CrnBlock
{
    uint32_t colorEndpoint = 0;
    uint32_t colorEndpoint2 = 0;
    // 2-bit linear indices (0 = colour 0 ... 3 = colour 1), pixel x + 4y at bit 2(x + 4y).
    uint32_t colorSelector = 0;
    // Low byte the first value (alpha 0, EAC base), high byte the second.
    uint16_t alphaEndpoint[2] = {};
    // 3-bit linear indices, pixel p at bit 3p.
    uint64_t alphaSelector[2] = {};
    // ETC: the second endpoint is sent; transposed places the selector
    // transposed and clears the flip bit (it implies two endpoints).
    bool twoEndpoints = false;
    bool transposed = false;
};

struct CrnTexture
{
    uint32_t format = 0;
    int width = 0;
    int height = 0;
    int levels = 1;
    int faces = 1;
    uint32_t userData0 = 1;
    uint32_t userData1 = 0;
    // blocks[level * faces + face]: the level's blocks in row order,
    // ceil(width / 4) per row.
    std::vector<std::vector<CrnBlock>> blocks;
};

// The whole file; empty when a palette outgrows what the container can code.
std::vector<uint8_t> WriteCrn(const CrnTexture& texture);

// Bytes per output block of a CRN format code.
int CrnBlockBytes(uint32_t format);
// The plain block a decoder must produce for a block.
void CrnBlockToBytes(uint32_t format, const CrnBlock& block, uint8_t* out);
// The block of a plain DXT1, DXT5, DXT5A or DXN block.
CrnBlock CrnBlockFromDxt(uint32_t format, const uint8_t* bytes);
} // namespace crnwriter
