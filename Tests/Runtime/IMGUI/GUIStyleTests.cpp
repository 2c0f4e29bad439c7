// GUI styles: which state paints, the tints of a disabled GUI, where image
// and text sit inside an element, backgrounds and images drawn through the
// GUI blend material and text through the text material and the text cache
// on the recording device, clipping, and the font fallbacks.
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/FontImpl.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
// Checks GUI styles at three levels: the functions that choose a state, tint colours and place
// content, the draws that a style records on the test device, and the choice of text generator and
// font. A drawing test registers a script mapper with its shaders, fills a style, a GUIState and
// the shared temporary GUIContent, calls Draw, then reads back ranges, vertices, clip or view. The
// mapper, icon size, default font and GUI materials are global, so tests that touch them put them
// back, with CleanupGUIStyle running before the previous mapper returns.
class GUIStyleTest : public canvastests::CanvasDeviceTest
{
protected:
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = NewPlayerTestObject<Texture2D>();
        texture->InitTexture(width, height, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);
        // Handed to the fixture's asset list; the tests here don't destroy a texture themselves.
        m_Assets.push_back(texture);
        return texture;
    }
};

// Compares field by field so that a failure names the side that is off, and with float tolerance
// because layout scales and divides.
void ExpectRect(const Rectf& got, const Rectf& want, const char* what)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.width, want.width) << what;
    EXPECT_FLOAT_EQ(got.height, want.height) << what;
}
} // namespace

// Compares the address of the returned state rather than its content, so a wrong choice fails even
// when both states hold equal values.
TEST_F(GUIStyleTest, OnlyStatesWithABackgroundArePaintedAndADisabledOnStyleShowsOnNormal)
{
    GUIStyle style;
    Texture2D* hover = NewTexture(4, 4);
    Texture2D* other = NewTexture(4, 4);
    // m_Hover deliberately has no background.
    style.m_OnNormal.m_Background = other;
    style.m_OnHover.m_Background = hover;
    style.m_OnActive.m_Background = hover;
    style.m_Focused.m_Background = PPtr<Texture2D>();
    style.m_Active.m_Background = other;

    GUIStyle focusStyle;
    // Only m_Hover has a background here, so focus without hover can reach one solely through the
    // fallback from m_Focused to m_Hover.
    focusStyle.m_Hover.m_Background = hover;

    struct Case
    {
        const GUIStyle* style;
        int enabled;
        bool hover, active, on, focus;
        const GUIStyleState* want;
    };
    // The first row ends at m_Normal although that has no background either: it is where the
    // search stops. The two disabled rows switch hover, active and focus on together, and only the
    // on flag still decides the result.
    const Case cases[] = {
        {&style, 1, true, false, false, false, &style.m_Normal},      // hover without background
        {&style, 1, true, true, false, false, &style.m_Active},       // hover and active
        {&style, 1, false, true, false, false, &style.m_Normal},      // active needs hover
        {&style, 1, true, false, true, false, &style.m_OnHover},
        {&style, 0, true, true, true, true, &style.m_OnNormal},       // disabled on-style
        {&style, 0, true, true, false, true, &style.m_Normal},        // disabled off-style
        {&style, 1, false, false, true, false, &style.m_OnNormal},
        {&focusStyle, 1, false, false, false, true, &focusStyle.m_Hover}, // focus falls back to hover
    };
    for (const Case& c : cases)
    {
        GUIState state(0);
        state.enabled = c.enabled;
        EXPECT_EQ(&c.style->GetGUIStyleState(state, c.hover, c.active, c.on, c.focus), c.want)
            << c.enabled << c.hover << c.active << c.on << c.focus;
    }
}

// The second half gives each field it sets a value unlike the default checked in the first half,
// so a field dropped by the assignment would show up as its default.
TEST(GUIStyleRecord, ANewStyleStartsFromItsDefaultsAndACopyKeepsEveryField)
{
    GUIStyle style;
    EXPECT_TRUE(style.m_Name.empty());
    for (const GUIStyleState* state : {&style.m_Normal, &style.m_Hover, &style.m_Active, &style.m_Focused,
                                       &style.m_OnNormal, &style.m_OnHover, &style.m_OnActive, &style.m_OnFocused})
    {
        EXPECT_EQ(state->m_Background.GetInstanceID(), 0);
        EXPECT_EQ(state->m_TextColor, ColorRGBAf(0, 0, 0, 1));
    }
    for (const RectOffset* offset : {&style.m_Border, &style.m_Margin, &style.m_Padding, &style.m_Overflow})
        EXPECT_TRUE(offset->left == 0 && offset->right == 0 && offset->top == 0 && offset->bottom == 0);
    EXPECT_EQ(style.m_Font.GetInstanceID(), 0);
    EXPECT_EQ(style.m_Alignment, 0);
    // Word wrap and stretching in height start off, while rich text and stretching in width start
    // on.
    EXPECT_FALSE(style.m_WordWrap);
    EXPECT_TRUE(style.m_RichText);
    EXPECT_EQ(style.m_TextClipping, 0);
    EXPECT_EQ(style.m_ImagePosition, kImageLeft);
    EXPECT_EQ(style.m_ContentOffset, Vector2f(0, 0));
    EXPECT_EQ(style.clipOffset, Vector2f(0, 0));
    EXPECT_EQ(style.m_FixedWidth, 0);
    EXPECT_EQ(style.m_FixedHeight, 0);
    EXPECT_EQ(style.m_FontSize, 0);
    EXPECT_EQ(style.m_FontStyle, 0);
    EXPECT_TRUE(style.m_StretchWidth);
    EXPECT_FALSE(style.m_StretchHeight);

    style.m_Name = "button";
    style.m_OnFocused.m_TextColor = ColorRGBAf(0.25f, 0.5f, 0.75f, 1);
    style.m_Overflow = RectOffset{1, 2, 3, 4};
    style.m_Alignment = 4;
    style.m_ImagePosition = kTextOnly;
    style.m_FixedHeight = 12;
    style.m_StretchHeight = true;
    // Constructed first and assigned afterwards, so it is the assignment operator that is
    // exercised and not the copy constructor.
    GUIStyle copy;
    copy = style;
    // Changing the source after the copy shows that the two styles do not share the name.
    style.m_Name = "changed";
    EXPECT_EQ(copy.m_Name, "button");
    EXPECT_EQ(copy.m_OnFocused.m_TextColor, ColorRGBAf(0.25f, 0.5f, 0.75f, 1));
    EXPECT_EQ(copy.m_Overflow.bottom, 4);
    EXPECT_EQ(copy.m_Alignment, 4);
    EXPECT_EQ(copy.m_ImagePosition, kTextOnly);
    EXPECT_EQ(copy.m_FixedHeight, 12);
    EXPECT_TRUE(copy.m_StretchHeight);
}

