// The canvas rich-text component through the UI framework's scheduler: one
// registration and one layout per frame whatever changed, a parse only when
// the input changed, the distance-field scale rewritten in place, the
// automatic size in the Prelayout phase, other texts laid out on the side,
// and disabling and re-enabling.
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasRenderer.h"
#include "Scripts/Engine/TransformScripts.h"
#include "Scripts/RichText/Layout/TextSizeQueries.h"
#include "Scripts/UI/Core/CanvasUpdateRegistry.h"
#include "Scripts/UI/UIScriptClasses.h"
#include "Scripts/UI/Utility/IndexedSet.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <cmath>
#include <limits>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// Adds canvas access on top of the shared component fixture. The helpers go through the script
// object's own fields to the live state and renderer, so a test sees changes at once and can also
// write to that state.
struct CanvasTextComponent : ComponentTest
{
    static SCV_TextState& State(ScrivaneUGUIScript* t) { return *TextStateOf(&t->base); }
    static void SetText(ScrivaneUGUIScript* t, const char16_t* content)
    {
        // The view stops at the first null character, so text with an embedded null would be cut
        // there. The size passed on counts UTF-16 units, not bytes.
        const std::u16string_view view(content);
        TextSetText(&t->base, dravik_string_new_utf16(view.data(), view.size()));
    }
    static int32_t QueuedForGraphics()
    {
        // This counts the whole registry queue, not one text's entries, so an expected 1 holds
        // only while no other graphic is waiting.
        return UIScripts::IndexedSetCount(UIScripts::CanvasUpdateRegistryInstance()->m_GraphicRebuildQueue);
    }
    static UI::CanvasRenderer* Renderer(ScrivaneUGUIScript* t)
    {
        return dynamic_pptr_cast<UI::CanvasRenderer>(reinterpret_cast<ObjectScript*>(t->m_canvasRenderer)->m_CachedPtr);
    }
    static void SetEnabled(ScrivaneUGUIScript* t, bool enabled)
    {
        // The setter is called by name through the managed class instead of writing a field,
        // because the tests depend on what the change sets off.
        DravikClass* behaviour = dravik_class_from_name(dravik_image_loaded("VorlaEngine.CoreModule.dll"), "VorlaEngine", "Behaviour");
        UITests::Call(behaviour, "set_enabled", t, {&enabled});
    }
};

TEST_F(CanvasTextComponent, TwoTextsInAFrameRegisterOnceAndLayOutOnceAndAColourChangeLaysOutWithoutSizing)
{
    ScrivaneUGUIScript* t = NewComponent(u"start");
    Counts& calls = CallCounts(&t->base);
    // The reference points at the live counters, so this assignment drops whatever creating the
    // text added and later reads see only new work.
    calls = {};
    SetText(t, u"first");
    SetText(t, u"second");
    // Both changes are still pending here. The check has to come before Settle, which runs the
    // queued rebuild.
    EXPECT_EQ(QueuedForGraphics(), 1);
    Settle();
    EXPECT_EQ(calls.sizing, 1);
    EXPECT_EQ(calls.layouts, 1);
    // "second" has six characters and "first" has five, so the total also shows that the later
    // text won.
    EXPECT_EQ(State(t).m_totalCharacterCount, 6);

    ColorScript red{1.0f, 0.0f, 0.0f, 1.0f};
    TextSetProperty(&t->base, "set_color", &red);
    Settle();
    EXPECT_EQ(calls.sizing, 1) << "a colour needs no parse";
    // The counters were not reset after the text change, so 2 means one layout for the text and
    // one for the colour.
    EXPECT_EQ(calls.layouts, 2);
    Settle();
    EXPECT_EQ(calls.layouts, 2) << "nothing changed";
}

TEST_F(CanvasTextComponent, ScaleUpdateOnAnOverlayCanvasDividesByItsScaleFactor)
{
    canvas->SetRenderMode(0);   // screen-space overlay
    // A factor of 2 halves the stored scale: 1.5 at a lossy scale of 1 gives 1.5 * 1 / 2 = 0.75.
    canvas->SetScaleFactor(2.0f);
    ScrivaneUGUIScript* t = NewComponent(u"abc");
    SCV_TextInfo& info = State(t).textInfo;
    // Four glyphs of four vertices use entries 0 to 15, although the text has three characters.
    // The assert stops the test before it would index past the array.
    ASSERT_GE(info.meshInfo[0].uvs2.size(), 16u);
    struct Glyph
    {
        int32_t type, style;
        bool alternate;
        float scale, expected;   // at a lossy scale of 1 and factor 2
    };
    // The sign carries the bold style: 2.0 becomes -1.0 for bold in the main typeface, but stays
    // positive at 1.0 when the alternate typeface is in use.
    const Glyph glyphs[] = {
        {kTextElementTypeCharacter, 0, false, 1.5f, 0.75f},
        {kTextElementTypeCharacter, kFontStyleBold, false, 2.0f, -1.0f},
        {kTextElementTypeCharacter, kFontStyleBold, true, 2.0f, 1.0f},
        {kTextElementTypeSprite, 0, false, 3.0f, 7.0f},   // untouched
    };
    // The count must cover all four hand-made records. Otherwise the sprite at index 3 could keep
    // its value just by lying past the end, not because of its type.
    info.characterCount = 4;
    for (int32_t i = 0; i < 4; ++i)
    {
        SCV_CharacterInfo& c = info.characterInfo[i];
        c.elementType = glyphs[i].type;
        c.style = glyphs[i].style;
        c.isUsingAlternateTypeface = glyphs[i].alternate;
        c.scale = glyphs[i].scale;
        c.isVisible = true;
        c.materialReferenceIndex = 0;
        // Glyph i owns entries i * 4 to i * 4 + 3, so glyph 2 has 8 to 11, the same range the
        // check below reads.
        c.vertexIndex = i * 4;
    }
    // A lossy scale of 0 must give the same values as 1, not zeroes.
    for (float lossy : {1.0f, 0.0f})
    {
        // Refilling before each pass keeps the first pass's results from satisfying the second,
        // and 7 is what the untouched sprite must still hold.
        for (Vector2f& uv : info.meshInfo[0].uvs2)
            uv.y = 7.0f;
        ScrivaneUGUIUpdateSDFScale(t, lossy);
        for (int32_t i = 0; i < 4; ++i)
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_FLOAT_EQ(info.meshInfo[0].uvs2[i * 4 + k].y, glyphs[i].expected) << "lossy " << lossy << ", glyph " << i;
    }
}

