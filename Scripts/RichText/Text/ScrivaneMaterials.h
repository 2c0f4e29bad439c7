#pragma once
// The world text's font loading, materials, rectangle masking and shader
// property setters: material 0 is the renderer's shared material, an
// instance is made on the first per-text shader change, and the text clips
// itself through the clip rectangle and the mask keywords of its material.
// The slots of Scrivane's class table. Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/RichText/Text/TextComponentCommon.h"

#include <cstdint>

struct DravikArray;

namespace VorlaEngineScripts
{
struct ObjectScript;
}

namespace Scrivo
{
struct ScrivaneScript;

// The world text's children as the material lists and array sizing see them.
class WorldSubMaterials final : public SubObjectMaterials
{
public:
    explicit WorldSubMaterials(ScrivaneScript* text) : m_Self(text) {}
    bool Exists(int32_t i) override;
    VorlaEngineScripts::ObjectScript* Instance(int32_t i) override;
    VorlaEngineScripts::ObjectScript* Shared(int32_t i) override;
    bool UsesDefaultMaterial(int32_t i) override;
    void SetShared(int32_t i, VorlaEngineScripts::ObjectScript* material) override;
    void SetDefaultMaterialFlag(int32_t i, bool isDefault) override;
    void SetAssets(int32_t i, SCV_FontAsset* font, SCV_SpriteAsset* sprites) override;
    void SetFallback(int32_t i, VorlaEngineScripts::ObjectScript* material, VorlaEngineScripts::ObjectScript* source) override;

private:
    ScrivaneScript* m_Self;
};

void ScrivaneLoadFontAsset(ScrivaneScript* text);
void ScrivaneSetSharedMaterial(ScrivaneScript* text, VorlaEngineScripts::ObjectScript* material);
VorlaEngineScripts::ObjectScript* ScrivaneGetMaterial(ScrivaneScript* text, VorlaEngineScripts::ObjectScript* material);
DravikArray* ScrivaneGetMaterials(ScrivaneScript* text, DravikArray* ignored);
DravikArray* ScrivaneGetSharedMaterials(ScrivaneScript* text);
void ScrivaneSetSharedMaterials(ScrivaneScript* text, DravikArray* materials);
float ScrivaneGetPaddingForMaterial(ScrivaneScript* text);
float ScrivaneGetPaddingForMaterialOf(ScrivaneScript* text, VorlaEngineScripts::ObjectScript* material);
void ScrivaneUpdateMeshPadding(ScrivaneScript* text);
void ScrivaneUpdateMaterial(ScrivaneScript* text);

int32_t ScrivaneGetMaskType(ScrivaneScript* text);
void ScrivaneSetMaskType(ScrivaneScript* text, int32_t type);
void ScrivaneSetMask(ScrivaneScript* text, int32_t type);
void ScrivaneSetMaskWith(ScrivaneScript* text, int32_t type, VorlaEngineScripts::Vector4Script coordinates);
void ScrivaneSetMaskWithSoftness(ScrivaneScript* text, int32_t type, VorlaEngineScripts::Vector4Script coordinates, float softX, float softY);
void ScrivaneSetMaskCoordinates(ScrivaneScript* text, VorlaEngineScripts::Vector4Script coordinates);
void ScrivaneSetMaskCoordinatesWithSoftness(ScrivaneScript* text, VorlaEngineScripts::Vector4Script coordinates, float softX, float softY);
void ScrivaneEnableMasking(ScrivaneScript* text);
void ScrivaneDisableMasking(ScrivaneScript* text);
void ScrivaneUpdateMask(ScrivaneScript* text);

void ScrivaneSetFaceColor(ScrivaneScript* text, VorlaEngineScripts::Color32Script color);
void ScrivaneSetOutlineColor(ScrivaneScript* text, VorlaEngineScripts::Color32Script color);
void ScrivaneSetOutlineThickness(ScrivaneScript* text, float thickness);
void ScrivaneSetShaderDepth(ScrivaneScript* text);
void ScrivaneSetCulling(ScrivaneScript* text);
void ScrivaneSetPerspectiveCorrection(ScrivaneScript* text);
void ScrivaneUpdateEnvMapMatrix(ScrivaneScript* text);
} // namespace Scrivo
