#pragma once
// SetArraySizes, the first pass over a parsed text, for both rich-text
// components: it executes the tags, finds each character's font asset (the
// weight table, the font and its fallbacks, the sprite asset, the global
// fallbacks, the default font and sprite asset, the missing-glyph character,
// then a space with a warning), its material and each material's character
// count (16383 at most, the rest spilling onto a copy of the material), then
// grows the records, the mesh buffers and the sub-objects so that the layout
// fills them without allocating. What differs between the canvas and the
// world component, here and in the layout, lies behind TextComponentSizing.
// Main thread.

#include "Scripts/Engine/MathScripts.h"

#include <cstdint>

class Mesh;

namespace Scrivo
{
struct TextScript;
struct MaterialReference;

class TextComponentSizing
{
public:
    virtual ~TextComponentSizing() = default;
    // 4, or 8 for a volumetric world text.
    virtual int32_t VerticesPerCharacter(TextScript* text) = 0;
    // The mesh of material 0.
    virtual Mesh* ComponentMesh(TextScript* text) = 0;
    // Sub-object j (j > 0) made when missing and given reference j; its mesh,
    // or null while the component keeps no sub-objects (the mesh info then
    // makes its own). created tells that the sub-object is new.
    virtual Mesh* PrepareSubObject(TextScript* text, int32_t j, const MaterialReference& reference, bool& created) = 0;
    // Sub-objects from index materialCount on show nothing.
    virtual void ClearUnusedSubObjects(TextScript* text, int32_t materialCount) = 0;

    // The layout's differences: 0.1 for a world text seen in perspective,
    // else 1; what an empty text leaves drawn; the factor on the scale
    // packed for the distance-field shader; the rectangle's local corners
    // (bottom-left, top-left, top-right, bottom-right) or null; the upload
    // of the filled buffers.
    virtual float UnitScale(TextScript* text) = 0;
    // Rectangle masking, which the layout switches by the overflow mode
    // only when the wanted state differs.
    virtual bool IsMaskingEnabled(TextScript*) { return false; }
    virtual void SetMasking(TextScript*, bool) {}
    virtual void ClearMesh(TextScript* text) = 0;
    virtual float PackingScale(TextScript* text) = 0;
    virtual const VorlaEngineScripts::Vector3Script* LocalCorners(TextScript* text) = 0;
    virtual void Upload(TextScript* text) = 0;
    // The passes of one rebuild's automatic sizing: the component's counter,
    // which it zeroes before the first pass and every pass raises.
    virtual int32_t& AutoSizeIterations(TextScript* text) = 0;
    // The padding of the sub-object that draws material index (> 0); a
    // component without sub-objects pads nothing.
    virtual float SubObjectPadding(TextScript*, int32_t) { return 0.0f; }
};

// The number of character records; the code points are the text's converted input.
int32_t SetArraySizesFor(TextScript* text, TextComponentSizing& sizing);
} // namespace Scrivo
