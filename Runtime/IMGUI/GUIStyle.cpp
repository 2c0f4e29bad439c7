/*
 * Draws a GUI style: picks the look for the control's condition, then paints the background, the
 * text and the image within the current clip area. Draw runs the sequence; DrawBackground and
 * DrawContent both take their colours from GUIStyleTints, and DrawContent measures the text before
 * CalcContentRects can place text and image together. Text meshes come from the text module
 * through GetGenerator. Materials, the built-in font and the skin are looked up on first use,
 * cached in file-level references and dropped by CleanupGUIStyle, so later calls fetch them again.
 */
#include "Runtime/IMGUI/GUIStyle.h"

#include "Runtime/Core/Modules/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/DrawUtil.h"
#include "Runtime/Graphics/ImagePixel.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/IMGUI/GUIClipState.h"
#include "Runtime/IMGUI/GUIState.h"
#include "Runtime/IMGUI/GUITexture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/TextRendering/Font.h"
#include "Runtime/TextRendering/TextMeshGenerator.h"
#include "Runtime/TextRendering/TextRenderingModule.h"
#include "Runtime/Utilities/RegisterRuntimeInitializeAndCleanup.h"

#include <algorithm>
#include <cmath>
#include <new>

using TextRendering::Font;
using TextRendering::TextMeshGenerator;

namespace GUIStyle_Static
{
PPtr<Font> s_DefaultFont;
PPtr<Font> s_BuiltinFont;
} // namespace GUIStyle_Static

// Override for the size of images in content, in effect only when both values are nonzero;
// otherwise an image is scaled from its own size.
float s_GUIStyleIconSizeX = 0;
float s_GUIStyleIconSizeY = 0;

