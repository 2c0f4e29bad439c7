#pragma once
// Power-of-two tests of texture and render-target sizes.

#include <cstdint>

// True for 1, 2, 4, ...; zero and negative sizes are no powers of two.
inline bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}

// The smallest power of two not below `value` (1 for 0; 2^31 at most).
inline uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t power = 1;
    while (power < value && power != 0x80000000u)
        power <<= 1;
    return power;
}