// Tints are products taken channel by channel, and being disabled scales alpha alone, so the
// colour channels must read the same in both passes of the loop.
TEST(GUIStyleTints, ADisabledGUIHalvesEveryAlpha)
{
    GUIStyleState styleState;
    styleState.m_TextColor = ColorRGBAf(1, 0.5f, 0, 0.8f);
    for (int enabled : {1, 0})
    {
        GUIState state(0);
        state.enabled = enabled;
        state.color = ColorRGBAf(1, 1, 0.5f, 1);
        state.backgroundColor = ColorRGBAf(0.5f, 1, 1, 0.5f);
        state.contentColor = ColorRGBAf(1, 0.5f, 1, 1);
        ColorRGBAf background, content, text;
        GUIStyleTints(state, styleState, background, content, text);
        const float half = enabled ? 1.0f : 0.5f;
        EXPECT_FLOAT_EQ(background.r, 0.5f);
        // Blue comes from the overall colour, 0.5 x 1, whereas red above comes from the background
        // colour, 1 x 0.5: both take part in the product.
        EXPECT_FLOAT_EQ(background.b, 0.5f);
        EXPECT_FLOAT_EQ(background.a, 0.5f * half);
        EXPECT_FLOAT_EQ(content.g, 0.5f);
        EXPECT_FLOAT_EQ(content.a, 1.0f * half);
        // Text multiplies its state's own green with the content tint: 0.5 x 0.5 = 0.25.
        EXPECT_FLOAT_EQ(text.g, 0.25f);
        // 0.8 while enabled and 0.8 x 0.5 = 0.4 while disabled.
        EXPECT_FLOAT_EQ(text.a, 0.8f * half);
    }
}

TEST(GUIStyleLayout, ImageAndTextArePlacedByPositionAndAnchor)
{
    struct Case
    {
        const char* what;
        Rectf rect;
        Vector2f image, text;
        // Positions are 0 for image left, 1 for image above, 2 for image only and 3 for text only.
        // Alignment is an anchor from 0, upper left, to 8, lower right.
        int position, alignment;
        Vector2f offset;
        // The image size expected back from the call, which may be smaller than the one passed in.
        Vector2f fitted;
        Rectf imageRect, textRect;
        // Size of the placed content as a whole, 0 x 0 when the position places nothing.
        float width, height;
    };
    // A 120 x 32 padded rectangle at (10, 5) throughout.
    const Rectf r(10, 5, 120, 32);
    // In the first row the text takes 100 of the 120 points, which leaves 20 for the image. The
    // one-point gap beside the image moves the text but is not counted in the width: 8 + 40 = 48
    // for the small image. Anchors share out the free space: middle center text starts at 10 + 0.5
    // (120 - 40) = 50 and 5 + 0.5 (32 - 10) = 16, and the lower right one with its offset at 10 +
    // 80 + 2 = 92 and 5 + 22 - 3 = 24.
    const Case cases[] = {
        // f = min(32 / 64, 20 / 64) = 0.3125; text 21 right of the image's left edge.
        {"left, upper left", r, {64, 64}, {100, 20}, 0, 0, {0, 0}, {20, 20}, {10, 5, 20, 20}, {31, 5, 100, 20}, 120, 20},
        {"anchor 9 reads as upper left", r, {64, 64}, {100, 20}, 0, 9, {0, 0}, {20, 20}, {10, 5, 20, 20},
         {31, 5, 100, 20}, 120, 20},
        {"anchor -1 reads as upper left", r, {8, 8}, {40, 10}, 3, -1, {0, 0}, {8, 8}, {0, 0, 0, 0}, {10, 5, 40, 10},
         40, 10},
        {"text only, middle center", r, {8, 8}, {40, 10}, 3, 4, {0, 0}, {8, 8}, {0, 0, 0, 0}, {50, 16, 40, 10}, 40,
         10},
        {"text only, lower right, offset", r, {0, 0}, {40, 10}, 3, 8, {2, -3}, {0, 0}, {0, 0, 0, 0},
         {92, 24, 40, 10}, 40, 10},
        {"image left, small image centred vertically", r, {8, 8}, {40, 10}, 0, 0, {0, 0}, {8, 8}, {10, 6, 8, 8},
         {19, 5, 40, 10}, 48, 10},
        {"image above", Rectf(0, 0, 100, 50), {40, 40}, {60, 10}, 1, 0, {0, 0}, {40, 40}, {10, 0, 40, 40},
         {0, 40, 60, 10}, 60, 50},
        {"image only, fitted to the height", Rectf(0, 0, 100, 16), {32, 32}, {60, 10}, 2, 1, {0, 0}, {16, 16},
         {42, 0, 16, 16}, {0, 0, 0, 0}, 16, 16},
        // f = min(100 / 41, (50 - 20) / 41): 30 x 30, centred over the 61-wide text at floor(15.5 + 0.5).
        {"image above, fitted beside the text height", Rectf(0, 0, 100, 50), {41, 41}, {61, 20}, 1, 0, {0, 0},
         {30, 30}, {16, 0, 30, 30}, {0, 30, 61, 20}, 61, 50},
        // f = 13 / 30: width floor(20 f + 0.5) = 9, at floor(0.5 (100 - 9) + 0.5).
        {"image only, fitted size rounded", Rectf(0, 0, 100, 13), {20, 30}, {0, 0}, 2, 1, {0, 0}, {9, 13},
         {46, 0, 9, 13}, {0, 0, 0, 0}, 9, 13},
        {"image only never grows", Rectf(0, 0, 100, 16), {8, 8}, {0, 0}, 2, 0, {0, 0}, {8, 8}, {0, 0, 8, 8},
         {0, 0, 0, 0}, 8, 8},
        {"unknown position places nothing", r, {8, 8}, {40, 10}, 7, 0, {0, 0}, {8, 8}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0,
         0},
    };
    for (const Case& c : cases)
    {
        // A copy, because the call writes the fitted size back through this argument and the row
        // is const.
        Vector2f image = c.image;
        // These rectangles, and the -1 sizes below, match no row's expected values, so an output
        // the call leaves unwritten fails even where the row wants zeros.
        Rectf imageRect(1, 1, 1, 1), textRect(1, 1, 1, 1);
        float width = -1, height = -1;
        GUIStyle::CalcContentRects(c.rect, image, c.text, imageRect, textRect, width, height, c.position, c.alignment,
                                   c.offset);
        EXPECT_FLOAT_EQ(image.x, c.fitted.x) << c.what;
        EXPECT_FLOAT_EQ(image.y, c.fitted.y) << c.what;
        ExpectRect(imageRect, c.imageRect, c.what);
        ExpectRect(textRect, c.textRect, c.what);
        EXPECT_FLOAT_EQ(width, c.width) << c.what;
        EXPECT_FLOAT_EQ(height, c.height) << c.what;
    }
}

