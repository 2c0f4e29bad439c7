/*
 * Supplies the kit's memory hooks, half-float conversion and the RGBX texture loader.
 * AlignedMalloc and AlignedFree forward to one global allocator pointer, which starts at the
 * built-in instance and is never null. A texture lives wholly on these hooks: Create places the
 * object in such a block, Load fills a second one with pixels, and Release gives both back. Load
 * trusts no size in the header until it has been compared with what the stream still holds.
 */
#include "Platform/Enlighten/GeoCore.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Geo
{
namespace
{
AnsiAllocator gAnsiAllocator;
MemoryAllocator* gAllocator = &gAnsiAllocator;

struct TextureHeader
{
    uint32_t magic;
    uint32_t width;
    uint32_t height;
};
constexpr uint32_t kRgbxMagic = 0x58424752u; // "RGBX"
} // namespace

void* AnsiAllocator::Allocate(size_t size, size_t alignment, const char*)
{
    // posix_memalign accepts only powers of two that are multiples of the pointer size, so smaller
    // requests such as 4 are raised.
    if (alignment < sizeof(void*))
        alignment = sizeof(void*);
    void* block = nullptr;
    if (posix_memalign(&block, alignment, size == 0 ? 1 : size) != 0)
        return nullptr;
    return block;
}

void AnsiAllocator::Free(void* block)
{
    std::free(block);
}

void SetMemoryAllocator(MemoryAllocator* allocator)
{
    gAllocator = allocator ? allocator : &gAnsiAllocator;
}

void* AlignedMalloc(size_t size, size_t alignment, const char* tag)
{
    return gAllocator->Allocate(size, alignment, tag);
}

void AlignedFree(void* block)
{
    // The block goes to the allocator installed now, not the one that made it, so a switch between
    // the two calls would mismatch them.
    if (block)
        gAllocator->Free(block);
}

float ConvertHalfToFloat(uint16_t half)
{
    // Moves the sign from bit 15 to bit 31. The exponent is rebased by 112 (127 - 15): half 0x3C00
    // has exponent 15, becomes 127 and yields 1.0.
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    uint32_t mantissa = half & 0x3FFu;
    uint32_t bits;
    if (exponent == 0x1F)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112u) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // Subnormal half: normalise it.
        int shift = 0;
        // Shifts until the implicit leading bit appears. Mantissa 1 takes 10 shifts, giving
        // exponent 103, which is 2^-24, the smallest half.
        while ((mantissa & 0x400u) == 0)
        {
            mantissa <<= 1;
            ++shift;
        }
        bits = sign | (uint32_t(113 - shift) << 23) | ((mantissa & 0x3FFu) << 13);
    }
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

uint16_t ConvertFloatToHalf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF)
        return uint16_t(sign | 0x7C00u | (mantissa ? 0x200u : 0u));
    const int halfExponent = int(exponent) - 112;
    if (halfExponent >= 0x1F)
        return uint16_t(sign | 0x7C00u);
    if (halfExponent <= 0)
    {
        if (halfExponent < -10)
            return sign;
        // The implicit bit becomes explicit because a subnormal half stores none. The shift runs
        // from 14 to 24, so it stays below the 32-bit width.
        mantissa |= 0x800000u;
        const int shift = 14 - halfExponent;
        uint32_t result = mantissa >> shift;
        // Round to nearest even.
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        const uint32_t half = 1u << (shift - 1);
        if (rest > half || (rest == half && (result & 1u)))
            ++result;
        return uint16_t(sign | result);
    }
    uint32_t result = (uint32_t(halfExponent) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    // A carry may run from the mantissa into the exponent, which is the right result: 65520 rounds
    // up from 0x7BFF to 0x7C00, infinity.
    if (rest > 0x1000u || (rest == 0x1000u && (result & 1u)))
        ++result;
    return uint16_t(sign | result);
}

size_t IGeoStream::ReadToEnd(void* buffer, size_t capacity)
{
    uint8_t* out = static_cast<uint8_t*>(buffer);
    size_t total = 0;
    while (total < capacity && Read(out + total, 1, 1) == 1)
        ++total;
    return total;
}

GeoRGBXTexture* GeoRGBXTexture::Create()
{
    void* memory = AlignedMalloc(sizeof(GeoRGBXTexture), alignof(GeoRGBXTexture), "GeoRGBXTexture");
    return memory ? new (memory) GeoRGBXTexture() : nullptr;
}

void GeoRGBXTexture::Release()
{
    this->~GeoRGBXTexture();
    AlignedFree(this);
}

GeoRGBXTexture::~GeoRGBXTexture()
{
    AlignedFree(m_Pixels);
}

bool GeoRGBXTexture::Load(IGeoStream& stream)
{
    AlignedFree(m_Pixels);
    m_Pixels = nullptr;
    m_Width = m_Height = 0;
    TextureHeader header;
    if (stream.Read(&header, sizeof(header), 1) != 1 || header.magic != kRgbxMagic)
        return false;
    // Width and height up to 2^16 each, and no more bytes than the stream still holds.
    if (header.width > 0x10000u || header.height > 0x10000u)
        return false;
    // The 64-bit product peaks at 2^34, so it cannot wrap.
    const uint64_t bytes = uint64_t(header.width) * header.height * 4u;
    if (bytes > stream.GetBytesLeft())
        return false;
    if (bytes != 0)
    {
        m_Pixels = static_cast<uint8_t*>(AlignedMalloc(size_t(bytes), 16, "GeoRGBXTexture"));
        if (!m_Pixels || stream.Read(m_Pixels, 4, size_t(bytes / 4)) != bytes / 4)
        {
            AlignedFree(m_Pixels);
            m_Pixels = nullptr;
            return false;
        }
    }
    // Set only once the pixels are in, so a failed read leaves a 0 by 0 texture.
    m_Width = int(header.width);
    m_Height = int(header.height);
    return stream.IsOk();
}
} // namespace Geo
