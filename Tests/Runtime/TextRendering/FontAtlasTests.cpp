// The dynamic glyph atlas: blocks, cells and candidate positions, transposed
// wide glyphs, both update paths, caching twice, growth and the device limit.
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Graphics/TextureSettings.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/Utilities/Word.h"
#include "Tests/Runtime/TextRendering/TextRenderingTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>

using namespace texttests;
using TextRenderingPrivate::FontImpl;

namespace
{
// rows, width, then the tight pixels of the glyph as python3-freetype renders it unhinted.
std::vector<double> PythonBitmap(char character, int size)
{
    return PythonNumbers(std::string("import freetype\nf = freetype.Face('") + kDejaVuSans +
                         "')\nf.set_char_size(0, " + std::to_string(size * 64) +
                         ", 72, 72)\nf.load_char('" + character +
                         "', freetype.FT_LOAD_NO_HINTING | freetype.FT_LOAD_RENDER)\nb = f.glyph.bitmap\n"
                         "print(b.rows, b.width)\nfor r in range(b.rows):\n    print(*b.buffer[r * b.pitch:r * b.pitch + b.width])\n");
}

bool Cache(FontImpl& impl, const char* text, int size = 0)
{
    UTF16String utf16(text, kMemTempAlloc);
    return impl.CacheFontForText(utf16.GetText(), utf16.GetLength(), size, 1.0f, 0, nullptr);
}

class FontAtlasTest : public FontTest
{
protected:
    uint8_t AtlasPixel(TextRendering::Font& font, int x, int y)
    {
        const Texture2D& texture = static_cast<const Texture2D&>(*font.GetTexture());
        return texture.GetTextureData()->GetData()[size_t(y) * size_t(texture.GetDataWidth()) + size_t(x)];
    }
    size_t SubUploads()
    {
        size_t n = 0;
        for (const core::string& call : Device().GetRecord())
            n += call.find("UploadTextureSubData2D") == 0 ? 1 : 0;
        return n;
    }
};
} // namespace

TEST_F(FontAtlasTest, TheFirstGlyphTakesTheCornerCellOfTheFirstBlock)
{
    GetGraphicsCaps().updateTexturesThroughImage = true;
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
    FontImpl& impl = Impl(*font);
    EXPECT_EQ(impl.m_TexWidth, 256u);
    EXPECT_EQ(impl.m_PackBlockSize, 128u);
    ASSERT_TRUE(Cache(impl, "H"));

    ASSERT_EQ(impl.m_CharacterRects.size(), 1u);
    const FontImpl::CharacterInfo& glyph = impl.m_CharacterRects[0];
    EXPECT_EQ(glyph.uv, Rectf(0.0f, 14.0f / 256.0f, 12.0f / 256.0f, -14.0f / 256.0f));
    EXPECT_FALSE(glyph.flipped);
    ASSERT_EQ(impl.m_UsedRects.size(), 1u);
    EXPECT_EQ(impl.m_UsedRects[0].width, 12);
    EXPECT_EQ(impl.m_UsedRects[0].height, 14);
    std::vector<std::pair<int, int>> candidates;
    for (const FontImpl::TexturePosition& p : impl.m_FreePositions)
        candidates.emplace_back(p.x, p.y);
    EXPECT_EQ(candidates, (std::vector<std::pair<int, int>>{{12, 0}, {0, 14}}));

    const std::vector<double> reference = PythonBitmap('H', 16);
    ASSERT_EQ(reference[0], 12.0);
    ASSERT_EQ(reference[1], 10.0);
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 10; ++c)
            ASSERT_EQ(double(AtlasPixel(*font, 1 + c, 1 + r)), reference[2 + r * 10 + c]) << r << " " << c;
    EXPECT_EQ(AtlasPixel(*font, 0, 0), 0);
    // The quad is padded by one pixel on every side.
    EXPECT_EQ(glyph.vert.width, 12.0f);
    EXPECT_EQ(glyph.vert.height, -14.0f);
}

TEST_F(FontAtlasTest, TheAtlasSamplesWithOneTapWhenTheQualityLevelForcesAnisotropy)
{
    // Forced anisotropy raises every texture of level 1 or more to 9.
    TextureSettings::SetAnisoLimits(9, 16);
    Device().sampling.clear();
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
    TextureSettings::SetAnisoLimits(1, 16);
    const uint32_t id = font->GetTexture()->GetTextureID().m_ID;
    const texturetests::RecordedSampling* last = nullptr;
    for (const texturetests::RecordedSampling& s : Device().sampling)
        if (s.id == id)
            last = &s;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->params.filter, kTexFilterBilinear);
    EXPECT_EQ(last->params.anisoLevel, 1);
}

TEST_F(FontAtlasTest, AWideGlyphIsStoredTransposed)
{
    GetGraphicsCaps().updateTexturesThroughImage = true;
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
    FontImpl& impl = Impl(*font);
    ASSERT_TRUE(Cache(impl, "="));
    const std::vector<double> reference = PythonBitmap('=', 16);
    const int h = int(reference[0]), w = int(reference[1]);
    ASSERT_GT(w, h);
    const FontImpl::CharacterInfo& glyph = impl.m_CharacterRects[0];
    EXPECT_TRUE(glyph.flipped);
    EXPECT_EQ(impl.m_UsedRects[0].width, h + 2);
    EXPECT_EQ(impl.m_UsedRects[0].height, w + 2);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            ASSERT_EQ(double(AtlasPixel(*font, 1 + (h - 1 - r), 1 + (w - 1 - c))), reference[2 + r * w + c]);
}

