// The lightmap settings: their stored form against an independent Python
// writer, the upgrades of older stored versions, the scene merge and unload
// with their index shifts and messages, the decode vectors, the
// copy-on-write record.
#include "Runtime/Graphics/LightmapSettings.h"

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/PreloadManager/LoadModuleHooks.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderTestSupport.h"
#include "Tests/Support/LogCapture.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Tests the lightmap settings object without loading scene files. Stored bytes are compared with
// the output of a Python script, and older versions are imitated by small structs that write the
// old fields and are read back through their own type tree. The merge tests build an active
// settings object, a loaded one and some renderers, queue the loaded objects as a scene load
// would, and then call the load and unload functions directly. The active object is found through
// the manager context, so the fixture sets that slot and clears it again.
std::vector<uint8_t> PythonStored(const char* variant)
{
    const std::string stored = RunCommand(std::string("python3 " VORLA_SOURCE_DIR
                                                      "/Tests/Runtime/Graphics/Lightmaps/write_lightmap_settings.py ") +
                                          variant);
    // The output is binary. The string keeps its length apart from its content, so zero bytes
    // survive the copy.
    return std::vector<uint8_t>(stored.begin(), stored.end());
}

// Stored data of an older version, with the fields the case gives.
struct OldSettings
{
    // Defaults to the current version, so a case that leaves it out runs none of the outer
    // upgrades.
    int version = 11;
    // A negative value means the field is left out of the stored data entirely, which is a
    // different case from storing 0.
    int lightmapsMode = -1;
    int shadowMaskMode = -1;
    int useShadowMask = -1;
    bool hasGI = false;
    int giVersion = 2;
    bool dynamicEnvironment = true;
    // Decides whether m_DynamicEnv is stored at all; dynamicEnvironment is its value when it is.
    bool hasDynamicEnvironment = false;
    bool baked = false, realtime = true;

    static const char* GetTypeString() { return "LightmapSettings"; }
    struct OldGI
    {
        // The nested record has no data of its own and writes the fields of its owner, so that a
        // case can be given as one flat initializer.
        OldSettings* owner;
        static const char* GetTypeString() { return "GISettings"; }
        // In memory this struct is just a pointer, nothing like its stored fields, so they have to
        // go through Transfer one by one.
        static constexpr bool AllowTransferOptimization() { return false; }
        static constexpr bool MightContainPPtr() { return false; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.SetVersion(owner->giVersion);
            transfer.Transfer(owner->baked, "m_EnableBakedLightmaps");
            transfer.Transfer(owner->realtime, "m_EnableRealtimeLightmaps");
            // Two one-byte flags are followed by padding, so the next field starts on an aligned
            // offset.
            transfer.Align();
            if (owner->hasDynamicEnvironment)
                transfer.Transfer(owner->dynamicEnvironment, "m_DynamicEnv");
            transfer.Align();
        }
    };
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        if (lightmapsMode >= 0)
            transfer.Transfer(lightmapsMode, "m_LightmapsMode");
        if (hasGI)
        {
            OldGI gi{this};
            transfer.Transfer(gi, "m_GISettings");
        }
        if (shadowMaskMode >= 0)
            transfer.Transfer(shadowMaskMode, "m_ShadowMaskMode");
        if (useShadowMask >= 0)
        {
            // The case holds an int so that it can also say absent; the stored field is a bool.
            bool use = useShadowMask != 0;
            transfer.Transfer(use, "m_UseShadowMask");
            transfer.Align();
        }
    }
};

// Reads data of an old layout into a current object. The type tree is generated from the old
// struct and passed with its bytes, so the reader can match fields by name and see the old version
// number; fields the tree lacks keep what the object held before.
template<class Old, class T>
void SafeRead(T& value, Old& old)
{
    TypeTree tree;
    GenerateTree(old, tree);
    SafeReadValue(value, tree, WriteValue(old));
}

// The first stored lightmap record, under its old field name.
struct OldLightmapData
{
    // The second reference is stored as m_IndirectLightmap and is expected to arrive in
    // m_DirLightmap.
    PPtr<Texture2D> lightmap, indirect;
    static const char* GetTypeString() { return "LightmapData"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The current record is version 2, as the type tree check above the upgrade cases shows.
        transfer.SetVersion(1);
        transfer.Transfer(lightmap, "m_Lightmap");
        transfer.Transfer(indirect, "m_IndirectLightmap");
    }
};

