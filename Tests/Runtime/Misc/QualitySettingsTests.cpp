/*
 * Covers the quality levels from their defaults through clamping, application and use by the
 * player loop to their stored form. The fixture gives each test a fresh QualitySettings with the
 * default levels, in-memory preferences and hooks that write every applied setting as text into
 * g_Applied, so tests can compare what was applied and in which order. The serialization tests
 * build the expected bytes by hand or write records in an older layout and read them back. The
 * fixture does not register its object as the manager; tests that need the player loop to see it
 * do so themselves, and TearDown clears the slot.
 */
#include "Runtime/Misc/QualitySettings.h"

#include "Runtime/File/AsyncReadManager.h"
#include "Runtime/Graphics/ScreenManager.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerPrefsInterface.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/StdConverters.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tools/SerializedFileWriter/SerializedFileWriter.h"
#include "Tests/Support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
// Preferences held in memory, as a test installs them.
class MemoryPlayerPrefs : public PlayerPrefsInterface
{
public:
    // Strings are not stored: writing reports success and reading hands back the default. Only the
    // integers in the map can be set by a test.
    bool SetString(const core::string&, const core::string&) override { return true; }
    core::string GetString(const core::string&, const core::string& defaultValue) override { return defaultValue; }
    int32_t GetInt(const core::string& key, int32_t defaultValue) override
    {
        // find is used because operator[] would insert a zero for a missing key, and the caller's
        // default would be lost.
        auto found = ints.find(key.c_str());
        return found != ints.end() ? found->second : defaultValue;
    }
    bool Sync() override { return true; }

    std::map<std::string, int32_t> ints;
};

// Global because the hooks are lambdas without captures. SetUp empties it, and tests clear it
// again when only later calls should count.
std::vector<std::string> g_Applied;

class QualitySettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsurePlayerObjectClasses();
        g_Applied.clear();
        // Value-initialised, so a hook that is not assigned below is empty and not garbage.
        QualitySettingsHooks hooks{};
        hooks.setAnisoLimit = [](int mode) { g_Applied.push_back("aniso " + std::to_string(mode)); };
        hooks.setMasterTextureLimit = [](int limit, bool reload) {
            g_Applied.push_back("texture " + std::to_string(limit) + (reload ? " reload" : ""));
        };
        hooks.setLODBias = [](float bias) { g_Applied.push_back("bias " + std::to_string(bias)); };
        hooks.setMaximumLODLevel = [](int level) { g_Applied.push_back("maxlod " + std::to_string(level)); };
        hooks.reapplyRequestedResolution = [] { g_Applied.push_back("resolution"); };
        SetQualitySettingsHooks(hooks);
        // Hands out a pointer to a fixture member, so TearDown has to withdraw it before the
        // fixture is destroyed.
        SetPlayerPrefsInterface(&m_Prefs);
        m_Quality = static_cast<QualitySettings*>(
            Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemManager, kCreateObjectDefault));
        // Fills in the six default levels and makes index 5 current, which the tests take as their
        // starting point.
        m_Quality->Reset();
    }
    void TearDown() override
    {
        // The slot is cleared before the object is destroyed, so that the manager pointer never
        // names a deleted object. Tests that did not register the object are unaffected.
        SetManagerPtrInContext(kQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        SetPlayerPrefsInterface(nullptr);
        SetQualitySettingsHooks(QualitySettingsHooks{});
    }

    MemoryPlayerPrefs m_Prefs;
    QualitySettings* m_Quality = nullptr;
};

