#pragma once
// FontData: the typographic settings of a UI text, a plain serializable
// record. Its properties store without checks; only loading clamps the sizes.
// Main thread.

#include "Scripts/Engine/TextRenderingModuleScripts.h"

namespace UIScripts
{
struct FontDataScript
{
    DravikObject header;
    VorlaEngineScripts::FontScript* m_Font;
    int32_t m_FontSize;
    int32_t m_FontStyle;
    bool m_BestFit;
    int32_t m_MinSize;
    int32_t m_MaxSize;
    int32_t m_Alignment;
    bool m_AlignByGeometry;
    bool m_RichText;
    int32_t m_HorizontalOverflow;
    int32_t m_VerticalOverflow;
    float m_LineSpacing;
    static constexpr const char* kScriptClassName = "VorlaEngine.UI.FontData";
};

// A new record with the defaults of a new text: size 14, best fit between 10
// and 40, upper left, rich text, wrapping, line spacing 1.
FontDataScript* FontDataDefault();
// Sizes into 0..300, the best-fit minimum up to the size, the maximum from it.
void FontDataOnAfterDeserialize(FontDataScript* data);
} // namespace UIScripts
