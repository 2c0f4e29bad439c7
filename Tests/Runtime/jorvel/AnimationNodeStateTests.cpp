// Node states: which parts exist for which evaluation, and how copies and
// clears treat the parts a node lacks.
#include "Runtime/jorvel/AnimationNodeState.h"

#include "Runtime/jorvel/ValueArray.h"
#include "Runtime/jorvel/animation/MotionOutput.h"
#include "Tests/Runtime/jorvel/ParameterTestSupport.h"

#include <gtest/gtest.h>

using namespace jorvel;
using namespace jorvel::animation;
using jorvel::human::HumanPose;

namespace
{
// Every state made through Make is remembered and destroyed in TearDown, so a test never frees one
// itself. The live count must then be back at its starting value, which makes each test a leak
// check as well.
class NodeStates : public ::testing::Test
{
protected:
    AnimationNodeState* Make(bool rootMotion, bool human, bool singlePose)
    {
        m_States.push_back(CreateAnimationNodeState(*m_Parameters.constant, rootMotion, human, singlePose, m_Allocator));
        return m_States.back();
    }
    // The parameters are built with the fixture, before SetUp runs, and outlive TearDown, so their
    // allocations are in both counts and cancel out.
    void SetUp() override { m_Baseline = m_Allocator.Live(); }
    void TearDown() override
    {
        for (AnimationNodeState* s : m_States)
            DestroyAnimationNodeState(s, m_Allocator);
        EXPECT_EQ(m_Allocator.Live(), m_Baseline);
    }

    // Must stay declared before m_Parameters, which is constructed with it and destroyed first.
    jorvel_test::CountingAllocator m_Allocator;
    // One float and one position, so index 0 is the only valid slot in either value array.
    jorvel_test::Parameters m_Parameters{{{1, kFloatType}, {2, kPositionType}}, m_Allocator};
    std::vector<AnimationNodeState*> m_States;
    int m_Baseline = 0;
};
} // namespace

TEST_F(NodeStates, PartsFollowTheFlags)
{
    // Three inputs, then the three parts expected. A human node gets motion output even without
    // root motion, as in the third row. A second pose needs human set and singlePose clear.
    struct Case
    {
        bool rootMotion, human, singlePose;
        bool motion, firstPose, secondPose;
    } cases[] = {
        {false, false, false, false, false, false}, {true, false, false, true, false, false},
        {false, true, false, true, true, true},     {true, true, true, true, true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.rootMotion << c.human << c.singlePose);
        AnimationNodeState* s = Make(c.rootMotion, c.human, c.singlePose);
        ASSERT_NE(s, nullptr);
        // Values and mask do not depend on the flags, so their counts hold for each row.
        EXPECT_EQ(s->m_Values->m_FloatCount, 1u);
        EXPECT_EQ(s->m_Mask->m_PositionCount, 1u);
        EXPECT_EQ(s->m_MotionOutput != nullptr, c.motion);
        EXPECT_EQ(s->m_HumanPose != nullptr, c.firstPose);
        EXPECT_EQ(s->m_SecondHumanPose != nullptr, c.secondPose);
        // The or is zero only if both flags are zero: a part that exists still starts out marked
        // as not filled.
        EXPECT_EQ(s->m_HasRootMotion | s->m_HasHumanPose, 0);
    }
}

TEST_F(NodeStates, ClearingMissingPartsOnlyClearsTheFlags)
{
    // This node has none of the optional parts, so both clears meet null pointers and must still
    // reset their flags.
    AnimationNodeState* s = Make(false, false, false);
    s->m_HasRootMotion = 1;
    s->m_HasHumanPose = 1;
    ClearMotionOutput(*s);
    ClearHumanPoses(*s);
    EXPECT_EQ(s->m_HasRootMotion, 0);
    EXPECT_EQ(s->m_HasHumanPose, 0);

    // The opposite case has all three parts. They hold nonzero numbers first, so clearing the
    // flags alone would not pass.
    AnimationNodeState* h = Make(true, true, false);
    h->m_MotionOutput->m_GravityWeight = 0.5f;
    h->m_HumanPose->m_Muscles[3] = 0.7f;
    h->m_SecondHumanPose->m_Muscles[3] = 0.2f;
    h->m_HasRootMotion = h->m_HasHumanPose = 1;
    ClearMotionOutput(*h);
    ClearHumanPoses(*h);
    EXPECT_EQ(h->m_MotionOutput->m_GravityWeight, 0.0f);
    EXPECT_EQ(h->m_HumanPose->m_Muscles[3], 0.0f);
    EXPECT_EQ(h->m_SecondHumanPose->m_Muscles[3], 0.0f);
    EXPECT_EQ(h->m_HasRootMotion | h->m_HasHumanPose, 0);
}

TEST_F(NodeStates, CopyGivesValuesMaskMotionAndThePosesTheDestinationHas)
{
    AnimationNodeState* source = Make(true, true, false);
    source->m_Values->m_FloatValues[0] = 3.0f;
    source->m_Values->m_PositionValues[0] = math::float4(1.0f, 2.0f, 3.0f, 0.0f);
    SetValueMask<false>(*source->m_Mask, true);
    source->m_MotionOutput->m_GravityWeight = 0.75f;
    source->m_HumanPose->m_Muscles[0] = 0.4f;
    source->m_SecondHumanPose->m_Muscles[0] = 0.9f;
    const human::HumanPoseMask all = human::FullBodyMask();

    // One source serves both nodes. What the destination owns decides how many poses arrive.
    AnimationNodeState* full = Make(true, true, false);
    AnimationNodeState* single = Make(true, true, true);
    for (AnimationNodeState* destination : {full, single})
    {
        CopyAnimationNodeState(*source, *destination, true, true, all);
        EXPECT_EQ(destination->m_Values->m_FloatValues[0], 3.0f);
        EXPECT_EQ(destination->m_Values->m_PositionValues[0].y, 2.0f);
        EXPECT_EQ(destination->m_Mask->m_FloatValues[0], 1);
        EXPECT_EQ(destination->m_Mask->m_PositionValues[0], 1);
        EXPECT_EQ(destination->m_MotionOutput->m_GravityWeight, 0.75f);
        EXPECT_FLOAT_EQ(destination->m_HumanPose->m_Muscles[0], 0.4f);
    }
    EXPECT_FLOAT_EQ(full->m_SecondHumanPose->m_Muscles[0], 0.9f);
    // A copy creates no missing part: the second pose of the source is dropped here.
    EXPECT_EQ(single->m_SecondHumanPose, nullptr);

    // A single-pose source into a two-pose node leaves the second pose alone.
    single->m_HumanPose->m_Muscles[0] = 0.1f;
    // Before this call full holds 0.4 and 0.9 from the loop above. Only the 0.4 is replaced.
    CopyHumanPoses(*single, *full, all);
    EXPECT_FLOAT_EQ(full->m_HumanPose->m_Muscles[0], 0.1f);
    EXPECT_FLOAT_EQ(full->m_SecondHumanPose->m_Muscles[0], 0.9f);

    // Nodes without motion output copy none.
    AnimationNodeState* plain = Make(false, false, false);
    // The source has motion output and poses, yet the copy must skip them and still deliver the
    // values.
    CopyAnimationNodeState(*source, *plain, true, false, all);
    EXPECT_EQ(plain->m_MotionOutput, nullptr);
    EXPECT_EQ(plain->m_Values->m_FloatValues[0], 3.0f);
}
