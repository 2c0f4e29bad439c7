/*
 * Fills a TagManager in several ways (defaults, ApplyStoredData, single registrations and the
 * serialized form) and reads it back as names, numbers and sorting values. Lookups are checked in
 * both directions, since a name and its number can disagree after a conflicting registration. The
 * serialization tests compare with bytes built by hand and also read the version 1 layout. One
 * test works on the manager context instead, and installs and destroys a manager of its own.
 */
#include "Runtime/BaseClasses/TagManager.h"

#include "Tests/Runtime/BaseClasses/ObjectTestEnvironment.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
class TagManagerTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Tags = NewTestObject<TagManager>(kMemManager); }
    void TearDown() override { DestroySingleObject(m_Tags); }

    TagManager* m_Tags = nullptr;
};

dynamic_array<core::string> Strings(std::initializer_list<const char*> texts)
{
    dynamic_array<core::string> out;
    for (const char* text : texts)
        out.push_back(core::string(text));
    return out;
}

// Keeps the entries in the order given, because a layer's position, not its unique ID, decides its
// sorting value.
dynamic_array<SortingLayerEntry> Layers(std::initializer_list<std::pair<const char*, uint32_t>> entries)
{
    dynamic_array<SortingLayerEntry> out;
    for (const auto& e : entries)
    {
        SortingLayerEntry entry;
        entry.name = e.first;
        entry.uniqueID = e.second;
        out.push_back(entry);
    }
    return out;
}

TEST_F(TagManagerTest, DefaultsNameBuiltInTagsAndLayers)
{
    struct Case
    {
        uint32_t id;
        const char* name;
    };
    const Case tags[] = {{0, "Untagged"}, {1, "Respawn"}, {2, "Finish"}, {3, "EditorOnly"},
                         {5, "MainCamera"}, {6, "Player"}, {7, "GameController"}};
    for (const Case& c : tags)
    {
        EXPECT_EQ(m_Tags->TagToString(c.id), core::string(c.name));
        EXPECT_EQ(m_Tags->StringToTag(c.name), static_cast<int32_t>(c.id));
    }
    // ID 4 has no built-in tag, so it is missing from the table above and gives an empty name.
    EXPECT_EQ(m_Tags->TagToString(4), core::string());
    const Case layers[] = {{0, "Default"}, {1, "TransparentFX"}, {2, "Ignore Raycast"}, {3, ""}, {4, "Water"},
                           {5, "UI"}, {6, ""}, {31, ""}};
    for (const Case& c : layers)
        EXPECT_EQ(m_Tags->LayerToString(c.id), core::string(c.name)) << c.id;
    EXPECT_EQ(m_Tags->StringToLayer("Water"), 4);
    ASSERT_EQ(m_Tags->GetSortingLayerCount(), 1);
    EXPECT_EQ(m_Tags->GetSortingLayer(0).name, core::string("Default"));
    EXPECT_TRUE(m_Tags->ShouldIgnoreInGarbageDependencyTracking());
}

TEST_F(TagManagerTest, StoredTagsCountFromTwentyThousandAndBuiltInLayersKeepTheirNames)
{
    dynamic_array<core::string> tags = Strings({"Enemy", "", "Pickup"});
    dynamic_array<core::string> layers(kNumLayers, core::string(), kMemDynamicArray);
    // Layer 4 has the built-in name "Water", which wins: the stored name is dropped and cannot be
    // looked up. Layer 9 has none, so its stored name is taken.
    layers[4] = "NotWater";
    layers[9] = "Ground";
    m_Tags->ApplyStoredData(&tags, &layers, nullptr);

    // A stored tag's number is 20000 plus its position, and the empty entry still uses one up:
    // "Enemy" is 20000, the gap 20001 and "Pickup" 20002.
    EXPECT_EQ(m_Tags->StringToTag("Enemy"), 20000);
    EXPECT_EQ(m_Tags->TagToString(20001), core::string());
    EXPECT_EQ(m_Tags->StringToTag("Pickup"), 20002);
    EXPECT_EQ(m_Tags->StringToTag("Player"), 6);
    EXPECT_EQ(m_Tags->LayerToString(4), core::string("Water"));
    EXPECT_EQ(m_Tags->LayerToString(9), core::string("Ground"));
    EXPECT_EQ(m_Tags->StringToLayer("NotWater"), -1);

    dynamic_array<core::string> written;
    m_Tags->GetStoredUserTags(written, true);
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], core::string("Enemy"));
    EXPECT_EQ(written[1], core::string("Pickup"));
    // The array still holds two names here; a size of 3 rather than 5 shows that the call replaces
    // old contents.
    m_Tags->GetStoredUserTags(written, false);
    EXPECT_EQ(written.size(), 3u);
}

