// What the realtime GI manager feeds the kit: light records and the light
// set, the bounced colour, the default falloff table, the sky environment and
// the albedo hand-over; read back from the kit's own state.
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"

#include "Platform/Enlighten/EnlightenInternal.h"
#include "Runtime/Camera/GIRuntimeHooks.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GIHashes.h"
#include "Runtime/GI/MetaPass.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/SpookyV2.h"
#include "Tests/Runtime/GI/Enlighten/GIManagerTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

using namespace graphicstests;

namespace
{
// The kit's state behind its update manager, for reading what it was sent.
struct KitState : Enlighten::BaseUpdateManager
{
    static Enlighten::ManagerState& Of(Enlighten::BaseUpdateManager& manager)
    {
        Enlighten::ManagerState* Enlighten::BaseUpdateManager::*state = &KitState::m_State;
        return *(manager.*state);
    }
};

class GIInputsTest : public gitests::GIManagerTest
{
protected:
    void SetUp() override
    {
        GIManagerTest::SetUp();
        EnsureGraphicsObjectClasses();
        if (GetLightManagerPtr() == nullptr)
            LightManager::InitializeClass();
        m_Render = NewPlayerTestObject<RenderSettings>();
        m_Render->Reset();
        SetManagerPtrInContext(kRenderSettings, m_Render);
        Manager().Prepare();
    }
    void TearDown() override
    {
        for (GameObject* go : m_Objects)
            DestroyGameObject(go);
        SetManagerPtrInContext(kRenderSettings, nullptr);
        DestroySingleObject(m_Render);
        GIManagerTest::TearDown();
    }
    Light& NewLight(LightType type, float bounce)
    {
        GameObject* go = NewActiveGameObject("light");
        m_Objects.push_back(go);
        Light* light = AddNew<Light>(*go);
        light->SetType(type);
        light->GetSharedLightData()->bounceIntensity = bounce;
        return *light;
    }
    Enlighten::ManagerState& Kit()
    {
        Manager().GetUpdateManager()->FlushCommands();
        return KitState::Of(*Manager().GetUpdateManager());
    }
    bool KitHas(const Hash128& key)
    {
        const Enlighten::ManagerState& kit = Kit();
        return kit.m_Lights.find(Geo::GeoGuid{key.hashData.u64[0], key.hashData.u64[1]}) != kit.m_Lights.end();
    }
    std::vector<GameObject*> m_Objects;
    RenderSettings* m_Render = nullptr;
};
} // namespace

// Only spot, directional and point lights with a bounce are sent, each as
// the kit's record of its kind.
TEST_F(GIInputsTest, LightsWithABounceAndAKitKindAreSentAsTheirRecords)
{
    struct Case
    {
        LightType type;
        float bounce;
        bool sent;
        int32_t kind;
    };
    const Case cases[] = {
        {kLightDirectional, 0.0f, false, 0},
        {kLightArea, 1.0f, false, 0},
        {kLightDirectional, 1.0f, true, Enlighten::LIGHT_TYPE_DIRECTIONAL},
        {kLightPoint, 1.0f, true, Enlighten::LIGHT_TYPE_POINT},
        {kLightSpot, 2.0f, true, Enlighten::LIGHT_TYPE_SPOT},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        Light& light = NewLight(cases[i].type, cases[i].bounce);
        light.SetSpotAngle(60.0f);
        light.SetRange(7.0f);
        const Hash128 key(100 + i, 1);
        EXPECT_EQ(cases[i].sent, SetEnlightenLight(key, light.GetLightData(), Manager().GetUpdateManager())) << i;
        EXPECT_FALSE(SetEnlightenLight(key, light.GetLightData(), nullptr)) << "no kit manager";
        const Enlighten::ManagerState& kit = Kit();
        auto record = kit.m_Lights.find(Geo::GeoGuid{key.hashData.u64[0], key.hashData.u64[1]});
        ASSERT_EQ(cases[i].sent, record != kit.m_Lights.end()) << i;
        if (!cases[i].sent)
            continue;
        EXPECT_EQ(cases[i].kind, record->second.m_Type) << i;
        if (cases[i].type == kLightSpot)
        {
            EXPECT_FLOAT_EQ(1.0471976f, record->second.m_Spot.m_OuterAngle);
            // 2 atan(tan(30°) × 0.71875)
            EXPECT_FLOAT_EQ(0.78669f, record->second.m_Spot.m_InnerAngle);
            EXPECT_FLOAT_EQ(7.0f, record->second.m_Spot.m_Radius);
            EXPECT_FLOAT_EQ(4.5947938f, record->second.m_Spot.m_Intensity[0]) << "(white × intensity 1 × bounce 2)^2.2";
            EXPECT_FLOAT_EQ(1.0f, record->second.m_Spot.m_Position[3]);
        }
        if (cases[i].type == kLightDirectional)
        {
            const float* d = record->second.m_Directional.m_Direction;
            EXPECT_FLOAT_EQ(1.0f, d[2]) << "the forward axis of an unrotated light";
            EXPECT_FLOAT_EQ(0.0f, d[3]);
            EXPECT_EQ(-1, record->second.m_Directional.m_Reserved);
        }
    }
}

