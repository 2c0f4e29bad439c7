/*
 * Decodes compressed texture data into plain pixels on the CPU. DecompressNativeTextureFormat
 * picks the decoder from the source format: ETC2 and EAC go to their own functions, ASTC and PVRTC
 * are handled here. ASTC blocks are independent, so they are decoded one by one into a temporary
 * image whose rows are then copied out. PVRTC blends the colours of four neighbouring blocks for
 * each pixel, so it walks over pixels and reloads a 2 x 2 block neighbourhood when that changes.
 */
#include "Runtime/Graphics/TextureDecompression.h"

#include "Platform/ASTC/ASTCDecoder.h"
#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/ETC2Decompression.h"
#include "Runtime/Logging/LogAssert.h"

#include <algorithm>
#include <cstring>

void PrintWarningAboutDecompressingTexture(TextureFormat format)
{
    const char* family = nullptr;
    if (format >= 10 && format <= 12)
        family = "DXT";
    else if (format >= 30 && format <= 33)
        family = "PVRTC";
    else if (format == 34 || format == 64)
        family = "ETC";
    else if (format == 35 || format == 36)
        family = "ATC";
    else if (format >= 41 && format <= 44)
        family = "EAC";
    else if ((format >= 45 && format <= 47) || format == 65)
        family = "ETC2";
    else if (format >= 48 && format <= 59)
        family = "ASTC";
    else if (format == 24 || format == 25)
        family = "BC6H/BC7";
    else if (format == 26 || format == 27)
        family = "BC4/BC5";
    else if (format == 28 || format == 29)
        family = "Crunch";
    // A format in none of the ranges, such as 60, leaves family null and is reported by its
    // number.
    if (family != nullptr)
        printf_console("WARNING: %s texture format is not supported, decompressing texture\n", family);
    else
        printf_console("WARNING: Compressed texture format (%d) is not supported, decompressing texture\n", int(format));
}

// DecompressASTC calls this for a block that fails to decode. It only logs, so decoding goes on
// with the next block.
void astc_codec_internal_error(const char* file, int line)
{
    printf_console("ASTCenc: Internal error: File=%s Line=%d\n", file, line);
}

void DecompressASTC(const uint32_t* source, int width, int height, int destinationWidth, int destinationHeight, uint32_t* destination,
                    int blockWidth, int blockHeight)
{
    // Only square blocks of a supported side are decoded; other input leaves the destination
    // untouched.
    if (width < 1 || height < 1 || blockWidth != blockHeight || !astc::IsSupportedBlockSide(blockWidth))
        return;
    const int side = blockWidth;
    // Rounded up so that partly covered edge blocks count: width 10 with side 4 gives 3 blocks.
    const int blocksX = (width + side - 1) / side, blocksY = (height + side - 1) / side;
    uint32_t* image = static_cast<uint32_t*>(VORLA_MALLOC(kMemTempAlloc, size_t(width) * height * 4));
    // Blocks that fail to decode are skipped below, so their pixels stay transparent black.
    std::memset(image, 0, size_t(width) * height * 4);
    // Room for the largest block side, 12.
    uint32_t texels[12 * 12];
    const uint8_t* block = reinterpret_cast<const uint8_t*>(source);
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, block += 16)
        {
            if (!astc::DecodeBlockRGBA8(block, side, reinterpret_cast<uint8_t*>(texels)))
            {
                astc_codec_internal_error(__FILE__, __LINE__);
                // The loop header still moves block on by 16 bytes, so the following blocks stay
                // aligned with their data.
                continue;
            }
            // The part of the block inside the image.
            const int columns = std::min(side, width - bx * side), rows = std::min(side, height - by * side);
            // Edge blocks are cut: with width 10 and side 4, the block at bx 2 starts at pixel 8
            // and copies 2 columns.
            for (int y = 0; y < rows; ++y)
                std::memcpy(image + size_t(by * side + y) * width + size_t(bx) * side, texels + size_t(y) * side, size_t(columns) * 4);
        }
    // Rows are limited to the destination height, but each copies the full width, so
    // destinationWidth must be at least width.
    const int copyRows = std::min(destinationHeight, height);
    for (int y = 0; y < copyRows; ++y)
        std::memcpy(destination + size_t(y) * destinationWidth, image + size_t(y) * width, size_t(width) * 4);
    VORLA_FREE(kMemTempAlloc, image);
}

