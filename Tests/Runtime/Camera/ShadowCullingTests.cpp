/*
 * Checks shadow caster culling at three levels: the planes built for one light, the camera-wide
 * shadow data, and the culling that fills caster lists and cascade masks. The Frustum helper
 * supplies one camera's planes and inverse matrix to CalculateShadowCasterCull, and several tests
 * compare the resulting planes with geometry worked out by hand. The job test feeds the same
 * planes through CullResults and checks the scheduled result against a serial loop that uses
 * Frustum::Cull. Tests that schedule jobs create the queue first and let their CullResults go out
 * of scope before destroying it. The cascade tests need no queue: they fill a ShadowJobData
 * themselves and read the mask left in each caster.
 */
#include "Runtime/Camera/ShadowCulling.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableCulling.h"
#include "Runtime/Jobs/JobQueue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
// Culling only tests renderers for null.
BaseRenderer* const kRenderer = reinterpret_cast<BaseRenderer*>(uintptr_t(16));

// A camera at the origin looking down -z.
struct Frustum
{
    // No view matrix is applied, so world space is also view space and the projection alone serves
    // as worldToClip. The inverse and the planes are derived from it and have to be computed after
    // it is set.
    explicit Frustum(bool orthographic)
    {
        if (orthographic)
            worldToClip.SetOrtho(-5, 5, -5, 5, 0.3f, 100.0f);
        else
            worldToClip.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
        InvertMatrix4x4_Full(worldToClip, clipToWorld);
        ExtractProjectionPlanes(worldToClip, planes);
        this->orthographic = orthographic;
    }
    // The meaning of light depends on lightType: the tests pass a position for point and spot
    // lights and a unit direction for directional ones. The plane count is returned as well as
    // stored, so a test can fill out and assert on the count in one expression.
    int Cull(int lightType, const Vector3f& light, ShadowCasterCull& out) const
    {
        const bool excludes[6] = {};
        CalculateShadowCasterCull(orthographic, planes, clipToWorld, Vector3f(0, 0, 0), 1.0f, 1.0f, lightType, light,
                                  out, excludes);
        return out.planeCount;
    }
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    Plane planes[6];
    bool orthographic;
};

// Indices into Frustum::planes, which follow the order ExtractProjectionPlanes writes. If that
// order changes, these values must change with it.
enum
{
    kLeft = 0,
    kTop = 3,
    kFar = 5,
};

// The point at depth z whose signed distances to planes a (normal without y)
// and b (normal without x) are sa and sb.
Vector3f PointAtDistances(const Plane& a, float sa, const Plane& b, float sb, float z)
{
    // Solves normal.x * x + normal.z * z + distance = sa for x; the y term is absent because a's
    // normal has no y. For the perspective left plane at z = -10, sa = 0 gives x = -8.66 and sa =
    // -0.005 gives about -8.667, just outside. Neither a.normal.x nor b.normal.y may be zero.
    const float x = (sa - a.distance - a.normal.z * z) / a.normal.x;
    const float y = (sb - b.distance - b.normal.z * z) / b.normal.y;
    return Vector3f(x, y, z);
}

// forward must have unit length, since it is stored directly as an axis of localToWorld.
SharedLightData* NewLight(LightType type, const Vector3f& position, const Vector3f& forward)
{
    SharedLightData* light = VORLA_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
    light->type = type;
    // The plain loop in CastersOverSeveralJobsMatchAPlainLoop repeats this 15 as its sphere
    // radius, so the two must change together.
    light->range = 15.0f;
    light->shadowType = kShadowHard;
    Vector3f right = Normalize(Cross(Vector3f(0, 1, 0), forward));
    // The cross product vanishes when forward runs along y. The x axis is perpendicular to that
    // direction and can stand in as right.
    if (Magnitude(right) < 0.5f)
        right = Vector3f(1, 0, 0);
    // Crossing forward with right yields an up vector perpendicular to both: forward +z gives
    // right +x and up +y.
    light->localToWorld.SetPositionAndOrthoNormalBasis(position, right, Cross(forward, right), forward);
    InvertMatrix4x4_Full(light->localToWorld, light->worldToLocal);
    return light;
}

