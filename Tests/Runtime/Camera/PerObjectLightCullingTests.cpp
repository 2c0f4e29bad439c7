/*
 * Builds small queues of render nodes and lists of active lights by hand, runs the per-object
 * light culling on them and reads back the light list of each node. The list of node i runs from
 * entry i to entry i + 1 of the offsets, and a flag bit in the same word says whether it has any
 * lights. Culling runs as jobs, so a job queue is created first and the output is read only once
 * its fence is complete. The shadow caster check is tested on its own, as a direct call without
 * jobs.
 */
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/PerObjectLightCulling.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Jobs/JobQueue.h"
#include "Runtime/Shaders/IntShader.h"
#include "Runtime/Shaders/Material.h"
#include "Tests/Runtime/Camera/GraphicsObjectEnvironment.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/Shaders/ShaderObjectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
RenderNode NodeAt(const Vector3f& centre, uint32_t layer = 0)
{
    RenderNode node;
    // Fields not set below are then zero, which among others leaves the node without materials.
    std::memset(&node, 0, sizeof(node));
    node.worldMatrix.SetTranslate(centre);
    node.worldAABB = AABB(centre, Vector3f(0.5f, 0.5f, 0.5f));
    node.localAABB = AABB(Vector3f(0, 0, 0), Vector3f(0.5f, 0.5f, 0.5f));
    // Marks the node as not lightmapped, which zero would not do.
    node.lightmapIndex = 0xFFFF;
    node.realtimeLightmapIndex = 0xFFFF;
    node.layer = layer;
    return node;
}

ActiveLight PointLight(SharedLightData& data, const Vector3f& position, float range, float importance)
{
    ActiveLight light;
    // Takes a reference for the returned light. The caller keeps its own and releases it at the
    // end of the test.
    data.AddRef();
    light.lightData = &data;
    light.type = kLightPoint;
    // Only bit 0 is set, so the light reaches nodes of layer 0 and no others.
    light.cullingMask = 1u;
    light.position = position;
    light.range = range;
    light.boundingSphere = Vector4f(position.x, position.y, position.z, range);
    light.importance = importance;
    return light;
}
} // namespace

TEST(PerObjectLights, ListsAreSortedAndEmptyListsHaveEqualOffsets)
{
    // Without workers and with four of them the lists must come out the same, however the jobs are
    // spread.
    for (int workers : {0, 4})
    {
        CreateJobQueue("Light Jobs", "Light Worker", workers);
        SharedLightData* data = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
        {
            // The queue, the lights and the output live in this inner block, so they are gone
            // before the light data is released and the job queue destroyed.
            RenderNodeQueue queue(kMemTempJobAlloc);
            queue.GetNodes().push_back(NodeAt(Vector3f(0, 0, 0)));      // both lights
            queue.GetNodes().push_back(NodeAt(Vector3f(100, 0, 0)));    // out of reach
            queue.GetNodes().push_back(NodeAt(Vector3f(0, 0, 0), 3));   // another layer
            queue.GetNodes().push_back(NodeAt(Vector3f(2.5f, 0, 0)));   // both again
            ActiveLights active;
            active.lights.push_back(PointLight(*data, Vector3f(2, 0, 0), 2.0f, 1.0f));
            active.lights.push_back(PointLight(*data, Vector3f(0, 0, 1), 5.0f, 1.0f));
            // Has to agree with the number of point lights pushed above.
            active.numOnscreenPoint = 2;
            PerObjectLightCullingOutput output;
            CullAllPerObjectLights(1, queue, active, output);
            // The jobs may still be writing the output until the fence is complete.
            CompleteFenceInternal(output.fence);
            // Four nodes need five offsets, the last one being the end of the last list.
            ASSERT_EQ(5u, output.nodeOffsets.size()) << workers;
            // Offset and flag share one word, so the flag must be masked away before offsets are
            // subtracted or used as an index.
            const uint32_t mask = PerObjectLightCullingOutput::kOffsetMask;
            const uint32_t bit = PerObjectLightCullingOutput::kHasLightsBit;
            EXPECT_EQ(bit, output.nodeOffsets[0] & bit);
            EXPECT_EQ(2u, (output.nodeOffsets[1] & mask) - (output.nodeOffsets[0] & mask));
            // Attenuation at 1 of range 5 beats 2 of range 2: the second light first.
            EXPECT_EQ(1, output.lights[output.nodeOffsets[0] & mask].lightIndex);
            for (int empty : {1, 2})
            {
                EXPECT_EQ(0u, output.nodeOffsets[size_t(empty)] & bit) << empty;
                EXPECT_EQ(output.nodeOffsets[size_t(empty)] & mask, output.nodeOffsets[size_t(empty) + 1] & mask);
            }
            EXPECT_EQ(2u, (output.nodeOffsets[4] & mask) - (output.nodeOffsets[3] & mask));
            // The closing entry carries no flag, so it is compared unmasked. The lists hold 2 + 0
            // + 0 + 2 = 4 lights.
            EXPECT_EQ(output.lights.size(), size_t(output.nodeOffsets[4]));
        }
        data->Release();
        DestroyJobQueue();
    }
}

