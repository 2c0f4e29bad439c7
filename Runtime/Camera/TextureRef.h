#pragma once
// A snapshot of a texture that render jobs read in place of the texture
// object, which the main thread may change or destroy meanwhile.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

class Texture;

struct TextureRef
{
    TextureID textureID;
    int32_t dimension = 0;
    int32_t vrUsage = 0;
    bool boundMultisampled = false;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float hdrDecodeValues[4] = {0, 0, 0, 0};

    // Without a texture only the ID is cleared. With useDeviceValues the ID
    // and size are the device's, else the unscaled ID and the data size.
    void Init(const Texture* texture, bool useDeviceValues);
};
