/*
 * Decodes 8-byte ETC2 colour and EAC blocks into a 4 x 4 scratch block and writes that to the
 * destination in the wanted pixel format. Each public entry describes its format to
 * DecompressETC2Dispatch as one or two halves: a byte offset, a kind of decoding and a writer. The
 * dispatcher walks the blocks in row order, and for each half DecodeHalf fills the scratch before
 * the writer stores it. Both halves share that scratch and the same destination pixels, so their
 * order matters for some formats. A separate pair of functions rebuilds normal maps in place.
 */
#include "Runtime/Graphics/ETC2Decompression.h"

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Graphics/Image.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Rows are chosen by a 3-bit table number, columns by the 2-bit pixel index: small plus, large
// plus, small minus, large minus. Table 2 with index 3 gives -29.
const int modifierLUT[8][4] = {
    { 2, 8, -2, -8 }, { 5, 17, -5, -17 }, { 9, 29, -9, -29 }, { 13, 42, -13, -42 },
    { 18, 60, -18, -60 }, { 24, 80, -24, -80 }, { 33, 106, -33, -106 }, { 47, 183, -47, -183 },
};
// Distances between the paint colours of T and H modes, chosen by a 3-bit index.
const int distTable[8] = { 3, 6, 11, 16, 23, 32, 41, 64 };
// Rows are chosen by a 4-bit table number and columns by a 3-bit pixel index; EACBlock scales the
// entry by the block's multiplier.
const int EACmodifierLUT[16][8] = {
    { -3, -6, -9, -15, 2, 5, 8, 14 }, { -3, -7, -10, -13, 2, 6, 9, 12 }, { -2, -5, -8, -13, 1, 4, 7, 12 },
    { -2, -4, -6, -13, 1, 3, 5, 12 }, { -3, -6, -8, -12, 2, 5, 7, 11 }, { -3, -7, -9, -11, 2, 6, 8, 10 },
    { -4, -7, -8, -11, 3, 6, 7, 10 }, { -3, -5, -8, -11, 2, 4, 7, 10 }, { -2, -6, -8, -10, 1, 5, 7, 9 },
    { -2, -5, -8, -10, 1, 4, 7, 9 }, { -2, -4, -8, -10, 1, 3, 7, 9 }, { -2, -5, -7, -10, 1, 4, 6, 9 },
    { -3, -4, -7, -10, 2, 3, 6, 9 }, { -1, -2, -3, -10, 0, 1, 2, 9 }, { -4, -6, -8, -9, 3, 5, 7, 8 },
    { -3, -5, -7, -9, 2, 4, 6, 8 },
};

// 16 RGBA pixels of one 4 x 4 block, pixel (x, y) at 4y + x; EAC values in byte 0.
typedef uint8_t Scratch[16][4];

// How a colour block treats alpha: bit 33 read as the opaque flag, alpha fixed at 255, or alpha
// supplied by a separate EAC half.
enum AlphaMode
{
    kAlphaPunchThrough = 0,
    kAlphaOpaque = 1,
    kAlphaFromEAC = 2,
};

// Puts the first byte in bits 63 to 56, so that the bit positions used by the decoders hold on a
// CPU of either byte order.
uint64_t ReadBigEndian64(const uint8_t* p)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Returns bits high to low, both included, moved down to bit 0. The field must be narrower than 64
// bits, as a shift by 64 is undefined.
uint32_t Bits(uint64_t v, int high, int low)
{
    return uint32_t((v >> low) & ((uint64_t(1) << (high - low + 1)) - 1));
}

uint8_t Clamp255(int v)
{
    return uint8_t(std::clamp(v, 0, 255));
}

// These widen a value to 8 bits by repeating its top bits below it, so that zero stays 0 and the
// maximum becomes 255. Extend4 turns 0xA into 0xAA; Extend5 turns 16 into 128 | 4 = 132 and 31
// into 255.
uint8_t Extend4(uint32_t v) { return uint8_t((v << 4) | v); }
uint8_t Extend5(uint32_t v) { return uint8_t((v << 3) | (v >> 2)); }
uint8_t Extend6(uint32_t v) { return uint8_t((v << 2) | (v >> 4)); }
uint8_t Extend7(uint32_t v) { return uint8_t((v << 1) | (v >> 6)); }

