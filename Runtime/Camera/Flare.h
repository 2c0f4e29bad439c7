#pragma once
// A lens-flare asset: the elements drawn along the line from a light's
// screen position through the screen centre, the texture they sample and
// its layout of images, and whether fog dims them. Read by the flare manager.

#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Math/Color.h"

#include <cstdint>

class Texture;

struct FlareElement
{
    int32_t imageIndex = 0;
    // 0 at the flare, 1 at the screen centre.
    float position = 0.0f;
    float size = 10.0f;
    ColorRGBAf color{1, 1, 1, 1};
    uint8_t useLightColor = 1;
    uint8_t rotate = 0;
    uint8_t zoom = 0;
    uint8_t fade = 1;

    static const char* GetTypeString() { return "FlareElement"; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr bool MightContainPPtr() { return false; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

class Flare : public NamedObject
{
    VORLA_DECLARE_OBJECT(Flare, NamedObject)
    VORLA_DECLARE_SERIALIZE_OBJECT(Flare)
public:
    // Layouts 0 and 1: fixed atlases of one large and smaller images; n >= 2:
    // a grid of n - 1 columns.
    const dynamic_array<FlareElement>& GetElements() const { return m_Elements; }
    void SetElements(const dynamic_array<FlareElement>& elements) { m_Elements = elements; }
    PPtr<Texture> GetTexture() const { return m_Texture; }
    void SetTexture(PPtr<Texture> texture) { m_Texture = texture; }
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    bool GetUseFog() const { return m_UseFog != 0; }
    void SetUseFog(bool useFog) { m_UseFog = useFog ? 1 : 0; }

private:
    dynamic_array<FlareElement> m_Elements;
    PPtr<Texture> m_Texture;
    int32_t m_TextureLayout = 0;
    uint8_t m_UseFog = 1;
};

void RegisterClass_Flare();
