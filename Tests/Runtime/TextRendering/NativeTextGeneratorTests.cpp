// Layout of the native text generator and its script-side driver: vertices
// per character, tab stops, wrapping, the character limit, materials, best
// fit and images at the character limit.
#include "Runtime/Core/UTF16String.h"
#include "Runtime/TextRendering/NativeTextGenerator.h"
#include "Runtime/TextRendering/ScriptingTextGenerator.h"
#include "Tests/Runtime/TextRendering/TextRenderingTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

using namespace texttests;
using TextRenderingPrivate::FontImpl;
using TextRenderingPrivate::NativeTextGenerator;
using TextRenderingPrivate::ScriptingTextGenerator;

// The generator reads its text in place until it is done: it takes a text
// that lives on (a caller's named one), never a temporary that would be gone
// before Setup reads it.
template<class Text>
constexpr bool kGeneratorTakes =
    std::is_constructible_v<NativeTextGenerator, Text, FontImpl*, ColorRGBA32, int, float, Vector2f, bool, int, float, int, int,
                            bool, float, float, bool, bool, dynamic_array<UI::UIVertex>*>;
static_assert(kGeneratorTakes<const UTF16String&> && kGeneratorTakes<UTF16String&>);
static_assert(!kGeneratorTakes<UTF16String&&> && !kGeneratorTakes<UTF16String>);

namespace
{
class TextGeneratorTest : public FontTest
{
protected:
    // A static font of size 16: space 5, 'a' 23, 'b' 10, 'c' 7 pixels wide, ascent 12, descent -4, line spacing 18.
    TextRendering::Font* NewStaticFont()
    {
        TextRendering::Font* font = NewFont("static");
        font->SetFontSize(16);
        font->SetLineSpacing(18.0f);
        FontImpl& impl = Impl(*font);
        impl.m_Ascent = 12.0f;
        impl.m_Descent = -4.0f;
        for (auto [character, advance] : {std::pair<char, float>{' ', 5}, {'a', 23}, {'b', 10}, {'c', 7}})
        {
            FontImpl::CharacterInfo glyph;
            glyph.index = uint32_t(character);
            glyph.uv = Rectf(0.0f, 0.5f, 0.25f, -0.25f);
            glyph.vert = Rectf(1.0f, 11.0f, advance - 2.0f, -12.0f);
            glyph.advance = advance;
            impl.m_CharacterRects.push_back(glyph);
        }
        impl.CacheRects();
        return font;
    }

    struct Layout
    {
        dynamic_array<UI::UIVertex> vertices{kMemTempAlloc};
        std::vector<Vector2f> cursors;
        std::vector<float> advances;
        size_t written = 0;
        int maxCharacters = 0;
        bool fits = false;
        Rectf bounds;
    };
    Layout Run(TextRendering::Font& font, const std::string& text, float width = 0.0f, bool rich = false,
               int alignment = 0, size_t outputSize = 0)
    {
        Layout layout;
        UTF16String utf16(text.c_str(), kMemTempAlloc);
        layout.vertices.resize_initialized(outputSize != 0 ? outputSize : size_t(utf16.GetLength()) * 4 + 4, UI::UIVertex());
        NativeTextGenerator generator(utf16, &Impl(font), ColorRGBA32(255, 255, 255, 255), 0, 1.0f,
                                      Vector2f(width, FLT_MAX), rich, 0, 1.0f, alignment, 4, true, 1.0f, 1.0f, false,
                                      false, &layout.vertices);
        generator.Setup();
        layout.fits = generator.ProcessString(nullptr);
        layout.written = generator.GetVertexCount();
        layout.maxCharacters = generator.GetMaxCharacters();
        layout.cursors.assign(generator.GetCursorPositions().begin(), generator.GetCursorPositions().end());
        layout.advances.assign(generator.GetAdvances().begin(), generator.GetAdvances().end());
        layout.bounds = generator.GetBounds();
        return layout;
    }
};
} // namespace

