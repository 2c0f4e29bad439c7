/*
 * Checks what the transform setters store, which change systems they mark and whether they queue
 * the hierarchy for dispatch. The fixture registers one system each for global position, rotation
 * and scale. A test makes watched nodes, calls a setter, then reads the marks straight from the
 * hierarchy or collects them through the dispatch. Marks are kept per node and the queue entry per
 * hierarchy, so the two are checked separately. Later tests cover the conversion between world and
 * local space.
 */
#include "Tests/Runtime/Transform/TransformTestFixture.h"

#include <gtest/gtest.h>

namespace
{
// Holds the three registered systems and the helpers that read their state. The handles are valid
// from SetUp until TearDown, and a test that registers a further system has to unregister it
// itself.
class TransformPoseTest : public TransformTest
{
protected:
    void SetUp() override
    {
        TransformTest::SetUp();
        TransformChangeDispatch& d = *TransformChangeDispatch::gTransformChangeDispatch;
        m_T = d.RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition);
        m_R = d.RegisterSystem(TransformChangeDispatch::kInterestedInGlobalRotation);
        m_S = d.RegisterSystem(TransformChangeDispatch::kInterestedInGlobalScale);
    }
    void TearDown() override
    {
        // The base goes first and the handles are released after it, so the dispatch must still
        // exist once the base TearDown returns.
        TransformTest::TearDown();
        TransformChangeDispatch& d = *TransformChangeDispatch::gTransformChangeDispatch;
        d.UnregisterSystem(m_T);
        d.UnregisterSystem(m_R);
        d.UnregisterSystem(m_S);
    }

    // A transform interested in the three test systems, nothing pending.
    Transform* MakeWatched(const char* name, Transform* parent = nullptr)
    {
        Transform* t = Make(name, parent);
        Watch(t);
        return t;
    }
    // Interest is set per node, so a child made with plain Make is not covered by its parent's.
    // The final Drain clears marks left over from creation, which lets a test treat whatever it
    // finds later as its own doing.
    void Watch(Transform* t)
    {
        TransformChangeDispatch& d = *TransformChangeDispatch::gTransformChangeDispatch;
        for (TransformChangeSystemHandle h : {m_T, m_R, m_S})
            d.SetSystemInterested(t->GetTransformAccess(), h, true);
        Drain();
    }
    void Drain()
    {
        TransformChangeDispatch& d = *TransformChangeDispatch::gTransformChangeDispatch;
        dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
        dynamic_array<uint64_t> masks(kMemTempAlloc);
        // Called for its clearing effect; both result arrays are thrown away.
        d.GetAndClearChangedTransformsForMultipleSystems(m_T.Mask() | m_R.Mask() | m_S.Mask(), out, masks);
    }
    // Which of T, R, S the node has pending, as "TRS" letters.
    std::string Pending(const Transform* t) const
    {
        // Reads the bits without clearing them, so it can be called repeatedly and also sees marks
        // on a hierarchy that was never queued. The letters come out in fixed T, R, S order, which
        // lets tests compare against literals.
        const TransformAccess a = t->GetTransformAccess();
        const uint64_t changed = a.hierarchy->changedSystems[a.index];
        std::string s;
        if (changed & m_T.Mask())
            s += "T";
        if (changed & m_R.Mask())
            s += "R";
        if (changed & m_S.Mask())
            s += "S";
        return s;
    }
    // The index belongs to the hierarchy, so a parent and its child give the same answer. A
    // negative value means not queued.
    static bool Queued(const Transform* t) { return t->GetTransformHierarchy()->dispatchIndex >= 0; }

    TransformChangeSystemHandle m_T, m_R, m_S;
};
} // namespace