// A sorting value is the layer's index minus the index of the default layer. With the default at
// index 1, "Back" gives 0 - 1 = -1 and "Front" gives 2 - 1 = 1, whatever their unique IDs are.
TEST_F(TagManagerTest, SortingLayerValuesCountFromTheDefaultLayer)
{
    dynamic_array<SortingLayerEntry> stored = Layers({{"Back", 7}, {"Default", 0}, {"Front", 3}});
    m_Tags->ApplyStoredData(nullptr, nullptr, &stored);
    EXPECT_EQ(m_Tags->GetDefaultSortingLayerIndex(), 1);
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(7), -1);
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(0), 0);
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(3), 1);
    // An unknown ID gives 0, the same value as the default layer, so the value cannot tell the two
    // apart; IsSortingLayerUniqueIDValid can.
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(99), 0);
    EXPECT_EQ(m_Tags->GetSortingLayerUniqueIDFromValue(-1), 7u);
    EXPECT_EQ(m_Tags->GetSortingLayerUniqueIDFromValue(1), 3u);
    // Value 2 would mean index 3 and value -2 index -1. Both lie outside the three entries and
    // fall back to the default layer's ID.
    EXPECT_EQ(m_Tags->GetSortingLayerUniqueIDFromValue(2), 0u);
    EXPECT_EQ(m_Tags->GetSortingLayerUniqueIDFromValue(-2), 0u);
    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(0));
    EXPECT_TRUE(m_Tags->IsSortingLayerUniqueIDValid(3));
    EXPECT_FALSE(m_Tags->IsSortingLayerUniqueIDValid(4));
}

// Neither stored entry is a default layer, so one is put at index 0 and the rest move up: "B" goes
// from index 1 to 2, and its value is 2 - 0 = 2.
TEST_F(TagManagerTest, SortingLayersWithoutDefaultGetOneInFront)
{
    dynamic_array<SortingLayerEntry> stored = Layers({{"A", 5}, {"B", 6}});
    m_Tags->ApplyStoredData(nullptr, nullptr, &stored);
    ASSERT_EQ(m_Tags->GetSortingLayerCount(), 3);
    EXPECT_EQ(m_Tags->GetSortingLayer(0).name, core::string("Default"));
    EXPECT_EQ(m_Tags->GetDefaultSortingLayerIndex(), 0);
    EXPECT_EQ(m_Tags->GetSortingLayerValueFromUniqueID(6), 2);
}

TEST_F(TagManagerTest, DuplicatesAreLoggedAsPlainLinesAndTheFirstStays)
{
    LogCapture log;
    m_Tags->RegisterTag(20000, "Player");
    m_Tags->RegisterTag(6, "Other");
    m_Tags->RegisterLayer(9, "Water");
    m_Tags->RegisterLayer(4, "Lava");
    EXPECT_EQ(m_Tags->StringToTag("Player"), 6);
    EXPECT_EQ(m_Tags->TagToString(6), core::string("Player"));
    // A layer conflict holds back just the direction that is already taken. Layer 9 gets the name
    // "Water" while "Water" still leads to 4, and "Lava" leads to 4 while layer 4 stays "Water".
    EXPECT_EQ(m_Tags->LayerToString(4), core::string("Water"));
    EXPECT_EQ(m_Tags->LayerToString(9), core::string("Water"));
    EXPECT_EQ(m_Tags->StringToLayer("Water"), 4);
    EXPECT_EQ(m_Tags->StringToLayer("Lava"), 4);

    const std::vector<std::string> expected = {
        "Default GameObject Tag: Player already registered",
        "Default GameObject Tag for name: Other already registered",
        "Default GameObject BitMask: Water already registered",
        "Default GameObject BitMask for name: Lava already registered",
    };
    const std::vector<LogCapture::Line> lines = log.Lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NE(lines[i].text.find(expected[i]), std::string::npos) << lines[i].text;
        EXPECT_EQ(lines[i].channel, LogType_Log);
    }
}

TEST_F(TagManagerTest, LayerIndexOutOfBoundsIsAnError)
{
    LogCapture log;
    // 32 is the first index past the last layer, 31. The call still returns, with an empty name,
    // and leaves exactly one error line.
    EXPECT_EQ(m_Tags->LayerToString(32), core::string());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].channel, LogType_Error);
    EXPECT_TRUE(log.Contains("Layer index out of bounds"));
}

TEST(ManagerContext, SlotsAreTypedByNameAndADestroyedManagerLeavesItsSlot)
{
    ManagerContextInitializeClasses();
    EXPECT_EQ(GetManagerContext().m_ManagerTypes[kTagManager], TypeOf<TagManager>());
    EXPECT_EQ(GetManagerContext().m_ManagerTypes[kNavMeshSettings], nullptr);
    EXPECT_EQ(GetManagerContext().m_ManagerTypes[kPhysics2DSettings], nullptr);

    TagManager* tags = NewTestObject<TagManager>(kMemManager);
    SetManagerPtrInContext(kTagManager, tags);
    EXPECT_TRUE(IsManagerContextAvailable(kTagManager));
    EXPECT_EQ(GetTagManagerPtr(), tags);
    EXPECT_STREQ(tags->GetName(), "TagManager");
    // Destroying the manager also empties its slot: nothing here resets the pointer by hand, yet
    // the accessor returns null afterwards.
    DestroySingleObject(tags);
    EXPECT_FALSE(IsManagerContextAvailable(kTagManager));
    EXPECT_EQ(GetTagManagerPtr(), nullptr);
    EXPECT_TRUE(IsWorldPlaying());
}
} // namespace

