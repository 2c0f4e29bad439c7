/*
 * Checks how a Gradient is stored, read back and upgraded from its older layout. The current form
 * is compared with bytes built by hand, and the type tree with expected names, types and flags.
 * GradientV1 writes old-style data along with its own tree, and the tolerant reader uses that tree
 * to fill a current Gradient by field name. Further cases cover the key counts that reading
 * corrects.
 */
#include "Runtime/Math/Gradient.h"

#include "Runtime/Serialize/StdConverters.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The older stored layout: eight packed 8-bit colours, then the same tail.
struct GradientV1
{
    uint32_t keys[8] = {};
    uint16_t times[16] = {};
    int32_t mode = 0;
    uint8_t colorCount = 2, alphaCount = 2;
    // Declared under the name Gradient, so the generated tree describes an older Gradient and not
    // a type of its own.
    DECLARE_SERIALIZE(Gradient)
};
// Stands in for one stored colour: a ColorRGBA node whose single child is "rgba", where the
// current layout has separate float components.
struct PackedKey
{
    // Points at the array element, which it does not own, so that a transfer acts on
    // GradientV1::keys itself.
    uint32_t* value;
    DECLARE_SERIALIZE(ColorRGBA)
};
template<class TransferFunction>
void PackedKey::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(*value, "rgba");
}
// The order of the calls is the stored order: 32 bytes of colours, 32 of times, 4 of mode and 2 of
// counts, which Align pads from 70 to 72. The names of the fields must match the current ones,
// because the tolerant reader pairs them by name.
template<class TransferFunction>
void GradientV1::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    const char* keyNames[] = {"key0", "key1", "key2", "key3", "key4", "key5", "key6", "key7"};
    for (int i = 0; i < 8; ++i)
    {
        PackedKey key{&keys[i]};
        transfer.Transfer(key, keyNames[i]);
    }
    const char* timeNames[] = {"ctime0", "ctime1", "ctime2", "ctime3", "ctime4", "ctime5", "ctime6", "ctime7",
                               "atime0", "atime1", "atime2", "atime3", "atime4", "atime5", "atime6", "atime7"};
    for (int i = 0; i < 16; ++i)
        transfer.Transfer(times[i], timeNames[i]);
    transfer.Transfer(mode, "m_Mode");
    transfer.Transfer(colorCount, "m_NumColorKeys");
    transfer.Transfer(alphaCount, "m_NumAlphaKeys");
    transfer.Align();
}

// Appends the value in the machine's own byte order and without padding, so the expected bytes
// must spell out any padding themselves.
template<class T>
void Put(std::vector<uint8_t>& out, T value)
{
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.insert(out.end(), bytes, bytes + sizeof(T));
}

// Eight colours of 16 bytes, sixteen times of 2, the mode and two counts make 128 + 32 + 4 + 2 =
// 166 bytes; alignment adds two zeros to reach 168.
TEST(GradientTransfer, StreamedFormIsColoursTimesModeCountsAligned)
{
    Gradient g;
    g.m_Keys[3] = ColorRGBAf(0.25f, 0.5f, 0.75f, 1.0f);
    g.m_ColorTimes[2] = 1234;
    g.m_AlphaTimes[7] = 65000;
    g.m_Mode = 1;
    g.m_NumColorKeys = 3;

    std::vector<uint8_t> expected;
    for (const ColorRGBAf& c : g.m_Keys)
        for (float f : {c.r, c.g, c.b, c.a})
            Put(expected, f);
    for (uint16_t t : g.m_ColorTimes)
        Put(expected, t);
    for (uint16_t t : g.m_AlphaTimes)
        Put(expected, t);
    Put(expected, int32_t(1));
    Put(expected, uint8_t(3));
    // The alpha count was not set above, so this is its default of 2.
    Put(expected, uint8_t(2));
    Put(expected, uint16_t(0));
    ASSERT_EQ(168u, expected.size());
    EXPECT_EQ(expected, WriteValue(g));

    Gradient back;
    EXPECT_EQ(168u, ReadValue(back, expected));
    EXPECT_EQ(g.m_Keys[3], back.m_Keys[3]);
    EXPECT_EQ(1234, back.m_ColorTimes[2]);
    EXPECT_EQ(65000, back.m_AlphaTimes[7]);
    EXPECT_EQ(1, back.m_Mode);
    EXPECT_EQ(3, back.m_NumColorKeys);
}

