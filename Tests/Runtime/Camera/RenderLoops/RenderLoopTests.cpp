/*
 * Builds small scenes through the RenderLoopTest fixture, renders them, and checks the records,
 * sort order, batches, probe values, projector draws, camera events, depth texture draws and
 * shadow fades that result. Many tests add nodes, call RenderFrame and read the opaque and
 * transparent record lists or the draw log. Tests that need the loop's internals open its context
 * again with InitializeRenderLoopContext, drive a ForwardShaderRenderLoop by hand, and finish with
 * Release and CleanupAfterRenderLoop. Node callbacks report through file-level vectors, and those
 * defined here are cleared before the draws they are to record. Settings objects and capabilities
 * are shared state, so tests that change them put them back at the end.
 */
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/BatchRendering.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Projector.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Graphics/LightmapSettings.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/RenderEventsContext.h"
#include "Runtime/Graphics/RenderingCommandBuffer.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Shaders/GrabPasses.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderTags.h"
#include "Tests/Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Tests/Support/CommandBufferRecorder.h"
#include "Tests/Runtime/Camera/CameraTestSupport.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace renderlooptests;

// Queue 2500 is the last one that lands in the opaque list and 2501 the first in the transparent
// list, so one node with both materials gives one record in each.
TEST_F(RenderLoopTest, QueuesUpTo2500AreOpaqueAndShadowOnlyNodesGiveNoRecords)
{
    Material* opaque = NewMaterial(1, 2500);
    Material* transparent = NewMaterial(1, 2501);
    AddNode({opaque, transparent}, Vector3f(0, 0, 5));
    // Carries the same two materials as the first node, so any record it produced would raise a
    // list to two entries and fail the size checks.
    AddNode({opaque, transparent}, Vector3f(0, 0, 6), 3);
    RenderFrame();
    ASSERT_EQ(1u, m_Opaque.size());
    ASSERT_EQ(1u, m_Transparent.size());
    EXPECT_EQ(2500, m_Opaque[0].renderQueue);
    EXPECT_EQ(2501, m_Transparent[0].renderQueue);
    EXPECT_EQ(0u, m_Opaque[0].nodeIndex);
    EXPECT_EQ(0u, m_Transparent[0].nodeIndex);
    // The record keeps the material's slot in its node, here 1, and not its place in the
    // transparent list, which is 0.
    EXPECT_EQ(1, m_Transparent[0].materialIndex);
}

TEST_F(RenderLoopTest, MaterialsPastAStaticBatchUseItsLastSubMesh)
{
    Material* m = NewMaterial();
    // Two sub-meshes starting at sub-mesh 4: slot 0 takes 4, slot 1 takes 5, and slot 2 has none
    // of its own and stays on 5.
    AddNode({m, m, m}, Vector3f(0, 0, 5), 1, 4, 2);
    // Without a static batch the slot number itself is the sub-mesh, which gives the 0 and 1 at
    // the end of the expected list.
    AddNode({m, m}, Vector3f(0, 0, 6));
    RenderFrame();
    std::vector<int> subMeshes;
    for (const RenderObjectData& record : m_Opaque)
        subMeshes.push_back(record.subMeshIndex);
    EXPECT_EQ((std::vector<int>{4, 5, 5, 0, 1}), subMeshes);
    // Record 2 is the third slot of the batched node. Its key holds the clamped sub-mesh 5 in the
    // low bits, not the slot number 2, so it sorts together with the record of slot 1.
    EXPECT_EQ((1u << 16) | 5u, m_Opaque[2].meshSortKey);
}

TEST_F(RenderLoopTest, ObjectDepthBySortMode)
{
    RenderLoopContext context(kMemTempAlloc);
    context.worldToCamera = Matrix4x4f::identity;
    context.cameraPosition = Vector3f(0, 0, 0);
    context.sortAxis = Vector3f(0, 1, 0);
    const AABB bounds(Vector3f(3, 4, 0), Vector3f(1, 1, 1)); // 5 from the camera
    // Perspective adds the bias to the distance and negates the square while keeping the sign: 5 +
    // 1 = 6 gives -36, and 5 - 10 = -5 gives +25. Orthographic has view depth 0 here, so only the
    // bias of 2 remains, negated. The custom axis projects (3, 4, 0) on (0, 1, 0), which is 4,
    // adds 1 and negates to -5.
    struct Case
    {
        int mode;
        float bias;
        float sortDistance;
    } cases[] = {
        {kTransparencySortPerspective, 0.0f, -25.0f},
        {kTransparencySortPerspective, 1.0f, -36.0f},
        {kTransparencySortPerspective, -10.0f, 25.0f}, // l = -5
        {kTransparencySortOrthographic, 2.0f, -2.0f},
        {kTransparencySortCustomAxis, 1.0f, -5.0f},
    };
    for (const Case& c : cases)
    {
        context.transparencySortMode = c.mode;
        // 123 is a marker that none of the cases expects, so a function that left either output
        // unwritten would show up.
        float distance = 123.0f, viewZ = 123.0f;
        EvaluateObjectDepth(context, bounds, c.bias, distance, viewZ);
        EXPECT_FLOAT_EQ(c.sortDistance, distance) << c.mode << " " << c.bias;
        EXPECT_FLOAT_EQ(0.0f, viewZ);
    }
    // The unresolved default mode writes neither output. PrepareFrame has to turn it into a
    // concrete mode before depths are evaluated, which the next test checks.
    context.transparencySortMode = kTransparencySortDefault;
    float distance = 123.0f, viewZ = 123.0f;
    EvaluateObjectDepth(context, bounds, 0.0f, distance, viewZ);
    EXPECT_EQ(123.0f, distance);
    EXPECT_EQ(123.0f, viewZ);
}

