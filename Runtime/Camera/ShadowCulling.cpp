/*
 * Finds which renderers can cast a shadow into the view for each shadowed light, and which
 * cascades each caster belongs to. Per light it extends the shadow frustum toward the light, then
 * filters the renderer lists in block jobs that compact their survivors in place, and a completion
 * step closes the gaps. The ShadowCullData has to be filled before lights are culled. The jobs
 * keep pointers into it, the light data and the ShadowedLight, so these must stay put until the
 * light's fence completes. Cascade assignment is a separate step over finished caster data.
 */
#include "Runtime/Camera/ShadowCulling.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/PerObjectLightCulling.h"
#include "Runtime/Camera/SceneCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/Graphics/ScriptableRenderLoop/ScriptableCulling.h"
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobQueue.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr int kMinIndicesPerShadowCullJob = 4096;
constexpr int kMaxShadowCullJobs = 16;

// Clip-space offsets of the six planes' sides: left, right, bottom, top, near, far.
const Vector3f kPlaneSideOffsets[6] = {Vector3f(-1, 0, 0), Vector3f(1, 0, 0), Vector3f(0, -1, 0),
                                       Vector3f(0, 1, 0),  Vector3f(0, 0, -1), Vector3f(0, 0, 1)};
// The side planes in the order they meet around the frustum: left, bottom, right, top.
const int kSidePlaneCycle[4] = {0, 2, 1, 3};

Vector3f ClipToWorldPoint(const Matrix4x4f& m, const Vector3f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 2) * p.z + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 2) * p.z + m.Get(1, 3);
    const float z = m.Get(2, 0) * p.x + m.Get(2, 1) * p.y + m.Get(2, 2) * p.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 2) * p.z + m.Get(3, 3);
    if (std::fabs(w) <= 1e-7f)
        return Vector3f(0, 0, 0);
    return Vector3f(x / w, y / w, z / w);
}

// lightVector is the light's direction when directional is set and its position otherwise. Of the
// planes only the normals are used, to orient the new plane.
struct CasterCullInput
{
    bool orthographic;
    const Plane* planes;
    const Matrix4x4f* clipToWorld;
    Vector3f eye;
    // Factors on the distance from the eye to the camera's own near and far corners. With a far
    // plane of 1000 and a shadow distance of 150, a farFraction of 0.15 puts the far corners at
    // depth 150.
    float nearFraction;
    float farFraction;
    bool directional;
    Vector3f lightVector;
};

// The plane through the edge shared by planes a and b, with c the third
// axis that gives the edge's two clip-space ends.
void AddShadowCasterCullPlane(const CasterCullInput& in, int a, int b, int c, ShadowCasterCull& out)
{
    // Leaving a plane out only lets more casters through, because a caster has to pass all planes;
    // a full array therefore costs precision, not shadows.
    if (out.planeCount >= kMaxShadowCasterCullPlanes)
        return;
    // Adding two side offsets gives the shared edge: left (-1, 0, 0) and bottom (0, -1, 0) meet at
    // x = -1, y = -1, and with c = 5 the ends lie at z = -1 and z = 1.
    const Vector3f side = kPlaneSideOffsets[a] + kPlaneSideOffsets[b];
    const Vector3f clip[2] = {side - kPlaneSideOffsets[c], side + kPlaneSideOffsets[c]};
    Vector3f points[2];
    for (int i = 0; i < 2; ++i)
    {
        points[i] = ClipToWorldPoint(*in.clipToWorld, clip[i]);
        if (!in.orthographic)
        {
            // Moves the corner along its ray from the eye. That changes its depth but keeps it on
            // the side planes, which all pass through the eye in a perspective view.
            const float t = clip[i].z < 0.0f ? in.nearFraction : in.farFraction;
            points[i] = in.eye + (points[i] - in.eye) * t;
        }
    }
    Vector3f edge = points[1] - points[0];
    Vector3f normal;
    if (in.directional)
    {
        const float length = Magnitude(edge);
        // Unit length makes the limit below depend on the angle to the light and not on the edge's
        // size. A collapsed edge becomes zero, and its zero cross product ends in the same return.
        edge = length > 1e-5f ? edge / length : Vector3f(0, 0, 0);
        normal = Cross(edge, in.lightVector);
        if (Magnitude(normal) < 0.001f)
            return;
    }
    else
    {
        normal = Cross(edge, in.lightVector - points[0]);
        if (Magnitude(normal) < 1e-5f)
            return;
    }
    normal = Normalize(normal);
    // The sign of the cross product depends on the edge's direction. The sum of the two inward
    // normals points into the frustum, so the new plane is turned to agree with it.
    if (Dot(normal, in.planes[a].normal + in.planes[b].normal) < 0.0f)
        normal = -normal;
    out.planes[out.planeCount++] = Plane(normal, -Dot(normal, points[0]));
}

