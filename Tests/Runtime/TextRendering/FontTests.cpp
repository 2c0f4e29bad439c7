// The font asset: its stored form against an independent writer, the legacy
// conversions of older stored versions, the glyph table's lookups and the
// load-time set-up of dynamic fonts.
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Serialize/MemoryCacherReadBlocks.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"
#include "Tests/Runtime/TextRendering/TextRenderingTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace texttests;
using TextRenderingPrivate::FontImpl;

namespace
{
std::vector<uint8_t> PythonFont(const std::string& call)
{
    const std::string out = RunPython("import sys\nsys.path.insert(0, '" VORLA_SOURCE_DIR
                                      "/Tests/Runtime/TextRendering')\nfrom font_writer import *\nout = Out()\n" +
                                      call + "\nsys.stdout.buffer.write(bytes(out.b))\n");
    return std::vector<uint8_t>(out.begin(), out.end());
}

// The font's fields as older versions declared them.
struct OldFont
{
    int version = 4;
    core::string m_Name;
    float m_LineSpacing = 18.0f;
    PPtr<Object> m_DefaultMaterial;
    float m_FontSize = 16.0f;
    PPtr<Object> m_Texture;
    int32_t m_AsciiStartOffset = 0;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0, m_CharacterPadding = 1, m_ConvertCase = 0;
    dynamic_array<FontImpl::CharacterInfo> m_CharacterRects;
    float m_PixelScale = 0.1f;
    dynamic_array<char> m_FontData;
    float m_Ascent = 14.0f;
    uint32_t m_DefaultStyle = 0;
    dynamic_array<core::string> m_FontNames;
    dynamic_array<PPtr<Object>> m_FallbackFonts;
    int32_t m_FontRenderingMode = 0;
    bool m_GridFont = false;
    int32_t m_FontCountX = 0, m_FontCountY = 0;
    dynamic_array<std::pair<int32_t, float>> m_PerCharacterKerning;
    bool m_UseLegacyBoundsCalculation = false;

    static const char* GetTypeString() { return "Font"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_LineSpacing, "m_LineSpacing");
        transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
        transfer.Transfer(m_FontSize, "m_FontSize");
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_AsciiStartOffset, "m_AsciiStartOffset");
        transfer.Transfer(m_Tracking, "m_Tracking");
        transfer.Transfer(m_CharacterSpacing, "m_CharacterSpacing");
        transfer.Transfer(m_CharacterPadding, "m_CharacterPadding");
        transfer.Transfer(m_ConvertCase, "m_ConvertCase");
        transfer.Transfer(m_CharacterRects, "m_CharacterRects");
        transfer.Transfer(m_PixelScale, "m_PixelScale");
        transfer.Transfer(m_FontData, "m_FontData");
        transfer.Transfer(m_Ascent, "m_Ascent");
        transfer.Transfer(m_DefaultStyle, "m_DefaultStyle");
        transfer.Transfer(m_FontNames, "m_FontNames");
        transfer.Transfer(m_FallbackFonts, "m_FallbackFonts");
        transfer.Transfer(m_FontRenderingMode, "m_FontRenderingMode");
        if (version <= 3)
        {
            transfer.Transfer(m_GridFont, "m_GridFont");
            transfer.Transfer(m_FontCountX, "m_FontCountX");
            transfer.Transfer(m_FontCountY, "m_FontCountY");
            transfer.Transfer(m_PerCharacterKerning, "m_PerCharacterKerning");
        }
        transfer.Transfer(m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation");
    }
};

FontImpl::CharacterInfo Glyph(uint32_t index, float advance, Rectf vert = Rectf(0, 0, 10, -12))
{
    FontImpl::CharacterInfo info;
    info.index = index;
    info.uv = Rectf(0.25f, 0.5f, 0.125f, 0.25f);
    info.vert = vert;
    info.advance = advance;
    return info;
}
} // namespace