TEST_F(TextGeneratorTest, EveryCharacterGetsAQuadAndTheEndOfTextOneOnAPoint)
{
    TextRendering::Font* font = NewStaticFont();
    const Layout layout = Run(*font, "abc ab");
    EXPECT_TRUE(layout.fits);
    EXPECT_EQ(layout.written, 4u * 7u);
    EXPECT_EQ(layout.cursors.size(), 7u);
    const UI::UIVertex* end = &layout.vertices[24];
    for (int i = 1; i < 4; ++i)
        EXPECT_EQ(end[i].position, end[0].position);
    // Glyph edges: 'a' at pen 0 on the baseline 12 (the first line's ascent).
    EXPECT_EQ(layout.vertices[0].position, Vector3f(1.0f, 1.0f, 0.0f));
    EXPECT_EQ(layout.vertices[2].position, Vector3f(22.0f, 13.0f, 0.0f));
    EXPECT_EQ(layout.cursors[1], Vector2f(23.0f, 0.0f));
    EXPECT_EQ(layout.bounds, Rectf(0.0f, 0.0f, 78.0f, 16.0f));

    const Layout empty = Run(*font, "");
    EXPECT_EQ(empty.written, 4u);
    EXPECT_EQ(empty.cursors.size(), 1u);
}

TEST_F(TextGeneratorTest, TabsStopAtMultiplesOfFourSpaces)
{
    TextRendering::Font* font = NewStaticFont();
    // Space 5: stops every 20 pixels; a tab at 23 goes to 40 and one at 40 to 60.
    const Layout layout = Run(*font, "a\t\tb");
    EXPECT_EQ(layout.cursors[2].x, 40.0f);
    EXPECT_EQ(layout.advances[1], 17.0f);
    EXPECT_EQ(layout.cursors[3].x, 60.0f);
    EXPECT_EQ(layout.advances[2], 20.0f);
}

TEST_F(TextGeneratorTest, WordsWrapAndAlignOnTheWordNotItsTrailingSpace)
{
    TextRendering::Font* font = NewStaticFont();
    // "bbb bbb": 30 + 5 + 30; a box of 40 holds the first word, the space and one more letter.
    const Layout right = Run(*font, "bbb bbb", 40.0f, false, 2);
    EXPECT_TRUE(right.fits);
    // Right-aligned on the word: the first line ends at 0, the space ignored.
    EXPECT_EQ(right.cursors[2].x + right.advances[2], 0.0f);
    EXPECT_EQ(right.cursors[4].y, right.cursors[0].y + 18.0f);
    EXPECT_EQ(right.cursors[6].x + right.advances[6], 0.0f);
    // The widest line counts the space.
    EXPECT_EQ(right.bounds.width, 35.0f);

    // One word wider than the box breaks before the letter that does not fit.
    const Layout split = Run(*font, "bbbbb", 25.0f);
    EXPECT_FALSE(split.fits);
    EXPECT_EQ(split.cursors[2].x, 0.0f);
    EXPECT_EQ(split.cursors[2].y, 18.0f);
}

TEST_F(TextGeneratorTest, OverlongTextIsCutAtTheIndexLimit)
{
    TextRendering::Font* font = NewStaticFont();
    LogCapture log;
    const Layout layout = Run(*font, std::string(16383, 'c'));
    EXPECT_TRUE(log.Contains("String too long for TextMeshGenerator. Cutting off characters."));
    EXPECT_EQ(layout.maxCharacters, 16382);
    EXPECT_EQ(layout.written, 4u * 16383u);
    EXPECT_EQ(layout.cursors.size(), 16383u);
}

TEST_F(TextGeneratorTest, AnImageTagAtTheLimitIsNotPlacedPastTheArrays)
{
    TextRendering::Font* font = NewStaticFont();
    LogCapture log;
    // The tag starts where the characters are cut off: its image would take
    // the slot of the closing break.
    const Layout layout = Run(*font, std::string(16382, 'c') + "<quad size=16 width=2 height=1>", 0.0f, true);
    EXPECT_EQ(layout.maxCharacters, 16382);
    EXPECT_EQ(layout.cursors.size(), 16383u);
    EXPECT_EQ(layout.written, 4u * 16383u);

    // Below the limit it is one character: 32 wide and 16 high on the baseline.
    const Layout image = Run(*font, "a<quad size=16 width=2 height=1>b", 0.0f, true);
    const UI::UIVertex* quad = &image.vertices[4];
    EXPECT_EQ(quad[0].position, Vector3f(23.0f, -4.0f, 0.0f));
    EXPECT_EQ(quad[2].position, Vector3f(55.0f, 12.0f, 0.0f));
    EXPECT_EQ(image.cursors.back().x, 23.0f + 32.0f + 10.0f);
}

