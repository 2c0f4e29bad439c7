// Filling a laid-out character's vertices and the decoration quads: colours
// with gradients, tints and the font colour's alpha, atlas UVs, volumetric
// back faces, underline runs and highlights, and runs past the buffers' cap.
#include "Scripts/RichText/Layout/VertexFilling.h"
#include "Scripts/RichText/Markup/MeshInfo.h"
#include "Tests/Scripts/RichTextLayout/LayoutTestSupport.h"
#include "Tests/Support/LogCapture.h"

using namespace Scrivo;
using namespace VorlaEngineScripts;
using namespace LayoutTests;

namespace
{
// Runs the vertex-filling functions on one text and checks the numbers they leave behind. SetUp
// plants a ready character record, glyphs and a small mesh in the text's state; tests then save a
// glyph or sprite into the record, copy it to the mesh, or draw underline and highlight quads
// straight into the mesh at a running vertex index. Saving must come before filling, since the
// fill takes its quad from the record. Record and Mesh fetch entry 0 afresh on every call, so a
// mesh that has grown is read at its new size.
struct VertexFilling : LayoutTest
{
    TextScript* text = nullptr;
    SCV_TextState* state = nullptr;

    void SetUp() override
    {
        LayoutTest::SetUp();
        text = NewText(u"ab");
        // A fatal failure here keeps googletest from running the test body, which would
        // dereference state.
        ASSERT_NE(text, nullptr);
        state = TextStateOf(text);
        // The save functions are given no character index; with the count at 0 they write the
        // entry that Record returns.
        state->markup.m_characterCount = 0;
        state->markup.m_currentFontAsset = &TestFont();
        state->m_cachedTextElement = TestFont().FindGlyph('a');
        state->m_cachedUnderlineGlyph = TestFont().FindGlyph('_');
        // Opaque white, so the font colour lowers no alpha until a test changes it.
        text->m_fontColor32 = {255, 255, 255, 255};
        if (state->textInfo.meshInfo.empty())
            state->textInfo.meshInfo.push_back(SCV_MeshInfo());
        // Room for 8 characters at 4 vertices apiece, 32 in all. The third underline run below
        // ends at vertex 36 and so has to grow it.
        Mesh().ResizeMeshInfo(8);
        SCV_CharacterInfo& c = Record();
        c.bottomLeft = Vector3f(0, -2, 0);
        c.topLeft = Vector3f(0, 8, 0);
        c.topRight = Vector3f(10, 8, 0);
        c.bottomRight = Vector3f(10, -2, 0);
        c.materialReferenceIndex = 0;
    }
    SCV_CharacterInfo& Record() { return state->textInfo.characterInfo[0]; }
    SCV_MeshInfo& Mesh() { return state->textInfo.meshInfo[0]; }
    static Color32Script C(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {r, g, b, a}; }
};

bool Same(ColorRGBA32 a, ColorRGBA32 b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Padding widens the glyph's atlas rectangle: style padding 0.5 moves the left edge from 0.1 to
// 0.095, and padding 1 moves it to 0.09. Style padding counts in the row with m_isSdfShader set
// and is ignored in the two others.
TEST_F(VertexFilling, GlyphUVsTakeTheStylePaddingOnlyWithADistanceFieldShader)
{
    const struct
    {
        bool sdf;
        float padding, stylePadding, left, top;
    } cases[] = {
        {false, 0.0f, 0.5f, 0.1f, 0.8f},
        {true, 0.0f, 0.5f, 0.095f, 0.805f},
        {false, 1.0f, 0.5f, 0.09f, 0.81f},
    };
    for (const auto& c : cases)
    {
        state->m_isSdfShader = c.sdf;
        TextSaveGlyphVertexInfo(text, c.padding, c.stylePadding, C(255, 255, 255, 255));
        EXPECT_FLOAT_EQ(Record().vertex_TL.uv.x, c.left) << c.sdf << " " << c.padding;
        EXPECT_FLOAT_EQ(Record().vertex_TL.uv.y, c.top) << c.sdf << " " << c.padding;
        // The right edge moves out as far as the left one: with left at 0.095 the expected value
        // is 0.18 + 0.005 = 0.185.
        EXPECT_FLOAT_EQ(Record().vertex_BR.uv.x, 0.18f - (c.left - 0.1f)) << c.sdf << " " << c.padding;
        EXPECT_EQ(Record().vertex_TR.position.x, 10.0f);
    }
}

// The vertex colour is white with alpha 200, so the corners show the gradient's own colours where
// it applies. Alpha ends at the lower of the vertex's and the font colour's: 200 against 100 gives
// 100, where a product would give about 78.
TEST_F(VertexFilling, GlyphColoursTakeTheGradientUnlessMarkupColouredAndTheFontAlpha)
{
    text->m_enableVertexGradient = true;
    text->m_fontColorGradient = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 1}};   // TL TR BL BR
    const struct
    {
        int32_t colorStackIndex;
        bool overriding;
        uint8_t fontAlpha;
        ColorRGBA32 topLeft, bottomLeft;
    } cases[] = {
        {1, false, 255, {255, 0, 0, 200}, {0, 0, 255, 200}},
        {2, false, 255, {255, 255, 255, 200}, {255, 255, 255, 200}},   // a colour tag is in effect
        {2, true, 255, {255, 0, 0, 200}, {0, 0, 255, 200}},
        {1, false, 100, {255, 0, 0, 100}, {0, 0, 255, 100}},          // alpha 200 on 100
    };
    for (const auto& c : cases)
    {
        state->markup.m_colorStack.index = c.colorStackIndex;
        text->m_overrideHtmlColors = c.overriding;
        text->m_fontColor32.a = c.fontAlpha;
        TextSaveGlyphVertexInfo(text, 0.0f, 0.0f, C(255, 255, 255, 200));
        EXPECT_TRUE(Same(Record().vertex_TL.color, c.topLeft)) << c.colorStackIndex << c.overriding << int(c.fontAlpha);
        EXPECT_TRUE(Same(Record().vertex_BL.color, c.bottomLeft)) << c.colorStackIndex << c.overriding << int(c.fontAlpha);
    }
    state->markup.m_colorStack.index = 0;
}

