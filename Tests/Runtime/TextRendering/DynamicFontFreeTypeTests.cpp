// Dynamic fonts over FreeType: load flags by rendering mode, glyph bitmaps and
// metrics against python3-freetype, synthetic styles, monochrome conversion,
// embedded and system faces, and the metrics set up on load against fontTools.
#include "Runtime/TextRendering/DynamicFontFreeType.h"
#include "Runtime/TextRendering/TextRenderingPlatformHooks.h"
#include "Tests/Runtime/TextRendering/TextRenderingTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>

using namespace texttests;
using TextRenderingPrivate::FontImpl;

namespace
{
// One glyph as the font code returned it, with the pixels copied out row by row without padding,
// so that they compare directly with the Python output.
struct Rendered
{
    unsigned width = 0, height = 0;
    int pitch = 0;
    Rectf vert;
    float advance = 0;
    std::vector<uint8_t> pixels;
};

// Size and pitch are filled in by GetCharacterBitmap. A null bitmap, as for a space, leaves pixels
// empty while the advance is still valid.
Rendered Render(FontImpl& impl, uint32_t character, int size, uint32_t style)
{
    Rendered r;
    const uint8_t* pixels = impl.GetCharacterBitmap(r.width, r.height, r.pitch, r.vert, r.advance, character, size,
                                                    1.0f, style);
    if (pixels != nullptr)
    {
        // The pitch may be larger than the width, so each row is located by pitch and cut to
        // width. The cast to ptrdiff_t keeps the product signed; unsigned row times a negative
        // pitch would wrap.
        for (unsigned row = 0; row < r.height; ++row)
            r.pixels.insert(r.pixels.end(), pixels + ptrdiff_t(row) * r.pitch, pixels + ptrdiff_t(row) * r.pitch + r.width);
    }
    return r;
}

// width rows left top advance, then the tight pixels, as python3-freetype renders them.
std::vector<double> PythonGlyph(const char* path, uint32_t character, int size, int xx, int xy, int loadFlags,
                                bool mono)
{
    // The matrix is 16.16 fixed point, so 0x10000 is 1.0, and it has to be set before load_char to
    // affect the glyph. The size is in 1/64 points; at 72 dpi a point is a pixel, so size 16 is
    // passed as 1024. Monochrome rows pack eight pixels to a byte, highest bit first: column 10 is
    // byte 1, mask 0x20. They are printed as 0 or 255 to match the converted bitmap.
    return PythonNumbers(std::string("import freetype\nf = freetype.Face('") + path + "')\n" +
                         "f.set_transform(freetype.Matrix(" + std::to_string(xx) + ", " + std::to_string(xy) +
                         ", 0, 0x10000), freetype.Vector(0, 0))\n" + "f.set_char_size(0, " +
                         std::to_string(size * 64) + ", 72, 72)\n" + "f.load_char(chr(" + std::to_string(character) + ")" +
                         ", " + std::to_string(loadFlags) + ")\n" +
                         "f.glyph.render(" + (mono ? "freetype.FT_RENDER_MODE_MONO" : "freetype.FT_RENDER_MODE_NORMAL") +
                         ")\n"
                         "b = f.glyph.bitmap\n"
                         "print(b.width, b.rows, f.glyph.bitmap_left, f.glyph.bitmap_top, round(f.glyph.advance.x / 64))\n"
                         "for r in range(b.rows):\n"
                         "    row = b.buffer[r * b.pitch:(r + 1) * b.pitch]\n"
                         "    if " + (mono ? "True" : "False") + ":\n"
                         "        print(*[255 if row[c >> 3] & (0x80 >> (c & 7)) else 0 for c in range(b.width)])\n"
                         "    else:\n"
                         "        print(*row[:b.width])\n");
}

// The reference starts with width, rows, left, top and advance, so pixel i is at index i + 5. A
// failed ASSERT leaves only this function; the calling test goes on.
void ExpectSameGlyph(const Rendered& ours, const std::vector<double>& reference, const std::string& what)
{
    ASSERT_GE(reference.size(), 5u) << what;
    EXPECT_EQ(double(ours.width), reference[0]) << what;
    EXPECT_EQ(double(ours.height), reference[1]) << what;
    EXPECT_EQ(double(ours.vert.x), reference[2]) << what;
    EXPECT_EQ(double(ours.vert.y), reference[3]) << what;
    // vert.y is the top edge and the rectangle extends downwards, hence the negative height.
    EXPECT_EQ(ours.vert.height, -float(ours.height)) << what;
    EXPECT_EQ(double(ours.advance), reference[4]) << what;
    // Checked before the loop so that reference[i + 5] stays in range.
    ASSERT_EQ(ours.pixels.size() + 5, reference.size()) << what;
    for (size_t i = 0; i < ours.pixels.size(); ++i)
        ASSERT_EQ(double(ours.pixels[i]), reference[i + 5]) << what << " pixel " << i;
}

// The DejaVu families by file, as the platform would answer.
SystemFontDescription ResolveDejaVu(const core::string& family, bool bold, bool)
{
    // Only the exact family "DejaVu Sans" is known. For another name, "DejaVu Sans Bold" included,
    // the description comes back with an empty path, which means not found.
    SystemFontDescription description;
    if (family == "DejaVu Sans")
    {
        description.family = family;
        description.path = bold ? kDejaVuSansBold : kDejaVuSans;
        description.bold = bold;
    }
    return description;
}

// Saves the platform hooks around each test, so one that installs its own resolver does not affect
// the next.
class FreeTypeTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_SavedHooks = GetTextRenderingPlatformHooks();
    }
    void TearDown() override
    {
        SetTextRenderingPlatformHooks(m_SavedHooks);
        FontTest::TearDown();
    }
    TextRenderingPlatformHooks m_SavedHooks;
};
} // namespace

