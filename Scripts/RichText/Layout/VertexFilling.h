#pragma once
// The vertex filling of SCV_Text: completing a laid-out character's four
// vertices (positions, atlas UVs, colours with gradients and tints),
// appending its quad to its material's vertex buffers, and the underline,
// strikethrough and highlight quads appended to the first buffers.
// Decorations that would lie past the buffers' cap are left out. Main
// thread, during the component's layout.

#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstdint>

namespace Scrivo
{
struct TextScript;
struct SCV_TextState;
struct SCV_CharacterInfo;

// On the record of the character being laid out (the markup state's count).
void TextSaveGlyphVertexInfo(TextScript* text, float padding, float stylePadding, VorlaEngineScripts::Color32Script vertexColor);
void TextSaveSpriteVertexInfo(TextScript* text, VorlaEngineScripts::Color32Script vertexColor);
// The quad goes after the buffers' current vertices; indexX4 is not read.
void TextFillCharacterVertexBuffers(TextScript* text, int32_t i, int32_t indexX4);
// A volumetric character adds its back face, the font size times the scale further along z.
void TextFillCharacterVertexBuffers(TextScript* text, int32_t i, int32_t indexX4, bool isVolumetric);
void TextFillSpriteVertexBuffers(TextScript* text, int32_t i, int32_t indexX4);
// The layout passes' forms of the calls above, on a record of the text's
// state they hold already.
void TextSaveRecordGlyphVertexInfo(TextScript* text, SCV_TextState& state, SCV_CharacterInfo& record, float padding, float stylePadding,
                                   VorlaEngineScripts::Color32Script vertexColor);
void TextAppendQuad(TextScript* text, SCV_TextState& state, SCV_CharacterInfo& record, bool isVolumetric);
// Three quads (cap, middle, cap) from start to end; index advances by 12.
// Without an underline glyph, a warning and nothing drawn.
void TextDrawUnderlineMesh(TextScript* text, VorlaEngineScripts::Vector3Script start, VorlaEngineScripts::Vector3Script end, int32_t& index,
                           float startScale, float endScale, float maxScale, float sdfScale,
                           VorlaEngineScripts::Color32Script underlineColor);
// One quad; index advances by 4.
void TextDrawTextHighlight(TextScript* text, VorlaEngineScripts::Vector3Script start, VorlaEngineScripts::Vector3Script end, int32_t& index,
                           VorlaEngineScripts::Color32Script highlightColor);
// (T(x * 511) * 4096 + T(y * 511), scale), T truncating toward zero.
VorlaEngineScripts::Vector2Script PackUV(float x, float y, float scale);
} // namespace Scrivo
