/*
 * Builds a type tree from a walk over an object's fields, recording names, types, sizes and
 * offsets. BeginTransfer opens a node under m_Active and EndTransfer closes it, passing its size
 * and kChildAlignsField up to the father, so the calls must be strictly paired. A byte size of -1
 * marks variable length and spreads up to the root.
 */
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"

GenerateTypeTreeTransfer::GenerateTypeTreeTransfer(TypeTree& tree, uint32_t flags, const void* objectStart, size_t objectSize)
    : TransferBase(flags), m_Tree(tree), m_ObjectStart(static_cast<const char*>(objectStart)), m_ObjectSize(objectSize),
      m_ScriptStart(nullptr), m_ScriptSize(0), m_Index(0), m_DidTypelessData(false)
{
}

void GenerateTypeTreeTransfer::SetScriptingObject(const void* object, size_t size)
{
    m_ScriptStart = static_cast<const char*>(object);
    m_ScriptSize = size;
}

void GenerateTypeTreeTransfer::SetAddressStandIn(const void* standIn, const void* actual, size_t size)
{
    m_StandIn = static_cast<const char*>(standIn);
    m_StandInActual = static_cast<const char*>(actual);
    m_StandInSize = standIn != nullptr ? size : 0;
}

void GenerateTypeTreeTransfer::BeginTransfer(const char* name, const char* typeName, const void* address, uint32_t metaFlags)
{
    TypeTreeIterator node;
    if (m_Active.IsNull())
    {
        node = m_Tree.Root();
        m_Tree.GetNode(node).m_MetaFlag = metaFlags;
    }
    else
    {
        // Children take over the father's other flags, kUnindexedField among them, but an aligned
        // father must not make each child look aligned.
        uint32_t inherited = m_Tree.GetNode(m_Active).m_MetaFlag & ~(kChildAlignsField | kAlignAfterField);
        node = m_Tree.AddChild(m_Active);
        m_Tree.GetNode(node).m_MetaFlag = metaFlags | inherited;
    }
    m_Tree.AssignTypeString(node, typeName);
    m_Tree.AssignNameString(node, name);
    TypeTreeNode& n = m_Tree.GetNode(node);
    n.m_ByteSize = 0;
    // An unindexed field gets -1 without using up a number, so three fields may be numbered 0, -1,
    // 1.
    if ((n.m_MetaFlag & kUnindexedField) != 0 && (m_Flags & kGenerateTypeTreeIndices) != 0)
        n.m_Index = -1;
    else
        n.m_Index = m_Index++;

    const char* at = static_cast<const char*>(address);
    if (at != nullptr && m_StandIn != nullptr && at >= m_StandIn && at < m_StandIn + m_StandInSize)
        at = m_StandInActual + (at - m_StandIn);
    // The top bit tells script offsets from object offsets: 12 in the script object is stored as
    // 0x8000000C.
    if (at != nullptr && m_ObjectStart != nullptr && at >= m_ObjectStart && at < m_ObjectStart + m_ObjectSize)
        m_Tree.AssignByteOffset(node, static_cast<uint32_t>(at - m_ObjectStart));
    else if (at != nullptr && m_ScriptStart != nullptr && at >= m_ScriptStart && at < m_ScriptStart + m_ScriptSize)
        m_Tree.AssignByteOffset(node, static_cast<uint32_t>(at - m_ScriptStart) | 0x80000000u);
    m_Active = node;
}

void GenerateTypeTreeTransfer::EndTransfer()
{
    TypeTreeIterator child = m_Active;
    TypeTreeIterator father = child.Father();
    m_Active = father;
    if (father.IsNull())
        return;
    TypeTreeNode& c = m_Tree.GetNode(child);
    TypeTreeNode& f = m_Tree.GetNode(father);
    // Children of 4 and 8 bytes add up to 12; a single child of -1 makes the father -1 for good.
    if (f.m_ByteSize == -1 || c.m_ByteSize == -1)
        f.m_ByteSize = -1;
    else
        f.m_ByteSize += c.m_ByteSize;
    if (c.m_MetaFlag & kChildAlignsField)
        f.m_MetaFlag |= kChildAlignsField;
}

void GenerateTypeTreeTransfer::BeginArrayTransfer(const char* name, const char* typeName, uint32_t metaFlags)
{
    BeginTransfer(name, typeName, nullptr, metaFlags);
    m_Tree.GetNode(m_Active).m_IsArray = 1;
    int32_t size = 0;
    BeginTransfer("size", "int", nullptr, 0);
    TransferBasicData(size);
    EndTransfer();
}

void GenerateTypeTreeTransfer::EndArrayTransfer()
{
    // Replaces the sum of the children before EndTransfer hands the size to the father.
    m_Tree.GetNode(m_Active).m_ByteSize = -1;
    EndTransfer();
}

void GenerateTypeTreeTransfer::SetVersion(int version)
{
    m_Tree.GetNode(m_Active).m_Version = static_cast<uint16_t>(version);
}

// Marks the child added last, so it belongs after that field's EndTransfer and before its
// father's.
void GenerateTypeTreeTransfer::Align()
{
    if (m_Active.IsNull())
        return;
    TypeTreeIterator child = m_Active.Children();
    if (child.IsNull())
        return;
    m_Tree.GetNode(child.Last()).m_MetaFlag |= kAlignAfterField;
    m_Tree.GetNode(m_Active).m_MetaFlag |= kChildAlignsField;
}

void GenerateTypeTreeTransfer::TransferTypeless(uint32_t*, const char* name, uint32_t metaFlags)
{
    BeginArrayTransfer(name, "TypelessData", metaFlags);
    uint8_t element = 0;
    BeginTransfer("data", "UInt8", nullptr, metaFlags);
    TransferBasicData(element);
    EndTransfer();
    EndArrayTransfer();
    m_DidTypelessData = true;
    // The array is closed by now and m_Active is its father, so the flag lands on the array node.
    Align();
}

// Adds no node, as TransferTypeless has already described the bytes; it only clears the flag set
// there.
void GenerateTypeTreeTransfer::TransferTypelessData(uint32_t, void*, uint32_t)
{
    m_DidTypelessData = false;
}

void GenerateTypeTreeTransfer::TransferResourceImage(ResourceImageKind, const char* name, StreamingInfo& info)
{
    Transfer(info, name);
}
