/*
 * Checks the manager that translates between an address, meaning a file path plus a local
 * identifier, and an even 32-bit instance ID. The tests drive it through the global accessor and
 * compare exact IDs, so the order of calls inside a test matters: each new address takes the next
 * free ID. Later tests build on that counter to cover references through a file's externals,
 * contiguous ID blocks for one file, and removal of mappings. The rest cover load error texts, the
 * refusal to dereference during a read, and path remaps.
 */
#include "Runtime/Serialize/PersistentManager.h"

#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{
// The manager is global state, so it is set up and torn down around each test. Expectations such
// as a first ID of 2 or a first file index of 0 depend on starting fresh.
class PersistentManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { InitPathNamePersistentManager(); }
    void TearDown() override { CleanupPersistentManager(); }

    PersistentManager& Manager() { return GetPersistentManager(); }
};

TEST_F(PersistentManagerTest, InstanceIDsCountUpByTwoFromTwo)
{
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 5), 2);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 6), 4);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", 5), 6);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 5), 2);

    SerializedObjectIdentifier identifier;
    // File indices follow the order in which paths first appear, from zero, so level0 is 1 here.
    // ID 8 has not been handed out, and the failed lookup overwrites the index left by the
    // successful one with -1.
    ASSERT_TRUE(Manager().InstanceIDToSerializedObjectIdentifier(6, identifier));
    EXPECT_EQ(identifier.serializedFileIndex, 1);
    EXPECT_EQ(identifier.localIdentifierInFile, 5);
    EXPECT_FALSE(Manager().InstanceIDToSerializedObjectIdentifier(8, identifier));
    EXPECT_EQ(identifier.serializedFileIndex, -1);
}

TEST_F(PersistentManagerTest, PathCaseIsIgnoredAndTheFirstSpellingKept)
{
    // The flag decides whether an unknown path is added. With false the call only looks up, which
    // is why "other" gives -1 and the stream count stays at 1.
    const int32_t mixed = Manager().InsertPathNameInternal("Data/SharedAssets0.Assets", true);
    EXPECT_EQ(Manager().InsertPathNameInternal("data/sharedassets0.assets", true), mixed);
    EXPECT_EQ(Manager().InsertPathNameInternal("DATA/SHAREDASSETS0.ASSETS", false), mixed);
    EXPECT_EQ(Manager().PathIDToPathNameInternal(mixed), core::string("Data/SharedAssets0.Assets"));
    EXPECT_EQ(Manager().InsertPathNameInternal("other", false), -1);
    EXPECT_EQ(Manager().GetStreamCount(), 1);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("DATA/sharedAssets0.assets", 1),
              Manager().GetInstanceIDFromPathAndFileID("data/sharedassets0.assets", 1));
}

TEST_F(PersistentManagerTest, LocalReferencesResolveThroughTheFilesExternals)
{
    const int32_t level = Manager().InsertPathNameInternal("level0", true);
    dynamic_array<core::string> externals;
    externals.push_back(core::string("sharedassets0.assets"));
    externals.push_back(core::string("Library/vorla default resources"));
    Manager().PostLoadStreamNameSpace(level, 100, externals);

    // The first member selects the file: 0 is the referring file itself, and n is entry n - 1 of
    // its externals. With two externals, 1 and 2 are valid and 3 is past the end, which resolves
    // to 0. A local identifier of 0 is a null reference even when the file index is valid.
    LocalSerializedObjectIdentifier self{0, 7};
    LocalSerializedObjectIdentifier shared{1, 7};
    LocalSerializedObjectIdentifier builtin{2, 7};
    LocalSerializedObjectIdentifier beyond{3, 7};
    LocalSerializedObjectIdentifier null{1, 0};
    const int32_t selfID = Manager().LocalSerializedObjectIdentifierToInstanceIDInternal(level, self);
    const int32_t sharedID = Manager().LocalSerializedObjectIdentifierToInstanceIDInternal(level, shared);
    EXPECT_EQ(selfID, Manager().GetInstanceIDFromPathAndFileID("level0", 7));
    EXPECT_EQ(sharedID, Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 7));
    EXPECT_NE(Manager().LocalSerializedObjectIdentifierToInstanceIDInternal(level, builtin), sharedID);
    EXPECT_EQ(Manager().LocalSerializedObjectIdentifierToInstanceIDInternal(level, beyond), 0);
    EXPECT_EQ(Manager().LocalSerializedObjectIdentifierToInstanceIDInternal(level, null), 0);

    // Readers resolve against the file being read.
    Manager().SetActiveFileIndex(level);
    // This free function takes no file argument, so the active file index supplies the context for
    // the external lookup. It is put back to -1 afterwards because it stays set on the manager.
    int32_t throughObjectBase = 0;
    LocalSerializedObjectIdentifierToInstanceID(shared, throughObjectBase);
    Manager().SetActiveFileIndex(-1);
    EXPECT_EQ(throughObjectBase, sharedID);
}