// An empty job body. Scheduling it gives a fence a group and version that another fence can be
// compared with.
void Noop(void*)
{
}
} // namespace

// A light inside the view is on the inner side of all six planes. No edge then separates a kept
// plane from a dropped one, so nothing is added and the planes come out unchanged and in input
// order.
TEST(ShadowCasterCull, APointLightInsideTheViewKeepsTheSixPlanesAndNoEdge)
{
    const Frustum frustum(false);
    ShadowCasterCull cull;
    ASSERT_EQ(6, frustum.Cull(kLightPoint, Vector3f(0.5f, -0.5f, -10.0f), cull));
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(frustum.planes[i].normal, cull.planes[i].normal) << i;
        EXPECT_EQ(frustum.planes[i].distance, cull.planes[i].distance) << i;
    }
}

// Beyond the top plane, just outside the left one: the left plane is kept
// with the light moved onto it, and the top-left edge gets no plane. Kept:
// left, right, bottom, near, far; edges: right-top, near-top, far-top.
TEST(ShadowCasterCull, ALocalLightWithinAHundredthOfAPlaneKeepsItShiftedWithoutEdges)
{
    const Frustum frustum(false);
    // Slightly outside the left plane, by 0.005, but a full unit outside the top one, so only the
    // left plane falls under the tolerance.
    const Vector3f light = PointAtDistances(frustum.planes[kLeft], -0.005f, frustum.planes[kTop], -1.0f, -10.0f);
    ShadowCasterCull cull;
    ASSERT_EQ(8, frustum.Cull(kLightSpot, light, cull));
    // Kept planes come first and in input order, so the left plane is at index 0. Only its
    // distance may change; the normal stays as it was.
    EXPECT_EQ(frustum.planes[kLeft].normal, cull.planes[0].normal);
    EXPECT_NEAR(0.0f, cull.planes[0].GetDistanceToPoint(light), 1e-4f);
    // Every edge plane holds the light and the frustum's inside point.
    for (int i = 5; i < cull.planeCount; ++i)
    {
        // Edge planes follow the five kept ones, hence the start at index 5.
        EXPECT_NEAR(0.0f, cull.planes[i].GetDistanceToPoint(light), 1e-3f) << i;
        EXPECT_GT(cull.planes[i].GetDistanceToPoint(Vector3f(0, 0, -50)), 0.0f) << i;
    }
    // 0.02 outside the left plane it no longer faces the light: four kept, six edges.
    const Vector3f outside = PointAtDistances(frustum.planes[kLeft], -0.02f, frustum.planes[kTop], -1.0f, -10.0f);
    // Left and top are now both dropped, so the edge between them separates nothing. Left still
    // meets bottom, near and far, and top meets right, near and far: six edge planes plus the four
    // kept planes make 10.
    EXPECT_EQ(10, frustum.Cull(kLightSpot, outside, cull));
}

