#pragma once
// The engine textures the GI output and debug images are written into.
// Main thread.

class Texture2D;

enum GITextureType
{
    kGITextureTypeCharting = 0,
    kGITextureTypeAlbedo = 1,
    kGITextureTypeEmissive = 2,
    kGITextureTypeIrradiance = 3,
    kGITextureTypeDirectionality = 4,
    kGITextureTypeBaked = 5,
    kGITextureTypeBakedDirectional = 6,
    kGITextureTypeInputWorkspace = 7,
    kGITextureTypeUnused = 8,
    kGITextureTypeBakedAlbedo = 9,
    kGITextureTypeBakedEmissive = 10,
    kGITextureTypeBakedCharting = 11,
    kGITextureTypeBakedTexelValidity = 12,
};

// A zero-filled texture named "Vorla GI (WxH)" and the type's suffix; null
// when it cannot be made. An unknown type logs an error and gives RGBA 8-bit.
Texture2D* BuildSystemTexture(int width, int height, GITextureType type);