// Anchors run row by row, so a % 3 gives the horizontal factor and a / 3 the vertical one, both in
// steps of 0.5. Anchor 5, for example, is (1, 0.5): right edge, middle height.
TEST(GUIStyleLayout, AlignmentFactorsFollowTheAnchorGrid)
{
    const float h[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    const float v[9] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1};
    for (int a = 0; a < 9; ++a)
    {
        EXPECT_FLOAT_EQ(GUIAlignmentHorizontal(a), h[a]) << a;
        EXPECT_FLOAT_EQ(GUIAlignmentVertical(a), v[a]) << a;
    }
    // Outside 0 to 8 both factors are 0, the same as for anchor 0, which agrees with the layout
    // rows that read 9 and -1 as upper left.
    for (int a : {-1, 9, 100})
    {
        EXPECT_EQ(GUIAlignmentHorizontal(a), 0) << a;
        EXPECT_EQ(GUIAlignmentVertical(a), 0) << a;
    }
}

TEST_F(GUIStyleTest, BackgroundsDrawAsNineSlicesThroughTheBlendMaterialAndBareStatesDrawNothing)
{
    // The blend material gets its shader by name through the script mapper in the manager context,
    // so the test puts in a mapper of its own and keeps the previous one for the end.
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    m_Assets.push_back(mapper);
    Object* previous = GetManagerPtrFromContext(kScriptMapper);
    SetManagerPtrInContext(kScriptMapper, mapper);
    Shader* blend = NewPassShader("Hidden/Internal-GUITextureClip", 1);
    mapper->AddShader(blend, "Hidden/Internal-GUITextureClip");

    GUIStyle style;
    style.m_Normal.m_Background = NewTexture(16, 16);
    style.m_Border = RectOffset{4, 4, 4, 4};
    style.m_FixedWidth = 50;
    GUIState state(0);
    GUIContent& content = GUIContent::Temp();
    // The temporary content is one shared object, so both text and image are emptied here in case
    // an earlier use left something in them.
    content.SetText("");
    content.m_Image = PPtr<Texture>();
    LogCapture log;
    // Cleared right before the draw so that the ranges counted below come from this Draw alone.
    Device().ClearRecord();
    style.Draw(state, Rectf(0, 0, 200, 30), content, false, false, false, false);
    ASSERT_NE(GetGUIBlendMaterial(), nullptr);
    EXPECT_EQ(GetGUIBlendMaterial()->GetShader(), blend);
    EXPECT_EQ(int(GetGUIBlendMaterial()->GetHideFlags()), 61);
    // One nine-slice background, nothing else.
    ASSERT_EQ(Device().GetDrawnRanges().size(), 1u);
    // Nine slices of two triangles each: 9 x 6 = 54 indices.
    EXPECT_EQ(Device().GetDrawnRanges()[0].indexCount, 54u);
    EXPECT_TRUE(log.Text().empty()) << log.Text();

    // A state without a background draws nothing.
    GUIStyle bare;
    Device().ClearRecord();
    // Hover and active are both on, to show that they do not make a style without backgrounds
    // paint.
    bare.Draw(state, Rectf(0, 0, 200, 30), content, true, true, false, false);
    EXPECT_TRUE(Device().GetDrawnRanges().empty());
    // The blend material holds this test's shader, so it is forgotten before the mapper that
    // supplied the shader leaves the context. In the other order a later use could still meet the
    // old material.
    CleanupGUIStyle();
    SetManagerPtrInContext(kScriptMapper, previous);
}

TEST_F(GUIStyleTest, ClippedContentOutsideTheVisibleRectangleDrawsNothingWhileUnclippedContentOverflows)
{
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    m_Assets.push_back(mapper);
    Object* previous = GetManagerPtrFromContext(kScriptMapper);
    SetManagerPtrInContext(kScriptMapper, mapper);
    mapper->AddShader(NewPassShader("Hidden/Internal-GUITextureClip", 1), "Hidden/Internal-GUITextureClip");

    // The icon size override makes a 100 x 100 image in a 20 x 20 element:
    // content larger than the element, as clipping needs.
    s_GUIStyleIconSizeX = s_GUIStyleIconSizeY = 100;
    GUIContent& content = GUIContent::Temp();
    content.SetText("");
    content.m_Image = NewTexture(8, 8);
    struct Case
    {
        int clipping;
        Vector2f offset;
        size_t draws;
    };
    // An offset of 200 carries the element's 20 x 20 clip past the visible 50 x 50, so nothing is
    // left to draw. At (30, 30) the clip spans 30 to 50 on both axes and still lies within the
    // visible rectangle. Without clipping the image is submitted even at 200, because only the
    // clipped path skips a draw.
    for (const Case& c : {Case{1, {0, 0}, 1}, Case{1, {200, 0}, 0}, Case{0, {200, 0}, 1}, Case{1, {30, 30}, 1}})
    {
        GUIStyle style;
        style.m_ImagePosition = kImageOnly;
        style.m_TextClipping = c.clipping;
        style.m_ContentOffset = c.offset;
        GUIState state(0);
        state.clipState.visibleRect = Rectf(0, 0, 50, 50);
        Device().ClearRecord();
        style.Draw(state, Rectf(0, 0, 20, 20), content, false, false, false, false);
        EXPECT_EQ(Device().GetDrawnRanges().size(), c.draws) << c.clipping << " " << c.offset.x;
        // The clip is the visible rectangle again afterwards.
        EXPECT_EQ(GetGUIClipRect(), state.clipState.visibleRect) << c.clipping << " " << c.offset.x;
    }
    // The icon size is global; left at 100 it would go on overriding image sizes in later tests.
    s_GUIStyleIconSizeX = s_GUIStyleIconSizeY = 0;
    content.m_Image = PPtr<Texture>();
    CleanupGUIStyle();
    SetManagerPtrInContext(kScriptMapper, previous);
}

