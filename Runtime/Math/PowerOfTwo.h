#pragma once
// Power-of-two tests of texture and render-target sizes.

// True for 1, 2, 4, ...; zero and negative sizes are no powers of two.
inline bool IsPowerOfTwo(int value)
{
    return value > 0 && (value & (value - 1)) == 0;
}
