#pragma once
// The stored layout of one class: a flat depth-first array of nodes, a string
// buffer for names that are not common strings, and optional byte offsets of
// the fields in memory.

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/Containers/dynamic_array.h"

#include <cstddef>
#include <cstdint>

struct TypeTreeNode
{
    enum : uint32_t { kCommonStringBit = 0x80000000u };

    uint16_t m_Version = 1;
    uint8_t m_Depth = 0;
    uint8_t m_IsArray = 0;
    uint32_t m_TypeOffset = 0;
    uint32_t m_NameOffset = 0;
    int32_t m_ByteSize = -1;
    int32_t m_Index = -1;
    uint32_t m_MetaFlag = 0;
};
static_assert(sizeof(TypeTreeNode) == 24, "type tree nodes are stored as they lie in memory");

class TypeTree;

// {tree, node index}; a null tree is the null iterator.
class TypeTreeIterator
{
public:
    TypeTreeIterator() : m_Tree(nullptr), m_Index(0) {}
    TypeTreeIterator(const TypeTree* tree, size_t index) : m_Tree(tree), m_Index(index) {}

    bool IsNull() const { return m_Tree == nullptr; }
    bool operator==(const TypeTreeIterator& o) const { return m_Tree == o.m_Tree && (m_Tree == nullptr || m_Index == o.m_Index); }
    bool operator!=(const TypeTreeIterator& o) const { return !(*this == o); }

    TypeTreeIterator Children() const;
    TypeTreeIterator Next() const;
    TypeTreeIterator Last() const;
    TypeTreeIterator Father() const;

    const TypeTreeNode& GetNode() const;
    const char* Type() const;
    const char* Name() const;
    int32_t ByteOffset() const;
    size_t GetIndex() const { return m_Index; }
    const TypeTree* GetTree() const { return m_Tree; }

private:
    const TypeTree* m_Tree;
    size_t m_Index;
};

class TypeTree
{
public:
    explicit TypeTree(MemLabelId label = kMemTypeTree);

    TypeTreeIterator Root() const { return TypeTreeIterator(this, 0); }
    TypeTreeIterator AddChild(const TypeTreeIterator& parent);
    void AssignTypeString(const TypeTreeIterator& it, const char* text);
    void AssignNameString(const TypeTreeIterator& it, const char* text);
    void AssignByteOffset(const TypeTreeIterator& it, uint32_t offset);
    TypeTreeNode& GetNode(const TypeTreeIterator& it) { return m_Nodes[it.GetIndex()]; }

    // Blob form: node count, string size, nodes, strings. False on short input or bad structure.
    bool BlobRead(const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap);
    void BlobWrite(dynamic_array<uint8_t>& out, bool swap) const;

    const dynamic_array<TypeTreeNode>& Nodes() const { return m_Nodes; }
    const dynamic_array<char>& StringBuffer() const { return m_StringBuffer; }
    const dynamic_array<uint32_t>& ByteOffsets() const { return m_ByteOffsets; }
    MemLabelId GetMemoryLabel() const { return m_Nodes.get_memory_label(); }

    // The text at a stored offset; "" for offsets outside the buffers.
    const char* GetString(uint32_t offset) const;

private:
    uint32_t CreateString(const char* text);

    dynamic_array<TypeTreeNode> m_Nodes;
    dynamic_array<char> m_StringBuffer;
    dynamic_array<uint32_t> m_ByteOffsets;
};

// Recursive form (format versions 2 to 9 and 11).
bool ReadTypeTree(TypeTree& tree, const uint8_t*& cursor, const uint8_t* end, int formatVersion, bool swap);
// Whether data stored with layout a can be read by the fast reader of layout b.
bool IsStreamedBinaryCompatible(const TypeTreeIterator& a, const TypeTreeIterator& b);
// The fewest bytes the node's data can occupy in a stream.
size_t MinimumStoredSize(const TypeTreeIterator& it);
// The common-string block's copy of a text, or null.
const char* FindCommonStringInBlock(const char* text);