TEST(GIIndirectIntensity, GammaColoursLineariseAfterScalingAndLinearOnesOnlyScale)
{
    struct Case
    {
        float color;
        float intensity;
        float bounce;
        float expected;
    };
    const Case cases[] = {
        {1.0f, 1.0f, 1.0f, 1.0f},
        {0.5f, 2.0f, 1.0f, 1.0f},
        {0.5f, 3.0f, 1.0f, 2.4400616f},
        {0.02f, 1.0f, 1.0f, 0.0015479876f},
        {0.5f, 1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SharedLightData light(kMemGI);
        light.color = ColorRGBAf(c.color, c.color, c.color, 0.5f);
        light.intensity = c.intensity;
        light.bounceIntensity = c.bounce;
        const ColorRGBAf indirect = GetIndirectIntensity(light);
        EXPECT_FLOAT_EQ(c.expected, indirect.r) << c.color << " × " << c.intensity;
        EXPECT_FLOAT_EQ(c.expected, indirect.b);
        EXPECT_FLOAT_EQ(0.5f * c.intensity * c.bounce, indirect.a) << "alpha is not converted";
        EXPECT_EQ(0.0f, GetInnerConeAngle(light)) << "not a spot light";
    }
}

TEST_F(GIInputsTest, WithLinearIntensityTheBounceScalesTheFinalColour)
{
    m_Graphics->SetLightFlags(true, false);
    SharedLightData light(kMemGI);
    light.finalColor = ColorRGBAf(0.25f, 2.0f, 0.5f, 1.0f);
    light.bounceIntensity = 3.0f;
    const ColorRGBAf indirect = GetIndirectIntensity(light);
    EXPECT_FLOAT_EQ(0.75f, indirect.r);
    EXPECT_FLOAT_EQ(6.0f, indirect.g);
    EXPECT_FLOAT_EQ(1.5f, indirect.b);
    EXPECT_FLOAT_EQ(3.0f, indirect.a);
}

// A light the kit refuses stays in the manager's set, so an unchanged light
// is not offered again; a removal takes it out of both.
TEST_F(GIInputsTest, ARefusedLightIsKeptInTheSetAndARemovalLeavesBoth)
{
    Light& unbounced = NewLight(kLightDirectional, 0.0f);
    Light& point = NewLight(kLightPoint, 1.0f);
    point.SetRange(5.0f);
    // Moved after its light data was last refreshed: the record must not
    // carry the old place.
    point.GetGameObject().QueryComponent<Transform>()->SetPosition(Vector3f(1.0f, 2.0f, 3.0f));
    const LightData a{Hash128(1, 2), unbounced.GetInstanceID()};
    const LightData b{Hash128(3, 4), point.GetInstanceID()};
    JobArray<LightData, LightData> add;
    add.additions.push_back(a);
    add.additions.push_back(b);
    Manager().UpdateLights(add);
    EXPECT_EQ(2u, Manager().GetLights().size());
    EXPECT_FALSE(KitHas(a.key)) << "bounce 0";
    ASSERT_TRUE(KitHas(b.key));
    const Enlighten::PointLight& sent = Kit().m_Lights.find(Geo::GeoGuid{3, 4})->second.m_Point;
    const float position[4] = {1.0f, 2.0f, 3.0f, 1.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(position[i], sent.m_Position[i]) << i;
    EXPECT_FLOAT_EQ(5.0f, sent.m_Radius);

    JobArray<LightData, LightData> remove;
    remove.removals.push_back(b);
    Manager().UpdateLights(remove);
    EXPECT_EQ(1u, Manager().GetLights().size());
    EXPECT_NE(Manager().GetLights().end(), Manager().GetLights().find(a.key));
    EXPECT_FALSE(KitHas(b.key));
}

// Entries 2 to 14 sample the engine's attenuation at the kit's squared
// positions; the kit's constructor value of entry 15 stays.
TEST_F(GIInputsTest, TheDefaultFalloffTableIsMadeOnceFromTheAttenuationCurve)
{
    const SharedLightData::FalloffTable& handle = Manager().GetDefaultFalloffTable();
    ASSERT_NE(nullptr, handle.Get());
    EXPECT_EQ(handle.Get(), Manager().GetDefaultFalloffTable().Get()) << "the same table on later calls";
    const float* table = handle.GetInputLightFalloffTable();
    const Enlighten::InputLightFalloffTable kit;
    EXPECT_EQ(0.0f, table[0]);
    EXPECT_EQ(0.0f, table[1]);
    for (int i = 2; i <= 14; ++i)
    {
        const float s = Enlighten::InputLightFalloffTable::g_TableSampleIndices[i];
        const float d = s * s;
        const float expected = d < 0.64f ? 1.0f / (25.0f * d + 1.0f)
                                         : 1.0f / (25.0f * d + 1.0f) * (1.0f - (d - 0.64f) / 0.36f);
        EXPECT_FLOAT_EQ(expected, table[i]) << i;
    }
    EXPECT_EQ(kit.m_Table[15], table[15]);
}

// A light record made while the process's manager runs takes its default
// table, and a point light's kit record carries it.
TEST_F(GIInputsTest, LightsResetToTheRunningManagersTableAndSendIt)
{
    EnlightenRuntimeManager* running = EnlightenRuntimeManager::Get();
    ASSERT_NE(nullptr, running);
    ASSERT_NE(nullptr, GetGIRuntimeHooks().getDefaultFalloffTable);
    Light& point = NewLight(kLightPoint, 1.0f);
    const float* table = point.GetLightData().falloffTable.GetInputLightFalloffTable();
    ASSERT_EQ(running->GetDefaultFalloffTable().GetInputLightFalloffTable(), table);
    const Hash128 key(5, 6);
    ASSERT_TRUE(SetEnlightenLight(key, point.GetLightData(), Manager().GetUpdateManager()));
    const Enlighten::LightRecord& record = Kit().m_Lights.find(Geo::GeoGuid{5, 6})->second;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(table[i], record.m_Point.m_FalloffTable.m_Table[i]) << i;
}

TEST(GILightKey, TheBakeModeHashChainsBakeTypeThenMixedMode)
{
    const LightmapBakeMode mode = LightmapBakeMode::FromMask(uint64_t(1) << 32 | 4);
    EXPECT_EQ(4, mode.lightmapBakeType);
    EXPECT_EQ(1, mode.mixedLightingMode);
    const int32_t ints[2] = {4, 1};
    uint64_t h1 = 0, h2 = 0;
    SpookyHash::Hash128(&ints[0], 4, &h1, &h2);
    SpookyHash::Hash128(&ints[1], 4, &h1, &h2);
    EXPECT_EQ(Hash128(h1, h2), mode.GetHash());
    EXPECT_NE(mode.GetHash(), LightmapBakeMode::FromMask(uint64_t(1) << 32 | 2).GetHash());
}

TEST_F(GIInputsTest, AnAlbedoHandOverWithoutBuffersNamesThemAndFails)
{
    gitests::GIScene scene = gitests::WriteGIScene(1, 4);
    gitests::MapGIScene(Mapping(), scene, 16);
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    ASSERT_EQ(1u, Manager().GetLoadedSystems().size());
    const Geo::GeoGuid guid = Manager().GetLoadedSystems()[0].guid;
    LogCapture log;
    EXPECT_FALSE(Manager().ApplyAlbedoData(guid));
    EXPECT_TRUE(log.Contains("ApplyAlbedo: missing buffer... albedo:")) << "no material update made them yet";
}

// The meta pass gets one record per renderer of the system, with its scale
// and offset in the system; a block that the scene file sizes past the
// table gives only the records there are.
TEST(GIAlbedoRenderers, TheSystemsBlockCutToTheTable)
{
    EnlightenSceneMapping mapping;
    EnlightenSystemInformation system;
    system.inputSystemHash = Hash128(5, 6);
    system.rendererIndex = 1;
    system.rendererSize = 4;
    mapping.GetSystems().push_back(system);
    // Room past the end, so that reading on there finds stale records rather
    // than crashing.
    mapping.GetRenderers().reserve(8);
    for (int i = 0; i < 3; ++i)
    {
        EnlightenRendererInformation record;
        record.renderer = PPtr<Object>(100 + i);
        record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, float(i), 0.0f);
        record.systemId = 0;
        mapping.GetRenderers().push_back(record);
    }
    mapping.BuildRemapTables();
    dynamic_array<AlbedoRendererObject> objects(kMemTempAlloc);
    CollectAlbedoRenderers(mapping, Geo::GeoGuid{5, 6}, objects);
    ASSERT_EQ(2u, objects.size());
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(int(101 + i), objects[i].rendererInstanceID);
        EXPECT_EQ(Vector4f(0.5f, 0.25f, float(1 + i), 0.0f), objects[i].lightmapST);
        EXPECT_EQ(Vector2f(1.0f, 1.0f), objects[i].terrainScale);
        EXPECT_EQ(Vector2f(0.0f, 0.0f), objects[i].terrainOffset);
    }
    objects.clear();
    CollectAlbedoRenderers(mapping, Geo::GeoGuid{5, 7}, objects);
    EXPECT_TRUE(objects.empty()) << "not a system of the mapping";
}