TEST_F(RenderLoopTest, DefaultSortModeFollowsTheProjection)
{
    AddNode({NewMaterial()}, Vector3f(0, 0, 5));
    RenderFrame();
    // Opens the loop's context by hand so that PrepareFrame can be called directly on it;
    // CleanupAfterRenderLoop at the end of the test closes it again.
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    m_Loop->context->PrepareFrame(false, false);
    EXPECT_EQ(kTransparencySortPerspective, m_Loop->context->transparencySortMode);
    m_Camera->SetOrthographic(true);
    // Called a second time on the same context: the mode has to be worked out from the camera
    // again, not kept from the first call.
    m_Loop->context->PrepareFrame(false, false);
    EXPECT_EQ(kTransparencySortOrthographic, m_Loop->context->transparencySortMode);
    CleanupAfterRenderLoop(*m_Loop);
}

// Three nodes with one material and one pass collapse into a single batched call that lists them
// nearest first, and the call is flagged as open to dynamic batching.
TEST_F(RenderLoopTest, ForwardDrawsGoThroughTheNodesBatchedCallback)
{
    Material* m = NewMaterial();
    AddNode({m}, Vector3f(0, 0, 5));
    AddNode({m}, Vector3f(0, 0, 6));
    AddNode({m}, Vector3f(0, 0, 7));
    RenderFrame();
    // An assertion rather than an expectation, because the lines below index the first entry of
    // the logs.
    ASSERT_EQ(1u, g_Draws.size());
    EXPECT_EQ("batch 0,1,2", g_Draws[0]);
    // The device runs the render jobs on the calling thread.
    EXPECT_EQ(std::this_thread::get_id(), g_DrawThreads[0]);
    EXPECT_EQ(std::vector<bool>{true}, g_BatchDynamic);
}

namespace
{
// Per draw: the first reflection probe's texture and decode x on the device.
std::vector<std::pair<uint32_t, float>> s_DrawnReflections;

// Runs inside a node's draw callback, so it reads the values that are bound at that moment. It
// adds one entry per call, which makes the vector's length the number of draws.
void RecordReflection()
{
    const BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    s_DrawnReflections.emplace_back(uint32_t(values.texEnvs[kShaderTexSpecCube0].words[0]),
                                    values.GetVectorParam(BuiltinShaderVectorParam(kShaderVecSpecCube0HDR)).x);
}
} // namespace

TEST_F(RenderLoopTest, ARendererWithAnotherReflectionSampleDrawsInAnotherBatch)
{
    Material* m = NewMaterial();
    for (int i = 0; i < 3; ++i)
    {
        RenderNode& node = m_Scene->renderNodeQueue.GetNode(AddNode({m}, Vector3f(0, 0, float(5 + i))));
        // The first two blend probes; the last uses none and gets the default sample.
        node.rendererFlags |= uint32_t(i < 2 ? 1 : 0) << kReflectionProbeUsageShift;
        node.probeSampleBounds = node.worldAABB;
        node.anchorProbeIndex = -1;
        // Both callbacks are replaced with the same recorder, so a draw is counted whether the
        // loop issues it as a single node or as a batch.
        node.executeCallback = [](const RenderNodeQueue&, int, ShaderChannelMask, int) { RecordReflection(); };
        node.executeBatchedCallback = [](const RenderNodeQueue&, const RenderMultipleData&, ShaderChannelMask) {
            RecordReflection();
        };
    }
    ReflectionProbesContext& probes = m_Scene->reflectionProbes;
    // The bounds are centred on z 6 and contain the nodes at 5, 6 and 7, so only the usage flags
    // decide which nodes take this probe.
    probes.probeBounds.push_back(AABB(Vector3f(0, 0, 6), Vector3f(4, 4, 4)));
    ReflectionProbesContext::ReflectionProbeCubeInfo info = {};
    info.texture = TextureID(77);
    info.hdrDecodeValues = Vector4f(2, 1, 0, 0);
    info.localToWorld = Matrix4x4f::identity;
    probes.cubeInfos.push_back(info);
    // Fills all entries of the default sample alike, so a node that uses no probe reports texture
    // 55 and decode 1 whichever entry is bound first.
    for (ReflectionSample::Entry& entry : probes.defaultSample.entries)
    {
        entry.texture = TextureID(55);
        entry.hdrDecodeValues = Vector4f(1, 1, 0, 0);
    }

    s_DrawnReflections.clear();
    RenderFrame();
    // All nodes share one material, yet there are two draws: nodes 0 and 1 together with the
    // probe's texture 77, then node 2 with the default 55. A batch has one set of reflection
    // values, so a change of sample must end it.
    EXPECT_EQ((std::vector<std::pair<uint32_t, float>>{{77, 2.0f}, {55, 1.0f}}), s_DrawnReflections);

    // One sample for all: one draw.
    m_Scene->renderNodeQueue.GetNode(2).rendererFlags |= 1u << kReflectionProbeUsageShift;
    s_DrawnReflections.clear();
    RenderFrame();
    EXPECT_EQ((std::vector<std::pair<uint32_t, float>>{{77, 2.0f}}), s_DrawnReflections);
}

// With two passes the loop draws pass 0 for both objects and then pass 1 for both, instead of
// finishing one object before the next. The same nodes therefore appear in two equal batches, both
// with dynamic batching off.
TEST_F(RenderLoopTest, ObjectsWithTwoPassesDrawEachPassAsARunWithoutDynamicBatching)
{
    Material* m = NewMaterial(2);
    AddNode({m}, Vector3f(0, 0, 5));
    AddNode({m}, Vector3f(0, 0, 6));
    RenderFrame();
    EXPECT_EQ((std::vector<std::string>{"batch 0,1", "batch 0,1"}), g_Draws);
    EXPECT_EQ((std::vector<bool>{false, false}), g_BatchDynamic);
}

