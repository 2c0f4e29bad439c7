/*
 * Provides a repeatable body, repeatable poses and the text exchange with the Python reference for
 * the human tests. HumanBody::SetUp creates the skeleton and poses and fills in m_Human, tests may
 * then unmap bones, and RandomPose fills a HumanPose from a seed. For the reference, DescribeHuman
 * writes the body first and the Write functions append transforms and poses. ExpectSameTransform
 * reads a result row in the same eight-number order in which Write puts out a transform, so the
 * two must change together.
 */
#pragma once
// A humanoid avatar built by hand for the mapping and IK tests: node 0 the
// avatar root, node b + 1 body bone b in a T-pose, every node with its own
// default rotation and axes record; a bone is made absent by unmapping its
// node, which stays in the skeleton.

#include "Runtime/jorvel/human/Human.h"
#include "Tests/Runtime/jorvel/SkeletonTestSupport.h"

#include <gtest/gtest.h>

namespace jorvel_test
{
using jorvel::human::Human;
using jorvel::human::HumanPose;

// Deterministic values in [-1, 1).
class TestRandom
{
public:
    explicit TestRandom(uint32_t seed) : m_State(seed) {}
    float Next()
    {
        // Unsigned arithmetic wraps at 2^32, which is the modulus of this generator; the increment
        // is not 0, so a seed of 0 works too.
        m_State = m_State * 1664525u + 1013904223u;
        // The low eight bits are dropped, as they vary least in such a generator. The other 24 fit
        // a float exactly: divided by 2^23 they lie in [0, 2), so 0x800000 gives 0.
        return float(m_State >> 8) / float(1u << 23) - 1.0f;
    }
    // Takes three values from the sequence, so an added call shifts whatever is drawn after it.
    math::float4 Vector(float size) { return math::float4(Next() * size, Next() * size, Next() * size, 0.0f); }
    // A rotation of at most about 2 * size radians.
    math::float4 Rotation(float size) { return Unit(Next() * size, Next() * size, Next() * size, 1.0f); }

private:
    uint32_t m_State;
};

// Owns the skeleton and the four poses. Tests may call TearDown and SetUp again to get a new body,
// always as a pair, because TearDown leaves the old pointers in place.
class HumanBody : public ::testing::Test
{
protected:
    static constexpr int kNodeCount = jorvel::human::kBoneCount + 1;