// Light travelling down -z enters the view through the near plane and the widening sides, so
// casters outside those five planes can still throw a shadow in and the planes are dropped. The
// far plane remains, and its four edges bring the count to 5.
TEST(ShadowCasterCull, ADirectionalLightAlongTheViewKeepsTheFarPlaneAndItsFourEdges)
{
    const Frustum frustum(false);
    const Vector3f forward(0, 0, -1);
    ShadowCasterCull cull;
    ASSERT_EQ(5, frustum.Cull(kLightDirectional, forward, cull));
    EXPECT_EQ(frustum.planes[kFar].normal, cull.planes[0].normal);
    // The far corners: x, y = +-tan(30 degrees) x (1.5, 1) x 100 at z = -100.
    const float h = 100.0f * std::tan(30.0f * 3.14159265f / 180.0f);
    // h is about 57.7, which puts the corners at x = +-86.6 and y = +-57.7. Bit 0 of i picks the
    // sign of x, bit 1 the sign of y.
    Vector3f corners[4];
    for (int i = 0; i < 4; ++i)
        corners[i] = Vector3f(i & 1 ? 1.5f * h : -1.5f * h, i & 2 ? h : -h, -100.0f);
    for (int i = 1; i < 5; ++i)
    {
        // Parallel to the light, through two far corners, facing the inside.
        EXPECT_NEAR(0.0f, Dot(cull.planes[i].normal, forward), 1e-5f) << i;
        int through = 0;
        for (const Vector3f& corner : corners)
            through += std::fabs(cull.planes[i].GetDistanceToPoint(corner)) < 1e-2f ? 1 : 0;
        // Two corners fix a far edge, so a plane touching fewer than two would not contain one.
        // The 1e-2 tolerance absorbs float error at coordinates near 100.
        EXPECT_GE(through, 2) << i;
        EXPECT_GT(cull.planes[i].GetDistanceToPoint(Vector3f(0, 0, -50)), 0.0f) << i;
    }
}

// An orthographic view's side edges run along the view: a light tilted by
// 1e-4 crosses them below 0.001 and gets no plane on them, one tilted by
// 0.01 gets the two of the right plane.
TEST(ShadowCasterCull, AnEdgeAlmostAlongTheLightAddsNoPlane)
{
    const Frustum frustum(true);
    ShadowCasterCull cull;
    const int almost = frustum.Cull(kLightDirectional, Normalize(Vector3f(1e-4f, 0, -1)), cull);
    const int tilted = frustum.Cull(kLightDirectional, Normalize(Vector3f(0.01f, 0, -1)), cull);
    // Comparing the two counts, instead of naming either, keeps the test independent of how the
    // top and bottom planes are classified; both lights run parallel to them.
    EXPECT_EQ(tilted - 2, almost);
}

TEST(ShadowCasterCull, NeverMoreThanTenPlanes)
{
    // Highest count over the whole sweep: 17 x 17 x 17 grid points for each projection, used both
    // as light positions and as directions.
    int most = 0;
    for (bool orthographic : {false, true})
    {
        const Frustum frustum(orthographic);
        ShadowCasterCull cull;
        for (float x = -200; x <= 200; x += 25)
            for (float y = -200; y <= 200; y += 25)
                for (float z = -200; z <= 200; z += 25)
                {
                    const Vector3f p(x, y, z);
                    most = std::max(most, frustum.Cull(kLightPoint, p, cull));
                    // The origin is the one grid point without a direction to normalise; its
                    // nearest neighbours are 25 units away.
                    if (Magnitude(p) > 1.0f)
                        most = std::max(most, frustum.Cull(kLightDirectional, Normalize(p), cull));
                    ASSERT_LE(cull.planeCount, kMaxShadowCasterCullPlanes);
                }
    }
    // Equality shows that the limit is reached as well as respected, so an array any smaller would
    // not hold the worst case.
    EXPECT_EQ(kMaxShadowCasterCullPlanes, most);
}

TEST(ShadowCasterBounds, CombiningMergesTheBoxesAndANullDestinationChangesNothing)
{
    const MinMaxAABB boxes[2] = {MinMaxAABB(Vector3f(-1, 0, 2), Vector3f(1, 1, 3)),
                                 MinMaxAABB(Vector3f(0, -2, 0), Vector3f(4, 0, 1))};
    // A null destination has to be accepted even when there are boxes to merge.
    CombineOutputShadowCasterBounds(boxes, 2, nullptr);
    MinMaxAABB destination(Vector3f(5, 5, 5), Vector3f(6, 6, 6));
    // With a count of 0 the boxes are not merged, although the pointer is valid.
    CombineOutputShadowCasterBounds(boxes, 0, &destination);
    EXPECT_EQ(Vector3f(5, 5, 5), destination.m_Min);
    CombineOutputShadowCasterBounds(boxes, 2, &destination);
    // The destination's own box takes part in the merge. The minimum takes -1 from the first box
    // and -2 and 0 from the second, while the maximum stays at the destination's 6, 6, 6.
    EXPECT_EQ(Vector3f(-1, -2, 0), destination.m_Min);
    EXPECT_EQ(Vector3f(6, 6, 6), destination.m_Max);
}

