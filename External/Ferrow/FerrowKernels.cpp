/*
 * Provides the kernels that process one row of pixels, and the tables through which callers find
 * them. Small layout structs decode and encode a single pixel, templates such as RemapGeneric turn
 * them into row loops, and constexpr builders collect the instantiations into tables.
 * IntegerFormatIndex or FloatFormatIndex turns a texture format number into the index used for
 * lookup, so format lists, type maps and kernel tables must keep the same order. Kernels check
 * nothing and rely on the caller for valid rows. The one piece of shared data written at run time
 * is palmono, which EnsurePalmono fills.
 */
#include "External/Ferrow/FerrowKernels.h"

#include "Runtime/Math/FloatToHalfConverter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <utility>

namespace fwcore
{
// Columns 0 to 2 hold the grey share of an 8-bit r, g or b value; column 3 is not read by Grey.
// Until EnsurePalmono has run, the table is all zero and I8 output would come out black.
uint8_t palmono[256][4];

// call_once makes concurrent first callers wait until the table is complete; later calls do no
// work.
void EnsurePalmono()
{
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < 256; ++i)
        {
            // Each share is truncated on its own, so a sum can fall short of its input: 255 gives
            // 76 + 149 + 29 = 254. White therefore becomes 254 in I8, and the sum of three shares
            // always fits a byte.
            palmono[i][0] = uint8_t(int(float(i) * 0.299f));
            palmono[i][1] = uint8_t(int(float(i) * 0.587f));
            palmono[i][2] = uint8_t(int(float(i) * 0.114f));
            palmono[i][3] = 0;
        }
    });
}

namespace
{
// Reads the low byte first whatever the byte order of the host, and needs no alignment.
inline uint32_t Load16(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8);
}