TEST_F(GUIStyleTest, ABackgroundIsGrownByOverflowAtTheFixedWidthAndADisabledOnStyleDrawsOnNormalAtHalfAlpha)
{
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    m_Assets.push_back(mapper);
    Object* previous = GetManagerPtrFromContext(kScriptMapper);
    SetManagerPtrInContext(kScriptMapper, mapper);
    mapper->AddShader(NewPassShader("Hidden/Internal-GUITextureClip", 1), "Hidden/Internal-GUITextureClip");

    GUIStyle style;
    Texture2D* onNormal = NewTexture(16, 16);
    Texture2D* onHover = NewTexture(16, 16);
    style.m_Normal.m_Background = NewTexture(16, 16);
    style.m_OnNormal.m_Background = onNormal;
    style.m_OnHover.m_Background = onHover;
    style.m_Border = RectOffset{4, 4, 4, 4};
    // The order is left, right, top, bottom, with four different amounts so that two swapped sides
    // cannot go unnoticed.
    style.m_Overflow = RectOffset{2, 3, 4, 5};
    style.m_FixedWidth = 50;
    GUIContent& content = GUIContent::Temp();
    content.SetText("");
    content.m_Image = PPtr<Texture>();
    struct Case
    {
        int enabled;
        bool hoverAllowed;
        Texture2D* texture;
        uint8_t alpha;
    };
    // Hover and on are passed as true in every case. Being disabled drops the hover and halves the
    // alpha, 0.5 x 255 = 127.5; a GUI that disallows mouse hover drops the hover too but keeps
    // full alpha.
    for (const Case& c : {Case{0, true, onNormal, 128}, Case{1, true, onHover, 255}, Case{1, false, onNormal, 255}})
    {
        EternalGUIState eternal;
        eternal.mouseHoverAllowed = c.hoverAllowed;
        GUIState state(0);
        // The state holds just a pointer, so the eternal state is declared in the same scope and
        // lives past the draw.
        state.eternalState = &eternal;
        state.enabled = c.enabled;
        state.clipState.visibleRect = Rectf(0, 0, 500, 500);
        Device().ClearRecord();
        style.Draw(state, Rectf(10, 20, 200, 30), content, true, false, true, false);
        ASSERT_EQ(Device().GetDrawnRanges().size(), 1u) << c.enabled;
        const DrawBuffersRange& range = Device().GetDrawnRanges()[0];
        // A nine-slice is a grid of 4 x 4 corner points shared between its slices, hence 16
        // vertices for 54 indices.
        ASSERT_EQ(range.vertexCount, 16u);
        const VertexStreamSource& stream = Device().GetLastDrawStreams()[0];
        // Asserted rather than expected, since the cast below reads the buffer correctly only when
        // its stride is that of GUIVertex.
        ASSERT_EQ(stream.stride, sizeof(GUIVertex));
        // baseVertex and firstVertex count vertices, so their sum is scaled by the stride to reach
        // the first byte of this range.
        const GUIVertex* v = reinterpret_cast<const GUIVertex*>(
            GfxDeviceRecording::BufferBytes(stream.buffer) + size_t(range.baseVertex + range.firstVertex) * stream.stride);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (uint32_t i = 0; i < range.vertexCount; ++i)
        {
            minX = std::min(minX, v[i].x);
            maxX = std::max(maxX, v[i].x);
            minY = std::min(minY, v[i].y);
            maxY = std::max(maxY, v[i].y);
            // Half of 255 is not a whole number, so one step either way is allowed for rounding.
            EXPECT_NEAR(v[i].color.a, c.alpha, 1) << c.enabled;
        }
        // 50 wide instead of 200; left and top grow outwards, right and bottom by their own.
        EXPECT_EQ(minX, 8);
        // 10 + 50 + 3: the fixed width replaces the 200 first, and the right overflow is added to
        // it afterwards.
        EXPECT_EQ(maxX, 63);
        // 20 - 4 at the top and 20 + 30 + 5 = 55 at the bottom. No fixed height is set, so the
        // element's own 30 stays.
        EXPECT_EQ(minY, 16);
        EXPECT_EQ(maxY, 55);
        // The material still holds the texture of the last draw, so _MainTex tells which state's
        // background was painted.
        const ShaderPropertySheet::TextureProperty* mainTex =
            GetGUIBlendMaterial()->GetSharedMaterialData()->GetProperties().FindTextureProperty(
                Lumaq::FastPropertyName("_MainTex"));
        ASSERT_NE(mainTex, nullptr);
        EXPECT_EQ(mainTex->texEnv.textureID, c.texture->GetTextureID()) << c.enabled << c.hoverAllowed;
    }
    CleanupGUIStyle();
    SetManagerPtrInContext(kScriptMapper, previous);
}