namespace
{
// Both tables are indexed by alignment, which runs row by row through a 3 by 3 grid. Alignment 5
// gives 0.5 vertically and 1 horizontally: middle row, right edge.
const float kVerticalFactor[9] = {0, 0, 0, 0.5f, 0.5f, 0.5f, 1, 1, 1};
const float kHorizontalFactor[9] = {0, 0.5f, 1, 0, 0.5f, 1, 0, 0.5f, 1};

PPtr<MonoBehaviour> s_SkinObject[4];
PPtr<Material> s_GUIBlendMaterial;
PPtr<Material> s_GUITextMaterial;
// Text meshes carry position, colour and one texture coordinate.
DefaultMeshVertexFormat s_GUITextVertexFormat(ShaderChannelMask(13));

const Lumaq::FastPropertyName kColor("_Color");
const Lumaq::FastPropertyName kMainTex("_MainTex");

void ResetString(UTF16String& target, const char* text)
{
    // The label must be read before the destructor runs, since the new string is built in the same
    // storage and has to keep allocating under that label.
    const MemLabelId label = target.GetMemoryLabel();
    target.~UTF16String();
    new (&target) UTF16String(text != nullptr ? text : "", label);
}

// A state takes part in the selection only if it has a background texture; a text colour alone is
// not enough.
bool Counts(const GUIStyleState& state)
{
    return static_cast<Texture2D*>(state.m_Background) != nullptr;
}

// Returns the material cached in the slot or makes it from the named shader. A missing mapper or
// shader yields null and leaves the slot empty, so the next call tries again.
Material* MakeGUIMaterial(PPtr<Material>& slot, const char* shaderName)
{
    if (Material* made = slot)
        return made;
    ScriptMapper* mapper = GetScriptMapperPtr();
    Shader* shader = mapper != nullptr ? mapper->FindShader(core::string(shaderName)) : nullptr;
    if (shader == nullptr)
        return nullptr;
    slot = Material::CreateMaterial(*shader, Object::kHideAndDontSave);
    InitializeGUIClipTexture();
    return slot;
}

ColorRGBAf Multiply(const ColorRGBAf& a, const ColorRGBAf& b)
{
    return ColorRGBAf(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a);
}

float Clamp01(float v)
{
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Scale that lets the image share the rectangle with the text. Beside text, the text's width is
// taken off first; above text, its height. For a 100 by 20 rectangle, a 40 by 40 image on the left
// and text 70 wide, the limits are 20/40 = 0.5 and 30/40 = 0.75, so the factor is 0.5. Images are
// never enlarged.
float FitFactor(const Rectf& r, const Vector2f& image, const Vector2f& text, int position)
{
    switch (position)
    {
    case kImageLeft:
        return Clamp01(std::min(r.height / image.y, (r.width - text.x) / image.x));
    case kImageAbove:
        return Clamp01(std::min(r.width / image.x, (r.height - text.y) / image.y));
    default:
        return std::min(1.0f, std::min(r.height / image.y, r.width / image.x));
    }
}
} // namespace

GUIContent& GUIContent::Temp()
{
    // One object shared by all callers: its contents last only until the next user fills it, so no
    // reference should be relied on across other GUI calls.
    static GUIContent s_Temp;
    return s_Temp;
}

void GUIContent::SetText(const char* text)
{
    ResetString(m_Text, text);
}

void GUIContent::SetTooltip(const char* text)
{
    ResetString(m_Tooltip, text);
}

float GUIAlignmentHorizontal(int alignment)
{
    // An alignment outside 0 to 8 reads as 0, the left edge, rather than indexing past the table.
    return alignment >= 0 && alignment < 9 ? kHorizontalFactor[alignment] : 0;
}

float GUIAlignmentVertical(int alignment)
{
    return alignment >= 0 && alignment < 9 ? kVerticalFactor[alignment] : 0;
}

void GUIStyleTints(const GUIState& state, const GUIStyleState& styleState, ColorRGBAf& background,
                   ColorRGBAf& content, ColorRGBAf& text)
{
    background = Multiply(state.color, state.backgroundColor);
    content = Multiply(state.color, state.contentColor);
    // Text is derived from the content tint before the disabled halving below. Deriving it
    // afterwards would halve its alpha twice, giving 0.25 instead of 0.5 for opaque colours.
    text = Multiply(styleState.m_TextColor, content);
    if (state.enabled == 0)
    {
        background.a *= 0.5f;
        content.a *= 0.5f;
        text.a *= 0.5f;
    }
}

// Later tests override earlier ones: hover, then keyboard focus, then active, and finally
// disabled, which discards them all. The result is a reference into this style, so it lives only
// as long as the style does.
const GUIStyleState& GUIStyle::GetGUIStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                                bool hasKeyboardFocus) const
{
    const GUIStyleState& hover = on ? m_OnHover : m_Hover;
    const GUIStyleState& active = on ? m_OnActive : m_Active;
    const GUIStyleState& focused = on ? m_OnFocused : m_Focused;

    const GUIStyleState* c = isHover && Counts(hover) ? &hover : nullptr;
    // Focus without a focused background borrows the hover look, even when the mouse is elsewhere.
    if (hasKeyboardFocus)
    {
        if (Counts(focused))
            c = &focused;
        else if (Counts(hover))
            c = &hover;
    }
    // Active needs the mouse over the control as well, so a pressed control falls back to its
    // focus or normal look once the mouse leaves it.
    if (isHover && isActive && Counts(active))
        c = &active;
    if (state.enabled == 0)
        c = nullptr;
    // A disabled control that is on arrives here with null and still shows its on look. If that
    // has no background either, the last line settles on m_Normal.
    if (on && (c == nullptr || !Counts(*c)))
        c = &m_OnNormal;
    return c != nullptr && Counts(*c) ? *c : m_Normal;
}

void GUIStyle::Draw(GUIState& state, const Rectf& rect, GUIContent& content, bool isHover, bool isActive, bool on,
                    bool hasKeyboardFocus)
{
    // A fixed size of 0 means none is set, and the caller's width or height applies. Each axis is
    // decided separately.
    Rectf r(rect.x, rect.y, m_FixedWidth != 0 ? m_FixedWidth : rect.width,
            m_FixedHeight != 0 ? m_FixedHeight : rect.height);
    r = GUITexture::AlignRectToDevice(r);
    // Suppressing hover also suppresses the active look, because GetGUIStyleState requires both
    // for it.
    const bool hoverAllowed = state.eternalState == nullptr || state.eternalState->mouseHoverAllowed;
    const GUIStyleState& styleState = GetGUIStyleState(state, isHover && hoverAllowed, isActive, on, hasKeyboardFocus);
    DrawBackground(state, r, styleState);
    DrawContent(state, r, content, styleState);
}