inline void Store16(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// Multiplying by 17 repeats the four bits: 8 becomes 136 and 15 becomes 255.
inline uint32_t Widen4(uint32_t v) { return v * 17; }
// The top bits refill the emptied low ones, so 16 becomes 128 | 4 = 132 and 31 becomes 248 | 7 =
// 255. Shifting right by 3 returns the original value, so decoding and encoding again loses
// nothing.
inline uint32_t Widen5(uint32_t v) { return (v << 3) | (v >> 2); }
// One bit more than Widen5, for green in RGB565: 32 becomes 128 | 2 = 130 and 63 becomes 255.
inline uint32_t Widen6(uint32_t v) { return (v << 2) | (v >> 4); }

// The arguments index 256-entry columns, so they must already be 8-bit values.
inline uint8_t Grey(uint32_t r, uint32_t g, uint32_t b)
{
    return uint8_t(palmono[r][0] + palmono[g][1] + palmono[b][2]);
}

// Integer layouts: decode to 8-bit channels widened by bit replication,
// encode by keeping the top bits. Absent alpha decodes as opaque.
struct TexFormatI8
{
    static constexpr int kBytes = 1;
    static void Decode(const uint8_t* p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b) { a = 255; r = g = b = p[0]; }
    // Alpha is dropped here, so a pixel that passes through I8 comes back as opaque grey.
    static void Encode(uint8_t* p, uint32_t, uint32_t r, uint32_t g, uint32_t b) { p[0] = Grey(r, g, b); }
};
// Colour does not survive in this layout: decoding gives black with the stored alpha, and encoding
// ignores r, g and b.
struct TexFormatA8
{
    static constexpr int kBytes = 1;
    static void Decode(const uint8_t* p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b) { a = p[0]; r = g = b = 0; }
    static void Encode(uint8_t* p, uint32_t a, uint32_t, uint32_t, uint32_t) { p[0] = uint8_t(a); }
};
// Red takes bits 15 to 11, green 10 to 5 and blue 4 to 0. Green has six bits, hence its own mask
// and widening.
struct TexFormatRGB565
{
    static constexpr int kBytes = 2;
    static void Decode(const uint8_t* p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b)
    {
        const uint32_t w = Load16(p);
        a = 255;
        // Red needs no mask, as Load16 returns no more than 16 bits.
        r = Widen5(w >> 11);
        g = Widen6((w >> 5) & 63);
        b = Widen5(w & 31);
    }
    static void Encode(uint8_t* p, uint32_t, uint32_t r, uint32_t g, uint32_t b) { Store16(p, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3)); }
};
struct TexFormatRGB888
{
    static constexpr int kBytes = 3;
    static void Decode(const uint8_t* p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b) { a = 255; r = p[0]; g = p[1]; b = p[2]; }
    static void Encode(uint8_t* p, uint32_t, uint32_t r, uint32_t g, uint32_t b) { p[0] = uint8_t(r); p[1] = uint8_t(g); p[2] = uint8_t(b); }
};
struct TexFormatBGR888
{
    static constexpr int kBytes = 3;
    static void Decode(const uint8_t* p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b) { a = 255; b = p[0]; g = p[1]; r = p[2]; }
    static void Encode(uint8_t* p, uint32_t, uint32_t r, uint32_t g, uint32_t b) { p[0] = uint8_t(b); p[1] = uint8_t(g); p[2] = uint8_t(r); }
};
struct TexFormatARGB1555
{
    static constexpr int kBytes = 2;
    static void Decode(const uint8_t* p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b)
    {
        const uint32_t w = Load16(p);
        // The single alpha bit decodes to 0 or 255. Encoding keeps the top bit of alpha, so 127
        // becomes transparent and 128 opaque.
        a = (w & 0x8000) ? 255 : 0;
        r = Widen5((w >> 10) & 31);
        g = Widen5((w >> 5) & 31);
        b = Widen5(w & 31);
    }
    static void Encode(uint8_t* p, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        Store16(p, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
    }
};
// Alpha sits in the top four bits here, while RGBA4444 keeps it in the bottom four.
struct TexFormatARGB4444
{
    static constexpr int kBytes = 2;
    static void Decode(const uint8_t* p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b)
    {
        const uint32_t w = Load16(p);
        a = Widen4(w >> 12);
        r = Widen4((w >> 8) & 15);
        g = Widen4((w >> 4) & 15);
        b = Widen4(w & 15);
    }
    static void Encode(uint8_t* p, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        Store16(p, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
    }
};
struct TexFormatRGBA4444
{
    static constexpr int kBytes = 2;
    static void Decode(const uint8_t* p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b)
    {
        const uint32_t w = Load16(p);
        r = Widen4(w >> 12);
        g = Widen4((w >> 8) & 15);
        b = Widen4((w >> 4) & 15);
        a = Widen4(w & 15);
    }
    static void Encode(uint8_t* p, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        Store16(p, ((r >> 4) << 12) | ((g >> 4) << 8) | ((b >> 4) << 4) | (a >> 4));
    }
};
// Four-byte layouts by the byte position of a, r, g, b.
template<int A, int R, int G, int B>
struct TexFormat8888
{
    static constexpr int kBytes = 4;
    // Bytes are addressed one at a time, so the order in memory does not depend on the host.
    static void Decode(const uint8_t* p, uint32_t& a, uint32_t& r, uint32_t& g, uint32_t& b) { a = p[A]; r = p[R]; g = p[G]; b = p[B]; }
    static void Encode(uint8_t* p, uint32_t a, uint32_t r, uint32_t g, uint32_t b)
    {
        p[A] = uint8_t(a);
        p[R] = uint8_t(r);
        p[G] = uint8_t(g);
        p[B] = uint8_t(b);
    }
};
// The letters give the order in memory: ARGB8888 has alpha in byte 0, BGRA8888 has it in byte 3.
typedef TexFormat8888<0, 1, 2, 3> TexFormatARGB8888;
typedef TexFormat8888<0, 3, 2, 1> TexFormatABGR8888;
typedef TexFormat8888<3, 2, 1, 0> TexFormatBGRA8888;
typedef TexFormat8888<3, 0, 1, 2> TexFormatRGBA8888;

// Every pixel goes through four 8-bit channels, so any two layouts combine without knowing each
// other. Detail is lost only where D stores fewer bits or lacks a channel.
template<class S, class D>
void RemapGeneric(const InnerInfo& info)
{
    const uint8_t* s = static_cast<const uint8_t*>(info.source);
    uint8_t* d = static_cast<uint8_t*>(info.destination);
    for (uint64_t i = 0, count = info.count; i < count; ++i, s += S::kBytes, d += D::kBytes)
    {
        uint32_t a, r, g, b;
        S::Decode(s, a, r, g, b);
        D::Encode(d, a, r, g, b);
    }
}

// Maps a Ferrow index to its layout. Index 0 has no specialisation, and the numbering must match
// gIntegerRemapBlitFormats and the bilinear table.
template<int Index> struct IntegerType;
template<> struct IntegerType<1> { typedef TexFormatI8 T; };
template<> struct IntegerType<2> { typedef TexFormatA8 T; };
template<> struct IntegerType<3> { typedef TexFormatRGB565 T; };
template<> struct IntegerType<4> { typedef TexFormatRGB888 T; };
template<> struct IntegerType<5> { typedef TexFormatARGB1555 T; };
template<> struct IntegerType<6> { typedef TexFormatARGB4444 T; };
template<> struct IntegerType<7> { typedef TexFormatARGB8888 T; };
template<> struct IntegerType<8> { typedef TexFormatBGR888 T; };
template<> struct IntegerType<9> { typedef TexFormatABGR8888 T; };
template<> struct IntegerType<10> { typedef TexFormatRGBA4444 T; };
template<> struct IntegerType<11> { typedef TexFormatBGRA8888 T; };
template<> struct IntegerType<12> { typedef TexFormatRGBA8888 T; };

// The 41 direct integer conversions, by Ferrow index.
constexpr bool HasRemap(int s, int d)
{
    // Bit d of entry s is set when a direct kernel from s to d exists. Entries other than 7 all
    // contain bit 7, and entry 7 has every bit but its own, so two different formats are never
    // more than two steps apart through ARGB8888. No entry contains its own bit.
    constexpr uint16_t kDestinations[13] = {
        0,
        (1 << 3) | (1 << 4) | (1 << 6) | (1 << 7),
        (1 << 7),
        (1 << 1) | (1 << 4) | (1 << 6) | (1 << 7) | (1 << 8),
        (1 << 1) | (1 << 3) | (1 << 6) | (1 << 7),
        (1 << 7) | (1 << 12),
        (1 << 1) | (1 << 3) | (1 << 4) | (1 << 7) | (1 << 9),
        0x1FFE & ~(1 << 7),
        (1 << 7),
        (1 << 7),
        (1 << 7) | (1 << 9),
        (1 << 7) | (1 << 9),
        (1 << 5) | (1 << 7) | (1 << 9),
    };
    return (kDestinations[s] >> d) & 1;
}

template<int S, int D>
constexpr InnerFunction RemapEntry()
{
    // The untaken branch is discarded at compile time, so IntegerType<0> is never needed and
    // kernels are instantiated only for the listed pairs.
    if constexpr (S != 0 && D != 0 && HasRemap(S, D))
        return &RemapGeneric<typename IntegerType<S>::T, typename IntegerType<D>::T>;
    else
        return nullptr;
}

// Position D in the result is destination index D, with position 0 always null.
template<int S, size_t... D>
constexpr std::array<InnerFunction, 13> RemapRow(std::index_sequence<D...>)
{
    return { RemapEntry<S, int(D)>()... };
}
// ---- Stretches ----

template<int N>
void inner_stretch(const InnerInfo& info)
{
    // Takes the pixel under the integer part of x and ignores the fraction, source2 and the row
    // weight.
    const uint8_t* s = static_cast<const uint8_t*>(info.source);
    uint8_t* d = static_cast<uint8_t*>(info.destination);
    uint32_t x = info.xStart;
    for (uint64_t i = 0, count = info.count; i < count; ++i, d += N)
    {
        std::memcpy(d, s + size_t(x >> 16) * N, N);
        x += info.xStep;
    }
}

// 8 bits a channel, N channels, all treated alike.
template<int N>
void inner_stretch_bytes_bilinear(const InnerInfo& info)
{
    const uint8_t* p = static_cast<const uint8_t*>(info.source);
    const uint8_t* q = static_cast<const uint8_t*>(info.source2);
    uint8_t* d = static_cast<uint8_t*>(info.destination);
    // The 16-bit fractions are cut to 8 bits. The two weights of a pair add up to 256, so equal
    // neighbours come out unchanged, for example 255 * 256 >> 8 = 255.
    const uint32_t wy = info.yWeight >> 8;
    uint32_t x = info.xStart;
    for (uint64_t i = 0, count = info.count; i < count; ++i, d += N)
    {
        // The pixel to the right is read even when wx is 0, so the row needs one readable pixel
        // after the last one sampled.
        const size_t at = size_t(x >> 16) * N;
        const uint32_t wx = (x >> 8) & 255;
        for (int c = 0; c < N; ++c)
        {
            // Between 0 and 200 at wx 64 this gives (0 * 192 + 200 * 64) >> 8 = 50. Both passes
            // round down.
            const uint32_t top = (p[at + c] * (256 - wx) + p[at + N + c] * wx) >> 8;
            const uint32_t bottom = (q[at + c] * (256 - wx) + q[at + N + c] * wx) >> 8;
            d[c] = uint8_t((top * (256 - wy) + bottom * wy) >> 8);
        }
        x += info.xStep;
    }
}

// Blends one bit field along each row and then between the rows; w must equal 1 << shift. The
// result never exceeds the largest input, so it still fits its field when shifted back. Between 0
// and 31 at wx 16 with w 32, a row gives 496 >> 5 = 15.
inline uint32_t LerpField(uint32_t p0, uint32_t p1, uint32_t q0, uint32_t q1, uint32_t wx, uint32_t wy, uint32_t shift, uint32_t w)
{
    const uint32_t top = (p0 * (w - wx) + p1 * wx) >> shift;
    const uint32_t bottom = (q0 * (w - wx) + q1 * wx) >> shift;
    return (top * (w - wy) + bottom * wy) >> shift;
}

// Each field is taken out, blended alone and put back, since blending whole 16-bit words would
// carry from one channel into the next.
void inner_stretch_rgb565_bilinear(const InnerInfo& info)
{
    const uint8_t* p = static_cast<const uint8_t*>(info.source);
    const uint8_t* q = static_cast<const uint8_t*>(info.source2);
    uint8_t* d = static_cast<uint8_t*>(info.destination);
    // Five weight bits match the w of 32 passed below, for green as well: a fraction of 0x8000
    // becomes 16.
    const uint32_t wy = info.yWeight >> 11;
    uint32_t x = info.xStart;
    for (uint64_t i = 0, count = info.count; i < count; ++i, d += 2)
    {
        const size_t at = size_t(x >> 16) * 2;
        const uint32_t wx = (x >> 11) & 31;
        const uint32_t p0 = Load16(p + at), p1 = Load16(p + at + 2), q0 = Load16(q + at), q1 = Load16(q + at + 2);
        uint32_t out = 0;
        const uint32_t shifts[3] = { 11, 5, 0 };
        const uint32_t masks[3] = { 31, 63, 31 };
        for (int f = 0; f < 3; ++f)
        {
            const uint32_t s = shifts[f], m = masks[f];
            out |= LerpField((p0 >> s) & m, (p1 >> s) & m, (q0 >> s) & m, (q1 >> s) & m, wx, wy, 5, 32) << s;
        }
        Store16(d, out);
        x += info.xStep;
    }
}

// All four fields are treated alike, so the position of alpha does not matter and one kernel
// serves both ARGB4444 and RGBA4444. Weights have four bits, which gives 16 steps between
// neighbours.
void inner_stretch_argb4444_bilinear(const InnerInfo& info)
{
    const uint8_t* p = static_cast<const uint8_t*>(info.source);
    const uint8_t* q = static_cast<const uint8_t*>(info.source2);
    uint8_t* d = static_cast<uint8_t*>(info.destination);
    const uint32_t wy = info.yWeight >> 12;
    uint32_t x = info.xStart;
    for (uint64_t i = 0, count = info.count; i < count; ++i, d += 2)
    {
        const size_t at = size_t(x >> 16) * 2;
        const uint32_t wx = (x >> 12) & 15;
        const uint32_t p0 = Load16(p + at), p1 = Load16(p + at + 2), q0 = Load16(q + at), q1 = Load16(q + at + 2);
        uint32_t out = 0;
        for (uint32_t s = 0; s < 16; s += 4)
            out |= LerpField((p0 >> s) & 15, (p1 >> s) & 15, (q0 >> s) & 15, (q1 >> s) & 15, wx, wy, 4, 16) << s;
        Store16(d, out);
        x += info.xStep;
    }
}

// ---- Clear and flip ----

template<int N>
void inner_clear(void* row, uint64_t count, uint32_t value, uint32_t keep)
{
    // Bits set in keep come from the existing pixel and the others from value, so value must have
    // no bits set inside keep. ClearImage ensures this by masking value with the inverse of keep.
    uint8_t* p = static_cast<uint8_t*>(row);
    for (uint64_t i = 0; i < count; ++i, p += N)
    {
        // Below four bytes memcpy fills only part of the word, so the rest has to start at 0.
        // Copying back just N bytes leaves the next pixel alone.
        uint32_t pixel = 0;
        std::memcpy(&pixel, p, N);
        pixel = value | (pixel & keep);
        std::memcpy(p, &pixel, N);
    }
}

// Bytes trade places at equal offsets, so the byte order inside a unit is preserved and N only
// scales the count.
template<int N>
void inner_flip(void* rowA, void* rowB, uint64_t count)
{
    uint8_t* a = static_cast<uint8_t*>(rowA);
    uint8_t* b = static_cast<uint8_t*>(rowB);
    for (uint64_t i = 0; i < count * N; ++i)
        std::swap(a[i], b[i]);
}

// ---- Float and half layouts ----


// Component positions of r, g, b, a in storage (-1 absent).
template<bool Half, int Components, int R, int G, int B, int A>
struct FloatLayout
{
    static constexpr bool kHalf = Half;
    static constexpr int kComponents = Components;
    static constexpr int kBytes = Components * (Half ? 2 : 4);
    // Indexed by channel in the order r, g, b, a and yields the storage slot, so
    // TexFormatARGBFloat has { 1, 2, 3, 0 }.
    static constexpr int kPosition[4] = { R, G, B, A };