// Builds records that name no texture, for tests where only the number of lightmaps matters. A
// count of 0 gives an empty array.
dynamic_array<LightmapData> Lightmaps(int count)
{
    dynamic_array<LightmapData> lightmaps(kMemTempAlloc);
    lightmaps.resize_initialized(size_t(count), LightmapData());
    return lightmaps;
}

class LightmapSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { graphicstests::EnsureGraphicsObjectClasses(); }
    void TearDown() override
    {
        // The slot is cleared first, so that it never points at a settings object already
        // destroyed by the loop below.
        SetManagerPtrInContext(kLightmapSettings, nullptr);
        for (Object* object : m_Objects)
            DestroySingleObject(object);
    }
    // Creates settings with their defaults and leaves the manager slot alone, as for settings that
    // have been loaded but are not active. TearDown destroys the object.
    LightmapSettings* Make()
    {
        LightmapSettings* settings = NewPlayerTestObject<LightmapSettings>();
        settings->Reset();
        m_Objects.push_back(settings);
        return settings;
    }
    // Makes the new object the one that PostLoadScene and DidUnloadScene work on. A second call
    // replaces the first object in the slot, but that one stays alive until TearDown.
    LightmapSettings* MakeActive()
    {
        LightmapSettings* settings = Make();
        SetManagerPtrInContext(kLightmapSettings, settings);
        return settings;
    }
    // The realtime index defaults to 0xFFFF, which names no lightmap and is not shifted.
    MeshRenderer* MakeRenderer(uint16_t index, uint16_t realtime = 0xFFFF)
    {
        MeshRenderer* renderer = NewPlayerTestObject<MeshRenderer>();
        renderer->GetRendererData().lightmapIndex = index;
        renderer->GetRendererData().realtimeLightmapIndex = realtime;
        m_Objects.push_back(renderer);
        return renderer;
    }
    // Owns what the tests create, except for scenes and queues, which are locals; a test must not
    // destroy an object listed here.
    std::vector<Object*> m_Objects;
};

// Each expected row is scene handle, first index, count, then the second start and count. The row
// 2, 3, 2, 0, 0 means that scene 2 owns the lightmaps 3 and 4.
void ExpectRanges(const std::vector<std::vector<int>>& expected, const dynamic_array<SceneRange>& ranges)
{
    // Stops the helper on a size mismatch, since the loop indexes both lists.
    ASSERT_EQ(expected.size(), ranges.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const SceneRange& r = ranges[i];
        EXPECT_EQ(expected[i], (std::vector<int>{r.sceneHandle, int(r.startIndex), int(r.numIndices),
                                                 int(r.secondStartIndex), int(r.secondNumIndices)}))
            << i;
    }
}
} // namespace

