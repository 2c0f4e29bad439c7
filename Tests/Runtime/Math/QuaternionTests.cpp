/*
 * Checks quaternion conversions to and from matrices and Euler angles, spherical interpolation,
 * and the look and from-to rotations. Eigen supplies the reference rotations in double precision,
 * and the comparison ignores the overall sign, because a quaternion and its negative are the same
 * rotation. Euler angles are in radians and tested in all six orders, first away from the singular
 * middle angle, where the angles themselves must survive, and then at it, where only the rotation
 * can.
 */
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <Eigen/Geometry>

#include <cmath>
#include <random>

namespace
{
constexpr float kPI = 3.14159265358979323846f;

Eigen::Quaterniond ToEigen(const Quaternionf& q)
{
    return Eigen::Quaterniond(q.w, q.x, q.y, q.z);
}

void ExpectSameRotation(const Eigen::Quaterniond& expected, const Quaternionf& actual, double tolerance)
{
    // Flips the expected value to the side of the actual one, so q and -q both pass.
    const double sign = expected.dot(ToEigen(actual)) < 0.0 ? -1.0 : 1.0;
    EXPECT_NEAR(expected.x() * sign, actual.x, tolerance);
    EXPECT_NEAR(expected.y() * sign, actual.y, tolerance);
    EXPECT_NEAR(expected.z() * sign, actual.z, tolerance);
    EXPECT_NEAR(expected.w() * sign, actual.w, tolerance);
}

// The rotation an Euler triple stands for, built independently.
Eigen::Quaterniond EulerReference(const Vector3f& e, int order)
{
    const Eigen::Quaterniond qx(Eigen::AngleAxisd(e.x, Eigen::Vector3d(1, 0, 0)));
    const Eigen::Quaterniond qy(Eigen::AngleAxisd(e.y, Eigen::Vector3d(0, 1, 0)));
    const Eigen::Quaterniond qz(Eigen::AngleAxisd(e.z, Eigen::Vector3d(0, 0, 1)));
    // The rightmost factor is applied first: case 0 turns about x, then y, then z. The case
    // numbers are the values that the tests cast to math::RotationOrder.
    switch (order)
    {
        case 0: return qz * qy * qx;
        case 1: return qy * qz * qx;
        case 2: return qx * qz * qy;
        case 3: return qz * qx * qy;
        case 4: return qy * qx * qz;
        default: return qx * qy * qz;
    }
}

Quaternionf RandomRotation(std::mt19937& rng)
{
    std::normal_distribution<float> d;
    return Normalize(Quaternionf(d(rng), d(rng), d(rng), d(rng)));
}
} // namespace

TEST(Quaternion, MatrixToQuaternionMatchesEigen)
{
    std::mt19937 rng(31);
    for (int i = 0; i < 100; ++i)
    {
        const Quaternionf q = RandomRotation(rng);
        Matrix4x4f m;
        QuaternionToMatrix(q, m);
        Quaternionf back;
        MatrixToQuaternion(m, back);
        Eigen::Matrix3d e;
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                e(r, c) = m.Get(r, c);
        // Compared with Eigen's reading of the same matrix, and up to sign, since a matrix cannot
        // tell q from -q.
        ExpectSameRotation(Eigen::Quaterniond(e), back, 1e-5);
    }
}

TEST(Quaternion, MatrixToQuaternionHalfTurnAboutX)
{
    // The trace is -1, so w is 0 and a formula that divides by w would break down. The sign of x
    // is free.
    const Matrix3x3f m(1, 0, 0, 0, -1, 0, 0, 0, -1);
    Quaternionf q;
    MatrixToQuaternion(m, q);
    EXPECT_EQ(1.0f, std::fabs(q.x));
    EXPECT_EQ(0.0f, q.y);
    EXPECT_EQ(0.0f, q.z);
    EXPECT_EQ(0.0f, q.w);
}