// One renderer list of one light. Job i owns ranges[i], its slice of the
// output list and jobBounds[i]; only the completion touches the rest.
struct ShadowCullingJobData
{
    const SceneCullingParameters* parameters;
    const ShadowCullData* cullData;
    const SharedLightData* light;
    int lightType;
    uint32_t layerMask;
    bool excludeLightmapped;
    bool computeBounds;
    int listIndex;
    IndexList* output;
    MinMaxAABB* combinedBounds;
    BlockRange ranges[kMaxShadowCullJobs];
    MinMaxAABB jobBounds[kMaxShadowCullJobs];
    int jobCount;
};

struct LocalShadowCullingCombineBoundsJobData
{
    MinMaxAABB bounds[kVisibleListCount];
    JobFence fence;
    MinMaxAABB* destination;
};

// The caster-cull planes, the visibility test and `isCaster` in one pass over
// the job's range, the survivors written to the front of its slice; with
// `bounds` their box too. (The packed-plane test is slower here than the
// plain one with its early exit.)
template<class IsCaster>
IndexList CullShadowCastersWithoutUmbraThreaded(const ShadowCullingJobData& job, const BlockRange& range,
                                                IsCaster isCaster, MinMaxAABB* bounds)
{
    const RendererCullData& list = job.parameters->renderers[job.listIndex];
    const Plane* planes = job.parameters->cullingPlanes;
    const int planeCount = job.parameters->cullingPlaneCount;
    IndexList block;
    // The block is a view into the output list at the job's own start. Survivors are written from
    // its front, and kept never passes the number of entries examined, so the writes stay inside
    // the slice.
    block.indices = job.output->indices + range.startIndex;
    block.reservedSize = int(range.rangeSize);
    int kept = 0;
    const int end = int(range.startIndex + range.rangeSize);
    for (int i = int(range.startIndex); i < end; ++i)
    {
        const AABB& box = list.bounds[i];
        if (!IntersectAABBPlaneBounds(box, planes, planeCount) || !IsNodeVisible(list.nodes[i], box, *job.parameters) ||
            !isCaster(list.nodes[i], box))
            continue;
        // Counted from the start of the renderer list, not of the block, so the value stays valid
        // when the completion moves it.
        block.indices[kept++] = i;
        if (bounds != nullptr)
        {
            bounds->m_Min = min(bounds->m_Min, box.GetMin());
            bounds->m_Max = max(bounds->m_Max, box.GetMax());
        }
    }
    block.size = kept;
    return block;
}

// Call this after the last filter. The reduced rangeSize tells the completion how many entries of
// the slice count, while startIndex still says where they lie.
void FinishBlock(ShadowCullingJobData& job, unsigned index, const IndexList& block)
{
    if (job.computeBounds)
        job.jobBounds[index] = CombineBoundingVolumes(job.parameters->renderers[job.listIndex].bounds, block);
    job.ranges[index].rangeSize = uint64_t(block.size);
}

// A general pass with the light's extended planes comes first, then the filter for the light's own
// shape on the survivors only. A type other than spot or point gets just the first pass.
void CullLocalShadowCastersJob(void* userData, unsigned index)
{
    ShadowCullingJobData& job = *static_cast<ShadowCullingJobData*>(userData);
    IndexList block = CullShadowCastersWithoutUmbraThreaded(
        job, job.ranges[index], [](const SceneNode&, const AABB&) { return true; }, nullptr);
    const RendererCullData& list = job.parameters->renderers[job.listIndex];
    const SharedLightData& light = *job.light;
    if (job.lightType == kLightSpot)
    {
        SpotCullContext context;
        context.shadowCullData = job.cullData;
        context.cullingMask = job.layerMask;
        context.excludeLightmappedCasters = job.excludeLightmapped;
        Matrix4x4f perspective;
        perspective.SetPerspectiveCotan(light.cotanHalfSpotAngle, 0.0001f, light.range);
        Matrix4x4f flip;
        // The projection looks down negative z and the light along positive z, so z is flipped
        // between them. A world point goes through worldToLocal first, then the flip, then the
        // projection.
        flip.SetScale(Vector3f(1, 1, -1));
        context.projection = perspective;
        context.projection *= flip;
        context.worldToLight = light.worldToLocal;
        Matrix4x4f frustum = context.projection;
        frustum *= light.worldToLocal;
        ExtractProjectionPlanes(frustum, context.planes);
        CullSpotShadows(block, list.nodes, list.bounds, context);
    }
    else if (job.lightType == kLightPoint)
    {
        PointCullContext context;
        context.shadowCullData = job.cullData;
        context.cullingMask = job.layerMask;
        context.excludeLightmappedCasters = job.excludeLightmapped;
        context.sphere = Sphere(light.GetPosition(), light.range);
        CullPointShadows(block, list.nodes, list.bounds, context);
    }
    FinishBlock(job, index, block);
}