TEST_F(LightmapSettingsTest, StoredFormIsTheFieldTableOfAnIndependentWriterBothWays)
{
    const std::vector<uint8_t> empty = PythonStored("empty");
    // In the field order checked below: 20 bytes for the scene mapping, 12 for the light probe
    // reference, 4 for the count of the empty lightmap array, 4 for the mode, 24 for the GI
    // settings and 1 for the flag, 65 in all.
    ASSERT_EQ(20u + 12u + 4u + 4u + 24u + 1u, empty.size());
    LightmapSettings* settings = Make();
    EXPECT_EQ(empty, WriteValue(*settings));

    const std::vector<uint8_t> one = PythonStored("one");
    // The read returns the bytes it consumed; equality with the full size shows that nothing was
    // left over.
    EXPECT_EQ(one.size(), ReadValue(*settings, one));
    ASSERT_EQ(1u, settings->GetLightmaps().size());
    EXPECT_EQ(7001, settings->GetLightmaps()[0].m_Lightmap.GetInstanceID());
    EXPECT_EQ(7002, settings->GetLightmaps()[0].m_DirLightmap.GetInstanceID());
    EXPECT_EQ(7003, settings->GetLightmaps()[0].m_ShadowMask.GetInstanceID());
    EXPECT_EQ(0, settings->GetLightmapsMode());
    const GISettings& gi = settings->GetSharedData().giSettings;
    EXPECT_EQ(0.5f, gi.m_BounceScale);
    EXPECT_EQ(2.0f, gi.m_IndirectOutputScale);
    EXPECT_EQ(1.5f, gi.m_AlbedoBoost);
    EXPECT_EQ(0.25f, gi.m_TemporalCoherenceThreshold);
    EXPECT_EQ(1u, gi.m_EnvironmentLightingMode);
    EXPECT_FALSE(gi.m_EnableBakedLightmaps);
    EXPECT_TRUE(gi.m_EnableRealtimeLightmaps);
    EXPECT_FALSE(settings->GetUseShadowmask());
    // Writing back what was read must give the same bytes, which also covers fields without a
    // check of their own.
    EXPECT_EQ(one, WriteValue(*settings));

    TypeTree tree;
    GenerateTree(*settings, tree);
    EXPECT_EQ(11, tree.Root().GetNode().m_Version);
    const char* const names[] = {"m_EnlightenSceneMapping", "m_LightProbes", "m_Lightmaps",
                                 "m_LightmapsMode",         "m_GISettings",  "m_UseShadowmask"};
    // Walks the direct children in stored order. The null check after the loop catches an extra
    // field at the end, which the name comparison alone would miss.
    TypeTreeIterator child = tree.Root().Children();
    for (const char* name : names)
    {
        ASSERT_FALSE(child.IsNull()) << name;
        EXPECT_STREQ(name, child.Name());
        child = child.Next();
    }
    EXPECT_TRUE(child.IsNull());
    EXPECT_STREQ("PPtr<LightProbes>", FindNode(tree, "m_LightProbes").Type());
    EXPECT_STREQ("PPtr<Texture2D>", FindNode(tree, "m_Lightmaps/Array/data/m_DirLightmap").Type());
    EXPECT_EQ(2, FindNode(tree, "m_GISettings").GetNode().m_Version);
    EXPECT_EQ(2, FindNode(tree, "m_Lightmaps/Array/data").GetNode().m_Version);
    // Four steps from the first child lead to the fifth, so this fixes the position of the field
    // as well as its name.
    EXPECT_STREQ("m_TerrainChunks", FindNode(tree, "m_EnlightenSceneMapping").Children().Next().Next().Next().Next().Name());
}

TEST_F(LightmapSettingsTest, OlderStoredVersionsAreUpgraded)
{
    // The values after the old data are the expected results. Version 9 derives the flag from the
    // shadow mask mode: 2 sets it, 0 or no field clears it. Version 10 stores a flag under the old
    // spelling, and that wins over the mode. Version 11 converts nothing, so without a field of
    // the current name the default of true stays. Lightmaps mode 0 survives in version 11 but
    // becomes 1 in version 3, as does mode 2 in version 8.
    struct Case
    {
        const char* what;
        OldSettings old;
        int lightmapsMode;
        bool useShadowmask, baked, realtime;
        // With GI version 1 a stored dynamic flag of false gives 1 and true gives 0; a missing
        // flag counts as dynamic and also gives 0.
        uint32_t environment;
    } cases[] = {
        {"v9 shadow mask mode 2", {.version = 9, .shadowMaskMode = 2}, 1, true, true, true, 1},
        {"v9 shadow mask mode 0", {.version = 9, .shadowMaskMode = 0}, 1, false, true, true, 1},
        {"v9 neither field", {.version = 9}, 1, false, true, true, 1},
        {"v10 old flag overrides the mode", {.version = 10, .shadowMaskMode = 2, .useShadowMask = 0}, 1, false, true,
         true, 1},
        {"v11 keeps the flag", {.version = 11, .shadowMaskMode = 0}, 1, true, true, true, 1},
        {"v8 mode 2", {.version = 8, .lightmapsMode = 2}, 1, false, true, true, 1},
        {"v11 mode 0", {.version = 11, .lightmapsMode = 0}, 0, true, true, true, 1},
        {"v3 mode 0", {.version = 3, .lightmapsMode = 0}, 1, false, true, true, 1},
        {"v1 baked on, realtime off", {.version = 1, .hasGI = true, .baked = false, .realtime = true}, 1, false, true,
         false, 1},
        {"v2 keeps the flags", {.version = 2, .hasGI = true, .baked = false, .realtime = true}, 1, false, false, true,
         1},
        {"GI v1 not dynamic",
         {.hasGI = true, .giVersion = 1, .dynamicEnvironment = false, .hasDynamicEnvironment = true, .baked = true},
         1, true, true, true, 1},
        {"GI v1 dynamic",
         {.hasGI = true, .giVersion = 1, .dynamicEnvironment = true, .hasDynamicEnvironment = true, .baked = true},
         1, true, true, true, 0},
        {"GI v1 without the field", {.hasGI = true, .giVersion = 1, .baked = true}, 1, true, true, true, 0},
    };
    // Not const, because Transfer takes the old fields by non-const reference even when it only
    // writes them.
    for (Case& c : cases)
    {
        // A new object for each case, since a field missing from the stored data keeps its
        // previous value.
        LightmapSettings* settings = Make();
        // Baked before the read: only the first GI version's conversion changes it.
        settings->GetWritableGISettings().m_EnvironmentLightingMode = 1;
        SafeRead(*settings, c.old);
        const GISettings& gi = settings->GetSharedData().giSettings;
        EXPECT_EQ(c.lightmapsMode, settings->GetLightmapsMode()) << c.what;
        EXPECT_EQ(c.useShadowmask, settings->GetUseShadowmask()) << c.what;
        EXPECT_EQ(c.baked, gi.m_EnableBakedLightmaps) << c.what;
        EXPECT_EQ(c.realtime, gi.m_EnableRealtimeLightmaps) << c.what;
        EXPECT_EQ(c.environment, gi.m_EnvironmentLightingMode) << c.what;
        EXPECT_EQ(1, settings->GetSharedData().legacyMode) << c.what;
    }

    // The first record version had two references; the ids 11 and 12 show which current field each
    // one lands in.
    OldLightmapData old{PPtr<Texture2D>(11), PPtr<Texture2D>(12)};
    LightmapData data;
    SafeRead(data, old);
    EXPECT_EQ(11, data.m_Lightmap.GetInstanceID());
    EXPECT_EQ(12, data.m_DirLightmap.GetInstanceID());
}

