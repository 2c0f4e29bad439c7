// The realtime GI manager's frame: when it leaves the kit alone, convergence
// with nothing loaded, the thread-count rule's re-preparing, and the realtime
// lightmap records it hands to the lightmap settings.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/Camera/GIRuntimeHooks.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GI/Enlighten/DynamicOutputTextures.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerLoopCallbacks.h"
#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Tests/Runtime/GI/Enlighten/GIManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

using gitests::GIManagerTest;

TEST_F(GIManagerTest, RealtimeLightmapsOffLeaveTheKitAloneAndKeepTheConvergedFlag)
{
    EnlightenRuntimeManager& manager = Manager();
    manager.SetProcessorCount(8);
    manager.Update();
    EXPECT_EQ(nullptr, manager.GetUpdateManager()) << "no kit manager before the first data sync";
    manager.Prepare();
    EXPECT_EQ(1, manager.GetThreadCount());
    EXPECT_FALSE(manager.GetConvergedFlag());

    SetCPUUsage(50);
    GI().m_EnableRealtimeLightmaps = false;
    EXPECT_TRUE(manager.DidUpdateManagerInputsChange());
    manager.Update();
    EXPECT_EQ(1, manager.GetThreadCount());
    EXPECT_FALSE(manager.GetConvergedFlag());

    GI().m_EnableRealtimeLightmaps = true;
    manager.Update();
    EXPECT_EQ(4, manager.GetThreadCount());
    EXPECT_FALSE(manager.DidUpdateManagerInputsChange());
    EXPECT_TRUE(manager.GetConvergedFlag()) << "no systems: converged";
}

TEST_F(GIManagerTest, AtlasesWithoutDataGetBlackTexturesAndOneWarningEach)
{
    EnlightenSceneMapping& mapping = Mapping();
    gitests::AddAtlas(mapping, 8, Hash128(0xA, 0));
    gitests::AddAtlas(mapping, 16, Hash128(0xB, 0));
    gitests::AddSystem(mapping, 0, 0, 0, Hash128(1, 0), Hash128(11, 0));
    gitests::AddSystem(mapping, 1, 0, 0, Hash128(2, 0), Hash128(12, 0));
    LogCapture log;
    Manager().PatchLightmapsOnLightmapSettings();
    const SharedLightmapSettingsData& data = Settings().GetSharedData();
    ASSERT_EQ(2u, data.realtimeLightmapCount);
    for (uint16_t i = 0; i < 2; ++i)
    {
        const RealtimeLightmapIDData& ids = data.GetRealtimeLightmapIDs(i);
        EXPECT_EQ(builtintex::GetBlackTextureID(), ids.lightmap);
        EXPECT_EQ(builtintex::GetBlackTextureID(), ids.directionality);
        EXPECT_EQ(builtintex::GetBlackTextureID(), ids.reserved);
    }
    EXPECT_EQ(2u, log.Count("is missing."));
    EXPECT_TRUE(log.Contains("GI output for inputsystem: " + std::string(Hash128ToString(Hash128(2, 0)).c_str()) +
                             " (" + std::string(Hash128ToString(Hash128(12, 0)).c_str()) + ") is missing."));
}

TEST(DynamicOutputTextures, ARecordInUseRefusesToReleaseItsTextures)
{
    LogCapture log;
    DynamicOutputTextures record;
    record.textures[0].SetInstanceID(12345);
    record.ReleaseTextures();
    EXPECT_TRUE(log.Contains("Attempting to release atlas texture that is in use. Cannot release texture."));
    EXPECT_EQ(12345, record.textures[0].GetInstanceID());
    record.userCount = 0;
    record.textures[0] = PPtr<Texture2D>();
}

namespace
{
// The material budget's clock: each reading advances it by s_ClockStep ns,
// so a step of 8 ms runs the budget out after the first system.
uint64_t s_ClockNow = 0;
uint64_t s_ClockStep = 0;
uint64_t SteppingClock()
{
    return s_ClockNow += s_ClockStep;
}

class GIInputStepsTest : public GIManagerTest
{
protected:
    void SetUp() override
    {
        GIManagerTest::SetUp();
        Manager().SetMaterialClock(&SteppingClock);
        Manager().Prepare();
    }
    // Runs a frame with that many systems waiting for material updates; true
    // when the frame went on past the material step (the environment, which
    // was scheduled anew, was then sent).
    bool Frame(size_t backlog, bool done = true)
    {
        vector_set<Geo::GeoGuid>& scheduled = Manager().GetScheduledMaterialSystems();
        scheduled.clear();
        for (size_t i = 0; i < backlog; ++i)
            scheduled.insert_one(Geo::GeoGuid{i + 1, 0});
        s_ClockStep = done ? 0 : 8000000;
        Manager().ScheduleEnvironmentUpdate();
        Manager().Update();
        return Manager().GetEnvironmentHash() != Hash128(~uint64_t(0), ~uint64_t(0));
    }
};
} // namespace

