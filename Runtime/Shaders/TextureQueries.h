#pragma once
// What property sheets ask of a texture object. The texture classes live
// above this library and install their answers at start-up; a null member
// answers 0 (false, no texture), so a sheet binds nothing from a texture
// nobody describes. Main thread.

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class Texture;
namespace Lumaq
{
struct TexEnv;
}

struct ShaderTextureHooks
{
    TextureID (*getTextureID)(const Texture& texture);
    TextureID (*getUnscaledTextureID)(const Texture& texture);
    TextureDimension (*getDimension)(const Texture& texture);
    int (*getVRUsage)(const Texture& texture);
    bool (*isBoundMultisampled)(const Texture& texture);
    bool (*isMemoryless)(const Texture& texture);
    // Null when no texture has the id.
    Texture* (*findTextureByID)(TextureID id);
    int (*getGPUWidth)(const Texture& texture);
    int (*getGPUHeight)(const Texture& texture);
    int (*getDataWidth)(const Texture& texture);
    int (*getDataHeight)(const Texture& texture);
    float (*getTexelSizeX)(const Texture& texture);
    float (*getTexelSizeY)(const Texture& texture);
    int (*getUsageMode)(const Texture& texture);
    int (*getColorSpace)(const Texture& texture);

    // The built-in textures' default bindings. Null: texture 0 of the
    // wanted dimension.
    const Lumaq::TexEnv* (*getDefaultTexEnv)(TextureDimension dim, bool multisampled);
    TextureID (*getDefaultTexture)(TextureDimension dim);
};
void SetShaderTextureHooks(const ShaderTextureHooks& hooks);
const ShaderTextureHooks& GetShaderTextureHooks();
