/*
 * Checks type trees, the descriptions of stored layouts: how they are generated from a value,
 * written and read as a blob, read from the older recursive form, and compared. Trees come either
 * from GenerateTree on a small struct or from nodes built by hand where a test needs a shape the
 * generator would not give. Malformed input is covered for both readers, which differ in that a
 * failed recursive read logs a message while a blob cut short fails silently.
 */
#include "Runtime/Core/CommonString.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace
{
struct BoolsAndInt
{
    bool a = false, b = false;
    int32_t c = 0;
    DECLARE_SERIALIZE(BoolsAndInt)
};
template<class TransferFunction>
void BoolsAndInt::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(a, "a");
    transfer.Transfer(b, "b");
    // Adds no node of its own. It marks the node transferred just before it, so b carries the
    // align flag in the tree.
    transfer.Align();
    transfer.Transfer(c, "c");
}

// One field for each node shape under test: array, string, map, reference, and two integers that
// differ only in the flags passed with them.
struct Shapes
{
    dynamic_array<int32_t> list;
    core::string m_Name;
    std::map<int32_t, float> table;
    PPtr<Object> m_Script;
    int32_t hidden = 0;
    int32_t flagged = 0;
    DECLARE_SERIALIZE(Shapes)
};
template<class TransferFunction>
void Shapes::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(list, "list");
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(table, "table");
    transfer.Transfer(m_Script, "m_Script");
    // Leaves this field out of the index numbering but not out of the tree.
    transfer.Transfer(hidden, "hidden", kUnindexedField);
    transfer.Transfer(flagged, "flagged", kInternalMemberField);
}

// Builds the offset a node holds for a common string: its position in the shared block with bit 31
// set. The text must be in that block, or the subtraction has no meaning.
uint32_t CommonOffset(const char* text)
{
    return static_cast<uint32_t>(FindCommonStringInBlock(text) - kCommonStringBuffer) | 0x80000000u;
}

// Appends one node of the recursive form.
void PutNode(std::vector<uint8_t>& out, const char* type, const char* name, int32_t size, int version, uint32_t children)
{
    // Both strings are stored in place with their terminating zero, which is how the reader finds
    // their ends.
    out.insert(out.end(), type, type + std::strlen(type) + 1);
    out.insert(out.end(), name, name + std::strlen(name) + 1);
    // Appends the value in the machine's own byte order, which suits the unswapped reads in these
    // tests.
    auto put = [&out](uint32_t v) { out.insert(out.end(), reinterpret_cast<uint8_t*>(&v), reinterpret_cast<uint8_t*>(&v) + 4); };
    put(static_cast<uint32_t>(size));
    // The fields depend on the format version: 2 has one extra value after the size, and 3 has
    // neither index nor meta flags. After the strings a node takes 16 bytes in version 3 and 24 in
    // version 9.
    if (version == 2)
        put(0);
    if (version != 3)
        put(0); // index
    put(0); // is array
    put(1); // version
    if (version != 3)
        put(0); // meta flags
    // Only the count is written. The caller must append that many child nodes next, each followed
    // by its own children.
    put(children);
}
} // namespace

TEST(TypeTree, GeneratedSizesAndAlignFlags)
{
    BoolsAndInt value;
    TypeTree tree;
    GenerateTree(value, tree);
    TypeTreeIterator root = tree.Root();
    EXPECT_STREQ("Base", root.Name());
    EXPECT_STREQ("BoolsAndInt", root.Type());
    // The sizes of the children are added up without padding: 1 + 1 + 4 = 6. The align flag on b
    // tells a reader about the gap.
    EXPECT_EQ(6, root.GetNode().m_ByteSize);
    // The root is marked with 0x8000 because a node below it has the align flag 0x4000.
    EXPECT_EQ(0x8000u, root.GetNode().m_MetaFlag & 0x8000u);
    TypeTreeIterator a = root.Children();
    TypeTreeIterator b = a.Next();
    TypeTreeIterator c = b.Next();
    EXPECT_EQ(1, a.GetNode().m_ByteSize);
    EXPECT_EQ(0x4000u, b.GetNode().m_MetaFlag);
    EXPECT_EQ(4, c.GetNode().m_ByteSize);
    EXPECT_STREQ("int", c.Type());
    EXPECT_TRUE(c.Next().IsNull());
    EXPECT_TRUE(c.Children().IsNull());
    EXPECT_TRUE(root.Father().IsNull());
    EXPECT_EQ(root, c.Father());
    // Unlike the size, the byte offset refers to the struct in memory, compiler padding included.
    EXPECT_EQ(static_cast<int32_t>(offsetof(BoolsAndInt, c)), c.ByteOffset());
}

