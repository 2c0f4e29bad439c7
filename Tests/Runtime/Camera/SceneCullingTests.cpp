/*
 * Checks culling from single node tests up to whole passes run as jobs, with and without
 * occlusion. Most scenes are plain arrays in which even nodes lie inside a cube-shaped frustum and
 * odd ones far outside, so the right index list is known beforehand. A pass needs its output
 * created first, then the cull scheduled on a fence, and that fence completed before the lists are
 * read. Fake occlusion modules, installed through SetIUmbra and removed at the end of the test,
 * give fixed answers. The parameterised tests repeat the passes with several worker counts, since
 * the visible lists must not depend on them.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingGroupManager.h"
#include "Runtime/Camera/IUmbra.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
// Culling only tests renderers for null.
BaseRenderer* const kRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));

// The box [-1, 1]^3 as six inward planes, all layers, no distance culling.
SceneCullingParameters UnitCubeParameters()
{
    SceneCullingParameters parameters;
    // Each plane is a normal and a distance, and a point is inside when dot(normal, point) +
    // distance is not negative. For x = 50 the second plane gives -50 + 1 = -49, so the point is
    // outside; the origin gives 1 for all six.
    const Plane planes[6] = {Plane(Vector3f(1, 0, 0), 1),  Plane(Vector3f(-1, 0, 0), 1), Plane(Vector3f(0, 1, 0), 1),
                             Plane(Vector3f(0, -1, 0), 1), Plane(Vector3f(0, 0, 1), 1),  Plane(Vector3f(0, 0, -1), 1)};
    CalculateCustomCullingParameters(parameters, LODParameters{}, 0xFFFFFFFFu, planes, 6);
    return parameters;
}

SceneNode VisibleNode()
{
    SceneNode node;
    node.renderer = kRenderer;
    return node;
}

// A scene of n nodes along x; even ones inside the cube, odd ones far outside.
struct Scene
{
    std::vector<SceneNode> nodes;
    std::vector<AABB> bounds;
    explicit Scene(int n)
    {
        for (int i = 0; i < n; ++i)
        {
            nodes.push_back(VisibleNode());
            bounds.push_back(AABB(Vector3f(i % 2 == 0 ? 0.0f : 50.0f, 0, 0), Vector3f(0.1f, 0.1f, 0.1f)));
        }
    }
    // The result points into the two vectors, so the Scene must outlive the cull and must not grow
    // meanwhile.
    RendererCullData Data() const { return RendererCullData{bounds.data(), nodes.data(), nodes.size()}; }
};

std::vector<int> Visible(const IndexList& list)
{
    // Copies the indices, so the result stays usable after the output is destroyed.
    return std::vector<int>(list.indices, list.indices + list.size);
}

// Runs a whole dynamic pass and waits for it. It creates the output itself, so the caller passes a
// fresh one and destroys it afterwards. The fence named none is left empty: the pass has nothing
// to wait for.
std::vector<int> Cull(const SceneCullingParameters& parameters, CullingOutput& output)
{
    CreateCullingOutput(parameters.renderers, output);
    JobFence fence, none;
    CullDynamicScene(fence, none, parameters, output);
    CompleteFenceInternal(fence);
    return Visible(output.visible[kDynamicRenderers]);
}

// The parameter is the number of workers. Setup and teardown make the same check on it, so a queue
// is destroyed only if one was created.
class SceneCullingTest : public ::testing::TestWithParam<int>
{
protected:
    // No workers: no job queue at all (a queue has at least one worker).
    void SetUp() override
    {
        if (GetParam() > 0)
            CreateJobQueue("Cull Jobs", "Cull Worker", GetParam());
    }
    void TearDown() override
    {
        if (GetParam() > 0)
            DestroyJobQueue();
    }
};
} // namespace

TEST(SceneCulling, EachCheapNodeTestHides)
{
    // The LOD cases set index 1 in the node's flags and so use the mask 0b0010. A node mask of
    // 0b0001 shares no bit with it and is hidden; 0b0110 shares one and is visible. The plain node
    // has index 0, whose zero mask must not hide it.
    const uint8_t lodMasks[2] = {0, 0b0010};
    const LODDataArray lod{lodMasks, nullptr, 2};
    SceneCullingParameters parameters = UnitCubeParameters();
    parameters.cullingMask = ~(1u << 7);
    parameters.lodDataArrays = &lod;
    struct Case
    {
        const char* what;
        void (*change)(SceneNode&);
        bool visible;
    };
    const Case cases[] = {
        {"plain", [](SceneNode&) {}, true},
        {"layer outside the mask", [](SceneNode& n) { n.layer = 7; }, false},
        {"another scene", [](SceneNode& n) { n.sceneMask = 1; }, false},
        {"no renderer", [](SceneNode& n) { n.renderer = nullptr; }, false},
        {"removal pending", [](SceneNode& n) { n.flags |= kSceneNodeRemovalPending; }, false},
        {"inactive LOD level", [](SceneNode& n) { n.flags |= 1; n.lodMask = 0b0001; }, false},
        {"active LOD level", [](SceneNode& n) { n.flags |= 1; n.lodMask = 0b0110; }, true},
    };
    for (const Case& c : cases)
    {
        // Every case starts from a fresh visible node and changes one aspect, so a failure points
        // at a single test.
        SceneNode node = VisibleNode();
        c.change(node);
        EXPECT_EQ(c.visible, IsNodeVisibleFast(node, parameters)) << c.what;
    }
}

TEST(SceneCulling, ShadowOnlyNodesLeaveCameraListsButNotShadowLists)
{
    CreateJobQueue("Cull Jobs", "Cull Worker", 0);
    Scene scene(4);
    // The shadow casting mode is kept inside the flags, so it is shifted to its place. Node 2 lies
    // inside the cube; only this mode takes it off the camera list, which shrinks from {0, 2} to
    // {0}.
    scene.nodes[2].flags |= uint32_t(kShadowCastingShadowsOnly) << kSceneNodeShadowCastingShift;
    SceneCullingParameters parameters = UnitCubeParameters();
    parameters.renderers[kDynamicRenderers] = scene.Data();
    CullingOutput output;
    EXPECT_EQ(std::vector<int>({0}), Cull(parameters, output));

    int indices[4] = {0, 1, 2, 3};
    IndexList all{indices, 4, 4};
    // Filters the list in place. All four indices stay, even 1 and 3 outside the cube, so this
    // step neither tests the frustum nor drops nodes that only cast shadows.
    ProcessShadowsIndexListIsNodeVisibleInOut(parameters, scene.nodes.data(), scene.bounds.data(), all);
    EXPECT_EQ(4, all.size);
    DestroyCullingOutput(output);
    DestroyJobQueue();
}

TEST(SceneCulling, LayerDistancesPlanarAndSpherical)
{
    SceneCullingParameters parameters = UnitCubeParameters();
    SceneNode near = VisibleNode(), far = VisibleNode();
    near.layer = 3;
    far.layer = 4;
    // The centre is at z = 0.5 and the viewer is placed at z = -1, so the spherical distance is
    // 1.5.
    const AABB box(Vector3f(0, 0, 0.5f), Vector3f(0.1f, 0.1f, 0.1f));
    parameters.position = Vector3f(0, 0, -1);
    parameters.layerCullMode = kLayerCullSpherical;
    parameters.layerCullDistances[3] = 0.0f; // no limit
    parameters.layerCullDistances[4] = 1.0f; // 1.5 away
    EXPECT_TRUE(IsNodeVisibleSlow(near, box, parameters));
    EXPECT_FALSE(IsNodeVisibleSlow(far, box, parameters));
    // A limit equal to the distance still shows the node.
    parameters.layerCullDistances[4] = 1.5f;
    EXPECT_TRUE(IsNodeVisibleSlow(far, box, parameters));

    // Planar: the far plane's normal (pointing at -z) at the layer's distance.
    parameters.layerCullMode = kLayerCullPlanar;
    // The far plane has normal (0, 0, -1), so the box centre gives -0.5 + 0.3 = -0.2. The half
    // size of 0.1 brings its nearest point only to -0.1, still outside. With 0.45 the sum is -0.05
    // + 0.1 = 0.05, and the box reaches inside.
    parameters.layerCullDistances[4] = 0.3f;
    EXPECT_FALSE(IsNodeVisibleSlow(far, box, parameters));
    parameters.layerCullDistances[4] = 0.45f;
    EXPECT_TRUE(IsNodeVisibleSlow(far, box, parameters));
}

namespace
{
// Called once per block, possibly on several workers at the same time, hence the atomic counter.
// It leaves the index list alone, so counting does not change what is visible.
void CountBlocks(const SceneNode*, const AABB*, IndexList&, void* userData)
{
    static_cast<std::atomic<int>*>(userData)->fetch_add(1);
}
} // namespace

TEST_P(SceneCullingTest, JobsPerListFollowTheWorkersAndTheNodeCount)
{
    const int workers = GetParam();
    for (int n : {1, 255, 257, 2000, 10000})
    {
        Scene scene(n);
        SceneCullingParameters parameters = UnitCubeParameters();
        parameters.renderers[kDynamicRenderers] = scene.Data();
        std::atomic<int> blocks{0};
        parameters.customCullCallback = &CountBlocks;
        parameters.customCullUserData = &blocks;
        CullingOutput output;
        const std::vector<int> visible = Cull(parameters, output);
        // The smallest of three limits: two blocks per worker plus two, one block per 256 nodes
        // rounded up, and 16. For 2000 nodes and 3 workers that is min(8, 8, 16) = 8; for 257
        // nodes it is 2, and for 10000 nodes and 7 workers the cap of 16 holds.
        const int expected = workers == 0 ? 1 : std::min({2 * workers + 2, (n + 255) / 256, 16});
        EXPECT_EQ(expected, blocks.load()) << n << " nodes, " << workers << " workers";
        // Ascending even indices, whatever the blocks.
        ASSERT_EQ(size_t((n + 1) / 2), visible.size());
        // Blocks can finish in any order, but the merged list must follow the node order.
        for (size_t i = 0; i < visible.size(); ++i)
            ASSERT_EQ(int(2 * i), visible[i]);
        DestroyCullingOutput(output);
    }
}

// 0 covers the path without a queue, and 7 is the count at which two blocks per worker plus two
// reaches the cap of 16.
INSTANTIATE_TEST_SUITE_P(Workers, SceneCullingTest, ::testing::Values(0, 1, 3, 7));

namespace
{
// Occlusion that hides everything, and whose portal query fails on request.
class TestUmbra : public IUmbra
{
public:
    // A plain bool that jobs read, so it is set before a pass is scheduled and not during one.
    bool failQuery = false;
    std::atomic<int> queries{0};
    // Matches the 8 static nodes of the tests that pass a tome.
    int GetObjectCount(const Umbra::Tome*) override { return 8; }
    void* CreateVisibility(const Umbra::Tome*, int* indices, MemLabelId) override
    {
        // Hands back the caller's index buffer or the member array. Nothing is allocated, which is
        // why DestroyVisibility has nothing to do.
        return indices != nullptr ? static_cast<void*>(indices) : static_cast<void*>(&m_Own);
    }
    void DestroyVisibility(void*) override {}
    void* GetOcclusionBuffer(void*) override { return this; }
    uint8_t QueryPortalVisibility(const SceneCullingParameters&, uint32_t, int, int, void*) override
    {
        queries.fetch_add(1);
        // Any value but 0 reports failure.
        return failQuery ? 1 : 0;
    }
    void MergeVisibilities(void* const*, int, CullingOutput& output, const Umbra::Tome*) override
    {
        output.visible[kStaticRenderers].size = 0;
    }
    void OcclusionCullIndexList(IndexList& list, const AABB*, const void*) override { list.size = 0; }
    void CullSpheres(const float*, const void*, const BlockRange&, uint8_t*, uint8_t, int) override {}

private:
    int m_Own[8] = {};
};
} // namespace

TEST_P(SceneCullingTest, AFailedPortalQueryStillGivesFrustumCulledLists)
{
    TestUmbra umbra;
    SetIUmbra(&umbra);
    // The tome only has to be non-null: the fake receives it but does not read through it.
    const Umbra::Tome* tome = reinterpret_cast<const Umbra::Tome*>(&umbra);
    for (bool fail : {false, true})
    {
        umbra.failQuery = fail;
        Scene statics(8), dynamics(600), camera(3);
        CullResults results;
        results.Init(tome);
        SceneCullingParameters& parameters = results.sceneCullParameters;
        // Assigns only the CullingParameters part, so what Init stored in the rest of the scene
        // parameters is kept.
        static_cast<CullingParameters&>(parameters) = UnitCubeParameters();
        parameters.occlusionTome = tome;
        parameters.renderers[kStaticRenderers] = statics.Data();
        parameters.renderers[kDynamicRenderers] = dynamics.Data();
        parameters.renderers[kCameraIntermediateRenderers] = camera.Data();
        results.InitDynamic(parameters.renderers);
        results.cullingOutput.useOcclusionCulling = true;
        CullStaticSceneWithUmbra(results.occlusionFence, parameters, results.cullingOutput);
        // The dynamic pass depends on the occlusion fence, because only after the portal query is
        // it known whether occlusion can be used.
        CullDynamicScene(results.sceneCullFence, results.occlusionFence, parameters, results.cullingOutput);
        SyncFenceCullResults(results);
        const CullingOutput& output = results.cullingOutput;
        if (fail)
        {
            // A failed query clears the flag, and all lists then hold the plain frustum result:
            // the even nodes, 4 of 8, 300 of 600 and 2 of 3.
            EXPECT_FALSE(output.useOcclusionCulling);
            EXPECT_EQ(std::vector<int>({0, 2, 4, 6}), Visible(output.visible[kStaticRenderers]));
            EXPECT_EQ(300, output.visible[kDynamicRenderers].size);
            EXPECT_EQ(std::vector<int>({0, 2}), Visible(output.visible[kCameraIntermediateRenderers]));
        }
        else
        {
            // The module hides everything that is a dynamic occludee.
            EXPECT_TRUE(output.useOcclusionCulling);
            EXPECT_EQ(0, output.visible[kStaticRenderers].size);
            EXPECT_EQ(0, output.visible[kDynamicRenderers].size);
        }
        results.cullingOutput.occlusionVisibility = nullptr;
    }
    // The counter runs over both rounds, the successful and the failed one: 6 queries per round
    // with 3 or 7 workers, and 1 per round with 0 or 1.
    EXPECT_EQ(GetParam() > 2 ? 12 : 2, umbra.queries.load());
    SetIUmbra(nullptr);
}

namespace
{
// Its portal query waits until released and fails; its sphere test hides everything.
class GatedFailingUmbra : public TestUmbra
{
public:
    // Keeps the query from finishing until the test has scheduled the groups, so the failure
    // surely comes after scheduling.
    std::atomic<bool> released{false};
    std::atomic<int> sphereTests{0};
    uint8_t QueryPortalVisibility(const SceneCullingParameters&, uint32_t, int, int, void*) override
    {
        // This needs a thread other than the test's. Run on the test's own thread, it would spin
        // forever, since the release comes later on that thread.
        while (!released.load())
            std::this_thread::yield();
        return 1;
    }
    void CullSpheres(const float*, const void*, const BlockRange& range, uint8_t* states, uint8_t bit, int) override
    {
        sphereTests.fetch_add(1);
        // Would hide both spheres, so a wrong call shows in the group states as well as in the
        // counter.
        for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
            states[i] &= uint8_t(~bit);
    }
};
} // namespace

// Culling groups scheduled behind a portal query that then fails fall back to
// the frustum test, as the node lists do.
TEST_P(SceneCullingTest, CullingGroupsBehindAFailedPortalQueryUseTheFrustum)
{
    if (GetParam() == 0)
        GTEST_SKIP() << "without workers the query has finished before the groups are scheduled";
    GatedFailingUmbra umbra;
    SetIUmbra(&umbra);
    const Umbra::Tome* tome = reinterpret_cast<const Umbra::Tome*>(&umbra);
    Scene statics(8);
    CullResults results;
    results.Init(tome);
    SceneCullingParameters& parameters = results.sceneCullParameters;
    static_cast<CullingParameters&>(parameters) = UnitCubeParameters();
    parameters.occlusionTome = tome;
    parameters.renderers[kStaticRenderers] = statics.Data();
    results.InitDynamic(parameters.renderers);
    results.cullingOutput.useOcclusionCulling = true;

    // The first sphere is around the origin. The second gives -5 + 1 = -4 against the plane at x =
    // 1, and its radius of 0.5 is far too small to reach inside.
    Vector4f spheres[2] = {Vector4f(0, 0, 0, 0.5f), Vector4f(5, 0, 0, 0.5f)};
    CullingGroup group;
    group.SetBoundingSpheres(spheres, 2);
    // The same ID is passed to ScheduleCullingAllGroups below, so this group belongs to the camera
    // being culled.
    group.SetTargetCameraID(7);
    dynamic_array<CullingGroup*> groups(kMemTempAlloc);
    groups.push_back(&group);

    CullStaticSceneWithUmbra(results.occlusionFence, parameters, results.cullingOutput);
    JobFence groupsFence;
    // The query is still held here and occlusion is still switched on, so the choice between the
    // occlusion and frustum tests has to wait until the job runs behind the occlusion fence.
    ScheduleCullingAllGroups(groupsFence, parameters, 7, results.cullingOutput, groups, results.occlusionFence);
    // Must come before the wait below, or neither fence would ever complete.
    umbra.released = true;
    CompleteFenceInternal(groupsFence);
    SyncFenceCullResults(results);
    EXPECT_FALSE(results.cullingOutput.useOcclusionCulling);
    EXPECT_EQ(0, umbra.sphereTests.load());
    EXPECT_EQ(kCullingGroupVisibleBit, group.GetStates()[0]);
    EXPECT_EQ(0, group.GetStates()[1]);
    results.cullingOutput.occlusionVisibility = nullptr;
    SetIUmbra(nullptr);
}

TEST(SceneCulling, NonOccludeesStayWhenInsideAndTheMergedListIsSorted)
{
    CreateJobQueue("Cull Jobs", "Cull Worker", 0);
    TestUmbra umbra;
    SetIUmbra(&umbra);
    Scene scene(6);
    // Nodes 0 and 4 are inside and skip the occlusion test, so they stay. Node 2 is inside but
    // still an occludee, and the fake hides it. Node 5 skips occlusion too, but the frustum
    // removes it.
    scene.nodes[4].dynamicOccludee = 0;
    scene.nodes[5].dynamicOccludee = 0; // outside the frustum
    scene.nodes[0].dynamicOccludee = 0;
    SceneCullingParameters parameters = UnitCubeParameters();
    parameters.renderers[kDynamicRenderers] = scene.Data();
    CullingOutput output;
    CreateCullingOutput(parameters.renderers, output);
    // Set by hand, as no static pass runs here to prepare occlusion.
    output.useOcclusionCulling = true;
    JobFence fence, none;
    CullDynamicScene(fence, none, parameters, output);
    CompleteFenceInternal(fence);
    EXPECT_EQ(std::vector<int>({0, 4}), Visible(output.visible[kDynamicRenderers]));
    DestroyCullingOutput(output);
    SetIUmbra(nullptr);
    DestroyJobQueue();
}
