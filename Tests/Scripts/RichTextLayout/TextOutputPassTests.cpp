// The output pass on the canvas component and the test font (advance 10 at
// size 10, glyph boxes 8 by 10 offset (1, 8), ascender 8, descender -2):
// the vertical anchors with margins, justified and flush lines, the
// visibility limits, the texture mappings and the packed scale, DontRender
// and the line offset adjustment.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibDelegates.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Scripts/RichText/Core/EventManager.h"
#include "Scripts/RichText/Layout/TextOutputPass.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Scripts/UI/UITestSupport.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
int32_t g_TextChanges = 0;
void CountTextChange(DravikObject*)
{
    ++g_TextChanges;
}
const DravikMethodDefinition kListenerMethods[] = {
    {"TextChanged", "System.Void", "VorlaEngine.Object", kDravikMethodPublic | kDravikMethodStatic, DravikThunkFor<&CountTextChange>},
};
const DravikClassDefinition kListenerClasses[] = {
    {"OutputPassTests", "Listener", nullptr, kDravikClassPublic, sizeof(DravikObject), {}, kListenerMethods},
};

// A listener of the text-changed event counting its calls while it lives.
struct TextChangeCounter
{
    DravikObject* listener = nullptr;
    TextChangeCounter()
    {
        static DravikClass* const klass = [] {
            DravikImage* image = dravik_image_register("OutputPassTests.dll");
            dravik_image_add_classes(image, kListenerClasses);
            return dravik_class_from_name(image, "OutputPassTests", "Listener");
        }();
        FastActionScript* event = Scrivo_EventManager::Events().textChangedEvent;
        DravikClass* type = dravik_class_get_generic_arguments(dravik_object_get_class(event->lookup))[0];
        listener = dravik_delegate_new(type, nullptr, dravik_class_get_method_from_name(klass, "TextChanged", 1));
        FastActionAdd(event, listener);
        g_TextChanges = 0;
    }
    ~TextChangeCounter() { FastActionRemove(Scrivo_EventManager::Events().textChangedEvent, listener); }
    int32_t Count() const { return g_TextChanges; }
};

struct OutputPass : ComponentTest
{
    static SCV_TextInfo& Info(ScrivaneUGUIScript* t) { return TextStateOf(&t->base)->textInfo; }
    // Lays the content out now in a 200 by 50 rectangle.
    static void Show(ScrivaneUGUIScript* t, const std::u16string& content, int32_t alignment = 257)
    {
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {200.0f, 50.0f});
        TextComputeMarginSize(&t->base);
        t->base.m_textAlignment = alignment;
        // Through an empty text, so settings changed since take effect.
        TextSetText(&t->base, dravik_string_new(""));
        Settle();
        TextSetText(&t->base, dravik_string_new_utf16(content.data(), content.size()));
        Settle();
    }
    static RectScript Rect(ScrivaneUGUIScript* t) { return UIScripts::RectTransformRect(TextRectTransform(&t->base)); }
};

TEST_F(OutputPass, VerticalAnchorsPlaceTheBlockInTheRectangleWithItsMargins)
{
    struct Case
    {
        int32_t alignment;
        Vector4Script margin;
        // Expected, relative to the rectangle's left edge and bottom.
        float firstOrigin, firstAscender, lastDescender;
    };
    // "ab\ncd": lines 12 apart, each from ascender 8 to descender -2.
    const Case cases[] = {
        {257, {5, 10, 0, 0}, 5, 40, 18},      // top-left: the ascender 10 below the top, the pen 5 in
        {1025, {0, 0, 0, 4}, 0, 26, 4},       // bottom: the last descender on the bottom margin
        {513, {0, 0, 0, 0}, 0, 36, 14},       // middle: first ascender and last descender centred
        {2049, {0, 0, 0, 0}, 0, 33, 11},      // baseline: the first baseline on the middle
        {4097, {0, 0, 0, 0}, 0, 36, 14},      // midline: the glyph boxes centred
        {258, {0, 0, 0, 0}, 90, 50, 28},      // centre: 200 / 2 - 20 / 2
        {260, {0, 0, 20, 0}, 160, 50, 28},    // right, within the right margin: 180 - 20
        {1032 | 4096, {0, 0, 0, 0}, 0, 0, 0}, // no such value: no anchor, no line offset
    };
    ScrivaneUGUIScript* t = NewComponent(u"");
    for (const Case& c : cases)
    {
        t->base.m_margin = c.margin;
        Show(t, u"ab\ncd", c.alignment);
        const SCV_TextInfo& info = Info(t);
        const RectScript r = Rect(t);
        const bool none = c.alignment == (1032 | 4096);
        const float x0 = none ? 0.0f : r.m_XMin, y0 = none ? 0.0f : r.m_YMin;
        ASSERT_EQ(info.characterCount, 5);
        EXPECT_NEAR(info.characterInfo[0].origin - x0, c.firstOrigin, 0.001f) << c.alignment;
        if (none)
            continue;
        EXPECT_FLOAT_EQ(info.characterInfo[0].ascender - y0, c.firstAscender) << c.alignment;
        EXPECT_FLOAT_EQ(info.characterInfo[4].descender - y0, c.lastDescender) << c.alignment;
        EXPECT_FLOAT_EQ(info.lineInfo[1].descender - y0, c.lastDescender) << c.alignment;
        EXPECT_FLOAT_EQ(info.lineInfo[0].lineExtents.max.y - y0, c.firstAscender) << c.alignment;
    }
}
} // namespace

