/*
 * Tests a store of precomputed GI data against real files, which the fixture writes to a test
 * folder for a scene of two systems and one probe set. Loading puts entries on a pending list,
 * AppendPending moves them to the loaded list, and purging drops those no longer wanted. The load
 * calls take a budget in milliseconds and return what is left of it. Time comes from a fake clock
 * kept in globals, so each test starts by resetting it and sets the step it needs.
 */
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/Enlighten/RadiosityDataManager.h"
#include "Runtime/GI/GIDataFiles.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/TempFolder.h"
#include "Tools/GIPrecompute/GIPrecompute.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace
{
// The floor lies in the plane y = 0 and the wall in x = 0, meeting along the z axis, with both
// probes in the corner between them. The tests rely on the 4 x 4 outputs and on the second probe's
// y of 0.3.
const char* const kScene = R"(
system floor 4 4 0.8 0.6 0.4
quad 0 0 0  0 0 1  1 0 0  0 0 1 1
system wall 4 4 0.5 0.5 0.5
quad 0 0 0  0 1 0  0 0 1  0 0 1 1
probeset probes floor
probe 0.5 0.5 0.5
probe 0.2 0.3 0.2
)";

// A fake monotonic clock: every reading advances it by g_Step milliseconds.
uint64_t g_Now = 0;
uint64_t g_Step = 0;
uint64_t FakeClock()
{
    // Two readings in a row differ by exactly g_Step, so a step of 50 makes a span between them 50
    // ms long. With a step of 0 time stands still and loading uses up no budget.
    g_Now += g_Step;
    return g_Now;
}

class RadiosityDataManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Folder = MakeTestFolder("gidata");
        GIPrecompute::SceneDesc scene;
        std::string error;
        ASSERT_TRUE(GIPrecompute::ParseScene(kScene, scene, error)) << error;
        ASSERT_TRUE(GIPrecompute::WriteScene(scene, m_Folder, m_Written, error)) << error;
        // Systems are requested by radiosity hash. The input hash is stored inside the data and is
        // checked separately.
        for (const auto& system : m_Written.systems)
            m_Systems.push_back(system.radiositySystemHash);
        m_ProbeSets.push_back(m_Written.probeSets[0].hash);
        g_Now = 0;
        g_Step = 0;
        m_Store.SetClock(&FakeClock);
    }

    std::string FilePath(const Hash128& hash, const char* extension) const
    {
        return m_Folder + "/" + GetRelativeHashFilePath(hash, extension).c_str();
    }

    std::string m_Folder;
    GIPrecompute::WrittenScene m_Written;
    SortedHashArray<Hash128> m_Systems;
    SortedHashArray<Hash128> m_ProbeSets;
    // Made anew for each test along with the fixture, so nothing loaded by one test is present in
    // the next.
    RadiosityDataManager m_Store;
};
} // namespace

TEST_F(RadiosityDataManagerTest, LoadsEverySystemAndProbeSetThenAppends)
{
    LogCapture log;
    // The clock stands still, so the whole budget of 100 comes back although files were read.
    EXPECT_EQ(100, m_Store.LoadSystemsData(m_Folder.c_str(), m_Systems, 100));
    EXPECT_EQ(100, m_Store.LoadProbeSetsData(m_Folder.c_str(), m_ProbeSets, 100));
    EXPECT_EQ("", log.Text());
    EXPECT_EQ(2u, m_Store.GetPendingSystems().size());
    EXPECT_EQ(1u, m_Store.GetPendingProbeSets().size());
    // Until this call the new entries are only pending; it empties that list into the loaded one.
    m_Store.AppendPending();
    EXPECT_EQ(0u, m_Store.GetPendingSystems().size());
    EXPECT_EQ(2u, m_Store.GetLoadedSystems().size());
    EXPECT_EQ(1u, m_Store.GetLoadedProbeSets().size());

    const GIPrecompute::WrittenSystem& floor = m_Written.systems[0];
    SystemCoreData* data = m_Store.GetSystemData(floor.radiositySystemHash);
    ASSERT_NE(nullptr, data);
    EXPECT_NE(nullptr, data->inputWorkspace);
    EXPECT_NE(nullptr, data->visibilityData);
    EXPECT_NE(nullptr, data->materialData);
    ASSERT_NE(nullptr, data->radiosityCore);
    EXPECT_EQ(uint32_t(floor.pointCount), data->radiosityCore->m_PointCount);
    ASSERT_NE(nullptr, data->rgbxTexture);
    EXPECT_EQ(4, data->rgbxTexture->GetWidth());
    ASSERT_NE(nullptr, data->chartMask);
    EXPECT_EQ(16, data->chartMask->width * data->chartMask->height);
    // The entry is found by its radiosity hash, but the core's GUID is the 16 bytes of the
    // system's input hash.
    EXPECT_EQ(0, std::memcmp(&data->radiosityCore->m_Header.m_Guid, &floor.inputSystemHash, 16));

    // The material buffers are made on first use, sized by the albedo image.
    int width = 0, height = 0;
    EXPECT_TRUE(data->GetAlbedoSize(width, height));
    EXPECT_EQ(4, width);
    EXPECT_NE(nullptr, data->GetAlbedoBuffer());
    EXPECT_NE(nullptr, data->albedoTextureData);
    EXPECT_NE(nullptr, data->emissiveTextureData);
    EXPECT_NE(nullptr, data->dynamicMaterialWorkspace);

    ProbeSetData* probes = m_Store.GetProbeSetData(m_ProbeSets[0]);
    ASSERT_NE(nullptr, probes);
    ASSERT_NE(nullptr, probes->positions);
    ASSERT_EQ(2u, probes->positions->positions.size());
    EXPECT_FLOAT_EQ(0.3f, probes->positions->positions[1].y);

    // Present data costs nothing and is not read again.
    g_Step = 50;
    // The call sees one clock step pass, so 100 - 50 = 50 is left.
    EXPECT_EQ(50, m_Store.LoadSystemsData(m_Folder.c_str(), m_Systems, 100));
}

