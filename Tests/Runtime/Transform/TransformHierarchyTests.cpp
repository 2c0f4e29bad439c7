/*
 * Builds flat node blocks by hand, with no game objects, and runs the free functions on them that
 * copy, splice, classify and compute world poses by node index. MakeLine lays out a straight chain
 * in which node i has parent i - 1, and the pose tests read a node of it through a
 * TransformAccessReadOnly. Expected values are worked out by hand or, for random poses, composed
 * separately with Eigen. A test owns the blocks it creates and hands them to
 * DestroyTransformHierarchy at its end.
 */
#include "Runtime/Transform/TransformHierarchy.h"

#include "Tests/Runtime/Transform/TransformTestFixture.h"

#include <Eigen/Geometry>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace
{
using namespace TransformInternal;

// A block holding a chain root -> 1 -> 2 ... with the given local poses.
TransformHierarchy* MakeLine(const std::vector<TransformTRS>& poses, uint32_t capacity)
{
    // The new block has all its nodes on one free chain 0, 1, 2 and so on. The loop leaves those
    // links alone, because for a straight line that chain is already the parent-before-child order
    // the thread needs. poses must hold at least one entry and at most capacity entries, as
    // nextIndices[n - 1] is read below.
    TransformHierarchy* h = CreateTransformHierarchy(capacity, kMemTransform);
    const int32_t n = static_cast<int32_t>(poses.size());
    for (int32_t i = 0; i < n; ++i)
    {
        h->localTransforms[i] = poses[i];
        h->parentIndices[i] = i - 1;
        // The count includes the node itself: a line of 4 gets 4, 3, 2, 1.
        h->deepChildCount[i] = static_cast<uint32_t>(n - i);
        h->transforms[i] = nullptr;
        // -1 stands for no handle.
        h->transformHandles[i] = -1;
        h->transformTypes[i] = CalculateTransformType(poses[i].s);
        h->changedSystems[i] = 0;
        h->interestedSystems[i] = 0;
        h->hierarchyInterests[i] = 0;
    }
    // Cuts the used nodes off the free chain. A line of 4 in a block of 6 gives firstFree 4 with a
    // previous index of -1; a full block gives -1, which must not be used as an index. The link
    // has to be read before it is overwritten with -1 below.
    h->firstFree = h->nextIndices[n - 1];
    if (h->firstFree != -1)
        h->prevIndices[h->firstFree] = -1;
    h->nextIndices[n - 1] = -1;
    return h;
}

TransformTRS Pose(const Vector3f& t, const Quaternionf& q, const Vector3f& s)
{
    TransformTRS trs;
    // Gives a defined value to any bytes that the three assignments below do not write.
    std::memset(&trs, 0, sizeof(trs));
    trs.t = t;
    trs.q = q;
    trs.s = s;
    return trs;
}

// Each call multiplies on the right, so a point is scaled first, then rotated, then moved. Eigen's
// quaternion constructor takes w first, unlike Quaternionf here, which takes it last.
Eigen::Affine3f EigenTRS(const TransformTRS& p)
{
    Eigen::Affine3f m = Eigen::Affine3f::Identity();
    m.translate(Eigen::Vector3f(p.t.x, p.t.y, p.t.z));
    m.rotate(Eigen::Quaternionf(p.q.w, p.q.x, p.q.y, p.q.z));
    m.scale(Eigen::Vector3f(p.s.x, p.s.y, p.s.z));
    return m;
}
} // namespace

TEST(TransformHierarchy, NewBlockHasEveryNodeOnTheFreeChain)
{
    TransformHierarchy* h = CreateTransformHierarchy(4, kMemTransform);
    EXPECT_EQ(h->capacity, 4u);
    EXPECT_EQ(h->firstFree, 0);
    EXPECT_EQ(h->dispatchIndex, -1);
    EXPECT_EQ(h->combinedChangedSystems, 0u);
    // Both directions end in -1, so the chain is a plain list and not a ring.
    const int32_t next[] = {1, 2, 3, -1}, prev[] = {-1, 0, 1, 2};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(h->nextIndices[i], next[i]);
        EXPECT_EQ(h->prevIndices[i], prev[i]);
    }
    // The pose array must start on a 16-byte boundary, as aligned four-float SIMD loads require.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(h->localTransforms) % 16, 0u);
    EXPECT_EQ(h->memLabel, kMemTransform);
    DestroyTransformHierarchy(h);
    // A null block has to be accepted.
    DestroyTransformHierarchy(nullptr);
}

