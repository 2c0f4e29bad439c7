#pragma once
// What the canvas and the world rich-text components do alike once the
// difference (canvas renderer or mesh filter, UI scheduler or camera
// pre-cull) is settled: the owed layout of a pre-render pass, the
// distance-field scale rewrite, material padding and masking tests, the
// rectangle's margins and corners, compound bounds and the sub-object slots.
// Main thread.

#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstdint>

class Material;

namespace VorlaEngineScripts
{
struct ObjectScript;
struct TransformScript;
}

namespace Scrivo
{
struct TextScript;

// A pre-render pass that found a property or the layout changed: padding
// when flagged, a parse when flagged or cut last time, the auto-size start
// size, the size search and change flags reset, then GenerateTextMesh.
void TextRunOwedLayout(TextScript* text);

// Writes scale x record scale x (1 - width reduction) into the second
// coordinates' y of every visible glyph (negated for bold in the main face);
// sprites keep theirs. Nothing is uploaded.
void TextWriteSDFScale(TextScript* text, float scale);

// Null for null and for a destroyed material.
Material* NativeMaterialOf(VorlaEngineScripts::ObjectScript* material);
// Both alive and of one instance ID.
bool SameEngineObject(VorlaEngineScripts::ObjectScript* a, VorlaEngineScripts::ObjectScript* b);
// The mesh padding a material needs with the text's extra padding and bold use; 0 without one.
float TextMaterialPadding(TextScript* text, VorlaEngineScripts::ObjectScript* material);
// The material's shader clips to the rectangle (a mask keyword on).
bool MaterialClipsToRect(VorlaEngineScripts::ObjectScript* material);
bool MaterialIsDistanceField(VorlaEngineScripts::ObjectScript* material);

// The environment map's turn: TRS of no move, the material's rotation
// vector as Euler angles in degrees, unit scale.
VorlaEngineScripts::Matrix4x4Script EnvironmentMatrixOf(VorlaEngineScripts::ObjectScript* material);

// The rectangle's local corners into corners (Vector3[4]), returned; the
// rect transform fetched again when the cached one is gone.
DravikArray* TextFillLocalCorners(TextScript* text, DravikArray* corners);
// Margin width and height from the rectangle and m_margin, then the corners.
void TextComputeMarginSizeInto(TextScript* text, DravikArray* corners);

VorlaEngineScripts::BoundsScript MeshBoundsOf(VorlaEngineScripts::ObjectScript* mesh);
void RecalculateMeshBounds(VorlaEngineScripts::ObjectScript* mesh);
// Grows a compound box in x and y by another mesh's box.
struct CompoundBox
{
    explicit CompoundBox(const VorlaEngineScripts::BoundsScript& own);
    void Add(const VorlaEngineScripts::BoundsScript& other);
    // Centre (min + max) / 2 with the own box's z, no depth.
    VorlaEngineScripts::BoundsScript Result() const;
    float minX, minY, maxX, maxY, z;
};

// The transform's changed flag, set by the engine and cleared by scripts.
bool TransformHasChanged(VorlaEngineScripts::TransformScript* transform);
void ClearTransformChanged(VorlaEngineScripts::TransformScript* transform);
VorlaEngineScripts::Vector3Script LossyScale(VorlaEngineScripts::TransformScript* transform);

// A text's sub-object i (> 0) as the material lists see it; a missing one
// answers null and false.
class SubObjectMaterials
{
public:
    virtual ~SubObjectMaterials() = default;
    virtual bool Exists(int32_t i) = 0;
    // The child's own instance (its material getter).
    virtual VorlaEngineScripts::ObjectScript* Instance(int32_t i) = 0;
    virtual VorlaEngineScripts::ObjectScript* Shared(int32_t i) = 0;
    virtual bool UsesDefaultMaterial(int32_t i) = 0;
    virtual void SetShared(int32_t i, VorlaEngineScripts::ObjectScript* material) = 0;
};
// The text's material count, at least 1.
int32_t TextMaterialCount(TextScript* text);
// m_fontMaterials sized to the count: entry 0 = own, entry i = sub-object
// i's instance; m_fontSharedMaterials then names the same array.
DravikArray* TextFillMaterials(TextScript* text, VorlaEngineScripts::ObjectScript* own, SubObjectMaterials& subs);
// m_fontSharedMaterials sized to the count: entry 0 = m_sharedMaterial, entry i = sub-object i's shared material.
DravikArray* TextFillSharedMaterials(TextScript* text, SubObjectMaterials& subs);
// Takes each material only for the atlas it was made for: entry 0 when its
// main texture is the shared material's (then m_sharedMaterial and
// acceptOwn(material)), entry i when it is sub-object i's and that one still
// uses its default material. A short array or a null entry raises (index,
// null reference) with the entries before it applied.
void TextApplySharedMaterials(TextScript* text, DravikArray* materials, SubObjectMaterials& subs,
                              void (*acceptOwn)(TextScript* text, VorlaEngineScripts::ObjectScript* material));

// Entry index (> 0) of a sub-object array, or null (also for a destroyed one).
DravikObject* SubObjectAt(DravikArray* array, int32_t index);
// Stores entry index, growing the array (of klass) to the next power of two above index + 1.
void SetSubObjectAt(DravikArray*& array, DravikClass* klass, int32_t index, DravikObject* sub);
} // namespace Scrivo
