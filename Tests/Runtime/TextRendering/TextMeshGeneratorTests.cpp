// The text mesh cache (shared entries, garbage collection by frame, overrides
// on static fonts, any-anchor requests, cursor queries) and the text mesh
// component's placement of a cached layout.
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Misc/TimeManager.h"
#include "Runtime/TextRendering/TextMesh.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Tests/Runtime/TextRendering/TextRenderingTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <algorithm>

using namespace texttests;
using TextRenderingPrivate::FontImpl;
using TextRenderingPrivate::TextMeshGeneratorImpl;

namespace
{
// Gives each test a static font with three hand-made glyphs and a clock it can set by hand. Every
// glyph is 8 wide and advances 10, and lines are 18 apart, so expected positions can be worked out
// on paper: "ab" ends at x = 20.
class TextMeshCacheTest : public FontTest
{
protected:
    void SetUp() override
    {
        FontTest::SetUp();
        m_Time = static_cast<TimeManager*>(
            Object::Produce(TypeOf<TimeManager>(), TypeOf<TimeManager>(), 0, kMemBaseObject, kCreateObjectDefault));
        m_Time->Reset();
        m_Objects.push_back(m_Time);
        // Tests move the cache's clock by writing frameCount on this object, so it is installed
        // before any layout is requested.
        SetManagerPtrInContext(kTimeManager, m_Time);
        m_Font = NewFont("static");
        m_Font->SetFontSize(16);
        m_Font->SetLineSpacing(18.0f);
        FontImpl& impl = Impl(*m_Font);
        impl.m_Ascent = 12.0f;
        impl.m_Descent = -4.0f;
        for (char c : {'a', 'b', ' '})
        {
            FontImpl::CharacterInfo glyph;
            glyph.index = uint32_t(c);
            glyph.vert = Rectf(0.0f, 12.0f, 8.0f, -12.0f);
            glyph.uv = Rectf(0.0f, 0.5f, 0.25f, -0.25f);
            glyph.advance = 10.0f;
            impl.m_CharacterRects.push_back(glyph);
        }
        impl.CacheRects();
    }
    // The order matters. Cached layouts were requested with a pointer into the font, so they are
    // flushed while the font still exists. The manager pointer is cleared before the base class
    // destroys the time manager along with the other objects.
    void TearDown() override
    {
        TextMeshGeneratorImpl::Flush();
        SetManagerPtrInContext(kTimeManager, nullptr);
        FontTest::TearDown();
    }
    // Varies only the parts of a request that the tests compare and fixes the rest, so a different
    // entry can only come from an argument passed here.
    TextMeshGeneratorImpl* Get(const char* text, ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255), int anchor = 0,
                               int size = 0, float wrap = 0.0f)
    {
        UTF16String utf16(text, kMemTempAlloc);
        return TextMeshGeneratorImpl::Get(utf16, &Impl(*m_Font), anchor, 0, wrap, 4.0f, 1.0f, true, true, color, 1.0f,
                                          size, 0);
    }

    // The component joins m_Objects after the font, and teardown walks that list backwards, so it
    // is destroyed before the font it refers to.
    TextRenderingPrivate::TextMesh* NewTextMesh()
    {
        auto* textMesh = static_cast<TextRenderingPrivate::TextMesh*>(Object::Produce(
            TypeOf<TextRenderingPrivate::TextMesh>(), TypeOf<TextRenderingPrivate::TextMesh>(), 0, kMemBaseObject,
            kCreateObjectDefault));
        textMesh->Reset();
        m_Objects.push_back(textMesh);
        textMesh->SetFont(PPtr<TextRendering::Font>(m_Font->GetInstanceID()));
        return textMesh;
    }

    TimeManager* m_Time = nullptr;
    TextRendering::Font* m_Font = nullptr;
};
} // namespace

