#include "Runtime/Network/NetworkViewIDAllocator.h"

#include <gtest/gtest.h>

namespace
{
NetworkViewID Allocated(uint32_t id)
{
    NetworkViewID v;
    v.id = id;
    return v;
}

NetworkViewID Scene(uint32_t id)
{
    NetworkViewID v;
    v.id = id;
    v.isSceneID = true;
    return v;
}
} // namespace

TEST(NetworkViewIDAllocator, StartsClearedWithTheDefaults)
{
    NetworkViewIDAllocator allocator;
    EXPECT_EQ(50u, allocator.GetBatchSize());
    EXPECT_EQ(100u, allocator.GetMinimumAvailable());
    EXPECT_EQ(0u, allocator.GetRequestedBatches());
    // Server 0: scene IDs are the server's; nothing handed out yet.
    EXPECT_EQ(0, allocator.FindOwner(Scene(3)));
    EXPECT_EQ(-1, allocator.FindOwner(Allocated(0)));
}

TEST(NetworkViewIDAllocator, ServerNumbersBatchesAndKnowsTheirOwners)
{
    NetworkViewIDAllocator allocator;
    allocator.Clear(50, 100, 0, -1);
    EXPECT_EQ(0u, allocator.AllocateBatch(4));
    EXPECT_EQ(1u, allocator.AllocateBatch(7));
    const struct
    {
        uint32_t id;
        int owner;
    } cases[] = {{0, 4}, {49, 4}, {50, 7}, {99, 7}, {100, -1}, {0xFFFFFFFFu, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(c.owner, allocator.FindOwner(Allocated(c.id))) << c.id;
    EXPECT_EQ(0, allocator.FindOwner(Scene(100)));
}

TEST(NetworkViewIDAllocator, ClientOwnsOnlyTheBatchesItReceived)
{
    NetworkViewIDAllocator allocator;
    allocator.Clear(50, 100, 2, 5);
    allocator.FeedAvailableBatchOnClient(3);
    allocator.FeedAvailableBatchOnClient(9);
    ASSERT_EQ(2u, allocator.GetAvailableBatches().size());
    EXPECT_EQ(150u, allocator.GetAvailableBatches()[0].firstID);
    EXPECT_EQ(50u, allocator.GetAvailableBatches()[0].count);
    EXPECT_EQ(450u, allocator.GetAvailableBatches()[1].firstID);
    const struct
    {
        NetworkViewID viewID;
        int owner;
    } cases[] = {{Allocated(150), 5}, {Allocated(199), 5}, {Allocated(200), 2}, {Allocated(470), 5},
                 {Allocated(0), 2},   {Scene(150), 2}};
    for (const auto& c : cases)
        EXPECT_EQ(c.owner, allocator.FindOwner(c.viewID)) << c.viewID.ToString().c_str();
}

TEST(NetworkViewIDAllocator, BatchSizeZeroPutsEveryIDInBatchZero)
{
    NetworkViewIDAllocator allocator;
    allocator.Clear(0, 0, 0, -1);
    allocator.AllocateBatch(3);
    EXPECT_EQ(3, allocator.FindOwner(Allocated(123456)));
}

TEST(NetworkViewIDAllocator, ClearEmptiesEverything)
{
    NetworkViewIDAllocator allocator;
    allocator.AllocateBatch(1);
    allocator.FeedAvailableBatchOnClient(2);
    allocator.Clear(10, 20, 1, 3);
    EXPECT_TRUE(allocator.GetAvailableBatches().empty());
    EXPECT_TRUE(allocator.GetReceivedBatches().empty());
    EXPECT_EQ(-1, allocator.FindOwner(Allocated(0)));
    EXPECT_EQ(10u, allocator.GetBatchSize());
}
