#pragma once
// A realtime GI manager of its own per test, over active lightmap and
// graphics settings, and helpers that fill the active scene mapping.

#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/EnlightenSceneMapping.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tools/GIPrecompute/GIPrecompute.h"

#include <string>

#include <gtest/gtest.h>

#include <memory>

namespace gitests
{
inline void AddAtlas(EnlightenSceneMapping& mapping, int size, const Hash128& hash)
{
    EnlightenSystemAtlasInformation atlas;
    atlas.atlasSize = size;
    atlas.atlasHash = hash;
    atlas.firstSystemId = -1;
    mapping.GetSystemAtlases().push_back(atlas);
}

// The atlas's first system is the first one added to it.
inline void AddSystem(EnlightenSceneMapping& mapping, int atlasIndex, int offsetX, int offsetY,
                      const Hash128& inputHash, const Hash128& radiosityHash)
{
    EnlightenSystemInformation system;
    system.atlasIndex = atlasIndex;
    system.atlasOffsetX = offsetX;
    system.atlasOffsetY = offsetY;
    system.inputSystemHash = inputHash;
    system.radiositySystemHash = radiosityHash;
    EnlightenSystemAtlasInformation& atlas = mapping.GetSystemAtlases()[size_t(atlasIndex)];
    if (atlas.firstSystemId < 0)
        atlas.firstSystemId = int32_t(mapping.GetSystems().size());
    mapping.GetSystems().push_back(system);
    mapping.BuildRemapTables();
}

// A scene of systems "A", "B", ... each one unit quad facing +z with an
// output of size x size texels, written by the precompute into a fresh GI
// folder; probeSets probe sets "P0", ... of two probes each over system A.
struct GIScene
{
    std::string folder;
    GIPrecompute::WrittenScene written;
};
GIScene WriteGIScene(int systems, int size, int probeSets = 0);

// Lists the scene's systems in the mapping, all in one atlas of atlasSize
// placed left to right (or each in an atlas of its own), and its probe sets.
void MapGIScene(EnlightenSceneMapping& mapping, const GIScene& scene, int atlasSize, bool oneAtlas = true);

// A light probes asset holding the scene's probe sets one after another.
LightProbes* NewLightProbesFor(const GIScene& scene);

// The data file of a system or probe set, for tests that remove or copy it.
std::string GIDataFilePath(const GIScene& scene, const Hash128& hash, const char* extension);

class GIManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graphicstests::EnsureGraphicsObjectClasses();
        GetGraphicsCaps().supportsTextureFormat[kTexFormatRGB9e5Float] = true;
        m_Graphics = NewPlayerTestObject<GraphicsSettings>();
        SetManagerPtrInContext(kGraphicsSettings, m_Graphics);
        m_Settings = NewPlayerTestObject<LightmapSettings>();
        m_Settings->Reset();
        SetManagerPtrInContext(kLightmapSettings, m_Settings);
        m_Manager = std::make_unique<EnlightenRuntimeManager>();
        // A loaded machine must not spend the frame's material budget; tests
        // of the budget set a clock of their own.
        m_Manager->SetMaterialClock(+[]() -> uint64_t { return 0; });
    }
    void TearDown() override
    {
        m_Manager.reset();
        SetManagerPtrInContext(kLightmapSettings, nullptr);
        SetManagerPtrInContext(kGraphicsSettings, nullptr);
        DestroySingleObject(m_Settings);
        DestroySingleObject(m_Graphics);
    }

    EnlightenRuntimeManager& Manager() { return *m_Manager; }
    LightmapSettings& Settings() { return *m_Settings; }
    EnlightenSceneMapping& Mapping() { return m_Settings->GetEnlightenSceneMapping(); }
    GISettings& GI() { return m_Settings->GetWritableGISettings(); }
    void SetCPUUsage(int percent)
    {
        m_Graphics->GetTierSettings(int(GetGraphicsCaps().activeTier)).realtimeGICPUUsage = percent;
    }

    GraphicsSettings* m_Graphics = nullptr;
    LightmapSettings* m_Settings = nullptr;
    std::unique_ptr<EnlightenRuntimeManager> m_Manager;
};
} // namespace gitests
