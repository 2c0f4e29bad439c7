/*
 * Chooses the lights that affect one object and writes them to shader constants.
 * FindForwardLightsForObject walks a list sorted by descending sort value, gives lights a role by
 * type, render mode and remaining budget, and appends the result to a byte buffer as a
 * ForwardLightsBlock. SetupForwardBaseLights uploads a block's main and vertex lights,
 * SetupForwardAddLight uploads a single light, and SetupVertexLights serves blocks selected with
 * kForwardLightsVertexLit. The base and add set-ups write the same position, colour, matrix and
 * keyword slots, so a later call replaces what an earlier one left there.
 */
#include "Runtime/Camera/ForwardLightSetup.h"

#include "Runtime/Camera/LightManager.h"
#include "Runtime/Camera/PerObjectLightCulling.h"
#include "Runtime/Camera/RenderSettings.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/LightProbeContext.h"
#include "Runtime/Camera/RenderNode.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Graphics/BuiltinTextures.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
// Built-in vector and matrix indices of the light values.
enum
{
    kVecVertexLightParams = 32,
    kVecWorldSpaceLightPos0 = 34,
    kVecLightColor0 = 35,
    kVec4LightPosX0 = 79,
    kVec4LightPosY0 = 80,
    kVec4LightPosZ0 = 81,
    kVec4LightAtten0 = 82,
    kMatWorldToLight = 15,
    kKeywordVertexLightOn = 21,
    // ClearLightKeywords disables indices 0 to 4. The vertex-light keyword at 21 lies outside that
    // span, so SetupForwardBaseLights can enable it before SetupLightShaderKeyword clears the
    // light-type keywords.
    kLightKeywordCount = 5,
};

constexpr int kMaxForwardVertexLights = 4;
constexpr int kMaxVertexLitLights = 8;

// The mask covers the upper two bits of the three-bit coefficient type, so types 2 to 7 pass and
// types 0 and 1 do not. Flags of 0x08 hold type 2, flags of 0x04 type 1.
bool HasProbeBits(uint8_t flags)
{
    return (flags & kForwardLightsProbeBits) != 0;
}

float Key(const CulledLight* lights, int i)
{
    return lights[i].sortValue;
}

// Measures how far the light at b stands above its successor, as a share of the gap between its
// neighbours. Keys 10, 4 and 2 give 2 / 8.001, about 0.25. A tie with the successor gives 0, so
// the two can swap places without a visible jump. b must lie between 1 and count - 2, and the
// 0.001 keeps the divisor above zero when all three keys are equal.
float BoundaryFade(const CulledLight* lights, int b)
{
    return std::clamp((Key(lights, b) - Key(lights, b + 1)) / (Key(lights, b - 1) - Key(lights, b + 1) + 0.001f), 0.0f,
                      1.0f);
}

// Treats the light as directional, with one direction and one colour for the whole object. A
// weight below 1 lets a cross-fade add part of a light.
void AddLightToSH(const AABB& bounds, const ActiveLight& light, SphericalHarmonicsL2& sh, float weight)
{
    const SharedLightData& data = *light.lightData;
    Vector3f direction;
    ColorRGBAf colour = data.finalColor;
    if (data.type == kLightDirectional)
        direction = -data.GetForward();
    else
    {
        const Vector3f d = data.GetPosition() - bounds.m_Center;
        const float d2 = SqrMagnitude(d);
        direction = d2 > 1e-30f ? d / std::sqrt(d2) : Vector3f(0, 0, 0);
        const float e2 = SqrMagnitude(bounds.m_Extent);
        const float range = data.GetEffectiveRange();
        const float r2 = range * range;
        // Using the larger of squared distance and squared extent keeps a light inside a big
        // object from counting at full strength. With range 10, squared distance 4 and squared
        // extent 1 this is 1 / (1 + 25 * 4 / 100) = 0.5.
        float attenuation = 1.0f / (1.0f + 25.0f * std::max(d2, e2) / r2);
        // Bounds larger than the range are reached only in part: squared extent 400 against
        // squared range 100 leaves a quarter.
        if (e2 > r2)
            attenuation *= r2 / e2;
        colour = ColorRGBAf(colour.r * attenuation, colour.g * attenuation, colour.b * attenuation, colour.a);
    }
    sh.AddDirectionalLight(Vector4f(direction.x, direction.y, direction.z, 0.0f),
                           Vector4f(colour.r * weight, colour.g * weight, colour.b * weight, 0.0f));
}

