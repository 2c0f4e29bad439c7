#include "Runtime/Input/InputManager.h"

#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// The settings as stored before the interface axes existed.
struct InputManagerVersion1
{
    // Declared under the manager's own type name, so the tree made from this struct passes for an
    // older InputManager.
    DECLARE_SERIALIZE(InputManager)
    dynamic_array<InputAxis> m_Axes;
};
template<class TransferFunction>
void InputManagerVersion1::Transfer(TransferFunction& transfer)
{
    // The version number is what tells the reader that the interface axes are still to be added.
    // The field name has to match the manager's, because the safe read finds fields by name.
    transfer.SetVersion(1);
    transfer.Transfer(m_Axes, "m_Axes");
    transfer.Align();
}

// An independent little-endian writer of the stored layout.
struct Bytes
{
    std::vector<uint8_t> data;
    void Int(int32_t v)
    {
        uint8_t b[4];
        std::memcpy(b, &v, 4);
        data.insert(data.end(), b, b + 4);
    }
    // Stores the bit pattern of the float; a plain conversion to int would turn 0.25 into 0.
    void Float(float v)
    {
        int32_t i;
        std::memcpy(&i, &v, 4);
        Int(i);
    }
    // One byte without padding, so neighbouring bools sit side by side until Align is called.
    void Bool(bool v) { data.push_back(v ? 1 : 0); }
    // Pads with zeros to the next multiple of 4 counted from the start of the data, and adds
    // nothing when the size already is one.
    void Align()
    {
        while (data.size() % 4 != 0)
            data.push_back(0);
    }
    // A length without terminator, the characters, then padding: "left" takes 4 + 4 = 8 bytes and
    // the 19 characters of "joystick 2 button 3" take 4 + 19 + 1 = 24.
    void String(const std::string& s)
    {
        Int(static_cast<int32_t>(s.size()));
        data.insert(data.end(), s.begin(), s.end());
        Align();
    }
};

// Goes through the direct children in stored order and does not descend into them.
std::vector<std::string> ChildNames(const TypeTreeIterator& node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator c = node.Children(); !c.IsNull(); c = c.Next())
        names.push_back(c.Name());
    return names;
}
} // namespace

TEST(InputManagerTransfer, TypeTreeVersionsAndFieldOrder)
{
    InputManager input{kMemInput, kCreateObjectDefault};
    TypeTree tree;
    GenerateTree(input, tree);
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    EXPECT_EQ(ChildNames(tree.Root()), (std::vector<std::string>{"m_Axes"}));
    // The path leads through the array node to its element, whose children are the fields of one
    // axis.
    const TypeTreeIterator axis = FindNode(tree, "m_Axes/Array/data");
    ASSERT_FALSE(axis.IsNull());
    EXPECT_STREQ(axis.Type(), "InputAxis");
    EXPECT_EQ(axis.GetNode().m_Version, 3);
    // The order is part of the format: the plain read takes bytes in this sequence without looking
    // at names, so moving a field changes the layout.
    EXPECT_EQ(ChildNames(axis),
              (std::vector<std::string>{"m_Name", "descriptiveName", "descriptiveNegativeName", "negativeButton",
                                        "positiveButton", "altNegativeButton", "altPositiveButton", "gravity",
                                        "dead", "sensitivity", "snap", "invert", "type", "axis", "joyNum"}));
    // Buttons are integers in memory but are stored by key name, so stored settings depend on the
    // names and not on the codes.
    EXPECT_STREQ(FindNode(tree, "m_Axes/Array/data/positiveButton").Type(), "string");
}