void CullDirectionalShadowCastersJob(void* userData, unsigned index)
{
    ShadowCullingJobData& job = *static_cast<ShadowCullingJobData*>(userData);
    DirectionalCullContext context;
    context.shadowCullData = job.cullData;
    context.cullingMask = job.layerMask;
    context.excludeLightmappedCasters = job.excludeLightmapped;
    const auto isCaster = [&context](const SceneNode& node, const AABB& box) {
        return CullCastersCommon(context, node, box);
    };
    const SceneCullingParameters& parameters = *job.parameters;
    if (parameters.customCullCallback == nullptr)
    {
        // Without a callback this pass is the last filter, so the box can grow along with it,
        // which saves the second walk over the survivors in FinishBlock.
        MinMaxAABB& bounds = job.jobBounds[index];
        IndexList block =
            CullShadowCastersWithoutUmbraThreaded(job, job.ranges[index], isCaster, job.computeBounds ? &bounds : nullptr);
        job.ranges[index].rangeSize = uint64_t(block.size);
        return;
    }
    // No box is gathered here, because the callback still works on the block; FinishBlock takes
    // box and count from what is there afterwards.
    IndexList block = CullShadowCastersWithoutUmbraThreaded(job, job.ranges[index], isCaster, nullptr);
    const RendererCullData& list = parameters.renderers[job.listIndex];
    parameters.customCullCallback(list.nodes, list.bounds, block, parameters.customCullUserData);
    FinishBlock(job, index, block);
}

// Job 0's survivors stay in front; each later job's are moved behind them.
void CombineShadowCasterCullingIndexListsAndDestroyJob(void* userData)
{
    ShadowCullingJobData* job = static_cast<ShadowCullingJobData*>(userData);
    // Done before the memory is freed, as the per-job boxes live in the job itself.
    if (job->computeBounds)
        CombineOutputShadowCasterBounds(job->jobBounds, job->jobCount, job->combinedBounds);
    IndexList& output = *job->output;
    int total = 0;
    // Ascending order is needed: total never exceeds the next startIndex, so a move goes only
    // toward the front and cannot cover survivors that still wait. With blocks starting at 0 and
    // 4096 that keep 100 and 50 entries, the second block's 50 go from 4096 to 100 and the size
    // becomes 150. Source and target can overlap, hence memmove.
    for (int i = 0; i < job->jobCount; ++i)
    {
        const BlockRange& range = job->ranges[i];
        if (total != int(range.startIndex) && range.rangeSize != 0)
            std::memmove(output.indices + total, output.indices + range.startIndex, sizeof(int) * range.rangeSize);
        total += int(range.rangeSize);
    }
    output.size = total;
    VORLA_FREE(kMemTempJobAlloc, job);
}

void CombineLocalShadowCasterBoundsAndDestroyJob(void* userData)
{
    LocalShadowCullingCombineBoundsJobData* data = static_cast<LocalShadowCullingCombineBoundsJobData*>(userData);
    CombineOutputShadowCasterBounds(data->bounds, kVisibleListCount, data->destination);
    VORLA_DELETE(data, kMemTempJobAlloc);
}

int CountNonEmptyLists(const SceneCullingParameters& parameters)
{
    int count = 0;
    for (const RendererCullData& list : parameters.renderers)
        count += list.count != 0 ? 1 : 0;
    return count;
}

