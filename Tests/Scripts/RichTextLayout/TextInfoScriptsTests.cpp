// The layout records as a script reads them: `textInfo` through its getter,
// then the arrays and their value records field by field through the
// runtime's metadata, as script code sees them. The test font's metrics give
// the expected pens and corners ('i' advances 5, the others 10; glyph boxes
// 8 by 10, 1 right of the pen); the record is refreshed after each layout.
#include "Platform/ManagedRuntime/ClassLibrary/CorlibCollections.h"
#include "Platform/ManagedRuntime/DravikInvoke.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Scripts/Engine/ObjectScripts.h"
#include "Scripts/RichText/Core/AssetScripts.h"
#include "Scripts/RichText/Core/FontAsset.h"
#include "Scripts/RichText/RichTextScriptClasses.h"
#include "Scripts/RichText/Text/TextInfoScripts.h"
#include "Scripts/UI/GraphicCalls.h"
#include "Tests/Scripts/RichTextLayout/ComponentTestSupport.h"
#include "Tests/Support/ManagedFields.h"

#include <string>
#include <string_view>

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;
using managedfields::Of;
using managedfields::Slot;

namespace
{
// Fixture for the record tests. Show lays text out on the native side, TextInfo fetches the record
// the way script code does, and the tests then read it by field name. The record must be fetched
// once before its fields can be read, but later Show calls update that same record, so a test may
// keep its Slot across layouts.
struct TextInfoScripts : ComponentTest
{
    // Laid out now in a 200 by 50 rectangle, top-left aligned.
    static void Show(ScrivaneUGUIScript* t, const char16_t* content)
    {
        UIScripts::RectTransformSetSizeDeltaTo(TextRectTransform(&t->base), {200.0f, 50.0f});
        TextComputeMarginSize(&t->base);
        t->base.m_textAlignment = 257;
        // The length counts up to the terminator, so u"" passes an empty string with length 0, not
        // a null one.
        TextSetText(&t->base, dravik_string_new_utf16(content, std::char_traits<char16_t>::length(content)));
        // Callers read the records straight after Show, so the layout has to be finished by the
        // time this returns.
        Settle();
    }
    // `textComponent.textInfo`, as a script's call: the getter the object's class uses.
    static DravikObject* TextInfo(ScrivaneUGUIScript* t)
    {
        DravikMethod* getter = dravik_class_get_method_from_name(TextClass(), "get_textInfo", 0);
        // The lookup by name finds the method as TextClass has it; this step swaps in the override
        // belonging to the object's own class, if it has one.
        getter = dravik_object_get_virtual_method(reinterpret_cast<DravikObject*>(&t->base), getter);
        DravikObject* exception = nullptr;
        DravikObject* info = dravik_runtime_invoke(getter, &t->base, nullptr, &exception);
        // A thrown exception is reported here without stopping the test, so callers check the
        // record themselves with ASSERT_NE before reading through it.
        EXPECT_EQ(exception, nullptr);
        return info;
    }
    static RectScript Rect(ScrivaneUGUIScript* t) { return UIScripts::RectTransformRect(TextRectTransform(&t->base)); }
    // A record's own method, its data the target; the text it gives.
    static std::string CallOn(const Slot& record, const char* name)
    {
        DravikObject* exception = nullptr;
        DravikObject* result = dravik_runtime_invoke(dravik_class_get_method_from_name(record.klass, name, 0), const_cast<uint8_t*>(record.at),
                                                     nullptr, &exception);
        EXPECT_EQ(exception, nullptr) << name;
        // A null result becomes the text "null", so the caller's comparison fails with a readable
        // message instead of converting a null string.
        return result != nullptr ? dravik_string_to_utf8(reinterpret_cast<DravikString*>(result)) : std::string("null");
    }
};
} // namespace

