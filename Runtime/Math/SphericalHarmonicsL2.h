#pragma once
// RGB lighting environment as nine-term spherical harmonics, channel-major
// (coefficient k of channel ch at 9 * ch + k), held in normalised form: the
// irradiance factors are folded in when a light is added.

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"

class SphericalHarmonicsL2
{
public:
    enum { kCoeffCount = 9, kColorChannels = 3, kFloatCount = kCoeffCount * kColorChannels };

    float sh[kFloatCount];

    float& GetCoefficient(int channel, int k) { return sh[channel * kCoeffCount + k]; }
    float GetCoefficient(int channel, int k) const { return sh[channel * kCoeffCount + k]; }

    void SetZero();
    SphericalHarmonicsL2& operator+=(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds the colour to coefficient 0 of each channel; alpha is ignored.
    void AddAmbientLight(const ColorRGBAf& color);
    // direction is a unit vector; the fourth lanes of both arguments are ignored.
    void AddDirectionalLight(const Vector4f& direction, const Vector4f& color);

    // Stored as the 27 floats "sh[ 0]" to "sh[26]", red's nine first.
    static const char* GetTypeString() { return "SphericalHarmonicsL2"; }
    static constexpr bool AllowTransferOptimization() { return true; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[kFloatCount] = {
            "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]",
            "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]", "sh[14]", "sh[15]", "sh[16]", "sh[17]",
            "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kNames[i]);
    }
};

// The seven shader vectors: out[0..2] (c3, c1, c2, c0 - c6) per channel,
// out[3..5] (c4, c5, 3 c6, c7) per channel, out[6] (c8 of r, g, b, 1).
void GetShaderConstantsFromNormalizedSH(const SphericalHarmonicsL2& sh, Vector4f out[7]);
// The first three of those, the constant and linear terms of each channel, as
// the 3D probe textures hold them.
void GetShaderSHL1CoeffsFromNormalizedSH(const SphericalHarmonicsL2& sh, Vector4f out[3]);
