/*
 * Accumulates lights into the 27 coefficients and repacks them as shader vectors. The sums are
 * linear, so lights and whole environments can be added in any order apart from rounding, starting
 * from SetZero because the array has no initial value. The packing functions only read the
 * finished sums.
 */
#include "Runtime/Math/SphericalHarmonicsL2.h"

#include <cstring>

namespace
{
// Both tables and directionTerm share the index k, and the packing below relies on that order too.
// Their signs agree entry by entry, so each product of the two constants is positive.
const float kBasisConstant[9] = {0.2820948f, -0.48860252f, 0.48860252f, -0.48860252f, 1.0925485f,
                                 -1.0925485f, 0.9461747f, -1.0925485f, 0.5462742f};
const float kNormalizationConstant[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                         -0.2731371f, 0.07884789f, -0.2731371f, 0.13656855f};
// Turns light intensity into the irradiance the normalised form stores.
const float kLightScale = 2.956793f;
} // namespace

void SphericalHarmonicsL2::SetZero()
{
    std::memset(sh, 0, sizeof(sh));
}

SphericalHarmonicsL2& SphericalHarmonicsL2::operator+=(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
    return *this;
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

void SphericalHarmonicsL2::AddAmbientLight(const ColorRGBAf& color)
{
    // A uniform colour has no directional part, so only entries 0, 9 and 18 change, without
    // kLightScale.
    sh[0] += color.r;
    sh[kCoeffCount] += color.g;
    sh[2 * kCoeffCount] += color.b;
}

void SphericalHarmonicsL2::AddDirectionalLight(const Vector4f& d, const Vector4f& color)
{
    const float c[3] = {color.x * kLightScale, color.y * kLightScale, color.z * kLightScale};
    // The terms are of degree 0, 1 and 2 in d, so a non-unit d would distort their balance, not
    // merely the brightness. For d = (0, 1, 0) and red 1, sh[1] grows by about 0.47.
    const float directionTerm[9] = {1.0f, d.y, d.z, d.x, d.x * d.y, d.y * d.z, d.z * d.z - 0.33333334f, d.x * d.z, d.x * d.x - d.y * d.y};
    for (int k = 0; k < kCoeffCount; ++k)
    {
        const float term = kBasisConstant[k] * directionTerm[k] * kNormalizationConstant[k];
        for (int ch = 0; ch < kColorChannels; ++ch)
            sh[ch * kCoeffCount + k] += term * c[ch];
    }
}

void GetShaderSHL1CoeffsFromNormalizedSH(const SphericalHarmonicsL2& sh, Vector4f out[3])
{
    for (int ch = 0; ch < 3; ++ch)
    {
        const float* c = sh.sh + ch * SphericalHarmonicsL2::kCoeffCount;
        // The term c6 * (3z² - 1) is split: its constant -c6 joins c0 here, and 3 * c6 is packed
        // as the factor of z² in out[3 + ch].
        out[ch] = Vector4f(c[3], c[1], c[2], c[0] - c[6]);
    }
}

void GetShaderConstantsFromNormalizedSH(const SphericalHarmonicsL2& sh, Vector4f out[7])
{
    GetShaderSHL1CoeffsFromNormalizedSH(sh, out);
    for (int ch = 0; ch < 3; ++ch)
    {
        const float* c = sh.sh + ch * SphericalHarmonicsL2::kCoeffCount;
        out[3 + ch] = Vector4f(c[4], c[5], 3.0f * c[6], c[7]);
    }
    out[6] = Vector4f(sh.sh[8], sh.sh[17], sh.sh[26], 1.0f);
}