// ---- PVRTC ----

namespace
{
// The same at both bit rates; only the block width differs, 8 pixels at 2 bits and 4 at 4 bits.
constexpr int kBlockHeightPVRTC = 4;

// The smallest k for which 2^k reaches the shorter side, which is the number of bits the twiddling
// interleaves from column and row. For 8 x 4 blocks it is 2.
uint32_t LowBitCount(uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t m = std::min(blocksX, blocksY);
    uint32_t k = 0;
    while ((1u << k) < m)
        ++k;
    return k;
}

// The two parts use different bits, so adding them merges them. With 8 x 4 blocks, column 5 gives
// 2 + 16 = 18 and row 2 gives 4, so the block is number 22.
uint32_t TwiddleIndex(uint32_t column, uint32_t row, uint32_t blocksX, uint32_t blocksY)
{
    return TwiddleX_PVRTC(column, blocksX, blocksY) + TwiddleY_PVRTC(row, blocksX, blocksY);
}

// Filled by copying 8 bytes of texture data, so the order and size of the fields are the storage
// layout.
struct PVRTCBlock
{
    uint32_t modulation;
    uint32_t color;
};

// Colours A and B of a block: 5-bit red, green, blue and 4-bit alpha.
void Unpack5554Colour(const PVRTCBlock* block, int colours[2][4])
{
    // Colour A is the low half with the mode flag cleared, colour B the high half.
    const uint32_t raw[2] = { block->color & 0xFFFE, block->color >> 16 };
    for (int i = 0; i < 2; ++i)
    {
        // The top bit marks an opaque colour with 5 bits per channel; without it the channels are
        // shorter and 3 bits of alpha are stored.
        if (raw[i] & 0x8000)
        {
            colours[i][0] = int((raw[i] >> 10) & 0x1F);
            colours[i][1] = int((raw[i] >> 5) & 0x1F);
            colours[i][2] = int(raw[i] & 0x1F);
            // The mode flag took the lowest blue bit of colour A, so the top bit is repeated
            // there: 16 becomes 17 and 30 becomes 31.
            if (i == 0)
                colours[0][2] |= colours[0][2] >> 4;
            colours[i][3] = 0xF;
        }
        else
        {
            // The 4 stored bits go into the upper part of a 5-bit value and the top bit is
            // repeated below: 9 becomes 18, then 19.
            colours[i][0] = int((raw[i] >> 7) & 0x1E);
            colours[i][1] = int((raw[i] >> 3) & 0x1E);
            colours[i][0] |= colours[i][0] >> 4;
            colours[i][1] |= colours[i][1] >> 4;
            // Colour A keeps 3 bits of blue (its bit 0 is the mode flag), B keeps 4.
            colours[i][2] = int((raw[i] & 0xF) << 1);
            colours[i][2] |= colours[i][2] >> (i == 0 ? 3 : 4);
            // The lowest alpha bit stays 0, so a translucent colour reaches at most 14, while an
            // opaque one has 15.
            colours[i][3] = int((raw[i] >> 11) & 0xE);
        }
    }
}

// Per pixel of a 2 x 2 block neighbourhood: the modulation value (2-bit
// code) and mode; 2 bits per pixel use 16 x 8 pixels, 4 bits 8 x 8.
struct Modulation
{
    int values[8][16];
    int modes[8][16];
};

// Writes one block's part of the neighbourhood at startX, startY, taking the modulation bits from
// the lowest upwards in row order.
void UnpackModulations(const PVRTCBlock* block, bool twoBit, Modulation& m, int startX, int startY)
{
    uint32_t mode = block->color & 1;
    uint32_t bits = block->modulation;
    if (twoBit && mode)
    {
        // Interpolated: a bit of the first and of the centre stored texel
        // choose among H and V, H only and V only.
        if (bits & 1)
        {
            // Bit 20 is used up as the choice of direction: set means vertical neighbours only
            // (3), clear means horizontal only (2).
            mode = (bits & (1u << 20)) ? 3 : 2;
            // With its low bit spent on the flag, the centre texel repeats its high bit, so its
            // code is 0 or 3.
            if (bits & (1u << 21))
                bits |= 1u << 20;
            else
                bits &= ~(1u << 20);
        }
        // The first texel gave its low bit to the flag tested above and repeats its high bit in
        // the same way.
        if (bits & 2)
            bits |= 1;
        else
            bits &= ~1u;
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                m.modes[y + startY][x + startX] = int(mode);
                // Only every second pixel is stored, in a checkerboard: 16 codes of 2 bits use up
                // the 32 bits. The others keep old values, which ModulationValue does not read in
                // these modes.
                if (((x ^ y) & 1) == 0)
                {
                    m.values[y + startY][x + startX] = int(bits & 3);
                    bits >>= 2;
                }
            }
    }
    else if (twoBit)
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x)
            {
                m.modes[y + startY][x + startX] = int(mode);
                // One bit per pixel selects code 0 or 3, which is pure colour A or pure colour B.
                m.values[y + startY][x + startX] = (bits & 1) ? 3 : 0;
                bits >>= 1;
            }
    }
    else
    {
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                m.modes[y + startY][x + startX] = int(mode);
                m.values[y + startY][x + startX] = int(bits & 3);
                bits >>= 2;
            }
    }
}