TEST_F(TextMeshCacheTest, EqualRequestsShareAnEntryUntilItGoesUnrequested)
{
    TextMeshGeneratorImpl* first = Get("ab");
    EXPECT_EQ(Get("ab"), first);
    EXPECT_NE(Get("ab", ColorRGBA32(255, 0, 0, 255)), first);
    EXPECT_EQ(TextMeshGeneratorImpl::GetCacheSize(), 2u);
    ASSERT_NE(first->GetMesh(), nullptr);
    // Each glyph takes six vertices and six indices, so two glyphs give 12 of both.
    EXPECT_EQ(first->GetMesh()->GetVertexCount(), 12u);
    EXPECT_EQ(first->GetMesh()->GetTotalIndexCount(), 12u);

    // Requested every fifth frame it stays; six frames without a request and it goes.
    for (int frame = 5; frame <= 20; frame += 5)
    {
        m_Time->frameCount = frame;
        EXPECT_EQ(Get("ab"), first);
        TextMeshGeneratorImpl::GarbageCollect();
    }
    EXPECT_EQ(TextMeshGeneratorImpl::GetCacheSize(), 1u);
    // The last request was at frame 20, so the gap is now 6, one more than the gap that kept the
    // entry alive in the loop.
    m_Time->frameCount = 26;
    TextMeshGeneratorImpl::GarbageCollect();
    EXPECT_EQ(TextMeshGeneratorImpl::GetCacheSize(), 0u);
}

TEST_F(TextMeshCacheTest, StaticFontsIgnoreOverridesAndAnyAnchorMatches)
{
    LogCapture log;
    TextMeshGeneratorImpl* plain = Get("ab", ColorRGBA32(255, 255, 255, 255), 4);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 0u);
    // The size override of 20 is dropped for a static font, so the request matches the plain
    // entry.
    EXPECT_EQ(Get("ab", ColorRGBA32(255, 255, 255, 255), 4, 20), plain);
    // Anchor 9 accepts an entry with any anchor, here the one made with anchor 4.
    EXPECT_EQ(Get("ab", ColorRGBA32(255, 255, 255, 255), 9), plain);
    // No "ba" layout exists yet, so there is nothing for anchor 9 to match and a new entry is made
    // with anchor 0. The two requests with a size override produce one warning between them.
    TextMeshGeneratorImpl* fresh = Get("ba", ColorRGBA32(255, 255, 255, 255), 9, 20);
    EXPECT_EQ(log.Count("Font size and style overrides are only supported for dynamic fonts."), 1u);
    EXPECT_EQ(fresh->GetAnchor(), 0);
}

TEST_F(TextMeshCacheTest, CursorQueriesFindPositionsAndIndices)
{
    // Two lines of "ab", the second 18 pixels below the first.
    TextMeshGeneratorImpl* entry = Get("ab\nab");
    const Rectf rect(100.0f, 50.0f, 200.0f, 100.0f);
    // Indices outside the text are clamped: -1 gives the rect's corner, and 99 gives the end of
    // the second line, at 100 + 2 * 10 and 50 + 18.
    EXPECT_EQ(entry->GetCursorPosition(rect, -1), Vector2f(100.0f, 50.0f));
    EXPECT_EQ(entry->GetCursorPosition(rect, 99), Vector2f(120.0f, 68.0f));
    // The y coordinate picks the line: 60 is 10 below the top and falls in the first line, while
    // 75 is 25 below and falls in the second, which starts at index 3 after the line break.
    EXPECT_EQ(entry->GetCursorIndexAtPosition(rect, Vector2f(0.0f, 60.0f)), 0);
    EXPECT_EQ(entry->GetCursorIndexAtPosition(rect, Vector2f(0.0f, 75.0f)), 3);
    // The glyph b on the second line spans x from 110 to 120. A point at 114 is left of its middle
    // and gives the index before it, 4; 116 is past the middle and gives 5. A y far below the text
    // counts as the last line.
    EXPECT_EQ(entry->GetCursorIndexAtPosition(rect, Vector2f(114.0f, 75.0f)), 4);
    EXPECT_EQ(entry->GetCursorIndexAtPosition(rect, Vector2f(116.0f, 500.0f)), 5);
}