TEST(TransformHierarchy, CopyAndAddSubhierarchyTakeFreeNodesInChainOrder)
{
    const TransformTRS p = Pose(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f::one);
    TransformHierarchy* source = MakeLine({p, p, p, p}, 4);
    source->interestedSystems[1] = 0b011;
    source->changedSystems[1] = 0b110;
    source->hierarchyInterests[2] = 0b101;
    source->transformHandles[2] = 7;

    // Nodes 1..3 (a subtree of 3) into a fresh block of 6.
    TransformHierarchy* fresh = CreateTransformHierarchy(6, kMemTransform);
    // Source nodes 1, 2, 3 land on 0, 1, 2 and leave 3, 4, 5 free. With the last argument false,
    // the source's own masks and handles survive although the three mask arguments are 0.
    CopyTransformSubhierarchy(*source, 1, *fresh, 0, 0, 0, false);
    EXPECT_EQ(fresh->firstFree, 3);
    EXPECT_EQ(fresh->prevIndices[3], -1);
    EXPECT_EQ(fresh->nextIndices[2], -1);
    EXPECT_EQ(fresh->deepChildCount[0], 3u);
    EXPECT_EQ(fresh->interestedSystems[0], 0b011u);
    EXPECT_EQ(fresh->changedSystems[0], 0b010u); // only what it is interested in
    // Node 0 is the only one with a changed bit, so the block-wide mask equals its 0b010.
    EXPECT_EQ(fresh->combinedChangedSystems, 0b010u);
    EXPECT_EQ(fresh->transformHandles[1], 7);
    EXPECT_EQ(fresh->hierarchyInterests[1], 0b101u);

    // A clone keeps only the masks it is given and no handles.
    TransformHierarchy* clone = CreateTransformHierarchy(3, kMemTransform);
    // With the last argument true, the interests shrink to the masks given: 0b011 becomes 0b001
    // and 0b101 becomes 0b100. The changed bit 0b001 is not in the source's 0b110, so it comes
    // from the arguments.
    CopyTransformSubhierarchy(*source, 1, *clone, 0b001, 0b001, 0b100, true);
    EXPECT_EQ(clone->firstFree, -1);
    EXPECT_EQ(clone->interestedSystems[0], 0b001u);
    EXPECT_EQ(clone->changedSystems[0], 0b001u);
    EXPECT_EQ(clone->hierarchyInterests[1], 0b100u);
    EXPECT_EQ(clone->transformHandles[1], -1);

    // Adding into the leftover free nodes 3, 4, 5.
    int32_t first = -1, last = -1;
    // Source nodes 2 and 3 take the first two free nodes. first and last return the ends of the
    // new run, which is still detached: its last node has no successor, and node 0 does not lead
    // to it yet.
    AddTransformSubhierarchy(*source, 2, *fresh, 0, 0, 0, false, first, last);
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 4);
    EXPECT_EQ(fresh->nextIndices[4], -1);
    EXPECT_EQ(fresh->firstFree, 5);
    EXPECT_EQ(fresh->prevIndices[5], -1);

    // Splices the run in behind node 0, so the thread reads 0, 3, 4, 1, 2. All four links at the
    // two seams have to change.
    InsertTransformThreadAfter(*fresh, 0, first, last);
    EXPECT_EQ(fresh->nextIndices[0], 3);
    EXPECT_EQ(fresh->prevIndices[3], 0);
    EXPECT_EQ(fresh->nextIndices[4], 1);
    EXPECT_EQ(fresh->prevIndices[1], 4);

    // The walk upwards follows parentIndices, so the path 1 -> 0 -> -1 is fixed here first.
    fresh->parentIndices[0] = -1;
    fresh->parentIndices[1] = 0;
    // Adds 5 to node 1 and to its ancestors: 2 + 5 = 7 and 3 + 5 = 8.
    UpdateDeepChildCountUpwards(*fresh, 1, 5);
    EXPECT_EQ(fresh->deepChildCount[1], 7u);
    EXPECT_EQ(fresh->deepChildCount[0], 8u);
    // Starting at -1 means there is no parent, as for a root, and the call has nothing to update.
    UpdateDeepChildCountUpwards(*fresh, -1, 5);

    DestroyTransformHierarchy(source);
    DestroyTransformHierarchy(fresh);
    DestroyTransformHierarchy(clone);
}

