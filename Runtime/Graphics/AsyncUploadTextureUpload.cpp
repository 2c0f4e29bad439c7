/*
 * Passes texture uploads on to the graphics device, turning each texture format and colour space
 * into the device's graphics format, and answers capability questions from the graphics caps. The
 * upload functions return false without touching the device when there is no data.
 */
#include "Runtime/Graphics/AsyncUploadTextureUpload.h"

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"

namespace asyncupload
{
bool UploadTexture2D(GfxDevice& device, const Upload2DParams& params)
{
    if (params.data == nullptr)
        return false;
    device.UploadTexture2D(params.textureID, kTexDim2D, params.data, int(params.dataSize), params.width, params.height,
                           GetGraphicsFormat(params.format, params.colorSpace), params.mipCount, params.uploadFlags);
    return true;
}

void ApplySettings(GfxDevice&, const SamplerSettings&, TextureFormat, TextureID, TextureDimension, bool, TextureColorSpace,
                   bool)
{
}

bool UploadCubemap(GfxDevice& device, TextureID textureID, const uint8_t* data, uint64_t dataSize, uint64_t faceDataSize,
                   int width, int mipCount, TextureFormat format, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    if (data == nullptr)
        return false;
    device.UploadTextureCube(textureID, data, int(dataSize), int(faceDataSize), width, GetGraphicsFormat(format, colorSpace),
                             mipCount, uploadFlags);
    return true;
}

bool Supports3DTextures()
{
    return GetGraphicsCaps().has3DTextures;
}

// Array support is a bit in the shaderCaps mask, unlike 3D textures, which have a field of their
// own.
bool Supports2DArrayTextures()
{
    return (GetGraphicsCaps().shaderCaps & kShaderRequire2DArray) != 0;
}

bool SupportsCubeArrayTextures()
{
    return (GetGraphicsCaps().shaderCaps & kShaderRequireCubeArray) != 0;
}

GraphicsFormat ArrayGraphicsFormat(TextureFormat format, TextureColorSpace colorSpace)
{
    const GraphicsFormat chosen = GetGraphicsFormat(format, colorSpace);
    // Only a colour space other than linear gets a second lookup. A format with no entry in linear
    // either still yields kFormatNone, so callers have to expect that value.
    if (colorSpace != kTexColorSpaceLinear && chosen == kFormatNone)
        return GetGraphicsFormat(format, kTexColorSpaceLinear);
    return chosen;
}

AsyncFence StoredTextureFence(Object*)
{
    return AsyncFence();
}
} // namespace asyncupload