TEST_F(FontAtlasTest, CachingTwiceRendersNothingTheSecondTime)
{
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
    FontImpl& impl = Impl(*font);
    Device().ClearRecord();
    ASSERT_TRUE(Cache(impl, "Hello\tworld\n"));
    // Seven distinct glyphs; tabs and line breaks never reach the atlas.
    EXPECT_EQ(SubUploads(), 7u);
    EXPECT_EQ(impl.m_CharacterRects.size(), 7u);
    bool found = false;
    const TextureID id = font->GetTexture()->GetTextureID();
    for (const core::string& call : Device().GetRecord())
        found = found || call.find(Format("UploadTextureSubData2D(%u,120,0,1,1,10,12,", id.m_ID).c_str()) == 0;
    EXPECT_TRUE(found);

    Device().ClearRecord();
    ASSERT_TRUE(Cache(impl, "world Hello"));
    // Only the space is new: an empty cell with its advance, nothing uploaded.
    EXPECT_EQ(SubUploads(), 0u);
    EXPECT_EQ(impl.m_CharacterRects.size(), 8u);
    EXPECT_EQ(impl.m_TexHeight, 256u);

    // Sizes above 500 are cached as 500.
    ASSERT_TRUE(Cache(impl, ".", 600));
    EXPECT_EQ(impl.m_CharacterRects.back().size, 500);
}

TEST_F(FontAtlasTest, GrowthAlternatesTheSidesAndTheLimitStopsIt)
{
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
    FontImpl& impl = Impl(*font);
    impl.GrowTexture(16);
    EXPECT_EQ(std::make_pair(impl.m_TexWidth, impl.m_TexHeight), std::make_pair(256u, 512u));
    impl.GrowTexture(16);
    EXPECT_EQ(std::make_pair(impl.m_TexWidth, impl.m_TexHeight), std::make_pair(512u, 512u));
    ASSERT_TRUE(impl.ResetCachedTexture());
    EXPECT_EQ(font->GetTexture()->GetDataWidth(), 512);

    // A device limit of 256: text that needs more fails with the message.
    GetGraphicsCaps().maxTextureSize = 256;
    impl.m_TexWidth = impl.m_TexHeight = 256;
    ASSERT_TRUE(impl.ResetCachedTexture());
    LogCapture log;
    EXPECT_FALSE(Cache(impl, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 120));
    EXPECT_TRUE(log.Contains("Failed to update dynamic font (dynamic) texture; all the needed characters do not fit onto "
                             "a single texture (max size 256). Try using less text or a smaller font size."));
    EXPECT_EQ(impl.m_TexWidth, 256u);
    EXPECT_EQ(impl.m_TexHeight, 256u);
}

TEST_F(FontAtlasTest, AnEstimateBeyondThirtyTwoBitsStillEnds)
{
    // An atlas of small glyphs makes the density tiny, so the estimate for
    // large ones exceeds what a 32-bit area can hold.
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 8);
    FontImpl& impl = Impl(*font);
    ASSERT_TRUE(Cache(impl, "."));
    std::string text;
    for (char c = '!'; c <= '~'; ++c)
        text.push_back(c);
    LogCapture log;
    EXPECT_FALSE(Cache(impl, text.c_str(), 200));
    EXPECT_TRUE(log.Contains("(max size 4096)"));
}

// A text cached again at a later frame: every glyph it names is marked used
// at that frame, whether all were in the atlas already or some are added
// (a new glyph, one past the first 256 numbers, one at another size, which is
// new at that frame), control characters are left alone, and glyphs the text
// does not name keep their frame.
TEST_F(FontAtlasTest, CachingAgainMarksTheTextsGlyphsUsedAndAddsOnlyNewOnes)
{
    auto* time = static_cast<TimeManager*>(
        Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
    time->Reset();
    m_Objects.push_back(time);
    SetManagerPtrInContext(kTimeManager, time);
    struct Case
    {
        const char* text;
        bool rich;
        size_t glyphs;         // in the atlas afterwards
        const char* used;      // the font-size glyphs marked at the later frame
    };
    const Case cases[] = {
        { "oleH", false, 4, "Hleo" },
        { "Hello", false, 4, "Hleo" },
        { "He\tl\n", false, 4, "Hel" },
        { "Hello!", false, 5, "Hleo!" },
        { "He\xce\xa9", false, 5, "He\xce\xa9" },
        { "<size=16>e</size>l", true, 4, "el" },
        { "<size=20>e</size>l", true, 5, "l" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
        FontImpl& impl = Impl(*font);
        time->frameCount = 1;
        ASSERT_TRUE(Cache(impl, "Hello"));
        time->frameCount = 5;
        UTF16String text(c.text, kMemTempAlloc);
        dynamic_array<TextRenderingPrivate::TextFormatChange> changes(kMemTempAlloc);
        if (c.rich)
            TextRenderingPrivate::GetFormatString(text, changes);
        ASSERT_TRUE(impl.CacheFontForText(text.GetText(), text.GetLength(), 0, 1.0f, 0, c.rich ? &changes : nullptr));
        EXPECT_EQ(impl.m_CharacterLookup.size(), c.glyphs);
        const UTF16String used(c.used, kMemTempAlloc);
        for (const FontImpl::CharacterInfo& info : impl.m_CharacterLookup)
        {
            const bool named = info.size != 16 || std::find(used.GetText(), used.GetText() + used.GetLength(), uint16_t(info.index)) !=
                               used.GetText() + used.GetLength();
            EXPECT_EQ(info.lastUsedFrame, named ? 5 : 1) << "glyph " << info.index << " at size " << info.size;
        }
    }
    SetManagerPtrInContext(kTimeManager, nullptr);
}