TEST_F(RenderLoopTest, TwoSuitablePassesMarkBothRecordsAndOnlyTheFirstAsFirst)
{
    AddNode({NewMaterial(2)}, Vector3f(0, 0, 5));
    AddNode({NewMaterial(1)}, Vector3f(0, 0, 6));
    RenderFrame();
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    // A copy of the frame's records, because CollectPassData writes into the list it is given. The
    // index of -1 set below means that no sub-shader is chosen yet, which makes the loop choose
    // one itself.
    dynamic_array<RenderObjectData> list(kMemTempAlloc);
    list.assign(m_Opaque.begin(), m_Opaque.end());
    for (RenderObjectData& record : list)
        record.subShaderIndex = -1;
    ForwardShaderRenderLoop* loop = VORLA_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(*m_Loop->context);
    loop->CollectPassData(list);
    ASSERT_EQ(3u, loop->passData.size());
    // The mask cuts out the flag bits of the key. Entries 0 and 1 are the two passes of the first
    // object: both carry the "several" bit, and only entry 0 carries the "first" bit.
    EXPECT_EQ(kForwardPassFirstBit | kForwardPassSeveralBit, loop->passData[0].key & 0x0F000000u);
    EXPECT_EQ(kForwardPassSeveralBit, loop->passData[1].key & 0x0F000000u);
    // The low part of the key holds the pass number, so the second entry of the two-pass object
    // reads 1.
    EXPECT_EQ(1u, loop->passData[1].key & kForwardPassIndexMask);
    // The object with one pass is first without being one of several, so its flags differ from
    // both entries above.
    EXPECT_EQ(kForwardPassFirstBit, loop->passData[2].key & 0x0F000000u);
    EXPECT_EQ(0, list[0].subShaderIndex); // the chosen sub-shader is written back
    loop->Release();
    CleanupAfterRenderLoop(*m_Loop);
}

namespace
{
// Sorted record numbers of the loop's pass data under one comparator.
template<bool kOpaque>
std::vector<uint32_t> SortedObjects(ForwardShaderRenderLoop& loop, bool byDistance)
{
    // Sorts the loop's own passData in place, so a later call starts from the order this one left.
    // CollectPassData must have filled it first, and the comparator gets the loop as well as the
    // entries because it looks up data there.
    qsort_internal::QSort(loop.passData.begin(), loop.passData.end(),
                          ForwardShaderRenderLoop::RenderObjectSorter<kOpaque>{&loop, byDistance});
    std::vector<uint32_t> order;
    for (const ForwardRenderPassData& data : loop.passData)
        order.push_back(data.objectIndex);
    return order;
}
} // namespace

TEST_F(RenderLoopTest, TransparentQueue2999DrawsBefore3000WhateverTheDistance)
{
    AddNode({NewMaterial(1, 3000)}, Vector3f(0, 0, 50)); // far: would go first by distance
    AddNode({NewMaterial(1, 2999)}, Vector3f(0, 0, 2));
    AddNode({NewMaterial(1, 3000)}, Vector3f(0, 0, 3));
    RenderFrame();
    ASSERT_EQ(3u, m_Transparent.size());
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    dynamic_array<RenderObjectData> list(kMemTempAlloc);
    list.assign(m_Transparent.begin(), m_Transparent.end());
    ForwardShaderRenderLoop* loop = VORLA_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(*m_Loop->context);
    loop->CollectPassData(list);
    // Record 1 has queue 2999 and leads although it is the nearest. Records 0 and 2 share queue
    // 3000 and follow farthest first, at z 50 and then z 3. Distance alone would give 0, 2, 1.
    EXPECT_EQ((std::vector<uint32_t>{1, 0, 2}), SortedObjects<false>(*loop, true));
    loop->Release();
    CleanupAfterRenderLoop(*m_Loop);
}

TEST_F(RenderLoopTest, OpaqueDistanceBandsAndTheGLESCapability)
{
    Material* m = NewMaterial();
    AddNode({m}, Vector3f(0, 0, 500)); // far band
    AddNode({m}, Vector3f(0, 0, 2));   // near band
    RenderFrame();
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    dynamic_array<RenderObjectData> list(kMemTempAlloc);
    list.assign(m_Opaque.begin(), m_Opaque.end());
    ForwardShaderRenderLoop* loop = VORLA_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(*m_Loop->context);
    loop->CollectPassData(list);
    // With bands on, the object at z 2 falls in a nearer band than the one at z 500 and goes
    // first, although it was added second.
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), SortedObjects<true>(*loop, true));
    // Without bands the same mesh and material fall to the exact distance, nearest first.
    EXPECT_EQ((std::vector<uint32_t>{1, 0}), SortedObjects<true>(*loop, false));
    loop->Release();
    CleanupAfterRenderLoop(*m_Loop);

    GraphicsCaps& caps = GetGraphicsCaps();
    // GetGraphicsCaps returns shared state, so the old value is kept here and put back after the
    // table for the tests that follow.
    const bool saved = caps.noDistanceSortForDefaultOpaque;
    Camera::CopiableState& state = const_cast<Camera::CopiableState&>(m_Camera->GetState());
    // Mode 0 leaves the choice to the device: it sorts by distance unless the capability says that
    // is not needed. Mode 1 sorts even with the capability set, and mode 2 does not sort. An
    // unknown value such as 5 also means no distance sort.
    struct Case
    {
        int mode;
        bool capability;
        bool expected;
    } cases[] = {{0, false, true}, {0, true, false}, {1, true, true}, {2, false, false}, {5, false, false}};
    for (const Case& c : cases)
    {
        state.opaqueSortMode = c.mode;
        caps.noDistanceSortForDefaultOpaque = c.capability;
        EXPECT_EQ(c.expected, ShouldSortOpaqueByDistance(*m_Camera)) << c.mode << " " << c.capability;
    }
    caps.noDistanceSortForDefaultOpaque = saved;
    state.opaqueSortMode = 0;
}

