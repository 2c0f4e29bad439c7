/*
 * Holds the layout of a serialized type as a flat array of nodes in depth-first order, in which
 * only the depth of each node gives the tree its shape. Iterators find relatives by comparing
 * depths. Type and name strings are offsets, and one bit tells whether they point into the common
 * string block or the tree's own buffer. Trees are loaded either as one block by BlobRead or node
 * by node by ReadTypeTree. The two functions at the end compare layouts and give a lower bound for
 * the stored size of a value.
 */
#include "Runtime/Serialize/TypeTree.h"

#include "Runtime/Core/CommonString.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

#include <cstring>

namespace
{
const int kMaxChildren = 5000;
// Limits the recursion of ReadNode and keeps its depths well within the uint8_t that a node
// stores.
const int kMaxDepth = 50;
}

const char* FindCommonStringInBlock(const char* text)
{
    if (text == nullptr)
        return nullptr;
    if (CommonStringTable* table = GetCommonStringTable())
        return table->FindCommonString(text);
    if (IsCommonString(text))
        return text;
    // The strings lie back to back and an empty one ends the block, so each step is the length
    // plus one: "int" takes four bytes.
    for (const char* s = CommonStringBufferBegin(); *s; s += std::strlen(s) + 1)
        if (std::strcmp(s, text) == 0)
            return s;
    return nullptr;
}

// In depth-first order a first child can only be the very next node. With depths 0, 1, 2, 1, node
// 1 has node 2 as its child, while node 2 is followed by a shallower node and has none.
TypeTreeIterator TypeTreeIterator::Children() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    if (m_Index + 1 < nodes.size() && nodes[m_Index + 1].m_Depth == nodes[m_Index].m_Depth + 1)
        return TypeTreeIterator(m_Tree, m_Index + 1);
    return TypeTreeIterator();
}

// Deeper nodes on the way are descendants and are passed over; the first node that is not deeper
// decides. With depths 0, 1, 2, 1, node 1 skips node 2 and returns node 3, while node 2 meets a
// shallower node and has no sibling.
TypeTreeIterator TypeTreeIterator::Next() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const uint8_t depth = nodes[m_Index].m_Depth;
    for (size_t i = m_Index + 1; i < nodes.size(); ++i)
    {
        if (nodes[i].m_Depth <= depth)
            return nodes[i].m_Depth == depth ? TypeTreeIterator(m_Tree, i) : TypeTreeIterator();
    }
    return TypeTreeIterator();
}

TypeTreeIterator TypeTreeIterator::Last() const
{
    TypeTreeIterator it = *this;
    for (TypeTreeIterator n = it.Next(); !n.IsNull(); n = n.Next())
        it = n;
    return it;
}

TypeTreeIterator TypeTreeIterator::Father() const
{
    if (m_Tree == nullptr)
        return TypeTreeIterator();
    const dynamic_array<TypeTreeNode>& nodes = m_Tree->Nodes();
    const uint8_t depth = nodes[m_Index].m_Depth;
    if (depth == 0)
        return TypeTreeIterator();
    // The decrement inside the condition starts at the node before this one and still visits index
    // 0, without the unsigned index wrapping below zero.
    for (size_t i = m_Index; i-- > 0;)
    {
        if (nodes[i].m_Depth == depth - 1)
            return TypeTreeIterator(m_Tree, i);
        if (nodes[i].m_Depth < depth - 1)
            break;
    }
    return TypeTreeIterator();
}

// The iterator must not be null. The reference points into the node array, so a later AddChild may
// invalidate it, while iterators hold an index and stay usable.
const TypeTreeNode& TypeTreeIterator::GetNode() const
{
    return m_Tree->Nodes()[m_Index];
}

const char* TypeTreeIterator::Type() const
{
    return m_Tree->GetString(GetNode().m_TypeOffset);
}

const char* TypeTreeIterator::Name() const
{
    return m_Tree->GetString(GetNode().m_NameOffset);
}

int32_t TypeTreeIterator::ByteOffset() const
{
    const dynamic_array<uint32_t>& offsets = m_Tree->ByteOffsets();
    // A node beyond the end of the offset array has no known offset and gives -1, as does the
    // 0xFFFFFFFF filler of AssignByteOffset.
    return m_Index < offsets.size() ? static_cast<int32_t>(offsets[m_Index]) : -1;
}

