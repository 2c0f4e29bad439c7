/*
 * Checks when a RuntimeStatic makes and destroys its instance, and how it is tied to the process's
 * start-up table. Each object registers there with its own address as userData, which lets
 * FindEntry get from the object to its entry. The tests then call that entry's callbacks directly.
 * Counted raises two shared counters, so extra or missing constructions and destructions show up.
 */
#include "Runtime/Utilities/RuntimeStatic.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
int gConstructed;
int gDestroyed;

struct Counted
{
    Counted() { ++gConstructed; }
    ~Counted() { ++gDestroyed; }
    // The member's alignment raises that of the whole type to 64, and the value 7 shows that the
    // constructor ran.
    alignas(64) int value = 7;
};

// Its constructor needs a label while Counted's takes nothing, so the two types cover both ways of
// making an instance.
struct Labelled
{
    explicit Labelled(MemLabelId l) : label(l) {}
    MemLabelId label;
};

// Returns null when nothing is registered under that address. The result points into the table's
// own array and is no copy.
const RuntimeInitializeTable::Entry* FindEntry(const void* userData)
{
    RuntimeInitializeTable& table = RegisterRuntimeInitializeAndCleanup::GetTable();
    for (int i = 0; i < table.count; ++i)
        if (table.entries[i].userData == userData)
            return &table.entries[i];
    return nullptr;
}

struct RuntimeStaticTest : ::testing::Test
{
    // The counters are shared by all tests of the fixture, so each test starts them from zero.
    void SetUp() override { gConstructed = gDestroyed = 0; }
};
}

TEST_F(RuntimeStaticTest, SchemeDecidesWhenTheInstanceIsMade)
{
    RuntimeStatic<Counted> onSetup("OnSetup", "Tests", kMemDefault, 64, kRuntimeStaticCreateOnSetup, 0);
    EXPECT_TRUE(onSetup.IsInitialized());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(onSetup.GetPtr()) % 64, 0u);

    RuntimeStatic<Counted> onInit("OnInit", "Tests", kMemDefault, 16, kRuntimeStaticCreateOnInitialize, 3);
    EXPECT_FALSE(onInit.IsInitialized());
    const RuntimeInitializeTable::Entry* e = FindEntry(&onInit);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->order, 3);
    ASSERT_NE(e->initialize, nullptr);
    // Runs this one callback and not the whole table, which leaves the entries of other objects
    // alone.
    e->initialize(e->userData);
    EXPECT_TRUE(onInit.IsInitialized());

    RuntimeStatic<Counted> onAccess("OnAccess", "Tests", kMemDefault, 16, kRuntimeStaticCreateOnFirstAccess, 0);
    EXPECT_EQ(FindEntry(&onAccess)->initialize, nullptr) << "scheme 2 has no initialise step";
    EXPECT_NE(FindEntry(&onAccess)->cleanup, nullptr);
    EXPECT_FALSE(onAccess.IsInitialized());
    // The arrow operator makes the instance; the line before still saw none.
    EXPECT_EQ(onAccess->value, 7);
    Counted* first = onAccess.GetPtr();
    EXPECT_EQ(onAccess.EnsureInitialized(), first) << "made once";
    // One construction per object: at set-up, in the initialise callback and at first access.
    // EnsureInitialized added none.
    EXPECT_EQ(gConstructed, 3);

    for (auto* rs : {&onSetup, &onInit, &onAccess})
    {
        const RuntimeInitializeTable::Entry* entry = FindEntry(rs);
        entry->cleanup(entry->userData);
        EXPECT_EQ(rs->GetPtr(), nullptr);
        entry->cleanup(entry->userData); // a second clean-up is harmless
    }
    // Three and not six, since the second clean-up of each object found no instance to destroy.
    EXPECT_EQ(gDestroyed, 3);
}

TEST_F(RuntimeStaticTest, NamesAreCutTo31CharactersAndNullIsEmpty)
{
    RuntimeStatic<Counted> rs("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789", nullptr, kMemDefault, 16, kRuntimeStaticCreateOnFirstAccess, 0);
    // The 36 characters given are cut to 31: the 26 letters and the digits 0 to 4.
    EXPECT_EQ(std::string(rs.GetName()), "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
    EXPECT_STREQ(rs.GetAreaName(), "");
}

TEST_F(RuntimeStaticTest, InstanceGetsTheLabelWhenItTakesOne)
{
    RuntimeStatic<Labelled> rs("Labelled", "Tests", kMemUtility, 16, kRuntimeStaticCreateOnFirstAccess, 0);
    EXPECT_EQ(rs->label, kMemUtility);
    RuntimeStatic<Labelled>::StaticDestroy(&rs);
}

TEST_F(RuntimeStaticTest, DestroyingTheStaticRemovesItsTableEntry)
{
    const int before = RegisterRuntimeInitializeAndCleanup::GetTable().count;
    {
        RuntimeStatic<Counted> rs("Scoped", "Tests", kMemDefault, 16, kRuntimeStaticCreateOnInitialize, 0);
        // Under this scheme the object only registers here; no instance is built, as the
        // initialise callback is not run.
        EXPECT_EQ(RegisterRuntimeInitializeAndCleanup::GetTable().count, before + 1);
    }
    EXPECT_EQ(RegisterRuntimeInitializeAndCleanup::GetTable().count, before);
}