TEST(ShadowCullData, TheStableFitSphereLeadsTheCameraByTheFieldOfView)
{
    struct Case
    {
        const char* what;
        int projection;
        bool orthographic;
        float fov;
        bool sphere;
        // Fraction of the shadow distance by which the sphere's centre sits ahead of the camera.
        // It shrinks as the field of view widens: 0.4 x (1 - 60/180) is about 0.267, and past 180
        // degrees it stays at 0 instead of turning negative.
        float lead; // of the shadow distance
    };
    const Case cases[] = {
        {"close fit: no sphere", kShadowProjCloseFit, false, 60.0f, false, 0.0f},
        {"stable fit, 60 degrees", kShadowProjStableFit, false, 60.0f, true, 0.4f * (1.0f - 60.0f / 180.0f)},
        {"stable fit, orthographic", kShadowProjStableFit, true, 60.0f, true, 0.4f},
        {"stable fit, past 180 degrees", kShadowProjStableFit, false, 200.0f, true, 0.0f},
    };
    for (const Case& c : cases)
    {
        ScriptableCullingParameters scriptable;
        scriptable.cullingParameters.position = Vector3f(1, 2, 3);
        scriptable.cullingParameters.lodParameters.isOrthographic = c.orthographic ? 1 : 0;
        scriptable.cullingParameters.lodParameters.fieldOfView = c.fov;
        scriptable.viewDirection = Vector3f(0, 0, 1);
        scriptable.projectionFar = 200.0f;
        // One layer gets a distance and the others keep their default, so both outcomes can be
        // checked below.
        scriptable.layerCullDistances[4] = 20.0f;
        ShadowCullData data;
        SetupShadowCullData(scriptable, ShaderReplaceData(), nullptr, 100.0f, c.projection, data);
        // The camera's own layer distances: 0 leaves a layer untested.
        EXPECT_EQ(0.0f, data.layerCullDistances[3]) << c.what;
        EXPECT_EQ(20.0f, data.layerCullDistances[4]) << c.what;
        EXPECT_FLOAT_EQ(3.0f, data.layerCullPlane.distance) << c.what;
        EXPECT_EQ(c.sphere, data.useSphereCulling) << c.what;
        // Shadow distance 100 over projectionFar 200.
        EXPECT_FLOAT_EQ(0.5f, data.shadowFarRatio) << c.what;
        // The far plane is pulled in to the shadow distance: with the camera at z = 3 it lies at z
        // = 103, not at 203.
        EXPECT_FLOAT_EQ(103.0f, data.shadowCullPlanes[5].distance) << c.what;
        if (!c.sphere)
        {
            // The radius stays at a huge value when no sphere is used, and the checks on centre
            // and radius below do not apply.
            EXPECT_FLOAT_EQ(1e15f, data.shadowCullRadius) << c.what;
            continue;
        }
        // The centre moves forward by the same amount the radius shrinks, so the front of the
        // sphere stays at the shadow distance. At 60 degrees that is 26.67 + 73.33 = 100.
        EXPECT_NEAR(3.0f + 100.0f * c.lead, data.shadowCullCenter.z, 1e-4f) << c.what;
        EXPECT_NEAR(100.0f * (1.0f - c.lead), data.shadowCullRadius, 1e-4f) << c.what;
        EXPECT_NEAR(data.shadowCullRadius * data.shadowCullRadius, data.shadowCullInnerSquareRadius, 1e-2f) << c.what;
    }
}