TEST_F(QualitySettingsTest, ResetBuildsTheSixDefaultLevels)
{
    const QualitySettings::QualitySettingsArray& levels = m_Quality->GetQualitySettings();
    ASSERT_EQ(levels.size(), 6u);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 5);
    struct Row
    {
        int pixelLights, shadows, cascades, blendWeights, aa, vsync, budget;
        float distance, lodBias;
        bool highDetail;
    };
    // The values follow the field order of Row. The third row, for instance, reads one pixel
    // light, shadows 1, one cascade, two blend weights, no anti-aliasing, v-sync 1, a ray budget
    // of 64, distance 20 and LOD bias 0.7. Later tests rely on these numbers when they pick a
    // level by index.
    const Row rows[6] = {{0, 0, 1, 1, 0, 0, 4, 15, 0.3f, false},     {0, 0, 1, 2, 0, 0, 16, 20, 0.4f, false},
                         {1, 1, 1, 2, 0, 1, 64, 20, 0.7f, false},    {2, 2, 2, 2, 0, 1, 256, 40, 1.0f, true},
                         {3, 2, 2, 4, 2, 1, 1024, 70, 1.5f, true},   {4, 2, 4, 4, 2, 1, 4096, 150, 2.0f, true}};
    for (int i = 0; i < 6; ++i)
    {
        const QualitySettings::QualitySetting& l = levels[i];
        EXPECT_EQ(l.name, core::string(kDefaultQualityLevelNames[i]));
        EXPECT_EQ(l.pixelLightCount, rows[i].pixelLights) << i;
        EXPECT_EQ(l.shadows, rows[i].shadows) << i;
        EXPECT_EQ(l.shadowCascades, rows[i].cascades) << i;
        EXPECT_EQ(l.blendWeights, rows[i].blendWeights) << i;
        EXPECT_EQ(l.antiAliasing, rows[i].aa) << i;
        EXPECT_EQ(l.vSyncCount, rows[i].vsync) << i;
        EXPECT_EQ(l.particleRaycastBudget, rows[i].budget) << i;
        EXPECT_EQ(l.shadowDistance, rows[i].distance) << i;
        EXPECT_EQ(l.lodBias, rows[i].lodBias) << i;
        EXPECT_EQ(l.realtimeReflectionProbes, rows[i].highDetail) << i;
        // Only the lowest level has a texture quality other than 0.
        EXPECT_EQ(l.textureQuality, i == 0 ? 1 : 0) << i;
        EXPECT_EQ(l.shadowProjection, 1);
        EXPECT_EQ(l.shadowCascade2Split, 1.0f / 3.0f);
        EXPECT_EQ(l.shadowCascade4Split, Vector3f(2.0f / 30.0f, 0.2f, 14.0f / 30.0f));
    }
}

TEST_F(QualitySettingsTest, EmptyListGetsTheHighLevel)
{
    m_Quality->GetQualitySettings().clear();
    // Index 3 has nothing to point at in an empty list. The check has to add a level and also
    // bring the index back to 0.
    m_Quality->SetCurrentIndexForLoad(3);
    m_Quality->CheckConsistency();
    ASSERT_EQ(m_Quality->GetQualitySettings().size(), 1u);
    EXPECT_EQ(m_Quality->GetCurrent().name, core::string("High"));
    // The same budget as default level 3 in the table of the test above.
    EXPECT_EQ(m_Quality->GetCurrent().particleRaycastBudget, 256);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 0);
}