// A renderer schedules its system's materials, one without a system nothing;
// all materials means every system and probe set in the kit, and the probe
// set, having no material data, leaves the schedule without going pending.
TEST_F(GIInputsTest, MaterialUpdatesAreScheduledBySystem)
{
    const gitests::GIScene scene = gitests::WriteGIScene(1, 4, 1);
    gitests::MapGIScene(Mapping(), scene, 16);
    LightProbes* probes = gitests::NewLightProbesFor(scene);
    Settings().SetLightProbesInstanceID(probes->GetInstanceID());
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    ASSERT_EQ(1u, Manager().GetLoadedSystems().size());
    ASSERT_EQ(1u, Manager().GetLoadedProbeSets().size());
    const Geo::GeoGuid system = Manager().GetLoadedSystems()[0].guid;
    vector_set<Geo::GeoGuid>& scheduled = Manager().GetScheduledMaterialSystems();

    EnlightenRendererInformation record;
    record.renderer = PPtr<Object>(4242);
    record.systemId = 0;
    Mapping().GetRenderers().push_back(record);
    Mapping().BuildRemapTables();
    scheduled.clear();
    EXPECT_FALSE(Manager().ScheduleMaterialUpdate(4243));
    EXPECT_TRUE(scheduled.empty());
    EXPECT_TRUE(Manager().ScheduleMaterialUpdate(4242));
    ASSERT_EQ(1u, scheduled.size());
    EXPECT_EQ(system, *scheduled.begin());

    scheduled.clear();
    Manager().UpdateAllMaterials();
    ASSERT_EQ(2u, scheduled.size());
    EXPECT_EQ(1u, scheduled.count_one(system));
    EXPECT_EQ(1u, scheduled.count_one(Manager().GetLoadedProbeSets()[0].guid));
    Manager().GetPendingAlbedoSystems().clear();
    LogCapture log; // no device here: the system's meta pass fails
    EXPECT_TRUE(Manager().UpdateMaterialsScheduled(8, Mapping()));
    EXPECT_TRUE(scheduled.empty());
    EXPECT_EQ(0u, Manager().GetPendingAlbedoSystems().count_one(Manager().GetLoadedProbeSets()[0].guid));
    Manager().Clear();
    DestroySingleObject(probes);
}