TEST(TransformHierarchy, FreeTransformHandlesCollectsTheSubtreesHandles)
{
    const TransformTRS p = Pose(Vector3f::zero, Quaternionf::identity, Vector3f::one);
    TransformHierarchy* h = MakeLine({p, p, p}, 3);
    h->transformHandles[0] = 4;
    h->transformHandles[1] = 5;
    h->transformHandles[2] = 6;
    // The list of free handles outlives the test, so it is emptied before and after: leftovers
    // would upset the size check here or in another test.
    GetFreeTransformHandles().clear();
    // Starts at node 1, so handles 5 and 6 are released in thread order while the root keeps its
    // 4. The released slot goes back to -1, which stops the same handle from being released twice.
    FreeTransformHandles(*h, 1);
    EXPECT_EQ(GetFreeTransformHandles().size(), 2u);
    EXPECT_EQ(GetFreeTransformHandles()[0], 5);
    EXPECT_EQ(GetFreeTransformHandles()[1], 6);
    EXPECT_EQ(h->transformHandles[0], 4);
    EXPECT_EQ(h->transformHandles[1], -1);
    GetFreeTransformHandles().clear();
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, TransformTypeOfAScale)
{
    struct Case
    {
        Vector3f scale;
        uint32_t type;
    };
    // The codes are bits. 0 is unit scale within a small tolerance, 1 is uniform, 2 is
    // non-uniform, and 4 is added for an odd number of negative axes. So (-1, -1, -1) is 2 + 4 =
    // 6, while (-1, -1, 1) has two negatives and stays 2. The sign bit decides, not a comparison
    // with 0, so -0.0 counts as negative.
    const Case cases[] = {
        {Vector3f(1, 1, 1), 0},        {Vector3f(2, 2, 2), 1},    {Vector3f(1, 1.00005f, 1), 0},
        {Vector3f(1, 2, 1), 2},        {Vector3f(-1, 1, 1), 6},   {Vector3f(-1, -1, -1), 6},
        {Vector3f(-1, -1, 1), 2},      {Vector3f(-0.0f, 1, 1), 6}, {Vector3f(0, 0, 0), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CalculateTransformType(c.scale), c.type) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
}

TEST(TransformHierarchy, CombinedTypeCountsMirroredLevels)
{
    const Quaternionf id = Quaternionf::identity;
    struct Case
    {
        Vector3f parent, child;
        uint32_t combined;
    };
    const Case cases[] = {
        {Vector3f(-1, 1, 1), Vector3f(-1, 1, 1), 2}, // two mirrors cancel, non-uniform stays
        {Vector3f(2, 2, 2), Vector3f(1, 1, 1), 1},
        {Vector3f(2, 2, 2), Vector3f(1, 3, 1), 2},   // bit 1 cleared when bit 2 is set
        {Vector3f(1, 1, 1), Vector3f(1, 1, -1), 6},
        {Vector3f(1, 1, 1), Vector3f(1, 1, 1), 0},
    };
    for (const Case& c : cases)
    {
        TransformHierarchy* h = MakeLine({Pose(Vector3f::zero, id, c.parent), Pose(Vector3f::zero, id, c.child)}, 2);
        // The query on node 1 folds in the type of its parent. The mirror bit goes by parity, so 6
        // with 6 gives 2 and 0 with 6 gives 6.
        EXPECT_EQ(CalculateHierarchyTransformType(TransformAccessReadOnly(h, 1)), c.combined);
        DestroyTransformHierarchy(h);
    }
}

TEST(TransformHierarchy, ChildWorldPoseFollowsItsParent)
{
    const Quaternionf rz90 = AxisAngle(Vector3f(0, 0, 1), 90);
    TransformHierarchy* h = MakeLine({Pose(Vector3f(5, 0, 0), rz90, Vector3f(2, 2, 2)),
                                      Pose(Vector3f(1, 0, 0), Quaternionf::identity, Vector3f::one)},
                                     2);
    const TransformAccessReadOnly child(h, 1);
    // The parent's scale turns (1, 0, 0) into (2, 0, 0), its rotation into (0, 2, 0), and its
    // position adds (5, 0, 0).
    ExpectNear(CalculateGlobalPosition(child), Vector3f(5, 2, 0));
    ExpectNear(TransformPoint(child, Vector3f::zero), Vector3f(5, 2, 0));
    const Quaternionf r = CalculateGlobalRotation(child);
    // q and -q are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::fabs(Dot(r, rz90)), 1.0f, 1e-6f);
    Vector3f p(5, 2, 0);
    // Converts p in place from world space to the child's space. (5, 2, 0) is the child's own
    // origin, so zero must come back.
    InverseTransformPosition(child, p);
    ExpectNear(p, Vector3f::zero);
    ExpectNear(CalculateGlobalScaleLossy(child), Vector3f(2, 2, 2));
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, ZeroScaleInvertsToZero)
{
    TransformHierarchy* h = MakeLine({Pose(Vector3f(1, 2, 3), Quaternionf::identity, Vector3f(0, 2, 1))}, 1);
    const TransformAccessReadOnly node(h, 0);
    // A scale of 0 has no reciprocal. Row 0 must still be finite, so the inverse puts 0 there
    // instead of infinity.
    const Matrix4x4f inverse = CalculateGlobalMatrixInverse(node);
    for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(std::isfinite(inverse.Get(0, c)));
    // (7, 4, 3) - (1, 2, 3) = (6, 2, 0). Then x is multiplied by 0, y is 2 / 2 = 1 and z is 0 / 1
    // = 0. The in-place conversion below must agree with the matrix.
    const Vector3f local = inverse.MultiplyPoint3(Vector3f(7, 4, 3));
    ExpectNear(local, Vector3f(0, 1, 0));
    Vector3f p(7, 4, 3);
    InverseTransformPosition(node, p);
    ExpectNear(p, Vector3f(0, 1, 0));
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, LossyWorldScaleCases)
{
    const Quaternionf id = Quaternionf::identity;
    const Quaternionf rz90 = AxisAngle(Vector3f(0, 0, 1), 90);
    struct Case
    {
        TransformTRS parent, child;
        Vector3f lossy;
    };
    // The expected scale is measured along the child's own axes. In the first case the products
    // are 2 * 0.5, 3 * 2 and 4 * 1, which gives (1, 6, 4).
    const Case cases[] = {
        // Scales multiply per axis under an unrotated parent.
        {Pose(Vector3f::zero, id, Vector3f(2, 3, 4)), Pose(Vector3f::zero, id, Vector3f(0.5f, 2, 1)), Vector3f(1, 6, 4)},
        // A child rotated 90 degrees sees the parent's x and y swapped.
        {Pose(Vector3f::zero, id, Vector3f(2, 3, 1)), Pose(Vector3f::zero, rz90, Vector3f::one), Vector3f(3, 2, 1)},
        // Mirroring shows as a negative component.
        {Pose(Vector3f::zero, id, Vector3f(-1, 1, 1)), Pose(Vector3f::zero, id, Vector3f(2, 2, 2)), Vector3f(-2, 2, 2)},
        // Zero scale stays zero.
        {Pose(Vector3f::zero, id, Vector3f(0, 1, 1)), Pose(Vector3f::zero, id, Vector3f(3, 3, 3)), Vector3f(0, 3, 3)},
    };
    for (const Case& c : cases)
    {
        TransformHierarchy* h = MakeLine({c.parent, c.child}, 2);
        ExpectNear(CalculateGlobalScaleLossy(TransformAccessReadOnly(h, 1)), c.lossy);
        DestroyTransformHierarchy(h);
    }
}

TEST(TransformHierarchy, WorldMatricesMatchAnIndependentComposition)
{
    // The fixed seed repeats the same poses on each run with a given standard library, so a
    // failing trial can be reproduced.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    // Keeping scales away from 0 means the inverse exists, and keeping them positive leaves
    // mirroring to the other tests.
    std::uniform_real_distribution<float> scale(0.3f, 2.0f);
    for (int trial = 0; trial < 20; ++trial)
    {
        std::vector<TransformTRS> poses;
        Eigen::Affine3f reference = Eigen::Affine3f::Identity();
        for (int level = 0; level < 4; ++level)
        {
            // C++ does not fix the order in which these arguments are evaluated, so compilers may
            // assign the draws to different components. Both sides of the comparison use the same
            // p, so the test does not depend on it.
            Quaternionf q(coordinate(random), coordinate(random), coordinate(random), coordinate(random));
            q = Normalize(q);
            const TransformTRS p = Pose(Vector3f(coordinate(random), coordinate(random), coordinate(random)), q,
                                        Vector3f(scale(random), scale(random), scale(random)));
            poses.push_back(p);
            // The root's matrix ends up leftmost, so after four levels the product maps the leaf's
            // local space to world space.
            reference = reference * EigenTRS(p);
        }
        TransformHierarchy* h = MakeLine(poses, 4);
        const TransformAccessReadOnly leaf(h, 3);
        const Matrix4x4f m = CalculateGlobalMatrix(leaf);
        const Matrix4x4f inverse = CalculateGlobalMatrixInverse(leaf);
        const Eigen::Matrix4f ref = reference.matrix();
        const Eigen::Matrix4f refInverse = reference.inverse().matrix();
        // Only three rows are compared, as the last row of an affine matrix is 0, 0, 0, 1.
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 4; ++c)
            {
                EXPECT_NEAR(m.Get(r, c), ref(r, c), 2e-4f);
                // The tolerance is ten times wider than for the forward matrix. Inverting divides
                // by the scales, and four levels near 0.3 can enlarge rounding errors by about 1 /
                // 0.3^4, or 123.
                EXPECT_NEAR(inverse.Get(r, c), refInverse(r, c), 2e-3f);
            }
        }
        const Eigen::Vector3f point = reference * Eigen::Vector3f(0.5f, -1.0f, 2.0f);
        ExpectNear(TransformPoint(leaf, Vector3f(0.5f, -1.0f, 2.0f)), Vector3f(point.x(), point.y(), point.z()), 2e-4f);
        ExpectNear(CalculateGlobalPosition(leaf), Vector3f(ref(0, 3), ref(1, 3), ref(2, 3)), 2e-4f);
        Vector3f back(point.x(), point.y(), point.z());
        InverseTransformPosition(leaf, back);
        ExpectNear(back, Vector3f(0.5f, -1.0f, 2.0f), 2e-3f);
        DestroyTransformHierarchy(h);
    }
}

