#pragma once
// The world text's font loading, materials, rectangle masking and shader
// property setters: material 0 is the renderer's shared material, an
// instance is made on the first per-text shader change, and the text clips
// itself through the clip rectangle and the mask keywords of its material.
// The slots of Scrivane's class table. Main thread.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstdint>

struct DravikArray;

namespace VorlaEngineScripts
{
struct ObjectScript;
}

namespace Scrivo
{
struct ScrivaneScript;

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