TEST_F(TextInfoScripts, ACharacterRecordReadsThePensCornersAndVerticesTheFontGives)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"ab ic");
    const Slot info = Of(TextInfo(t));
    ASSERT_NE(info.at, nullptr);
    EXPECT_EQ(info["characterCount"].I(), 5);
    const RectScript r = Rect(t);
    // Heights grow upwards here, so the top edge is the minimum plus the height, and glyph boxes
    // hang down from it.
    const float top = r.m_YMin + r.m_Height;
    struct Case
    {
        char16_t character;
        float pen, advance;
        bool visible;
    };
    // Each pen is the sum of the advances before it: 'a', 'b' and the space bring it to 30, and
    // 'i' adds only 5, so 'c' starts at 35.
    const Case cases[] = {{u'a', 0, 10, true}, {u'b', 10, 10, true}, {u' ', 20, 10, false}, {u'i', 30, 5, true}, {u'c', 35, 10, true}};
    const Slot mesh = info["meshInfo"].At(0);
    for (uint32_t i = 0; i < 5; ++i)
    {
        const Case& c = cases[i];
        const Slot record = info["characterInfo"].At(i);
        EXPECT_EQ(record["character"].As<char16_t>(), c.character) << i;
        EXPECT_EQ(record["index"].I(), int32_t(i));
        EXPECT_FLOAT_EQ(record["origin"].F(), r.m_XMin + c.pen) << i;
        // xAdvance holds a position, not a width: for 'c' the origin is 35 past the left edge and
        // xAdvance 45 past it, so the difference gives the advance of 10.
        EXPECT_FLOAT_EQ(record["xAdvance"].F() - record["origin"].F(), c.advance) << i;
        EXPECT_EQ(record["isVisible"].As<bool>(), c.visible) << i;
        EXPECT_EQ(record["lineNumber"].I(), 0);
        EXPECT_FLOAT_EQ(record["pointSize"].F(), 10.0f);
        // The space has a pen and an advance but no quad, so the corner and vertex checks below
        // don't apply to it.
        if (!c.visible)
            continue;
        // The glyph box, 1 right of the pen, its top on the rectangle's top.
        EXPECT_FLOAT_EQ(record["topLeft.x"].F(), r.m_XMin + c.pen + 1.0f) << i;
        EXPECT_FLOAT_EQ(record["topLeft.y"].F(), top) << i;
        EXPECT_FLOAT_EQ(record["bottomLeft.y"].F(), top - 10.0f) << i;
        // Each vertex at its corner, and the quad in the mesh from its first vertex, bottom-left first.
        EXPECT_FLOAT_EQ(record["vertex_TL.position.x"].F(), record["topLeft.x"].F()) << i;
        EXPECT_FLOAT_EQ(record["vertex_BR.position.y"].F(), record["bottomRight.y"].F()) << i;
        // The quad's vertices follow each other in the mesh: first is bottom-left, first + 1
        // top-left and first + 2 top-right, which the next three checks sample.
        const uint32_t first = uint32_t(record["vertexIndex"].I());
        EXPECT_FLOAT_EQ(mesh["vertices"].At(first)["x"].F(), record["vertex_BL.position.x"].F()) << i;
        EXPECT_FLOAT_EQ(mesh["vertices"].At(first + 1)["y"].F(), record["vertex_TL.position.y"].F()) << i;
        EXPECT_EQ(mesh["colors32"].At(first + 2)["a"].As<uint8_t>(), record["vertex_TR.color.a"].As<uint8_t>()) << i;
        EXPECT_EQ(record["textElement.id"].I(), int32_t(c.character)) << i;
    }
    // Four visible characters with four vertices each make 16; the space adds none.
    EXPECT_EQ(mesh["vertexCount"].I(), 16);
    // A quad takes six indices, so entry 6 opens the second quad, whose vertices start at 4.
    EXPECT_EQ(mesh["triangles"].At(6).I(), 4) << "the second quad's first index";

    // Two words, one line, one page.
    EXPECT_EQ(info["wordCount"].I(), 2);
    // The space at index 2 belongs to neither word, so the second word runs from 3 to 4.
    EXPECT_EQ(info["wordInfo"].At(1)["firstCharacterIndex"].I(), 3);
    EXPECT_EQ(info["wordInfo"].At(1)["lastCharacterIndex"].I(), 4);
    EXPECT_EQ(info["wordInfo"].At(1)["textComponent"].Ref(), reinterpret_cast<DravikObject*>(&t->base));
    EXPECT_EQ(CallOn(info["wordInfo"].At(1), "GetWord"), "ic");
    EXPECT_EQ(info["lineInfo"].At(0)["characterCount"].I(), 5);
    EXPECT_EQ(info["lineInfo"].At(0)["lastVisibleCharacterIndex"].I(), 4);
    // The line's extents begin at the edge of the first glyph box, not at the pen, hence the 1.
    EXPECT_FLOAT_EQ(info["lineInfo"].At(0)["lineExtents.min.x"].F(), r.m_XMin + 1.0f);
    EXPECT_EQ(info["pageCount"].I(), 1);
}