namespace
{
TEST_F(OutputPass, JustifiedAndFlushLinesSpreadTheirGapOverSpacesAndCharacters)
{
    struct Case
    {
        const char16_t* content;
        int32_t alignment;
        float ratio;
        std::vector<float> origins;   // from the left edge; NAN: only a number
    };
    constexpr float kAny = NAN;
    const Case cases[] = {
        // A gap of 150: 60 % to the one space, 40 % shared by the three later glyphs.
        {u"ab cd", 272, 0.4f, {0, 30, 130, 160, 190}},
        // The only line is the last: justified leaves it flush left.
        {u"ab cd", 264, 0.4f, {0, 10, 20, 30, 40}},
        // A line longer than its width is justified anyway: squeezed by 10 over 20 glyphs (no narrow i).
        {u"abcdefghjklmnopqrstuv", 264, 0.4f, {0, 9.5f, 19, 28.5f, 38, 47.5f, 57, 66.5f, 76, 85.5f, 95,
                                               104.5f, 114, 123.5f, 133, 142.5f, 152, 161.5f, 171, 180.5f, 190}},
        // Flush spreads the line ended by a line feed and the last line too.
        {u"ab\ncd", 272, 0.4f, {0, 190, kAny, 0, 190}},
        // A line of one glyph has nothing to spread its gap over.
        {u"a\nb", 272, 0.4f, {0, kAny, 0}},
    };
    ScrivaneUGUIScript* t = NewComponent(u"");
    for (const Case& c : cases)
    {
        t->base.m_wordWrappingRatios = c.ratio;
        Show(t, c.content, c.alignment);
        const SCV_TextInfo& info = Info(t);
        ASSERT_EQ(info.characterCount, static_cast<int32_t>(c.origins.size()));
        for (size_t i = 0; i < c.origins.size(); ++i)
        {
            const float origin = info.characterInfo[i].origin - Rect(t).m_XMin;
            EXPECT_TRUE(std::isfinite(origin) && std::isfinite(info.characterInfo[i].xAdvance)) << "record " << i;
            if (!std::isnan(c.origins[i]))
            {
                EXPECT_NEAR(origin, c.origins[i], 0.001f) << "record " << i << " of " << info.characterCount;
            }
        }
    }
}

TEST_F(OutputPass, VisibilityLimitsZeroTheHiddenQuadsWhichKeepTheirSlots)
{
    struct Case
    {
        const char16_t* content;
        int32_t characters, words, lines;
        std::vector<int32_t> shown;
    };
    const Case cases[] = {
        {u"abcdefghij", 5, 99999, 99999, {0, 1, 2, 3, 4}},
        {u"ab cd ef", 99999, 1, 99999, {0, 1}},
        {u"ab\ncd", 99999, 99999, 1, {0, 1}},
    };
    ScrivaneUGUIScript* t = NewComponent(u"");
    for (const Case& c : cases)
    {
        t->base.m_maxVisibleCharacters = c.characters;
        t->base.m_maxVisibleWords = c.words;
        t->base.m_maxVisibleLines = c.lines;
        Show(t, c.content);
        const SCV_TextInfo& info = Info(t);
        const SCV_MeshInfo& mesh = info.meshInfo[0];
        int32_t glyphs = 0;
        for (int32_t i = 0; i < info.characterCount; ++i)
        {
            const SCV_CharacterInfo& r = info.characterInfo[i];
            if (r.character == u' ' || r.character == u'\n')
                continue;
            ++glyphs;
            const bool shown = std::find(c.shown.begin(), c.shown.end(), i) != c.shown.end();
            EXPECT_EQ(r.isVisible, shown) << "case " << (&c - cases) << " record " << i;
            EXPECT_EQ(r.vertexIndex, (glyphs - 1) * 4) << "every glyph keeps its slot";
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_EQ(mesh.vertices[r.vertexIndex + k].x == 0.0f && mesh.vertices[r.vertexIndex + k].y == 0.0f, !shown) << "case " << (&c - cases) << " record " << i;
        }
        EXPECT_EQ(mesh.vertexCount, glyphs * 4);
    }
}

TEST_F(OutputPass, TextureMappingsPackTheSecondCoordinates)
{
    struct Case
    {
        int32_t horizontal, vertical;
        const char16_t* content;
        int32_t record;
        float bottomLeft, topRight;   // packed x of the BL and TR vertices
    };
    // Glyph boxes 1 to 9 and 11 to 19 across, 8 by 10; "a\nb" spans y -14 to 8.
    const Case cases[] = {
        {0, 0, u"ab", 1, 0.0f, 511 * 4096 + 511},
        {2, 0, u"ab", 0, 0.0f, 227 * 4096 + 511},           // paragraph: 0 and 8 / 18 of the text's width
        {2, 0, u"ab", 1, 283 * 4096, 511 * 4096 + 511},     // 10 / 18 and 1
        {1, 0, u"ab", 1, 283 * 4096, 511 * 4096 + 511},     // line: the same on a one-line text
        {0, 2, u"a\nb", 0, 278, 511 * 4096 + 511},          // paragraph: 12 / 22 and 1 up the text's height
        {0, 2, u"a\nb", 2, 0, 511 * 4096 + 232},            // 0 and 10 / 22
        {3, 0, u"ab", 0, 51 * 4096, 459 * 4096 + 511},      // match aspect: 0.8 wide, centred: 0.1 to 0.9
    };
    ScrivaneUGUIScript* t = NewComponent(u"");
    for (const Case& c : cases)
    {
        t->base.m_horizontalMapping = c.horizontal;
        t->base.m_verticalMapping = c.vertical;
        Show(t, c.content);
        const SCV_TextInfo& info = Info(t);
        const SCV_CharacterInfo& r = info.characterInfo[c.record];
        const SCV_MeshInfo& mesh = info.meshInfo[0];
        EXPECT_FLOAT_EQ(mesh.uvs2[r.vertexIndex].x, c.bottomLeft) << c.horizontal << "/" << c.vertical << " record " << c.record;
        EXPECT_FLOAT_EQ(mesh.uvs2[r.vertexIndex + 2].x, c.topRight) << c.horizontal << "/" << c.vertical << " record " << c.record;
    }
}

TEST_F(OutputPass, PackedScaleFollowsTheCanvasModeAndTheLossyScale)
{
    struct Case
    {
        int32_t renderMode;
        float scaleFactor, textScale;
        float lossy, plain;
    };
    // An overlay canvas scales its own transform by its factor.
    const Case cases[] = {
        {0, 2.0f, 1.0f, 2.0f, 1.0f},   // overlay: the lossy scale over the factor
        {0, 2.0f, 0.5f, 1.0f, 0.5f},
        {2, 1.0f, 2.0f, 2.0f, 2.0f},   // world space: the lossy scale
    };
    ScrivaneUGUIScript* t = NewComponent(u"");
    auto native = [](void* script) { return dynamic_pptr_cast<Transform>(static_cast<ObjectScript*>(script)->m_CachedPtr); };
    Transform* transform = native(TextRectTransform(&t->base));
    ASSERT_NE(transform, nullptr);
    for (const Case& c : cases)
    {
        canvas->SetRenderMode(c.renderMode);
        canvas->SetScaleFactor(c.scaleFactor);
        if (c.renderMode != 0)
            canvasObject->QueryComponent<Transform>()->SetLocalScale(Vector3f(1, 1, 1));
        transform->SetLocalScale(Vector3f(c.textScale, c.textScale, c.textScale));
        ASSERT_FLOAT_EQ(transform->GetWorldScaleLossy().y, c.lossy) << "case " << (&c - cases);
        Show(t, u"a<b>b</b>");
        const SCV_TextInfo& info = Info(t);
        const SCV_MeshInfo& mesh = info.meshInfo[0];
        for (int32_t k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(mesh.uvs2[info.characterInfo[0].vertexIndex + k].y, c.plain) << "case " << (&c - cases);
            EXPECT_FLOAT_EQ(mesh.uvs2[info.characterInfo[1].vertexIndex + k].y, -c.plain) << "bold, case " << (&c - cases);
        }
    }
}

TEST_F(OutputPass, AdjustingALineOffsetMovesRecordsAndOnlyVisibleVertices)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"ab c");
    const SCV_TextInfo& info = Info(t);
    std::vector<SCV_CharacterInfo> before(info.characterInfo.begin(), info.characterInfo.begin() + 4);
    int32_t first = 1, last = 2;
    float offset = 3.0f;
    UITests::Call(ScrivaneUGUIClass(), "AdjustLineOffset", t, {&first, &last, &offset});
    for (int32_t i = 0; i < 4; ++i)
    {
        const SCV_CharacterInfo& r = info.characterInfo[i];
        const float moved = i >= first && i <= last ? offset : 0.0f;
        EXPECT_FLOAT_EQ(r.topLeft.y, before[i].topLeft.y - moved) << i;
        EXPECT_FLOAT_EQ(r.bottomRight.y, before[i].bottomRight.y - moved) << i;
        EXPECT_FLOAT_EQ(r.baseLine, before[i].baseLine - moved) << i;
        EXPECT_FLOAT_EQ(r.ascender, before[i].ascender - moved) << i;
        EXPECT_FLOAT_EQ(r.descender, before[i].descender - moved) << i;
        EXPECT_FLOAT_EQ(r.topLeft.x, before[i].topLeft.x) << i;
        // The space has no quad: its vertices stay.
        const float vertexMoved = r.isVisible ? moved : 0.0f;
        EXPECT_FLOAT_EQ(r.vertex_TL.position.y, before[i].vertex_TL.position.y - vertexMoved) << i;
        EXPECT_FLOAT_EQ(r.vertex_BR.position.y, before[i].vertex_BR.position.y - vertexMoved) << i;
    }
}
} // namespace