    // component is a storage slot, not a channel; code that works by channel translates through
    // kPosition first. memcpy lets p have any alignment.
    static float Get(const uint8_t* p, int component)
    {
        if constexpr (Half)
        {
            uint16_t h;
            std::memcpy(&h, p + component * 2, 2);
            return HalfToFloat(h);
        }
        else
        {
            float f;
            std::memcpy(&f, p + component * 4, 4);
            return f;
        }
    }
    static void Set(uint8_t* p, int component, float v)
    {
        if constexpr (Half)
        {
            const uint16_t h = FloatToHalfConverter::Convert(v);
            std::memcpy(p + component * 2, &h, 2);
        }
        else
            std::memcpy(p + component * 4, &v, 4);
    }
    // The raw bits of a component (half or float pattern).
    static uint32_t GetBits(const uint8_t* p, int component)
    {
        // Starts at 0 because a half fills only two of the four bytes.
        uint32_t v = 0;
        std::memcpy(&v, p + component * (Half ? 2 : 4), Half ? 2 : 4);
        return v;
    }
    static void SetBits(uint8_t* p, int component, uint32_t v) { std::memcpy(p + component * (Half ? 2 : 4), &v, Half ? 2 : 4); }
};
typedef FloatLayout<false, 1, 0, -1, -1, -1> TexFormatRFloat;
typedef FloatLayout<false, 2, 0, 1, -1, -1> TexFormatRGFloat;
typedef FloatLayout<false, 3, 0, 1, 2, -1> TexFormatRGBFloat;
typedef FloatLayout<false, 4, 0, 1, 2, 3> TexFormatRGBAFloat;
typedef FloatLayout<false, 4, 1, 2, 3, 0> TexFormatARGBFloat;
typedef FloatLayout<true, 1, 0, -1, -1, -1> TexFormatRHalf;
typedef FloatLayout<true, 2, 0, 1, -1, -1> TexFormatRGHalf;
typedef FloatLayout<true, 4, 0, 1, 2, 3> TexFormatRGBAHalf;

// Maps a float index to its layout, in the same order as the float format lists below.
template<int Index> struct FloatType;
template<> struct FloatType<0> { typedef TexFormatRFloat T; };
template<> struct FloatType<1> { typedef TexFormatRGFloat T; };
template<> struct FloatType<2> { typedef TexFormatRGBFloat T; };
template<> struct FloatType<3> { typedef TexFormatRGBAFloat T; };
template<> struct FloatType<4> { typedef TexFormatARGBFloat T; };
template<> struct FloatType<5> { typedef TexFormatRHalf T; };
template<> struct FloatType<6> { typedef TexFormatRGHalf T; };
template<> struct FloatType<7> { typedef TexFormatRGBAHalf T; };

// Reciprocal of 255, which scales a byte to the range 0 to 1.
constexpr float kByteToFloat = 0.003921569f;

// From ARGB8888 (bytes a, r, g, b).
template<class D>
void RemapGenericIntegerToFloat(const InnerInfo& info)
{
    const uint8_t* s = static_cast<const uint8_t*>(info.source);
    uint8_t* d = static_cast<uint8_t*>(info.destination);
    for (uint64_t i = 0, count = info.count; i < count; ++i, s += 4, d += D::kBytes)
    {
        // Reordered from a, r, g, b so that c addresses the same channel here and in kPosition.
        const uint8_t rgba[4] = { s[1], s[2], s[3], s[0] };
        for (int c = 0; c < 4; ++c)
            if (D::kPosition[c] >= 0)
                D::Set(d, D::kPosition[c], float(rgba[c]) * kByteToFloat);
    }
}

// Clamps at 1 and rounds to the nearest step: 0.5 gives 127.5 + 0.5, hence 128, and 2.0 gives 255.
inline uint8_t FloatToByte(float x)
{
    // NaN fails the comparison and gives 0 as a negative value does.
    if (!(x >= 0.0f))
        return 0;
    return uint8_t(int(std::min(x, 1.0f) * 255.0f + 0.5f));
}

// To ARGB8888; absent channels are 255.
template<class S>
void RemapGenericFloatToInteger(const InnerInfo& info)
{
    const uint8_t* s = static_cast<const uint8_t*>(info.source);
    uint8_t* d = static_cast<uint8_t*>(info.destination);
    for (uint64_t i = 0, count = info.count; i < count; ++i, s += S::kBytes, d += 4)
    {
        // Channels the source lacks keep this 255, so a red-only pixel of 0.0 is written as the
        // bytes 255, 0, 255, 255.
        uint8_t rgba[4] = { 255, 255, 255, 255 };
        for (int c = 0; c < 4; ++c)
            if (S::kPosition[c] >= 0)
                rgba[c] = FloatToByte(S::Get(s, S::kPosition[c]));
        d[0] = rgba[3];
        d[1] = rgba[0];
        d[2] = rgba[1];
        d[3] = rgba[2];
    }
}

// Channels by name; absent source channels are 1.0. Same-kind channels move
// their bits unchanged.
template<class S, class D>
void RemapGenericFloat(const InnerInfo& info)
{
    const uint8_t* s = static_cast<const uint8_t*>(info.source);
    uint8_t* d = static_cast<uint8_t*>(info.destination);
    for (uint64_t i = 0, count = info.count; i < count; ++i, s += S::kBytes, d += D::kBytes)
    {
        for (int c = 0; c < 4; ++c)
        {
            const int to = D::kPosition[c];
            if (to < 0)
                continue;
            // Raw bits can move only between channels of the same kind; half to float and back has
            // to go through Get and Set. 0x3C00 and 0x3F800000 are the patterns of 1.0 in half and
            // single precision.
            const int from = S::kPosition[c];
            if (from < 0)
                D::SetBits(d, to, D::kHalf ? 0x3C00u : 0x3F800000u);
            else if (S::kHalf == D::kHalf)
                D::SetBits(d, to, S::GetBits(s, from));
            else
                D::Set(d, to, S::Get(s, from));
        }
    }
}

// Blends components in storage order, so the channel layout does not matter. Values are not
// clamped, and the weight keeps all 16 fraction bits. As in the integer kernels, the pixel to the
// right is read even at weight 0.
template<class F>
void StretchGenericFloatBilinear(const InnerInfo& info)
{
    const uint8_t* p = static_cast<const uint8_t*>(info.source);
    const uint8_t* q = static_cast<const uint8_t*>(info.source2);
    uint8_t* d = static_cast<uint8_t*>(info.destination);
    const float wy = info.yWeightFloat;
    uint32_t x = info.xStart;
    for (uint64_t i = 0, count = info.count; i < count; ++i, d += F::kBytes)
    {
        const size_t at = size_t(x >> 16) * F::kBytes;
        const float wx = float(x & 0xFFFF) * (1.0f / 65536.0f);
        for (int c = 0; c < F::kComponents; ++c)
        {
            const float p0 = F::Get(p + at, c), p1 = F::Get(p + at + F::kBytes, c);
            const float q0 = F::Get(q + at, c), q1 = F::Get(q + at + F::kBytes, c);
            // With wx 0.5 and wy 0, upper values 1 and 3 give 2; the lower row then contributes
            // nothing for finite values.
            F::Set(d, c, (1.0f - wy) * ((1.0f - wx) * p0 + wx * p1) + wy * ((1.0f - wx) * q0 + wx * q1));
        }
        x += info.xStep;
    }
}

template<size_t... I>
constexpr std::array<InnerFunction, 8> IntegerToFloatRow(std::index_sequence<I...>)
{
    return { &RemapGenericIntegerToFloat<typename FloatType<int(I)>::T>... };
}
template<size_t... I>
constexpr std::array<InnerFunction, 8> FloatToIntegerRow(std::index_sequence<I...>)
{
    return { &RemapGenericFloatToInteger<typename FloatType<int(I)>::T>... };
}
template<size_t... I>
constexpr std::array<InnerFunction, 8> StretchFloatRow(std::index_sequence<I...>)
{
    return { &StretchGenericFloatBilinear<typename FloatType<int(I)>::T>... };
}
// Equal formats get no kernel, as copying them needs only the bytes, which BlitImage does before
// looking here.
template<int S, int D>
constexpr InnerFunction FloatEntry()
{
    if constexpr (S == D)
        return nullptr;
    else
        return &RemapGenericFloat<typename FloatType<S>::T, typename FloatType<D>::T>;
}
template<int S, size_t... D>
constexpr std::array<InnerFunction, 8> FloatRow(std::index_sequence<D...>)
{
    return { FloatEntry<S, int(D)>()... };
}

} // namespace

// Gives the texture format number for each Ferrow index; format 5, for instance, is index 7,
// ARGB8888. Entry 0 is a placeholder, and its row and column in the remap table are null.
const int gIntegerRemapBlitFormats[13] = { -1, 1001, 1, 7, 3, 1002, 2, 5, 8, 1000, 13, 14, 4 };

#define FW_REMAP_ROW(s) RemapRow<s>(std::make_index_sequence<13>())
namespace
{
// The rows are evaluated at compile time, so the public tables copied from them hold constants and
// need no start-up code.
constexpr std::array<std::array<InnerFunction, 13>, 13> kRemapRows = {
    FW_REMAP_ROW(0), FW_REMAP_ROW(1), FW_REMAP_ROW(2), FW_REMAP_ROW(3), FW_REMAP_ROW(4), FW_REMAP_ROW(5), FW_REMAP_ROW(6),
    FW_REMAP_ROW(7), FW_REMAP_ROW(8), FW_REMAP_ROW(9), FW_REMAP_ROW(10), FW_REMAP_ROW(11), FW_REMAP_ROW(12),
};
constexpr auto kIntegerToFloat = IntegerToFloatRow(std::make_index_sequence<8>());
constexpr auto kFloatToInteger = FloatToIntegerRow(std::make_index_sequence<8>());
constexpr auto kStretchFloat = StretchFloatRow(std::make_index_sequence<8>());
#define FW_FLOAT_ROW(s) FloatRow<s>(std::make_index_sequence<8>())
constexpr std::array<std::array<InnerFunction, 8>, 8> kFloatRows = {
    FW_FLOAT_ROW(0), FW_FLOAT_ROW(1), FW_FLOAT_ROW(2), FW_FLOAT_ROW(3), FW_FLOAT_ROW(4), FW_FLOAT_ROW(5), FW_FLOAT_ROW(6), FW_FLOAT_ROW(7),
};
} // namespace
#undef FW_REMAP_ROW
#undef FW_FLOAT_ROW

// Names every element because a plain array cannot be initialised from a std::array.
#define FW_ROW13(r) { kRemapRows[r][0], kRemapRows[r][1], kRemapRows[r][2], kRemapRows[r][3], kRemapRows[r][4], kRemapRows[r][5], \
                      kRemapRows[r][6], kRemapRows[r][7], kRemapRows[r][8], kRemapRows[r][9], kRemapRows[r][10], kRemapRows[r][11], kRemapRows[r][12] }