void ClearLightKeywords(ShaderPassContext& pass)
{
    for (int k = 0; k < kLightKeywordCount; ++k)
        pass.keywords.Disable(k);
}

// Occlusion of a light from the node's probes; 1 without an index.
float ProbeOcclusion(const LightProbeContext& context, const RenderNode& node, int lightIndex, bool single, float offset)
{
    if (lightIndex == -1)
        return 1.0f;
    // With an explicit probe, tetIndex is passed as the probe's index and offset is not applied.
    // The interpolated path adds offset and clamps: 0.7 with an offset of 0.5 becomes 1.
    if (single)
        return GetNonInterpolatedLightOcclusion(context, node.lightProbeCoords.tetIndex, lightIndex);
    return std::clamp(GetInterpolatedLightOcclusion(context, node.lightProbeCoords, lightIndex) + offset, 0.0f, 1.0f);
}
} // namespace

// The steps of 1000 match the gap tests in FindForwardLightsForObject, which do not cross-fade
// where the neighbours' keys lie 1000 or more apart. A mode outside 0 to 2 gets no bias.
float GetRenderModeSortBias(int renderMode)
{
    static const float kBias[3] = {0.0f, 1000.0f, -1000.0f};
    return renderMode >= 0 && renderMode < 3 ? kBias[renderMode] : 0.0f;
}

// The counts are compared before the loop, so both blocks have arrays of equal length when it
// walks them. Lights match by address, floats within 1e-6.
bool ForwardLightsBlock::Compare(const ForwardLightsBlock& other) const
{
    auto near = [](float a, float b) { return std::fabs(a - b) <= 1e-6f; };
    if (mainLight != other.mainLight || !near(mainLightOcclusion, other.mainLightOcclusion) ||
        vertexLightCount != other.vertexLightCount || pixelLightCount != other.pixelLightCount)
        return false;
    const int n = GetLightCount();
    for (int i = 0; i < n; ++i)
        if (GetLights()[i] != other.GetLights()[i] || !near(GetOcclusions()[i], other.GetOcclusions()[i]))
            return false;
    return near(lastPixelLightFade, other.lastPixelLightFade) && near(lastVertexLightFade, other.lastVertexLightFade);
}