#include "Runtime/Serialize/StdConverters.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

namespace
{
// Little-endian bytes as the stored form lays them out, built by hand.
struct ByteBuilder
{
    std::vector<uint8_t> bytes;
    void Int(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    // Length, characters, then zeros up to a multiple of four. "Enemy" gives 4 + 5 = 9 bytes and
    // three zeros, 12 in all. The length does not count the padding, and an empty string is just
    // its zero length.
    void String(const std::string& s)
    {
        Int(static_cast<uint32_t>(s.size()));
        bytes.insert(bytes.end(), s.begin(), s.end());
        // Measured on the whole buffer, which works because earlier fields also end on a multiple
        // of four.
        while (bytes.size() % 4 != 0)
            bytes.push_back(0);
    }
};

TEST_F(TagManagerTest, StoredFormLeavesOutEmptyUserTagsInSerializedFiles)
{
    dynamic_array<core::string> tags = Strings({"Enemy", "", "Pickup"});
    dynamic_array<SortingLayerEntry> sorting = Layers({{"Back", 7}, {"Default", 0}});
    m_Tags->ApplyStoredData(&tags, nullptr, &sorting);
    m_Tags->RegisterLayer(9, "Ground");

    ByteBuilder expected;
    expected.Int(2);
    expected.String("Enemy");
    expected.String("Pickup");
    expected.Int(32);
    for (int i = 0; i < 32; ++i)
        expected.String(i == 9 ? "Ground" : m_Tags->LayerToString(i).c_str());
    expected.Int(2);
    expected.String("Back");
    expected.Int(7);
    expected.String("Default");
    expected.Int(0);
    EXPECT_EQ(WriteValue(*m_Tags, kReadWriteFromSerializedFile), expected.bytes);

    TagManager* loaded = NewTestObject<TagManager>(kMemManager);
    ReadValue(*loaded, expected.bytes);
    // The gap was not written, so "Pickup" moves from 20002 in m_Tags to 20001 in the loaded
    // manager.
    EXPECT_EQ(loaded->StringToTag("Pickup"), 20001);
    EXPECT_EQ(loaded->LayerToString(9), core::string("Ground"));
    EXPECT_EQ(loaded->GetSortingLayerValueFromUniqueID(7), -1);
    DestroySingleObject(loaded);

    // Outside serialized files the empty name keeps its place.
    EXPECT_GT(WriteValue(*m_Tags).size(), expected.bytes.size());
}

// The version 1 layout: the layers as 32 separate fields.
struct TagManagerVersion1
{
    DECLARE_SERIALIZE(TagManager)
    dynamic_array<core::string> tags;
    core::string layers[32];
};
template<class TransferFunction>
void TagManagerVersion1::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(tags, "tags");
    for (int i = 0; i < 32; ++i)
    {
        // The number runs on across the two groups: "Builtin Layer 7" is followed by "User Layer
        // 8". The string is kept in a local so that c_str() stays valid during the call.
        const core::string name = i < 8 ? Format("Builtin Layer %d", i) : Format("User Layer %d", i);
        transfer.Transfer(layers[i], name.c_str());
    }
}

TEST_F(TagManagerTest, VersionOneLayersAreReadFromSeparateFields)
{
    InitializeStdConverters();
    TagManagerVersion1 old;
    old.tags.push_back(core::string("Old"));
    old.layers[4] = "NotWater";
    old.layers[12] = "Twelve";
    TypeTree tree;
    // The tree describes the layout of the bytes, so both must come from the same struct.
    GenerateTree(old, tree);
    const std::vector<uint8_t> bytes = WriteValue(old);

    SafeReadValue(*m_Tags, tree, bytes);
    EXPECT_EQ(m_Tags->StringToTag("Old"), 20000);
    // The separate fields follow the same rule as stored layer arrays: "NotWater" loses to the
    // built-in name.
    EXPECT_EQ(m_Tags->LayerToString(4), core::string("Water"));
    EXPECT_EQ(m_Tags->LayerToString(12), core::string("Twelve"));
    // No sorting layers stored: the default one is made.
    ASSERT_EQ(m_Tags->GetSortingLayerCount(), 1);
    EXPECT_EQ(m_Tags->GetSortingLayer(0).name, core::string("Default"));
}
} // namespace