// The 2-bit index of pixel (x, y): most significant bit at 16 + 4x + y.
int PixelIndex(uint64_t v, int x, int y)
{
    // Pixels are numbered down the columns here, while the scratch is stored by rows: pixel (1, 2)
    // has bits 22 and 6 but sits at scratch index 9.
    const int p = x * 4 + y;
    return int((((v >> (16 + p)) & 1) << 1) | ((v >> p) & 1));
}

// Takes the colours as int because base plus modifier may leave the byte range; they are clamped
// here, not wrapped.
void SetPixel(Scratch& s, int x, int y, int r, int g, int b, uint8_t a)
{
    uint8_t* px = s[y * 4 + x];
    px[0] = Clamp255(r);
    px[1] = Clamp255(g);
    px[2] = Clamp255(b);
    px[3] = a;
}

// Blends three colours: one at the origin, one reached at x = 4 and one at y = 4, the last two
// lying just outside the block. With red 0 at the origin, 255 horizontally and 0 vertically, x = 1
// gives (255 + 2) >> 2 = 64 and x = 3 gives 191. The added 2 rounds to nearest.
void DecodePlanar(uint64_t v, Scratch& out, uint8_t alpha)
{
    const int ro = Extend6(Bits(v, 62, 57));
    // The fields are split around bits that carry no colour. Those bits keep the red and green
    // sums in range and push blue out of it, which is how the block selects planar mode.
    const int go = Extend7((Bits(v, 56, 56) << 6) | Bits(v, 54, 49));
    const int bo = Extend6((Bits(v, 48, 48) << 5) | (Bits(v, 44, 43) << 3) | Bits(v, 41, 39));
    const int rh = Extend6((Bits(v, 38, 34) << 1) | Bits(v, 32, 32));
    const int gh = Extend7(Bits(v, 31, 25));
    const int bh = Extend6(Bits(v, 24, 19));
    const int rv = Extend6(Bits(v, 18, 13));
    const int gv = Extend7(Bits(v, 12, 6));
    const int bv = Extend6(Bits(v, 5, 0));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            SetPixel(out, x, y, (x * (rh - ro) + y * (rv - ro) + 4 * ro + 2) >> 2, (x * (gh - go) + y * (gv - go) + 4 * go + 2) >> 2,
                     (x * (bh - bo) + y * (bv - bo) + 4 * bo + 2) >> 2, alpha);
}

// T and H modes: four paint colours chosen by the pixel index.
void DecodePaint(uint64_t v, const int paint[4][3], Scratch& out, bool punchThrough)
{
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            const int index = PixelIndex(v, x, y);
            // Index 2 clears colour as well as alpha, so the pixel becomes (0, 0, 0, 0).
            if (punchThrough && index == 2)
                std::memset(out[y * 4 + x], 0, 4);
            else
                SetPixel(out, x, y, paint[index][0], paint[index][1], paint[index][2], 255);
        }
}