// In the four rows the result is the smallest of the sprite's, the font's and the vertex colour's
// alpha: 20, 30 and 10 give 10, while 20, 30 and 255 give 20.
TEST_F(VertexFilling, SpriteAlphaIsCappedByTheFontColourAndATintKeepsTheGradient)
{
    const struct
    {
        uint8_t spriteAlpha, fontAlpha, vertexAlpha, expected;
    } cases[] = {
        {255, 128, 255, 128},
        {50, 30, 255, 30},
        {20, 30, 10, 10},   // under the font's alpha: the vertex colour's, when lower
        {20, 30, 255, 20},
    };
    for (const auto& c : cases)
    {
        state->markup.m_spriteColor = C(255, 255, 255, c.spriteAlpha);
        state->markup.m_tintSprite = false;
        text->m_fontColor32.a = c.fontAlpha;
        TextSaveSpriteVertexInfo(text, C(255, 255, 255, c.vertexAlpha));
        EXPECT_EQ(Record().vertex_TR.color.a, c.expected) << int(c.spriteAlpha) << " on " << int(c.fontAlpha);
    }
    // The last row left the font's alpha at 30, which would cap the 255 expected below.
    text->m_fontColor32.a = 255;
    text->m_enableVertexGradient = true;
    text->m_fontColorGradient = {{1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}};
    state->markup.m_colorStack.index = 2;
    state->markup.m_spriteColor = C(255, 255, 255, 255);
    // m_tintSprite is still false from the loop, so the text-wide switch alone turns tinting on.
    text->m_tintAllSprites = true;
    TextSaveSpriteVertexInfo(text, C(255, 255, 255, 255));
    EXPECT_TRUE(Same(Record().vertex_BL.color, ColorRGBA32(255, 0, 0, 255))) << "tinted: the gradient despite the colour tag";
    state->markup.m_colorStack.index = 0;
}