// The first index is the source and the second the destination. Where an entry is null,
// CreateRemapAnyBlitter chains two others through ARGB32.
const InnerFunction gIntegerRemapBlitTable[13][13] = {
    FW_ROW13(0), FW_ROW13(1), FW_ROW13(2), FW_ROW13(3), FW_ROW13(4), FW_ROW13(5), FW_ROW13(6),
    FW_ROW13(7), FW_ROW13(8), FW_ROW13(9), FW_ROW13(10), FW_ROW13(11), FW_ROW13(12),
};
#undef FW_ROW13

// Indexed by bytes per pixel minus 1, as are the clear and flip tables.
const InnerFunction gIntegerPointFilterTable[4] = { &inner_stretch<1>, &inner_stretch<2>, &inner_stretch<3>, &inner_stretch<4> };

// Formats with one byte a channel differ only in channel order, which blending ignores, so they
// share kernels by size. The null for ARGB1555 makes Stretch blend that format in ARGB8888.
const InnerFunction gIntegerBilitearFilterTable[13] = {
    nullptr,
    &inner_stretch_bytes_bilinear<1>, // I8
    &inner_stretch_bytes_bilinear<1>, // A8
    &inner_stretch_rgb565_bilinear,
    &inner_stretch_bytes_bilinear<3>, // RGB888
    nullptr,                          // ARGB1555
    &inner_stretch_argb4444_bilinear,
    &inner_stretch_bytes_bilinear<4>, // ARGB8888
    &inner_stretch_bytes_bilinear<3>, // BGR888
    &inner_stretch_bytes_bilinear<4>, // ABGR8888
    &inner_stretch_argb4444_bilinear, // RGBA4444
    &inner_stretch_bytes_bilinear<4>, // BGRA8888
    &inner_stretch_bytes_bilinear<4>, // RGBA8888
};