TEST_F(LightmapSettingsTest, AdditiveLoadShiftsTheLoadedRenderersAndItsUnloadShiftsNothing)
{
    LightmapSettings* active = MakeActive();
    active->SetLightmaps(Lightmaps(3));
    // Gives the three lightmaps to scene 1, seen below as the range 1, 0, 3, 0, 0.
    active->SetSceneHandle(1);
    LightmapSettings* loaded = Make();
    loaded->SetLightmaps(Lightmaps(2));
    MeshRenderer* renderers[] = {MakeRenderer(0, 0), MakeRenderer(1), MakeRenderer(0xFFFF), MakeRenderer(0xFFFE)};
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    for (MeshRenderer* renderer : renderers)
        queue.Add(*renderer);
    // Five objects were queued but only the renderers are components; the settings sit in another
    // queue.
    ASSERT_EQ(4u, queue.GetItemArray(AwakeFromLoadQueue::kComponentQueue).size());

    // Scene 2 is appended behind three lightmaps, so its 0 and 1 become 3 and 4. Both values that
    // name no lightmap stay, as adding 3 would wrap them round to valid low indices.
    LightmapSettings::PostLoadScene(2, queue, 1);
    const uint16_t expected[] = {3, 4, 0xFFFF, 0xFFFE};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], renderers[i]->GetRendererData().lightmapIndex) << i;
    // No system atlases: the realtime index stays.
    EXPECT_EQ(0, renderers[0]->GetRendererData().realtimeLightmapIndex);
    ExpectRanges({{1, 0, 3, 0, 0}, {2, 3, 2, 0, 0}}, active->GetLightmapSceneRanges());
    EXPECT_EQ(5u, active->GetSharedData().lightmapCount);

    // Scene 2 has the last range, so no later index needs to move. Its own renderers are still
    // alive here and keep 3 and 4: unloading does not reset indices into the removed range.
    DidUnloadScene(2);
    ExpectRanges({{1, 0, 3, 0, 0}}, active->GetLightmapSceneRanges());
    EXPECT_EQ(3u, active->GetLightmaps().size());
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], renderers[i]->GetRendererData().lightmapIndex) << i;
}

