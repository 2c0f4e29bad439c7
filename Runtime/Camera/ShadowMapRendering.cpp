/*
 * Renders a light's shadow map in two stages that share one job header. PrepareShadowMapsJob fills
 * the header with casters, their material parts and the cascade, cube face or spot matrices.
 * RenderShadowMaps takes a temporary texture, waits on the prepare fence before it reads those
 * lists, then sets device state for each pass and dispatches slices of the caster list.
 * ShadowMapJob runs one slice and leaves sorting, batching and drawing to RenderCasters. The draw
 * jobs read the header as const and change only their own scratch, which carries a private copy of
 * the pass context.
 */
#include "Runtime/Camera/ShadowMapRendering.h"

#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/QSortInternal.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Camera/Shadows.h"
#include "Runtime/Camera/SharedLightData.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceMatrices.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Graphics/BillboardBatchManager.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Jobs/JobFence.h"
#include "Runtime/Math/MatrixVectorUnit.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"

#include <algorithm>
#include <cmath>

namespace
{
// Rows of each cube face's view rotation, in the cubemap's face order.
constexpr float kCubemapFaceBasis[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
// ShadowCasterBatchBreakCause reads these two fields straight out of the key, so they have to
// match the shifts in ShadowCasterSortKey: bit 63, and bits 40 to 62.
constexpr uint64_t kTwoSidedBit = uint64_t(1) << 63;
constexpr uint64_t kMaterialBits = uint64_t(0x7FFFFF) << 40;
} // namespace

// Packs the draw state into one integer, costliest change highest: two-sided in bit 63, material
// in 40 to 62, mesh in 24 to 39. Below that a static batch stores its first sub-mesh, while other
// casters store the sub-mesh in bits 16 to 23 and depth in 0 to 13. One-sided, material 3, mesh 5,
// sub-mesh 1, depth 100 gives 0x30005010064.
uint64_t ShadowCasterSortKey(bool twoSided, uint32_t materialSortValue, uint32_t meshID, uint16_t staticFirstSubMesh,
                             uint16_t staticSubMeshCount, uint32_t subMeshIndex, uint32_t depth)
{
    uint64_t key = twoSided ? kTwoSidedBit : 0;
    key |= uint64_t(materialSortValue & 0x7FFFFFu) << 40;
    key |= uint64_t(meshID & 0xFFFFu) << 24;
    // A static batch carries no depth, so its parts order by sub-mesh range alone and those of one
    // range end up side by side.
    if (staticSubMeshCount != 0)
        key |= staticFirstSubMesh;
    else
        key |= uint64_t(subMeshIndex & 0xFFu) << 16 | (depth & 0x3FFFu);
    return key;
}

// Projects the point and scales its depth to 14 bits, the width the sort key reserves: 0.5 becomes
// 8191, and anything from 1 up becomes 16383.
uint32_t ShadowCasterSortDepth(const Matrix4x4f& worldToClip, const Vector3f& point)
{
    const Matrix4x4f& m = worldToClip;
    const float z = m.Get(2, 0) * point.x + m.Get(2, 1) * point.y + m.Get(2, 2) * point.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * point.x + m.Get(3, 1) * point.y + m.Get(3, 2) * point.z + m.Get(3, 3);
    const float depth = z / w;
    // Written as a negated comparison so that NaN, which 0 / 0 yields, also lands on 0; converting
    // NaN to an integer would be undefined.
    if (!(depth >= 0.0f))
        return 0;
    return uint32_t(std::min(depth, 1.0f) * 16383.0f);
}

// Tests the causes in a fixed order and reports the first that applies. Keys that differ only in
// mesh, sub-mesh or depth pass both key tests, and then the batch renderer's answer and the
// per-object state decide.
int ShadowCasterBatchBreakCause(uint64_t previousKey, uint64_t key, int canBatch, bool stateChanged)
{
    if (((previousKey ^ key) & kTwoSidedBit) != 0)
        return kBatchBreakShadowCasterTwoSided;
    if (((previousKey ^ key) & kMaterialBits) != 0)
        return kBatchBreakShadowCasterMaterial;
    if (canBatch != kBatchBreakNone)
        return canBatch;
    return stateChanged ? kBatchBreakPerObjectValue : kBatchBreakNone;
}

uint32_t ShadowMapPassMask(int lightType)
{
    switch (lightType)
    {
        case kLightPoint: return kShadowMapPassPointMask;
        case kLightDirectional: return kShadowMapPassDirectionalMask;
        default: return kShadowMapPassSpotMask;
    }
}

// Gives each pass its own bit for filtering command buffers. Cube faces take bits 0 to 5 and
// cascades start at bit 6, so face 2 is 4 and cascade 1 is 128. A spot light has one pass, whose
// bit is the whole spot mask.
uint32_t ShadowMapPassBit(int lightType, int pass)
{
    switch (lightType)
    {
        case kLightPoint: return 1u << pass;
        case kLightDirectional: return 64u << pass;
        default: return kShadowMapPassSpotMask;
    }
}

// Fills only the upper 3x3 part; the translation stays zero. The face must be 0 to 5, as it
// indexes the table directly.
Matrix4x4f CubemapFaceRotation(int face)
{
    Matrix4x4f m = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = kCubemapFaceBasis[face][row][column];
    return m;
}

// The translation stands on the right of the product, so a world point is first made relative to
// the light and then rotated into the face.
Matrix4x4f PointLightFaceView(int face, const Vector3f& position)
{
    Matrix4x4f translate;
    translate.SetTranslate(-position);
    Matrix4x4f view = CubemapFaceRotation(face);
    view *= translate;
    return view;
}

// Derives a near plane from the range, capped at 0.1, and lets the light's own setting only push
// it further out. Range 5 gives 0.05 and range 50 gives 0.1; a setting of 0.2 wins over both.
float PointLightShadowNear(float shadowNearPlane, float range)
{
    return std::max(shadowNearPlane, std::min(0.01f * range, 0.1f));
}

// With x and y of the result, the depth at view distance d is y / d - x: 0 at the near plane and 1
// at the far one. Both planes must equal those PrepareShadowMapsJob gives the face projections, or
// depths computed from a distance would not match the ones in the map.
Vector4f PointLightProjectionParams(float range, float shadowNearPlane, float bias)
{
    const float f = 1.01f * range;
    const float n = PointLightShadowNear(shadowNearPlane, range);
    return Vector4f(f / (n - f), f * n / (n - f), bias, 0.97f);
}

// Negates the depth row when depth is reversed. A clip z of -1 then becomes 1, which the 0.5 scale
// and offset keep at 1 instead of turning it into 0. The input matrix is left as it was, since it
// is still needed for drawing.
void GetProjMatrixForShadowToWorldComposition(bool reversedDepth, const Matrix4x4f& projection, Matrix4x4f& out)
{
    out = projection;
    if (!reversedDepth)
        return;
    for (int column = 0; column < 4; ++column)
        out.Get(2, column) = -out.Get(2, column);
}

namespace
{
// Casters are spread so that a job is started for every 128 begun: 128 casters ask for one job,
// 129 for two. The device may grant fewer.
constexpr int kCastersPerJob = 128;
// Sort entries of at most this many bytes live on the stack.
constexpr size_t kStackSortBytes = 2000;

// Texture space from clip space: x, y and z scaled by 0.5 and offset by 0.5.
Matrix4x4f ClipToTextureBias()
{
    Matrix4x4f bias = Matrix4x4f::identity;
    for (int i = 0; i < 3; ++i)
    {
        bias.Get(i, i) = 0.5f;
        bias.Get(i, 3) = 0.5f;
    }
    return bias;
}

// The product applies from right to left: world to light view, projection with its depth direction
// settled, then the move into 0 to 1 texture space.
Matrix4x4f WorldToShadow(bool reversedDepth, const Matrix4x4f& projection, const Matrix4x4f& worldToLight)
{
    Matrix4x4f adjusted;
    GetProjMatrixForShadowToWorldComposition(reversedDepth, projection, adjusted);
    Matrix4x4f out = ClipToTextureBias();
    out *= adjusted;
    out *= worldToLight;
    return out;
}

// A vector too short to divide by comes back unchanged, so a degenerate axis does not turn into
// NaN or infinity.
Vector3f Normalized(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-20f ? v / length : v;
}

void AddBoxToBounds(MinMaxAABB& bounds, const AABB& box)
{
    bounds.Encapsulate(box.GetMin());
    bounds.Encapsulate(box.GetMax());
}

// Builds the caster and part lists from the header's render nodes.
void CollectCasterParts(ShadowMapJobHeader& header)
{
    const RenderNodeQueue& queue = header.renderNodeQueue;
    const ShaderReplaceData& replace = header.jobData.shaderReplaceData;
    const bool directional = header.lightType == kLightDirectional;
    // For a directional light the boxes are gathered apart, by whether they meet the camera
    // frustum, so that far-off casters do not stretch the box the cascades are fitted around.
    MinMaxAABB touching, others;
    for (int n = 0; n < queue.GetNodesCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        const bool inFrustum = !directional || IntersectAABBFrustumFull(node.worldAABB, header.jobData.cameraCullPlanes);
        // Remembers where this node's parts begin. If no material adds one, the node gets no
        // caster; otherwise its parts form one contiguous range, which the caster stores as start
        // and end.
        const int first = int(header.casterParts.size());
        for (int i = 0; i < node.materialCount; ++i)
        {
            const SharedMaterialData* material = node.materials[i].sharedMaterialData;
            Shader* shader = material != nullptr ? material->cachedShader : nullptr;
            if (shader == nullptr)
                continue;
            // The sub-shader index is chosen with the replacement in mind, so it must be used with
            // the replacement shader when there is one, not with the material's own.
            const int subShader = CalculateSubShaderIndexToUse(shader, replace, *material);
            Shader* used = replace.replacementShader != nullptr ? replace.replacementShader : shader;
            int passIndex = 0;
            if (subShader < 0 || used->GetIntShader() == nullptr ||
                used->GetShadowCasterPassToUse(subShader, passIndex) == nullptr)
                continue;
            // More materials than sub-meshes in a static batch: the extra ones draw the last
            // sub-mesh again. With first sub-mesh 10 and a count of 2, material 3 is held to 1 and
            // draws sub-mesh 11. A count of 0 means no static batch, and the index is not limited.
            const StaticBatchInfo& batch = node.staticBatchInfo;
            int subMesh = i;
            if (batch.subMeshCount != 0 && i >= batch.subMeshCount)
                subMesh = batch.subMeshCount - 1;
            ShadowCasterPartData part;
            part.subMeshIndex = subMesh + batch.firstSubMesh;
            part.subShaderIndex = subShader;
            part.shader = used;
            part.material = material;
            header.casterParts.push_back(part);
        }
        if (int(header.casterParts.size()) == first)
            continue;
        ShadowCasterData caster;
        caster.nodeIndex = n;
        // Points into the header's node queue, so the queue must stay alive and unmoved for as
        // long as the casters are read.
        caster.worldAABB = &node.worldAABB;
        // Bit 0 is the one RenderCasters tests for pass 0, which makes a spot light draw every
        // caster on the list.
        caster.visibleCascades = 1;
        caster.partsStartIndex = first;
        caster.partsEndIndex = int(header.casterParts.size());
        header.casters.push_back(caster);
        AddBoxToBounds(inFrustum ? touching : others, node.worldAABB);
    }
    if (!directional)
    {
        if (others.IsValid())
        {
            touching.Encapsulate(others.m_Min);
            touching.Encapsulate(others.m_Max);
        }
    }
    else if (!touching.IsValid())
        touching = others;
    // A directional light falls back to the casters outside the frustum only when none meets it.
    // With no caster at all the box stays invalid, a state SetupCascades checks for.
    header.frustumCasterBounds = touching;
}

// Splits the shadowed part of the view into slices and fits an orthographic light projection
// around each. Stable fit wraps a slice in a sphere; the other mode uses a hull of the slice and
// the caster bounds. A slice that cannot be fitted is skipped before isValid is set, and later
// users must test that flag.
void SetupCascades(ShadowMapJobHeader& header)
{
    const ShadowJobData& camera = header.jobData;
    const SharedLightData& light = *header.lightData;
    const int count = std::clamp(header.cascadeCount, 1, int(kMaxShadowCascades));
    // Four cascades share the map as 2 x 2 tiles and two sit side by side, so a 2048 x 2048 map
    // gives tiles of 1024 x 1024 or 1024 x 2048.
    const int columns = count == 4 || count == 2 ? 2 : 1;
    const int rows = count == 4 ? 2 : 1;
    header.cascadeColumns = columns;
    header.cascadeRows = rows;
    header.cascadeTileWidth = header.shadowMapWidth / columns;
    header.cascadeTileHeight = header.shadowMapHeight / rows;
    // Held to at least 1 because the texel sizes below divide by them.
    const float tileWidth = float(std::max(header.cascadeTileWidth, 1));
    const float tileHeight = float(std::max(header.cascadeTileHeight, 1));
    const bool stable = header.shadowProjection == kShadowProjStableFit;
    const Vector3f right = Normalized(light.localToWorld.GetAxisX());
    const Vector3f up = Normalized(light.localToWorld.GetAxisY());
    const Vector3f forward = Normalized(light.localToWorld.GetAxisZ());
    const MinMaxAABB& casterBox = header.frustumCasterBounds;

    Matrix4x4f clipToView;
    InvertMatrix4x4_Full(header.cameraProjection.GetPtr(), clipToView.GetPtr());
    Vector3f frustum[8];
    // Stable fit works on view-space corners, so a slice's sphere keeps its size when the camera
    // turns. The other mode needs world-space corners to meet the caster bounds.
    GetFrustumPoints(stable ? clipToView : camera.clipToWorld, frustum);
    // The depth at which the view's edge leaves the shadow cull sphere; the
    // far corner (1, 1, 1) comes back as zero when its w is unusable.
    float a = 1.0f;
    const float cornerDistance = stable ? Magnitude(frustum[6]) : 0.0f;
    if (cornerDistance > 0.0f)
    {
        const float k = cornerDistance / std::max(camera.projectionFar, 1e-7f);
        const float p =
            camera.isOrthographic ? 0.4f : 0.4f * std::clamp(1.0f - camera.fieldOfView / 180.0f, 0.0f, 1.0f);
        const float k2 = k * k;
        // Solves for where a view edge meets a sphere centred at depth p with radius 1 - p, in
        // units of the shadow distance; k is the edge's length per unit of depth. A 60 degree view
        // has p = 0.267, and with k = 1.2 the result is about 0.78. For k = 1 it is exactly 1.
        a = (p + std::sqrt(std::max(p * p + k2 * (1 - p) * (1 - p) - k2 * p * p, 0.0f))) / k2;
    }
    const float depthRange = camera.projectionFar - camera.projectionNear;
    // The fraction of the near-to-far range that receives shadows. Near 1, far 101, distance 50
    // and a = 1 give 0.49. An empty range gives 0, which skips every cascade below.
    const float c = depthRange > 0 ? (camera.shadowDistance * a - camera.projectionNear) / depthRange : 0.0f;

    for (int i = 0; i < count; ++i)
    {
        ShadowCascadeInfo& cascade = header.cascades[i];
        cascade = ShadowCascadeInfo();
        cascade.projMatrix.SetOrtho(-1, 1, -1, 1, 0.1f, 10);
        // The w component holds a squared radius, so a negative one marks a sphere that no point
        // can lie in. It stays for skipped cascades and outside stable fit.
        header.splitSpheres[i] = Vector4f(0, 0, 0, -1e9f);
        if (!casterBox.IsValid() || c <= 1e-5f)
            continue;
        // Cascade i lies between split fractions i and i + 1, so the table needs one entry more
        // than there are cascades. With c = 0.49, near 1, a depth range of 100 and fractions 0 and
        // 0.25, the slice runs from 1 to 13.25.
        const float nearT = c * header.splitFractions[i];
        const float farT = c * header.splitFractions[i + 1];
        cascade.minViewDistance = camera.projectionNear + depthRange * nearT;
        cascade.maxViewDistance = camera.projectionNear + depthRange * farT;
        Vector3f slice[8];
        GetFrustumPortion(frustum, nearT, farT, slice);

        dynamic_array<Vector3f> hull(kMemTempJobAlloc);
        if (!stable)
        {
            const MinMaxAABB* bounds = header.casterBounds != nullptr ? header.casterBounds : &casterBox;
            CalculateFocusedLightHull(slice, forward, *bounds, hull);
            if (hull.empty())
                continue;
        }

        // Light space around the caster box, then the cascade's box in it.
        const Vector3f boxCenter = casterBox.GetCenter();
        // Stepping back 1.2 times the box's half diagonal puts this origin outside the caster box,
        // whichever way the light points.
        const Vector3f lightPosition = boxCenter - forward * Magnitude(casterBox.GetExtent()) * 1.2f;
        auto toLight = [&](const Vector3f& p) {
            const Vector3f d = p - lightPosition;
            return Vector3f(Dot(d, right), Dot(d, up), Dot(d, forward));
        };
        MinMaxAABB box;
        if (stable)
        {
            // A cube around the sphere replaces a tight box. Its extent depends on the slice's
            // shape alone, so the texel size stays constant while the camera moves or turns.
            Vector3f center;
            float radius = 0.0f;
            CalculateBoundingSphereFromFrustumPoints(slice, center, radius);
            cascade.maxViewDistance = std::min(camera.shadowDistance, std::fabs(center.z) + radius);
            const Vector3f world = camera.cameraToWorld.MultiplyPoint3(center);
            cascade.outerSphereCenter = world;
            cascade.outerSphereRadius = radius;
            header.splitSpheres[i] = Vector4f(world.x, world.y, world.z, radius * radius);
            const Vector3f l = toLight(world);
            box = MinMaxAABB(l - Vector3f(radius, radius, radius), l + Vector3f(radius, radius, radius));
        }
        else
            for (const Vector3f& p : hull)
                box.Encapsulate(toLight(p));

        float ex = box.m_Max.x - box.m_Min.x, ey = box.m_Max.y - box.m_Min.y;
        const float ez = box.m_Max.z - box.m_Min.z;
        // With several tiles the box grows by ten texels, five on each side, which keeps a slice's
        // edge away from the neighbouring tile. An extent of 100 on a 1024 tile becomes about
        // 100.98. The texel size is taken afterwards so that it matches the final projection.
        if (count > 1)
        {
            ex += ex / tileWidth * 10.0f;
            ey += ey / tileHeight * 10.0f;
        }
        cascade.texelSizeX = ex / tileWidth;
        cascade.texelSizeY = ey / tileHeight;

        // Whole texels, so that a static caster's shadow does not shimmer.
        const Vector3f lc = box.GetCenter();
        const Vector3f center = lightPosition + right * lc.x + up * lc.y + forward * lc.z;
        // Finds how far the centre lies past a texel boundary, and the view position drops that
        // remainder. At a texel size of 0.5 a centre at 12.3 moves back to 12.0. The zero test
        // matters because fmod by zero yields NaN.
        const double rx = cascade.texelSizeX > 0 ? std::fmod(double(Dot(center, right)), double(cascade.texelSizeX)) : 0;
        const double ry = cascade.texelSizeY > 0 ? std::fmod(double(Dot(center, up)), double(cascade.texelSizeY)) : 0;
        const Vector3f viewPosition =
            center - right * float(rx) - up * float(ry) - forward * (ez * 0.5f * 1.2f);

        // The view sits 1.2 half-depths behind the centre, so the box lies between 0.2 and 2.2
        // half-depths and the planes leave 0.1 spare at both ends. For a depth of 10 the box spans
        // 1 to 11 and the planes are 0.5 and 11.5. A positive offset pulls the near plane back,
        // even below zero, which an orthographic projection allows.
        const float nearClip = 0.1f * ez * 0.5f - 10.0f * std::max(header.shadowNearPlaneOffset, 0.0f);
        const float farClip = 2.3f * ez * 0.5f;
        cascade.nearPlane = nearClip;
        cascade.farPlane = farClip;
        cascade.projMatrix.SetOrtho(-ex * 0.5f, ex * 0.5f, -ey * 0.5f, ey * 0.5f, nearClip, farClip);
        // Light to world, with the light looking along +z. It is kept in this form because
        // RenderShadowMaps hands it to the billboard setup.
        Matrix4x4f& lightMatrix = cascade.lightMatrix;
        lightMatrix = Matrix4x4f::identity;
        for (int r = 0; r < 3; ++r)
        {
            lightMatrix.Get(r, 0) = right[r];
            lightMatrix.Get(r, 1) = up[r];
            lightMatrix.Get(r, 2) = forward[r];
            lightMatrix.Get(r, 3) = viewPosition[r];
        }
        // View space looks along -z, so the forward column is negated before the matrix is
        // inverted into world to view.
        Matrix4x4f flipped = lightMatrix;
        for (int r = 0; r < 3; ++r)
            flipped.Get(r, 2) = -flipped.Get(r, 2);
        InvertMatrix4x4_General3D(flipped.GetPtr(), cascade.viewMatrix.GetPtr());
        cascade.viewProjMatrix = cascade.projMatrix;
        cascade.viewProjMatrix *= cascade.viewMatrix;
        // Covers 0 to 1 over the cascade's own tile; PrepareShadowMapsJob adds the placement
        // within the whole map.
        cascade.shadowMatrix = WorldToShadow(header.usesReverseZ, cascade.projMatrix, cascade.viewMatrix);
        cascade.isValid = true;
    }
    // Counts skipped cascades too, so that an index keeps its tile and its matrix slot.
    header.cascadesSetUp = count;
}
} // namespace

// Job entry that turns the light and the node queue into everything the draw stage reads. The
// order matters: the light fields are copied first because the caster collection depends on the
// type, and the matrices depend on the caster bounds.
void PrepareShadowMapsJob(void* userData)
{
    ShadowMapJobHeader& header = *static_cast<ShadowMapJobHeader*>(userData);
    const SharedLightData& light = *header.lightData;
    header.lightPosition = light.GetPosition();
    header.lightForward = Normalized(light.GetForward());
    header.lightRange = light.GetEffectiveRange();
    header.lightShadowType = light.shadowType;
    header.shadowBias = light.shadowBias;
    header.shadowNormalBias = light.shadowNormalBias;
    header.shadowNearPlane = light.shadowNearPlane;
    header.lightType = light.type;

    CollectCasterParts(header);

    // Cascades that stay invalid read a constant depth.
    for (Matrix4x4f& matrix : header.worldToShadowMatrices)
    {
        // Every point maps to x, y and z of 0 with w 1. Depth 0 is the near end of the range; with
        // reversed depth the near end is 1, hence the offset in the z row.
        matrix = Matrix4x4f::identity;
        for (int i = 0; i < 3; ++i)
            matrix.Get(i, i) = 0.0f;
        if (header.usesReverseZ)
            matrix.Get(2, 3) = 1.0f;
    }
    if (header.casters.empty())
        return;

    if (header.lightType == kLightDirectional)
    {
        SetupCascades(header);
        CullDirectionalCascades(header.casters.data(), int(header.casters.size()), header.cascades,
                                header.cascadesSetUp, light.localToWorld, header.lightForward, header.jobData,
                                header.shadowProjection);
        for (int i = 0; i < header.cascadesSetUp; ++i)
        {
            if (!header.cascades[i].isValid)
                continue;
            // Scales a cascade's 0 to 1 square into its tile. Cascade 1 of four is in column 1,
            // row 0, so x becomes 0.5x + 0.5 and y becomes 0.5y. RenderShadowMaps computes the
            // viewport with the same column and row formula, and the two must change together.
            const int column = i % header.cascadeColumns, row = i / header.cascadeColumns;
            Matrix4x4f atlas = Matrix4x4f::identity;
            atlas.Get(0, 0) = 1.0f / float(header.cascadeColumns);
            atlas.Get(1, 1) = 1.0f / float(header.cascadeRows);
            atlas.Get(0, 3) = float(column) / float(header.cascadeColumns);
            atlas.Get(1, 3) = float(row) / float(header.cascadeRows);
            header.worldToShadowMatrices[i] = atlas;
            header.worldToShadowMatrices[i] *= header.cascades[i].shadowMatrix;
        }
    }
    else if (header.lightType == kLightPoint)
    {
        const float nearClip = PointLightShadowNear(header.shadowNearPlane, header.lightRange);
        for (int face = 0; face < 6; ++face)
        {
            header.faceViewMatrices[face] = PointLightFaceView(face, header.lightPosition);
            header.faceProjMatrices[face].SetPerspective(90.0f, 1.0f, nearClip, 1.01f * header.lightRange);
            const Matrix4x4f rotation = CubemapFaceRotation(face);
            // The view looks along -z, so the negated third row is the face's world direction:
            // face 0 has (-1, 0, 0) there and yields (1, 0, 0).
            header.faceDirections[face] = -Vector3f(rotation.Get(2, 0), rotation.Get(2, 1), rotation.Get(2, 2));
        }
    }
    else
    {
        // The light's local space looks along +z and the view along -z, so z is mirrored after the
        // step from world to local.
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        header.spotViewMatrix = flip;
        header.spotViewMatrix *= light.worldToLocal;
        const float nearClip = std::max(header.shadowNearPlane, std::min(0.01f * header.lightRange, 0.1f));
        header.spotProjMatrix.SetPerspectiveCotan(light.cotanHalfSpotAngle, nearClip, header.lightRange);
        header.spotWorldToShadow = WorldToShadow(header.usesReverseZ, header.spotProjMatrix, header.spotViewMatrix);
        // A spot light uses only slot 0; the other slots keep the constant depth set above.
        header.worldToShadowMatrices[0] = header.spotWorldToShadow;
    }
}

// Makes one copy of the caller's context without the stereo keywords and gives each scratch its
// own from that. The jobs switch keywords while they draw, so they cannot share one context, and
// the caller's stays as it was.
void PreparePassContextForShadowJobs(ShadowMapJobHeaderScratch* const* scratches, int count,
                                     const ShaderPassContext& pass)
{
    ShaderPassContext copy(kMemTempJobAlloc);
    copy.CopyFrom(pass);
    copy.keywords.Disable(kKeywordStereoInstancingOn);
    copy.keywords.Disable(kKeywordStereoMultiviewOn);
    for (int i = 0; i < count; ++i)
        scratches[i]->pass.CopyFrom(copy);
}

namespace
{
// Bundles what each pass dispatch needs. It holds references to locals and arguments of
// RenderShadowMaps and must not outlive that call.
struct ShadowPassRun
{
    ShadowMapJobHeader& header;
    ShaderPassContext& pass;
    dynamic_array<ShadowMapJobHeaderScratch*>& scratches;
    int jobsPerPass;
};

void RunLightEvent(const ShadowMapJobHeader& header, int event, uint32_t mask, ShaderPassContext& pass)
{
    const SharedLightData& light = *header.lightData;
    if (!light.renderEvents.GetCommandBuffers(event).empty())
        light.renderEvents.ExecuteCommandBuffers(event, mask, pass, const_cast<RenderNodeQueue&>(header.renderNodeQueue),
                                                 nullptr, light.instanceID);
}

// Dispatches the jobs of one pass. The scratches lie pass after pass, so with 3 jobs each, pass 2
// owns entries 6 to 8. The context is copied here rather than when the scratches are made, so that
// changes from this pass's command buffers and billboard setup reach the jobs. Without casters
// there are no jobs and nothing happens.
void RunPassJobs(ShadowPassRun& run, int passIndex)
{
    if (run.jobsPerPass == 0)
        return;
    ShadowMapJobHeaderScratch** first = run.scratches.data() + size_t(passIndex) * size_t(run.jobsPerPass);
    PreparePassContextForShadowJobs(first, run.jobsPerPass, run.pass);
    GetGfxDevice().ExecuteAsync(run.jobsPerPass, &ShadowMapJob,
                                reinterpret_cast<GfxDeviceAsyncCommand::ArgScratch**>(first), &run.header,
                                run.header.prepareFence);
}

void ClearShadowMap(GfxDevice& device)
{
    device.Clear(kGfxClearAll, ColorRGBAf(1, 1, 1, 1), 1.0f, 0);
}

// Depth comparison needs the shadow map format and, besides that, native support, cascaded shadow
// maps or soft shadows.
bool ComparisonSampling(const ShadowMapJobHeader& header)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    return header.renderTextureFormat == kRTFormatShadowMap &&
           (caps.hasNativeShadowMap || header.useCascadedShadowMaps || header.lightShadowType == kShadowSoft);
}
} // namespace

