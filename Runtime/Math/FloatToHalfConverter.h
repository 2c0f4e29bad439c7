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

// The start-up step that fills the half-float tables.
void InitializeHalfConversionTables(void* userData);
