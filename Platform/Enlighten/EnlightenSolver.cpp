// One update of the solver. Per system: each point's direct irradiance from
// the lights and its environment irradiance (cosine-weighted over the cube,
// times the point's visibility), recomputed when the lights or the
// environment changed; one bounce pass through the form factors from the
// exitance of the previous update; the output texels as their weighted
// points' bounce plus environment. Per probe set: the L2 projection of the
// exitance its entries see plus the visible environment.

#include "Platform/Enlighten/EnlightenInternal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Enlighten
{
namespace
{
// A bounce pass that changes no irradiance by more than this fraction of the
// largest one leaves the system static.
constexpr float kConvergence = 1e-3f;
constexpr float kPi = 3.14159265358979f;

// Both tables follow the term order in ShBasis, and so does the probe output, so a reordering has
// to be made in every one of these places.
const float kShBasis[9] = {0.2820948f, -0.48860252f, 0.48860252f, -0.48860252f, 1.0925485f,
                           -1.0925485f, 0.9461747f, -1.0925485f, 0.5462742f};
// The engine keeps probe coefficients in this normalised form.
const float kShNormalisation[9] = {0.28209478f, -0.32573497f, 0.32573497f, -0.32573497f, 0.2731371f,
                                   -0.2731371f, 0.07884789f, -0.2731371f, 0.13656855f};

// Expects a unit direction, since the z² - 1/3 term is written for unit length. For d = (0, 0, 1)
// the terms are 1, 0, 1, 0, 0, 0, 2/3, 0, 0, so out[0] = 0.282, out[2] = 0.489, out[6] = 0.631 and
// the rest are zero.
void ShBasis(const float d[3], float out[9])
{
    const float x = d[0], y = d[1], z = d[2];
    const float terms[9] = {1.0f, y, z, x, x * y, y * z, z * z - 1.0f / 3.0f, x * z, x * x - y * y};
    for (int k = 0; k < 9; ++k)
        out[k] = kShBasis[k] * terms[k];
}

float Dot(const float a[3], const float b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

float Luminance(const float* rgb)
{
    return (rgb[0] + rgb[1] + rgb[2]) / 3.0f;
}

// Scales v in place. Returns false and leaves v untouched for a zero length; the negated test also
// catches NaN, which a plain length <= 0 would let through.
bool Normalise(float v[3])
{
    const float length = std::sqrt(Dot(v, v));
    if (!(length > 0.0f))
        return false;
    v[0] /= length;
    v[1] /= length;
    v[2] /= length;
    return true;
}

// Expects toLight as a unit vector from the surface to the light. The stored angles are full cone
// angles in radians, so half of each is compared. With outer 60° and inner 30°, a point 20° off
// the axis gives (0.940 - 0.866) / (0.966 - 0.866), about 0.74.
float SpotFactor(const Spotlight& light, const float toLight[3])
{
    float axis[3] = {light.m_Direction[0], light.m_Direction[1], light.m_Direction[2]};
    if (!Normalise(axis))
        return 0.0f;
    const float cosAngle = -Dot(toLight, axis);
    const float cosOuter = std::cos(light.m_OuterAngle * 0.5f);
    const float cosInner = std::cos(light.m_InnerAngle * 0.5f);
    // An inner cone as wide as the outer one or wider would make the divisor below zero or
    // negative, so the edge becomes a hard step.
    if (cosInner <= cosOuter)
        return cosAngle >= cosOuter ? 1.0f : 0.0f;
    return std::clamp((cosAngle - cosOuter) / (cosInner - cosOuter), 0.0f, 1.0f);
}

// The factor of the light's intensity that reaches a surface at position p with normal n.
float LightFactor(const LightRecord& light, const float p[3], const float n[3])
{
    if (light.m_Type == LIGHT_TYPE_DIRECTIONAL)
    {
        float d[3] = {light.m_Directional.m_Direction[0], light.m_Directional.m_Direction[1],
                      light.m_Directional.m_Direction[2]};
        if (!Normalise(d))
            return 0.0f;
        // m_Direction is the way the light travels, hence the minus sign; a surface facing away
        // gets 0.
        return std::max(0.0f, -Dot(n, d));
    }
    // From here on a type other than point is read as a spotlight, as in IntensityOf.
    const float* position = light.m_Type == LIGHT_TYPE_POINT ? light.m_Point.m_Position : light.m_Spot.m_Position;
    const float radius = light.m_Type == LIGHT_TYPE_POINT ? light.m_Point.m_Radius : light.m_Spot.m_Radius;
    const InputLightFalloffTable& table =
        light.m_Type == LIGHT_TYPE_POINT ? light.m_Point.m_FalloffTable : light.m_Spot.m_FalloffTable;
    float toLight[3] = {position[0] - p[0], position[1] - p[1], position[2] - p[2]};
    const float distance = std::sqrt(Dot(toLight, toLight));
    if (!(distance > 0.0f) || !(radius > 0.0f))
        return 0.0f;
    for (float& c : toLight)
        c /= distance;
    float factor = table.Sample(distance / radius) * std::max(0.0f, Dot(n, toLight));
    if (light.m_Type == LIGHT_TYPE_SPOT)
        factor *= SpotFactor(light.m_Spot, toLight);
    return factor;
}

const float* IntensityOf(const LightRecord& light)
{
    switch (light.m_Type)
    {
        case LIGHT_TYPE_DIRECTIONAL:
            return light.m_Directional.m_Intensity;
        case LIGHT_TYPE_POINT:
            return light.m_Point.m_Intensity;
        default:
            return light.m_Spot.m_Intensity;
    }
}

// Null when no space is selected: the index becomes -1 when the current space is released.
// SolveSystem then still updates the lighting but writes no texture.
BaseSystemSolutionSpace* CurrentSpace(SystemState& state)
{
    if (state.m_SpaceIndex < 0 || size_t(state.m_SpaceIndex) >= state.m_Spaces.size())
        return nullptr;
    return state.m_Spaces[size_t(state.m_SpaceIndex)];
}

IGpuTextureUpdater* WritableUpdater(IGpuTexture* texture, int width, uint8_t*& pixels, int& pitch)
{
    if (texture == nullptr)
        return nullptr;
    IGpuTextureUpdater* updater = texture->GetUpdater();
    if (updater == nullptr)
        return nullptr;
    pixels = static_cast<uint8_t*>(updater->GetCpuAccessiblePointer(0));
    pitch = updater->GetRowPitch();
    // Four bytes per texel are written, so width 16 needs a pitch of at least 64. The sign is
    // tested first because a negative pitch turned into size_t would be huge and pass.
    if (pixels == nullptr || pitch < 0 || size_t(pitch) < size_t(width) * 4)
        return nullptr;
    return updater;
}

uint8_t UnitToByte(float v)
{
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
} // namespace

// Packs three 9-bit mantissas and a shared 5-bit exponent, red in the lowest bits. For (1, 0.5, 0)
// the largest channel gives exponent 0 and scale 1/256, so the mantissas are 256, 128 and 0, the
// stored exponent is 16 and the word is 0x80010100.
uint32_t EncodeRgb9e5(float r, float g, float b)
{
    // (511 / 512) × 2^16, the largest value the format holds.
    const auto clampChannel = [](float v) { return v > 0.0f ? std::min(v, 65408.0f) : 0.0f; };
    // Negative and NaN channels become 0 here, so the logarithm and the integer casts below see
    // finite values that are not negative.
    r = clampChannel(r);
    g = clampChannel(g);
    b = clampChannel(b);
    const float largest = std::max(r, std::max(g, b));
    int exponent = largest > 0.0f ? std::max(-16, int(std::floor(std::log2(largest)))) : -16;
    // log2 may round up just below a power of two.
    if (largest > 0.0f && std::ldexp(1.0, exponent) > double(largest))
        exponent = std::max(-16, exponent - 1);
    double scale = std::ldexp(1.0, exponent - 8);
    // Rounding can push the largest mantissa to 512, which needs a tenth bit. For 1.999, 1.999 ×
    // 256 + 0.5 floors to 512, so the scale doubles, the mantissa becomes 256 and the exponent
    // goes up by one.
    if (std::floor(largest / scale + 0.5) >= 512.0)
    {
        scale *= 2.0;
        exponent += 1;
    }
    const uint32_t rm = uint32_t(std::floor(r / scale + 0.5));
    const uint32_t gm = uint32_t(std::floor(g / scale + 0.5));
    const uint32_t bm = uint32_t(std::floor(b / scale + 0.5));
    return rm | (gm << 9) | (bm << 18) | (uint32_t(exponent + 16) << 27);
}

uint32_t EncodeRgbm(float r, float g, float b)
{
    // Decoded as 5 × a × rgb (linear).
    constexpr float kRange = 5.0f;
    const float largest = std::max(0.0f, std::max(r, std::max(g, b)));
    const float m = std::clamp(largest / kRange, 0.0f, 1.0f);
    // Rounded up so that, for channels up to 5, a × 5 is not below the largest one and the scaled
    // colour stays within 1. Larger values saturate.
    const float a = std::ceil(m * 255.0f) / 255.0f;
    if (!(a > 0.0f))
        return 0;
    const float scale = 1.0f / (a * kRange);
    return uint32_t(UnitToByte(r * scale)) | (uint32_t(UnitToByte(g * scale)) << 8) |
           (uint32_t(UnitToByte(b * scale)) << 16) | (uint32_t(UnitToByte(a)) << 24);
}

// Slot i from 2 to 14 stands for the relative distance (i - 2) / 12. Slots 0, 1 and 15 lie outside
// that even grid and repeat an end value.
const float InputLightFalloffTable::g_TableSampleIndices[kSize] = {
    0.0f, 0.0f, 0.0f, 1.0f / 12, 2.0f / 12, 3.0f / 12, 4.0f / 12, 5.0f / 12,
    6.0f / 12, 7.0f / 12, 8.0f / 12, 9.0f / 12, 10.0f / 12, 11.0f / 12, 1.0f, 1.0f};

InputLightFalloffTable::InputLightFalloffTable()
{
    m_Table[0] = m_Table[1] = 0.0f;
    for (int i = 2; i <= 14; ++i)
        m_Table[i] = 1.0f - g_TableSampleIndices[i];
    m_Table[15] = 0.0f;
}

// Linear interpolation on the 1/12 grid. For x = 0.55, f = 6.6, so i = 6 and t = 0.6; the default
// table gives 0.5 × 0.4 + 0.4167 × 0.6 = 0.45.
float InputLightFalloffTable::Sample(float x) const
{
    if (!(x > 0.0f))
        return m_Table[2];
    if (x > 1.0f)
        return m_Table[15];
    const float f = x * 12.0f;
    // At x = 1, f is 12; holding i at 11 with t = 1 reads slot 14, so the interpolation does not
    // reach slot 15.
    const int i = std::min(11, int(f));
    const float t = f - float(i);
    return m_Table[2 + i] * (1.0f - t) + m_Table[3 + i] * t;
}

// RunTask calls this for different systems at the same time. It writes to its own system's state
// and current space and reads the manager's lights, environments and worker properties, so those
// must not change during a phase. The bounce must be gathered before the exitance is overwritten,
// and the texels come last.
void ManagerState::SolveSystem(BaseSystem& system)
{
    SystemState& s = system.GetState();
    const uint32_t n = s.m_Workspace->m_PointCount;
    const InputPoint* points = s.m_Workspace->m_Points;
    const size_t n3 = size_t(n) * 3;
    // On the first solve the arrays are sized and cleared, so the first bounce pass reads zero
    // exitance and adds nothing.
    if (s.m_Direct.size() != n3)
    {
        for (GeoVector<float>* v : {&s.m_Direct, &s.m_Environment3, &s.m_EnvironmentDirection, &s.m_Bounce,
                                    &s.m_Exitance, &s.m_BounceDirection})
            v->assign(n3, 0.0f);
    }

    bool inputsChanged = false;
    if (s.m_LightsVersion != m_LightsVersion)
    {
        inputsChanged = true;
        std::fill(s.m_Direct.begin(), s.m_Direct.end(), 0.0f);
        for (const auto& entry : m_Lights)
        {
            const float* intensity = IntensityOf(entry.second);
            for (uint32_t i = 0; i < n; ++i)
            {
                const float f = LightFactor(entry.second, points[i].m_Position, points[i].m_Normal);
                for (int c = 0; c < 3; ++c)
                    s.m_Direct[3 * i + c] += intensity[c] * f;
            }
        }
        s.m_LightsVersion = m_LightsVersion;
    }

    const EnvironmentData* environment = FindEnvironment(s.m_Environment);
    // A missing environment counts as version 0, so removing one is seen as a change and the old
    // contribution is cleared. Real versions come from one shared counter, so two environments do
    // not carry the same number.
    const uint64_t environmentVersion = environment ? environment->m_Version : 0;
    if (s.m_EnvironmentVersion != environmentVersion)
    {
        inputsChanged = true;
        std::fill(s.m_Environment3.begin(), s.m_Environment3.end(), 0.0f);
        std::fill(s.m_EnvironmentDirection.begin(), s.m_EnvironmentDirection.end(), 0.0f);
        const float* visibility = s.m_Visibility->GetEnvironmentVisibility();
        const size_t texels = environment ? environment->m_Texels.size() / 7 : 0;
        for (uint32_t i = 0; i < n && environment; ++i)
        {
            float* e = &s.m_Environment3[3 * i];
            float* d = &s.m_EnvironmentDirection[3 * i];
            for (size_t t = 0; t < texels; ++t)
            {
                const float* texel = &environment->m_Texels[7 * t];
                // Cosine times solid angle turns the texel's radiance into irradiance; texels
                // behind the surface get weight 0 and are skipped.
                const float w = std::max(0.0f, Dot(points[i].m_Normal, texel)) * texel[3];
                if (w == 0.0f)
                    continue;
                for (int c = 0; c < 3; ++c)
                {
                    e[c] += texel[4 + c] * w;
                    // The direction sum is left unnormalised: its length against the summed
                    // luminance later tells how one-sided the light is.
                    d[c] += Luminance(texel + 4) * w * texel[c];
                }
            }
            for (int c = 0; c < 3; ++c)
            {
                e[c] *= visibility[i];
                d[c] *= visibility[i];
            }
        }
        s.m_EnvironmentVersion = environmentVersion;
    }

    // A static system keeps its solution until its inputs change.
    const bool wasStatic = s.m_InputLighting.IsStatic();
    // Returning here leaves m_Exitance and m_Bounce in place, so probe sets and lighting copies
    // still read the last solution.
    if (wasStatic && !inputsChanged && !s.m_ForceOutput)
        return;

    BaseSystemSolutionSpace* space = CurrentSpace(s);
    const RadSystemCore* core = space ? space->GetCore() : nullptr;
    // The form factors index the points of the system they were built for. A core with another
    // count or guid could read past the arrays or mix up points, so it is treated as absent.
    if (core != nullptr && (core->m_PointCount != n || core->m_Header.m_Guid != s.m_Guid))
        core = nullptr;

    // The bounce pass: irradiance from the exitance of the previous update.
    const float bounceScale = m_Worker.m_BounceScale;
    float largestChange = 0.0f, largestValue = 0.0f;
    GeoVector<float>& bounce = s.m_NextBounce;
    bounce.assign(n3, 0.0f);
    std::fill(s.m_BounceDirection.begin(), s.m_BounceDirection.end(), 0.0f);
    if (core != nullptr)
    {
        // Exitance is not written until the pass is done, so the order of the points does not
        // matter and light travels one bounce per solve: a lit point has exitance after the first
        // solve, and a point that sees it gets bounce light in the second.
        const float* exitance = s.m_Exitance.data();
        const float* directions = core->m_FormFactorDirections;
        for (uint32_t i = 0; i < n; ++i)
        {
            float r = 0.0f, g = 0.0f, b = 0.0f;
            const uint32_t end = core->m_FormFactorStart[i + 1];
            for (uint32_t e = core->m_FormFactorStart[i]; e < end; ++e)
            {
                const FormFactorEntry& ff = core->m_FormFactors[e];
                const float* x = exitance + 3 * size_t(ff.m_Point);
                r += ff.m_Weight * x[0];
                g += ff.m_Weight * x[1];
                b += ff.m_Weight * x[2];
            }
            bounce[3 * i] = bounceScale * r;
            bounce[3 * i + 1] = bounceScale * g;
            bounce[3 * i + 2] = bounceScale * b;
            if (directions == nullptr)
                continue;
            float* direction = &s.m_BounceDirection[3 * size_t(i)];
            // Directions are stored per form factor entry, not per point, hence the index e. The
            // weight repeats bounceScale, so the sum's length stays comparable with the luminance
            // of the bounce.
            for (uint32_t e = core->m_FormFactorStart[i]; e < end; ++e)
            {
                const FormFactorEntry& ff = core->m_FormFactors[e];
                const float w = bounceScale * ff.m_Weight * Luminance(exitance + 3 * size_t(ff.m_Point));
                for (int c = 0; c < 3; ++c)
                    direction[c] += w * directions[3 * size_t(e) + c];
            }
        }
    }

    // A buffer made for another point count is ignored: albedo then falls back to the points'
    // default and emission to zero. Both hold four floats a point, of which three are read.
    const float* albedo = nullptr;
    if (s.m_HasAlbedoData && s.m_AlbedoData.m_AlbedoBuffer && s.m_AlbedoData.m_AlbedoBuffer->m_PointCount == n)
        albedo = s.m_AlbedoData.m_AlbedoBuffer->Values();
    const float* emission = nullptr;
    if (s.m_HasAlbedoData && s.m_AlbedoData.m_EmissiveBuffer && s.m_AlbedoData.m_EmissiveBuffer->m_PointCount == n)
        emission = s.m_AlbedoData.m_EmissiveBuffer->Values();
    for (uint32_t i = 0; i < n; ++i)
        for (int c = 0; c < 3; ++c)
        {
            const size_t k = 3 * size_t(i) + size_t(c);
            // Uses the new direct and environment light with the old bounce, so the difference
            // measures the bounce pass alone.
            const float previous = s.m_Direct[k] + s.m_Environment3[k] + s.m_Bounce[k];
            const float irradiance = s.m_Direct[k] + s.m_Environment3[k] + bounce[k];
            largestChange = std::max(largestChange, std::fabs(irradiance - previous));
            largestValue = std::max(largestValue, std::fabs(irradiance));
            const float rho = albedo ? albedo[4 * i + c] : points[i].m_DefaultAlbedo[c];
            // Exitance is not divided by π here; SolveProbeSet divides when it needs radiance.
            s.m_Exitance[k] = rho * irradiance + (emission ? emission[4 * i + c] : 0.0f);
        }
    // After the swap the name bounce refers to the old values, so the code below must read
    // s.m_Bounce.
    s.m_Bounce.swap(bounce);

    // Static: neither the lights nor the environment changed, and the bounce
    // pass moved no irradiance by more than the convergence fraction.
    const bool isStatic = !inputsChanged && largestChange <= kConvergence * largestValue;
    // Changed inputs rule out static even if the bounce stood still, because the new exitance has
    // yet to travel. With no light at all, 0 <= 0 holds and the system settles.
    SetStatic(s.m_InputLighting, isStatic);
    // m_ForceOutput stays set on this path, so the texels are written once a matching space is
    // attached.
    if (core == nullptr)
        return;
    s.m_ForceOutput = false;

    const int width = core->m_OutputWidth, height = core->m_OutputHeight;
    const float outputScale = m_Worker.m_IndirectOutputScale;
    uint8_t* pixels = nullptr;
    int pitch = 0;
    if (IGpuTextureUpdater* updater = WritableUpdater(space->m_Textures[ENLIGHTEN_OUTPUT_IRRADIANCE], width, pixels, pitch))
    {
        const bool rgb9e5 = updater->IsFormat(TextureFormat_RGB9E5);
        if (rgb9e5 || updater->IsFormat(TextureFormat_RGBM))
        {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const size_t t = size_t(y) * size_t(width) + size_t(x);
                    float sum[3] = {0, 0, 0};
                    for (uint32_t e = core->m_TexelStart[t]; e < core->m_TexelStart[t + 1]; ++e)
                    {
                        const TexelEntry& entry = core->m_TexelEntries[e];
                        for (int c = 0; c < 3; ++c)
                        {
                            const size_t k = 3 * size_t(entry.m_Point) + size_t(c);
                            sum[c] += entry.m_Weight * (s.m_Bounce[k] + s.m_Environment3[k]);
                        }
                    }
                    const uint32_t word = rgb9e5 ? EncodeRgb9e5(sum[0] * outputScale, sum[1] * outputScale, sum[2] * outputScale)
                                                 : EncodeRgbm(sum[0] * outputScale, sum[1] * outputScale, sum[2] * outputScale);
                    std::memcpy(pixels + size_t(y) * size_t(pitch) + size_t(x) * 4, &word, 4);
                }
            // UpdateGpuTextures clears pending again, while ready stays set from the first written
            // output on.
            space->m_Pending[ENLIGHTEN_OUTPUT_IRRADIANCE] = true;
            space->m_Ready[ENLIGHTEN_OUTPUT_IRRADIANCE] = true;
        }
    }
    if (IGpuTextureUpdater* updater = WritableUpdater(space->m_Textures[ENLIGHTEN_OUTPUT_DIRECTIONAL], width, pixels, pitch))
    {
        if (updater->IsFormat(TextureFormat_RGBM))
        {
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    const size_t t = size_t(y) * size_t(width) + size_t(x);
                    float v[3] = {0, 0, 0};
                    float total = 0.0f;
                    for (uint32_t e = core->m_TexelStart[t]; e < core->m_TexelStart[t + 1]; ++e)
                    {
                        const TexelEntry& entry = core->m_TexelEntries[e];
                        const size_t k = 3 * size_t(entry.m_Point);
                        for (int c = 0; c < 3; ++c)
                            v[c] += entry.m_Weight * (s.m_BounceDirection[k + c] + s.m_EnvironmentDirection[k + c]);
                        // The total uses the same weights as v, so length / total is near 1 for
                        // light from one side and 0 when opposite directions cancel.
                        total += entry.m_Weight * (Luminance(&s.m_Bounce[k]) + Luminance(&s.m_Environment3[k]));
                    }
                    // The mean incoming direction; alpha: how much of the light comes from it.
                    const float length = std::sqrt(Dot(v, v));
                    uint8_t* texel = pixels + size_t(y) * size_t(pitch) + size_t(x) * 4;
                    const bool any = length > 0.0f && total > 0.0f;
                    // Components from -1 to 1 map to bytes: direction (0, 0, 1) becomes 128, 128,
                    // 255.
                    for (int c = 0; c < 3; ++c)
                        texel[c] = any ? UnitToByte(v[c] / length * 0.5f + 0.5f) : 128;
                    texel[3] = any ? UnitToByte(length / total) : 0;
                }
            space->m_Pending[ENLIGHTEN_OUTPUT_DIRECTIONAL] = true;
            space->m_Ready[ENLIGHTEN_OUTPUT_DIRECTIONAL] = true;
        }
    }
}

// Runs in the second phase, after the systems, so it sees the exitance of this update. Without its
// system a probe set still gets the environment part.
void ManagerState::SolveProbeSet(BaseProbeSet& probeSet)
{
    ProbeSetState& p = probeSet.GetState();
    const RadProbeSetCore* core = p.m_Core;
    const SystemState* system = nullptr;
    auto it = m_Systems.find(core->m_SystemGuid);
    if (it != m_Systems.end())
        system = &it->second->GetState();
    // Zero when the system is missing, so the range test on the entries also keeps the null system
    // from being dereferenced.
    const size_t systemPoints = system ? system->m_Exitance.size() / 3 : 0;
    const EnvironmentData* environment = FindEnvironment(p.m_Environment);

    bool changed = false;
    for (uint32_t probe = 0; probe < core->m_ProbeCount; ++probe)
    {
        float radiance[27] = {};
        for (uint32_t e = core->m_EntryStart[probe]; e < core->m_EntryStart[probe + 1]; ++e)
        {
            const ProbeEntry& entry = core->m_Entries[e];
            if (entry.m_Point >= systemPoints)
                continue;
            float basis[9];
            ShBasis(entry.m_Direction, basis);
            const float* b = &system->m_Exitance[3 * size_t(entry.m_Point)];
            // Exitance over π is the radiance of a diffuse surface; times solid angle and basis it
            // gives the projection. The layout is nine coefficients per channel, red first.
            for (int c = 0; c < 3; ++c)
                for (int k = 0; k < 9; ++k)
                    radiance[9 * c + k] += b[c] / kPi * entry.m_SolidAngle * basis[k];
        }
        if (environment != nullptr)
            for (int i = 0; i < 27; ++i)
                radiance[i] += core->m_EnvironmentVisibility[probe] * environment->m_Sh[i];
        float* out = p.m_Output + size_t(probe) * 27;
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 9; ++k)
            {
                const float value = radiance[9 * c + k] * kShNormalisation[k];
                // The comparison is exact and must come before the write; the marker then moves by
                // one at most per update, and not at all when the output is unchanged.
                changed = changed || out[9 * c + k] != value;
                out[9 * c + k] = value;
            }
    }
    if (changed)
        ++p.m_UpdateMarker;
}

