#pragma once
// SCV_Text: the abstract base of the rich-text components, on MaskableGraphic.
// It owns one text's stored settings, its input buffers, the markup parser's
// and the layout's scratch state and the layout results; it builds no mesh.
// Setters record what changed (m_havePropertiesChanged, m_isCalculateSizeRequired,
// m_isInputParsingRequired) and ask the graphic for rebuilds; a concrete
// component converts, lays out and fills its mesh through the slots below.
// Stored and managed-visible fields live in the script object; the run-time
// state the parser, the input pipeline and the layout read and write lives
// once, natively, in SCV_TextState. Main thread.

#include "Platform/ManagedRuntime/DravikMetadata.h"
#include "Platform/ManagedRuntime/DravikObject.h"
#include "Scripts/Engine/GeometryScripts.h"
#include "Scripts/Engine/MathScripts.h"
#include "Scripts/Engine/GameObjectScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Markup/MarkupParser.h"
#include "Scripts/RichText/Markup/MarkupValues.h"
#include "Scripts/RichText/Markup/TextInput.h"
#include "Scripts/UI/Core/MaskableGraphic.h"

#include <span>
#include <string>
#include <string_view>

namespace Scrivo
{
struct TextScript;
struct TextInfoScript;

// The four corner colours of a text: a stored value type.
struct VertexGradientScript
{
    VorlaEngineScripts::ColorScript topLeft, topRight, bottomLeft, bottomRight;
};

// A gradient preset asset, found by name under the settings' presets folder.
struct ColorGradientScript
{
    VorlaEngineScripts::ScriptableObjectScript base;
    VorlaEngineScripts::ColorScript topLeft, topRight, bottomLeft, bottomRight;
    SCV_ColorGradient* native;   // no field: made on first use
};

// Run-time state of one text, written by the parser, the input pipeline and
// the layout; made by the constructor, freed when the component goes.
struct SCV_TextState
{
    SCV_MarkupState markup;          // parser state: its "read" inputs are copied from the stored fields before a pass
    SCV_TextInput input;             // code points, m_inputCharArray, style stack
    SCV_TextInfo textInfo;           // the last layout's records
    dynamic_array<MaterialReference> materialReferences{kMemRichText};   // 32 slots
    core::hash_map<int32_t, int32_t> materialReferenceIndexLookup{kMemRichText};
    MaterialReference currentMaterialReference;
    SCV_SpriteAnimator spriteAnimator;   // the native player of the text's animated sprites
    // The measuring pass's own character records, so measuring leaves the
    // last layout's records alone.
    dynamic_array<SCV_CharacterInfo> internalCharacterInfo{kMemRichText};

