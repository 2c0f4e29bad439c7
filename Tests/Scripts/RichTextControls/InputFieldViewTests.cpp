// The rich-text input field's caret side on a real canvas text: the caret
// quad and the selection rectangles against the laid-out records and the
// font's fixed advances, the blink on the frame-stepped clock, the view
// that follows the caret, wheel and scrollbar scrolling with their zero
// divisors, and the caret object with its graphic.
#include "Scripts/RichText/Controls/InputFieldView.h"

#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Transform/Transform.h"
#include "Scripts/Engine/EngineScriptClasses.h"
#include "Scripts/Engine/MeshScripts.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Controls/SelectionCaret.h"
#include "Scripts/UI/Core/CanvasCalls.h"
#include "Scripts/UI/Events/ExecuteEvents.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Scripts/UI/Layout/LayoutElement.h"
#include "Scripts/UI/Layout/LayoutRects.h"
#include "Tests/Runtime/Input/LoadedInputManager.h"
#include "Tests/Scripts/RichTextControls/InputFieldTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <cmath>
#include <string>
#include <vector>

using namespace ControlsTests;
using namespace Scrivo;
using namespace VorlaEngineScripts;

namespace
{
struct Corner
{
    float x, y;
};

std::string Describe(const std::vector<Vector3Script>& vertices)
{
    std::string out;
    for (const Vector3Script& v : vertices)
        out += "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ") ";
    return out;
}

void ExpectCorners(const std::vector<Vector3Script>& vertices, size_t first, std::initializer_list<Corner> corners, const std::string& label)
{
    ASSERT_GE(vertices.size(), first + corners.size()) << label << ": " << Describe(vertices);
    size_t i = first;
    for (const Corner& c : corners)
    {
        EXPECT_FLOAT_EQ(vertices[i].x, c.x) << label << " vertex " << i << ": " << Describe(vertices);
        EXPECT_FLOAT_EQ(vertices[i].y, c.y) << label << " vertex " << i << ": " << Describe(vertices);
        ++i;
    }
}

std::u16string Lines(int count)
{
    std::u16string s;
    for (int i = 0; i < count; ++i)
    {
        if (i > 0)
            s += u'\n';
        s += char16_t(u'0' + i);
    }
    return s;
}

struct InputFieldView : InputFieldTest
{
    // Editing is started by activation; these tests stand in for it.
    void Focus()
    {
        field->m_HasFocus = true;
        InputFieldSetCaretVisible(field);
        Settle();
    }
    void Place(int32_t anchor, int32_t focus)
    {
        field->m_StringAnchorIndex = anchor;
        field->m_StringFocusIndex = focus;
        InputFieldMarkGeometryAsDirty(field);
        Settle();
    }
    const SCV_CharacterInfo& Record(int32_t i) const { return Info().characterInfo[size_t(i)]; }
    const SCV_LineInfo& LineRecord(int32_t i) const { return Info().lineInfo[size_t(i)]; }
    float PreferredHeight() const
    {
        UITests::Outcome outcome = UITests::Call(TextClass(), "get_preferredHeight", text);
        return outcome.result != nullptr ? *static_cast<float*>(dravik_object_unbox(outcome.result)) : -1.0f;
    }
    UIScripts::ScrollbarScript* NewScrollbar()
    {
        auto* scrollbar = reinterpret_cast<UIScripts::ScrollbarScript*>(NewWidget("Scrollbar", "scrollbar", fieldObject));
        InputFieldSetVerticalScrollbar(field, scrollbar);
        return scrollbar;
    }
};