namespace
{
// What one draw was made under: the GUI clip, the device's view offset, and
// the bounds and first colour of its 24-byte GUI or text vertices.
struct Drawn
{
    Rectf clip;
    Vector3f view;
    // Stays empty, with a zero colour, when the draw had no vertices or their stride is not that
    // of GUIVertex.
    Rectf bounds;
    ColorRGBA32 color;
};

// The GUI shaders, the text module and a static font of three 10-point-wide
// glyphs with its own atlas texture.
class GUIStyleDrawTest : public GUIStyleTest
{
protected:
    void SetUp() override
    {
        GUIStyleTest::SetUp();
        ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
        m_Assets.push_back(mapper);
        m_PreviousMapper = GetManagerPtrFromContext(kScriptMapper);
        SetManagerPtrInContext(kScriptMapper, mapper);
        // The first shader serves backgrounds and images, the second one text. Each is registered
        // under the same name it is created with.
        for (const char* name : {"Hidden/Internal-GUITextureClip", "Hidden/Internal-GUITextureClipText"})
            mapper->AddShader(NewPassShader(name, 1), name);
        // Paired with the clean-up in TearDown; a test that shuts the module down itself has to
        // start it again before it ends.
        InitializeTextRenderingModule();

        m_Font = NewPlayerTestObject<TextRendering::Font>();
        m_Font->Reset();
        m_Assets.push_back(m_Font);
        m_FontTexture = NewTexture(32, 32);
        m_Font->SetTexture(PPtr<Texture>(m_FontTexture->GetInstanceID()));
        m_Font->SetFontSize(16);
        m_Font->SetLineSpacing(18.0f);
        TextRenderingPrivate::FontImpl& impl = m_Font->GetImpl();
        impl.m_Ascent = 12.0f;
        impl.m_Descent = -4.0f;
        // The space needs a glyph of its own because the wrapping test lays out "ab ab".
        for (char c : {'a', 'b', ' '})
        {
            TextRenderingPrivate::FontImpl::CharacterInfo glyph;
            glyph.index = uint32_t(c);
            // The quad starts at y = 12 and its negative height runs it down to 0. The uv
            // rectangle goes the same way, from 0.5 down to 0.25.
            glyph.vert = Rectf(0.0f, 12.0f, 8.0f, -12.0f);
            glyph.uv = Rectf(0.0f, 0.5f, 0.25f, -0.25f);
            // Wider than the 8-point quad: the advance sets the text width, so the eight glyphs of
            // the clipping test make 80 points.
            glyph.advance = 10.0f;
            impl.m_CharacterRects.push_back(glyph);
        }
        impl.CacheRects();
    }
    void TearDown() override
    {
        // The hook is static and captures this fixture, so it is removed first; left in place, a
        // later draw would write into a fixture that no longer exists.
        canvastests::CanvasRecordingDevice::s_AtDraw = nullptr;
        GUIContent::Temp().m_Image = PPtr<Texture>();
        GUIContent::Temp().SetText("");
        // The default font is static as well and may point at a font made by a test, so it is
        // cleared before the base teardown.
        GUIStyle::SetDefaultFont(nullptr);
        CleanupTextRenderingModule();
        CleanupGUIStyle();
        SetManagerPtrInContext(kScriptMapper, m_PreviousMapper);
        // Runs last, because the asset list holds the mapper, font and textures that the clean-up
        // calls above may still refer to.
        GUIStyleTest::TearDown();
    }

    // Installs a hook that runs inside each draw, while the clip and view are the ones used for
    // it; after Draw returns they have been put back and would tell nothing. Each range gives one
    // record, and calling this again starts with an empty list.
    void WatchDraws()
    {
        m_Drawn.clear();
        canvastests::CanvasRecordingDevice::s_AtDraw = [this](const VertexStreamSource* streams, const DrawBuffersRange* ranges,
                                                 int count) {
            for (int r = 0; r < count; ++r)
            {
                // The view position matters for text, which is placed by moving the view to the
                // layout's starting point, while backgrounds and images carry their place in their
                // vertices.
                Drawn d{GetGUIClipRect(), GetGfxDevice().GetViewMatrix().GetPosition(), Rectf(0, 0, 0, 0),
                        ColorRGBA32(0, 0, 0, 0)};
                const DrawBuffersRange& range = ranges[r];
                // A range of another layout, or an empty one, is still recorded below without
                // bounds or colour, so the number of records stays the number of ranges.
                if (streams[0].stride == sizeof(GUIVertex) && range.vertexCount != 0)
                {
                    const GUIVertex* v = reinterpret_cast<const GUIVertex*>(
                        GfxDeviceRecording::BufferBytes(streams[0].buffer) +
                        size_t(range.baseVertex + range.firstVertex) * streams[0].stride);
                    float x0 = v[0].x, x1 = v[0].x, y0 = v[0].y, y1 = v[0].y;
                    for (uint32_t i = 1; i < range.vertexCount; ++i)
                    {
                        x0 = std::min(x0, v[i].x);
                        x1 = std::max(x1, v[i].x);
                        y0 = std::min(y0, v[i].y);
                        y1 = std::max(y1, v[i].y);
                    }
                    d.bounds = Rectf(x0, y0, x1 - x0, y1 - y0);
                    d.color = v[0].color;
                }
                m_Drawn.push_back(d);
            }
        };
    }

    // The size the text module lays the text out at, as the style asks for it.
    Vector2f TextSize(GUIStyle& style, const Rectf& rect, GUIContent& content)
    {
        TextRendering::TextMeshGenerator* generator = style.GetGenerator(rect, content, ColorRGBA32(0, 0, 0, 255));
        // A missing generator reads as a size of zero, which the caller's check for a positive
        // width turns into a failure.
        return generator != nullptr ? Vector2f(generator->GetBounds().width, generator->GetBounds().height)
                                    : Vector2f(0, 0);
    }

    Object* m_PreviousMapper = nullptr;
    TextRendering::Font* m_Font = nullptr;
    Texture2D* m_FontTexture = nullptr;
    std::vector<Drawn> m_Drawn;
};

// Converted to int so that a failure prints plain numbers. Alpha alone gets one step of leeway,
// since the halved values fall between two bytes.
void ExpectColor(ColorRGBA32 got, ColorRGBA32 want, const char* what)
{
    EXPECT_EQ(int(got.r), int(want.r)) << what;
    EXPECT_EQ(int(got.g), int(want.g)) << what;
    EXPECT_EQ(int(got.b), int(want.b)) << what;
    EXPECT_NEAR(int(got.a), int(want.a), 1) << what;
}
} // namespace

