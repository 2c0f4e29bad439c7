/*
 * Checks what FullBodySolve does to a posed humanoid: look-at, limb stretch and bend, end bone
 * rotation and hints. The fixture retargets a mild random pose into m_Local and derives m_Global
 * from it, and the solver takes both, so the two must agree before a solve. A test then fills in
 * the goals or look-at fields of a HumanPose, solves, and compares m_Local with an outside
 * reference, with the skeleton functions called directly, or with Eigen. Tests that read global
 * rotations after a solve recompute m_Global from m_Local first. GetLookAtDeltaQ is also tested
 * alone, without a body.
 */
#include "Runtime/jorvel/human/HumanIK.h"
#include "Runtime/jorvel/skeleton/SkeletonDoF.h"
#include "Tests/Runtime/jorvel/human/HumanTestSupport.h"

#include <Eigen/Geometry>
#include <gtest/gtest.h>

using namespace jorvel::human;
using namespace jorvel_test;
using math::float4;
using math::trsX;

namespace
{
// SetUp builds the body and poses it in one go. A test that needs bones missing calls
// HumanBody::SetUp, Unmap and Pose itself, since the mapping has to be settled before the pose is
// made.
class PosedHumanBody : public HumanBody
{
protected:
    void SetUp() override
    {
        HumanBody::SetUp();
        Pose();
    }
    // A retargeted pose of moderate muscles, with its global form.
    void Pose()
    {
        HumanPose pose, out;
        RandomPose(pose, 31, 1.0f);
        // Random muscles lie in [-1, 1); the factor brings them into [-0.3, 0.3), so the limbs
        // start well inside their ranges.
        for (float& m : pose.m_Muscles)
            m *= 0.3f;
        RetargetTo(&m_Human, &pose, nullptr, trsX(), &out, m_Local, m_Global);
        // RetargetTo also gets m_Global to work in, so the global form is computed anew from the
        // finished local pose.
        jorvel::skeleton::SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    }
    // Global rotation of the bone's axes frame, the frame in which the rotation goals of these
    // tests are given. It reads m_Global, which must be up to date, and the bone must be mapped
    // and have an axes record, because both ids are used as indices without a test.
    float4 AxesRotation(int bone) const
    {
        const int32_t node = NodeOf(bone);
        return math::normalize(math::quatMul(m_Global->m_X[node].q, m_Skeleton->m_AxesArray[m_Skeleton->m_Node[node].m_AxesId].m_PostQ));
    }
};

struct LookAtCase
{
    const char* name;
    // Body bones to unmap before the pose is built.
    std::vector<int> absent;
    // x is the clamp, y the body, z the head and w the eyes: (0, 1, 0.5, 1) turns body and eyes
    // with full weight and the head with half.
    float4 weights;
    float4 point;
    // When not 0, the point lies this many degrees off the head's look axis instead.
    float offAxisDegrees;
};

const LookAtCase kLookAtCases[] = {
    {"body, half head, eyes", {}, float4(0.0f, 1.0f, 0.5f, 1.0f), float4(0.5f, 1.8f, 2.0f, 0.0f), 0.0f},
    {"clamp 0.5, target 110 degrees off the look axis", {}, float4(0.5f, 0.6f, 1.0f, 0.7f), float4(), 110.0f},
    {"clamp 0.2, target 160 degrees off the look axis", {kLeftEye}, float4(0.2f, 0.0f, 1.0f, 0.0f), float4(), 160.0f},
    {"clamp 0.5, target far off", {}, float4(0.5f, 0.6f, 1.0f, 0.7f), float4(-2.0f, 1.2f, -1.5f, 0.0f), 0.0f},
    {"clamp 1", {}, float4(1.0f, 0.0f, 1.0f, 0.0f), float4(1.0f, 2.5f, 1.0f, 0.0f), 0.0f},
    {"no chest: the spine alone turns", {kChest}, float4(0.0f, 1.0f, 0.0f, 0.0f), float4(1.5f, 1.0f, 1.0f, 0.0f), 0.0f},
    {"no upper chest", {kUpperChest}, float4(0.0f, 0.8f, 0.0f, 0.0f), float4(-1.0f, 2.0f, 1.0f, 0.0f), 0.0f},
    {"one eye, no neck: the head is the apex", {kRightEye, kNeck}, float4(0.3f, 0.4f, 0.8f, 1.0f), float4(0.3f, 1.0f, 1.5f, 0.0f), 0.0f},
    {"weights clamped to 1", {}, float4(-1.0f, 2.0f, 3.0f, 1.5f), float4(0.2f, 1.7f, 1.0f, 0.0f), 0.0f},
};
} // namespace