// The font advances every glyph 10 units and the 100-wide text starts at
// x = -50, so character i begins at -50 + 10 i.
TEST_F(InputFieldView, CaretQuadStandsAtTheCharacterWithTheCaretWidth)
{
    LoadedInputManager input;
    Build(u"abcd");
    field->m_CaretBlinkRate = 0.0f;
    Focus();
    struct Case
    {
        int32_t stringIndex;
        int32_t width;
    };
    for (const Case c : {Case{0, 1}, Case{2, 1}, Case{2, 3}, Case{4, 2}})
    {
        field->m_CaretWidth = c.width;
        Place(c.stringIndex, c.stringIndex);
        const SCV_CharacterInfo& record = Record(c.stringIndex);
        const float x = -50.0f + 10.0f * float(c.stringIndex);
        EXPECT_FLOAT_EQ(record.origin, x);
        const float w = float(c.width);
        ExpectCorners(CaretVertices(), 0,
                      {{x, record.descender}, {x, record.ascender}, {x + w, record.ascender}, {x + w, record.descender}},
                      "caret at " + std::to_string(c.stringIndex) + " width " + std::to_string(c.width));
        EXPECT_EQ(CaretVertices().size(), 4u);
        EXPECT_EQ(field->m_CaretAnchorIndex, c.stringIndex);
        // The input method's window opens at the caret's foot, counted from the screen's top.
        const Vector2f ime = input.Get().GetCompositionCursorPos();
        EXPECT_FLOAT_EQ(ime.x, x);
        EXPECT_FLOAT_EQ(ime.y, 2436.0f - record.descender);
    }
    // Two triangles over the quad, in the caret colour (the text's, without a custom one).
    auto* mesh = reinterpret_cast<MeshScript*>(field->m_CaretMesh);
    DravikArray* indices = MeshGetIndices(mesh, 0);
    ASSERT_NE(indices, nullptr);
    const int32_t* index = dravik_array_data<int32_t>(indices);
    EXPECT_EQ(std::vector<int32_t>(index, index + dravik_array_length(indices)), (std::vector<int32_t>{0, 1, 2, 2, 3, 0}));
    DravikArray* colours = MeshColors32(mesh);
    ASSERT_NE(colours, nullptr);
    const Color32Script expected = ColorToColor32(InputFieldCaretColor(field));
    const Color32Script got = dravik_array_data<Color32Script>(colours)[0];
    EXPECT_EQ(got.r, expected.r);
    EXPECT_EQ(got.a, expected.a);

    // A run-time mesh, hidden and never saved; one destroyed behind the field's back is made again.
    EXPECT_EQ(int(field->m_CaretMesh->m_CachedPtr->GetHideFlags()), 61);
    DestroyImmediate(field->m_CaretMesh);
    Place(1, 1);
    ASSERT_FALSE(CompareBaseObjects(field->m_CaretMesh, nullptr));
    EXPECT_EQ(int(field->m_CaretMesh->m_CachedPtr->GetHideFlags()), 61);
    ExpectCorners(CaretVertices(), 0, {{-40.0f, Record(1).descender}}, "caret in the new mesh");
}

TEST_F(InputFieldView, UnfocusedFieldThatResetsDrawsNothingAndOneThatDoesNotKeepsItsCaret)
{
    Build(u"abcd");
    field->m_CaretBlinkRate = 0.0f;
    Focus();
    Place(1, 1);
    ASSERT_EQ(CaretVertices().size(), 4u);
    field->m_HasFocus = false;
    Place(1, 1);
    EXPECT_TRUE(CaretVertices().empty());
    field->m_ResetOnDeActivation = false;
    Place(1, 1);
    EXPECT_EQ(CaretVertices().size(), 4u);
    // The keyboard's own input line shown: the caret is the keyboard's to draw.
    field->m_HideMobileInput = false;
    Place(2, 2);
    ExpectCorners(CaretVertices(), 0, {{-40.0f, Record(1).descender}}, "caret left from the last build");
}

TEST_F(InputFieldView, BlinkRateZeroShowsTheCaretEveryFrame)
{
    Build(u"abcd");
    field->m_CaretBlinkRate = 0.0f;
    Focus();
    Place(2, 2);
    int32_t shown = 0;
    for (int frame = 0; frame < 120; ++frame)
    {
        Step();
        Settle();
        shown += CaretVertices().size() == 4u ? 1 : 0;
    }
    EXPECT_EQ(shown, 120);
    EXPECT_EQ(field->m_BlinkRoutine, nullptr);

    // A blinking caret caught in its hidden half turns steady when the rate drops to 0.
    float rate = 1.6f;
    UITests::Call(InputFieldClass(), "set_caretBlinkRate", field, {&rate});
    for (int frame = 0; frame < 60 && field->m_CaretShown; ++frame)
    {
        Step();
        Settle();
    }
    ASSERT_FALSE(field->m_CaretShown);
    rate = 0.0f;
    UITests::Call(InputFieldClass(), "set_caretBlinkRate", field, {&rate});
    for (int frame = 0; frame < 60; ++frame)
    {
        Step();
        Settle();
        EXPECT_EQ(CaretVertices().size(), 4u) << "frame " << frame << " after the rate went to 0";
    }
    EXPECT_EQ(field->m_BlinkRoutine, nullptr);
}