void GUIStyle::DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState& styleState) const
{
    // The clip is set before the background test, so it is up to date even when there is nothing
    // to paint.
    SetGUIClipRect(state.clipState.GetVisibleRect());
    Texture2D* background = styleState.m_Background;
    if (background == nullptr)
        return;
    ColorRGBAf tint, contentTint, textColor;
    GUIStyleTints(state, styleState, tint, contentTint, textColor);
    // Overflow enlarges only the painted area, not the content area. With x 10, width 100, left
    // overflow 2 and right overflow 3, the background spans x 8 with width 105.
    const Rectf grown(rect.x - m_Overflow.left, rect.y - m_Overflow.top, rect.width + m_Overflow.left + m_Overflow.right,
                      rect.height + m_Overflow.top + m_Overflow.bottom);
    DrawClippedTexture(grown, background, float(m_Border.left), float(m_Border.right), float(m_Border.top),
                       float(m_Border.bottom), tint);
}

// Text is generated first because its measured bounds decide both the image scale and the common
// alignment of the two. GetGenerator takes the padding off by itself, so it is given the full
// rectangle.
void GUIStyle::DrawContent(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyleState& styleState)
{
    ColorRGBAf backgroundTint, contentTint, textColor;
    GUIStyleTints(state, styleState, backgroundTint, contentTint, textColor);

    TextMeshGenerator* generator = nullptr;
    Vector2f textSize(0, 0);
    if (m_ImagePosition != kImageOnly && content.HasText())
        generator = GetGenerator(rect, content, ColorRGBA32FromFloat(textColor));
    if (generator != nullptr)
        textSize = Vector2f(generator->GetBounds().width, generator->GetBounds().height);

    Texture* image = content.m_Image;
    Vector2f imageSize(0, 0);
    // The size stays zero without an image or in text-only mode; CalcContentRects then leaves
    // imageRect empty and the image is not dereferenced further down.
    if (image != nullptr && m_ImagePosition != kTextOnly)
        imageSize = Vector2f(float(image->GetDataWidth()), float(image->GetDataHeight()));

    const Rectf contentRect(rect.x + m_Padding.left, rect.y + m_Padding.top,
                            rect.width - m_Padding.left - m_Padding.right,
                            rect.height - m_Padding.top - m_Padding.bottom);
    Rectf imageRect, textRect;
    float contentWidth = 0, contentHeight = 0;
    CalcContentRects(contentRect, imageSize, textSize, imageRect, textRect, contentWidth, contentHeight,
                     m_ImagePosition, m_Alignment, m_ContentOffset);
    // The text rectangle is aligned to device pixels after layout, as centring can produce
    // fractional positions.
    textRect = GUITexture::AlignRectToDevice(textRect);

    const Rectf& visible = state.clipState.GetVisibleRect();
    bool clipped = false;
    // Clipping to the content area is applied only if it is enabled and the content overflows;
    // content that fits uses the plain visible rectangle.
    if (m_TextClipping != 0 && (contentWidth > contentRect.width || contentHeight > contentRect.height))
    {
        // The clip window moves with the content offset and clipOffset, while CalcContentRects
        // received m_ContentOffset alone. It is then intersected with the visible area: a content
        // area from 10 to 110 and a visible area from 0 to 60 leave 10 to 60.
        const Vector2f shift = m_ContentOffset + clipOffset;
        const float x0 = std::max(contentRect.x + shift.x, visible.x);
        const float y0 = std::max(contentRect.y + shift.y, visible.y);
        const float x1 = std::min(contentRect.x + shift.x + contentRect.width, visible.x + visible.width);
        const float y1 = std::min(contentRect.y + shift.y + contentRect.height, visible.y + visible.height);
        // Content outside the visible rectangle draws nothing.
        if (x1 - x0 <= 0 || y1 - y0 <= 0)
            return;
        SetGUIClipRect(Rectf(x0, y0, x1 - x0, y1 - y0));
        clipped = true;
    }
    else
        SetGUIClipRect(visible);

    if (generator != nullptr && textRect.width != 0)
        RenderText(textRect, *generator);
    if (imageRect.width != 0)
        DrawClippedTexture(imageRect, image, 0, 0, 0, 0, contentTint);
    // Puts the wider clip back so that the narrowed one does not cut off whatever is drawn next.
    if (clipped)
        SetGUIClipRect(visible);
}

