/*
 * Checks the 4x4 and 3x3 matrix code, with its vector helpers, against Eigen and glm as
 * independent references, and against hand-computed values at edge cases. Random inputs come from
 * generators with fixed seeds and are converted to double-precision Eigen matrices for comparison
 * within a tolerance. Where the exact bits are part of the contract, as for products and in-place
 * calls, results are compared with memcmp or exact equality instead. Calls that can fail are also
 * tested for what they leave in their output.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>
#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include <cmath>
#include <cstring>
#include <math.h>
#include <random>

namespace
{
// Copies by row and column, so the different storage layouts of the two types do not matter.
Eigen::Matrix4d ToEigen(const Matrix4x4f& m)
{
    Eigen::Matrix4d e;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            e(r, c) = m.Get(r, c);
    return e;
}

// Fills all 16 entries, bottom row included, so the result is a general matrix and not an affine
// one. It may be close to singular; callers that invert it have to check.
Matrix4x4f RandomMatrix(std::mt19937& rng, float lo = -2.0f, float hi = 2.0f)
{
    std::uniform_real_distribution<float> d(lo, hi);
    Matrix4x4f m;
    for (float& v : m.m_Data)
        v = d(rng);
    return m;
}

Quaternionf RandomRotation(std::mt19937& rng)
{
    std::normal_distribution<float> d;
    // Four independent normal values, normalised, favour no direction, so rotations are spread
    // evenly. The order in which the arguments are evaluated is unspecified in C++, so another
    // compiler may build different rotations from the same seed.
    return Normalize(Quaternionf(d(rng), d(rng), d(rng), d(rng)));
}

// The tolerance is absolute, and 0.0 demands equal values.
void ExpectNear(const Eigen::Matrix4d& expected, const Matrix4x4f& actual, double tolerance)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(expected(r, c), actual.Get(r, c), tolerance) << "row " << r << " column " << c;
}

// The product element as the contract defines it, with the C library's fmaf.
float ReferenceElement(const float* a, const float* b, int r, int c)
{
    // Storage is column-major: a[4 * k + r] is row r, column k. Only this first product is rounded
    // by itself; the other three are fused into the sum in rising k. Another order could round
    // differently and break the exact comparison.
    float acc = a[r] * b[4 * c];
    for (int k = 1; k < 4; ++k)
        acc = fmaf(a[4 * k + r], b[4 * c + k], acc);
    return acc;
}
} // namespace

TEST(Matrix4x4, ProductMatchesEigenAndFusedOrderBitForBit)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4f a = RandomMatrix(rng), b = RandomMatrix(rng);
        Matrix4x4f out;
        MultiplyMatrices4x4_NEON(a.m_Data, b.m_Data, out.m_Data);
        ExpectNear(ToEigen(a) * ToEigen(b), out, 1e-5);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                ASSERT_EQ(ReferenceElement(a.m_Data, b.m_Data, r, c), out.Get(r, c));
        // The form without processor FMA instructions gives the same bits.
        Matrix4x4f generic;
        matrix_detail::MultiplyMatrices4x4_Generic(a.m_Data, b.m_Data, generic.m_Data);
        // 64 bytes are the 16 floats. memcmp also tells 0.0 from -0.0, which == would not.
        ASSERT_EQ(0, std::memcmp(out.m_Data, generic.m_Data, 64));
        Matrix4x4f self = a;
        // Here the output is also both inputs. The result must equal that of multiplying a copy by
        // a, where the two operands are distinct objects.
        self *= self;
        EXPECT_EQ(0, std::memcmp(self.m_Data, (Matrix4x4f(a) *= a).m_Data, sizeof(self.m_Data)));
    }
}

TEST(Matrix4x4, ProductIsFused)
{
    // (1 + 2^-12)^2 - (1 + 2^-11) is 2^-24 only when the product is not rounded first.
    Matrix4x4f a = Matrix4x4f::identity, b = Matrix4x4f::identity;
    std::memset(a.m_Data, 0, sizeof(a.m_Data));
    std::memset(b.m_Data, 0, sizeof(b.m_Data));
    // The sum starts at -(1 + 2^-11), and the fused step adds 1 + 2^-11 + 2^-24, leaving 2^-24.
    // Floats just above 1 are 2^-23 apart, so rounding the product first would drop the last term
    // and give 0.
    a.Get(0, 0) = -(1.0f + std::ldexp(1.0f, -11));
    b.Get(0, 0) = 1.0f;
    a.Get(0, 1) = 1.0f + std::ldexp(1.0f, -12);
    b.Get(1, 0) = 1.0f + std::ldexp(1.0f, -12);
    Matrix4x4f out, generic, array;
    MultiplyMatrices4x4_NEON(a.m_Data, b.m_Data, out.m_Data);
    EXPECT_EQ(std::ldexp(1.0f, -24), out.Get(0, 0));
    matrix_detail::MultiplyMatrices4x4_Generic(a.m_Data, b.m_Data, generic.m_Data);
    EXPECT_EQ(std::ldexp(1.0f, -24), generic.Get(0, 0));
    matrix_detail::MultiplyMatrixArray4x4_Generic(a.m_Data, b.m_Data, array.m_Data, 1);
    EXPECT_EQ(std::ldexp(1.0f, -24), array.Get(0, 0));
    // Not a check: it records in the test report whether this machine's processor has FMA.
    RecordProperty("ProcessorFMA", matrix_detail::ProcessorHasFMA() ? "yes" : "no");
}

TEST(Matrix4x4, ArrayProductsMatchSingleProducts)
{
    std::mt19937 rng(5);
    for (int count : {1, 2, 3, 5})
    {
        std::vector<Matrix4x4f> a, b;
        for (int i = 0; i < count; ++i)
        {
            a.push_back(RandomMatrix(rng));
            b.push_back(RandomMatrix(rng));
        }
        const Matrix4x4f base = RandomMatrix(rng);
        std::vector<Matrix4x4f> out(count), outBase(count);
        // The vectors' elements are contiguous, so a pointer to the first matrix serves as an
        // array of count matrices, 16 floats apart.
        MultiplyMatrixArray4x4_NEON(a[0].m_Data, b[0].m_Data, out[0].m_Data, count);
        MultiplyMatrixArrayWithBase4x4_NEON(base.m_Data, a[0].m_Data, b[0].m_Data, outBase[0].m_Data, count);
        for (int i = 0; i < count; ++i)
        {
            Matrix4x4f expected, tmp;
            MultiplyMatrices4x4_NEON(a[i].m_Data, b[i].m_Data, expected.m_Data);
            EXPECT_EQ(0, std::memcmp(expected.m_Data, out[i].m_Data, 64));
            // The base is applied as (base * a) * b. Grouping it as base * (a * b) rounds
            // differently and would fail the bit comparison.
            MultiplyMatrices4x4_NEON(base.m_Data, a[i].m_Data, tmp.m_Data);
            MultiplyMatrices4x4_NEON(tmp.m_Data, b[i].m_Data, expected.m_Data);
            EXPECT_EQ(0, std::memcmp(expected.m_Data, outBase[i].m_Data, 64));
        }
    }
}

TEST(Matrix4x4, CopyTransposeAndAffineProduct)
{
    std::mt19937 rng(3);
    Matrix4x4f a = RandomMatrix(rng), b = RandomMatrix(rng), t, c;
    TransposeMatrix4x4_NEON(a.m_Data, t.m_Data);
    ExpectNear(ToEigen(a).transpose(), t, 0.0);
    CopyMatrix4x4_NEON(a.m_Data, c.m_Data);
    ExpectNear(ToEigen(a), c, 0.0);
    Matrix4x4f inPlace = a;
    inPlace.Transpose();
    ExpectNear(ToEigen(a).transpose(), inPlace, 0.0);

    Eigen::Matrix4d ea = ToEigen(a), eb = ToEigen(b);
    // The affine product must treat both inputs as if their bottom row were 0, 0, 0, 1, and write
    // that row to the output. The random bottom rows still in a and b would show up if they were
    // used.
    ea.row(3) << 0, 0, 0, 1;
    eb.row(3) << 0, 0, 0, 1;
    Matrix4x4f out;
    MultiplyMatrices3x4(a, b, out);
    ExpectNear(ea * eb, out, 1e-5);
}

TEST(Matrix4x4, DeterminantMatchesEigen)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i)
    {
        const Matrix4x4f m = RandomMatrix(rng);
        EXPECT_NEAR(ToEigen(m).determinant(), m.GetDeterminant(), 1e-5);
    }
}

TEST(Matrix4x4, InvertFullMatchesEigenAndMayAlias)
{
    std::mt19937 rng(13);
    for (int i = 0; i < 50; ++i)
    {
        const Matrix4x4f m = RandomMatrix(rng);
        // Near-singular matrices magnify float rounding too much for a useful comparison, so they
        // are skipped.
        if (std::fabs(ToEigen(m).determinant()) < 0.1)
            continue;
        Matrix4x4f inv;
        ASSERT_TRUE(InvertMatrix4x4_Full(m, inv));
        // The error grows with the size of the inverse, so the tolerance scales with its largest
        // entry.
        ExpectNear(ToEigen(m).inverse(), inv, 2e-4 * ToEigen(m).inverse().cwiseAbs().maxCoeff());
        Matrix4x4f same = m;
        // Input and output are the same array; the result must still match the separate-output
        // call bit for bit.
        ASSERT_TRUE(InvertMatrix4x4_Full(same.m_Data, same.m_Data));
        EXPECT_EQ(0, std::memcmp(inv.m_Data, same.m_Data, 64));
    }
    // A perspective projection, the main caller's case.
    Matrix4x4f proj;
    proj.SetPerspective(60.0f, 1.5f, 0.3f, 1000.0f);
    Matrix4x4f inv;
    ASSERT_TRUE(InvertMatrix4x4_Full(proj, inv));
    ExpectNear(ToEigen(proj).inverse(), inv, 1e-3);
}

TEST(Matrix4x4, InvertFullSingularGivesZeros)
{
    Matrix4x4f m = Matrix4x4f::identity;
    m.Get(0, 0) = 0.0f; // first column zero
    Matrix4x4f out;
    // Filled with 7 so that the zeros must have been written by the failing call.
    std::fill(out.m_Data, out.m_Data + 16, 7.0f);
    EXPECT_FALSE(InvertMatrix4x4_Full(m, out));
    for (float v : out.m_Data)
        EXPECT_EQ(0.0f, v);

    // Rank 3 with the zero found only at the last diagonal entry.
    Matrix4x4f r3 = Matrix4x4f::identity;
    r3.Get(3, 3) = 0.0f;
    EXPECT_FALSE(InvertMatrix4x4_Full(r3, out));
    for (float v : out.m_Data)
        EXPECT_EQ(0.0f, v);
}

TEST(Matrix4x4, InvertFullPermutationAndEqualPivotsAreExact)
{
    // Pivots off the diagonal: the inverse of a permutation is its transpose.
    const float perm[16] = {0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0};
    Matrix4x4f inv;
    ASSERT_TRUE(InvertMatrix4x4_Full(perm, inv.m_Data));
    Matrix4x4f t(perm);
    t.Transpose();
    EXPECT_EQ(0, std::memcmp(t.m_Data, inv.m_Data, 64));

    // Column 0 holds 2 and -2: equal magnitudes keep the upper row as pivot.
    const float m[16] = {2, -2, 0, 0, 0, 1, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1};
    ASSERT_TRUE(InvertMatrix4x4_Full(m, inv.m_Data));
    Matrix4x4f check;
    MultiplyMatrices4x4_NEON(m, inv.m_Data, check.m_Data);
    EXPECT_TRUE(CompareApproximately(check, Matrix4x4f::identity, 0.0f));
}

TEST(Matrix4x4, InvertGeneral3DThresholdAndEigen)
{
    Matrix4x4f s, out;
    // The determinant of this scale is about 1e-15 and must be refused; the scale of 1e-4 below
    // has about 1e-12 and must still be inverted.
    s.SetScale(Vector3f(1e-5f, 1e-5f, 1e-5f));
    EXPECT_FALSE(InvertMatrix4x4_General3D(s, out));
    for (float v : out.m_Data)
        EXPECT_EQ(0.0f, v);
    s.SetScale(Vector3f(1e-4f, 1e-4f, 1e-4f));
    ASSERT_TRUE(InvertMatrix4x4_General3D(s, out));
    EXPECT_FLOAT_EQ(1e4f, out.Get(0, 0));

    std::mt19937 rng(17);
    // The lower bound of 0.3 keeps each scale factor away from zero. The z scale is negated below,
    // so mirrored transforms are covered too.
    std::uniform_real_distribution<float> d(0.3f, 3.0f);
    for (int i = 0; i < 30; ++i)
    {
        Matrix4x4f trs;
        trs.SetTRS(Vector3f(d(rng), -d(rng), d(rng)), RandomRotation(rng), Vector3f(d(rng), d(rng), -d(rng)));
        ASSERT_TRUE(InvertMatrix4x4_General3D(trs, out));
        ExpectNear(ToEigen(trs).inverse(), out, 1e-4);
    }
    // The bottom row is ignored.
    Matrix4x4f t;
    t.SetTranslate(Vector3f(1, 2, 3));
    // A full inverse would be affected by this 5. The general 3D form must return the plain
    // inverse translation, (-1, -2, -3), and a clean bottom row of its own.
    t.Get(3, 0) = 5.0f;
    ASSERT_TRUE(InvertMatrix4x4_General3D(t, out));
    EXPECT_EQ(-2.0f, out.Get(1, 3));
    EXPECT_EQ(0.0f, out.Get(3, 0));
}

TEST(Matrix4x4, ComputeTransformTypeCases)
{
    std::mt19937 rng(19);
    struct Case
    {
        Vector3f scale;
        TransformType expected;
    };
    // One negative factor still counts as uniform because the axis lengths are equal. A zero
    // factor is non-uniform here, since the other two axes keep length 1.
    const Case cases[] = {
        {{1, 1, 1}, kNoScaleTransform},
        {{2, 2, 2}, kUniformScaleTransform},
        {{-2, 2, 2}, kUniformScaleTransform},
        {{1, 2, 1}, kNonUniformScaleTransform},
        {{1, 0, 1}, kNonUniformScaleTransform},
    };
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTRS(Vector3f(4, 5, 6), RandomRotation(rng), c.scale);
        // The random rotation spreads the scale over all nine entries, so the type cannot be read
        // off the diagonal. The tolerance absorbs the rounding from building the matrix.
        EXPECT_EQ(c.expected, ComputeTransformType(m, 1e-5f)) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4, ProjectionsMatchGlm)
{
    Matrix4x4f m;
    m.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
    // SetPerspective takes degrees while glm takes radians. glm matrices are indexed by column
    // first, hence gp[c][r] against Get(r, c).
    const glm::mat4 gp = glm::perspective(glm::radians(60.0f), 16.0f / 9.0f, 0.3f, 1000.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(gp[c][r], m.Get(r, c), 1e-5f * std::max(1.0f, std::fabs(gp[c][r])));

    m.SetOrtho(-3, 5, -2, 7, 0.5f, 50.0f);
    const glm::mat4 go = glm::ortho(-3.0f, 5.0f, -2.0f, 7.0f, 0.5f, 50.0f);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(go[c][r], m.Get(r, c), 1e-6f);

    Matrix4x4f cot;
    // The first argument goes unchanged into both the x and y scale; there is no aspect ratio.
    cot.SetPerspectiveCotan(2.0f, 1.0f, 10.0f);
    EXPECT_EQ(2.0f, cot.Get(0, 0));
    EXPECT_EQ(2.0f, cot.Get(1, 1));
}

TEST(Matrix4x4, AdjustDepthRangeMapsNewNearAndFar)
{
    // Depth after the perspective divide for a point on the view axis. With x and y zero, only
    // columns 2 and 3 contribute.
    auto clipDepth = [](const Matrix4x4f& m, float viewZ) {
        const float z = m.Get(2, 2) * viewZ + m.Get(2, 3);
        const float w = m.Get(3, 2) * viewZ + m.Get(3, 3);
        return z / w;
    };
    Matrix4x4f p;
    p.SetPerspective(70.0f, 1.0f, 0.1f, 100.0f);
    // The camera looks down negative z, so the new planes at 2 and 20 lie at view z -2 and -20,
    // and must map to -1 and 1. The -1 in row 3 makes w the distance in front of the camera, so
    // the adjustment has to keep it.
    p.AdjustDepthRange(2.0f, 20.0f);
    EXPECT_EQ(-1.0f, p.Get(3, 2));
    EXPECT_NEAR(-1.0f, clipDepth(p, -2.0f), 1e-5f);
    EXPECT_NEAR(1.0f, clipDepth(p, -20.0f), 1e-5f);

    Matrix4x4f o;
    o.SetOrtho(-1, 1, -1, 1, 0.1f, 100.0f);
    // Here w is constant, so depth is linear in view z; the same call must handle this form as
    // well.
    o.AdjustDepthRange(2.0f, 20.0f);
    EXPECT_NEAR(-1.0f, clipDepth(o, -2.0f), 1e-6f);
    EXPECT_NEAR(1.0f, clipDepth(o, -20.0f), 1e-6f);
}

TEST(Matrix4x4, SettersAndQuaternionToMatrixMatchEigen)
{
    std::mt19937 rng(23);
    const Quaternionf q = RandomRotation(rng);
    // Eigen's constructor takes w first, Quaternionf takes it last.
    const Eigen::Quaterniond eq(q.w, q.x, q.y, q.z);
    Matrix4x4f m;
    QuaternionToMatrix(q, m);
    Eigen::Matrix4d expected = Eigen::Matrix4d::Identity();
    expected.topLeftCorner<3, 3>() = eq.toRotationMatrix();
    ExpectNear(expected, m, 1e-6);

    m.SetTRS(Vector3f(1, 2, 3), q, Vector3f(2, -1, 0.5f));
    // The rightmost factor acts first: scale, then rotate, then translate.
    Eigen::Affine3d a = Eigen::Translation3d(1, 2, 3) * eq * Eigen::Scaling(2.0, -1.0, 0.5);
    ExpectNear(a.matrix(), m, 1e-6);

    Matrix4x4f s = m;
    s.Scale(Vector3f(3, 4, 5));
    // Scale multiplies from the right, so it stretches the three axis columns and leaves the
    // translation column as it was.
    ExpectNear(a.matrix() * Eigen::Vector4d(3, 4, 5, 1).asDiagonal(), s, 1e-5);

    Matrix4x4f tr;
    tr.SetTR(Vector3f(1, 2, 3), q);
    ExpectNear((Eigen::Translation3d(1, 2, 3) * eq).matrix(), tr, 1e-6);

    Matrix4x4f basis, basisT;
    const Vector3f x(1, 2, 3), y(4, 5, 6), z(7, 8, 9);
    basis.SetBasis(x, y, z);
    basisT.SetBasisTransposed(x, y, z);
    // The vectors become columns in SetBasis and rows in SetBasisTransposed, so the z of y, 6, is
    // at (2, 1) in one and at (1, 2) in the other.
    EXPECT_EQ(6.0f, basis.Get(2, 1));
    EXPECT_EQ(6.0f, basisT.Get(1, 2));
    EXPECT_EQ(1.0f, basis.Get(3, 3));
    EXPECT_EQ(0.0f, basisT.Get(0, 3));

    // Going through 3x3 drops the translation; coming back fills the fourth row and column from
    // the identity.
    Matrix3x3f m3(m);
    Matrix4x4f back(m3);
    EXPECT_EQ(m.Get(2, 1), back.Get(2, 1));
    EXPECT_EQ(0.0f, back.Get(0, 3));
    EXPECT_EQ(1.0f, back.Get(3, 3));
}

TEST(Matrix4x4, TransformPointsHonourByteStrides)
{
    // The float after each position makes the stride larger than a Vector3f, so code that assumes
    // packed points reads the wrong data.
    struct Vertex
    {
        Vector3f position;
        float extra;
    };
    Matrix4x4f m;
    // A quarter turn about y takes x to -z and z to x. Point (1, 0, 0) becomes (0, 0, -1), then
    // (0, 0, -2) after scaling, and (1, 2, 1) after translation.
    m.SetTRS(Vector3f(1, 2, 3), Quaternionf(0, 0.70710678f, 0, 0.70710678f), Vector3f(2, 2, 2));
    Vertex in[3] = {{{1, 0, 0}, 9}, {{0, 1, 0}, 9}, {{0, 0, 1}, 9}};
    Vertex out[3] = {};
    TransformPoints3x4(m, &in[0].position, sizeof(Vertex), &out[0].position, sizeof(Vertex), 3);
    EXPECT_NEAR(1.0f, out[0].position.x, 1e-5f);
    EXPECT_NEAR(1.0f, out[0].position.z, 1e-5f);
    EXPECT_NEAR(4.0f, out[1].position.y, 1e-5f);
    EXPECT_NEAR(3.0f, out[2].position.x, 1e-5f);
    // The bytes between output positions must stay untouched: neither the input's 9 nor a fourth
    // component may land there.
    EXPECT_EQ(0.0f, out[0].extra);

    Vector3f dense[3];
    // Input and output strides differ here, and the 3x3 form adds no translation: (0, 0, 1)
    // becomes (2, 0, 0).
    TransformPoints3x3(m, &in[0].position, sizeof(Vertex), dense, sizeof(Vector3f), 3);
    EXPECT_NEAR(2.0f, dense[2].x, 1e-5f);
    EXPECT_NEAR(0.0f, dense[2].y, 1e-5f);

    // The bulk forms give the same bits as the single-point products.
    std::mt19937 rng(83);
    const Matrix4x4f r = RandomMatrix(rng);
    Vector3f points[64], moved[64], turned[64];
    std::uniform_real_distribution<float> d(-100.0f, 100.0f);
    for (Vector3f& p : points)
        p = Vector3f(d(rng), d(rng), d(rng));
    TransformPoints3x4(r, points, sizeof(Vector3f), moved, sizeof(Vector3f), 64);
    TransformPoints3x3(r, points, sizeof(Vector3f), turned, sizeof(Vector3f), 64);
    for (int i = 0; i < 64; ++i)
    {
        EXPECT_EQ(r.MultiplyPoint3(points[i]), moved[i]);
        EXPECT_EQ(r.MultiplyVector3(points[i]), turned[i]);
    }
}

TEST(Matrix3x3, InvertAndInvertTranspose)
{
    // The nine arguments are given row by row, so the 1 is at (0, 2).
    Matrix3x3f m(2, 0, 1, 0, 3, 0, 0, 0, 4);
    Matrix3x3f inv = m;
    ASSERT_TRUE(inv.Invert());
    Eigen::Matrix3d e;
    e << 2, 0, 1, 0, 3, 0, 0, 0, 4;
    const Eigen::Matrix3d ei = e.inverse();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(ei(r, c), inv.Get(r, c), 1e-6);
    Matrix3x3f it = m;
    ASSERT_TRUE(it.InvertTranspose());
    // The inverse has -1/8 at (0, 2); the inverse transpose must have it at (2, 0).
    EXPECT_NEAR(ei(0, 2), it.Get(2, 0), 1e-6);

    // The second row is twice the first, so the determinant is zero. A failed inversion overwrites
    // the matrix with zeros.
    Matrix3x3f singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
    EXPECT_FALSE(singular.Invert());
    for (float v : singular.m_Data)
        EXPECT_EQ(0.0f, v);
}

TEST(Matrix3x3, SetFromToRotation)
{
    Matrix3x3f m;
    m.SetFromToRotation(Vector3f(0, 0, 1), Vector3f(0, 0, 1));
    EXPECT_EQ(0, std::memcmp(m.m_Data, Matrix3x3f::identity.m_Data, sizeof(m.m_Data)));

    // Opposite along x: the second choice of side axis, a half turn about y.
    m.SetFromToRotation(Vector3f(1, 0, 0), Vector3f(-1, 0, 0));
    const float halfTurnY[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(halfTurnY[i], m.m_Data[i], 1e-6f);

    m.SetFromToRotation(Vector3f(0, 1, 0), Vector3f(0, -1, 0));
    EXPECT_NEAR(-1.0f, m.MultiplyVector3(Vector3f(0, 1, 0)).y, 1e-6f);
    // Many half turns take y to -y. A sum of 1 means the x axis lands on the x or z axis, so the
    // turn is not about some arbitrary slanted axis.
    EXPECT_NEAR(1.0f, std::fabs(m.MultiplyVector3(Vector3f(1, 0, 0)).x) + std::fabs(m.MultiplyVector3(Vector3f(1, 0, 0)).z), 1e-6f);

    std::mt19937 rng(29);
    std::normal_distribution<float> d;
    for (int i = 0; i < 20; ++i)
    {
        const Vector3f from = Normalize(Vector3f(d(rng), d(rng), d(rng)));
        const Vector3f to = Normalize(Vector3f(d(rng), d(rng), d(rng)));
        m.SetFromToRotation(from, to);
        const Eigen::Matrix3d e = Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d(from.x, from.y, from.z),
                                                                     Eigen::Vector3d(to.x, to.y, to.z)).toRotationMatrix();
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(e(r, c), m.Get(r, c), 1e-5);
    }
}

TEST(Matrix3x3, LookRotationToMatrix)
{
    Matrix3x3f m;
    // The view vector has length 5 and must be normalised inside; it becomes the z axis.
    ASSERT_TRUE(LookRotationToMatrix(Vector3f(0, 0, 5), Vector3f(0, 1, 0), m));
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(Matrix3x3f::identity.m_Data[i], m.m_Data[i], 1e-7f);

    ASSERT_TRUE(LookRotationToMatrix(Vector3f(1, 0, 0), Vector3f(0, 1, 0), m));
    EXPECT_NEAR(-1.0f, m.Get(2, 0), 1e-6f); // x axis turned to -z
    EXPECT_NEAR(1.0f, m.Get(0, 2), 1e-6f);

    // Starts as neither identity nor zero, so the identity must have been written by the failing
    // call.
    Matrix3x3f failed(2, 2, 2, 2, 2, 2, 2, 2, 2);
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 0, 0), Vector3f(0, 1, 0), failed));
    EXPECT_EQ(0, std::memcmp(failed.m_Data, Matrix3x3f::identity.m_Data, sizeof(failed.m_Data)));
    failed = Matrix3x3f::zero;
    // View and up are parallel, which leaves no direction for the side axis.
    EXPECT_FALSE(LookRotationToMatrix(Vector3f(0, 2, 0), Vector3f(0, 1, 0), failed));
    EXPECT_EQ(0, std::memcmp(failed.m_Data, Matrix3x3f::identity.m_Data, sizeof(failed.m_Data)));
}

TEST(Vector3, NormalizeRobust)
{
    float inv = -1.0f;
    // The square of 1e-30 underflows to zero in float, so a plain length computation would treat
    // this vector as zero.
    Vector3f v = NormalizeRobust(Vector3f(1e-30f, 0, 0), inv, 0.0f);
    EXPECT_EQ(Vector3f(1, 0, 0), v);
    EXPECT_FLOAT_EQ(1e30f, inv);

    // A zero vector has no direction: the fixed answer is the y axis, with an inverse length of 0.
    v = NormalizeRobust(Vector3f(0, 0, 0), inv, 0.0f);
    EXPECT_EQ(Vector3f(0, 1, 0), v);
    EXPECT_EQ(0.0f, inv);

    // Components at or below epsilon are dropped before normalising.
    v = NormalizeRobust(Vector3f(0.001f, -3.0f, 0.001f), inv, 0.001f);
    EXPECT_EQ(Vector3f(0, -1, 0), v);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, inv);

    // The squares would overflow float. The length is 5e30, which gives 0.6 and 0.8.
    v = NormalizeRobust(Vector3f(3e30f, 4e30f, 0), inv, 0.0f);
    EXPECT_NEAR(0.6f, v.x, 1e-7f);
    EXPECT_NEAR(0.8f, v.y, 1e-7f);
    EXPECT_NEAR(1.0f / 5e30f, inv, 1e-37f);
}