TEST_F(RadiosityDataManagerTest, ZeroBudgetStopsAfterTheFirstSystemRead)
{
    // The budget is checked after a read, not before it, so even a budget of 0 gets one system
    // loaded per call and repeated calls make progress.
    EXPECT_EQ(-1, m_Store.LoadSystemsData(m_Folder.c_str(), m_Systems, 0));
    EXPECT_EQ(1u, m_Store.GetSystemEntryCount());
    EXPECT_EQ(1u, m_Store.GetPendingSystems().size());
    EXPECT_NE(nullptr, m_Store.GetSystemData(m_Systems[0]));
    // The next call goes on with the one still missing.
    EXPECT_EQ(-1, m_Store.LoadSystemsData(m_Folder.c_str(), m_Systems, 0));
    EXPECT_EQ(2u, m_Store.GetPendingSystems().size());
}

TEST_F(RadiosityDataManagerTest, ExactlyUsedBudgetAnswersFalseThenTrue)
{
    ASSERT_EQ(100, m_Store.LoadSystemsData(m_Folder.c_str(), m_Systems, 100));
    ASSERT_EQ(100, m_Store.LoadProbeSetsData(m_Folder.c_str(), m_ProbeSets, 100));
    // Everything present, but the clock says the systems used all 10 ms.
    g_Step = 10;
    // 10 - 10 leaves 0, and only time above 0 counts as finished, so the answer is false even with
    // all data present. With the clock stopped the next call keeps its 10 ms and answers true.
    EXPECT_FALSE(m_Store.LoadDataTimeSliced(10, m_Folder.c_str(), m_Systems, m_ProbeSets));
    g_Step = 0;
    EXPECT_TRUE(m_Store.LoadDataTimeSliced(10, m_Folder.c_str(), m_Systems, m_ProbeSets));
}

TEST_F(RadiosityDataManagerTest, BudgetOfZeroStillCompletes)
{
    // Without a floor on the budget the remaining time is never above 0 and
    // an asynchronous load would never finish integrating.
    bool done = false;
    // The limit of five calls makes a load that never finishes fail the test instead of hanging
    // it.
    for (int call = 0; call < 5 && !done; ++call)
        done = m_Store.LoadDataTimeSliced(0, m_Folder.c_str(), m_Systems, m_ProbeSets);
    EXPECT_TRUE(done);
    EXPECT_EQ(2u, m_Store.GetPendingSystems().size());
    EXPECT_EQ(1u, m_Store.GetPendingProbeSets().size());
    // With everything already present, a zero or negative budget must finish within a single call.
    for (int budget : {0, -5})
        EXPECT_TRUE(m_Store.LoadDataTimeSliced(budget, m_Folder.c_str(), m_Systems, m_ProbeSets)) << budget;
}