const ClearFunction gClearTable[4] = { &inner_clear<1>, &inner_clear<2>, &inner_clear<3>, &inner_clear<4> };
const FlipFunction gFlipTable[4] = { &inner_flip<1>, &inner_flip<2>, &inner_flip<3>, &inner_flip<4> };

// These four lists are identical and have to stay so: FloatFormatIndex searches only the last one,
// yet its result indexes all the float kernel tables.
const int gIntegerToFloatRemapFormats[8] = { 18, 19, 23, 20, 6, 15, 16, 17 };
const int gStretchBilinearFloatFormats[8] = { 18, 19, 23, 20, 6, 15, 16, 17 };
const int gFloatToIntegerRemapFormats[8] = { 18, 19, 23, 20, 6, 15, 16, 17 };
const int gFloatToFloatRemapFormats[8] = { 18, 19, 23, 20, 6, 15, 16, 17 };

// Indexed by the destination format alone, since the source is always ARGB8888.
const InnerFunction gIntegerToFloatRemapBlitTable[8] = { kIntegerToFloat[0], kIntegerToFloat[1], kIntegerToFloat[2], kIntegerToFloat[3],
                                                         kIntegerToFloat[4], kIntegerToFloat[5], kIntegerToFloat[6], kIntegerToFloat[7] };
