#include "Runtime/Math/SphericalHarmonicsL2.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
SphericalHarmonicsL2 Zero()
{
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    return sh;
}

// What a shader computes from the seven constants for one channel.
float EvaluateShader(const Vector4f c[7], int ch, float x, float y, float z)
{
    const Vector4f& a = c[ch];
    const Vector4f& b = c[3 + ch];
    return a.x * x + a.y * y + a.z * z + a.w + b.x * x * y + b.y * y * z + b.z * z * z + b.w * x * z + c[6][ch] * (x * x - y * y);
}
} // namespace

TEST(SphericalHarmonicsL2, DirectionalLightAlongY)
{
    SphericalHarmonicsL2 sh = Zero();
    sh.AddDirectionalLight(Vector4f(0, 1, 0, 0), Vector4f(1, 1, 1, 1));
    for (int ch = 0; ch < 3; ++ch)
    {
        EXPECT_NEAR(0.23529412f, sh.GetCoefficient(ch, 0), 1e-6f);
        EXPECT_NEAR(0.47058819f, sh.GetCoefficient(ch, 1), 1e-6f);
        EXPECT_NEAR(-0.07352941f, sh.GetCoefficient(ch, 6), 1e-6f);
        EXPECT_NEAR(-0.22058823f, sh.GetCoefficient(ch, 8), 1e-6f);
        for (int k : {2, 3, 4, 5, 7})
            EXPECT_EQ(0.0f, std::fabs(sh.GetCoefficient(ch, k))) << k;
    }
}

TEST(SphericalHarmonicsL2, DirectionalLightScalesPerChannelAndMatchesProductColumn)
{
    // A diagonal direction exercises every term; the colour scales each channel.
    const float s = 1.0f / std::sqrt(3.0f);
    SphericalHarmonicsL2 sh = Zero();
    sh.AddDirectionalLight(Vector4f(s, s, s, 7), Vector4f(1, 0.5f, 0, 9));
    const float products[9] = {0.23529412f, 0.47058819f, 0.47058819f, 0.47058819f, 0.88235294f,
                               0.88235294f, 0.22058823f, 0.88235294f, 0.22058823f};
    const float terms[9] = {1, s, s, s, s * s, s * s, s * s - 1.0f / 3, s * s, 0};
    for (int k = 0; k < 9; ++k)
    {
        // Basis and normalisation constants share their sign, so every product is positive.
        EXPECT_NEAR(products[k] * terms[k], sh.GetCoefficient(0, k), 2e-6f) << k;
        EXPECT_NEAR(0.5f * products[k] * terms[k], sh.GetCoefficient(1, k), 2e-6f) << k;
        EXPECT_EQ(0.0f, sh.GetCoefficient(2, k)) << k;
    }
}

TEST(SphericalHarmonicsL2, ShaderConstantsEvaluateThePolynomial)
{
    SphericalHarmonicsL2 sh = Zero();
    sh.GetCoefficient(0, 6) = 3.0f;
    Vector4f out[7];
    GetShaderConstantsFromNormalizedSH(sh, out);
    EXPECT_EQ(-3.0f, out[0].w);
    EXPECT_EQ(9.0f, out[3].z);
    EXPECT_EQ(1.0f, out[6].w);
    int nonZero = 0;
    for (const Vector4f& v : out)
        for (int i = 0; i < 4; ++i)
            nonZero += v[i] != 0.0f;
    EXPECT_EQ(3, nonZero);

    // For any set, the shader form equals the documented polynomial.
    for (int i = 0; i < 27; ++i)
        sh.sh[i] = 0.1f * (i + 1) * (i % 2 ? -1 : 1);
    GetShaderConstantsFromNormalizedSH(sh, out);
    const float x = 0.48f, y = -0.6f, z = 0.64f;
    for (int ch = 0; ch < 3; ++ch)
    {
        const float* c = sh.sh + 9 * ch;
        const float polynomial = c[0] + c[1] * y + c[2] * z + c[3] * x + c[4] * x * y + c[5] * y * z + c[6] * (3 * z * z - 1) + c[7] * x * z + c[8] * (x * x - y * y);
        EXPECT_NEAR(polynomial, EvaluateShader(out, ch, x, y, z), 1e-5f);
    }
}

TEST(SphericalHarmonicsL2, AmbientSumAndWeighted)
{
    SphericalHarmonicsL2 sh = Zero();
    sh.AddAmbientLight(ColorRGBAf(0.25f, 0.5f, 0.75f, 100.0f));
    for (int i = 0; i < 27; ++i)
    {
        const float expected = i == 0 ? 0.25f : i == 9 ? 0.5f : i == 18 ? 0.75f : 0.0f;
        EXPECT_EQ(expected, sh.sh[i]) << i;
    }
    SphericalHarmonicsL2 other = sh;
    other += sh;
    EXPECT_EQ(1.0f, other.sh[9]);
    other.AddWeighted(sh, -2.0f);
    EXPECT_EQ(0.0f, other.sh[0]);
    EXPECT_EQ(0.0f, other.sh[18]);
}
