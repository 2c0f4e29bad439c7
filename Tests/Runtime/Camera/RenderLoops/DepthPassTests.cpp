/*
 * Checks how depth-pass and shader-replacement draws are keyed, sorted, split into jobs and
 * issued. The first tests call the key, job-range and comparator functions directly on zeroed or
 * hand-filled records, so they need no scene. The fixture tests add nodes to m_Scene, run a pass
 * through the shared pass context and read the drawn node numbers back from the global g_Draws
 * strings. Node numbers follow the order of the AddNode calls. A pass draws nothing without a
 * current camera, so the fixture sets one before the test body runs.
 */
#include "Runtime/Camera/RenderLoops/DepthPass.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderLoops/ReplacementPass.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

using namespace renderlooptests;

namespace
{
// One input for the sort key and the key it must give. subMeshCount decides whether the node
// counts as batched: with zero, the batch bits are filled with ones.
struct KeyCase
{
    int32_t meshUniqueIndex;
    uint16_t firstSubMesh;
    uint16_t subMeshCount;
    int subShader;
    int materialInstanceID;
    float distance;
    uint64_t expected;
};

// Keys worked out by hand from the field list: -1.0f is 0xBF800000, 2.0f 0x40000000.
TEST(DepthPass, SortKeyPacksSubShaderBatchDistanceThenMaterialAndMesh)
{
    // First row, high word: sub-shader 2 gives 02, the unbatched bits give FFFC00 and the top ten
    // bits of -1.0f give 2FE, together 02FFFEFE. Low word: 10 / 2 = 5 in the top byte, first
    // sub-mesh 3 in the next, then 2345 from the mesh. In the second row 0x2345 << 10 is 8D1400,
    // and the top ten bits of 2.0f add 100.
    const KeyCase cases[] = {
        // not batched: all ones in bits 10-23 of the high word
        {0x12345, 3, 0, 2, 10, -1.0f, 0x02FFFEFE'05032345ull},
        // batched: the mesh's low 14 bits; a negative instance ID halves toward zero
        {0x12345, 7, 2, 0, -6, 2.0f, 0x008D1500'FD072345ull},
        {0, 0, 0, 255, 0, 0.0f, 0xFFFFFC00'00000000ull},
    };
    for (const KeyCase& c : cases)
    {
        RenderNode node;
        // Zeroed so that a node field the case does not set cannot leak a random value into the
        // key.
        std::memset(&node, 0, sizeof(node));
        node.meshUniqueIndex = c.meshUniqueIndex;
        node.staticBatchInfo = {c.firstSubMesh, c.subMeshCount};
        SharedMaterialData material(kMemTempAlloc);
        material.materialInstanceID = c.materialInstanceID;
        EXPECT_EQ(c.expected, MakeDepthPassSortKey(node, c.subShader, material, c.distance))
            << std::hex << c.expected;
    }
}

TEST(DepthPass, NearerObjectsSortFirstWithinOneSubShader)
{
    RenderNode node;
    std::memset(&node, 0, sizeof(node));
    SharedMaterialData material(kMemTempAlloc);
    material.materialInstanceID = 2;
    // Distances here are negative, and a negative float of larger magnitude has the larger bit
    // pattern. The key keeps 0x2FE for -1.0f and 0x304 for -8.0f, so the nearer object compares
    // lower.
    EXPECT_LT(MakeDepthPassSortKey(node, 0, material, -1.0f), MakeDepthPassSortKey(node, 0, material, -8.0f));
    // The sub-shader sits above the distance bits, so an object 100 away in sub-shader 0 still
    // precedes one that is 1 away in sub-shader 1.
    EXPECT_LT(MakeDepthPassSortKey(node, 0, material, -100.0f), MakeDepthPassSortKey(node, 1, material, -1.0f));
}

TEST(DepthPass, JobCountAndRanges)
{
    struct Case
    {
        int deviceJobs;
        size_t records;
        std::vector<DepthPassJobRange> expected;
    };
    std::vector<DepthPassJobRange> sixteen;
    // 5000 / 16 rounds down to 312. Fifteen jobs take 4680 records, and the last job takes the
    // remaining 320.
    for (size_t i = 0; i < 15; ++i)
        sixteen.push_back({i * 312, 312});
    sixteen.push_back({15 * 312, 5000 - 15 * 312});
    // The job count depends on the record count as well as the device: 300 records use two of four
    // jobs and 100 use one. Zero device jobs still give one job, so the records are not lost.
    const Case cases[] = {
        {4, 300, {{0, 150}, {150, 150}}},
        {4, 100, {{0, 100}}},
        {4, 301, {{0, 150}, {150, 151}}},
        {1, 5000, {{0, 5000}}},
        {0, 10, {{0, 10}}},
        {16, 5000, sixteen},
    };
    for (const Case& c : cases)
    {
        const int jobs = CalculateDepthPassJobCount(c.deviceJobs, c.records);
        // Stops the test on a mismatch, because the loop below indexes the expected ranges by job
        // number.
        ASSERT_EQ(int(c.expected.size()), jobs) << c.deviceJobs << " " << c.records;
        for (int j = 0; j < jobs; ++j)
        {
            const DepthPassJobRange range = DepthPassJobRangeAt(c.records, jobs, j);
            EXPECT_EQ(c.expected[size_t(j)].first, range.first) << c.records << " job " << j;
            EXPECT_EQ(c.expected[size_t(j)].count, range.count) << c.records << " job " << j;
        }
    }
}

// The sort is not stable: only the material-index step keeps the order.
TEST(DepthPass, RecordsDifferingOnlyInMaterialIndexKeepMaterialOrder)
{
    std::vector<RODataDepthPass> records;
    for (int i = 0; i < 300; ++i)
        records.push_back(RODataDepthPass{0x0102030405060708ull, 7, 0, nullptr, i});
    // A fixed seed gives the same shuffle on each run with a given standard library.
    std::mt19937 random(5);
    std::shuffle(records.begin(), records.end(), random);
    qsort_internal::QSort(records.begin(), records.end(), ROSorterDepthPass());
    for (int i = 0; i < 300; ++i)
        EXPECT_EQ(i, records[size_t(i)].materialIndex);
}

TEST(ReplacementPass, SortsByLayeringThenKeyThenCanvasOrderDescending)
{
    // Node 1 comes first through its lower layering value, 1 against 2. Of the rest, node 2 has
    // the lower key, 4 against 5. Nodes 3 and 0 then differ in canvas order alone, where 9 goes
    // before 1.
    std::vector<RODataReplacement> records = {
        {5, 0, 0, nullptr, 0, 0, 2, 0, 1}, {5, 1, 0, nullptr, 0, 0, 1, 0, 1}, {4, 2, 0, nullptr, 0, 0, 2, 0, 1},
        {5, 3, 0, nullptr, 0, 0, 2, 0, 9}};
    std::sort(records.begin(), records.end(), ROSorterReplacement());
    std::vector<uint32_t> order;
    for (const RODataReplacement& r : records)
        order.push_back(r.nodeIndex);
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 0}), order);
}

class DepthPassDrawTest : public RenderLoopTest
{
protected:
    void SetUp() override
    {
        RenderLoopTest::SetUp();
        GetRenderManager().SetCurrentCameraAndStackState(m_Camera, nullptr);
    }
    void TearDown() override
    {
        // The current camera is cleared before the base tear-down, so the manager does not keep a
        // pointer to the fixture's camera beyond the test.
        GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
        RenderLoopTest::TearDown();
    }