TEST(Quaternion, SlerpSphericalBranchMatchesEigen)
{
    std::mt19937 rng(37);
    int compared = 0;
    while (compared < 50)
    {
        const Quaternionf a = RandomRotation(rng), b = RandomRotation(rng);
        // Closer pairs are left to the lerp test below, as lerp differs from true slerp. The loop
        // counts only accepted pairs, so 50 are always compared.
        if (std::fabs(Dot(a, b)) >= 0.95f)
            continue;
        for (float t : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
            ExpectSameRotation(ToEigen(a).slerp(t, ToEigen(b)), Slerp(a, b, t), 2e-5);
        ++compared;
    }
}

TEST(Quaternion, SlerpEndsOppositeAndLerpBranch)
{
    const Quaternionf a = Normalize(Quaternionf(0.1f, 0.2f, 0.3f, 0.9f));
    for (float t : {0.0f, 0.3f, 1.0f})
    {
        // Both ends are the same rotation, so the result must stay at a for each t.
        const Quaternionf r = Slerp(a, -a, t);
        EXPECT_NEAR(a.x, r.x, 1e-6f);
        EXPECT_NEAR(a.w, r.w, 1e-6f);
    }

    // a . b = 0.96: lerp, then normalised.
    const Quaternionf p(0, 0, 0, 1), q(0.28f, 0, 0, 0.96f);
    const Quaternionf mid = Slerp(p, q, 0.5f);
    EXPECT_NEAR(1.0f, Magnitude(mid), 1e-6f);
    // Halfway, x is 0.14 and w is 0.98. Their length is about 0.99, so without normalising the
    // result would fall short of 1.
    EXPECT_NEAR(0.14f / std::sqrt(0.14f * 0.14f + 0.98f * 0.98f), mid.x, 1e-6f);

    const Quaternionf b = Normalize(Quaternionf(-0.5f, 0.1f, 0.4f, -0.6f));
    ASSERT_LT(Dot(a, b), 0.0f);
    const Quaternionf at0 = Slerp(a, b, 0.0f), at1 = Slerp(a, b, 1.0f);
    EXPECT_NEAR(a.y, at0.y, 1e-6f);
    // With a negative dot product Slerp takes the shorter arc by negating the second end, so t = 1
    // gives -b, the same rotation as b.
    EXPECT_NEAR(-b.x, at1.x, 1e-6f);
    EXPECT_NEAR(-b.w, at1.w, 1e-6f);
}

TEST(Quaternion, EulerToQuaternionMatchesAxisProducts)
{
    std::mt19937 rng(41);
    std::uniform_real_distribution<float> d(-kPI, kPI);
    for (int order = 0; order < 6; ++order)
        for (int i = 0; i < 20; ++i)
        {
            const Vector3f e(d(rng), d(rng), d(rng));
            ExpectSameRotation(EulerReference(e, order), EulerToQuaternion(e, (math::RotationOrder)order), 1e-6);
        }
    // An order outside 0 to 5 gives an all-zero quaternion, which is no rotation, and zero angles
    // the other way.
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), EulerToQuaternion(Vector3f(1, 2, 3), (math::RotationOrder)6));
    EXPECT_EQ(Vector3f(0, 0, 0), QuaternionToEuler(Quaternionf(0, 0, 0, 1), (math::RotationOrder)6));
}

TEST(Quaternion, EulerRoundTripForEveryOrder)
{
    std::mt19937 rng(43);
    // Angles only come back unchanged if they are the unique solution: the outer ones within half
    // a turn, the middle one short of a quarter turn, about 1.57.
    std::uniform_real_distribution<float> outer(-3.1f, 3.1f), middle(-1.4f, 1.4f);
    for (int order = 0; order < 6; ++order)
    {
        // The middle angle of each order is the one applied second.
        static const int kMiddle[6] = {1, 2, 2, 0, 0, 1};
        for (int i = 0; i < 50; ++i)
        {
            Vector3f e(outer(rng), outer(rng), outer(rng));
            e[kMiddle[order]] = middle(rng);
            const Quaternionf q = EulerToQuaternion(e, (math::RotationOrder)order);
            const Vector3f back = QuaternionToEuler(q, (math::RotationOrder)order);
            EXPECT_NEAR(e.x, back.x, 2e-4f) << "order " << order;
            EXPECT_NEAR(e.y, back.y, 2e-4f) << "order " << order;
            EXPECT_NEAR(e.z, back.z, 2e-4f) << "order " << order;
        }
    }
}