// At 1.6 blinks per second each half lasts 0.3125 s, 18.75 frames of 1/60 s.
TEST_F(InputFieldView, BlinkingCaretTogglesAtTheRate)
{
    Build(u"abcd");
    field->m_CaretBlinkRate = 1.6f;
    Focus();
    Place(2, 2);
    ASSERT_NE(field->m_BlinkRoutine, nullptr);
    std::vector<int> runs;
    bool last = CaretVertices().size() == 4u;
    EXPECT_TRUE(last);
    int run = 0;
    for (int frame = 0; frame < 300; ++frame)
    {
        Step();
        Settle();
        const bool shown = CaretVertices().size() == 4u;
        EXPECT_EQ(shown, field->m_CaretShown) << "frame " << frame;
        if (shown != last)
        {
            runs.push_back(run);
            run = 0;
            last = shown;
        }
        ++run;
    }
    // Five seconds: eight blinks, sixteen halves; the first and last may be cut.
    ASSERT_GE(runs.size(), 15u);
    ASSERT_LE(runs.size(), 17u);
    // Showing the caret starts the cycle in its shown half.
    EXPECT_TRUE(runs[0] == 18 || runs[0] == 19) << "the first, shown half lasted " << runs[0] << " frames";
    for (size_t i = 1; i < runs.size(); ++i)
        EXPECT_TRUE(runs[i] == 18 || runs[i] == 19) << "half " << i << " lasted " << runs[i] << " frames";

    // A selection is drawn steadily: the blink asks for no rebuild while one shows.
    Place(0, 3);
    const std::vector<Vector3Script> highlight = CaretVertices();
    ASSERT_EQ(highlight.size(), 4u);
    for (int frame = 0; frame < 60; ++frame)
    {
        Step();
        Settle();
        EXPECT_EQ(CaretVertices().size(), 4u) << "frame " << frame;
    }
}

// Lines "ab", "cde", "fg": a selection from 'b' to 'f' covers all three.
TEST_F(InputFieldView, SelectionOverThreeLinesGivesOneRectanglePerLine)
{
    Build(u"ab\ncde\nfg", 100.0f, 60.0f, kLineTypeMultiLineNewline);
    Focus();
    ASSERT_EQ(Info().lineCount, 3);
    for (const auto& [anchor, focus] : {std::pair{1, 8}, std::pair{8, 1}})
    {
        const std::string label = "selection " + std::to_string(anchor) + " to " + std::to_string(focus);
        Place(anchor, focus);
        const std::vector<Vector3Script> v = CaretVertices();
        ASSERT_EQ(v.size(), 12u) << label << ": " << Describe(v);
        struct Expected
        {
            int32_t first, last, line;
        };
        const Expected rectangles[] = {{1, 2, 0}, {3, 6, 1}, {7, 7, 2}};
        for (size_t r = 0; r < 3; ++r)
        {
            const Expected& e = rectangles[r];
            const float left = Record(e.first).origin, right = Record(e.last).xAdvance;
            const float bottom = LineRecord(e.line).descender, top = LineRecord(e.line).ascender;
            ExpectCorners(v, 4 * r, {{left, bottom}, {right, bottom}, {right, top}, {left, top}}, label + " line " + std::to_string(r));
            EXPECT_FLOAT_EQ(left, e.line == 0 ? -40.0f : -50.0f) << label;
            EXPECT_FLOAT_EQ(top - bottom, 10.0f) << label << " line " << r << " spans the font's ascender to its descender";
        }
        EXPECT_FLOAT_EQ(v[8].y, v[0].y - 24.0f) << label << ": the third line lies two line heights down";
        EXPECT_FLOAT_EQ(v[9].x, -40.0f) << label << ": the last rectangle ends after 'f'";
    }
    EXPECT_TRUE(field->m_SelectionReported) << "a drawn selection is reported";
    // A selection ending after a CR LF pair stops at the carriage return's right edge.
    SetText(u"ab\r\ncd");
    field->m_ScrollbarRefreshPending = false;
    Place(0, 4);
    const std::vector<Vector3Script> v = CaretVertices();
    ASSERT_EQ(v.size(), 4u) << Describe(v);
    EXPECT_FLOAT_EQ(v[1].x, Record(2).xAdvance);
    EXPECT_TRUE(field->m_ScrollbarRefreshPending);
    // Back to a caret: the end of the selection is reported.
    Place(1, 1);
    EXPECT_FALSE(field->m_SelectionReported);

    // A line with a larger letter: the rectangle over the small one is as high as the line.
    SetText(u"a<size=20>b</size>");
    Place(0, 1);
    const std::vector<Vector3Script> tall = CaretVertices();
    ASSERT_EQ(tall.size(), 4u) << Describe(tall);
    ASSERT_GT(LineRecord(0).ascender - LineRecord(0).descender, Record(0).ascender - Record(0).descender);
    EXPECT_FLOAT_EQ(tall[0].y, LineRecord(0).descender);
    EXPECT_FLOAT_EQ(tall[2].y, LineRecord(0).ascender);
    EXPECT_FLOAT_EQ(tall[1].x, Record(0).xAdvance);
}

