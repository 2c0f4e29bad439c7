// Root motion taken out of a generic skeleton's animated values, against
// the same transforms composed with Eigen.
#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/animation/ClipMuscleEvaluation.h"
#include "Runtime/jorvel/human/SkeletonValues.h"
#include "Tests/Runtime/jorvel/SkeletonTestSupport.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

#include <cmath>

using namespace jorvel;
using namespace jorvel::animation;

namespace
{
// A rotation and a translation without scale, kept in double so that rounding in the expected
// values stays far below the tolerance of 1e-5.
struct X
{
    Eigen::Vector3d t;
    Eigen::Quaterniond q;
};

// Takes degrees, and an axis of length 1, as Eigen's AngleAxis requires.
X Rotated(double tx, double ty, double tz, const Eigen::Vector3d& axis, double degrees)
{
    return {Eigen::Vector3d(tx, ty, tz), Eigen::Quaterniond(Eigen::AngleAxisd(degrees * M_PI / 180.0, axis))};
}
// Applies b first and then a, so a parent goes on the left of its child.
X Mul(const X& a, const X& b) { return {a.t + a.q * b.t, a.q * b.q}; }
// The conjugate is the inverse only for a unit quaternion, which Rotated supplies and Mul
// preserves.
X Inverse(const X& a) { return {a.q.conjugate() * -a.t, a.q.conjugate()}; }

math::trsX ToTrs(const X& x)
{
    return math::trsX(math::float4(float(x.t.x()), float(x.t.y()), float(x.t.z()), 0.0f),
                      math::float4(float(x.q.x()), float(x.q.y()), float(x.q.z()), float(x.q.w())), math::float4(1.0f));
}

// For unit quaternions the dot product is 1 or -1 when both are the same rotation, so its absolute
// value is compared.
void ExpectValue(const ValueArray& values, int bone, const X& expected)
{
    SCOPED_TRACE(testing::Message() << "bone " << bone);
    const math::float4 t = values.m_PositionValues[bone];
    const math::float4 q = values.m_QuaternionValues[bone];
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(expected.t[k], t[k], 1e-5);
    const double dot = q.x * expected.q.x() + q.y * expected.q.y() + q.z * expected.q.z() + q.w * expected.q.w();
    EXPECT_NEAR(1.0, std::fabs(dot), 1e-5);
}
} // namespace

// Root 0, bone 1, root-motion bone 2, bone 3 below it: bone 2 keeps its
// place in the world under the extracted root transform, bone 1 takes its
// default, the root becomes the identity and bone 3 is left as it was.
TEST(ClipMuscleEvaluation, AdjustPoseForMotionPutsTheRootMotionBoneUnderTheRootTransform)
{
    memory::Allocator& allocator = jorvel_test::TestAllocator();
    // The numbers are parent indices, with -1 for the root, so the four bones form a single chain.
    skeleton::Skeleton* bones = jorvel_test::MakeSkeleton({-1, 0, 1, 2});
    skeleton::SkeletonPose* defaults = skeleton::CreateSkeletonPose<math::trsX>(bones, allocator);
    skeleton::SkeletonPose* pose = skeleton::CreateSkeletonPose<math::trsX>(bones, allocator);
    skeleton::SkeletonPose* global = skeleton::CreateSkeletonPose<math::trsX>(bones, allocator);

    // Four positions are followed by four rotations. The third field counts within the kind, so
    // bone b finds both of its values at index b, which is also what the map says.
    ValueConstant entries[8];
    SkeletonTQSMap map[4];
    for (uint32_t b = 0; b < 4; ++b)
    {
        entries[b] = {b, kPositionType, b};
        entries[4 + b] = {4 + b, kQuaternionType, b};
        map[b].m_TIndex = b;
        map[b].m_QIndex = b;
    }
    ValueArrayConstant constant;
    constant.m_Count = 8;
    constant.m_ValueArray.Set(entries);
    ValueArray* values = CreateValueArray(constant, allocator);

    const Eigen::Vector3d ax = Eigen::Vector3d(1, 0, 0), ay = Eigen::Vector3d(0, 1, 0), az = Eigen::Vector3d(0, 0, 1);
    // The turns are about different axes, so multiplying two of the transforms in the wrong order
    // changes the result.
    const X local[4] = {Rotated(5, 0, 0, az, 30), Rotated(0, 1, 0, ax, 20), Rotated(0, 0.5, 0.2, ay, 40), Rotated(0, -0.4, 0, ax, -15)};
    for (int b = 0; b < 4; ++b)
    {
        const math::trsX x = ToTrs(local[b]);
        values->m_PositionValues[b] = x.t;
        values->m_QuaternionValues[b] = x.q;
    }
    // Differs from the animated local[1], so the test can see bone 1 being replaced by its
    // default.
    const X default1 = Rotated(0, 0.9, 0, ay, 10);
    defaults->m_X[1] = ToTrs(default1);
    const X root = Rotated(1, 0, 2, ay, 90);

    AvatarConstant avatar;
    avatar.m_AvatarSkeleton.Set(bones);
    avatar.m_DefaultPose.Set(defaults);
    avatar.m_RootMotionBoneIndex = 2;
    // The values are changed in place. The two poses are working space for the call, and nothing
    // reads them afterwards.
    AdjustPoseForMotion(avatar, map, ToTrs(root), *values, *pose, *global);

    // The root's own value is not part of the pose below it.
    const X world2 = Mul(local[1], local[2]);
    ExpectValue(*values, 0, {Eigen::Vector3d::Zero(), Eigen::Quaterniond::Identity()});
    ExpectValue(*values, 1, default1);
    // Bone 2 must satisfy root * default1 * new2 = local1 * local2, so new2 is the inverse of root
    // * default1 applied to world2. Bone 3 is stored relative to bone 2 and follows it without a
    // change.
    ExpectValue(*values, 2, Mul(Inverse(Mul(root, default1)), world2));
    ExpectValue(*values, 3, local[3]);

    DestroyValueArray(values, allocator);
    skeleton::DestroySkeletonPose(global, allocator);
    skeleton::DestroySkeletonPose(pose, allocator);
    skeleton::DestroySkeletonPose(defaults, allocator);
    skeleton::DestroySkeleton(bones, allocator);
}