TEST_F(QualitySettingsTest, CheckConsistencyClampsEveryField)
{
    struct Case
    {
        int cascades, cascadesOut, aa, aaOut, weights, weightsOut;
        float lodBias, lodBiasOut;
    };
    // Each value is followed by what it must become. Cascades and blend weights of 3 drop to 2, 0
    // rises to 1 and 9 falls to 4. Anti-aliasing goes down to the next of 0, 2, 4 and 8, so 3
    // gives 2, 6 gives 4, 16 gives 8 and 1 gives 0. The LOD bias has a floor of 0.01, which lifts
    // 0.0 and -1.0 and leaves 0.02 alone.
    const Case cases[] = {
        {3, 2, 3, 2, 3, 2, 0.0f, 0.01f},   {0, 1, 6, 4, 0, 1, 0.01f, 0.01f},
        {9, 4, 16, 8, 9, 4, 0.02f, 0.02f}, {2, 2, 1, 0, 2, 2, -1.0f, 0.01f},
    };
    QualitySettings::QualitySettingsArray& levels = m_Quality->GetQualitySettings();
    levels.resize_initialized(4);
    for (size_t i = 0; i < 4; ++i)
    {
        levels[i].shadowCascades = cases[i].cascades;
        levels[i].antiAliasing = cases[i].aa;
        levels[i].blendWeights = cases[i].weights;
        levels[i].lodBias = cases[i].lodBias;
    }
    // Each field of this level lies beyond one end of its range. Negative values must come back as
    // 0 and large ones as the upper limit, such as shadows from 7 to 2 and texture quality from 11
    // to 10.
    levels[0].pixelLightCount = -3;
    levels[0].shadows = 7;
    levels[0].shadowResolution = -1;
    levels[0].shadowProjection = 5;
    levels[0].shadowDistance = -2.0f;
    levels[0].shadowNearPlaneOffset = -1.0f;
    levels[0].textureQuality = 11;
    levels[0].anisotropicTextures = 3;
    levels[0].vSyncCount = 5;
    levels[0].maximumLODLevel = 8;
    // Past the end of four levels, so it must be clamped to the last index, 3.
    m_Quality->SetCurrentIndexForLoad(9);
    m_Quality->CheckConsistency();

    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(levels[i].shadowCascades, cases[i].cascadesOut) << i;
        EXPECT_EQ(levels[i].antiAliasing, cases[i].aaOut) << i;
        EXPECT_EQ(levels[i].blendWeights, cases[i].weightsOut) << i;
        EXPECT_EQ(levels[i].lodBias, cases[i].lodBiasOut) << i;
    }
    EXPECT_EQ(levels[0].pixelLightCount, 0);
    EXPECT_EQ(levels[0].shadows, 2);
    EXPECT_EQ(levels[0].shadowResolution, 0);
    EXPECT_EQ(levels[0].shadowProjection, 1);
    EXPECT_EQ(levels[0].shadowDistance, 0.0f);
    EXPECT_EQ(levels[0].shadowNearPlaneOffset, 0.0f);
    EXPECT_EQ(levels[0].textureQuality, 10);
    EXPECT_EQ(levels[0].anisotropicTextures, 2);
    EXPECT_EQ(levels[0].vSyncCount, 4);
    EXPECT_EQ(levels[0].maximumLODLevel, 7);
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 3);
}

TEST_F(QualitySettingsTest, AwakeTakesTheClampedPreferenceAndAppliesTheLevel)
{
    struct Case
    {
        bool hasPreference;
        int32_t preference;
        int expected;
    };
    // The rows run in order on the same object. 17 is clamped to 5 and -2 to 0. The last row has
    // no preference and expects the index 2 that the row before it left, so reordering the rows
    // would change its result.
    const Case cases[] = {{true, 17, 5}, {true, -2, 0}, {true, 2, 2}, {false, 0, 2}};
    for (const Case& c : cases)
    {
        m_Prefs.ints.clear();
        if (c.hasPreference)
            m_Prefs.ints["VorlaGraphicsQuality"] = c.preference;
        m_Quality->AwakeFromLoad(kDidLoadFromDisk);
        EXPECT_EQ(m_Quality->GetCurrentIndex(), c.expected) << c.preference;
    }

    g_Applied.clear();
    m_Quality->GetCurrent().maximumLODLevel = 0;
    // The level asks for 0 and the stripped level is 2; the larger one is expected to reach the
    // hook, as "maxlod 2".
    m_Quality->SetStrippedMaximumLODLevel(2);
    // An index of -1 keeps the current level, here 2, as the bias of 0.7 in the expected list
    // shows. With false, no "resolution" entry appears.
    m_Quality->ApplySettings(-1, false);
    // The bias goes through std::to_string on both sides, so the texts match however the float is
    // printed.
    const std::vector<std::string> expected = {"aniso 1", "texture 0 reload", "bias " + std::to_string(0.7f), "maxlod 2"};
    EXPECT_EQ(g_Applied, expected);
}

TEST_F(QualitySettingsTest, ExpensiveSettingsOnlyWhenAntiAliasingOrVSyncDiffer)
{
    // Levels 4 and 5 both have anti-aliasing 2 and v-sync 1, so moving between them leaves the
    // resolution alone even with expensive changes allowed. Level 1 has 0 for both, so the next
    // call reapplies it once.
    m_Quality->SetCurrentIndexForLoad(4);
    g_Applied.clear();
    m_Quality->ApplySettings(5, true);
    EXPECT_EQ(std::count(g_Applied.begin(), g_Applied.end(), "resolution"), 0);
    m_Quality->ApplySettings(1, true);
    EXPECT_EQ(std::count(g_Applied.begin(), g_Applied.end(), "resolution"), 1);
    // The level is unchanged and expensive changes are not allowed, so the count stays at 1.
    m_Quality->ApplySettings(1, false);
    EXPECT_EQ(std::count(g_Applied.begin(), g_Applied.end(), "resolution"), 1);
}

