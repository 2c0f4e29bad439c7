/*
 * Copies pointers to a probe asset's arrays into a context and answers lookups from them. Init
 * resets the context, reads the settings, takes the probes and then derives the flags. A position
 * lookup has two steps: CalculateLightProbeSamplingCoordinates finds a cell and four weights, then
 * the interpolating functions blend the cell's probes. The non-interpolated functions take a probe
 * index instead. The context owns none of the arrays, so the asset must outlive it and keep them
 * in place.
 */
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"

#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/Graphics/LightmapSettings.h"

#include <algorithm>

LightProbeContext::LightProbeContext()
{
    ambientProbe.SetZero();
}

void LightProbeContext::Init()
{
    Init(GetLightProbes());
}

void LightProbeContext::Init(const LightProbes* probes)
{
    *this = LightProbeContext();
    if (const RenderSettings* settings = GetRenderSettingsPtr())
        ambientProbe = settings->GetFinalAmbientProbe();
    if (const LightmapSettings* lightmaps = GetLightmapSettingsPtr())
        realtimeProbeWeight = lightmaps->GetSharedData().giSettings.m_IndirectOutputScale;
    SetLightProbes(probes);
    // The flags are derived here and not in SetLightProbes, so they describe the probes given to
    // Init. An asset with probes but no cells gets kBaked alone: lookups by index work, lookups by
    // position do not.
    if (bakedCoefficients != nullptr && bakedCount > 0)
        flags |= kBaked;
    if ((flags & kBaked) != 0 && probeData != nullptr && !probeData->m_Tetrahedralization.m_Tetrahedra.empty())
        flags |= kHasTetrahedraAndBaked;
}

void LightProbeContext::SetLightProbes(const LightProbes* probes)
{
    // Cleared first, so that a null or empty asset leaves no pointer into the one before it.
    probeData = nullptr;
    bakedCoefficients = realtimeCoefficients = nullptr;
    occlusion = nullptr;
    bakedCount = occlusionCount = realtimeCount = 0;
    if (probes != nullptr && probes->GetData().GetNumProbes() > 0)
    {
        probeData = &probes->GetData();
        bakedCoefficients = probes->GetBakedCoefficients().data();
        bakedCount = static_cast<int>(probes->GetBakedCoefficients().size());
        occlusion = probes->GetBakedLightOcclusion().data();
        occlusionCount = static_cast<int>(probes->GetBakedLightOcclusion().size());
        // Realtime coefficients are optional and have their own count, which GetCombinedProbe
        // checks apart from the baked one.
        if (const dynamic_array<SphericalHarmonicsL2>* realtime = probes->GetRealtimeCoefficients())
        {
            realtimeCoefficients = realtime->data();
            realtimeCount = static_cast<int>(realtime->size());
        }
    }
}

namespace
{
// Entries that carry both a mask channel and an occlusion value.
size_t MaskEntryCount(const LightProbeOcclusion& record)
{
    return std::min(record.m_OcclusionMaskChannel.size(), record.m_Occlusion.size());
}

// The context's cell of a sampling result, null for none.
const Tetrahedron* CellOf(const LightProbeContext& context, int tetIndex)
{
    if (context.probeData == nullptr || tetIndex < 0)
        return nullptr;
    const dynamic_array<Tetrahedron>& cells = context.probeData->m_Tetrahedralization.m_Tetrahedra;
    return tetIndex < static_cast<int>(cells.size()) ? &cells[tetIndex] : nullptr;
}
} // namespace

bool CalculateLightProbeSamplingCoordinates(const LightProbeContext& context, const Vector3f& position,
                                            int startTetrahedron, LightProbeSamplingCoordinates& out)
{
    if (context.probeData == nullptr || context.probeData->m_Tetrahedralization.m_Tetrahedra.empty())
    {
        // Only tetIndex is written on failure. The -1 makes CellOf return null, so the
        // interpolating functions give their neutral value.
        out.tetIndex = -1;
        return false;
    }
    // Inner cells leave t as it is: 0 then, not the node's old value.
    Vector4f weights(0, 0, 0, 0);
    float t = 0.0f;
    int tetIndex = startTetrahedron;
    context.probeData->GetLightProbeInterpolationWeights(position, tetIndex, weights, t);
    for (int i = 0; i < 4; ++i)
        out.weights[i] = weights.GetPtr()[i];
    out.extra = t;
    out.tetIndex = tetIndex;
    return true;
}