TEST_F(VertexFilling, QuadsGoAfterTheBuffersVerticesAndAVolumetricOneAddsItsBackFace)
{
    TextSaveGlyphVertexInfo(text, 0.0f, 0.0f, C(10, 20, 30, 255));
    // One quad counts as used already, so the new one must land on vertices 4 to 7.
    Mesh().vertexCount = 4;
    TextFillCharacterVertexBuffers(text, 0, 999);
    EXPECT_EQ(Record().vertexIndex, 4) << "the index argument is not read";
    EXPECT_EQ(Mesh().vertexCount, 8);
    EXPECT_EQ(Mesh().vertices[5].y, 8.0f) << "the mesh holds BL, TL, TR, BR";
    EXPECT_TRUE(Same(Mesh().colors32[6], ColorRGBA32(10, 20, 30, 255)));

    // The back face is offset in z by font size times font scale: 40 * 0.1 = 4.
    text->m_fontSize = 40.0f;
    state->markup.m_fontScale = 0.1f;
    Mesh().ResizeMeshInfo(8, true);
    // Counting from 0 again puts the front face on vertices 0 to 3 and the back face on 4 to 7.
    Mesh().vertexCount = 0;
    TextFillCharacterVertexBuffers(text, 0, 0, true);
    EXPECT_EQ(Mesh().vertexCount, 8);
    EXPECT_FLOAT_EQ(Mesh().vertices[4].z - Mesh().vertices[0].z, 4.0f);
    EXPECT_EQ(Mesh().vertices[6].x, Mesh().vertices[2].x);
    EXPECT_TRUE(Same(Mesh().colors32[7], ColorRGBA32(255, 255, 128, 255)));
    EXPECT_TRUE(Same(Mesh().colors32[3], ColorRGBA32(10, 20, 30, 255)));
}

// Vertices 0 to 3 are the start cap, 4 to 7 the middle and 8 to 11 the end cap. uvs2.x packs two
// fractions as trunc(u * 511) * 4096 + trunc(v * 511), with u running along the underline and v up
// it; uvs2.y carries the 0.5 passed to the call.
TEST_F(VertexFilling, UnderlineIsThreeQuadsWithPackedRunFractions)
{
    int32_t index = 0;
    TextDrawUnderlineMesh(text, {0, 0, 0}, {100, 0, 0}, index, 1.0f, 1.0f, 1.0f, 0.5f, C(255, 0, 0, 255));
    EXPECT_EQ(index, 12);
    // u = 1 and v = 1 give 511 * 4096 + 511 = 2093567; the corner below has v = 0 and lacks the
    // last 511. Both are under 2^24, so a float holds them exactly.
    EXPECT_EQ(Mesh().uvs2[10].x, 2093567.0f);
    EXPECT_EQ(Mesh().uvs2[11].x, 2093056.0f);
    EXPECT_EQ(Mesh().uvs2[0].x, 0.0f);
    EXPECT_EQ(Mesh().uvs2[1].x, 511.0f);
    // The cap is 4 wide on a run of 100, so u = 0.04 and trunc(20.44) = 20, giving 20 * 4096 + 511
    // = 82431.
    EXPECT_EQ(Mesh().uvs2[2].x, float(TruncateToInt(0.04f * 511.0f) * 4096 + 511)) << "a cap of half the glyph's width";
    EXPECT_EQ(Mesh().uvs2[0].y, 0.5f);
    EXPECT_EQ(Mesh().vertices[0].y, -10.0f);
    EXPECT_EQ(Mesh().vertices[5].x, 4.0f);
    EXPECT_EQ(Mesh().vertices[6].x, 96.0f);

    // Shorter than the glyph: caps of half the run meet, the middle has no width.
    TextDrawUnderlineMesh(text, {0, 0, 0}, {6, 0, 0}, index, 1.0f, 1.0f, 1.0f, 0.5f, C(255, 0, 0, 255));
    // The index is input and output: the first call left it at 12, so this run fills 12 to 23. A
    // run of 6 gets caps 3 wide, which meet at x = 3.
    EXPECT_EQ(index, 24);
    EXPECT_EQ(Mesh().vertices[12 + 5].x, Mesh().vertices[12 + 6].x);
    EXPECT_EQ(Mesh().vertices[12 + 5].x, 3.0f);

    // No length at all: every fraction is 0, nothing undefined; the buffers
    // grow within their cap to take the run.
    TextDrawUnderlineMesh(text, {5, 0, 0}, {5, 0, 0}, index, 1.0f, 1.0f, 1.0f, 0.5f, C(255, 0, 0, 255));
    EXPECT_EQ(index, 36);
    // Offsets 2 to 9 of the run that starts at 24: the corners whose fraction comes from dividing
    // by the run's length, here zero.
    for (int k = 26; k < 34; ++k)
        EXPECT_TRUE(Mesh().uvs2[k].x == 0.0f || Mesh().uvs2[k].x == 511.0f) << k << " " << Mesh().uvs2[k].x;

    // 0.5 * 511 = 255.5 is cut to 255, and 255 * 4096 = 1044480.
    const Vector2Script packed = PackUV(0.5f, 0.0f, 3.0f);
    EXPECT_EQ(packed.x, 1044480.0f);
    EXPECT_EQ(packed.y, 3.0f);
}