TEST_F(GUIStyleDrawTest, BackgroundTextAndImageDrawInThatOrderInsideThePaddingWithTheirOwnTints)
{
    GUIStyle style;
    Texture2D* background = NewTexture(16, 16);
    style.m_Normal.m_Background = background;
    style.m_Normal.m_TextColor = ColorRGBAf(1, 0, 0, 1);
    style.m_Padding = RectOffset{4, 4, 2, 2};
    style.m_Font = m_Font;
    GUIContent& content = GUIContent::Temp();
    content.SetText("ab");
    content.m_Image = NewTexture(16, 16);
    GUIState state(0);
    state.contentColor = ColorRGBAf(1, 1, 1, 0.5f);
    state.clipState.visibleRect = Rectf(0, 0, 500, 500);
    const Rectf rect(10, 20, 200, 40);
    // Measured before the draw, because the heights expected below depend on how tall the module
    // lays the text out.
    const Vector2f text = TextSize(style, rect, content);
    ASSERT_GT(text.x, 0);

    // Something else is current before: each layer must set its own clip and
    // the text must leave the device's matrices as it found them.
    GUIStyle::SetGUIClipRect(Rectf(1, 2, 3, 4));
    Matrix4x4f view, world;
    view.SetTranslate(Vector3f(7, 8, 0));
    world.SetTranslate(Vector3f(0, 0, 3));
    GetGfxDevice().SetViewMatrix(view);
    GetGfxDevice().SetWorldMatrix(world);
    WatchDraws();
    style.Draw(state, rect, content, false, false, false, false);
    ASSERT_EQ(m_Drawn.size(), 3u);

    // Padded rectangle (14, 22, 192, 36); the 16 x 16 image keeps its size
    // and the text starts one point after it, both centred on the taller.
    const float height = std::max(16.0f, text.y);
    ExpectRect(m_Drawn[0].bounds, rect, "background");
    // The half-transparent content colour must not reach the background, which stays at full alpha
    // while text and image drop to 128.
    ExpectColor(m_Drawn[0].color, ColorRGBA32(255, 255, 255, 255), "background");
    EXPECT_EQ(m_Drawn[0].clip, state.clipState.visibleRect);

    // Padded left edge, image width and one-point gap: 14 + 16 + 1 = 31.
    EXPECT_FLOAT_EQ(m_Drawn[1].view.x, 31) << "text";
    // The text is centred on the taller of the two and then rounded to a whole point with floor(y
    // + 0.5).
    EXPECT_FLOAT_EQ(m_Drawn[1].view.y, std::floor(22 + (height - text.y) / 2 + 0.5f)) << "text";
    ExpectColor(m_Drawn[1].color, ColorRGBA32(255, 0, 0, 128), "text");
    EXPECT_EQ(m_Drawn[1].clip, state.clipState.visibleRect);
    Material* textMaterial = GetGUITextMaterial();
    ASSERT_NE(textMaterial, nullptr);
    EXPECT_EQ(int(textMaterial->GetHideFlags()), 61);
    // The tint travels in the vertex colours, so the material's colour has to stay white; any
    // other value would tint the text a second time.
    const ColorRGBAf white = textMaterial->GetColor(Lumaq::FastPropertyName("_Color"));
    EXPECT_EQ(white, ColorRGBAf(1, 1, 1, 1));
    const ShaderPropertySheet::TextureProperty* fontTexture =
        textMaterial->GetSharedMaterialData()->GetProperties().FindTextureProperty(Lumaq::FastPropertyName("_MainTex"));
    ASSERT_NE(fontTexture, nullptr);
    // Text samples the font's own atlas, not the image or background bound for the other two
    // layers.
    EXPECT_EQ(fontTexture->texEnv.textureID, m_FontTexture->GetTextureID());

    ExpectRect(m_Drawn[2].bounds, Rectf(14, 22 + (height - 16) / 2, 16, 16), "image");
    ExpectColor(m_Drawn[2].color, ColorRGBA32(255, 255, 255, 128), "image");
    // The image is drawn after the text, so the view seen here shows that the text draw has
    // already put the caller's matrix back.
    EXPECT_EQ(m_Drawn[2].view, Vector3f(7, 8, 0)) << "image";

    EXPECT_EQ(GetGfxDevice().GetViewMatrix().GetPosition(), Vector3f(7, 8, 0));
    EXPECT_EQ(GetGfxDevice().GetWorldMatrix().GetPosition(), Vector3f(0, 0, 3));
}