// With no renderer in any list nothing is scheduled: the light's fence is
// the cull's and its lists stay empty.
TEST(ShadowCasterCulling, EmptyRendererListsScheduleNoJobAndShareTheCullFence)
{
    CreateJobQueue("Shadow Jobs", "Shadow Worker", 2);
    {
        CullResults results;
        results.shadowCullData = VORLA_NEW(ShadowCullData, kMemTempJobAlloc)();
        SharedLightData* light = NewLight(kLightPoint, Vector3f(0, 0, -10), Vector3f(0, 0, 1));
        ActiveLight active;
        active.lightData = light;
        results.activeLights.lights.push_back(active);
        ShadowedLight shadowed;
        // Index into activeLights.lights, where the light was pushed just above.
        shadowed.lightIndex = 0;
        results.shadowedLights.push_back(shadowed);
        // Gives the cull fence a real job, so that equal group and version below mean the light
        // took over this very fence.
        ScheduleJobInternal(results.sceneCullFence, &Noop, nullptr);
        CullLocalLightShadowCasters(0, 1, false, results);
        const ShadowedLight& out = results.shadowedLights[0];
        EXPECT_EQ(results.sceneCullFence.group, out.fence.group);
        EXPECT_EQ(results.sceneCullFence.version, out.fence.version);
        for (const IndexList& list : out.visibleCasters.visible)
            EXPECT_EQ(0, list.size);
        ASSERT_NE(nullptr, out.casterBounds);
        // The bounds are allocated even without casters, but nothing was added to them, so they
        // remain invalid.
        EXPECT_FALSE(out.casterBounds->IsValid());
    }
    DestroyJobQueue();
}