TEST_F(PersistentManagerTest, ASceneBlockFollowsLocalIdentifiers)
{
    for (int i = 0; i < 20; ++i)
        Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", i + 1);
    // The block's position depends on the highest ID so far. With 40 taken, the base is 42 and
    // local identifier n maps to 42 + 2 * n, so 1 gives 44 and 1000 gives 2042.
    ASSERT_EQ(Manager().GetRemapper().GetHighestInstanceID(), 40);
    const int32_t level = Manager().InsertPathNameInternal("level0", true);
    ASSERT_TRUE(Manager().PreallocateBlock(level, 1000));
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", 1), 44);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", 500), 42 + 2 * 500);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", 1000), 2042);
    // IDs inside the block are computed rather than stored, so the count still covers only the 20
    // earlier addresses. The reverse lookup below works by the same arithmetic.
    EXPECT_EQ(Manager().GetRemapper().GetMappedCount(), 20u);
    SerializedObjectIdentifier identifier;
    ASSERT_TRUE(Manager().InstanceIDToSerializedObjectIdentifier(2042, identifier));
    EXPECT_EQ(identifier.serializedFileIndex, level);
    EXPECT_EQ(identifier.localIdentifierInFile, 1000);

    // Identifiers outside the block take ordinary IDs past its end.
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", 1001), 2044);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", -3), 2046);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 99), 2048);
    // Dissolving drops the IDs that existed only through the block, such as 44. Addresses that got
    // ordinary IDs meanwhile keep them, so 1001 is still 2044.
    Manager().DissolveBlock();
    EXPECT_FALSE(Manager().InstanceIDToSerializedObjectIdentifier(44, identifier));
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", 1001), 2044);
}

TEST_F(PersistentManagerTest, ABlockThatWouldOverflowFallsBackToOrdinaryIDs)
{
    const int32_t level = Manager().InsertPathNameInternal("level0", true);
    Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 1);
    // A refused block leaves no block file and uses up no IDs, so the next two addresses get 4 and
    // 6. The local identifier itself may exceed 32 bits, since an ordinary ID does not depend on
    // its size.
    EXPECT_FALSE(Manager().PreallocateBlock(level, INT64_C(1) << 40));
    EXPECT_EQ(Manager().GetRemapper().GetPreallocatedBlockFile(), -1);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", INT64_C(1) << 40), 4);
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", 1), 6);

    // The largest block that still fits ends on the largest even ID.
    const int64_t fits = (INT32_MAX - 1 - 8) / 2;
    EXPECT_FALSE(Manager().PreallocateBlock(level, fits + 1));
    ASSERT_TRUE(Manager().PreallocateBlock(level, fits));
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", fits), INT32_MAX - 1);
    EXPECT_GT(Manager().GetInstanceIDFromPathAndFileID("level0", fits), 0);
    // With every ID handed out, a new address stays unresolved rather than
    // wrapping to a negative ID.
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("sharedassets0.assets", 2), 0);
}

TEST_F(PersistentManagerTest, LoadErrorTexts)
{
    const int32_t tooNew = Manager().InsertPathNameInternal("level1", true);
    const int32_t failed = Manager().InsertPathNameInternal("level2", true);
    Manager().InsertPathNameInternal("level3", true);
    Manager().SetStreamLoadResult(tooNew, kStreamVersionTooNew);
    Manager().SetStreamLoadResult(failed, kStreamFailed);
    // Only the version result has its own text. A failed stream and a path that was never
    // registered share the generic message, while level3, registered without a result being set,
    // yields an empty string.
    EXPECT_EQ(Manager().GetLoadErrorMessageFromPath("level1"),
              core::string("Failed to load 'level1' because its serialized file version is higher than what this "
                           "version of Vorla supports."));
    EXPECT_EQ(Manager().GetLoadErrorMessageFromPath("level2"), core::string("Unknown error occurred while loading 'level2'."));
    EXPECT_EQ(Manager().GetLoadErrorMessageFromPath("unknown"),
              core::string("Unknown error occurred while loading 'unknown'."));
    EXPECT_EQ(Manager().GetLoadErrorMessageFromPath("level3"), core::string());
}

TEST_F(PersistentManagerTest, DereferencingWhileAnObjectIsReadIsRefused)
{
    const int32_t id = Manager().GetInstanceIDFromPathAndFileID("level0", 3);
    // level0 is the only path, so its index is 0. Setting it as active marks a read in progress,
    // which is what makes the dereference below fail.
    Manager().SetActiveFileIndex(0);
    LogCapture log;
    EXPECT_EQ(InstanceIDToObject(id), nullptr);
    // Reset before the assertions, because a failing ASSERT leaves the test at once and would skip
    // it.
    Manager().SetActiveFileIndex(-1);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].channel, LogType_Error);
    EXPECT_TRUE(log.Contains("Recursive Serialization is not supported. You can't dereference a PPtr while loading. "
                             "(Constructors of C# classes may not load objects either. See stacktrace.)"));
}

TEST_F(PersistentManagerTest, UnpersistingRemembersTheDestroyedIdentifier)
{
    const int32_t id = Manager().GetInstanceIDFromPathAndFileID("level0", 9);
    Manager().MakeObjectUnpersistent(id, 1);
    EXPECT_TRUE(Manager().IsLocalIdentifierDestroyed(0, 9));
    SerializedObjectIdentifier identifier;
    EXPECT_FALSE(Manager().InstanceIDToSerializedObjectIdentifier(id, identifier));
    // The address gets a new ID when it is asked for again.
    EXPECT_EQ(Manager().GetInstanceIDFromPathAndFileID("level0", 9), id + 2);
}

TEST_F(PersistentManagerTest, PathRemapsIgnoreCase)
{
    Manager().SetPathRemap("Library/Thing", "/abs/thing");
    EXPECT_EQ(Manager().RemapToAbsolutePath("library/thing"), core::string("/abs/thing"));
    // A different spelling reaches the same entry, so the earlier target no longer comes back for
    // the lowercase path.
    Manager().SetPathRemap("LIBRARY/THING", "");
    EXPECT_NE(Manager().RemapToAbsolutePath("library/thing"), core::string("/abs/thing"));
}
} // namespace