TEST(TransformHierarchy, DirectionsUseRotationsAndScaleSignsOnly)
{
    const Quaternionf rz90 = AxisAngle(Vector3f(0, 0, 1), 90);
    // The positions and the scale sizes 3, 2 and 5 must leave no trace in the results; only the
    // minus sign on the parent's x may.
    TransformHierarchy* h = MakeLine({Pose(Vector3f(9, 9, 9), Quaternionf::identity, Vector3f(-3, 2, 2)),
                                      Pose(Vector3f(1, 1, 1), rz90, Vector3f(5, 5, 5))},
                                     2);
    const TransformAccessReadOnly child(h, 1);
    // x rotates onto y, the parent's scale signs leave y alone.
    ExpectNear(TransformDirection(child, Vector3f(1, 0, 0)), Vector3f(0, 1, 0));
    // y rotates onto -x, which the mirrored parent flips to +x.
    ExpectNear(TransformDirection(child, Vector3f(0, 1, 0)), Vector3f(1, 0, 0));
    // For (1, 2, 3) the rotation gives (-2, 1, 3) and the mirrored x gives (2, 1, 3). Going back
    // has to undo the flip before the rotation.
    for (const Vector3f& d : {Vector3f(1, 2, 3), Vector3f(-1, 0.5f, 0)})
        ExpectNear(InverseTransformDirection(child, TransformDirection(child, d), false), d);
    DestroyTransformHierarchy(h);
}

