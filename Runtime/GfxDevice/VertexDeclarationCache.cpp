/*
 * Keeps one declaration per channel layout in two maps: a lookup reads the committed map without a
 * lock, then searches or extends the pending map under the mutex, and Commit folds pending into
 * committed.
 */
#include "Runtime/GfxDevice/VertexDeclarationCache.h"

VertexDeclaration* VertexDeclarationCache::GetVertexDecl(const VertexChannelsInfo& info)
{
    // The committed map changes only in Commit, when no lookup runs.
    Map::const_iterator committed = m_Committed.find(info);
    if (committed != m_Committed.end())
        return committed->second;
    // Search and creation share one hold of the lock, so two threads missing on the same layout
    // end up with one declaration.
    Mutex::AutoLock lock(m_PendingMutex);
    Map::const_iterator pending = m_Pending.find(info);
    if (pending != m_Pending.end())
        return pending->second;
    VertexDeclaration* declaration = CreateVertexDeclaration(info);
    m_Pending.insert(std::make_pair(info, declaration));
    return declaration;
}

void VertexDeclarationCache::Commit()
{
    Mutex::AutoLock lock(m_PendingMutex);
    for (const Map::value_type& entry : m_Pending)
    {
        // insert keeps an existing entry, and the clear below drops the last pointer to the
        // duplicate.
        if (!m_Committed.insert(entry).second)
            DestroyVertexDeclaration(entry.second);
    }
    m_Pending.clear();
}

void VertexDeclarationCache::Clear()
{
    Commit();
    for (const Map::value_type& entry : m_Committed)
        DestroyVertexDeclaration(entry.second);
    m_Committed.clear();
}

size_t VertexDeclarationCache::GetPendingCount()
{
    Mutex::AutoLock lock(m_PendingMutex);
    return m_Pending.size();
}
