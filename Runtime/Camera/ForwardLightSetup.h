#pragma once
// Active lights into shader inputs: the attenuation curves, the sort bias of
// a light's render mode, the per-object selection of forward lights (main
// light, per-pixel lights, vertex lights and lights folded into spherical
// harmonics) with the cross-fades at the selection boundaries, and the
// upload of those lights. Selection on the loop's preparing thread; set-up
// on the thread that records the render job. Light records are only read.

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/SphericalHarmonicsL2.h"

#include <cstddef>
#include <cstdint>

class BatchRenderer;
class Texture;
class LightProbeContext;
struct ActiveLight;
struct ActiveLights;
struct CulledLight;
struct GfxVertexLight;
struct RenderNode;
struct ShaderPassContext;
struct SharedLightData;

// 0 automatic, 1000 important, -1000 not important.
float GetRenderModeSortBias(int renderMode);
// 1 / (1 + 25 d² / r²), without the fade to zero at the range.
inline float LightAttenuateApprox(float squaredDistance, float squaredRange)
{
    return 1.0f / (1.0f + 25.0f * squaredDistance / squaredRange);
}

// One object's forward lights: this header, then one light pointer per
// listed light (per-pixel lights first), then one occlusion factor each.
struct ForwardLightsBlock
{
    SphericalHarmonicsL2 sh;
    int32_t probeCoefficientType;
    const ActiveLight* mainLight;
    float mainLightOcclusion;
    int32_t pixelLightCount;
    int32_t vertexLightCount;
    float lastPixelLightFade;
    float lastVertexLightFade;

    int GetLightCount() const { return pixelLightCount + vertexLightCount; }
    const ActiveLight* const* GetLights() const { return reinterpret_cast<const ActiveLight* const*>(this + 1); }
    const float* GetOcclusions() const { return reinterpret_cast<const float*>(GetLights() + GetLightCount()); }
    // Main light, counts, light pointers, occlusions and fades; not the harmonics.
    bool Compare(const ForwardLightsBlock& other) const;
};

enum FindForwardLightsFlags : uint8_t
{
    kForwardLightsLightmapped = 1u << 0,
    kForwardLightsVertexLit = 1u << 1,
    kForwardLightsProbeTypeShift = 2, // three bits of LightProbeCoefficientType
    kForwardLightsProbeBits = (1u << 3) | (1u << 4),
    kForwardLightsNoAddPass = 1u << 5,
    kForwardLightsOnlyDirectional = 1u << 6,
};

struct FindForwardLightsParams
{
    uint8_t flags = 0;
    int pixelLightCount = 0;
    const LightProbeContext* probeContext = nullptr;
};

// Appends the node's block to the buffer (blocks are addressed by offset).
void FindForwardLightsForObject(dynamic_array<uint8_t>& blocks, const CulledLight* lights, int count,
                                const ActiveLights& active, const RenderNode& node, bool skipOffscreen,
                                const FindForwardLightsParams& params, float lightFade);

void CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& inOut);
void SetupLightShaderKeyword(const ActiveLight& light, ShaderPassContext& pass);
// "_LightColor0" = the vertex-light colour × scale; "_LightTexture0" = a spot
// light's cookie or the default spot cookie, a point light's cookie or the
// attenuation texture, a directional light's cookie when it has one.
void SetupLightShaderProperties(const ActiveLight& light, float scale, BatchRenderer& renderer, ShaderPassContext& pass,
                                const Texture* cookie, const Texture* defaultSpotCookie, const Texture* attenuation);
void SetupForwardAddLight(const ActiveLight& light, float scale, BatchRenderer& renderer, ShaderPassContext& pass);
void SetupForwardBaseLights(const ForwardLightsBlock& block, BatchRenderer& renderer, ShaderPassContext& pass);
void SetupVertexLights(const ForwardLightsBlock& block, const Matrix4x4f& view, BatchRenderer& renderer,
                       ShaderPassContext& pass);
void SetupVertexLightShaderParams(int count, const GfxVertexLight* lights, const Matrix4x4f& view,
                                  BatchRenderer& renderer, ShaderPassContext& pass);
