#pragma once
// How one immediate-mode GUI element looks and how it is painted: the
// background of the state that applies, then its text, then its image, inside
// the current GUI clip. Main thread.

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/TransferFlags.h"

#include <cstdint>

class Material;
class MonoBehaviour;
class Texture;
class Texture2D;
struct GUIState;

namespace TextRendering
{
class Font;
class TextMeshGenerator;
} // namespace TextRendering

struct GUIStyleState
{
    PPtr<Texture2D> m_Background;
    ColorRGBAf m_TextColor{0, 0, 0, 1};

    static const char* GetTypeString() { return "GUIStyleState"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Background, "m_Background");
        transfer.Transfer(m_TextColor, "m_TextColor");
    }
};


struct GUIContent
{
    GUIContent() : m_Text("", kMemUTF16String), m_Tooltip("", kMemUTF16String) {}
    GUIContent(const GUIContent&) = delete;
    GUIContent& operator=(const GUIContent&) = delete;

    void SetText(const char* text);
    void SetTooltip(const char* text);

    UTF16String m_Text;
    UTF16String m_Tooltip;
    PPtr<Texture> m_Image;

    bool HasText() const { return m_Text.GetLength() != 0; }
    // Scratch for native drawing.
    static GUIContent& Temp();
};

enum GUIImagePosition
{
    kImageLeft = 0,
    kImageAbove = 1,
    kImageOnly = 2,
    kTextOnly = 3,
};

class GUIStyle
{
public:
    GUIStyle() = default;
    GUIStyle(const GUIStyle&) = default;
    GUIStyle& operator=(const GUIStyle&) = default;

    void Draw(GUIState& state, const Rectf& rect, GUIContent& content, bool isHover, bool isActive, bool on,
              bool hasKeyboardFocus);
    const GUIStyleState& GetGUIStyleState(const GUIState& state, bool isHover, bool isActive, bool on,
                                          bool hasKeyboardFocus) const;
    void DrawBackground(GUIState& state, const Rectf& rect, const GUIStyleState& styleState) const;
    void DrawContent(GUIState& state, const Rectf& rect, GUIContent& content, const GUIStyleState& styleState);

    // imageSize comes in as the image's size and leaves fitted; rectangles not
    // placed stay (0, 0, 0, 0).
    static void CalcContentRects(const Rectf& rect, Vector2f& imageSize, const Vector2f& textSize, Rectf& imageRect,
                                 Rectf& textRect, float& contentWidth, float& contentHeight, int imagePosition,
                                 int alignment, const Vector2f& contentOffset);

    TextRendering::TextMeshGenerator* GetGenerator(const Rectf& rect, GUIContent& content, ColorRGBA32 color);
    void RenderText(const Rectf& rect, TextRendering::TextMeshGenerator& generator) const;

    TextRendering::Font* GetCurrentFont() const;
    // The current GUI clip rectangle and the device's clip-texture matrix for
    // it (see GUIClipState.h).
    static void SetGUIClipRect(const Rectf& rect);

    static TextRendering::Font* GetBuiltinFont();
    static void SetDefaultFont(TextRendering::Font* font);

    // The stored form of a style, as script fields of GUI styles hold it.
    static const char* GetTypeString() { return "GUIStyle"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    core::string m_Name;
    GUIStyleState m_Normal, m_Hover, m_Active, m_Focused;
    GUIStyleState m_OnNormal, m_OnHover, m_OnActive, m_OnFocused;
    RectOffset m_Border, m_Margin, m_Padding, m_Overflow;
    PPtr<TextRendering::Font> m_Font;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = kImageLeft;
    Vector2f m_ContentOffset{0, 0};
    // Added to the content offset where clipped content is placed; not stored.
    Vector2f clipOffset{0, 0};
    float m_FixedWidth = 0;
    float m_FixedHeight = 0;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;
};

template<class TransferFunction>
void GUIStyle::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_Name, "m_Name");
    transfer.Transfer(m_Normal, "m_Normal");
    transfer.Transfer(m_Hover, "m_Hover");
    transfer.Transfer(m_Active, "m_Active");
    transfer.Transfer(m_Focused, "m_Focused");
    transfer.Transfer(m_OnNormal, "m_OnNormal");
    transfer.Transfer(m_OnHover, "m_OnHover");
    transfer.Transfer(m_OnActive, "m_OnActive");
    transfer.Transfer(m_OnFocused, "m_OnFocused");
    transfer.Transfer(m_Border, "m_Border");
    transfer.Transfer(m_Margin, "m_Margin");
    transfer.Transfer(m_Padding, "m_Padding");
    transfer.Transfer(m_Overflow, "m_Overflow");
    transfer.Transfer(m_Font, "m_Font");
    transfer.Transfer(m_FontSize, "m_FontSize");
    transfer.Transfer(m_FontStyle, "m_FontStyle");
    transfer.Transfer(m_Alignment, "m_Alignment");
    transfer.Transfer(m_WordWrap, "m_WordWrap");
    transfer.Transfer(m_RichText, "m_RichText");
    transfer.Align();
    transfer.Transfer(m_TextClipping, "m_TextClipping");
    transfer.Transfer(m_ImagePosition, "m_ImagePosition");
    transfer.Transfer(m_ContentOffset, "m_ContentOffset", kValueTypeField);
    transfer.Transfer(m_FixedWidth, "m_FixedWidth");
    transfer.Transfer(m_FixedHeight, "m_FixedHeight");
    transfer.Transfer(m_StretchWidth, "m_StretchWidth");
    transfer.Transfer(m_StretchHeight, "m_StretchHeight");
    transfer.Align();
}

namespace GUIStyle_Static
{
extern PPtr<TextRendering::Font> s_DefaultFont;
extern PPtr<TextRendering::Font> s_BuiltinFont;
} // namespace GUIStyle_Static

// When both are nonzero every image is drawn at this size instead of fitted.
extern float s_GUIStyleIconSizeX;
extern float s_GUIStyleIconSizeY;

// The tints a state draws with under the GUI's colours; a disabled GUI halves
// every alpha.
void GUIStyleTints(const GUIState& state, const GUIStyleState& styleState, ColorRGBAf& background,
                   ColorRGBAf& content, ColorRGBAf& text);

// Anchor 0 to 8 over rows upper, middle, lower and columns left, center,
// right; anything else reads 0 and 0.
float GUIAlignmentHorizontal(int alignment);
float GUIAlignmentVertical(int alignment);

namespace IMGUI
{
TextRendering::TextMeshGenerator* GetGenerator(const Rectf& rect, const GUIContent& content, TextRendering::Font* font,
                                               int alignment, bool wordWrap, bool richText, ColorRGBA32 color,
                                               float pixelsPerPoint, int fontSize, int fontStyle, int imagePosition);
}

// Made on first use over "Hidden/Internal-GUITextureClip" and
// "Hidden/Internal-GUITextureClipText"; null while the shader is missing.
Material* GetGUIBlendMaterial();
Material* GetGUITextMaterial();

void DrawClippedTexture(const Rectf& rect, Texture* texture, float left, float right, float top, float bottom,
                        const ColorRGBAf& tint);

// Only slot 0 is ever filled: the built-in game skin.
MonoBehaviour* GetBuiltinSkin(int index);
MonoBehaviour* GetDefaultSkin(int skinMode);

void CleanupGUIStyle();
