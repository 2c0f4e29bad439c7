/*
 * Creates, copies and frees the reference-counted CPU data of a mesh. The copy functions differ in
 * how they treat the vertex data and share one helper for the other contents. None of them touches
 * the target's count or label, so existing holders keep valid references but see the new contents.
 */
#include "Runtime/Graphics/Mesh/SharedMeshData.h"

SharedMeshData::SharedMeshData(MemLabelId label)
    : m_MemLabel(label), m_RefCount(1), m_VertexData(label), m_IndexBuffer(label), m_SubMeshes(label),
      m_Bindposes(label), m_Skin(label), m_Skin2(label), m_Skin1(label), m_IndexFormat(kIndexFormatUInt16)
{
}

// Written out because an atomic count cannot be copied; the new object has one holder, whatever
// the source's count.
SharedMeshData::SharedMeshData(const SharedMeshData& other)
    : m_MemLabel(other.m_MemLabel), m_RefCount(1), m_VertexData(other.m_VertexData),
      m_IndexBuffer(other.m_IndexBuffer), m_SubMeshes(other.m_SubMeshes), m_Bindposes(other.m_Bindposes),
      m_Skin(other.m_Skin), m_Skin2(other.m_Skin2), m_Skin1(other.m_Skin1), m_IndexFormat(other.m_IndexFormat)
{
}

void SharedMeshData::CopyFrom(const SharedMeshData& other)
{
    if (this == &other)
        return;
    m_VertexData.CopyFrom(other.m_VertexData);
    CopyAllButVertexDataFrom(other);
}

void SharedMeshData::CopyAllButVertexBytesFrom(const SharedMeshData& other)
{
    if (this == &other)
        return;
    m_VertexData.CopyLayoutKeepingBytes(other.m_VertexData);
    CopyAllButVertexDataFrom(other);
}

void SharedMeshData::CopyAllButVertexDataFrom(const SharedMeshData& other)
{
    m_IndexBuffer = other.m_IndexBuffer;
    m_SubMeshes = other.m_SubMeshes;
    m_Bindposes = other.m_Bindposes;
    m_Skin = other.m_Skin;
    m_Skin2 = other.m_Skin2;
    m_Skin1 = other.m_Skin1;
    m_IndexFormat = other.m_IndexFormat;
}

void SharedMeshData::CopyLayoutFrom(const SharedMeshData& other)
{
    if (this == &other)
        return;
    m_VertexData.CopyLayoutFrom(other.m_VertexData);
    m_IndexBuffer.clear();
    m_SubMeshes.clear();
    m_Bindposes = other.m_Bindposes;
    m_Skin.clear();
    m_Skin2.clear();
    m_Skin1.clear();
    // The index format is kept although the buffer is empty, since GetIndexStride depends on it
    // for indices added later.
    m_IndexFormat = other.m_IndexFormat;
}

SharedMeshData* CreateSharedMeshData(MemLabelId label)
{
    return VORLA_NEW(SharedMeshData, label)(label);
}

void SharedMeshData::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_release) != 1)
        return;
    // Pairs with the release decrements, so writes other holders made before letting go are
    // visible before destruction.
    std::atomic_thread_fence(std::memory_order_acquire);
    // The label is needed to free the memory, so it is copied out before the object holding it is
    // destroyed.
    const MemLabelId label = m_MemLabel;
    SharedMeshData* self = this;
    VORLA_DELETE(self, label);
}