// The light's jobs: one set member per non-empty list, then the bounds
// merge on the light's fence. Without a job queue everything runs here.
void ScheduleShadowCasterCulling(ShadowedLight& shadowed, const ShadowCullData& cullData,
                                 const SharedLightData& light, const JobFence& dependsOn, JobForEachFunc cullJob,
                                 bool excludeLightmapped, const JobFence& emptyFence)
{
    const SceneCullingParameters& parameters = shadowed.cullingParameters;
    // This count sizes the job set, and the loop below schedules one member per list by the same
    // nonzero test. The two tests must stay in step.
    const int lists = CountNonEmptyLists(parameters);
    for (IndexList& list : shadowed.visibleCasters.visible)
        list.size = 0;
    if (lists == 0)
    {
        // The light still gets a fence that can be waited on; for local lights it is the scene
        // cull's.
        shadowed.fence = emptyFence;
        return;
    }
    const bool queue = JobQueueCreated();
    LocalShadowCullingCombineBoundsJobData* combine = nullptr;
    if (parameters.computeShadowCasterBounds)
    {
        combine = VORLA_NEW(LocalShadowCullingCombineBoundsJobData, kMemTempJobAlloc)();
        combine->destination = shadowed.casterBounds;
    }
    // With bounds wanted, the list jobs go on the helper's fence and the light's fence covers the
    // merge after them; otherwise the light's fence covers the lists directly. Either way, waiting
    // on the light's fence is enough.
    JobFence& setFence = combine != nullptr ? combine->fence : shadowed.fence;
    if (queue)
        BeginJobSet(setFence, lists);
    // A layer has to be enabled for both the light and the camera: 0b0110 and 0b0011 leave 0b0010.
    const uint32_t layerMask = light.cullingMask & cullData.cullingMask;
    for (int i = 0; i < kVisibleListCount; ++i)
    {
        const RendererCullData& list = parameters.renderers[i];
        if (list.count == 0)
            continue;
        // Raw memory on which no constructor runs, so a field that the jobs read must be assigned
        // here before scheduling, the boxes included.
        ShadowCullingJobData* job = static_cast<ShadowCullingJobData*>(
            VORLA_MALLOC_ALIGNED(kMemTempJobAlloc, sizeof(ShadowCullingJobData), alignof(ShadowCullingJobData)));
        job->parameters = &parameters;
        job->cullData = &cullData;
        job->light = &light;
        job->lightType = light.type;
        job->layerMask = layerMask;
        job->excludeLightmapped = excludeLightmapped;
        job->computeBounds = combine != nullptr;
        job->listIndex = i;
        job->output = &shadowed.visibleCasters.visible[i];
        job->combinedBounds = combine != nullptr ? &combine->bounds[i] : nullptr;
        job->jobCount = ConfigureBlockRangesWithMinIndicesPerJob(job->ranges, int(list.count),
                                                                 kMinIndicesPerShadowCullJob);
        for (MinMaxAABB& box : job->jobBounds)
            box.Init();
        if (!queue)
        {
            for (int r = 0; r < job->jobCount; ++r)
                cullJob(job, unsigned(r));
            CombineShadowCasterCullingIndexListsAndDestroyJob(job);
            continue;
        }
        ScheduleJobForEachJobSetInternal(setFence, cullJob, job, job->jobCount, dependsOn,
                                         &CombineShadowCasterCullingIndexListsAndDestroyJob);
    }
    if (!queue)
    {
        if (combine != nullptr)
            CombineLocalShadowCasterBoundsAndDestroyJob(combine);
        return;
    }
    EndJobSet(setFence);
    if (combine != nullptr)
        ScheduleJobDependsInternal(shadowed.fence, &CombineLocalShadowCasterBoundsAndDestroyJob, combine,
                                   combine->fence);
}

// Each light works on its own copy of the parameters, because planes and mask are replaced per
// light. The copy has to come before the preparation, which reads the renderer lists from it.
// index selects the shadowed light, whose lightIndex then leads to the active light.
ShadowedLight* BeginLightCull(CullResults& results, int index, const SceneCullingParameters& camera,
                              const SharedLightData*& light)
{
    ShadowedLight& shadowed = results.shadowedLights[size_t(index)];
    const ActiveLight& active = results.activeLights.lights[size_t(shadowed.lightIndex)];
    light = active.lightData;
    shadowed.cullingParameters = camera;
    PrepareParametersCullShadowCasters(active, *results.shadowCullData, shadowed.cullingParameters, shadowed);
    return &shadowed;
}
} // namespace

void DestroyShadowedLight(ShadowedLight& light)
{
    // The jobs write to both the lists and the bounds, so they must be done before either is
    // freed.
    CompleteFenceInternal(light.fence);
    DestroyCullingOutput(light.visibleCasters);
    if (light.casterBounds != nullptr)
        VORLA_DELETE(light.casterBounds, kMemTempJobAlloc);
}