const InnerFunction gStretchBilinearFloatBlitTable[8] = { kStretchFloat[0], kStretchFloat[1], kStretchFloat[2], kStretchFloat[3],
                                                          kStretchFloat[4], kStretchFloat[5], kStretchFloat[6], kStretchFloat[7] };
// Indexed by the source format; the output is always ARGB8888.
const InnerFunction gFloatToIntegerRemapBlitTable[8] = { kFloatToInteger[0], kFloatToInteger[1], kFloatToInteger[2], kFloatToInteger[3],
                                                         kFloatToInteger[4], kFloatToInteger[5], kFloatToInteger[6], kFloatToInteger[7] };
#define FW_ROW8(r) { kFloatRows[r][0], kFloatRows[r][1], kFloatRows[r][2], kFloatRows[r][3], kFloatRows[r][4], kFloatRows[r][5], kFloatRows[r][6], kFloatRows[r][7] }
// Source first, then destination, with null on the diagonal.
const InnerFunction gFloatToFloatRemapBlitTable[8][8] = {
    FW_ROW8(0), FW_ROW8(1), FW_ROW8(2), FW_ROW8(3), FW_ROW8(4), FW_ROW8(5), FW_ROW8(6), FW_ROW8(7),
};
#undef FW_ROW8

// The search skips the placeholder at 0, so passing -1 as a format is reported as not found. It
// runs during kernel lookup rather than per pixel, so a linear scan is enough.
int IntegerFormatIndex(int textureFormat)
{
    for (int i = 1; i < 13; ++i)
        if (gIntegerRemapBlitFormats[i] == textureFormat)
            return i;
    return -1;
}

// Index 0 is a real format here, so callers must test for a negative result and not for zero.
int FloatFormatIndex(int textureFormat)
{
    for (int i = 0; i < 8; ++i)
        if (gFloatToFloatRemapFormats[i] == textureFormat)
            return i;
    return -1;
}
} // namespace fwcore