TypeTree::TypeTree(MemLabelId label) : m_Nodes(label), m_StringBuffer(label), m_ByteOffsets(label)
{
    // A new tree already has its root, since AddChild needs a parent node to take the depth from.
    m_Nodes.push_back(TypeTreeNode());
}

const char* TypeTree::GetString(uint32_t offset) const
{
    if (offset & TypeTreeNode::kCommonStringBit)
    {
        uint32_t at = offset & ~TypeTreeNode::kCommonStringBit;
        // An offset outside its buffer gives an empty string, so callers can compare names from a
        // damaged tree without a null check.
        return at < kCommonStringBufferSize ? kCommonStringBuffer + at : "";
    }
    return offset < m_StringBuffer.size() ? m_StringBuffer.data() + offset : "";
}

// Returns the offset of an existing equal string before adding a new one, so repeated names share
// storage.
uint32_t TypeTree::CreateString(const char* text)
{
    if (const char* common = FindCommonStringInBlock(text))
        return static_cast<uint32_t>(common - kCommonStringBuffer) | TypeTreeNode::kCommonStringBit;
    const size_t length = std::strlen(text);
    const char* buffer = m_StringBuffer.data();
    // Walks from string to string and matches whole ones only. If the buffer holds "ab" and
    // "size", each with its terminator, the search for "size" goes from 0 to 3 and returns 3; a
    // new string would be placed at 8.
    for (size_t at = 0; at < m_StringBuffer.size();)
    {
        size_t n = strnlen(buffer + at, m_StringBuffer.size() - at);
        if (n == length && std::memcmp(buffer + at, text, length) == 0)
            return static_cast<uint32_t>(at);
        at += n + 1;
    }
    uint32_t offset = static_cast<uint32_t>(m_StringBuffer.size());
    m_StringBuffer.insert(m_StringBuffer.end(), text, text + length + 1);
    return offset;
}

// Appends at the end of the array, so nodes must be added depth-first: a child's whole subtree has
// to be complete before its next sibling is added. Otherwise the new node would end up under
// whichever node precedes it at the parent's depth.
TypeTreeIterator TypeTree::AddChild(const TypeTreeIterator& parent)
{
    TypeTreeNode node;
    node.m_Depth = static_cast<uint8_t>(parent.GetNode().m_Depth + 1);
    m_Nodes.push_back(node);
    return TypeTreeIterator(this, m_Nodes.size() - 1);
}

void TypeTree::AssignTypeString(const TypeTreeIterator& it, const char* text)
{
    uint32_t offset = CreateString(text);
    m_Nodes[it.GetIndex()].m_TypeOffset = offset;
}

void TypeTree::AssignNameString(const TypeTreeIterator& it, const char* text)
{
    uint32_t offset = CreateString(text);
    m_Nodes[it.GetIndex()].m_NameOffset = offset;
}

void TypeTree::AssignByteOffset(const TypeTreeIterator& it, uint32_t offset)
{
    // Nodes skipped so far get a filler, which keeps the offset array parallel to the nodes.
    while (m_ByteOffsets.size() <= it.GetIndex())
        m_ByteOffsets.push_back(0xFFFFFFFFu);
    m_ByteOffsets[it.GetIndex()] = offset;
}

namespace
{
template<class T>
bool ReadValue(const uint8_t*& cursor, const uint8_t* end, T& value, bool swap)
{
    // On failure the cursor stays where it was. Comparing the remaining length avoids forming a
    // pointer beyond the end.
    if (static_cast<size_t>(end - cursor) < sizeof(T))
        return false;
    std::memcpy(&value, cursor, sizeof(T));
    cursor += sizeof(T);
    if (swap)
        SwapEndianBytes(value);
    return true;
}

// Depth and the array mark are single bytes and have no byte order to swap.
void SwapNode(TypeTreeNode& node)
{
    SwapEndianBytes(node.m_Version);
    SwapEndianBytes(node.m_TypeOffset);
    SwapEndianBytes(node.m_NameOffset);
    SwapEndianBytes(node.m_ByteSize);
    SwapEndianBytes(node.m_Index);
    SwapEndianBytes(node.m_MetaFlag);
}
} // namespace