// Sizes the image, measures the combined block, aligns that block in the rectangle and then places
// the two parts inside it. The image argument is changed to the final drawn size. An empty part
// keeps a zero rectangle, which DrawContent takes as nothing to draw; an unknown position leaves
// both empty.
void GUIStyle::CalcContentRects(const Rectf& r, Vector2f& image, const Vector2f& text, Rectf& imageRect,
                                Rectf& textRect, float& contentWidth, float& contentHeight, int position,
                                int alignment, const Vector2f& offset)
{
    imageRect = Rectf(0, 0, 0, 0);
    textRect = Rectf(0, 0, 0, 0);
    contentWidth = 0;
    contentHeight = 0;
    if (position >= kImageLeft && position <= kImageOnly && image.x > 0)
    {
        if (s_GUIStyleIconSizeX != 0 && s_GUIStyleIconSizeY != 0)
            image = Vector2f(s_GUIStyleIconSizeX, s_GUIStyleIconSizeY);
        else
        {
            // Adding 0.5 before the floor rounds to whole units: a 33 wide image at factor 0.5
            // gives 16.5 and becomes 17.
            const float f = FitFactor(r, image, text, position);
            image = Vector2f(std::floor(image.x * f + 0.5f), std::floor(image.y * f + 0.5f));
        }
    }
    switch (position)
    {
    case kImageLeft:
        contentWidth = image.x + text.x;
        contentHeight = std::max(image.y, text.y);
        break;
    case kImageAbove:
        contentWidth = std::max(image.x, text.x);
        contentHeight = image.y + text.y;
        break;
    case kImageOnly:
        contentWidth = image.x;
        contentHeight = image.y;
        break;
    case kTextOnly:
        contentWidth = text.x;
        contentHeight = text.y;
        break;
    default:
        return;
    }
    // The factor shares out the free space. A block 40 wide in a rectangle 100 wide at x 10 starts
    // at 10, 40 or 70 for factors 0, 0.5 and 1. Content larger than the rectangle makes the free
    // space negative, so centred content sticks out on both sides.
    const float x = r.x + GUIAlignmentHorizontal(alignment) * (r.width - contentWidth) + offset.x;
    const float y = r.y + GUIAlignmentVertical(alignment) * (r.height - contentHeight) + offset.y;
    switch (position)
    {
    case kImageLeft:
        // The smaller of the two is centred vertically against the taller: an image 16 high beside
        // text 20 high moves down by 2.
        if (image.x > 0)
            imageRect = Rectf(x, y + (contentHeight - image.y) / 2, image.x, image.y);
        if (text.x > 0)
            textRect = Rectf(image.x > 0 ? x + image.x + 1 : x, y + (contentHeight - text.y) / 2, text.x, text.y);
        break;
    case kImageAbove:
        // The x position is rounded because halving the leftover width can give a fraction, which
        // would put the image between whole units.
        if (image.x > 0)
            imageRect = Rectf(std::floor(x + (contentWidth - image.x) / 2 + 0.5f), y, image.x, image.y);
        if (text.x > 0)
            textRect = Rectf(x + (contentWidth - text.x) / 2, y + image.y, text.x, text.y);
        break;
    case kImageOnly:
        if (image.x > 0)
            imageRect = Rectf(std::floor(x + (contentWidth - image.x) / 2 + 0.5f), y, image.x, image.y);
        break;
    default:
        if (text.x > 0)
            textRect = Rectf(x, y, text.x, text.y);
        break;
    }
}

