/*
 * Asks the animation service to turn a bone path hash into a node index while one animator moves
 * through three states: with a transform hierarchy, without one but also without an avatar, and
 * with a hand-built avatar of two nodes. The first two states are expected to fail silently. Once
 * the avatar is set, a known path yields its node, and an unknown one fails with a single message
 * naming the avatar.
 */
#include "Runtime/Animation/JorvelAnimation.h"

#include "Runtime/Animation/Avatar.h"
#include "Runtime/jorvel/animation/Avatar.h"
#include "Runtime/jorvel/skeleton/Skeleton.h"
#include "Tests/Runtime/Animation/AnimatorTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using namespace animatortests;

namespace
{
using JorvelAnimationTest = AnimatorTest;

// Only an animator whose hierarchy was optimized away maps bone paths to the
// nodes of its avatar's skeleton.
TEST_F(JorvelAnimationTest, PathHashesMapToTheAvatarsSkeletonOnlyWithoutATransformHierarchy)
{
    JorvelAllocator allocator(kMemTempAlloc);
    jorvel::skeleton::Skeleton* skeleton = jorvel::skeleton::CreateSkeleton(2, 0, allocator);
    skeleton->m_Node[0].m_ParentId = -1;
    skeleton->m_Node[1].m_ParentId = 0;
    skeleton->m_ID[0] = 0;
    skeleton->m_ID[1] = jorvel::crc32("Hips");
    jorvel::animation::AvatarConstant constant;
    constant.m_AvatarSkeleton.Set(skeleton);
    jorvel_test::AssetPtr<Avatar> avatar = jorvel_test::NewAnimationAsset<Avatar>();
    avatar->SetName("Runner");
    avatar->SetAsset(&constant);

    Animator& animator = NewAnimator();
    JorvelAnimation service;
    const uint32_t hips = jorvel::crc32("Hips");
    // Starts at a value that neither node has, so the later 1 must have been written by the call.
    uint16_t index = 9;
    LogCapture log;
    EXPECT_FALSE(service.PathHashesToIndices(animator, &hips, 1, &index));
    animator.SetHasTransformHierarchy(false);
    EXPECT_FALSE(service.PathHashesToIndices(animator, &hips, 1, &index));
    EXPECT_EQ(log.Text(), "");

    animator.SetAvatar(avatar.get());
    EXPECT_TRUE(service.PathHashesToIndices(animator, &hips, 1, &index));
    EXPECT_EQ(index, 1);
    const uint32_t tail = jorvel::crc32("Hips/Tail");
    EXPECT_FALSE(service.PathHashesToIndices(animator, &tail, 1, &index));
    EXPECT_EQ(log.Count("The input bones do not match the skeleton of the Avatar(Runner)."), 1u) << log.Text();
    // The avatar reaches the skeleton through its constant, so the animator lets go of the avatar
    // before the skeleton is destroyed.
    animator.SetAvatar(nullptr);
    jorvel::skeleton::DestroySkeleton(skeleton, allocator);
}
} // namespace