TEST_F(GUIStyleDrawTest, ClippedTextIsCutAtThePaddedRectangleMovedByBothOffsetsAndUnclippedTextOverflows)
{
    GUIContent& content = GUIContent::Temp();
    content.SetText("abababab");
    struct Case
    {
        const char* what;
        int clipping, alignment;
        // The content offset moves the text together with its clip, while the clip offset moves
        // the clip alone.
        Vector2f offset, clipOffset;
        // Width 0: nothing drawn.
        Rectf clip;
        // Where the layout starts: the text rectangle's anchor point.
        Vector2f origin;
    };
    // Padded rectangle (5, 5, 40, 20) under a visible rectangle 30 wide; the
    // 80-point text is larger than it.
    const Rectf visible(0, 0, 30, 100);
    // The clip is the padded rectangle cut by the visible one. Unmoved it spans x from 5 to 45 and
    // is cut at 30, leaving 25. Moved by 2 it starts at 7 and leaves 23; moved by -3 it starts at
    // 2 and leaves 28. Its height stays 20 because the visible rectangle is 100 high.
    const Case cases[] = {
        {"clipped", 1, 0, {0, 0}, {0, 0}, {5, 5, 25, 20}, {5, 5}},
        {"any nonzero clipping clips", 2, 0, {0, 0}, {0, 0}, {5, 5, 25, 20}, {5, 5}},
        {"overflowing", 0, 0, {0, 0}, {0, 0}, visible, {5, 5}},
        {"content offset moves text and clip", 1, 0, {2, 3}, {0, 0}, {7, 8, 23, 20}, {7, 8}},
        {"clip offset moves the clip only", 1, 0, {0, 0}, {-3, 1}, {2, 6, 28, 20}, {5, 5}},
        {"clip outside the visible rectangle", 1, 0, {0, 0}, {100, 0}, {0, 0, 0, 0}, {0, 0}},
        // The 80 x 16 text at x = 5 + 1 (40 - 80); the layout starts at its right edge.
        {"upper right", 0, 2, {0, 0}, {0, 0}, visible, {45, 5}},
        // At (5 + 0.5 (40 - 80), 5 + 0.5 (20 - 16)); the layout starts at its middle.
        {"middle center", 0, 4, {0, 0}, {0, 0}, visible, {25, 7}},
        {"anchor 9 reads as upper left", 0, 9, {0, 0}, {0, 0}, visible, {5, 5}},
        {"anchor 12 reads as upper left", 0, 12, {0, 0}, {0, 0}, visible, {5, 5}},
        {"anchor -1 reads as upper left", 0, -1, {0, 0}, {0, 0}, visible, {5, 5}},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        style.m_Font = m_Font;
        style.m_Padding = RectOffset{5, 5, 5, 5};
        style.m_TextClipping = c.clipping;
        style.m_Alignment = c.alignment;
        style.m_ContentOffset = c.offset;
        style.clipOffset = c.clipOffset;
        GUIState state(0);
        state.clipState.visibleRect = visible;
        WatchDraws();
        style.Draw(state, Rectf(0, 0, 50, 30), content, false, false, false, false);
        if (c.clip.width == 0)
        {
            EXPECT_TRUE(m_Drawn.empty()) << c.what;
        }
        else
        {
            ASSERT_EQ(m_Drawn.size(), 1u) << c.what;
            EXPECT_EQ(m_Drawn[0].clip, c.clip) << c.what;
            EXPECT_EQ(m_Drawn[0].view, Vector3f(c.origin.x, c.origin.y, 0)) << c.what;
        }
        // Checked for each row, including the one that draws nothing: leaving early must not leave
        // a narrowed clip behind.
        EXPECT_EQ(GetGUIClipRect(), visible) << c.what;
    }
}

TEST_F(GUIStyleDrawTest, TheGeneratorIsAskedForWithTheWrapWidthLeftBesideTheFittedImage)
{
    GUIContent& content = GUIContent::Temp();
    content.SetText("ab ab");
    Texture2D* image = NewTexture(64, 64);
    const ColorRGBA32 color(10, 20, 30, 40);
    const Rectf rect(0, 0, 120, 32);
    struct Case
    {
        const char* what;
        bool wordWrap, richText, withImage;
        int position, alignment;
        // Overrides the size of the image on both axes; 0 leaves the texture's own size in force.
        float iconSize;
        // Negative: no generator.
        float wrapWidth;
    };
    // Only an image beside the text costs wrap width: 120 - 32 = 88 when fitted, and 120 - 20 =
    // 100 with the icon size, although the texture is 64 wide. Under an image the text keeps the
    // full 120.
    const Case cases[] = {
        {"no wrapping", false, true, true, kImageLeft, 0, 0, 0},
        // f = clamp01(min(32 / 64, 120 / 64)) = 0.5: the image takes 32.
        {"wrap beside a fitted image", true, true, true, kImageLeft, 0, 0, 88},
        {"wrap beside the icon size", true, true, true, kImageLeft, 0, 20, 100},
        {"wrap without an image", true, true, false, kImageLeft, 0, 0, 120},
        {"wrap under an image", true, false, true, kImageAbove, 4, 0, 120},
        {"image only cannot wrap", true, true, true, kImageOnly, 0, 0, -1},
    };
    for (const Case& c : cases)
    {
        content.m_Image = c.withImage ? image : nullptr;
        s_GUIStyleIconSizeX = s_GUIStyleIconSizeY = c.iconSize;
        TextRendering::TextMeshGenerator* got = IMGUI::GetGenerator(
            rect, content, m_Font, c.alignment, c.wordWrap, c.richText, color, 2.0f, 0, 0, c.position);
        // Reset before the checks, so the continue below cannot carry the override into the next
        // row.
        s_GUIStyleIconSizeX = s_GUIStyleIconSizeY = 0;
        if (c.wrapWidth < 0)
        {
            EXPECT_EQ(got, nullptr) << c.what;
            continue;
        }
        // The cache hands out the same entry only for equal parameters.
        const size_t entries = TextRenderingPrivate::TextMeshGeneratorImpl::GetCacheSize();
        EXPECT_EQ(got, TextRenderingPrivate::TextMeshGeneratorImpl::Get(content.m_Text, &m_Font->GetImpl(), c.alignment,
                                                                        3, c.wrapWidth, 16, 1, c.richText, true, color,
                                                                        2.0f, 0, 0))
            << c.what;
        // An unchanged count shows that the second lookup found the entry made by the first
        // instead of adding another.
        EXPECT_EQ(TextRenderingPrivate::TextMeshGeneratorImpl::GetCacheSize(), entries) << c.what;
    }

    // The style's request: its padded rectangle on device pixels and the
    // current GUI state's points-to-pixels factor.
    const bool madeStates = !HasGUIStates();
    InitGUIState(0);
    GUIState& current = GetGUIState();
    const float savedPixelsPerPoint = current.pixelsPerPoint, savedEstimate = current.clipState.pixelsPerPointEstimate;
    // The two factors multiply, so the style has to ask for 2 x 1.5 = 3, the value in the lookup
    // below.
    current.pixelsPerPoint = 2;
    current.clipState.pixelsPerPointEstimate = 1.5f;
    GUIStyle style;
    style.m_Font = m_Font;
    style.m_WordWrap = true;
    style.m_Padding = RectOffset{5, 5, 4, 4};
    content.m_Image = image;
    // The padding leaves 130 - 10 = 120 by 40 - 8 = 32, the size used in the table above, so the
    // fitted image again takes 32 and 88 remain. The start at x = 0.3 must not disturb that width.
    TextRendering::TextMeshGenerator* styled = style.GetGenerator(Rectf(0.3f, 0, 130, 40), content, color);
    // The current state is shared, so its factors go back as soon as the generator has been
    // fetched.
    current.pixelsPerPoint = savedPixelsPerPoint;
    current.clipState.pixelsPerPointEstimate = savedEstimate;
    if (madeStates)
        CleanupGUIState(0);
    EXPECT_EQ(styled, TextRenderingPrivate::TextMeshGeneratorImpl::Get(content.m_Text, &m_Font->GetImpl(), 0, 3, 88,
                                                                       16, 1, true, true, color, 3.0f, 0, 0));

    // Without the text module there is no generator and no text.
    CleanupTextRenderingModule();
    EXPECT_EQ(IMGUI::GetGenerator(rect, content, m_Font, 0, false, true, color, 1, 0, 0, kTextOnly), nullptr);
    content.m_Image = PPtr<Texture>();
    WatchDraws();
    GUIState state(0);
    style.Draw(state, rect, content, false, false, false, false);
    EXPECT_TRUE(m_Drawn.empty());
    // Started again because TearDown shuts the module down once more.
    InitializeTextRenderingModule();
}