// A rotation also marks position and a scale marks all three, because either can move the nodes
// below. The node being set gets the same marks as its child, even though its own position stays
// put.
TEST_F(TransformPoseTest, SettersMarkTheirSystemsOnTheSubtree)
{
    struct Case
    {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*apply)(Transform&);
        const char* marks;
    };
    const Case cases[] = {
        {"local position", [](Transform& t) { t.SetLocalPosition(Vector3f(1, 2, 3)); }, "T"},
        {"local rotation", [](Transform& t) { t.SetLocalRotation(AxisAngle(Vector3f(0, 1, 0), 30)); }, "TR"},
        {"local scale", [](Transform& t) { t.SetLocalScale(Vector3f(2, 2, 2)); }, "TRS"},
        {"TRS position only", [](Transform& t) { t.SetLocalTRS(Vector3f(1, 0, 0), Quaternionf::identity, Vector3f::one); }, "T"},
        {"TRS rotation", [](Transform& t) { t.SetLocalTRS(Vector3f::zero, AxisAngle(Vector3f(1, 0, 0), 10), Vector3f::one); }, "TR"},
        {"TRS scale", [](Transform& t) { t.SetLocalTRS(Vector3f::zero, Quaternionf::identity, Vector3f(1, 2, 1)); }, "TRS"},
        {"world position", [](Transform& t) { t.SetPosition(Vector3f(4, 0, 0)); }, "T"},
        {"world rotation", [](Transform& t) { t.SetRotation(AxisAngle(Vector3f(0, 0, 1), 45)); }, "TR"},
        {"position and rotation, rotation only", [](Transform& t) {
             // Passes the current position back in, so only the rotation differs and R is expected
             // along with the T it implies.
             t.SetPositionAndRotation(t.GetPosition(), AxisAngle(Vector3f(0, 0, 1), 45)); }, "TR"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Transform* parent = MakeWatched("Parent");
        Transform* child = MakeWatched("Child", parent);
        c.apply(*parent);
        EXPECT_EQ(Pending(parent), c.marks);
        EXPECT_EQ(Pending(child), c.marks);
        EXPECT_TRUE(Queued(parent));
        Drain();
        // The same value again changes nothing.
        c.apply(*parent);
        EXPECT_EQ(Pending(parent), "");
        EXPECT_FALSE(Queued(parent));
        // Gives each case new nodes at default values; otherwise a leftover rotation or scale
        // would change what the next TRS case marks. Ending on SetUp leaves the fixture ready for
        // the TearDown that gtest runs itself.
        TearDown();
        SetUp();
    }
}

TEST_F(TransformPoseTest, AHierarchyIsQueuedOnce)
{
    Transform* parent = MakeWatched("Parent");
    Transform* child = MakeWatched("Child", parent);
    // Taken after the nodes are drained, so the difference counts just the setters below: three
    // calls on two nodes of one hierarchy add one entry.
    const size_t before = TransformChangeDispatch::gTransformChangeDispatch->GetChangedHierarchies().size();
    parent->SetLocalPosition(Vector3f(1, 0, 0));
    child->SetLocalPosition(Vector3f(2, 0, 0));
    parent->SetLocalPosition(Vector3f(3, 0, 0));
    EXPECT_EQ(TransformChangeDispatch::gTransformChangeDispatch->GetChangedHierarchies().size(), before + 1);
    dynamic_array<TransformAccessReadOnly> out(kMemTempAlloc);
    // Both nodes are returned once each, although the parent was set twice. Collecting clears the
    // marks, so the second call finds none.
    EXPECT_EQ(TransformChangeDispatch::gTransformChangeDispatch->GetAndClearChangedTransforms(m_T, out), 2u);
    EXPECT_EQ(TransformChangeDispatch::gTransformChangeDispatch->GetAndClearChangedTransforms(m_T, out), 0u);
}

// These setters record marks but leave the hierarchy out of the queue until QueueChanges is
// called. Marks therefore build up over several calls and can be sent together.
TEST_F(TransformPoseTest, MarkingOnlySettersDoNotQueue)
{
    Transform* t = MakeWatched("Node");
    TransformChangeSystemHandle extra =
        TransformChangeDispatch::gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestedInAnimation);
    TransformChangeDispatch::gTransformChangeDispatch->SetSystemInterested(t->GetTransformAccess(), extra, true);

    t->SetLocalPositionWithoutNotification(Vector3f(1, 0, 0), extra.Mask());
    t->SetLocalRotationWithoutNotification(AxisAngle(Vector3f(0, 1, 0), 10));
    t->SetLocalScaleWithoutNotification(Vector3f(3, 3, 3));
    t->SetPositionWithoutNotification(Vector3f(2, 0, 0));
    t->SetRotationWithoutNotification(Quaternionf::identity);
    EXPECT_EQ(Pending(t), "TRS");
    const TransformAccess a = t->GetTransformAccess();
    // Pending looks at T, R and S alone, so the extra system's bit has to be tested directly.
    EXPECT_NE(a.hierarchy->changedSystems[a.index] & extra.Mask(), 0u);
    EXPECT_FALSE(Queued(t));
    EXPECT_EQ(a.hierarchy->transformTypes[a.index], 1u);

    // A world setter given the current value queues nothing, pending marks or not.
    t->SetPosition(t->GetPosition());
    t->SetRotation(t->GetRotation());
    EXPECT_FALSE(Queued(t));

    t->QueueChanges();
    EXPECT_TRUE(Queued(t));
    // TearDown knows just the fixture's three handles.
    TransformChangeDispatch::gTransformChangeDispatch->UnregisterSystem(extra);
}