TEST_F(TextGeneratorTest, MaterialsBeyondEightAreRefused)
{
    TextRendering::Font* font = NewStaticFont();
    LogCapture log;
    UTF16String text("<material=9>a</material><material=3>b</material>", kMemTempAlloc);
    dynamic_array<UI::UIVertex> vertices(size_t(text.GetLength()) * 4 + 4, UI::UIVertex(), kMemTempAlloc);
    NativeTextGenerator generator(text, &Impl(*font), ColorRGBA32(255, 255, 255, 255), 0, 1.0f, Vector2f(0, FLT_MAX),
                                  true, 0, 1.0f, 0, 4, true, 1.0f, 1.0f, false, false, &vertices);
    generator.Setup();
    EXPECT_TRUE(log.Contains("Only 8 materials are allowed per TextMesh."));
    EXPECT_EQ(generator.GetMaterialCount(), 4);
    generator.ProcessString(nullptr);
    EXPECT_EQ(generator.GetIndices(0).size(), 6u);
    EXPECT_EQ(generator.GetIndices(3).size(), 6u);
}

TEST_F(TextGeneratorTest, BestFitEndsOnTheLargestSizeThatFits)
{
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
    FontImpl& impl = Impl(*font);
    // One line fits while snapped ascent minus snapped descent stays within the height.
    auto lineHeight = [&](int s) {
        return std::floor(impl.m_Ascent * float(s) / 16.0f + 0.5f) - std::floor(impl.m_Descent * float(s) / 16.0f + 0.5f);
    };
    ASSERT_LT(lineHeight(33), lineHeight(34));
    struct Case
    {
        float height;
        int expected;
    };
    for (const Case& c : {Case{lineHeight(33), 33}, Case{2.0f, 10}})
    {
        ScriptingTextGenerator generator;
        uint32_t error = 0;
        generator.GetStringRenderInfo("Hello", &impl, ColorRGBA32(255, 255, 255, 255), 16, 1.0f, 1.0f, 0, false, true,
                                      10, 40, 0, 1, false, 0, Vector2f(400.0f, c.height), Vector2f(0.5f, 0.5f), true,
                                      false, &error);
        ASSERT_TRUE(generator.generated);
        ASSERT_EQ(generator.lines.size(), 1u);
        EXPECT_EQ(generator.lines[0].height, int(font->GetLineSpacing() * float(c.expected) / 16.0f)) << c.height;
    }

    ScriptingTextGenerator none;
    uint32_t error = 0;
    none.GetStringRenderInfo("x", nullptr, ColorRGBA32(255, 255, 255, 255), 16, 1.0f, 1.0f, 0, false, false, 10, 40,
                             0, 0, false, 0, Vector2f(10, 10), Vector2f(0.5f, 0.5f), false, false, &error);
    EXPECT_EQ(error, 4u);
    EXPECT_FALSE(none.generated);
}