void SetupShadowCullData(const ScriptableCullingParameters& scriptable, const ShaderReplaceData& shaderReplace,
                         const SceneCullingParameters* sceneParameters, float shadowDistance, int shadowProjection,
                         ShadowCullData& out)
{
    const CullingParameters& culling = scriptable.cullingParameters;
    out.cameraToWorld = scriptable.cameraToWorld;
    out.clipToWorld = scriptable.clipToWorld;
    out.nonObliqueWorldToClip = scriptable.implicitProjection;
    out.nonObliqueWorldToClip *= scriptable.worldToCamera;
    InvertMatrix4x4_Full(out.nonObliqueWorldToClip, out.nonObliqueClipToWorld);
    out.worldToClip = scriptable.worldToClip;
    out.lodCullingMatrix = scriptable.cullingWorldToClip;
    out.eyeWorldToClip[0] = scriptable.stereoWorldToClip[0];
    out.eyeWorldToClip[1] = scriptable.stereoWorldToClip[1];
    out.stereo = sceneParameters != nullptr && sceneParameters->stereoCulling;
    out.cullingMask = culling.cullingMask;
    out.cameraPosition = culling.position;
    out.viewDirection = scriptable.viewDirection;
    out.cameraPixelWidth = scriptable.pixelRect.width;
    out.cameraPixelHeight = scriptable.pixelRect.height;
    out.isOrthographic = culling.lodParameters.isOrthographic != 0;
    out.lodParameters = culling.lodParameters;
    std::copy(scriptable.cameraCullPlanes, scriptable.cameraCullPlanes + 6, out.cameraCullPlanes);
    std::copy(scriptable.shadowCullPlanes, scriptable.shadowCullPlanes + 6, out.shadowCullPlanes);
    const float offset = Dot(out.viewDirection, out.cameraPosition);
    // Inward-facing plane at shadowDistance along the view, replacing the one just copied. For a
    // camera at z = 10 looking along +z and a distance of 50, offset is 10 and the plane's
    // distance 60: a point at z = 60 lies on it, one at z = 30 is 30 inside.
    out.shadowCullPlanes[5] = Plane(-out.viewDirection, offset + shadowDistance);
    out.shadowDistance = shadowDistance;
    out.shadowProjection = shadowProjection;
    out.projectionNear = scriptable.projectionNear;
    out.projectionFar = scriptable.projectionFar;
    out.nearDistance = scriptable.cameraNear;
    out.farDistance = scriptable.cameraFar;
    out.fieldOfView = culling.lodParameters.fieldOfView;
    out.aspect = scriptable.cameraAspect;
    // Serves PrepareParametersCullShadowCasters as the far fraction; 1 leaves the far corners
    // where they are.
    out.shadowFarRatio = out.projectionFar > 0.0f ? shadowDistance / out.projectionFar : 1.0f;
    // The camera's own distances: 0 keeps a layer untested.
    std::copy(scriptable.layerCullDistances, scriptable.layerCullDistances + kNumLayers, out.layerCullDistances);
    out.layerCullSpherical = scriptable.layerCullSpherical != 0;
    out.layerCullPlane = Plane(-out.viewDirection, offset);
    out.shadowCullPlane = Plane(-out.viewDirection, offset + shadowDistance);
    out.shaderReplaceData = shaderReplace;
    out.sceneCullParameters = sceneParameters;
    if (shadowProjection == kShadowProjStableFit)
    {
        // The sphere ends exactly at shadowDistance, because the centre's share d and the radius'
        // share 1 - d add up to 1. A field of view of 60 gives d = 0.4 * 2/3 = 0.267, so a
        // distance of 150 puts the centre 40 ahead with a radius of 110. A wider view pulls the
        // centre back toward the camera.
        const float d =
            out.isOrthographic ? 0.4f : 0.4f * std::clamp(1.0f - out.fieldOfView / 180.0f, 0.0f, 1.0f);
        out.useSphereCulling = true;
        out.shadowCullCenter = out.cameraPosition + out.viewDirection * (d * shadowDistance);
        out.shadowCullRadius = (1.0f - d) * shadowDistance;
    }
    else
    {
        out.useSphereCulling = false;
        out.shadowCullCenter = out.cameraPosition;
        // Effectively unlimited, while its square of 1e30 still fits a float.
        out.shadowCullRadius = 1e15f;
    }
    out.shadowCullInnerSquareRadius = out.shadowCullRadius * out.shadowCullRadius;
}