TEST(Quaternion, EulerAtSingularityRebuildsTheRotation)
{
    std::mt19937 rng(47);
    std::uniform_real_distribution<float> d(-3.0f, 3.0f);
    static const int kMiddle[6] = {1, 2, 2, 0, 0, 1};
    // With the middle angle at a quarter turn, the outer two turn about the same axis and cannot
    // be separated. The angles may therefore differ, but must rebuild the same rotation, here
    // within a wider tolerance.
    for (int order = 0; order < 6; ++order)
        for (float middle : {kPI / 2, -kPI / 2})
            for (int i = 0; i < 10; ++i)
            {
                Vector3f e(d(rng), d(rng), d(rng));
                e[kMiddle[order]] = middle;
                const Quaternionf q = EulerToQuaternion(e, (math::RotationOrder)order);
                const Vector3f back = QuaternionToEuler(q, (math::RotationOrder)order);
                ExpectSameRotation(ToEigen(q), EulerToQuaternion(back, (math::RotationOrder)order), 2e-3);
            }
}

TEST(Quaternion, EulerSingularBandForOrderXYZ)
{
    const auto aboutY = [](float degrees) {
        // Dividing by 360 instead of 180 gives the half angle that a quaternion needs: 90 degrees
        // becomes pi / 4.
        const float h = degrees * kPI / 360.0f;
        return Quaternionf(0, std::sin(h), 0, std::cos(h));
    };
    Vector3f e = QuaternionToEuler(aboutY(90.0f), math::kOrderXYZ);
    EXPECT_EQ(0.0f, e.x);
    EXPECT_NEAR(kPI / 2, e.y, 1e-3f); // asin is ill-conditioned at 1
    EXPECT_NEAR(0.0f, e.z, 1e-6f);

    // x turned with it is reported entirely in z.
    const Quaternionf withX = EulerToQuaternion(Vector3f(0.5f, kPI / 2, 0.0f), math::kOrderXYZ);
    e = QuaternionToEuler(withX, math::kOrderXYZ);
    EXPECT_EQ(0.0f, e.x);
    EXPECT_NEAR(-0.5f, e.z, 1e-4f);

    // 89 degrees is regular: x stays as given.
    e = QuaternionToEuler(EulerToQuaternion(Vector3f(0.5f, 89.0f * kPI / 180, 0.0f), math::kOrderXYZ), math::kOrderXYZ);
    EXPECT_NEAR(0.5f, e.x, 1e-3f);
    // 89.9 degrees is already in the singular band.
    e = QuaternionToEuler(EulerToQuaternion(Vector3f(0.5f, 89.9f * kPI / 180, 0.0f), math::kOrderXYZ), math::kOrderXYZ);
    EXPECT_EQ(0.0f, e.x);
}

TEST(Quaternion, LookRotationAndFromTo)
{
    std::mt19937 rng(53);
    std::normal_distribution<float> d;
    for (int i = 0; i < 20; ++i)
    {
        const Vector3f from = Normalize(Vector3f(d(rng), d(rng), d(rng)));
        const Vector3f to = Normalize(Vector3f(d(rng), d(rng), d(rng)));
        const Eigen::Quaterniond e = Eigen::Quaterniond::FromTwoVectors(Eigen::Vector3d(from.x, from.y, from.z),
                                                                         Eigen::Vector3d(to.x, to.y, to.z));
        // Both sides must take the shortest arc between the directions.
        ExpectSameRotation(e, FromToQuaternion(from, to), 1e-5);
    }

    // The 9s show that a failed call leaves the quaternion alone, whereas LookRotationToMatrix
    // writes the identity.
    Quaternionf q(9, 9, 9, 9);
    EXPECT_FALSE(LookRotationToQuaternion(Vector3f(0, 1, 0), Vector3f(0, 1, 0), q));
    EXPECT_EQ(Quaternionf(9, 9, 9, 9), q);
    ASSERT_TRUE(LookRotationToQuaternion(Vector3f(1, 0, 0), Vector3f(0, 1, 0), q));
    // Looking along x means turning z onto x, a quarter turn about y.
    ExpectSameRotation(Eigen::Quaterniond(Eigen::AngleAxisd(kPI / 2, Eigen::Vector3d(0, 1, 0))), q, 1e-6);
}