bool TypeTree::BlobRead(const uint8_t*& cursor, const uint8_t* end, int, bool swap)
{
    uint32_t count = 0;
    uint32_t stringSize = 0;
    if (!ReadValue(cursor, end, count, swap) || !ReadValue(cursor, end, stringSize, swap))
        return false;
    // Each node takes 24 stored bytes, so 2 nodes and 10 string bytes need 58. The 64-bit sum
    // cannot wrap for any 32-bit count, and the check comes before the resize so that a false
    // count cannot claim memory the input does not back.
    const uint64_t needed = 24ull * count + stringSize;
    if (static_cast<uint64_t>(end - cursor) < needed || count == 0)
        return false;
    m_Nodes.resize_uninitialized(count);
    std::memcpy(m_Nodes.data(), cursor, 24ull * count);
    cursor += 24ull * count;
    m_StringBuffer.assign(reinterpret_cast<const char*>(cursor), reinterpret_cast<const char*>(cursor) + stringSize);
    cursor += stringSize;
    // Names must end inside the buffer.
    if (!m_StringBuffer.empty() && m_StringBuffer.back() != 0)
        m_StringBuffer.push_back(0);
    // The blob carries no byte offsets, and the old ones described the replaced nodes.
    m_ByteOffsets.clear();
    // The iterators rely on a depth-first shape: root at depth 0, each node at most one level deeper than the one before.
    for (uint32_t i = 0; i < count; ++i)
    {
        if (swap)
            SwapNode(m_Nodes[i]);
        const uint8_t depth = m_Nodes[i].m_Depth;
        // Depths 0, 1, 2, 1 pass; 0, 2 fails for skipping a level, and a second 0 fails as another
        // root. The new nodes are already in place at this point, so after a false result the tree
        // must not be used.
        if (i == 0 ? depth != 0 : (depth == 0 || depth > m_Nodes[i - 1].m_Depth + 1))
            return false;
    }
    return true;
}

// Writes what BlobRead expects: node count, string size, nodes, strings. Common strings are stored
// only as flagged offsets, so the reading side needs the same common string block.
void TypeTree::BlobWrite(dynamic_array<uint8_t>& out, bool swap) const
{
    uint32_t count = static_cast<uint32_t>(m_Nodes.size());
    uint32_t stringSize = static_cast<uint32_t>(m_StringBuffer.size());
    if (swap)
    {
        SwapEndianBytes(count);
        SwapEndianBytes(stringSize);
    }
    const uint8_t* c = reinterpret_cast<const uint8_t*>(&count);
    out.insert(out.end(), c, c + 4);
    const uint8_t* s = reinterpret_cast<const uint8_t*>(&stringSize);
    out.insert(out.end(), s, s + 4);
    // Each node is taken by value, so swapping it does not disturb the tree.
    for (TypeTreeNode node : m_Nodes)
    {
        if (swap)
            SwapNode(node);
        const uint8_t* n = reinterpret_cast<const uint8_t*>(&node);
        out.insert(out.end(), n, n + sizeof(node));
    }
    const uint8_t* b = reinterpret_cast<const uint8_t*>(m_StringBuffer.data());
    out.insert(out.end(), b, b + m_StringBuffer.size());
}

namespace
{
struct RecursiveTreeReader
{
    TypeTree& tree;
    // A reference, so progress made at every level of the recursion reaches the caller's cursor.
    const uint8_t*& cursor;
    const uint8_t* end;
    int version;
    bool swap;
    int depth;

    // The text is not copied: it points into the input and lives only as long as that does. A
    // string without a terminator before the end is refused.
    bool ReadString(const char*& text)
    {
        const uint8_t* at = cursor;
        while (at < end && *at != 0)
            ++at;
        if (at == end)
            return false;
        text = reinterpret_cast<const char*>(cursor);
        cursor = at + 1;
        return true;
    }