TEST_F(FreeTypeTest, RenderingModesChooseTheLoadFlags)
{
    struct Case
    {
        int mode;
        int32_t flags;
        bool logs;
    };
    // In FreeType's terms 2 is FT_LOAD_NO_HINTING, 0 the default load and 0x20000
    // FT_LOAD_TARGET_MONO. Mode 7 stands for an unknown mode: it gets the same flags as mode 0,
    // plus a log message.
    const Case cases[] = {{0, 2, false}, {1, 0, false}, {2, 0x20000, false}, {3, 2, false}, {7, 2, true}};
    for (const Case& c : cases)
    {
        LogCapture log;
        EXPECT_EQ(TextRenderingPrivate::GetLoadTarget(0, c.mode), c.flags) << c.mode;
        EXPECT_EQ(log.Count("Unknown font rendering mode."), c.logs ? 1u : 0u) << c.mode;
    }

    // An unknown mode is reported once for every glyph rendered.
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans);
    Impl(*font).m_FontRenderingMode = 7;
    LogCapture log;
    Render(Impl(*font), 'A', 16, 0);
    Render(Impl(*font), 'B', 16, 0);
    EXPECT_EQ(log.Count("Unknown font rendering mode."), 2u);
}

TEST_F(FreeTypeTest, GlyphsMatchPythonFreeTypeWithSynthesizedStyles)
{
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans);
    struct Case
    {
        uint32_t character;
        int size;
        uint32_t style;
        int xx, xy;
    };
    // Style bit 1 is bold and bit 2 italic. The font has only a regular file, so both are
    // synthesized by the matrix: bold widens x by 0x14000, which is 1.25, and italic shears by
    // 0x4000, which is 0.25, moving a point 8 pixels above the baseline 2 pixels to the right.
    // Style 3 combines them.
    const Case cases[] = {{'A', 16, 0, 0x10000, 0}, {'g', 16, 0, 0x10000, 0}, {'%', 23, 0, 0x10000, 0},
                          {0x20AC, 16, 0, 0x10000, 0}, {'H', 16, 1, 0x14000, 0}, {'H', 16, 2, 0x10000, 0x4000},
                          {'W', 30, 3, 0x14000, 0x4000}};
    for (const Case& c : cases)
    {
        const std::string what = std::to_string(c.character) + " style " + std::to_string(c.style);
        ExpectSameGlyph(Render(Impl(*font), c.character, c.size, c.style),
                        PythonGlyph(kDejaVuSans, c.character, c.size, c.xx, c.xy, FT_LOAD_NO_HINTING, false), what);
    }

    // A space has an advance and no pixels.
    Rendered space = Render(Impl(*font), ' ', 16, 0);
    EXPECT_TRUE(space.pixels.empty());
    // Index 4 is the advance in PythonGlyph's output.
    EXPECT_EQ(double(space.advance), PythonGlyph(kDejaVuSans, ' ', 16, 0x10000, 0, FT_LOAD_NO_HINTING, false)[4]);
}

TEST_F(FreeTypeTest, MonochromeGlyphsArriveAsZeroAnd255)
{
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans);
    Impl(*font).m_FontRenderingMode = 2;
    const Rendered glyph = Render(Impl(*font), 'R', 16, 0);
    // Needed first, because all_of is true for an empty range.
    ASSERT_FALSE(glyph.pixels.empty());
    EXPECT_TRUE(std::all_of(glyph.pixels.begin(), glyph.pixels.end(), [](uint8_t v) { return v == 0 || v == 255; }));
    ExpectSameGlyph(glyph, PythonGlyph(kDejaVuSans, 'R', 16, 0x10000, 0, FT_LOAD_TARGET_MONO, true), "mono R");
}

