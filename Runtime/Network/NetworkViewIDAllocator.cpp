/*
 * Finds the owner of an allocated view ID by dividing it by the batch size, so no owner is stored
 * per ID. Changing the size would shift every batch, which is why Clear sets it and empties the
 * lists together.
 */
#include "Runtime/Network/NetworkViewIDAllocator.h"

NetworkViewIDAllocator::NetworkViewIDAllocator()
    : m_BatchOwners(kMemNetwork), m_ReceivedBatches(kMemNetwork), m_AvailableBatches(kMemNetwork), m_BatchSize(0),
      m_MinimumAvailable(0), m_RequestedBatches(0), m_ClientPlayerID(-1), m_ServerPlayerID(0)
{
    Clear(50, 100, 0, -1);
}

void NetworkViewIDAllocator::Clear(unsigned batchSize, unsigned minimumAvailable, int serverPlayer, int clientPlayer)
{
    m_BatchOwners.clear();
    m_ReceivedBatches.clear();
    m_AvailableBatches.clear();
    m_BatchSize = batchSize;
    m_MinimumAvailable = minimumAvailable;
    m_ServerPlayerID = serverPlayer;
    m_ClientPlayerID = clientPlayer;
    m_RequestedBatches = 0;
}

uint32_t NetworkViewIDAllocator::AllocateBatch(int player)
{
    // The batch number is the index of its owner's entry, so entries must stay in order.
    const uint32_t batch = uint32_t(m_BatchOwners.size());
    m_BatchOwners.push_back(player);
    return batch;
}

void NetworkViewIDAllocator::FeedAvailableBatchOnClient(uint32_t batch)
{
    m_ReceivedBatches.push_back(batch);
    // With a size of 50, batch 3 covers IDs 150 to 199.
    m_AvailableBatches.push_back(AvailableBatch{batch * m_BatchSize, m_BatchSize});
}

int NetworkViewIDAllocator::FindOwner(const NetworkViewID& viewID) const
{
    if (viewID.isSceneID)
        return m_ServerPlayerID;
    // A zero size would divide by zero, so batch 0 is used instead.
    const uint32_t batch = m_BatchSize != 0 ? viewID.id / m_BatchSize : 0;
    // Without received batches the owner table decides; otherwise a batch not received counts as
    // the server's.
    if (m_ReceivedBatches.empty())
        return batch < m_BatchOwners.size() ? m_BatchOwners[batch] : -1;
    for (uint32_t received : m_ReceivedBatches)
        if (received == batch)
            return m_ClientPlayerID;
    return m_ServerPlayerID;
}