TEST_F(TextMeshCacheTest, ATextMeshScalesByThePixelScaleWithYMirrored)
{
    Impl(*m_Font).m_PixelScale = 0.1f;
    TextRenderingPrivate::TextMesh* textMesh = NewTextMesh();
    textMesh->SetText(core::string("ab"));
    UTF16String utf16("ab", kMemTempAlloc);
    // Requested directly because the Get helper passes true for the ninth argument, and this
    // comparison needs false.
    TextMeshGeneratorImpl* meshEntry = TextMeshGeneratorImpl::Get(utf16, &Impl(*m_Font), 0, 0, 0.0f, 4.0f, 1.0f, true,
                                                                  false, ColorRGBA32(255, 255, 255, 255), 1.0f, 0, 0);
    const Mesh& source = *meshEntry->GetMesh();
    const Mesh& shown = *textMesh->GetMesh();
    // Must hold before the loop, which reads both arrays up to the length of the first.
    ASSERT_EQ(shown.GetVertexCount(), source.GetVertexCount());
    dynamic_array<Vector3f> a(source.GetVertexCount(), kMemTempAlloc), b(shown.GetVertexCount(), kMemTempAlloc);
    source.ExtractVertexArray(a.data());
    shown.ExtractVertexArray(b.data());
    for (size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_FLOAT_EQ(b[i].x, a[i].x * 0.1f) << i;
        EXPECT_FLOAT_EQ(b[i].y, -a[i].y * 0.1f) << i;
        EXPECT_FLOAT_EQ(b[i].z, a[i].z * 0.1f) << i;
    }
}

TEST_F(TextMeshCacheTest, ATextMeshOutlivingItsMeshMakesANewOneAndDestroysOnlyALiveOne)
{
    TextRenderingPrivate::TextMesh* textMesh = NewTextMesh();
    textMesh->SetText(core::string("ab"));
    // Kept as an ID because the mesh pointer can't be used once the object is destroyed; the same
    // goes for second below.
    const int32_t first = textMesh->GetMesh()->GetInstanceID();
    // The engine's clean-up destroys hidden meshes on their own, in any order.
    DestroySingleObject(textMesh->GetMesh());
    textMesh->SetText(core::string("ba"));
    Mesh* again = textMesh->GetMesh();
    ASSERT_NE(again->GetInstanceID(), first);
    EXPECT_EQ(InstanceIDToObject(again->GetInstanceID()), again);
    EXPECT_EQ(again->GetVertexCount(), 12u);

    const int32_t second = again->GetInstanceID();
    // Taken off the list first, otherwise teardown would destroy the component a second time.
    m_Objects.erase(std::find(m_Objects.begin(), m_Objects.end(), textMesh));
    DestroySingleObject(textMesh);
    EXPECT_EQ(InstanceIDToObject(second), nullptr) << "its own mesh goes with it";
}

TEST_F(TextMeshCacheTest, OnlyAnAtlasRebuildDropsTheCachedLayouts)
{
    TextRendering::Font* font = NewDynamicFont(kDejaVuSans, 16);
    FontImpl& impl = Impl(*font);
    UTF16String hello("Hello", kMemTempAlloc);
    TextMeshGeneratorImpl::Get(hello, &impl, 0, 0, 0.0f, 4.0f, 1.0f, true, true, ColorRGBA32(255, 255, 255, 255), 1.0f,
                               0, 0);
    ASSERT_EQ(TextMeshGeneratorImpl::GetCacheSize(), 1u);
    // Glyphs already in the atlas: nothing rendered, nobody told.
    ASSERT_TRUE(impl.CacheFontForText(hello.GetText(), hello.GetLength(), 0, 1.0f, 0, nullptr));
    EXPECT_EQ(TextMeshGeneratorImpl::GetCacheSize(), 1u);
    // More large glyphs than 256 x 256 holds: the atlas grows and every layout goes.
    std::string many;
    for (char c = '!'; c <= '~'; ++c)
        many.push_back(c);
    UTF16String large(many.c_str(), kMemTempAlloc);
    ASSERT_TRUE(impl.CacheFontForText(large.GetText(), large.GetLength(), 60, 1.0f, 0, nullptr));
    EXPECT_GT(impl.m_TexWidth * impl.m_TexHeight, 256u * 256u);
    EXPECT_EQ(TextMeshGeneratorImpl::GetCacheSize(), 0u);
}