TEST_F(QualitySettingsTest, TemporaryShadowDistanceAndTheLoopsVSyncCount)
{
    // A negative distance is raised to 0 and not taken as a request to drop the temporary value.
    m_Quality->SetShadowDistanceTemporarily(-5.0f);
    EXPECT_EQ(m_Quality->GetShadowDistanceForRendering(), 0.0f);
    m_Quality->SetShadowDistanceTemporarily(30.0f);
    EXPECT_EQ(m_Quality->GetShadowDistanceForRendering(), 30.0f);

    // Even an empty set of services must leave callable functions behind. As no quality settings
    // are registered yet, the v-sync count is reported as -1.
    SetPlayerLoopServices(PlayerLoopServices{});
    EXPECT_EQ(GetPlayerLoopServices().getVSyncCount(), -1);
    EXPECT_TRUE(GetPlayerLoopServices().isWorldPlaying());
    // From here the count is read from the registered object at each call, so it follows the
    // current level: 0 for level 0 and 1 for level 3.
    SetManagerPtrInContext(kQualitySettings, m_Quality);
    m_Quality->SetCurrentIndexForLoad(0);
    EXPECT_EQ(GetPlayerLoopServices().getVSyncCount(), 0);
    m_Quality->SetCurrentIndexForLoad(3);
    EXPECT_EQ(GetPlayerLoopServices().getVSyncCount(), 1);
}

} // namespace

extern ScreenManager* gScreenManager;

namespace
{
// A screen with a refresh rate of 120, chosen apart from the fallback of 60 so that the two
// sources give different frame rates.
class FastScreen : public ScreenManager
{
public:
    int GetWidth() const override { return 640; }
    int GetHeight() const override { return 480; }
    Resolution GetCurrentResolution() override { return Resolution{640, 480, 120}; }
};

TEST_F(QualitySettingsTest, TheLoopsFrameRateIsTheScreensRefreshRateOverTheLevelsVSyncCount)
{
    SetPlayerLoopServices(PlayerLoopServices{});
    SetManagerPtrInContext(kQualitySettings, m_Quality);
    auto& levels = m_Quality->GetQualitySettings();
    // With a count of 2 the fallback rate gives 60 / 2 = 30, and the screen below gives 120 / 2 =
    // 60. A count of 0 turns the division off and yields -1.
    levels[2].vSyncCount = 2;
    m_Quality->SetCurrentIndexForLoad(2);
    // Without a screen manager the rate is taken as 60.
    EXPECT_FLOAT_EQ(GetActualTargetFrameRate(), 30.0f);

    FastScreen screen;
    // The global is put back at the end because screen is a local and would leave a dangling
    // pointer to later tests. The checks in between are EXPECT, which do not return early, so the
    // restore is reached even when one fails.
    ScreenManager* previous = gScreenManager;
    gScreenManager = &screen;
    EXPECT_EQ(GetPlayerLoopServices().getScreenRefreshRate(), 120);
    EXPECT_FLOAT_EQ(GetActualTargetFrameRate(), 60.0f);
    levels[2].vSyncCount = 0;
    EXPECT_FLOAT_EQ(GetActualTargetFrameRate(), -1.0f);
    gScreenManager = previous;
}

TEST_F(QualitySettingsTest, ALoadedRecordWithoutLevelsIsRepairedBeforeItWakes)
{
    // The read manager is set up before the persistent manager and taken down after it.
    InitializeAsyncReadManager();
    InitPathNamePersistentManager();
    const std::string folder = MakeTestFolder("quality");
    ASSERT_FALSE(folder.empty());
    const core::string path = core::string(folder.c_str()) + "/globalgamemanagers";
    // Writes a record that is broken on purpose, with no levels and an index of 9.
    // CheckConsistency is not called here, so the repair has to happen while loading.
    m_Quality->GetQualitySettings().clear();
    m_Quality->SetCurrentIndexForLoad(9);
    SerializedFileWriter writer(true);
    writer.AddObject(*m_Quality, kQualitySettings + 1);
    ASSERT_TRUE(writer.WriteToFile(path));

    // The file id must be the one the writer was given above, or the lookup would not name the
    // stored object.
    const int32_t id = GetPersistentManager().GetInstanceIDFromPathAndFileID(path, kQualitySettings + 1);
    // The dynamic_cast gives null both for a failed load and for an object of another type, and
    // the assertion below stops the test in either case.
    QualitySettings* loaded = dynamic_cast<QualitySettings*>(InstanceIDToObject(id));
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->GetQualitySettings().size(), 1u);
    EXPECT_EQ(loaded->GetCurrent().name, core::string("High"));
    EXPECT_EQ(loaded->GetCurrentIndex(), 0);
    // The level was applied on waking.
    EXPECT_NE(std::find(g_Applied.begin(), g_Applied.end(), "texture 0 reload"), g_Applied.end());
    // The loaded object is separate from the fixture's own, which TearDown deletes, so it is
    // destroyed here while the persistent manager still exists.
    DestroySingleObject(loaded);
    CleanupPersistentManager();
    CleanupAsyncReadManager();
}