// Keeps the frustum planes that also bound the casters, then closes the opening toward the light
// with planes through the silhouette edges. Input planes face inward. An excluded plane is not
// emitted and starts no edge of its own, but it still serves as the partner b of another plane's
// edge.
void CalculateShadowCasterCull(bool orthographic, const Plane planes[6], const Matrix4x4f& clipToWorld,
                               const Vector3f& eyePosition, float nearFraction, float farFraction, int lightType,
                               const Vector3f& lightVector, ShadowCasterCull& out, const bool excludes[6])
{
    out.planeCount = 0;
    const bool directional = lightType == kLightDirectional;
    Plane adjusted[6];
    bool faces[6];
    bool usable[6];
    for (int i = 0; i < 6; ++i)
    {
        adjusted[i] = planes[i];
        usable[i] = true;
        bool retained;
        if (directional)
        {
            // Moving with the light, a caster outside such a plane only gets farther out. For
            // light along (0, -1, 0) the bottom plane, normal (0, 1, 0), gives -1 and is kept; the
            // top one gives 1 and is dropped, as casters above can shadow the view.
            faces[i] = Dot(planes[i].normal, lightVector) < 0.0f;
            retained = faces[i];
        }
        else
        {
            // Signed distance of the light, positive inside. With the light inside, a caster
            // outside the plane throws its shadow farther out, so the plane holds. At 0.005 the
            // plane is kept but gives no edges; at -0.005 it is also moved out to the light; at -2
            // it is dropped.
            const float s = planes[i].GetDistanceToPoint(lightVector);
            faces[i] = s > -0.01f;
            retained = faces[i];
            // A light this close to the plane gives edges of no sound direction.
            usable[i] = !faces[i] || s >= 0.01f;
            if (s < 0.0f)
                adjusted[i].distance -= s;
        }
        if (retained && !excludes[i] && out.planeCount < kMaxShadowCasterCullPlanes)
            out.planes[out.planeCount++] = adjusted[i];
    }

    const CasterCullInput input{orthographic, adjusted,    &clipToWorld, eyePosition,
                                nearFraction, farFraction, directional,  lightVector};
    // An edge lies on the outline seen from the light when just one of its two planes faces it in
    // the sense of the loop above.
    const auto silhouette = [&](int a, int b) { return faces[a] != faces[b] && usable[a] && usable[b]; };
    for (int k = 0; k < 4; ++k)
    {
        const int a = kSidePlaneCycle[k];
        const int b = kSidePlaneCycle[(k + 1) % 4];
        if (!excludes[a] && silhouette(a, b))
            AddShadowCasterCullPlane(input, a, b, 5, out);
    }
    for (int a = 4; a < 6; ++a)
    {
        if (excludes[a])
            continue;
        // These edges run along side plane b, so the next side in the cycle, perpendicular to b in
        // clip space, gives the two ends.
        for (int k = 0; k < 4; ++k)
        {
            const int b = kSidePlaneCycle[k];
            if (silhouette(a, b))
                AddShadowCasterCullPlane(input, a, b, kSidePlaneCycle[(k + 1) % 4], out);
        }
    }
}

void PrepareParametersCullShadowCasters(const ActiveLight& light, const ShadowCullData& cullData,
                                        SceneCullingParameters& parameters, ShadowedLight& shadowed)
{
    CreateCullingOutput(parameters.renderers, shadowed.visibleCasters);
    // A box left from an earlier cull is reused but has to be reset, because merging only ever
    // grows it.
    if (shadowed.casterBounds == nullptr)
        shadowed.casterBounds = VORLA_NEW(MinMaxAABB, kMemTempJobAlloc)();
    else
        shadowed.casterBounds->Init();
    const SharedLightData& data = *light.lightData;
    const Vector3f lightVector = data.type == kLightDirectional ? data.GetForward() : data.GetPosition();
    const bool excludes[6] = {};
    ShadowCasterCull cull;
    // The near corners stay in place, while the far corners come in to the shadow distance to
    // match plane 5 of the shadow planes.
    CalculateShadowCasterCull(cullData.isOrthographic, cullData.shadowCullPlanes, cullData.clipToWorld,
                              cullData.cameraPosition, 1.0f, cullData.shadowFarRatio, data.type, lightVector, cull,
                              excludes);
    CalculateCustomCullingParameters(parameters, cullData.lodParameters, cullData.cullingMask, cull.planes,
                                     cull.planeCount);
}

