// Scene data syncs through the manager: what a sync after an unload leaves.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Tests/Runtime/GI/Enlighten/GIManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

using gitests::GIManagerTest;
using gitests::GIScene;

TEST_F(GIManagerTest, ASyncAfterAnUnloadDropsThatScenesSystemsAndData)
{
    const GIScene scene = gitests::WriteGIScene(2, 4, 1);
    gitests::MapGIScene(Mapping(), scene, 16, false);
    const Hash128 kept = scene.written.systems[0].radiositySystemHash;
    const Hash128 unloaded = scene.written.systems[1].radiositySystemHash;
    const Hash128 probeSet = scene.written.probeSets[0].hash;
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    ASSERT_TRUE(Manager().HasSystem(kept));
    ASSERT_TRUE(Manager().HasSystem(unloaded));
    ASSERT_NE(nullptr, Manager().GetDataManager().GetSystemData(unloaded));
    ASSERT_NE(nullptr, Manager().GetDataManager().GetProbeSetData(probeSet));

    // The lightmap settings erased the unloaded scene's block from the mapping.
    Mapping() = EnlightenSceneMapping();
    gitests::AddAtlas(Mapping(), 16, Hash128(0xA71A5, 0));
    gitests::AddSystem(Mapping(), 0, 0, 0, scene.written.systems[0].inputSystemHash, kept);
    LogCapture log;
    Manager().SyncRuntimeData(1, false, core::string());
    // Nothing new is read (the kit's worker threads may still be printing their start).
    EXPECT_FALSE(log.Contains("Failed")) << log.Text();
    EXPECT_TRUE(Manager().HasSystem(kept));
    EXPECT_FALSE(Manager().HasSystem(unloaded));
    EXPECT_EQ(1u, Manager().GetSystems().size());
    EXPECT_NE(nullptr, Manager().GetDataManager().GetSystemData(kept));
    EXPECT_EQ(nullptr, Manager().GetDataManager().GetSystemData(unloaded));
    EXPECT_EQ(nullptr, Manager().GetDataManager().GetProbeSetData(probeSet));
    EXPECT_EQ(1u, Manager().GetDataManager().GetLoadedSystems().size());
    EXPECT_EQ(0u, Manager().GetDataManager().GetLoadedProbeSets().size());
}
