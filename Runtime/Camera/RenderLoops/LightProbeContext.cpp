#include "Runtime/Camera/RenderLoops/LightProbeContext.h"

#include "Runtime/Camera/RenderLoops/RenderLoopHooks.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Graphics/LightmapSettings.h"

LightProbeContext::LightProbeContext()
{
    ambientProbe.SetZero();
}

void LightProbeContext::Init()
{
    *this = LightProbeContext();
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        ambientProbe = settings->GetFinalAmbientProbe();
    if (const LightmapSettings* lightmaps = GetLightmapSettingsPtr())
        realtimeProbeWeight = lightmaps->GetSharedData().giSettings.m_IndirectOutputScale;
    if (GetRenderLoopHooks().initLightProbeContext != nullptr)
        GetRenderLoopHooks().initLightProbeContext(*this);
    if (bakedCoefficients != nullptr && bakedCount > 0)
        flags |= kBaked;
    if ((flags & kBaked) != 0 && tetrahedra != nullptr && tetrahedronCount > 0)
        flags |= kHasTetrahedraAndBaked;
}

bool CalculateLightProbeSamplingCoordinates(const LightProbeContext& context, const Vector3f&, int startTetrahedron,
                                            LightProbeSamplingCoordinates& out)
{
    out = LightProbeSamplingCoordinates{{0, 0, 0, 0}, 0.0f, -1};
    if (context.tetrahedra == nullptr || context.tetrahedronCount == 0)
        return false;
    // The tetrahedral walk belongs to the light probe asset; without it the
    // start cell with equal weights stands in.
    const int index = startTetrahedron >= 0 && startTetrahedron < context.tetrahedronCount ? startTetrahedron : 0;
    const bool outer = context.tetrahedra[index].indices[3] < 0;
    for (int i = 0; i < 4; ++i)
        out.weights[i] = i == 3 && outer ? 0.0f : (outer ? 1.0f / 3.0f : 0.25f);
    out.tetIndex = index;
    return true;
}

void CalculateExplicitLightProbeCoordinates(int probeIndex, LightProbeSamplingCoordinates& out)
{
    out = LightProbeSamplingCoordinates{{0, 0, 0, 0}, 0.0f, probeIndex};
}

void GetCombinedProbe(const LightProbeContext& context, int probeIndex, int type, SphericalHarmonicsL2& out)
{
    out.SetZero();
    if ((type & kLightProbeCoefficientBaked) != 0 && context.bakedCoefficients != nullptr && probeIndex >= 0 &&
        probeIndex < context.bakedCount)
        out = context.bakedCoefficients[probeIndex];
    if ((type & kLightProbeCoefficientRealtime) != 0 && context.realtimeCoefficients != nullptr && probeIndex >= 0 &&
        probeIndex < context.realtimeCount)
        out.AddWeighted(context.realtimeCoefficients[probeIndex], context.realtimeProbeWeight);
}

void GetNonInterpolatedLightProbe(const LightProbeContext& context, int probeIndex, int type, SphericalHarmonicsL2& out)
{
    GetCombinedProbe(context, probeIndex, type, out);
}

void InterpolateLightProbeCoefficients(const LightProbeContext& context, const LightProbeSamplingCoordinates& coords,
                                       int type, SphericalHarmonicsL2& out)
{
    out.SetZero();
    if (coords.tetIndex < 0 || coords.tetIndex >= context.tetrahedronCount || context.tetrahedra == nullptr)
        return;
    const LightProbeTetrahedron& cell = context.tetrahedra[coords.tetIndex];
    const int count = cell.indices[3] < 0 ? 3 : 4;
    for (int i = 0; i < count; ++i)
    {
        SphericalHarmonicsL2 probe;
        GetCombinedProbe(context, cell.indices[i], type, probe);
        out.AddWeighted(probe, coords.weights[i]);
    }
}

Vector4f GetNonInterpolatedLightOcclusionMask(const LightProbeContext& context, int probeIndex)
{
    if (context.occlusion == nullptr || probeIndex < 0 || probeIndex >= context.occlusionCount)
        return Vector4f(1, 1, 1, 1);
    Vector4f mask(0, 0, 0, 0);
    const LightProbeOcclusion& record = context.occlusion[probeIndex];
    for (int i = 0; i < 4; ++i)
        if (record.channel[i] >= 0 && record.channel[i] < 4)
            mask.GetPtr()[record.channel[i]] += record.occlusion[i];
    return mask;
}

void GetInterpolatedLightOcclusionMask(const LightProbeContext& context, const LightProbeSamplingCoordinates& coords,
                                       Vector4f& inOut)
{
    if (context.occlusion == nullptr || coords.tetIndex < 0 || coords.tetIndex >= context.tetrahedronCount ||
        context.tetrahedra == nullptr)
    {
        inOut = Vector4f(1, 1, 1, 1);
        return;
    }
    const LightProbeTetrahedron& cell = context.tetrahedra[coords.tetIndex];
    const int count = cell.indices[3] < 0 ? 3 : 4;
    float sum[4] = {0, 0, 0, 0};
    bool touched[4] = {false, false, false, false};
    for (int p = 0; p < count; ++p)
    {
        const int probe = cell.indices[p];
        if (probe < 0 || probe >= context.occlusionCount)
            continue;
        const LightProbeOcclusion& record = context.occlusion[probe];
        for (int i = 0; i < 4; ++i)
        {
            const int channel = record.channel[i];
            if (channel < 0 || channel >= 4)
                continue;
            sum[channel] += coords.weights[p] * record.occlusion[i];
            touched[channel] = true;
        }
    }
    for (int c = 0; c < 4; ++c)
        if (touched[c])
            inOut.GetPtr()[c] = sum[c];
}

namespace
{
float ProbeOcclusionForLight(const LightProbeOcclusion& record, int lightIndex)
{
    for (int i = 0; i < 4; ++i)
        if (record.lightIndex[i] == lightIndex)
            return record.occlusion[i];
    return 1.0f;
}
} // namespace

float GetInterpolatedLightOcclusion(const LightProbeContext& context, const LightProbeSamplingCoordinates& coords,
                                    int lightIndex)
{
    if (lightIndex < 0 || context.occlusion == nullptr || coords.tetIndex < 0 ||
        coords.tetIndex >= context.tetrahedronCount || context.tetrahedra == nullptr)
        return 1.0f;
    const LightProbeTetrahedron& cell = context.tetrahedra[coords.tetIndex];
    const int count = cell.indices[3] < 0 ? 3 : 4;
    float sum = 0.0f;
    for (int p = 0; p < count; ++p)
    {
        const int probe = cell.indices[p];
        const float value =
            probe >= 0 && probe < context.occlusionCount ? ProbeOcclusionForLight(context.occlusion[probe], lightIndex) : 1.0f;
        sum += coords.weights[p] * value;
    }
    return sum;
}

float GetNonInterpolatedLightOcclusion(const LightProbeContext& context, int probeIndex, int lightIndex)
{
    if (lightIndex < 0 || context.occlusion == nullptr || probeIndex < 0 || probeIndex >= context.occlusionCount)
        return 1.0f;
    return ProbeOcclusionForLight(context.occlusion[probeIndex], lightIndex);
}
