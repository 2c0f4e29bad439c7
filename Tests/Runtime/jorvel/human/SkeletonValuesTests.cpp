// Skeleton poses to and from value arrays through per-bone value maps.
#include "Runtime/jorvel/human/SkeletonValues.h"
#include "Runtime/jorvel/memory/JorvelAllocator.h"

#include <gtest/gtest.h>

using namespace jorvel;
using namespace jorvel::animation;
using jorvel::skeleton::SkeletonPose;
using math::float4;

namespace
{
JorvelAllocator g_Allocator(kMemAnimation);

// Bones 0 <- 1 <- 2 and 0 <- 3; three values of each transform part.
struct Rig
{
    // Values tell their source by number: default bone b sits at x = b with scale 2, position
    // slots hold 10, 11 and 12, scale slots 5, 6 and 7, and each quaternion slot a half turn about
    // y where the defaults have identity.
    Rig()
    {
        skeleton = skeleton::CreateSkeleton(4, 0, g_Allocator);
        const int32_t parents[4] = {-1, 0, 1, 0};
        for (int i = 0; i < 4; ++i)
            skeleton->m_Node.Get()[i].m_ParentId = parents[i];
        defaults = skeleton::CreateSkeletonPose<math::trsX>(skeleton, g_Allocator);
        pose = skeleton::CreateSkeletonPose<math::trsX>(skeleton, g_Allocator);
        for (uint32_t b = 0; b < 4; ++b)
        {
            defaults->m_X.Get()[b] = math::trsX(float4(float(b), 0, 0, 0), float4(0, 0, 0, 1), float4(2, 2, 2, 1));
            // No default or value slot holds -1, so T(b) == -1 after a call means that bone b was
            // not written.
            pose->m_X.Get()[b].t = float4(-1, -1, -1, -1);
        }
        constant = CreateValueArrayConstant(kPositionType, 9, g_Allocator);
        // Each entry is id, type and index within its type: i = 4 becomes {4, kQuaternionType, 1}.
        for (uint32_t i = 0; i < 9; ++i)
            constant->m_ValueArray.Get()[i] = {i, i < 3 ? uint32_t(kPositionType) : i < 6 ? uint32_t(kQuaternionType) : uint32_t(kScaleType), i % 3};
        values = CreateValueArray(*constant, g_Allocator);
        for (uint32_t i = 0; i < 3; ++i)
        {
            values->m_PositionValues.Get()[i] = float4(10.0f + i, 0, 0, 0);
            values->m_QuaternionValues.Get()[i] = float4(0, 1, 0, 0);
            values->m_ScaleValues.Get()[i] = float4(5.0f + i, 1, 1, 0);
        }
    }
    // Rig owns all five objects through raw pointers and releases them in reverse order of
    // creation, so a Rig is used in place and not copied.
    ~Rig()
    {
        DestroyValueArray(values, g_Allocator);
        DestroyValueArrayConstant(constant, g_Allocator);
        skeleton::DestroySkeletonPose(pose, g_Allocator);
        skeleton::DestroySkeletonPose(defaults, g_Allocator);
        skeleton::DestroySkeleton(skeleton, g_Allocator);
    }
    float T(uint32_t b) const { return pose->m_X.Get()[b].t.x; }
    skeleton::Skeleton* skeleton;
    SkeletonPose* defaults;
    SkeletonPose* pose;
    ValueArrayConstant* constant;
    ValueArray* values;
};

TEST(SkeletonPoseFromValue, UnmappedPartsCopyTheDefaultPoseAndHumanBonesStay)
{
    Rig r;
    SkeletonTQSMap map[4];
    // Bone 2 takes position slot 1 (x = 11) and quaternion slot 2 (y = 1); its scale has no slot
    // and falls back to the default 2.
    map[2] = {1, 2, kNoValue};
    map[3] = {7, 0, 2}; // a position slot past the array counts as none
    // An entry other than -1 marks bone 1 as human, so it keeps its -1 instead of taking the
    // default x = 1.
    const int32_t human[4] = {-1, 4, -1, -1};
    SkeletonPoseFromValue(r.skeleton, r.defaults, *r.values, map, r.pose, human, 0);
    EXPECT_EQ(r.T(0), 0.0f);
    EXPECT_EQ(r.T(1), -1.0f);
    EXPECT_EQ(r.T(2), 11.0f);
    EXPECT_EQ(r.pose->m_X.Get()[2].q.y, 1.0f);
    EXPECT_EQ(r.pose->m_X.Get()[2].s.x, 2.0f);
    EXPECT_EQ(r.T(3), 3.0f);
    EXPECT_EQ(r.pose->m_X.Get()[3].s.x, 7.0f);

    Rig from2;
    // Without a human table, the start index 2 alone keeps bone 1 at -1, while bone 2 is still
    // written.
    SkeletonPoseFromValue(from2.skeleton, from2.defaults, *from2.values, map, from2.pose, nullptr, 2);
    EXPECT_EQ(from2.T(1), -1.0f);
    EXPECT_EQ(from2.T(2), 11.0f);
}

TEST(SkeletonPoseFromValue, AllMinusOneMapCopiesTheDefaultPose)
{
    Rig r;
    // Every bone gets its own rotation, so a copy from the wrong bone or a leftover identity would
    // show.
    for (uint32_t b = 0; b < 4; ++b)
        r.defaults->m_X.Get()[b].q = math::normalize(float4(0.1f * b, 0.2f, -0.3f, 0.9f));
    const SkeletonTQSMap map[4];
    SkeletonPoseFromValue(r.skeleton, r.defaults, *r.values, map, r.pose, nullptr, 0);
    for (uint32_t b = 0; b < 4; ++b)
        for (int lane = 0; lane < 4; ++lane)
        {
            EXPECT_EQ(r.pose->m_X.Get()[b].t[lane], r.defaults->m_X.Get()[b].t[lane]) << b;
            EXPECT_EQ(r.pose->m_X.Get()[b].q[lane], r.defaults->m_X.Get()[b].q[lane]) << b;
            EXPECT_EQ(r.pose->m_X.Get()[b].s[lane], r.defaults->m_X.Get()[b].s[lane]) << b;
        }
}

TEST(SkeletonPoseFromValue, RecursiveWritesTheChainBelowTheStopBone)
{
    struct Case
    {
        int32_t bone, stop;
        bool written[4];
    };
    // The walk goes from bone up through the parents and ends before stop: {2, 0} writes 2 and 1
    // but not 0. Starting at the stop bone or at -1 writes nothing, and the sibling branch is
    // never touched.
    const Case cases[] = {
        {2, -1, {true, true, true, false}}, {2, 0, {false, true, true, false}}, {2, 2, {false, false, false, false}},
        {-1, -1, {false, false, false, false}}, {3, -1, {true, false, false, true}},
    };
    for (const Case& c : cases)
    {
        Rig r;
        SkeletonTQSMap map[4];
        map[1] = {0, kNoValue, kNoValue};
        // Bone b reads map record and default bone index[b].
        const int32_t index[4] = {0, 1, 3, 2};
        SkeletonPoseFromValueRecursive(r.skeleton, r.defaults, *r.values, map, index, r.pose, c.bone, c.stop);
        // Bone 1 reads record 1, position slot 0, which is 10. Bones 2 and 3 have swapped indices
        // and unmapped records, so they show each other's default x, 3 and 2.
        const float expected[4] = {0.0f, 10.0f, 3.0f, 2.0f};
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(r.T(b), c.written[b] ? expected[b] : -1.0f) << c.bone << " " << c.stop << " bone " << b;
    }
}

TEST(ValueFromSkeletonPose, CopiesMappedPartsAlongTheWholePoseOrTheChain)
{
    Rig r;
    SkeletonTQSMap map[4];
    map[0] = {2, kNoValue, 0};
    map[2] = {0, 1, kNoValue};
    ValueFromSkeletonPose(r.skeleton, r.defaults, map, *r.values);
    EXPECT_EQ(r.values->m_PositionValues.Get()[2].x, 0.0f);
    EXPECT_EQ(r.values->m_ScaleValues.Get()[0].x, 2.0f);
    EXPECT_EQ(r.values->m_PositionValues.Get()[0].x, 2.0f);
    EXPECT_EQ(r.values->m_QuaternionValues.Get()[1].y, 0.0f);
    // No map names position slot 1, so it keeps its initial 11.
    EXPECT_EQ(r.values->m_PositionValues.Get()[1].x, 11.0f);

    Rig chain;
    const int32_t index[4] = {0, 1, 2, 3};
    // With stop 0 the walk covers bones 2 and 1. Bone 2 fills slot 0; bone 0 is left out, so its
    // slot 2 keeps 12.
    ValueFromSkeletonPoseRecursive(chain.skeleton, chain.defaults, map, index, *chain.values, 2, 0);
    EXPECT_EQ(chain.values->m_PositionValues.Get()[0].x, 2.0f);
    EXPECT_EQ(chain.values->m_PositionValues.Get()[2].x, 12.0f);
}
} // namespace