// Local coordinates of a pixel inside its 2 x 2 block neighbourhood.
int LocalY(int y)
{
    // Rows 0 to 3 become 4, 5, 2, 3: the first two lie in the lower block of the neighbourhood,
    // the last two in the upper.
    return (y & 3) | ((~y & 2) << 1);
}

int LocalX(int x, bool twoBit)
{
    // Results run from 4 to 11 at 2 bits per pixel and from 2 to 5 at 4 bits, so the neighbours
    // read by ModulationValue stay inside the arrays.
    return twoBit ? ((x & 7) | ((~x & 4) << 1)) : ((x & 3) | ((~x & 2) << 1));
}

// Bilinear blend of the top-left, top-right, bottom-left and bottom-right colours p, q, r and s. u
// and v start at 0 in the middle of the top-left block.
void InterpolateColoursPVRTC(const int p[4], const int q[4], const int r[4], const int s[4], bool twoBit, int x, int y, int result[4])
{
    const int v = LocalY(y) - kBlockHeightPVRTC / 2;
    const int u = LocalX(x, twoBit) - (twoBit ? 4 : 2);
    const int uscale = twoBit ? 8 : 4;
    for (int k = 0; k < 4; ++k)
    {
        const int top = p[k] * uscale + u * (q[k] - p[k]);
        const int bottom = r[k] * uscale + u * (s[k] - r[k]);
        // The sum is scaled by uscale * 4, which is 32 at 2 bits per pixel and 16 at 4 bits; the
        // shifts below take this into account.
        result[k] = top * 4 + v * (bottom - top);
    }
    if (twoBit)
    {
        // Brings 5-bit colour to at most 248 (31 * 32 = 992, shifted by 2) and 4-bit alpha to at
        // most 240 (15 * 32 = 480, shifted by 1).
        for (int k = 0; k < 3; ++k)
            result[k] >>= 2;
        result[3] >>= 1;
    }
    else
    {
        // Here 31 * 16 = 496 becomes 248, and alpha is already at most 15 * 16 = 240, so it needs
        // no shift.
        for (int k = 0; k < 3; ++k)
            result[k] >>= 1;
    }
    // Repeats the top bits in the low ones to reach the full range: 248 + 7 and, for alpha, 240 +
    // 15 both give 255.
    for (int k = 0; k < 3; ++k)
        result[k] += result[k] >> 5;
    result[3] += result[3] >> 4;
}