// Text handed over in UTF-16 lays out as its UTF-8 form does: vertices,
// characters and lines, on a dynamic font with wrapping, rich text and
// characters of one, two and three UTF-8 bytes up to the last accepted unit.
TEST_F(TextGeneratorTest, UTF16TextLaysOutAsItsUTF8Form)
{
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
    FontImpl& impl = Impl(*font);
    const std::u16string texts[] = {
        u"",
        u"The quick brown fox jumps over the lazy dog 0123456789.",
        u"caf\u00e9 \u00df\u0394\u03a9 \u0416\u044f\n\u4e2d\u6587 \ud7a3\ud7ff tab\there",
        u"<b>bold</b> <color=#ff0000>red</color> <size=30>big</size> plain",
    };
    for (const std::u16string& text : texts)
    {
        std::string utf8;
        for (char16_t unit : text)
        {
            if (unit < 0x80)
                utf8 += char(unit);
            else if (unit < 0x800)
                utf8 += {char(0xC0 | (unit >> 6)), char(0x80 | (unit & 0x3F))};
            else
                utf8 += {char(0xE0 | (unit >> 12)), char(0x80 | ((unit >> 6) & 0x3F)), char(0x80 | (unit & 0x3F))};
        }
        size_t utf8Length = 0;
        const uint16_t* units = reinterpret_cast<const uint16_t*>(text.data());
        ASSERT_TRUE(ScriptingTextGenerator::DirectUTF16Length(units, int32_t(text.size()), &utf8Length));
        EXPECT_EQ(utf8Length, utf8.size());
        for (bool rich : {false, true})
        {
            ScriptingTextGenerator fromUTF8, fromUTF16;
            uint32_t errorUTF8 = 7, errorUTF16 = 7;
            fromUTF8.GetStringRenderInfo(utf8.c_str(), &impl, ColorRGBA32(10, 20, 30, 255), 16, 1.0f, 1.0f, 0, rich,
                                         false, 10, 40, 0, 0, false, 4, Vector2f(120.0f, 400.0f), Vector2f(0.5f, 0.5f),
                                         false, false, &errorUTF8);
            fromUTF16.GetStringRenderInfo(units, int32_t(text.size()), utf8Length, &impl, ColorRGBA32(10, 20, 30, 255), 16,
                                          1.0f, 1.0f, 0, rich, false, 10, 40, 0, 0, false, 4, Vector2f(120.0f, 400.0f),
                                          Vector2f(0.5f, 0.5f), false, false, &errorUTF16);
            EXPECT_EQ(fromUTF8.generated, fromUTF16.generated);
            EXPECT_EQ(errorUTF8, errorUTF16);
            ASSERT_EQ(fromUTF8.vertices.size(), fromUTF16.vertices.size());
            EXPECT_EQ(0, std::memcmp(fromUTF8.vertices.data(), fromUTF16.vertices.data(),
                                     fromUTF8.vertices.size() * sizeof(UI::UIVertex)));
            ASSERT_EQ(fromUTF8.characters.size(), fromUTF16.characters.size());
            EXPECT_EQ(0, std::memcmp(fromUTF8.characters.data(), fromUTF16.characters.data(),
                                     fromUTF8.characters.size() * sizeof(fromUTF8.characters[0])));
            ASSERT_EQ(fromUTF8.lines.size(), fromUTF16.lines.size());
            EXPECT_EQ(0, std::memcmp(fromUTF8.lines.data(), fromUTF16.lines.data(),
                                     fromUTF8.lines.size() * sizeof(fromUTF8.lines[0])));
            EXPECT_EQ(fromUTF8.extents, fromUTF16.extents);
        }
    }
}

// Only units that UTF-8 gives back unchanged are taken as they are: no NUL
// (the UTF-8 form ends there), no surrogate and nothing from U+E000 on.
TEST(ScriptingTextGeneratorUTF16, OnlyUnitsFromOneToD7FFAreTakenDirectly)
{
    struct Case
    {
        std::u16string text;
        bool direct;
        size_t utf8Length;
    };
    const Case cases[] = {
        {u"", true, 0},          {u"a", true, 1},          {u"\u007f\u0080", true, 3},
        {u"\u07ff\u0800", true, 5}, {u"\ud7ff", true, 3},  {std::u16string(u"a\0b", 3), false, 0},
        {u"\xd800", false, 0},   {u"a\xdfff", false, 0},   {u"\ue000", false, 0},
        {u"\U0001F600", false, 0}, {u"\uffff", false, 0},
    };
    for (const Case& c : cases)
    {
        size_t length = 99;
        EXPECT_EQ(ScriptingTextGenerator::DirectUTF16Length(reinterpret_cast<const uint16_t*>(c.text.data()),
                                                            int32_t(c.text.size()), &length),
                  c.direct)
            << c.text.size();
        if (c.direct)
        {
            EXPECT_EQ(length, c.utf8Length);
        }
    }
}