TEST_F(TransformPoseTest, IgnoredSystemsDoNotSeeAPositionChange)
{
    Transform* t = MakeWatched("Node");
    TransformChangeSystemHandle other =
        TransformChangeDispatch::gTransformChangeDispatch->RegisterSystem(TransformChangeDispatch::kInterestedInGlobalPosition);
    TransformChangeDispatch::gTransformChangeDispatch->SetSystemInterested(t->GetTransformAccess(), other, true);
    // Both systems are registered for global position and watch this node, so the mask is the one
    // thing that separates them.
    t->SetLocalPositionIgnoringSpecificSystems(Vector3f(0, 5, 0), m_T.Mask());
    const TransformAccess a = t->GetTransformAccess();
    EXPECT_EQ(a.hierarchy->changedSystems[a.index] & m_T.Mask(), 0u);
    EXPECT_NE(a.hierarchy->changedSystems[a.index] & other.Mask(), 0u);
    EXPECT_FALSE(Queued(t));
    TransformChangeDispatch::gTransformChangeDispatch->UnregisterSystem(other);
}

// Input is normalised before it is compared with the stored value. A zero quaternion becomes the
// identity, and (0, 0, 0, 2) scales down to it, so neither counts as a change on a new node. (0,
// 3, 0, 4) has length 5 and is stored as (0, 0.6, 0, 0.8).
TEST_F(TransformPoseTest, RotationsAreNormalised)
{
    Transform* t = MakeWatched("Node");
    t->SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
    EXPECT_EQ(Pending(t), "");
    t->SetLocalRotation(Quaternionf(0, 0, 0, 2));
    EXPECT_EQ(t->GetLocalRotation(), Quaternionf::identity);
    EXPECT_EQ(Pending(t), ""); // already the identity: no change
    t->SetLocalRotation(Quaternionf(0, 3, 0, 4));
    EXPECT_NEAR(t->GetLocalRotation().y, 0.6f, 1e-6f);
    EXPECT_NEAR(t->GetLocalRotation().w, 0.8f, 1e-6f);
}

TEST_F(TransformPoseTest, ScaleChangesTheTransformType)
{
    Transform* t = MakeWatched("Node");
    t->SetLocalScale(Vector3f(2, 2, 2));
    const TransformAccess a = t->GetTransformAccess();
    EXPECT_EQ(a.hierarchy->transformTypes[a.index], 1u);
    Drain();
    // Going back to unit scale is still a change of value, so all three systems are marked again
    // while the type returns to 0.
    t->SetLocalScale(Vector3f(1, 1, 1));
    EXPECT_EQ(a.hierarchy->transformTypes[a.index], 0u);
    EXPECT_EQ(Pending(t), "TRS");
    // The signs count: all three magnitudes are 1, yet the type is neither the 0 of unit scale nor
    // the 1 of (2, 2, 2).
    t->SetLocalScale(Vector3f(-1, -1, 1));
    EXPECT_EQ(a.hierarchy->transformTypes[a.index], 2u);
}

TEST_F(TransformPoseTest, WorldSettersConvertThroughTheParent)
{
    Transform* root = Make("Root");
    root->SetPosition(Vector3f(3, 4, 5));
    ExpectNear(root->GetLocalPosition(), Vector3f(3, 4, 5));

    Transform* parent = Make("Parent");
    parent->SetLocalTRS(Vector3f(1, 0, 0), AxisAngle(Vector3f(0, 0, 1), 90), Vector3f(2, 2, 2));
    Transform* child = Make("Child", parent);
    // Worked backwards through the parent: subtracting (1, 0, 0) gives (0, 4, 0), undoing the 90
    // degree turn gives (4, 0, 0), and dividing by the scale of 2 gives (2, 0, 0).
    child->SetPosition(Vector3f(1, 4, 0));
    ExpectNear(child->GetLocalPosition(), Vector3f(2, 0, 0));
    ExpectNear(child->GetPosition(), Vector3f(1, 4, 0));
    child->SetRotation(AxisAngle(Vector3f(0, 0, 1), 90));
    // A quaternion and its negative are the same rotation, so the absolute dot product is
    // compared, not the components.
    EXPECT_NEAR(std::fabs(Dot(child->GetLocalRotation(), Quaternionf::identity)), 1.0f, 1e-6f);
    child->SetPositionAndRotation(Vector3f(1, 2, 0), Quaternionf::identity);
    ExpectNear(child->GetLocalPosition(), Vector3f(1, 0, 0));
    ExpectNear(child->TransformPoint(Vector3f::zero), Vector3f(1, 2, 0));
    // The child undoes the parent's rotation: its x is world x, scaled by 2.
    ExpectNear(child->TransformPoint(Vector3f(1, 0, 0)), Vector3f(3, 2, 0));
    ExpectNear(child->InverseTransformPoint(Vector3f(3, 2, 0)), Vector3f(1, 0, 0));
    ExpectNear(child->GetWorldScaleLossy(), Vector3f(2, 2, 2));

    Transform* flat = Make("Flat");
    // With a zero scale no local x can reach world x = 5. The conversion must give exactly 0
    // there, not infinity or NaN, and leave y and z as usual.
    flat->SetLocalScale(Vector3f(0, 1, 1));
    Transform* under = Make("Under", flat);
    under->SetPosition(Vector3f(5, 1, 1));
    EXPECT_EQ(under->GetLocalPosition().x, 0.0f);
    ExpectNear(under->GetLocalPosition(), Vector3f(0, 1, 1));
}