TEST(TransformHierarchy, InverseRotationUndoesTheWorldRotation)
{
    const Quaternionf a = Normalize(Quaternionf(0.3f, -0.2f, 0.5f, 0.8f));
    const Quaternionf b = Normalize(Quaternionf(-0.1f, 0.7f, 0.2f, 0.6f));
    // The negative y scale mirrors the parent, so the way back must undo that as well as rotation
    // a.
    TransformHierarchy* h = MakeLine({Pose(Vector3f(1, 0, 0), a, Vector3f(1, -2, 1)),
                                      Pose(Vector3f(0, 1, 0), b, Vector3f(1, 1, 1))},
                                     2);
    const TransformAccessReadOnly child(h, 1);
    Vector3f position;
    Quaternionf rotation;
    CalculateGlobalPositionAndRotation(child, position, rotation);
    // The combined call must agree with the one that computes the position alone.
    ExpectNear(position, CalculateGlobalPosition(child));
    // The parent's own frame: converting the child's world rotation gives its local one.
    Quaternionf local = rotation;
    Vector3f localPosition = position;
    InverseTransformPositionAndRotation(TransformAccessReadOnly(h, 0), localPosition, local);
    EXPECT_NEAR(std::fabs(Dot(local, b)), 1.0f, 1e-5f);
    ExpectNear(localPosition, Vector3f(0, 1, 0));
    Quaternionf only = rotation;
    // The variant for rotations alone starts from the same world rotation and must arrive at the
    // same local one.
    InverseTransformRotation(TransformAccessReadOnly(h, 0), only);
    EXPECT_NEAR(std::fabs(Dot(only, b)), 1.0f, 1e-5f);
    DestroyTransformHierarchy(h);
}
