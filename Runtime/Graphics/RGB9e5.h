#pragma once
// The shared-exponent colour word: three 9-bit mantissas (r bits 0-8, g 9-17,
// b 18-26) over one 5-bit exponent (bits 27-31, bias 15).

#include "Runtime/Math/Color.h"

#include <cstdint>

typedef uint32_t rgb9e5;

// Channels clamped to [0, 65408]; NaN counts as 0.
void float3_to_rgb9e5(const ColorRGBAf& color, rgb9e5& out);
// Each channel mantissa x 2^(e - 24); alpha 1.
ColorRGBAf rgb9e5_to_float3(rgb9e5 packed);
