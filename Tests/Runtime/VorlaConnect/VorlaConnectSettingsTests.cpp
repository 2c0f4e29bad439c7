/*
 * These tests pin the stored form, the defaults, the reset, the manager slot and the type tree of
 * the connect settings. The writer's bytes are compared with those of a Python script rather than
 * read back by the same code, so a layout mistake that reader and writer share would still show. A
 * second, hand-written layout without the init mode field yields the type tree that lets an old
 * record be read into the current class. The fixture hands each test a fresh settings object, and
 * a test that puts an object into a global manager slot empties the slot before that object is
 * destroyed.
 */
#include "Runtime/VorlaConnect/VorlaConnectSettings.h"

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/VorlaConnect/ConnectTestSupport.h"
#include "Tests/Support/RunCommand.h"
#include "Tests/Support/TabLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Runs the reference script with the name of a form and turns the hex it prints into raw bytes. A
// failing script is only a non-fatal expectation, so a caller that goes on to parse the bytes has
// to check for itself that there are some.
std::string Packed(const char* form)
{
    int status = 0;
    const std::string hex = RunCommand(std::string(VORLA_NUMPY_PYTHON) + " " + VORLA_SOURCE_DIR +
                                           "/Tests/Runtime/VorlaConnect/connect_settings_reference.py " + form,
                                       &status);
    EXPECT_EQ(status, 0);
    return FromHex(hex);
}

// The values the reference packs.
void FillAsTheReference(VorlaConnectSettings& settings)
{
    // These values have to stay equal to the ones in the Python script, or the byte comparison
    // fails although the writer is right. Flags whose default is true are set to false, so that a
    // field left at its default changes the bytes.
    settings.m_Enabled = settings.m_TestMode = true;
    settings.m_TestEventUrl = "https://127.0.0.1/v1/events";
    settings.m_TestConfigUrl = "https://127.0.0.1";
    settings.m_TestInitMode = 2;
    settings.m_CrashReportingSettings.m_EventUrl = "crash";
    settings.m_CrashReportingSettings.m_NativeEventUrl = "native";
    settings.m_CrashReportingSettings.m_Enabled = true;
    settings.m_VorlaPurchasingSettings.m_Enabled = settings.m_VorlaPurchasingSettings.m_TestMode = true;
    VorlaAnalyticsSettings& analytics = settings.m_VorlaAnalyticsSettings;
    analytics.m_Enabled = analytics.m_TestMode = true;
    analytics.m_InitializeOnStartup = false;
    analytics.m_TestEventUrl = "ev";
    analytics.m_TestConfigUrl = "cfg";
    VorlaAdsSettings& ads = settings.m_VorlaAdsSettings;
    ads.m_Enabled = ads.m_TestMode = true;
    ads.m_InitializeOnStartup = false;
    ads.m_GameId = "game";
    settings.m_PerformanceReportingSettings.m_Enabled = true;
}

// Writes the settings through the plain binary transfer into memory and returns the bytes. The
// iterator pair keeps zero bytes, so two results can be compared whole.
std::string Stored(VorlaConnectSettings& settings)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter writer(bytes, 64);
    StreamedBinaryWrite<false> transfer;
    CachedWriter& cache = transfer.Init(0);
    // The cache needs its writer before the transfer puts anything into it.
    cache.InitWrite(writer);
    settings.VirtualRedirectTransfer(transfer);
    // Hands over what the cache still holds; without it the tail of the record could be missing
    // from the bytes.
    cache.CompleteWriting();
    return std::string(bytes.begin(), bytes.end());
}

// The settings as a writer laid them out before the test init mode was stored.
struct SettingsWithoutInitMode
{
    // Borrowed, not owned: the settings have to outlive every transfer made through this wrapper.
    VorlaConnectSettings* source;