// Decodes one colour block. The mode is not stored directly: outside individual mode, a base plus
// delta that leaves 0 to 31 selects T mode for red, H mode for green and planar for blue. The
// tests must stay in that order, because a block whose red overflows is T mode whatever its green
// and blue do.
void ETC2Block(uint64_t v, AlphaMode mode, Scratch& out)
{
    // Punch-through blocks have no individual mode, since bit 33 has another meaning there.
    const bool differential = Bits(v, 33, 33) != 0 || mode == kAlphaPunchThrough;
    // With punch-through alpha the differential bit is the opaque flag.
    const bool transparentIndex2 = mode == kAlphaPunchThrough && Bits(v, 33, 33) == 0;
    // Under EAC the alpha written here is a filler: the writers paired with that mode store three
    // colour channels and keep the alpha of the first half.
    const uint8_t alpha = mode == kAlphaFromEAC ? 0 : 255;
    int base[2][3];
    if (!differential)
    {
        // Individual mode: two independent colours of 4 bits per channel, one for each sub-block.
        base[0][0] = Extend4(Bits(v, 63, 60));
        base[1][0] = Extend4(Bits(v, 59, 56));
        base[0][1] = Extend4(Bits(v, 55, 52));
        base[1][1] = Extend4(Bits(v, 51, 48));
        base[0][2] = Extend4(Bits(v, 47, 44));
        base[1][2] = Extend4(Bits(v, 43, 40));
    }
    else
    {
        const int r = int(Bits(v, 63, 59)), g = int(Bits(v, 55, 51)), b = int(Bits(v, 47, 43));
        // Reads three bits as a signed number from -4 to 3: 7 becomes 3 - 4 = -1, and 3 becomes 7
        // - 4 = 3.
        auto delta = [&](int high) { return int(Bits(v, high, high - 2) ^ 4) - 4; };
        const int r2 = r + delta(58), g2 = g + delta(50), b2 = b + delta(42);
        // For example, red 31 with delta 1 gives 32 and lands here. The bits are then read afresh
        // as two 4-bit colours and a distance; r, g and b no longer mean anything.
        if (r2 < 0 || r2 > 31)
        {
            // T mode.
            const int c1[3] = { Extend4((Bits(v, 60, 59) << 2) | Bits(v, 57, 56)), Extend4(Bits(v, 55, 52)), Extend4(Bits(v, 51, 48)) };
            const int c2[3] = { Extend4(Bits(v, 47, 44)), Extend4(Bits(v, 43, 40)), Extend4(Bits(v, 39, 36)) };
            // Bits 35 and 34 lead and bit 32 ends the index, stepping over bit 33: 2 and 1 give
            // index 5, distance 32.
            const int d = distTable[(Bits(v, 35, 34) << 1) | Bits(v, 32, 32)];
            int paint[4][3];
            for (int c = 0; c < 3; ++c)
            {
                paint[0][c] = c1[c];
                // The first colour stands alone, and the second makes three paints along a line.
                // Values outside 0 to 255 are left for SetPixel to clamp.
                paint[1][c] = c2[c] + d;
                paint[2][c] = c2[c];
                paint[3][c] = c2[c] - d;
            }
            DecodePaint(v, paint, out, transparentIndex2);
            if (mode == kAlphaFromEAC)
                for (auto& px : out)
                    px[3] = 0;
            return;
        }
        if (g2 < 0 || g2 > 31)
        {
            // H mode.
            const uint32_t r1 = Bits(v, 62, 59), g1 = (Bits(v, 58, 56) << 1) | Bits(v, 52, 52), b1 = (Bits(v, 51, 51) << 3) | Bits(v, 49, 47);
            const uint32_t rr2 = Bits(v, 46, 43), gg2 = Bits(v, 42, 39), bb2 = Bits(v, 38, 35);
            // Two bits of the distance index are stored; the third comes from the order of the two
            // colours. Bit 34 set, bit 32 clear and the first colour not below the second give 4 +
            // 1 = 5.
            uint32_t index = (Bits(v, 34, 34) << 2) | (Bits(v, 32, 32) << 1);
            if (((r1 << 8) | (g1 << 4) | b1) >= ((rr2 << 8) | (gg2 << 4) | bb2))
                index |= 1;
            const int d = distTable[index];
            const int c1[3] = { Extend4(r1), Extend4(g1), Extend4(b1) };
            const int c2[3] = { Extend4(rr2), Extend4(gg2), Extend4(bb2) };
            int paint[4][3];
            for (int c = 0; c < 3; ++c)
            {
                // Unlike T mode, both colours are spread by the distance, giving two pairs.
                paint[0][c] = c1[c] + d;
                paint[1][c] = c1[c] - d;
                paint[2][c] = c2[c] + d;
                paint[3][c] = c2[c] - d;
            }
            DecodePaint(v, paint, out, transparentIndex2);
            if (mode == kAlphaFromEAC)
                for (auto& px : out)
                    px[3] = 0;
            return;
        }
        if (b2 < 0 || b2 > 31)
        {
            DecodePlanar(v, out, alpha);
            return;
        }
        // The plain differential case. Red 16 with delta -1 gives bases 132 and 123 after
        // widening.
        base[0][0] = Extend5(uint32_t(r));
        base[1][0] = Extend5(uint32_t(r2));
        base[0][1] = Extend5(uint32_t(g));
        base[1][1] = Extend5(uint32_t(g2));
        base[0][2] = Extend5(uint32_t(b));
        base[1][2] = Extend5(uint32_t(b2));
    }
    // One modifier table for each sub-block, in the same order as the bases.
    const int table[2] = { int(Bits(v, 39, 37)), int(Bits(v, 36, 34)) };
    const bool flip = Bits(v, 32, 32) != 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
        {
            // Flipped blocks split into an upper and a lower half, the others into a left and a
            // right one.
            const int sub = flip ? (y >= 2) : (x >= 2);
            const int index = PixelIndex(v, x, y);
            if (transparentIndex2 && index == 2)
            {
                std::memset(out[y * 4 + x], 0, 4);
                continue;
            }
            // Without the opaque flag the modifiers of indices 0 and 2 are 0.
            const int modifier = transparentIndex2 && index == 0 ? 0 : modifierLUT[table[sub]][index];
            SetPixel(out, x, y, base[sub][0] + modifier, base[sub][1] + modifier, base[sub][2] + modifier, alpha);
        }
}