void FindForwardLightsForObject(dynamic_array<uint8_t>& blocks, const CulledLight* inLights, int inCount,
                                const ActiveLights& active, const RenderNode& node, bool skipOffscreen,
                                const FindForwardLightsParams& params, float lightFade)
{
    const uint8_t flags = params.flags;
    dynamic_array<CulledLight> filtered(kMemTempAlloc);
    const CulledLight* list = inLights;
    int count = inCount;
    // Off-screen lights are removed up front with the order kept, so the positions and keys used
    // for the cross-fades refer to the filtered list.
    if (skipOffscreen && (flags & kForwardLightsVertexLit) == 0)
    {
        for (int i = 0; i < inCount; ++i)
            if (!active.lights[size_t(inLights[i].lightIndex)].isOffscreen)
                filtered.push_back(inLights[i]);
        list = filtered.data();
        count = int(filtered.size());
    }
    const ActiveLight* all = active.lights.data();

    ForwardLightsBlock header = {};
    header.mainLight = nullptr;
    header.mainLightOcclusion = 1.0f;
    header.lastPixelLightFade = 1.0f;
    header.lastVertexLightFade = 1.0f;
    header.probeCoefficientType = (flags >> kForwardLightsProbeTypeShift) & 7;
    header.sh.SetZero();
    // Per-pixel lights, then vertex lights; at most one more vertex entry from the boundary.
    dynamic_array<const ActiveLight*> pixel(kMemTempAlloc);
    dynamic_array<const ActiveLight*> vertex(kMemTempAlloc);

    if ((flags & kForwardLightsVertexLit) != 0)
    {
        for (int i = 0; i < std::min(count, kMaxVertexLitLights); ++i)
            vertex.push_back(&all[list[i].lightIndex]);
    }
    else
    {
        const uint32_t layerBit = 1u << node.layer;
        // The designated main light sits at index 0 and is taken without looking for it in the
        // object's list, so its layer mask is tested here. With a cookie it is refused, and the
        // loop may give it another role.
        if (active.hasMainLight && !active.lights.empty() && (all[0].cullingMask & layerBit) != 0 && !all[0].hasCookie)
            header.mainLight = &all[0];
        // With probe bits set, sh starts at zero and the node's own probe is added later, so
        // ambient and probe light are not summed.
        if (!HasProbeBits(flags) && params.probeContext != nullptr)
            header.sh = params.probeContext->ambientProbe;

        if ((flags & kForwardLightsOnlyDirectional) == 0)
        {
            int boundary = -1;
            for (int i = 0; i < count; ++i)
            {
                const ActiveLight& light = all[list[i].lightIndex];
                if (list[i].lightIndex == 0 && header.mainLight != nullptr)
                    continue;
                // Without a designated main light, the first directional light that is not marked
                // unimportant and has no cookie takes the role. It uses none of the per-pixel
                // budget.
                if (header.mainLight == nullptr && light.type == kLightDirectional &&
                    light.renderMode != kLightRenderModeNotImportant && !light.hasCookie)
                {
                    header.mainLight = &light;
                    continue;
                }
                // Important lights are taken even past the budget, yet count towards it. With a
                // budget of 2 and two important lights first, an automatic light that follows is
                // no longer a candidate.
                const bool pixelCandidate = light.renderMode == kLightRenderModeImportant ||
                                            (light.renderMode == kLightRenderModeAuto &&
                                             int(pixel.size()) < params.pixelLightCount);
                if (pixelCandidate)
                {
                    // Without additive passes a candidate is dropped, not demoted to a vertex
                    // light, and pixel stays empty.
                    if ((flags & kForwardLightsNoAddPass) == 0)
                    {
                        pixel.push_back(&light);
                        // Marks the automatic light that fills the budget. An important light sets
                        // no boundary, as its place does not depend on the budget.
                        if (int(pixel.size()) == params.pixelLightCount && light.renderMode != kLightRenderModeImportant)
                            boundary = i;
                    }
                    continue;
                }
                if ((flags & kForwardLightsLightmapped) != 0)
                    continue;
                if (light.type == kLightDirectional)
                    AddLightToSH(node.worldAABB, light, header.sh, 1.0f);
                else if (int(vertex.size()) < kMaxForwardVertexLights)
                    vertex.push_back(&light);
                else
                    AddLightToSH(node.worldAABB, light, header.sh, 1.0f);
            }

            // Cross-fades at the selection boundaries.
            const int vertexBefore = int(vertex.size());
            bool dropped = false;
            // The fade needs a neighbour on either side. It stays at 1 when their keys lie 1000 or
            // more apart, the step between render modes.
            if (boundary >= 1 && boundary < count - 1 && Key(list, boundary - 1) - Key(list, boundary + 1) < 1000.0f)
            {
                header.lastPixelLightFade = BoundaryFade(list, boundary);
                if ((flags & kForwardLightsLightmapped) == 0)
                {
                    // The share the per-pixel light loses is given back more cheaply: a fade of
                    // 0.25 leaves 0.75 for the harmonics or a vertex light.
                    const ActiveLight& light = all[list[boundary].lightIndex];
                    if (light.type == kLightDirectional)
                        AddLightToSH(node.worldAABB, light, header.sh, 1.0f - header.lastPixelLightFade);
                    else
                    {
                        // The boundary light goes in front because SetupForwardBaseLights gives
                        // slot 0 the complementary weight. It also stays in pixel, so the block
                        // lists it twice. pixel.back() is that light as long as important lights
                        // sort ahead of automatic ones. If four vertex lights were already chosen,
                        // the last one falls off the end.
                        vertex.insert(vertex.begin(), pixel.back());
                        dropped = int(vertex.size()) > kMaxForwardVertexLights;
                        if (dropped)
                            vertex.resize_uninitialized(kMaxForwardVertexLights);
                    }
                }
            }
            if (!vertex.empty())
            {
                // Gives the list position of the last vertex light when per-pixel and vertex
                // lights fill the list from its start. vertexBefore is used because the inserted
                // light is already counted in pixel. Two per-pixel and four vertex lights give 5;
                // if the insertion pushed one out, the last one left is at 4.
                int t = int(pixel.size()) + vertexBefore - 1;
                if (dropped)
                    t -= 1;
                if (t >= 1 && t < count - 1 && Key(list, t - 1) - Key(list, t + 1) < 1000.0f)
                    header.lastVertexLightFade = BoundaryFade(list, t);
            }
        }

        if (HasProbeBits(flags) && params.probeContext != nullptr)
        {
            const int usage = node.GetLightProbeUsage();
            if (usage == 1 || usage == 2)
            {
                SphericalHarmonicsL2 probe;
                if ((node.rendererFlags & kExplicitLightProbeBit) != 0)
                    GetCombinedProbe(*params.probeContext, node.lightProbeCoords.tetIndex,
                                     header.probeCoefficientType, probe);
                else
                    InterpolateLightProbeCoefficients(*params.probeContext, node.lightProbeCoords,
                                                      header.probeCoefficientType, probe);
                // Added, not assigned, because sh may already hold lights folded in by the loop.
                header.sh += probe;
            }
        }
    }
    if ((flags & kForwardLightsVertexLit) != 0)
        header.sh.SetZero();

    header.pixelLightCount = int32_t(pixel.size());
    header.vertexLightCount = int32_t(vertex.size());
    const int n = header.GetLightCount();
    dynamic_array<float> occlusion(size_t(n), 1.0f, kMemTempAlloc);
    if (HasProbeBits(flags) && params.probeContext != nullptr)
    {
        const bool single = (node.rendererFlags & kExplicitLightProbeBit) != 0;
        const LightProbeContext& context = *params.probeContext;
        if (header.mainLight != nullptr)
            header.mainLightOcclusion =
                ProbeOcclusion(context, node, header.mainLight->probeOcclusionLightIndex, single, lightFade);
        for (int i = 0; i < n; ++i)
        {
            const ActiveLight* light = i < header.pixelLightCount ? pixel[size_t(i)] : vertex[size_t(i - header.pixelLightCount)];
            occlusion[size_t(i)] = ProbeOcclusion(context, node, light->probeOcclusionLightIndex, single, lightFade);
        }
    }

    const size_t offset = blocks.size();
    // The size must match the layout GetLights and GetOcclusions compute: with 8-byte pointers,
    // three lights add 3 * 12 = 36 bytes after the header. Growing the buffer may move it, so the
    // write pointer is taken afterwards.
    blocks.resize_uninitialized(offset + sizeof(ForwardLightsBlock) + size_t(n) * (sizeof(void*) + sizeof(float)));
    uint8_t* out = blocks.data() + offset;
    std::memcpy(out, &header, sizeof(header));
    out += sizeof(header);
    for (const ActiveLight* light : pixel)
    {
        std::memcpy(out, &light, sizeof(light));
        out += sizeof(light);
    }
    for (const ActiveLight* light : vertex)
    {
        std::memcpy(out, &light, sizeof(light));
        out += sizeof(light);
    }
    if (n > 0)
        std::memcpy(out, occlusion.data(), size_t(n) * sizeof(float));
}