// The font as a loaded asset whose script holds a glyph list: a changed
// character's record names the first glyph of the list that reads as the
// font's own (past empty slots and a glyph of the same id that differs), and
// a character the list lacks gets a glyph of its own.
TEST_F(TextInfoScripts, AChangedCharacterNamesTheFirstListGlyphThatReadsAsTheFontsOwn)
{
    SCV_FontAsset& font = TestFont();
    ScrivaneUGUIScript* t = NewComponent(u"", &font);
    FontAssetScript* script = t->base.m_fontAsset;
    ASSERT_NE(script, nullptr);
    Object* asset = reinterpret_cast<ObjectScript*>(script)->m_CachedPtr;
    ASSERT_NE(asset, nullptr);
    // The shared test font carries the asset's identity for this test only.
    struct Identity
    {
        SCV_FontAsset& font;
        int32_t own;
        // Runs on every way out of the test, including the early return of a failed ASSERT, so
        // later tests get the shared font back with its own id.
        ~Identity() { font.SetInstanceID(own); }
    } identity{font, font.GetInstanceID()};
    // Must come after the guard above has read the font's own id, or the borrowed id would be the
    // one restored.
    font.SetInstanceID(asset->GetInstanceID());

    DravikClass* glyphClass = RichTextClass("SCV_Glyph");
    auto glyphOf = [&](char16_t code, float widen) {
        const SCV_Glyph* native = nullptr;
        for (const SCV_Glyph* g : font.glyphInfoList())
            if (g->id == int32_t(code))
                native = g;
        // An ASSERT can't be used here, because it returns without a value and this lambda returns
        // a glyph.
        EXPECT_NE(native, nullptr) << char(code);
        auto* glyph = reinterpret_cast<TextElementScript*>(dravik_object_new(glyphClass));
        // The assignment replaces the whole struct, so the header the runtime gave the new object
        // is passed back in; leaving it out would wipe the object's class information.
        if (native != nullptr)
            *glyph = {glyph->header, native->id, native->x, native->y, native->width + widen, native->height, native->xOffset,
                      native->yOffset, native->xAdvance, native->scale};
        return glyph;
    };
    TextElementScript* differing = glyphOf(u'x', 1.0f);
    TextElementScript* firstX = glyphOf(u'x', 0.0f);
    TextElementScript* secondX = glyphOf(u'x', 0.0f);
    TextElementScript* y = glyphOf(u'y', 0.0f);
    DravikObject* list = dravik_list_new(glyphClass, 0);
    // The order is the test: an empty slot, an 'x' one unit too wide, then two equal matches, so
    // only a search that compares whole glyphs and stops at the first match names firstX.
    for (TextElementScript* glyph : {static_cast<TextElementScript*>(nullptr), differing, firstX, secondX, y})
        dravik_list_add(list, glyph);
    script->m_glyphInfoList = list;

    Show(t, u"ab");
    const Slot info = Of(TextInfo(t));
    ASSERT_NE(info.at, nullptr);
    // Every character differs from "ab", so no glyph reference can be left over from the first
    // layout.
    Show(t, u"xyz");
    // The glyph checks below rest on the list held by this script, so the test stops if the record
    // names another font.
    ASSERT_EQ(info["characterInfo"].At(0)["fontAsset"].Ref(), reinterpret_cast<DravikObject*>(script)) << "the font's script is found";
    EXPECT_EQ(info["characterInfo"].At(0)["textElement"].Ref(), reinterpret_cast<DravikObject*>(firstX));
    EXPECT_EQ(info["characterInfo"].At(1)["textElement"].Ref(), reinterpret_cast<DravikObject*>(y));
    DravikObject* z = info["characterInfo"].At(2)["textElement"].Ref();
    ASSERT_NE(z, nullptr);
    for (TextElementScript* glyph : {differing, firstX, secondX, y})
        EXPECT_NE(z, reinterpret_cast<DravikObject*>(glyph));
    EXPECT_STREQ(dravik_class_get_name(dravik_object_get_class(z)), "SCV_Glyph");
    EXPECT_EQ(info["characterInfo"].At(2)["textElement.id"].I(), int32_t(u'z'));
    EXPECT_FLOAT_EQ(info["characterInfo"].At(2)["textElement.xAdvance"].F(), 10.0f);

    // The first glyph changed since: the next layout names the second.
    firstX->scale += 1.0f;
    // 'x' is still the first character, yet its record has to move on: firstX no longer equals the
    // font's glyph, and secondX is the next in the list that does.
    Show(t, u"xy");
    EXPECT_EQ(info["characterInfo"].At(0)["textElement"].Ref(), reinterpret_cast<DravikObject*>(secondX));
}