    void SetUp() override
    {
        // Translation of each bone relative to its parent, in bone order. Paired rows differ
        // slightly, such as -0.28 and 0.27, so mixing up the sides changes results.
        static const float kOffsets[jorvel::human::kBoneCount][3] = {
            {0.0f, 1.0f, 0.0f},    {-0.1f, -0.05f, 0.01f}, {0.1f, -0.05f, 0.0f}, {0.0f, -0.45f, 0.02f}, {0.0f, -0.44f, 0.0f},
            {0.0f, -0.42f, -0.03f}, {0.0f, -0.43f, 0.0f},  {0.0f, 0.1f, 0.01f},  {0.0f, 0.15f, 0.0f},   {0.0f, 0.14f, -0.01f},
            {0.0f, 0.12f, 0.0f},   {0.0f, 0.1f, 0.02f},    {-0.05f, 0.08f, 0.0f}, {0.05f, 0.08f, 0.0f},  {-0.12f, 0.0f, 0.0f},
            {0.12f, 0.01f, 0.0f},  {-0.28f, 0.0f, 0.0f},   {0.27f, 0.0f, 0.0f},  {-0.25f, 0.0f, 0.0f},  {0.25f, 0.0f, 0.0f},
            {0.0f, -0.05f, 0.12f}, {0.0f, -0.05f, 0.12f},  {-0.03f, 0.05f, 0.08f}, {0.03f, 0.05f, 0.08f}, {0.0f, -0.02f, 0.05f},
        };
        std::vector<int32_t> parents(kNodeCount, -1);
        // Bone numbers become node numbers by adding 1, which also turns a parent of -1 into node
        // 0, the avatar root.
        for (int b = 0; b < jorvel::human::kBoneCount; ++b)
            parents[b + 1] = jorvel::human::BoneParent[b] + 1;
        m_Skeleton = MakeSkeleton(parents, kNodeCount);
        m_Default = jorvel::skeleton::CreateSkeletonPose<math::trsX>(m_Skeleton, TestAllocator());
        TestRandom random(7);
        for (int b = 0; b < jorvel::human::kBoneCount; ++b)
        {
            const int node = b + 1;
            m_Default->m_X[node].t = math::float4(kOffsets[b][0], kOffsets[b][1], kOffsets[b][2], 0.0f);
            m_Default->m_X[node].q = random.Rotation(0.1f);
            // The jaw has no axes: its values are the rotation's own.
            if (b == jorvel::human::kJaw)
                continue;
            jorvel::skeleton::Axes& axes = m_Skeleton->m_AxesArray[node];
            // The axes record has the number of its node, so no two bones share one.
            m_Skeleton->m_Node[node].m_AxesId = node;
            axes.m_PreQ = random.Rotation(0.5f);
            axes.m_PostQ = random.Rotation(0.5f);
            // The signs vary by bone: x is negative for odd bones and z for multiples of three, so
            // bone 3 has both and bone 4 neither.
            axes.m_Sgn = math::float4(b % 2 ? -1.0f : 1.0f, 1.0f, b % 3 ? 1.0f : -1.0f, 1.0f);
            axes.m_LimitMin = math::float4(-0.6f, -0.5f, -0.7f, 0.0f);
            axes.m_LimitMax = math::float4(0.8f, 0.5f, 0.6f, 0.0f);
            // Cycles through the types 0 to 3 so that the body has bones of each.
            axes.m_Type = b % 4;
            // The feet have lengths of their own, which the foot goal test repeats as numbers.
            axes.m_Length = b == jorvel::human::kLeftFoot ? 0.07f : b == jorvel::human::kRightFoot ? 0.08f : 0.1f;
        }
        m_Human.m_ReferenceRootX.q = Unit(0.05f, -0.1f, 0.02f, 1.0f);
        // m_Human refers to the fixture's skeleton and default pose, which TearDown destroys
        // itself.
        m_Human.m_Skeleton.Set(m_Skeleton);
        m_Human.m_DefaultPose.Set(m_Default);
        for (int b = 0; b < jorvel::human::kBoneCount; ++b)
        {
            // Maps all bones again, which undoes an earlier Unmap.
            m_Human.m_BoneIndices[b] = b + 1;
            m_Human.m_BoneMasses[b] = 0.1f + 0.013f * float(b);
        }
        m_Human.m_Scale = 1.2f;
        m_Local = jorvel::skeleton::CreateSkeletonPose<math::trsX>(m_Skeleton, TestAllocator());
        m_Global = jorvel::skeleton::CreateSkeletonPose<math::trsX>(m_Skeleton, TestAllocator());
        m_Work = jorvel::skeleton::CreateSkeletonPose<math::trsX>(m_Skeleton, TestAllocator());
    }

    void TearDown() override
    {
        // The poses go before the skeleton they were created from.
        for (SkeletonPose* pose : {m_Default, m_Local, m_Global, m_Work})
            jorvel::skeleton::DestroySkeletonPose(pose, TestAllocator());
        jorvel::skeleton::DestroySkeleton(m_Skeleton, TestAllocator());
    }

    void Unmap(const std::vector<int>& bones)
    {
        for (int b : bones)
            m_Human.m_BoneIndices[b] = -1;
    }

    // Gives -1 for an unmapped bone, so test the result before using it as an index. The node
    // itself stays reachable as bone + 1.
    int32_t NodeOf(int bone) const { return m_Human.m_BoneIndices[bone]; }