// Applies worldToLocal first and the type's own scaling after it. The early returns leave inOut
// untouched, so callers pass in a matrix that is already valid, here identity.
void CalculateLightMatrix(const SharedLightData& light, Matrix4x4f& inOut)
{
    Matrix4x4f m;
    switch (light.type)
    {
    case kLightSpot:
    {
        const float r = light.GetEffectiveRange();
        m.SetIdentity();
        m.Get(3, 0) = 0.0f;
        m.Get(3, 1) = 0.0f;
        // Puts depth into w, so that dividing by w follows the widening cone. At the cone's edge x
        // = z / cotanHalfSpotAngle, and x / w comes to 0.5 at whatever depth.
        m.Get(3, 2) = 2.0f / light.cotanHalfSpotAngle;
        m.Get(3, 3) = 0.0f;
        m.Scale(Vector3f(1.0f / r, 1.0f / r, 1.0f / r));
        break;
    }
    case kLightPoint:
        m.SetScale(Vector3f(1.0f / light.range, 1.0f / light.range, 1.0f / light.range));
        break;
    case kLightDirectional:
        if (!light.hasCookie)
            return;
        // Centres the cookie on the light and flattens depth: with cookieSize 10, a local x of 5
        // becomes 5 / 10 + 0.5 = 1.
        m.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        m.Scale(Vector3f(1.0f / light.cookieSize, 1.0f / light.cookieSize, 0.0f));
        break;
    default:
        return;
    }
    m *= light.worldToLocal;
    inOut = m;
}