TEST_F(PosedHumanBody, LookAtStepsMatchTheSciPyReference)
{
    // The cases share one test body, so the fixture is rebuilt by hand for each of them.
    for (const LookAtCase& c : kLookAtCases)
    {
        // The framework has already run SetUp for the first case, and each later case finds the
        // poses of the one before; both have to be freed before new ones are created.
        TearDown();
        HumanBody::SetUp();
        // SetUp has rewritten all bone indices, so bones missing in the previous case are back and
        // just this case's are taken out.
        Unmap(c.absent);
        Pose();
        float4 point = c.point;
        if (c.offAxisDegrees != 0.0f)
        {
            const trsX& head = m_Global->m_X[NodeOf(kHead)];
            // With one eye missing the head itself is the apex; the eyes' midpoint is read only when both exist.
            const int leftEyeNode = NodeOf(kLeftEye);
            const int rightEyeNode = NodeOf(kRightEye);
            float4 apex = head.t;
            if (leftEyeNode != -1 && rightEyeNode != -1)
            {
                // The default translations of the eyes are relative to their parent, so their
                // midpoint needs the head's scale, rotation and position, in that order, to become
                // a global point.
                const float4 m = (m_Default->m_X[leftEyeNode].t + m_Default->m_X[rightEyeNode].t) * 0.5f;
                apex = head.t + math::quatMulVec(head.q, head.s * m);
            }
            // The head looks along the negative y axis of its axes frame.
            const float4 look = math::quatMulVec(AxesRotation(kHead), float4(0.0f, -1.0f, 0.0f, 0.0f));
            // The cross product gives a direction at right angles to the look axis; the fixed
            // vector just has to be not parallel to it.
            const float4 side = math::normalize3(math::cross(look, float4(0.3f, 0.2f, 1.0f, 0.0f)));
            const float angle = c.offAxisDegrees * math::kPi / 180.0f;
            // Both directions have length 1 and are perpendicular, so the point lies 1.5 from the
            // apex at the wanted angle. At 110 degrees that is about -0.51 along the look axis and
            // 1.41 to the side, thus behind the head's sideways plane.
            point = apex + (look * std::cos(angle) + side * std::sin(angle)) * 1.5f;
        }
        std::ostringstream problem;
        // Nine significant digits are enough to bring a float back unchanged from text.
        problem.precision(9);
        DescribeHuman(problem, "lookat", m_Human, false);
        // The reference gets the local pose as it is before the solve, so this must be written
        // before FullBodySolve changes m_Local.
        for (int i = 0; i < kNodeCount; ++i)
            Write(problem, m_Local->m_X[i]);
        problem << point.x << " " << point.y << " " << point.z << " " << c.weights.x << " " << c.weights.y << " " << c.weights.z << " "
                << c.weights.w << "\n";
        auto rows = RunReference("human/human_reference.py", problem.str());
        // The loop below indexes rows by node, so a short or failed answer has to end the test
        // here.
        ASSERT_EQ(rows.size(), size_t(kNodeCount)) << c.name;

        HumanPose pose;
        pose.m_LookAtPoint = point;
        pose.m_LookAtWeights = c.weights;
        // Addressed as bone + 1, because NodeOf gives -1 when the eye is unmapped, while its node
        // is still in the skeleton.
        const trsX rightEye = m_Local->m_X[kRightEye + 1];
        FullBodySolve(&m_Human, &pose, m_Local, m_Global, m_Work);
        for (int i = 0; i < kNodeCount; ++i)
            ExpectSameTransform(m_Local->m_X[i], rows[i].data(), 2e-5, std::string(c.name) + ", node " + std::to_string(i));
        // The comparison with the reference allows 2e-5; for a missing eye the node has to stay
        // the same bit for bit.
        if (NodeOf(kRightEye) == -1)
        {
            EXPECT_EQ(std::memcmp(&m_Local->m_X[kRightEye + 1], &rightEye, sizeof(trsX)), 0) << c.name;
        }
    }
}