// Realtime indices move past the active scene's system atlases, and back when it unloads.
TEST_F(LightmapSettingsTest, GISystemsOfBothScenesShiftTheRealtimeIndices)
{
    // Adds one system with one renderer. The renderer index is read before the renderer is
    // appended and the system id after the system is, hence the minus 1: a second call gives 1 for
    // both. The remap tables depend on these arrays and are rebuilt after each change.
    auto addSystem = [](EnlightenSceneMapping& mapping, int atlas) {
        EnlightenSystemInformation system;
        system.atlasIndex = atlas;
        system.rendererIndex = uint32_t(mapping.GetRenderers().size());
        system.rendererSize = 1;
        mapping.GetSystems().push_back(system);
        mapping.GetRenderers().push_back(EnlightenRendererInformation());
        mapping.GetRenderers().back().systemId = int(mapping.GetSystems().size()) - 1;
        mapping.BuildRemapTables();
    };
    LightmapSettings* active = MakeActive();
    active->SetLightmaps(Lightmaps(1));
    EnlightenSceneMapping& mapping = active->GetEnlightenSceneMapping();
    addSystem(mapping, 0);
    addSystem(mapping, 1);
    // The number of system atlases, here two, is what the realtime indices of the next scene are
    // moved by.
    mapping.GetSystemAtlases().resize_initialized(2, EnlightenSystemAtlasInformation());
    active->SetSceneHandle(1);
    LightmapSettings* loaded = Make();
    loaded->SetLightmaps(Lightmaps(1));
    addSystem(loaded->GetEnlightenSceneMapping(), 0);
    loaded->GetEnlightenSceneMapping().GetSystemAtlases().resize_initialized(1, EnlightenSystemAtlasInformation());
    MeshRenderer* renderer = MakeRenderer(0, 0);
    MeshRenderer* none = MakeRenderer(0xFFFF, 0xFFFE);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    queue.Add(*renderer);
    queue.Add(*none);

    LightmapSettings::PostLoadScene(2, queue, 1);
    // The two indices shift by different amounts: 0 plus one lightmap is 1, and 0 plus two system
    // atlases is 2.
    EXPECT_EQ(1, renderer->GetRendererData().lightmapIndex);
    EXPECT_EQ(2, renderer->GetRendererData().realtimeLightmapIndex);
    EXPECT_EQ(0xFFFE, none->GetRendererData().realtimeLightmapIndex);
    // The loaded system is merged into the active mapping, two plus one, and both scenes can be
    // found there by handle.
    EXPECT_EQ(3u, mapping.GetSystems().size());
    EXPECT_EQ(0, mapping.FindSceneIndex(1));
    EXPECT_EQ(1, mapping.FindSceneIndex(2));

    // Removing scene 1 takes one lightmap and two atlases off the front, so 1 and 2 both return to
    // 0, and one of the three systems remains.
    DidUnloadScene(1);
    EXPECT_EQ(0, renderer->GetRendererData().lightmapIndex);
    EXPECT_EQ(0, renderer->GetRendererData().realtimeLightmapIndex);
    EXPECT_EQ(0xFFFF, none->GetRendererData().lightmapIndex);
    EXPECT_EQ(1u, mapping.GetSystems().size());
    ExpectRanges({{2, 0, 1, 0, 0}}, active->GetLightmapSceneRanges());
}

TEST_F(LightmapSettingsTest, UnloadingTheFirstOfThreeScenesShiftsTheLaterIndicesDown)
{
    LightmapSettings* active = MakeActive();
    active->SetLightmaps(Lightmaps(3));
    active->SetSceneHandle(1);
    active->AppendLightmaps(2, Lightmaps(2));
    active->AppendLightmaps(3, Lightmaps(5));
    ExpectRanges({{1, 0, 3, 0, 0}, {2, 3, 2, 0, 0}, {3, 5, 5, 0, 0}}, active->GetLightmapSceneRanges());
    // With ranges starting at 0, 3 and 5, these are the first and last index of scene 1, both of
    // scene 2, the first and last of scene 3, and the two values that name no lightmap.
    const uint16_t before[] = {0, 2, 3, 4, 5, 9, 0xFFFE, 0xFFFF};
    // Indices from 3 up drop by the three removed lightmaps, so 9 becomes 6. The 0 and 2 pointed
    // into the removed range and are left as they were.
    const uint16_t after[] = {0, 2, 0, 1, 2, 6, 0xFFFE, 0xFFFF};
    std::vector<MeshRenderer*> renderers;
    for (uint16_t index : before)
        renderers.push_back(MakeRenderer(index));
    DidUnloadScene(1);
    for (size_t i = 0; i < renderers.size(); ++i)
        EXPECT_EQ(after[i], renderers[i]->GetRendererData().lightmapIndex) << before[i];
    ExpectRanges({{2, 0, 2, 0, 0}, {3, 2, 5, 0, 0}}, active->GetLightmapSceneRanges());
    // Ten lightmaps less the three of scene 1.
    EXPECT_EQ(7u, active->GetSharedData().lightmapCount);
    // Unknown scene: nothing.
    EXPECT_EQ(0xFFFFFFFFull, active->RemoveLightmaps(42));
}

