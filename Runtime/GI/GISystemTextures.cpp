#include "Runtime/GI/GISystemTextures.h"

Texture2D* BuildSystemTexture(int, int, GITextureType) { return nullptr; }