TextMeshGenerator* GUIStyle::GetGenerator(const Rectf& rect, GUIContent& content, ColorRGBA32 color)
{
    const Rectf textRect = GUITexture::AlignRectToDevice(
        Rectf(rect.x + m_Padding.left, rect.y + m_Padding.top, rect.width - m_Padding.left - m_Padding.right,
              rect.height - m_Padding.top - m_Padding.bottom));
    float pixelsPerPoint = 1;
    // Without display states the scale stays 1. With them it comes from the display on top of the
    // display stack, not from the state given to Draw, so that display must be the current one. A
    // factor of 2 inside a clip scaled by 1.5 yields 3 pixels per point.
    if (HasGUIStates())
    {
        GUIState& state = GetGUIState();
        pixelsPerPoint = state.pixelsPerPoint * state.clipState.EstimatedPixelPerPointScale();
    }
    return IMGUI::GetGenerator(textRect, content, GetCurrentFont(), m_Alignment, m_WordWrap, m_RichText, color,
                               pixelsPerPoint, m_FontSize, m_FontStyle, m_ImagePosition);
}

// Null means no text to draw, either because the text module is absent or because the style wraps
// words yet shows only images. A wrap width of 0 is passed when wrapping is off.
TextMeshGenerator* IMGUI::GetGenerator(const Rectf& rect, const GUIContent& content, Font* font, int alignment,
                                       bool wordWrap, bool richText, ColorRGBA32 color, float pixelsPerPoint,
                                       int fontSize, int fontStyle, int imagePosition)
{
    TextRendering::ITextRendering* text = TextRendering::GetITextRendering();
    if (text == nullptr)
        return nullptr;
    float wrapWidth = 0;
    if (wordWrap)
    {
        if (imagePosition == kImageOnly)
            return nullptr;
        wrapWidth = rect.width;
        Texture* image = content.m_Image;
        if (imagePosition == kImageLeft && image != nullptr)
        {
            if (s_GUIStyleIconSizeX != 0 && s_GUIStyleIconSizeY != 0)
                wrapWidth -= s_GUIStyleIconSizeX;
            else
            {
                const float w = float(image->GetDataWidth()), h = float(image->GetDataHeight());
                // The text's width is unknown at this stage, so the image is fitted to the
                // rectangle alone, unlike in FitFactor. For a rectangle of 100 by 20 and a 40 by
                // 40 image the factor is 0.5, the image takes 20 and the text wraps at 80.
                wrapWidth -= std::floor(w * Clamp01(std::min(rect.height / h, rect.width / w)) + 0.5f);
            }
        }
    }
    // The text module lays out nothing for an anchor it does not know (and 9
    // would match any cached anchor): such alignments read as upper left, as
    // they do where the content is placed.
    const int anchor = alignment >= 0 && alignment < 9 ? alignment : 0;
    return text->TMGenGet(content.m_Text, font, anchor, 3, wrapWidth, 16, 1, richText, true, color, pixelsPerPoint,
                          fontSize, fontStyle);
}

void GUIStyle::RenderText(const Rectf& rect, TextMeshGenerator& generator) const
{
    Material* material = GetGUITextMaterial();
    Mesh* mesh = generator.GetMesh();
    if (material == nullptr || mesh == nullptr)
        return;
    // The material is shared by all text drawing, so colour and font texture are set again on each
    // call. White leaves the text colour, which was already given to the generator, unchanged.
    material->SetColor(kColor, ColorRGBAf(1, 1, 1, 1));
    if (Font* font = GetCurrentFont())
        material->SetTexture(kMainTex, font->GetTexture());

    GfxDevice& device = GetGfxDevice();
    const Matrix4x4f savedView = device.GetViewMatrix();
    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    // The mesh is positioned by a translation in the view matrix instead of by its vertices, which
    // allows the same mesh to be drawn elsewhere. The origin is snapped to device pixels first.
    const Vector2f origin = GUITexture::AlignPointToDevice(generator.GetRawTextOffset(rect));
    Matrix4x4f view;
    view.SetTranslate(Vector3f(origin.x, origin.y, 0));
    device.SetViewMatrix(view);
    for (int i = 0; i < material->GetPassCount(); ++i)
    {
        const uint32_t channels = material->SetPassSlow(i, *g_SharedPassContext, 0);
        // A pass whose set-up returns this value is skipped, and the remaining passes are still
        // tried.
        if (channels == 0xFFFFFFFFu)
            continue;
        DrawUtil::DrawTextMeshRaw(ShaderChannelMask(channels), *mesh, s_GUITextVertexFormat);
    }
    // Both matrices are restored so that later drawing does not inherit the text's translation.
    device.SetViewMatrix(savedView);
    device.SetWorldMatrix(savedWorld);
}

