/*
 * Checks how a Transform is written to bytes, read back, described in a type tree and repaired
 * after loading broken links. StoredTransform builds the expected bytes without the code under
 * test, while WriteValue and ReadValue run the real transfer. Bytes are read into loose transforms
 * that have no game object of their own, and these are destroyed before the base fixture's
 * objects.
 */
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Transform/TransformTestFixture.h"
#include "Tests/Support/LogCapture.h"

#include <cstring>

namespace
{
// Stored bytes built by hand, little-endian.
struct ByteBuilder
{
    std::vector<uint8_t> bytes;
    void Int(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void Float(float f)
    {
        // The float's bit pattern is copied unchanged, so 1.0f is stored as 0x3F800000 and not
        // converted to the integer 1.
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Int(bits);
    }
    // Takes twelve bytes: the ID in the first four, then eight zero bytes, the width of the SInt64
    // m_PathID. An ID of 0 reads back as a null reference.
    void Reference(int32_t instanceID)
    {
        Int(static_cast<uint32_t>(instanceID));
        Int(0);
        Int(0);
    }
    void Pose(const Quaternionf& r, const Vector3f& p, const Vector3f& s)
    {
        for (float f : {r.x, r.y, r.z, r.w, p.x, p.y, p.z, s.x, s.y, s.z})
            Float(f);
    }
};

// Field order has to match the transfer: game object, rotation, position, scale, child count,
// children, father. With two children that is 12 + 40 + 4 + 24 + 12 = 92 bytes.
std::vector<uint8_t> StoredTransform(int32_t gameObject, const Quaternionf& r, const Vector3f& p, const Vector3f& s,
                                     std::initializer_list<int32_t> children, int32_t father)
{
    ByteBuilder b;
    b.Reference(gameObject);
    b.Pose(r, p, s);
    b.Int(static_cast<uint32_t>(children.size()));
    for (int32_t child : children)
        b.Reference(child);
    b.Reference(father);
    return b.bytes;
}

class TransformTransferTest : public TransformTest
{
protected:
    // Loose transforms are not in m_Objects, so the base TearDown would not reach them.
    void TearDown() override
    {
        for (Transform* t : m_Loose)
            DestroySingleObject(t);
        TransformTest::TearDown();
    }
    Transform* Loose()
    {
        Transform* t = NewTestObject<Transform>();
        t->Reset();
        m_Loose.push_back(t);
        return t;
    }
    std::vector<Transform*> m_Loose;
};

TEST_F(TransformTransferTest, StreamRoundTripCarriesPoseChildrenAndParent)
{
    Transform* root = Make("root");
    Transform* a = Make("a", root);
    Transform* b = Make("b", root);
    root->SetLocalPosition(Vector3f(1, 2, 3));
    root->SetLocalScale(Vector3f(2, 2, 2));
    a->SetLocalPosition(Vector3f(-1, 0, 0.5f));

    // The rotation was not set and root has no parent, so identity and a father of 0 are expected.
    const std::vector<uint8_t> expected =
        StoredTransform(root->GetGameObjectPtr()->GetInstanceID(), Quaternionf::identity, Vector3f(1, 2, 3),
                        Vector3f(2, 2, 2), {a->GetInstanceID(), b->GetInstanceID()}, 0);
    EXPECT_EQ(WriteValue(*root), expected);

    Transform* copy = Loose();
    // The returned count equals the whole input, so reading stopped exactly at the end of the
    // stored bytes.
    EXPECT_EQ(ReadValue(*copy, expected), expected.size());
    EXPECT_EQ(copy->GetGameObjectPtr(), root->GetGameObjectPtr());
    EXPECT_EQ(copy->GetSerializedLocalPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(copy->GetSerializedLocalScale(), Vector3f(2, 2, 2));
    ASSERT_EQ(copy->GetChildrenCount(), 2);
    EXPECT_EQ(&copy->GetChild(0), a);
    EXPECT_EQ(&copy->GetChild(1), b);
    EXPECT_EQ(copy->GetParent(), nullptr);
    EXPECT_FALSE(copy->HasTransformHierarchy());
    // a and b still belong to root. The list is emptied so that the copy is destroyed without them
    // as its children.
    copy->GetChildrenInternal().clear();

    Transform* child = Loose();
    // The father field of a names root, so the loose transform gets root as its parent although
    // root does not list it.
    ReadValue(*child, WriteValue(*a));
    EXPECT_EQ(child->GetParent(), root);
    EXPECT_EQ(child->GetSerializedLocalPosition(), Vector3f(-1, 0, 0.5f));
}

TEST_F(TransformTransferTest, OwnershipFlagLeavesOnlyThePose)
{
    Transform* root = Make("root");
    Make("child", root);
    const Quaternionf rotation = AxisAngle(Vector3f(0, 1, 0), 90);
    root->SetLocalRotation(rotation);
    ByteBuilder expected;
    expected.Pose(rotation, Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    const std::vector<uint8_t> written = WriteValue(*root, kIgnoreOwnershipFields);
    // Only the ten floats of the pose remain, 10 x 4 = 40 bytes. The game object, the child count
    // and the father are all left out, not written as null.
    ASSERT_EQ(written.size(), 40u);
    std::vector<uint8_t> back = written;
    Transform* copy = Loose();
    ReadValue(*copy, back, kIgnoreOwnershipFields);
    EXPECT_EQ(copy->GetChildrenCount(), 0);
    EXPECT_EQ(copy->GetGameObjectPtr(), nullptr);
    EXPECT_NEAR(copy->GetSerializedLocalRotation().y, rotation.y, 1e-6f);
}

TEST_F(TransformTransferTest, TypeTreeNamesTheStoredFields)
{
    Transform* t = Make("t");
    TypeTree tree;
    GenerateTree(*t, tree);
    std::vector<std::string> names;
    for (TypeTreeIterator child = tree.Root().Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"m_GameObject", "m_LocalRotation", "m_LocalPosition", "m_LocalScale",
                                                "m_Children", "m_Father"}));
    EXPECT_STREQ(FindNode(tree, "m_LocalRotation").Type(), "Quaternionf");
    // Masking with the flag itself lets the node carry other flags without failing the test.
    EXPECT_EQ(FindNode(tree, "m_LocalPosition").GetNode().m_MetaFlag & kValueTypeField, kValueTypeField);
    EXPECT_STREQ(FindNode(tree, "m_Children/Array/data").Type(), "PPtr<Transform>");
    EXPECT_EQ(FindNode(tree, "m_Children").GetNode().m_MetaFlag & kStrongInternalReference, kStrongInternalReference);
    EXPECT_STREQ(FindNode(tree, "m_Father").Type(), "PPtr<Transform>");
    EXPECT_STREQ(FindNode(tree, "m_Father/m_PathID").Type(), "SInt64");
}

TEST_F(TransformTransferTest, LoadedBrokenLinksAreRepairedByConsistencyCheck)
{
    Transform* parent = Loose();
    Transform* other = Loose();
    Transform* adopted = Loose();
    Transform* twice = Loose();
    Transform* orphan = Loose();
    const Vector3f one(1, 1, 1);
    // The parent lists: a child of another transform, a child listed twice,
    // a reference to something that is not a transform.
    GameObject* notATransform = NewTestGameObject("x");
    ReadValue(*parent, StoredTransform(0, Quaternionf(0, 0, 0, 2), Vector3f(NAN, 1, 2), one,
                                       {adopted->GetInstanceID(), twice->GetInstanceID(), twice->GetInstanceID(),
                                        notATransform->GetInstanceID()},
                                       0));
    ReadValue(*adopted, StoredTransform(0, Quaternionf::identity, Vector3f(0, 0, 0), one, {}, other->GetInstanceID()));
    ReadValue(*twice, StoredTransform(0, Quaternionf::identity, Vector3f(0, 0, 0), one, {}, parent->GetInstanceID()));
    // A child naming the parent that does not list it.
    ReadValue(*orphan, StoredTransform(0, Quaternionf(0, 0, 0, 0), Vector3f(0, 0, 0), one, {}, parent->GetInstanceID()));
    ASSERT_EQ(parent->GetChildrenCount(), 4);

    LogCapture log;
    // Nothing in the parent's stored data leads to orphan, so it is orphan's own check that gets
    // it onto the parent's list.
    orphan->CheckConsistency();
    parent->CheckConsistency();
    // A rotation of all zeros cannot be normalized and becomes identity, while (0, 0, 0, 2) on the
    // parent is scaled to length one. In the position only the NaN component is replaced by 0.
    EXPECT_EQ(orphan->GetSerializedLocalRotation(), Quaternionf::identity);
    EXPECT_EQ(parent->GetSerializedLocalRotation(), Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(parent->GetSerializedLocalPosition(), Vector3f(0, 1, 2));
    // Of the four loaded entries, adopted (its father is other), the second twice and the object
    // that is no transform are dropped. That leaves one, and orphan makes two.
    ASSERT_EQ(parent->GetChildrenCount(), 2);
    EXPECT_EQ(&parent->GetChild(0), twice);
    EXPECT_EQ(&parent->GetChild(1), orphan);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child can't be loaded"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child has another parent"), 1u);
    EXPECT_EQ(log.Count("CheckConsistency: Transform child is linked multiple times to parent; removed extraneous links "
                        "from parent"),
              1u);
    // twice and orphan are destroyed through m_Loose in their own right, so the parent, which
    // comes first there, goes with an empty list.
    parent->GetChildrenInternal().clear();
    // This object was not created by Make, so no TearDown would destroy it.
    DestroySingleObject(notATransform);
}
} // namespace