    // Layout scratch (written by the layout pass).
    int32_t m_totalCharacterCount = 0;
    int32_t m_firstCharacterOfLine = 0;
    int32_t m_firstVisibleCharacterOfLine = 0;
    int32_t m_lastCharacterOfLine = 0;
    int32_t m_lastVisibleCharacterOfLine = 0;
    int32_t m_lineNumber = 0;
    int32_t m_lineVisibleCharacterCount = 0;
    float m_maxAscender = 0.0f;
    float m_maxCapHeight = 0.0f;
    float m_maxDescender = 0.0f;
    float m_maxLineAscender = 0.0f;
    float m_maxLineDescender = 0.0f;
    float m_startOfLineAscender = 0.0f;
    VorlaEngineScripts::Vector2Script m_meshExtentsMin{0.0f, 0.0f};
    VorlaEngineScripts::Vector2Script m_meshExtentsMax{0.0f, 0.0f};
    float m_padding = 0.0f;
    int32_t m_spriteCount = 0;
    int32_t m_spriteAnimationId = 0;
    const SCV_Glyph* m_cachedTextElement = nullptr;
    const SCV_Glyph* m_cachedUnderlineGlyph = nullptr;
    const SCV_Glyph* m_cachedEllipsisGlyph = nullptr;
    float m_lineSpacingDelta = 0.0f;
    float m_charWidthAdjDelta = 0.0f;
    float m_maxFontSize = 0.0f;
    float m_minFontSize = 0.0f;
    bool m_isCharacterWrappingEnabled = false;
    bool m_isUsingBold = false;
    bool m_isSdfShader = false;
};

// The component that plays a text's animated sprites: each frame it steps the
// text's native animator and hands every rewritten mesh to the text's
// UpdateGeometry slot.
struct SpriteAnimatorScript
{
    VorlaEngineScripts::MonoBehaviourScript base;
    TextScript* m_TextComponent;
};

struct TextScript
{
    UIScripts::MaskableGraphicScript base;
    // The stored form, in this order.
    DravikString* m_text;
    bool m_isRightToLeft;
    FontAssetScript* m_fontAsset;
    VorlaEngineScripts::ObjectScript* m_sharedMaterial;
    DravikArray* m_fontSharedMaterials;              // Material[]
    VorlaEngineScripts::ObjectScript* m_fontMaterial;
    DravikArray* m_fontMaterials;                    // Material[]
    VorlaEngineScripts::Color32Script m_fontColor32;
    VorlaEngineScripts::ColorScript m_fontColor;
    bool m_enableVertexGradient;
    VertexGradientScript m_fontColorGradient;
    ColorGradientScript* m_fontColorGradientPreset;
    SpriteAssetScript* m_spriteAsset;
    bool m_tintAllSprites;
    bool m_overrideHtmlColors;
    VorlaEngineScripts::Color32Script m_faceColor;
    VorlaEngineScripts::Color32Script m_outlineColor;
    float m_fontSize;
    float m_fontSizeBase;
    int32_t m_fontWeight;
    bool m_enableAutoSizing;
    float m_fontSizeMin;
    float m_fontSizeMax;
    int32_t m_fontStyle;
    int32_t m_textAlignment;                          // also read from "m_lineJustification"
    bool m_isAlignmentEnumConverted;
    float m_characterSpacing;
    float m_wordSpacing;
    float m_lineSpacing;
    float m_lineSpacingMax;
    float m_paragraphSpacing;
    float m_charWidthMaxAdj;
    bool m_enableWordWrapping;
    float m_wordWrappingRatios;
    int32_t m_overflowMode;
    int32_t m_firstOverflowCharacterIndex;
    TextScript* m_linkedTextComponent;
    bool m_isLinkedTextComponent;
    bool m_isTextTruncated;
    bool m_enableKerning;
    bool m_enableExtraPadding;
    bool checkPaddingRequired;
    bool m_isRichText;
    bool m_parseCtrlCharacters;
    bool m_isOrthographic;
    bool m_isCullingEnabled;
    bool m_ignoreRectMaskCulling;
    bool m_ignoreCulling;
    int32_t m_horizontalMapping;
    int32_t m_verticalMapping;
    float m_uvLineOffset;
    int32_t m_geometrySortingOrder;
    int32_t m_firstVisibleCharacter;
    bool m_useMaxVisibleDescender;
    int32_t m_pageToDisplay;
    VorlaEngineScripts::Vector4Script m_margin;
    // Stored with the text; the layout's own results live in the native state.
    TextInfoScript* m_textInfo;
    bool m_havePropertiesChanged;
    bool m_isUsingLegacyAnimationComponent;
    bool m_isVolumetricText;
    struct SpriteAnimatorScript* m_spriteAnimator;
    bool m_isInputParsingRequired;
    int32_t m_inputSource;

    // Run time.
    VorlaEngineScripts::Color32Script m_underlineColor;
    VorlaEngineScripts::Color32Script m_strikethroughColor;
    VorlaEngineScripts::Color32Script m_highlightColor;
    bool m_isMaterialDirty;
    VorlaEngineScripts::ObjectScript* m_currentMaterial;
    float m_outlineWidth;
    int32_t m_maxVisibleCharacters;
    int32_t m_maxVisibleWords;
    int32_t m_maxVisibleLines;
    bool m_isOverlay;
    int32_t m_renderMode;
    float m_marginWidth;
    float m_marginHeight;
    DravikArray* m_textContainerLocalCorners;   // Vector3[4]
    VorlaEngineScripts::TransformScript* m_transform;
    VorlaEngineScripts::RectTransformScript* m_rectTransform;
    bool m_autoSizeTextContainer;
    VorlaEngineScripts::ObjectScript* m_mesh;
    float m_flexibleHeight;
    float m_flexibleWidth;
    float m_minWidth;
    float m_minHeight;
    float m_maxWidth;
    float m_maxHeight;
    VorlaEngineScripts::ComponentScript* m_layoutElement;
    float m_preferredWidth;
    bool m_isPreferredWidthDirty;
    float m_preferredHeight;
    bool m_isPreferredHeightDirty;
    bool m_isCalculatingPreferredValues;
    int32_t m_recursiveCount;
    int32_t m_layoutPriority;
    bool m_isCalculateSizeRequired;
    bool m_isLayoutDirty;
    bool m_verticesAlreadyDirty;
    bool m_layoutAlreadyDirty;
    bool m_isAwake;
    bool m_ignoreActiveState;
    DravikString* m_previousText;
    DravikArray* m_tagStackArrays;   // object[]: keeps the parser stacks' arrays, grown ones too, alive
    SCV_TextState* native;           // no field of the class

