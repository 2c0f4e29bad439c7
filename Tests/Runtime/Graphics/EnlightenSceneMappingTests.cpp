// The GI scene mapping: its stored form against an independent Python writer,
// renderer lookups, terrain chunk queries, and the renumbering of Append and
// Erase when scenes come and go.
#include "Runtime/Graphics/EnlightenSceneMapping.h"

#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshFilter.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Support/RunCommand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// The number fills the first half and the second stays zero, so different numbers give different
// hashes and a test can name a system by a small number.
Hash128 HashOf(uint64_t value)
{
    return Hash128(value, 0);
}

// A scene's mapping: per system its renderer count and atlas, one atlas per
// distinct atlas index; renderer IDs from firstRenderer on, system hashes
// from firstHash on.
EnlightenSceneMapping MakeMapping(const std::vector<std::pair<int, int>>& systems, int atlases, int firstRenderer,
                                  uint64_t firstHash)
{
    EnlightenSceneMapping mapping;
    // Counts across all systems, so each system's records lie in one unbroken run: for {{2, 0},
    // {3, 1}} system 0 starts at record 0 and system 1 at record 2.
    uint32_t renderer = 0;
    for (size_t s = 0; s < systems.size(); ++s)
    {
        EnlightenSystemInformation system;
        system.rendererIndex = renderer;
        system.rendererSize = uint32_t(systems[s].first);
        system.atlasIndex = systems[s].second;
        system.inputSystemHash = HashOf(firstHash + s);
        mapping.GetSystems().push_back(system);
        for (int r = 0; r < systems[s].first; ++r, ++renderer)
        {
            EnlightenRendererInformation record;
            record.renderer.SetInstanceID(firstRenderer + int(renderer));
            record.systemId = int32_t(s);
            mapping.GetRenderers().push_back(record);
        }
    }
    for (int a = 0; a < atlases; ++a)
    {
        EnlightenSystemAtlasInformation atlas;
        // Uses the atlas's own number, which is its first system only when system a opens atlas a,
        // as in {{2, 0}, {3, 1}}. The tests that check this value after Append or Erase use such
        // shapes.
        atlas.firstSystemId = a;
        mapping.GetSystemAtlases().push_back(atlas);
    }
    // The records went in through the plain array, so the lookup tables are built here, once the
    // records are complete; a test that edits a renderer afterwards has to build them again.
    mapping.BuildRemapTables();
    return mapping;
}

EnlightenTerrainChunksInformation Chunks(int first, int nx, int ny)
{
    EnlightenTerrainChunksInformation chunks;
    chunks.firstSystemId = first;
    chunks.numChunksInX = nx;
    chunks.numChunksInY = ny;
    return chunks;
}
} // namespace

TEST(EnlightenSceneMapping, StoredFormIsTheFieldTableOfAnIndependentWriterBothWays)
{
    const std::string stored =
        RunCommand(VORLA_NUMPY_PYTHON " " VORLA_SOURCE_DIR "/Tests/Runtime/Graphics/write_scene_mapping.py");
    const std::vector<uint8_t> bytes(stored.begin(), stored.end());
    // Five arrays, each a 4-byte count and its records: two of 48 bytes, then one each of 52, 16,
    // 24 and 12, 220 bytes in all. Checking the length first makes a failed script show up here
    // instead of as odd field values.
    ASSERT_EQ(4u + 2 * 48 + 4 + 52 + 4 + 16 + 4 + 24 + 4 + 12, bytes.size());
    EnlightenSceneMapping mapping;
    EXPECT_EQ(bytes.size(), ReadValue(mapping, bytes));
    ASSERT_EQ(2u, mapping.GetRenderers().size());
    EXPECT_EQ(0.25f, mapping.GetRenderers()[0].dynamicLightmapSTInSystem.y);
    EXPECT_EQ(2u, mapping.GetSystems()[0].rendererSize);
    EXPECT_EQ(4, mapping.GetSystems()[0].atlasOffsetY);
    EXPECT_EQ(0x22, mapping.GetSystems()[0].radiositySystemHash.hashData.bytes[15]);
    EXPECT_EQ(15, mapping.GetProbesets()[0].hashData.bytes[15]);
    EXPECT_EQ(256, mapping.GetSystemAtlases()[0].atlasSize);
    EXPECT_EQ(3, mapping.GetTerrainChunks()[0].numChunksInY);
    // The read rebuilt the lookup table.
    ASSERT_NE(nullptr, mapping.GetRendererInformation(7002));
    EXPECT_EQ(0x12, mapping.GetRendererInformation(7002)->instanceHash.hashData.bytes[0]);
    EXPECT_EQ(bytes, WriteValue(mapping));
}