// A pending system whose hand-over fails stays pending without holding up
// the systems after it: each is tried once a frame, and the failure is
// reported once.
TEST_F(GIInputsTest, AFailingAlbedoHandOverDoesNotHoldUpTheSystemsAfterIt)
{
    gitests::GIScene scene = gitests::WriteGIScene(1, 4);
    gitests::MapGIScene(Mapping(), scene, 16);
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    ASSERT_EQ(1u, Manager().GetLoadedSystems().size());
    SystemCoreData* data = Manager().GetDataManager().GetSystemData(scene.written.systems[0].radiositySystemHash);
    ASSERT_NE(nullptr, data);
    ASSERT_TRUE(data->AllocateTextureData());
    const Geo::GeoGuid system = Manager().GetLoadedSystems()[0].guid;
    const Geo::GeoGuid unknown{0, 1};
    ASSERT_TRUE(unknown < system);
    Manager().GetScheduledMaterialSystems().clear();
    Manager().GetPendingAlbedoSystems().insert_one(unknown);
    Manager().GetPendingAlbedoSystems().insert_one(system);

    LogCapture log;
    // The step's time budget can end a frame right after the failing system
    // on a loaded machine; the loaded one then goes over in a later frame.
    int frames = 0;
    while (frames < 5 && (frames == 0 || Manager().GetPendingAlbedoSystems().size() > 1))
    {
        Manager().Update();
        ++frames;
    }
    EXPECT_EQ(size_t(frames), log.Count("Failed to issue albedo update.")) << "tried once a frame";
    ASSERT_EQ(1u, Manager().GetPendingAlbedoSystems().size());
    EXPECT_EQ(unknown, *Manager().GetPendingAlbedoSystems().begin()) << "the loaded system was handed over";
    EXPECT_EQ(frames, Manager().GetAlbedoUpdateCount());
    Manager().Update();
    EXPECT_EQ(size_t(frames + 1), log.Count("Failed to issue albedo update.")) << "and again the next frame";
    EXPECT_EQ(1u, Manager().GetPendingAlbedoSystems().size());
}