void SetupLightShaderKeyword(const ActiveLight& light, ShaderPassContext& pass)
{
    // Clearing first removes the previous light's type. A spot light has no separate cookie
    // keyword, since SetupLightShaderProperties falls back to a default cookie for it.
    ClearLightKeywords(pass);
    switch (light.type)
    {
    case kLightSpot:
        pass.keywords.Enable(kKeywordSpot);
        break;
    case kLightDirectional:
        pass.keywords.Enable(light.hasCookie ? kKeywordDirectionalCookie : kKeywordDirectional);
        break;
    case kLightPoint:
        pass.keywords.Enable(light.hasCookie ? kKeywordPointCookie : kKeywordPoint);
        break;
    default:
        break;
    }
}

void SetupLightShaderProperties(const ActiveLight& light, float scale, BatchRenderer& renderer, ShaderPassContext& pass,
                                const Texture* cookie, const Texture* defaultSpotCookie, const Texture* attenuation)
{
    const ColorRGBAf& c = light.lightData->vertexLight.color;
    renderer.SetBuiltinVector(kVecLightColor0, Vector4f(c.r * scale, c.g * scale, c.b * scale, c.a * scale));
    const FastTexturePropertyName name("_LightTexture0");
    switch (light.type)
    {
    case kLightSpot:
        pass.properties.SetTexture(name, cookie != nullptr ? cookie : defaultSpotCookie);
        break;
    case kLightPoint:
        pass.properties.SetTexture(name, cookie != nullptr ? cookie : attenuation);
        break;
    case kLightDirectional:
        if (cookie != nullptr)
            pass.properties.SetTexture(name, cookie);
        break;
    default:
        break;
    }
}

namespace
{
// The light's cookie when it has one that resolves to a texture.
const Texture* CookieOf(const ActiveLight& light)
{
    if (!light.hasCookie)
        return nullptr;
    return dynamic_instanceID_cast<Texture>(light.lightData->cookie.GetInstanceID());
}

const Texture* DefaultSpotCookie()
{
    const RenderSettings* settings = GetRenderSettingsPtr();
    return settings != nullptr ? settings->GetDefaultSpotCookie() : nullptr;
}
} // namespace

void SetupForwardAddLight(const ActiveLight& light, float scale, BatchRenderer& renderer, ShaderPassContext& pass)
{
    const SharedLightData& data = *light.lightData;
    if (data.type == kLightDirectional)
    {
        // The w component tells the two kinds apart: 0 for a direction towards the light, 1 for a
        // position.
        const Vector3f f = data.GetForward();
        renderer.SetBuiltinVector(kVecWorldSpaceLightPos0, Vector4f(-f.x, -f.y, -f.z, 0.0f));
    }
    else
    {
        const Vector3f p = data.GetPosition();
        renderer.SetBuiltinVector(kVecWorldSpaceLightPos0, Vector4f(p.x, p.y, p.z, 1.0f));
    }
    Matrix4x4f matrix = Matrix4x4f::identity;
    CalculateLightMatrix(data, matrix);
    renderer.SetBuiltinMatrix(kMatWorldToLight, matrix);
    SetupLightShaderKeyword(light, pass);
    SetupLightShaderProperties(light, scale, renderer, pass, CookieOf(light), DefaultSpotCookie(),
                               builtintex::GetAttenuationTexture());
}

