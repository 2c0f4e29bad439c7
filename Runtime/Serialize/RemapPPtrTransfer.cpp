#include "Runtime/Serialize/RemapPPtrTransfer.h"

RemapPPtrTransfer::RemapPPtrTransfer(uint32_t flags, bool writeBack)
    : TransferBase(flags), m_Functor(nullptr), m_MetaFlags(kMemTempAlloc), m_CachedMetaFlags(0), m_WriteBack(writeBack)
{
    m_MetaFlags.reserve(4);
    m_MetaFlags.push_back(0);
}

void RemapPPtrTransfer::PushMetaFlag(uint32_t flags)
{
    m_CachedMetaFlags |= flags;
    m_MetaFlags.push_back(m_CachedMetaFlags);
}

void RemapPPtrTransfer::PopMetaFlag()
{
    if (m_MetaFlags.size() > 1)
        m_MetaFlags.pop_back();
    m_CachedMetaFlags = m_MetaFlags.back();
}
