#pragma once
// Engine textures built on demand from the realtime-GI runtime data of one
// system, for the GI overlay: its albedo or emission image, its part of the
// irradiance or directionality atlas, and its input sample points lit.
// Main thread.

#include "Runtime/GI/GISystemTextures.h"
#include "Runtime/Utilities/Hash128.h"

#include <cstdint>

class Texture2D;
struct ColorRGBA32;

// Builds one runtime texture. Each fill returns 0 on success, 2 without a
// size, 3 without the system's record, 4 without a source texture or its
// pixels, 5 when the system data cannot be read, 6 without a result texture.
struct CreateEnlightenRuntimeTextureJob
{
    int32_t textureType;
    Hash128 runtimeTextureHash;
    Hash128 inputSystemHash;
    Texture2D* sourceAtlasTexture = nullptr;
    Texture2D* resultTexture = nullptr;

    bool Prepare();
    // The result texture's instance ID, 0 when none was made.
    int32_t Create();
    int CreateRuntimeTexture();
    int CreateRuntimeTextureInternalColorRGBA32();
    int CreateRuntimeTextureInternalColorRGBAf();
};

// The size of the type's runtime texture for an input system; false when it has none.
bool GetRuntimeTextureSize(const Hash128& inputSystemHash, GITextureType type, int& width, int& height);
// count texels (RGBA 8-bit) of the type's runtime data; false when there are none.
bool GetRuntimeTextureDataRGBA32(const Hash128& inputSystemHash, GITextureType type, ColorRGBA32* texels,
                                 int count);