    // The same type name as the current class, so the old record differs from it by a missing
    // field and not by its type.
    static const char* GetTypeString() { return "VorlaConnectSettings"; }
    // This object's own memory holds just a pointer, so the fields have to be visited through
    // Transfer and cannot be taken from it as one block.
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    // The order of the calls is the order of storage. The current form has m_TestInitMode between
    // m_TestConfigUrl and the crash reporting record; here the record follows the string directly.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        VorlaConnectSettings& s = *source;
        transfer.Transfer(s.m_Enabled, "m_Enabled");
        transfer.Transfer(s.m_TestMode, "m_TestMode");
        transfer.Align();
        transfer.Transfer(s.m_TestEventUrl, "m_TestEventUrl");
        transfer.Transfer(s.m_TestConfigUrl, "m_TestConfigUrl");
        // The nested records are stored under names without the "m_" of their members; the type
        // tree test expects the same names.
        transfer.Transfer(s.m_CrashReportingSettings, "CrashReportingSettings");
        transfer.Transfer(s.m_VorlaPurchasingSettings, "VorlaPurchasingSettings");
        transfer.Transfer(s.m_VorlaAnalyticsSettings, "VorlaAnalyticsSettings");
        transfer.Transfer(s.m_VorlaAdsSettings, "VorlaAdsSettings");
        transfer.Transfer(s.m_PerformanceReportingSettings, "PerformanceReportingSettings");
    }
};

class VorlaConnectSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The classes have to be registered before an object of one of them can be produced.
        EnsureConnectTestClasses();
        m_Settings = ProduceConnectTestObject<VorlaConnectSettings>();
    }
    void TearDown() override { DestroySingleObject(m_Settings); }

    // Owned by the fixture from SetUp to TearDown; tests destroy only the further objects they
    // produce.
    VorlaConnectSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(VorlaConnectSettingsTest, StoredFormMatchesAnIndependentPacker)
{
    FillAsTheReference(*m_Settings);
    EXPECT_EQ(Stored(*m_Settings), Packed("full"));
}

TEST_F(VorlaConnectSettingsTest, ARecordWithoutTheTestInitModeReadsZeroAndEverythingAfterIt)
{
    // The tree of the older form, made from a writer of that form; its bytes from the Python packer.
    VorlaConnectSettings* shape = ProduceConnectTestObject<VorlaConnectSettings>();
    // The shape object serves twice: first as the source the old tree is generated from, later as
    // the expected result. The tree describes fields and not values, so the defaults it holds here
    // are enough.
    SettingsWithoutInitMode old{shape};
    TypeTree tree(kMemTempAlloc);
    {
        // The generator lives only inside this block, so it is finished and gone before the tree
        // is used for reading.
        GenerateTypeTreeTransfer generate(tree, 0, &old, sizeof(old));
        generate.TransferWithTypeString(old, "Base", SettingsWithoutInitMode::GetTypeString(), 0);
    }
    const std::string bytes = Packed("old");
    // Stops here when the script gave nothing, since the read below relies on a full record.
    ASSERT_FALSE(bytes.empty());

    // The reader gets a pointer into the string, which therefore has to stay alive and unchanged
    // until the read has ended.
    MemoryCacheReader reader(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 64);
    SafeBinaryRead transfer;
    // The tree passed in describes the bytes as they were stored, while the transfer below asks
    // for the fields of the current class. The two are matched through the tree, which is how a
    // field absent from the record can be passed over.
    CachedReader& cache = transfer.Init(tree.Root(), 0, bytes.size(), 0, kMemTempAlloc);
    cache.InitRead(reader, 0, bytes.size());
    m_Settings->VirtualRedirectTransfer(transfer);
    cache.End();

    EXPECT_EQ(m_Settings->m_TestInitMode, 0);
    // The same values as the current form, so only the missing field differs.
    FillAsTheReference(*shape);
    // The fill has just set this to 2; an old record has to give 0.
    shape->m_TestInitMode = 0;
    // Comparing the stored bytes covers the fields behind the gap too. Had the read consumed an
    // integer that is not there, the crash reporting strings and all that follows them would be
    // wrong.
    EXPECT_EQ(Stored(*m_Settings), Stored(*shape));
    DestroySingleObject(shape);
}