void SetupForwardBaseLights(const ForwardLightsBlock& block, BatchRenderer& renderer, ShaderPassContext& pass)
{
    const int n = std::min<int>(block.vertexLightCount, kMaxForwardVertexLights);
    Vector4f x(0, 0, 0, 0), y(0, 0, 0, 0), z(0, 0, 0, 0), atten(1, 1, 1, 1);
    Vector4f colours[kMaxForwardVertexLights] = {};
    for (int i = 0; i < n; ++i)
    {
        const ActiveLight& light = *block.GetLights()[block.pixelLightCount + i];
        float weight = i == n - 1 ? block.lastVertexLightFade : 1.0f;
        // A pixel fade other than 1 gives slot 0 the complement, 0.75 for a fade of 0.25. This
        // replaces lastVertexLightFade when slot 0 is also the last slot.
        if (i == 0 && block.lastPixelLightFade != 1.0f)
            weight = 1.0f - block.lastPixelLightFade;
        weight *= block.GetOcclusions()[block.pixelLightCount + i];
        const ColorRGBAf& c = light.lightData->vertexLight.color;
        colours[i] = Vector4f(c.r * weight, c.g * weight, c.b * weight, c.a * weight);
        const Vector3f p = light.lightData->GetPosition();
        // Positions are stored by axis: x collects the x coordinates of up to four lights, one per
        // component.
        x[i] = p.x;
        y[i] = p.y;
        z[i] = p.z;
        const float r = light.lightData->GetEffectiveRange();
        // The constant part of the LightAttenuateApprox curve: range 10 gives 0.25, and at
        // distance 2 the light falls to 1 / (1 + 4 * 0.25) = 0.5.
        atten[i] = 25.0f / (r * r);
    }
    if (n > 0)
    {
        renderer.SetBuiltinVector(kVec4LightPosX0, x);
        renderer.SetBuiltinVector(kVec4LightPosY0, y);
        renderer.SetBuiltinVector(kVec4LightPosZ0, z);
        renderer.SetBuiltinVector(kVec4LightAtten0, atten);
        // All four colours are written even for fewer lights, so unused slots are black and keep
        // nothing from an earlier object.
        for (int i = 0; i < kMaxForwardVertexLights; ++i)
            renderer.SetBuiltinVector(kShaderVecLightColor0 + i, colours[i]);
        pass.keywords.Enable(kKeywordVertexLightOn);
    }
    else
        pass.keywords.Disable(kKeywordVertexLightOn);

    if (block.mainLight != nullptr)
    {
        const SharedLightData& data = *block.mainLight->lightData;
        const Vector3f f = data.GetForward();
        renderer.SetBuiltinVector(kVecWorldSpaceLightPos0, Vector4f(-f.x, -f.y, -f.z, 0.0f));
        Matrix4x4f matrix = Matrix4x4f::identity;
        CalculateLightMatrix(data, matrix);
        renderer.SetBuiltinMatrix(kMatWorldToLight, matrix);
        SetupLightShaderKeyword(*block.mainLight, pass);
        SetupLightShaderProperties(*block.mainLight, block.mainLightOcclusion, renderer, pass,
                                   CookieOf(*block.mainLight), DefaultSpotCookie(), builtintex::GetAttenuationTexture());
    }
    else
    {
        renderer.SetBuiltinVector(kVecWorldSpaceLightPos0, Vector4f(0, 0, 0, 0));
        renderer.SetBuiltinVector(kVecLightColor0, Vector4f(0, 0, 0, 0));
    }
}

void SetupVertexLights(const ForwardLightsBlock& block, const Matrix4x4f& view, BatchRenderer& renderer,
                       ShaderPassContext& pass)
{
    GfxVertexLight slots[kMaxVertexLitLights];
    for (GfxVertexLight& slot : slots)
    {
        slot.position = Vector4f(0, 0, 0, 1);
        slot.spotDirection = Vector4f(0, 0, 1, 1);
        slot.color = ColorRGBAf(0, 0, 0, 1);
        slot.range = slot.quadAtten = slot.spotAngle = 0.0f;
        slot.type = kLightDirectional;
    }
    const int count = std::min<int>(block.vertexLightCount, kMaxVertexLitLights);
    for (int i = 0; i < count; ++i)
    {
        // Index 0 is the first vertex light because a vertex-lit selection leaves pixelLightCount
        // at 0.
        const ActiveLight& light = *block.GetLights()[i];
        slots[i] = light.lightData->vertexLight;
        const float weight = light.visibilityFade * block.GetOcclusions()[i];
        slots[i].color = ColorRGBAf(slots[i].color.r * weight, slots[i].color.g * weight, slots[i].color.b * weight, 1.0f);
    }
    SetupVertexLightShaderParams(count, slots, view, renderer, pass);
}