TEST(TypeTree, ContainerShapesNamesAndIndices)
{
    Shapes value;
    TypeTree tree;
    GenerateTree(value, tree, kGenerateTypeTreeIndices);
    // A size of -1 means it varies, here because of the array, the string and the map.
    EXPECT_EQ(-1, tree.Root().GetNode().m_ByteSize);

    TypeTreeIterator list = FindNode(tree, "list");
    EXPECT_STREQ("vector", list.Type());
    EXPECT_EQ(0x8000u, list.GetNode().m_MetaFlag);
    TypeTreeIterator array = FindNode(tree, "list/Array");
    EXPECT_EQ(1, array.GetNode().m_IsArray);
    // The align flag sits on the Array node, and its parent list has 0x8000 instead.
    EXPECT_EQ(0x4000u, array.GetNode().m_MetaFlag);
    EXPECT_STREQ("int", FindNode(tree, "list/Array/size").Type());
    EXPECT_EQ(4, FindNode(tree, "list/Array/data").GetNode().m_ByteSize);

    EXPECT_EQ(0x4001u, FindNode(tree, "m_Name/Array").GetNode().m_MetaFlag);
    EXPECT_STREQ("char", FindNode(tree, "m_Name/Array/data").Type());
    EXPECT_EQ(1u, FindNode(tree, "m_Name/Array/data").GetNode().m_MetaFlag);
    // "m_Name" is a common string: offset 427 with bit 31, nothing in the buffer.
    EXPECT_EQ(427u | 0x80000000u, FindNode(tree, "m_Name").GetNode().m_NameOffset);

    EXPECT_STREQ("map", FindNode(tree, "table").Type());
    // Unlike list and string, a map asks for no padding after its entries.
    EXPECT_EQ(0u, FindNode(tree, "table/Array").GetNode().m_MetaFlag & 0x4000u);
    EXPECT_STREQ("pair", FindNode(tree, "table/Array/data").Type());
    EXPECT_STREQ("float", FindNode(tree, "table/Array/data/second").Type());

    TypeTreeIterator script = FindNode(tree, "m_Script");
    EXPECT_STREQ("PPtr<Object>", script.Type());
    // A reference has a fixed size: 4 bytes of file ID and 8 of path ID.
    EXPECT_EQ(12, script.GetNode().m_ByteSize);
    EXPECT_EQ(0x800001u, FindNode(tree, "m_Script/m_FileID").GetNode().m_MetaFlag);
    EXPECT_STREQ("SInt64", FindNode(tree, "m_Script/m_PathID").Type());

    TypeTreeIterator hidden = FindNode(tree, "hidden");
    TypeTreeIterator flagged = FindNode(tree, "flagged");
    // An unindexed field gets -1 and uses up no number, so flagged directly follows m_PathID, the
    // last indexed node before it.
    EXPECT_EQ(-1, hidden.GetNode().m_Index);
    EXPECT_EQ(FindNode(tree, "m_Script/m_PathID").GetNode().m_Index + 1, flagged.GetNode().m_Index);
    EXPECT_EQ(1u, flagged.GetNode().m_MetaFlag);

    // Names that are not common strings are stored once.
    std::string buffer(tree.StringBuffer().begin(), tree.StringBuffer().end());
    EXPECT_EQ(std::string::npos, buffer.find("m_Name"));
    // Equal first and last positions mean that the text occurs exactly once.
    EXPECT_EQ(buffer.find("list"), buffer.rfind("list"));
    EXPECT_NE(std::string::npos, buffer.find("Shapes"));
}

TEST(TypeTree, BlobRoundTripInBothByteOrders)
{
    Shapes value;
    TypeTree tree;
    GenerateTree(value, tree);
    for (bool swap : {false, true})
    {
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        tree.BlobWrite(blob, swap);
        TypeTree back;
        const uint8_t* cursor = blob.data();
        ASSERT_TRUE(back.BlobRead(cursor, blob.data() + blob.size(), 17, swap));
        // The reader moves the cursor, which must stop exactly at the end of the blob.
        EXPECT_EQ(blob.data() + blob.size(), cursor);
        EXPECT_TRUE(IsStreamedBinaryCompatible(tree.Root(), back.Root()));
        // One byte short of the declared string size fails without a message.
        LogCapture log;
        TypeTree shortTree;
        // The successful read above left the cursor at the end, so it is set back to the start.
        cursor = blob.data();
        EXPECT_FALSE(shortTree.BlobRead(cursor, blob.data() + blob.size() - 1, 17, swap));
        EXPECT_EQ("", log.Text());
    }
}