TEST(ShadowCasterTests, ShadowModeLightmapLayerAndDistance)
{
    ShadowCullData shadow;
    shadow.cameraPosition = Vector3f(0, 0, 0);
    shadow.layerCullPlane = Plane(Vector3f(0, 0, -1), 0.0f); // view along +z from the origin
    // Only layer 1 is given a distance; layer 0 serves for the case without one.
    shadow.layerCullDistances[1] = 10.0f;
    ShadowCullContext context;
    // The context holds a pointer, so the spherical setting changed for each case in the loop is
    // seen through it.
    context.shadowCullData = &shadow;
    // All layers pass the mask, so it cannot decide any of the cases.
    context.cullingMask = 0xFFFFFFFFu;
    struct Case
    {
        const char* what;
        uint32_t shadowMode;
        uint32_t layer;
        float depth;
        bool spherical;
        bool casts;
    };
    const Case cases[] = {
        {"shadow mode off never casts", 0, 0, 1.0f, false, false},
        {"layer distance 0 disables the test", 1, 0, 500.0f, false, true},
        {"within the layer's planar distance", 1, 1, 9.0f, false, true},
        {"past the layer's planar distance", 1, 1, 11.0f, false, false},
        {"past the layer's spherical distance", 1, 1, 11.0f, true, false},
    };
    for (const Case& c : cases)
    {
        shadow.layerCullSpherical = c.spherical;
        SceneNode node;
        node.layer = c.layer;
        node.flags = c.shadowMode << kSceneNodeShadowCastingShift;
        // Depths 9 and 11 lie further from the limit of 10 than the box's 0.5, so the whole box is
        // on one side of it.
        const AABB box(Vector3f(0, 0, c.depth), Vector3f(0.5f, 0.5f, 0.5f));
        EXPECT_EQ(c.casts, CullCastersCommon(context, node, box)) << c.what;
    }
}

