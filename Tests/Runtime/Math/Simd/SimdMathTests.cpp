#include "Runtime/Math/Simd/RotationOrderLUT.h"
#include "Runtime/Math/Simd/affineX.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>

using namespace math;

namespace
{
Eigen::Quaternionf ToEigen(const float4& q) { return Eigen::Quaternionf(q.w, q.x, q.y, q.z); }
Eigen::Vector3f ToEigen3(const float4& v) { return Eigen::Vector3f(v.x, v.y, v.z); }
float4 UnitQuat(float x, float y, float z, float w) { return normalize(float4(x, y, z, w)); }
} // namespace

TEST(SimdMath, QuaternionProductConjugateAndRotationMatchEigen)
{
    const float4 qs[] = {UnitQuat(0.1f, -0.7f, 0.3f, 0.6f), UnitQuat(-0.5f, 0.2f, 0.9f, -0.1f), quatIdentity()};
    const float4 v(0.3f, -1.7f, 2.5f, 0.0f);
    for (const float4& a : qs)
        for (const float4& b : qs)
        {
            Eigen::Quaternionf ref = ToEigen(a) * ToEigen(b);
            float4 q = quatMul(a, b);
            EXPECT_NEAR(q.x, ref.x(), 1e-6f);
            EXPECT_NEAR(q.y, ref.y(), 1e-6f);
            EXPECT_NEAR(q.z, ref.z(), 1e-6f);
            EXPECT_NEAR(q.w, ref.w(), 1e-6f);
            Eigen::Vector3f rv = ToEigen(a) * ToEigen3(v);
            float4 r = quatMulVec(a, v);
            EXPECT_NEAR(r.x, rv.x(), 1e-5f);
            EXPECT_NEAR(r.y, rv.y(), 1e-5f);
            EXPECT_NEAR(r.z, rv.z(), 1e-5f);
            EXPECT_EQ(r.w, 0.0f);
        }
    float4 c = quatMul(qs[0], quatConj(qs[0]));
    EXPECT_NEAR(c.w, 1.0f, 1e-6f);
    EXPECT_NEAR(length3(c), 0.0f, 1e-6f);
}

TEST(SimdMath, CrossDotAndNormalize)
{
    float4 a(1.0f, 2.0f, 3.0f, 9.0f), b(-4.0f, 0.5f, 2.0f, 7.0f);
    Eigen::Vector3f ref = ToEigen3(a).cross(ToEigen3(b));
    float4 c = cross(a, b);
    EXPECT_FLOAT_EQ(c.x, ref.x());
    EXPECT_FLOAT_EQ(c.y, ref.y());
    EXPECT_FLOAT_EQ(c.z, ref.z());
    EXPECT_EQ(c.w, 0.0f);
    EXPECT_FLOAT_EQ(dot(a, b), -4.0f + 1.0f + 6.0f + 63.0f);
    EXPECT_FLOAT_EQ(dot3(a, b), 3.0f);
    EXPECT_NEAR(length(normalize(a)), 1.0f, 1e-7f);
    EXPECT_FALSE(std::isfinite(normalize(float4(0.0f)).x));
}

TEST(SimdMath, TrsCompositionMatchesEigenAffine)
{
    // A uniform parent scale keeps the product a TRS; the affine product below takes any.
    trsX a(float4(1.0f, -2.0f, 0.5f, 0.0f), UnitQuat(0.2f, 0.4f, -0.1f, 0.9f), float4(1.5f, 1.5f, 1.5f, 1.0f));
    trsX skewed(a.t, a.q, float4(2.0f, 0.5f, 1.5f, 1.0f));
    trsX b(float4(-0.3f, 0.7f, 1.1f, 0.0f), UnitQuat(-0.6f, 0.1f, 0.3f, 0.7f), float4(1.0f, 1.0f, 1.0f, 1.0f));
    auto toAffine = [](const trsX& x) {
        Eigen::Affine3f m = Eigen::Affine3f::Identity();
        m.translate(ToEigen3(x.t));
        m.rotate(ToEigen(x.q));
        m.scale(ToEigen3(x.s));
        return m;
    };
    trsX c = mul(a, b);
    Eigen::Affine3f ref = toAffine(a) * toAffine(b);
    EXPECT_TRUE(ToEigen3(c.t).isApprox(ref.translation(), 1e-5f));
    EXPECT_TRUE(toAffine(c).matrix().isApprox(ref.matrix(), 1e-5f));
    ref = toAffine(skewed) * toAffine(b);
    affineX ac = mul(affineFromTRS(skewed), affineFromTRS(b));
    for (int col = 0; col < 3; ++col)
        EXPECT_TRUE(ToEigen3(ac.rs[col]).isApprox(ref.linear().col(col), 1e-5f));
    EXPECT_TRUE(ToEigen3(ac.t).isApprox(ref.translation(), 1e-5f));

    trsX back = invMul(a, c);
    EXPECT_NEAR(length3(back.t - b.t), 0.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(dot(back.q, b.q)), 1.0f, 1e-6f);
    EXPECT_NEAR(length3(back.s - b.s), 0.0f, 1e-6f);
}