TEST(TypeTree, BlobKeepsSInt32RecursiveFormRenamesIt)
{
    TypeTree tree;
    // A new tree already has a root node, which can be named and given children directly.
    tree.AssignTypeString(tree.Root(), "Thing");
    tree.AssignNameString(tree.Root(), "Base");
    TypeTreeIterator child = tree.AddChild(tree.Root());
    tree.AssignTypeString(child, "SInt32");
    tree.AssignNameString(child, "v");
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    tree.BlobWrite(blob, false);
    TypeTree fromBlob;
    const uint8_t* cursor = blob.data();
    ASSERT_TRUE(fromBlob.BlobRead(cursor, blob.data() + blob.size(), 17, false));
    EXPECT_STREQ("SInt32", fromBlob.Root().Children().Type());

    std::vector<uint8_t> recursive;
    // The root declares one child, so the node appended next becomes that child.
    PutNode(recursive, "Thing", "Base", 4, 9, 1);
    PutNode(recursive, "SInt32", "v", 4, 9, 0);
    TypeTree fromRecursive;
    const uint8_t* at = recursive.data();
    ASSERT_TRUE(ReadTypeTree(fromRecursive, at, recursive.data() + recursive.size(), 9, false));
    EXPECT_STREQ("int", fromRecursive.Root().Children().Type());
    // The new name is also stored as a reference to the common string, not as a copy in the tree's
    // own buffer.
    EXPECT_EQ(CommonOffset("int"), fromRecursive.Root().Children().GetNode().m_TypeOffset);
}

TEST(TypeTree, RecursiveFormDepthAndChildLimits)
{
    struct Case
    {
        int levels;
        uint32_t extraChildren;
        bool ok;
    };
    // Each limit is tested on both sides: 50 levels pass and 51 fail, 5000 children pass and 5001
    // fail.
    const Case cases[] = {{50, 0, true}, {51, 0, false}, {2, 5000, true}, {2, 5001, false}};
    for (const Case& c : cases)
    {
        std::vector<uint8_t> bytes;
        // Builds a chain in which every node has one child, except the last, which has none.
        for (int level = 0; level < c.levels; ++level)
            PutNode(bytes, "T", "n", -1, 3, level + 1 < c.levels ? 1 : 0);
        if (c.extraChildren > 0)
        {
            // The wide cases replace the chain with one root and its direct children, so levels
            // then matters only in the failure text.
            bytes.clear();
            PutNode(bytes, "T", "n", -1, 3, c.extraChildren);
            for (uint32_t i = 0; i < std::min<uint32_t>(c.extraChildren, 5000); ++i)
                PutNode(bytes, "int", "v", 4, 3, 0);
        }
        LogCapture log;
        TypeTree tree;
        const uint8_t* at = bytes.data();
        EXPECT_EQ(c.ok, ReadTypeTree(tree, at, bytes.data() + bytes.size(), 3, false)) << c.levels << " " << c.extraChildren;
        EXPECT_EQ(c.ok ? 0u : 1u, log.Count("Fatal error while reading file. Header is invalid!"));
    }
}

TEST(TypeTree, CompatibilityComparesNamesAndAlignFlagOnly)
{
    Shapes value;
    TypeTree a, b;
    GenerateTree(value, a);
    GenerateTree(value, b);
    EXPECT_TRUE(IsStreamedBinaryCompatible(a.Root(), b.Root()));
    b.GetNode(FindNode(b, "flagged")).m_MetaFlag |= 0x10;
    EXPECT_TRUE(IsStreamedBinaryCompatible(a.Root(), b.Root()));
    // Flag 0x10 was just shown to make no difference, so a mismatch now comes from 0x4000. That
    // flag changes the padding and with it the position of the bytes that follow.
    b.GetNode(FindNode(b, "flagged")).m_MetaFlag |= 0x4000;
    EXPECT_FALSE(IsStreamedBinaryCompatible(a.Root(), b.Root()));
    TypeTree c;
    GenerateTree(value, c);
    c.AssignNameString(FindNode(c, "hidden"), "renamed");
    EXPECT_FALSE(IsStreamedBinaryCompatible(a.Root(), c.Root()));
}

TEST(TypeTree, GarbageBlobIsRejected)
{
    Shapes value;
    TypeTree tree;
    GenerateTree(value, tree);
    dynamic_array<uint8_t> blob(kMemTempAlloc);
    tree.BlobWrite(blob, false);
    // Second node jumps two levels deeper.
    blob[8 + 24 + 2] = 3;
    TypeTree back;
    const uint8_t* cursor = blob.data();
    // Index 8 + 24 + 2 = 34 is byte 2 of the second 24-byte node, after an 8-byte header. At that
    // depth the node has no parent on the level above, so the tree cannot be built.
    EXPECT_FALSE(back.BlobRead(cursor, blob.data() + blob.size(), 17, false));
    // Offsets outside the buffers read as empty names.
    TypeTree other;
    // Bit 31 is clear, so this points into the tree's own buffer, far past its end.
    other.GetNode(other.Root()).m_NameOffset = 0x7FFFFFFF;
    EXPECT_STREQ("", other.Root().Name());
    // Bit 31 is set, so this is position 5000 in the common string block. The result must be an
    // empty string and not null.
    other.GetNode(other.Root()).m_NameOffset = 0x80000000u | 5000;
    EXPECT_STREQ("", other.Root().Name());
}