// Builds the bytes of one stored level by hand, independently of the serializer. The parameters
// stand in stored order, which is why the integers and floats come in several groups: a field
// moved in the layout has to move between or within these lists.
std::vector<uint8_t> LevelBytes(const std::string& name, std::initializer_list<int32_t> ints1, std::initializer_list<float> floats1,
                                std::initializer_list<int32_t> ints2, std::initializer_list<uint8_t> flags,
                                int32_t vsync, float lodBias, std::initializer_list<int32_t> ints3, float dpi)
{
    std::vector<uint8_t> b;
    // Appends the low byte first, so 256 becomes 0, 1, 0, 0.
    auto word = [&b](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto real = [&word](float f) {
        uint32_t bits;
        // Copies the bit pattern; a cast would convert the number and 0.3 would be stored as 0.
        std::memcpy(&bits, &f, 4);
        word(bits);
    };
    word(static_cast<uint32_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
    // Pads the name to a multiple of four bytes. "Very Low" takes 4 bytes of length and 8 of text,
    // so 12 in all and no padding, while a name of three letters would get one zero byte.
    while (b.size() % 4)
        b.push_back(0);
    for (int32_t v : ints1)
        word(static_cast<uint32_t>(v));
    for (float f : floats1)
        real(f);
    for (int32_t v : ints2)
        word(static_cast<uint32_t>(v));
    for (uint8_t f : flags)
        b.push_back(f);
    // The flags take one byte each, so the next integer needs the same alignment; four flags
    // already fill a word.
    while (b.size() % 4)
        b.push_back(0);
    word(static_cast<uint32_t>(vsync));
    real(lodBias);
    for (int32_t v : ints3)
        word(static_cast<uint32_t>(v));
    real(dpi);
    return b;
}

TEST_F(QualitySettingsTest, StoredRecordLaysOutTheLevelsInTheirOrder)
{
    m_Quality->GetQualitySettings().clear();
    m_Quality->GetQualitySettings().push_back(QualitySettings::QualitySetting());
    m_Quality->SetCurrentIndexForLoad(0);
    // Not zero, so that the word after the levels can be told from padding or a default.
    m_Quality->SetStrippedMaximumLODLevel(3);
    // The record starts with the current index, 0, followed by the number of levels, 1, both as
    // four bytes.
    std::vector<uint8_t> expected = {0, 0, 0, 0, 1, 0, 0, 0};
    const std::vector<uint8_t> level =
        LevelBytes("Very Low", {0, 0, 0, 1, 1}, {15.0f, 3.0f, 1.0f / 3.0f, 2.0f / 30.0f, 0.2f, 14.0f / 30.0f},
                   {0, 1, 1, 0, 0}, {0, 0, 0, 0}, 0, 0.3f, {0, 4, 2, 4}, 1.0f);
    expected.insert(expected.end(), level.begin(), level.end());
    // The stripped LOD level of 3 comes after the levels, again low byte first.
    for (uint8_t byte : {3, 0, 0, 0})
        expected.push_back(byte);
    EXPECT_EQ(WriteValue(*m_Quality), expected);

    // A second object without Reset, so the level found in it afterwards comes from the bytes.
    QualitySettings* loaded = static_cast<QualitySettings*>(
        Object::Produce(TypeOf<QualitySettings>(), TypeOf<QualitySettings>(), 0, kMemManager, kCreateObjectDefault));
    EXPECT_EQ(ReadValue(*loaded, expected), expected.size());
    ASSERT_EQ(loaded->GetQualitySettings().size(), 1u);
    EXPECT_EQ(loaded->GetQualitySettings()[0].name, core::string("Very Low"));
    EXPECT_EQ(loaded->GetStrippedMaximumLODLevel(), 3);
    DestroySingleObject(loaded);

    TypeTree tree;
    GenerateTree(*m_Quality, tree);
    EXPECT_EQ(FindNode(tree, "m_QualitySettings/Array/data/softVegetation").GetNode().m_MetaFlag & 1u, 1u);
    EXPECT_STREQ(FindNode(tree, "m_QualitySettings/Array/data").Type(), "QualitySetting");
    EXPECT_STREQ(FindNode(tree, "m_QualitySettings/Array/data/shadowCascade4Split").Type(), "Vector3f");
}

// The version 3 layout: six named records and the default-level keys.
struct QualitySettingsVersion3
{
    // Declared under the name of the real class and not of this struct, as the record is to be
    // read as a QualitySettings.
    DECLARE_SERIALIZE(QualitySettings)
    int32_t current = 0;
    // Differs from current so that the test can tell which key was used: the index read back is
    // expected to be 4, not 0.
    int32_t mobile = 4;
    // Only this one of the named levels is written; the test expects the others to keep their
    // default pixel light counts.
    QualitySettings::QualitySetting good;
};
template<class TransferFunction>
void QualitySettingsVersion3::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(3);
    transfer.Transfer(current, "m_CurrentQuality");
    transfer.Transfer(mobile, "m_DefaultMobileQuality");
    transfer.Transfer(good, "Good");
}

TEST_F(QualitySettingsTest, VersionThreeRecordsReadTheSixNamedLevels)
{
    InitializeStdConverters();
    QualitySettingsVersion3 old;
    // The default for this level is 2, so a 5 after reading can only come from the record.
    old.good.pixelLightCount = 5;
    TypeTree tree;
    GenerateTree(old, tree);
    const std::vector<uint8_t> bytes = WriteValue(old);

    SafeReadValue(*m_Quality, tree, bytes);
    // A fresh set of defaults to compare with, since the levels of m_Quality have been through the
    // read.
    QualitySettings::QualitySettingsArray defaults;
    QualitySettings::InitializeDefaultQualitySettings(defaults);
    const QualitySettings::QualitySettingsArray& levels = m_Quality->GetQualitySettings();
    ASSERT_EQ(levels.size(), 6u);
    // The record named "Good" belongs at index 3.
    EXPECT_EQ(levels[3].pixelLightCount, 5);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(levels[i].shadowProjection, 1) << i;
        if (i != 3)
        {
            EXPECT_EQ(levels[i].pixelLightCount, defaults[i].pixelLightCount) << i;
        }
    }
    EXPECT_EQ(m_Quality->GetCurrentIndex(), 4);
}

// A version 1 level that still has the v-sync switch.
struct LevelVersion1
{
    DECLARE_SERIALIZE(QualitySetting)
    core::string name = "Old";
    // The test writes this as true and as false, which must become a v-sync count of 1 and 0.
    bool syncToVBL = true;
};
template<class TransferFunction>
void LevelVersion1::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(1);
    transfer.Transfer(name, "name");
    transfer.Transfer(syncToVBL, "syncToVBL");
}

TEST_F(QualitySettingsTest, VersionOneLevelsTakeTheirVSyncFromSyncToVBL)
{
    InitializeStdConverters();
    for (bool sync : {true, false})
    {
        LevelVersion1 old;
        old.syncToVBL = sync;
        TypeTree tree;
        GenerateTree(old, tree);
        QualitySettings::QualitySetting level;
        // Neither of the two expected results, so a conversion that leaves the count alone fails
        // for both values of the switch.
        level.vSyncCount = 3;
        SafeReadValue(level, tree, WriteValue(old));
        EXPECT_EQ(level.name, core::string("Old"));
        EXPECT_EQ(level.vSyncCount, sync ? 1 : 0);
    }
}
} // namespace