// With one colour key, key 1 takes its colour from key 0 but keeps its own alpha of 0.25, and the
// two times become 0 and 65535, which replaces the stored 7. With zero counts, both are raised to
// 2 and key 1 also takes the alpha 0.5 of key 0.
TEST(GradientTransfer, ReadingRepairsSingleAndZeroKeyCounts)
{
    Gradient stored;
    stored.m_Keys[0] = ColorRGBAf(1, 0, 0, 0.5f);
    stored.m_Keys[1] = ColorRGBAf(0, 1, 0, 0.25f);
    stored.m_NumColorKeys = 1;
    stored.m_ColorTimes[1] = 7;
    const std::vector<uint8_t> bytes = WriteValue(stored);

    Gradient back;
    ReadValue(back, bytes);
    EXPECT_EQ(2, back.m_NumColorKeys);
    EXPECT_EQ(ColorRGBAf(1, 0, 0, 0.25f), back.m_Keys[1]);
    EXPECT_EQ(0, back.m_ColorTimes[0]);
    EXPECT_EQ(65535, back.m_ColorTimes[1]);
    EXPECT_EQ(2, back.m_NumAlphaKeys);

    stored.m_NumColorKeys = 0;
    stored.m_NumAlphaKeys = 0;
    Gradient zero;
    ReadValue(zero, WriteValue(stored));
    EXPECT_EQ(2, zero.m_NumColorKeys);
    EXPECT_EQ(2, zero.m_NumAlphaKeys);
    EXPECT_EQ(0.5f, zero.m_Keys[1].a);

    // Counts above eight stay as read.
    stored.m_NumColorKeys = 200;
    Gradient many;
    ReadValue(many, WriteValue(stored));
    EXPECT_EQ(200, many.m_NumColorKeys);
}

TEST(GradientTransfer, TypeTreeIsVersionTwoWithInternalFields)
{
    Gradient g;
    TypeTree tree;
    GenerateTree(g, tree);
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    // Samples the first and last names of the numbered fields; a slash steps down into a child, as
    // in "key7/a".
    const char* const fields[][2] = {{"key0", "ColorRGBA"},      {"key7", "ColorRGBA"},     {"key7/a", "float"},
                                     {"ctime0", "UInt16"},       {"atime7", "UInt16"},      {"m_Mode", "int"},
                                     {"m_NumColorKeys", "UInt8"}, {"m_NumAlphaKeys", "UInt8"}};
    for (const auto& field : fields)
    {
        TypeTreeIterator node = FindNode(tree, field[0]);
        ASSERT_FALSE(node.IsNull()) << field[0];
        EXPECT_STREQ(field[1], node.Type()) << field[0];
    }
    EXPECT_NE(0u, FindNode(tree, "m_Mode").GetNode().m_MetaFlag & kInternalMemberField);

    // The tolerant reader takes the current form back unchanged.
    g.m_Keys[5] = ColorRGBAf(0.1f, 0.2f, 0.3f, 0.4f);
    g.m_Mode = 1;
    Gradient back;
    SafeReadValue(back, tree, WriteValue(g));
    EXPECT_EQ(g.m_Keys[5], back.m_Keys[5]);
    EXPECT_EQ(1, back.m_Mode);
}

TEST(GradientTransfer, VersionOneKeysArePackedBytes)
{
    // Called before the tolerant read because the stored colour type differs from the one in
    // memory; reading the current form above does without it.
    InitializeStdConverters();
    GradientV1 old;
    // Red is the lowest byte and alpha the highest. 0x40302010 below therefore gives red 0x10,
    // green 0x20, blue 0x30 and alpha 0x40, each divided by 255.
    old.keys[0] = 255u | (128u << 8) | (0u << 16) | (255u << 24);
    old.keys[4] = 0x40302010u;
    old.times[1] = 65535;
    // Alpha times start at index 8, so entry 9 is "atime1".
    old.times[9] = 65535;
    old.times[2] = 999;
    old.mode = 1;
    old.colorCount = 3;
    TypeTree tree;
    GenerateTree(old, tree);
    EXPECT_EQ(1, tree.Root().GetNode().m_Version);
    const std::vector<uint8_t> bytes = WriteValue(old);

    Gradient g;
    SafeReadValue(g, tree, bytes);
    EXPECT_EQ(ColorRGBAf(1.0f, 128 / 255.0f, 0.0f, 1.0f), g.m_Keys[0]);
    EXPECT_EQ(ColorRGBAf(0x10 / 255.0f, 0x20 / 255.0f, 0x30 / 255.0f, 0x40 / 255.0f), g.m_Keys[4]);
    // Key 1 was left at 0 in the old data, so it reads as all zeros, alpha included.
    EXPECT_EQ(ColorRGBAf(0, 0, 0, 0), g.m_Keys[1]);
    EXPECT_EQ(999, g.m_ColorTimes[2]);
    EXPECT_EQ(1, g.m_Mode);
    EXPECT_EQ(3, g.m_NumColorKeys);
}
} // namespace