// The material step's budget rule: a shrinking backlog holds the frame off,
// even past five overruns; otherwise the fifth overrun since the count last
// restarted lets it run and restarts the count, which finishing in time
// does not.
TEST_F(GIInputStepsTest, MaterialOverrunsHoldTheFrameOffUntilTheFifthThatDidNotShrink)
{
    struct Step
    {
        size_t backlog;
        bool done;
        bool ran;
    };
    const Step steps[] = {
        {3, true, true},   {3, false, false}, {3, false, false}, {2, false, false}, {2, false, false},
        {2, false, true},  {2, false, false}, {1, false, false}, {1, false, false}, {1, false, false},
        {1, false, true},  {1, false, false}, {0, true, true},   {4, false, false}, {3, false, false},
        {3, false, false}, {2, false, false}, {2, false, true},
    };
    for (size_t i = 0; i < std::size(steps); ++i)
        EXPECT_EQ(steps[i].ran, Frame(steps[i].backlog, steps[i].done)) << "frame " << i;
}

namespace
{
// 0.9 ms at the start, 8.1 ms after the first system, 8.9 ms after the second.
const uint64_t s_Readings[] = {900000, 8100000, 8900000};
size_t s_NextReading = 0;
uint64_t ReadingClock()
{
    const size_t at = s_NextReading < std::size(s_Readings) ? s_NextReading++ : std::size(s_Readings) - 1;
    return s_Readings[at];
}
} // namespace

// The budget counts whole milliseconds since its start: 7.2 ms after the
// first system leaves time for the second, 8.0 ms after it ends the step.
TEST_F(GIInputStepsTest, TheMaterialBudgetCountsWholeMillisecondsSinceItsStart)
{
    vector_set<Geo::GeoGuid>& scheduled = Manager().GetScheduledMaterialSystems();
    for (uint64_t i = 1; i <= 3; ++i)
        scheduled.insert_one(Geo::GeoGuid{i, 0});
    s_NextReading = 0;
    Manager().SetMaterialClock(&ReadingClock);
    EXPECT_FALSE(Manager().UpdateMaterialsScheduled(8, Mapping()));
    ASSERT_EQ(1u, scheduled.size());
    EXPECT_EQ((Geo::GeoGuid{3, 0}), *scheduled.begin());
}

TEST_F(GIInputStepsTest, AFailedAlbedoHandOverIsReportedAndTheSystemStaysPending)
{
    Manager().GetPendingAlbedoSystems().insert_one(Geo::GeoGuid{7, 0});
    LogCapture log;
    Frame(0);
    EXPECT_TRUE(log.Contains("Failed to apply albedo. SystemCoreData 00000000000000000000000000000000 not found."));
    EXPECT_TRUE(log.Contains("Failed to issue albedo update."));
    EXPECT_EQ(1u, Manager().GetPendingAlbedoSystems().size());
    EXPECT_EQ(1, Manager().GetAlbedoUpdateCount());
    Frame(0);
    EXPECT_EQ(1u, Manager().GetPendingAlbedoSystems().size()) << "tried again next frame";
    EXPECT_EQ(2, Manager().GetAlbedoUpdateCount());
}

// Start-up registers the manager where the engine reaches it: the GI
// interface, the player-loop slot, the lightmap settings' and reflection
// probes' queries and scene loading's two GI steps; shutdown takes all back.
TEST_F(GIManagerTest, StartUpInstallsTheManagerWhereTheEngineCallsItAndShutdownRemovesIt)
{
    // The test process's runtime start-up made one already.
    const bool started = EnlightenRuntimeManager::Get() != nullptr;
    EnlightenRuntimeManager::CleanupClass();
    ASSERT_EQ(nullptr, EnlightenRuntimeManager::Get());
    EnlightenRuntimeManager::InitializeClass();
    EnlightenRuntimeManager* manager = EnlightenRuntimeManager::Get();
    ASSERT_NE(nullptr, manager);
    EXPECT_EQ(static_cast<IEnlighten*>(manager), GetIEnlighten());
    EXPECT_NE(nullptr, gPlayerLoopCallbacks.PostLateUpdate.EnlightenRuntimeUpdate);
    EXPECT_EQ(1.0f, Settings().GetRealtimeLightmapDecodeValues().x) << "RGB9e5 irradiance";
    ASSERT_NE(nullptr, GetGIRuntimeHooks().isConverged);
    EXPECT_TRUE(GetGIRuntimeHooks().isConverged()) << "nothing loaded";

    const LoadModuleHooks& loading = GetLoadModuleHooks();
    ASSERT_NE(nullptr, loading.beginGILoading);
    ASSERT_NE(nullptr, loading.loadLightmapSettingsTimeSliced);
    loading.beginGILoading();
    EXPECT_TRUE(manager->IsLoading());
    EXPECT_TRUE(loading.loadLightmapSettingsTimeSliced(0, 1, Settings(), 0)) << "no GI data to read";
    EXPECT_FALSE(manager->IsLoading());

    EnlightenRuntimeManager::CleanupClass();
    EXPECT_EQ(nullptr, EnlightenRuntimeManager::Get());
    EXPECT_EQ(nullptr, GetIEnlighten());
    EXPECT_EQ(nullptr, gPlayerLoopCallbacks.PostLateUpdate.EnlightenRuntimeUpdate);
    EXPECT_EQ(nullptr, GetGIRuntimeHooks().isConverged);
    EXPECT_EQ(nullptr, GetLoadModuleHooks().beginGILoading);
    EXPECT_EQ(5.0f, Settings().GetRealtimeLightmapDecodeValues().x);
    if (started)
        EnlightenRuntimeManager::InitializeClass();
}
