#pragma once
// The markup tag parser: one tag read out of a text's code points and
// applied to the layout state that the characters after it are laid out
// with. It draws nothing and never reports: a tag it does not accept returns
// false and its opener is laid out as a character. Main thread.

#include "Scripts/Engine/MathScripts.h"
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/Core/MaterialReference.h"
#include "Scripts/RichText/Core/XmlTagStack.h"
#include "Scripts/RichText/Markup/MarkupTags.h"
#include "Scripts/RichText/Markup/MarkupValues.h"
#include "Scripts/RichText/Markup/SpriteAnimator.h"
#include "Scripts/RichText/Markup/TextInfo.h"

#include <span>

namespace Scrivo
{
enum FontStyles : int32_t
{
    kFontStyleBold = 1,
    kFontStyleItalic = 2,
    kFontStyleUnderline = 4,
    kFontStyleLowerCase = 8,
    kFontStyleUpperCase = 16,
    kFontStyleSmallCaps = 32,
    kFontStyleStrikethrough = 64,
    kFontStyleSuperscript = 128,
    kFontStyleSubscript = 256,
    kFontStyleHighlight = 512,
};

// TextAlignmentOptions values the alignment tag chooses.
enum LineAlignment : int32_t
{
    kLineAlignLeft = 513,
    kLineAlignCenter = 514,
    kLineAlignRight = 516,
    kLineAlignJustified = 520,
    kLineAlignFlush = 528,
};

constexpr int32_t kOverflowPage = 5;
constexpr int32_t kTextElementCharacter = 0;
constexpr int32_t kTextElementSprite = 1;
constexpr float kLineHeightUnset = -32767.0f;

// A stack of values nested by tags, kept in the engine's own array: the
// bottom item is the default, which closing tags never remove.
template<class T>
struct NativeTagStack
{
    dynamic_array<T> items{kMemRichText};
    int32_t index = 0;

    void SetDefault(const T& item)
    {
        if (items.empty())
            items.resize_initialized(16);
        items[0] = item;
        index = 1;
    }
    void Add(const T& item)
    {
        if (static_cast<size_t>(index) < items.size())
            items[index++] = item;
    }
    T Remove()
    {
        --index;
        if (index <= 0)
        {
            index = 1;
            return items.empty() ? T() : items[0];
        }
        return items[index - 1];
    }
    T CurrentItem() const
    {
        if (items.empty())
            return T();
        return index > 0 ? items[index - 1] : items[0];
    }
};

// The material slots in effect, nested by font and material tags.
using MaterialReferenceStack = NativeTagStack<MaterialReference>;

// The layout state a tag changes; the text component holds it. The stacks'
// arrays are the component's.
struct SCV_MarkupState
{
    MarkupTagScratch scratch;

    // Read.
    SCV_FontAsset* m_fontAsset = nullptr;
    int32_t m_fontStyle = 0;
    float m_fontSize = 36.0f;
    float m_marginWidth = 0.0f;
    int32_t m_overflowMode = 0;
    bool m_isOrthographic = false;
    bool m_isParsingText = false;
    int32_t m_characterCount = 0;

    // Written.
    SCV_FontAsset* m_currentFontAsset = nullptr;
    int32_t m_currentFontStyle = 0;
    SCV_BasicXmlTagStack m_fontStyleStack{};
    int32_t m_currentFontWeight = 400;
    SCV_XmlTagStack<int32_t> m_fontWeightStack;
    float m_currentFontSize = 36.0f;
    SCV_XmlTagStack<float> m_sizeStack;
    float m_fontScale = 1.0f;
    float m_fontScaleMultiplier = 1.0f;
    float m_baselineOffset = 0.0f;
    SCV_XmlTagStack<float> m_baselineOffsetStack;
    Color32Script m_markupColor{255, 255, 255, 255};
    SCV_XmlTagStack<Color32Script> m_colorStack;
    Color32Script m_underlineColor{255, 255, 255, 255};
    SCV_XmlTagStack<Color32Script> m_underlineColorStack;
    Color32Script m_strikethroughColor{255, 255, 255, 255};
    SCV_XmlTagStack<Color32Script> m_strikethroughColorStack;
    Color32Script m_highlightColor{255, 255, 255, 255};
    SCV_XmlTagStack<Color32Script> m_highlightColorStack;
    int32_t m_lineAlignment = kLineAlignLeft;
    SCV_XmlTagStack<int32_t> m_lineAlignmentStack;
    float m_xAdvance = 0.0f;
    float m_tagCharacterSpacing = 0.0f;
    float m_monoSpacing = 0.0f;
    float m_tagIndent = 0.0f;
    SCV_XmlTagStack<float> m_indentStack;
    float m_tagLineIndent = 0.0f;
    float m_marginLeft = 0.0f;
    float m_marginRight = 0.0f;
    float m_width = -1.0f;
    float m_lineHeight = kLineHeightUnset;
    bool m_isNonBreakingSpace = false;
    bool m_isIgnoringAlignment = false;
    bool m_isTagParsingSuspended = false;
    VorlaEngineScripts::Matrix4x4Script m_characterMatrix{};
    bool m_isCharacterMatrixSet = false;
    float m_lineOffset = 0.0f;
    int32_t m_pageNumber = 0;
    bool m_isNewPage = false;
    // Inline sprites.
    SCV_SpriteAsset* m_spriteAsset = nullptr;
    SCV_SpriteAsset* m_defaultSpriteAsset = nullptr;
    SCV_SpriteAsset* m_currentSpriteAsset = nullptr;
    int32_t m_spriteIndex = -1;
    Color32Script m_spriteColor{255, 255, 255, 255};
    bool m_tintSprite = false;
    int32_t m_textElementType = kTextElementCharacter;
    SCV_SpriteAnimator* m_spriteAnimator = nullptr;
    // The text's material slots; a sprite takes its asset's. Empty outside a
    // layout that keeps them.
    std::span<MaterialReference> m_materialReferences;
    core::hash_map<int32_t, int32_t>* m_materialReferenceIndexLookup = nullptr;
    int32_t m_currentMaterialIndex = 0;
    Material* m_currentMaterial = nullptr;
    MaterialReferenceStack m_materialReferenceStack;
    SCV_ColorGradient* m_colorGradientPreset = nullptr;
    NativeTagStack<SCV_ColorGradient*> m_colorGradientStack;

    // Links and actions; links are recorded only while laying out.
    const void* m_textComponent = nullptr;
    SCV_TextInfo* m_textInfo = nullptr;
    bool m_isCalculatingPreferredValues = false;
    SCV_XmlTagStack<int32_t> m_actionStack;

    // The last laid-out character's advance, which the end of character
    // spacing takes back; null outside a layout.
    float* m_lastCharacterXAdvance = nullptr;

    // Raised wherever the tag stacks' records may change (a tag, a reset, a
    // restore), so a word-wrap save can skip copying records it already holds.
    uint64_t m_tagStackGeneration = 1;
    void MarkTagStacksChanged() { ++m_tagStackGeneration; }
};

// chars is the 0-terminated code-point buffer, startIndex the index after the
// opener. endIndex is the closer's index once one is reached.
bool ValidateHtmlTag(SCV_MarkupState& state, const int32_t* chars, int32_t length, int32_t startIndex, int32_t& endIndex);
} // namespace Scrivo