// The style's own font wins, then the one given to SetDefaultFont, then the built-in font. The
// result can be null if the last one fails to load.
Font* GUIStyle::GetCurrentFont() const
{
    if (Font* own = m_Font)
        return own;
    if (Font* fallback = GUIStyle_Static::s_DefaultFont)
        return fallback;
    return GetBuiltinFont();
}

Font* GUIStyle::GetBuiltinFont()
{
    if (Font* font = GUIStyle_Static::s_BuiltinFont)
        return font;
    Font* font = static_cast<Font*>(GetBuiltinResourceManager().GetResource(TypeOf<Font>(), "Arial.ttf"));
    // A failure is not cached: each later call attempts the load again and logs again.
    if (font == nullptr)
    {
        LogString("Couldn't load default font or font material!");
        return nullptr;
    }
    GUIStyle_Static::s_BuiltinFont = font;
    return font;
}

void GUIStyle::SetDefaultFont(Font* font)
{
    // Passing null removes the default, and styles without a font go back to the built-in one.
    GUIStyle_Static::s_DefaultFont = font;
}

Material* GetGUIBlendMaterial()
{
    return MakeGUIMaterial(s_GUIBlendMaterial, "Hidden/Internal-GUITextureClip");
}

Material* GetGUITextMaterial()
{
    return MakeGUIMaterial(s_GUITextMaterial, "Hidden/Internal-GUITextureClipText");
}

void DrawClippedTexture(const Rectf& rect, Texture* texture, float left, float right, float top, float bottom,
                        const ColorRGBAf& tint)
{
    // Borders are cut to whole numbers here, so a fraction is lost: 2.9 becomes 2. The material
    // can be null if its shader was not found.
    DrawGUITexture(rect, texture, int(left), int(right), int(top), int(bottom), 1.0f, ColorRGBA32FromFloat(tint),
                   GetGUIBlendMaterial(), -1);
}

MonoBehaviour* GetBuiltinSkin(int index)
{
    // Skin 0 is loaded on the first call whatever index is asked for, and again on a later call if
    // its reference no longer resolves.
    if (static_cast<MonoBehaviour*>(s_SkinObject[0]) == nullptr)
    {
        // The skin's script first: a script the skin's loading had to load
        // itself would be a load inside a load, and the skin would lose its class.
        BuiltinResourceManager& resources = GetBuiltinResourceManager();
        // The instance ID is checked first so that the script is requested only if the built-in
        // resources contain it.
        if (resources.GetResourceInstanceID(TypeOf<MonoScript>(), "GUISkin") != 0)
            resources.GetResource(TypeOf<MonoScript>(), "GUISkin");
        s_SkinObject[0] = static_cast<MonoBehaviour*>(resources.GetResource(TypeOf<MonoBehaviour>(), "GameSkin/GameSkin.guiskin"));
    }
    if (index < 0 || index >= 4)
        return nullptr;
    return s_SkinObject[index];
}

MonoBehaviour* GetDefaultSkin(int)
{
    return GetBuiltinSkin(0);
}

void CleanupGUIStyle()
{
    // The clip texture is dropped together with the materials because MakeGUIMaterial initialises
    // it when it creates one. Emptying the slots makes the next draw go through that path again.
    ForgetGUIClipTexture();
    s_GUIBlendMaterial = PPtr<Material>();
    s_GUITextMaterial = PPtr<Material>();
    for (PPtr<MonoBehaviour>& slot : s_SkinObject)
        slot = PPtr<MonoBehaviour>();
    GUIStyle_Static::s_BuiltinFont = PPtr<Font>();
}

namespace
{
void CleanupGUIStyleCallback(void*)
{
    CleanupGUIStyle();
}
// No start-up callback is given, as the materials, the built-in font and the skin are obtained
// when first needed.
RegisterRuntimeInitializeAndCleanup s_GUIStyleRegistration(nullptr, &CleanupGUIStyleCallback, 1);
} // namespace
