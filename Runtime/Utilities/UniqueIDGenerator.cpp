#include "Runtime/Utilities/UniqueIDGenerator.h"

UniqueIDGenerator::UniqueIDGenerator(MemLabelId label)
    : m_Slots(label), m_FreeHead(1)
{
    m_Slots.push_back(kUniqueSmallIDIndexMask);
}

UniqueSmallID UniqueIDGenerator::CreateID()
{
    // After Cleanup the table starts again from its sentinel.
    if (m_Slots.empty())
    {
        m_Slots.push_back(kUniqueSmallIDIndexMask);
        m_FreeHead = 1;
    }
    if (m_FreeHead == m_Slots.size())
        m_Slots.push_back((uint32_t)m_Slots.size() + 1);
    const uint32_t index = m_FreeHead;
    uint32_t& slot = m_Slots[index];
    m_FreeHead = slot & kUniqueSmallIDIndexMask;
    const uint32_t version = ((slot >> kUniqueSmallIDVersionShift) + 1) & 0xFF;
    slot = index | (version << kUniqueSmallIDVersionShift);
    return slot;
}

void UniqueIDGenerator::DestroyPureIndex(uint32_t index)
{
    // Indices this generator never handed out are ignored, and so is a free
    // slot: linking it twice would hand it to two later IDs.
    if (index == 0 || index >= m_Slots.size())
        return;
    uint32_t& slot = m_Slots[index];
    if ((slot & kUniqueSmallIDIndexMask) != index)
        return;
    slot = (slot & ~kUniqueSmallIDIndexMask) | m_FreeHead;
    m_FreeHead = index;
}

void UniqueIDGenerator::DestroyAllIndices()
{
    // A slot is in use exactly when its index field names itself.
    for (uint32_t i = 1; i < m_Slots.size(); ++i)
        if ((m_Slots[i] & kUniqueSmallIDIndexMask) == i)
            DestroyPureIndex(i);
}

bool UniqueIDGenerator::Exists(UniqueSmallID id) const
{
    const uint32_t index = id & kUniqueSmallIDIndexMask;
    return index < m_Slots.size() && m_Slots[index] == id;
}

void UniqueIDGenerator::Cleanup()
{
    m_Slots.clear(); // frees the table
    m_FreeHead = 0xFFFFFFFF;
}