// On the deferred paths an opaque node whose shader lights itself there gets no
// list; everything that still draws forward does.
TEST(PerObjectLights, DeferredPathsListOnlyNodesThatDrawForward)
{
    graphicstests::EnsureGraphicsObjectClasses();
    // Without the capability the deferred pass is dropped when the shader loads.
    const bool hadDeferred = GetGraphicsCaps().hasDeferredShading;
    // The capability is global state. It is put back as soon as the shader is built, so nothing
    // later in the run sees the change.
    GetGraphicsCaps().hasDeferredShading = true;
    Shader* deferred = NewTestShader("Test/Deferred");
    Lumaq::SerializedSubShader sub;
    sub.m_Passes.push_back(TestPass("DEFERRED", "Deferred"));
    sub.m_Passes.push_back(TestPass("FORWARD", "ForwardBase"));
    deferred->GetParsedForm()->m_SubShaders.push_back(sub);
    BuildTestShader(*deferred);
    GetGraphicsCaps().hasDeferredShading = hadDeferred;
    // Makes sure the deferred pass was kept. Without it the first row of the table would fail for
    // a reason that has nothing to do with culling.
    ASSERT_EQ(0, deferred->GetIntShader()->GetSubShaderIndexForRenderPath(4));
    Shader* forwardOnly = NewTestShader("Test/ForwardOnly");
    Lumaq::SerializedSubShader forwardSub;
    forwardSub.m_Passes.push_back(TestPass("FORWARD", "ForwardBase"));
    forwardOnly->GetParsedForm()->m_SubShaders.push_back(forwardSub);
    BuildTestShader(*forwardOnly);

    SharedMaterialData* deferredMaterial = SharedMaterialData::Create(kMemRenderer);
    deferredMaterial->cachedShader = deferred;
    SharedMaterialData* forwardMaterial = SharedMaterialData::Create(kMemRenderer);
    forwardMaterial->cachedShader = forwardOnly;

    // The first row is the one node left out. Each other row changes one thing from it, the path,
    // the shader, the queue or the material, and that alone must bring the list back.
    struct Case
    {
        const char* what;
        int renderPath;
        const SharedMaterialData* material;
        int32_t queue;
        uint16_t lightmap;
        bool listed;
    };
    const Case cases[] = {
        {"deferred, opaque, unlightmapped, no probes", 3, deferredMaterial, -1, 0xFFFF, false},
        {"the forward path lists everything", 1, deferredMaterial, -1, 0xFFFF, true},
        {"no deferred pass", 3, forwardMaterial, -1, 0xFFFF, true},
        {"transparent queue", 3, deferredMaterial, 3000, 0xFFFF, true},
        {"no shader", 3, nullptr, -1, 0xFFFF, true},
    };
    CreateJobQueue("Light Jobs", "Light Worker", 0);
    SharedLightData* data = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
    for (const Case& c : cases)
    {
        RenderNodeQueue queue(kMemTempJobAlloc);
        RenderNode node = NodeAt(Vector3f(0, 0, 0));
        RenderNodeMaterial material = {c.material, c.queue};
        node.materials = &material;
        node.materialCount = 1;
        node.lightmapIndex = c.lightmap;
        queue.GetNodes().push_back(node);
        ActiveLights active;
        active.lights.push_back(PointLight(*data, Vector3f(0, 0, 1), 5.0f, 1.0f));
        active.numOnscreenPoint = 1;
        PerObjectLightCullingOutput output;
        CullAllPerObjectLights(c.renderPath, queue, active, output);
        CompleteFenceInternal(output.fence);
        ASSERT_EQ(2u, output.nodeOffsets.size()) << c.what;
        const uint32_t mask = PerObjectLightCullingOutput::kOffsetMask;
        const bool listed = (output.nodeOffsets[0] & PerObjectLightCullingOutput::kHasLightsBit) != 0;
        EXPECT_EQ(c.listed, listed) << c.what;
        // The flag and the length must agree: one light with the flag set, or an empty list
        // without it.
        EXPECT_EQ(c.listed ? 1u : 0u, (output.nodeOffsets[1] & mask) - (output.nodeOffsets[0] & mask)) << c.what;
        // The node points at a local that is destroyed before the queue, because it was declared
        // after it. Clearing the pointer keeps the queue from holding a dead address.
        queue.GetNodes()[0].materials = nullptr;
        queue.GetNodes()[0].materialCount = 0;
    }
    data->Release();
    DestroyJobQueue();
    // The material data point at the shaders through cachedShader, so they are released before the
    // shaders are destroyed.
    deferredMaterial->Release();
    forwardMaterial->Release();
    DestroySingleObject(deferred);
    DestroySingleObject(forwardOnly);
}
