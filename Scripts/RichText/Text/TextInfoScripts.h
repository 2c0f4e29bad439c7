#pragma once
// Scrivo.SCV_TextInfo as scripts see it: the counts and the record arrays of
// a text's layout, value-type records in managed arrays, copied from the
// native layout result. A text's own record is copied again after each of its
// layouts once a script has asked for it, and reused: its arrays are
// reallocated only when the native ones change length. Only the entries in
// use are copied; the ones past a count are stale, as natively. Scripts read
// these copies: what they write stays in the copies. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/ObjectScripts.h"

#include <cstddef>
#include <span>

namespace Scrivo
{
struct SCV_TextInfo;
struct TextScript;
struct TextElementScript;
struct FontAssetScript;
struct SpriteAssetScript;

struct TextInfoScript
{
    DravikObject header;
    TextScript* textComponent;
    int32_t characterCount;
    int32_t spriteCount;
    int32_t spaceCount;
    int32_t wordCount;
    int32_t linkCount;
    int32_t lineCount;
    int32_t pageCount;
    int32_t materialCount;
    DravikArray* characterInfo;    // SCV_CharacterInfo[]
    DravikArray* wordInfo;         // SCV_WordInfo[]
    DravikArray* linkInfo;         // SCV_LinkInfo[]
    DravikArray* lineInfo;         // SCV_LineInfo[]
    DravikArray* pageInfo;         // SCV_PageInfo[]
    DravikArray* meshInfo;         // SCV_MeshInfo[]
    DravikArray* cachedMeshInfo;   // SCV_MeshInfo[]; null until the native side made its copy
};

struct VertexRecordScript
{
    VorlaEngineScripts::Vector3Script position;
    VorlaEngineScripts::Vector2Script uv, uv2, uv4;
    VorlaEngineScripts::Color32Script color;
};

struct CharacterInfoScript
{
    char16_t character;
    int32_t index;
    int32_t elementType;
    TextElementScript* textElement;
    FontAssetScript* fontAsset;
    SpriteAssetScript* spriteAsset;
    int32_t spriteIndex;
    VorlaEngineScripts::ObjectScript* material;
    int32_t materialReferenceIndex;
    bool isUsingAlternateTypeface;
    float pointSize;
    int32_t lineNumber;
    int32_t pageNumber;
    int32_t vertexIndex;
    VertexRecordScript vertex_TL, vertex_BL, vertex_TR, vertex_BR;
    VorlaEngineScripts::Vector3Script topLeft, bottomLeft, topRight, bottomRight;
    float origin, ascender, baseLine, descender, xAdvance, aspectRatio, scale;
    VorlaEngineScripts::Color32Script color, underlineColor, strikethroughColor, highlightColor;
    int32_t style;
    bool isVisible;
};

struct WordInfoScript
{
    TextScript* textComponent;
    int32_t firstCharacterIndex, lastCharacterIndex, characterCount;
};

struct LinkInfoScript
{
    TextScript* textComponent;
    int32_t hashCode, linkIdFirstCharacterIndex, linkIdLength, linkTextfirstCharacterIndex, linkTextLength;
    DravikArray* linkID;   // char[]
};

struct ExtentsScript
{
    VorlaEngineScripts::Vector2Script min, max;
};

struct LineInfoScript
{
    int32_t controlCharacterCount, characterCount, visibleCharacterCount, spaceCount, wordCount;
    int32_t firstCharacterIndex, firstVisibleCharacterIndex, lastCharacterIndex, lastVisibleCharacterIndex;
    float length, lineHeight, ascender, baseline, descender, maxAdvance, width, marginLeft, marginRight;
    int32_t alignment;
    ExtentsScript lineExtents;
};

struct PageInfoScript
{
    int32_t firstCharacterIndex, lastCharacterIndex;
    float ascender, baseLine, descender;
};

struct MeshInfoScript
{
    VorlaEngineScripts::ObjectScript* mesh;
    int32_t vertexCount;
    DravikArray* vertices;   // Vector3[]
    DravikArray* normals;    // Vector3[]
    DravikArray* tangents;   // Vector4[]
    DravikArray* uvs0;       // Vector2[]
    DravikArray* uvs2;       // Vector2[]
    DravikArray* colors32;   // Color32[]
    DravikArray* triangles;  // int[]
};

std::span<const DravikClassDefinition> GetTextInfoScriptClasses();

// A new script record of the layout result, arrays and all; null for null.
TextInfoScript* NewTextInfoScript(TextScript* text, const SCV_TextInfo* info);
// The counts and the owner alone.
void CopyTextInfoCounts(TextInfoScript& record, TextScript* text, const SCV_TextInfo& info);
// Copies the layout result into the record, reusing its arrays.
void CopyTextInfoScript(TextInfoScript& record, TextScript* text, const SCV_TextInfo& info);
// SCV_Text.ResizeInternalArray<T>: the power of two above the length, keeping the elements.
void TextResizeInternalArray(std::span<DravikClass* const> types, TextScript* text, DravikArray*& array);
// After a layout: the text's own record, when it has one, from its layout.
void RefreshTextInfoScript(TextScript* text);
} // namespace Scrivo