TEST_F(PosedHumanBody, ZeroOrNegativeWeightsLeaveThePoses)
{
    HumanPose pose;
    pose.m_LookAtPoint = float4(1.0f, 2.0f, 3.0f, 0.0f);
    // Clamp and head are 0, body and eyes negative: a negative weight has to count as no weight
    // and must not turn the bones the other way.
    pose.m_LookAtWeights = float4(0.0f, -1.0f, 0.0f, -0.5f);
    for (int g = 0; g < kGoalCount; ++g)
    {
        // The goals lie away from the limbs and carry a rotation, so a goal applied in spite of
        // its weight would change the pose.
        pose.m_Goals[g].m_X = trsX(float4(0.3f * g, 0.5f, 0.4f, 0.0f), Unit(0.3f, 0.1f, -0.2f, 1.0f), float4(1.0f));
        pose.m_Goals[g].m_HintPosition = float4(0.0f, 0.5f, 1.0f, 0.0f);
        pose.m_Goals[g].m_RotationWeight = g == 0 ? -1.0f : 0.0f;
    }
    // Copies taken before the solve, as the solver writes into the poses it is given.
    std::vector<trsX> local(m_Local->m_X.Get(), m_Local->m_X.Get() + kNodeCount);
    std::vector<trsX> global(m_Global->m_X.Get(), m_Global->m_X.Get() + kNodeCount);
    FullBodySolve(&m_Human, &pose, m_Local, m_Global, m_Work);
    EXPECT_EQ(std::memcmp(local.data(), m_Local->m_X.Get(), sizeof(trsX) * kNodeCount), 0);
    EXPECT_EQ(std::memcmp(global.data(), m_Global->m_X.Get(), sizeof(trsX) * kNodeCount), 0);
}

