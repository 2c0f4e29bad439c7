#pragma once
// The script side of the text module (assembly
// "VorlaEngine.TextRenderingModule.dll"): Font, with its atlas-rebuilt event
// that native code raises, its size and kind, and the character queries over
// internal calls; the UI vertex, character and line records; TextGenerator
// with its settings record. Main thread.

#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"

#include <cstddef>

namespace VorlaEngineScripts
{
struct FontScript
{
    ObjectScript base;
    DravikObject* m_FontTextureRebuildCallback;
    static constexpr const char* kScriptClassName = "VorlaEngine.Font";
};

// Font's statics: the textureRebuilt event (System.Action`1<VorlaEngine.Font>).
struct FontStatics
{
    DravikObject* textureRebuilt;
};

// VorlaEngine.UIVertex: copied as whole records to and from the native UI
// vertex, so the layout is fixed.
struct UIVertexScript
{
    Vector3Script position;
    Vector3Script normal;
    Color32Script color;
    Vector2Script uv0, uv1, uv2, uv3;
    Vector4Script tangent;
    static constexpr const char* kScriptClassName = "VorlaEngine.UIVertex";
};
static_assert(sizeof(UIVertexScript) == 76);
static_assert(offsetof(UIVertexScript, normal) == 12);
static_assert(offsetof(UIVertexScript, color) == 24);
static_assert(offsetof(UIVertexScript, uv0) == 28);
static_assert(offsetof(UIVertexScript, uv1) == 36);
static_assert(offsetof(UIVertexScript, uv2) == 44);
static_assert(offsetof(UIVertexScript, uv3) == 52);
static_assert(offsetof(UIVertexScript, tangent) == 60);

// VorlaEngine.UICharInfo and VorlaEngine.UILineInfo: the native character and
// line records, copied record by record.
struct UICharInfoScript
{
    Vector2Script cursorPos;
    float charWidth;
    static constexpr const char* kScriptClassName = "VorlaEngine.UICharInfo";
};
static_assert(sizeof(UICharInfoScript) == 12);

struct UILineInfoScript
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
    static constexpr const char* kScriptClassName = "VorlaEngine.UILineInfo";
};
static_assert(sizeof(UILineInfoScript) == 16);

struct TextGenerationSettingsScript
{
    FontScript* font;
    ColorScript color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    int32_t fontStyle;
    int32_t anchor;
    bool alignByGeometry;
    bool resizeTextForBestFit;
    int32_t resizeTextMinSize;
    int32_t resizeTextMaxSize;
    bool updateBounds;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2Script extents;
    Vector2Script pivot;
    bool generateOutOfBounds;
    static constexpr const char* kScriptClassName = "VorlaEngine.TextGenerationSettings";
};

// generateOutOfBounds takes no part.
bool SettingsEqual(const TextGenerationSettingsScript& a, const TextGenerationSettingsScript& b);

// VorlaEngine.TextGenerator: the native record, the last input and its error
// word, and the result lists filled lazily from the record.
struct TextGeneratorScript
{
    DravikObject header;
    void* m_Ptr;
    DravikString* m_LastString;
    TextGenerationSettingsScript m_LastSettings;
    bool m_HasGenerated;
    uint32_t m_LastValid;
    DravikObject* m_Verts;
    DravikObject* m_Characters;
    DravikObject* m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;
    static constexpr const char* kScriptClassName = "VorlaEngine.TextGenerator";
};
static_assert(offsetof(TextGeneratorScript, m_Ptr) == 16);

void TextGeneratorConstruct(TextGeneratorScript* self, int32_t capacity);
void TextGeneratorDispose(TextGeneratorScript* self);
void TextGeneratorInvalidate(TextGeneratorScript* self);
bool TextGeneratorPopulate(TextGeneratorScript* self, DravikString* text, TextGenerationSettingsScript settings);
uint32_t TextGeneratorPopulateWithError(TextGeneratorScript* self, DravikString* text,
                                        TextGenerationSettingsScript settings);
DravikObject* TextGeneratorVerts(TextGeneratorScript* self);
// The vertices verts would hold, read in place: the list's once it was filled
// (scripts may have changed it), the native records otherwise, which leaves
// the list to be filled when asked for. Valid until the next generation.
const UIVertexScript* TextGeneratorVertexRecords(TextGeneratorScript* self, int32_t* count);
int32_t TextGeneratorCharacterCount(TextGeneratorScript* self);
int32_t TextGeneratorLineCount(TextGeneratorScript* self);
} // namespace VorlaEngineScripts

// Registers the classes once; the runtime must have started.
void RegisterTextRenderingModuleScriptClasses();