TEST(EnlightenSceneMapping, LookupsFindTheLowerIndexOfADuplicateAndNothingForStrangers)
{
    EnlightenSceneMapping mapping = MakeMapping({{2, 0}, {1, 0}}, 1, 100, 50);
    // The third record repeats the first's renderer.
    mapping.GetRenderers()[2].renderer.SetInstanceID(100);
    mapping.BuildRemapTables();
    EXPECT_EQ(&mapping.GetRenderers()[0], mapping.GetRendererInformation(100));
    // Hash 50 proves that record 0 in system 0 won; had the later duplicate replaced it, the
    // answer would be system 1's hash 51.
    EXPECT_EQ(HashOf(50), mapping.GetInputSystemHash(100));
    EXPECT_EQ(nullptr, mapping.GetRendererInformation(102));
    EXPECT_EQ(Hash128(), mapping.GetInputSystemHash(102));
    EXPECT_EQ(1, mapping.GetSystemIdFromInputSystemHash(HashOf(51)));
    EXPECT_EQ(-1, mapping.GetSystemIdFromInputSystemHash(HashOf(52)));
    EXPECT_EQ(nullptr, mapping.GetSystemAtlasForInputSystemHash(HashOf(52)));
    EXPECT_EQ(&mapping.GetSystemAtlases()[0], mapping.GetSystemAtlasForInputSystemHash(HashOf(51)));
    // Valid system IDs here are 0 and 1, so the probes sit just outside on both sides: a bad ID
    // gives null and a size of 0, not a read past the array.
    EXPECT_EQ(nullptr, mapping.GetRenderersBegin(-1));
    EXPECT_EQ(nullptr, mapping.GetRenderersBegin(2));
    EXPECT_EQ(0, mapping.GetRenderersSize(2));
    EXPECT_EQ(&mapping.GetRenderers()[2], mapping.GetRenderersBegin(1));
}

TEST(EnlightenSceneMapping, TerrainChunkQueriesFollowRowByRowChunks)
{
    // A terrain of 4 x 3 chunk systems whose first system holds renderer 900.
    std::vector<std::pair<int, int>> systems(12, {1, 0});
    EnlightenSceneMapping mapping = MakeMapping(systems, 1, 900, 10);
    mapping.GetTerrainChunks().push_back(Chunks(0, 4, 3));
    Vector4f st;
    // Hash 15 is system 5, as the hashes start at 10. In rows of 4 that is column 1, row 1, so the
    // scale is (1/4, 1/3) and the offset (1 * 1/4, 1 * 1/3).
    ASSERT_TRUE(mapping.GetTerrainChunkUVST(st, 900, HashOf(15)));
    EXPECT_FLOAT_EQ(0.25f, st.x);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, st.y);
    EXPECT_FLOAT_EQ(0.25f, st.z);
    EXPECT_FLOAT_EQ(1.0f / 3.0f, st.w);
    // Renderer 901 exists but belongs to system 1, and the lookup wants a renderer of the
    // terrain's first system. The next check fails for the other reason: no system has hash 99.
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 901, HashOf(15)));
    EXPECT_FALSE(mapping.GetTerrainChunkUVST(st, 900, HashOf(99)));
    int first = -1, nx = 0, ny = 0;
    ASSERT_TRUE(mapping.GetTerrainMainChunkSystemId(first, 900, &nx, &ny));
    EXPECT_EQ(0, first);
    EXPECT_EQ(4, nx);
    EXPECT_EQ(3, ny);
    // By hash the chunk counts are given for the terrain's first system: hash 11 is system 1,
    // inside the same terrain, and is still refused.
    EXPECT_TRUE(mapping.GetTerrainNumChunks(nx, ny, HashOf(10)));
    EXPECT_FALSE(mapping.GetTerrainNumChunks(nx, ny, HashOf(11)));
}