// A missing file is reported by the opening with both paths tried and then by
// the read, a file that does not parse by the read alone; either way the
// system is reported and loses what was read for it.
TEST_F(RadiosityDataManagerTest, MissingOrTruncatedRgbDropsTheSystemAndIsReported)
{
    const Hash128 broken = m_Systems[0];
    const std::string relative = GetRelativeHashFilePath(broken, "rgb").c_str();
    const std::string rgbPath = FilePath(broken, "rgb");
    const std::string opening = "Failed opening GI file at relative path: '" + relative + "'. Absolute path: '" +
                                m_Folder + "/" + relative + "'.\n";
    const std::string reading = "Failed reading from: '" + relative + "'.\n";
    const std::string failed =
        "Failed loading Enlighten system data for hash: 0x" + std::string(Hash128ToString(broken).c_str());
    // Read before the loop, because the first case deletes the file and the second writes it back
    // without its last four bytes.
    std::string whole;
    {
        std::ifstream in(rgbPath, std::ios::binary);
        whole.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Makes sure the file is long enough for the cut of four bytes to leave a real but incomplete
    // file.
    ASSERT_GT(whole.size(), 16u);

    const struct
    {
        bool missing;
        size_t openings;
    } cases[] = {{true, 1}, {false, 0}};
    for (const auto& c : cases)
    {
        // The temporary stream is closed at the end of its statement, so the shortened file is
        // complete on disk before the store opens it.
        if (c.missing)
            std::filesystem::remove(rgbPath);
        else
            std::ofstream(rgbPath, std::ios::binary) << whole.substr(0, whole.size() - 4);
        // A new store for each case; the partial entry left by the first would otherwise count as
        // present in the second.
        RadiosityDataManager store;
        store.SetClock(&FakeClock);
        LogCapture log;
        // One system failing neither ends the call nor uses up its budget, so the other one is
        // still loaded.
        EXPECT_GT(store.LoadSystemsData(m_Folder.c_str(), m_Systems, 100), 0);
        const std::string text = log.Text();
        const size_t readAt = text.find(reading);
        const size_t failedAt = text.find(failed);
        ASSERT_NE(std::string::npos, readAt) << text;
        ASSERT_NE(std::string::npos, failedAt) << text;
        EXPECT_LT(readAt, failedAt);
        EXPECT_EQ(1u, log.Count(reading)) << text;
        EXPECT_EQ(c.openings, log.Count(opening)) << text;
        if (c.missing)
        {
            EXPECT_LT(text.find(opening), readAt);
        }
        // Counted without the hash, so this also shows that the intact system reported no failure.
        EXPECT_EQ(1u, log.Count("Failed loading Enlighten system data"));

        // Only the other system is pending; what was read for the broken one is gone.
        EXPECT_EQ(1u, store.GetPendingSystems().size());
        EXPECT_EQ(m_Systems[1], store.GetPendingSystems()[0]);
        const SystemCoreData* data = store.GetSystemData(broken);
        ASSERT_NE(nullptr, data) << "the material data read after the failure stays, unlisted";
        EXPECT_EQ(nullptr, data->inputWorkspace);
        EXPECT_EQ(nullptr, data->visibilityData);
        EXPECT_EQ(nullptr, data->radiosityCore);
        EXPECT_EQ(nullptr, data->rgbxTexture);
        // The partial entry is not read again; purging what the kit lacks removes it.
        store.AppendPending();
        // The predicate tells which systems the kit holds, here just the intact one. The broken
        // entry is on no list, so it is found only by going through the stored entries.
        store.PurgeDanglingSystems([&](const Hash128& hash) { return hash == m_Systems[1]; });
        EXPECT_EQ(nullptr, store.GetSystemData(broken));
        EXPECT_NE(nullptr, store.GetSystemData(m_Systems[1]));
    }
}

TEST_F(RadiosityDataManagerTest, PositionsCountBeyondTheFileLeavesNoProbeSet)
{
    // At 16 bytes a position, 0x08000000 positions come to 2^31 bytes, one more than a signed
    // 32-bit size can hold. The file really holds two, so 3 is the smallest count that is too
    // large.
    const struct
    {
        uint32_t count;
        const char* what;
    } cases[] = {{3, "one position more than stored"}, {0x08000000u, "2^31 bytes claimed"}};
    for (const auto& c : cases)
    {
        {
            // Opening for both reading and writing keeps the contents, so only the leading
            // four-byte count is replaced; opening for writing alone would empty the file. The
            // inner scope closes the stream before the store reads.
            std::fstream pos(FilePath(m_ProbeSets[0], "pos"), std::ios::in | std::ios::out | std::ios::binary);
            pos.write(reinterpret_cast<const char*>(&c.count), 4);
        }
        LogCapture log;
        RadiosityDataManager store;
        EXPECT_FALSE(store.AddProbeSetData(m_Folder.c_str(), m_ProbeSets[0])) << c.what;
        EXPECT_EQ(nullptr, store.GetProbeSetData(m_ProbeSets[0])) << c.what;
        // A failed set must not be pending either, or AppendPending would list a hash without
        // data.
        EXPECT_EQ(0u, store.GetPendingProbeSets().size());
        EXPECT_TRUE(log.Contains("Failed reading from: '" +
                                 std::string(GetRelativeHashFilePath(m_ProbeSets[0], "pos").c_str()) + "'.\n"));
    }
}

TEST_F(RadiosityDataManagerTest, PurgeRemovesWhatIsNoLongerWanted)
{
    m_Store.LoadSystemsData(m_Folder.c_str(), m_Systems, 100);
    m_Store.LoadProbeSetsData(m_Folder.c_str(), m_ProbeSets, 100);
    m_Store.AppendPending();
    // The list names what to keep, not what to remove, so system 0 goes because it is absent from
    // it.
    SortedHashArray<Hash128> wanted;
    wanted.push_back(m_Systems[1]);
    m_Store.PurgeSystems(wanted);
    EXPECT_EQ(nullptr, m_Store.GetSystemData(m_Systems[0]));
    EXPECT_NE(nullptr, m_Store.GetSystemData(m_Systems[1]));
    EXPECT_EQ(1u, m_Store.GetLoadedSystems().size());
    // An empty list keeps nothing, so every loaded probe set is removed.
    m_Store.PurgeProbeSets(SortedHashArray<Hash128>());
    EXPECT_EQ(nullptr, m_Store.GetProbeSetData(m_ProbeSets[0]));
    EXPECT_EQ(0u, m_Store.GetLoadedProbeSets().size());
}