void CullDirectionalShadowCasters(int lightCount, const SceneCullingParameters& parameters, CullResults& results)
{
    // Returning here leaves the shadowed lights as they were, with no output or fence set up for
    // them.
    if (lightCount == 0 || !parameters.cullShadowCasters || CountNonEmptyLists(parameters) == 0 ||
        results.shadowCullData == nullptr)
        return;
    const ShadowCullData& cullData = *results.shadowCullData;
    for (int i = 0; i < lightCount; ++i)
    {
        const SharedLightData* light = nullptr;
        ShadowedLight* shadowed = BeginLightCull(results, i, parameters, light);
        ScheduleShadowCasterCulling(*shadowed, cullData, *light, JobFence(), &CullDirectionalShadowCastersJob,
                                    ShouldExcludeLightmappedShadowCasters(*light, parameters.useShadowmask),
                                    JobFence());
    }
}

void CullLocalLightShadowCasters(int first, int end, bool useShadowmask, CullResults& results)
{
    if (first >= end || results.shadowCullData == nullptr)
        return;
    const ShadowCullData& cullData = *results.shadowCullData;
    for (int i = first; i < end; ++i)
    {
        const SharedLightData* light = nullptr;
        ShadowedLight* shadowed = BeginLightCull(results, i, results.sceneCullParameters, light);
        // The scene cull's fence is both what the jobs wait for and what a light without entries
        // gets, so with a job queue a completed light fence implies a completed scene cull.
        ScheduleShadowCasterCulling(*shadowed, cullData, *light, results.sceneCullFence, &CullLocalShadowCastersJob,
                                    ShouldExcludeLightmappedShadowCasters(*light, useShadowmask),
                                    results.sceneCullFence);
    }
}

float GetShadowVolumeLengthFromCasterAndFrustumAndLightDir(const Vector3f& lightDirection, const Vector3f& center,
                                                           float radius, const Plane planes[6])
{
    int plane = -1;
    const float a = RayDistanceToFrustumOriented(Ray(center, lightDirection), planes, 6, plane);
    if (plane < 0)
        return 0.0f;
    // s is the sine of the angle between ray and plane and s / cosine its tangent; radius over the
    // tangent is how much farther the sphere's rim travels before it is through. With a = 10, a
    // perpendicular distance of 5 and a radius of 1, s is 0.5, the tangent 0.577 and the result
    // about 11.73. The small terms guard the divisions, max the root.
    const float s = std::fabs(planes[plane].GetDistanceToPoint(center)) / (a + 0.0001f);
    const float cosine = std::sqrt(std::max(0.0f, 1.0f - s * s));
    return a + radius / (s / cosine + 0.0001f);
}

bool IsCapsuleInsideSphere(const Vector3f& capsuleStart, const Vector3f& capsuleEnd, float capsuleRadius,
                           const Vector3f& sphereCenter, float sphereRadius)
{
    const float outer = sphereRadius * sphereRadius;
    const float inner = capsuleRadius * capsuleRadius;
    return outer > inner + SqrMagnitude(sphereCenter - capsuleStart) &&
           outer > inner + SqrMagnitude(sphereCenter - capsuleEnd);
}

void CombineOutputShadowCasterBounds(const MinMaxAABB* boxes, int count, MinMaxAABB* destination)
{
    // Null means that no bounds are wanted. Otherwise the box is only grown, so it must be
    // initialised beforehand.
    if (destination == nullptr)
        return;
    for (int i = 0; i < count; ++i)
    {
        destination->m_Min = min(destination->m_Min, boxes[i].m_Min);
        destination->m_Max = max(destination->m_Max, boxes[i].m_Max);
    }
}

bool ShouldExcludeLightmappedShadowCasters(const SharedLightData& light, bool useShadowmask)
{
    if (useShadowmask && light.probeOcclusionLightIndex != -1)
        return true;
    return HasBakedDirectLightInLightmap(GetLightmapModeForRender(light));
}

