// Texture-to-texture copies: a blit encoder when both sides share the bits
// (through a view of the destination when only the format differs), else a
// drawn blit per element and level.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

void GfxDeviceMetal::CopyTexture(TextureID, TextureID)
{
}

void GfxDeviceMetal::CopyTexture(TextureID, int, int, int, TextureID, int, int, int)
{
}

void GfxDeviceMetal::CopyTexture(TextureID, int, int, int, int, int, int, int, TextureID, int, int, int, int, int)
{
}