namespace
{
TEST_F(OutputPass, DontRenderLaysOutWithoutUploadingAndStillRaisesTheEvent)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"ab");
    Mesh* mesh = dynamic_pptr_cast<Mesh>(t->base.m_mesh->m_CachedPtr);
    ASSERT_NE(mesh, nullptr);
    const AABB shown = mesh->GetLocalAABB();
    TextChangeCounter changes;
    t->base.m_renderMode = kTextRenderLayoutOnly;
    // Fewer records: the buffers keep their size, so only an upload could change the mesh.
    TextSetText(&t->base, dravik_string_new("a"));
    Settle();
    EXPECT_EQ(Info(t).characterCount, 1);
    EXPECT_EQ(Info(t).meshInfo[0].vertexCount, 4) << "the buffers are filled";
    EXPECT_FLOAT_EQ(mesh->GetLocalAABB().m_Extent.x, shown.m_Extent.x) << "the mesh keeps the two glyphs";
    EXPECT_EQ(changes.Count(), 1);
    t->base.m_renderMode = kTextRenderAll;
    TextSetText(&t->base, dravik_string_new("abc"));
    Settle();
    EXPECT_GT(mesh->GetLocalAABB().m_Extent.x, shown.m_Extent.x);
    EXPECT_EQ(changes.Count(), 2);
}
} // namespace