TEST_F(RenderLoopTest, ComparatorsOrderTenThousandRecords)
{
    // A fixed seed makes the positions and the sampled keys the same in each run, so a failure can
    // be repeated.
    std::mt19937 random(3);
    // Slots 0 and 1 are opaque and slot 2 is transparent, so the 300 nodes give 200 opaque and 100
    // transparent objects.
    Material* materials[3] = {NewMaterial(), NewMaterial(), NewMaterial(1, 3000)};
    for (int i = 0; i < 300; ++i)
        AddNode({materials[i % 3]}, Vector3f(float(random() % 100), 0, float(random() % 1000)));
    RenderFrame();
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    for (bool opaque : {true, false})
    {
        dynamic_array<RenderObjectData> list(kMemTempAlloc);
        const std::vector<RenderObjectData>& source = opaque ? m_Opaque : m_Transparent;
        ForwardShaderRenderLoop* loop = VORLA_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(*m_Loop->context);
        list.assign(source.begin(), source.end());
        loop->CollectPassData(list);
        // Has to be a copy, because passData is emptied next and then refilled from it.
        const dynamic_array<ForwardRenderPassData> base(loop->passData);
        // 10 000 keys over the objects, then sorted, reversed and organ-pipe inputs.
        loop->passData.clear();
        // Picks with replacement: 10 000 entries come from at most 200 different ones, so the
        // input is full of equal keys. The comparator must call neither of two equal entries
        // smaller, or the sort could go wrong.
        for (int i = 0; i < 10000; ++i)
            loop->passData.push_back(base[size_t(random()) % base.size()]);
        for (int shape = 0; shape < 3; ++shape)
        {
            // This first sort only prepares the input. Shape 0 keeps the sorted order, shape 1
            // reverses it, and shape 2 reverses the second half so that the keys rise and then
            // fall. The sort under test follows below.
            if (opaque)
                SortedObjects<true>(*loop, true);
            else
                SortedObjects<false>(*loop, true);
            if (shape == 1)
                std::reverse(loop->passData.begin(), loop->passData.end());
            if (shape == 2)
                std::reverse(loop->passData.begin() + 5000, loop->passData.end());
            if (opaque)
            {
                const ForwardShaderRenderLoop::RenderObjectSorter<true> less{loop, true};
                SortedObjects<true>(*loop, true);
                // is_sorted only demands that no entry is less than the one before it, so runs of
                // duplicates pass and their order among themselves does not matter.
                EXPECT_TRUE(std::is_sorted(loop->passData.begin(), loop->passData.end(), less)) << shape;
            }
            else
            {
                const ForwardShaderRenderLoop::RenderObjectSorter<false> less{loop, true};
                SortedObjects<false>(*loop, true);
                EXPECT_TRUE(std::is_sorted(loop->passData.begin(), loop->passData.end(), less)) << shape;
            }
        }
        loop->Release();
    }
    CleanupAfterRenderLoop(*m_Loop);
}

TEST_F(RenderLoopTest, AGrabPassForcesOneRenderJob)
{
    AddNode({NewMaterial()}, Vector3f(0, 0, 5));
    RenderFrame();
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    ForwardShaderRenderLoop* loop = VORLA_NEW(ForwardShaderRenderLoop, kMemTempJobAlloc)(*m_Loop->context);
    // Only the number of entries matters for the job count, so they are placeholders with no
    // shader data and must not be drawn.
    loop->passData.resize_initialized(5000, ForwardRenderPassData{nullptr, 0, 0});
    const int jobs = loop->CalculateRenderJobCount();
    // The device decides how many jobs 5000 entries are worth, with a floor of one for devices
    // that answer zero.
    EXPECT_EQ(std::max(1, GetGfxDevice().GetNumGraphicsJobs(5000)), jobs);
    // Once this flag is set the entry count no longer plays a part: the same 5000 entries must now
    // go into one job.
    loop->flags |= ForwardShaderRenderLoop::kGrabPassAdded;
    EXPECT_EQ(1, loop->CalculateRenderJobCount());
    loop->Release();
    CleanupAfterRenderLoop(*m_Loop);
}

namespace
{
// Writes to the same log as the ordinary node draws, so the position of a projector's entry shows
// when it ran relative to them.
void RecordProjector(const RenderNodeQueue&, int nodeIndex, ShaderChannelMask, int)
{
    g_Draws.push_back("projector " + std::to_string(nodeIndex));
}

std::vector<int> s_SubMeshes;

void RecordSubMesh(const RenderNodeQueue&, int, ShaderChannelMask, int subset)
{
    s_SubMeshes.push_back(subset);
}

// A projector node of one pass that touches the nodes given.
ProjectorNodeData ProjectorData(const SharedMaterialData* material, const std::vector<uint32_t>& touched)
{
    // The result holds raw pointers to the material data and to the vector's storage and copies
    // neither. The caller must keep both alive and leave the vector unchanged for as long as the
    // data is in use; a temporary vector would leave the pointer dangling.
    ProjectorNodeData data{};
    data.material = material;
    data.settings.projectorMatrix = data.settings.distanceMatrix = data.settings.clipMatrix =
        data.settings.frustumMatrix = Matrix4x4f::identity;
    data.settings.passCount = 1;
    data.touchedCount = uint32_t(touched.size());
    data.touched = touched.data();
    return data;
}
} // namespace

TEST_F(RenderLoopTest, ProjectorNodesDrawBetweenObjectsAtTheirQueue)
{
    AddNode({NewMaterial(1, 2000)}, Vector3f(0, 0, 5));
    AddNode({NewMaterial(1, 2450)}, Vector3f(0, 0, 6));
    const int early = AddNode({NewMaterial(1, 2100)}, Vector3f(0, 0, 7));
    const int late = AddNode({NewMaterial(1, 2600)}, Vector3f(0, 0, 8)); // past the opaque range
    // Each projector node redraws itself, so its draw shows when the loop calls it.
    const std::vector<uint32_t> touched[2] = {{uint32_t(early)}, {uint32_t(late)}};
    // The nodes point into this array, so it has to live until RenderFrame has returned.
    ProjectorNodeData data[2];
    for (int p = 0; p < 2; ++p)
    {
        RenderNode& node = m_Scene->renderNodeQueue.GetNode(p == 0 ? early : late);
        data[p] = ProjectorData(node.materials[0].sharedMaterialData, touched[p]);
        node.auxWord0 = 1;
        node.rendererData = &data[p];
        node.executeCallback = &RecordProjector;
        // With no batched callback the projector can only be reached through the single-node one,
        // which logs its node number.
        node.executeBatchedCallback = nullptr;
    }
    // Only a count is passed, and the two projector nodes are the last two added to the queue. The
    // opaque list then holds just the ordinary nodes 0 and 1.
    m_Scene->renderNodeQueue.SetProjectorNodeCount(2);
    RenderFrame();
    EXPECT_EQ(2u, m_Opaque.size());
    // Ordered by queue the nodes run 2000, 2100, 2450, 2600. Projector 2 thus splits the two
    // opaque objects, and projector 3, beyond the opaque range, comes after the last of them.
    EXPECT_EQ((std::vector<std::string>{"single 0", "projector 2", "single 1", "projector 3"}), g_Draws);
}