    // Root and goals near the body, muscles across their range.
    static void RandomPose(HumanPose& pose, uint32_t seed, float goalScale)
    {
        // The draws come in a fixed order and goalScale uses none, so one seed gives the same pose
        // at any goal scale. Fingers, goal weights and look-at fields are left as they were.
        TestRandom random(seed);
        pose.m_RootX = math::trsX(math::float4(0.1f, 1.0f, 0.2f, 0.0f) + random.Vector(0.1f), random.Rotation(0.3f), math::float4(1.0f));
        for (auto& goal : pose.m_Goals)
            goal.m_X = math::trsX(random.Vector(0.8f), random.Rotation(0.8f), math::float4(goalScale, goalScale, goalScale, 1.0f));
        for (float& m : pose.m_Muscles)
            m = random.Next();
        for (auto& t : pose.m_TranslationDoFs)
            t = random.Vector(0.05f);
    }

    Skeleton* m_Skeleton = nullptr;
    SkeletonPose* m_Default = nullptr;
    SkeletonPose* m_Local = nullptr;
    SkeletonPose* m_Global = nullptr;
    SkeletonPose* m_Work = nullptr;
    // Lives through a repeated TearDown and SetUp. SetUp does not reset fields such as
    // m_HasTranslationDoF or m_LegStretch, so a test that changes them between cases has to set
    // them each time.
    Human m_Human;
};

// Writes one scale number, x, so it suits uniform scales. The digits depend on the precision that
// the caller has set on the stream.
inline void Write(std::ostringstream& out, const math::trsX& x)
{
    out << x.t.x << " " << x.t.y << " " << x.t.z << " " << x.q.x << " " << x.q.y << " " << x.q.z << " " << x.q.w << " " << x.s.x << "\n";
}

inline void Write(std::ostringstream& out, const HumanPose& pose)
{
    Write(out, pose.m_RootX);
    for (const auto& goal : pose.m_Goals)
        Write(out, goal.m_X);
    for (float m : pose.m_Muscles)
        out << m << " ";
    for (const auto& t : pose.m_TranslationDoFs)
        out << t.x << " " << t.y << " " << t.z << " ";
    out << "\n";
}

// The skeleton, default pose, axes and bone mapping of a human_reference.py problem.
inline void DescribeHuman(std::ostringstream& out, const char* mode, const Human& human, bool secondPose)
{
    const Skeleton* skeleton = human.m_Skeleton.Get();
    out << mode << "\n" << skeleton->m_Count << " " << human.m_Scale << " " << int(human.m_HasTranslationDoF) << " " << secondPose << "\n";
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        // A node takes two lines, since Write ends the first one after the transform.
        out << skeleton->m_Node[i].m_ParentId << " ";
        Write(out, human.m_DefaultPose->m_X[i]);
        const int32_t id = skeleton->m_Node[i].m_AxesId;
        // A node without axes writes type -1 and default values, so the second line has 19 numbers
        // for any node.
        const jorvel::skeleton::Axes axes = id == -1 ? jorvel::skeleton::Axes() : skeleton->m_AxesArray[id];
        out << (id == -1 ? -1 : axes.m_Type);
        for (const math::float4* v : {&axes.m_PreQ, &axes.m_PostQ})
            out << " " << v->x << " " << v->y << " " << v->z << " " << v->w;
        for (const math::float4* v : {&axes.m_Sgn, &axes.m_LimitMin, &axes.m_LimitMax})
            out << " " << v->x << " " << v->y << " " << v->z;
        out << " " << axes.m_Length << "\n";
    }
    for (int32_t node : human.m_BoneIndices)
        out << node << " ";
    for (float mass : human.m_BoneMasses)
        out << mass << " ";
    const math::float4& r = human.m_ReferenceRootX.q;
    out << r.x << " " << r.y << " " << r.z << " " << r.w << "\n";
}

// ref holds translation, rotation as x, y, z, w, and one scale. The tolerance covers translation
// and scale; the rotation has fixed limits.
inline void ExpectSameTransform(const math::trsX& x, const double* ref, double tolerance, const std::string& what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(x.t[k], ref[k], tolerance) << what;
    // Local rotations recomputed from globals (the translation offsets) keep
    // the rounding of the chain's products in their length.
    EXPECT_NEAR(math::length(x.q), 1.0, 1e-5) << what;
    EXPECT_NEAR(SameRotation(math::normalize(x.q), ref + 3), 1.0, 1e-6) << what;
    EXPECT_NEAR(x.s.x, ref[7], tolerance) << what;
}

} // namespace jorvel_test