    static constexpr const char* kScriptClassName = "Scrivo.SCV_Text";
};

inline constexpr float kLargePositiveFloat = 32767.0f;
inline constexpr float kLargeNegativeFloat = -32767.0f;
inline constexpr int32_t kLargePositiveInt = 2147483647;
inline constexpr int32_t kLargeNegativeInt = -2147483647;
inline constexpr int32_t kTextRenderAll = 255;
inline constexpr int32_t kTextRenderLayoutOnly = 0;

std::span<const DravikClassDefinition> GetTextScriptClasses();
DravikClass* TextClass();

// The native state; null once the component was destroyed.
SCV_TextState* TextStateOf(TextScript* text);
// Copies the stored inputs the parser and the input pipeline read into the
// native state; every pass calls it before it parses.
void TextPrepareState(TextScript* text);
// The native record of the text's primary font asset, or null.
SCV_FontAsset* TextFontAsset(TextScript* text);

// Properties, through the managed setters (so overrides run).
void TextSetText(TextScript* text, DravikString* value);
void TextSetProperty(TextScript* text, const char* name, void* value);
float TextPixelsPerUnit(TextScript* text);
void TextSetLinkedTextComponent(TextScript* text, TextScript* value);
// The object's animator component, added when there is none.
SpriteAnimatorScript* TextSpriteAnimator(TextScript* text);
// One frame of the text's animated sprites (what the animator does in Update).
void TextStepSpriteAnimations(TextScript* text, float deltaTime);
VorlaEngineScripts::RectTransformScript* TextRectTransform(TextScript* text);

// Operations of the base.
void TextLoadDefaultSettings(TextScript* text);
void TextSetTextInternal(TextScript* text, DravikString* value);
void TextSetVertexColorGradient(TextScript* text, ColorGradientScript* gradient);
void TextGetSpecialCharacters(TextScript* text, SCV_FontAsset* fontAsset);
// Null for a weight of 1000 or more and for an absent entry: the caller falls back.
SCV_FontAsset* TextGetFontAssetForWeight(TextScript* text, int32_t weight);
// Inline: called for every vertex of every glyph.
inline float PackUV(float x, float y)
{
    const double u = static_cast<double>(TruncateToInt(x * 511.0f));
    const double v = static_cast<double>(TruncateToInt(y * 511.0f));
    return static_cast<float>(u * 4096.0 + v);
}
// Converts the input of m_inputSource into the native code points, clears
// m_isInputParsingRequired and calls SetArraySizes (which flags it again after
// a preferred-size query). False for an unknown kind.
bool TextParseInputText(TextScript* text);
// The input pipeline's entry points; they set m_inputSource as they convert.
void TextSetCharArray(TextScript* text, const char16_t* source, int32_t length);
// The characters or code points from start, length of them, of a source
// sourceLength long.
void TextSetCharArray(TextScript* text, const char16_t* source, int32_t sourceLength, int32_t start, int32_t length);
void TextSetCharArray(TextScript* text, const int32_t* source, int32_t sourceLength, int32_t start, int32_t length);
void TextSetTextString(TextScript* text, const char16_t* source, int32_t length);
void TextSetTextFormat(TextScript* text, std::u16string_view format, float a, float b = 255.0f, float c = 255.0f);
// A string builder's characters (the runtime has no builder class of its own).
void TextSetTextBuilder(TextScript* text, std::u16string_view source);
// The text's own record (the `textInfo` property): its counts read at each
// request, its arrays copied on the first and after each layout.
TextInfoScript* TextGetTextInfo(TextScript* text);
// The characters of the last layout without markup.
std::u16string TextGetParsedText(TextScript* text);

// The overridable slots, dispatched to the component's own class.
void TextLoadFontAsset(TextScript* text);
// Reads the native code points (SCV_TextState::input).
int32_t TextSetArraySizes(TextScript* text);
void TextGenerateTextMesh(TextScript* text);
void TextForceMeshUpdate(TextScript* text, bool ignoreActiveState);
void TextComputeMarginSize(TextScript* text);
float TextGetPaddingForMaterial(TextScript* text);
VorlaEngineScripts::Vector2Script TextCalculatePreferredValues(TextScript* text, float defaultFontSize,
                                                               VorlaEngineScripts::Vector2Script marginSize, bool ignoreTextAutoSizing);
VorlaEngineScripts::BoundsScript TextGetCompoundBounds(TextScript* text);
void TextUpdateMeshPadding(TextScript* text);
void TextSetShaderDepth(TextScript* text);
void TextSetCulling(TextScript* text);
void TextUpdateGeometry(TextScript* text, VorlaEngineScripts::ObjectScript* mesh, int32_t index);

// The native record of a gradient preset asset, made on first use; null for null.
SCV_ColorGradient* ColorGradientOf(ColorGradientScript* gradient);
} // namespace Scrivo