TEST_F(PosedHumanBody, HalfPositionWeightStretchesTowardsTheMidpointAndBendsTowardsTheGoal)
{
    m_Human.m_LegStretch = 0.2f;
    const int32_t top = NodeOf(kLeftUpperLeg), middle = NodeOf(kLeftLowerLeg), end = NodeOf(kLeftFoot);
    const float4 t = m_Global->m_X[top].t, m = m_Global->m_X[middle].t, e = m_Global->m_X[end].t;
    // Beyond reach: the midpoint asks for part of the allowance, the goal for all of it.
    const float reach = math::length3(m - t) + math::length3(e - m);
    // The goal lies on the line from hip to foot at 2.04 * reach less the foot's present distance.
    // Halfway between foot and goal is then (d + 2.04 * reach - d) / 2 = 1.02 * reach, whatever
    // the bend of the posed leg.
    const float4 goal = t + math::normalize3(e - t) * (2.04f * reach - math::length3(e - t));
    HumanPose pose;
    pose.m_Goals[kLeftFootGoal].m_X.t = goal;
    pose.m_Goals[kLeftFootGoal].m_PositionWeight = 0.5f;

    // The length step's factor for the point halfway to the goal, in double.
    const double stretch = 0.5 * 0.2;
    const float4 halfway = e + (goal - e) * 0.5f;
    const double ratio = math::length3(halfway - t) / (double(math::length3(m - t)) + math::length3(e - m));
    // With a ratio of 1.02 and a stretch of 0.1 this is (1.02 - 0.9) / 0.2 = 0.6, and the factor
    // becomes 1 + 0.1 * 0.36 = 1.036.
    const double k = std::clamp((ratio - (1.0 - stretch)) / (2.0 * stretch), 0.0, 1.0);
    const double factor = 1.0 + stretch * k * k;
    // Strictly between 0 and 1 the clamp plays no part, so the test really covers the quadratic
    // part of the curve.
    ASSERT_GT(k, 0.0);
    ASSERT_LT(k, 1.0);
    const trsX middleBefore = m_Local->m_X[middle], endBefore = m_Local->m_X[end];

    // The bend gets the goal itself with the weight.
    SkeletonPose* expected = jorvel::skeleton::CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    SkeletonPose* expectedGlobal = jorvel::skeleton::CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    jorvel::skeleton::SkeletonPoseCopy(m_Local, expected);
    jorvel::skeleton::SkeletonPoseCopy(m_Global, expectedGlobal);
    // Scaling the local translations of the middle and end nodes lengthens both segments of the
    // leg and leaves the rotations alone.
    expected->m_X[middle].t = expected->m_X[middle].t * float(factor);
    expected->m_X[end].t = expected->m_X[end].t * float(factor);
    // The bend takes the global pose, so the longer segments have to reach it first; the range
    // runs from the end node up to the top.
    jorvel::skeleton::SkeletonPoseComputeGlobal(m_Skeleton, expected, expectedGlobal, end, top);
    jorvel::skeleton::Skeleton2BoneIK(m_Skeleton, top, middle, end, goal, 0.5f, expected, expectedGlobal);

    FullBodySolve(&m_Human, &pose, m_Local, m_Global, m_Work);
    for (int i = 0; i < 3; ++i)
    {
        // The lengths are checked against the factor worked out above, the rotations below against
        // the bend done by hand.
        EXPECT_NEAR(m_Local->m_X[middle].t[i], middleBefore.t[i] * factor, 1e-6);
        EXPECT_NEAR(m_Local->m_X[end].t[i], endBefore.t[i] * factor, 1e-6);
    }
    // The temporary array lives until the end of the full expression, so the pointer from data()
    // is valid for the call.
    for (int32_t node : {top, middle, end})
        EXPECT_NEAR(SameRotation(m_Local->m_X[node].q, std::array<double, 4>{expected->m_X[node].q.x, expected->m_X[node].q.y,
                                                                               expected->m_X[node].q.z, expected->m_X[node].q.w}.data()),
                    1.0, 1e-6)
            << node;
    // These two poses belong to the test; TearDown frees just the fixture's own.
    jorvel::skeleton::DestroySkeletonPose(expected, TestAllocator());
    jorvel::skeleton::DestroySkeletonPose(expectedGlobal, TestAllocator());
}

TEST_F(PosedHumanBody, FullRotationWeightGivesEachEndBoneTheGoalRotationThroughItsTwistFix)
{
    HumanPose pose;
    TestRandom random(3);
    for (int g = 0; g < kGoalCount; ++g)
    {
        // Starting from the present axes rotation keeps each goal within a moderate turn of its
        // end bone.
        pose.m_Goals[g].m_X.q = math::normalize(math::quatMul(AxesRotation(s_HumanGoalInfo[g].m_EndBone), random.Rotation(0.6f)));
        // A weight of 3 has to land on the goal just as 1 does, not turn past it.
        pose.m_Goals[g].m_RotationWeight = g == 0 ? 1.0f : 3.0f;
    }
    const trsX leftLowerArm = m_Local->m_X[NodeOf(kLeftLowerArm)];
    FullBodySolve(&m_Human, &pose, m_Local, m_Global, m_Work);
    // AxesRotation reads m_Global, so it has to follow the solved local pose before the rotations
    // are compared.
    jorvel::skeleton::SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    for (int g = 0; g < kGoalCount; ++g)
    {
        const float4 q = pose.m_Goals[g].m_X.q;
        const double want[4] = {q.x, q.y, q.z, q.w};
        EXPECT_NEAR(SameRotation(AxesRotation(s_HumanGoalInfo[g].m_EndBone), want), 1.0, 1e-6) << g;
    }
    // The hand's twist went into the forearm.
    EXPECT_NE(std::memcmp(&m_Local->m_X[NodeOf(kLeftLowerArm)].q, &leftLowerArm.q, sizeof(float4)), 0);
}