TEST_F(FontTest, AVersion5FontFromAnIndependentWriterReadsAndWritesTheSameBytes)
{
    const std::vector<uint8_t> bytes = PythonFont(
        "font(out, name='Sans', line_spacing=19.5, material=12, font_size=20, texture=13, ascii_start=32, tracking=1.5, "
        "spacing=2, padding=3, rects=[(33, (0.1, 0.2, 0.3, -0.4), (1, 14, 9, -15), 11.0, 0), "
        "(0xFFFFFFFF, (0.5, 0.5, 0.25, -0.25), (0, 12, 8, -12), 9.0, 1)], kerning=[((65, 86), -1.5), ((86, 65), -2.0)], "
        "pixel_scale=0.25, ascent=15.0, descent=-5.0, default_style=2, names=['Sans', 'Other'], fallbacks=[21], "
        "rendering_mode=1, legacy_bounds=1)");
    ASSERT_FALSE(bytes.empty());
    TextRendering::Font* font = NewFont();
    ReadStreamed(*font, bytes);
    FontImpl& impl = Impl(*font);
    EXPECT_STREQ(font->GetName(), "Sans");
    EXPECT_EQ(font->GetLineSpacing(), 19.5f);
    EXPECT_EQ(font->GetMaterial().GetInstanceID(), 12);
    EXPECT_EQ(font->GetFontSize(), 20);
    EXPECT_EQ(font->GetTextureReference().GetInstanceID(), 13);
    EXPECT_EQ(impl.m_AsciiStartOffset, 32);
    EXPECT_EQ(impl.m_Tracking, 1.5f);
    EXPECT_EQ(impl.m_CharacterSpacing, 2);
    EXPECT_EQ(impl.m_CharacterPadding, 3);
    ASSERT_EQ(impl.m_CharacterRects.size(), 2u);
    EXPECT_EQ(impl.m_CharacterRects[0].index, 33u);
    EXPECT_EQ(impl.m_CharacterRects[0].vert, Rectf(1, 14, 9, -15));
    EXPECT_EQ(impl.m_CharacterRects[0].advance, 11.0f);
    EXPECT_TRUE(impl.m_CharacterRects[1].flipped);
    ASSERT_EQ(impl.m_KerningValues.size(), 2u);
    EXPECT_EQ(impl.m_KerningValues[1].first.first, 86);
    EXPECT_EQ(impl.m_KerningValues[1].second, -2.0f);
    EXPECT_EQ(impl.m_PixelScale, 0.25f);
    EXPECT_EQ(impl.m_Ascent, 15.0f);
    EXPECT_EQ(impl.m_Descent, -5.0f);
    EXPECT_EQ(impl.m_DefaultStyle, 2u);
    ASSERT_EQ(impl.m_FontNames.size(), 2u);
    EXPECT_EQ(impl.m_FontNames[1], "Other");
    ASSERT_EQ(impl.m_FallbackFonts.size(), 1u);
    EXPECT_EQ(impl.m_FallbackFonts[0].GetInstanceID(), 21);
    EXPECT_EQ(impl.m_FontRenderingMode, 1);
    EXPECT_TRUE(impl.m_UseLegacyBoundsCalculation);
    EXPECT_EQ(WriteStreamed(*font), bytes);

    // The lookup: the entry stored without an index is glyph 1; the tracking scales advances.
    font->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(impl.GetCharacterAdvance(33 + 32, 0, 0, 1.0f, nullptr), 16.5f);
    EXPECT_EQ(impl.GetCharacterAdvance(1 + 32, 20, 0, 1.0f, nullptr), 13.5f);
}

TEST_F(FontTest, ADynamicFontDropsItsStoredTableAndWritesNone)
{
    const std::string common = "name='D', convert_case=-2, names=['X']";
    const std::vector<uint8_t> stored =
        PythonFont("font(out, " + common + ", rects=[(1, (0, 0, 1, 1), (0, 0, 1, -1), 1.0, 0)])");
    TextRendering::Font* font = NewFont();
    ReadStreamed(*font, stored);
    EXPECT_TRUE(Impl(*font).m_CharacterRects.empty());
    EXPECT_EQ(WriteStreamed(*font), PythonFont("font(out, " + common + ")"));
}