TEST_F(RenderLoopTest, ProjectorRedrawsEachMaterialSlotOnItsSubMeshUnlessItsShaderIgnoresProjectors)
{
    Material* plain = NewMaterial();
    Material* ignoring = NewMaterial();
    ignoring->GetShader()->GetIntShader()->m_IgnoreProjector = true;
    Material* projector = NewMaterial();
    const SharedMaterialData* projectorData = projector->AcquireSharedMaterialData();
    // The acquired reference is handed to m_Shared instead of being released in this test.
    m_Shared.push_back(projectorData);
    struct Case
    {
        std::vector<Material*> materials;
        std::vector<int> subMeshes;
    };
    // Two sub-meshes from sub-mesh 4 (statically batched): a third slot takes the last.
    const Case cases[] = {
        {{plain, plain, plain}, {4, 5, 5}},
        {{plain, ignoring, plain}, {4, 5}},
    };
    // In the second case slot 0 draws sub-mesh 4, slot 1 is skipped because its shader ignores
    // projectors, and slot 2 is clamped to sub-mesh 5. Skipping a slot does not shift the
    // sub-meshes of the later ones, so the result is 4, 5.
    for (const Case& c : cases)
    {
        m_Scene->renderNodeQueue.GetNodes().clear();
        const int object = AddNode(c.materials, Vector3f(0, 0, 5), 1, 4, 2);
        m_Scene->renderNodeQueue.GetNode(object).executeCallback = &RecordSubMesh;
        // The projector's own node has no materials: what it draws with comes from the
        // ProjectorNodeData attached below.
        const int node = AddNode({}, Vector3f(0, 0, 0));
        const std::vector<uint32_t> touched = {uint32_t(object)};
        ProjectorNodeData data = ProjectorData(projectorData, touched);
        m_Scene->renderNodeQueue.GetNode(node).rendererData = &data;
        s_SubMeshes.clear();
        ShaderPassContext pass(kMemTempAlloc);
        // Called directly, without a frame around it. It redraws the touched object through that
        // object's own executeCallback, once per accepted slot, with the sub-mesh as the last
        // argument.
        Projector_Render(m_Scene->renderNodeQueue, node, pass);
        EXPECT_EQ(s_SubMeshes, c.subMeshes);
    }
}

