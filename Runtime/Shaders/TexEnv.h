#pragma once
// A texture binding as a property sheet stores it and the device's built-in
// store holds it for default textures: the first six words of a sheet's
// texture record.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Shaders/FastPropertyName.h"

#include <cstdint>

// VR usage of a texture (0 none).
typedef int32_t VRTextureUsage;

namespace Lumaq
{
struct SerializedTextureProperty;

struct TexEnv
{
    TextureID textureID;
    int32_t dimension = kTexDimNone;
    // 1 ("any") accepts every texture.
    int32_t declaredDimension = kTexDimAny;
    VRTextureUsage vrUsage = 0;
    int32_t multisampled = 0;
    // The built-in default texture named by the declaration, -1 for none.
    FastPropertyName defaultTextureName;

    TexEnv() = default;
    // The declared dimension and default texture of a declaration; no texture.
    explicit TexEnv(const SerializedTextureProperty& declaration);

    // Stores a binding; a dimension the declaration does not accept is
    // logged (named after the property) and stored all the same.
    // samplingType 1: bound multisampled.
    void SetTextureInfo(TextureID id, TextureDimension dim, VRTextureUsage usage, int samplingType,
                        FastPropertyName propertyName);
    // The device's binding record for a texture and sampler unit; a
    // multisample mismatch binds the default texture of the dimension.
    void PrepareData(int textureUnit, int samplerUnit, bool samplerMultisampled, GfxTextureParam* out) const;
};
static_assert(sizeof(TexEnv) == 24, "six 32-bit words");

// The declaration of a texture property in a parsed shader: what the sheet
// needs of it.
struct SerializedTextureProperty
{
    const char* m_DefaultName = "";
    TextureDimension m_TexDim = kTexDimAny;
};
} // namespace Lumaq

// The names of dimensions in messages: "NONE", "any", "2D", ...
const char* TextureDimensionName(int dimension);
