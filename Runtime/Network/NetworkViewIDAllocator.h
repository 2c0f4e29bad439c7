#pragma once
// Splits the allocated view IDs into batches owned by players. The server
// hands out batch numbers and remembers their owners; a client keeps the
// batches it received and the IDs still free in them. Main thread.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Network/NetworkViewID.h"

#include <cstdint>

class NetworkViewIDAllocator
{
public:
    struct AvailableBatch
    {
        uint32_t firstID;
        uint32_t count;
    };

    NetworkViewIDAllocator();

    void Clear(unsigned batchSize, unsigned minimumAvailable, int serverPlayer, int clientPlayer);
    // Server: the new batch's number (0 for the first), owned by `player`.
    uint32_t AllocateBatch(int player);
    // Client: the IDs of batch `batch` become this client's to use.
    void FeedAvailableBatchOnClient(uint32_t batch);
    // The owning player's index; -1 on a server for a batch it never handed out.
    int FindOwner(const NetworkViewID& viewID) const;

    unsigned GetBatchSize() const { return m_BatchSize; }
    unsigned GetMinimumAvailable() const { return m_MinimumAvailable; }
    const dynamic_array<AvailableBatch>& GetAvailableBatches() const { return m_AvailableBatches; }
    const dynamic_array<uint32_t>& GetReceivedBatches() const { return m_ReceivedBatches; }
    unsigned GetRequestedBatches() const { return m_RequestedBatches; }

private:
    dynamic_array<int> m_BatchOwners;
    dynamic_array<uint32_t> m_ReceivedBatches;
    dynamic_array<AvailableBatch> m_AvailableBatches;
    unsigned m_BatchSize;
    unsigned m_MinimumAvailable;
    unsigned m_RequestedBatches;
    int m_ClientPlayerID;
    int m_ServerPlayerID;
};