void CullDirectionalCascades(ShadowCasterData* casters, int casterCount, const ShadowCascadeInfo* cascades,
                             int cascadeCount, const Matrix4x4f& lightMatrix, const Vector3f& lightDirection,
                             const ShadowJobData& jobData, int shadowProjection)
{
    // A single close-fit cascade leaves nothing to choose, so visibleCascades stays as the caller
    // set it.
    if (cascadeCount <= 1 && shadowProjection == kShadowProjCloseFit)
        return;
    const bool stable = shadowProjection == kShadowProjStableFit;
    const Vector3f axes[3] = {lightMatrix.GetAxisX(), lightMatrix.GetAxisY(), lightMatrix.GetAxisZ()};
    Vector3f lightSpaceCenters[kMaxShadowCascades];
    ShadowCasterCull cascadePlanes[kMaxShadowCascades];
    for (int i = 0; i < cascadeCount; ++i)
    {
        const ShadowCascadeInfo& cascade = cascades[i];
        if (!cascade.isValid)
            continue;
        if (stable)
        {
            const Vector3f& c = cascade.outerSphereCenter;
            // Projecting on the light's axes turns the sweep of a shadow into movement along z
            // alone.
            lightSpaceCenters[i] = Vector3f(Dot(c, axes[0]), Dot(c, axes[1]), Dot(c, axes[2]));
        }
        if (cascadeCount > 1)
        {
            Plane planes[6];
            std::copy(jobData.shadowCullPlanes, jobData.shadowCullPlanes + 6, planes);
            const Vector3f nearPoint = jobData.cameraPosition + jobData.viewDirection * cascade.minViewDistance;
            const Vector3f farPoint = jobData.cameraPosition + jobData.viewDirection * cascade.maxViewDistance;
            // The end planes keep their normals and are shifted to pass through the cascade's
            // start and end on the view axis.
            planes[4].distance = -Dot(planes[4].normal, nearPoint);
            planes[5].distance = -Dot(planes[5].normal, farPoint);
            // Only the planes between neighbouring cascades are wanted. Of 4 cascades, 0 leaves
            // out near, 3 leaves out far, and 1 and 2 use both; the sides are left out throughout.
            const bool excludes[6] = {true, true, true, true, i == 0, i == cascadeCount - 1};
            // The fractions scale the camera's corners to the cascade's: with near 0.3 and far
            // 1000, a cascade from 15 to 40 gives 50 and 0.04.
            CalculateShadowCasterCull(jobData.isOrthographic, planes, jobData.clipToWorld, jobData.cameraPosition,
                                      cascade.minViewDistance / jobData.projectionNear,
                                      cascade.maxViewDistance / jobData.projectionFar, kLightDirectional,
                                      lightDirection, cascadePlanes[i], excludes);
        }
    }

    const uint32_t all = (1u << uint32_t(cascadeCount)) - 1u;
    for (int c = 0; c < casterCount; ++c)
    {
        ShadowCasterData& caster = casters[c];
        const AABB& box = *caster.worldAABB;
        caster.visibleCascades = all;
        if (stable)
        {
            caster.visibleCascades = 0;
            const float r = Magnitude(box.m_Extent);
            // How far the caster's bounding sphere travels with the light before it has left the
            // shadow frustum; the path makes a capsule of radius r.
            const float length =
                GetShadowVolumeLengthFromCasterAndFrustumAndLightDir(lightDirection, box.m_Center, r,
                                                                     jobData.shadowCullPlanes);
            const Vector3f capsuleEnd = box.m_Center + lightDirection * length;
            const Vector3f p(Dot(box.m_Center, axes[0]), Dot(box.m_Center, axes[1]), Dot(box.m_Center, axes[2]));
            for (int j = 0; j < cascadeCount; ++j)
            {
                const ShadowCascadeInfo& cascade = cascades[j];
                if (!cascade.isValid)
                    continue;
                const float dx = p.x - lightSpaceCenters[j].x;
                const float dy = p.y - lightSpaceCenters[j].y;
                const float reach = r + cascade.outerSphereRadius;
                const float k = reach * reach;
                const float planar = dx * dx + dy * dy;
                // Skips a cascade whose sphere the sweep passes beside, or which already lies
                // behind the caster. With radii 2 and 10 reach is 12; at a sideways offset of 5
                // the caster may lie up to sqrt(144 - 25) = 10.9 past the centre in z. Casters on
                // the light's side pass at any distance. The first test also keeps the root from
                // going negative.
                if (planar > k || p.z > lightSpaceCenters[j].z + std::sqrt(k - planar))
                    continue;
                caster.visibleCascades |= 1u << uint32_t(j);
                // Once a cascade passes this test, later ones do not get the caster, so the lower
                // index wins.
                if (IsCapsuleInsideSphere(box.m_Center, capsuleEnd, r, cascade.outerSphereCenter,
                                          cascade.outerSphereRadius))
                    break;
            }
        }
        if (cascadeCount > 1)
        {
            for (int j = 0; j < cascadeCount; ++j)
            {
                const uint32_t bit = 1u << uint32_t(j);
                // Planes exist only for valid cascades, so validity is tested before they are
                // read. This pass can only clear bits.
                if (cascades[j].isValid && (caster.visibleCascades & bit) != 0 &&
                    !IntersectAABBPlaneBounds(box, cascadePlanes[j].planes, cascadePlanes[j].planeCount))
                    caster.visibleCascades &= ~bit;
            }
        }
    }
}