TEST_F(FontTest, OlderStoredVersionsAreConverted)
{
    // Version 1: the line spacing grows by one; up to 4 the descent is ascent minus line spacing.
    for (int version : {1, 4})
    {
        OldFont old;
        old.version = version;
        old.m_LineSpacing = 18.0f;
        old.m_Ascent = 14.0f;
        TextRendering::Font* font = NewFont();
        SafeReadOlderForm(old, *font);
        const float spacing = version == 1 ? 19.0f : 18.0f;
        EXPECT_EQ(font->GetLineSpacing(), spacing) << version;
        EXPECT_EQ(Impl(*font).m_Descent, 14.0f - spacing) << version;
    }

    // Version 3 grid of 16 x 2 cells over a 256-wide texture.
    OldFont grid;
    grid.version = 3;
    grid.m_GridFont = true;
    grid.m_FontCountX = 16;
    grid.m_FontCountY = 2;
    grid.m_LineSpacing = 2.0f;
    grid.m_PerCharacterKerning.push_back(std::make_pair(17, 0.5f));
    Texture2D* texture = texturetests::NewTexture2D("grid");
    m_Objects.insert(m_Objects.begin(), texture);
    ASSERT_TRUE(texture->InitTexture(256, 64, kTexFormatAlpha8, Texture2D::kNoMipmap, 1, 1, 0, kTexDim2D));
    grid.m_Texture = PPtr<Object>(texture->GetInstanceID());
    TextRendering::Font* font = NewFont();
    SafeReadOlderForm(grid, *font);
    FontImpl& impl = Impl(*font);
    EXPECT_EQ(impl.m_PixelScale, -16.0f);
    ASSERT_EQ(impl.m_CharacterRects.size(), 32u);
    const FontImpl::CharacterInfo& cell = impl.m_CharacterRects[17];
    EXPECT_EQ(cell.index, 17u);
    EXPECT_FLOAT_EQ(cell.uv.x, 1.0f / 16.0f);
    EXPECT_FLOAT_EQ(cell.uv.y, 0.0f);
    EXPECT_FLOAT_EQ(cell.uv.height, 0.5f);
    EXPECT_EQ(cell.advance, 0.5f);
    EXPECT_EQ(impl.m_CharacterRects[16].advance, 1.0f);

    font->AwakeFromLoad(kDidLoadFromDisk);
    EXPECT_EQ(impl.m_PixelScale, 0.0625f);
    EXPECT_EQ(impl.m_CharacterRects[0].vert, Rectf(0, 0, 16, -16));
    EXPECT_EQ(impl.m_CharacterRects[17].advance, 8.0f);
    EXPECT_EQ(font->GetLineSpacing(), 32.0f);
}

TEST_F(FontTest, StaticLookupsConvertCaseAndIgnoreSizeAndStyleOverrides)
{
    TextRendering::Font* font = NewFont();
    font->SetFontSize(12);
    FontImpl& impl = Impl(*font);
    impl.m_ConvertCase = 2;
    impl.m_CharacterRects.push_back(Glyph('a', 7.0f));
    impl.m_CharacterRects.push_back(Glyph(0xFFFFFFFFu, 5.0f));
    impl.CacheRects();

    EXPECT_EQ(impl.GetGlyphNo('A'), impl.GetGlyphNo('a'));
    EXPECT_EQ(impl.GetGlyphNo(0x100 + 'A'), uint32_t('a'));
    EXPECT_EQ(impl.GetCharacterAdvance('A', 0, 0, 1.0f, nullptr), 7.0f);
    EXPECT_EQ(impl.GetCharacterAdvance(1, 0, 0, 1.0f, nullptr), 5.0f);

    uint32_t flags = 0;
    Rectf vert, uv;
    bool flipped = true;
    impl.GetCharacterRenderInfo('a', 20, 0, 1.0f, vert, uv, flipped, &flags);
    EXPECT_EQ(vert, Rectf(0, 0, 10, -12));
    EXPECT_FALSE(flipped);
    EXPECT_EQ(flags, 1u);
    flags = 0;
    EXPECT_EQ(impl.GetCharacterAdvance('a', 12, 1, 1.0f, &flags), 7.0f);
    EXPECT_EQ(flags, 2u);
    impl.GetCharacterRenderInfo('q', 0, 0, 1.0f, vert, uv, flipped, nullptr);
    EXPECT_EQ(vert, Rectf());

    UTF16String text("aaa", kMemTempAlloc);
    EXPECT_EQ(impl.GetNumCharactersThatFitWithinWidth(text, 15.0f, 0, 0), 2u);
    EXPECT_EQ(impl.GetNumCharactersThatFitWithinWidth(text, 100.0f, 0, 0), 3u);
    UTF16String missing("aq", kMemTempAlloc);
    EXPECT_EQ(impl.GetNumCharactersThatFitWithinWidth(missing, 100.0f, 0, 0), 0xFFFFFFFFu);
}

TEST_F(FontTest, ADynamicFontWithoutNamesLogsAndUsesArial)
{
    LogCapture log;
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16, nullptr);
    EXPECT_TRUE(log.Contains("Font does not contain font names!"));
    FontImpl& impl = Impl(*font);
    ASSERT_EQ(impl.m_FontNames.size(), 2u);
    EXPECT_EQ(impl.m_FontNames[0], "DejaVu Sans");
    EXPECT_EQ(impl.m_FontNames[1], "Arial");
    EXPECT_TRUE(impl.HasCharacter(' ', 0, 0));
    EXPECT_FALSE(impl.HasCharacter('\t', 0, 0));
}
