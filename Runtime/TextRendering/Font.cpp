#include "Runtime/TextRendering/Font.h"

#include "Runtime/Graphics/Texture.h"
#include "Runtime/Serialize/SerializeTraitsPPtr.h"
#include "Runtime/Serialize/TransferFunctions.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/TextRendering/DynamicFontFreeType.h"
#include "Runtime/TextRendering/FontImpl.h"

#include <algorithm>

namespace TextRendering
{
Font::Font(MemLabelId label, ObjectCreationMode mode)
    : Super(label, mode), m_LineSpacing(0.0f), m_FontSize(0), m_Impl(nullptr)
{
    m_Impl = VORLA_NEW(TextRenderingPrivate::FontImpl, label)(*this);
}

Font::~Font()
{
    VORLA_DELETE(m_Impl, GetMemoryLabel());
}

void Font::InitializeClass()
{
    TextRenderingPrivate::InitializeFreeType();
}

void Font::CleanupClass()
{
    TextRenderingPrivate::CleanupFreeType();
}

void Font::Reset()
{
    Super::Reset();
    m_LineSpacing = 0.1f;
    m_Impl->Reset();
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    m_Impl->AwakeFromLoadImpl(int(mode));
}

Texture* Font::GetTexture() const
{
    if (Texture* texture = dynamic_pptr_cast<Texture>(InstanceIDToObject(m_Texture.GetInstanceID())))
        return texture;
    if (Material* material = dynamic_pptr_cast<Material>(InstanceIDToObject(m_DefaultMaterial.GetInstanceID())))
    {
        static Lumaq::FastPropertyName mainTex("_MainTex");
        return const_cast<Texture*>(material->GetTexture(mainTex));
    }
    return nullptr;
}

template<class TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    if constexpr (TransferFunction::IsSafeBinaryRead())
    {
        if (transfer.IsOldVersion(1))
            m_LineSpacing += 1.0f;
    }
    // The size is stored as a float; a read value is truncated toward zero, and one no
    // int holds (NaN, or past its range) is first brought into it.
    float fontSize = float(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize", 1);
    if constexpr (TransferFunction::IsReading())
        m_FontSize = fontSize == fontSize ? int(std::clamp(fontSize, -1.0e9f, 1.0e9f)) : 0;
    transfer.Transfer(m_Texture, "m_Texture", 1);
    transfer.Align();
    m_Impl->Transfer(transfer);
}

VORLA_IMPLEMENT_OBJECT_SERIALIZE(Font)
VORLA_IMPLEMENT_REGISTER_CLASS(Font, 128, "TextRendering", kHasInitializeAndCleanupClass)
} // namespace TextRendering