TEST(EnlightenSceneMapping, AppendRenumbersTheLoadedBlockBehindTheCurrentOne)
{
    // 3 systems, 2 atlases, 6 renderers; then 2 systems in atlases 0 and 1 with renderers 0-1 and 2-4.
    EnlightenSceneMapping active = MakeMapping({{2, 0}, {2, 0}, {2, 1}}, 2, 100, 10);
    active.GetProbesets().push_back(HashOf(1));
    active.SetSceneHandle(7);
    EnlightenSceneMapping loaded = MakeMapping({{2, 0}, {3, 1}}, 2, 200, 20);
    loaded.GetProbesets().push_back(HashOf(2));
    loaded.GetProbesets().push_back(HashOf(3));
    loaded.GetTerrainChunks().push_back(Chunks(1, 1, 1));
    active.Append(8, loaded);

    ASSERT_EQ(5u, active.GetSystems().size());
    // Each index of the loaded block moves up by the number of entries already there: first
    // renderers 0 and 2 become 6 and 8, atlases 0 and 1 become 2 and 3.
    EXPECT_EQ(6u, active.GetSystems()[3].rendererIndex);
    EXPECT_EQ(8u, active.GetSystems()[4].rendererIndex);
    EXPECT_EQ(2, active.GetSystems()[3].atlasIndex);
    EXPECT_EQ(3, active.GetSystems()[4].atlasIndex);
    ASSERT_EQ(11u, active.GetRenderers().size());
    for (size_t r = 6; r < 11; ++r)
        EXPECT_EQ(r < 8 ? 3 : 4, active.GetRenderers()[r].systemId) << r;
    EXPECT_EQ(3, active.GetSystemAtlases()[2].firstSystemId);
    EXPECT_EQ(4, active.GetSystemAtlases()[3].firstSystemId);
    EXPECT_EQ(4, active.GetTerrainChunks()[0].firstSystemId);
    ASSERT_EQ(2u, active.GetSceneRanges().size());
    // The first pair counts systems and the second probe sets: 3 systems and 1 probe set came
    // before, and the loaded scene brought 2 of each.
    const SceneRange& range = active.GetSceneRanges()[1];
    EXPECT_EQ(8, range.sceneHandle);
    EXPECT_EQ(3u, range.startIndex);
    EXPECT_EQ(2u, range.numIndices);
    EXPECT_EQ(1u, range.secondStartIndex);
    EXPECT_EQ(2u, range.secondNumIndices);
    EXPECT_EQ(1, active.FindSceneIndex(8));
    // The lookup table knows the appended renderers.
    ASSERT_NE(nullptr, active.GetRendererInformation(204));
    EXPECT_EQ(HashOf(21), active.GetInputSystemHash(204));
}

TEST(EnlightenSceneMapping, ErasingTheFirstSceneShiftsTheSecondDownAndDropsItsTerrains)
{
    EnlightenSceneMapping active = MakeMapping({{1, 0}, {2, 1}}, 2, 100, 10);
    active.GetProbesets().push_back(HashOf(1));
    active.GetTerrainChunks().push_back(Chunks(1, 1, 1));
    active.SetSceneHandle(7);
    EnlightenSceneMapping loaded = MakeMapping({{2, 0}, {1, 1}}, 2, 200, 20);
    loaded.GetProbesets().push_back(HashOf(2));
    loaded.GetTerrainChunks().push_back(Chunks(1, 1, 1));
    active.Append(8, loaded);

    // After Append the arrays hold 4 systems, 6 renderers and 4 atlases. Removing the first scene
    // takes 2 atlases, so indices 2 and 3 become 0 and 1; the caller gets that change as threshold
    // and delta packed in one integer.
    const LightmapIndexShift shift = LightmapIndexShift::Unpack(active.Erase(0));
    EXPECT_EQ(2u, shift.threshold); // 1 + the largest atlas index of the erased systems
    EXPECT_EQ(-2, shift.delta);
    ASSERT_EQ(2u, active.GetSystems().size());
    EXPECT_EQ(0u, active.GetSystems()[0].rendererIndex);
    EXPECT_EQ(2u, active.GetSystems()[1].rendererIndex);
    EXPECT_EQ(0, active.GetSystems()[0].atlasIndex);
    EXPECT_EQ(1, active.GetSystems()[1].atlasIndex);
    ASSERT_EQ(3u, active.GetRenderers().size());
    EXPECT_EQ(200, active.GetRenderers()[0].renderer.GetInstanceID());
    EXPECT_EQ(1, active.GetRenderers()[2].systemId);
    ASSERT_EQ(2u, active.GetSystemAtlases().size());
    EXPECT_EQ(0, active.GetSystemAtlases()[0].firstSystemId);
    // Both terrains started at system 1 in their own mapping. The erased scene's is gone, and the
    // survivor went from 1 to 3 on Append and back to 1.
    ASSERT_EQ(1u, active.GetTerrainChunks().size());
    EXPECT_EQ(1, active.GetTerrainChunks()[0].firstSystemId);
    ASSERT_EQ(1u, active.GetProbesets().size());
    EXPECT_EQ(HashOf(2), active.GetProbesets()[0]);
    ASSERT_EQ(1u, active.GetSceneRanges().size());
    EXPECT_EQ(0u, active.GetSceneRanges()[0].startIndex);
    EXPECT_EQ(0u, active.GetSceneRanges()[0].secondStartIndex);
    EXPECT_EQ(nullptr, active.GetRendererInformation(100));
    EXPECT_EQ(HashOf(21), active.GetInputSystemHash(202));
}