// Fifteen characters in a 100-wide single-line viewport: the text is 150 wide.
TEST_F(InputFieldView, TextMovesSoTheCaretStaysInsideTheViewport)
{
    Build(u"abcdefghijklmno");
    field->m_CaretBlinkRate = 0.0f;
    Focus();
    Place(15, 15);
    // The caret's right edge meets the viewport's right edge.
    EXPECT_FLOAT_EQ(TextPosition().x + Record(15).origin + float(field->m_CaretWidth), 50.0f);
    EXPECT_FLOAT_EQ(TextPosition().x, -51.0f);
    // The caret object moved with the text.
    EXPECT_FLOAT_EQ(RectTransformGetAnchoredPosition(field->m_CaretRect).x, TextPosition().x);
    // Back to the start: the text's left edge meets the viewport's again.
    Place(0, 0);
    EXPECT_FLOAT_EQ(TextPosition().x, 0.0f);
    // A caret inside the viewport leaves the text where it is.
    Place(5, 5);
    EXPECT_FLOAT_EQ(TextPosition().x, 0.0f);
    // A selection follows its focus end: out to the right, then back to the start.
    Place(0, 15);
    EXPECT_FLOAT_EQ(TextPosition().x, -51.0f);
    Place(15, 0);
    EXPECT_FLOAT_EQ(TextPosition().x, 0.0f);

    // Text margins: the caret's right edge stops the right margin short of the
    // viewport's edge, and the first character comes back to the left margin.
    Vector4Script margin{4.0f, 0.0f, 6.0f, 0.0f};
    UITests::Call(TextClass(), "set_margin", text, {&margin});
    Settle();
    Place(15, 15);
    EXPECT_FLOAT_EQ(TextPosition().x + Record(15).origin + 6.0f + float(field->m_CaretWidth), 50.0f);
    Place(0, 0);
    EXPECT_FLOAT_EQ(TextPosition().x + Record(0).origin - 4.0f, -50.0f);
}

// Ten lines of 12 in a 24-high viewport (y from -12 to 12): a caret moved to
// the last line scrolls the text up until the caret's foot meets the
// viewport's bottom, and one back on the first line until its top meets the top.
TEST_F(InputFieldView, CaretOnALineOutsideTheViewportScrollsTheTextToIt)
{
    Build(Lines(10), 100.0f, 24.0f, kLineTypeMultiLineNewline);
    field->m_CaretBlinkRate = 0.0f;
    Focus();
    ASSERT_EQ(Info().lineCount, 10);
    struct Case
    {
        int32_t stringIndex;
        bool foot;
    };
    for (const Case c : {Case{18, true}, Case{0, false}})
    {
        field->m_ScrollbarRefreshPending = false;
        Place(c.stringIndex, c.stringIndex);
        const SCV_CharacterInfo& record = Record(c.stringIndex);
        if (c.foot)
            EXPECT_FLOAT_EQ(TextPosition().y + record.descender, -12.0f);
        else
            EXPECT_FLOAT_EQ(TextPosition().y + record.ascender, 12.0f);
        EXPECT_TRUE(field->m_ScrollbarRefreshPending) << "caret at " << c.stringIndex;
        EXPECT_FLOAT_EQ(RectTransformGetAnchoredPosition(field->m_CaretRect).y, TextPosition().y);
    }
}