// Decodes sixteen 8-bit values from a base, a multiplier and a modifier row. Just byte 0 of each
// scratch pixel is set; bytes 1 to 3 keep what was there, so the writers paired with it must take
// their value from byte 0.
void EACBlock(uint64_t v, Scratch& out)
{
    const int base = int(Bits(v, 63, 56));
    const int multiplier = int(Bits(v, 55, 52));
    const int* modifiers = EACmodifierLUT[Bits(v, 51, 48)];
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 4; ++y)
        {
            const int p = x * 4 + y;
            // The 3-bit indices run down from bit 47, column by column: pixel number 0 uses bits
            // 47 to 45, number 15 bits 2 to 0.
            const int index = int(Bits(v, 47 - 3 * p, 45 - 3 * p));
            out[y * 4 + x][0] = Clamp255(base + modifiers[index] * multiplier);
        }
}

// One half of a block: where its 8 bytes start, how it decodes, how it is written.
enum HalfKind
{
    kHalfColorOpaque,
    kHalfColorPunchThrough,
    kHalfColorUnderEAC,
    kHalfEAC,
};

// Stores the scratch pixels of one block. The pitch is in bytes; columns and rows may be 0 for a
// block that falls outside the destination.
typedef void (*Writer)(const Scratch& s, uint8_t* destination, size_t pitch, int columns, int rows);

struct Half
{
    int offset;
    HalfKind kind;
    Writer writer;
};

// Low byte first whatever the CPU, and with no alignment demanded of the destination.
void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

uint32_t Load16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

template<class PixelFunction>
void ForArea(const Scratch& s, uint8_t* destination, size_t pitch, int columns, int rows, int bytes, PixelFunction f)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
            f(s[y * 4 + x], destination + pitch * y + size_t(x) * bytes);
}

// Destination pixel (x, y) from the block's 2 x 2 group at (2x, 2y).
template<class PixelFunction>
void ForAreaDownscaled(const Scratch& s, uint8_t* destination, size_t pitch, int columns, int rows, PixelFunction f)
{
    // Columns and rows must not exceed 2: group (1, 1) already ends at pixel (3, 3), the last of
    // the scratch.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < columns; ++x)
        {
            // A truncated mean of each channel. In a group of three opaque white pixels and one
            // transparent one, colour and alpha alike become 765 >> 2 = 191.
            uint8_t avg[4];
            for (int c = 0; c < 4; ++c)
                avg[c] = uint8_t((s[(2 * y) * 4 + 2 * x][c] + s[(2 * y) * 4 + 2 * x + 1][c] + s[(2 * y + 1) * 4 + 2 * x][c] +
                                  s[(2 * y + 1) * 4 + 2 * x + 1][c]) >> 2);
            f(avg, destination + pitch * y + size_t(x) * 4);
        }
}