void SetupVertexLightShaderParams(int count, const GfxVertexLight* lights, const Matrix4x4f& view,
                                  BatchRenderer& renderer, ShaderPassContext& pass)
{
    bool anySpot = false, anyLocal = false;
    // Runs over all eight slots, blacking out those past count so that an earlier object's lights
    // do not remain.
    for (int i = 0; i < kMaxVertexLitLights; ++i)
    {
        if (i >= count)
        {
            renderer.SetBuiltinVector(kShaderVecLightPosition0 + i, Vector4f(0, 0, 1, 0));
            renderer.SetBuiltinVector(kShaderVecLightColor0 + i, Vector4f(0, 0, 0, 0));
            continue;
        }
        const GfxVertexLight& light = lights[i];
        renderer.SetBuiltinVector(kShaderVecLightColor0 + i,
                                  Vector4f(light.color.r, light.color.g, light.color.b, light.color.a));
        const Vector3f p(light.position.x, light.position.y, light.position.z);
        if (light.type == kLightDirectional)
        {
            // Here position holds a direction, so it is rotated without the view's translation and
            // then reversed.
            const Vector3f d = view.MultiplyVector3(p);
            renderer.SetBuiltinVector(kShaderVecLightPosition0 + i, Vector4f(-d.x, -d.y, -d.z, 0.0f));
        }
        else
        {
            const Vector3f v = view.MultiplyPoint3(p);
            renderer.SetBuiltinVector(kShaderVecLightPosition0 + i, Vector4f(v.x, v.y, v.z, 1.0f));
            anyLocal = true;
        }
        const float range2 = light.range * light.range;
        if (light.spotAngle > 0.0f)
        {
            anySpot = true;
            const Vector3f s = view.MultiplyVector3(Vector3f(light.spotDirection.x, light.spotDirection.y,
                                                             light.spotDirection.z));
            renderer.SetBuiltinVector(kShaderVecSpotDirection0 + i, Vector4f(-s.x, -s.y, -s.z, 0.0f));
            // The angle is the full cone in degrees. 60 gives an outer cosine of 0.866 and an
            // inner one, cos 15, of 0.966, so y is about 10. (cosine - x) * y then runs from 0 at
            // the edge to 1 at half the half-angle. Where both cosines round to the same value, y
            // is 1 to avoid dividing by zero.
            const float theta = light.spotAngle * 3.1415927f / 180.0f;
            const float outer = std::cos(theta / 2.0f);
            const float difference = std::cos(theta / 4.0f) - outer;
            renderer.SetBuiltinVector(kShaderVecLightAtten0 + i,
                                      Vector4f(outer, difference != 0.0f ? 1.0f / difference : 1.0f, light.quadAtten,
                                               range2));
        }
        else
        {
            renderer.SetBuiltinVector(kShaderVecSpotDirection0 + i, Vector4f(0, 0, 1, 0));
            // -1 is the cosine of 180 degrees, so no direction lies outside this cone.
            renderer.SetBuiltinVector(kShaderVecLightAtten0 + i, Vector4f(-1, 1, light.quadAtten, range2));
        }
    }
    renderer.SetBuiltinVector(kVecVertexLightParams, Vector4f(float(count), 0, 1, 0));
    ClearLightKeywords(pass);
    // A single spot light switches the whole set to the spot keyword; the other slots carry
    // neutral cone values for that case. With directional lights alone neither keyword is enabled.
    if (anySpot)
        pass.keywords.Enable(kKeywordSpot);
    else if (anyLocal)
        pass.keywords.Enable(kKeywordPoint);
}