// Positions set from code are caret indices; the next build turns them into
// string indices, here past a bold tag.
TEST_F(InputFieldView, CaretPositionsSetFromCodeBecomeStringIndicesAtTheNextBuild)
{
    Build(u"<b>ab</b>cd");
    field->m_CaretBlinkRate = 0.0f;
    Focus();
    ASSERT_EQ(Record(2).index, 9);
    InputFieldSetCaretPosition(field, 2);
    InputFieldMarkGeometryAsDirty(field);
    Settle();
    EXPECT_FALSE(field->m_CaretSetByCode);
    EXPECT_EQ(field->m_StringAnchorIndex, 9);
    EXPECT_EQ(field->m_StringFocusIndex, 9);
    ExpectCorners(CaretVertices(), 0, {{Record(2).origin, Record(2).descender}}, "caret set to 2");

    InputFieldSetSelectionAnchorPosition(field, 1);
    InputFieldSetSelectionFocusPosition(field, 3);
    InputFieldMarkGeometryAsDirty(field);
    Settle();
    EXPECT_EQ(field->m_StringAnchorIndex, Record(1).index);
    EXPECT_EQ(field->m_StringFocusIndex, Record(3).index);
    const std::vector<Vector3Script> v = CaretVertices();
    ASSERT_EQ(v.size(), 4u) << Describe(v);
    EXPECT_FLOAT_EQ(v[0].x, Record(1).origin);
    EXPECT_FLOAT_EQ(v[1].x, Record(2).xAdvance);
}

// Thirty characters, 300 wide: after a backspace with the caret at the
// viewport's left edge the text comes back right by half the viewport width,
// or only until its first character reaches the left edge.
TEST_F(InputFieldView, BackspaceAtTheLeftEdgeBringsTheTextBackByHalfTheViewportAtMost)
{
    Build(u"abcdefghijklmnopqrstuvwxyzABCD");
    field->m_CaretBlinkRate = 0.0f;
    Focus();
    struct Case
    {
        int32_t caret;
        float before, after;
    };
    for (const Case c : {Case{20, -200.0f, -150.0f}, Case{3, -30.0f, 0.0f}})
    {
        Place(30, 30);
        ASSERT_FLOAT_EQ(TextPosition().x, -201.0f);
        Place(c.caret, c.caret);
        ASSERT_FLOAT_EQ(TextPosition().x, c.before) << "caret " << c.caret << " at the left edge";
        field->m_BackspaceLast = true;
        field->m_ViewAdjustPending = true;
        Place(c.caret, c.caret);
        EXPECT_FLOAT_EQ(TextPosition().x, c.after) << "caret " << c.caret;
        EXPECT_FALSE(field->m_BackspaceLast);
    }
    // Five deleted at the end: the caret is inside, the text's end short of the
    // right edge, so the text comes back until its end meets the right edge
    // (51, less than the 201 its start could go).
    Place(30, 30);
    ASSERT_FLOAT_EQ(TextPosition().x, -201.0f);
    field->m_StringAnchorIndex = field->m_StringFocusIndex = 25;
    field->m_BackspaceLast = true;
    SetText(u"abcdefghijklmnopqrstuvwxy");
    EXPECT_FLOAT_EQ(TextPosition().x, -150.0f);
    EXPECT_FALSE(field->m_BackspaceLast);
}