// An animated emission colour skips the meta pass: once the system's
// buffers exist, the renderer's material turns dynamic with the linearised
// colour, the system is pending, and the next frame hands the kit an
// emissive buffer of that colour at every point.
TEST_F(GIInputsTest, FastEmissionLinearisesTheColourIntoTheSystemsEmissiveBuffer)
{
    gitests::GIScene scene = gitests::WriteGIScene(1, 4);
    gitests::MapGIScene(Mapping(), scene, 16);
    GameObject* go = NewActiveGameObject("emitter");
    m_Objects.push_back(go);
    MeshRenderer* renderer = AddNew<MeshRenderer>(*go);
    Manager().SyncRuntimeData(1, false, core::string(scene.folder.c_str()));
    ASSERT_EQ(1u, Manager().GetLoadedSystems().size());
    SystemCoreData* data = Manager().GetDataManager().GetSystemData(scene.written.systems[0].radiositySystemHash);
    ASSERT_NE(nullptr, data);
    const Geo::GeoGuid material = data->materialData->m_MaterialGuids[0];

    EnlightenRendererInformation record;
    record.renderer = PPtr<Object>(renderer->GetInstanceID());
    record.systemId = 0;
    record.instanceHash = Hash128(material.A, material.B);
    Mapping().GetRenderers().push_back(record);
    Mapping().GetSystems()[0].rendererIndex = 0;
    Mapping().GetSystems()[0].rendererSize = 1;
    Mapping().BuildRemapTables();

    const ColorRGBAf srgb(1.0f, 0.5f, 0.0f, 0.25f);
    EXPECT_FALSE(Manager().FastUpdateEmissive(renderer, srgb)) << "no emissive buffer before a material update";
    ASSERT_TRUE(data->AllocateTextureData());
    Manager().GetPendingAlbedoSystems().clear();
    ASSERT_TRUE(Manager().FastUpdateEmissive(renderer, srgb));
    const Geo::GeoGuid system = Manager().GetLoadedSystems()[0].guid;
    ASSERT_EQ(1u, Manager().GetPendingAlbedoSystems().size());
    EXPECT_EQ(system, *Manager().GetPendingAlbedoSystems().begin());

    Manager().GetScheduledMaterialSystems().clear();
    Manager().Update();
    EXPECT_TRUE(Manager().GetPendingAlbedoSystems().empty());
    const Enlighten::EmissiveBuffer& buffer = *data->emissiveBuffer;
    ASSERT_GT(buffer.m_PointCount, 0u);
    for (uint32_t p = 0; p < buffer.m_PointCount; ++p)
    {
        // numpy: ((0.5 + 0.055) / 1.055) ** 2.4
        EXPECT_FLOAT_EQ(1.0f, buffer.Values()[4 * p]) << p;
        EXPECT_NEAR(0.21404114f, buffer.Values()[4 * p + 1], 1e-6f) << p;
        EXPECT_FLOAT_EQ(0.0f, buffer.Values()[4 * p + 2]) << p;
        EXPECT_FLOAT_EQ(0.25f, buffer.Values()[4 * p + 3]) << "alpha as given";
    }
}