TEST_F(VertexFilling, HighlightIsOneQuadAtTheUnderlineGlyphsCentre)
{
    int32_t index = 4;
    text->m_fontColor32.a = 90;
    TextDrawTextHighlight(text, {0, -2, 0}, {30, 8, 0}, index, C(255, 255, 0, 128));
    EXPECT_EQ(index, 8);
    EXPECT_EQ(Mesh().vertices[5].y, 8.0f);
    EXPECT_EQ(Mesh().vertices[7].x, 30.0f);
    // Vertex 4 is the quad's bottom left corner, yet it samples the glyph's horizontal centre and
    // not its left edge.
    EXPECT_FLOAT_EQ(Mesh().uvs0[4].x, 0.14f);
    // Red, green and blue come from the highlight colour, alpha from the lower of its 128 and the
    // font's 90.
    EXPECT_TRUE(Same(Mesh().colors32[6], ColorRGBA32(255, 255, 0, 90)));
}

// Both calls must also leave the index alone, so that a decoration that was not drawn leaves no
// gap before the caller's next quad.
TEST_F(VertexFilling, WithoutAnUnderlineGlyphEachDecorationWarnsOnceUnlessWarningsAreOff)
{
    state->m_cachedUnderlineGlyph = nullptr;
    for (const bool disabled : {false, true})
    {
        settings.warningsDisabled = disabled;
        // Declared inside the loop, so the second pass counts its own messages from zero.
        LogCapture log;
        int32_t index = 0;
        TextDrawUnderlineMesh(text, {0, 0, 0}, {100, 0, 0}, index, 1.0f, 1.0f, 1.0f, 0.5f, C(255, 0, 0, 255));
        TextDrawTextHighlight(text, {0, 0, 0}, {100, 8, 0}, index, C(255, 0, 0, 255));
        EXPECT_EQ(index, 0);
        EXPECT_EQ(log.Count("no underline character"), disabled ? 0u : 2u) << log.Text();
    }
}

// The index starts exactly at the end of the largest buffer, so neither the underline's 12
// vertices nor the highlight's 4 fit. The buffer must not grow and the index must not move, or it
// would count vertices that do not exist.
TEST_F(VertexFilling, ADecorationPastTheBuffersCapIsLeftOut)
{
    // A fully underlined text of the most characters the buffers hold.
    Mesh().ResizeMeshInfo(kMaxMeshInfoCharacters);
    const size_t capacity = Mesh().vertices.size();
    ASSERT_EQ(capacity, size_t(kMaxMeshInfoCharacters) * 4);
    int32_t index = kMaxMeshInfoCharacters * 4;
    TextDrawUnderlineMesh(text, {0, 0, 0}, {100, 0, 0}, index, 1.0f, 1.0f, 1.0f, 0.5f, C(255, 0, 0, 255));
    EXPECT_EQ(index, kMaxMeshInfoCharacters * 4);
    TextDrawTextHighlight(text, {0, 0, 0}, {100, 8, 0}, index, C(255, 0, 0, 255));
    EXPECT_EQ(index, kMaxMeshInfoCharacters * 4);
    EXPECT_EQ(Mesh().vertices.size(), capacity);
}
} // namespace