TEST_F(CanvasTextComponent, AutomaticSizeTakesTheUnconstrainedPreferredSizeInPrelayout)
{
    ScrivaneUGUIScript* t = NewComponent(u"abc de");
    t->base.m_autoSizeTextContainer = true;
    int32_t prelayout = UIScripts::kCanvasUpdatePrelayout;
    // Calling Rebuild directly runs this one phase alone, so the size cannot come from a later
    // one.
    UITests::Call(ScrivaneUGUIClass(), "Rebuild", t, {&prelayout});
    const Vector2Script size = RectTransformGetSizeDelta(TextRectTransform(&t->base));
    // Six advances of 10 at size 10 on the test font, and one line of it.
    EXPECT_NEAR(size.x, 60.0f, 0.02f);
    EXPECT_GT(size.y, 0.0f);
    const float unbounded = std::numeric_limits<float>::infinity();
    const Vector2Script preferred = TextGetPreferredValues(&t->base, unbounded, unbounded);
    EXPECT_FLOAT_EQ(size.x, preferred.x);
    EXPECT_FLOAT_EQ(size.y, preferred.y);
}

TEST_F(CanvasTextComponent, TextInfoOfAnotherTextLeavesTheDisplayedTextAndRendersAgainAfterwards)
{
    ScrivaneUGUIScript* t = NewComponent(u"shown");
    // The pointer is kept so that the check below proves the same string object is still set, not
    // just an equal one.
    DravikString* shown = t->base.m_text;
    Counts& calls = CallCounts(&t->base);
    calls = {};
    const SCV_TextInfo* info = ScrivaneUGUIGetTextInfo(t, dravik_string_new("measured text"));
    ASSERT_NE(info, nullptr);
    // The state now describes the 13 characters of the other text, while m_text still holds the
    // five of "shown". No Settle is needed, as the call lays out before it returns.
    EXPECT_EQ(State(t).m_totalCharacterCount, 13);
    EXPECT_EQ(calls.sizing, 1);
    EXPECT_EQ(calls.layouts, 1);
    EXPECT_EQ(t->base.m_text, shown);
    EXPECT_EQ(t->base.m_renderMode, kTextRenderAll);
}

TEST_F(CanvasTextComponent, DisablingClearsTheRendererAndReenablingParsesAgain)
{
    ScrivaneUGUIScript* t = NewComponent(u"shown");
    // A mesh is put on the renderer first, so that null after disabling means it was cleared and
    // not merely never set.
    TextUpdateGeometry(&t->base, t->base.m_mesh, 0);
    ASSERT_NE(Renderer(t)->GetMeshData(), nullptr);
    SetEnabled(t, false);
    EXPECT_EQ(Renderer(t)->GetMeshData(), nullptr);
    Counts& calls = CallCounts(&t->base);
    // Resetting between the two switches leaves only the work of enabling in the counts. The text
    // itself is not changed, so nothing else asks for the parse.
    calls = {};
    SetEnabled(t, true);
    Settle();
    EXPECT_EQ(calls.sizing, 1);
    EXPECT_EQ(calls.layouts, 1);
}

// Scripts size mesh info 0 themselves and hand its mesh to the renderer.
TEST_F(CanvasTextComponent, SetMeshArraysSizesTheFirstMeshInfoAndHandsItsMeshToTheRenderer)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    // Drops any mesh left from creating the text, so a mesh found later must come from
    // SetMeshArrays.
    Renderer(t)->SetMesh(nullptr);
    ASSERT_EQ(Renderer(t)->GetMeshData(), nullptr);
    int32_t characters = 10;
    const UITests::Outcome outcome = UITests::Call(ScrivaneUGUIClass(), "SetMeshArrays", t, {&characters});
    ASSERT_EQ(outcome.exception, nullptr);
    // Ten characters at four vertices each make 40.
    EXPECT_EQ(TextStateOf(&t->base)->textInfo.meshInfo[0].vertices.size(), 40u);
    EXPECT_NE(Renderer(t)->GetMeshData(), nullptr);
    EXPECT_EQ(UITests::Call(ScrivaneUGUIClass(), "UpdateSubObjectPivot", t).exception, nullptr);
}
} // namespace