// The kit's light set follows the scene's realtime lights: an area light is
// never among them, one without a bounce is kept by the manager but not
// sent, a new bake mode is a new light (removal and addition), and with
// realtime lightmaps off every light leaves.
TEST_F(GIInputsTest, TheKitsLightsFollowTheScenesRealtimeLights)
{
    Light& unbounced = NewLight(kLightDirectional, 0.0f);
    Light& point = NewLight(kLightPoint, 1.0f);
    NewLight(kLightArea, 1.0f);
    Manager().UpdateLights();
    ASSERT_EQ(2u, Manager().GetLights().size());
    const Hash128 unbouncedKey = ComputeLightKey(unbounced);
    const Hash128 pointKey = ComputeLightKey(point);
    {
        // The light's hash seeds one hash over its bake mode's 16 bytes.
        const Hash128 h = ComputeLightHash(point);
        const Hash128 m = LightmapBakeMode::FromMask(point.GetLightData().GetLightmappingMaskForRuntime()).GetHash();
        uint64_t k1 = h.hashData.u64[0], k2 = h.hashData.u64[1];
        SpookyHash::Hash128(m.hashData.bytes, 16, &k1, &k2);
        EXPECT_EQ(Hash128(k1, k2), pointKey);
    }
    EXPECT_NE(Manager().GetLights().end(), Manager().GetLights().find(unbouncedKey));
    EXPECT_FALSE(KitHas(unbouncedKey));
    EXPECT_TRUE(KitHas(pointKey));
    EXPECT_EQ(1u, Kit().m_Lights.size()) << "the area light never reaches the kit";

    point.SetBakingOutput(-1, -1, kLightmapBakeMixed, kMixedLightingSubtractive, false);
    const Hash128 rebaked = ComputeLightKey(point);
    ASSERT_NE(pointKey, rebaked);
    Manager().UpdateLights();
    EXPECT_FALSE(KitHas(pointKey));
    EXPECT_TRUE(KitHas(rebaked));
    EXPECT_EQ(2u, Manager().GetLights().size());

    GI().m_EnableRealtimeLightmaps = false;
    Manager().UpdateLights();
    EXPECT_TRUE(Manager().GetLights().empty());
    EXPECT_TRUE(Kit().m_Lights.empty());
}