namespace
{
TEST_F(OutputPass, PageModeDrawsOnlyTheShownPageAnchoredOnItsAscender)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    int32_t page = kOverflowPage;
    TextSetProperty(&t->base, "set_overflowMode", &page);
    t->base.m_pageToDisplay = 2;
    // Room for two lines of 12 in 26: pages "a b" and "c d".
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {200.0f, 26.0f});
    TextComputeMarginSize(&t->base);
    TextSetText(&t->base, dravik_string_new("a\nb\nc\nd"));
    Settle();
    const SCV_TextInfo& info = Info(t);
    ASSERT_EQ(info.pageCount, 2);
    const RectScript r = Rect(t);
    for (int32_t i : {0, 2})
        EXPECT_FALSE(info.characterInfo[i].isVisible) << i;
    for (int32_t i : {4, 6})
        EXPECT_TRUE(info.characterInfo[i].isVisible) << i;
    EXPECT_FLOAT_EQ(info.characterInfo[4].ascender, r.m_YMin + r.m_Height) << "the second page starts at the top";
}

TEST_F(OutputPass, AJustifiedParagraphSpreadsItsWrappedLinesAndLeavesTheLastOneLeft)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    t->base.m_enableWordWrapping = true;
    t->base.m_wordWrappingRatios = 0.4f;
    UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {55.0f, 50.0f});
    TextComputeMarginSize(&t->base);
    t->base.m_textAlignment = 264;
    TextSetText(&t->base, dravik_string_new("ab cd ef"));
    Settle();
    const SCV_TextInfo& info = Info(t);
    ASSERT_EQ(info.lineCount, 2);
    // "ab cd " spreads its gap of 5: 3 to its inner space, 2 over b, c and d; "ef" stays.
    const float origins[] = {0, 10 + 2 / 3.0f, 23 + 2 / 3.0f, 34 + 1 / 3.0f, 45, 58, 0, 10};
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_NEAR(info.characterInfo[i].origin - Rect(t).m_XMin, origins[i], 0.001f) << i;
    EXPECT_NEAR(info.characterInfo[4].xAdvance - Rect(t).m_XMin, 55.0f, 0.001f) << "the line ends at the right edge";
}
} // namespace