TEST(SimdMath, ZeroScaleInvertsToZero)
{
    trsX parent(float4(0.0f), quatIdentity(), float4(0.0f, 2.0f, 1.0f, 1.0f));
    trsX child(float4(3.0f, 4.0f, 5.0f, 0.0f), quatIdentity(), float4(1.0f));
    trsX local = invMul(parent, child);
    EXPECT_EQ(local.t.x, 0.0f);
    EXPECT_FLOAT_EQ(local.t.y, 2.0f);
    EXPECT_FLOAT_EQ(local.t.z, 5.0f);
    EXPECT_EQ(local.s.x, 0.0f);
    EXPECT_EQ(rcpsafe(1e-10f), 0.0f);
    EXPECT_FLOAT_EQ(rcpsafe(-4.0f), -0.25f);
}

TEST(SimdMath, FastFunctionsStayCloseToTheLibrary)
{
    for (float x = -10.0f; x <= 10.0f; x += 0.173f)
    {
        EXPECT_NEAR(sin_fast(x), std::sin(x), 2e-6f) << x;
        EXPECT_NEAR(cos_fast(x), std::cos(x), 2e-6f) << x;
        EXPECT_NEAR(atan_fast(x), std::atan(x), 2e-6f) << x;
    }
    for (float c = -1.0f; c <= 1.0f; c += 0.0625f)
        EXPECT_NEAR(acos_fast(c), std::acos(c), 2e-6f) << c;
    for (float x = 0.01f; x < 100.0f; x *= 1.37f)
    {
        EXPECT_NEAR(log2_fast(x), std::log2(x), 2e-6f * std::fmax(1.0f, std::fabs(std::log2(x)))) << x;
        EXPECT_NEAR(pow_fast(x, 0.37f), std::pow(x, 0.37f), 5e-6f * std::pow(x, 0.37f)) << x;
    }
    for (float x = -20.0f; x < 20.0f; x += 0.61f)
        EXPECT_NEAR(exp2_fast(x) / std::exp2(x), 1.0f, 5e-6f) << x;
    EXPECT_EQ(pow_fast(0.0f, 4.0f), 0.0f);
}

TEST(SimdMath, RotationOrderTableHoldsTheTwelveSignRows)
{
    const float expected[12][4] = {{1, 1, 1, 1}, {-1, 1, -1, 1}, {1, 1, 1, 1}, {1, 1, -1, -1}, {1, -1, 1, 1}, {-1, 1, 1, 1},
                                   {1, 1, 1, 1}, {-1, 1, 1, -1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {1, -1, 1, 1}, {1, 1, 1, -1}};
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(kRotationOrderLUT[i][k], expected[i][k]) << i << " " << k;
}

TEST(SimdMath, EulerToQuatComposesAxesInOrderAndRoundTrips)
{
    const float4 e(0.3f, -0.7f, 1.1f, 0.0f);
    const char* axes[kRotationOrderCount] = {"xyz", "xzy", "yzx", "yxz", "zxy", "zyx"};
    for (int o = 0; o < kRotationOrderCount; ++o)
    {
        // The first axis of the order's name applies first: q = q3 * q2 * q1.
        Eigen::Quaternionf ref = Eigen::Quaternionf::Identity();
        for (int k = 0; k < 3; ++k)
        {
            int axis = axes[o][k] - 'x';
            Eigen::Vector3f unit = Eigen::Vector3f::Zero();
            unit[axis] = 1.0f;
            ref = Eigen::Quaternionf(Eigen::AngleAxisf(e[axis], unit)) * ref;
        }
        float4 q = eulerToQuat(e, RotationOrder(o));
        EXPECT_NEAR(std::fabs(q.x * ref.x() + q.y * ref.y() + q.z * ref.z() + q.w * ref.w()), 1.0f, 1e-6f) << axes[o];
        float4 back = eulerToQuat(quatToEuler(q, RotationOrder(o)), RotationOrder(o));
        EXPECT_NEAR(std::fabs(dot(back, q)), 1.0f, 1e-5f) << axes[o];
    }
}