TEST_F(RenderLoopTest, SubShaderUnderReplacement)
{
    const ShaderTagID renderType = shadertag::GetShaderTagID("RenderType");
    const ShaderTagID opaque = shadertag::GetShaderTagID("Opaque");
    const ShaderTagID cutout = shadertag::GetShaderTagID("TransparentCutout");
    Shader* tagged = NewMaterial()->GetShader();
    tagged->GetIntShader()->GetSubShaders()[0]->m_Tags[renderType] = opaque;
    Shader* untagged = NewMaterial()->GetShader();
    Shader* replacement = NewMaterial()->GetShader();
    replacement->GetIntShader()->GetSubShaders()[0]->m_Tags[renderType] = opaque;
    // With a replacement shader and a tag, the result is the replacement's sub-shader whose tag
    // value matches, or -1 when the object is not to be drawn. The material's value wins over the
    // shader's: in the last case the shader says Opaque, which would match, but the material says
    // TransparentCutout, so the answer is -1. Without a replacement or without a tag, sub-shader 0
    // is used.
    struct Case
    {
        const char* what;
        Shader* shader;
        Shader* replacement;
        ShaderTagID tag;
        ShaderTagID materialValue;
        int expected;
    } cases[] = {
        {"no replacement", untagged, nullptr, renderType, ShaderTagID(), 0},
        {"replacement without a tag", untagged, replacement, ShaderTagID(), ShaderTagID(), 0},
        {"the material's value", untagged, replacement, renderType, opaque, 0},
        {"the shader's own value", tagged, replacement, renderType, ShaderTagID(), 0},
        {"no value anywhere", untagged, replacement, renderType, ShaderTagID(), -1},
        {"a value the replacement lacks", tagged, replacement, renderType, cutout, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CalculateSubShaderIndexToUse(c.shader, c.replacement, c.tag, c.materialValue)) << c.what;
}

TEST_F(RenderLoopTest, PassSuitabilityByLightModeAndDisabledPasses)
{
    Material* material = NewMaterial();
    const SharedMaterialData& plain = *material->AcquireSharedMaterialData();
    m_Shared.push_back(&plain);
    // A copy, so that disabling the pass leaves the plain data untouched for the other cases. This
    // test owns the copy and releases it at the end.
    SharedMaterialData* disabling = SharedMaterialData::CreateCopy(kMemTempAlloc, plain);
    disabling->disabledPasses.push_back(shadertag::kPassLightModeTagNameIDs[Lumaq::kPassForwardBase]);
    const Lumaq::Pass& pass = *material->GetShader()->GetIntShader()->GetSubShaders()[0]->GetPass(0);
    // ForwardBase passes drop out when vertex lighting is asked for, and ForwardAdd passes need
    // additional lights. Vertex passes need vertex lighting without a lightmap, and VertexLM
    // passes take over when there is one. The last case has a pass that requires option bit 1
    // while the current options are 0, so even an Always pass is refused.
    struct Case
    {
        int passType;
        bool lightmapped;
        bool vertexLit;
        bool additionalLights;
        const SharedMaterialData* material;
        uint32_t passOptions;
        bool expected;
    } cases[] = {
        {Lumaq::kPassAlways, false, false, false, &plain, 0, true},
        {Lumaq::kPassForwardBase, false, false, false, &plain, 0, true},
        {Lumaq::kPassForwardBase, false, false, false, disabling, 0, false},
        {Lumaq::kPassForwardAdd, false, false, false, &plain, 0, false},
        {Lumaq::kPassForwardAdd, false, false, true, &plain, 0, true},
        {Lumaq::kPassVertex, false, false, false, &plain, 0, false},
        {Lumaq::kPassVertex, false, true, false, &plain, 0, true},
        {Lumaq::kPassVertex, true, true, false, &plain, 0, false},
        {Lumaq::kPassVertexLM, true, true, false, &plain, 0, true},
        {Lumaq::kPassForwardBase, false, true, false, &plain, 0, false},
        {Lumaq::kPassShadowCaster, false, false, false, &plain, 0, false},
        {Lumaq::kPassAlways, false, false, false, &plain, 1, false}, // needs soft vegetation
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, IsPassSuitable(0, c.passOptions, c.passType, c.lightmapped, c.vertexLit,
                                             c.additionalLights, *c.material, pass))
            << c.passType << " " << c.lightmapped << c.vertexLit << c.additionalLights;
    disabling->Release();
}

TEST_F(RenderLoopTest, LightBlocksCompareLightsAndFadesNotHarmonics)
{
    // Compare is called on the header alone but also notices changes in the lights and occlusion
    // values, so it reads on past the header. The two arrays must directly follow it in this
    // order, with as many elements as pixelLightCount says, here 2.
    struct Block
    {
        ForwardLightsBlock header;
        const ActiveLight* lights[2];
        float occlusion[2];
    };
    ActiveLight a, b;
    Block first = {};
    first.header.mainLight = &a;
    first.header.pixelLightCount = 2;
    first.lights[0] = &a;
    first.lights[1] = &b;
    first.occlusion[0] = first.occlusion[1] = 1.0f;
    Block second = first;
    // Differing harmonics do not make blocks unequal, and a main light occlusion of 5e-7 against 0
    // is within the tolerance. The fade further down differs by 1e-5 and is already too much.
    second.header.sh.sh[0] = 5.0f;
    second.header.mainLightOcclusion = 5e-7f;
    EXPECT_TRUE(first.header.Compare(second.header));
    // Same count, other light: lights are compared by identity, entry by entry. The block is
    // copied from the first again before each later change, so only one field differs at a time.
    second.lights[1] = &a;
    EXPECT_FALSE(first.header.Compare(second.header));
    second = first;
    second.header.lastPixelLightFade = 1e-5f;
    EXPECT_FALSE(first.header.Compare(second.header));
    second = first;
    second.occlusion[1] = 0.5f;
    EXPECT_FALSE(first.header.Compare(second.header));
}

namespace
{
// Per camera event run: the event, the node draws and the viewports set so far.
std::vector<std::string> s_Events;

// Runs when the command buffer is executed, so both counts are snapshots of that moment. The cast
// requires the active device to be the recording one.
void RecordEvent(int eventID)
{
    const size_t viewports = static_cast<GfxDeviceRecording&>(GetGfxDevice()).RecordOf("SetViewport").size();
    s_Events.push_back(std::to_string(eventID) + " draws " + std::to_string(g_Draws.size()) + " viewports " +
                       std::to_string(viewports));
}
} // namespace

// Forward drawing raises 10 and 11 around the opaque draws and 16 and 17
// around the transparent ones; the image filters after opaque geometry and
// the final ones raise 12/13 and 18/19 with the camera's target and
// viewport set up in between. Events nobody raised here stay silent.
TEST_F(RenderLoopTest, CameraEventsRunAroundForwardDrawsAndImageFilters)
{
    std::vector<RenderingCommandBuffer*> buffers;
    // A buffer is attached to each camera event, including those not expected here, so an event
    // raised by mistake would add an entry and fail the comparison.
    for (int eventID = 0; eventID < RenderEventsContext::kCameraEventCount; ++eventID)
    {
        RenderingCommandBuffer* buffer = VORLA_NEW(RenderingCommandBuffer, kMemRenderer)(kMemRenderer, "event");
        CommandBufferRecorder(*buffer).InsertCustomMarkerCallback(&RecordEvent, eventID);
        m_Camera->GetRenderEventsContext().AddCommandBuffer(eventID, buffer, 1);
        buffers.push_back(buffer);
    }
    AddNode({NewMaterial()}, Vector3f(0, 0, 5));
    AddNode({NewMaterial(1, 3000)}, Vector3f(0, 0, 6));
    s_Events.clear();
    // Empties the device's log, so the viewport counts in the events start from zero.
    Device().ClearRecord();
    CullResults results;
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    DoRenderLoop(*m_Loop, kRenderPathForward, results, nullptr, false);
    // This call accounts for events 18 and 19 only. Events 12 and 13 come before the transparent
    // draw, so they are raised inside DoRenderLoop.
    RenderImageFilters(*m_Loop, false);
    CleanupAfterRenderLoop(*m_Loop);

    // The draw count rises between 10 and 11 and again between 16 and 17, which places each draw
    // inside its pair. The viewport count rises between 12 and 13 and between 18 and 19.
    const std::vector<std::string> expected = {
        "10 draws 0 viewports 0", "11 draws 1 viewports 0", "12 draws 1 viewports 0", "13 draws 1 viewports 1",
        "16 draws 1 viewports 1", "17 draws 2 viewports 1", "18 draws 2 viewports 1", "19 draws 2 viewports 2"};
    EXPECT_EQ(s_Events, expected);
    m_Camera->GetRenderEventsContext().RemoveAllCommandBuffers();
    for (RenderingCommandBuffer* buffer : buffers)
    {
        // The camera's event lists hold references of their own. A count of 1 after their removal
        // shows that they were given back and only the test's reference is left.
        EXPECT_EQ(buffer->GetRefCount(), 1);
        buffer->Release();
    }
}

TEST_F(RenderLoopTest, RenderOptionsFollowTheCurrentQualityLevelsSoftVegetation)
{
    EXPECT_EQ(GetCurrentRenderOptions(), 0u) << "no quality settings";
    QualitySettings* quality = NewPlayerTestObject<QualitySettings>();
    quality->Reset();
    SetManagerPtrInContext(kQualitySettings, quality);
    Material* material = NewMaterial();
    const SharedMaterialData& shared = *material->AcquireSharedMaterialData();
    m_Shared.push_back(&shared);
    const Lumaq::Pass& pass = *material->GetShader()->GetIntShader()->GetSubShaders()[0]->GetPass(0);
    for (bool soft : {true, false})
    {
        // The setting is changed while the manager stays registered, so the options must be read
        // from the current quality level on each call and not cached.
        quality->GetCurrent().softVegetation = soft;
        EXPECT_EQ(GetCurrentRenderOptions(), soft ? 1u : 0u);
        EXPECT_EQ(IsPassSuitable(GetCurrentRenderOptions(), 1, Lumaq::kPassAlways, false, false, false, shared, pass),
                  soft)
            << "a pass that requires soft vegetation";
    }
    // Unregistered before it is destroyed, so that the manager slot does not point at a dead
    // object.
    SetManagerPtrInContext(kQualitySettings, nullptr);
    DestroySingleObject(quality);
}

namespace
{
RenderTexture* s_DepthTexture = nullptr;
RenderTexture* s_DepthNormalsTexture = nullptr;
bool s_DepthResolved = false;
// The draws into either depth texture: node and target.
std::vector<std::string> s_DepthSteps;

std::string ActiveName()
{
    // Compares the active target with the two pointers the test stores. They have to be set before
    // the draws, because a null active target would equal a pointer that is still null.
    RenderTexture* active = RenderTexture::GetActive(0);
    return active == s_DepthTexture ? "depth" : active == s_DepthNormalsTexture ? "depth-normals" : "other";
}

void RecordDepthStep(int nodeIndex)
{
    const std::string target = ActiveName();
    // Draws into any other target are dropped, so the log holds only what reached the two depth
    // textures.
    if (target != "other")
        s_DepthSteps.push_back(std::to_string(nodeIndex) + " into " + target);
}

// The transparent list of the scene's nodes, as the loop builds it.
void DrawTransparentDepth(RenderLoop& loop, RenderTexture* depth, RenderTexture* depthNormals, bool resolved)
{
    RenderLoopContext& context = *loop.context;
    context.PrepareFrame(false, false);
    dynamic_array<RenderObjectData> list(kMemTempAlloc);
    const RenderNodeQueue& queue = *context.nodeQueue;
    for (uint32_t n = 0; n < uint32_t(queue.GetNodesCount()); ++n)
    {
        RenderObjectData& record = list.emplace_back();
        // Zeroes the fields that are not set below. The sub-shader index must then be set to -1
        // explicitly, because 0 would count as an already chosen sub-shader.
        std::memset(&record, 0, sizeof(record));
        record.nodeIndex = n;
        record.subShaderIndex = -1;
        record.renderQueue = 3000;
        record.shader = queue.GetNode(int(n)).materials[0].sharedMaterialData->cachedShader;
    }
    UpdateCameraDepthTextures(context, depth, depthNormals, list, resolved, false, false, *g_SharedPassContext);
}
} // namespace

// A deferred-style path's depth textures reach the transparent objects' depth
// step: the depth pass leaves their queues undrawn; the depth-normals
// replacement with the built-in shader and "RenderType" draws them into its
// own texture.
TEST_F(RenderLoopTest, TransparentObjectsGoIntoTheDepthTexturesTheDeferredPathGave)
{
    // The whole structure is copied, since the test changes several capabilities and restores them
    // with one assignment at the end.
    const GraphicsCaps savedCaps = GetGraphicsCaps();
    GetRenderManager().SetCurrentCameraAndStackState(m_Camera, nullptr);
    GraphicsSettings* settings = NewPlayerTestObject<GraphicsSettings>();
    settings->Reset();
    SetManagerPtrInContext(kGraphicsSettings, settings);
    for (float z : {6.0f, 7.0f})
    {
        RenderNode& node = m_Scene->renderNodeQueue.GetNode(AddNode({NewTaggedMaterial("Opaque", true, 3000)},
                                                                    Vector3f(0, 0, z)));
        node.executeCallback = [](const RenderNodeQueue&, int nodeIndex, ShaderChannelMask, int) {
            RecordDepthStep(nodeIndex);
        };
        // Logs each instance of a batch separately, so the entries are the same whether or not the
        // two nodes are batched together. The sort before the comparison removes the dependence on
        // draw order as well.
        node.executeBatchedCallback = [](const RenderNodeQueue&, const RenderMultipleData& data, ShaderChannelMask) {
            for (size_t i = 0; i < data.count; ++i)
                RecordDepthStep(int(data.instances[i].nodeIndex));
        };
    }
    // Its only sub-shader is tagged Opaque like the nodes' materials. That match is what lets the
    // replacement pick them up although their queue is 3000.
    Shader* normalsShader = NewTaggedShader({"Opaque"}, 1, false);
    GetGraphicsCaps().supportsRenderTextureFormat[kRTFormatARGB32] = true;
    std::vector<RenderTexture*> textures;
    for (int i = 0; i < 2; ++i)
    {
        RenderTexture* texture = NewPlayerTestObject<RenderTexture>();
        texture->SetWidth(16);
        texture->SetHeight(16);
        texture->Create();
        textures.push_back(texture);
    }
    s_DepthTexture = textures[0];
    s_DepthNormalsTexture = textures[1];

    // The mode is a set of bits: 1 asks for depth and 2 for depth-normals, so 3 asks for both.
    // Depth-normals draws appear only when bit 2, the built-in setting and a shader are all
    // present. No case expects an entry for the plain depth texture.
    struct Case
    {
        const char* what;
        bool stencilInDepth;
        uint32_t mode;
        int normalsSettingMode;
        bool normalsShader;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"both", true, 3, 1, true, {"0 into depth-normals", "1 into depth-normals"}},
        {"no stencil in depth textures", false, 3, 1, true, {"0 into depth-normals", "1 into depth-normals"}},
        {"depth only asked", true, 1, 1, true, {}},
        {"setting off", true, 3, 0, true, {}},
        {"no shader", true, 2, 1, false, {}},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().hasStencilInDepthTexture = c.stencilInDepth;
        m_Camera->SetDepthTextureMode(c.mode);
        BuiltinShaderSettings& normals = settings->GetBuiltinShaderSettings(GraphicsSettings::kDepthNormals);
        normals.m_Mode = c.normalsSettingMode;
        normals.m_ShaderID = c.normalsShader ? normalsShader->GetInstanceID() : 0;
        s_DepthSteps.clear();
        InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
        DrawTransparentDepth(*m_Loop, s_DepthTexture, s_DepthNormalsTexture, s_DepthResolved);
        CleanupAfterRenderLoop(*m_Loop);
        std::sort(s_DepthSteps.begin(), s_DepthSteps.end());
        EXPECT_EQ(s_DepthSteps, c.expected) << c.what;
    }

    // Forward leaves both textures null: the step returns at once.
    GetGraphicsCaps().hasStencilInDepthTexture = true;
    m_Camera->SetDepthTextureMode(3);
    s_DepthSteps.clear();
    InitializeRenderLoopContext(*m_Camera, *m_Scene, *m_Loop);
    DrawTransparentDepth(*m_Loop, nullptr, nullptr, false);
    CleanupAfterRenderLoop(*m_Loop);
    EXPECT_TRUE(s_DepthSteps.empty());

    GetRenderManager().SetCurrentCameraAndStackState(nullptr, nullptr);
    GetGraphicsCaps() = savedCaps;
    // No texture may stay active when the loop below destroys them.
    RenderTexture::SetActive(nullptr);
    for (RenderTexture* texture : textures)
        DestroySingleObject(texture);
    SetManagerPtrInContext(kGraphicsSettings, nullptr);
    DestroySingleObject(settings);
    s_DepthTexture = s_DepthNormalsTexture = nullptr;
}