// Returns the share of colour B in eighths, from 0 to 8. punchThrough tells the caller to clear
// the alpha.
int ModulationValue(const Modulation& m, bool twoBit, int x, int y, bool& punchThrough)
{
    static const int kRepeat0[4] = { 0, 3, 5, 8 };
    static const int kRepeat1[4] = { 0, 4, 4, 8 };
    const int ly = LocalY(y), lx = LocalX(x, twoBit);
    punchThrough = false;
    const int mode = m.modes[ly][lx];
    if (mode == 0)
        return kRepeat0[m.values[ly][lx]];
    if (twoBit)
    {
        // These positions hold stored codes; the others are averaged from neighbours, which are
        // all stored positions.
        if (((lx ^ ly) & 1) == 0)
            return kRepeat0[m.values[ly][lx]];
        // The added 2 rounds to nearest: neighbours 0, 3, 5 and 8 give (16 + 2) / 4 = 4.
        if (mode == 1)
            return (kRepeat0[m.values[ly - 1][lx]] + kRepeat0[m.values[ly + 1][lx]] + kRepeat0[m.values[ly][lx - 1]] +
                    kRepeat0[m.values[ly][lx + 1]] + 2) / 4;
        if (mode == 2)
            return (kRepeat0[m.values[ly][lx - 1]] + kRepeat0[m.values[ly][lx + 1]] + 1) / 2;
        return (kRepeat0[m.values[ly - 1][lx]] + kRepeat0[m.values[ly + 1][lx]] + 1) / 2;
    }
    // At 4 bits per pixel in mode 1, codes 1 and 2 both blend half and half, but code 2 also makes
    // the pixel transparent.
    punchThrough = m.values[ly][lx] == 2;
    return kRepeat1[m.values[ly][lx]];
}

int Wrap(int v, int size)
{
    // The remainder of a negative number is negative in C++, so -2 with size 16 gives -2 and is
    // moved to 14.
    v %= size;
    return v < 0 ? v + size : v;
}
} // namespace

// Column bits go to the odd positions of the index and row bits to the even ones. Bits beyond the
// k shared ones follow unmixed above them, for the longer side only.
uint32_t TwiddleX_PVRTC(uint32_t column, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t k = LowBitCount(blocksX, blocksY);
    uint32_t out = 0;
    for (uint32_t bit = 0; bit < k; ++bit)
        if (column & (1u << bit))
            out |= 1u << (2 * bit + 1);
    if (blocksX > blocksY)
        out |= (column >> k) << (2 * k);
    return out;
}

uint32_t TwiddleY_PVRTC(uint32_t row, uint32_t blocksX, uint32_t blocksY)
{
    const uint32_t k = LowBitCount(blocksX, blocksY);
    uint32_t out = 0;
    for (uint32_t bit = 0; bit < k; ++bit)
        if (row & (1u << bit))
            out |= 1u << (2 * bit);
    if (blocksX <= blocksY)
        out |= (row >> k) << (2 * k);
    return out;
}

void DecompressPVRTC(const uint8_t* source, bool twoBit, int width, int height, int destinationWidth, uint8_t* destination)
{
    if (width < 1 || height < 1)
        return;
    const int blockWidth = twoBit ? 8 : 4;
    // Wrapping needs two blocks per axis, so a 4 x 4 image at 4 bits per pixel still reads 2 x 2
    // blocks.
    const int blocksX = std::max(width / blockWidth, 2);
    const int blocksY = std::max(height / kBlockHeightPVRTC, 2);
    const int decodedWidth = blocksX * blockWidth, decodedHeight = blocksY * kBlockHeightPVRTC;
    // Block counts that are not powers of two twiddle past the data; such
    // blocks read as zero instead of memory beyond it.
    const uint32_t blockCount = uint32_t(blocksX) * uint32_t(blocksY);
    auto blockAt = [&](int bx, int by) {
        PVRTCBlock block = {};
        const uint32_t index = TwiddleIndex(uint32_t(bx), uint32_t(by), uint32_t(blocksX), uint32_t(blocksY));
        if (index < blockCount)
            std::memcpy(&block, source + size_t(index) * 8, 8);
        return block;
    };
    Modulation modulation;
    int colours[2][2][2][4];
    // Wrapped block positions are never negative, so -1 forces a load for the first pixel.
    int previous[2] = { -1, -1 };
    const int rows = std::min(height, decodedHeight), columns = std::min(width, decodedWidth);
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // The top-left block of the pixel's neighbourhood, wrapping around.
            const int bx = Wrap(x - blockWidth / 2, decodedWidth) / blockWidth;
            // Shifting by half a block puts the pixel between block centres. With 4 block rows, y
            // 0 wraps to 14 and gives row 3, whose lower partner is row 0.
            const int by = Wrap(y - kBlockHeightPVRTC / 2, decodedHeight) / kBlockHeightPVRTC;
            if (bx != previous[0] || by != previous[1])
            {
                for (int i = 0; i < 2; ++i)
                    for (int j = 0; j < 2; ++j)
                    {
                        const PVRTCBlock block = blockAt((bx + j) % blocksX, (by + i) % blocksY);
                        Unpack5554Colour(&block, colours[i][j]);
                        // Overwrites this block's quarter of the shared modulation arrays, so all
                        // four must be unpacked before a pixel is read.
                        UnpackModulations(&block, twoBit, modulation, j * blockWidth, i * kBlockHeightPVRTC);
                    }
                previous[0] = bx;
                previous[1] = by;
            }
            int a[4], b[4];
            // a and b are the blended colours A and B at this pixel; the modulation then mixes the
            // two.
            InterpolateColoursPVRTC(colours[0][0][0], colours[0][1][0], colours[1][0][0], colours[1][1][0], twoBit, x, y, a);
            InterpolateColoursPVRTC(colours[0][0][1], colours[0][1][1], colours[1][0][1], colours[1][1][1], twoBit, x, y, b);
            bool punchThrough = false;
            const int mod = ModulationValue(modulation, twoBit, x, y, punchThrough);
            uint8_t* out = destination + (size_t(y) * destinationWidth + x) * 4;
            // A weight of 0 gives a and 8 gives b. With a 255, b 0 and weight 3 the result is
            // (2040 - 765) >> 3 = 159.
            for (int k = 0; k < 4; ++k)
                out[k] = uint8_t((a[k] * 8 + mod * (b[k] - a[k])) >> 3);
            if (punchThrough)
                out[3] = 0;
        }
}