TEST_F(VorlaConnectSettingsTest, DefaultsAndResetKeepOnlyTheUrls)
{
    EXPECT_FALSE(m_Settings->m_Enabled);
    EXPECT_FALSE(m_Settings->m_TestMode);
    EXPECT_EQ(m_Settings->m_TestInitMode, 0);
    EXPECT_TRUE(m_Settings->m_VorlaAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_TRUE(m_Settings->m_VorlaAdsSettings.m_InitializeOnStartup);
    // A braced list needs one element type, hence the casts of the five different records to their
    // common base.
    for (BaseConnectSettings* record :
         {static_cast<BaseConnectSettings*>(&m_Settings->m_CrashReportingSettings), static_cast<BaseConnectSettings*>(&m_Settings->m_VorlaPurchasingSettings),
          static_cast<BaseConnectSettings*>(&m_Settings->m_VorlaAnalyticsSettings), static_cast<BaseConnectSettings*>(&m_Settings->m_VorlaAdsSettings),
          static_cast<BaseConnectSettings*>(&m_Settings->m_PerformanceReportingSettings)})
    {
        EXPECT_FALSE(record->m_Enabled);
        // The records point back at the settings object that contains them.
        EXPECT_EQ(record->GetOwner(), m_Settings);
    }

    FillAsTheReference(*m_Settings);
    m_Settings->Reset();

    // The expected object is a fresh one plus the six URL strings. Flags, the init mode and the
    // game id therefore have to be back at their defaults after Reset, and a URL that Reset
    // cleared would show up as well.
    VorlaConnectSettings* expected = ProduceConnectTestObject<VorlaConnectSettings>();
    expected->m_TestEventUrl = "https://127.0.0.1/v1/events";
    expected->m_TestConfigUrl = "https://127.0.0.1";
    expected->m_CrashReportingSettings.m_EventUrl = "crash";
    expected->m_CrashReportingSettings.m_NativeEventUrl = "native";
    expected->m_VorlaAnalyticsSettings.m_TestEventUrl = "ev";
    expected->m_VorlaAnalyticsSettings.m_TestConfigUrl = "cfg";
    EXPECT_EQ(Stored(*m_Settings), Stored(*expected));
    // These repeat part of the byte comparison field by field, so that a failure names the field.
    EXPECT_FALSE(m_Settings->m_TestMode);
    EXPECT_TRUE(m_Settings->m_VorlaAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_TRUE(m_Settings->m_VorlaAdsSettings.m_InitializeOnStartup);
    EXPECT_TRUE(m_Settings->m_VorlaAdsSettings.m_GameId.empty());
    EXPECT_EQ(m_Settings->m_TestConfigUrl, core::string("https://127.0.0.1"));
    DestroySingleObject(expected);
}

TEST_F(VorlaConnectSettingsTest, TheContextSlotAndItsRecords)
{
    // Producing a settings object does not enter it in the context; the slot stays null until it
    // is set.
    EXPECT_EQ(GetVorlaConnectSettingsPtr(), nullptr);
    SetManagerPtrInContext(kVorlaConnectSettings, m_Settings);
    EXPECT_EQ(GetVorlaConnectSettingsPtr(), m_Settings);
    // Addresses are compared, so the accessors have to return the records inside the registered
    // object and not copies.
    EXPECT_EQ(&GetVorlaAnalyticsSettings(), &m_Settings->m_VorlaAnalyticsSettings);
    EXPECT_EQ(&GetVorlaAdsSettings(), &m_Settings->m_VorlaAdsSettings);
    EXPECT_EQ(&GetPerformanceReportingSettings(), &m_Settings->m_PerformanceReportingSettings);
    const Vorla::Type* type = TypeManager::Get().FindTypeByPersistentTypeID(310);
    ASSERT_NE(type, nullptr);
    EXPECT_STREQ(type->GetName(), "VorlaConnectSettings");
    EXPECT_STREQ(type->GetModule(), "Core");
    EXPECT_TRUE(m_Settings->Is(TypeOf<GlobalGameManager>()));
    // The slot is emptied before TearDown destroys the object, or it would keep a dangling pointer
    // for later tests.
    SetManagerPtrInContext(kVorlaConnectSettings, nullptr);
}

namespace
{
struct LegacyCase
{
    // Also used as the cloud project id and so as the folder name, which keeps the files of one
    // case out of the sight of the others.
    const char* name;
    // Written under "<root>/Vorla/<project>/<folder>/values" unless null.
    const char* analytics;
    // Goes to "Cloud/Analytics/values" in the project's folder and counts only when the other file
    // cannot be opened.
    const char* cloudAnalytics;
    const char* expected;
};

void WriteValues(const std::filesystem::path& folder, const char* content)
{
    // Null leaves out both folder and file, while an empty text makes an empty file. The two
    // differ for the lookup: a missing file lets the second one be tried, an empty one ends the
    // search.
    if (content == nullptr)
        return;
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of this statement, so the content is on disk
    // before the lookup opens it.
    std::ofstream(folder / "values", std::ios::binary) << content;
}
} // namespace

TEST_F(VorlaConnectSettingsTest, TheOldUserIdComesFromEitherLegacyValuesFile)
{
    // The "spaced-member" row is valid JSON and still gives no id: the lookup wants the name,
    // colon and opening quote without a gap. An id also needs its closing quote, so "unterminated"
    // gives an empty result and not "abc".
    const LegacyCase cases[] = {
        {"analytics", "{\"userid\":\"abc\",\"x\":1}", nullptr, "abc"},
        {"cloud-only", nullptr, "{\"userid\":\"abc\",\"x\":1}", "abc"},
        {"analytics-first", "{\"userid\":\"first\"}", "{\"userid\":\"second\"}", "first"},
        // An opened file decides even when it holds nothing.
        {"empty-analytics", "", "{\"userid\":\"second\"}", ""},
        {"no-member", "{\"user\":\"abc\",\"x\":1}", nullptr, ""},
        {"spaced-member", "{\"userid\": \"abc\"}", nullptr, ""},
        {"unterminated", "{\"userid\":\"abc", nullptr, ""},
        {"empty-id", "{\"userid\":\"\"}", nullptr, ""},
        {"no-files", nullptr, nullptr, ""},
    };
    FileSystem::Start();
    PlayerSettings* player = ProduceConnectTestObject<PlayerSettings>();
    // GetOldUserId takes no argument; the project id that selects the folder reaches it through
    // the player settings in this slot.
    SetManagerPtrInContext(kPlayerSettings, player);
    const std::filesystem::path root = std::string(std::getenv("HOME")) + "/.local/share/vorla-player/Vorla";
    for (const LegacyCase& c : cases)
    {
        player->cloudProjectId = c.name;
        WriteValues(root / c.name / "Analytics", c.analytics);
        WriteValues(root / c.name / "Cloud" / "Analytics", c.cloudAnalytics);
        EXPECT_EQ(m_Settings->m_VorlaAnalyticsSettings.GetOldUserId(), core::string(c.expected)) << c.name;
    }
    // Emptied before the player settings are destroyed, so the slot does not outlive its object.
    SetManagerPtrInContext(kPlayerSettings, nullptr);
    DestroySingleObject(player);
}

TEST_F(VorlaConnectSettingsTest, TheTypeTreeNamesEveryFieldWithItsTypeAndAlignment)
{
    // Depth, type, name and whether the node aligns after itself; a string is
    // an "Array" of "data" characters that aligns inside its own node.
    struct Node
    {
        int depth;
        const char* type;
        const char* name;
        bool aligns;
    };
    // Depths are relative to the string's own node. The first entry only stands for that node,
    // whose name differs by field, which is why the expansion starts at index 1.
    const Node string[] = {{0, "string", nullptr, false},
                           {1, "Array", "Array", true},
                           {2, "int", "size", false},
                           {2, "char", "data", false}};
    std::vector<Node> expected = {{0, "VorlaConnectSettings", "Base", false}};
    // Appends one expected node, or four for a string. A string at depth 1 becomes a node at depth
    // 1, its "Array" at 2, and "size" and "data" at 3.
    const auto add = [&](int depth, const char* type, const char* name, bool aligns) {
        if (std::strcmp(type, "string") != 0)
        {
            expected.push_back({depth, type, name, aligns});
            return;
        }
        expected.push_back({depth, "string", name, false});
        for (size_t i = 1; i < std::size(string); ++i)
            expected.push_back({depth + string[i].depth, string[i].type, string[i].name, string[i].aligns});
    };
    add(1, "bool", "m_Enabled", false);
    // One-byte flags are stored side by side and only the last of a run aligns, so the string that
    // follows starts on an aligned position.
    add(1, "bool", "m_TestMode", true);
    add(1, "string", "m_TestEventUrl", false);
    add(1, "string", "m_TestConfigUrl", false);
    add(1, "int", "m_TestInitMode", true);
    add(1, "CrashReportingSettings", "CrashReportingSettings", false);
    add(2, "string", "m_EventUrl", false);
    add(2, "string", "m_NativeEventUrl", false);
    add(2, "bool", "m_Enabled", true);
    add(1, "VorlaPurchasingSettings", "VorlaPurchasingSettings", false);
    add(2, "bool", "m_Enabled", false);
    add(2, "bool", "m_TestMode", true);
    add(1, "VorlaAnalyticsSettings", "VorlaAnalyticsSettings", false);
    add(2, "bool", "m_Enabled", false);
    add(2, "bool", "m_InitializeOnStartup", false);
    add(2, "bool", "m_TestMode", true);
    add(2, "string", "m_TestEventUrl", false);
    add(2, "string", "m_TestConfigUrl", false);
    add(1, "VorlaAdsSettings", "VorlaAdsSettings", false);
    add(2, "bool", "m_Enabled", false);
    add(2, "bool", "m_InitializeOnStartup", false);
    add(2, "bool", "m_TestMode", true);
    add(2, "string", "m_GameId", false);
    add(1, "PerformanceReportingSettings", "PerformanceReportingSettings", false);
    add(2, "bool", "m_Enabled", true);

    TypeTree tree(kMemTempAlloc);
    SerializedFile::GenerateTypeTree(*m_Settings, tree, 0);
    const dynamic_array<TypeTreeNode>& nodes = tree.Nodes();
    // The 25 additions hold 7 strings of four nodes and 18 single nodes, which with the root makes
    // 47. The sizes have to agree before the loop, which indexes both lists with the same number.
    ASSERT_EQ(nodes.size(), expected.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        const TypeTreeIterator it(&tree, i);
        const Node& e = expected[i];
        EXPECT_EQ(int(nodes[i].m_Depth), e.depth) << i;
        EXPECT_STREQ(it.Type(), e.type) << i;
        EXPECT_STREQ(it.Name(), e.name) << i;
        EXPECT_EQ((nodes[i].m_MetaFlag & kAlignAfterField) != 0, e.aligns) << i << " " << e.name;
        // No stored version and no flags beyond alignment and the string's own members.
        EXPECT_EQ(nodes[i].m_Version, 1) << i << " " << e.name;
        // The two flags let through besides alignment are not checked any further; a bit outside
        // these three fails.
        EXPECT_EQ(nodes[i].m_MetaFlag & ~uint32_t(kAlignAfterField | kChildAlignsField | kInternalMemberField), 0u)
            << i << " " << e.name;
    }
}
