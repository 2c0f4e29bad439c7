/*
 * Checks how quaternions and vectors are stored inside a small record, in both byte orders, and
 * how they are read from an older layout. Pose is the current record, while OldPose writes the
 * same type and field names with other component types, order and number. Its bytes and generated
 * tree go to the tolerant reader, which has to fill a Pose from them by name.
 */
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"

#include "Runtime/Serialize/StdConverters.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
struct Pose
{
    Quaternionf rotation{0, 0, 0, 1};
    Vector3f position{0, 0, 0};
    DECLARE_SERIALIZE(Pose)
};
template<class TransferFunction>
void Pose::Transfer(TransferFunction& transfer)
{
    // Both fields carry kValueTypeField, which the type tree test looks for in the nodes.
    transfer.Transfer(rotation, "m_LocalRotation", kValueTypeField);
    transfer.Transfer(position, "m_LocalPosition", kValueTypeField);
}

// An older layout of the same record: the vector as doubles, "z" missing,
// and the quaternion's "w" first.
struct OldVector
{
    // DECLARE_SERIALIZE gives the name Vector3f, so the reader takes this as the same type with
    // other contents.
    double x = 0, y = 0;
    DECLARE_SERIALIZE(Vector3f)
};
template<class TransferFunction>
void OldVector::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
}
struct OldQuaternion
{
    float w = 0, x = 0, y = 0, z = 0;
    DECLARE_SERIALIZE(Quaternionf)
};
// Here w is streamed first, so a reader that went by position would put it into x.
template<class TransferFunction>
void OldQuaternion::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(w, "w");
    transfer.Transfer(x, "x");
    transfer.Transfer(y, "y");
    transfer.Transfer(z, "z");
}
struct OldPose
{
    OldQuaternion rotation;
    OldVector position;
    DECLARE_SERIALIZE(Pose)
};
template<class TransferFunction>
void OldPose::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(rotation, "m_LocalRotation");
    transfer.Transfer(position, "m_LocalPosition");
}

// Takes the bits with memcpy and shifts the lowest byte out first, so the result does not depend
// on the machine's byte order. 1.5f is 0x3FC00000 and gives 00 00 C0 3F.
std::vector<uint8_t> LittleEndianFloats(std::initializer_list<float> values)
{
    std::vector<uint8_t> bytes;
    for (float v : values)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(bits >> (8 * i)));
    }
    return bytes;
}

TEST(MathTransfer, StreamedFormIsPlainFloatsInBothByteOrders)
{
    Pose pose;
    pose.rotation = Quaternionf(0.1f, 0.2f, 0.3f, 0.9f);
    pose.position = Vector3f(1.5f, -2.0f, 3.25f);
    // Seven floats with no padding between or after the fields, 28 bytes in all.
    const std::vector<uint8_t> expected = LittleEndianFloats({0.1f, 0.2f, 0.3f, 0.9f, 1.5f, -2.0f, 3.25f});
    EXPECT_EQ(WriteValue(pose), expected);

    Pose back;
    EXPECT_EQ(ReadValue(back, expected), expected.size());
    EXPECT_EQ(back.rotation, pose.rotation);
    EXPECT_EQ(back.position, pose.position);

    std::vector<uint8_t> swapped = WriteValue<true>(pose);
    ASSERT_EQ(swapped.size(), expected.size());
    // Compares each swapped group with the same four expected bytes taken backwards. For i = 0 and
    // size 28 the reverse iterator is moved by 24 and starts at expected[3], then goes down to
    // expected[0].
    for (size_t i = 0; i < swapped.size(); i += 4)
        EXPECT_TRUE(std::equal(swapped.begin() + i, swapped.begin() + i + 4, expected.rbegin() + (expected.size() - i - 4)));
    Pose swappedBack;
    ReadValue<true>(swappedBack, swapped);
    EXPECT_EQ(swappedBack.position, pose.position);
}

TEST(MathTransfer, TypeTreeNamesTheComponentsAsFourByteFloats)
{
    Pose pose;
    TypeTree tree;
    GenerateTree(pose, tree);
    TypeTreeIterator rotation = FindNode(tree, "m_LocalRotation");
    ASSERT_FALSE(rotation.IsNull());
    EXPECT_STREQ(rotation.Type(), "Quaternionf");
    EXPECT_NE(rotation.GetNode().m_MetaFlag & kValueTypeField, 0u);
    TypeTreeIterator position = FindNode(tree, "m_LocalPosition");
    EXPECT_STREQ(position.Type(), "Vector3f");
    EXPECT_NE(position.GetNode().m_MetaFlag & kValueTypeField, 0u);
    for (const char* path : {"m_LocalRotation/x", "m_LocalRotation/w", "m_LocalPosition/x", "m_LocalPosition/z"})
    {
        TypeTreeIterator node = FindNode(tree, path);
        ASSERT_FALSE(node.IsNull()) << path;
        EXPECT_STREQ(node.Type(), "float") << path;
        EXPECT_EQ(node.GetNode().m_ByteSize, 4) << path;
    }
}

TEST(MathTransfer, TolerantReadTakesComponentsByNameAndKeepsMissingOnes)
{
    // Needed before the read below, where stored doubles have to become floats.
    InitializeStdConverters();
    OldPose old;
    old.rotation.w = 0.5f;
    old.rotation.x = 0.25f;
    old.rotation.y = -0.5f;
    old.rotation.z = 0.75f;
    old.position.x = 4.0;
    old.position.y = -8.5;
    TypeTree tree;
    GenerateTree(old, tree);
    const std::vector<uint8_t> bytes = WriteValue(old);

    Pose pose;
    // The old layout has no "z", so the 7 set here must survive the read.
    pose.position = Vector3f(0, 0, 7.0f);
    // All 32 stored bytes count as consumed: 16 for the four floats and 16 for the two doubles.
    EXPECT_EQ(SafeReadValue(pose, tree, bytes), bytes.size());
    // The constructor takes x, y, z, w, so the stored first value 0.5 belongs in the last place.
    EXPECT_EQ(pose.rotation, Quaternionf(0.25f, -0.5f, 0.75f, 0.5f));
    EXPECT_EQ(pose.position, Vector3f(4.0f, -8.5f, 7.0f));
}
} // namespace