TEST_F(GUIStyleDrawTest, TheFontIsTheStylesThenTheDefaultThenTheBuiltinOneWhoseAbsenceIsLogged)
{
    TextRendering::Font* other = NewPlayerTestObject<TextRendering::Font>();
    other->Reset();
    m_Assets.push_back(other);
    TextRendering::Font* gone = NewPlayerTestObject<TextRendering::Font>();
    gone->Reset();
    // Taken while the font is alive: the reference keeps its nonzero instance ID after the font is
    // destroyed and then leads to no object.
    const PPtr<TextRendering::Font> goneReference(gone->GetInstanceID());
    DestroySingleObject(gone);
    struct Case
    {
        const char* what;
        PPtr<TextRendering::Font> own;
        TextRendering::Font* fallback;
        TextRendering::Font* want;
    };
    const Case cases[] = {
        {"own font first", m_Font, other, m_Font},
        {"default font next", PPtr<TextRendering::Font>(), other, other},
        {"a destroyed own font", goneReference, other, other},
        // Nothing is built in here.
        {"no font at all", PPtr<TextRendering::Font>(), nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        GUIStyle style;
        style.m_Font = c.own;
        // Sets a default first so that a null fallback in the next line has to clear one already
        // in place, not merely meet one that was never set.
        GUIStyle::SetDefaultFont(other);
        GUIStyle::SetDefaultFont(c.fallback);
        LogCapture log;
        EXPECT_EQ(style.GetCurrentFont(), c.want) << c.what;
        // Exactly one message when the search comes up empty, and none when either the style's own
        // font or the default is found.
        EXPECT_EQ(log.Count("Couldn't load default font or font material!"), c.want == nullptr ? 1u : 0u) << c.what;
        // The missing font is reported as a plain log line, not as a warning or an error.
        for (const LogCapture::Line& line : log.Lines())
            EXPECT_EQ(line.channel, LogType_Log) << c.what;
    }

    // Text without any font draws nothing and does not fail.
    GUIStyle style;
    // The last row above left the default font null and this style has none of its own, so the
    // draw below finds no font at all.
    GUIContent& content = GUIContent::Temp();
    content.SetText("ab");
    GUIState state(0);
    LogCapture log;
    WatchDraws();
    style.Draw(state, Rectf(0, 0, 100, 20), content, false, false, false, false);
    EXPECT_TRUE(m_Drawn.empty());
    EXPECT_TRUE(log.Contains("Couldn't load default font or font material!"));
}

// The module's clean-up forgets the clip texture with the GUI materials: the
// next start (with a device of its own) makes and binds fresh ones instead of
// drawing through objects of the first.
TEST_F(GUIStyleTest, CleanUpForgetsTheClipTextureAndMaterialsSoTheNextUseMakesThemAfresh)
{
    ScriptMapper* mapper = NewPlayerTestObject<ScriptMapper>();
    m_Assets.push_back(mapper);
    Object* previous = GetManagerPtrFromContext(kScriptMapper);
    SetManagerPtrInContext(kScriptMapper, mapper);
    mapper->AddShader(NewPassShader("Hidden/Internal-GUITextureClip", 1), "Hidden/Internal-GUITextureClip");

    // Both objects are made on first use and remembered, so asking for them here is what gives the
    // clean-up something to forget.
    Material* firstMaterial = GetGUIBlendMaterial();
    Texture2D* firstTexture = InitializeGUIClipTexture();
    ASSERT_NE(firstMaterial, nullptr);
    ASSERT_NE(firstTexture, nullptr);
    CleanupGUIStyle();

    Material* secondMaterial = GetGUIBlendMaterial();
    Texture2D* secondTexture = InitializeGUIClipTexture();
    ASSERT_NE(secondMaterial, nullptr);
    ASSERT_NE(secondTexture, nullptr);
    // The clean-up drops its pointers without destroying the objects, which this test hands over
    // for disposal below. The first pair is therefore still alive, and a different address really
    // means a new object.
    EXPECT_NE(secondMaterial, firstMaterial);
    EXPECT_NE(secondTexture, firstTexture);
    EXPECT_STREQ(secondTexture->GetName(), "VorlaGUIClip");
    // The clip texture is bound in the shared pass properties rather than in a material, so the
    // binding has to be checked apart from the pointers: it must name the second texture, not the
    // forgotten one.
    const ShaderPropertySheet::TextureProperty* bound =
        g_SharedPassContext->properties.FindTextureProperty(Lumaq::FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->texEnv.textureID, secondTexture->GetTextureID());
    CleanupGUIStyle();
    // Once forgotten, neither pair has an owner left, so all four objects go to the fixture's
    // asset list.
    m_Assets.push_back(firstMaterial);
    m_Assets.push_back(firstTexture);
    m_Assets.push_back(secondMaterial);
    m_Assets.push_back(secondTexture);
    SetManagerPtrInContext(kScriptMapper, previous);
}
