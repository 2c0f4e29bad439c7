/*
 * Creates a set for three clips, checks that nothing is bound at first, then gives it arrays and a
 * value constant and expects its destruction to return the allocator's live count to zero.
 */
#include "Runtime/jorvel/AnimationSet.h"

#include "Runtime/jorvel/memory/Allocator.h"
#include "Tests/Runtime/jorvel/ParameterTestSupport.h"

#include <gtest/gtest.h>

using namespace jorvel::animation;

TEST(AnimationSet, StartsUnboundAndFreesTheBindingsItWasGiven)
{
    jorvel_test::CountingAllocator allocator;
    AnimationSet* set = CreateAnimationSet(3, allocator);
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->m_ClipCount, 3u);
    // Index and stride start at -1, unlike the counts and flags, which start at 0.
    EXPECT_EQ(set->m_GravityWeightIndex, -1);
    EXPECT_EQ(set->m_ObjectCurveStride, -1);
    EXPECT_EQ(set->m_RootMotionFlag, 0);
    EXPECT_EQ(set->m_DynamicFullValuesConstant, nullptr);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(set->m_ClipConstant[i].m_Clip, nullptr);
        EXPECT_EQ(set->m_ClipConstant[i].m_TotalUsedOptimizedCurveCount, 0u);
        EXPECT_TRUE(set->m_ClipConstant[i].m_Bindings.m_FloatIndex.IsNull());
    }
    // What the bindings builder would hand over: arrays and the value constant.
    ClipBindings& bindings = set->m_ClipConstant[1].m_Bindings;
    // Only the middle clip receives arrays, so destruction has to cope with bound and unbound
    // clips side by side.
    bindings.m_FloatIndex.Set(allocator.Construct<int16_t>(4));
    bindings.m_PositionIndex.Set(allocator.Construct<int16_t>(2));
    bindings.m_ReferenceTable.Set(allocator.Construct<uint8_t>(8));
    set->m_DynamicFullValuesConstant = jorvel::CreateValueArrayConstant(jorvel::kFloatType, 2, allocator);
    DestroyAnimationSet(set, allocator);
    // Destroying null is allowed and leaves the count alone.
    DestroyAnimationSet(nullptr, allocator);
    EXPECT_EQ(allocator.Live(), 0);
}