// The sky is sent when its hash changes (8 x 8 texels a face, 6144 bytes, the
// flat colour made linear), not again while it stays, again once scheduled,
// and taken back when the environment stops being realtime.
TEST_F(GIInputsTest, TheEnvironmentIsSentOnChangeAndWhenScheduled)
{
    m_Render->SetAmbient(RenderSettings::kAmbientFlat, ColorRGBAf(0.5f, 0.25f, 1.0f, 1.0f), ColorRGBAf(0, 0, 0, 1),
                         ColorRGBAf(0, 0, 0, 1));
    const Geo::GeoGuid guid = Manager().GetEnvironmentGuid();
    Manager().UpdateEnvironmentLighting();
    EXPECT_EQ(6144, Manager().GetEnvironmentBufferSize());
    const float* buffer = Manager().GetEnvironmentBuffer();
    // numpy: ((0.5 + 0.055) / 1.055) ** 2.4, ((0.25 + 0.055) / 1.055) ** 2.4
    EXPECT_NEAR(0.21404114f, buffer[0], 1e-6f);
    EXPECT_NEAR(0.05087609f, buffer[1], 1e-6f);
    EXPECT_FLOAT_EQ(1.0f, buffer[1534]) << "the last texel's blue";
    auto sent = Kit().m_Environments.find(guid);
    ASSERT_NE(Kit().m_Environments.end(), sent);
    EXPECT_EQ(8, sent->second.m_Resolution);
    const uint64_t version = sent->second.m_Version;
    const Hash128 hash = Manager().GetEnvironmentHash();
    EXPECT_TRUE(hash.IsValid());

    Manager().UpdateEnvironmentLighting();
    EXPECT_EQ(version, Kit().m_Environments.find(guid)->second.m_Version) << "unchanged: not sent again";
    Manager().ScheduleEnvironmentUpdate();
    Manager().UpdateEnvironmentLighting();
    EXPECT_NE(version, Kit().m_Environments.find(guid)->second.m_Version) << "scheduled: sent again";
    EXPECT_EQ(hash, Manager().GetEnvironmentHash());

    GI().m_EnableBakedLightmaps = true;
    GI().m_EnvironmentLightingMode = GISettings::kEnvironmentBaked;
    EXPECT_FALSE(Manager().ComputeHashForEnvironmentLighting().IsValid());
    Manager().UpdateEnvironmentLighting();
    EXPECT_EQ(Kit().m_Environments.end(), Kit().m_Environments.find(guid));
    EXPECT_FALSE(Manager().GetEnvironmentHash().IsValid());
}

// Scene loading asks for all materials and the sky again from the preload
// thread: the request waits for the main thread's next frame, which owns the
// schedule; on the main thread it takes effect at once.
TEST_F(GIInputsTest, TheLoadingThreadsMaterialRequestWaitsForTheNextFrame)
{
    m_Render->SetAmbient(RenderSettings::kAmbientFlat, ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f), ColorRGBAf(0, 0, 0, 1),
                         ColorRGBAf(0, 0, 0, 1));
    EnlightenRuntimeManager& running = *EnlightenRuntimeManager::Get();
    void (*request)() = GetLoadModuleHooks().updateGIMaterials;
    ASSERT_NE(nullptr, request);
    const Hash128 scheduled(~uint64_t(0), ~uint64_t(0));

    running.GetEnvironmentHash() = Hash128();
    request();
    EXPECT_EQ(scheduled, running.GetEnvironmentHash()) << "main thread: at once";

    running.Prepare();
    running.Update();
    const Hash128 sky = running.GetEnvironmentHash();
    ASSERT_TRUE(sky.IsValid());
    const Enlighten::ManagerState& kit = KitState::Of(*running.GetUpdateManager());
    const uint64_t version = kit.m_Environments.find(running.GetEnvironmentGuid())->second.m_Version;
    std::thread loading(request);
    loading.join();
    EXPECT_EQ(sky, running.GetEnvironmentHash()) << "preload thread: not yet";
    running.Update();
    EXPECT_NE(version, kit.m_Environments.find(running.GetEnvironmentGuid())->second.m_Version)
        << "the unchanged sky is sent again in the next frame";
    running.Clear();
}