TEST_F(FreeTypeTest, AnEmbeddedBoldFaceAnswersBoldAndRegularRequests)
{
    // A bold file registered under the plain family name, so the family alone does not tell that
    // the face is bold.
    TextRendering::Font* font = NewDynamicFont(kDejaVuSansBold, 16, "DejaVu Sans");
    auto& faces = Impl(*font).GetDynamicData().GetFaces();
    // One entry for each style key, 1 for bold and 0 for regular, both under the same family.
    ASSERT_EQ(faces.size(), 2u);
    FT_Face bold = faces[TextRenderingPrivate::FontRef{core::string("DejaVu Sans"), 1}];
    FT_Face regular = faces[TextRenderingPrivate::FontRef{core::string("DejaVu Sans"), 0}];
    ASSERT_NE(bold, nullptr);
    ASSERT_NE(regular, nullptr);
    // Two separate FT_Face objects, not one shared by both keys.
    EXPECT_NE(bold, regular);
    // The regular entry is opened from the same bold file, so its own flags still say bold.
    EXPECT_NE(regular->style_flags & FT_STYLE_FLAG_BOLD, 0);
    // The family equals the first name: no second copy.
    ASSERT_EQ(Impl(*font).m_FontNames.size(), 1u);
}

TEST_F(FreeTypeTest, ABoldFamilyNameIsRetriedWithoutItAndTheBoldBit)
{
    // All other hooks stay null, so ResolveDejaVu is the only source of system fonts here.
    TextRenderingPlatformHooks hooks = {};
    hooks.resolveFontByFamilyName = &ResolveDejaVu;
    SetTextRenderingPlatformHooks(hooks);
    TextRendering::Font* font = NewFont("system");
    FontImpl& impl = Impl(*font);
    impl.m_FontNames.push_back(core::string("DejaVu Sans Bold", kMemFont));
    // Asks for style 0. The full name misses in ResolveDejaVu; the retry drops "Bold" from the
    // name and sets the bold bit, which resolves to the bold file.
    FT_Face face = impl.GetDynamicData().GetFaceForCharacter(impl.m_FontNames, impl.m_FallbackFonts, 0, 'A');
    ASSERT_NE(face, nullptr);
    EXPECT_NE(face->style_flags & FT_STYLE_FLAG_BOLD, 0);
    TextRenderingPrivate::OSFont cached;
    // The hit is cached under the name and style of the retry, "DejaVu Sans" with 1, not under the
    // name requested.
    ASSERT_TRUE(TextRenderingPrivate::GetCachedOSFont(TextRenderingPrivate::FontRef{core::string("DejaVu Sans"), 1}, cached));
    EXPECT_EQ(cached.path, kDejaVuSansBold);
    // The name that was not found stays a negative entry.
    ASSERT_TRUE(TextRenderingPrivate::GetCachedOSFont(TextRenderingPrivate::FontRef{core::string("DejaVu Sans Bold"), 0}, cached));
    // A negative entry also makes GetCachedOSFont return true. Only the empty path tells it from a
    // font that was found.
    EXPECT_TRUE(cached.path.empty());
}

TEST_F(FreeTypeTest, BytesThatAreNoFontAreReported)
{
    // Has to exist before SetupDynamicFont runs, as that is where the message is logged.
    LogCapture log;
    TextRendering::Font* font = NewFont("broken");
    FontImpl& impl = Impl(*font);
    // The font is put together by hand: the dynamic mode, the data and the size are all set before
    // SetupDynamicFont reads them.
    impl.m_ConvertCase = FontImpl::kDynamicFont;
    const char junk[] = "not a font at all, just some bytes";
    impl.m_FontData.assign(junk, junk + sizeof(junk));
    // A family no system should have, so a lookup by name cannot supply a face in place of the bad
    // data.
    impl.m_FontNames.push_back(core::string("Nothing Like It", kMemFont));
    font->SetFontSize(16);
    impl.SetupDynamicFont();
    EXPECT_TRUE(log.Contains("Failed to load font from memory"));
    EXPECT_FALSE(impl.GetDynamicData().HasAnyFace());
}

TEST_F(FreeTypeTest, LoadedMetricsMatchTheHorizontalHeaderScaledToTheSize)
{
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
    // Font units become pixels through size / unitsPerEm: with 2048 units per em, 1024 units at
    // size 16 are 8 pixels. The descent is negative in the hhea table, so subtracting it adds the
    // part below the baseline to the line spacing.
    const std::vector<double> hhea = PythonNumbers(std::string("from fontTools.ttLib import TTFont\nf = TTFont('") +
                                                   kDejaVuSans +
                                                   "')\nh = f['hhea']\nprint(h.ascent * 16 / f['head'].unitsPerEm, "
                                                   "(h.ascent - h.descent + h.lineGap) * 16 / f['head'].unitsPerEm)\n");
    ASSERT_EQ(hhea.size(), 2u);
    // Compared with a tolerance, since the font's metrics may be floats while Python computes in
    // doubles.
    EXPECT_NEAR(Impl(*font).m_Ascent, hhea[0], 1e-4);
    EXPECT_NEAR(font->GetLineSpacing(), hhea[1], 1e-4);
}
