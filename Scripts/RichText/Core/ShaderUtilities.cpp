/*
 * Works out how far text geometry must be padded so that outline, glow and underlay have room. For
 * distance-field materials both GetPadding overloads call UpdateShaderRatios, which writes the
 * scale ratios into the material, and then read them back to scale each effect; asking for a
 * padding therefore changes the material. Effects are summed as fractions of the gradient scale,
 * capped at 1 and multiplied by that scale at the end. Materials are reached through MaterialView,
 * and property IDs come from one table that is resolved once.
 */
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Core/TextUtilities.h"

#include "Runtime/Shaders/Material.h"
#include "Runtime/UI/UIShaderNames.h"

#include <algorithm>
#include <cmath>

namespace Scrivo
{
using Lumaq::FastPropertyName;

bool NativeMaterialView::HasProperty(FastPropertyName id)
{
    return m_Material.HasProperty(id);
}

float NativeMaterialView::GetFloat(FastPropertyName id)
{
    return m_Material.GetFloat(id);
}

// Writes straight to the wrapped material, so ratios set through a view remain after the view is
// gone.
void NativeMaterialView::SetFloat(FastPropertyName id, float value)
{
    m_Material.SetFloat(id, value);
}

bool NativeMaterialView::IsKeywordEnabled(const char* keyword)
{
    return m_Material.IsKeywordEnabled(keyword);
}

namespace ShaderUtilities
{
namespace
{
constexpr float kClamp = 1.0f;

// A property the shader lacks counts as 0, so its effect drops out of the sums.
float Read(MaterialView& m, FastPropertyName id)
{
    return m.HasProperty(id) ? m.GetFloat(id) : 0.0f;
}

// One padding per side, as a fraction of the gradient scale. The zero start means that without an
// underlay only the lower bound in Finish decides the sides.
struct Vec4
{
    float v[4] = {0, 0, 0, 0};
    float Max() const { return std::max(std::max(v[0], v[1]), std::max(v[2], v[3])); }
};

// Clamps every component to u below and 1 above after adding the extra padding.
void Finish(Vec4& p, float u, float extra)
{
    for (float& c : p.v)
    {
        // The lower bound comes before the extra and the cap comes last. With u 0.3 and no extra,
        // a side of 0.1 becomes 0.3; with an extra of 4 it reaches 4.3 and is cut to 1.
        c = std::max(c, u);
        c = std::min(c + extra, 1.0f);
    }
}
} // namespace

const PropertyIDs& GetShaderPropertyIDs()
{
    // The lambda runs once, when the static is initialised. A field added to PropertyIDs needs its
    // own line here, or it keeps its default value.
    static const PropertyIDs ids = [] {
        PropertyIDs p;
        p.mainTex = FastPropertyName(UI::kMainTex);
        p.faceColor = FastPropertyName(UI::kFaceColor);
        p.faceDilate = FastPropertyName(UI::kFaceDilate);
        p.underlayOffsetX = FastPropertyName(UI::kUnderlayOffsetX);
        p.underlayOffsetY = FastPropertyName(UI::kUnderlayOffsetY);
        p.underlayDilate = FastPropertyName(UI::kUnderlayDilate);
        p.underlaySoftness = FastPropertyName(UI::kUnderlaySoftness);
        p.weightNormal = FastPropertyName(UI::kWeightNormal);
        p.weightBold = FastPropertyName(UI::kWeightBold);
        p.outlineWidth = FastPropertyName(UI::kOutlineWidth);
        p.outlineSoftness = FastPropertyName(UI::kOutlineSoftness);
        p.outlineColor = FastPropertyName(UI::kOutlineColor);
        p.padding = FastPropertyName(UI::kPadding);
        p.gradientScale = FastPropertyName(UI::kGradientScale);
        p.perspectiveFilter = FastPropertyName(UI::kPerspectiveCorrection);
        p.textureWidth = FastPropertyName(UI::kTextureWidth);
        p.textureHeight = FastPropertyName(UI::kTextureHeight);
        p.glowOffset = FastPropertyName(UI::kGlowOffset);
        p.glowOuter = FastPropertyName(UI::kGlowOuter);
        p.envMap = FastPropertyName(UI::kEnvironmentMap);
        p.envMatrix = FastPropertyName(UI::kEnvironmentMatrix);
        p.envRotation = FastPropertyName(UI::kEnvironmentRotation);
        p.clipRect = FastPropertyName(UI::kMaskRect);
        p.maskSoftnessX = FastPropertyName(UI::kMaskSoftnessX);
        p.maskSoftnessY = FastPropertyName(UI::kMaskSoftnessY);
        p.stencilID = FastPropertyName(UI::kStencilRef);
        p.stencilComp = FastPropertyName(UI::kStencilComp);
        p.scaleRatioA = FastPropertyName(UI::kScaleRatioA);
        p.scaleRatioB = FastPropertyName(UI::kScaleRatioB);
        p.scaleRatioC = FastPropertyName(UI::kScaleRatioC);
        return p;
    }();
    return ids;
}

// Each ratio shrinks its effect once the effect's sum t passes 1; below that, t stays at 1 and
// only the clamp reduces the ratio. The ratios-off keyword sets them to 1. Glow and underlay are
// checked for first, while the other properties are read without a check.
void UpdateShaderRatios(MaterialView& m)
{
    const PropertyIDs& id = GetShaderPropertyIDs();
    const bool off = m.IsKeywordEnabled(UI::kRatiosOffKeyword);
    const float gs = m.GetFloat(id.gradientScale);
    const float d = m.GetFloat(id.faceDilate);
    const float o = m.GetFloat(id.outlineWidth);
    const float s = m.GetFloat(id.outlineSoftness);
    // The heavier of the two weights is used, so one ratio serves normal and bold text.
    const float w = std::max(m.GetFloat(id.weightNormal), m.GetFloat(id.weightBold)) * 0.25f;
    const float r = d + w;
    float t = std::max(1.0f, s + (o + r));
    // With gradient scale 10, dilate 0, weights 0 and 0.8, outline 0.5 and softness 0.5, w is 0.2,
    // t is 1.2 and the ratio is 9 / 12 = 0.75.
    m.SetFloat(id.scaleRatioA, off ? 1.0f : (gs - kClamp) / (gs * t));
    if (m.HasProperty(id.glowOffset))
    {
        t = std::max(1.0f, m.GetFloat(id.glowOffset) + m.GetFloat(id.glowOuter));
        // Dilate and weight use up part of the range before the glow gets any. Continuing the
        // numbers, r 0.2 leaves 9 - 1.8 = 7.2, and a glow sum of 1 gives 0.72. The max stops the
        // ratio at 0 when r exceeds 1.
        m.SetFloat(id.scaleRatioB, off ? 1.0f : std::max(0.0f, gs - kClamp - r * (gs - kClamp)) / (gs * t));
    }
    if (m.HasProperty(id.underlayOffsetX))
    {
        const float x = std::fabs(m.GetFloat(id.underlayOffsetX));
        const float y = std::fabs(m.GetFloat(id.underlayOffsetY));
        t = std::max(1.0f, std::max(x, y) + m.GetFloat(id.underlayDilate) + m.GetFloat(id.underlaySoftness));
        m.SetFloat(id.scaleRatioC, off ? 1.0f : std::max(0.0f, gs - kClamp - r * (gs - kClamp)) / (gs * t));
    }
}

float GetPadding(MaterialView* material, bool enableExtraPadding, bool)
{
    const PropertyIDs& id = GetShaderPropertyIDs();
    if (material == nullptr)
        return 0;
    MaterialView& m = *material;
    int32_t extra = enableExtraPadding ? 4 : 0;
    // Without a gradient scale there are no effects to measure: the result is a whole number, so a
    // padding property of 2.7 with extra padding gives 4 + 2 = 6.
    if (!m.HasProperty(id.gradientScale))
    {
        // A material's padding is outside data: the truncation and the sum
        // stay defined for any value.
        if (m.HasProperty(id.padding))
            extra = static_cast<int32_t>(static_cast<uint32_t>(extra) + static_cast<uint32_t>(TruncateToInt(m.GetFloat(id.padding))));
        return static_cast<float>(extra);
    }
    // Must run before the reads below, which would otherwise use the ratios of earlier property
    // values.
    UpdateShaderRatios(m);
    const float a = Read(m, id.scaleRatioA);
    const float d = Read(m, id.faceDilate) * a;
    const float s = Read(m, id.outlineSoftness) * a;
    const float o = Read(m, id.outlineWidth) * a;
    float u = d + (s + o);
    if (m.HasProperty(id.glowOffset) && m.IsKeywordEnabled(UI::kGlowKeyword))
    {
        const float b = Read(m, id.scaleRatioB);
        // Glow and outline overlap, so the larger reach counts and not their sum.
        u = std::max(u, d + Read(m, id.glowOffset) * b + Read(m, id.glowOuter) * b);
    }
    Vec4 p;
    if (m.HasProperty(id.underlaySoftness) && m.IsKeywordEnabled(UI::kUnderlayKeyword))
    {
        const float c = Read(m, id.scaleRatioC);
        const float x = Read(m, id.underlayOffsetX) * c;
        const float y = Read(m, id.underlayOffsetY) * c;
        const float q = d + Read(m, id.underlayDilate) * c + Read(m, id.underlaySoftness) * c;
        // The offset moves the underlay, taking room from one side and adding it to the opposite
        // one. With q 0.36, x 0.36 and y 0 the sides are 0, 0.36, 0.72 and 0.36.
        p.v[0] = std::max(0.0f, q - x);
        p.v[1] = std::max(0.0f, q - y);
        p.v[2] = std::max(0.0f, q + x);
        p.v[3] = std::max(0.0f, q + y);
    }
    Finish(p, u, static_cast<float>(extra));
    const float gs = m.GetFloat(id.gradientScale);
    for (float& c : p.v)
        c *= gs;
    // The widest side is used for all four. A fraction of 0.75 at gradient scale 10 gives 7.5 +
    // 0.5 = 8.
    return p.Max() + 0.5f;
}

float GetPadding(std::span<MaterialView* const> materials, bool enableExtraPadding, bool)
{
    const PropertyIDs& id = GetShaderPropertyIDs();
    // An empty list has no first material to read: nothing to pad.
    if (materials.empty() || materials[0] == nullptr)
        return 0;
    const float extra = enableExtraPadding ? 4.0f : 0.0f;
    MaterialView& first = *materials[0];
    // The first material decides for the whole list, and its padding is added without truncation:
    // 2.7 with the extra gives 6.7.
    if (first.HasProperty(id.padding))
        return extra + first.GetFloat(id.padding);
    Vec4 p;
    // These live outside the loop, so a material that lacks a property is computed with the last
    // value read from an earlier one.
    float a = 0, d = 0, s = 0, o = 0, b = 0, g1 = 0, g2 = 0, c = 0;
    for (MaterialView* material : materials)
    {
        if (material == nullptr)
            continue;
        MaterialView& m = *material;
        UpdateShaderRatios(m);
        if (m.HasProperty(id.scaleRatioA))
            a = m.GetFloat(id.scaleRatioA);
        if (m.HasProperty(id.faceDilate))
            d = m.GetFloat(id.faceDilate) * a;
        if (m.HasProperty(id.outlineSoftness))
            s = m.GetFloat(id.outlineSoftness) * a;
        if (m.HasProperty(id.outlineWidth))
            o = m.GetFloat(id.outlineWidth) * a;
        float u = d + (s + o);
        if (m.HasProperty(id.glowOffset) && m.IsKeywordEnabled(UI::kGlowKeyword))
        {
            if (m.HasProperty(id.scaleRatioB))
                b = m.GetFloat(id.scaleRatioB);
            g1 = m.GetFloat(id.glowOffset) * b;
            g2 = Read(m, id.glowOuter) * b;
        }
        u = std::max(u, d + g1 + g2);
        if (m.HasProperty(id.underlaySoftness) && m.IsKeywordEnabled(UI::kUnderlayKeyword))
        {
            if (m.HasProperty(id.scaleRatioC))
                c = m.GetFloat(id.scaleRatioC);
            const float x = Read(m, id.underlayOffsetX) * c;
            const float y = Read(m, id.underlayOffsetY) * c;
            const float q = d + Read(m, id.underlayDilate) * c + m.GetFloat(id.underlaySoftness) * c;
            // The sides also carry over, so each one keeps the largest reach found in the list so
            // far.
            p.v[0] = std::max(p.v[0], q - x);
            p.v[1] = std::max(p.v[1], q - y);
            p.v[2] = std::max(p.v[2], q + x);
            p.v[3] = std::max(p.v[3], q + y);
        }
        Finish(p, u, extra);
    }
    // The fractions of all materials are scaled by the first one's gradient scale, so the list is
    // expected to share it.
    const float gs = first.GetFloat(id.gradientScale);
    for (float& component : p.v)
        component *= gs;
    return p.Max() + 0.25f;
}

bool IsMaskingEnabled(MaterialView* material)
{
    if (material == nullptr || !material->HasProperty(GetShaderPropertyIDs().clipRect))
        return false;
    // Any one of the three keywords is enough, but only on a shader that has the clip rectangle.
    return material->IsKeywordEnabled(UI::kMaskSoftKeyword) || material->IsKeywordEnabled(UI::kMaskHardKeyword) ||
           material->IsKeywordEnabled(UI::kMaskTextureKeyword);
}
} // namespace ShaderUtilities
} // namespace Scrivo