    bool ReadNode(const TypeTreeIterator& it)
    {
        const char* type;
        const char* name;
        if (!ReadString(type) || !ReadString(name))
            return false;
        // Early 4.3 betas stored the 32-bit integer types under other names.
        const char* common = FindCommonStringInBlock(type);
        if (common != nullptr && std::strcmp(common, "SInt32") == 0)
            type = "int";
        else if (common != nullptr && std::strcmp(common, "UInt32") == 0)
            type = "unsigned int";
        tree.AssignTypeString(it, type);
        tree.AssignNameString(it, name);
        TypeTreeNode& node = tree.GetNode(it);
        int32_t byteSize;
        if (!ReadValue(cursor, end, byteSize, swap))
            return false;
        node.m_ByteSize = byteSize;
        if (version == 2)
        {
            if (end - cursor < 4)
                return false;
            cursor += 4;
        }
        // The format version decides the record's length after the two strings: 16 bytes in
        // version 3, which has neither index nor meta flag, 28 in version 2 with its four skipped
        // bytes, and 24 otherwise.
        if (version != 3)
        {
            int32_t index;
            if (!ReadValue(cursor, end, index, swap))
                return false;
            tree.GetNode(it).m_Index = index;
        }
        int32_t isArray, nodeVersion;
        if (!ReadValue(cursor, end, isArray, swap) || !ReadValue(cursor, end, nodeVersion, swap))
            return false;
        tree.GetNode(it).m_IsArray = static_cast<uint8_t>(isArray);
        tree.GetNode(it).m_Version = static_cast<uint16_t>(nodeVersion);
        if (version != 3)
        {
            uint32_t metaFlag;
            if (!ReadValue(cursor, end, metaFlag, swap))
                return false;
            tree.GetNode(it).m_MetaFlag = metaFlag;
        }
        uint32_t childCount;
        if (!ReadValue(cursor, end, childCount, swap))
            return false;
        // The root is read at depth 0, so nodes can reach depth 49, and one there may have no
        // children.
        if (childCount > static_cast<uint32_t>(kMaxChildren) || (childCount > 0 && depth + 1 >= kMaxDepth))
        {
            ErrorString("Fatal error while reading file. Header is invalid!");
            return false;
        }
        ++depth;
        for (uint32_t i = 0; i < childCount; ++i)
        {
            // Each child is read with its whole subtree before the next is added, which gives the
            // depth-first order that the iterators need.
            TypeTreeIterator child = tree.AddChild(it);
            if (!ReadNode(child))
                return false;
        }
        --depth;
        return true;
    }
};
} // namespace

// Expects a tree that holds only its root, as the constructor leaves it, because children are
// appended to the nodes already there.
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap)
{
    RecursiveTreeReader reader{tree, cursor, end, formatVersion, swap, 0};
    return reader.ReadNode(tree.Root());
}

bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b)
{
    const TypeTreeNode& na = a.GetNode();
    const TypeTreeNode& nb = b.GetNode();
    if (na.m_ByteSize != nb.m_ByteSize || na.m_Version != nb.m_Version)
        return false;
    if (std::strcmp(a.Name(), b.Name()) != 0 || std::strcmp(a.Type(), b.Type()) != 0)
        return false;
    // This is kAlignAfterField: a difference here shifts the following fields by padding even if
    // all sizes agree.
    if ((na.m_MetaFlag & 0x4000) != (nb.m_MetaFlag & 0x4000))
        return false;
    TypeTreeIterator ca = a.Children();
    TypeTreeIterator cb = b.Children();
    while (!ca.IsNull() && !cb.IsNull())
    {
        if (!IsStreamedBinaryCompatible(ca, cb))
            return false;
        ca = ca.Next();
        cb = cb.Next();
    }
    // Both lists must end together, so a field added or removed at the end also makes the layouts
    // differ.
    return ca.IsNull() && cb.IsNull();
}

size_t MinimumStoredSize(const TypeTreeIterator& it)
{
    const TypeTreeNode& node = it.GetNode();
    // The node's own size counts only if no descendant is aligned (0x8000 is kChildAlignsField),
    // since padding inside the value is then not accounted for and the children are summed
    // instead.
    if (node.m_ByteSize >= 0 && (node.m_MetaFlag & 0x8000) == 0)
        return static_cast<size_t>(node.m_ByteSize);
    // An empty array still stores its 32-bit count, and its elements may be absent. A
    // variable-size value with an int and an array child therefore needs at least 4 + 4 = 8 bytes.
    if (node.m_IsArray)
        return 4;
    size_t total = 0;
    for (TypeTreeIterator c = it.Children(); !c.IsNull(); c = c.Next())
        total += MinimumStoredSize(c);
    // A value of variable size holds at least one array count; a tree that says otherwise is malformed.
    if (node.m_ByteSize == -1 && total == 0)
        return 1;
    return total;
}