TEST_F(InputFieldView, WheelNotchOnTenLinesScrollsATenthAndTakesTheFocus)
{
    Build(Lines(10), 100.0f, 24.0f, kLineTypeMultiLineNewline);
    UIScripts::ScrollbarScript* scrollbar = NewScrollbar();
    Focus();
    ASSERT_EQ(Info().lineCount, 10);
    const float preferred = PreferredHeight();
    ASSERT_GT(preferred, 24.0f);
    NewEventSystem();
    UIScripts::PointerEventDataScript* wheel = Pointer();
    wheel->scrollDelta = {0.0f, -1.0f};
    ASSERT_TRUE(UIScripts::ExecuteEvent(GetGameObject(reinterpret_cast<ComponentScript*>(field)), &wheel->base, UIScripts::kEventScroll));
    EXPECT_FLOAT_EQ(field->m_ScrollValue, 0.1f);
    EXPECT_FLOAT_EQ(TextPosition().y, (preferred - 24.0f) * 0.1f);
    EXPECT_FALSE(field->m_HasFocus);
    EXPECT_FLOAT_EQ(scrollbar->m_Value, 0.1f);
    EXPECT_FALSE(field->m_ScrollbarSyncing) << "the scrollbar's echo of the field's own write is skipped";

    // Scrolling stops at the end.
    wheel->scrollDelta = {0.0f, -30.0f};
    InputFieldOnScroll(field, wheel);
    EXPECT_FLOAT_EQ(field->m_ScrollValue, 1.0f);
    EXPECT_FLOAT_EQ(TextPosition().y, preferred - 24.0f);

    // The scrollbar back at the top, and the bar's share from the heights.
    InputFieldOnScrollbarValueChange(field, 0.0f);
    EXPECT_FLOAT_EQ(TextPosition().y, 0.0f);
    InputFieldOnScrollbarValueChange(field, 0.5f);
    EXPECT_FLOAT_EQ(TextPosition().y, (preferred - 24.0f) * 0.5f);
    InputFieldUpdateScrollbar(field);
    EXPECT_FLOAT_EQ(scrollbar->m_Size, 24.0f / preferred);
    EXPECT_FLOAT_EQ(scrollbar->m_Value, 0.5f);

    // A text shorter than the viewport does not scroll, and the field keeps its focus.
    SetText(u"0");
    ASSERT_LT(PreferredHeight(), 24.0f);
    field->m_HasFocus = true;
    field->m_ScrollValue = 0.0f;
    wheel->scrollDelta = {0.0f, -1.0f};
    InputFieldOnScroll(field, wheel);
    EXPECT_EQ(field->m_ScrollValue, 0.0f);
    EXPECT_TRUE(field->m_HasFocus);
}

// The field's write of an unchanged value raises no echo; the user's next
// move of the scrollbar still scrolls.
TEST_F(InputFieldView, UserScrollbarMoveAfterAnUnchangedWriteScrolls)
{
    Build(Lines(10), 100.0f, 24.0f, kLineTypeMultiLineNewline);
    UIScripts::ScrollbarScript* scrollbar = NewScrollbar();
    const float preferred = PreferredHeight();
    InputFieldUpdateScrollbar(field);
    ASSERT_EQ(scrollbar->m_Value, 0.0f);
    InputFieldUpdateScrollbar(field);
    UIScripts::ScrollbarSet(scrollbar, 0.5f, true);
    EXPECT_FLOAT_EQ(TextPosition().y, (preferred - 24.0f) * 0.5f);
    EXPECT_FLOAT_EQ(field->m_ScrollValue, 0.5f);
}

TEST_F(InputFieldView, ZeroDivisorsGiveScrollValueZeroAndAFullBar)
{
    // A text exactly as tall as its viewport: nothing to scroll.
    Build(Lines(2), 100.0f, 24.0f, kLineTypeMultiLineNewline);
    UIScripts::ScrollbarScript* scrollbar = NewScrollbar();
    const float preferred = PreferredHeight();
    ASSERT_GT(preferred, 0.0f);
    UIScripts::RectSetSizeDelta(field->m_TextViewport, {100.0f, preferred});
    field->m_ScrollValue = 0.7f;
    InputFieldUpdateScrollbar(field);
    EXPECT_EQ(field->m_ScrollValue, 0.0f);
    EXPECT_EQ(scrollbar->m_Value, 0.0f);
    EXPECT_EQ(scrollbar->m_Size, 1.0f);

    // A text with no laid-out lines: no step for the wheel.
    text->m_fontAsset = nullptr;
    TextStateOf(text)->textInfo.lineCount = 0;
    UIScripts::RectSetSizeDelta(field->m_TextViewport, {100.0f, 0.0f});
    UIScripts::PointerEventDataScript* wheel = (NewEventSystem(), Pointer());
    scrollbar->m_Size = 0.3f;
    for (const float delta : {-1.0f, 0.0f})
    {
        field->m_ScrollValue = 0.4f;
        wheel->scrollDelta = {0.0f, delta};
        InputFieldOnScroll(field, wheel);
        EXPECT_EQ(field->m_ScrollValue, 0.0f) << "delta " << delta;
        EXPECT_EQ(scrollbar->m_Value, 0.0f) << "delta " << delta;
        EXPECT_EQ(scrollbar->m_Size, 1.0f) << "delta " << delta;
    }
}