TEST_F(LightmapSettingsTest, AppendBeyondTheLimitAndADifferentModeAreReported)
{
    LightmapSettings* active = MakeActive();
    {
        // The capture lives in its own block, so it has ended before the second one below starts.
        LogCapture log;
        // 0xFFFE is 65534, one more than the limit. The append is refused as a whole: neither
        // lightmaps nor a range are added.
        active->AppendLightmaps(5, Lightmaps(0xFFFE));
        ASSERT_EQ(1u, log.Lines().size());
        EXPECT_EQ(LogType_Error, log.Lines()[0].channel);
        EXPECT_EQ(0u, log.Text().find("Can't append 65534 lightmaps, since that would exceed the 65533 lightmaps limit. \n"));
    }
    EXPECT_TRUE(active->GetLightmaps().empty());
    EXPECT_TRUE(active->GetLightmapSceneRanges().empty());
    // Exactly the limit is accepted, which makes 0xFFFC the highest index and keeps 0xFFFE and
    // 0xFFFF free for their special meaning.
    active->AppendLightmaps(5, Lightmaps(0xFFFD));
    EXPECT_EQ(0xFFFDu, active->GetSharedData().lightmapCount);
    // A scene without lightmaps gets no range of its own.
    active->AppendLightmaps(6, Lightmaps(0));
    EXPECT_EQ(1u, active->GetLightmapSceneRanges().size());

    // Replaces the full settings as the active ones, so the limit plays no part in the mode check.
    LightmapSettings* current = MakeActive();
    current->SetLightmapsMode(LightmapSettings::kNonDirectional);
    LightmapSettings* loaded = Make();
    loaded->SetLightmaps(Lightmaps(1));
    AwakeFromLoadQueue queue(kMemTempAlloc);
    queue.Add(*loaded);
    LogCapture log;
    LightmapSettings::PostLoadScene(7, queue, 5);
    EXPECT_EQ(0u, log.Text().find("The loaded level has a different lightmaps mode than the current one. Current: "
                                  "Non-Directional. Loaded: Directional. Will use: Non-Directional.\n"));
    EXPECT_EQ(LogType_Warning, log.Lines()[0].channel);
    // The active mode wins, and the loaded lightmap is still appended despite the warning.
    EXPECT_EQ(0, current->GetLightmapsMode());
    EXPECT_EQ(1u, current->GetLightmaps().size());
}

