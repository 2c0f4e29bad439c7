#pragma once
// The per-frame snapshot of the light probe data render nodes sample, and
// the sampling and interpolation the render loops use. Without baked probes
// every lookup gives the neutral value (zero coefficients, occlusion 1).

#include "Runtime/Camera/LightProbes.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

#include <cstdint>

struct LightProbeSamplingCoordinates;

enum LightProbeCoefficientType
{
    kLightProbeCoefficientNone = 0,
    kLightProbeCoefficientAmbient = 1,
    kLightProbeCoefficientBaked = 2,
    kLightProbeCoefficientRealtime = 4,
};

class LightProbeContext
{
public:
    enum Flags : uint32_t
    {
        kBaked = 1u << 0,
        kHasTetrahedraAndBaked = 1u << 1,
    };

    LightProbeContext();
    // The active render settings' ambient probe (zero without them), the
    // lightmap settings' realtime weight and the probes of GetLightProbes().
    void Init();
    // The same with the given probes (or none).
    void Init(const LightProbes* probes);
    // Takes the tetrahedralisation and records of an asset with at least one
    // probe; none for anything else.
    void SetLightProbes(const LightProbes* probes);

    SphericalHarmonicsL2 ambientProbe;
    float realtimeProbeWeight = 1.0f;
    // Null, or the tetrahedralisation of an asset with at least one probe.
    const LightProbes::LightProbeData* probeData = nullptr;
    const SphericalHarmonicsL2* bakedCoefficients = nullptr;
    int bakedCount = 0;
    const LightProbeOcclusion* occlusion = nullptr;
    int occlusionCount = 0;
    const SphericalHarmonicsL2* realtimeCoefficients = nullptr;
    int realtimeCount = 0;
    uint32_t flags = 0;
};

bool CalculateLightProbeSamplingCoordinates(const LightProbeContext& context, const Vector3f& position,
                                            int startTetrahedron, LightProbeSamplingCoordinates& out);
void CalculateExplicitLightProbeCoordinates(int probeIndex, LightProbeSamplingCoordinates& out);
void GetCombinedProbe(const LightProbeContext& context, int probeIndex, int type, SphericalHarmonicsL2& out);
void GetNonInterpolatedLightProbe(const LightProbeContext& context, int probeIndex, int type, SphericalHarmonicsL2& out);
void InterpolateLightProbeCoefficients(const LightProbeContext& context, const LightProbeSamplingCoordinates& coords,
                                       int type, SphericalHarmonicsL2& out);
// A probe index past the occlusion records gives (1, 1, 1, 1).
Vector4f GetNonInterpolatedLightOcclusionMask(const LightProbeContext& context, int probeIndex);
// Channels the cell's probes do not name keep the incoming value.
void GetInterpolatedLightOcclusionMask(const LightProbeContext& context, const LightProbeSamplingCoordinates& coords,
                                       Vector4f& inOut);
float GetInterpolatedLightOcclusion(const LightProbeContext& context, const LightProbeSamplingCoordinates& coords,
                                    int lightIndex);
float GetNonInterpolatedLightOcclusion(const LightProbeContext& context, int probeIndex, int lightIndex);
