/*
 * Places a text's code points one after another into character, line and page records, then hands
 * the result to the output pass. LayOut runs a fresh CharacterPass per turn. A pass resets the
 * layout state, sends codes through PlaceCode and ends as laid, stopped or to be restarted with
 * changed settings. The state lives in the text's own fields, so a smaller font size, a cut code
 * buffer or a lowered character total carries into the next turn. Wrapping rewinds to a saved
 * snapshot inside the pass; auto-sizing and truncation restart it. GenerateTextMeshFor is the
 * entry and refreshes the scripts' copy at the end.
 */
#include "Scripts/RichText/Text/TextMeshGenerator.h"

#include "Platform/ManagedRuntime/ClassLibrary/CorlibChar.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Scripts/Engine/LoggingScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/EventManager.h"
#include "Scripts/RichText/Core/Settings.h"
#include "Scripts/RichText/Core/ShaderUtilities.h"
#include "Scripts/RichText/Core/SpriteAsset.h"
#include "Scripts/RichText/Core/TextConstants.h"
#include "Scripts/RichText/Layout/TextOutputPass.h"
#include "Scripts/RichText/Layout/VertexFilling.h"
#include "Scripts/RichText/Layout/WordWrapState.h"
#include "Scripts/RichText/Text/ArraySizes.h"
#include "Scripts/RichText/Text/Text.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Scrivo
{
namespace
{
using VorlaEngineScripts::Color32Script;
using VorlaEngineScripts::ColorScript;
using VorlaEngineScripts::ObjectScript;

constexpr int32_t kZeroWidthSpace = 0x200B;
constexpr int32_t kSoftHyphen = 0xAD;
constexpr int32_t kEllipsis = 0x2026;
// Start value for the extents: Reset puts it positive in the minimum and negative in the maximum,
// so the first visible quad replaces both.
constexpr float kLargeExtent = 2147483648.0f;

// Read once per pass, in Run, so a change takes effect with the next pass. While it is off, every
// code goes through the full path.
bool g_PlainPathEnabled = true;

// Compared directly with the text's m_overflowMode, so the numbers must stay the ones that field
// holds.
enum OverflowMode : int32_t
{
    kOverflowOverflow = 0,
    kOverflowEllipsis = 1,
    kOverflowMasking = 2,
    kOverflowTruncate = 3,
    kOverflowScroll = 4,
    kOverflowPaged = 5,
    kOverflowLinked = 6,
};

// The zero-width space is named by itself because it is not white space by the usual character
// classes. A code accepted here gets word spacing and, apart from the exceptions PlaceCode lists,
// no quad and no width test.
inline bool IsSpaceLike(int32_t c)
{
    return CharIsWhiteSpace(c) || c == kZeroWidthSpace;
}

// Outside no-break regions a break may follow these.
inline bool IsBreakingSpace(int32_t c)
{
    return CharIsWhiteSpace(c) || c == '-' || c == kZeroWidthSpace || c == kSoftHyphen;
}

// IsBreakingSpace can accept some of these as white space, the no-break space 0xA0 for one, so
// SaveBreakPoints asks this second question before it breaks after a space.
bool IsNonBreaking(int32_t c)
{
    return c == 0xA0 || c == 0x2007 || c == 0x2011 || c == 0x202F || c == 0x2060;
}

// The scripts whose characters break anywhere but around the rules' characters.
bool IsCjk(int32_t c)
{
    // Latin, Greek and Cyrillic codes leave on this single comparison. The range ends below are
    // exclusive: 0x4E00 is accepted, 0x2E80 and 0x9FFF themselves are not.
    if (c <= 0x1100)
        return false;
    return (c > 0x1100 && c < 0x11FF) || (c > 0x2E80 && c < 0x9FFF) || (c > 0xA960 && c < 0xA97F) || (c > 0xAC00 && c < 0xD7FF) ||
           (c > 0xF900 && c < 0xFAFF) || (c > 0xFE30 && c < 0xFE4F) || (c > 0xFF00 && c < 0xFFEF);
}

// Truncates and does not round: 0.5 gives 127.5 and so 127, 1.0 gives 255. The clamp comes first
// because converting a float outside the byte's range is undefined.
uint8_t ToByte(float channel)
{
    return static_cast<uint8_t>(std::clamp(channel, 0.0f, 1.0f) * 255.0f);
}

Color32Script ToColor32(const ColorScript& c)
{
    return Color32Script{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

ColorRGBA32 Native(Color32Script c)
{
    return ColorRGBA32(c.r, c.g, c.b, c.a);
}

Vector3f Offset(const Vector3f& v, const Vector3f& offset)
{
    return Vector3f(v.x + offset.x, v.y + offset.y, v.z + offset.z);
}

// The matrix is stored by columns, so elements 12 to 14 are the translation. The bottom row is
// ignored and there is no perspective division.
Vector3f Transformed(const VorlaEngineScripts::Matrix4x4Script& matrix, const Vector3f& p)
{
    const float* m = matrix.m;
    return Vector3f(m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12], m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13],
                    m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14]);
}

// Goes through the engine's object comparison and not the bare pointer, so the answer follows that
// comparison's notion of null. The argument must point to a script object or be null, since the
// cast checks nothing.
bool IsNull(void* object)
{
    return VorlaEngineScripts::CompareBaseObjects(static_cast<ObjectScript*>(object), nullptr);
}

void Finish(TextScript* text)
{
    Scrivo_EventManager::ON_TEXT_CHANGED(reinterpret_cast<ObjectScript*>(text));
}

// The field keeps its bits when they are the value's: a store per code to a
// line record the break-point save copies right after stalls that copy.
template<class T>
void SetIfChanged(T& field, T value)
{
    // Compares bits and not values: 0.0 and -0.0 count as different and are stored, while a NaN
    // with the same bits is left alone.
    if (std::memcmp(&field, &value, sizeof(T)) != 0)
        field = value;
}

// The bounds of the visible quads in one store, which the break-point save's
// wider loads of them can read straight from.
void WidenExtents(SCV_TextState& s, float minX, float minY, float maxX, float maxY)
{
#if defined(__SSE2__)
    // The single store below writes four floats from the start of the minimum, so the maximum must
    // follow it directly. Moving either field would make the store overwrite something else, and
    // this stops the build instead.
    static_assert(offsetof(SCV_TextState, m_meshExtentsMax) == offsetof(SCV_TextState, m_meshExtentsMin) + 8 &&
                  sizeof(VorlaEngineScripts::Vector2Script) == 8);
    _mm_storeu_ps(&s.m_meshExtentsMin.x, _mm_setr_ps(minX, minY, maxX, maxY));
#else
    s.m_meshExtentsMin = {minX, minY};
    s.m_meshExtentsMax = {maxX, maxY};
#endif
}

// The pair adjustments of two codes in the font's table, or zero.
GlyphValueRecord KerningOf(SCV_FontAsset* font, int32_t first, int32_t second, bool ofFirst)
{
    // A pair holds one adjustment for each of its two codes. PlaceCode asks twice per code, as the
    // first of the pair with its successor and as the second of the pair with its predecessor, and
    // adds the answers.
    const KerningPair* pair = font != nullptr ? font->FindKerningPair(uint32_t(first), uint32_t(second)) : nullptr;
    if (pair == nullptr)
        return {};
    return ofFirst ? pair->m_FirstGlyphAdjustments : pair->m_SecondGlyphAdjustments;
}

// The distance-field material's gradient scale and first scale ratio, read
// once per material of a pass.
struct MaterialScales
{
    Material* material = nullptr;
    bool hasGradientScale = false;
    float gradientScale = 0.0f;
    float scaleRatioA = 0.0f;

    // The cache is keyed by the pointer alone, so a property changed on the same material in
    // mid-pass goes unseen, and SetClipping has to drop the cache when it swaps materials. Without
    // a gradient scale the two floats keep their old values: test hasGradientScale before using
    // them.
    void Read(Material* m)
    {
        if (m == material && m != nullptr)
            return;
        material = m;
        hasGradientScale = false;
        if (m == nullptr)
            return;
        NativeMaterialView view(*m);
        const ShaderUtilities::PropertyIDs& ids = ShaderUtilities::GetShaderPropertyIDs();
        hasGradientScale = view.HasProperty(ids.gradientScale);
        if (!hasGradientScale)
            return;
        gradientScale = view.GetFloat(ids.gradientScale);
        scaleRatioA = view.GetFloat(ids.scaleRatioA);
    }
};

// How one pass of the layout ends.
enum class PassEnd
{
    Laid,      // every code placed: the output pass follows
    Restart,   // settings changed: lay out again from the reset
    Stopped,   // nothing more to do (cleared, or out of passes)
};

// What a decision inside the per-code loop asks of it.
enum class Step
{
    Go,        // place the element as planned
    Rewound,   // the loop goes on after the restored code index
    Restart,
    Stopped,
};

// One pass over the text's code points. The layout state lives in the
// text's fields; what only one pass needs lives here.
class CharacterPass
{
public:
    // Binds references into the text's layout state, so that state must exist and outlive the
    // pass. GenerateTextMeshFor checks for it first.
    CharacterPass(TextScript* text, TextComponentSizing& kind)
        : m_Text(text), m_Kind(kind), m_State(*TextStateOf(text)), m_Markup(m_State.markup), m_Info(m_State.textInfo)
    {
    }

    PassEnd Run();
    CharacterPassResult Result() const;

private:
    void Reset();
    // The tag at i through the markup parser: true when accepted, i then at its end.
    bool ParseTag(int32_t& i);
    // Plain: before any tag, left to right, no style of the text's own, no
    // hidden leading codes, no pages. What only a tag, a sprite or those
    // settings can change is then known, and its tests are compiled out.
    template<bool kPlain>
    Step PlaceCode(int32_t& i);
    // The record's material reference and that reference's font become current.
    void TakeReference(const SCV_CharacterInfo& record);
    template<bool kPlain>
    Step WidthTest(int32_t& i, float advance, float scale);
    Step Overrun(int32_t i);
    Step Wrap(int32_t& i, float scale);
    Step VerticalTest(int32_t& i, float elementDescender);
    // VerticalTest's work once the element is known to reach below the area.
    [[gnu::noinline]] Step BelowArea(int32_t& i);
    Step ShrinkByWidth();
    Step ShrinkBySize();
    template<bool kPlain = false>
    void TallerLine(float& elementDescender, bool updateBreakState);
    // TallerLine's move, once the line is known to have grown.
    [[gnu::noinline]] void LowerLine(float& elementDescender, bool updateBreakState);
    template<bool kPlain>
    void SaveBreakPoints(int32_t i, int32_t c);
    void MakeEllipsis(int32_t record);
    void SetClipping(bool on);
    float LineWidth() const;
    // What a line may hold before it breaks: justified and flush lines may
    // overrun by 5 %.
    float WidthLimit() const
    {
        const bool stretches = (m_Markup.m_lineAlignment & 8) != 0 || (m_Markup.m_lineAlignment & 16) != 0;
        return LineWidth() * (stretches ? 1.05f : 1.0f);
    }
    // Break points matter to wrapping and to the overflow modes that cut at one.
    bool SavesBreaks() const
    {
        return m_Text->m_enableWordWrapping || m_Text->m_overflowMode == kOverflowEllipsis || m_Text->m_overflowMode == kOverflowTruncate;
    }
    Step ClearAndStop();

    TextScript* m_Text;
    TextComponentSizing& m_Kind;
    SCV_TextState& m_State;
    SCV_MarkupState& m_Markup;
    SCV_TextInfo& m_Info;
    SCV_FontAsset* m_Font = nullptr;
    dynamic_array<int32_t>* m_Buffer = nullptr;
    // Number of codes in the buffer. A zero code ends the text earlier, which is how the overflow
    // modes cut it without resizing the buffer.
    int32_t m_Length = 0;
    // The last record a look at the next character may read.
    int32_t m_LastRecord = 0;
    MaterialScales m_Scales;
    // Whether the next code may take the plain path, and that path's width
    // limit and break-point saving, which settings alone decide.
    bool m_Plain = false;
    float m_PlainWidthLimit = 0.0f;
    bool m_PlainSavesBreaks = false;

    float m_BaseScale = 1.0f;
    float m_UnitScale = 1.0f;
    // The font's own gap between lines, in unscaled face units; its uses multiply it by
    // m_BaseScale.
    float m_LineGap = 0.0f;
    float m_AreaWidth = 0.0f;
    float m_AreaHeight = 0.0f;
    int32_t m_PageIndex = 0;
    // Snapshot at the last place where the current line may break; Wrap returns to it.
    WordWrapState m_LastBreakState;
    // Snapshot at the start of the current line. Paged overflow returns to it to carry the whole
    // line over to the next page.
    WordWrapState m_LineStartState;
    // True from the start of a line until a proper break point is taken on it. Meanwhile
    // SaveBreakPoints saves after every ordinary code, so that a word wider than the line can
    // still be split.
    bool m_IsFirstWord = true;
    bool m_IsStartOfNewLine = true;
    bool m_IsLastBreakingChar = false;
    // Set when a wrap found no new break point: spaces inside no-break regions may then break
    // after all. A line feed clears it again.
    bool m_IgnoreNonBreakingSpace = false;
    // Code index the last wrap went back to. Meeting the same break again means the line offered
    // no new one.
    int32_t m_WrappingIndex = 0;
    // Index of the last record that still fits, where an ellipsis or a cut goes. It becomes -1
    // when there is no record before the place in question.
    int32_t m_EllipsisIndex = 0;
    // Bottom of the lowest line so far. It stops following the text once the visible character or
    // line limit is reached, if the text asks for that.
    float m_MaxVisibleDescender = 0.0f;
    bool m_IsMaxVisibleDescenderSet = false;
    // Code index of the previous page overflow. The same index a second time means the code does
    // not fit on a fresh page either.
    int32_t m_PreviousPageOverflowChar = 0;
    float m_PageAscender = 0.0f;
    float m_LastScale = 0.0f;
    // The font scale of a face at a size and small-caps factor, as last computed.
    const FaceInfo* m_ScaleFace = nullptr;
    float m_ScaleFontSize = 0.0f;
    float m_ScaleSmallCaps = 0.0f;
    float m_FaceFontScale = 0.0f;
};

// Starts a pass from the text's own settings. The order matters at both ends: TextPrepareState
// comes before the fields set here, and the two snapshots come after them because they copy those
// fields.
void CharacterPass::Reset()
{
    TextScript* text = m_Text;
    SCV_TextState& s = m_State;
    SCV_MarkupState& m = m_Markup;
    TextPrepareState(text);
    m.m_currentFontAsset = m_Font;
    m.m_currentMaterial = text->m_sharedMaterial != nullptr ? dynamic_pptr_cast<Material>(text->m_sharedMaterial->m_CachedPtr) : nullptr;
    m.m_currentMaterialIndex = 0;
    // The bottom entry of the stack is reference 0, the text's own font and material, so closing
    // the last font or material tag leads back to them.
    m.m_materialReferenceStack.SetDefault(MaterialReference(0, m_Font, nullptr, m.m_currentMaterial, s.m_padding));
    m.m_currentSpriteAsset = m.m_spriteAsset;
    if (!IsNull(text->m_spriteAnimator))
        s.spriteAnimator.StopAllAnimations();
    const FaceInfo& face = *m_Font->fontInfo();
    m_UnitScale = m_Kind.UnitScale(text);
    // The unit scale was just read anew, so the cached face scale is dropped and the first glyph
    // computes its own.
    m_ScaleFace = nullptr;
    // Layout units per face unit at the text's own size. With size 36, a face point size of 90,
    // face scale 1 and unit scale 1 this is 0.4. Line gaps and line spacing use it even where tags
    // change the size.
    m_BaseScale = text->m_fontSize / face.pointSize * face.scale * m_UnitScale;
    m.m_fontScale = m_BaseScale;
    m.m_fontScaleMultiplier = 1.0f;
    m.m_currentFontSize = text->m_fontSize;
    m.MarkTagStacksChanged();
    m.m_sizeStack.SetDefault(text->m_fontSize);
    m.m_currentFontStyle = text->m_fontStyle;
    m.m_fontStyleStack.Clear();
    m.m_currentFontWeight = (text->m_fontStyle & kFontStyleBold) != 0 ? 700 : text->m_fontWeight;
    m.m_fontWeightStack.SetDefault(m.m_currentFontWeight);
    m.m_lineAlignment = text->m_textAlignment;
    m.m_lineAlignmentStack.SetDefault(text->m_textAlignment);
    m.m_baselineOffset = 0.0f;
    m.m_baselineOffsetStack.Clear();
    text->m_fontColor32 = ToColor32(text->m_fontColor);
    m.m_markupColor = m.m_underlineColor = m.m_strikethroughColor = text->m_fontColor32;
    m.m_colorStack.SetDefault(m.m_markupColor);
    m.m_underlineColorStack.SetDefault(m.m_markupColor);
    m.m_strikethroughColorStack.SetDefault(m.m_markupColor);
    m.m_highlightColorStack.SetDefault(m.m_markupColor);
    m.m_colorGradientPreset = nullptr;
    m.m_colorGradientStack.SetDefault(nullptr);
    m.m_actionStack.Clear();
    m.m_isCharacterMatrixSet = false;
    m.m_lineOffset = 0.0f;
    m.m_lineHeight = kLineHeightUnset;
    m.m_tagCharacterSpacing = 0.0f;
    m.m_monoSpacing = 0.0f;
    m.m_xAdvance = 0.0f;
    m.m_tagLineIndent = 0.0f;
    m.m_tagIndent = 0.0f;
    m.m_indentStack.SetDefault(0.0f);
    m.m_isTagParsingSuspended = false;
    m.m_characterCount = 0;
    s.m_firstCharacterOfLine = 0;
    s.m_firstVisibleCharacterOfLine = 0;
    s.m_lastCharacterOfLine = 0;
    s.m_lastVisibleCharacterOfLine = 0;
    s.m_lineNumber = 0;
    s.m_lineVisibleCharacterCount = 0;
    m.m_pageNumber = 0;
    s.m_maxLineAscender = kLargeNegativeFloat;
    s.m_maxLineDescender = kLargePositiveFloat;
    text->m_firstOverflowCharacterIndex = -1;
    m.m_marginLeft = m.m_marginRight = 0.0f;
    // -1 stands for no width set; LineWidth tests for exactly this value.
    m.m_width = -1.0f;
    s.m_meshExtentsMin = {kLargeExtent, kLargeExtent};
    s.m_meshExtentsMax = {-kLargeExtent, -kLargeExtent};
    m_Info.ClearLineInfo();
    if (m_Info.lineInfo.empty())
        m_Info.ResizeLineExtents(2);
    s.m_maxAscender = 0.0f;
    s.m_maxCapHeight = 0.0f;
    s.m_maxDescender = 0.0f;
    m.m_isNewPage = false;
    m.m_isNonBreakingSpace = false;
    // Index and count of -1 mean that no break has been saved. WidthTest compares the count with
    // the first character of the line, so nothing wraps to this snapshot. For the line start, a
    // page overflow goes back to -1 and the loop's increment makes that code 0 again.
    SaveWordWrappingState(text, m_State, m_LastBreakState, -1, -1);
    SaveWordWrappingState(text, m_State, m_LineStartState, -1, -1);

    // Counts this pass before its outcome is known. The font-size search gives up above 20, and
    // the character-width and line-spacing steps set the count back to 0 because they begin a new
    // search.
    ++m_Kind.AutoSizeIterations(text);
    // The descender lies below the baseline and is negative in the usual font: a line height of
    // 120, ascender 90 and descender -22 leave 120 - 112 = 8.
    m_LineGap = face.lineHeight - (face.ascender - face.descender);
    const int32_t pages = static_cast<int32_t>(m_Info.pageInfo.size());
    m_PageIndex = std::clamp(text->m_pageToDisplay - 1, 0, std::max(pages - 1, 0));
    // The small margin keeps text that exactly fills the area from counting as overflowing through
    // float rounding.
    m_AreaWidth = text->m_marginWidth + 0.0001f;
    m_AreaHeight = text->m_marginHeight + 0.0001f;
}

// Without a usable font the text is left as it stands and only a warning is logged. An empty
// buffer, or one where no record was placed, clears the mesh and announces the change instead.
// Laid is returned only when the records are ready for the output pass.
PassEnd CharacterPass::Run()
{
    TextScript* text = m_Text;
    m_Font = TextFontAsset(text);
    if (m_Font == nullptr || m_Font->characterDictionary() == nullptr || m_Font->fontInfo() == nullptr)
    {
        const int32_t id = VorlaEngineScripts::GetInstanceID(reinterpret_cast<ObjectScript*>(text));
        const std::string message = kNoFontAssetWarning[0] + std::to_string(id) + kNoFontAssetWarning[1];
        VorlaEngineScripts::DebugLogText(VorlaEngineScripts::kScriptLogWarning, message.c_str(), reinterpret_cast<ObjectScript*>(text));
        return PassEnd::Stopped;
    }
    m_Info.Clear();
    m_Buffer = &m_State.input.m_codePointBuffer;
    dynamic_array<int32_t>& buffer = *m_Buffer;
    if (buffer.empty() || buffer[0] == 0)
    {
        m_Kind.ClearMesh(text);
        text->m_preferredWidth = text->m_preferredHeight = 0.0f;
        Finish(text);
        return PassEnd::Stopped;
    }
    Reset();
    // Decided after Reset because WidthLimit reads the area, margins and alignment set there. The
    // first tag candidate in rich text turns the flag off for the rest of the pass, so the width
    // limit and the break setting stored here stay valid for as long as they are used.
    m_Plain = g_PlainPathEnabled && !text->m_isRightToLeft && text->m_fontStyle == 0 && text->m_firstVisibleCharacter <= 0 &&
              text->m_overflowMode != kOverflowPaged;
    if (m_Plain)
    {
        m_PlainWidthLimit = WidthLimit();
        m_PlainSavesBreaks = SavesBreaks();
    }

    m_Length = static_cast<int32_t>(buffer.size());
    const int32_t records = static_cast<int32_t>(m_Info.characterInfo.size());
    // The total changes only on the way to a restart.
    const int32_t placeable = std::min(m_State.m_totalCharacterCount, records);
    // The buffer may hold more codes than there are records, so both the loop and the look at the
    // next character stop at the smaller of the total and the array size.
    m_LastRecord = placeable - 1;
    for (int32_t i = 0; i < m_Length && buffer[i] != 0; ++i)
    {
        if (m_Markup.m_characterCount >= placeable)
        {
            // Past the last record only tags are read, so that a span closed
            // at the end of the text (a link) still ends.
            if (buffer[i] == '<' && m_Text->m_isRichText && ParseTag(i) && m_Markup.m_textElementType == kTextElementCharacter)
                continue;
            break;
        }
        // PlaceCode may move i, forward to the end of a tag or back to a break point. The loop's
        // increment then leads to the following code, so Go and Rewound need no separate handling.
        switch (m_Plain ? PlaceCode<true>(i) : PlaceCode<false>(i))
        {
        case Step::Restart: return PassEnd::Restart;
        case Step::Stopped: return PassEnd::Stopped;
        default: break;
        }
    }

    // Auto-size growth: the text fitted at this size; try halfway to the smallest that did not.
    SCV_TextState& s = m_State;
    // A binary search between the largest size that fitted and the smallest that did not. If 20
    // fits and the upper bound is 40, the next try is 20 + 10 = 30. Sizes are rounded to steps of
    // 0.05, so 27.32 becomes 27.3, and a window of 0.051 or less means no further step is worth
    // trying.
    if (!s.m_isCharacterWrappingEnabled && text->m_enableAutoSizing && s.m_maxFontSize - s.m_minFontSize > 0.051f &&
        text->m_fontSize < text->m_fontSizeMax)
    {
        s.m_minFontSize = text->m_fontSize;
        const float grown = text->m_fontSize + std::max((s.m_maxFontSize - text->m_fontSize) / 2.0f, 0.05f);
        text->m_fontSize = static_cast<float>(static_cast<int32_t>(std::min(grown, text->m_fontSizeMax) * 20.0f + 0.5f)) / 20.0f;
        return m_Kind.AutoSizeIterations(text) > 20 ? PassEnd::Stopped : PassEnd::Restart;
    }
    // The flag belongs to the text's state and would otherwise still be on when the next layout
    // starts.
    s.m_isCharacterWrappingEnabled = false;
    if (m_Markup.m_characterCount == 0)
    {
        m_Kind.ClearMesh(text);
        Finish(text);
        return PassEnd::Stopped;
    }
    // A line the pass left open holds no indices past its records, so the
    // output pass reads every line record it moves as it stands.
    m_Info.ResetLinesPast(m_Markup.m_characterCount);
    return PassEnd::Laid;
}

CharacterPassResult CharacterPass::Result() const
{
    CharacterPassResult r;
    r.extentsMin = Vector2f(m_State.m_meshExtentsMin.x, m_State.m_meshExtentsMin.y);
    r.extentsMax = Vector2f(m_State.m_meshExtentsMax.x, m_State.m_meshExtentsMax.y);
    r.firstLineAscender = m_State.m_maxAscender;
    r.firstLineCapHeight = m_State.m_maxCapHeight;
    r.maxVisibleDescender = m_MaxVisibleDescender;
    r.widthScale = 1.0f - m_State.m_charWidthAdjDelta;
    r.characterCount = m_Markup.m_characterCount;
    return r;
}

// A width set by markup can only narrow the line; one wider than the area between the margins has
// no effect.
float CharacterPass::LineWidth() const
{
    float width = m_AreaWidth - m_Markup.m_marginLeft - m_Markup.m_marginRight;
    if (m_Markup.m_width != -1.0f)
        width = std::min(width, m_Markup.m_width);
    return width;
}

// Masking on or off swaps the component's material, and turning it off
// destroys the instance drawn with so far: nothing the pass or the records
// hold may keep naming that one.
void CharacterPass::SetClipping(bool on)
{
    // Overflow handling calls this for each code that overruns, so the usual case, no change, ends
    // here.
    if (m_Kind.IsMaskingEnabled(m_Text) == on)
        return;
    auto shared = [this] { return m_Text->m_sharedMaterial != nullptr ? dynamic_pptr_cast<Material>(m_Text->m_sharedMaterial->m_CachedPtr) : nullptr; };
    Material* const before = shared();
    m_Kind.SetMasking(m_Text, on);
    Material* const after = shared();
    if (before == after || before == nullptr)
        return;
    auto replace = [before, after](Material*& material) {
        if (material == before)
            material = after;
    };
    replace(m_Markup.m_currentMaterial);
    replace(m_LastBreakState.currentMaterial);
    replace(m_LineStartState.currentMaterial);
    for (MaterialReference& reference : m_State.materialReferences)
    {
        replace(reference.material);
        replace(reference.fallbackMaterial);
    }
    for (MaterialReference& reference : m_Markup.m_materialReferenceStack.items)
    {
        replace(reference.material);
        replace(reference.fallbackMaterial);
    }
    for (SCV_CharacterInfo& record : m_Info.characterInfo)
        replace(record.material);
    // The cached pointer may name the destroyed material, and a later material could be created at
    // the same address and be mistaken for it.
    m_Scales = MaterialScales();
}

Step CharacterPass::ClearAndStop()
{
    m_Kind.ClearMesh(m_Text);
    return Step::Stopped;
}

// The record becomes the font's ellipsis, drawn with the text's own material.
void CharacterPass::MakeEllipsis(int32_t index)
{
    // The caller also lowers the character total and restarts; the next pass then lays out this
    // record with the font and material set here. Without an ellipsis glyph the record still gets
    // the character code but keeps its old element, and a warning is logged unless the settings
    // disable warnings.
    SCV_CharacterInfo& record = m_Info.characterInfo[index];
    record.character = static_cast<char16_t>(kEllipsis);
    if (const SCV_Glyph* glyph = m_State.m_cachedEllipsisGlyph)
    {
        record.textElement = glyph;
        const MaterialReference& main = m_State.materialReferences[0];
        record.fontAsset = main.fontAsset;
        record.material = main.material;
        record.materialReferenceIndex = 0;
        return;
    }
    const SCV_Settings* settings = SCV_Settings::instance();
    if (settings != nullptr && settings->warningsDisabled)
        return;
    const std::string message = std::string(kNoEllipsisGlyphWarning[0]) + m_Font->name.c_str() + kNoEllipsisGlyphWarning[1];
    VorlaEngineScripts::DebugLogText(VorlaEngineScripts::kScriptLogWarning, message.c_str(), reinterpret_cast<ObjectScript*>(m_Text));
}

// Narrows the characters by 1 % per pass before the size is touched. The limit is a percentage: 5
// lets the delta grow while it is below 0.05. After that each overrun goes on to ShrinkBySize.
Step CharacterPass::ShrinkByWidth()
{
    SCV_TextState& s = m_State;
    if (s.m_charWidthAdjDelta < m_Text->m_charWidthMaxAdj / 100.0f)
    {
        m_Kind.AutoSizeIterations(m_Text) = 0;
        s.m_charWidthAdjDelta += 0.01f;
        return Step::Restart;
    }
    return ShrinkBySize();
}

// The failing half of the size search. At size 40 with 10 as the largest size known to fit, 40
// becomes the upper bound and the next try is 40 - 15 = 25. Callers check first that the size is
// above the minimum, since the result is held at that minimum and could not shrink further.
Step CharacterPass::ShrinkBySize()
{
    TextScript* text = m_Text;
    SCV_TextState& s = m_State;
    s.m_maxFontSize = text->m_fontSize;
    const float smaller = text->m_fontSize - std::max((text->m_fontSize - s.m_minFontSize) / 2.0f, 0.05f);
    text->m_fontSize = static_cast<float>(static_cast<int32_t>(std::max(smaller, text->m_fontSizeMin) * 20.0f + 0.5f)) / 20.0f;
    return m_Kind.AutoSizeIterations(text) > 20 ? Step::Stopped : Step::Restart;
}

// The line grew taller than it was placed: move what is on it down.
template<bool kPlain>
void CharacterPass::TallerLine(float& elementDescender, bool updateBreakState)
{
    SCV_TextState& s = m_State;
    SCV_MarkupState& m = m_Markup;
    // The first line is the one the others are placed below, so it does not move. A line height
    // set by markup fixes the distance whatever the content, and a line that opens a page has none
    // above it on that page to clear.
    if (s.m_lineNumber < 1 || SCV_Math::Approximately(s.m_maxLineAscender, s.m_startOfLineAscender) ||
        (!kPlain && (m.m_lineHeight != kLineHeightUnset || m.m_isNewPage)))
        return;
    LowerLine(elementDescender, updateBreakState);
}

void CharacterPass::LowerLine(float& elementDescender, bool updateBreakState)
{
    SCV_TextState& s = m_State;
    SCV_MarkupState& m = m_Markup;
    // If the line was placed for an ascender of 30 and a code with 45 arrives, everything on it
    // moves down by 15. The start ascender is raised by the same amount, so the next call finds no
    // difference and does not move the line again.
    const float delta = s.m_maxLineAscender - s.m_startOfLineAscender;
    AdjustLineOffset(m_Text, s.m_firstCharacterOfLine, m.m_characterCount, delta);
    elementDescender -= delta;
    m.m_lineOffset += delta;
    s.m_startOfLineAscender += delta;
    // The records have already moved, so a later return to the break point must bring back the new
    // offset and not the one saved before the move.
    if (updateBreakState)
    {
        m_LastBreakState.lineOffset = m.m_lineOffset;
        m_LastBreakState.startOfLineAscender = s.m_startOfLineAscender;
    }
}

template<bool kPlain>
Step CharacterPass::WidthTest(int32_t& i, float advance, float scale)
{
    TextScript* text = m_Text;
    SCV_MarkupState& m = m_Markup;
    // The pen runs to negative values in right-to-left text, hence the absolute value. There
    // PlaceCode has already taken the advance off the pen, so it is not added a second time.
    const float textWidth =
        std::fabs(m.m_xAdvance) + (!kPlain && text->m_isRightToLeft ? 0.0f : advance) * (1.0f - m_State.m_charWidthAdjDelta) * scale;
    if (textWidth <= (kPlain ? m_PlainWidthLimit : WidthLimit())) [[likely]]
        return Step::Go;
    m_EllipsisIndex = m.m_characterCount - 1;
    // A line can break only at a point saved on it.
    const bool canWrap = text->m_enableWordWrapping && m.m_characterCount != m_State.m_firstCharacterOfLine &&
                         m_LastBreakState.totalCharacterCount >= m_State.m_firstCharacterOfLine;
    return canWrap ? Wrap(i, scale) : Overrun(i);
}

// The element runs past the right edge and the line cannot break.
Step CharacterPass::Overrun(int32_t i)
{
    TextScript* text = m_Text;
    SCV_MarkupState& m = m_Markup;
    // Auto-sizing comes before the overflow modes: as long as the text can still shrink, nothing
    // is cut or masked.
    if (text->m_enableAutoSizing && text->m_fontSize > text->m_fontSizeMin)
        return ShrinkByWidth();
    SCV_CharacterInfo& record = m_Info.characterInfo[m.m_characterCount];
    dynamic_array<int32_t>& buffer = *m_Buffer;
    switch (text->m_overflowMode)
    {
    case kOverflowOverflow: SetClipping(false); break;
    case kOverflowEllipsis:
        SetClipping(false);
        text->m_isTextTruncated = true;
        if (m.m_characterCount < 1)
        {
            // There is no earlier record to turn into an ellipsis, so this one is hidden and the
            // pass goes on.
            record.isVisible = false;
            break;
        }
        buffer[i - 1] = kEllipsis;
        buffer[i] = 0;
        MakeEllipsis(m_EllipsisIndex);
        // The end-of-line branch in PlaceCode recognises the last character by this total, so the
        // next pass closes its line at the ellipsis.
        m_State.m_totalCharacterCount = m_EllipsisIndex + 1;
        return Step::Restart;
    case kOverflowMasking:
    case kOverflowScroll: SetClipping(true); break;
    case kOverflowTruncate:
        SetClipping(false);
        record.isVisible = false;
        break;
    default: break;
    }
    return Step::Go;
}

// Back to the last break point, which closes the line; the next starts after it.
Step CharacterPass::Wrap(int32_t& i, float scale)
{
    TextScript* text = m_Text;
    SCV_TextState& s = m_State;
    SCV_MarkupState& m = m_Markup;
    // No new break since the last wrap, or the first word alone is too wide. After auto-sizing,
    // each such wrap loosens the rules one step further: first no-break spaces may break, then
    // SaveBreakPoints saves after any code, and last the final flag keeps that going after a
    // proper break has switched character wrapping off.
    if (m_WrappingIndex == m_LastBreakState.previousWordBreak || m_IsFirstWord)
    {
        if (text->m_enableAutoSizing && text->m_fontSize > text->m_fontSizeMin)
            return ShrinkByWidth();
        if (!s.m_isCharacterWrappingEnabled)
        {
            if (!m_IgnoreNonBreakingSpace)
                m_IgnoreNonBreakingSpace = true;
            else
                s.m_isCharacterWrappingEnabled = true;
        }
        else
        {
            m_IsLastBreakingChar = true;
        }
    }
    // The state is now that of the break point, with the character count one past the last
    // character kept. What the overrunning codes added to the line's height or visible count is
    // gone with it; their records are overwritten when they are placed on the next line.
    i = RestoreWordWrappingState(text, m_LastBreakState);
    m_WrappingIndex = i;
    dynamic_array<int32_t>& buffer = *m_Buffer;
    // A soft hyphen shows only where a line breaks at it. The buffer gets a real hyphen and the
    // layout starts again, because that hyphen needs width of its own; a break may follow it as
    // well, so the line can end there.
    if (i >= 0 && i < m_Length && buffer[i] == kSoftHyphen)
    {
        text->m_isTextTruncated = true;
        buffer[i] = '-';
        return Step::Restart;
    }
    float unused = 0.0f;
    TallerLine(unused, true);
    m.m_isNewPage = false;
    const float lineAscender = s.m_maxLineAscender - m.m_lineOffset;
    const float lineDescender = s.m_maxLineDescender - m.m_lineOffset;
    s.m_maxDescender = std::min(s.m_maxDescender, lineDescender);
    if (!m_IsMaxVisibleDescenderSet)
        m_MaxVisibleDescender = s.m_maxDescender;
    // The limit is tested after the descender was taken, so the line that reaches the limit still
    // counts and only the lines below it do not.
    if (text->m_useMaxVisibleDescender && (m.m_characterCount >= text->m_maxVisibleCharacters || s.m_lineNumber >= text->m_maxVisibleLines))
        m_IsMaxVisibleDescenderSet = true;

    SCV_LineInfo& line = m_Info.lineInfo[s.m_lineNumber];
    line.firstCharacterIndex = s.m_firstCharacterOfLine;
    // Both visible indices are kept at or after the line's first character, so a line of nothing
    // but spaces still names one of its own records for the extents below.
    line.firstVisibleCharacterIndex = s.m_firstVisibleCharacterOfLine = std::max(s.m_firstCharacterOfLine, s.m_firstVisibleCharacterOfLine);
    line.lastCharacterIndex = s.m_lastCharacterOfLine = m.m_characterCount - 1 > 0 ? m.m_characterCount - 1 : 0;
    line.lastVisibleCharacterIndex = s.m_lastVisibleCharacterOfLine = std::max(s.m_lastVisibleCharacterOfLine, s.m_firstVisibleCharacterOfLine);
    line.characterCount = line.lastCharacterIndex - line.firstCharacterIndex + 1;
    line.visibleCharacterCount = s.m_lineVisibleCharacterCount;
    const SCV_CharacterInfo& firstVisible = m_Info.characterInfo[line.firstVisibleCharacterIndex];
    const SCV_CharacterInfo& lastVisible = m_Info.characterInfo[line.lastVisibleCharacterIndex];
    line.lineExtents = Extents(Vector2f(firstVisible.bottomLeft.x, lineDescender), Vector2f(lastVisible.topRight.x, lineAscender));
    line.length = line.lineExtents.max.x;
    line.width = LineWidth();
    const SCV_FontAsset* current = m.m_currentFontAsset != nullptr ? m.m_currentFontAsset : m_Font;
    const float lastAdvance = lastVisible.isVisible ? lastVisible.xAdvance : m_Info.characterInfo[s.m_lastCharacterOfLine].xAdvance;
    // The spacing after the last character belongs between characters, so it is taken off the
    // line's width. When no visible character ends the line, the advance of its last character
    // serves instead.
    line.maxAdvance = lastAdvance - (text->m_characterSpacing + current->normalSpacingOffset) * scale - m.m_tagCharacterSpacing;
    line.baseline = -m.m_lineOffset;
    line.ascender = lineAscender;
    line.descender = lineDescender;
    line.lineHeight = lineAscender - lineDescender + m_LineGap * m_BaseScale;

    s.m_firstCharacterOfLine = m.m_characterCount;
    s.m_lineVisibleCharacterCount = 0;
    // Taken before the line number goes up, because a page break that returns to this snapshot
    // adds the one itself.
    SaveWordWrappingState(text, m_State, m_LineStartState, i, m.m_characterCount - 1);
    ++s.m_lineNumber;
    if (s.m_lineNumber >= static_cast<int32_t>(m_Info.lineInfo.size()))
        m_Info.ResizeLineExtents(s.m_lineNumber);
    if (m.m_lineHeight == kLineHeightUnset)
    {
        const SCV_CharacterInfo& next = m_Info.characterInfo[m.m_characterCount];
        const float ascender = next.ascender - next.baseLine;
        // The distance between baselines is the next line's ascent, the depth of this one and the
        // gap. With an ascender of 30, descender -8, a gap of 2 at scale 1 and no extra spacing,
        // the offset grows by 40. The next record already has its metrics: it was placed on the
        // way to the overrun. Subtracting its baseline removes the old line offset from them.
        m.m_lineOffset += ascender - s.m_maxLineDescender + (m_LineGap + text->m_lineSpacing + s.m_lineSpacingDelta) * m_BaseScale;
        s.m_startOfLineAscender = ascender;
    }
    else
    {
        m.m_lineOffset += m.m_lineHeight + text->m_lineSpacing * m_BaseScale;
    }
    s.m_maxLineAscender = kLargeNegativeFloat;
    s.m_maxLineDescender = kLargePositiveFloat;
    // A wrapped line starts at the block indent only; the line indent is for lines that begin
    // after a line feed.
    m.m_xAdvance = m.m_tagIndent;
    m_IsStartOfNewLine = true;
    m_IsFirstWord = true;
    return Step::Rewound;
}

// The element reaches below the bottom of the text area.
Step CharacterPass::VerticalTest(int32_t& i, float elementDescender)
{
    // Height from the top of the text to the bottom of this element. With a top of 30, an element
    // descender of -8 and a line offset of 80 it is 30 + 88 = 118, and more than the area's height
    // sends the element to BelowArea.
    SCV_TextState& s = m_State;
    SCV_MarkupState& m = m_Markup;
    if (s.m_maxAscender - (elementDescender - m.m_lineOffset) <= m_AreaHeight) [[likely]]
        return Step::Go;
    return BelowArea(i);
}

Step CharacterPass::BelowArea(int32_t& i)
{
    TextScript* text = m_Text;
    SCV_TextState& s = m_State;
    SCV_MarkupState& m = m_Markup;
    // Tightens the line spacing before the font size, and only when there are two lines to bring
    // closer. With a limit of -3 the delta goes from 0 through -1 and -2 to -3, one pass each, and
    // then the size begins to shrink.
    if (text->m_enableAutoSizing)
    {
        if (s.m_lineSpacingDelta > text->m_lineSpacingMax && s.m_lineNumber >= 1)
        {
            m_Kind.AutoSizeIterations(text) = 0;
            s.m_lineSpacingDelta -= 1.0f;
            return Step::Restart;
        }
        if (text->m_fontSize > text->m_fontSizeMin)
            return ShrinkBySize();
    }
    // Keeps the first overflowing character: later ones in the same pass find the field set.
    if (text->m_firstOverflowCharacterIndex == -1)
        text->m_firstOverflowCharacterIndex = m.m_characterCount;
    dynamic_array<int32_t>& buffer = *m_Buffer;
    switch (text->m_overflowMode)
    {
    case kOverflowOverflow: SetClipping(false); break;
    case kOverflowEllipsis:
    {
        SetClipping(false);
        // Nothing fits above: no record to end on.
        if (s.m_lineNumber < 1 || m_EllipsisIndex < 0)
            return ClearAndStop();
        // Tags take up codes but no records, so the position in the buffer comes from the record
        // and not from its number.
        const int32_t at = m_Info.characterInfo[m_EllipsisIndex].index;
        buffer[at] = kEllipsis;
        if (at + 1 < m_Length)
            buffer[at + 1] = 0;
        MakeEllipsis(m_EllipsisIndex);
        s.m_totalCharacterCount = m_EllipsisIndex + 1;
        text->m_isTextTruncated = true;
        return Step::Restart;
    }
    case kOverflowMasking:
    case kOverflowScroll: SetClipping(true); break;
    // Cuts like the ellipsis mode but leaves the last fitting record as it is. The zero ends the
    // text for the next pass, and where the record is the last code no zero is needed.
    case kOverflowTruncate:
    {
        SetClipping(false);
        if (s.m_lineNumber < 1 || m_EllipsisIndex < 0)
            return ClearAndStop();
        const int32_t at = m_Info.characterInfo[m_EllipsisIndex].index;
        if (at + 1 < m_Length)
            buffer[at + 1] = 0;
        s.m_totalCharacterCount = m_EllipsisIndex + 1;
        text->m_isTextTruncated = true;
        return Step::Restart;
    }
    case kOverflowPaged:
    {
        SetClipping(false);
        const int32_t c = buffer[i];
        // A line break may hang below the area; it shows nothing and must not open a page of its
        // own.
        if (c == 10 || c == 13)
            break;
        if (i == 0)
            return ClearAndStop();
        // The code overran twice running, so a new page did not help. Ending the text here keeps
        // the pass from opening pages forever.
        if (i == m_PreviousPageOverflowChar)
        {
            buffer[i] = 0;
            text->m_isTextTruncated = true;
        }
        m_PreviousPageOverflowChar = i;
        // The whole line moves to the next page, not just the element that overran. Line offset
        // and ascenders start over, so the page is measured from its own top.
        i = RestoreWordWrappingState(text, m_LineStartState);
        m.m_isNewPage = true;
        m.m_xAdvance = m.m_tagIndent;
        m.m_lineOffset = 0.0f;
        s.m_maxAscender = 0.0f;
        m_PageAscender = 0.0f;
        ++s.m_lineNumber;
        if (s.m_lineNumber >= static_cast<int32_t>(m_Info.lineInfo.size()))
            m_Info.ResizeLineExtents(s.m_lineNumber);
        ++m.m_pageNumber;
        return Step::Rewound;
    }
    case kOverflowLinked:
    {
        TextScript* linked = text->m_linkedTextComponent;
        if (!IsNull(linked))
        {
            // The linked text gets the same full string and is told to start at the first
            // character that does not fit here; the records before that are hidden in its own
            // pass. It is laid out now, before this text is cut at the same character.
            TextSetText(linked, text->m_text);
            int32_t first = m.m_characterCount;
            TextSetProperty(linked, "set_firstVisibleCharacter", &first);
            TextForceMeshUpdate(linked, false);
        }
        if (s.m_lineNumber < 1)
        {
            m_Kind.ClearMesh(text);
            return Step::Stopped;
        }
        buffer[i] = 0;
        s.m_totalCharacterCount = m.m_characterCount;
        text->m_isTextTruncated = true;
        return Step::Restart;
    }
    default: break;
    }
    return Step::Go;
}

template<bool kPlain>
void CharacterPass::SaveBreakPoints(int32_t i, int32_t c)
{
    TextScript* text = m_Text;
    SCV_TextState& s = m_State;
    SCV_MarkupState& m = m_Markup;
    if (kPlain ? !m_PlainSavesBreaks : !SavesBreaks())
        return;
    // A proper break point ends the first word and switches off breaking between any two
    // characters, since an ordinary wrap is possible again.
    const auto take = [&] {
        SaveWordWrappingState(text, m_State, m_LastBreakState, i, m.m_characterCount);
        s.m_isCharacterWrappingEnabled = false;
        m_IsFirstWord = false;
    };
    if (IsBreakingSpace(c) && (kPlain || !m.m_isNonBreakingSpace || m_IgnoreNonBreakingSpace) && !IsNonBreaking(c))
    {
        take();
        return;
    }
    // These scripts have no spaces between words, so a break may follow any character except one
    // that must not end a line, or one whose successor must not begin one. The successor is read
    // only while it is within the records of this layout. Without settings there are no such rules
    // and every position qualifies.
    if ((kPlain || !m.m_isNonBreakingSpace) && IsCjk(c)) [[unlikely]]
    {
        SCV_Settings* settings = SCV_Settings::instance();
        const LineBreakingTable* rules = settings != nullptr ? &settings->linebreakingRules() : nullptr;
        const auto leading = [&](int32_t code) { return rules != nullptr && rules->leadingCharacters.count(code) != 0; };
        const auto following = [&](int32_t code) { return rules != nullptr && rules->followingCharacters.count(code) != 0; };
        if (m_IsFirstWord || m_IsLastBreakingChar)
            take();
        else if (!leading(c) && m.m_characterCount < m_LastRecord &&
                 !following(m_Info.characterInfo[m.m_characterCount + 1].character))
            take();
        m_IsFirstWord = false;
        return;
    }
    // Fallback points between ordinary characters. The flags stay as they are, unlike in take, so
    // each further code replaces the point until a proper one is found.
    if (m_IsFirstWord || s.m_isCharacterWrappingEnabled || m_IsLastBreakingChar)
        SaveWordWrappingState(text, m_State, m_LastBreakState, i, m.m_characterCount);
}

// On rejection i stays at the '<', which is then placed as an ordinary character. On acceptance
// the caller looks at the element type: if it is still a character the tag only changed the state,
// otherwise the tag stands for a sprite that has to be placed.
bool CharacterPass::ParseTag(int32_t& i)
{
    SCV_MarkupState& m = m_Markup;
    m.m_isParsingText = true;
    m.m_textElementType = kTextElementCharacter;
    // The parser may work on the advance of the character before the tag; at the start of the text
    // there is none. The pointer is cleared after the call so that it does not outlive the record.
    m.m_lastCharacterXAdvance = m.m_characterCount > 0 ? &m_Info.characterInfo[m.m_characterCount - 1].xAdvance : nullptr;
    int32_t end = -1;
    const bool accepted = ValidateHtmlTag(m, m_Buffer->data(), m_Length, i + 1, end);
    m.m_isParsingText = false;
    m.m_lastCharacterXAdvance = nullptr;
    if (accepted)
        i = end;
    return accepted;
}

void CharacterPass::TakeReference(const SCV_CharacterInfo& record)
{
    SCV_MarkupState& m = m_Markup;
    const dynamic_array<MaterialReference>& references = m_State.materialReferences;
    // The index is taken over even when it names no usable reference; in that case the current
    // font simply stays.
    m.m_currentMaterialIndex = record.materialReferenceIndex;
    if (record.materialReferenceIndex >= 0 && record.materialReferenceIndex < static_cast<int32_t>(references.size()) &&
        references[record.materialReferenceIndex].fontAsset != nullptr)
        m.m_currentFontAsset = references[record.materialReferenceIndex].fontAsset;
}

// Fills one record: element and scale, quad, line metrics, then the width and height tests, the
// advance and the end of the line. The tests come after the record is written, so a wrap can read
// its metrics and a rewind just overwrites it. The character count goes up only where a record was
// finished; a tag or a code without a glyph leaves it alone, and the next code takes the same
// record.
template<bool kPlain>
Step CharacterPass::PlaceCode(int32_t& i)
{
    TextScript* text = m_Text;
    SCV_TextState& s = m_State;
    SCV_MarkupState& m = m_Markup;
    SCV_TextInfo& info = m_Info;
    dynamic_array<int32_t>& buffer = *m_Buffer;
    int32_t c = buffer[i];
    SCV_CharacterInfo& record = info.characterInfo[m.m_characterCount];
    if constexpr (kPlain)
    {
        // A tag may change anything from here on; a sprite is placed by the full path alone.
        if (c == '<' && text->m_isRichText) [[unlikely]]
        {
            m_Plain = false;
            return PlaceCode<false>(i);
        }
        if (record.elementType == kTextElementTypeSprite) [[unlikely]]
            return PlaceCode<false>(i);
    }

    m.m_textElementType = record.elementType;
    // A plain code's glyph names its font and material below; only one without a glyph keeps these.
    if constexpr (!kPlain)
        TakeReference(record);
    const int32_t previousMaterialIndex = m.m_currentMaterialIndex;

    if (!kPlain && c == '<' && text->m_isRichText) [[unlikely]]
        if (ParseTag(i) && m.m_textElementType == kTextElementCharacter)
            return Step::Go;
    const bool isUsingAlternateTypeface = record.isUsingAlternateTypeface;

    if (!kPlain && m.m_characterCount < text->m_firstVisibleCharacter) [[unlikely]]
    {
        record.isVisible = false;
        record.character = static_cast<char16_t>(kZeroWidthSpace);
        // The page records compare with the previous record's page, and the
        // output pass moves the record's line: a hidden one must not keep the
        // page or line of an earlier layout.
        record.pageNumber = m.m_pageNumber;
        record.lineNumber = s.m_lineNumber;
        ++m.m_characterCount;
        return Step::Go;
    }

    const bool isSprite = !kPlain && m.m_textElementType == kTextElementSprite;
    // Only tags change the style, and they are behind this code.
    const int32_t style = kPlain ? 0 : m.m_currentFontStyle;
    // A style counts whether a tag or the text itself sets it; the bold, italic and small-caps
    // tests use this union.
    const int32_t anyStyle = kPlain ? 0 : style | text->m_fontStyle;
    float smallCaps = 1.0f;
    if (!isSprite)
    {
        if ((style & kFontStyleUpperCase) != 0) [[unlikely]]
        {
            if (CharIsLower(c))
                c = CharToUpper(c);
        }
        else if ((style & kFontStyleLowerCase) != 0) [[unlikely]]
        {
            if (CharIsUpper(c))
                c = CharToLower(c);
        }
        else if ((anyStyle & kFontStyleSmallCaps) != 0 && CharIsLower(c)) [[unlikely]]
        {
            // Small capitals are the upper-case form at 80 %: 'a' becomes 'A' at 0.8 while a typed
            // 'A' keeps its full size.
            c = CharToUpper(c);
            smallCaps = 0.8f;
        }
    }

    // The element and its scale.
    const SCV_TextElement* element = nullptr;
    float scale = 0.0f;
    float padding = 0.0f;
    if (isSprite) [[unlikely]]
    {
        m.m_currentSpriteAsset = record.spriteAsset;
        m.m_spriteIndex = record.spriteIndex;
        SCV_SpriteAsset* sprites = m.m_currentSpriteAsset;
        if (sprites == nullptr || record.spriteIndex < 0 || record.spriteIndex >= static_cast<int32_t>(sprites->spriteInfoList.size()))
            return Step::Go;
        const SCV_Sprite& sprite = sprites->spriteInfoList[record.spriteIndex];
        // A sprite written as a tag has no code of its own and gets one from the private-use
        // range: index 3 becomes 0xE003. A sprite that stands for a typed character is drawn in
        // white, so an earlier tag's tint does not reach it.
        if (c == '<')
            c = 0xE000 + m.m_spriteIndex;
        else
            m.m_spriteColor = Color32Script{255, 255, 255, 255};
        m.m_currentFontAsset = m_Font;
        const FaceInfo& face = *m_Font->fontInfo();
        const float spriteScale = m.m_currentFontSize / face.pointSize * face.scale * m_UnitScale;
        record.elementType = kTextElementTypeSprite;
        record.scale = spriteScale;
        record.spriteAsset = sprites;
        record.fontAsset = m_Font;
        record.materialReferenceIndex = m.m_currentMaterialIndex;
        m.m_currentMaterialIndex = previousMaterialIndex;
        element = &sprite;
        // Fits the sprite to the font's ascender: an ascender of 90 and a sprite height of 45
        // double it before its own scale and the size are applied. The record keeps the font
        // scale, which the line metrics need.
        scale = face.ascender / sprite.height * sprite.scale * spriteScale;
    }
    else
    {
        element = record.textElement;
        // Nothing to draw, so the code is passed over without using up the record. The plain path
        // has not yet taken over the record's font and material; it does so here to leave the same
        // state as the full path.
        if (element == nullptr)
        {
            if constexpr (kPlain)
                TakeReference(record);
            return Step::Go;
        }
        SCV_FontAsset* current = record.fontAsset != nullptr && record.fontAsset->fontInfo() != nullptr ? record.fontAsset : m_Font;
        m.m_currentFontAsset = current;
        m.m_currentMaterial = record.material != nullptr ? record.material : m.m_currentMaterial;
        m.m_currentMaterialIndex = record.materialReferenceIndex;
        const FaceInfo& face = *current->fontInfo();
        // Most codes keep the last one's face and size: its scale again, without the division.
        if (&face != m_ScaleFace || m.m_currentFontSize != m_ScaleFontSize || smallCaps != m_ScaleSmallCaps)
        {
            m_ScaleFace = &face;
            m_ScaleFontSize = m.m_currentFontSize;
            m_ScaleSmallCaps = smallCaps;
            m_FaceFontScale = m.m_currentFontSize * smallCaps / face.pointSize * face.scale * m_UnitScale;
        }
        m.m_fontScale = m_FaceFontScale;
        scale = m.m_fontScale * m.m_fontScaleMultiplier * element->scale;
        record.elementType = kTextElementTypeCharacter;
        record.scale = scale;
        padding = m.m_currentMaterialIndex == 0 ? s.m_padding : m_Kind.SubObjectPadding(text, m.m_currentMaterialIndex);
    }
    s.m_cachedTextElement = static_cast<const SCV_Glyph*>(element);
    SCV_FontAsset* current = m.m_currentFontAsset;
    const FaceInfo& face = *current->fontInfo();
    // A soft hyphen is laid out with no size and no advance. The width test below still uses its
    // real scale, so a line too narrow for the hyphen breaks before it.
    const float s0 = c == kSoftHyphen ? 0.0f : scale;

    record.character = static_cast<char16_t>(c);
    record.pointSize = m.m_currentFontSize;
    record.color = Native(m.m_markupColor);
    record.underlineColor = Native(m.m_underlineColor);
    record.strikethroughColor = Native(m.m_strikethroughColor);
    record.highlightColor = Native(m.m_highlightColor);
    record.style = style;
    record.index = i;

    // Kerning with the neighbours the sizing pass recorded.
    GlyphValueRecord kerning;
    if (text->m_enableKerning)
    {
        // The next record holds its character from the sizing pass, the previous one what this
        // pass wrote. Both ends of the text have just one neighbour.
        if (m.m_characterCount < m_LastRecord)
            kerning = KerningOf(current, c, info.characterInfo[m.m_characterCount + 1].character, true);
        if (m.m_characterCount >= 1)
            kerning = kerning + KerningOf(current, info.characterInfo[m.m_characterCount - 1].character, c, false);
    }

    // Style padding, clamped so the quad stays inside the distance range.
    const bool styled = !isSprite && !isUsingAlternateTypeface;
    const bool bold = styled && (anyStyle & kFontStyleBold) != 0;
    float stylePadding = 0.0f;
    m_Scales.Read(m.m_currentMaterial);
    if (m_Scales.hasGradientScale)
    {
        const float weight = bold ? current->boldStyle : current->normalStyle;
        // A gradient scale of 10, a weight of 2 and a ratio of 0.9 give 10 * 0.5 * 0.9 = 4.5. With
        // a padding of 7 the sum would be 11.5, past the 10 the distance field covers, so the
        // padding drops to 5.5.
        stylePadding = m_Scales.gradientScale * (weight / 4.0f) * m_Scales.scaleRatioA;
        if (padding + stylePadding > m_Scales.gradientScale)
            padding = m_Scales.gradientScale - stylePadding;
    }
    const float boldFactor = bold ? 1.0f + current->boldSpacing * 0.01f : 1.0f;
    const float fontSpacing = current->normalSpacingOffset;
    const float w = 1.0f - s.m_charWidthAdjDelta;
    const bool spaceLike = IsSpaceLike(c);

    if (!kPlain && text->m_isRightToLeft) [[unlikely]]
    {
        // Right to left, the pen moves before the quad is built, so the glyph ends up to the right
        // of the new position. The advance step further down then has only the kerning left to
        // apply.
        m.m_xAdvance -= (m.m_tagCharacterSpacing + s0 * (fontSpacing + text->m_wordSpacing + text->m_characterSpacing +
                                                         element->xAdvance * boldFactor)) *
                        w;
        if (spaceLike)
            m.m_xAdvance -= s0 * text->m_wordSpacing;
    }
    float monoAdvance = 0.0f;
    if (!kPlain && m.m_monoSpacing != 0.0f) [[unlikely]]
    {
        // Centres the glyph in its fixed cell. With a cell of 20, scale 1, an offset of 2 and a
        // width of 10 the pen moves by 10 - 7 = 3 and the glyph covers 5 to 15. The advance later
        // adds 20 - 3, so that the cell comes to 20 in total.
        monoAdvance = (m.m_monoSpacing / 2.0f - s0 * (element->xOffset + element->width / 2.0f)) * w;
        m.m_xAdvance += monoAdvance;
    }

    // The quad.
    const float left = m.m_xAdvance + (kerning.xPlacement + element->xOffset - padding - stylePadding) * s0 * w;
    const float top = (kerning.yPlacement + padding + face.baseline + element->yOffset) * s0 - m.m_lineOffset + m.m_baselineOffset;
    const float bottom = top - (element->height + 2.0f * padding) * s0;
    const float right = left + (element->width + 2.0f * padding + 2.0f * stylePadding) * s0 * w;
    Vector3f topLeft(left, top, 0.0f), bottomLeft(left, bottom, 0.0f), topRight(right, top, 0.0f), bottomRight(right, bottom, 0.0f);
    if (styled && (anyStyle & kFontStyleItalic) != 0) [[unlikely]]
    {
        // Each edge shifts in proportion to its height above the baseline. At a slant of 0.35 and
        // scale 1, without padding, a glyph reaching from 40 to -10 moves its top 14 to the right
        // and its bottom 3.5 to the left.
        const float slant = current->italicStyle * 0.01f;
        const float topShear = slant * s0 * (element->yOffset + padding + stylePadding);
        const float bottomShear = slant * s0 * (element->yOffset - element->height - padding - stylePadding);
        topLeft.x += topShear;
        topRight.x += topShear;
        bottomLeft.x += bottomShear;
        bottomRight.x += bottomShear;
    }
    if (!kPlain && m.m_isCharacterMatrixSet) [[unlikely]]
    {
        // The matrix works about the quad's centre: without the move to the origin and back, a
        // rotation would swing the glyph around the origin of the text.
        const Vector3f centre((topRight.x + bottomLeft.x) / 2.0f, (topRight.y + bottomLeft.y) / 2.0f, (topRight.z + bottomLeft.z) / 2.0f);
        const Vector3f back(-centre.x, -centre.y, -centre.z);
        topLeft = Offset(Transformed(m.m_characterMatrix, Offset(topLeft, back)), centre);
        topRight = Offset(Transformed(m.m_characterMatrix, Offset(topRight, back)), centre);
        bottomLeft = Offset(Transformed(m.m_characterMatrix, Offset(bottomLeft, back)), centre);
        bottomRight = Offset(Transformed(m.m_characterMatrix, Offset(bottomRight, back)), centre);
    }
    record.topLeft = topLeft;
    record.bottomLeft = bottomLeft;
    record.topRight = topRight;
    record.bottomRight = bottomRight;
    record.origin = m.m_xAdvance;
    record.baseLine = m.m_baselineOffset - m.m_lineOffset;
    // A soft hyphen has a quad of no height, which would otherwise divide by zero.
    record.aspectRatio = topLeft.y != bottomLeft.y ? (topRight.x - bottomLeft.x) / (topLeft.y - bottomLeft.y) : 0.0f;

    // Vertical metrics; a script style keeps the line as tall as the full size.
    // Without small caps the division gives s0 itself.
    const float sm = isSprite ? record.scale : smallCaps == 1.0f ? s0 : s0 / smallCaps;
    float elementAscender = face.ascender * sm + m.m_baselineOffset;
    float elementDescender = face.descender * sm + m.m_baselineOffset;
    record.ascender = elementAscender - m.m_lineOffset;
    record.descender = elementDescender - m.m_lineOffset;
    s.m_maxLineAscender = std::max(s.m_maxLineAscender, elementAscender);
    s.m_maxLineDescender = std::min(s.m_maxLineDescender, elementDescender);
    if ((style & (kFontStyleSuperscript | kFontStyleSubscript)) != 0 && face.subSize != 0.0f) [[unlikely]]
    {
        // A superscript or subscript is drawn smaller, but its line is measured as if it were full
        // size: an ascent of 15 at a factor of 0.5 counts as 30.
        const float scriptAscender = (elementAscender - m.m_baselineOffset) / face.subSize;
        const float scriptDescender = (elementDescender - m.m_baselineOffset) / face.subSize;
        elementAscender = s.m_maxLineAscender;
        elementDescender = s.m_maxLineDescender;
        s.m_maxLineAscender = std::max(s.m_maxLineAscender, scriptAscender);
        s.m_maxLineDescender = std::min(s.m_maxLineDescender, scriptDescender);
    }
    if (s.m_lineNumber == 0 || (!kPlain && m.m_isNewPage))
    {
        s.m_maxAscender = std::max(s.m_maxAscender, elementAscender);
        s.m_maxCapHeight = std::max(s.m_maxCapHeight, face.capHeight * sm);
    }
    if (m.m_lineOffset == 0.0f)
        m_PageAscender = std::max(m_PageAscender, elementAscender);

    // Visibility and vertices.
    record.isVisible = false;
    // Plain spaces skip this branch and its width test, so they may hang over the right edge
    // without causing a wrap. A tab, a no-break space and a figure space are tested like glyphs,
    // then marked invisible and counted as spaces.
    const bool visible = !spaceLike || isSprite || c == 9 || c == 0xA0 || c == 0x2007;
    if (visible)
    {
        record.isVisible = true;
        SetIfChanged(info.lineInfo[s.m_lineNumber].marginLeft, m.m_marginLeft);
        switch (WidthTest<kPlain>(i, element->xAdvance, scale))
        {
        case Step::Rewound: return Step::Rewound;
        case Step::Restart: return Step::Restart;
        case Step::Stopped: return Step::Stopped;
        default: break;
        }
        SCV_LineInfo& line = info.lineInfo[s.m_lineNumber];
        if (c == 9 || c == 0xA0 || c == 0x2007) [[unlikely]]
        {
            record.isVisible = false;
            s.m_lastVisibleCharacterOfLine = m.m_characterCount;
            ++line.spaceCount;
            ++info.spaceCount;
        }
        else
        {
            const Color32Script color = text->m_overrideHtmlColors ? text->m_fontColor32 : m.m_markupColor;
            if (isSprite)
                TextSaveSpriteVertexInfo(text, color);
            else
                TextSaveRecordGlyphVertexInfo(text, s, record, padding, stylePadding, color);
        }
        // A soft hyphen gets vertices of no size but does not count as a visible character of its
        // line.
        if (record.isVisible && c != kSoftHyphen)
        {
            if (s.m_lineVisibleCharacterCount == 0)
                s.m_firstVisibleCharacterOfLine = m.m_characterCount;
            ++s.m_lineVisibleCharacterCount;
            s.m_lastVisibleCharacterOfLine = m.m_characterCount;
        }
    }
    else if (c == 10 || (CharIsSeparator(c) && c != kSoftHyphen && c != kZeroWidthSpace && c != 0x2060))
    {
        ++info.lineInfo[s.m_lineNumber].spaceCount;
        ++info.spaceCount;
    }

    TallerLine<kPlain>(elementDescender, true);

    SCV_LineInfo& line = info.lineInfo[s.m_lineNumber];
    record.lineNumber = s.m_lineNumber;
    record.pageNumber = m.m_pageNumber;
    // Line breaks and the ellipsis do not change the alignment the line already has, except where
    // its record counts a single character.
    if ((c != 10 && c != 13 && c != kEllipsis) || line.characterCount == 1)
        SetIfChanged(line.alignment, m.m_lineAlignment);

    switch (VerticalTest(i, elementDescender))
    {
    case Step::Rewound: return Step::Rewound;
    case Step::Restart: return Step::Restart;
    case Step::Stopped: return Step::Stopped;
    default: break;
    }

    // Advance.
    if (c == 9) [[unlikely]]
    {
        const float tabSize = face.tabWidth * s0;
        // Goes to the next tab stop. With stops every 40 a pen at 50 moves to 80; a pen exactly at
        // 80 would stay there by rounding up and is sent on to 120.
        const float next = std::ceil(m.m_xAdvance / tabSize) * tabSize;
        m.m_xAdvance = next > m.m_xAdvance ? next : m.m_xAdvance + tabSize;
    }
    else if (!kPlain && m.m_monoSpacing != 0.0f) [[unlikely]]
    {
        m.m_xAdvance += (m.m_tagCharacterSpacing + m.m_monoSpacing - monoAdvance + s0 * (text->m_characterSpacing + fontSpacing)) * w;
        if (spaceLike)
            m.m_xAdvance += s0 * text->m_wordSpacing;
    }
    else if (!kPlain && text->m_isRightToLeft) [[unlikely]]
    {
        m.m_xAdvance -= s0 * kerning.xAdvance;
    }
    else
    {
        // A character matrix that stretches the glyph sideways stretches its advance by the same
        // factor.
        const float fx = !kPlain && m.m_isCharacterMatrixSet ? m.m_characterMatrix.m[0] : 1.0f;
        m.m_xAdvance +=
            (m.m_tagCharacterSpacing + s0 * (kerning.xAdvance + fontSpacing + text->m_characterSpacing + boldFactor * fx * element->xAdvance)) * w;
        if (spaceLike)
            m.m_xAdvance += s0 * text->m_wordSpacing;
    }
    record.xAdvance = m.m_xAdvance;
    // A carriage return sends the pen back only after the record has noted its advance.
    if (c == 13)
        m.m_xAdvance = m.m_tagIndent;

    // Line end.
    if (c == 10 || m.m_characterCount == s.m_totalCharacterCount - 1) [[unlikely]]
    {
        float unused = 0.0f;
        TallerLine(unused, false);
        m.m_isNewPage = false;
        const float lineAscender = s.m_maxLineAscender - m.m_lineOffset;
        const float lineDescender = s.m_maxLineDescender - m.m_lineOffset;
        s.m_maxDescender = std::min(s.m_maxDescender, lineDescender);
        if (!m_IsMaxVisibleDescenderSet)
            m_MaxVisibleDescender = s.m_maxDescender;
        if (text->m_useMaxVisibleDescender && (m.m_characterCount >= text->m_maxVisibleCharacters || s.m_lineNumber >= text->m_maxVisibleLines))
            m_IsMaxVisibleDescenderSet = true;
        SCV_LineInfo& closing = info.lineInfo[s.m_lineNumber];
        closing.firstCharacterIndex = s.m_firstCharacterOfLine;
        closing.firstVisibleCharacterIndex = s.m_firstVisibleCharacterOfLine =
            std::max(s.m_firstCharacterOfLine, s.m_firstVisibleCharacterOfLine);
        closing.lastCharacterIndex = s.m_lastCharacterOfLine = m.m_characterCount;
        closing.lastVisibleCharacterIndex = s.m_lastVisibleCharacterOfLine =
            std::max(s.m_lastVisibleCharacterOfLine, s.m_firstVisibleCharacterOfLine);
        closing.characterCount = closing.lastCharacterIndex - closing.firstCharacterIndex + 1;
        closing.visibleCharacterCount = s.m_lineVisibleCharacterCount;
        const SCV_CharacterInfo& firstVisible = info.characterInfo[closing.firstVisibleCharacterIndex];
        const SCV_CharacterInfo& lastVisible = info.characterInfo[closing.lastVisibleCharacterIndex];
        closing.lineExtents = Extents(Vector2f(firstVisible.bottomLeft.x, lineDescender), Vector2f(lastVisible.topRight.x, lineAscender));
        closing.length = closing.lineExtents.max.x - padding * s0;
        closing.width = LineWidth();
        if (closing.characterCount == 1)
            closing.alignment = m.m_lineAlignment;
        closing.maxAdvance = (lastVisible.isVisible ? lastVisible.xAdvance : info.characterInfo[s.m_lastCharacterOfLine].xAdvance) -
                             s0 * (text->m_characterSpacing + fontSpacing) - m.m_tagCharacterSpacing;
        closing.baseline = -m.m_lineOffset;
        closing.ascender = lineAscender;
        closing.descender = lineDescender;
        closing.lineHeight = lineAscender - lineDescender + m_LineGap * m_BaseScale;
        s.m_firstCharacterOfLine = m.m_characterCount + 1;
        s.m_lineVisibleCharacterCount = 0;
        if (c == 10)
        {
            // Both snapshots end at the line feed, so the break point lies before the first
            // character of the new line. WidthTest therefore refuses to wrap until a new one has
            // been saved.
            SaveWordWrappingState(text, m_State, m_LineStartState, i, m.m_characterCount);
            SaveWordWrappingState(text, m_State, m_LastBreakState, i, m.m_characterCount);
            ++s.m_lineNumber;
            if (s.m_lineNumber >= static_cast<int32_t>(info.lineInfo.size()))
                info.ResizeLineExtents(s.m_lineNumber);
            // Paragraph spacing is added here alone, since a line feed ends a paragraph and a wrap
            // does not.
            if (m.m_lineHeight == kLineHeightUnset)
                m.m_lineOffset += elementAscender - s.m_maxLineDescender +
                                  (m_LineGap + text->m_lineSpacing + text->m_paragraphSpacing + s.m_lineSpacingDelta) * m_BaseScale;
            else
                m.m_lineOffset += m.m_lineHeight + (text->m_lineSpacing + text->m_paragraphSpacing) * m_BaseScale;
            s.m_maxLineAscender = kLargeNegativeFloat;
            s.m_maxLineDescender = kLargePositiveFloat;
            s.m_startOfLineAscender = elementAscender;
            // The line indent applies to the first line after a line feed, on top of the block
            // indent.
            m.m_xAdvance = m.m_tagLineIndent + m.m_tagIndent;
            // If the next line falls below the area, the ellipsis or the cut goes on the character
            // before this line feed. It is -1 when the line feed is the very first character.
            m_EllipsisIndex = m.m_characterCount - 1;
            ++m.m_characterCount;
            m_IsStartOfNewLine = true;
            m_IsFirstWord = true;
            m_IgnoreNonBreakingSpace = false;
            return Step::Go;
        }
    }

    if (record.isVisible)
        WidenExtents(s, std::min(s.m_meshExtentsMin.x, record.bottomLeft.x), std::min(s.m_meshExtentsMin.y, record.bottomLeft.y),
                     std::max(s.m_meshExtentsMax.x, record.topRight.x), std::max(s.m_meshExtentsMax.y, record.topRight.y));

    // Page records.
    if (!kPlain && text->m_overflowMode == kOverflowPaged && c != 10 && c != 13) [[unlikely]]
    {
        const int32_t page = m.m_pageNumber;
        if (page + 1 > static_cast<int32_t>(info.pageInfo.size()))
            SCV_TextInfo::Resize(info.pageInfo, page + 1, true);
        SCV_PageInfo& pageRecord = info.pageInfo[page];
        pageRecord.ascender = m_PageAscender;
        pageRecord.descender = std::min(pageRecord.descender, elementDescender);
        // A new page shows by its number differing from the previous record's: that record then
        // closes the page before, and this one opens its own. This is why hidden leading records
        // are given a page number too.
        if (page == 0 && m.m_characterCount == 0)
            pageRecord.firstCharacterIndex = 0;
        else if (m.m_characterCount > 0 && page != info.characterInfo[m.m_characterCount - 1].pageNumber)
        {
            if (page > 0)
                info.pageInfo[page - 1].lastCharacterIndex = m.m_characterCount - 1;
            pageRecord.firstCharacterIndex = m.m_characterCount;
        }
        else if (m.m_characterCount == s.m_totalCharacterCount - 1)
            pageRecord.lastCharacterIndex = m.m_characterCount;
    }

    // Comes after the tests, so a break point is only saved for a code that found its place. The
    // count goes up afterwards because the snapshot must hold this character's own index.
    SaveBreakPoints<kPlain>(i, c);
    ++m.m_characterCount;
    return Step::Go;
}
} // namespace