TEST_F(LightmapSettingsTest, ASingleLoadTakesTheSceneAndTheNewActiveSceneTakesTheAccumulatedState)
{
    ASSERT_NE(nullptr, GetLoadModuleHooks().postLoadLightmapSettings);
    ManagerContextInitializeClasses();
    LightmapSettings* first = MakeActive();
    first->SetLightmaps(Lightmaps(2));
    first->SetLightProbesInstanceID(77);
    AwakeFromLoadQueue queue(kMemTempAlloc);
    // With 0 as the last argument and no settings in the queue, the active object stays and its
    // two lightmaps are given to scene 4. The additive cases pass a nonzero value there.
    GetLoadModuleHooks().postLoadLightmapSettings(4, queue, 0);
    ExpectRanges({{4, 0, 2, 0, 0}}, first->GetLightmapSceneRanges());
    first->AppendLightmaps(5, Lightmaps(1));
    // Three different ids, so that a mix-up of the fields would show in the check for 10 below.
    const RealtimeLightmapIDData realtime = {TextureID(9), TextureID(10), TextureID(11)};
    first->SetDynamicGILightmapTextures(&realtime, 1);

    LightmapSettings* second = Make();
    AwakeFromLoadQueue firstQueue(kMemTempAlloc), secondQueue(kMemTempAlloc);
    firstQueue.Add(*first);
    secondQueue.Add(*second);
    VorlaScene previous(4, kMemTempAlloc, "a", "", VorlaGUID(), 0, false);
    VorlaScene next(5, kMemTempAlloc, "b", "", VorlaGUID(), 1, false);
    // Moves the queued settings into the scene, which is where the callback looks for them.
    previous.ExtractLevelGameManagers(&firstQueue);
    next.ExtractLevelGameManagers(&secondQueue);
    // A scene counts its manager slots from 0, so the number of global managers is subtracted.
    ASSERT_EQ(second, next.GetLevelGameManager(kLightmapSettings - kGlobalManagerCount));
    // Invoked by hand to switch the active scene from 4 to 5 without a scene manager load. The
    // second settings start empty and take over all three lightmaps, both ranges, the probe
    // reference and the realtime textures.
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Invoke(&previous, &next);
    EXPECT_EQ(3u, second->GetLightmaps().size());
    EXPECT_EQ(3u, second->GetSharedData().lightmapCount);
    ExpectRanges({{4, 0, 2, 0, 0}, {5, 2, 1, 0, 0}}, second->GetLightmapSceneRanges());
    EXPECT_EQ(77, second->GetLightProbesInstanceID());
    ASSERT_EQ(1u, second->GetSharedData().realtimeLightmapCount);
    EXPECT_EQ(TextureID(10), second->GetSharedData().GetRealtimeLightmapIDs(0).directionality);
    // The previous instance keeps its data; a scene without settings changes nothing.
    EXPECT_EQ(3u, first->GetLightmaps().size());
    VorlaScene empty(6, kMemTempAlloc, "c", "", VorlaGUID(), 2, false);
    // Switches to a scene without settings and back again, so the missing object is met once as
    // the target and once as the source.
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Invoke(&next, &empty);
    RuntimeSceneManager::GetActiveSceneChangedCallbacks().Invoke(&empty, &next);
    EXPECT_EQ(3u, second->GetLightmaps().size());
}

TEST_F(LightmapSettingsTest, DecodeValuesFollowTheFirstLightmapAndTheColourSpace)
{
    LightmapSettings* settings = Make();
    // Without a lightmap there is no texture to take an encoding from, and the result is a plain
    // scale of 1.
    EXPECT_EQ(Vector4f(1, 1, 0, 0), settings->GetLightmapDecodeValues());
    Texture2D* texture = NewPlayerTestObject<Texture2D>();
    m_Objects.push_back(texture);
    texture->SetUsageMode(TextureUsageMode(2));
    texture->SetStoredColorSpaceNoDirtyNoApply(TextureColorSpace(1));
    dynamic_array<LightmapData> lightmaps = Lightmaps(1);
    lightmaps[0].m_Lightmap = texture;
    settings->SetLightmaps(lightmaps);
    {
        // Confined to this block, so the linear setting has ended before the gamma one begins.
        ScopedColorSpace linear(1);
        const Vector4f values = settings->GetLightmapDecodeValues();
        // The value is 5 to the power of 2.2, compared with a tolerance because of rounding. The
        // next check reuses it and can then compare the other components exactly.
        EXPECT_NEAR(34.493242f, values.x, 1e-4f);
        EXPECT_EQ(Vector4f(values.x, 2.2f, 0, 1), values);
        EXPECT_EQ(Vector4f(5, 1, 0, 0), settings->GetRealtimeLightmapDecodeValues());
    }
    ScopedColorSpace gamma(0);
    EXPECT_EQ(Vector4f(5, 1, 0, 1), settings->GetLightmapDecodeValues());
    // The realtime values ignore the texture. Only the second component follows the colour space:
    // 1 in linear, and 1 divided by 2.2 in gamma.
    EXPECT_EQ(Vector4f(5, 0.45454547f, 0, 0), settings->GetRealtimeLightmapDecodeValues());
    // A lightmap texture that does not resolve reads as the black texture, and no shadow mask.
    EXPECT_EQ(texture->GetTextureID(), settings->GetSharedData().GetLightmapIDs(0).lightmap);
    EXPECT_FALSE(settings->GetSharedData().hasShadowMask);
    // Index 1 is past the only lightmap and gives a default id.
    EXPECT_EQ(TextureID(), settings->GetSharedData().GetLightmapIDs(1).lightmap);
}