bool DecompressNativeTextureFormat(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, const uint32_t* source,
                                   int destinationWidth, int destinationHeight, uint32_t* destination)
{
    switch (sourceFormat)
    {
        // RGB and RGBA share a decoder because each block colour itself says whether it is opaque.
        // No destination height is passed, so the destination must hold height rows.
        case kTexFormatPVRTC_RGB2:
        case kTexFormatPVRTC_RGBA2:
            DecompressPVRTC(reinterpret_cast<const uint8_t*>(source), true, width, height, destinationWidth, reinterpret_cast<uint8_t*>(destination));
            return true;
        case kTexFormatPVRTC_RGB4:
        case kTexFormatPVRTC_RGBA4:
            DecompressPVRTC(reinterpret_cast<const uint8_t*>(source), false, width, height, destinationWidth, reinterpret_cast<uint8_t*>(destination));
            return true;
        // ETC2 extends the older ETC format, so one decoder reads both.
        case kTexFormatETC_RGB4:
        case kTexFormatETC2_RGB:
            DecompressETC2_RGB(destinationFormat, false, destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        case kTexFormatEAC_R:
            DecompressEAC_R_R001(destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        case kTexFormatEAC_RG:
            DecompressEAC_RG_RG01(destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        case kTexFormatETC2_RGBA1:
            DecompressETC2_RGBA1(destinationFormat, false, destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        case kTexFormatETC2_RGBA8:
            DecompressETC2_RGBA8(destinationFormat, false, destination, source, width, height, destinationWidth, destinationHeight);
            return true;
        default:
            break;
    }
    if (sourceFormat >= kTexFormatASTC_RGB_4x4 && sourceFormat <= kTexFormatASTC_RGBA_12x12)
    {
        static const int kSides[6] = { 4, 5, 6, 8, 10, 12 };
        // The RGB and RGBA groups list the same six sizes in the same order: format 57 gives 9 % 6
        // = 3, which is side 8.
        const int side = kSides[(sourceFormat - kTexFormatASTC_RGB_4x4) % 6];
        DecompressASTC(source, width, height, destinationWidth, destinationHeight, destination, side, side);
        return true;
    }
    return false;
}

// The level number is not used, so width and height must already be those of the level.
bool DecompressNativeTextureFormatWithMipLevel(TextureFormat sourceFormat, TextureFormat destinationFormat, int width, int height, int,
                                               const uint32_t* source, int destinationWidth, int destinationHeight, uint32_t* destination)
{
    return DecompressNativeTextureFormat(sourceFormat, destinationFormat, width, height, source, destinationWidth, destinationHeight, destination);
}
