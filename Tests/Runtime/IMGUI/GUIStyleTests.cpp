// GUI styles: which state paints, the tints of a disabled GUI, where image
// and text sit inside an element, and backgrounds drawn through the GUI
// blend material on the recording device.
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/GfxDeviceRecording.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Tests/Runtime/GameCode/PlayerObjectTestSupport.h"
#include "Tests/Runtime/UI/CanvasTestSupport.h"
#include "Tests/Support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
class GUIStyleTest : public canvastests::CanvasDeviceTest
{
protected:
    Texture2D* NewTexture(int width, int height)
    {
        Texture2D* texture = NewPlayerTestObject<Texture2D>();
        texture->InitTexture(width, height, kTexFormatRGBA32, Texture2D::kNoMipmap, 1, -1, 0, kTexDim2D);
        m_Assets.push_back(texture);
        return texture;
    }
};

void ExpectRect(const Rectf& got, const Rectf& want, const char* what)
{
    EXPECT_FLOAT_EQ(got.x, want.x) << what;
    EXPECT_FLOAT_EQ(got.y, want.y) << what;
    EXPECT_FLOAT_EQ(got.width, want.width) << what;
    EXPECT_FLOAT_EQ(got.height, want.height) << what;
}
} // namespace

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
    focusStyle.m_Hover.m_Background = hover;

    struct Case
    {
        const GUIStyle* style;
        int enabled;
        bool hover, active, on, focus;
        const GUIStyleState* want;
    };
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
        EXPECT_FLOAT_EQ(background.b, 0.5f);
        EXPECT_FLOAT_EQ(background.a, 0.5f * half);
        EXPECT_FLOAT_EQ(content.g, 0.5f);
        EXPECT_FLOAT_EQ(content.a, 1.0f * half);
        EXPECT_FLOAT_EQ(text.g, 0.25f);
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
        int position, alignment;
        Vector2f offset;
        Vector2f fitted;
        Rectf imageRect, textRect;
        float width, height;
    };
    // A 120 x 32 padded rectangle at (10, 5) throughout.
    const Rectf r(10, 5, 120, 32);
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
        {"unknown position places nothing", r, {8, 8}, {40, 10}, 7, 0, {0, 0}, {8, 8}, {0, 0, 0, 0}, {0, 0, 0, 0}, 0,
         0},
    };
    for (const Case& c : cases)
    {
        Vector2f image = c.image;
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

TEST(GUIStyleLayout, AlignmentFactorsFollowTheAnchorGrid)
{
    const float h[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};
    const float v[9] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1};
    for (int a = 0; a < 9; ++a)
    {
        EXPECT_FLOAT_EQ(GUIAlignmentHorizontal(a), h[a]) << a;
        EXPECT_FLOAT_EQ(GUIAlignmentVertical(a), v[a]) << a;
    }
    for (int a : {-1, 9, 100})
    {
        EXPECT_EQ(GUIAlignmentHorizontal(a), 0) << a;
        EXPECT_EQ(GUIAlignmentVertical(a), 0) << a;
    }
}

