// Finger poses onto finger bones: which bones move and with which values.
#include "Runtime/jorvel/human/HandSkeleton.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"
#include "Runtime/jorvel/skeleton/SkeletonDoF.h"

#include <gtest/gtest.h>

using namespace jorvel;
using math::float4;

namespace
{
JorvelAllocator g_Allocator(kMemAnimation);

// A root and 15 finger bones, each with limits of its own.
struct HandRig
{
    // Builds the skeleton before the poses, because both poses are created from it; the destructor
    // goes the other way round.
    HandRig()
    {
        skeleton = skeleton::CreateSkeleton(16, 16, g_Allocator);
        for (int32_t b = 0; b < 16; ++b)
        {
            // The pair is parent id and axes id: bones 1 to 15 hang straight from the root, and
            // bone b reads axes record b.
            skeleton->m_Node.Get()[b] = {b == 0 ? -1 : 0, b};
            skeleton::Axes& axes = skeleton->m_AxesArray.Get()[b];
            // The y limits widen with the bone number, so a spread applied with another bone's
            // limits gives another rotation: bone 5 spans -0.35 to 0.5 in y, bone 6 -0.36 to 0.52.
            axes.m_LimitMin = float4(-0.5f, -0.3f - 0.01f * b, -1.2f, 0);
            axes.m_LimitMax = float4(0.5f, 0.4f + 0.02f * b, 0.9f, 0);
            axes.m_Type = 3;
        }
        pose = skeleton::CreateSkeletonPose<math::trsX>(skeleton, g_Allocator);
        expected = skeleton::CreateSkeletonPose<math::trsX>(skeleton, g_Allocator);
        // Both poses start equal, and the quaternion's x of 0.5 serves below as the mark of a bone
        // that has not moved.
        for (uint32_t b = 0; b < 16; ++b)
            pose->m_X.Get()[b] = expected->m_X.Get()[b] = math::trsX(float4(1, 2, 3, 0), float4(0.5f, 0.5f, 0.5f, 0.5f), float4(1, 1, 1, 1));
    }
    ~HandRig()
    {
        skeleton::DestroySkeletonPose(expected, g_Allocator);
        skeleton::DestroySkeletonPose(pose, g_Allocator);
        skeleton::DestroySkeleton(skeleton, g_Allocator);
    }
    skeleton::Skeleton* skeleton;
    skeleton::SkeletonPose* pose;
    skeleton::SkeletonPose* expected;
};

TEST(Hand2SkeletonPose, SkipsMissingBonesAndSpreadsOnlyProximalPhalanges)
{
    HandRig r;
    hand::Hand h;
    // The gaps at 3, 7 and 11 are finger 1 phalanx 0, finger 2 phalanx 1 and finger 3 phalanx 2,
    // so a gap is tried at each phalanx position.
    for (int i = 0; i < 15; ++i)
        h.m_HandBoneIndex[i] = i % 4 == 3 ? -1 : 1 + i;
    hand::HandPose handPose;
    // The values differ from index to index, from -0.45 at 0 to 0.5 at 19, so reading a wrong
    // index shows.
    for (int k = 0; k < hand::kFingerValueCount; ++k)
        handPose.m_FingerValues[k] = 0.05f * float(k) - 0.45f;
    hand::Hand2SkeletonPose(h, r.skeleton, handPose, r.pose);

    for (int f = 0; f < 5; ++f)
        for (int p = 0; p < 3; ++p)
        {
            const int32_t bone = h.m_HandBoneIndex[3 * f + p];
            if (bone < 0)
                continue;
            // Four values per finger: stretch of phalanx 0, its spread, then the stretch of
            // phalanges 1 and 2. Finger 2, phalanx 2 reads index 4 * 2 + 3 = 11, which is 0.1.
            const float stretch = handPose.m_FingerValues[4 * f + (p == 0 ? 0 : p + 1)];
            const float spread = p == 0 ? handPose.m_FingerValues[4 * f + 1] : 0.0f;
            skeleton::SkeletonSetDoF(r.skeleton, r.expected, float4(0, spread, stretch, 0), bone);
        }
    for (uint32_t b = 0; b < 16; ++b)
        for (int lane = 0; lane < 4; ++lane)
        {
            // Exact equality is fair here, as both poses should come from the same start values
            // and the same degrees of freedom.
            EXPECT_EQ(r.pose->m_X.Get()[b].q[lane], r.expected->m_X.Get()[b].q[lane]) << "bone " << b;
            EXPECT_EQ(r.pose->m_X.Get()[b].t[lane], r.expected->m_X.Get()[b].t[lane]) << "bone " << b;
        }
    // Bones of missing phalanges (indices 3, 7, 11 of the table: bones 4, 8, 12) stay.
    for (uint32_t b : {0u, 4u, 8u, 12u})
        EXPECT_EQ(r.pose->m_X.Get()[b].q.x, 0.5f) << b;
    // Without this the comparison above would also pass if neither pose had moved at all.
    EXPECT_NE(r.pose->m_X.Get()[1].q.x, 0.5f);
}

TEST(HandPoseCopy, CopiesFingerValuesAndKeepsTheTransform)
{
    hand::HandPose source, destination;
    // The transform and the extra value are set to non-zero numbers so that copying them by
    // mistake would show in the destination.
    source.m_GrabX.t = float4(1, 2, 3, 0);
    for (int k = 0; k < hand::kFingerValueCount; ++k)
        source.m_FingerValues[k] = float(k);
    source.m_Extra[0] = 9.0f;
    hand::HandPoseCopy(source, destination);
    EXPECT_EQ(destination.m_FingerValues[19], 19.0f);
    EXPECT_EQ(destination.m_GrabX.t.x, 0.0f);
    EXPECT_EQ(destination.m_Extra[0], 0.0f);
}
} // namespace
