#pragma once
// The link between the rich-text engine and its distance-field shaders: the
// property IDs and keyword names (from the UI shader names), the scale
// ratios that keep the effects inside the atlas's distance range, the mesh
// padding a material needs, and whether it masks. Main thread.

#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>
#include <span>

class Material;

namespace Scrivo
{
// What the computations read and write of a material: the engine material
// through NativeMaterialView, or a stand-in.
class MaterialView
{
public:
    virtual ~MaterialView() = default;
    virtual bool HasProperty(Lumaq::FastPropertyName id) = 0;
    virtual float GetFloat(Lumaq::FastPropertyName id) = 0;
    virtual void SetFloat(Lumaq::FastPropertyName id, float value) = 0;
    virtual bool IsKeywordEnabled(const char* keyword) = 0;
};

class NativeMaterialView final : public MaterialView
{
public:
    explicit NativeMaterialView(Material& material) : m_Material(material) {}
    bool HasProperty(Lumaq::FastPropertyName id) override;
    float GetFloat(Lumaq::FastPropertyName id) override;
    void SetFloat(Lumaq::FastPropertyName id, float value) override;
    bool IsKeywordEnabled(const char* keyword) override;

private:
    Material& m_Material;
};

namespace ShaderUtilities
{
struct PropertyIDs
{
    Lumaq::FastPropertyName mainTex, faceColor, faceDilate, underlayOffsetX, underlayOffsetY, underlayDilate, underlaySoftness,
        weightNormal, weightBold, outlineWidth, outlineSoftness, outlineColor, padding, gradientScale, perspectiveFilter,
        textureWidth, textureHeight, glowOffset, glowOuter, envMap, envMatrix, envRotation, clipRect, maskSoftnessX,
        maskSoftnessY, stencilID, stencilComp, scaleRatioA, scaleRatioB, scaleRatioC;
};
// Resolved on first use, then kept.
const PropertyIDs& GetShaderPropertyIDs();

void UpdateShaderRatios(MaterialView& material);
// The bold flag is accepted and not read.
float GetPadding(MaterialView* material, bool enableExtraPadding, bool isBold);
float GetPadding(std::span<MaterialView* const> materials, bool enableExtraPadding, bool isBold);
bool IsMaskingEnabled(MaterialView* material);
} // namespace ShaderUtilities
} // namespace Scrivo