TEST(EnlightenSceneMapping, ErasingTheLastSceneShiftsNothing)
{
    EnlightenSceneMapping active = MakeMapping({{1, 0}}, 1, 100, 10);
    active.SetSceneHandle(7);
    active.Append(8, MakeMapping({{2, 0}}, 1, 200, 20));
    // Nothing lies behind the last scene, so the threshold is the largest 32-bit value and the
    // delta 0, which leaves the remaining indices alone.
    const LightmapIndexShift shift = LightmapIndexShift::Unpack(active.Erase(1));
    EXPECT_EQ(0xFFFFFFFFu, shift.threshold);
    EXPECT_EQ(0, shift.delta);
    // One scene is left, so index 5 is out of range; the call returns a no-shift answer and
    // removes nothing, as the counts below confirm.
    EXPECT_EQ(0xFFFFFFFFull, active.Erase(5));
    ASSERT_EQ(1u, active.GetSystems().size());
    EXPECT_EQ(1u, active.GetRenderers().size());
    EXPECT_EQ(1u, active.GetSystemAtlases().size());
    EXPECT_EQ(0, active.GetRenderers()[0].systemId);
}

TEST(EnlightenSceneMapping, AnEmptyMappingTakesNoSceneRange)
{
    EnlightenSceneMapping mapping;
    mapping.SetSceneHandle(7);
    EXPECT_TRUE(mapping.GetSceneRanges().empty());
    EXPECT_EQ(-1, mapping.FindSceneIndex(7));
    // One probe set is enough to make the mapping non-empty, so repeating the same call now
    // records a range.
    mapping.GetProbesets().push_back(HashOf(1));
    mapping.SetSceneHandle(7);
    EXPECT_EQ(0, mapping.FindSceneIndex(7));
}

TEST(EnlightenSceneMapping, AStaticallyBatchedRendererHasItsOwnRealtimeScaleAndOffsetDividedOut)
{
    EnlightenRendererInformation record;
    record.dynamicLightmapSTInSystem = Vector4f(0.5f, 0.25f, 0.125f, 0.375f);
    EXPECT_EQ(record.dynamicLightmapSTInSystem, EnlightenSceneMapping::GetDynamicLightmapSTInSystem(nullptr, record));

    graphicstests::EnsureGraphicsObjectClasses();
    GameObject* go = graphicstests::NewActiveGameObject("batched");
    Mesh* mesh = graphicstests::NewMesh();
    graphicstests::AddNew<MeshFilter>(*go)->SetSharedMesh(mesh);
    MeshRenderer* renderer = graphicstests::AddNew<MeshRenderer>(*go);
    renderer->SetMaterialCount(1);
    renderer->GetRendererData().realtimeLightmapST = Vector4f(2.0f, 0.5f, 0.25f, 0.5f);
    EXPECT_EQ(record.dynamicLightmapSTInSystem, EnlightenSceneMapping::GetDynamicLightmapSTInSystem(renderer, record))
        << "not batched";
    renderer->SetStaticBatchInfo(0, 1);
    ASSERT_NE(0, renderer->GetStaticBatchIndex());
    const Vector4f st = EnlightenSceneMapping::GetDynamicLightmapSTInSystem(renderer, record);
    // Applying the renderer's own transform and then the result must equal the stored one. Scale
    // is 0.5 / 2 = 0.25; offset is stored offset minus new scale times own offset, 0.125 - 0.25 *
    // 0.25 = 0.0625. Check: (2u + 0.25) * 0.25 + 0.0625 = 0.5u + 0.125.
    EXPECT_FLOAT_EQ(0.25f, st.x);
    EXPECT_FLOAT_EQ(0.5f, st.y);
    EXPECT_FLOAT_EQ(0.125f - 0.5f * 0.25f / 2.0f, st.z);
    EXPECT_FLOAT_EQ(0.375f - 0.25f * 0.5f / 0.5f, st.w);
    graphicstests::DestroyGameObject(go);
    DestroySingleObject(mesh);
}