TEST_F(TransformPoseTest, MatricesAgreeWithPointConversions)
{
    Transform* parent = Make("Parent");
    // Uneven scale combined with rotations on both levels makes an error in the order of
    // multiplication show up. Unit or uniform scales could hide it.
    parent->SetLocalTRS(Vector3f(1, 2, 3), AxisAngle(Vector3f(1, 1, 0), 40), Vector3f(1, 2, 3));
    Transform* child = Make("Child", parent);
    child->SetLocalTRS(Vector3f(-1, 0, 2), AxisAngle(Vector3f(0, 1, 1), 70), Vector3f(2, 1, 1));
    const Vector3f p(0.5f, 1.5f, -2.0f);
    ExpectNear(child->GetLocalToWorldMatrix().MultiplyPoint3(p), child->TransformPoint(p), 1e-4f);
    const Vector3f w = child->TransformPoint(p);
    ExpectNear(child->GetWorldToLocalMatrix().MultiplyPoint3(w), p, 1e-4f);
    EXPECT_EQ(child->GetWorldToLocalMatrix().Get(3, 3), 1.0f);
    const Matrix4x4f rigid = child->GetLocalToWorldMatrixNoScale();
    // Leaving out scale affects the axes but not the translation, which still equals the node's
    // full world position.
    ExpectNear(rigid.GetPosition(), child->GetPosition(), 1e-5f);
    ExpectNear(child->GetWorldToLocalMatrixNoScale().MultiplyPoint3(rigid.MultiplyPoint3(p)), p, 1e-4f);
    ExpectNear(child->InverseTransformDirection(child->TransformDirection(Vector3f(0, 0, 1))), Vector3f(0, 0, 1));
}

TEST_F(TransformPoseTest, SetGlobalMatrixLossyUnderAScaledParent)
{
    Transform* parent = Make("Parent");
    parent->SetLocalScale(Vector3f(2, 2, 2));
    Transform* child = Make("Child", parent);
    // The target is given in world space, so the parent's scale of 2 has to be divided out: scale
    // 1 becomes 0.5 locally and x = 4 becomes 2.
    EXPECT_TRUE(SetGlobalMatrixLossy(child->GetTransformAccess(), Vector3f(4, 0, 0), Quaternionf::identity,
                                     Matrix3x3f::identity));
    ExpectNear(child->GetLocalScale(), Vector3f(0.5f, 0.5f, 0.5f));
    ExpectNear(child->GetLocalPosition(), Vector3f(2, 0, 0));
    ExpectNear(child->GetWorldScaleLossy(), Vector3f(1, 1, 1));
    // Doubling the local position gives the same world target (4, 0, 0) again, and the result is
    // false because nothing changes.
    EXPECT_FALSE(SetGlobalMatrixLossy(child->GetTransformAccess(), child->GetLocalPosition() * 2.0f,
                                      Quaternionf::identity, Matrix3x3f::identity));
}

// The node is made without Watch, so the flag has to work without interest from the fixture's
// systems. It stays set until a caller clears it.
TEST_F(TransformPoseTest, HasChangedDeprecatedIsPerNode)
{
    Transform* t = Make("Node");
    EXPECT_TRUE(t->GetHasChangedDeprecated()); // new nodes start changed
    t->SetHasChangedDeprecated(false);
    EXPECT_FALSE(t->GetHasChangedDeprecated());
    t->SetLocalPosition(Vector3f(1, 0, 0));
    EXPECT_TRUE(t->GetHasChangedDeprecated());
    // Cleared first, so that the last check sees the effect of the explicit true and not of the
    // earlier move.
    t->SetHasChangedDeprecated(false);
    t->SetHasChangedDeprecated(true);
    EXPECT_TRUE(t->GetHasChangedDeprecated());
}