// Half weight lands the end bone's axes frame halfway along the short way to
// the goal (Eigen's slerp at 0.5 is that midpoint), also when the goal comes
// as the negated quaternion.
TEST_F(PosedHumanBody, HalfRotationWeightTurnsHalfwayTheShortWayRound)
{
    HumanPose pose;
    TestRandom random(8);
    Eigen::Quaterniond expected[kGoalCount];
    for (int g = 0; g < kGoalCount; ++g)
    {
        const float4 current = AxesRotation(s_HumanGoalInfo[g].m_EndBone);
        const float4 goal = math::normalize(math::quatMul(current, random.Rotation(0.8f)));
        // q and -q are the same rotation, but blending towards the negated one without a sign
        // check would go the long way round. The expected value below is built from the goal
        // before negation.
        pose.m_Goals[g].m_X.q = g % 2 ? -goal : goal;
        pose.m_Goals[g].m_RotationWeight = 0.5f;
        // Eigen's constructor takes w first, while float4 and the array compared below have it
        // last.
        expected[g] = Eigen::Quaterniond(current.w, current.x, current.y, current.z).slerp(0.5, Eigen::Quaterniond(goal.w, goal.x, goal.y, goal.z));
    }
    FullBodySolve(&m_Human, &pose, m_Local, m_Global, m_Work);
    jorvel::skeleton::SkeletonPoseComputeGlobal(m_Skeleton, m_Local, m_Global);
    for (int g = 0; g < kGoalCount; ++g)
    {
        const double want[4] = {expected[g].x(), expected[g].y(), expected[g].z(), expected[g].w()};
        EXPECT_NEAR(SameRotation(AxesRotation(s_HumanGoalInfo[g].m_EndBone), want), 1.0, 1e-6) << g;
    }
}

TEST(GetLookAtDeltaQ, TurnsTheLookPointOntoTheTargetByTheWeightedShortestArc)
{
    const float4 pivot(0.1f, 1.5f, 0.0f, 0.0f), origin(0.1f, 1.7f, 0.05f, 0.0f), target(1.0f, 2.0f, 2.0f, 0.0f);
    const float4 q = Unit(0.2f, 0.1f, -0.3f, 1.0f), axis(0.0f, 1.0f, 0.0f, 0.0f);
    const float4 full = GetLookAtDeltaQ(pivot, origin, q, axis, target, 1.0f);
    const float d = math::length3(target - origin);
    // The look point: from the origin along the negative rotated axis, as far away as the target
    // is, taken relative to the pivot.
    const float4 look = origin - math::quatMulVec(q, axis * d) - pivot;
    const float4 turned = math::quatMulVec(full, look);
    const float4 wanted = math::xyz0(target - pivot);
    // The cross product over both lengths is the sine of the angle between them. It is also 0 for
    // opposite directions, which the dot product then rules out.
    EXPECT_NEAR(math::length3(math::cross(turned, wanted)) / (math::length3(turned) * math::length3(wanted)), 0.0, 1e-6);
    EXPECT_GT(math::dot3(turned, wanted), 0.0f);

    const float4 half = GetLookAtDeltaQ(pivot, origin, q, axis, target, 0.5f);
    // The weight scales the vector part and keeps w before normalising, so this is not half the
    // angle: a full turn of 90 degrees would become 2 * atan(0.5), about 53 degrees.
    const float4 expected = math::normalize(float4(0.5f * full.x, 0.5f * full.y, 0.5f * full.z, full.w));
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(half[i], expected[i], 1e-6);

    // No direction to turn from or to: the bone stays instead of turning NaN.
    const float4 none[] = {GetLookAtDeltaQ(pivot, origin, q, axis, pivot, 1.0f), GetLookAtDeltaQ(pivot, pivot, q, axis, pivot, 1.0f),
                           GetLookAtDeltaQ(pivot, origin, q, axis, target, 0.0f)};
    // In order: a target on the pivot, origin and target both on the pivot, and weight 0. All have
    // to give the identity.
    for (const float4& r : none)
    {
        EXPECT_FLOAT_EQ(r.w, 1.0f);
        EXPECT_FLOAT_EQ(r.x * r.x + r.y * r.y + r.z * r.z, 0.0f);
    }
}