TEST_F(InputFieldView, CaretObjectIsTheTextsFirstSiblingAndFollowsItsRectangle)
{
    Build(u"abcd");
    ASSERT_NE(field->m_CaretRect, nullptr);
    auto& caret = *dynamic_cast<Transform*>(reinterpret_cast<ObjectScript*>(field->m_CaretRect)->m_CachedPtr);
    GameObject& caretObject = caret.GetGameObject();
    Transform* viewport = viewportObject->QueryComponent<Transform>();
    EXPECT_EQ(caretObject.GetName(), std::string("field Caret"));
    EXPECT_EQ(caret.GetParent(), viewport);
    EXPECT_EQ(&viewport->GetChild(0), &caret);
    EXPECT_EQ(int(caretObject.GetHideFlags()), 52);
    EXPECT_EQ(caretObject.GetLayer(), fieldObject->GetLayer());

    GameObjectScript* caretScriptObject = GetGameObject(reinterpret_cast<ComponentScript*>(field->m_CaretRect));
    auto* graphic = GetComponent<SelectionCaretScript>(caretScriptObject);
    ASSERT_NE(graphic, nullptr);
    EXPECT_FALSE(graphic->base.base.m_RaycastTarget);
    EXPECT_EQ(graphic->base.base.m_Color.a, 0.0f);
    EXPECT_EQ(field->m_CaretRenderer, UIScripts::GraphicCanvasRenderer(&graphic->base.base));
    auto* element = GetComponent<UIScripts::LayoutElementScript>(caretScriptObject);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->m_IgnoreLayout) << "layout groups skip the caret object";

    // Rectangle masks clip it but never cull it.
    const RectScript elsewhere{5000.0f, 5000.0f, 10.0f, 10.0f};
    UIScripts::MaskableGraphicCull(&graphic->base, elsewhere, true);
    EXPECT_FALSE(UIScripts::RendererGetCull(field->m_CaretRenderer));

    // Moved and resized like a layout group would: the caret object follows.
    RectTransformScript* textRect = TextRectTransform(text);
    UIScripts::RectSetAnchoredPosition(textRect, {7.0f, -3.0f});
    UIScripts::RectSetSizeDelta(textRect, {80.0f, 30.0f});
    UIScripts::RectSetAnchorMin(textRect, {0.0f, 0.25f});
    Vector2Script pivot{0.0f, 1.0f};
    UITests::Call(dravik_object_get_class(reinterpret_cast<DravikObject*>(textRect)), "set_pivot", textRect, {&pivot});
    InputFieldAssignPositioningIfNeeded(field);
    EXPECT_FLOAT_EQ(UIScripts::RectAnchorMin(field->m_CaretRect).y, 0.25f);
    UITests::Outcome caretPivot = UITests::Call(dravik_object_get_class(reinterpret_cast<DravikObject*>(field->m_CaretRect)), "get_pivot",
                                                field->m_CaretRect);
    ASSERT_NE(caretPivot.result, nullptr);
    EXPECT_FLOAT_EQ(static_cast<Vector2Script*>(dravik_object_unbox(caretPivot.result))->y, 1.0f);
    EXPECT_FLOAT_EQ(RectTransformGetAnchoredPosition(field->m_CaretRect).x, 7.0f);
    EXPECT_FLOAT_EQ(RectTransformGetAnchoredPosition(field->m_CaretRect).y, -3.0f);
    EXPECT_FLOAT_EQ(UIScripts::RectSize(field->m_CaretRect, 0), UIScripts::RectSize(textRect, 0));
    EXPECT_FLOAT_EQ(UIScripts::RectSize(field->m_CaretRect, 1), UIScripts::RectSize(textRect, 1));
}
} // namespace
