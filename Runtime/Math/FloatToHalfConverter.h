#pragma once
// Table-driven float to half-float conversion: one table read, one shift and
// a few integer operations, rounding to nearest with ties away from zero.

#include <cstdint>
#include <cstring>

class FloatToHalfConverter
{
public:
    // Per float exponent field: bits 0-15 the half pattern of that power of
    // two shifted left by one (one extra bit for rounding), bits 16-23 the
    // right shift bringing the float mantissa to the matching position.
    static uint32_t m_ExponentTable[256];

    // Fills the table; run once by the ordered runtime start-up.
    static void InitializePrecomputeTables();

    static uint16_t Convert(uint32_t f)
    {
        const uint32_t e = m_ExponentTable[(f >> 23) & 0xFF];
        const uint32_t m = e | ((f & 0x7FFFFF) >> ((e >> 16) & 0x1F));
        uint32_t h;
        if ((f & 0x7FFFFFFF) > 0x7F800000)
            h = ((m >> 1) & 0x7FFF) | 0x100; // stays a NaN, top payload bits kept
        else
            h = ((m & 0xFFFF) + 1) >> 1;
        return (uint16_t)(h | ((f >> 16) & 0x8000));
    }

    static uint16_t Convert(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        return Convert(bits);
    }
};

// Widens a half-float bit pattern exactly (every half is a float).
inline float HalfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000) << 16;
    uint32_t exponent = (h >> 10) & 31;
    uint32_t mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 31)
        bits = sign | 0x7F800000 | (mantissa << 13);
    else if (exponent != 0)
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    else if (mantissa == 0)
        bits = sign;
    else
    {
        // A denormal half is a normal float: shift the mantissa up to its leading one.
        exponent = 113;
        while ((mantissa & 0x400) == 0)
        {
            mantissa <<= 1;
            --exponent;
        }
        bits = sign | (exponent << 23) | ((mantissa & 0x3FF) << 13);
    }
    float f;
    std::memcpy(&f, &bits, sizeof(f));
    return f;
}

// The start-up step that fills the half-float tables.
void InitializeHalfConversionTables(void* userData);