TEST_F(GUIStyleTest, BackgroundsDrawAsNineSlicesThroughTheBlendMaterialAndBareStatesDrawNothing)
{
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
    content.SetText("");
    content.m_Image = PPtr<Texture>();
    LogCapture log;
    Device().ClearRecord();
    style.Draw(state, Rectf(0, 0, 200, 30), content, false, false, false, false);
    ASSERT_NE(GetGUIBlendMaterial(), nullptr);
    EXPECT_EQ(GetGUIBlendMaterial()->GetShader(), blend);
    EXPECT_EQ(int(GetGUIBlendMaterial()->GetHideFlags()), 61);
    // One nine-slice background, nothing else.
    ASSERT_EQ(Device().GetDrawnRanges().size(), 1u);
    EXPECT_EQ(Device().GetDrawnRanges()[0].indexCount, 54u);
    EXPECT_TRUE(log.Text().empty()) << log.Text();

    // A state without a background draws nothing.
    GUIStyle bare;
    Device().ClearRecord();
    bare.Draw(state, Rectf(0, 0, 200, 30), content, true, true, false, false);
    EXPECT_TRUE(Device().GetDrawnRanges().empty());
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
    style.m_Overflow = RectOffset{2, 3, 4, 5};
    style.m_FixedWidth = 50;
    GUIContent& content = GUIContent::Temp();
    content.SetText("");
    content.m_Image = PPtr<Texture>();
    struct Case
    {
        int enabled;
        Texture2D* texture;
        uint8_t alpha;
    };
    for (const Case& c : {Case{0, onNormal, 128}, Case{1, onHover, 255}})
    {
        GUIState state(0);
        state.enabled = c.enabled;
        state.clipState.visibleRect = Rectf(0, 0, 500, 500);
        Device().ClearRecord();
        style.Draw(state, Rectf(10, 20, 200, 30), content, true, false, true, false);
        ASSERT_EQ(Device().GetDrawnRanges().size(), 1u) << c.enabled;
        const DrawBuffersRange& range = Device().GetDrawnRanges()[0];
        ASSERT_EQ(range.vertexCount, 16u);
        const VertexStreamSource& stream = Device().GetLastDrawStreams()[0];
        ASSERT_EQ(stream.stride, sizeof(GUIVertex));
        const GUIVertex* v = reinterpret_cast<const GUIVertex*>(
            GfxDeviceRecording::BufferBytes(stream.buffer) + size_t(range.baseVertex + range.firstVertex) * stream.stride);
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (uint32_t i = 0; i < range.vertexCount; ++i)
        {
            minX = std::min(minX, v[i].x);
            maxX = std::max(maxX, v[i].x);
            minY = std::min(minY, v[i].y);
            maxY = std::max(maxY, v[i].y);
            EXPECT_NEAR(v[i].color.a, c.alpha, 1) << c.enabled;
        }
        // 50 wide instead of 200; left and top grow outwards, right and bottom by their own.
        EXPECT_EQ(minX, 8);
        EXPECT_EQ(maxX, 63);
        EXPECT_EQ(minY, 16);
        EXPECT_EQ(maxY, 55);
        const ShaderPropertySheet::TextureProperty* mainTex =
            GetGUIBlendMaterial()->GetSharedMaterialData()->GetProperties().FindTextureProperty(
                Lumaq::FastPropertyName("_MainTex"));
        ASSERT_NE(mainTex, nullptr);
        EXPECT_EQ(mainTex->texEnv.textureID, c.texture->GetTextureID()) << c.enabled;
    }
    CleanupGUIStyle();
    SetManagerPtrInContext(kScriptMapper, previous);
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

    Material* firstMaterial = GetGUIBlendMaterial();
    Texture2D* firstTexture = InitializeGUIClipTexture();
    ASSERT_NE(firstMaterial, nullptr);
    ASSERT_NE(firstTexture, nullptr);
    CleanupGUIStyle();

    Material* secondMaterial = GetGUIBlendMaterial();
    Texture2D* secondTexture = InitializeGUIClipTexture();
    ASSERT_NE(secondMaterial, nullptr);
    ASSERT_NE(secondTexture, nullptr);
    EXPECT_NE(secondMaterial, firstMaterial);
    EXPECT_NE(secondTexture, firstTexture);
    EXPECT_STREQ(secondTexture->GetName(), "VorlaGUIClip");
    const ShaderPropertySheet::TextureProperty* bound =
        g_SharedPassContext->properties.FindTextureProperty(Lumaq::FastPropertyName("_GUIClipTexture"));
    ASSERT_NE(bound, nullptr);
    EXPECT_EQ(bound->texEnv.textureID, secondTexture->GetTextureID());
    CleanupGUIStyle();
    m_Assets.push_back(firstMaterial);
    m_Assets.push_back(firstTexture);
    m_Assets.push_back(secondMaterial);
    m_Assets.push_back(secondTexture);
    SetManagerPtrInContext(kScriptMapper, previous);
}
