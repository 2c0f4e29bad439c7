#pragma once
// A text shown as a mesh in the world: its layout comes from the text mesh
// cache, is scaled by the font's pixel scale and the character size, mirrored
// to y up, and handed to the mesh renderer on its game object. Main thread.

#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/String.h"
#include "Runtime/Math/Color.h"

class Mesh;

namespace TextRendering
{
class Font;
}

namespace TextRenderingPrivate
{
class TextMesh : public Vorla::Component
{
    VORLA_DECLARE_OBJECT(TextMesh, Vorla::Component)
    VORLA_DECLARE_SERIALIZE_OBJECT(TextMesh)
public:
    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void MainThreadCleanup() override;

    // Lays the text out again and gives the mesh renderer the result.
    void ApplyToMesh();
    // Created on first use, hidden and unsaved; made again when something
    // else destroyed it.
    Mesh* GetMesh();
    // The component's font, or the built-in "Arial.ttf".
    TextRendering::Font* GetFont() const;

    void SetText(const core::string& text);
    const core::string& GetText() const { return m_Text; }
    void SetFont(PPtr<TextRendering::Font> font);
    void SetCharacterSize(float size);
    float GetCharacterSize() const { return m_CharacterSize; }
    void SetAnchor(int anchor);
    void SetAlignment(int alignment);
    void SetOffsetZ(float z);
    void SetLineSpacing(float spacing);
    void SetTabSize(float size);
    void SetFontSize(int size);
    void SetFontStyle(int style);
    void SetColor(ColorRGBA32 color);
    void SetRichText(bool rich);

private:
    core::string m_Text;
    float m_OffsetZ;
    float m_CharacterSize;
    float m_LineSpacing;
    int16_t m_Anchor;
    int16_t m_Alignment;
    float m_TabSize;
    int m_FontSize;
    int m_FontStyle;
    bool m_RichText;
    PPtr<TextRendering::Font> m_Font;
    ColorRGBA32 m_Color;
    // By instance ID: the engine's clean-up destroys the hidden mesh on its own.
    int32_t m_MeshInstanceID;
};

void RegisterClass_TextMesh();
} // namespace TextRenderingPrivate