// The script-side layout of a table of texts, byte for byte: the vertices,
// characters and lines hash to what the layout gave them when these cases
// were written, and every vertex keeps the fields no writer sets at their
// defaults (spaces and points white, without texture coordinates).
TEST_F(TextGeneratorTest, LaidOutTextsKeepTheirBytes)
{
    TextRendering::Font* dynamic = NewDynamicFont(kDejaVuSans, 16);
    TextRendering::Font* fixed = NewStaticFont();
    // One glyph of the static font flipped in its atlas.
    FontImpl& fixedImpl = Impl(*fixed);
    for (FontImpl::CharacterInfo& glyph : fixedImpl.m_CharacterRects)
        glyph.flipped = glyph.index == uint32_t('b');
    fixedImpl.CacheRects();
    struct Case
    {
        const char* name;
        bool dynamicFont;
        const char* text;
        bool rich;
        int anchor;
        float width;
        int fontSize;
        uint64_t expected;
    };
    const Case cases[] = {
        {"plain", true, "The quick brown fox jumps over the lazy dog 0123456789.", false, 0, 1000.0f, 16, 0x829300d08ce13c51ull},
        {"wrapped, centred", true, "The quick brown fox jumps over the lazy dog 0123456789. The end.", false, 4, 120.0f, 16, 0xf71fb8daf7031426ull},
        {"lines, tabs, right", true, "one\ttwo\nthree  four\n\nfive", false, 8, 300.0f, 16, 0x408fff9209543098ull},
        {"rich", true, "<b>bold</b> <color=#ff000080>red</color> <size=30>big</size> <i>it</i> plain", true, 3, 200.0f, 16, 0x9c0491ad5cf675f6ull},
        {"scaled size", true, "Sized text, wrapped at a narrow box", false, 1, 90.0f, 23, 0x885a2e24a62d946dull},
        {"static, flipped", false, "abc bca\tcab\nbb", false, 0, 60.0f, 0, 0xa7a62652bd2df23dull},
        {"static, rich colour", false, "a<color=#00ff00>bc</color> cab", true, 2, 500.0f, 0, 0x6f2eb8264a6235b1ull},
    };
    auto hash = [](uint64_t h, const void* data, size_t size) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i)
            h = (h ^ bytes[i]) * 0x100000001b3ull;
        return h;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScriptingTextGenerator generator;
        uint32_t error = 0;
        FontImpl& impl = Impl(c.dynamicFont ? *dynamic : *fixed);
        generator.GetStringRenderInfo(c.text, &impl, ColorRGBA32(10, 20, 30, 200), c.fontSize, 1.0f, 1.0f, 0, c.rich, false,
                                      10, 40, 0, 0, false, c.anchor, Vector2f(c.width, 400.0f), Vector2f(0.5f, 0.5f), false,
                                      false, &error);
        ASSERT_TRUE(generator.generated);
        ASSERT_FALSE(generator.vertices.empty());
        uint64_t h = 0xcbf29ce484222325ull;
        h = hash(h, generator.vertices.data(), generator.vertices.size() * sizeof(UI::UIVertex));
        h = hash(h, generator.characters.data(), generator.characters.size() * sizeof(generator.characters[0]));
        h = hash(h, generator.lines.data(), generator.lines.size() * sizeof(generator.lines[0]));
        h = hash(h, &error, sizeof error);
        EXPECT_EQ(h, c.expected) << std::hex << "0x" << h;
        const UI::UIVertex defaults;
        for (size_t i = 0; i < generator.vertices.size(); ++i)
        {
            const UI::UIVertex& v = generator.vertices[i];
            EXPECT_EQ(0, std::memcmp(&v.normal, &defaults.normal, sizeof v.normal)) << i;
            EXPECT_EQ(0, std::memcmp(&v.uv1, &defaults.uv1, offsetof(UI::UIVertex, tangent) - offsetof(UI::UIVertex, uv1) + sizeof v.tangent)) << i;
            const UI::UIVertex* quad = &generator.vertices[i & ~size_t(3)];
            bool untextured = true;
            for (int k = 0; k < 4; ++k)
                untextured = untextured && quad[k].uv0 == Vector2f(0.0f, 0.0f);
            if (untextured)
            {
                EXPECT_EQ(0, std::memcmp(&v.color, &defaults.color, sizeof v.color)) << i;
            }
        }
    }
}