TEST_F(TextInfoScripts, TheRecordAScriptKeepsShowsEachLaterLayout)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    Show(t, u"abcd");
    DravikObject* kept = TextInfo(t);
    const Slot info = Of(kept);
    ASSERT_NE(info.at, nullptr);
    const DravikObject* characters = info["characterInfo"].Ref();
    // Index 1 is 'b', the one character that keeps both its place and its code in the next text.
    DravikObject* element = info["characterInfo"].At(1)["textElement"].Ref();
    EXPECT_STREQ(dravik_class_get_name(dravik_object_get_class(element)), "SCV_Glyph");

    Show(t, u"xbz");
    EXPECT_EQ(info["characterCount"].I(), 3) << "no second call of the getter";
    EXPECT_EQ(info["characterInfo"].At(0)["character"].As<char16_t>(), u'x');
    // Two advances of 10, for 'x' and 'b', come before 'z'.
    EXPECT_FLOAT_EQ(info["characterInfo"].At(2)["origin"].F(), Rect(t).m_XMin + 20.0f);
    EXPECT_EQ(info["characterInfo"].Ref(), characters) << "the same length: the same array";
    EXPECT_EQ(info["characterInfo"].At(1)["textElement"].Ref(), element) << "an unchanged glyph keeps its record";
    EXPECT_EQ(TextInfo(t), kept);

    // A stopped pass (nothing to show) clears the counts scripts read too.
    Show(t, u"");
    EXPECT_EQ(info["characterCount"].I(), 0);
}

TEST_F(TextInfoScripts, ALinkClosedAtTheEndOfTheTextIsRecordedWithItsIdAndCharacters)
{
    ScrivaneUGUIScript* t = NewComponent(u"");
    t->base.m_isRichText = true;
    // The tags take no character records: 'a' is 0, 'b' 1 and 'c' 2, so the link starts at 1 and
    // is 2 long.
    Show(t, u"a<link=id7>bc</link>");
    const Slot info = Of(TextInfo(t));
    ASSERT_EQ(info["linkCount"].I(), 1);
    const Slot link = info["linkInfo"].At(0);
    EXPECT_EQ(link["linkTextfirstCharacterIndex"].I(), 1);
    EXPECT_EQ(link["linkTextLength"].I(), 2);
    // Asserted because the loop below reads exactly three entries of the id's character array.
    ASSERT_EQ(link["linkIdLength"].I(), 3);
    std::u16string id;
    for (uint32_t i = 0; i < 3; ++i)
        id += link["linkID"].At(i).As<char16_t>();
    EXPECT_EQ(id, u"id7");
    EXPECT_EQ(link["textComponent"].Ref(), reinterpret_cast<DravikObject*>(&t->base));
    EXPECT_EQ(CallOn(link, "GetLinkID"), "id7");
    EXPECT_EQ(CallOn(link, "GetLinkText"), "bc");
}

TEST_F(TextInfoScripts, TheCharacterRecordDeclaresTheFieldsInTheirOrderAndTheStaticsHoldTheirValues)
{
    struct Static
    {
        const char* klass;
        const char* field;
        float expected[4];
    };
    const Static statics[] = {
        {"SCV_TextInfo", "s_infinityVectorPositive", {32767, 32767}},
        {"SCV_TextInfo", "s_infinityVectorNegative", {-32767, -32767}},
        {"SCV_MeshInfo", "s_defaultNormal", {0, 0, -1}},
        {"SCV_MeshInfo", "s_defaultTangent", {-1, 0, 0, 1}},
    };
    for (const Static& c : statics)
    {
        DravikField* field = dravik_class_get_field_from_name(RichTextClass(c.klass), c.field);
        ASSERT_NE(field, nullptr) << c.field;
        // Room for the largest of the fields, four floats. The two-float vectors leave the rest at
        // zero, which matches the zeros that fill out their expected values.
        float value[4] = {};
        dravik_field_static_get_value(field, value);
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(value[i], c.expected[i]) << c.field << " " << i;
    }

    const char* const names[] = {"character", "index", "elementType", "textElement", "fontAsset", "spriteAsset", "spriteIndex", "material",
                                 "materialReferenceIndex", "isUsingAlternateTypeface", "pointSize", "lineNumber", "pageNumber", "vertexIndex",
                                 "vertex_TL", "vertex_BL", "vertex_TR", "vertex_BR", "topLeft", "bottomLeft", "topRight", "bottomRight",
                                 "origin", "ascender", "baseLine", "descender", "xAdvance", "aspectRatio", "scale", "color", "underlineColor",
                                 "strikethroughColor", "highlightColor", "style", "isVisible"};
    DravikClass* klass = RichTextClass("SCV_CharacterInfo");
    ASSERT_NE(klass, nullptr);
    // As a value type, the record lies directly in the characterInfo array instead of behind a
    // reference.
    EXPECT_TRUE(dravik_class_is_valuetype(klass));
    const std::span<DravikField* const> fields = dravik_class_get_fields(klass);
    // The loop indexes names by the class's field count, so a mismatch has to end the test before
    // names is read past its end.
    ASSERT_EQ(fields.size(), std::size(names));
    for (size_t i = 0; i < fields.size(); ++i)
        EXPECT_STREQ(dravik_field_get_name(fields[i]), names[i]) << i;
}
