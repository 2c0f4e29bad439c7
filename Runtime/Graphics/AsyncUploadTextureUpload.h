#pragma once
// What the upload step asks of the texture classes and the capability record,
// gathered in one place for AsyncUploadManager.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/PreloadManager/AsyncUploadHooks.h"

#include <cstdint>

class GfxDevice;
class Object;

namespace asyncupload
{
// Usage mode 6: the texture is always sampled through its padded copy.
constexpr int kUsageModeAlwaysPadded = 6;

struct SamplerSettings
{
    int filterMode;
    int anisoLevel;
    float mipBias;
    int wrapU;
    int wrapV;
    int wrapW;
};

struct Upload2DParams
{
    TextureID textureID;
    const uint8_t* data;
    uint64_t dataSize;
    int width;
    int height;
    int mipCount;
    TextureFormat format;
    int fallbackFormat;
    uint32_t uploadFlags;
    int usageMode;
    TextureColorSpace colorSpace;
    // The image was padded beyond the texture's own size.
    bool padded;
    bool downscaleFallback;
};

bool UploadTexture2D(GfxDevice& device, const Upload2DParams& params);
// Sampler settings from the instruction, cleared of what the format does not support.
void ApplySettings(GfxDevice& device, const SamplerSettings& settings, TextureFormat format, TextureID textureID,
                   TextureDimension dimension, bool hasMipMaps, TextureColorSpace colorSpace, bool npot);
bool UploadCubemap(GfxDevice& device, TextureID textureID, const uint8_t* data, uint64_t dataSize, uint64_t faceDataSize,
                   int width, int mipCount, TextureFormat format, uint32_t uploadFlags, TextureColorSpace colorSpace);

bool Supports3DTextures();
bool Supports2DArrayTextures();
bool SupportsCubeArrayTextures();
// The (format, colour space) entry, or the linear one when the sRGB entry is none.
GraphicsFormat ArrayGraphicsFormat(TextureFormat format, TextureColorSpace colorSpace);

// The fence a texture stored when it queued its upload; empty for anything else.
AsyncFence StoredTextureFence(Object* object);
} // namespace asyncupload
