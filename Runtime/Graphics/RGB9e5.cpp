/*
 * Packs a colour into one shared-exponent word and unpacks it. The largest clamped channel picks
 * the exponent, and all three mantissas are rounded against that one scale, so small channels lose
 * precision beside a large one.
 */
#include "Runtime/Graphics/RGB9e5.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kMaxRGB9e5 = 65408.0f; // (511 / 512) x 2^16

float ClampChannel(float v)
{
    // NaN fails both comparisons and becomes 0.
    if (!(v > 0.0f))
        return 0.0f;
    return std::min(v, kMaxRGB9e5);
}

// floor(log2 v) from the float's exponent bits; the clamped values are normal or 0.
int FloorLog2(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof(bits));
    return int((bits >> 23) & 0xFF) - 127;
}
} // namespace

void float3_to_rgb9e5(const ColorRGBAf& color, rgb9e5& out)
{
    const float r = ClampChannel(color.r);
    const float g = ClampChannel(color.g);
    const float b = ClampChannel(color.b);
    const float largest = std::max(r, std::max(g, b));
    // Zero gives -127 here; the floor of -16 keeps the stored exponent at 0 or above.
    int exponent = std::max(-16, FloorLog2(largest));
    double scale = std::ldexp(1.0, exponent - 8);
    // Rounding can overflow nine bits: 1.9999 / (1/256) rounds to 512, so the step doubles and the
    // mantissa becomes 256.
    if (int(std::floor(largest / scale + 0.5)) == 512)
    {
        scale *= 2.0;
        exponent += 1;
    }
    const uint32_t rm = uint32_t(std::floor(r / scale + 0.5));
    const uint32_t gm = uint32_t(std::floor(g / scale + 0.5));
    const uint32_t bm = uint32_t(std::floor(b / scale + 0.5));
    out = rm | (gm << 9) | (bm << 18) | (uint32_t(exponent + 16) << 27);
}

ColorRGBAf rgb9e5_to_float3(rgb9e5 packed)
{
    const int exponent = int(packed >> 27);
    // Matches the encoder's step: stored is exponent + 16, so 1.0 stores 16 and 256 x 2^-8
    // restores it.
    const float scale = std::ldexp(1.0f, exponent - 24);
    return ColorRGBAf(float(packed & 0x1FF) * scale, float((packed >> 9) & 0x1FF) * scale, float((packed >> 18) & 0x1FF) * scale, 1.0f);
}