void WriteRGB565(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    // Drops low bits without rounding: (255, 128, 0) gives 0xF800 | 0x0400 = 0xFC00.
    ForArea(s, d, pitch, columns, rows, 2, [](const uint8_t* px, uint8_t* o) { Store16(o, ((px[0] >> 3) << 11) | ((px[1] >> 2) << 5) | (px[2] >> 3)); });
}

void WriteRGBA4444(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    ForArea(s, d, pitch, columns, rows, 2,
            [](const uint8_t* px, uint8_t* o) { Store16(o, ((px[0] >> 4) << 12) | ((px[1] >> 4) << 8) | ((px[2] >> 4) << 4) | (px[3] >> 4)); });
}

void WriteRGB444KeepAlpha(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    ForArea(s, d, pitch, columns, rows, 2, [](const uint8_t* px, uint8_t* o) {
        // Reads the destination back for the alpha that WriteA4Bit left in the low four bits, so
        // it has to run after that writer.
        Store16(o, ((px[0] >> 4) << 12) | ((px[1] >> 4) << 8) | ((px[2] >> 4) << 4) | (Load16(o) & 0xF));
    });
}

void WriteA4Bit(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    // Overwrites the whole 16-bit pixel and leaves the colour bits zero for the colour half to
    // fill.
    ForArea(s, d, pitch, columns, rows, 2, [](const uint8_t* px, uint8_t* o) { Store16(o, px[0] >> 4); });
}

void WriteRGBA8888(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    ForArea(s, d, pitch, columns, rows, 4, [](const uint8_t* px, uint8_t* o) { std::memcpy(o, px, 4); });
}

// With KeepAlpha the fourth byte is left untouched, as the EAC half has already stored it;
// otherwise the pixel is made opaque.
template<bool KeepAlpha>
void WriteRGB888(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    ForArea(s, d, pitch, columns, rows, 4, [](const uint8_t* px, uint8_t* o) {
        std::memcpy(o, px, 3);
        if (!KeepAlpha)
            o[3] = 255;
    });
}

template<int Channel>
void WriteChannelRGBA8888(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    ForArea(s, d, pitch, columns, rows, 4, [](const uint8_t* px, uint8_t* o) { o[Channel] = px[0]; });
}

// Stores the whole pixel, clearing green and blue. In the two-channel format it must therefore run
// before the writer of green.
void WriteSingleChannelRGBA(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    ForArea(s, d, pitch, columns, rows, 4, [](const uint8_t* px, uint8_t* o) {
        o[0] = px[0];
        o[1] = 0;
        o[2] = 0;
        o[3] = 255;
    });
}

template<bool KeepAlpha>
void WriteRGB888Downscaled(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    ForAreaDownscaled(s, d, pitch, columns, rows, [](const uint8_t* px, uint8_t* o) {
        std::memcpy(o, px, 3);
        if (!KeepAlpha)
            o[3] = 255;
    });
}

void WriteRGBA8888Downscaled(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    ForAreaDownscaled(s, d, pitch, columns, rows, [](const uint8_t* px, uint8_t* o) { std::memcpy(o, px, 4); });
}

template<int Channel>
void WriteChannelRGBA8888Downscaled(const Scratch& s, uint8_t* d, size_t pitch, int columns, int rows)
{
    ForAreaDownscaled(s, d, pitch, columns, rows, [](const uint8_t* px, uint8_t* o) { o[Channel] = px[0]; });
}

void DecodeHalf(const uint8_t* block, const Half& half, Scratch& scratch)
{
    const uint64_t v = ReadBigEndian64(block + half.offset);
    switch (half.kind)
    {
        case kHalfColorOpaque: ETC2Block(v, kAlphaOpaque, scratch); break;
        case kHalfColorPunchThrough: ETC2Block(v, kAlphaPunchThrough, scratch); break;
        case kHalfColorUnderEAC: ETC2Block(v, kAlphaFromEAC, scratch); break;
        case kHalfEAC: EACBlock(v, scratch); break;
    }
}