// Moves records down by offset, a negative one moves them up. The end index is inclusive and both
// ends are held within the array, so a count one past the last record is accepted. Invisible
// records move with their line, because their metrics are read later, but their vertices are
// skipped.
void AdjustLineOffset(TextScript* text, int32_t startIndex, int32_t endIndex, float offset)
{
    SCV_TextState* s = TextStateOf(text);
    if (s == nullptr)
        return;
    dynamic_array<SCV_CharacterInfo>& records = s->textInfo.characterInfo;
    const Vector3f down(0.0f, offset, 0.0f);
    const int32_t last = std::min(endIndex, static_cast<int32_t>(records.size()) - 1);
    for (int32_t i = std::max(startIndex, 0); i <= last; ++i)
    {
        SCV_CharacterInfo& r = records[i];
        r.bottomLeft -= down;
        r.topLeft -= down;
        r.topRight -= down;
        r.bottomRight -= down;
        r.ascender -= offset;
        r.baseLine -= offset;
        r.descender -= offset;
        if (r.isVisible)
        {
            r.vertex_BL.position -= down;
            r.vertex_TL.position -= down;
            r.vertex_TR.position -= down;
            r.vertex_BR.position -= down;
        }
    }
}

namespace
{
void LayOut(TextScript* text, TextComponentSizing& kind)
{
    // Each restart is the next turn: the stack stays flat however many passes auto-sizing takes.
    for (;;)
    {
        // A new object per turn clears what belongs to a single pass, such as the wrap flags and
        // the page ascender. The result is read from the object before it goes out of scope.
        CharacterPass pass(text, kind);
        switch (pass.Run())
        {
        case PassEnd::Restart: continue;
        case PassEnd::Stopped: return;
        case PassEnd::Laid: break;
        }
        TextOutputPass(text, kind, pass.Result());
        return;
    }
}
} // namespace

// A switch for all texts alike, not kept per text; it does not lay out anything again by itself.
void SetPlainTextPathEnabled(bool enabled)
{
    g_PlainPathEnabled = enabled;
}

bool PlainTextPathEnabled()
{
    return g_PlainPathEnabled;
}

void GenerateTextMeshFor(TextScript* text, TextComponentSizing& kind)
{
    // A text without layout state is left untouched, its script record included. This check lets
    // the pass dereference the state without testing it again.
    if (TextStateOf(text) == nullptr)
        return;
    LayOut(text, kind);
    // Stopped passes too: they cleared the records scripts read.
    RefreshTextInfoScript(text);
}
} // namespace Scrivo
