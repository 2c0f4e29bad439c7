/*
 * Copies what rendering needs out of a texture into plain fields, so the texture is read only
 * during Init.
 */
#include "Runtime/Camera/TextureRef.h"

#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/Texture.h"

void TextureRef::Init(const Texture* texture, bool useDeviceValues)
{
    if (texture == nullptr)
    {
        // The remaining fields keep the values of an earlier Init, so check the ID before trusting
        // them.
        textureID = TextureID();
        return;
    }
    textureID = useDeviceValues ? texture->GetTextureID() : texture->GetUnscaledTextureID();
    dimension = texture->GetDimension();
    vrUsage = texture->GetVRUsage();
    boundMultisampled = texture->IsBoundMultisampled();
    // Unlike the ID and size, the texel size does not depend on useDeviceValues.
    const Vector2f texelSize = texture->GetTexelSize();
    texelSizeX = texelSize.x;
    texelSizeY = texelSize.y;
    width = static_cast<float>(useDeviceValues ? texture->GetGPUWidth() : texture->GetDataWidth());
    height = static_cast<float>(useDeviceValues ? texture->GetGPUHeight() : texture->GetDataHeight());
    const Vector4f decode = GetTextureDecodeValues(texture->GetUsageMode(), texture->GetActiveTextureColorSpace());
    for (int i = 0; i < 4; ++i)
        hdrDecodeValues[i] = decode.GetPtr()[i];
}
