// The realtime GI manager's frame: when it leaves the kit alone, convergence
// with nothing loaded, the thread-count rule's re-preparing, and the realtime
// lightmap records it hands to the lightmap settings.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Runtime/GI/Enlighten/DynamicOutputTextures.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tests/Runtime/GI/Enlighten/GIManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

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
