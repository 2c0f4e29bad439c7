/*
 * Turns a stored texture binding into the record the device binds, and keeps the hooks through
 * which this library asks about textures. SetTextureInfo fills the fields that PrepareData later
 * reads; PrepareData then calls the installed hooks when it needs a default texture. The hooks are
 * one file-wide copy, read at each call, so a set installed later applies from the next call on.
 */
#include "Runtime/Shaders/TexEnv.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/TextureQueries.h"
#include "Runtime/Utilities/Word.h"

namespace
{
ShaderTextureHooks s_TextureHooks = {};
} // namespace

void SetShaderTextureHooks(const ShaderTextureHooks& hooks)
{
    s_TextureHooks = hooks;
}

const ShaderTextureHooks& GetShaderTextureHooks()
{
    return s_TextureHooks;
}

const char* TextureDimensionName(int dimension)
{
    static const char* const kNames[] = {"NONE", "any", "2D", "3D", "cubemap", "texarray", "cubearray"};
    // The value is the index into the table, so 2 gives "2D"; anything outside 0 to 6 gives
    // "unknown" instead of reading past the end.
    return dimension >= 0 && dimension < 7 ? kNames[dimension] : "unknown";
}

namespace Lumaq
{
TexEnv::TexEnv(const SerializedTextureProperty& declaration)
    : declaredDimension(declaration.m_TexDim), defaultTextureName(declaration.m_DefaultName)
{
}

void TexEnv::SetTextureInfo(TextureID id, TextureDimension dim, VRTextureUsage usage, int samplingType,
                            FastPropertyName propertyName)
{
    textureID = id;
    dimension = dim;
    // Clearing a binding (invalid id and no dimension) is exempt, since otherwise unbinding a
    // property declared as 2D would be logged as a mismatch.
    if ((id.IsValid() || dim != kTexDimNone) && declaredDimension != kTexDimAny && declaredDimension != dim)
    {
        ErrorString(Format("Error assigning %s texture to %s texture property '%s': Dimensions must match",
                           TextureDimensionName(dim), TextureDimensionName(declaredDimension), propertyName.GetName())
                        .c_str());
    }
    vrUsage = usage;
    multisampled = samplingType == 1 ? 1 : 0;
}

void TexEnv::PrepareData(int textureUnit, int samplerUnit, bool samplerMultisampled, GfxTextureParam* out) const
{
    out->textureUnit = textureUnit;
    out->samplerUnit = samplerUnit;
    const ShaderTextureHooks& hooks = GetShaderTextureHooks();
    auto defaultTexture = [&] {
        return hooks.getDefaultTexture != nullptr ? hooks.getDefaultTexture(TextureDimension(dimension)) : TextureID();
    };
    if (samplerMultisampled != (multisampled != 0))
    {
        if (multisampled == 0)
            ErrorString("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid "
                        "undefined behavior. Please enable the bindMS flag on the texture.");
        else
            ErrorString("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid "
                        "undefined behavior. Please use Texture2DMS in the shader.");
        out->multisampled = multisampled != 0 ? 1 : 0;
        out->textureID = defaultTexture();
        return;
    }
    out->multisampled = samplerMultisampled ? 1 : 0;
    // With no valid texture stored, the default is picked by the stored dimension, not by the
    // declared one.
    out->textureID = textureID.IsValid() ? textureID : defaultTexture();
}
} // namespace Lumaq