// A script generator keeps its measured glyphs from text to text: after each
// change of what a glyph's shape comes from (its record, the tracking, the
// padding, the font, the size, the rich text's sizes) it lays out byte for
// byte as a new generator does.
TEST_F(TextGeneratorTest, AKeptGeneratorLaysOutAsANewOneAfterEachFontChange)
{
    TextRendering::Font* fixed = NewStaticFont();
    TextRendering::Font* dynamic = NewDynamicFont(kDejaVuSans, 16);
    FontImpl& impl = Impl(*fixed);
    auto glyph = [&](char c) -> FontImpl::CharacterInfo& {
        for (FontImpl::CharacterInfo& g : impl.m_CharacterRects)
            if (g.index == uint32_t(c))
                return g;
        return impl.m_CharacterRects[0];
    };
    struct Step
    {
        const char* name;
        std::function<void()> change;
        bool dynamicFont;
        int fontSize;
        const char* text;
    };
    const Step steps[] = {
        {"first", [] {}, false, 0, "abc cab"},
        {"again", [] {}, false, 0, "abc cab"},
        {"an advance", [&] { glyph('a').advance = 30.0f; impl.CacheRects(); }, false, 0, "abc cab"},
        {"a rectangle", [&] { glyph('b').vert = Rectf(2.0f, 9.0f, 5.0f, -10.0f); impl.CacheRects(); }, false, 0, "abc cab"},
        {"an atlas place", [&] { glyph('c').uv = Rectf(0.5f, 0.75f, 0.125f, -0.125f); impl.CacheRects(); }, false, 0, "abc cab"},
        {"flipped", [&] { glyph('a').flipped = true; impl.CacheRects(); }, false, 0, "abc cab"},
        {"tracking", [&] { impl.m_Tracking = 1.5f; }, false, 0, "abc cab"},
        {"no padding", [&] { impl.m_CharacterPadding = 0; }, false, 0, "abc cab"},
        {"another font", [] {}, true, 16, "abc cab"},
        {"another size", [] {}, true, 24, "abc cab"},
        {"rich sizes", [] {}, true, 16, "<size=20>abc</size> cab <size=20>b</size>"},
        {"back to the first font", [] {}, false, 0, "abc cab"},
    };
    ScriptingTextGenerator kept;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        step.change();
        FontImpl& font = Impl(step.dynamicFont ? *dynamic : *fixed);
        ScriptingTextGenerator fresh;
        uint32_t keptError = 0, freshError = 0;
        for (auto [generator, error] : {std::pair{&kept, &keptError}, std::pair{&fresh, &freshError}})
            generator->GetStringRenderInfo(step.text, &font, ColorRGBA32(255, 255, 255, 255), step.fontSize, 1.0f, 1.0f, 0, true,
                                           false, 10, 40, 0, 0, false, 0, Vector2f(400.0f, 400.0f), Vector2f(0.5f, 0.5f), false,
                                           false, error);
        ASSERT_TRUE(kept.generated && fresh.generated);
        EXPECT_EQ(keptError, freshError);
        ASSERT_EQ(kept.vertices.size(), fresh.vertices.size());
        EXPECT_EQ(0, std::memcmp(kept.vertices.data(), fresh.vertices.data(), kept.vertices.size() * sizeof(UI::UIVertex)));
        ASSERT_EQ(kept.characters.size(), fresh.characters.size());
        EXPECT_EQ(0, std::memcmp(kept.characters.data(), fresh.characters.data(), kept.characters.size() * sizeof(kept.characters[0])));
    }
    // The steps did change the layout.
    EXPECT_EQ(kept.characters[1].cursorPos.x - kept.characters[0].cursorPos.x, 45.0f);
}
