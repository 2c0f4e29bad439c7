#pragma once
// Text: the UI graphic that draws a string with a font through the text
// generator. Its settings live in a FontData record; the generator's glyph
// quads become the graphic's mesh, scaled to canvas units with the whole
// block moved onto the pixel grid. It reports its preferred size to layout
// and redraws when its font's glyph atlas is rebuilt. Main thread.

#include "Scripts/Engine/TextRenderingModuleScripts.h"
#include "Scripts/UI/FontData.h"
#include "Scripts/UI/Image.h"

namespace UIScripts
{
struct TextScript
{
    ImageBaseScript base;
    FontDataScript* m_FontData;
    DravikString* m_Text;
    VorlaEngineScripts::TextGeneratorScript* m_CachedGenerator;
    VorlaEngineScripts::TextGeneratorScript* m_CachedLayoutGenerator;
    bool m_SuppressFontRebuild;
    DravikArray* m_QuadVerts;   // UIVertex[4]
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.Text";
};

VorlaEngineScripts::FontScript* TextFont(TextScript* text);
// Untracks under the old font, tracks under the new one, then all dirty.
void TextSetFont(TextScript* text, VorlaEngineScripts::FontScript* font);
// Through the overridable text property.
void TextSetText(TextScript* text, DravikString* value);
void TextSetFontSize(TextScript* text, int32_t size);
void TextSetAlignment(TextScript* text, int32_t anchor);
float TextPixelsPerUnit(TextScript* text);
VorlaEngineScripts::TextGenerationSettingsScript TextGetGenerationSettings(TextScript* text, VorlaEngineScripts::Vector2Script extents);
VorlaEngineScripts::Vector2Script TextGetTextAnchorPivot(int32_t anchor);
VorlaEngineScripts::TextGeneratorScript* TextCachedGenerator(TextScript* text);
// The generator's vertices into the helper (the last quad is never drawn).
void TextPopulateMesh(TextScript* text, VertexHelperScript* vh);
void TextFontTextureChanged(TextScript* text);
void TextAssignDefaultFont(TextScript* text);
float TextPreferredWidth(TextScript* text);
float TextPreferredHeight(TextScript* text);
} // namespace UIScripts
