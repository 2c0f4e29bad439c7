#pragma once
// The textures the engine makes in code at start-up: plain colours, a flat
// normal map, a grey ramp, a halo, the light-attenuation curve, a
// random-rotation noise, the specular lookup, dither masks, empty cube maps
// and one default texture per texture dimension; and the device's bindings
// of the built-in default-texture properties ("white", "bump", ...) to them.
// Main thread, once the graphics device exists.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/TextureFormat.h"

#include <cstdint>

class Texture;
class Texture2D;
namespace Lumaq
{
struct TexEnv;
}

namespace builtintex
{
// Builds everything once; later calls do nothing until CleanupBuiltinTextures.
void GenerateBuiltinTextures();
// Points the device's 21 default-texture bindings at the textures.
void ReinitBuiltinTextures();
// Forgets the textures (the object model owns them) and empties the
// default bindings.
void CleanupBuiltinTextures();
bool AreBuiltinTexturesGenerated();

Texture2D* GetWhiteTexture();
Texture2D* GetBlackTexture();
Texture2D* GetAttenuationTexture();
Texture2D* GetHaloTexture();
Texture* GetBlackCube();
TextureID GetBlackTextureID();
TextureID GetBlackCubeTextureID();
// The device texture of the dimension's default, 0 when there is none.
TextureID GetDefaultTexture(TextureDimension dimension);
// The multisampled binding when asked, else the dimension's.
const Lumaq::TexEnv* GetDefaultTexEnv(TextureDimension dimension, bool multisampled);

// The xorshift-128 generator behind the random-rotation texture; it goes on
// where it stopped when the textures are generated again.
struct RotationRandom
{
    uint32_t x, y, z, w;
};
RotationRandom GetRotationRandomState();
void SetRotationRandomState(const RotationRandom& state);
} // namespace builtintex

// The light-attenuation curve over normalised distance.
float LightAttenuateNormalized(float distance);

// Installs the built-in textures' side of the shaders' texture seams (ordered start-up).
void InstallBuiltinTextureHooks(void*);