// The block walk: each block's halves are decoded and written in order into
// the block's (clipped) destination area.
void DecompressETC2Dispatch(void* destination, const void* source, int width, int height, int destinationWidth, int destinationHeight,
                            int pixelBytes, int blockBytes, const Half& first, const Half* second)
{
    // Rounded up, since a partly used block is still stored in full: a width of 10 takes 3 blocks.
    const int blocksX = (width + 3) / 4, blocksY = (height + 3) / 4;
    const size_t pitch = size_t(destinationWidth) * pixelBytes;
    // Derived from the sizes and not from the writer, so an averaging writer has to be paired with
    // a reduced destination.
    const bool half = destinationWidth < width || destinationHeight < height;
    const int side = half ? 2 : 4;
    // When both image sizes are multiples of 4 the clipping is skipped, and the destination must
    // then hold each block's full area.
    const bool whole = width % 4 == 0 && height % 4 == 0;
    Scratch* scratch = static_cast<Scratch*>(VORLA_MALLOC(kMemTempAlloc, sizeof(Scratch)));
    const uint8_t* block = static_cast<const uint8_t*>(source);
    for (int by = 0; by < blocksY; ++by)
        for (int bx = 0; bx < blocksX; ++bx, block += blockBytes)
        {
            int columns = side, rows = side;
            if (!whole)
            {
                // With a width of 10 at full size, the third block keeps 10 - 8 = 2 columns;
                // reduced to 5, it keeps 5 - 4 = 1.
                columns = std::clamp(destinationWidth - side * bx, 0, side);
                rows = std::clamp(destinationHeight - side * by, 0, side);
            }
            uint8_t* area = static_cast<uint8_t*>(destination) + pitch * size_t(side * by) + size_t(side * bx) * pixelBytes;
            // The first half must be written out before the second is decoded, because both use
            // the same scratch.
            DecodeHalf(block, first, *scratch);
            first.writer(*scratch, area, pitch, columns, rows);
            if (second != nullptr)
            {
                DecodeHalf(block, *second, *scratch);
                second->writer(*scratch, area, pitch, columns, rows);
            }
        }
    VORLA_FREE(kMemTempAlloc, scratch);
}
} // namespace

void DecompressETC2_RGB8_RGB565(void* d, const void* s, int w, int h, int dw, int dh)
{
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 2, 8, { 0, kHalfColorOpaque, &WriteRGB565 }, nullptr);
}

void DecompressETC2_RGB8_RGBA8888(void* d, const void* s, int w, int h, int dw, int dh)
{
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 4, 8, { 0, kHalfColorOpaque, &WriteRGB888<false> }, nullptr);
}

void DecompressETC2_RGB8_RGBA8888_Downscaled(void* d, const void* s, int w, int h, int dw, int dh)
{
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 4, 8, { 0, kHalfColorOpaque, &WriteRGB888Downscaled<false> }, nullptr);
}

void DecompressETC2_RGB8A1_RGBA4444(void* d, const void* s, int w, int h, int dw, int dh)
{
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 2, 8, { 0, kHalfColorPunchThrough, &WriteRGBA4444 }, nullptr);
}

void DecompressETC2_RGB8A1_RGBA8888(void* d, const void* s, int w, int h, int dw, int dh)
{
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 4, 8, { 0, kHalfColorPunchThrough, &WriteRGBA8888 }, nullptr);
}

void DecompressETC2_RGB8A1_RGBA8888_Downscaled(void* d, const void* s, int w, int h, int dw, int dh)
{
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 4, 8, { 0, kHalfColorPunchThrough, &WriteRGBA8888Downscaled }, nullptr);
}

void DecompressETC2_RGBA8_RGBA4444(void* d, const void* s, int w, int h, int dw, int dh)
{
    // The alpha block comes first in the 16 bytes and the colour block at byte 8. The order of
    // writing matters here, since the colour writer merges with the stored alpha.
    const Half colour = { 8, kHalfColorUnderEAC, &WriteRGB444KeepAlpha };
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 2, 16, { 0, kHalfEAC, &WriteA4Bit }, &colour);
}