TEST_F(PosedHumanBody, LookAtPointOnTheApexKeepsThePoseFinite)
{
    // Both eyes present: the apex is between them, where the clamp has no direction.
    const float4 leftEye = m_Global->m_X[NodeOf(kLeftEye)].t, rightEye = m_Global->m_X[NodeOf(kRightEye)].t;
    const trsX& head = m_Global->m_X[NodeOf(kHead)];
    const float4 m = (m_Default->m_X[NodeOf(kLeftEye)].t + m_Default->m_X[NodeOf(kRightEye)].t) * 0.5f;
    HumanPose pose;
    // Built with the same steps as the apex, so the direction from apex to point has practically
    // no length to normalise.
    pose.m_LookAtPoint = head.t + math::quatMulVec(head.q, head.s * m);
    pose.m_LookAtWeights = float4(0.5f, 1.0f, 1.0f, 1.0f);
    // Makes sure that the apex taken from the default pose really lies near the posed eyes.
    ASSERT_LT(math::length3(pose.m_LookAtPoint - (leftEye + rightEye) * 0.5f), 0.2f);
    FullBodySolve(&m_Human, &pose, m_Local, m_Global, m_Work);
    for (int i = 0; i < kNodeCount; ++i)
        for (int k = 0; k < 4; ++k)
            EXPECT_TRUE(std::isfinite(m_Local->m_X[i].q[k])) << i;
}

TEST_F(PosedHumanBody, HintTurnsTheLimbPlaneWithItsWeightLimitedToOne)
{
    const int32_t top = NodeOf(kLeftUpperArm), middle = NodeOf(kLeftLowerArm), end = NodeOf(kLeftHand);
    const float4 hint = m_Global->m_X[middle].t + float4(0.0f, -0.3f, -0.4f, 0.0f);
    SkeletonPose* start = jorvel::skeleton::CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    SkeletonPose* startGlobal = jorvel::skeleton::CreateSkeletonPose<trsX>(m_Skeleton, TestAllocator());
    jorvel::skeleton::SkeletonPoseCopy(m_Local, start);
    jorvel::skeleton::SkeletonPoseCopy(m_Global, startGlobal);
    // Weight 4 gets the same expected result as 1, because the direct call below limits it with
    // fmin.
    for (float weight : {0.5f, 1.0f, 4.0f})
    {
        // The previous round has bent the arm and changed both poses, so each weight starts again
        // from the saved ones.
        jorvel::skeleton::SkeletonPoseCopy(start, m_Local);
        jorvel::skeleton::SkeletonPoseCopy(startGlobal, m_Global);
        jorvel::skeleton::Skeleton2BoneAdjustHint(m_Skeleton, top, middle, end, hint, std::fmin(weight, 1.0f), m_Work, m_Global, 0.05f);
        // Held by value, because m_Work is handed to FullBodySolve below.
        const float4 expected = m_Work->m_X[top].q;
        // The direct call was given m_Global, so the start state is put back before the solver
        // reads it.
        jorvel::skeleton::SkeletonPoseCopy(startGlobal, m_Global);

        HumanPose pose;
        pose.m_Goals[kLeftHandGoal].m_HintPosition = hint;
        pose.m_Goals[kLeftHandGoal].m_HintWeight = weight;
        FullBodySolve(&m_Human, &pose, m_Local, m_Global, m_Work);
        const double want[4] = {expected.x, expected.y, expected.z, expected.w};
        EXPECT_NEAR(SameRotation(m_Local->m_X[top].q, want), 1.0, 1e-6) << weight;
        // The arm must also have turned away from its start, otherwise a hint without effect on
        // either side would pass.
        EXPECT_LT(SameRotation(m_Local->m_X[top].q, std::array<double, 4>{start->m_X[top].q.x, start->m_X[top].q.y, start->m_X[top].q.z,
                                                                           start->m_X[top].q.w}.data()),
                  1.0 - 1e-5)
            << weight;
    }
    jorvel::skeleton::DestroySkeletonPose(start, TestAllocator());
    jorvel::skeleton::DestroySkeletonPose(startGlobal, TestAllocator());
}
