#pragma once
// The layout state of a rich text at a point where a line may break, and
// the measuring pass that finds how large a text needs to be. A line too
// long for its width rewinds to the last saved break point. Saving copies
// the tag stacks' records (their depth and default) but shares their item
// arrays, so a restore rewinds the nesting while items stay where later
// tags left them. Main thread, on the component's own buffers.

#include "Scripts/Engine/MathScripts.h"
#include "Scripts/RichText/Markup/TextInfo.h"
#include "Scripts/RichText/Text/Text.h"

#include <cstdint>

namespace Scrivo
{
struct WordWrapState
{
    int32_t previousWordBreak = 0;
    int32_t totalCharacterCount = 0;
    int32_t visibleCharacterCount = 0;
    int32_t visibleLinkCount = 0;
    int32_t firstCharacterIndex = 0;
    int32_t firstVisibleCharacterIndex = 0;
    int32_t lastVisibleCharacterIndex = 0;
    int32_t lineNumber = 0;
    float maxCapHeight = 0;
    float maxAscender = 0;
    float maxDescender = 0;
    float maxLineAscender = 0;
    float maxLineDescender = 0;
    float startOfLineAscender = 0;
    float xAdvance = 0;
    float preferredWidth = 0;
    float preferredHeight = 0;
    int32_t fontStyle = 0;
    float fontScale = 0;
    float fontScaleMultiplier = 0;
    float currentFontSize = 0;
    float baselineOffset = 0;
    float lineOffset = 0;
    SCV_LineInfo lineInfo;
    Color32Script vertexColor{};
    Color32Script underlineColor{};
    Color32Script strikethroughColor{};
    Color32Script highlightColor{};
    SCV_BasicXmlTagStack basicStyleStack{};
    SCV_XmlTagStack<Color32Script> colorStack;
    SCV_XmlTagStack<Color32Script> underlineColorStack;
    SCV_XmlTagStack<Color32Script> strikethroughColorStack;
    SCV_XmlTagStack<Color32Script> highlightColorStack;
    // The natively held stacks keep their items in the component; only the
    // depth is saved.
    int32_t colorGradientStackIndex = 0;
    SCV_XmlTagStack<float> sizeStack;
    SCV_XmlTagStack<float> indentStack;
    SCV_XmlTagStack<int32_t> fontWeightStack;
    int32_t styleStackIndex = 0;
    SCV_XmlTagStack<float> baselineStack;
    SCV_XmlTagStack<int32_t> actionStack;
    int32_t materialReferenceStackIndex = 0;
    SCV_XmlTagStack<int32_t> lineAlignmentStack;
    int32_t spriteAnimationID = 0;
    SCV_FontAsset* currentFontAsset = nullptr;
    SCV_SpriteAsset* currentSpriteAsset = nullptr;
    Material* currentMaterial = nullptr;
    int32_t currentMaterialIndex = 0;
    Extents meshExtents;
    bool tagNoParsing = false;
    bool isNonBreakingSpace = false;
    // The markup's tag-stack generation the records above were copied at; 0: never.
    uint64_t tagStackGeneration = 0;
};

void SaveWordWrappingState(TextScript* text, WordWrapState& state, int32_t index, int32_t count);
// The same, on the text's state already at hand.
void SaveWordWrappingState(TextScript* text, SCV_TextState& s, WordWrapState& state, int32_t index, int32_t count);
// Sets the character count to the saved count + 1; returns the saved index.
int32_t RestoreWordWrappingState(TextScript* text, WordWrapState& state);

// The base measuring pass: the width and height the parsed text needs at
// the size within marginSize.x. Its restarts (a new size, a narrower
// character width, a soft hyphen taken as a break) run as a loop here.
VorlaEngineScripts::Vector2Script CalculatePreferredValuesBase(TextScript* text, float defaultFontSize,
                                                               VorlaEngineScripts::Vector2Script marginSize, bool ignoreTextAutoSizing);
} // namespace Scrivo
