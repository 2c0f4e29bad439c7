#pragma once
// A font asset: the engine object and its stored form. Everything it knows
// and does lives in the implementation it owns (FontImpl). Main thread.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"

class Material;
class Texture;

namespace TextRenderingPrivate
{
class FontImpl;
}

namespace TextRendering
{
class Font : public NamedObject
{
    VORLA_DECLARE_OBJECT(Font, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(Font)
public:
    // Start FreeType with the class and stop it with it.
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    PPtr<Material> GetMaterial() const { return m_DefaultMaterial; }
    void SetMaterial(PPtr<Material> material) { m_DefaultMaterial = material; }
    // The stored texture when it exists, else the material's "_MainTex", else null.
    Texture* GetTexture() const;
    PPtr<Texture> GetTextureReference() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }

    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int GetFontSize() const { return m_FontSize; }
    void SetFontSize(int size) { m_FontSize = size; }

    TextRenderingPrivate::FontImpl& GetImpl() const { return *m_Impl; }

private:
    float m_LineSpacing;
    int m_FontSize;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    TextRenderingPrivate::FontImpl* m_Impl;
};

void RegisterClass_Font();
} // namespace TextRendering