// 10 000 casters over three jobs of a list: the kept indices, in order, and
// their bounds are those of a plain loop over the same tests.
TEST(ShadowCasterCulling, CastersOverSeveralJobsMatchAPlainLoop)
{
    const Frustum frustum(false);
    std::mt19937 random(7);
    // The fixed seed makes the same boxes on each run.
    std::uniform_real_distribution<float> coordinate(-60.0f, 60.0f);
    std::vector<SceneNode> nodes(10000);
    std::vector<AABB> bounds(nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        nodes[i].renderer = kRenderer;
        // Every seventh node gets shadow casting mode 0 and must be skipped, which leaves gaps in
        // the index list that the jobs have to reproduce.
        nodes[i].flags = (i % 7 == 0 ? 0u : 1u) << kSceneNodeShadowCastingShift;
        // Subtracting 40 puts the centres between z = -100 and 20, so most boxes lie in front of
        // the camera and some behind it.
        bounds[i] = AABB(Vector3f(coordinate(random), coordinate(random), coordinate(random) - 40.0f),
                         Vector3f(0.5f, 0.5f, 0.5f));
    }
    struct Case
    {
        const char* what;
        LightType type;
        Vector3f position;
        Vector3f forward;
    };
    const Case cases[] = {
        {"point", kLightPoint, Vector3f(3, 2, -20), Vector3f(0, 0, 1)},
        {"directional", kLightDirectional, Vector3f(0, 0, 0), Normalize(Vector3f(0.3f, -1.0f, -0.2f))},
    };
    for (int workers : {0, 4})
        for (const Case& c : cases)
        {
            // The queue is rebuilt for each case, because the result must not depend on whether
            // there are no worker threads or four.
            CreateJobQueue("Shadow Jobs", "Shadow Worker", workers);
            {
                CullResults results;
                ShadowCullData* data = VORLA_NEW(ShadowCullData, kMemTempJobAlloc)();
                std::copy(frustum.planes, frustum.planes + 6, data->shadowCullPlanes);
                data->clipToWorld = frustum.clipToWorld;
                data->cullingMask = 0xFFFFFFFFu;
                results.shadowCullData = data;
                SceneCullingParameters& scene = results.sceneCullParameters;
                // This refers to the test's own vectors without copying them here, so they must
                // outlive the jobs and must not be resized while those run.
                scene.renderers[kDynamicRenderers] = RendererCullData{bounds.data(), nodes.data(), nodes.size()};
                scene.cullShadowCasters = true;
                scene.cullingMask = 0xFFFFFFFFu;
                // Points into results itself, so results must stay in place while the jobs use it.
                data->sceneCullParameters = &scene;
                SharedLightData* light = NewLight(c.type, c.position, c.forward);
                ActiveLight active;
                active.lightData = light;
                results.activeLights.lights.push_back(active);
                ShadowedLight shadowed;
                shadowed.lightIndex = 0;
                results.shadowedLights.push_back(shadowed);
                if (c.type == kLightDirectional)
                    CullDirectionalShadowCasters(1, scene, results);
                else
                    CullLocalLightShadowCasters(0, 1, false, results);
                ShadowedLight& out = results.shadowedLights[0];
                // The list and the bounds are written by jobs, so they may be read only after this
                // fence has completed.
                CompleteFenceInternal(out.fence);

                ShadowCasterCull cull;
                frustum.Cull(c.type, c.type == kLightDirectional ? c.forward : c.position, cull);
                std::vector<int> expected;
                MinMaxAABB expectedBounds;
                for (int i = 0; i < int(nodes.size()); ++i)
                {
                    // The same tests, one box at a time. The sphere applies to the point light
                    // alone, as a directional light has no range to test against.
                    if (nodes[size_t(i)].GetShadowCastingMode() == 0 ||
                        !IntersectAABBPlaneBounds(bounds[size_t(i)], cull.planes, cull.planeCount) ||
                        (c.type == kLightPoint && !IntersectAABBSphere(bounds[size_t(i)], Sphere(c.position, 15.0f))))
                        continue;
                    expected.push_back(i);
                    expectedBounds.Encapsulate(bounds[size_t(i)].GetMin());
                    expectedBounds.Encapsulate(bounds[size_t(i)].GetMax());
                }
                const IndexList& list = out.visibleCasters.visible[kDynamicRenderers];
                // Guards against a vacuous pass in which both lists are empty or nearly so.
                ASSERT_GT(expected.size(), 10u) << c.what;
                EXPECT_EQ(expected, std::vector<int>(list.indices, list.indices + list.size))
                    << c.what << ", " << workers << " workers";
                // Minimum and maximum give the same floats in whatever order the boxes are merged,
                // so an exact comparison holds across job boundaries.
                EXPECT_EQ(expectedBounds.m_Min, out.casterBounds->m_Min) << c.what;
                EXPECT_EQ(expectedBounds.m_Max, out.casterBounds->m_Max) << c.what;
            }
            DestroyJobQueue();
        }
}