// Shadow distance 50 without sphere culling: the fade band is the last 10
// units, so the baked occlusion offset runs from 1 at 40 to 0 at 50.
TEST_F(RenderLoopTest, TheShadowmaskDistanceFadeRunsOverTheLastFifthOfTheShadowDistance)
{
    QualitySettings* quality = NewPlayerTestObject<QualitySettings>();
    quality->Reset();
    SetManagerPtrInContext(kQualitySettings, quality);
    LightmapSettings* lightmaps = NewPlayerTestObject<LightmapSettings>();
    lightmaps->Reset();
    ShadowJobData shadows;
    shadows.shadowDistance = 50.0f;
    const Vector3f eye = m_Camera->GetPosition();
    // The offset has exactly the given length, since 0.6 and 0.8 are the sides of a 3-4-5
    // triangle. Distance 45 gives (0, 27, 36), so a fade measured along z alone would see 36 and
    // return 1 instead of 0.5.
    auto nodeAt = [&](float distance, int probeUsage) {
        RenderNode node;
        node.worldAABB = AABB(eye + Vector3f(0, distance * 0.6f, distance * 0.8f), Vector3f(1, 1, 1));
        node.rendererFlags = uint32_t(probeUsage) << kLightProbeUsageShift;
        return node;
    };
    // The fade is (50 - distance) / 10, held between 0 and 1: 35 gives 1.5 and becomes 1, 45 gives
    // 0.5, and 55 gives -0.5 and becomes 0. It needs the lightmap settings, their shadowmask
    // switch and mode 1 together; if one is missing the offset is 0 at these distances.
    struct Case
    {
        bool settings, useShadowmask;
        int shadowmaskMode;
        float at35, at45, at55, volumeAt55;
    } cases[] = {
        {true, true, 1, 1.0f, 0.5f, 0.0f, 1.0f},
        {true, true, 0, 0.0f, 0.0f, 0.0f, 1.0f},
        {true, false, 1, 0.0f, 0.0f, 0.0f, 1.0f},
        {false, true, 1, 0.0f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases)
    {
        quality->GetCurrent().shadowmaskMode = c.shadowmaskMode;
        lightmaps->SetUseShadowmask(c.useShadowmask);
        SetManagerPtrInContext(kLightmapSettings, c.settings ? lightmaps : nullptr);
        // Built anew for each case, after the quality mode and the lightmap settings are in place.
        const ShadowmaskLightFade fade(*m_Camera, shadows);
        EXPECT_NEAR(c.at35, fade.ForNode(nodeAt(35, 1)), 1e-5f) << c.shadowmaskMode << c.useShadowmask;
        EXPECT_NEAR(c.at45, fade.ForNode(nodeAt(45, 1)), 1e-5f) << c.shadowmaskMode << c.useShadowmask;
        EXPECT_NEAR(c.at55, fade.ForNode(nodeAt(55, 0)), 1e-5f) << c.shadowmaskMode << c.useShadowmask;
        // Probe usage 2 gets exactly 1 in each case, even beyond the shadow distance and without
        // lightmap settings, so this branch does not depend on the fade.
        EXPECT_EQ(c.volumeAt55, fade.ForNode(nodeAt(55, 2))) << "a proxy volume node";
    }
    SetManagerPtrInContext(kLightmapSettings, nullptr);
    SetManagerPtrInContext(kQualitySettings, nullptr);
    DestroySingleObject(lightmaps);
    DestroySingleObject(quality);
}