void DecompressETC2_RGBA8_RGBA8888(void* d, const void* s, int w, int h, int dw, int dh)
{
    const Half colour = { 8, kHalfColorUnderEAC, &WriteRGB888<true> };
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 4, 16, { 0, kHalfEAC, &WriteChannelRGBA8888<3> }, &colour);
}

void DecompressETC2_RGBA8_RGBA8888_Downscaled(void* d, const void* s, int w, int h, int dw, int dh)
{
    const Half colour = { 8, kHalfColorUnderEAC, &WriteRGB888Downscaled<true> };
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 4, 16, { 0, kHalfEAC, &WriteChannelRGBA8888Downscaled<3> }, &colour);
}

void DecompressEAC_R_R001(void* d, const void* s, int w, int h, int dw, int dh)
{
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 4, 8, { 0, kHalfEAC, &WriteSingleChannelRGBA }, nullptr);
}

void DecompressEAC_RG_RG01(void* d, const void* s, int w, int h, int dw, int dh)
{
    // Red fills the pixel first, then green replaces byte 1 alone.
    const Half green = { 8, kHalfEAC, &WriteChannelRGBA8888<1> };
    DecompressETC2Dispatch(d, s, w, h, dw, dh, 4, 16, { 0, kHalfEAC, &WriteSingleChannelRGBA }, &green);
}

// For RGBA32, halfSize picks the averaging writer, while the block walk judges by the sizes, so
// the two must agree. RGB565 has a single writer and ignores the flag.
void DecompressETC2_RGB(TextureFormat f, bool halfSize, void* d, const void* s, int w, int h, int dw, int dh)
{
    if (f == kTexFormatRGB565)
        DecompressETC2_RGB8_RGB565(d, s, w, h, dw, dh);
    else if (f == kTexFormatRGBA32)
        (halfSize ? DecompressETC2_RGB8_RGBA8888_Downscaled : DecompressETC2_RGB8_RGBA8888)(d, s, w, h, dw, dh);
}

void DecompressETC2_RGBA1(TextureFormat f, bool halfSize, void* d, const void* s, int w, int h, int dw, int dh)
{
    if (f == kTexFormatRGBA4444)
        DecompressETC2_RGB8A1_RGBA4444(d, s, w, h, dw, dh);
    else if (f == kTexFormatRGBA32)
        (halfSize ? DecompressETC2_RGB8A1_RGBA8888_Downscaled : DecompressETC2_RGB8A1_RGBA8888)(d, s, w, h, dw, dh);
}

void DecompressETC2_RGBA8(TextureFormat f, bool halfSize, void* d, const void* s, int w, int h, int dw, int dh)
{
    if (f == kTexFormatRGBA4444)
        DecompressETC2_RGBA8_RGBA4444(d, s, w, h, dw, dh);
    else if (f == kTexFormatRGBA32)
        (halfSize ? DecompressETC2_RGBA8_RGBA8888_Downscaled : DecompressETC2_RGBA8_RGBA8888)(d, s, w, h, dw, dh);
}

void ConvertDXT5nmNormalMapToPlain(unsigned char* pixels, int count)
{
    for (int i = 0; i < count; ++i, pixels += 4)
    {
        const float x = float(pixels[3]) / 255.0f * 2.0f - 1.0f;
        const float y = float(pixels[1]) / 255.0f * 2.0f - 1.0f;
        // The squared z of a unit normal. Rounded or filtered x and y can make it negative, for
        // example 255 in both gives 1 - 1 - 1 = -1; z is then 0 and the root is not taken.
        const float square = 1.0f - x * x - y * y;
        const float z = square > 0.0f ? std::sqrt(square) * 255.0f : 0.0f;
        // Byte 3 holds x and has to be copied before it is overwritten with 255.
        pixels[0] = pixels[3];
        pixels[2] = uint8_t(std::min(255u, uint32_t(z)));
        pixels[3] = 255;
    }
}

void ConvertDXT5nmNormalMapToPlain(ImageReference& image)
{
    // An invalid image is left alone. The pixel format is not checked here: it must have 4 bytes
    // per pixel.
    if (image.IsValid())
        ConvertDXT5nmNormalMapToPlain(image.GetImageData(), image.GetWidth() * image.GetHeight());
}