// data holds four floats a texel, face by face and row by row; the fourth is skipped. resolution
// must be at least 1, which EnqueueUpdateEmissiveEnvironment checks.
void ManagerState::SetEnvironment(Geo::GeoGuid guid, int resolution, const float* data)
{
    EnvironmentData& environment = m_Environments[guid];
    environment.m_Resolution = resolution;
    environment.m_Texels.assign(size_t(resolution) * size_t(resolution) * 6 * 7, 0.0f);
    std::fill(std::begin(environment.m_Sh), std::end(environment.m_Sh), 0.0f);
    environment.m_Version = ++m_EnvironmentCounter;
    for (int face = 0; face < 6; ++face)
        for (int y = 0; y < resolution; ++y)
            for (int x = 0; x < resolution; ++x)
            {
                const size_t index = (size_t(face) * size_t(resolution) + size_t(y)) * size_t(resolution) + size_t(x);
                const float s = 2.0f * (float(x) + 0.5f) / float(resolution) - 1.0f;
                const float t = 2.0f * (float(y) + 0.5f) / float(resolution) - 1.0f;
                // The cube map faces' usual orientation.
                const float faceDirections[6][3] = {{1, -t, -s}, {-1, -t, s}, {s, 1, t},
                                                    {s, -1, -t}, {s, -t, 1}, {-s, -t, -1}};
                float* texel = &environment.m_Texels[7 * index];
                std::memcpy(texel, faceDirections[face], 12);
                Normalise(texel);
                const float edge = 2.0f / float(resolution);
                // Approximate solid angle of the texel, taken at its centre. At resolution 2, 24
                // texels of 1 / 1.5^1.5 sum to 13.06, close to 4π = 12.57.
                texel[3] = edge * edge / std::pow(1.0f + s * s + t * t, 1.5f);
                std::memcpy(texel + 4, data + 4 * index, 12);
                float basis[9];
                ShBasis(texel, basis);
                // Stored without kShNormalisation, since SolveProbeSet applies it once to the sum
                // of entries and environment.
                for (int c = 0; c < 3; ++c)
                    for (int k = 0; k < 9; ++k)
                        environment.m_Sh[9 * c + k] += texel[4 + c] * texel[3] * basis[k];
            }
}
} // namespace Enlighten