void CalculateExplicitLightProbeCoordinates(int probeIndex, LightProbeSamplingCoordinates& out)
{
    // The probe index travels in tetIndex with zero weights. It suits the functions that take a
    // probe index; the interpolating ones would read the number as a cell index.
    out = LightProbeSamplingCoordinates{{0, 0, 0, 0}, 0.0f, probeIndex};
}

void GetCombinedProbe(const LightProbeContext& context, int probeIndex, int type, SphericalHarmonicsL2& out)
{
    // The ambient bit has no effect here. Baked 0.5 and realtime 0.2 with a realtime weight of 2
    // give 0.5 + 0.2 * 2 = 0.9; an index outside an array adds nothing from it.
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
    const Tetrahedron* cell = CellOf(context, coords.tetIndex);
    if (cell == nullptr)
        return;
    // An outer cell blends three probes, so its fourth index and weight stay unread.
    const int count = cell->IsOuterCell() ? 3 : 4;
    for (int i = 0; i < count; ++i)
    {
        SphericalHarmonicsL2 probe;
        GetCombinedProbe(context, cell->indices[i], type, probe);
        out.AddWeighted(probe, coords.weights[i]);
    }
}

Vector4f GetNonInterpolatedLightOcclusionMask(const LightProbeContext& context, int probeIndex)
{
    if (context.occlusion == nullptr || probeIndex < 0 || probeIndex >= context.occlusionCount)
        return Vector4f(1, 1, 1, 1);
    // With a record, channels it does not name give 0, not the 1 of a missing record. Entries on
    // the same channel add up: 0.25 and 0.5 on channel 2 give (0, 0, 0.75, 0).
    Vector4f mask(0, 0, 0, 0);
    const LightProbeOcclusion& record = context.occlusion[probeIndex];
    for (size_t i = 0; i < MaskEntryCount(record); ++i)
        if (record.m_OcclusionMaskChannel[i] >= 0 && record.m_OcclusionMaskChannel[i] < 4)
            mask.GetPtr()[record.m_OcclusionMaskChannel[i]] += record.m_Occlusion[i];
    return mask;
}

void GetInterpolatedLightOcclusionMask(const LightProbeContext& context, const LightProbeSamplingCoordinates& coords,
                                       Vector4f& inOut)
{
    const Tetrahedron* cell = CellOf(context, coords.tetIndex);
    if (context.occlusion == nullptr || cell == nullptr)
    {
        inOut = Vector4f(1, 1, 1, 1);
        return;
    }
    const int count = cell->IsOuterCell() ? 3 : 4;
    // Summed apart from inOut, whose old values must survive in untouched channels. Weights are
    // not rescaled for probes that lack a channel: if only a probe of weight 0.5 names it, with
    // occlusion 1, the channel becomes 0.5.
    float sum[4] = {0, 0, 0, 0};
    bool touched[4] = {false, false, false, false};
    for (int p = 0; p < count; ++p)
    {
        const int probe = cell->indices[p];
        if (probe < 0 || probe >= context.occlusionCount)
            continue;
        const LightProbeOcclusion& record = context.occlusion[probe];
        for (size_t i = 0; i < MaskEntryCount(record); ++i)
        {
            const int channel = record.m_OcclusionMaskChannel[i];
            if (channel < 0 || channel >= 4)
                continue;
            sum[channel] += coords.weights[p] * record.m_Occlusion[i];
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
    const size_t count = std::min(record.m_ProbeOcclusionLightIndex.size(), record.m_Occlusion.size());
    for (size_t i = 0; i < count; ++i)
        if (record.m_ProbeOcclusionLightIndex[i] == lightIndex)
            return record.m_Occlusion[i];
    return 1.0f;
}
} // namespace

float GetInterpolatedLightOcclusion(const LightProbeContext& context, const LightProbeSamplingCoordinates& coords,
                                    int lightIndex)
{
    const Tetrahedron* cell = CellOf(context, coords.tetIndex);
    // A negative light index must not reach the search, where an entry holding the same number
    // would match.
    if (lightIndex < 0 || context.occlusion == nullptr || cell == nullptr)
        return 1.0f;
    const int count = cell->IsOuterCell() ? 3 : 4;
    float sum = 0.0f;
    for (int p = 0; p < count; ++p)
    {
        const int probe = cell->indices[p];
        // Unlike in the mask, a probe without a record or without this light counts as 1 instead
        // of being left out. With weights 0.5, 0.3 and 0.2, and the light fully occluded at the
        // first probe only, the sum is 0.5.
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
