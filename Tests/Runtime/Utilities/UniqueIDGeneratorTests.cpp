/*
 * Checks a generator of 32-bit ids that hold a version in the top 8 bits and a slot index in the
 * low 24. A freed slot comes back with the next version, so an old id no longer counts as
 * existing. Freed slots are reused last in, first out, before a new index is taken. A last test
 * looks at the starting reference count of WeakPtrSharedData.
 */
#include "Runtime/Utilities/UniqueIDGenerator.h"
#include "Runtime/Utilities/WeakPtrSharedData.h"

#include <gtest/gtest.h>

TEST(UniqueIDGenerator, CreatesInOrderAndReusesWithNewVersion)
{
    UniqueIDGenerator gen(kMemDefault);
    EXPECT_EQ(0x01000001u, gen.CreateID());
    EXPECT_EQ(0x01000002u, gen.CreateID());
    EXPECT_EQ(0x01000003u, gen.CreateID());
    gen.DestroyID(0x01000002);
    EXPECT_FALSE(gen.Exists(0x01000002));
    EXPECT_TRUE(gen.Exists(0x01000003));
    // Slot 2 again, now with version 2, which is why the old id fails the next check.
    EXPECT_EQ(0x02000002u, gen.CreateID());
    EXPECT_FALSE(gen.Exists(0x01000002));
    EXPECT_TRUE(gen.Exists(0x02000002));
    EXPECT_EQ(0x01000004u, gen.CreateID());
    EXPECT_FALSE(gen.Exists(0x00FFFFFF)); // the sentinel slot is never handed out
    gen.Cleanup();
}

TEST(UniqueIDGenerator, LastFreedIsFirstReused)
{
    UniqueIDGenerator gen(kMemDefault);
    for (int i = 0; i < 5; ++i)
        gen.CreateID();
    // Takes the bare index without a version, unlike DestroyID.
    gen.DestroyPureIndex(2);
    gen.DestroyPureIndex(4);
    EXPECT_EQ(4u, gen.CreatePureIndex());
    EXPECT_EQ(2u, gen.CreatePureIndex());
    // Both freed slots are used up and five had been made, so a new index follows.
    EXPECT_EQ(6u, gen.CreatePureIndex());
}

TEST(UniqueIDGenerator, DestroyAllIndicesFreesInAscendingOrder)
{
    UniqueIDGenerator gen(kMemDefault);
    for (int i = 0; i < 3; ++i)
        gen.CreateID();
    gen.DestroyAllIndices();
    // Slot 3 was freed last and comes back first; the new index 4 starts with version 1.
    EXPECT_EQ(0x02000003u, gen.CreateID());
    EXPECT_EQ(0x02000002u, gen.CreateID());
    EXPECT_EQ(0x02000001u, gen.CreateID());
    EXPECT_EQ(0x01000004u, gen.CreateID());
}

TEST(UniqueIDGenerator, VersionWrapsAfter256Reuses)
{
    UniqueIDGenerator gen(kMemDefault);
    const UniqueSmallID first = gen.CreateID();
    UniqueSmallID id = first;
    // The first id has version 1, so 254 reuses reach 255. Two more go through 0 back to 1, and an
    // id kept since the start then counts as existing again.
    for (int i = 0; i < 254; ++i)
    {
        gen.DestroyID(id);
        id = gen.CreateID();
        EXPECT_NE(first, id);
    }
    gen.DestroyID(id);
    EXPECT_EQ(0x00000001u, gen.CreateID()); // version 0 after 255
    gen.DestroyID(1);
    EXPECT_EQ(first, gen.CreateID());
    EXPECT_TRUE(gen.Exists(first));
}

TEST(UniqueIDGenerator, DestroyingAFreeSlotAgainChangesNothing)
{
    UniqueIDGenerator gen(kMemDefault);
    for (int i = 0; i < 3; ++i)
        gen.CreateID();
    gen.DestroyID(0x01000002);
    gen.DestroyID(0x01000002);
    gen.DestroyPureIndex(2);
    // Two ids are needed here: had slot 2 been put on the free list more than once, the second
    // call would hand it out again.
    const UniqueSmallID a = gen.CreateID();
    const UniqueSmallID b = gen.CreateID();
    EXPECT_EQ(a, 0x02000002u);
    EXPECT_EQ(b, 0x01000004u);
    EXPECT_TRUE(gen.Exists(a));
    EXPECT_TRUE(gen.Exists(b));
}

TEST(UniqueIDGenerator, CreateAfterCleanupStartsAgainFromTheSentinel)
{
    UniqueIDGenerator gen(kMemDefault);
    gen.CreateID();
    gen.Cleanup();
    EXPECT_FALSE(gen.Exists(0x01000001));
    // Version 1 and not 2, as Cleanup forgets the versions along with the slots.
    EXPECT_EQ(gen.CreateID(), 0x01000001u);
    EXPECT_EQ(gen.CreateID(), 0x01000002u);
    EXPECT_FALSE(gen.Exists(0x00FFFFFF));
    gen.Cleanup();
}

TEST(WeakPtrSharedData, StartsWithOneReference)
{
    WeakPtrSharedData data(kMemDefault);
    EXPECT_EQ(1, data.m_RefCount);
    EXPECT_EQ(kMemDefault, data.GetMemoryLabel());
}