// An orthographic camera at the origin looking down +z, a light along +x:
// a caster wholly inside cascade 0's sphere (its shadow reaches the right
// plane 3 units away) is drawn into cascade 0 only, though the later spheres
// hold it too; one past sphere 0 starts at cascade 1.
TEST(CullDirectionalCascades, AStableFitCasterInsideTheFirstSphereSkipsTheLaterCascades)
{
    ShadowJobData job;
    Matrix4x4f projection;
    projection.SetOrtho(-3, 3, -3, 3, 0.3f, 40.0f);
    Matrix4x4f view;
    // Negating x and z is a half turn about y. It maps world +z to view -z, the direction the
    // projection looks along, and keeps the handedness.
    view.SetScale(Vector3f(-1, 1, -1));
    job.worldToClip = projection;
    job.worldToClip *= view;
    InvertMatrix4x4_Full(job.worldToClip, job.clipToWorld);
    ExtractProjectionPlanes(job.worldToClip, job.shadowCullPlanes);
    job.isOrthographic = true;
    // Must agree with the view matrix above, as nothing here derives one from the other.
    job.viewDirection = Vector3f(0, 0, 1);
    job.projectionNear = 0.3f;
    job.projectionFar = 40.0f;

    ShadowCascadeInfo cascades[4];
    const float splits[5] = {0.3f, 12.0f, 20.0f, 30.0f, 40.0f};
    const float radii[4] = {8.0f, 9.0f, 12.0f, 14.0f};
    for (int i = 0; i < 4; ++i)
    {
        cascades[i].isValid = true;
        cascades[i].minViewDistance = splits[i];
        cascades[i].maxViewDistance = splits[i + 1];
        // The centres lie at z = 10, 16, 25 and 35. Sphere 0 ends at z = 18 and sphere 1 spans 7
        // to 25, so the box at z = 19 is outside the first and inside the second.
        cascades[i].outerSphereCenter = Vector3f(0, 0, i == 0 ? 10.0f : (splits[i] + splits[i + 1]) * 0.5f);
        cascades[i].outerSphereRadius = radii[i];
    }
    const Vector3f forward(1, 0, 0);
    Matrix4x4f light;
    light.SetPositionAndOrthoNormalBasis(Vector3f(0, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0), forward);

    struct Case
    {
        const char* what;
        Vector3f centre;
        int projection;
        int cascadeCount;
        // Bit i stands for cascade i, so 2 means cascade 1 alone.
        uint32_t mask;
    };
    const Case cases[] = {
        {"inside sphere 0", Vector3f(0, 0, 10), kShadowProjStableFit, 4, 1u},
        {"past sphere 0, inside sphere 1", Vector3f(0, 0, 19), kShadowProjStableFit, 4, 2u},
        {"one close-fit cascade keeps the created mask", Vector3f(0, 0, 35), kShadowProjCloseFit, 1, 1u},
    };
    for (const Case& c : cases)
    {
        const AABB box(c.centre, Vector3f(0.5f, 0.5f, 0.5f));
        ShadowCasterData caster;
        // The caster keeps only a pointer, so box has to live until the call below returns.
        caster.worldAABB = &box;
        CullDirectionalCascades(&caster, 1, cascades, c.cascadeCount, light, forward, job, c.projection);
        EXPECT_EQ(c.mask, caster.visibleCascades) << c.what;
    }
}

// Close fit, two cascades, the light shining along the view: a caster past
// cascade 0's far distance leaves it, one in front of it stays in both, as
// its shadow falls into the farther slice.
TEST(CullDirectionalCascades, ACloseFitCasterBeyondACascadesFarDistanceLeavesIt)
{
    const Frustum frustum(false);
    ShadowJobData job;
    job.worldToClip = frustum.worldToClip;
    job.clipToWorld = frustum.clipToWorld;
    std::copy(frustum.planes, frustum.planes + 6, job.shadowCullPlanes);
    job.viewDirection = Vector3f(0, 0, -1);
    job.projectionNear = 0.3f;
    job.projectionFar = 100.0f;
    ShadowCascadeInfo cascades[2];
    const float splits[3] = {0.3f, 20.0f, 100.0f};
    for (int i = 0; i < 2; ++i)
    {
        // Only the view distances are filled in; unlike the stable-fit test, this one sets no
        // spheres.
        cascades[i].isValid = true;
        cascades[i].minViewDistance = splits[i];
        cascades[i].maxViewDistance = splits[i + 1];
    }
    const Vector3f forward(0, 0, -1);
    Matrix4x4f light;
    // Up is -y because right x up must equal forward: +x crossed with -y gives -z.
    light.SetPositionAndOrthoNormalBasis(Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0), forward);
    struct Case
    {
        float depth;
        uint32_t mask;
    };
    for (const Case& c : {Case{10.0f, 3u}, Case{50.0f, 2u}})
    {
        // The camera looks down -z, so a depth becomes a negative z. The box at depth 50 starts at
        // 49.5, well past cascade 0's end at 20.
        const AABB box(Vector3f(0, 0, -c.depth), Vector3f(0.5f, 0.5f, 0.5f));
        ShadowCasterData caster;
        caster.worldAABB = &box;
        CullDirectionalCascades(&caster, 1, cascades, 2, light, forward, job, kShadowProjCloseFit);
        EXPECT_EQ(c.mask, caster.visibleCascades) << c.depth;
    }
}