    // The node of each recorded draw, in order.
    static std::vector<int> DrawnNodes()
    {
        std::vector<int> nodes;
        for (const std::string& draw : g_Draws)
        {
            // The node list is the text after the first space, with its numbers separated by
            // commas.
            const std::string list = draw.substr(draw.find(' ') + 1);
            size_t start = 0;
            while (start < list.size())
            {
                // After the last number find returns npos, which min cuts to the list's end. The
                // next start then lies past the end and the loop stops: "3,12" gives 3, then 12.
                const size_t comma = std::min(list.find(',', start), list.size());
                nodes.push_back(std::stoi(list.substr(start, comma - start)));
                start = comma + 1;
            }
        }
        return nodes;
    }

    ShaderPassContext& Pass() { return *g_SharedPassContext; }
};

TEST_F(DepthPassDrawTest, OnlyOpaqueShadowCastersAreDrawn)
{
    // Queue 2500 is the last one the pass accepts, so this node and the next one test both sides
    // of the limit.
    AddNode({NewTaggedMaterial("Opaque", true, 2500)}, Vector3f(0, 0, 5));
    AddNode({NewTaggedMaterial("Opaque", true, 2501)}, Vector3f(0, 0, 5));
    AddNode({NewTaggedMaterial("Opaque", true)}, Vector3f(0, 0, 5), 3); // shadows only
    AddNode({NewTaggedMaterial("Opaque", false)}, Vector3f(0, 0, 5));   // no caster pass
    ASSERT_STREQ("vorla_LightShadowBias", GetBuiltinVectorParamName(kShaderVecLightShadowBias));
    Vector4f& bias =
        GetGfxDevice().GetBuiltinParamValues().GetWritableVectorParam(BuiltinShaderVectorParam(kShaderVecLightShadowBias));
    // Starts from non-zero values, so the zeros checked below must have been written by the pass.
    bias = Vector4f(1, 1, 1, 1);
    RenderSceneDepthPass(*m_Scene, ShaderReplaceData(), false, Pass());
    EXPECT_EQ(std::vector<int>{0}, DrawnNodes());
    EXPECT_EQ(0.0f, bias.x);
    EXPECT_EQ(0.0f, bias.w);

    // A given list keeps its shadows-only node; queue 2501 and no caster stay undrawn.
    g_Draws.clear();
    // Draws of the first run would otherwise be counted again in the second.
    dynamic_array<RenderObjectData> list(kMemTempAlloc);
    for (uint32_t n = 0; n < 4; ++n)
    {
        RenderObjectData& record = list.emplace_back();
        std::memset(&record, 0, sizeof(record));
        record.nodeIndex = n;
        record.sortDistance = -5.0f - float(n);
    }
    RenderSceneDepthPass(list, *m_Scene, ShaderReplaceData(), false, Pass());
    std::vector<int> drawn = DrawnNodes();
    // Sorted because this check is about which nodes are drawn, not their order.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ((std::vector<int>{0, 2}), drawn);
}

TEST_F(DepthPassDrawTest, EmptySceneOrListOrNoCameraDrawsNothing)
{
    RenderSceneDepthPass(*m_Scene, ShaderReplaceData(), false, Pass());
    RenderSceneShaderReplacement(*m_Scene, NewTaggedShader({"Opaque"}, 1, false), "RenderType", Pass());
    AddNode({NewTaggedMaterial("Opaque", true)}, Vector3f(0, 0, 5));
    // The scene now holds a node that could be drawn, so an empty list must not fall back to the
    // scene's own nodes.
    dynamic_array<RenderObjectData> empty(kMemTempAlloc);
    RenderSceneDepthPass(empty, *m_Scene, ShaderReplaceData(), false, Pass());
    GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
    RenderSceneDepthPass(*m_Scene, ShaderReplaceData(), false, Pass());
    EXPECT_TRUE(g_Draws.empty());
}

// Every pass of the sub-shader whose "RenderType" matches the material's
// shader; shadows-only nodes included, untagged materials left out.
TEST_F(DepthPassDrawTest, ReplacementDrawsEveryPassOfTheMatchingSubShader)
{
    Shader* replacement = NewTaggedShader({"Transparent", "Opaque"}, 2, false);
    AddNode({NewTaggedMaterial("Opaque", false)}, Vector3f(0, 0, 5));
    AddNode({NewTaggedMaterial("Transparent", false)}, Vector3f(0, 0, 6));
    AddNode({NewTaggedMaterial("Opaque", false)}, Vector3f(0, 0, 7), 3);
    AddNode({NewTaggedMaterial("", false)}, Vector3f(0, 0, 8));
    RenderSceneShaderReplacement(*m_Scene, replacement, "RenderType", Pass());
    std::vector<int> drawn = DrawnNodes();
    std::sort(drawn.begin(), drawn.end());
    // Nodes 0, 1 and 2 each appear twice because the matching sub-shader has two passes. None of
    // the materials has a caster pass, which replacement does not require.
    EXPECT_EQ((std::vector<int>{0, 0, 1, 1, 2, 2}), drawn);
}
} // namespace
