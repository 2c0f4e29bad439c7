#include "Runtime/Camera/ShadowMapRendering.h"

#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/SharedLightData.h"

#include <algorithm>

namespace
{
// Rows of each cube face's view rotation, in the cubemap's face order.
constexpr float kCubemapFaceBasis[6][3][3] = {
    {{0, 0, -1}, {0, -1, 0}, {-1, 0, 0}}, {{0, 0, 1}, {0, -1, 0}, {1, 0, 0}},
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},   {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
    {{1, 0, 0}, {0, -1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};
constexpr uint64_t kTwoSidedBit = uint64_t(1) << 63;
constexpr uint64_t kMaterialBits = uint64_t(0x7FFFFF) << 40;
} // namespace

uint64_t ShadowCasterSortKey(bool twoSided, uint32_t materialSortValue, uint32_t meshID, uint16_t staticFirstSubMesh,
                             uint16_t staticSubMeshCount, uint32_t subMeshIndex, uint32_t depth)
{
    uint64_t key = twoSided ? kTwoSidedBit : 0;
    key |= uint64_t(materialSortValue & 0x7FFFFFu) << 40;
    key |= uint64_t(meshID & 0xFFFFu) << 24;
    if (staticSubMeshCount != 0)
        key |= staticFirstSubMesh;
    else
        key |= uint64_t(subMeshIndex & 0xFFu) << 16 | (depth & 0x3FFFu);
    return key;
}

uint32_t ShadowCasterSortDepth(const Matrix4x4f& worldToClip, const Vector3f& point)
{
    const Matrix4x4f& m = worldToClip;
    const float z = m.Get(2, 0) * point.x + m.Get(2, 1) * point.y + m.Get(2, 2) * point.z + m.Get(2, 3);
    const float w = m.Get(3, 0) * point.x + m.Get(3, 1) * point.y + m.Get(3, 2) * point.z + m.Get(3, 3);
    const float depth = z / w;
    if (!(depth >= 0.0f))
        return 0;
    return uint32_t(std::min(depth, 1.0f) * 16383.0f);
}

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

uint32_t ShadowMapPassBit(int lightType, int pass)
{
    switch (lightType)
    {
        case kLightPoint: return 1u << pass;
        case kLightDirectional: return 64u << pass;
        default: return kShadowMapPassSpotMask;
    }
}

Matrix4x4f CubemapFaceRotation(int face)
{
    Matrix4x4f m = Matrix4x4f::identity;
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            m.Get(row, column) = kCubemapFaceBasis[face][row][column];
    return m;
}

Matrix4x4f PointLightFaceView(int face, const Vector3f& position)
{
    Matrix4x4f translate;
    translate.SetTranslate(-position);
    Matrix4x4f view = CubemapFaceRotation(face);
    view *= translate;
    return view;
}

float PointLightShadowNear(float shadowNearPlane, float range)
{
    return std::max(shadowNearPlane, std::min(0.01f * range, 0.1f));
}

Vector4f PointLightProjectionParams(float range, float shadowNearPlane, float bias)
{
    const float f = 1.01f * range;
    const float n = PointLightShadowNear(shadowNearPlane, range);
    return Vector4f(f / (n - f), f * n / (n - f), bias, 0.97f);
}

void GetProjMatrixForShadowToWorldComposition(bool reversedDepth, const Matrix4x4f& projection, Matrix4x4f& out)
{
    out = projection;
    if (!reversedDepth)
        return;
    for (int column = 0; column < 4; ++column)
        out.Get(2, column) = -out.Get(2, column);
}
