/*
 * Checks dynamic batching, and the LOD fade and lightmap values that can break a batch. A test
 * usually fills the scene's node queue, calls Begin to apply the material's first pass, feeds
 * nodes in with Add, then looks at g_Draws or at the pending count. Nodes have to be in the queue
 * before Begin, which reads node 0. The two caches work on the same renderer, so a change that
 * breaks the batch shows as a pending count of 0, and the vectors are read back from the device's
 * built-in parameters.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace renderlooptests;

namespace
{
class BatchRendererTest : public RenderLoopTest
{
protected:
    // A batch renderer with the material's first pass applied.
    BatchRenderer& Begin(Material* material)
    {
        m_Material = material;
        m_Renderer.reset(new BatchRenderer(m_Stats, m_Scene->renderNodeQueue, true, false));
        // The shared data comes from node 0, not from the argument, so the two agree only if node
        // 0 was added with this material.
        const SharedMaterialData& data = *m_Scene->renderNodeQueue.GetNode(0).materials[0].sharedMaterialData;
        Shader* shader = material->GetShader();
        m_Renderer->ApplyShaderPass(m_Pass, data, shader, shader->GetIntShader()->GetSubShaders()[0]->GetPass(0), 0,
                                    kBatchingDynamic, false, nullptr, nullptr);
        return *m_Renderer;
    }
    void TearDown() override
    {
        m_Renderer.reset();
        // The channel mask is a global, so a value set by one test would carry over into the next
        // without this.
        g_ProgramChannels = 1;
        RenderLoopTest::TearDown();
    }
    Vector4f BuiltinVector(int index)
    {
        return GetGfxDevice().GetBuiltinParamValues().GetVectorParam(BuiltinShaderVectorParam(index));
    }

    RenderLoopStats m_Stats;
    ShaderPassContext m_Pass{kMemTempAlloc};
    Material* m_Material = nullptr;
    std::unique_ptr<BatchRenderer> m_Renderer;
};
} // namespace

TEST_F(BatchRendererTest, DifferentPropertyHashesBreakWithCause12WithoutInstancing)
{
    Material* m = NewMaterial();
    AddNode({m}, Vector3f(0, 0, 5));
    AddNode({m}, Vector3f(0, 0, 6));
    AddNode({m}, Vector3f(0, 0, 7));
    m_Scene->renderNodeQueue.GetNode(0).customPropertiesHash[0] = 11;
    m_Scene->renderNodeQueue.GetNode(1).customPropertiesHash[0] = 11;
    // Nodes 0 and 1 share hash 11 and can batch; node 2 with 12 is the one that has to break.
    m_Scene->renderNodeQueue.GetNode(2).customPropertiesHash[0] = 12;
    BatchRenderer& renderer = Begin(m);
    renderer.Add({0, 0});
    EXPECT_EQ(0, renderer.CanBatch(m_Scene->renderNodeQueue.GetNode(1), kBatchingDynamic));
    renderer.Add({1, 0});
    EXPECT_EQ(kBatchBreakCustomPropertiesNoInstancing,
              renderer.CanBatch(m_Scene->renderNodeQueue.GetNode(2), kBatchingDynamic));
    EXPECT_FALSE(renderer.IsInstancerActive());
    // Node 2 was only asked about and not added, so the flush draws just the pending pair 0 and 1.
    renderer.EndLoopFlush();
    EXPECT_EQ((std::vector<std::string>{"batch 0,1"}), g_Draws);
}

TEST_F(BatchRendererTest, APassThatReadsNoPositionsDrawsEachObjectAlone)
{
    // Set before the material is made and the pass applied; the nodes share one material, so
    // nothing else here keeps them from batching.
    g_ProgramChannels = 2; // normals only
    Material* m = NewMaterial();
    for (int i = 0; i < 3; ++i)
        AddNode({m}, Vector3f(0, 0, float(5 + i)));
    BatchRenderer& renderer = Begin(m);
    for (uint32_t i = 0; i < 3; ++i)
        renderer.Add({i, 0});
    renderer.EndLoopFlush();
    EXPECT_EQ((std::vector<std::string>{"single 0", "single 1", "single 2"}), g_Draws);
}

TEST_F(BatchRendererTest, LODFadeCacheBreaksOnlyOnChangesThatShow)
{
    Material* m = NewMaterial();
    for (int i = 0; i < 8; ++i)
        AddNode({m}, Vector3f(0, 0, float(5 + i)));
    BatchRenderer& renderer = Begin(m);
    LODFadeCache cache(renderer);
    struct Case
    {
        float before;
        float after;
        bool breaks;
    } cases[] = {
        {0.31f, 0.30f, false},  // the same sixteenth
        {0.31f, 0.20f, true},   // sixteenths 4 and 3
        {-0.31f, -0.30f, true}, // negative fades compare exactly
        {-0.30f, -0.30f, false},
        {0.0f, -0.0f, false},
        {0.3f, -0.3f, true},
    };
    uint32_t node = 0;
    for (const Case& c : cases)
    {
        // Nothing is pending at this point, so moving from the last case's value to this one only
        // primes the cache and breaks no batch.
        cache.ApplyValueOnly(c.before);
        renderer.Add({node++ % 8, 0});
        ASSERT_EQ(1u, renderer.GetPendingCount());
        cache.ApplyValueOnly(c.after);
        EXPECT_EQ(c.breaks ? 0u : 1u, renderer.GetPendingCount()) << c.before << " -> " << c.after;
        // Cases that do not break leave their node pending; without this flush the next case would
        // count 2 instead of 1.
        renderer.Flush(kBatchBreakNone);
    }
}

// The vector holds the absolute fade and its sixteenth rounded down: 0.30 * 16 = 4.8 gives 4/16. A
// full fade of 1.0 would give 16 and is held at 15/16. A positive fade selects the crossfade
// keyword, a negative one the percentage keyword, and zero of either sign neither.
TEST_F(BatchRendererTest, LODFadeVectorAndKeywords)
{
    struct Case
    {
        float fade;
        Vector4f vector;
        bool percentage;
        bool crossfade;
    } cases[] = {
        {0.30f, Vector4f(0.30f, 4.0f / 16.0f, 0, 0), false, true},
        {-0.30f, Vector4f(0.30f, 4.0f / 16.0f, 0, 0), true, false},
        {1.0f, Vector4f(1.0f, 15.0f / 16.0f, 0, 0), false, true},
        {-0.999f, Vector4f(0.999f, 15.0f / 16.0f, 0, 0), true, false},
        {-0.0f, Vector4f(0, 0, 0, 0), false, false},
        {0.0f, Vector4f(0, 0, 0, 0), false, false},
    };
    for (const Case& c : cases)
    {
        ShaderPassContext pass(kMemTempAlloc);
        // Both keywords start enabled, so a case passes only if the setup also turns off the one
        // it does not want.
        pass.keywords.Enable(kKeywordLodFadePercentage);
        pass.keywords.Enable(kKeywordLodFadeCrossfade);
        SetupLODFade(GetGfxDevice(), pass, c.fade);
        const Vector4f v = BuiltinVector(kShaderVecLODFade);
        EXPECT_FLOAT_EQ(c.vector.x, v.x) << c.fade;
        EXPECT_FLOAT_EQ(c.vector.y, v.y) << c.fade;
        EXPECT_EQ(0.0f, v.z);
        EXPECT_EQ(0.0f, v.w);
        EXPECT_EQ(c.percentage, pass.keywords.IsEnabled(kKeywordLodFadePercentage)) << c.fade;
        EXPECT_EQ(c.crossfade, pass.keywords.IsEnabled(kKeywordLodFadeCrossfade)) << c.fade;
    }
}

TEST_F(BatchRendererTest, LightmapScaleOffsetDefaultsWithoutASecondBreak)
{
    Material* m = NewMaterial();
    for (int i = 0; i < 4; ++i)
        AddNode({m}, Vector3f(0, 0, float(5 + i)));
    RenderNodeQueue& queue = m_Scene->renderNodeQueue;
    queue.GetNode(1).lightmapIndex = 0xFFFE;
    queue.GetNode(2).lightmapIndex = 3;
    queue.GetNode(2).realtimeLightmapIndex = 0xFFFE;
    queue.GetNode(2).lightmapST = Vector4f(0.5f, 0.25f, 0.1f, 0.2f);
    BatchRenderer& renderer = Begin(m);
    LightmapSTCache cache(renderer, m_Stats);
    renderer.Add({0, 0});
    cache.Apply(queue.GetNode(0));
    cache.Apply(queue.GetNode(1)); // 0xFFFF and 0xFFFE both mean none
    EXPECT_EQ(1u, renderer.GetPendingCount());
    // Node 2 is the first with a real lightmap index, so its own scale and offset replace the
    // default and the pending node is flushed.
    cache.Apply(queue.GetNode(2));
    EXPECT_EQ(0u, renderer.GetPendingCount());
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 0.1f, 0.2f), BuiltinVector(kShaderVecLightmapST));
    // A node has to be pending again, or the return to the default (1, 1, 0, 0) for node 3 could
    // not be seen to break.
    renderer.Add({2, 0});
    cache.Apply(queue.GetNode(3));
    EXPECT_EQ(0u, renderer.GetPendingCount());
    EXPECT_EQ(Vector4f(1, 1, 0, 0), BuiltinVector(kShaderVecLightmapST));
}