TEST_F(LightmapSettingsTest, AHeldRecordKeepsItsLightmapIDsAcrossARebuild)
{
    LightmapSettings* settings = Make();
    Texture2D* textures[2] = {NewPlayerTestObject<Texture2D>(), NewPlayerTestObject<Texture2D>()};
    m_Objects.insert(m_Objects.end(), {textures[0], textures[1]});
    dynamic_array<LightmapData> lightmaps = Lightmaps(1);
    lightmaps[0].m_Lightmap = textures[0];
    lightmaps[0].m_ShadowMask = textures[1];
    settings->SetLightmaps(lightmaps);
    // Takes a reference to the current record without copying it, as the next check shows. While
    // it is held, changes to the settings have to go to another record.
    SharedLightmapSettingsData* held = settings->AcquireSharedData();
    EXPECT_EQ(held, &settings->GetSharedData());
    EXPECT_TRUE(held->hasShadowMask);

    // Changes the texture, the count and a GI value, so the held record is tested against both a
    // rebuild of the lightmaps and a single write.
    lightmaps[0].m_Lightmap = textures[1];
    lightmaps.push_back(LightmapData());
    settings->SetLightmaps(lightmaps);
    settings->GetWritableGISettings().m_IndirectOutputScale = 3.0f;
    EXPECT_NE(held, &settings->GetSharedData());
    ASSERT_EQ(1u, held->lightmapCount);
    EXPECT_EQ(textures[0]->GetTextureID(), held->GetLightmapIDs(0).lightmap);
    EXPECT_EQ(1.0f, held->giSettings.m_IndirectOutputScale);
    EXPECT_EQ(2u, settings->GetSharedData().lightmapCount);
    EXPECT_EQ(textures[1]->GetTextureID(), settings->GetSharedData().GetLightmapIDs(0).lightmap);
    EXPECT_EQ(3.0f, settings->GetSharedData().giSettings.m_IndirectOutputScale);
    // Gives back the reference taken above; held must not be used after this.
    held->Release();
}

TEST_F(LightmapSettingsTest, LightProbesCountAsBakedOnlyWhenTheAssetResolvesAndHoldsProbes)
{
    LightmapSettings* settings = Make();
    EXPECT_FALSE(settings->AreLightProbesBaked()) << "no asset";
    EXPECT_FALSE(settings->HasLightProbeTetrahedra());
    // An id that belongs to no object: a set reference alone does not count as baked.
    settings->SetLightProbesInstanceID(987654);
    EXPECT_FALSE(settings->AreLightProbesBaked()) << "a reference that does not resolve";

    LightProbes* asset = NewPlayerTestObject<LightProbes>();
    m_Objects.push_back(asset);
    settings->SetLightProbesInstanceID(asset->GetInstanceID());
    EXPECT_FALSE(settings->AreLightProbesBaked()) << "an empty asset";

    // Probes without cells, then one cell over them.
    LightProbes::LightProbeData data(kMemTempAlloc);
    // Gives the points (0,0,0), (1,1,0), (2,4,0) and (3,9,1). The first three are not on one line
    // and the last lies off their plane, so they span a real tetrahedron.
    for (int k = 0; k < 4; ++k)
        data.m_Positions.push_back(Vector3f(float(k), float(k * k), float(k == 3)));
    // One entry for each of the four positions, and the same for the occlusion array.
    dynamic_array<SphericalHarmonicsL2> coefficients(4, kMemTempAlloc);
    asset->SetBakedData(data, coefficients, dynamic_array<LightProbeOcclusion>(4, kMemTempAlloc));
    EXPECT_TRUE(settings->AreLightProbesBaked());
    // Positions alone make the probes baked, but tetrahedra need at least one cell.
    EXPECT_FALSE(settings->HasLightProbeTetrahedra());

    // The cell uses all four probes as corners. As the only cell, it has index 0, which is also
    // what its neighbours are set to.
    Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra.emplace_back();
    for (int k = 0; k < 4; ++k)
    {
        cell.indices[k] = k;
        cell.neighbors[k] = 0;
    }
    // The cell was added to the local data, so the whole set is handed to the asset again.
    asset->SetBakedData(data, coefficients, dynamic_array<LightProbeOcclusion>(4, kMemTempAlloc));
    EXPECT_TRUE(settings->AreLightProbesBaked());
    EXPECT_TRUE(settings->HasLightProbeTetrahedra());
}