TEST(InputManagerTransfer, ReadsTheStoredLayoutWithButtonsByName)
{
    Bytes b;
    // The number of axes. The fields of the single axis follow in the order of the type tree:
    // seven strings, three floats, two bools with padding, three integers.
    b.Int(1);
    b.String("Throttle");
    b.String("Faster");
    b.String("Slower");
    b.String("left");
    b.String("no such key");
    b.String("");
    b.String("joystick 2 button 3");
    b.Float(2.0f);
    b.Float(0.25f);
    b.Float(4.0f);
    b.Bool(true);
    b.Bool(false);
    b.Align();
    b.Int(2);
    b.Int(5);
    b.Int(3);

    InputManager input{kMemInput, kCreateObjectDefault};
    // The read has to use up the whole buffer; a smaller count would mean a field was left out or
    // misaligned.
    EXPECT_EQ(ReadValue(input, b.data), b.data.size());
    ASSERT_EQ(input.GetAxes().size(), 1u);
    const InputAxis& axis = input.GetAxes()[0];
    EXPECT_STREQ(axis.GetName().c_str(), "Throttle");
    // The hash is not among the stored fields, so reading must work it out again from the name.
    EXPECT_EQ(axis.GetNameHash(), InputAxisNameHash("Throttle"));
    EXPECT_STREQ(axis.descriptiveNegativeName.c_str(), "Slower");
    EXPECT_EQ(axis.negativeButton, StringToKey("left"));
    // A name that matches no key becomes code 0, the same as the empty name beside it.
    EXPECT_EQ(axis.positiveButton, 0);
    EXPECT_EQ(axis.altNegativeButton, 0);
    // 350 + 20 + 3, the code of button 3 on joystick 2.
    EXPECT_EQ(axis.altPositiveButton, 373);
    EXPECT_EQ(axis.gravity, 2.0f);
    EXPECT_EQ(axis.dead, 0.25f);
    EXPECT_EQ(axis.sensitivity, 4.0f);
    EXPECT_TRUE(axis.snap);
    EXPECT_FALSE(axis.invert);
    EXPECT_EQ(axis.type, 2);
    EXPECT_EQ(axis.axis, 5);
    EXPECT_EQ(axis.joyNum, 3);

    // Written back, the same bytes (the unknown name becomes the empty one).
    std::vector<uint8_t> written = WriteValue(input);
    Bytes reference;
    reference.Int(1);
    for (const char* s : {"Throttle", "Faster", "Slower", "left", "", "", "joystick 2 button 3"})
        reference.String(s);
    // The part after the strings is unchanged: 12 bytes of floats, 2 bools with 2 bytes of
    // padding, and 12 bytes of integers make 28. The strings are written anew because the unknown
    // name has shrunk to an empty one.
    reference.data.insert(reference.data.end(), b.data.end() - 28, b.data.end());
    EXPECT_EQ(written, reference.data);
}

// Two stored axes come back as five: the stored ones first and unchanged, then Submit twice and
// Cancel.
TEST(InputManagerTransfer, VersionOneGainsTheInterfaceAxes)
{
    InputManagerVersion1 old;
    old.m_Axes.push_back(InputAxis("Horizontal"));
    old.m_Axes.push_back(InputAxis("Fire1"));
    TypeTree oldTree;
    GenerateTree(old, oldTree);
    const std::vector<uint8_t> oldBytes = WriteValue(old);

    InputManager input{kMemInput, kCreateObjectDefault};
    // The old tree goes along with the bytes, because the version in it decides whether axes are
    // added.
    SafeReadValue(input, oldTree, oldBytes);
    ASSERT_EQ(input.GetAxes().size(), 5u);
    EXPECT_STREQ(input.GetAxes()[1].GetName().c_str(), "Fire1");
    EXPECT_STREQ(input.GetAxes()[2].GetName().c_str(), "Submit");
    EXPECT_STREQ(input.GetAxes()[3].GetName().c_str(), "Submit");
    EXPECT_STREQ(input.GetAxes()[4].GetName().c_str(), "Cancel");
    EXPECT_EQ(input.GetAxes()[3].positiveButton, StringToKey("enter"));

    // The current version reads back as stored.
    InputManager current{kMemInput, kCreateObjectDefault};
    current.GetAxes().clear();
    current.GetAxes().push_back(InputAxis("Only"));
    TypeTree tree;
    GenerateTree(current, tree);
    const std::vector<uint8_t> bytes = WriteValue(current);
    // Starts with the 18 defaults, so a count of 1 after the read shows two things: the stored
    // list replaces the defaults, and data of the current version gains no extra axes.
    InputManager again{kMemInput, kCreateObjectDefault};
    SafeReadValue(again, tree, bytes);
    ASSERT_EQ(again.GetAxes().size(), 1u);
    EXPECT_STREQ(again.GetAxes()[0].GetName().c_str(), "Only");
}