// Returns a temporary texture of the pool, which whoever receives it has to give back, or null
// when none can be had or created. A light without casters still gets a cleared map, and its
// command buffers still run.
RenderTexture* RenderShadowMaps(ShadowMapJobHeader& header, ShaderPassContext& pass, int renderFlags)
{
    GfxDevice& device = GetGfxDevice();
    RenderTexture* map = GetRenderBufferManager().GetTempBuffer(
        header.shadowMapWidth, header.shadowMapHeight, kDepthFormatMin16bits_NoStencil,
        RenderTextureFormat(header.renderTextureFormat), header.isCube ? RenderBufferManager::kRBCubemap : 0u, 1);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    // Hard shadows take one comparison per lookup; soft ones filter between texels.
    map->SetFilterMode(header.lightShadowType == kShadowSoft ? kTexFilterBilinear : kTexFilterNearest);
    if (ComparisonSampling(header))
        map->SetShadowSamplingMode(kShadowSamplingCompareDepths);
    if (!map->IsCreated() && !map->Create())
    {
        GetRenderBufferManager().ReleaseTempBuffer(map);
        return nullptr;
    }

    // The job writes the caster list and the matrices, so this wait has to come before the pass
    // count and the slices are worked out from them.
    CompleteFenceInternal(header.prepareFence);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    const GraphicsCaps& caps = GetGraphicsCaps();
    const int type = header.lightType;
    const Vector3f& position = header.lightPosition;
    // The w component tells the two cases apart: 0 with a direction, 1 with a position.
    if (type == kLightDirectional)
        SetBuiltinVectorByName(values, "_WorldSpaceLightPos0",
                               Vector4f(header.lightForward.x, header.lightForward.y, header.lightForward.z, 0));
    else
        SetBuiltinVectorByName(values, "_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1));
    if (type == kLightPoint)
    {
        SetBuiltinVectorByName(values, "_LightPositionRange",
                               Vector4f(position.x, position.y, position.z, 1.0f / header.lightRange));
        SetBuiltinVectorByName(values, "_LightProjectionParams",
                               PointLightProjectionParams(header.lightRange, header.shadowNearPlane, header.shadowBias));
        SetBuiltinVectorByName(values, "vorla_LightShadowBias",
                               Vector4f(header.shadowBias * (caps.usesOpenGLTextureCoords ? 2.0f : 1.0f), 0, 0, 0));
    }

    // The caster list cut into the same slices for every pass.
    const int casterCount = int(header.casters.size());
    const int passCount = type == kLightDirectional ? header.cascadesSetUp : type == kLightPoint ? 6 : 1;
    const int jobsPerPass =
        std::min(device.GetNumGraphicsJobs(size_t(casterCount)), (casterCount + kCastersPerJob - 1) / kCastersPerJob);
    const BuildSettings* build = GetBuildSettingsPtr();
    const bool dynamicBatching = build != nullptr && build->enableDynamicBatching;
    dynamic_array<ShadowMapJobHeaderScratch*> scratches(kMemTempAlloc);
    for (int p = 0; p < passCount; ++p)
    {
        // Equal slices, with the remainder going to the last job. 257 casters on 3 jobs make
        // slices of 85, 85 and 87.
        const int per = jobsPerPass > 0 ? casterCount / jobsPerPass : 0;
        for (int j = 0; j < jobsPerPass; ++j)
        {
            ShadowMapJobHeaderScratch* scratch =
                VORLA_NEW(ShadowMapJobHeaderScratch, kMemTempJobAlloc)(kMemTempJobAlloc);
            scratch->passIndex = p;
            scratch->casterFirst = j * per;
            scratch->casterEnd = j == jobsPerPass - 1 ? casterCount : (j + 1) * per;
            scratch->dynamicBatching = dynamicBatching;
            scratches.push_back(scratch);
        }
    }
    ShadowPassRun run{header, pass, scratches, jobsPerPass};

    // Point light passes run with this mode on. The device keeps it beyond this call, so the old
    // value is put back after the last pass.
    const bool backface = device.GetUserBackfaceMode();
    device.SetUserBackfaceMode(type == kLightPoint);
    const uint32_t wholeMask = ShadowMapPassMask(type);
    AutoBillboardShaderProps billboard(pass.keywords, values);
    if (type == kLightDirectional)
    {
        // The cascades share one surface, so it is cleared once before the loop; a clear inside it
        // would wipe the tiles already drawn.
        RenderTexture::SetActive(map, 0, -1, 0, uint32_t(renderFlags));
        ClearShadowMap(device);
        RunLightEvent(header, kLightEventBeforeShadowMap, wholeMask, pass);
        const bool softBias = header.lightShadowType == kShadowSoft &&
                              (caps.shaderCaps & kShaderRequireDeferredPaths) != 0 && header.useCascadedShadowMaps &&
                              header.hasShadows && header.hasSoftShadows &&
                              device.GetRenderer() != kGfxRendererOpenGLES20 && header.qualityShadows > 1 &&
                              header.qualityShadowDistance > 0;
        // The larger normal bias applies only if all the soft shadow conditions hold; a setting of
        // 0.4 then becomes 1.46.
        const float normalBias = softBias ? 3.65f * header.shadowNormalBias : header.shadowNormalBias;
        for (int i = 0; i < header.cascadesSetUp; ++i)
        {
            const ShadowCascadeInfo& cascade = header.cascades[i];
            // Nothing is drawn for a skipped cascade, and its tile keeps the cleared depth.
            if (!cascade.isValid)
                continue;
            device.SetProjectionMatrix(cascade.projMatrix);
            device.SetViewMatrix(cascade.viewMatrix);
            SetClippingPlaneShaderProps(device);
            billboard.Apply(false, cascade.lightMatrix, cascade.lightMatrix.GetPosition());
            // Depth scale is read back from the device, so the projection has to be set first; its
            // entry (2, 2) turns a bias in world units into depth units. The normal bias is in
            // texels and becomes a world length through the larger texel side: 0.4 at a texel size
            // of 0.1 gives 0.04.
            SetBuiltinVectorByName(values, "vorla_LightShadowBias",
                                   Vector4f(-header.shadowBias * device.GetDeviceProjectionMatrix().Get(2, 2), 1.0f,
                                            normalBias * std::max(cascade.texelSizeX, cascade.texelSizeY), 0));
            const int column = i % header.cascadeColumns, row = i / header.cascadeColumns;
            const RectT<int> tile(column * header.cascadeTileWidth, row * header.cascadeTileHeight,
                                  header.cascadeTileWidth, header.cascadeTileHeight);
            device.SetViewport(tile);
            // A single cascade gets no widened box, so a frame one texel wide is left at the
            // cleared depth instead. A 1024 tile is drawn from 1 for 1022 texels.
            if (header.cascadesSetUp == 1)
                device.SetScissorRect(RectT<int>(tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2));
            RunLightEvent(header, kLightEventBeforeShadowMapPass, ShadowMapPassBit(type, i), pass);
            RunPassJobs(run, i);
            RunLightEvent(header, kLightEventAfterShadowMapPass, ShadowMapPassBit(type, i), pass);
            device.DisableScissor();
        }
    }
    else if (type == kLightPoint)
    {
        for (int face = 0; face < 6; ++face)
        {
            // Each face is a surface of its own and needs its own clear. The event for the whole
            // map still runs once, after face 0 has been bound and cleared.
            RenderTexture::SetActive(map, 0, face, 0, uint32_t(renderFlags));
            ClearShadowMap(device);
            if (face == 0)
                RunLightEvent(header, kLightEventBeforeShadowMap, wholeMask, pass);
            billboard.Apply(false, header.faceViewMatrices[face], position);
            device.SetProjectionMatrix(header.faceProjMatrices[face]);
            device.SetViewMatrix(header.faceViewMatrices[face]);
            RunLightEvent(header, kLightEventBeforeShadowMapPass, ShadowMapPassBit(type, face), pass);
            // There are six passes, so at least six scratches exist exactly when each pass has a
            // job.
            if (scratches.size() >= 6)
                RunPassJobs(run, face);
            RunLightEvent(header, kLightEventAfterShadowMapPass, ShadowMapPassBit(type, face), pass);
        }
    }
    else
    {
        RenderTexture::SetActive(map, 0, -1, 0, uint32_t(renderFlags));
        ClearShadowMap(device);
        RunLightEvent(header, kLightEventBeforeShadowMap, wholeMask, pass);
        device.SetProjectionMatrix(header.spotProjMatrix);
        device.SetViewMatrix(header.spotViewMatrix);
        billboard.Apply(false, header.lightData->localToWorld, position);
        // OpenGL clip depth runs from -1 to 1, twice the length of 0 to 1, so the same bias needs
        // twice the value. Reversed depth flips its sign.
        const float depthScale = caps.usesOpenGLTextureCoords ? 2.0f : 1.0f;
        SetBuiltinVectorByName(values, "vorla_LightShadowBias",
                               Vector4f(header.shadowBias * depthScale * (caps.usesReverseZ ? -1.0f : 1.0f), 0, 0, 0));
        RunLightEvent(header, kLightEventBeforeShadowMapPass, wholeMask, pass);
        RunPassJobs(run, 0);
        RunLightEvent(header, kLightEventAfterShadowMapPass, wholeMask, pass);
    }
    device.SetUserBackfaceMode(backface);
    RunLightEvent(header, kLightEventAfterShadowMap, wholeMask, pass);
    // Held until here because every pass picks its scratches from this array.
    for (ShadowMapJobHeaderScratch* scratch : scratches)
        scratch->Release();
    return map;
}

// Draws one slice of the casters for one pass, on the device given in the scratch or else the
// current one. Wireframe is switched off for the duration, as a shadow needs filled triangles, and
// then restored.
void ShadowMapJob(GfxDeviceAsyncCommand::ArgScratch* baseScratch, const GfxDeviceAsyncCommand::Arg* arg)
{
    ShadowMapJobHeaderScratch& scratch = *static_cast<ShadowMapJobHeaderScratch*>(baseScratch);
    const ShadowMapJobHeader& header = *static_cast<const ShadowMapJobHeader*>(arg);
    GfxDevice& device = scratch.device != nullptr ? *scratch.device : GetGfxDevice();
    const bool wireframe = device.GetWireframe();
    device.SetWireframe(false);
    const ShadowCasterData* casters = header.casters.data() + scratch.casterFirst;
    const int count = scratch.casterEnd - scratch.casterFirst;
    const ShadowCasterPartData* parts = header.casterParts.data();
    if (header.lightType == kLightPoint)
    {
        // Point light casters carry no visibility bits per face, so the slice is tested here
        // against the face's planes. The flags count from the start of the slice, as does the
        // caster pointer handed on with them.
        Matrix4x4f viewProjection = header.faceProjMatrices[scratch.passIndex];
        viewProjection *= header.faceViewMatrices[scratch.passIndex];
        Plane planes[6];
        ExtractProjectionPlanes(viewProjection, planes);
        dynamic_array<bool> visible(kMemTempJobAlloc);
        visible.resize_initialized(size_t(count), false);
        for (int i = 0; i < count; ++i)
            visible[size_t(i)] = IntersectAABBFrustum(*casters[i].worldAABB, planes, 15);
        RenderCasters(device, scratch.passIndex, header, scratch.pass, casters, count, parts, header.renderNodeQueue,
                      scratch.dynamicBatching, visible.data());
    }
    else
        RenderCasters(device, header.lightType == kLightDirectional ? scratch.passIndex : 0, header, scratch.pass,
                      casters, count, parts, header.renderNodeQueue, scratch.dynamicBatching, nullptr);
    device.SetWireframe(wireframe);
}

// Appends an entry for each part of the caster and advances the count, so the output needs room
// for all of them. Depth comes from the centre of the caster's box and is shared by its parts.
void GenerateShadowCasterPartsSortData(const ShadowCasterData& caster, uint32_t casterIndex,
                                       const RenderNodeQueue& queue, const ShadowCasterPartData* parts,
                                       const Matrix4x4f& worldToClip, int& count, ShadowCasterSortData* out)
{
    const RenderNode& node = queue.GetNode(caster.nodeIndex);
    const bool twoSided =
        ((node.rendererFlags & kShadowCastingMask) >> kShadowCastingShift) == uint32_t(kShadowCastingTwoSided);
    const uint32_t depth = ShadowCasterSortDepth(worldToClip, caster.worldAABB->m_Center);
    for (int p = caster.partsStartIndex; p < caster.partsEndIndex; ++p)
    {
        const ShadowCasterPartData& part = parts[p];
        ShadowCasterSortData& entry = out[count++];
        entry.key = ShadowCasterSortKey(twoSided, uint32_t(part.material->materialInstanceID),
                                        uint32_t(node.meshUniqueIndex), node.staticBatchInfo.firstSubMesh,
                                        node.staticBatchInfo.subMeshCount, uint32_t(part.subMeshIndex), depth);
        entry.casterIndex = casterIndex;
        entry.partIndex = uint32_t(p);
    }
}

// Sorts the visible parts by key, then walks them and starts a new batch whenever a state change
// demands it. The device's matrices, depth bias and cull override are reset at the end, as the
// device outlives the job.
void RenderCasters(GfxDevice& device, int passIndex, const ShadowMapJobHeader& header, ShaderPassContext& pass,
                   const ShadowCasterData* casters, int casterCount, const ShadowCasterPartData* parts,
                   const RenderNodeQueue& queue, bool dynamicBatching, const bool* visible)
{
    const Matrix4x4f view = device.GetViewMatrix();
    const Matrix4x4f world = device.GetWorldMatrix();
    // Counts the parts of hidden casters as well, which makes it an upper bound for the entries
    // written below.
    size_t partCount = 0;
    for (int i = 0; i < casterCount; ++i)
        partCount += size_t(casters[i].partsEndIndex - casters[i].partsStartIndex);
    ShadowCasterSortData stackEntries[kStackSortBytes / sizeof(ShadowCasterSortData)];
    dynamic_array<ShadowCasterSortData> heapEntries(kMemTempJobAlloc);
    ShadowCasterSortData* entries = stackEntries;
    // Small slices avoid an allocation. With entries of 16 bytes, 124 parts stay on the stack and
    // 125 go to the heap.
    if (partCount * sizeof(ShadowCasterSortData) >= kStackSortBytes)
    {
        heapEntries.resize_uninitialized(partCount);
        entries = heapEntries.data();
    }
    int count = 0;
    for (int i = 0; i < casterCount; ++i)
    {
        const bool drawn =
            visible != nullptr ? visible[i] : (casters[i].visibleCascades & (1u << passIndex)) != 0;
        // The matrix comes from the job data and not from the pass, so a part has the same key in
        // every cascade or face.
        if (drawn)
            GenerateShadowCasterPartsSortData(casters[i], uint32_t(i), queue, parts,
                                              header.jobData.nonObliqueWorldToClip, count, entries);
    }
    qsort_internal::QSort(entries, entries + count, ShadowCasterSortDataSorter());
    device.GetFrameStats().m_Client.shadowCasters += uint32_t(count);
    // Leaves before any device state is changed, so there is nothing to restore.
    if (count == 0)
        return;

    device.SetGlobalDepthBias(1.0f, 1.0f);
    SetupLODFade(device, pass, 0.0f);
    RenderLoopStats stats;
    BatchRenderer renderer(stats, queue, dynamicBatching, true);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    int biasIndex = -1;
    IsVectorBuiltinParam("vorla_LightShadowBias", &biasIndex);
    const Vector4f fullBias =
        biasIndex >= 0 ? values.GetVectorParam(BuiltinShaderVectorParam(biasIndex)) : Vector4f(0, 0, 0, 0);
    // Used for renderer types 5 to 8: the same bias with its third component, the normal bias, set
    // to zero.
    const Vector4f noNormalBias(fullBias.x, fullBias.y, 0.0f, fullBias.w);

    uint64_t previousKey = 0;
    int previousFade = 0;
    int previousVariant = -1;
    Lumaq::Pass* shaderPass = nullptr;
    int passNumber = 0;
    for (int e = 0; e < count; ++e)
    {
        const ShadowCasterSortData& entry = entries[e];
        const ShadowCasterData& caster = casters[entry.casterIndex];
        const ShadowCasterPartData& part = parts[entry.partIndex];
        const RenderNode& node = queue.GetNode(caster.nodeIndex);
        const int fade = node.lodFade < 0 ? -1 : node.lodFade > 0 ? 1 : 0;
        const int type = node.GetRendererType();
        const int variant = type >= 5 && type <= 8 ? 1 : 0;
        // The first entry has no predecessor to compare with, so it always counts as a change and
        // goes on to set up the state.
        const bool stateChanged = e == 0 || fade != previousFade || variant != previousVariant;
        const bool sameGroup = e != 0 && (entry.key >> 40) == (previousKey >> 40);
        const int canBatch = renderer.CanBatch(node, node.batchingFlags);
        const int cause = e == 0 ? int(kBatchBreakNone)
                                 : ShadowCasterBatchBreakCause(previousKey, entry.key, canBatch, stateChanged);
        if (e != 0 && cause == kBatchBreakNone)
        {
            // Joins the running batch. Fade and variant need no update here, because reaching this
            // line means that both equal the previous ones.
            renderer.Add(BatchInstanceData{uint32_t(caster.nodeIndex), uint32_t(part.subMeshIndex)});
            previousKey = entry.key;
            continue;
        }
        // The instances gathered so far belong to the old state, so they are drawn before the
        // bias, fade keyword, cull mode or shader pass changes below.
        renderer.Flush(BatchBreakCause(cause));
        if (biasIndex >= 0 && variant != previousVariant)
            values.GetWritableVectorParam(BuiltinShaderVectorParam(biasIndex)) = variant == 1 ? noNormalBias : fullBias;
        SetupLODFadeKeyword(pass, fade);
        const bool twoSided = (entry.key >> 63) != 0;
        device.SetForceCullMode(twoSided ? kCullOff : kCullUnknown);
        // Material and two-sidedness sit in the key's top 24 bits. While they match, the pass
        // found earlier is reused and the lookup is skipped.
        if (!sameGroup || variant != previousVariant || shaderPass == nullptr)
            shaderPass = part.shader->GetShadowCasterPassToUse(part.subShaderIndex, passNumber);
        if (shaderPass != nullptr)
            renderer.ApplyShaderPass(pass, *part.material, part.shader, shaderPass, passNumber, node.batchingFlags,
                                     false, nullptr, nullptr);
        renderer.Add(BatchInstanceData{uint32_t(caster.nodeIndex), uint32_t(part.subMeshIndex)});
        previousKey = entry.key;
        previousFade = fade;
        previousVariant = variant;
    }
    // The last batch is still pending and has to be drawn before the state it relies on is reset.
    renderer.EndLoopFlush();
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
    device.SetGlobalDepthBias(0.0f, 0.0f);
    device.SetForceCullMode(kCullUnknown);
    pass.keywords.Disable(kKeywordInstancingOn);
}
